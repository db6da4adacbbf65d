// The inventory data module: its chains and their links, client-side unique indexes and reconcile
// handling, the document families, the settings dataset with the quantity display format, and opening a
// document by its key.
#include "I_InvDataModule.h"
#include "I_InvLkpDataModule.h"
#include "IvOrderDocs.h"
#include "IvPosDocs.h"
#include "IvPurchaseDocs.h"
#include "IvRules.h"
#include "IvSalesDocs.h"
#include "IvStockDocs.h"
#include "platform/sys/Questions.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "accounts/core/AcDataMdl.h"
#include "shell/core/Errors.h"
#include "shell/core/NumberFormats.h"

// Points to the first module constructed, until that same module is destroyed.
TI_DataModule *I_DataModule = nullptr;

using namespace ivrules;

// The # operator turns the member's name into the chain's name, so the two cannot drift apart.
// Updates find their row by key alone, so a change made meanwhile to another column does not stop
// the write.
#define IV_KEYED(name) name(QStringLiteral(#name), QString(), UpdateMode::WhereKeyOnly)
#define IV_DIRECT(name) \
    name(QStringLiteral(#name), QString(), UpdateMode::WhereKeyOnly, DataChain::On::Direct)
// Updates compare all the original column values, so a row that someone else has changed in the
// meantime is not found and the write fails instead of overwriting it.
#define IV_ALL(name) name(QStringLiteral(#name), QString(), UpdateMode::WhereAll)

// The order of the body matters. The chains get their SQL first, the document groups are then
// built on the one shared_ object, and followTotals runs once the groups whose families it reads
// exist. The members above are initialised in the order the class declares them, not in the order
// of this list.
TI_DataModule::TI_DataModule(QObject *parent)
    : QObject(parent),
      IV_KEYED(Product),
      IV_KEYED(ProdLoc),
      IV_KEYED(ProdBin),
      IV_KEYED(ProdSupp),
      IV_KEYED(ProdCust),
      IV_KEYED(ProdAsm),
      IV_KEYED(ProdLabRate),
      IV_ALL(ProdPrice),
      IV_KEYED(ProdImage),
      IV_KEYED(ProdCost),
      IV_KEYED(Location),
      IV_KEYED(Bin),
      IV_KEYED(Unit),
      IV_KEYED(Category),
      IV_KEYED(LabRate),
      IV_KEYED(Manuf),
      IV_KEYED(Charges),
      IV_KEYED(PriceType),
      IV_KEYED(PayType),
      IV_KEYED(ProdLUnit),
      IV_KEYED(ProdAsmL),
      IV_ALL(InvSettings),
      IV_KEYED(Gen),
      IV_KEYED(GetItemCostQ),
      IV_KEYED(GetLocStockQ),
      IV_KEYED(PoUpdate),
      IV_ALL(Tranhead),
      IV_ALL(Trandet),
      IV_ALL(DeltaINV) {
    InitChains();
    InitProductRules();
    salesDocs_ = std::make_unique<TIvSalesDocs>(shared_);
    // The till sells through the invoice family: its payment rows follow the invoice header, and the family
    // carries them between its serial numbers and its job row.
    posDocs_ = std::make_unique<TIvPosDocs>(shared_);
    // The family keeps the address of a chain that belongs to posDocs_, so both groups must exist
    // by now. Index 1 makes the payments the second entry of the list, so the sales group must
    // already have put an entry before it.
    SalesDocs().famInv.others.insert(1, &PosDocs().InvPos);
    orderDocs_ = std::make_unique<TIvOrderDocs>(shared_);
    purchaseDocs_ = std::make_unique<TIvPurchaseDocs>(shared_);
    stockDocs_ = std::make_unique<TIvStockDocs>(shared_);
    followTotals();
    DataModuleCreate();
    // A module built while another is registered leaves the global pointer alone.
    if (!I_DataModule)
        I_DataModule = this;
}

#undef IV_KEYED
#undef IV_DIRECT
#undef IV_ALL

TI_DataModule::~TI_DataModule() {
    // Only the registered module clears the pointer, so destroying a second one does not take the
    // first away from its users.
    if (I_DataModule == this)
        I_DataModule = nullptr;
}

// Registers one follower for each line or charge chain, which runs the family's totals when one of
// the money fields below changes. A new field that affects an amount has to be added to this list,
// or editing it leaves the totals as they were.
void TI_DataModule::followTotals() {
    // The line fields a document's money moves with; a line copied in bulk (a download, a kit's
    // components) is totalled by its family after each post instead.
    const QStringList money{
        QStringLiteral("PRODKEY"),   QStringLiteral("UNITKEY"),   QStringLiteral("QUANTITY"),
        QStringLiteral("PRICE"),     QStringLiteral("DISC_PER"),  QStringLiteral("DISC_AMOUNT"),
        QStringLiteral("TAX_CODE"),  QStringLiteral("AMOUNT"),    QStringLiteral("COST"),
        QStringLiteral("CHARGEKEY"), QStringLiteral("PAIDTOSUP"), QStringLiteral("CONV_RATE")};
    const auto follow = [&](DataChain *chain, TIvFamily &f, const std::function<void()> &totals) {
        // A family without charges, or without a totals function, simply gets no follower.
        if (!chain || !totals)
            return;
        // The callback outlives this method, so it holds its own copy of totals; a reference to
        // the parameter would dangle. Followers are built in place in the module's container,
        // which keeps them for as long as the module needs them.
        totalsFollowers_.emplace_back().Follow(
            chain->ds, f.master(),
            [this, totals] {
                // The flags are read when a change arrives, not when the follower is set up, so
                // raising one suspends the totals at once and lowering it resumes them.
                if (!shared_.Downloading && !shared_.IsKit)
                    totals();
            },
            money);
    };
    TIvSalesDocs &s = SalesDocs();
    TIvOrderDocs &o = OrderDocs();
    TIvPurchaseDocs &p = PurchaseDocs();
    TIvStockDocs &t = StockDocs();
    // The fourteen families whose totals follow their lines. A family added to a document group
    // must be named here too, as nothing else in this method finds it.
    for (TIvFamily *f : {&s.famInv, &s.famSalRet, &o.famQuote, &o.famDo, &o.famDORet, &p.famPo, &p.famGRV,
                         &p.famGRVRet, &p.famPch, &p.famPR, &p.famCost, &t.famTr, &t.famAdj, &t.famAsm}) {
        // Lines and charges are followed separately, because each has its own totals function and
        // either may be absent.
        follow(f->det, *f, f->lineTotals);
        follow(f->acc, *f, f->chargeTotals);
    }
}

// Both flags start lowered; with either one raised, the followers set up just before would skip
// their totals.
void TI_DataModule::DataModuleCreate() {
    shared_.Downloading = false;
    shared_.IsKit = false;
}

namespace {

using M = TI_DataModule;

// The product and its details, the small masters, the settings and the utility queries.
const ChainSetup<M> kMasterChains[] = {
    {&M::Product, "select * from I_PRODUCT order by PRODCODE1"},
    {&M::ProdLoc, "select * from I_PRODLOC where PRODKEY = :PRODKEY", &M::Product, "PRODKEY",
     "PRODKEY;LOCKEY", "PRODKEY;LOCKEY"},
    {&M::ProdBin, "select * from I_PRODBIN where PRODKEY = :PRODKEY", &M::Product, "PRODKEY",
     "PRODKEY;LOCKEY;BINKEY", "PRODKEY;LOCKEY;BINKEY"},
    {&M::ProdSupp, "select * from I_PRODSUP where PRODKEY = :PRODKEY", &M::Product, "PRODKEY", "PRODKEY",
     "PRODKEY;AC_CODE;UNITKEY"},
    {&M::ProdCust, "select * from I_PRODCUST where PRODKEY = :PRODKEY", &M::Product, "PRODKEY", "PRODKEY",
     "PRODKEY;AC_CODE;UNITKEY"},
    {&M::ProdAsm, "select * from I_PRODASM where PRODKEY = :PRODKEY order by ASMKEY", &M::Product, "PRODKEY",
     "PRODKEY;ASMKEY", "PRODKEY;RELPRODKEY"},
    {&M::ProdLabRate, "select * from I_PRODLABRATE where PRODKEY = :PRODKEY", &M::Product, "PRODKEY",
     "PRODKEY", "PRODKEY;LCATKEY"},
    {&M::ProdPrice,
     "select P.*, T.PTYPEDESC from I_PRODPRICE P join I_PRICETYPE T on T.PTYPEKEY = P.PTYPEKEY "
     "where P.PRODKEY = :PRODKEY and P.PTYPEKEY >= 0 order by T.PTYPEDESC",
     &M::Product, "PRODKEY", "PRODKEY", "PRODKEY;PTYPEKEY"},
    {&M::ProdImage, "select * from I_PRODIMAGE where PRODKEY = :PRODKEY", &M::Product, "PRODKEY", "PRODKEY"},
    {&M::ProdCost, "select * from I_PRODCOST where PRODKEY = :PRODKEY order by COST_DATE", &M::Product,
     "PRODKEY", "PRODKEY"},
    {&M::Location, "select * from I_LOCATION order by LOCKEY"},
    {&M::Bin, "select * from I_BIN order by BINKEY"},
    {&M::Unit, "select * from I_UNIT order by UNITKEY"},
    {&M::Category, "select * from I_CATEGORY order by CATKEY"},
    {&M::LabRate, "select * from I_LABRATE order by LCATKEY"},
    {&M::Manuf, "select * from I_MANUF order by MANUFKEY"},
    {&M::Charges, "select * from I_CHARGES order by CHARGEKEY"},
    {&M::PriceType, "select * from I_PRICETYPE order by PTYPEKEY"},
    {&M::PayType, "select * from I_PAYTYPEPOS order by PAYKEY"},
    {&M::ProdLUnit, "select PRODKEY, LUNITKEY from I_PRODUCT order by PRODKEY"},
    {&M::ProdAsmL, "select * from I_PRODASM where PRODKEY = :PRODKEY order by ASMKEY", nullptr, nullptr,
     nullptr, "PRODKEY;RELPRODKEY"},
    {&M::InvSettings, "select * from I_SETTINGS"},
    {&M::GetItemCostQ, ""},
    {&M::GetLocStockQ, ""},
    {&M::PoUpdate, "select * from I_PODET where POKEY = :POKEY and PCHKEY = :PCHKEY order by POKEY, SLKEY"},
    {&M::Tranhead,
     "select * from TRANHEAD where TRAN_CODE = :TRAN_CODE and FIN_YR_CODE = :FIN_YR_CODE "
     "and VOUCHER_NO = :VOUCHER_NO"},
    {&M::Trandet, "select * from TRANDET where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO", &M::Tranhead,
     "TRAN_CODE;TRAN_NO", "TRAN_CODE;TRAN_NO;SERIAL_NO"},
    {&M::DeltaINV, "select * from I_INVMAS where INVKEY = -1"},
};

}  // namespace

// Applies the table of chains, then adjusts the few that need more than their SQL, and hooks up
// the handlers. The table must come first, since the lines below refine chains it has already set
// up.
void TI_DataModule::InitChains() {
    applyChainSetups(*this, kMasterChains);
    // This chain names no master in the table, unlike ProdAsm with the same query, so nothing
    // fills :PRODKEY for it. It starts at -1 until a caller sets a real product.
    ProdAsmL.sds.SetParam(QStringLiteral("PRODKEY"), -1);
    Tranhead.dsp.SetUpdateTableName(QStringLiteral("TRANHEAD"));
    Trandet.dsp.SetUpdateTableName(QStringLiteral("TRANDET"));
    // The query joins I_PRICETYPE for the description, so the table that takes the updates has to
    // be named; only I_PRODPRICE is written.
    ProdPrice.dsp.SetUpdateTableName(QStringLiteral("I_PRODPRICE"));
    // This is a two-column view of I_PRODUCT for reading; products are edited through the Product
    // chain.
    ProdLUnit.cds.SetReadOnly(true);

    // Write-back failures of the sales documents, the purchase order, the product master and the small
    // masters are put to the user row by row; the other documents leave them to their save.
    // A refused row stops the write-back; the save's result or exception tells the user, once.
    const auto raise = [](DataSet &, const ReconcileError &, UpdateKind, ReconcileAction &a) {
        a = ReconcileAction::Abort;
    };
    // The handler is set on the product, its details and the small masters listed here.
    // InvSettings, Tranhead, Trandet and the other chains of the table get none in this method.
    for (DataChain *c :
         {&Product, &ProdLoc, &ProdBin, &ProdSupp, &ProdCust, &ProdAsm, &ProdLabRate, &ProdPrice, &ProdImage,
          &ProdCost, &Location, &Bin, &Unit, &Category, &LabRate, &Manuf, &Charges, &PriceType, &PayType})
        c->cds.OnReconcileError = raise;

    // Both handlers are in place before the settings are opened, so the very first open already
    // sets the quantity formats and the starting location.
    cdsInvSettings.AfterOpen = [this](DataSet &ds) { cdsInvSettingsAfterOpen(ds); };
    cdsInvSettings.AfterRefresh = [this](DataSet &ds) { cdsInvSettingsAfterRefresh(ds); };
    // The field is declared in advance so that the check can be attached while the dataset is
    // still closed.
    declare(cdsInvSettings, "LASTPRODCODE").OnValidate = [this](Field &f) {
        cdsInvSettingsLASTPRODCODEValidate(f);
    };

    // The temporary product list has a single integer column. Only its definition is added here;
    // the dataset itself is not created or filled.
    FieldDef code;
    code.name = QStringLiteral("PRODKEY");
    code.type = FieldType::Integer;
    cdsTempPCode.FieldDefs().append(code);
}

// Runs apart from the constructor because the lookup lists live in another module, which has to
// exist first. The fields keep pointers to its datasets, so that module must outlive their use.
void TI_DataModule::AttachLookups(TI_LkpDataModule &lookups) {
    shared_.AttachLookups(lookups);
    const auto attach = [](DataSet &ds, const char *name, DataSet *list, const char *key, const char *listKey,
                           const char *result) {
        // A dataset without the named field is passed over, so one list of datasets can serve all
        // three lookups.
        if (Field *f = ds.FindField(QLatin1String(name)))
            f->SetLookup(list, QLatin1String(key), QLatin1String(listKey), QLatin1String(result));
    };
    for (DataSet *ds : {&SalesDocs().cdsInvDet, &SalesDocs().cdsSalRetDet, &OrderDocs().cdsQuoteDet,
                        &OrderDocs().cdsDoDet, &PurchaseDocs().cdsPoDet, &PurchaseDocs().cdsPchDet,
                        &PurchaseDocs().cdsPRDet, &OrderDocs().cdsDORetDet}) {
        // Despite its name, loccode shows the location's description, LOCDESC.
        attach(*ds, "loccode", &lookups.cdsLocL, "LOCKEY", "LOCKEY", "LOCDESC");
        // This and the next lookup find the same unit row through UNITKEY: one shows its
        // description, the other its LUNITKEY.
        attach(*ds, "unitdesc", &lookups.cdsUnitL, "UNITKEY", "UNITKEY", "UNITDESC");
        attach(*ds, "lunitkey", &lookups.cdsUnitL, "UNITKEY", "UNITKEY", "LUNITKEY");
    }
    // Sales charges take their account from SAC_CODE and the purchase charges below from PAC_CODE,
    // both out of the same charges list. One charge can therefore post to different accounts on
    // the two sides.
    for (DataSet *ds : {&SalesDocs().cdsInvAcc, &SalesDocs().cdsSalRetAcc, &OrderDocs().cdsDoAcc})
        attach(*ds, "ac_code", &lookups.cdsChargesL, "CHARGEKEY", "CHARGEKEY", "SAC_CODE");
    for (DataSet *ds : {&PurchaseDocs().cdsPchAcc, &PurchaseDocs().cdsPRAcc})
        attach(*ds, "ac_code", &lookups.cdsChargesL, "CHARGEKEY", "CHARGEKEY", "PAC_CODE");
}

// ---- settings ------------------------------------------------------------------------

void TI_DataModule::cdsInvSettingsAfterOpen(DataSet &ds) {
    // Opening does all that a refresh does and then sets the remembered locations from the
    // settings. A later refresh leaves those two alone, so a location chosen in the meantime is
    // not reset.
    cdsInvSettingsAfterRefresh(ds);
    shared_.PrevInvLocKey = F(ds, "LOCKEY").AsInteger();
    shared_.PrevLocKey = shared_.PrevInvLocKey;
}

void TI_DataModule::cdsInvSettingsAfterRefresh(DataSet &ds) {
    // This reference stays on the settings field throughout, although the loop below reuses the
    // name ds for other datasets. An unset value is passed to the format as -1, which keeps it
    // apart from a setting of zero decimals.
    const Field &d = F(ds, "QTYDECIMALS");
    const QString format = GetDecimalFormat(d.IsNull() ? -1 : d.AsInteger());
    // the product's stock, its stock per location and the documents' line quantities, declared so that
    // they read alike whether or not their dataset has been opened yet
    for (auto [ds, field] : {std::pair{&cdsProduct, "LPKGSTOCK"}, std::pair{&cdsProdLoc, "LPKGSTOCK"},
                             std::pair{&cdsProdLoc, "LPKGOSTOCK"}})
        declare(*ds, field).SetDisplayFormat(format);
    // A typed quantity is taken in those decimals, half away from zero, so that the line, its amount, the
    // stock and the printout hold the one figure shown (1.23456 typed at three is 1.235).
    const int decimals = d.IsNull() ? -1 : std::clamp(d.AsInteger(), 0, 12);
    // An unset setting stays at -1 and skips the clamp, which would otherwise turn it into 0 and
    // so into whole units. A set value is held between 0 and 12, so 15 becomes 12. The thirteen
    // line datasets share both values; a new kind of line has to join this list to show and round
    // its quantities alike.
    for (DataSet *lines :
         {&SalesDocs().cdsInvDet, &SalesDocs().cdsSalRetDet, &OrderDocs().cdsQuoteDet, &OrderDocs().cdsDoDet,
          &OrderDocs().cdsDORetDet, &PurchaseDocs().cdsPoDet, &PurchaseDocs().cdsGRVDet,
          &PurchaseDocs().cdsGRVRetDet, &PurchaseDocs().cdsPchDet, &PurchaseDocs().cdsPRDet,
          &StockDocs().cdsTrDet, &StockDocs().cdsAdjDet, &StockDocs().cdsAsmDet}) {
        Field &quantity = declare(*lines, "QUANTITY");
        quantity.SetDisplayFormat(format);
        quantity.SetTypedDecimals(decimals);
    }
}

// Accepts null and 0 to 999999. 1000000 or -1 raises the error, which refuses the value before it
// is stored.
void TI_DataModule::cdsInvSettingsLASTPRODCODEValidate(Field &f) {
    if (f.IsNull())
        return;
    // Read as 64 bits, so a number too large for 32 bits is compared as it is and cannot wrap into
    // the valid range.
    const qint64 v = f.AsLargeInt();
    if (v < 0 || v > 999999)
        throw InitError(QStringLiteral("Invalid Product Code range."));
}

// Starts from the defaults of TIvScaleFormat and replaces only what is set. A POS_EAND2 of 5 makes
// the code five long, while 0 or a negative value leaves the default length, so a part can never
// be given zero length from here. An empty prefix setting keeps the default prefix in the same
// way.
TIvScaleFormat TI_DataModule::ScaleFormat() {
    TIvScaleFormat scale;
    if (const QString prefix = shared_.SettingText("POS_EANCCODE"); !prefix.isEmpty())
        scale.prefix = prefix;
    if (const int d1 = shared_.SettingInt("POS_EAND1"); d1 > 0)
        scale.prefixLength = d1;
    if (const int d2 = shared_.SettingInt("POS_EAND2"); d2 > 0)
        scale.codeLength = d2;
    if (const int d3 = shared_.SettingInt("POS_EAND3"); d3 > 0)
        scale.weightLength = d3;
    return scale;
}

// Adds a new line on every call without looking for one that already holds the product, so two
// scans give two lines unless the caller merges them. The dataset must be open, and the line is
// posted before returning.
void TI_DataModule::AddScannedLine(DataSet &lines, qint32 prodKey, const QString &code, qint32 locKey,
                                   double qty) {
    lines.Append();
    F(lines, "PRODKEY").SetAsInteger(prodKey);
    F(lines, "PRODCODE").SetAsString(code);
    F(lines, "LOCKEY").SetAsInteger(locKey);
    // Entered as a typed quantity, so that it follows the same decimals as one keyed in by hand:
    // 1.23456 at three decimals is stored as 1.235.
    F(lines, "QUANTITY").SetTypedFloat(qty);
    lines.Post();
}

// ---- opening a document, its currency's decimals and its rate
// ------------------------------------------------------------------------------------
