#pragma once
// What the sign-in, the main window, the menu dispatcher, the report output and the upgrade screen read of
// the open company, and the few rows they write, each in a transaction of its own: the screens open none.
// Every value is bound. Database errors propagate unless a function says otherwise. Main thread only.

#include <QString>
#include <QStringList>
#include <QVariant>

// On the direct connection, of the session's year (CurrentFinYrCode).
bool IsFirstFinYearOfSession();
bool IsLatestFinYearOfSession();
bool IsFinYearOfSessionClosed();
// The default tax code of new lines: the TAX row marked IS_DEFAULT, else "N/A" when the company has that
// code, else empty.
QString ReadDefaultTaxCode();
// The inventory options of I_SETTINGS: invoice numbers per salesman, accounts posting.
struct TInventoryOptions {
    bool salesmanwiseInvoiceNo = false;
    bool accountsPosting = false;
};
TInventoryOptions ReadInventoryOptions();
// JobCardFlag from the caption of the inventory's delivery-order screen.
void ReadJobCardFlag();
// START_MONTH, START_YEAR, END_MONTH and END_YEAR of a financial year; all 0 when there is none.
struct TFinYearMonths {
    int startMonth = 0, startYear = 0, endMonth = 0, endYear = 0;
    bool found = false;
};
TFinYearMonths ReadFinYearMonths(int finYrCode);
// COMPANY_NAME, ADDRESS_LINE1..3, ADDRESS1, CITY, COUNTRY, TELEPHONE1, FACSIMILE of the company row,
// trimmed (nine empty texts when there is no row).
QStringList ReadCompanyAddressRow();
// UPDATEVERSION of the company row.
void WriteCompanyUpdateVersion(double version);
// A row of the mail send log (EMAIL_SENTLOG); false when it could not be written.
bool WriteEmailSentLog(const QString &sender, const QString &recipient, const QString &contact,
                       const QString &acCode, const QString &ccAddress, const QString &reportType,
                       const QString &status, const QString &statusMessage);
// The sign-in or sign-out row of the transaction log ("IN" or "OUT", "Login!" or "Logout!"; nothing for
// DBA); false when the procedure refused it.
bool WriteLoginLog(bool signIn);
// TimesheetEnabled and SalesmanCaption of the session (IsTimesheetEnabled, GetSalesmanCaption).
void ReadTimesheetAndSalesmanCaption();
// On the accounts connection: the user's GROUPID in the package (GROUPDET), empty when there is none.
QString ReadUserGroupId(const QString &pkgCode, const QString &userId);
// On the accounts connection: the highest FIN_YR_CODE of the company, 0 when it has none.
qint32 GetLastFinYearCode();
// On the accounts connection: the name of a voucher template (RPTTEMPLATES), empty when there is none; a
// null or unset id is -1.
QString ReadVoucherTemplateName(const QVariant &templateId);

// ---- the lists the sign-in and the main window keep open (the statements of their dataset chains)
extern const QString UsersListSql;         // every USERS row by USERID
extern const QString GroupMembersListSql;  // every GROUPDET row by PKGCODE, GROUPID
extern const QString GrantsListSql;        // every RIGHTS row by PKGCODE, GROUPID, FORMNO
extern const QString ModulesListSql;       // every MODULES row by PKGCODE, FORMNO
extern const QString TranCtrlMenuSql;      // every TRANCTRL row by MENUORDER, TRAN_CODE
extern const QString BranchesListSql;      // every BRANCH row by BRANCH_NAME
// The side menu's entries: the shown MODULES rows of a menu group whose package is installed (TARVEN),
// limited to the packages of the edition (MOLVOA: AC, E; MOLVOI, MOLVOIP, MOLVOIS: AC, IV, E; MOLVOR: AC,
// RE, E; MOLVORP: AC, RE, IV, E; MOLVOS, MOLVOSP: AC, SP, IV, E; any other: every package), by package,
// menu group, group order and caption.
QString SideMenuSql(const QString &progCode);
