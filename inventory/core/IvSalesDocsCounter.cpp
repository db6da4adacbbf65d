// The counter documents of the invoice family: a new document with its code's defaults, the pole display's
// texts, the currency converter, and the stock issue's narration (the till's sale is TIvPosDocs's,
// IvPosDocsSale.cpp).
#include "I_InvLkpDataModule.h"
#include "IvRules.h"
#include "IvSalesDocs.h"
#include "IvShared.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/office/Rtf.h"
#include "shell/core/GlobalVars.h"

#include <algorithm>
#include <cmath>

using namespace ivrules;

namespace {

// Right-aligns the amount in 15 characters with three decimals: 12.5 becomes nine spaces and
// "12.500". The 15 is a minimum width, so a longer number widens the text and is not cut.
QString amount3(double v) {
    return QString::asprintf("%15.3f", v);
}

}  // namespace

namespace ivcounter {

TIvPoleLines productLines(const QString &description, double price) {
    return {description, amount3(price)};
}

TIvPoleLines totalLines(double netAmount) {
    return {QStringLiteral("Total Amount :"), amount3(netAmount)};
}

// The change is never negative: 100 tendered for 80 gives 20, while 50 tendered for 80 gives zero
// and not -30.
Currency tenderChange(Currency tendered, Currency cashDue) {
    return std::max(Currency(), tendered - cashDue);
}

// Converts by way of the base currency: a rate is the worth of one unit in base currency, so the
// source rate multiplies and the target rate divides. 100 at 3.75 into a currency at 0.5 is 375 in
// base and 750 in the target. No value comes back when the target's rate is needed and is zero. A
// base side's rate is not read.
std::optional<double> convertAmount(double amount, double fromRate, bool fromBase, double toRate,
                                    bool toBase) {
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

// Only text that begins with the rich text mark, after leading blanks, is converted; anything else
// comes back unchanged, blanks included.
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

// The share of profit in soAmount in whole percent, with halves rounded away from zero: a profit
// of 250 on 2000 is 12.5 and gives 13. A zero or negative amount has no percentage, which also
// keeps the division from meeting zero.
std::optional<qint64> TIvJobCardReportRow::profitPercent() const {
    if (soAmount <= 0)
        return std::nullopt;
    return qint64(std::llround(profit() / soAmount * 100));
}

// Looks only in the active financial year. With a positive invNo it takes that number, the newest
// key first if it occurs twice; with zero or less it takes the highest number of the year.
bool TIvSalesDocs::OpenInvMas(qint32 tranCode, qint32 invNo) {
    QVariantHash params{{QStringLiteral("C"), tranCode},
                        {QStringLiteral("Y"), dmAccounts->AC_ActiveFinYrCode()}};
    // Bound only for the query that has :N in its text.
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
    // OpenDocument is called also when nothing matched, then with key -1, so the caller learns of
    // a miss from the return value.
    const bool found = key.isValid() && !key.isNull();
    m_.OpenDocument(famInv, found ? key.toInt() : -1);
    // Reads the currency from the header just opened, so it has to follow OpenDocument.
    if (found)
        SetINVDecimalFormat(S(cdsInvMas, "CURRENCY_CODE"));
    return found;
}

// NewDocument comes first, as the defaults below are written into the header it prepares.
void TIvSalesDocs::NewInvoiceDocument(qint32 tranCode) {
    m_.NewDocument(famInv, tranCode);
    DataSet &h = cdsInvMas;
    // Other codes keep the account that NewDocument left.
    if (tranCode == 7 || tranCode == 21)
        put(h, "AC_CODE", m_.SettingText("CAC_CODE"));
    else if (tranCode == 15 || tranCode == 20 || tranCode == 24)
        put(h, "AC_CODE", m_.SettingText("IAC_CODE"));
    // An unset price type is passed on as null, so that it is not mistaken for a price type
    // numbered 0.
    const Field &priceType = F(m_.Settings(), "POS_DEFPRICE");
    put(h, "PTYPEKEY", priceType.IsNull() ? QVariant() : QVariant(priceType.AsInteger()));
    // The accounts edition sells services; a stock issue or job card always starts with items.
    const bool services = tranCode != 20 && tranCode != 24 &&
                          (CurrentProgCode == QLatin1String("MOLVOA") ||
                           m_.SettingText("SERVICE_AS_DEFAULT").trimmed() == QLatin1String("Y"));
    F(h, "TRAN_TYPE").SetAsInteger(services ? 1 : 0);
    GenerateInvNoFromBranch();  // the number a branch with a counter gives, as the save claims it
}

// ---- stock issue
// -------------------------------------------------------------------------------------------

void TIvSalesDocs::SetIssueNarrationParty(const QString &acName) {
    // Replaces the whole narration with the name, cut to 100 characters.
    ensureEditing(cdsInvMas);
    F(cdsInvMas, "NARRATION").SetAsString(acName.left(100));
}

void TIvSalesDocs::SetNarrationParty(const QString &acCode, bool registration) {
    SetNarrationParty(famInv, acCode, registration);
}

// An account that partyOf does not find leaves the narration as it was.
void TIvSalesDocs::SetNarrationParty(TIvFamily &family, const QString &acCode, bool registration) {
    if (const std::optional<TIvShared::TIvParty> party = m_.partyOf(acCode))
        m_.fillNarration(family, *party, registration);
}

// Builds the find list of one transaction code and year. Number and date come first and the
// address columns last for every code; only the middle part differs.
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
            // On a job card REFNO holds the sales order's number and LPONO the invoice's number,
            // hence the headings.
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
    // Each arg fills only the literal directly before it: %1 is the date's heading here and the
    // transaction code in the last literal.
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

// Code 21 with number 57 gives "CM# 57"; a code without a reminder gives an empty text.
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
