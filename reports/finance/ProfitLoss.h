#pragma once
// TProfitLossForm (accounts form 323, caption "Profit & Loss Statement"): the dates and period, the
// schedule, the department, the layout type and the output; "Preview" (or "Print", "Generate") builds
// the statement and outputs it through the layout of the type. Thin: the figures are RunProfitLoss's.

#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "reports/finance/FinStatementOutput.h"
#include "reports/finance/rules/PeriodSelection.h"
#include "shell/ScreenBase.h"

#include <QWidget>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QPushButton;

class TProfitLossForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TProfitLossForm(QWidget *parent = nullptr);
    ~TProfitLossForm() override;

    QDateEdit *cxFromDate = nullptr, *cxToDate = nullptr;
    QComboBox *cxLkpPeriod = nullptr, *cxCBFinSch = nullptr, *cxLkpDept = nullptr;
    QCheckBox *cxCbUpto = nullptr, *cxCbExpanded = nullptr, *cxCbSaveReport = nullptr;
    QButtonGroup *cxRgDeptAll = nullptr, *cxRgPLType = nullptr, *cxrgbPrintOption = nullptr;
    QGroupBox *deptBox = nullptr;
    QPushButton *btnPrint = nullptr, *btnOpenReport = nullptr, *btnClose = nullptr;
    Report report;
    MemoryPipeline plPLBS, plDetails;
    QString lastOutputFile;

    void FormShow();
    void btnPrintClick();
    void cxLkpPeriodPropertiesChange();
    bool cxFromDatePropertiesValidate();
    void cxRgDeptAllPropertiesChange();
    ProfitLossOptions options() const;

protected:
    void FirstShow() override;

private:
    void buildControls();
    std::unique_ptr<PeriodSelector> periods_;
    QList<PeriodRow> periodRows_;
};
