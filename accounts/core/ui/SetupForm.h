#pragma once
// The accounts settings screen TSetupForm ("System Settings", form 508 of the accounts package) and the
// company details screen TEditCompanyForm ("Company "). Rules: TCompanySetupData
// (accounts/core/CompanySetup.h); the company details edit the login data module's company row.

#include "accounts/core/CompanySetup.h"
#include "accounts/core/ui/BaseMaster.h"
#include "shell/ScreenBase.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class DataGrid;
class DBCheckBox;
class DBLookupCombo;
class DBTextEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// After a transaction-control save of either settings screen: the menus are built again when a code's
// screens were shown or hidden, so the ribbon and its search offer them at once.
void RebuildMenusWhenScreensChanged();

class TSetupForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TSetupForm(QWidget *parent = nullptr);
    ~TSetupForm() override;

    void SaveCompanyClick();
    void ExtendPeriodClick();
    void UpdateButtons();

    TCompanySetupData data;
    QTabWidget *pages = nullptr;
    // Transaction control
    DataGrid *grdTranCtrl = nullptr, *grdAvailable = nullptr, *grdSelected = nullptr;
    QPushButton *btnTranSave = nullptr, *btnTranUndo = nullptr, *btnStartup = nullptr, *btnHeader = nullptr,
                *btnDetail = nullptr, *btnAddFilter = nullptr, *btnDeleteFilter = nullptr,
                *btnAddAllFilter = nullptr, *btnDeleteAllFilter = nullptr;
    // Control accounts, voucher numbers
    QPushButton *btnDefAcSave = nullptr, *btnDefAcCancel = nullptr;
    DataGrid *grdTranNo = nullptr;
    QPushButton *btnTranNoEdit = nullptr, *btnTranNoSave = nullptr, *btnTranNoUndo = nullptr;
    // Financial periods
    DataGrid *grdYears = nullptr, *grdPeriods = nullptr;
    QPushButton *btnLockAll = nullptr, *btnUnlockAll = nullptr, *btnExtend = nullptr,
                *btnPeriodSave = nullptr, *btnPeriodCancel = nullptr;
    // Side menu, keys
    DataGrid *grdMenu = nullptr, *grdKeys = nullptr;
    QPushButton *btnUp = nullptr, *btnDown = nullptr, *btnNewGroup = nullptr, *btnKeysApply = nullptr;
    // Company options and report settings
    QLineEdit *edtCloudSecret = nullptr;
    QLabel *lblBankReconDate = nullptr;
    QWidget *edtBankReconDate = nullptr;
    QLineEdit *edtDefaultFolder = nullptr;
    QPushButton *btnCompanySave = nullptr, *btnCompanyUndo = nullptr, *btnReportSave = nullptr,
                *btnReportUndo = nullptr, *btnClose = nullptr;
    // The new end of the year (month, year); false when cancelled. Tests answer it.
    std::function<bool(int &month, int &year)> AskPeriodEnd;
    std::function<QString()> AskGroupName;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // One builder per tab, called in the order of the tabs.
    void buildTransactionControlTab();
    QGroupBox *buildCodeFilterGroup(QWidget *page);
    void buildControlAccountsTab();
    void buildVoucherNumbersTab();
    void buildFinancialPeriodsTab();
    void buildSideMenuTab();
    void buildKeysTab();
    void buildOtherSettingsTab();
    void buildReportSettingsTab();

    bool opened_ = false;
    std::vector<std::unique_ptr<FunctionLink>> links_;
};

class TEditCompanyForm : public TBaseMasterForm {
    Q_OBJECT
public:
    explicit TEditCompanyForm(QWidget *parent = nullptr);
    void FormShow() override;
    void btnSaveClick() override;
    void ChangeLogoClick();
    void dsEntryStateChange() override;
    // "ABN" for AUD, "RN" for USD, "CR No:" for BHD, "Reg No." for any other currency.
    static QString BusinessNumberCaption(const QString &currency);

    QLabel *lblBusinessNo = nullptr, *lblVatRegNo = nullptr;
    QPushButton *btnChangeLogo = nullptr;
    DBLookupCombo *lcbBranch = nullptr;  // "Default Branch", one of the company's branches
    std::function<QString()> OpenPictureDialog;
};
