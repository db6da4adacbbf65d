#pragma once
// TI_RptDataModule (global I_RptDataModule), the inventory report data module, window-free: the print
// state of inventory documents and its setters, the inventory template list, the rules shared by the
// inventory reports (category paths, default periods, the print count of invoices) and the datasets the
// document layouts read. The report components and their output live in the screens library, which sets
// OutputVoucher when it registers; without it a printout that found its document raises an error naming
// the missing output. Every query binds its values; a template name is a base name inside the inventory
// template folder. Application lifetime, main thread only, one printout at a time.

#include "platform/data/Currency.h"
#include "platform/report/ReportChoice.h"
#include "shell/core/DataChain.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QStringList>

#include <functional>
#include <optional>

extern const QString IvReportTemplateMissingMessage;  // "Report template missing.."
extern const QString IvNoRecordsFoundMessage;         // "Sorry !!! No Records Found."

// A template name is a base name inside its folder: refuses separators, "..", drive colons and empty names.
bool IsSafeIvTemplateName(const QString &name);

// The period a report dialog proposes on the day today: the current month while today is not after the
// financial year's end, else the whole financial year.
QPair<QDate, QDate> IvDefaultReportPeriod(const QDate &today, const QDate &yearStart, const QDate &yearEnd);
// The as-on date a report dialog proposes: today, or the year's end when today lies after it.
QDate IvDefaultAsOnDate(const QDate &today, const QDate &yearEnd);
// The working date clamped into the financial year.
QDate IvClampIntoYear(const QDate &date, const QDate &yearStart, const QDate &yearEnd);

// What one document printout hands to its layout: the report component by name ("INVVchReport" ...), the
// title, the party's contact and mail address and the currency whose formats apply.
struct TIvVoucherOutput {
    QString report;
    QString title;
    QString contact;
    QString email;
    QString currency;
};

// The document kinds by code ("QUO", "DO", "INV", "SR", "PO", "PR", "PCH", "STF", "ADJ", "GRV", "GRR", "DOR",
// "COS").
QStringList IvVoucherKinds();

// The tax split of an Indian (base currency "INR") document with tax: the first two characters of the
// branch's and the party's registration numbers equal: half and half, else all in the third; empty
// (invalid) otherwise.
struct TIvTaxSplit {
    QVariant tax1, tax2, tax3;
};
TIvTaxSplit IvTaxSplit(const QString &baseCurrency, double taxAmount, const QString &branchRegNo,
                       const QString &partyRegNo);

// The invoice total and its payment parts (7.102): tax-inclusive documents total amount + charges -
// discount; otherwise tax is added and, for a payment method of type 3, the received amount is a rounding
// off taken from the total, else an advance payment.
struct TIvInvoiceTotal {
    double total = 0;
    QVariant roundOff, advancePayment;
    bool clearAdvanceInvNo = false;
};
TIvInvoiceTotal IvInvoiceTotal(double amount, double charges, double discount, double tax, double received,
                               bool taxInclusive, int pmType, int decimals);
// The QR payload's time stamp: the document's moment in UTC, "yyyy-MM-ddThh:mm:00Z".
QString IvQrTimeStamp(const QDateTime &documentTime);

class TI_RptDataModule : public QObject {
    Q_OBJECT
public:
    explicit TI_RptDataModule(QObject *parent = nullptr);
    ~TI_RptDataModule() override;

    // ---- print state (start values false, 0, empty; kept for the whole run)
    bool PrintCompDet = false, PrintFinYr = false, PrintLocation = false, PrintPageNo = false,
         PrintDateTime = false, PrintItemDisc = false;
    int VchTranCode = 0;
    int VchNo = 0;
    QString VchType;
    QString VchRtmName;
    std::optional<ReportChoice> SendOutput;  // unset keeps the report's own device
    bool ShowPrintDialog = false;

    void SetPrintCompDet(bool Value) { PrintCompDet = Value; }
    void SetPrintFinYr(bool Value) { PrintFinYr = Value; }
    void SetPrintLocation(bool Value) { PrintLocation = Value; }
    void SetPrintPageNo(bool Value) { PrintPageNo = Value; }
    void SetPrintDateTime(bool Value) { PrintDateTime = Value; }
    void SetPrintItemDisc(bool Value) { PrintItemDisc = Value; }
    void SetVchTranCode(int Value) { VchTranCode = Value; }
    void SetVchNo(int Value) { VchNo = Value; }
    void SetVchType(const QString &Value) { VchType = Value; }
    // The inventory template folder + Value; empty for an empty Value. Raises MolvoError for a name that
    // would leave the folder.
    void SetVchRtmName(const QString &Value);
    void SetSendOutput(ReportChoice Value);
    // With whether the printer asks for its dialog (ShowPrintDialog), for this output only.
    void SetSendOutput(ReportChoice Value, bool ShowDialog);

    // ---- templates: RPTTEMPLATES of package IV by SORTORDER, then VCHRPTDESC
    DataChain IVRptTemplateL;
    DataSet &cdsIVRptTemplateL = IVRptTemplateL.cds;
    DataSource &dsIVRptTemplateL = IVRptTemplateL.ds;
    // Reopens the list filtered to the transaction code; the RPTID of its first row (0: none).
    int FilterTemplateList(int tranCode);
    void UnfilterTemplateList();
    // VCHRTMNAME of the template row ("" when there is none; an id of 0 looks up nothing).
    QString GetVoucherTemplateName(int rptId);
    // The template file is there, else "Report template missing..". Before it looks, ensureTemplates (set
    // by the screens library: the shipped templates copied into a reports folder that lacks them) runs.
    void CheckTemplate();
    std::function<void()> EnsureTemplates;

    // ---- documents: header, lines and charges of each kind, parameterised by the printed header's key
    DataChain QuoteMasVch, QuoteDetVch, QuoteAccVch, DOMasVch, DODetVch, DoAccVch, InvMasVch, InvDetVch,
        InvAccVch, SRmasVch, SRdetVch, SRAccVch, POmasvch, POdetvch, POAccvch, PRmasVch, PRdetVch, PRAccVch,
        PchmasVch, PchdetVch, PchAccVch, TrMasVch, TrDetVch, AdjMasVch, AdjDetVch, GRVMasVch, GRVDetVch,
        GRRMasVch, GRRDetVch, DORMasVch, DORDetVch, CostMas, CostDet, CostItems, I_AddlNarr, InvDetSlNo,
        JobDept;
    // Direct queries on FDConnection1: the tax summaries and the product picture of a line.
    DataChain fdqInvTax, fdqQuoteTax, fdqDOTax, fdqProdImage;
    DataSet &cdsInvMasVch = InvMasVch.cds;
    DataSet &cdsInvDetVch = InvDetVch.cds;
    DataSet &cdsInvAccVch = InvAccVch.cds;
    DataSet &cdsQuoteMasVch = QuoteMasVch.cds;
    DataSet &cdsQuoteDetVch = QuoteDetVch.cds;
    DataSet &cdsI_AddlNarr = I_AddlNarr.cds;
    // Every chain of the document datasets by its base name (the pipelines of the layouts read them).
    QList<DataChain *> DocumentChains();

    // The routine of VchType with VchTranCode and VchNo; false for a kind it does not know. Each routine:
    // InitError "Report template missing.." when the template file is absent; "Sorry !!! No Records
    // Found." told and false when there is no such document; true when the document went to OutputVoucher.
    // Database errors propagate.
    bool PrintInvVoucher();
    bool PrintQuoteVch(int TranCode, int Number);
    bool PrintDOVch(int TranCode, int Number);
    bool PrintInvVch(int TranCode, int Number);
    bool PrintSRVch(int TranCode, int Number);
    bool PrintPOVch(int TranCode, int Number);
    bool PrintPRVch(int TranCode, int Number);
    bool PrintPCHVch(int TranCode, int Number);
    bool PrintSTFVch(int TranCode, int Number);
    bool PrintADJVch(int TranCode, int Number);
    bool PrintGRVVch(int TranCode, int Number);
    bool PrintGRRVch(int TranCode, int Number);
    bool PrintDORVch(int TranCode, int Number);
    bool PrintPchCosVch(int TranCode, int Number);
    // Loads the document of the kind without output (the print routines' first half; tests and previews):
    // false when there is no such document.
    bool LoadVoucher(const QString &kind, int TranCode, int Number);
    // The invoice printed to the printer: PRINTCOUNT of its I_INVMAS row and of its ledger voucher (the
    // active year, the code and the number) raised by one, a null count counting as 0.
    void IncrementInvPrintCount(int tranCode, int invNo);
    // Hands a loaded document to its layout (set by the screens library).
    std::function<void(const TIvVoucherOutput &)> OutputVoucher;
    // The product picture of a line: fdqProdImage reopened for the product when SHOW_PRODIMAGE is "1".
    void LoadProductImage(const QVariant &prodKey);

    // ---- shared report rules
    // "<ancestors joined by \>\<own description>" of a category: its parent's path through
    // TI_DataModule::GetTreeNodeDesc_Ex and its own CATDESC; empty when the key is not in the category
    // lookup or negative.
    QString CategoryPath(const QVariant &catKey);

private:
    struct Kind;
    bool printKind(const Kind &kind, int tranCode, int number);
    bool loadKind(const Kind &kind, int tranCode, int number);
    const Kind *kindOf(const QString &code) const;
    void numberLines(const Kind &kind);
    void initDocuments();
    // The calculated fields of the documents' datasets, a step per document family.
    void initCalcFields();
    void initQuotationFields();
    void initDeliveryFields();
    void initInvoiceHeaderFields();
    void initInvoiceLineFields();
    void initReturnAndOrderFields();
    void initPurchaseFields();
    void initCostingAndJobFields();
    // The line's (or the charge's) number of the print in serial_no.
    void putLineNumber(DataSet &ds) const;
    void putChargeNumber(DataSet &ds) const;
    QVariant setting(const char *field) const;
    QString installedFor_;
    // What the print routine worked out for the calculated fields: line numbers and texts by line key,
    // the header's discount and amount sums, charge numbers, the company's name and tax number.
    QHash<qint64, int> lineNo_;
    QHash<qint64, QString> lineText_;
    QHash<qint64, int> chargeNo_;
    QVariant hdrDDiscount_, hdrDAmount_;
    QString companyName_, companyVatNo_;
};

extern TI_RptDataModule *I_RptDataModule;
