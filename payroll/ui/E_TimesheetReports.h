#pragma once
// TTimesheetReportsForm (payroll form 310, "Timesheet Reports"): the job segments of the timesheets of a
// date range as a list with totals and as a pivot. Main thread only.

#include "accounts/core/ui/ScreenForm.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"

class DataGrid;
class PivotGrid;
class QDateEdit;
class QPushButton;
class QTabWidget;

class TTimesheetReportsForm : public TScreenForm {
    Q_OBJECT
public:
    explicit TTimesheetReportsForm(QWidget *parent = nullptr);
    DataSet Rows{QStringLiteral("cdsTimesheetReport")};
    DataSource dsRows;
    QDateEdit *cxdeFrom, *cxdeTo;
    QPushButton *btnGenerate, *btnExpand, *btnPrint, *btnExport, *btnClose;
    QTabWidget *cxPages;
    DataGrid *cxgrdList;
    PivotGrid *cxPivot;
    void FormShow() override;
    void FormClose() override;
    void btnGenerateClick();
    void btnExpandClick();
    void btnPrintClick();
    void btnExportClick();
};
