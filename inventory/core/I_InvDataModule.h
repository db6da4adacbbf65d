#pragma once
// TI_DataModule (global I_DataModule): the inventory data module. It owns the dataset chains the inventory
// screens bind to (product and small masters, settings, utility queries), the rules of those datasets in
// their event handlers, the product master and its save, the settings screen, the conversions between
// documents and the download dialogs' copies, entering a document's lines, the five family classes, which
// own the chains, families and rules of their documents (the stock documents' TIvStockDocs, IvStockDocs.h;
// the purchase side's TIvPurchaseDocs, IvPurchaseDocs.h; the order side's TIvOrderDocs, IvOrderDocs.h;
// the till's TIvPosDocs, IvPosDocs.h; the sales invoice's and return's TIvSalesDocs, IvSalesDocs.h), and
// the value they share (TIvShared, IvShared.h: the line memory, the settings row, the look-ups, the stock
// queries, the cancel checks, the save and cancel frame), which it hands to each of them. Rules raise
// InitError, UMAccessError or EMvException with the program's texts and leave the dataset editing; what a
// rule must tell or ask the user goes through Ask/Tell (platform/sys/Questions.h). The invoice family's
// chains run on FDConnection1, every other chain on SQLConnAcctData. Nothing reaches the database until a
// screen saves (TIvShared::SaveDocument). Main thread only.

#include "IvCounter.h"
#include "IvFamilies.h"
#include "IvLineMath.h"
#include "IvScan.h"
#include "IvShared.h"
#include "accounts/core/SearchQuery.h"
#include "platform/data/LinesAsTyped.h"
#include "shell/core/DataChain.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <utility>

class DbTransaction;
class TI_LkpDataModule;
class TIvPurchaseDocs;
class TIvOrderDocs;
class TIvPosDocs;
class TIvSalesDocs;
class TIvStockDocs;
struct TRowSave;

enum class TProdMove { First, Prior, Next, Last };
enum class TProdSaveMode { Edit = 1, New = 2, Delete = 3 };
// The product searches: of the product master, a bill's components, substitutes; of purchase-side lines
// (active stock products), of order lines (every active product) and of return lines (stock products,
// inactive ones too: the line rule refuses them); of the stock documents' lines: a transfer's (active
// products stocked at its source location), an adjustment's (active stock and assembled products), an
// assembly's (active assembled products); of the settings screen's point-of-sale buttons (active products).
enum class TProdSearch {
    Master,
    Component,
    Substitute,
    PurchaseLine,
    OrderLine,
    ReturnLine,
    TransferLine,
    AdjustmentLine,
    AssemblyLine,
    PosButton
};
struct TIvCopy;

class TI_DataModule : public QObject {
    Q_OBJECT
public:
    explicit TI_DataModule(QObject *parent = nullptr);
    ~TI_DataModule() override;

    void DataModuleCreate();
    // Called by the lookup module when it is created: the lookup fields of the documents read its lists.
    void AttachLookups(TI_LkpDataModule &lookups);

    // What the family classes share (the line memory, settings, look-ups, stock queries, the save frame);
    // each is handed it when it is built.
    TIvShared &Shared() { return shared_; }

    // The family classes: each owns its chains, families, rule handlers and save hooks.
    TIvStockDocs &StockDocs() const { return *stockDocs_; }           // transfer, adjustment, assembly
    TIvPurchaseDocs &PurchaseDocs() const { return *purchaseDocs_; }  // orders, receipts, purchases, costing
    TIvOrderDocs &OrderDocs() const { return *orderDocs_; }  // quotation, sales order, delivery, return
    TIvPosDocs &PosDocs() const { return *posDocs_; }        // the till: payments, touch sale, buttons
    TIvSalesDocs &SalesDocs() const { return *salesDocs_; }  // invoice, cash memo, job card, return

    // ==== Product and small masters ========================================================================
    DataChain Product, ProdLoc, ProdBin, ProdSupp, ProdCust, ProdAsm, ProdLabRate, ProdPrice, ProdImage,
        ProdCost;
    DataChain Location, Bin, Unit, Category, LabRate, Manuf, Charges, PriceType, PayType;
    DataChain ProdLUnit, ProdAsmL;
    DataSet &cdsProduct = Product.cds, &cdsProdLoc = ProdLoc.cds, &cdsProdBin = ProdBin.cds,
            &cdsProdSupp = ProdSupp.cds, &cdsProdCust = ProdCust.cds, &cdsProdAsm = ProdAsm.cds,
            &cdsProdLabRate = ProdLabRate.cds, &cdsProdPrice = ProdPrice.cds, &cdsProdImage = ProdImage.cds,
            &cdsProdCost = ProdCost.cds;
    DataSet &cdsLocation = Location.cds, &cdsBin = Bin.cds, &cdsUnit = Unit.cds, &cdsCategory = Category.cds,
            &cdsLabRate = LabRate.cds, &cdsManuf = Manuf.cds, &cdsCharges = Charges.cds,
            &cdsPriceType = PriceType.cds, &cdsPayType = PayType.cds;
    DataSet &cdsProdLUnit = ProdLUnit.cds, &cdsProdAsmL = ProdAsmL.cds;

    // ==== Settings and utility components ==================================================================
    DataChain InvSettings;  // the one I_SETTINGS row
    DataChain Gen;          // qryGen/dspGen/cdsGen on SQLConnAcctData, text set by each user
    DataChain GetItemCostQ, GetLocStockQ, PoUpdate, Tranhead, Trandet, DeltaINV;
    DataSet &cdsInvSettings = InvSettings.cds;
    DataSet &cdsGen = Gen.cds;
    DataSet &cdsGetItemCost = GetItemCostQ.cds, &cdsGetLocStock = GetLocStockQ.cds,
            &cdsPoUpdate = PoUpdate.cds, &cdsTranhead = Tranhead.cds, &cdsTrandet = Trandet.cds,
            &cdsDeltaINV = DeltaINV.cds;
    DataSet cdsTempPCode{QStringLiteral("cdsTempPCode")};

    // ==== Shared handlers and formats (I_InvDataModule.cpp) ================================================
    void cdsInvSettingsAfterOpen(DataSet &);
    void cdsInvSettingsAfterRefresh(DataSet &);
    void cdsInvSettingsLASTPRODCODEValidate(Field &);
    // The places of a weighing-scale label, from the settings row (defaults where a column is empty).
    TIvScaleFormat ScaleFormat();
    // Appends a line for a scanned product: product, code, location and quantity, posted.
    void AddScannedLine(DataSet &lines, qint32 prodKey, const QString &code, qint32 locKey, double qty);

    // ==== Product and master rules (I_InvProducts.cpp) =====================================================
    QString GetTreeNodeDesc_Ex(const QString &KeyField, const QString &ParentField, const QString &DescField,
                               const QVariant &ParentID, DataSet &cds);
    void cdsProductBeforeInsert(DataSet &);
    void cdsProductBeforeEdit(DataSet &);
    void cdsProductAfterEdit(DataSet &);
    void cdsProductBeforePost(DataSet &);
    void cdsProductBeforeDelete(DataSet &);
    void cdsProductCalcFields(DataSet &);
    void cdsProductNewRecord(DataSet &);
    void cdsProductPRODCODEValidate(Field &);  // PRODCODE1 .. PRODCODE5
    void cdsProductLUNITKEYValidate(Field &);
    void cdsProductLPKGOCOSTValidate(Field &);
    void cdsProductASSEMBLEDValidate(Field &);
    void cdsProdLocBeforeInsert(DataSet &);
    void cdsProdLocBeforeEdit(DataSet &);
    void cdsProdLocAfterPost(DataSet &);  // also after delete
    void cdsProdLocBeforeDelete(DataSet &);
    void cdsProdLocNewRecord(DataSet &);
    void cdsProdLocLPKGOSTOCKValidate(Field &);
    void cdsProdBinBeforeEdit(DataSet &);
    void cdsProdBinNewRecord(DataSet &);
    void cdsProdBinLPKGOSTOCKValidate(Field &);
    void cdsProdSuppNewRecord(DataSet &);  // also of cdsProdCust
    void cdsProdAsmBeforeInsert(DataSet &);
    void cdsProdAsmBeforeEdit(DataSet &);  // also before delete
    void cdsProdAsmAfterPost(DataSet &);   // also after delete
    void cdsProdAsmCalcFields(DataSet &);
    void cdsProdAsmNewRecord(DataSet &);
    void cdsProdAsmRELPRODCODEValidate(Field &);
    void cdsProdAsmQUANTITYValidate(Field &);
    void cdsProdLabRateAfterPost(DataSet &);  // also after delete
    void cdsProdLabRateCalcFields(DataSet &);
    void cdsProductDetailBeforeChange(DataSet &);  // insert, edit and delete of every product detail
    void cdsUnitNewRecord(DataSet &);
    void cdsUnitBeforePost(DataSet &);
    void cdsUnitISLUNITValidate(Field &);
    void cdsLocationNewRecord(DataSet &);
    void cdsCategoryNewRecord(DataSet &);
    void cdsCategoryBeforePost(DataSet &);
    void cdsCategoryAfterPost(DataSet &);
    void cdsChargesNewRecord(DataSet &);
    void cdsMasterAfterEdit(DataSet &);  // units, locations, categories, payment types: MODIFIEDON
    void SetProdTransfered(qint32 Prodkey);
    // True when a document line or a stock row holds the product at the location.
    bool ValidateLocationinTrans(qint32 ProdKey, qint32 LocKey);
    // The code after the settings' LASTPRODCODE (six digits at least); the company's only location into
    // the product's locations; whether a product key stands twice in the rows of cds.
    QString GetNextProdCode();
    void AddDefaultLocation();
    bool CheckForCodeDuplicate(DataSet &cds);
    // True when no row of the table has the given column values (each compared for equality, bound). The
    // table and column names must be plain identifiers.
    bool IsTableEmpty(const QString &TableName, const QVariantHash &columnValues);

    // ==== Inventory settings screen (I_InvSetup.cpp) =======================================================
    // The settings row and the lists the settings screen shows (the point-of-sale buttons with posButtons),
    // opened afresh: unsaved edits are dropped. With them the accounts module's transaction-control rows of
    // the inventory's documents (those with an inventory name) and the voucher counters of the session's
    // year.
    void OpenSetup(bool posButtons);
    // The settings row into edit; UMAccessError "Edit access denied." without the edit right.
    void EditSetup();
    bool SetupEditing();
    // Writes the pending button changes (none may be refused) and the settings row; a refused settings
    // row raises InitError with the server's message and stays pending. The settings row and the lookup
    // module's copy are read again. A transaction-control row being edited is posted (written at once,
    // its code's menu entries following ENABLED) and the voucher counters written (none may be refused).
    // UMAccessError without the edit right.
    void SaveSetup(bool posButtons);
    // Drops the pending edits of the settings row, the transaction-control row and the counters (button
    // rows already written stay).
    void UndoSetup();

    // ==== Conversions between documents (I_InvConversions.cpp) =============================================
    // Each copies the source chosen in the lookup module's download datasets (its ticked lines) into the
    // document being entered; nothing is saved. See IvCopy.h for the frame.
    void InsertFromQUOtoDO(bool QuoPrice, qint32 lockey);
    void InsertFromQUOtoPO(bool QuoPrice, qint32 lockey);
    void InsertFromQUOtoSO(bool QuoPrice);
    void InsertFromQUOtoINV(bool QuoPrice, qint32 lockey);
    // A new invoice from the sales order open in cdsQuoteMas (every line with something left to invoice).
    void GenerateInvoiceFromSO(qint32 AQuoteKey);
    void InsertFromDOtoDOR();
    void InsertFromDOtoINV(bool DoPrice);
    void InsertFromPOtoPCH();
    void InsertFromPOtoGRV();
    void InsertFromGRVtoPCH();
    void InsertFromGRVtoGRVRet();
    void InsertFromPCHtoPR();

    // ==== Download dialogs' copies (I_InvDownloads.cpp) ====================================================
    // The ticked lines of the quotation or sales order in view of the lookup module's source copied into the
    // document of the target code: 30 or 31 this quotation or order, 32/34/39 the delivery order, 1 or 21
    // the invoice, 35 the purchase order; false, copying nothing, for any other code.
    bool DownloadQuote(qint32 targetCode, bool copyPrice, qint32 locKey);
    // Select all / clear all: each line of the source's focused header marked "Y" or "N" (in the rows read).
    void MarkDownloadLines(DataSet &lines, const char *mark, bool on);
    // The header tick (CHECKCOL) set or cleared, and the header's lines with it; every listed header so.
    void TickDownloadHeader(DataSet &header, DataSet &lines, const char *mark, bool on);
    void TickAllDownloadHeaders(DataSet &header, DataSet &lines, const char *mark, bool on);
    // A line was ticked or cleared: its header is ticked when it is not yet.
    void DownloadLineTicked(DataSet &header);
    // The focused delivery order into the invoice being entered (InsertFromDOtoINV): an invoice without a
    // party takes besides the order's branch, type, LPO number (its reference when it has none) and
    // registration; the header discount follows: the order's amount when the invoice took all of it, else
    // its percentage.
    void CopyDOToInvoice(bool copyPrice);
    // The focused delivery order, or with multiple every ticked one in the order listed, into the invoice.
    void DownloadDOsToInvoice(bool copyPrice, bool multiple);

    // ==== Product master (I_InvProductMaster.cpp) ==========================================================
    // The product datasets in the order of their save: product, bins, components, labour, supplier and
    // customer contracts, prices, picture, locations, standard costs.
    QList<DataSet *> ProductDataSets();
    // cdsProduct holds one product, read by its key (LastProdKey follows a product found); false when
    // none has the key (or the code). The details follow; pending changes of them are dropped.
    bool OpenProduct(qint32 key);
    bool OpenProductByCode(const QString &code);
    // The key of the first or last product, or of the neighbour of the one shown; the ends stay put, and
    // with none shown Prior acts as First and Next as Last. 0 when the table is empty.
    qint32 ProductKeyAt(TProdMove move, qint32 shown);
    // Period 1 of financial year 1 is closed: the opening stock of the locations cannot change.
    bool LockOpening();
    // A typed code ending in "-": the prefix followed by the next number of its codes, the width of the
    // highest kept ("AB-" after AB-0009: AB-0010); any other text as typed.
    QString CompletePrefixCode(const QString &typed);
    // What a new product lacks, one message a line; empty when nothing.
    QString MissingProductFields();
    // The product and its details in one transaction on SQLConnAcctData with the rewrite of its opening
    // movements (one per location, dated on the first day of the first year, at the opening cost);
    // Delete removes the product shown with every row of it (its refusals raise, nothing deleted). A refusal
    // or failure keeps every change pending; a saved product (after a delete: the one with the highest key)
    // is read again.
    TIvSaveResult SaveProduct(TProdSaveMode mode);
    void UndoProduct();
    // Each component's cost from its average cost as of the working date; the product's opening and
    // standard cost become the bill's total.
    void RefreshComponentCosts();
    // Appends a new product that copies the one shown, its prices, picture, suppliers and components.
    void CloneProduct();
    // The product list's text columns, and the table for the spreadsheet filled with every product in
    // main-code order; the import writes a table's values to the products of its main codes (rows naming
    // none are passed over) in one transaction and returns the products written.
    static const QStringList &ProductListColumns();
    void ExportProductList(DataSet &table);
    int ImportProductList(DataSet &table);
    // The searches of the product master, with the columns of VI_I_PRODUCTS (the stock the product's total
    // that the stock triggers keep, where the view sums its locations): the products, the components of a
    // bill (active stock or assembled products other than exceptKey), the substitutes. Code 1 and the visible
    // codes 2 to 5 are named by their captions; PRODKEY comes last. The document kinds show the cost only
    // withCost (the right to see costs). key: the product kept out of a Component search, the source
    // location of a TransferLine search (whose STOCK is the stock there; with NSTOCK 0 only products with
    // stock there are offered).
    QString ProductSearchSQL(TProdSearch kind, qint32 key = 0, bool withCost = false);

    // ==== Entering a document (I_InvDocEntry.cpp) ==========================================================
    // The product whose first code was typed (trimmed, any case); 0 when none. With refuseKits a kit or an
    // assembled product is refused ("Cannot select kit or assembled item").
    qint32 ProductOfTypedCode(const QString &typed, bool refuseKits);
    // The products chosen in a search go into the lines: the current line (a new one on an empty grid)
    // takes the first, each further one a line appended after it, each with its first code, the location
    // (when above 0, without the location rule) and the quantity; a product without a first code is passed
    // over; no empty line is left behind. Returns the products taken.
    int TakeChosenProducts(TIvFamily &family, const QList<qint32> &keys, qint32 locKey, double quantity);
    // Every line after the current one takes the current line's TAX_CODE.
    void ApplyTaxCodeBelow(TIvFamily &family);
    // The document's lines into the accounts module's MemTable for the spreadsheet (PRODCODE, PRODDESC,
    // QUANTITY, PRICE, AMOUNT, DISC_AMOUNT, NETAMOUNT), and back: each row whose PRODCODE is the first code
    // of a stock product (not a kit or assembly) becomes a posted line at the location with its quantity,
    // price and discount (and the tax code when one is given); other rows are passed over. Returns the
    // lines added.
    void ExportDocumentLines(TIvFamily &family);
    int ImportDocumentLines(TIvFamily &family, qint32 locKey, const QString &taxCode = {});
    // A document's items (0) or services (1): chosen only while a new document of the family has no
    // lines and no charges; otherwise it stays as it is. Returns the type in force.
    int ChooseTranType(TIvFamily &family, int wanted);
    // The documents drawn from an order, in an in-memory table (VCHTYPE: the code's abbreviation, VCHNO,
    // VCHDATE, AC_NAME, CURRENCY_CODE, AMOUNT). Of a purchase order: the purchases and then the goods
    // received that hold a line of it. Of a quotation or sales order: the active invoices (amount less
    // discount plus charges) and then the active delivery orders (amount less discount) that hold one.
    void OpenDocumentsOfOrder(DataSet &target, qint32 poKey);
    void OpenDocumentsOfQuote(DataSet &target, qint32 quoteKey);
    // The cost centres linked to a job (CCKEY, CCCODE, CCDESC), closed with the job bound: the picker opens
    // it.
    DataSet &JobCostCentres(const QString &jobNo);
    DataChain JobCentreL{
        QStringLiteral("JobCentreL"),
        QStringLiteral("SELECT CC.CCKEY, CC.CCCODE, CC.CCDESC FROM JOB_CCENTRE JC INNER JOIN CCENTRE CC "
                       "ON JC.CCKEY = CC.CCKEY WHERE JC.JOB_NO = :JOB_NO ORDER BY CC.CCCODE")};
    // The product's locations with their stock (the product list's location detail); null when the product
    // is not in the list.
    DataSet *ProductLocations(qint32 prodKey);
    // The jobs of a department, bound (openOnly: the open ones); without a department every open job with
    // its own.
    static TSearchQuery JobSearchSql(const QString &deptCode, bool openOnly);

private:
    void InitChains();
    void InitProductRules();

public:
private:
    // --- sales prices and line amounts, assemblies ---
    bool usedInAssembly(DataSet &components);
    QVariant componentOwner(DataSet &components);

    // --- conversions and status ---
    double copiedSalesPrice(TIvFamily &target, DataSet &source, bool sourcePrice);
    bool quoteLineTicked(DataSet &line);
    double openOfOrderLine(DataSet &line);
    QList<Field *> fieldsOf(DataSet &ds, std::initializer_list<const char *> names);
    double openDiscount(DataSet &s, DataSet &order);
    void copyFromPurchaseOrder(TIvCopy &copy, DataSet &src, DataSet &lines);
    bool passOverPurchaseSource(DataSet &s, DataSet &target, const char *keyField, const char *lineField,
                                const char *sourceKey, const char *tick);

    TIvShared shared_{*this};
    // The delivery orders whose charges went into the invoice of the key (the one being entered).
    std::pair<qint32, QSet<qint32>> doChargesCopied_;
    std::unique_ptr<TIvPosDocs> posDocs_;
    std::unique_ptr<TIvOrderDocs> orderDocs_;
    std::unique_ptr<TIvStockDocs> stockDocs_;
    std::unique_ptr<TIvPurchaseDocs> purchaseDocs_;
    std::unique_ptr<TIvSalesDocs> salesDocs_;
    // Each family's header totals follow its lines and charge lines as they are typed (followTotals).
    std::list<dsutil::FollowLines> totalsFollowers_;
    void followTotals();
    bool productDeleting_ = false;  // the product's details go with it: their own guards stand down
};

extern TI_DataModule *I_DataModule;
