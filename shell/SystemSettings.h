#pragma once
// TSystemSettingsForm ("System Settings", Tools > Preferences...): the launcher of the packages' settings
// screens. Each button opens its package's screen through the settings dispatcher with form number 508,
// which checks the view right; a button shows only where its package belongs to the edition (payroll:
// where the payroll package is installed). Main thread only.

#include <QWidget>

class QPushButton;

class TSystemSettingsForm : public QWidget {
    Q_OBJECT
public:
    explicit TSystemSettingsForm(QWidget *parent = nullptr);
    QPushButton *btnSystemSettings, *btnInventorySettings, *btnRealestateSettings, *btnShippingSettings,
        *btnPayrollSettings, *btnClose;
    // Shows the buttons of the edition and the installed packages.
    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;
};
