// One workstation of the concurrent-save test and benchmark: attaches to the company on the server and
// saves vouchers through the voucher save sequence, as fast as it can, a journal, a receipt and a payment
// in turn, each typed into the header and line datasets as the screens do. Every message the save shows
// is counted, never answered by a person.
//
//   molvo_save_client <attach string> <client number> <vouchers>     (password in ISC_PASSWORD)
//
// Prints one line "saved <n> messages <m> retries <r> seconds <s> cpu <c>" (the client's own processor
// time) and exits 0 when every voucher saved.

#include "accounts/documents/VoucherSave.h"
#include "platform/data/Field.h"
#include "platform/ui/MessageDlg.h"
#include "shell/Session.h"
#include "shell/core/Connections.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>

#include <sys/resource.h>

namespace {

// Accounts the vouchers use: every receipt debits the one cash account and every payment credits the one
// bank account, as in a real office; journals move among a few others.
const char *const kCash = "12020001";
const char *const kBank = "12030003";
const char *const kIncome[] = {"41010001", "41010002", "42010001", "42010009"};
const char *const kExpense[] = {"52010001", "52010004", "52010006", "52010007", "52020006", "52030001"};

struct Line {
    QString account;
    double amount;
    QString side;
};

class Workstation {
public:
    explicit Workstation(int client) : random_(quint32(7919 * client + 1)) {
        lines_.cds.SetMasterSource(&head_.ds);
        lines_.cds.SetMasterFields(QStringLiteral("TRAN_CODE;TRAN_NO"));
        lines_.cds.SetPacketRecords(0);
    }

    // The voucher of kind n % 3 typed and saved; false when the save did not go through.
    bool save(int n) {
        const int code = n % 3 == 0 ? 5 : (n % 3 == 1 ? 3 : 4);
        const double amount = 10 + random_.bounded(100000) / 100.0;
        QString account = QStringLiteral("0"), side = QStringLiteral("D");
        double headerAmount = 0;
        QList<Line> lines;
        if (code == 5) {
            // Two debits and two credits in an order of its own, so saves meet their accounts in
            // different orders.
            const QString a = QLatin1String(kExpense[random_.bounded(6)]);
            const QString b = QLatin1String(kExpense[random_.bounded(6)]);
            const QString c = QLatin1String(kIncome[random_.bounded(4)]);
            const QString d = QLatin1String(kIncome[random_.bounded(4)]);
            lines = {{a, amount, QStringLiteral("D")},
                     {c, amount / 2, QStringLiteral("C")},
                     {b, amount / 2, QStringLiteral("D")},
                     {d, amount, QStringLiteral("C")}};
            if (random_.bounded(2))
                std::swap(lines[0], lines[3]);
        } else if (code == 3) {
            account = QLatin1String(kCash);
            headerAmount = amount;
            lines = {{QLatin1String(kIncome[random_.bounded(4)]), amount, QStringLiteral("C")}};
        } else {
            account = QLatin1String(kBank);
            side = QStringLiteral("C");
            headerAmount = amount;
            lines = {{QLatin1String(kExpense[random_.bounded(6)]), amount, QStringLiteral("D")}};
        }
        type(code, account, side, headerAmount, lines);

        TVoucherSaveRequest r;
        r.header = &head_.cds;
        r.details = {&lines_.cds};
        r.remarks = code == 5 ? QStringLiteral("Journal Voucher")
                              : (code == 3 ? QStringLiteral("Receipt") : QStringLiteral("Payment"));
        r.logEntry = [this](bool isNew) {
            return JournalLogEntry(head_.cds, isNew, start_, QStringLiteral("AMOUNT"));
        };
        const TVoucherSaveResult result = SaveVoucher(r);
        retries += std::max(0, result.attempts - 1);
        return result.saved();
    }

    int retries = 0;

private:
    void type(int code, const QString &account, const QString &side, double amount,
              const QList<Line> &lines) {
        DataSet &h = head_.cds, &l = lines_.cds;
        l.Close();
        h.Close();
        head_.sds.SetParam(QStringLiteral("TRAN_CODE"), code);
        head_.sds.SetParam(QStringLiteral("TRAN_NO"), -1);
        h.Open();
        l.Open();
        h.Append();
        const auto set = [](DataSet &ds, const char *name, const QVariant &v) {
            ds.FieldByName(QLatin1String(name)).SetValue(v);
        };
        set(h, "TRAN_CODE", code);
        set(h, "TRAN_NO", AcctDataConnection().genId(QStringLiteral("TRANNO")));
        set(h, "FIN_YR_CODE", 1);
        set(h, "VOUCHER_NO", 0);
        set(h, "VOUCHER_DATE", QDateTime(QDate(2026, 1, 1).addDays(random_.bounded(365)), QTime(0, 0)));
        set(h, "TRAN_DATE", QDateTime::currentDateTime());
        set(h, "AC_CODE", account);
        set(h, "CURRENCY_CODE", QStringLiteral("USD"));
        set(h, "CONV_RATE", 1.0);
        set(h, "AMOUNT", amount);
        set(h, "FC_AMOUNT", amount);
        for (const char *name : {"DISC_AMOUNT", "DISC_FC_AMOUNT", "DISC_PERC"}) set(h, name, 0.0);
        set(h, "DR_CR", side);
        set(h, "TRAN_STATUS", QStringLiteral("A"));
        set(h, "TRAN_TYPE", QStringLiteral("N"));
        set(h, "MODULECODE", QStringLiteral("A"));
        set(h, "USER_ID", QStringLiteral("ADMIN"));
        int serial = 0;
        for (const Line &line : lines) {
            l.Append();
            set(l, "SERIAL_NO", ++serial);
            set(l, "TRAN_TYPE_ID", 0);
            set(l, "AC_CODE", line.account);
            set(l, "AMOUNT", line.amount);
            set(l, "FC_AMOUNT", line.amount);
            set(l, "DR_CR", line.side);
            set(l, "DISC_AMOUNT", 0.0);
            set(l, "DISC_FC_AMOUNT", 0.0);
            set(l, "RECONCILED", QStringLiteral("N"));
            l.Post();
        }
    }

    QRandomGenerator random_;
    DataChain head_{
        QStringLiteral("Head"),
        QStringLiteral("select * from TRANHEAD where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO"),
        UpdateMode::WhereKeyOnly};
    DataChain lines_{
        QStringLiteral("Lines"),
        QStringLiteral("select * from TRANDET where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO"),
        UpdateMode::WhereKeyOnly};
    TVoucherEditStart start_;
};

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: molvo_save_client <attach string> <client number> <vouchers>\n");
        return 2;
    }
    int messages = 0;
    SetMessageAnswerer([&messages](const MessageRecord &m) {
        ++messages;
        std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        return int(mrOk);
    });
    TConnection acct(QStringLiteral("SQLConnAcctData"));
    ConnectionTarget target;
    target.database = args[1];
    acct.setTarget(target);
    AppConnections = {&acct, nullptr, nullptr};
    CurrentPkgCode = QStringLiteral("AC");
    CurrentUserID = QStringLiteral("ADMIN");
    SyncEnabled = false;
    const int client = args[2].toInt();
    const int vouchers = args[3].toInt();
    int saved = 0, retries = 0;
    QElapsedTimer timer;
    try {
        Workstation w(client);
        timer.start();
        for (int n = 0; n < vouchers; ++n) saved += w.save(n + client) ? 1 : 0;
        retries = w.retries;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "client %d: %s\n", client, e.what());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("saved %d messages %d retries %d seconds %.3f cpu %.3f\n", saved, messages, retries,
                timer.nsecsElapsed() / 1e9, cpu);
    AppConnections = {};
    acct.Close();
    return saved == vouchers && messages == 0 ? 0 : 1;
}
