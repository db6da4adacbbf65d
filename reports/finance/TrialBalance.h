#pragma once
// TTrialBalanceForm (accounts form 317, caption "Trial Balance"): the dates and period, the type, the
// columns shown and the suppress options; "Preview" (or "Print", "Generate") builds and outputs the trial
// balance through the layout the screen carries (tbReport over tbPipeline). Thin: the figures are
// RunTrialBalance's. Closing the screen closes the previews of its report.

#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "reports/finance/TrialBalancePrint.h"
#include "reports/finance/rules/PeriodSelection.h"
#include "shell/ScreenBase.h"

#include <QWidget>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;

class TTrialBalanceForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TTrialBalanceForm(QWidget *parent = nullptr);
    ~TTrialBalanceForm() override;

    QDateEdit *cxFromDate = nullptr, *cxToDate = nullptr;
    QComboBox *cxLkpPeriod = nullptr;
    QCheckBox *cxCbUpto = nullptr, *cxcbSupressZero = nullptr, *RecPayOptn = nullptr,
              *cxCbSaveReport = nullptr;
    QButtonGroup *TBOption = nullptr, *RgTbColumns = nullptr, *cxrgbPrintOption = nullptr;
    QPushButton *btnPrint = nullptr, *btnOpenReport = nullptr, *btnClose = nullptr;
    Report tbReport;
    MemoryPipeline tbPipeline;

    void FormShow();
    void FormClose();
    void btnPrintClick();
    void btnCloseClick();
    void btnOpenReportClick();
    void TBOptionClick();
    void cxrgbPrintOptionClick();
    void cxCbUptoClick();
    void cxLkpPeriodPropertiesChange();
    bool cxFromDatePropertiesValidate();
    TrialBalanceOptions options() const;
    QString lastOutputFile;

protected:
    void FirstShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    std::unique_ptr<PeriodSelector> periods_;
    QList<PeriodRow> periodRows_;
};
