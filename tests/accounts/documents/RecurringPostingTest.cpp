// Recurring templates posted into vouchers through the voucher save sequence: each posting its own
// transaction with the template's count, a refused voucher leaving it and the later ones untouched.
#include "accounts/core/AcDataMdl.h"
#include "accounts/documents/RecurringPosting.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/ui/MessageDlg.h"
#include "shell/core/SessionState.h"
#include "tests/support/session/SessionEnv.h"

namespace {

// One template line as the tests write it: an account, an amount, and D or C for its side.
struct Line {
    const char *account;
    double amount;
    const char *side;
};

// Posts recurring templates against a signed-in company database. addTemplate stores a template,
// and post sets the date, loads the due list, ticks the given keys and runs the posting. The
// results are read back from the template's count and last date and from the vouchers made.
class RecurringPostingTest : public SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        // Stops when the base SetUp failed, since that failure does not end this function by
        // itself. dm then stays null and TearDown skips the datasets.
        if (HasFatalFailure())
            return;
        dm = accountsMod.get();
        WorkingDate = QDate(2026, 3, 31);
        CanAdd = CanEdit = CanDelete = true;
        IsTaxEnabled = false;
        SyncEnabled = false;
        posting.MayAddVoucher = [](qint16) { return true; };
    }
    void TearDown() override {
        DbFaults::clear();
        // Lines and narrations are closed before their headers, the voucher sets first and the
        // template sets after them, all before the session ends.
        if (dm)
            for (DataSet *ds : {&dm->cdsAddlNarrTrans, &dm->cdsTranDetTrans, &dm->cdsTranHdrTrans,
                                &dm->cdsPJAddlNarrL, &dm->cdsPJDetL, &dm->cdsPJHdrL})
                ds->Close();
        SignedInTest::TearDown();
    }

    // A template of code 6 producing vouchers of `kind`, numbered `no`, with its lines.
    qint32 addTemplate(int no, int kind, int remaining, std::initializer_list<Line> lines,
                       const QString &narration = QStringLiteral("Office rent"), const QString &currency = {},
                       double rate = 1) {
        // The key is derived from the number, so template 1 has key 1001. Two templates in one
        // test need different numbers.
        const qint32 key = 1000 + no;
        // REMAINING is how many postings the template has left. An empty currency means the
        // company's base currency, and the header amounts are 0 because the money is in the lines.
        exec(QStringLiteral(
                 "insert into PJHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, TRAN_DATE, TRAN_TYPE, "
                 "TRAN_TYPE_ID, USER_ID, VOUCHER_NO, VOUCHER_DATE, CURRENCY_CODE, CONV_RATE, AMOUNT, "
                 "FC_AMOUNT, DR_CR, TRAN_STATUS, NARRATION, REMAINING) values (6, :N, 1, "
                 "'2026-01-01', 'N', :K, 'ADMIN', :V, '2026-01-31', :CUR, :RATE, 0, 0, 'D', 'A', :NAR, "
                 ":R)"),
             {{"N", key},
              {"K", kind},
              {"V", no},
              {"CUR", currency.isEmpty() ? dm->AC_BaseCurrency() : currency},
              {"RATE", rate},
              {"NAR", narration},
              {"R", remaining}});
        // Serial numbers start at 1 in the order given. The order counts for receipts, where the
        // first line becomes the voucher's header account.
        int serial = 0;
        for (const Line &l : lines)
            exec(QStringLiteral(
                     "insert into PJDET (TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, AMOUNT, FC_AMOUNT, "
                     "DR_CR, NARRATION) values (6, :N, :S, :A, :M, :M, :D, 'rent')"),
                 {{"N", key},
                  {"S", ++serial},
                  {"A", QString::fromLatin1(l.account)},
                  {"M", l.amount},
                  {"D", QString::fromLatin1(l.side)}});
        return key;
    }
    void tick(std::initializer_list<qint32> keys) {
        DataSet &list = posting.DueList();
        for (qint32 key : keys) {
            // SetTicked is called right after Locate because it is given no key and works on the
            // row the list stands on. If a key is missing, the assertion leaves tick alone, and
            // post still runs with what was ticked so far.
            ASSERT_TRUE(list.Locate(QStringLiteral("TRAN_NO"), key)) << key;
            posting.SetTicked(true);
        }
    }
    TRecurringPostResult post(const QDate &date, std::initializer_list<qint32> keys) {
        // The date is set before the reload and the ticks come after it, since they are made on
        // the rows that the reload brings in.
        posting.PostingDate = date;
        posting.ReloadDueTemplates();
        tick(keys);
        return posting.PostTicked();
    }
    int remaining(qint32 key) {
        return scalar(QStringLiteral("select REMAINING from PJHEAD where TRAN_NO = %1").arg(key)).toInt();
    }
    // Cast to a date so that the time of the posting, if stored, does not disturb the comparison.
    QDate lastPosted(qint32 key) {
        return scalar(QStringLiteral("select cast(LASTPOSTEDON as date) from PJHEAD where TRAN_NO = %1")
                          .arg(key))
            .toDate();
    }
    int vouchers(int code) {
        return scalar(QStringLiteral("select count(*) from TRANHEAD where TRAN_CODE = %1").arg(code)).toInt();
    }
    // Vouchers of the code whose lines' debits differ from their credits, or whose header keeps an amount.
    int unbalancedJournals() {
        // Debits count positive and credits negative, so a balanced journal sums to 0. A journal
        // without lines has a null sum and is not counted as unbalanced, which is why some tests
        // count the TRANDET rows as well.
        return scalar(
                   QStringLiteral(
                       "select count(*) from TRANHEAD H where H.TRAN_CODE = 5 and (abs(H.AMOUNT) > 0.0001 or "
                       "(select sum(iif(D.DR_CR = 'D', D.AMOUNT, -D.AMOUNT)) from TRANDET D where "
                       "D.TRAN_CODE = H.TRAN_CODE and D.TRAN_NO = H.TRAN_NO) <> 0)"))
            .toInt();
    }

    // Borrowed from accountsMod; null when SetUp ended early.
    TdmAccounts *dm = nullptr;
    // New for each test, so SingleVoucher and Kind start from their defaults unless a test sets
    // them.
    TRecurringPosting posting;
};

}  // namespace

TEST_F(RecurringPostingTest, ATemplatePostedForThreeMonthsMakesThreeBalancedJournals) {
    ScopedMessageAnswerer messages;
    const qint32 rent = addTemplate(1, 5, 12, {{"52010001", 1500, "D"}, {"12020001", 1500, "C"}});
    for (const QDate &d : {QDate(2026, 1, 31), QDate(2026, 2, 28), QDate(2026, 3, 31)}) {
        const TRecurringPostResult r = post(d, {rent});
        ASSERT_FALSE(r.stopped) << messages.texts().join('|').toStdString();
        ASSERT_EQ(r.voucherNos.size(), 1);
    }
    // Three runs with a template of two lines give 3 vouchers and 6 lines, and the count falls
    // from 12 to 9.
    EXPECT_EQ(vouchers(5), 3);
    EXPECT_EQ(unbalancedJournals(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from TRANDET where TRAN_CODE = 5")).toInt(), 6);
    EXPECT_EQ(remaining(rent), 9);
    EXPECT_EQ(lastPosted(rent), QDate(2026, 3, 31));
    // The inner select orders by voucher number, so the text also shows that the numbers were
    // given in the order of the months.
    EXPECT_EQ(scalar(QStringLiteral("select list(cast(VOUCHER_DATE as date), ',') from (select VOUCHER_DATE "
                                    "from TRANHEAD where TRAN_CODE = 5 order by VOUCHER_NO)"))
                  .toString(),
              "2026-01-31,2026-02-28,2026-03-31");
    // Each run reports its own vouchers, so the last message names number 3 alone. The rent
    // account below holds 3 times 1500, which is 4500.
    EXPECT_EQ(messages.texts().last(), "Posted to voucher(s) 3");
    // The ledger holds both sides of every posting.
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("select sum(NET_AMOUNT) from VI_LEDGER where AC_CODE = '52010001'")).toDouble(),
        4500);
}

TEST_F(RecurringPostingTest, AFailedMonthLeavesTheEarlierOneAndTheNextRunContinuesFromIt) {
    ScopedMessageAnswerer messages;
    const qint32 rent = addTemplate(1, 5, 3, {{"52010001", 800, "D"}, {"12020001", 800, "C"}});
    ASSERT_FALSE(post(QDate(2026, 1, 31), {rent}).stopped);

    // The template's count is written with the voucher: when it fails the voucher goes too.
    DbFaults::failNextExecuteOf(QStringLiteral("update PJHEAD"), 1, QStringLiteral("link down"));
    // The first run took the count from 3 to 2. This one fails at the template's update, so count,
    // last date and number of vouchers must all stay as January left them.
    const TRecurringPostResult failed = post(QDate(2026, 2, 28), {rent});
    EXPECT_TRUE(failed.stopped);
    EXPECT_TRUE(failed.voucherNos.isEmpty());
    EXPECT_EQ(vouchers(5), 1);
    EXPECT_EQ(remaining(rent), 2);
    EXPECT_EQ(lastPosted(rent), QDate(2026, 1, 31));
    EXPECT_TRUE(messages.texts().contains("link down"));

    // February is posted again without a question, because the failed run did not move the last
    // posted date. With March the count goes from 2 to 0.
    for (const QDate &d : {QDate(2026, 2, 28), QDate(2026, 3, 31)})
        ASSERT_FALSE(post(d, {rent}).stopped) << messages.texts().join('|').toStdString();
    EXPECT_EQ(vouchers(5), 3);
    EXPECT_EQ(remaining(rent), 0);
    EXPECT_EQ(unbalancedJournals(), 0);
    // Used up: no longer offered.
    posting.ReloadDueTemplates();
    EXPECT_FALSE(posting.DueList().Locate(QStringLiteral("TRAN_NO"), rent));
}

// A template already posted in the posting date's month is asked about: No leaves it out of the run and
// the other ticked templates are posted, Yes posts it a second time; another month is not asked about.
TEST_F(RecurringPostingTest, ATemplatePostedInTheMonthAlreadyIsPostedAgainOnlyWhenSaidSo) {
    ScopedMessageAnswerer messages;
    const qint32 rent = addTemplate(1, 5, 12, {{"52010001", 800, "D"}, {"12020001", 800, "C"}});
    const qint32 phone =
        addTemplate(2, 5, 12, {{"52010004", 60, "D"}, {"12020001", 60, "C"}}, QStringLiteral("Telephone"));
    ASSERT_FALSE(post(QDate(2026, 3, 5), {rent}).stopped) << messages.texts().join('|').toStdString();
    messages.clear();

    // The answer No is for the rent template, posted on 5 March; the telephone template has no
    // posting yet and raises no question.
    messages.addAnswers({mrNo});
    const TRecurringPostResult skipped = post(QDate(2026, 3, 31), {rent, phone});
    EXPECT_FALSE(skipped.stopped);
    // The exact list shows that one question was asked and that the run went on to voucher 2. The
    // date in it is written day first, so 05/03/2026 is 5 March.
    EXPECT_EQ(
        messages.texts(),
        QStringList({QStringLiteral("Recurring voucher 1 (Office rent) was posted for March 2026 already, "
                                    "on 05/03/2026.\rPost it again?"),
                     QStringLiteral("Posted to voucher(s) 2")}));
    EXPECT_EQ(vouchers(5), 2);
    EXPECT_EQ(remaining(rent), 11);
    // Leaving a template out changes neither its count nor its last date.
    EXPECT_EQ(lastPosted(rent), QDate(2026, 3, 5));
    EXPECT_EQ(remaining(phone), 11);

    messages.clear();
    messages.addAnswers({mrYes});
    EXPECT_EQ(post(QDate(2026, 3, 31), {rent}).voucherNos, QList<qint32>{3});
    // Two messages are expected: the question and the list of vouchers.
    EXPECT_EQ(messages.texts().size(), 2) << messages.texts().join('|').toStdString();
    EXPECT_EQ(remaining(rent), 10);

    messages.clear();
    // April is a new month for both templates, so they are posted without a question as vouchers 4
    // and 5.
    EXPECT_EQ(post(QDate(2026, 4, 30), {rent, phone}).voucherNos, (QList<qint32>{4, 5}));
    EXPECT_EQ(messages.texts().filter(QStringLiteral("Recurring voucher")), QStringList());
    EXPECT_EQ(messages.texts().last(), QStringLiteral("Posted to voucher(s) 4, 5"));
    // The rent was posted on 5 March, 31 March and 30 April: 3 times 800 is 2400. The telephone
    // uses another account and does not add to it.
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("select sum(NET_AMOUNT) from VI_LEDGER where AC_CODE = '52010001'")).toDouble(),
        2400);
}

TEST_F(RecurringPostingTest, ARefusedTemplateStopsTheRunAndLeavesItAndTheLaterOnesForTheNextRun) {
    ScopedMessageAnswerer messages;
    const qint32 a = addTemplate(1, 5, 12, {{"52010001", 100, "D"}, {"12020001", 100, "C"}});
    // Account 99999999 does not exist, so the voucher of the second template is refused in the
    // middle of the run.
    const qint32 b = addTemplate(2, 5, 12, {{"99999999", 200, "D"}, {"12020001", 200, "C"}});
    const qint32 c = addTemplate(3, 5, 12, {{"52010001", 300, "D"}, {"12020001", 300, "C"}});
    const TRecurringPostResult r = post(QDate(2026, 3, 1), {a, b, c});
    EXPECT_TRUE(r.stopped);
    // The voucher of the first template stays, as it was stored in its own transaction. The third
    // template is not tried, though nothing is wrong with it, and keeps its 12.
    EXPECT_EQ(r.voucherNos, QList<qint32>{1});
    EXPECT_EQ(vouchers(5), 1);
    EXPECT_EQ(remaining(a), 11);
    EXPECT_EQ(remaining(b), 12);
    EXPECT_EQ(remaining(c), 12);
    EXPECT_TRUE(messages.texts().contains("A/c Code does not exist."))
        << messages.texts().join('|').toStdString();
    EXPECT_EQ(messages.texts().last(), "Posted to voucher(s) 1");

    // With the account corrected the two remaining templates are ticked again. They get numbers 2
    // and 3, so the refused voucher used up no number.
    exec(QStringLiteral("update PJDET set AC_CODE = '52010001' where TRAN_NO = %1 and SERIAL_NO = 1").arg(b));
    const TRecurringPostResult again = post(QDate(2026, 3, 1), {b, c});
    EXPECT_FALSE(again.stopped) << messages.texts().join('|').toStdString();
    EXPECT_EQ(again.voucherNos, (QList<qint32>{2, 3}));
    EXPECT_EQ(remaining(b), 11);
    EXPECT_EQ(remaining(c), 11);
    EXPECT_EQ(unbalancedJournals(), 0);
}

TEST_F(RecurringPostingTest, InOneVoucherThreeJournalTemplatesGiveOneJournalWithAllTheirLines) {
    ScopedMessageAnswerer messages;
    const qint32 a = addTemplate(1, 5, 2, {{"52010001", 100, "D"}, {"12020001", 100, "C"}}, "First");
    const qint32 b = addTemplate(2, 5, 2, {{"52010001", 200, "D"}, {"12020001", 200, "C"}}, "Second");
    const qint32 c = addTemplate(3, 5, 1, {{"52010001", 300, "D"}, {"12020001", 300, "C"}}, "Third");
    // Gathers the ticked templates into one voucher instead of one for each; it must be set before
    // post.
    posting.SingleVoucher = true;
    const TRecurringPostResult r = post(QDate(2026, 3, 1), {a, b, c});
    ASSERT_FALSE(r.stopped) << messages.texts().join('|').toStdString();
    EXPECT_EQ(r.voucherNos.size(), 1);
    EXPECT_EQ(vouchers(5), 1);
    // Three templates of two lines each give 6 lines in the one journal, under the narration of
    // the first template.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from TRANDET where TRAN_CODE = 5")).toInt(), 6);
    EXPECT_EQ(scalar(QStringLiteral("select NARRATION from TRANHEAD where TRAN_CODE = 5")).toString(),
              "First");
    EXPECT_EQ(unbalancedJournals(), 0);
    // The count goes down for each template by itself, although they share a voucher: 2 to 1, 2 to
    // 1 and 1 to 0.
    EXPECT_EQ(remaining(a), 1);
    EXPECT_EQ(remaining(b), 1);
    EXPECT_EQ(remaining(c), 0);
}

TEST_F(RecurringPostingTest, InOneVoucherATemplateOfAnotherCurrencyStartsAVoucherOfItsOwn) {
    ScopedMessageAnswerer messages;
    const qint32 a = addTemplate(1, 5, 2, {{"52010001", 100, "D"}, {"12020001", 100, "C"}}, "Base");
    const qint32 b =
        addTemplate(2, 5, 2, {{"52010001", 50, "D"}, {"12020001", 50, "C"}}, "Dollars", "USD", 0.377);
    const qint32 c =
        addTemplate(3, 5, 2, {{"52010001", 20, "D"}, {"12020001", 20, "C"}}, "Dollars too", "USD", 0.377);
    posting.SingleVoucher = true;
    const TRecurringPostResult r = post(QDate(2026, 3, 1), {a, b, c});
    ASSERT_FALSE(r.stopped) << messages.texts().join('|').toStdString();
    // Two vouchers from three templates: the base currency one stands alone, and the two in USD at
    // the same rate share the other.
    EXPECT_EQ(r.voucherNos.size(), 2);
    // Each journal's base amounts are its own templates' amounts at their own rate.
    const QString debits = QStringLiteral(
        "select sum(D.AMOUNT) from TRANDET D join TRANHEAD H on H.TRAN_CODE = D.TRAN_CODE and "
        "H.TRAN_NO = D.TRAN_NO where H.TRAN_CODE = 5 and H.CURRENCY_CODE = '%1' and D.DR_CR = 'D'");
    EXPECT_DOUBLE_EQ(scalar(debits.arg(dm->AC_BaseCurrency())).toDouble(), 100);
    // The USD journal holds 50 and 20, and 70 times 0.377 is 26.39. The small tolerance allows for
    // rounding of the stored base amounts.
    EXPECT_NEAR(scalar(debits.arg("USD")).toDouble(), 70 * 0.377, 0.0005);
    EXPECT_EQ(unbalancedJournals(), 0);
    for (qint32 t : {a, b, c}) EXPECT_EQ(remaining(t), 1);
}

TEST_F(RecurringPostingTest, AReceiptTemplateTakesItsFirstLineAsTheHeader) {
    ScopedMessageAnswerer messages;
    const qint32 t = addTemplate(1, 3, 5, {{"12030003", 700, "D"}, {"41010002", 700, "C"}});
    // Kind 3 selects the receipt templates. It is set before post, because post loads the due
    // list.
    posting.Kind = 3;
    const TRecurringPostResult r = post(QDate(2026, 3, 1), {t});
    ASSERT_FALSE(r.stopped) << messages.texts().join('|').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select AC_CODE from TRANHEAD where TRAN_CODE = 3")).toString(),
              "12030003");
    EXPECT_EQ(scalar(QStringLiteral("select list(AC_CODE) from TRANDET where TRAN_CODE = 3")).toString(),
              "41010002");
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("select sum(NET_AMOUNT) from VI_LEDGER where TRAN_CODE = 3")).toDouble(), 0);
}

TEST_F(RecurringPostingTest, WithoutTheAddRightOfTheVoucherCodeNothingIsPosted) {
    ScopedMessageAnswerer messages;
    const qint32 t = addTemplate(1, 5, 5, {{"52010001", 100, "D"}, {"12020001", 100, "C"}});
    posting.MayAddVoucher = [](qint16 code) { return code != 5; };
    // The missing right is raised as an exception, and the template's count stays at 5.
    EXPECT_THROW(post(QDate(2026, 3, 1), {t}), UMAccessError);
    EXPECT_EQ(vouchers(5), 0);
    EXPECT_EQ(remaining(t), 5);
    // Nothing ticked: no voucher and no list of numbers.
    posting.MayAddVoucher = [](qint16) { return true; };
    // The reload brings the list back without the tick made before the exception, so this run has
    // nothing to post.
    posting.ReloadDueTemplates();
    EXPECT_TRUE(posting.PostTicked().voucherNos.isEmpty());
    // The messages were not cleared in between, so this covers both the refused run and the empty
    // one.
    EXPECT_TRUE(messages.texts().isEmpty());
}
