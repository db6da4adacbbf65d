/*
 * Declares five Qt dialogs that work on one shared data module. TUMForm owns that module through a
 * unique_ptr, while the four editors take it by reference and so must close before it goes away.
 * Widget pointers start null and stay unusable until they are assigned. Button handlers are public
 * methods, and the editors override reject() so that leaving without a button still runs their own
 * code.
 */
#pragma once
// The user manager: the manager window TUMForm with its editors of a user (TUserForm), a group
// (TGroupForm), the grants of a group (TGrantForm) and its ledger filter (TLedgerFilterForm). The
// screens build, bind and call TUMDataModule (shell/core/UserAdmin.h), which holds every rule.

#include "platform/ui/DataControls.h"
#include "shell/core/UserAdmin.h"

#include <QDialog>

#include <memory>

// Pointers are all this header needs of these types, so their names suffice; a source file that
// calls into them must include the full definitions.
class DataGrid;
class DBCheckBox;
class DBImage;
class DBLookupCombo;
class DBRadioGroup;
class DBSpinEdit;
class DBTextEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

class TUserForm : public QDialog {
    Q_OBJECT
public:
    TUserForm(TUMDataModule &dm, QWidget *parent = nullptr);
    void NewUser();
    void EditUser();
    void ApplyMailLayout();

    void btnOkClick();
    void btnCancelClick();
    void btnGenerateClick();

    // Bound at construction and never reseated: one form edits through one module for its whole
    // life.
    TUMDataModule &dm;
    QTabWidget *pages = nullptr;
    DBTextEdit *edtUserID = nullptr, *edtUserName = nullptr, *edtEmail = nullptr, *edtServer = nullptr,
               *edtLogonUsing = nullptr, *edtDeptCode = nullptr;
    // Plain line edits, unlike the DB controls around them, so the text typed here has to be
    // carried to the module by code.
    QLineEdit *edtPassword = nullptr, *edtConfirm = nullptr, *edtMailPassword = nullptr;
    DBRadioGroup *rgMailClient = nullptr;
    DBCheckBox *chkSSL = nullptr, *chkDropbox = nullptr, *chkGoogleDrive = nullptr, *chkOneDrive = nullptr;
    DBSpinEdit *edtPort = nullptr;
    DBImage *imgSignature = nullptr;
    DBLookupCombo *lcbBranch = nullptr;
    QGroupBox *grpServer = nullptr, *grpAddress = nullptr;
    QLabel *lblDept = nullptr;
    QPushButton *btnGenerate = nullptr, *btnClearSignature = nullptr, *btnOk = nullptr, *btnCancel = nullptr;

    // Escape and the window's close drop the entry as Cancel does.
    void reject() override;

protected:
    // Qt also sends this event when a minimised window is restored, so work done here must bear
    // repeating.
    void showEvent(QShowEvent *event) override;
    // Sees events of objects that installed this form as their filter; returning true keeps the
    // event from the watched object.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Held by value, so it is destroyed before the QDialog base deletes the child widgets.
    FunctionLink userLink_;
};

class TGroupForm : public QDialog {
    Q_OBJECT
public:
    TGroupForm(TUMDataModule &dm, QWidget *parent = nullptr);
    void newGroup();
    void EditGroup();
    void FillUsers();

    void btnAddClick();
    void btnRemoveClick();
    void btnOkClick();
    void btnCancelClick();

    TUMDataModule &dm;
    DBTextEdit *edtGroupID = nullptr, *edtGroupName = nullptr;
    DBCheckBox *chkUserwiseFilter = nullptr;
    QListWidget *lstUsers = nullptr;
    DataGrid *grdMembers = nullptr;
    QPushButton *btnAdd = nullptr, *btnRemove = nullptr, *btnOk = nullptr, *btnCancel = nullptr;

    void reject() override;

protected:
    // QDialog's own handler turns Escape into reject() and Enter into a click on the default
    // button; keys not dealt with here need passing on to it.
    void keyPressEvent(QKeyEvent *event) override;
};

class TGrantForm : public QDialog {
    Q_OBJECT
public:
    TGrantForm(TUMDataModule &dm, QWidget *parent = nullptr);
    // Pages in their order: Masters, Transactions, Reports, Others, Tools.
    void SetPage(int page);
    void GrantShow();

    void btnGrantAllClick();
    void btnOkClick();
    void btnCancelClick();
    void btnLedgerFilterClick();

    TUMDataModule &dm;
    QTabWidget *pages = nullptr;
    DataGrid *grdRights = nullptr;
    QLabel *lblGroup = nullptr;
    QCheckBox *chkNew = nullptr, *chkEdit = nullptr, *chkDelete = nullptr, *chkPrint = nullptr,
              *chkView = nullptr;
    QPushButton *btnGrantAll = nullptr, *btnLedgerFilter = nullptr, *btnOk = nullptr, *btnCancel = nullptr;

    void reject() override;

private:
    // QTabWidget counts pages from 0, so -1 marks that no page has been chosen and cannot be
    // mistaken for Masters.
    int page_ = -1;
};

class TLedgerFilterForm : public QDialog {
    Q_OBJECT
public:
    TLedgerFilterForm(TUMDataModule &dm, QWidget *parent = nullptr);

    TUMDataModule &dm;
    DataGrid *grdAvailable = nullptr, *grdFiltered = nullptr;
    QPushButton *btnAdd = nullptr, *btnAddAll = nullptr, *btnRemove = nullptr, *btnRemoveAll = nullptr,
                *btnOk = nullptr, *btnCancel = nullptr;

    void reject() override;
};

class TUMForm : public QDialog {
    Q_OBJECT
public:
    explicit TUMForm(QWidget *parent = nullptr);
    ~TUMForm() override;
    // Shows the manager modally for the package and frees it.
    static void UserManager(const QString &PCode, int AFormNo, const QString &AFormDesc);

    void ApplyAdminState();
    void cbPackageChange();
    void btnEditUserClick();
    void btnDeleteUserClick();
    void btnDeleteGroupClick();
    void btnGroupPermissionClick();
    void btnPrintClick();  // the user-rights report, its group members on the pages after it

    // Released after the destructor body but before the QDialog base deletes its children, so
    // anything that must happen while the module is alive belongs in that body.
    std::unique_ptr<TUMDataModule> dm;
    QComboBox *cbPackage = nullptr;
    DataGrid *grdUsers = nullptr, *grdGroups = nullptr;
    QPushButton *btnNewUser = nullptr, *btnEditUser = nullptr, *btnDeleteUser = nullptr,
                *btnNewGroup = nullptr, *btnEditGroup = nullptr, *btnDeleteGroup = nullptr,
                *btnGroupPermission = nullptr, *btnPrint = nullptr, *btnClose = nullptr;
};
