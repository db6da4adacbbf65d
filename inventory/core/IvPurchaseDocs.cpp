// The rules of the purchase-side documents: purchase order, goods received, goods return, purchase and
// purchase return. They share the supplier fill, the proposed purchase price, the line-number memory,
// the header guards and the totals of the arithmetic core; what a line may take from its source (an
// order line, a received line, a purchase line) is counted in base units and offered in the line's unit.
// Also the chains and families of the purchase side.
#include "IvPurchaseDocs.h"
#include "I_InvLkpDataModule.h"
#include "IvRules.h"
#include "IvShared.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

using namespace ivrules;

namespace {
const QString kNegativeAmount = QStringLiteral("Negative amount is not allowed.");
const QString kNoLocationChange = QStringLiteral("Can't change Location.");
// The company row a new purchase order ships to.
const QString kCompanyShipTo = QStringLiteral(
    "select COMPANY_NAME, ADDRESS1, ADDRESS2, ADDRESS3, TELEPHONE1, TELEPHONE2, FACSIMILE from COMPANY");

// Base quantity of a line of the alias: QUANTITY x its unit's factor (1 without one).
QString base(const char *line, const char *unit) {
    // nullif turns a stored factor of 0 into null, and coalesce turns a null factor, also that of
    // a left join which found no unit, into 1. So 5 in a unit of factor 12 counts as 60, and 5
    // without a unit as 5. The aliases go into the SQL as they are and must be those the query
    // gives its tables.
    return QStringLiteral("%1.QUANTITY * coalesce(nullif(%2.LMFACTOR, 0), 1)")
        .arg(QLatin1String(line), QLatin1String(unit));
}
using P = TIvPurchaseDocs;

// Each header selects one document by its key, its details follow it.
const ChainSetup<P> kPurchaseChains[] = {
    {&P::PoMas, "select * from I_POMAS where POKEY = :POKEY"},
    {&P::PoDet, "select * from I_PODET where POKEY = :POKEY order by POKEY, SLKEY", &P::PoMas, "POKEY",
     "POKEY;SLKEY"},
    {&P::PoAcc, "select * from I_POACC where POKEY = :POKEY", &P::PoMas, "POKEY", "POKEY;SLKEY",
     "POKEY;CHARGEKEY"},
    {&P::PoAddlNarr, "select * from I_ADDLNARR where TRAN_CODE = :TRAN_CODE and TRAN_KEY = :TRAN_KEY",
     &P::PoMas, "TRAN_CODE;POKEY", "TRAN_CODE;TRAN_KEY"},
    {&P::PchMas, "select * from I_PCHMAS where PCHKEY = :PCHKEY"},
    {&P::PchDet, "select * from I_PCHDET where PCHKEY = :PCHKEY order by SLKEY", &P::PchMas, "PCHKEY",
     "PCHKEY;SLKEY"},
    {&P::PchAcc, "select * from I_PCHAMT where PCHKEY = :PCHKEY", &P::PchMas, "PCHKEY", "PCHKEY;SLKEY"},
    {&P::PchAddlNarr, "select * from I_ADDLNARR where TRAN_CODE = :TRAN_CODE and TRAN_KEY = :TRAN_KEY",
     &P::PchMas, "TRAN_CODE;PCHKEY", "TRAN_CODE;TRAN_KEY"},
    {&P::PRMas, "select * from I_PRMAS where PRKEY = :PRKEY"},
    {&P::PRDet, "select * from I_PRDET where PRKEY = :PRKEY order by SLKEY", &P::PRMas, "PRKEY",
     "PRKEY;SLKEY"},
    {&P::PRAcc, "select * from I_PRAMT where PRKEY = :PRKEY", &P::PRMas, "PRKEY", "PRKEY;SLKEY",
     "PRKEY;SLKEY;CHARGEKEY"},
    {&P::PRAddlNarr, "select * from I_ADDLNARR where TRAN_CODE = :TRAN_CODE and TRAN_KEY = :TRAN_KEY",
     &P::PRMas, "TRAN_CODE;PRKEY", "TRAN_CODE;TRAN_KEY"},
    {&P::GRVMas, "select * from I_GRVMAS where GRVKEY = :GRVKEY"},
    {&P::GRVDet, "select * from I_GRVDET where GRVKEY = :GRVKEY order by SLKEY", &P::GRVMas, "GRVKEY",
     "GRVKEY;SLKEY"},
    {&P::GRVAddlNarr, "select * from I_ADDLNARR where TRAN_CODE = :TRAN_CODE and TRAN_KEY = :TRAN_KEY",
     &P::GRVMas, "TRAN_CODE;GRVKEY", "TRAN_CODE;TRAN_KEY"},
    {&P::GRVRetMas, "select * from I_GRVRETMAS where GRVRETKEY = :GRVRETKEY"},
    {&P::GRVRetDet, "select * from I_GRVRETDET where GRVRETKEY = :GRVRETKEY order by SLKEY", &P::GRVRetMas,
     "GRVRETKEY", "GRVRETKEY;SLKEY"},
    {&P::GRVRetAddlNarr, "select * from I_ADDLNARR where TRAN_CODE = :TRAN_CODE and TRAN_KEY = :TRAN_KEY",
     &P::GRVRetMas, "TRAN_CODE;GRVRETKEY", "TRAN_CODE;TRAN_KEY"},
    {&P::CostMas, "select * from I_COST where COSTKEY = :COSTKEY"},
    {&P::CostDet, "select * from I_COSTDET where COSTKEY = :COSTKEY order by SLKEY", &P::CostMas, "COSTKEY",
     "COSTKEY;SLKEY"},
    {&P::CostDetAmt, "select * from I_COSTDETAMT where COSTKEY = :COSTKEY order by SLKEY", &P::CostMas,
     "COSTKEY", "COSTKEY;SLKEY"},
};
}  // namespace

// The chain takes the member's own name. Its write-back finds a row by the key fields alone, so
// the key fields listed in kPurchaseChains must identify exactly one row of the table.
#define IV_KEYED(name) name(QStringLiteral(#name), QString(), UpdateMode::WhereKeyOnly)

TIvPurchaseDocs::TIvPurchaseDocs(TIvShared &shared)
    : IV_KEYED(PoMas),
      IV_KEYED(PoDet),
      IV_KEYED(PoAcc),
      IV_KEYED(PoAddlNarr),
      IV_KEYED(PchMas),
      IV_KEYED(PchDet),
      IV_KEYED(PchAcc),
      IV_KEYED(PchAddlNarr),
      IV_KEYED(PRMas),
      IV_KEYED(PRDet),
      IV_KEYED(PRAcc),
      IV_KEYED(PRAddlNarr),
      IV_KEYED(GRVMas),
      IV_KEYED(GRVDet),
      IV_KEYED(GRVAddlNarr),
      IV_KEYED(GRVRetMas),
      IV_KEYED(GRVRetDet),
      IV_KEYED(GRVRetAddlNarr),
      IV_KEYED(CostMas),
      IV_KEYED(CostDet),
      IV_KEYED(CostDetAmt),
      m_(shared) {
    // The order counts. The chains get their selects and links first, the families then point at
    // the chains, and the rule methods reach the datasets through the families. The handlers bound
    // here keep this object's address and references to its families, so the object must stay
    // where it was built.
    InitChains();
    InitFamilies();
    InitPoRules();
    InitGRVRules();
    InitGRVRetRules();
    InitPurchaseRules();
    InitCostRules();
    InitPurchaseSaves();
}

#undef IV_KEYED

// Applies the table first, since the key parameters set afterwards belong to the selects it
// assigns. The details take their key from the header they follow, so setting the six headers is
// enough to keep them empty too. A header chain added to the table needs its key in this list as
// well.
void TIvPurchaseDocs::InitChains() {
    applyChainSetups(*this, kPurchaseChains);
    // None until a screen opens one.
    for (const auto &[chain, key] :
         std::initializer_list<std::pair<DataChain *, const char *>>{{&PoMas, "POKEY"},
                                                                     {&PchMas, "PCHKEY"},
                                                                     {&PRMas, "PRKEY"},
                                                                     {&GRVMas, "GRVKEY"},
                                                                     {&GRVRetMas, "GRVRETKEY"},
                                                                     {&CostMas, "COSTKEY"}})
        chain->sds.SetParam(QLatin1String(key), -1);
    // A refused row of the order stops the write-back; the save's result tells the user, once.
    for (DataChain *c : {&PoMas, &PoDet, &PoAcc, &PoAddlNarr})
        c->cds.OnReconcileError = [](DataSet &, const ReconcileError &, UpdateKind, ReconcileAction &a) {
            a = ReconcileAction::Abort;
        };
}

// Tells the shared code what a document family is made of: its chains, its key, number and date
// fields, its table and its transaction code. Goods received and goods return pass null for the
// charges, so code that serves several families asks hasCharges() before charges(). The codes are
// repeated elsewhere and must stay equal: 2 in the SQL of GetLastPurchasePrice, 2 and 10 in the
// purchase-side header rules.
void TIvPurchaseDocs::InitFamilies() {
    using ivmath::Keep;
    using Payable = ivmath::TotalsRules::Payable;
    describe(famPo, "Po", &PoMas, &PoDet, &PoAcc, &PoAddlNarr, "POKEY", "PONO", "PODATE", "I_POMAS",
             "I_POKEY", 35);
    famPo.posts = false;
    famPo.amountKeep = Keep::Decimals;
    famPo.netKeep = Keep::Decimals;
    famPo.totals = {true, Keep::Exact, 2, Payable::None};
    famPo.writesChargeTotal = true;

    describe(famPch, "Pch", &PchMas, &PchDet, &PchAcc, &PchAddlNarr, "PCHKEY", "PCHNO", "PCHDATE", "I_PCHMAS",
             "I_PCHKEY", 2);
    famPch.amountKeep = Keep::Exact;
    famPch.netKeep = Keep::Decimals;
    famPch.totals = {false, Keep::Decimals, 2, Payable::TaxWhenExclusive};

    describe(famPR, "PR", &PRMas, &PRDet, &PRAcc, &PRAddlNarr, "PRKEY", "PRNO", "PRDATE", "I_PRMAS",
             "I_PRKEY", 10);
    famPR.amountKeep = Keep::Exact;
    famPR.netKeep = Keep::Decimals;
    famPR.totals = {false, Keep::Exact, 2, Payable::WithTax};

    describe(famGRV, "GRV", &GRVMas, &GRVDet, nullptr, &GRVAddlNarr, "GRVKEY", "GRVNO", "GRVDATE", "I_GRVMAS",
             "I_GRVKEY", 36);
    famGRV.amountKeep = Keep::Decimals;
    famGRV.netKeep = Keep::Decimals;
    famGRV.totals = {true, Keep::Exact, 2, Payable::None};
    // No totals rules are set for the goods return: InitGRVRetRules adds up its lines itself and
    // does not go through the shared totals.
    describe(famGRVRet, "GRVRet", &GRVRetMas, &GRVRetDet, nullptr, &GRVRetAddlNarr, "GRVRETKEY", "GRVRETNO",
             "GRVRETDATE", "I_GRVRETMAS", "I_GRVRETKEY", 37);
}

// ---- what remains of a source line
// ---------------------------------------------------------------------------

double TIvPurchaseDocs::OpenOfSourceLine(TIvSource source, qint32 key, qint32 slKey, qint32 prodKey,
                                         qint32 exceptDoc, qint32 unitKey) {
    // Each kind: the source line's base quantity less the base quantities of the active documents
    // that took from it, the document being entered left out.
    QString sql;
    // The three queries return the same three columns, so one subtraction serves them all: the
    // source line's base quantity, then two sums of what was taken from it. An order line of 10
    // boxes of 12 holds 120; with 36 received and 24 purchased, 60 remain, which is 5 when asked
    // for in boxes.
    switch (source) {
        case TIvSource::OrderLine:  // goods received and purchases from a purchase-order line
            // Only documents of status 'A' are summed, so cancelling a receipt or a purchase gives
            // its quantity back to the order line. The product must match as well as the line
            // number: a row with another product takes nothing from this line.
            sql = QStringLiteral(
                      "SELECT %1, "
                      "(SELECT coalesce(sum(%2), 0) FROM I_GRVDET G JOIN I_GRVMAS GM ON GM.GRVKEY = G.GRVKEY "
                      "LEFT "
                      " JOIN I_UNIT UG ON UG.UNITKEY = G.UNITKEY WHERE GM.TRAN_STATUS = 'A' AND G.POKEY = "
                      "A.POKEY AND "
                      " G.POSLKEY = A.SLKEY AND G.PRODKEY = A.PRODKEY AND G.GRVKEY <> :X1), "
                      "(SELECT coalesce(sum(%3), 0) FROM I_PCHDET P JOIN I_PCHMAS PM ON PM.PCHKEY = P.PCHKEY "
                      "LEFT "
                      " JOIN I_UNIT UP ON UP.UNITKEY = P.UNITKEY WHERE PM.TRAN_STATUS = 'A' AND P.POKEY = "
                      "A.POKEY AND "
                      " P.POSLKEY = A.SLKEY AND P.PRODKEY = A.PRODKEY AND P.PCHKEY <> :X2) "
                      "FROM I_PODET A LEFT JOIN I_UNIT U ON U.UNITKEY = A.UNITKEY WHERE A.POKEY = :K AND "
                      "A.SLKEY = :S AND A.PRODKEY = :P")
                      .arg(base("A", "U"), base("G", "UG"), base("P", "UP"));
            break;
        // A return and a purchase draw on the same received line, so both lower what is left. Of
        // 10 received, 3 returned and 5 purchased leave 2 for either kind of document.
        case TIvSource::ReceivedLine:  // goods returns and purchases from a goods-received line
            sql = QStringLiteral(
                      "SELECT %1, "
                      "(SELECT coalesce(sum(%2), 0) FROM I_GRVRETDET R JOIN I_GRVRETMAS RM ON RM.GRVRETKEY = "
                      " R.GRVRETKEY LEFT JOIN I_UNIT UR ON UR.UNITKEY = R.UNITKEY WHERE RM.TRAN_STATUS = 'A' "
                      "AND "
                      " R.GRVKEY = A.GRVKEY AND R.GRVSLKEY = A.SLKEY AND R.PRODKEY = A.PRODKEY AND "
                      "R.GRVRETKEY <> :X1), "
                      "(SELECT coalesce(sum(%3), 0) FROM I_PCHDET P JOIN I_PCHMAS PM ON PM.PCHKEY = P.PCHKEY "
                      "LEFT "
                      " JOIN I_UNIT UP ON UP.UNITKEY = P.UNITKEY WHERE PM.TRAN_STATUS = 'A' AND P.GRVKEY = "
                      "A.GRVKEY AND "
                      " P.GRVSLKEY = A.SLKEY AND P.PRODKEY = A.PRODKEY AND P.PCHKEY <> :X2) "
                      "FROM I_GRVDET A LEFT JOIN I_UNIT U ON U.UNITKEY = A.UNITKEY WHERE A.GRVKEY = :K AND "
                      "A.SLKEY = :S AND A.PRODKEY = :P")
                      .arg(base("A", "U"), base("R", "UR"), base("P", "UP"));
            break;
        // Purchase returns are the one kind of document counted here. The constant 0 stands in the
        // third column so that the subtraction below needs no special case.
        case TIvSource::PurchaseLine:  // purchase returns from a purchase line
            sql = QStringLiteral(
                      "SELECT %1, "
                      "(SELECT coalesce(sum(%2), 0) FROM I_PRDET R JOIN I_PRMAS RM ON RM.PRKEY = R.PRKEY "
                      "LEFT JOIN "
                      " I_UNIT UR ON UR.UNITKEY = R.UNITKEY WHERE RM.TRAN_STATUS = 'A' AND R.PCHKEY = "
                      "A.PCHKEY AND "
                      " R.PCHSLKEY = A.SLKEY AND R.PRODKEY = A.PRODKEY AND R.PRKEY <> :X1), 0 "
                      "FROM I_PCHDET A LEFT JOIN I_UNIT U ON U.UNITKEY = A.UNITKEY WHERE A.PCHKEY = :K AND "
                      "A.SLKEY = :S AND A.PRODKEY = :P")
                      .arg(base("A", "U"), base("R", "UR"));
            break;
    }
    QVariantHash params{{QStringLiteral("K"), key},
                        {QStringLiteral("S"), slKey},
                        {QStringLiteral("P"), prodKey},
                        {QStringLiteral("X1"), exceptDoc}};
    // The purchase-line query has no :X2, so the parameter is added just for the two queries that
    // name it.
    if (source != TIvSource::PurchaseLine)
        params.insert(QStringLiteral("X2"), exceptDoc);
    // No row means that no source line has this key, line number and product. The answer is then
    // 0, and refuseBeyondSource turns down any quantity above nothing.
    const QVariantList r = ivsql::row(AcctDataConnection(), sql, params);
    if (r.isEmpty())
        return 0;
    double factor = 1;
    m_.locateUnit(unitKey, factor);
    // The difference is in base units and is divided by the factor of the unit the caller asked
    // for: 60 base units at a factor of 12 give 5. It can be negative when the documents took more
    // than the line holds, so a caller that shows it has to clamp it.
    return (ivsql::number(r.at(0)) - ivsql::number(r.at(1)) - ivsql::number(r.at(2))) / factor;
}

// The other lines of the document being entered that take from the same source line, in base units.
double TIvPurchaseDocs::takenInEntry(DataSet &lines, const char *keyField, const char *lineField, qint32 key,
                                     qint32 slKey) {
    double taken = 0;
    // The current row is left out because the callers bring in its quantity themselves. The other
    // rows must be counted here because the database sums leave out the whole document being
    // entered: with 10 open and another row of this document taking 4, the current row may take 6.
    const int current = lines.RecNo();
    for (int r = 1; r <= lines.RecordCount(); ++r) {
        if (r == current)
            continue;
        lines.ReadRecord(r, [&] {
            if (I(lines, keyField) == key && I(lines, lineField) == slKey)
                taken += m_.baseQuantityOf(lines);
        });
    }
    return taken;
}

// Refuses a quantity above what remains of the line's source (an order, received or purchase line).
void TIvPurchaseDocs::refuseBeyondSource(DataSet &line, TIvSource source, const char *keyField,
                                         const char *lineField, qint32 thisDoc, const QString &text) {
    // A line typed by hand has no source key, and its quantity is not limited here.
    if (noKey(line, keyField))
        return;
    const qint32 key = I(line, keyField), sl = I(line, lineField);
    double factor = 1;
    m_.locateUnit(I(line, "UNITKEY"), factor);
    // Both parts must be in the line's unit. OpenOfSourceLine has already divided by the factor,
    // while takenInEntry answers in base units and is divided here. With 60 base units open, a
    // factor of 12 and 12 taken by another row, 5 - 1 = 4 boxes are left.
    const double open = OpenOfSourceLine(source, key, sl, I(line, "PRODKEY"), thisDoc, I(line, "UNITKEY")) -
                        takenInEntry(line, keyField, lineField, key, sl) / factor;
    // The small margin takes up the rounding of the division by the factor, so a quantity that
    // uses up exactly what is left is accepted. The figure in the message is held at 0, as the
    // balance may be below it.
    if (N(line, "QUANTITY") > open + 1e-9)
        throw InitError(text.arg(TIvShared::figure(std::max(0.0, open))));
}

// ---- shared purchase-side pieces
// ---------------------------------------------------------------------------

double TIvPurchaseDocs::GetContractPurchasePrice(const QString &accode, qint32 ProdKey, qint32 UnitKey,
                                                 const QDate &trandate) {
    // The contract must name this very unit; a price agreed for another unit is not converted. The
    // date goes in as midnight, so a contract whose END_DATE is that same day still counts.
    // Without a contract the result is 0, which purchasePriceOf takes as "look further".
    return ivmath::at4(ivsql::number(ivsql::value(
        AcctDataConnection(),
        QStringLiteral(
            "SELECT FIRST 1 PRICE FROM I_PRODSUP WHERE AC_CODE = :A AND PRODKEY = :P AND UNITKEY = :U "
            "AND END_DATE >= :D"),
        {{QStringLiteral("A"), accode},
         {QStringLiteral("P"), ProdKey},
         {QStringLiteral("U"), UnitKey},
         {QStringLiteral("D"), QDateTime(trandate, QTime(0, 0))}})));
}

double TIvPurchaseDocs::GetLastPurchasePrice(const QString &accode, qint32 ProdKey, qint32 TranCode,
                                             qint32 TranNo) {
    // Takes the newest active purchase from this supplier, by voucher date and then by number. The
    // document given by TranCode and TranNo is left out, so that a saved purchase being edited is
    // not offered its own price. For an order or a receipt the code is not 2, and the exclusion
    // then removes nothing.
    return ivmath::at4(ivsql::number(ivsql::value(
        AcctDataConnection(),
        QStringLiteral(
            "SELECT FIRST 1 T.PRICE FROM I_TRANSPROD T JOIN I_PCHMAS M ON M.PCHKEY = T.TRAN_NO WHERE "
            "T.TRAN_CODE = 2 AND M.TRAN_STATUS = 'A' AND M.AC_CODE = :A AND T.PRODKEY = :P AND NOT "
            "(T.TRAN_CODE = :C AND T.TRAN_NO = :N) ORDER BY T.VOUCHER_DATE DESC, T.VOUCHER_NO DESC"),
        {{QStringLiteral("A"), accode},
         {QStringLiteral("P"), ProdKey},
         {QStringLiteral("C"), TranCode},
         {QStringLiteral("N"), TranNo}})));
}

// The proposed purchase price of a line: the supplier's contract price, else his last price in the
// document's currency; 0 when neither.
double TIvPurchaseDocs::purchasePriceOf(TIvFamily &f, qint32 prodKey, qint32 unitKey) {
    DataSet &h = f.master();
    const QString party = S(h, "AC_CODE");
    double p = GetContractPurchasePrice(party, prodKey, unitKey, F(h, f.date).AsDate());
    // The contract price is used as it stands, while the last price is converted by the document's
    // rate: 100 at a rate of 4 is proposed as 25. The document's own code and key go along so that
    // it is not its own last purchase.
    if (p == 0)
        p = GetLastPurchasePrice(party, prodKey, codeOf(h), I(h, f.key)) / m_.rateOf(f);
    return p;
}

// Fills the header from the supplier's record. An account that is no known party leaves the header
// untouched without an error. The restricted check comes before the first write, so a refused
// supplier has changed nothing in the header.
void TIvPurchaseDocs::purchaseParty(TIvFamily &f, Field &acCode, bool priceType) {
    DataSet &h = f.master();
    const std::optional<TIvShared::TIvParty> party = m_.partyOf(acCode.AsString());
    if (!party)
        return;
    if (party->restricted)
        throw InitError(kRestricted);
    m_.fillNarration(f, *party, false);
    const QString currency = party->currency.isEmpty() ? dmAccounts->AC_BaseCurrency() : party->currency;
    // Written only when it differs, because the rule of CURRENCY_CODE sets the default rate and
    // clears the document discount. Entering the same supplier again thus keeps a rate or a
    // discount the user typed.
    if (currency != S(h, "CURRENCY_CODE"))
        put(h, "CURRENCY_CODE", currency);
    if (priceType)
        put(h, "PTYPEKEY", m_.partyPriceType(*party));
}

// A header's document discount on AMOUNT alone (purchase side).
void TIvPurchaseDocs::amountDiscount(TIvFamily &f, Field &field, bool percentEntered,
                                     const QString &negative) {
    // The percent and the amount of the header discount depend on each other, and percentEntered
    // says which of the two leads. The other is derived and written quietly, since an ordinary
    // write would run its rule and come back here. On an AMOUNT of 200, 7.5 percent gives 15, and
    // 15 typed as the amount gives 7.5 percent.
    DataSet &h = f.master();
    if (field.AsFloat() < 0)
        throw InitError(negative);
    const double amount = M(h, "AMOUNT");
    if (percentEntered) {
        if (amount != 0)
            putQuiet(h, "DISC_AMOUNT", money(ivmath::discountOfPercent(amount, field.AsFloat(), 4)));
        else
            putQuiet(h, "DISC_AMOUNT", 0.0);
    } else if (amount > 0) {
        // Reached only with an AMOUNT above 0, which keeps the division valid. With no lines yet,
        // the percent stays as it was.
        putQuiet(h, "DISC_PER", field.AsFloat() / amount * 100);
    }
    // The discount is an input of the cost factor. It was possibly written quietly just above,
    // where no rule runs, so the factor is worked out again here for the two families that keep
    // one.
    if (&f == &famPch || &f == &famPR)
        calcCostFactor(f);
}

// The factor rests on four header values: AMOUNT, DISC_AMOUNT, CONV_RATE and TOTCHARGEBC. The
// rules of the last two call this directly, those of the first two through amountDiscount. Code
// that writes one of the four quietly has to call this itself, or the unit costs of the lines are
// worked out with an old factor.
void TIvPurchaseDocs::calcCostFactor(TIvFamily &f) {
    DataSet &h = f.master();
    F(h, "COSTFACTOR")
        .SetAsFloat(ivmath::landedCostFactor(M(h, "AMOUNT"), M(h, "DISC_AMOUNT"), N(h, "CONV_RATE"),
                                             M(h, "TOTCHARGEBC")));
}

// The header rules every purchase-side family has (the module's party header), its party's rule the
// purchase side's.
void TIvPurchaseDocs::bindPurchaseHeader(TIvFamily &f, bool checkAllocation, bool priceType,
                                         const std::function<void()> &totals) {
    // The supplier rule keeps a reference to the family, so f must be a member of this object and
    // not a local copy. The totals may be empty, as the goods return passes them.
    m_.bindPartyHeader(
        f, checkAllocation, [this, &f, priceType](Field &a) { purchaseParty(f, a, priceType); }, totals);
}

void TIvPurchaseDocs::bindPurchaseCurrency(TIvFamily &f, bool formats, bool roundLines) {
    DataSet &h = f.master();
    // A new currency brings its default rate and voids the document discount. Where the discount
    // rules are bound, setting the percent to 0 also sets the amount to 0. The field is looked up
    // first because this rule also serves the goods return, which binds no discount rules.
    Field &c = validate(h, "CURRENCY_CODE", [this, &f, formats](Field &code) {
        DataSet &hd = f.master();
        const QString cur = code.AsString();
        F(hd, "CONV_RATE").SetAsFloat(m_.defaultRate(f, cur));
        if (hd.FindField(QStringLiteral("DISC_PER")))
            put(hd, "DISC_PER", 0.0);
        if (formats)
            m_.setDecimalFormat(f, cur);
    });
    // Rounding waits for OnChange, which comes after the validation. The new rate and the new
    // decimal format are then in place when the amounts are rounded.
    if (roundLines)
        c.OnChange = [this, &f](Field &) { m_.roundToCurrency(f, false, false); };
}

void TIvPurchaseDocs::purchaseLineCommon(TIvFamily &f, TIvShared::CostCentre costCentre) {
    DataSet &l = f.lines();
    // Declares the calculated fields that the families' OnCalcFields handlers write to, so the
    // rule methods call this before they set those handlers.
    l.AddCalcField(QStringLiteral("amount"), FieldType::Float);
    l.AddCalcField(QStringLiteral("netamount"), FieldType::Float);
    m_.addLineLookups(l, costCentre);
}

// The unit and location guards of a line taken from a source document.
void TIvPurchaseDocs::refuseSourceChange(DataSet &line, bool unit) {
    // A line drawn from a source is counted against it, so its unit and location stay those of the
    // source. The order is tested first: a line that carries both keys is reported as coming from
    // the order. The callers decide whether the value really changed; this method refuses whenever
    // there is a source.
    if (!noKey(line, "POKEY"))
        throw InitError(unit ? QStringLiteral("Cannot change Unit! Downloaded from Purchase Order.")
                             : QStringLiteral("Cannot change Location! Downloaded from Purchase Order."));
    if (line.FindField(QStringLiteral("GRVKEY")) && !noKey(line, "GRVKEY"))
        throw InitError(unit ? QStringLiteral("Cannot change Unit! Downloaded from GRV.")
                             : QStringLiteral("Cannot change Location! Downloaded from GRV."));
}

// ---- purchase order ---------------------------------------------------------------------------------------

void TIvPurchaseDocs::SetPODecimalFormat(const QString &CurrCode) {
    m_.setDecimalFormat(famPo, CurrCode);
}
void TIvPurchaseDocs::CalcPOTotal() {
    m_.calcFamilyTotals(famPo);
}

// Binds the order's rules. The header handlers come first, then the line handlers and last the
// charges; a posted or deleted line or charge ends in CalcPOTotal, which works the header out
// again.
void TIvPurchaseDocs::InitPoRules() {
    TIvFamily &f = famPo;
    DataSet &h = cdsPoMas;
    h.AddCalcField(QStringLiteral("netamount"), FieldType::Float);
    h.AddCalcField(QStringLiteral("totalamount"), FieldType::Float);
    h.OnNewRecord = [](DataSet &ds) { cdsPoMasNewRecord(ds); };
    h.AfterScroll = [this](DataSet &) { m_.PoRecMoved = true; };
    h.OnCalcFields = [this](DataSet &ds) { cdsPoMasCalcFields(ds); };
    bindPurchaseHeader(f, false, false, [this] { CalcPOTotal(); });
    bindPurchaseCurrency(f, true, true);
    // The due date follows the credit days: 30 days on an order of 1 March give 31 March. Without
    // an order date there is nothing to count from, and the due date stays as it is.
    validate(h, "CRDAYS", [](Field &c) {
        DataSet &ds = c.Owner();
        if (!isNull(ds, "PODATE"))
            F(ds, "DUEDATE").SetAsDateTime(F(ds, "PODATE").AsDateTime().addDays(c.AsInteger()));
    });
    validate(h, "DISC_PER", [this, &f](Field &p) { amountDiscount(f, p, true, kNegativeDiscount); });
    // When the lines change AMOUNT, the percent leads and the discount amount follows: 10 percent
    // is 50 on 500 and 60 on 600. A discount typed as an amount has left its percent in DISC_PER,
    // so it grows and shrinks with the lines too.
    validate(h, "AMOUNT",
             [this, &f](Field &) { amountDiscount(f, F(f.master(), "DISC_PER"), true, kNegativeDiscount); });
    validate(h, "DISC_AMOUNT", [this, &f](Field &a) { amountDiscount(f, a, false, kNegativeDiscount); });

    DataSet &l = cdsPoDet;
    purchaseLineCommon(f, TIvShared::CostCentre::None);
    // BeforeInsert runs before OnNewRecord, so the line number is ready in m_.SlKey when the new
    // row takes it below.
    l.BeforeInsert = [this, &f](DataSet &) { m_.nextLineNumber(f, &m_.PrevInvLocKey); };
    l.OnNewRecord = [this](DataSet &ds) {
        F(ds, "SLKEY").SetAsInteger(m_.SlKey);
        // These starting values are written quietly. The rule of PRICE clears the header's
        // discount amount, which must not happen merely because an empty line was opened.
        if (m_.SettingInt("ZPRICE") == 1)
            putQuiet(ds, "PRICE", 0.0);
        putQuiet(ds, "DISC_AMOUNT", 0.0);
        putQuiet(ds, "DISC_PER", 0.0);
    };
    l.OnCalcFields = [this, &f](DataSet &ds) { m_.lineCalc(f, ds); };
    // The check of the line comes before the header is put into edit, so a refused edit or delete
    // leaves the header as it was.
    const DataSet::Event guard = [this](DataSet &ds) {
        m_.ValidateOnPOCancel(I(ds, "POKEY"), I(ds, "SLKEY"));
        ensureEditing(cdsPoMas);
    };
    l.BeforeEdit = guard;
    l.BeforeDelete = guard;
    f.lineTotals = [this] { CalcPOTotal(); };
    // Calls through the family at the time of the event, not CalcPOTotal directly, so whatever
    // f.lineTotals holds by then is what runs.
    l.AfterPost = [&f](DataSet &) { f.lineTotals(); };
    l.AfterDelete = l.AfterPost;
    validate(l, "PRODKEY", [this](Field &p) { cdsPoDetPRODKEYValidate(p); });
    // The base quantity depends on the unit and is worked out again with it: 3 in a unit of factor
    // 12 store an LQUANTITY of 36, and 3 after a change to a unit of factor 1 store 3.
    validate(l, "UNITKEY", [this](Field &u) {
        DataSet &ds = u.Owner();
        m_.requireProductAndUnit(ds, false);
        put(ds, "LQUANTITY", m_.baseQuantityOf(ds));
    });
    // The discounts were agreed on the former amount, so a new quantity clears the header's
    // discount amount and the line's percent. The base quantity is worked out only after the sign
    // and the product and unit have been checked.
    validate(l, "QUANTITY", [this](Field &q) {
        DataSet &ds = q.Owner();
        put(cdsPoMas, "DISC_AMOUNT", 0.0);
        put(ds, "DISC_PER", 0.0);
        if (q.AsFloat() < 0)
            throw InitError(kNegativeQty);
        m_.requireProductAndUnit(ds, false);
        put(ds, "LQUANTITY", m_.baseQuantityOf(ds));
    });
    validate(l, "PRICE", [this](Field &p) {
        put(cdsPoMas, "DISC_AMOUNT", 0.0);
        put(p.Owner(), "DISC_PER", 0.0);
        if (p.AsCurrency() < Currency())
            throw InitError(kNegativePrice);
    });
    validate(l, "DISC_PER", [this, &f](Field &d) {
        m_.lineDiscountEntered(f, d, true, true, kNegativeDiscount, QString(), false);
    });
    validate(l, "DISC_AMOUNT", [this, &f](Field &d) {
        m_.lineDiscountEntered(f, d, false, true, kNegativeDiscountAmount, QString(), false);
    });
    purchaseCharges(f, [this] { CalcPOTotal(); });
}

void TIvPurchaseDocs::cdsPoMasNewRecord(DataSet &ds) {
    for (const char *n : {"VERIFIED", "PRIORITY", "TRANSFERRED"}) F(ds, n).SetAsString(QStringLiteral("N"));
    F(ds, "PURCHASE_TYPE").SetAsString(QStringLiteral("L"));
    TIvShared::newHeaderTax(ds, true);
    // The field may be absent from the dataset, hence the lookup by FindField. It becomes 1 when
    // the running program's code is MOLVOA and 0 otherwise.
    if (Field *t = ds.FindField(QStringLiteral("TRAN_TYPE")))
        t->SetAsInteger(CurrentProgCode == QLatin1String("MOLVOA") ? 1 : 0);
    // Each value is cut to its ship-to field.
    const QVariantList company = ivsql::row(DirectConnection(), kCompanyShipTo);
    // Paired by position with the columns of kCompanyShipTo, so the two lists must keep the same
    // order: the fifth column, TELEPHONE1, goes to SHIPTOTEL1. A null column leaves its field
    // unset, and without a company row the list is empty and the loop does nothing.
    const char *shipTo[] = {"SHIPTONAME", "SHIPTOADDR1", "SHIPTOADDR2", "SHIPTOADDR3",
                            "SHIPTOTEL1", "SHIPTOTEL2",  "SHIPTOFAX"};
    for (int i = 0; i < int(std::size(shipTo)) && i < company.size(); ++i)
        if (!company.at(i).isNull())
            F(ds, shipTo[i]).SetAsString(company.at(i).toString().trimmed());
}

void TIvPurchaseDocs::cdsPoMasCalcFields(DataSet &ds) {
    TIvFamily &f = famPo;
    const int d = m_.docDecimals(f);
    // The net is rounded before it goes into the total, so the two figures shown agree with each
    // other. An AMOUNT of 1000 less 50 is 950; with charges of 20 and tax of 47.50 the total is
    // 1017.50, or 970 when the prices include the tax, which must not be added twice.
    const double net = RoundN(M(ds, "AMOUNT") - M(ds, "DISC_AMOUNT"), d);
    setMoney(F(ds, "netamount"), net);
    setMoney(F(ds, "totalamount"),
             RoundN(net + M(ds, "CHARGEAMOUNT") + (isYes(ds, "TAX_INCLUSIVE") ? 0 : M(ds, "TAX_AMOUNT")), d));
}

void TIvPurchaseDocs::cdsPoDetPRODKEYValidate(Field &p) {
    TIvFamily &f = famPo;
    DataSet &ds = p.Owner();
    // Comes first because the price below is looked up for the line's UNITKEY, which must belong
    // to the new product by then.
    m_.lineProductHead(p, {}, true);
    const double price = purchasePriceOf(f, p.AsInteger(), I(ds, "UNITKEY"));
    // A price is proposed only when one was found. Otherwise the line keeps what it has, and no
    // zero is written over it.
    if (price > 0)
        put(ds, "PRICE", ivmath::at4(price));
    if (!m_.ActiveProduct(p.AsInteger()))
        throw InitError(kInactive);
    put(ds, "TAX_CODE", IsTaxEnabled ? m_.GetTaxCodeFromProdKey(p.AsInteger()) : QStringLiteral("N/A"));
}

// Charge lines of an order (document currency) with the purchase-side amount rule.
void TIvPurchaseDocs::purchaseCharges(TIvFamily &f, const std::function<void()> &totals) {
    DataSet &c = f.charges();
    c.AddLookupField(QStringLiteral("ac_code"), FieldType::String, 8, nullptr, {}, {}, {});
    // Sets the number that OnNewRecord below reads from m_.SlKey, so the two handlers have to stay
    // together.
    c.BeforeInsert = [this, &f](DataSet &) { m_.chargeLineNumber(f); };
    c.BeforeEdit = [this, &f](DataSet &) { ensureEditing(f.master()); };
    c.BeforeDelete = [this, &f](DataSet &) { ensureEditing(f.master()); };
    c.OnNewRecord = [this](DataSet &ds) {
        F(ds, "SLKEY").SetAsInteger(m_.SlKey);
        if (Field *p = ds.FindField(QStringLiteral("PURCHASED")))
            p->SetAsString(QStringLiteral("N"));
        if (Field *cif = ds.FindField(QStringLiteral("CIF")))
            cif->SetAsFloat(0);
    };
    f.chargeTotals = totals;
    // The handler holds its own copy of the function, since the parameter is a reference that may
    // be gone by the time a charge is posted.
    c.AfterPost = [totals](DataSet &) { totals(); };
    c.AfterDelete = c.AfterPost;
    validate(c, "CHARGEKEY", [this](Field &k) { m_.chargeTaxCode(k, false); });
    validate(c, "AMOUNT", [](Field &a) {
        if (a.AsCurrency() < Currency())
            throw InitError(kNegativeAmount);
    });
    // A change of department drops the job number picked before it. The quiet write keeps any rule
    // on JOB_NO from running.
    validate(c, "DEPTCODE", [](Field &d) {
        if (!empty(d.Owner(), "JOB_NO"))
            putQuiet(d.Owner(), "JOB_NO", QString());
    });
}

// ---- goods received ---------------------------------------------------------------------------------------

void TIvPurchaseDocs::CalcGRVTotal() {
    m_.calcFamilyTotals(famGRV);
}

// Binds the rules of goods received. Its lines may come from a purchase order, so besides totals
// and discounts the rules hold unit, location and quantity to the order line. A change to the
// lines clears the header discount, which was set on the lines as they were.
void TIvPurchaseDocs::InitGRVRules() {
    TIvFamily &f = famGRV;
    DataSet &h = cdsGRVMas;
    h.AddCalcField(QStringLiteral("netamount"), FieldType::Float);
    h.OnNewRecord = [](DataSet &ds) {
        F(ds, "VERIFIED").SetAsString(QStringLiteral("N"));
        TIvShared::newHeaderTax(ds, true);
    };
    h.OnCalcFields = [this, &f](DataSet &ds) {
        // Here the net amount contains the tax, unlike the order's netamount, which stops before
        // it. 500 less 20 with tax of 24 gives 504, or 480 when the prices include the tax.
        const double net =
            M(ds, "AMOUNT") - M(ds, "DISC_AMOUNT") + (isYes(ds, "TAX_INCLUSIVE") ? 0 : M(ds, "TAX_AMOUNT"));
        setMoney(F(ds, "netamount"), RoundN(net, m_.docDecimals(f)));
    };
    bindPurchaseHeader(f, false, true, [this] { CalcGRVTotal(); });
    // Both halves of the header discount are cleared when the currency changes, as an amount
    // agreed in the old currency means nothing in the new one. The new currency's default rate
    // follows.
    validate(h, "CURRENCY_CODE", [this, &f](Field &code) {
        DataSet &hd = cdsGRVMas;
        put(hd, "DISC_AMOUNT", 0.0);
        put(hd, "DISC_PER", 0.0);
        F(hd, "CONV_RATE").SetAsFloat(m_.defaultRate(f, code.AsString()));
    });
    validate(h, "DISC_PER", [this, &f](Field &p) { amountDiscount(f, p, true, kNegativeDiscount); });
    validate(h, "DISC_AMOUNT", [this, &f](Field &a) { amountDiscount(f, a, false, kNegativeDiscount); });
    // A field can be written only while its record is being edited, so the header is put into edit
    // first. This is needed because the line events that call it can come while the header is
    // merely being viewed.
    const auto clearDiscount = [this] {
        ensureEditing(cdsGRVMas);
        put(cdsGRVMas, "DISC_AMOUNT", 0.0);
        put(cdsGRVMas, "DISC_PER", 0.0);
    };

    DataSet &l = cdsGRVDet;
    purchaseLineCommon(f, TIvShared::CostCentre::None);
    l.BeforeInsert = [this, &f](DataSet &) { m_.nextLineNumber(f, &m_.PrevInvLocKey); };
    l.OnNewRecord = [this](DataSet &ds) {
        F(ds, "SLKEY").SetAsInteger(m_.SlKey);
        if (m_.SettingInt("ZQTY") == 1)
            putQuiet(ds, "QUANTITY", 0.0);
        F(ds, "DOWNLOADED").SetAsString(QStringLiteral("N"));
        put(ds, "PRICE", 0.0);
        put(ds, "DISC_AMOUNT", 0.0);
        put(ds, "DISC_PER", 0.0);
    };
    l.OnCalcFields = [this, &f](DataSet &ds) { m_.lineCalc(f, ds); };
    const DataSet::Event guard = [this, clearDiscount](DataSet &ds) {
        m_.ValidateOnGRVCancel(I(ds, "GRVKEY"), I(ds, "SLKEY"));
        clearDiscount();
    };
    l.BeforeEdit = guard;
    l.BeforeDelete = guard;
    // Done at the post, when quantity and unit both have their final values, whichever of them was
    // entered last.
    l.BeforePost = [this](DataSet &ds) { put(ds, "TOTALQTY", m_.baseQuantityOf(ds)); };
    famGRV.lineTotals = [this] { CalcGRVTotal(); };
    l.AfterPost = [this](DataSet &) { CalcGRVTotal(); };
    // The discount is cleared before the totals are worked out, so the totals after a delete are
    // those of the remaining lines without a header discount.
    l.AfterDelete = [this, clearDiscount](DataSet &) {
        clearDiscount();
        CalcGRVTotal();
    };
    validate(l, "PRODKEY", [this](Field &p) { cdsGRVDetPRODKEYValidate(p); });
    validate(l, "UNITKEY", [this](Field &u) { cdsGRVDetUNITKEYValidate(u); });
    // A row that is no longer a pending insert keeps its location. On a new row taken from an
    // order, the first location passes because the old value is null; a different one afterwards
    // is refused.
    validate(l, "LOCKEY", [](Field &loc) {
        DataSet &ds = loc.Owner();
        if (!pendingInsert(ds))
            throw InitError(kNoLocationChange);
        if (!noKey(ds, "POKEY") && !loc.OldValue().isNull() && loc.OldValue().toInt() != loc.AsInteger())
            throw InitError(QStringLiteral("Cannot change Location! Downloaded from Purchase Order."));
    });
    validate(l, "QUANTITY", [this](Field &q) { cdsGRVDetQUANTITYValidate(q); });
    validate(l, "PRICE", [this](Field &p) { cdsGRVDetPRICEValidate(p); });
    validate(l, "DISC_PER", [this, &f](Field &d) {
        put(cdsGRVMas, "DISC_PER", 0.0);
        m_.lineDiscountEntered(f, d, true, true, kNegativeDiscount, QString(), false);
    });
    validate(l, "DISC_AMOUNT", [this, &f](Field &d) {
        m_.lineDiscountEntered(f, d, false, true, kNegativeDiscountAmount, QString(), false);
    });
}

void TIvPurchaseDocs::cdsGRVDetPRODKEYValidate(Field &p) {
    TIvFamily &f = famGRV;
    DataSet &ds = p.Owner();
    m_.lineProductHead(p, kNoProductChange, true);
    const double price = purchasePriceOf(f, p.AsInteger(), I(ds, "UNITKEY"));
    // Written quietly, so cdsGRVDetPRICEValidate, which clears the discounts and sets COST, does
    // not run for a price that was merely proposed.
    if (price > 0)
        putQuiet(ds, "PRICE", price);
    if (!m_.ActiveProduct(p.AsInteger()))
        throw InitError(kInactive);
    put(ds, "TAX_CODE", IsTaxEnabled ? m_.GetTaxCodeFromProdKey(p.AsInteger()) : QStringLiteral("N/A"));
}

void TIvPurchaseDocs::cdsGRVDetUNITKEYValidate(Field &u) {
    DataSet &ds = u.Owner();
    // An old value of null means the unit is being filled for the first time, as when the order
    // line is taken over, and that is no change.
    if (!noKey(ds, "POKEY") && u.AsInteger() != u.OldValue().toInt() && !u.OldValue().isNull())
        throw InitError(QStringLiteral("Cannot change Unit! Downloaded from Purchase Order."));
    double factor = 1;
    if (!m_.locateUnit(u.AsInteger(), factor))
        throw InitError(kUnitNotFound);
    put(ds, "LQUANTITY", N(ds, "QUANTITY") * factor);
}

void TIvPurchaseDocs::cdsGRVDetQUANTITYValidate(Field &q) {
    DataSet &ds = q.Owner();
    put(cdsGRVMas, "DISC_AMOUNT", 0.0);
    put(cdsGRVMas, "DISC_PER", 0.0);
    put(ds, "DISC_AMOUNT", 0.0);
    put(ds, "DISC_PER", 0.0);
    // When the shared quantity check answers false, neither the base quantity nor the balance of
    // the order is looked at.
    if (!m_.lineQuantityHead(q))
        return;
    put(ds, "LQUANTITY", m_.baseQuantityOf(ds));
    // The receipt's own key is left out of the database sums, so a saved receipt does not count
    // against itself. On an order line of 100 where this receipt holds 40 and no other document
    // took any, up to 100 can be typed, not 60.
    refuseBeyondSource(ds, TIvSource::OrderLine, "POKEY", "POSLKEY", I(cdsGRVMas, "GRVKEY"),
                       QStringLiteral("Only %1 quantity can be received"));
}

void TIvPurchaseDocs::cdsGRVDetPRICEValidate(Field &p) {
    DataSet &ds = p.Owner();
    put(cdsGRVMas, "DISC_AMOUNT", 0.0);
    put(cdsGRVMas, "DISC_PER", 0.0);
    put(ds, "DISC_AMOUNT", 0.0);
    put(ds, "DISC_PER", 0.0);
    if (p.AsCurrency() < Currency())
        throw InitError(kNegativePrice);
    put(ds, "COST", QVariant::fromValue(p.AsCurrency()));
}

// ---- goods return -----------------------------------------------------------------------------------------

void TIvPurchaseDocs::InitGRVRetRules() {
    TIvFamily &f = famGRVRet;
    DataSet &h = cdsGRVRetMas;
    h.OnNewRecord = [](DataSet &ds) { F(ds, "VERIFIED").SetAsString(QStringLiteral("N")); };
    // The return checks the edit right like every other family.
    bindPurchaseHeader(f, false, true, {});
    bindPurchaseCurrency(f, false, false);

    DataSet &l = cdsGRVRetDet;
    purchaseLineCommon(f, TIvShared::CostCentre::None);
    l.BeforeInsert = [this, &f](DataSet &) { m_.nextLineNumber(f, &m_.PrevInvLocKey); };
    l.OnNewRecord = [this](DataSet &ds) {
        F(ds, "SLKEY").SetAsInteger(m_.SlKey);
        if (m_.SettingInt("ZQTY") == 1)
            putQuiet(ds, "QUANTITY", 0.0);
        F(ds, "DOWNLOADED").SetAsString(QStringLiteral("N"));
        put(ds, "PRICE", 0.0);
    };
    l.OnCalcFields = [this, &f](DataSet &ds) {
        setMoney(F(ds, "amount"), RoundN(N(ds, "QUANTITY") * M(ds, "PRICE"), m_.docDecimals(f)));
    };
    l.BeforeEdit = [this](DataSet &) { ensureEditing(cdsGRVRetMas); };
    l.BeforeDelete = [this](DataSet &) { ensureEditing(cdsGRVRetMas); };
    l.BeforePost = [this](DataSet &ds) {
        // A row without a product is dropped and not reported. Cancel discards it, and SilentAbort
        // then stops the post that is under way; without the throw the post would go on after its
        // row was cancelled.
        if (isNull(ds, "PRODKEY")) {
            ds.Cancel();
            throw SilentAbort();
        }
        put(ds, "TOTALQTY", m_.baseQuantityOf(ds));
    };
    // Adds up the calculated line amounts, each already rounded to the document's decimals, so the
    // header agrees with the figures shown in the lines.
    famGRVRet.lineTotals = [this] {
        ensureEditing(cdsGRVRetMas);
        setMoney(F(cdsGRVRetMas, "AMOUNT"), SumField(F(cdsGRVRetDet, "amount")));
    };
    l.AfterPost = [this](DataSet &) { famGRVRet.lineTotals(); };
    l.AfterDelete = l.AfterPost;
    validate(l, "PRODKEY", [this](Field &p) { m_.returnLineProduct(p, true); });
    validate(l, "LOCKEY", [](Field &loc) {
        DataSet &ds = loc.Owner();
        if (!pendingInsert(ds))
            throw InitError(QStringLiteral("Cannot change Location."));
        // The row may be new and still belong to a received line. Then the location set first
        // stands, and a different one is refused.
        if (!noKey(ds, "GRVKEY") && !loc.OldValue().isNull() && loc.OldValue().toInt() != loc.AsInteger())
            throw InitError(QStringLiteral("Cannot change Location! Downloaded from GRV."));
    });
    validate(l, "UNITKEY", [](Field &u) {
        DataSet &ds = u.Owner();
        if (!pendingInsert(ds))
            throw InitError(QStringLiteral("Can't change unit."));
        if (!noKey(ds, "GRVKEY") && !u.OldValue().isNull() && u.OldValue().toInt() != u.AsInteger())
            throw InitError(QStringLiteral("Cannot change Unit! Downloaded from GRV."));
    });
    validate(l, "QUANTITY", [this](Field &q) {
        DataSet &ds = q.Owner();
        if (!m_.lineQuantityHead(q))
            return;
        // What other active returns and purchases took from the received line is already off. With
        // 10 received, 3 returned elsewhere and 5 purchased, a return of 3 is refused with "Only 2
        // quantity can be returned".
        refuseBeyondSource(ds, TIvSource::ReceivedLine, "GRVKEY", "GRVSLKEY", I(cdsGRVRetMas, "GRVRETKEY"),
                           QStringLiteral("Only %1 quantity can be returned"));
    });
    validate(l, "PRICE", [](Field &p) { putQuiet(p.Owner(), "COST", QVariant::fromValue(p.AsCurrency())); });
}

// ---- purchase and purchase return -------------------------------------------------------------------------

void TIvPurchaseDocs::SetPCHDecimalFormat(const QString &CurrCode) {
    m_.setDecimalFormat(famPch, CurrCode);
    // The unit cost of a line and the converted amount of a charge are in base currency, so they
    // take its decimals and not the document's. With a number of decimals outside 1 to 4 their
    // formats stay as they are.
    const int b = dmAccounts->AC_BaseCurrencyDecimals();
    if (b >= 1 && b <= 4) {
        if (Field *c = cdsPchDet.FindField(QStringLiteral("curcost")))
            c->SetDisplayFormat(TransDecimalFormatText(b));
        if (Field *a = cdsPchAcc.FindField(QStringLiteral("amountBC")))
            a->SetDisplayFormat(TransDecimalFormatText(b));
    }
}

// Totals of a purchase or return: lines, charges paid to the supplier, tax; the payable total.
void TIvPurchaseDocs::calcPurchaseTotals(TIvFamily &f, bool withCharges) {
    DataSet &h = f.master();
    if (!h.Active() || h.IsEmpty())
        return;
    // The charges are kept in base currency and divided by this rate below to reach the document's
    // currency.
    const double rate = m_.rateOf(f);
    std::vector<ivmath::Taxed> lines, charges;
    DataSet &l = f.lines();
    // A line enters the totals with its net amount, its tax percent and true, the flag that for a
    // charge says whether the supplier is paid it. Goods lines are owed to the supplier in any
    // case.
    readRowsAsTyped(l, [&] {
        lines.push_back({M(l, "netamount"), dmAccounts->GetTaxPerc(S(l, "TAX_CODE")), true});
    });
    if (withCharges && f.hasCharges()) {
        DataSet &c = f.charges();
        // A charge may have its own currency, so it goes through base currency: 50 at a charge
        // rate of 4 is 200 in base, and at a document rate of 2 it counts as 100. PAIDTOSUP tells
        // the totals whether the charge is owed to the supplier or to somebody else.
        readRowsAsTyped(c, [&] {
            charges.push_back(
                {M(c, "amountBC") / rate, dmAccounts->GetTaxPerc(S(c, "TAX_CODE")), isYes(c, "PAIDTOSUP")});
        });
    }
    // A copy of the family's rules, so that the tax decimals of this document's currency do not
    // stay behind in the family for the next document.
    ivmath::TotalsRules rules = f.totals;
    const int d = m_.docDecimals(f);
    rules.taxDecimals = d;
    const ivmath::Totals t = ivmath::documentTotals(lines, charges, N(h, "DISC_PER"), M(h, "DISC_AMOUNT"),
                                                    isYes(h, "TAX_INCLUSIVE"), d, rules, m_.TaxStep());
    // The totals are often worked out after a line was posted, when the header may not be in edit.
    // AMOUNT is written with its rule running: this reworks the header discount from its percent
    // and, with it, the cost factor.
    ensureEditing(h);
    put(h, "ACCAMOUNT", money(t.payable));
    put(h, "AMOUNT", money(t.lines));
    put(h, "TAX_AMOUNT", money(t.tax));
}

void TIvPurchaseDocs::CalcPchTotal() {
    calcPurchaseTotals(famPch, true);
}
// A return leaves its charges out of these totals; they are worked out from the lines alone.
void TIvPurchaseDocs::CalcPRTotal() {
    calcPurchaseTotals(famPR, false);
}

void TIvPurchaseDocs::purchaseHeaderCalc(TIvFamily &f, DataSet &h, bool rounded) {
    const int d = m_.docDecimals(f);
    const double rate = N(h, "CONV_RATE");
    const auto r = [&](double v) { return rounded ? RoundN(v, d) : v; };
    // A rate of 0, as on a header not filled yet, would divide by zero, so totalcharge is then not
    // written.
    if (rate > 0)
        setMoney(F(h, "totalcharge"), r(M(h, "TOTCHARGEBC") / rate));
    // On a purchase, TOTCHARGEBC of 200 at a rate of 4 is a charge of 50. An AMOUNT of 1000 less
    // 100 is 900, and with tax of 45 the net is 995, or 950 when the prices include the tax.
    // totalcharge has to be set before this point because the sum below reads it.
    const double tot = r(M(h, "AMOUNT") - M(h, "DISC_AMOUNT"));
    setMoney(F(h, "totamount"), tot);
    const double charges = rounded ? M(h, "totalcharge") : M(h, "TOTCHARGEBC");
    setMoney(F(h, "netamount"),
             RoundN(charges + tot + (isYes(h, "TAX_INCLUSIVE") ? 0 : M(h, "TAX_AMOUNT")), d));
}

void TIvPurchaseDocs::purchaseLineCalc(TIvFamily &f, DataSet &l, bool roundedCost) {
    DataSet &h = f.master();
    const int d = m_.docDecimals(f);
    const double amount = N(l, "QUANTITY") * M(l, "PRICE");
    setMoney(F(l, "amount"), amount);
    // A line without quantity or price nets to 0, so a discount still standing on it cannot turn
    // it negative.
    const double net = amount > 0 ? RoundN(amount - M(l, "DISC_AMOUNT"), d) : 0;
    setMoney(F(l, "netamount"), net);
    // The rate and the cost factor come from the header, so the unit cost of a line depends on the
    // charges and the discount of the whole document and not just on the line. LQUANTITY makes it
    // a cost per base unit.
    F(l, "curcost")
        .SetAsFloat(ivmath::landedUnitCost(net, N(l, "LQUANTITY"), N(h, "CONV_RATE"), N(h, "COSTFACTOR"),
                                           roundedCost ? ivmath::Keep::Decimals : ivmath::Keep::Exact,
                                           dmAccounts->AC_BaseCurrencyDecimals()));
}

// Purchase and purchase return go through the same three binding methods, and isPch picks the
// differences. A change made there therefore reaches both documents, unless it asks for isPch.
void TIvPurchaseDocs::InitPurchaseRules() {
    for (TIvFamily *pf : {&famPch, &famPR}) {
        const bool isPch = pf == &famPch;
        purchaseSideHeaderRules(*pf, isPch);
        purchaseSideLineRules(*pf, isPch);
        purchaseSideChargeRules(*pf, isPch);
    }
    // Has to follow the loop: it binds rules for purchase header fields after the shared ones, and
    // it wraps the BeforeEdit handler that the shared header binding has set.
    InitPurchaseHeaderRules();
    validate(cdsPchMas, "CRDAYS", [](Field &c) {
        DataSet &ds = c.Owner();
        if (!isNull(ds, "PCHDATE"))
            F(ds, "DUEDATE").SetAsDateTime(F(ds, "PCHDATE").AsDateTime().addDays(c.AsInteger()));
    });
    // The check looks for the invoice under the header's supplier. If the invoice number is typed
    // before the supplier, it has no supplier to go by, so the rule of AC_CODE repeats the check.
    validate(cdsPchMas, "INVNO", [this](Field &inv) {
        if (purchaseReferenceTaken("INVNO", inv.AsString()))
            throw InitError(QStringLiteral("Purchase against this invoice already entered."));
    });
    // While a source document is being taken over, m_.Downloading is set and the reference it
    // brings is accepted without this check.
    validate(cdsPchMas, "REFNO", [this](Field &ref) {
        if (!m_.Downloading && purchaseReferenceTaken("REFNO", ref.AsString()))
            throw InitError(QStringLiteral("Purchase against this Ref.No already entered."));
    });
}

// The purchase's and the purchase return's header rules.
void TIvPurchaseDocs::purchaseSideHeaderRules(TIvFamily &f, bool isPch) {
    DataSet &h = f.master();
    for (const char *n : {"netamount", "totamount", "totalcharge"})
        h.AddCalcField(QLatin1String(n), FieldType::Float);
    h.OnNewRecord = [isPch](DataSet &ds) {
        F(ds, "VERIFIED").SetAsString(QStringLiteral("N"));
        TIvShared::newHeaderTax(ds, isPch);
        // The starting values below are the purchase's alone. They are written so that the totals
        // and the cost start from numbers and not from nulls, with a rate of 1 until a currency
        // brings its own.
        if (!isPch)
            return;
        F(ds, "TRAN_TYPE").SetAsInteger(0);
        for (const char *n : {"DISC_PER", "DISC_AMOUNT", "ACCAMOUNT", "AMOUNT", "TOTCHARGEBC"})
            putQuiet(ds, n, 0.0);
        F(ds, "COSTFACTOR").SetAsFloat(1);
        F(ds, "CONV_RATE").SetAsFloat(1);
    };
    h.AfterScroll = [this](DataSet &) { m_.PchRecMoved = true; };
    h.OnCalcFields = [this, &f, isPch](DataSet &ds) { purchaseHeaderCalc(f, ds, isPch); };
    bindPurchaseHeader(f, true, false, [this, isPch] { isPch ? CalcPchTotal() : CalcPRTotal(); });
    // bindPurchaseHeader has set a handler by now. It is kept and called after the control
    // defaults of the document's code are loaded; a plain assignment would lose it, so this must
    // stay below the binding.
    const auto oldBeforeInsert = h.BeforeInsert;
    h.BeforeInsert = [oldBeforeInsert, isPch](DataSet &ds) {
        dmAccounts->GetTranControlDefaults(isPch ? 2 : 10);
        oldBeforeInsert(ds);
    };
    bindPurchaseCurrency(f, isPch, true);
    const QString negative = isPch ? kNegativeDiscount : kNegativeDiscountAmount;
    validate(h, "DISC_PER", [this, &f, negative](Field &p) { amountDiscount(f, p, true, negative); });
    validate(h, "AMOUNT",
             [this, &f, negative](Field &) { amountDiscount(f, F(f.master(), "DISC_PER"), true, negative); });
    validate(h, "DISC_AMOUNT", [this, &f, negative](Field &a) { amountDiscount(f, a, false, negative); });
    validate(h, "CONV_RATE", [this, &f](Field &) { calcCostFactor(f); });
    validate(h, "TOTCHARGEBC", [this, &f](Field &) { calcCostFactor(f); });
    if (isPch)
        declare(h, "COSTFACTOR").SetDisplayFormat(kCostFactorFormat);
}

// The purchase's and the purchase return's line rules.
void TIvPurchaseDocs::purchaseSideLineRules(TIvFamily &f, bool isPch) {
    DataSet &l = f.lines();
    purchaseLineCommon(f, TIvShared::CostCentre::Carried);
    l.AddCalcField(QStringLiteral("curcost"), FieldType::Float);
    l.BeforeInsert = [this, &f](DataSet &) { m_.lineMemory(f, m_.PrevLocKey); };
    l.OnNewRecord = [this, isPch](DataSet &ds) { purchaseLineNewRecord(ds, isPch); };
    l.OnCalcFields = [this, &f, isPch](DataSet &ds) { purchaseLineCalc(f, ds, isPch); };
    const DataSet::Event guard = [this, &f, isPch](DataSet &ds) { purchaseLineGuard(f, ds, isPch); };
    l.BeforeEdit = guard;
    l.BeforeDelete = guard;
    l.BeforePost = [this, isPch](DataSet &ds) {
        m_.requireProductAndUnit(ds, !isPch && !m_.NonStockitem(I(ds, "PRODKEY")));
        // Refuses zero and anything up to a thousandth. The test stands at the post and not in the
        // rule of QUANTITY, because choosing a product on a purchase line sets the quantity to 0
        // before the user types one.
        if (N(ds, "QUANTITY") <= 0.001)
            throw InitError(QStringLiteral("Zero quantity not allowed."));
        if (isNull(ds, "DISC_AMOUNT"))
            putQuiet(ds, "DISC_AMOUNT", 0.0);
    };
    f.lineTotals = [this, isPch] { isPch ? CalcPchTotal() : CalcPRTotal(); };
    l.AfterPost = [&f](DataSet &) { f.lineTotals(); };
    l.AfterDelete = l.AfterPost;
    validate(l, "PRODKEY", [this, &f, isPch](Field &p) { purchaseLineProduct(f, p, isPch); });
    validate(l, "UNITKEY", [this, isPch](Field &u) { purchaseLineUnit(u, isPch); });
    validate(l, "LOCKEY", [this, isPch](Field &loc) { purchaseLineLocation(loc, isPch); });
    validate(l, "QUANTITY", [this, &f, isPch](Field &q) { purchaseLineQuantity(f, q, isPch); });
    validate(l, "PRICE", [this, &f, isPch](Field &p) { purchaseLinePrice(f, p, isPch); });
    // The line's discount amount follows its percent with four decimals and is written quietly, so
    // the amount's rule does not work the percent out again. 3 at 9.99 is 29.97, and 5 percent of
    // it is 1.4985. A line discount also clears the header's.
    validate(l, "DISC_PER", [this, &f, isPch](Field &d) {
        DataSet &ds = d.Owner();
        if (d.AsFloat() < 0)
            throw InitError(isPch ? kNegativeDiscount : kNegativeDiscountAmount);
        put(f.master(), "DISC_AMOUNT", 0.0);
        putQuiet(ds, "DISC_AMOUNT",
                 money(ivmath::discountOfPercent(N(ds, "QUANTITY") * M(ds, "PRICE"), d.AsFloat(), 4)));
    });
    validate(l, "DISC_AMOUNT", [this, &f](Field &d) {
        DataSet &ds = d.Owner();
        if (d.AsCurrency() < Currency())
            throw InitError(kNegativeDiscountAmount);
        put(f.master(), "DISC_AMOUNT", 0.0);
        // The percent is derived only from an amount above 0. On a line without quantity or price
        // it stays as it was, as there is nothing to divide by.
        const double amount = N(ds, "QUANTITY") * M(ds, "PRICE");
        if (amount > 0)
            putQuiet(ds, "DISC_PER", d.AsCurrency().toDouble() / amount * 100);
    });
    validate(l, "DEPTCODE", [isPch](Field &dept) { purchaseLineDepartment(dept, isPch); });
    // Department, job and cost centre form a chain: a new department clears the job and the cost
    // centre, a new job clears the cost centre. The purchase also insists that a job which is
    // filled in exists, while the return does not check it.
    validate(l, "JOB_NO", [this, isPch](Field &j) {
        DataSet &ds = j.Owner();
        if (isPch && !j.AsString().isEmpty() && !m_.locateJob(ds, false))
            throw InitError(QStringLiteral("Invalid Job No"));
        if (!isNull(ds, "CCKEY"))
            putQuiet(ds, "CCKEY", QVariant());
    });
    validate(l, "AC_CODE", [this](Field &a) {
        if (!dmAccounts->locateAccount(a.AsString()))
            throw InitError(QStringLiteral("A/c Code does not exist."));
    });
}

void TIvPurchaseDocs::purchaseLineNewRecord(DataSet &ds, bool isPch) {
    F(ds, "SLKEY").SetAsInteger(m_.SlKey);
    putQuiet(ds, "DISC_PER", 0.0);
    // The location rule runs on this write and lets it pass, because the row is a pending insert
    // and has no old location yet.
    F(ds, "LOCKEY").SetAsInteger(isPch ? m_.PrevLocKey : m_.PrevInvLocKey);
    if (m_.SettingInt("ZPRICE") == 1)
        putQuiet(ds, "PRICE", 0.0);
    // The department comes before the job and the job before the cost centre. The rule of DEPTCODE
    // empties a job that is filled, and the rule of JOB_NO empties the cost centre, so another
    // order would wipe the remembered values.
    F(ds, "DEPTCODE").SetAsString(m_.PrevDeptCode());
    if (isPch) {
        m_.OldPkgStock = 0;
        F(ds, "JOB_NO").SetAsString(m_.PrevJobNo());
        F(ds, "CCKEY").SetAsInteger(0);
        putQuiet(ds, "DISC_AMOUNT", 0.0);
        F(ds, "AC_CODE").SetAsString(m_.SettingText("IAC_CODE"));
    }
}

// Before a line is edited or deleted: a purchase line whose source took it stays; what it held is kept.
void TIvPurchaseDocs::purchaseLineGuard(TIvFamily &f, DataSet &ds, bool isPch) {
    if (isPch)
        m_.ValidateOnPCHCancel(I(ds, "PCHKEY"), I(ds, "SLKEY"));
    ensureEditing(f.master());
    // A pending insert has taken nothing from the saved stock yet, so its old quantity, product
    // and location count as 0. For a saved row the old values are kept, and purchaseReturnChecks
    // credits that quantity back: a saved return of 5 with 2 left in stock may be raised to 7.
    const bool fresh = pendingInsert(ds);
    m_.OldPkgStock = fresh ? 0 : ivsql::number(F(ds, "LQUANTITY").OldValue());
    m_.OldProdKey = fresh ? 0 : F(ds, "PRODKEY").OldValue().toInt();
    m_.OldLocKey = fresh ? 0 : F(ds, "LOCKEY").OldValue().toInt();
}

void TIvPurchaseDocs::purchaseLineProduct(TIvFamily &f, Field &p, bool isPch) {
    DataSet &ds = p.Owner();
    DataSet &prod = m_.lineProductHead(
        p, isPch ? QStringLiteral("Cannot change product code.") : kNoProductChange, false);
    put(ds, "CCKEY", F(prod, "CCKEY").Value());
    if (isPch) {
        put(ds, "TAX_CODE", F(prod, "TAX_CODE").Value());
        // The first line of a purchase takes the product's own location. Later lines keep the
        // location that purchaseLineNewRecord gave them.
        if (f.lines().RecordCount() <= 1)
            put(ds, "LOCKEY", F(m_.lookups().cdsProdLocTransL, "LLOCKEY").Value());
        // While this object lives, the rules of PRICE and QUANTITY do not run. They would clear
        // the discounts and test a quantity of 0 against stock and source, although the user has
        // typed neither value.
        Detach quiet(ds, {"PRICE", "QUANTITY"});
        const double price = purchasePriceOf(f, p.AsInteger(), I(ds, "UNITKEY"));
        if (price > 0)
            put(ds, "PRICE", ivmath::at4(price));
        put(ds, "QUANTITY", 0.0);
    } else {
        // The cost is asked for at the date of the return, and the return's own code and key are
        // handed over with it.
        put(ds, "COST",
            m_.GetProdCost(p.AsInteger(), F(f.master(), "PRDATE").AsDateTime(), codeOf(f.master()),
                           I(f.master(), "PRKEY")));
        put(ds, "CAC_CODE", F(prod, "PAC_CODE").Value());
        put(ds, "LOCKEY", m_.PrevInvLocKey);
        put(ds, "AC_CODE", m_.SettingText("PROJECTACCODE"));
    }
    put(ds, "TAX_CODE", IsTaxEnabled ? m_.GetTaxCodeFromProdKey(p.AsInteger()) : QStringLiteral("N/A"));
    if (!m_.ActiveProduct(p.AsInteger()))
        throw InitError(kInactive);
    if (m_.NonStockitem(p.AsInteger()))
        throw InitError(isPch ? QStringLiteral("Non Stock item not allowed in purchase entry.")
                              : QStringLiteral("Non Stock item not allowed in purchase return entry."));
}

void TIvPurchaseDocs::purchaseLineUnit(Field &u, bool isPch) {
    DataSet &ds = u.Owner();
    // An old value of null means that the line gets its first unit, which is no change. After
    // that, a purchase line from an order or a receipt keeps its unit, and so does a return line
    // from a purchase; a line typed by hand may change it.
    const bool changed = !u.OldValue().isNull() && u.OldValue().toInt() != u.AsInteger();
    if (changed && isPch)
        refuseSourceChange(ds, true);
    if (changed && !isPch && !noKey(ds, "PCHKEY"))
        throw InitError(QStringLiteral("Can't change unit."));
    m_.requireProductAndUnit(ds, false);
    put(ds, "LQUANTITY", m_.baseQuantityOf(ds));
}

void TIvPurchaseDocs::purchaseLineLocation(Field &loc, bool isPch) {
    DataSet &ds = loc.Owner();
    // A location can be changed only on a row that is still a pending insert. The second test then
    // covers new rows drawn from a source, whose first location stands.
    if (!pendingInsert(ds))
        throw InitError(isPch ? kNoLocationChange : QStringLiteral("Cannot change Location."));
    const bool changed = !loc.OldValue().isNull() && loc.OldValue().toInt() != loc.AsInteger();
    if (changed && isPch)
        refuseSourceChange(ds, false);
    if (changed && !isPch && !noKey(ds, "PCHKEY"))
        throw InitError(QStringLiteral("Cannot change Location! Downloaded from Purchase"));
}

void TIvPurchaseDocs::purchaseLineQuantity(TIvFamily &f, Field &q, bool isPch) {
    DataSet &ds = q.Owner();
    put(f.master(), "DISC_AMOUNT", 0.0);
    put(ds, "DISC_PER", 0.0);
    if (q.AsFloat() < 0)
        throw InitError(kNegativeQty);
    m_.requireProductAndUnit(ds, false);
    double factor = 1;
    m_.locateUnit(I(ds, "UNITKEY"), factor);
    m_.nLMFactor = factor;
    // Must be written before the checks: purchaseQuantityChecks reads LQUANTITY as this line's
    // share of what is taken from the order. 3 in a unit of factor 12 count as 36.
    put(ds, "LQUANTITY", q.AsFloat() * factor);
    if (isPch) {
        purchaseQuantityChecks(ds, factor);
    } else {
        purchaseReturnChecks(ds, factor);
    }
}

void TIvPurchaseDocs::purchaseLinePrice(TIvFamily &f, Field &p, bool isPch) {
    DataSet &ds = p.Owner();
    put(f.master(), "DISC_AMOUNT", 0.0);
    // A zero price is refused only while ZPRICE is 0. With ZPRICE at 1 new lines even start at a
    // price of 0, so the two places must agree on the setting.
    const bool zeroRefused = p.AsCurrency() == Currency() && m_.SettingInt("ZPRICE") == 0;
    if (!isPch && zeroRefused)
        throw InitError(QStringLiteral("Zero Price is not allowed !!"));
    if (p.AsCurrency() < Currency())
        throw InitError(kNegativePrice);
    if (isPch && zeroRefused)
        throw InitError(QStringLiteral("Zero Price is not allowed !!"));
    // Cleared last, so a refused price leaves the line's discount alone. The rule of DISC_PER runs
    // on this write and sets the discount amount to 0 as well.
    put(ds, "DISC_PER", 0.0);
}

void TIvPurchaseDocs::purchaseLineDepartment(Field &dept, bool isPch) {
    DataSet &ds = dept.Owner();
    // Only the purchase insists that the department exists, and an empty one passes. The list is
    // opened here if no other code has opened it yet.
    if (isPch && !dept.AsString().isEmpty()) {
        DataSet &depts = dmAccounts->cdsDeptL;
        if (!depts.Active())
            depts.Open();
        if (!depts.Locate(QStringLiteral("DEPTCODE"), dept.AsString()))
            throw InitError(QStringLiteral("Invalid Department"));
    }
    if (!empty(ds, "JOB_NO"))
        putQuiet(ds, "JOB_NO", QString());
    if (!isNull(ds, "CCKEY"))
        putQuiet(ds, "CCKEY", QVariant());
}

// The purchase's and the purchase return's charge rules.
void TIvPurchaseDocs::purchaseSideChargeRules(TIvFamily &f, bool isPch) {
    DataSet &c = f.charges();
    c.AddCalcField(QStringLiteral("amountBC"), FieldType::Float);
    c.AddLookupField(QStringLiteral("ac_code"), FieldType::String, 8, nullptr, {}, {}, {});
    c.OnCalcFields = [](DataSet &ds) {
        // The charge is converted at its own rate and rounded to the base currency: 25 at a rate
        // of 3.6725 is 91.8125, which is kept as 91.81 with two decimals.
        setMoney(F(ds, "amountBC"),
                 RoundN(M(ds, "AMOUNT") * N(ds, "CONV_RATE"), dmAccounts->AC_BaseCurrencyDecimals()));
    };
    c.BeforeInsert = [this, &f](DataSet &) { m_.chargeLineNumber(f); };
    c.BeforeEdit = [this, &f](DataSet &) { ensureEditing(f.master()); };
    c.BeforeDelete = [this, &f](DataSet &) { ensureEditing(f.master()); };
    c.OnNewRecord = [this, &f, isPch](DataSet &ds) { purchaseChargeNewRecord(f, ds, isPch); };
    validate(c, "CHARGEKEY", [this](Field &k) { m_.chargeTaxCode(k, false); });
    validate(c, "CURRENCY_CODE", [this, &f](Field &code) {
        F(code.Owner(), "CONV_RATE").SetAsFloat(m_.defaultRate(f, code.AsString()));
    });
    validate(c, "AMOUNT", [](Field &a) {
        if (a.AsCurrency() < Currency())
            throw InitError(kNegativeAmount);
    });
    validate(c, "DEPTCODE", [](Field &d) {
        if (!empty(d.Owner(), "JOB_NO"))
            putQuiet(d.Owner(), "JOB_NO", QString());
    });
    // On a purchase the sum of the charges goes into the header first, where the rule of
    // TOTCHARGEBC renews the cost factor, and the totals follow. On a return the header's charge
    // total is not written here.
    f.chargeTotals = [this, &f, isPch] {
        if (isPch) {
            ensureEditing(f.master());
            put(f.master(), "TOTCHARGEBC", SumField(F(f.charges(), "amountBC")));
            CalcPchTotal();
        } else {
            CalcPRTotal();
        }
    };
    c.AfterPost = [&f](DataSet &) { f.chargeTotals(); };
    c.AfterDelete = c.AfterPost;
}

void TIvPurchaseDocs::purchaseChargeNewRecord(TIvFamily &f, DataSet &ds, bool isPch) {
    F(ds, "SLKEY").SetAsInteger(m_.SlKey);
    // The currency is set before the rate, because the currency's rule writes a default rate. The
    // header's actual rate then replaces it, so a rate typed for the document also holds for a new
    // charge in the same currency.
    F(ds, "CURRENCY_CODE").SetValue(F(f.master(), "CURRENCY_CODE").Value());
    F(ds, "CONV_RATE").SetValue(F(f.master(), "CONV_RATE").Value());
    // A new charge does not count as owed to the supplier until the user says so.
    F(ds, "PAIDTOSUP").SetAsString(QStringLiteral("N"));
    if (isPch)
        F(ds, "TAX_CODE").SetAsString(QStringLiteral("N/A"));
}

// The header rules only a purchase has: its dates, the supplier's fill, the consignment, the costing guard.
void TIvPurchaseDocs::InitPurchaseHeaderRules() {
    // Binds what a purchase has beyond the rules it shares with the return. The dates follow one
    // another, the supplier brings his terms, and the consignment number ties the purchase to its
    // costing, which closes it for further edits.
    DataSet &h = cdsPchMas;
    // The goods came on the earliest date of the goods received the purchase draws from; without those the
    // received, invoice and due dates the purchase date gave move with it, and a date the user set stays.
    validate(h, "PCHDATE", [this](Field &d) {
        DataSet &ds = d.Owner();
        m_.refuseDateOutsideYear(d.AsDate());
        dmAccounts->FollowRateToDate(d);
        // The date found in the goods received is written quietly, since the rule of GRVDATE would
        // look up the same date again to test it.
        if (const QDateTime received = linkedGRVDate(); received.isValid())
            putQuiet(ds, "GRVDATE", received);
        else
            followDate(d, "GRVDATE", 0, true);
        followDate(d, "INVDATE", 0, true);
        // The due date moves with the purchase date by the credit days: with 30 days, 10 June
        // gives 10 July.
        followDate(d, "DUEDATE", I(ds, "CRDAYS"), true);
    });
    validate(h, "GRVDATE", [this](Field &d) {
        m_.refuseDateOutsideYear(d.AsDate());
        const QDateTime earliest = GetMinGRVDate();
        // A date that is too late is not refused. The user is told, and the earliest date takes
        // its place, written quietly so that this rule does not run a second time.
        if (earliest.isValid() && d.AsDateTime() > earliest) {
            Tell(QStringLiteral("GRV date cannot be greater than purchase date!"), mtInformation);
            putQuiet(d.Owner(), "GRVDATE", earliest);
        }
    });
    validate(h, "AC_CODE", [this](Field &a) {
        DataSet &ds = a.Owner();
        // Repeats the check of the invoice number, because the same number may be free under one
        // supplier and taken under another.
        if (!m_.Downloading && purchaseReferenceTaken("INVNO", S(ds, "INVNO")))
            throw InitError(QStringLiteral("Purchase against this Invoice No is already entered."));
        const std::optional<TIvShared::TIvParty> party = m_.partyOf(a.AsString());
        // The account is no known party but may still exist in the chart. Its name then goes into
        // the narration, and the supplier's terms are left as they are.
        if (!party) {
            const QVariant name = ivsql::value(
                AcctDataConnection(), QStringLiteral("SELECT AC_NAME FROM ACMASTER WHERE AC_CODE = :A"),
                {{QStringLiteral("A"), a.AsString()}});
            if (name.isValid())
                m_.setNarrationName(famPch, name.toString());
            return;
        }
        if (party->restricted)
            throw InitError(kRestricted);
        m_.fillNarration(famPch, *party, false);
        put(ds, "DISC_PER", party->discount);
        // The supplier's credit days are taken only when the header has none, so terms typed for
        // this purchase survive. Writing them runs their rule, which moves the due date.
        if (I(ds, "CRDAYS") == 0)
            put(ds, "CRDAYS", party->creditDays);
        const QString currency = party->currency.isEmpty() ? dmAccounts->AC_BaseCurrency() : party->currency;
        put(ds, "CURRENCY_CODE", currency);
    });
    validate(h, "CONSNO", [](Field &c) {
        const QString no = c.AsString().trimmed();
        if (no.isEmpty())
            return;
        // A costing with a journal number above 0 counts as posted, and its consignment takes no
        // further purchase. The query returns a constant, so a valid value says no more than that
        // a row was found.
        if (ivsql::value(AcctDataConnection(),
                         QStringLiteral("SELECT FIRST 1 1 FROM I_COST WHERE trim(CONSNO) = :C AND JVNO > 0"),
                         {{QStringLiteral("C"), no}})
                .isValid())
            throw InitError(QStringLiteral("Consignment no ") + no + QStringLiteral(" already posted "));
    });
    // A purchase whose consignment was costed can no longer be edited (an administrator may).
    const auto guard = h.BeforeEdit;
    // The shared guard runs first, so what it refuses stays refused for an administrator too. The
    // line and charge events put the header into edit through ensureEditing, which brings them
    // past this check as well when the header is not in edit yet.
    h.BeforeEdit = [guard](DataSet &ds) {
        guard(ds);
        const QString no = S(ds, "CONSNO").trimmed();
        if (IsAdminUser || pendingInsert(ds) || no.isEmpty())
            return;
        if (ivsql::value(
                AcctDataConnection(),
                QStringLiteral("SELECT FIRST 1 1 FROM I_COSTDET D JOIN I_COST M ON M.COSTKEY = D.COSTKEY "
                               "WHERE trim(M.CONSNO) = :C"),
                {{QStringLiteral("C"), no}})
                .isValid())
            throw InitError(QStringLiteral("Cannot Edit! Costing already done for this purchase"));
    };
}

// The earliest date of the goods received the purchase's saved lines take from, when it is not before the
// year's start; invalid otherwise.
QDateTime TIvPurchaseDocs::linkedGRVDate() {
    // Reads the lines in the database, so a line not written yet has no say in the date.
    const QVariant min = ivsql::value(
        AcctDataConnection(),
        QStringLiteral(
            "SELECT min(G.GRVDATE) FROM I_GRVMAS G WHERE G.GRVKEY IN (SELECT D.GRVKEY FROM I_PCHDET D "
            "WHERE D.PCHKEY = :K AND D.GRVKEY > 0)"),
        {{QStringLiteral("K"), I(cdsPchMas, "PCHKEY")}});
    // min() over no rows still returns one row, holding null, so a valid value has to be tested
    // for null as well before its date is used.
    if (min.isValid() && !min.isNull() && min.toDateTime() >= dmAccounts->AC_TrStDate())
        return min.toDateTime();
    return {};
}

// The linked goods received's earliest date, else the purchase's GRVDATE, else its PCHDATE.
QDateTime TIvPurchaseDocs::GetMinGRVDate() {
    DataSet &h = cdsPchMas;
    if (const QDateTime received = linkedGRVDate(); received.isValid())
        return received;
    return isNull(h, "GRVDATE") ? F(h, "PCHDATE").AsDateTime() : F(h, "GRVDATE").AsDateTime();
}

// Another purchase of the header's supplier, not cancelled, with the same supplier invoice or reference.
bool TIvPurchaseDocs::purchaseReferenceTaken(const char *column, const QString &value) {
    // An empty number is no duplicate, so any count of purchases may go without one.
    if (value.trimmed().isEmpty())
        return false;
    // The column name is compared and not put into the SQL: INVNO picks the first statement, and
    // any other name checks REFNO. The purchase itself is left out by its key so that it can be
    // saved again, and a status of null counts as active.
    const QString sql = QLatin1String(column) == QLatin1String("INVNO")
                            ? QStringLiteral(
                                  "SELECT 1 FROM I_PCHMAS WHERE AC_CODE = :A AND INVNO = :V AND "
                                  "PCHKEY <> :K AND coalesce(TRAN_STATUS, 'A') <> 'C'")
                            : QStringLiteral(
                                  "SELECT 1 FROM I_PCHMAS WHERE AC_CODE = :A AND REFNO = :V AND "
                                  "PCHKEY <> :K AND coalesce(TRAN_STATUS, 'A') <> 'C'");
    return ivsql::value(AcctDataConnection(), sql,
                        {{QStringLiteral("A"), S(cdsPchMas, "AC_CODE")},
                         {QStringLiteral("V"), value},
                         {QStringLiteral("K"), I(cdsPchMas, "PCHKEY")}})
        .isValid();
}

// A purchase line's quantity: the maximum-level warning and what remains of its order or received line.
void TIvPurchaseDocs::purchaseQuantityChecks(DataSet &ds, double factor) {
    DataSet &prod = m_.productsL();
    const double max = N(prod, "LMAXLEVEL");
    // This only warns, and a maximum of 0 means that none was set. With 480 in stock and a maximum
    // of 500, a quantity of 20 base units passes silently and 21 brings the warning. The product
    // lookup must stand on the line's product here.
    if (max > 0 && N(ds, "QUANTITY") * factor + m_.GetProdStock(I(ds, "PRODKEY")) > max)
        Tell(QStringLiteral("Stock falls ahead of Maximum level (") + TIvShared::figure(max) +
                 QLatin1Char(' ') + QLatin1Char('"') + S(prod, "LLOWERUNIT") + QStringLiteral("\"). !!"),
             mtWarning);
    const qint32 self = I(cdsPchMas, "PCHKEY");
    if (!noKey(ds, "POKEY")) {
        // A line drawn from an order: the order line must still exist, and the purchases of it (the
        // other documents', this one's other lines and this line) stay within the quantity ordered, all
        // in base units. What goods received took of the order is checked below, with the balance.
        const qint32 key = I(ds, "POKEY"), sl = I(ds, "POSLKEY");
        const QVariantList order = ivsql::row(
            AcctDataConnection(),
            QStringLiteral(
                "SELECT %1, (SELECT coalesce(sum(%2), 0) FROM I_PCHDET P JOIN I_PCHMAS PM ON PM.PCHKEY = "
                "P.PCHKEY LEFT JOIN I_UNIT UP ON UP.UNITKEY = P.UNITKEY WHERE PM.TRAN_STATUS = 'A' AND "
                "P.POKEY "
                "= A.POKEY AND P.POSLKEY = A.SLKEY AND P.PCHKEY <> :X) FROM I_PODET A LEFT JOIN I_UNIT U ON "
                "U.UNITKEY = A.UNITKEY WHERE A.POKEY = :K AND A.SLKEY = :S")
                .arg(base("A", "U"), base("P", "UP")),
            {{QStringLiteral("K"), key}, {QStringLiteral("S"), sl}, {QStringLiteral("X"), self}});
        // No row means that the order line the purchase was drawn from no longer exists.
        if (order.isEmpty())
            throw InitError(QStringLiteral("Purchase Order not found."));
        // Three parts in base units: other active purchases, the other lines of this one, and the
        // line being typed. On an order line of 100, with 40 purchased elsewhere and 30 on another
        // line here, 30 passes and 35 makes 105 and is refused.
        const double purchased =
            ivsql::number(order.at(1)) + takenInEntry(ds, "POKEY", "POSLKEY", key, sl) + N(ds, "LQUANTITY");
        if (purchased > ivsql::number(order.at(0)) + 1e-9)
            throw InitError(QStringLiteral("Quantity greater than Purchase Order quantity"));
    }
    // The nearest source sets the limit: a line with a received line is held to that line's
    // balance, otherwise to the order line's. A line with neither key passes, because
    // refuseBeyondSource returns at once when the key is missing.
    if (!noKey(ds, "GRVKEY"))
        refuseBeyondSource(ds, TIvSource::ReceivedLine, "GRVKEY", "GRVSLKEY", self,
                           QStringLiteral("Only %1 quantity can be received"));
    else
        refuseBeyondSource(ds, TIvSource::OrderLine, "POKEY", "POSLKEY", self,
                           QStringLiteral("Only %1 quantity can be received "));
}

// A purchase return's quantity: the stock at the location, the stock-level warnings, and what remains
// of the purchase line it returns.
void TIvPurchaseDocs::purchaseReturnChecks(DataSet &ds, double factor) {
    const qint32 prod = I(ds, "PRODKEY"), loc = I(ds, "LOCKEY");
    if (I(m_.productsL(), "NONSTOCK") != 1) {
        if (!m_.locateProductLocation(prod, loc))
            throw InitError(kNotInLocation);
        // The saved quantity can be credited back only to the place it was taken from. Once the
        // product or the location differs from the saved row's, nothing is credited.
        if (prod != m_.OldProdKey || loc != m_.OldLocKey)
            m_.OldPkgStock = 0;
        const double atLoc = m_.GetProdLocStock(prod, loc);
        const double total = m_.GetProdStock(prod);
        const double wanted = N(ds, "QUANTITY") * factor;
        // The saved row's quantity is added to what the location holds. With 2 left and 5 saved, 7
        // is allowed and 8 is refused, as 2 is less than 8 - 5. The check applies only while
        // NSTOCK is 0.
        if (m_.SettingInt("NSTOCK") == 0 && atLoc < wanted - m_.OldPkgStock) {
            // Puts the unit lookup on the line's unit, so that the message names the right one.
            // The limit in the message is converted into that unit.
            m_.locateUnit(I(ds, "UNITKEY"), factor);
            throw InitError(QStringLiteral("Sorry! Maximum possible issues for ") + S(ds, "PRODDESC") +
                            QStringLiteral("\n\r from this Location is only ") +
                            TIvShared::figure((m_.OldPkgStock + atLoc) / factor) + QStringLiteral(" \"") +
                            S(m_.lookups().cdsUnitL, "UNITDESC") + QStringLiteral("\"."));
        }
        // The product lookup is placed on this product again before the warnings read its levels.
        // They are given the stock as it will be: 20 in all, less 8 wanted, plus 5 already taken
        // by the saved row, is 17.
        m_.locateProduct(prod);
        m_.stockLevelWarnings(m_.productsL(), total - (wanted - m_.OldPkgStock));
    }
    refuseBeyondSource(ds, TIvSource::PurchaseLine, "PCHKEY", "PCHSLKEY", I(cdsPRMas, "PRKEY"),
                       QStringLiteral("Only %1 quantity can be returned"));
}

// ---- entering a purchase or return: the pickers and their checks
// -----------------------------------------------------------------------

void TIvPurchaseDocs::CheckPurchaseLineDelete() {
    // Applies to the last row left when it was drawn from an order; a last row typed by hand may
    // go.
    DataSet &l = cdsPchDet;
    if (l.Active() && l.RecordCount() == 1 && !noKey(l, "POKEY"))
        throw InitError(QStringLiteral(
            "Deleting all items downloaded from PO not allowed!, Change the quantity to Zero"));
}

void TIvPurchaseDocs::CheckPurchaseForReturn() {
    DataSet &h = cdsPRMas;
    if (noKey(h, "PCHKEY"))
        throw InitError(QStringLiteral("Select Purchase No. and continue."));
    // The status is read from the database at this moment, so a purchase cancelled after it was
    // picked is noticed.
    const QVariant status = ivsql::value(AcctDataConnection(),
                                         QStringLiteral("SELECT TRAN_STATUS FROM I_PCHMAS WHERE PCHKEY = :K"),
                                         {{QStringLiteral("K"), I(h, "PCHKEY")}});
    if (status.toString() == QLatin1String("C"))
        throw InitError(QStringLiteral("Selected Purchase entry already cancelled."));
}

void TIvPurchaseDocs::TakePurchaseForReturn(qint32 pchKey, const QString &acCode) {
    DataSet &h = cdsPRMas;
    ensureEditing(h);
    F(h, "PCHKEY").SetAsInteger(pchKey);
    // The supplier is written only when he differs, since the write runs his rule again: the
    // restricted check, the narration and the currency.
    if (!acCode.isEmpty() && S(h, "AC_CODE") != acCode)
        F(h, "AC_CODE").SetAsString(acCode);
}

QString TIvPurchaseDocs::PurchaseForReturnSearchSql(qint32 finYrCode) {
    // Purchases of earlier years are listed as well as those of the given year, so goods bought in
    // a past year can still be returned.
    return QStringLiteral(
               "select PchM.pchno,pchm.AC_code,acmaster.ac_name, "
               "PchM.amount,PchM.refno,PchM.invno,PchM.ConsNo, "
               "pchm.pchkey from i_pchmas PchM inner join acmaster on pchm.ac_code=acmaster.ac_code Where "
               "PchM.Fin_Yr_Code<=%1 order by PchM.pchno")
        .arg(finYrCode);
}

QString TIvPurchaseDocs::CostingSearchSql(qint32 finYrCode) {
    return QStringLiteral(
               "select a.consno,a.consdate,a.ac_code,b.ac_name,a.amount,a.jvno, a.costkey from i_cost a "
               "inner "
               "join acmaster b on a.ac_code=b.ac_code where fin_yr_code=%1")
        .arg(finYrCode);
}

QString TIvPurchaseDocs::ConsignmentPickSql(qint32 finYrCode) {
    // Lists the purchases of this one year whose consignment has no costing yet. The inner select
    // must leave out nulls: with a single null in the list, NOT IN is not true for any row, and
    // the pick list would come up empty.
    return QStringLiteral(
               "select PchM.consno, "
               "PchM.pchno,PchM.invno,pchm.AC_code,acmaster.ac_name,PchM.amount,PchM.refno "
               "from i_pchmas PchM inner join acmaster on (PchM.ac_code=acmaster.ac_code) Where "
               "PchM.Fin_Yr_Code=%1 and pchm.consno not in (select consno from i_cost where consno is not "
               "null) ")
        .arg(finYrCode);
}
