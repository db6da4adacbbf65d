// Backup and checked restore of a company database against the backup tool alone on the same file.
//
// Workload: a company database created from the carried scripts, with 10,000 journal vouchers of 100
// lines each (1,000,000 voucher lines) posted through the ledger triggers.
//   program:  the backup set (backup through the engine's services, packed into its dated archive) and
//             the restore from that archive (unpacked against its checksum, restored into a new database,
//             checked, put in place)
//   baseline: gbak -b of the database, then gbak -c of that backup into a new database
// Each is timed twice, alternately; the best of each counts. Ends with "ratio: <program / baseline>".

#include "admin/maintenance/BackupSet.h"
#include "platform/db/Database.h"
#include "platform/db/Script.h"
#include "schema/SchemaScripts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QUuid>

#include <algorithm>
#include <cstdio>

namespace {

// Keep this a multiple of 500: fill() writes whole batches of 500, so 10,200 would post 10,500
// vouchers and the line count checked in main() would no longer match.
constexpr int Vouchers = 10000;
constexpr int LinesPerVoucher = 100;

// Needs a database that already has the schema. The year goes in first because every voucher
// header carries FIN_YR_CODE 1.
void fill(DbConnection &db) {
    db.executeImmediate(QStringLiteral(
        "INSERT INTO FINYEAR (FIN_YR_CODE, START_MONTH, START_YEAR, END_MONTH, END_YEAR, PERIODS, STATUS) "
        "VALUES (1, 1, 2026, 12, 2026, 12, 'O')"));
    for (int from = 0; from < Vouchers; from += 500) {
        // Dates and amounts follow from the counters, so each run loads the same figures. For I =
        // 3, L = 4 the voucher is number 4, dated 4 January, and the line is 10 + 12 * 0.25 =
        // 13.00, a credit to 42010003 because L is even.
        db.executeImmediate(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER; DECLARE L INTEGER; BEGIN I = %1; "
                "WHILE (I < %2) DO BEGIN "
                "INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, TRAN_DATE, VOUCHER_NO, "
                "VOUCHER_DATE, AC_CODE, CURRENCY_CODE, CONV_RATE, AMOUNT, FC_AMOUNT, DR_CR, "
                "DISC_AMOUNT, DISC_FC_AMOUNT, TRAN_STATUS, MODULECODE, NARRATION) VALUES (5, :I + 1, 1, "
                "CURRENT_TIMESTAMP, :I + 1, DATEADD(MOD(:I, 365) DAY TO DATE '2026-01-01'), '0', "
                "'USD', 1, 0, 0, 'D', 0, 0, 'A', 'A', 'Journal ' || :I); "
                "L = 1; WHILE (L <= %3) DO BEGIN "
                "INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, TRAN_TYPE_ID, AC_CODE, AMOUNT, "
                "FC_AMOUNT, DR_CR, DISC_AMOUNT, DISC_FC_AMOUNT, SNO, NARRATION) VALUES (5, :I + 1, :L, 0, "
                "IIF(MOD(:L, 2) = 0, '42010003', '12030003'), 10 + MOD(:I * :L, 997) * 0.25, "
                "10 + MOD(:I * :L, 997) * 0.25, IIF(MOD(:L, 2) = 0, 'C', 'D'), 0, 0, :L, "
                "'Line ' || :L || ' of voucher ' || :I); "
                "L = L + 1; END I = I + 1; END END")
                .arg(from)
                .arg(from + 500)
                .arg(LinesPerVoucher));
        // Runs after each batch, 20 times in all; its time counts in the printed fill time but not
        // in the ratio.
        db.executeImmediate(QStringLiteral("EXECUTE PROCEDURE PROC_ACBALANCE_FOLD"));
    }
}

// Wall time, so the wait for the separate gbak process is included. An exception from the work
// passes through and no figure is returned.
double seconds(const std::function<void()> &work) {
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e9;
}

void gbak(const QStringList &args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // gbak reads its user name from this variable, so the argument lists carry no user switch.
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    p.setProcessEnvironment(env);
    // Merged so that the readAll() below also picks up what gbak writes to its error stream.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(backup::GbakProgram(), args);
    // -1 lifts QProcess's default limit of 30 seconds, which a large database could exceed. The
    // wait also returns false when gbak could not be started.
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        throw std::runtime_error(("gbak failed: " + p.readAll()).toStdString());
}

qint64 lines(const QString &path) {
    DbConnectParams params;
    params.database = path;
    DbConnection db;
    db.open(params);
    DbTransaction tr(db);
    DbStatement st(tr, QStringLiteral("SELECT COUNT(*) FROM TRANDET"));
    st.execute();
    // COUNT(*) gives exactly one row, even for an empty table.
    st.next();
    const qint64 n = st.value(0).toLongLong();
    st.close();
    tr.commit();
    return n;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QString dir = qEnvironmentVariable("MOLVO_TEST_TMP");
    if (dir.isEmpty())
        dir = QDir::tempPath();
    // A new name for each run keeps parallel runs apart and lets the recursive removal at the end
    // take only this run's files.
    dir += QStringLiteral("/backup-bench-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(dir);
    const QString company = dir + QStringLiteral("/DB_BEN.FDB");
    int rc = 0;
    try {
        // Checked before the long fill; the throw is caught below, so the folder is still removed.
        if (backup::GbakProgram().isEmpty())
            throw std::runtime_error("no gbak on this machine");
        DbConnectParams params;
        params.database = company;
        params.forcedWrites = 0;
        {
            // The inner block ends this connection's life before the file is measured and backed
            // up.
            DbConnection db;
            db.create(params);
            DbScriptRunner runner(db);
            for (const QString &name : schemaScriptNames()) runner.run(schemaScriptText(name));
            const double filled = seconds([&db]() { fill(db); });
            std::printf("filled %d vouchers of %d lines in %.1f s\n", Vouchers, LinesPerVoucher, filled);
        }
        // Undoes the 0 used for creating the database, since params is copied into the backup
        // request below.
        params.forcedWrites = -1;
        std::printf("database: %.0f MB\n", QFileInfo(company).size() / 1048576.0);

        double program = 1e9, baseline = 1e9;
        for (int round = 0; round < 2; ++round) {
            const QString fbk = dir + QStringLiteral("/plain.fbk"),
                          plain = dir + QStringLiteral("/plain.fdb");
            // gbak -c will not overwrite an existing database, so the one from the previous round
            // must go first.
            QFile::remove(plain);
            const double b = seconds([&]() {
                // -g makes gbak skip garbage collection while it reads.
                gbak({QStringLiteral("-b"), QStringLiteral("-g"), company, fbk});
                gbak({QStringLiteral("-c"), fbk, plain});
            });
            baseline = std::min(baseline, b);

            const QString restored = dir + QStringLiteral("/DB_RESTORED.FDB");
            QFile::remove(restored);
            backup::BackupRequest request;
            request.companyCode = QStringLiteral("BEN");
            request.companyDatabase = params;
            request.destinationFolder = dir;
            // The fixed date and the code BEN give the archive name BEN_20260630.zip, which is
            // spelled out again below; change them together.
            request.date = QDate(2026, 6, 30);
            const double p = seconds([&]() {
                backup::RunBackup(request);
                DbConnectParams target;
                target.database = restored;
                backup::RestoreCompanyDatabase(dir + QStringLiteral("/BEN_20260630.zip"), target);
            });
            program = std::min(program, p);
            std::printf("round %d: program %.2f s (archive %.0f MB), baseline %.2f s (backup %.0f MB)\n",
                        round + 1, p, QFileInfo(dir + QStringLiteral("/BEN_20260630.zip")).size() / 1048576.0,
                        b, QFileInfo(fbk).size() / 1048576.0);
            // Counted outside the timed work. Any difference from 1,000,000 lines ends the run
            // with exit code 1 and no ratio.
            if (lines(restored) != qint64(Vouchers) * LinesPerVoucher ||
                lines(plain) != qint64(Vouchers) * LinesPerVoucher)
                throw std::runtime_error("a restored database lacks lines");
            QFile::remove(fbk);
        }
        std::printf("program (backup set + checked restore): %.2f s\n", program);
        std::printf("baseline (gbak -b, gbak -c):             %.2f s\n", baseline);
        // Above 1 the program is slower: 30 s against 20 s prints 1.50.
        std::printf("ratio: %.2f\n", program / baseline);
    } catch (const backup::BackupError &e) {
        std::fprintf(stderr, "backup: %s\n", qPrintable(e.message()));
        rc = 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "backup: %s\n", e.what());
        rc = 1;
    }
    // Reached after success and after either handler.
    QDir(dir).removeRecursively();
    return rc;
}
