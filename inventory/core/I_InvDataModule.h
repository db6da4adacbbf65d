#pragma once
// TI_DataModule (global I_DataModule): the inventory data module. It owns the dataset chains the inventory
// screens bind to (documents, product and small masters, settings, utility queries), the rules of those
// datasets in their event handlers, the stock and cost queries, the document copies, the cancel checks and
// the save of an inventory document, and the family classes, which own the chains and rules of their
// documents (the stock documents' TIvStockDocs, IvStockDocs.h; the purchase side's TIvPurchaseDocs,
// IvPurchaseDocs.h; the till's TIvPosDocs, IvPosDocs.h) and build on what the module shares. Rules raise
// InitError, UMAccessError or EMvException with the program's texts and leave the dataset editing; what a
// rule must tell or ask the user goes through Ask/Tell (platform/sys/Questions.h). The invoice family's
// chains run on FDConnection1, every other chain on SQLConnAcctData. Nothing reaches the database until a
// screen saves (SaveDocument). Main thread only.

#include "IvCounter.h"
#include "IvFamilies.h"
#include "IvLineMath.h"
#include "IvScan.h"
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

    // The family classes: each owns its chains, families, rule handlers and save hooks.
    TIvStockDocs &StockDocs() const { return *stockDocs_; }           // transfer, adjustment, assembly
    TIvPurchaseDocs &PurchaseDocs() const { return *purchaseDocs_; }  // orders, receipts, purchases, costing
    TIvOrderDocs &OrderDocs() const { return *orderDocs_; }  // quotation, sales order, delivery, return
    TIvPosDocs &PosDocs() const { return *posDocs_; }        // the till: payments, touch sale, buttons
    TIvSalesDocs &SalesDocs() const { return *salesDocs_; }  // invoice, cash memo, job card, return

    // ==== Product and small masters =======================================================================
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

    // ==== Module state =====================================================================================
    QString PrevDeptCode() const { return FPrevDeptCode; }
    QString PrevJobNo() const { return FPrevJobNo; }
    qint32 PrevCCKey() const { return FPrevCCKey; }
    QString PrevIVHAcCode() const { return FPrevIVHAcCode; }
    QString PrevIVDAcCode() const { return FPrevIVDAcCode; }
    QString IVTranHeadAcCode() const { return FIVTranHeadAcCode; }
    bool PosTrans() const { return FPosTrans; }
    bool BinVisible() const { return FBinVisible; }
    bool ValidateProdDesc() const { return FValidateProdDesc; }
    void SetPrevDeptCode(const QString &value) { FPrevDeptCode = value; }
    void SetPrevJobNo(const QString &value) { FPrevJobNo = value; }
    void SetPrevCCKey(qint32 value) { FPrevCCKey = value; }
    void SetPrevIVDAcCode(const QString &value) { FPrevIVDAcCode = value; }
    void SetPrevIVHAcCode(const QString &value) { FPrevIVHAcCode = value; }
    void SetIVTranHeadAcCode(const QString &value) { FIVTranHeadAcCode = value; }
    void SetPosTrans(bool value) { FPosTrans = value; }
    void SetBinVisible(bool value) { FBinVisible = value; }
    void SetValidateProdDesc(bool value) { FValidateProdDesc = value; }

    // Shared working values of the line rules (the line-to-line memory and the edit-start figures).
    qint16 SlKey = 0;
    qint32 PrevLocKey = 0, PrevInvLocKey = 0;
    // A conversion from another document fills the datasets; kit lines are being added.
    bool Downloading = false, IsKit = false;
    bool QtnRecMoved = false, PoRecMoved = false, PchRecMoved = false, DoRecMoved = false;
    qint32 OldProdKey = -1, OldLocKey = -1, OldFLocKey = -1, OldTLocKey = -1, LocKey = 0, PUnitKey = 0,
           LCatKey = 0, tmpPNo = 0;
    double OldLPkgOStock = 0, OldBinLPkgOStock = 0, PrevOpenStock = 0, PrevOpenCost = 0, PrevInvTot = 0,
           OldPkgStock = 0, VOldPkgStock = 0, nLMFactor = 1;
    QVariant ParentCatKey;

    // ==== Shared handlers and formats (I_InvDataModule.cpp) ================================================
    void cdsInvSettingsAfterOpen(DataSet &);
    void cdsInvSettingsAfterRefresh(DataSet &);
    void cdsInvSettingsLASTPRODCODEValidate(Field &);
    // The settings row, opened when closed; its column as text, integer or number (empty / 0 when null).
    DataSet &Settings();
    QString SettingText(const char *column);
    int SettingInt(const char *column);
    // The places of a weighing-scale label, from the settings row (defaults where a column is empty).
    TIvScaleFormat ScaleFormat();
    // Appends a line for a scanned product: product, code, location and quantity, posted.
    void AddScannedLine(DataSet &lines, qint32 prodKey, const QString &code, qint32 locKey, double qty);

    // Opens a family's document by its key (none: an empty header to append to), with its details.
    void OpenDocument(TIvFamily &family, qint32 key);
    void CloseDocument(TIvFamily &family);

    // ==== Stock and cost queries (I_InvQueries.cpp) ========================================================
    double GetProdStock(qint32 ProdKey);
    double GetProdStock(qint32 ProdKey, double &ProdCost);
    double GetProdCost(qint32 ProdKey, const QDateTime &VchDate);
    double GetProdCost(qint32 ProdKey, const QDateTime &VchDate, qint32 Tran_Code, qint32 Tran_No);
    double GetProdLocStock(qint32 ProdKey, qint32 LocKey);
    void GetProdReservedStock(qint32 ProdKey, double &Reserved_qty);
    double GetProdLocOPB(qint32 ProdKey, qint32 LocKey);
    QString GetLocName(qint32 LocKey);
    double GetUnitFactor(qint32 UnitKey);
    bool IsExistInProdLoc(qint32 ProdKey, qint32 LocKey);
    void InsertProdLoc(qint32 ProdKey, qint32 LocKey);
    bool NonStockitem(qint32 ProdKey);
    bool ActiveProduct(qint32 ProdKey);
    double GetItemPrice(qint32 ProdKey, qint32 PKey);
    double GetItemCost(qint32 ProdKey, const QDateTime &VchDate, double LmFactor, double &Stock);
    double GetLocStock(qint32 ProdKey, qint32 LocKey, const QDateTime &VchDate, double LmFactor);
    double GetItemQty(qint32 TranCode, qint32 ProdKey, const QDateTime &SDate, const QDateTime &EDate);
    double GetOpQty(qint32 ProdKey, const QDateTime &EDate);
    bool ValidateLocationinTrans(qint32 ProdKey, qint32 LocKey);
    bool CanEditProdCost(qint32 ProdKey);
    QString GetTaxCodeFromProdKey(qint32 ProdKey);
    qint32 GetProdKeyFromProdCode(const QString &ProdCode);
    QString GetProdCodeFromProdKey(qint32 ProdKey);
    // The unit family a document line's unit is chosen from: the lower unit of its product, else of its
    // unit; 0 when the line names neither.
    qint32 UnitFamilyOf(DataSet &line);
    qint32 GetProdKey(QString &ProdCode, QString &ProdDesc, double &Price);
    QString GetNextProdCode();
    double CheckStock(qint32 TranCode, qint32 TranNo, qint32 ProdKey, qint32 LocKey,
                      const QDateTime &AsOnDate);
    void AddDefaultLocation();
    bool CheckForCodeDuplicate(DataSet &cds);
    // TRAN_NO of the ledger header of a document: 0 when none.
    qint32 GetTranNo(qint32 FinYrCode, qint32 TranCode, qint32 VoucherNo);
    // True when no row of the table has the given column values (each compared for equality, bound). The
    // table and column names must be plain identifiers.
    bool IsTableEmpty(const QString &TableName, const QVariantHash &columnValues);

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

    // ==== Sales prices (I_InvSalesDocs.cpp) ================================================================
    // The customer's last price of the product on an active invoice or cash memo other than the document
    // given; the price of the customer's contract for the unit, valid on the date; 0 when none.
    double GetLastSalesPrice(const QString &accode, qint32 ProdKey, qint32 TranNo, qint32 TranCode);
    double GetContractSalesPrice(const QString &accode, qint32 ProdKey, const QDate &trandate,
                                 qint32 UnitKey);

    // ==== Inventory settings screen (I_InvSetup.cpp)
    // ======================================================== The settings row and the lists the settings
    // screen shows (the point-of-sale buttons with posButtons), opened afresh: unsaved edits are dropped.
    // With them the accounts module's transaction-control rows of the inventory's documents (those with
    // an inventory name) and the voucher counters of the session's year.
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

    // ==== Shared pieces of the sales documents (I_InvSalesDocs.cpp) =======================================
    // The amounts of the family's header, lines and charges shown with the decimals of the header's
    // currency (the base currency's while it has none); a field already so is left alone.
    void SetDocumentDecimalFormat(TIvFamily &f);
    // (Re)opens the party list of the document screens for the active transaction code: the accounts
    // under the level-3 groups CODEFIL3 names for the code and tag, else every account.
    void OpenInvAcMasL(const QString &HDTag);
    // QUANTITY of one quotation or sales-order line; 0 when there is none.
    double GetQuoteDetQty(qint32 QuoteKey, qint32 QuoteSlKey);

    // ==== Conversions between documents (I_InvConversions.cpp) ============================================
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

    // ==== Download dialogs' copies (I_InvDownloads.cpp) ===================================================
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

    // ==== Cancel checks, document status, linked lines (I_InvStatus.cpp) ==================================
    // Each raises InitError naming the first later document that is not cancelled and took (the line
    // of) the document; nothing else.
    void ValidateOnQuoteCancel(qint32 QuoteKey);
    void ValidateOnQuoteCancel(qint32 QuoteKey, qint32 QuoteSlKey);
    void ValidateOnINVCancel(qint32 InvKey);
    void ValidateOnINVCancel(qint32 InvKey, qint32 InvSlkey);
    void ValidateOnDOCancel(qint32 DoKey);
    void ValidateOnDOCancel(qint32 DoKey, qint32 DoSlKey);
    void ValidateOnPOCancel(qint32 PoKey);
    void ValidateOnPOCancel(qint32 PoKey, qint32 PoSlkey);
    void ValidateOnGRVCancel(qint32 GRVKey);
    void ValidateOnGRVCancel(qint32 GRVKey, qint32 GRVSlKey);
    void ValidateOnPCHCancel(qint32 PchKey);
    void ValidateOnPCHCancel(qint32 PchKey, qint32 PchSlkey);
    void ValidateOnPCHEdit(qint32 PchKey);
    // The status of every active delivery order as an invoice's save sets it (UpdateDoStatusEx): closed
    // when its active invoices cover what it delivered in base units, else open.
    void UpdateDOStatus();
    // The status updates after a save: on a connection of their own, in one transaction; the message of
    // what failed, empty when all went well. The save calls them only after it committed.
    // The delivery order behind an invoice: closed when its active invoices cover it, else open.
    QString UpdateDoStatusEx(qint32 InvKey);
    bool IsDOExistForINV(qint32 DoKey, qint32 DoSlKey, qint32 &DoUnitKey);
    bool IsDOExistForINV(qint32 DoKey, qint32 DoSlKey, double &DoInvQty, double &DoQty, qint32 &DoUnitKey);
    bool IsDOExistForINV(qint32 DoKey, qint32 DoSlKey);
    bool IsDOExistForQUO(qint32 QuoteKey, qint32 QuoteSlKey, double &DoQty);
    bool IsINVExistForQUO(qint32 QuoteKey, qint32 QuoteSlKey, double &InvQty);
    bool IsPOExistForPCH(qint32 PoKey, qint32 PoSlkey, qint32 &PoUnitKey);
    bool IsPCHExistForPR(qint32 PchKey, qint32 PchSlkey, double &PchQty, double &PchRetQty);
    // A status update failed after a save: the text, empty when the last one succeeded.
    const QString &StatusUpdateError() const { return statusUpdateError_; }

    // ==== New documents and their save (I_InvSave.cpp) =====================================================
    // Appends a new header of the family with its key from the generator, the active year, the transaction
    // code, a tentative number, the working date kept inside the year, the base currency and status "A".
    void NewDocument(TIvFamily &family, qint32 tranCode);
    // The working date kept inside the active financial year: its first day before it, its last after it.
    QDateTime DateInYear();
    // The shared save of the family's document in view: nothing without a document, then the family's
    // check hook (InitError refuses, false stops), its options with the edit start, the one save sequence
    // (SaveDocument) and what the user is told of it (a refusal as an error, a stock the database refused
    // as "Insufficient Stock for item(s)", a status update that failed after the commit as a warning); a
    // saved document is opened again, the product-location list read again when it posts stock, then the
    // family's saved hook. A failure keeps the entry as the user left it.
    TIvSaveResult SaveFamily(TIvFamily &family, const std::optional<TIvEditStart> &editStart = {});
    // The shared cancel of the family's document in view: nothing when there is none or it is cancelled
    // already; the family's check (a later document still uses it), status "C" with the family's marking,
    // then the family's save. When it does not go through the document shows as it is stored.
    TIvSaveResult CancelFamily(TIvFamily &family, const std::optional<TIvEditStart> &editStart = {});
    // The one save sequence of the inventory documents (IvFamilies.h) for the document in view: on SaveRows,
    // one transaction on the family's connection with the number claim of a new document (TRANNO or the
    // branch counter), the transaction log, options.beforeRows, every dataset of the family, the stock
    // procedure (for the families that post) and options.afterPost; refused while a transaction is open on
    // the connection. Nothing is shown: the result carries the message; after a failure every dataset
    // holds the user's entry as before the save.
    TIvSaveResult SaveDocument(TIvFamily &family, const TIvSaveOptions &options = {});
    // Writes master data (the product with its details, a small master list) in one transaction on
    // SQLConnAcctData, in the order given: all or nothing; a refusal keeps every change pending.
    TIvSaveResult SaveMasters(const QList<DataSet *> &datasets);
    // The same with the writes that go with the rows (TRowSave::before / after) in that transaction.
    TIvSaveResult SaveMasters(const TRowSave &save);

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

    // ==== Entering a document (I_InvDocEntry.cpp) =========================================================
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

    // The tax step of the accounts module, as the line arithmetic takes it.
    ivmath::TaxOf TaxStep() const;

private:
    friend class TI_LkpDataModule;
    void InitChains();
    void InitProductRules();

public:
    // ==== What the family classes build on ================================================================
    // --- line rules shared by the families (I_InvFamilyRules.cpp) ---
    // Before a line is inserted: SlKey from the last line, the remembered location, the department, job
    // and cost centre memory, the master into edit.
    void lineMemory(TIvFamily &f, qint32 &locMemory);
    // The department of the salesman chosen on the family's header, for its next new line.
    std::pair<const TIvFamily *, QString> salesmanDept_;
    void chargeLineNumber(TIvFamily &f);
    // The lookup fields a document line shows: loccode, unitdesc, lunitkey (filled by AttachLookups)
    // and, for the lines whose table carries CCKEY (invoice, sales return, purchase, purchase return),
    // cccode from the accounts' cost-centre list.
    enum class CostCentre { None, Carried };
    void addLineLookups(DataSet &lines, CostCentre costCentre);
    // The edit guards of a document header: the edit right (unless fresh), a cancelled document, a closed
    // period, the allocation check (not for an administrator).
    void headerEditGuard(TIvFamily &f, bool checkRight, bool checkCancelled, bool checkAllocation);
    void refuseClosedPeriod(TIvFamily &f);
    void refuseDateOutsideYear(const QDate &date);
    // The header rules of a sales or purchase document: the account list opened before an insert and an
    // edit, headerEditGuard (the allocation check when asked), the closed period refused and the totals
    // (when given) run before a post, the date in the year (a DUEDATE the date gave follows it by CRDAYS
    // where the header has both), the party's rule on AC_CODE, the narration row's edits putting the
    // header into edit.
    void bindPartyHeader(TIvFamily &f, bool checkAllocation, const std::function<void(Field &)> &party,
                         const std::function<void()> &totals);
    // The family's totals from its lines and charges (the arithmetic core), written to the header.
    void calcFamilyTotals(TIvFamily &f);
    // The decimals of the family's document currency.
    int docDecimals(TIvFamily &f);
    double rateOf(TIvFamily &f);
    // The default rate of the family's document in the currency: the rate in force on its date.
    double defaultRate(TIvFamily &f, const QString &currency);
    // Every line's PRICE and DISC_AMOUNT (and the charges' AMOUNT) rounded to the new currency's decimals.
    void roundToCurrency(TIvFamily &f, bool prices, bool charges);
    // A party's PARTYMAS row: name and address block (AC_NAME .. FACSIMILE, REGNO1, REGNO2) and the
    // columns the document rules read.
    struct TIvParty {
        QStringList address;
        bool restricted = false;
        double creditLimit = 0, discount = 0;
        QString currency;
        QVariant priceType, terms;
        int creditDays = 0;
    };
    std::optional<TIvParty> partyOf(const QString &acCode);
    // The family's narration row (created when missing, put into edit) takes the party's name and
    // address, and with withRegNos its two registration numbers as UFLD1 and UFLD2.
    void fillNarration(TIvFamily &f, const TIvParty &party, bool withRegNos);
    void setNarrationName(TIvFamily &f, const QString &name);
    // The party's price type, else the settings' POS_DEFPRICE, else -1 (the customer's last price).
    qint32 partyPriceType(const TIvParty &party);

    // --- product lookups used by the line rules ---
    bool locateProduct(qint32 prodKey);
    bool locateProductLocation(qint32 prodKey, qint32 locKey);
    bool locateUnit(qint32 unitKey, double &factor);
    DataSet &productsL();
    TI_LkpDataModule &lookups();
    // The head of a line's product rule: refuses a product changed on a stored line (with noChange, when
    // given) and an unknown one, then fills the description, the product's cost (withCost) and its purchase
    // unit, the rules of the fields in quiet detached meanwhile. Returns the product's row of the look-up
    // list.
    DataSet &lineProductHead(Field &p, const QString &noChange, bool withCost,
                             std::initializer_list<const char *> quiet = {});
    // The product rule of a returned line: the head (a stored line's product kept, the cost withCost),
    // the product active, the location its first of the transfer list.
    void returnLineProduct(Field &p, bool withCost);
    // The head of a line's quantity rule: false while the line has no product; refuses a negative
    // quantity and a line without product or unit.
    bool lineQuantityHead(Field &q);
    // SlKey from the last line (1 for the first), its location into locMemory when given, the master into
    // edit.
    void nextLineNumber(TIvFamily &f, qint32 *locMemory);
    // Refuses a line whose product is unknown or, for a stock product, not at the location.
    void requireLocation(DataSet &line, qint32 locKey);
    // The reorder and minimum level warnings of a quantity that leaves projected base units in stock.
    void stockLevelWarnings(DataSet &product, double projected);
    // What the document's stored stock rows hold of the product at the location (signed, base units).
    double storedStockOf(qint32 code, qint32 key, qint32 prod, qint32 loc);
    // The stock message numbers: general format with up to 15 significant digits.
    static QString figure(double value);
    // The one save sequence and what the user is told of it (SaveFamily without the family's checks).
    TIvSaveResult saveShown(TIvFamily &f, const TIvSaveOptions &options);
    // --- shared by several families' rules ---
    void lineDiscountEntered(TIvFamily &f, Field &field, bool percentEntered, bool resetHeader,
                             const QString &negative, const QString &limitText, bool skipWhenBothZero);
    bool locateJob(DataSet &line, bool setDepartment);
    void chargeTaxCode(Field &chargeKey, bool notApplicable);
    void openAccountLookup();
    void lineCalc(TIvFamily &f, DataSet &line);
    void setDecimalFormat(TIvFamily &f, const QString &currency);
    void requireProductAndUnit(DataSet &line, bool withLocation);
    // A new header's tax: TAX_INCLUSIVE "Y" when tax is on and prices include it, else "N"; TAX_AMOUNT 0
    // (withAmount).
    static void newHeaderTax(DataSet &header, bool withAmount);
    // QUANTITY x the factor of the line's unit.
    double baseQuantityOf(DataSet &line);
    // --- the checks the families' save hooks share (I_InvSave.cpp) ---
    // When the transaction control of the code (default: the header's) makes user field 1 mandatory,
    // the field must be given: else the message, or the field's caption there "cannot be empty.".
    void requireUserField1(TIvFamily &f, const char *field, const QString &message = {}, qint32 code = 0);
    void requirePartyAndDate(TIvFamily &f);
    void requireCurrencyAndRate(TIvFamily &f);
    // The stock of the document's lines of the update status at their locations, with what the document
    // held there when it was saved before, against what all its lines of that product and location take in
    // base units. A shortage is shown and stops the save.
    bool checkLocationStock(TIvFamily &f, const TIvStockCheck &check);
    // --- the sales header, line and charge rules of the order side (I_InvSalesDocs.cpp) ---
    void salesDocNewHeader(DataSet &header);
    void salesDocParty(TIvFamily &f, Field &acCode, bool withTerms, bool withCredit);
    void salesDocCurrency(TIvFamily &f, Field &code);
    void salesDocDiscount(TIvFamily &f, Field &field, bool percentEntered, bool testAmountOnly);
    // The header's netamount and totalamount (and its subtotal where it carries one: AMOUNT + CHARGEAMOUNT
    // less DISC_AMOUNT); returns the figures.
    ivmath::HeaderFigures salesHeaderCalc(TIvFamily &f, DataSet &header);
    // The charge rules of a quotation or, with delivery, of a delivery order (which resets the header
    // discount, starts a charge at amount 0, clears the job of a changed department and totals the order).
    void bindCharges(TIvFamily &f, bool delivery);
    double salesLinePrice(TIvFamily &f, qint32 prodKey, qint32 unitKey);
    bool branchNumber(TIvFamily &f, const char *counterColumn);
    void expandKit(TIvFamily &f, qint32 kitProduct);
    void defaultLocation(DataSet &line, qint32 prodKey);
    void rememberLineBeforeEdit(DataSet &line);
    // --- the sales price, the copies and the product lookup's memory (I_InvSalesDocs.cpp, I_InvCopy.cpp) ---
    double salesPriceOf(TIvFamily &f, qint32 prodKey, qint32 unitKey);
    void runCopy(const TIvCopy &copy);
    bool holdsLink(DataSet &lines, const char *keyField, const char *lineField, qint32 key, qint32 line);
    // The product locateProduct found last and its ASSEMBLED.
    qint32 lastLookedUpAssembled_ = -1;
    qint32 lastLookedUpProduct_ = -1;

private:
    // --- sales prices and line amounts, assemblies ---
    double lineAmount(TIvFamily &f, DataSet &line);
    bool usedInAssembly(DataSet &components);
    QVariant componentOwner(DataSet &components);

    // --- copies and saves ---
    // Whether a line of the lines holds the source document's key.
    bool holdsDocument(DataSet &lines, const char *keyField, qint32 key);
    // The delivery orders whose charges went into the invoice of the key (the one being entered).
    std::pair<qint32, QSet<qint32>> doChargesCopied_;
    void afterSaved(TIvFamily &f, const TIvSaveResult &result);

    // --- conversions and status ---
    double copiedSalesPrice(TIvFamily &target, DataSet &source, bool sourcePrice);
    bool quoteLineTicked(DataSet &line);
    double openOfOrderLine(DataSet &line);
    QList<Field *> fieldsOf(DataSet &ds, std::initializer_list<const char *> names);
    double openDiscount(DataSet &s, DataSet &order);
    void copyFromPurchaseOrder(TIvCopy &copy, DataSet &src, DataSet &lines);
    bool passOverPurchaseSource(DataSet &s, DataSet &target, const char *keyField, const char *lineField,
                                const char *sourceKey, const char *tick);
    QString statusUpdateError_;

    TI_LkpDataModule *lkp_ = nullptr;
    std::unique_ptr<TIvPosDocs> posDocs_;
    std::unique_ptr<TIvOrderDocs> orderDocs_;
    std::unique_ptr<TIvStockDocs> stockDocs_;
    std::unique_ptr<TIvPurchaseDocs> purchaseDocs_;
    std::unique_ptr<TIvSalesDocs> salesDocs_;
    // Each family's header totals follow its lines and charge lines as they are typed (followTotals).
    std::list<dsutil::FollowLines> totalsFollowers_;
    void followTotals();
    bool productDeleting_ = false;  // the product's details go with it: their own guards stand down

    QString FPrevDeptCode, FPrevJobNo, FPrevIVHAcCode, FPrevIVDAcCode, FIVTranHeadAcCode;
    qint32 FPrevCCKey = -1;
    bool FPosTrans = false, FBinVisible = false, FValidateProdDesc = false;
};

extern TI_DataModule *I_DataModule;

// The product last focused in a document line or shown by the product master.
extern qint32 LastProdKey;

// What the invoice family shows when the stock procedure refuses its posting.
extern const QString InsufficientStockMessage;
// What a purchase shows when the database finds one product twice at different locations.
extern const QString SameItemTwoLocationsMessage;
extern const QString PostCostingQuestion;
