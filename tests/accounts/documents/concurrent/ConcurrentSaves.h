#pragma once
// Several workstations saving at once, for the concurrent-save test and benchmark: client processes
// (molvo_save_client) started against one company database on a Firebird server, and the checks that the
// books came out exact.

#include "platform/db/Database.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <memory>
#include <vector>

struct ClientResult {
    int exitCode = -1;
    int saved = 0, messages = 0, retries = 0;
    double seconds = 0, cpu = 0;
    QString output;
};

struct SaveRun {
    std::vector<ClientResult> clients;
    double seconds = 0;  // from the first start to the last exit
    int saved() const {
        int n = 0;
        for (const ClientResult &c : clients) n += c.saved;
        return n;
    }
    int messages() const {
        int n = 0;
        for (const ClientResult &c : clients) n += c.messages;
        return n;
    }
    int retries() const {
        int n = 0;
        for (const ClientResult &c : clients) n += c.retries;
        return n;
    }
    double perSecond() const { return seconds > 0 ? saved() / seconds : 0; }
    double cpu() const {
        double s = 0;
        for (const ClientResult &c : clients) s += c.cpu;
        return s;
    }
};

// Starts `clients` workstations (numbers first, first + 1 ...), each saving `vouchers`, and waits for all.
// `options` go to every client after its numbers ("--kinds=every").
inline SaveRun runClients(const QString &program, const DbConnectParams &params, int clients, int vouchers,
                          int first = 1, int timeoutMs = 900000, const QStringList &options = {}) {
    SaveRun run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_PASSWORD"), params.password);  // never on the command line
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    std::vector<std::unique_ptr<QProcess>> procs;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < clients; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(
            program,
            QStringList{params.database, QString::number(first + i), QString::number(vouchers)} + options);
        procs.push_back(std::move(p));
    }
    static const QRegularExpression line(
        QStringLiteral("saved (\\d+) messages (\\d+) retries (\\d+) seconds ([0-9.]+) cpu ([0-9.]+)"));
    for (auto &p : procs) {
        ClientResult r;
        if (p->waitForFinished(std::max<qint64>(1000, timeoutMs - timer.elapsed())) &&
            p->exitStatus() == QProcess::NormalExit)
            r.exitCode = p->exitCode();
        else
            p->kill();
        p->waitForFinished(5000);
        r.output = QString::fromUtf8(p->readAllStandardOutput() + p->readAllStandardError());
        const QRegularExpressionMatch m = line.match(r.output);
        if (m.hasMatch()) {
            r.saved = m.captured(1).toInt();
            r.messages = m.captured(2).toInt();
            r.retries = m.captured(3).toInt();
            r.seconds = m.captured(4).toDouble();
            r.cpu = m.captured(5).toDouble();
        }
        run.clients.push_back(r);
    }
    run.seconds = timer.nsecsElapsed() / 1e9;
    return run;
}

// What is wrong with the books, empty when they are exact: each code's numbers of a year run from 1 with
// no gap and no repeat up to its counter (vouchers, recurring templates, post-dated cheques; the statement
// sheets over all years up to theirs), every voucher balances, every balance equals the sum of its active
// lines (nothing is kept for a zero sum or for the account "0" that journal headers carry).
inline QStringList booksFaults(DbConnection &db) {
    QStringList faults;
    DbTransaction tr(db, DbTransactionOptions{DbIsolation::Snapshot, true});
    const auto rows = [&tr](const QString &sql) {
        DbStatement st(tr, sql);
        st.execute();
        return st.fetchAll();
    };
    // year, code, documents, distinct numbers, lowest, highest, numbered, counter
    const QString numbers = QStringLiteral(
        "SELECT H.FIN_YR_CODE, H.TRAN_CODE, COUNT(*), COUNT(DISTINCT H.VOUCHER_NO), MIN(H.VOUCHER_NO), "
        "MAX(H.VOUCHER_NO), COUNT(H.VOUCHER_NO), (SELECT VR_NO FROM TRANNO N WHERE N.FIN_YR_CODE = "
        "H.FIN_YR_CODE AND N.TRAN_CODE = H.TRAN_CODE) FROM %1 H GROUP BY 1, 2");
    QList<QVariantList> runs;
    for (const char *table : {"TRANHEAD", "PJHEAD", "PDHEAD"})
        runs += rows(numbers.arg(QLatin1String(table)));
    runs += rows(QStringLiteral(
        "SELECT 0, -10, COUNT(*), COUNT(DISTINCT SHEET_NO), MIN(SHEET_NO), MAX(SHEET_NO), COUNT(SHEET_NO), "
        "(SELECT VR_NO FROM TRANNO WHERE FIN_YR_CODE = 0 AND TRAN_CODE = -10) FROM BANKSTHDR HAVING COUNT(*) "
        "> 0"));
    for (const QVariantList &r : runs) {
        const qint64 n = r[2].toLongLong();
        if (r[3].toLongLong() != n || r[4].toLongLong() != 1 || r[5].toLongLong() != n ||
            r[6].toLongLong() != n || r[7].toLongLong() != n)
            faults << QStringLiteral(
                          "numbers of code %1 in year %2: %3 documents, %4 distinct numbers from %5 "
                          "to %6, counter %7")
                          .arg(r[1].toString(), r[0].toString(), r[2].toString(), r[3].toString(),
                               r[4].toString(), r[5].toString(), r[7].toString());
    }
    for (const QVariantList &r : rows(QStringLiteral(
             "SELECT H.TRAN_CODE, H.VOUCHER_NO, IIF(H.DR_CR = 'D', 1, -1) * (COALESCE(H.AMOUNT, 0) - "
             "COALESCE(H.DISC_AMOUNT, 0)) + (SELECT COALESCE(SUM(IIF(D.DR_CR = 'D', 1, -1) * "
             "(COALESCE(D.AMOUNT, 0) - COALESCE(D.DISC_AMOUNT, 0))), 0) FROM TRANDET D WHERE D.TRAN_CODE = "
             "H.TRAN_CODE AND D.TRAN_NO = H.TRAN_NO) FROM TRANHEAD H")))
        if (std::abs(r[2].toDouble()) > 0.00001)
            faults << QStringLiteral("voucher %1/%2 is off balance by %3")
                          .arg(r[0].toString(), r[1].toString(), r[2].toString());
    for (const QVariantList &r : rows(QStringLiteral(
             "SELECT COALESCE(L.FIN_YR_CODE, B.FIN_YR_CODE), COALESCE(L.AC_CODE, B.AC_CODE), L.OP_AMOUNT, "
             "L.CUR_AMOUNT, B.OP_AMOUNT, B.CUR_AMOUNT FROM ("
             " SELECT FIN_YR_CODE, AC_CODE, SUM(IIF(TRAN_CODE = 0, N, 0)) OP_AMOUNT, "
             " SUM(IIF(TRAN_CODE = 0, 0, N)) CUR_AMOUNT FROM ("
             "  SELECT H.FIN_YR_CODE, H.AC_CODE, H.TRAN_CODE, IIF(H.DR_CR = 'D', 1, -1) * "
             "(COALESCE(H.AMOUNT, "
             "0) - COALESCE(H.DISC_AMOUNT, 0)) N FROM TRANHEAD H WHERE H.TRAN_STATUS IS DISTINCT FROM 'C'"
             "  UNION ALL SELECT H.FIN_YR_CODE, D.AC_CODE, D.TRAN_CODE, IIF(D.DR_CR = 'D', 1, -1) * "
             "(COALESCE(D.AMOUNT, 0) - COALESCE(D.DISC_AMOUNT, 0)) FROM TRANDET D JOIN TRANHEAD H ON "
             "H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO WHERE H.TRAN_STATUS IS DISTINCT FROM 'C' "
             "AND D.AC_CODE IS NOT NULL) WHERE AC_CODE <> '0' GROUP BY 1, 2) L"
             " FULL JOIN ACBALANCE B ON B.FIN_YR_CODE = L.FIN_YR_CODE AND B.AC_CODE = L.AC_CODE"))) {
        const double dOp = r[2].toDouble() - r[4].toDouble(), dCur = r[3].toDouble() - r[5].toDouble();
        if (std::abs(dOp) > 0.0001 || std::abs(dCur) > 0.0001)
            faults << QStringLiteral("balance of %1 in year %2: lines %3 / %4, ACBALANCE %5 / %6")
                          .arg(r[1].toString(), r[0].toString(), r[2].toString(), r[3].toString(),
                               r[4].toString(), r[5].toString());
    }
    return faults;
}
