#pragma once
// TYearEndForm ("Creating new Financial Year Wizard -"): opens the financial year after the active one,
// which must be the latest. The settings page shows the new year's start and lets the user move its end;
// Start writes the year, its periods and the counters in one transaction. Modal, opened by OpenYearEnd.

#include "admin/maintenance/YearEnd.h"
#include "admin/maintenance/ui/WizardForm.h"

class QGroupBox;
class QLabel;
class QSpinBox;

class TYearEndForm : public TWizardForm {
    Q_OBJECT
public:
    explicit TYearEndForm(QWidget *parent = nullptr);

    QGroupBox *grpParameters = nullptr;
    QLabel *lblStart = nullptr;  // start month
    QLabel *lblStartYear = nullptr;
    QLabel *lblMessage = nullptr;  // why no year can be opened
    QSpinBox *edtEndMonth = nullptr;
    QSpinBox *edtEndYear = nullptr;
    bool LastFinYr = false;
    yearend::NewFinYear NewYear;

    void InitYearEndWizard();

protected:
    void EnterSettings() override;
    void EnterSummary() override;
    void RunWork() override;
    void keyPressEvent(QKeyEvent *event) override;
};

// Opens the year end modally when the user's group may view accounts form 505.
void OpenYearEnd(int tag);
