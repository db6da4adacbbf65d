#pragma once
// Opening and closing the session: sign-in, schema upgrade, the company and financial year, the session
// context handed to the accounts data module, the company options, and what is remembered at close. The
// main window calls these with its own pieces plugged into SessionHooks (menus, splash, status bar);
// the accounts data module reaches the session through the TAccountsContext it registers, so the shell
// never includes it. Main thread only.

#include "GlobalVars.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class DataSet;

// What the session needs of the accounts data module; TdmAccounts implements it and registers itself
// in AccountsContext when it is created.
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

// The main window's parts of the session steps. Every hook may be left empty.
struct TSessionHooks {
    std::function<void(int)> AdvanceSplash;
    std::function<void()> HideSplash;
    std::function<void()> ShowSplash;
    std::function<void()> BuildMenus;  // ClearMenus ... PopulateSideMenu
    std::function<void()> RefreshLookups;
    std::function<void()> ApplyAmountFormats;
    std::function<void()> ShowCompanyTexts;  // after SetCompanyLogo: home page, status bar, bar items
};
extern TSessionHooks SessionHooks;

// ---- session values set here ---------------------------------------------------------------------------
extern bool IsWebRemoting;
extern QString ClientAddress;
extern bool BranchEnabled;
extern QString CurrentBranchCode;
extern bool IsTaxEnabled;
extern bool AccountsLinked;
extern bool SyncEnabled;
extern QString SyncFolder;  // COMPANY.SYNC_FOLDER, kept by TdmAccounts.IsSyncEnabled
extern bool InventoryAlsoInstalled;
extern bool IVAccountsPosting;
extern double SuppressDecimal;
extern QString Reg1Caption, Reg2Caption;
extern bool OEControl, RLControl;
extern bool PdfEmbedFonts;
extern QString PdfFontEncoding;
extern int PdfCompressionLevel, PdfImageCompression;
extern bool DeptMandatory;
extern bool LCModuleEnabled, SalesmanMasterEnabled, AutoJobNo, LocalLookup, DocDatabaseEnabled;
extern bool MultiCurrencyEnabled, JobAllocationEnabled;
extern QString TaxInclusive;
extern bool TimesheetEnabled;    // IsTimesheetEnabled at sign-in
extern QString SalesmanCaption;  // GetSalesmanCaption at sign-in
extern QString SupplierCaption;  // the caption of accounts form 111 ("Vendors" kept as "Vendor")
extern QString SPMasterCaption;  // the caption of shipping master 108
extern QString CompanyNameText, CompanyAddressText, CompanyContactText;
extern QString CompanyYearText;    // yearstr of the open year
extern QString CompanyStatusText;  // status panel 2: code + " - " + name
extern QString CompanyBarText;     // company bar item: code + " (" + year text + ")"
// What the main window shows after the login.
extern bool ShowPosUpdateButton, ShowSyncButton, ShowCalendarButton, ShowInstanceCountButton;

// The edition's package used by the login: IV, SP, RE or AC.
QString EditionPackage(const QString &edition);
// The transaction period of the open year: the first day of its start month to the last day of its end
// month; false when no year is open.
bool TransactionPeriod(QDate &start, QDate &end);
// The highest FIN_YR_CODE of the company, 0 when it has none.
qint32 GetLastFinYearCode();

// The whole login road; true when a company and year are open. args: the program's arguments.
bool LoginAndOpenCompany(const QStringList &args = {});
// Hands the open company and year to the accounts data module and reads the company options. Raises
// InitError "Cannot Locate Period" when the year has no period 1.
void LoadCompanySettings();
// Company texts of the home page and status bar (the Company* globals), then SessionHooks.ShowCompanyTexts.
void SetCompanyLogo();

// The per-user display values read when the main window is first shown (defaults written when empty).
struct TSessionDisplay {
    QString SkinName, SkinPaletteName;
    bool ShowNavBar = true, NavBarCollapsed = false;
};
TSessionDisplay ReadSessionDisplay();

// The sign-in or sign-out row of the transaction log (nothing for DBA); false when it was not written.
bool WriteLoginLog(bool signIn);

// What the main window knows at close.
struct TSessionCloseState {
    bool Maximized = false;
    bool NavBarCollapsed = false;
    bool HomeTabActive = true;
};
// The sign-out row and the per-user values of the close; errors are swallowed, as the window closes.
void CloseSession(const TSessionCloseState &state);

// The change of company or year after the change dialog (showChangeDialog) was confirmed; the checks
// and messages before it. openTabs: tabs open; allTabsSwitchable: every tab's tag is -1199 or greater.
void SwitchCompanyYear(int openTabs, bool allTabsSwitchable, const std::function<bool()> &showChangeDialog);
// Log off: the checks and the question; true when the program should start again.
bool ConfirmLogOff(int openTabs, const QString &activeTabCaption);
// The stored start screen of the company: package, tag and caption.
void ReadStartupScreen(QString &package, int &tag, QString &caption);
