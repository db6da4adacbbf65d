// Statements of account, ageing and balance lists on a ledger with invoices, part payments, a credit
// note and two currencies: every figure is checked against the trial balance and the ledger of the same
// day, and the mailed statements against a real SMTP server on loopback.
#include "tests/reports/finance/FinanceFixture.h"

#include "reports/finance/StatementPrint.h"
#include "reports/finance/rules/FinSession.h"
#include "reports/finance/rules/LedgerData.h"
#include "reports/finance/rules/StatementData.h"
#include "reports/finance/rules/TrialBalanceData.h"
#include "shell/Splash.h"
#include "shell/UMPassword.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/uSMTPMailer.h"
#include "tests/support/LoopbackSmtp.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <array>

using namespace fin;

namespace {

// The pairs of words printed over each other on a PDF's pages, as pdftotext places them.
QStringList overlappingWords(const QString &pdf) {
    // Takes each page's word boxes from pdftotext and compares every pair on that page. No output
    // from the tool gives an empty list, the same as a page without overlaps, so a caller first
    // has to check that the PDF's text can be read, as the print test does with pdfText.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    struct Word {
        double x0, y0, x1, y1;
        QString text;
    };
    QList<Word> words;
    // Captures 1 to 4 are the box's left, top, right and bottom edges and capture 5 is the word.
    // The pattern expects the attributes in exactly this order; a word element written otherwise
    // is passed over.
    static const QRegularExpression re(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QStringList out;
    // Coordinates start afresh on each page, so the output is cut at every page tag and the word
    // list emptied. Otherwise words at the same spot on two pages would count as printed over each
    // other.
    for (const QString &page : QString::fromUtf8(p.readAllStandardOutput()).split(QStringLiteral("<page "))) {
        words.clear();
        for (auto m = re.globalMatch(page); m.hasNext();) {
            const auto w = m.next();
            words.append({w.captured(1).toDouble(), w.captured(2).toDouble(), w.captured(3).toDouble(),
                          w.captured(4).toDouble(), w.captured(5)});
        }
        // Starting b after a compares each pair once and keeps a word from being compared with
        // itself.
        for (qsizetype a = 0; a < words.size(); ++a)
            for (qsizetype b = a + 1; b < words.size(); ++b) {
                const Word &u = words[a], &v = words[b];
                // Boxes must intersect by more than half a unit both across and down. With u from
                // 10 to 50, a neighbour starting at 49.7 only touches it (49.7 is not below 49.5),
                // while one starting at 49 overlaps if their heights do too.
                if (u.x0 < v.x1 - 0.5 && v.x0 < u.x1 - 0.5 && u.y0 < v.y1 - 0.5 && v.y0 < u.y1 - 0.5)
                    out << u.text + QStringLiteral(" / ") + v.text;
            }
    }
    return out;
}

const QString kBeta = QStringLiteral("12010002"), kGamma = QStringLiteral("12010003");
// The dates fall between the postings of SetUp. T1 comes before both February and March receipts,
// T2 after the credit note and the dollar invoice, and T3 one day before the July receipt. Moving
// one changes the ages and balances expected throughout the tests.
const QDate T1(2027, 2, 10), T2(2027, 4, 30), T3(2027, 6, 30);

// Posts a small ledger for two customers before each test and offers helpers that each read it in
// a transaction of their own. Beta's balance is 1,000 on T1, 325.2 on T2, 625.2 on T3 and 425.2 at
// the year's end; Gamma's is 500 on T1 and 250 from the March receipt on.
class StatementTest : public FinanceTest {
protected:
    void SetUp() override {
        FinanceTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the postings would go on against a fixture that is not ready.
        if (HasFatalFailure())
            return;
        DbTransaction tr(db());
        addAccount(tr, kBeta, QStringLiteral("BETA TRADING"), true);
        addAccount(tr, kGamma, QStringLiteral("GAMMA STORES"), true);
        // Debits the customer in the voucher's head and credits sales with the same amount on its
        // single line, so the voucher balances. The returned number identifies the invoice when a
        // receipt is allocated to it.
        auto invoice = [&](const QString &ac, int no, const QDate &d, double amount, double rate = 1) {
            return postVoucher(tr, {.tranCode = 1,
                                    .finYrCode = 2,
                                    .voucherNo = no,
                                    .voucherDate = d,
                                    .acCode = ac,
                                    .amount = amount,
                                    .drCr = "D",
                                    .convRate = rate,
                                    .lines = {{kSales, amount, "C"}}});
        };
        // Here the bank is the head account and the customer stands on the line, the reverse of an
        // invoice. A test that changes a receipt's amount therefore has to change both head and
        // line.
        auto receipt = [&](const QString &ac, int no, const QDate &d, double amount) {
            return postVoucher(tr, {.tranCode = 3,
                                    .finYrCode = 2,
                                    .voucherNo = no,
                                    .voucherDate = d,
                                    .acCode = kBank,
                                    .amount = amount,
                                    .drCr = "D",
                                    .lines = {{ac, amount, "C"}}});
        };
        invA = invoice(kBeta, 51, QDate(2027, 1, 10), 1000);
        const qint64 r1 = receipt(kBeta, 52, QDate(2027, 2, 15), 600);
        // Sets 600 of the receipt against the invoice of 1,000, which leaves 400 open from
        // February 15th on.
        allocate(tr, 1, invA, 999, 3, r1, 1, kBeta, 600, 600);
        // The credit note is not allocated to any invoice, so it stays an open item of -150 with
        // an age of its own instead of reducing invoice 51.
        postVoucher(tr, {.tranCode = 11,
                         .finYrCode = 2,
                         .voucherNo = 53,
                         .voucherDate = QDate(2027, 3, 1),
                         .acCode = kBeta,
                         .amount = 150,
                         .drCr = "C",
                         .lines = {{kSales, 150, "D"}}});
        // The amount is in base currency: 200 dollars at 0.376 make 75.2. The expected statements
        // and ageing use the 75.2.
        invoice(kBeta, 54, QDate(2027, 4, 20), 75.2, 0.376);  // 200 dollars
        invB = invoice(kBeta, 55, QDate(2027, 6, 5), 300);
        // Dated after T3 on purpose: an as-on report for June 30th must still show invoice 55 at
        // 300, while the year-end balance and the stored open balance already have it at 100.
        const qint64 r2 = receipt(kBeta, 56, QDate(2027, 7, 1), 200);
        allocate(tr, 1, invB, 999, 3, r2, 1, kBeta, 200, 200);
        const qint64 invC = invoice(kGamma, 61, QDate(2027, 1, 20), 500);
        const qint64 r3 = receipt(kGamma, 62, QDate(2027, 3, 10), 250);
        allocate(tr, 1, invC, 999, 3, r3, 1, kGamma, 250, 250);
        // A party row names its account and group (its trigger keeps the chart in step).
        for (const auto &[ac, name, contact, mail] :
             {std::tuple{kBeta, "BETA TRADING", "JOHN SMITH", "beta@example.invalid"},
              std::tuple{kGamma, "GAMMA STORES", "", "gamma@example.invalid"},
              std::tuple{kCustomer, "CUSTOMER A", "Ann Lee", "a@example.invalid"}}) {
            DbStatement st(tr, QStringLiteral("INSERT INTO PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE, "
                                              "CONTACT_PERSON, EMAIL, TELEPHONE2) "
                                              "VALUES (:A, :N, '1201', :C, :E, '555-2')"));
            st.setParam(QStringLiteral("A"), ac);
            st.setParam(QStringLiteral("N"), QString::fromLatin1(name));
            // Only Gamma has no contact person, so hers is the statement without a name to greet.
            // Beta's JOHN SMITH is what the print and mail tests look for.
            st.setParam(QStringLiteral("C"), QString::fromLatin1(contact));
            st.setParam(QStringLiteral("E"), QString::fromLatin1(mail));
            st.execute();
        }
        // The helpers below read through snapshot transactions, which see only what was committed
        // before they began, so all the postings have to be committed here.
        tr.commit();
    }

    // Leaving out the from date passes an invalid QDate, which is replaced by January 1st 2027,
    // before the first posting made in SetUp. Currency and decimals come from the open company.
    StatementOptions options(StatementKind kind, const QDate &to, const QDate &from = {}) const {
        StatementOptions o;
        o.kind = kind;
        o.to = to;
        o.from = from.isValid() ? from : QDate(2027, 1, 1);
        o.baseCurrency = ActiveBaseCurrency();
        o.baseDecimals = ActiveBaseDecimals();
        return o;
    }
    StatementResult statement(const QStringList &codes, const StatementOptions &o) {
        DbTransaction tr(AcctDataConnection(), {DbIsolation::Snapshot, false});
        StatementResult r = BuildStatement(tr, ActiveFinYear(), codes, o);
        tr.commit();
        return r;
    }
    // The trial balance's and the ledger summary's closing of an account on a day of the open year.
    std::pair<double, double> bookClosing(const QString &ac, const QDate &to) {
        // Both figures are read within one snapshot, so they describe the same state of the books
        // and a difference between them lies in the reports. Debit balances are positive and
        // credit balances negative.
        DbTransaction tr(AcctDataConnection(), {DbIsolation::Snapshot, true});
        const FinYearContext year = ActiveFinYear();
        TrialBalanceOptions o;
        o.fromDate = year.startDate;
        o.toDate = to;
        // Accounts with a zero balance are asked for too; should the account still have no row, tb
        // stays 0.
        o.suppressZero = false;
        double tb = 0;
        for (const TrialBalanceRow &r : BuildTrialBalance(tr, year, o).rows)
            if (r.AC_CODE == ac)
                tb = r.closing().toDouble();
        // value(0) gives a default row when the summary is empty, where indexing would read past
        // the end.
        const auto summary = BuildLedgerSummary(tr, year, {{ac, QString()}}, year.startDate, to);
        tr.commit();
        return {tb, summary.value(0).balance.toDouble()};
    }
    QList<AgeingSummaryRow> ageing(const QStringList &codes, const QDate &asOn, bool sevenColumns = false) {
        DbTransaction tr(AcctDataConnection(), {DbIsolation::Snapshot, false});
        // The summary call takes no account codes: it works on the selection filled here, so this
        // must come first and in the same transaction.
        FillSelectedAccounts(tr, codes);
        AgeingAsOnOptions o;
        o.asOn = asOn;
        o.buckets.sevenColumns = sevenColumns;
        auto rows = AgeingSummaryAsOn(tr, o);
        tr.commit();
        return rows;
    }
    qint64 invA = 0, invB = 0;
};

TEST_F(StatementTest, EveryStatementClosesOnTheLedgerAndTheTrialBalance) {
    // Twelve combinations of date and account. The year's end adds the July receipt, which the
    // three named dates leave out, and kCustomer brings in the base fixture's postings.
    for (const QDate &to : {T1, T2, T3, QDate(2027, 12, 31)})
        for (const QString &ac : {kBeta, kGamma, kCustomer}) {
            SCOPED_TRACE((ac + QLatin1Char(' ') + to.toString(Qt::ISODate)).toStdString());
            const auto [tb, ledger] = bookClosing(ac, to);
            EXPECT_NEAR(tb, ledger, 0.0005);
            const StatementResult os = statement({ac}, options(StatementKind::Outstanding, to));
            EXPECT_NEAR(os.party(ac)->amount.toDouble(), tb, 0.0005);
            // Starting on February 1st puts the January invoices into the brought-forward row. For
            // Beta up to T1 that row is all there is, 1,000, and must still equal the trial
            // balance.
            const StatementResult fs = statement({ac}, options(StatementKind::Full, to, QDate(2027, 2, 1)));
            EXPECT_NEAR(fs.party(ac)->amount.toDouble(), tb, 0.0005);
            // The last row's running balance is the closing balance.
            if (!fs.rows.isEmpty()) {
                // The running balance carries no sign, only the letter of its side, so a credit is
                // negated before it is compared with the signed closing.
                const StatementRow &last = fs.rows.last();
                EXPECT_NEAR((last.baldr_cr == "C" ? -1 : 1) * last.balance.toDouble(), tb, 0.0005);
            }
        }
}

TEST_F(StatementTest, OutstandingStatementTakesOffAllocationsUpToItsDate) {
    // Before the receipt the invoice is open in full; after it 400 remain and the receipt is gone.
    const StatementResult before = statement({kBeta}, options(StatementKind::Outstanding, T1));
    // ASSERT rather than EXPECT, because the next line indexes the first row and must not run on
    // an empty list.
    ASSERT_EQ(before.rows.size(), 1);
    EXPECT_EQ(before.rows[0].baldebit, Currency(1000));
    const StatementResult after = statement({kBeta}, options(StatementKind::Outstanding, T2));
    QStringList seen;
    // Debit less credit gives each row one signed figure: 1,000 less the 600 allocated is 400, and
    // the credit note reads -150. Joining them also checks the order and that no other row is
    // listed.
    for (const StatementRow &r : after.rows)
        seen << r.TRAN_ABBREV + QString::number(r.VOUCHER_NO) + QLatin1Char('=') +
                    (r.baldebit - r.balcredit).toString();
    EXPECT_EQ(seen.join(' '), "INV51=400 CN53=-150 INV54=75.2") << seen.join(' ').toStdString();
    // Ageing of the open amounts on the statement's date: 400 is 110 days old, the credit 60, the dollar
    // invoice 10.
    const StatementParty &p = *after.party(kBeta);
    EXPECT_EQ(p.ag[0], Currency::fromDouble(75.2));
    // March 1st to April 30th is exactly 60 days, and the upper limit belongs to its bucket, so
    // the credit falls in 31 to 60. The three buckets add up to the 325.2 checked below.
    EXPECT_EQ(p.ag[1], Currency(-150));
    EXPECT_EQ(p.ag[3], Currency(400));
    EXPECT_EQ(p.amount, Currency::fromDouble(325.2));
}

TEST_F(StatementTest, FullStatementOpensWithTheBroughtForwardBalance) {
    const StatementResult fs = statement({kBeta}, options(StatementKind::Full, T3, QDate(2027, 3, 1)));
    ASSERT_FALSE(fs.rows.isEmpty());
    EXPECT_TRUE(fs.rows[0].broughtForward);
    EXPECT_EQ(fs.rows[0].NARRATION, OpeningBalanceNarration);
    // The credit note is dated March 1st, the from date itself, so it belongs to the period's
    // rows; counted as brought forward it would make this 250.
    EXPECT_EQ(fs.rows[0].baldebit, Currency(400));  // 1,000 invoiced less 600 received before March
    // A credit brought forward reads on the credit side; none at all gives no row.
    exec("UPDATE TRANHEAD SET AMOUNT = 1250.5, FC_AMOUNT = 1250.5 WHERE TRAN_CODE = 3 AND VOUCHER_NO = 52");
    // The customer's side of a receipt is on the detail line and the bank's on the head, so both
    // are changed to keep the voucher balanced. Beta then stands at 1,000 - 1,250.5 = -250.5
    // before March.
    exec(
        "UPDATE TRANDET SET AMOUNT = 1250.5, FC_AMOUNT = 1250.5 WHERE TRAN_CODE = 3 AND TRAN_NO = "
        "(SELECT TRAN_NO FROM TRANHEAD WHERE TRAN_CODE = 3 AND VOUCHER_NO = 52)");
    const StatementResult credit = statement({kBeta}, options(StatementKind::Full, T3, QDate(2027, 3, 1)));
    EXPECT_EQ(credit.rows[0].DR_CR, "C");
    EXPECT_EQ(credit.rows[0].balcredit, Currency::fromDouble(250.5));
    EXPECT_EQ(credit.rows[0].baldr_cr, "C");
    // Gamma's first posting is on January 20th, so nothing precedes the from date and the first
    // row is an ordinary one.
    const StatementResult none = statement({kGamma}, options(StatementKind::Full, T3, QDate(2027, 1, 1)));
    EXPECT_FALSE(none.rows[0].broughtForward);
    // Merged: one brought-forward row of the two accounts' net, every row under the first account.
    const StatementOptions merged = [&] {
        StatementOptions o = options(StatementKind::Full, T3, QDate(2027, 3, 1));
        o.merge = true;
        return o;
    }();
    const StatementResult m = statement({kBeta, kGamma}, merged);
    int forwards = 0;
    for (const StatementRow &r : m.rows) {
        EXPECT_EQ(r.AC_CODE, kBeta);
        forwards += r.broughtForward;
    }
    EXPECT_EQ(forwards, 1);
    // 250.50 credit of the first and 500 debit of the second (its receipt comes after March 1st).
    EXPECT_TRUE(m.rows[0].broughtForward);
    EXPECT_EQ(m.rows[0].baldebit, Currency::fromDouble(249.5));
}

TEST_F(StatementTest, SettledRowsAndPostDatedCheques) {
    StatementOptions o = options(StatementKind::Outstanding, T3);
    // An open amount below the threshold is settled: allocate all but 0.004 of the dollar invoice.
    DbTransaction tr(db());
    const qint64 r = postVoucher(tr, {.tranCode = 3,
                                      .finYrCode = 2,
                                      .voucherNo = 70,
                                      .voucherDate = QDate(2027, 5, 1),
                                      .acCode = kBank,
                                      .amount = 75.196,
                                      .drCr = "D",
                                      .lines = {{kBeta, 75.196, "C"}}});
    // SetUp keeps no number for the dollar invoice, so it is looked up by voucher number and
    // transaction code; the allocation needs the internal number, not the printed one.
    const qint64 usd =
        scalar("SELECT TRAN_NO FROM TRANHEAD WHERE VOUCHER_NO = 54 AND TRAN_CODE = 1").toLongLong();
    // 75.2 - 75.196 leaves 0.004 open, under the 0.01 set as the threshold below. The commit that
    // follows makes the allocation visible to the statement's own transaction.
    allocate(tr, 1, usd, 999, 3, r, 1, kBeta, 75.196, 75.196);
    tr.commit();
    o.suppress = 0.01;
    for (const StatementRow &row : statement({kBeta}, o).rows) EXPECT_NE(row.VOUCHER_NO, 54);
    // The customer's unposted cheque shows only with "Hide PDC Details" off.
    StatementOptions pdc = options(StatementKind::Outstanding, QDate(2027, 12, 31));
    // The first pass relies on the default of hidePdc, which options() leaves untouched, so this
    // also pins that default to hiding cheques. The same variable then has to turn true in the
    // second pass.
    bool listed = false;
    for (const StatementRow &row : statement({kCustomer}, pdc).rows) listed |= row.TRANTYPE == 1;
    EXPECT_FALSE(listed);
    pdc.hidePdc = false;
    for (const StatementRow &row : statement({kCustomer}, pdc).rows)
        if (row.TRANTYPE == 1) {
            listed = true;
            EXPECT_TRUE(row.NARRATION.contains("Chq: NBB  CHQ5521")) << row.NARRATION.toStdString();
        }
    EXPECT_TRUE(listed);
}

TEST_F(StatementTest, AgeingAsOnThreeDatesPutsEachItemInItsBucket) {
    struct Case {
        QDate asOn;
        QString ac;
        std::array<double, 5> buckets;
    };
    // Expected amounts per bucket: up to 30 days, 31 to 60, 61 to 90, 91 to 120 and above. In the
    // T3 row for Beta the last bucket nets two items, 400 at 171 days and -150 at 121 days, to
    // 250.
    const std::vector<Case> cases = {
        {T1, kBeta, {0, 1000, 0, 0, 0}},       // 31 days old
        {T1, kGamma, {500, 0, 0, 0, 0}},       // before its receipt
        {T2, kBeta, {75.2, -150, 0, 400, 0}},  // 10, 60 and 110 days
        {T2, kGamma, {0, 0, 0, 250, 0}},       // 100 days, half paid
        {T3, kBeta, {300, 0, 75.2, 0, 250}},   // 25, 71; 171 and 121 days; the July receipt not yet
        {T3, kGamma, {0, 0, 0, 0, 250}},       // 161 days
    };
    for (const QDate &asOn : {T1, T2, T3}) {
        // Both accounts are aged in one call, so amounts that slipped from one customer to the
        // other would show up in the cases below.
        const QList<AgeingSummaryRow> rows = ageing({kBeta, kGamma}, asOn);
        for (const Case &c : cases) {
            if (c.asOn != asOn)
                continue;
            SCOPED_TRACE((c.ac + QLatin1Char(' ') + asOn.toString(Qt::ISODate)).toStdString());
            const auto row =
                std::find_if(rows.begin(), rows.end(), [&](const auto &r) { return r.AC_CODE == c.ac; });
            ASSERT_NE(row, rows.end());
            double sum = 0;
            for (int k = 0; k < 5; ++k) {
                EXPECT_NEAR(row->period[k], c.buckets[k], 0.0005) << "bucket " << k + 1;
                sum += row->period[k];
            }
            // The buckets must add up to the row's balance and that balance must match the trial
            // balance, so an item dropped from the ageing is noticed even if no bucket looks odd.
            EXPECT_NEAR(sum, row->BAL_AMOUNT, 0.0005);
            EXPECT_NEAR(row->BAL_AMOUNT, bookClosing(c.ac, asOn).first, 0.0005);
        }
    }
}

TEST_F(StatementTest, AgeingAsOnDetailsDueDatesAndCancelledDocuments) {
    // With "by Due date" an invoice due after the day is left out; one due on the day is 0 days old.
    exec("UPDATE TRANHEAD SET DUE_DATE = '2027-07-15' WHERE TRAN_CODE = 1 AND VOUCHER_NO = 55");
    exec("UPDATE TRANHEAD SET DUE_DATE = '2027-06-30' WHERE TRAN_CODE = 1 AND VOUCHER_NO = 54");
    // Opened after the two updates, since a snapshot begun earlier would not see the new due
    // dates.
    DbTransaction tr(AcctDataConnection(), {DbIsolation::Snapshot, false});
    // The account is selected twice on purpose: the expected list holds each item once, so a
    // repeated code must not double the rows.
    FillSelectedAccounts(tr, {kBeta, kBeta});
    AgeingAsOnOptions o;
    o.asOn = T3;
    o.byDueDate = true;
    QStringList seen;
    // Vouchers 51 and 53 are aged from their own dates, 171 and 121 days. Voucher 54, due on T3
    // itself, shows 0, and voucher 55, due on July 15th, is missing.
    for (const AgeingDetailRow &r : AgeingDetailAsOn(tr, o))
        seen << QString::number(r.VOUCHER_NO) + QLatin1Char('/') + QString::number(r.DAYS_PAST_DUE);
    EXPECT_EQ(seen.join(' '), "51/171 53/121 54/0") << seen.join(' ').toStdString();
    tr.commit();
    // A cancelled receipt no longer counts as an allocation: the invoice is open in full again.
    exec("UPDATE TRANHEAD SET TRAN_STATUS = 'C' WHERE TRAN_CODE = 3 AND VOUCHER_NO = 62");
    const QList<AgeingSummaryRow> rows = ageing({kGamma}, T3);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_NEAR(rows[0].BAL_AMOUNT, 500, 0.0005);
    // Seven columns: the 171-day-old item is in the sixth bucket (151-180).
    const QList<AgeingSummaryRow> seven = ageing({kBeta}, T3, true);
    ASSERT_EQ(seven.size(), 1);
    // With five columns these two items share the last bucket as 250. Seven columns part them: 400
    // at 171 days here, and -150 at 121 days in the bucket before.
    EXPECT_NEAR(seven[0].period[5], 400, 0.0005);
    EXPECT_NEAR(seven[0].period[4], -150, 0.0005);
}

TEST(AgeingBucketsTest, LimitsAreInclusiveAndCaptionsFollowThem) {
    AgeingBuckets b;
    // Each limit is tried on both sides: day 30 is still in the first bucket and day 31 in the
    // second, day 120 in the fourth and day 121 in the last.
    for (const auto &[days, bucket] : {std::pair{0, 0}, {30, 0}, {31, 1}, {120, 3}, {121, 4}, {500, 4}})
        EXPECT_EQ(b.bucketOf(days), bucket) << days;
    EXPECT_EQ(b.captions().join('|'), "0  - 30|31 - 60|61 - 90|91 - 120|Above 120");
    b.sevenColumns = true;
    EXPECT_EQ(b.bucketOf(200), 6);
    EXPECT_EQ(b.captions().mid(4).join('|'), "121 - 150|151 - 180|Above 180");
    // The step replaces the 30 days throughout: six limits at multiples of 40 up to 240, and an
    // open last column.
    const AgeingBuckets r = RescaledBuckets(40, true);
    EXPECT_EQ(r.captions().join('|'), "0  - 40|41 - 80|81 - 120|121 - 160|161 - 200|201 - 240|Above 240");
}

TEST(StatementRulesTest, FiltersFormatsReferencesAndMailTexts) {
    struct F {
        // s is the threshold below which a balance counts as zero. The fields are listed as
        // balance, threshold, filter, while the function takes the filter before the threshold.
        double balance, s;
        BalanceFilter f;
        bool kept;
    };
    // The threshold itself still counts as zero: 0.01 against 0.01 passes Zero and fails Debit,
    // and 0.02 passes Debit. With a threshold of 0 even 0.001 is a balance. All keeps a row
    // whatever its amount.
    for (const F &c : std::vector<F>{{0, 0, BalanceFilter::Zero, true},
                                     {0.001, 0, BalanceFilter::Zero, false},
                                     {0.001, 0, BalanceFilter::DebitOrCredit, true},
                                     {0.005, 0.01, BalanceFilter::Zero, true},
                                     {0.01, 0.01, BalanceFilter::Debit, false},
                                     {0.01, 0.01, BalanceFilter::Zero, true},
                                     {-0.01, 0.01, BalanceFilter::Credit, false},
                                     {0.02, 0.01, BalanceFilter::Debit, true},
                                     {-5, 0.01, BalanceFilter::Credit, true},
                                     {-5, 0.01, BalanceFilter::All, true}})
        EXPECT_EQ(PassesBalanceFilter(c.balance, c.f, c.s), c.kept) << c.balance << " " << int(c.f);
    EXPECT_EQ(BalanceListTitle("P"), "BALANCE LIST - PAYABLES");
    EXPECT_EQ(BalanceListTitle("B"), "BALANCE LIST");
    // The three shapes of an opening reference: abbreviation and number; no blank, where the whole
    // text becomes the abbreviation; and a second part that is not purely digits, where the
    // abbreviation is kept and numberOk tells the caller not to use the number.
    const OpeningReference inv = SplitOpeningReference("INV 1234"), ob = SplitOpeningReference("OB-17"),
                           odd = SplitOpeningReference("INV 12A");
    EXPECT_EQ(inv.abbrev, "INV");
    EXPECT_TRUE(inv.numberOk);
    EXPECT_EQ(inv.number, 1234);
    EXPECT_EQ(ob.abbrev, "OB-17");
    EXPECT_FALSE(ob.numberOk);
    EXPECT_EQ(odd.abbrev, "INV");
    EXPECT_FALSE(odd.numberOk);
    // Line breaks and angle brackets are taken out of header texts. A line break left in would end
    // the header and turn the rest, here "Bcc:", into a header of its own.
    EXPECT_EQ(MailHeaderText("Statement\r\nBcc: <x@y>"), "StatementBcc: x@y");
    EXPECT_EQ(StatementRecipientLine("JOHN SMITH", "j@x.invalid>\r\nBcc: e@v"),
              "John Smith <j@x.invalidBcc: e@v> ");
    const QString message = StatementMailMessage("", "test trading co");
    EXPECT_TRUE(
        message.startsWith("Dear Customer,\n\rPlease find your Outstanding Statement as attached.\n\r"));
    // The greeting is found whatever its case and takes the contact's name in capitalised form;
    // without a contact the text stays as it was.
    EXPECT_EQ(PersonaliseStatementMessage("dear customer, hello", "JOHN SMITH"), "Dear John Smith, hello");
    EXPECT_EQ(PersonaliseStatementMessage("Dear Customer,", ""), "Dear Customer,");
}

TEST_F(StatementTest, OpenItemAgeingBalanceListAndBillsDue) {
    DbTransaction tr(AcctDataConnection(), {DbIsolation::Snapshot, false});
    AgeingBuckets b;
    // Stored open balances: the July receipt has already reduced the June invoice to 100.
    const QList<OpenItemRow> items = LoadOpenItemAgeing(tr, {kBeta}, "R", T3, b, 0);
    const QList<OpenItemSummaryRow> sum = SummariseOpenItems(tr, items, T3, false);
    ASSERT_EQ(sum.size(), 1);
    EXPECT_EQ(sum[0].UNALLOCATED, Currency(-150));  // the credit note on a receivable is not aged
    EXPECT_EQ(sum[0].AGE[0], Currency(100));
    EXPECT_EQ(sum[0].TOTAL, Currency::fromDouble(425.2));
    // A customer without post-dated cheques has an unset amount here, not a zero.
    EXPECT_FALSE(sum[0].PDCAMT.isValid());
    // The balance list agrees with the trial balance for each customer with a balance.
    QHash<QString, double> list;
    // An account missing from the list reads as 0 from the hash, so a customer left out must have
    // a zero closing in the trial balance as well.
    for (const BalanceListRow &r : LoadBalanceListAsOn(tr, T3, "R")) list.insert(r.AC_CODE, r.BALANCE);
    tr.commit();
    for (const QString &ac : {kBeta, kGamma, kCustomer})
        EXPECT_NEAR(list.value(ac), bookClosing(ac, T3).first, 0.0005) << ac.toStdString();
}

TEST_F(StatementTest, StatementPrintsToPdfWithItsAgeing) {
    TStatementPrinter printer;
    StatementLayoutOptions lo;
    lo.saveReport = true;
    lo.output = ReportChoice::Excel;
    const StatementOptions so = options(StatementKind::Outstanding, T2);
    printer.PrintStatement(statement({kBeta}, so), so, lo, "BETA TRADING", "beta@example.invalid",
                           "JOHN SMITH");
    ASSERT_TRUE(QFile::exists(printer.LastFile)) << printer.LastFile.toStdString();
    // The file is named after the party in capitalised form and lies in the user's documents
    // folder; the test depends on that naming.
    const QString pdf = QDir(UserDocumentsFolder).filePath("Statement Beta Trading.pdf");
    const QString text = pdfText(pdf);
    for (const char *want : {"BETA TRADING", "Attn: JOHN SMITH", ", 555-2", "31 - 60 days", "Above 120 days",
                             "400.000", "325.200"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(want))) << want << "\n" << text.toStdString();

    // The full statement's balance heading, "Balance Amount (BHD)", is the widest: no printed word runs
    // into its neighbour.
    const StatementOptions full = options(StatementKind::Full, T3, QDate(2027, 3, 1));
    printer.PrintStatement(statement({kBeta}, full), full, lo, "BETA TRADING", "beta@example.invalid",
                           "JOHN SMITH");
    // A second statement for the same party gets a numbered name instead of replacing the first,
    // so this name holds only because the print above came before it.
    const QString fullPdf = QDir(UserDocumentsFolder).filePath("Statement Beta Trading (2).pdf");
    // Stops the test if the text is missing or lacks the heading, since the overlap check below
    // would find nothing wrong in an empty page.
    ASSERT_TRUE(pdfText(fullPdf).contains("Balance Amount")) << pdfText(fullPdf).toStdString();
    EXPECT_EQ(overlappingWords(fullPdf).join(" | ").toStdString(), "");
}

// The ageing in detail heads each party with its credit limit as an amount and its period, a party with
// none set printing them as 0.
TEST_F(StatementTest, AgeingInDetailHeadsEachPartyWithItsLimit) {
    struct Case {
        const char *what, *update, *heading;
    };
    // The order matters: the first case updates the party row and the second deletes it. The name
    // is expected even then, as the account itself was created with it.
    const Case cases[] = {
        {"a limit", "UPDATE PARTYMAS SET CLIMIT = 5000, CR_PERIOD = 30 WHERE AC_CODE = :A",
         "BETA TRADING Credit Limit: 5,000.000 Credit Period: 30"},
        {"no party row", "DELETE FROM PARTYMAS WHERE AC_CODE = :A",
         "BETA TRADING Credit Limit: 0.000 Credit Period: 0"},
    };
    TStatementPrinter printer;
    StatementLayoutOptions lo;
    lo.saveReport = true;  // to a PDF, and previewed
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DbTransaction tr(AcctDataConnection(), {DbIsolation::Snapshot, false});
        {
            // The inner block ends the statement before the same transaction goes on to read the
            // ageing, which already sees the change.
            DbStatement st(tr, QLatin1String(c.update));
            st.setParam(QStringLiteral("A"), kBeta);
            st.execute();
        }
        FillSelectedAccounts(tr, {kBeta});
        AgeingAsOnOptions o;
        o.asOn = T3;
        const QList<AgeingDetailRow> rows = AgeingDetailAsOn(tr, o);
        // Committed before printing, because the printer is not handed this transaction and would
        // not see changes still pending in it.
        tr.commit();
        printer.PrintAgeingDetailAsOn(rows, o, "R", lo);
        // simplified() below turns each run of blanks and line breaks into one blank, so the
        // heading matches however the PDF text is spaced.
        const QString text = pdfText(printer.LastFile);
        EXPECT_TRUE(text.simplified().contains(QLatin1String(c.heading))) << c.heading << "\n"
                                                                          << text.toStdString();
    }
}

// Adds one SMTP server shared by the whole suite, started before its first test and deleted after
// its last. Messages stay with the server between tests, so a test has to count from what was
// there when it began.
class StatementMailTest : public StatementTest {
protected:
    static void SetUpTestSuite() { server_ = new LoopbackSmtp; }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    static inline LoopbackSmtp *server_ = nullptr;
};

TEST_F(StatementMailTest, BulkMailSendsEachStatementAndLogsIt) {
    LoopbackSmtp &smtp = *server_;
    ASSERT_GT(smtp.port(), 0);
    // The session is global, so it is reset before the mail fields are set and nothing is carried
    // over from elsewhere. The logon name "mailer" is what the log check below expects as the
    // sender.
    SessionUser = TSessionUser();
    SessionUser.MAILSERVER = "127.0.0.1";
    SessionUser.MAILSERVER_PORT = smtp.port();
    SessionUser.LOGONUSING = "mailer";
    SessionUser.LOGONPASSWORD = "letmein";
    SessionUser.EMAILADDRESS = "accounts@example.invalid";
    SessionUser.USERNAME = "Accounts";
    SessionUser.USE_MAILCLIENT = "N";
    MailSettings.Loaded = true;
    MailSettings.TrustedCertificateFile = smtp.certificate();

    QList<StatementListAccount> accounts;
    {
        DbTransaction tr(AcctDataConnection(), {DbIsolation::Snapshot, true});
        for (const StatementListAccount &a :
             LoadStatementAccounts(tr, ActiveFinYear(), "R", AccountOrder::CodeAsc, QDate(2027, 12, 31)))
            if (a.AC_CODE == kBeta || a.AC_CODE == kGamma || a.AC_CODE == kCustomer)
                accounts << a;
        tr.commit();
    }
    // A copy of the first account whose address has no @. It must count neither as sent nor as
    // failed, which is why the outcome below is 3 and 0 for four accounts.
    StatementListAccount noMail = accounts.value(0);
    noMail.EMAIL = "nobody";
    accounts << noMail;  // passed over
    const StatementOptions so = options(StatementKind::Outstanding, QDate(2027, 12, 31));
    TStatementPrinter printer;
    const QStringList before = smtp.messages();
    // The printer asks for each statement through the callback, by account code, so every
    // customer's is built separately in its own transaction. The subject carries a line break and
    // a "Bcc:" to show that it stays one header.
    const StatementMailOutcome outcome = printer.MailStatements(
        accounts, [&](const QString &ac) { return statement({ac}, so); }, so, {},
        "Outstanding Statement\r\nBcc: evil@example.invalid", "", "",
        StatementMailMessage("", "Test Trading Co"));
    EXPECT_EQ(outcome.sent, 3);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(WaitWindowForm, nullptr);  // the "Sending Emails" window closes with the run
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EMAIL_SENTLOG WHERE REPORT_TYPE = 'Statement' AND STATUS = 'SEND' "
                     "AND SENT_FROM = 'mailer'")
                  .toInt(),
              3);
    // Leaves out the messages that were already on the server before this run.
    const QStringList mailed = smtp.messages().mid(before.size());
    ASSERT_EQ(mailed.size(), 3);
    QStringList names;
    for (const QString &eml : mailed) {
        const QString headers = smtp.headers(eml);
        // Looks for "Bcc:" at the start of a header line; the same letters inside the subject are
        // allowed.
        EXPECT_FALSE(headers.contains(QStringLiteral("\nBcc:"))) << headers.toStdString();
        const auto parts = smtp.attachments(eml);
        ASSERT_EQ(parts.size(), 1);
        EXPECT_EQ(parts[0].first, "Outstanding Statement.pdf");
        EXPECT_TRUE(parts[0].second.contains("OUTSTANDING STATEMENT")) << parts[0].second.toStdString();
        // Collects the customers named in each attachment. A statement sent twice, or one naming
        // two of them, would give a different list at the end; sorting makes the order of sending
        // irrelevant.
        for (const char *n : {"CUSTOMER A", "BETA TRADING", "GAMMA STORES"})
            if (parts[0].second.contains(QString::fromLatin1(n)))
                names << QString::fromLatin1(n);
        // Beta's contact is JOHN SMITH, so her mail shows whether the general greeting was
        // replaced for the single recipient.
        if (headers.contains("beta@example.invalid")) {
            const QString body = smtp.body(eml);
            EXPECT_TRUE(body.contains("Dear John Smith,")) << body.toStdString();
        }
    }
    names.sort();
    EXPECT_EQ(names.join('|'), "BETA TRADING|CUSTOMER A|GAMMA STORES");
}

}  // namespace
