#pragma once
// TLoginDataMod (global LoginDataMod): the open company's COMPANY row, its financial years, the installed
// packages and the voucher counters on SQLConnAcctData; the shared company list System/CompLib.xml and
// the upgrade-script list Updates/Upgrade.cds below the shared folder (both dataset files); and the run
// of upgrade scripts on FDConnection1 (the caller shows what the user waits for). Upgrade versions ("5123":
// the first four digits of the program version) compare as numbers. An upgrade run stops at the first failing
// script, reports it and leaves COMPANY.UPDATEVERSION at the last version whose scripts all succeeded. Main
// thread only.

#include "shell/core/DataChain.h"

#include <QObject>

#include <functional>

// Paths below SharedFolder.
QString CompanyListPath();    // SharedFolder/System/CompLib.xml
QString UpgradeScriptPath();  // SharedFolder/Updates/Upgrade.cds

// The company list's columns: COMPANY_CODE (5), COMPANY_NAME (100), IBDBFILE_PATH (255: a path of this
// machine is longer than the 50 characters a drive and folder once took). Makes an empty in-memory list.
void CreateCompanyList(DataSet &list);
// Loads the file into list; false (and an empty list of the columns above) when there is no file.
// Raises DataSetFileError for a damaged or foreign file, and the list stays as it was (open or closed).
bool LoadCompanyList(DataSet &list);
// What the user is told of a company list that cannot be read: the file and the reason.
QString CompanyListUnreadableMessage(const QString &reason);
// Saves the whole list, creating the System folder when missing.
void SaveCompanyList(DataSet &list);
// The company list exists and holds at least one company.
bool CompanyListHasCompanies();

// "Jan 2024 - Dec 2024", month names fixed whatever the locale.
QString FinancialYearText(int startMonth, int startYear, int endMonth, int endYear);
extern const char *const ShortMonthNames[12];

// The packages an edition upgrades; empty for an edition the program does not know.
QStringList UpgradePackages(const QString &edition);
// The four-digit version of a dotted program version: dots removed, first four characters ("7.0.3.1"
// gives "7031").
QString FourDigitVersion(const QString &programVersion);

// One row of the upgrade-script file, and the whole file written at path with the rows numbered from 1 in
// their order (the program's own upgrades, written beside it by the build, which the start-up publishes
// to the shared Updates folder).
struct UpgradeScriptRow {
    QString package, version, script;
};
void WriteUpgradeScriptFile(const QString &path, const QList<UpgradeScriptRow> &rows);

// Closes the main window's connections before an upgrade; the main window may replace it.
extern std::function<void()> CloseDatabasesHandler;
void DefaultCloseDatabases();

class TLoginDataMod : public QObject {
    Q_OBJECT
public:
    explicit TLoginDataMod(QObject *parent = nullptr);
    ~TLoginDataMod() override;

    // "0" when COMPANY has no row, "5000" when UPDATEVERSION is null, else the value ("5123").
    QString GetUpdateVersion();
    // Applies the scripts of Upgrade.cds for the edition's packages with DbVer < version <= AppVer, in
    // version order (then ID); true when every one ran, or when there is no upgrade file.
    bool RunUpgrade(const QString &DbVer, const QString &AppVer, const QString &AppName);
    // Runs one script on FDConnection1; false on failure, the server's message in LastUpgradeError.
    bool ExecuteUpgradeScript(const QString &text);
    QString LastUpgradeError;

    // Handlers.
    void cdsCompanyAfterPost(DataSet &);
    void cdsFinYrCalcFields(DataSet &);
    void cdsUpgradeScriptBeforeInsert(DataSet &);
    void cdsUpgradeScriptNewRecord(DataSet &);

    DataChain Company;
    DataChain FinYr;
    DataChain Tarven;
    DataChain TranNo;
    DataSet &cdsCompany = Company.cds;
    DataSet &cdsFinYr = FinYr.cds;
    DataSet &cdsTarven = Tarven.cds;
    DataSet &cdsTranNo = TranNo.cds;
    DataSet cdsCompLib{QStringLiteral("cdsCompLib")};
    DataSet cdsUpgradeScript{QStringLiteral("cdsUpgradeScript")};
    int MaxId = 0;

    // An empty upgrade-script list with its declared fields and indexes.
    void CreateUpgradeScriptList();

private:
    void closeAcctDataSets();
};

extern TLoginDataMod *LoginDataMod;
