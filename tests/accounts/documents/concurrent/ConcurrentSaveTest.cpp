// Eight workstations save journals, receipts and payments at once through the voucher save sequence,
// against a Firebird server of the test's own on loopback, every receipt on the one cash account and
// every payment on the one bank account: no one is told anything, and the books come out exact. Then
// every other numbered kind at once: recurring templates (typed, and made from a journal), post-dated
// cheques, the system journals that receipts post in their saves and bank statement sheets, each
// numbered without a gap or a repeat.

#include "ConcurrentSaves.h"
#include "tests/platform/db/LoopbackServer.h"
#include "tests/support/CompanyDb.h"

#include <cstdio>

namespace {

constexpr int Workstations = 8;

// The company's database copied to the server's folder.
DbConnectParams company(LoopbackServer &server) {
    EXPECT_TRUE(QFile::copy(testdb::templatePath(), server.root() + QStringLiteral("/company.fdb")));
    return server.params(QStringLiteral("company.fdb"));
}

void expectEverySaved(const SaveRun &run, int each) {
    for (size_t i = 0; i < run.clients.size(); ++i) {
        const ClientResult &c = run.clients[i];
        EXPECT_EQ(c.exitCode, 0) << "workstation " << i + 1 << ": " << c.output.toStdString();
        EXPECT_EQ(c.saved, each) << "workstation " << i + 1;
        EXPECT_EQ(c.messages, 0) << "workstation " << i + 1 << ": " << c.output.toStdString();
    }
}

// The rows of a query, cells trimmed and apart by a space, rows by " | ".
std::string rowsOf(DbTransaction &tr, const QString &sql) {
    DbStatement st(tr, sql);
    st.execute();
    QStringList out;
    for (const QVariantList &r : st.fetchAll()) {
        QStringList cells;
        for (const QVariant &v : r) cells << v.toString().trimmed();
        out << cells.join(QLatin1Char(' '));
    }
    return out.join(QStringLiteral(" | ")).toStdString();
}

std::string rows(const QStringList &expected) {
    return expected.join(QStringLiteral(" | ")).toStdString();
}

int vouchersEach() {
    const int n = qEnvironmentVariableIntValue("MOLVO_CONCURRENT_SAVES");
    return n > 0 ? n : 1000;
}

}  // namespace

TEST(ConcurrentSave, EightWorkstationsSaveAtOnceAndTheBooksStayExact) {
    LoopbackServer server;
    ASSERT_TRUE(server.running());
    const DbConnectParams params = company(server);

    const int each = vouchersEach();
    const SaveRun run = runClients(QStringLiteral(MOLVO_SAVE_CLIENT), params, Workstations, each);
    expectEverySaved(run, each);
    std::printf("%d vouchers in %.1f s (%.0f a second), %d saves ran again\n", run.saved(), run.seconds,
                run.perSecond(), run.retries());

    DbConnection db;
    db.open(params);
    EXPECT_EQ(booksFaults(db), QStringList());
    DbTransaction tr(db);
    DbStatement st(tr, QStringLiteral("SELECT COUNT(*), (SELECT COUNT(*) FROM TRANSLOG WHERE TRAN_TYPE = "
                                      "'Insert') FROM TRANHEAD"));
    st.execute();
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.value(0).toInt(), Workstations * each);
    EXPECT_EQ(st.value(1).toInt(), Workstations * each);
}

TEST(ConcurrentSave, EightWorkstationsNumberEveryKindOfDocumentAtOnce) {
    LoopbackServer server;
    ASSERT_TRUE(server.running());
    const DbConnectParams params = company(server);

    // Each workstation saves the nine kinds in turn (journal, receipt, payment, template, cheque received,
    // cheque issued, receipt with its exchange-difference journal, statement sheet, journal made a template
    // from the journal screen), `Rounds` times.
    constexpr int Kinds = 9, Rounds = 12, Each = Kinds * Rounds, K = Workstations * Rounds;
    const SaveRun run = runClients(QStringLiteral(MOLVO_SAVE_CLIENT), params, Workstations, Each, 1, 900000,
                                   {QStringLiteral("--kinds=every")});
    expectEverySaved(run, Each);
    std::printf("%d documents in %.1f s, %d saves ran again\n", run.saved(), run.seconds, run.retries());

    DbConnection db;
    db.open(params);
    EXPECT_EQ(booksFaults(db), QStringList());
    DbTransaction tr(db, DbTransactionOptions{DbIsolation::Snapshot, true});
    // table, code, documents
    EXPECT_EQ(
        rowsOf(tr, QStringLiteral("SELECT 'TRANHEAD', TRAN_CODE, COUNT(*) FROM TRANHEAD GROUP BY 2 UNION ALL "
                                  "SELECT 'PJHEAD', TRAN_CODE, COUNT(*) FROM PJHEAD GROUP BY 2 UNION ALL "
                                  "SELECT 'PDHEAD', TRAN_CODE, COUNT(*) FROM PDHEAD GROUP BY 2 UNION ALL "
                                  "SELECT 'BANKSTHDR', -10, COUNT(*) FROM BANKSTHDR")),
        rows({QStringLiteral("TRANHEAD 3 %1").arg(2 * K), QStringLiteral("TRANHEAD 4 %1").arg(K),
              QStringLiteral("TRANHEAD 5 %1").arg(2 * K), QStringLiteral("TRANHEAD 19 %1").arg(K),
              QStringLiteral("PJHEAD 6 %1").arg(2 * K), QStringLiteral("PDHEAD 8 %1").arg(K),
              QStringLiteral("PDHEAD 9 %1").arg(K), QStringLiteral("BANKSTHDR -10 %1").arg(K)}));
    // every system journal is its own receipt's, and holds the difference the receipt recorded
    EXPECT_EQ(
        rowsOf(tr, QStringLiteral(
                       "SELECT COUNT(DISTINCT J.OP_TRAN_NO), SUM(IIF(ABS(X.AMOUNT - (SELECT SUM(D.AMOUNT) "
                       "FROM TRANDET D WHERE D.TRAN_CODE = 19 AND D.TRAN_NO = J.TRAN_NO) / 2) < 0.00001, "
                       "1, 0)) FROM TRANHEAD J JOIN EXCH_DIFF X ON X.TRAN_CODE = J.OP_TRAN_CODE AND "
                       "X.TRAN_NO = J.OP_TRAN_NO AND X.SERIAL_NO = J.OP_SERIAL_NO WHERE J.TRAN_CODE = 19")),
        rows({QStringLiteral("%1 %1").arg(K)}));
    // code, log rows of new documents, distinct numbers among them, rows left without a number
    EXPECT_EQ(rowsOf(tr, QStringLiteral("SELECT TRAN_CODE, COUNT(*), COUNT(DISTINCT VOUCHER_NO), "
                                        "SUM(IIF(COALESCE(VOUCHER_NO, 0) < 1, 1, 0)) FROM TRANSLOG "
                                        "WHERE TRAN_TYPE = 'Insert' GROUP BY 1 ORDER BY 1")),
              rows({QStringLiteral("-10 %1 %1 0").arg(K), QStringLiteral("3 %1 %1 0").arg(2 * K),
                    QStringLiteral("4 %1 %1 0").arg(K), QStringLiteral("5 %1 %1 0").arg(2 * K),
                    QStringLiteral("6 %1 %1 0").arg(K), QStringLiteral("8 %1 %1 0").arg(K),
                    QStringLiteral("9 %1 %1 0").arg(K)}));
}
