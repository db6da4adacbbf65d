#pragma once
// TFinRptModuleData, the window-free part of the accounting report data module (TdmFinRpt of
// reports/finance/FinRptDataModule.h, which adds the output of a printout). It holds the voucher-printing
// state of the three voucher kinds (A: TRANHEAD/TRANDET, B: post-dated cheques, C: recurring journals)
// and their loads, the voucher datasets, their calculated fields and the pipelines a template reads, the
// accounts template list and register, the ledger and party-list datasets with their layouts, and the
// account-balance services. Every query binds its values; a template name is a base name inside the
// accounts template folder. Main thread only, one printout at a time; the datasets stay loaded after a
// printout until the next one of their kind, so a preview can print and export again.

#include "platform/data/Currency.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "reports/finance/rules/FinRptData.h"
#include "shell/core/DataChain.h"

#include <QDate>
#include <QHash>

#include <functional>
#include <memory>
#include <optional>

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

class TFinRptModuleData {
public:
    TFinRptModuleData();  // the datasets wired, the module's own layouts loaded
    virtual ~TFinRptModuleData();
    TFinRptModuleData(const TFinRptModuleData &) = delete;
    TFinRptModuleData &operator=(const TFinRptModuleData &) = delete;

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
    std::optional<ReportChoice> SendOutput;  // unset keeps the report's own device

    void SetSendOutput(ReportChoice Value);
    // With whether the printer asks for its dialog, for this output only.
    void SetSendOutput(ReportChoice Value, bool ShowDialog);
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

    void GetAgainstVch();

    // ---- template list (RPTTEMPLATES of package AC by SORTORDER, then VCHRPTDESC)
    // Reopens the list filtered to one transaction code; returns the RPTID of its first row (0: none).
    int FilterTemplateList(int tranCode);
    void UnfilterTemplateList();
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

protected:
    struct HeaderFigures {  // what the header's calculated fields show, worked out once per printout
        Currency creditTotal3, currentBalance, samount;
        QString samountCurrency;
        bool haveSamount = false;
        QString companyName, companyVatNo;
    };
    void loadTypeA(int tranCode, int vchNo);
    void bindCommonPipelines(Report &report);
    void loadVoucherLayout(Report &report);
    // Kinds B and C: the kept voucher of the number (header and its details) loaded; false when there is
    // none.
    bool loadKept(DataChain &head, std::initializer_list<DataSet *> details, int tranCode, int vchNo);
    // The steps of the constructor, in the order it takes them.
    void linkVoucherDatasets();
    void addVoucherCalcFields();
    void bindVoucherReports();
    void setUpLedgerData();

    QString tranName_;
    bool showPrintDialog_ = true;
    QString againstVch_;
    HeaderFigures figures_;
    QHash<int, Currency> lineAllocations_;  // allocated amount of each line by SERIAL_NO
    DataSetPipeline savedPJHead_, savedPJDet_, savedPJParty_;
    std::function<void(Report &)> afterLoad_;  // the kind's formats, right after the template is loaded
    // CompPipeline, FinYearPipeline and SignatoriesPipeline over the session's datasets.
    std::unique_ptr<DataSetPipeline> compPipeline_, finYearPipeline_, signatoriesPipeline_;
    QHash<QString, QPair<Currency, Currency>> ledgerTotals_;         // per account: CurrDr, CurrCr
    QMultiHash<QPair<int, qint64>, QVariantList> landscapeDetails_;  // voucher lines by code and number
};
