// Loans: the instalment schedule as Apply/Reset and Recalculate build it, a loan paid out by its voucher
// and repaid by three pay runs, and the refusals of the loan screen's rules.
#include "PayrollFixture.h"

#include "payroll/E_Loans.h"
#include "payroll/E_PayRun.h"
#include "platform/data/Field.h"
#include "platform/ui/MessageDlg.h"
#include "shell/core/Errors.h"

namespace {

QList<double> amounts(const QList<TLoanInstalment> &schedule) {
    QList<double> out;
    for (const TLoanInstalment &i : schedule) out << i.amount.toDouble();
    return out;
}

TEST(LoanSchedule, InstalmentsRoundToWholeUnitsAndCoverTheBalance) {
    struct Case {
        double balance;
        int count;
        QList<double> expected;
    };
    for (const Case &c : std::vector<Case>{{1000, 3, {333, 333, 333, 1}},
                                           {1000, 6, {167, 167, 167, 167, 167, 165}},
                                           {300, 3, {100, 100, 100}},
                                           {10, 30, {10}}}) {  // under half a unit a month: one instalment
        const QList<TLoanInstalment> s =
            LoanSchedule(Currency::fromDouble(c.balance), c.count, QDate(2026, 3, 17));
        EXPECT_EQ(amounts(s), c.expected) << c.balance << "/" << c.count;
        for (int i = 0; i < s.size(); ++i) EXPECT_EQ(s[i].date, QDate(2026, 3, 1).addMonths(i));
    }
}

TEST(LoanSchedule, RecalculateExtendsAndCapsAtTheOpeningBalance) {
    const QDate march(2026, 3, 1);
    // A raised instalment lowers the later ones so that the total never exceeds what is owed: the loan,
    // or the opening balance of one taken over with 600 of its 1000 repaid (paid off early in March).
    QList<TLoanInstalment> s = LoanSchedule(Currency(1000), 3, march);
    s[1].amount = Currency(600);
    EXPECT_EQ(amounts(RecalculateSchedule(s, Currency(1000), 3, march)), (QList<double>{333, 600, 67, 0}));
    QList<TLoanInstalment> takenOver = LoanSchedule(Currency(400), 4, march);
    takenOver[0].amount = Currency(400);
    EXPECT_EQ(amounts(RecalculateSchedule(takenOver, Currency(400), 4, march)),
              (QList<double>{400, 0, 0, 0}));
    // A shortened schedule is extended from the month after its last instalment.
    const QList<TLoanInstalment> shortened{{march, Currency(100)}};
    const QList<TLoanInstalment> r = RecalculateSchedule(shortened, Currency(300), 3, march);
    EXPECT_EQ(amounts(r), (QList<double>{100, 100, 100}));
    EXPECT_EQ(r.last().date, QDate(2026, 5, 1));
    // Paid and balance of a loan entered with an opening balance below its amount.
    const TLoanFigures f = LoanFigures(Currency(1000), Currency(400), Currency());
    EXPECT_EQ(f.paid, Currency(600));
    EXPECT_EQ(f.balance, Currency(400));
}

class LoanTest : public PayrollTest {
protected:
    void SetUp() override {
        PayrollTest::SetUp();
        if (HasFatalFailure())
            return;
        addEmployee("1205A002", "BOB", "ADM", QDate(2025, 9, 15));
        addFixedPay("1205A002", 1, 2000);
        loans = std::make_unique<TE_LoanData>();
        loans->Open();
    }
    void TearDown() override {
        loans.reset();
        PayrollTest::TearDown();
    }
    // A new loan of BOB entered as the screen enters it.
    void enterLoan(double amount, const QDate &date, int startMonth, int installments,
                   const QString &employee = "1205A002") {
        loans->New();
        DataSet &l = loans->cdsLoans;
        l.FieldByName("EMP_AC_CODE").SetAsString(employee);
        l.FieldByName("VOUCHER_DATE").SetAsDate(date);
        l.FieldByName("LOAN_AMOUNT").SetAsFloat(amount);
        l.FieldByName("START_MONTH").SetAsInteger(startMonth);
        l.FieldByName("START_YEAR").SetAsInteger(2026);
        l.FieldByName("INSTALLMENTS").SetAsInteger(installments);
        l.FieldByName("CR_AC_CODE").SetAsString("12030003");
    }
    void payMonth(int period) { payrollseed::payMonth(period); }
    std::unique_ptr<TE_LoanData> loans;
};

}  // namespace

TEST_F(LoanTest, PaidOutByItsVoucherAndRepaidOverThreePayRuns) {
    ScopedMessageAnswerer messages;
    enterLoan(300, QDate(2026, 2, 10), 3, 3);
    ASSERT_TRUE(loans->Save())
        << messages.texts().join('|').toStdString();  // Save builds the schedule itself

    EXPECT_EQ(
        scalar("select VOUCHER_NO || '|' || cast(OP_BALANCE as integer) || '|' || LOANJV_VOUCHER_NO from "
               "E_LOANHDR")
            .toString(),
        "1|300|1");
    EXPECT_EQ(count("select count(*) from E_LOANDET where INST_AMOUNT = 100"), 3);
    const qint64 payout = tranNoOf(1);
    EXPECT_EQ(voucherLines(19, payout), (QStringList{"1205A002 - D 300", "12030003 - C 300"}));
    EXPECT_EQ(
        scalar("select NARRATION || '|' || REF_DOC_NO from TRANHEAD where TRAN_CODE = 19 and TRAN_NO = :N",
               {{"N", payout}})
            .toString(),
        "Loan Paid to BOB|P");
    EXPECT_EQ(count("select count(*) from TRANSLOG where TRAN_CODE = 37 and TRAN_TYPE = 'Insert'"), 1);
    EXPECT_EQ(count("select count(*) from TRANSLOG where TRAN_CODE = 19"), 0);
    EXPECT_EQ(loans->CurrentFigures().balance, Currency(300));

    for (int period : {3, 4, 5}) payMonth(period);
    loans->Open();
    const TLoanFigures f = loans->CurrentFigures();
    EXPECT_EQ(f.paid, Currency(300));
    EXPECT_EQ(f.balance, Currency());
    // Each month the employee is credited his gross pay and paid out the net after the instalment, so
    // the instalments stand against the loan's debit: his account ends at zero.
    EXPECT_DOUBLE_EQ(balance("1205A002"), 0);
    EXPECT_EQ(LoanListRows(QDate(2026, 12, 31), TLoanListKind::Completed).size(), 1);
    EXPECT_TRUE(LoanListRows(QDate(2026, 12, 31), TLoanListKind::Outstanding).isEmpty());
    // March's salary list, looked at again after May, keeps the balance left after March's instalment.
    {
        TE_PayRunData march;
        march.LoadPeriods();
        for (const TPayPeriod &p : march.Periods)
            if (p.finYrCode == 1 && p.period == 3)
                march.SetMonth(p);
        DataSet &lines = march.cdsPayslipLines;
        ASSERT_FALSE(lines.IsEmpty());
        lines.First();
        EXPECT_DOUBLE_EQ(lines.FieldByName("LOAN_AMOUNT").AsFloat(), 300);
        EXPECT_DOUBLE_EQ(lines.FieldByName("LOAN_BALANCE").AsFloat(), 200);
    }

    // Its instalments are paid now: they can no longer be changed.
    loans->Edit();
    EXPECT_THROW(loans->cdsInstalments.Edit(), InitError);
    loans->Undo();
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join('|').toStdString();
}

// March posted without Bob closes the month, but his instalment is taken off only when his net pay is
// posted: till then his loan owes 300 (as his account shows), after it 200; an instalment of an employee
// left inactive is never taken off.
TEST_F(LoanTest, AnInstalmentIsRepaidWhenTheEmployeesPayIsPosted) {
    addEmployee("1205A001", "ALICE", "ADM", QDate(2025, 6, 1));
    addFixedPay("1205A001", 1, 1000);
    addEmployee("1205A003", "LEFT", "ADM", QDate(2025, 6, 1), "12030003", false);
    ScopedMessageAnswerer messages;
    enterLoan(300, QDate(2026, 2, 10), 3, 3);
    ASSERT_TRUE(loans->Save()) << messages.texts().join('|').toStdString();
    enterLoan(200, QDate(2026, 2, 10), 3, 2, "1205A003");
    ASSERT_TRUE(loans->Save()) << messages.texts().join('|').toStdString();
    const auto balances = [] {
        QStringList out;
        for (const TLoanListRow &r : LoanListRows(QDate(2026, 12, 31), TLoanListKind::All))
            out << r.acCode + ' ' + r.balance.toString();
        return out.join(", ").toStdString();
    };

    TE_PayRunData run;
    run.LoadPeriods();
    for (const TPayPeriod &p : run.Periods)
        if (p.finYrCode == 1 && p.period == 3)
            run.SetMonth(p);
    ASSERT_TRUE(run.Generate());
    run.PreparePosting();
    for (run.PostRows.First(); !run.PostRows.Eof(); run.PostRows.Next())
        if (run.PostRows.FieldByName("AC_CODE").AsString() == "1205A002") {
            run.PostRows.Edit();
            run.PostRows.FieldByName("SELECTED").SetAsBoolean(false);
            run.PostRows.Post();
        }
    ASSERT_TRUE(run.Post(QDate(2026, 3, 31)));
    ASSERT_EQ(count("select ISCLOSED from E_PAYHDR where PERIOD = 3"), 1);
    EXPECT_EQ(balances(), "1205A002 300, 1205A003 200");
    EXPECT_DOUBLE_EQ(balance("1205A002") + 2000, 300);  // the payout, less his gross pay not yet paid

    run.PreparePosting();
    ASSERT_TRUE(run.Post(QDate(2026, 3, 31)));
    EXPECT_EQ(balances(), "1205A002 200, 1205A003 200");
    EXPECT_DOUBLE_EQ(balance("1205A002"), 200);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join('|').toStdString();
}

TEST_F(LoanTest, AnOpeningBalanceBelowTheAmountGetsNoVoucher) {
    enterLoan(1000, QDate(2026, 2, 10), 3, 4);
    loans->cdsLoans.FieldByName("OP_BALANCE").SetAsFloat(400);
    ASSERT_TRUE(loans->Save());
    EXPECT_EQ(count("select count(*) from TRANHEAD where TRAN_CODE = 19"), 0);
    EXPECT_TRUE(scalar("select LOANJV_VOUCHER_NO from E_LOANHDR").isNull());
    EXPECT_EQ(count("select sum(INST_AMOUNT) from E_LOANDET"), 400);
    const TLoanFigures f = loans->CurrentFigures();
    EXPECT_EQ(f.paid, Currency(600));
    EXPECT_EQ(f.balance, Currency(400));
}

TEST_F(LoanTest, Refusals) {
    // Instalments, then the loan itself, before the employee joined (on 10 March).
    addEmployee("1205A003", "FRANK", "ADM", QDate(2026, 3, 10));
    loans->Open();
    enterLoan(300, QDate(2026, 3, 1), 3, 3, "1205A003");
    try {
        loans->Save();
        ADD_FAILURE() << "saved";
    } catch (const InitError &e) {
        EXPECT_EQ(e.message(), "Installment date cannot be less than Joining date");
    }
    loans->cdsLoans.FieldByName("START_MONTH").SetAsInteger(4);
    try {
        loans->Save();
        ADD_FAILURE() << "saved";
    } catch (const InitError &e) {
        EXPECT_EQ(e.message(), "Voucher date cannot be less than employee joining date");
    }
    EXPECT_EQ(count("select count(*) from E_LOANHDR"), 0);
    loans->Undo();

    // A schedule starting in a closed month.
    exec("insert into E_PAYHDR (FIN_YR_CODE, PERIOD, ISCLOSED) values (1, 3, 1)");
    enterLoan(300, QDate(2026, 2, 10), 3, 3);
    try {
        loans->ApplyReset();
        ADD_FAILURE() << "applied";
    } catch (const InitError &e) {
        EXPECT_EQ(e.message(), "Cannot create Installment in a Closed Period");
    }
    loans->cdsLoans.FieldByName("CR_AC_CODE").Clear();
    try {
        loans->Save();
        ADD_FAILURE() << "saved";
    } catch (const InitError &e) {
        EXPECT_EQ(e.message(), "Paid by cannot be empty");
    }
    loans->cdsLoans.FieldByName("CR_AC_CODE").SetAsString("12030003");
    // Saved without Apply/Reset, its schedule is built from the same closed month: refused alike (an
    // instalment there would count as repaid once the month's pay is posted, never deducted).
    try {
        loans->Save();
        ADD_FAILURE() << "saved";
    } catch (const InitError &e) {
        EXPECT_EQ(e.message(), "Cannot create Installment in a Closed Period");
    }
    EXPECT_EQ(count("select count(*) from E_LOANHDR"), 0);
    loans->cdsLoans.FieldByName("START_MONTH").SetAsInteger(4);
    ASSERT_TRUE(loans->Save());
    EXPECT_EQ(count("select count(*) from E_LOANDET where INST_DATE < '2026-04-01'"), 0);

    // A cancelled loan is never edited again.
    loans->Edit();
    ASSERT_TRUE(loans->CancelLoan());
    EXPECT_EQ(count("select count(*) from E_LOANHDR where ISACTIVE = 0"), 1);
    EXPECT_EQ(count("select count(*) from TRANSLOG where TRAN_CODE = 37 and TRAN_TYPE = 'Cancel'"), 1);
    try {
        loans->Edit();
        ADD_FAILURE() << "edited";
    } catch (const InitError &e) {
        EXPECT_EQ(e.message(), "This Loan is Cancelled");
    }
}

// February locked in the monthly reconciliation of the bank the loans are paid from. A loan paid out in it
// is refused and nothing is written, one in March is paid. A loan paid out before the lock takes a new
// schedule, which leaves its payout as it was, but not a date, a paying account or a cancel that would
// take the bank's entry out of February.
TEST_F(LoanTest, APayoutInALockedBankMonth) {
    ScopedMessageAnswerer messages;
    enterLoan(300, QDate(2026, 2, 10), 3, 3);
    ASSERT_TRUE(loans->Save()) << messages.texts().join('|').toStdString();
    const qint64 payout = tranNoOf(1);
    exec(
        "insert into BANKBALANCE (AC_CODE, PERIOD_FROM, PERIOD_TO, RECON_ID, STATUS) "
        "values ('12030003', '2026-02-01', '2026-02-28', 1, 'C')");
    const QString locked = "Reconcilation already done and closed for this account for this month";
    const auto refusal = [&] {
        try {
            loans->Save();
        } catch (const MolvoError &e) {
            return e.message();
        }
        return QStringLiteral("saved");
    };

    enterLoan(200, QDate(2026, 2, 20), 3, 2);
    EXPECT_EQ(refusal(), locked);
    loans->Undo();
    EXPECT_EQ(count("select count(*) from E_LOANHDR"), 1);
    enterLoan(200, QDate(2026, 3, 5), 4, 2);
    EXPECT_EQ(refusal(), "saved");
    EXPECT_EQ(count("select count(*) from E_LOANHDR"), 2);

    loans->Open();
    ASSERT_TRUE(loans->cdsLoans.Locate("VOUCHER_NO", 1));
    struct Change {
        const char *field;
        QVariant value;
        QString result;
    };
    for (const Change &c :
         {Change{"INSTALLMENTS", 2, "saved"}, Change{"VOUCHER_DATE", QDate(2026, 3, 5), locked},
          Change{"CR_AC_CODE", "12020001", locked}}) {
        loans->Edit();
        loans->cdsLoans.FieldByName(c.field).SetValue(c.value);
        EXPECT_EQ(refusal(), c.result) << c.field;
        if (loans->Editing())
            loans->Undo();
    }
    loans->Edit();
    try {
        loans->CancelLoan();
        ADD_FAILURE() << "cancelled";
    } catch (const MolvoError &e) {
        EXPECT_EQ(e.message(), locked);
    }
    EXPECT_EQ(loans->cdsLoans.FieldByName("ISACTIVE").AsInteger(), 1);
    loans->Undo();
    EXPECT_EQ(count("select count(*) from E_LOANHDR where ISACTIVE = 1"), 2);
    EXPECT_EQ(voucherLines(19, payout), (QStringList{"1205A002 - D 300", "12030003 - C 300"}));
    EXPECT_EQ(scalar("select VOUCHER_DATE || TRAN_STATUS from TRANHEAD where TRAN_CODE = 19 and TRAN_NO = :N",
                     {{"N", payout}})
                  .toString()
                  .right(1),
              "A");
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join('|').toStdString();
}

// A loan cancelled before any of its instalments was taken leaves the books as they were: its payout
// voucher is cancelled with it, the pay runs take none of its instalments and the loan list no longer
// shows it. Once a month has taken an instalment of a loan, the loan is not cancelled: its deduction stands
// against the payout on the employee's account.
TEST_F(LoanTest, ACancelTakesThePayoutBackOrIsRefusedOnceAnInstalmentIsTaken) {
    ScopedMessageAnswerer messages;
    enterLoan(300, QDate(2026, 2, 10), 3, 3);
    ASSERT_TRUE(loans->Save()) << messages.texts().join('|').toStdString();
    enterLoan(200, QDate(2026, 2, 12), 4, 2);
    ASSERT_TRUE(loans->Save()) << messages.texts().join('|').toStdString();
    ASSERT_NO_FATAL_FAILURE(payMonth(3));
    // Bob owes 200 of the first loan and 200 of the second.
    EXPECT_DOUBLE_EQ(balance("1205A002"), 400);

    loans->Open();
    ASSERT_TRUE(loans->cdsLoans.Locate("VOUCHER_NO", 2));
    loans->Edit();
    ASSERT_TRUE(loans->CancelLoan()) << messages.texts().join('|').toStdString();
    const qint64 second = tranNoOf(2);
    EXPECT_EQ(
        scalar("select TRAN_STATUS from TRANHEAD where TRAN_CODE = 19 and TRAN_NO = :N", {{"N", second}})
            .toString(),
        "C");
    EXPECT_DOUBLE_EQ(balance("1205A002"), 200);
    EXPECT_DOUBLE_EQ(balance("12030003"), -300 - 1900);
    EXPECT_EQ(count("select count(*) from TRANSLOG where TRAN_CODE = 37 and TRAN_TYPE = 'Cancel'"), 1);
    QStringList listed;
    for (const TLoanListRow &r : LoanListRows(QDate(2026, 12, 31), TLoanListKind::All))
        listed << QString::number(r.voucherNo);
    EXPECT_EQ(listed, QStringList{"1"});

    // April takes the first loan's instalment only.
    ASSERT_NO_FATAL_FAILURE(payMonth(4));
    EXPECT_DOUBLE_EQ(balance("1205A002"), 100);

    // The first loan has given two instalments: its cancel is refused.
    ASSERT_TRUE(loans->cdsLoans.Locate("VOUCHER_NO", 1));
    loans->Edit();
    const auto refusal = [&] {
        try {
            loans->CancelLoan();
        } catch (const InitError &e) {
            return e.message();
        }
        return QStringLiteral("cancelled");
    };
    EXPECT_EQ(refusal(), LoanRepaidCancelMessage);
    EXPECT_EQ(loans->cdsLoans.FieldByName("ISACTIVE").AsInteger(), 1);
    loans->Undo();
    EXPECT_EQ(count("select count(*) from E_LOANHDR where ISACTIVE = 1"), 1);
    EXPECT_DOUBLE_EQ(balance("1205A002"), 100);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join('|').toStdString();
}

TEST_F(LoanTest, LoanListOffersEveryEmployeeByName) {
    addEmployee("1205A001", "ZED", "ADM", QDate(2025, 1, 1));
    addEmployee("1205A003", "ALI", "ADM", QDate(2025, 1, 1));
    QStringList offered;
    for (const TLoanListEmployee &e : LoanListEmployees()) offered << e.empName + '=' + e.acCode.trimmed();
    EXPECT_EQ(offered, (QStringList{"ALI=1205A003", "BOB=1205A002", "ZED=1205A001"}));
}

// The Loan List as of a date: loans dated after it are left out, paid instalments are those of months
// whose pay of the employee is posted, "Outstanding" keeps a balance above 0, "Completed" a paid amount equal
// to the loan's.
TEST_F(LoanTest, LoanListKindsAndEmployee) {
    addEmployee("1205A001", "ALI", "ADM", QDate(2025, 1, 1));
    addLoan("1205A002", 300, QDate(2026, 2, 10), {100, 100, 100}, QDate(2026, 3, 1));  // 200 paid
    addLoan("1205A002", 200, QDate(2026, 1, 5), {100, 100}, QDate(2026, 2, 1));        // paid off
    addLoan("1205A002", 500, QDate(2026, 5, 1), {500}, QDate(2026, 5, 1));             // after the date
    addLoan("1205A001", 150, QDate(2026, 3, 20), {100, 50}, QDate(2026, 4, 1));        // 100 paid
    for (int period : {2, 3, 4}) {
        exec("insert into E_PAYHDR (FIN_YR_CODE, PERIOD, ISCLOSED) values (1, :P, 1)", {{"P", period}});
        for (const char *code : {"1205A001", "1205A002"})
            exec(
                "insert into E_PAYDET (FIN_YR_CODE, PERIOD, AC_CODE, ISPOSTED, ISPRINTED) values (1, :P, :A, "
                "1, "
                "0)",
                {{"P", period}, {"A", code}});
    }
    struct Case {
        TLoanListKind kind;
        const char *employee;
        QStringList rows;  // "code loan paid balance" by employee and date
    };
    const Case cases[] = {
        {TLoanListKind::All, "", {"1205A001 150 100 50", "1205A002 200 200 0", "1205A002 300 200 100"}},
        {TLoanListKind::Outstanding, "", {"1205A001 150 100 50", "1205A002 300 200 100"}},
        {TLoanListKind::Completed, "", {"1205A002 200 200 0"}},
        {TLoanListKind::All, "1205A001", {"1205A001 150 100 50"}},
    };
    for (const Case &c : cases) {
        QStringList got;
        for (const TLoanListRow &r : LoanListRows(QDate(2026, 4, 30), c.kind, QLatin1String(c.employee)))
            got << QStringLiteral("%1 %2 %3 %4")
                       .arg(r.acCode.trimmed())
                       .arg(r.loanAmount.toDouble())
                       .arg(r.paid.toDouble())
                       .arg(r.balance.toDouble());
        EXPECT_EQ(got, c.rows) << int(c.kind) << c.employee;
    }
}
