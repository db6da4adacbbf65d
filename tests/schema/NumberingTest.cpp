// Visible numbers claimed inside the saving transaction, generator keys, and the transaction log, on a real
// company database.

#include "tests/support/CompanyDb.h"

#include "platform/sys/Questions.h"
#include "platform/sys/Workstation.h"
#include "shell/core/Errors.h"
#include "shell/core/Numbering.h"
#include "shell/core/SaveRetry.h"
#include "shell/core/SessionState.h"
#include "shell/core/TransLog.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class NumberingTest : public CompanyDbTest {
protected:
    qint32 counter(int year, int code) {
        return scalar(QStringLiteral("SELECT VR_NO FROM TRANNO WHERE FIN_YR_CODE = :Y AND TRAN_CODE = :C"),
                      {{"Y", year}, {"C", code}})
            .toInt();
    }
};

TEST_F(NumberingTest, FirstDocumentOfAYearCreatesTheCounterAndGetsOne) {
    DbTransaction tr(db);
    EXPECT_EQ(GetNextVoucherNo(tr, 3, 5), 1);
    EXPECT_EQ(ClaimNextVoucherNo(tr, 3, 5, 0, NumberingCaller::Accounts), 1);
    tr.commit();
    EXPECT_EQ(counter(3, 5), 1);
    DbTransaction next(db);
    EXPECT_EQ(GetNextVoucherNoDirect(next, 3, 5), 2);
    EXPECT_EQ(GetNextVoucherNo(next, 4, 5), 1) << "numbers run per year";
}

TEST_F(NumberingTest, RollbackLeavesNoGapButTheGeneratorKeyIsSpent) {
    qint32 key = 0;
    {
        DbTransaction tr(db);
        key = GetGeneratorNext(tr, QStringLiteral("TRANNO"));
        EXPECT_EQ(ClaimNextVoucherNo(tr, 1, 3, 0, NumberingCaller::Accounts), 1);
        tr.rollback();
    }
    EXPECT_EQ(key, 2113) << "the generator stands at 2112";
    DbTransaction tr(db);
    EXPECT_EQ(GetNextVoucherNo(tr, 1, 3), 1);
    EXPECT_EQ(GetGeneratorNextOn(tr, QStringLiteral("TRANNO")), 2114);
    EXPECT_EQ(ClaimNextVoucherNo(tr, 1, 3, 0, NumberingCaller::Accounts), 1) << "the rolled-back one again";
}

// A counter another open save holds is waited for past the lock timeout, with a notice; held past the
// bound, the claim is refused with the caller's error, which no save runs again. A claim never hands out a
// number that save may still take.
TEST_F(NumberingTest, ACounterHeldPastTheBoundRefusesTheClaimWithTheCallersError) {
    SavePolicy().heldCounterWaitSec = 1;
    ScopedWaitNotices notices;
    exec(QStringLiteral("INSERT INTO TRANNO VALUES (1, 1, 0, 7)"));
    DbTransaction holder(db);
    EXPECT_EQ(ClaimNextVoucherNo(holder, 1, 1, 0, NumberingCaller::Accounts), 8);
    DbConnection other;
    other.open(testdb::embedded(dbPath));
    DbTransactionOptions shortWait;
    shortWait.lockTimeoutSec = 1;
    for (const NumberingCaller caller : {NumberingCaller::Accounts, NumberingCaller::Inventory}) {
        DbTransaction tr(other, shortWait);
        try {
            ClaimNextVoucherNo(tr, 1, 1, 0, caller);
            FAIL() << "claimed past a counter held by another save";
        } catch (const EMvException &e) {
            EXPECT_EQ(caller, NumberingCaller::Accounts);
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Another workstation has been saving")));
            EXPECT_EQ(dynamic_cast<const RaceLost *>(&e), nullptr);
        } catch (const InitError &e) {
            EXPECT_EQ(caller, NumberingCaller::Inventory);
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Another workstation has been saving")));
            EXPECT_EQ(dynamic_cast<const RaceLost *>(&e), nullptr);
        }
    }
    EXPECT_FALSE(notices.texts().isEmpty());
    EXPECT_FALSE(notices.shown());
    SavePolicy() = SaveRetryPolicy();
    holder.commit();
    DbTransaction tr(other, shortWait);
    EXPECT_EQ(ClaimNextVoucherNo(tr, 1, 1, 0, NumberingCaller::Inventory), 9);
}

// The notice that another workstation is saving is up before the claim's first wait, and the refusal comes
// at the bound (a lock timeout that does not divide it waits no longer than what is left) and says how long
// the claim waited in all; a counter nobody holds puts up no notice.
TEST_F(NumberingTest, TheHeldCounterNoticeComesAtOnceAndTheRefusalSaysTheTimeWaited) {
    SavePolicy().heldCounterWaitSec = 3;
    exec(QStringLiteral("INSERT INTO TRANNO VALUES (1, 1, 0, 7)"));
    DbConnection other;
    other.open(testdb::embedded(dbPath));
    DbTransactionOptions wait;
    wait.lockTimeoutSec = 1;
    QElapsedTimer clock;
    QList<qint64> noticeAtMs;
    SetWaitNoticePresenter([&](const QString &text, bool) {
        if (!text.isEmpty())
            noticeAtMs << clock.elapsed();
    });
    {
        DbTransaction idle(other, wait);
        clock.start();
        EXPECT_EQ(ClaimNextVoucherNo(idle, 1, 1, 0, NumberingCaller::Accounts), 8);
        idle.rollback();
    }
    EXPECT_TRUE(noticeAtMs.isEmpty()) << "a notice for a counter nobody holds";

    DbTransaction holder(db);
    EXPECT_EQ(ClaimNextVoucherNo(holder, 1, 1, 0, NumberingCaller::Accounts), 8);
    DbTransaction tr(other, wait);
    QString refusal;
    clock.start();
    try {
        ClaimNextVoucherNo(tr, 1, 1, 0, NumberingCaller::Accounts);
        ADD_FAILURE() << "claimed past a counter held by another save";
    } catch (const EMvException &e) {
        refusal = e.message();
    }
    const qint64 tookMs = clock.elapsed();
    SetWaitNoticePresenter({});
    SavePolicy() = SaveRetryPolicy();
    ASSERT_FALSE(noticeAtMs.isEmpty());
    EXPECT_LT(noticeAtMs.first(), 500) << "the notice came only after the first wait";
    const QRegularExpression seconds(QStringLiteral("for (\\d+) s"));
    ASSERT_TRUE(seconds.match(refusal).hasMatch()) << refusal.toStdString();
    EXPECT_EQ(seconds.match(refusal).captured(1).toInt(), 3) << refusal.toStdString();
    EXPECT_GE(tookMs, 3000);
    EXPECT_LT(tookMs, 3500) << "the refusal came a lock timeout past the bound";
    holder.rollback();
}

// Each start of a transaction writes the database's header: the look whether another save holds the
// counter starts none, so a claim costs its save no transaction besides the save's own.
TEST_F(NumberingTest, AClaimStartsNoTransactionOfItsOwn) {
    exec(QStringLiteral("INSERT INTO TRANNO VALUES (1, 5, 0, 0)"));
    const auto claim = [&] {
        DbTransaction tr(db);
        ClaimNextVoucherNo(tr, 1, 5, 0, NumberingCaller::Accounts);
        tr.commit();
    };
    claim();  // the look's own transaction starts here, once
    const qint64 before = db.transactionsStarted();
    claim();
    claim();
    EXPECT_EQ(db.transactionsStarted() - before, 2) << "a claim started a transaction besides its save's";
    EXPECT_EQ(counter(1, 5), 3);
    EXPECT_TRUE(db.activeTransactions().isEmpty()) << "the look is counted as an open transaction";
}

// A counter row left NULL has given out nothing: the first number is 1.
TEST_F(NumberingTest, NullCounterCountsAsZero) {
    exec(
        QStringLiteral("INSERT INTO TRANNO (FIN_YR_CODE, TRAN_CODE, TRAN_NO, VR_NO) VALUES (1, 2, 0, NULL)"));
    DbTransaction tr(db);
    EXPECT_EQ(GetNextVoucherNo(tr, 1, 2), 1);
    EXPECT_EQ(ClaimNextVoucherNo(tr, 1, 2, 0, NumberingCaller::Accounts), 1);
}

// A header written before its number is claimed holds a stand-in of its own: two saves of one code each
// with a header waiting for its number neither wait for each other in the unique index of year, code and
// number nor fail there as duplicates (as NULL numbers did, once a save waited longer than the lock
// timeout), and each gets its own number.
TEST_F(NumberingTest, HeadersWaitingForTheirNumbersNeitherWaitForNorCollideWithEachOther) {
    const QString insert = QStringLiteral(
        "INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, AC_CODE, AMOUNT, "
        "DR_CR, TRAN_STATUS) VALUES (5, :N, 1, NULL, CURRENT_TIMESTAMP, '0', 0, 'D', 'A')");
    DbConnection other;
    other.open(testdb::embedded(dbPath));
    DbTransactionOptions shortWait;
    shortWait.lockTimeoutSec = 1;
    DbTransaction first(db, shortWait), second(other, shortWait);
    for (auto [tr, key] : {std::pair{&first, 7001}, std::pair{&second, 7002}}) {
        DbStatement st(*tr, insert);
        st.setParam(QStringLiteral("N"), key);
        EXPECT_NO_THROW(st.execute()) << "header " << key;
    }
    EXPECT_EQ(ClaimNextVoucherNo(first, 1, 5, 7001, NumberingCaller::Accounts), 1);
    first.commit();
    EXPECT_EQ(ClaimNextVoucherNo(second, 1, 5, 7002, NumberingCaller::Accounts), 2);
    second.commit();
    EXPECT_EQ(scalar(QStringLiteral("SELECT LIST(VOUCHER_NO, ',') FROM (SELECT VOUCHER_NO FROM TRANHEAD "
                                    "WHERE TRAN_CODE = 5 ORDER BY 1)"))
                  .toString(),
              QStringLiteral("1,2"));
}

// Numbers that must be unique have a key: a second row with a number already stored is refused.
TEST_F(NumberingTest, NumbersThatMustBeUniqueHaveAKey) {
    const QStringList inserts = {
        "INSERT INTO PJHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO) VALUES (6, :N, 1, 4)",
        "INSERT INTO PDHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO) VALUES (8, :N, 1, 4)",
        "INSERT INTO BANKSTHDR (ID, SHEET_NO) VALUES (:N, 4)",
        "INSERT INTO E_LOANHDR (FIN_YR_CODE, TRAN_CODE, TRAN_NO, VOUCHER_NO, EMP_AC_CODE) "
        "VALUES (1, 37, :N, 4, 'E1')",
        "INSERT INTO I_ADJMAS (ADJKEY, FIN_YR_CODE, ADJNO, TRAN_CODE) VALUES (:N, 1, 4, 41)",
        "INSERT INTO I_ASMMAS (ASMKEY, FIN_YR_CODE, ASMNO) VALUES (:N, 1, 4)",
        "INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, AC_CODE, AMOUNT, DR_CR) "
        "VALUES (5, :N, 1, 4, '0', 0, 'D')",
    };
    for (const QString &sql : inserts) {
        SCOPED_TRACE(sql.toStdString());
        exec(sql, {{"N", 801}});
        try {
            exec(sql, {{"N", 802}});
            ADD_FAILURE() << "a second row with the same number was stored";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.isUniqueViolation()) << e.message().toStdString();
        }
    }
}

// A failing database is reported as such, never answered with the number 1.
TEST_F(NumberingTest, DatabaseErrorIsAnErrorNotTheNumberOne) {
    DbTransaction tr(db);
    DbFaults::failNext(DbFaults::Op::Execute, 1, QStringLiteral("connection lost"));
    EXPECT_THROW(GetNextVoucherNo(tr, 1, 5), DbError);
    DbFaults::failNext(DbFaults::Op::Execute, 1, QStringLiteral("connection lost"));
    EXPECT_THROW(GetNextMaxNoOn(tr, QStringLiteral("TRANHEAD"), QStringLiteral("VOUCHER_NO")), DbError);
    DbFaults::failNext(DbFaults::Op::Execute, 1, QStringLiteral("connection lost"));
    EXPECT_THROW(ClaimNextVoucherNo(tr, 1, 5, 0, NumberingCaller::Accounts), DbError);
    DbFaults::clear();
    EXPECT_THROW(GetGeneratorNext(tr, QStringLiteral("NO_SUCH_GENERATOR")), DbError);
    EXPECT_THROW(GetNextMaxNo(tr, QStringLiteral("TRANHEAD; DROP TABLE X"), QStringLiteral("VOUCHER_NO")),
                 DbError);
}

TEST_F(NumberingTest, NextMaxNo) {
    DbTransaction tr(db);
    EXPECT_EQ(GetNextMaxNo(tr, QStringLiteral("PAYMTAPP"), QStringLiteral("PAYMTNO")), 1) << "empty table";
    DbStatement(tr, QStringLiteral("INSERT INTO PAYMTAPP (PAYMTKEY, PAYMTNO) VALUES (1, -4)")).execute();
    EXPECT_EQ(GetNextMaxNo(tr, QStringLiteral("PAYMTAPP"), QStringLiteral("PAYMTNO")), 1) << "below 1";
    DbStatement(tr, QStringLiteral("INSERT INTO PAYMTAPP (PAYMTKEY, PAYMTNO) VALUES (2, 41)")).execute();
    EXPECT_EQ(GetNextMaxNoOn(tr, QStringLiteral("PAYMTAPP"), QStringLiteral("PAYMTNO")), 42);
}

// Six users save documents of one code and year at the same moment, 3,000 saves in all, every tenth save
// rolled back after its claim: the committed numbers run 1..n without a gap or a repeat, the counter
// stands at n, and every lost race carried the program's message. Six connections keep the counter row
// contended enough that a rolled-back claim which the engine failed to undo shows as a missing number.
TEST_F(NumberingTest, ConnectionsRaceForNumbers) {
    constexpr int Workers = 6;
    constexpr int Saves = 3000;
    constexpr int Year = 1, Code = 5;
    std::atomic<int> started{0};
    std::atomic<int> committed{0};
    std::atomic<int> lostRaces{0};
    std::atomic<int> wrongMessages{0};
    std::atomic<int> rolledBack{0};
    QString failure[Workers];

    auto worker = [&](int id) {
        try {
            DbConnection conn;
            conn.open(testdb::embedded(dbPath));
            DbStatement insert(
                conn,
                QStringLiteral(
                    "INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, "
                    "AC_CODE, AMOUNT, "
                    "DR_CR, TRAN_STATUS) VALUES (:C, :N, :Y, :V, CURRENT_TIMESTAMP, '0', 0, 'D', 'A')"));
            while (true) {
                const int save = started.fetch_add(1);
                if (save >= Saves)
                    break;
                while (true) {
                    DbTransaction tr(conn);
                    const qint32 key = GetGeneratorNext(tr, QStringLiteral("TRANNO"));
                    qint32 no = 0;
                    try {
                        no = ClaimNextVoucherNo(tr, Year, Code, 0, NumberingCaller::Accounts);
                    } catch (const EMvException &e) {
                        ++lostRaces;
                        if (e.message() != VoucherNoTakenMessage)
                            ++wrongMessages;
                        tr.rollback();
                        continue;  // the user saves again
                    }
                    insert.setParam(QStringLiteral("C"), Code);
                    insert.setParam(QStringLiteral("N"), key);
                    insert.setParam(QStringLiteral("Y"), Year);
                    insert.setParam(QStringLiteral("V"), no);
                    insert.execute(tr);
                    if (save % 10 == 9) {  // a save that fails after its claim
                        tr.rollback();
                        ++rolledBack;
                        break;
                    }
                    tr.commit();
                    ++committed;
                    break;
                }
            }
        } catch (const std::exception &e) {
            failure[id] = QString::fromUtf8(e.what());
        }
    };
    std::vector<std::thread> workers;
    for (int id = 0; id < Workers; ++id) workers.emplace_back(worker, id);
    for (std::thread &t : workers) t.join();
    for (const QString &f : failure) ASSERT_TRUE(f.isEmpty()) << f.toStdString();

    EXPECT_EQ(committed + rolledBack, Saves);
    QSet<int> numbers;
    int rows = 0;
    {
        DbTransaction tr(db);
        DbStatement st(tr, QStringLiteral("SELECT VOUCHER_NO FROM TRANHEAD WHERE TRAN_CODE = 5"));
        st.execute();
        for (; st.next(); ++rows) numbers.insert(int(st.value(0).toLongLong()));
    }
    EXPECT_EQ(rows, numbers.size()) << "a number was given twice";
    QStringList missing;
    for (int n = 1; n <= committed.load(); ++n)
        if (!numbers.contains(n))
            missing << QString::number(n);
    EXPECT_TRUE(missing.isEmpty()) << "missing numbers: " << missing.join(' ').toStdString();
    EXPECT_EQ(rows, committed.load());
    EXPECT_EQ(counter(Year, Code), committed.load()) << "the counter moved past the committed numbers";
    EXPECT_EQ(wrongMessages.load(), 0);
    std::printf("%d saves, %d committed, %d lost races\n", Saves, committed.load(), lostRaces.load());
}

class TransLogTest : public CompanyDbTest {
protected:
    void SetUp() override {
        CompanyDbTest::SetUp();
        CurrentPkgCode = QStringLiteral("AC");
        CurrentUserID = QStringLiteral("ANNA");
        pc = SysWorkstation::computerName();
    }
    QStringList lastRow() {
        DbTransaction tr(db);
        DbStatement st(tr, QStringLiteral("SELECT PKGCODE, TRAN_CODE, TRAN_NO, TRAN_TYPE, VOUCHER_NO, "
                                          "VOUCHER_DATE, PREV_VOUCHER_DATE, HAC_CODE, "
                                          "PREV_HAC_CODE, ITEM_TOTAL, PREV_ITEM_TOTAL, NET_AMOUNT, "
                                          "PREV_NET_AMOUNT, USERID, REMARKS FROM TRANSLOG "
                                          "ORDER BY SLKEY DESC ROWS 1"));
        st.execute();
        QStringList out;
        if (st.next())
            for (int i = 0; i < st.columnCount(); ++i)
                out << (st.isNull(i) ? QStringLiteral("<null>") : st.value(i).toString());
        st.close();
        return out;
    }
    QString pc;
};

TEST_F(TransLogTest, NewDocumentLogsNoPreviousValues) {
    DbTransaction tr(db);
    const QDateTime when(QDate(2026, 3, 1), QTime(10, 0));
    ASSERT_TRUE(UpdateTransLog(tr, 3, 2200, 14, QStringLiteral("Insert"), when, QDateTime(),
                               QStringLiteral("12030003"), QString(), 150, 0, 150, 0,
                               QStringLiteral("saved")));
    tr.commit();
    const QStringList r = lastRow();
    ASSERT_EQ(r.size(), 15);
    EXPECT_EQ(r[0], QStringLiteral("AC"));
    EXPECT_EQ(r[3], QStringLiteral("Insert"));
    EXPECT_EQ(r[4], QStringLiteral("14"));
    EXPECT_EQ(r[6], QStringLiteral("<null>"));
    EXPECT_EQ(r[8], QString());
    EXPECT_EQ(r[10].toDouble(), 0.0);
    EXPECT_EQ(r[13], QStringLiteral("ANNA"));
    EXPECT_EQ(r[14], (pc + QStringLiteral(": saved")).left(50));
}

TEST_F(TransLogTest, LongRemarksAreCutNotRejected) {
    DbTransaction tr(db);
    const QString remark(80, QLatin1Char('x'));
    ASSERT_TRUE(UpdateTransLog(tr, -1, -1, -1, QStringLiteral("IN"), QDateTime::currentDateTime(),
                               QDateTime::currentDateTime(), QString(), QString(), 0, 0, 0, 0, remark));
    ASSERT_TRUE(
        UpdateTransLogWithModule(tr, 1, 9, 9, QString(60, QLatin1Char('M')), QDateTime::currentDateTime(),
                                 QDateTime(QDate(1899, 12, 30), QTime(0, 0)), QStringLiteral("1201C001"),
                                 QStringLiteral("1201C002"), 5, 4, 5, 4, QStringLiteral("Edit")));
    tr.commit();
    const QStringList r = lastRow();
    EXPECT_EQ(r[14], (QStringLiteral("Module: ") + QString(60, QLatin1Char('M'))).left(50));
    EXPECT_EQ(r[6], QStringLiteral("<null>")) << "date 0 means no previous date";
    EXPECT_EQ(r[3], QStringLiteral("Edit"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT MAX(CHAR_LENGTH(REMARKS)) FROM TRANSLOG")).toInt(), 50);
}

// The claim numbers the log rows its transaction wrote for the document without a number, the earliest
// as the latest: not a row of another document, nor one written with its number.
TEST_F(TransLogTest, TheClaimNumbersTheRowsItsTransactionLoggedWithoutANumber) {
    const QDateTime when(QDate(2026, 3, 1), QTime(10, 0));
    const auto log = [&](DbTransaction &tr, qint32 tranNo, qint32 voucherNo) {
        ASSERT_TRUE(UpdateTransLog(tr, 5, tranNo, voucherNo, QStringLiteral("Insert"), when, when, QString(),
                                   QString(), 10, 0, 10, 0, QStringLiteral("saved")));
    };
    {
        DbTransaction tr(db);
        log(tr, 901, 0);
        tr.commit();
    }
    DbTransaction tr(db);
    log(tr, 900, 0);
    QThread::msleep(20);  // the second row a later time than the first
    log(tr, 900, 0);
    log(tr, 900, 7);
    log(tr, 902, 0);
    const qint32 claimed = ClaimNextVoucherNo(tr, 3, 5, 900, NumberingCaller::Accounts);
    tr.commit();
    EXPECT_EQ(scalar(QStringLiteral("SELECT LIST(TRAN_NO || ':' || VOUCHER_NO, ' ') FROM (SELECT TRAN_NO, "
                                    "VOUCHER_NO FROM TRANSLOG WHERE TRAN_CODE = 5 ORDER BY SLKEY)"))
                  .toString()
                  .toStdString(),
              QStringLiteral("901:0 900:%1 900:%1 900:7 902:0").arg(claimed).toStdString());
}

// A value the log cannot hold fails the call (the caller rolls back) and keeps the database's message.
TEST_F(TransLogTest, FailureIsReportedAsFalse) {
    DbTransaction tr(db);
    EXPECT_FALSE(UpdateTransLog(tr, 1, 1, 1, QStringLiteral("Insert"), QDateTime::currentDateTime(),
                                QDateTime(), QStringLiteral("TOO-LONG-ACCOUNT"), QString(), 0, 0, 0, 0,
                                QString()));
    EXPECT_FALSE(LastTransLogError().isEmpty());
    EXPECT_EQ(TransLogFailedMessage, QStringLiteral("Transaction log updation failed."));
    DbFaults::failNext(DbFaults::Op::Execute);
    EXPECT_FALSE(UpdateTransLog(tr, 1, 1, 1, QStringLiteral("Insert"), QDateTime::currentDateTime(),
                                QDateTime(), QString(), QString(), 0, 0, 0, 0, QString()));
    DbFaults::clear();
    EXPECT_TRUE(UpdateTransLog(tr, 1, 1, 1, QStringLiteral("Insert"), QDateTime::currentDateTime(),
                               QDateTime(), QString(), QString(), 0, 0, 0, 0, QString()));
    EXPECT_TRUE(LastTransLogError().isEmpty());
}

}  // namespace
