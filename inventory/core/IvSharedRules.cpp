// What the document families share: their descriptions, the line-to-line memory of a new line, the
// numbering of charge lines, the header edit guards, the totals through the arithmetic core, the party
// row, the product, location and unit lookups of the line rules.
#include "I_InvDataModule.h"
#include "I_InvLkpDataModule.h"
#include "IvRules.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/db/Database.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionState.h"

#include <cmath>

using namespace ivrules;
using ivmath::Keep;
using Payable = ivmath::TotalsRules::Payable;

namespace {
QString quoted(const QString &text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}
}  // namespace

DataSet &TIvFamily::master() const {
    return mas->cds;
}
DataSet &TIvFamily::lines() const {
    return det->cds;
}
// Dereferences acc, which CancelEdits allows to be null. A family without charges must not get
// here, which is why the totals and rounding ask hasCharges first.
DataSet &TIvFamily::charges() const {
    return acc->cds;
}
// Dependent sets are undone before the header, since line sets can be linked to the master row and
// would move if it went first. An open edit is cancelled before the pending changes are dropped.
// The narr, acc, det and mas chains may be null; entries of others may not.
void TIvFamily::CancelEdits() const {
    QList<DataSet *> sets;
    for (DataChain *c : others) sets << &c->cds;
    for (DataChain *c : {narr, acc, det, mas})
        if (c)
            sets << &c->cds;
    for (DataSet *ds : sets)
        if (ds->Active()) {
            if (ds->IsEditing())
                ds->Cancel();
            ds->CancelUpdates();
        }
}

// Sets only the chains, column names, table, generator and default code. Rules such as totals,
// amountKeep, netKeep and writesChargeTotal are not touched and have to be set separately.
void ivrules::describe(TIvFamily &f, const char *name, DataChain *mas, DataChain *det, DataChain *acc,
                       DataChain *narr, const char *key, const char *number, const char *date,
                       const char *table, const char *generator, int code) {
    f.name = QLatin1String(name);
    f.mas = mas;
    f.det = det;
    f.acc = acc;
    f.narr = narr;
    f.key = key;
    f.number = number;
    f.date = date;
    f.masterTable = table;
    f.generator = generator;
    f.defaultTranCode = code;
}

void ivrules::setUpChain(DataChain &c, const char *sql, DataChain *master, const char *masterFields,
                         const char *detailFields, const char *unique) {
    c.sds.SetSQL(QString::fromLatin1(sql));
    // Detail fields are also the index, because the link to the master finds its rows through it.
    // Both field lists are read only when a master is given.
    if (master) {
        c.cds.SetMasterSource(&master->ds);
        c.cds.SetMasterFields(QString::fromLatin1(masterFields));
        c.cds.SetIndexFieldNames(QString::fromLatin1(detailFields));
        c.cds.SetPacketRecords(0);
    }
    // The index name is built from the data set's name, so the chain must be named before this
    // call.
    if (unique)
        c.cds.AddIndex(QStringLiteral("idx") + c.cds.Name(), QString::fromLatin1(unique), ixUnique);
}

// ---- line memory and charge numbers
// ------------------------------------------------------------------------

void TIvShared::lineMemory(TIvFamily &f, qint32 &locMemory) {
    DataSet &lines = f.lines();
    bool hasLine = false;
    if (!lines.IsEmpty()) {
        lines.Last();
        hasLine = true;
        // The number follows the last row in the set's order and not the highest one found, so the
        // order must keep the highest SLKEY last. After 7 comes 8; the field is 16 bits wide.
        SlKey = qint16(I(lines, "SLKEY") + 1);
        if (Field *loc = lines.FindField(QStringLiteral("LOCKEY")))
            locMemory = loc->AsInteger();
    } else {
        SlKey = 1;
    }
    Field *dept = lines.FindField(QStringLiteral("DEPTCODE"));
    // The department is carried on only when the memory already holds one; an empty memory
    // switches the carrying off. Then, or without a previous line or a DEPTCODE column, all three
    // values are cleared, with -1 for no cost centre.
    if (hasLine && dept && !FPrevDeptCode.isEmpty()) {
        FPrevDeptCode = dept->AsString();
        Field *job = lines.FindField(QStringLiteral("JOB_NO"));
        Field *cc = lines.FindField(QStringLiteral("CCKEY"));
        FPrevJobNo = job ? job->AsString() : QString();
        FPrevCCKey = cc && !cc->IsNull() ? cc->AsInteger() : -1;
    } else {
        FPrevDeptCode.clear();
        FPrevJobNo.clear();
        FPrevCCKey = -1;
    }
    // A salesman chosen since the last line gives the new line his department.
    if (salesmanDept_.first == &f) {
        FPrevDeptCode = salesmanDept_.second;
        FPrevJobNo.clear();
        FPrevCCKey = -1;
    }
    // Cleared even when it belonged to another family, so a salesman's department serves one new
    // line at most and never turns up later in a different document.
    salesmanDept_ = {};
    ensureEditing(f.master());
}

// Uses the same SlKey as the item lines, so the value is good only for the row appended next; a
// call of lineMemory in between would replace it.
void TIvShared::chargeLineNumber(TIvFamily &f) {
    DataSet &charges = f.charges();
    if (charges.IsEmpty()) {
        SlKey = 1;
    } else {
        charges.Last();
        SlKey = qint16(I(charges, "SLKEY") + 1);
    }
    ensureEditing(f.master());
}

void TIvShared::addLineLookups(DataSet &l, CostCentre costCentre) {
    // These fields are declared with no lookup set and no key columns, unlike cccode below, so no
    // lookup of their own fills them.
    for (const char *n : {"loccode", "unitdesc"})
        l.AddLookupField(QLatin1String(n), FieldType::String, 60, nullptr, {}, {}, {});
    l.AddLookupField(QStringLiteral("lunitkey"), FieldType::Integer, 0, nullptr, {}, {}, {});
    // A lookup keyed by a column the line does not have stops every calculation of the line.
    if (costCentre == CostCentre::Carried)
        l.AddLookupField(QStringLiteral("cccode"), FieldType::String, 20, &dmAccounts->cdsCCentreL,
                         QStringLiteral("CCKEY"), QStringLiteral("CCKEY"), QStringLiteral("CCCODE"));
}

// ---- header guards
// -----------------------------------------------------------------------------------------

void TIvShared::refuseClosedPeriod(TIvFamily &f) {
    // A header without a date passes, so a new document can be worked on before its date is
    // entered.
    const Field &date = F(f.master(), f.date);
    if (!date.IsNull() && dmAccounts->IsPeriodClosed(date.AsDate()))
        throw InitError(kPeriodClosed);
}

void TIvShared::refuseDateOutsideYear(const QDate &date) {
    if (!dmAccounts->GetPeriod(date))
        throw InitError(kOutsideYear);
}

// The checks run from right to cancelled, closed period and allocation, and the first that fails
// decides the message. A header still waiting to be inserted is exempt from the right and
// allocation checks, but not from the period check.
void TIvShared::headerEditGuard(TIvFamily &f, bool checkRight, bool checkCancelled, bool checkAllocation) {
    DataSet &h = f.master();
    if (checkRight && !CanEdit && !pendingInsert(h))
        throw UMAccessError(EditAccessDeniedMessage);
    if (checkCancelled && S(h, "TRAN_STATUS") == QLatin1String("C"))
        throw InitError(kCancelledNoEdit);
    refuseClosedPeriod(f);
    // An administrator of the inventory package may edit a document others have allocated against.
    if (checkAllocation && !IsAdminUser && !pendingInsert(h)) {
        const qint32 code = I(h, "TRAN_CODE");
        // The result of IsAllocated is not used, so it can stop the edit only by throwing. The
        // header holds the voucher number, hence the step through GetTranNo to the internal
        // number.
        dmAccounts->IsAllocated(S(h, "AC_CODE"), code, GetTranNo(I(h, "FIN_YR_CODE"), code, I(h, f.number)));
    }
}

// The handlers keep a reference to f and the module pointer, so the family must live as long as
// its data sets can raise events. totals may be empty; it is captured by value and survives the
// call.
void TIvShared::bindPartyHeader(TIvFamily &f, bool checkAllocation, const std::function<void(Field &)> &party,
                                const std::function<void()> &totals) {
    DataSet &h = f.master();
    h.BeforeInsert = [this](DataSet &) { openAccountLookup(); };
    h.BeforeEdit = [this, &f, checkAllocation](DataSet &) {
        headerEditGuard(f, true, true, checkAllocation);
        openAccountLookup();
    };
    h.BeforePost = [this, &f, totals](DataSet &) {
        // Checked again although the edit was already guarded, because the date may have been
        // changed since. The totals come after it, so a refused post does no arithmetic and an
        // accepted one stores current amounts.
        refuseClosedPeriod(f);
        if (totals)
            totals();
    };
    validate(h, f.date, [this](Field &d) {
        // The refusal comes first, so a date outside the year changes neither the exchange rate
        // nor the due date.
        refuseDateOutsideYear(d.AsDate());
        dmAccounts->FollowRateToDate(d);
        DataSet &ds = d.Owner();
        // Only headers with both columns have a due date that moves with the document date; the
        // credit days are read from the header at that moment.
        if (ds.FindField(QStringLiteral("DUEDATE")) && ds.FindField(QStringLiteral("CRDAYS")))
            followDate(d, "DUEDATE", I(ds, "CRDAYS"));
    });
    validate(h, "AC_CODE", party);
    if (f.narr)
        for (DataSet::Event *e :
             {&f.narr->cds.BeforeInsert, &f.narr->cds.BeforeEdit, &f.narr->cds.BeforeDelete})
            *e = [&f](DataSet &) {
                if (f.master().Active())
                    ensureEditing(f.master());
            };
}

// ---- totals
// ------------------------------------------------------------------------------------------------

void TIvShared::calcFamilyTotals(TIvFamily &f) {
    // With no header row there is nowhere to put totals, so the call does nothing; this lets it be
    // used freely while a document is closed or being emptied.
    DataSet &h = f.master();
    if (!h.Active() || h.IsEmpty())
        return;
    std::vector<ivmath::Taxed> lines, charges;
    // Collects one amount and tax percentage per row. A closed set adds nothing, and a set without
    // a TAX_CODE column is taxed at 0.
    const auto gather = [&](DataSet &ds, const char *amountField, std::vector<ivmath::Taxed> &into) {
        if (!ds.Active())
            return;
        Field &amount = F(ds, amountField);
        Field *tax = ds.FindField(QStringLiteral("TAX_CODE"));
        readRowsAsTyped(ds, [&] {
            into.push_back(
                {amount.AsCurrency().toDouble(), tax ? dmAccounts->GetTaxPerc(tax->AsString()) : 0.0, true});
        });
    };
    gather(f.lines(), "netamount", lines);
    if (f.hasCharges())
        gather(f.charges(), "AMOUNT", charges);

    // Worked on as a copy, because the tax decimals depend on this document's currency and must
    // not stay behind in the family's rules.
    ivmath::TotalsRules rules = f.totals;
    const int d = docDecimals(f);
    rules.taxDecimals = f.taxAtBaseDecimals ? dmAccounts->AC_BaseCurrencyDecimals() : d;
    const ivmath::Totals t = ivmath::documentTotals(lines, charges, N(h, "DISC_PER"), M(h, "DISC_AMOUNT"),
                                                    isYes(h, "TAX_INCLUSIVE"), d, rules, TaxStep());
    // The arithmetic is finished before the header is touched, so an error in it leaves the
    // header's amounts as they were.
    ensureEditing(h);
    // ACCAMOUNT and CHARGEAMOUNT are written only for families that use them; for the others the
    // columns keep their value.
    if (rules.payable != Payable::None)
        put(h, "ACCAMOUNT", money(t.payable));
    if (f.writesChargeTotal)
        put(h, "CHARGEAMOUNT", money(t.charges));
    put(h, "AMOUNT", money(t.lines));
    put(h, "TAX_AMOUNT", money(t.tax));
}

// Brings stored figures to the decimals of the document currency. With 2 decimals a price of
// 12.347 becomes 12.35, with 0 it becomes 12. Each row is edited and posted singly, so the line's
// own handlers run for it.
void TIvShared::roundToCurrency(TIvFamily &f, bool prices, bool charges) {
    const int d = docDecimals(f);
    const auto each = [](DataSet &ds, const std::function<void()> &body) {
        if (!ds.Active())
            return;
        KeepPosition keep(ds);
        ControlsOff off(ds);
        for (ds.First(); !ds.Eof(); ds.Next()) {
            ds.Edit();
            body();
            ds.Post();
        }
    };
    DataSet &lines = f.lines();
    each(lines, [&] {
        // Prices are rounded only on request, while discount amounts are rounded on every call.
        if (prices)
            put(lines, "PRICE", money(RoundN(N(lines, "PRICE"), d)));
        put(lines, "DISC_AMOUNT", money(RoundN(N(lines, "DISC_AMOUNT"), d)));
    });
    if (charges && f.hasCharges()) {
        DataSet &acc = f.charges();
        each(acc, [&] { put(acc, "AMOUNT", money(RoundN(N(acc, "AMOUNT"), d))); });
    }
}

// ---- parties
// -----------------------------------------------------------------------------------------------

std::optional<TIvShared::TIvParty> TIvShared::partyOf(const QString &acCode) {
    // The values are read by position, so the column list and the indexes below must change
    // together: 0 to 9 fill the address list, 10 is CRESTRICT and 16 is CR_PERIOD.
    const QVariantList r = ivsql::row(
        AcctDataConnection(),
        QStringLiteral(
            "SELECT AC_NAME, CONTACT_PERSON, ADDRESS1, ADDRESS2, ADDRESS3, TELEPHONE1, TELEPHONE2, "
            "FACSIMILE, REGNO1, REGNO2, CRESTRICT, CLIMIT, SDISCOUNT, DEFA_CURRENCY, PTYPEKEY, TERMSKEY, "
            "CR_PERIOD FROM PARTYMAS WHERE AC_CODE = :A"),
        {{QStringLiteral("A"), acCode}});
    if (r.isEmpty())
        return std::nullopt;
    TIvParty p;
    for (int i = 0; i < 10; ++i) p.address << r.at(i).toString();
    p.restricted = r.at(10).toString() == QLatin1String("Y");
    p.creditLimit = ivsql::number(r.at(11));
    p.discount = ivsql::number(r.at(12));
    p.currency = r.at(13).toString();
    // Price type and terms stay variants so that "not set" remains distinct from 0; partyPriceType
    // depends on this.
    p.priceType = r.at(14);
    p.terms = r.at(15);
    p.creditDays = r.at(16).toInt();
    return p;
}

// The names stand in the order of p.address: the first eight are the address, and the last two put
// REGNO1 and REGNO2 into UFLD1 and UFLD2. A position the list lacks gives an empty text, which
// clears what an earlier party left there.
void TIvShared::fillNarration(TIvFamily &f, const TIvParty &p, bool withRegNos) {
    if (!f.narr)
        return;
    DataSet &n = f.narr->cds;
    if (!n.Active())
        n.Open();
    if (n.IsEmpty())
        n.Append();
    else
        ensureEditing(n);
    static const char *names[] = {"AC_NAME",    "CONTACT_PERSON", "ADDRESS1",  "ADDRESS2", "ADDRESS3",
                                  "TELEPHONE1", "TELEPHONE2",     "FACSIMILE", "UFLD1",    "UFLD2"};
    for (int i = 0; i < (withRegNos ? 10 : 8); ++i) F(n, names[i]).SetAsString(p.address.value(i));
}

// Changes the name alone; address and telephone columns keep what they hold, unlike after
// fillNarration.
void TIvShared::setNarrationName(TIvFamily &f, const QString &name) {
    if (!f.narr)
        return;
    DataSet &n = f.narr->cds;
    if (!n.Active())
        n.Open();
    if (n.IsEmpty())
        n.Append();
    else
        ensureEditing(n);
    F(n, "AC_NAME").SetAsString(name);
}

// The party's own type comes first, then the default in the settings, then -1. Passed to
// GetItemPrice, -1 is below 1 and so selects the price marked as default.
qint32 TIvShared::partyPriceType(const TIvParty &p) {
    if (p.priceType.isValid() && !p.priceType.isNull())
        return p.priceType.toInt();
    const Field &def = F(Settings(), "POS_DEFPRICE");
    return def.IsNull() ? -1 : def.AsInteger();
}

// ---- product, location and unit lookups
// ----------------------------------------------------------------------

DataSet &TIvShared::productsL() {
    // Opens the location list together with the products, because callers use it straight after
    // locating a product.
    TI_LkpDataModule &l = lookups();
    if (!l.cdsProdTransL.Active())
        l.cdsProdTransL.Open();
    if (!l.cdsProdLocTransL.Active())
        l.cdsProdLocTransL.Open();
    return l.cdsProdTransL;
}

bool TIvShared::locateProduct(qint32 prodKey) {
    DataSet &p = productsL();
    bool found = p.Locate(QStringLiteral("PRODKEY"), prodKey);
    if (!found && prodKey > 0) {
        // A product made since the list was read (here or at another workstation) is read in once.
        ReopenDataSet(p);
        found = p.Locate(QStringLiteral("PRODKEY"), prodKey);
    }
    // The memory changes only on success, so after a failed search it still names the product
    // found before. Callers must go by the return value.
    if (found) {
        lastLookedUpProduct_ = prodKey;
        lastLookedUpAssembled_ = I(p, "ASSEMBLED");
    }
    return found;
}

// Checks the product and copies its description, unit and, on request, cost into the line. The
// returned set stands on that product, so the caller can read further columns until the next
// lookup moves it.
DataSet &TIvShared::lineProductHead(Field &p, const QString &noChange, bool withCost,
                                    std::initializer_list<const char *> quiet) {
    DataSet &ds = p.Owner();
    // An empty noChange allows any change. Otherwise a stored line may only be given its old
    // product again, while a line not yet stored is free.
    if (!noChange.isEmpty() && !pendingInsert(ds) && p.AsInteger() != p.OldValue().toInt())
        throw InitError(noChange);
    if (!locateProduct(p.AsInteger()))
        throw InitError(kProductNotFound);
    DataSet &prod = productsL();
    // Stays in force until the return, so the named fields do not run their handlers while the
    // description, cost and unit are filled in.
    Detach off(ds, quiet);
    put(ds, "PRODDESC", S(prod, "PRODDESC"));
    if (withCost)
        put(ds, "COST", N(prod, "COST"));
    put(ds, "UNITKEY", F(prod, "PUNITKEY").Value());
    return prod;
}

void TIvShared::returnLineProduct(Field &p, bool withCost) {
    lineProductHead(p, QStringLiteral("Can't change product code."), withCost);
    if (!ActiveProduct(p.AsInteger()))
        throw InitError(kInactive);
    DataSet &pl = lookups().cdsProdLocTransL;
    // Takes the first location listed for the product; if it has none, the line keeps its
    // location.
    if (pl.Locate(QStringLiteral("PRODKEY"), p.AsInteger()))
        put(p.Owner(), "LOCKEY", F(pl, "LOCKEY").Value());
}

void TIvShared::newHeaderTax(DataSet &header, bool withAmount) {
    // Writes "N" explicitly, so the column is never left empty. "Y" needs both tax enabled and the
    // inclusive setting.
    F(header, "TAX_INCLUSIVE")
        .SetAsString(IsTaxEnabled && TaxInclusive == QLatin1String("Y") ? QStringLiteral("Y")
                                                                        : QStringLiteral("N"));
    if (withAmount)
        F(header, "TAX_AMOUNT").SetAsCurrency(Currency());
}

bool TIvShared::lineQuantityHead(Field &q) {
    DataSet &ds = q.Owner();
    // False tells the caller to stop without an error, as a line without a product has nothing to
    // calculate. A negative quantity is refused only after this point; zero passes.
    if (isNull(ds, "PRODKEY"))
        return false;
    if (q.AsFloat() < 0)
        throw InitError(kNegativeQty);
    requireProductAndUnit(ds, false);
    return true;
}

// The product's unit family takes precedence, and the line's own unit is asked only when the
// product is missing, unknown or has no family. 0 means none was found. The search moves the
// product list and changes the last product looked up.
qint32 TIvShared::UnitFamilyOf(DataSet &line) {
    if (const Field *p = line.FindField(QStringLiteral("PRODKEY")); p && !p->IsNull() && p->AsInteger() > 0 &&
                                                                    locateProduct(p->AsInteger()) &&
                                                                    I(productsL(), "LUNITKEY") > 0)
        return I(productsL(), "LUNITKEY");
    if (const Field *u = line.FindField(QStringLiteral("UNITKEY")); u && !u->IsNull()) {
        DataSet &units = lookups().cdsUnitL;
        if (!units.Active())
            units.Open();
        if (units.Locate(QStringLiteral("UNITKEY"), u->Value()))
            return I(units, "LUNITKEY");
    }
    return 0;
}

bool TIvShared::locateProductLocation(qint32 prodKey, qint32 locKey) {
    if (!locateProduct(prodKey))
        return false;
    // Searches by LOCKEY alone and so depends on the location list following the product located
    // just before. Swapping the two steps could find another product's row.
    return lookups().cdsProdLocTransL.Locate(QStringLiteral("LOCKEY"), locKey);
}

bool TIvShared::locateUnit(qint32 unitKey, double &factor) {
    DataSet &u = lookups().cdsUnitL;
    if (!u.Active())
        u.Open();
    if (!u.Locate(QStringLiteral("UNITKEY"), unitKey))
        return false;
    // factor is set only when the unit is found. A 0 is read as 1, so that neither multiplying nor
    // dividing by it spoils a quantity.
    factor = N(u, "LMFACTOR");
    if (factor == 0)
        factor = 1;
    return true;
}

// Fifteen significant digits hide binary remainders: 0.1 + 0.2 shows as 0.3, and 12.50 as 12.5.
// From 1e15 upwards the text turns to exponent form.
QString TIvShared::figure(double value) {
    return QString::number(value, 'g', 15);
}

// Calculated from quantity and price instead of the stored line amount, so it is current while the
// line is being edited. A negative quantity makes it negative, which the discount rule uses to
// recognise goods taken back.
double TIvShared::lineAmount(TIvFamily &f, DataSet &line) {
    return ivmath::lineFigures(N(line, "QUANTITY"), M(line, "PRICE"), 0, f.amountKeep, f.netKeep,
                               docDecimals(f))
        .amount;
}

// The reorder and minimum level warnings of a quantity that leaves `projected` base units in stock.
void TIvShared::stockLevelWarnings(DataSet &product, double projected) {
    QStringList texts;
    const QString unit = quoted(S(product, "LOWERUNIT"));
    // Only stock below the level warns, not stock equal to it. With reorder level 10 and minimum
    // 5, a projected 4 gives both texts, 5 only the first and 10 none. They are joined into one
    // message, and nothing is refused.
    if (!isNull(product, "REORDLEVEL") && N(product, "REORDLEVEL") > projected)
        texts << QStringLiteral("Stock falls behind the Reorder level (") + figure(N(product, "REORDLEVEL")) +
                     QLatin1Char(' ') + unit + QStringLiteral("). !!");
    if (!isNull(product, "MINLEVEL") && N(product, "MINLEVEL") > projected)
        texts << QStringLiteral("Stock falls behind the Minimum level (") + figure(N(product, "MINLEVEL")) +
                     QLatin1Char(' ') + unit + QStringLiteral("). !!");
    if (!texts.isEmpty())
        Tell(texts.join(QStringLiteral("\n\r")), mtWarning);
}

// A line discount entered as a percentage (A3) or an amount (A4) of the line amount.
void TIvShared::lineDiscountEntered(TIvFamily &f, Field &field, bool percentEntered, bool resetHeader,
                                    const QString &negative, const QString &limitText,
                                    bool skipWhenBothZero) {
    DataSet &ds = field.Owner();
    // The caller may ask for this when both fields are empty or zero, so the entry ends here
    // without touching the header discount or looking up the product.
    if (skipWhenBothZero && C(ds, "DISC_AMOUNT") == Currency() && N(ds, "DISC_PER") == 0)
        return;
    if (resetHeader)
        put(f.master(), "DISC_AMOUNT", 0.0);
    const double amount = lineAmount(f, ds);
    // A line that takes goods back (below nothing, the till's return) gives its discount back less: the
    // amount typed takes the line's sign, as the amount of a percentage does.
    const bool back = amount < 0 && !percentEntered;
    // A negative percentage is refused on every line, since back is false for percentages. A
    // negative amount is accepted only on a line that takes goods back.
    if (field.AsFloat() < 0 && !back)
        throw InitError(negative);
    // Without an amount no percentage can be worked out. A typed percentage is kept with a
    // discount of 0, and a typed amount stays as entered.
    if (amount == 0) {
        if (percentEntered)
            putQuiet(ds, "DISC_AMOUNT", 0.0);
        return;
    }
    if (!locateProduct(I(ds, "PRODKEY")))
        throw InitError(QStringLiteral("Product not Found."));
    const double limit = N(productsL(), "DISC_LIMIT");
    // On a line of 200, 10 percent gives 20, and a typed 20 is 10 percent. On a return of -200, a
    // typed 20 or -20 both become -20.
    const double discount = percentEntered
                                ? ivmath::discountOfPercent(amount, field.AsFloat(), docDecimals(f))
                            : back ? -std::abs(field.AsFloat())
                                   : field.AsFloat();
    const double percent = percentEntered ? field.AsFloat() : ivmath::percentOfDiscount(amount, discount);
    // A discount beyond the line's amount would turn the line into money paid out.
    if (RoundN(std::abs(discount) - std::abs(amount), docDecimals(f)) > 0)
        throw InitError(kDiscountOverAmount);
    // The product's limit only warns and the discount is still stored; a limit of 0 means there is
    // none.
    if (!limitText.isEmpty() && limit > 0 && percent > limit)
        Tell(limitText, mtWarning);
    // A typed amount already stands in its field and is rewritten only for a return, where its
    // sign may have changed. The field that was not typed is the one that gets calculated.
    if (percentEntered || back)
        putQuiet(ds, "DISC_AMOUNT", money(discount));
    if (!percentEntered)
        putQuiet(ds, "DISC_PER", percent);
}

// The job lookup of the accounts module (open jobs), opened when closed; the job of a line located by its
// number, and with a department also by that. Refuses a closed or unknown job.
bool TIvShared::locateJob(DataSet &line, bool setDepartment) {
    const QString job = S(line, "JOB_NO");
    const QString dept = S(line, "DEPTCODE");
    // No job and no department is a valid line, hence false without an error. A department alone
    // also ends in false, with no search made.
    if (job.isEmpty() && dept.isEmpty())
        return false;
    DataSet &jobs = dmAccounts->fdqJobDeptL;
    if (!jobs.Active()) {
        // Both parameters are set before opening, because the query takes their values then. A
        // list that is already open is used as it stands.
        dmAccounts->JobDeptL.sds.SetParam(QStringLiteral("STATUS1"), QStringLiteral("O"));
        dmAccounts->JobDeptL.sds.SetParam(QStringLiteral("STATUS2"), QStringLiteral("O"));
        jobs.Open();
    }
    bool found = false;
    if (dept.isEmpty() && !job.isEmpty()) {
        found = jobs.Locate(QStringLiteral("JOB_NO"), job);
        if (found && setDepartment)
            putQuiet(line, "DEPTCODE", S(jobs, "DEPTCODE"));
    } else if (!dept.isEmpty() && !job.isEmpty()) {
        // The pair must match: a job that exists under another department is not found and is
        // refused below as invalid.
        found = jobs.Locate(QStringLiteral("JOB_NO;DEPTCODE"), QVariantList{job, dept});
    }
    // Stands before the test for an unknown job and needs found, because STATUS belongs to this
    // job only when the search has moved to it.
    if (found && S(jobs, "STATUS") == QLatin1String("C"))
        throw InitError(QStringLiteral("This Job is closed"));
    if (!job.isEmpty() && !found)
        throw InitError(QStringLiteral("Invalid Job No"));
    return found;
}

// The tax code a charge line takes from its charge: the charge's code when tax is enabled and the code
// is in the tax lookup (else, when tax is not enabled and notApplicable, "N/A").
void TIvShared::chargeTaxCode(Field &chargeKey, bool notApplicable) {
    DataSet &ds = chargeKey.Owner();
    if (!IsTaxEnabled) {
        // With tax disabled and notApplicable false, the column is left as it is and no lookup is
        // opened.
        if (notApplicable)
            F(ds, "TAX_CODE").SetAsString(QStringLiteral("N/A"));
        return;
    }
    DataSet &charges = lookups().cdsChargesL;
    if (!charges.Active())
        charges.Open();
    // For an unknown charge the line keeps the tax code it has.
    if (!charges.Locate(QStringLiteral("CHARGEKEY"), chargeKey.Value()))
        return;
    const QString code = S(charges, "TAX_CODE");
    DataSet &taxes = dmAccounts->cdsTaxL;
    if (!taxes.Active())
        taxes.Open();
    // A code missing from the tax lookup is not copied, so the line does not take over a code for
    // which no rate could be found.
    if (!code.isEmpty() && taxes.Locate(QStringLiteral("TAX_CODE"), code))
        F(ds, "TAX_CODE").SetAsString(code);
}
