// The transaction-log rows of a finished restore and inventory rebuild: written and committed on their
// own, and a failure to write them reported as false, never raised, since the work they record stands.

#include "admin/maintenance/BackupSet.h"
#include "admin/maintenance/BalanceRebuild.h"
#include "shell/core/SessionState.h"
#include "tests/support/CompanyDb.h"

namespace {

class MaintenanceLogTest : public CompanyDbTest {
protected:
    void SetUp() override {
        CompanyDbTest::SetUp();
        CurrentPkgCode = QStringLiteral("AC");
        CurrentUserID = QStringLiteral("ANNA");
    }
    QList<QVariantList> log() {
        DbTransaction tr(db);
        DbStatement st(tr, QStringLiteral("SELECT TRAN_CODE, VOUCHER_NO, TRAN_TYPE, USERID FROM TRANSLOG "
                                          "ORDER BY SLKEY"));
        st.execute();
        return st.fetchAll();
    }
};

TEST_F(MaintenanceLogTest, RestoreAndRebuildRowsAreCommitted) {
    EXPECT_TRUE(backup::LogRestore(db, QStringLiteral("disk replaced")));
    EXPECT_TRUE(rebuild::LogInventoryRebuild(db));
    const QList<QVariantList> rows = log();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QVariantList{-5, -5, QStringLiteral("RES"), QStringLiteral("ANNA")}));
    EXPECT_EQ(rows[1], (QVariantList{-3, -3, QStringLiteral("IVB"), QStringLiteral("ANNA")}));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT REMARKS FROM TRANSLOG WHERE TRAN_CODE = -5"))
                    .toString()
                    .endsWith(QStringLiteral(": Restore: disk replaced")));
    EXPECT_TRUE(db.activeTransactions().isEmpty());
}

TEST_F(MaintenanceLogTest, AFailedRowIsFalseNotAnError) {
    DbFaults::failNext(DbFaults::Op::Execute);
    EXPECT_FALSE(backup::LogRestore(db, QStringLiteral("x")));
    DbFaults::clear();
    DbConnection closed;  // never attached: the transaction cannot even start
    EXPECT_FALSE(backup::LogRestore(closed, QStringLiteral("x")));
    EXPECT_FALSE(rebuild::LogInventoryRebuild(closed));
    EXPECT_TRUE(log().isEmpty());
}

}  // namespace
