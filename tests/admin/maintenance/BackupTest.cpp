// Backups and checked restores of a company with vouchers, stock and attachments through the installed
// Firebird, read back: every table's rows, every balance and every product's stock come back; a damaged
// backup is refused and the company database is left as it was.

#include "admin/maintenance/BackupSet.h"
#include "admin/maintenance/CloudDrive.h"
#include "platform/office/Zip.h"
#include "shell/core/Connections.h"
#include "shell/core/Secrets.h"
#include "tests/inventory/core/StockTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTime>
#include <QUrl>

namespace {

using namespace stock;
using Rows = QList<QVariantList>;

// Backup file names in these tests start with this code, as in TST_20260331.zip.
const QString Code = QStringLiteral("TST");

// Fetches the whole result before committing, so the rows returned do not depend on the statement
// or the transaction, both of which end here.
Rows read(DbConnection &db, const QString &sql) {
    DbTransaction tr(db, {DbIsolation::Snapshot, true});
    DbStatement st(tr, sql);
    st.execute();
    Rows all = st.fetchAll();
    tr.commit();
    return all;
}

// Row counts of every table, balances, stock and the attachments' bytes: what a restore must give back.
Rows fingerprint(const DbConnectParams &params) {
    // Uses a connection of its own and closes it before returning. One left open would count as
    // somebody having the company open, and RestoreCompanyDatabase refuses in that case.
    DbConnection db;
    db.open(params);
    Rows all;
    // User tables are those with a system flag of 0 or null, and a null RDB$VIEW_BLR leaves out
    // views. TRIM removes the padding of the name, which would otherwise end up inside the quoted
    // name below. The sort fixes the order, because two fingerprints are compared as lists.
    const Rows tables =
        read(db, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
                                "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1"));
    for (const QVariantList &t : tables) {
        // The table name goes into the row beside its count, so the same number found in a
        // different table is still a difference. With one attachment stored, DOCUMENTS gives the
        // row DOCUMENTS, 1.
        const Rows n = read(db, QStringLiteral("SELECT '%1', COUNT(*) FROM \"%1\"").arg(t[0].toString()));
        all += n;
    }
    // Counts alone would not show a changed value, so the figures themselves follow. The casts
    // bring the amounts to four decimals, which keeps the comparison free of floating-point
    // remainders.
    all += read(db, QStringLiteral("SELECT FIN_YR_CODE, AC_CODE, CAST(OP_AMOUNT AS NUMERIC(18, 4)), "
                                   "CAST(CUR_AMOUNT AS NUMERIC(18, 4)) FROM ACBALANCE ORDER BY 1, 2"));
    all += read(db, QStringLiteral("SELECT PRODKEY, LPKGSTOCK, LPKGCOST FROM I_PRODUCT ORDER BY 1"));
    all += read(db, QStringLiteral("SELECT PRODKEY, LOCKEY, LPKGSTOCK FROM I_PRODLOC ORDER BY 1, 2"));
    all += read(db, QStringLiteral("SELECT DOC_ID, ATTACH_DOC FROM DOCUMENTS ORDER BY 1"));
    db.close();
    return all;
}

// Gives each test a company with one product, two stock vouchers, a journal and an attachment,
// along with an empty folder for backups. request() and archive() belong together: the second
// names the file that the first leads to.
class BackupTest : public StockTest {
protected:
    void SetUp() override {
        StockTest::SetUp();
        folder = testdb::tempPath(QStringLiteral("-backup"));
        QDir().mkpath(folder);
        const int a = addProduct(QStringLiteral("A1"));
        post({.code = 2, .date = QDate(2026, 2, 1), .lines = {{.prod = a, .qty = 12, .price = 6}}});
        post({.code = 1, .date = QDate(2026, 2, 3), .lines = {{.prod = a, .qty = 4, .price = 10}}});
        DbTransaction tr(db);
        // The customer line is marked as a debit and the cash line leaves drCr at its default;
        // both carry 12.5, so the journal balances.
        postVoucher(tr, {.tranCode = 5,
                         .voucherDate = QDate(2026, 2, 4),
                         .acCode = QStringLiteral("0"),
                         .lines = {{.acCode = Customer, .amount = 12.5, .drCr = QStringLiteral("D")},
                                   {.acCode = CashAc, .amount = 12.5}}});
        DbStatement doc(
            tr,
            QStringLiteral("INSERT INTO DOCUMENTS (DOC_ID, ATTACH_NAME, ATTACH_DOC) VALUES (1, 'scan', :B)"));
        QByteArray bytes;
        // The pattern starts 0, 31, 62 and runs through the values 0 to 250 before repeating, zero
        // bytes included, so text handling or lost bytes would show. At 70000 bytes it is longer
        // than the 65535 that one Firebird blob segment can hold.
        for (int i = 0; i < 70000; ++i) bytes.append(char(i * 31 % 251));
        doc.setParam(QStringLiteral("B"), bytes);
        doc.execute();
        // The journal and the attachment share one transaction; without this commit the backup and
        // fingerprint, which use other connections, would not see them.
        tr.commit();
    }
    void TearDown() override {
        // Not set when the company's set-up failed; an empty path would name the working folder.
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
        // Tests that restore over the company close db first. It is opened again here so that the
        // base TearDown finds the connection as SetUp left it.
        if (!db.isOpen())
            db.open(testdb::embedded(dbPath));
        StockTest::TearDown();
    }

    // The usual request, which tests copy and then change. No time and no written callback are set
    // here; tests that need them add their own.
    backup::BackupRequest request() const {
        backup::BackupRequest r;
        r.companyCode = Code;
        r.companyDatabase = testdb::embedded(dbPath);
        r.destinationFolder = folder;
        // A fixed date keeps the file names predictable: 31 March 2026 becomes 20260331 in
        // archive(). The two must be changed together.
        r.date = QDate(2026, 3, 31);
        return r;
    }
    QString archive() const { return folder + QStringLiteral("/TST_20260331.zip"); }

    QString folder;
};

TEST_F(BackupTest, RoundTripIntoANewFileGivesBackEveryRowBalanceAndStock) {
    // Taken before the backup, while the fixture's own connection stays open; the backup has to
    // work beside a user who has the company open.
    const Rows before = fingerprint(testdb::embedded(dbPath));
    QStringList log;
    const backup::BackupResult result = backup::RunBackup(request(), [&log](const QString &l) { log << l; });
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.files, QStringList{archive()});  // one database archive, the .FBK packed and gone
    EXPECT_EQ(result.summary, QStringLiteral("Files:- \n  TST_20260331.zip"));  // the file that is there
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/TST_20260331.FBK")));
    EXPECT_EQ(ZipReader(archive()).entries(), QStringList{QStringLiteral("TST_20260331.FBK")});

    const QString restored = testdb::tempPath(QStringLiteral("-restored.fdb"));
    // The target does not exist yet, so this is the path that creates a database and replaces
    // none. The .restoring file checked below is the working copy beside the target, which must be
    // gone after success.
    backup::RestoreCompanyDatabase(archive(), testdb::embedded(restored));
    EXPECT_EQ(fingerprint(testdb::embedded(restored)), before);
    EXPECT_FALSE(QFile::exists(restored + QStringLiteral(".restoring")));
    QFile::remove(restored);
}

// A second and a third backup of the day keep the first: each takes the time of day into its name.
TEST_F(BackupTest, LaterBackupsOfTheDayWriteNoneOver) {
    backup::BackupRequest r = request();
    // The first backup has a time as well, yet its archive keeps the plain daily name. The time
    // enters the name once that name is taken: 14:30:05 gives _143005.
    r.time = QTime(9, 15, 0);
    ASSERT_TRUE(backup::RunBackup(r).ok);
    // Remembered so that the later check can tell whether the first archive was written again; its
    // name alone would not show that.
    const QDateTime first = QFileInfo(archive()).lastModified();
    r.time = QTime(14, 30, 5);
    const backup::BackupResult second = backup::RunBackup(r);
    const QString secondArchive = folder + QStringLiteral("/TST_20260331_143005.zip");
    EXPECT_EQ(second.files, QStringList{secondArchive});
    EXPECT_EQ(second.summary, QStringLiteral("Files:- \n  TST_20260331_143005.zip"));
    // The entry inside carries the same longer name as the archive, so both name parts have to be
    // made from one decision.
    EXPECT_EQ(ZipReader(secondArchive).entries(), QStringList{QStringLiteral("TST_20260331_143005.FBK")});
    // the same second again (a clock that did not move) still finds a free name
    const backup::BackupResult third = backup::RunBackup(r);
    EXPECT_EQ(third.files, QStringList{folder + QStringLiteral("/TST_20260331_143005_2.zip")});
    EXPECT_EQ(QFileInfo(archive()).lastModified(), first);
    // Each of the three archives is restored to a new path, which shows that all are complete
    // backups and not just files with the right names.
    for (const QString &zip : {archive(), secondArchive, third.files.value(0)}) {
        const QString restored = testdb::tempPath(QStringLiteral("-again.fdb"));
        backup::RestoreCompanyDatabase(zip, testdb::embedded(restored));
        EXPECT_TRUE(QFile::exists(restored)) << zip.toStdString();
        QFile::remove(restored);
    }
}

TEST_F(BackupTest, RestoreReplacesTheCompanyOnlyWhenNobodyElseHasItOpen) {
    const Rows backedUp = fingerprint(testdb::embedded(dbPath));
    backup::RunBackup(request());
    exec(QStringLiteral("DELETE FROM DOCUMENTS"));  // a change after the backup, which the restore undoes

    // The fixture's db is still connected here, so the restore must throw. ADD_FAILURE records a
    // restore that went through without stopping the test.
    try {
        backup::RestoreCompanyDatabase(archive(), testdb::embedded(dbPath));
        ADD_FAILURE() << "restored while the company was open";
    } catch (const backup::BackupError &e) {
        EXPECT_EQ(e.message(), CompanyInUseMessage(CurrentCompanyName()));
    }
    // Still no documents: the refused restore left the deletion in place and so did not touch the
    // database.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTS")).toInt(), 0);

    // With the last connection closed the same call succeeds, and the fingerprint from before the
    // deletion comes back. The .replaced file, the old database set aside during the exchange,
    // must not remain.
    db.close();
    backup::RestoreCompanyDatabase(archive(), testdb::embedded(dbPath));
    EXPECT_EQ(fingerprint(testdb::embedded(dbPath)), backedUp);
    EXPECT_FALSE(QFile::exists(dbPath + QStringLiteral(".replaced")));
}

TEST_F(BackupTest, DamagedBackupsAreRefusedAndTheCompanyStillOpens) {
    backup::RunBackup(request());
    QByteArray zipped;
    {
        QFile f(archive());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        zipped = f.readAll();
    }
    QByteArray fbk;
    {
        ZipLimits limits;
        // Allows an entry of up to 4 GiB, 4294967296 bytes. The cast matters: shifting a 32-bit
        // int by 32 is undefined.
        limits.maxEntryBytes = qint64(1) << 32;
        fbk = ZipReader(archive(), limits).read(QStringLiteral("TST_20260331.FBK"));
    }
    // A run of bytes, not one bit: a lone bit may fall on padding the inflater ignores.
    QByteArray flipped = zipped;
    // Inverts 64 bytes from the middle on, so the archive must be at least 128 bytes long. The
    // first write detaches flipped from zipped, with which it shares its data, and the good bytes
    // stay as they were for the other cases.
    for (qsizetype i = flipped.size() / 2; i < flipped.size() / 2 + 64; ++i) flipped[i] = char(~flipped[i]);
    QByteArray backslashed;  // the good backup, its entry named as in a folder of another system
    {
        const QString path = folder + QStringLiteral("/backslashed.zip");
        ZipWriter zip(path);
        // The doubled backslash is one character in the entry name, old\TST_20260331.FBK. The
        // content is good, so a refusal can come from the name alone.
        zip.addBytes(QStringLiteral("old\\TST_20260331.FBK"), fbk);
        zip.close();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        backslashed = f.readAll();
        f.remove();
    }
    const QString damaged = QStringLiteral("The backup is damaged and cannot be restored.");
    struct Case {
        const char *name;
        const char *file;
        QByteArray bytes;
        QString message;  // the start of the refusal
    };
    // The extension is part of each case: .zip files go through the archive reader, while .FBK
    // files are handed over as bare backups. The last case is not damaged and therefore expects
    // another message.
    const std::vector<Case> cases = {
        {"truncated archive", "TST_1.zip", zipped.left(zipped.size() / 2), damaged},
        {"bit-flipped archive", "TST_2.zip", flipped, damaged},
        {"truncated backup", "TST_3.FBK", fbk.left(fbk.size() * 2 / 3), damaged},
        {"not a backup", "TST_4.FBK", QByteArray(4096, 'x'), damaged},
        {"entry in a folder", "TST_5.zip", backslashed, QStringLiteral("The archive ")},
    };
    // Without this the restores would be refused because the company is open, and the damage would
    // never be looked at.
    db.close();
    const Rows before = fingerprint(testdb::embedded(dbPath));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.file);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        try {
            backup::RestoreCompanyDatabase(path, testdb::embedded(dbPath));
            ADD_FAILURE() << "a damaged backup was restored";
        } catch (const backup::BackupError &e) {
            EXPECT_TRUE(e.message().startsWith(c.message)) << e.what();
        }
        // Reading the fingerprint opens the database again after each refusal, so it shows that
        // the company still opens as well as that its contents are unchanged.
        EXPECT_EQ(fingerprint(testdb::embedded(dbPath)), before);
        EXPECT_FALSE(QFile::exists(dbPath + QStringLiteral(".restoring")));
    }
}

TEST_F(BackupTest, DestinationMustExist) {
    backup::BackupRequest r = request();
    r.destinationFolder = QString();
    // An empty destination has to be refused before it is joined with a file name, which would
    // otherwise lead to the root folder.
    EXPECT_THROW(backup::RunBackup(r), backup::BackupError);
    r.destinationFolder = folder + QStringLiteral("/missing");
    try {
        backup::RunBackup(r);
        ADD_FAILURE();
    } catch (const backup::BackupError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Destination path not found."));
    }
    // The named folder was not created on the way and no partial backup was left beside it.
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST(BackupRulesTest, CompanyCodeOfTheBackupPathAndTheDailyCode) {
    struct Case {
        const char *path;
        bool matches;
    };
    // The code is compared with case, so tst does not match TST. It may also stand in a folder
    // name: /TST_old/copy.FBK matches although the file name itself has no code.
    for (const Case &c : std::vector<Case>{{"/b/TST_20260101.FBK", true},
                                           {"/b/OTHER_20260101.FBK", false},
                                           {"/b/tst_20260101.FBK", false},
                                           {"/TST_old/copy.FBK", true}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(backup::BackupMatchesCompany(QString::fromLatin1(c.path), Code), c.matches);
    }
    // The code depends on the date: the same day gives the same number, the next day another one,
    // and it lies between 1 and 99999.
    const int code = backup::DailySecurityCode(QDate(2026, 5, 4));
    EXPECT_EQ(code, backup::DailySecurityCode(QDate(2026, 5, 4)));
    EXPECT_NE(code, backup::DailySecurityCode(QDate(2026, 5, 5)));
    EXPECT_GT(code, 0);
    EXPECT_LT(code, 100000);
    // The prefix of the file name, db_, gives way to TS_, while the server, the folder, the rest
    // of the name and the extension stay.
    EXPECT_EQ(backup::CompanionDatabase(QStringLiteral("srv:/data/db_TST.FDB"), QStringLiteral("TS_")),
              QStringLiteral("srv:/data/TS_TST.FDB"));
}

TEST(SharedFilesTest, ReportArchiveHoldsTheEditionsFoldersAndIsUpdatedInPlace) {
    const QString root = testdb::tempPath(QStringLiteral("-share"));
    const QString share = root + QStringLiteral("/Share");
    // Creates the parent folders first, since opening a QFile for writing does not make them. The
    // file is closed when f goes out of scope, so its bytes are on disk once put returns.
    auto put = [&share](const QString &rel, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(share + QLatin1Char('/') + rel).absolutePath());
        QFile f(share + QLatin1Char('/') + rel);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    };
    put(QStringLiteral("Reports/AC/ledger.rtm"), "one");
    put(QStringLiteral("Reports/E/payslip.rtm"), "two");
    put(QStringLiteral("Reports/IV/invoice.rtm"), "three");
    // Lies one folder deeper than the reports; the expected entries below show that subfolders are
    // not archived.
    put(QStringLiteral("Reports/AC/old/skip.rtm"), "never");
    put(QStringLiteral("System/CompLib.xml"), "<c/>");
    const QString out = root + QStringLiteral("/out");
    QDir().mkpath(out);
    // Entries carry the full path without the leading slash: a share at /tmp/x/Share gives entries
    // starting tmp/x/Share/.
    const QString prefix =
        QString(share).remove(QRegularExpression(QStringLiteral("^/+"))) + QLatin1Char('/');

    QStringList archives = backup::ArchiveSharedFiles(out, Code, share, QStringLiteral("MOLVOA"));
    ASSERT_EQ(archives.size(), 2);
    QStringList entries = ZipReader(archives[0]).entries();
    // Sorted because the order of entries in the archive is not part of what is tested.
    entries.sort();
    EXPECT_EQ(entries, (QStringList{prefix + QStringLiteral("Reports/AC/ledger.rtm"),
                                    prefix + QStringLiteral("Reports/E/payslip.rtm")}));
    EXPECT_EQ(ZipReader(archives[1]).entries(), QStringList{QStringLiteral("CompLib.xml")});

    // A second backup with the inventory edition: the same archive gains the IV folder and the changed file.
    put(QStringLiteral("Reports/AC/ledger.rtm"), "one, changed");
    archives = backup::ArchiveSharedFiles(out, Code, share, QStringLiteral("MOLVOI"));
    ZipReader reports(archives[0]);
    // Three and not four: the changed ledger takes the place of its old entry, and the invoice is
    // the one addition.
    EXPECT_EQ(reports.entries().size(), 3);
    EXPECT_EQ(reports.read(prefix + QStringLiteral("Reports/AC/ledger.rtm")), QByteArray("one, changed"));
    QDir(root).removeRecursively();
}

// ---- the cloud drive -------------------------------------------------------------------------------------

// The cloud service on loopback (cloud_server.py) for app key "app-key" and secret "app-secret", and a
// browser that follows the consent page's redirect back to the program, as the user's browser does.
class CloudBackupTest : public BackupTest {
protected:
    void SetUp() override {
        BackupTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so this one has to
        // look for itself before starting a server on a folder that may not be there.
        if (HasFatalFailure())
            return;
        LoginSettings.SecretKey = QStringLiteral("a test key of the installation");
        LoginSettings.Loaded = true;
        drive = folder + QStringLiteral("/drive");
        tokens = folder + QStringLiteral("/docs/tokens.ini");
        server.start(QStringLiteral("/usr/bin/python3"),
                     {qEnvironmentVariable("MOLVO_SOURCE_DIR") +
                          QStringLiteral("/tests/admin/maintenance/cloud_server.py"),
                      drive, QStringLiteral("app-key"), QStringLiteral("app-secret")});
        // The service prints one line whose second word is its port. The loop gathers output until
        // the line is complete, and each wait may last 20 seconds. If nothing comes, value(1) is
        // empty, toInt gives 0 and the ASSERT below stops the test.
        QByteArray line;
        while (!line.contains('\n') && server.waitForReadyRead(20000)) line += server.readAllStandardOutput();
        const int port = line.trimmed().split(' ').value(1).toInt();
        ASSERT_GT(port, 0) << "the cloud service did not start";
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        addresses.authorize = base + QStringLiteral("/oauth2/authorize");
        addresses.token = base + QStringLiteral("/oauth2/token");
        addresses.upload = base + QStringLiteral("/2/files/upload");
        QTcpServer probe;  // a free port for the answer
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        // The probe gives the port back when SetUp returns, so that CloudDrive can listen on it
        // for the redirect.
        addresses.redirectPort = probe.serverPort();
    }
    void TearDown() override {
        // The service is ended and waited for before the base TearDown removes the folder, because
        // its drive lies inside that folder.
        server.kill();
        server.waitForFinished();
        BackupTest::TearDown();
    }
    // Starts the request in a separate process and returns at once. The redirect ends at the port
    // where Connect is waiting, so fetching the page in this thread would block the side that has
    // to answer it.
    CloudDrive::Browser browser() {
        return [this](const QUrl &url) {
            ++browsed;
            return QProcess::startDetached(
                QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral(
                     "import sys, urllib.request; urllib.request.urlopen(sys.argv[1], timeout=20).read()"),
                 url.toString(QUrl::FullyEncoded)});
        };
    }
    // A missing file gives an empty array, which differs from the contents the tests expect.
    QByteArray uploaded(const QString &name) {
        QFile f(drive + QStringLiteral("/Backup/") + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QProcess server;
    QString drive, tokens;
    CloudDriveAddresses addresses;
    int browsed = 0;
};

TEST_F(CloudBackupTest, TheFirstBackupAsksTheBrowserTheNextConnectsByTheKeptPermission) {
    QString error;
    {
        CloudDrive cloud(QStringLiteral("app-key"), QStringLiteral("app-secret"), tokens, addresses);
        ASSERT_TRUE(cloud.Connect(browser(), 20000, error)) << error.toStdString();
        EXPECT_EQ(browsed, 1);
        // The refresh token is kept encrypted, for the user alone.
        QFile kept(tokens);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_FALSE(kept.readAll().contains("refresh-1"));
        // Neither the group nor other users may read the token file; both bits masked out together
        // must leave nothing.
        EXPECT_EQ(kept.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                  QFileDevice::Permissions());
    }
    // Every file of the backup set goes into the drive's Backup folder as it is written.
    CloudDrive cloud(QStringLiteral("app-key"), QStringLiteral("app-secret"), tokens, addresses);
    ASSERT_TRUE(cloud.Connect(browser(), 20000, error)) << error.toStdString();
    // Still 1, although this is a new CloudDrive object: the permission came from the tokens file
    // that the first one wrote.
    EXPECT_EQ(browsed, 1);
    backup::BackupRequest r = request();
    QStringList failures;
    // Called with the path of a finished file while RunBackup is still working. Upload errors are
    // gathered here and checked after the run, so a failed upload does not break off the backup.
    r.written = [&](const QString &file) {
        QString why;
        if (!cloud.Upload(file, QStringLiteral("Backup"), why))
            failures << why;
    };
    const backup::BackupResult result = backup::RunBackup(r);
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(failures.isEmpty()) << failures.join('|').toStdString();
    QFile local(archive());
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    EXPECT_EQ(uploaded(QStringLiteral("TST_20260331.zip")), local.readAll());
    // A file of the same name is written over.
    const QString again = folder + QStringLiteral("/TST_20260331.zip");
    QFile changed(again);
    // WriteOnly empties the local archive first, so the second upload is shorter than the first
    // and any bytes left over from it would show.
    ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
    changed.write("second");
    changed.close();
    ASSERT_TRUE(cloud.Upload(again, QStringLiteral("Backup"), error)) << error.toStdString();
    EXPECT_EQ(uploaded(QStringLiteral("TST_20260331.zip")), QByteArray("second"));
}

TEST_F(CloudBackupTest, RefusalsAreSaidAndNothingIsUploaded) {
    struct Case {
        QString key, secret;
        bool asksBrowser;
        QString reason;
    } cases[] = {
        {QString(), QStringLiteral("app-secret"), false,
         QStringLiteral("No app key and secret are set for the company.")},
        {QStringLiteral("other-app"), QStringLiteral("app-secret"), true,
         QStringLiteral("The app is unknown.")},
        {QStringLiteral("app-key"), QStringLiteral("wrong"), true,
         QStringLiteral("Invalid client credentials.")},
    };
    for (const Case &c : cases) {
        // Reset for each case, as the counter belongs to the fixture and would otherwise add up.
        browsed = 0;
        CloudDrive cloud(c.key, c.secret, tokens, addresses);
        QString error;
        EXPECT_FALSE(cloud.Connect(browser(), 20000, error));
        EXPECT_EQ(error, c.reason);
        EXPECT_EQ(browsed, c.asksBrowser ? 1 : 0) << c.key.toStdString();
        EXPECT_FALSE(cloud.Upload(archive(), QStringLiteral("Backup"), error));
    }
    // A permission the user never gives ends the wait with its reason.
    CloudDrive cloud(QStringLiteral("app-key"), QStringLiteral("app-secret"), tokens, addresses);
    QString error;
    // This browser reports success but never visits the address, so no redirect arrives and
    // Connect has to give up by itself. The limit of 300 keeps that wait short.
    EXPECT_FALSE(cloud.Connect([](const QUrl &) { return true; }, 300, error));
    EXPECT_EQ(error, QStringLiteral("the permission was not given in time"));
    // The service's drive has no Backup folder at the end, so none of the refused connections let
    // a file through.
    EXPECT_FALSE(QFileInfo::exists(drive + QStringLiteral("/Backup")));
}

}  // namespace
