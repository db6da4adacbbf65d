#pragma once
// TI_JobCardReportForm (inventory form 387, caption "Job Card Report"): the active job cards of a period,
// of every customer or of one, with their sales order, costs, profit and profit percentage, on the carried
// layout rptJobCard. The rows come from the inventory data module (TI_DataModule::JobCardReport); the form
// holds the period and the customer and outputs. Main thread only.

#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "reports/inventory/ui/I_BaseRptDlg.h"

class TI_JobCardReportForm : public TI_BaseRptDlgForm {
    Q_OBJECT
public:
    explicit TI_JobCardReportForm(QWidget *parent = nullptr);
    ~TI_JobCardReportForm() override;

    QDateEdit *cxdeFrom = nullptr, *cxdeTo = nullptr;
    QComboBox *cxLkpCustomer = nullptr;  // "<All>" first, then the customers by name (data: AC_CODE)

    MemoryPipeline plJobCard;
    Report rptJobCard;

    void FormCreate() override;
    void cxbtnExecuteClick() override;
};
