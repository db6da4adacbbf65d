// The counter documents of the invoice family: a new document with its code's defaults, the point-of-sale
// entry's payment split and its save, the pole display, the hot view's product, the currency converter,
// and the stock issue's narration.
#include "I_InvDataModule.h"
#include "I_InvLkpDataModule.h"
#include "InventoryServices.h"
#include "IvRules.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/office/Rtf.h"
#include "platform/sys/Questions.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/PoleDisplay.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

using namespace ivrules;

namespace {

// Right-aligns the amount in fifteen characters with three decimals, so 12.5 becomes nine spaces
// and 12.500. A longer figure widens the field and is not cut.
QString amount3(double v) {
    return QString::asprintf("%15.3f", v);
}

// A negative decimal count is treated as zero, so the figure is then shown in whole units.
QString figureOf(double v, int decimals) {
    return QString::number(v, 'f', std::max(decimals, 0));
}

// Two amounts of one currency are the same when they differ by less than half its smallest unit.
bool sameAmount(double a, double b, int decimals) {
    // At three decimals the limit is 0.0005, so 10.0004 counts as 10 while 10.001 does not. Sums
    // of doubles are compared this way because they seldom meet exactly.
    return std::abs(a - b) < 0.5 * std::pow(10.0, -std::max(decimals, 0));
}

// Ends in an open WHERE that the caller completes with its own condition. The inner join on the
// price leaves out a product that has no price of type :T, while the left join keeps one without
// an image. hotViewRow reads the columns by position, so their order here must not change on its
// own.
const char *kHotViewSql =
    "SELECT FIRST 1 P.PRODKEY, P.PRODDESC, R.PRICE, M.PRODIMAGE FROM I_PRODUCT P "
    "JOIN I_PRODPRICE R ON R.PRODKEY = P.PRODKEY AND R.PTYPEKEY = :T "
    "LEFT JOIN I_PRODIMAGE M ON M.PRODKEY = P.PRODKEY WHERE ";

}  // namespace

namespace ivcounter {

TIvPoleLines productLines(const QString &description, double price) {
    return {description, amount3(price)};
}

TIvPoleLines totalLines(double netAmount) {
    return {QStringLiteral("Total Amount :"), amount3(netAmount)};
}

// Rates count base units for one unit of the currency, so the amount goes to base by multiplying
// and leaves it by dividing. 100 at a rate of 2 into a currency at 0.5 gives 100 * 2 / 0.5 = 400.
// A zero target rate gives no result, so there is no division by zero. The result is not rounded
// here.
std::optional<double> convertAmount(double amount, double fromRate, bool fromBase, double toRate,
                                    bool toBase) {
    // Neither rate is looked at here, so two base sides convert even when both rates are zero.
    if (fromBase && toBase)
        return amount;
    if (fromBase) {
        if (toRate == 0)
            return std::nullopt;
        return amount / toRate;
    }
    if (toBase)
        return amount * fromRate;
    if (toRate == 0)
        return std::nullopt;
    return amount * fromRate / toRate;
}

// Only text that starts with the rich text mark, after leading blanks, goes to the converter;
// other text comes back untouched, its blanks included.
QString richTextToPlain(const QString &text) {
    if (!text.trimmed().startsWith(QLatin1String("{\\rtf")))
        return text;
    try {
        return rtfToPlainText(text.toUtf8());
    } catch (const std::exception &) {
        return text;  // not readable as rich text: kept as typed
    }
}

}  // namespace ivcounter

std::optional<qint64> TIvJobCardReportRow::profitPercent() const {
    // Zero or negative sales have no meaningful percentage, and the test also keeps the division
    // below off zero.
    if (soAmount <= 0)
        return std::nullopt;
    // Rounds half away from zero: a profit of 12.5 on 100 gives 13, and a loss of 12.5 gives -13.
    return qint64(std::llround(profit() / soAmount * 100));
}

// A positive invNo looks for that number among the active year's documents of the code; zero or
// less takes the highest number instead. If several rows share the number, the one with the
// highest INVKEY wins.
bool TI_DataModule::OpenInvMas(qint32 tranCode, qint32 invNo) {
    QVariantHash params{{QStringLiteral("C"), tranCode},
                        {QStringLiteral("Y"), dmAccounts->AC_ActiveFinYrCode()}};
    if (invNo > 0)
        params.insert(QStringLiteral("N"), invNo);
    const QVariant key = ivsql::value(
        DirectConnection(),
        invNo > 0
            ? QStringLiteral("SELECT FIRST 1 INVKEY FROM I_INVMAS WHERE TRAN_CODE = :C AND FIN_YR_CODE = :Y "
                             "AND INVNO = :N ORDER BY INVKEY DESC")
            : QStringLiteral("SELECT FIRST 1 INVKEY FROM I_INVMAS WHERE TRAN_CODE = :C AND FIN_YR_CODE = :Y "
                             "ORDER BY INVNO DESC, INVKEY DESC"),
        params);
    const bool found = key.isValid() && !key.isNull();
    // A miss still goes through OpenDocument, with -1 as the key, and the return value tells the
    // caller about it.
    OpenDocument(famInv, found ? key.toInt() : -1);
    // The currency is read from the header just opened, so this has to follow OpenDocument.
    if (found)
        SetINVDecimalFormat(S(cdsInvMas, "CURRENCY_CODE"));
    return found;
}

// NewDocument comes first because the defaults below are written into the header it starts.
void TI_DataModule::NewInvoiceDocument(qint32 tranCode) {
    NewDocument(famInv, tranCode);
    DataSet &h = cdsInvMas;
    // Codes 7 and 21 start on the CAC_CODE account, and 15, 20 and 24 on IAC_CODE. Another code
    // keeps whatever account NewDocument left.
    if (tranCode == 7 || tranCode == 21)
        put(h, "AC_CODE", SettingText("CAC_CODE"));
    else if (tranCode == 15 || tranCode == 20 || tranCode == 24)
        put(h, "AC_CODE", SettingText("IAC_CODE"));
    const Field &priceType = F(Settings(), "POS_DEFPRICE");
    // An unset price type is passed on as null, so it cannot be mistaken for a type with key 0.
    put(h, "PTYPEKEY", priceType.IsNull() ? QVariant() : QVariant(priceType.AsInteger()));
    // The accounts edition sells services; a stock issue or job card always starts with items.
    const bool services = tranCode != 20 && tranCode != 24 &&
                          (CurrentProgCode == QLatin1String("MOLVOA") ||
                           SettingText("SERVICE_AS_DEFAULT").trimmed() == QLatin1String("Y"));
    F(h, "TRAN_TYPE").SetAsInteger(services ? 1 : 0);
    GenerateInvNoFromBranch();  // the number a branch with a counter gives, as the save claims it
}

// ---- point of sale
// -----------------------------------------------------------------------------------------

double TI_DataModule::PosAllocated() {
    // Walks the payment rows and adds their amounts, with no rounding, which is why callers
    // compare the sum through sameAmount. An unopened payment dataset counts as zero. The two
    // guards are released in reverse order, so the position guard ends while the controls guard
    // still holds.
    DataSet &p = cdsInvPos;
    if (!p.Active())
        return 0;
    double sum = 0;
    ControlsOff quiet(p);
    KeepPosition keep(p);
    for (p.First(); !p.Eof(); p.Next()) sum += M(p, "AMOUNT");
    return sum;
}

// The bill is rounded to the document's decimals, so that payments are measured against the figure
// that can actually be paid.
double TI_DataModule::PosBill() {
    return RoundN(M(cdsInvMas, "totalamount"), docDecimals(famInv));
}

// Refuses payments above the bill but lets a shortfall pass, so it can run while the split is
// still being entered; SavePOS makes the stricter test. With a bill of 10 at three decimals,
// 10.001 raises the error and 9 does not.
void TI_DataModule::ValidatePOStotals() {
    DataSet &p = cdsInvPos;
    if (p.Active() && p.IsEditing()) {
        // The open row is settled before the sum is taken. One without a pay type is cancelled, so
        // a blank new row neither counts nor stops the save.
        if (isNull(p, "PAYKEY"))
            p.Cancel();
        else
            p.Post();
    }
    const int d = docDecimals(famInv);
    const double bill = PosBill(), allocated = PosAllocated();
    if (allocated > bill && !sameAmount(allocated, bill, d))
        throw InitError(QStringLiteral("More amount allocated.\rTotal Amount      :") + figureOf(bill, d) +
                        QStringLiteral("\rAllocated Amount  :") + figureOf(allocated, d));
}

// Meant to run before the row is removed: with one row left, or none, it raises an error and the
// deletion does not go ahead.
void TI_DataModule::CheckPosPaymentDelete() {
    if (cdsInvPos.Active() && cdsInvPos.RecordCount() <= 1)
        throw InitError(QStringLiteral("Atleast one payment type should be selected."));
}

// Notes the tendered amount in the header, which stays in edit, and returns the change. On a bill
// of 7.250, a tender of 10 gives 2.750; a tender of 5 gives 0, not a negative figure.
double TI_DataModule::TenderPOS(double tendered) {
    DataSet &h = cdsInvMas;
    ensureEditing(h);
    put(h, "PAIDAMOUNT", tendered);
    const double change = tendered - PosBill();
    return change > 0 ? RoundN(change, docDecimals(famInv)) : 0.0;
}

// Settles open edits, completes and checks the payments, saves, and only then works the drawer,
// receipt and pole. Without a document it returns Stopped; payments that do not match raise an
// error before anything is saved.
TIvSaveResult TI_DataModule::SavePOS(const std::optional<TIvEditStart> &editStart) {
    DataSet &h = cdsInvMas;
    TIvSaveResult stopped;
    stopped.outcome = TIvSaveResult::Outcome::Stopped;
    // An empty header still counts as a document while it is being edited.
    if (!h.Active() || (h.IsEmpty() && !h.IsEditing()))
        return stopped;
    // Line and charge edits are closed before PosBill reads the total, so the payments are checked
    // against the finished document.
    for (DataSet *ds : {&cdsInvDetSlNo, &cdsInvDet, &cdsInvAcc})
        if (ds->Active() && ds->IsEditing())
            ds->CheckBrowseMode();
    // This has to precede the empty test below, since it may cancel a blank payment row and so
    // leave the dataset empty for the cash default.
    ValidatePOStotals();
    const bool cancelled = S(h, "TRAN_STATUS") == QLatin1String("C");
    const int d = docDecimals(famInv);
    const double bill = PosBill();
    DataSet &p = cdsInvPos;
    if (!cancelled && p.Active() && p.IsEmpty() && !sameAmount(bill, 0, d)) {
        // A sale paid in cash alone: the bill on the pay type of the entry's cash account.
        const QVariantList cash = ivsql::row(
            AcctDataConnection(),
            QStringLiteral(
                "SELECT FIRST 1 PAYKEY, AC_CODE FROM I_PAYTYPEPOS WHERE AC_CODE = :A ORDER BY PAYKEY"),
            {{QStringLiteral("A"), S(h, "AC_CODE")}});
        // If no pay type uses the entry's account, no row is added and the check below refuses the
        // sale.
        if (!cash.isEmpty()) {
            p.Append();
            F(p, "PAYKEY").SetValue(cash.at(0));
            F(p, "AC_CODE").SetValue(cash.at(1));
            setMoney(F(p, "AMOUNT"), bill);
            p.Post();
        }
    }
    // Summed again because a cash row may just have been added. Here a shortfall is refused as
    // well as an excess, except on a cancelled sale.
    const double allocated = PosAllocated();
    if (!cancelled && !sameAmount(allocated, bill, d))
        throw InitError(QStringLiteral("The payments do not add up to the bill.\rTotal Amount      :") +
                        figureOf(bill, d) + QStringLiteral("\rAllocated Amount  :") + figureOf(allocated, d));
    const TIvSaveResult result = SaveInvoice(editStart);
    // After a save that did not go through, the drawer stays shut, nothing is printed and the pole
    // keeps its text.
    if (!result.saved())
        return result;
    if (!cancelled)
        OpenCashDrawer();
    if (SettingInt("POS_PRNONSAVE") == 1)
        PrintPOSReceipt();
    ShowOnPole(ivcounter::kNextCustomer);
    return result;
}

// Printing is a hook that may be unset, in which case the call quietly does nothing. The receipt
// is asked for by code and number, so the header must hold a document that is no longer a pending
// insert.
void TI_DataModule::PrintPOSReceipt() {
    DataSet &h = cdsInvMas;
    if (!InventoryServices.PrintPOSRcpt || !h.Active() || h.IsEmpty() || pendingInsert(h))
        return;
    InventoryServices.PrintPOSRcpt(codeOf(h), I(h, "INVNO"));
}

// The setting holds either a device path or the words Receipt Printer, which point to the receipt
// printer's device. A blank setting means there is no drawer and is no error.
void TI_DataModule::OpenCashDrawer() {
    QString device = CashDrawer.trimmed();
    if (device.compare(QLatin1String("Receipt Printer"), Qt::CaseInsensitive) == 0) {
        device = ReceiptPrinter.trimmed();
        if (!QFileInfo(device).exists())
            return;  // a printer queue, not a device: the drawer hangs on the printer's own driver
    }
    if (device.isEmpty())
        return;
    QFile port(device);
    // Kept as a char array because it contains a zero byte, which would end a C string early. It
    // has no terminator, so sizeof is exactly the five bytes to send.
    static const char kick[] = {'\x1b', 'p', '\0', '\x19', '\xfa'};
    // Unbuffered, so a failed or short write shows up here. It only warns, because SavePOS has
    // already stored the sale by then.
    if (!port.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        port.write(kick, sizeof kick) != sizeof kick)
        Tell(QStringLiteral("The cash drawer on %1 did not open: %2").arg(device, port.errorString()),
             mtWarning);
}

bool TI_DataModule::CheckPOSDiscountAccount() {
    const QString account =
        ivsql::value(AcctDataConnection(), QStringLiteral("SELECT FIRST 1 SALES_DISC_ACCODE FROM DEFA_AC"))
            .toString()
            .trimmed();
    return !account.isEmpty() && dmAccounts->locateAccount(account);
}

// A display failure becomes a warning, so it cannot break off a sale. Exceptions of other types
// still pass through.
void TI_DataModule::ShowOnPole(const TIvPoleLines &lines) {
    try {
        WritePoleDisplay(lines.line1, lines.line2);
    } catch (const EInOutError &e) {
        Tell(e.message(), mtWarning);
    }
}

namespace {
// An empty row means that no product was found. A product without a picture gets an empty image.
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

std::optional<TIvHotViewProduct> TI_DataModule::HotViewProduct(qint32 prodKey) {
    if (prodKey <= 0)
        return std::nullopt;
    return hotViewRow(
        ivsql::row(DirectConnection(), QLatin1String(kHotViewSql) + QStringLiteral("P.PRODKEY = :K"),
                   {{QStringLiteral("T"), SettingInt("POS_DEFPRICE")}, {QStringLiteral("K"), prodKey}}));
}

// Compares the trimmed code with all five product codes, ignoring case. If several products carry
// it, the lowest PRODKEY is taken, through the ORDER BY together with FIRST 1.
std::optional<TIvHotViewProduct> TI_DataModule::HotViewProduct(const QString &code) {
    const QString c = code.trimmed().toUpper();
    if (c.isEmpty())
        return std::nullopt;
    return hotViewRow(ivsql::row(
        DirectConnection(),
        QLatin1String(kHotViewSql) +
            QStringLiteral(
                "(UPPER(P.PRODCODE1) = :C OR UPPER(P.PRODCODE2) = :C OR UPPER(P.PRODCODE3) = :C OR "
                "UPPER(P.PRODCODE4) = :C OR UPPER(P.PRODCODE5) = :C) ORDER BY P.PRODKEY"),
        {{QStringLiteral("T"), SettingInt("POS_DEFPRICE")}, {QStringLiteral("C"), c}}));
}

// ---- stock issue
// -------------------------------------------------------------------------------------------

void TI_DataModule::SetIssueNarrationParty(const QString &acName) {
    ensureEditing(cdsInvMas);
    // Only the first 100 characters of the name are kept.
    F(cdsInvMas, "NARRATION").SetAsString(acName.left(100));
}

void TI_DataModule::SetNarrationParty(const QString &acCode, bool registration) {
    SetNarrationParty(famInv, acCode, registration);
}

// When no party is found for the account, the narration stays as it is.
void TI_DataModule::SetNarrationParty(TIvFamily &family, const QString &acCode, bool registration) {
    if (const std::optional<TIvParty> party = partyOf(acCode))
        fillNarration(family, *party, registration);
}

// Builds the find list's query for one code and year. Both values are integers, so they can go
// straight into the text. The left joins keep documents that have no narration row or no customer.
QString ivcounter::counterFindSql(qint32 tranCode, qint32 finYrCode) {
    QString columns;
    switch (tranCode) {
        case 21:
        case 22:
            columns = QStringLiteral(
                "C.AC_NAME AS Customer, M.LPONO, M.REFNO, M.SALESMAN_CODE, M.AMOUNT, "
                "M.NARRATION AS Narration, N.AC_NAME, ");
            break;
        case 24:
            columns = QStringLiteral(
                "M.REFNO AS SONo, M.LPONO AS invno, M.OURREFNO, N.AC_NAME, M.SALESMAN_CODE, "
                "M.AMOUNT, M.NARRATION AS Narration, ");
            break;
        default:  // 15 and 20
            columns = QStringLiteral("N.AC_NAME, ") +
                      (tranCode == 20 ? QStringLiteral("M.REFNO, ") : QString()) +
                      QStringLiteral("M.SALESMAN_CODE, M.AMOUNT, M.NARRATION AS Narration, ");
            break;
    }
    // Each arg call binds to its own literal before the pieces are joined, so the %1 here and the
    // %1 further down are filled separately.
    return QStringLiteral("SELECT M.INVNO, M.INVDATE AS %1, ")
               .arg(tranCode == 24 ? QStringLiteral("JobDate") : QStringLiteral("InvDate")) +
           columns +
           QStringLiteral(
               "N.CONTACT_PERSON, N.ADDRESS1, N.ADDRESS2, N.ADDRESS3, N.TELEPHONE1, N.TELEPHONE2, "
               "N.FACSIMILE FROM I_INVMAS M LEFT JOIN I_ADDLNARR N ON N.TRAN_CODE = M.TRAN_CODE AND "
               "N.TRAN_KEY = M.INVKEY LEFT JOIN ACMASTER C ON C.AC_CODE = M.CUST_CODE WHERE M.TRAN_CODE "
               "= %1 AND M.FIN_YR_CODE = %2 ORDER BY M.INVNO")
               .arg(tranCode)
               .arg(finYrCode);
}

// Number 15 gives CM# 15 for code 21 and SI# 15 for code 20; other codes give an empty text.
QString ivcounter::reminderText(qint32 tranCode, qint32 number) {
    switch (tranCode) {
        case 21:
            return QStringLiteral("CM# ") + QString::number(number);
        case 20:
            return QStringLiteral("SI# ") + QString::number(number);
        default:
            return QString();
    }
}
