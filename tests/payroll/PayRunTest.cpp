// The month's pay run and its posting on the five-employee fixture: the voucher against hand-worked
// figures, the payslip lines, re-runs, clearing, posting per payment account, the closed month, and a
// failure in the middle of a generation that leaves nothing behind.
#include "PayrollFixture.h"

#include "payroll/E_EmployeeReports.h"
#include "payroll/E_PayRun.h"
#include "payroll/E_Payslips.h"
#include "payroll/E_SalaryPosting.h"
#include "platform/data/Field.h"
#include "platform/ui/MessageDlg.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

namespace {

class PayRunTest : public PayrollTest {
protected:
    void SetUp() override {
        PayrollTest::SetUp();
        if (HasFatalFailure())
            return;
        run = std::make_unique<TE_PayRunData>();
        run->LoadPeriods();
    }
    void TearDown() override {
        run.reset();
        PayrollTest::TearDown();
    }
    void chooseMonth(int period) {
        for (const TPayPeriod &p : run->Periods)
            if (p.finYrCode == 1 && p.period == period)
                run->SetMonth(p);
        ASSERT_EQ(run->Month.period, period);
    }
    // The payslip lines as "AC_CODE PAYMENTCODE AMOUNT" in their order.
    QStringList payslip() {
        QStringList out;
        DataSet &ds = run->cdsPayslipLines;
        for (ds.First(); !ds.Eof(); ds.Next())
            out << QStringLiteral("%1 %2 %3")
                       .arg(ds.FieldByName("AC_CODE").AsString(), ds.FieldByName("PAYMENTCODE").AsString())
                       .arg(ds.FieldByName("AMOUNT").AsFloat());
        return out;
    }
    bool post(const QDate &date, const QStringList &unselected = {}) {
        run->PreparePosting();
        DataSet &rows = run->PostRows;
        for (rows.First(); !rows.Eof(); rows.Next())
            if (unselected.contains(rows.FieldByName("AC_CODE").AsString())) {
                rows.Edit();
                rows.FieldByName("SELECTED").SetAsBoolean(false);
                rows.Post();
            }
        return run->Post(date);
    }
    std::unique_ptr<TE_PayRunData> run;
};

const QStringList kMarchVoucher = {
    "1205A001 - C 3400",  "1205A002 - C 2300",  "1205B001 - C 2350",  "1205B002 - C 2000",
    "1205C001 - C 2200",  "52030001 MKT D 200", "52030012 MKT C 150", "52030001 ADM D 7200",
    "52030002 ADM D 800", "21030002 ADM C 100",
};

}  // namespace

TEST_F(PayRunTest, GenerationBalancesAndAgreesWithThePayslipLines) {
    seedFiveEmployees();
    chooseMonth(3);
    EXPECT_TRUE(run->CanGenerate());
    EXPECT_FALSE(run->CanClear());
    EXPECT_FALSE(run->CanPost());
    ScopedMessageAnswerer messages;
    ASSERT_TRUE(run->Generate()) << messages.texts().join('|').toStdString();

    const int vno =
        scalar("select GENJV_VOUCHER_NO from E_PAYHDR where FIN_YR_CODE = 1 and PERIOD = 3").toInt();
    ASSERT_EQ(vno, 1);
    const qint64 tranNo = tranNoOf(vno);
    // The expense line of 52030001 in MKT carries the incentive first, then the fixed pay: 200 + 2500 + 1800.
    QStringList expected = kMarchVoucher;
    expected[5] = "52030001 MKT D 4500";
    EXPECT_EQ(voucherLines(19, tranNo), expected);
    EXPECT_DOUBLE_EQ(scalar("select sum(iif(DR_CR = 'D', AMOUNT, -AMOUNT)) from TRANDET where TRAN_CODE = 19 "
                            "and TRAN_NO = :N",
                            {{"N", tranNo}})
                         .toDouble(),
                     0);
    EXPECT_EQ(scalar("select AC_CODE || '|' || cast(AMOUNT as integer) || '|' || NARRATION || '|' || "
                     "cast(VOUCHER_DATE as date) "
                     "from TRANHEAD where TRAN_CODE = 19 and TRAN_NO = :N",
                     {{"N", tranNo}})
                  .toString(),
              "0|0|Salary Generation for March 2026|2026-03-31");
    EXPECT_EQ(count("select count(*) from E_PAYDET where FIN_YR_CODE = 1 and PERIOD = 3 and ISPOSTED = 0"),
              5);
    EXPECT_EQ(scalar("select TRAN_TYPE || '|' || REMARKS from TRANSLOG where TRAN_CODE = 19")
                  .toString()
                  .section('|', 0, 0),
              "Insert");

    // Basic pay first, deductions after payments, the instalment as one LOAN line.
    EXPECT_EQ(payslip(),
              (QStringList{"1205A001 BS 3000", "1205A001 HRA 500", "1205A001 IN -100", "1205A002 BS 2000",
                           "1205A002 HRA 300", "1205A002 LOAN -100", "1205B001 BS 2500", "1205B001 LD -150",
                           "1205B002 BS 1800", "1205B002 INS 200", "1205C001 BS 2200"}));
    // Each employee's payslip lines without the instalment sum to his credit on the voucher.
    for (const auto &[code, credit] : std::vector<std::pair<QString, double>>{{"1205A001", 3400},
                                                                              {"1205A002", 2300},
                                                                              {"1205B001", 2350},
                                                                              {"1205B002", 2000},
                                                                              {"1205C001", 2200}})
        EXPECT_DOUBLE_EQ(scalar("select sum(AMOUNT) from E_PAYSLIP where FIN_YR_CODE = 1 and PERIOD = 3 and "
                                "AC_CODE = :A",
                                {{"A", code}})
                             .toDouble(),
                         credit)
            << code.toStdString();
    EXPECT_EQ(run->NetPayOf("1205A002"), Currency(2200));
    EXPECT_TRUE(run->CanClear());
    EXPECT_TRUE(run->CanPost());

    // A re-run with the same data: the same voucher, number, lines and payslip lines, logged as an edit.
    ASSERT_TRUE(run->Generate());
    EXPECT_EQ(count("select count(*) from TRANHEAD where TRAN_CODE = 19"), 1);
    EXPECT_EQ(voucherLines(19, tranNo), expected);
    EXPECT_EQ(count("select count(*) from E_PAYSLIP where FIN_YR_CODE = 1 and PERIOD = 3"), 10);
    EXPECT_EQ(count("select min(SLNO) from E_PAYSLIP where FIN_YR_CODE = 1 and PERIOD = 3"), 1);
    EXPECT_EQ(count("select count(*) from TRANSLOG where TRAN_CODE = 19 and TRAN_TYPE = 'Edit'"), 1);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join('|').toStdString();
}

TEST_F(PayRunTest, PostingPaysTheNetPerPaymentAccountAndClosesTheMonth) {
    seedFiveEmployees();
    chooseMonth(3);
    ASSERT_TRUE(run->Generate());
    run->PreparePosting();
    ASSERT_EQ(run->PostRows.RecordCount(), 5);
    ScopedMessageAnswerer messages;
    ASSERT_TRUE(post(QDate(2026, 3, 31))) << messages.texts().join('|').toStdString();

    const qint64 posting = tranNoOf(run->LastVoucherNo);
    EXPECT_EQ(voucherLines(19, posting),
              (QStringList{"12030003 - C 5600", "12020001 - C 6550", "1205A001 - D 3400", "1205A002 - D 2200",
                           "1205B001 - D 2350", "1205B002 - D 2000", "1205C001 - D 2200"}));
    EXPECT_EQ(
        scalar("select REF_DOC_NO || '|' || NARRATION from TRANHEAD where TRAN_CODE = 19 and TRAN_NO = :N",
               {{"N", posting}})
            .toString(),
        "P|Salary Posting for March 2026");
    // Every employee's account is square, but Bob's keeps the instalment as a credit against his loan.
    for (const char *code : {"1205A001", "1205B001", "1205B002", "1205C001"})
        EXPECT_DOUBLE_EQ(balance(code), 0) << code;
    EXPECT_DOUBLE_EQ(balance("1205A002"), -100);
    EXPECT_EQ(count("select ISCLOSED from E_PAYHDR where FIN_YR_CODE = 1 and PERIOD = 3"), 1);
    EXPECT_EQ(count("select count(*) from E_PAYDET where FIN_YR_CODE = 1 and PERIOD = 3 and ISPOSTED = 1"),
              5);
    EXPECT_FALSE(run->CanGenerate());
    EXPECT_FALSE(run->CanClear());
    EXPECT_FALSE(run->CanPost());

    // A closed month is neither generated nor cleared again, and nobody is posted twice.
    EXPECT_THROW(
        {
            try {
                run->Generate();
            } catch (const InitError &e) {
                EXPECT_EQ(e.message(), "This Payroll is Closed already");
                throw;
            }
        },
        InitError);
    EXPECT_THROW(run->Clear(), InitError);
    run->PreparePosting();
    EXPECT_EQ(run->PostRows.RecordCount(), 0);
    EXPECT_EQ(count("select count(*) from TRANHEAD where TRAN_CODE = 19"), 2);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join('|').toStdString();
}

TEST_F(PayRunTest, AFailureInTheMiddleOfAGenerationLeavesNothingBehind) {
    seedFiveEmployees();
    chooseMonth(3);
    const int counters = count("select count(*) from TRANNO where TRAN_CODE = 19 and VR_NO > 0");
    ScopedMessageAnswerer messages;
    // The payslip lines are written after the voucher, the month and its employees.
    DbFaults::failNextExecuteOf("insert into E_PAYSLIP", 1, "disk full");
    EXPECT_FALSE(run->Generate());
    EXPECT_EQ(messages.texts().join('|').contains("disk full"), true)
        << messages.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from TRANHEAD where TRAN_CODE = 19"), 0);
    EXPECT_EQ(count("select count(*) from TRANDET where TRAN_CODE = 19"), 0);
    EXPECT_EQ(count("select count(*) from E_PAYHDR"), 0);
    EXPECT_EQ(count("select count(*) from E_PAYDET"), 0);
    EXPECT_EQ(count("select count(*) from E_PAYSLIP"), 0);
    EXPECT_EQ(count("select count(*) from TRANSLOG where TRAN_CODE = 19"), 0);
    EXPECT_EQ(count("select count(*) from TRANNO where TRAN_CODE = 19 and VR_NO > 0"), counters);
    EXPECT_DOUBLE_EQ(balance("1205A001"), 0);

    // The next try saves under the first number.
    messages.clear();
    ASSERT_TRUE(run->Generate()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(count("select GENJV_VOUCHER_NO from E_PAYHDR where PERIOD = 3"), 1);
}

TEST_F(PayRunTest, ClearKeepsTheNumberForTheNextGeneration) {
    seedFiveEmployees();
    chooseMonth(3);
    ASSERT_TRUE(run->Generate());
    run->Clear();
    EXPECT_EQ(count("select count(*) from TRANDET where TRAN_CODE = 19"), 0);
    EXPECT_EQ(count("select count(*) from E_PAYDET"), 0);
    EXPECT_EQ(count("select count(*) from E_PAYSLIP"), 0);
    EXPECT_EQ(count("select count(*) from E_PAYHDR where GENJV_VOUCHER_NO = 1"), 1);
    EXPECT_TRUE(run->CanGenerate());
    EXPECT_TRUE(run->CanClear());
    EXPECT_FALSE(run->CanPost());
    // Only the instalment remains among the lines of the cleared month.
    EXPECT_EQ(payslip(), QStringList{"1205A002 LOAN -100"});
    ASSERT_TRUE(run->Generate());
    EXPECT_EQ(count("select count(*) from TRANHEAD where TRAN_CODE = 19 and VOUCHER_NO = 1"), 1);
    EXPECT_EQ(count("select count(*) from TRANDET where TRAN_CODE = 19"), 10);
}

TEST_F(PayRunTest, WhoIsPaidInTheMonth) {
    addEmployee("1205A001", "JOINED FIRST", "ADM", March1);
    addEmployee("1205A002", "JOINED SECOND", "ADM", QDate(2026, 3, 2));
    addEmployee("1205A003", "INACTIVE", "ADM", QDate(2025, 1, 1), "12030003", false);
    addEmployee("1205A004", "ADDITIONS ONLY", "", QDate(2025, 1, 1));
    addEmployee("1205A005", "OWES", "MKT", QDate(2025, 1, 1));
    for (const char *code : {"1205A001", "1205A002", "1205A003"}) addFixedPay(code, 1, 1000);
    addMonthPay("1205A002", 5, 50, "Late joiner bonus");
    addMonthPay("1205A003", 5, 70, "Inactive bonus");
    addMonthPay("1205A004", 5, 40, "Bonus");
    addMonthPay("1205A004", 5, 40, "Bonus");
    addMonthPay("1205A005", 5, 30, "Bonus");
    addMonthPay("1205A005", 3, 80, "Absent");
    addLoan("1205A003", 200, QDate(2026, 1, 5), {100, 100}, March1);
    chooseMonth(3);
    ScopedMessageAnswerer messages;
    ASSERT_TRUE(run->Generate()) << messages.texts().join('|').toStdString();
    // An employee with additions only gets his line from them; one whose deductions exceed his additions
    // ends with a debit on his own account. The late joiner's bonus reaches the journal on both sides (its
    // department's line then takes the fixed pay too); the inactive employee's does not.
    EXPECT_EQ(voucherLines(19, tranNoOf(1)),
              (QStringList{"1205A001 - C 1000", "1205A002 - C 50", "1205A004 - C 80", "1205A005 - D 50",
                           "52030001 - D 80", "52030001 ADM D 1050", "52030001 MKT C 50"}));
    // Joined on the first day: paid; on the second: no fixed pay, his bonus on his payslip as in the
    // journal, and paid for it; inactive: nothing.
    EXPECT_EQ(count("select count(*) from E_PAYDET"), 4);
    EXPECT_EQ(count("select count(*) from E_PAYDET where AC_CODE in ('1205A002', '1205A003')"), 1);
    // Two identical additions are two lines; an inactive employee's instalment still shows.
    EXPECT_EQ(payslip(),
              (QStringList{"1205A001 BS 1000", "1205A002 INS 50", "1205A003 LOAN -100", "1205A004 INS 40",
                           "1205A004 INS 40", "1205A005 INS 30", "1205A005 LD -80"}));

    // Owes's net pay of -50 would be posted as money received from him: refused, left out or not, while
    // the posting would close the month; nothing is posted.
    for (const QStringList &unselected : {QStringList{}, QStringList{"1205A005"}}) {
        try {
            post(QDate(2026, 3, 31), unselected);
            ADD_FAILURE() << "posted a net pay below zero";
        } catch (const MolvoError &e) {
            EXPECT_EQ(e.message(),
                      "The net pay of OWES for March 2026 is below zero (-50.000): lower his "
                      "deductions or loan instalment of the month, then post.");
        }
    }
    EXPECT_EQ(count("select count(*) from TRANHEAD where TRAN_CODE = 19"), 1);
    EXPECT_EQ(count("select ISCLOSED from E_PAYHDR where PERIOD = 3"), 0);
}

TEST_F(PayRunTest, PostingDatesSelectionAndRights) {
    seedFiveEmployees();
    chooseMonth(3);
    ASSERT_TRUE(run->Generate());
    ScopedMessageAnswerer messages;
    struct Case {
        QDate date;
        const char *refusal;
    };
    for (const Case &c : {Case{QDate(2026, 2, 28), "Cannot post payroll in the previous month"},
                          Case{QDate(2027, 1, 1), "Cannot post payroll in the next financial year"}}) {
        try {
            post(c.date);
            ADD_FAILURE() << c.refusal;
        } catch (const MolvoError &e) {
            EXPECT_EQ(e.message(), c.refusal);
        }
    }
    EXPECT_EQ(count("select count(*) from TRANHEAD where TRAN_CODE = 19"), 1);
    EXPECT_EQ(count("select ISCLOSED from E_PAYHDR where PERIOD = 3"), 0);

    CanAdd = false;
    EXPECT_THROW(post(March1), UMAccessError);
    CanAdd = true;

    // Nobody chosen: refused, and the month stays open.
    try {
        post(March1, {"1205A001", "1205A002", "1205B001", "1205B002", "1205C001"});
        ADD_FAILURE() << "posted with nobody chosen";
    } catch (const MolvoError &e) {
        EXPECT_EQ(e.message(), "Choose the employees to post.");
    }
    EXPECT_EQ(count("select count(*) from TRANHEAD where TRAN_CODE = 19"), 1);
    EXPECT_EQ(count("select ISCLOSED from E_PAYHDR where PERIOD = 3"), 0);

    // Posted on the first day, without Bob: the month closes, Bob stays to be posted later by himself.
    ASSERT_TRUE(post(March1, {"1205A002"}));
    EXPECT_EQ(count("select ISCLOSED from E_PAYHDR where PERIOD = 3"), 1);
    EXPECT_TRUE(run->CanPost());
    EXPECT_EQ(voucherLines(19, tranNoOf(run->LastVoucherNo)).first(), "12030003 - C 3400");
    // His payment account changed for this posting only.
    run->PreparePosting();
    ASSERT_EQ(run->PostRows.RecordCount(), 1);
    run->PostRows.Edit();
    run->PostRows.FieldByName("PAC_CODE").SetAsString("12020001");
    run->PostRows.Post();
    ASSERT_TRUE(run->Post(QDate(2026, 12, 31)));
    EXPECT_EQ(voucherLines(19, tranNoOf(run->LastVoucherNo)),
              (QStringList{"12020001 - C 2200", "1205A002 - D 2200"}));
    EXPECT_EQ(scalar("select PAC_CODE from E_EMPMAS where AC_CODE = '1205A002'").toString(), "12030003");
    EXPECT_FALSE(run->CanPost());
    EXPECT_EQ(count("select count(*) from TRANHEAD where TRAN_CODE = 19"), 3);
}

TEST_F(PayRunTest, GeneratingNeedsTheRights) {
    seedFiveEmployees();
    chooseMonth(3);
    CanAdd = false;
    EXPECT_THROW(run->Generate(), UMAccessError);
    EXPECT_EQ(count("select count(*) from TRANHEAD where TRAN_CODE = 19"), 0);
    CanAdd = true;
    ASSERT_TRUE(run->Generate());
    CanEdit = false;
    EXPECT_THROW(run->Generate(), UMAccessError);
    CanDelete = false;
    EXPECT_THROW(run->Clear(), UMAccessError);
    EXPECT_EQ(count("select count(*) from TRANDET where TRAN_CODE = 19"), 10);
}

TEST(PayRunArithmetic, PostingSidesFollowTheSignOfTheSums) {
    const QList<TPayrollVoucherLine> lines = ComputePosting({{"E1", "A", "BANK", Currency(500)},
                                                             {"E2", "B", "BANK", Currency(-800)},
                                                             {"E3", "C", "CASH", Currency(0)}},
                                                            "n");
    QStringList got;
    for (const TPayrollVoucherLine &l : lines) got << l.acCode + ' ' + l.drCr + ' ' + l.amount.toString();
    EXPECT_EQ(got, (QStringList{"BANK D 300", "CASH C 0", "E1 D 500", "E2 C 800", "E3 D 0"}));
    EXPECT_EQ(VoucherBalance(lines), Currency(0));
}

// The Salary Posting report by account shows what the month's journal charged each account and
// department: a fixed item under the employee's salary account (Alice's and Bob's allowance under
// 52030002, Alice's insurance under 21030002, not their items' 52030001), an addition or deduction under
// its item's account.
TEST_F(PayRunTest, TheSalaryPostingReportShowsTheAccountsTheJournalCharged) {
    seedFiveEmployees();
    chooseMonth(3);
    ASSERT_TRUE(run->Generate());
    QMap<QString, double> journal, report;
    {
        DbTransaction tr(db());
        DbStatement st(tr,
                       "select AC_CODE || ' ' || coalesce(DEPTCODE, ''), iif(DR_CR = 'D', AMOUNT, "
                       "-AMOUNT) from TRANDET where TRAN_CODE = 19 and TRAN_NO = :N and AC_CODE not "
                       "like '1205%'");
        st.setParam("N", tranNoOf(run->GenJvVoucherNo));
        st.execute();
        while (st.next()) journal[st.value(0).toString()] += st.value(1).toDouble();
    }
    TE_SalaryPostingData posting;
    posting.OpenRows(March1, March1, QString(), false);
    DataSet &ds = posting.Rows.cds;
    const QHash<QString, QString> dept{{"ADMINISTRATION", "ADM"}, {"SALES AND MARKETING", "MKT"}};
    for (ds.First(); !ds.Eof(); ds.Next())
        report[ds.FieldByName("ACCOUNT_CODE").AsString() + ' ' +
               dept[ds.FieldByName("DEPTNAME").AsString()]] += ds.FieldByName("AMOUNT").AsFloat();
    EXPECT_EQ(report, journal);
    EXPECT_DOUBLE_EQ(report.value("52030002 ADM"), 800);
    EXPECT_DOUBLE_EQ(report.value("21030002 ADM"), -100);

    posting.OpenAccounts(March1, March1);
    QStringList accounts;
    DataSet &list = posting.Accounts.cds;
    for (list.First(); !list.Eof(); list.Next()) accounts << list.FieldAt(0).AsString();
    EXPECT_EQ(accounts, (QStringList{"21030002", "52030001", "52030002", "52030012"}));
    posting.OpenRows(March1, March1, "52030002", true);
    EXPECT_EQ(posting.Rows.cds.RecordCount(), 2);

    TE_PayslipData slips;
    slips.LoadLedger(run->Month);
    QMap<QString, double> ledger;
    DataSet &lines = slips.Ledger.cds;
    for (lines.First(); !lines.Eof(); lines.Next())
        ledger[lines.FieldByName("EXP_AC_CODE").AsString() + ' ' +
               dept[lines.FieldByName("DEPTNAME").AsString()]] += lines.FieldByName("AMOUNT").AsFloat();
    EXPECT_EQ(ledger, journal);

    // A salary account changed after the generation gives other payslip lines: generated again first.
    exec("update E_EMPPAY set SALARY_AC_CODE = '52030001' where AC_CODE = '1205A002' and PAYMENTID = 2");
    run->PreparePosting();
    EXPECT_THROW(run->Post(QDate(2026, 3, 31)), InitError);
}

// Two months' salary journals seen in the Salary Posting report and the salary ledger: an employee without
// a department and an account that is gone are listed too, and a month starting on the last day of
// the range counts. The employee list keeps employees without a department or position.
TEST_F(PayRunTest, SalaryReportsListEveryPayslipLineOfTheRange) {
    addEmployee("1205Z001", "ZED", "", QDate(2026, 1, 1));
    addFixedPay("1205Z001", 1, 1000);
    addEmployee("1205Y001", "YARA", "ADM", QDate(2026, 1, 1));
    addFixedPay("1205Y001", 1, 1200);
    addFixedPay("1205Y001", 5, 50, "52030099");  // an account not in the chart
    for (const int period : {3, 4}) {
        chooseMonth(period);
        ASSERT_TRUE(run->Generate()) << period;
    }
    TE_SalaryPostingData report;
    report.OpenRows(QDate(2026, 1, 1), QDate(2026, 4, 1), QString(), true);
    QStringList rows;
    DataSet &ds = report.Rows.cds;
    for (ds.First(); !ds.Eof(); ds.Next())
        rows << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(ds.FieldByName("MONTH_NAME").AsString(), ds.FieldByName("EMPNAME").AsString(),
                         ds.FieldByName("DEPTNAME").AsString(), ds.FieldByName("ACCOUNT_CODE").AsString())
                    .arg(ds.FieldByName("AMOUNT").AsFloat());
    rows.sort();
    EXPECT_EQ(rows,
              (QStringList{"April 2026 YARA ADMINISTRATION 52030001 1200",
                           "April 2026 YARA ADMINISTRATION 52030099 50", "April 2026 ZED  52030001 1000",
                           "March 2026 YARA ADMINISTRATION 52030001 1200",
                           "March 2026 YARA ADMINISTRATION 52030099 50", "March 2026 ZED  52030001 1000"}));
    report.OpenAccounts(QDate(2026, 1, 1), QDate(2026, 4, 1));
    EXPECT_EQ(report.Accounts.cds.RecordCount(), 2);

    chooseMonth(3);
    TE_PayslipData slips;
    slips.LoadLedger(run->Month);
    QStringList ledger;
    DataSet &lines = slips.Ledger.cds;
    for (lines.First(); !lines.Eof(); lines.Next())
        ledger << QStringLiteral("%1 %2 %3 %4")
                      .arg(lines.FieldByName("EMPNAME").AsString(), lines.FieldByName("DEPTNAME").AsString(),
                           lines.FieldByName("EXP_AC_CODE").AsString())
                      .arg(lines.FieldByName("AMOUNT").AsFloat());
    ledger.sort();
    EXPECT_EQ(ledger, (QStringList{"YARA ADMINISTRATION 52030001 1200", "YARA ADMINISTRATION 52030099 50",
                                   "ZED  52030001 1000"}));

    exec("update E_EMPMAS set POSITIONID = null where AC_CODE = '1205Y001'");
    TE_EmployeeReportData employees;
    employees.OpenList(true);
    QStringList listed;
    DataSet &list = employees.List.cds;
    for (list.First(); !list.Eof(); list.Next()) listed << list.FieldByName("EMPNAME").AsString();
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"YARA", "ZED"}));
}
