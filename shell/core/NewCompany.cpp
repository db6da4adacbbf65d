/*
 * Creates the databases of a new company and fills the company's first rows. The user's entries
 * collect in two in-memory records whose field checks run as values are set; a valid company code
 * also fixes strNewDB, the path from which the connection parameters and the document database's
 * path are derived. The table scripts then go to text files and are run by the isql tool on an
 * empty database. After that SaveNewCompany can read the new tables, build the rows in datasets,
 * write them with one SaveRows call and save the shared company list last. DiscardCreation closes
 * everything and removes the databases when the creation is given up.
 */
#include "shell/core/NewCompany.h"

#include "platform/data/ExceptionText.h"
#include "platform/data/FieldDefs.h"
#include "platform/db/Script.h"
#include "platform/sys/Questions.h"
#include "platform/sys/Versions.h"
#include "shell/core/Attachments.h"
#include "shell/core/Connections.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LoginDat.h"
#include "shell/core/RowSave.h"
#include "shell/core/Secrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUuid>

namespace {
// The group ID is shared by the GROUPMAS rows and the GROUPDET memberships below, which are tied
// together by this value and the package code.
const QString kAdministrator = QStringLiteral("ADMINISTRATOR");

// Forced writes of a database, set in its header by an attachment of its own. The creation runs
// without them (a half-made database is thrown away anyway) and switches them back on before the
// company's rows are written.
void setForcedWrites(DbConnectParams params, bool on) {
    // params is the function's own copy, so the caller's setting stays as it was. Opening with the
    // changed value is what applies it; there is nothing else to run on this attachment.
    params.forcedWrites = on ? 1 : 0;
    DbConnection c;
    c.open(params);
    c.close();
}

// The percentage of the bar when each script has run; the rows and the document database take the rest.
int scriptProgress(int done, int total) {
    // Multiplying before dividing keeps the integer division from dropping to 0. Three scripts
    // give 31, 58 and 85, four give 25, 45, 65 and 85; with no scripts the bar goes straight to
    // 85.
    return total > 0 ? 5 + done * 80 / total : 85;
}
}  // namespace

// The order is the order of running: tables first, then the defaults that fill them. MOLVOI gives
// AC, IV, AC_DEFAULTS, IV_DEFAULTS; MOLVOIP has the inventory tables without IV_DEFAULTS; an
// edition not named here gets AC and AC_DEFAULTS.
QStringList CompanyScriptNames(const QString &edition) {
    QStringList names = {QStringLiteral("AC")};
    static const QStringList withIV = {QStringLiteral("MOLVOI"), QStringLiteral("MOLVOIP"),
                                       QStringLiteral("MOLVOIS"), QStringLiteral("MOLVORP"),
                                       QStringLiteral("MOLVOSP")};
    if (withIV.contains(edition))
        names << QStringLiteral("IV");
    names << QStringLiteral("AC_DEFAULTS");
    if (edition == QLatin1String("MOLVOI") || edition == QLatin1String("MOLVOSP"))
        names << QStringLiteral("IV_DEFAULTS");
    return names;
}

// Gives consecutive periods numbered from 1, or an empty list when a month or year is invalid or
// the end lies before the start. CopyCompanyAndFinYear counts this list and GeneratePeriods writes
// it, so both must pass the same four values.
QList<NewPeriod> GeneratePeriodDates(int startMonth, int startYear, int endMonth, int endYear) {
    QList<NewPeriod> result;
    const QDate first(startYear, startMonth, 1);
    // A month outside 1 to 12 makes the inner date invalid, its daysInMonth 0 and so last invalid
    // too, which the next check catches.
    const QDate last(endYear, endMonth, QDate(endYear, endMonth, 1).daysInMonth());
    if (!first.isValid() || !last.isValid() || last < first)
        return result;
    const int count = int(double(first.daysTo(last)) / 30.4375) + 1;
    QDate start = first;
    for (int p = 1; p <= count; ++p) {
        const QDate next = start.addMonths(1);
        // A period ends the day before the next one starts, so month lengths and leap years need
        // no table: a start of 1 Feb 2024 has next at 1 Mar and ends on 29 Feb.
        result.append({p, start, next.addDays(-1)});
        start = next;
    }
    return result;
}

// package names the edition's own user group, pkg is what CreateAdminUsersAndGroups keeps in aPkg.
// withInventory is true just for the two editions that get the IV tables while their own package
// is not IV, so they need an IV group besides. MOLVORP gives RE, RP and true.
void EditionPackages(const QString &edition, QString &package, QString &pkg, bool &withInventory) {
    static const QHash<QString, QPair<QString, QString>> table = {
        {QStringLiteral("MOLVOI"), {QStringLiteral("IV"), QStringLiteral("IV")}},
        {QStringLiteral("MOLVOIP"), {QStringLiteral("IV"), QStringLiteral("IP")}},
        {QStringLiteral("MOLVOIS"), {QStringLiteral("IV"), QStringLiteral("IS")}},
        {QStringLiteral("MOLVOR"), {QStringLiteral("RE"), QStringLiteral("RE")}},
        {QStringLiteral("MOLVOS"), {QStringLiteral("SP"), QStringLiteral("SP")}},
        {QStringLiteral("MOLVORP"), {QStringLiteral("RE"), QStringLiteral("RP")}},
        {QStringLiteral("MOLVOSP"), {QStringLiteral("SP"), QStringLiteral("SP")}},
    };
    // An edition missing from the table counts as plain accounts, AC for both values.
    const auto p = table.value(edition, {QStringLiteral("AC"), QStringLiteral("AC")});
    package = p.first;
    pkg = p.second;
    withInventory = edition == QLatin1String("MOLVORP") || edition == QLatin1String("MOLVOSP");
}

// Tries to drop the database through the server first and then falls back on deleting the file.
// Failures are swallowed, because this runs as a clean-up where the first error matters more. An
// empty path means no database was ever chosen.
void RemoveDatabase(const DbConnectParams &params) {
    if (params.database.isEmpty())
        return;
    try {
        DbConnection c;
        c.open(params);
        c.dropDatabase();
    } catch (const std::exception &) {
        // A database the tool left unusable cannot be opened to be dropped: remove the file itself.
    }
    // After a successful drop the file is already gone and remove just returns false. For a remote
    // server the path belongs to another machine, so no local file may be touched.
    if (!params.isRemote())
        QFile::remove(params.database);
}

QString ScriptDoneText(const QString &script) {
    static const QHash<QString, QString> done = {
        {QStringLiteral("AC"), QStringLiteral("Accounts tables created")},
        {QStringLiteral("IV"), QStringLiteral("Inventory tables created")},
        {QStringLiteral("AC_DEFAULTS"), QStringLiteral("Chart of accounts and settings added")},
        {QStringLiteral("IV_DEFAULTS"), QStringLiteral("Inventory settings added")}};
    return done.value(script, QStringLiteral("Company tables created"));
}

// files and names run in parallel: files[i] is executed, names[i] only serves the messages. The
// first failure ends the run and returns false with its reason in error. A database already made
// stays in place then, and removing it is left to the caller. The script files are consumed in any
// case.
bool RunCreationScripts(const QStringList &files, const QStringList &names, const DbConnectParams &params,
                        const std::function<void(int percent, const QString &line)> &progress,
                        QString &error) {
    bool ok = true;
    // The tool runs the scripts on an empty database made here (dialect 3, UTF8, 16 KB pages); the
    // credentials reach the tool through its environment, so no file holds a password.
    try {
        // Works on a copy, since params itself is still needed for the tool and for switching
        // forced writes back on.
        DbConnectParams withoutForcedWrites = params;
        withoutForcedWrites.forcedWrites = 0;
        DbConnection c;
        c.create(withoutForcedWrites);
        // The tool makes its own attachment, so this one is given up before the first script
        // starts.
        c.close();
    } catch (const DbError &e) {
        ok = false;
        error = dbErrorText(e, QStringLiteral("The database %1 cannot be created: ").arg(params.database));
    }
    // ok is part of the loop condition, so a failed creation skips the scripts altogether and a
    // failed script stops those after it, which build on its tables.
    for (int i = 0; i < files.size() && ok; ++i) {
        const DbIsqlResult r = DbIsql::runFile(files[i], params);
        if (!r.ok) {
            ok = false;
            error = QStringLiteral("%1 line %2: %3")
                        .arg(names[i])
                        .arg(r.failedLine)
                        .arg(r.message.isEmpty() ? r.output.trimmed() : r.message);
        }
        // The caller hears of a failing script as well, but with an empty line, so the text for a
        // finished step appears only after success.
        if (progress)
            progress(scriptProgress(i + 1, int(files.size())), ok ? ScriptDoneText(names[i]) : QString());
    }
    // Runs on success and failure alike, even when the database could not be created and no script
    // was started.
    for (const QString &f : files) QFile::remove(f);
    if (ok) {
        try {
            setForcedWrites(params, true);
        } catch (const DbError &e) {
            ok = false;
            error = QStringLiteral("Forced writes cannot be switched on again for %1: %2")
                        .arg(params.database, e.message());
        }
    }
    return ok;
}

// ---- the records and their rules -------------------------------------------------------------------

TNewCompanyData::TNewCompanyData()
    : Company(QStringLiteral("Company"), QStringLiteral("select * from COMPANY order by COMPANY_CODE")),
      FinYear(QStringLiteral("FinYear"), QStringLiteral("select * from FINYEAR")),
      Periods(
          QStringLiteral("Periods"),
          QStringLiteral(
              "select FIN_YR_CODE, PERIOD, START_DATE, END_DATE, CLOSED from PERIODS order by FIN_YR_CODE")),
      GroupMas(QStringLiteral("GroupMas"), QStringLiteral("select * from GROUPMAS")),
      GroupDet(QStringLiteral("GroupDet"), QStringLiteral("select * from GROUPDET")),
      Users(QStringLiteral("Users"), QStringLiteral("select * from USERS")),
      TranNo(QStringLiteral("TranNo"), QStringLiteral("select * from TRANNO")),
      TranCtrl(QStringLiteral("TranCtrl"), QStringLiteral("select TRAN_CODE from TRANCTRL")) {
    Company.dsp.SetUpdateTableName(QStringLiteral("COMPANY"));
    Company.dsp.SetKeyFields(QStringLiteral("COMPANY_CODE"));
    Periods.dsp.SetUpdateTableName(QStringLiteral("PERIODS"));
    Periods.dsp.SetKeyFields(QStringLiteral("FIN_YR_CODE;PERIOD"));
    FinYear.dsp.SetKeyFields(QStringLiteral("FIN_YR_CODE"));
    GroupMas.dsp.SetKeyFields(QStringLiteral("PKGCODE;GROUPID"));
    GroupDet.dsp.SetKeyFields(QStringLiteral("PKGCODE;GROUPID;USERID"));
    Users.dsp.SetKeyFields(QStringLiteral("USERID"));
    TranNo.dsp.SetKeyFields(QStringLiteral("FIN_YR_CODE;TRAN_CODE"));
    // Rows are found by the key fields set above alone, so a dataset added here needs its key set
    // too. TranCtrl is left out because its codes are only read.
    for (DataChain *c : {&Company, &FinYear, &Periods, &GroupMas, &GroupDet, &Users, &TranNo})
        c->dsp.SetUpdateMode(UpdateMode::WhereKeyOnly);
    // Through these two handlers a single Post of the company row also creates the voucher
    // counters and updates the company list in memory.
    Company.cds.BeforePost = [this](DataSet &ds) { cdsCompanyBeforePost(ds); };
    Company.cds.AfterPost = [this](DataSet &ds) { cdsCompanyAfterPost(ds); };
}

void TNewCompanyData::log(const QString &line) const {
    if (Log)
        Log(line);
}

// Starts both entry records afresh. The company record is left with one appended, unposted row
// holding the defaults of the edition and region; the year record gets its fields and checks but
// no row yet.
void TNewCompanyData::NewRecords(const QString &edition, const TRegion &region) {
    // Loaded first because the company code check searches this list. A missing file is no error:
    // the list is then empty and SaveNewCompany writes it. A damaged file raises here, before
    // either record is touched.
    LoadCompanyList(cdsCompLib);

    // Closing and clearing lets the method run again for another company; otherwise the
    // definitions would be added a second time.
    cdsCompanyRec.Close();
    cdsCompanyRec.FieldDefs().clear();
    auto text = [](const char *name, int size) { return MakeFieldDef(name, FieldType::String, size); };
    cdsCompanyRec.FieldDefs() << MakeFieldDef("COMPANY_CODE", FieldType::String, 5, true)
                              << text("COMPANY_NAME", 100) << text("ADDRESS1", 60) << text("ADDRESS2", 60)
                              << text("ADDRESS3", 60) << text("CITY", 30) << text("STATE", 30)
                              << text("COUNTRY", 30) << text("POSTAL_CODE", 15) << text("TELEPHONE1", 20)
                              << text("TELEPHONE2", 20) << text("FACSIMILE", 20) << text("TELEX", 20)
                              << text("EMAIL", 40) << text("WEBSITE", 40) << text("SALESMAN_MASTER", 1)
                              << text("JOB_ALLOCATION", 1) << text("LC_MODULE", 1)
                              << text("MULTIPLE_CURRENCY", 1) << text("PAYROLL", 1) << text("AUTO_JOB_NO", 1)
                              << text("TAX_INCLUSIVE", 1) << text("BANKRECON_TYPE", 1)
                              << MakeFieldDef("COMPANY_LOGO", FieldType::Blob) << text("BC_CODE", 4)
                              << MakeFieldDef("STATEMENTFOOTER", FieldType::Memo) << text("REG1CAPTION", 15);
    cdsCompanyRec.CreateDataSet();
    // The checks are attached once the dataset has been created and its fields can be looked up,
    // and before the first value is set, so that no entry escapes them.
    cdsCompanyRec.FieldByName(QStringLiteral("COMPANY_CODE")).OnValidate = [this](Field &f) {
        cdsCompanyRecCOMPANY_CODEValidate(f);
    };

    cdsFinYrRec.Close();
    cdsFinYrRec.FieldDefs().clear();
    auto small = [](const char *name) { return MakeFieldDef(name, FieldType::Smallint); };
    cdsFinYrRec.FieldDefs() << MakeFieldDef("FIN_YR_CODE", FieldType::Integer, 0, true)
                            << small("START_MONTH") << small("START_YEAR") << small("END_MONTH")
                            << small("END_YEAR") << small("PERIODS") << text("STATUS", 1);
    cdsFinYrRec.CreateDataSet();
    cdsFinYrRec.FieldByName(QStringLiteral("FIN_YR_CODE")).OnValidate = [this](Field &f) {
        cdsFinYrRecFIN_YR_CODEValidate(f);
    };
    cdsFinYrRec.FieldByName(QStringLiteral("START_MONTH")).OnValidate = [this](Field &f) {
        cdsFinYrRecSTART_MONTHValidate(f);
    };
    cdsFinYrRec.FieldByName(QStringLiteral("START_YEAR")).OnValidate = [this](Field &f) {
        cdsFinYrRecSTART_YEARValidate(f);
    };
    cdsFinYrRec.FieldByName(QStringLiteral("END_YEAR")).OnValidate = [this](Field &f) {
        cdsFinYrRecEND_YEARValidate(f);
    };

    cdsCompanyRec.Append();
    auto set = [this](const char *name, const QString &value) {
        cdsCompanyRec.FieldByName(QLatin1String(name)).SetAsString(value);
    };
    // For this edition job allocation and multiple currencies start as N, for the others as Y.
    const bool plainEdition = edition == QLatin1String("MOLVOIS");
    set("SALESMAN_MASTER", QStringLiteral("Y"));
    set("BC_CODE", QStringLiteral("BHD"));
    set("TAX_INCLUSIVE", QStringLiteral("N"));
    set("AUTO_JOB_NO", QStringLiteral("N"));
    set("LC_MODULE", QStringLiteral("N"));
    set("JOB_ALLOCATION", plainEdition ? QStringLiteral("N") : QStringLiteral("Y"));
    set("MULTIPLE_CURRENCY", plainEdition ? QStringLiteral("N") : QStringLiteral("Y"));
    set("BC_CODE", region.Currency_Code);
    set("COUNTRY", region.Country_Name);
    set("STATE", region.Region_Name);
    set("CITY", region.City);
}

// Besides refusing a code in use, this sets strNewDB, on which newDbParams and docDbPath depend,
// so the creation cannot start before a code has passed here. An empty code is accepted without a
// check and leaves the path unchanged.
void TNewCompanyData::cdsCompanyRecCOMPANY_CODEValidate(Field &f) {
    const QString code = f.AsString().trimmed();
    if (code.isEmpty())
        return;
    // Case is ignored, so "abc" collides with an existing "ABC". The test comes before the path is
    // set, and a listed code therefore leaves strNewDB alone.
    if (cdsCompLib.Active() && cdsCompLib.Locate(QStringLiteral("COMPANY_CODE"), code, loCaseInsensitive))
        throw EMvException(QStringLiteral("Company Code already Exists!\n\rPlease use another code"));

    BusyScope busy;
    WinFilePath = DatabaseLocation;
    strNewDB = CompanyDatabasePath(DatabaseLocation, code);
    // newDbParams copies strNewDB, so this must follow the assignment above.
    DbConnectParams check = newDbParams();
    if (!check.isRemote()) {
        // The folder is made now, so that it exists when the database file is created in it; for a
        // local database a look at the file is enough.
        QDir().mkpath(QFileInfo(strNewDB).absolutePath());
        if (QFileInfo::exists(strNewDB))
            throw MolvoError(
                QStringLiteral("Database already exists with this code!\n\rPlease use another code"));
        return;
    }
    // Files on a remote server cannot be looked at from here, so an attempt to connect answers
    // instead: if it succeeds, the name is taken.
    try {
        DbConnection c;
        c.open(check);
        c.close();
    } catch (const DbError &) {
        return;  // no such database: the normal case
    }
    throw MolvoError(QStringLiteral("Database already exists with this code!\n\rPlease use another code"));
}

// A null passes, so the code can be cleared; a number must be 1 or more.
void TNewCompanyData::cdsFinYrRecFIN_YR_CODEValidate(Field &f) {
    if (!f.IsNull() && f.AsInteger() < 1)
        throw EMvException(QStringLiteral("Value must be greater then 0."));
}

void TNewCompanyData::cdsFinYrRecSTART_MONTHValidate(Field &f) {
    if (f.IsNull() || f.AsInteger() < 1 || f.AsInteger() > 12)
        throw EMvException(QStringLiteral("Value must be from 1 to 12."));
}

// An accepted year also puts FIN_YR_CODE to 1, because a new company begins with its first
// financial year. This replaces a code entered earlier.
void TNewCompanyData::cdsFinYrRecSTART_YEARValidate(Field &f) {
    if (f.AsInteger() < 1000)
        throw EMvException(QStringLiteral("Invalid year."));
    f.Owner().FieldByName(QStringLiteral("FIN_YR_CODE")).SetAsInteger(1);
}

void TNewCompanyData::cdsFinYrRecEND_YEARValidate(Field &f) {
    if (f.AsInteger() < f.Owner().FieldByName(QStringLiteral("START_YEAR")).AsInteger())
        throw EMvException(QStringLiteral("Invalid Input."));
    // Reuses the start year's check on the end year's field: the same lower limit of 1000 applies
    // and FIN_YR_CODE is again set to 1.
    cdsFinYrRecSTART_YEARValidate(f);
}

// The common starting point for each connection to the new databases. Callers change their
// returned copy where they differ, as the document database does with its path and page size.
// Without a checked company code the path is empty, which RemoveDatabase takes as nothing to do.
DbConnectParams TNewCompanyData::newDbParams() const {
    DbConnectParams p;
    p.database = strNewDB;
    p.pageSize = 16384;
    p.pageBuffers = DatabasePageBuffers;
    SetConnectionCredentials(p);
    return p;
}

// Derives the document database's path from strNewDB: "/data/DB_X/db_A01.fdb" becomes
// "/data/DB_X/DOC_A01.fdb". The pattern is tied to the start of the name and ignores case.
QString TNewCompanyData::docDbPath() const {
    // Only the file name changes: a folder that happens to hold "DB_" keeps it.
    const QFileInfo fi(strNewDB);
    QString name = fi.fileName();
    name.replace(QRegularExpression(QStringLiteral("^DB_"), QRegularExpression::CaseInsensitiveOption),
                 QStringLiteral("DOC_"));
    // Cutting the old name off the end keeps everything before it character for character,
    // including a server prefix.
    return strNewDB.left(strNewDB.size() - fi.fileName().size()) + name;
}

// Writes one file for each name, for example base "/tmp/A01" and name AC_DEFAULTS give
// "/tmp/A01_AC_DEFAULTS.txt". The result keeps the order of names, as RunCreationScripts requires
// of its two lists.
QStringList TNewCompanyData::WriteScriptFiles(
    const QStringList &names, const QString &base,
    const std::function<QString(const QString &)> &scriptText) const {
    QStringList files;
    try {
        for (const QString &name : names) {
            // The text is fetched before the file is opened, so a failure to supply it leaves no
            // empty file behind.
            const QString text = scriptText(name);
            const QString file = base + QLatin1Char('_') + name + QStringLiteral(".txt");
            QFile::remove(file);
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0)
                throw MolvoError(QStringLiteral("%1: %2").arg(file, out.errorString()));
            // Listed only once written. out closes at the end of the round, so the text is
            // complete on disk before the tool reads it.
            files << file;
        }
    } catch (...) {
        // The caller gets no list when this throws, so the files finished so far must be removed
        // here.
        for (const QString &f : files) QFile::remove(f);
        throw;
    }
    return files;
}

// Needs strNewDB from the company code check. The database has 8 KB pages instead of the company
// database's 16 KB, and forced writes stay off until the schema is in. Errors go to the caller,
// who can call DiscardCreation.
void TNewCompanyData::CreateCompanyDocumentsDatabase() {
    log(QStringLiteral("Preparing Document database.."));
    DbConnectParams doc = newDbParams();
    doc.database = docDbPath();
    doc.pageSize = 8192;
    doc.forcedWrites = 0;
    DbConnection c;
    c.create(doc);
    // Set directly after the creation and before the schema runs, so that DiscardCreation also
    // removes a database whose schema failed halfway.
    docCreated_ = true;
    DbScriptRunner(c).run(DocumentsDatabaseSchema);
    c.close();
    setForcedWrites(doc, true);
    log(QStringLiteral("Created Document database.."));
}

// Expects the creation scripts to have run, since it opens their tables. The rows are first built
// in the datasets and written together; each kind of failure is turned into an exception, so
// returning normally means they were saved.
void TNewCompanyData::SaveNewCompany(const QString &edition, const QString &adminUser,
                                     const QString &adminPassword) {
    TConnection *acct = AppConnections.SQLConnAcctData;
    if (!acct)
        throw MolvoError(QStringLiteral("SQLConnAcctData is not set up."));
    // The shared connection may still point at another company, so it is closed before it gets the
    // new target.
    acct->Close();
    ConnectionTarget target;
    target.database = strNewDB;
    acct->setTarget(target);
    DbConnection &conn = acct->connection();

    // Opens the datasets on the new database before any row is built: the Locate calls below must
    // see what the scripts already inserted, and the counters are made from TranCtrl.
    for (DataChain *c : {&Company, &FinYear, &Periods, &GroupMas, &GroupDet, &Users, &TranNo, &TranCtrl})
        c->Reopen();

    CopyCompanyAndFinYear();
    GeneratePeriods();
    CreateAdminUsersAndGroups(edition, adminUser, adminPassword);

    TRowSave save;
    for (DataChain *c : {&Periods, &FinYear, &Company, &GroupMas, &GroupDet, &Users, &TranNo})
        save.datasets << &c->cds;
    const TRowSaveResult saved = SaveRows(conn, save);
    if (saved.outcome == TRowSaveResult::Outcome::Refused)
        throw MolvoError(QStringLiteral("The new company's rows were refused by the database: ") +
                         saved.message);
    if (saved.outcome == TRowSaveResult::Outcome::Busy)
        throw MolvoError(QStringLiteral("The new company's rows were not written: a transaction is open."));
    // Rethrowing keeps the original exception type for the caller. The check after it covers any
    // other outcome that did not save.
    if (saved.error)
        std::rethrow_exception(saved.error);
    if (!saved.saved())
        throw MolvoError(saved.message);
    // Saved last, so the shared list on disk never names this company when its rows failed to be
    // written; until here the entry exists only in memory.
    SaveCompanyList(cdsCompLib);
}

// Fills the COMPANY row and the FINYEAR row from the entry records. Posting the company row
// triggers the counters and the list entry, so the year record must be filled in beforehand.
void TNewCompanyData::CopyCompanyAndFinYear() {
    DataSet &c = Company.cds;
    // If the table already holds a row, its first one is edited, so no second company row appears
    // and the defaults below are not applied to it.
    const bool appended = c.IsEmpty();
    if (appended) {
        c.Append();
        auto set = [&c](const char *name, const QVariant &v) {
            c.FieldByName(QLatin1String(name)).SetValue(v);
        };
        set("SALESMAN_MASTER", QStringLiteral("Y"));
        set("JOB_ALLOCATION", QStringLiteral("N"));
        set("LC_MODULE", QStringLiteral("N"));
        set("MULTIPLE_CURRENCY", QStringLiteral("N"));
        set("BC_CODE", QStringLiteral("BHD"));
        set("SUPPRESS_DECIMAL", 0.0);
        set("PDF_EMBED_FONTS", QStringLiteral("N"));
        set("PDF_FONT_ENCODING", QStringLiteral("A"));
        set("PDF_COMPRESSION_LEVEL", 0);
        set("PDF_IMAGE_COMPRESSION", 0);
        set("DOC_DATABASE", QStringLiteral("Y"));
    } else {
        c.First();
        c.Edit();
    }
    // Fields are matched by name and those COMPANY lacks are passed over. The copy follows the
    // defaults, so the user's entries win.
    for (int i = 0; i < cdsCompanyRec.FieldCount(); ++i) {
        const Field &src = cdsCompanyRec.FieldAt(i);
        if (Field *dst = c.FindField(src.FieldName()))
            dst->SetValue(src.Value());
    }
    c.FieldByName(QStringLiteral("UPDATEVERSION"))
        .SetAsFloat(FourDigitVersion(SysVersions::programVersion()).toDouble());
    // Set after the copy on purpose, as the entry record has a field of the same name that would
    // overwrite it.
    c.FieldByName(QStringLiteral("BANKRECON_TYPE")).SetAsString(QStringLiteral("S"));
    c.Post();

    const QList<NewPeriod> periods =
        GeneratePeriodDates(cdsFinYrRec.FieldByName(QStringLiteral("START_MONTH")).AsInteger(),
                            cdsFinYrRec.FieldByName(QStringLiteral("START_YEAR")).AsInteger(),
                            cdsFinYrRec.FieldByName(QStringLiteral("END_MONTH")).AsInteger(),
                            cdsFinYrRec.FieldByName(QStringLiteral("END_YEAR")).AsInteger());
    DataSet &y = FinYear.cds;
    y.Append();
    for (const char *name : {"FIN_YR_CODE", "START_MONTH", "START_YEAR", "END_MONTH", "END_YEAR"})
        y.FieldByName(QLatin1String(name)).SetValue(cdsFinYrRec.FieldByName(QLatin1String(name)).Value());
    // The year records how many periods it was given, so the session's period count is true.
    y.FieldByName(QStringLiteral("PERIODS")).SetAsInteger(int(periods.size()));
    y.FieldByName(QStringLiteral("STATUS")).SetAsString(QStringLiteral("O"));
    y.Post();
}

// Sets the registration caption for AUD and BHD, leaving it as entered for other currencies, and
// adds a zero counter for each TRANCTRL code in the new year. The counters are only posted to the
// dataset; SaveNewCompany writes them.
void TNewCompanyData::cdsCompanyBeforePost(DataSet &ds) {
    const QString bc = ds.FieldByName(QStringLiteral("BC_CODE")).AsString();
    if (bc == QLatin1String("AUD"))
        ds.FieldByName(QStringLiteral("REG1CAPTION")).SetAsString(QStringLiteral("ABN"));
    else if (bc == QLatin1String("BHD"))
        ds.FieldByName(QStringLiteral("REG1CAPTION")).SetAsString(QStringLiteral("CR.No."));
    const int year = cdsFinYrRec.FieldByName(QStringLiteral("FIN_YR_CODE")).AsInteger();
    DataSet &codes = TranCtrl.cds;
    DataSet &counters = TranNo.cds;
    for (codes.First(); !codes.Eof(); codes.Next()) {
        const int code = codes.FieldByName(QStringLiteral("TRAN_CODE")).AsInteger();
        // A counter that exists for this year and code keeps its number, so posting the company
        // row again neither resets nor duplicates it.
        if (counters.Locate(QStringLiteral("FIN_YR_CODE;TRAN_CODE"), QVariantList{year, code}))
            continue;
        counters.Append();
        counters.FieldByName(QStringLiteral("FIN_YR_CODE")).SetAsInteger(year);
        counters.FieldByName(QStringLiteral("TRAN_CODE")).SetAsInteger(code);
        counters.FieldByName(QStringLiteral("TRAN_NO")).SetAsInteger(0);
        counters.FieldByName(QStringLiteral("VR_NO")).SetAsInteger(0);
        counters.Post();
    }
}

// Adds the company to the in-memory list or renames its entry. It relies on NewRecords having
// loaded the list; the file is written by SaveNewCompany.
void TNewCompanyData::cdsCompanyAfterPost(DataSet &ds) {
    const QString code = ds.FieldByName(QStringLiteral("COMPANY_CODE")).AsString();
    if (cdsCompLib.Locate(QStringLiteral("COMPANY_CODE"), code))
        cdsCompLib.Edit();
    else {
        cdsCompLib.Append();
        cdsCompLib.FieldByName(QStringLiteral("COMPANY_CODE")).SetAsString(code);
    }
    cdsCompLib.FieldByName(QStringLiteral("COMPANY_NAME"))
        .SetAsString(ds.FieldByName(QStringLiteral("COMPANY_NAME")).AsString());
    cdsCompLib.Post();
}

// Adds one PERIODS row for each generated period, all open (CLOSED 0) and under the year code that
// the FINYEAR row carries.
void TNewCompanyData::GeneratePeriods() {
    const int year = cdsFinYrRec.FieldByName(QStringLiteral("FIN_YR_CODE")).AsInteger();
    DataSet &p = Periods.cds;
    for (const NewPeriod &np :
         GeneratePeriodDates(cdsFinYrRec.FieldByName(QStringLiteral("START_MONTH")).AsInteger(),
                             cdsFinYrRec.FieldByName(QStringLiteral("START_YEAR")).AsInteger(),
                             cdsFinYrRec.FieldByName(QStringLiteral("END_MONTH")).AsInteger(),
                             cdsFinYrRec.FieldByName(QStringLiteral("END_YEAR")).AsInteger())) {
        p.Append();
        p.FieldByName(QStringLiteral("PERIOD")).SetAsInteger(np.period);
        p.FieldByName(QStringLiteral("FIN_YR_CODE")).SetAsInteger(year);
        p.FieldByName(QStringLiteral("START_DATE")).SetAsDateTime(np.startDate.startOfDay());
        // The end is stored as midnight at the beginning of the last day, for example 31 Jan
        // 00:00, so a time later on that day compares as greater.
        p.FieldByName(QStringLiteral("END_DATE")).SetAsDateTime(np.endDate.startOfDay());
        p.FieldByName(QStringLiteral("CLOSED")).SetAsInteger(0);
        p.Post();
    }
}

// Builds the administrator groups, the memberships and the users, in that order, skipping rows
// that already exist. MOLVORP gets groups for AC, RE, E and IV, with DBA and the named
// administrator in each, hence up to eight memberships. The user name is trimmed and put in
// capitals.
void TNewCompanyData::CreateAdminUsersAndGroups(const QString &edition, const QString &adminUser,
                                                const QString &adminPassword) {
    QString package;
    bool withInventory = false;
    EditionPackages(edition, package, aPkg, withInventory);
    const QString userId = adminUser.trimmed().toUpper();

    DataSet &gm = GroupMas.cds;
    auto group = [&gm](const QString &pkg, const QString &name) {
        // Makes repeated packages harmless: for an edition treated as plain accounts package is AC
        // again, and the first group with its name stays.
        if (gm.Locate(QStringLiteral("PKGCODE;GROUPID"), QVariantList{pkg, kAdministrator}))
            return;
        gm.Append();
        gm.FieldByName(QStringLiteral("PKGCODE")).SetAsString(pkg);
        gm.FieldByName(QStringLiteral("GROUPID")).SetAsString(kAdministrator);
        gm.FieldByName(QStringLiteral("GROUPNAME")).SetAsString(name);
        gm.Post();
    };
    group(QStringLiteral("AC"), QStringLiteral("ADMIN - ACCOUNTS"));
    group(package, QStringLiteral("ADMIN - ") + package);
    group(QStringLiteral("E"), QStringLiteral("ADMIN - PAYROLL"));
    if (withInventory)
        group(QStringLiteral("IV"), QStringLiteral("ADMIN - IV"));

    DataSet &gd = GroupDet.cds;
    // Must name the same packages as the groups made above, or a membership would point at a
    // missing group.
    QStringList packages = {QStringLiteral("AC"), package};
    if (withInventory)
        packages << QStringLiteral("IV");
    packages << QStringLiteral("E");
    for (const QString &pkg : packages) {
        for (const QString &user : {QStringLiteral("DBA"), userId}) {
            if (gd.Locate(QStringLiteral("PKGCODE;GROUPID;USERID"), QVariantList{pkg, kAdministrator, user}))
                continue;
            gd.Append();
            gd.FieldByName(QStringLiteral("PKGCODE")).SetAsString(pkg);
            gd.FieldByName(QStringLiteral("GROUPID")).SetAsString(kAdministrator);
            gd.FieldByName(QStringLiteral("USERID")).SetAsString(user);
            gd.Post();
        }
    }

    DataSet &u = Users.cds;
    auto addUser = [&u](const QString &id, const QString &name, const QString &passwordHash) {
        // A user already in the table is left alone, password included.
        if (u.Locate(QStringLiteral("USERID"), id))
            return;
        u.Append();
        u.FieldByName(QStringLiteral("USERID")).SetAsString(id);
        u.FieldByName(QStringLiteral("USERNAME")).SetAsString(name);
        u.FieldByName(QStringLiteral("UPASSWORD")).SetAsString(passwordHash);
        u.Post();
    };
    // Without an installation password for DBA the account gets a random one nobody knows, so it cannot
    // sign in until an administrator sets a password.
    const QString dbaPassword = LoginSettings.InitialDBAPassword.isEmpty()
                                    ? QString::fromLatin1(QUuid::createUuid().toRfc4122().toBase64())
                                    : LoginSettings.InitialDBAPassword;
    addUser(QStringLiteral("DBA"), QStringLiteral("Database Administrator"), HashUserPassword(dbaPassword));
    // Blanks around the password are dropped before hashing, so they do not count as part of it.
    addUser(userId, userId, HashUserPassword(adminPassword.trimmed()));
}

// Undoes a creation that was given up. Datasets and both connections are closed first, because a
// database still in use by them could not be dropped.
void TNewCompanyData::DiscardCreation() {
    for (DataChain *c : {&Company, &FinYear, &Periods, &GroupMas, &GroupDet, &Users, &TranNo, &TranCtrl})
        c->cds.Close();
    if (AppConnections.SQLConnAcctData)
        AppConnections.SQLConnAcctData->Close();
    if (AppConnections.FDConnection1)
        AppConnections.FDConnection1->Close();
    RemoveDatabase(newDbParams());
    // The document database is removed only if this object created it, so an unrelated file at
    // that path is left untouched.
    if (docCreated_) {
        DbConnectParams doc = newDbParams();
        doc.database = docDbPath();
        RemoveDatabase(doc);
    }
}
