// One workstation of the concurrent-save tests and benchmark: attaches to the company on the server and
// saves vouchers through the voucher save sequence, as fast as it can, a journal, a receipt and a payment
// in turn, each typed into the header and line datasets as the screens do. With --kinds=every it saves
// besides, in turn, a recurring template, a post-dated cheque received and one issued (the held-voucher
// screens' save), a receipt whose exchange difference posts a system journal in its save (the allocation's
// writer), a bank statement sheet (the statement screen's data module) and a journal made a recurring
// template from the journal screen's data module. With --kinds=inventory it saves journals, receipts,
// invoices, purchases and stock transfers in turn (the inventory documents through their data module as
// their screens save them). --wait-ms bounds the wait for a lost server. A voucher's or document's
// narration is "ws<client>-<n>". Every message the save shows is counted, never answered by a person
// (with --wait-ms, the one of a save that stopped waiting is not: it is expected); a save that failed is
// saved again, as a user would, up to five times.
//
//   molvo_save_client <attach string> <client number> <vouchers> [<first> [<stop at>]] [--kinds=every]
//                     [--kinds=inventory] [--hold-at=<n>[,<n>...]] [--wait-ms=<ms>]  (password in
//                     ISC_PASSWORD)
//
// Vouchers <first> (default 0) to <vouchers> - 1 are saved. With <stop at>, the program stops dead
// (SIGKILL) at that voucher between the database's commit and its answer. A run with <first> above 0 is
// the next start after such a stop: it first hears what became of the saves its last run left untold,
// and types voucher <first> again only when that one was not saved.
//
// With MOLVO_SAVE_CLIENT_LOG set, prints "confirmed <narration> <voucher no>" for each voucher it was
// told was saved, as it goes. Prints one line "saved <n> messages <m> retries <r> seconds <s> cpu <c>
// told <t> failed <f>" (the client's own processor time; told: saves that lost their answer and were
// confirmed; failed: saves that did not go through and were saved again) and exits 0 when every voucher
// saved. With --hold-at, it prints "holding <n>" before typing voucher <n> and waits for a line on its
// input, so a test can stop the server at that point whatever the machine's speed.

#include "accounts/core/AcDataMdl.h"
#include "accounts/documents/BankReconData.h"
#include "accounts/documents/BankStatementData.h"
#include "accounts/documents/DataUpdations.h"
#include "accounts/documents/JvData.h"
#include "accounts/documents/VoucherSave.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/IvPurchaseDocs.h"
#include "inventory/core/IvSalesDocs.h"
#include "inventory/core/IvStockDocs.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/ui/MessageDlg.h"
#include "reports/finance/rules/FinRptModuleData.h"
#include "shell/Session.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/Connections.h"
#include "shell/core/DataChain.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/SaveAttempt.h"
#include "shell/core/SessionState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Accounts the vouchers use: every receipt debits the one cash account and every payment credits the one
// bank account, as in a real office; journals move among a few others.
const char *const kCash = "12020001";
const char *const kBank = "12030003";
const char *const kIncome[] = {"41010001", "41010002", "42010001", "42010009"};
const char *const kExpense[] = {"52010001", "52010004", "52010006", "52010007", "52020006", "52030001"};
// Post-dated cheques wait on the cheques-on-hand account; statement sheets are kept for a bank account no
// voucher uses, so that a sheet holds no book lines.
const char *const kChequesOnHand = "12030002";
const char *const kSheetBank = "12030001";
// The stock documents' parties, products and locations, as the test that runs them with --kinds=inventory
// puts them in the company.
const char *const kStockCustomer = "1201C001";
const char *const kStockSupplier = "2101S001";
const int kStockProducts[] = {1001, 1002, 1003};
const int kStockLocations[] = {1, 102};

enum class Kind {
    Journal,
    Receipt,
    Payment,
    Template,
    ChequeReceived,
    ChequeIssued,
    ExchangeReceipt,
    Sheet,
    JournalWithTemplate,
    Invoice,
    Purchase,
    Transfer
};
const QList<Kind> kLedgerKinds = {Kind::Journal, Kind::Receipt, Kind::Payment};
const QList<Kind> kEveryKind = {Kind::Journal,         Kind::Receipt,        Kind::Payment,
                                Kind::Template,        Kind::ChequeReceived, Kind::ChequeIssued,
                                Kind::ExchangeReceipt, Kind::Sheet,          Kind::JournalWithTemplate};
const QList<Kind> kInventoryKinds = {Kind::Journal, Kind::Receipt, Kind::Invoice, Kind::Purchase,
                                     Kind::Transfer};

struct Line {
    QString account;
    double amount;
    QString side;
};

// A header table and its lines, chained as the kind's screen holds them.
struct VoucherChains {
    VoucherChains(const QString &head, const QString &lines)
        : head(head, kByKey.arg(head), UpdateMode::WhereKeyOnly),
          lines(lines, kByKey.arg(lines), UpdateMode::WhereKeyOnly) {
        this->lines.cds.SetMasterSource(&this->head.ds);
        this->lines.cds.SetMasterFields(QStringLiteral("TRAN_CODE;TRAN_NO"));
        this->lines.cds.SetPacketRecords(0);
    }
    static inline const QString kByKey =
        QStringLiteral("select * from %1 where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO");
    DataChain head, lines;
};

// What is typed into a voucher: its code, the header's account, side and amount, and the lines.
struct Entry {
    qint32 code = 0;
    QString account = QStringLiteral("0"), side = QStringLiteral("D");
    double amount = 0;
    QList<Line> lines;
};

class Workstation {
public:
    Workstation(int client, QList<Kind> kinds)
        : client_(client), random_(quint32(7919 * client + 1)), kinds_(std::move(kinds)) {}

    static QString Narration(int client, int n) { return QStringLiteral("ws%1-%2").arg(client).arg(n); }

    // The workstation's voucher n (the kinds in turn) typed and saved; false when the save did not go
    // through.
    bool save(int n) {
        const Kind kind = kinds_[(n + client_) % kinds_.size()];
        narration_ = Narration(client_, n);
        if (kind == Kind::Sheet)
            return saveSheet();
        if (kind == Kind::Invoice || kind == Kind::Purchase || kind == Kind::Transfer)
            return saveStockDocument(kind);
        const double amount = 10 + random_.bounded(100000) / 100.0;
        const QString income = QLatin1String(kIncome[random_.bounded(4)]);
        const QString expense = QLatin1String(kExpense[random_.bounded(6)]);
        Entry e;
        switch (kind) {
            case Kind::Journal:
            case Kind::JournalWithTemplate:
            case Kind::Template:
                e = journal(kind == Kind::Template ? 6 : 5, amount);
                break;
            case Kind::Receipt:
            case Kind::ExchangeReceipt:
                e = oneLine(3, kCash, QStringLiteral("D"), amount, income);
                break;
            case Kind::Payment:
                e = oneLine(4, kBank, QStringLiteral("C"), amount, expense);
                break;
            case Kind::ChequeReceived:
                e = oneLine(8, kChequesOnHand, QStringLiteral("D"), amount, income);
                break;
            case Kind::ChequeIssued:
                e = oneLine(9, kChequesOnHand, QStringLiteral("C"), amount, expense);
                break;
            case Kind::Sheet:
            case Kind::Invoice:
            case Kind::Purchase:
            case Kind::Transfer:
                break;
        }
        VoucherChains &v = kind == Kind::Template         ? templates_
                           : (e.code == 8 || e.code == 9) ? cheques_
                                                          : ledger_;
        type(v, e);

        TVoucherSaveRequest r;
        r.header = &v.head.cds;
        r.details = {&v.lines.cds};
        r.remarks = remarks(e.code);
        DataSet &h = v.head.cds;
        if (&v == &ledger_)
            r.logEntry = [this, &h](bool isNew) {
                return JournalLogEntry(h, isNew, start_, QStringLiteral("AMOUNT"));
            };
        else
            // the held vouchers' log row of a new one: the date twice and the amount
            r.logEntry = [&h](bool) {
                TVoucherLogEntry log;
                log.kind = QStringLiteral("Insert");
                log.voucherDate = log.prevVoucherDate =
                    h.FieldByName(QStringLiteral("VOUCHER_DATE")).AsDateTime();
                log.itemTotal = h.FieldByName(QStringLiteral("AMOUNT")).AsCurrency();
                return log;
            };
        if (kind == Kind::ExchangeReceipt) {
            // The receipt settles a bill booked at another rate: its allocation's exchange difference
            // posts the line's system journal in the same save.
            const qint32 tranNo = h.FieldByName(QStringLiteral("TRAN_NO")).AsInteger();
            const QDateTime date = h.FieldByName(QStringLiteral("VOUCHER_DATE")).AsDateTime();
            const Currency difference = Currency::fromDouble(1 + random_.bounded(1000) / 100.0);
            r.afterApply = [=](DbTransaction &tr) {
                SaveExchangeDifference(tr, 3, tranNo, 1, QStringLiteral("RV"), date, income, difference,
                                       QStringLiteral("C"));
            };
        }
        // A save that failed is saved again from the entry it left, as a user presses Save again.
        TVoucherSaveResult result;
        for (int tries = 0; tries < 5 && !result.saved(); ++tries) {
            result = SaveVoucher(r);
            retries += std::max(0, result.attempts - 1);
            failed += result.saved() ? 0 : 1;
        }
        lastNumber = result.voucherNo;
        if (kind == Kind::JournalWithTemplate && result.saved()) {
            // the journal screen's Add to Recurring on the journal just saved
            if (!journals_)
                journals_ = std::make_unique<TJvData>();
            journals_->OpenTranHead(result.voucherNo, 5);
            journals_->AddToRecurringVoucher();
        }
        return result.saved();
    }

    int retries = 0, failed = 0;  // failed: saves that did not go through and were saved again
    qint32 lastNumber = 0;
    TI_DataModule *inventory = nullptr;  // the stock documents' module

private:
    // Two debits and two credits in an order of its own, so saves meet their accounts in different orders.
    Entry journal(qint32 code, double amount) {
        const QString a = QLatin1String(kExpense[random_.bounded(6)]);
        const QString b = QLatin1String(kExpense[random_.bounded(6)]);
        const QString c = QLatin1String(kIncome[random_.bounded(4)]);
        const QString d = QLatin1String(kIncome[random_.bounded(4)]);
        Entry e{code,
                QStringLiteral("0"),
                QStringLiteral("D"),
                0,
                {{a, amount, QStringLiteral("D")},
                 {c, amount / 2, QStringLiteral("C")},
                 {b, amount / 2, QStringLiteral("D")},
                 {d, amount, QStringLiteral("C")}}};
        if (random_.bounded(2))
            std::swap(e.lines[0], e.lines[3]);
        return e;
    }

    // The header's account on its side, one line on the other.
    static Entry oneLine(qint32 code, const char *account, const QString &side, double amount,
                         const QString &line) {
        const QString other = side == QLatin1String("D") ? QStringLiteral("C") : QStringLiteral("D");
        return {code, QLatin1String(account), side, amount, {{line, amount, other}}};
    }

    static QString remarks(qint32 code) {
        switch (code) {
            case 3:
                return QStringLiteral("Receipt");
            case 4:
                return QStringLiteral("Payment");
            case 6:
                return QStringLiteral("Recurring Voucher");
            case 8:
            case 9:
                return QStringLiteral("Post Dated Cheque");
            default:
                return QStringLiteral("Journal Voucher");
        }
    }

    void type(VoucherChains &v, const Entry &e) {
        DataSet &h = v.head.cds, &l = v.lines.cds;
        const bool ledger = &v == &ledger_, cheque = &v == &cheques_;
        l.Close();
        h.Close();
        v.head.sds.SetParam(QStringLiteral("TRAN_CODE"), e.code);
        v.head.sds.SetParam(QStringLiteral("TRAN_NO"), -1);
        h.Open();
        l.Open();
        h.Append();
        const auto set = [](DataSet &ds, const char *name, const QVariant &value) {
            ds.FieldByName(QLatin1String(name)).SetValue(value);
        };
        const QDateTime date(QDate(2026, 1, 1).addDays(random_.bounded(365)), QTime(0, 0));
        set(h, "TRAN_CODE", e.code);
        set(h, "TRAN_NO", AcctDataConnection().genId(QStringLiteral("TRANNO")));
        set(h, "FIN_YR_CODE", 1);
        set(h, "VOUCHER_NO", 0);
        set(h, "VOUCHER_DATE", date);
        set(h, "TRAN_DATE", QDateTime::currentDateTime());
        set(h, "CURRENCY_CODE", QStringLiteral("USD"));
        set(h, "CONV_RATE", 1.0);
        set(h, "AMOUNT", e.amount);
        set(h, "FC_AMOUNT", e.amount);
        set(h, "DR_CR", e.side);
        set(h, "TRAN_STATUS", QStringLiteral("A"));
        set(h, "TRAN_TYPE", QStringLiteral("N"));
        set(h, "USER_ID", QStringLiteral("ADMIN"));
        if (ledger) {
            set(h, "AC_CODE", e.account);
            for (const char *name : {"DISC_AMOUNT", "DISC_FC_AMOUNT", "DISC_PERC"}) set(h, name, 0.0);
            set(h, "MODULECODE", QStringLiteral("A"));
            set(h, "NARRATION", narration_);
        } else if (cheque) {
            set(h, "AC_CODE", e.account);
            set(h, "DUE_DATE", date);
        } else {
            set(h, "TRAN_TYPE_ID", 5);  // a template of journals, posted monthly a year long
            set(h, "REMAINING", 12);
            set(h, "LASTPOSTEDON", date);
        }
        int serial = 0;
        for (const Line &line : e.lines) {
            l.Append();
            set(l, "SERIAL_NO", ++serial);
            set(l, "AC_CODE", line.account);
            set(l, "AMOUNT", line.amount);
            set(l, "FC_AMOUNT", line.amount);
            set(l, "DR_CR", line.side);
            if (cheque) {
                set(l, "CHEQUE_NO", QString::number(random_.bounded(1000000)));
                set(l, "CHEQUE_DATE", date);
                set(l, "EFFECT_DATE", date);
                set(l, "POSTED", QStringLiteral("N"));
            } else {
                set(l, "TRAN_TYPE_ID", 0);
            }
            if (ledger) {
                set(l, "DISC_AMOUNT", 0.0);
                set(l, "DISC_FC_AMOUNT", 0.0);
                set(l, "RECONCILED", QStringLiteral("N"));
            }
            l.Post();
        }
    }

    // An invoice to the customer, a purchase from the supplier or a transfer between the two locations,
    // typed into the inventory data module as its screen holds it and saved as the screen saves it; the
    // narration names it.
    bool saveStockDocument(Kind kind) {
        TI_DataModule &iv = *inventory;
        const auto set = [](DataSet &ds, const char *name, const QVariant &value) {
            ds.FieldByName(QLatin1String(name)).SetValue(value);
        };
        // Bought at 5 to 15, sold at 20 to 30: never below cost.
        const double qty = 1 + random_.bounded(5),
                     price = (kind == Kind::Invoice ? 20 : 5) + random_.bounded(1000) / 100.0;
        const int product = kStockProducts[random_.bounded(int(std::size(kStockProducts)))];
        const auto run = [this](const std::function<TIvSaveResult()> &save) {
            TIvSaveResult result;
            for (int tries = 0; tries < 5 && !result.saved(); ++tries) {
                result = save();
                retries += std::max(0, result.attempts - 1);
                failed += result.saved() ? 0 : 1;
            }
            lastNumber = result.number;
            return result.saved();
        };
        if (kind == Kind::Transfer) {
            TIvStockDocs &docs = iv.StockDocs();
            docs.NewTransfer();
            set(docs.cdsTrMas, "FLOCKEY", kStockLocations[0]);
            set(docs.cdsTrMas, "TLOCKEY", kStockLocations[1]);
            set(docs.cdsTrMas, "NARRATION", narration_);
            docs.cdsTrDet.Append();
            set(docs.cdsTrDet, "PRODKEY", product);
            set(docs.cdsTrDet, "QUANTITY", qty);
            docs.cdsTrDet.Post();
            return run([&docs] { return docs.SaveTransfer(); });
        }
        const bool sale = kind == Kind::Invoice;
        DataSet &head = sale ? iv.SalesDocs().cdsInvMas : iv.PurchaseDocs().cdsPchMas;
        DataSet &lines = sale ? iv.SalesDocs().cdsInvDet : iv.PurchaseDocs().cdsPchDet;
        if (sale)
            iv.Shared().NewDocument(iv.SalesDocs().famInv, 1);
        else
            iv.PurchaseDocs().NewPurchaseSide(iv.PurchaseDocs().famPch, 2);
        set(head, "AC_CODE", QLatin1String(sale ? kStockCustomer : kStockSupplier));
        if (!sale)
            set(head, "INVNO", narration_);
        set(head, "NARRATION", narration_);
        lines.Append();
        set(lines, "PRODKEY", product);
        set(lines, "LOCKEY", kStockLocations[0]);
        set(lines, "QUANTITY", qty);
        set(lines, "PRICE", price);
        lines.Post();
        if (sale)
            return run([&iv] { return iv.SalesDocs().SaveInvoice(); });
        return run([&iv] { return iv.PurchaseDocs().SavePurchase(); });
    }

    // A new statement sheet of the bank, chosen and saved as the statement screen does.
    bool saveSheet() {
        if (!sheets_) {
            sheets_ = std::make_unique<TBankStatementData>();
            sheets_->ShowScreen();
        }
        sheets_->NewSheet();
        sheets_->SetBank(QLatin1String(kSheetBank));
        sheets_->SaveSheet(false);
        return sheets_->HasSheet() && !sheets_->IsNew();
    }

    int client_;
    QString narration_;
    QRandomGenerator random_;
    QList<Kind> kinds_;
    VoucherChains ledger_{QStringLiteral("TRANHEAD"), QStringLiteral("TRANDET")};
    VoucherChains templates_{QStringLiteral("PJHEAD"), QStringLiteral("PJDET")};
    VoucherChains cheques_{QStringLiteral("PDHEAD"), QStringLiteral("PDDET")};
    std::unique_ptr<TBankStatementData> sheets_;
    std::unique_ptr<TJvData> journals_;
    TVoucherEditStart start_;
};

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool everyKind = args.removeAll(QStringLiteral("--kinds=every")) > 0;
    const bool inventoryKinds = args.removeAll(QStringLiteral("--kinds=inventory")) > 0;
    bool waitBounded = false;
    for (qsizetype i = args.size() - 1; i > 0; --i)
        if (args[i].startsWith(QLatin1String("--wait-ms="))) {
            DbReconnect().waitMs = args.takeAt(i).mid(10).toInt();
            waitBounded = true;
        }
    QSet<int> holdAt;
    for (qsizetype i = args.size() - 1; i > 0; --i)
        if (args[i].startsWith(QLatin1String("--hold-at="))) {
            for (const QString &n : args.takeAt(i).mid(10).split(QLatin1Char(','))) holdAt.insert(n.toInt());
        }
    if (args.size() < 4 || args.size() > 6) {
        std::fprintf(stderr,
                     "usage: molvo_save_client <attach string> <client number> <vouchers> [<first> "
                     "[<stop at>]] [--kinds=every]\n");
        return 2;
    }
    int messages = 0, told = 0;
    SetMessageAnswerer([&messages, &told, waitBounded](const MessageRecord &m) {
        if (m.text.startsWith(QLatin1String("Please verify location and items")))
            return int(mrYes);  // the transfer's question of its locations, answered as a user does
        // A save that stopped waiting for the server says so, the entry kept on screen; it is counted
        // with the saves saved again.
        if (waitBounded &&
            m.text.startsWith(QLatin1String("The connection to the database server of the company "))) {
            std::fprintf(stderr, "told: %s\n", qPrintable(m.text));
            return int(mrOk);
        }
        if (m.text.startsWith(QLatin1String("Saved: ")) || m.text.contains(QLatin1String(" saved at ")) ||
            m.text.contains(QLatin1String(" being saved at ")))
            ++told;  // a save that lost its answer, confirmed; or what became of one at the start
        else
            ++messages;
        std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        return int(mrOk);
    });
    TConnection acct(QStringLiteral("SQLConnAcctData")), direct(QStringLiteral("FDConnection1"));
    ConnectionTarget target;
    target.database = args[1];
    acct.setTarget(target);
    direct.setTarget(target);
    AppConnections = {&acct, &direct, nullptr};
    CurrentPkgCode = QStringLiteral("AC");
    CurrentUserID = QStringLiteral("ADMIN");
    CurrentFinYrCode = 1;
    WorkingDate = QDate(2026, 6, 15);
    CanAdd = CanEdit = true;
    SyncEnabled = false;
    // The statement sheets' data module reads the open year from the accounts data module.
    std::unique_ptr<TdmAccounts> accounts;
    if (inventoryKinds) {
        CurrentUserName = QStringLiteral("Administrator");
        IsTaxEnabled = false;
        TaxInclusive = QStringLiteral("N");
        DeptMandatory = BranchEnabled = LCModuleEnabled = false;
        DefaultTaxCode = QStringLiteral("N/A");
    }
    if (everyKind || inventoryKinds) {
        accounts = std::make_unique<TdmAccounts>();
        accounts->SetAC_UserID(CurrentUserID);
        accounts->SetAC_ActiveFinYrCode(1);
        accounts->SetAC_BaseCurrency(QStringLiteral("USD"));
        accounts->SetAC_TrStDate(QDate(2026, 1, 1).startOfDay());
        accounts->SetAC_TrEnDate(QDate(2026, 12, 31).startOfDay());
        dmAccounts = accounts.get();
        // The book balance the sheet opens with, entered as the program's financial reports enter it.
        BankBookBalanceBefore = BookBalanceBefore;
    }
    std::unique_ptr<TI_DataModule> inventory;
    std::unique_ptr<TI_LkpDataModule> lookups;
    if (inventoryKinds) {
        inventory = std::make_unique<TI_DataModule>();
        lookups = std::make_unique<TI_LkpDataModule>();
        lookups->SetFinYear(1);
        ReopenDataSet(accounts->cdsCCentreL);  // the sign-in opens the list the lines look up
    }
    const int client = args[2].toInt();
    const int vouchers = args[3].toInt();
    const int start = args.size() > 4 ? args[4].toInt() : 0;
    const int stopAt = args.size() > 5 ? args[5].toInt() : -1;
    const bool log = qEnvironmentVariableIsSet("MOLVO_SAVE_CLIENT_LOG");
    const auto confirm = [log, client](int n, qint64 number) {
        if (!log)
            return;
        std::printf("confirmed %s %lld\n", qPrintable(Workstation::Narration(client, n)), number);
        std::fflush(stdout);
    };
    int saved = 0, retries = 0, failed = 0;
    QElapsedTimer timer;
    try {
        int first = start;
        if (first > 0) {
            // The start after a stop: what became of the voucher being saved then.
            for (const TPendingSave &p : ResolvePendingSaves(AcctDataConnection()))
                if (p.number) {
                    confirm(first, *p.number);
                    ++first;
                    ++saved;
                }
        }
        Workstation w(client, everyKind ? kEveryKind : inventoryKinds ? kInventoryKinds : kLedgerKinds);
        w.inventory = inventory.get();
        timer.start();
        for (int n = first; n < vouchers; ++n) {
            if (holdAt.contains(n)) {
                std::printf("holding %d\n", n);
                std::fflush(stdout);
                char line[16];
                if (!std::fgets(line, sizeof line, stdin))
                    break;
            }
            if (n == stopAt) {
                // The commit is done and its answer lost; the program stops before it can ask.
                DbFaults::failNext(DbFaults::Op::CommitAnswer);
                SetDbReconnectObserver([](const QString &, qint64, bool) {
                    ::kill(::getpid(), SIGKILL);
                    return false;
                });
            }
            // A use of the company that failed while the server was away (the typing's own reads) is
            // shown, and the user types the document again, a moment later, until the server is back
            // (a loaded machine may take seconds to start it again).
            QElapsedTimer away;
            away.start();
            for (;;) {
                try {
                    if (w.save(n)) {
                        ++saved;
                        confirm(n, w.lastNumber);
                    }
                    break;
                } catch (const DbError &e) {
                    if (!e.isConnectionLost())
                        throw;
                    std::fprintf(stderr, "typing again after: %s\n", e.what());
                    ++w.failed;
                    if (away.elapsed() > 60000)
                        throw;
                    QThread::msleep(200);
                }
            }
        }
        retries = w.retries;
        failed = w.failed;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "client %d: %s\n", client, e.what());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("saved %d messages %d retries %d seconds %.3f cpu %.3f told %d failed %d\n", saved, messages,
                retries, timer.nsecsElapsed() / 1e9, cpu, told, failed);
    lookups.reset();
    inventory.reset();
    dmAccounts = nullptr;
    accounts.reset();
    AppConnections = {};
    direct.Close();
    acct.Close();
    return saved == vouchers - start && messages == 0 ? 0 : 1;
}
