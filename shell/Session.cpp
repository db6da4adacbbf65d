/*
 * Signs a user in, opens the company and fills the session's global variables; it also switches
 * company or year and stores the user's choices when the session closes. LoginAndOpenCompany runs
 * the steps in order: sign-in, schema, company row, financial year, then the options read from
 * them. The steps share the current rows of cdsCompany and cdsFinYr and globals such as
 * CurrentUserID and CurrentCompCode, so each relies on those before it. Splash, menus and company
 * texts are reached through SessionHooks.
 */
#include "Session.h"
#include "SessionOptions.h"

#include "Company.h"
#include "UMPassword.h"
#include "WinUtils.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/sys/Files.h"
#include "platform/sys/Versions.h"
#include "platform/sys/Workstation.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/WaitWindow.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/Connections.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/LoginDat.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SaveAttempt.h"
#include "shell/core/SessionReads.h"
#include "shell/core/SessionState.h"

#include <QDir>

// Hooks are optional: advance and call skip an unset one, since calling an empty std::function
// would throw.
TSessionHooks SessionHooks;

namespace {
void advance(int by) {
    if (SessionHooks.AdvanceSplash)
        SessionHooks.AdvanceSplash(by);
}

void call(const std::function<void()> &hook) {
    if (hook)
        hook();
}

// Reports a module that is not there as a MolvoError instead of dereferencing a null pointer;
// login does the same.
TAccountsContext &accounts() {
    if (!AccountsContext)
        throw MolvoError(QStringLiteral("The accounts data module has not been created."));
    return *AccountsContext;
}

TLoginDataMod &login() {
    if (!LoginDataMod)
        throw MolvoError(QStringLiteral("The login data module has not been created."));
    return *LoginDataMod;
}

// Reads the row cdsCompany stands on. A column the table lacks gives an empty text, so companyFlag
// is false for it and the sign-in goes on.
QString companyText(const char *column) {
    const Field *f = login().cdsCompany.FindField(QLatin1String(column));
    return f ? f->AsString() : QString();
}

bool companyFlag(const char *column) {
    return companyText(column) == QLatin1String("Y");
}

// The options of the company row that switch parts of the accounts and inventory screens.
void readModuleOptions() {
    LCModuleEnabled = companyFlag("LC_MODULE");
    SalesmanMasterEnabled = companyFlag("SALESMAN_MASTER");
    // This option and the next are compared with "N", unlike the flags around them: an empty value
    // or a missing column leaves them on.
    MultiCurrencyEnabled = companyText("MULTIPLE_CURRENCY") != QLatin1String("N");
    JobAllocationEnabled = companyText("JOB_ALLOCATION") != QLatin1String("N");
    AutoJobNo = companyFlag("AUTO_JOB_NO");
    LocalLookup = companyFlag("LOCALLOOKUP");
}

// The options of statements, reports and PDF output, and the controls of expense and revenue.
void readReportOptions() {
    bool ok = false;
    const double suppress = companyText("SUPPRESS_DECIMAL").toDouble(&ok);
    SuppressDecimal = ok ? RoundN(suppress, 4) : 0;
    Reg1Caption = companyText("REG1CAPTION");
    Reg2Caption = companyText("REG2CAPTION");
    OEControl = companyFlag("OE_CONTROL");
    RLControl = companyFlag("RL_CONTROL");
    // This one column decides for the group: without it all four PDF settings keep their former
    // values.
    if (login().cdsCompany.FindField(QStringLiteral("PDF_EMBED_FONTS"))) {
        PdfEmbedFonts = companyFlag("PDF_EMBED_FONTS");
        PdfFontEncoding = companyText("PDF_FONT_ENCODING");
        PdfCompressionLevel = companyText("PDF_COMPRESSION_LEVEL").toInt();
        PdfImageCompression = companyText("PDF_IMAGE_COMPRESSION").toInt();
    }
    DeptMandatory = companyFlag("DEPT_MANDATORY");
}

// In a year from 1 April 2024 to 31 March 2025, a working date of 10 May 2025 becomes 31 March
// 2025, and 5 February 2024 becomes 1 April 2024. Without a valid year the date stays as it is.
void clampWorkingDate() {
    QDate start, end;
    if (!TransactionPeriod(start, end))
        return;
    if (WorkingDate > end)
        WorkingDate = end;
    else if (WorkingDate < start)
        WorkingDate = start;
}
}  // namespace

QString EditionPackage(const QString &edition) {
    if (edition == QLatin1String("MOLVOI") || edition == QLatin1String("MOLVOIP") ||
        edition == QLatin1String("MOLVOIS"))
        return QStringLiteral("IV");
    if (edition == QLatin1String("MOLVOS") || edition == QLatin1String("MOLVOSP") ||
        edition == QLatin1String("MOLVOSDS"))
        return QStringLiteral("SP");
    if (edition == QLatin1String("MOLVOR") || edition == QLatin1String("MOLVORP"))
        return QStringLiteral("RE");
    return QStringLiteral("AC");
}

// Uses the row cdsFinYr stands on. start and end are written only when the result is true, so
// callers must test it first.
bool TransactionPeriod(QDate &start, QDate &end) {
    if (!LoginDataMod || !LoginDataMod->cdsFinYr.Active() || LoginDataMod->cdsFinYr.IsEmpty())
        return false;
    const DataSet &y = LoginDataMod->cdsFinYr;
    const QDate first(y.FieldByName(QStringLiteral("START_YEAR")).AsInteger(),
                      y.FieldByName(QStringLiteral("START_MONTH")).AsInteger(), 1);
    const QDate lastMonth(y.FieldByName(QStringLiteral("END_YEAR")).AsInteger(),
                          y.FieldByName(QStringLiteral("END_MONTH")).AsInteger(), 1);
    if (!first.isValid() || !lastMonth.isValid())
        return false;
    start = first;
    // The row holds only month and year, so the last day comes from the calendar: END_YEAR 2024
    // and END_MONTH 2 give 29 February 2024.
    end = QDate(lastMonth.year(), lastMonth.month(), lastMonth.daysInMonth());
    return true;
}

namespace {

// The user signs in: by the arguments, by the browser's user under web remoting, or in the dialog.
bool signIn(const QStringList &args, const QString &package) {
    if (!args.isEmpty()) {
        if (!PasswordForm->UserEntry(package, args.value(0), args.value(1)))
            return false;
    } else {
        ReadLocalSetting(CompanyValueName, QString(), CurrentCompCode);
        IsWebRemoting = false;
        ClientAddress = SysWorkstation::localIpAddress();
        if (WebRemoting::isActive()) {
            IsWebRemoting = true;
            ClientAddress = WebRemoting::clientAddress();
            QString user = WebRemoting::browserUser().trimmed().toUpper();
            // Drops a domain prefix: in "CORP\ANN" the backslash is at 4, so mid(5) gives "ANN".
            // Without a backslash indexOf gives -1, and mid(0) keeps the whole name.
            user = user.mid(user.indexOf(QLatin1Char('\\')) + 1);
            // When CanChangeCompany is set the browser's user is not taken over, and the dialog
            // below asks if CurrentUserID is still empty.
            if (!user.isEmpty() && !CanChangeCompany) {
                CurrentUserID = user;
                if (!PasswordForm->Authenticate(false)) {
                    // A refused name must not stay behind, or a later sign-in would find
                    // CurrentUserID filled and skip the dialog.
                    CurrentUserID.clear();
                    MessageDlg(QStringLiteral("You dont have access to Molvo!."), mtInformation, mbOK);
                    return false;
                }
            }
        }
        if (CurrentUserID.isEmpty() &&
            !PasswordForm->UserEntry(package, QStringLiteral("Default"), QString()))
            return false;
    }
    return true;
}

// A database without a company row gets one from the wizard; an older schema is upgraded.
bool bringSchemaUpToDate() {
    TLoginDataMod &lm = login();
    QString dbVersion = lm.GetUpdateVersion();
    if (dbVersion == QLatin1String("0")) {
        AccountsLinked = true;
        if (!ShowNewCompanyWizard())
            return false;
        // The wizard has changed the database, so the version is read again; the upgrade test
        // below would otherwise compare with 0.
        dbVersion = lm.GetUpdateVersion();
    }

    // Upgrades: versions compare as numbers ("10000" is above "5123").
    const QString appVersion = FourDigitVersion(SysVersions::programVersion());
    if (!appVersion.isEmpty() && appVersion.toDouble() > dbVersion.toDouble()) {
        lm.cdsCompany.Close();
        WaitWindow wait;
        wait.setMessage(QStringLiteral("Upgrading Molvo to Version: ") + SysVersions::programVersion());
        wait.showCentred();
        // UPDATEVERSION is raised here only after RunUpgrade reports success. cdsCompany was
        // closed for the upgrade and must be open again before Edit; if the upgrade returns false,
        // openCompany reopens it.
        if (lm.RunUpgrade(dbVersion, appVersion, CurrentProgCode)) {
            lm.Company.Reopen();
            lm.cdsCompany.Edit();
            lm.cdsCompany.FieldByName(QStringLiteral("UPDATEVERSION")).SetAsFloat(appVersion.toDouble());
            lm.cdsCompany.Post();
        }
    }
    return true;
}

void openCompany() {
    TLoginDataMod &lm = login();
    lm.Company.Reopen();
    // Saves whose commit's answer this workstation lost (the program stopped, the server did not come
    // back): the user hears what became of each. A database that cannot be asked now is asked again at
    // the next save or sign-in.
    for (DbConnection *c : {&AcctDataConnection(), &DirectConnection()}) {
        // Each connection has its own try, so one that cannot answer neither keeps the other from
        // being asked nor ends the sign-in. PruneSaveAttempts stands outside, so its errors do
        // reach the caller.
        try {
            ResolvePendingSaves(*c);
        } catch (const std::exception &) {
        }
    }
    PruneSaveAttempts(AcctDataConnection());
    BranchEnabled = companyFlag("BRANCH_ENABLED");
    CurrentBranchCode = companyText("BRANCH_CODE");
}

// Leaves cdsFinYr on the chosen row, which LoadCompanySettings and TransactionPeriod then read.
// The year is stored per user, not per company, so it counts only if the user's stored company is
// the current one. With 7 as the last year, a stored "5" gives 5 for the same company if that row
// exists; for another company, a missing row or text that is no number, the result is 7.
void chooseFinancialYear() {
    TLoginDataMod &lm = login();
    lm.FinYr.Reopen();
    const qint32 lastYear = GetLastFinYearCode();
    CurrentFinYrCode = lastYear;
    QString userCompany, userYear;
    ReadLocalSubkeySetting(QStringLiteral("Company"), CurrentUserID, CurrentCompCode, userCompany);
    ReadLocalSubkeySetting(QStringLiteral("FinancialYear"), CurrentUserID, QString::number(lastYear),
                           userYear);
    if (userCompany == CurrentCompCode && !userYear.isEmpty()) {
        bool ok = false;
        const int y = userYear.toInt(&ok);
        CurrentFinYrCode = ok ? y : lastYear;
    }
    if (!lm.cdsFinYr.Locate(QStringLiteral("FIN_YR_CODE"), CurrentFinYrCode)) {
        CurrentFinYrCode = lastYear;
        lm.cdsFinYr.Locate(QStringLiteral("FIN_YR_CODE"), CurrentFinYrCode);
    }
}

// Must follow LoadCompanySettings, which gives the accounts context its base currency. If the list
// lacks that currency, tax is off and CompanyDefaultDecimals keeps its former value, which is
// passed on below.
void loadBaseCurrency() {
    CurrencyListSource *currencies = InstalledCurrencyList();
    if (!currencies)
        throw MolvoError(QStringLiteral("The currency list has not been installed."));
    currencies->reopen();
    IsTaxEnabled = false;
    if (const std::optional<CurrencyUnits> base = currencies->find(accounts().BaseCurrency())) {
        CompanyDefaultDecimals = base->decimals;
        IsTaxEnabled = base->taxEnabled;
    }
    accounts().SetAC_BaseCurrencyDecimals(qint16(CompanyDefaultDecimals));
    currencies->close();
}

// Appends to the list that LoginAndOpenCompany has reset to AC. A package counts only if a row has
// its PROGCODE: edition MOLVOS with rows SP, IV and E ends with AC, SP, IV and PY.
void readInstalledPackages() {
    DataSet &tarven = accounts().ReopenTarven();
    tarven.First();
    auto has = [&tarven](const char *code) {
        return tarven.Locate(QStringLiteral("PROGCODE"), QLatin1String(code));
    };
    const QString e = CurrentProgCode;
    if (e == QLatin1String("MOLVOI") || e == QLatin1String("MOLVOIP") || e == QLatin1String("MOLVOIS")) {
        if (has("IV"))
            InstalledPackages << QStringLiteral("IV");
        ShowPosUpdateButton = true;
    } else if (e == QLatin1String("MOLVOS") || e == QLatin1String("MOLVOSP") ||
               e == QLatin1String("MOLVOSDS") || e == QLatin1String("MOLVOR") ||
               e == QLatin1String("MOLVORP")) {
        const char *own = e.startsWith(QLatin1String("MOLVOS")) ? "SP" : "RE";
        if (has(own))
            InstalledPackages << QLatin1String(own);
        if (has("IV")) {
            InstalledPackages << QStringLiteral("IV");
            InventoryAlsoInstalled = true;
        }
    }
    if (has("E"))
        InstalledPackages << QStringLiteral("PY");
    // The lookups move the cursor, so ACCLINK comes from the row they leave current. Past the last
    // row there is none, hence the step back to the first; an empty table means not linked.
    if (tarven.Eof())
        tarven.First();
    AccountsLinked = !tarven.IsEmpty() && tarven.FieldByName(QStringLiteral("ACCLINK")).AsInteger() == 1;
    tarven.Close();
    ReadTimesheetAndSalesmanCaption();
}

// The folders change together or not at all: a blank REPORTS_FOLDER, or one not found under
// SharedFolder, leaves the former ones in place.
void setReportFolders() {
    const QString reports = companyText("REPORTS_FOLDER");
    if (!reports.isEmpty() && QDir(SysFiles::joinPath(SharedFolder, reports)).exists()) {
        ReportsFolder = SysFiles::joinPath(SharedFolder, reports);
        ACReportsFolder = SysFiles::joinPath(ReportsFolder, QStringLiteral("AC"));
        IVReportsFolder = SysFiles::joinPath(ReportsFolder, QStringLiteral("IV"));
        REReportsFolder = SysFiles::joinPath(ReportsFolder, QStringLiteral("RE"));
        SPReportsFolder = SysFiles::joinPath(ReportsFolder, QStringLiteral("SP"));
        EReportsFolder = SysFiles::joinPath(ReportsFolder, QStringLiteral("E"));
    }
}

}  // namespace

// False means the sign-in was given up or refused, or the company wizard was not completed; a
// missing form or module throws instead. The splash advances add up to 40 on a full run
// (5+5+5+10+5+5+5), so a step with an advance of its own changes that total.
bool LoginAndOpenCompany(const QStringList &args) {
    // 1. Presets.
    IVAccountsPosting = true;
    // These three are reset because readInstalledPackages only switches on or appends; a second
    // sign-in would otherwise inherit the first one's values.
    ShowPosUpdateButton = false;
    InventoryAlsoInstalled = false;
    InstalledPackages = {QStringLiteral("AC")};
    const QString package = EditionPackage(CurrentProgCode);
    call(SessionHooks.HideSplash);

    // The company list was made sure of at start-up (LoadStartupSettings), before the window showed.
    if (!PasswordForm)
        throw MolvoError(QStringLiteral("The login form has not been created."));

    // 3. Login.
    if (!signIn(args, package))
        return false;
    accounts().SetAC_UserID(CurrentUserID);
    ShowInstanceCountButton = CurrentUserID == QLatin1String("DBA");
    call(SessionHooks.ShowSplash);
    advance(5);

    // 6, 7. Schema version and upgrades.
    if (!bringSchemaUpToDate())
        return false;

    // 8. Company.
    openCompany();

    // 9. Financial year: the user's last year of this company when it still exists, else the last.
    chooseFinancialYear();

    // 10, 11. Session context, base currency.
    LoadCompanySettings();
    advance(5);
    loadBaseCurrency();

    // 12, 13.
    SetCompanyLogo();
    SetActivePackage(package);
    if (AccountsLinked)
        clampWorkingDate();

    // 14. Installed packages.
    readInstalledPackages();

    // 15, 16. Menus and display formats belong to the main window.
    advance(5);
    call(SessionHooks.BuildMenus);
    advance(10);
    call(SessionHooks.ApplyAmountFormats);

    // 17-19. Company options.
    readReportOptions();
    advance(5);
    setReportFolders();

    // 20, 21. Buttons that depend on rights.
    SyncEnabled = companyFlag("SYNC_ENABLED");
    SyncFolder = companyText("SYNC_FOLDER");
    // The empty test must stay before QDir: an empty path means the working directory there, which
    // would pass as an existing folder.
    ShowSyncButton = package == QLatin1String("IV") && SyncEnabled &&
                     CanViewForm(527, QStringLiteral("IV")) && !companyText("SYNC_FOLDER").isEmpty() &&
                     QDir(companyText("SYNC_FOLDER")).exists();
    advance(5);
    ShowCalendarButton = CanViewForm(518, QStringLiteral("AC"));

    // 22.
    advance(5);
    UserDocumentsFolder = MakeUserOutputFolder(CurrentUserID);
    OpenCurrentUserSignature();
    return true;
}

// Copies the company row and the year row into the accounts context and the globals. cdsFinYr is
// read without a search, so the caller must have placed it on the wanted year.
void LoadCompanySettings() {
    TLoginDataMod &lm = login();
    TAccountsContext &ac = accounts();
    lm.Company.Reopen();
    const DataSet &y = lm.cdsFinYr;
    const int finYr = y.FieldByName(QStringLiteral("FIN_YR_CODE")).AsInteger();
    const int sm = y.FieldByName(QStringLiteral("START_MONTH")).AsInteger();
    const int sy = y.FieldByName(QStringLiteral("START_YEAR")).AsInteger();
    const int em = y.FieldByName(QStringLiteral("END_MONTH")).AsInteger();
    const int ey = y.FieldByName(QStringLiteral("END_YEAR")).AsInteger();
    ac.SetAC_ActiveCompCode(companyText("COMPANY_CODE"));
    ac.SetAC_ActiveFinYrCode(finYr);
    ac.SetAC_ActiveNoPeriods(qint16(y.FieldByName(QStringLiteral("PERIODS")).AsInteger()));
    ac.SetAC_ActiveStMonth(qint16(sm));
    ac.SetAC_ActiveStYear(qint16(sy));
    ac.SetAC_ActiveEnMonth(qint16(em));
    ac.SetAC_ActiveEnYear(qint16(ey));
    ac.SetAC_BaseCurrency(companyText("BC_CODE"));
    ac.SetAC_TrStDate(QDate(sy, sm, 1).startOfDay());
    // The first of the month serves to find its length: year 2025 and month 2 give 28, so the
    // period ends on 28 February 2025.
    const QDate last = QDate(ey, em, 1);
    ac.SetAC_TrEnDate(QDate(ey, em, last.isValid() ? last.daysInMonth() : 1).startOfDay());
    ac.SetInvDetails(InvDetEntry == QLatin1String("Y"));

    DataSet &periods = ac.ReopenPeriodList();
    // A year without period 1 stops here, before the current codes and the local settings take the
    // new company and year.
    if (!periods.Locate(QStringLiteral("FIN_YR_CODE;PERIOD"), QVariantList{finYr, 1}))
        throw InitError(QStringLiteral("Cannot Locate Period"));
    ac.SetAC_FinYrStartDate(
        FormatDateTime(ShortDateFormat, periods.FieldByName(QStringLiteral("START_DATE")).AsDateTime()));

    readModuleOptions();
    DocDatabaseEnabled = companyFlag("DOC_DATABASE");

    CurrentCompCode = companyText("COMPANY_CODE");
    CurrentFinYrCode = finYr;
    // signIn reads this code back as the starting company of the next session.
    WriteLocalSetting(CompanyValueName, CurrentCompCode);
    WriteLocalSubkeySetting(QStringLiteral("FinancialYear"), CurrentUserID,
                            QString::number(CurrentFinYrCode));
}

// Takes over changed company options during a session without touching the year or the accounts
// context. Options not read here, such as DOC_DATABASE and SYNC_ENABLED, keep their values.
void RefreshCompanyOptions() {
    login().Company.Reopen();
    readModuleOptions();
    readReportOptions();
    TaxInclusive = companyText("TAX_INCLUSIVE");
    BranchEnabled = companyFlag("BRANCH_ENABLED");
}

// The hook comes last, so the window finds all the texts ready. Empty parts leave no gap: "12 Hill
// Road", no city and "Malta" give "12 Hill Road  Malta".
void SetCompanyLogo() {
    TLoginDataMod &lm = login();
    CompanyNameText = companyText("COMPANY_NAME").trimmed();
    CompanyAddressText = companyText("ADDRESS1").trimmed();
    if (!companyText("CITY").trimmed().isEmpty())
        CompanyAddressText += QStringLiteral("  ") + companyText("CITY").trimmed();
    if (!companyText("COUNTRY").trimmed().isEmpty())
        CompanyAddressText += QStringLiteral("  ") + companyText("COUNTRY").trimmed();
    CompanyContactText.clear();
    if (!companyText("TELEPHONE1").trimmed().isEmpty())
        CompanyContactText = QStringLiteral("Tel: ") + companyText("TELEPHONE1").trimmed();
    if (!companyText("FACSIMILE").trimmed().isEmpty())
        CompanyContactText += QStringLiteral("  Fax: ") + companyText("FACSIMILE").trimmed();
    CompanyYearText = lm.cdsFinYr.Active() && !lm.cdsFinYr.IsEmpty()
                          ? lm.cdsFinYr.FieldByName(QStringLiteral("yearstr")).AsString()
                          : QString();
    CompanyStatusText = companyText("COMPANY_CODE") + QStringLiteral(" - ") + CompanyNameText;
    // Uses CurrentCompCode, not the row, so LoadCompanySettings has to run first: C01 with year
    // text 2024-25 gives "C01 (2024-25)".
    CompanyBarText = CurrentCompCode + QStringLiteral(" (") + CompanyYearText + QLatin1Char(')');
    TaxInclusive = companyText("TAX_INCLUSIVE");
    call(SessionHooks.ShowCompanyTexts);
}

// Needs CurrentUserID, as these settings are kept per user. Only an exact "Y" counts as on; other
// stored text hides the bar or leaves it open.
TSessionDisplay ReadSessionDisplay() {
    TSessionDisplay d;
    ReadLocalSubkeySetting(QStringLiteral("MolvoSkin"), CurrentUserID, QStringLiteral("WXI"), d.SkinName);
    ReadLocalSubkeySetting(QStringLiteral("MolvoSkinPalette"), CurrentUserID, QStringLiteral("Default"),
                           d.SkinPaletteName);
    QString show, collapsed;
    ReadLocalSubkeySetting(QStringLiteral("ShowNavBar"), CurrentUserID, QStringLiteral("Y"), show);
    ReadLocalSubkeySetting(QStringLiteral("NavBarCollapsed"), CurrentUserID, QStringLiteral("N"), collapsed);
    d.ShowNavBar = show == QLatin1String("Y");
    d.NavBarCollapsed = collapsed == QLatin1String("Y");
    return d;
}

// Must run while the user, company and year globals still hold the session's values, since they
// are the keys and contents stored here. A failing login log is swallowed so that the settings are
// still written.
void CloseSession(const TSessionCloseState &state) {
    try {
        WriteLoginLog(false);
    } catch (const std::exception &) {
        // The window closes whatever the log says.
    }
    WriteLocalSubkeySetting(QStringLiteral("WindowState"), CurrentUserID,
                            state.Maximized ? QStringLiteral("Maximized") : QStringLiteral("Normal"));
    WriteLocalSubkeySetting(QStringLiteral("NavBarCollapsed"), CurrentUserID,
                            state.NavBarCollapsed ? QStringLiteral("Y") : QStringLiteral("N"));
    if (state.HomeTabActive)
        WriteLocalSubkeySetting(QStringLiteral("LastTrans"), CurrentCompCode, QStringLiteral("0"));
    // Company and year belong together: chooseFinancialYear uses the year only if this company
    // matches.
    WriteLocalSubkeySetting(QStringLiteral("Company"), CurrentUserID, CurrentCompCode);
    WriteLocalSubkeySetting(QStringLiteral("FinancialYear"), CurrentUserID,
                            QString::number(CurrentFinYrCode));
}

// Ends silently when form 514 may be viewed neither under AC nor under the edition's package. A
// single open tab never blocks the switch; from two on, all must be switchable.
void SwitchCompanyYear(int openTabs, bool allTabsSwitchable, const std::function<bool()> &showChangeDialog) {
    CurrentPkgCode = EditionPackage(CurrentProgCode);
    if (!CanViewForm(514, QStringLiteral("AC")) && !CanViewForm(514, CurrentPkgCode))
        return;
    if (openTabs >= 2 && !allTabsSwitchable) {
        MessageDlg(
            QStringLiteral("Please close all the open forms before switching company / financial year"),
            mtInformation, mbOK);
        return;
    }
    if (showChangeDialog && showChangeDialog()) {
        // Takes the year from the row cdsFinYr stands on after the dialog, and sets the codes that
        // SetCompanyLogo shows.
        LoadCompanySettings();
        if (AppConnections.SQLConnAcctData)
            AppConnections.SQLConnAcctData->Close();
        SetCompanyLogo();
        // If this sign-in fails, the function ends with the group and the working date unchanged.
        if (!PasswordForm || !PasswordForm->CompUserEntry(QStringLiteral("BaseDB"), CurrentPkgCode,
                                                          QStringLiteral("Default"), QString()))
            return;
        CurrentGroupID = PasswordForm->GetGroupID(CurrentPkgCode, CurrentUserID);
    }
    WorkingDate = QDate::currentDate();
    if (AccountsLinked)
        clampWorkingDate();
}

// Two or more tabs block the log-off unless "Things to do" is the active one; otherwise the answer
// to the question decides.
bool ConfirmLogOff(int openTabs, const QString &activeTabCaption) {
    if (openTabs > 1 && activeTabCaption != QLatin1String("Things to do")) {
        MessageDlg(QStringLiteral("Please close all the open forms before logging off"), mtInformation, mbOK);
        return false;
    }
    return MessageDlg(QStringLiteral("Do you want to Logoff"), mtConfirmation, mbYesNo) == mrYes;
}

// The start screen is kept per company. Without a stored package the caption stays empty, and a
// tag that is no number becomes 0, which toInt returns on failure.
void ReadStartupScreen(QString &package, int &tag, QString &caption) {
    QString tagText;
    ReadLocalSubkeySetting(QStringLiteral("StartupPkg"), CurrentCompCode, QString(), package);
    ReadLocalSubkeySetting(QStringLiteral("StartupTag"), CurrentCompCode, QStringLiteral("0"), tagText);
    tag = tagText.toInt();
    caption.clear();
    if (!package.isEmpty())
        ReadLocalSubkeySetting(QStringLiteral("StartupCaption"), CurrentCompCode, QStringLiteral("..."),
                               caption);
}
