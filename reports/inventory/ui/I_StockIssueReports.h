#pragma once
// The stock issue reports (379: by department and date, issues against sales, the issue journal, by job)
// and the exception reports of the stock ledger (385), on the base inventory report dialog. The rows come
// from IvStockIssueData. Main thread only.

#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "reports/inventory/IvStockIssueData.h"
#include "reports/inventory/ui/I_BaseRptDlg.h"
#include "reports/inventory/ui/I_RptCriteriaControls.h"

class QGroupBox;

class TI_StockIssuesRptForm : public TI_BaseRptDlgForm {
    Q_OBJECT
public:
    explicit TI_StockIssuesRptForm(QWidget *parent = nullptr);
    ~TI_StockIssuesRptForm() override;

    QButtonGroup *cxRgRptType = nullptr;
    QDateEdit *cxFromDate = nullptr, *cxToDate = nullptr;
    QGroupBox *cxGBJob = nullptr;
    DBButtonEdit *cxFromJob = nullptr, *cxToJob = nullptr;
    TIvStockIssueData data;
    DataSetPipeline plDeptIssues, plComparison, plJournal, plJobWise;
    Report rptDeptIssues, rptComparison, rptJournal, rptJobWise;
    Report *lastReport = nullptr;

    void FormShow() override;
    void cxbtnExecuteClick() override;
    void cxRgRptTypePropertiesChange();
    void searchJob(DBButtonEdit *edit, DBButtonEdit *other);

private:
    double journalSales_ = 0;
};

class TI_ExceptionReportsForm : public TI_BaseRptDlgForm {
    Q_OBJECT
public:
    explicit TI_ExceptionReportsForm(QWidget *parent = nullptr);
    ~TI_ExceptionReportsForm() override;

    QButtonGroup *cxRgReport = nullptr;
    QDateEdit *cxDtFrom = nullptr, *cxDtTo = nullptr;
    TIvExceptionData data;
    DataSetPipeline plException;
    Report rptExceptionReport;
    Report *lastReport = nullptr;

    void FormCreate() override;
    void cxbtnExecuteClick() override;
};

void RegisterInventoryStockIssueScreens();
