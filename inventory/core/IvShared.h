#pragma once
// TIvShared: what the inventory data module's family classes share, one value the module owns
// (TI_DataModule::Shared()) and hands to each family class when it builds it: the line-to-line memory and
// the edit-start figures of the line rules, the settings row, the product and unit look-ups, the stock and
// cost queries, the line, header and charge rules several families run, the cancel checks and the status
// of linked documents, the copies' frame, and the save and cancel frame of a document (SaveFamily,
// CancelFamily, SaveDocument). A family class includes this header, never the module's. Its datasets (the
// settings row, the products' lists, the utility queries) are the module's, reached through the module it
// was built with. Rules raise InitError, UMAccessError or EMvException with the program's texts; what a
// rule must tell or ask the user goes through Ask/Tell. Main thread only.

#include "IvFamilies.h"
#include "IvLineMath.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

class DataChain;
class DataSet;
class Field;
class TI_DataModule;
class TI_LkpDataModule;
class TIvPosDocs;
class TIvSalesDocs;
struct TIvCopy;
struct TRowSave;

class TIvShared {
public:
    // The module whose datasets the shared rules read; it must outlive the value.
    explicit TIvShared(TI_DataModule &module);
    TIvShared(const TIvShared &) = delete;
    TIvShared &operator=(const TIvShared &) = delete;

    // The family classes one family builds on: the till sells through the invoice family, whose header
    // shows the till's payments.
    TIvSalesDocs &SalesDocs() const;
    TIvPosDocs &PosDocs() const;
    // The module's list of assembly components (a product's bill), read by the assembly's lines.
    DataChain &ComponentsList() const;

    // ==== The line-to-line memory and the edit-start figures ===============================================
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

    // ==== Settings, documents, currency (IvShared.cpp) =====================================================
    // The settings row, opened when closed; its column as text, integer or number (empty / 0 when null).
    DataSet &Settings();
    QString SettingText(const char *column);
    int SettingInt(const char *column);

    // Opens a family's document by its key (none: an empty header to append to), with its details.
    void OpenDocument(TIvFamily &family, qint32 key);
    void CloseDocument(TIvFamily &family);

    // ==== Stock and cost queries (IvSharedQueries.cpp) =====================================================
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
    bool CanEditProdCost(qint32 ProdKey);
    QString GetTaxCodeFromProdKey(qint32 ProdKey);
    qint32 GetProdKeyFromProdCode(const QString &ProdCode);
    QString GetProdCodeFromProdKey(qint32 ProdKey);
    // The unit family a document line's unit is chosen from: the lower unit of its product, else of its
    // unit; 0 when the line names neither.
    qint32 UnitFamilyOf(DataSet &line);
    qint32 GetProdKey(QString &ProdCode, QString &ProdDesc, double &Price);
    double CheckStock(qint32 TranCode, qint32 TranNo, qint32 ProdKey, qint32 LocKey,
                      const QDateTime &AsOnDate);
    // TRAN_NO of the ledger header of a document: 0 when none.
    qint32 GetTranNo(qint32 FinYrCode, qint32 TranCode, qint32 VoucherNo);

    // ==== Sales prices (IvSharedSales.cpp) =================================================================
    // The customer's last price of the product on an active invoice or cash memo other than the document
    // given; the price of the customer's contract for the unit, valid on the date; 0 when none.
    double GetLastSalesPrice(const QString &accode, qint32 ProdKey, qint32 TranNo, qint32 TranCode);
    double GetContractSalesPrice(const QString &accode, qint32 ProdKey, const QDate &trandate,
                                 qint32 UnitKey);

    // ==== Shared pieces of the sales documents (IvSharedSales.cpp) =========================================
    // The amounts of the family's header, lines and charges shown with the decimals of the header's
    // currency (the base currency's while it has none); a field already so is left alone.
    void SetDocumentDecimalFormat(TIvFamily &f);
    // (Re)opens the party list of the document screens for the active transaction code: the accounts
    // under the level-3 groups CODEFIL3 names for the code and tag, else every account.
    void OpenInvAcMasL(const QString &HDTag);
    // QUANTITY of one quotation or sales-order line; 0 when there is none.
    double GetQuoteDetQty(qint32 QuoteKey, qint32 QuoteSlKey);

    // ==== Cancel checks, document status, linked lines (IvSharedStatus.cpp) ================================
    // Each raises InitError naming the first later document that is not cancelled and took (the line of)
    // the document; nothing else.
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

    // ==== New documents and their save (IvSharedSave.cpp) ==================================================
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
    // branch counter), options.beforeRows, every dataset of the family, the stock procedure (for the
    // families that post), options.afterPost and the transaction log (its row standing for the save's
    // attempt row); refused while a transaction is open on the connection. Nothing is shown: the result
    // carries the message; after a failure every dataset holds the user's entry as before the save.
    TIvSaveResult SaveDocument(TIvFamily &family, const TIvSaveOptions &options = {});
    // Writes master data (the product with its details, a small master list) in one transaction on
    // SQLConnAcctData, in the order given: all or nothing; a refusal keeps every change pending.
    TIvSaveResult SaveMasters(const QList<DataSet *> &datasets);
    // The same with the writes that go with the rows (TRowSave::before / after) in that transaction.
    TIvSaveResult SaveMasters(const TRowSave &save);

    // The tax step of the accounts module, as the line arithmetic takes it (IvShared.cpp).
    ivmath::TaxOf TaxStep() const;

    // --- line rules shared by the families (IvSharedRules.cpp) ---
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
    // The lookup module whose lists the rules read: attached when it is created, detached when it goes.
    void AttachLookups(TI_LkpDataModule &lookups) { lkp_ = &lookups; }
    void DetachLookups(const TI_LkpDataModule &lookups) {
        if (lkp_ == &lookups)
            lkp_ = nullptr;
    }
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
    // --- the checks the families' save hooks share (IvSharedSave.cpp) ---
    // When the transaction control of the code (default: the header's) makes user field 1 mandatory,
    // the field must be given: else the message, or the field's caption there "cannot be empty.".
    void requireUserField1(TIvFamily &f, const char *field, const QString &message = {}, qint32 code = 0);
    void requirePartyAndDate(TIvFamily &f);
    void requireCurrencyAndRate(TIvFamily &f);
    // The stock of the document's lines of the update status at their locations, with what the document
    // held there when it was saved before, against what all its lines of that product and location take in
    // base units. A shortage is shown and stops the save.
    bool checkLocationStock(TIvFamily &f, const TIvStockCheck &check);
    // --- the sales header, line and charge rules of the order side (IvSharedSales.cpp) ---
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
    // --- the sales price, the copies and the product lookup's memory (IvSharedSales.cpp, IvSharedCopy.cpp)
    // ---
    double salesPriceOf(TIvFamily &f, qint32 prodKey, qint32 unitKey);
    void runCopy(const TIvCopy &copy);
    bool holdsLink(DataSet &lines, const char *keyField, const char *lineField, qint32 key, qint32 line);
    // The product locateProduct found last and its ASSEMBLED.
    qint32 lastLookedUpAssembled_ = -1;
    qint32 lastLookedUpProduct_ = -1;

    // Whether a line of the lines holds the source document's key.
    bool holdsDocument(DataSet &lines, const char *keyField, qint32 key);

private:
    double lineAmount(TIvFamily &f, DataSet &line);
    void afterSaved(TIvFamily &f, const TIvSaveResult &result);

    TI_DataModule &m_;
    TI_LkpDataModule *lkp_ = nullptr;
    QString statusUpdateError_;
    QString FPrevDeptCode, FPrevJobNo, FPrevIVHAcCode, FPrevIVDAcCode, FIVTranHeadAcCode;
    qint32 FPrevCCKey = -1;
    bool FPosTrans = false, FBinVisible = false, FValidateProdDesc = false;
};

// The product last focused in a document line or shown by the product master.
extern qint32 LastProdKey;

// What the invoice family shows when the stock procedure refuses its posting.
extern const QString InsufficientStockMessage;
// What a purchase shows when the database finds one product twice at different locations.
extern const QString SameItemTwoLocationsMessage;
extern const QString PostCostingQuestion;
