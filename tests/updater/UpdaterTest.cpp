// The real MolvoUpdate on scratch program and shared folders: running copies of the real MolvoI are
// closed through their channel, the old file kept under its dated name, the new one renamed into place
// and started; a file that its update information does not describe is refused with everything as it
// was; and an updater killed at any moment leaves a whole program under the program's name.
#include "platform/sys/RunningCopies.h"
#include "platform/sys/UpdateInfo.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

namespace {

const QString kTitle = QStringLiteral("Molvo Pellory");

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes, bool program = true) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    if (program)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The process ids of the running copies titled kTitle, from their channels.
QList<qint64> runningCopies() {
    QList<qint64> pids;
    const QRegularExpression name(QStringLiteral("^%1\\.(\\d+)$").arg(QRegularExpression::escape(kTitle)));
    for (const QString &entry :
         QDir(SysRunningCopies::channelFolder()).entryList(QDir::System | QDir::Files)) {
        const QRegularExpressionMatch m = name.match(entry);
        if (m.hasMatch())
            pids << m.captured(1).toLongLong();
    }
    return pids;
}

// True when the process runs the file that is now under path.
bool runsFile(qint64 pid, const QString &path) {
    struct stat process {
    }, file{};
    return ::stat(QByteArray("/proc/" + QByteArray::number(pid) + "/exe").constData(), &process) == 0 &&
           ::stat(QFile::encodeName(path).constData(), &file) == 0 && process.st_ino == file.st_ino &&
           process.st_dev == file.st_dev;
}

// True when the process has ended or ends within the time.
bool ends(QProcess *p, int timeoutMs = 10000) {
    return p->state() == QProcess::NotRunning || p->waitForFinished(timeoutMs);
}

bool processAlive(qint64 pid) {
    return ::kill(pid_t(pid), 0) == 0;
}

void pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class Updater : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        bin = path("bin");
        updates = path("share/Updates");
        const QString run = path("run");
        for (const QString &folder : {bin, updates, run, path("home")}) QDir().mkpath(folder);
        QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The channels of this test and of every process it starts live in its own runtime folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
        env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("MOLVO_EXIT_WHEN_SHOWN"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), path("home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("home/.config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
        sharedUpdater = updates + QStringLiteral("/MolvoUpdate");
        writeFile(sharedUpdater, readFile(QStringLiteral(MOLVOUPDATE_PROGRAM)));
        // The program without its debugging sections: the same program, a twentieth of the bytes to copy.
        const QString stripped = path("MolvoI.stripped");
        if (QProcess::execute(QStringLiteral("strip"), {QStringLiteral("-g"), QStringLiteral("-o"), stripped,
                                                        QStringLiteral(MOLVOI_PROGRAM)}) != 0)
            QFile::copy(QStringLiteral(MOLVOI_PROGRAM), stripped);
        program = readFile(stripped);
        ASSERT_FALSE(program.isEmpty());
    }

    void TearDown() override {
        closeCopies();
        for (auto &p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    QString path(const QString &relative) const { return dir.filePath(relative); }

    // The new program file in the shared Updates folder with its update information.
    void publish(const QByteArray &bytes) {
        const QString file = updates + QStringLiteral("/MolvoI");
        writeFile(file, bytes);
        QString error;
        ASSERT_TRUE(SysUpdateInfo::describe(file, QStringLiteral("9.0.0.0"), {}, error))
            << error.toStdString();
    }

    QProcess *start(const QString &file, const QStringList &arguments) {
        processes.push_back(std::make_unique<QProcess>());
        QProcess *p = processes.back().get();
        p->setProcessEnvironment(env);
        p->start(file, arguments);
        EXPECT_TRUE(p->waitForStarted(10000)) << file.toStdString();
        return p;
    }

    // Starts the program file as a running copy and waits until its channel is open.
    QProcess *startCopy(const QString &file) {
        QProcess *p = start(file, {});
        waitFor([&] { return runningCopies().contains(p->processId()); }, 30000);
        EXPECT_TRUE(runningCopies().contains(p->processId())) << p->readAllStandardError().toStdString();
        return p;
    }

    // Runs the updater until it ends by itself; its status lines.
    QString runUpdater(const QString &updater, const QStringList &arguments, int timeoutMs = 60000) {
        QProcess *p = start(updater, arguments);
        EXPECT_TRUE(p->waitForFinished(timeoutMs)) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        return QString::fromLocal8Bit(p->readAllStandardError());
    }

    // Reads the updater's status lines until one starts with line.
    static bool waitForStatus(QProcess *p, QString &seen, const QString &line, int timeoutMs = 30000) {
        QElapsedTimer t;
        t.start();
        while (!seen.contains(QStringLiteral("MolvoUpdate: ") + line) && t.elapsed() < timeoutMs &&
               p->state() != QProcess::NotRunning) {
            p->waitForReadyRead(50);
            seen += QString::fromLocal8Bit(p->readAllStandardError());
        }
        seen += QString::fromLocal8Bit(p->readAllStandardError());
        return seen.contains(QStringLiteral("MolvoUpdate: ") + line);
    }

    template <typename Condition>
    static void waitFor(Condition done, int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < timeoutMs) QThread::msleep(20);
    }

    // Closes every running copy through its channel, as the updater does; kills what stays.
    void closeCopies() {
        SysRunningCopies::Closer closer;
        bool ended = false;
        QObject::connect(&closer, &SysRunningCopies::Closer::allEnded, [&] { ended = true; });
        closer.close(kTitle);
        for (int i = 0; i < 300 && !ended; ++i) pump(50);
        for (const qint64 pid : runningCopies())
            if (processAlive(pid))
                ::kill(pid_t(pid), SIGKILL);
    }

    QTemporaryDir dir;
    QString bin, updates, sharedUpdater;
    QByteArray program;  // the real MolvoI
    QProcessEnvironment env;
    std::vector<std::unique_ptr<QProcess>> processes;
};

QString datedName(const QString &target, const QDateTime &at) {
    return target + QLatin1Char('.') + at.toString(QStringLiteral("yyMMddhh"));
}

}  // namespace

TEST_F(Updater, ClosesTheRunningCopyKeepsTheOldFileAndStartsTheNew) {
    const QString installed = bin + QStringLiteral("/MolvoI");
    writeFile(installed, program);
    const QByteArray newer = program + QByteArray("\nnew build\n");  // still a program that runs
    publish(newer);
    // Companion files: one missing in the program folder, one older there, one of the same date.
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    writeFile(updates + QStringLiteral("/MolvoSkin.skinres"), "skin", false);
    writeFile(updates + QStringLiteral("/fbclient.dll"), "new client", false);
    writeFile(bin + QStringLiteral("/fbclient.dll"), "old client", false);
    writeFile(updates + QStringLiteral("/dbxfb.dll"), "shared driver", false);
    writeFile(bin + QStringLiteral("/dbxfb.dll"), "local driver", false);
    for (const QString &f : {bin + QStringLiteral("/fbclient.dll"), bin + QStringLiteral("/dbxfb.dll"),
                             updates + QStringLiteral("/dbxfb.dll")}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(old, QFileDevice::FileModificationTime);
    }

    QProcess *copy = startCopy(installed);
    const qint64 oldPid = copy->processId();
    const QDateTime before = QDateTime::currentDateTime();
    QElapsedTimer took;
    took.start();
    const QString out = runUpdater(
        sharedUpdater, {QStringLiteral("2"), updates + QStringLiteral("/MolvoI"), bin + QLatin1Char('/')});
    const QDateTime after = QDateTime::currentDateTime();

    // The copy was closed and the updater went on when it had ended, not after the whole wait.
    EXPECT_TRUE(ends(copy));
    EXPECT_EQ(copy->exitStatus(), QProcess::NormalExit);
    EXPECT_LT(took.elapsed(), 25000) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("MolvoUpdate: Please Wait...\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("MolvoUpdate: Copying updates to your computer\n")));

    EXPECT_EQ(readFile(installed), newer);
    EXPECT_TRUE(QFileInfo(installed).isExecutable());
    const QString dated = QFile::exists(datedName(installed, after)) ? datedName(installed, after)
                                                                     : datedName(installed, before);
    EXPECT_EQ(readFile(dated), program) << dated.toStdString();
    EXPECT_FALSE(QFile::exists(bin + QStringLiteral("/MolvoI.Copy")));

    // The new program runs from the program's name.
    qint64 newPid = 0;
    waitFor(
        [&] {
            for (const qint64 pid : runningCopies())
                if (pid != oldPid)
                    newPid = pid;
            return newPid != 0;
        },
        30000);
    ASSERT_NE(newPid, 0) << out.toStdString();
    EXPECT_TRUE(runsFile(newPid, installed))
        << QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(newPid)).toStdString() << " "
        << readFile(QStringLiteral("/proc/%1/status").arg(newPid)).left(200).toStdString();

    EXPECT_EQ(readFile(bin + QStringLiteral("/MolvoSkin.skinres")), QByteArray("skin"));
    EXPECT_EQ(readFile(bin + QStringLiteral("/fbclient.dll")), QByteArray("new client"));
    EXPECT_EQ(readFile(bin + QStringLiteral("/dbxfb.dll")), QByteArray("local driver"));
}

TEST_F(Updater, AFileItsInformationDoesNotDescribeIsRefusedWithEverythingAsItWas) {
    const QString installed = bin + QStringLiteral("/MolvoI");
    const QString shared = updates + QStringLiteral("/MolvoI");
    writeFile(installed, program);
    QProcess *copy = startCopy(installed);
    struct Case {
        const char *what;
        QByteArray information;  // empty: none beside the file
    };
    const QByteArray newer = program + QByteArray("\nnew build\n");
    const QByteArray checksum = QCryptographicHash::hash(newer, QCryptographicHash::Sha256).toHex();
    const Case cases[] = {
        {"no information", {}},
        {"the checksum of other bytes",
         "[Update]\nVersion=9.0.0.0\nFile=MolvoI\nSHA256=" +
             QCryptographicHash::hash(program, QCryptographicHash::Sha256).toHex() + "\n"},
        {"information of another file",
         "[Update]\nVersion=9.0.0.0\nFile=../MolvoI\nSHA256=" + checksum + "\n"},
        {"a broken checksum", "[Update]\nVersion=9.0.0.0\nFile=MolvoI\nSHA256=" + checksum.left(60) + "\n"},
    };
    for (const Case &c : cases) {
        writeFile(shared, newer);
        QFile::remove(SysUpdateInfo::infoFileOf(shared));
        if (!c.information.isEmpty())
            writeFile(SysUpdateInfo::infoFileOf(shared), c.information, false);
        QProcess *updater = start(sharedUpdater, {QStringLiteral("2"), shared, bin + QLatin1Char('/')});
        QString seen;
        EXPECT_TRUE(waitForStatus(updater, seen, QStringLiteral("Update refused: "))) << c.what;
        pump(500);
        // The reason stays on the screen; the running copy and the folder are as they were.
        EXPECT_EQ(updater->state(), QProcess::Running) << c.what;
        EXPECT_EQ(copy->state(), QProcess::Running) << c.what;
        EXPECT_EQ(readFile(installed), program) << c.what;
        EXPECT_EQ(QDir(bin).entryList({QStringLiteral("MolvoI*")}, QDir::Files | QDir::CaseSensitive),
                  QStringList{QStringLiteral("MolvoI")})
            << c.what;  // no copy, no dated file
        updater->kill();
        updater->waitForFinished(5000);
    }
}

TEST_F(Updater, AnUpdateKilledHalfWayLeavesAProgramThatStarts) {
    const QString installed = bin + QStringLiteral("/MolvoI");
    // A large new file, so that the copy and its checks take a while to kill into.
    const QByteArray newer = program + QByteArray(8 << 20, '\0');
    publish(newer);
    const QByteArray oldSum = QCryptographicHash::hash(program, QCryptographicHash::Sha256);
    const QByteArray newSum = QCryptographicHash::hash(newer, QCryptographicHash::Sha256);
    int killedBefore = 0, killedAfter = 0;
    // Kills at growing moments after the work began, until a run got through the replacement; each run
    // starts on what the killed one before it left (a copy, a dated file).
    for (int delayMs = 0; killedAfter == 0 && delayMs < 20000; delayMs = delayMs * 2 + 10) {
        writeFile(installed, program);
        QProcess *updater =
            start(sharedUpdater, {QStringLiteral("2"), updates + QStringLiteral("/MolvoI"), bin});
        QString seen;
        ASSERT_TRUE(waitForStatus(updater, seen, QStringLiteral("Copying updates to your computer")))
            << seen.toStdString();
        QThread::msleep(delayMs);
        updater->kill();
        updater->waitForFinished(5000);

        // The program's name holds the old program or the new one, whole.
        const QByteArray sum = SysUpdateInfo::sha256OfFile(installed);
        ASSERT_TRUE(sum == oldSum || sum == newSum) << "killed after " << delayMs << " ms";
        int &outcome = sum == oldSum ? killedBefore : killedAfter;
        closeCopies();  // the new program, when the updater got as far as starting it
        // And it starts (the same bytes start alike, so once for each outcome).
        if (outcome++ == 0) {
            QProcess *started = startCopy(installed);
            EXPECT_TRUE(runningCopies().contains(started->processId()))
                << "killed after " << delayMs << " ms";
            closeCopies();
            EXPECT_TRUE(ends(started));
        }
    }
    EXPECT_GT(killedBefore, 0);
    EXPECT_EQ(killedAfter, 1);
}

TEST_F(Updater, ArgumentFormsNameTheFilesAndALaterRunKeepsTheLastBackup) {
    // Small programs that say which file they were started as.
    const QString startedLog = path("started");
    auto script = [&](const char *tag) {
        return QByteArray("#!/bin/sh\necho \"$0\" >> '") + startedLog.toUtf8() + "'\n# " + tag + "\n";
    };
    const QString installed = bin + QStringLiteral("/MolvoI");
    const QString localUpdater = bin + QStringLiteral("/MolvoUpdate");
    writeFile(localUpdater, readFile(QStringLiteral(MOLVOUPDATE_PROGRAM)));
    struct Case {
        const char *what;
        QString updater;
        QStringList arguments;
        bool replaced;
    };
    const Case cases[] = {
        {"type 1: the installed file, the new one beside the updater",
         sharedUpdater,
         {QStringLiteral("1"), installed},
         true},
        {"type 2 from the program folder's updater, without a folder",
         localUpdater,
         {QStringLiteral("2"), updates + QStringLiteral("/MolvoI")},
         true},
        {"type 2 with a folder that does not end in a separator",
         sharedUpdater,
         {QStringLiteral("2"), updates + QStringLiteral("/MolvoI"), bin},
         true},
        {"type 1 with no new file beside the updater",
         sharedUpdater,
         {QStringLiteral("1"), installed},
         false},
    };
    for (const Case &c : cases) {
        writeFile(installed, script("old"));
        writeFile(bin + QStringLiteral("/MolvoI.Copy"), "left by an interrupted run");
        QFile::remove(startedLog);
        if (c.replaced)
            publish(script(c.what));
        else
            QFile::remove(updates + QStringLiteral("/MolvoI"));
        const QString out = runUpdater(c.updater, c.arguments);
        EXPECT_EQ(readFile(installed), c.replaced ? script(c.what) : script("old"))
            << c.what << out.toStdString();
        waitFor([&] { return QFile::exists(startedLog); }, c.replaced ? 10000 : 1000);
        EXPECT_EQ(readFile(startedLog), c.replaced ? installed.toUtf8() + "\n" : QByteArray()) << c.what;
        if (c.replaced) {
            EXPECT_FALSE(QFile::exists(bin + QStringLiteral("/MolvoI.Copy"))) << c.what;
        }
    }

    // Two runs in one hour: one dated backup, of the file the second run replaced.
    for (const QString &f : QDir(bin).entryList({QStringLiteral("MolvoI.*")}, QDir::Files))
        QFile::remove(bin + QLatin1Char('/') + f);
    writeFile(installed, script("old"));
    publish(script("first"));
    runUpdater(sharedUpdater, {QStringLiteral("1"), installed});
    publish(script("second"));
    runUpdater(sharedUpdater, {QStringLiteral("1"), installed});
    const QStringList dated = QDir(bin)
                                  .entryList({QStringLiteral("MolvoI.*")}, QDir::Files)
                                  .filter(QRegularExpression("\\.\\d{8}$"));
    ASSERT_EQ(dated.size(), 1) << dated.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(readFile(bin + QLatin1Char('/') + dated.first()), script("first"));
    EXPECT_EQ(readFile(installed), script("second"));
}

TEST_F(Updater, WithoutWorkOrWithABadProcessTypeItWaitsForTheUser) {
    const struct {
        QStringList arguments;
        QString status;
    } cases[] = {{{}, QStringLiteral("Nothing to do!")},
                 {{QStringLiteral("2"), QString()}, QStringLiteral("Nothing to do!")},
                 {{QStringLiteral("two"), updates + QStringLiteral("/MolvoI")},
                  QStringLiteral("'two' is not a valid integer value")}};
    for (const auto &c : cases) {
        QProcess *updater = start(sharedUpdater, c.arguments);
        QString seen;
        EXPECT_TRUE(waitForStatus(updater, seen, c.status + QLatin1Char('\n'))) << seen.toStdString();
        pump(500);
        EXPECT_EQ(updater->state(), QProcess::Running) << c.status.toStdString();
        updater->kill();
        updater->waitForFinished(5000);
    }
}

TEST_F(Updater, AProgramOfNoEditionClosesNothingAndIsReplacedAfterTheWholeWait) {
    const QString running = bin + QStringLiteral("/MolvoI");
    writeFile(running, program);
    QProcess *copy = startCopy(running);
    const QString other = bin + QStringLiteral("/Other");
    writeFile(other, "#!/bin/sh\n# old\n");
    const QByteArray newer = "#!/bin/sh\n# new\n";
    writeFile(updates + QStringLiteral("/Other"), newer);
    QString error;
    ASSERT_TRUE(
        SysUpdateInfo::describe(updates + QStringLiteral("/Other"), QStringLiteral("9.0.0.0"), {}, error));
    QElapsedTimer took;
    took.start();
    runUpdater(sharedUpdater, {QStringLiteral("2"), updates + QStringLiteral("/Other"), bin}, 60000);
    EXPECT_GE(took.elapsed(), 29000);
    EXPECT_EQ(readFile(other), newer);
    EXPECT_EQ(copy->state(), QProcess::Running);
}
