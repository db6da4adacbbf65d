// Allocation checks, the current balance of an account across years with its unposted cheques, and the
// bank statement covering a date.
#include "VoucherFixture.h"

#include "shell/core/Errors.h"
#include "tests/support/CompanyDb.h"

// Adds one helper to the voucher fixture; the tests then ask dm about what was posted.
class AllocTest : public VoucherTest {
protected:
    // Posts one voucher in a transaction of its own and returns the number that postVoucher gives
    // it, which the tests use as the document's key. The status defaults to 'A'; the balance test
    // passes 'C' for a cancelled voucher.
    qint64 post(int code, int year, const QString &account, const QString &side, double amount,
                const QList<TestLine> &lines, const QString &status = QStringLiteral("A")) {
        DbTransaction tr(db);
        TestVoucher v;
        v.tranCode = code;
        v.finYrCode = year;
        // The date follows from the year code: year 1 gives 1 February 2026, year 0 gives 1
        // February 2025.
        v.voucherDate = QDate(2025 + year, 2, 1);
        v.acCode = account;
        v.drCr = side;
        v.amount = amount;
        v.status = status;
        v.lines = lines;
        const qint64 no = postVoucher(tr, v);
        tr.commit();
        return no;
    }
};

// A receipt of 90 and an invoice of 200 for the same customer, with 60 of the receipt applied to
// the invoice. The checks then look at this one allocation from both ends.
TEST_F(AllocTest, AllocationsOnEitherSideOfAnEntry) {
    addParty(QStringLiteral("12010001"));
    const qint64 receipt = post(3, 1, QStringLiteral("12020001"), QStringLiteral("D"), 90,
                                {TestLine{QStringLiteral("12010001"), 90}});
    const qint64 invoice = post(1, 1, QStringLiteral("12010001"), QStringLiteral("D"), 200,
                                {TestLine{QStringLiteral("41010001"), 200}});
    {
        DbTransaction tr(db);
        allocate(tr, 3, receipt, 1, 1, invoice, 999, QStringLiteral("12010001"), 90, 60);
        tr.commit();
    }
    struct Case {
        int code;
        qint64 no;
        int serial;
        bool free;
        Currency allowed;  // the smallest amount the amount forms accept
    };
    const Case cases[] = {
        {3, receipt, 1, false, 60},    // the applying line
        {1, invoice, 999, false, 60},  // the invoice's header item, through its serial 1000 - 1
        {1, invoice, 1, true, 0},
        {3, 45, 997, true, 0},  // nothing at all: any amount, also 0
    };
    // The smallest step of Currency, so the loop pins the limit exactly: 60 is accepted and one
    // step less is refused.
    const Currency tick = Currency::fromScaled(1);
    for (const Case &c : cases) {
        const std::string label = std::to_string(c.code) + "/" + std::to_string(c.serial);
        EXPECT_EQ(dm->ValidToEditTrans(c.code, qint32(c.no), c.serial), c.free) << label;
        EXPECT_TRUE(dm->ValidToEditTrans(c.code, qint32(c.no), c.serial, c.allowed)) << label;
        // Where nothing is allocated the limit is zero, and there is no smaller amount worth
        // refusing.
        if (c.allowed > Currency()) {
            EXPECT_FALSE(dm->ValidToEditTrans(c.code, qint32(c.no), c.serial, c.allowed - tick)) << label;
        }
    }
    EXPECT_FALSE(dm->ValidToEditTrans(1, qint32(invoice)));  // the header forms look at serial 999
    // The type of the third argument selects the overload: a Currency is an amount for the header
    // item, while a plain int would be taken as a serial number. That is why the next line spells
    // out Currency(60).
    EXPECT_FALSE(dm->ValidToEditTrans(1, qint32(invoice), Currency::fromDouble(59.99)));
    EXPECT_TRUE(dm->ValidToEditTrans(1, qint32(invoice), Currency(60)));
    EXPECT_TRUE(dm->ValidToEditTrans(3, 45));
    EXPECT_TRUE(dm->ValidToEditTrans(3, 45, Currency()));

    EXPECT_TRUE(dm->CheckAllocation(3, qint32(receipt), 1));
    EXPECT_FALSE(dm->CheckAllocation(1, qint32(invoice), 999));  // only the applying side counts
    // True for the customer set up by addParty, false for the sales account and for an account
    // that does not exist.
    EXPECT_TRUE(dm->CheckBillwiseAlloc(QStringLiteral("12010001")));
    EXPECT_FALSE(dm->CheckBillwiseAlloc(QStringLiteral("41010001")));
    EXPECT_FALSE(dm->CheckBillwiseAlloc(QStringLiteral("NONE")));
    EXPECT_FALSE(dm->IsAllocated(QStringLiteral("12010001"), 3, qint32(receipt)));
    // An applied item is reported by an exception, not by returning true. The receipt above
    // returns false because it is the applying side.
    EXPECT_THROW(dm->IsAllocated(QStringLiteral("12010001"), 1, qint32(invoice)), EMvException);
    EXPECT_FALSE(dm->IsAllocated(QStringLiteral("41010001"), 1, qint32(invoice)));  // another account's

    // The open item of the invoice has 60 of 200 applied.
    EXPECT_TRUE(dm->CheckNetBalance(60, QStringLiteral("12010001"), 1, qint32(invoice), 999));
    // The amount may not fall below what is already applied: 60 passes, 59.99 does not. An item
    // that is not found passes even with 0.
    EXPECT_FALSE(dm->CheckNetBalance(Currency::fromDouble(59.99), QStringLiteral("12010001"), 1,
                                     qint32(invoice), 999));
    EXPECT_TRUE(dm->CheckNetBalance(0, QStringLiteral("12010001"), 1, qint32(invoice), 5));  // no such item
}

TEST_F(AllocTest, CurrentBalanceAcrossYearsWithUnpostedCheques) {
    {
        DbTransaction tr(db);
        // Year 0 is calendar year 2025, directly before the fixture's year 1, which gives the
        // customer a balance to carry over.
        addFinYear(tr, 0, 2025, 1);
        tr.commit();
    }
    addParty(QStringLiteral("12010001"));
    const QString customer = QStringLiteral("12010001");
    const QString sales = QStringLiteral("41010001");
    post(1, 0, customer, QStringLiteral("D"), 100, {TestLine{sales, 100}});  // last year
    // The bank account is debited, so the customer line is a credit and lowers the balance by 30.
    post(3, 1, QStringLiteral("12020001"), QStringLiteral("D"), 30, {TestLine{customer, 30}});
    post(1, 1, customer, QStringLiteral("D"), 7, {TestLine{sales, 7}}, QStringLiteral("C"));  // cancelled
    EXPECT_EQ(dm->GetCurrentBalance(customer), Currency(70));  // balance-sheet: 100 - 30
    EXPECT_EQ(dm->GetCurrentBalance(sales), Currency(0));      // profit and loss: this year only

    // Two cheque vouchers, number 1 active and number 2 cancelled; the lines inserted below differ
    // in side, posted flag and voucher.
    exec(QStringLiteral(
        "INSERT INTO PDHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, AC_CODE, TRAN_STATUS) "
        "VALUES (8, 1, 1, 1, '12030003', 'A')"));
    exec(QStringLiteral(
        "INSERT INTO PDHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, AC_CODE, TRAN_STATUS) "
        "VALUES (8, 2, 1, 2, '12030003', 'C')"));
    struct Cheque {
        int tranNo, serial;
        const char *side;
        double amount;
        const char *posted;
    };
    // Starting from the balance of 70, the waiting debit of 500 is added and the waiting credit of
    // 120 taken off, which gives 450. The 999 is already posted and the 800 belongs to the
    // cancelled voucher.
    for (const Cheque &c : {Cheque{1, 1, "D", 500, "N"}, Cheque{1, 2, "C", 120, "N"},
                            Cheque{1, 3, "D", 999, "Y"}, Cheque{2, 1, "D", 800, "N"}})
        exec(QStringLiteral(
                 "INSERT INTO PDDET (TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, AMOUNT, FC_AMOUNT, DR_CR, "
                 "POSTED) VALUES (8, :N, :S, :A, :M, :M, :D, :P)"),
             {{QStringLiteral("N"), c.tranNo},
              {QStringLiteral("S"), c.serial},
              {QStringLiteral("A"), customer},
              {QStringLiteral("M"), c.amount},
              {QStringLiteral("D"), QLatin1String(c.side)},
              {QStringLiteral("P"), QLatin1String(c.posted)}});
    // Waiting cheques of active vouchers count; posted ones and those of a cancelled voucher do not.
    EXPECT_EQ(dm->GetCurrentBalance(customer), Currency(450));

    // Residues of the double sums: within 0.007 of zero there is no balance.
    struct Case {
        double amount;
        Currency balance;
    };
    // The limit itself still counts as zero: -0.007 gives no balance, while 0.0071 and -0.008 come
    // back unrounded.
    for (const Case &c :
         {Case{0.005, Currency()}, Case{-0.007, Currency()}, Case{-0.008, Currency::fromDouble(-0.008)},
          Case{0.0071, Currency::fromDouble(0.0071)}}) {
        // MATCHING makes each round overwrite the same row, so R1 holds just the amount under test
        // and not a running sum.
        exec(QStringLiteral("UPDATE OR INSERT INTO ACBALANCE (FIN_YR_CODE, AC_CODE, OP_AMOUNT, CUR_AMOUNT) "
                            "VALUES (1, 'R1', 0, :A) MATCHING (FIN_YR_CODE, AC_CODE)"),
             {{QStringLiteral("A"), c.amount}});
        EXPECT_EQ(dm->GetCurrentBalance(QStringLiteral("R1")), c.balance) << c.amount;
    }
}

TEST_F(AllocTest, StatementOfADateAndTheSystemPackageSwitch) {
    exec(
        QStringLiteral("INSERT INTO BANKSTHDR (ID, SHEET_NO, FROM_DATE, TO_DATE, AC_CODE, TRAN_STATUS) "
                       "VALUES (4, 1, '2026-03-01', '2026-03-31', '12030003', 'C')"));
    exec(
        QStringLiteral("INSERT INTO BANKSTHDR (ID, SHEET_NO, FROM_DATE, TO_DATE, AC_CODE, TRAN_STATUS) "
                       "VALUES (5, 2, '2026-04-01', '2026-04-30', '12030003', 'A')"));
    struct Case {
        QDate date;
        int id;
        const char *status;
    };
    // Both ends of a statement's range belong to it, and a cancelled statement is found as well. A
    // date outside both ranges gives id 0 with status 'A'.
    for (const Case &c : {Case{QDate(2026, 3, 1), 4, "C"}, Case{QDate(2026, 3, 31), 4, "C"},
                          Case{QDate(2026, 4, 15), 5, "A"}, Case{QDate(2026, 5, 1), 0, "A"}}) {
        // The question mark is a value the call never returns here, so the check below fails if
        // status is left unwritten.
        QString status = QStringLiteral("?");
        EXPECT_EQ(dm->AcReconcileStatus(QStringLiteral("12030003"), c.date, status), c.id)
            << c.date.toString().toStdString();
        EXPECT_EQ(status, QLatin1String(c.status));
    }
    EXPECT_TRUE(dm->ValidateAlloc());
    // Without such a row the answer is true; the row for program 99 with ACCLINK 0 turns it to
    // false.
    exec(QStringLiteral("INSERT INTO TARVEN (PROGCODE, ACCLINK, MODULENAME) VALUES ('99', 0, 'System')"));
    EXPECT_FALSE(dm->ValidateAlloc());
}
