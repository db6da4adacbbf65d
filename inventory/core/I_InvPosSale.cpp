// The sale of a point-of-sale entry: its payment split, the bill and the tender, the save through the
// invoice family, and the till's devices: the cash drawer, the receipt printer, the pole display and the
// hot view.
#include "I_InvDataModule.h"
#include "InventoryServices.h"
#include "IvPosDocs.h"
#include "IvRules.h"
#include "IvSalesDocs.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/sys/Questions.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/PoleDisplay.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

using namespace ivrules;

namespace {

QString figureOf(double v, int decimals) {
    return QString::number(v, 'f', std::max(decimals, 0));
}

// Two amounts of one currency are the same when they differ by less than half its smallest unit.
bool sameAmount(double a, double b, int decimals) {
    // With two decimals the limit is 0.005: 10.00 and 10.004 are the same, 10.00 and 10.01 are
    // not.
    return std::abs(a - b) < 0.5 * std::pow(10.0, -std::max(decimals, 0));
}

// Ends in an open WHERE that each HotViewProduct completes. A product without a price of type :T
// is not found, one without an image is. hotViewRow reads the columns by position, so their order
// must stay.
const char *kHotViewSql =
    "SELECT FIRST 1 P.PRODKEY, P.PRODDESC, R.PRICE, M.PRODIMAGE FROM I_PRODUCT P "
    "JOIN I_PRODPRICE R ON R.PRODKEY = P.PRODKEY AND R.PTYPEKEY = :T "
    "LEFT JOIN I_PRODIMAGE M ON M.PRODKEY = P.PRODKEY WHERE ";

}  // namespace

// Sums the payment rows by walking the set, with the controls quiet and the user's row kept. A
// closed set counts as 0.
double TIvPosDocs::PosAllocated() {
    DataSet &p = cdsInvPos;
    if (!p.Active())
        return 0;
    double sum = 0;
    ControlsOff quiet(p);
    KeepPosition keep(p);
    for (p.First(); !p.Eof(); p.Next()) sum += M(p, "AMOUNT");
    return sum;
}

double TIvPosDocs::PosBill() {
    return RoundN(M(m_.SalesDocs().cdsInvMas, "totalamount"), m_.docDecimals(m_.SalesDocs().famInv));
}

// Settles the payment row being edited, then refuses payments above the bill. Payments below it
// pass here, because the user may still be adding them; SavePOS refuses those.
void TIvPosDocs::ValidatePOStotals() {
    DataSet &p = cdsInvPos;
    if (p.Active() && p.IsEditing()) {
        // A row without a pay type is dropped, not posted.
        if (isNull(p, "PAYKEY"))
            p.Cancel();
        else
            p.Post();
    }
    const int d = m_.docDecimals(m_.SalesDocs().famInv);
    const double bill = PosBill(), allocated = PosAllocated();
    // The second test absorbs floating-point residue: 0.1 + 0.2 sums to slightly more than 0.3 and
    // must not be refused.
    if (allocated > bill && !sameAmount(allocated, bill, d))
        throw InitError(QStringLiteral("More amount allocated.\rTotal Amount      :") + figureOf(bill, d) +
                        QStringLiteral("\rAllocated Amount  :") + figureOf(allocated, d));
}

// To be called before the row is deleted: a count of 1 means the deletion would leave no payment.
void TIvPosDocs::CheckPosPaymentDelete() {
    if (cdsInvPos.Active() && cdsInvPos.RecordCount() <= 1)
        throw InitError(QStringLiteral("Atleast one payment type should be selected."));
}

// Puts the tendered money on the header and returns the change: 50 on a bill of 42.35 gives 7.65.
// A tender below the bill gives 0, not a negative figure.
double TIvPosDocs::TenderPOS(double tendered) {
    DataSet &h = m_.SalesDocs().cdsInvMas;
    ensureEditing(h);
    put(h, "PAIDAMOUNT", tendered);
    const double change = tendered - PosBill();
    return change > 0 ? RoundN(change, m_.docDecimals(m_.SalesDocs().famInv)) : 0.0;
}

// Settles open edits, checks the payments against the bill, saves through SaveInvoice, and only
// then works the devices. Without an entry it returns Stopped; payments that do not fit the bill
// raise.
TIvSaveResult TIvPosDocs::SavePOS(const std::optional<TIvEditStart> &editStart) {
    DataSet &h = m_.SalesDocs().cdsInvMas;
    TIvSaveResult stopped;
    stopped.outcome = TIvSaveResult::Outcome::Stopped;
    if (!h.Active() || (h.IsEmpty() && !h.IsEditing()))
        return stopped;
    // Open edits are settled before PosBill reads the total.
    for (DataSet *ds : {&m_.SalesDocs().cdsInvDetSlNo, &m_.SalesDocs().cdsInvDet, &m_.SalesDocs().cdsInvAcc})
        if (ds->Active() && ds->IsEditing())
            ds->CheckBrowseMode();
    ValidatePOStotals();
    const bool cancelled = S(h, "TRAN_STATUS") == QLatin1String("C");
    const int d = m_.docDecimals(m_.SalesDocs().famInv);
    const double bill = PosBill();
    DataSet &p = cdsInvPos;
    if (!cancelled && p.Active() && p.IsEmpty() && !sameAmount(bill, 0, d)) {
        // A sale paid in cash alone: the bill on the pay type of the entry's cash account.
        const QVariantList cash = ivsql::row(
            AcctDataConnection(),
            QStringLiteral(
                "SELECT FIRST 1 PAYKEY, AC_CODE FROM I_PAYTYPEPOS WHERE AC_CODE = :A ORDER BY PAYKEY"),
            {{QStringLiteral("A"), S(h, "AC_CODE")}});
        // When no pay type carries the account, no row is added, the allocated sum stays 0 and the
        // check below raises.
        if (!cash.isEmpty()) {
            p.Append();
            F(p, "PAYKEY").SetValue(cash.at(0));
            F(p, "AC_CODE").SetValue(cash.at(1));
            setMoney(F(p, "AMOUNT"), bill);
            p.Post();
        }
    }
    // Summed afresh, as a cash row may just have been added. For a bill of 20, payments of 12 and
    // 8 pass, while 12 and 7 are refused. A cancelled sale is exempt.
    const double allocated = PosAllocated();
    if (!cancelled && !sameAmount(allocated, bill, d))
        throw InitError(QStringLiteral("The payments do not add up to the bill.\rTotal Amount      :") +
                        figureOf(bill, d) + QStringLiteral("\rAllocated Amount  :") + figureOf(allocated, d));
    const TIvSaveResult result = m_.SalesDocs().SaveInvoice(editStart);
    if (!result.saved())
        return result;
    // A cancelled sale leaves the drawer shut, though the receipt setting and the pole display
    // still apply to it.
    if (!cancelled)
        OpenCashDrawer();
    if (m_.SettingInt("POS_PRNONSAVE") == 1)
        PrintPOSReceipt();
    ShowOnPole(ivcounter::kNextCustomer);
    return result;
}

// Does nothing when no print service is set, or when the entry is still a pending insert.
void TIvPosDocs::PrintPOSReceipt() {
    DataSet &h = m_.SalesDocs().cdsInvMas;
    if (!InventoryServices.PrintPOSRcpt || !h.Active() || h.IsEmpty() || pendingInsert(h))
        return;
    InventoryServices.PrintPOSRcpt(codeOf(h), I(h, "INVNO"));
}

void TIvPosDocs::OpenCashDrawer() {
    QString device = CashDrawer.trimmed();
    // This name stands for the device of the receipt printer, used only if it exists as a path.
    if (device.compare(QLatin1String("Receipt Printer"), Qt::CaseInsensitive) == 0) {
        device = ReceiptPrinter.trimmed();
        if (!QFileInfo(device).exists())
            return;  // a printer queue, not a device: the drawer hangs on the printer's own driver
    }
    if (device.isEmpty())
        return;
    QFile port(device);
    static const char kick[] = {'\x1b', 'p', '\0', '\x19', '\xfa'};
    // The bytes are written by array size, since the zero among them would end a string early. A
    // failure only warns, because SavePOS has already saved the sale by then.
    if (!port.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        port.write(kick, sizeof kick) != sizeof kick)
        Tell(QStringLiteral("The cash drawer on %1 did not open: %2").arg(device, port.errorString()),
             mtWarning);
}

// True only when the default discount account is filled in and the accounts module can locate it.
bool TIvPosDocs::CheckPOSDiscountAccount() {
    const QString account =
        ivsql::value(AcctDataConnection(), QStringLiteral("SELECT FIRST 1 SALES_DISC_ACCODE FROM DEFA_AC"))
            .toString()
            .trimmed();
    return !account.isEmpty() && dmAccounts->locateAccount(account);
}

// A display that fails is reported as a warning, so SavePOS still returns its result.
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

// Prices come from the price type in POS_DEFPRICE. A key of 0 or below returns nothing without a
// query.
std::optional<TIvHotViewProduct> TIvPosDocs::HotViewProduct(qint32 prodKey) {
    if (prodKey <= 0)
        return std::nullopt;
    return hotViewRow(
        ivsql::row(DirectConnection(), QLatin1String(kHotViewSql) + QStringLiteral("P.PRODKEY = :K"),
                   {{QStringLiteral("T"), m_.SettingInt("POS_DEFPRICE")}, {QStringLiteral("K"), prodKey}}));
}

// Matches any of five product codes regardless of case. When two products share a code, the one
// with the lower PRODKEY is taken.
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
