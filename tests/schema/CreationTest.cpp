// Creating a company database from the four carried scripts: the isql tool and the script runner give the
// same database, with every object of the catalogue, the generators at their start values and the default
// rows in place.

#include "tests/support/CompanyDb.h"

#include "platform/db/Script.h"
#include "schema/SchemaScripts.h"

#include <QFile>

namespace {

// The catalogue, as the scripts carry it.
const QStringList Triggers = {"TRIG_TRANHEAD_INSERT",  "TRIG_TRANHEAD_UPDATE",  "TRIG_TRANHEAD_DELETE",
                              "TRIG_TRANDET_INSERT",   "TRIG_TRANDET_UPDATE",   "TRIG_TRANDET_DELETE",
                              "TRIG_PARTYMAS_UPDATE",  "TRIG_BILLALLO_INSERT",  "TRIG_BILLALLO_UPDATE",
                              "TRIG_BILLALLO_DELETE",  "TRIG_UNALLOC_UPDATE",   "TRANSLOG_INS",
                              "TEXTFILE_DATA_BI",      "XLTEMPLATE_BI",         "SYNCLOG_BI",
                              "TRIG_ACBALANCE_INSERT", "TRIG_ACBALANCE_UPDATE", "TRIG_ACBALANCE_DELETE"};
// Checked in one direction: a name listed here must exist in both databases, while an extra object
// in the database goes unreported. Names are written as the catalogue stores them, in capitals,
// because the comparison is exact.
const QStringList Procedures = {
    "UPDATETRANSLOG",     "PROC_ACAGEING",       "PROC_FIX_ALLOC",        "PROC_BILLALLOC_FIX",
    "PROC_ACBALANCE_ADD", "PROC_ACBALANCE_FOLD", "PROC_ACBALANCE_UPDATE", "REINDEX"};
// Matched on relation type 1. ACBALANCE belongs here and not in Tables; it is also counted in
// DefaultRows, since SELECT COUNT(*) works on a view as on a table.
const QStringList Views = {"VI_LEDGER",        "VI_BILLALLO",   "VI_ACCTMASTER",        "VI_ACCTTRANS",
                           "VI_ACCTTRANSLIST", "VI_PDC",        "VI_BANKRECON",         "ACBALANCE",
                           "VI_I_PRODUCTS",    "VI_I_PRODLIST", "VI_I_PRODLIST_VENDOR", "VI_I_PRICELIST",
                           "VI_I_TRANSPROD"};
// Kept apart from Tables because the server records another relation type for them; a temporary
// table listed there would fail the check for type 0.
const QStringList GlobalTemporary = {"TMPAGEING", "TMPBILLALLO", "TMPTRANS", "TMPCUST", "I_SALES_ANLZ"};
const QStringList Tables = {
    "TRANHEAD",      "TRANDET",        "ACBALANCE_PART", "UNALLOC",          "BILLALLO",     "TRANCTRL",
    "TRANNO",        "SAVE_ATTEMPT",   "ADDLNARR",       "TRANDETD",         "TRANDESC",     "EXCH_DIFF",
    "CCENTREALLOC",  "CODEFIL3",       "CODEFIL4",       "ACLEVE1",          "ACLEVEL2",     "ACLEVEL3",
    "ACMASTER",      "ACREMARKS",      "PARTYMAS",       "SALESMANCUSTOMER", "TAGS",         "TAGSLINK",
    "COMPANY",       "FINYEAR",        "PERIODS",        "DEFA_AC",          "BRANCH",       "CURRENCY",
    "CURRDET",       "COUNTRY",        "AREA",           "SALESMAN",         "DEPT",         "TERMS",
    "TAX",           "PAYMENT_METHOD", "ASSET",          "BUDGET",           "PDHEAD",       "PDDET",
    "PDADNARR",      "PJHEAD",         "PJDET",          "PJADNARR",         "CCENTRE",      "JOB_DEPT",
    "JOB_CCENTRE",   "JOB_BUDG",       "JOB_VAR",        "JOB_RETENTION",    "JOB_TRANS",    "PAYMTAPP",
    "PAYMTAPPDET",   "ENGINEER",       "JOBCHARGES",     "BANKBALANCE",      "BANKRECON",    "BANKSTHDR",
    "BANKSTDET",     "BANKSTALLOC",    "BANKSTALLOC2",   "BOOKSTDET",        "BOOKOPENING",  "FINSCH",
    "FINSCHGROUP",   "FINSCHSUBGROUP", "FINSCHACCT",     "E_EMPMAS",         "E_EMPPAY",     "E_EMPPHOTO",
    "E_EMPDOCS",     "E_EMPWORK",      "E_DOCUMENTS",    "E_POSITIONS",      "E_PAYMENTS",   "E_SETTINGS",
    "E_WORKDAYS",    "E_WORKLOCATION", "E_WORKSITE",     "E_HOLIDAY",        "E_LEAVEMAS",   "E_LEAVETRANS",
    "E_LOANHDR",     "E_LOANDET",      "E_PAYHDR",       "E_PAYDET",         "E_PAYTRANS",   "E_PAYSLIP",
    "E_TIMESHEET",   "E_TSSUMMARY",    "USERS",          "GROUPMAS",         "GROUPDET",     "RIGHTS",
    "LEDGERFILTER",  "USERMENUS",      "RECENT_MENUS",   "TOKENS",           "MODULES",      "TARVEN",
    "TRANSLOG",      "EMAIL_SENTLOG",  "SYNCLOG",        "SYNCSETUP",        "RPTTEMPLATES", "XLTEMPLATE",
    "TEXTFILE_DATA", "KEYPAIRS",       "DOCUMENTS",      "SCHEDULER",        "RESOURCES",    "REMINDER",
    "REMINDERUSERS", "EMESSAGES",      "MAP_TABLES",     "MAP_FIELDS",       "JOB_BOQ",      "CONSULTANT",
    "I_PRODUCT",     "I_PRODLOC",      "I_TRANSPROD",    "I_SETTINGS",       "I_PRODBIN",    "I_PRODPRICE",
    "I_PRODCUST",    "I_PRODSUP",      "I_PRODASM",      "I_PRODCOST",       "I_PRODIMAGE",  "I_PRODLABRATE",
    "I_CATEGORY",    "I_UNIT",         "I_MANUF",        "I_LOCATION",       "I_BIN",        "I_PRICETYPE",
    "I_CHARGES",     "I_LABRATE",      "I_PAYTYPEPOS",   "I_POSBTNS",        "I_QUOTEMAS",   "I_QUOTEDET",
    "I_QUOTEACC",    "I_DOMAS",        "I_DODET",        "I_DOACC",          "I_DORETMAS",   "I_DORETDET",
    "I_INVMAS",      "I_INVDET",       "I_INVACC",       "I_INVDETSLNO",     "I_INVPOS",     "I_SRMAS",
    "I_SRDET",       "I_SRACC",        "I_POSMAS",       "I_POSDET",         "I_POMAS",      "I_PODET",
    "I_POACC",       "I_GRVMAS",       "I_GRVDET",       "I_GRVRETMAS",      "I_GRVRETDET",  "I_PCHMAS",
    "I_PCHDET",      "I_PCHAMT",       "I_PRMAS",        "I_PRDET",          "I_PRAMT",      "I_COST",
    "I_COSTDET",     "I_COSTDETAMT",   "I_TRMAS",        "I_TRDET",          "I_ADJMAS",     "I_ADJDET",
    "I_ASMMAS",      "I_ASMDET",       "I_ASMITEMS",     "I_ADDLNARR",       "I_PCHCOS",     "I_POSSHIFT",
    "P_TRMAS",       "P_TRDET",        "P_BTNITEMS",     "P_BTNCATEGORY"};

// An expected generator position. The name goes into the SQL unquoted and the value is compared as
// text, so 44 must come back as "44".
struct Generator {
    const char *name;
    qint64 value;
};
// Values after all the scripts have run and before any key is drawn. A script change that moves a
// generator needs the same change here.
const Generator Generators[] = {{"BANKRECON_ID", 0},
                                {"BOQKEY", 0},
                                {"CCKEY", 0},
                                {"DOC_ID", 44},
                                {"EMAIL_SENTLOG_ID", 0},
                                {"ENGKEY", 0},
                                {"E_LEAVETRAN_ID", 0},
                                {"E_LEAVE_ID", 5},
                                {"E_LOANKEY", 51},
                                {"E_LOC_ID", 0},
                                {"E_PAYKEY", 0},
                                {"E_PAYMENTKEY", 51},
                                {"E_PAYTRANSSLNO", 429},
                                {"E_POSITIONKEY", 17},
                                {"E_SITE_ID", 0},
                                {"GEN_FINSCH_ID", 0},
                                {"GEN_REM_ID", 376},
                                {"GEN_SENT_ID", 0},
                                {"GEN_TEXTFILE_DATA_ID", 0},
                                {"MSGKEY", 0},
                                {"PAYMTKEY", 0},
                                {"PM_ID", 12},
                                {"RECON_ID", 0},
                                {"SCHKEY", 45},
                                {"TAG_ID", 0},
                                {"TERMSKEY", 0},
                                {"TRANNO", 2112},
                                {"TRANSLOGSLKEY", 2121},
                                {"GEN_XLTEMPLATE_ID", 10},
                                {"TOKEN_ID", 0},
                                {"GEN_KEYPAIRS", 0},
                                {"I_ADJKEY", 20},
                                {"I_ASMKEY", 19},
                                {"I_BINKEY", 10},
                                {"I_CATKEY", 10},
                                {"I_CHARGEKEY", 10},
                                {"I_COSTKEY", 10},
                                {"I_DOKEY", 35},
                                {"I_DORETKEY", 10},
                                {"I_GRVKEY", 15},
                                {"I_GRVRETKEY", 10},
                                {"I_INVKEY", 148},
                                {"I_LCATKEY", 10},
                                {"I_LOCKEY", 13},
                                {"I_MANUFKEY", 12},
                                {"I_PAYKEY", 10},
                                {"I_PCHKEY", 35},
                                {"I_PCOST", 10},
                                {"I_POKEY", 18},
                                {"I_POSKEY", 63},
                                {"I_PRKEY", 14},
                                {"I_PRODCODE", 10},
                                {"I_PRODKEY", 764},
                                {"I_PTYPEKEY", 10},
                                {"I_QUOTEKEY", 46},
                                {"I_SRKEY", 14},
                                {"I_TRKEY", 17},
                                {"I_UNITKEY", 11},
                                {"GEN_SYNCLOG_ID", 0},
                                {"P_TRANKEY", 0},
                                {"GEN_POSSHIFT_ID", 0}};

// An expected row count for a table or view, with the name placed unquoted into the COUNT query.
struct RowCount {
    const char *table;
    int rows;
};
// Counts after all the scripts together, so adding or removing a default row in a script means
// changing its number here. The entries with 0 matter too: they require that a new database
// carries no vouchers, balances or company.
const RowCount DefaultRows[] = {{"ACLEVE1", 5},
                                {"ACLEVEL2", 11},
                                {"ACLEVEL3", 30},
                                {"ACMASTER", 107},
                                {"DEFA_AC", 1},
                                {"CURRENCY", 36},
                                {"CODEFIL3", 32},
                                {"RPTTEMPLATES", 38},
                                {"FINSCH", 2},
                                {"FINSCHGROUP", 5},
                                {"FINSCHSUBGROUP", 11},
                                {"FINSCHACCT", 31},
                                {"TRANCTRL", 30},
                                {"DEPT", 2},
                                {"TAX", 4},
                                {"TERMS", 7},
                                {"E_PAYMENTS", 6},
                                {"E_POSITIONS", 2},
                                {"E_DOCUMENTS", 4},
                                {"E_LEAVEMAS", 3},
                                {"E_SETTINGS", 1},
                                {"E_WORKDAYS", 7},
                                {"MAP_TABLES", 6},
                                {"MAP_FIELDS", 100},
                                {"TARVEN", 3},
                                {"MODULES", 224},
                                {"I_SETTINGS", 1},
                                {"I_CATEGORY", 2},
                                {"I_PRICETYPE", 3},
                                {"I_UNIT", 6},
                                {"I_CHARGES", 6},
                                {"I_LOCATION", 1},
                                {"I_BIN", 1},
                                {"PAYMENT_METHOD", 2},
                                {"COUNTRY", 249},
                                {"TRANHEAD", 0},
                                {"ACBALANCE", 0},
                                {"COMPANY", 0}};

// Runs one query in a transaction of its own and gives one string per row, with the cells joined
// by '|'. Expected values in the tests are written in that form, such as "RV|20300003|12020001". A
// query without result rows gives an empty list. Uncommitted work of another transaction is not
// seen.
QStringList rows(DbConnection &db, const QString &sql) {
    DbTransaction tr(db);
    DbStatement st(tr, sql);
    st.execute();
    QStringList out;
    while (st.next()) {
        QStringList cells;
        // Catalogue names are stored as padded CHAR, so without trimming "TRANHEAD" would not
        // equal the name in the lists. Null gets its own text so that it differs from an empty
        // string.
        for (int i = 0; i < st.columnCount(); ++i)
            cells << (st.isNull(i) ? QStringLiteral("<null>") : st.value(i).toString().trimmed());
        out << cells.join(QLatin1Char('|'));
    }
    tr.commit();
    return out;
}

// Everything the catalogue describes, as one comparable list of lines.
QStringList fingerprint(DbConnection &db) {
    // Lines are later compared by position, so each query below needs an ORDER BY; without one,
    // equal databases could list their rows differently.
    QStringList f;
    // One line per column of each table and view. The type details live in RDB$FIELDS, reached
    // through the column's field source. The name of that source is not selected, because the
    // server numbers the unnamed ones itself. The default is a text blob, hence the cast.
    f << rows(
        db,
        QStringLiteral(
            "SELECT R.RDB$RELATION_NAME, R.RDB$RELATION_TYPE, F.RDB$FIELD_NAME, F.RDB$FIELD_POSITION, "
            "T.RDB$FIELD_TYPE, T.RDB$FIELD_SUB_TYPE, T.RDB$FIELD_LENGTH, T.RDB$FIELD_SCALE, "
            "T.RDB$FIELD_PRECISION, "
            "T.RDB$CHARACTER_LENGTH, F.RDB$NULL_FLAG, CAST(F.RDB$DEFAULT_SOURCE AS VARCHAR(200)) "
            "FROM RDB$RELATIONS R JOIN RDB$RELATION_FIELDS F ON F.RDB$RELATION_NAME = R.RDB$RELATION_NAME "
            "JOIN RDB$FIELDS T ON T.RDB$FIELD_NAME = F.RDB$FIELD_SOURCE "
            "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1, 4"));
    // One line per index segment, so the column order inside a compound index counts as well.
    // Names starting with RDB$ are made up by the server for unnamed keys and are left out; those
    // keys still appear through the constraints query.
    f << rows(db, QStringLiteral(
                      "SELECT I.RDB$INDEX_NAME, I.RDB$RELATION_NAME, I.RDB$UNIQUE_FLAG, S.RDB$FIELD_NAME, "
                      "S.RDB$FIELD_POSITION "
                      "FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                      "WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND I.RDB$INDEX_NAME NOT STARTING WITH "
                      "'RDB$' ORDER BY 1, 5"));
    // NOT NULL constraints are left out here because the null flag in the column query already
    // shows them.
    f << rows(db, QStringLiteral(
                      "SELECT RDB$CONSTRAINT_NAME, RDB$CONSTRAINT_TYPE, RDB$RELATION_NAME FROM "
                      "RDB$RELATION_CONSTRAINTS "
                      "WHERE RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'FOREIGN KEY', 'UNIQUE') ORDER BY 1"));
    // Compares the table, event type, firing position and active state of each trigger, but not
    // its body.
    f << rows(db, QStringLiteral("SELECT RDB$TRIGGER_NAME, RDB$RELATION_NAME, RDB$TRIGGER_TYPE, "
                                 "RDB$TRIGGER_SEQUENCE, RDB$TRIGGER_INACTIVE "
                                 "FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    // Only the names are compared; a difference in parameters or body would not show here.
    f << rows(db, QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES "
                                 "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    f << rows(db, QStringLiteral("SELECT RDB$EXCEPTION_NAME, RDB$MESSAGE FROM RDB$EXCEPTIONS "
                                 "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    // Named domains with their check text. Columns declared without a domain have a field source
    // starting with RDB$, and the column query covers those.
    f << rows(db, QStringLiteral(
                      "SELECT RDB$FIELD_NAME, CAST(RDB$VALIDATION_SOURCE AS VARCHAR(200)) FROM RDB$FIELDS "
                      "WHERE RDB$FIELD_NAME NOT STARTING WITH 'RDB$' ORDER BY 1"));
    // Default rows, text included (the two paths talk to the server through different clients).
    for (const char *sql :
         {"SELECT * FROM COUNTRY ORDER BY COUNTRY_CODE", "SELECT * FROM TRANCTRL ORDER BY TRAN_CODE",
          "SELECT * FROM ACMASTER ORDER BY AC_CODE", "SELECT * FROM MAP_FIELDS ORDER BY FIELD_ID",
          "SELECT PKGCODE, FORMNO, FORMDESCRIPTION, SHOWITEM, MENUORDER, MENUGROUP, MENUGROUPORDER "
          "FROM MODULES ORDER BY 1, 2"})
        f << rows(db, QString::fromLatin1(sql));
    // GEN_ID with a step of 0 reads the generator without advancing it. The line takes the form
    // "DOC_ID=44".
    for (const QString &g : rows(db, QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                                                    "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1")))
        f << g + QLatin1Char('=') +
                 rows(db, QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(dbIdentifier(g)))
                     .value(0);
    // RDB$RELATIONS holds views and temporary tables as well, so they are counted too. The line
    // takes the form "COUNTRY rows 249", which catches missing rows in tables whose contents are
    // not listed above.
    for (const QString &t : rows(db, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                                                    "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1")))
        f << t + QStringLiteral(" rows ") +
                 rows(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(dbIdentifier(t))).value(0);
    return f;
}

// Holds two databases for the whole suite: the script runner's, opened from a fresh copy, and one
// built here by feeding each script to isql. Building is done once because the tests mostly read.
// They share the connections, so a test that leaves changes behind would upset the counts and
// generator values of the others; the constraints test therefore works on its own copy.
class CreationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        runnerDb = new DbConnection;
        // The path is assigned inside the call so that TearDownTestSuite can remove the same file
        // later.
        runnerDb->open(testdb::embedded(runnerPath = testdb::freshCopy()));

        // The same scripts, taken from the program's resources, through the isql tool.
        isqlPath = testdb::tempPath(QStringLiteral("-isql.fdb"));
        testdb::createEmptyDatabase(isqlPath);
        // The scripts run in the order of schemaScriptNames, and that order matters: the inventory
        // defaults fail on a database that lacks the earlier ones.
        for (const QString &name : schemaScriptNames()) {
            const QString file = testdb::tempPath(QStringLiteral("-%1.sql").arg(name));
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(schemaScriptText(name).toUtf8());
            // Closing flushes the buffered text to disk; isql opens the file by its path and could
            // otherwise read a cut-off script.
            out.close();
            const DbIsqlResult r = DbIsql::runFile(file, testdb::embedded(isqlPath));
            // Removed before the result is checked, because a failed ASSERT returns at once and
            // would leave the file behind.
            QFile::remove(file);
            // A failure here leaves the function with isqlDb still null, which is why the tests
            // that use it check the pointer first.
            ASSERT_TRUE(r.ok) << name.toStdString() << " line " << r.failedLine << ": "
                              << r.message.toStdString() << "\n"
                              << r.output.toStdString();
        }
        // Opened only after isql has finished with every script, so the connection sees the
        // completed schema.
        isqlDb = new DbConnection;
        isqlDb->open(testdb::embedded(isqlPath));
    }
    static void TearDownTestSuite() {
        // The connections go before the files, since an open database file may not be removable.
        // Deleting a null pointer does nothing, so a set-up that stopped halfway needs no special
        // case.
        delete runnerDb;
        delete isqlDb;
        QFile::remove(runnerPath);
        QFile::remove(isqlPath);
    }

    // Static because SetUpTestSuite runs without a test object, and each test gets a new object
    // while the databases stay. Inline lets them be defined inside the class.
    static inline DbConnection *runnerDb = nullptr;
    static inline DbConnection *isqlDb = nullptr;
    static inline QString runnerPath, isqlPath;
};

// Turns both databases into fingerprints and compares them line by line, reporting the first
// difference only.
TEST_F(CreationTest, IsqlAndScriptRunnerBuildTheSameDatabase) {
    ASSERT_NE(isqlDb, nullptr);
    const QStringList a = fingerprint(*runnerDb);
    const QStringList b = fingerprint(*isqlDb);
    // Two empty lists would be equal, so a query that silently returned nothing could pass. The
    // lower bound rules that out.
    EXPECT_GT(a.size(), 2000);
    // Runs to the end of the longer list. value(i) gives an empty string past the end, so a line
    // that one side lacks at its tail still shows as a difference.
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
        const QString x = a.value(i), y = b.value(i);
        if (x != y) {
            ADD_FAILURE() << "runner: " << x.toStdString() << "\nisql:   " << y.toStdString();
            break;
        }
    }
}

// Looks up each listed name in both databases. It complements the comparison test, which would
// also pass if both databases lacked the same object.
TEST_F(CreationTest, EveryCatalogueObjectExists) {
    for (DbConnection *db : {runnerDb, isqlDb}) {
        ASSERT_NE(db, nullptr);
        // The relation type is joined to the name, giving "TRANHEAD|0" for a table, so an object
        // of the right name but the wrong kind fails. A null type counts as 0.
        const QStringList relations = rows(
            *db,
            QStringLiteral(
                "SELECT TRIM(RDB$RELATION_NAME) || '|' || COALESCE(RDB$RELATION_TYPE, 0) FROM RDB$RELATIONS "
                "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        for (const QString &t : Tables)
            EXPECT_TRUE(relations.contains(t + QStringLiteral("|0"))) << "table " << t.toStdString();
        for (const QString &t : GlobalTemporary)  // 4: rows kept per connection, 5: per transaction
            EXPECT_TRUE(relations.contains(t + QStringLiteral("|4")) ||
                        relations.contains(t + QStringLiteral("|5")))
                << "temporary table " << t.toStdString();
        for (const QString &v : Views)
            EXPECT_TRUE(relations.contains(v + QStringLiteral("|1"))) << "view " << v.toStdString();
        // Inactive triggers are filtered out, so one that exists but is switched off fails like a
        // missing one.
        const QStringList triggers = rows(
            *db,
            QStringLiteral("SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                           "AND RDB$TRIGGER_INACTIVE = 0"));
        for (const QString &t : Triggers) EXPECT_TRUE(triggers.contains(t)) << "trigger " << t.toStdString();
        const QStringList procedures =
            rows(*db, QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES"));
        for (const QString &p : Procedures)
            EXPECT_TRUE(procedures.contains(p)) << "procedure " << p.toStdString();
        EXPECT_EQ(rows(*db, QStringLiteral("SELECT RDB$MESSAGE FROM RDB$EXCEPTIONS "
                                           "WHERE RDB$EXCEPTION_NAME = 'E_INSUFFICIENT_STOCK'")),
                  QStringList{QStringLiteral("Insufficient Stock")});
        // DBLPREC is a domain, and domains are rows of RDB$FIELDS under their own name.
        EXPECT_EQ(
            rows(*db, QStringLiteral("SELECT COUNT(*) FROM RDB$FIELDS WHERE RDB$FIELD_NAME = 'DBLPREC'")),
            QStringList{QStringLiteral("1")});
    }
}

// Reads with a step of 0, so the check itself moves nothing. Generators stand outside
// transactions: a test that drew a key from a shared database could not undo it by rolling back.
TEST_F(CreationTest, GeneratorsStandAtTheirStartValues) {
    for (DbConnection *db : {runnerDb, isqlDb}) {
        ASSERT_NE(db, nullptr);
        for (const Generator &g : Generators)
            EXPECT_EQ(
                rows(*db,
                     QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(QLatin1String(g.name))),
                QStringList{QString::number(g.value)})
                << g.name;
    }
}

// Counts the default rows in both databases, then samples a few values in the runner's database,
// since a right count says nothing about contents.
TEST_F(CreationTest, DefaultRowsArePresent) {
    for (DbConnection *db : {runnerDb, isqlDb}) {
        ASSERT_NE(db, nullptr);
        for (const RowCount &c : DefaultRows)
            EXPECT_EQ(rows(*db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.table))),
                      QStringList{QString::number(c.rows)})
                << c.table;
    }
    DbConnection &db = *runnerDb;
    // The two codes are joined without a separator. If either were null, the SQL concatenation
    // would be null and the cell would read "<null>".
    EXPECT_EQ(rows(db, QStringLiteral("SELECT DEBTOR_GROUP || CREDITOR_GROUP FROM DEFA_AC")),
              QStringList{QStringLiteral("12012101")});
    // The factor is compared as the text the server makes of a floating point number, hence the
    // fourteen decimals after 12.
    EXPECT_EQ(
        rows(db, QStringLiteral("SELECT LMFACTOR || '|' || LUNITKEY FROM I_UNIT WHERE UNITDESC = 'DOZEN'")),
        QStringList{QStringLiteral("12.00000000000000|1")});
    // The extra parentheses keep the comma inside the braces from being taken as a separator of
    // macro arguments.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT COUNTRY_NAME || '|' || NATIONALITY FROM COUNTRY "
                                      "WHERE COUNTRY_CODE IN ('AL', 'ZW') ORDER BY 1")),
              (QStringList{QStringLiteral("ALBANIA|ALBANIAN"), QStringLiteral("ZIMBABWE|ZIMBABWEAN")}));
    EXPECT_EQ(rows(db, QStringLiteral(
                           "SELECT TRAN_ABBREV || '|' || FORMNO || '|' || DEF_HEADER_ACCODE FROM TRANCTRL "
                           "WHERE TRAN_CODE = 3")),
              QStringList{QStringLiteral("RV|20300003|12020001")});
    EXPECT_EQ(rows(db, QStringLiteral("SELECT PCODE2CAPTION || '|' || BARCODEFIELD || '|' || IV_AC_POSTING "
                                      "FROM I_SETTINGS")),
              QStringList{QStringLiteral("Barcode|B|1")});
    // DefaultRows already holds TARVEN to three rows, so three matches here mean that no row has
    // another program code.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT COUNT(*) FROM TARVEN WHERE PROGCODE IN ('AC', 'E', 'IV')")),
              QStringList{QStringLiteral("3")});
}

// The default chart is spelt as a bookkeeper reads it; the codes are those the other defaults name.
TEST_F(CreationTest, DefaultChartNamesAreSpeltRight) {
    DbConnection &db = *runnerDb;
    // Four-digit codes are third-level groups in ACLEVEL3 and eight-digit codes are accounts in
    // ACMASTER.
    const struct {
        const char *code, *name;
    } names[] = {{"5203", "EMPLOYEE RELATED COSTS"},
                 {"11010003", "MACHINERY & EQUIPMENTS"},
                 {"11020003", "MACHINERY & EQUIPMENTS DEP. REV"},
                 {"52010003", "ELECTRICITY & WATER & MUNICIPALITY"},
                 {"52010010", "MISCELLANEOUS EXPENSES"},
                 {"52030002", "STAFF ACCOMMODATION"},
                 {"52030007", "GRATUITY/BONUS/EX-GRATIA"}};
    // One query searches both tables, and arg puts the code in both places. "5203" is found
    // through L3_CODE, "52030002" through AC_CODE. A code present in both tables would give two
    // rows and fail.
    for (const auto &n : names)
        EXPECT_EQ(rows(db, QStringLiteral("SELECT AC_NAME FROM ACMASTER WHERE AC_CODE = '%1' UNION ALL "
                                          "SELECT L3_NAME FROM ACLEVEL3 WHERE L3_CODE = '%1'")
                               .arg(QLatin1String(n.code))),
                  QStringList{QLatin1String(n.name)})
            << n.code;
    // Searches all names, not just the ones listed above, for the known misspellings. SIMILAR TO
    // must match the whole string, so the percent signs on both sides are needed to find a word
    // inside a name.
    const QStringList misspelt =
        rows(db, QStringLiteral("SELECT AC_NAME FROM ACMASTER WHERE AC_NAME SIMILAR TO "
                                "'%(MACHINARY|MISCELANOUES|MUNCIPALITY|GRATIVITY|ACCOMODATION|EMPOYEE)%' "
                                "UNION ALL SELECT L3_NAME FROM ACLEVEL3 WHERE L3_NAME SIMILAR TO "
                                "'%(MACHINARY|MISCELANOUES|MUNCIPALITY|GRATIVITY|ACCOMODATION|EMPOYEE)%'"));
    EXPECT_TRUE(misspelt.isEmpty()) << misspelt.join('|').toStdString();
}

// The inventory defaults match every row on its key, so a second run changes nothing.
TEST_F(CreationTest, InventoryDefaultsRunTwice) {
    DbConnection &db = *runnerDb;
    // Counted per package, so a row added to one package cannot be hidden by one lost from
    // another.
    const QStringList before =
        rows(db, QStringLiteral("SELECT PKGCODE, COUNT(*) FROM MODULES GROUP BY 1 ORDER BY 1"));
    // This runs on the shared database, which already holds these rows from its creation. Any row
    // it added would also break the counts in DefaultRows.
    DbScriptRunner(db).run(schemaScriptText(QStringLiteral("IV_DEFAULTS")));
    EXPECT_EQ(rows(db, QStringLiteral("SELECT PKGCODE, COUNT(*) FROM MODULES GROUP BY 1 ORDER BY 1")),
              before);
    EXPECT_EQ(rows(db, QStringLiteral("SELECT COUNT(*) FROM I_SETTINGS")), QStringList{QStringLiteral("1")});
}

// Tries pairs of inserts that clash on a unique key, then checks a filled-in category, repeated
// second codes and the cascading deletes.
TEST_F(CreationTest, ConstraintsOfTheCatalogue) {
    // The two statements of a pair should clash on the key under test and on nothing else,
    // otherwise the refusal proves nothing about that key.
    struct Case {
        const char *name;
        const char *first, *second;  // the second statement must be refused after the first
    };
    // In the first pair TRAN_NO goes from 1 to 2 while code 5, year 1 and number 7 stay. In the
    // third even TRAN_CODE differs, 5 against 3, and the refusal shows that package and
    // description alone make the key.
    const Case cases[] = {
        {"visible voucher number unique per code and year",
         "INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, AC_CODE) VALUES (5, 1, 1, 7, "
         "'0')",
         "INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, AC_CODE) VALUES (5, 2, 1, 7, "
         "'0')"},
        {"first product code unique",
         "INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODDESC, PUNITKEY, LUNITKEY, LMFACTOR) "
         "VALUES (1, 'P1', 'ONE', 1, 1, 1)",
         "INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODDESC, PUNITKEY, LUNITKEY, LMFACTOR) "
         "VALUES (2, 'P1', 'TWO', 1, 1, 1)"},
        {"template description unique per package",
         "INSERT INTO RPTTEMPLATES (RPTID, PKGCODE, TRAN_CODE, VCHRPTDESC) VALUES (500, 'AC', 5, 'Mine')",
         "INSERT INTO RPTTEMPLATES (RPTID, PKGCODE, TRAN_CODE, VCHRPTDESC) VALUES (501, 'AC', 3, 'Mine')"},
    };
    DbConnection db;
    // A copy of its own, because the inserts further down stay in the database and would spoil the
    // shared one.
    const QString path = testdb::freshCopy();
    db.open(testdb::embedded(path));
    for (const Case &c : cases) {
        // Both statements use one transaction, so the second meets the first's row although it is
        // not committed.
        DbTransaction tr(db);
        DbStatement(tr, QString::fromLatin1(c.first)).execute();
        try {
            DbStatement(tr, QString::fromLatin1(c.second)).execute();
            // Reached only when the second insert did not throw.
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const DbError &e) {
            // The kind of error counts: a refusal for a missing column value or a foreign key must
            // not pass as the unique key at work.
            EXPECT_TRUE(e.isUniqueViolation()) << c.name << ": " << e.message().toStdString();
        }
    }
    // A product without a category takes 123; codes 2 to 5 may repeat.
    db.executeImmediate(QStringLiteral(
        "INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODCODE2, PRODDESC, PUNITKEY, LUNITKEY, LMFACTOR) "
        "VALUES (3, 'P3', 'SAME', 'THREE', 1, 1, 1)"));
    db.executeImmediate(QStringLiteral(
        "INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODCODE2, PRODDESC, PUNITKEY, LUNITKEY, LMFACTOR) "
        "VALUES (4, 'P4', 'SAME', 'FOUR', 1, 1, 1)"));
    // The insert names no CATKEY, so 123 is supplied by the database itself.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT CATKEY FROM I_PRODUCT WHERE PRODKEY = 3")),
              QStringList{QStringLiteral("123")});
    // Deleting an employee or a pay run cascades to its rows.
    db.executeImmediate(QStringLiteral("INSERT INTO E_EMPMAS (AC_CODE) VALUES ('1205E001')"));
    db.executeImmediate(QStringLiteral("INSERT INTO E_EMPPAY (AC_CODE, PAYMENTID) VALUES ('1205E001', 1)"));
    db.executeImmediate(QStringLiteral("INSERT INTO E_EMPPHOTO (AC_CODE) VALUES ('1205E001')"));
    db.executeImmediate(QStringLiteral("INSERT INTO E_PAYHDR (FIN_YR_CODE, PERIOD) VALUES (1, 1)"));
    // Employee and pay run both exist by now, and this row refers to each of them. With the pay
    // and photo rows it makes three dependent rows before the deletes.
    db.executeImmediate(
        QStringLiteral("INSERT INTO E_PAYDET (FIN_YR_CODE, PERIOD, AC_CODE) VALUES (1, 1, '1205E001')"));
    db.executeImmediate(QStringLiteral("DELETE FROM E_EMPMAS"));
    db.executeImmediate(QStringLiteral("DELETE FROM E_PAYHDR"));
    // Counts cannot be negative, so a sum of 0 means that all three tables are empty.
    EXPECT_EQ(rows(db, QStringLiteral(
                           "SELECT (SELECT COUNT(*) FROM E_EMPPAY) + (SELECT COUNT(*) FROM E_EMPPHOTO) + "
                           "(SELECT COUNT(*) FROM E_PAYDET) FROM RDB$DATABASE")),
              QStringList{QStringLiteral("0")});
    // The file can be removed only once the connection has let go of it.
    db.close();
    QFile::remove(path);
}

// The accounts script alone makes a complete accounting database; the inventory rows need it first.
TEST(ScriptOrder, AccountsAloneWorksInventoryDefaultsAloneFail) {
    {
        // Each half starts from an empty database of its own, so nothing the first script creates
        // can help the second.
        const QString path = testdb::tempPath(QStringLiteral(".fdb"));
        testdb::createEmptyDatabase(path);
        DbConnection db;
        db.open(testdb::embedded(path));
        EXPECT_NO_THROW(DbScriptRunner(db).run(schemaScriptText(QStringLiteral("AC"))));
        // Posting a voucher exercises the tables and triggers together, which a script that merely
        // ran without error would not prove. The header amount of 5 is matched by a single credit
        // line of 5.
        TestVoucher v;
        v.tranCode = 3;
        v.acCode = QStringLiteral("12030003");
        v.amount = 5;
        v.lines = {{QStringLiteral("1201C001"), 5, QStringLiteral("C")}};
        DbTransaction tr(db);
        EXPECT_NO_THROW(postVoucher(tr, v));
        // The transaction has to end before the database is dropped. Leaving it to the end of the
        // block would be too late, since dropDatabase comes first.
        tr.rollback();
        db.dropDatabase();
    }
    {
        const QString path = testdb::tempPath(QStringLiteral(".fdb"));
        testdb::createEmptyDatabase(path);
        DbConnection db;
        db.open(testdb::embedded(path));
        // The exception type matters: the failure has to come from running the script, not from
        // opening the database.
        EXPECT_THROW(DbScriptRunner(db).run(schemaScriptText(QStringLiteral("IV_DEFAULTS"))), DbScriptError);
        db.dropDatabase();
    }
}

}  // namespace
