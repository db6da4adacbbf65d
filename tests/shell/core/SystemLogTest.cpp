// The rows the session and the maintenance screens write without a document: a system entry of the
// transaction log committed in a transaction of its own, the sign-in and sign-out rows, and the session
// values read at sign-in, on a company database through the main window's connections.
#include "platform/sys/Workstation.h"
#include "shell/core/Connections.h"
#include "shell/core/DataChain.h"
#include "shell/core/SessionReads.h"
#include "shell/core/SessionState.h"
#include "shell/core/TransLog.h"
#include "tests/support/MainConnectionsDb.h"

namespace {

class SystemLogTest : public MainConnectionsDbTest {
protected:
    void SetUp() override {
        MainConnectionsDbTest::SetUp();
        CurrentPkgCode = QStringLiteral("AC");
        CurrentUserID = QStringLiteral("ANNA");
    }
    // TRAN_CODE, TRAN_NO, VOUCHER_NO, TRAN_TYPE, USERID, REMARKS of the log's rows, oldest first.
    QList<QStringList> rows() {
        QList<QStringList> out;
        DbTransaction tr(db);
        DbStatement st(tr,
                       QStringLiteral("SELECT TRAN_CODE, TRAN_NO, VOUCHER_NO, TRAN_TYPE, USERID, REMARKS, "
                                      "ITEM_TOTAL, NET_AMOUNT FROM TRANSLOG ORDER BY SLKEY"));
        st.execute();
        while (st.next()) {
            QStringList r;
            for (int i = 0; i < st.columnCount(); ++i) r << st.value(i).toString().trimmed();
            out << r;
        }
        return out;
    }
    static QString remark(const QString &text) {
        const QString pc =
            WebRemoting::isActive() ? SysWorkstation::localIpAddress() : SysWorkstation::computerName();
        return (pc + QStringLiteral(": ") + text).left(50);
    }
};

TEST_F(SystemLogTest, EntriesCommitInTransactionsOfTheirOwn) {
    ASSERT_TRUE(WriteSystemLogEntry(DirectConnection(), -5, QStringLiteral("RES"),
                                    QStringLiteral("Restore: disk replaced")));
    ASSERT_TRUE(WriteSystemLogEntry(DirectConnection(), -4, 0, QStringLiteral("SQ"), QStringLiteral("q")));
    // Committed: another connection sees both rows, with the code as key and, unless given, as number.
    EXPECT_EQ(rows(), (QList<QStringList>{
                          {"-5", "-5", "-5", "RES", "ANNA", remark("Restore: disk replaced"), "0", "0"},
                          {"-4", "-4", "0", "SQ", "ANNA", remark("q"), "0", "0"},
                      }));
    EXPECT_FALSE(connection.InTransaction());
}

// The program takes its rows' keys 32 at a time, the procedure's trigger one at a time when called without
// one: rows of both get keys of their own, and the program's rows move the generator once for the block.
TEST_F(SystemLogTest, RowsOfTheProgramAndOfTheProcedureGetKeysOfTheirOwn) {
    const qint64 before = db.genId(QStringLiteral("TRANSLOGSLKEY"), 0);
    ASSERT_TRUE(WriteSystemLogEntry(DirectConnection(), -5, QStringLiteral("RES"), QStringLiteral("a")));
    db.executeImmediate(
        QStringLiteral("EXECUTE PROCEDURE UPDATETRANSLOG('AC', -3, -3, 'IVB', 0, NULL, NULL, NULL, NULL, 0, "
                       "0, 0, 0, 'ANNA', 'b')"));
    ASSERT_TRUE(WriteSystemLogEntry(DirectConnection(), -4, QStringLiteral("SQ"), QStringLiteral("c")));
    DbTransaction tr(db);
    DbStatement st(tr, QStringLiteral("SELECT TRAN_CODE, SLKEY FROM TRANSLOG ORDER BY TRAN_CODE"));
    st.execute();
    QList<qint64> keys;
    while (st.next()) keys << st.value(1).toLongLong();
    tr.commit();
    // TRAN_CODE -5, -4: the program's first and second keys of its block; -3: the trigger's, after the block.
    EXPECT_EQ(keys, (QList<qint64>{before + 2, before + 3, before + 34}));
    EXPECT_EQ(db.genId(QStringLiteral("TRANSLOGSLKEY"), 0), before + 33);
}

TEST_F(SystemLogTest, RefusedEntryIsFalseAndLeavesNothing) {
    DbFaults::failNext(DbFaults::Op::Execute);
    EXPECT_FALSE(WriteSystemLogEntry(DirectConnection(), -3, QStringLiteral("IVB"), QStringLiteral("x")));
    DbFaults::clear();
    EXPECT_FALSE(LastTransLogError().isEmpty());
    EXPECT_TRUE(rows().isEmpty());
    // The connection is free again: the next entry is written.
    EXPECT_TRUE(WriteSystemLogEntry(DirectConnection(), -3, QStringLiteral("IVB"), QStringLiteral("x")));
    EXPECT_EQ(rows().size(), 1);
}

TEST_F(SystemLogTest, SignInAndOutRowsExceptForDba) {
    ASSERT_TRUE(WriteLoginLog(true));
    ASSERT_TRUE(WriteLoginLog(false));
    CurrentUserID = QStringLiteral("DBA");
    EXPECT_TRUE(WriteLoginLog(true));
    EXPECT_EQ(rows(), (QList<QStringList>{
                          {"-1", "-1", "-1", "IN", "ANNA", remark("Login!"), "0", "0"},
                          {"-1", "-1", "-1", "OUT", "ANNA", remark("Logout!"), "0", "0"},
                      }));
}

TEST_F(SystemLogTest, SessionValuesReadAtSignIn) {
    EXPECT_EQ(GetLastFinYearCode(), 0);  // no year yet
    {
        DbTransaction tr(db);
        addFinYear(tr, 1, 2025);
        addFinYear(tr, 2, 2026);
        tr.commit();
    }
    EXPECT_EQ(GetLastFinYearCode(), 2);

    TimesheetEnabled = true;
    SalesmanCaption = QStringLiteral("stale");
    ReadTimesheetAndSalesmanCaption();
    EXPECT_FALSE(TimesheetEnabled);
    EXPECT_EQ(SalesmanCaption, QStringLiteral("Salesman"));
    EXPECT_FALSE(connection.InTransaction());
}

}  // namespace
