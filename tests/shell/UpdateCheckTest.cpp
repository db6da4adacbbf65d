// The update check against a real https server on loopback (python3's http.server behind TLS): only a
// server whose certificate checks out is heard, only a download whose SHA-256 matches the update
// information is installed, and the updater program of the shared folder is kept current.
#include "platform/sys/UpdateInfo.h"
#include "platform/sys/Versions.h"
#include "shell/MolvoUpdateEx.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Creates the parent folders first, since QFile::open does not make them. A failed ASSERT_TRUE
// returns from this helper alone: the calling test is marked as failed but runs on. ASSERT_TRUE
// also needs a function returning void, so the helper cannot hand back a result.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty bytes, just like an empty file. Comparing with
// non-empty content therefore fails in both cases; where absence itself matters the tests ask
// QFile::exists.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives 64 lower-case hex digits. The upper-case form is made separately by the test that needs
// it.
QByteArray sha(const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A folder served on a free loopback port for the test's life by python3's http.server: over https
// (the server's certificate one for 127.0.0.1 made afresh with openssl, trusted only once trust() adds
// it to the authorities of this process, as an installed authority would be) or, to be refused, plain.
class WebFolder {
public:
    enum Scheme { Https, PlainHttp };
    // Blocks until the server has printed its port, because url is built from it. The checks here
    // are EXPECT ones, as gtest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    explicit WebFolder(Scheme scheme = Https) {
        const QString cert = keys.filePath(QStringLiteral("cert.pem"));
        const QString key = keys.filePath(QStringLiteral("key.pem"));
        // With -c, Python puts "-c" in sys.argv[0] and the folder in sys.argv[1]. Over plain http
        // the list has 2 entries; the certificate and key added below make it 4, and the script
        // turns TLS on when there are more than 3.
        QStringList args{QStringLiteral("-u"), QStringLiteral("-c"), QLatin1String(kServer), dir.path()};
        if (scheme == Https) {
            // A self-signed certificate acts as its own authority, so adding it to the trusted
            // list is enough to verify the server. -nodes leaves the key without a passphrase,
            // which the script could not supply. The subjectAltName entry is needed because
            // clients reach the server by IP address, and the name check must find that address in
            // the certificate.
            QProcess openssl;
            openssl.start(QStringLiteral("openssl"),
                          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                           QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                           key, QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("2"),
                           QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                           QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
            openssl.waitForFinished(60000);
            // An exit code means something only after a normal exit, so a crash is turned into -1
            // and fails the check below.
            const int made = openssl.exitStatus() == QProcess::NormalExit ? openssl.exitCode() : -1;
            EXPECT_EQ(made, 0) << "openssl could not make the test certificate: "
                               << openssl.readAllStandardError().toStdString();
            // Only loaded here. Until trust() is called a client in this process refuses the
            // server, which is what the untrusted server in the last test relies on.
            certificates = QSslCertificate::fromPath(cert);
            args << cert << key;
        }
        // Python's errors and request log go to stderr; merging puts them in the same stream as
        // the port line, so one read collects everything.
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(QStringLiteral("python3"), args);
        QByteArray out;
        const QRegularExpression port(QStringLiteral("port (\\d+)"));
        // Output may arrive in pieces, so it is gathered in out and the whole text is matched
        // again each time. The limit is 600 waits of 100 ms, about 60 seconds; if no port is seen
        // by then, the captured text is empty and url has no port number.
        for (int i = 0; i < 600 && !port.match(QString::fromLatin1(out)).hasMatch(); ++i) {
            server.waitForReadyRead(100);
            out += server.readAll();
        }
        // The closing slash matters: file names are resolved against this address, and put()
        // stores its files in the matching downloads folder.
        url = QStringLiteral("%1://127.0.0.1:%2/downloads/")
                  .arg(scheme == Https ? QStringLiteral("https") : QStringLiteral("http"),
                       port.match(QString::fromLatin1(out)).captured(1));
    }
    // serve_forever does not return by itself, so the process has to be killed. Waiting for its
    // end lets it let go of the folder before the QTemporaryDir members delete their contents.
    ~WebFolder() {
        server.kill();
        server.waitForFinished(3000);
    }
    // Changes the default TLS configuration of the whole process, adding to the authorities
    // already there. The fixture keeps the earlier configuration and puts it back in TearDown, so
    // the trust does not leak into later tests.
    void trust() const {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(certificates);
        QSslConfiguration::setDefaultConfiguration(tls);
    }
    // The file is read from disk for each request, so putting the same name again changes what the
    // running server hands out next.
    void put(const QString &name, const QByteArray &bytes) {
        writeFile(dir.filePath(QStringLiteral("downloads/") + name), bytes);
    }
    // File and SHA256 are written exactly as given. A test can thus offer a checksum that does not
    // fit, or a whole address in place of a file name.
    void info(const QString &name, const char *version, const QByteArray &file, const QByteArray &checksum) {
        put(name,
            "[Update]\nVersion=" + QByteArray(version) + "\nFile=" + file + "\nSHA256=" + checksum + "\n");
    }
    // The private key lives in its own folder, outside the one being served. Both folders are
    // declared before server, so they are destroyed after it.
    QTemporaryDir dir, keys;
    QProcess server;
    QString url;
    QList<QSslCertificate> certificates;

private:
    // The folder; with a certificate and its key, behind TLS. A failed handshake ends that connection only.
    static constexpr const char *kServer =
        "import functools, http.server, ssl, sys\n"
        "handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])\n"
        "httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)\n"
        "if len(sys.argv) > 3:\n"
        "    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
        "    tls.load_cert_chain(sys.argv[2], sys.argv[3])\n"
        "    httpd.socket = tls.wrap_socket(httpd.socket, server_side=True)\n"
        "print('port', httpd.server_address[1], flush=True)\n"
        "httpd.serve_forever()\n";
};

// Points the global settings of the shell at a temporary folder tree and a local https server that
// this process trusts. The members are built before SetUp runs, so trustedBefore holds the
// configuration as it was before web.trust() changes it.
class UpdateCheck : public ::testing::Test {
protected:
    // The settings are globals read by the code under test, so they must be in place before a test
    // creates an updater or a form. The Updates folder is made here, but left empty: a test that
    // wants a shared updater writes one.
    void SetUp() override {
        ResetTerminateRequest();
        CurrentProgCode = QStringLiteral("MOLVOI");
        SharedFolder = work.filePath(QStringLiteral("share"));
        QDir().mkpath(SharedFolder + QStringLiteral("/Updates"));
        programFolder = work.filePath(QStringLiteral("bin"));
        QDir().mkpath(programFolder);
        UpdateServerUrl = web.url;
        TempFolder = work.path() + QLatin1Char('/');
        web.trust();
    }
    // Clears the address, as the server behind it stops when web is destroyed, and takes the test
    // certificate out of the process's trusted authorities again.
    void TearDown() override {
        UpdateServerUrl.clear();
        QSslConfiguration::setDefaultConfiguration(trustedBefore);
    }
    // Prepares an updater by hand, without the form: where to read the information, which version
    // counts as installed, and where the download is to land. Not to be mixed up with SetUp, which
    // gtest calls itself.
    void setUp(TAppUpdater &u, const QString &infoFile, const QString &localVersion) {
        u.UpdateInfoUrl = UpdateInfoAddress(web.url, infoFile);
        u.LocalVersion = localVersion;
        u.TargetFile = programFolder + QStringLiteral("/MOLVOI_.exe");
    }
    const QSslConfiguration trustedBefore = QSslConfiguration::defaultConfiguration();
    WebFolder web;
    QTemporaryDir work;
    QString programFolder;
};

}  // namespace

// The program is 200012 bytes long (12 of text and 200000 of filler), and the progress signal must
// end on exactly that position and size.
TEST_F(UpdateCheck, OnlyAVerifiedDownloadIsInstalledAndRestarted) {
    const QByteArray program = "new program " + QByteArray(200000, 'x');
    web.put(QStringLiteral("MolvoI-7.0.4.0"), program);
    struct Case {
        const char *what;
        QByteArray checksum;
        bool installed;
    };
    // The second checksum is well formed but belongs to other bytes, so it can be caught only by
    // hashing the download. The third shows that the comparison ignores the case of the hex
    // digits.
    const Case cases[] = {{"matching checksum", sha(program), true},
                          {"checksum of other bytes", sha("something else"), false},
                          {"checksum in upper case", sha(program).toUpper(), true}};
    for (const Case &c : cases) {
        // Removes what an earlier round installed; otherwise the exists check for the refused
        // download would find the old file.
        QFile::remove(programFolder + QStringLiteral("/MOLVOI_.exe"));
        web.info(QStringLiteral("molvoi1.inf"), "7.0.4.0", "MolvoI-7.0.4.0", c.checksum);
        TAppUpdater u;
        setUp(u, QStringLiteral("molvoi1.inf"), QStringLiteral("7.0.3.1"));
        QStringList restarted;
        // Stands in for the real restart, so no program is started from the test. The list shows
        // both that it was called and how often: once after an install, not at all after a
        // refusal.
        u.Restart = [&restarted](const QString &file) {
            restarted << file;
            return true;
        };
        // The signal passes its bool by reference, and the slot answers by setting it. This works
        // because the slot runs directly, inside the emit.
        QObject::connect(&u, &TAppUpdater::appRestart, [](bool &allow) { allow = true; });
        // -1 cannot be a real position or size, so an update that reports no progress fails the
        // comparison.
        qint64 lastPos = -1, lastSize = -1;
        QObject::connect(&u, &TAppUpdater::fileProgress, [&](const QString &, qint64 pos, qint64 size) {
            lastPos = pos;
            lastSize = size;
        });
        // Must hold for the wrong checksum too: the information is well formed and the version
        // newer. The mismatch appears only in DoUpdate, once the bytes are there.
        ASSERT_TRUE(u.NewVersionAvailable()) << c.what << ": " << u.LastError.toStdString();
        EXPECT_EQ(u.DoUpdate(), c.installed) << c.what;
        EXPECT_EQ(QFile::exists(u.TargetFile), c.installed) << c.what;
        EXPECT_EQ(restarted.size(), c.installed ? 1 : 0) << c.what;
        if (c.installed) {
            EXPECT_EQ(readFile(u.TargetFile), program);
            EXPECT_EQ(lastPos, program.size());
            EXPECT_EQ(lastSize, program.size());
        } else {
            EXPECT_TRUE(u.LastError.contains(QStringLiteral("checksum"))) << u.LastError.toStdString();
        }
    }
}

TEST_F(UpdateCheck, OnlyANewerVersionIsOffered) {
    web.put(QStringLiteral("MolvoI"), "p");
    struct Case {
        const char *offered;
        const char *installed;
        bool newer;
    };
    const Case cases[] = {{"7.0.3.1", "7.0.3.1", false},
                          {"7.0.3.2", "7.0.3.1", true},
                          {"7.0.10.0", "7.0.9.0", true},
                          {"7.0.2.9", "7.0.3.1", false},
                          {"8.0", "7.9.9.9", true}};
    for (const Case &c : cases) {
        web.info(QStringLiteral("molvoi1.inf"), c.offered, "MolvoI", sha("p"));
        TAppUpdater u;
        setUp(u, QStringLiteral("molvoi1.inf"), QLatin1String(c.installed));
        EXPECT_EQ(u.NewVersionAvailable(), c.newer) << c.offered << " over " << c.installed;
        // Having nothing newer is a normal answer, not an error, so LastError stays empty in every
        // one of these cases.
        EXPECT_TRUE(u.LastError.isEmpty()) << u.LastError.toStdString();
        if (!c.newer) {
            EXPECT_FALSE(u.DoUpdate());  // nothing to install
        }
    }
}

// Parses text directly, with no server. The address passed in is where the information is taken to
// come from, and relative file names are resolved against it.
TEST(UpdateInfo, MalformedInformationIsRefused) {
    const QUrl at(QStringLiteral("https://updates.example/downloads/molvoi1.inf"));
    // 64 hex digits, the length of a SHA-256. Parsing looks only at the form of the checksum, so
    // any digits will do.
    const QByteArray good = QByteArray(64, 'a');
    struct Case {
        QByteArray text;
        bool ok;
    };
    // Each refused text differs from the first in one point: no checksum; a checksum of the right
    // length (2 + 62 = 64) with letters that are not hex; a version that is not a number; a local
    // file address; a plain http address; and the wrong section name.
    const Case cases[] = {
        {"[Update]\nVersion=7.0.4.0\nFile=MolvoI\nSHA256=" + good, true},
        {"[Update]\nVersion=7.0.4.0\nFile=MolvoI\n", false},
        {"[Update]\nVersion=7.0.4.0\nFile=MolvoI\nSHA256=zz" + QByteArray(62, 'a'), false},
        {"[Update]\nVersion=seven\nFile=MolvoI\nSHA256=" + good, false},
        {"[Update]\nVersion=7.0.4.0\nFile=file:///etc/passwd\nSHA256=" + good, false},
        {"[Update]\nVersion=7.0.4.0\nFile=http://updates.example/MolvoI\nSHA256=" + good, false},
        {"[Other]\nVersion=7.0.4.0\nFile=MolvoI\nSHA256=" + good, false}};
    for (const Case &c : cases) {
        TUpdateInfo info;
        QString error;
        EXPECT_EQ(ParseUpdateInfo(c.text, at, info, error), c.ok) << c.text.constData();
        // The error text is filled exactly when parsing is refused, so a caller can show it
        // without a further check.
        EXPECT_EQ(error.isEmpty(), c.ok);
    }
    TUpdateInfo info;
    QString error;
    ASSERT_TRUE(
        ParseUpdateInfo("[Update]\nVersion=7.0.4.0\nFile=files/MolvoI\nSHA256=" + good, at, info, error));
    // The relative name replaces the last part of the address, molvoi1.inf, and keeps the
    // downloads folder.
    EXPECT_EQ(info.File.toString(), QStringLiteral("https://updates.example/downloads/files/MolvoI"));
    EXPECT_EQ(UpdateInfoFileName(QStringLiteral("MOLVOI")), QStringLiteral("molvoi1.inf"));
    // A program code without an information file gives an empty name, and a server address of an
    // unsupported scheme gives an empty address; neither throws.
    EXPECT_TRUE(UpdateInfoFileName(QStringLiteral("MOLVOIP")).isEmpty());
    EXPECT_TRUE(
        UpdateInfoAddress(QStringLiteral("ftp://updates.example/"), QStringLiteral("molvoi1.inf")).isEmpty());
}

TEST_F(UpdateCheck, ScreenKeepsTheSharedUpdaterAndSaysWhatItFound) {
    // Builds the smallest file whose version can be read: just a stamp block, with no program
    // around it.
    auto stamp = [](const char *version) {
        return SysVersions::stampBlock(QStringLiteral("FileVersion=%1\n").arg(QLatin1String(version)));
    };
    const QString local = programFolder + QStringLiteral("/MolvoUpdate");
    const QString shared = SharedFolder + QStringLiteral("/Updates/MolvoUpdate");
    struct Case {
        const char *localVersion;   // nullptr: no local copy
        const char *sharedVersion;  // nullptr: no shared copy
        const char *sharedAfter;
        bool localAfter;
    };
    // With a shared copy present the local one is always gone afterwards, and the newer of the two
    // is what remains shared. In the last case nothing is shared yet, so the local updater stays
    // where it is and is not copied.
    const Case cases[] = {{"7.0.3.1", "7.0.3.1", "7.0.3.1", false},
                          {"7.0.4.0", "7.0.3.1", "7.0.4.0", false},
                          {nullptr, "7.0.3.1", "7.0.3.1", false},
                          {"7.0.4.0", nullptr, nullptr, true}};
    // The version offered equals LocalVersion below, so no download is tried. That is why the file
    // MolvoI need not exist on the server.
    web.info(QStringLiteral("molvoi1.inf"), "7.0.3.1", "MolvoI", sha("p"));
    for (const Case &c : cases) {
        QFile::remove(local);
        QFile::remove(shared);
        if (c.localVersion)
            writeFile(local, stamp(c.localVersion));
        if (c.sharedVersion)
            writeFile(shared, stamp(c.sharedVersion));
        TMolvoUpdateExForm form;
        form.ProgramFolder = programFolder;
        form.TMSFNCAppUpdate1.LocalVersion = QStringLiteral("7.0.3.1");
        // Close is disabled until the check has finished; Timer1Timer is called directly instead
        // of waiting for the timer, and must enable it again.
        EXPECT_FALSE(form.btnClose->isEnabled());
        form.Timer1Timer();
        EXPECT_TRUE(form.btnClose->isEnabled());
        EXPECT_EQ(QFile::exists(local), c.localAfter);
        if (c.sharedAfter)
            EXPECT_EQ(readFile(shared), stamp(c.sharedAfter)) << c.sharedAfter;
        else
            EXPECT_FALSE(QFile::exists(shared));
        EXPECT_EQ(form.StatusMemo->toPlainText(),
                  QStringLiteral("You are already on latest version of Molvo"));
    }

    // An unreachable server is said to be unreachable, not the latest version.
    UpdateServerUrl = QStringLiteral("https://127.0.0.1:1/downloads/");
    // Only the start of the message is compared, since the rest is the reason reported for the
    // failed connection.
    TMolvoUpdateExForm offline;
    offline.ProgramFolder = programFolder;
    offline.Timer1Timer();
    EXPECT_TRUE(offline.StatusMemo->toPlainText().startsWith(
        QStringLiteral("The update information could not be read:")))
        << offline.StatusMemo->toPlainText().toStdString();
}

TEST_F(UpdateCheck, ScreenInstallsANewerProgramThroughTheUpdater) {
    const QByteArray program = "program 7.0.4.0";
    web.put(QStringLiteral("MolvoI"), program);
    web.info(QStringLiteral("molvoi1.inf"), "7.0.4.0", "MolvoI", sha(program));
    TMolvoUpdateExForm form;
    form.ProgramFolder = programFolder;
    form.ProgramFile = programFolder + QStringLiteral("/MolvoI");
    form.TMSFNCAppUpdate1.LocalVersion = QStringLiteral("7.0.3.1");
    QString handedOver;
    // Takes the place of starting the updater and records the file it would be given. Returning
    // true reports success, and the screen then says that it is restarting.
    form.TMSFNCAppUpdate1.Restart = [&handedOver](const QString &file) {
        handedOver = file;
        return true;
    };
    form.Timer1Timer();
    EXPECT_EQ(form.StatusMemo->toPlainText(),
              QStringLiteral("New Version available\nRestarting application"));
    // The download waits under the program's name with the server's checksum beside it, for the updater.
    EXPECT_EQ(handedOver, programFolder + QStringLiteral("/MOLVOI_/MolvoI"));
    EXPECT_EQ(readFile(handedOver), program);
    UpdateInfoValues beside;
    QString reason;
    // Checks the download again from the information saved beside it, without asking the server,
    // and fills beside with what it read there.
    EXPECT_TRUE(SysUpdateInfo::verify(handedOver, beside, reason)) << reason.toStdString();
    EXPECT_EQ(beside.Version, QStringLiteral("7.0.4.0"));

    // The update tool: a newer updater lands in the shared folder, checked the same way.
    const QByteArray tool = SysVersions::stampBlock(QStringLiteral("FileVersion=7.0.5.0\n"));
    web.put(QStringLiteral("MolvoUpdate"), tool);
    web.info(QStringLiteral("MolvoUpdate.inf"), "7.0.5.0", "MolvoUpdate", sha(tool));
    // Reads MolvoUpdate.inf instead of the program's own information file. The memo still holds
    // the lines of the first check, hence the comparison of its end only.
    form.lblUpdateToolClick();
    EXPECT_EQ(readFile(SharedFolder + QStringLiteral("/Updates/MolvoUpdate")), tool);
    EXPECT_TRUE(
        form.StatusMemo->toPlainText().endsWith(QStringLiteral("Update Tool: version 7.0.5.0 installed")));
}

TEST_F(UpdateCheck, OnlyAnHttpsServerWhoseCertificateChecksOutIsHeard) {
    // Each server offers a newer program with its right checksum; only the trusted https one is heard.
    const QByteArray program = "program 7.0.4.0";
    // stranger makes its own certificate, and trust() is not called for it. It differs from web
    // only in that, so a refusal can come only from the certificate.
    WebFolder plain(WebFolder::PlainHttp), stranger;
    for (WebFolder *f : {&web, &plain, &stranger}) {
        f->put(QStringLiteral("MolvoI"), program);
        f->info(QStringLiteral("molvoi1.inf"), "7.0.4.0", "MolvoI", sha(program));
    }
    // An https information file that sends the download to a plain address.
    web.info(QStringLiteral("plainfile.inf"), "7.0.4.0", (plain.url + QStringLiteral("MolvoI")).toLatin1(),
             sha(program));
    struct Case {
        const char *what;
        QString server, infoFile;
        bool heard;
        QString reason;  // a part of LastError
    };
    // Two cases fail on the address alone, one on that of the information and one on that of the
    // download named inside it; the stranger fails in the TLS handshake.
    const Case cases[] = {
        {"trusted https", web.url, QStringLiteral("molvoi1.inf"), true, {}},
        {"plain http", plain.url, QStringLiteral("molvoi1.inf"), false,
         InsecureUpdateAddressMessage(QUrl(plain.url + QStringLiteral("molvoi1.inf")))},
        {"https under an untrusted certificate", stranger.url, QStringLiteral("molvoi1.inf"), false,
         QStringLiteral("the server's certificate could not be verified")},
        {"download over plain http", web.url, QStringLiteral("plainfile.inf"), false,
         QStringLiteral("is not an https address")},
    };
    for (const Case &c : cases) {
        QFile::remove(programFolder + QStringLiteral("/MOLVOI_.exe"));
        TAppUpdater u;
        // Set by hand and not through setUp, which would always use the address of web.
        u.UpdateInfoUrl = UpdateInfoAddress(c.server, c.infoFile);
        u.LocalVersion = QStringLiteral("7.0.3.1");
        u.TargetFile = programFolder + QStringLiteral("/MOLVOI_.exe");
        // The plain download address is refused already at this point, before any byte of the
        // program is fetched.
        EXPECT_EQ(u.NewVersionAvailable(), c.heard) << c.what << ": " << u.LastError.toStdString();
        if (!c.heard) {
            EXPECT_TRUE(u.LastError.contains(c.reason)) << c.what << ": " << u.LastError.toStdString();
        }
        // Called even after a failed check: DoUpdate must then install nothing by itself. In the
        // trusted case it succeeds although no Restart is set and no slot answers appRestart.
        EXPECT_EQ(u.DoUpdate(), c.heard) << c.what;
        EXPECT_EQ(QFile::exists(u.TargetFile), c.heard) << c.what;
    }
    // The screen says why it heard nothing.
    UpdateServerUrl = plain.url;
    TMolvoUpdateExForm form;
    form.ProgramFolder = programFolder;
    form.Timer1Timer();
    EXPECT_EQ(form.StatusMemo->toPlainText(),
              QStringLiteral("The update information could not be read: ") +
                  InsecureUpdateAddressMessage(QUrl(plain.url + QStringLiteral("molvoi1.inf"))));
}
