// The creation of a new company without a window: the records and their rules, the carried scripts run
// by the isql tool, the document database and the rows in one transaction; a creation whose script fails
// leaves no database behind.
#include "shell/core/NewCompany.h"

#include "platform/sys/Questions.h"
#include "schema/SchemaScripts.h"
#include "shell/core/Connections.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LoginDat.h"
#include "shell/core/Secrets.h"
#include "tests/support/CompanyDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Points the global folders, login settings and connections at a temporary folder, so that a whole
// company can be created there without touching a real installation.
class NewCompanyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SharedFolder = dir.path() + QStringLiteral("/share");
        DatabaseLocation = dir.path() + QStringLiteral("/data");
        QDir().mkpath(SharedFolder);
        QDir().mkpath(DatabaseLocation);
        // Filled by hand and marked as loaded, so the password is known without a settings file.
        LoginSettings = TLoginSettings();
        LoginSettings.InitialDBAPassword = QStringLiteral("dba secret");
        LoginSettings.Loaded = true;
        DatabaseCredentials = InstallationCredentials();
        // These are pointers to members of the fixture, so TearDown has to empty the list before
        // the members are destroyed.
        AppConnections = {&acct, &direct, &docs};
    }
    void TearDown() override {
        // Closed first, so that no database file is still open when the folder is removed.
        for (TConnection *c : {&acct, &direct, &docs}) c->Close();
        AppConnections = {};
    }

    // The records as the wizard's pages leave them.
    void fill(TNewCompanyData &d, const QString &code) {
        TRegion region;
        region.Currency_Code = QStringLiteral("USD");
        // Must come before the fields are set, because it prepares the records. The region's
        // currency becomes the company's, read back as BC_CODE in the first test.
        d.NewRecords(QStringLiteral("MOLVOI"), region);
        // Setting the code runs its field rule at once, so a code already in use throws here.
        d.cdsCompanyRec.FieldByName(QStringLiteral("COMPANY_CODE")).SetAsString(code);
        d.cdsCompanyRec.FieldByName(QStringLiteral("COMPANY_NAME")).SetAsString(QStringLiteral("New Co"));
        // A year from April 2026 to March 2027, so it crosses the calendar year and has twelve
        // months.
        d.cdsFinYrRec.Append();
        for (const auto &[name, value] : {std::pair{"START_MONTH", 4}, std::pair{"END_MONTH", 3},
                                          std::pair{"START_YEAR", 2026}, std::pair{"END_YEAR", 2027}})
            d.cdsFinYrRec.FieldByName(QLatin1String(name)).SetAsInteger(value);
    }

    // Returns the first column of the first row, or an invalid QVariant if there is none. It opens
    // a connection of its own, so it sees only what the creation has committed.
    QVariant scalar(const QString &path, const QString &sql) {
        DbConnection c;
        c.open(testdb::embedded(path));
        DbTransaction tr(c, {DbIsolation::ReadCommitted, true});
        DbStatement st(tr, sql);
        st.execute();
        return st.next() ? st.value(0) : QVariant();
    }

    // Declared before the connections and so destroyed after them. QTemporaryDir replaces the
    // XXXXXX with a unique ending.
    QTemporaryDir dir{testdb::tempDir() + QStringLiteral("/newcompany-XXXXXX")};
    TConnection acct{QStringLiteral("SQLConnAcctData")}, direct{QStringLiteral("FDConnection1")},
        docs{QStringLiteral("DocConnection")};
};
}  // namespace

// Follows the order a creation needs: write the script files, run them to make the database,
// create the document database, then save the rows.
TEST_F(NewCompanyTest, CreatesTheCompanyWithItsYearAdministratorAndListEntry) {
    TNewCompanyData d;
    QStringList log;
    d.Log = [&log](const QString &line) { log << line; };
    fill(d, QStringLiteral("NEW"));
    const QStringList names = CompanyScriptNames(QStringLiteral("MOLVOI"));
    const QStringList files = d.WriteScriptFiles(names, dir.path() + QStringLiteral("/r6"), schemaScriptText);
    QStringList progress;
    QString error;
    // ASSERT, because without the database none of the later steps can work.
    ASSERT_TRUE(RunCreationScripts(
        files, names, d.newDbParams(),
        [&progress](int percent, const QString &line) {
            progress << QStringLiteral("%1 %2").arg(percent).arg(line);
        },
        error))
        << error.toStdString();
    // The script files are only a means and must be gone after a successful run.
    for (const QString &f : files) EXPECT_FALSE(QFile::exists(f));
    // The scripts end at 85 and not 100, since the document database and the rows are still to
    // come.
    EXPECT_EQ(progress.last(), QStringLiteral("85 Inventory settings added"));
    d.CreateCompanyDocumentsDatabase();
    d.SaveNewCompany(QStringLiteral("MOLVOI"), QStringLiteral("admin"), QStringLiteral("Secret 1"));

    const QString db = d.strNewDB;
    EXPECT_EQ(db, CompanyDatabasePath(DatabaseLocation, QStringLiteral("NEW")));
    EXPECT_TRUE(QFile::exists(d.docDbPath()));
    // One period for each month from April 2026 to March 2027.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM PERIODS WHERE FIN_YR_CODE = 1")).toInt(), 12);
    // The last period must end on the last day of its month, in the second calendar year.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT CAST(MAX(END_DATE) AS DATE) FROM PERIODS")).toDate(),
              QDate(2027, 3, 31));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT BC_CODE FROM COMPANY")).toString().trimmed(),
              QStringLiteral("USD"));
    // The name was given as "admin" but is stored in capitals. The stored password must be neither
    // empty nor contain the text that was typed.
    const QString hash =
        scalar(db, QStringLiteral("SELECT UPASSWORD FROM USERS WHERE USERID = 'ADMIN'")).toString();
    EXPECT_FALSE(hash.isEmpty());
    EXPECT_FALSE(hash.contains(QStringLiteral("Secret 1")));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM GROUPDET WHERE USERID = 'ADMIN'")).toInt(), 3);
    DataSet list;
    ASSERT_TRUE(LoadCompanyList(list));
    EXPECT_TRUE(list.Locate(QStringLiteral("COMPANY_CODE"), QStringLiteral("NEW")));

    // The same code again is refused by its field rule, from the list and from the folder.
    TNewCompanyData again;
    TRegion region;
    again.NewRecords(QStringLiteral("MOLVOI"), region);
    EXPECT_THROW(
        again.cdsCompanyRec.FieldByName(QStringLiteral("COMPANY_CODE")).SetAsString(QStringLiteral("NEW")),
        MolvoError);
}

// With no scripts passed, creating the database is the only step. The folder in the path does not
// exist, so that step fails, and the message must begin with the full path. The progress callback
// may be empty.
TEST_F(NewCompanyTest, ADatabaseThatCannotBeCreatedIsNamed) {
    TNewCompanyData d;
    fill(d, QStringLiteral("NOWHERE"));
    DbConnectParams params = d.newDbParams();
    params.database = dir.path() + QStringLiteral("/no such folder/DB_NOWHERE.FDB");
    QString error;
    EXPECT_FALSE(RunCreationScripts({}, {}, params, {}, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("The database %1 cannot be created: ").arg(params.database)))
        << error.toStdString();
    EXPECT_FALSE(QFile::exists(params.database));
}

TEST_F(NewCompanyTest, AFailingScriptLeavesNoDatabase) {
    TNewCompanyData d;
    fill(d, QStringLiteral("BAD"));
    const QStringList names = {QStringLiteral("AC"), QStringLiteral("BROKEN")};
    // The first script is the real one and succeeds. The second creates a table and then fails on
    // its next statement, so the run stops with a partly built database.
    const QStringList files =
        d.WriteScriptFiles(names, dir.path() + QStringLiteral("/r6"), [](const QString &name) {
            return name == QLatin1String("AC")
                       ? schemaScriptText(name)
                       : QStringLiteral("CREATE TABLE T (A INTEGER);\nNOT SQL AT ALL;\n");
        });
    QString error;
    EXPECT_FALSE(RunCreationScripts(files, names, d.newDbParams(), {}, error));
    // The error begins with the failing script's name and a line, so the two scripts can be told
    // apart.
    EXPECT_TRUE(error.startsWith(QStringLiteral("BROKEN line "))) << error.toStdString();
    // The failed run does not delete the file itself; that is left to DiscardCreation, which the
    // caller must call.
    ASSERT_TRUE(QFile::exists(d.strNewDB));
    d.DiscardCreation();
    EXPECT_FALSE(QFile::exists(d.strNewDB));
    DataSet list;
    // The rows were never saved, so there is no company list to load.
    EXPECT_FALSE(LoadCompanyList(list));
}
