// The cancel checks of documents that later documents took lines from, the look-ups of one linked line
// and the status of the delivery orders that invoices take from. Every statement is fixed text with its
// values bound; quantities that link documents are compared in base units.
#include "I_InvDataModule.h"
#include "IvRules.h"

#include "platform/data/ExceptionText.h"
#include "platform/db/Database.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"

#include <optional>

using namespace ivrules;

namespace {

// The first referring document of a check: its number (0 when none) and the abbreviation of its code.
struct Referrer {
    qint32 number = 0;
    QString abbrev;
};

// With no row the result keeps number 0, which is how the caller recognises that nothing refers to
// the document. The abbreviation comes from a left join, so it may be null and then reads as an
// empty string; trimming drops any padding around the stored code.
Referrer firstReferrer(const QString &sql, const QVariantHash &params) {
    const QVariantList r = ivsql::row(AcctDataConnection(), sql, params);
    Referrer ref;
    if (!r.isEmpty()) {
        ref.number = r.at(0).toInt();
        ref.abbrev = r.value(1).toString().trimmed();
    }
    return ref;
}

// One check: a document line table joined with its header, the link columns, the number column, and
// whether the message names the header's transaction abbreviation or a fixed caption.
struct LinkCheck {
    // lineKey serves both sides of the join, so the line table and its header must share that
    // column name. keyColumn and lineColumn belong to the line table and point back at the source
    // document: in kInvOfDo, I_INVDET.DOKEY and I_INVDET.DOSLKEY name the delivery order and its
    // line.
    const char *lineTable, *lineKey, *headTable, *number, *keyColumn, *lineColumn;
    const char *caption;  // nullptr: "Transaction details found in " + TRAN_ABBREV + ": "
};

// Returns quietly when no live document refers to the key and throws InitError otherwise. Without
// a line the whole document is tested; with one, just the references to that line count. Table and
// column names cannot be bound, so they come from the LinkCheck constants in this file, while the
// keys travel as parameters.
void refuseWhenReferred(const LinkCheck &c, qint32 key, std::optional<qint32> line) {
    // The five names are filled in by one arg call, with %4 used twice. For kInvOfDo this gives
    // I_INVDET D joined to I_INVMAS H on INVKEY, selecting H.INVNO where D.DOKEY = :K. A null
    // TRAN_STATUS counts as active, so such a document still blocks. There is no ORDER BY, so with
    // several referrers the one named in the message is not fixed.
    QString sql = QStringLiteral(
                      "SELECT FIRST 1 H.%1, T.TRAN_ABBREV FROM %2 D JOIN %3 H ON H.%4 = D.%4 "
                      "LEFT JOIN TRANCTRL T ON T.TRAN_CODE = H.TRAN_CODE "
                      "WHERE D.%5 = :K AND coalesce(H.TRAN_STATUS, 'A') <> 'C'")
                      .arg(QLatin1String(c.number), QLatin1String(c.lineTable), QLatin1String(c.headTable),
                           QLatin1String(c.lineKey), QLatin1String(c.keyColumn));
    QVariantHash params{{QStringLiteral("K"), key}};
    // The condition and its :L value are added together so that the bound names match the
    // statement text. The test is for presence, not for a non-zero value, so a line key of 0 still
    // narrows the search.
    if (line) {
        sql += QStringLiteral(" AND D.%1 = :L").arg(QLatin1String(c.lineColumn));
        params.insert(QStringLiteral("L"), *line);
    }
    const Referrer r = firstReferrer(sql, params);
    if (r.number <= 0)
        return;
    const QString head =
        c.caption ? QLatin1String(c.caption)
                  : QStringLiteral("Transaction details found in ") + r.abbrev + QStringLiteral(": ");
    // With a caption the text reads, for example, "Transaction details found in Delivery Order:
    // 1042"; without one, the referrer's abbreviation stands in place of the document name.
    throw InitError(head + QString::number(r.number));
}

// The initialisers are positional and nearly all plain strings, so a swapped pair compiles and
// shows up as a wrong or failing query. The order is line table, its header key, header table,
// number column, source key, source line key, caption.
const LinkCheck kDoOfQuote{"I_DODET",
                           "DOKEY",
                           "I_DOMAS",
                           "DONO",
                           "QUOTEKEY",
                           "QUOTESLKEY",
                           "Transaction details found in Delivery Order: "};
// A null caption makes the message take its document name from TRANCTRL, through the header's
// TRAN_CODE, so it can differ from one invoice to the next.
const LinkCheck kInvOfQuote{"I_INVDET", "INVKEY", "I_INVMAS", "INVNO", "QUOTEKEY", "QUOTESLKEY", nullptr};
const LinkCheck kInvOfDo{"I_INVDET", "INVKEY", "I_INVMAS", "INVNO", "DOKEY", "DOSLKEY", nullptr};
const LinkCheck kDoRetOfDo{"I_DORETDET", "DORETKEY", "I_DORETMAS", "DORETNO", "DOKEY", "DOSLKEY", nullptr};
const LinkCheck kPchOfPo{
    "I_PCHDET", "PCHKEY", "I_PCHMAS", "PCHNO", "POKEY", "POSLKEY", "Transaction details found in Purchase: "};
const LinkCheck kGrvOfPo{
    "I_GRVDET", "GRVKEY", "I_GRVMAS", "GRVNO", "POKEY", "POSLKEY", "Transaction details found in GRV: "};
const LinkCheck kPchOfGrv{"I_PCHDET",
                          "PCHKEY",
                          "I_PCHMAS",
                          "PCHNO",
                          "GRVKEY",
                          "GRVSLKEY",
                          "Transaction details found in Purchase: "};
const LinkCheck kGrvRetOfGrv{"I_GRVRETDET",
                             "GRVRETKEY",
                             "I_GRVRETMAS",
                             "GRVRETNO",
                             "GRVKEY",
                             "GRVSLKEY",
                             "Transaction details found in GRV Return: "};
const LinkCheck kPrOfPch{"I_PRDET",
                         "PRKEY",
                         "I_PRMAS",
                         "PRNO",
                         "PCHKEY",
                         "PCHSLKEY",
                         "Transaction details found in Purchase Return: "};

}  // namespace

// Delivery orders are checked before invoices, and the first hit throws. A quote used by both is
// therefore reported with the delivery order, and the invoice is named only once no live delivery
// order is left.
void TIvShared::ValidateOnQuoteCancel(qint32 QuoteKey) {
    refuseWhenReferred(kDoOfQuote, QuoteKey, std::nullopt);
    refuseWhenReferred(kInvOfQuote, QuoteKey, std::nullopt);
}
// Tests one quote line, so references to other lines of the same quote do not block it.
void TIvShared::ValidateOnQuoteCancel(qint32 QuoteKey, qint32 QuoteSlKey) {
    refuseWhenReferred(kDoOfQuote, QuoteKey, QuoteSlKey);
    refuseWhenReferred(kInvOfQuote, QuoteKey, QuoteSlKey);
}
// Both the invoices billing the order and the returns against it must be cancelled before the
// order passes.
void TIvShared::ValidateOnDOCancel(qint32 DoKey) {
    refuseWhenReferred(kInvOfDo, DoKey, std::nullopt);
    refuseWhenReferred(kDoRetOfDo, DoKey, std::nullopt);
}
void TIvShared::ValidateOnDOCancel(qint32 DoKey, qint32 DoSlKey) {
    refuseWhenReferred(kInvOfDo, DoKey, DoSlKey);
    refuseWhenReferred(kDoRetOfDo, DoKey, DoSlKey);
}
void TIvShared::ValidateOnPOCancel(qint32 PoKey) {
    refuseWhenReferred(kPchOfPo, PoKey, std::nullopt);
    refuseWhenReferred(kGrvOfPo, PoKey, std::nullopt);
}
void TIvShared::ValidateOnPOCancel(qint32 PoKey, qint32 PoSlkey) {
    refuseWhenReferred(kPchOfPo, PoKey, PoSlkey);
    refuseWhenReferred(kGrvOfPo, PoKey, PoSlkey);
}
void TIvShared::ValidateOnGRVCancel(qint32 GRVKey) {
    refuseWhenReferred(kPchOfGrv, GRVKey, std::nullopt);
    refuseWhenReferred(kGrvRetOfGrv, GRVKey, std::nullopt);
}
void TIvShared::ValidateOnGRVCancel(qint32 GRVKey, qint32 GRVSlKey) {
    refuseWhenReferred(kPchOfGrv, GRVKey, GRVSlKey);
    refuseWhenReferred(kGrvRetOfGrv, GRVKey, GRVSlKey);
}
void TIvShared::ValidateOnPCHCancel(qint32 PchKey) {
    refuseWhenReferred(kPrOfPch, PchKey, std::nullopt);
}
void TIvShared::ValidateOnPCHCancel(qint32 PchKey, qint32 PchSlkey) {
    refuseWhenReferred(kPrOfPch, PchKey, PchSlkey);
}
// An edit is refused on the same ground as a cancel of the whole purchase: one live return against
// any of its lines is enough.
void TIvShared::ValidateOnPCHEdit(qint32 PchKey) {
    ValidateOnPCHCancel(PchKey);
}

// ---- look-ups of one linked line
// ---------------------------------------------------------------------------

bool TIvShared::IsDOExistForINV(qint32 DoKey, qint32 DoSlKey, qint32 &DoUnitKey) {
    // The quantities are read and dropped; this form serves callers that need just the unit.
    // DoUnitKey stays as the caller set it when the line is missing.
    double invQty = 0, qty = 0;
    return IsDOExistForINV(DoKey, DoSlKey, invQty, qty, DoUnitKey);
}

// Reads the delivery order line itself, without looking at the header's status, so a line of a
// cancelled order is found too. The output arguments are written only when the row exists.
bool TIvShared::IsDOExistForINV(qint32 DoKey, qint32 DoSlKey, double &DoInvQty, double &DoQty,
                                qint32 &DoUnitKey) {
    const QVariantList r = ivsql::row(
        DirectConnection(),
        QStringLiteral(
            "SELECT DOKEY, UNITKEY, QUANTITY, INVQUANTITY FROM I_DODET WHERE DOKEY = :K AND SLKEY = :S"),
        {{QStringLiteral("K"), DoKey}, {QStringLiteral("S"), DoSlKey}});
    if (r.isEmpty())
        return false;
    DoUnitKey = r.at(1).toInt();
    // The quantities are selected in the opposite order to the parameters: column 2 is QUANTITY
    // and column 3 INVQUANTITY. Both targets are doubles, so the compiler would not catch a swap.
    DoQty = ivsql::number(r.at(2));
    DoInvQty = ivsql::number(r.at(3));
    return r.at(0).toInt() > 0;
}

// Despite sharing a name with the two overloads above, this one answers a different question:
// whether a live invoice line refers to the delivery order line. It never reads I_DODET, and an
// invoice with a null status counts as live.
bool TIvShared::IsDOExistForINV(qint32 DoKey, qint32 DoSlKey) {
    return ivsql::value(
               DirectConnection(),
               QStringLiteral("SELECT count(*) FROM I_INVDET D JOIN I_INVMAS M ON M.INVKEY = D.INVKEY "
                              "WHERE coalesce(M.TRAN_STATUS, 'A') <> 'C' AND D.DOKEY = :K AND "
                              "D.DOSLKEY = :S"),
               {{QStringLiteral("K"), DoKey}, {QStringLiteral("S"), DoSlKey}})
               .toInt() > 0;
}

// Adds up what active delivery orders took from the quote line. Here the status must equal 'A', so
// a null status is left out, unlike in the cancel checks. The answer rests on the total, not on
// rows: lines that sum to 0 give false.
bool TIvShared::IsDOExistForQUO(qint32 QuoteKey, qint32 QuoteSlKey, double &DoQty) {
    DoQty = ivsql::number(ivsql::value(
        DirectConnection(),
        QStringLiteral("SELECT sum(D.QUANTITY) FROM I_DODET D JOIN I_DOMAS M ON M.DOKEY = D.DOKEY WHERE "
                       "M.TRAN_STATUS = 'A' AND D.QUOTEKEY = :K AND D.QUOTESLKEY = :S"),
        {{QStringLiteral("K"), QuoteKey}, {QStringLiteral("S"), QuoteSlKey}}));
    return DoQty > 0;
}

// The invoice counterpart of the look-up above, with the same status test and the same reliance on
// a positive total.
bool TIvShared::IsINVExistForQUO(qint32 QuoteKey, qint32 QuoteSlKey, double &InvQty) {
    InvQty = ivsql::number(ivsql::value(
        DirectConnection(),
        QStringLiteral("SELECT sum(D.QUANTITY) FROM I_INVDET D JOIN I_INVMAS M ON M.INVKEY = D.INVKEY WHERE "
                       "M.TRAN_STATUS = 'A' AND D.QUOTEKEY = :K AND D.QUOTESLKEY = :S"),
        {{QStringLiteral("K"), QuoteKey}, {QStringLiteral("S"), QuoteSlKey}}));
    return InvQty > 0;
}

// Finds the order line by its key pair and hands back its unit. The header is not joined, so true
// says the line exists, not that its order is active.
bool TIvShared::IsPOExistForPCH(qint32 PoKey, qint32 PoSlkey, qint32 &PoUnitKey) {
    const QVariantList r =
        ivsql::row(DirectConnection(),
                   QStringLiteral("SELECT POKEY, UNITKEY FROM I_PODET WHERE POKEY = :K AND SLKEY = :S"),
                   {{QStringLiteral("K"), PoKey}, {QStringLiteral("S"), PoSlkey}});
    if (r.isEmpty())
        return false;
    PoUnitKey = r.at(1).toInt();
    return r.at(0).toInt() > 0;
}

// Returns both quantities as stored on the purchase line, leaving the comparison to the caller.
// Neither output changes when the line is missing.
bool TIvShared::IsPCHExistForPR(qint32 PchKey, qint32 PchSlkey, double &PchQty, double &PchRetQty) {
    const QVariantList r = ivsql::row(
        DirectConnection(),
        QStringLiteral(
            "SELECT PCHKEY, LQUANTITY, RETQUANTITY FROM I_PCHDET WHERE PCHKEY = :K AND SLKEY = :S"),
        {{QStringLiteral("K"), PchKey}, {QStringLiteral("S"), PchSlkey}});
    if (r.isEmpty())
        return false;
    PchQty = ivsql::number(r.at(1));
    PchRetQty = ivsql::number(r.at(2));
    return r.at(0).toInt() > 0;
}

// Returns the quantity directly, so unlike the look-ups above it has no separate flag for whether
// the line was found.
double TIvShared::GetQuoteDetQty(qint32 QuoteKey, qint32 QuoteSlKey) {
    return ivsql::number(
        ivsql::value(AcctDataConnection(),
                     QStringLiteral("SELECT QUANTITY FROM I_QUOTEDET WHERE QUOTEKEY = :K AND SLKEY = :S"),
                     {{QStringLiteral("K"), QuoteKey}, {QStringLiteral("S"), QuoteSlKey}}));
}

// Sales returns are checked by their own statement rather than through a LinkCheck. IS DISTINCT
// FROM treats a null status as different from 'C', so it matches the coalesce test used there. The
// presence of a value decides here, not its size.
void TIvShared::ValidateOnINVCancel(qint32 InvKey) {
    const QVariant no = ivsql::value(
        AcctDataConnection(),
        QStringLiteral(
            "SELECT FIRST 1 M.SRNO FROM I_SRDET D JOIN I_SRMAS M ON M.SRKEY = D.SRKEY WHERE D.INVKEY = "
            ":K AND M.TRAN_STATUS IS DISTINCT FROM 'C'"),
        {{QStringLiteral("K"), InvKey}});
    if (no.isValid())
        throw InitError(QStringLiteral("Transaction details found in Sales Return: ") + no.toString());
}

// The same refusal narrowed to one invoice line through INVSLKEY.
void TIvShared::ValidateOnINVCancel(qint32 InvKey, qint32 InvSlkey) {
    const QVariant no = ivsql::value(
        AcctDataConnection(),
        QStringLiteral(
            "SELECT FIRST 1 M.SRNO FROM I_SRDET D JOIN I_SRMAS M ON M.SRKEY = D.SRKEY WHERE D.INVKEY = "
            ":K AND D.INVSLKEY = :S AND M.TRAN_STATUS IS DISTINCT FROM 'C'"),
        {{QStringLiteral("K"), InvKey}, {QStringLiteral("S"), InvSlkey}});
    if (no.isValid())
        throw InitError(QStringLiteral("Transaction details found in Sales Return: ") + no.toString());
}

// ---- delivery-order status ----------------------------------------------------------------------------

namespace {

// A delivery order closed when its active invoices cover what it delivered in base units, else open; a
// cancelled one keeps its status.
void recomputeDoStatus(DbTransaction &tr, const QVariant &doKey) {
    // Both sums and the update take the same order key; both sums run in the caller's transaction,
    // so they see changes already made in it.
    const QVariantHash key{{QStringLiteral("D"), doKey}};
    const double delivered = ivsql::number(
        ivsql::row(tr,
                   QStringLiteral("SELECT sum(" BASE_QTY(
                       "dd", "ud") ") FROM I_DODET DD JOIN I_DOMAS DM ON "
                                   "DM.DOKEY = DD.DOKEY JOIN I_UNIT UD ON UD.UNITKEY = DD.UNITKEY "
                                   "WHERE DM.TRAN_STATUS = 'A' AND DD.DOKEY = :D"),
                   key)
            .value(0));
    // The sum covers active orders only, so a cancelled order adds nothing and leaves here before
    // the update. An active order whose lines total 0 also keeps its stored status.
    if (delivered == 0)
        return;
    // Converting each line through its own unit lets an invoice bill in a different unit from the
    // delivery. Cancelled invoices drop out of the sum, so a closed order can open again.
    const double invoiced = ivsql::number(
        ivsql::row(tr,
                   QStringLiteral("SELECT sum(" BASE_QTY(
                       "id", "ui") ") FROM I_INVDET ID JOIN I_INVMAS IM ON "
                                   "IM.INVKEY = ID.INVKEY JOIN I_UNIT UI ON UI.UNITKEY = ID.UNITKEY "
                                   "WHERE IM.TRAN_STATUS = 'A' AND ID.DOKEY = :D"),
                   key)
            .value(0));
    // With 10 cartons of 12 delivered, 120 base units, invoices for 5 cartons and 60 single units
    // leave 0 and the order becomes 'C'; with 59 units, 1 is left and it stays 'O'. Over-invoicing
    // gives a negative rest and also closes. The 1e-9 margin absorbs floating-point residue.
    // STATUS is written, while TRAN_STATUS is left alone.
    ivsql::exec(
        tr, QStringLiteral("UPDATE I_DOMAS SET STATUS = :S WHERE DOKEY = :D"),
        {{QStringLiteral("S"), delivered - invoiced <= 1e-9 ? QStringLiteral("C") : QStringLiteral("O")},
         {QStringLiteral("D"), doKey}});
}

}  // namespace

void TIvShared::UpdateDOStatus() {
    // Every active delivery order by the rule an invoice's save applies to its own, so the two agree.
    DbTransaction tr(AcctDataConnection());
    for (const QVariantList &r :
         ivsql::rows(tr, QStringLiteral("SELECT DOKEY FROM I_DOMAS WHERE TRAN_STATUS = 'A' ORDER BY DOKEY")))
        recomputeDoStatus(tr, r.at(0));
    // The one commit follows the loop, so a failure on any order skips it for all of them.
    tr.commit();
}

// Refreshes just the orders that one invoice draws on. Standard exceptions do not leave this
// method: their text becomes the return value, and an empty string means success, so callers must
// check the result.
QString TIvShared::UpdateDoStatusEx(qint32 InvKey) {
    try {
        // The connection is declared before the transaction so that it outlives it: locals are
        // destroyed in reverse order.
        const auto own = ivsql::ownConnection();
        DbTransaction tr(*own);
        // DISTINCT makes an order with several lines on the invoice be recomputed once, and DOKEY
        // > 0 skips lines not taken from an order. The invoice's own status is not tested, so
        // calling this for a cancelled invoice still refreshes its orders.
        const QList<QVariantList> orders = ivsql::rows(
            tr, QStringLiteral("SELECT DISTINCT DOKEY FROM I_INVDET WHERE INVKEY = :K AND DOKEY > 0"),
            {{QStringLiteral("K"), InvKey}});
        for (const QVariantList &o : orders) recomputeDoStatus(tr, o.at(0));
        tr.commit();
    } catch (const std::exception &e) {
        return exceptionText(e);
    }
    return QString();
}
