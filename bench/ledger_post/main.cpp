// Posting vouchers through the ledger triggers against inserting the same rows into bare tables.
//
// Workload: receipts (code 3), each a header on the bank account and two lines: one on one of 50
// bill-allocated customers (an open item), one on an ordinary account; prepared statements, embedded
// database made as the new-company wizard makes it (scripts without forced writes, then forced writes on;
// 16 KB pages) in a temporary folder.
//   program:  TRANHEAD / TRANDET with their triggers (ACBALANCE, UNALLOC)
//   baseline: TRANHEAD_BASE / TRANDET_BASE, the same columns, keys and indexes, no triggers
// The figure that counts commits each of 2,000 vouchers on its own, as the screens do, program and
// baseline alternating voucher by voucher; a second pair posts 10,000 in transactions of 100 (an import),
// alternating by transaction. Prints the figures and ends with "ratio: <program time / baseline time>" of
// the one-commit-each run.

#include "bench/common/ScriptDatabase.h"
#include "platform/db/Database.h"
#include "schema/SchemaScripts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>

namespace {

constexpr int Vouchers = 10000;
constexpr int PerTransaction = 100;
constexpr int Customers = 50;
constexpr int SingleCommitVouchers = 2000;

// CREATE TABLE <name> ( ... ); as the accounts script has it, under a new name.
QString tableDdl(const QString &script, const QString &table, const QString &newName) {
    const QRegularExpression re(QStringLiteral("CREATE TABLE %1 \\((.*?)\\n\\);").arg(table),
                                QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(script);
    if (!m.hasMatch())
        throw std::runtime_error("table not found in the script");
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(newName, m.captured(1));
}

// Prepared inserts of one voucher into a header and a line table.
struct Poster {
    DbStatement h, d;
    Poster(DbConnection &db, const QString &head, const QString &det)
        : h(db,
            QStringLiteral("INSERT INTO %1 (TRAN_CODE, TRAN_NO, FIN_YR_CODE, TRAN_DATE, VOUCHER_NO, "
                           "VOUCHER_DATE, AC_CODE, CURRENCY_CODE, CONV_RATE, AMOUNT, FC_AMOUNT, DR_CR, "
                           "DISC_AMOUNT, DISC_FC_AMOUNT, TRAN_STATUS, MODULECODE) "
                           "VALUES (3, :NO, 1, CURRENT_TIMESTAMP, :NO, :VDATE, '12030003', 'USD', 1, :AMT, "
                           ":AMT, 'D', 0, 0, 'A', 'A')")
                .arg(head)),
          d(db,
            QStringLiteral("INSERT INTO %1 (TRAN_CODE, TRAN_NO, SERIAL_NO, TRAN_TYPE_ID, AC_CODE, AMOUNT, "
                           "FC_AMOUNT, DR_CR, DISC_AMOUNT, DISC_FC_AMOUNT, SNO) "
                           "VALUES (3, :NO, :SER, 0, :AC, :AMT, :AMT, 'C', 0, 0, :SER)")
                .arg(det)) {}
    void post(DbTransaction &tr, int no, int i) {
        const double amount = 100 + (i % 997) * 0.25;
        h.setParam(QStringLiteral("NO"), no);
        h.setParam(QStringLiteral("VDATE"), QDateTime(QDate(2026, 1, 1).addDays(i % 365), QTime(0, 0)));
        h.setParam(QStringLiteral("AMT"), amount);
        h.execute(tr);
        d.setParam(QStringLiteral("NO"), no);
        d.setParam(QStringLiteral("SER"), 1);
        d.setParam(QStringLiteral("AC"),
                   QStringLiteral("1201C%1").arg(i % Customers, 3, 10, QLatin1Char('0')));
        d.setParam(QStringLiteral("AMT"), amount - 10);
        d.execute(tr);
        d.setParam(QStringLiteral("SER"), 2);
        d.setParam(QStringLiteral("AC"), QStringLiteral("42010003"));
        d.setParam(QStringLiteral("AMT"), 10.0);
        d.execute(tr);
    }
    // count vouchers from firstNo in one committed transaction; the seconds it took.
    double run(DbConnection &db, int firstNo, int count) {
        QElapsedTimer timer;
        timer.start();
        DbTransaction tr(db);
        for (int i = 0; i < count; ++i) post(tr, firstNo + i, firstNo + i);
        tr.commit();
        return double(timer.nsecsElapsed()) / 1e9;
    }
};

// Program and baseline alternate, the first of each pair flipping, so both see the same disk and load.
void alternate(DbConnection &db, Poster &program, Poster &baseline, int firstNo, int pairs,
               int perTransaction, double &programTime, double &baseTime) {
    for (int k = 0; k < pairs; ++k) {
        const int no = firstNo + k * perTransaction;
        if (k % 2) {
            baseTime += baseline.run(db, no, perTransaction);
            programTime += program.run(db, no, perTransaction);
        } else {
            programTime += program.run(db, no, perTransaction);
            baseTime += baseline.run(db, no, perTransaction);
        }
    }
}

}  // namespace

int main() {
    const QString path = benchDatabasePath("ledger_post");
    try {
        DbConnection db;
        makeScriptDatabase(db, path);

        const QString ac = schemaScriptText(QStringLiteral("AC"));
        db.executeImmediate(tableDdl(ac, QStringLiteral("TRANHEAD"), QStringLiteral("TRANHEAD_BASE")));
        db.executeImmediate(tableDdl(ac, QStringLiteral("TRANDET"), QStringLiteral("TRANDET_BASE")));
        for (const char *ddl :
             {"ALTER TABLE TRANHEAD_BASE ADD CONSTRAINT PK_TRANHEAD_BASE PRIMARY KEY (TRAN_CODE, TRAN_NO)",
              "CREATE UNIQUE INDEX TRANHEAD_BASE_IDX1 ON TRANHEAD_BASE (FIN_YR_CODE, TRAN_CODE, VOUCHER_NO)",
              "ALTER TABLE TRANDET_BASE ADD CONSTRAINT PK_TRANDET_BASE PRIMARY KEY (TRAN_CODE, TRAN_NO, "
              "SERIAL_NO)",
              "CREATE INDEX TRANDET_BASE_IDX1 ON TRANDET_BASE (AC_CODE)",
              "CREATE INDEX TRANDET_BASE_IDX2 ON TRANDET_BASE (TRAN_CODE, TRAN_NO, AC_CODE, DEPTCODE, "
              "JOB_NO)"})
            db.executeImmediate(QString::fromLatin1(ddl));
        {
            DbTransaction tr(db);
            DbStatement acc(
                tr, QStringLiteral(
                        "INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE, BILL_ALLOCATION, ACTIVEACC) "
                        "VALUES (:AC, 'CUSTOMER', '1201', 'Y', 1)"));
            for (int c = 0; c < Customers; ++c) {
                acc.setParam(QStringLiteral("AC"), QStringLiteral("1201C%1").arg(c, 3, 10, QLatin1Char('0')));
                acc.execute();
            }
            tr.commit();
        }

        double program = 0, base = 0, programEach = 0, baseEach = 0;
        {
            Poster p(db, QStringLiteral("TRANHEAD"), QStringLiteral("TRANDET"));
            Poster b(db, QStringLiteral("TRANHEAD_BASE"), QStringLiteral("TRANDET_BASE"));
            alternate(db, p, b, 1, SingleCommitVouchers, 1, programEach, baseEach);
            alternate(db, p, b, 100001, Vouchers / PerTransaction, PerTransaction, program, base);
        }

        // The triggers did their work: every customer line has its open item.
        DbTransaction tr(db);
        DbStatement check(tr, QStringLiteral("SELECT COUNT(*) FROM UNALLOC"));
        check.execute();
        check.next();
        const qint64 items = check.value(0).toLongLong();
        check.close();
        tr.commit();
        db.dropDatabase();

        std::printf(
            "%d vouchers (two lines each), one commit each: program %.3f s (%.0f vouchers/s), "
            "baseline %.3f s (%.0f vouchers/s)\n",
            SingleCommitVouchers, programEach, SingleCommitVouchers / programEach, baseEach,
            SingleCommitVouchers / baseEach);
        std::printf("%d vouchers, %d per transaction: program %.3f s, baseline %.3f s, ratio %.2f\n",
                    Vouchers, PerTransaction, program, base, program / base);
        std::printf("open items written: %lld\n", static_cast<long long>(items));
        std::printf("ratio: %.2f\n", programEach / baseEach);
        return items == Vouchers + SingleCommitVouchers ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "ledger_post: %s\n", e.what());
        QFile::remove(path);
        return 1;
    }
}
