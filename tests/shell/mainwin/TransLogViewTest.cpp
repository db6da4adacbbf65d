// The transaction-log viewer on the rows of a real company database, opened from the Tools page.
#include "tests/support/session/MainWindowEnv.h"

#include "platform/data/Field.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "shell/TransLogForm.h"
#include "shell/core/LoginDat.h"

#include <QDateEdit>

namespace {

// Rows are put into the log through the program's own writer and then moved to a chosen moment,
// the Tools action opens the viewer, and its grid is read back as text. The rows go in before the
// viewer opens, since the test expects them in view without a press on Generate. The last test
// needs no window and checks the fixed names alone.
class TransLogView : public MainWindowTest {
protected:
    // One log row as the program writes it, then its time set to the given moment.
    void logRow(int tranCode, const char *type, const QDateTime &at, Currency amount,
                const QString &account = {}) {
        // Both statements share one transaction, so the UPDATE sees the row just inserted and the
        // commit shows the viewer the finished row.
        DbTransaction tr(main->FDConnection1.connection());
        ASSERT_TRUE(UpdateTransLog(tr, tranCode, 1, 7, QLatin1String(type), at, QDateTime(), account,
                                   QString(), amount, 0, amount, 0, QStringLiteral("User Rights Changed")));
        // The highest SLKEY is taken to be the row written just above, so nothing else may log in
        // between.
        DbStatement st(
            tr, QStringLiteral(
                    "UPDATE TRANSLOG SET TRAN_DATE = :T WHERE SLKEY = (SELECT MAX(SLKEY) FROM TRANSLOG)"));
        st.setParam(QStringLiteral("T"), at);
        st.execute();
        tr.commit();
    }
    TTransLogForm *open() {
        main->dxBarBtnTransLog->trigger();
        // Null when the active screen is of another class, which is why callers assert the result.
        return qobject_cast<TTransLogForm *>(main->ActiveScreen());
    }
    QStringList column(TTransLogForm &f, const char *field) {
        QStringList values;
        // Values come in the grid's record order, so comparing whole lists also checks the
        // sorting.
        for (int recNo : f.cxgrdTransLog->model()->dataRecNos())
            values << f.cxgrdTransLog->cellText(recNo, QLatin1String(field));
        return values;
    }
};

}  // namespace

TEST_F(TransLogView, ListsTheRowsOfTheRangeNewestFirstWithTheirNames) {
    ASSERT_TRUE(signIn());
    const QDate today = QDate::currentDate();
    const QDate last(today.year(), today.month(), today.daysInMonth());
    logRow(-8, "Edit", QDateTime(today, QTime(0, 0)), 0);  // before this session's sign-in row
    logRow(77, "Insert", QDateTime(last, QTime(23, 59)),
           Currency::fromDouble(1234.5));                                   // the last minute of the range
    // Two months back lies before the first of this month, yet inside the three months asked for
    // later.
    logRow(3, "Insert", QDateTime(today.addMonths(-2), QTime(10, 0)), 10);  // outside the range
    ScopedMessageAnswerer messages;
    TTransLogForm *f = open();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->dtFrom->date(), QDate(today.year(), today.month(), 1));
    EXPECT_EQ(f->dtTo->date(), last);
    // The sign-in row of this session, the two rows of the month; newest log time first.
    EXPECT_EQ(column(*f, "TRAN_TYPE"),
              (QStringList{QStringLiteral("Insert"), QStringLiteral("IN"), QStringLiteral("Edit")}));
    // Code 77 has no system name and gives an empty string.
    EXPECT_EQ(column(*f, "TRAN_NAME_AC"),
              (QStringList{QString(), QStringLiteral("Login-Logout"), QStringLiteral("User Manager")}));
    EXPECT_EQ(column(*f, "NET_AMOUNT").first(), QStringLiteral("1234.500"));  // the base currency's decimals
    EXPECT_EQ(column(*f, "USERID").first(), QStringLiteral("ADMIN"));
    EXPECT_TRUE(column(*f, "REMARKS")[2].endsWith(QStringLiteral("User Rights Changed")));
    EXPECT_EQ(f->cxgrdTransLog->footerValue(QStringLiteral("TRAN_DATE")).toInt(), 3);

    // Generate with another range.
    f->dtFrom->setDate(today.addMonths(-3));
    f->btnGenerateClick();
    // The three rows from before plus the one dated two months back.
    EXPECT_EQ(column(*f, "TRAN_TYPE").size(), 4);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(TransLogView, OpenedAfterTheYearItStartsWithTheWholeTransactionPeriod) {
    ASSERT_TRUE(signIn());
    execOn(companyCode, QStringLiteral("UPDATE FINYEAR SET START_YEAR = 2020, END_YEAR = 2020"));
    // The period was changed by SQL behind the open dataset, so it is read again before the viewer
    // takes its dates from it.
    LoginDataMod->FinYr.Reopen();
    TTransLogForm *f = open();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->dtFrom->date(), QDate(2020, 1, 1));
    EXPECT_EQ(f->dtTo->date(), QDate(2020, 12, 31));
}

TEST(TransLogNames, SystemEntries) {
    EXPECT_EQ(SystemLogEntryName(-1), QStringLiteral("Login-Logout"));
    EXPECT_EQ(SystemLogEntryName(-10), QStringLiteral("Bank Reconciliation"));
    // -10 still has a name; -11 is the first code past it.
    EXPECT_TRUE(SystemLogEntryName(-11).isEmpty());
    EXPECT_TRUE(SystemLogEntryName(3).isEmpty());
}
