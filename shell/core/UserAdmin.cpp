/*
 * Holds the user manager's data in client-side datasets over the accounts database and builds the
 * user-rights report. OpenTables fills the datasets, and the edit methods check rights and post
 * into them. applyTogether then writes what is pending in one transaction; the handlers set by
 * reportRefusals leave a refused row's text in lastRefusal, and applyTogether throws it. The
 * current row of cdsGroupMas decides whose members and grants are open. PkCode and isAdmin_ belong
 * together and are set as a pair by the constructor and SetPackage. Report data bypasses those
 * datasets: it is read straight from the database into two in-memory tables.
 */
#include "shell/core/UserAdmin.h"

#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/Errors.h"
#include "shell/core/ReportPreparation.h"
#include "shell/core/Secrets.h"
#include "shell/core/SessionReads.h"
#include "shell/core/SessionState.h"
#include "shell/core/StoredSecrets.h"
#include "shell/core/TransLog.h"

#include <QDateTime>
#include <QFile>
#include <QHash>

// Starts false, so IsAdministratorSignIn refuses everybody until a sign-in has set it.
bool SignInPasswordChecked = false;

// Matched by value: MailPasswordShown hands it out and SaveUser recognises it, so an editor must
// pass it back unchanged.
const QString PasswordPlaceholder = QStringLiteral("****************");
const QString NotPermittedToEditUserMessage = QStringLiteral("You are not permitted to edit this user data.");
const QString AdministratorOnlyMessage = QStringLiteral("Only an administrator can use this screen.");
const QString MailPortRangeMessage = QStringLiteral("The mail server port must be a number from 1 to 65535.");

namespace {

const QString kCompany = QStringLiteral("select * from COMPANY order by COMPANY_CODE");
const QString kGroups =
    QStringLiteral("select * from GROUPMAS WHERE PKGCODE = :PKGCODE ORDER BY PKGCODE, GROUPID");
const QString kMembers = QStringLiteral(
    "select * from GROUPDET where pkgcode=:pkgcode and groupid=:groupid order by PKGCODE,GROUPID,USERID");
const QString kRights = QStringLiteral(
    "select * from RIGHTS where pkgcode=:pkgcode and groupid=:groupid order by PKGCODE, GROUPID, FORMNO");
const QString kModules = QStringLiteral("select * from MODULES where pkgcode=:pkgcode order by FORMNO");
const QString kTarven = QStringLiteral("select * from TARVEN order by MODULENAME");
const QString kLedgerFilter =
    QStringLiteral("SELECT * FROM LEDGERFILTER WHERE PKGCODE=:PKGCODE AND GROUPID=:GROUPID");
const QString kAcLevel3 = QStringLiteral("SELECT L3_CODE, L3_NAME FROM ACLEVEL3 ORDER BY L3_CODE");
// Being without a group is a matter of one package: a user in a group of another package is still
// listed.
const QString kUsersWithoutGroup = QStringLiteral(
    "SELECT USERID FROM USERS WHERE USERID NOT IN (SELECT USERID FROM GROUPDET WHERE PKGCODE=:PKGCODE) "
    "ORDER BY USERID");
const QString kGroupOfUser =
    QStringLiteral("select GROUPID from GROUPDET where PKGCODE = :pkg and USERID = :uid");

const QString kAdministrator = QStringLiteral("ADMINISTRATOR");
const QString kDba = QStringLiteral("DBA");

QString text(const DataSet &ds, const char *field) {
    return ds.FieldByName(QLatin1String(field)).AsString();
}

void set(DataSet &ds, const char *field, const QVariant &value) {
    ds.FieldByName(QLatin1String(field)).SetValue(value);
}

// The refusal of the last apply of the module, in the server's words.
QString &lastRefusal() {
    // One text shared by all datasets, without a lock; this relies on the module being used from
    // the main thread only.
    static QString message;
    return message;
}

// Keeps the first refusal of an apply and ignores the text of later ones, because the message is
// set only while it is empty. Skip passes over the refused row, and applyTogether learns of it
// through the batch's error count.
void reportRefusals(DataSet &ds) {
    ds.OnReconcileError = [](DataSet &, const ReconcileError &e, UpdateKind, ReconcileAction &action) {
        if (lastRefusal().isEmpty())
            lastRefusal() =
                e.rowNotFound ? QStringLiteral("The row was changed by another user.") : e.message;
        action = ReconcileAction::Skip;
    };
}

// Applies the datasets in one transaction on the accounts connection; before() writes what goes with
// them (the log row). Nothing is written when one row is refused: the changes stay pending.
void applyTogether(std::initializer_list<DataSet *> sets,
                   const std::function<void(DbTransaction &)> &before = {}) {
    // An earlier refusal has to go first, or the handler would find the text filled and the user
    // would read the old message.
    lastRefusal().clear();
    DbTransaction tr(AcctDataConnection());
    UpdateBatch batch(tr);
    // Runs inside the same transaction and ahead of the rows; an exception thrown here leaves the
    // function before Commit is reached.
    if (before)
        before(tr);
    // The sets are applied in the order given, so the caller decides whether a group goes before
    // or after its details. A dataset that is not open is passed over.
    for (DataSet *ds : sets)
        if (ds->Active())
            batch.Apply(*ds);
    // Refused rows are counted rather than thrown, so this test after the last set is what stops a
    // partly refused save from being committed. The general text serves when no handler left a
    // message.
    if (batch.ErrorCount() > 0) {
        batch.Rollback();
        throw EMvException(lastRefusal().isEmpty() ? QStringLiteral("The changes could not be saved.")
                                                   : lastRefusal());
    }
    batch.Commit();
}

// A row still in edit is not yet among the pending changes; posting it lets the next apply include
// it.
void postPending(DataSet &ds) {
    if (ds.Active() && ds.IsEditing())
        ds.Post();
}

}  // namespace

bool IsPackageAdministrator(const QString &userId, const QString &package) {
    // DBA passes for every package without a look at the database, so he gets in even where he is
    // in no group.
    if (userId.compare(kDba, Qt::CaseInsensitive) == 0)
        return true;
    if (userId.isEmpty())
        return false;
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, kGroupOfUser);
    st.setParam(QStringLiteral("pkg"), package);
    st.setParam(QStringLiteral("uid"), userId);
    st.execute();
    // The query can return several groups for one user; a single ADMINISTRATOR among them is
    // enough. Trimming removes padding around the stored ID, which would otherwise spoil the exact
    // comparison.
    bool admin = false;
    while (st.next()) admin = admin || st.value(0).toString().trimmed() == kAdministrator;
    return admin;
}

bool IsAdministratorSignIn(const QString &package) {
    if (!SignInPasswordChecked || CurrentUserID.isEmpty())
        return false;
    try {
        return IsPackageAdministrator(CurrentUserID, package);
    } catch (const DbError &) {
        // A failed lookup counts as "not an administrator", so access is refused when the database
        // cannot answer. IsPackageAdministrator itself lets the error through.
        return false;
    }
}

void CheckAdministratorSignIn(const QString &package) {
    if (!IsAdministratorSignIn(package))
        throw UMAccessError(AdministratorOnlyMessage);
}

TUMDataModule::TUMDataModule()
    : Users(QStringLiteral("Users"), UsersListSql, UpdateMode::WhereKeyOnly),
      CompanyL(QStringLiteral("CompanyL"), kCompany, UpdateMode::WhereKeyOnly),
      GroupMas(QStringLiteral("GroupMas"), kGroups, UpdateMode::WhereKeyOnly),
      GroupDet(QStringLiteral("GroupDet"), kMembers, UpdateMode::WhereKeyOnly),
      Rights(QStringLiteral("Rights"), kRights, UpdateMode::WhereKeyOnly),
      Modules(QStringLiteral("Modules"), kModules, UpdateMode::WhereKeyOnly),
      Tarven(QStringLiteral("Tarven"), kTarven, UpdateMode::WhereKeyOnly),
      LedgerFilter(QStringLiteral("LedgerFilter"), kLedgerFilter, UpdateMode::WhereKeyOnly),
      Branch(QStringLiteral("Branch"), BranchesListSql, UpdateMode::WhereKeyOnly),
      AcLevel3(QStringLiteral("AcLevel3"), kAcLevel3, UpdateMode::WhereKeyOnly) {
    // These five only supply lists and names to the screens; no method here writes them.
    for (DataSet *ds : {&cdsCompanyL, &cdsModules, &cdsTarven, &fdqBranch, &qryAcLevel3})
        ds->SetReadOnly(true);
    // The description is looked up in cdsModules by FORMNO, so cdsModules has to hold the same
    // package as the grants.
    cdsRights.AddLookupField(QStringLiteral("formdescription"), FieldType::String, 75, &cdsModules,
                             QStringLiteral("FORMNO"), QStringLiteral("FORMNO"),
                             QStringLiteral("FORMDESCRIPTION"));
    // Works the same way with qryAcLevel3, which OpenLedgerFilter opens first if it is closed.
    cdsLedgerFilter.AddLookupField(QStringLiteral("L3_NAME"), FieldType::String, 50, &qryAcLevel3,
                                   QStringLiteral("L3_CODE"), QStringLiteral("L3_CODE"),
                                   QStringLiteral("L3_NAME"));
    for (DataSet *ds : {&cdsUsers, &cdsGroupMas, &cdsGroupDet, &cdsRights, &cdsLedgerFilter})
        reportRefusals(*ds);
    attachRules();
    // PkCode must be set before the next line, which asks for the status in that package. Without
    // a session package the module starts on AC.
    PkCode = CurrentPkgCode.isEmpty() ? QStringLiteral("AC") : CurrentPkgCode;
    isAdmin_ = IsPackageAdministrator(CurrentUserID, PkCode);
}

void TUMDataModule::attachRules() {
    cdsUsers.OnNewRecord = [](DataSet &ds) {
        set(ds, "MAILSERVER_PORT", 25);
        set(ds, "AUTHENTICATIONREQUIRED", 0);
        set(ds, "USE_MAILCLIENT", QStringLiteral("Y"));
    };
    // The stamp is the time the edit begins, not the time the row is saved.
    cdsUsers.AfterEdit = [](DataSet &ds) { set(ds, "MODIFIEDON", QDateTime::currentDateTime()); };
    // IDs are stored trimmed and in capitals: " dba " becomes "DBA".
    cdsUsers.BeforePost = [](DataSet &ds) { set(ds, "USERID", text(ds, "USERID").trimmed().toUpper()); };
    cdsGroupMas.OnNewRecord = [this](DataSet &ds) {
        set(ds, "PKGCODE", PkCode);
        set(ds, "USERWISE_FILTER", QStringLiteral("N"));
    };
    // Without the capitals a group typed as "administrator" would not equal kAdministrator, and
    // the rules for that group would pass it by.
    cdsGroupMas.BeforePost = [](DataSet &ds) { set(ds, "GROUPID", text(ds, "GROUPID").trimmed().toUpper()); };
    // The package and group come from the current group row, so AddMember has to set only the
    // USERID.
    cdsGroupDet.OnNewRecord = [this](DataSet &ds) {
        set(ds, "PKGCODE", PkCode);
        set(ds, "GROUPID", text(cdsGroupMas, "GROUPID"));
    };
    // The members and grants follow the current group, unless changes of theirs are pending.
    cdsGroupMas.AfterScroll = [this](DataSet &ds) {
        // While a group row is being typed its ID is not settled; NewGroup and SaveGroup open the
        // details themselves at the right moments.
        if (ds.IsEditing())
            return;
        for (DataSet *detail : {&cdsGroupDet, &cdsRights})
            if (detail->Active() && (detail->IsEditing() || detail->ChangeCount() > 0))
                return;
        // Compares the group ID alone, so a scroll that ends on the same group causes no new
        // queries. A change of package needs an explicit OpenGroupDetails.
        if (detailsGroup_ != currentGroup())
            OpenGroupDetails();
    };
}

void TUMDataModule::requireAdmin() const {
    if (!isAdmin_)
        throw UMAccessError(AdministratorOnlyMessage);
}

// Gives an empty ID when there is no group; OpenGroupDetails then asks for the details of a group
// with an empty ID.
QString TUMDataModule::currentGroup() const {
    if (!cdsGroupMas.Active() || cdsGroupMas.IsEmpty())
        return {};
    return text(cdsGroupMas, "GROUPID");
}

void TUMDataModule::OpenTables() {
    CompanyL.Reopen();
    Users.Reopen();
    Tarven.Reopen();
    cdsGroupMas.SetParam(QStringLiteral("PKGCODE"), PkCode);
    GroupMas.Reopen();
    cdsModules.SetParam(QStringLiteral("pkgcode"), PkCode);
    Modules.Reopen();
    AcLevel3.Reopen();
    // Needed even if the scroll handler has run: AC and IV may both start on ADMINISTRATOR, and
    // the handler, seeing the same group ID, would leave the old package's members and grants
    // open.
    OpenGroupDetails();
}

void TUMDataModule::SetPackage(const QString &package) {
    // Assigning PkCode alone would leave the administrator status of the previous package in
    // force, so the two are changed here together.
    PkCode = package;
    isAdmin_ = IsPackageAdministrator(CurrentUserID, PkCode);
    // The edit in progress is cancelled first, then the posted changes. Pending detail rows must
    // be gone before the groups reopen, because they hold back the scroll handler.
    for (DataSet *ds : {&cdsRights, &cdsGroupDet, &cdsLedgerFilter, &cdsGroupMas})
        if (ds->Active()) {
            if (ds->IsEditing())
                ds->Cancel();
            ds->CancelUpdates();
        }
    OpenTables();
}

void TUMDataModule::OpenGroupDetails() {
    const QString group = currentGroup();
    // Remembered before the datasets open, so that the scroll handler can tell whose details are
    // in view.
    detailsGroup_ = group;
    for (DataChain *chain : {&GroupDet, &Rights}) {
        chain->cds.SetParam(QStringLiteral("pkgcode"), PkCode);
        chain->cds.SetParam(QStringLiteral("groupid"), group);
        chain->Reopen();
    }
    // The handler hangs on the field of the opened dataset, so it is set again after each Reopen.
    // Rights that are null, as in header rows, stay null instead of becoming 0.
    cdsRights.FieldByName(QStringLiteral("CANVIEW")).OnChange = [](Field &f) {
        // No view: nothing else either.
        if (f.AsInteger() == 0)
            for (const char *name : {"CANADD", "CANEDIT", "CANDELETE", "CANPRINT"})
                if (!f.Owner().FieldByName(QLatin1String(name)).IsNull())
                    set(f.Owner(), name, 0);
    };
}

// ---- users
// -------------------------------------------------------------------------------------------------

bool TUMDataModule::MayEditUser(const QString &userId) const {
    const bool own = userId.compare(CurrentUserID, Qt::CaseInsensitive) == 0;
    if (userId.compare(kDba, Qt::CaseInsensitive) == 0)
        return own;
    return isAdmin_ || own;
}

void TUMDataModule::NewUser() {
    requireAdmin();
    cdsUsers.Append();
}

void TUMDataModule::EditUser() {
    if (cdsUsers.IsEmpty())
        return;
    if (!MayEditUser(text(cdsUsers, "USERID")))
        throw UMAccessError(NotPermittedToEditUserMessage);
    if (!cdsUsers.IsEditing())
        cdsUsers.Edit();
}

QString TUMDataModule::MailPasswordShown() const {
    // Only the presence of a stored value is shown; the value itself does not leave the module
    // here.
    return text(cdsUsers, "LOGONPASSWORD").isEmpty() ? QString() : PasswordPlaceholder;
}

// All checks come before Post, so a failed one leaves the row in edit with the user's input for
// correction. Passwords go into the row only as a hash or in encrypted form.
void TUMDataModule::SaveUser(const QString &password, const QString &confirmation,
                             const QString &mailPassword) {
    // Read before the row can be put in edit, since it decides both which permission is needed and
    // whether the placeholder may stand for a stored password.
    const bool inserting = cdsUsers.State() == DataSetState::Insert;
    if (inserting)
        requireAdmin();
    else if (!MayEditUser(text(cdsUsers, "USERID")))
        throw UMAccessError(NotPermittedToEditUserMessage);
    // After a refused apply the row is posted but still pending, so a second "Ok" has to put it
    // back into edit.
    if (!cdsUsers.IsEditing())
        cdsUsers.Edit();
    if (text(cdsUsers, "USERID").trimmed().isEmpty())
        throw InitError(QStringLiteral("Please enter UserID!"));
    // An empty port is accepted, while 0 and 65536 are refused. The 64-bit read matters for huge
    // input: 4294967321 cut to 32 bits would be 25 and pass.
    if (const Field &port = cdsUsers.FieldByName(QStringLiteral("MAILSERVER_PORT"));
        !port.IsNull() && (port.AsLargeInt() < 1 || port.AsLargeInt() > 65535))
        throw InitError(MailPortRangeMessage);
    // A new user has no stored password to keep, so the checks and the hash apply to him whatever
    // the box holds.
    if (password != PasswordPlaceholder || inserting) {
        if (password != confirmation)
            throw InitError(QStringLiteral("Password mismatch. Please enter again."));
        if (password.size() > 18)
            throw InitError(QStringLiteral("Only Maximum of 18 characters allowed."));
        set(cdsUsers, "UPASSWORD", HashUserPassword(password));
    }
    // IsEncryptedSecret keeps a value that is already encrypted from being encrypted a second time
    // when the placeholder comes back.
    const QString stored = text(cdsUsers, "LOGONPASSWORD");
    if (mailPassword != PasswordPlaceholder)
        set(cdsUsers, "LOGONPASSWORD", EncryptSecret(mailPassword));
    else if (!stored.isEmpty() && !IsEncryptedSecret(stored))
        set(cdsUsers, "LOGONPASSWORD", EncryptSecret(stored));
    cdsUsers.Post();
    applyTogether({&cdsUsers});
    // When users save their own row, the name held by the session follows. This waits for the
    // apply, so a refused change does not reach it.
    if (text(cdsUsers, "USERID").compare(CurrentUserID, Qt::CaseInsensitive) == 0)
        CurrentUserName = text(cdsUsers, "USERNAME");
}

void TUMDataModule::CancelUser() {
    // Cancel ends the edit in progress; CancelUpdates then drops rows posted earlier whose apply
    // was refused.
    if (cdsUsers.IsEditing())
        cdsUsers.Cancel();
    cdsUsers.CancelUpdates();
}

void TUMDataModule::DeleteUser() {
    requireAdmin();
    if (cdsUsers.IsEmpty())
        return;
    const QString user = text(cdsUsers, "USERID");
    // Both tests ignore case, so neither DBA nor the signed-in user can be removed under another
    // spelling.
    if (user.compare(kDba, Qt::CaseInsensitive) == 0 || user.compare(CurrentUserID, Qt::CaseInsensitive) == 0)
        throw InitError(QStringLiteral("You cannot remove this user."));
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, kGroupOfUser);
    st.setParam(QStringLiteral("pkg"), PkCode);
    st.setParam(QStringLiteral("uid"), user);
    st.execute();
    if (st.next())
        throw InitError(QStringLiteral("Group %1 contains this user.").arg(st.value(0).toString().trimmed()));
    // The reading transaction ends here, before applyTogether starts its own on the same
    // connection.
    st.close();
    tr.commit();
    cdsUsers.Delete();
    try {
        applyTogether({&cdsUsers});
    } catch (...) {
        // Puts the row back into the list. A refused deletion leaves the user nothing to correct,
        // and kept pending it would go out with the next save.
        cdsUsers.CancelUpdates();
        throw;
    }
    Users.Reopen();
}

// ---- groups
// ------------------------------------------------------------------------------------------------

void TUMDataModule::NewGroup() {
    requireAdmin();
    cdsGroupMas.Append();
    // A new group starts with no members and no grants, not with those of the group in view before.
    OpenGroupDetails();
}

void TUMDataModule::EditGroup() {
    requireAdmin();
    if (!cdsGroupMas.IsEmpty() && !cdsGroupMas.IsEditing())
        cdsGroupMas.Edit();
}

void TUMDataModule::SaveGroup() {
    requireAdmin();
    if (cdsGroupMas.IsEditing()) {
        if (text(cdsGroupMas, "GROUPID").trimmed().isEmpty())
            throw InitError(QStringLiteral("Group ID Must have a Value"));
        if (text(cdsGroupMas, "GROUPNAME").trimmed().isEmpty())
            throw InitError(QStringLiteral("Group Name Must have a Value"));
        // Has to be read before Post, which ends the Insert state.
        const bool inserting = cdsGroupMas.State() == DataSetState::Insert;
        cdsGroupMas.Post();
        // Until now the details were open for an empty ID. They are reopened under the posted ID
        // before EnsureGrantRows adds rows to them.
        if (inserting)
            OpenGroupDetails();
    }
    postPending(cdsGroupDet);
    EnsureGrantRows();
    // The group goes first because the member and grant rows carry its ID.
    applyTogether({&cdsGroupMas, &cdsGroupDet, &cdsRights});
    cdsRights.First();
}

void TUMDataModule::CancelGroup() {
    if (cdsGroupDet.Active() && cdsGroupDet.IsEditing())
        cdsGroupDet.Cancel();
    if (cdsGroupMas.IsEditing())
        cdsGroupMas.Cancel();
    cdsGroupMas.CancelUpdates();
    // After a cancelled insert another group is current, so its members and grants are read again.
    OpenGroupDetails();
}

void TUMDataModule::DeleteGroup() {
    requireAdmin();
    const QString group = currentGroup();
    if (group.isEmpty())
        return;
    if (group == kAdministrator)
        throw InitError(QStringLiteral("You cannot remove this group."));
    // Reads the rows as they are stored now, so members and grants added elsewhere in the meantime
    // are deleted too.
    OpenGroupDetails();
    // OpenGroupDetails does not cover the ledger filter, so it needs its own opening before its
    // rows can be deleted.
    OpenLedgerFilter();
    for (DataSet *ds : {&cdsGroupDet, &cdsRights, &cdsLedgerFilter})
        while (!ds->IsEmpty()) ds->Delete();
    // The deletion moves the cursor to another group. Deletions pending in the members or grants
    // keep the scroll handler from reopening those datasets and losing them.
    cdsGroupMas.Delete();
    try {
        // The reverse of SaveGroup's order: the rows that name the group go before the group
        // itself.
        applyTogether({&cdsGroupDet, &cdsRights, &cdsLedgerFilter, &cdsGroupMas});
    } catch (...) {
        // All four sets are restored, so the group is back on the screen with its details after a
        // refusal.
        for (DataSet *ds : {&cdsGroupDet, &cdsRights, &cdsLedgerFilter, &cdsGroupMas}) ds->CancelUpdates();
        throw;
    }
    OpenGroupDetails();
}

QStringList TUMDataModule::UsersWithoutGroup() {
    QStringList users;
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, kUsersWithoutGroup);
    st.setParam(QStringLiteral("PKGCODE"), PkCode);
    st.execute();
    while (st.next()) users << st.value(0).toString().trimmed();
    return users;
}

void TUMDataModule::AddMember(const QString &userId) {
    requireAdmin();
    if (userId.isEmpty())
        return;
    // A group still being typed is saved first, so the member row gets its final ID. This stands
    // outside the try, so a missing ID or name is reported in SaveGroup's own words.
    if (cdsGroupMas.IsEditing())
        SaveGroup();
    if (currentGroup().isEmpty())
        return;
    try {
        cdsGroupDet.Append();
        set(cdsGroupDet, "USERID", userId);
        cdsGroupDet.Post();
        applyTogether({&cdsGroupDet});
    } catch (const std::exception &) {
        // The failed row is dropped whether it was still in edit or already posted; otherwise it
        // would be sent again with the next member. One general message covers all causes.
        if (cdsGroupDet.IsEditing())
            cdsGroupDet.Cancel();
        cdsGroupDet.CancelUpdates();
        throw EMvException(QStringLiteral("Cannot add values to this group."));
    }
}

void TUMDataModule::RemoveMember() {
    requireAdmin();
    if (!cdsGroupDet.Active() || cdsGroupDet.IsEmpty())
        return;
    // The guards go by the group the member row is in.
    if (text(cdsGroupDet, "GROUPID").trimmed() == kAdministrator) {
        // The count includes the row to be removed: with 2 members one may go, with 1 the removal
        // is refused.
        if (cdsGroupDet.RecordCount() <= 1)
            throw InitError(QStringLiteral("Atleast one user is a must in this group."));
        if (text(cdsGroupDet, "USERID").toUpper() == kDba)
            throw InitError(QStringLiteral("The user 'DBA' cannot be removed from this group."));
    }
    cdsGroupDet.Delete();
    try {
        applyTogether({&cdsGroupDet});
    } catch (...) {
        // Brings the member back into the list after a refusal.
        cdsGroupDet.CancelUpdates();
        throw;
    }
}

// ---- grants
// ------------------------------------------------------------------------------------------------

namespace {
// Form numbers no menu shows that stand for a right other screens ask: the cost prices of the inventory,
// its exchange and the calendar. They get grant rows as the screens do, so that a group other than the
// administrators can hold them.
bool rightOnlyForm(const QString &package, int formNo) {
    return (package == QLatin1String("IV") && (formNo == 525 || formNo == 527)) ||
           (package == QLatin1String("AC") && formNo == 518);
}
}  // namespace

void TUMDataModule::EnsureGrantRows() {
    const QString group = currentGroup();
    if (group.isEmpty())
        return;
    requireAdmin();
    const bool filtered = cdsRights.Filtered();
    // Under a page's filter, Locate would miss grants of other pages and a second row would be
    // added for the same form.
    cdsRights.SetFiltered(false);
    Modules.Reopen();
    for (cdsModules.First(); !cdsModules.Eof(); cdsModules.Next()) {
        const int formNo = cdsModules.FieldByName(QStringLiteral("FORMNO")).AsInteger();
        if (cdsModules.FieldByName(QStringLiteral("SHOWITEM")).AsInteger() != 1 &&
            !rightOnlyForm(PkCode, formNo))
            continue;
        // A form that already has a row keeps its rights as they are, so the method can be run
        // again at each save.
        if (cdsRights.Locate(QStringLiteral("FORMNO"), formNo))
            continue;
        cdsRights.Append();
        set(cdsRights, "PKGCODE", PkCode);
        set(cdsRights, "GROUPID", group);
        set(cdsRights, "FORMNO", formNo);
        // Form 300 is a header row (300 % 100 = 0) and keeps its rights null; form 301 gets five
        // zeros.
        if (formNo % 100 != 0)
            for (const char *name : {"CANADD", "CANEDIT", "CANDELETE", "CANPRINT", "CANVIEW"})
                set(cdsRights, name, 0);
        cdsRights.Post();
    }
    cdsRights.SetFiltered(filtered);
    cdsRights.First();
}

int TUMDataModule::GrantToAll(const QString &filter, const TGrantAll &grant) {
    requireAdmin();
    // The row in edit is posted before the filter changes and the loop moves away from it.
    postPending(cdsRights);
    const QString savedFilter = cdsRights.Filter();
    const bool savedFiltered = cdsRights.Filtered();
    cdsRights.SetFilter(filter);
    cdsRights.SetFiltered(true);
    int rows = 0;
    cdsRights.DisableControls();
    try {
        for (cdsRights.First(); !cdsRights.Eof(); cdsRights.Next()) {
            if (cdsRights.FieldByName(QStringLiteral("FORMNO")).AsInteger() % 100 == 0)
                continue;
            // CANVIEW is set first on purpose of order: its change handler may clear the other
            // four, and the lines after it then give them their values. Set last, a 0 would wipe
            // out what had just been granted.
            cdsRights.Edit();
            set(cdsRights, "CANVIEW", grant.view ? 1 : 0);
            set(cdsRights, "CANADD", grant.add ? 1 : 0);
            set(cdsRights, "CANEDIT", grant.edit ? 1 : 0);
            set(cdsRights, "CANDELETE", grant.del ? 1 : 0);
            set(cdsRights, "CANPRINT", grant.print || grant.printHidden ? 1 : 0);
            cdsRights.Post();
            ++rows;
        }
    } catch (...) {
        cdsRights.EnableControls();
        throw;
    }
    cdsRights.SetFilter(savedFilter);
    cdsRights.SetFiltered(savedFiltered);
    cdsRights.EnableControls();
    cdsRights.First();
    return rows;
}

void TUMDataModule::ApplyGrants() {
    requireAdmin();
    const bool filtered = cdsRights.Filtered();
    cdsRights.SetFiltered(false);
    postPending(cdsRights);
    // Taken before the apply and copied into the lambda, because the log row needs the count. With
    // no changes neither rows nor a log entry are written.
    const int changes = cdsRights.ChangeCount();
    if (changes > 0) {
        applyTogether({&cdsRights}, [changes](DbTransaction &tr) {
            const QDateTime now = QDateTime::currentDateTime();
            // The code -8 stands as both transaction code and key, and the number of changes takes
            // the voucher number's place: 12 changes give -8, -8, 12. A false result throws, so no
            // grant is saved without its log row.
            if (!UpdateTransLog(tr, -8, -8, changes, QStringLiteral("UM"), now, now, QString(), QString(), 0,
                                0, 0, 0, QStringLiteral("User Rights Changed")))
                throw EMvException(TransLogFailedMessage);
        });
    }
    cdsRights.SetFiltered(filtered);
}

void TUMDataModule::CancelGrants() {
    if (cdsRights.Active()) {
        if (cdsRights.IsEditing())
            cdsRights.Cancel();
        cdsRights.CancelUpdates();
    }
}

// ---- ledger filter
// -----------------------------------------------------------------------------------------

void TUMDataModule::OpenLedgerFilter() {
    if (!qryAcLevel3.Active())
        AcLevel3.Reopen();
    // Scrolling through the groups does not reload this dataset; it follows the current group only
    // through this call.
    cdsLedgerFilter.SetParam(QStringLiteral("PKGCODE"), PkCode);
    cdsLedgerFilter.SetParam(QStringLiteral("GROUPID"), currentGroup());
    LedgerFilter.Reopen();
}

void TUMDataModule::AddLedgerGroup(const QString &l3Code) {
    requireAdmin();
    // A ledger group already in the list is passed over, so AddAllLedgerGroups adds just the
    // missing ones. The rows stay pending until ApplyLedgerFilter.
    if (l3Code.isEmpty() || cdsLedgerFilter.Locate(QStringLiteral("L3_CODE"), l3Code))
        return;
    cdsLedgerFilter.Append();
    set(cdsLedgerFilter, "PKGCODE", PkCode);
    set(cdsLedgerFilter, "GROUPID", currentGroup());
    set(cdsLedgerFilter, "L3_CODE", l3Code);
    cdsLedgerFilter.Post();
}

void TUMDataModule::AddAllLedgerGroups() {
    for (qryAcLevel3.First(); !qryAcLevel3.Eof(); qryAcLevel3.Next())
        AddLedgerGroup(text(qryAcLevel3, "L3_CODE"));
}

void TUMDataModule::RemoveLedgerGroup() {
    requireAdmin();
    if (!cdsLedgerFilter.IsEmpty())
        cdsLedgerFilter.Delete();
}

void TUMDataModule::RemoveAllLedgerGroups() {
    requireAdmin();
    while (!cdsLedgerFilter.IsEmpty()) cdsLedgerFilter.Delete();
}

void TUMDataModule::ApplyLedgerFilter() {
    requireAdmin();
    postPending(cdsLedgerFilter);
    applyTogether({&cdsLedgerFilter});
}

void TUMDataModule::CancelLedgerFilter() {
    if (cdsLedgerFilter.Active()) {
        if (cdsLedgerFilter.IsEditing())
            cdsLedgerFilter.Cancel();
        cdsLedgerFilter.CancelUpdates();
    }
    // An edit open on the group row ends with the dialog too, but a group change already posted
    // stays pending.
    if (cdsGroupMas.IsEditing())
        cdsGroupMas.Cancel();
}

// ---- user-rights report ----------------------------------------------------------------------------------

QString PackageReportName(const QString &package) {
    // A code not in the table comes back trimmed as its own name, so the report still shows
    // something for it.
    static const QHash<QString, QString> names = {{QStringLiteral("AC"), QStringLiteral("Accounts")},
                                                  {QStringLiteral("SP"), QStringLiteral("Shipping")},
                                                  {QStringLiteral("IV"), QStringLiteral("Inventory")},
                                                  {QStringLiteral("RE"), QStringLiteral("Realestate")},
                                                  {QStringLiteral("E"), QStringLiteral("Payroll")}};
    return names.value(package.trimmed(), package.trimmed());
}

// Ranges without a name of their own fall through to the last line: 525 gives "Tools", while 250
// and 700 give "Transactions".
QString MenuGroupOfForm(int formNo) {
    if (formNo >= 100 && formNo <= 199)
        return QStringLiteral("Master");
    if (formNo >= 300 && formNo <= 399)
        return QStringLiteral("Reports");
    if (formNo >= 400 && formNo <= 499)
        return QStringLiteral("Others");
    if (formNo >= 500 && formNo <= 599)
        return QStringLiteral("Tools");
    if (formNo >= 600 && formNo <= 699)
        return QStringLiteral("Analysis");
    return QStringLiteral("Transactions");
}

namespace {
// The rows are read by position in FillUserRightsReport, so the column order here must match the
// indexes there. The inner joins leave out grants whose form or package has no row in MODULES or
// TARVEN.
const QString kRightsReport = QStringLiteral(
    "select r.PKGCODE, r.GROUPID, r.FORMNO, m.FORMDESCRIPTION, r.CANADD, r.CANEDIT, r.CANDELETE, r.CANPRINT "
    "from RIGHTS r join MODULES m on m.PKGCODE = r.PKGCODE and m.FORMNO = r.FORMNO "
    "join TARVEN t on t.PROGCODE = r.PKGCODE order by t.MODULENAME, r.GROUPID, r.FORMNO");
const QString kMembersReport = QStringLiteral(
    "select d.PKGCODE, d.GROUPID, d.USERID, u.USERNAME from GROUPDET d join USERS u on u.USERID = d.USERID "
    "join TARVEN t on t.PROGCODE = d.PKGCODE where d.PKGCODE in (select distinct PKGCODE from RIGHTS) "
    "order by t.MODULENAME, d.GROUPID, d.USERID");

void makeTable(DataSet &ds, const QStringList &names) {
    // Closing and clearing first lets the same dataset be filled again without doubled columns or
    // old rows.
    ds.Close();
    ds.ClearFields();
    for (const QString &n : names) {
        FieldDef def;
        def.name = n;
        def.type = FieldType::String;
        def.size = 80;
        ds.FieldDefs().append(def);
    }
    ds.CreateDataSet();
}
}  // namespace

void FillUserRightsReport(DataSet &rights, DataSet &members) {
    makeTable(rights, {QStringLiteral("MODULE"), QStringLiteral("GROUPID"), QStringLiteral("MENUGROUP"),
                       QStringLiteral("FORMDESCRIPTION"), QStringLiteral("CANADD"), QStringLiteral("CANEDIT"),
                       QStringLiteral("CANDELETE"), QStringLiteral("CANPRINT")});
    makeTable(members, {QStringLiteral("MODULE"), QStringLiteral("GROUPID"), QStringLiteral("USERID"),
                        QStringLiteral("USERNAME")});
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, kRightsReport);
    st.execute();
    while (st.next()) {
        const bool admin = st.value(1).toString().trimmed() == kAdministrator;
        // A null right counts as "Yes", and so does any right of ADMINISTRATOR. For another group
        // 0 gives "No", 1 gives "Yes" and null gives "Yes".
        auto yes = [&](int i) {
            return admin || st.isNull(i) || st.value(i).toInt() != 0 ? QStringLiteral("Yes")
                                                                     : QStringLiteral("No");
        };
        rights.AppendRecord({PackageReportName(st.value(0).toString()), st.value(1).toString().trimmed(),
                             MenuGroupOfForm(st.value(2).toInt()), st.value(3).toString(), yes(4), yes(5),
                             yes(6), yes(7)});
    }
    DbStatement m(tr, kMembersReport);
    m.execute();
    while (m.next())
        members.AppendRecord({PackageReportName(m.value(0).toString()), m.value(1).toString().trimmed(),
                              m.value(2).toString().trimmed(), m.value(3).toString()});
    // Appending leaves the cursor on the last row; both sets are put back to the first for the
    // reader.
    rights.First();
    members.First();
}

TUserRightsReport::TUserRightsReport()
    : plRights_(std::make_unique<DataSetPipeline>(QStringLiteral("plRights"), rights)),
      plMembers_(std::make_unique<DataSetPipeline>(QStringLiteral("plMembers"), members)) {
    // The datasets get their columns and rows before the report is bound to them through the
    // pipelines.
    FillUserRightsReport(rights, members);
    report.bindPipeline(plRights_.get());
    report.bindPipeline(plMembers_.get());
    QFile layout(QStringLiteral(":/shell/layouts/UserRights.rtm"));
    // The layout is a resource built into the program; if it cannot be opened the constructor
    // throws and no half-made report is left.
    if (!layout.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Report layout missing: UserRights"));
    report.loadFromData(layout.readAll(), QStringLiteral("UserRights"));
    FillReportCompanyHeader(&report);
}

TUserRightsReport::~TUserRightsReport() = default;
