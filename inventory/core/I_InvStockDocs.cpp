// The stock documents without a trading party: transfers between locations, adjustments of the stock at
// a location, and assemblies posted through the adjustment they generate.
#include "I_InvDataModule.h"
#include "I_InvLkpDataModule.h"
#include "IvRules.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Numbering.h"
#include "shell/core/SessionState.h"

using namespace ivrules;

namespace {
const QString kNoProductChange = QStringLiteral("Can't change product code.");
// Raised by stockMasterRules for an adjustment whose TRAN_TYPE is 1, the mark of one that came
// from an assembly.
const QString kGeneratedAdjustment =
    QStringLiteral("Cannot edit this transaction! \n\rthis is automatically created thru assembly module");

// The factor of a line's unit (1 for none or 0): COST is of one base unit, QUANTITY in the line's unit.
double lineUnitFactor(DataSet &line) {
    DataSet &units = I_LkpDataModule->cdsUnitL;
    if (!units.Active())
        units.Open();
    const double factor = ivsql::number(
        units.Lookup(QStringLiteral("UNITKEY"), F(line, "UNITKEY").Value(), QStringLiteral("LMFACTOR")));
    // Callers multiply and divide by this result: cdsAdjDetBeforePost divides the location's stock
    // by it, so a 0 must not leave here.
    return factor == 0 ? 1.0 : factor;
}

QString quoted(const QString &text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}
}  // namespace

// Installs the header rules that transfer, adjustment and assembly share. BeforeEdit is replaced
// outright, while a BeforePost already in place is kept and run after the period check; a
// BeforePost assigned after this call would drop that check. The handlers hold the family by
// reference, so it has to live as long as its datasets. With periodBeforeEdit false a closed
// period is refused at post and not when editing starts.
void TI_DataModule::stockMasterRules(TIvFamily &f, bool periodBeforeEdit) {
    DataSet &h = f.master();
    validate(h, f.date, [this](Field &d) { refuseDateOutsideYear(d.AsDate()); });
    h.BeforeEdit = [this, &f, periodBeforeEdit](DataSet &ds) {
        // A document that has not been saved yet can be edited without the edit right.
        if (!CanEdit && !pendingInsert(ds))
            throw UMAccessError(EditAccessDeniedMessage);
        if ((&f == &famTr || &f == &famAsm) && S(ds, "TRAN_STATUS") == QLatin1String("C"))
            throw InitError(kCancelledNoEdit);
        // generatingAdjustment_ lifts the refusal while it is set, so that a generated adjustment
        // can still be put into edit by code; without it the user is turned away.
        if (&f == &famAdj && !generatingAdjustment_ && I(ds, "TRAN_TYPE") == 1)
            throw InitError(kGeneratedAdjustment);
        if (periodBeforeEdit)
            refuseClosedPeriod(f);
        // The locations at edit start tell cdsTrDetQUANTITYValidate whether the source is still
        // the one the saved quantities left. SaveDocument puts a header back into edit with this
        // handler suspended, so these values survive a renumbering.
        if (&f == &famTr) {
            OldFLocKey = I(ds, "FLOCKEY");
            OldTLocKey = I(ds, "TLOCKEY");
        }
    };
    const auto oldPost = h.BeforePost;
    h.BeforePost = [this, &f, oldPost](DataSet &ds) {
        refuseClosedPeriod(f);
        if (oldPost)
            oldPost(ds);
    };
}

void TI_DataModule::InitStockDocRules() {
    InitTransferRules();
    InitAdjustmentRules();
    InitAssemblyRules();
}

// ---- transfer ---------------------------------------------------------------------------------------------

void TI_DataModule::InitTransferRules() {
    DataSet &tm = cdsTrMas;
    // -1 stands for no earlier location, so the source of a new transfer does not match one left
    // over from the document edited before.
    tm.OnNewRecord = [this](DataSet &ds) {
        F(ds, "VERIFIED").SetAsString(QStringLiteral("N"));
        OldFLocKey = OldTLocKey = -1;
    };
    stockMasterRules(famTr, true);
    validate(tm, "FLOCKEY", [](Field &loc) { cdsTrMasLocationValidate(loc); });
    validate(tm, "TLOCKEY", [](Field &loc) { cdsTrMasLocationValidate(loc); });

    DataSet &td = cdsTrDet;
    td.AddCalcField(QStringLiteral("amount"), FieldType::Float);
    addLineLookups(td, CostCentre::None);
    // COST is per base unit, so the quantity is first brought to base units: 3 boxes of 12 at 2.50
    // give 3 * 12 * 2.50 = 90. The amount is not rounded here, unlike the adjustment's acprice.
    td.OnCalcFields = [](DataSet &ds) {
        F(ds, "amount").SetAsFloat(N(ds, "QUANTITY") * lineUnitFactor(ds) * N(ds, "COST"));
    };
    // BeforeInsert runs before OnNewRecord, which then writes SlKey into the new line; the two
    // handlers depend on that order.
    td.BeforeInsert = [this](DataSet &) { nextLineNumber(famTr, nullptr); };
    td.OnNewRecord = [this](DataSet &ds) { F(ds, "SLKEY").SetAsInteger(SlKey); };
    td.BeforeEdit = [this](DataSet &ds) { cdsTrDetBeforeEdit(ds); };
    td.BeforeDelete = [this](DataSet &) { ensureEditing(cdsTrMas); };
    td.AfterPost = [this](DataSet &ds) { cdsTrDetTotal(ds); };
    td.AfterDelete = [this](DataSet &ds) { cdsTrDetTotal(ds); };
    // A change to the additional narrative alone also puts the header into edit, provided the
    // header is open.
    for (DataSet::Event *e :
         {&cdsTrAddlNarr.BeforeInsert, &cdsTrAddlNarr.BeforeEdit, &cdsTrAddlNarr.BeforeDelete})
        *e = [this](DataSet &) {
            if (cdsTrMas.Active())
                ensureEditing(cdsTrMas);
        };
    validate(td, "PRODKEY", [this](Field &p) { cdsTrDetPRODKEYValidate(p); });
    // With ZQTY at 1 a quantity typed for the old unit is cleared, since 5 pieces would otherwise
    // turn into 5 boxes; the user enters it again and it is checked in the new unit.
    validate(td, "UNITKEY", [this](Field &u) {
        if (SettingInt("ZQTY") == 1 && N(u.Owner(), "QUANTITY") != 0)
            putQuiet(u.Owner(), "QUANTITY", 0.0);
    });
    validate(td, "QUANTITY", [this](Field &q) { cdsTrDetQUANTITYValidate(q); });
}

// Serves both location fields, so it compares the two as the record holds them and not the field
// passed in. An empty source is let through, which keeps a transfer with neither location chosen
// from counting as one with equal locations.
void TI_DataModule::cdsTrMasLocationValidate(Field &loc) {
    DataSet &ds = loc.Owner();
    if (!isNull(ds, "FLOCKEY") && I(ds, "FLOCKEY") == I(ds, "TLOCKEY"))
        throw InitError(QStringLiteral("Source and Destination should not be the same."));
}

// Keeps what the line held when last saved, for the stock check in cdsTrDetQUANTITYValidate. The
// header goes into edit first, and its BeforeEdit records the old source location that the same
// check compares.
void TI_DataModule::cdsTrDetBeforeEdit(DataSet &ds) {
    ensureEditing(cdsTrMas);
    // An unsaved line has taken nothing from the stock yet, so there is no product to match and no
    // quantity to give back.
    if (pendingInsert(ds)) {
        OldProdKey = -1;
        VOldPkgStock = 0;
        return;
    }
    // OldValue is the saved value, not the one on screen, so editing a line twice before saving
    // still measures against what was posted.
    OldProdKey = F(ds, "PRODKEY").OldValue().toInt();
    double factor = 1;
    if (!locateUnit(F(ds, "UNITKEY").OldValue().toInt(), factor))
        throw InitError(QStringLiteral("Unit not Found."));
    // Kept in base units, using the unit the line was saved with: 3 boxes of 12 are kept as 36,
    // even if the line is now switched to pieces.
    VOldPkgStock = ivsql::number(F(ds, "QUANTITY").OldValue()) * factor;
}

// Runs after a line is posted or deleted and sums the calculated amounts afresh, so the header's
// AMOUNT does not drift through repeated additions and subtractions.
void TI_DataModule::cdsTrDetTotal(DataSet &ds) {
    ensureEditing(cdsTrMas);
    F(cdsTrMas, "AMOUNT").SetAsFloat(SumField(F(ds, "amount")));
}

// Checks the product and fills the line's description, unit and cost from it. The source location
// must already stock the product, while a chosen destination that does not is given a product
// location through InsertProdLoc. The cost is asked for at the transfer's date, so TRDATE has to
// be set before lines are entered.
void TI_DataModule::cdsTrDetPRODKEYValidate(Field &p) {
    DataSet &ds = p.Owner();
    // On a saved line the same product may be entered again, but not another one.
    if (!pendingInsert(ds) && p.AsInteger() != p.OldValue().toInt())
        throw InitError(kNoProductChange);
    const qint32 prod = p.AsInteger();
    if (!ActiveProduct(prod))
        throw InitError(kInactive);
    if (!locateProduct(prod))
        throw InitError(kProductNotFound);
    DataSet &pl = productsL();
    put(ds, "PRODDESC", S(pl, "PRODDESC"));
    put(ds, "UNITKEY", F(pl, "LUNITKEY").Value());
    put(ds, "COST",
        GetProdCost(prod, F(cdsTrMas, "TRDATE").AsDateTime(), I(cdsTrMas, "TRAN_CODE"),
                    I(cdsTrMas, "TRKEY")));
    if (I(pl, "NONSTOCK") == 1)
        throw InitError(QStringLiteral("Non Stock item not allowed in stock transfer entry."));
    if (!IsExistInProdLoc(prod, I(cdsTrMas, "FLOCKEY")))
        throw InitError(QStringLiteral("Source Location not found for this Product."));
    // Without a destination yet the line still takes the product; the save asks for the destination.
    if (!isNull(cdsTrMas, "TLOCKEY") && !IsExistInProdLoc(prod, I(cdsTrMas, "TLOCKEY")))
        InsertProdLoc(prod, I(cdsTrMas, "TLOCKEY"));
    if (SettingInt("ZQTY") == 1 && N(ds, "QUANTITY") != 0)
        putQuiet(ds, "QUANTITY", 0.0);
}

void TI_DataModule::cdsTrDetQUANTITYValidate(Field &q) {
    DataSet &ds = q.Owner();
    if (q.AsFloat() < 0)
        throw InitError(kNegativeQty);
    const qint32 prod = I(ds, "PRODKEY"), from = I(cdsTrMas, "FLOCKEY");
    if (!locateProduct(prod))
        throw InitError(QStringLiteral("Product not Found."));
    if (I(productsL(), "NONSTOCK") != 1 && !IsExistInProdLoc(prod, from))
        throw InitError(kNotInLocation);
    double factor = 1;
    // Besides giving the factor, this places the unit lookup on the line's unit, whose UNITDESC
    // the message below reads.
    if (!locateUnit(I(ds, "UNITKEY"), factor))
        throw InitError(QStringLiteral("Unit not Found."));
    // The saved quantity is given back only if product and source are both unchanged; a newly
    // chosen source never supplied it.
    OldPkgStock = prod == OldProdKey && from == OldFLocKey ? VOldPkgStock : 0;
    // NSTOCK at 1 lets a transfer take more than the location holds.
    if (SettingInt("NSTOCK") != 1) {
        const double available = GetProdLocStock(prod, from);
        if (available < q.AsFloat() * factor - OldPkgStock)
            throw InitError(QStringLiteral("Sorry! Maximum possible issues from this location is only ") +
                            figure((available + OldPkgStock) / factor) + QLatin1Char(' ') +
                            quoted(S(lookups().cdsUnitL, "UNITDESC")) + QLatin1Char('.'));
    }
}

// ---- adjustment -------------------------------------------------------------------------------------------

void TI_DataModule::InitAdjustmentRules() {
    DataSet &am = cdsAdjMas;
    am.BeforeInsert = [](DataSet &) { dmAccounts->GetTranControlDefaults(41); };
    am.OnNewRecord = [this](DataSet &ds) { cdsAdjMasNewRecord(ds); };
    stockMasterRules(famAdj, true);

    DataSet &ad = cdsAdjDet;
    ad.AddCalcField(QStringLiteral("acprice"), FieldType::Float);
    internalField(ad, "status", FieldType::String, 1);
    addLineLookups(ad, CostCentre::None);
    // Each line is rounded to the base currency's decimals, so the total agrees with the lines as
    // shown: with two decimals, three lines of 0.333 give 0.33 each and 0.99 in all.
    ad.OnCalcFields = [](DataSet &ds) {
        F(ds, "acprice")
            .SetAsFloat(RoundN(N(ds, "QUANTITY") * lineUnitFactor(ds) * N(ds, "COST"),
                               dmAccounts->AC_BaseCurrencyDecimals()));
    };
    ad.BeforeInsert = [this](DataSet &) { nextLineNumber(famAdj, nullptr); };
    ad.OnNewRecord = [this](DataSet &ds) {
        F(ds, "SLKEY").SetAsInteger(SlKey);
        F(ds, "LOCKEY").SetAsInteger(PrevInvLocKey);
    };
    ad.BeforeEdit = [this](DataSet &) { ensureEditing(cdsAdjMas); };
    ad.BeforeDelete = [this](DataSet &) { ensureEditing(cdsAdjMas); };
    ad.BeforePost = [this](DataSet &ds) { cdsAdjDetBeforePost(ds); };
    ad.AfterPost = [this](DataSet &ds) { cdsAdjDetTotal(ds); };
    ad.AfterDelete = [this](DataSet &ds) { cdsAdjDetTotal(ds); };
    validate(ad, "PRODKEY", [this](Field &p) { cdsAdjDetPRODKEYValidate(p); });
    validate(ad, "QUANTITY", [this](Field &q) { cdsAdjDetQUANTITYValidate(q); });
    validate(ad, "ADJQUANTITY", [](Field &q) {
        if (q.AsFloat() < 0)
            throw InitError(QStringLiteral("Negative quantity is not allowed."));
    });
    validate(ad, "COST", [](Field &c) {
        if (c.AsFloat() < 0)
            throw InitError(QStringLiteral("Negative cost is not allowed."));
    });
}

// Fills the whole header as soon as the record is created, including its key, so that lines have
// an ADJKEY to work with before the first save.
void TI_DataModule::cdsAdjMasNewRecord(DataSet &ds) {
    F(ds, "ADJKEY").SetAsInteger(dmAccounts->NextGeneratorValue(QStringLiteral("I_ADJKEY")));
    F(ds, "FIN_YR_CODE").SetAsInteger(dmAccounts->AC_ActiveFinYrCode());
    {
        // The transaction is committed at once, because one left open would make a save on this
        // connection answer Busy. Reading the number does not claim it; SaveDocument asks again
        // when it saves a new document of a numbered family.
        DbTransaction tr(AcctDataConnection());
        F(ds, "ADJNO").SetAsInteger(GetNextVoucherNo(tr, dmAccounts->AC_ActiveFinYrCode(), 41));
        tr.commit();
    }
    F(ds, "VERIFIED").SetAsString(QStringLiteral("N"));
    QDate date = WorkingDate.isValid() ? WorkingDate : QDate::currentDate();
    // A working date outside the financial year is moved to its nearest end. std::clamp needs the
    // year's start to be no later than its end.
    date = std::clamp(date, dmAccounts->AC_TrStDate().date(), dmAccounts->AC_TrEnDate().date());
    putQuiet(ds, "ADJDATE", QDateTime(date, QTime(0, 0)));
    F(ds, "AC_CODE").SetAsString(SettingText("LPOAC_CODE"));
    // 0 marks an adjustment entered directly; stockMasterRules refuses edits of those marked 1.
    F(ds, "TRAN_TYPE").SetAsInteger(0);
    F(ds, "TRAN_CODE").SetAsInteger(41);
    F(ds, "TRAN_STATUS").SetAsString(QStringLiteral("A"));
    F(ds, "USER_ID").SetAsString(CurrentUserID);
}

void TI_DataModule::cdsAdjDetTotal(DataSet &ds) {
    ensureEditing(cdsAdjMas);
    // The lines are already rounded; rounding the sum again removes the remainder left by adding
    // floating-point values.
    F(cdsAdjMas, "TOTALVALUE")
        .SetAsFloat(RoundN(SumField(F(ds, "acprice")), dmAccounts->AC_BaseCurrencyDecimals()));
}

// The line keeps the location's stock it leaves (in its unit) for the printout: the stock before it is that
// less the difference. What this adjustment moved when it was saved before is not counted twice.
void TI_DataModule::cdsAdjDetBeforePost(DataSet &ds) {
    const qint32 prod = I(ds, "PRODKEY");
    const qint32 loc = I(ds, "LOCKEY");
    if (prod == 0 || loc == 0)
        return;
    // Example: the location now holds 50, after this adjustment took 10 when it was saved, so the
    // stored movement is -10 and the stock before it is 50 + 10 = 60. A line of -1 box of 12 then
    // leaves 60 / 12 - 1 = 4 boxes.
    const double before = GetProdLocStock(prod, loc) - storedStockOf(41, I(cdsAdjMas, "ADJKEY"), prod, loc);
    putQuiet(ds, "ADJQUANTITY", before / lineUnitFactor(ds) + N(ds, "QUANTITY"));
}

void TI_DataModule::cdsAdjDetPRODKEYValidate(Field &p) {
    DataSet &ds = p.Owner();
    const qint32 prod = p.AsInteger();
    if (!locateProduct(prod))
        throw InitError(kProductNotFound);
    DataSet &pl = productsL();
    put(ds, "UNITKEY", F(pl, "LUNITKEY").Value());
    put(ds, "COST",
        ivmath::at4(GetProdCost(prod, F(cdsAdjMas, "ADJDATE").AsDateTime(), 41, I(cdsAdjMas, "ADJKEY"))));
    if (I(pl, "NONSTOCK") == 1)
        throw InitError(QStringLiteral("Non Stock item not allowed in stock ADjustment entry."));
    if (!ActiveProduct(prod))
        throw InitError(kInactive);
    // Choosing a product sets the location back to PrevInvLocKey, also when another one had been
    // picked on the line.
    put(ds, "LOCKEY", PrevInvLocKey);
}

// QUANTITY is signed here: a negative one takes stock out, a positive one brings it in. Products
// marked NONSTOCK skip the location and stock checks.
void TI_DataModule::cdsAdjDetQUANTITYValidate(Field &q) {
    DataSet &ds = q.Owner();
    const qint32 prod = I(ds, "PRODKEY");
    const QString code = S(ds, "PRODCODE");
    const auto refuse = [](const QString &text) { throw InitError(text); };
    if (!locateProduct(prod))
        refuse(QStringLiteral("Product not found") + code);
    DataSet &pl = productsL();
    if (I(pl, "NONSTOCK") == 1)
        return;
    const qint32 loc = I(ds, "LOCKEY");
    if (!IsExistInProdLoc(prod, loc))
        refuse(QStringLiteral("Location not found for ") + code);
    double factor = 1;
    locateUnit(I(ds, "UNITKEY"), factor);
    if (SettingInt("NSTOCK") == 0) {
        // What this adjustment took from the location when it was saved before is there to take again.
        const double atLoc =
            GetProdLocStock(prod, loc) - storedStockOf(41, I(cdsAdjMas, "ADJKEY"), prod, loc);
        // With 30 pieces at the location, -3 boxes of 12 compare 30 with 36 and are refused,
        // offering 2.5 boxes. A positive quantity passes unless the location is further below zero
        // than it adds: at -5, adding 3 is refused and adding 5 is accepted.
        if (atLoc < -q.AsFloat() * factor)
            refuse(QStringLiteral("Insufficient Stock for ") + code + QStringLiteral(" in Location ") +
                   GetLocName(loc) + QStringLiteral("\n\rAvailable only ") + figure(atLoc / factor) +
                   QLatin1Char(' ') + quoted(S(lookups().cdsUnitL, "UNITDESC")) + QLatin1Char('.'));
    }
    // The product is located again because the calls above may have moved the product lookup, and
    // the warnings read its current row.
    locateProduct(prod);
    stockLevelWarnings(productsL(), GetProdStock(prod) + q.AsFloat() * factor);
}

// ---- assembly ---------------------------------------------------------------------------------------------

void TI_DataModule::InitAssemblyRules() {
    DataSet &sm = cdsAsmMas;
    sm.OnNewRecord = [](DataSet &ds) { F(ds, "VERIFIED").SetAsString(QStringLiteral("N")); };
    // For an assembly the closed period is checked when the header is posted, not when editing
    // begins.
    stockMasterRules(famAsm, false);
    DataSet &sd = cdsAsmDet;
    addLineLookups(sd, CostCentre::None);
    sd.BeforeInsert = [this](DataSet &) { nextLineNumber(famAsm, nullptr); };
    sd.OnNewRecord = [this](DataSet &ds) { F(ds, "SLKEY").SetAsInteger(SlKey); };
    sd.BeforeEdit = [this](DataSet &) { ensureEditing(cdsAsmMas); };
    sd.BeforeDelete = [this](DataSet &) { ensureEditing(cdsAsmMas); };
    sd.BeforePost = [this](DataSet &ds) { cdsAsmDetBeforePost(ds); };
    validate(sd, "PRODKEY", [this](Field &p) { cdsAsmDetPRODKEYValidate(p); });
    // The component location follows the line's location each time that changes, replacing what
    // was there.
    validate(sd, "LOCKEY", [](Field &loc) { put(loc.Owner(), "COMP_LOCKEY", loc.Value()); });
}

void TI_DataModule::cdsAsmDetBeforePost(DataSet &ds) {
    requireLocation(ds, I(ds, "LOCKEY"));
    double factor = 1;
    if (!locateUnit(I(ds, "UNITKEY"), factor))
        throw InitError(kUnitNotFound);
    if (N(ds, "QUANTITY") == 0)
        throw InitError(QStringLiteral("Zero quantity not allowed."));
}

void TI_DataModule::cdsAsmDetPRODKEYValidate(Field &p) {
    DataSet &ds = p.Owner();
    if (!pendingInsert(ds) && p.AsInteger() != p.OldValue().toInt())
        throw InitError(kNoProductChange);
    if (!locateProduct(p.AsInteger()))
        throw InitError(QStringLiteral("Default Unit not defined"));
    put(ds, "UNITKEY", F(productsL(), "LUNITKEY").Value());
    // The check for inactive products is left out while FPosTrans is set.
    if (!FPosTrans && !ActiveProduct(p.AsInteger()))
        throw InitError(kInactive);
}

// True when no adjustment line for this product and location is dated before ADjDate. The query
// stops at the first match, and a null result means there was none. The comparison is strict, so
// an adjustment at exactly ADjDate does not count.
bool TI_DataModule::IsValidForADJEntry(qint32 ProdKey, qint32 LocKey, const QDateTime &ADjDate) {
    return ivsql::value(
               AcctDataConnection(),
               QStringLiteral("SELECT FIRST 1 1 FROM I_ADJDET D JOIN I_ADJMAS M ON M.ADJKEY = D.ADJKEY "
                              "WHERE D.PRODKEY = :P AND D.LOCKEY = :L AND M.ADJDATE < :D"),
               {{QStringLiteral("P"), ProdKey},
                {QStringLiteral("L"), LocKey},
                {QStringLiteral("D"), ADjDate}})
        .isNull();
}

// Brings the open adjustment's lines up to the present stock of their locations and the present
// cost, and sets HasAdjDetChanges if a line differed. The product codes are collected and shown in
// one message after the loop.
void TI_DataModule::RecalculateAdjDet(bool &HasAdjDetChanges) {
    HasAdjDetChanges = false;
    DataSet &d = cdsAdjDet;
    QStringList codes;
    ControlsOff off(d);
    for (d.First(); !d.Eof(); d.Next()) {
        const qint32 prod = I(d, "PRODKEY");
        const double stock = GetProdLocStock(prod, I(d, "LOCKEY"));
        const double cost =
            GetProdCost(prod, F(cdsAdjMas, "ADJDATE").AsDateTime(), 41, I(cdsAdjMas, "ADJKEY"));
        d.Edit();
        // Compared before the new values are written below; afterwards there would be no
        // difference left to find.
        if ((N(d, "QUANTITY") != stock || N(d, "COST") != cost) && locateProduct(prod)) {
            codes << S(productsL(), "PRODCODE1");
            F(d, "status").SetAsString(QStringLiteral("C"));
            HasAdjDetChanges = true;
        }
        putQuiet(d, "QUANTITY", stock);
        putQuiet(d, "COST", cost);
        // Posting runs the line's own handlers, which work out ADJQUANTITY and the header's
        // TOTALVALUE again from the new figures.
        d.Post();
    }
    if (!codes.isEmpty())
        Tell(QStringLiteral("Please verify the following items.\r") + codes.join(QLatin1Char('\n')),
             mtInformation);
}

// Gives the net movement the saved document has posted for a product at a location, negative when
// it took stock out. TRAN_NO is matched with the document's key, not its visible number. Several
// lines of the same product and location are summed, and the figure is in base units like the
// stock it is set against.
double TI_DataModule::storedStockOf(qint32 code, qint32 key, qint32 prod, qint32 loc) {
    return ivsql::number(ivsql::value(
        AcctDataConnection(),
        QStringLiteral("SELECT SUM(QUANTITY) FROM I_TRANSPROD WHERE TRAN_CODE = :C AND TRAN_NO = :K AND "
                       "PRODKEY = :P AND LOCKEY = :L"),
        {{QStringLiteral("C"), code},
         {QStringLiteral("K"), key},
         {QStringLiteral("P"), prod},
         {QStringLiteral("L"), loc}}));
}
