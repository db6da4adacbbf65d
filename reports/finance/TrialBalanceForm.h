/*
 * Declares the widget whose controls are public members, so other code can read or set them
 * directly. They start null and are filled during construction, which also runs FormShow. From
 * then on the handlers keep the dates and options consistent until btnPrintClick collects them
 * with options().
 */
#pragma once
// TTrialBalanceForm (accounts form 317): the trial-balance screen. Thin: it gathers the dates and options
// and hands them to RunTrialBalance; period choice follows PeriodSelector. Plain Qt widgets.

#include "reports/finance/FinRptContext.h"
#include "reports/finance/PeriodSelection.h"
#include "reports/finance/TrialBalance.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QButtonGroup;

class TTrialBalanceForm : public QWidget {
public:
    explicit TTrialBalanceForm(const FinRptContext &ctx, QWidget *parent = nullptr);
    ~TTrialBalanceForm() override;

    QDateEdit *cxFromDate = nullptr, *cxToDate = nullptr;
    QComboBox *cxLkpPeriod = nullptr;
    QCheckBox *cxCbUpto = nullptr, *cxcbSupressZero = nullptr, *RecPayOptn = nullptr,
              *cxCbSaveReport = nullptr;
    QButtonGroup *TBOption = nullptr, *RgTbColumns = nullptr, *cxrgbPrintOption = nullptr;
    QPushButton *btnPrint = nullptr, *btnClose = nullptr;

    void FormShow();
    void btnPrintClick();
    void TBOptionClick();
    void cxrgbPrintOptionClick();
    void cxLkpPeriodPropertiesChange();
    void cxFromDatePropertiesValidate();
    TrialBalanceOptions options() const;
    // Cleared at the start of each btnPrintClick, then handed to RunTrialBalance to fill, so no
    // earlier run's name remains.
    QString lastOutputFile;

private:
    void buildControls();
    // A copy made at construction; assigning to the caller's context later does not reach the
    // form.
    FinRptContext ctx_;
    std::unique_ptr<PeriodSelector> periods_;
    // Kept in the order of the period list's items, whose data is the row's period number.
    QList<PeriodRow> periodRows_;
    static QDate StartOfMonth(const QDate &d);
};
