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
            // The vouchers typed, and the stock documents (their postings in the books are theirs).
            DbTransaction tr(db);
            DbStatement st(
                tr,
                QStringLiteral("SELECT N, COUNT(*) FROM (SELECT NARRATION N FROM TRANHEAD WHERE MODULECODE "
                               "IS DISTINCT FROM 'I' UNION ALL SELECT NARRATION FROM I_INVMAS UNION ALL "
                               "SELECT NARRATION FROM I_PCHMAS UNION ALL SELECT NARRATION FROM I_TRMAS) "
                               "GROUP BY 1"));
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

    // Workstations 1, 2 ... each holding at a third and at two thirds of its vouchers.
    void startAll(std::vector<Client> &clients, const QStringList &options) {
        for (size_t i = 0; i < clients.size(); ++i) {
            clients[i].number = int(i) + 1;
            start(clients[i],
                  options +
                      QStringList{QStringLiteral("--hold-at=%1,%2").arg(Vouchers / 3).arg(2 * Vouchers / 3)});
        }
    }
    // The server stopped as an update stops it when every workstation has saved a third of its vouchers,
    // for firstMs, and killed as by a power cut after two thirds, for secondMs. Each workstation holds there
    // until the stop begins, so it cannot finish first on a fast machine; it is let go just before the
    // stop and is saving when it comes.
    void stopTwice(std::vector<Client> &clients, int firstMs, int secondMs) {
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
            QThread::msleep(ulong(round == 0 ? firstMs : secondMs));
            server.start();
            ++round;
        });
        EXPECT_EQ(round, 2);
    }

    // What the stock documents of --kinds=inventory use: the customer, the supplier, three products and a
    // second location, with inventory posting to the books.
    void stockCompany() {
        DbConnection db;
        db.open(company);
        DbTransaction tr(db);
        {
            DbStatement year(tr, QStringLiteral("SELECT COUNT(*) FROM FINYEAR WHERE FIN_YR_CODE = 1"));
            year.execute();
            year.next();
            if (year.value(0).toInt() == 0)
                addFinYear(tr, 1, 2026);
        }
        addAccount(tr, QStringLiteral("1201C001"), QStringLiteral("CUSTOMER ONE"), true);
        addAccount(tr, QStringLiteral("2101S001"), QStringLiteral("SUPPLIER ONE"), true);
        for (const char *sql :
             {"UPDATE I_SETTINGS SET IV_AC_POSTING = 1, NSTOCK = 1",
              "INSERT INTO I_LOCATION (LOCKEY, LOCCODE, LOCDESC, ISACTIVE) VALUES (102, 'T2', 'Two', 1)"}) {
            DbStatement st(tr, QLatin1String(sql));
            st.execute();
        }
        DbStatement product(
            tr, QStringLiteral("INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODDESC, PUNITKEY, LUNITKEY, "
                               "LMFACTOR, ASSEMBLED, NONSTOCK, LPKGCOST, LPKGSTOCK, IAC_CODE, PAC_CODE, "
                               "SAC_CODE, COSTING_METHOD) VALUES (:K, :C, :C, 1, 1, 1, 0, 0, 4, 0, "
                               "'12040001', '51010001', '41010001', 0)"));
        for (int key : {1001, 1002, 1003}) {
            product.setParam(QStringLiteral("K"), key);
            product.setParam(QStringLiteral("C"), QStringLiteral("P%1").arg(key));
            product.execute();
            for (int location : {1, 102}) {
                DbStatement stocked(
                    tr, QStringLiteral("INSERT INTO I_PRODLOC (PRODKEY, LOCKEY) VALUES (:P, :L)"));
                stocked.setParam(QStringLiteral("P"), key);
                stocked.setParam(QStringLiteral("L"), location);
                stocked.execute();
            }
        }
        tr.commit();
    }

    LoopbackServer server;
    DbConnectParams company;
};

}  // namespace

TEST_F(ServerRestartTest, WorkstationsCarryOnAfterTheServerStopsAndStartsAgain) {
    std::vector<Client> clients(3);
    startAll(clients, {});
    stopTwice(clients, 1500, 1500);
    for (const Client &c : clients) {
        EXPECT_EQ(c.process->exitStatus(), QProcess::NormalExit) << c.output.toStdString();
        EXPECT_EQ(c.process->exitCode(), 0) << "workstation " << c.number << ": " << c.output.toStdString();
        EXPECT_EQ(c.confirmed.size(), Vouchers)
            << "workstation " << c.number << ": " << c.output.toStdString();
    }
    expectBooks(clients);
}

// Journals, receipts, invoices, purchases and stock transfers, through a short stop and then an outage
// longer than a save waits for the server: the saves that gave up while it was away are saved again by
// the user, and every workstation carries on with its next document.
TEST_F(ServerRestartTest, EveryDocumentFamilyCarriesOnAfterAnOutageLongerThanTheWait) {
    stockCompany();
    constexpr int WaitMs = 1000;
    std::vector<Client> clients(3);
    startAll(clients, {QStringLiteral("--kinds=inventory"), QStringLiteral("--wait-ms=%1").arg(WaitMs)});
    stopTwice(clients, 1000, 8 * WaitMs);  // a save runs its work four times at most
    int gaveUp = 0;                        // saves that stopped waiting for the server, saved again
    for (const Client &c : clients) {
        EXPECT_EQ(c.process->exitCode(), 0) << "workstation " << c.number << ": " << c.output.toStdString();
        EXPECT_EQ(c.confirmed.size(), Vouchers)
            << "workstation " << c.number << ": " << c.output.toStdString();
        gaveUp += c.output.section(QStringLiteral(" failed "), 1).section(QLatin1Char('\n'), 0, 0).toInt();
    }
    EXPECT_GT(gaveUp, 0);  // the outage outlasted the wait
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
