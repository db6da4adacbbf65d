// The rules of the quotation and sales-order family, the delivery order and the delivery return. The
// quotation and the delivery order share their header rules (party, currency, discount, guards), their
// charge rules and the totals of the arithmetic core; they differ in the data their family carries and
// in the few steps written out below.
#include "I_InvDataModule.h"
#include "I_InvLkpDataModule.h"
#include "IvRules.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/SessionState.h"

using namespace ivrules;

namespace {
// The two negative texts differ in one capital letter. The line rules pass the first for DISC_PER
// and the second for DISC_AMOUNT, while salesDocDiscount uses the first for both header fields.
const QString kNegativeDiscount = QStringLiteral("Negative discount is not allowed.");
const QString kNegativeDiscountAmount = QStringLiteral("Negative Discount is not allowed.");
const QString kProductLimit = QStringLiteral("Discount Limit for this Product exceeded.");
const QString kPartyLimit = QStringLiteral("Discount Limit for this Party is exceeded.");
const QString kPartyLimitAmount = QStringLiteral("Discount Limit for this Party is exeeded.");
const QString kZeroPrice = QStringLiteral("Zero Price is not allowed.");
const QString kNoProductChange = QStringLiteral("Can't change product code.");

QString quotedUnit(const QString &unit) {
    return QLatin1Char('"') + unit + QLatin1Char('"');
}

// A new department of a delivery line or charge clears the job of the old one.
void clearJobOfDepartment(Field &dept) {
    if (!empty(dept.Owner(), "JOB_NO"))
        put(dept.Owner(), "JOB_NO", QString());
}
}  // namespace

// ---- shared pieces of the sales documents ----------------------------------------------------------------

void TI_DataModule::salesDocNewHeader(DataSet &h) {
    for (const char *n : {"VERIFIED"}) F(h, n).SetAsString(QStringLiteral("N"));
    F(h, "STATUS").SetAsString(QStringLiteral("O"));
    // Prices count as tax inclusive only where tax is enabled at all. salesHeaderCalc hands this
    // flag to the arithmetic core, so it decides how net and total are worked out from the same
    // amounts.
    F(h, "TAX_INCLUSIVE")
        .SetAsString(IsTaxEnabled && TaxInclusive == QLatin1String("Y") ? QStringLiteral("Y")
                                                                        : QStringLiteral("N"));
    F(h, "TAX_AMOUNT").SetAsCurrency(Currency());
    F(h, "TRAN_TYPE")
        .SetAsInteger(CurrentProgCode == QLatin1String("MOLVOA") ||
                              SettingText("SERVICE_AS_DEFAULT") == QLatin1String("Y")
                          ? 1
                          : 0);
    // branchNumber gives no number to a header without a branch, so the user's branch is filled in
    // from the start. A header without the column is passed over.
    if (Field *b = h.FindField(QStringLiteral("BRANCH_CODE")))
        b->SetAsString(UserBranchCode);
}

// The acname lookup field of the headers reads cdsAcmasterL, so the set is opened before a header
// is inserted or edited.
void TI_DataModule::openAccountLookup() {
    if (!dmAccounts->cdsAcmasterL.Active())
        dmAccounts->cdsAcmasterL.Open();
}

// The party of a quotation or delivery order: narration, currency and price type from its PARTYMAS row
// (terms too for a quotation). A code without one is taken as it is.
void TI_DataModule::salesDocParty(TIvFamily &f, Field &acCode, bool withTerms, bool withCredit) {
    DataSet &h = f.master();
    const std::optional<TIvParty> party = partyOf(acCode.AsString());
    if (!party)
        return;
    if (party->restricted)
        throw InitError(kRestricted);
    // A credit limit of 0 means no limit, and a balance equal to the limit still passes.
    // LocalLookup decides how an excess is treated: with it the party is refused by an exception,
    // without it the user is told and the party is taken.
    if (withCredit && party->creditLimit > 0 &&
        dmAccounts->GetCurrentBalance(acCode.AsString()).toDouble() > party->creditLimit) {
        if (LocalLookup)
            throw InitError(QStringLiteral("Credit Limit exceeds for this Customer."));
        Tell(QStringLiteral("Credit Limit exceeds for this Customer!"), mtInformation);
    }
    // A customer without a row in SALESMANCUSTOMER yields an empty text, which replaces the
    // salesman of a party chosen before.
    if (withCredit)
        put(h, "SALESMAN_CODE",
            ivsql::value(
                AcctDataConnection(),
                QStringLiteral("SELECT FIRST 1 SALESMAN_CODE FROM SALESMANCUSTOMER WHERE CUST_CODE = :C"),
                {{QStringLiteral("C"), acCode.AsString()}})
                .toString());
    fillNarration(f, *party, false);
    const QString currency = party->currency.isEmpty() ? dmAccounts->AC_BaseCurrency() : party->currency;
    // The currency is entered only when it differs, because entering it runs salesDocCurrency,
    // which fetches the rate again and clears the discount percentage.
    if (currency != S(h, "CURRENCY_CODE"))
        put(h, "CURRENCY_CODE", currency);
    put(h, "PTYPEKEY", partyPriceType(*party));
    if (!withTerms)
        return;
    DataSet &terms = dmAccounts->cdsTermsL;
    if (!terms.Active())
        terms.Open();
    // Terms are copied as their description, not their key. A party without terms, or with a key
    // the terms list does not have, leaves PAYTERMS as it is.
    if (party->terms.isValid() && !party->terms.isNull() &&
        terms.Locate(QStringLiteral("TERMSKEY"), party->terms))
        put(h, "PAYTERMS", S(terms, "TERMSDESC"));
}

void TI_DataModule::salesDocCurrency(TIvFamily &f, Field &code) {
    DataSet &h = f.master();
    const QString c = code.AsString();
    // The base currency has a rate of exactly 1 and needs no rate lookup. This runs as the
    // validation of CURRENCY_CODE, before the field's OnChange calls roundToCurrency, so the new
    // rate is in place when the amounts are rounded.
    F(h, "CONV_RATE").SetAsFloat(c == dmAccounts->AC_BaseCurrency() ? 1.0 : dmAccounts->GetCurrencyRate(c));
    put(h, "DISC_PER", 0.0);
    setDecimalFormat(f, c);
}

// The document discount of a quotation or delivery order on B = AMOUNT + CHARGEAMOUNT; the base test is
// B (quotation) or AMOUNT alone (delivery order).
void TI_DataModule::salesDocDiscount(TIvFamily &f, Field &field, bool percentEntered, bool testAmountOnly) {
    // DISC_PER and DISC_AMOUNT follow each other: whichever is entered, the other is worked out
    // and written quietly, so that the two rules do not set each other off. With AMOUNT 900 and
    // CHARGEAMOUNT 100, entering 5 percent gives a discount of 50, and entering 50 gives 5
    // percent.
    DataSet &h = f.master();
    if (field.AsFloat() < 0)
        throw InitError(kNegativeDiscount);
    const double base = M(h, "AMOUNT") + M(h, "CHARGEAMOUNT");
    // With nothing to discount yet, an entered percentage stays and its amount is 0. The rule on
    // AMOUNT comes back here with DISC_PER once there are lines, and the amount is worked out
    // then.
    if ((testAmountOnly ? M(h, "AMOUNT") : base) == 0) {
        if (percentEntered)
            put(h, "DISC_AMOUNT", 0.0);
        return;
    }
    // Going over the party's discount is only a warning: the entry stands and its counterpart is
    // still calculated. A party discount of 0 sets no limit.
    if (const std::optional<TIvParty> party = partyOf(S(h, "AC_CODE")); party && party->discount > 0) {
        if (percentEntered && field.AsFloat() > party->discount)
            Tell(kPartyLimit, mtWarning);
        const double of = testAmountOnly ? base : M(h, "AMOUNT");
        if (!percentEntered && of != 0 && field.AsFloat() / of * 100 > party->discount)
            Tell(kPartyLimitAmount, mtWarning);
    }
    if (percentEntered)
        putQuiet(h, "DISC_AMOUNT",
                 money(ivmath::documentDiscountOfPercent(base, field.AsFloat(), docDecimals(f))));
    else
        putQuiet(h, "DISC_PER", ivmath::documentPercentOfDiscount(base, field.AsFloat()));
}

void TI_DataModule::salesHeaderCalc(TIvFamily &f, DataSet &h) {
    // Both results are calculated fields, worked out from the amounts on the header and not from
    // the lines. They are right only once AMOUNT and CHARGEAMOUNT have been brought up to date,
    // which the totals and charge events do.
    const ivmath::HeaderFigures fig =
        ivmath::salesHeaderFigures(M(h, "AMOUNT"), M(h, "CHARGEAMOUNT"), M(h, "DISC_AMOUNT"),
                                   M(h, "TAX_AMOUNT"), isYes(h, "TAX_INCLUSIVE"), docDecimals(f));
    setMoney(F(h, "netamount"), fig.net);
    setMoney(F(h, "totalamount"), fig.total);
}

void TI_DataModule::lineCalc(TIvFamily &f, DataSet &l) {
    const ivmath::LineFigures fig = ivmath::lineFigures(N(l, "QUANTITY"), M(l, "PRICE"), M(l, "DISC_AMOUNT"),
                                                        f.amountKeep, f.netKeep, docDecimals(f));
    setMoney(F(l, "amount"), fig.amount);
    setMoney(F(l, "netamount"), fig.net);
}

// Has to run before the insert begins, since it moves to the last line to read its number and
// OnNewRecord then takes SlKey from here. Where locMemory is given, the last line's location is
// kept too; the delivery order and the return pass PrevInvLocKey, the quotation nullptr. The
// header is put into edit for the first line as well.
void TI_DataModule::nextLineNumber(TIvFamily &f, qint32 *locMemory) {
    DataSet &lines = f.lines();
    if (lines.IsEmpty()) {
        SlKey = 1;
    } else {
        lines.Last();
        SlKey = qint16(I(lines, "SLKEY") + 1);
        if (locMemory)
            *locMemory = I(lines, "LOCKEY");
    }
    ensureEditing(f.master());
}

// Hangs the same charge rules on the quotation and the delivery order. With resetHeaderDiscount,
// which the delivery order passes, the document discount is cleared as soon as a charge is begun,
// changed or removed, because the charges are part of the base it was worked out on.
void TI_DataModule::bindCharges(TIvFamily &f, bool resetHeaderDiscount) {
    DataSet &c = f.charges();
    c.AddLookupField(QStringLiteral("ac_code"), FieldType::String, 8, nullptr, {}, {}, {});
    const auto intoEdit = [this, &f, resetHeaderDiscount](DataSet &) {
        ensureEditing(f.master());
        if (resetHeaderDiscount)
            put(f.master(), "DISC_AMOUNT", 0.0);
    };
    // SlKey is shared with the item lines, so the charge's number has to be set directly before
    // each insert for OnNewRecord to pick up.
    c.BeforeInsert = [this, &f, intoEdit](DataSet &ds) {
        chargeLineNumber(f);
        intoEdit(ds);
    };
    c.BeforeEdit = intoEdit;
    c.BeforeDelete = intoEdit;
    const bool delivery = &f == &famDo;
    c.OnNewRecord = [this, delivery](DataSet &ds) {
        F(ds, "SLKEY").SetAsInteger(SlKey);
        if (Field *inv = ds.FindField(QStringLiteral("INVOICED")))
            inv->SetAsString(QStringLiteral("N"));
        F(ds, "CIF").SetAsFloat(0);
        F(ds, "QUANTITY").SetAsFloat(1);
        F(ds, "PRICE").SetAsCurrency(Currency());
        if (delivery)
            F(ds, "AMOUNT").SetAsCurrency(Currency());
    };
    // CHARGEAMOUNT is summed afresh from the charges after each change. The delivery order
    // recalculates its totals at once; the quotation does so when a line changes or its header is
    // posted.
    const auto afterChange = [this, &f, delivery](DataSet &ds) {
        ensureEditing(f.master());
        setMoney(F(f.master(), "CHARGEAMOUNT"), SumField(F(ds, "AMOUNT")));
        if (delivery)
            CalcDOTotal();
    };
    c.AfterPost = afterChange;
    c.AfterDelete = afterChange;
    validate(c, "CHARGEKEY", [this](Field &k) { chargeTaxCode(k, false); });
    if (delivery)
        validate(c, "DEPTCODE", clearJobOfDepartment);
    // Price times quantity always has to give the amount, whichever of them is entered. A price of
    // 12.50 and a quantity of 4 give 50; typing an amount of 60 instead turns the charge into a
    // price of 60 and a quantity of 1. The counterparts are written quietly so that the rules do
    // not call each other.
    const FieldRule byQuantity = [](Field &q) {
        DataSet &ds = q.Owner();
        putQuiet(ds, "AMOUNT", money(M(ds, "PRICE") * N(ds, "QUANTITY")));
    };
    validate(c, "QUANTITY", byQuantity);
    validate(c, "PRICE", byQuantity);
    validate(c, "AMOUNT", [](Field &a) {
        DataSet &ds = a.Owner();
        putQuiet(ds, "PRICE", QVariant::fromValue(a.AsCurrency()));
        putQuiet(ds, "QUANTITY", 1.0);
    });
}

void TI_DataModule::setDecimalFormat(TIvFamily &f, const QString &currency) {
    const auto formatOf = [](const QString &code) {
        // Currencies with 1 to 4 decimals get a fixed format; any other count gives an empty one.
        const int d = dmAccounts->GetDecimal(code);
        return d >= 1 && d <= 4 ? TransDecimalFormatText(d) : QString();
    };
    const auto set = [](DataSet &ds, std::initializer_list<const char *> names, const QString &format) {
        for (const char *n : names)
            if (Field *fl = ds.FindField(QLatin1String(n)); fl && fl->DisplayFormat() != format)
                fl->SetDisplayFormat(format);  // a change lays the grids out again
    };
    // Two formats are in play: the document's figures take that of its own currency, while curcost
    // and amountBC keep that of the base currency whatever the document is in. Names a family does
    // not have are passed over, so one list serves different kinds of document.
    const QString format = formatOf(currency), base = formatOf(dmAccounts->AC_BaseCurrency());
    set(f.master(),
        {"AMOUNT", "DISC_AMOUNT", "CHARGEAMOUNT", "TAX_AMOUNT", "ACCAMOUNT", "netamount", "totalamount",
         "totamount", "totalcharge", "subtotal", "TOTALVALUE"},
        format);
    set(f.lines(), {"PRICE", "DISC_AMOUNT", "netamount", "amount", "acprice"}, format);
    if (!f.master().FindField(QStringLiteral("CURRENCY_CODE")))
        set(f.lines(), {"COST"}, format);  // a stock document's lines are valued at cost
    set(f.lines(), {"curcost"}, base);     // the landed cost of a unit, in the base currency
    if (f.hasCharges()) {
        set(f.charges(), {"AMOUNT", "PRICE"}, format);
        set(f.charges(), {"amountBC"}, base);
    }
}

void TI_DataModule::SetDocumentDecimalFormat(TIvFamily &f) {
    DataSet &h = f.master();
    if (!h.Active())
        return;
    // A stock document has no currency of its own: its values are in the base currency.
    const Field *code = h.FindField(QStringLiteral("CURRENCY_CODE"));
    const QString currency = code ? code->AsString().trimmed() : QString();
    // A header whose currency is still empty is shown with the base currency's decimals too.
    setDecimalFormat(f, currency.isEmpty() ? dmAccounts->AC_BaseCurrency() : currency);
}

void TI_DataModule::SetQUODecimalFormat(const QString &CurrCode) {
    setDecimalFormat(famQuote, CurrCode);
}
void TI_DataModule::SetDODecimalFormat(const QString &CurrCode) {
    setDecimalFormat(famDo, CurrCode);
}

// Gives a new document the next number of its branch and tells whether it did so. On false the
// number field has not been touched and the caller has to number the document another way.
bool TI_DataModule::branchNumber(TIvFamily &f, const char *counterColumn) {
    DataSet &h = f.master();
    // A document already stored keeps its number, since only a header still waiting to be inserted
    // goes on from here.
    if (isNull(h, "BRANCH_CODE") || !BranchEnabled || !pendingInsert(h))
        return false;
    DataSet &branches = dmAccounts->fdqBranchL;
    // The branches are read again so that the counter is the current one and not that of an
    // earlier opening.
    ReopenDataSet(branches);
    if (!branches.Locate(QStringLiteral("BRANCH_CODE"), S(h, "BRANCH_CODE")))
        return false;
    const int counter = I(branches, counterColumn);
    // A counter below 1 means the branch does not number this kind itself. A counter of 41 gives
    // number 42; the counter is only read here, not raised.
    if (counter < 1)
        return false;
    F(h, f.number).SetAsInteger(counter + 1);
    return true;
}

bool TI_DataModule::GenerateQuoteNoFromBranch() {
    // Quotations and sales orders share cdsQuoteMas and are told apart by TRAN_CODE: 30 counts on
    // QTN_REFNO, any other code on SO_REFNO.
    return branchNumber(famQuote, I(cdsQuoteMas, "TRAN_CODE") == 30 ? "QTN_REFNO" : "SO_REFNO");
}
bool TI_DataModule::GenerateDONoFromBranch() {
    return branchNumber(famDo, "DO_REFNO");
}

void TI_DataModule::CalcQuoteTotal() {
    calcFamilyTotals(famQuote);
}
void TI_DataModule::CalcDOTotal() {
    calcFamilyTotals(famDo);
}

// A sales line's price from its source, priced as the invoice prices it: the source's price of a base unit in
// base currency, times the unit's factor, in the document's currency.
double TI_DataModule::salesLinePrice(TIvFamily &f, qint32 prodKey, qint32 unitKey) {
    // The factor starts at 1, the price of a base unit. A base price of 2.00 and a unit of factor
    // 12 give 24.00 in a document at a rate of 1.
    double factor = 1;
    locateUnit(unitKey, factor);
    return ivmath::priceOfBase(salesPriceOf(f, prodKey, unitKey), factor, rateOf(f));
}

// Adds the components of a kit line to a quotation or delivery order (each once per document).
void TI_DataModule::expandKit(TIvFamily &f, qint32 kitProduct) {
    DataSet &l = f.lines();
    // Quantity and number of the kit line are read first, because appending the components moves
    // the cursor away from it. The Locate at the end brings the user back to the line.
    const double kits = N(l, "QUANTITY");
    const int kitLine = I(l, "SLKEY");
    QSet<qint32> present;
    // The products are collected before any component is added, so a component the document
    // already holds on a line of its own is left out, whatever its quantity there.
    for (int r = 1; r <= l.RecordCount(); ++r) l.ReadRecord(r, [&] { present.insert(I(l, "PRODKEY")); });
    {
        // While IsKit is raised, posting a component does not expand it in turn, a zero price is
        // accepted and doQuantityRule returns at once. Without it a kit inside a kit would expand
        // again from within this loop.
        Suspended kit(IsKit);
        ProdAsmL.sds.SetParam(QStringLiteral("PRODKEY"), kitProduct);
        ProdAsmL.Reopen();
        // The components are copied to a list and their dataset is closed before the first append,
        // so the rules that run for the new lines cannot disturb the walk through them.
        QList<QPair<qint32, double>> parts;
        for (cdsProdAsmL.First(); !cdsProdAsmL.Eof(); cdsProdAsmL.Next())
            if (!noKey(cdsProdAsmL, "RELPRODKEY") && !present.contains(I(cdsProdAsmL, "RELPRODKEY")))
                parts.append({I(cdsProdAsmL, "RELPRODKEY"), N(cdsProdAsmL, "QUANTITY")});
        cdsProdAsmL.Close();
        for (const auto &[part, perKit] : parts) {
            l.Append();
            // PRODKEY goes in before QUANTITY, because the quotation's quantity rule looks up the
            // line's UNITKEY and refuses a line whose unit is not found. Three kits with 2 of a
            // component each give a quantity of 6.
            put(l, "PRODKEY", part);
            if (locateProduct(part))
                F(l, "PRODCODE").SetValue(F(productsL(), "PRODCODE1").Value());
            put(l, "QUANTITY", perKit * kits);
            l.Post();
        }
    }
    l.Locate(QStringLiteral("SLKEY"), kitLine);
}

// ---- quotation and sales order ----------------------------------------------------------------------------

void TI_DataModule::InitQuoteRules() {
    // Wires quotation and sales order, which live in the same datasets. On a line, PRODKEY brings
    // price, stock, location and tax code, UNITKEY and QUANTITY work out LQUANTITY, and AfterPost
    // recalculates the totals. A change to a line, a charge or a narration also puts the header
    // into edit, so the header's own edit guard applies to it.
    TIvFamily &f = famQuote;
    DataSet &h = cdsQuoteMas;
    h.AddCalcField(QStringLiteral("netamount"), FieldType::Float);
    h.AddCalcField(QStringLiteral("totalamount"), FieldType::Float);
    h.AddLookupField(QStringLiteral("acname"), FieldType::String, 100, &dmAccounts->cdsAcmasterL,
                     QStringLiteral("AC_CODE"), QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME"));
    h.OnNewRecord = [this](DataSet &ds) {
        // The calculated fields are held back while the defaults go in, since netamount and
        // totalamount mean nothing until the header is filled.
        EventSuspend<DataSet::Event> noCalc(ds.OnCalcFields);
        salesDocNewHeader(ds);
        F(ds, "INVOICED").SetAsString(QStringLiteral("N"));
        F(ds, "SALESORDER").SetAsString(QStringLiteral("N"));
    };
    h.BeforeInsert = [this](DataSet &) { openAccountLookup(); };
    h.BeforeEdit = [this, &f](DataSet &) {
        headerEditGuard(f, true, true, false);
        openAccountLookup();
    };
    h.BeforePost = [this, &f](DataSet &) {
        // The period is checked before the totals are touched. Recalculating them here makes the
        // posted header agree with its lines even if the last change did not pass through a line
        // event.
        refuseClosedPeriod(f);
        CalcQuoteTotal();
    };
    h.AfterScroll = [this](DataSet &) { QtnRecMoved = true; };
    h.OnCalcFields = [this, &f](DataSet &ds) { salesHeaderCalc(f, ds); };
    validate(h, "QUOTEDATE", [this](Field &d) { refuseDateOutsideYear(d.AsDate()); });
    validate(h, "AC_CODE", [this, &f](Field &a) { salesDocParty(f, a, true, false); });
    validate(h, "CURRENCY_CODE", [this, &f](Field &c) { salesDocCurrency(f, c); }).OnChange =
        [this, &f](Field &) { roundToCurrency(f, true, false); };
    const FieldRule percent = [this, &f](Field &p) { salesDocDiscount(f, p, true, false); };
    validate(h, "DISC_PER", percent);
    // A new AMOUNT is treated as if DISC_PER had been entered again, so the discount amount is
    // worked out from the percentage on the new base.
    validate(h, "AMOUNT",
             [this, &f](Field &) { salesDocDiscount(f, F(f.master(), "DISC_PER"), true, false); });
    validate(h, "DISC_AMOUNT", [this, &f](Field &a) { salesDocDiscount(f, a, false, false); });

    DataSet &l = cdsQuoteDet;
    l.AddCalcField(QStringLiteral("amount"), FieldType::Float);
    l.AddCalcField(QStringLiteral("netamount"), FieldType::Float);
    internalField(l, "stock", FieldType::Float);
    addLineLookups(l, CostCentre::None);
    l.BeforeInsert = [this, &f](DataSet &ds) {
        Detach noDiscount(ds, {"DISC_PER", "DISC_AMOUNT"});
        nextLineNumber(f, nullptr);
    };
    l.OnNewRecord = [this](DataSet &ds) {
        // The zero defaults go in with these rules detached: the price rule would refuse a price
        // of 0 where ZPRICE is 0, and it would clear the discount of the whole document just
        // because a line was begun.
        Detach quiet(ds, {"PRICE", "DISC_PER", "DISC_AMOUNT"});
        F(ds, "SLKEY").SetAsInteger(SlKey);
        F(ds, "INVOICED").SetAsString(QStringLiteral("N"));
        F(ds, "SALESORDER").SetAsString(QStringLiteral("N"));
        for (const char *n : {"PRICE", "DISC_AMOUNT", "DISC_PER", "ISSUEDQUANTITY"}) F(ds, n).SetAsFloat(0);
    };
    l.OnCalcFields = [this, &f](DataSet &ds) { lineCalc(f, ds); };
    // A line nothing was issued from is free to change; otherwise ValidateOnQuoteCancel decides.
    // It runs before the header is put into edit, so a refused change leaves the header alone.
    const DataSet::Event guard = [this](DataSet &ds) {
        if (N(ds, "ISSUEDQUANTITY") > 0)
            ValidateOnQuoteCancel(I(ds, "QUOTEKEY"), I(ds, "SLKEY"));
        ensureEditing(cdsQuoteMas);
    };
    l.BeforeEdit = guard;
    l.BeforeDelete = guard;
    l.BeforePost = [this](DataSet &ds) {
        Detach noDiscount(ds, {"DISC_PER", "DISC_AMOUNT"});
        requireProductAndUnit(ds, true);
    };
    l.AfterPost = [this](DataSet &ds) { cdsQuoteDetAfterChange(ds, true); };
    l.AfterDelete = [this](DataSet &ds) { cdsQuoteDetAfterChange(ds, false); };
    validate(l, "PRODKEY", [this](Field &p) { cdsQuoteDetPRODKEYValidate(p); });
    validate(l, "UNITKEY", [this](Field &u) { cdsQuoteDetUNITKEYValidate(u); });
    validate(l, "LOCKEY", [this](Field &loc) { requireLocation(loc.Owner(), loc.AsInteger()); });
    validate(l, "QUANTITY", [this](Field &q) { cdsQuoteDetQUANTITYValidate(q); });
    validate(l, "PRICE", [this](Field &p) { cdsQuoteDetPRICEValidate(p); });
    validate(l, "DISC_PER", [this, &f](Field &d) {
        lineDiscountEntered(f, d, true, false, kNegativeDiscount, kProductLimit, false);
    });
    validate(l, "DISC_AMOUNT", [this, &f](Field &d) {
        lineDiscountEntered(f, d, false, false, kNegativeDiscountAmount, kProductLimit, false);
    });
    bindCharges(f, false);
    for (DataSet::Event *e :
         {&cdsQuoteAddlNarr.BeforeInsert, &cdsQuoteAddlNarr.BeforeEdit, &cdsQuoteAddlNarr.BeforeDelete})
        *e = [this](DataSet &) {
            if (cdsQuoteMas.Active())
                ensureEditing(cdsQuoteMas);
        };
}

// After a line is posted (a new kit line expands into its components) or deleted.
void TI_DataModule::cdsQuoteDetAfterChange(DataSet &ds, bool posted) {
    TIvFamily &f = famQuote;
    // A line not yet saved counts as added each time it is edited and posted again. expandKit then
    // finds its components in the document already and leaves them out.
    const bool added = posted && pendingInsert(ds);
    CalcQuoteTotal();
    if (!added || Downloading || IsKit)
        return;
    if (!locateProduct(I(ds, "PRODKEY"))) {
        Tell(kProductNotFound, mtError);
        return;
    }
    // Only products with ASSEMBLED at 2 are expanded. The product was located just above, since
    // this reads the current row of productsL().
    if (I(productsL(), "ASSEMBLED") == 2)
        expandKit(f, I(ds, "PRODKEY"));
}

void TI_DataModule::cdsQuoteDetPRODKEYValidate(Field &p) {
    TIvFamily &f = famQuote;
    DataSet &ds = p.Owner();
    lineProductHead(p, {}, true, {"PRICE", "UNITKEY"});
    const double price = salesLinePrice(f, p.AsInteger(), I(ds, "UNITKEY"));
    // A price of 0 from the source is not written, so the line keeps what it had. The quiet write
    // also keeps the price rule from clearing the discounts.
    if (price > 0)
        putQuiet(ds, "PRICE", ivmath::at4(price));
    double reserved = 0;
    // The figure shown is the product's total stock, less what is reserved where
    // RESERVED_QTY_BLOCKING is "Y": 50 in stock with 20 reserved shows as 30. It informs the user;
    // the quotation's quantity rule does not test it.
    if (SettingText("RESERVED_QTY_BLOCKING") == QLatin1String("Y"))
        GetProdReservedStock(p.AsInteger(), reserved);
    F(ds, "stock").SetAsFloat(GetProdStock(p.AsInteger()) - reserved);
    if (!ActiveProduct(p.AsInteger()))
        throw InitError(kInactive);
    defaultLocation(ds, p.AsInteger());
    put(ds, "TAX_CODE", IsTaxEnabled ? GetTaxCodeFromProdKey(p.AsInteger()) : QStringLiteral("N/A"));
}

void TI_DataModule::cdsQuoteDetUNITKEYValidate(Field &u) {
    TIvFamily &f = famQuote;
    DataSet &ds = u.Owner();
    // PRICE is written with its rule detached, as that rule would clear the discounts and could
    // refuse the price.
    Detach quiet(ds, {"PRICE"});
    const double price = salesLinePrice(f, I(ds, "PRODKEY"), u.AsInteger());
    double factor = 1;
    if (!locateUnit(u.AsInteger(), factor))
        throw InitError(kUnitNotFound);
    // LQUANTITY is the quantity in base units: 3 of a unit with factor 12 make 36. The price moves
    // with the unit as well, unless the source has none.
    put(ds, "LQUANTITY", N(ds, "QUANTITY") * factor);
    if (price > 0)
        put(ds, "PRICE", price);
}

void TI_DataModule::cdsQuoteDetQUANTITYValidate(Field &q) {
    DataSet &ds = q.Owner();
    // Discounts given on the old quantity do not carry over: the document's amount and the line's
    // percentage are cleared before the new quantity is judged. The line's own discount rules are
    // detached meanwhile, so that clearing the percentage does not start lineDiscountEntered.
    Detach noDiscount(ds, {"DISC_PER", "DISC_AMOUNT"});
    put(cdsQuoteMas, "DISC_AMOUNT", 0.0);
    put(ds, "DISC_PER", 0.0);
    if (q.AsFloat() < 0)
        throw InitError(kNegativeQty);
    double factor = 1;
    if (!locateUnit(I(ds, "UNITKEY"), factor))
        throw InitError(kUnitNotFound);
    put(ds, "LQUANTITY", q.AsFloat() * factor);
}

void TI_DataModule::cdsQuoteDetPRICEValidate(Field &p) {
    DataSet &ds = p.Owner();
    Detach noPercent(ds, {"DISC_PER"});
    put(cdsQuoteMas, "DISC_AMOUNT", 0.0);
    if (p.AsCurrency() < Currency())
        throw InitError(kNegativePrice);
    put(ds, "DISC_PER", 0.0);
    // ZPRICE 0 forbids a zero price. Components of a kit are exempt, because expandKit raises
    // IsKit while it adds them.
    if (!IsKit && p.AsCurrency() == Currency() && SettingInt("ZPRICE") == 0)
        throw InitError(kZeroPrice);
}

// A line's location: the first location for a non-stock product, else the product's current location
// row.
void TI_DataModule::defaultLocation(DataSet &line, qint32 prodKey) {
    if (NonStockitem(prodKey)) {
        DataSet &locs = lookups().cdsLocL;
        if (!locs.Active())
            locs.Open();
        locs.First();
        if (!locs.IsEmpty())
            put(line, "LOCKEY", F(locs, "LOCKEY").Value());
        return;
    }
    DataSet &pl = lookups().cdsProdLocTransL;
    // A product without a row leaves LOCKEY untouched, and on a quotation requireLocation then
    // refuses the line at posting unless a location holding the product has been entered.
    if (pl.Locate(QStringLiteral("PRODKEY"), prodKey))
        put(line, "LOCKEY", F(pl, "LOCKEY").Value());
}

void TI_DataModule::requireLocation(DataSet &line, qint32 locKey) {
    const qint32 prod = I(line, "PRODKEY");
    if (!locateProduct(prod))
        throw InitError(kProductNotFound);
    // Products with NONSTOCK at 1 or 2 need no product-location row, so their lines may name any
    // location.
    const int nonStock = I(productsL(), "NONSTOCK");
    if (nonStock != 1 && nonStock != 2 && !locateProductLocation(prod, locKey))
        throw InitError(kNotInLocation);
}

void TI_DataModule::requireProductAndUnit(DataSet &line, bool withLocation) {
    // requireLocation looks up the product itself, so the product is checked on both paths. The
    // delivery return passes false for withLocation.
    if (withLocation)
        requireLocation(line, I(line, "LOCKEY"));
    else if (!locateProduct(I(line, "PRODKEY")))
        throw InitError(kProductNotFound);
    double factor = 1;
    if (!locateUnit(I(line, "UNITKEY"), factor))
        throw InitError(kUnitNotFound);
}

// ---- delivery order ---------------------------------------------------------------------------------------

void TI_DataModule::InitDoRules() {
    // Follows the quotation's wiring but also tests stock. Editing a line remembers what it
    // already holds, doQuantityRule counts that as available again, and BeforePost writes the base
    // quantity to TOTALQTY.
    TIvFamily &f = famDo;
    DataSet &h = cdsDoMas;
    h.AddCalcField(QStringLiteral("netamount"), FieldType::Float);
    h.AddCalcField(QStringLiteral("totalamount"), FieldType::Float);
    h.AddLookupField(QStringLiteral("acname"), FieldType::String, 100, &dmAccounts->cdsAcmasterL,
                     QStringLiteral("AC_CODE"), QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME"));
    h.OnNewRecord = [this](DataSet &ds) {
        salesDocNewHeader(ds);
        F(ds, "TRANSFERRED").SetAsString(QStringLiteral("N"));
        F(ds, "TRAN_STATUS").SetAsString(QStringLiteral("A"));
    };
    h.BeforeInsert = [this](DataSet &) { openAccountLookup(); };
    h.BeforeEdit = [this, &f](DataSet &) {
        headerEditGuard(f, true, true, false);
        openAccountLookup();
    };
    h.BeforePost = [this, &f](DataSet &) {
        refuseClosedPeriod(f);
        CalcDOTotal();
    };
    h.AfterScroll = [this](DataSet &) { DoRecMoved = true; };
    h.OnCalcFields = [this, &f](DataSet &ds) { salesHeaderCalc(f, ds); };
    validate(h, "DODATE", [this](Field &d) { refuseDateOutsideYear(d.AsDate()); });
    validate(h, "AC_CODE", [this, &f](Field &a) { salesDocParty(f, a, false, true); });
    validate(h, "CURRENCY_CODE", [this, &f](Field &c) { salesDocCurrency(f, c); }).OnChange =
        [this, &f](Field &) { roundToCurrency(f, true, false); };
    validate(h, "DISC_PER", [this, &f](Field &p) { salesDocDiscount(f, p, true, true); });
    validate(h, "AMOUNT",
             [this, &f](Field &) { salesDocDiscount(f, F(f.master(), "DISC_PER"), true, true); });
    validate(h, "DISC_AMOUNT", [this, &f](Field &a) { salesDocDiscount(f, a, false, true); });

    DataSet &l = cdsDoDet;
    l.AddCalcField(QStringLiteral("amount"), FieldType::Float);
    l.AddCalcField(QStringLiteral("netamount"), FieldType::Float);
    addLineLookups(l, CostCentre::None);
    l.BeforeInsert = [this, &f](DataSet &) { nextLineNumber(f, &PrevInvLocKey); };
    l.OnNewRecord = [this](DataSet &ds) { cdsDoDetNewRecord(ds); };
    l.OnCalcFields = [this, &f](DataSet &ds) { lineCalc(f, ds); };
    l.BeforeEdit = [this](DataSet &ds) {
        // The test for later use of the line comes first, so a refusal leaves both the header and
        // the remembered stock untouched.
        ValidateOnDOCancel(I(ds, "DOKEY"), I(ds, "SLKEY"));
        ensureEditing(cdsDoMas);
        rememberLineBeforeEdit(ds);
    };
    l.BeforeDelete = [this](DataSet &ds) {
        ValidateOnDOCancel(I(ds, "DOKEY"), I(ds, "SLKEY"));
        ensureEditing(cdsDoMas);
    };
    // Worked out at posting, so TOTALQTY is right whichever of unit and quantity was changed last.
    l.BeforePost = [this](DataSet &ds) { put(ds, "TOTALQTY", baseQuantityOf(ds)); };
    const auto after = [this, &f](DataSet &ds, bool posted) {
        const bool added = posted && pendingInsert(ds);
        CalcDOTotal();
        if (added && !Downloading && !IsKit && locateProduct(I(ds, "PRODKEY")) &&
            I(productsL(), "ASSEMBLED") == 2)
            expandKit(f, I(ds, "PRODKEY"));
    };
    l.AfterPost = [after](DataSet &ds) { after(ds, true); };
    l.AfterDelete = [after](DataSet &ds) { after(ds, false); };
    validate(l, "PRODKEY", [this](Field &p) { cdsDoDetPRODKEYValidate(p); });
    validate(l, "UNITKEY", [this](Field &u) { cdsDoDetUNITKEYValidate(u); });
    validate(l, "LOCKEY", [this](Field &loc) { cdsDoDetLOCKEYValidate(loc); });
    validate(l, "QUANTITY", [this](Field &q) { doQuantityRule(q); });
    validate(l, "PRICE", [this](Field &p) { cdsDoDetPRICEValidate(p); });
    validate(l, "DISC_PER", [this, &f](Field &d) {
        lineDiscountEntered(f, d, true, true, kNegativeDiscount, kProductLimit, false);
    });
    validate(l, "DISC_AMOUNT", [this, &f](Field &d) {
        lineDiscountEntered(f, d, false, true, kNegativeDiscountAmount, kProductLimit, false);
    });
    validate(l, "DEPTCODE", clearJobOfDepartment);
    validate(l, "JOB_NO", [this](Field &j) { locateJob(j.Owner(), true); });
    bindCharges(f, true);
    for (DataSet::Event *e :
         {&cdsDoAddlNarr.BeforeInsert, &cdsDoAddlNarr.BeforeEdit, &cdsDoAddlNarr.BeforeDelete})
        *e = [this](DataSet &) {
            if (cdsDoMas.Active())
                ensureEditing(cdsDoMas);
        };
}

void TI_DataModule::cdsDoDetNewRecord(DataSet &ds) {
    // A new line holds no stock of its own, whatever line was edited before it.
    OldLocKey = OldProdKey = -1;
    VOldPkgStock = 0;
    F(ds, "SLKEY").SetAsInteger(SlKey);
    // The quantity is set quietly because doQuantityRule looks up the product, and a new line has
    // none yet.
    putQuiet(ds, "QUANTITY", 0.0);
    F(ds, "INVOICED").SetAsString(QStringLiteral("N"));
    put(ds, "DISC_AMOUNT", 0.0);
    put(ds, "DISC_PER", 0.0);
    if (DeptMandatory && !SettingText("DEPTCODE").isEmpty())
        put(ds, "DEPTCODE", SettingText("DEPTCODE"));
}

void TI_DataModule::cdsDoDetPRODKEYValidate(Field &p) {
    TIvFamily &f = famDo;
    DataSet &ds = p.Owner();
    DataSet &prod = lineProductHead(p, kNoProductChange, true, {"PRICE"});
    if (!isNull(prod, "EXPIRYDATE"))
        put(ds, "EXPIRYDATE", F(prod, "EXPIRYDATE").Value());
    // Written even when no source gives a price, so the price of a product chosen before does not
    // stay on the line.
    putQuiet(ds, "PRICE", ivmath::at4(salesLinePrice(f, p.AsInteger(), I(ds, "UNITKEY"))));
    // DEFAULTQUANTITY proposes a quantity, but no more than the location holds: a setting of 5
    // with 3.2 in stock proposes 3.2. With no stock nothing is proposed.
    const int defaultQty = SettingInt("DEFAULTQUANTITY");
    if (defaultQty > 0) {
        double s = RoundN(GetProdLocStock(p.AsInteger(), I(ds, "LOCKEY")), 3);
        s = std::min(s, double(defaultQty));
        if (s > 0)
            put(ds, "QUANTITY", s);
    }
    if (!ActiveProduct(p.AsInteger()))
        throw InitError(kInactive);
    put(ds, "TAX_CODE", IsTaxEnabled ? GetTaxCodeFromProdKey(p.AsInteger()) : QStringLiteral("N/A"));
}

void TI_DataModule::cdsDoDetUNITKEYValidate(Field &u) {
    TIvFamily &f = famDo;
    DataSet &ds = u.Owner();
    Detach quiet(ds, {"PRICE"});
    const double price = salesLinePrice(f, I(ds, "PRODKEY"), u.AsInteger());
    double factor = 1;
    if (!locateUnit(u.AsInteger(), factor))
        throw InitError(kUnitNotFound);
    put(ds, "LQUANTITY", N(ds, "QUANTITY") * factor);
    if (price > 0)
        put(ds, "PRICE", price);
    // ZQTY 1 makes the user enter the quantity again after a change of unit, so that 10 pieces do
    // not silently become 10 dozen.
    if (N(ds, "QUANTITY") != 0 && SettingInt("ZQTY") == 1)
        put(ds, "QUANTITY", 0.0);
}

void TI_DataModule::cdsDoDetLOCKEYValidate(Field &loc) {
    DataSet &ds = loc.Owner();
    // A stored line has to stay at its location; only a line not yet saved may move. Entering the
    // same location again passes.
    if (!pendingInsert(ds) && loc.AsInteger() != loc.OldValue().toInt())
        throw InitError(QStringLiteral("Can't change Location."));
    if (SettingInt("ZQTY") == 1)
        put(ds, "QUANTITY", 0.0);
    requireLocation(ds, loc.AsInteger());
    // Stock differs from place to place, so the quantity already entered is put through the full
    // rule again for the new location.
    if (N(ds, "QUANTITY") != 0)
        doQuantityRule(F(ds, "QUANTITY"));
}

void TI_DataModule::cdsDoDetPRICEValidate(Field &p) {
    DataSet &ds = p.Owner();
    put(cdsDoMas, "DISC_AMOUNT", 0.0);
    if (p.AsCurrency() < Currency())
        throw InitError(kNegativePrice);
    put(ds, "DISC_PER", 0.0);
    if (!IsKit && p.AsCurrency() == Currency() && SettingInt("ZPRICE") == 0)
        throw InitError(kZeroPrice);
}

// The product, location and base quantity of a saved line before an edit, so that its own quantity
// counts as available again.
void TI_DataModule::rememberLineBeforeEdit(DataSet &line) {
    // An unsaved line has taken nothing from the recorded stock. Keys of -1 match no line in
    // doQuantityRule, so nothing is counted back.
    if (pendingInsert(line)) {
        OldLocKey = OldProdKey = -1;
        VOldPkgStock = 0;
        return;
    }
    // The old values are read and not the present ones, because the line may have been changed in
    // memory since it was loaded, while the recorded stock reflects the stored row. A stored
    // quantity of 2 in a unit of factor 12 is remembered as 24.
    OldProdKey = F(line, "PRODKEY").OldValue().toInt();
    OldLocKey = F(line, "LOCKEY").OldValue().toInt();
    double factor = 1;
    if (!locateUnit(F(line, "UNITKEY").OldValue().toInt(), factor))
        throw InitError(QStringLiteral("Unit not Found."));
    VOldPkgStock = ivsql::number(F(line, "QUANTITY").OldValue()) * factor;
}

double TI_DataModule::baseQuantityOf(DataSet &line) {
    double factor = 1;
    locateUnit(I(line, "UNITKEY"), factor);
    return ivmath::baseQuantity(N(line, "QUANTITY"), factor);
}

void TI_DataModule::doQuantityRule(Field &q) {
    // Components added by expandKit pass through here without any of the tests below. For other
    // lines the order is discounts, sign, ordered quantity, stock and last LQUANTITY, so a refused
    // quantity leaves LQUANTITY as it was.
    if (IsKit)
        return;
    DataSet &ds = q.Owner();
    Detach self({&q});
    put(cdsDoMas, "DISC_AMOUNT", 0.0);
    put(ds, "DISC_PER", 0.0);
    if (q.AsFloat() < 0)
        throw InitError(kNegativeQty);
    const bool fromOrder = !noKey(ds, "QUOTEKEY");
    if (fromOrder) {
        // A line drawn from an order cannot exceed that order line. An ordered figure of 0 sets no
        // limit.
        const double ordered = GetQuoteDetQty(I(ds, "QUOTEKEY"), I(ds, "QUOTESLKEY"));
        if (ordered > 0 && q.AsFloat() > ordered)
            throw InitError(QStringLiteral("Quantity cannot be more than downloaded (") + figure(ordered) +
                            QStringLiteral(") Quantity "));
    }
    const qint32 prod = I(ds, "PRODKEY");
    if (!locateProduct(prod))
        throw InitError(kProductNotFound);
    DataSet &product = productsL();
    double factor = 1;
    if (I(product, "NONSTOCK") != 1) {
        const qint32 loc = I(ds, "LOCKEY");
        if (!locateProductLocation(prod, loc))
            throw InitError(kNotInLocation);
        if (!locateUnit(I(ds, "UNITKEY"), factor))
            throw InitError(kUnitNotFound);
        // What the stored line holds counts only while product and location are unchanged. With 24
        // held and 6 left in stock, a wanted quantity of 30 needs 30 - 24 = 6 more and passes,
        // while 31 is refused.
        const double held = prod == OldProdKey && loc == OldLocKey ? VOldPkgStock : 0;
        OldPkgStock = held;
        double available = GetProdLocStock(prod, loc);
        const double total = GetProdStock(prod);
        // Reservations are laid against the stock of the other locations first, and only the
        // excess lowers this one. With 100 in total, 40 of them here and 70 reserved, 60 lie
        // elsewhere, so 10 come off and 30 remain available. Lines drawn from an order skip this
        // step.
        if (!fromOrder && SettingText("RESERVED_QTY_BLOCKING") == QLatin1String("Y")) {
            double reserved = 0;
            GetProdReservedStock(prod, reserved);
            const double elsewhere = total - available;
            if (reserved > 0 && reserved > elsewhere)
                available -= reserved - elsewhere;
        }
        const double wanted = q.AsFloat() * factor;
        if (SettingInt("NSTOCK") == 0 && available < wanted - held) {
            double unitFactor = 1;
            // The message reads the unit's name from the current row of cdsUnitL, so the unit is
            // located again directly before. The possible quantity is given in the line's unit: 24
            // held and 6 available at factor 12 show as 2.5.
            locateUnit(I(ds, "UNITKEY"), unitFactor);
            throw InitError(QStringLiteral("Sorry! Maximum possible issues for ") + S(ds, "PRODDESC") +
                            QStringLiteral("\n\r from ") + GetLocName(loc) + QStringLiteral(" is only ") +
                            figure((held + available) / factor) + QLatin1Char(' ') +
                            quotedUnit(S(lookups().cdsUnitL, "UNITDESC")) + QLatin1Char('.'));
        }
        // stockLevelWarnings works on the product's current row, which the lookups above may have
        // moved. It gets the total stock as it will be after this line: 100 with 30 wanted and 24
        // held leaves 94.
        locateProduct(prod);
        stockLevelWarnings(productsL(), total - (wanted - held));
    }
    // Products with NONSTOCK 1 skipped the block above and still have a factor of 1, so the unit
    // is looked up here for them as well.
    if (!locateUnit(I(ds, "UNITKEY"), factor))
        throw InitError(kUnitNotFound);
    put(ds, "LQUANTITY", q.AsFloat() * factor);
}

// ---- delivery return ----------------------------------------------------------------------------------

void TI_DataModule::InitDORetRules() {
    // A return line is either entered by hand or drawn from a delivery order, which its DOKEY
    // tells. A drawn line has its location and unit fixed and its quantity limited by
    // OpenOfDoLine; one entered by hand needs only a known product and unit and a quantity that is
    // not negative.
    TIvFamily &f = famDORet;
    DataSet &h = cdsDORetMas;
    h.AddLookupField(QStringLiteral("acname"), FieldType::String, 100, &dmAccounts->cdsAcmasterL,
                     QStringLiteral("AC_CODE"), QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME"));
    h.OnNewRecord = [](DataSet &ds) { F(ds, "VERIFIED").SetAsString(QStringLiteral("N")); };
    h.BeforeInsert = [this](DataSet &) { openAccountLookup(); };
    // The return checks the edit right like every other family.
    h.BeforeEdit = [this, &f](DataSet &) {
        headerEditGuard(f, true, true, false);
        openAccountLookup();
    };
    h.BeforePost = [this, &f](DataSet &) { refuseClosedPeriod(f); };
    validate(h, "DORETDATE", [this](Field &d) { refuseDateOutsideYear(d.AsDate()); });
    validate(h, "AC_CODE", [this](Field &a) {
        if (!dmAccounts->locateAccount(a.AsString()))
            throw InitError(QStringLiteral("A/c Code not found."));
    });
    Field &currency = validate(h, "CURRENCY_CODE", [this](Field &c) {
        F(c.Owner(), "CONV_RATE")
            .SetAsFloat(c.AsString() == dmAccounts->AC_BaseCurrency()
                            ? 1.0
                            : dmAccounts->GetCurrencyRate(c.AsString()));
    });
    currency.OnChange = [this](Field &c) {
        F(c.Owner(), "CONV_RATE")
            .SetAsFloat(c.AsString() == dmAccounts->AC_BaseCurrency()
                            ? 1.0
                            : dmAccounts->GetCurrencyRate(c.AsString()));
    };

    DataSet &l = cdsDORetDet;
    addLineLookups(l, CostCentre::None);
    l.BeforeInsert = [this, &f](DataSet &) { nextLineNumber(f, &PrevInvLocKey); };
    l.BeforeDelete = [this](DataSet &) { ensureEditing(cdsDORetMas); };
    l.BeforeEdit = [this](DataSet &ds) {
        ensureEditing(cdsDORetMas);
        rememberLineBeforeEdit(ds);
    };
    l.OnNewRecord = [this](DataSet &ds) {
        F(ds, "SLKEY").SetAsInteger(SlKey);
        if (SettingInt("ZQTY") == 1)
            putQuiet(ds, "QUANTITY", 0.0);
    };
    l.BeforePost = [this](DataSet &ds) { put(ds, "TOTALQTY", baseQuantityOf(ds)); };
    validate(l, "PRODKEY", [this](Field &p) {
        DataSet &ds = p.Owner();
        lineProductHead(p, kNoProductChange, false);
        if (!ActiveProduct(p.AsInteger()))
            throw InitError(kInactive);
        DataSet &pl = lookups().cdsProdLocTransL;
        if (pl.Locate(QStringLiteral("PRODKEY"), p.AsInteger()))
            put(ds, "LOCKEY", F(pl, "LOCKEY").Value());
    });
    validate(l, "LOCKEY", [](Field &loc) {
        if (!noKey(loc.Owner(), "DOKEY"))
            throw InitError(QStringLiteral("Cannot change Location! Downloaded from Delivery Order."));
    });
    validate(l, "UNITKEY", [](Field &u) {
        if (!noKey(u.Owner(), "DOKEY"))
            throw InitError(QStringLiteral("Downloaded from DO, Can't change unit."));
    });
    validate(l, "QUANTITY", [this](Field &q) {
        DataSet &ds = q.Owner();
        // A quantity set before the product is chosen has nothing to be tested against and passes.
        if (isNull(ds, "PRODKEY"))
            return;
        if (q.AsFloat() < 0)
            throw InitError(kNegativeQty);
        requireProductAndUnit(ds, false);
        if (noKey(ds, "DOKEY"))
            return;
        // The key of this return is handed over so that its own stored lines do not reduce what it
        // may take back. The margin in the test below is needed because the open quantity is
        // divided by the unit's factor and may not come out exact.
        const double allowed = OpenOfDoLine(I(ds, "DOKEY"), I(ds, "DOSLKEY"), I(ds, "PRODKEY"),
                                            I(cdsDORetMas, "DORETKEY"), I(ds, "UNITKEY"));
        if (q.AsFloat() > allowed + 1e-9)
            throw InitError(QStringLiteral("Only ") + figure(allowed) +
                            QStringLiteral(" quantity can be returned"));
    });
}

// What remains of a delivery-order line for a return: its base quantity less what other active returns
// and active invoices took from it (each in base units), given in the unit of the returning line.
double TI_DataModule::OpenOfDoLine(qint32 doKey, qint32 doSlKey, qint32 prodKey, qint32 exceptReturn,
                                   qint32 unitKey) {
    // The columns are the delivered, the returned and the invoiced quantity in base units; a
    // missing unit or a factor of 0 counts as 1. With 2 delivered at factor 12, 6 returned
    // elsewhere and 6 invoiced, 24 - 6 - 6 = 12 remain, which is 1 for a returning line in the
    // same unit.
    static const QString sql = QStringLiteral(
        "SELECT A.QUANTITY * coalesce(nullif(B.LMFACTOR, 0), 1), "
        " (SELECT coalesce(sum(R.QUANTITY * coalesce(nullif(UR.LMFACTOR, 0), 1)), 0) FROM I_DORETDET R JOIN "
        "  I_DORETMAS RM ON RM.DORETKEY = R.DORETKEY LEFT JOIN I_UNIT UR ON UR.UNITKEY = R.UNITKEY WHERE "
        "  RM.DORETKEY <> :RET AND RM.TRAN_STATUS = 'A' AND R.PRODKEY = A.PRODKEY AND R.DOKEY = A.DOKEY AND "
        "  R.DOSLKEY = A.SLKEY), "
        " (SELECT coalesce(sum(I.QUANTITY * coalesce(nullif(UI.LMFACTOR, 0), 1)), 0) FROM I_INVDET I JOIN "
        "  I_INVMAS IM ON IM.INVKEY = I.INVKEY LEFT JOIN I_UNIT UI ON UI.UNITKEY = I.UNITKEY WHERE "
        "  IM.TRAN_STATUS = 'A' AND I.PRODKEY = A.PRODKEY AND I.DOKEY = A.DOKEY AND I.DOSLKEY = A.SLKEY) "
        "FROM I_DODET A LEFT JOIN I_UNIT B ON B.UNITKEY = A.UNITKEY "
        "WHERE A.DOKEY = :DO AND A.SLKEY = :SL AND A.PRODKEY = :P");
    const QVariantList r = ivsql::row(AcctDataConnection(), sql,
                                      {{QStringLiteral("RET"), exceptReturn},
                                       {QStringLiteral("DO"), doKey},
                                       {QStringLiteral("SL"), doSlKey},
                                       {QStringLiteral("P"), prodKey}});
    // No delivery line with these keys and this product means nothing can be returned.
    if (r.isEmpty())
        return 0;
    double factor = 1;
    locateUnit(unitKey, factor);
    return (ivsql::number(r.at(0)) - ivsql::number(r.at(1)) - ivsql::number(r.at(2))) / factor;
}

// ---- job row of a job card ----------------------------------------------------------------------------

void TI_DataModule::InitJobRowRules() {
    DataSet &j = cdsJobDept;
    j.AddCalcField(QStringLiteral("totalcost"), FieldType::Float);
    j.AddCalcField(QStringLiteral("profit"), FieldType::Float);
    j.OnNewRecord = [this](DataSet &ds) {
        // The new row belongs to the invoice header in view and takes its key, number and date
        // from there, so that header has to be in place first. The first department of the list is
        // only a proposal.
        F(ds, "INVKEY").SetValue(F(cdsInvMas, "INVKEY").Value());
        DataSet &depts = dmAccounts->cdsDeptL;
        if (!depts.Active())
            depts.Open();
        if (!depts.IsEmpty())
            F(ds, "DEPTCODE").SetValue(F(depts, "DEPTCODE").Value());
        F(ds, "JOB_NO").SetAsString(S(cdsInvMas, "INVNO"));
        F(ds, "STARTDATE").SetValue(F(cdsInvMas, "INVDATE").Value());
    };
    j.OnCalcFields = [](DataSet &ds) {
        // Both figures are calculated and not stored. Costs of 300, 200, 50, 0 and 100 give a
        // total of 650, and a CONTRACTAMT of 1000 then leaves a profit of 350.
        double total = 0;
        for (const char *n : {"MATERIAL_COST", "LABOUR_COST", "OTHER_COST", "DIRECT_COST", "OVERHEAD_COST"})
            total += M(ds, n);
        setMoney(F(ds, "totalcost"), total);
        setMoney(F(ds, "profit"), M(ds, "CONTRACTAMT") - total);
    };
}

void TI_DataModule::SetJobDeptDecimalFormat(const QString &CurrCode) {
    // Follows the same rule for 1 to 4 decimals as setDecimalFormat, written out here because it
    // works on cdsJobDept directly and not on a family.
    const int d = dmAccounts->GetDecimal(CurrCode);
    const QString format = d >= 1 && d <= 4 ? TransDecimalFormatText(d) : QString();
    for (const char *n : {"CONTRACTAMT", "MATERIAL_COST", "LABOUR_COST", "OTHER_COST", "DIRECT_COST",
                          "OVERHEAD_COST", "totalcost", "profit"})
        if (Field *fl = cdsJobDept.FindField(QLatin1String(n)))
            fl->SetDisplayFormat(format);
}

// ---- party lookup of the document screens -------------------------------------------------------------

void TI_DataModule::OpenInvAcMasL(const QString &HDTag) {
    TI_LkpDataModule &l = lookups();
    const qint32 code = dmAccounts->AC_ActiveTranCode();
    // Asks only whether CODEFIL3 names any account for this transaction code and tag. If so, the
    // list is limited to the parties directly under those accounts; if not, it shows the whole of
    // VI_ACCTMASTER.
    const bool grouped =
        ivsql::value(AcctDataConnection(),
                     QStringLiteral("SELECT FIRST 1 1 FROM CODEFIL3 WHERE TRAN_CODE = :C AND CTYPE = :T"),
                     {{QStringLiteral("C"), code}, {QStringLiteral("T"), HDTag}})
            .isValid();
    // The list is closed before its statement is exchanged and opened again at the end. Parameters
    // are set only for the grouped statement, as the other has none.
    l.cdsInvAcMasL.Close();
    if (grouped) {
        l.InvAcMasL.sds.SetSQL(QStringLiteral(
            "SELECT M.AC_CODE, M.AC_NAME, P.POSTAL_CODE AS POBOX, P.TELEPHONE1 AS TELEPHONE, "
            "P.CONTACT_PERSON AS CONTACTPERSON, P.CRESTRICT FROM ACMASTER M JOIN PARTYMAS P ON P.AC_CODE = "
            "M.AC_CODE WHERE M.PARENT_CODE IN (SELECT AC_CODE FROM CODEFIL3 WHERE TRAN_CODE = :C AND CTYPE = "
            ":T) "
            "ORDER BY M.AC_CODE"));
        l.InvAcMasL.sds.SetParam(QStringLiteral("C"), code);
        l.InvAcMasL.sds.SetParam(QStringLiteral("T"), HDTag);
    } else {
        l.InvAcMasL.sds.SetSQL(
            QStringLiteral("SELECT AC_CODE, AC_NAME, POBOX, TEL1, CONTACT_PERSON, CRESTRICT FROM "
                           "VI_ACCTMASTER ORDER BY AC_CODE"));
    }
    l.cdsInvAcMasL.Open();
}
