// A restore stopped dead (SIGKILL) at each of its steps, onto a company kept on this computer and onto one
// on a Firebird server (a server of the test's own on loopback): the next sign-in puts right what it left,
// and the company opens whole, as it was or as restored, the engine's full validation finds no error, and
// no temporary file or database of the restore is left.

#include "admin/maintenance/BackupSet.h"
#include "shell/core/Connections.h"
#include "tests/platform/db/LoopbackServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>

namespace {

const QString Code = QStringLiteral("TST");

QString markOf(const DbConnectParams &company) {
    DbConnection db;
    db.open(company);
    DbTransaction tr(db, {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, QStringLiteral("SELECT V FROM RESTORE_MARK"));
    st.execute();
    const QString v = st.next() ? st.value(0).toString() : QString();
    st.close();
    tr.commit();
    db.close();
    return v;
}

// The engine's full validation of the database: its report, empty when it found nothing.
QString validation(const DbConnectParams &database) {
    QProcess gfix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("ISC_PASSWORD"), database.password);
    gfix.setProcessEnvironment(env);
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), database.database});
    if (!gfix.waitForFinished(60000))
        return QStringLiteral("gfix did not finish");
    const QString out = QString::fromLocal8Bit(gfix.readAll()).trimmed();
    return gfix.exitCode() == 0 ? out
                                : QStringLiteral("gfix ended with %1: %2").arg(gfix.exitCode()).arg(out);
}

class RestoreKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch = testdb::tempPath(QStringLiteral("-restorekill"));
        tmp = scratch + QStringLiteral("/tmp");
        local = scratch + QStringLiteral("/data");
        QDir().mkpath(tmp);
        QDir().mkpath(local);
        // The backup: a company whose mark says "new".
        const QString source = local + QStringLiteral("/source.fdb");
        ASSERT_TRUE(QFile::copy(testdb::templatePath(), source));
        setMark(testdb::embedded(source), QStringLiteral("new"));
        const QString fbk = scratch + QStringLiteral("/TST_20260331.FBK");
        backup::BackupDatabase(testdb::embedded(source), fbk, false);
        archive = backup::ZipBackupFile(fbk);
        ASSERT_TRUE(archive.endsWith(QStringLiteral(".zip")));
        QFile::remove(source);
    }
    void TearDown() override { QDir(scratch).removeRecursively(); }

    static void setMark(const DbConnectParams &company, const QString &value) {
        DbConnection db;
        db.open(company);
        db.executeImmediate(QStringLiteral("CREATE TABLE RESTORE_MARK (V VARCHAR(10))"));
        db.executeImmediate(QStringLiteral("INSERT INTO RESTORE_MARK VALUES (:V)"),
                            {{QStringLiteral("V"), value}});
        db.close();
    }
    // A company as it was before the restore: its mark says "old".
    DbConnectParams company(bool onServer) {
        const QString name = QStringLiteral("DB_TST%1.FDB").arg(++made);
        DbConnectParams p;
        if (onServer) {
            EXPECT_TRUE(QFile::copy(testdb::templatePath(), server->root() + QLatin1Char('/') + name));
            p = server->params(name);
        } else {
            EXPECT_TRUE(QFile::copy(testdb::templatePath(), local + QLatin1Char('/') + name));
            p = testdb::embedded(local + QLatin1Char('/') + name);
        }
        setMark(p, QStringLiteral("old"));
        return p;
    }

    struct Run {
        QStringList lines;
        QList<qint64> at;  // ms after the start, for each line
        qint64 ended = 0;
        bool killed = false;
    };
    // The restore as a program of its own; stopped dead `delayMs` after it printed line number `killAt`.
    Run restore(const DbConnectParams &target, int killAt = -1, qint64 delayMs = 0) {
        Run run;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_PASSWORD"), target.password);
        env.insert(QStringLiteral("TMPDIR"), tmp);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(MOLVO_RESTORE_RUN),
                {QCoreApplication::applicationName(), archive, target.database});
        EXPECT_TRUE(p.waitForStarted(10000));
        QElapsedTimer clock;
        clock.start();
        QByteArray pending;
        qint64 killTime = -1;
        while (p.state() != QProcess::NotRunning && clock.elapsed() < 120000) {
            p.waitForReadyRead(killTime >= 0 ? 2 : 20);
            pending += p.readAllStandardOutput();
            for (int nl; (nl = int(pending.indexOf('\n'))) >= 0;) {
                run.lines << QString::fromUtf8(pending.left(nl));
                run.at << clock.elapsed();
                pending.remove(0, nl + 1);
                if (run.lines.size() == killAt + 1)
                    killTime = clock.elapsed() + delayMs;
            }
            if (killTime >= 0 && clock.elapsed() >= killTime) {
                ::kill(pid_t(p.processId()), SIGKILL);
                run.killed = true;
                break;
            }
        }
        p.waitForFinished(10000);
        pending += p.readAllStandardOutput();
        for (const QByteArray &line : pending.split('\n'))
            if (!line.isEmpty())
                run.lines << QString::fromUtf8(line);
        run.ended = clock.elapsed();
        return run;
    }
    // Nothing of a restore is left: no copy beside the company, no journal, no temporary file.
    void expectNothingLeft(const DbConnectParams &target, bool onServer) {
        const QString folder = onServer ? server->root() : local;
        for (const QString &name : QDir(folder).entryList(QDir::Files))
            EXPECT_FALSE(name.contains(QStringLiteral(".FDB."))) << name.toStdString() << " was left";
        EXPECT_TRUE(QDir(tmp).isEmpty()) << QDir(tmp).entryList().join(' ').toStdString();
        const QString journals = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                                 QStringLiteral("/Restores");
        EXPECT_TRUE(QDir(journals).isEmpty()) << QDir(journals).entryList().join(' ').toStdString();
        EXPECT_EQ(validation(target), QString()) << target.database.toStdString();
    }

    void killAtEveryStep(bool onServer) {
        // A restore let run to its end gives the steps and their lengths.
        const DbConnectParams first = company(onServer);
        const Run whole = restore(first);
        ASSERT_FALSE(whole.killed);
        ASSERT_EQ(whole.lines.value(whole.lines.size() - 1), QStringLiteral("restored"))
            << whole.lines.join('\n').toStdString();
        EXPECT_EQ(markOf(first), QStringLiteral("new"));
        EXPECT_FALSE(backup::RecoverInterruptedRestore(first, QStringLiteral("Test Co")).found);
        expectNothingLeft(first, onServer);
        const int steps = int(whole.lines.size()) - 1;
        for (int step = 0; step < steps; ++step) {
            const qint64 length = (step + 1 < steps ? whole.at[step + 1] : whole.ended) - whole.at[step];
            for (const qint64 delay : {qint64(0), length / 2}) {
                SCOPED_TRACE(QStringLiteral("%1, %2 ms into \"%3\"")
                                 .arg(onServer ? QStringLiteral("server") : QStringLiteral("this computer"))
                                 .arg(delay)
                                 .arg(whole.lines[step])
                                 .toStdString());
                const DbConnectParams target = company(onServer);
                const Run run = restore(target, step, delay);
                const bool finished = run.lines.contains(QStringLiteral("restored"));
                // The next sign-in.
                const backup::RestoreRecovery r =
                    backup::RecoverInterruptedRestore(target, QStringLiteral("Test Co"));
                EXPECT_FALSE(finished && r.found) << run.lines.join('|').toStdString();
                EXPECT_EQ(r.message.isEmpty(), !r.found);
                EXPECT_TRUE(r.message.isEmpty() || r.message.contains(QStringLiteral("\"Test Co\"")))
                    << r.message.toStdString();
                // Stopped after its last step but before it said so, a restore has nothing left to put right.
                const bool asRestored = finished || r.restored || !r.found;
                EXPECT_EQ(markOf(target), asRestored ? QStringLiteral("new") : QStringLiteral("old"))
                    << r.message.toStdString() << " / " << run.lines.join('|').toStdString();
                EXPECT_FALSE(backup::RecoverInterruptedRestore(target, QStringLiteral("Test Co")).found);
                expectNothingLeft(target, onServer);
            }
        }
    }

    QString scratch, tmp, local, archive;
    int made = 0;
    std::unique_ptr<LoopbackServer> server;
};

TEST_F(RestoreKillTest, OntoACompanyOnThisComputer) {
    killAtEveryStep(false);
}

TEST_F(RestoreKillTest, OntoACompanyOnAServer) {
    server = std::make_unique<LoopbackServer>();
    ASSERT_TRUE(server->running());
    killAtEveryStep(true);
}

// Another workstation signed in to a server company: the restore refuses, naming the company and what to
// do, before it touches the company, and leaves nothing behind; once everyone left, it restores.
TEST_F(RestoreKillTest, OntoAServerCompanySomeoneWorksInItIsRefused) {
    server = std::make_unique<LoopbackServer>();
    ASSERT_TRUE(server->running());
    const DbConnectParams target = company(true);
    auto other = std::make_unique<DbConnection>();
    other->open(target);
    try {
        backup::RestoreCompanyDatabase(archive, target);
        ADD_FAILURE() << "restored over a company another workstation works in";
    } catch (const backup::BackupError &e) {
        EXPECT_EQ(e.message(), CompanyInUseMessage(CurrentCompanyName()));
    }
    other.reset();
    EXPECT_EQ(markOf(target), QStringLiteral("old"));
    expectNothingLeft(target, true);
    backup::RestoreCompanyDatabase(archive, target);
    EXPECT_EQ(markOf(target), QStringLiteral("new"));
}

// A server company left shut down midway by a restore from another workstation, whose journal this one does
// not have: its sign-in puts the company back from the copy kept beside it.
TEST_F(RestoreKillTest, AServerCompanyLeftMidwayByAnotherWorkstationIsPutBack) {
    server = std::make_unique<LoopbackServer>();
    ASSERT_TRUE(server->running());
    const DbConnectParams first = company(true);
    const Run whole = restore(first);
    const int replacing = int(whole.lines.indexOf(QStringLiteral("Replacing the company database ...")));
    ASSERT_GE(replacing, 0) << whole.lines.join('\n').toStdString();
    const qint64 length = whole.ended - whole.at[replacing];
    const DbConnectParams target = company(true);
    const Run run = restore(target, replacing, length / 2);
    ASSERT_TRUE(run.killed);
    // Another workstation: no journal, no temporary file of the one that stopped.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/Restores"))
        .removeRecursively();
    QDir(tmp).removeRecursively();
    QDir().mkpath(tmp);
    const backup::RestoreRecovery r = backup::RecoverInterruptedRestore(target, QStringLiteral("Test Co"));
    if (r.found) {
        EXPECT_FALSE(r.restored);
        EXPECT_TRUE(r.message.contains(QStringLiteral("put back"))) << r.message.toStdString();
        EXPECT_EQ(markOf(target), QStringLiteral("old"));
    } else {
        EXPECT_EQ(markOf(target), QStringLiteral("new"));  // the replace had finished before the stop
    }
    expectNothingLeft(target, true);
}

}  // namespace
