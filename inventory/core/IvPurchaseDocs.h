#pragma once
// TIvPurchaseDocs: the purchase side, a family class of the inventory data module
// (I_DataModule->PurchaseDocs()): the purchase order (code 35), goods received (36), goods return (37),
// purchase (2), purchase return (10) and the consignment costing (43). It owns their chains and families,
// the named handlers of their rules, the hooks of their save and cancel, the received quantities of the
// orders after a save and the costing's journal; it builds on what the module shares (the line rules, the
// party fill, the product and unit lookups, the settings, the stock queries, the cancel checks, SaveFamily
// and CancelFamily). Rules raise InitError or UMAccessError with the program's texts. Every chain runs on
// SQLConnAcctData. Main thread only.

#include "IvFamilies.h"
#include "IvShared.h"
#include "shell/core/DataChain.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class TIvPurchaseDocs {
public:
    // The shared value of the module that owns the object; it must outlive it.
    explicit TIvPurchaseDocs(TIvShared &shared);
    TIvPurchaseDocs(const TIvPurchaseDocs &) = delete;
    TIvPurchaseDocs &operator=(const TIvPurchaseDocs &) = delete;

    DataChain PoMas, PoDet, PoAcc, PoAddlNarr;
    DataChain PchMas, PchDet, PchAcc, PchAddlNarr;
    DataChain PRMas, PRDet, PRAcc, PRAddlNarr;
    DataChain GRVMas, GRVDet, GRVAddlNarr;
    DataChain GRVRetMas, GRVRetDet, GRVRetAddlNarr;
    DataChain CostMas, CostDet, CostDetAmt;
    DataSet &cdsPoMas = PoMas.cds, &cdsPoDet = PoDet.cds, &cdsPoAcc = PoAcc.cds,
            &cdsPoAddlNarr = PoAddlNarr.cds;
    DataSet &cdsPchMas = PchMas.cds, &cdsPchDet = PchDet.cds, &cdsPchAcc = PchAcc.cds,
            &cdsPchAddlNarr = PchAddlNarr.cds;
    DataSet &cdsPRMas = PRMas.cds, &cdsPRDet = PRDet.cds, &cdsPRAcc = PRAcc.cds,
            &cdsPRAddlNarr = PRAddlNarr.cds;
    DataSet &cdsGRVMas = GRVMas.cds, &cdsGRVDet = GRVDet.cds, &cdsGRVAddlNarr = GRVAddlNarr.cds;
    DataSet &cdsGRVRetMas = GRVRetMas.cds, &cdsGRVRetDet = GRVRetDet.cds,
            &cdsGRVRetAddlNarr = GRVRetAddlNarr.cds;
    DataSet &cdsCostMas = CostMas.cds, &cdsCostDet = CostDet.cds, &cdsCostDetAmt = CostDetAmt.cds;

    TIvFamily famPo, famGRV, famGRVRet, famPch, famPR;
    TIvFamily famCost;  // the consignment costing: no visible number, posted by its own voucher

    // ==== Purchase side (IvPurchaseDocs.cpp) ===============================================================
    void SetPODecimalFormat(const QString &CurrCode);
    void SetPCHDecimalFormat(const QString &CurrCode);
    void CalcPOTotal();
    void CalcGRVTotal();
    void CalcPchTotal();
    void CalcPRTotal();
    // The supplier's contract price of the product in the unit on the date, and his last purchase price
    // (the document given left out); 0 when none, at four decimals.
    double GetContractPurchasePrice(const QString &accode, qint32 ProdKey, qint32 UnitKey,
                                    const QDate &trandate);
    double GetLastPurchasePrice(const QString &accode, qint32 ProdKey, qint32 TranCode, qint32 TranNo);
    // What remains of a source line (base quantity less what active documents other than exceptDoc took,
    // in base units), in the unit given.
    double OpenOfSourceLine(TIvSource source, qint32 key, qint32 slKey, qint32 prodKey, qint32 exceptDoc,
                            qint32 unitKey);

    // ==== Saving the purchase side (IvPurchaseDocsSave.cpp) ================================================
    // Each is the family's save (SaveFamily) with its hooks: the checks of the document in view (a failing
    // check raises InitError with its text; the purchase's checks all in one message), the options, the
    // received quantities of the orders after the commit, the exchange files. Cancel* (CancelFamily) refuse
    // while a later document that is not cancelled uses the document, then save it with status "C"; a
    // cancellation that does not go through leaves the document as stored.
    void NewPurchaseSide(TIvFamily &family, qint32 tranCode);
    TIvSaveResult SavePurchaseOrder(const std::optional<TIvEditStart> &editStart = {});
    TIvSaveResult CancelPurchaseOrder(const std::optional<TIvEditStart> &editStart = {});
    TIvSaveResult SaveGRV(const std::optional<TIvEditStart> &editStart = {});
    TIvSaveResult CancelGRV(const std::optional<TIvEditStart> &editStart = {});
    TIvSaveResult SaveGRVReturn(const std::optional<TIvEditStart> &editStart = {});
    TIvSaveResult CancelGRVReturn(const std::optional<TIvEditStart> &editStart = {});
    TIvSaveResult SavePurchase(const std::optional<TIvEditStart> &editStart = {});
    TIvSaveResult CancelPurchase(const std::optional<TIvEditStart> &editStart = {});
    TIvSaveResult SavePurchaseReturn(const std::optional<TIvEditStart> &editStart = {});
    TIvSaveResult CancelPurchaseReturn(const std::optional<TIvEditStart> &editStart = {});
    // True when something was drawn on the order and ALLOW_PO_REUSE is not "Y": it can no longer be edited.
    bool IsOrderPurchased(qint32 PoKey);
    // Consignment costing: the consignment's purchases (every status) summed into the header; the costing
    // taking a chosen consignment; its save; its posting (asked first): in the save's transaction the
    // journal voucher of code 19, JVNO and the spreading over the consignment's active purchases.
    void GetConsDetails();
    void PickConsignment(const QString &consNo, const QString &acCode, double amount);
    TIvSaveResult SaveCosting(const std::optional<TIvEditStart> &editStart = {});
    TIvSaveResult PostCosting(const std::optional<TIvEditStart> &editStart = {});
    // After a save committed, the orders a purchase ("PCH"), a goods return ("GRR", through the goods
    // received it sends back) or goods received (any other text) takes from, and the orders it took from
    // before its save (a line removed): the received base quantity of each line and the TRANSFERRED flag,
    // on a connection of their own in one transaction; the message of what failed, empty when all went well.
    QString UpdatePoStatusEx(qint32 PKey, const QString &tbl, const QList<qint32> &formerOrders = {});

    // ==== Entering a purchase or return (IvPurchaseDocs.cpp) ===============================================
    // Refuses to delete the only line of a purchase when it came from a purchase order.
    void CheckPurchaseLineDelete();
    // The purchase return's purchase: chosen, not cancelled (else InitError); the return taking a purchase
    // and its supplier.
    void CheckPurchaseForReturn();
    void TakePurchaseForReturn(qint32 pchKey, const QString &acCode);
    // The queries of the purchase-side pickers for a year (numbers filled in): the purchases a return may
    // be made against (this and earlier years), the year's costings, the consignments without a costing.
    static QString PurchaseForReturnSearchSql(qint32 finYrCode);
    static QString CostingSearchSql(qint32 finYrCode);
    static QString ConsignmentPickSql(qint32 finYrCode);

private:
    void InitChains();
    void InitFamilies();
    // The rules of each family and their named handlers (IvPurchaseDocs.cpp).
    void InitPoRules();
    static void cdsPoMasNewRecord(DataSet &);
    void cdsPoMasCalcFields(DataSet &);
    void cdsPoDetPRODKEYValidate(Field &);
    void InitGRVRules();
    void cdsGRVDetPRODKEYValidate(Field &);
    void cdsGRVDetUNITKEYValidate(Field &);
    void cdsGRVDetQUANTITYValidate(Field &);
    void cdsGRVDetPRICEValidate(Field &);
    void InitGRVRetRules();
    void InitPurchaseRules();
    // The purchase's and the purchase return's rules (isPch: the purchase) and their named handlers.
    void purchaseSideHeaderRules(TIvFamily &f, bool isPch);
    void purchaseSideLineRules(TIvFamily &f, bool isPch);
    void purchaseSideChargeRules(TIvFamily &f, bool isPch);
    void purchaseLineNewRecord(DataSet &ds, bool isPch);
    void purchaseLineGuard(TIvFamily &f, DataSet &ds, bool isPch);
    void purchaseLineProduct(TIvFamily &f, Field &p, bool isPch);
    void purchaseLineUnit(Field &u, bool isPch);
    void purchaseLineLocation(Field &loc, bool isPch);
    void purchaseLineQuantity(TIvFamily &f, Field &q, bool isPch);
    void purchaseLinePrice(TIvFamily &f, Field &p, bool isPch);
    static void purchaseLineDepartment(Field &dept, bool isPch);
    void purchaseChargeNewRecord(TIvFamily &f, DataSet &ds, bool isPch);
    double takenInEntry(DataSet &lines, const char *keyField, const char *lineField, qint32 key,
                        qint32 slKey);
    void refuseBeyondSource(DataSet &line, TIvSource source, const char *keyField, const char *lineField,
                            qint32 thisDoc, const QString &text);
    double purchasePriceOf(TIvFamily &f, qint32 prodKey, qint32 unitKey);
    void purchaseParty(TIvFamily &f, Field &acCode, bool priceType);
    void amountDiscount(TIvFamily &f, Field &field, bool percentEntered, const QString &negative);
    void calcCostFactor(TIvFamily &f);
    void bindPurchaseHeader(TIvFamily &f, bool checkAllocation, bool priceType,
                            const std::function<void()> &totals);
    void bindPurchaseCurrency(TIvFamily &f, bool formats, bool roundLines);
    void purchaseLineCommon(TIvFamily &f, TIvShared::CostCentre costCentre);
    void refuseSourceChange(DataSet &line, bool unit);
    void purchaseCharges(TIvFamily &f, const std::function<void()> &totals);
    void calcPurchaseTotals(TIvFamily &f, bool withCharges);
    void purchaseHeaderCalc(TIvFamily &f, DataSet &header, bool rounded);
    void purchaseLineCalc(TIvFamily &f, DataSet &line, bool roundedCost);
    bool purchaseReferenceTaken(const char *column, const QString &value);
    void InitPurchaseHeaderRules();
    QDateTime GetMinGRVDate();
    QDateTime linkedGRVDate();
    void purchaseQuantityChecks(DataSet &line, double factor);
    void purchaseReturnChecks(DataSet &line, double factor);
    // The hooks of these families on the shared save and cancel (IvPurchaseDocsSave.cpp).
    void InitPurchaseSaves();
    void InitCostRules();
    bool checkPurchaseOrderSave();
    bool orderExchanges();
    void purchaseOrderSaved(const TIvSaveResult &result);
    bool checkGRVSave();
    bool checkGRVReturnSave();
    bool checkPurchaseSave();
    void purchaseSaved(const TIvSaveResult &result);
    bool checkPurchaseReturnSave();
    bool checkCostingSave();
    void costingSaveOptions(TIvSaveOptions &options);
    void postCostingVoucher(DbTransaction &tr, const TIvSaveContext &doc);
    void RecomputeOrderReceipts(DbTransaction &tr, qint32 poKey);
    QList<qint32> ordersOf(DbTransaction &tr, qint32 key, const QString &tbl);

    TIvShared &m_;
    bool postingCosting_ = false;     // the costing's save posts it
    QList<qint32> ordersBeforeSave_;  // the orders of the stored purchase or goods received being saved
};
