// The voucher save sequence on the accounts data module's voucher datasets: one transaction for the
// number, the log row and the rows; every refusal leaves the database as it was and the entry ready to
// be saved again.
#include "accounts/core/AcDataMdl.h"
#include "accounts/documents/VoucherSave.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/sys/Processes.h"
#include "platform/ui/MessageDlg.h"
#include "shell/Session.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"
#include "shell/core/Numbering.h"
#include "shell/core/SaveAttempt.h"
#include "shell/core/SaveRetry.h"
#include "shell/core/SessionState.h"
#include "tests/support/CompanyDb.h"
#include "tests/support/session/SessionEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <future>
#include <thread>

#include <sys/mount.h>

namespace {

class VoucherSaveTest : public SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        if (HasFatalFailure())
            return;
        dm = accountsMod.get();
        WorkingDate = QDate(2026, 3, 10);
        CanAdd = CanEdit = CanDelete = true;
        IsTaxEnabled = false;
        CurrentPkgCode = QStringLiteral("AC");
        SyncEnabled = false;
        dm->TranHdrTrans.sds.SetSQL(QStringLiteral(
            "select * from TRANHEAD where TRAN_CODE = :TC and TRAN_NO = :TN order by TRAN_CODE, TRAN_NO"));
        open(-1);
    }
    void TearDown() override {
        DbFaults::clear();
        SavePolicy() = SaveRetryPolicy();
        SyncEnabled = false;
        if (dm)
            for (DataSet *ds : {&dm->cdsAddlNarrTrans, &dm->cdsTranDetTrans, &dm->cdsTranHdrTrans})
                ds->Close();
        SignedInTest::TearDown();
    }

    DataSet &h() { return dm->cdsTranHdrTrans; }
    DataSet &l() { return dm->cdsTranDetTrans; }
    Field &hf(const char *name) { return h().FieldByName(QLatin1String(name)); }

    // The journal of TRAN_NO tranNo (-1: none) in the header and lines.
    void open(qint64 tranNo) {
        CurrentTranCode = 5;
        dm->SetAC_ActiveTranCode(5);
        dm->GetTranControlDefaults(5);
        h().Close();
        dm->TranHdrTrans.sds.SetParam(QStringLiteral("TC"), 5);
        dm->TranHdrTrans.sds.SetParam(QStringLiteral("TN"), tranNo);
        h().Open();
        l().Open();
        dm->cdsAddlNarrTrans.Open();
        dm->AcmasterL.Reopen();
    }
    void line(const char *account, double amount, const char *side) {
        l().Append();
        l().FieldByName(QStringLiteral("AC_CODE")).SetAsString(QLatin1String(account));
        l().FieldByName(QStringLiteral("DR_CR")).SetAsString(QLatin1String(side));
        l().FieldByName(QStringLiteral("FC_AMOUNT")).SetAsFloat(amount);
        l().Post();
    }
    // A new balanced journal of `amount`, not saved.
    void enterJournal(double amount) {
        h().Append();
        line("11010001", amount, "D");
        line("12020001", amount, "C");
    }
    TVoucherSaveRequest request() {
        TVoucherSaveRequest r;
        r.header = &h();
        r.details = {&l(), &dm->cdsAddlNarrTrans};
        r.remarks = QStringLiteral("Journal Voucher");
        r.logEntry = [this](bool isNew) {
            return JournalLogEntry(h(), isNew, start, QStringLiteral("AMOUNT"));
        };
        return r;
    }
    qint64 count(const char *table) {
        return scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toLongLong();
    }
    // The attempt keys recorded: attempt rows and the log rows that carry one in their stead.
    qint64 attemptsRecorded() {
        return count("SAVE_ATTEMPT") +
               scalar(QStringLiteral("select count(*) from TRANSLOG where ATTEMPT_KEY is not null"))
                   .toLongLong();
    }
    int counter() {
        return scalar(QStringLiteral("select coalesce(max(VR_NO), 0) from TRANNO where FIN_YR_CODE = 1 and "
                                     "TRAN_CODE = 5"))
            .toInt();
    }
    // Nothing of a journal in the database: no voucher, line, log row or claimed number.
    void expectNothingWritten() {
        EXPECT_EQ(count("TRANHEAD"), 0);
        EXPECT_EQ(count("TRANDET"), 0);
        EXPECT_EQ(count("TRANSLOG"), logRowsBefore);
        EXPECT_EQ(counter(), 0);
    }
    // The entry still on the datasets, the header still new and in edit, ready to save again.
    void expectEntryKept(int lines) {
        EXPECT_TRUE(h().State() == DataSetState::Insert ||
                    (h().State() == DataSetState::Edit && h().GetUpdateStatus() == UpdateStatus::Inserted));
        EXPECT_EQ(l().RecordCount(), lines);
        EXPECT_EQ(l().ChangeCount(), lines);
    }

    TdmAccounts *dm = nullptr;
    TVoucherEditStart start;
    qint64 logRowsBefore = 0;
};

}  // namespace

TEST_F(VoucherSaveTest, ANewJournalClaimsItsNumberAndWritesItsRowsAndLogRowTogether) {
    ScopedMessageAnswerer messages;
    logRowsBefore = count("TRANSLOG");
    enterJournal(250);
    const TVoucherSaveResult saved = SaveVoucher(request());
    ASSERT_TRUE(saved.saved()) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_EQ(saved.voucherNo, 1);  // the first of the code in the year: its counter row is made
    EXPECT_EQ(counter(), 1);
    EXPECT_EQ(h().ChangeCount() + l().ChangeCount(), 0);
    const qint64 tranNo = hf("TRAN_NO").AsLargeInt();
    EXPECT_EQ(scalar(QStringLiteral("select VOUCHER_NO from TRANHEAD where TRAN_CODE = 5 and TRAN_NO = %1")
                         .arg(tranNo))
                  .toInt(),
              1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from TRANDET where TRAN_NO = %1").arg(tranNo)).toInt(),
              2);
    EXPECT_EQ(scalar(QStringLiteral("select TRAN_TYPE from TRANSLOG where TRAN_CODE = 5 and TRAN_NO = %1 and "
                                    "VOUCHER_NO = 1")
                         .arg(tranNo))
                  .toString(),
              "Insert");

    enterJournal(40);
    ASSERT_TRUE(SaveVoucher(request()).saved());
    EXPECT_EQ(hf("VOUCHER_NO").AsInteger(), 2);
}

// A new voucher takes its key in a read-only transaction of its own and shows its number from the kept
// read transaction (started at its first use); saved, the save's own transaction is the other it starts.
TEST_F(VoucherSaveTest, ANewJournalStartsOnlyItsKeysTransactionAndItsSaveOnlyItsOwn) {
    enterJournal(10);
    ASSERT_TRUE(SaveVoucher(request()).saved());
    const auto transactions = [] {
        return AcctDataConnection().transactionsStarted() + DirectConnection().transactionsStarted();
    };
    const qint64 started = transactions();
    h().Append();
    EXPECT_EQ(transactions(), started + 1) << "a new voucher started a transaction besides its key's";
    EXPECT_EQ(hf("VOUCHER_NO").AsInteger(), 2);
    EXPECT_GT(hf("TRAN_NO").AsInteger(), 0);
    line("11010001", 20, "D");
    line("12020001", 20, "C");
    ASSERT_TRUE(SaveVoucher(request()).saved());
    EXPECT_EQ(transactions(), started + 2);
}

TEST_F(VoucherSaveTest, AnEditLogsThePreviousValuesAndACancelLogsCancel) {
    ScopedMessageAnswerer messages;
    enterJournal(100);
    ASSERT_TRUE(SaveVoucher(request()).saved());
    const qint64 tranNo = hf("TRAN_NO").AsLargeInt();
    open(tranNo);
    start = {QStringLiteral("0"), hf("VOUCHER_DATE").AsDateTime(), 0, 0};
    h().Edit();
    hf("VOUCHER_DATE").SetAsDateTime(QDateTime(QDate(2026, 2, 1), QTime(0, 0)));
    ASSERT_TRUE(SaveVoucher(request()).saved()) << messages.texts().join('|').toStdString();
    h().Edit();
    hf("TRAN_STATUS").SetAsString(QStringLiteral("C"));
    ASSERT_TRUE(SaveVoucher(request()).saved());
    const QString log = QStringLiteral("select %1 from TRANSLOG where TRAN_NO = %2 and TRAN_TYPE = '%3'");
    EXPECT_EQ(scalar(log.arg("cast(PREV_VOUCHER_DATE as date)").arg(tranNo).arg("Edit")).toDate(),
              start.voucherDate.date());
    EXPECT_EQ(scalar(log.arg("cast(VOUCHER_DATE as date)").arg(tranNo).arg("Edit")).toDate(),
              QDate(2026, 2, 1));
    EXPECT_EQ(scalar(log.arg("count(*)").arg(tranNo).arg("Cancel")).toInt(), 1);
    EXPECT_EQ(counter(), 1);  // an edit claims no number
    EXPECT_EQ(
        scalar(QStringLiteral("select TRAN_STATUS from TRANHEAD where TRAN_NO = %1").arg(tranNo)).toString(),
        "C");
}

// Each way a save can fail after it began: the database is left as it was, the entry stays on the
// datasets with the header in edit, the user is told, and the next save goes through with number 1.
TEST_F(VoucherSaveTest, AFailedSaveLeavesNothingAndKeepsTheEntryToSaveAgain) {
    struct Case {
        const char *what;
        std::function<void()> arrange;
        TVoucherSaveResult::Outcome outcome;
        QString message;  // the start of what is shown
    };
    const std::vector<Case> cases = {
        {"a line refused by the database",
         [] {
             DbFaults::failNextExecuteOf(QStringLiteral("INSERT INTO TRANDET"), 1,
                                         QStringLiteral("disk full"));
         },
         TVoucherSaveResult::Outcome::Refused, QStringLiteral("Error: disk full")},
        {"the commit failing",
         // the counter row exists already (the new voucher's tentative number made it): the commit that
         // fails is the save's own
         [] { DbFaults::failNext(DbFaults::Op::Commit, 1, QStringLiteral("link down")); },
         TVoucherSaveResult::Outcome::Failed, QStringLiteral("link down")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("delete from TRANNO"));
        logRowsBefore = count("TRANSLOG");
        open(-1);
        enterJournal(75);
        c.arrange();
        ScopedMessageAnswerer messages;
        const TVoucherSaveResult r = SaveVoucher(request());
        DbFaults::clear();
        EXPECT_EQ(r.outcome, c.outcome);
        ASSERT_EQ(messages.messages().size(), 1);
        EXPECT_TRUE(messages.texts().first().startsWith(c.message)) << messages.texts().first().toStdString();
        expectNothingWritten();
        expectEntryKept(2);
        ASSERT_TRUE(SaveVoucher(request()).saved()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(hf("VOUCHER_NO").AsInteger(), 1);
        EXPECT_EQ(count("TRANDET"), 2);
        exec(QStringLiteral("delete from TRANDET"));
        exec(QStringLiteral("delete from TRANHEAD"));
    }
}

// Another workstation claims the next number and commits while this save is under way: the save waits
// for it and takes the number after, telling the user the number it took; a workstation that holds the
// counter past every attempt gets the refusal, and nothing of the voucher is written until it lets go.
TEST_F(VoucherSaveTest, ANumberTakenMeanwhileIsPassedOverAndToldAndACounterHeldToTheEndIsRefused) {
    exec(QStringLiteral("insert into TRANNO (FIN_YR_CODE, TRAN_CODE, TRAN_NO, VR_NO) values (1, 5, 0, 0)"));
    // Another workstation claims the next number and holds its counter until `release` returns.
    const auto holdCounter = [path = companyParams(companyCode)](std::promise<void> &claimed,
                                                                 std::function<void()> release) {
        return std::thread([&claimed, path, release] {
            DbConnection c;
            c.open(path);
            DbTransaction tr(c);
            ClaimNextVoucherNo(tr, 1, 5, -1, NumberingCaller::Accounts);
            claimed.set_value();
            release();
            tr.commit();
        });
    };
    ScopedMessageAnswerer messages;
    enterJournal(10);
    // The other workstation lets go once this save waits for the counter on the server, however long that
    // takes (a wait that could outlast the bound is no wait on the server).
    SavePolicy().lockTimeoutSec = 600;
    SavePolicy().heldCounterWaitSec = 1200;
    std::promise<void> first;
    bool waited = false;
    std::thread other = holdCounter(first, [path = companyParams(companyCode), &waited] {
        waited =
            testdb::awaitWaitingStatement(path, QStringLiteral("EXECUTE PROCEDURE PROC_CLAIM_VOUCHER_NO"));
    });
    first.get_future().wait();
    const TVoucherSaveResult saved = SaveVoucher(request());
    other.join();
    EXPECT_TRUE(waited) << "the save never waited for the held counter";
    ASSERT_TRUE(saved.saved()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Saved as No. 2: No. 1 was taken by another entry meanwhile.")});
    messages.clear();
    EXPECT_EQ(saved.voucherNo, 2);
    EXPECT_EQ(hf("VOUCHER_NO").AsInteger(), 2);
    EXPECT_EQ(scalar(QStringLiteral("select VOUCHER_NO from TRANSLOG where TRAN_CODE = 5 and TRAN_TYPE = "
                                    "'Insert'"))
                  .toInt(),
              2);

    // A counter held past the server's wait: the save waits on, saying another workstation is saving,
    // and goes through by itself once it lets go.
    SavePolicy().lockTimeoutSec = 1;
    SavePolicy().heldCounterWaitSec = 30;
    open(-1);
    enterJournal(15);
    {
        ScopedWaitNotices notices;
        std::promise<void> held;
        // Let go once the save has waited past the lock timeout.
        other = holdCounter(held, [path = companyParams(companyCode)] {
            testdb::awaitWaitingStatement(path, QStringLiteral("EXECUTE PROCEDURE PROC_CLAIM_VOUCHER_NO"));
            QThread::msleep(2500);
        });
        held.get_future().wait();
        const TVoucherSaveResult waited = SaveVoucher(request());
        other.join();
        ASSERT_TRUE(waited.saved()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(messages.texts(),
                  QStringList{QStringLiteral("Saved as No. 4: No. 3 was taken by another entry meanwhile.")});
        messages.clear();
        EXPECT_EQ(waited.voucherNo, 4);  // 3 went to the workstation that held the counter
        ASSERT_FALSE(notices.texts().isEmpty());
        EXPECT_TRUE(notices.texts().first().startsWith(QStringLiteral("Another workstation is saving")));
        EXPECT_FALSE(notices.shown());
    }

    // Held past the bound: the save is refused once, says why, and nothing of it is written.
    SavePolicy().heldCounterWaitSec = 2;
    logRowsBefore = count("TRANSLOG");
    open(-1);
    enterJournal(20);
    // This time the other workstation holds the counter until the save has given up.
    std::promise<void> second, gaveUp;
    std::shared_future<void> saveOver = gaveUp.get_future().share();
    other = holdCounter(second, [saveOver] { saveOver.wait(); });
    second.get_future().wait();
    const TVoucherSaveResult lost = SaveVoucher(request());
    gaveUp.set_value();
    other.join();
    EXPECT_EQ(lost.outcome, TVoucherSaveResult::Outcome::Failed);
    EXPECT_EQ(lost.attempts, 1);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith(QStringLiteral("Another workstation has been saving")))
        << messages.texts().first().toStdString();
    EXPECT_EQ(count("TRANHEAD"), 2);
    EXPECT_EQ(count("TRANSLOG"), logRowsBefore);
    expectEntryKept(2);
    ASSERT_TRUE(SaveVoucher(request()).saved());
    EXPECT_EQ(hf("VOUCHER_NO").AsInteger(), 6);  // 5 went to the workstation that held the counter
}

// The answer of the commit is lost with the connection: once the connection is back the save asks the
// database, and the voucher, which landed, is "saved" with its number, once. A connection lost while the
// save writes runs it again by itself. A save that cannot ask (the server stays away) says so, and the
// next save, or sign-in, tells what became of it: here, saved, and the same entry saved again is not
// written twice.
TEST_F(VoucherSaveTest, ASaveWhoseAnswerIsLostKnowsWhetherItLanded) {
    ScopedMessageAnswerer messages;
    enterJournal(75);
    DbFaults::failNext(DbFaults::Op::CommitAnswer);
    const TVoucherSaveResult confirmed = SaveVoucher(request());
    ASSERT_TRUE(confirmed.saved()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(confirmed.voucherNo, 1);
    EXPECT_EQ(hf("VOUCHER_NO").AsInteger(), 1);
    EXPECT_EQ(h().ChangeCount() + l().ChangeCount(), 0);
    EXPECT_EQ(messages.texts(),
              QStringList{SavedAfterLostAnswerMessage(QStringLiteral("Journal Voucher"), 1)});
    EXPECT_EQ(count("TRANHEAD"), 1);
    EXPECT_EQ(attemptsRecorded(), 1);

    messages.clear();
    open(-1);
    enterJournal(40);
    DbFaults::failNext(DbFaults::Op::Drop);
    const TVoucherSaveResult again = SaveVoucher(request());
    ASSERT_TRUE(again.saved()) << messages.texts().join('|').toStdString();
    EXPECT_GE(again.attempts, 2);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(again.voucherNo, 2);
    EXPECT_EQ(count("TRANHEAD"), 2);

    open(-1);
    enterJournal(60);
    DbReconnect().pauseMs = 10;
    DbReconnect().waitMs = 200;
    DbFaults::failNext(DbFaults::Op::CommitAnswer);
    DbFaults::failNext(DbFaults::Op::Connect, 1000000);  // the server does not come back in time
    const TVoucherSaveResult unknown = SaveVoucher(request());
    DbFaults::clear();
    DbReconnect() = DbReconnectPolicy();
    EXPECT_EQ(unknown.outcome, TVoucherSaveResult::Outcome::Failed);
    EXPECT_EQ(messages.texts(), QStringList{SaveOutcomeUnknownMessage(QStringLiteral("Journal Voucher"))});
    expectEntryKept(2);
    EXPECT_TRUE(HasPendingSaves(AcctDataConnection()));
    messages.clear();
    const TVoucherSaveResult resaved = SaveVoucher(request());
    ASSERT_TRUE(resaved.saved()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(resaved.voucherNo, 3);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith(QStringLiteral("The Journal Voucher saved at ")));
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("was saved as No. 3")));
    EXPECT_EQ(count("TRANHEAD"), 3);
    EXPECT_EQ(attemptsRecorded(), 3);
    EXPECT_FALSE(HasPendingSaves(AcctDataConnection()));
}

// A log row the database refuses does not stop the save: its attempt key then goes into an attempt row of
// its own, so a save whose answer is lost still learns that it landed.
TEST_F(VoucherSaveTest, ASaveWhoseLogRowIsRefusedStillKnowsWhetherItLanded) {
    ScopedMessageAnswerer messages;
    exec(QStringLiteral("CREATE EXCEPTION TEST_NO_LOG 'no log row'"));
    exec(
        QStringLiteral("CREATE TRIGGER TEST_NO_LOG FOR TRANSLOG ACTIVE BEFORE INSERT POSITION 9 AS "
                       "BEGIN EXCEPTION TEST_NO_LOG; END"));
    logRowsBefore = count("TRANSLOG");
    enterJournal(75);
    DbFaults::failNext(DbFaults::Op::CommitAnswer);
    const TVoucherSaveResult confirmed = SaveVoucher(request());
    exec(QStringLiteral("DROP TRIGGER TEST_NO_LOG"));
    exec(QStringLiteral("DROP EXCEPTION TEST_NO_LOG"));
    ASSERT_TRUE(confirmed.saved()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(confirmed.voucherNo, 1);
    EXPECT_EQ(messages.texts(),
              QStringList{SavedAfterLostAnswerMessage(QStringLiteral("Journal Voucher"), 1)});
    EXPECT_EQ(count("TRANHEAD"), 1);
    EXPECT_EQ(count("TRANSLOG"), logRowsBefore);
    EXPECT_EQ(count("SAVE_ATTEMPT"), 1);
}

// Saves noted on this workstation whose program stopped between the commit and its answer: the next
// sign-in tells for each whether it was saved, with its number, or is to be entered again. The note of
// the latest save carries the time of its log row; that of the one before is noted as an earlier program
// noted it, without one, and is looked for over the whole log.
TEST_F(VoucherSaveTest, TheNextSignInTellsWhatBecameOfASaveWhoseProgramStopped) {
    ScopedMessageAnswerer messages;
    QList<TSaveDocument> journals;
    for (const double amount : {75.0, 80.0}) {
        enterJournal(amount);
        ASSERT_TRUE(SaveVoucher(request()).saved());
        journals.append({QStringLiteral("Journal Voucher"), 5, hf("TRAN_NO").AsLargeInt(), {}});
    }
    const QStringList landed =
        scalar(QStringLiteral("select list(ATTEMPT_KEY, ' ') from (select ATTEMPT_KEY from TRANSLOG where "
                              "ATTEMPT_KEY is not null order by SLKEY)"))
            .toString()
            .split(QLatin1Char(' '));
    ASSERT_EQ(landed.size(), 2);
    NotePendingSave(AcctDataConnection(), landed[0], journals[0]);
    NotePendingSave(AcctDataConnection(), landed[1], journals[1]);
    NotePendingSave(AcctDataConnection(), NewSaveAttemptKey(), journals[1]);
    const QList<TPendingSave> told = ResolvePendingSaves(AcctDataConnection());
    ASSERT_EQ(told.size(), 3);
    EXPECT_EQ(told[0].number, std::optional<qint64>(1));
    EXPECT_EQ(told[1].number, std::optional<qint64>(2));
    EXPECT_EQ(told[2].number, std::nullopt);
    ASSERT_EQ(messages.texts().size(), 3);
    EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("was saved as No. 1")));
    EXPECT_TRUE(messages.texts()[1].contains(QStringLiteral("was saved as No. 2")));
    EXPECT_TRUE(messages.texts()[2].contains(QStringLiteral("was not saved")));
    EXPECT_TRUE(messages.texts()[2].contains(QStringLiteral("Enter it again")));
    EXPECT_FALSE(HasPendingSaves(AcctDataConnection()));
}

// A program that stopped leaves its notes under its process number, which another program soon gets: the
// notes are told all the same, while those of a program still running are left to it.
TEST_F(VoucherSaveTest, ANoteIsToldThoughItsProgramsNumberWentToAnotherProgram) {
    ScopedMessageAnswerer messages;
    enterJournal(75);
    ASSERT_TRUE(SaveVoucher(request()).saved());
    const TSaveDocument journal{QStringLiteral("Journal Voucher"), 5, hf("TRAN_NO").AsLargeInt(), {}};
    const QString key =
        scalar(QStringLiteral("select ATTEMPT_KEY from TRANSLOG where ATTEMPT_KEY is not null")).toString();
    NotePendingSave(AcctDataConnection(), key, journal);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                           QStringLiteral("/PendingSaves");
    QString own;  // this program's notes of the company (earlier tests' companies have files of their own)
    QByteArray note;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        QFile f(folder + QLatin1Char('/') + name);
        if (f.open(QIODevice::ReadOnly) && (note = f.readAll()).contains(key.toLatin1())) {
            own = name;
            break;
        }
    }
    ASSERT_FALSE(own.isEmpty());
    ClearPendingSave(AcctDataConnection(), key);
    ASSERT_TRUE(ResolvePendingSaves(AcctDataConnection()).isEmpty());

    QProcess other;  // the program that has the stopped one's number now
    other.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(other.waitForStarted());
    const qint64 pid = other.processId();
    const std::optional<qint64> started = SysProcesses::startTicks(pid);
    ASSERT_TRUE(started.has_value());
    const QString prefix = own.section(QLatin1Char('-'), 0, 0) + QLatin1Char('-');
    const auto leave = [&](const QString &program) {
        QFile f(folder + QLatin1Char('/') + prefix + program + QStringLiteral(".txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(note);
    };
    leave(QStringLiteral("%1-%2").arg(pid).arg(*started - 1));  // stopped; its number taken since
    leave(QStringLiteral("%1-%2").arg(pid).arg(*started));      // the running one's own
    leave(QString::number(pid));                                // an earlier program's name: left
    const QList<TPendingSave> told = ResolvePendingSaves(AcctDataConnection());
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].number, std::optional<qint64>(1));
    EXPECT_TRUE(messages.texts().value(0).contains(QStringLiteral("was saved as No. 1")));
    const QStringList mine = {prefix + QStringLiteral("*.txt")};
    EXPECT_EQ(QDir(folder).entryList(mine, QDir::Files).size(), 2);

    other.kill();
    other.waitForFinished();
    EXPECT_EQ(ResolvePendingSaves(AcctDataConnection()).size(), 2);
    EXPECT_TRUE(QDir(folder).entryList(mine, QDir::Files).isEmpty());
}

// Notes are struck out one by one: the others stay to be told, each once, though a save run again notes
// its key in every run; the last one struck out leaves nothing pending.
TEST_F(VoucherSaveTest, ASaveStruckOutLeavesTheOtherNotesEachToBeToldOnce) {
    ScopedMessageAnswerer messages;
    const TSaveDocument journal{QStringLiteral("Journal Voucher"), 5, 1, {}};
    const QString kept = NewSaveAttemptKey(), struck = NewSaveAttemptKey(), rerun = NewSaveAttemptKey();
    for (const QString &key : {kept, struck, rerun, rerun})
        NotePendingSave(AcctDataConnection(), key, journal);
    ClearPendingSave(AcctDataConnection(), struck);
    EXPECT_TRUE(HasPendingSaves(AcctDataConnection()));
    const QList<TPendingSave> told = ResolvePendingSaves(AcctDataConnection());
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[0].key, kept);
    EXPECT_EQ(told[1].key, rerun);
    EXPECT_EQ(messages.texts().size(), 2);
    EXPECT_FALSE(HasPendingSaves(AcctDataConnection()));

    NotePendingSave(AcctDataConnection(), kept, journal);
    EXPECT_TRUE(HasPendingSaves(AcctDataConnection()));
    ClearPendingSave(AcctDataConnection(), kept);
    EXPECT_FALSE(HasPendingSaves(AcctDataConnection()));
    EXPECT_TRUE(ResolvePendingSaves(AcctDataConnection()).isEmpty());
}

// A row the save must change, held by another transaction that then commits, refuses the write with a
// conflict: the save runs again by itself and goes through.
TEST_F(VoucherSaveTest, ARowHeldByAnotherTransactionIsWrittenOnTheNextAttempt) {
    ScopedMessageAnswerer messages;
    enterJournal(100);
    ASSERT_TRUE(SaveVoucher(request()).saved());
    const qint64 tranNo = hf("TRAN_NO").AsLargeInt();
    open(tranNo);
    h().Edit();
    hf("NARRATION").SetAsString(QStringLiteral("changed here"));
    // The other transaction commits once this save waits for its row, however long that takes.
    SavePolicy().lockTimeoutSec = 600;
    std::promise<void> held;
    bool waited = false;
    std::thread other([&held, &waited, path = companyParams(companyCode), tranNo] {
        DbConnection c;
        c.open(path);
        DbTransaction tr(c);
        DbStatement st(
            tr, QStringLiteral("update TRANHEAD set PRINTCOUNT = 1 where TRAN_CODE = 5 and TRAN_NO = %1")
                    .arg(tranNo));
        st.execute();
        held.set_value();
        waited = testdb::awaitWaitingStatement(path, QStringLiteral("UPDATE TRANHEAD"));
        tr.commit();
    });
    held.get_future().wait();
    const TVoucherSaveResult saved = SaveVoucher(request());
    other.join();
    EXPECT_TRUE(waited) << "the save never waited for the held row";
    ASSERT_TRUE(saved.saved()) << messages.texts().join('|').toStdString();
    EXPECT_GE(saved.attempts, 2);
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_EQ(
        scalar(QStringLiteral("select NARRATION from TRANHEAD where TRAN_NO = %1").arg(tranNo)).toString(),
        "changed here");
    EXPECT_EQ(
        scalar(QStringLiteral("select PRINTCOUNT from TRANHEAD where TRAN_NO = %1").arg(tranNo)).toInt(), 1);
    EXPECT_EQ(counter(), 1);
}

TEST_F(VoucherSaveTest, ASaveWhileATransactionIsOpenIsRefusedWithAMessage) {
    enterJournal(20);
    DbTransaction open(AcctDataConnection());
    ScopedMessageAnswerer messages;
    const TVoucherSaveResult r = SaveVoucher(request());
    EXPECT_EQ(r.outcome, TVoucherSaveResult::Outcome::Busy);
    EXPECT_EQ(messages.texts(), QStringList{SaveInProgressMessage});
    open.rollback();
    EXPECT_EQ(h().State(), DataSetState::Insert);
    EXPECT_EQ(count("TRANHEAD"), 0);
    ASSERT_TRUE(SaveVoucher(request()).saved());
}

TEST_F(VoucherSaveTest, WritesAfterTheRowsShareTheTransactionAndTheSyncLogFollowsTheCommit) {
    ScopedMessageAnswerer messages;
    enterJournal(30);
    TVoucherSaveRequest r = request();
    r.afterApply = [](DbTransaction &) { throw EMvException(QStringLiteral("Allocation refused")); };
    EXPECT_EQ(SaveVoucher(r).outcome, TVoucherSaveResult::Outcome::Failed);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Allocation refused")});
    expectNothingWritten();

    SyncEnabled = true;
    r.afterApply = [this](DbTransaction &tr) {
        DbStatement st(tr, QStringLiteral("select count(*) from TRANDET"));
        st.execute();
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.value(0).toInt(), 2);  // the lines are written in this transaction already
    };
    ASSERT_TRUE(SaveVoucher(r).saved());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYNCLOG where TABLE_NAME = 'TRANHEAD' and "
                                    "KEYFIELD2_VALUE = '1'"))
                  .toInt(),
              1);
}

namespace {

// The company kept on a small disk of its own (a memory file system mounted over the database folder),
// filled to the last byte by a file of another program.
class DiskFullTest : public VoucherSaveTest {
protected:
    void SetUp() override {
        VoucherSaveTest::SetUp();
        if (HasFatalFailure())
            return;
        for (DataSet *ds : {&dm->cdsAddlNarrTrans, &dm->cdsTranDetTrans, &dm->cdsTranHdrTrans}) ds->Close();
        for (TConnection *c : {acct.get(), direct.get(), docs.get()}) c->Close();
        const QString company = companyParams(companyCode).database;
        const QString kept = root + QStringLiteral("/company.fdb");
        ASSERT_TRUE(QFile::rename(company, kept));
        const qint64 size = QFileInfo(kept).size();
        const QByteArray options = "size=" + QByteArray::number((size >> 20) + 2) + "m";
        if (::mount("tmpfs", QFile::encodeName(data).constData(), "tmpfs", 0, options.constData()) != 0)
            GTEST_SKIP() << "a small disk cannot be mounted here: " << std::strerror(errno);
        mounted = true;
        ASSERT_TRUE(QFile::copy(kept, company));
        open(-1);  // the company opened again, on the small disk
        QFile f(filler());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size() && f.flush()) {
        }
    }
    void TearDown() override {
        if (dm)
            for (DataSet *ds : {&dm->cdsAddlNarrTrans, &dm->cdsTranDetTrans, &dm->cdsTranHdrTrans})
                ds->Close();
        for (TConnection *c : {acct.get(), direct.get(), docs.get()})
            if (c)
                c->Close();
        if (mounted)
            ::umount(QFile::encodeName(data).constData());
        VoucherSaveTest::TearDown();
    }
    QString filler() const { return data + QStringLiteral("/other-program.dat"); }
    // A new journal of many lines, not saved.
    void enterLongJournal() {
        h().Append();
        for (int i = 0; i < 60; ++i) {
            line("11010001", 10 + i, "D");
            line("12020001", 10 + i, "C");
        }
    }
    bool mounted = false;
};

}  // namespace

// The disk under the company fills up while journals are saved: the save that finds no room says so and
// what to do, nothing of it is written and the entry stays to save again; once the other program's file
// is gone it saves, with no restart.
TEST_F(DiskFullTest, ASaveOnAFullDiskSaysSoKeepsTheEntryAndSavesOnceThereIsRoom) {
    TVoucherSaveResult r;
    QStringList shown;
    int saved = 0;
    for (int i = 0; i < 200 && (r.saved() || i == 0); ++i) {
        open(-1);
        enterLongJournal();
        ScopedMessageAnswerer messages;
        r = SaveVoucher(request());
        shown = messages.texts();
        saved += r.saved() ? 1 : 0;
    }
    ASSERT_FALSE(r.saved()) << "the disk never filled up";
    ASSERT_EQ(shown.size(), 1) << shown.join('|').toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("disk holding the company \"Test Trading Co\" is full")))
        << shown[0].toStdString();
    EXPECT_FALSE(shown[0].contains(QStringLiteral("I/O error"))) << shown[0].toStdString();
    expectEntryKept(120);
    EXPECT_EQ(count("TRANHEAD"), saved);

    ASSERT_TRUE(QFile::remove(filler()));
    ScopedMessageAnswerer messages;
    ASSERT_TRUE(SaveVoucher(request()).saved()) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(count("TRANHEAD"), saved + 1);
    EXPECT_EQ(count("TRANDET"), 120 * (saved + 1));
}
