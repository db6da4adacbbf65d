// The stock documents without a trading party: transfers between locations, adjustments of the stock at
// a location, and assemblies posted through the adjustment they generate; their chains, families and rules.
#include "IvStockDocs.h"
#include "I_InvLkpDataModule.h"
#include "IvRules.h"
#include "IvShared.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/Numbering.h"
#include "shell/core/SessionState.h"

using namespace ivrules;

namespace {
const QString kGeneratedAdjustment =
    QStringLiteral("Cannot edit this transaction! \n\rthis is automatically created thru assembly module");

// The factor of a line's unit (1 for none or 0): COST is of one base unit, QUANTITY in the line's unit.
double lineUnitFactor(DataSet &line) {
    // Looks up LMFACTOR in the shared unit list, opening it on first use. A unit that is not found
    // gives null, then 0, then 1. Three of a unit with factor 12 therefore become 36 base units
    // before they meet COST.
    DataSet &units = I_LkpDataModule->cdsUnitL;
    if (!units.Active())
        units.Open();
    const double factor = ivsql::number(
        units.Lookup(QStringLiteral("UNITKEY"), F(line, "UNITKEY").Value(), QStringLiteral("LMFACTOR")));
    return factor == 0 ? 1.0 : factor;
}

QString quoted(const QString &text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

using D = TIvStockDocs;

// Each header selects one document by its key, its details follow it.
const ChainSetup<D> kStockChains[] = {
    {&D::TrMas, "select * from I_TRMAS where TRKEY = :TRKEY"},
    {&D::TrDet, "select * from I_TRDET where TRKEY = :TRKEY order by SLKEY", &D::TrMas, "TRKEY",
     "TRKEY;SLKEY"},
    {&D::TrAddlNarr, "select * from I_ADDLNARR where TRAN_CODE = :TRAN_CODE and TRAN_KEY = :TRAN_KEY",
     &D::TrMas, "TRAN_CODE;TRKEY", "TRAN_CODE;TRAN_KEY"},
    {&D::AdjMas, "select * from I_ADJMAS where ADJKEY = :ADJKEY"},
    {&D::AdjDet, "select * from I_ADJDET where ADJKEY = :ADJKEY order by SLKEY", &D::AdjMas, "ADJKEY",
     "ADJKEY;SLKEY", "ADJKEY;PRODKEY"},
    {&D::AsmMas, "select * from I_ASMMAS where ASMKEY = :ASMKEY"},
    {&D::AsmDet, "select * from I_ASMDET where ASMKEY = :ASMKEY order by SLKEY", &D::AsmMas, "ASMKEY",
     "ASMKEY;SLKEY"},
    {&D::AsmItems, "select * from I_ASMITEMS where ASMKEY = :ASMKEY order by SLKEY, SUBKEY", &D::AsmMas,
     "ASMKEY", "ASMKEY;SLKEY;SUBKEY"},
};

}  // namespace

// The member's name is also turned into the chain's name, so IV_KEYED(TrMas) builds TrMas with the
// text "TrMas" and the two cannot drift apart.
#define IV_KEYED(name) name(QStringLiteral(#name), QString(), UpdateMode::WhereKeyOnly)

TIvStockDocs::TIvStockDocs(TIvShared &shared)
    : IV_KEYED(TrMas),
      IV_KEYED(TrDet),
      IV_KEYED(TrAddlNarr),
      IV_KEYED(AdjMas),
      IV_KEYED(AdjDet),
      IV_KEYED(AsmMas),
      IV_KEYED(AsmDet),
      IV_KEYED(AsmItems),
      m_(shared) {
    // The order matters: the families point at the chains, and stockMasterRules reads each
    // family's master and date field, so both must be set up before the rules are attached.
    InitChains();
    InitFamilies();
    InitTransferRules();
    InitAdjustmentRules();
    InitAssemblyRules();
    InitStockSaves();
}

#undef IV_KEYED

void TIvStockDocs::InitChains() {
    applyChainSetups(*this, kStockChains);
}

// The last number of each family is its document code. The same 40 and 41 go to storedStockOf and
// refuseShortStock, so a change here has to be made there too.
void TIvStockDocs::InitFamilies() {
    describe(famTr, "Tr", &TrMas, &TrDet, nullptr, &TrAddlNarr, "TRKEY", "TRNO", "TRDATE", "I_TRMAS",
             "I_TRKEY", 40);
    describe(famAdj, "Adj", &AdjMas, &AdjDet, nullptr, nullptr, "ADJKEY", "ADJNO", "ADJDATE", "I_ADJMAS",
             "I_ADJKEY", 41);
    describe(famAsm, "Asm", &AsmMas, &AsmDet, nullptr, nullptr, "ASMKEY", "ASMNO", "ASMDATE", "I_ASMMAS",
             "I_ASMKEY", 42);
    // The issued rows are a second detail set beside the lines. The family posts nothing itself:
    // stock moves through the adjustment that PostAssembly writes.
    famAsm.others = {&AsmItems};
    famAsm.posts = false;
    // None until a screen opens one.
    for (TIvFamily *f : {&famTr, &famAdj, &famAsm}) f->mas->sds.SetParam(QLatin1String(f->key), -1);
}

// Attaches the header rules shared by the three families. BeforeEdit is replaced, while BeforePost
// wraps the handler already there. With periodBeforeEdit false, as for assemblies, a closed period
// is noticed only when the header is posted, not when editing starts.
void TIvStockDocs::stockMasterRules(TIvFamily &f, bool periodBeforeEdit) {
    DataSet &h = f.master();
    validate(h, f.date, [this](Field &d) { m_.refuseDateOutsideYear(d.AsDate()); });
    h.BeforeEdit = [this, &f, periodBeforeEdit](DataSet &ds) {
        // A header that is still a pending insert may go back into edit without the edit right, so
        // a user who may only add can finish a new document.
        if (!CanEdit && !pendingInsert(ds))
            throw UMAccessError(EditAccessDeniedMessage);
        if ((&f == &famTr || &f == &famAsm) && S(ds, "TRAN_STATUS") == QLatin1String("C"))
            throw InitError(kCancelledNoEdit);
        // A generated adjustment is closed to the user, but buildAssemblyAdjustment has to reopen
        // it. PostAssembly marks that time with generatingAdjustment_.
        if (&f == &famAdj && !generatingAdjustment_ && I(ds, "TRAN_TYPE") == 1)
            throw InitError(kGeneratedAdjustment);
        if (periodBeforeEdit)
            m_.refuseClosedPeriod(f);
        if (&f == &famTr) {
            // cdsTrDetQUANTITYValidate compares the header's source with this value to decide
            // whether the quantity stored on a line may be counted back.
            OldFLocKey = I(ds, "FLOCKEY");
            OldTLocKey = I(ds, "TLOCKEY");
        }
    };
    const auto oldPost = h.BeforePost;
    h.BeforePost = [this, &f, oldPost](DataSet &ds) {
        // The period is checked ahead of the earlier handler, so in a closed period that handler
        // does not run.
        m_.refuseClosedPeriod(f);
        if (oldPost)
            oldPost(ds);
    };
}

// ---- transfer ---------------------------------------------------------------------------------------------

void TIvStockDocs::InitTransferRules() {
    DataSet &tm = cdsTrMas;
    tm.OnNewRecord = [this](DataSet &ds) {
        F(ds, "VERIFIED").SetAsString(QStringLiteral("N"));
        // No location matches -1, so on a new transfer no stored quantity is counted back.
        OldFLocKey = OldTLocKey = -1;
    };
    stockMasterRules(famTr, true);
    validate(tm, "FLOCKEY", [](Field &loc) { cdsTrMasLocationValidate(loc); });
    validate(tm, "TLOCKEY", [](Field &loc) { cdsTrMasLocationValidate(loc); });

    DataSet &td = cdsTrDet;
    td.AddCalcField(QStringLiteral("amount"), FieldType::Currency);
    m_.addLineLookups(td, TIvShared::CostCentre::None);
    td.OnCalcFields = [](DataSet &ds) {
        F(ds, "amount").SetAsCurrency(valueOfUnits(N(ds, "QUANTITY") * lineUnitFactor(ds), N(ds, "COST"), 4));
    };
    // Numbering takes two steps: nextLineNumber runs before the insert begins, and OnNewRecord
    // then copies m_.SlKey into the new row.
    td.BeforeInsert = [this](DataSet &) { m_.nextLineNumber(famTr, nullptr); };
    td.OnNewRecord = [this](DataSet &ds) { F(ds, "SLKEY").SetAsInteger(m_.SlKey); };
    td.BeforeEdit = [this](DataSet &ds) { cdsTrDetBeforeEdit(ds); };
    td.BeforeDelete = [this](DataSet &) { ensureEditing(cdsTrMas); };
    famTr.lineTotals = [this] { cdsTrDetTotal(cdsTrDet); };
    td.AfterPost = [this](DataSet &ds) { cdsTrDetTotal(ds); };
    // A deleted line changes the header total just as a posted one does, so both events share the
    // handler.
    td.AfterDelete = td.AfterPost;
    // A change to the narration alone must also put the transfer header into edit, so all three
    // change events do so, provided the header is open.
    for (DataSet::Event *e :
         {&cdsTrAddlNarr.BeforeInsert, &cdsTrAddlNarr.BeforeEdit, &cdsTrAddlNarr.BeforeDelete})
        *e = [this](DataSet &) {
            if (cdsTrMas.Active())
                ensureEditing(cdsTrMas);
        };
    validate(td, "PRODKEY", [this](Field &p) { cdsTrDetPRODKEYValidate(p); });
    // With ZQTY at 1, a quantity typed for one unit is not carried over to another: changing the
    // unit sets it back to 0.
    validate(td, "UNITKEY", [this](Field &u) {
        if (m_.SettingInt("ZQTY") == 1 && N(u.Owner(), "QUANTITY") != 0)
            putQuiet(u.Owner(), "QUANTITY", 0.0);
    });
    validate(td, "QUANTITY", [this](Field &q) { cdsTrDetQUANTITYValidate(q); });
}

// Serves both location fields, whichever is filled last. Without a source there is nothing to
// compare yet; checkTransferSave tests both again.
void TIvStockDocs::cdsTrMasLocationValidate(Field &loc) {
    DataSet &ds = loc.Owner();
    if (!isNull(ds, "FLOCKEY") && I(ds, "FLOCKEY") == I(ds, "TLOCKEY"))
        throw InitError(QStringLiteral("Source and Destination should not be the same."));
}

// Records what the stored line already took from the source, in base units, for
// cdsTrDetQUANTITYValidate. Old values are used because product, unit and quantity may change
// during the edit: a stored 5 in a unit of factor 12 is kept as 60.
void TIvStockDocs::cdsTrDetBeforeEdit(DataSet &ds) {
    ensureEditing(cdsTrMas);
    if (pendingInsert(ds)) {
        m_.OldProdKey = -1;
        m_.VOldPkgStock = 0;
        return;
    }
    m_.OldProdKey = F(ds, "PRODKEY").OldValue().toInt();
    double factor = 1;
    if (!m_.locateUnit(F(ds, "UNITKEY").OldValue().toInt(), factor))
        throw InitError(QStringLiteral("Unit not Found."));
    m_.VOldPkgStock = ivsql::number(F(ds, "QUANTITY").OldValue()) * factor;
}

// Sums the calculated amounts into the header, which has to be in edit before AMOUNT can be set.
void TIvStockDocs::cdsTrDetTotal(DataSet &ds) {
    ensureEditing(cdsTrMas);
    F(cdsTrMas, "AMOUNT").SetAsCurrency(SumCurrency(F(ds, "amount")));
}

// Checks the product and fills the line from it. A line already stored keeps its product, since
// its old quantity is counted back against that product. locateProduct comes before the reads from
// productsL(), which take the row it found.
void TIvStockDocs::cdsTrDetPRODKEYValidate(Field &p) {
    DataSet &ds = p.Owner();
    if (!pendingInsert(ds) && p.AsInteger() != p.OldValue().toInt())
        throw InitError(kNoProductChange);
    const qint32 prod = p.AsInteger();
    if (!m_.ActiveProduct(prod))
        throw InitError(kInactive);
    if (!m_.locateProduct(prod))
        throw InitError(kProductNotFound);
    DataSet &pl = m_.productsL();
    put(ds, "PRODDESC", S(pl, "PRODDESC"));
    put(ds, "UNITKEY", F(pl, "LUNITKEY").Value());
    put(ds, "COST",
        m_.GetProdCost(prod, F(cdsTrMas, "TRDATE").AsDateTime(), I(cdsTrMas, "TRAN_CODE"),
                       I(cdsTrMas, "TRKEY")));
    if (I(pl, "NONSTOCK") == 1)
        throw InitError(QStringLiteral("Non Stock item not allowed in stock transfer entry."));
    // The two locations are treated differently: the source must already hold the product, while a
    // destination that lacks it gets a product-location entry at once, before the transfer is
    // saved.
    if (!m_.IsExistInProdLoc(prod, I(cdsTrMas, "FLOCKEY")))
        throw InitError(QStringLiteral("Source Location not found for this Product."));
    // Without a destination yet the line still takes the product; the save asks for the destination.
    if (!isNull(cdsTrMas, "TLOCKEY") && !m_.IsExistInProdLoc(prod, I(cdsTrMas, "TLOCKEY")))
        m_.InsertProdLoc(prod, I(cdsTrMas, "TLOCKEY"));
    if (m_.SettingInt("ZQTY") == 1 && N(ds, "QUANTITY") != 0)
        putQuiet(ds, "QUANTITY", 0.0);
}

// Refuses a quantity the source cannot supply. Stock and issue are compared in base units, and the
// limit in the message is turned back into the line's unit. This sees one line only;
// refuseShortStock adds up the whole document at save.
void TIvStockDocs::cdsTrDetQUANTITYValidate(Field &q) {
    DataSet &ds = q.Owner();
    if (q.AsFloat() < 0)
        throw InitError(kNegativeQty);
    const qint32 prod = I(ds, "PRODKEY"), from = I(cdsTrMas, "FLOCKEY");
    if (!m_.locateProduct(prod))
        throw InitError(QStringLiteral("Product not Found."));
    if (I(m_.productsL(), "NONSTOCK") != 1 && !m_.IsExistInProdLoc(prod, from))
        throw InitError(kNotInLocation);
    double factor = 1;
    if (!m_.locateUnit(I(ds, "UNITKEY"), factor))
        throw InitError(QStringLiteral("Unit not Found."));
    // The stored quantity is given back only while product and source are both unchanged;
    // otherwise it was taken from a different stock.
    m_.OldPkgStock = prod == m_.OldProdKey && from == OldFLocKey ? m_.VOldPkgStock : 0;
    // Transfers are checked unless NSTOCK is 1, adjustments only when it is 0, so any other value
    // checks transfers alone.
    if (m_.SettingInt("NSTOCK") != 1) {
        // Say the location holds 6 base units and the stored line took 24. Asking for 3 of factor
        // 12 needs 36 - 24 = 12, more than 6, so it is refused, and the message offers (6 + 24) /
        // 12 = 2.5.
        const double available = m_.GetProdLocStock(prod, from);
        if (available < q.AsFloat() * factor - m_.OldPkgStock)
            throw InitError(QStringLiteral("Sorry! Maximum possible issues from this location is only ") +
                            TIvShared::figure((available + m_.OldPkgStock) / factor) + QLatin1Char(' ') +
                            quoted(S(m_.lookups().cdsUnitL, "UNITDESC")) + QLatin1Char('.'));
    }
}

// ---- adjustment -------------------------------------------------------------------------------------------

void TIvStockDocs::InitAdjustmentRules() {
    // Unlike a transfer line, an adjustment line carries its direction in the sign of QUANTITY:
    // positive adds stock, negative takes it out. ADJQUANTITY is the stock left afterwards, which
    // is why only that field refuses a negative entry.
    DataSet &am = cdsAdjMas;
    am.BeforeInsert = [](DataSet &) { dmAccounts->GetTranControlDefaults(41); };
    am.OnNewRecord = [this](DataSet &ds) { cdsAdjMasNewRecord(ds); };
    stockMasterRules(famAdj, true);

    DataSet &ad = cdsAdjDet;
    ad.AddCalcField(QStringLiteral("acprice"), FieldType::Currency);
    internalField(ad, "status", FieldType::String, 1);
    m_.addLineLookups(ad, TIvShared::CostCentre::None);
    ad.OnCalcFields = [](DataSet &ds) {
        F(ds, "acprice")
            .SetAsCurrency(valueOfUnits(N(ds, "QUANTITY") * lineUnitFactor(ds), N(ds, "COST"),
                                        dmAccounts->AC_BaseCurrencyDecimals()));
    };
    ad.BeforeInsert = [this](DataSet &) { m_.nextLineNumber(famAdj, nullptr); };
    ad.OnNewRecord = [this](DataSet &ds) {
        F(ds, "SLKEY").SetAsInteger(m_.SlKey);
        F(ds, "LOCKEY").SetAsInteger(m_.PrevInvLocKey);
        // The remembered stock belongs to one line edit. It is dropped when a line is added,
        // edited or posted, so a figure read for an earlier line is not reused.
        adjStockBefore_.reset();
    };
    ad.BeforeEdit = [this](DataSet &) {
        ensureEditing(cdsAdjMas);
        adjStockBefore_.reset();
    };
    ad.BeforeDelete = [this](DataSet &) { ensureEditing(cdsAdjMas); };
    ad.BeforePost = [this](DataSet &ds) { cdsAdjDetBeforePost(ds); };
    famAdj.lineTotals = [this] { cdsAdjDetTotal(cdsAdjDet); };
    ad.AfterPost = [this](DataSet &ds) { cdsAdjDetTotal(ds); };
    ad.AfterDelete = ad.AfterPost;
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

// Fills a new adjustment from the active year, the settings and the user. The key comes from a
// generator, so it is final before anything is written, and buildAssemblyAdjustment relies on
// that.
void TIvStockDocs::cdsAdjMasNewRecord(DataSet &ds) {
    F(ds, "ADJKEY").SetAsInteger(dmAccounts->NextGeneratorValue(QStringLiteral("I_ADJKEY")));
    F(ds, "FIN_YR_CODE").SetAsInteger(dmAccounts->AC_ActiveFinYrCode());
    // This number is only a proposal: when an assembly is posted, ClaimNextVoucherNo may return
    // another, and ADJNO is then rewritten.
    F(ds, "ADJNO").SetAsInteger(GetNextVoucherNo(AcctDataConnection(), dmAccounts->AC_ActiveFinYrCode(), 41));
    F(ds, "VERIFIED").SetAsString(QStringLiteral("N"));
    QDate date = WorkingDate.isValid() ? WorkingDate : QDate::currentDate();
    // Keeps the proposed date inside the active year: a working date after its end becomes the
    // last day, one before its start the first. std::clamp needs the start not to be later than
    // the end.
    date = std::clamp(date, dmAccounts->AC_TrStDate().date(), dmAccounts->AC_TrEnDate().date());
    putQuiet(ds, "ADJDATE", QDateTime(date, QTime(0, 0)));
    F(ds, "AC_CODE").SetAsString(m_.SettingText("LPOAC_CODE"));
    // Type 0 marks an adjustment typed by a user; buildAssemblyAdjustment changes it to 1 after
    // its Append.
    F(ds, "TRAN_TYPE").SetAsInteger(0);
    F(ds, "TRAN_CODE").SetAsInteger(41);
    F(ds, "TRAN_STATUS").SetAsString(QStringLiteral("A"));
    F(ds, "USER_ID").SetAsString(CurrentUserID);
}

void TIvStockDocs::cdsAdjDetTotal(DataSet &ds) {
    ensureEditing(cdsAdjMas);
    // Each line's value is at the base decimals already: the sum is too.
    F(cdsAdjMas, "TOTALVALUE").SetAsCurrency(SumCurrency(F(ds, "acprice")));
}

// The location's stock before this adjustment (in the base unit): what this adjustment moved when it was
// saved before is not counted twice. The line's quantity rule and its post both need it: it is read once
// per line edit, again only when the product or location has changed since.
double TIvStockDocs::adjustmentStockBefore(qint32 prod, qint32 loc) {
    const qint32 key = I(cdsAdjMas, "ADJKEY");
    if (adjStockBefore_ && adjStockBefore_->adjKey == key && adjStockBefore_->prod == prod &&
        adjStockBefore_->loc == loc)
        return adjStockBefore_->stock;
    // If the location now shows 50 and this adjustment, as stored, added 10, the stock before it
    // is 40. For an adjustment not yet stored there is nothing to take off.
    const double stock = m_.GetProdLocStock(prod, loc) - m_.storedStockOf(41, key, prod, loc);
    adjStockBefore_ = AdjStockBefore{key, prod, loc, stock};
    return stock;
}

// The line keeps the location's stock it leaves (in its unit) for the printout: the stock before it
// and the difference. A line typed in an adjustment moves some stock (an assembly's own adjustment,
// TRAN_TYPE 1, takes its rows as they come).
void TIvStockDocs::cdsAdjDetBeforePost(DataSet &ds) {
    const qint32 prod = I(ds, "PRODKEY");
    const qint32 loc = I(ds, "LOCKEY");
    // Without a product or a location there is no stock to look up, so ADJQUANTITY stays as it is.
    if (prod == 0 || loc == 0)
        return;
    if (N(ds, "QUANTITY") == 0 && I(cdsAdjMas, "TRAN_TYPE") == 0)
        throw InitError(QStringLiteral("Zero quantity not allowed."));
    const double before = adjustmentStockBefore(prod, loc);
    adjStockBefore_.reset();
    // The stock before is in base units and QUANTITY in the line's unit, so the first is divided:
    // 40 base units at factor 10 with a quantity of -1.5 leave 4 - 1.5 = 2.5.
    putQuiet(ds, "ADJQUANTITY", before / lineUnitFactor(ds) + N(ds, "QUANTITY"));
}

// Choosing a product overwrites unit, cost and location. Code that fills a line must therefore set
// PRODKEY first and the others after it, as buildAssemblyAdjustment does.
void TIvStockDocs::cdsAdjDetPRODKEYValidate(Field &p) {
    DataSet &ds = p.Owner();
    const qint32 prod = p.AsInteger();
    if (!m_.locateProduct(prod))
        throw InitError(kProductNotFound);
    DataSet &pl = m_.productsL();
    put(ds, "UNITKEY", F(pl, "LUNITKEY").Value());
    put(ds, "COST",
        ivmath::at4(m_.GetProdCost(prod, F(cdsAdjMas, "ADJDATE").AsDateTime(), 41, I(cdsAdjMas, "ADJKEY"))));
    if (I(pl, "NONSTOCK") == 1)
        throw InitError(QStringLiteral("Non Stock item not allowed in stock ADjustment entry."));
    if (!m_.ActiveProduct(prod))
        throw InitError(kInactive);
    put(ds, "LOCKEY", m_.PrevInvLocKey);
}

// Checks that the location is not left below zero by this line, then passes on the product's new
// overall stock for the level warnings. Non-stock items leave early because they have no stock to
// compare.
void TIvStockDocs::cdsAdjDetQUANTITYValidate(Field &q) {
    DataSet &ds = q.Owner();
    const qint32 prod = I(ds, "PRODKEY");
    const QString code = S(ds, "PRODCODE");
    const auto refuse = [](const QString &text) { throw InitError(text); };
    if (!m_.locateProduct(prod))
        refuse(QStringLiteral("Product not found") + code);
    DataSet &pl = m_.productsL();
    if (I(pl, "NONSTOCK") == 1)
        return;
    const qint32 loc = I(ds, "LOCKEY");
    if (!m_.IsExistInProdLoc(prod, loc))
        refuse(QStringLiteral("Location not found for ") + code);
    double factor = 1;
    m_.locateUnit(I(ds, "UNITKEY"), factor);
    if (m_.SettingInt("NSTOCK") == 0) {
        // What this adjustment took from the location when it was saved before is there to take again.
        const double atLoc = adjustmentStockBefore(prod, loc);
        // Taking out 3 of a unit with factor 12 gives -q * factor = 36. With 30 base units at the
        // location, 30 < 36 refuses the line and the message offers 30 / 12 = 2.5.
        if (atLoc < -q.AsFloat() * factor)
            refuse(QStringLiteral("Insufficient Stock for ") + code + QStringLiteral(" in Location ") +
                   m_.GetLocName(loc) + QStringLiteral("\n\rAvailable only ") +
                   TIvShared::figure(atLoc / factor) + QLatin1Char(' ') +
                   quoted(S(m_.lookups().cdsUnitL, "UNITDESC")) + QLatin1Char('.'));
    }
    // The product is located again so that productsL() stands on it for the warnings, whatever the
    // stock and name queries in between did to the current row.
    m_.locateProduct(prod);
    m_.stockLevelWarnings(m_.productsL(), m_.GetProdStock(prod) + q.AsFloat() * factor);
}

// ---- assembly ---------------------------------------------------------------------------------------------

void TIvStockDocs::InitAssemblyRules() {
    // Assembly lines have no stock rule here, because saving an assembly moves nothing; shortages
    // are looked for in PostAssembly, on the adjustment's lines.
    DataSet &sm = cdsAsmMas;
    sm.OnNewRecord = [](DataSet &ds) { F(ds, "VERIFIED").SetAsString(QStringLiteral("N")); };
    stockMasterRules(famAsm, false);
    DataSet &sd = cdsAsmDet;
    m_.addLineLookups(sd, TIvShared::CostCentre::None);
    sd.BeforeInsert = [this](DataSet &) { m_.nextLineNumber(famAsm, nullptr); };
    sd.OnNewRecord = [this](DataSet &ds) { F(ds, "SLKEY").SetAsInteger(m_.SlKey); };
    sd.BeforeEdit = [this](DataSet &) { ensureEditing(cdsAsmMas); };
    sd.BeforeDelete = [this](DataSet &) { ensureEditing(cdsAsmMas); };
    sd.BeforePost = [this](DataSet &ds) { cdsAsmDetBeforePost(ds); };
    validate(sd, "PRODKEY", [this](Field &p) { cdsAsmDetPRODKEYValidate(p); });
    // The components' location follows the assembly's at each change of LOCKEY, so a different
    // COMP_LOCKEY has to be chosen after LOCKEY.
    validate(sd, "LOCKEY", [](Field &loc) { put(loc.Owner(), "COMP_LOCKEY", loc.Value()); });
}

void TIvStockDocs::cdsAsmDetBeforePost(DataSet &ds) {
    m_.requireLocation(ds, I(ds, "LOCKEY"));
    double factor = 1;
    // The factor itself is not used; the call only proves that the unit exists before the line is
    // kept.
    if (!m_.locateUnit(I(ds, "UNITKEY"), factor))
        throw InitError(kUnitNotFound);
    if (N(ds, "QUANTITY") == 0)
        throw InitError(QStringLiteral("Zero quantity not allowed."));
}

void TIvStockDocs::cdsAsmDetPRODKEYValidate(Field &p) {
    DataSet &ds = p.Owner();
    if (!pendingInsert(ds) && p.AsInteger() != p.OldValue().toInt())
        throw InitError(kNoProductChange);
    if (!m_.locateProduct(p.AsInteger()))
        throw InitError(QStringLiteral("Default Unit not defined"));
    put(ds, "UNITKEY", F(m_.productsL(), "LUNITKEY").Value());
    // Inactive products are refused only when PosTrans() is false.
    if (!m_.PosTrans() && !m_.ActiveProduct(p.AsInteger()))
        throw InitError(kInactive);
}

// The query yields a single 1 or no row, and no row reads as null, hence true. The date test is
// strict, so an adjustment at exactly ADjDate does not count, while cancelled ones do, since
// TRAN_STATUS is not tested.
bool TIvStockDocs::IsValidForADJEntry(qint32 ProdKey, qint32 LocKey, const QDateTime &ADjDate) {
    return ivsql::value(
               AcctDataConnection(),
               QStringLiteral("SELECT FIRST 1 1 FROM I_ADJDET D JOIN I_ADJMAS M ON M.ADJKEY = D.ADJKEY "
                              "WHERE D.PRODKEY = :P AND D.LOCKEY = :L AND M.ADJDATE < :D"),
               {{QStringLiteral("P"), ProdKey},
                {QStringLiteral("L"), LocKey},
                {QStringLiteral("D"), ADjDate}})
        .isNull();
}
