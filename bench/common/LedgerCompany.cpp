/*
 * Times a program against its baseline and builds the ledger database such timings run on. Timings
 * pass through one pair of minima per side: each run can only lower them, and the printed ratio is
 * taken from what remains. The database is built in a fixed order: scripts, year and accounts,
 * vouchers in blocks with the ledger triggers off, then balances and open items derived from the
 * stored vouchers, and the triggers on again. Voucher contents depend only on the voucher's index
 * and the total, so the same size gives the same postings.
 */
#include "bench/common/LedgerCompany.h"

#include "platform/db/Database.h"
#include "platform/db/Script.h"
#include "schema/SchemaScripts.h"
#include "tests/support/TableReads.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>

// Only the difference between two calls on the same thread is meaningful. Work done on other
// threads or in a server process is not in it.
double threadCpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Runs f once and lowers each figure of t that this run beat. A Timing starts at 1e9 seconds, so
// the first ordinary run replaces both; after runs of 1.2 s and 0.9 s, wall is 0.9. The two minima
// are kept apart, so wall and cpu may come from different rounds.
void timeInto(Timing &t, const std::function<void()> &f) {
    QElapsedTimer w;
    const double c0 = threadCpu();
    w.start();
    f();
    t.wall = std::min(t.wall, double(w.nsecsElapsed()) / 1e9);
    t.cpu = std::min(t.cpu, threadCpu() - c0);
}

void pairs(int rounds, Timing &program, Timing &baseline, const std::function<void()> &p,
           const std::function<void()> &b) {
    // Three rounds run as program, baseline; baseline, program; program, baseline. An even number
    // of rounds gives both sides the first place equally often.
    for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 0) {
            timeInto(program, p);
            timeInto(baseline, b);
        } else {
            timeInto(baseline, b);
            timeInto(program, p);
        }
    }
}

// The ratio compares wall times only, so above 1 the program was slower; the cpu figures are there
// to show how much of the time was spent in the calling thread.
void printPair(const char *what, const Timing &p, const Timing &b) {
    std::printf("  %-28s program %7.3f s (cpu %6.3f)  baseline %7.3f s (cpu %6.3f)  ratio %.2f\n", what,
                p.wall, p.cpu, b.wall, b.cpu, p.wall / b.wall);
}

// The kind follows from K, the index modulo 8: 0 to 2 sale, 3 and 4 receipt, 5 journal, 6 and 7
// payment. Eight vouchers thus hold 6 + 2 + 2 + 4 = 14 lines, the 1.75 per voucher that
// buildCompany counts on. N serves as both transaction and voucher number across all kinds, so
// ranges of separate calls must not overlap. E1 and E2 never name the same account: their indexes
// differ by 2I + 5, which is odd, while the modulus 96 is even.
QString voucherBlock(int from, int to, int vouchers) {
    // Index 42 of 400 is voucher 43: K is 2, a sale on day 42 * 365 / 400 = 38, 8 February. A is
    // (1554 + 1) / 100 = 15.55, tax 0.78, so the header carries 16.33 with a discount of 1.50, on
    // customer 12010038. AMOUNT is FC_AMOUNT times the rate: index 3 is a dollar receipt of 1.12,
    // stored as 2.80. Back-dating applies to indexes ending in 7, by 7, 17 or 27 days, and stops
    // at 1 January.
    return QStringLiteral(
               "EXECUTE BLOCK AS "
               "DECLARE I INTEGER = %1; DECLARE N INTEGER; DECLARE K INTEGER; DECLARE DAYN BIGINT; "
               "DECLARE D TIMESTAMP; DECLARE R DOUBLE PRECISION; DECLARE CUR VARCHAR(4); DECLARE ST "
               "VARCHAR(1); "
               "DECLARE A DOUBLE PRECISION; DECLARE B DOUBLE PRECISION; DECLARE T DOUBLE PRECISION; "
               "DECLARE DSC DOUBLE PRECISION; DECLARE CU VARCHAR(8); DECLARE E1 VARCHAR(8); DECLARE E2 "
               "VARCHAR(8); "
               "BEGIN WHILE (I < %2) DO BEGIN "
               "N = I + 1; K = MOD(I, 8); "
               "DAYN = (CAST(I AS BIGINT) * 365) / %3; "
               "IF (MOD(I, 10) = 7) THEN DAYN = MAXVALUE(DAYN - MOD(I, 30), 0); "
               "D = DATEADD(DAYN DAY TO TIMESTAMP '2026-01-01 00:00'); "
               "R = IIF(MOD(I, 20) = 3, 2.5, 1); CUR = IIF(MOD(I, 20) = 3, 'USD', 'AED'); "
               "ST = IIF(MOD(I, 199) = 5, 'C', 'A'); "
               "A = (MOD(I * 37, 99991) + 1) / 100.00; B = (MOD(I * 53, 49999) + 1) / 100.00; "
               "CU = '1201' || LPAD(MOD((I / 8) * 7 + K, 100) + 1, 4, '0'); "
               "E1 = '5201' || LPAD(MOD(I * 11, 96) + 1, 4, '0'); "
               "E2 = '5201' || LPAD(MOD(I * 13 + 5, 96) + 1, 4, '0'); "
               "IF (K <= 2) THEN BEGIN "
               " T = ROUND(A * 0.05, 2); DSC = IIF(K = 2 AND A > 10, 1.5, 0); "
               " INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, AC_CODE, "
               "  CURRENCY_CODE, CONV_RATE, AMOUNT, FC_AMOUNT, DR_CR, DISC_AMOUNT, DISC_FC_AMOUNT, "
               "TRAN_STATUS, "
               "  MODULECODE, NARRATION) VALUES (1, :N, 1, :N, :D, :CU, :CUR, :R, (:A + :T) * :R, :A + :T, "
               "'D', "
               "  :DSC * :R, :DSC, :ST, 'A', 'SALES ' || :N); "
               " INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, TRAN_TYPE_ID, AC_CODE, AMOUNT, "
               "FC_AMOUNT, "
               "  DR_CR) VALUES (1, :N, 1, 0, '41010001', :A * :R, :A, 'C'); "
               " INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, TRAN_TYPE_ID, AC_CODE, AMOUNT, "
               "FC_AMOUNT, "
               "  DR_CR) VALUES (1, :N, 2, 99, '21040001', :T * :R, :T, 'C'); "
               "END ELSE IF (K <= 4) THEN BEGIN "
               " INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, AC_CODE, "
               "  CURRENCY_CODE, CONV_RATE, AMOUNT, FC_AMOUNT, DR_CR, TRAN_STATUS, MODULECODE, NARRATION) "
               "  VALUES (3, :N, 1, :N, :D, '12030003', :CUR, :R, :A * :R, :A, 'D', :ST, 'A', 'RECEIPT ' || "
               ":N); "
               " INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, TRAN_TYPE_ID, AC_CODE, AMOUNT, "
               "FC_AMOUNT, "
               "  DR_CR, CHEQUE_NO, CHEQUE_DATE, BANK) VALUES (3, :N, 1, 0, :CU, :A * :R, :A, 'C', "
               "  IIF(:K = 3, 'CH' || :N, NULL), IIF(:K = 3, :D, NULL), IIF(:K = 3, 'BANK', NULL)); "
               "END ELSE IF (K = 5) THEN BEGIN "
               " INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, "
               "CURRENCY_CODE, "
               "  CONV_RATE, AMOUNT, FC_AMOUNT, DR_CR, TRAN_STATUS, MODULECODE, NARRATION) "
               "  VALUES (5, :N, 1, :N, :D, :CUR, :R, 0, 0, 'D', :ST, 'A', 'JOURNAL ' || :N); "
               " INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, TRAN_TYPE_ID, AC_CODE, AMOUNT, "
               "FC_AMOUNT, "
               "  DR_CR) VALUES (5, :N, 1, 0, :E1, :A * :R, :A, 'D'); "
               " INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, TRAN_TYPE_ID, AC_CODE, AMOUNT, "
               "FC_AMOUNT, "
               "  DR_CR) VALUES (5, :N, 2, 0, :E2, :A * :R, :A, 'C'); "
               "END ELSE BEGIN "
               " DSC = IIF(K = 7 AND A + B > 10, 0.75, 0); "
               " INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, AC_CODE, "
               "  CURRENCY_CODE, CONV_RATE, AMOUNT, FC_AMOUNT, DR_CR, DISC_AMOUNT, DISC_FC_AMOUNT, "
               "TRAN_STATUS, "
               "  MODULECODE, NARRATION) VALUES (4, :N, 1, :N, :D, '12030003', :CUR, :R, (:A + :B) * :R, "
               "  :A + :B, 'C', :DSC * :R, :DSC, :ST, 'A', 'PAYMENT ' || :N); "
               " INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, TRAN_TYPE_ID, AC_CODE, AMOUNT, "
               "FC_AMOUNT, "
               "  DR_CR) VALUES (4, :N, 1, 0, :E1, :A * :R, :A, 'D'); "
               " INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, TRAN_TYPE_ID, AC_CODE, AMOUNT, "
               "FC_AMOUNT, "
               "  DR_CR) VALUES (4, :N, 2, 0, :E2, :B * :R, :B, 'D'); "
               "END I = I + 1; END END")
        .arg(from)
        .arg(to)
        .arg(vouchers);
}

// The vouchers must all be stored before the balances and open items are derived, since both are
// read back from TRANHEAD and TRANDET. Balances count debits as positive and credits as negative,
// net of discount, and leave out cancelled vouchers; a journal header has no account and adds
// nothing.
void buildCompany(const QString &path, int lines) {
    DbConnectParams params;
    params.database = path;
    params.pageSize = 16384;
    params.forcedWrites = 0;  // the wizard runs the scripts without them and switches them on after
    DbConnection db;
    db.create(params);
    DbScriptRunner runner(db);
    for (const QString &name : schemaScriptNames()) runner.run(schemaScriptText(name));
    // Customers are bill-allocated and expense accounts are not, which later decides who gets open
    // items. MATCHING updates an account the scripts already made instead of failing on it. The
    // vouchers also post to 41010001, 21040001 and 12030003, which are not made here.
    db.executeImmediate(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
        "INSERT INTO FINYEAR (FIN_YR_CODE, START_MONTH, START_YEAR, END_MONTH, END_YEAR, PERIODS, STATUS) "
        "VALUES (1, 1, 2026, 12, 2026, 12, 'O'); "
        "WHILE (I < 12) DO BEGIN INSERT INTO PERIODS (FIN_YR_CODE, PERIOD, START_DATE, END_DATE, CLOSED) "
        "VALUES (1, :I + 1, DATEADD(:I MONTH TO DATE '2026-01-01'), "
        "DATEADD(-1 DAY TO DATEADD(:I + 1 MONTH TO DATE '2026-01-01')), 0); I = I + 1; END "
        "I = 1; WHILE (I <= 100) DO BEGIN "
        "UPDATE OR INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE, BILL_ALLOCATION, MAX_LIMIT, "
        "ACTIVEACC) "
        "VALUES ('1201' || LPAD(:I, 4, '0'), 'CUSTOMER ' || :I, '1201', 'Y', 'N', 1) MATCHING (AC_CODE); "
        "I = I + 1; END "
        "I = 1; WHILE (I <= 96) DO BEGIN "
        "UPDATE OR INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE, BILL_ALLOCATION, MAX_LIMIT, "
        "ACTIVEACC) "
        "VALUES ('5201' || LPAD(:I, 4, '0'), 'EXPENSE ' || :I, '5201', 'N', 'N', 1) MATCHING (AC_CODE); "
        "I = I + 1; END END"));
    // Left active, the triggers would keep balances and open items during the load, and the
    // statements further down would then add them a second time.
    for (const char *t : {"TRIG_TRANHEAD_INSERT", "TRIG_TRANDET_INSERT", "TRIG_TRANHEAD_OPENITEMS"})
        db.executeImmediate(QStringLiteral("ALTER TRIGGER %1 INACTIVE").arg(QString::fromLatin1(t)));
    // The inverse of 1.75 lines per voucher: 7000 lines make 4000 vouchers. The product is taken
    // in 64 bits because lines * 4 can overflow an int. The division truncates, so 1 line gives no
    // voucher at all.
    const int vouchers = int(qint64(lines) * 4 / 7);
    // About ten blocks, but at most 50000 vouchers in each: 4000 vouchers load in blocks of 400, a
    // million in twenty blocks of 50000. The lower bound of 1 keeps the loop moving when there are
    // fewer than ten vouchers.
    const int chunk = std::clamp(vouchers / 10, 1, 50000);
    ReadGrowth growth;
    // The mark at 0 is the starting point; each later mark carries the number of vouchers loaded
    // so far, not the size of the block.
    growth.mark(db, 0);
    for (int from = 0; from < vouchers; from += chunk) {
        db.executeImmediate(voucherBlock(from, std::min(vouchers, from + chunk), vouchers));
        growth.mark(db, std::min(vouchers, from + chunk));
    }
    // Printed before the check so the figures are on screen even when the load is rejected.
    std::printf("  load of %d vouchers, %s\n", vouchers, qPrintable(growth.describe()));
    // Throwing here leaves the triggers inactive and the balances and open items unwritten, so the
    // file must not be used as a company.
    if (growth.grown())
        throw std::runtime_error("the load reads more per voucher as the company grows");
    // What the triggers keep: the balances through the schema's own procedure, one call per account and
    // year, and an open item for every entry on a bill-allocated account.
    db.executeImmediate(
        QStringLiteral("EXECUTE BLOCK AS DECLARE Y INTEGER; DECLARE AC VARCHAR(8); DECLARE C SMALLINT; "
                       "DECLARE V DOUBLE PRECISION; BEGIN "
                       "FOR SELECT FIN_YR_CODE, AC_CODE, IIF(TRAN_CODE = 0, 0, 1), SUM(V) FROM ("
                       " SELECT H.FIN_YR_CODE, H.AC_CODE, H.TRAN_CODE, IIF(H.DR_CR = 'D', 1, -1) * "
                       "  (COALESCE(H.AMOUNT, 0) - COALESCE(H.DISC_AMOUNT, 0)) V FROM TRANHEAD H "
                       "  WHERE H.TRAN_STATUS IS DISTINCT FROM 'C' AND H.AC_CODE IS NOT NULL "
                       " UNION ALL SELECT H.FIN_YR_CODE, D.AC_CODE, D.TRAN_CODE, IIF(D.DR_CR = 'D', 1, -1) * "
                       "  (COALESCE(D.AMOUNT, 0) - COALESCE(D.DISC_AMOUNT, 0)) FROM TRANDET D "
                       "  JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO "
                       "  WHERE H.TRAN_STATUS IS DISTINCT FROM 'C' AND D.AC_CODE IS NOT NULL) "
                       "GROUP BY 1, 2, 3 INTO :Y, :AC, :C, :V DO EXECUTE PROCEDURE PROC_ACBALANCE_ADD(:Y, "
                       ":AC, :C, :V); END"));
    // Header entries get serial 1000 minus the transaction code, 999 for a sale, which keeps them
    // clear of the line serials 1 and 2. The balance equals the full net amount because nothing is
    // allocated yet: the 16.33 sale with 1.50 discount stays open at 14.83.
    db.executeImmediate(QStringLiteral(
        "INSERT INTO UNALLOC (TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, AMOUNT, FC_AMOUNT, DR_CR, BAL_AMOUNT, "
        "BAL_FC_AMOUNT, BAL_DR_CR, ALLOC_TAG, TRAN_DATE) "
        "SELECT H.TRAN_CODE, H.TRAN_NO, 1000 - H.TRAN_CODE, H.AC_CODE, H.AMOUNT - COALESCE(H.DISC_AMOUNT, "
        "0), "
        "H.FC_AMOUNT - COALESCE(H.DISC_FC_AMOUNT, 0), H.DR_CR, H.AMOUNT - COALESCE(H.DISC_AMOUNT, 0), "
        "H.FC_AMOUNT - COALESCE(H.DISC_FC_AMOUNT, 0), H.DR_CR, 'N', H.VOUCHER_DATE FROM TRANHEAD H "
        "JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE AND M.BILL_ALLOCATION = 'Y'"));
    // Among the accounts seeded above, only the customer lines of receipts pass this join. No
    // discount is subtracted because the load writes none on lines.
    db.executeImmediate(QStringLiteral(
        "INSERT INTO UNALLOC (TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, AMOUNT, FC_AMOUNT, DR_CR, BAL_AMOUNT, "
        "BAL_FC_AMOUNT, BAL_DR_CR, ALLOC_TAG, TRAN_DATE) "
        "SELECT D.TRAN_CODE, D.TRAN_NO, D.SERIAL_NO, D.AC_CODE, D.AMOUNT, D.FC_AMOUNT, D.DR_CR, D.AMOUNT, "
        "D.FC_AMOUNT, D.DR_CR, 'N', H.VOUCHER_DATE FROM TRANDET D "
        "JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO "
        "JOIN ACMASTER M ON M.AC_CODE = D.AC_CODE AND M.BILL_ALLOCATION = 'Y'"));
    // Needed before the file is handed over, so that vouchers inserted from now on keep their own
    // balances and open items.
    for (const char *t : {"TRIG_TRANHEAD_INSERT", "TRIG_TRANDET_INSERT", "TRIG_TRANHEAD_OPENITEMS"})
        db.executeImmediate(QStringLiteral("ALTER TRIGGER %1 ACTIVE").arg(QString::fromLatin1(t)));
    db.close();
    // Forced writes are an attribute kept in the Firebird file, so opening and closing with
    // nothing in between leaves them on.
    params.forcedWrites = 1;
    db.open(params);  // forced writes back on, as the wizard leaves them
    db.close();
}
