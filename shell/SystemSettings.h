#pragma once
// The settings launcher TSystemSettingsForm ("System Settings": one button per package's settings
// screen) and the company-list editor TCompSetupForm ("Edit Company List") of the sign-in.

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "shell/ScreenBase.h"

#include <QDialog>
#include <QWidget>

class DataGrid;
class DBNavigator;
class DBTextEdit;
class QPushButton;

class TSystemSettingsForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TSystemSettingsForm(QWidget *parent = nullptr);
    QPushButton *btnAccounts = nullptr, *btnInventory = nullptr, *btnRealestate = nullptr,
                *btnShipping = nullptr, *btnPayroll = nullptr, *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

class TCompSetupForm : public QDialog {
    Q_OBJECT
public:
    // Works on list (the sign-in's company list) and writes it to the company-list file on Save.
    explicit TCompSetupForm(DataSet &list, QWidget *parent = nullptr);
    DataSet &list;
    DataSource source;
    DBTextEdit *edtCode = nullptr, *edtName = nullptr;
    DataGrid *grdCompanies = nullptr;
    DBNavigator *navCompanies = nullptr;
    QPushButton *btnNew = nullptr, *btnSave = nullptr, *btnDelete = nullptr, *btnClose = nullptr;

protected:
    void reject() override;  // Esc and Close cancel a pending edit
};

// The company-list editor on the sign-in's list.
void ShowCompanySetup();
