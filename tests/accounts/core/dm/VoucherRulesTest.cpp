// Voucher header and line rules of the accounts data module on a signed-in company: defaults, the checks
// in their order with their messages, totals and side flips, base amounts, and the allocation guards.
#include "VoucherFixture.h"

#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"
#include "tests/support/CompanyDb.h"

namespace {
const QString kPeriodClosed = QStringLiteral("Period is Closed, Can't create/alter transaction.");
const QString kBank = QStringLiteral("12030003");
const QString kCash = QStringLiteral("12020001");
const QString kExpense = QStringLiteral("52010001");
const QString kExpense2 = QStringLiteral("52010002");
}  // namespace

// Adds vouchers written straight to the tables, past the module's field rules, so a test can begin
// with a saved voucher and load it afterwards.
class VoucherRulesTest : public VoucherTest {
protected:
    // A saved voucher (code, header account and side, lines) written directly, in year 1.
    qint64 postDirect(int code, const QString &account, const QString &side, const QList<TestLine> &lines,
                      QDate date = QDate(2026, 2, 10), int voucherNo = 0) {
        DbTransaction tr(db);
        TestVoucher v;
        v.tranCode = code;
        v.acCode = account;
        v.drCr = side;
        v.voucherDate = date;
        v.voucherNo = voucherNo;
        double n = 0;
        // The header amount balances the lines: a line on the other side adds and one on the
        // header's side subtracts. A C header with a D line of 100 and a C line of 20 gets 80.
        for (const TestLine &line : lines) n += line.drCr != side ? line.amount : -line.amount;
        v.amount = n;
        v.lines = lines;
        const qint64 no = postVoucher(tr, v);
        tr.commit();
        // exec is not given tr, so the new row has to be committed before this statement can reach
        // it.
        exec(
            QStringLiteral("UPDATE TRANHEAD SET CURRENCY_CODE = 'BHD' WHERE TRAN_CODE = :C AND TRAN_NO = :N"),
            {{QStringLiteral("C"), code}, {QStringLiteral("N"), no}});
        return no;
    }
};

// Append alone fills the header, from the control row, the working date and the base currency. The
// working date is held inside the year: 1 June 2025 becomes 1 January 2026, and 1 February 2027
// becomes 31 December 2026.
TEST_F(VoucherRulesTest, NewHeaderDefaults) {
    struct Case {
        int code;
        QDate working, date;
        QVariant account;
        const char *side;
    };
    const Case cases[] = {
        {3, QDate(2026, 3, 10), QDate(2026, 3, 10), kCash, "D"},  // the control row's cash account
        {5, QDate(2026, 3, 10), QDate(2026, 3, 10), QStringLiteral("0"), "D"},  // journals carry no account
        {4, QDate(2025, 6, 1), QDate(2026, 1, 1), QVariant(), "C"},  // working date before the year
        {3, QDate(2027, 2, 1), QDate(2026, 12, 31), kCash, "D"},     // and after it
    };
    for (const Case &c : cases) {
        ScopedMessageAnswerer messages;
        // Set before newVoucher, because the dates are filled in during Append.
        WorkingDate = c.working;
        newVoucher(c.code);
        const std::string label =
            std::to_string(c.code) + " " + c.working.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(hf("VOUCHER_DATE").AsDate(), c.date) << label;
        EXPECT_EQ(hf("DUE_DATE").AsDate(), c.date) << label;
        // Compared as variants, so the missing account of code 4 stays distinct from the "0" of a
        // journal.
        EXPECT_EQ(hf("AC_CODE").Value(), c.account) << label;
        EXPECT_EQ(hf("DR_CR").AsString(), QLatin1String(c.side)) << label;
        EXPECT_EQ(hf("TRAN_CODE").AsInteger(), c.code);
        EXPECT_GT(hf("TRAN_NO").AsInteger(), 0);
        EXPECT_EQ(hf("FIN_YR_CODE").AsInteger(), 1);
        // A first number proposed for a code without vouchers; the number that is kept is claimed
        // in save().
        EXPECT_EQ(hf("VOUCHER_NO").AsInteger(), 1);
        EXPECT_EQ(hf("CURRENCY_CODE").AsString(), QStringLiteral("BHD"));
        EXPECT_EQ(hf("CONV_RATE").AsFloat(), 1.0);
        EXPECT_EQ(hf("TRAN_STATUS").AsString(), QStringLiteral("A"));
        EXPECT_EQ(hf("MODULECODE").AsString(), QStringLiteral("A"));
        EXPECT_EQ(hf("TAX_INCLUSIVE").AsString(), QStringLiteral("N"));
        EXPECT_EQ(hf("USER_ID").AsString(), CurrentUserID);
        EXPECT_EQ(hf("VERIFIED").AsString(), QStringLiteral("N"));
        // The date the program gives a new voucher, after the working date or not, warns of nothing:
        // a warning is for a date the user gives.
        EXPECT_FALSE(messages.texts().contains(QStringLiteral("Check Date, You entered a future date !")))
            << label;
        h().Cancel();
    }
    WorkingDate = QDate(2026, 3, 10);

    exec(QStringLiteral("UPDATE TRANCTRL SET DEF_HEADER_ACCODE = '99999999' WHERE TRAN_CODE = 3"));
    newVoucher(3);
    EXPECT_TRUE(hf("AC_CODE").IsNull());  // a default account missing from the chart is not taken
    h().Cancel();

    // The first Append checks the text and the second the type. errorOf catches MolvoError, so the
    // access error has to be one as well.
    CanAdd = false;
    EXPECT_EQ(errorOf([&] { h().Append(); }), NewAccessDeniedMessage);
    EXPECT_THROW(h().Append(), UMAccessError);
    CanAdd = true;
    // Period 3 is March, the month of the working date, so a new voucher would fall into a closed
    // month.
    exec(QStringLiteral("UPDATE PERIODS SET CLOSED = 1 WHERE FIN_YR_CODE = 1 AND PERIOD = 3"));
    EXPECT_EQ(errorOf([&] { h().Append(); }), kPeriodClosed);
    // A refused Append must not leave a half-open insert behind.
    EXPECT_EQ(h().State(), DataSetState::Browse);
}

TEST_F(VoucherRulesTest, SavedVoucherRefusesEditsInThisOrder) {
    struct Case {
        const char *label;
        QString setup;  // applied to the voucher (:N its TRAN_NO)
        QString pkg;
        QString message;
    };
    // An empty message stands for an edit that is allowed. The first case is both cancelled and in
    // a closed month, and the closed month is the one reported; the second moves the date to 2025,
    // where no period is found.
    const Case cases[] = {
        {"closed before cancelled",
         QStringLiteral("UPDATE TRANHEAD SET TRAN_STATUS = 'C' WHERE TRAN_NO = :N; "
                        "UPDATE PERIODS SET CLOSED = 1 WHERE FIN_YR_CODE = 1 AND PERIOD = 2"),
         QStringLiteral("AC"), kPeriodClosed},
        {"no period", QStringLiteral("UPDATE TRANHEAD SET VOUCHER_DATE = '2025-05-05' WHERE TRAN_NO = :N"),
         QStringLiteral("AC"), QStringLiteral("Cannot locate period.")},
        {"cancelled", QStringLiteral("UPDATE TRANHEAD SET TRAN_STATUS = 'C' WHERE TRAN_NO = :N"),
         QStringLiteral("AC"), QStringLiteral("Cannot make changes in cancelled transaction.")},
        {"inventory", QStringLiteral("UPDATE TRANHEAD SET MODULECODE = 'I' WHERE TRAN_NO = :N"),
         QStringLiteral("AC"),
         QStringLiteral("This transaction can be edited only through Inventory module")},
        {"shipping", QStringLiteral("UPDATE TRANHEAD SET MODULECODE = 'S' WHERE TRAN_NO = :N"),
         QStringLiteral("AC"), QStringLiteral("This transaction can be edited only through Shipping module")},
        {"shipping in its package", QStringLiteral("UPDATE TRANHEAD SET MODULECODE = 'S' WHERE TRAN_NO = :N"),
         QStringLiteral("SP"), QString()},
        {"real estate", QStringLiteral("UPDATE TRANHEAD SET MODULECODE = 'R' WHERE TRAN_NO = :N"),
         QStringLiteral("AC"),
         QStringLiteral("This transaction can be edited only through RealEstate module")},
    };
    for (const Case &c : cases) {
        // The first case closes February, the month postDirect dates these vouchers in. Left
        // closed, it would hide the reason each later case is about.
        exec(QStringLiteral("UPDATE PERIODS SET CLOSED = 0"));
        const qint64 no =
            postDirect(4, kBank, QStringLiteral("C"), {TestLine{kExpense, 10, QStringLiteral("D")}});
        // Each exec runs one statement, so the setup is split at the semicolons. TRAN_NO is bound
        // only where the statement has :N, which the period update does not.
        for (const QString &sql : c.setup.split(QStringLiteral("; ")))
            exec(sql, sql.contains(QStringLiteral(":N")) ? QVariantHash{{QStringLiteral("N"), no}}
                                                         : QVariantHash{});
        CurrentPkgCode = c.pkg;
        loadVoucher(4, no);
        EXPECT_EQ(errorOf([&] { h().Edit(); }), c.message) << c.label;
        // The state shows that the refusal came before the edit began: Browse after a message,
        // Edit when there was none.
        EXPECT_EQ(h().State(), c.message.isEmpty() ? DataSetState::Edit : DataSetState::Browse) << c.label;
        h().Cancel();
    }
    CurrentPkgCode = QStringLiteral("AC");

    // Edit start keeps the values the transaction log compares against.
    const qint64 no =
        postDirect(4, kBank, QStringLiteral("C"), {TestLine{kExpense, 25, QStringLiteral("D")}});
    loadVoucher(4, no);
    h().Edit();
    EXPECT_EQ(LogPrevAcCode, kBank);
    EXPECT_EQ(LogPrevVoucherDate.date(), QDate(2026, 2, 10));
    // postDirect worked this out from the single D line of 25 against the C header.
    EXPECT_EQ(LogPrevAmount, Currency(25));
    EXPECT_EQ(dm->PrevHAcCode(), kBank);
}

// A refused value throws out of the setter and leaves both the old value and the Insert state, so
// the header can be corrected and carried on.
TEST_F(VoucherRulesTest, HeaderFieldChecksKeepTheOldValue) {
    addParty(QStringLiteral("12010001"), QStringLiteral("Y"));
    exec(QStringLiteral("UPDATE ACMASTER SET CURRENCY_CODE = 'BHD' WHERE AC_CODE = '12030001'"));
    // A closed sheet covers all of March for 12030001. The new header is dated 10 March, so it
    // falls inside.
    exec(
        QStringLiteral("INSERT INTO BANKSTHDR (ID, SHEET_NO, FROM_DATE, TO_DATE, AC_CODE, TRAN_STATUS) "
                       "VALUES (1, 1, '2026-03-01', '2026-03-31', '12030001', 'C')"));
    // Period 5 is May. 5 May 2026 is inside the year and meets this closed month, while 5 January
    // 2027 is refused for the year itself.
    exec(QStringLiteral("UPDATE PERIODS SET CLOSED = 1 WHERE FIN_YR_CODE = 1 AND PERIOD = 5"));
    struct Case {
        const char *field;
        QVariant value;
        QString message;
    };
    const Case cases[] = {
        {"VOUCHER_DATE", QDateTime(QDate(2027, 1, 5), QTime(0, 0)),
         QStringLiteral("Date is outside the active financial year.")},
        {"VOUCHER_DATE", QDateTime(QDate(2026, 5, 5), QTime(0, 0)), kPeriodClosed},
        {"AC_CODE", QStringLiteral("99999999"), QStringLiteral("A/c Code not found.")},
        {"AC_CODE", QStringLiteral("12010001"), QStringLiteral("Cannot make transactions for this account.")},
        {"AC_CODE", QStringLiteral("12030001"),
         QStringLiteral("Reconcilation already done and closed for this account for this month")},
        {"DISC_AMOUNT", -1.0, QStringLiteral("Discount should be greater than zero")},
    };
    newVoucher(4);
    // A valid account first, so the refused ones have something to fall back to.
    hf("AC_CODE").SetAsString(kBank);
    for (const Case &c : cases) {
        const QVariant before = hf(c.field).Value();
        EXPECT_EQ(errorOf([&] { hf(c.field).SetValue(c.value); }), c.message) << c.field;
        EXPECT_EQ(hf(c.field).Value(), before) << c.field;
        EXPECT_EQ(h().State(), DataSetState::Insert);
    }
    // The same bank account in an open month is taken; a discount of 0 is no negative discount.
    hf("VOUCHER_DATE").SetAsDateTime(QDateTime(QDate(2026, 2, 2), QTime(0, 0)));
    // The date was moved to 2 February first, before the sheet begins. With the date still in
    // March this account would be refused, as in the list above.
    hf("AC_CODE").SetAsString(QStringLiteral("12030001"));
    hf("DISC_AMOUNT").SetAsFloat(0);
    EXPECT_EQ(hf("AC_CODE").AsString(), QStringLiteral("12030001"));
}

// A month locked in the monthly bank reconciliation takes no entry on the bank dated in it: not as the
// header's account, not by a date moved into it, not on a line. The open month after it takes them.
TEST_F(VoucherRulesTest, ALockedBankReconciliationMonthTakesNoEntry) {
    // Each text supplies the first day, last day, RECON_ID and STATUS: March is locked with C and
    // April is open with O.
    for (const char *month : {"'2026-03-01', '2026-03-31', 1, 'C'", "'2026-04-01', '2026-04-30', 2, 'O'"})
        exec(QStringLiteral("INSERT INTO BANKBALANCE (AC_CODE, PERIOD_FROM, PERIOD_TO, RECON_ID, STATUS) "
                            "VALUES ('12030003', %1)")
                 .arg(QLatin1String(month)));
    const QString closed =
        QStringLiteral("Reconcilation already done and closed for this account for this month");
    const QDateTime march(QDate(2026, 3, 10), QTime(0, 0)), april(QDate(2026, 4, 10), QTime(0, 0));
    WorkingDate = QDate(2026, 6, 30);  // neither date is in the future
    newVoucher(4);
    hf("VOUCHER_DATE").SetAsDateTime(march);
    // With the date already in March, the account setter makes the check. Further down the date
    // setter makes it, with the bank already chosen.
    EXPECT_EQ(errorOf([&] { hf("AC_CODE").SetAsString(kBank); }), closed);
    hf("VOUCHER_DATE").SetAsDateTime(april);
    EXPECT_EQ(errorOf([&] { hf("AC_CODE").SetAsString(kBank); }), QString());
    // Only the end is compared, which leaves room for text in front of the shared sentence.
    EXPECT_TRUE(errorOf([&] { hf("VOUCHER_DATE").SetAsDateTime(march); }).endsWith(closed));
    EXPECT_EQ(hf("VOUCHER_DATE").AsDateTime(), april);
    h().Cancel();

    // A journal header carries no bank account of its own, so the refusal here can only come from
    // the line.
    newVoucher(5);
    hf("VOUCHER_DATE").SetAsDateTime(march);
    l().Append();
    EXPECT_EQ(errorOf([&] { lf("AC_CODE").SetAsString(kBank); }), closed);
    l().Cancel();
    h().Cancel();

    // A month locked, or a statement sheet closed, after the bank was taken in it is refused from the next
    // entry on: the checks read what was committed since, not what they read first.
    const QDateTime may(QDate(2026, 5, 10), QTime(0, 0));
    // The first round takes the bank in April and May and makes the module check both months while
    // they are open. An answer kept from this round would wrongly let the second round through.
    newVoucher(5);
    for (const QDateTime &date : {april, may}) {
        hf("VOUCHER_DATE").SetAsDateTime(date);
        l().Append();
        EXPECT_EQ(errorOf([&] { lf("AC_CODE").SetAsString(kBank); }), QString())
            << qPrintable(date.toString());
        l().Cancel();
    }
    // April is locked in BANKBALANCE and May through a closed sheet in BANKSTHDR, so both sources
    // have to be read again, with the same voucher still being entered.
    exec(QStringLiteral("UPDATE BANKBALANCE SET STATUS = 'C' WHERE AC_CODE = '12030003' AND RECON_ID = 2"));
    exec(
        QStringLiteral("INSERT INTO BANKSTHDR (ID, SHEET_NO, FROM_DATE, TO_DATE, AC_CODE, TRAN_STATUS) "
                       "VALUES (1, 1, '2026-05-01', '2026-05-31', '12030003', 'C')"));
    for (const QDateTime &date : {april, may}) {
        hf("VOUCHER_DATE").SetAsDateTime(date);
        l().Append();
        EXPECT_EQ(errorOf([&] { lf("AC_CODE").SetAsString(kBank); }), closed) << qPrintable(date.toString());
        l().Cancel();
    }
    h().Cancel();
}

// An account created elsewhere (another screen, another workstation) after this session read its account
// list is taken on the header and on a line at once, not refused until the program starts again.
TEST_F(VoucherRulesTest, AccountCreatedAfterTheListWasReadIsTaken) {
    newVoucher(4);
    // The list has to be open before the inserts; opened afterwards, it would hold the new
    // accounts anyway and the test would show nothing.
    ASSERT_TRUE(dm->cdsAcmasterL.Active());
    // Written by SQL without a word to the module. The parent is the first four digits of the
    // code, so 1203 and 5201.
    for (const char *code : {"12030077", "52010077"})
        exec(
            QStringLiteral("INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE, BILL_ALLOCATION, MAX_LIMIT, "
                           "ACTIVEACC) VALUES (:C, :N, :P, 'N', 'N', 1)"),
            {{QStringLiteral("C"), QLatin1String(code)},
             {QStringLiteral("N"), QStringLiteral("NEW ") + QLatin1String(code)},
             {QStringLiteral("P"), QString::fromLatin1(code).left(4)}});
    EXPECT_EQ(errorOf([&] { hf("AC_CODE").SetAsString(QStringLiteral("12030077")); }), QString());
    EXPECT_EQ(hf("AC_CODE").AsString(), QStringLiteral("12030077"));
    l().Append();
    EXPECT_EQ(errorOf([&] { lf("AC_CODE").SetAsString(QStringLiteral("52010077")); }), QString());
    EXPECT_EQ(lf("AC_CODE").AsString(), QStringLiteral("52010077"));
    // A code that is nowhere is still refused after the list was read again.
    EXPECT_EQ(errorOf([&] { lf("AC_CODE").SetAsString(QStringLiteral("52019999")); }),
              QStringLiteral("A/c Code does not exist."));
    // The refused code leaves the account that was taken just before.
    EXPECT_EQ(lf("AC_CODE").AsString(), QStringLiteral("52010077"));
}

TEST_F(VoucherRulesTest, PartyTermsAndCreditLimitWarning) {
    // A limit of 50 and 30 days of credit. The invoice of 80 posted next puts the account above
    // its limit before a new voucher is entered.
    addParty(QStringLiteral("12010002"), QStringLiteral("N"), 50, 30, QStringLiteral("BHD"));
    postDirect(1, QStringLiteral("12010002"), QStringLiteral("D"),
               {TestLine{QStringLiteral("41010001"), 80}});
    struct Case {
        int code;
        QDate dueAfterDateChange;
    };
    // Code 1 keeps the due date worked out from the credit days when the voucher date moves, while
    // under code 3 the due date goes with the voucher date to 15 March.
    for (const Case &c : {Case{1, QDate(2026, 4, 9)}, Case{3, QDate(2026, 3, 15)}}) {
        ScopedMessageAnswerer messages;
        newVoucher(c.code);
        hf("AC_CODE").SetAsString(QStringLiteral("12010002"));
        EXPECT_EQ(hf("TRAN_TYPE_ID").AsInteger(), 30);
        EXPECT_EQ(hf("DUE_DATE").AsDate(), QDate(2026, 4, 9)) << c.code;  // 10 March + 30 days
        // The whole list is compared, so a second warning for the same account would fail here.
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Credit Limit exceeds for this Customer.")});
        EXPECT_EQ(messages.messages().first().type, mtWarning);
        hf("VOUCHER_DATE").SetAsDateTime(QDateTime(QDate(2026, 3, 15), QTime(0, 0)));
        EXPECT_EQ(hf("DUE_DATE").AsDate(), c.dueAfterDateChange) << c.code;
        h().Cancel();
    }
}

// The net of the lines sets the header's amount. When it falls on the header's own side, the
// header takes the positive figure and moves to the other side, so that header and lines still
// balance.
TEST_F(VoucherRulesTest, TotalsFlipTheSideWhenTheLinesOutweighTheHeader) {
    struct Line {
        const char *side;
        double amount;
    };
    struct Case {
        int code;
        QList<Line> lines;
        double fc;
        const char *side;
    };
    // Case one nets 300 less 200 to 100 on C. In case two all 300 lie on the header's own side, so
    // it moves to D. In case three 70 less 20 leaves 50 on D.
    const Case cases[] = {
        {4, {{"C", 100}, {"C", 100}, {"D", 300}}, 100, "C"},
        {4, {{"C", 100}, {"C", 100}, {"C", 100}}, 300, "D"},
        {3, {{"C", 70}, {"D", 20}}, 50, "D"},  // receipts sum the lines' FC_AMOUNT
        {23, {{"D", 70}}, 0, "C"},             // codes outside both lists leave the amount at 0
    };
    for (const Case &c : cases) {
        newVoucher(c.code);
        hf("AC_CODE").SetAsString(kBank);
        const QStringList accounts{kExpense, kExpense2, QStringLiteral("52010003")};
        for (int i = 0; i < c.lines.size(); ++i)
            addLine(accounts[i], c.lines[i].amount, QLatin1String(c.lines[i].side));
        EXPECT_EQ(hf("FC_AMOUNT").AsFloat(), c.fc) << c.code;
        EXPECT_EQ(hf("AMOUNT").AsFloat(), c.fc) << c.code;
        EXPECT_EQ(hf("DR_CR").AsString(), QLatin1String(c.side)) << c.code;
        const qint64 no = save();
        // Code 23 keeps a header of 0 against a line of 70, so its rows cannot balance.
        if (c.code != 23) {
            EXPECT_NEAR(imbalance(c.code, no), 0, 1e-9) << c.code;
        }
    }

    // Journals keep their debit and credit totals on the header.
    newVoucher(5);
    // Debit and credit need not agree while a journal is being entered: 100 and 60 are kept apart
    // and not netted.
    addLine(kExpense, 100, QStringLiteral("D"));
    addLine(kExpense2, 60, QStringLiteral("C"));
    EXPECT_EQ(hf("JVDRTOTAL").AsCurrency(), Currency(100));
    EXPECT_EQ(hf("JVCRTOTAL").AsCurrency(), Currency(60));
}

TEST_F(VoucherRulesTest, CalculatedHeaderTotals) {
    newVoucher(4);
    // With 115 and a tax of 15, the total without tax is 115 - 15 = 100. netfc is 115 + 15 = 130
    // while the tax comes on top, and 115 once TAX_INCLUSIVE says the amount already holds it.
    hf("FC_AMOUNT").SetAsFloat(115);
    hf("TAX_AMOUNT").SetAsFloat(15);
    EXPECT_EQ(hf("total_excl_tax").AsCurrency(), Currency(100));
    EXPECT_EQ(hf("TOTAL").AsCurrency(), Currency(115));
    EXPECT_EQ(hf("netfc").AsCurrency(), Currency(130));
    hf("TAX_INCLUSIVE").SetAsString(QStringLiteral("Y"));
    EXPECT_EQ(hf("netfc").AsCurrency(), Currency(115));
    EXPECT_EQ(hf("NETDISCDRCR").AsString(),
              QStringLiteral("D"));  // the discount lies opposite the "C" header
    EXPECT_EQ(hf("TOTDRCR").AsString(), QStringLiteral("C"));
    // Foreign figures go to two decimals here and the base amount to three: 15.004 counts as
    // 15.00, and 100 x 0.333333 gives 33.333.
    hf("CURRENCY_CODE").SetAsString(QStringLiteral("USD"));
    hf("CONV_RATE").SetAsFloat(0.333333);
    hf("DISC_FC_AMOUNT").SetAsFloat(15.004);
    EXPECT_EQ(hf("TOTALFC").AsCurrency(), Currency(100));  // 115.00 - 15.00 at two decimals
    EXPECT_EQ(hf("TOTAL").AsCurrency(), Currency::fromDouble(33.333));
    hf("MODULECODE").SetAsString(QStringLiteral("I"));
    EXPECT_EQ(hf("ModuleDesc").AsString(), QStringLiteral("Inventory Posting"));
}

// A new rate has to reach both lines before they are added up. With the second line still at its
// old 185.461 the header would become 367.300 + 185.461 = 552.761 and not 552.787.
TEST_F(VoucherRulesTest, RateChangeRecomputesEveryLineBeforeTheTotals) {
    newVoucher(4);
    hf("AC_CODE").SetAsString(kBank);
    hf("CURRENCY_CODE").SetAsString(QStringLiteral("USD"));
    hf("CONV_RATE").SetAsFloat(3.6725);
    addLine(kExpense, 100, QStringLiteral("D"));
    addLine(kExpense2, 50.5, QStringLiteral("D"));
    const qint64 no = save();
    EXPECT_NEAR(imbalance(4, no), 0, 1e-9);
    EXPECT_EQ(hf("AMOUNT").AsFloat(), 552.711);  // 3.6725 x 150.50 at three decimals

    loadVoucher(4, no);
    h().Edit();
    hf("CONV_RATE").SetAsFloat(3.6730);
    h().Post();
    QList<double> amounts;
    for (l().First(); !l().Eof(); l().Next()) amounts << lf("AMOUNT").AsFloat();
    // 50.5 x 3.673 = 185.4865, which goes up to 185.487 at three decimals.
    EXPECT_EQ(amounts, (QList<double>{367.3, 185.487}));
    EXPECT_EQ(hf("AMOUNT").AsFloat(), 552.787);
    // The header is no longer in Insert, so save writes the changes under the existing voucher
    // number.
    save();
    EXPECT_NEAR(imbalance(4, no), 0, 1e-9);
    EXPECT_NEAR(balanceTotal(), 0, 1e-9);
}

// The reference check compared the vouchers of every code and left out another year's voucher of the
// same number.
TEST_F(VoucherRulesTest, ReferenceNumberIsUniquePerCodeAndAccountAcrossYears) {
    addParty(QStringLiteral("21010001"));
    addParty(QStringLiteral("21010002"));
    // Two purchases from the same supplier, numbers 4 and 1. The updates below give each its own
    // reference and move the second to year 0, though its date stays in 2026.
    const qint64 thisYear =
        postDirect(2, QStringLiteral("21010001"), QStringLiteral("C"),
                   {TestLine{QStringLiteral("52010001"), 40, QStringLiteral("D")}}, QDate(2026, 2, 3), 4);
    const qint64 lastYear =
        postDirect(2, QStringLiteral("21010001"), QStringLiteral("C"),
                   {TestLine{QStringLiteral("52010001"), 40, QStringLiteral("D")}}, QDate(2026, 2, 3), 1);
    exec(QStringLiteral("UPDATE TRANHEAD SET REF_DOC_NO = 'INV-7' WHERE TRAN_NO = :N"),
         {{QStringLiteral("N"), thisYear}});
    exec(QStringLiteral("UPDATE TRANHEAD SET REF_DOC_NO = 'OLD-1', FIN_YR_CODE = 0 WHERE TRAN_NO = :N"),
         {{QStringLiteral("N"), lastYear}});
    // Code 10 gets the unique flag too, so its case passes because the codes differ and not
    // because the check is off.
    exec(QStringLiteral("UPDATE TRANCTRL SET UFLD1UNIQUE = 1 WHERE TRAN_CODE = 10"));
    struct Case {
        int code;
        const char *account;
        const char *ref;
        bool refused;
    };
    // Blanks around the reference do not count: " INV-7 " is refused just like INV-7.
    const Case cases[] = {
        {2, "21010001", "INV-7", true},   {2, "21010001", " INV-7 ", true},
        {2, "21010001", "OLD-1", true},    // an earlier year's purchase with the same number counts
        {2, "21010002", "INV-7", false},   // another supplier's invoice number
        {10, "21010001", "INV-7", false},  // a debit note may quote the purchase it returns
        {4, "21010001", "INV-7", false},   // codes without the unique flag never refuse
    };
    for (const Case &c : cases) {
        ScopedMessageAnswerer messages;
        newVoucher(c.code);
        hf("AC_CODE").SetAsString(QLatin1String(c.account));
        const std::string label = std::to_string(c.code) + c.account + c.ref;
        if (c.refused) {
            // The text goes to a message box and the exception only stops the setter, so the
            // wording is read from the answerer and not with errorOf.
            EXPECT_THROW(hf("REF_DOC_NO").SetAsString(QLatin1String(c.ref)), SilentAbort) << label;
            ASSERT_EQ(messages.messages().size(), 1) << label;
            EXPECT_EQ(messages.messages().first().type, mtError);
            // Only the start is fixed here, since the rest names the voucher that was found; the
            // whole text is checked once after the loop.
            EXPECT_TRUE(messages.texts().first().startsWith(
                QStringLiteral("This Voucher is already entered\n\rVoucher No : ")))
                << label;
            EXPECT_TRUE(hf("REF_DOC_NO").IsNull()) << label;
        } else {
            EXPECT_NO_THROW(hf("REF_DOC_NO").SetAsString(QLatin1String(c.ref))) << label;
            EXPECT_TRUE(messages.messages().isEmpty()) << label;
        }
        h().Cancel();
    }
    ScopedMessageAnswerer messages;
    newVoucher(2);
    hf("AC_CODE").SetAsString(QStringLiteral("21010001"));
    // Voucher 4 of 3 February holds INV-7. The expected date is written with the program's own
    // short format, so the comparison follows the locale in use.
    EXPECT_THROW(hf("REF_DOC_NO").SetAsString(QStringLiteral("INV-7")), SilentAbort);
    EXPECT_EQ(messages.texts().first(),
              QStringLiteral("This Voucher is already entered\n\rVoucher No : 4  Date : %1")
                  .arg(QDate(2026, 2, 3).toString(QtShortDateFormat())));
}

// The limit is the order's AMOUNT less its DISC_AMOUNT, 520 - 20 = 500, and an amount equal to it
// passes. The check runs when the header is posted, once the lines have given it its amount.
TEST_F(VoucherRulesTest, PurchaseAboveItsOrderIsRefused) {
    // Order 55 of the voucher's year, and an earlier year's order 55 that does not raise its limit.
    exec(
        QStringLiteral("INSERT INTO I_POMAS (POKEY, FIN_YR_CODE, PONO, AMOUNT, DISC_AMOUNT) "
                       "VALUES (1, 1, 55, 520, 20)"));
    exec(
        QStringLiteral("INSERT INTO I_POMAS (POKEY, FIN_YR_CODE, PONO, AMOUNT, DISC_AMOUNT) "
                       "VALUES (2, 0, 55, 1000, 0)"));
    exec(
        QStringLiteral("INSERT INTO I_POMAS (POKEY, FIN_YR_CODE, PONO, AMOUNT, DISC_AMOUNT) "
                       "VALUES (3, 0, 57, 900, 0)"));
    addParty(QStringLiteral("21010001"));
    struct Case {
        const char *edition, *order;
        double amount;
        QString message;
    };
    const QList<Case> cases = {
        {"MOLVOI", "55", 600, QStringLiteral("Amount more than LPO Amount (500)")},
        {"MOLVOI", "55", 500, QString()},
        {"MOLVOI", "56", 600, QString()},  // no such order: nothing to exceed
        {"MOLVOI", "57", 600, QString()},  // only an earlier year has the number
        {"MOLVOA", "55", 600, QString()},  // an edition without purchase orders
    };
    const QString edition = CurrentProgCode;
    for (const Case &c : cases) {
        CurrentProgCode = QLatin1String(c.edition);
        newVoucher(2);
        hf("AC_CODE").SetAsString(QStringLiteral("21010001"));
        hf("DOC_CR_REF").SetAsString(QLatin1String(c.order));  // under the caption "LPO #"
        addLine(kExpense, c.amount, QStringLiteral("D"));
        EXPECT_EQ(errorOf([&] { h().Post(); }), c.message) << c.edition << c.order << c.amount;
        h().Cancel();
    }
    // CurrentProgCode is global and outlives the test, so the edition found at the start is put
    // back.
    CurrentProgCode = edition;
}

TEST_F(VoucherRulesTest, AllocatedVouchersRefuseChanges) {
    addParty(QStringLiteral("12010001"));
    addParty(QStringLiteral("21010001"));
    // A receipt from the customer, allocated by two payments (PV 12 and 15) against its header.
    const qint64 receipt = postDirect(3, QStringLiteral("12010001"), QStringLiteral("C"),
                                      {TestLine{kCash, 90, QStringLiteral("D")}});
    {
        DbTransaction tr(db);
        // The payments get TRAN_NO 5012 and 5015 and each applies 10 to the receipt. Both must be
        // named in the refusal.
        for (int no : {12, 15}) {
            TestVoucher v;
            v.tranCode = 4;
            v.tranNo = 5000 + no;
            v.voucherNo = no;
            v.acCode = kBank;
            v.drCr = QStringLiteral("C");
            postVoucher(tr, v);
            allocate(tr, 4, 5000 + no, 1, 3, receipt, 997, QStringLiteral("12010001"), 10, 10);
        }
        tr.commit();
    }
    const QString list =
        QStringLiteral("Cannot Edit !\rRemove Allocation and proceed.\rPV  12\r\nPV  15\r\n");
    // Called directly first, then reached through the rate field, which must give the same list
    // and keep the rate at 1.
    EXPECT_EQ(errorOf([&] { dm->IsAllocated(QStringLiteral("12010001"), 3, qint32(receipt)); }), list);
    loadVoucher(3, receipt);
    h().Edit();
    EXPECT_EQ(errorOf([&] { hf("CONV_RATE").SetAsFloat(1.5); }), list);
    EXPECT_EQ(hf("CONV_RATE").AsFloat(), 1.0);
    h().Cancel();

    // A payment whose line is allocated against an invoice: the line's party, side, amount and the line
    // itself stay, and the voucher cannot be cancelled.
    const qint64 invoice = postDirect(2, QStringLiteral("21010001"), QStringLiteral("C"),
                                      {TestLine{kExpense, 100, QStringLiteral("D")}});
    const qint64 payment = postDirect(4, kBank, QStringLiteral("C"),
                                      {TestLine{QStringLiteral("21010001"), 80, QStringLiteral("D")}});
    {
        DbTransaction tr(db);
        // 60 of the payment's 80 are applied, which makes 60 the lowest amount the line may take.
        allocate(tr, 4, payment, 1, 2, invoice, 998, QStringLiteral("21010001"), 60, 60);
        tr.commit();
    }
    loadVoucher(4, payment);
    l().First();
    l().Edit();
    EXPECT_EQ(errorOf([&] { lf("AC_CODE").SetAsString(kExpense2); }),
              QStringLiteral(
                  "This Voucher is already allocated! Before changing the party you should unallocate that "
                  "amount from previous party."));
    EXPECT_EQ(errorOf([&] { lf("DR_CR").SetAsString(QStringLiteral("C")); }),
              QStringLiteral("Cannot change! this amount is already allocated."));
    EXPECT_EQ(errorOf([&] { lf("FC_AMOUNT").SetAsFloat(59); }),
              QStringLiteral("Cannot Accept this amount.\rMore amount is allocated."));
    lf("FC_AMOUNT").SetAsFloat(60);  // down to what was applied
    // Ends the edit and brings the line back to 80, so the delete is tried on the line as it was
    // saved.
    l().Cancel();
    EXPECT_EQ(errorOf([&] { l().Delete(); }),
              QStringLiteral("Cannot Cancel this transaction.\rSome amount is allocated."));
    EXPECT_EQ(l().RecordCount(), 1);
    // The allocation of a single line is enough to stop the cancelling of the whole voucher.
    EXPECT_EQ(errorOf([&] { dm->TranHdrCancel(); }),
              QStringLiteral("Cannot Cancel this transaction.\rSome amount is allocated."));
    h().Cancel();

    // The invoice itself: its header amount cannot fall below what was applied, and it cannot be cancelled.
    loadVoucher(2, invoice);
    h().Edit();
    // The same 60 seen from the other end: the invoice of 100 has 60 applied to it, so 59 is too
    // little.
    EXPECT_EQ(errorOf([&] { hf("FC_AMOUNT").SetAsFloat(59); }),
              QStringLiteral("Cannot Accept this amount.\rSome amount is allocated."));
    EXPECT_EQ(errorOf([&] { dm->TranHdrCancel(); }),
              QStringLiteral("Cannot Cancel this transaction.\rSome amount is allocated."));
    h().Cancel();

    // Without allocations a voucher is cancelled and counts nothing any more.
    const qint64 free =
        postDirect(4, kBank, QStringLiteral("C"), {TestLine{kExpense, 30, QStringLiteral("D")}});
    loadVoucher(4, free);
    // The status is looked up in the table only after save(), which writes the cancelled header.
    dm->TranHdrCancel();
    save();
    EXPECT_EQ(scalar(QStringLiteral("SELECT TRAN_STATUS FROM TRANHEAD WHERE TRAN_CODE = 4 AND TRAN_NO = :N"),
                     {{QStringLiteral("N"), free}})
                  .toString(),
              QStringLiteral("C"));
    // balanceTotal is used and not imbalance, whose query leaves out a cancelled header but still
    // counts its lines.
    EXPECT_NEAR(balanceTotal(), 0, 1e-9);
}

// The header-level limit never refused a line delete: it looked for an open item under the line's serial.
TEST_F(VoucherRulesTest, LineDeleteKeepsWhatWasAllocatedAgainstTheHeader) {
    // An invoice of 150 (two sales lines) with 120 applied against its header's open item.
    addParty(QStringLiteral("12010001"));
    const qint64 invoice =
        postDirect(1, QStringLiteral("12010001"), QStringLiteral("D"),
                   {TestLine{QStringLiteral("41010001"), 100}, TestLine{QStringLiteral("41010002"), 50}});
    const qint64 receipt =
        postDirect(3, kCash, QStringLiteral("D"), {TestLine{QStringLiteral("12010001"), 120}});
    {
        DbTransaction tr(db);
        allocate(tr, 3, receipt, 1, 1, invoice, 999, QStringLiteral("12010001"), 120, 120);
        tr.commit();
    }
    loadVoucher(1, invoice);
    ASSERT_TRUE(l().Locate(QStringLiteral("SERIAL_NO"), 2));
    // Without the line of 50 the invoice would be 100, less than the 120 applied to it.
    EXPECT_EQ(errorOf([&] { l().Delete(); }),
              QStringLiteral("Cannot delete this record, More amount has already been allocated"));
    EXPECT_EQ(l().RecordCount(), 2);
    h().Cancel();
    // Now 100 is applied, exactly what the invoice keeps after the delete, and that is allowed.
    // The voucher is loaded again before the second attempt.
    exec(QStringLiteral("UPDATE BILLALLO SET APPL_AMOUNT = 100, APPL_FC_AMOUNT = 100"));
    loadVoucher(1, invoice);
    ASSERT_TRUE(l().Locate(QStringLiteral("SERIAL_NO"), 2));
    l().Delete();
    // The header total follows the delete at once, before anything is saved.
    EXPECT_EQ(hf("FC_AMOUNT").AsFloat(), 100.0);
}

// Some rules act when a field is set, others when the line is posted. The cases in the list are
// refused by the setter; a missing account, a header account changed later to the line's own, and
// a missing department show only at Post.
TEST_F(VoucherRulesTest, LineChecksInTheirOrder) {
    addParty(QStringLiteral("12010009"), QStringLiteral("Y"));
    exec(QStringLiteral("INSERT INTO DEPT (DEPTCODE, DEPTNAME) VALUES ('SALES', 'Sales')"));
    exec(QStringLiteral("INSERT INTO JOB_DEPT (DEPTCODE, JOB_NO, STATUS) VALUES ('SALES', 'J1', 'O')"));
    exec(QStringLiteral("INSERT INTO JOB_DEPT (DEPTCODE, JOB_NO, STATUS) VALUES ('SALES', 'J2', 'C')"));
    dm->JobDeptL.sds.SetParam(QStringLiteral("STATUS1"), QStringLiteral("O"));
    dm->JobDeptL.sds.SetParam(QStringLiteral("STATUS2"), QStringLiteral("C"));
    // J2 is closed. With both statuses listed it is found and refused as closed; a list of open
    // jobs alone would not hold it.
    dm->fdqJobDeptL.Open();  // a screen that lists open and closed jobs
    struct Case {
        const char *field;
        QVariant value;
        QString message;
    };
    const Case cases[] = {
        {"AC_CODE", kBank, QStringLiteral("Cannot select the same account selected in the header")},
        {"AC_CODE", QStringLiteral("99999999"), QStringLiteral("A/c Code does not exist.")},
        {"AC_CODE", QStringLiteral("12010009"), QStringLiteral("Cannot make transactions for this account.")},
        {"DR_CR", QStringLiteral("X"), QStringLiteral("Invalid Entry")},
        {"FC_AMOUNT", -5.0, QStringLiteral("Cannot accept negative amount")},
        {"DISC_FC_AMOUNT", -1.0, QStringLiteral("Discount less than zero not allowed")},
        {"DISC_FC_AMOUNT", 50.0, QStringLiteral("Cannot accept discount more than amount")},
        {"DISC_PERC", 5000.0, QStringLiteral("A discount is a percentage from 0 to 100: 5000 % is refused.")},
        {"DISC_PERC", -1.0, QStringLiteral("A discount is a percentage from 0 to 100: -1 % is refused.")},
        {"DEPTCODE", QStringLiteral("NOPE"), QStringLiteral("Invalid Department")},
        {"JOB_NO", QStringLiteral("J9"), QStringLiteral("Invalid Job No")},
        {"JOB_NO", QStringLiteral("J2"),
         QStringLiteral("This Job is Closed! Cannot make transactions to this Job")},
    };
    newVoucher(4);
    hf("AC_CODE").SetAsString(kBank);
    l().Append();
    EXPECT_EQ(lf("SERIAL_NO").AsInteger(), 1);
    EXPECT_EQ(lf("DR_CR").AsString(), QStringLiteral("D"));  // opposite the header's default side
    EXPECT_EQ(lf("TAX_CODE").AsString(), QStringLiteral("N/A"));
    EXPECT_EQ(lf("TRAN_TYPE_ID").AsInteger(), 0);
    EXPECT_EQ(errorOf([&] { l().Post(); }), QStringLiteral("Account Code not Selected!"));
    // The list needs these values: a discount of 50 exceeds the amount of 40, and the job cases
    // look under department SALES.
    lf("AC_CODE").SetAsString(kExpense);
    lf("FC_AMOUNT").SetAsFloat(40);
    lf("DEPTCODE").SetAsString(QStringLiteral("SALES"));
    for (const Case &c : cases) {
        const QVariant before = lf(c.field).Value();
        EXPECT_EQ(errorOf([&] { lf(c.field).SetValue(c.value); }), c.message) << c.field;
        // Since each refusal keeps the old value, later cases still meet the account, amount and
        // department set above.
        EXPECT_EQ(lf(c.field).Value(), before) << c.field;
    }
    lf("JOB_NO").SetAsString(QStringLiteral("J1"));
    // The department is the same as before, and the job is emptied all the same.
    lf("DEPTCODE").SetAsString(QStringLiteral("SALES"));  // a department change empties the job
    EXPECT_EQ(lf("JOB_NO").AsString(), QString());

    // Discounts and their percentage follow each other.
    lf("DISC_FC_AMOUNT").SetAsFloat(10);
    // 10 of 40 is 25 per cent.
    EXPECT_EQ(lf("DISC_PERC").AsCurrency(), Currency(25));
    // An amount of 0 leaves nothing to discount, so both discount fields fall to 0.
    lf("FC_AMOUNT").SetAsFloat(0);
    EXPECT_EQ(lf("DISC_FC_AMOUNT").AsFloat(), 0.0);
    EXPECT_EQ(lf("DISC_PERC").AsFloat(), 0.0);
    // With the amount at 0 no percentage can be worked out from the discount, so entering a
    // discount of 0 leaves the typed 7 alone.
    lf("DISC_PERC").SetAsFloat(7);
    lf("DISC_FC_AMOUNT").SetAsFloat(0);
    EXPECT_EQ(lf("DISC_PERC").AsFloat(), 7.0);
    // Cleared before the amount returns, or 7 per cent of 40 would come back as a discount of
    // 2.80.
    lf("DISC_PERC").SetAsFloat(0);
    lf("FC_AMOUNT").SetAsFloat(40);

    // Before post: the header's account, a department where one is required.
    hf("AC_CODE").SetAsString(kExpense);
    // The setter refuses the header's account on a line, but here the header changed afterwards,
    // so Post has to compare the two again.
    EXPECT_EQ(errorOf([&] { l().Post(); }),
              QStringLiteral("You cannot select same account in header and detail!"));
    hf("AC_CODE").SetAsString(kBank);
    DeptMandatory = true;
    lf("DEPTCODE").Clear();
    EXPECT_EQ(errorOf([&] { l().Post(); }), QStringLiteral("Dept Code not Selected!"));
    lf("DEPTCODE").SetAsString(QStringLiteral("SALES"));
    l().Post();
    EXPECT_EQ(lf("AMOUNT").AsFloat(), 40.0);
    const qint64 no = save();

    // Rights: no new line without the add right, no delete of a saved line without the edit right.
    loadVoucher(4, no);
    CanAdd = false;
    EXPECT_EQ(errorOf([&] { l().Append(); }), NewAccessDeniedMessage);
    CanAdd = true;
    CanEdit = false;
    // Taking a line out counts as editing the voucher, so the edit right decides even while
    // CanDelete is on.
    EXPECT_EQ(errorOf([&] { l().Delete(); }), EditAccessDeniedMessage);
    CanEdit = true;
}

TEST_F(VoucherRulesTest, NewLineSerialCountsHiddenGeneratedLines) {
    const qint64 no =
        postDirect(4, kBank, QStringLiteral("C"),
                   {TestLine{kExpense, 10, QStringLiteral("D")}, TestLine{kExpense2, 10, QStringLiteral("D")},
                    TestLine{QStringLiteral("12070003"), 1, QStringLiteral("D")},
                    TestLine{QStringLiteral("12070002"), 1, QStringLiteral("D")}});
    exec(QStringLiteral("UPDATE TRANDET SET TRAN_TYPE_ID = 99 WHERE TRAN_NO = :N AND SERIAL_NO > 2"),
         {{QStringLiteral("N"), no}});
    loadVoucher(4, no);
    EXPECT_EQ(l().RecordCount(), 2);
    l().Append();
    // One above the highest stored serial, 4. Counting the two visible lines would give 3, which a
    // hidden line already has.
    EXPECT_EQ(lf("SERIAL_NO").AsInteger(), 5);
    l().Cancel();
}

TEST_F(VoucherRulesTest, LineTaxAndNetAmount) {
    IsTaxEnabled = true;
    exec(
        QStringLiteral("INSERT INTO TAX (TAX_CODE, TAX_NAME, TAX_PERC, PAC_CODE, RAC_CODE, IS_DEFAULT) "
                       "VALUES ('T5', 'TAX 5', 5, '12070003', '21040001', 'N')"));
    addParty(QStringLiteral("12010001"));
    newVoucher(1);
    hf("AC_CODE").SetAsString(QStringLiteral("12010001"));
    hf("CURRENCY_CODE").SetAsString(QStringLiteral("USD"));
    hf("DISC_PERC").SetAsFloat(10);
    addLine(QStringLiteral("41010001"), 100, QStringLiteral("C"), QStringLiteral("T5"));
    // The header's 10 per cent comes off before tax: 100 - 10 = 90, and 5 per cent of 90 is 4.5.
    // The line's net is 100 + 4.5, without that discount.
    EXPECT_EQ(lf("TAX_AMOUNT").AsCurrency(), Currency::fromDouble(4.5));
    EXPECT_EQ(lf("NET_AMOUNT").AsCurrency(), Currency::fromDouble(104.5));
    EXPECT_EQ(hf("TAX_AMOUNT").AsCurrency(), Currency::fromDouble(4.5));
    // Inventory postings carry no line tax of their own.
    hf("MODULECODE").SetAsString(QStringLiteral("I"));
    l().First();  // the line is calculated again
    EXPECT_EQ(lf("TAX_AMOUNT").AsCurrency(), Currency());
}

TEST_F(VoucherRulesTest, DiscountsFromAPercentageRoundTheirHalfwayFiguresUp) {
    addParty(QStringLiteral("12010001"));
    newVoucher(1);
    hf("AC_CODE").SetAsString(QStringLiteral("12010001"));
    hf("CURRENCY_CODE").SetAsString(QStringLiteral("USD"));
    hf("DISC_PERC").SetAsFloat(14.5);
    addLine(QStringLiteral("41010001"), 1, QStringLiteral("C"));
    // 14.5 per cent of 1 is 0.145, which a double holds slightly below that value, so plain
    // rounding could give 0.14. The expected 0.15 is written as 1500 ten-thousandths.
    EXPECT_EQ(hf("DISC_FC_AMOUNT").AsCurrency(), Currency::fromScaled(1500));  // 0.145
    // The line's discount from its percentage, typed after the amount and kept when the amount changes.
    l().Edit();
    lf("DISC_PERC").SetAsFloat(14.5);
    EXPECT_EQ(lf("DISC_FC_AMOUNT").AsCurrency(), Currency::fromScaled(1500));
    lf("DISC_PERC").SetAsFloat(10);
    // The percentage stays at 10 and the discount is worked out anew: 10 per cent of 1.45 is again
    // 0.145, rounded to 0.15.
    lf("FC_AMOUNT").SetAsFloat(1.45);
    EXPECT_EQ(lf("DISC_FC_AMOUNT").AsCurrency(), Currency::fromScaled(1500));  // 0.145
    l().Cancel();
}

TEST_F(VoucherRulesTest, DeletingAnInvoiceLineDeletesItsDescriptions) {
    dm->InvDetails = true;
    newVoucher(4);
    hf("AC_CODE").SetAsString(kBank);
    addLine(kExpense, 40, QStringLiteral("D"));
    // The descriptions belong to the line that is current when they are added, so the line is
    // posted first.
    dm->cdsTranDetDTrans.Open();
    for (const char *text : {"Paper", "Toner"}) {
        dm->cdsTranDetDTrans.Append();
        dm->cdsTranDetDTrans.FieldByName(QStringLiteral("DESCRIPTION")).SetAsString(QLatin1String(text));
        dm->cdsTranDetDTrans.FieldByName(QStringLiteral("QUANTITY")).SetAsFloat(2);
        dm->cdsTranDetDTrans.FieldByName(QStringLiteral("AMOUNT")).SetAsFloat(1.2345);
        dm->cdsTranDetDTrans.Post();
    }
    // Counted within the line: Paper is 1 and Toner is 2. TotAmount is for the current row alone,
    // 2 x 1.2345 = 2.469.
    EXPECT_EQ(dm->cdsTranDetDTrans.FieldByName(QStringLiteral("SUBKEY")).AsInteger(), 2);
    EXPECT_EQ(dm->cdsTranDetDTrans.FieldByName(QStringLiteral("TotAmount")).AsCurrency(),
              Currency::fromDouble(2.469));
    const qint64 no = save();
    // save() covers header, lines and narration only, so the descriptions are applied on their
    // own, after the line they belong to is stored.
    ASSERT_EQ(dm->cdsTranDetDTrans.ApplyUpdates(0), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TRANDETD WHERE TRAN_NO = :N"),
                     {{QStringLiteral("N"), no}})
                  .toInt(),
              2);

    loadVoucher(4, no);
    // Read again for the loaded voucher, so that the delete finds both descriptions in the
    // dataset.
    dm->cdsTranDetDTrans.Close();
    dm->cdsTranDetDTrans.Open();
    // The descriptions have to go together with the line; the table loses them with the
    // ApplyUpdates further down.
    l().Delete();
    save();
    ASSERT_EQ(dm->cdsTranDetDTrans.ApplyUpdates(0), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TRANDETD WHERE TRAN_NO = :N"),
                     {{QStringLiteral("N"), no}})
                  .toInt(),
              0);
}

// The header's total follows the line being typed, before it is posted: a second line added, turned to the
// header's side (the net turns the header's side), given up; then the first line edited and given up. The
// total is always that of the lines as they stand.
TEST_F(VoucherRulesTest, TheHeaderTotalFollowsTheLineBeingTyped) {
    // Given no answers: it only collects, and the last check demands that no message came up
    // during the typing.
    ScopedMessageAnswerer messages;
    WorkingDate = QDate(2026, 3, 10);
    newVoucher(16);
    hf("AC_CODE").SetAsString(kCash);
    addLine(kExpense, 10, QStringLiteral("D"));
    // Foreign and base amount are checked against one figure, since they are equal at a rate of 1.
    const auto expectHeader = [&](double amount, const char *side) {
        EXPECT_DOUBLE_EQ(hf("FC_AMOUNT").AsFloat(), amount);
        EXPECT_DOUBLE_EQ(hf("AMOUNT").AsFloat(), amount);
        EXPECT_EQ(hf("DR_CR").AsString(), QLatin1String(side));
    };
    expectHeader(10, "C");
    l().Append();
    lf("AC_CODE").SetAsString(kExpense2);
    lf("DR_CR").SetAsString(QStringLiteral("D"));
    lf("FC_AMOUNT").SetAsFloat(15);
    // Still Insert: the total of 25 below is made of 10 posted and 15 only typed.
    EXPECT_EQ(l().State(), DataSetState::Insert);
    expectHeader(25, "C");
    lf("DR_CR").SetAsString(QStringLiteral("C"));
    // 10 less 15 is -5, shown as 5 on the other side.
    expectHeader(5, "D");
    l().Cancel();
    expectHeader(10, "C");
    l().First();
    l().Edit();
    lf("FC_AMOUNT").SetAsFloat(12.5);
    // The typed 12.5 replaces the posted 10 and is not added to it.
    expectHeader(12.5, "C");
    l().Cancel();
    expectHeader(10, "C");
    EXPECT_EQ(l().RecordCount(), 1);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}
