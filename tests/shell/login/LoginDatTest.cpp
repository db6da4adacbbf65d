// The company list file, the year text, and the schema upgrade run against a real company database.
#include "tests/support/session/SessionEnv.h"

#include "platform/data/DataSetFile.h"
#include "schema/SchemaScripts.h"
#include "shell/core/SessionState.h"

#include <QRegularExpression>

#include <QLocale>

#include <functional>

class LoginDatTest : public LoginEnvTest {
protected:
    // Upgrade.cds with the given rows (package, version, script).
    void writeUpgrades(const QList<std::tuple<QString, QString, QString>> &rows) {
        loginMod->CreateUpgradeScriptList();
        DataSet &s = loginMod->cdsUpgradeScript;
        for (const auto &[pkg, version, script] : rows) {
            s.Append();
            s.FieldByName(QStringLiteral("PkgCode")).SetAsString(pkg);
            s.FieldByName(QStringLiteral("Version")).SetAsString(version);
            s.FieldByName(QStringLiteral("UpgradeScript")).SetAsString(script);
            s.Post();
        }
        QDir().mkpath(share + QStringLiteral("/Updates"));
        s.SaveToFile(UpgradeScriptPath());
    }
    void openCompany(const QString &code) {
        CurrentCompCode = code;
        ASSERT_TRUE(DefaultSetAlias()) << LastSetAliasError.toStdString();
    }
    bool tableExists(const QString &code, const QString &table) {
        return scalarOn(code,
                        QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :T"),
                        {{QStringLiteral("T"), table}})
                   .toInt() == 1;
    }
    // The rows written as the program's Upgrade.cds and run from `from` to `to` twice: neither run asks
    // anything, and after each `check` holds.
    void runUpgradesTwice(const QList<UpgradeScriptRow> &rows, const QString &from, const QString &to,
                          const std::function<void()> &check) {
        QDir().mkpath(share + QStringLiteral("/Updates"));
        WriteUpgradeScriptFile(UpgradeScriptPath(), rows);
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            ScopedMessageAnswerer answers;
            EXPECT_TRUE(loginMod->RunUpgrade(from, to, QStringLiteral("MOLVOI")));
            EXPECT_TRUE(answers.messages().isEmpty()) << answers.texts().join(QLatin1Char('|')).toStdString();
            check();
        }
    }
};
TEST_F(LoginDatTest, CompanyListRoundTripAndMissingFile) {
    DataSet list;
    EXPECT_FALSE(LoadCompanyList(list));
    EXPECT_TRUE(list.Active());
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(CompanyListHasCompanies());

    writeCompanyList({{QStringLiteral("ABC"), QStringLiteral("Abc Trading")}});
    EXPECT_TRUE(CompanyListHasCompanies());
    DataSet back;
    ASSERT_TRUE(LoadCompanyList(back));
    ASSERT_EQ(back.RecordCount(), 1);
    EXPECT_EQ(back.FieldByName(QStringLiteral("COMPANY_NAME")).AsString(), QStringLiteral("Abc Trading"));
    // A long database folder of this machine fits the location column.
    const QString longPath =
        QStringLiteral("/srv/molvo/companies/with/a/rather/deep/folder/for/the/databases");
    back.Edit();
    back.FieldByName(QStringLiteral("IBDBFILE_PATH")).SetAsString(longPath);
    back.Post();
    SaveCompanyList(back);
    DataSet again;
    LoadCompanyList(again);
    EXPECT_EQ(again.FieldByName(QStringLiteral("IBDBFILE_PATH")).AsString(), longPath);

    QFile f(CompanyListPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<xml>not a dataset file</xml>");
    f.close();
    EXPECT_FALSE(CompanyListHasCompanies());
    EXPECT_THROW(LoadCompanyList(again), DataSetFileError);
}

TEST_F(LoginDatTest, YearTextIgnoresTheLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FinancialYearText(7, 2024, 6, 2025), QStringLiteral("Jul 2024 - Jun 2025"));
    EXPECT_EQ(FinancialYearText(1, 2024, 12, 2024), QStringLiteral("Jan 2024 - Dec 2024"));
    QLocale::setDefault(saved);
    EXPECT_EQ(FourDigitVersion(QStringLiteral("7.0.3.12")), QStringLiteral("7031"));
    EXPECT_EQ(UpgradePackages(QStringLiteral("MOLVOI")),
              (QStringList{QStringLiteral("AC"), QStringLiteral("IV")}));
    EXPECT_TRUE(UpgradePackages(QStringLiteral("OTHER")).isEmpty());
}

TEST_F(LoginDatTest, UpdateVersionOfEmptyNullAndSetCompany) {
    makeCompany(QStringLiteral("UV"), QStringLiteral("Upgrade Co"));
    openCompany(QStringLiteral("UV"));
    EXPECT_EQ(loginMod->GetUpdateVersion(), QStringLiteral("7031"));
    execOn(QStringLiteral("UV"), QStringLiteral("UPDATE COMPANY SET UPDATEVERSION = NULL"));
    EXPECT_EQ(loginMod->GetUpdateVersion(), QStringLiteral("5000"));
    execOn(QStringLiteral("UV"), QStringLiteral("DELETE FROM COMPANY"));
    EXPECT_EQ(loginMod->GetUpdateVersion(), QStringLiteral("0"));
}

TEST_F(LoginDatTest, UpgradeRunsByNumericVersionAndPackage) {
    makeCompany(QStringLiteral("UP"), QStringLiteral("Upgrade Co"));
    openCompany(QStringLiteral("UP"));
    ScopedMessageAnswerer answers;
    // "10000" is above "5123" as a number although it sorts below it as text; RE is not this edition's.
    writeUpgrades(
        {{QStringLiteral("AC"), QStringLiteral("10000"), QStringLiteral("CREATE TABLE UPG_C (X INTEGER);")},
         {QStringLiteral("IV"), QStringLiteral("5123"), QStringLiteral("CREATE TABLE UPG_B (X INTEGER);")},
         {QStringLiteral("AC"), QStringLiteral("5000"), QStringLiteral("CREATE TABLE UPG_OLD (X INTEGER);")},
         {QStringLiteral("RE"), QStringLiteral("6000"), QStringLiteral("CREATE TABLE UPG_RE (X INTEGER);")},
         {QStringLiteral("AC"), QStringLiteral("20000"),
          QStringLiteral("CREATE TABLE UPG_NEW (X INTEGER);")}});
    EXPECT_TRUE(
        loginMod->RunUpgrade(QStringLiteral("5000"), QStringLiteral("10000"), QStringLiteral("MOLVOI")));
    EXPECT_TRUE(answers.messages().isEmpty()) << answers.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(tableExists(QStringLiteral("UP"), QStringLiteral("UPG_B")));
    EXPECT_TRUE(tableExists(QStringLiteral("UP"), QStringLiteral("UPG_C")));
    EXPECT_FALSE(tableExists(QStringLiteral("UP"), QStringLiteral("UPG_OLD")));
    EXPECT_FALSE(tableExists(QStringLiteral("UP"), QStringLiteral("UPG_RE")));
    EXPECT_FALSE(tableExists(QStringLiteral("UP"), QStringLiteral("UPG_NEW")));
    EXPECT_DOUBLE_EQ(
        scalarOn(QStringLiteral("UP"), QStringLiteral("SELECT UPDATEVERSION FROM COMPANY")).toDouble(),
        10000);
}

TEST_F(LoginDatTest, FailedScriptStopsAndTheNextRunResumesThere) {
    makeCompany(QStringLiteral("UF"), QStringLiteral("Upgrade Co"));
    openCompany(QStringLiteral("UF"));
    writeUpgrades(
        {{QStringLiteral("AC"), QStringLiteral("7100"), QStringLiteral("CREATE TABLE UPG_1 (X INTEGER);")},
         {QStringLiteral("AC"), QStringLiteral("7200"), QStringLiteral("CREATE TABLE UPG_2 (X INTEGER);")},
         {QStringLiteral("AC"), QStringLiteral("7200"),
          QStringLiteral("INSERT INTO NO_SUCH_TABLE VALUES (1);")},
         {QStringLiteral("AC"), QStringLiteral("7300"), QStringLiteral("CREATE TABLE UPG_3 (X INTEGER);")}});
    {
        ScopedMessageAnswerer answers;
        EXPECT_FALSE(
            loginMod->RunUpgrade(QStringLiteral("7031"), QStringLiteral("7300"), QStringLiteral("MOLVOI")));
        ASSERT_EQ(answers.messages().size(), 1);
        EXPECT_TRUE(
            answers.messages()[0].text.startsWith(QStringLiteral("Upgrade script 3 (version 7200) failed")))
            << answers.messages()[0].text.toStdString();
    }
    // 7100 ran completely; 7200 did not, so the database stays at 7100 and nothing after the failure ran.
    EXPECT_DOUBLE_EQ(
        scalarOn(QStringLiteral("UF"), QStringLiteral("SELECT UPDATEVERSION FROM COMPANY")).toDouble(), 7100);
    EXPECT_FALSE(tableExists(QStringLiteral("UF"), QStringLiteral("UPG_3")));

    // Mended script: the next start resumes at 7200 (7100 is not run again, or its CREATE would fail).
    writeUpgrades(
        {{QStringLiteral("AC"), QStringLiteral("7100"), QStringLiteral("CREATE TABLE UPG_1 (X INTEGER);")},
         {QStringLiteral("AC"), QStringLiteral("7200"), QStringLiteral("CREATE TABLE UPG_2B (X INTEGER);")},
         {QStringLiteral("AC"), QStringLiteral("7300"), QStringLiteral("CREATE TABLE UPG_3 (X INTEGER);")}});
    ScopedMessageAnswerer answers;
    EXPECT_TRUE(
        loginMod->RunUpgrade(QStringLiteral("7100"), QStringLiteral("7300"), QStringLiteral("MOLVOI")));
    EXPECT_TRUE(answers.messages().isEmpty()) << answers.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(tableExists(QStringLiteral("UF"), QStringLiteral("UPG_3")));
    EXPECT_DOUBLE_EQ(
        scalarOn(QStringLiteral("UF"), QStringLiteral("SELECT UPDATEVERSION FROM COMPANY")).toDouble(), 7300);
}

TEST_F(LoginDatTest, NoUpgradeFileIsNoErrorAndNewRowsNumberFromOne) {
    EXPECT_TRUE(
        loginMod->RunUpgrade(QStringLiteral("5000"), QStringLiteral("7031"), QStringLiteral("MOLVOI")));
    loginMod->CreateUpgradeScriptList();
    DataSet &s = loginMod->cdsUpgradeScript;
    s.Append();
    EXPECT_EQ(s.FieldByName(QStringLiteral("ID")).AsInteger(), 1);
    s.Post();
    s.Append();
    EXPECT_EQ(s.FieldByName(QStringLiteral("ID")).AsInteger(), 2);
    s.Cancel();
}

// A company of the version before: every object the program's own upgrades bring does nothing there (a
// trigger or procedure with an empty body, a function that answers nothing) and their new indexes are
// missing. The upgrade run over the file the build writes beside the program brings each back exactly as
// a company created now has it, can run again, and the figures come with it: a goods-received note whose
// lines came before its header takes them off the order's on-order quantity.
TEST_F(LoginDatTest, TheProgramsUpgradesBringAnEarlierCompanyToTheSchemaOfANewOne) {
    makeCompany(QStringLiteral("UG"), QStringLiteral("Upgrade Co"));
    openCompany(QStringLiteral("UG"));
    const QString code = QStringLiteral("UG");
    struct Object {
        QString package, kind, name;
    };
    QList<Object> objects;
    QList<UpgradeScriptRow> rows;
    QString last;
    static const QRegularExpression routine(
        QStringLiteral("^CREATE OR ALTER (TRIGGER|PROCEDURE|FUNCTION) (\\w+)"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression index(
        QStringLiteral("NOT EXISTS \\(SELECT 1 FROM RDB\\$INDICES WHERE RDB\\$INDEX_NAME = '(\\w+)'"));
    for (const SchemaUpgrade &u : schemaUpgrades()) {
        rows.push_back({u.package, u.version, u.text});
        last = u.version;
        for (auto m = routine.globalMatch(u.text); m.hasNext();) {
            const QRegularExpressionMatch x = m.next();
            objects.push_back({u.package, x.captured(1), x.captured(2)});
        }
        for (auto m = index.globalMatch(u.text); m.hasNext();)
            objects.push_back({u.package, QStringLiteral("INDEX"), m.next().captured(1)});
    }
    ASSERT_GE(objects.size(), 40);
    const auto source = [&](const Object &o) {
        const QString sql =
            o.kind == QLatin1String("TRIGGER")
                ? QStringLiteral("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = :N")
            : o.kind == QLatin1String("PROCEDURE")
                ? QStringLiteral(
                      "SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = :N")
            : o.kind == QLatin1String("FUNCTION")
                ? QStringLiteral("SELECT RDB$FUNCTION_SOURCE FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = :N")
                : QStringLiteral(
                      "SELECT RDB$RELATION_NAME || RDB$UNIQUE_FLAG FROM RDB$INDICES WHERE "
                      "RDB$INDEX_NAME = :N");
        return scalarOn(code, sql, {{QStringLiteral("N"), o.name}}).toString();
    };
    QHash<QString, QString> created;
    for (const Object &o : objects) created[o.name] = source(o);

    for (const Object &o : objects) {
        if (o.kind == QLatin1String("INDEX")) {
            execOn(code, QStringLiteral("DROP INDEX %1").arg(o.name));
            continue;
        }
        const QString text = schemaObjectText(o.package, o.name);
        const qsizetype as = text.indexOf(QLatin1String("\nAS\n"));
        ASSERT_GT(as, 0) << o.name.toStdString();
        // A procedure that returns rows stays selectable (its callers are parsed against it).
        const bool selectable =
            o.kind == QLatin1String("PROCEDURE") && text.left(as).contains(QLatin1String("RETURNS"));
        execOn(code, text.left(as + 4) + (o.kind == QLatin1String("FUNCTION")
                                              ? QStringLiteral("BEGIN\n  RETURN NULL;\nEND")
                                          : selectable ? QStringLiteral("BEGIN\n  SUSPEND;\nEND")
                                                       : QStringLiteral("BEGIN\nEND")));
    }
    for (const Object &o : objects) ASSERT_NE(source(o), created[o.name]) << o.name.toStdString();

    QDir().mkpath(share + QStringLiteral("/Updates"));
    WriteUpgradeScriptFile(UpgradeScriptPath(), rows);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ScopedMessageAnswerer answers;
        EXPECT_TRUE(loginMod->RunUpgrade(QStringLiteral("1000"), last, QStringLiteral("MOLVOI")));
        EXPECT_TRUE(answers.messages().isEmpty()) << answers.texts().join(QLatin1Char('|')).toStdString();
        for (const Object &o : objects) EXPECT_EQ(source(o), created[o.name]) << o.name.toStdString();
    }
    EXPECT_DOUBLE_EQ(scalarOn(code, QStringLiteral("SELECT UPDATEVERSION FROM COMPANY")).toDouble(),
                     last.toDouble());

    execOn(code,
           QStringLiteral("INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODDESC, PUNITKEY, LUNITKEY, "
                          "LMFACTOR, ASSEMBLED, ONORDER_QTY) VALUES (9001, 'UG1', 'UG1', 1, 1, 1, 0, 0)"));
    execOn(code, QStringLiteral("INSERT INTO I_POMAS (POKEY, FIN_YR_CODE, PONO, TRAN_CODE, PODATE, "
                                "TRAN_STATUS) VALUES (9001, 1, 9001, 35, '2026-03-01', 'A')"));
    execOn(code, QStringLiteral("INSERT INTO I_PODET (POKEY, SLKEY, PRODKEY, UNITKEY, QUANTITY) "
                                "VALUES (9001, 1, 9001, 1, 10)"));
    execOn(code, QStringLiteral("INSERT INTO I_GRVDET (GRVKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, "
                                "POKEY, POSLKEY) VALUES (9001, 1, 9001, 1, 1, 4, 9001, 1)"));
    execOn(code, QStringLiteral("INSERT INTO I_GRVMAS (GRVKEY, FIN_YR_CODE, GRVNO, TRAN_CODE, GRVDATE, "
                                "TRAN_STATUS) VALUES (9001, 1, 9001, 36, '2026-03-02', 'A')"));
    EXPECT_DOUBLE_EQ(
        scalarOn(code, QStringLiteral("SELECT ONORDER_QTY FROM I_PRODUCT WHERE PRODKEY = 9001")).toDouble(),
        6);
}

// A company of the version before takes the balance sheet's tax groups and the profit statement's view
// from the upgrade run: each missing group joins its shipped subgroup after the last, a group the firm has
// moved stays where it put it, a subgroup the firm renamed is left alone, and a second run adds nothing.
TEST_F(LoginDatTest, AnEarlierCompanyTakesTheBalanceSheetTaxGroupsAndTheProfitView) {
    makeCompany(QStringLiteral("UB"), QStringLiteral("Upgrade Co"));
    openCompany(QStringLiteral("UB"));
    const QString code = QStringLiteral("UB");
    const QString viewSource = QStringLiteral(
        "SELECT RDB$VIEW_SOURCE FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VI_I_PROFITSTATEMENT'");
    const QString created = scalarOn(code, viewSource).toString();
    const QString view = schemaObjectText(QStringLiteral("IV"), QStringLiteral("VI_I_PROFITSTATEMENT"));
    ASSERT_TRUE(view.startsWith(QLatin1String("CREATE OR ALTER VIEW")) && view.endsWith(QLatin1Char('^')));
    execOn(code, view.chopped(1).replace(QStringLiteral("H.TRAN_STATUS = 'A'"), QStringLiteral("1 = 0")));
    ASSERT_NE(scalarOn(code, viewSource).toString(), created);
    execOn(code, QStringLiteral("DELETE FROM FINSCHACCT WHERE FINSCHKEY = 5 AND PARENT_CODE IN ('1206', "
                                "'1207', '2104', '2105')"));
    execOn(code, QStringLiteral("INSERT INTO FINSCHACCT (FINSCHKEY, SLNO, SUBSLNO, SUBSUBSLNO, PARENT_CODE) "
                                "VALUES (5, 2, 2, 2, '2104')"));
    execOn(code, QStringLiteral("UPDATE FINSCHSUBGROUP SET SUBGROUPNAME = 'Short-term Liabilities' WHERE "
                                "FINSCHKEY = 5 AND SLNO = 2 AND SUBSLNO = 1"));

    QList<UpgradeScriptRow> rows;
    QString last;
    for (const SchemaUpgrade &u : schemaUpgrades()) {
        rows.push_back({u.package, u.version, u.text});
        last = u.version;
    }
    QDir().mkpath(share + QStringLiteral("/Updates"));
    WriteUpgradeScriptFile(UpgradeScriptPath(), rows);
    const QString attached = QStringLiteral(
        "SELECT LIST(SLNO || '.' || SUBSLNO || '.' || SUBSUBSLNO || '=' || PARENT_CODE, ' ') FROM (SELECT * "
        "FROM FINSCHACCT WHERE FINSCHKEY = 5 AND SLNO IN (1, 2) ORDER BY SLNO, SUBSLNO, SUBSUBSLNO)");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ScopedMessageAnswerer answers;
        EXPECT_TRUE(loginMod->RunUpgrade(QStringLiteral("1020"), last, QStringLiteral("MOLVOI")));
        EXPECT_TRUE(answers.messages().isEmpty()) << answers.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(scalarOn(code, viewSource).toString(), created);
        EXPECT_EQ(scalarOn(code, attached).toString(),
                  QStringLiteral("1.1.1=1101 1.1.2=1102 1.2.1=1201 1.2.2=1202 1.2.3=1203 1.2.4=1204 "
                                 "1.2.5=1205 1.2.6=1206 1.2.7=1207 2.1.1=2101 2.1.2=2102 2.1.3=2103 "
                                 "2.2.1=2201 2.2.2=2104"));
    }
}

// A company of the version before has no table of save attempts: the program's upgrade of this version
// makes it, with its key, as a company created now has it, and runs again without harm.
TEST_F(LoginDatTest, TheUpgradeBringsTheTableOfSaveAttempts) {
    makeCompany(QStringLiteral("SA"), QStringLiteral("Attempts Co"));
    openCompany(QStringLiteral("SA"));
    const QString code = QStringLiteral("SA");
    const QString key = QStringLiteral(
        "SELECT TRIM(RDB$INDEX_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = "
        "'SAVE_ATTEMPT' AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'");
    const QString created = scalarOn(code, key).toString();
    ASSERT_FALSE(created.isEmpty());
    acct->Close();
    direct->Close();
    execOn(code, QStringLiteral("DROP TABLE SAVE_ATTEMPT"));
    ASSERT_FALSE(tableExists(code, QStringLiteral("SAVE_ATTEMPT")));

    QList<UpgradeScriptRow> rows;
    for (const SchemaUpgrade &u : schemaUpgrades()) rows.push_back({u.package, u.version, u.text});
    runUpgradesTwice(rows, QStringLiteral("1040"), QStringLiteral("1050"), [&] {
        EXPECT_TRUE(tableExists(code, QStringLiteral("SAVE_ATTEMPT")));
        EXPECT_EQ(scalarOn(code, key).toString(), created);
    });
    execOn(code, QStringLiteral("INSERT INTO SAVE_ATTEMPT (ATTEMPT_KEY, DOC_NO) VALUES ('%1', 7)")
                     .arg(QString(32, QLatin1Char('a'))));
    EXPECT_THROW(execOn(code, QStringLiteral("INSERT INTO SAVE_ATTEMPT (ATTEMPT_KEY) VALUES ('%1')")
                                  .arg(QString(32, QLatin1Char('a')))),
                 DbError);
}

// A company of the version before has indexes beside the keys of the voucher lines and the balance parts,
// which every save wrote: the upgrade drops them and runs again without harm.
TEST_F(LoginDatTest, TheUpgradeDropsTheIndexesThatKeysServe) {
    makeCompany(QStringLiteral("IX"), QStringLiteral("Index Co"));
    openCompany(QStringLiteral("IX"));
    const QString code = QStringLiteral("IX");
    const QString indexes = QStringLiteral(
        "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME IN ('TRANDET_IDX2', 'ACBALANCE_PART_IDX1')");
    ASSERT_EQ(scalarOn(code, indexes).toInt(), 0) << "a company created now has them";
    execOn(code,
           QStringLiteral("CREATE INDEX TRANDET_IDX2 ON TRANDET (TRAN_CODE, TRAN_NO, AC_CODE, DEPTCODE, "
                          "JOB_NO)"));
    execOn(code, QStringLiteral("CREATE INDEX ACBALANCE_PART_IDX1 ON ACBALANCE_PART (PART)"));
    ASSERT_EQ(scalarOn(code, indexes).toInt(), 2);
    acct->Close();
    direct->Close();

    QList<UpgradeScriptRow> rows;
    for (const SchemaUpgrade &u : schemaUpgrades()) rows.push_back({u.package, u.version, u.text});
    runUpgradesTwice(rows, QStringLiteral("10240"), QStringLiteral("10250"),
                     [&] { EXPECT_EQ(scalarOn(code, indexes).toInt(), 0); });
}

// A company of the version before keys its log rows, an index leaf every save wrote and nothing reads: the
// upgrade drops the key and runs again without harm.
TEST_F(LoginDatTest, TheUpgradeDropsTheLogKeyNothingReads) {
    makeCompany(QStringLiteral("LK"), QStringLiteral("Log Co"));
    openCompany(QStringLiteral("LK"));
    const QString code = QStringLiteral("LK");
    const QString keys = QStringLiteral(
        "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = 'TRANSLOG' AND "
        "RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'");
    ASSERT_EQ(scalarOn(code, keys).toInt(), 0) << "a company created now has it";
    execOn(code, QStringLiteral("ALTER TABLE TRANSLOG ADD CONSTRAINT PK_TRANSLOG PRIMARY KEY (SLKEY)"));
    ASSERT_EQ(scalarOn(code, keys).toInt(), 1);
    acct->Close();
    direct->Close();

    QList<UpgradeScriptRow> rows;
    for (const SchemaUpgrade &u : schemaUpgrades()) rows.push_back({u.package, u.version, u.text});
    runUpgradesTwice(rows, QStringLiteral("10280"), QStringLiteral("10290"),
                     [&] { EXPECT_EQ(scalarOn(code, keys).toInt(), 0); });
}

// A company of the version before weighs a header discount in triggers of its own on every line written
// and on every header inserted, and writes balance parts and counts open items in procedures of their
// own: the upgrade drops the lines' triggers and those procedures and keeps the header's trigger for its
// updates only, as a company created now has them, and runs again without harm.
TEST_F(LoginDatTest, TheUpgradeDropsTheLedgerRoutinesANewCompanyLacks) {
    makeCompany(QStringLiteral("HD"), QStringLiteral("Discount Co"));
    openCompany(QStringLiteral("HD"));
    const QString code = QStringLiteral("HD");
    const QString oldRoutines = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME IN ('TRIG_TRANDET_DISC_BEFORE', "
        "'TRIG_TRANDET_DISC_AFTER')) + (SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME IN "
        "('PROC_ACBALANCE_ADDPART', 'PROC_UNALLOC_OPEN')) FROM RDB$DATABASE");
    const QString headerType = QStringLiteral(
        "SELECT RDB$TRIGGER_TYPE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TRIG_TRANHEAD_DISC_AFTER'");
    ASSERT_EQ(scalarOn(code, oldRoutines).toInt(), 0) << "a company created now has them";
    const int newType = scalarOn(code, headerType).toInt();
    for (const char *ddl :
         {"CREATE TRIGGER TRIG_TRANDET_DISC_BEFORE FOR TRANDET ACTIVE BEFORE INSERT OR UPDATE OR DELETE "
          "POSITION 1 AS BEGIN END",
          "CREATE TRIGGER TRIG_TRANDET_DISC_AFTER FOR TRANDET ACTIVE AFTER INSERT OR UPDATE OR DELETE "
          "POSITION 1 AS BEGIN END",
          "CREATE OR ALTER TRIGGER TRIG_TRANHEAD_DISC_AFTER FOR TRANHEAD ACTIVE AFTER INSERT OR UPDATE "
          "POSITION 1 AS BEGIN END",
          "CREATE PROCEDURE PROC_ACBALANCE_ADDPART (AFIN_YR_CODE INTEGER, AAC_CODE VARCHAR(8), AOP_AMOUNT "
          "DOUBLE PRECISION, ACUR_AMOUNT DOUBLE PRECISION) AS BEGIN END",
          "CREATE PROCEDURE PROC_UNALLOC_OPEN (ACODE SMALLINT) RETURNS (BAL DOUBLE PRECISION) AS BEGIN END"})
        execOn(code, QString::fromLatin1(ddl));
    ASSERT_EQ(scalarOn(code, oldRoutines).toInt(), 4);
    ASSERT_NE(scalarOn(code, headerType).toInt(), newType);
    acct->Close();
    direct->Close();

    QList<UpgradeScriptRow> rows;
    for (const SchemaUpgrade &u : schemaUpgrades()) rows.push_back({u.package, u.version, u.text});
    runUpgradesTwice(rows, QStringLiteral("10260"), QStringLiteral("10270"), [&] {
        EXPECT_EQ(scalarOn(code, oldRoutines).toInt(), 0);
        EXPECT_EQ(scalarOn(code, headerType).toInt(), newType);
    });
}

// A company of the version before may hold cheques marked posted to a receipt since cancelled or deleted:
// the upgrade lets them wait again (forgetting a voucher that is gone), leaves those of an active receipt
// posted, and brings the rule that keeps them so.
TEST_F(LoginDatTest, TheUpgradeLetsTheChequesOfCancelledReceiptsWait) {
    makeCompany(QStringLiteral("PD"), QStringLiteral("Cheques Co"));
    openCompany(QStringLiteral("PD"));
    const QString code = QStringLiteral("PD");
    for (const auto &[no, status] : {std::pair{501, "A"}, std::pair{502, "C"}})
        execOn(code, QStringLiteral("INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, "
                                    "VOUCHER_DATE, AC_CODE, AMOUNT, FC_AMOUNT, DR_CR, TRAN_STATUS) VALUES "
                                    "(3, %1, 1, %1, '2026-03-10', '12030003', 0, 0, 'D', '%2')")
                         .arg(no)
                         .arg(QLatin1String(status)));
    execOn(code,
           QStringLiteral("INSERT INTO PDHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, "
                          "AC_CODE, TRAN_STATUS) VALUES (8, 900, 1, 1, '2026-01-05', '12030003', 'A')"));
    // posted to the active receipt, to the cancelled one, to one deleted
    for (const auto &[serial, voucher] : {std::pair{1, 501}, std::pair{2, 502}, std::pair{3, 503}})
        execOn(code, QStringLiteral("INSERT INTO PDDET (TRAN_CODE, TRAN_NO, SERIAL_NO, CHEQUE_NO, AC_CODE, "
                                    "AMOUNT, FC_AMOUNT, DR_CR, POSTED, POSTED_TR_CODE, POSTED_TR_NO) VALUES "
                                    "(8, 900, %1, '%1', '12010001', 100, 100, 'C', 'Y', 3, %2)")
                         .arg(serial)
                         .arg(voucher));
    acct->Close();
    direct->Close();
    execOn(code, QStringLiteral("DROP TRIGGER TRIG_TRANHEAD_PDC"));
    QList<UpgradeScriptRow> rows;
    for (const SchemaUpgrade &u : schemaUpgrades()) rows.push_back({u.package, u.version, u.text});
    const QString cheques = QStringLiteral(
        "SELECT LIST(SERIAL_NO || POSTED || COALESCE(POSTED_TR_NO, 0), ' ') FROM (SELECT * FROM PDDET "
        "ORDER BY SERIAL_NO)");
    runUpgradesTwice(rows, QStringLiteral("10120"), QStringLiteral("10130"), [&] {
        EXPECT_EQ(scalarOn(code, cheques).toString(), QStringLiteral("1Y501 2N502 3N0"));
    });
    execOn(code, QStringLiteral("UPDATE TRANHEAD SET TRAN_STATUS = 'C' WHERE TRAN_NO = 501"));
    EXPECT_EQ(scalarOn(code, cheques).toString(), QStringLiteral("1N501 2N502 3N0"));
}

// A company of the version before has no menu rows for the labour rates, the stock value by location, the
// job card, its report and the cash-cum-delivery note: the upgrade adds them as a new company has them
// and keeps a row the company already holds under its own caption.
TEST_F(LoginDatTest, TheUpgradeAddsTheMenuRowsANewCompanyHas) {
    makeCompany(QStringLiteral("MR"), QStringLiteral("Menus Co"));
    openCompany(QStringLiteral("MR"));
    const QString code = QStringLiteral("MR");
    const QString rows = QStringLiteral(
        "SELECT LIST(FORMNO || ' ' || TRIM(FORMDESCRIPTION) || ' ' || SHOWITEM, '|') FROM (SELECT * FROM "
        "MODULES WHERE PKGCODE = 'IV' AND FORMNO IN (108, 304, 387, 20215015, 20216024) ORDER BY FORMNO)");
    const QString fresh = scalarOn(code, rows).toString();
    EXPECT_EQ(fresh, QStringLiteral("108 Labour Rates 1|304 Stock Value by Location 1|387 Job Card Report 1|"
                                    "20215015 Cash Cum Delivery Note 1|20216024 Job Card 1"));
    acct->Close();
    direct->Close();
    execOn(code, QStringLiteral("DELETE FROM MODULES WHERE PKGCODE = 'IV' AND FORMNO IN (108, 304, 387, "
                                "20215015)"));
    execOn(code, QStringLiteral("UPDATE MODULES SET FORMDESCRIPTION = 'Work Order', SHOWITEM = 0 WHERE "
                                "PKGCODE = 'IV' AND FORMNO = 20216024"));
    QList<UpgradeScriptRow> upgrades;
    for (const SchemaUpgrade &u : schemaUpgrades()) upgrades.push_back({u.package, u.version, u.text});
    runUpgradesTwice(upgrades, QStringLiteral("10140"), QStringLiteral("10150"), [&] {
        EXPECT_EQ(scalarOn(code, rows).toString(),
                  QString(fresh).replace(QStringLiteral("Job Card 1"), QStringLiteral("Work Order 0")));
    });
}

// A company of the version before holds the users' mail server ports as small integers: the upgrade widens
// them, keeping the ports stored, so that a port over 32767 is kept as it is; it runs again without harm.
TEST_F(LoginDatTest, TheUpgradeWidensTheUsersMailServerPort) {
    makeCompany(QStringLiteral("MP"), QStringLiteral("Ports Co"));
    openCompany(QStringLiteral("MP"));
    const QString code = QStringLiteral("MP");
    acct->Close();
    direct->Close();
    // as the column was made before (a column is not narrowed in place)
    execOn(code, QStringLiteral("ALTER TABLE USERS DROP MAILSERVER_PORT"));
    execOn(code, QStringLiteral("ALTER TABLE USERS ADD MAILSERVER_PORT SMALLINT"));
    execOn(code, QStringLiteral("UPDATE USERS SET MAILSERVER_PORT = 587"));
    EXPECT_THROW(execOn(code, QStringLiteral("UPDATE USERS SET MAILSERVER_PORT = 50025")), DbError);
    QList<UpgradeScriptRow> rows;
    for (const SchemaUpgrade &u : schemaUpgrades()) rows.push_back({u.package, u.version, u.text});
    const QString ports = QStringLiteral("SELECT LIST(DISTINCT MAILSERVER_PORT) FROM USERS");
    runUpgradesTwice(rows, QStringLiteral("10170"), QStringLiteral("10180"),
                     [&] { EXPECT_EQ(scalarOn(code, ports).toString(), QStringLiteral("587")); });
    execOn(code, QStringLiteral("UPDATE USERS SET MAILSERVER_PORT = 50025"));
    EXPECT_EQ(scalarOn(code, ports).toString(), QStringLiteral("50025"));
}

// A company of the version before keeps no account on its payslip lines: the upgrade adds it, a fixed pay
// item's line taking the employee's salary account and a month's addition its pay item's own account, and
// runs again without harm.
TEST_F(LoginDatTest, TheUpgradeGivesThePayslipLinesTheAccountsTheJournalCharged) {
    makeCompany(QStringLiteral("PS"), QStringLiteral("Payslips Co"));
    openCompany(QStringLiteral("PS"));
    const QString code = QStringLiteral("PS");
    acct->Close();
    direct->Close();
    execOn(code, QStringLiteral("ALTER TABLE E_PAYSLIP DROP POST_AC_CODE"));
    execOn(code, QStringLiteral("INSERT INTO E_EMPMAS (AC_CODE, EMPNAME) VALUES ('1205A001', 'ALICE')"));
    execOn(code, QStringLiteral("INSERT INTO E_EMPPAY (AC_CODE, PAYMENTID, AMOUNT, SALARY_AC_CODE) VALUES "
                                "('1205A001', 2, 500, '52030002')"));
    // her allowance (type 1) and an incentive (type 3, account 52030001) of March
    for (const auto &[slno, payment] : {std::pair{1, 2}, std::pair{2, 5}})
        execOn(code, QStringLiteral("INSERT INTO E_PAYSLIP (FIN_YR_CODE, PERIOD, SLNO, AC_CODE, PAYMENTID, "
                                    "AMOUNT) VALUES (1, 3, %1, '1205A001', %2, 100)")
                         .arg(slno)
                         .arg(payment));
    QList<UpgradeScriptRow> rows;
    for (const SchemaUpgrade &u : schemaUpgrades()) rows.push_back({u.package, u.version, u.text});
    const QString accounts = QStringLiteral(
        "SELECT LIST(SLNO || ' ' || POST_AC_CODE, '|') FROM (SELECT * FROM E_PAYSLIP ORDER BY "
        "SLNO)");
    runUpgradesTwice(rows, QStringLiteral("10370"), QStringLiteral("10380"), [&] {
        EXPECT_EQ(scalarOn(code, accounts).toString(), QStringLiteral("1 52030002|2 52030001"));
    });
}

// A company of the version before keeps no tender on its till sales: the upgrade adds the column, the sales
// it had keeping none (their receipts print no change), and runs again without harm.
TEST_F(LoginDatTest, TheUpgradeGivesTheTillSalesTheirTender) {
    makeCompany(QStringLiteral("TD"), QStringLiteral("Tender Co"));
    openCompany(QStringLiteral("TD"));
    const QString code = QStringLiteral("TD");
    acct->Close();
    direct->Close();
    execOn(code, QStringLiteral("ALTER TABLE I_INVMAS DROP TENDERED"));
    execOn(code, QStringLiteral("INSERT INTO I_INVMAS (INVKEY, FIN_YR_CODE, INVNO, TRAN_CODE, AMOUNT, "
                                "PAIDAMOUNT) VALUES (1, 1, 1, 7, 17.35, 17.35)"));
    QList<UpgradeScriptRow> rows;
    for (const SchemaUpgrade &u : schemaUpgrades()) rows.push_back({u.package, u.version, u.text});
    runUpgradesTwice(rows, QStringLiteral("10380"), QStringLiteral("10390"), [&] {
        EXPECT_EQ(scalarOn(code, QStringLiteral(
                                     "SELECT COUNT(*) FROM I_INVMAS WHERE INVNO = 1 AND TENDERED IS NULL"))
                      .toInt(),
                  1);
    });
}

// A company of the version before has no transaction row for the till's entries, so reports print them
// without a name: the upgrade adds the row and runs again without a second one.
TEST_F(LoginDatTest, TheUpgradeNamesTheTillsEntries) {
    makeCompany(QStringLiteral("TL"), QStringLiteral("Till Co"));
    openCompany(QStringLiteral("TL"));
    const QString code = QStringLiteral("TL");
    acct->Close();
    direct->Close();
    execOn(code, QStringLiteral("DELETE FROM TRANCTRL WHERE TRAN_CODE = 7"));
    QList<UpgradeScriptRow> rows;
    for (const SchemaUpgrade &u : schemaUpgrades()) rows.push_back({u.package, u.version, u.text});
    runUpgradesTwice(rows, QStringLiteral("10390"), QStringLiteral("10400"), [&] {
        EXPECT_EQ(
            scalarOn(code, QStringLiteral("SELECT LIST(TRAN_NAME_AC || '|' || TRAN_NAME_IV || '|' || "
                                          "COALESCE(TRAN_ABBREV, '-')) FROM TRANCTRL WHERE TRAN_CODE = 7"))
                .toString(),
            QStringLiteral("Cash Register|Cash Register|-"));
    });
}
