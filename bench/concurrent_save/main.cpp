// Vouchers a second when eight workstations save at once against one alone, in the same run, on a
// Firebird server of the benchmark's own on loopback.
//
// Workload: the company database made from the carried scripts, with forced writes on once the scripts
// ran, as the new-company wizard leaves them, so every commit waits for the disk as a bookkeeper's does
// (--no-forced-writes: off, the figure of the program's and the server's work alone); each workstation is a
// client process that saves journals (four lines), receipts (on the one cash account) and payments (on the
// one bank account) in turn through the voucher save sequence, as fast as it can.
//   baseline: one workstation saving N vouchers
//   program:  eight workstations saving N vouchers each, at the same time, on the same database
// The books are checked afterwards (numbers without gap or repeat, every voucher balanced, every balance
// equal to its lines). Each run prints the pages the server wrote and the transactions it started per voucher
// beside its processor time.
// Ends with "ratio: <eight workstations' vouchers a second / one workstation's>".
//
//   concurrent_save [vouchers per workstation, default 1000] [--no-forced-writes] [--client PATH]
// --client runs another build's save client (the save code of that build) against this build's scripts;
// without it, the client built beside this benchmark.

#include "bench/common/WriteCalls.h"
#include "platform/db/Database.h"
#include "platform/db/Script.h"
#include "schema/SchemaScripts.h"
#include "tests/accounts/documents/concurrent/ConcurrentSaves.h"
#include "tests/platform/db/LoopbackServer.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace {

// Processor seconds the server process has used so far.
double serverCpu(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readAll().split(' ');
    // utime and stime are fields 14 and 15, in clock ticks
    return fields.size() > 15 ? (fields[13].toDouble() + fields[14].toDouble()) / double(sysconf(_SC_CLK_TCK))
                              : 0;
}

// The number the engine gives its next transaction (each start takes one and writes the database's header).
qint64 nextTransaction(const DbConnectParams &company) {
    DbConnection db;
    db.open(company);
    DbTransaction tr(db, DbTransactionOptions{DbIsolation::ReadCommitted, true});
    DbStatement st(tr, QStringLiteral("SELECT MON$NEXT_TRANSACTION FROM MON$DATABASE"));
    st.execute();
    return st.next() ? st.value(0).toLongLong() : 0;
}

// What the server used for a run: processor seconds, pages written and transactions.
struct ServerUse {
    double cpu = 0;
    qint64 writes = 0, transactions = 0;
};

// The company's pages: the size it is made with.
const qint64 kCompanyPageBytes = DbConnectParams().pageSize;

ServerUse serverUse(qint64 pid, const DbConnectParams &company) {
    return {serverCpu(pid), processPagesWritten(pid, kCompanyPageBytes), nextTransaction(company)};
}

ServerUse operator-(const ServerUse &a, const ServerUse &b) {
    return {a.cpu - b.cpu, a.writes - b.writes, a.transactions - b.transactions};
}

void report(const char *what, const SaveRun &run, const ServerUse &server) {
    const int saved = std::max(1, run.saved());
    std::printf(
        "%s %5d saved in %7.2f s  %6.1f vouchers/s  processor per voucher: clients %.1f ms, server "
        "%.1f ms  pages written per voucher: %.1f  transactions per voucher: %.2f  (%d saves ran again, %d "
        "messages)\n",
        what, run.saved(), run.seconds, run.perSecond(), 1000 * run.cpu() / saved, 1000 * server.cpu / saved,
        double(server.writes) / saved, double(server.transactions) / saved, run.retries(), run.messages());
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool forcedWrites = !args.contains(QStringLiteral("--no-forced-writes"));
    int each = 1000;
    QString client = QStringLiteral(MOLVO_SAVE_CLIENT);
    for (int i = 1; i < args.size(); ++i)
        if (args[i] == QLatin1String("--client") && i + 1 < args.size())
            client = args[++i];
        else if (args[i].toInt() > 0)
            each = args[i].toInt();
    int rc = 1;
    try {
        LoopbackServer server;
        if (!server.running())
            throw std::runtime_error("the Firebird server did not start");
        {
            DbConnectParams local;
            local.database = server.root() + QStringLiteral("/company.fdb");
            local.forcedWrites = 0;
            DbConnection db;
            db.create(local);
            DbScriptRunner runner(db);
            for (const QString &name : schemaScriptNames()) runner.run(schemaScriptText(name));
            db.close();
            local.forcedWrites = forcedWrites ? 1 : 0;
            db.open(local);  // the wizard switches them on once the scripts ran
        }
        const DbConnectParams company = server.params(QStringLiteral("company.fdb"));

        const SaveRun warm = runClients(client, company, 2, 50, 100);
        ServerUse before = serverUse(server.pid(), company);
        const SaveRun one = runClients(client, company, 1, each, 1);
        const ServerUse oneServer = serverUse(server.pid(), company) - before;
        before = serverUse(server.pid(), company);
        const SaveRun eight = runClients(client, company, 8, each, 11);
        const ServerUse eightServer = serverUse(server.pid(), company) - before;
        DbConnection db;
        db.open(company);
        const QStringList faults = booksFaults(db);

        std::printf(
            "vouchers: %d per workstation, a journal, a receipt and a payment in turn "
            "(after a warm-up of %d); %d processors; forced writes %s\n",
            each, warm.saved(), int(sysconf(_SC_NPROCESSORS_ONLN)), forcedWrites ? "on" : "off");
        report("one workstation:   ", one, oneServer);
        report("eight workstations:", eight, eightServer);
        for (const QString &f : faults) std::printf("books: %s\n", qPrintable(f));
        std::printf("books: %s\n", faults.isEmpty() ? "exact" : "NOT EXACT");
        std::printf("ratio: %.2f\n", one.perSecond() > 0 ? eight.perSecond() / one.perSecond() : 0.0);
        rc = faults.isEmpty() && one.saved() == each && eight.saved() == 8 * each && eight.messages() == 0
                 ? 0
                 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "concurrent_save: %s\n", e.what());
    }
    return rc;
}
