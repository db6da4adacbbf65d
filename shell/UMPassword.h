#pragma once
// The sign-in dialog TPasswordForm (global PasswordForm), the datasets through which the program knows
// its users, group members and grants, and the rights procedures over them. Stored user passwords are
// salted PBKDF2 hashes; secrets that must be replayed (the remembered sign-in password, mail passwords)
// are encrypted with the installation's key (setting SECRET_KEY). The maintenance entries of the dialog
// open only for an administrator who signs in with a real password. Main thread only.

#include "shell/core/DataChain.h"
#include "shell/core/Secrets.h"
#include "shell/core/SessionUser.h"

#include <QDialog>
#include <QTimer>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QAction;

// UMAccessError, the denial messages, the rights flags and CheckNewAccess ... are in
// shell/core/SessionState.h.
extern const QString LoginIncorrectMessage;  // "The User ID or Password is incorrect."
extern const QString LoginFailedMessage;     // "You have failed to enter this application."
extern const QString NoCompanyChosenMessage;
extern const QString CompanyDatabaseMissingMessage;  // "%1": the database, "%2": the server's message

// ---- session values of the sign-in and the rights ------------------------------------------------------
// TSessionUser SessionUser (the signed-in user's row) is in shell/core/SessionUser.h.
extern int LoginFailures;  // counts over the run

// ---- rights procedures ---------------------------------------------------------------------------------
// Makes a package the rights package: RightsPkgCode, the user's group there (CurrentGroupID) and
// IsAdminUser. The procedures below make the package they are asked about active themselves, so the
// user's group in that package decides whatever package was active before.
void SetActivePackage(const QString &package);
bool CanViewForm(int formNo, const QString &package);
bool CanEditForm(int formNo, const QString &package);
// Costs, values and the options that show them: the view right of inventory form 525 ("Show Cost").
bool CanViewCost();
// A negative number is a menu tag (-<package digit><form number>) and names the package itself.
// Administrators of the package get every right; a screen without a grant row gives everybody else none.
void SetFormRights(int formNoOrTag, const QString &package);
bool IsAdministratorGroup(const QString &userID, const QString &package);

// Points the main window's connections at CurrentCompCode under DatabaseLocation and attaches
// SQLConnAcctData; the main window may replace it with its own SetAlias. On failure it returns false and
// leaves the server's message in LastSetAliasError.
extern std::function<bool()> SetAliasHandler;
extern QString LastSetAliasError;
extern bool LastSetAliasHeld;  // the last failure was a company another program holds
bool DefaultSetAlias();

// Screens of other units the dialog opens; each is registered by its unit. Unregistered: the entry is
// not offered.
// true when the settings were changed; the settings file of the program through the server-settings
// dialog unless replaced
extern std::function<bool()> ShowServerSettingsHandler;
extern std::function<void()> ShowCompanySetupHandler;
extern std::function<bool()> ShowUpgradeScriptHandler;  // true when closed with OK

class TPasswordForm : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordForm(QWidget *parent = nullptr);
    ~TPasswordForm() override;

    bool UserEntry(const QString &PCode, const QString &DefUser, const QString &DefPassword);
    bool Authenticate(bool CheckPassword);
    bool CompUserEntry(const QString &DataBaseName, const QString &PCode, const QString &DefUser,
                       const QString &DefPassword);
    QString GetGroupID(const QString &nPkgCode, const QString &nUserID);
    QString GetLastUser();

    // Handlers, public so that the active-window hook and tests reach them.
    void FormCreate();
    void FormActivate();
    void FormShow();
    void OKBBtnClick();
    void CancelBBtnClick();
    void btnSettingsClick();
    void btnTeamViewerClick();
    void cxLabel1DblClick();
    void actUpgradeScriptExecute();
    void Timer1Timer();
    void SetAccessValues(QWidget *activeWindow);

    // Widgets and datasets under their given names.
    QComboBox *cxCBCompanyCode = nullptr;
    QLineEdit *UserIDEdit = nullptr;
    QLineEdit *PasswordEdit = nullptr;
    QDateEdit *DateMEdit = nullptr;
    QCheckBox *cbSavePassword = nullptr;
    QPushButton *OKBBtn = nullptr;
    QPushButton *CancelBBtn = nullptr;
    QPushButton *btnTeamViewer = nullptr;
    QPushButton *btnSettings = nullptr;
    QLabel *cxLabel1 = nullptr;
    QLabel *lblApplication = nullptr;
    QLabel *lblVersion = nullptr;
    QAction *actUpgradeScript = nullptr;
    QTimer Timer1;
    int IdleLimitSeconds = 119;  // the program ends after more idle seconds than this

    DataChain User;
    DataChain GroupDet;
    DataChain Grant;
    DataSet &cdsUser = User.cds;
    DataSet &cdsGroupDet = GroupDet.cds;
    DataSet &cdsGrant = Grant.cds;
    DataSet cdsCompLib{QStringLiteral("cdsCompLib")};

    // Ends the program when the idle time runs out; tests replace it.
    std::function<void()> TerminateApplication;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    // The typed id and password sign in as an administrator of the chosen company.
    bool AdministratorSignsIn();
    bool activeHookAttached_ = false;
    bool activeHookConnected_ = false;
};

extern TPasswordForm *PasswordForm;
