// Journal vouchers saved through the voucher save sequence against the same rows inserted with bare
// statements, in the same run on the same database.
//
// Workload: 2,000 journal vouchers of 10 lines (five debits, five credits on ten accounts), embedded
// database made as the new-company wizard makes it (the carried scripts run without forced writes, which
// are then switched on; 16 KB pages), so every commit waits for the disk as a bookkeeper's save does.
//   program:  SaveVoucher on a header and ten pending lines of client datasets: the number claimed on
//             TRANNO, the transaction-log row, the header and lines applied through the provider, one
//             commit per voucher (code 5)
//   baseline: one transaction per voucher with prepared INSERTs of the same header and line columns
//             into the same tables (code 7, its own numbers), committed
// Both go through the same ledger triggers. The two alternate voucher by voucher after a warm-up of 50
// each, so the database grows alike under both and both see the same disk and load. Only the saves are timed,
// not the typing of the lines into the datasets. Ends with "ratio: <program time / baseline time>".

#include "accounts/documents/VoucherSave.h"
#include "bench/common/ScriptDatabase.h"
#include "bench/common/WriteCalls.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "shell/Session.h"
#include "shell/core/Connections.h"
#include "shell/core/DataChain.h"
#include "shell/core/SessionState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

constexpr int Vouchers = 2000;
constexpr int Lines = 10;
constexpr int WarmUp = 50;

const char *const kAccounts[Lines] = {"11010001", "11010002", "11010003", "11010004", "11010005",
                                      "11010006", "12020001", "12030001", "12030002", "12030003"};

// 100 + 0.25 per voucher step + 10 per line step.
Currency lineAmount(int voucher, int line) {
    return Currency(100 + (line % (Lines / 2)) * 10) + Currency::fromScaled((voucher % 97) * 2500);
}

const QDateTime voucherDate(int voucher) {
    return QDateTime(QDate(2026, 1, 1).addDays(voucher % 365), QTime(0, 0));
}

struct Program {
    DataChain head{
        QStringLiteral("Head"),
        QStringLiteral("select * from TRANHEAD where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO"),
        UpdateMode::WhereKeyOnly};
    DataChain lines{
        QStringLiteral("Lines"),
        QStringLiteral("select * from TRANDET where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO"),
        UpdateMode::WhereKeyOnly};
    TVoucherEditStart start;
    double entry = 0;
    qint64 pages = 0;

    Program() {
        lines.cds.SetMasterSource(&head.ds);
        lines.cds.SetMasterFields(QStringLiteral("TRAN_CODE;TRAN_NO"));
        lines.cds.SetPacketRecords(0);
    }

    // One voucher typed into the datasets (not timed), then saved (timed); returns the save's seconds.
    double save(int voucher) {
        QElapsedTimer typing;
        typing.start();
        DataSet &h = head.cds, &l = lines.cds;
        l.Close();
        h.Close();
        head.sds.SetParam(QStringLiteral("TRAN_CODE"), 5);
        head.sds.SetParam(QStringLiteral("TRAN_NO"), -1);
        h.Open();
        l.Open();
        h.Append();
        const auto set = [](DataSet &ds, const char *name, const QVariant &v) {
            ds.FieldByName(QLatin1String(name)).SetValue(v);
        };
        set(h, "TRAN_CODE", 5);
        set(h, "TRAN_NO", voucher);
        set(h, "FIN_YR_CODE", 1);
        set(h, "VOUCHER_NO", 0);
        set(h, "VOUCHER_DATE", voucherDate(voucher));
        set(h, "TRAN_DATE", QDateTime::currentDateTime());
        set(h, "AC_CODE", QStringLiteral("0"));
        set(h, "CURRENCY_CODE", QStringLiteral("USD"));
        set(h, "CONV_RATE", 1.0);
        for (const char *name : {"AMOUNT", "FC_AMOUNT", "DISC_AMOUNT", "DISC_FC_AMOUNT", "DISC_PERC"})
            set(h, name, 0.0);
        set(h, "DR_CR", QStringLiteral("D"));
        set(h, "TRAN_STATUS", QStringLiteral("A"));
        set(h, "TRAN_TYPE", QStringLiteral("N"));
        set(h, "MODULECODE", QStringLiteral("A"));
        set(h, "USER_ID", QStringLiteral("ADMIN"));
        for (int i = 0; i < Lines; ++i) {
            l.Append();
            const QVariant amount = QVariant::fromValue(lineAmount(voucher, i));
            set(l, "SERIAL_NO", i + 1);
            set(l, "TRAN_TYPE_ID", 0);
            set(l, "AC_CODE", QLatin1String(kAccounts[i]));
            set(l, "AMOUNT", amount);
            set(l, "FC_AMOUNT", amount);
            set(l, "DR_CR", i < Lines / 2 ? QStringLiteral("D") : QStringLiteral("C"));
            set(l, "DISC_AMOUNT", 0.0);
            set(l, "DISC_FC_AMOUNT", 0.0);
            set(l, "RECONCILED", QStringLiteral("N"));
            l.Post();
        }
        entry += typing.nsecsElapsed() / 1e9;

        TVoucherSaveRequest r;
        r.header = &h;
        r.details = {&l};
        r.remarks = QStringLiteral("Journal Voucher");
        r.logEntry = [this, &h](bool isNew) {
            return JournalLogEntry(h, isNew, start, QStringLiteral("AMOUNT"));
        };
        std::fflush(stdout);
        const qint64 written = processPagesWritten();
        QElapsedTimer timer;
        timer.start();
        const TVoucherSaveResult saved = SaveVoucher(r);
        const double s = timer.nsecsElapsed() / 1e9;
        pages += processPagesWritten() - written;
        if (!saved.saved())
            throw std::runtime_error(("save refused: " + saved.message).toStdString());
        return s;
    }
};

struct Baseline {
    DbConnection &db;
    DbStatement head, line;
    qint64 pages = 0;
    explicit Baseline(DbConnection &c)
        : db(c),
          head(c,
               QStringLiteral(
                   "INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, "
                   "TRAN_DATE, "
                   "AC_CODE, CURRENCY_CODE, CONV_RATE, AMOUNT, FC_AMOUNT, DISC_AMOUNT, DISC_FC_AMOUNT, "
                   "DISC_PERC, DR_CR, TRAN_STATUS, TRAN_TYPE, MODULECODE, USER_ID) VALUES (7, :NO, 1, :NO, "
                   ":VDATE, :NOW, '0', 'USD', 1, 0, 0, 0, 0, 0, 'D', 'A', 'N', 'A', 'ADMIN')")),
          line(
              c,
              QStringLiteral(
                  "INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, TRAN_TYPE_ID, AC_CODE, AMOUNT, "
                  "FC_AMOUNT, "
                  "DR_CR, DISC_AMOUNT, DISC_FC_AMOUNT, RECONCILED) VALUES (7, :NO, :SER, 0, :AC, :AMT, :AMT, "
                  ":SIDE, 0, 0, 'N')")) {}

    double save(int voucher) {
        std::fflush(stdout);
        const qint64 written = processPagesWritten();
        QElapsedTimer timer;
        timer.start();
        DbTransaction tr(db);
        head.setParam(QStringLiteral("NO"), voucher);
        head.setParam(QStringLiteral("VDATE"), voucherDate(voucher));
        head.setParam(QStringLiteral("NOW"), QDateTime::currentDateTime());
        head.execute(tr);
        for (int i = 0; i < Lines; ++i) {
            line.setParam(QStringLiteral("NO"), voucher);
            line.setParam(QStringLiteral("SER"), i + 1);
            line.setParam(QStringLiteral("AC"), QLatin1String(kAccounts[i]));
            line.setParam(QStringLiteral("AMT"), lineAmount(voucher, i).toDouble());
            line.setParam(QStringLiteral("SIDE"), i < Lines / 2 ? QStringLiteral("D") : QStringLiteral("C"));
            line.execute(tr);
        }
        tr.commit();
        const double s = timer.nsecsElapsed() / 1e9;
        pages += processPagesWritten() - written;
        return s;
    }
};

qint64 count(DbConnection &db, const QString &sql) {
    DbTransaction tr(db);
    DbStatement st(tr, sql);
    st.execute();
    st.next();
    const qint64 n = st.value(0).toLongLong();
    st.close();
    tr.commit();
    return n;
}

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int vouchers = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : Vouchers;
    const QString path = benchDatabasePath("voucher_save");
    int rc = 1;
    try {
        {
            DbConnection db;
            makeScriptDatabase(db, path);
        }
        TConnection acct(QStringLiteral("SQLConnAcctData"));
        ConnectionTarget target;
        target.database = path;
        acct.setTarget(target);
        AppConnections = {&acct, nullptr, nullptr};
        CurrentPkgCode = QStringLiteral("AC");
        CurrentUserID = QStringLiteral("ADMIN");
        SyncEnabled = false;
        DbConnection &db = acct.connection();

        Program program;
        Baseline baseline(db);
        int p = 1, b = 100001;
        for (int i = 0; i < WarmUp; ++i) {
            program.save(p++);
            baseline.save(b++);
        }
        program.entry = 0;
        double programTime = 0, baseTime = 0;
        program.pages = baseline.pages = 0;
        const auto programSave = [&] { programTime += program.save(p++); };
        const auto baseSave = [&] { baseTime += baseline.save(b++); };
        for (int i = 0; i < vouchers; ++i) {
            if (i % 2) {
                baseSave();
                programSave();
            } else {
                programSave();
                baseSave();
            }
        }

        const qint64 programLines =
            count(db, QStringLiteral("SELECT COUNT(*) FROM TRANDET WHERE TRAN_CODE = 5"));
        const qint64 baseLines =
            count(db, QStringLiteral("SELECT COUNT(*) FROM TRANDET WHERE TRAN_CODE = 7"));
        const qint64 numbers = count(db, QStringLiteral("SELECT MAX(VR_NO) FROM TRANNO WHERE TRAN_CODE = 5"));
        const qint64 logRows = count(db, QStringLiteral("SELECT COUNT(*) FROM TRANSLOG WHERE TRAN_CODE = 5"));
        const int total = vouchers + WarmUp;
        std::printf(
            "vouchers: %d of %d lines each, one transaction each, forced writes on (after a warm-up of %d)\n",
            vouchers, Lines, WarmUp);
        std::printf("program (save sequence): %.3f s  %.0f vouchers/s  %.1f pages written per save\n",
                    programTime, vouchers / programTime, double(program.pages) / vouchers);
        std::printf("baseline (bare inserts): %.3f s  %.0f vouchers/s  %.1f pages written per save\n",
                    baseTime, vouchers / baseTime, double(baseline.pages) / vouchers);
        std::printf("typing the program's lines into the datasets (not timed above): %.3f s\n",
                    program.entry);
        std::printf("written: %lld program lines, %lld baseline lines, last number %lld, %lld log rows\n",
                    static_cast<long long>(programLines), static_cast<long long>(baseLines),
                    static_cast<long long>(numbers), static_cast<long long>(logRows));
        std::printf("ratio: %.2f\n", programTime / baseTime);
        rc = programLines == qint64(total) * Lines && baseLines == programLines && numbers == total ? 0 : 1;
        AppConnections = {};
        acct.Close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "voucher_save: %s\n", e.what());
    }
    QFile::remove(path);
    return rc;
}
