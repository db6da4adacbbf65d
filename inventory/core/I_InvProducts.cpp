// Product and small-master rules: keys and defaults of new rows, code and quantity checks, the running
// totals that the product's detail lists feed into the product row, the guards against deleting a master
// still in use, and the path text of a category.
#include "I_InvDataModule.h"
#include "I_InvLkpDataModule.h"
#include "IvRules.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/db/Database.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

#include <QSet>

using namespace ivrules;

namespace {

// Each in-use check: the tables and columns that hold the key. Every kind of document line counts (goods
// received and returned, delivery returns, till sales and assemblies with the rest), and for a location the
// stock ledger too, so that no master leaves a document or a stock row without it.
struct Use {
    const char *table;
    const char *column;
};
// Consulted before a product is deleted and before its lowest unit is changed. A new kind of
// document line has to be added here, or products on it lose both guards.
const Use kProductUse[] = {{"I_QUOTEDET", "PRODKEY"}, {"I_DODET", "PRODKEY"},  {"I_INVDET", "PRODKEY"},
                           {"I_SRDET", "PRODKEY"},    {"I_PODET", "PRODKEY"},  {"I_PCHDET", "PRODKEY"},
                           {"I_PRDET", "PRODKEY"},    {"I_ADJDET", "PRODKEY"}, {"I_ASMDET", "PRODKEY"},
                           {"I_TRDET", "PRODKEY"},    {"I_GRVDET", "PRODKEY"}, {"I_GRVRETDET", "PRODKEY"},
                           {"I_DORETDET", "PRODKEY"}, {"I_POSDET", "PRODKEY"}, {"I_ASMITEMS", "PRODKEY"}};
// I_TRMAS appears twice because a transfer header names two locations. I_PRODLOC counts too, so a
// location listed for a product cannot be deleted even when its stock there is zero.
const Use kLocationUse[] = {
    {"I_PRODLOC", "LOCKEY"},     {"I_QUOTEDET", "LOCKEY"}, {"I_DODET", "LOCKEY"},    {"I_INVDET", "LOCKEY"},
    {"I_SRDET", "LOCKEY"},       {"I_PODET", "LOCKEY"},    {"I_PCHDET", "LOCKEY"},   {"I_PRDET", "LOCKEY"},
    {"I_ADJDET", "LOCKEY"},      {"I_TRMAS", "FLOCKEY"},   {"I_TRMAS", "TLOCKEY"},   {"I_GRVDET", "LOCKEY"},
    {"I_GRVRETDET", "LOCKEY"},   {"I_DORETDET", "LOCKEY"}, {"I_POSDET", "LOCKEY"},   {"I_ASMDET", "LOCKEY"},
    {"I_ASMDET", "COMP_LOCKEY"}, {"I_ASMITEMS", "LOCKEY"}, {"I_TRANSPROD", "LOCKEY"}};
// Guards the deletion of a unit and also a change of its LMFACTOR in cdsUnitBeforePost.
const Use kUnitUse[] = {{"I_PRODUCT", "PUNITKEY"},  {"I_PRODUCT", "LUNITKEY"}, {"I_QUOTEDET", "UNITKEY"},
                        {"I_DODET", "UNITKEY"},     {"I_INVDET", "UNITKEY"},   {"I_SRDET", "UNITKEY"},
                        {"I_PODET", "UNITKEY"},     {"I_PCHDET", "UNITKEY"},   {"I_PRDET", "UNITKEY"},
                        {"I_ADJDET", "UNITKEY"},    {"I_TRDET", "UNITKEY"},    {"I_GRVDET", "UNITKEY"},
                        {"I_GRVRETDET", "UNITKEY"}, {"I_DORETDET", "UNITKEY"}, {"I_POSDET", "UNITKEY"},
                        {"I_ASMDET", "UNITKEY"},    {"I_ASMITEMS", "UNITKEY"}};
const Use kCategoryUse[] = {{"I_PRODUCT", "CATKEY"}};
const Use kManufUse[] = {{"I_PRODUCT", "MANUFKEY"}};
const Use kChargeUse[] = {{"I_QUOTEACC", "CHARGEKEY"}, {"I_INVACC", "CHARGEKEY"}, {"I_SRACC", "CHARGEKEY"},
                          {"I_POACC", "CHARGEKEY"},    {"I_PCHAMT", "CHARGEKEY"}, {"I_PRAMT", "CHARGEKEY"}};
const Use kPriceTypeUse[] = {{"I_QUOTEMAS", "PTYPEKEY"},
                             {"I_DOMAS", "PTYPEKEY"},
                             {"I_INVMAS", "PTYPEKEY"},
                             {"I_SRMAS", "PTYPEKEY"},
                             {"I_PRODPRICE", "PTYPEKEY"}};
const Use kPayTypeUse[] = {{"I_INVPOS", "PAYKEY"}};

// Asks all the tables in one query: RDB$DATABASE is Firebird's one-row system table, so a row
// comes back exactly when at least one EXISTS holds. The array size N is deduced from the
// argument, so a list can grow without a separate count. A null key is not in use.
template <size_t N>
bool inUse(const Use (&uses)[N], const QVariant &key) {
    if (!key.isValid() || key.isNull())
        return false;
    QStringList exists;
    for (const Use &u : uses)
        exists << QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2 = :K)")
                      .arg(QLatin1String(u.table), QLatin1String(u.column));
    return ivsql::value(
               AcctDataConnection(),
               QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE ") + exists.join(QStringLiteral(" OR ")),
               {{QStringLiteral("K"), key}})
        .isValid();
}

// Called from BeforeDelete handlers, where the exception stops the deletion before the row is
// touched.
void refuseInUse(bool used) {
    if (used)
        throw InitError(kNoDeleteInUse);
}

// Adds up one column over all records, which are numbered from 1. A closed dataset gives 0, so
// callers need not test for that first.
double sumOf(DataSet &ds, const char *field) {
    double total = 0;
    if (!ds.Active())
        return 0;
    for (int r = 1; r <= ds.RecordCount(); ++r) ds.ReadRecord(r, [&] { total += N(ds, field); });
    return total;
}

// The path of a node of a parent-linked tree held in an open dataset: the descriptions from the top down
// to the node, each after "\" with the first "\" left out; empty when the node is not found.
QString treePath(DataSet &cds, const QString &keyField, const QString &parentField, const QString &descField,
                 const QVariant &parentId) {
    // The walk goes from the node upwards, so each description is put in front of those already
    // found. Three levels read as Saws, Hand, Tools give "Tools\Hand\Saws".
    QStringList names;
    QSet<qint64> seen;
    QVariant current = parentId;
    while (current.isValid() && !current.isNull()) {
        const qint64 key = current.toLongLong();
        if (seen.contains(key))
            break;  // a node that is its own ancestor ends the walk
        seen.insert(key);
        // Asks for the description and the parent key in one lookup; they come back as a list in
        // that order. A parent that is not found ends the walk, and the names collected so far are
        // kept.
        const QVariant row = cds.Lookup(keyField, current, descField + QLatin1Char(';') + parentField);
        if (!row.isValid())
            break;
        const QVariantList values = row.toList();
        names.prepend(values.value(0).toString());
        current = values.value(1);
    }
    return names.join(QLatin1Char('\\'));
}

}  // namespace

// Connects the datasets of products and small masters to their rules. The handlers below work only
// through these assignments, so a new rule has to be hooked up here as well.
void TI_DataModule::InitProductRules() {
    DataSet &p = cdsProduct;
    p.AddCalcField(QStringLiteral("totalcost"), FieldType::Float);
    p.AddCalcField(QStringLiteral("category"), FieldType::String, 200);
    p.BeforeInsert = [this](DataSet &ds) { cdsProductBeforeInsert(ds); };
    p.BeforeEdit = [this](DataSet &ds) { cdsProductBeforeEdit(ds); };
    p.AfterEdit = [this](DataSet &ds) { cdsProductAfterEdit(ds); };
    p.BeforePost = [this](DataSet &ds) { cdsProductBeforePost(ds); };
    p.BeforeDelete = [this](DataSet &ds) { cdsProductBeforeDelete(ds); };
    p.OnCalcFields = [this](DataSet &ds) { cdsProductCalcFields(ds); };
    p.OnNewRecord = [this](DataSet &ds) { cdsProductNewRecord(ds); };
    for (const char *n : {"PRODCODE1", "PRODCODE2", "PRODCODE3", "PRODCODE4", "PRODCODE5"})
        validate(p, n, [this](Field &f) { cdsProductPRODCODEValidate(f); });
    validate(p, "LUNITKEY", [this](Field &f) { cdsProductLUNITKEYValidate(f); });
    validate(p, "LPKGOCOST", [this](Field &f) { cdsProductLPKGOCOSTValidate(f); });
    validate(p, "ASSEMBLED", [this](Field &f) { cdsProductASSEMBLEDValidate(f); });

    // Any change to a detail row must bring the product row into edit. This general handler is
    // assigned first; the later blocks for locations and bins replace some of these events with
    // their own, which call it themselves. Moving the loop below those blocks would wipe out their
    // rules.
    const auto detailChange = [this](DataSet &ds) { cdsProductDetailBeforeChange(ds); };
    for (DataSet *ds : {&cdsProdLoc, &cdsProdBin, &cdsProdSupp, &cdsProdCust, &cdsProdLabRate, &cdsProdPrice,
                        &cdsProdImage, &cdsProdCost})
        ds->BeforeInsert = ds->BeforeEdit = ds->BeforeDelete = detailChange;

    DataSet &l = cdsProdLoc;
    l.BeforeInsert = [this](DataSet &ds) { cdsProdLocBeforeInsert(ds); };
    l.BeforeEdit = [this](DataSet &ds) { cdsProdLocBeforeEdit(ds); };
    // Posting and deleting share one handler because the product's stock is summed afresh over all
    // rows and not adjusted by the changed row.
    l.AfterPost = l.AfterDelete = [this](DataSet &ds) { cdsProdLocAfterPost(ds); };
    l.BeforeDelete = [this](DataSet &ds) { cdsProdLocBeforeDelete(ds); };
    l.OnNewRecord = [this](DataSet &ds) { cdsProdLocNewRecord(ds); };
    validate(l, "LPKGOSTOCK", [this](Field &f) { cdsProdLocLPKGOSTOCKValidate(f); });
    // A stored location row that documents of the product name keeps its location: they would lose it.
    validate(l, "LOCKEY", [this](Field &f) {
        // A new row has no old value and passes, as does setting the same location again. Only a
        // real move away from a stored location is checked against the documents.
        const QVariant old = f.OldValue();
        if (!old.isNull() && old.toInt() != f.AsInteger() &&
            ValidateLocationinTrans(I(f.Owner(), "PRODKEY"), old.toInt()))
            throw InitError(QStringLiteral("Cannot change Location, Transaction Exists!"));
    });

    DataSet &b = cdsProdBin;
    b.BeforeEdit = [this](DataSet &ds) { cdsProdBinBeforeEdit(ds); };
    b.OnNewRecord = [this](DataSet &ds) { cdsProdBinNewRecord(ds); };
    validate(b, "LPKGOSTOCK", [this](Field &f) { cdsProdBinLPKGOSTOCKValidate(f); });

    cdsProdSupp.OnNewRecord = cdsProdCust.OnNewRecord = [this](DataSet &ds) { cdsProdSuppNewRecord(ds); };

    // Both component lists share one set of rules. The handlers compare the dataset's address with
    // cdsProdAsm to tell the list of the current product from the other one, which must not touch
    // cdsProduct.
    for (DataSet *a : {&cdsProdAsm, &cdsProdAsmL}) {
        a->AddCalcField(QStringLiteral("amount"), FieldType::Float);
        a->BeforeInsert = [this](DataSet &ds) { cdsProdAsmBeforeInsert(ds); };
        a->BeforeEdit = a->BeforeDelete = [this](DataSet &ds) { cdsProdAsmBeforeEdit(ds); };
        a->AfterPost = a->AfterDelete = [this](DataSet &ds) { cdsProdAsmAfterPost(ds); };
        a->OnCalcFields = [this](DataSet &ds) { cdsProdAsmCalcFields(ds); };
        a->OnNewRecord = [this](DataSet &ds) { cdsProdAsmNewRecord(ds); };
        validate(*a, "RELPRODCODE", [this](Field &f) { cdsProdAsmRELPRODCODEValidate(f); });
        validate(*a, "QUANTITY", [this](Field &f) { cdsProdAsmQUANTITYValidate(f); });
    }

    DataSet &r = cdsProdLabRate;
    r.AddCalcField(QStringLiteral("amount"), FieldType::Float);
    r.AfterPost = r.AfterDelete = [this](DataSet &ds) { cdsProdLabRateAfterPost(ds); };
    r.OnCalcFields = [this](DataSet &ds) { cdsProdLabRateCalcFields(ds); };

    // Makes an OnNewRecord handler that does nothing but draw the key from a generator. It keeps
    // the bare pointers it is given, so pass string literals, which live as long as the program.
    const auto keyOf = [this](const char *field, const char *generator) {
        return [field, generator](DataSet &ds) {
            F(ds, field).SetAsInteger(dmAccounts->NextGeneratorValue(QLatin1String(generator)));
        };
    };
    cdsUnit.OnNewRecord = [this](DataSet &ds) { cdsUnitNewRecord(ds); };
    cdsUnit.BeforePost = [this](DataSet &ds) { cdsUnitBeforePost(ds); };
    validate(cdsUnit, "ISLUNIT", [this](Field &f) { cdsUnitISLUNITValidate(f); });
    cdsLocation.OnNewRecord = [this](DataSet &ds) { cdsLocationNewRecord(ds); };
    cdsCategory.OnNewRecord = [this](DataSet &ds) { cdsCategoryNewRecord(ds); };
    cdsCategory.BeforePost = [this](DataSet &ds) { cdsCategoryBeforePost(ds); };
    cdsCategory.AfterPost = [this](DataSet &ds) { cdsCategoryAfterPost(ds); };
    cdsCharges.OnNewRecord = [this](DataSet &ds) { cdsChargesNewRecord(ds); };
    cdsBin.OnNewRecord = keyOf("BINKEY", "I_BINKEY");
    cdsLabRate.OnNewRecord = keyOf("LCATKEY", "I_LCATKEY");
    cdsManuf.OnNewRecord = keyOf("MANUFKEY", "I_MANUFKEY");
    cdsPriceType.OnNewRecord = keyOf("PTYPEKEY", "I_PTYPEKEY");
    cdsPayType.OnNewRecord = keyOf("PAYKEY", "I_PAYKEY");
    // cdsManuf, cdsPriceType, cdsCharges, cdsBin and cdsLabRate are not stamped on edit by this
    // loop.
    for (DataSet *ds : {&cdsUnit, &cdsLocation, &cdsCategory, &cdsPayType})
        ds->AfterEdit = [this](DataSet &d) { cdsMasterAfterEdit(d); };
    cdsCategory.BeforeDelete = [](DataSet &ds) { refuseInUse(inUse(kCategoryUse, F(ds, "CATKEY").Value())); };
    cdsLocation.BeforeDelete = [](DataSet &ds) { refuseInUse(inUse(kLocationUse, F(ds, "LOCKEY").Value())); };
    cdsUnit.BeforeDelete = [](DataSet &ds) { refuseInUse(inUse(kUnitUse, F(ds, "UNITKEY").Value())); };
    cdsManuf.BeforeDelete = [](DataSet &ds) { refuseInUse(inUse(kManufUse, F(ds, "MANUFKEY").Value())); };
    cdsCharges.BeforeDelete = [](DataSet &ds) { refuseInUse(inUse(kChargeUse, F(ds, "CHARGEKEY").Value())); };
    cdsPriceType.BeforeDelete = [](DataSet &ds) {
        refuseInUse(inUse(kPriceTypeUse, F(ds, "PTYPEKEY").Value()));
    };
    cdsPayType.BeforeDelete = [](DataSet &ds) { refuseInUse(inUse(kPayTypeUse, F(ds, "PAYKEY").Value())); };
}

// Reopens the list before walking it, so the path is built from freshly read rows and not from
// those loaded earlier.
QString TI_DataModule::GetTreeNodeDesc_Ex(const QString &KeyField, const QString &ParentField,
                                          const QString &DescField, const QVariant &ParentID, DataSet &cds) {
    ReopenDataSet(cds);
    return treePath(cds, KeyField, ParentField, DescField, ParentID);
}

// ---- product
// -------------------------------------------------------------------------------------------------

void TI_DataModule::cdsProductBeforeInsert(DataSet &) {
    // Throwing in a Before event cancels the insert, so no row and no key is created without the
    // right to add.
    if (!CanAdd)
        throw UMAccessError(NewAccessDeniedMessage);
    // A new product has no earlier opening stock or cost to compare with.
    shared_.PrevOpenStock = shared_.PrevOpenCost = 0;
}

// Remembers the opening stock and cost as they stand before the user changes anything. This must
// happen before the edit starts, as the old figures are gone from the row afterwards. The stock is
// 0 when the location list is closed.
void TI_DataModule::cdsProductBeforeEdit(DataSet &ds) {
    if (!CanEdit)
        throw UMAccessError(EditAccessDeniedMessage);
    shared_.PrevOpenStock = sumOf(cdsProdLoc, "LPKGOSTOCK");
    shared_.PrevOpenCost = N(ds, "LPKGOCOST");
}

void TI_DataModule::cdsProductAfterEdit(DataSet &ds) {
    F(ds, "MODIFIEDON").SetAsDateTime(QDateTime::currentDateTime());
    F(ds, "LASTUSER").SetAsString(CurrentUserID);
}

// Fills the defaults of a new product and gives it one stock row per location and one price row
// per price type. The key is set first, before any detail row is appended.
void TI_DataModule::cdsProductNewRecord(DataSet &ds) {
    F(ds, "PRODKEY").SetAsInteger(dmAccounts->NextGeneratorValue(QStringLiteral("I_PRODKEY")));
    F(ds, "CATKEY").SetAsInteger(1);
    F(ds, "OPDATE").SetAsDateTime(QDateTime(WorkingDate, QTime(0, 0)));
    const QDateTime now = QDateTime::currentDateTime();
    F(ds, "MODIFIEDON").SetAsDateTime(now);
    F(ds, "CREATEDON").SetAsDateTime(now);
    // The settings carry the same names as the product columns, so one string serves for both.
    for (const char *n : {"SAC_CODE", "PAC_CODE", "IAC_CODE"}) F(ds, n).SetAsString(shared_.SettingText(n));
    put(ds, "ASSEMBLED", 0);
    F(ds, "LMFACTOR").SetAsFloat(1);
    F(ds, "ISACTIVE").SetAsInteger(1);
    F(ds, "TAX_CODE").SetAsString(DefaultTaxCode);
    F(ds, "LASTUSER").SetAsString(CurrentUserID);
    for (const char *n : {"LASTPURPRICE", "LASTSALPRICE", "STANDARD_COST", "LABOURCOST", "LPKGCOST",
                          "LPKGSTOCK", "RESERVED_QTY", "ONORDER_QTY"})
        F(ds, n).SetAsFloat(0);
    putQuiet(ds, "LPKGOCOST", 0.0);
    F(ds, "COSTING_METHOD").SetAsInteger(0);

    // A product cannot exist without a unit, a location and a price type, so an empty list of any
    // of them stops the insert with a message. The location and price lists are tested before the
    // first detail row is added.
    TI_LkpDataModule &l = shared_.lookups();
    for (DataSet *list : {&l.cdsUnitL, &l.cdsLocL, &l.cdsPriceTypeL})
        if (!list->Active())
            list->Open();
    if (l.cdsUnitL.IsEmpty())
        throw InitError(QStringLiteral("Please create product unit before proceeding"));
    l.cdsUnitL.First();
    // The first unit of the list is the default. The rule of LUNITKEY then copies it to PUNITKEY
    // and narrows the print units.
    put(ds, "LUNITKEY", F(l.cdsUnitL, "UNITKEY").Value());
    if (l.cdsLocL.IsEmpty())
        throw InitError(QStringLiteral("Please create storage location before proceeding"));
    if (l.cdsPriceTypeL.IsEmpty())
        throw InitError(QStringLiteral("Please create price type before proceeding"));
    for (DataSet *d : {&cdsProdLoc, &cdsProdPrice})
        if (!d->Active())
            d->Open();
    // The key is copied out of the lookup first and the row appended afterwards. Each Post also
    // runs cdsProdLocAfterPost, which sums the stock into the product again.
    for (int r = 1; r <= l.cdsLocL.RecordCount(); ++r) {
        QVariant loc;
        l.cdsLocL.ReadRecord(r, [&] { loc = F(l.cdsLocL, "LOCKEY").Value(); });
        cdsProdLoc.Append();
        F(cdsProdLoc, "LOCKEY").SetValue(loc);
        cdsProdLoc.Post();
    }
    for (int r = 1; r <= l.cdsPriceTypeL.RecordCount(); ++r) {
        QVariant type;
        l.cdsPriceTypeL.ReadRecord(r, [&] { type = F(l.cdsPriceTypeL, "PTYPEKEY").Value(); });
        cdsProdPrice.Append();
        F(cdsProdPrice, "PTYPEKEY").SetValue(type);
        cdsProdPrice.Post();
    }
}

// The category text is the path of the parent plus the category's own description: Saws under Hand
// under Tools reads "Tools\Hand\Saws". It stays empty while the category lookup is closed or the
// key is not found.
void TI_DataModule::cdsProductCalcFields(DataSet &ds) {
    setMoney(F(ds, "totalcost"), M(ds, "MATERIALCOST") + M(ds, "LABOURCOST"));
    DataSet &categories = shared_.lookups().cdsCategoryL;
    QString text;
    if (categories.Active()) {
        const QVariant row = categories.Lookup(QStringLiteral("CATKEY"), F(ds, "CATKEY").Value(),
                                               QStringLiteral("CATDESC;PARENTID"));
        if (row.isValid()) {
            const QVariantList values = row.toList();
            text = treePath(categories, QStringLiteral("CATKEY"), QStringLiteral("PARENTID"),
                            QStringLiteral("CATDESC"), values.value(1)) +
                   QLatin1Char('\\') + values.value(0).toString();
        }
    }
    F(ds, "category").SetAsString(text);
}

// Serves all five code columns; the field's own name tells which one is checked. A duplicate is
// looked for in that same column only, so one code may stand in different columns of two products.
void TI_DataModule::cdsProductPRODCODEValidate(Field &f) {
    DataSet &ds = f.Owner();
    const QString column = f.FieldName().toUpper();
    // Compared as it is saved: trimmed of blanks and control characters.
    const QString code = trimControl(f.AsString());
    // The first code is required, and its duplicate test runs only for a new product. The other
    // four may be blank, and when filled they are tested on every change.
    if (column == QLatin1String("PRODCODE1")) {
        if (code.isEmpty())
            throw InitError(QStringLiteral("Enter Product code!"));
        if (!pendingInsert(ds))
            return;
    } else if (code.isEmpty()) {
        return;
    }
    // The column is one of the five code columns of I_PRODUCT; the code is bound.
    const bool taken =
        ivsql::value(
            AcctDataConnection(),
            QStringLiteral("SELECT FIRST 1 1 FROM I_PRODUCT WHERE %1 = :C AND PRODKEY <> :K").arg(column),
            {{QStringLiteral("C"), code}, {QStringLiteral("K"), I(ds, "PRODKEY")}})
            .isValid();
    // The query leaves out the product's own key, so entering its own stored code again is no
    // duplicate.
    if (taken)
        throw InitError(QStringLiteral("Product Code already exists!"));
}

// Document lines refer to the product's lowest unit, so the unit is fixed once a line exists. A
// product not yet saved can have no lines and skips the query.
void TI_DataModule::cdsProductLUNITKEYValidate(Field &f) {
    DataSet &ds = f.Owner();
    if (!pendingInsert(ds) && inUse(kProductUse, F(ds, "PRODKEY").Value()))
        throw InitError(QStringLiteral("Cannot change unit!, Transaction exists"));
    // Choosing a new lowest unit resets PUNITKEY to it, since the former print unit may belong to
    // another lowest unit. The filter then offers only print units built on the new one.
    F(ds, "PUNITKEY").SetValue(f.Value());
    DataSet &printUnits = shared_.lookups().cdsPrintUnitL;
    printUnits.SetFilter(QStringLiteral("LUNITKEY=") + QString::number(f.AsInteger()));
    printUnits.SetFiltered(true);
}

void TI_DataModule::cdsProductLPKGOCOSTValidate(Field &f) {
    if (f.AsFloat() < 0)
        throw InitError(QStringLiteral("Cost cannot be less than Zero"));
    // Typing an opening cost overwrites the current cost as well, whatever it was before.
    F(f.Owner(), "LPKGCOST").SetValue(f.Value());
}

// Any value other than 0 gives costing method 1; going back to 0 restores method 0.
void TI_DataModule::cdsProductASSEMBLEDValidate(Field &f) {
    F(f.Owner(), "COSTING_METHOD").SetAsInteger(f.AsInteger() != 0 ? 1 : 0);
}

// Completes and checks the product before it is saved. The order matters: the component cost is
// worked out before the opening stock check at the end, which would otherwise refuse a product
// whose cost can be calculated.
void TI_DataModule::cdsProductBeforePost(DataSet &ds) {
    if (isNull(ds, "LPKGOCOST"))
        putQuiet(ds, "LPKGOCOST", 0.0);
    // An opening cost that arrived without its field rule still becomes the current cost, but only
    // while that is 0.
    if (N(ds, "LPKGCOST") == 0 && N(ds, "LPKGOCOST") > 0)
        F(ds, "LPKGCOST").SetValue(F(ds, "LPKGOCOST").Value());
    // The automatic code is given at saving and not when the row is created, so a cancelled insert
    // uses up no number.
    if (ds.State() == DataSetState::Insert && shared_.SettingInt("AUTOPRODCODE") == 1) {
        const QString code = GetNextProdCode();
        put(ds, "PRODCODE1", code);
        // The counter moves only from the value the code was made from, so two users never get one code.
        const QVariant last =
            ivsql::value(AcctDataConnection(), QStringLiteral("SELECT MAX(LASTPRODCODE) FROM I_SETTINGS"));
        // With LASTPRODCODE 41 the code is "000042" and the update moves 41 to 42. It changes no
        // row if the counter has left 41 in the meantime.
        const qint64 changed = ivsql::exec(
            AcctDataConnection(),
            QStringLiteral("UPDATE I_SETTINGS SET LASTPRODCODE = :N WHERE COALESCE(LASTPRODCODE, 0) = :L"),
            {{QStringLiteral("N"), code.toLongLong()},
             {QStringLiteral("L"), last.isNull() ? 0 : last.toLongLong()}});
        // The counter was read twice, once for the code and once here. If another user raised it
        // from 41 to 42 in between, the code is 42 but 43 is expected, and the save is refused.
        if (changed == 0 || code.toLongLong() != (last.isNull() ? 0 : last.toLongLong()) + 1)
            throw InitError(QStringLiteral("Product Code Updation Failed"));
    }
    const int type = I(ds, "ASSEMBLED");
    // Types 0 and 3 are the stocked ones, as NONSTOCK below shows, so they need at least one
    // location row.
    if ((type == 0 || type == 3) && (!cdsProdLoc.Active() || cdsProdLoc.IsEmpty()))
        throw InitError(QStringLiteral("Select default location."));
    // Stores the codes in the trimmed form that the duplicate check compared. Only codes that
    // really change are written.
    for (const char *n : {"PRODCODE1", "PRODCODE2", "PRODCODE3", "PRODCODE4", "PRODCODE5"})
        if (!isNull(ds, n) && trimControl(S(ds, n)) != S(ds, n))
            putQuiet(ds, n, trimControl(S(ds, n)));
    if (type > 1) {
        if (!cdsProdAsm.Active() || cdsProdAsm.IsEmpty())
            throw InitError(QStringLiteral("No component items found in this assembled / kit product."));
        // Only a missing opening cost is calculated; a typed one stands. Two pieces at 5 and one
        // at 3 give 13.
        if (N(ds, "LPKGOCOST") <= 0) {
            double cost = 0;
            for (int r = 1; r <= cdsProdAsm.RecordCount(); ++r)
                cdsProdAsm.ReadRecord(r, [&] { cost += N(cdsProdAsm, "PRICE") * N(cdsProdAsm, "QUANTITY"); });
            put(ds, "LPKGOCOST", cost);  // its rule: the current cost follows, as for a typed one
        }
    }
    // Types 1 and 2 are marked as not stocked, all others as stocked.
    F(ds, "NONSTOCK").SetAsInteger(type == 1 || type == 2 ? 1 : 0);
    // Looks for a location whose opening stock differs from its stored value. Only then is an
    // opening cost demanded, so an older product with stock but no cost can still be edited in its
    // other fields.
    if (cdsProdLoc.Active()) {
        bool changed = false;
        {
            // The inner braces end both guards before the check that follows, so the list is back
            // in place when the exception is raised.
            KeepPosition keep(cdsProdLoc);
            ControlsOff off(cdsProdLoc);
            for (cdsProdLoc.First(); !cdsProdLoc.Eof() && !changed; cdsProdLoc.Next())
                changed =
                    N(cdsProdLoc, "LPKGOSTOCK") != ivsql::number(F(cdsProdLoc, "LPKGOSTOCK").OldValue());
        }
        if (changed && sumOf(cdsProdLoc, "LPKGOSTOCK") > 0 && N(ds, "LPKGOCOST") <= 0)
            throw InitError(QStringLiteral("Opening Cost not entered!"));
    }
}

// All refusals come first, because the loop below starts to empty the detail lists and a later
// refusal would leave the product without them.
void TI_DataModule::cdsProductBeforeDelete(DataSet &ds) {
    if (!CanDelete)
        throw UMAccessError(DeleteAccessDeniedMessage);
    refuseInUse(inUse(kProductUse, F(ds, "PRODKEY").Value()));
    if (S(ds, "POS_TRANSFERRED") == QLatin1String("Y"))
        throw InitError(QStringLiteral("Cannot Delete.Product Already Transfered"));
    // While this flag is set the detail handlers do not put the product into edit, which would
    // clash with its deletion.
    Suspended deleting(productDeleting_);
    for (DataSet *d : {&cdsProdLoc, &cdsProdBin, &cdsProdSupp, &cdsProdAsm, &cdsProdLabRate, &cdsProdPrice}) {
        if (!d->Active())
            d->Open();
        // The row guards are switched off as well: the product as a whole has been checked, and
        // totals for a row about to vanish are of no use. Both events come back at the end of each
        // turn of the loop.
        EventSuspend<DataSet::Event> noGuard(d->BeforeDelete);
        EventSuspend<DataSet::Event> noTotal(d->AfterDelete);
        while (!d->IsEmpty()) {
            d->First();
            d->Delete();
        }
    }
}

// A change in a detail list alone must also mark the product as changed, so its row is put into
// edit. The test of the flag keeps a running deletion out of this.
void TI_DataModule::cdsProductDetailBeforeChange(DataSet &) {
    if (!productDeleting_ && cdsProduct.Active())
        ensureEditing(cdsProduct);
}

// ---- product details --------------------------------------------------------------------------------------

void TI_DataModule::cdsProdLocBeforeInsert(DataSet &ds) {
    cdsProductDetailBeforeChange(ds);
}

void TI_DataModule::cdsProdLocNewRecord(DataSet &ds) {
    putQuiet(ds, "LPKGOSTOCK", 0.0);
    // Starts the difference at zero, so the whole opening stock typed into a new row goes into its
    // current stock.
    shared_.OldLPkgOStock = 0;
}

// The old opening stock must be noted before the user types, as the field rule works with the
// difference to it.
void TI_DataModule::cdsProdLocBeforeEdit(DataSet &ds) {
    cdsProductDetailBeforeChange(ds);
    shared_.OldLPkgOStock = N(ds, "LPKGOSTOCK");
}

void TI_DataModule::cdsProdLocLPKGOSTOCKValidate(Field &f) {
    if (f.AsFloat() < 0)
        throw InitError(QStringLiteral("Opening Stock cannot be less than Zero"));
    DataSet &ds = f.Owner();
    // Current stock moves by the change in opening stock. Opening 10 and current 25, with 12
    // typed, give 12 - 10 + 25 = 27.
    F(ds, "LPKGSTOCK").SetAsFloat(f.AsFloat() - shared_.OldLPkgOStock + N(ds, "LPKGSTOCK"));
    // The typed value becomes the new base, so a second entry before posting counts only its own
    // difference: 15 after 12 adds 3, giving 30 and not 32.
    shared_.OldLPkgOStock = f.AsFloat();
}

// Sets the product's stock to the sum over its locations, which keeps both in step after every
// post or delete of a row.
void TI_DataModule::cdsProdLocAfterPost(DataSet &ds) {
    if (productDeleting_ || !cdsProduct.Active())
        return;
    ensureEditing(cdsProduct);
    F(cdsProduct, "LPKGSTOCK").SetAsFloat(sumOf(ds, "LPKGSTOCK"));
}

// The test comes before the product is put into edit, so a refused deletion leaves the product row
// untouched.
void TI_DataModule::cdsProdLocBeforeDelete(DataSet &ds) {
    if (ValidateLocationinTrans(I(ds, "PRODKEY"), I(ds, "LOCKEY")))
        throw InitError(kNoDeleteInUse);
    cdsProductDetailBeforeChange(ds);
}

void TI_DataModule::cdsProdBinNewRecord(DataSet &ds) {
    putQuiet(ds, "LPKGOSTOCK", 0.0);
    shared_.OldBinLPkgOStock = 0;
}

void TI_DataModule::cdsProdBinBeforeEdit(DataSet &ds) {
    cdsProductDetailBeforeChange(ds);
    shared_.OldBinLPkgOStock = N(ds, "LPKGOSTOCK");
}

// Works like the rule for locations, with its own remembered value so that editing a bin does not
// disturb a location row being edited. Bin stock is not added to the product's total.
void TI_DataModule::cdsProdBinLPKGOSTOCKValidate(Field &f) {
    DataSet &ds = f.Owner();
    F(ds, "LPKGSTOCK").SetAsFloat(f.AsFloat() - shared_.OldBinLPkgOStock + N(ds, "LPKGSTOCK"));
    shared_.OldBinLPkgOStock = f.AsFloat();
}

// New supplier and customer rows start in the product's lowest unit.
void TI_DataModule::cdsProdSuppNewRecord(DataSet &ds) {
    if (cdsProduct.Active())
        F(ds, "UNITKEY").SetValue(F(cdsProduct, "LUNITKEY").Value());
}

// True once the product that owns the list has rows in I_ASMITEMS. From then on its components may
// be neither added, edited nor deleted.
bool TI_DataModule::usedInAssembly(DataSet &components) {
    return ivsql::value(AcctDataConnection(),
                        QStringLiteral("SELECT FIRST 1 1 FROM I_ASMITEMS WHERE PRODKEY = :P"),
                        {{QStringLiteral("P"), componentOwner(components)}})
        .isValid();
}

// For the product's own list the owner is the current product row, which may not be saved yet. For
// the other list it is the key that list was opened with.
QVariant TI_DataModule::componentOwner(DataSet &components) {
    if (&components == &cdsProdAsm && cdsProduct.Active())
        return F(cdsProduct, "PRODKEY").Value();
    return ProdAsmL.sds.ParamByName(QStringLiteral("PRODKEY")).Value;
}

// Works out the line number before the new row exists; cdsProdAsmNewRecord then writes it. It
// relies on the last row holding the highest ASMKEY: 4 after 3, and 1 in an empty list. The number
// is kept in 16 bits, so it must stay within 32767.
void TI_DataModule::cdsProdAsmBeforeInsert(DataSet &ds) {
    if (usedInAssembly(ds))
        throw InitError(QStringLiteral("Cannot add components!\n\rProduct already used in assembly"));
    if (ds.IsEmpty()) {
        shared_.SlKey = 1;
    } else {
        ds.Last();
        shared_.SlKey = qint16(I(ds, "ASMKEY") + 1);
    }
    if (&ds == &cdsProdAsm)
        cdsProductDetailBeforeChange(ds);
}

void TI_DataModule::cdsProdAsmBeforeEdit(DataSet &ds) {
    if (productDeleting_)
        return;
    if (usedInAssembly(ds))
        throw InitError(QStringLiteral("Cannot edit components!\n\rProduct already used in assembly"));
    if (&ds == &cdsProdAsm)
        cdsProductDetailBeforeChange(ds);
}

void TI_DataModule::cdsProdAsmNewRecord(DataSet &ds) {
    F(ds, "ASMKEY").SetAsInteger(shared_.SlKey);
    if (shared_.SettingInt("ZQTY") == 1)
        putQuiet(ds, "QUANTITY", 1.0);
    F(ds, "PRINT_ITEM").SetAsString(QStringLiteral("Y"));
}

// Turns a typed product code into a component: key, lowest unit and price are taken from the
// product found. The code is looked up exactly as typed.
void TI_DataModule::cdsProdAsmRELPRODCODEValidate(Field &f) {
    DataSet &ds = f.Owner();
    const QVariantList r =
        ivsql::row(AcctDataConnection(),
                   QStringLiteral("SELECT PRODKEY, LUNITKEY, LPKGCOST FROM I_PRODUCT WHERE PRODCODE1 = :C"),
                   {{QStringLiteral("C"), f.AsString()}});
    if (r.isEmpty())
        throw InitError(kProductNotFound);
    // Stops a product from being its own component. Deeper circles through other products are not
    // looked for here.
    if (r.at(0) == componentOwner(ds))
        throw InitError(QStringLiteral("Component item cannot be an assembled item."));
    F(ds, "RELPRODKEY").SetValue(r.at(0));
    double factor = 1;
    if (!shared_.locateUnit(r.at(1).toInt(), factor))
        throw InitError(kUnitNotFound);
    F(ds, "UNITKEY").SetValue(r.at(1));
    // The stored cost is per lowest unit, so it is multiplied by the factor of the line's unit to
    // become the price.
    F(ds, "PRICE").SetAsFloat(ivsql::number(r.at(2)) * factor);
}

void TI_DataModule::cdsProdAsmQUANTITYValidate(Field &f) {
    if (f.AsFloat() < 0)
        throw InitError(QStringLiteral("Negative quantity is not allowed."));
}

void TI_DataModule::cdsProdAsmCalcFields(DataSet &ds) {
    setMoney(F(ds, "amount"), N(ds, "QUANTITY") * N(ds, "PRICE"));
}

// Sums the line amounts into MATERIALCOST, which flows on into the calculated totalcost. The other
// component list is left out because it does not belong to the product being edited.
void TI_DataModule::cdsProdAsmAfterPost(DataSet &ds) {
    if (&ds != &cdsProdAsm || productDeleting_ || !cdsProduct.Active())
        return;
    ensureEditing(cdsProduct);
    setMoney(F(cdsProduct, "MATERIALCOST"), sumOf(ds, "amount"));
}

// Hours times rate, rounded as money per row; cdsProdLabRateAfterPost adds up these amounts, so
// LABOURCOST equals the sum of the figures shown.
void TI_DataModule::cdsProdLabRateCalcFields(DataSet &ds) {
    setMoney(F(ds, "amount"), M(ds, "LHRRATE") * N(ds, "NOOFHRS"));
}

void TI_DataModule::cdsProdLabRateAfterPost(DataSet &ds) {
    if (productDeleting_ || !cdsProduct.Active())
        return;
    ensureEditing(cdsProduct);
    setMoney(F(cdsProduct, "LABOURCOST"), sumOf(ds, "amount"));
}

// ---- small masters ---------------------------------------------------------------------------------------

void TI_DataModule::cdsUnitNewRecord(DataSet &ds) {
    F(ds, "UNITKEY").SetAsInteger(dmAccounts->NextGeneratorValue(QStringLiteral("I_UNITKEY")));
    putQuiet(ds, "ISLUNIT", 1);
}

// Keeps two rules for units: a lowest unit has factor 1 and points to itself, and any other unit
// must point to a different one.
void TI_DataModule::cdsUnitBeforePost(DataSet &ds) {
    if (I(ds, "ISLUNIT") == 1) {
        F(ds, "LMFACTOR").SetAsFloat(1);
        F(ds, "LUNITKEY").SetValue(F(ds, "UNITKEY").Value());
    } else if (I(ds, "LUNITKEY") == I(ds, "UNITKEY")) {
        throw InitError(QStringLiteral("Unit Name and Lower Unit Name cannot be the same."));
    }
    // Every re-posting converts the lines of a unit by its factor of the day: a unit in use keeps its own.
    const Field &factor = F(ds, "LMFACTOR");
    // The comparison runs after the lines above have set the factor, so it sees the value that
    // will be saved.
    if (!pendingInsert(ds) && factor.AsFloat() != factor.OldValue().toDouble() &&
        inUse(kUnitUse, F(ds, "UNITKEY").Value()))
        throw InitError(kNoFactorChangeInUse);
}

// Whether a unit is a lowest unit can be chosen only until it is first saved. Setting the same
// value again is accepted.
void TI_DataModule::cdsUnitISLUNITValidate(Field &f) {
    DataSet &ds = f.Owner();
    if (pendingInsert(ds) || f.Value() == f.OldValue())
        return;
    // The field keeps its stored value and every pending change of the unit list is dropped.
    putQuiet(ds, "ISLUNIT", f.OldValue());
    ds.Cancel();
    ds.CancelUpdates();
    throw InitError(QStringLiteral("Can't change Lower unit."));
}

void TI_DataModule::cdsLocationNewRecord(DataSet &ds) {
    F(ds, "LOCKEY").SetAsInteger(dmAccounts->NextGeneratorValue(QStringLiteral("I_LOCKEY")));
    F(ds, "ISACTIVE").SetAsInteger(1);
}

// The parent comes from shared_.ParentCatKey, so this has to be set before the insert, or the
// category lands under the parent used last.
void TI_DataModule::cdsCategoryNewRecord(DataSet &ds) {
    F(ds, "CATKEY").SetAsInteger(dmAccounts->NextGeneratorValue(QStringLiteral("I_CATKEY")));
    F(ds, "PARENTID").SetValue(shared_.ParentCatKey);
    F(ds, "CATDESC").SetAsString(QString());
}

void TI_DataModule::cdsCategoryBeforePost(DataSet &ds) {
    if (S(ds, "CATDESC").trimmed().isEmpty())
        throw InitError(QStringLiteral("Category cannot be empty."));
}

// A category is written to the database as soon as it is posted. The lookup list is reopened
// afterwards because cdsProductCalcFields builds the category path from it; the other order would
// read the old names.
void TI_DataModule::cdsCategoryAfterPost(DataSet &ds) {
    ApplyOrRaise(ds, 0, QStringLiteral("Error: "));
    ReopenDataSet(shared_.lookups().cdsCategoryL);
}

void TI_DataModule::cdsChargesNewRecord(DataSet &ds) {
    F(ds, "CHARGEKEY").SetAsInteger(dmAccounts->NextGeneratorValue(QStringLiteral("I_CHARGEKEY")));
    F(ds, "SORP").SetAsString(QStringLiteral("B"));
}

void TI_DataModule::cdsMasterAfterEdit(DataSet &ds) {
    F(ds, "MODIFIEDON").SetAsDateTime(QDateTime::currentDateTime());
}

// Writes straight to the table and not through cdsProduct. A product row already loaded keeps its
// old flag until it is read again, and cdsProductBeforeDelete tests the loaded row.
void TI_DataModule::SetProdTransfered(qint32 Prodkey) {
    ivsql::exec(AcctDataConnection(),
                QStringLiteral("UPDATE I_PRODUCT SET POS_TRANSFERRED = 'Y' WHERE PRODKEY = :P"),
                {{QStringLiteral("P"), Prodkey}});
}

// ---- product codes and locations -------------------------------------------------------------------------

bool TI_DataModule::ValidateLocationinTrans(qint32 ProdKey, qint32 LocKey) {
    // Every kind of document line, and a stock row of any document (a transfer's lines name no location).
    static const char *tables[] = {"I_QUOTEDET", "I_DODET",  "I_INVDET",   "I_SRDET",  "I_PODET",
                                   "I_PCHDET",   "I_PRDET",  "I_ADJDET",   "I_GRVDET", "I_GRVRETDET",
                                   "I_DORETDET", "I_POSDET", "I_ASMITEMS", "I_ASMDET"};
    QStringList exists;
    for (const char *t : tables)
        exists << QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE PRODKEY = :P AND LOCKEY = :L)")
                      .arg(QLatin1String(t));
    // Stock rows with TRAN_CODE 0 do not count, so a location that has nothing else can still be
    // changed or removed.
    exists << QStringLiteral(
        "EXISTS (SELECT 1 FROM I_TRANSPROD WHERE PRODKEY = :P AND LOCKEY = :L AND TRAN_CODE <> 0)");
    return ivsql::value(
               AcctDataConnection(),
               QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE ") + exists.join(QStringLiteral(" OR ")),
               QVariantHash{{QStringLiteral("P"), ProdKey}, {QStringLiteral("L"), LocKey}})
        .isValid();
}

// Only proposes the code; the counter is moved in cdsProductBeforePost. An empty counter gives
// "000001", 41 gives "000042", and numbers of six or more digits are left at full length.
QString TI_DataModule::GetNextProdCode() {
    const QVariant last =
        ivsql::value(AcctDataConnection(), QStringLiteral("SELECT MAX(LASTPRODCODE) FROM I_SETTINGS"));
    const qint64 next = last.isValid() && !last.isNull() ? last.toLongLong() + 1 : 1;
    const QString digits = QString::number(next);
    return digits.size() < 6 ? digits.rightJustified(6, QLatin1Char('0')) : digits;
}

// Gives the product its location row without asking when there is exactly one location to choose
// from. With several, or with no product open, nothing happens, and an existing row for the
// location is left as it is.
void TI_DataModule::AddDefaultLocation() {
    DataSet &locations = shared_.lookups().cdsLocL;
    if (!locations.Active())
        locations.Open();
    if (locations.RecordCount() != 1 || !cdsProduct.Active())
        return;
    locations.First();
    const qint32 loc = I(locations, "LOCKEY");
    if (!cdsProdLoc.Active())
        cdsProdLoc.Open();
    if (cdsProdLoc.Locate(QStringLiteral("LOCKEY"), loc))
        return;
    cdsProdLoc.Append();
    put(cdsProdLoc, "LOCKEY", loc);
    put(cdsProdLoc, "LPKGOSTOCK", 0.0);
    cdsProdLoc.Post();
}

// Finds out whether a product occurs twice in a list by collecting the keys seen so far in a
// temporary dataset. The loop ends at the first repeat.
bool TI_DataModule::CheckForCodeDuplicate(DataSet &cds) {
    // A dataset left open by an earlier call is closed first, so the collection starts empty.
    if (cdsTempPCode.Active())
        cdsTempPCode.Close();
    cdsTempPCode.CreateDataSet();
    bool duplicate = false;
    {
        KeepPosition keep(cds);
        ControlsOff off(cds);
        for (cds.First(); !cds.Eof() && !duplicate; cds.Next()) {
            const QVariant key = F(cds, "PRODKEY").Value();
            if (cdsTempPCode.Locate(QStringLiteral("PRODKEY"), key))
                duplicate = true;
            else
                cdsTempPCode.AppendRecord({key});
        }
    }
    cdsTempPCode.Close();
    return duplicate;
}

// True when no row matches all the given column values; without any values it asks whether the
// whole table is empty. A null value matches nothing, because "= NULL" is never true in SQL, so it
// gives true.
bool TI_DataModule::IsTableEmpty(const QString &TableName, const QVariantHash &columnValues) {
    // Names go into the text only as checked plain identifiers; every value is bound.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    if (!identifier.match(TableName).hasMatch())
        throw MolvoError(QStringLiteral("Invalid table name: %1").arg(TableName));
    QStringList conditions;
    QVariantHash params;
    int n = 0;
    for (auto it = columnValues.cbegin(); it != columnValues.cend(); ++it) {
        if (!identifier.match(it.key()).hasMatch())
            throw MolvoError(QStringLiteral("Invalid column name: %1").arg(it.key()));
        // Parameters are named V0, V1 and so on, independent of the column names, so the text and
        // the bound values always pair up.
        const QString p = QStringLiteral("V%1").arg(n++);
        conditions << QStringLiteral("%1 = :%2").arg(it.key(), p);
        params.insert(p, it.value());
    }
    const QString where = conditions.isEmpty()
                              ? QString()
                              : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return ivsql::value(AcctDataConnection(),
                        QStringLiteral("SELECT COUNT(*) AS VAL FROM %1%2").arg(TableName, where), params)
               .toLongLong() == 0;
}
