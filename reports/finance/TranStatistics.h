#pragma once
// TTranStatisticsForm (accounts form 327, caption "Transaction Statistics"): the number of active and of
// cancelled vouchers of each accounting transaction code in a date range, printed through
// rptTranStatistics.

#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "shell/ScreenBase.h"

#include <QWidget>

class QDateEdit;
class QPushButton;

class TTranStatisticsForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TTranStatisticsForm(QWidget *parent = nullptr);
    ~TTranStatisticsForm() override;

    QDateEdit *cxFromDate = nullptr, *cxToDate = nullptr;
    QPushButton *cxbtnExecute = nullptr, *cxbtnCancel = nullptr;
    Report rptTranStatistics;
    MemoryPipeline plTranStatistics;

    void FormCreate();
    void cxbtnExecuteClick();
};
