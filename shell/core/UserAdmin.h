#pragma once
// The user manager's data module TUMDataModule: the users of the company, the groups of one package,
// their members, grants and ledger filters. It lives while the manager is open. Every write goes
// through a method here, in one transaction on the accounts connection; a refused write keeps the
// user's changes pending. Managing groups, members and grants needs administrator status in the
// package shown (PkCode), checked again whenever the package changes. No windows; main thread only.

#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "shell/core/DataChain.h"

#include <QString>
#include <QStringList>

#include <memory>

extern const QString PasswordPlaceholder;  // 16 asterisks: "keep the stored password"
extern const QString NotPermittedToEditUserMessage;
extern const QString AdministratorOnlyMessage;
// The refusal of a user's mail server port outside 1..65535.
extern const QString MailPortRangeMessage;

// The signed-in user proved the password at this sign-in (set by the sign-in's password check; an entry
// without the check clears it).
extern bool SignInPasswordChecked;

// DBA, or a member of the group ADMINISTRATOR of the package.
bool IsPackageAdministrator(const QString &userId, const QString &package);
// The signed-in user is a package administrator and proved the password at this sign-in.
bool IsAdministratorSignIn(const QString &package = QStringLiteral("AC"));
// Raises UMAccessError with AdministratorOnlyMessage unless IsAdministratorSignIn.
void CheckAdministratorSignIn(const QString &package = QStringLiteral("AC"));

// The user-rights report's rows: one per grant of every package with grants (MODULE, GROUPID, MENUGROUP,
// FORMDESCRIPTION, and "Yes"/"No" in CANADD, CANEDIT, CANDELETE, CANPRINT; always "Yes" for
// ADMINISTRATOR) by module, group and form number, and the members of the groups of those packages
// (MODULE, GROUPID, USERID, USERNAME) by module, group and user. Both datasets are made afresh in memory.
void FillUserRightsReport(DataSet &rights, DataSet &members);

// The user-rights report "Molvo User Rights": the grants under the company's name and the title, the
// members on pages of their own after them. Reads its rows when made; the report is ready to preview.
class TUserRightsReport {
public:
    TUserRightsReport();
    ~TUserRightsReport();
    TUserRightsReport(const TUserRightsReport &) = delete;
    TUserRightsReport &operator=(const TUserRightsReport &) = delete;

    DataSet rights, members;
    Report report;

private:
    std::unique_ptr<DataSetPipeline> plRights_, plMembers_;
};
// "Accounts", "Shipping", "Inventory", "Realestate", "Payroll" for AC, SP, IV, RE, E.
QString PackageReportName(const QString &package);
// "Master", "Reports", "Others", "Tools", "Analysis" or "Transactions" by the form number's hundreds.
QString MenuGroupOfForm(int formNo);

// What "Grant to all" sets on each row of the page.
struct TGrantAll {
    bool add = false, edit = false, del = false, view = false;
    bool print = false;
    bool printHidden = false;  // the page has no print column: print is granted
};

class TUMDataModule {
public:
    TUMDataModule();
    TUMDataModule(const TUMDataModule &) = delete;
    TUMDataModule &operator=(const TUMDataModule &) = delete;

    QString PkCode;
    // Administrator status of the signed-in user in PkCode.
    bool IsAdmin() const { return isAdmin_; }

    DataChain Users, CompanyL, GroupMas, GroupDet, Rights, Modules, Tarven, LedgerFilter, Branch, AcLevel3;
    DataSet &cdsUsers = Users.cds;
    DataSet &cdsCompanyL = CompanyL.cds;
    DataSet &cdsGroupMas = GroupMas.cds;
    DataSet &cdsGroupDet = GroupDet.cds;
    DataSet &cdsRights = Rights.cds;
    DataSet &cdsModules = Modules.cds;
    DataSet &cdsTarven = Tarven.cds;
    DataSet &cdsLedgerFilter = LedgerFilter.cds;
    DataSet &fdqBranch = Branch.cds;
    DataSet &qryAcLevel3 = AcLevel3.cds;

    // Company and user lists, then the groups of PkCode with the current group's members and grants.
    void OpenTables();
    // Another package: PkCode, the administrator status there and OpenTables. Pending changes are dropped.
    void SetPackage(const QString &package);
    // Members, grants and ledger filter of the current group (empty without one).
    void OpenGroupDetails();

    // ---- users
    // An administrator edits any user but DBA (DBA himself included); anybody else only his own row.
    bool MayEditUser(const QString &userId) const;
    void NewUser();  // administrators only
    // The current user row into edit; raises NotPermittedToEditUserMessage when it is not allowed.
    void EditUser();
    // "Ok" of the user editor. A password box holding the placeholder keeps the stored password; the
    // mail password likewise keeps the stored one, else it is stored encrypted (a plain value of an
    // earlier installation is encrypted now). Applies the row; raises with the refusal's text.
    void SaveUser(const QString &password, const QString &confirmation, const QString &mailPassword);
    void CancelUser();
    // The mail password as the editor shows it: the placeholder when one is stored.
    QString MailPasswordShown() const;
    void DeleteUser();  // administrators only; refused while the user is a member of a group of PkCode

    // ---- groups (administrators of PkCode only)
    void NewGroup();
    void EditGroup();
    // Posts the group row, adds the grant rows it lacks and applies group, members and grants in one
    // transaction.
    void SaveGroup();
    void CancelGroup();  // the group row and a pending member
    // Members and grants go with the group, in one transaction. ADMINISTRATOR cannot be removed.
    void DeleteGroup();
    QStringList UsersWithoutGroup();  // users in no group of PkCode
    void AddMember(const QString &userId);
    void RemoveMember();  // the current member

    // ---- grants of the current group (administrators of PkCode only)
    // Appends a grant row for every shown screen of the package that has none; rights 0, header rows
    // (form number a multiple of 100) empty. Pending until ApplyGrants.
    void EnsureGrantRows();
    // Sets the rows matching filter (a dataset filter) as told; header rows are left alone. Pending.
    int GrantToAll(const QString &filter, const TGrantAll &grant);
    // Writes the pending grants with their transaction-log row in one transaction.
    void ApplyGrants();
    void CancelGrants();  // every pending grant change is dropped

    // ---- ledger filter of the current group
    void OpenLedgerFilter();
    void AddLedgerGroup(const QString &l3Code);
    void AddAllLedgerGroups();
    void RemoveLedgerGroup();
    void RemoveAllLedgerGroups();
    void ApplyLedgerFilter();
    void CancelLedgerFilter();

private:
    void requireAdmin() const;
    void attachRules();
    QString currentGroup() const;
    bool isAdmin_ = false;
    QString detailsGroup_;  // the group whose members and grants are open
};
