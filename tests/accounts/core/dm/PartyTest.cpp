// Customer checks before a sale, document-expiry reminders and the branch-synchronisation log.
#include "VoucherFixture.h"

#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"
#include "tests/support/CompanyDb.h"

#include <QThread>

namespace {
const QString kCustomer = QStringLiteral("12010001");
}

// Adds one helper to the voucher fixture; the tests prepare rows by SQL or by posting vouchers,
// call a rule of the data module and compare the text it throws or shows. The rules also read and
// write globals such as `LocalLookup` and `SyncFolder`, so a test sets the ones it depends on
// before the call.
class PartyTest : public VoucherTest {
protected:
    // An open invoice of the customer: dated `dated`, due `due`, `open` of its amount still unpaid.
    void openInvoice(QDate dated, QDate due, double amount, double open) {
        DbTransaction tr(db);
        TestVoucher v;
        v.tranCode = 1;
        v.acCode = kCustomer;
        v.amount = amount;
        v.voucherDate = dated;
        v.lines = {TestLine{QStringLiteral("41010001"), amount}};
        const qint64 no = postVoucher(tr, v);
        // The invoice is committed before its header row is updated by number, and before the
        // receipt opens a transaction of its own.
        tr.commit();
        exec(QStringLiteral("UPDATE TRANHEAD SET DUE_DATE = :D WHERE TRAN_CODE = 1 AND TRAN_NO = :N"),
             {{QStringLiteral("D"), QDateTime(due, QTime(0, 0))}, {QStringLiteral("N"), no}});
        // What is not open was settled by a receipt allocated against the invoice.
        if (open < amount) {
            // With an amount of 100 and 50 open, a receipt of 50 credits the customer and is
            // allocated in full against the invoice. When `open` equals the amount, no receipt is
            // posted.
            DbTransaction rt(db);
            TestVoucher r;
            r.tranCode = 3;
            r.acCode = QStringLiteral("12020001");
            r.amount = amount - open;
            r.voucherDate = dated;
            r.lines = {TestLine{kCustomer, amount - open, QStringLiteral("C")}};
            const qint64 receipt = postVoucher(rt, r);
            allocate(rt, 3, receipt, 1, 1, no, 999, kCustomer, amount - open, amount - open);
            rt.commit();
        }
    }
};

TEST_F(PartyTest, OverdueInvoicesBlockWhenTheCompanyAsks) {
    addParty(kCustomer);
    struct Case {
        const char *label;
        const char *blocking;
        QDate dated, due;
        double open;
        bool blocked;
    };
    // The labels put today at 10 March 2026: a due date of 9 March is overdue, one of 10 March is
    // not yet. An invoice due on the day it was dated does not block even though 1 March has
    // passed, and neither does a remainder of 0.4.
    const Case cases[] = {
        {"due yesterday", "Y", QDate(2026, 2, 1), QDate(2026, 3, 9), 50, true},
        {"blocking off", "N", QDate(2026, 2, 1), QDate(2026, 3, 9), 50, false},
        {"due on its own date", "Y", QDate(2026, 3, 1), QDate(2026, 3, 1), 50, false},
        {"a balance that rounds to nothing", "Y", QDate(2026, 2, 1), QDate(2026, 3, 9), 0.4, false},
        {"due today", "Y", QDate(2026, 2, 1), QDate(2026, 3, 10), 50, false},
    };
    for (const Case &c : cases) {
        // Each case must see only its own invoice; the first one, overdue with 50 open, would
        // otherwise block the later "Y" cases too.
        exec(QStringLiteral("DELETE FROM TRANHEAD"));
        exec(QStringLiteral("UPDATE COMPANY SET DUEDAYS_BLOCKING = :B"),
             {{QStringLiteral("B"), QLatin1String(c.blocking)}});
        openInvoice(c.dated, c.due, 100, c.open);
        // The plain query and the full customer check have to agree, so both are asked for the
        // same invoice. An empty text stands for a check that threw nothing.
        EXPECT_EQ(dm->DueDaysBlocking(kCustomer), c.blocked) << c.label;
        EXPECT_EQ(
            errorOf([&] { dm->ValidateCustomer(kCustomer, Currency(10), Currency(), 1); }),
            c.blocked ? QStringLiteral("This Customer is blocked due to Outstanding Invoice(s)") : QString())
            << c.label;
    }
}

// The customer owes 900 against a limit of 1000, and an edit counts by its difference from the
// previous amount. From 50 to 200 gives 1050 and exceeds the limit; from 50 to 150 gives exactly
// 1000 and passes. At rate 2.5, going from 10 to 60 adds 125 and gives 1025.
TEST_F(PartyTest, CreditLimitAsErrorOrAsWarning) {
    addParty(kCustomer, QStringLiteral("N"), 1000);
    addParty(QStringLiteral("12010002"), QStringLiteral("N"), 0);
    addParty(QStringLiteral("12010003"), QStringLiteral("Y"), 0);
    openInvoice(QDate(2026, 2, 1), QDate(2026, 4, 1), 900, 900);
    openInvoice(QDate(2026, 2, 1), QDate(2026, 4, 1), 5000, 5000);
    // `openInvoice` posts to `kCustomer` only, so the 5000 invoice is moved by its amount to the
    // party with limit 0. Left where it was, it would put `kCustomer` far above its limit in every
    // case.
    exec(QStringLiteral("UPDATE TRANHEAD SET AC_CODE = '12010002' WHERE AMOUNT = 5000"));
    struct Case {
        const char *label;
        QString account;
        double newAmount, prevAmount, rate;
        bool localLookup;
        QString error, information;
    };
    const Case cases[] = {
        {"raised above the limit, blocking", kCustomer, 200, 50, 1, true,
         QStringLiteral("Credit Limit exceeds for this Customer."), QString()},
        {"raised above the limit, warning", kCustomer, 200, 50, 1, false, QString(),
         QStringLiteral("Credit Limit exceeds for this Customer!")},
        {"within the limit", kCustomer, 150, 50, 1, true, QString(), QString()},
        {"at a foreign rate", kCustomer, 60, 10, 2.5, true,
         QStringLiteral("Credit Limit exceeds for this Customer."), QString()},
        {"no limit", QStringLiteral("12010002"), 9000, 0, 1, true, QString(), QString()},
        {"blocked party", QStringLiteral("12010003"), 1, 0, 1, true,
         QStringLiteral("Cannot make transactions for this customer/supplier."), QString()},
        {"no party row", QStringLiteral("41010001"), 9000, 0, 1, true, QString(), QString()},
    };
    for (const Case &c : cases) {
        ScopedMessageAnswerer messages;
        // This switch decides how an exceeded limit is reported: true makes it an error that stops
        // the caller, false an information message after which the call returns normally.
        LocalLookup = c.localLookup;
        QString error;
        try {
            dm->ValidateCustomer(c.account, Currency::fromDouble(c.newAmount),
                                 Currency::fromDouble(c.prevAmount), c.rate);
        } catch (const InitError &e) {
            error = e.message();
        }
        EXPECT_EQ(error, c.error) << c.label;
        // The shown messages are checked in the error cases as well, so a limit reported as an
        // error may not also appear as a message.
        EXPECT_EQ(messages.texts(), c.information.isEmpty() ? QStringList() : QStringList{c.information})
            << c.label;
        if (!c.information.isEmpty()) {
            EXPECT_EQ(messages.messages().first().type, mtInformation);
        }
    }
    // The switch is global and would otherwise keep the last case's value for tests that run
    // later.
    LocalLookup = false;
}

// Rebuilding through the signed-in user's calendar gave every event to that user and added the other
// members' events again on each run.
TEST_F(PartyTest, ExpiryRemindersOnePerGroupMember) {
    addUser(QStringLiteral("CLERK"), QStringLiteral("pw one"), QStringLiteral("OFFICE"),
            {QStringLiteral("AC"), QStringLiteral("IV")});
    addUser(QStringLiteral("BOSS"), QStringLiteral("pw two"), QStringLiteral("OFFICE"),
            {QStringLiteral("AC")});
    exec(
        QStringLiteral("INSERT INTO DOCUMENTS (DOC_ID, ATTACH_NAME, EXPIRY_DATE, REMIND_DAYS, GROUPID) "
                       "VALUES (7, 'Trade licence', '2026-06-20', 10, 'OFFICE')"));
    // The old event of document 7 has to be replaced, which the caption check below would reveal,
    // while the event of document 8 belongs to the same user and has to survive.
    exec(QStringLiteral("INSERT INTO SCHEDULER (ID, CAPTION, USERID, DOC_ID) VALUES (1, 'old', 'BOSS', 7)"));
    exec(QStringLiteral(
        "INSERT INTO SCHEDULER (ID, CAPTION, USERID, DOC_ID) VALUES (2, 'other document', 'BOSS', 8)"));
    // The second run starts with the events the first one made, so it shows that rebuilding
    // replaces them instead of adding to them.
    for (int run = 0; run < 2; ++run) {
        dm->CheckDocExpiry(7);
        DbTransaction tr(db);
        DbStatement st(
            tr, QStringLiteral("SELECT USERID, CAPTION, SSTART, FINISH, REMINDERDATE, ACID, EVENTTYPE, "
                               "LABELCOLOR, SOPTION, RECURRENCEINDEX, REMINDERMINUTESBEFORESTART, STATE, "
                               "ACTUALSTART, ACTUALFINISH FROM SCHEDULER WHERE DOC_ID = 7 ORDER BY USERID"));
        st.execute();
        QStringList users;
        while (st.next()) {
            users << st.value(0).toString();
            EXPECT_EQ(st.value(1).toString(), QStringLiteral("Trade licence"));
            // The event covers the whole expiry day, from midnight on 20 June to midnight on 21
            // June. With `REMIND_DAYS` 10 the reminder is expected at 23:45 on 11 June, which is 8
            // days and 15 minutes before the start.
            EXPECT_EQ(st.value(2).toDateTime(), QDateTime(QDate(2026, 6, 20), QTime(0, 0)));
            EXPECT_EQ(st.value(3).toDateTime(), QDateTime(QDate(2026, 6, 21), QTime(0, 0)));
            EXPECT_EQ(st.value(4).toDateTime(), QDateTime(QDate(2026, 6, 11), QTime(23, 45)));
            EXPECT_EQ(st.value(5).toInt(), 0);
            EXPECT_EQ(st.value(6).toString(), QStringLiteral("0"));
            EXPECT_EQ(st.value(7).toLongLong(), 536870912);
            EXPECT_EQ(st.value(8).toInt(), 7);
            EXPECT_EQ(st.value(9).toInt(), -1);
            EXPECT_EQ(st.value(10).toInt(), 15);
            EXPECT_EQ(st.value(11).toInt(), 0);
            EXPECT_EQ(st.value(12).toInt(), 40748);
            EXPECT_EQ(st.value(13).toInt(), 40749);
        }
        // Comparing the whole ordered list catches a missing member as well as a doubled one.
        // CLERK was given two codes and still gets a single event.
        EXPECT_EQ(users, (QStringList{QStringLiteral("BOSS"), QStringLiteral("CLERK")})) << run;
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT CAPTION FROM SCHEDULER WHERE ID = 2")).toString(),
              QStringLiteral("other document"));
}

TEST_F(PartyTest, SyncLogKeepsOneRowPerRecord) {
    exec(QStringLiteral("UPDATE COMPANY SET LOCATION_CODE = '02'"));
    // With an empty `LocCode` the log takes the location from COMPANY, which is why '02' turns up
    // in the row below.
    dm->LocCode.clear();
    // Every call passes the same table and key values, so after the first one each call has to
    // find and update the existing row.
    const auto log = [this] {
        dm->InsertSyncLog(QStringLiteral("TRANHEAD"), QStringLiteral("FIN_YR_CODE"), QStringLiteral("1"),
                          QStringLiteral("VOUCHER_NO"), QStringLiteral("14"), QStringLiteral("TRAN_CODE"),
                          QStringLiteral("3"));
    };
    log();
    const QDateTime first = scalar(QStringLiteral("SELECT LOG_TIME FROM SYNCLOG")).toDateTime();
    // The first call only inserts; the location's own time column stays null until a later call
    // updates the row, and then equals `LOG_TIME`.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT UPD_TIME_02 FROM SYNCLOG")).isNull());
    // Without the pause both calls could get the same time stamp, and the strict comparison below
    // would fail.
    QThread::msleep(20);
    log();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SYNCLOG")).toInt(), 1);
    const QDateTime second = scalar(QStringLiteral("SELECT LOG_TIME FROM SYNCLOG")).toDateTime();
    EXPECT_GT(second, first);
    EXPECT_EQ(scalar(QStringLiteral("SELECT UPD_TIME_02 FROM SYNCLOG")).toDateTime(), second);
    EXPECT_EQ(scalar(QStringLiteral("SELECT LOCATION_CODE FROM SYNCLOG")).toString(), QStringLiteral("02"));
    EXPECT_GT(scalar(QStringLiteral("SELECT ID FROM SYNCLOG")).toInt(), 0);

    // A party: empty names and values are kept as empty texts and matched as such.
    for (int i = 0; i < 2; ++i)
        dm->InsertSyncLog(QStringLiteral("PARTYMAS"), QStringLiteral("AC_CODE"), kCustomer, QString(),
                          QString(), QString(), QString());
    // The count also proves how the empty keys are stored: SQL never matches NULL with = '', so
    // null values would give 0 here, and a failed match on the second call would give 2.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SYNCLOG WHERE TABLE_NAME = 'PARTYMAS' AND "
                                    "KEYFIELD2_NAME = '' AND KEYFIELD3_VALUE = ''"))
                  .toInt(),
              1);

    // A location without a column of its own still updates the row's time, and nothing else.
    dm->LocCode = QStringLiteral("9'");
    log();
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT LOCATION_CODE FROM SYNCLOG WHERE TABLE_NAME = 'TRANHEAD'")).toString(),
        QStringLiteral("9'"));

    // A failed write was swallowed; it is reported now, and the caller's committed save is not touched.
    DbFaults::failNext(DbFaults::Op::Execute, 1, QStringLiteral("lock conflict on no wait transaction"));
    const QString error = errorOf(log);
    DbFaults::clear();
    // The message is a fixed first line followed by the database's own text, so the two parts are
    // checked separately.
    EXPECT_TRUE(
        error.startsWith(QStringLiteral("The change is saved, but it could not be recorded for branch "
                                        "synchronisation.\n")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("lock conflict")));
}

TEST_F(PartyTest, SyncSwitchAndFolder) {
    SyncFolder = QStringLiteral("unchanged");
    exec(QStringLiteral("UPDATE COMPANY SET SYNC_ENABLED = 'Y', SYNC_FOLDER = '/srv/exchange'"));
    // Asking for the switch also loads the global `SyncFolder` from COMPANY, and it does so when
    // the answer is no as well.
    EXPECT_TRUE(dm->IsSyncEnabled());
    EXPECT_EQ(SyncFolder, QStringLiteral("/srv/exchange"));
    exec(QStringLiteral("UPDATE COMPANY SET SYNC_ENABLED = 'N', SYNC_FOLDER = '/srv/other'"));
    EXPECT_FALSE(dm->IsSyncEnabled());
    EXPECT_EQ(SyncFolder, QStringLiteral("/srv/other"));

    // A company made before the synchronisation columns existed answers no, without an error.
    dm->cdsGen.Close();
    acct->Close();
    direct->Close();
    exec(QStringLiteral("ALTER TABLE COMPANY DROP SYNC_ENABLED"));
    // The marker is set again so that the last check can show that a missing column leaves the
    // folder as it was.
    SyncFolder = QStringLiteral("unchanged");
    EXPECT_FALSE(dm->IsSyncEnabled());
    EXPECT_EQ(SyncFolder, QStringLiteral("unchanged"));
}
