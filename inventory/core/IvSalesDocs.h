#pragma once
// TIvSalesDocs: the sales invoice and its relatives, a family class of the inventory data module
// (I_DataModule->SalesDocs()): the sales return (code 11). It owns their chains and families, the named
// handlers of their rules and the hooks of their save and cancel; it builds on what the module shares (the
// line rules, the product and unit lookups, the settings, the stock queries, the copies, SaveFamily and
// CancelFamily). Rules raise InitError with the program's texts. Every chain of the sales return runs on
// SQLConnAcctData. Main thread only.

#include "IvFamilies.h"
#include "shell/core/DataChain.h"

#include <QString>

#include <optional>

class TI_DataModule;

class TIvSalesDocs {
public:
    // The module that owns the object; its shared rules must outlive it.
    explicit TIvSalesDocs(TI_DataModule &module);
    TIvSalesDocs(const TIvSalesDocs &) = delete;
    TIvSalesDocs &operator=(const TIvSalesDocs &) = delete;

    DataChain SalRetMas, SalRetDet, SalRetAcc, SalRetAddlNarr;
    DataSet &cdsSalRetMas = SalRetMas.cds, &cdsSalRetDet = SalRetDet.cds, &cdsSalRetAcc = SalRetAcc.cds,
            &cdsSalRetAddlNarr = SalRetAddlNarr.cds;

    TIvFamily famSalRet;

    // ==== Sales return (I_InvSalesReturn.cpp) =============================================================
    void CalcSRTotal();
    // The ticked lines of the invoice chosen in the lookup module (cdsINVForSRMas) into the return: what
    // each line has not returned yet, with its share of the line's discount; the return takes the
    // invoice's key and document discount percentage.
    void InsertFromINVtoSR();
    bool IsINVExistForSR(qint32 InvKey, qint32 InvSlkey, double &InvRetQty, double &InvQty);
    bool IsINVExistForSR(qint32 InvKey, qint32 InvSlkey);

    // ==== Saving sales returns (I_InvSalesDocsSave.cpp) ===================================================
    // A new sales return (11) with its kind's defaults; its save (SaveFamily) with its hooks: the pending
    // line and charge finished, the header checked, the log "SR". CancelSalesReturn (CancelFamily) saves it
    // with status "C"; a cancellation that does not go through leaves the document as stored.
    void NewSalesReturn();
    TIvSaveResult SaveSalesReturn(const std::optional<TIvEditStart> &editStart = {});
    TIvSaveResult CancelSalesReturn(const std::optional<TIvEditStart> &editStart = {});

private:
    void InitChains();
    void InitFamilies();
    // The rules of the sales return and their named handlers (I_InvSalesReturn.cpp).
    void InitSalesReturnRules();
    void cdsSalRetMasBeforeInsert(DataSet &);
    void cdsSalRetMasBeforeEdit(DataSet &);
    void cdsSalRetMasBeforePost(DataSet &);
    void cdsSalRetMasNewRecord(DataSet &);
    void cdsSalRetMasCalcFields(DataSet &);
    void cdsSalRetMasSRDATEValidate(Field &);
    void cdsSalRetMasAC_CODEValidate(Field &);
    void cdsSalRetMasSALESMAN_CODEValidate(Field &);
    void cdsSalRetMasCURRENCY_CODEValidate(Field &);
    void cdsSalRetMasCURRENCY_CODEChange(Field &);
    void cdsSalRetMasDISC_PERValidate(Field &);  // also AMOUNT
    void cdsSalRetMasDISC_AMOUNTValidate(Field &);
    void cdsSalRetDetBeforeInsert(DataSet &);
    void cdsSalRetDetBeforeEdit(DataSet &);
    void cdsSalRetDetBeforeDelete(DataSet &);
    void cdsSalRetDetAfterPost(DataSet &);  // also after delete
    void cdsSalRetDetNewRecord(DataSet &);
    void cdsSalRetDetCalcFields(DataSet &);
    void cdsSalRetDetPRODKEYValidate(Field &);
    void cdsSalRetDetLOCKEYValidate(Field &);
    void cdsSalRetDetUNITKEYValidate(Field &);
    void cdsSalRetDetQUANTITYValidate(Field &);
    void cdsSalRetDetPRICEValidate(Field &);
    void cdsSalRetDetDISC_PERValidate(Field &);
    void cdsSalRetDetDISC_AMOUNTValidate(Field &);
    void cdsSalRetDetDEPTCODEValidate(Field &);
    void cdsSalRetDetJOB_NOValidate(Field &);
    void cdsSalRetAccBeforeInsert(DataSet &);
    void cdsSalRetAccBeforeEdit(DataSet &);  // also before delete
    void cdsSalRetAccAfterPost(DataSet &);   // also after delete
    void cdsSalRetAccNewRecord(DataSet &);
    void cdsSalRetAccCHARGEKEYValidate(Field &);
    void cdsSalRetAccAMOUNTValidate(Field &);
    void cdsSalRetAccDEPTCODEValidate(Field &);
    void cdsSalRetAddlNarrBeforeInsert(DataSet &);  // also before edit and before delete
    void srPartyDiscountWarning(DataSet &header, double percent);
    void srLinesChanging();
    QString partyAcType(const QString &party);  // GetAcType, the last party asked kept
    // The hooks of these families on the shared save and cancel (I_InvSalesDocsSave.cpp).
    void InitSalesDocSaves();
    bool checkSalesReturnSave();

    TI_DataModule &m_;
    QString srAcTypeOf_, srAcType_;  // the sub-group type of the return's party, cached by its code
};
