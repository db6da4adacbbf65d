// Workstations saving against a Firebird server on loopback while the server stops and starts again (as
// an update stops it, and as a power cut kills it), and while one workstation's program is stopped dead
// between the database's commit and its answer: every workstation carries on, and the books hold every
// voucher a workstation was told was saved exactly once, and no voucher twice.

#include "ConcurrentSaves.h"
#include "tests/platform/db/LoopbackServer.h"
#include "tests/support/CompanyDb.h"

#include <QSet>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int Vouchers = 30;

struct Client {
    int number = 0;
    std::unique_ptr<QProcess> process;
    QString output;
    QStringList confirmed;  // narrations, as the client was told they were saved
};

class ServerRestartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.running());
        ASSERT_TRUE(QFile::copy(testdb::templatePath(), server.root() + QStringLiteral("/company.fdb")));
        company = server.params(QStringLiteral("company.fdb"));
    }

    void start(Client &c, const QStringList &more = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_PASSWORD"), company.password);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("MOLVO_SAVE_CLIENT_LOG"), QStringLiteral("1"));
        c.process = std::make_unique<QProcess>();
        c.process->setProcessEnvironment(env);
        c.process->start(
            QStringLiteral(MOLVO_SAVE_CLIENT),
            QStringList{company.database, QString::number(c.number), QString::number(Vouchers)} + more);
        ASSERT_TRUE(c.process->waitForStarted(10000));
    }
    // Reads what the clients said so far; calls `step` with the fewest vouchers any client was told were
    // saved, until every client has ended (or five minutes went by).
    void follow(std::vector<Client> &clients, const std::function<void(int fewest)> &step = {}) {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            bool running = false;
            int fewest = Vouchers;
            for (Client &c : clients) {
                if (c.process->state() != QProcess::NotRunning) {
                    running = true;
                    c.process->waitForReadyRead(20);
                }
                c.output += QString::fromUtf8(c.process->readAllStandardOutput());
                c.confirmed.clear();
                for (const QString &line : c.output.split(QLatin1Char('\n')))
                    if (line.startsWith(QLatin1String("confirmed ")))
                        c.confirmed << line.section(QLatin1Char(' '), 1, 1);
                fewest = std::min(fewest, int(c.confirmed.size()));
            }
            if (!running || timer.elapsed() > 300000)
                break;
            if (step)
                step(fewest);
        }
        for (Client &c : clients) {
            if (c.process->state() != QProcess::NotRunning) {
                c.process->kill();
                c.process->waitForFinished(5000);
            }
            c.output +=
                QString::fromUtf8(c.process->readAllStandardOutput() + c.process->readAllStandardError());
        }
    }
    // Every narration confirmed is in the books once, none twice, and the books are exact.
    void expectBooks(const std::vector<Client> &clients) {
        DbConnection db;
        db.open(company);
        EXPECT_EQ(booksFaults(db), QStringList());
        QHash<QString, int> held;
        {
            DbTransaction tr(db);
            DbStatement st(tr, QStringLiteral("SELECT NARRATION, COUNT(*) FROM TRANHEAD GROUP BY 1"));
            st.execute();
            while (st.next()) held.insert(st.value(0).toString(), st.value(1).toInt());
        }
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            EXPECT_EQ(it.value(), 1) << it.key().toStdString() << " is in the books " << it.value()
                                     << " times";
        int confirmed = 0;
        for (const Client &c : clients) {
            EXPECT_EQ(QSet<QString>(c.confirmed.begin(), c.confirmed.end()).size(), c.confirmed.size())
                << "workstation " << c.number << " was told twice of one voucher";
            for (const QString &n : c.confirmed) EXPECT_EQ(held.value(n), 1) << n.toStdString();
            confirmed += int(c.confirmed.size());
        }
        EXPECT_EQ(held.size(), confirmed);
    }

    LoopbackServer server;
    DbConnectParams company;
};

}  // namespace

TEST_F(ServerRestartTest, WorkstationsCarryOnAfterTheServerStopsAndStartsAgain) {
    std::vector<Client> clients(3);
    for (size_t i = 0; i < clients.size(); ++i) {
        clients[i].number = int(i) + 1;
        start(clients[i], {QStringLiteral("--hold-at=%1,%2").arg(Vouchers / 3).arg(2 * Vouchers / 3)});
    }
    // Stopped as an update stops it when every workstation has saved a third of its vouchers, killed as by
    // a power cut after two thirds. Each workstation holds there until the stop begins, so it cannot
    // finish first on a fast machine; it is let go just before the stop and is saving when it comes.
    int round = 0;
    follow(clients, [&](int) {
        if (round == 2)
            return;
        const QString holding = QStringLiteral("holding %1\n").arg((round + 1) * Vouchers / 3);
        for (const Client &c : clients)
            if (!c.output.contains(holding))
                return;
        for (Client &c : clients) c.process->write("\n");
        for (Client &c : clients) c.process->waitForBytesWritten(1000);
        server.stop(round == 1);
        QThread::msleep(1500);
        server.start();
        ++round;
    });
    EXPECT_EQ(round, 2);
    for (const Client &c : clients) {
        EXPECT_EQ(c.process->exitStatus(), QProcess::NormalExit) << c.output.toStdString();
        EXPECT_EQ(c.process->exitCode(), 0) << "workstation " << c.number << ": " << c.output.toStdString();
        EXPECT_EQ(c.confirmed.size(), Vouchers)
            << "workstation " << c.number << ": " << c.output.toStdString();
    }
    expectBooks(clients);
}

TEST_F(ServerRestartTest, AWorkstationStoppedBetweenCommitAndAnswerHearsAtItsNextStart) {
    constexpr int StopAt = 10;
    std::vector<Client> clients(2);
    clients[0].number = 1;
    clients[1].number = 2;
    start(clients[0]);
    start(clients[1], {QStringLiteral("0"), QString::number(StopAt)});
    follow(clients);
    EXPECT_EQ(clients[1].process->exitStatus(), QProcess::CrashExit) << clients[1].output.toStdString();
    EXPECT_EQ(clients[1].confirmed.size(), StopAt) << clients[1].output.toStdString();

    // The user starts the program again: it says the voucher was saved and goes on with the next.
    std::vector<Client> again(1);
    again[0].number = 2;
    again[0].output = clients[1].output;
    start(again[0], {QString::number(StopAt)});
    follow(again);
    EXPECT_EQ(again[0].process->exitCode(), 0) << again[0].output.toStdString();
    EXPECT_TRUE(again[0].output.contains(QStringLiteral("was saved as No.")))
        << again[0].output.toStdString();
    EXPECT_EQ(again[0].confirmed.size(), Vouchers) << again[0].output.toStdString();
    EXPECT_EQ(clients[0].process->exitCode(), 0) << clients[0].output.toStdString();
    EXPECT_EQ(clients[0].confirmed.size(), Vouchers);
    std::vector<Client> both;
    both.push_back(std::move(clients[0]));
    both.push_back(std::move(again[0]));
    expectBooks(both);
}
