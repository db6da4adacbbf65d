/*
 * Checks the path from a company's location text to an open database: a folder or server string
 * and a company code become three targets, a target becomes an attach string, and a TConnection
 * attaches to it on first use. Between these, the tests check where the password and the other
 * secrets may be read from. The credential tests change process-wide state, namely
 * DatabaseCredentials, LoginSettings and the ISC_PASSWORD variable, so they keep a copy of the
 * global they replace and put it back at the end. The last test creates a real Firebird file in a
 * temporary folder and needs a working engine.
 */
#include "shell/core/Connections.h"
#include "shell/core/Errors.h"
#include "shell/core/Secrets.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Connections, TargetsForEachKindOfLocation) {
    struct Case {
        const char *location, *code;
        // Each target is written as database, server, port. An empty server means that the
        // database text alone says where to attach.
        ConnectionTarget acct, direct, doc;
    };
    // Expected wherever no port is split off, even if the location text names another one:
    // srv1/4050 stays in the database text while the port member still says 3050.
    const QString p = QStringLiteral("3050");
    const Case cases[] = {
        // A folder of this machine: every connection embedded on the files there.
        {"/data/molvo",
         "ABC",
         {QStringLiteral("/data/molvo/DB_ABC.FDB"), {}, p},
         {QStringLiteral("/data/molvo/DB_ABC.FDB"), {}, p},
         {QStringLiteral("/data/molvo/DOC_ABC.FDB"), {}, p}},
        {"/data/molvo/",
         "ABC",
         {QStringLiteral("/data/molvo/DB_ABC.FDB"), {}, p},
         {QStringLiteral("/data/molvo/DB_ABC.FDB"), {}, p},
         {QStringLiteral("/data/molvo/DOC_ABC.FDB"), {}, p}},
        // Server and colon with a trailing backslash: no separator added, no server apart.
        {"srv1:D:\\Data\\",
         "ABC",
         {QStringLiteral("srv1:D:\\Data\\DB_ABC.FDB"), {}, p},
         {QStringLiteral("srv1:D:\\Data\\DB_ABC.FDB"), {}, p},
         {QStringLiteral("srv1:D:\\Data\\DOC_ABC.FDB"), {}, p}},
        // Server with a 305x port: the direct and document connections get server and port apart.
        {"srv1/3051:D:\\Data",
         "ABC",
         {QStringLiteral("srv1/3051:D:\\Data/DB_ABC.FDB"), {}, p},
         {QStringLiteral("D:\\Data/DB_ABC.FDB"), QStringLiteral("srv1"), QStringLiteral("3051")},
         {QStringLiteral("srv1/3051:D:\\Data/DOC_ABC.FDB"), QStringLiteral("srv1"), QStringLiteral("3051")}},
        {"db.example.org/3050:/srv/firebird/",
         "X1",
         {QStringLiteral("db.example.org/3050:/srv/firebird/DB_X1.FDB"), {}, p},
         {QStringLiteral("/srv/firebird/DB_X1.FDB"), QStringLiteral("db.example.org"), p},
         {QStringLiteral("db.example.org/3050:/srv/firebird/DOC_X1.FDB"), QStringLiteral("db.example.org"),
          p}},
        // Another port is not split off: the whole location stays the database.
        {"srv1/4050:D:\\Data",
         "ABC",
         {QStringLiteral("srv1/4050:D:\\Data/DB_ABC.FDB"), {}, p},
         {QStringLiteral("srv1/4050:D:\\Data/DB_ABC.FDB"), {}, p},
         {QStringLiteral("srv1/4050:D:\\Data/DOC_ABC.FDB"), {}, p}},
        // A local folder whose name holds "/305" is not a server.
        {"/var/3051/db",
         "ABC",
         {QStringLiteral("/var/3051/db/DB_ABC.FDB"), {}, p},
         {QStringLiteral("/var/3051/db/DB_ABC.FDB"), {}, p},
         {QStringLiteral("/var/3051/db/DOC_ABC.FDB"), {}, p}},
        // "db_" in the folder or the code stays: only the file name's prefix changes.
        {"/srv/db_files",
         "DB_1",
         {QStringLiteral("/srv/db_files/DB_DB_1.FDB"), {}, p},
         {QStringLiteral("/srv/db_files/DB_DB_1.FDB"), {}, p},
         {QStringLiteral("/srv/db_files/DOC_DB_1.FDB"), {}, p}},
        // A drive letter is not a server name.
        {"C:\\Data",
         "ABC",
         {QStringLiteral("C:\\Data/DB_ABC.FDB"), {}, p},
         {QStringLiteral("C:\\Data/DB_ABC.FDB"), {}, p},
         {QStringLiteral("C:\\Data/DOC_ABC.FDB"), {}, p}},
    };
    for (const Case &c : cases) {
        const CompanyConnectionTargets t =
            ComputeConnectionTargets(QLatin1String(c.location), QLatin1String(c.code));
        // EXPECT goes on after a mismatch, so the streamed location is what tells which row
        // failed.
        EXPECT_EQ(t.acctData, c.acct) << c.location << " acct: " << t.acctData.database.toStdString();
        EXPECT_EQ(t.direct, c.direct) << c.location << " direct: " << t.direct.database.toStdString() << " "
                                      << t.direct.server.toStdString();
        EXPECT_EQ(t.documents, c.doc) << c.location << " doc: " << t.documents.database.toStdString();
    }
}

TEST(Connections, AttachStringCarriesTheServerOnce) {
    // Server and port apart from the path are joined as server, slash, port, colon, path.
    EXPECT_EQ((ConnectionTarget{QStringLiteral("D:\\Data/DB_ABC.FDB"), QStringLiteral("srv1"),
                                QStringLiteral("3051")})
                  .attachString(),
              QLatin1String("srv1/3051:D:\\Data/DB_ABC.FDB"));
    // A document target on a 305x port has the server both in its database text and in the server
    // member. Prefixing it blindly would give "srv1/3051:srv1/3051:D:\Data/DOC_ABC.FDB", so the
    // prefix must be recognised and not added again.
    EXPECT_EQ((ConnectionTarget{QStringLiteral("srv1/3051:D:\\Data/DOC_ABC.FDB"), QStringLiteral("srv1"),
                                QStringLiteral("3051")})
                  .attachString(),
              QLatin1String("srv1/3051:D:\\Data/DOC_ABC.FDB"));
    // With no server the port is left out and the bare path is the attach string.
    EXPECT_EQ(
        (ConnectionTarget{QStringLiteral("/data/DB_ABC.FDB"), {}, QStringLiteral("3050")}).attachString(),
        QLatin1String("/data/DB_ABC.FDB"));
}

// The password comes from ISC_PASSWORD first, then from the password file, and is empty if there
// is neither. The steps run from the weakest source to the strongest on the same params, so each
// call must also replace the password of the call before.
TEST(Connections, CredentialsComeFromTheInstallation) {
    const InstallationCredentials saved = DatabaseCredentials;
    QTemporaryDir dir;
    // The variable wins over the file, so one set in the developer's shell would hide the cases
    // below.
    qunsetenv("ISC_PASSWORD");
    DatabaseCredentials = {};
    DbConnectParams params;
    SetConnectionCredentials(params);
    EXPECT_EQ(params.user, QLatin1String("SYSDBA"));
    EXPECT_TRUE(params.password.isEmpty());

    const QString file = dir.filePath(QStringLiteral("dbpass"));
    {
        // The inner block closes the file, so its text is on disk before it is read back.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The line end is not part of the password: "s3cret\n" must be read as "s3cret".
        f.write("s3cret\n");
    }
    DatabaseCredentials.passwordFile = file;
    // A new file gets its mode from the process's umask, which often lets others read it, so the
    // owner-only mode is set explicitly.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    SetConnectionCredentials(params);
    EXPECT_EQ(params.password, QLatin1String("s3cret"));

    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadOther);
    EXPECT_THROW(SetConnectionCredentials(params), MolvoError);  // readable by others: refused

    // The file is still readable by others here, so this call also shows that a set variable keeps
    // the bad file from raising the error.
    qputenv("ISC_PASSWORD", "fromenv");
    SetConnectionCredentials(params);
    EXPECT_EQ(params.password, QLatin1String("fromenv"));
    qunsetenv("ISC_PASSWORD");
    DatabaseCredentials = saved;
}

// The passwords and the key of the settings file are secrets as the database password is: taken only from
// a file that no one but its owner can read.
TEST(Connections, SecretSettingsComeOnlyFromAFileOnlyItsOwnerCanRead) {
    const TLoginSettings saved = LoginSettings;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    // Replaces the whole file and then sets its mode, so each case starts from known text and
    // rights. It returns nothing because ASSERT_TRUE can only be used in a function returning
    // void.
    const auto write = [&file](const QByteArray &text, QFileDevice::Permissions permissions) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        QFile::setPermissions(file, permissions);
    };
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Two secrets and one plain setting: the secrets make the file's mode matter.
    write("[Settings]\nSECRET_KEY=k3y\nDBA_PASSWORD=dba\nREMOTE_SUPPORT_URL=https://help.example\n", owner);
    LoadLoginSettingsFrom(file);
    EXPECT_EQ(LoginSettings.SecretKey, QLatin1String("k3y"));
    EXPECT_EQ(LoginSettings.InitialDBAPassword, QLatin1String("dba"));

    // One extra right is enough for a refusal: the file is tried with mode 0604 and then 0640.
    for (const auto others : {QFileDevice::ReadOther, QFileDevice::ReadGroup}) {
        QFile::setPermissions(file, owner | others);
        // Caught by hand and not with EXPECT_THROW because the message matters: it must name the
        // file to correct and must not give away the key.
        try {
            LoadLoginSettingsFrom(file);
            ADD_FAILURE() << "secrets read from a file others can read";
        } catch (const MolvoError &e) {
            EXPECT_TRUE(e.message().contains(file));
            EXPECT_FALSE(e.message().contains(QLatin1String("k3y")));
        }
        // The load above had filled the key, so an empty one shows that a refused load also clears
        // the older values.
        EXPECT_TRUE(LoginSettings.SecretKey.isEmpty());
        EXPECT_FALSE(LoginSettings.Loaded);
    }

    // A service's authentication value is such a secret too.
    write("[Settings]\nABN_AUTH_GUID=g-u-i-d\n", owner);
    EXPECT_EQ(ReadSecretSetting(file, QStringLiteral("ABN_AUTH_GUID")), QLatin1String("g-u-i-d"));
    QFile::setPermissions(file, owner | QFileDevice::ReadOther);
    EXPECT_THROW(ReadSecretSetting(file, QStringLiteral("ABN_AUTH_GUID")), MolvoError);

    // Without secrets the file may be readable by everyone.
    write("[Settings]\nREMOTE_SUPPORT_URL=https://help.example\n", owner | QFileDevice::ReadOther);
    // The refused loads left Loaded false, so the true below comes from this call.
    LoadLoginSettingsFrom(file);
    EXPECT_EQ(LoginSettings.RemoteSupportUrl, QLatin1String("https://help.example"));
    EXPECT_TRUE(LoginSettings.Loaded);
    // The refusal depends on the secret being in the file: asking for one that is absent gives an
    // empty value, although others can read this file.
    EXPECT_TRUE(ReadSecretSetting(file, QStringLiteral("ABN_AUTH_GUID")).isEmpty());
    LoginSettings = saved;
}

// Setting a target only stores it; connection() attaches, and a new target detaches. Code that
// holds a TConnection can therefore be set up before the database exists.
TEST(Connections, AttachesOnFirstUseAndClosesOnRetarget) {
    QTemporaryDir dir;
    const QString location = dir.path();
    const CompanyConnectionTargets t = ComputeConnectionTargets(location, QStringLiteral("T01"));
    {
        // Only the accounts database is created. The document database stays absent for the last
        // check.
        DbConnection create;
        DbConnectParams cp;
        cp.database = t.acctData.database;
        cp.user = QStringLiteral("SYSDBA");
        create.create(cp);
        create.close();
    }
    TConnection conn(QStringLiteral("SQLConnAcctData"));
    EXPECT_THROW(conn.connection(), MolvoError);  // no database set yet
    conn.setTarget(t.acctData);
    EXPECT_FALSE(conn.Connected());
    DbConnection &db = conn.connection();
    EXPECT_TRUE(conn.Connected());
    // The condition 1 = 0 matches no row, so the count is 0 and nothing changes, yet the statement
    // has to reach the engine.
    EXPECT_EQ(
        db.executeImmediate(QStringLiteral("update rdb$database set rdb$description = null where 1 = 0")), 0);
    EXPECT_FALSE(conn.InTransaction());
    {
        // The transaction is opened on the DbConnection itself, and conn must still see it.
        // Leaving the block ends it without a commit.
        DbTransaction tr(db);
        EXPECT_TRUE(conn.InTransaction());
    }
    EXPECT_FALSE(conn.InTransaction());

    conn.setTarget(t.documents);  // another company file: detached until used again
    EXPECT_FALSE(conn.Connected());
    // A failed attach is a DbError from the database, where the missing target above was reported
    // as a MolvoError before any attach.
    EXPECT_THROW(conn.connection(), DbError);  // the document database was never created
}
