// The report screens' reads of their own on the main window's accounts connection: each runs and commits
// in a transaction of its own, and the statement and ageing rows are read on a worker's attachment whose
// temporary rows are its own.

#include "tests/reports/finance/rules/TaxLedger.h"
#include "tests/support/MainConnectionsDb.h"

#include "reports/finance/rules/FinRptData.h"
#include "reports/finance/rules/FinSession.h"
#include "reports/finance/rules/FinStatements.h"
#include "reports/finance/rules/LedgerData.h"
#include "reports/finance/rules/OffThreadQuery.h"
#include "reports/finance/rules/StatementData.h"
#include "reports/finance/rules/TrialBalanceData.h"
#include "shell/core/Connections.h"
#include "shell/core/DataChain.h"
#include "shell/core/SessionState.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace taxfx;

namespace {

// Fixture for reads that open their own transactions. The ledger is committed in SetUp because
// rows left in an open transaction would be invisible to them.
class ScreenReadsTest : public MainConnectionsDbTest {
protected:
    void SetUp() override {
        MainConnectionsDbTest::SetUp();
        {
            DbTransaction tr(db);
            WriteTaxLedger(tr);
            addCompany(tr, QStringLiteral("C01"), QStringLiteral("Gulf Trading"));
            // Year 1 was written a few statements earlier in this same transaction, so it can be
            // loaded before the commit. The context is kept for the ledger and trial balance
            // calls, which take it as an argument.
            year = LoadFinYear(tr, 1);
            tr.commit();
        }
        // Session state is global to the process, so it is set for each test and has to name the
        // year the ledger was written in.
        CurrentFinYrCode = 1;
    }
    // The rows of TMPCUST as the main window's attachment sees them.
    QStringList mainTmpCust() {
        // The query goes through AcctDataConnection and not db, because temporary rows belong to
        // the attachment that wrote them. Codes are trimmed and sorted so that the result can be
        // compared with a plain list.
        QStringList codes;
        DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
        DbStatement st(tr, QStringLiteral("SELECT AC_CODE FROM TMPCUST ORDER BY AC_CODE"));
        st.execute();
        while (st.next()) codes << st.value(0).toString().trimmed();
        st.close();
        tr.commit();
        return codes;
    }
    FinYearContext year;
};

// The write and the read are separate calls with no transaction passed between them, so the footer
// can come back only if the write has committed by itself. The twelve periods are those of year 1.
TEST_F(ScreenReadsTest, TheStatementFooterWrittenIsWhatTheScreenReadsNext) {
    WriteStatementFooter(QStringLiteral("Kindly settle within 30 days."));
    const StatementScreenSetup s = ReadStatementScreenSetup();
    EXPECT_EQ(s.footer, QStringLiteral("Kindly settle within 30 days."));
    EXPECT_EQ(s.periods.size(), 12);
    EXPECT_TRUE(s.accountTypes.contains(QStringLiteral("R")));
    EXPECT_TRUE(s.accountTypes.contains(QStringLiteral("P")));
    EXPECT_FALSE(s.currencies.isEmpty());
}

TEST_F(ScreenReadsTest, AgeingOnAWorkerLeavesTheScreensTemporaryRowsAlone) {
    {
        // The selection is committed here and looked at later in another transaction, so these
        // rows have to outlive the commit that made them.
        DbTransaction tr(AcctDataConnection());
        FillSelectedAccounts(tr, {kCustomerA, kCustomerB});
        tr.commit();
    }
    AgeingAsOnOptions o;
    o.asOn = kTo;
    // Only customer B is asked for while the screen's selection holds A and B. Were the temporary
    // rows shared, A could turn up in the summary or the screen's selection could change; the
    // checks below cover both directions.
    const AgeingAsOn a = ReadAgeingAsOn({kCustomerB}, o, true);
    // An empty summary would let the loop below pass without checking anything, so it ends the
    // test here.
    ASSERT_FALSE(a.summary.isEmpty());
    for (const AgeingSummaryRow &r : a.summary) EXPECT_EQ(r.AC_CODE.trimmed(), kCustomerB);
    EXPECT_TRUE(a.details.isEmpty());
    EXPECT_EQ(mainTmpCust(), (QStringList{kCustomerA, kCustomerB}));
}

// The error arises on the worker's thread and has to be carried over to the calling thread, where
// EXPECT_THROW can catch it as a DbError. The lambda's return value only gives the call a result
// type, since the statement on the unknown table throws first.
TEST_F(ScreenReadsTest, AWorkersFailureReachesTheCaller) {
    EXPECT_THROW(ReadAccountsOffThread([](DbTransaction &tr) {
                     DbStatement st(tr, QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
                     st.execute();
                     return 0;
                 }),
                 DbError);
    // The connection the screen holds works on after the worker's failure.
    EXPECT_EQ(ReadPeriods(1).size(), 12);
}

TEST_F(ScreenReadsTest, TheLandscapeLedgerFillsItsAccountsInAWritableSnapshot) {
    LedgerOptions o;
    o.fromDate = kFrom;
    o.toDate = kTo;
    // Customer B also has invoices in February, so rows of customer A alone show that the account
    // list restricts the result and not merely the dates.
    const LandscapeResult r = ReadLedgerLandscape(year, {{kCustomerA, QStringLiteral("A")}}, o);
    ASSERT_FALSE(r.rows.isEmpty());
    for (const LandscapeRow &row : r.rows) EXPECT_EQ(row.AC_CODE.trimmed(), kCustomerA);
}

TEST_F(ScreenReadsTest, TheTrialBalanceNeedsTheDefaultAccounts) {
    TrialBalanceOptions o;
    o.fromDate = kFrom;
    o.toDate = kTo;
    const std::optional<TrialBalanceResult> tb = ReadTrialBalance(year, o);
    ASSERT_TRUE(tb.has_value());
    const auto sales = std::find_if(tb->rows.cbegin(), tb->rows.cend(),
                                    [](const TrialBalanceRow &r) { return r.AC_CODE.trimmed() == kSales; });
    ASSERT_NE(sales, tb->rows.cend());
    // The February invoices credit sales with 1000 + 500 + 400 and the credit note debits 200, so
    // the figure is above zero whether the movement is shown gross or net.
    EXPECT_GT(sales->CUR_CREDIT, Currency());
    // The second call uses the same year and options, so the missing default accounts are the one
    // difference. The answer is then an empty optional, not an exception and not a result without
    // rows.
    exec(QStringLiteral("DELETE FROM DEFA_AC"));
    EXPECT_FALSE(ReadTrialBalance(year, o).has_value());
}

}  // namespace

namespace {

// The template register's change and its transaction-log row go in one transaction.
class TemplateChangeTest : public ScreenReadsTest {
protected:
    // The row is posted to the data set in memory and stays a pending change; the database sees it
    // when WriteTemplateChange is called.
    void addTemplate(int id, const QString &desc) {
        DataSet &ds = templates.cds;
        ds.Append();
        ds.FieldByName(QStringLiteral("RPTID")).SetAsInteger(id);
        ds.FieldByName(QStringLiteral("PKGCODE")).SetAsString(QStringLiteral("AC"));
        ds.FieldByName(QStringLiteral("TRAN_CODE")).SetAsInteger(3);
        ds.FieldByName(QStringLiteral("VCHRTMNAME")).SetAsString(QStringLiteral("rv.rtm"));
        ds.FieldByName(QStringLiteral("VCHRPTDESC")).SetAsString(desc);
        ds.Post();
    }
    int logRows() {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSLOG WHERE TRAN_CODE = -6 AND TRAN_NO = -6"))
            .toInt();
    }
    DataChain templates{QStringLiteral("RptTemplate"),
                        QStringLiteral("SELECT * FROM RPTTEMPLATES ORDER BY VCHRPTDESC"),
                        UpdateMode::WhereKeyOnly};
};

// The order matters: the first save must succeed so that the second, with the same description,
// has a row to collide with. Each outcome is checked in the template table, in the log and in the
// pending changes.
TEST_F(TemplateChangeTest, ASavedChangeIsLoggedARefusedOneLeavesNothingAndStaysPending) {
    templates.Reopen();
    const int id = ReadNextTemplateId();
    addTemplate(id, QStringLiteral("Receipt A"));
    // An empty string means success; a refusal comes back as text and is not thrown.
    EXPECT_EQ(WriteTemplateChange(templates.cds, QStringLiteral("A"), QStringLiteral("Receipt A")),
              QString());
    EXPECT_EQ(scalar(QStringLiteral("SELECT VCHRTMNAME FROM RPTTEMPLATES WHERE RPTID = :I"), {{"I", id}})
                  .toString(),
              QStringLiteral("rv.rtm"));
    EXPECT_EQ(logRows(), 1);
    EXPECT_EQ(templates.cds.ChangeCount(), 0);
    // The next id follows from what is stored: it moves on by one after the save, and reading it
    // does not by itself add a template.
    EXPECT_EQ(ReadNextTemplateId(), id + 1);

    addTemplate(id + 1, QStringLiteral("Receipt A"));  // the description is unique within the package
    const QString refused =
        WriteTemplateChange(templates.cds, QStringLiteral("A"), QStringLiteral("Receipt A"));
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Error: "))) << refused.toStdString();
    // Still the one row of the first save: a log row written for the refused change must have gone
    // with its rollback.
    EXPECT_EQ(logRows(), 1);
    // The refused row stays in the data set, so the user can correct it and save again.
    EXPECT_EQ(templates.cds.ChangeCount(), 1);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM RPTTEMPLATES WHERE RPTID = :I"), {{"I", id + 1}}).toInt(),
        0);
}

}  // namespace

TEST_F(ScreenReadsTest, TheStatementScreensOfferTheSchedulesOfTheirTypeAndDepartmentsWhenAsked) {
    exec(QStringLiteral("INSERT INTO FINSCH (FINSCHKEY, FINSCHDESC, PL_BS) VALUES (71, 'Sheet', 'B')"));
    exec(QStringLiteral("INSERT INTO FINSCH (FINSCHKEY, FINSCHDESC, PL_BS) VALUES (72, 'Income', 'P')"));
    exec(QStringLiteral("INSERT INTO DEPT (DEPTCODE, DEPTNAME) VALUES ('D71', 'Showroom')"));
    // Reduces the schedules to their keys. The tests below ask whether a key is contained and do
    // not compare whole lists, so other schedules in the company do not disturb them.
    const auto keys = [](const StatementChoices &c) {
        QList<int> k;
        for (const ScheduleRow &r : c.schedules) k << r.FINSCHKEY;
        return k;
    };
    const StatementChoices bs = LoadStatementChoices(1, QStringLiteral("B"), false);
    EXPECT_EQ(bs.periods.size(), 12);
    EXPECT_TRUE(keys(bs).contains(71));
    EXPECT_FALSE(keys(bs).contains(72));
    // Department D71 exists by now, so the empty list comes from the false argument and not from a
    // lack of departments.
    EXPECT_TRUE(bs.departments.isEmpty());
    const StatementChoices pl = LoadStatementChoices(1, QStringLiteral("P"), true);
    EXPECT_TRUE(keys(pl).contains(72));
    EXPECT_FALSE(keys(pl).contains(71));
    EXPECT_TRUE(std::any_of(pl.departments.cbegin(), pl.departments.cend(),
                            [](const CodeName &d) { return d.code.trimmed() == QLatin1String("D71"); }));
}

TEST_F(ScreenReadsTest, TheSignedInUsersAccountsGroupIsReadWithoutTheSignInDialog) {
    {
        DbTransaction tr(db);
        addUser(tr, QStringLiteral("ANNA"), QStringLiteral("x"), QStringLiteral("CLERKS"),
                {QStringLiteral("AC")});
        tr.commit();
    }
    const QString before = CurrentUserID;
    // The destructor puts the global user back on every way out of the test, including an
    // exception, so later tests do not run as one of the users below.
    const struct Restore {
        QString id;
        ~Restore() { CurrentUserID = id; }
    } restore{before};
    // No user signed in and a user without a record both give an empty group; ANNA, added above,
    // gives CLERKS.
    const std::pair<const char *, const char *> cases[] = {{"", ""}, {"ANNA", "CLERKS"}, {"NOBODY", ""}};
    for (const auto &[user, group] : cases) {
        CurrentUserID = QString::fromLatin1(user);
        EXPECT_EQ(ActiveAcGroupId(), QString::fromLatin1(group)) << user;
    }
}
