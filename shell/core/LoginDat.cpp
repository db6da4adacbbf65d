/*
 * Maintains the company list file in the shared folder, sets up the datasets on the company
 * database and brings that database up to the program's version. An upgrade closes the
 * connections, picks the scripts lying between the two versions, runs them in order through
 * ExecuteUpgradeScript and records each version once its last script has run. LastUpgradeError
 * carries the failure text from ExecuteUpgradeScript to RunUpgrade's message, and MaxId carries a
 * number between the two insert handlers.
 */
#include "shell/core/LoginDat.h"

#include "platform/data/DataSetFile.h"
#include "platform/data/ExceptionText.h"
#include "platform/db/Script.h"
#include "platform/sys/Files.h"
#include "platform/sys/Questions.h"
#include "shell/core/Connections.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

TLoginDataMod *LoginDataMod = nullptr;

const char *const ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {
const QString kSelectUpdateVersion = QStringLiteral("SELECT UPDATEVERSION FROM COMPANY");
// Without a WHERE clause every COMPANY row gets the version, so GetUpdateVersion can read
// whichever row comes first.
const QString kRecordUpdateVersion = QStringLiteral("UPDATE COMPANY SET UPDATEVERSION = :V");

// Months count from 1; a number outside 1 to 12 gives empty text instead of an index beyond the
// table.
QString monthName(int month) {
    return month >= 1 && month <= 12 ? QLatin1String(ShortMonthNames[month - 1]) : QString();
}
}  // namespace

QString CompanyListPath() {
    return SysFiles::joinPath(SysFiles::joinPath(SharedFolder, QStringLiteral("System")),
                              QStringLiteral("CompLib.xml"));
}

QString UpgradeScriptPath() {
    return SysFiles::joinPath(SysFiles::joinPath(SharedFolder, QStringLiteral("Updates")),
                              QStringLiteral("Upgrade.cds"));
}

void CreateCompanyList(DataSet &list) {
    list.Close();
    list.FieldDefs().clear();
    list.FieldDefs() << FieldDef{QStringLiteral("COMPANY_CODE"), FieldType::String, 5}
                     << FieldDef{QStringLiteral("COMPANY_NAME"), FieldType::String, 100}
                     << FieldDef{QStringLiteral("IBDBFILE_PATH"), FieldType::String, 255};
    list.CreateDataSet();
}

// False means there is no file yet, and the list is then created empty. A file that cannot be read
// raises DataSetError instead, so callers can tell the two cases apart.
bool LoadCompanyList(DataSet &list) {
    const QString path = CompanyListPath();
    if (!SysFiles::fileIsPresent(path)) {
        CreateCompanyList(list);
        return false;
    }
    list.LoadFromFile(path);  // a refused file leaves the list as it was
    return true;
}

QString CompanyListUnreadableMessage(const QString &reason) {
    return QStringLiteral("The company list %1 cannot be read:\n%2").arg(CompanyListPath(), reason);
}

void SaveCompanyList(DataSet &list) {
    const QString path = CompanyListPath();
    // On a new shared folder "System" may not exist yet, and the save needs it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    list.SaveToFile(path);
}

bool CompanyListHasCompanies() {
    if (!SysFiles::fileIsPresent(CompanyListPath()))
        return false;
    DataSet list;
    try {
        list.LoadFromFile(CompanyListPath());
    } catch (const DataSetError &) {
        return false;
    }
    return !list.IsEmpty();
}

// 4, 2023, 3, 2024 gives "Apr 2023 - Mar 2024".
QString FinancialYearText(int startMonth, int startYear, int endMonth, int endYear) {
    return QStringLiteral("%1 %2 - %3 %4")
        .arg(monthName(startMonth))
        .arg(startYear)
        .arg(monthName(endMonth))
        .arg(endYear);
}

// An edition not listed here gets an empty list, and RunUpgrade then passes over every script.
QStringList UpgradePackages(const QString &edition) {
    static const QHash<QString, QStringList> packages = {
        {QStringLiteral("MOLVOI"), {QStringLiteral("AC"), QStringLiteral("IV")}},
        {QStringLiteral("MOLVOIP"), {QStringLiteral("AC"), QStringLiteral("IV")}},
        {QStringLiteral("MOLVOIS"), {QStringLiteral("AC"), QStringLiteral("IV")}},
        {QStringLiteral("MOLVORP"), {QStringLiteral("AC"), QStringLiteral("RE"), QStringLiteral("IV")}},
        {QStringLiteral("MOLVOR"), {QStringLiteral("AC"), QStringLiteral("RE")}},
        {QStringLiteral("MOLVOS"), {QStringLiteral("AC"), QStringLiteral("SP")}},
        {QStringLiteral("MOLVOSP"), {QStringLiteral("AC"), QStringLiteral("SP"), QStringLiteral("S1")}},
        {QStringLiteral("MOLVOA"), {QStringLiteral("AC")}},
    };
    return packages.value(edition);
}

QString FourDigitVersion(const QString &programVersion) {
    QString v = programVersion;
    v.remove(QLatin1Char('.'));
    return v.left(4);
}

void DefaultCloseDatabases() {
    // Either connection may be null and is then passed over.
    for (TConnection *c : {AppConnections.SQLConnAcctData, AppConnections.FDConnection1})
        if (c)
            c->Close();
}

// Can be replaced by another function; RunUpgrade tests it first, so an empty handler closes
// nothing.
std::function<void()> CloseDatabasesHandler = DefaultCloseDatabases;

TLoginDataMod::TLoginDataMod(QObject *parent)
    : QObject(parent),
      Company(QStringLiteral("Company"), QStringLiteral("select * from COMPANY")),
      FinYr(QStringLiteral("FinYr"), QStringLiteral("select * from FINYEAR")),
      Tarven(QStringLiteral("Tarven"), QStringLiteral("select * from TARVEN")),
      TranNo(QStringLiteral("TranNo"), QStringLiteral("select * from TRANNO")) {
    Company.dsp.SetUpdateTableName(QStringLiteral("COMPANY"));
    Company.dsp.SetKeyFields(QStringLiteral("COMPANY_CODE"));
    // Each post of the company row goes on to the database at once, without a separate apply by
    // the caller.
    cdsCompany.AfterPost = [this](DataSet &ds) { cdsCompanyAfterPost(ds); };
    // Computed from the row's four month and year columns, not read from FINYEAR, so it has to be
    // added to the set by hand. The usual text takes 19 of the 50 characters.
    cdsFinYr.AddCalcField(QStringLiteral("yearstr"), FieldType::String, 50);
    cdsFinYr.OnCalcFields = [this](DataSet &ds) { cdsFinYrCalcFields(ds); };
    cdsTarven.SetReadOnly(true);
    CreateCompanyList(cdsCompLib);
    // The set keeps its field definitions but is not open, so it has to be loaded or created
    // before use.
    cdsCompLib.Close();
}

TLoginDataMod::~TLoginDataMod() {
    // Cleared only when it points to this module, so destroying a second instance leaves the
    // pointer to the first intact.
    if (LoginDataMod == this)
        LoginDataMod = nullptr;
}

void TLoginDataMod::cdsCompanyAfterPost(DataSet &ds) {
    ds.ApplyUpdates(0);
}

void TLoginDataMod::cdsFinYrCalcFields(DataSet &ds) {
    ds.FieldByName(QStringLiteral("yearstr"))
        .SetAsString(FinancialYearText(ds.FieldByName(QStringLiteral("START_MONTH")).AsInteger(),
                                       ds.FieldByName(QStringLiteral("START_YEAR")).AsInteger(),
                                       ds.FieldByName(QStringLiteral("END_MONTH")).AsInteger(),
                                       ds.FieldByName(QStringLiteral("END_YEAR")).AsInteger()));
}

namespace {
// The upgrade-script list's fields and indexes, empty.
void createUpgradeScriptList(DataSet &list) {
    list.Close();
    list.FieldDefs().clear();
    list.FieldDefs() << FieldDef{QStringLiteral("ID"), FieldType::Integer}
                     << FieldDef{QStringLiteral("PkgCode"), FieldType::String, 2}
                     << FieldDef{QStringLiteral("Version"), FieldType::String, 15}
                     << FieldDef{QStringLiteral("UpgradeScript"), FieldType::Memo};
    // RunUpgrade rebuilds the same list on each call; without this the two indexes would be added
    // a second time.
    list.IndexDefs().clear();
    list.AddIndex(QStringLiteral("IdxID"), QStringLiteral("ID"));
    list.AddIndex(QStringLiteral("IdxVersion"), QStringLiteral("Version"));
    list.CreateDataSet();
}
}  // namespace

// IDs run 1, 2, 3 in the order of rows. RunUpgrade sorts scripts of one version by ID, so the
// order given here is the order in which they run.
void WriteUpgradeScriptFile(const QString &path, const QList<UpgradeScriptRow> &rows) {
    DataSet list(QStringLiteral("UpgradeScripts"));
    createUpgradeScriptList(list);
    int id = 0;
    for (const UpgradeScriptRow &r : rows) {
        list.Append();
        list.FieldByName(QStringLiteral("ID")).SetAsInteger(++id);
        list.FieldByName(QStringLiteral("PkgCode")).SetAsString(r.package);
        list.FieldByName(QStringLiteral("Version")).SetAsString(r.version);
        list.FieldByName(QStringLiteral("UpgradeScript")).SetAsString(r.script);
        list.Post();
    }
    list.SaveToFile(path);
}

void TLoginDataMod::CreateUpgradeScriptList() {
    createUpgradeScriptList(cdsUpgradeScript);
    cdsUpgradeScript.BeforeInsert = [this](DataSet &ds) { cdsUpgradeScriptBeforeInsert(ds); };
    cdsUpgradeScript.OnNewRecord = [this](DataSet &ds) { cdsUpgradeScriptNewRecord(ds); };
}

// Runs before the new row exists, while the last row can still be reached. It takes that row's ID,
// not the highest one, so rows must stand in ID order. A last ID of 7 makes the new one 8; an
// empty list starts at 1.
void TLoginDataMod::cdsUpgradeScriptBeforeInsert(DataSet &ds) {
    MaxId = 0;
    if (!ds.IsEmpty()) {
        ds.Last();
        MaxId = ds.FieldByName(QStringLiteral("ID")).AsInteger();
    }
}

void TLoginDataMod::cdsUpgradeScriptNewRecord(DataSet &ds) {
    ds.FieldByName(QStringLiteral("ID")).SetAsInteger(MaxId + 1);
}

// Gives the text RunUpgrade takes as DbVer. No COMPANY row gives "0"; a row whose version is NULL
// counts as "5000", so scripts up to 5000 are not run on it. A stored number comes out without
// trailing zeros, 5120.0 as "5120".
QString TLoginDataMod::GetUpdateVersion() {
    DbConnection &conn = AcctDataConnection();
    DbTransaction tr(conn, {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, kSelectUpdateVersion);
    st.execute();
    if (!st.next())
        return QStringLiteral("0");
    QString result = st.isNull(0) ? QStringLiteral("5000") : QString::number(st.value(0).toDouble(), 'g', 15);
    st.close();
    return result;
}

void TLoginDataMod::closeAcctDataSets() {
    // The datasets go first because they read through the connection closed after them.
    for (DataSet *ds : {&cdsCompany, &cdsFinYr, &cdsTarven, &cdsTranNo}) ds->Close();
    if (AppConnections.SQLConnAcctData)
        AppConnections.SQLConnAcctData->Close();
}

// Runs one script on the direct connection, after closing this module's datasets so that none of
// them is open while tables change. Script, database and program errors become false with the
// reason in LastUpgradeError, which is cleared at the start so that no earlier text remains. Other
// exceptions pass through.
bool TLoginDataMod::ExecuteUpgradeScript(const QString &text) {
    LastUpgradeError.clear();
    closeAcctDataSets();
    try {
        DbScriptRunner runner(DirectConnection());
        runner.run(text);
        return true;
    } catch (const DbScriptError &e) {
        const QString worded = WordedDbError(e);
        // The line number appears only when WordedDbError has no wording of its own for the error.
        LastUpgradeError =
            worded.isEmpty() ? QStringLiteral("line %1: %2").arg(e.line()).arg(e.message()) : worded;
    } catch (const DbError &e) {
        LastUpgradeError = dbErrorText(e);
    } catch (const MolvoError &e) {
        LastUpgradeError = e.message();
    }
    return false;
}

bool TLoginDataMod::RunUpgrade(const QString &DbVer, const QString &AppVer, const QString &AppName) {
    bool ok = false;
    const double dbVersion = DbVer.toDouble(&ok);
    const double appVersion = AppVer.toDouble();
    const QStringList packages = UpgradePackages(AppName);

    BusyScope busy;

    // Done before looking for the scripts, so the handler has run even when there is nothing to
    // upgrade; callers must reopen what they need.
    if (CloseDatabasesHandler)
        CloseDatabasesHandler();

    const QString path = UpgradeScriptPath();
    // No script file counts as success, and the recorded version stays as it is.
    if (!SysFiles::fileIsPresent(path))
        return true;

    struct Script {
        int id;
        double version;
        QString versionText;
        QString text;
    };
    std::vector<Script> scripts;
    // Reading completes before any script runs, so a damaged file leaves the database unchanged.
    try {
        CreateUpgradeScriptList();
        cdsUpgradeScript.LoadFromFile(path);
    } catch (const DataSetError &e) {
        Tell(QStringLiteral("The upgrade scripts cannot be read: %1").arg(e.message()), mtError);
        return false;
    }
    // The rows are copied out to be sorted by number: Version is text in the file, and as text
    // "900" would come after "5000".
    for (cdsUpgradeScript.First(); !cdsUpgradeScript.Eof(); cdsUpgradeScript.Next()) {
        if (!packages.contains(cdsUpgradeScript.FieldByName(QStringLiteral("PkgCode")).AsString()))
            continue;
        bool numeric = false;
        const QString vText = cdsUpgradeScript.FieldByName(QStringLiteral("Version")).AsString().trimmed();
        const double v = vText.toDouble(&numeric);
        // The lower bound is excluded and the upper included: from 5000 to 5120, versions 5001 and
        // 5120 run, while 5000 and 5121 are left out. Text that is no number is skipped.
        if (!numeric || v <= dbVersion || v > appVersion)
            continue;
        scripts.push_back({cdsUpgradeScript.FieldByName(QStringLiteral("ID")).AsInteger(), v, vText,
                           cdsUpgradeScript.FieldByName(QStringLiteral("UpgradeScript")).AsString()});
    }
    std::stable_sort(scripts.begin(), scripts.end(), [](const Script &a, const Script &b) {
        // Versions ascend and IDs decide within one: 5100 with ID 2, 5010 with ID 3 and 5100 with
        // ID 1 run as 5010/3, 5100/1, 5100/2.
        return a.version != b.version ? a.version < b.version : a.id < b.id;
    });

    // A version counts as applied only when all of its scripts ran; it is recorded before the next
    // version starts, so a later failure leaves the database at the last complete version.
    for (size_t i = 0; i < scripts.size(); ++i) {
        const Script &s = scripts[i];
        if (!ExecuteUpgradeScript(s.text)) {
            Tell(QStringLiteral("Upgrade script %1 (version %2) failed: %3")
                     .arg(s.id)
                     .arg(s.versionText, LastUpgradeError),
                 mtError);
            // Scripts of this version that already ran are not undone here. As the version stays
            // unrecorded, the next upgrade starts again with that version's first script.
            return false;
        }
        // For scripts of versions 5010, 5010 and 5020 this is false, true, true. The size test
        // comes first so that the last script never looks at an element past the end.
        const bool lastOfVersion = i + 1 == scripts.size() || scripts[i + 1].version != s.version;
        if (lastOfVersion) {
            try {
                DirectConnection().executeImmediate(kRecordUpdateVersion, {{QStringLiteral("V"), s.version}});
            } catch (const DbError &e) {
                Tell(QStringLiteral("The database version cannot be recorded: %1").arg(dbErrorText(e)),
                     mtError);
                // Stops here even though the scripts ran, so no later version is started on top of
                // an unrecorded one.
                return false;
            }
        }
    }
    // Also reached when no script qualified.
    return true;
}
