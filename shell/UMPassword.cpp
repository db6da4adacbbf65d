/*
 * Signs a user in to a company and answers what that user may do in each form. OKBBtnClick passes
 * the typed values through the globals CurrentUserID and CurrentCompCode to Authenticate, which
 * opens the company database with SetAliasHandler, reloads the user, group and grant lists and
 * checks the password; UserEntry then fixes the group and the administrator status. The free
 * functions at the top read rights from the dialog's grant list, so the form must exist and the
 * database be open before they are called. Settings, company setup and the upgrade script go
 * through AdministratorSignsIn first.
 */
#include "UMPassword.h"

#include "PasswordDlg.h"
#include "Session.h"
#include "StartupSettings.h"
#include "WinUtils.h"
#include "platform/data/DataSetFile.h"
#include "platform/sys/Files.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/Workstation.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiTags.h"
#include "shell/core/Connections.h"
#include "shell/core/Errors.h"
#include "shell/core/EventLoops.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/LoginDat.h"
#include "shell/core/SessionReads.h"
#include "shell/core/SessionState.h"
#include "shell/core/StoredSecrets.h"
#include "shell/core/TextUtils.h"
#include "shell/core/UserAdmin.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

TPasswordForm *PasswordForm = nullptr;

const QString LoginIncorrectMessage = QStringLiteral("The User ID or Password is incorrect.");
const QString LoginFailedMessage = QStringLiteral("You have failed to enter this application.");
const QString NoCompanyChosenMessage = QStringLiteral("Choose a company to sign in to.");
const QString CompanyDatabaseMissingMessage = QStringLiteral("The company database %1 cannot be opened.\n%2");

// Counts refused user IDs and passwords, not databases that cannot be opened or a sign-in without
// a company.
int LoginFailures = 0;
QString LastSetAliasError;
bool LastSetAliasHeld = false;
// The handlers are function variables, so another part of the program can put its own in place. An
// empty one switches its command off: without SetAliasHandler no sign-in succeeds, and without the
// server settings handler FormShow hides the button.
std::function<bool()> SetAliasHandler = DefaultSetAlias;
std::function<bool()> ShowServerSettingsHandler = [] {
    return ChangeServerSettings(DefaultStartupContext());
};
std::function<void()> ShowCompanySetupHandler;
std::function<bool()> ShowUpgradeScriptHandler;

// ---- rights ----------------------------------------------------------------------------------------------

namespace {
// The rights functions reach the grant list through the global form; calling one before the form
// exists raises an error instead of using a null pointer.
TPasswordForm &loginForm() {
    if (!PasswordForm)
        throw MolvoError(QStringLiteral("The login form has not been created."));
    return *PasswordForm;
}

// Leaves cdsGrant on the row of this package, group and form. The list is reopened at each call,
// so a changed grant can count from the next check on. CurrentGroupID must already belong to the
// package, which is why the callers run askAbout first.
bool locateGrant(const QString &package, int formNo) {
    TPasswordForm &f = loginForm();
    f.Grant.Reopen();
    return f.cdsGrant.Locate(QStringLiteral("PKGCODE;GROUPID;FORMNO"),
                             QVariantList{package, CurrentGroupID, formNo});
}

// Reads the row locateGrant stopped at, so it has a meaning only after that returned true. Only
// the value 1 grants.
bool granted(const char *column) {
    return loginForm().cdsGrant.FieldByName(QLatin1String(column)).AsInteger() == 1;
}

// The package asked about becomes the rights package, so its group and its administrator status decide,
// not those of whichever package a menu, dispatcher or window made active before. No package: no group.
void askAbout(const QString &package) {
    // The group is read again only when the package changes. A new user under the same package
    // needs SetActivePackage or the assignments in UserEntry.
    if (package != RightsPkgCode)
        SetActivePackage(package);
}
}  // namespace

// The three globals belong together and change together here. DBA is an administrator in every
// package, whatever its group; for others the group of this one package decides.
void SetActivePackage(const QString &package) {
    RightsPkgCode = package;
    CurrentGroupID = loginForm().GetGroupID(package, CurrentUserID);
    IsAdminUser = CurrentGroupID == QLatin1String("ADMINISTRATOR") || CurrentUserID == QLatin1String("DBA");
}

// Administrators pass without a grant row; others need a row with CANVIEW = 1. The package asked
// about stays the rights package afterwards.
bool CanViewForm(int formNo, const QString &package) {
    askAbout(package);
    const bool found = locateGrant(package, formNo);
    if (IsAdminUser)
        return true;
    return found && granted("CANVIEW");
}

// The answer hangs on the view right of form 525 in IV, so this call also moves the rights package
// to IV.
bool CanViewCost() {
    return CanViewForm(525, QStringLiteral("IV"));
}

bool CanEditForm(int formNo, const QString &package) {
    askAbout(package);
    const bool found = locateGrant(package, formNo);
    if (IsAdminUser)
        return true;
    return found && granted("CANEDIT");
}

// Fills the five global flags for a screen. A negative value is a menu tag that carries its own
// package; 0 or more is a plain form number of the package given.
void SetFormRights(int formNoOrTag, const QString &package) {
    QString pkg = package;
    int formNo = formNoOrTag;
    if (formNoOrTag < 0) {
        const QString text = QString::number(formNoOrTag);
        static const QHash<QString, QString> prefixes = {{QStringLiteral("-1"), QStringLiteral("AC")},
                                                         {QStringLiteral("-2"), QStringLiteral("IV")},
                                                         {QStringLiteral("-3"), QStringLiteral("RE")},
                                                         {QStringLiteral("-4"), QStringLiteral("SP")},
                                                         {QStringLiteral("-5"), QStringLiteral("E")}};
        // The sign and the first digit give the package, the rest the form number: -1101 gives AC
        // and 101, -120000007 gives AC and 20000007. An unknown prefix such as -7 keeps the
        // package passed in.
        pkg = prefixes.value(text.left(2), package);
        bool ok = false;
        formNo = text.mid(2).toInt(&ok);
        // A tag without further digits, such as -1, leaves nothing to convert and gives form 0.
        if (!ok)
            formNo = 0;
    }
    askAbout(pkg);
    if (IsAdminUser) {
        CanAdd = CanEdit = CanDelete = CanPrint = CanView = true;
        return;
    }
    // No grant row means no rights: a screen nobody has granted stays closed to everyone but the
    // administrators, instead of inheriting the rights of the screen used before it.
    if (!locateGrant(pkg, formNo)) {
        CanAdd = CanEdit = CanDelete = CanPrint = CanView = false;
        return;
    }
    CanAdd = granted("CANADD");
    CanEdit = granted("CANEDIT");
    CanDelete = granted("CANDELETE");
    CanPrint = granted("CANPRINT");
    CanView = granted("CANVIEW");
}

// Asks about one user without touching the shared rights state. DBA gets no special treatment
// here, so a caller that means DBA too must test for it, as AdministratorSignsIn does.
bool IsAdministratorGroup(const QString &userID, const QString &package) {
    return loginForm().GetGroupID(package, userID) == QLatin1String("ADMINISTRATOR");
}

// Points the connections at the chosen company and opens SQLConnAcctData. On failure the reason is
// left in LastSetAliasError, by which OKBBtnClick tells a database that does not open from a wrong
// password.
bool DefaultSetAlias() {
    LastSetAliasError.clear();
    if (!AppConnections.SQLConnAcctData) {
        LastSetAliasError = QStringLiteral("SQLConnAcctData is not set up.");
        return false;
    }
    if (!SetCompanyDatabase(AppConnections.SQLConnAcctData, AppConnections.FDConnection1,
                            AppConnections.DocConnection, DatabaseLocation, CurrentCompCode)) {
        LastSetAliasError = QStringLiteral("The connections cannot be pointed at %1.")
                                .arg(CompanyDatabasePath(DatabaseLocation, CurrentCompCode));
        return false;
    }
    const QString name = PasswordForm && !PasswordForm->cxCBCompanyCode->currentText().isEmpty()
                             ? PasswordForm->cxCBCompanyCode->currentText()
                             : CurrentCompCode;
    try {
        // The check runs before the connection is opened and is skipped when it is already open. A
        // text it returns is only shown; the open is tried all the same.
        if (InterruptedRestoreCheck && !AppConnections.SQLConnAcctData->Connected()) {
            const QString told = InterruptedRestoreCheck(AppConnections.SQLConnAcctData->params(), name);
            if (!told.isEmpty())
                MessageDlg(told, mtWarning, mbOK);
        }
        AppConnections.SQLConnAcctData->connection();
        return true;
    } catch (const DbError &e) {
        LastSetAliasError = DatabaseFailureText(e, name);
        LastSetAliasHeld = e.isHeldByAnotherEngine();
    } catch (const MolvoError &e) {
        LastSetAliasError = e.message();
    }
    return false;
}

// ---- the dialog ------------------------------------------------------------------------------------------

TPasswordForm::TPasswordForm(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog),
      User(QStringLiteral("User"), UsersListSql),
      GroupDet(QStringLiteral("GroupDet"), GroupMembersListSql),
      Grant(QStringLiteral("Grant"), GrantsListSql) {
    setObjectName(QStringLiteral("TPasswordForm"));
    cdsGrant.SetReadOnly(true);
    TerminateApplication = [this]() {
        reject();
        ExitRunningLoops();
    };
    BuildControls();
    FormCreate();
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, [this]() { Timer1Timer(); });
    Timer1.start();
}

TPasswordForm::~TPasswordForm() {
    Timer1.stop();
    // The global is cleared only if it points to this dialog, so that deleting another instance
    // does not disable the rights functions.
    if (PasswordForm == this)
        PasswordForm = nullptr;
}

void TPasswordForm::BuildControls() {
    auto *grid = new QGridLayout(this);
    cxLabel1 = new QLabel(QStringLiteral("Login"), this);
    cxLabel1->installEventFilter(this);
    lblApplication = new QLabel(this);
    lblVersion = new QLabel(this);
    cxCBCompanyCode = new QComboBox(this);
    cxCBCompanyCode->setMaxVisibleItems(25);
    UserIDEdit = new QLineEdit(this);
    UserIDEdit->setPlaceholderText(QStringLiteral("User ID"));
    connect(UserIDEdit, &QLineEdit::textEdited, this, [this](const QString &t) {
        // setText moves the cursor to the end, so the position is put back; otherwise typing in
        // the middle of the ID would jump. setText does not emit textEdited, so the handler does
        // not call itself.
        const int pos = UserIDEdit->cursorPosition();
        UserIDEdit->setText(t.toUpper());
        UserIDEdit->setCursorPosition(pos);
    });
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PasswordEdit->setPlaceholderText(QStringLiteral("Password"));
    DateMEdit = new QDateEdit(this);
    DateMEdit->setCalendarPopup(true);
    DateMEdit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));  // as every date editor shows a date
    cbSavePassword = new QCheckBox(QStringLiteral("Remember me"), this);
    OKBBtn = new QPushButton(QStringLiteral("Sign in"), this);
    OKBBtn->setDefault(true);
    CancelBBtn = new QPushButton(QStringLiteral("Cancel"), this);
    btnTeamViewer = new QPushButton(QStringLiteral("Support"), this);
    btnTeamViewer->setToolTip(QStringLiteral("TeamViewer Quick Support"));
    btnSettings = new QPushButton(QStringLiteral("Settings"), this);
    btnSettings->setToolTip(QStringLiteral("Settings"));
    actUpgradeScript = new QAction(this);
    actUpgradeScript->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q));
    addAction(actUpgradeScript);

    int row = 0;
    grid->addWidget(cxLabel1, row++, 0, 1, 2);
    grid->addWidget(cxCBCompanyCode, row++, 0, 1, 2);
    grid->addWidget(UserIDEdit, row++, 0, 1, 2);
    grid->addWidget(PasswordEdit, row++, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Date"), this), row, 0);
    grid->addWidget(DateMEdit, row++, 1);
    grid->addWidget(cbSavePassword, row++, 0, 1, 2);
    grid->addWidget(OKBBtn, row, 0);
    grid->addWidget(CancelBBtn, row++, 1);
    grid->addWidget(btnTeamViewer, row, 0);
    grid->addWidget(btnSettings, row++, 1);
    grid->addWidget(lblApplication, row, 0);
    grid->addWidget(lblVersion, row++, 1);

    connect(OKBBtn, &QPushButton::clicked, this, [this]() { OKBBtnClick(); });
    connect(CancelBBtn, &QPushButton::clicked, this, [this]() { CancelBBtnClick(); });
    connect(btnTeamViewer, &QPushButton::clicked, this, [this]() { btnTeamViewerClick(); });
    connect(btnSettings, &QPushButton::clicked, this, [this]() { btnSettingsClick(); });
    connect(actUpgradeScript, &QAction::triggered, this, [this]() { actUpgradeScriptExecute(); });
}

void TPasswordForm::FormCreate() {
    QString title = QGuiApplication::applicationDisplayName();
    title.remove(QStringLiteral("Molvo "));
    title.replace(QStringLiteral("& "), QStringLiteral("&& "));
    lblApplication->setText(title);
    QString version;
    GetExeVersion(version);
    lblVersion->setText(QStringLiteral("Version ") + version);
}

// Loads the company list, fills the combo box from it and attaches the focus hook. UserEntry runs
// this each time, so the box is cleared before it is filled.
void TPasswordForm::FormActivate() {
    const QString path = CompanyListPath();
    if (SysFiles::fileIsPresent(path)) {
        bool loaded = false;
        try {
            cdsCompLib.LoadFromFile(path);  // a refused file leaves the list shown as it was
            loaded = true;
        } catch (const DataSetError &e) {
            MessageDlg(CompanyListUnreadableMessage(e.message()), mtError, mbOK);
            if (!cdsCompLib.Active())
                CreateCompanyList(cdsCompLib);  // nothing was read before: an empty list, the file kept
        }
        // A list file without the path column is rewritten in the layout of CreateCompanyList,
        // carrying over only codes and names; no path is set for the rows.
        if (loaded && !cdsCompLib.FindField(QStringLiteral("IBDBFILE_PATH"))) {
            DataSet converted;
            CreateCompanyList(converted);
            for (cdsCompLib.First(); !cdsCompLib.Eof(); cdsCompLib.Next()) {
                converted.Append();
                converted.FieldByName(QStringLiteral("COMPANY_CODE"))
                    .SetValue(cdsCompLib.FieldByName(QStringLiteral("COMPANY_CODE")).Value());
                converted.FieldByName(QStringLiteral("COMPANY_NAME"))
                    .SetValue(cdsCompLib.FieldByName(QStringLiteral("COMPANY_NAME")).Value());
                converted.Post();
            }
            SaveCompanyList(converted);
        }
    } else {
        CreateCompanyList(cdsCompLib);
        SaveCompanyList(cdsCompLib);
    }
    cdsCompLib.SetIndexFieldNames(QStringLiteral("COMPANY_NAME"));

    ReadLocalSetting(CompanyValueName, QString(), CurrentCompCode);
    cxCBCompanyCode->clear();
    int chosen = -1;
    for (cdsCompLib.First(); !cdsCompLib.Eof(); cdsCompLib.Next()) {
        const QString code = cdsCompLib.FieldByName(QStringLiteral("COMPANY_CODE")).AsString();
        cxCBCompanyCode->addItem(cdsCompLib.FieldByName(QStringLiteral("COMPANY_NAME")).AsString(), code);
        // The first code that starts with the saved one is chosen: a saved 01 would pick 01 or
        // 012, whichever comes first by name. An empty saved code is ruled out, because every
        // string starts with the empty one; then the first company is shown.
        if (chosen < 0 && !CurrentCompCode.isEmpty() && code.startsWith(CurrentCompCode))
            chosen = cxCBCompanyCode->count() - 1;
    }
    if (cxCBCompanyCode->count() > 0)
        cxCBCompanyCode->setCurrentIndex(chosen < 0 ? 0 : chosen);

    // Connected once only, since a second connection would set the rights twice at each focus
    // change. activeHookAttached_ turns the hook off without disconnecting it, as CancelBBtnClick
    // does.
    if (!activeHookConnected_) {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *) {
            if (activeHookAttached_)
                SetAccessValues(QApplication::activeWindow());
        });
        activeHookConnected_ = true;
    }
    activeHookAttached_ = true;
}

void TPasswordForm::FormShow() {
    cxCBCompanyCode->setEnabled(CanChangeCompany);
    // mid(8) cuts the word Version and its space from the label: Version 1.2.3 gives 1.2.3. The
    // prefix in FormCreate and this number must change together.
    setWindowTitle(QGuiApplication::applicationDisplayName() + QLatin1Char(' ') + lblVersion->text().mid(8));
    PasswordEdit->clear();
    DateMEdit->setDate(QDate::currentDate());
    if (!UserIDEdit->text().isEmpty())
        PasswordEdit->setFocus();
    else
        UserIDEdit->setFocus();
    QString savePwd;
    ReadLocalSetting(QStringLiteral("SavePwd"), QStringLiteral("N"), savePwd);
    cbSavePassword->setChecked(savePwd == QLatin1String("Y"));
    if (cbSavePassword->isChecked()) {
        QString stored;
        ReadLocalSetting(QStringLiteral("Pwd"), QString(), stored);
        PasswordEdit->setText(DecryptSecret(stored));
        if (!UserIDEdit->text().isEmpty() && !PasswordEdit->text().isEmpty())
            OKBBtn->setFocus();
    }
    // Comes after the remembered values so that it wipes them in a web session. The cleared box
    // also makes Authenticate store N and an empty password.
    if (WebRemoting::isActive()) {
        UserIDEdit->clear();
        PasswordEdit->clear();
        cbSavePassword->setChecked(false);
        cbSavePassword->hide();
        UserIDEdit->setFocus();
    }
    btnSettings->setVisible(bool(ShowServerSettingsHandler));
}

void TPasswordForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
}

// Runs the dialog and answers whether somebody signed in. The last user goes in before FormShow,
// which chooses the focus by whether the ID is empty.
bool TPasswordForm::UserEntry(const QString &PCode, const QString &DefUser, const QString &DefPassword) {
    RightsPkgCode = PCode;
    UserIDEdit->setText(GetLastUser());
    FormActivate();
    FormShow();
    const bool ok = ExecModal(*this) == QDialog::Accepted;
    if (ok) {
        if (!cdsUser.Active())
            User.Reopen();
        WriteLocalSetting(QStringLiteral("LastUser"), UserIDEdit->text());
        WorkingDate = DateMEdit->date();
        if (CurrentUserID.isEmpty())
            CurrentUserID = cdsUser.FieldByName(QStringLiteral("USERID")).AsString();
        else
            cdsUser.Locate(QStringLiteral("USERID"), CurrentUserID);
        // Worked out here and not through askAbout, which would skip it when the package has not
        // changed although the user has.
        CurrentGroupID = GetGroupID(RightsPkgCode, CurrentUserID);
        IsAdminUser =
            CurrentGroupID == QLatin1String("ADMINISTRATOR") || CurrentUserID == QLatin1String("DBA");
    }
    return ok;
}

void TPasswordForm::OKBBtnClick() {
    Timer1.stop();
    OKBBtn->setEnabled(false);
    CurrentUserID = UserIDEdit->text().trimmed().toUpper();
    CurrentCompCode = cxCBCompanyCode->currentData().toString();
    bool ok = false;
    if (CurrentCompCode.isEmpty()) {
        MessageDlg(NoCompanyChosenMessage, mtInformation, mbOK);
    } else {
        // Only a row with a stored path changes DatabaseLocation; a list without the column or an
        // empty path leaves the location already set. This must come before Authenticate, which
        // opens the database there.
        if (cdsCompLib.Active() && cdsCompLib.Locate(QStringLiteral("COMPANY_CODE"), CurrentCompCode) &&
            cdsCompLib.FindField(QStringLiteral("IBDBFILE_PATH")) &&
            !cdsCompLib.FieldByName(QStringLiteral("IBDBFILE_PATH")).AsString().isEmpty())
            DatabaseLocation =
                SysFiles::toLocalPath(cdsCompLib.FieldByName(QStringLiteral("IBDBFILE_PATH")).AsString());
        LastSetAliasError.clear();
        LastSetAliasHeld = false;
        ok = Authenticate(true);
        // The order matters: a held database also fills LastSetAliasError, so the more exact
        // message is tried first.
        if (!ok && LastSetAliasHeld) {
            MessageDlg(CompanyHeldMessage(cxCBCompanyCode->currentText()), mtError, mbOK);
        } else if (!ok && !LastSetAliasError.isEmpty()) {
            // A database that cannot be opened is not a wrong password: say which, and do not count it.
            MessageDlg(CompanyDatabaseMissingMessage.arg(
                           CompanyDatabasePath(DatabaseLocation, CurrentCompCode), LastSetAliasError),
                       mtError, mbOK);
        } else if (!ok) {
            ++LoginFailures;
            MessageDlg(LoginIncorrectMessage, mtInformation, mbOK);
            UserIDEdit->setFocus();
            // Greater than 3 means that the fourth refusal shows the second message and closes the
            // dialog.
            if (LoginFailures > 3) {
                MessageDlg(LoginFailedMessage, mtInformation, mbOK);
                done(QDialog::Rejected);
            }
        }
    }
    if (ok)
        done(QDialog::Accepted);
    QString year;
    // The year saved for this user wins if it is all digits, such as 12. Otherwise the last year
    // is read from the database, and only after a sign-in, because only then is the database known
    // to be open.
    ReadLocalSubkeySetting(QStringLiteral("FinancialYear"), CurrentUserID, QString(), year);
    if (!year.isEmpty() && IsAllDigits(year)) {
        CurrentFinYrCode = year.toInt();
    } else if (ok) {
        try {
            CurrentFinYrCode = GetLastFinYearCode();
        } catch (const DbError &) {
            // The session open reads the year again and reports a database that cannot be read.
        }
    }
    OKBBtn->setEnabled(true);
}

// Opens the company database, loads the lists and fills the session from the user's row. With
// CheckPassword false, finding the user is enough, so the caller must have checked the password
// already.
bool TPasswordForm::Authenticate(bool CheckPassword) {
    if (!SetAliasHandler || !SetAliasHandler())
        return false;
    User.Reopen();
    GroupDet.Reopen();
    Grant.Reopen();
    const bool found = cdsUser.Locate(QStringLiteral("USERID"), CurrentUserID);
    bool result = found;
    if (CheckPassword)
        result = found && VerifyUserPassword(PasswordEdit->text().trimmed(),
                                             cdsUser.FieldByName(QStringLiteral("UPASSWORD")).AsString());
    SignInPasswordChecked = CheckPassword && result;
    if (found) {
        // A column missing from the user table reads as empty text, so the sign-in goes on with
        // defaults.
        auto text = [this](const char *name) {
            const Field *f = cdsUser.FindField(QLatin1String(name));
            return f ? f->AsString() : QString();
        };
        SessionUser = TSessionUser();
        SessionUser.DEPTCODE = text("DEPTCODE");
        SessionUser.USERNAME = text("USERNAME");
        SessionUser.EMAILADDRESS = text("EMAILADDRESS");
        SessionUser.BRANCH_CODE = text("BRANCH_CODE");
        SessionUser.MAILSERVER = text("MAILSERVER");
        SessionUser.LOGONUSING = text("LOGONUSING");
        SessionUser.LOGONPASSWORD = StoredSecretText(text("LOGONPASSWORD"));
        bool portOk = false;
        const int port = text("MAILSERVER_PORT").toInt(&portOk);
        // Empty or non-numeric text gives 25, the standard mail port; 587 stays 587.
        SessionUser.MAILSERVER_PORT = portOk ? port : 25;
        SessionUser.USE_MAILCLIENT = text("USE_MAILCLIENT");
        SessionUser.USE_DROPBOX = text("USE_DROPBOX") == QLatin1String("Y");
        SessionUser.USE_GOOGLEDRIVE = text("USE_GOOGLEDRIVE") == QLatin1String("Y");
        SessionUser.USE_ONEDRIVE = text("USE_ONEDRIVE") == QLatin1String("Y");
        CurrentUserName = SessionUser.USERNAME;
        UserBranchCode = SessionUser.BRANCH_CODE;
        UserDeptCode = SessionUser.DEPTCODE;
    }
    if (cbSavePassword->isChecked()) {
        WriteLocalSetting(QStringLiteral("SavePwd"), QStringLiteral("Y"));
        // Without a password check the stored password stays as it is, since the field need not
        // hold it.
        if (CheckPassword) {
            QString stored;
            try {
                stored = EncryptSecret(PasswordEdit->text().trimmed());
            } catch (const MolvoError &) {
                // Without the installation's key nothing is remembered.
            }
            WriteLocalSetting(QStringLiteral("Pwd"), stored);
        }
    } else {
        WriteLocalSetting(QStringLiteral("SavePwd"), QStringLiteral("N"));
        WriteLocalSetting(QStringLiteral("Pwd"), QString());
    }
    return result;
}

bool TPasswordForm::CompUserEntry(const QString &DataBaseName, const QString &PCode, const QString &DefUser,
                                  const QString &DefPassword) {
    RightsPkgCode = PCode;
    User.Reopen();
    GroupDet.Reopen();
    Grant.Reopen();
    UserIDEdit->setText(DefUser.toUpper() == QLatin1String("DEFAULT") ? GetLastUser() : DefUser);
    CurrentGroupID = GetGroupID(RightsPkgCode, CurrentUserID);
    IsAdminUser = CurrentGroupID == QLatin1String("ADMINISTRATOR") || CurrentUserID == QLatin1String("DBA");
    return true;
}

QString TPasswordForm::GetGroupID(const QString &nPkgCode, const QString &nUserID) {
    return ReadUserGroupId(nPkgCode, nUserID);
}

QString TPasswordForm::GetLastUser() {
    QString user;
    ReadLocalSetting(QStringLiteral("LastUser"), QString(), user);
    return user;
}

void TPasswordForm::CancelBBtnClick() {
    activeHookAttached_ = false;
    Timer1.stop();
    done(QDialog::Rejected);
}

void TPasswordForm::keyPressEvent(QKeyEvent *event) {
    // Handled here so that the default button does not take Enter from every field: in the user ID
    // it moves to the next control, as Tab does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The password is the last thing typed: Enter there signs in, as on the button.
        if (focusWidget() == OKBBtn || focusWidget() == PasswordEdit) {
            OKBBtnClick();
        } else {
            focusNextChild();
        }
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        done(QDialog::Rejected);
        return;
    }
    QDialog::keyPressEvent(event);
}

// A label has no double-click signal, so the filter installed in BuildControls catches the event.
bool TPasswordForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == cxLabel1 && event->type() == QEvent::MouseButtonDblClick) {
        cxLabel1DblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TPasswordForm::Timer1Timer() {
    if (GetIdleSeconds() > IdleLimitSeconds) {
        Timer1.stop();
        if (TerminateApplication)
            TerminateApplication();
    }
}

void TPasswordForm::SetAccessValues(QWidget *activeWindow) {
    if (!activeWindow)
        return;
    // Windows tagged below 100 leave the rights flags as they are.
    if (tagOf(activeWindow) >= 100)
        SetFormRights(tagOf(activeWindow), CurrentPkgCode);
}

// Asks for the password of the typed user in a dialog of its own and answers whether that user is
// an administrator of the chosen company. Without a user, a company or a password it gives up
// before anything is changed.
bool TPasswordForm::AdministratorSignsIn() {
    const QString user = UserIDEdit->text().trimmed().toUpper();
    const QString company = cxCBCompanyCode->currentData().toString();
    if (user.isEmpty() || company.isEmpty())
        return false;
    QString password;
    AskPassword(password);
    if (password.isEmpty())
        return false;
    const QString savedUser = CurrentUserID, savedCompany = CurrentCompCode;
    // SetAliasHandler works on the globals, so they are set for the attempt and put back when it
    // fails; after a success they stay.
    CurrentUserID = user;
    CurrentCompCode = company;
    bool ok = false;
    try {
        if (SetAliasHandler && SetAliasHandler()) {
            User.Reopen();
            // DBA needs no group; another user must be in the administrator group of the rights
            // package, or of AC when none is set.
            if (cdsUser.Locate(QStringLiteral("USERID"), user) &&
                VerifyUserPassword(password.trimmed(),
                                   cdsUser.FieldByName(QStringLiteral("UPASSWORD")).AsString()))
                ok = user == QLatin1String("DBA") ||
                     IsAdministratorGroup(user,
                                          RightsPkgCode.isEmpty() ? QStringLiteral("AC") : RightsPkgCode);
        }
    } catch (const std::exception &) {
        ok = false;
    }
    if (!ok) {
        CurrentUserID = savedUser;
        CurrentCompCode = savedCompany;
    } else {
        SignInPasswordChecked = true;
    }
    return ok;
}

void TPasswordForm::btnSettingsClick() {
    // The handler is tested first, so no password is asked for a command that cannot run.
    if (!ShowServerSettingsHandler || !AdministratorSignsIn())
        return;
    if (!ShowServerSettingsHandler())
        return;
    // The settings dialog wrote the new location into DatabaseLocation and the settings file; the chosen
    // company's row keeps it for the next sign-in.
    if (cdsCompLib.Active() &&
        cdsCompLib.Locate(QStringLiteral("COMPANY_CODE"), cxCBCompanyCode->currentData())) {
        cdsCompLib.Edit();
        cdsCompLib.FieldByName(QStringLiteral("IBDBFILE_PATH")).SetAsString(DatabaseLocation);
        cdsCompLib.Post();
        cdsCompLib.SetIndexFieldNames(QString());
        SaveCompanyList(cdsCompLib);
        cdsCompLib.SetIndexFieldNames(QStringLiteral("COMPANY_NAME"));
    }
}

void TPasswordForm::btnTeamViewerClick() {
    // Only the copy installed with the program is started; without one the download page opens.
    const QString installed = InstalledRemoteSupportProgram(SysFiles::programFolder());
    if (!installed.isEmpty()) {
        StartProgram(installed);
        return;
    }
    // Without an installed program the address comes from the login settings, and when that is
    // empty the click does nothing.
    LoadLoginSettings();
    if (!LoginSettings.RemoteSupportUrl.isEmpty())
        OpenUrl(LoginSettings.RemoteSupportUrl);
}

void TPasswordForm::cxLabel1DblClick() {
    if (UserIDEdit->text().trimmed().toUpper() != QLatin1String("DBA") || !ShowCompanySetupHandler)
        return;
    if (AdministratorSignsIn())
        ShowCompanySetupHandler();
}

void TPasswordForm::actUpgradeScriptExecute() {
    if (!ShowUpgradeScriptHandler || !AdministratorSignsIn())
        return;
    // A false from the script handler ends here; a true goes on to sign the user in with no second
    // password question.
    if (!ShowUpgradeScriptHandler())
        return;
    CurrentUserID = UserIDEdit->text().trimmed().toUpper();
    CurrentCompCode = cxCBCompanyCode->currentData().toString();
    // Authenticate(false) resets SignInPasswordChecked, so the flag can be set only after it.
    if (Authenticate(false)) {
        // AdministratorSignsIn checked the password.
        SignInPasswordChecked = true;
        done(QDialog::Accepted);
    }
}
