// The sales return family, the invoice a return is made against, and the copies of an invoice into a
// return or into a new invoice. A return's
// lines follow the invoice's arithmetic with amounts kept to the currency's decimals; a line taken from
// an invoice line may return at most what that line still holds, counted in base units over every return.
#include "I_InvLkpDataModule.h"
#include "IvCopy.h"
#include "IvRules.h"
#include "IvSalesDocs.h"
#include "IvShared.h"
#include "platform/sys/Questions.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/db/Database.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionState.h"

#include <QSet>

#include <cmath>

using namespace ivrules;

// Holds a sales return together through dataset events: a value entered in a header, line or
// charge field runs its rule, which throws InitError to refuse it or writes the fields that depend
// on it. Lines and charges about to change pass through srLinesChanging, and once posted they lead
// to CalcSRTotal, whose rewriting of AMOUNT runs the document discount's rule again. The invoice
// copies hand closures to runCopy and write many fields through the same rules, so the order of
// their writes matters. This wiring must be in place before the datasets are used.
void TIvSalesDocs::InitSalesReturnRules() {
    DataSet &h = cdsSalRetMas;
    for (const char *n : {"netamount", "totalamount", "subtotal"})
        h.AddCalcField(QLatin1String(n), FieldType::Float);
    h.AddCalcField(QStringLiteral("actype"), FieldType::String, 1);
    h.AddLookupField(QStringLiteral("acname"), FieldType::String, 100, &dmAccounts->cdsAcmasterL,
                     QStringLiteral("AC_CODE"), QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME"));
    h.BeforeInsert = [this](DataSet &ds) { cdsSalRetMasBeforeInsert(ds); };
    h.BeforeEdit = [this](DataSet &ds) { cdsSalRetMasBeforeEdit(ds); };
    h.BeforePost = [this](DataSet &ds) { cdsSalRetMasBeforePost(ds); };
    h.OnNewRecord = [this](DataSet &ds) { cdsSalRetMasNewRecord(ds); };
    h.OnCalcFields = [this](DataSet &ds) { cdsSalRetMasCalcFields(ds); };
    validate(h, "SRDATE", [this](Field &f) { cdsSalRetMasSRDATEValidate(f); });
    validate(h, "AC_CODE", [this](Field &f) { cdsSalRetMasAC_CODEValidate(f); });
    validate(h, "SALESMAN_CODE", [this](Field &f) { cdsSalRetMasSALESMAN_CODEValidate(f); });
    validate(h, "CURRENCY_CODE", [this](Field &f) { cdsSalRetMasCURRENCY_CODEValidate(f); }).OnChange =
        [this](Field &f) { cdsSalRetMasCURRENCY_CODEChange(f); };
    validate(h, "DISC_PER", [this](Field &f) { cdsSalRetMasDISC_PERValidate(f); });
    // AMOUNT shares the percentage's rule, so a new line total works out DISC_AMOUNT afresh from
    // the percentage already held.
    validate(h, "AMOUNT", [this](Field &f) { cdsSalRetMasDISC_PERValidate(f); });
    validate(h, "DISC_AMOUNT", [this](Field &f) { cdsSalRetMasDISC_AMOUNTValidate(f); });

    DataSet &l = cdsSalRetDet;
    l.AddCalcField(QStringLiteral("amount"), FieldType::Float);
    l.AddCalcField(QStringLiteral("netamount"), FieldType::Float);
    m_.addLineLookups(l, TIvShared::CostCentre::Carried);
    l.BeforeInsert = [this](DataSet &ds) { cdsSalRetDetBeforeInsert(ds); };
    l.BeforeEdit = [this](DataSet &ds) { cdsSalRetDetBeforeEdit(ds); };
    l.BeforeDelete = [this](DataSet &ds) { cdsSalRetDetBeforeDelete(ds); };
    l.AfterPost = [this](DataSet &ds) { cdsSalRetDetAfterPost(ds); };
    // A deleted line changes the totals just as a posted one does, so both events share one
    // handler.
    l.AfterDelete = [this](DataSet &ds) { cdsSalRetDetAfterPost(ds); };
    l.OnNewRecord = [this](DataSet &ds) { cdsSalRetDetNewRecord(ds); };
    l.OnCalcFields = [this](DataSet &ds) { m_.lineCalc(famSalRet, ds); };
    validate(l, "PRODKEY", [this](Field &f) { cdsSalRetDetPRODKEYValidate(f); });
    validate(l, "LOCKEY", [this](Field &f) { cdsSalRetDetLOCKEYValidate(f); });
    validate(l, "UNITKEY", [this](Field &f) { cdsSalRetDetUNITKEYValidate(f); });
    validate(l, "QUANTITY", [this](Field &f) { cdsSalRetDetQUANTITYValidate(f); });
    validate(l, "PRICE", [this](Field &f) { cdsSalRetDetPRICEValidate(f); });
    validate(l, "DISC_PER", [this](Field &f) { cdsSalRetDetDISC_PERValidate(f); });
    validate(l, "DISC_AMOUNT", [this](Field &f) { cdsSalRetDetDISC_AMOUNTValidate(f); });
    validate(l, "DEPTCODE", [this](Field &f) { cdsSalRetDetDEPTCODEValidate(f); });
    validate(l, "JOB_NO", [this](Field &f) { cdsSalRetDetJOB_NOValidate(f); });

    // These two callbacks let the shared code behind m_ bring the return's totals up to date
    // without knowing its datasets.
    famSalRet.lineTotals = [this] { CalcSRTotal(); };
    famSalRet.chargeTotals = [this] { cdsSalRetAccAfterPost(cdsSalRetAcc); };

    DataSet &c = cdsSalRetAcc;
    c.AddLookupField(QStringLiteral("ac_code"), FieldType::String, 8, nullptr, {}, {}, {});
    c.BeforeInsert = [this](DataSet &ds) { cdsSalRetAccBeforeInsert(ds); };
    c.BeforeEdit = [this](DataSet &ds) { cdsSalRetAccBeforeEdit(ds); };
    c.BeforeDelete = [this](DataSet &ds) { cdsSalRetAccBeforeEdit(ds); };
    c.AfterPost = [this](DataSet &ds) { cdsSalRetAccAfterPost(ds); };
    c.AfterDelete = [this](DataSet &ds) { cdsSalRetAccAfterPost(ds); };
    c.OnNewRecord = [this](DataSet &ds) { cdsSalRetAccNewRecord(ds); };
    validate(c, "CHARGEKEY", [this](Field &f) { cdsSalRetAccCHARGEKEYValidate(f); });
    validate(c, "AMOUNT", [this](Field &f) { cdsSalRetAccAMOUNTValidate(f); });
    validate(c, "DEPTCODE", [this](Field &f) { cdsSalRetAccDEPTCODEValidate(f); });

    for (DataSet::Event *e :
         {&cdsSalRetAddlNarr.BeforeInsert, &cdsSalRetAddlNarr.BeforeEdit, &cdsSalRetAddlNarr.BeforeDelete})
        *e = [this](DataSet &ds) { cdsSalRetAddlNarrBeforeInsert(ds); };
}

// ---- header -----------------------------------------------------------------------------------------------

void TIvSalesDocs::CalcSRTotal() {
    m_.calcFamilyTotals(famSalRet);
}

void TIvSalesDocs::cdsSalRetMasBeforeInsert(DataSet &) {
    dmAccounts->GetTranControlDefaults(11);
}

void TIvSalesDocs::cdsSalRetMasNewRecord(DataSet &ds) {
    // The salesman's department remembered from an earlier return must not reach this one; the
    // SALESMAN_CODE rule fills it again.
    m_.salesmanDept_ = {};
    F(ds, "VERIFIED").SetAsString(QStringLiteral("N"));
    put(ds, "DISC_PER", 0.0);
    TIvShared::newHeaderTax(ds, true);
    F(ds, "REFNO").SetAsString(QString());
    F(ds, "NARRATION").SetAsString(QString());
}

void TIvSalesDocs::cdsSalRetMasCalcFields(DataSet &ds) {
    m_.salesHeaderCalc(famSalRet, ds);
    F(ds, "actype").SetAsString(partyAcType(S(ds, "AC_CODE")));
}

// Remembers the type of the last party asked for, since the calculated fields and the discount
// warning ask again and again. The lookup runs only when the code differs from the remembered one,
// and an empty code gives an empty type without a lookup.
QString TIvSalesDocs::partyAcType(const QString &party) {
    if (party != srAcTypeOf_) {
        srAcTypeOf_ = party;
        srAcType_ = party.isEmpty() ? QString() : dmAccounts->GetAcType(party);
    }
    return srAcType_;
}

void TIvSalesDocs::cdsSalRetMasBeforeEdit(DataSet &) {
    m_.headerEditGuard(famSalRet, true, true, true);
}

void TIvSalesDocs::cdsSalRetMasBeforePost(DataSet &) {
    // The closed period is tested first, so a refused return is not recalculated. The totals are
    // then worked out once more, so that what is saved agrees with the lines and charges.
    m_.refuseClosedPeriod(famSalRet);
    CalcSRTotal();
}

void TIvSalesDocs::cdsSalRetMasSRDATEValidate(Field &f) {
    m_.refuseDateOutsideYear(f.AsDate());
    dmAccounts->FollowRateToDate(f);
}

// Brings the party's terms into the header: narration, discount, currency and price type. A code
// that partyOf does not find changes nothing and is not refused here, while a restricted party is
// refused before any field is written.
void TIvSalesDocs::cdsSalRetMasAC_CODEValidate(Field &f) {
    DataSet &h = f.Owner();
    const std::optional<TIvShared::TIvParty> party = m_.partyOf(f.AsString());
    if (!party)
        return;
    if (party->restricted)
        throw InitError(kRestricted);
    m_.fillNarration(famSalRet, *party, false);
    put(h, "DISC_PER", party->discount);
    // Only a currency other than the return's is written: its rule would set the party's discount back.
    const QString currency = party->currency.isEmpty() ? dmAccounts->AC_BaseCurrency() : party->currency;
    if (currency != S(h, "CURRENCY_CODE"))
        put(h, "CURRENCY_CODE", currency);
    // The price type picks the list price when a line's unit is entered. Lines already priced are
    // not touched here.
    F(h, "PTYPEKEY").SetAsInteger(m_.partyPriceType(*party));
}

void TIvSalesDocs::cdsSalRetMasSALESMAN_CODEValidate(Field &f) {
    if (f.AsString().isEmpty())
        return;
    DataSet &salesmen = dmAccounts->cdsSalesmanL;
    if (!salesmen.Active())
        salesmen.Open();
    // The salesman's department becomes the default that new lines take from PrevDeptCode. A code
    // not in the list leaves the earlier default standing.
    if (salesmen.Locate(QStringLiteral("SALESMAN_CODE"), f.AsString())) {
        m_.SetPrevDeptCode(S(salesmen, "DEPTCODE"));
        m_.salesmanDept_ = {&famSalRet, m_.PrevDeptCode()};
    }
}

void TIvSalesDocs::cdsSalRetMasCURRENCY_CODEValidate(Field &f) {
    DataSet &h = f.Owner();
    const QString code = f.AsString();
    // Choosing a currency replaces whatever rate the header held, so code that wants a particular
    // rate must write CONV_RATE after CURRENCY_CODE, as copyInvoiceHeader does.
    F(h, "CONV_RATE").SetAsFloat(m_.defaultRate(famSalRet, code));
    put(h, "DISC_PER", 0.0);
}

void TIvSalesDocs::cdsSalRetMasCURRENCY_CODEChange(Field &) {
    m_.roundToCurrency(famSalRet, true, true);
}

// The return's document discount: the percentage of AMOUNT + CHARGEAMOUNT, or an amount of AMOUNT alone.
void TIvSalesDocs::cdsSalRetMasDISC_PERValidate(Field &f) {
    DataSet &h = f.Owner();
    // A discount entered takes a charge being typed with it; AMOUNT rewritten by the totals as a line is
    // typed leaves the line being typed.
    if (f.FieldName() != QLatin1String("AMOUNT") && cdsSalRetAcc.Active() && cdsSalRetAcc.IsEditing())
        cdsSalRetAcc.Post();
    // The rule serves both DISC_PER and AMOUNT, so this tests whichever field set it off; further
    // down the percentage is read from the header, not from f.
    if (f.AsFloat() < 0)
        throw InitError(kNegativeDiscount);
    const double amount = M(h, "AMOUNT");
    // With nothing to discount the amount is cleared but the percentage stays, ready to be applied
    // when AMOUNT is no longer zero.
    if (amount == 0) {
        putQuiet(h, "DISC_AMOUNT", 0.0);
        return;
    }
    // Entered, not when a total rewrites AMOUNT: a kept percentage would warn on every line change.
    if (f.FieldName() == QLatin1String("DISC_PER"))
        srPartyDiscountWarning(h, N(h, "DISC_PER"));
    // The two discount fields follow each other, so the partner is written with putQuiet rather
    // than put. With AMOUNT 1000 and CHARGEAMOUNT 200, 5 percent is taken of 1200 and gives 60.
    putQuiet(h, "DISC_AMOUNT",
             money(ivmath::documentDiscountOfPercent(amount + M(h, "CHARGEAMOUNT"), N(h, "DISC_PER"),
                                                     m_.docDecimals(famSalRet))));
}

void TIvSalesDocs::cdsSalRetMasDISC_AMOUNTValidate(Field &f) {
    DataSet &h = f.Owner();
    if (cdsSalRetAcc.Active() && cdsSalRetAcc.IsEditing())
        cdsSalRetAcc.Post();
    if (f.AsCurrency() < Currency())
        throw InitError(kNegativeDiscount);
    const double amount = M(h, "AMOUNT");
    // A percentage of a zero AMOUNT cannot be worked out, so DISC_PER keeps its value.
    if (amount == 0)
        return;
    // Charges are left out in this direction: with AMOUNT 1000 and CHARGEAMOUNT 200, an entered
    // discount of 60 becomes 6 percent.
    const double percent = ivmath::documentPercentOfDiscount(amount, f.AsCurrency().toDouble());
    srPartyDiscountWarning(h, percent);
    putQuiet(h, "DISC_PER", percent);
}

// Warns only, so the discount entered still stands. Only account types R and P are checked, and a
// party discount of 0 counts as no limit. With a party discount of 5, entering 5 passes silently
// and 6 brings the message.
void TIvSalesDocs::srPartyDiscountWarning(DataSet &h, double percent) {
    const QString type = partyAcType(S(h, "AC_CODE"));
    if (type != QLatin1String("R") && type != QLatin1String("P"))
        return;
    if (const std::optional<TIvShared::TIvParty> party = m_.partyOf(S(h, "AC_CODE"));
        party && party->discount > 0 && percent > party->discount)
        Tell(QStringLiteral("Discount Limit for this Party is exceeded."), mtWarning);
}

// ---- lines ------------------------------------------------------------------------------------------------

void TIvSalesDocs::cdsSalRetDetBeforeInsert(DataSet &) {
    m_.lineMemory(famSalRet, m_.PrevInvLocKey);
}

void TIvSalesDocs::cdsSalRetDetNewRecord(DataSet &ds) {
    F(ds, "SLKEY").SetAsInteger(m_.SlKey);
    // A quantity of 0 is written only when the ZQTY setting is 1; otherwise this event leaves
    // QUANTITY alone.
    if (m_.SettingInt("ZQTY") == 1)
        put(ds, "QUANTITY", 0.0);
    put(ds, "PRICE", 0.0);
    put(ds, "DISC_AMOUNT", 0.0);
    m_.OldPkgStock = 0;
    put(ds, "DEPTCODE", m_.PrevDeptCode());
    if (cdsSalRetMas.Active())
        TIvShared::newHeaderTax(cdsSalRetMas, false);
}

void TIvSalesDocs::cdsSalRetDetPRODKEYValidate(Field &f) {
    DataSet &ds = f.Owner();
    DataSet &h = cdsSalRetMas;
    // The product can be set only while the line is still being inserted, because its cost,
    // accounts, location and tax code are all derived from it here.
    if (!pendingInsert(ds))
        throw InitError(QStringLiteral("Can't change product code."));
    const qint32 prod = f.AsInteger();
    DataSet &p = m_.lineProductHead(f, {}, false);
    m_.locateProduct(prod);
    F(ds, "COST").SetAsFloat(m_.GetProdCost(prod, F(h, "SRDATE").AsDateTime(), 11, I(h, "SRKEY")));
    F(ds, "AC_CODE").SetValue(F(p, "SAC_CODE").Value());
    F(ds, "CAC_CODE").SetValue(F(p, "PAC_CODE").Value());
    F(ds, "GAC_CODE").SetValue(F(p, "PAC_CODE").Value());
    F(ds, "CCKEY").SetValue(F(p, "CCKEY").Value());
    put(ds, "LOCKEY", m_.PrevInvLocKey);
    // Putting the quantity runs its own rule, which also clears the line's discount percentage
    // and, on a return not drawn from an invoice, the document discount.
    put(ds, "QUANTITY", 0.0);
    // Point of sale entry may still take back a product that is no longer active; other returns
    // refuse it.
    if (!m_.PosTrans() && !m_.ActiveProduct(prod))
        throw InitError(kInactive);
    F(ds, "TAX_CODE").SetAsString(IsTaxEnabled ? m_.GetTaxCodeFromProdKey(prod) : QStringLiteral("N/A"));
}

void TIvSalesDocs::cdsSalRetDetUNITKEYValidate(Field &f) {
    DataSet &ds = f.Owner();
    // A line drawn from an invoice must keep the invoice's unit, because the quantity rule
    // converts base units back with this line's factor and shares out the invoice discount on that
    // footing.
    if (!noKey(ds, "INVKEY"))
        throw InitError(QStringLiteral("Can't change unit."));
    double factor = 1;
    if (!m_.locateUnit(f.AsInteger(), factor))
        throw InitError(kUnitNotFound);
    // The list price for the header's price type is turned into a price for this unit at the
    // return's rate. It replaces a price typed earlier, so a price of one's own has to be entered
    // after the unit.
    const double listPrice = m_.GetItemPrice(I(ds, "PRODKEY"), I(cdsSalRetMas, "PTYPEKEY"));
    setMoney(F(ds, "PRICE"), ivmath::priceOfBase(listPrice, factor, m_.rateOf(famSalRet)));
}

void TIvSalesDocs::cdsSalRetDetLOCKEYValidate(Field &f) {
    DataSet &ds = f.Owner();
    if (!pendingInsert(ds))
        throw InitError(QStringLiteral("Can't change Location."));
    // The quantity is checked again for the new location. That rule also sets DISC_PER to 0, so a
    // line percentage entered before the location is lost.
    if (N(ds, "QUANTITY") != 0)
        cdsSalRetDetQUANTITYValidate(F(ds, "QUANTITY"));
    if (!noKey(ds, "INVKEY"))
        throw InitError(QStringLiteral("Cannot change Location! Downloaded from Invoice"));
}

// Refuses a quantity beyond what the invoice line still holds and sets the line's share of the
// invoice discount. Say 10 boxes of 12 were invoiced (120 base units), 36 are marked returned, and
// this return was saved with 1 box (12). Others then hold 24, so changing the line to 8 boxes
// gives 24 + 96 = 120 and passes, while 9 boxes gives 132 and is refused.
void TIvSalesDocs::cdsSalRetDetQUANTITYValidate(Field &f) {
    DataSet &ds = f.Owner();
    srLinesChanging();
    put(ds, "DISC_PER", 0.0);
    if (f.AsFloat() < 0)
        throw InitError(kNegativeQty);
    // A line entered by hand has no invoice line to be measured against, so only the sign of the
    // quantity is checked.
    if (noKey(ds, "INVKEY"))
        return;
    const qint32 invKey = I(ds, "INVKEY"), invLine = I(ds, "INVSLKEY");
    const QVariantList invoiced = ivsql::row(
        AcctDataConnection(),
        QStringLiteral("SELECT QUANTITY * FUNC_LMFACTOR(UNITKEY), COALESCE(RETQUANTITY, 0), QUANTITY, "
                       "COALESCE(DISC_AMOUNT, 0) FROM I_INVDET WHERE INVKEY = :K AND SLKEY = :S"),
        {{QStringLiteral("K"), invKey}, {QStringLiteral("S"), invLine}});
    if (invoiced.isEmpty())
        throw InitError(QStringLiteral("Invoice not found."));
    double factor = 1;
    if (!m_.locateUnit(I(ds, "UNITKEY"), factor))
        throw InitError(kUnitNotFound);
    // What other returns took: the invoice line's returned quantity less what the saved version of this
    // return holds of it; then every line of this return as it now stands.
    DataSet &h = cdsSalRetMas;
    // Only a saved version with status A is subtracted. A return not yet saved finds no rows, so
    // the whole of RETQUANTITY counts as taken by others.
    const double savedHere = ivsql::number(ivsql::value(
        AcctDataConnection(),
        QStringLiteral("SELECT SUM(D.QUANTITY * FUNC_LMFACTOR(D.UNITKEY)) FROM I_SRDET D JOIN I_SRMAS M ON "
                       "M.SRKEY = D.SRKEY WHERE M.SRKEY = :R AND M.TRAN_STATUS = 'A' AND D.INVKEY = :K AND "
                       "D.INVSLKEY = :S"),
        {{QStringLiteral("R"), I(h, "SRKEY")},
         {QStringLiteral("K"), invKey},
         {QStringLiteral("S"), invLine}}));
    // A line being inserted is not among the rows yet; a line being edited shows its new quantity.
    double thisReturn = ds.State() == DataSetState::Insert ? ivmath::baseQuantity(f.AsFloat(), factor) : 0.0;
    // Several lines of one return may draw on the same invoice line, so they are added together.
    // The return inside the lambda skips one row, not the loop.
    for (int r = 1; r <= ds.RecordCount(); ++r)
        ds.ReadRecord(r, [&] {
            if (I(ds, "INVKEY") != invKey || I(ds, "INVSLKEY") != invLine)
                return;
            double fr = 1;
            m_.locateUnit(I(ds, "UNITKEY"), fr);
            thisReturn += ivmath::baseQuantity(N(ds, "QUANTITY"), fr);
        });
    const double others = ivsql::number(invoiced.at(1)) - savedHere;
    // The small allowance keeps rounding in the unit conversion from refusing a return of exactly
    // what is left.
    if (others + thisReturn > ivsql::number(invoiced.at(0)) + 1e-9)
        throw InitError(QStringLiteral("Quantity greater than Invoice quantity"));
    // The line keeps the invoice line's discount for the part it now returns (the unit is the invoice's).
    const double before = (others + thisReturn) / factor - f.AsFloat();
    put(ds, "DISC_AMOUNT",
        money(ivmath::discountShare(ivsql::number(invoiced.at(3)), ivsql::number(invoiced.at(2)), before,
                                    f.AsFloat(), m_.docDecimals(famSalRet))));
}

void TIvSalesDocs::cdsSalRetDetPRICEValidate(Field &f) {
    // A negative price is accepted in point of sale entry only.
    if (!m_.PosTrans() && f.AsCurrency() < Currency())
        throw InitError(kNegativePrice);
}

void TIvSalesDocs::cdsSalRetDetDISC_PERValidate(Field &f) {
    m_.lineDiscountEntered(famSalRet, f, true, false, kNegativeDiscountLine, kProductLimit, false);
}

void TIvSalesDocs::cdsSalRetDetDISC_AMOUNTValidate(Field &f) {
    m_.lineDiscountEntered(famSalRet, f, false, false, kNegativeDiscountLine, kProductLimit, true);
}

void TIvSalesDocs::cdsSalRetDetDEPTCODEValidate(Field &f) {
    DataSet &ds = f.Owner();
    // A department typed by hand no longer has to match the job or the cost centre, so both are
    // emptied.
    if (!empty(ds, "JOB_NO"))
        putQuiet(ds, "JOB_NO", QString());
    if (!isNull(ds, "CCKEY"))
        putQuiet(ds, "CCKEY", QVariant());
}

void TIvSalesDocs::cdsSalRetDetJOB_NOValidate(Field &f) {
    DataSet &ds = f.Owner();
    if (LCModuleEnabled && !f.AsString().isEmpty()) {
        DataSet &jobs = dmAccounts->fdqJobDeptL;
        // The job list is opened once, with both status parameters set to O; a list that is
        // already open is used as it stands.
        if (!jobs.Active()) {
            dmAccounts->JobDeptL.sds.SetParam(QStringLiteral("STATUS1"), QStringLiteral("O"));
            dmAccounts->JobDeptL.sds.SetParam(QStringLiteral("STATUS2"), QStringLiteral("O"));
            jobs.Open();
        }
        // A job with a CONTCODE moves the line from the product's sales account to that account. A
        // job that is not found leaves AC_CODE alone and is not refused here.
        if (jobs.Locate(QStringLiteral("JOB_NO"), f.AsString()) && !empty(jobs, "CONTCODE"))
            F(ds, "AC_CODE").SetAsString(S(jobs, "CONTCODE"));
    }
    if (!isNull(ds, "CCKEY"))
        putQuiet(ds, "CCKEY", QVariant());
}

void TIvSalesDocs::cdsSalRetDetBeforeEdit(DataSet &ds) {
    if (pendingInsert(ds)) {
        m_.OldPkgStock = 0;
    } else {
        double factor = 1;
        if (!m_.locateUnit(F(ds, "UNITKEY").OldValue().toInt(), factor))
            throw InitError(QStringLiteral("Unit not Found !!"));
        // The quantity before the edit, in base units, read from the old values so that what is
        // typed does not affect it: 3 boxes of 12 give 36. A line not yet posted held nothing,
        // hence the 0 above.
        m_.OldPkgStock = F(ds, "QUANTITY").OldValue().toDouble() * factor;
    }
    srLinesChanging();
}

void TIvSalesDocs::cdsSalRetDetBeforeDelete(DataSet &) {
    srLinesChanging();
}

// A change of the lines or charges clears the document discount, to be entered again; a return drawn
// from an invoice keeps the invoice's percentage instead, and its amount follows the totals.
void TIvSalesDocs::srLinesChanging() {
    DataSet &h = cdsSalRetMas;
    // The header has to be in edit before any of its fields can be written, and this also lets its
    // own edit guard stop the change of a line or charge.
    ensureEditing(h);
    // Written with put, so the discount amount's rule runs too and, when AMOUNT is not zero,
    // brings DISC_PER to 0 as well. Without that the next total would work the old discount out
    // again.
    if (noKey(h, "INVKEY"))
        put(h, "DISC_AMOUNT", 0.0);
}

void TIvSalesDocs::cdsSalRetDetAfterPost(DataSet &) {
    CalcSRTotal();
}

// ---- charges and narration
// ----------------------------------------------------------------------------------

void TIvSalesDocs::cdsSalRetAccBeforeInsert(DataSet &) {
    // Comes before the insert, because the new record event copies m_.SlKey into SLKEY.
    m_.chargeLineNumber(famSalRet);
    srLinesChanging();
}

void TIvSalesDocs::cdsSalRetAccBeforeEdit(DataSet &) {
    srLinesChanging();
}

void TIvSalesDocs::cdsSalRetAccNewRecord(DataSet &ds) {
    F(ds, "SLKEY").SetAsInteger(m_.SlKey);
    F(ds, "CIF").SetAsFloat(0);
    putQuiet(ds, "AMOUNT", 0.0);
}

void TIvSalesDocs::cdsSalRetAccCHARGEKEYValidate(Field &f) {
    m_.chargeTaxCode(f, false);
}

void TIvSalesDocs::cdsSalRetAccAMOUNTValidate(Field &f) {
    if (f.AsCurrency() < Currency())
        throw InitError(QStringLiteral("Negative amount is not allowed."));
}

void TIvSalesDocs::cdsSalRetAccDEPTCODEValidate(Field &f) {
    if (!empty(f.Owner(), "JOB_NO"))
        putQuiet(f.Owner(), "JOB_NO", QString());
}

void TIvSalesDocs::cdsSalRetAccAfterPost(DataSet &) {
    ensureEditing(cdsSalRetMas);
    // CHARGEAMOUNT is summed afresh from every charge, so an edit or a deletion needs no
    // correction of its own. It must be written before CalcSRTotal, because the document discount
    // is a percentage of AMOUNT and CHARGEAMOUNT together.
    setMoney(F(cdsSalRetMas, "CHARGEAMOUNT"), SumField(F(cdsSalRetAcc, "AMOUNT")));
    CalcSRTotal();
}

void TIvSalesDocs::cdsSalRetAddlNarrBeforeInsert(DataSet &) {
    // A change in the narration alone also puts the header in edit, so it meets the same edit
    // guard as a change in the lines.
    if (cdsSalRetMas.Active())
        ensureEditing(cdsSalRetMas);
}

// ---- invoice lines ----------------------------------------------------------------------------------------

bool TIvSalesDocs::IsINVExistForSR(qint32 InvKey, qint32 InvSlkey, double &InvRetQty, double &InvQty) {
    const QVariantList r = ivsql::row(
        DirectConnection(), QStringLiteral("SELECT * FROM I_INVDET WHERE INVKEY=:PKEY AND SLKEY=:SKEY"),
        {{QStringLiteral("PKEY"), InvKey}, {QStringLiteral("SKEY"), InvSlkey}});
    // When the invoice line does not exist both output values are left as the caller set them, so
    // they may be read only after a true result.
    if (r.isEmpty())
        return false;
    const QVariantList q = ivsql::row(
        DirectConnection(),
        QStringLiteral(
            "SELECT INVKEY, QUANTITY, RETQUANTITY FROM I_INVDET WHERE INVKEY=:PKEY AND SLKEY=:SKEY"),
        {{QStringLiteral("PKEY"), InvKey}, {QStringLiteral("SKEY"), InvSlkey}});
    // This is in the invoice line's own unit, while the return's quantity rule counts RETQUANTITY
    // in base units; convert before comparing the two.
    InvQty = ivsql::number(q.at(1));
    InvRetQty = ivsql::number(q.at(2));
    return q.at(0).toInt() > 0;
}

bool TIvSalesDocs::IsINVExistForSR(qint32 InvKey, qint32 InvSlkey) {
    double ret = 0, qty = 0;
    return IsINVExistForSR(InvKey, InvSlkey, ret, qty);
}

// ---- copies of an invoice ---------------------------------------------------------------------------------

void TIvSalesDocs::copyInvoiceHeader(DataSet &h, DataSet &narration, DataSet &src,
                                     std::initializer_list<const char *> fields) {
    F(h, "REFNO").SetAsString(S(src, "INVNO"));
    put(h, "CURRENCY_CODE", S(src, "CURRENCY_CODE"));
    put(h, "SALESMAN_CODE", F(src, "SALESMAN_CODE").Value());
    // The invoice's rate goes in after the currency, whose rule on a return would otherwise leave
    // the default rate standing.
    F(h, "CONV_RATE").SetValue(F(src, "CONV_RATE").Value());
    for (const char *n : fields) F(h, n).SetValue(F(src, n).Value());
    // The source's party and narration are taken only when none has been chosen; a party already
    // in the document stays, and only the currency and rate follow the invoice.
    if (empty(h, "AC_CODE")) {
        F(h, "AC_CODE").SetValue(F(src, "AC_CODE").Value());
        narrationFromSource(narration, src);
    } else {
        put(h, "CURRENCY_CODE", S(src, "CURRENCY_CODE"));
        F(h, "CONV_RATE").SetValue(F(src, "CONV_RATE").Value());
    }
}

// A return keeps one document discount, a percentage of all its lines: an invoice whose percentage is not
// that of an invoice the return already holds lines of is refused, so no line takes another invoice's.
void TIvSalesDocs::refuseOtherInvoiceDiscount(DataSet &invoice) {
    const qint32 key = I(invoice, "INVKEY");
    const double percent = N(invoice, "DISC_PER");
    DataSet &lines = cdsSalRetDet;
    // A set, so each other invoice is looked up once however many of its lines are held. Further
    // lines of the same invoice never conflict with it.
    QSet<qint32> drawn;
    for (int r = 1; r <= lines.RecordCount(); ++r)
        lines.ReadRecord(r, [&] {
            if (!noKey(lines, "INVKEY") && I(lines, "INVKEY") != key)
                drawn.insert(I(lines, "INVKEY"));
        });
    for (const qint32 other : drawn) {
        const double held = ivsql::number(ivsql::value(
            AcctDataConnection(), QStringLiteral("SELECT DISC_PER FROM I_INVMAS WHERE INVKEY = :K"),
            {{QStringLiteral("K"), other}}));
        // With an invoice at 5 percent already held, another at 5 percent is accepted and one at 7
        // is refused. Both figures are floating point, hence the tolerance.
        if (std::abs(held - percent) > 1e-9)
            throw InitError(
                QStringLiteral("The discount of invoice %1 (%2 %) is not that of the invoice already "
                               "in this return (%3 %): return its items on a return of their own.")
                    .arg(S(invoice, "INVNO"), TIvShared::figure(percent), TIvShared::figure(held)));
    }
}

void TIvSalesDocs::InsertFromINVtoSR() {
    TI_LkpDataModule &l = m_.lookups();
    DataSet &src = l.cdsINVForSRMas;
    // Tested before anything is written, so a refused invoice leaves the return as it was.
    refuseOtherInvoiceDiscount(src);
    DataSet &h = cdsSalRetMas;
    TIvCopy copy;
    copy.target = &h;
    copy.targetLines = &cdsSalRetDet;
    copy.sourceLines = &l.cdsINVForSRDet;
    copy.detach = {&F(h, "AC_CODE")};
    copy.header = [&] {
        copyInvoiceHeader(h, cdsSalRetAddlNarr, src, {"NARRATION", "TAX_INCLUSIVE", "BRANCH_CODE"});
    };
    bool copied = false;
    // True means the line is skipped: it was not ticked, the return already holds it, or nothing
    // of it is left to return.
    copy.passOver = [&](DataSet &s) {
        if (!isYes(s, "RETURNED"))
            return true;
        if (m_.holdsLink(cdsSalRetDet, "INVKEY", "INVSLKEY", I(s, "INVKEY"), I(s, "SLKEY")))
            return true;
        return N(s, "QUANTITY") - N(s, "RETQTY") <= 0;
    };
    copy.line = [&](DataSet &s, DataSet &t) {
        // The links to the invoice are copied last, since the unit and location rules refuse a
        // line that has INVKEY, and the quantity rule would check it against the invoice.
        copyFields(s, t,
                   {"PRODKEY", "PRODCODE=PRODCODE1", "PRODDESC", "LOCKEY", "DEPTCODE", "JOB_NO", "UNITKEY"});
        // With 10 invoiced and 4 returned, 6 are offered. The quantity's rule sets DISC_PER to 0,
        // so the price and discounts must be copied after it.
        put(t, "QUANTITY", N(s, "QUANTITY") - N(s, "RETQTY"));
        copyFields(s, t, {"PRICE", "DISC_PER"});
        // The invoice line's discount goes with the returned part of its quantity.
        put(t, "DISC_AMOUNT",
            money(ivmath::discountShare(M(s, "DISC_AMOUNT"), N(s, "QUANTITY"), N(s, "RETQTY"),
                                        N(s, "QUANTITY") - N(s, "RETQTY"), m_.docDecimals(famSalRet))));
        copyFields(s, t, {"INVKEY", "INVSLKEY=SLKEY", "TAX_CODE"});
        copied = true;
    };
    // The return takes the invoice's document discount as its percentage, kept across its line changes.
    copy.closing = [&] {
        if (!copied)
            return;
        // The header's INVKEY goes in first, as it is what stops later line changes from clearing
        // the discount. The percentage follows before the totals, which turn it into an amount. A
        // second invoice replaces this key, while each line keeps its own.
        F(h, "INVKEY").SetValue(F(src, "INVKEY").Value());
        putQuiet(h, "DISC_PER", N(src, "DISC_PER"));
        CalcSRTotal();
    };
    // The closures hold this function's locals by reference, so they are valid only while it is
    // running.
    m_.runCopy(copy);
}

// Copies the ticked lines as a fresh sale: no link to the source invoice is kept, and neither line
// nor document discounts are carried over.
void TIvSalesDocs::InsertFromINVtoINV() {
    TI_LkpDataModule &l = m_.lookups();
    DataSet &src = l.cdsInvForInvMas;
    DataSet &h = cdsInvMas;
    TIvCopy copy;
    copy.target = &h;
    copy.targetLines = &cdsInvDet;
    copy.sourceLines = &l.cdsInvForInvDet;
    copy.detach = {&F(h, "AC_CODE")};
    copy.header = [&] { copyInvoiceHeader(h, cdsInvAddlNarr, src, {"NARRATION", "TAX_INCLUSIVE"}); };
    copy.passOver = [](DataSet &s) { return !isYes(s, "RETURNED"); };  // the lines ticked in the dialog
    copy.line = [&](DataSet &s, DataSet &t) {
        copyFields(s, t,
                   {"PRODKEY", "PRODCODE=PRODCODE1", "PRODDESC", "LOCKEY", "DEPTCODE", "JOB_NO", "UNITKEY"});
        // Only what was not returned is invoiced again: 10 sold with 4 returned gives 6.
        put(t, "QUANTITY", N(s, "QUANTITY") - N(s, "RETQTY"));
        copyFields(s, t, {"PRICE", "TAX_CODE"});
    };
    m_.runCopy(copy);
}

// Offers invoices of the given financial year and of earlier ones, so goods sold in a past year
// can still be returned. The inner join leaves out an invoice whose account is not in acmaster.
QString TIvSalesDocs::InvoiceForReturnSearchSql(qint32 finYrCode) {
    return QStringLiteral(
               "select iM.invno,im.ac_code,acmaster.ac_name, im.lpono,im.refno,im.salesman_code, im.amount, "
               "im.invkey from i_invmas im inner join acmaster on im.ac_code=acmaster.ac_code Where "
               "im.tran_code in (1,21) and im.Fin_Yr_Code<=%1")
        .arg(finYrCode);
}

// Links only the header to the invoice and copies no lines. From then on srLinesChanging leaves
// the document discount alone. An empty acCode keeps the present party, and an unchanged one is
// not written again.
void TIvSalesDocs::TakeInvoiceForReturn(qint32 invKey, const QString &acCode) {
    DataSet &h = cdsSalRetMas;
    ensureEditing(h);
    F(h, "INVKEY").SetAsInteger(invKey);
    if (!acCode.isEmpty() && S(h, "AC_CODE") != acCode)
        F(h, "AC_CODE").SetAsString(acCode);
}

// Looks only at TRAN_CODE 1, so an invoice under another code gives nullopt, just as an unknown
// key does.
std::optional<std::pair<qint32, qint32>> TIvSalesDocs::InvoiceNumberAndYear(qint32 invKey) {
    const QList<QVariantList> found = ivsql::rows(
        AcctDataConnection(),
        QStringLiteral("SELECT INVNO, FIN_YR_CODE FROM I_INVMAS WHERE TRAN_CODE = 1 AND INVKEY = :K"),
        {{QStringLiteral("K"), invKey}});
    if (found.isEmpty())
        return std::nullopt;
    return std::pair{found.first().value(0).toInt(), found.first().value(1).toInt()};
}
