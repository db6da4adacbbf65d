#pragma once
// TIvSalesDocs: the sales invoice and its relatives, a family class of the inventory data module
// (I_DataModule->SalesDocs()): the invoice family on one header (invoice 1, cash memo 21, point-of-sale
// entry 7, cash-cum-delivery note 15, stock issue 20, job card 24) with its serial numbers and job row, and
// the sales return (11). It owns their chains and families, the named handlers of their rules and the hooks
// of their save and cancel; it builds on what the module shares (the line rules, the sales prices, the
// product and unit lookups, the settings, the stock queries, the copies, the cancel checks, SaveFamily and
// CancelFamily). Rules raise InitError with the program's texts. The invoice family's chains run on
// FDConnection1, the sales return's on SQLConnAcctData. Main thread only.

#include "IvCounter.h"
#include "IvFamilies.h"
#include "shell/core/DataChain.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class DbTransaction;
class TIvShared;

class TIvSalesDocs {
public:
    // The shared value of the module that owns the object; it must outlive it.
    explicit TIvSalesDocs(TIvShared &shared);
    TIvSalesDocs(const TIvSalesDocs &) = delete;
    TIvSalesDocs &operator=(const TIvSalesDocs &) = delete;

    DataChain InvMas, InvDet, InvAcc, InvAddlNarr, InvDetSlNo, JobDept;
    DataChain SalRetMas, SalRetDet, SalRetAcc, SalRetAddlNarr;
    DataSet &cdsInvMas = InvMas.cds, &cdsInvDet = InvDet.cds, &cdsInvAcc = InvAcc.cds,
            &cdsInvAddlNarr = InvAddlNarr.cds, &cdsInvDetSlNo = InvDetSlNo.cds, &cdsJobDept = JobDept.cds;
    DataSet &cdsSalRetMas = SalRetMas.cds, &cdsSalRetDet = SalRetDet.cds, &cdsSalRetAcc = SalRetAcc.cds,
            &cdsSalRetAddlNarr = SalRetAddlNarr.cds;

    TIvFamily famInv, famSalRet;

    // ==== Sales invoice family (IvSalesDocs.cpp) ===========================================================
    void SetINVDecimalFormat(const QString &CurrCode);
    void CalcInvTotal();
    bool GenerateInvNoFromBranch();
    QString GetCostCentreAcCode(const QString &nJobno, qint32 nCCKey);
    // The Find list of the invoices of a code (bill-to and ship-to names, references, salesman, amount and
    // the ship-to's address), of the open year by number.
    static QString InvoiceFindSql(qint32 tranCode);

    // ==== Saving the sales invoice family (IvSalesDocsInvoiceSave.cpp) =====================================
    // False (after the warning "Insufficient stock for " + the line's description) when a new line of a
    // stock product, not drawn from a delivery order, asks more of its location than it holds, all the
    // document's lines of that product and location counted; true at once when NSTOCK allows negative stock.
    bool CheckLineStock();
    // The family's save (SaveFamily) of the document in cdsInvMas and its details; its hooks: pending lines
    // finished, the header checks (InitError), the zero prices, the stock check, the party check (neither for
    // a cancellation); the branch or TRANNO number, the log ("INV"), the salesman's counter, the quotation
    // and job-card links in the save's transaction; the delivery orders' status after the commit, then the
    // exchange files.
    TIvSaveResult SaveInvoice(const std::optional<TIvEditStart> &editStart = std::nullopt);
    // Refuses a sale whose line is at a zero price the settings (ZPRICE) forbid: "Zero Price is not
    // allowed: <product> on line <n> has no price."; a kit's components (priced on the kit) and the lines of
    // a stock issue or a job card (valued at cost) apart. The save of every document of the family runs it.
    void RefuseZeroPrices();
    // The family's cancel (CancelFamily): the sales-return check, status "C" (a job card's job row "U").
    TIvSaveResult CancelInvoice(const std::optional<TIvEditStart> &editStart = std::nullopt);
    // The links between quotation, invoice and job card, in the save's transaction.
    void UpdateQuoteLinks(DbTransaction &tr, const TIvSaveContext &doc);
    // The branch exchange files of a committed invoice, when the company synchronises and the writers exist.
    void ExportInvoiceForSync(qint32 invKey);

    // ==== Serial numbers and kits (IvSalesDocsSerials.cpp) =================================================
    qint32 SerialNoExists(const QString &SerialNo, qint32 InvKey, qint32 SlKey);
    void InsertKitItems2INV(qint32 ProdKey);

    // ==== Counter documents: cash memo, stock issue (IvSalesDocsCounter.cpp) ===============================
    // Opens the invoice-family document of the code with that number in the active year, or the last one
    // of the year for number 0; false when there is none (the header then shows no document).
    bool OpenInvMas(qint32 tranCode, qint32 invNo);
    // A new document of the invoice family with the defaults of its code: the cash account CAC_CODE for
    // point-of-sale entries (7) and cash memos (21), the issue account IAC_CODE for the cash-cum-delivery
    // note (15), stock issues (20) and job cards (24); the price type POS_DEFPRICE; items (TRAN_TYPE 0) for
    // issues and job cards, else services when SERVICE_AS_DEFAULT is "Y".
    void NewInvoiceDocument(qint32 tranCode);
    // A stock issue's narration from a party: its name, the header put into edit.
    void SetIssueNarrationParty(const QString &acName);
    // A document's ship-to or customer from a party: its name, contact, address and telephones on the
    // family's narration row (with registration, its registration numbers in UFLD1 and UFLD2); the
    // header's account stays. Nothing for an account without party details. Without a family, the
    // invoice's.
    void SetNarrationParty(const QString &acCode, bool registration);
    void SetNarrationParty(TIvFamily &family, const QString &acCode, bool registration);

    // ==== Job cards (IvSalesDocsJobCard.cpp) ===============================================================
    void SetJobDeptDecimalFormat(const QString &CurrCode);
    // A new job card (code 24) and its job row.
    void NewJobCard();
    // Edit and cancel of a job card whose job is closed are refused.
    void CheckJobCardEdit();
    void CheckJobCardCancel();
    // The sales order behind the job card: its number, account and the invoice made from it (when the
    // header has no order yet, the number given); with charge lines, the job row's offer date and amount
    // and the remarks built from the charges (kept when there are remarks already).
    void ApplyJobSalesOrder(qint32 soNo);
    // The invoice of the job card: with a sales order, the invoice made from it (true when one exists);
    // the invoice chosen in the search (PickJobInvoice) fills the number, customer, account, reference,
    // the job row's offer date and amount, and the remarks from its charges.
    bool ApplyJobOrderInvoice();
    void ApplyJobInvoice(qint32 invKey);
    // "Clear": the invoice is no longer linked (SHIFT_ID) and its number is emptied.
    void ClearJobInvoice();
    // The save of a job card: the job row takes its department, number, date, description, status "O",
    // customer and order; every line the job's department and number; in the one transaction the invoice
    // named is linked and, for an order, the order and its invoice are marked with the job.
    TIvSaveResult SaveJobCard(const std::optional<TIvEditStart> &editStart = std::nullopt);
    // The job cards (active, code 24) dated from..to, of one customer unless kAllCustomers.
    QList<TIvJobCardReportRow> JobCardReport(const QDate &from, const QDate &to, const QString &customer);

    // ==== Sales return and invoice copies (IvSalesDocsReturn.cpp) ==========================================
    void CalcSRTotal();
    // The ticked lines of the invoice chosen in the lookup module (cdsINVForSRMas) into the return: what
    // each line has not returned yet, with its share of the line's discount; the return takes the
    // invoice's key and document discount percentage. An invoice whose percentage is not that of an invoice
    // the return already holds lines of is refused (InitError), nothing copied.
    void InsertFromINVtoSR();
    // The ticked lines of the invoice chosen in the lookup module (cdsInvForInvMas) into the invoice.
    void InsertFromINVtoINV();
    bool IsINVExistForSR(qint32 InvKey, qint32 InvSlkey, double &InvRetQty, double &InvQty);
    bool IsINVExistForSR(qint32 InvKey, qint32 InvSlkey);
    // The invoices and cash memos a sales return may be made against: this and earlier years.
    static QString InvoiceForReturnSearchSql(qint32 finYrCode);
    // The sales return takes the invoice chosen for it and, when it names one, the invoice's customer.
    void TakeInvoiceForReturn(qint32 invKey, const QString &acCode);
    // The number and financial year of the invoice (code 1) of the key; none when there is no such invoice.
    std::optional<std::pair<qint32, qint32>> InvoiceNumberAndYear(qint32 invKey);

    // ==== Saving sales returns (IvSalesDocsReturnSave.cpp) =================================================
    // A new sales return (11) with its kind's defaults; its save (SaveFamily) with its hooks: the pending
    // line and charge finished, the header checked, the log "SR". CancelSalesReturn (CancelFamily) saves it
    // with status "C"; a cancellation that does not go through leaves the document as stored.
    void NewSalesReturn();
    TIvSaveResult SaveSalesReturn(const std::optional<TIvEditStart> &editStart = {});
    TIvSaveResult CancelSalesReturn(const std::optional<TIvEditStart> &editStart = {});

private:
    void InitChains();
    void InitFamilies();
    // The rules of the invoice family and their named handlers (IvSalesDocs.cpp).
    void InitInvoiceRules();
    void cdsInvMasBeforeInsert(DataSet &);
    void cdsInvMasBeforeEdit(DataSet &);
    void cdsInvMasBeforePost(DataSet &);
    void cdsInvMasNewRecord(DataSet &);
    void cdsInvMasCalcFields(DataSet &);
    void cdsInvMasINVDATEValidate(Field &);
    void cdsInvMasAC_CODEValidate(Field &);
    void cdsInvMasCUST_CODEValidate(Field &);
    void cdsInvMasLPONOValidate(Field &);
    void cdsInvMasCRDAYSValidate(Field &);
    void cdsInvMasSALESMAN_CODEValidate(Field &);
    void cdsInvMasCREDITValidate(Field &);
    void cdsInvMasDISC_PERValidate(Field &);
    void cdsInvMasDISC_AMOUNTValidate(Field &);
    void cdsInvMasCURRENCY_CODEValidate(Field &);
    void cdsInvMasCURRENCY_CODEChange(Field &);
    void cdsInvMasPAIDAMOUNTValidate(Field &);
    void cdsInvMasTERMSKEYValidate(Field &);
    void cdsInvDetBeforeInsert(DataSet &);
    void cdsInvDetBeforeEdit(DataSet &);
    void cdsInvDetBeforePost(DataSet &);
    void cdsInvDetAfterPost(DataSet &);  // also after delete
    void invoiceLineTotals();            // the header's totals of the lines (a job card's material cost)
    void cdsInvDetBeforeDelete(DataSet &);
    void cdsInvDetNewRecord(DataSet &);
    void cdsInvDetPRODKEYValidate(Field &);
    void cdsInvDetLOCKEYValidate(Field &);
    void cdsInvDetUNITKEYValidate(Field &);
    void cdsInvDetQUANTITYValidate(Field &);
    void cdsInvDetPRICEValidate(Field &);
    void cdsInvDetDISC_PERValidate(Field &);
    void cdsInvDetDISC_AMOUNTValidate(Field &);
    void cdsInvDetDEPTCODEValidate(Field &);
    void cdsInvDetJOB_NOValidate(Field &);
    void cdsInvDetCCKEYValidate(Field &);
    void cdsInvDetAC_CODEValidate(Field &);  // AC_CODE and CAC_CODE of purchase-return lines
    void cdsInvAccBeforeInsert(DataSet &);
    void cdsInvAccBeforeEdit(DataSet &);  // also before delete
    void cdsInvAccAfterPost(DataSet &);   // also after delete
    void cdsInvAccNewRecord(DataSet &);
    void cdsInvAccCHARGEKEYValidate(Field &);
    void cdsInvAccQUANTITYValidate(Field &);  // also PRICE
    void cdsInvAccDISC_PERValidate(Field &);
    void cdsInvAccDISC_AMOUNTValidate(Field &);
    void cdsInvAccAMOUNTValidate(Field &);
    void cdsInvAccDEPTCODEValidate(Field &);
    void cdsInvAccJOB_NOValidate(Field &);
    void invoiceQuantityRule(Field &quantity);
    void invoiceDocumentDiscount(Field &field, bool percentEntered);
    // The rules of the serial numbers of an invoice line (IvSalesDocsSerials.cpp).
    void InitSerialRules();
    void cdsInvDetSlNoBeforeInsert(DataSet &);
    void cdsInvDetSlNoNewRecord(DataSet &);
    void cdsInvDetSlNoSERIALNOValidate(Field &);
    void cdsInvDetSlNoBeforePost(DataSet &);
    void cdsInvDetSlNoAfterPost(DataSet &);
    void cdsInvDetSlNoBeforeEdit(DataSet &);  // also before delete
    // The rules of a job card's job row (IvSalesDocsJobCard.cpp).
    void InitJobRowRules();
    // The invoice family's hooks on the shared save and cancel (IvSalesDocsInvoiceSave.cpp).
    void InitInvoiceSave();
    bool checkInvoiceSave();
    bool drawsOnDeliveryOrder();
    void invoiceSaveOptions(TIvSaveOptions &options);
    void markJobRowCancelled();
    void claimSalesmanNumber(DbTransaction &tr, const TIvSaveContext &doc);
    void markQuoteJob(DbTransaction &tr, const TIvSaveContext &doc);
    // The job card's save (IvSalesDocsJobCard.cpp): its job row's values, and its links in the save.
    void prepareJobRow(const QString &jobNo);
    void linkJobCard(DbTransaction &tr, const TIvSaveContext &doc);
    // The rules of the sales return and their named handlers (IvSalesDocsReturn.cpp).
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
    // A copy from an invoice: reference, currency, salesman, rate and the named fields; an empty party
    // takes the source's party and narration, a chosen one keeps its own.
    void copyInvoiceHeader(DataSet &target, DataSet &narration, DataSet &source,
                           std::initializer_list<const char *> fields);
    // Refuses an invoice (the copy's source row) whose document discount percentage is not that of an
    // invoice the return already holds lines of.
    void refuseOtherInvoiceDiscount(DataSet &invoice);
    // The sales return's hooks on the shared save and cancel (IvSalesDocsReturnSave.cpp).
    void InitSalesDocSaves();
    bool checkSalesReturnSave();

    TIvShared &m_;
    bool invLinePostedNew_ = false;  // the invoice line just posted was a new line
    QString srAcTypeOf_, srAcType_;  // the sub-group type of the return's party, cached by its code
};
