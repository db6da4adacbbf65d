#pragma once
// TDailySummaryForm (accounts form 324, caption "Daily Summary"): for one level-3 account group and a date
// range, the net movement of each of its accounts day by day with a total per day, printed through
// rptDaily.

#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "reports/finance/rules/RegisterData.h"
#include "shell/ScreenBase.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QPushButton;

class TDailySummaryForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TDailySummaryForm(QWidget *parent = nullptr);
    ~TDailySummaryForm() override;

    QComboBox *cxCBLName = nullptr;
    QDateEdit *cxdpFromDate = nullptr, *cxdpToDate = nullptr;
    QPushButton *cxBtnExecute = nullptr, *cxBtnClose = nullptr;
    Report rptDaily;
    MemoryPipeline plDaily;
    QString lastTitle;

    void FormCreate();
    void cxBtnExecuteClick();

private:
    QList<AccountGroup> groups_;
};
