#pragma once
// The job report screens: the cost sheet (accounts form 312), the cost sheet summary (313), the job
// summary (325), the job ledger (320) and the job list (311). Each takes its choices, has the rows built
// by the job report rules (reports/finance/rules/JobReportData.h) and prints them through its carried
// layout and the shared report output. Prepare* builds the rows and the report without output (the
// screen's Print runs it, then outputs); it returns null when there is nothing to print. Main thread only.

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "reports/finance/AcBaseRptDlg.h"
#include "reports/finance/rules/JobReportData.h"

class DataGrid;
class PeriodChoice;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;

class TCostSheetForm : public TAcBaseRptDlgForm {
    Q_OBJECT
public:
    explicit TCostSheetForm(QWidget *parent = nullptr);
    ~TCostSheetForm() override;

    QButtonGroup *rgSelection = nullptr;  // 0 job, 1 department, 2 salesman
    QComboBox *cmbJobNo = nullptr, *lkpDept = nullptr, *lkpSalesman = nullptr;
    QButtonGroup *rgAccount = nullptr;  // 0 header accounts, 1 line accounts
    QCheckBox *cbHideInvoices = nullptr, *cbHideReceipts = nullptr, *cbShowSummary = nullptr,
              *cbShowSubtotal = nullptr;
    QButtonGroup *rgView = nullptr;       // 0 only credits, 1 only debits, 2 both
    QButtonGroup *rgJobStatus = nullptr;  // 0 open, 1 closed, 2 all
    QGroupBox *gbJobStatus = nullptr, *gbAccrued = nullptr;
    QPushButton *btnPrint = nullptr;
    QLineEdit *Income = nullptr, *Expense = nullptr, *Margin = nullptr;
    DataGrid *cxGrid1 = nullptr, *cxGrid2 = nullptr;

    DataSet cdsTempT1{QStringLiteral("cdsTempT1")}, cdsTempT2{QStringLiteral("cdsTempT2")},
        cdsTempJobCost{QStringLiteral("cdsTempJobCost")}, cdsExpSumm{QStringLiteral("cdsExpSumm")};
    DataSource dsTempT1, dsTempT2;
    Report JobCostReport;
    DataSetPipeline JobCostPipeline{QStringLiteral("JobCostPipeline"), cdsTempJobCost};
    DataSetPipeline ExpSumPipeline{QStringLiteral("ExpSumPipeline"), cdsExpSumm};
    CostSheetTotals totals;
    CostSheetChoice lastChoice;

    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    void cxbtnExecuteClick() override;  // Generate
    void btnPrintClick();
    Report *PrepareReport();
    void ReloadJobs();

private:
    void selectionChanged();
    QList<JobLookupRow> jobs_;
};

class TCostSheetSummaryForm : public TAcBaseRptDlgForm {
    Q_OBJECT
public:
    explicit TCostSheetSummaryForm(QWidget *parent = nullptr);
    ~TCostSheetSummaryForm() override;

    PeriodChoice *periods = nullptr;
    QComboBox *lkpDept = nullptr, *lkpSalesman = nullptr, *lkpIncome = nullptr, *lkpExpense = nullptr;
    QCheckBox *cbAllDept = nullptr, *cbAllSalesman = nullptr, *cbAllInc = nullptr, *cbAllExp = nullptr;
    DataSet fdqCostSheetSummary{QStringLiteral("fdqCostSheetSummary")};
    Report rptCostSheetSummary;
    DataSetPipeline pipeline{QStringLiteral("plCostSheetSummary"), fdqCostSheetSummary};

    void FormShow() override;
    void cxbtnExecuteClick() override;
    Report *PrepareReport();
};

class TJobSummaryForm : public TAcBaseRptDlgForm {
    Q_OBJECT
public:
    explicit TJobSummaryForm(QWidget *parent = nullptr);
    ~TJobSummaryForm() override;

    PeriodChoice *periods = nullptr;
    QComboBox *lkpDept = nullptr, *lkpSalesman = nullptr;
    QCheckBox *cbAllDept = nullptr, *cbAllSalesman = nullptr;
    DataSet fdqJobSummary{QStringLiteral("fdqJobSummary")};
    Report rptJobSummary;
    DataSetPipeline pipeline{QStringLiteral("plJobSummary"), fdqJobSummary};

    void FormShow() override;
    void cxbtnExecuteClick() override;
    Report *PrepareReport();
};

class TJobLedgerForm : public TAcBaseRptDlgForm {
    Q_OBJECT
public:
    explicit TJobLedgerForm(QWidget *parent = nullptr);
    ~TJobLedgerForm() override;

    QCheckBox *cbTax = nullptr, *cbProfit = nullptr;
    QGroupBox *gbJob = nullptr, *gbDept = nullptr, *gbDate = nullptr;
    QComboBox *cmbJobNoFrom = nullptr, *cmbJobNoTo = nullptr, *lkpDept = nullptr;
    DataSet fdqJobLedger{QStringLiteral("fdqJobLedger")};
    Report rptJobLedger;
    DataSetPipeline pipeline{QStringLiteral("plJobLedger"), fdqJobLedger};

    void FormShow() override;
    void FormClose() override;
    void cxbtnExecuteClick() override;
    Report *PrepareReport();
    void FilterJobsByDept();
    void ClearJobFilter();

private:
    void fillJobs();
    QList<JobLookupRow> jobs_;
    QString deptFilter_;
};

class TJobListPrnForm : public TAcBaseRptDlgForm {
    Q_OBJECT
public:
    explicit TJobListPrnForm(QWidget *parent = nullptr);
    ~TJobListPrnForm() override;

    QButtonGroup *rgShow = nullptr;  // 0 open, 1 closed, 2 both
    DataSet cdsJobList{QStringLiteral("cdsJobList")};
    Report JobListRpt;
    DataSetPipeline pipeline{QStringLiteral("plJobList"), cdsJobList};

    void FormShow() override;
    void cxbtnExecuteClick() override;
    Report *PrepareReport();
};
