// The update check against a real HTTP server on loopback (python3 -m http.server): only a download
// whose SHA-256 matches the update information is installed, and the updater program of the shared
// folder is kept current.
#include "platform/sys/UpdateInfo.h"
#include "platform/sys/Versions.h"
#include "shell/MolvoUpdateEx.h"
#include "shell/core/GlobalVars.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray sha(const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A folder served over HTTP on a free loopback port for the test's life.
class HttpFolder {
public:
    HttpFolder() {
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(QStringLiteral("python3"),
                     {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                      QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                      QStringLiteral("--directory"), dir.path()});
        QByteArray out;
        const QRegularExpression port(QStringLiteral("port (\\d+)"));
        for (int i = 0; i < 600 && !port.match(QString::fromLatin1(out)).hasMatch(); ++i) {
            server.waitForReadyRead(100);
            out += server.readAll();
        }
        url = QStringLiteral("http://127.0.0.1:%1/downloads/")
                  .arg(port.match(QString::fromLatin1(out)).captured(1));
    }
    ~HttpFolder() {
        server.kill();
        server.waitForFinished(3000);
    }
    void put(const QString &name, const QByteArray &bytes) {
        writeFile(dir.filePath(QStringLiteral("downloads/") + name), bytes);
    }
    void info(const QString &name, const char *version, const QByteArray &file, const QByteArray &checksum) {
        put(name,
            "[Update]\nVersion=" + QByteArray(version) + "\nFile=" + file + "\nSHA256=" + checksum + "\n");
    }
    QTemporaryDir dir;
    QProcess server;
    QString url;
};

class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override {
        ResetTerminateRequest();
        CurrentProgCode = QStringLiteral("MOLVOI");
        SharedFolder = work.filePath(QStringLiteral("share"));
        QDir().mkpath(SharedFolder + QStringLiteral("/Updates"));
        programFolder = work.filePath(QStringLiteral("bin"));
        QDir().mkpath(programFolder);
        UpdateServerUrl = http.url;
        TempFolder = work.path() + QLatin1Char('/');
    }
    void TearDown() override { UpdateServerUrl.clear(); }
    void setUp(TAppUpdater &u, const QString &infoFile, const QString &localVersion) {
        u.UpdateInfoUrl = UpdateInfoAddress(http.url, infoFile);
        u.LocalVersion = localVersion;
        u.TargetFile = programFolder + QStringLiteral("/MOLVOI_.exe");
    }
    HttpFolder http;
    QTemporaryDir work;
    QString programFolder;
};

}  // namespace

TEST_F(UpdateCheck, OnlyAVerifiedDownloadIsInstalledAndRestarted) {
    const QByteArray program = "new program " + QByteArray(200000, 'x');
    http.put(QStringLiteral("MolvoI-7.0.4.0"), program);
    struct Case {
        const char *what;
        QByteArray checksum;
        bool installed;
    };
    const Case cases[] = {{"matching checksum", sha(program), true},
                          {"checksum of other bytes", sha("something else"), false},
                          {"checksum in upper case", sha(program).toUpper(), true}};
    for (const Case &c : cases) {
        QFile::remove(programFolder + QStringLiteral("/MOLVOI_.exe"));
        http.info(QStringLiteral("molvoi1.inf"), "7.0.4.0", "MolvoI-7.0.4.0", c.checksum);
        TAppUpdater u;
        setUp(u, QStringLiteral("molvoi1.inf"), QStringLiteral("7.0.3.1"));
        QStringList restarted;
        u.Restart = [&restarted](const QString &file) {
            restarted << file;
            return true;
        };
        QObject::connect(&u, &TAppUpdater::appRestart, [](bool &allow) { allow = true; });
        qint64 lastPos = -1, lastSize = -1;
        QObject::connect(&u, &TAppUpdater::fileProgress, [&](const QString &, qint64 pos, qint64 size) {
            lastPos = pos;
            lastSize = size;
        });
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
    http.put(QStringLiteral("MolvoI"), "p");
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
        http.info(QStringLiteral("molvoi1.inf"), c.offered, "MolvoI", sha("p"));
        TAppUpdater u;
        setUp(u, QStringLiteral("molvoi1.inf"), QLatin1String(c.installed));
        EXPECT_EQ(u.NewVersionAvailable(), c.newer) << c.offered << " over " << c.installed;
        EXPECT_TRUE(u.LastError.isEmpty()) << u.LastError.toStdString();
        if (!c.newer) {
            EXPECT_FALSE(u.DoUpdate());  // nothing to install
        }
    }
}

TEST(UpdateInfo, MalformedInformationIsRefused) {
    const QUrl at(QStringLiteral("http://updates.example/downloads/molvoi1.inf"));
    const QByteArray good = QByteArray(64, 'a');
    struct Case {
        QByteArray text;
        bool ok;
    };
    const Case cases[] = {{"[Update]\nVersion=7.0.4.0\nFile=MolvoI\nSHA256=" + good, true},
                          {"[Update]\nVersion=7.0.4.0\nFile=MolvoI\n", false},
                          {"[Update]\nVersion=7.0.4.0\nFile=MolvoI\nSHA256=zz" + QByteArray(62, 'a'), false},
                          {"[Update]\nVersion=seven\nFile=MolvoI\nSHA256=" + good, false},
                          {"[Update]\nVersion=7.0.4.0\nFile=file:///etc/passwd\nSHA256=" + good, false},
                          {"[Other]\nVersion=7.0.4.0\nFile=MolvoI\nSHA256=" + good, false}};
    for (const Case &c : cases) {
        TUpdateInfo info;
        QString error;
        EXPECT_EQ(ParseUpdateInfo(c.text, at, info, error), c.ok) << c.text.constData();
        EXPECT_EQ(error.isEmpty(), c.ok);
    }
    TUpdateInfo info;
    QString error;
    ASSERT_TRUE(
        ParseUpdateInfo("[Update]\nVersion=7.0.4.0\nFile=files/MolvoI\nSHA256=" + good, at, info, error));
    EXPECT_EQ(info.File.toString(), QStringLiteral("http://updates.example/downloads/files/MolvoI"));
    EXPECT_EQ(UpdateInfoFileName(QStringLiteral("MOLVOI")), QStringLiteral("molvoi1.inf"));
    EXPECT_TRUE(UpdateInfoFileName(QStringLiteral("MOLVOIP")).isEmpty());
    EXPECT_TRUE(
        UpdateInfoAddress(QStringLiteral("ftp://updates.example/"), QStringLiteral("molvoi1.inf")).isEmpty());
}

TEST_F(UpdateCheck, ScreenKeepsTheSharedUpdaterAndSaysWhatItFound) {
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
    const Case cases[] = {{"7.0.3.1", "7.0.3.1", "7.0.3.1", false},
                          {"7.0.4.0", "7.0.3.1", "7.0.4.0", false},
                          {nullptr, "7.0.3.1", "7.0.3.1", false},
                          {"7.0.4.0", nullptr, nullptr, true}};
    http.info(QStringLiteral("molvoi1.inf"), "7.0.3.1", "MolvoI", sha("p"));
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
    UpdateServerUrl = QStringLiteral("http://127.0.0.1:1/downloads/");
    TMolvoUpdateExForm offline;
    offline.ProgramFolder = programFolder;
    offline.Timer1Timer();
    EXPECT_TRUE(offline.StatusMemo->toPlainText().startsWith(
        QStringLiteral("The update information could not be read:")))
        << offline.StatusMemo->toPlainText().toStdString();
}

TEST_F(UpdateCheck, ScreenInstallsANewerProgramThroughTheUpdater) {
    const QByteArray program = "program 7.0.4.0";
    http.put(QStringLiteral("MolvoI"), program);
    http.info(QStringLiteral("molvoi1.inf"), "7.0.4.0", "MolvoI", sha(program));
    TMolvoUpdateExForm form;
    form.ProgramFolder = programFolder;
    form.ProgramFile = programFolder + QStringLiteral("/MolvoI");
    form.TMSFNCAppUpdate1.LocalVersion = QStringLiteral("7.0.3.1");
    QString handedOver;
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
    EXPECT_TRUE(SysUpdateInfo::verify(handedOver, beside, reason)) << reason.toStdString();
    EXPECT_EQ(beside.Version, QStringLiteral("7.0.4.0"));

    // The update tool: a newer updater lands in the shared folder, checked the same way.
    const QByteArray tool = SysVersions::stampBlock(QStringLiteral("FileVersion=7.0.5.0\n"));
    http.put(QStringLiteral("MolvoUpdate"), tool);
    http.info(QStringLiteral("MolvoUpdate.inf"), "7.0.5.0", "MolvoUpdate", sha(tool));
    form.lblUpdateToolClick();
    EXPECT_EQ(readFile(SharedFolder + QStringLiteral("/Updates/MolvoUpdate")), tool);
    EXPECT_TRUE(
        form.StatusMemo->toPlainText().endsWith(QStringLiteral("Update Tool: version 7.0.5.0 installed")));
}
