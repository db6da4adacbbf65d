// Eight workstations save journals, receipts and payments at once through the voucher save sequence,
// against a Firebird server of the test's own on loopback, every receipt on the one cash account and
// every payment on the one bank account: no one is told anything, and the books come out exact.

#include "ConcurrentSaves.h"
#include "tests/platform/db/LoopbackServer.h"
#include "tests/support/CompanyDb.h"

#include <cstdio>

namespace {

constexpr int Workstations = 8;

int vouchersEach() {
    const int n = qEnvironmentVariableIntValue("MOLVO_CONCURRENT_SAVES");
    return n > 0 ? n : 1000;
}

}  // namespace

TEST(ConcurrentSave, EightWorkstationsSaveAtOnceAndTheBooksStayExact) {
    LoopbackServer server;
    ASSERT_TRUE(server.running());
    ASSERT_TRUE(QFile::copy(testdb::templatePath(), server.root() + QStringLiteral("/company.fdb")));
    const DbConnectParams company = server.params(QStringLiteral("company.fdb"));

    const int each = vouchersEach();
    const SaveRun run = runClients(QStringLiteral(MOLVO_SAVE_CLIENT), company, Workstations, each);
    for (size_t i = 0; i < run.clients.size(); ++i) {
        const ClientResult &c = run.clients[i];
        EXPECT_EQ(c.exitCode, 0) << "workstation " << i + 1 << ": " << c.output.toStdString();
        EXPECT_EQ(c.saved, each) << "workstation " << i + 1;
        EXPECT_EQ(c.messages, 0) << "workstation " << i + 1 << ": " << c.output.toStdString();
    }
    std::printf("%d vouchers in %.1f s (%.0f a second), %d saves ran again\n", run.saved(), run.seconds,
                run.perSecond(), run.retries());

    DbConnection db;
    db.open(company);
    EXPECT_EQ(booksFaults(db), QStringList());
    DbTransaction tr(db);
    DbStatement st(tr, QStringLiteral("SELECT COUNT(*), (SELECT COUNT(*) FROM TRANSLOG WHERE TRAN_TYPE = "
                                      "'Insert') FROM TRANHEAD"));
    st.execute();
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.value(0).toInt(), Workstations * each);
    EXPECT_EQ(st.value(1).toInt(), Workstations * each);
}
