#pragma once
// The values of the signed-in session in one object: who is signed in, the open company, year and package,
// the rights of the active package and the company's options. The sign-in (shell/Session.cpp) fills it,
// the rights procedures set the rights, and everything else reads it. The program-wide names that screens
// and rules have always used (CurrentUserID, CanAdd, MultiCurrencyEnabled ...) are references into this
// object, so reading or setting one reads or sets the session. Main thread only.

#include "shell/core/Errors.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

class DataSet;

struct TSessionState {
    struct User {
        QString ID;          // CurrentUserID
        QString Name;        // USERS.USERNAME
        QString BranchCode;  // USERS.BRANCH_CODE, empty when none
        QString DeptCode;    // USERS.DEPTCODE, empty when none
        QString GroupID;     // the user's group in the rights package
    } User;

    struct Company {
        QString Code;
        qint32 FinYrCode = 0;
        QString PkgCode;  // active package: AC, IV, RE, SP, E
        QStringList InstalledPackages;
        QDate WorkingDate;
        // Texts of the home page, the status bar and the company bar item.
        QString NameText, AddressText, ContactText;
        QString YearText;    // yearstr of the open year
        QString StatusText;  // status panel 2: code + " - " + name
        QString BarText;     // company bar item: code + " (" + year text + ")"
    } Company;

    // Rights of the active package (set by SetActivePackage and SetFormRights of the sign-in).
    struct Rights {
        QString PkgCode;
        bool IsAdmin = false;
        bool Add = true, Edit = true, Delete = true, Print = true, View = true;
    } Rights;

    // The company's options, read at sign-in.
    struct Options {
        bool IsWebRemoting = false;
        QString ClientAddress;
        bool BranchEnabled = false;
        QString CurrentBranchCode;
        bool IsTaxEnabled = false;
        bool AccountsLinked = false;
        bool SyncEnabled = false;
        QString SyncFolder;  // COMPANY.SYNC_FOLDER, kept by TdmAccounts.IsSyncEnabled
        bool InventoryAlsoInstalled = false;
        bool IVAccountsPosting = true;
        double SuppressDecimal = 0;
        QString Reg1Caption, Reg2Caption;
        bool OEControl = false, RLControl = false;
        bool PdfEmbedFonts = false;
        QString PdfFontEncoding;
        int PdfCompressionLevel = 0, PdfImageCompression = 0;
        bool DeptMandatory = false;
        bool LCModuleEnabled = false, SalesmanMasterEnabled = false, AutoJobNo = false, LocalLookup = false,
             DocDatabaseEnabled = false;
        bool MultiCurrencyEnabled = false, JobAllocationEnabled = false;
        QString TaxInclusive;
        bool TimesheetEnabled = false;                         // IsTimesheetEnabled at sign-in
        QString SalesmanCaption = QStringLiteral("Salesman");  // GetSalesmanCaption at sign-in
        QString SupplierCaption = QStringLiteral("Supplier");  // the caption of accounts form 111
        QString SPMasterCaption;                               // the caption of shipping master 108
        // What the main window shows after the login.
        bool ShowPosUpdateButton = false, ShowSyncButton = false, ShowCalendarButton = false,
             ShowInstanceCountButton = false;
    } Options;
};

// The one session object of the program.
TSessionState &CurrentSession();

// ---- the program-wide names, references into CurrentSession() ------------------------------------------
extern QString &CurrentPkgCode;
extern QString &CurrentCompCode;
extern qint32 &CurrentFinYrCode;
extern QString &CurrentUserID;
extern QString &CurrentUserName;
extern QString &UserBranchCode;
extern QString &UserDeptCode;
extern QString &CurrentGroupID;
extern QStringList &InstalledPackages;
extern QDate &WorkingDate;
extern QString &CompanyNameText, &CompanyAddressText, &CompanyContactText;
extern QString &CompanyYearText, &CompanyStatusText, &CompanyBarText;

extern QString &RightsPkgCode;
extern bool &IsAdminUser;
extern bool &CanAdd, &CanEdit, &CanDelete, &CanPrint, &CanView;

extern bool &IsWebRemoting;
extern QString &ClientAddress;
extern bool &BranchEnabled;
extern QString &CurrentBranchCode;
extern bool &IsTaxEnabled;
extern bool &AccountsLinked;
extern bool &SyncEnabled;
extern QString &SyncFolder;
extern bool &InventoryAlsoInstalled;
extern bool &IVAccountsPosting;
extern double &SuppressDecimal;
extern QString &Reg1Caption, &Reg2Caption;
extern bool &OEControl, &RLControl;
extern bool &PdfEmbedFonts;
extern QString &PdfFontEncoding;
extern int &PdfCompressionLevel, &PdfImageCompression;
extern bool &DeptMandatory;
extern bool &LCModuleEnabled, &SalesmanMasterEnabled, &AutoJobNo, &LocalLookup, &DocDatabaseEnabled;
extern bool &MultiCurrencyEnabled, &JobAllocationEnabled;
extern QString &TaxInclusive;
extern bool &TimesheetEnabled;
extern QString &SalesmanCaption;
extern QString &SupplierCaption;
extern QString &SPMasterCaption;
extern bool &ShowPosUpdateButton, &ShowSyncButton, &ShowCalendarButton, &ShowInstanceCountButton;

// ---- rights --------------------------------------------------------------------------------------------
// A rights denial: "New access denied.", "Edit access denied.", "Delete access denied.".
class UMAccessError : public MolvoError {
public:
    using MolvoError::MolvoError;
};
extern const QString NewAccessDeniedMessage;
extern const QString EditAccessDeniedMessage;
extern const QString DeleteAccessDeniedMessage;

// Raise UMAccessError with the denial's message when the flag is not set.
void CheckNewAccess();
void CheckEditAccess();
void CheckDeleteAccess();

// ---- what the session needs of the accounts data module -------------------------------------------------
// TdmAccounts implements it and registers itself in AccountsContext when it is created.
class TAccountsContext {
public:
    virtual ~TAccountsContext() = default;
    virtual void SetAC_UserID(const QString &value) = 0;
    virtual void SetAC_ActiveCompCode(const QString &value) = 0;
    virtual void SetAC_ActiveFinYrCode(qint32 value) = 0;
    virtual void SetAC_ActiveNoPeriods(qint16 value) = 0;
    virtual void SetAC_ActiveStMonth(qint16 value) = 0;
    virtual void SetAC_ActiveStYear(qint16 value) = 0;
    virtual void SetAC_ActiveEnMonth(qint16 value) = 0;
    virtual void SetAC_ActiveEnYear(qint16 value) = 0;
    virtual void SetAC_BaseCurrency(const QString &value) = 0;
    virtual void SetAC_TrStDate(const QDateTime &value) = 0;
    virtual void SetAC_TrEnDate(const QDateTime &value) = 0;
    virtual void SetAC_FinYrStartDate(const QString &value) = 0;
    virtual void SetAC_BaseCurrencyDecimals(qint16 value) = 0;
    virtual QString BaseCurrency() const = 0;
    virtual void SetInvDetails(bool value) = 0;
    // The module's period list (cdsPeriodsL) and TARVEN rows (cdsTarven), each reopened by the call. Its
    // currency list is the one the number formats read (InstalledCurrencyList).
    virtual DataSet &ReopenPeriodList() = 0;
    virtual DataSet &ReopenTarven() = 0;
};
extern TAccountsContext *AccountsContext;
