/*
 * Builds the user administration windows in code: a manager window that lists the users and groups
 * of one package, and the modal editors it opens for a user, a group, a group's rights and a
 * ledger filter. The manager window owns the single TUMDataModule; the editors hold a reference to
 * it, bind their controls to its data sources and so work on its current records. An editor first
 * has the module start or prepare the entry, then runs modally. OK hands the work to the module to
 * save, while Cancel, Escape and the window's close end in reject, which has the module drop it.
 * Handlers may throw, as they run inside GuardedButton or RunHandler.
 */
#include "shell/UserManager.h"

#include "platform/data/ExceptionText.h"
#include "platform/data/Field.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiTags.h"
#include "shell/ReportDelivery.h"
#include "shell/ScreenParts.h"
#include "shell/UMPassword.h"
#include "shell/WinUtils.h"
#include "shell/core/Errors.h"
#include "shell/core/Secrets.h"
#include "shell/core/SessionState.h"
#include "shell/core/StoredSecrets.h"
#include "shell/core/TextUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Creates an editor and ties it to one field of the source. The parent widget owns the result, so
// callers keep a plain pointer and never delete it; the source is attached by address and has to
// stay alive while the editor uses it.
template <class Editor>
Editor *bound(QWidget *parent, const char *name, DataSource &source, const char *field) {
    auto *e = new Editor(parent);
    e->setObjectName(QLatin1String(name));
    e->setDataSource(&source);
    e->setDataField(QLatin1String(field));
    return e;
}

// As bound, for a check box: on and off are the values the field holds for ticked and unticked,
// such as 1 and 0 for chkSSL or "Y" and "N" for the cloud boxes. They are set before the field is
// attached, so the box knows them when it first reads a record.
DBCheckBox *boundCheck(QWidget *parent, const char *name, const QString &caption, DataSource &source,
                       const char *field, const QVariant &on, const QVariant &off) {
    auto *c = new DBCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    c->setValues(on, off);
    c->setDataSource(&source);
    c->setDataField(QLatin1String(field));
    return c;
}

// A masked box that is deliberately bound to no field. Its text reaches the module only as an
// argument of SaveUser, so whoever opens the editor has to fill or clear it by hand.
QLineEdit *passwordBox(QWidget *parent, const char *name) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setEchoMode(QLineEdit::Password);
    return e;
}

// Reads from the dataset's current row, so the answer changes when the selection in a grid moves.
QString fieldText(const DataSet &ds, const char *field) {
    return ds.FieldByName(QLatin1String(field)).AsString();
}

}  // namespace

// ==== user editor
// ===========================================================================================

TUserForm::TUserForm(TUMDataModule &module, QWidget *parent) : QDialog(parent), dm(module) {
    setObjectName(QStringLiteral("TUserForm"));
    setWindowTitle(QStringLiteral("User "));
    // Every bound control below uses this one source, so the form shows whatever user record the
    // module has made current.
    DataSource &src = dm.Users.ds;
    auto *layout = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    layout->addWidget(pages);

    auto *user = new QWidget(pages);
    auto *uf = new QFormLayout(user);
    edtUserID = bound<DBTextEdit>(user, "edtUserID", src, "USERID");
    edtUserID->setUpperCase(true);
    edtUserName = bound<DBTextEdit>(user, "edtUserName", src, "USERNAME");
    edtPassword = passwordBox(user, "edtPassword");
    // Lets eventFilter see the focus leave this box, which is when the length is checked.
    edtPassword->installEventFilter(this);
    edtConfirm = passwordBox(user, "edtConfirm");
    btnGenerate = GuardedButton(user, "btnGenerate", QStringLiteral("Generate Password"),
                                [this] { btnGenerateClick(); });
    uf->addRow(QStringLiteral("User ID"), edtUserID);
    uf->addRow(QStringLiteral("User Name"), edtUserName);
    uf->addRow(QStringLiteral("Password"), edtPassword);
    uf->addRow(QStringLiteral("Confirm Password"), edtConfirm);
    uf->addRow(QString(), btnGenerate);
    pages->addTab(user, QStringLiteral("User"));

    auto *mail = new QWidget(pages);
    auto *mv = new QVBoxLayout(mail);
    rgMailClient = new DBRadioGroup(QString(), mail);
    rgMailClient->setObjectName(QStringLiteral("rgMailClient"));
    rgMailClient->setDataSource(&src);
    rgMailClient->setDataField(QStringLiteral("USE_MAILCLIENT"));
    // These letters are what USE_MAILCLIENT stores, and ApplyMailLayout compares against them; a
    // new or changed letter has to be matched there too.
    rgMailClient->addItem(QStringLiteral("Local Email Client"), QStringLiteral("Y"));
    rgMailClient->addItem(QStringLiteral("Via SMTP"), QStringLiteral("N"));
    rgMailClient->addItem(QStringLiteral("Office 365"), QStringLiteral("O"));
    mv->addWidget(rgMailClient);
    grpAddress = new QGroupBox(mail);
    auto *af = new QFormLayout(grpAddress);
    edtEmail = bound<DBTextEdit>(grpAddress, "edtEmail", src, "EMAILADDRESS");
    edtMailPassword = passwordBox(grpAddress, "edtMailPassword");
    af->addRow(QStringLiteral("Email Address"), edtEmail);
    af->addRow(QStringLiteral("Password"), edtMailPassword);
    mv->addWidget(grpAddress);
    grpServer = new QGroupBox(mail);
    auto *sf = new QFormLayout(grpServer);
    edtServer = bound<DBTextEdit>(grpServer, "edtServer", src, "MAILSERVER");
    edtLogonUsing = bound<DBTextEdit>(grpServer, "edtLogonUsing", src, "LOGONUSING");
    chkSSL = boundCheck(grpServer, "chkSSL", QStringLiteral("Use SSL to connect"), src,
                        "AUTHENTICATIONREQUIRED", 1, 0);
    edtPort = bound<DBSpinEdit>(grpServer, "edtPort", src, "MAILSERVER_PORT");
    edtPort->setDecimals(0);
    edtPort->setRange(0, 999999);  // a port beyond the range is typed whole and refused on save, not cut
    sf->addRow(QStringLiteral("Outgoing Server (SMTP)"), edtServer);
    sf->addRow(QStringLiteral("Mail Server User"), edtLogonUsing);
    sf->addRow(QString(), chkSSL);
    sf->addRow(QStringLiteral("Mail Server Port"), edtPort);
    mv->addWidget(grpServer);
    mv->addStretch(1);
    pages->addTab(mail, QStringLiteral("Email Settings"));
    // The layout follows the choice as soon as it is made.
    userLink_.onEvent = [this](DataEvent event, Field *field) {
        // Only a change of USE_MAILCLIENT itself lays the page out again. Events that carry no
        // field, or another one, are passed over; showEvent does the layout for the record the
        // dialog opens with.
        if (event == DataEvent::RecordChanged && field &&
            field->FieldName() == QLatin1String("USE_MAILCLIENT"))
            ApplyMailLayout();
    };
    // Attached after the handler is in place, so nothing the link reports from here on is missed.
    userLink_.SetSource(&src);
    // The clicked signal comes from the user's action and not from loading a record, so opening a
    // user never alters the port. Ticking the box moves a port such as 25 to 587 but leaves 465
    // and 587 alone; unticking it leaves the port as it is. The box is committed first, so its own
    // value is in the record before the port changes.
    connect(chkSSL, &QCheckBox::clicked, this, [this](bool on) {
        RunHandler([&] {
            chkSSL->commit();
            Field *port = edtPort->field();
            if (on && port && port->AsInteger() != 465 && port->AsInteger() != 587)
                port->SetAsInteger(587);
        });
    });

    auto *signature = new QWidget(pages);
    auto *sv = new QVBoxLayout(signature);
    imgSignature = bound<DBImage>(signature, "imgSignature", src, "SIGNATURE");
    btnClearSignature = GuardedButton(signature, "btnClearSignature", QStringLiteral("Clear"), [this] {
        // The record is put into edit state before the emptied picture is committed to SIGNATURE.
        dm.EditUser();
        imgSignature->clearImage();
        imgSignature->commit();
    });
    sv->addWidget(imgSignature, 1);
    sv->addWidget(btnClearSignature);
    pages->addTab(signature, QStringLiteral("Signature"));

    auto *dept = new QWidget(pages);
    auto *df = new QFormLayout(dept);
    edtDeptCode = bound<DBTextEdit>(dept, "edtDeptCode", src, "DEPTCODE");
    edtDeptCode->setUpperCase(true);
    lblDept = new QLabel(QStringLiteral("Department"), dept);
    df->addRow(lblDept, edtDeptCode);
    pages->addTab(dept, QStringLiteral("Department"));

    auto *branch = new QWidget(pages);
    auto *bf = new QFormLayout(branch);
    lcbBranch = bound<DBLookupCombo>(branch, "lcbBranch", src, "BRANCH_CODE");
    // The field keeps the branch code while the list offers name and code together. showEvent
    // reloads the list, so branches added meanwhile appear at the next opening.
    lcbBranch->setListSource(&dm.fdqBranch, QStringLiteral("BRANCH_CODE"),
                             QStringLiteral("BRANCH_NAME;BRANCH_CODE"));
    bf->addRow(QStringLiteral("Branch"), lcbBranch);
    pages->addTab(branch, QStringLiteral("Branch"));

    auto *cloud = new QWidget(pages);
    auto *cv = new QVBoxLayout(cloud);
    chkDropbox = boundCheck(cloud, "chkDropbox", QStringLiteral("Dropbox"), src, "USE_DROPBOX", "Y", "N");
    chkGoogleDrive =
        boundCheck(cloud, "chkGoogleDrive", QStringLiteral("Google Drive"), src, "USE_GOOGLEDRIVE", "Y", "N");
    chkOneDrive = boundCheck(cloud, "chkOneDrive", QStringLiteral("OneDrive"), src, "USE_ONEDRIVE", "Y", "N");
    for (QWidget *w : {static_cast<QWidget *>(chkDropbox), static_cast<QWidget *>(chkGoogleDrive),
                       static_cast<QWidget *>(chkOneDrive)})
        cv->addWidget(w);
    cv->addStretch(1);
    pages->addTab(cloud, QStringLiteral("Cloud Storage"));

    auto *buttons = new QHBoxLayout;
    btnOk = GuardedButton(this, "btnOk", QStringLiteral("Ok"), [this] { btnOkClick(); });
    btnOk->setDefault(true);
    btnCancel = GuardedButton(this, "btnCancel", QStringLiteral("Cancel"), [this] { btnCancelClick(); });
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
}

// Opens the editor on a new record. The id can be typed here, in contrast to EditUser. The three
// password boxes are cleared by hand because no field feeds them, and the record is started before
// the dialog runs, so an error in dm.NewUser means that no dialog appears.
void TUserForm::NewUser() {
    edtUserID->setEnabled(true);
    edtPassword->clear();
    edtConfirm->clear();
    edtMailPassword->clear();
    dm.NewUser();
    edtUserID->setFocus();
    ExecModal(*this);
}

// Opens the editor on the current user; with an empty list there is none and nothing happens. The
// id is locked, since this path changes an existing user and must not rename it.
void TUserForm::EditUser() {
    if (dm.cdsUsers.IsEmpty())
        return;
    dm.EditUser();
    edtUserID->setEnabled(false);
    // The stored password is a hash and cannot be shown, so a fixed placeholder stands for it.
    // Both boxes get the same text and therefore agree when the user leaves them untouched.
    edtPassword->setText(PasswordPlaceholder);
    edtConfirm->setText(PasswordPlaceholder);
    edtMailPassword->setText(dm.MailPasswordShown());
    edtUserName->setFocus();
    ExecModal(*this);
}

// Runs at each showing, when the record is already current. The department can be changed only by
// an administrator. Inside the handler the branch data is reopened before the combo reloads its
// list from it, and the mail page is laid out last.
void TUserForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    lblDept->setEnabled(dm.IsAdmin());
    edtDeptCode->setEnabled(dm.IsAdmin());
    RunHandler([this] {
        dm.Branch.Reopen();
        lcbBranch->reloadList();
        ApplyMailLayout();
    });
}

// Fits the mail page to USE_MAILCLIENT. "N" shows both the address and the server box, "O" only
// the address box, "Y" neither; an empty value is treated like "O". Editors in a hidden box are
// made read-only as well, except the port and the SSL box, which are covered by disabling their
// group.
void TUserForm::ApplyMailLayout() {
    // With the dataset closed the field is not read at all; the empty text then leaves the server
    // box hidden and the address box shown.
    const QString how = dm.cdsUsers.Active() ? fieldText(dm.cdsUsers, "USE_MAILCLIENT") : QString();
    const bool smtp = how == QLatin1String("N");
    grpServer->setVisible(smtp);
    grpServer->setEnabled(smtp);
    for (DBTextEdit *e : {edtServer, edtLogonUsing}) e->setReadOnly(!smtp);
    grpAddress->setVisible(how != QLatin1String("Y"));
    edtEmail->setReadOnly(how == QLatin1String("Y"));
    edtMailPassword->setReadOnly(how == QLatin1String("Y"));
}

// Checks the length when the focus leaves the password box: 18 characters pass, 19 bring the
// warning and send the focus back, with the text left uncut. The event still goes on to the base
// class, so the box handles its loss of focus as usual.
bool TUserForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == edtPassword && event->type() == QEvent::FocusOut && edtPassword->text().size() > 18) {
        MessageDlg(QStringLiteral("Only Maximum of 18 characters allowed."), mtWarning, mbOK);
        edtPassword->setFocus();
    }
    return QDialog::eventFilter(watched, event);
}

void TUserForm::btnGenerateClick() {
    if (MessageDlgCaption(QStringLiteral("Confirm"),
                          QStringLiteral("Are you sure you want to generate a new password?"), mtConfirmation,
                          mbYesNo, mbNo) != mrYes)
        return;
    // Puts the record into edit state although no field changes here; the new password stays in
    // its box until btnOkClick passes it to SaveUser.
    dm.EditUser();
    QString password;
    RandomPassword(10, 4, password);
    edtPassword->setText(password);
    // Masking comes back on every way out: btnOkClick restores it after a save, and reject does so
    // otherwise.
    edtPassword->setEchoMode(QLineEdit::Normal);  // the user reads it once and types it again
    edtConfirm->clear();
}

// Saves the entry and closes the editor. The control being typed in may not have written its text
// yet, so CommitEditors has to come before the id is read from the record. An id of blanks alone
// counts as missing, and the throw leaves the dialog open because accept is not reached.
void TUserForm::btnOkClick() {
    CommitEditors(this);
    if (fieldText(dm.cdsUsers, "USERID").trimmed().isEmpty()) {
        edtUserID->setFocus();
        throw InitError(QStringLiteral("Please enter UserID!"));
    }
    try {
        // The three passwords travel as arguments because their boxes are bound to no field.
        dm.SaveUser(edtPassword->text(), edtConfirm->text(), edtMailPassword->text());
    } catch (const InitError &e) {
        // isHidden asks whether ApplyMailLayout hid the server box itself. isVisible would also be
        // false whenever another tab is in front, and the jump to the port would then be left out
        // just when it is needed.
        if (e.message() == MailPortRangeMessage && !grpServer->isHidden()) {
            // The group box sits directly on the mail tab, so its parent is the page to bring
            // forward.
            pages->setCurrentWidget(grpServer->parentWidget());
            edtPort->setFocus();
        }
        throw;  // the editor stays open on a refusal of the entry
    } catch (const std::exception &e) {
        // An error other than a refused entry ends the editing: it is shown, and reject then drops
        // the entry and closes the dialog.
        MessageDlg(QStringLiteral("Error: %1").arg(exceptionText(e)), mtError, mbOK);
        reject();
        return;
    }
    // When users edit their own record, the mail values of the running session are replaced as
    // well, so they apply without a new sign-in. The ids are compared without regard to case. The
    // values are read after SaveUser, so they are the ones the record holds after saving.
    if (fieldText(dm.cdsUsers, "USERID").compare(CurrentUserID, Qt::CaseInsensitive) == 0) {
        SessionUser.EMAILADDRESS = fieldText(dm.cdsUsers, "EMAILADDRESS");
        SessionUser.MAILSERVER = fieldText(dm.cdsUsers, "MAILSERVER");
        SessionUser.LOGONUSING = fieldText(dm.cdsUsers, "LOGONUSING");
        // Mail passwords are stored encrypted, while the session keeps the text that
        // StoredSecretText returns.
        SessionUser.LOGONPASSWORD = StoredSecretText(fieldText(dm.cdsUsers, "LOGONPASSWORD"));
        SessionUser.MAILSERVER_PORT = dm.cdsUsers.FieldByName(QStringLiteral("MAILSERVER_PORT")).AsInteger();
        SessionUser.USE_MAILCLIENT = fieldText(dm.cdsUsers, "USE_MAILCLIENT");
    }
    edtPassword->setEchoMode(QLineEdit::Password);
    accept();
}

void TUserForm::btnCancelClick() {
    reject();
}

// Escape and the window's close go as Cancel does: the half-made entry is dropped, not left in the list.
void TUserForm::reject() {
    // Wrapped in RunHandler so that an error while cancelling does not keep the dialog from
    // closing. btnOkClick also comes through here after a failed save.
    RunHandler([this] { dm.CancelUser(); });
    edtPassword->setEchoMode(QLineEdit::Password);
    QDialog::reject();
}

// ==== group editor
// ==========================================================================================

TGroupForm::TGroupForm(TUMDataModule &module, QWidget *parent) : QDialog(parent), dm(module) {
    setObjectName(QStringLiteral("TGroupForm"));
    setWindowTitle(QStringLiteral("Group entry"));
    // The group's own fields come from GroupMas and the member grid from GroupDet, so one dialog
    // edits a master record together with its detail rows.
    DataSource &src = dm.GroupMas.ds;
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtGroupID = bound<DBTextEdit>(this, "edtGroupID", src, "GROUPID");
    edtGroupID->setUpperCase(true);
    edtGroupName = bound<DBTextEdit>(this, "edtGroupName", src, "GROUPNAME");
    chkUserwiseFilter =
        boundCheck(this, "chkUserwiseFilter", QStringLiteral("User-wise Filter for Transactions"), src,
                   "USERWISE_FILTER", "Y", "N");
    form->addRow(QStringLiteral("Group ID"), edtGroupID);
    form->addRow(QStringLiteral("Group Name"), edtGroupName);
    form->addRow(QString(), chkUserwiseFilter);
    layout->addLayout(form);
    auto *lists = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Users not in the group"), this));
    // This list is not bound to any data. FillUsers loads it, and btnAddClick and btnRemoveClick
    // keep it in step with the member grid by moving names across.
    lstUsers = new QListWidget(this);
    lstUsers->setObjectName(QStringLiteral("lstUsers"));
    left->addWidget(lstUsers);
    lists->addLayout(left);
    auto *middle = new QVBoxLayout;
    btnAdd = GuardedButton(this, "btnAdd", QStringLiteral("Add >>"), [this] { btnAddClick(); });
    btnRemove = GuardedButton(this, "btnRemove", QStringLiteral("<< Remove"), [this] { btnRemoveClick(); });
    middle->addStretch(1);
    middle->addWidget(btnAdd);
    middle->addWidget(btnRemove);
    middle->addStretch(1);
    lists->addLayout(middle);
    grdMembers = new DataGrid(this);
    grdMembers->setObjectName(QStringLiteral("grdMembers"));
    grdMembers->setDataSource(&dm.GroupDet.ds);
    // Read-only, so membership changes only through the Add and Remove buttons and the left list
    // stays in step.
    grdMembers->addColumn(QStringLiteral("USERID"), QStringLiteral("Users in the group")).readOnly = true;
    lists->addWidget(grdMembers);
    layout->addLayout(lists);
    auto *buttons = new QHBoxLayout;
    btnOk = GuardedButton(this, "btnOk", QStringLiteral("OK"), [this] { btnOkClick(); });
    btnCancel = GuardedButton(this, "btnCancel", QStringLiteral("Cancel"), [this] { btnCancelClick(); });
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
}

// Enter in the group's own fields moves on to the next, as everywhere; it clicks no button.
void TGroupForm::keyPressEvent(QKeyEvent *event) {
    const QWidget *focus = focusWidget();
    // Qt reports the main Enter key and the one on the keypad as two different keys, so both are
    // tested.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (focus == edtGroupID || focus == edtGroupName || focus == chkUserwiseFilter)) {
        focusNextChild();
        return;
    }
    // The other keys have to reach QDialog; Escape, for one, becomes the call to reject that drops
    // the entry.
    QDialog::keyPressEvent(event);
}

// Must run after dm.NewGroup or dm.EditGroup, because it asks the record's state: the id can be
// typed only while the group is being inserted.
void TGroupForm::FillUsers() {
    lstUsers->clear();
    lstUsers->addItems(dm.UsersWithoutGroup());
    edtGroupID->setEnabled(dm.cdsGroupMas.State() == DataSetState::Insert);
}

void TGroupForm::newGroup() {
    dm.NewGroup();
    FillUsers();
    ExecModal(*this);
}

// Opens the editor on the current group and does nothing when the list is empty. The module enters
// edit state before FillUsers looks at it.
void TGroupForm::EditGroup() {
    if (dm.cdsGroupMas.IsEmpty())
        return;
    dm.EditGroup();
    FillUsers();
    ExecModal(*this);
}

// Moves the selected user into the group. The group's fields are committed first, so a freshly
// typed id is in the record when the member is added. After that the id is locked, since a member
// has now been entered under it.
void TGroupForm::btnAddClick() {
    QListWidgetItem *item = lstUsers->currentItem();
    if (!item)
        return;
    CommitEditors(this);
    dm.AddMember(item->text());
    edtGroupID->setEnabled(false);
    // takeItem hands the item over to the caller, hence the delete. It comes after AddMember, so
    // when that throws the name stays in the list.
    delete lstUsers->takeItem(lstUsers->row(item));
}

void TGroupForm::btnRemoveClick() {
    if (dm.cdsGroupDet.IsEmpty())
        return;
    // The name is read before the removal, because afterwards the current row is a different one
    // or none.
    const QString user = fieldText(dm.cdsGroupDet, "USERID");
    dm.RemoveMember();
    lstUsers->addItem(user);
}

// SaveGroup may throw; accept is then not reached and the dialog stays open with the entry.
void TGroupForm::btnOkClick() {
    CommitEditors(this);
    dm.SaveGroup();
    accept();
}

void TGroupForm::btnCancelClick() {
    reject();
}

void TGroupForm::reject() {
    // As in the user editor, an error while cancelling must not keep the dialog open.
    RunHandler([this] { dm.CancelGroup(); });
    QDialog::reject();
}

// ==== grant editor
// ==========================================================================================

namespace {
// One tab of the grant editor: which screens it covers and which of the five rights it offers. All
// tabs share one grid and one row of boxes, which SetPage relabels from this record.
struct GrantPage {
    const char *caption;
    // A dataset filter with exclusive bounds: "FORMNO>100 AND FORMNO<300" takes 101 to 299. The
    // same text limits both the grid and "Grant to all", so the two cover the same rows.
    const char *filter;
    // Column captions of CANADD, CANEDIT, CANDELETE, CANPRINT, CANVIEW; empty: the column is hidden.
    const char *columns[5];
    // "Grant to all" boxes New, Edit, Delete, Print, View: caption, empty when hidden.
    const char *boxes[5];
};
// Positions matter: SetPage treats index 2 and above specially, and GrantShow hides index 4, so
// moving an entry means changing those tests. A right can go by another name on another tab;
// CANDELETE appears as "Cancel" under Transactions, and CANADD as "Post" under Others.
const GrantPage kPages[] = {
    {"Masters",
     "FORMNO>100 AND FORMNO<300",
     {"New", "Edit", "Delete", "", "View"},
     {"New", "Edit", "Delete", "", "View"}},
    {"Transactions",
     "FORMNO>20000000",
     {"New", "Edit", "Cancel", "Preview", "View"},
     {"New", "Edit", "Cancel", "Preview", "View"}},
    {"Reports", "FORMNO>300 AND FORMNO<400", {"", "", "", "Print", "View"}, {"", "", "", "Print", "View"}},
    {"Others",
     "(FORMNO>400 AND FORMNO<500) OR (FORMNO>600 AND FORMNO<700)",
     {"Post", "", "", "", "View"},
     {"Post", "", "", "", "View"}},
    {"Tools", "FORMNO>500 AND FORMNO<600", {"", "", "", "", "View"}, {"", "", "", "", "View"}},
};
// The order has to match the columns and boxes arrays of GrantPage and the box array in SetPage,
// as all of them are walked with one index.
const char *const kRightColumns[5] = {"CANADD", "CANEDIT", "CANDELETE", "CANPRINT", "CANVIEW"};
}  // namespace

TGrantForm::TGrantForm(TUMDataModule &module, QWidget *parent) : QDialog(parent), dm(module) {
    setObjectName(QStringLiteral("TGrantForm"));
    setWindowTitle(QStringLiteral("Grant privileges"));
    auto *layout = new QVBoxLayout(this);
    lblGroup = new QLabel(this);
    layout->addWidget(lblGroup);
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    // The tab pages stay empty and serve only as a selector; the one grid below is filtered for
    // the chosen tab.
    for (const GrantPage &p : kPages) pages->addTab(new QWidget(pages), QLatin1String(p.caption));
    // Limits the widget to its tab strip plus a small margin, so the empty pages take no room from
    // the grid.
    pages->setMaximumHeight(pages->tabBar()->sizeHint().height() + 4);
    layout->addWidget(pages);
    grdRights = new DataGrid(this);
    grdRights->setObjectName(QStringLiteral("grdRights"));
    grdRights->setDataSource(&dm.Rights.ds);
    grdRights->addColumn(QStringLiteral("formdescription"), QStringLiteral("Module Name")).readOnly = true;
    for (const char *name : kRightColumns) {
        GridColumn &c = grdRights->addColumn(QLatin1String(name));
        // Rights are kept as 1 and 0, shown as ticks.
        c.editor = ColumnEditor::Check;
        c.checkedValue = 1;
        c.uncheckedValue = 0;
    }
    // The columns were altered directly through references, so the grid has to be told once they
    // are complete.
    grdRights->columnsChanged();
    grdRights->setEditable(true);
    // Every right of a page is in view beside the screen's name, without a sideways scroll.
    grdRights->setColumnAutoWidth(true);
    layout->addWidget(grdRights, 1);
    auto *all = new QHBoxLayout;
    chkNew = new QCheckBox(this);
    chkEdit = new QCheckBox(QStringLiteral("Edit"), this);
    chkDelete = new QCheckBox(this);
    chkPrint = new QCheckBox(this);
    chkView = new QCheckBox(QStringLiteral("View"), this);
    for (QCheckBox *c : {chkNew, chkEdit, chkDelete, chkPrint, chkView}) all->addWidget(c);
    btnGrantAll =
        GuardedButton(this, "btnGrantAll", QStringLiteral("Grant to all "), [this] { btnGrantAllClick(); });
    all->addWidget(btnGrantAll);
    all->addStretch(1);
    btnLedgerFilter = GuardedButton(this, "btnLedgerFilter", QStringLiteral("Setup Ledger Filter"),
                                    [this] { btnLedgerFilterClick(); });
    all->addWidget(btnLedgerFilter);
    layout->addLayout(all);
    auto *buttons = new QHBoxLayout;
    btnOk = GuardedButton(this, "btnOk", QStringLiteral("OK"), [this] { btnOkClick(); });
    btnCancel = GuardedButton(this, "btnCancel", QStringLiteral("Cancel"), [this] { btnCancelClick(); });
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // Connected only after the tabs are in. Adding the first tab already changes the current
    // index, and SetPage must not filter the rights before GrantShow has prepared them.
    connect(pages, &QTabWidget::currentChanged, this,
            [this](int page) { RunHandler([&] { SetPage(page); }); });
    resize(680, 460);
}

// Switches grid and boxes to one entry of kPages. The filter is taken off, replaced and put on
// again, and the boxes are unticked so that a choice made on one tab is not applied on the next.
// page_ remembers the tab for btnGrantAllClick.
void TGrantForm::SetPage(int page) {
    const GrantPage &p = kPages[page];
    page_ = page;
    dm.cdsRights.SetFiltered(false);
    QCheckBox *boxes[5] = {chkNew, chkEdit, chkDelete, chkPrint, chkView};
    for (QCheckBox *c : boxes) c->setChecked(false);
    dm.cdsRights.SetFilter(QLatin1String(p.filter));
    dm.cdsRights.SetFiltered(true);
    for (int i = 0; i < 5; ++i) {
        GridColumn *column = grdRights->columnByField(QLatin1String(kRightColumns[i]));
        // Only the first character is tested, so an empty caption hides the column. On Reports the
        // first three captions are empty, which leaves Print and View. The box of the same index
        // follows by the same rule.
        column->visible = *p.columns[i] != 0;
        column->caption = QLatin1String(p.columns[i]);
        boxes[i]->setVisible(*p.boxes[i] != 0);
        if (*p.boxes[i])
            boxes[i]->setText(QLatin1String(p.boxes[i]));
    }
    grdRights->columnsChanged();
    // Reports, others and tools have no edit column: their rows get the edit right with the rest.
    if (page >= 2)
        chkEdit->setChecked(true);
    // The ledger filter is offered only on the Reports tab of package "AC", and not for the group
    // ADMINISTRATOR.
    btnLedgerFilter->setVisible(page == 2 && dm.PkCode == QLatin1String("AC") &&
                                fieldText(dm.cdsGroupMas, "GROUPID") != QLatin1String("ADMINISTRATOR"));
}

// Prepares and runs the editor for the current group. EnsureGrantRows comes before any filtering,
// and the Tools tab is shown only for package "AC".
void TGrantForm::GrantShow() {
    lblGroup->setText(QStringLiteral("Group : ") + fieldText(dm.cdsGroupMas, "GROUPID"));
    dm.EnsureGrantRows();
    pages->setTabVisible(4, dm.PkCode == QLatin1String("AC"));
    pages->setCurrentIndex(0);
    // Called directly because setCurrentIndex sends no signal when tab 0 is already the current
    // one, and the grid would then stay unfiltered.
    SetPage(0);
    ExecModal(*this);
}

// Applies the ticked boxes to all rows of the current tab, after a confirmation because the
// settings made there are replaced. A hidden Edit box still counts: on Reports, Others and Tools
// SetPage has ticked it, so edit goes along as true.
void TGrantForm::btnGrantAllClick() {
    if (MessageDlg(
            QStringLiteral("Apply process will clear all your previous settings. Are you sure to apply?"),
            mtConfirmation, mbYesNo) != mrYes)
        return;
    TGrantAll grant;
    grant.add = chkNew->isChecked();
    grant.edit = chkEdit->isChecked();
    grant.del = chkDelete->isChecked();
    grant.print = chkPrint->isChecked();
    // Tells an unticked Print box from one the tab does not have. On Masters, for instance, print
    // is false and printHidden is true.
    grant.printHidden = chkPrint->isHidden();
    grant.view = chkView->isChecked();
    // page_ is below zero until SetPage has run; the first tab's filter is used in that case.
    dm.GrantToAll(QLatin1String(kPages[page_ < 0 ? 0 : page_].filter), grant);
}

void TGrantForm::btnOkClick() {
    try {
        dm.ApplyGrants();
    } catch (const std::exception &e) {
        MessageDlg(QStringLiteral("Error: %1").arg(exceptionText(e)), mtError, mbOK);
    }
    // The dataset belongs to the module and lives on after this dialog, so the tab's filter must
    // not stay on it.
    dm.cdsRights.SetFiltered(false);
    accept();
}

void TGrantForm::btnCancelClick() {
    reject();
}

// Cancel, Escape and the window's close meet here: the changed rights are dropped and the tab's
// filter is taken off the shared dataset.
void TGrantForm::reject() {
    RunHandler([this] {
        dm.CancelGrants();
        dm.cdsRights.SetFiltered(false);
    });
    QDialog::reject();
}

void TGrantForm::btnLedgerFilterClick() {
    // The constructor opens the filter's data, so an error there comes up before any dialog is
    // shown.
    TLedgerFilterForm filter(dm, this);
    ExecModal(filter);
}

// ==== ledger filter
// =========================================================================================

TLedgerFilterForm::TLedgerFilterForm(TUMDataModule &module, QWidget *parent) : QDialog(parent), dm(module) {
    setObjectName(QStringLiteral("TLedgerFilterForm"));
    setWindowTitle(QStringLiteral("Ledger Filter"));
    // Opened before the grids are attached, so they find their data ready. The filter belongs to
    // the group that is current in the manager window, whose id and name form the heading.
    dm.OpenLedgerFilter();
    auto *layout = new QVBoxLayout(this);
    auto *head = new QLabel(
        fieldText(dm.cdsGroupMas, "GROUPID") + QStringLiteral("  ") + fieldText(dm.cdsGroupMas, "GROUPNAME"),
        this);
    layout->addWidget(head);
    auto *grids = new QHBoxLayout;
    grdAvailable = new DataGrid(this);
    grdAvailable->setObjectName(QStringLiteral("grdAvailable"));
    grdAvailable->setDataSource(&dm.AcLevel3.ds);
    grdAvailable->addColumn(QStringLiteral("L3_NAME"), QStringLiteral("Account Group")).readOnly = true;
    grids->addWidget(new QLabel(QStringLiteral("Available"), this));
    grids->addWidget(grdAvailable);
    auto *middle = new QVBoxLayout;
    // Adds the account group of the grid's current row, identified by its L3_CODE. The four
    // buttons change only the module's data; the grids are bound to it and need no moving of rows
    // here.
    btnAdd = GuardedButton(this, "btnAdd", QStringLiteral("Add >"),
                           [this] { dm.AddLedgerGroup(fieldText(dm.qryAcLevel3, "L3_CODE")); });
    btnAddAll =
        GuardedButton(this, "btnAddAll", QStringLiteral("Add all>>"), [this] { dm.AddAllLedgerGroups(); });
    btnRemove = GuardedButton(this, "btnRemove", QStringLiteral("< Remove"), [this] {
        // The available list is placed on the same account group first. The code has to be read
        // before the removal, since the row that holds it is then gone; with an empty filter there
        // is nothing to look up.
        if (!dm.cdsLedgerFilter.IsEmpty())
            dm.qryAcLevel3.Locate(QStringLiteral("L3_CODE"), fieldText(dm.cdsLedgerFilter, "L3_CODE"));
        dm.RemoveLedgerGroup();
    });
    btnRemoveAll = GuardedButton(this, "btnRemoveAll", QStringLiteral("<< Remove all"),
                                 [this] { dm.RemoveAllLedgerGroups(); });
    for (QPushButton *b : {btnAdd, btnAddAll, btnRemove, btnRemoveAll}) middle->addWidget(b);
    grids->addLayout(middle);
    grdFiltered = new DataGrid(this);
    grdFiltered->setObjectName(QStringLiteral("grdFiltered"));
    grdFiltered->setDataSource(&dm.LedgerFilter.ds);
    grdFiltered->addColumn(QStringLiteral("L3_NAME"), QStringLiteral("Filtered Accounts")).readOnly = true;
    grids->addWidget(grdFiltered);
    layout->addLayout(grids);
    auto *buttons = new QHBoxLayout;
    btnOk = GuardedButton(this, "btnOk", QStringLiteral("OK"), [this] {
        // If applying throws, accept is not reached and the dialog stays open.
        dm.ApplyLedgerFilter();
        accept();
    });
    btnCancel = GuardedButton(this, "btnCancel", QStringLiteral("Cancel"), [this] { reject(); });
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
}

void TLedgerFilterForm::reject() {
    // Drops the pending filter changes; an error in doing so does not keep the dialog from
    // closing.
    RunHandler([this] { dm.CancelLedgerFilter(); });
    QDialog::reject();
}

// ==== manager window
// ========================================================================================

TUMForm::TUMForm(QWidget *parent) : QDialog(parent), dm(std::make_unique<TUMDataModule>()) {
    setObjectName(QStringLiteral("TUMForm"));
    setWindowTitle(QStringLiteral("User Manager"));
    move(80, 80);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Package"), this));
    cbPackage = new QComboBox(this);
    cbPackage->setObjectName(QStringLiteral("cbPackage"));
    top->addWidget(cbPackage, 1);
    layout->addLayout(top);
    auto *grids = new QHBoxLayout;
    auto *users = new QVBoxLayout;
    grdUsers = new DataGrid(this);
    grdUsers->setObjectName(QStringLiteral("grdUsers"));
    grdUsers->setDataSource(&dm->Users.ds);
    grdUsers->addColumn(QStringLiteral("USERID"), QStringLiteral("User ID")).readOnly = true;
    grdUsers->addColumn(QStringLiteral("USERNAME"), QStringLiteral("User Name")).readOnly = true;
    users->addWidget(grdUsers, 1);
    auto *userButtons = new QHBoxLayout;
    // Each click builds a new editor that ends with its modal run. What was entered lives on only
    // in the module, which all editors share.
    btnNewUser = GuardedButton(this, "btnNewUser", QStringLiteral("New User"), [this] {
        TUserForm editor(*dm, this);
        editor.NewUser();
    });
    btnEditUser =
        GuardedButton(this, "btnEditUser", QStringLiteral("Edit User"), [this] { btnEditUserClick(); });
    btnDeleteUser =
        GuardedButton(this, "btnDeleteUser", QStringLiteral("Delete User"), [this] { btnDeleteUserClick(); });
    for (QPushButton *b : {btnNewUser, btnEditUser, btnDeleteUser}) userButtons->addWidget(b);
    users->addLayout(userButtons);
    grids->addLayout(users);
    auto *groups = new QVBoxLayout;
    grdGroups = new DataGrid(this);
    grdGroups->setObjectName(QStringLiteral("grdGroups"));
    grdGroups->setDataSource(&dm->GroupMas.ds);
    grdGroups->addColumn(QStringLiteral("GROUPID"), QStringLiteral("Group ID")).readOnly = true;
    grdGroups->addColumn(QStringLiteral("GROUPNAME"), QStringLiteral("Group Name")).readOnly = true;
    groups->addWidget(grdGroups, 1);
    auto *groupButtons = new QHBoxLayout;
    btnNewGroup = GuardedButton(this, "btnNewGroup", QStringLiteral("New Group"), [this] {
        TGroupForm editor(*dm, this);
        editor.newGroup();
    });
    btnEditGroup = GuardedButton(this, "btnEditGroup", QStringLiteral("Edit Group"), [this] {
        TGroupForm editor(*dm, this);
        editor.EditGroup();
    });
    btnDeleteGroup = GuardedButton(this, "btnDeleteGroup", QStringLiteral("Delete Group"),
                                   [this] { btnDeleteGroupClick(); });
    btnGroupPermission = GuardedButton(this, "btnGroupPermission", QStringLiteral("Group Permission"),
                                       [this] { btnGroupPermissionClick(); });
    for (QPushButton *b : {btnNewGroup, btnEditGroup, btnDeleteGroup, btnGroupPermission})
        groupButtons->addWidget(b);
    groups->addLayout(groupButtons);
    grids->addLayout(groups);
    layout->addLayout(grids, 1);
    auto *bottom = new QHBoxLayout;
    btnPrint = GuardedButton(this, "btnPrint", QStringLiteral("Print"), [this] { btnPrintClick(); });
    btnClose = GuardedButton(this, "btnClose", QStringLiteral("Close"), [this] { accept(); });
    bottom->addWidget(btnPrint);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);
    // A double-click takes the same way as the button, so the permission test in btnEditUserClick
    // applies to both.
    connect(grdUsers, &DataGrid::rowDoubleClicked, this,
            [this](int) { RunHandler([this] { btnEditUserClick(); }); });
    connect(grdGroups, &DataGrid::rowDoubleClicked, this, [this](int) {
        RunHandler([this] {
            // The disabled Edit Group button does not cover a double-click, so this path tests the
            // right itself.
            if (!dm->IsAdmin())
                return;
            TGroupForm editor(*dm, this);
            editor.EditGroup();
        });
    });

    // The tables are opened before the package list is read from them. Each entry shows MODULENAME
    // and carries PROGCODE as its data, which is what cbPackageChange reads.
    dm->OpenTables();
    for (dm->cdsTarven.First(); !dm->cdsTarven.Eof(); dm->cdsTarven.Next())
        cbPackage->addItem(fieldText(dm->cdsTarven, "MODULENAME"), fieldText(dm->cdsTarven, "PROGCODE"));
    // findData returns -1 for a package that is not in the list; the maximum with 0 then selects
    // the first entry.
    cbPackage->setCurrentIndex(std::max(0, cbPackage->findData(dm->PkCode)));
    // Connected after the list is filled and placed, so that building it does not switch the
    // package.
    connect(cbPackage, &QComboBox::currentIndexChanged, this,
            [this](int) { RunHandler([this] { cbPackageChange(); }); });
    ApplyAdminState();
    // Depends on the user's standing in package "AC", not on the package chosen above, so it is
    // settled once here and left out of ApplyAdminState.
    btnPrint->setVisible(IsPackageAdministrator(CurrentUserID, QStringLiteral("AC")));
}

TUMForm::~TUMForm() = default;

void TUMForm::btnPrintClick() {
    TUserRightsReport rights;
    // Shown modally, which keeps the output within this call while the local report object still
    // exists.
    OutputReport(&rights.report,
                 {.form = TReportOutput::Form::Printout, .device = ReportDevice::Screen, .modal = true});
}

// Has to be repeated after each change of package, because a user may be administrator in one and
// not in another. Edit User stays enabled for everybody; btnEditUserClick decides for each user.
void TUMForm::ApplyAdminState() {
    const bool admin = dm->IsAdmin();
    btnGroupPermission->setVisible(admin);
    // The casts give buttons and grid one common type, which the braced list needs.
    for (QWidget *w : {static_cast<QWidget *>(btnNewUser), static_cast<QWidget *>(btnNewGroup),
                       static_cast<QWidget *>(btnEditGroup), static_cast<QWidget *>(grdGroups),
                       static_cast<QWidget *>(btnDeleteUser), static_cast<QWidget *>(btnDeleteGroup)})
        w->setEnabled(admin);
}

// Skips an entry without a code and the package already open, which saves a needless reload. The
// rights are applied after SetPackage, as they depend on the new package.
void TUMForm::cbPackageChange() {
    const QString package = cbPackage->currentData().toString();
    if (package.isEmpty() || package == dm->PkCode)
        return;
    dm->SetPackage(package);
    ApplyAdminState();
}

void TUMForm::btnEditUserClick() {
    if (dm->cdsUsers.IsEmpty())
        return;
    // The right depends on the selected user, so it is tested at the click and not by disabling
    // the button.
    if (!dm->MayEditUser(fieldText(dm->cdsUsers, "USERID"))) {
        MessageDlg(NotPermittedToEditUserMessage, mtWarning, mbOK);
        return;
    }
    TUserForm editor(*dm, this);
    editor.EditUser();
}

// Works on the grid's current user; without an explicit OK the record is left alone.
void TUMForm::btnDeleteUserClick() {
    if (dm->cdsUsers.IsEmpty())
        return;
    if (MessageDlg(QStringLiteral("Delete the User!!!  Are you sure?"), mtConfirmation, mbOKCancel) != mrOk)
        return;
    dm->DeleteUser();
}

void TUMForm::btnDeleteGroupClick() {
    if (dm->cdsGroupMas.IsEmpty())
        return;
    // The administrators' group is refused before the question is asked. The comparison is exact,
    // in line with the upper-case ids that the group editor takes.
    if (fieldText(dm->cdsGroupMas, "GROUPID") == QLatin1String("ADMINISTRATOR")) {
        MessageDlg(QStringLiteral("You cannot remove this group."), mtWarning, mbOK);
        return;
    }
    if (MessageDlg(QStringLiteral("Delete this group!!!  Are you sure?"), mtConfirmation, mbOKCancel) != mrOk)
        return;
    dm->DeleteGroup();
}

void TUMForm::btnGroupPermissionClick() {
    if (dm->cdsGroupMas.IsEmpty())
        return;
    // Administrators have every right without grant rows, so there is nothing to edit for this
    // group.
    if (fieldText(dm->cdsGroupMas, "GROUPID") == QLatin1String("ADMINISTRATOR")) {
        MessageDlg(QStringLiteral("ADMINISTRATOR has full rights."), mtInformation, mbOK);
        return;
    }
    TGrantForm grants(*dm, this);
    grants.GrantShow();
}

// Opens the manager for a package and returns when it is closed. CurrentPkgCode is switched to
// PCode only while the form is being built and put back before it runs, so the rest of the program
// keeps its own package. An empty PCode keeps the current one.
void TUMForm::UserManager(const QString &PCode, int AFormNo, const QString &AFormDesc) {
    const QString saved = CurrentPkgCode;
    if (!PCode.isEmpty())
        CurrentPkgCode = PCode;
    std::unique_ptr<TUMForm> form;
    // RunHandler returns false when the constructor fails instead of letting the error out. The
    // line that restores CurrentPkgCode is therefore reached in both cases, and form is still null
    // if it failed.
    const bool made = RunHandler([&] { form = std::make_unique<TUMForm>(); });
    CurrentPkgCode = saved;
    if (!made)
        return;
    setTag(form.get(), AFormNo);
    if (!AFormDesc.isEmpty())
        form->setWindowTitle(AFormDesc);
    ExecModal(*form);
}
