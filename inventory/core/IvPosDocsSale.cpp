// The sale of a point-of-sale entry: its payment split, the bill and the tender, the save through the
// invoice family, and the till's devices: the cash drawer, the receipt printer, the pole display and the
// hot view.
#include "I_InvLkpDataModule.h"
#include "InventoryServices.h"
#include "IvPosDocs.h"
#include "IvRules.h"
#include "IvSalesDocs.h"
#include "IvShared.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/sys/Questions.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/PoleDisplay.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <utility>

using namespace ivrules;

namespace {

QString figureOf(double v, int decimals) {
    return QString::number(v, 'f', std::max(decimals, 0));
}

// Two amounts of one currency are the same when they differ by less than half its smallest unit.
bool sameAmount(double a, double b, int decimals) {
    return std::abs(a - b) < 0.5 * std::pow(10.0, -std::max(decimals, 0));
}

const QString kNoPayment = QStringLiteral(
    "No payment was taken: type the amount tendered in Paid Amount, or the payments in Payment Details "
    "(F8).");
const QString kNoPaymentType = QStringLiteral("Payment Type cannot be empty.");
const QString kNoLines = QStringLiteral(
    "The sale has no lines: scan a product, or Undo to give the sale up (Cancel takes off a sale saved "
    "before).");

const char *kHotViewSql =
    "SELECT FIRST 1 P.PRODKEY, P.PRODDESC, R.PRICE, M.PRODIMAGE FROM I_PRODUCT P "
    "JOIN I_PRODPRICE R ON R.PRODKEY = P.PRODKEY AND R.PTYPEKEY = :T "
    "LEFT JOIN I_PRODIMAGE M ON M.PRODKEY = P.PRODKEY WHERE ";

}  // namespace

bool TIvPosSettlement::shortTender() const {
    return tendered && !refund() && cashDue - *tendered >= 0.5 * std::pow(10.0, -std::max(decimals, 0));
}

bool TIvPosSettlement::refund() const {
    return bill <= -0.5 * std::pow(10.0, -std::max(decimals, 0));
}

std::optional<double> TIvPosSettlement::keptTender() const {
    if (!tendered || refund())
        return std::nullopt;
    return RoundN(*tendered, decimals);
}

const QString TIvPosDocs::kNoPayTypes = QStringLiteral(
    "The till has no payment types yet, so it cannot take a sale.\r"
    "Set them up under Inventory > Masters > Payment Type: Cash on the cash account, and one for each "
    "card, each with the account it is paid into.");

double TIvPosDocs::PosAllocated() {
    double sum = 0;
    readRowsAsTyped(cdsInvPos, [&] { sum += M(cdsInvPos, "AMOUNT"); });
    return sum;
}

double TIvPosDocs::PosBill() {
    return RoundN(M(m_.SalesDocs().cdsInvMas, "totalamount"), m_.docDecimals(m_.SalesDocs().famInv));
}

bool TIvPosDocs::HasPayTypes() {
    // Read again: the pay types may have been set up while the till stood open.
    DataSet &types = m_.lookups().cdsPayTypeL;
    types.Close();
    types.Open();
    return !types.IsEmpty();
}

qint32 TIvPosDocs::cashPayType() {
    DataSet &types = m_.lookups().cdsPayTypeL;
    if (!types.Active())
        types.Open();
    const QString cash = S(m_.SalesDocs().cdsInvMas, "AC_CODE").trimmed();
    qint32 key = 0;
    readRowsAsTyped(types, [&] {
        if (!key && !cash.isEmpty() && S(types, "AC_CODE").trimmed() == cash)
            key = I(types, "PAYKEY");
    });
    return key;
}

TIvPosSettlement TIvPosDocs::PosSettlement(std::optional<double> tendered) {
    TIvPosSettlement s;
    DataSet &h = m_.SalesDocs().cdsInvMas;
    s.decimals = m_.docDecimals(m_.SalesDocs().famInv);
    if (!h.Active() || (h.IsEmpty() && !h.IsEditing()))
        return s;
    s.bill = PosBill();
    const QString cash = S(h, "AC_CODE").trimmed();
    readRowsAsTyped(cdsInvPos, [&] {
        const double amount = M(cdsInvPos, "AMOUNT");
        s.rows += amount;
        if (!cash.isEmpty() && S(cdsInvPos, "AC_CODE").trimmed() == cash)
            s.cashRows += amount;
    });
    const double others = s.rows - s.cashRows;
    s.tendered = tendered;
    if (s.refund()) {
        // A return at the till: what the other pay types do not give back is paid out of the cash.
        s.cashDue = RoundN(s.bill - others, s.decimals);
        s.paid = s.bill;
    } else if (tendered) {
        s.cashDue = std::max(0.0, RoundN(s.bill - others, s.decimals));
        s.paid = others + *tendered;
        s.change =
            ivcounter::tenderChange(Currency::fromDouble(*s.keptTender()), Currency::fromDouble(s.cashDue))
                .toDouble();
    } else {
        s.cashDue = s.cashRows;
        s.paid = s.rows;
    }
    return s;
}

void TIvPosDocs::ValidatePOStotals() {
    DataSet &p = cdsInvPos;
    if (p.Active() && p.IsEditing()) {
        if (isNull(p, "PAYKEY") && M(p, "AMOUNT") == 0)
            p.Cancel();  // an empty row: nothing was entered in it
        else if (!isNull(p, "PAYKEY"))
            p.Post();
    }
    bool typeless = false;
    readRowsAsTyped(p, [&] { typeless = typeless || isNull(p, "PAYKEY"); });
    if (typeless)
        throw InitError(kNoPaymentType);
    const int d = m_.docDecimals(m_.SalesDocs().famInv);
    const double bill = PosBill(), allocated = PosAllocated();
    // A sale takes money in and a refund pays it out: no row may go the other way, however the rows add
    // up (a card taking 10 on a refund of 10 with the cash paying out 20).
    std::optional<std::pair<qint32, double>> against;
    readRowsAsTyped(p, [&] {
        const double amount = M(p, "AMOUNT");
        if (!against && !sameAmount(amount, 0, d) && (bill < 0 ? amount > 0 : amount < 0))
            against = std::pair{I(p, "PAYKEY"), amount};
    });
    if (against) {
        DataSet &types = m_.lookups().cdsPayTypeL;
        if (!types.Active())
            types.Open();
        const QString type = types.Locate(QStringLiteral("PAYKEY"), against->first)
                                 ? S(types, "PAYDESC").trimmed()
                                 : QString::number(against->first);
        throw InitError(
            (bill < 0 ? QStringLiteral("A refund pays the customer back: no payment can take money in.")
                      : QStringLiteral("A sale takes the customer's money: no payment can pay out.")) +
            QStringLiteral("\rTotal Amount      :") + figureOf(bill, d) + QStringLiteral("\r") + type +
            QStringLiteral("      :") + figureOf(against->second, d));
    }
    // More than the bill, or for a return more given back than it refunds.
    if ((bill < 0 ? allocated < bill : allocated > bill) && !sameAmount(allocated, bill, d))
        throw InitError(QStringLiteral("More amount allocated.\rTotal Amount      :") + figureOf(bill, d) +
                        QStringLiteral("\rAllocated Amount  :") + figureOf(allocated, d));
}

void TIvPosDocs::CheckPosPaymentDelete() {
    if (cdsInvPos.Active() && cdsInvPos.RecordCount() <= 1)
        throw InitError(QStringLiteral("Atleast one payment type should be selected."));
}

void TIvPosDocs::CheckTender(double tendered) {
    const TIvPosSettlement s = PosSettlement(tendered);
    if (s.shortTender())
        throw InitError(QStringLiteral("The cash tendered is short of the amount due.\rAmount Due        :") +
                        figureOf(s.cashDue, s.decimals) + QStringLiteral("\rTendered          :") +
                        figureOf(tendered, s.decimals));
}

// The cash row takes what the tender pays of the bill: the bill less the rows of other pay types.
void TIvPosDocs::settleCash(const TIvPosSettlement &s) {
    DataSet &p = cdsInvPos;
    const QString cash = S(m_.SalesDocs().cdsInvMas, "AC_CODE").trimmed();
    std::optional<int> row;
    for (int r = 1; r <= p.RecordCount() && !row; ++r)
        p.ReadRecord(r, [&] {
            if (S(p, "AC_CODE").trimmed() == cash)
                row = r;
        });
    if (sameAmount(s.cashDue, 0, s.decimals)) {
        if (row) {
            p.SetRecNo(*row);
            p.Delete();
        }
        return;
    }
    if (row) {
        p.SetRecNo(*row);
        p.Edit();
    } else {
        const qint32 type = cashPayType();
        if (!type)
            throw InitError(QStringLiteral("No payment type is paid into the till's cash account %1.\r"
                                           "Set one up under Inventory > Masters > Payment Type.")
                                .arg(cash));
        p.Append();
        F(p, "PAYKEY").SetAsInteger(type);
    }
    setMoney(F(p, "AMOUNT"), s.cashDue);
    p.Post();
}

void TIvPosDocs::dropCashRows() {
    DataSet &p = cdsInvPos;
    const QString cash = S(m_.SalesDocs().cdsInvMas, "AC_CODE").trimmed();
    if (!p.Active() || p.IsEditing() || cash.isEmpty())
        return;
    for (int r = p.RecordCount(); r >= 1; --r) {
        bool isCash = false;
        p.ReadRecord(r, [&] { isCash = S(p, "AC_CODE").trimmed() == cash; });
        if (isCash) {
            p.SetRecNo(r);
            p.Delete();
        }
    }
}

TIvSaveResult TIvPosDocs::SavePOS(const std::optional<TIvEditStart> &editStart,
                                  std::optional<double> tendered) {
    DataSet &h = m_.SalesDocs().cdsInvMas;
    TIvSaveResult stopped;
    stopped.outcome = TIvSaveResult::Outcome::Stopped;
    if (!h.Active() || (h.IsEmpty() && !h.IsEditing()))
        return stopped;
    for (DataSet *ds : {&m_.SalesDocs().cdsInvDetSlNo, &m_.SalesDocs().cdsInvDet, &m_.SalesDocs().cdsInvAcc})
        if (ds->Active() && ds->IsEditing())
            ds->CheckBrowseMode();
    const bool cancelled = S(h, "TRAN_STATUS") == QLatin1String("C");
    if (DataSet &lines = m_.SalesDocs().cdsInvDet; !cancelled && (!lines.Active() || lines.IsEmpty()))
        throw InitError(kNoLines);
    // A line at a zero price is refused before the tender is taken (the save refuses it too).
    if (!cancelled)
        m_.SalesDocs().RefuseZeroPrices();
    // The cash row is the till's to settle, with a tender or paying out a return: the one a refused save
    // settled is dropped first, so that a bill made smaller since is checked against the other rows alone.
    if (!cancelled && (tendered || PosSettlement(tendered).refund()))
        dropCashRows();
    ValidatePOStotals();
    if (!cancelled) {
        const TIvPosSettlement s = PosSettlement(tendered);
        if (s.refund()) {
            settleCash(s);
        } else if (tendered) {
            CheckTender(*tendered);
            settleCash(s);
        } else if (sameAmount(s.rows, 0, s.decimals) && !sameAmount(s.bill, 0, s.decimals)) {
            throw InitError(kNoPayment);
        }
        const double allocated = PosAllocated();
        if (!sameAmount(allocated, s.bill, s.decimals))
            throw InitError(QStringLiteral("The payments do not add up to the bill.\rTotal Amount      :") +
                            figureOf(s.bill, s.decimals) + QStringLiteral("\rAllocated Amount  :") +
                            figureOf(allocated, s.decimals));
        // What the sale was paid: the bill the payment rows post (the tender's change went back). The cash
        // handed over is kept beside it for the receipt's change; a save without a tender keeps none.
        ensureEditing(h);
        put(h, "PAIDAMOUNT", s.bill);
        if (const std::optional<double> kept = s.keptTender())
            putQuiet(h, "TENDERED", money(*kept));
        else
            putQuiet(h, "TENDERED", QVariant());
    }
    const TIvSaveResult result = m_.SalesDocs().SaveInvoice(editStart);
    if (!result.saved())
        return result;
    if (!cancelled)
        OpenCashDrawer();
    if (m_.SettingInt("POS_PRNONSAVE") == 1)
        PrintPOSReceipt();
    ShowOnPole(ivcounter::kNextCustomer);
    return result;
}

void TIvPosDocs::PrintPOSReceipt() {
    DataSet &h = m_.SalesDocs().cdsInvMas;
    if (!InventoryServices.PrintPOSRcpt || !h.Active() || h.IsEmpty() || pendingInsert(h))
        return;
    InventoryServices.PrintPOSRcpt(codeOf(h), I(h, "INVNO"));
}

void TIvPosDocs::OpenCashDrawer() {
    QString device = CashDrawer.trimmed();
    if (device.compare(QLatin1String("Receipt Printer"), Qt::CaseInsensitive) == 0) {
        device = ReceiptPrinter.trimmed();
        if (!QFileInfo(device).exists())
            return;  // a printer queue, not a device: the drawer hangs on the printer's own driver
    }
    if (device.isEmpty())
        return;
    QFile port(device);
    static const char kick[] = {'\x1b', 'p', '\0', '\x19', '\xfa'};
    if (!port.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        port.write(kick, sizeof kick) != sizeof kick)
        Tell(QStringLiteral("The cash drawer on %1 did not open: %2").arg(device, port.errorString()),
             mtWarning);
}

bool TIvPosDocs::CheckPOSDiscountAccount() {
    const QString account =
        ivsql::value(AcctDataConnection(), QStringLiteral("SELECT FIRST 1 SALES_DISC_ACCODE FROM DEFA_AC"))
            .toString()
            .trimmed();
    return !account.isEmpty() && dmAccounts->locateAccount(account);
}

void TIvPosDocs::ShowOnPole(const TIvPoleLines &lines) {
    try {
        WritePoleDisplay(lines.line1, lines.line2);
    } catch (const EInOutError &e) {
        Tell(e.message(), mtWarning);
    }
}

namespace {
std::optional<TIvHotViewProduct> hotViewRow(const QVariantList &r) {
    if (r.isEmpty())
        return std::nullopt;
    TIvHotViewProduct p;
    p.prodKey = r.at(0).toInt();
    p.description = r.at(1).toString().toUpper();
    p.price = ivsql::number(r.at(2));
    p.image = r.at(3).toByteArray();
    return p;
}
}  // namespace

std::optional<TIvHotViewProduct> TIvPosDocs::HotViewProduct(qint32 prodKey) {
    if (prodKey <= 0)
        return std::nullopt;
    return hotViewRow(
        ivsql::row(DirectConnection(), QLatin1String(kHotViewSql) + QStringLiteral("P.PRODKEY = :K"),
                   {{QStringLiteral("T"), m_.SettingInt("POS_DEFPRICE")}, {QStringLiteral("K"), prodKey}}));
}

std::optional<TIvHotViewProduct> TIvPosDocs::HotViewProduct(const QString &code) {
    const QString c = code.trimmed().toUpper();
    if (c.isEmpty())
        return std::nullopt;
    return hotViewRow(ivsql::row(
        DirectConnection(),
        QLatin1String(kHotViewSql) +
            QStringLiteral(
                "(UPPER(P.PRODCODE1) = :C OR UPPER(P.PRODCODE2) = :C OR UPPER(P.PRODCODE3) = :C OR "
                "UPPER(P.PRODCODE4) = :C OR UPPER(P.PRODCODE5) = :C) ORDER BY P.PRODKEY"),
        {{QStringLiteral("T"), m_.SettingInt("POS_DEFPRICE")}, {QStringLiteral("C"), c}}));
}
