// Trial balance over a ledger of 1,000,000 voucher lines: 500,000 two-line journals over one year and
// 200 expense accounts (their lines balance), plus 1,000 receipts with a header side. Measured against a
// bare SELECT ... GROUP BY of the same per-account debit and credit sums, on the same database in the
// same run (best of three each). The ledger is loaded by EXECUTE BLOCK with the ledger triggers switched
// off (the trial balance of one year reads no ACBALANCE movements). Ends with "ratio: <program/baseline>".
#include "platform/db/Database.h"
#include "platform/db/Script.h"
#include "reports/finance/TrialBalanceData.h"
#include "schema/SchemaScripts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QString path = QDir::tempPath() + QStringLiteral("/trial_balance-") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".fdb");
    int rc = 0;
    try {
        DbConnection db;
        DbConnectParams params;
        params.database = path;
        db.create(params);
        DbScriptRunner runner(db);
        for (const QString &name : schemaScriptNames()) runner.run(schemaScriptText(name));
        QElapsedTimer load;
        load.start();
        for (const char *t : {"TRIG_TRANHEAD_INSERT", "TRIG_TRANDET_INSERT"})
            db.executeImmediate(QStringLiteral("ALTER TRIGGER %1 INACTIVE").arg(QString::fromLatin1(t)));
        db.executeImmediate(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
            "INSERT INTO FINYEAR (FIN_YR_CODE, START_MONTH, START_YEAR, END_MONTH, END_YEAR, PERIODS, "
            "STATUS) "
            "VALUES (1, 1, 2026, 12, 2026, 12, 'O'); "
            "WHILE (I < 12) DO BEGIN INSERT INTO PERIODS (FIN_YR_CODE, PERIOD, START_DATE, END_DATE, CLOSED) "
            "VALUES (1, :I + 1, DATEADD(:I MONTH TO DATE '2026-01-01'), "
            "DATEADD(-1 DAY TO DATEADD(:I + 1 MONTH TO DATE '2026-01-01')), 0); I = I + 1; END "
            "I = 0; WHILE (I < 200) DO BEGIN "
            "UPDATE OR INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE, BILL_ALLOCATION, MAX_LIMIT, "
            "ACTIVEACC) "
            "VALUES ('5201' || LPAD(:I, 4, '0'), 'EXPENSE ' || :I, '5201', 'N', 'N', 1) MATCHING (AC_CODE); "
            "I = I + 1; END END"));
        for (int chunk = 0; chunk < 10; ++chunk) {
            db.executeImmediate(
                QStringLiteral(
                    "EXECUTE BLOCK AS DECLARE I INTEGER = %1; DECLARE N INTEGER; DECLARE A DOUBLE PRECISION; "
                    "DECLARE D TIMESTAMP; BEGIN "
                    "WHILE (I < %2) DO BEGIN "
                    "N = I + 1; A = MOD(I, 997) + 0.25; D = DATEADD(MOD(I, 365) DAY TO TIMESTAMP '2026-01-01 "
                    "00:00'); "
                    "INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, "
                    "CURRENCY_CODE, "
                    "CONV_RATE, AMOUNT, FC_AMOUNT, DR_CR, TRAN_STATUS, MODULECODE) "
                    "VALUES (5, :N, 1, :N, :D, 'AED', 1, 0, 0, 'D', 'A', 'A'); "
                    "INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, TRAN_TYPE_ID, AC_CODE, AMOUNT, "
                    "FC_AMOUNT, DR_CR) "
                    "VALUES (5, :N, 1, 0, '5201' || LPAD(MOD(:I, 200), 4, '0'), :A, :A, 'D'); "
                    "INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, TRAN_TYPE_ID, AC_CODE, AMOUNT, "
                    "FC_AMOUNT, DR_CR) "
                    "VALUES (5, :N, 2, 0, '5201' || LPAD(MOD(:I * 7 + 3, 200), 4, '0'), :A, :A, 'C'); "
                    "I = I + 1; END END")
                    .arg(chunk * 50000)
                    .arg((chunk + 1) * 50000));
        }
        db.executeImmediate(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE N INTEGER; DECLARE D TIMESTAMP; BEGIN "
            "WHILE (I < 1000) DO BEGIN N = 600000 + I; D = DATEADD(MOD(I, 365) DAY TO TIMESTAMP '2026-01-01 "
            "00:00'); "
            "INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, AC_CODE, "
            "CURRENCY_CODE, "
            "CONV_RATE, AMOUNT, FC_AMOUNT, DR_CR, TRAN_STATUS, MODULECODE) "
            "VALUES (3, :N, 1, :N, :D, '12030003', 'AED', 1, 50, 50, 'D', 'A', 'A'); "
            "I = I + 1; END END"));
        db.executeImmediate(QStringLiteral("SET STATISTICS INDEX TRANHEAD_VDATE"));
        std::printf(
            "workload: 1,000,000 journal lines + 1,000 receipt headers, 200 accounts; loaded in %.1f s\n",
            load.elapsed() / 1000.0);

        const FinYearContext year{1, QDate(2026, 1, 1), QDate(2026, 12, 31)};
        TrialBalanceOptions o{
            .fromDate = QDate(2026, 1, 1), .toDate = QDate(2026, 12, 31), .suppressZero = false};
        double program = 1e9, baseline = 1e9, check = 0, checkBase = 0;
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer t;
            t.start();
            {
                DbTransaction tr(db, {DbIsolation::Snapshot, true});
                const TrialBalanceResult r = BuildTrialBalance(tr, year, o);
                check = r.totalCurDebit.toDouble();
            }
            program = std::min(program, t.nsecsElapsed() / 1e9);
            t.restart();
            {
                DbTransaction tr(db, {DbIsolation::Snapshot, true});
                DbStatement st(
                    tr,
                    QStringLiteral("SELECT D.AC_CODE, SUM(IIF(D.DR_CR = 'D', D.FC_AMOUNT * H.CONV_RATE, 0)), "
                                   "SUM(IIF(D.DR_CR = 'D', 0, D.FC_AMOUNT * H.CONV_RATE)) FROM TRANDET D "
                                   "JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO "
                                   "WHERE H.VOUCHER_DATE >= :F AND H.VOUCHER_DATE < :T GROUP BY D.AC_CODE"));
                st.setParam(QStringLiteral("F"), QDateTime(o.fromDate, QTime(0, 0)));
                st.setParam(QStringLiteral("T"), QDateTime(o.toDate.addDays(1), QTime(0, 0)));
                st.execute();
                checkBase = 0;
                while (st.next()) checkBase += st.value(1).toDouble();
            }
            baseline = std::min(baseline, t.nsecsElapsed() / 1e9);
        }
        std::printf("trial balance: %.3f s (debit total %.2f)\n", program, check);
        std::printf("bare GROUP BY: %.3f s (debit total %.2f)\n", baseline, checkBase);
        std::printf("ratio: %.2f\n", program / baseline);
        db.dropDatabase();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "trial_balance: %s\n", e.what());
        rc = 1;
    }
    QFile::remove(path);
    return rc;
}
