#pragma once
// TdmFinRpt (global dmFinRpt), the accounting report data module. It holds the voucher-printing state
// and routines of the three voucher kinds (A: TRANHEAD/TRANDET, B: post-dated cheques, C: recurring
// journals), the voucher datasets and pipelines a template reads, the accounts template list, the ledger
// datasets and layouts the ledger screen fills and prints, and the account-balance services. Every
// query binds its values; a template name is a base name inside the accounts template folder.
// Application lifetime, main thread only, one printout at a time; the datasets stay loaded after a
// printout until the next one of their kind, so a preview can print and export again.

#include "platform/data/Currency.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "reports/finance/rules/FinRptData.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"

#include <QDate>
#include <QHash>
#include <QObject>

#include <memory>

// A pipeline under a fixed name that reads whichever pipeline it is pointed at (kind C reads either the
// accounts data module's recurring datasets or the saved template).
class ForwardingPipeline : public ReportPipeline {
public:
    ForwardingPipeline(QString name, ReportPipeline *target)
        : ReportPipeline(std::move(name)), target_(target) {}
    void setTarget(ReportPipeline *target) { target_ = target; }
    ReportPipeline *target() const { return target_; }
    void first() override { target_->first(); }
    void next() override { target_->next(); }
    bool eof() const override { return target_->eof(); }
    bool hasField(const QString &field) const override { return target_->hasField(field); }
    QStringList fieldNames() const override { return target_->fieldNames(); }
    QVariant value(const QString &field) const override { return target_->value(field); }
    ReportDataType fieldType(const QString &field) const override { return target_->fieldType(field); }

private:
    ReportPipeline *target_;
};

// ReadBookBalanceBefore of the rules on the session's base currency.
Currency BookBalanceBefore(const QString &AcCode, const QDate &AsOnDate);

class TdmFinRpt : public QObject {
    Q_OBJECT
public:
    explicit TdmFinRpt(QObject *parent = nullptr);
    ~TdmFinRpt() override;

    void DataModuleCreate();

    // ---- voucher-printing state (written by the setters, read directly)
    // Nothing turns the narrations on, so they print unless a caller turns them off: a printed voucher
    // shows what was saved.
    bool PrintCompDet = false, PrintFinYr = false, PrintDateTime = false, PrintPageNo = false,
         PrintNarr = true, PrintAddlNarr = true;
    int VchTranCode = 0;
    int VchNo = 0;
    QString VchType;
    QString VchRtmName;
    QString SendOutput;

    void SetSendOutput(const QString &Value);
    // Also the session's show-print-dialog choice of the shared output.
    void SetSendOutput(const QString &Value, bool ShowDialog);
    void SetPrintCompDet(bool Value) { PrintCompDet = Value; }
    void SetPrintFinYr(bool Value) { PrintFinYr = Value; }
    void SetPrintDateTime(bool Value) { PrintDateTime = Value; }
    void SetPrintPageNo(bool Value) { PrintPageNo = Value; }
    void SetPrintNarr(bool Value) { PrintNarr = Value; }
    void SetPrintAddlNarr(bool Value) { PrintAddlNarr = Value; }
    void SetVchNo(int Value) { VchNo = Value; }
    void SetVchTranCode(int Value);  // also loads the transaction name
    void SetVchType(const QString &Value) { VchType = Value; }
    // The accounts template folder + Value (empty for an empty Value); raises EFinRptError for a name
    // that would leave the folder.
    void SetVchRtmName(const QString &Value);

    QString TranName() const { return tranName_; }
    QString AgainstVoucherText() const { return againstVch_; }
    bool ShowPrintDialogFlag() const { return showPrintDialog_; }
    // The file the last voucher printout wrote (PDF, xlsx, RTF); empty for screen and printer.
    QString LastOutputFile() const { return lastOutputFile_; }
    // Where printer output of vouchers goes instead of the printer when set (a workstation without a
    // printer, tests): the prepared report and whether the printer dialog would be shown.
    std::function<void(Report &report, bool showDialog)> PrinterSink;

    // One voucher of the active year. EFinRptError "Report template missing.." when the template file is
    // absent; "Sorry !!! No Records Found." (and no output) when there is no such voucher. True when the
    // voucher was output. Database errors propagate.
    bool PrintVoucher_TypeA(int Trancode, int VchNo);
    bool PrintVoucher_TypeB(int Trancode, int VchNo);
    bool PrintVoucher_TypeC(int Trancode, int VchNo);
    // The routine of VchType with VchTranCode and VchNo; false for any other kind letter.
    bool PrintByKind();
    void PrintVoucher(Report &ppRpt, const QString &CurrCode, const QString &ToEmailAddr,
                      const QString &ToName);
    // Without currency formats, recipient and against-voucher text (the expense sheet's own report).
    void PrintVoucher(Report &ppRpt);
    void GetAgainstVch();

    // ---- template list (RPTTEMPLATES of package AC by SORTORDER, then VCHRPTDESC)
    // Reopens the list filtered to one transaction code; returns the RPTID of its first row (0: none).
    int FilterTemplateList(int tranCode);
    void UnfilterTemplateList();
    // Copies the shipped templates the reports folder lacks into it, once per folder; a failure is
    // written to the error log and printing goes on with the templates present.
    void InstallShippedTemplates();
    // VCHRTMNAME of a template row ("" when there is none).
    QString GetVoucherTemplateName(int rptId);
    // PRINTCOUNT of the printed voucher of the active year: 0 when null, then + 1.
    void IncrementPrintCount(int tranCode, int vchNo);

    // ---- balance services (amounts in base currency, 4-decimal fixed point; DbError propagates)
    Currency GetOpeningBalance(const QString &AcCode, const QDate &AsOnDate, QString &BalDrCr);
    Currency GetOpeningBalance(const QString &AcCode, const QDate &AsOnDate, Currency &Debittotal,
                               Currency &Credittotal);
    Currency GetOpeningBalance(const QString &AcCode, const QString &DeptCode, const QString &JobNo,
                               const QString &BranchCode, const QDate &AsOnDate, Currency &Debittotal,
                               Currency &Credittotal);
    // The accounts data module's current balance (open year, earlier years of balance-sheet accounts,
    // unposted post-dated cheques).
    Currency GetCurrentBalance(const QString &AcCode);
    double GetBudgetAmount(const QString &Accode, const QString &JobNo);
    PartyAddress GetPartyAddress(const QString &AcCode);

    // ---- kind A datasets and pipelines
    DataChain TranHeadVchL, TranDetVchL, TranDetDVchL, AddlNarrVchL, BillAlloVchL, BillAlloVchHL;
    DataSet &cdsTranHeadVchL = TranHeadVchL.cds;
    DataSet &cdsTranDetVchL = TranDetVchL.cds;
    DataSet &cdsTranDetDVchL = TranDetDVchL.cds;
    DataSet &cdsAddlNarrVchL = AddlNarrVchL.cds;
    DataSet &cdsBillAlloVchL = BillAlloVchL.cds;
    DataSet &cdsBillAlloVchHL = BillAlloVchHL.cds;
    SqlQuery &qryTranHeadVchL = TranHeadVchL.sds;
    DataSetPipeline TranHeadVchLPipeline, TranDetVchLPipeline, TranDetDVchLPipeline, AddlNarrVchLPipeline,
        BillAlloVchLPipeline, BillAlloVchHLPipeline;
    Report AcVchReport;

    // ---- kind B
    DataChain PDHead, PDDet;
    DataSet &cdsPDHead = PDHead.cds;
    DataSet &cdsPDDet = PDDet.cds;
    DataSetPipeline PDCHeadPipeline, PDCDetPipeline;
    Report PDCVchReport;

    // ---- kind C: the recurring template the accounts data module holds (cdsPJHdrTrans and its lines and
    // parties, as the recurring-voucher screen loaded it), or else the saved template of the number
    DataChain PJHead, PJDet, PJParty;
    DataSet &cdsPJHead = PJHead.cds;
    DataSet &cdsPJDet = PJDet.cds;
    DataSet &cdsPJParty = PJParty.cds;
    ForwardingPipeline PJHeadVchPipeline, PJDetVchPipeline, PJPartyPipeline;
    Report PJVVchReport;

    // ---- the template register of Report Central (every RPTTEMPLATES row by VCHRPTDESC)
    DataChain RptTemplate;
    DataSet &cdsRptTemplate = RptTemplate.cds;
    DataSource &dsRptTemplate = RptTemplate.ds;
    void cdsRptTemplateNewRecord(DataSet &ds);
    // Writes the pending change of the template rows with its transaction-log row (code, number and
    // voucher number -6, the given type and remarks) in one transaction. Empty on success, else "Error: "
    // and the database's message, the change still pending in the list.
    QString ApplyTemplateChange(const QString &logType, const QString &remarks);

    // ---- template list, shared header data
    DataChain AcRptTemplateL, Branch;
    DataSet &cdsAcRptTemplateL = AcRptTemplateL.cds;
    DataSource &dsAcRptTemplateL = AcRptTemplateL.ds;
    DataSetPipeline BranchPipeline;

    // ---- ledger (filled by the ledger builders, printed through LedgerReport1 / LedgerReport2)
    DataSet cdsLedgMas, cdsLedgSumm, SelectedList;
    DataSource dsLedgMas;
    DataChain LedgerDet;
    DataSet &cdsLedgerDet = LedgerDet.cds;
    DataSetPipeline LedgerReportPipeLine, LedgSummPipeline, LedgerDetPipeLine;
    Report LedgerReport1, LedgerReport2;
    // Empty ledger rows (index idxVchDate) and period totals, ready for a run; LedgerDet unlinked.
    void ResetLedgerData();
    // After a run: the period totals reach the rows, LedgerDet follows the rows again.
    void FinishLedgerData();
    void CloseLedgerData();
    // The landscape ledgers and the ledger summary: their rows (MemoryPipelines filled by their builders)
    // and layouts. The voucher lines under a landscape line follow the line (refilled on each move).
    MemoryPipeline LedgMasPipeline, LedgDetPipeline, LedgerSummaryPipeline;
    Report rptLedger, rptLedger1, rptLedgerSummary;
    void SetLandscapeDetails(QMultiHash<QPair<int, qint64>, QVariantList> details);

    // ---- party list (the party list dialog of the accounts masters)
    DataChain PartyList;
    DataSet &cdsPartyList = PartyList.cds;
    DataSetPipeline PartyListDBPipeline;
    Report PartyListReport, rptPartyList;
    // DrCr 0 debtors, 1 creditors, else both; LOParty 0 local, 1 overseas, else all; rptType 1 the layout
    // PartyListReport ("Type 2"), else rptPartyList. "Sorry !!! No Records Found." and no output for an
    // empty list. The title the list printed with is returned (empty when nothing printed).
    QString GeneratePartyList(int DrCr, int LOParty, int rptType);

    // ---- handlers
    void cdsPartyListCalcFields(DataSet &ds);
    void cdsTranHeadVchLCalcFields(DataSet &ds);
    void cdsTranDetVchLCalcFields(DataSet &ds);
    void cdsTranDetDVchLCalcFields(DataSet &ds);
    void cdsPDHeadCalcFields(DataSet &ds);
    void cdsLedgMasCalcFields(DataSet &ds);
    void TranHeadVchLPipelineTraversal(ReportPipeline &p);
    void TranDetVchLPipelineTraversal(ReportPipeline &p);
    void LedgerReport1DetailBandBeforePrint(ReportBand &band);
    void LedgerReport1DBText3GetText(ReportComponent &c, QString &text);

private:
    struct HeaderFigures {  // what the header's calculated fields show, worked out once per printout
        Currency creditTotal3, currentBalance, samount;
        QString samountCurrency;
        bool haveSamount = false;
        QString companyName, companyVatNo;
    };
    void loadTypeA(int tranCode, int vchNo);
    void checkTemplate();
    void outputVoucher(Report &report, bool withMail, const QString &toEmailAddr, const QString &toName);
    void bindCommonPipelines(Report &report);
    void loadVoucherLayout(Report &report);
    // Kinds B and C: the kept voucher (header and its details) of the number, printed through report.
    bool printKept(DataChain &head, std::initializer_list<DataSet *> details, Report &report, int tranCode,
                   int vchNo);

    QString tranName_;
    bool showPrintDialog_ = true;
    QString againstVch_;
    QString lastOutputFile_;
    HeaderFigures figures_;
    QHash<int, Currency> lineAllocations_;  // allocated amount of each line by SERIAL_NO
    DataSetPipeline savedPJHead_, savedPJDet_, savedPJParty_;
    std::unique_ptr<DataSetPipeline> loadedPJHead_, loadedPJDet_, loadedPJParty_;
    std::function<void(Report &)> afterLoad_;  // the kind's formats, right after the template is loaded
    // CompPipeline, FinYearPipeline and SignatoriesPipeline over the session's datasets.
    std::unique_ptr<DataSetPipeline> compPipeline_, finYearPipeline_, signatoriesPipeline_;
    QHash<QString, QPair<Currency, Currency>> ledgerTotals_;  // per account: CurrDr, CurrCr
    QString installedFor_;  // the reports folder the shipped templates were last installed into
    QMultiHash<QPair<int, qint64>, QVariantList> landscapeDetails_;  // voucher lines by code and number
};

extern TdmFinRpt *dmFinRpt;

// The shared output marks a report it printed (tag 2) and prints it the next time too, whatever device is
// chosen; the reports here go to a new device on each run, so each run starts unmarked.
inline void ResetOutputMark(Report &report) {
    report.tag = 0;
}

// The output of a voucher printout, shared by the accounts and the inventory documents: the device by the
// chosen output ("Screen", "Printer", "PDF", the Excel choice, "MS Word"; anything else keeps the
// template's), the file <documents folder>/<report name><extension>, then the printer sink for the printer
// when one is set, else the mail-ready output (withMail) or the plain one; a written file is opened.
struct TVoucherSend {
    QString sendOutput;
    QString documentName;
    bool withMail = false;
    bool showPrintDialog = true;
    QString toEmail, toName;
    QString excelChoice = QStringLiteral("MS Excel");
    QString excelDevice = QStringLiteral("ExcelFile");
    std::function<void(Report &report, bool showDialog)> printerSink;
};
// The file written and opened ("" for the screen and the printer).
QString SendVoucherReport(Report &report, const TVoucherSend &send);
