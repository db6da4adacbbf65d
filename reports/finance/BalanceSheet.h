#pragma once
// TBalanceSheetForm (accounts form 322, caption "Balance Sheet"): the as-on date and period, the schedule
// and the output; "Preview" (or "Print", "Generate") builds the balance sheet and outputs it through
// rptBalanceSheet. Thin: the figures are RunBalanceSheet's.

#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "reports/finance/FinStatementOutput.h"
#include "reports/finance/rules/PeriodSelection.h"
#include "shell/ScreenBase.h"

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;

class TBalanceSheetForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TBalanceSheetForm(QWidget *parent = nullptr);
    ~TBalanceSheetForm() override;

    QDateEdit *cxAsOnDate = nullptr;
    QComboBox *cxLkpPeriod = nullptr, *cxCBFinSch = nullptr;
    QCheckBox *cxCbExpanded = nullptr, *cxCbSaveReport = nullptr;
    QButtonGroup *cxrgbPrintOption = nullptr;
    QPushButton *btnPrint = nullptr, *btnOpenReport = nullptr, *btnClose = nullptr;
    Report rptBalanceSheet;
    MemoryPipeline plPLBS, plDetails;
    QString lastOutputFile;

    void FormShow();
    void btnPrintClick();
    void cxLkpPeriodPropertiesChange();
    BalanceSheetOptions options() const;

protected:
    void FirstShow() override;

private:
    void buildControls();
    QList<PeriodRow> periodRows_;
};

// Shared by the statement screens: the schedules into the combo (the key as item data), and the
// period of today's month (else the last period when that month is on or after the year start, else the
// first) chosen in the period combo. False when there is no schedule.
bool FillScheduleCombo(QComboBox *combo, const QList<ScheduleRow> &rows);
void FillPeriodCombo(QComboBox *combo, const QList<PeriodRow> &periods, const QDate &yearStart);
// The button caption of an output choice: "Generate", "Print" or "Preview".
QString OutputButtonCaption(int outputId);
ReportChoice OutputChoice(int outputId);
