/*
 * Holds the one session object and binds the program-wide names to its fields, so a value set
 * through a name such as CanAdd is at once seen through CurrentSession() and the other way round.
 * The sign-in fills the fields; the access checks at the end read three of the rights and throw
 * when one is missing. The mail-related user row and the pointer to the accounts module are
 * separate globals beside that object.
 */
#include "shell/core/SessionState.h"
#include "shell/core/SessionUser.h"

namespace {
// The references below are bound early, but the fields may get their defaults only during this
// file's static initialization, so static initializers in other files must not rely on their
// values.
TSessionState theSession;
}  // namespace

// Not part of theSession: its USERNAME, BRANCH_CODE and DEPTCODE are copies of their own, and
// changing them leaves CurrentUserName, UserBranchCode and UserDeptCode as they were.
TSessionUser SessionUser;

TSessionState &CurrentSession() {
    return theSession;
}

// References into the one object; bound before any code runs (the object's address is a constant).
QString &CurrentPkgCode = theSession.Company.PkgCode;
QString &CurrentCompCode = theSession.Company.Code;
qint32 &CurrentFinYrCode = theSession.Company.FinYrCode;
QString &CurrentUserID = theSession.User.ID;
QString &CurrentUserName = theSession.User.Name;
QString &UserBranchCode = theSession.User.BranchCode;
QString &UserDeptCode = theSession.User.DeptCode;
QString &CurrentGroupID = theSession.User.GroupID;
QStringList &InstalledPackages = theSession.Company.InstalledPackages;
QDate &WorkingDate = theSession.Company.WorkingDate;
QString &CompanyNameText = theSession.Company.NameText;
QString &CompanyAddressText = theSession.Company.AddressText;
QString &CompanyContactText = theSession.Company.ContactText;
QString &CompanyYearText = theSession.Company.YearText;
QString &CompanyStatusText = theSession.Company.StatusText;
QString &CompanyBarText = theSession.Company.BarText;
// A field apart from CurrentPkgCode; setting one does not move the other.
QString &RightsPkgCode = theSession.Rights.PkgCode;
bool &IsAdminUser = theSession.Rights.IsAdmin;
// The five rights start as true, so the checks below pass until the rights procedures have set
// them.
bool &CanAdd = theSession.Rights.Add;
bool &CanEdit = theSession.Rights.Edit;
bool &CanDelete = theSession.Rights.Delete;
bool &CanPrint = theSession.Rights.Print;
bool &CanView = theSession.Rights.View;
bool &IsWebRemoting = theSession.Options.IsWebRemoting;
QString &ClientAddress = theSession.Options.ClientAddress;
bool &BranchEnabled = theSession.Options.BranchEnabled;
QString &CurrentBranchCode = theSession.Options.CurrentBranchCode;
bool &IsTaxEnabled = theSession.Options.IsTaxEnabled;
bool &AccountsLinked = theSession.Options.AccountsLinked;
bool &SyncEnabled = theSession.Options.SyncEnabled;
QString &SyncFolder = theSession.Options.SyncFolder;
bool &InventoryAlsoInstalled = theSession.Options.InventoryAlsoInstalled;
// The one option flag that starts as true; the others stay off until they are set.
bool &IVAccountsPosting = theSession.Options.IVAccountsPosting;
double &SuppressDecimal = theSession.Options.SuppressDecimal;
QString &Reg1Caption = theSession.Options.Reg1Caption;
QString &Reg2Caption = theSession.Options.Reg2Caption;
bool &OEControl = theSession.Options.OEControl;
bool &RLControl = theSession.Options.RLControl;
bool &PdfEmbedFonts = theSession.Options.PdfEmbedFonts;
QString &PdfFontEncoding = theSession.Options.PdfFontEncoding;
int &PdfCompressionLevel = theSession.Options.PdfCompressionLevel;
int &PdfImageCompression = theSession.Options.PdfImageCompression;
bool &DeptMandatory = theSession.Options.DeptMandatory;
bool &LCModuleEnabled = theSession.Options.LCModuleEnabled;
bool &SalesmanMasterEnabled = theSession.Options.SalesmanMasterEnabled;
bool &AutoJobNo = theSession.Options.AutoJobNo;
bool &LocalLookup = theSession.Options.LocalLookup;
bool &DocDatabaseEnabled = theSession.Options.DocDatabaseEnabled;
bool &MultiCurrencyEnabled = theSession.Options.MultiCurrencyEnabled;
bool &JobAllocationEnabled = theSession.Options.JobAllocationEnabled;
QString &TaxInclusive = theSession.Options.TaxInclusive;
bool &TimesheetEnabled = theSession.Options.TimesheetEnabled;
QString &SalesmanCaption = theSession.Options.SalesmanCaption;
QString &SupplierCaption = theSession.Options.SupplierCaption;
QString &SPMasterCaption = theSession.Options.SPMasterCaption;
bool &ShowPosUpdateButton = theSession.Options.ShowPosUpdateButton;
bool &ShowSyncButton = theSession.Options.ShowSyncButton;
bool &ShowCalendarButton = theSession.Options.ShowCalendarButton;
bool &ShowInstanceCountButton = theSession.Options.ShowInstanceCountButton;

const QString NewAccessDeniedMessage = QStringLiteral("New access denied.");
const QString EditAccessDeniedMessage = QStringLiteral("Edit access denied.");
const QString DeleteAccessDeniedMessage = QStringLiteral("Delete access denied.");

// Call it before the change begins, since the denial arrives as an exception. The flag alone
// decides: IsAdminUser is not consulted, so an administrator needs CanAdd set too. Handlers for
// MolvoError also catch the denial.
void CheckNewAccess() {
    if (!CanAdd)
        throw UMAccessError(NewAccessDeniedMessage);
}

void CheckEditAccess() {
    if (!CanEdit)
        throw UMAccessError(EditAccessDeniedMessage);
}

void CheckDeleteAccess() {
    if (!CanDelete)
        throw UMAccessError(DeleteAccessDeniedMessage);
}

// Stays null until the accounts module registers itself, so code that can run earlier has to test
// it.
TAccountsContext *AccountsContext = nullptr;
