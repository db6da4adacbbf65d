/*
 * Tests the search dialogs from opening to result: a query is sorted, paged and narrowed by typed
 * text, a row is taken, and its key comes back to the caller. Calls that open a dialog block until
 * it closes, so a test installs a ScopedDialogAnswerer or a timer before the call and acts from
 * inside it. Page sizes, the search connection, the settings path and the multi-select form are
 * shared state, and they have to be put back for the next test. The paging tests compare pages
 * joined together with one plain query that has the same order. The last tested part is the
 * voucher line's description dialog, which edits a dataset owned by its caller.
 */
#include "accounts/core/CoreSearches.h"
#include "accounts/core/ui/SearchEx.h"
#include "accounts/core/ui/SearchMulti.h"
#include "accounts/core/ui/SearchPager.h"
#include "accounts/core/ui/TranDetD.h"
#include "platform/data/DataSet.h"
#include "platform/data/Provider.h"
#include "platform/sys/UserSettings.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/SessionState.h"
#include "tests/support/CompanyDb.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// Gives each test a company database with four AREA rows and an empty settings file of its own, so
// that what a dialog remembers in one test cannot steer another.
class SearchTest : public CompanyDbTest {
protected:
    void SetUp() override {
        CompanyDbTest::SetUp();
        // The dialogs read and write their memory through UserSettings, so the path is redirected
        // before any dialog can open.
        settingsFile = testdb::tempPath(QStringLiteral("-settings.ini"));
        UserSettings::setFilePath(settingsFile);
        CurrentCompCode = QStringLiteral("T01");
        CurrentPkgCode = QStringLiteral("AC");
        // The dialog class keeps a plain pointer to the connection; TearDown clears it before the
        // database goes.
        TSearchExForm::AcctConnection = &db;
        // In code order the rows are E, N, S, W, and their names East, North, South, West sort the
        // same way. The double quotes in the last name are there for the test that returns text.
        for (const char *row : {"('N', 'North', 'T1')", "('S', 'South', 'T2')", "('E', 'East', 'T1')",
                                "('W', 'West \"far\"', 'T3')"})
            exec(QStringLiteral("INSERT INTO AREA (AREA_CODE, AREA_NAME, TERR_CODE) VALUES ") +
                 QString::fromLatin1(row));
    }
    // The pointer and the multi-select form are released before the base closes the database. This
    // also runs after tests that never created that form or have freed it already, so
    // FreeSearchMulti must accept being called with nothing to free.
    void TearDown() override {
        TSearchExForm::AcctConnection = nullptr;
        FreeSearchMulti();
        QFile::remove(settingsFile);
        CompanyDbTest::TearDown();
    }
    // The page as SearchPageQuery writes it, read in one statement.
    Provider::FetchResult inOneStatement(const TSearchQuery &query, const QList<TSearchColumn> &columns,
                                         const TSearchPageRequest &request) {
        // The query, the provider and the SQL text live only for this call; the fetched rows are
        // returned by value. Paging tests use this as the second way to the same page, next to
        // FetchSearchPage.
        SqlQuery sql(db);
        SearchPageQuery(query, columns, request).applyTo(sql);
        Provider provider(&sql);
        return provider.Fetch(Params(), false);
    }
    // Reads one remembered value of the screen "TestScr". The tests treat an empty string as
    // "nothing remembered".
    static QString memory(const QString &name) {
        QString v;
        AccessCompanySetting(QStringLiteral("TestScr"), name, QString(), QString(), QStringLiteral("R"), v);
        return v;
    }
    QString settingsFile;
};

// Has no ORDER BY, so any order seen in a dialog was put there by the search itself.
const QString kAreas = QStringLiteral("SELECT AREA_CODE, AREA_NAME, TERR_CODE FROM AREA");

// The cast is unchecked; it relies on the answerer being registered for the name "SearchExForm".
TSearchExForm &asSearch(QDialog &d) {
    return static_cast<TSearchExForm &>(d);
}

// Moves the dialog's result to the row where field = value.
void pick(TSearchExForm &d, const char *field, const char *value) {
    // A failed ASSERT leaves only this helper, not the test that called it; the caller goes on
    // with the old row and its later checks fail too.
    ASSERT_TRUE(d.dsSrch.GetDataSet()->Locate(QString::fromLatin1(field), QString::fromLatin1(value)));
}

}  // namespace

TEST_F(SearchTest, ReturnsTheChosenCodeAndRemembersColumnAndValue) {
    QVariant code;
    {
        // The callback stands in for the user: it gets the dialog, acts on it, and the value it
        // returns becomes the result the search sees.
        ScopedDialogAnswerer answer(QStringLiteral("SearchExForm"), [](QDialog &dlg) {
            TSearchExForm &d = asSearch(dlg);
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Search "));
            EXPECT_EQ(d.sortedfield, QStringLiteral("AREA_NAME"));  // SearchFName on a first search
            // Sorted by name, the dialog starts on the first row, East.
            EXPECT_EQ(d.dsSrch.GetDataSet()->FieldByName("AREA_NAME").AsString(), QStringLiteral("East"));
            pick(d, "AREA_CODE", "S");
            d.cxbtnOK->click();
            return d.result();
        });
        // The last argument is the number of the search on its screen. It becomes the suffix of
        // the stored names, as in Key#1 and SV#1.
        ASSERT_TRUE(TSearchExForm::GetCodeFromQuery(kAreas, QStringLiteral("AREA_CODE"), db, code,
                                                    QStringLiteral("AREA_NAME"), QStringLiteral("TestScr"),
                                                    QStringLiteral("1")));
        EXPECT_EQ(answer.count(), 1);
    }
    EXPECT_EQ(code.toString(), QStringLiteral("S"));
    // Key#1 holds the sort column and SV#1 the chosen row's value in that column. The row S was
    // taken while sorted by AREA_NAME, so "South" is stored and not the returned code.
    EXPECT_EQ(memory(QStringLiteral("Key#1")), QStringLiteral("AREA_NAME"));
    EXPECT_EQ(memory(QStringLiteral("SV#1")), QStringLiteral("South"));

    // the next search of the screen opens sorted by the remembered column, on the remembered value, even
    // when it names another search field
    ScopedDialogAnswerer again(QStringLiteral("SearchExForm"), [](QDialog &dlg) {
        TSearchExForm &d = asSearch(dlg);
        EXPECT_EQ(d.sortedfield, QStringLiteral("AREA_NAME"));
        EXPECT_EQ(d.SelectCBox->currentText(), QStringLiteral("Area Name"));  // the header's words
        EXPECT_EQ(d.dsSrch.GetDataSet()->FieldByName("AREA_CODE").AsString(), QStringLiteral("S"));
        // The sort column is shown first, although the query lists it second.
        EXPECT_EQ(d.cxgrdSearch->visibleFieldsInOrder().value(0), QStringLiteral("AREA_NAME"));
        // OK without choosing a row: the result S proves that the dialog really stood on the
        // remembered one.
        d.cxbtnOK->click();
        return d.result();
    });
    // Passes AREA_CODE as the search field; the column remembered from the first search must win
    // over it.
    ASSERT_TRUE(TSearchExForm::GetCodeFromQuery(kAreas, QStringLiteral("AREA_CODE"), db, code,
                                                QStringLiteral("AREA_CODE"), QStringLiteral("TestScr"),
                                                QStringLiteral("1")));
    EXPECT_EQ(code.toString(), QStringLiteral("S"));
}

TEST_F(SearchTest, CancelRemembersColumnAndValueButNotTheSearchableColumns) {
    // Starts with a value so that the check at the end can tell "cleared by the call" from "never
    // set".
    QVariant code = 42;
    ScopedDialogAnswerer answer(QStringLiteral("SearchExForm"), [](QDialog &dlg) {
        TSearchExForm &d = asSearch(dlg);
        // Three visible columns give three single runs, two pairs and one triple; with "All" in
        // front that makes 1 + 3 + 2 + 1 = 7 entries. Entry 2 is the pair that begins with the
        // first column.
        const auto choices = d.SearchableChoices();
        // "All", then every run of adjacent visible columns
        EXPECT_EQ(choices.size(), 1 + 3 + 2 + 1);
        EXPECT_EQ(choices.value(0).first, QStringLiteral("All"));
        EXPECT_EQ(choices.value(2).first, QStringLiteral("Area Code; Area Name"));
        // Choosing the entry must change the columns that the find text is tested on at once,
        // without a further click.
        d.icbFindFilterColumns->setCurrentIndex(2);
        EXPECT_EQ(d.cxgrdSearch->findColumns(), (QStringList{"AREA_CODE", "AREA_NAME"}));
        // Moves to N before cancelling, so that the remembered value can only come from the row
        // that was current at Cancel.
        pick(d, "AREA_CODE", "N");
        d.cxbtnCancel->click();
        return d.result();
    });
    EXPECT_FALSE(TSearchExForm::GetCodeFromQuery(kAreas, QStringLiteral("AREA_CODE"), db, code,
                                                 QStringLiteral("AREA_CODE"), QStringLiteral("TestScr"),
                                                 QStringLiteral("1")));
    EXPECT_FALSE(code.isValid());  // set to null at the start of the call
    EXPECT_EQ(memory(QStringLiteral("Key#1")), QStringLiteral("AREA_CODE"));
    EXPECT_EQ(memory(QStringLiteral("SV#1")), QStringLiteral("N"));
    // PSI#1 stays empty although a pair of columns was chosen above: this is the part of the
    // memory that Cancel does not write.
    EXPECT_TRUE(memory(QStringLiteral("PSI#1")).isEmpty());
}

TEST_F(SearchTest, EmptyResultIsRefusedWithAMessageAndNoDialog) {
    ScopedMessageAnswerer messages;
    // Would accept the dialog if one appeared, so the count of 0 below is a real check that the
    // empty result was refused earlier.
    ScopedDialogAnswerer answer(QStringLiteral("SearchExForm"),
                                [](QDialog &) { return int(QDialog::Accepted); });
    QVariant code;
    EXPECT_FALSE(TSearchExForm::GetCodeFromQuery(
        kAreas + QStringLiteral(" WHERE AREA_CODE = 'none'"), QStringLiteral("AREA_CODE"), db, code,
        QStringLiteral("AREA_CODE"), QStringLiteral("TestScr"), QStringLiteral("1")));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("No records found!")});
    EXPECT_EQ(messages.messages()[0].type, mtInformation);
    EXPECT_EQ(answer.count(), 0);
    // The form that returns text has no false to return; an empty string is its answer for an
    // empty result.
    EXPECT_TRUE(TSearchExForm::GetCodeFromQuery(QStringLiteral("SELECT AREA_CODE FROM AREA WHERE 1 = 0"), db,
                                                QStringLiteral("AREA_CODE"), {}, {}, {0})
                    .isEmpty());
}

TEST_F(SearchTest, QueryErrorForgetsTheScreenMemory) {
    QString stored;
    // Plants a remembered column so that the test can see it disappear when the query fails.
    AccessCompanySetting(QStringLiteral("TestScr"), QStringLiteral("Key#1"), QString(),
                         QStringLiteral("GONE"), QStringLiteral("W"), stored);
    ScopedMessageAnswerer messages;
    QVariant a, b, c, d;
    // the four-key form answers false without a message
    EXPECT_FALSE(TSearchExForm::GetCodeFromQuery(
        QStringLiteral("SELECT NOPE FROM AREA"), QStringLiteral("AREA_CODE"), {}, {}, {}, db, a, b, c, d,
        QStringLiteral("AREA_CODE"), QStringLiteral("TestScr"), QStringLiteral("1")));
    EXPECT_TRUE(messages.texts().isEmpty());
    // A failed query clears the stored column, so the next search of the screen does not start
    // from it again.
    EXPECT_TRUE(memory(QStringLiteral("Key#1")).isEmpty());
    // the one-key form lets the error through
    QVariant code;
    // The caller of this form has to handle the exception itself; the false of the four-key form
    // would not tell it from a cancelled search.
    EXPECT_ANY_THROW(TSearchExForm::GetCodeFromQuery(
        QStringLiteral("SELECT NOPE FROM AREA"), QStringLiteral("AREA_CODE"), db, code,
        QStringLiteral("AREA_CODE"), QStringLiteral("TestScr"), QStringLiteral("1")));
}

TEST_F(SearchTest, StaleRememberedColumnStillOpensInQueryOrder) {
    QString out;
    // OLD_COL stands for a column the query no longer returns. The search must still open and give
    // a row.
    AccessCompanySetting(QStringLiteral("TestScr"), QStringLiteral("Key#1"), QString(),
                         QStringLiteral("OLD_COL"), QStringLiteral("W"), out);
    ScopedDialogAnswerer answer(QStringLiteral("SearchExForm"), [](QDialog &dlg) {
        TSearchExForm &d = asSearch(dlg);
        EXPECT_EQ(d.SelectCBox->currentIndex(), 0);  // not in the list: the first entry
        d.cxbtnOK->click();
        return d.result();
    });
    QVariant code;
    EXPECT_TRUE(TSearchExForm::GetCodeFromQuery(kAreas, QStringLiteral("AREA_CODE"), db, code,
                                                QStringLiteral("AREA_CODE"), QStringLiteral("TestScr"),
                                                QStringLiteral("1")));
}

// Text values reach the server as bound values: a group code with a quote lists its own parties on the
// Normal page, the Advanced page opens its query with its own values, and a value written as SQL matches
// nothing.
TEST_F(SearchTest, BoundValuesFindTheirRowsOnBothPages) {
    {
        DbTransaction tr(db);
        // The first four characters become the group: O'N1 for two parties and ON11 for the third.
        // The last digit ends the name, so the names are O'Neil 1, O'Neil 2 and O'Neil 1 again.
        for (const char *code : {"O'N10001", "O'N10002", "ON110001"}) {
            DbStatement st(tr, QStringLiteral("INSERT INTO PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE) "
                                              "VALUES (:A, :N, :P)"));
            st.setParam(QStringLiteral("A"), QString::fromLatin1(code));
            st.setParam(QStringLiteral("N"), QStringLiteral("O'Neil ") + QString::fromLatin1(code).right(1));
            st.setParam(QStringLiteral("P"), QString::fromLatin1(code).left(4));
            st.execute();
        }
        tr.commit();
    }
    // Finds the single party named O'Neil 2; its value is bound under NAME and belongs to this
    // query alone, apart from the group value of the Normal page.
    const TSearchQuery byName(QStringLiteral("SELECT AC_CODE, AC_NAME FROM ACMASTER WHERE AC_NAME = :NAME"),
                              {{QStringLiteral("NAME"), QStringLiteral("O'Neil 2")}});
    QVariant code;
    ScopedDialogAnswerer answer(QStringLiteral("SearchExForm"), [](QDialog &dlg) {
        TSearchExForm &d = asSearch(dlg);
        DataSet &normal = *d.dsSrch.GetDataSet();
        QStringList codes;
        // Walks all rows of the Normal page: the two parties of O'N1 must be there, and ON110001
        // must not.
        for (normal.First(); !normal.Eof(); normal.Next())
            codes << normal.FieldByName(QStringLiteral("AC_CODE")).AsString().trimmed();
        codes.sort();
        EXPECT_EQ(codes, (QStringList{"O'N10001", "O'N10002"}));
        // Switches to the Advanced page; ActiveResult then has to answer with that page's own
        // dataset.
        d.cxPgSearch->setCurrentIndex(1);
        DataSet *advanced = d.ActiveResult();
        EXPECT_NE(advanced, &normal);
        if (!advanced)
            return int(QDialog::Rejected);
        EXPECT_EQ(advanced->RecordCount(), 1);
        // OK takes the row of the page in front. That is why the code checked after the call is
        // O'N10002, the one row of the Advanced query.
        d.cxbtnOK->click();
        return d.result();
    });
    ASSERT_TRUE(TSearchExForm::GetCodeFromQuery(
        PartySearchQuery(QStringLiteral("O'N1"), {}, {}), byName, QStringLiteral("AC_CODE"), db, code,
        QStringLiteral("AC_NAME"), QStringLiteral("TestScr"), QStringLiteral("2"), false, false, {}));
    EXPECT_EQ(answer.count(), 1);
    EXPECT_EQ(code.toString().trimmed(), QStringLiteral("O'N10002"));

    ScopedMessageAnswerer messages;
    // Pasted into the SQL text, this value would make the condition true for every row. As a bound
    // value it is compared as one string, no group has that code, and the search reports an empty
    // result.
    EXPECT_FALSE(TSearchExForm::GetCodeFromQuery(
        PartySearchQuery(QStringLiteral("x' OR '1'='1"), {}, {}), QStringLiteral("AC_CODE"), db, code,
        QStringLiteral("AC_NAME"), QStringLiteral("TestScr"), QStringLiteral("3")));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("No records found!")});
    // Still one: the answerer above is alive during this call as well, and no second dialog
    // reached it.
    EXPECT_EQ(answer.count(), 1);
}

// Pages in the order of a column with equal values read every row once: rows of one value follow the key
// (a column that alone makes a unique index, never one an outer join may leave empty), else the other
// columns; rows without a value come first, and a typed text pages the same way.
TEST_F(SearchTest, PagesOfEqualSortValuesReadEveryRowOnce) {
    // Codes run down while names run up: A7 is "Same 0" and A1 is "Same 6". Ties broken by code
    // and ties broken by name therefore give opposite orders, and a wrong tie-break shows.
    for (int i = 0; i < 7; ++i)
        exec(QStringLiteral(
                 "INSERT INTO AREA (AREA_CODE, AREA_NAME, TERR_CODE) VALUES ('A%1', 'Same %2', 'T1')")
                 .arg(7 - i)
                 .arg(i));
    // Three rows without a TERR_CODE, Z3 to Z1, to show that rows without a sort value are neither
    // lost nor repeated at a page's end.
    for (int i = 0; i < 3; ++i)
        exec(QStringLiteral("INSERT INTO AREA (AREA_CODE, AREA_NAME) VALUES ('Z%1', 'Same none %1')")
                 .arg(3 - i));
    // Offers AREA_CODE three times: inside a function, from the outer side of a join, and plain.
    // Only the plain one may count as the unique key.
    const TSearchQuery keyed(QStringLiteral(
        "SELECT A.AREA_NAME, A.TERR_CODE, UPPER(A.AREA_CODE) UPPER_CODE, B.AREA_CODE OUTER_CODE, A.AREA_CODE "
        "FROM AREA A LEFT JOIN AREA B ON B.AREA_CODE = A.AREA_CODE"));
    QStringList unique;
    for (const TSearchColumn &c : SearchColumns(db, keyed))
        if (c.unique)
            unique << c.name;
    EXPECT_EQ(unique, QStringList{"AREA_CODE"});
    struct Case {
        TSearchQuery query;
        const char *typed;
        const char *whole;  // the whole query in the page's order, one column of each row
    } cases[] = {
        {keyed, "", "SELECT AREA_CODE FROM AREA ORDER BY TERR_CODE, AREA_CODE"},
        {QStringLiteral("SELECT TERR_CODE, AREA_NAME FROM AREA"), "",
         "SELECT AREA_NAME FROM AREA ORDER BY TERR_CODE, AREA_NAME"},
        {keyed, "same",
         "SELECT AREA_CODE FROM AREA WHERE AREA_NAME CONTAINING 'same' ORDER BY TERR_CODE, AREA_CODE"},
        // a term left out keeps the rows without a value
        {keyed, "-t1",
         "SELECT AREA_CODE FROM AREA WHERE TERR_CODE IS DISTINCT FROM 'T1' ORDER BY TERR_CODE, AREA_CODE"},
    };
    const auto pagesRead = [&](const Case &c) {
        const QList<TSearchColumn> columns = SearchColumns(db, c.query);
        // The last column of each query is the one the comparison statement returns: AREA_CODE for
        // the joined query, AREA_NAME for the short one. A new case has to keep that match.
        const int last = int(columns.size()) - 1;
        TSearchPageRequest request;
        request.sortField = QStringLiteral("TERR_CODE");
        // Pages of two cut through the nine rows that share T1, which is where an unstable order
        // would repeat or skip rows.
        request.count = 2;
        request.findText = QString::fromLatin1(c.typed);
        request.findColumns = QStringList{QStringLiteral("AREA_NAME"), QStringLiteral("TERR_CODE")};
        // The extended syntax is what makes "-t1" mean "without t1"; no area name contains that
        // text, so the comparison statement can test TERR_CODE alone.
        request.extended = true;
        SqlQuery whole(db, QString::fromLatin1(c.whole));
        Provider provider(&whole);
        QStringList expected;
        for (const std::vector<QVariant> &row : provider.Fetch(Params(), false).rows)
            expected << row.at(0).toString();
        // the page in one statement, and as the dialog reads it
        for (const bool oneStatement : {true, false}) {
            QStringList paged;
            // Moves on by whole pages until one comes back short. The first case has 4 + 7 + 3 =
            // 14 rows: seven full pages, then an empty eighth that ends the loop.
            for (request.first = 0;; request.first += request.count) {
                const Provider::FetchResult page = oneStatement
                                                       ? inOneStatement(c.query, columns, request)
                                                       : FetchSearchPage(db, c.query, columns, request);
                for (const std::vector<QVariant> &row : page.rows) paged << row.at(last).toString();
                if (int(page.rows.size()) < request.count)
                    break;
            }
            // Compares the lists with their order, so a row missing, doubled or out of place fails
            // the case.
            EXPECT_EQ(paged, expected) << c.whole << " " << c.typed << " " << oneStatement;
        }
    };
    for (const Case &c : cases) pagesRead(c);
    // an index of the sort column and the key gives the page's order itself
    EXPECT_FALSE(SearchColumns(db, keyed).at(1).keyOrdered);
    // Column 1 is TERR_CODE, and the index continues it with the key. The columns are asked for
    // again afterwards, because the answer depends on the indexes present at that moment.
    exec(QStringLiteral("CREATE INDEX AREA_TEST_IDX ON AREA (TERR_CODE, AREA_CODE)"));
    const QList<TSearchColumn> indexed = SearchColumns(db, keyed);
    EXPECT_TRUE(indexed.at(1).keyOrdered);
    // Column 0 is AREA_NAME, which the new index does not begin with.
    EXPECT_FALSE(indexed.at(0).keyOrdered);
    // Runs a plain and a text case again. pagesRead asks for the columns itself, so these passes
    // use the order given by the index and must return the same rows as before.
    pagesRead(cases[0]);
    pagesRead(cases[2]);
}

// A query that names the columns a typed text is tested on inside finds the same rows, page by page, as
// the text tested on its output in one statement: terms left out, rows without a value, patterns, equal
// names across a page's end, a top-level OR of its own and a final ORDER BY.
TEST_F(SearchTest, TextTestedInsideTheQueryFindsTheSameRows) {
    {
        DbTransaction tr(db);
        // One statement is executed six times with new values. The group is the literal 'G1', so
        // the party query below lists all six.
        DbStatement st(tr, QStringLiteral("INSERT INTO PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE, POSTAL_CODE, "
                                          "TELEPHONE1, CONTACT_PERSON) VALUES (:A, :N, 'G1', :Z, :T, :C)"));
        // A null pointer stands for a column without a value. Such rows must survive a term that
        // is left out, because a comparison with NULL is not true in SQL and could drop them.
        const struct {
            const char *code, *name, *postal, *telephone, *contact;
        } parties[] = {
            {"P01", "Green Grocer", "4410", "555-1", "Anna Smith"},
            {"P02", "green grocer", nullptr, nullptr, nullptr},
            {"P03", "Blue Baker", "4411", nullptr, "Smith & Sons"},
            {"P04", "Green Grocer", "9000", "555-2", nullptr},
            {"P05", "Red Mill", nullptr, "441-0", "anna"},
            {"P06", "Mill 100% wool", "4410", nullptr, "Bo"},
        };
        for (const auto &p : parties) {
            st.setParam(QStringLiteral("A"), QString::fromLatin1(p.code));
            st.setParam(QStringLiteral("N"), QString::fromLatin1(p.name));
            for (const auto &[name, value] :
                 {std::pair{"Z", p.postal}, std::pair{"T", p.telephone}, std::pair{"C", p.contact}})
                st.setParam(QLatin1String(name), value ? QVariant(QString::fromLatin1(value)) : QVariant());
            st.execute();
        }
        tr.commit();
    }
    // Three traps for a condition added inside the query: the OR at top level needs brackets
    // around it, the line comment runs up to the line break, and the ORDER BY must stay behind the
    // new condition.
    TSearchQuery areas(
        QStringLiteral("SELECT UPPER(AREA_NAME) NAME, AREA_CODE, TERR_CODE FROM AREA WHERE "
                       "TERR_CODE = 'T1' OR TERR_CODE = 'T3' -- near and far\nORDER BY AREA_CODE"));
    // Maps each output column to the column tested inside the query. NAME is computed with UPPER,
    // so its text is looked for in AREA_NAME itself.
    areas.findOn = {{QStringLiteral("NAME"), QStringLiteral("AREA_NAME")},
                    {QStringLiteral("AREA_CODE"), QStringLiteral("AREA_CODE")},
                    {QStringLiteral("TERR_CODE"), QStringLiteral("TERR_CODE")}};
    const TSearchQuery party = PartySearchQuery(QStringLiteral("G1"), {}, {});
    // With an empty map both sides of the comparison below would take the same path and the test
    // would prove nothing.
    ASSERT_FALSE(party.findOn.isEmpty());
    const auto pages = [&](const TSearchQuery &query, const QString &sortField, const QString &typed,
                           bool oneStatement) {
        const QList<TSearchColumn> columns = SearchColumns(db, query);
        QStringList rows;
        TSearchPageRequest request;
        request.sortField = sortField;
        request.count = 2;
        request.findText = typed;
        request.extended = true;
        // The text is looked for in every column of the query, so a party can be found by its
        // postal code, telephone or contact.
        for (const TSearchColumn &c : columns) request.findColumns << c.name;
        for (;; request.first += request.count) {
            const Provider::FetchResult page = oneStatement ? inOneStatement(query, columns, request)
                                                            : FetchSearchPage(db, query, columns, request);
            for (const std::vector<QVariant> &row : page.rows) {
                QStringList values;
                for (const QVariant &v : row) values << v.toString();
                // Joins all values of a row, so the comparison covers whole rows and not just
                // keys.
                rows << values.join(QLatin1Char('|'));
            }
            if (int(page.rows.size()) < request.count)
                break;
        }
        return rows;
    };
    // The counts can be traced in the party list: "441" finds P01, P03 and P06 by postal code and
    // P05 by telephone, which makes 4. The terms "-555 -smith" drop P01, P03 and P04, and leave 3.
    const struct {
        const TSearchQuery &query;
        const char *sort, *typed;
        int rows;
    } cases[] = {
        {party, "AC_NAME", "green", 3},
        {party, "AC_NAME", "-green", 3},
        {party, "AC_NAME", "441", 4},
        {party, "AC_NAME", "smith -sons", 1},
        {party, "AC_NAME", "-555 -smith", 3},
        {party, "AC_NAME", "\"green grocer\" -9000", 2},
        {party, "AC_NAME", "gr*cer", 3},
        {party, "AC_NAME", "100%", 1},
        {party, "", "anna", 2},
        {party, "CONTACT_PERSON", "-anna", 4},
        {party, "AC_NAME", "nowhere", 0},
        {areas, "", "-north", 2},
        {areas, "NAME", "t1", 2},
        {areas, "", "far", 1},
    };
    for (const auto &c : cases) {
        // The copy without the map tests the text on the query's output; it is the yardstick for
        // the version that tests inside.
        TSearchQuery plain = c.query;
        plain.findOn.clear();
        const QString typed = QString::fromLatin1(c.typed), sort = QString::fromLatin1(c.sort);
        // The search as the dialog runs it is compared with the plain query twice, read in one
        // statement and read page by page.
        const QStringList found = pages(c.query, sort, typed, false);
        EXPECT_EQ(found, pages(plain, sort, typed, true)) << c.typed;
        EXPECT_EQ(found, pages(plain, sort, typed, false)) << c.typed;
        // The fixed count guards against all three ways agreeing on the same wrong rows.
        EXPECT_EQ(found.size(), c.rows) << c.typed;
    }
}

// Needs no database, because both rules are static functions of a column name. The lower-case
// names show that case does not matter. The place within the name does: PRODKEY is hidden, but
// KEYWORD is not.
TEST(SearchColumns, KeyAndAmountRules) {
    // Fault kept out: a name ending in "ID" hid PAID and VALID columns.
    struct KeyCase {
        const char *name;
        bool hidden;
    } keys[] = {{"PRODKEY", true},    {"USERID", true},  {"TRAN_TYPE_ID", true}, {"ID", true},
                {"doc_id", true},     {"PAID", false},   {"VALID", false},       {"ISPAID", false},
                {"AREA_CODE", false}, {"KEYWORD", false}};
    for (const KeyCase &c : keys)
        EXPECT_EQ(TSearchExForm::IsHiddenKeyField(QString::fromLatin1(c.name)), c.hidden) << c.name;
    // Fault kept out: a name that merely occurs inside the list text ("NET", "RE", "T") got the money format.
    struct AmountCase {
        const char *name;
        bool amount;
    } amounts[] = {{"AMOUNT", true}, {"fc_amount", true},   {"RENT", true},    {"PRICE", true},
                   {"TOTAL", true},  {"NET_AMOUNT", true},  {"NET", false},    {"RE", false},
                   {"T", false},     {"TAX_AMOUNT", false}, {"AMOUNT2", false}};
    for (const AmountCase &c : amounts)
        EXPECT_EQ(TSearchExForm::IsAmountField(QString::fromLatin1(c.name)), c.amount) << c.name;
}

TEST_F(SearchTest, HiddenKeyColumnIsStillReturnedAndSmallQueriesGetTheSmallDialog) {
    ScopedDialogAnswerer answer(QStringLiteral("SearchExForm"), [](QDialog &dlg) {
        TSearchExForm &d = asSearch(dlg);
        // PRODKEY is missing from the visible columns, yet it is the key this search returns.
        EXPECT_EQ(d.cxgrdSearch->visibleFieldsInOrder(),
                  (QStringList{"AREA_NAME", "PAID", "VALID", "AMOUNT"}));
        // 1234.5 is shown with a thousands separator and two decimals because the column is named
        // AMOUNT.
        EXPECT_EQ(d.cxgrdSearch->cellText(1, QStringLiteral("AMOUNT")), QStringLiteral("1,234.50"));
        pick(d, "AREA_NAME", "South");
        d.cxbtnOK->click();
        return d.result();
    });
    QVariant key;
    // ASCII_VAL turns the one-letter code into a number, so S has the key 83. The screen name is
    // empty in this call.
    ASSERT_TRUE(TSearchExForm::GetCodeFromQuery(
        QStringLiteral("SELECT AREA_NAME, CAST(ASCII_VAL(AREA_CODE) AS INTEGER) AS PRODKEY, 'Y' AS PAID, "
                       "'N' AS VALID, CAST(1234.5 AS DOUBLE PRECISION) AS AMOUNT FROM AREA"),
        QStringLiteral("PRODKEY"), db, key, QStringLiteral("AREA_NAME"), QString(), QString()));
    EXPECT_EQ(key.toInt(), int('S'));

    // The first answerer is still alive here; the count of 1 at the end shows that this later one
    // received the dialog.
    ScopedDialogAnswerer small(QStringLiteral("SearchExForm"), [](QDialog &dlg) {
        EXPECT_EQ(dlg.width(), 870);
        EXPECT_EQ(dlg.height(), 450);
        return int(QDialog::Rejected);
    });
    TSearchExForm::GetCodeFromQuery(QStringLiteral("SELECT AREA_CODE, AREA_NAME FROM AREA"),
                                    QStringLiteral("AREA_CODE"), db, key, QStringLiteral("AREA_CODE"),
                                    QString(), QString());
    EXPECT_EQ(small.count(), 1);
}

// Each chosen value is followed by a semicolon, the last one too, and a double quote becomes a
// blank. West "far" therefore ends up with two blanks before far and one after it.
TEST_F(SearchTest, TextFormJoinsTheChosenColumnsAndBlanksQuotes) {
    ScopedDialogAnswerer answer(QStringLiteral("SearchExForm"), [](QDialog &dlg) {
        TSearchExForm &d = asSearch(dlg);
        pick(d, "AREA_CODE", "W");
        d.cxbtnOK->click();
        return d.result();
    });
    // columns 0 and 2 of the row W, "West "far"", T3
    EXPECT_EQ(
        TSearchExForm::GetCodeFromQuery(QStringLiteral("SELECT AREA_NAME, AREA_CODE, TERR_CODE FROM AREA"),
                                        db, QStringLiteral("AREA_CODE"), QString(), QString(), {0, 2}),
        QStringLiteral("West  far ;T3;"));
}

TEST_F(SearchTest, MultiRowPickReturnsTickedKeysOrTheFocusedOneAndRefusesWhatDoesNotFit) {
    const QString sql =
        QStringLiteral("SELECT CAST(ASCII_VAL(AREA_CODE) AS INTEGER) AS PRODKEY, AREA_NAME FROM AREA");
    // Expected values have the layout of the result array: the count first, then the keys. A
    // character such as 'S' is the key itself, because PRODKEY is the character code.
    struct Case {
        const char *name;
        QList<const char *> tick;
        QList<int> expected;  // count, keys
    } cases[] = {
        {"none ticked: the focused row", {}, {1, 'S'}},
        {"two ticked", {"E", "N"}, {2, 'E', 'N'}},
    };
    for (const Case &c : cases) {
        ScopedDialogAnswerer answer(QStringLiteral("SearchExForm"), [&c](QDialog &dlg) {
            TSearchExForm &d = asSearch(dlg);
            DataSet *ds = d.dsSrch.GetDataSet();
            // Rows are found through the first letter of the entry and ticked by their record
            // number.
            for (const char *name : c.tick) {
                EXPECT_TRUE(ds->Locate(QStringLiteral("PRODKEY"), int(name[0])));
                d.cxgrdSearch->setRowChecked(ds->RecNo(), true);
            }
            // Ends on South in both cases: without ticks this row is the result, and with ticks it
            // must not join E and N.
            pick(d, "AREA_NAME", "South");
            d.cxbtnOK->click();
            return d.result();
        });
        // Slot 0 takes the count, so an array of 50 has room for 49 keys.
        QVector<int> keys(50, 0);
        ASSERT_TRUE(TSearchExForm::GetCodeFromQuery_Ex(sql, QStringLiteral("PRODKEY"), db, keys,
                                                       QStringLiteral("AREA_NAME"), QString(), QString()))
            << c.name;
        QList<int> got(keys.begin(), keys.begin() + c.expected.size());
        QList<int> want = c.expected;
        // Sorting starts behind the count, as the order of the keys is not under test here.
        std::sort(got.begin() + 1, got.end());
        std::sort(want.begin() + 1, want.end());
        EXPECT_EQ(got, want) << c.name;
    }
    // room for two keys, three ticked: OK is refused with a message and the dialog stays
    ScopedMessageAnswerer messages;
    ScopedDialogAnswerer answer(QStringLiteral("SearchExForm"), [](QDialog &dlg) {
        TSearchExForm &d = asSearch(dlg);
        // Ticks every row of the grid, more than the two that fit.
        d.cxgrdSearch->setAllChecked(true);
        d.cxbtnOK->click();
        // A result of 0 means that neither accept nor reject has happened, so the refused OK left
        // the dialog open.
        EXPECT_EQ(d.result(), 0);
        // Two rows are unticked, which brings the number down to the limit, and the same dialog
        // then accepts OK.
        d.cxgrdSearch->setRowChecked(1, false);
        d.cxgrdSearch->setRowChecked(2, false);
        d.cxbtnOK->click();
        return d.result();
    });
    // The limit comes from the array alone: three slots, less one for the count, give the 2 named
    // in the message.
    QVector<int> keys(3, 0);
    ASSERT_TRUE(TSearchExForm::GetCodeFromQuery_Ex(sql, QStringLiteral("PRODKEY"), db, keys,
                                                   QStringLiteral("AREA_NAME"), QString(), QString()));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Select at most 2 rows at a time.")});
    EXPECT_EQ(keys[0], 2);
}

TEST_F(SearchTest, SearchRecordMovesTheDataSetToTheChosenKey) {
    SqlQuery q(db, kAreas + QStringLiteral(" ORDER BY AREA_CODE"));
    Provider p(&q);
    DataSet areas;
    areas.SetProvider(&p);
    // Sorted by code, the dataset starts on E, so ending on S can only come from the search.
    areas.Open();
    ScopedDialogAnswerer answer(QStringLiteral("SearchExForm"), [](QDialog &dlg) {
        pick(asSearch(dlg), "AREA_NAME", "South");
        asSearch(dlg).cxbtnOK->click();
        return dlg.result();
    });
    ASSERT_TRUE(TSearchExForm::SearchRecord(areas, QStringLiteral("AREA_CODE"), QStringLiteral("AREA_NAME"),
                                            QString(), QString()));
    EXPECT_EQ(areas.FieldByName("AREA_CODE").AsString(), QStringLiteral("S"));
    // The search moves the dataset but must not filter it or reload it with fewer rows.
    EXPECT_EQ(areas.RecordCount(), 4);
}

TEST_F(SearchTest, SearchMultiPicksManyRowsUpToTheLimit) {
    // A system table supplies enough rows without test data; numbering them gives the keys 1 to
    // 60. The form is created once here and then shown again for each case.
    CreateSearchMulti(nullptr, db,
                      QStringLiteral("SELECT FIRST 60 CAST(ROW_NUMBER() OVER () AS INTEGER) AS PRODKEY, "
                                     "RDB$TYPE_NAME AS NAME FROM RDB$TYPES"),
                      QStringLiteral("NAME"), QStringLiteral("PRODKEY"), true, false);
    ASSERT_NE(SearchMultiForm, nullptr);
    ASSERT_EQ(SearchMultiForm->fdqSearch->RecordCount(), 60);
    // The key column is loaded but hidden, while the name column is visible.
    EXPECT_FALSE(SearchMultiForm->cxgrdSearch->view()->isColumnHidden(
        SearchMultiForm->cxgrdSearch->model()->columnOfField("NAME")));
    EXPECT_TRUE(SearchMultiForm->cxgrdSearch->view()->isColumnHidden(
        SearchMultiForm->cxgrdSearch->model()->columnOfField("PRODKEY")));
    struct Case {
        const char *name;
        int ticked;
        bool refusedFirst;  // all 60 ticked first: refused, then only `ticked` rows stay
        int count;
    } cases[] = {{"nothing ticked: the current row", 0, false, 1},
                 {"fifty", 50, false, 50},
                 {"sixty refused, then fifty", 50, true, 50}};
    for (const Case &c : cases) {
        ScopedMessageAnswerer messages;
        QList<int> expected;
        ScopedDialogAnswerer answer(QStringLiteral("SearchMultiForm"), [&c, &expected](QDialog &dlg) {
            auto &d = static_cast<TSearchMultiForm &>(dlg);
            // The form is reused, so ticks left by the case before would spoil the count.
            EXPECT_TRUE(d.cxgrdSearch->checkedRecNos().isEmpty());  // every show starts without ticks
            if (c.refusedFirst) {
                d.cxgrdSearch->setAllChecked(true);
                // Sixty ticked rows do not fit into fifty slots: OK gives one message and the
                // dialog stays open.
                d.cxbtnOK->click();
                EXPECT_EQ(d.result(), 0);
                d.cxgrdSearch->setAllChecked(false);
            }
            Field &key = d.fdqSearch->FieldByName(QStringLiteral("PRODKEY"));
            for (int r = 1; r <= c.ticked; ++r) {
                d.cxgrdSearch->setRowChecked(r, true);
                // ValueAt reads the given row without moving the current one.
                expected << d.fdqSearch->ValueAt(r, key).toInt();
            }
            // Makes row 7 the current one after ticking. With nothing ticked its key is the
            // result; with fifty ticked it must not change it.
            d.fdqSearch->SetRecNo(7);
            if (c.ticked == 0)
                expected << key.AsInteger();
            d.cxbtnOK->click();
            return d.result();
        });
        // 51 slots are one for the count and fifty for keys. The -1 filling shows which slots were
        // written.
        QVector<int> keys(51, -1);
        ASSERT_TRUE(ShowSearchMulti(nullptr, QStringLiteral("PRODKEY"), keys)) << c.name;
        EXPECT_EQ(keys[0], c.count) << c.name;
        // Unlike the test before, the keys are compared unsorted: they must come in row order.
        EXPECT_EQ(QList<int>(keys.begin() + 1, keys.begin() + 1 + c.count), expected) << c.name;
        EXPECT_EQ(messages.texts().size(), c.refusedFirst ? 1 : 0) << c.name;
    }
    ScopedDialogAnswerer cancel(QStringLiteral("SearchMultiForm"),
                                [](QDialog &) { return int(QDialog::Rejected); });
    QVector<int> untouched(51, -1);
    EXPECT_FALSE(ShowSearchMulti(nullptr, QStringLiteral("PRODKEY"), untouched));
    // Cancel must leave the whole array alone, the count slot included.
    EXPECT_EQ(untouched, QVector<int>(51, -1));
    FreeSearchMulti();
    // Freeing must also reset the global pointer, which other code may compare with null.
    EXPECT_EQ(SearchMultiForm, nullptr);
}

namespace {

// The caller's description dataset of one voucher line (code 5, voucher 900, line 1).
struct DescriptionRows {
    SqlQuery query;
    Provider provider;
    DataSet ds{QStringLiteral("cdsTranDetD")};
    // Raised for each new record, so copied rows get different SUBKEY values within the line. A
    // number used by a dropped record is not given out again.
    int nextSubKey = 1;
    explicit DescriptionRows(DbConnection &db)
        : query(db, QStringLiteral(
                        "SELECT TRAN_CODE, TRAN_NO, SERIAL_NO, SUBKEY, DESCRIPTION, UNIT, QUANTITY, AMOUNT, "
                        "DESCDETAILS FROM TRANDETD WHERE TRAN_CODE = 5 AND TRAN_NO = 900 AND SERIAL_NO = 1")),
          provider(&query) {
        ds.SetProvider(&provider);
        // The calculated field is added before the dataset is opened, so that it is there when the
        // grid footer sums it.
        ds.AddCalcField(QStringLiteral("totamount"), FieldType::Float);
        ds.OnCalcFields = [](DataSet &d) {
            d.FieldByName("totamount")
                .SetAsFloat(d.FieldByName("QUANTITY").AsFloat() * d.FieldByName("AMOUNT").AsFloat());
        };
        ds.OnNewRecord = [this](DataSet &d) {
            d.FieldByName("TRAN_CODE").SetAsInteger(5);
            d.FieldByName("TRAN_NO").SetAsInteger(900);
            d.FieldByName("SERIAL_NO").SetAsInteger(1);
            d.FieldByName("SUBKEY").SetAsInteger(nextSubKey++);
            d.FieldByName("QUANTITY").SetAsFloat(1);
        };
        ds.Open();
    }
};

}  // namespace

TEST_F(SearchTest, TransactionDetailsCopyAppendsFromAnotherVoucher) {
    // The source voucher 700 has two lines with one description each. The copy has to collect
    // both, though the target is a single line.
    exec(QStringLiteral(
        "INSERT INTO TRANDETD (TRAN_CODE, TRAN_NO, SERIAL_NO, SUBKEY, DESCRIPTION, UNIT, QUANTITY, "
        "AMOUNT) VALUES (5, 700, 1, 1, 'Labour', 'HRS', 3, 20)"));
    exec(QStringLiteral(
        "INSERT INTO TRANDETD (TRAN_CODE, TRAN_NO, SERIAL_NO, SUBKEY, DESCRIPTION, UNIT, QUANTITY, "
        "AMOUNT) VALUES (5, 700, 2, 1, 'Parts', 'PCS', NULL, 7.5)"));
    DescriptionRows rows(db);
    // A row that is already there shows whether copying appends or replaces.
    rows.ds.Append();
    rows.ds.FieldByName("DESCRIPTION").SetAsString(QStringLiteral("Existing"));
    rows.ds.Post();

    TTranDetDForm form(5, 900, rows.ds);
    EXPECT_EQ(form.CopyFromVoucher(701), 0);  // a voucher without description rows adds nothing
    // Returns the number of rows added; together with the existing one the dataset then holds 3.
    EXPECT_EQ(form.CopyFromVoucher(700), 2);
    ASSERT_EQ(rows.ds.RecordCount(), 3);
    QStringList got;
    for (rows.ds.First(); !rows.ds.Eof(); rows.ds.Next())
        got << QStringLiteral("%1|%2|%3|%4")
                   .arg(rows.ds.FieldByName("DESCRIPTION").AsString(), rows.ds.FieldByName("UNIT").AsString(),
                        rows.ds.FieldByName("QUANTITY").AsString(), rows.ds.FieldByName("AMOUNT").AsString());
    // appended to what was there; the unit is not copied; a null quantity keeps the new row's default
    EXPECT_EQ(got, (QStringList{"Existing||1|", "Labour||3|20", "Parts||1|7.5"}));
    // Labour gives 3 * 20 = 60 and Parts 1 * 7.5, with the quantity taken from the default. The
    // existing row has no amount and adds 0.
    EXPECT_DOUBLE_EQ(form.cxgrdTranDetD->footerValue(QStringLiteral("totamount")).toDouble(), 60 + 7.5);

    // cancelling the voucher search (here: no voucher to choose) adds nothing
    ScopedMessageAnswerer messages;
    ScopedDialogAnswerer cancel(QStringLiteral("SearchExForm"),
                                [](QDialog &) { return int(QDialog::Rejected); });
    form.cxbtnCopyFrm->click();
    EXPECT_EQ(rows.ds.RecordCount(), 3);
}

TEST_F(SearchTest, TransactionDetailsCloseKeepsAndCancelDropsThePendingRow) {
    DescriptionRows rows(db);
    // Both cases work on the same dataset, one after the other. Close posts the typed row and
    // makes the count 1; the cancel button drops its own new row and leaves that first one, so the
    // count is again 1.
    struct Case {
        const char *button;
        bool result;
        int rowsAfter;
    } cases[] = {{"CloseBtn", true, 1}, {"cxButton1", false, 1}};
    for (const Case &c : cases) {
        ScopedDialogAnswerer answer(QStringLiteral("TranDetDForm"), [&c](QDialog &dlg) {
            auto &d = static_cast<TTranDetDForm &>(dlg);
            // Leaves a row in Insert state when the dialog's button is clicked, which is the
            // situation under test.
            d.cxbtnAdd->click();
            EXPECT_EQ(d.ADataSet->State(), DataSetState::Insert);
            d.ADataSet->FieldByName("DESCRIPTION").SetAsString(QStringLiteral("typed"));
            (c.button == std::string("CloseBtn") ? d.CloseBtn : d.cxButton1)->click();
            return d.result();
        });
        EXPECT_EQ(ShowTransactionDetails(5, 900, rows.ds), c.result) << c.button;
        // Whichever button was used, the caller's dataset must not be left in the middle of an
        // insert.
        EXPECT_EQ(rows.ds.State(), DataSetState::Browse) << c.button;
        EXPECT_EQ(rows.ds.RecordCount(), c.rowsAfter) << c.button;
    }
    // Delete removes the current row without a question
    ScopedMessageAnswerer messages;
    // The form works on the dataset without being shown, so its buttons can be clicked directly.
    TTranDetDForm form(5, 900, rows.ds);
    form.cxbtnDel->click();
    EXPECT_EQ(rows.ds.RecordCount(), 0);
    form.cxbtnDel->click();  // nothing left: nothing happens
    EXPECT_TRUE(messages.texts().isEmpty());
}

// Enter in the find box takes the row the grid shows highlighted, as the user typed it: the rows the text
// leaves, the first match where the box only moves, nothing while no row is shown; a row whose code is
// the text typed whole before the rows that contain it. The dialog runs modally
// as the program runs it, the keys typed into it.
TEST_F(SearchTest, EnterInTheFindBoxTakesTheRowTheTextLeavesHighlighted) {
    // The table runs twice, with all rows on one page and with pages of two. Keys are sent to the
    // focused widget, so the test also depends on the dialog giving the find box the focus when it
    // opens.
    struct Case {
        const char *name;
        bool filtered;
        QStringList typing;          // each entry typed, then Enter; "\b" first: the text erased before
        const char *chosen;          // null: the dialog stays open after every Enter (then Escape)
        bool wholeReadOnly = false;  // the code typed whole is found among the rows read so far
    } cases[] = {
        {"the rows filtered to one", true, {"Sou"}, "S"},
        {"the box only moves to the first match", false, {"Wes"}, "W"},
        {"no row shown: Enter takes nothing, the text corrected then does", true, {"Nowhere", "\bNor"}, "N"},
        {"no row shown at all", true, {"zz"}, nullptr},
        {"a code typed whole before a code that holds it", true, {"VA"}, "VA", true},
        {"the box only moves: to the code typed whole", false, {"va"}, "VA", true},
    };
    // (XVA comes first in the rows and holds VA)
    exec(QStringLiteral("INSERT INTO AREA (AREA_CODE, AREA_NAME, TERR_CODE) VALUES ('XVA', 'Export', 'T2')"));
    // Sorted by name, Export comes before Value, so XVA is the first row that contains "VA". The
    // entry VA has to be preferred because its code is the whole typed text.
    exec(QStringLiteral("INSERT INTO AREA (AREA_CODE, AREA_NAME, TERR_CODE) VALUES ('VA', 'Value', 'T1')"));
    // read whole, and by pages of two rows (the typed text then narrows the query on the server)
    for (const int pageRows : {100, 2})
        for (const Case &c : cases) {
            // With pages of two the row with the exact code may not have been read yet, and the
            // rule covers only the rows read so far.
            if (c.wholeReadOnly && pageRows < 100)
                continue;
            TSearchPager::PageRows = pageRows;
            bool typed = false;
            // Runs from a timer inside the dialog's own event loop. A std::function is used
            // because the lambda has to hand itself to the timer again until the dialog is visible
            // and its find box has the focus.
            std::function<void()> type = [&] {
                auto *d = qobject_cast<TSearchExForm *>(QApplication::activeModalWidget());
                if (!d || !d->isVisible() || QApplication::focusWidget() != d->cxgrdSearch->findEdit()) {
                    QTimer::singleShot(10, type);
                    return;
                }
                // Recorded so that a dialog which never became ready for typing cannot pass as a
                // good result.
                typed = true;
                // The dialog opens with filtering on; one click turns it off, and the text then
                // only moves to a match.
                if (!c.filtered)
                    d->cbFiltered->click();
                for (const QString &text : c.typing) {
                    if (text.startsWith(QLatin1Char('\b'))) {
                        // The length is read once, before the first key, so the loop sends one
                        // backspace for each character although the text shrinks meanwhile.
                        for (int i = d->cxgrdSearch->findEdit()->text().size(); i > 0; --i)
                            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
                    }
                    QTest::keyClicks(QApplication::focusWidget(),
                                     text.startsWith(QLatin1Char('\b')) ? text.mid(1) : text);
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                    // Enter has taken a row and closed the dialog, so no more keys may be sent to
                    // it.
                    if (!d->isVisible())
                        return;
                }
                // Reached when no Enter took a row; without it the modal call would never return.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            };
            // The timer has to be started first, because the search call below blocks until the
            // dialog is closed.
            QTimer::singleShot(0, type);
            QVariant code;
            const bool ok = TSearchExForm::GetCodeFromQuery(kAreas, QStringLiteral("AREA_CODE"), db, code,
                                                            QStringLiteral("AREA_NAME"),
                                                            QStringLiteral("TestScr"), QStringLiteral("9"));
            // The page size is static and is put back before the checks.
            TSearchPager::PageRows = 100;
            EXPECT_TRUE(typed) << c.name << pageRows;
            EXPECT_EQ(ok, c.chosen != nullptr) << c.name << pageRows;
            // For a case without a chosen row, fromLatin1 of a null pointer gives a null string,
            // which compares equal to the text of an unset code.
            EXPECT_EQ(code.toString(), QString::fromLatin1(c.chosen)) << c.name << pageRows;
        }
}

// More rows than a page: the dialog opens on the first page in the order of its column, the typed text is
// looked for on the server (signs of the server's LIKE taken as typed, the extended syntax's terms), the
// order of another column is the server's, and the next page comes behind the rows read.
TEST_F(SearchTest, ManyRowsAreReadByPagesAndNarrowedOnTheServer) {
    // The two names differ in their last character only. Read as a pattern, "ten 10%" would find
    // both; taken as typed, it finds just X.
    exec(QStringLiteral("INSERT INTO AREA (AREA_CODE, AREA_NAME, TERR_CODE) VALUES ('X', 'Ten 10%', 'T1')"));
    exec(QStringLiteral("INSERT INTO AREA (AREA_CODE, AREA_NAME, TERR_CODE) VALUES ('Y', 'Ten 100', 'T1')"));
    TSearchPager::PageRows = 2;
    const auto codes = [](DataSet &ds) {
        QStringList out;
        // Reads by row number, so listing the codes does not move the dialog's current row.
        for (int r = 1; r <= ds.RecordCount(); ++r)
            out << ds.ValueAt(r, ds.FieldByName(QStringLiteral("AREA_CODE"))).toString();
        return out;
    };
    QVariant code;
    ScopedDialogAnswerer answer(QStringLiteral("SearchExForm"), [&codes](QDialog &dlg) {
        TSearchExForm &d = asSearch(dlg);
        DataSet &ds = *d.dsSrch.GetDataSet();
        EXPECT_TRUE(d.Pager().Paged());
        EXPECT_EQ(codes(ds), (QStringList{"E", "N"}));  // East, North: by name
        d.cxgrdSearch->setFindText(QStringLiteral("ten 10%"));
        EXPECT_EQ(codes(ds), QStringList{"X"});
        d.cxgrdSearch->setFindText(QString());
        // By name the rows are E, N, S, X, Y, W. One more page of two is added behind the first
        // and does not replace it.
        d.Pager().FetchMore();
        EXPECT_EQ(codes(ds), (QStringList{"E", "N", "S", "X"}));
        d.cbUseExtendedSyntax->click();
        // Two terms that must both hold: an "o" somewhere and no "south". North and South have the
        // letter, and the second term removes South.
        d.cxgrdSearch->setFindText(QStringLiteral("o -south"));
        EXPECT_EQ(codes(ds), QStringList{"N"});
        d.cxgrdSearch->setFindText(QString());
        d.SelectCBox->setCurrentIndex(0);  // Area Code
        // Setting the index from code does not open or close the list, so the handler for its
        // closing is called by hand to apply the new order.
        d.SelectCBoxCloseUp();
        // By code the first page is E and N again. The two rows appended earlier must be gone,
        // because a new order starts at its first page.
        EXPECT_EQ(codes(ds), (QStringList{"E", "N"}));
        d.SelectCBox->setCurrentIndex(1);
        d.SelectCBoxCloseUp();
        // West is on the third page by name and has not been read, so OK can only return it if the
        // text is looked for on the server.
        d.cxgrdSearch->setFindText(QStringLiteral("wes"));
        d.cxbtnOK->click();
        return d.result();
    });
    // The result is kept in a variable so that the page size is restored before the ASSERT, which
    // would leave the test at once on failure.
    const bool ok = TSearchExForm::GetCodeFromQuery(kAreas, QStringLiteral("AREA_CODE"), db, code,
                                                    QStringLiteral("AREA_NAME"), QStringLiteral("TestScr"),
                                                    QStringLiteral("8"));
    TSearchPager::PageRows = 100;
    ASSERT_TRUE(ok);
    EXPECT_EQ(code.toString(), QStringLiteral("W"));
}

// The rows of a grid each paint of its cells showed.
class PaintedRows : public QObject {
public:
    // A scrolling view paints on its viewport, so the filter has to be installed there. Qt drops
    // the filter when this object is destroyed, and the grid has to outlive it.
    explicit PaintedRows(DataGrid &grid) : grid_(grid) { grid.view()->viewport()->installEventFilter(this); }
    QList<int> rows;

protected:
    // Notes the row count at the moment of each paint, before the view handles the event.
    // Returning false lets the paint go on as usual.
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            rows << grid_.model()->rowCount();
        return false;
    }

private:
    DataGrid &grid_;
};

// A shown dialog paints a screenful of a typed text's rows before it reads the rest of the page; pages
// behind it follow as before, each row once in the page order. A dialog not shown reads the page at once.
TEST_F(SearchTest, TypedTextPaintsAScreenfulBeforeTheRestOfItsPage) {
    exec(QStringLiteral("INSERT INTO AREA (AREA_CODE, AREA_NAME, TERR_CODE) VALUES ('X', 'Ten 10%', 'T2')"));
    exec(QStringLiteral("INSERT INTO AREA (AREA_CODE, AREA_NAME, TERR_CODE) VALUES ('Y', 'Ten 100', 'T2')"));
    TSearchPager::PageRows = 3;
    // The first step of a typed text reads two rows, one less than the page, so the two steps can
    // be told apart in the painted counts.
    TSearchPager::FirstTextRows = 2;
    QStringList read;
    QList<int> painted, paintedHidden;
    ScopedDialogAnswerer answer(QStringLiteral("SearchExForm"), [&](QDialog &dlg) {
        TSearchExForm &d = asSearch(dlg);
        DataSet &ds = *d.dsSrch.GetDataSet();
        const auto codes = [&ds] {
            QStringList out;
            for (int r = 1; r <= ds.RecordCount(); ++r)
                out << ds.ValueAt(r, ds.FieldByName(QStringLiteral("AREA_CODE"))).toString();
            return out.join(QLatin1Char(' '));
        };
        {
            // The block ends this recorder before the second one is created, so the two never
            // count the same paints.
            PaintedRows paints(*d.cxgrdSearch);
            d.cxgrdSearch->setFindText(QStringLiteral("e"));  // East, Ten 10%, Ten 100, West
            // The dialog is not shown yet, so nothing is painted, and the whole page of three is
            // expected as soon as the call returns.
            paintedHidden = paints.rows;
            read << codes();
        }
        // The text is cleared so that typing "e" again below counts as a change and reads the rows
        // anew.
        d.cxgrdSearch->setFindText(QString());
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        // Created after the window is exposed, so that the paints of showing it are not counted.
        PaintedRows paints(*d.cxgrdSearch);
        d.cxgrdSearch->setFindText(QStringLiteral("e"));
        // Copied straight after the call: the one paint with 2 rows happened inside setFindText,
        // and the third row was read after it.
        painted = paints.rows;
        read << codes();
        d.Pager().FetchMore();
        // Four names contain an "e". The page brought three, the next one adds W, and the pager
        // then knows that it has reached the end.
        read << codes() << (d.Pager().Complete() ? "complete" : "more");
        return int(QDialog::Rejected);
    });
    QVariant code;
    TSearchExForm::GetCodeFromQuery(kAreas, QStringLiteral("AREA_CODE"), db, code,
                                    QStringLiteral("AREA_NAME"), QStringLiteral("TestScr"),
                                    QStringLiteral("9"));
    // Both sizes are static and go back to their usual values before any check is made.
    TSearchPager::PageRows = 100;
    TSearchPager::FirstTextRows = 25;
    EXPECT_EQ(read, (QStringList{"E X Y", "E X Y", "E X Y W", "complete"}));
    EXPECT_EQ(painted, QList<int>{2});
    EXPECT_TRUE(paintedHidden.isEmpty());
}

// A ticked row kept at the top through a new text is not read again behind the screenful painted first,
// nor on a page behind.
TEST_F(SearchTest, TickedRowKeptThroughANewTextIsNotReadAgain) {
    // With the two new rows the order by name is East, North, South, Ten 10%, Ten 100, West.
    exec(QStringLiteral("INSERT INTO AREA (AREA_CODE, AREA_NAME, TERR_CODE) VALUES ('X', 'Ten 10%', 'T2')"));
    exec(QStringLiteral("INSERT INTO AREA (AREA_CODE, AREA_NAME, TERR_CODE) VALUES ('Y', 'Ten 100', 'T2')"));
    TSearchPager::PageRows = 3;
    TSearchPager::FirstTextRows = 2;
    CreateSearchMulti(nullptr, db,
                      QStringLiteral("SELECT CAST(ASCII_VAL(AREA_CODE) AS INTEGER) AS PRODKEY, AREA_NAME "
                                     "FROM AREA ORDER BY AREA_NAME"),
                      QStringLiteral("AREA_NAME"), QStringLiteral("PRODKEY"), true, false);
    ASSERT_NE(SearchMultiForm, nullptr);
    DataSet &ds = *SearchMultiForm->fdqSearch;
    const auto names = [&ds] {
        QStringList out;
        for (int r = 1; r <= ds.RecordCount(); ++r)
            out << ds.ValueAt(r, ds.FieldByName(QStringLiteral("AREA_NAME"))).toString();
        return out;
    };
    // Shown without a modal loop, so the test can work on it directly; the first small step is
    // painted only in a shown window.
    SearchMultiForm->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(SearchMultiForm));
    // The first page has three rows; the second brings the rest, including the row to be ticked.
    SearchMultiForm->pager->FetchMore();
    ASSERT_EQ(names().indexOf(QStringLiteral("Ten 100")), 4);
    // Index 4 in the list is record 5, as records count from 1.
    SearchMultiForm->cxgrdSearch->setRowChecked(5, true);
    SearchMultiForm->cxgrdSearch->setFindText(QStringLiteral("e"));  // East, Ten 10%, Ten 100, West
    // The ticked row moves to the top. It also belongs to the first page of the new text (East,
    // Ten 10%, Ten 100), where it must not appear a second time, so three rows remain and not
    // four.
    EXPECT_EQ(names(), (QStringList{"Ten 100", "East", "Ten 10%"}));
    SearchMultiForm->pager->FetchMore();
    // The next page adds West alone: the kept row must neither be read again nor shift the
    // position from which the page starts.
    EXPECT_EQ(names(), (QStringList{"Ten 100", "East", "Ten 10%", "West \"far\""}));
    TSearchPager::PageRows = 100;
    TSearchPager::FirstTextRows = 25;
    FreeSearchMulti();
}

// The multi-select search takes the row its find text leaves highlighted, as the dialog above does.
TEST_F(SearchTest, EnterInTheMultiSelectFindBoxTakesTheRowShown) {
    CreateSearchMulti(nullptr, db,
                      QStringLiteral("SELECT CAST(ASCII_VAL(AREA_CODE) AS INTEGER) AS PRODKEY, AREA_NAME "
                                     "FROM AREA ORDER BY AREA_NAME"),
                      QStringLiteral("AREA_NAME"), QStringLiteral("PRODKEY"), true, false);
    ASSERT_NE(SearchMultiForm, nullptr);
    bool typed = false;
    std::function<void()> type = [&] {
        // Waits for the modal form and for the focus in its find box; keys sent earlier would go
        // elsewhere or be lost.
        if (QApplication::activeModalWidget() != SearchMultiForm ||
            QApplication::focusWidget() != SearchMultiForm->cxgrdSearch->findEdit()) {
            QTimer::singleShot(10, type);
            return;
        }
        typed = true;
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("zz"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // nothing shown: nothing taken
        // If the empty list had been accepted, the form would be closed now; stopping here lets
        // the checks after the call report it.
        if (!SearchMultiForm->isVisible())
            return;
        // Two backspaces remove the two letters typed before.
        for (int i = 0; i < 2; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Wes"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    // Started before ShowSearchMulti, which does not return until the form is closed.
    QTimer::singleShot(0, type);
    QVector<int> keys(51, -1);
    ASSERT_TRUE(ShowSearchMulti(nullptr, QStringLiteral("PRODKEY"), keys));
    EXPECT_TRUE(typed);
    // No row was ticked, so the highlighted one is the single key returned: a count of 1, and 87
    // for W.
    EXPECT_EQ(keys[0], 1);
    EXPECT_EQ(keys[1], int('W'));
    FreeSearchMulti();
}
