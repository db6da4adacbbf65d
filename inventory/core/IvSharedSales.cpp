// The shared pieces of the sales documents: the header, line and charge rules the quotation and the
// delivery order build on (party, currency, discount, totals, kits, locations), the job row of a job card
// and the party list of the document screens.
#include "I_InvDataModule.h"
#include "I_InvLkpDataModule.h"
#include "IvRules.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

using namespace ivrules;

namespace {
const QString kPartyLimitAmount = QStringLiteral("Discount Limit for this Party is exeeded.");

// A new department of a delivery line or charge clears the job of the old one.
void clearJobOfDepartment(Field &dept) {
    if (!empty(dept.Owner(), "JOB_NO"))
        put(dept.Owner(), "JOB_NO", QString());
}
}  // namespace

// ---- shared pieces of the sales documents ----------------------------------------------------------------

void TIvShared::salesDocNewHeader(DataSet &h) {
    // VERIFIED starts as N and STATUS as O, set after the dataset has made the new row, so
    // whatever newHeaderTax fills in comes on top of these.
    for (const char *n : {"VERIFIED"}) F(h, n).SetAsString(QStringLiteral("N"));
    F(h, "STATUS").SetAsString(QStringLiteral("O"));
    newHeaderTax(h, true);
    // TRAN_TYPE starts as 1 when the running program is MOLVOA or the SERVICE_AS_DEFAULT setting
    // is Y, and as 0 otherwise; either condition is enough.
    F(h, "TRAN_TYPE")
        .SetAsInteger(CurrentProgCode == QLatin1String("MOLVOA") ||
                              SettingText("SERVICE_AS_DEFAULT") == QLatin1String("Y")
                          ? 1
                          : 0);
    // FindField gives null for a column the dataset lacks, so headers without BRANCH_CODE pass
    // through here too. The optional fields further down are handled the same way.
    if (Field *b = h.FindField(QStringLiteral("BRANCH_CODE")))
        b->SetAsString(UserBranchCode);
}

void TIvShared::openAccountLookup() {
    if (!dmAccounts->cdsAcmasterL.Active())
        dmAccounts->cdsAcmasterL.Open();
}

// The party of a quotation or delivery order: narration, currency and price type from its PARTYMAS row
// (terms too for a quotation). A code without one is taken as it is.
void TIvShared::salesDocParty(TIvFamily &f, Field &acCode, bool withTerms, bool withCredit) {
    DataSet &h = f.master();
    const std::optional<TIvParty> party = partyOf(acCode.AsString());
    if (!party)
        return;
    // Both refusals, this one and the credit limit, are thrown before the first put, so a refused
    // party leaves the other header fields as they were.
    if (party->restricted)
        throw InitError(kRestricted);
    // A limit of 0 or less means no limit, and the balance is then not read at all. The test is
    // strict: with a limit of 1000 a balance of 1000 passes and 1000.01 does not. LocalLookup
    // turns the excess into a refusal; otherwise the user is told and the party is still taken.
    if (withCredit && party->creditLimit > 0 &&
        dmAccounts->GetCurrentBalance(acCode.AsString()).toDouble() > party->creditLimit) {
        if (LocalLookup)
            throw InitError(QStringLiteral("Credit Limit exceeds for this Customer."));
        Tell(QStringLiteral("Credit Limit exceeds for this Customer!"), mtInformation);
    }
    // The salesman is replaced on every change of party. A customer without a SALESMANCUSTOMER row
    // yields an empty text, which clears the salesman of the previous party instead of leaving it
    // behind.
    if (withCredit)
        put(h, "SALESMAN_CODE",
            ivsql::value(
                AcctDataConnection(),
                QStringLiteral("SELECT FIRST 1 SALESMAN_CODE FROM SALESMANCUSTOMER WHERE CUST_CODE = :C"),
                {{QStringLiteral("C"), acCode.AsString()}})
                .toString());
    fillNarration(f, *party, false);
    // A party without a currency of its own trades in the base currency. The header is written
    // only when the code differs, because a currency change has consequences: salesDocCurrency
    // resets the rate and the discount percent.
    const QString currency = party->currency.isEmpty() ? dmAccounts->AC_BaseCurrency() : party->currency;
    if (currency != S(h, "CURRENCY_CODE"))
        put(h, "CURRENCY_CODE", currency);
    put(h, "PTYPEKEY", partyPriceType(*party));
    if (!withTerms)
        return;
    DataSet &terms = dmAccounts->cdsTermsL;
    if (!terms.Active())
        terms.Open();
    // PAYTERMS receives the description, not the key, so later changes to the terms list do not
    // reach this header through it. A party without terms, or with a key the list does not hold,
    // leaves PAYTERMS unchanged.
    if (party->terms.isValid() && !party->terms.isNull() &&
        terms.Locate(QStringLiteral("TERMSKEY"), party->terms))
        put(h, "PAYTERMS", S(terms, "TERMSDESC"));
}

void TIvShared::salesDocCurrency(TIvFamily &f, Field &code) {
    DataSet &h = f.master();
    const QString c = code.AsString();
    // The rate is taken anew for the new currency, replacing one typed by hand, and the discount
    // percent starts again from zero. The display formats follow last, from the same code.
    F(h, "CONV_RATE").SetAsFloat(defaultRate(f, c));
    put(h, "DISC_PER", 0.0);
    setDecimalFormat(f, c);
}

// The document discount of a quotation or delivery order on B = AMOUNT + CHARGEAMOUNT; the base test is
// B (quotation) or AMOUNT alone (delivery order).
void TIvShared::salesDocDiscount(TIvFamily &f, Field &field, bool percentEntered, bool testAmountOnly) {
    DataSet &h = f.master();
    if (field.AsFloat() < 0)
        throw InitError(kNegativeDiscount);
    const double base = M(h, "AMOUNT") + M(h, "CHARGEAMOUNT");
    // With AMOUNT 0 and CHARGEAMOUNT 50 a quotation goes on, since its base is 50, while a
    // delivery order stops here. On stopping, an entered percent sets the discount amount to 0,
    // but an entered amount leaves DISC_PER as it stands.
    if ((testAmountOnly ? M(h, "AMOUNT") : base) == 0) {
        if (percentEntered)
            put(h, "DISC_AMOUNT", 0.0);
        return;
    }
    // A party discount of 0 means no limit is set. Exceeding a limit warns and nothing more: the
    // entry stands and its counterpart is still worked out below.
    if (const std::optional<TIvParty> party = partyOf(S(h, "AC_CODE")); party && party->discount > 0) {
        if (percentEntered && field.AsFloat() > party->discount)
            Tell(kPartyLimit, mtWarning);
        const double of = testAmountOnly ? base : M(h, "AMOUNT");
        // For a quotation the earlier test passed on AMOUNT plus CHARGEAMOUNT, so AMOUNT alone may
        // still be 0 here and must be kept out of the division. Example: a discount of 30 on 200
        // is 15 percent, which warns when the party's limit is 10.
        if (!percentEntered && of != 0 && field.AsFloat() / of * 100 > party->discount)
            Tell(kPartyLimitAmount, mtWarning);
    }
    // Percent and amount are two views of one discount: the one entered is kept and the other
    // derived from the base. The derived one goes in by putQuiet, as the two fields would
    // otherwise keep recalculating each other.
    if (percentEntered)
        putQuiet(h, "DISC_AMOUNT",
                 money(ivmath::documentDiscountOfPercent(base, field.AsFloat(), docDecimals(f))));
    else
        putQuiet(h, "DISC_PER", ivmath::documentPercentOfDiscount(base, field.AsFloat()));
}

ivmath::HeaderFigures TIvShared::salesHeaderCalc(TIvFamily &f, DataSet &h) {
    const int d = docDecimals(f);
    const ivmath::HeaderFigures fig =
        ivmath::salesHeaderFigures(M(h, "AMOUNT"), M(h, "CHARGEAMOUNT"), M(h, "DISC_AMOUNT"),
                                   M(h, "TAX_AMOUNT"), isYes(h, "TAX_INCLUSIVE"), d);
    setMoney(F(h, "netamount"), fig.net);
    setMoney(F(h, "totalamount"), fig.total);
    // The subtotal is the figure before tax: 200 of lines plus 50 of charges less 20 discount
    // gives 230, rounded to the document's decimals. The figures returned let the caller continue
    // without calculating again.
    if (Field *sub = h.FindField(QStringLiteral("subtotal")))
        setMoney(*sub, RoundN(M(h, "AMOUNT") + M(h, "CHARGEAMOUNT") - M(h, "DISC_AMOUNT"), d));
    return fig;
}

void TIvShared::lineCalc(TIvFamily &f, DataSet &l) {
    const ivmath::LineFigures fig = ivmath::lineFigures(N(l, "QUANTITY"), M(l, "PRICE"), M(l, "DISC_AMOUNT"),
                                                        f.amountKeep, f.netKeep, docDecimals(f));
    setMoney(F(l, "amount"), fig.amount);
    setMoney(F(l, "netamount"), fig.net);
}

// Leaves the number for the coming line in SlKey, a member shared with the charges, so it has to
// be used before another insert overwrites it.
void TIvShared::nextLineNumber(TIvFamily &f, qint32 *locMemory) {
    DataSet &lines = f.lines();
    if (lines.IsEmpty()) {
        SlKey = 1;
    } else {
        lines.Last();
        SlKey = qint16(I(lines, "SLKEY") + 1);
        // Hands back the location of the last line so that the caller can offer it for the next
        // one. With no lines yet, the caller's value is left untouched.
        if (locMemory)
            *locMemory = I(lines, "LOCKEY");
    }
    ensureEditing(f.master());
}

// The handlers set here keep a reference to the family, so it must outlive its charges dataset's
// use of them.
void TIvShared::bindCharges(TIvFamily &f, bool delivery) {
    DataSet &c = f.charges();
    c.AddLookupField(QStringLiteral("ac_code"), FieldType::String, 8, nullptr, {}, {}, {});
    // A change to a charge changes the header's totals, so the header is brought into edit first.
    // On a delivery order the discount amount is also dropped, since its base includes the charges
    // and no longer holds.
    const auto intoEdit = [this, &f, delivery](DataSet &) {
        ensureEditing(f.master());
        if (delivery)
            put(f.master(), "DISC_AMOUNT", 0.0);
    };
    // The number must be taken before the insert, while the existing rows are still the whole set;
    // OnNewRecord then reads it from SlKey.
    c.BeforeInsert = [this, &f, intoEdit](DataSet &ds) {
        chargeLineNumber(f);
        intoEdit(ds);
    };
    c.BeforeEdit = intoEdit;
    c.BeforeDelete = intoEdit;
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
    // Kept on the family so that code outside these handlers can refresh the charges as well. The
    // sum is taken over all rows again instead of adjusted by a difference, so edits and deletions
    // need no separate treatment.
    f.chargeTotals = [this, &f, delivery] {
        ensureEditing(f.master());
        setMoney(F(f.master(), "CHARGEAMOUNT"), SumField(F(f.charges(), "AMOUNT")));
        if (delivery)
            calcFamilyTotals(f);
    };
    // The family's function is looked up when the event fires, so one assigned later takes effect.
    // Deletion shares the handler because the removed row has to leave the sum.
    c.AfterPost = [&f](DataSet &) { f.chargeTotals(); };
    c.AfterDelete = c.AfterPost;
    validate(c, "CHARGEKEY", [this](Field &k) { chargeTaxCode(k, false); });
    if (delivery)
        validate(c, "DEPTCODE", clearJobOfDepartment);
    // Quantity or price entered: the amount follows, so 3 at 12.50 gives 37.50.
    const FieldRule byQuantity = [](Field &q) {
        DataSet &ds = q.Owner();
        putQuiet(ds, "AMOUNT", money(M(ds, "PRICE") * N(ds, "QUANTITY")));
    };
    validate(c, "QUANTITY", byQuantity);
    validate(c, "PRICE", byQuantity);
    // Amount entered: it becomes the price of a single unit. Typing 40 over 3 at 12.50 leaves
    // price 40 and quantity 1, which keeps price times quantity equal to the amount.
    validate(c, "AMOUNT", [](Field &a) {
        DataSet &ds = a.Owner();
        putQuiet(ds, "PRICE", QVariant::fromValue(a.AsCurrency()));
        putQuiet(ds, "QUANTITY", 1.0);
    });
}

void TIvShared::setDecimalFormat(TIvFamily &f, const QString &currency) {
    const auto formatOf = [](const QString &code) {
        const int d = dmAccounts->GetDecimal(code);
        // Currencies with 1 to 4 decimals get a fixed format; for any other count the format is
        // empty and the field falls back to its default display.
        return d >= 1 && d <= 4 ? TransDecimalFormatText(d) : QString();
    };
    const auto set = [](DataSet &ds, std::initializer_list<const char *> names, const QString &format) {
        for (const char *n : names)
            if (Field *fl = ds.FindField(QLatin1String(n)); fl && fl->DisplayFormat() != format)
                fl->SetDisplayFormat(format);  // a change lays the grids out again
    };
    // Two formats are needed because one line can show document values beside base currency
    // values. Names missing from a dataset are skipped, so one list serves every kind of document.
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

void TIvShared::SetDocumentDecimalFormat(TIvFamily &f) {
    DataSet &h = f.master();
    if (!h.Active())
        return;
    // A stock document has no currency of its own: its values are in the base currency.
    const Field *code = h.FindField(QStringLiteral("CURRENCY_CODE"));
    const QString currency = code ? code->AsString().trimmed() : QString();
    // A missing currency column and a blank code both end up here as an empty text and take the
    // base currency.
    setDecimalFormat(f, currency.isEmpty() ? dmAccounts->AC_BaseCurrency() : currency);
}

// Returns true only when it has put a number into the header. Each false leaves the present number
// alone, so the caller can keep or set another.
bool TIvShared::branchNumber(TIvFamily &f, const char *counterColumn) {
    DataSet &h = f.master();
    if (isNull(h, "BRANCH_CODE") || !BranchEnabled || !pendingInsert(h))
        return false;
    DataSet &branches = dmAccounts->fdqBranchL;
    // Other users may have moved the counter since the list was opened, so it is read again before
    // use.
    ReopenDataSet(branches);
    if (!branches.Locate(QStringLiteral("BRANCH_CODE"), S(h, "BRANCH_CODE")))
        return false;
    const int counter = I(branches, counterColumn);
    if (counter < 1)
        return false;
    // A counter at 41 shows 42. The counter itself is not advanced here, so two users can be shown
    // the same number; SaveDocument claims the final one inside its transaction when the branch
    // counter is among its options.
    F(h, f.number).SetAsInteger(counter + 1);
    return true;
}

// A sales line's price from its source, priced as the invoice prices it: the source's price of a base unit in
// base currency, times the unit's factor, in the document's currency.
double TIvShared::salesLinePrice(TIvFamily &f, qint32 prodKey, qint32 unitKey) {
    double factor = 1;
    locateUnit(unitKey, factor);
    // With a base unit price of 2.50 and a box of 12, the box comes to 30 in base currency before
    // the document's rate is applied.
    return ivmath::priceOfBase(salesPriceOf(f, prodKey, unitKey), factor, rateOf(f));
}

// Adds the components of a kit line to a quotation or delivery order (each once per document).
void TIvShared::expandKit(TIvFamily &f, qint32 kitProduct) {
    DataSet &l = f.lines();
    // Quantity and line number are read now, because the appends below move the cursor off the kit
    // line.
    const double kits = N(l, "QUANTITY");
    const int kitLine = I(l, "SLKEY");
    QSet<qint32> present;
    // Products already on the document are gathered first, the kit itself among them, so a
    // component entered by hand is neither doubled nor increased.
    for (int r = 1; r <= l.RecordCount(); ++r) l.ReadRecord(r, [&] { present.insert(I(l, "PRODKEY")); });
    {
        Suspended kit(IsKit);
        m_.ProdAsmL.sds.SetParam(QStringLiteral("PRODKEY"), kitProduct);
        m_.ProdAsmL.Reopen();
        // The components are copied out and the lookup closed before a line is appended, so
        // nothing the appends set off can disturb the loop over it.
        QList<QPair<qint32, double>> parts;
        for (m_.cdsProdAsmL.First(); !m_.cdsProdAsmL.Eof(); m_.cdsProdAsmL.Next())
            if (!noKey(m_.cdsProdAsmL, "RELPRODKEY") && !present.contains(I(m_.cdsProdAsmL, "RELPRODKEY")))
                parts.append({I(m_.cdsProdAsmL, "RELPRODKEY"), N(m_.cdsProdAsmL, "QUANTITY")});
        m_.cdsProdAsmL.Close();
        for (const auto &[part, perKit] : parts) {
            l.Append();
            put(l, "PRODKEY", part);
            if (locateProduct(part))
                F(l, "PRODCODE").SetValue(F(productsL(), "PRODCODE1").Value());
            // Component quantity is per kit: 2 per kit on a line of 3 kits gives 6.
            put(l, "QUANTITY", perKit * kits);
            l.Post();
        }
    }
    // Returns to the kit line by its number, since its row position is no longer current after the
    // appends.
    l.Locate(QStringLiteral("SLKEY"), kitLine);
}

// A line's location: the first location for a non-stock product, else the product's current location
// row.
void TIvShared::defaultLocation(DataSet &line, qint32 prodKey) {
    if (NonStockitem(prodKey)) {
        DataSet &locs = lookups().cdsLocL;
        if (!locs.Active())
            locs.Open();
        // With no locations defined, LOCKEY is left as it is.
        locs.First();
        if (!locs.IsEmpty())
            put(line, "LOCKEY", F(locs, "LOCKEY").Value());
        return;
    }
    DataSet &pl = lookups().cdsProdLocTransL;
    // This list is not opened here, unlike the locations above, so the caller must have it loaded.
    // A product without a row in it keeps the line's present location.
    if (pl.Locate(QStringLiteral("PRODKEY"), prodKey))
        put(line, "LOCKEY", F(pl, "LOCKEY").Value());
}

void TIvShared::requireLocation(DataSet &line, qint32 locKey) {
    const qint32 prod = I(line, "PRODKEY");
    // Besides checking that the product exists, this puts productsL on its row, from which
    // NONSTOCK is read next.
    if (!locateProduct(prod))
        throw InitError(kProductNotFound);
    const int nonStock = I(productsL(), "NONSTOCK");
    // Products with NONSTOCK 1 or 2 need no row at the location; all others must have one.
    if (nonStock != 1 && nonStock != 2 && !locateProductLocation(prod, locKey))
        throw InitError(kNotInLocation);
}

void TIvShared::requireProductAndUnit(DataSet &line, bool withLocation) {
    if (withLocation)
        requireLocation(line, I(line, "LOCKEY"));
    else if (!locateProduct(I(line, "PRODKEY")))
        throw InitError(kProductNotFound);
    // The factor is not used; the call is made to find out whether the unit exists.
    double factor = 1;
    if (!locateUnit(I(line, "UNITKEY"), factor))
        throw InitError(kUnitNotFound);
}

// The product, location and base quantity of a saved line before an edit, so that its own quantity
// counts as available again.
void TIvShared::rememberLineBeforeEdit(DataSet &line) {
    if (pendingInsert(line)) {
        // Keys of -1 stand for no earlier line, so a new line gives nothing back to the available
        // stock.
        OldLocKey = OldProdKey = -1;
        VOldPkgStock = 0;
        return;
    }
    // OldValue is the stored value, which stays the same while the user types. A line saved as 2
    // boxes of 12 is remembered as 24 base units, even if product, unit and quantity have all been
    // changed since.
    OldProdKey = F(line, "PRODKEY").OldValue().toInt();
    OldLocKey = F(line, "LOCKEY").OldValue().toInt();
    double factor = 1;
    if (!locateUnit(F(line, "UNITKEY").OldValue().toInt(), factor))
        throw InitError(QStringLiteral("Unit not Found."));
    VOldPkgStock = ivsql::number(F(line, "QUANTITY").OldValue()) * factor;
}

double TIvShared::baseQuantityOf(DataSet &line) {
    double factor = 1;
    locateUnit(I(line, "UNITKEY"), factor);
    return ivmath::baseQuantity(N(line, "QUANTITY"), factor);
}

// ---- party lookup of the document screens -------------------------------------------------------------

void TIvShared::OpenInvAcMasL(const QString &HDTag) {
    TI_LkpDataModule &l = lookups();
    const qint32 code = dmAccounts->AC_ActiveTranCode();
    // A single matching CODEFIL3 row is enough to switch to the grouped list; its content is not
    // looked at here.
    const bool grouped =
        ivsql::value(AcctDataConnection(),
                     QStringLiteral("SELECT FIRST 1 1 FROM CODEFIL3 WHERE TRAN_CODE = :C AND CTYPE = :T"),
                     {{QStringLiteral("C"), code}, {QStringLiteral("T"), HDTag}})
            .isValid();
    // Closed before the SQL is replaced, so that the open below runs the new statement.
    l.cdsInvAcMasL.Close();
    if (grouped) {
        // The grouped list holds the accounts directly under the listed parents, and the inner
        // join leaves out those without a PARTYMAS row. The other branch lists the whole view.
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

// ---- sales prices -------------------------------------------------------------------------------------

double TIvShared::GetLastSalesPrice(const QString &accode, qint32 ProdKey, qint32 TranNo, qint32 TranCode) {
    // The document being priced is excluded, or its own stored price would come back as the last
    // one. Among documents with status A the latest date wins, and on the same date the highest
    // voucher number.
    const QVariant v = ivsql::value(
        DirectConnection(),
        QStringLiteral(
            "SELECT FIRST 1 T.PRICE FROM I_TRANSPROD T JOIN I_INVMAS M ON M.TRAN_CODE = T.TRAN_CODE AND "
            "M.INVKEY = T.TRAN_NO WHERE T.PRODKEY = :P AND T.TRAN_CODE IN (1, 21) AND M.TRAN_STATUS = "
            "'A' AND M.AC_CODE = :A AND NOT (T.TRAN_CODE = :C AND T.TRAN_NO = :N) ORDER BY "
            "T.VOUCHER_DATE DESC, T.VOUCHER_NO DESC"),
        {{QStringLiteral("P"), ProdKey},
         {QStringLiteral("A"), accode},
         {QStringLiteral("C"), TranCode},
         {QStringLiteral("N"), TranNo}});
    return ivmath::at4(ivsql::number(v));
}

double TIvShared::GetContractSalesPrice(const QString &accode, qint32 ProdKey, const QDate &trandate,
                                        qint32 UnitKey) {
    // The end date is inclusive: a price ending on 30 June still applies to a document of that
    // day. The match is on the exact unit, so a price agreed for a box is not found for a piece.
    const QVariant v = ivsql::value(
        DirectConnection(),
        QStringLiteral(
            "SELECT FIRST 1 PRICE FROM I_PRODCUST WHERE AC_CODE = :A AND PRODKEY = :P AND UNITKEY = :U "
            "AND CAST(END_DATE AS DATE) >= :D"),
        {{QStringLiteral("A"), accode},
         {QStringLiteral("P"), ProdKey},
         {QStringLiteral("U"), UnitKey},
         {QStringLiteral("D"), trandate}});
    return ivmath::at4(ivsql::number(v));
}

// The price a product's line starts with: the customer's contract price for the unit, else the last
// price (price type -1) or the price list of the document's price type; per base unit, base currency.
double TIvShared::salesPriceOf(TIvFamily &f, qint32 prodKey, qint32 unitKey) {
    DataSet &h = f.master();
    const QString party = S(h, "AC_CODE");
    double p = GetContractSalesPrice(party, prodKey, F(h, f.date).AsDate(), unitKey);
    // Zero means no contract price was found, so a contract row priced at 0 also falls through to
    // the next source.
    if (p == 0) {
        const Field &type = F(h, "PTYPEKEY");
        // An empty price type is told apart from -1 and goes to the price list. The document's own
        // key and code are passed on so that the last price comes from another document.
        if (!type.IsNull() && type.AsInteger() == -1)
            p = GetLastSalesPrice(party, prodKey, I(h, f.key), codeOf(h));
        else
            p = GetItemPrice(prodKey, type.AsInteger());
    }
    return p;
}
