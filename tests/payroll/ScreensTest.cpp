// The payroll screens in the real main window, signed in to company TST, driven as a user drives them:
// opened from the payroll menu, the employee entered with the keyboard, the month generated and posted
// through its buttons and the posting dialog. With MOLVO_SCREENSHOT_DIR set (under Xvfb) the employee
// master and the pay-run screen are saved there as PNG files.
#include "PayrollFixture.h"

#include "accounts/documents/ui/AccountsDocumentsScreens.h"
#include "accounts/documents/ui/Jv.h"
#include "payroll/E_AddDed.h"
#include "payroll/E_Loans.h"
#include "payroll/E_PayRun.h"
#include "payroll/E_TimesheetDb.h"
#include "payroll/ui/E_AddDedForm.h"
#include "payroll/ui/E_EmployeeForm.h"
#include "payroll/ui/E_LoanForm.h"
#include "payroll/ui/E_MasterForms.h"
#include "payroll/ui/E_PayrollProcess.h"
#include "payroll/ui/E_ReportForms.h"
#include "payroll/ui/E_SalaryPosting.h"
#include "payroll/ui/E_TimesheetForms.h"
#include "payroll/ui/PayrollScreens.h"
#include "platform/report/ui/ReportPreview.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/PivotGrid.h"
#include "platform/ui/Ribbon.h"
#include "shell/SystemSettings.h"
#include "shell/TarvenMenus.h"
#include "shell/core/SessionState.h"
#include "tests/support/KeyEntry.h"
#include "tests/support/session/MainWindowEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <array>
#include <tuple>

namespace {

class PayrollScreens : public MainWindowTest {
protected:
    QString user = QStringLiteral("ADMIN");  // who signs in
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterPayrollScreens();
        RegisterAccountsDocumentsScreens();  // the System Journal
        if (user != QLatin1String("ADMIN"))
            addUser(companyCode, user, QStringLiteral("pw"), QStringLiteral("ADMINISTRATOR"),
                    {QStringLiteral("AC"), QStringLiteral("E")});
        ASSERT_TRUE(user == QLatin1String("ADMIN") ? signIn() : signIn(user, QStringLiteral("pw")));
        main->resize(1366, 768);
        main->show();
        main->activateWindow();
        (void)QTest::qWaitForWindowActive(main.get());
        CanAdd = CanEdit = CanDelete = CanPrint = CanView = true;
    }
    template <class Screen>
    Screen *open(int formNo, const QString &caption, const char *package = "E") {
        OpenScreen(QLatin1String(package), menuItem(caption, MenuTag(package, formNo)), formNo);
        settle();
        return qobject_cast<Screen *>(main->ActiveScreen());
    }
    DbConnection &company() {
        if (!db_) {
            db_ = std::make_unique<DbConnection>();
            db_->open(companyParams(companyCode));
        }
        return *db_;
    }
    // Statements run on the company in one transaction.
    void execute(std::initializer_list<const char *> statements) {
        DbTransaction tr(company());
        for (const char *sql : statements) {
            DbStatement st(tr, QLatin1String(sql));
            st.execute();
        }
        tr.commit();
    }
    void shoot(const QString &name) {
        const QString dir = qEnvironmentVariable("MOLVO_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        main->dxRibbon->setCurrentPage(main->PayrollMenuSubItem);
        settle(800);
        QDir().mkpath(dir);
        EXPECT_TRUE(main->grab().save(QDir(dir).filePath(name)));
    }
    // The text of every page of the report in the preview tab in front.
    QString previewText() {
        settle(200);
        QWidget *page = main->cxPgMain->currentWidget();
        auto *preview = page ? page->findChild<ReportPreview *>() : nullptr;
        if (!preview)
            return QStringLiteral("<no preview>");
        QString text;
        for (int i = 0; i < preview->pageCount(); ++i)
            text += preview->rendered().pageText(i) + QLatin1Char('\n');
        return text;
    }
    // A loan of Bob (1205A002) saved through the loan's rules, paid out from the bank in 12030003;
    // opBalance 0: all of it owed.
    void saveBobsLoan(TE_LoanData &loans, double amount, const QDate &date, int startMonth, int installments,
                      double opBalance = 0) {
        loans.New();
        DataSet &l = loans.cdsLoans;
        l.FieldByName("EMP_AC_CODE").SetAsString("1205A002");
        l.FieldByName("VOUCHER_DATE").SetAsDate(date);
        l.FieldByName("LOAN_AMOUNT").SetAsFloat(amount);
        if (opBalance > 0)
            l.FieldByName("OP_BALANCE").SetAsFloat(opBalance);
        l.FieldByName("START_MONTH").SetAsInteger(startMonth);
        l.FieldByName("START_YEAR").SetAsInteger(2026);
        l.FieldByName("INSTALLMENTS").SetAsInteger(installments);
        l.FieldByName("CR_AC_CODE").SetAsString("12030003");
        ASSERT_TRUE(loans.Save());
    }
    // Enter, and the window back when a list's rows close over it (the offscreen platform leaves it
    // inactive).
    void enter() {
        keyentry::press(Qt::Key_Return);
        if (!QApplication::focusWidget()) {
            main->activateWindow();
            (void)QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; });
        }
    }
    // The five employees, Bob's loan of 300 from February (100 a month from March) saved through the loans,
    // so it is paid out from the bank in voucher 1.
    void seedWithBobsLoanPaidOut(ScopedMessageAnswerer &messages) {
        payrollseed::fiveEmployees(company());
        execute({"delete from E_LOANDET", "delete from E_LOANHDR"});
        TE_LoanData loans;
        loans.Open();
        ASSERT_NO_FATAL_FAILURE(saveBobsLoan(loans, 300, QDate(2026, 2, 10), 3, 3))
            << messages.texts().join('|').toStdString();
        loans.Close();
    }
    // Post Payroll pressed, every employee left ticked, Post clicked and confirmed.
    void postEveryone(TE_PayrollProcessForm *form, ScopedMessageAnswerer &messages) {
        messages.clear();
        messages.addAnswers({mrYes, mrOk});
        ScopedDialogAnswerer dialog("TE_PostPayrollForm", [&](QDialog &d) {
            auto &post = static_cast<TE_PostPayrollForm &>(d);
            post.cxBtnOk->click();
            return post.result();
        });
        QTest::keyClick(form->cxBtnPostPayroll, Qt::Key_Space);
        settle();
    }
    void TearDown() override {
        db_.reset();
        MainWindowTest::TearDown();
    }
    std::unique_ptr<DbConnection> db_;
};

// Signed in as the database administrator, who alone may change a system journal.
class PayrollScreensAsDba : public PayrollScreens {
protected:
    PayrollScreensAsDba() { user = QStringLiteral("DBA"); }
};

}  // namespace

TEST_F(PayrollScreens, AnEmployeeEnteredWithTheKeyboard) {
    payrollseed::fiveEmployees(company());
    auto *form = open<TE_EmployeeForm>(101, "Employee");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Employee");
    EXPECT_EQ(form->Data.cdsEmployee.RecordCount(), 5);
    ScopedMessageAnswerer messages;
    QTest::keyClick(form->btnNew, Qt::Key_Space);
    ASSERT_TRUE(form->Data.Inserting());
    // In the letter mode of group 1205 the keyboard starts on the name, whose first letter gives the code;
    // the whole name stays the name, the title keeps "Mr." and a space leaves "Active" alone.
    ASSERT_EQ(QApplication::focusWidget(), form->edtName);
    QTest::keyClicks(QApplication::focusWidget(), "frank ocean");
    EXPECT_EQ(form->edtCode->text(), "1205F001");
    EXPECT_EQ(form->edtName->text(), "FRANK OCEAN");
    EXPECT_EQ(form->edtTitle->text(), "Mr.");
    EXPECT_TRUE(form->chkActive->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(form->btnSave, Qt::Key_Space);
    settle();
    EXPECT_FALSE(form->Data.Editing()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(form->Data.cdsEmployee.RecordCount(), 6);
    EXPECT_EQ(form->Data.CurrentCode(), "1205F001");
    DbTransaction tr(company());
    DbStatement st(tr, "select AC_NAME from ACMASTER where AC_CODE = '1205F001'");
    st.execute();
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.value(0).toString(), "FRANK OCEAN");
    // Back on the first employee, with his pay items, for the picture.
    form->Data.cdsEmployee.First();
    settle();
    EXPECT_EQ(form->cxgrdPay->dataSet()->RecordCount(), 3);
    shoot("payroll_employee_master.png");

    // Typed into the code box instead, a digit is refused and the first letter makes the code, begins
    // the name and hands the keys that follow to the name.
    QTest::keyClick(form->btnNew, Qt::Key_Space);
    form->edtCode->setFocus();
    QTest::keyClick(form->edtCode, Qt::Key_7);
    EXPECT_EQ(messages.texts(), QStringList{"The first letter should be an alphabet !!"});
    QTest::keyClick(form->edtCode, Qt::Key_G);
    EXPECT_EQ(form->edtCode->text(), "1205G001");
    ASSERT_EQ(QApplication::focusWidget(), form->edtName);
    QTest::keyClicks(QApplication::focusWidget(), "reta lee");
    EXPECT_EQ(form->edtName->text(), "GRETA LEE");
    EXPECT_EQ(form->edtTitle->text(), "Mr.");
    QTest::keyClick(form->btnUndo, Qt::Key_Space);
    EXPECT_EQ(messages.texts().size(), 1) << messages.texts().join('|').toStdString();
}

// Bob's insurance typed as the clerk reads it, a positive 100 on the Payments & Deductions page: kept as a
// deduction, so the grid's total, the payslip and the month's net pay take it off (2000 + 300 - 100, less
// his instalment of 100).
TEST_F(PayrollScreens, AFixedDeductionTypedPositiveIsTakenOffThePay) {
    payrollseed::fiveEmployees(company());
    auto *form = open<TE_EmployeeForm>(101, "Employee");
    ASSERT_NE(form, nullptr);
    ScopedMessageAnswerer messages;
    ASSERT_TRUE(form->Data.cdsEmployee.Locate("AC_CODE", "1205A002"));
    settle();
    QTest::keyClick(form->btnEdit, Qt::Key_Space);
    ASSERT_TRUE(form->Data.Editing());
    form->pgEmployee->setCurrentWidget(form->tsPay);
    settle();
    QTest::keyClick(form->btnAddPay, Qt::Key_Space);
    ASSERT_EQ(keyentry::focusedField(form->cxgrdPay), "grid:PAYMENTID");
    keyentry::typeText("Insurance");
    keyentry::press(Qt::Key_Return);
    QStringList stops;
    ASSERT_NO_FATAL_FAILURE(keyentry::enterTo(form->cxgrdPay, "grid:AMOUNT", "100", stops));
    keyentry::press(Qt::Key_Return);
    keyentry::press(Qt::Key_S, Qt::AltModifier);
    settle();
    EXPECT_FALSE(form->Data.Editing()) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    {
        DbTransaction tr(company());
        DbStatement st(tr,
                       "select cast(AMOUNT as integer) from E_EMPPAY where AC_CODE = '1205A002' and "
                       "PAYMENTID = 4");
        st.execute();
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.value(0).toInt(), -100);
    }
    EXPECT_DOUBLE_EQ(form->Data.PayTotal().toDouble(), 2200);

    TE_PayRunData run;
    run.LoadPeriods();
    for (const TPayPeriod &p : run.Periods)
        if (p.finYrCode == 1 && p.period == 3)
            run.SetMonth(p);
    ASSERT_TRUE(run.Generate()) << messages.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(run.NetPayOf("1205A002").toDouble(), 2100);
}

// The month's overtime entered as the clerk types it: Add, the employee and the pay item picked from
// their lists by a part of the name, Enter from field to field and at last on Save.
TEST_F(PayrollScreens, AnAdditionEnteredWithTheKeyboard) {
    payrollseed::fiveEmployees(company());
    auto *form = open<TE_AddDedForm>(20200202, "Additions / Deductions");
    ASSERT_NE(form, nullptr);
    ScopedMessageAnswerer messages;
    QTest::keyClick(form->btnAdd, Qt::Key_Space);
    ASSERT_EQ(keyentry::focusedField(nullptr), "lcbEmployee");
    QStringList stops;
    for (const auto &[typed, field] :
         {std::pair{"carol", "lcbPayment"}, std::pair{"overtime", "edtNarration"},
          std::pair{"Ten hours", "edtAmount"}, std::pair{"25", "btnSave"}}) {
        keyentry::typeText(QLatin1String(typed));
        enter();  // the row that matches, or the field's value
        if (keyentry::focusedField(nullptr) != QLatin1String(field))
            enter();  // on to the next field
        stops << keyentry::focusedField(nullptr);
    }
    EXPECT_EQ(stops.join(QLatin1Char(' ')).toStdString(), "lcbPayment edtNarration edtAmount btnSave");
    enter();  // Save
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    DbTransaction tr(company());
    DbStatement st(tr,
                   "select AC_CODE || '/' || PAYMENTID || '/' || NARRATION || '/' || cast(AMOUNT as "
                   "numeric(18, 3)) from E_PAYTRANS where PAYMENTID = 6");
    st.execute();
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.value(0).toString().toStdString(), "1205B001/6/Ten hours/25.000");
    EXPECT_FALSE(st.next());
}

// Alt+S with the keyboard still in Amount saves the amount typed there; a line begun and left without an
// amount, or with a negative one, is refused with a message that names it, and stays on the screen.
TEST_F(PayrollScreens, AltSSavesTheAmountBeingTypedAndRefusesALineWithoutOne) {
    payrollseed::fiveEmployees(company());
    auto *form = open<TE_AddDedForm>(20200202, "Additions / Deductions");
    ASSERT_NE(form, nullptr);
    ScopedMessageAnswerer messages;
    const auto lineTo = [&](const char *amount) {
        QTest::keyClick(form->btnAdd, Qt::Key_Space);
        for (const auto &[typed, next] :
             {std::pair{"carol", "lcbPayment"}, std::pair{"overtime", "edtNarration"},
              std::pair{"Ten hours", "edtAmount"}}) {
            keyentry::typeText(QLatin1String(typed));
            enter();
            if (keyentry::focusedField(nullptr) != QLatin1String(next))
                enter();
        }
        ASSERT_EQ(keyentry::focusedField(nullptr), "edtAmount");
        keyentry::typeText(QLatin1String(amount));
        keyentry::press(Qt::Key_S, Qt::AltModifier);
    };
    const auto saved = [&] {
        DbTransaction tr(company());
        DbStatement st(tr, "select count(*) from E_PAYTRANS where PAYMENTID = 6");
        st.execute();
        return st.next() ? st.value(0).toInt() : -1;
    };
    lineTo("25");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(saved(), 1);
    // A negative figure would turn the overtime into a deduction (and a deduction into pay): refused.
    lineTo("-80");
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("Amount")) << messages.texts().first().toStdString();
    EXPECT_EQ(saved(), 1);
    form->Data.Undo();
    messages.clear();
    lineTo("");
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("Amount")) << messages.texts().first().toStdString();
    EXPECT_TRUE(form->Data.cdsRows.IsEditing());
    EXPECT_EQ(saved(), 1);
}

TEST_F(PayrollScreens, TheMonthGeneratedAndPostedFromThePayRunScreen) {
    payrollseed::fiveEmployees(company());
    auto *form = open<TE_PayrollProcessForm>(20200201, "Salary Process");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Salary Process");
    // December is this month's period; March is chosen from the list.
    form->cmbMonth->setFocus();
    const int march = form->cmbMonth->findText("March 2026");
    ASSERT_GE(march, 0);
    while (form->cmbMonth->currentIndex() > march) QTest::keyClick(form->cmbMonth, Qt::Key_Up);
    while (form->cmbMonth->currentIndex() < march) QTest::keyClick(form->cmbMonth, Qt::Key_Down);
    EXPECT_EQ(form->Data.Month.monthYear(), "March 2026");
    EXPECT_TRUE(form->cxBtnGenerate->isEnabled());
    EXPECT_FALSE(form->cxBtnPostPayroll->isEnabled());

    ScopedMessageAnswerer messages({mrYes});
    QTest::keyClick(form->cxBtnGenerate, Qt::Key_Space);
    settle();
    ASSERT_EQ(messages.texts(), QStringList{"Generate Payroll for March 2026?"});
    EXPECT_TRUE(form->cxBtnPostPayroll->isEnabled());
    EXPECT_TRUE(form->cxBtnClearPayroll->isEnabled());
    // The salary list's net amount of each employee, instalment included.
    EXPECT_DOUBLE_EQ(form->cxPivotSalary->cellValue({"BOB"}, {}, "AMOUNT").toDouble(), 2200);
    EXPECT_DOUBLE_EQ(form->cxPivotSalary->cellValue({"ALICE"}, {}, "AMOUNT").toDouble(), 3400);
    shoot("payroll_pay_run.png");

    // The posting dialog: every employee ticked, the date of the month's end; Post asks first.
    messages.clear();
    messages.addAnswers({mrYes, mrOk});
    int rows = 0;
    ScopedDialogAnswerer dialog("TE_PostPayrollForm", [&](QDialog &d) {
        auto &post = static_cast<TE_PostPayrollForm &>(d);
        rows = post.cxgrdEmployees->checkedRecNos().size();
        EXPECT_EQ(post.cxdePostingDate->date(), QDate(2026, 3, 31));
        post.cxBtnOk->click();
        return post.result();
    });
    QTest::keyClick(form->cxBtnPostPayroll, Qt::Key_Space);
    settle();
    EXPECT_EQ(dialog.count(), 1);
    EXPECT_EQ(rows, 5);
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_TRUE(
        messages.texts()[0].startsWith("Are you sure you want to Post\n\rSelected Employees Payroll?"));
    {
        // the posting names the voucher it wrote
        DbTransaction tr(company());
        DbStatement st(tr, "select VOUCHER_NO from TRANHEAD where TRAN_CODE = 19 and REF_DOC_NO = 'P'");
        st.execute();
        ASSERT_TRUE(st.next());
        EXPECT_EQ(
            messages.texts()[1],
            QStringLiteral("The payroll of March 2026 is posted as journal voucher No. %1 dated 31/03/2026.")
                .arg(st.value(0).toInt()));
    }
    EXPECT_FALSE(form->cxBtnGenerate->isEnabled());
    EXPECT_FALSE(form->cxBtnClearPayroll->isEnabled());
    EXPECT_FALSE(form->cxBtnPostPayroll->isEnabled());
    // The payslips as printed: Bob's 2000 + 300 less the instalment of 100.
    QTest::keyClick(form->cxBtnPayslip, Qt::Key_Space);
    const QString slips = previewText();
    EXPECT_TRUE(
        slips.contains("Total  Payments 2,300.000\nDeductions\nLOAN Loan Installment (100.000)\n"
                       "Total  Deductions (100.000)\nNet Payment 2,200.000"))
        << slips.toStdString();
    EXPECT_EQ(slips.count("PAYSLIP"), 5);
    DbTransaction tr(company());
    DbStatement st(tr, "select ISCLOSED from E_PAYHDR where FIN_YR_CODE = 1 and PERIOD = 3");
    st.execute();
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.value(0).toInt(), 1);
}

// Carol's overtime of 25 saved for March after its pay run was generated: Post Payroll is refused (the
// month would close with the overtime never paid) and leaves the month open; generated again, the posting
// pays her 2500 - 150 + 25.
TEST_F(PayrollScreens, APostingAfterThePayDataChangedAsksForANewGeneration) {
    payrollseed::fiveEmployees(company());
    auto *form = open<TE_PayrollProcessForm>(20200201, "Salary Process");
    ASSERT_NE(form, nullptr);
    const int march = form->cmbMonth->findText("March 2026");
    ASSERT_GE(march, 0);
    form->cmbMonth->setCurrentIndex(march);
    ASSERT_EQ(form->Data.Month.monthYear(), "March 2026");
    ScopedMessageAnswerer messages({mrYes});
    QTest::keyClick(form->cxBtnGenerate, Qt::Key_Space);
    settle();
    ASSERT_TRUE(form->cxBtnPostPayroll->isEnabled()) << messages.texts().join('|').toStdString();

    TE_AddDedData addDed;
    addDed.LoadPeriods();
    for (const TPayPeriod &p : addDed.Periods)
        if (p.period == 3)
            addDed.SetMonth(p);
    addDed.Add();
    addDed.cdsRows.FieldByName("AC_CODE").SetAsString("1205B001");
    addDed.cdsRows.FieldByName("PAYMENTID").SetAsInteger(6);
    addDed.cdsRows.FieldByName("NARRATION").SetAsString("Saturday");
    addDed.cdsRows.FieldByName("AMOUNT").SetAsFloat(25);
    addDed.Save();
    addDed.Close();

    const auto postByKeys = [&] { postEveryone(form, messages); };
    const auto postings = [&] {
        DbTransaction tr(company());
        DbStatement st(tr, "select count(*) from TRANHEAD where TRAN_CODE = 19 and REF_DOC_NO = 'P'");
        st.execute();
        return st.next() ? st.value(0).toInt() : -1;
    };
    postByKeys();
    ASSERT_FALSE(messages.texts().isEmpty());
    EXPECT_EQ(messages.texts().last().toStdString(),
              "The pay data of March 2026 changed after it was generated: Generate it again before posting.");
    EXPECT_EQ(postings(), 0);
    EXPECT_TRUE(form->cxBtnGenerate->isEnabled());

    messages.clear();
    messages.addAnswers({mrYes});
    QTest::keyClick(form->cxBtnGenerate, Qt::Key_Space);
    settle();
    EXPECT_DOUBLE_EQ(form->cxPivotSalary->cellValue({"CAROL"}, {}, "AMOUNT").toDouble(), 2375);
    postByKeys();
    EXPECT_EQ(postings(), 1) << messages.texts().join('|').toStdString();
    DbTransaction tr(company());
    DbStatement st(tr,
                   "select cast(d.AMOUNT as integer) from TRANDET d join TRANHEAD h on h.TRAN_CODE = "
                   "d.TRAN_CODE and h.TRAN_NO = d.TRAN_NO where h.TRAN_CODE = 19 and h.REF_DOC_NO = 'P' "
                   "and d.AC_CODE = '1205B001' and d.DR_CR = 'D'");
    st.execute();
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.value(0).toInt(), 2375);
}

// Bob's loan of 5000 in two instalments of 2500 from March, above his March pay of 2000: Post Payroll is
// refused with his figure (it had posted 500 as money received from him into the bank) and leaves March
// open, Alice unposted too; his March instalment lowered to 2000 on the loan, the rest owed in May, the
// posting pays him 0 and Alice 1000, and his account owes the loan's 3000 left.
TEST_F(PayrollScreens, ANetPayBelowZeroIsRefusedUntilTheInstalmentIsLowered) {
    DbConnection &db = company();
    payrollseed::addEmployee(db, "1205A001", "ALICE", "ADM", QDate(2025, 6, 1));
    payrollseed::addFixedPay(db, "1205A001", 1, 1000);
    payrollseed::addEmployee(db, "1205A002", "BOB", "ADM", QDate(2025, 9, 15));
    payrollseed::addFixedPay(db, "1205A002", 1, 2000);
    ScopedMessageAnswerer messages;
    TE_LoanData loans;
    loans.Open();
    ASSERT_NO_FATAL_FAILURE(saveBobsLoan(loans, 5000, QDate(2026, 2, 10), 3, 2))
        << messages.texts().join('|').toStdString();

    auto *form = open<TE_PayrollProcessForm>(20200201, "Salary Process");
    ASSERT_NE(form, nullptr);
    form->cmbMonth->setCurrentIndex(form->cmbMonth->findText("March 2026"));
    ASSERT_EQ(form->Data.Month.monthYear(), "March 2026");
    messages.addAnswers({mrYes});
    QTest::keyClick(form->cxBtnGenerate, Qt::Key_Space);
    settle();
    EXPECT_DOUBLE_EQ(form->cxPivotSalary->cellValue({"BOB"}, {}, "AMOUNT").toDouble(), -500);

    const auto postByKeys = [&] { postEveryone(form, messages); };
    const auto number = [&](const char *sql) {
        DbTransaction tr(db);
        DbStatement st(tr, QLatin1String(sql));
        st.execute();
        return st.next() ? st.value(0).toDouble() : -1;
    };
    const auto balanceOf = [&](const QString &account) {
        DbTransaction tr(db);
        DbStatement st(tr,
                       "select coalesce(sum(iif(d.DR_CR = 'D', d.AMOUNT, -d.AMOUNT)), 0) from TRANDET d "
                       "join TRANHEAD h on h.TRAN_CODE = d.TRAN_CODE and h.TRAN_NO = d.TRAN_NO where "
                       "h.TRAN_STATUS = 'A' and d.AC_CODE = :A");
        st.setParam("A", account);
        st.execute();
        return st.next() ? st.value(0).toDouble() : -1;
    };
    postByKeys();
    ASSERT_FALSE(messages.texts().isEmpty());
    EXPECT_TRUE(messages.texts().last().startsWith("The net pay of BOB for March 2026 is below zero (-500"))
        << messages.texts().join('|').toStdString();
    const char *postings = "select count(*) from TRANHEAD where NARRATION = 'Salary Posting for March 2026'";
    EXPECT_DOUBLE_EQ(number(postings), 0);
    EXPECT_DOUBLE_EQ(number("select ISCLOSED from E_PAYHDR where PERIOD = 3"), 0);
    EXPECT_DOUBLE_EQ(balanceOf("12030003"), -5000);

    // March's instalment lowered on the loan: the rest is owed in May.
    loans.Open();
    loans.Edit();
    loans.cdsInstalments.First();
    loans.cdsInstalments.Edit();
    loans.cdsInstalments.FieldByName("INST_AMOUNT").SetAsFloat(2000);
    loans.cdsInstalments.Post();
    ASSERT_TRUE(loans.Save()) << messages.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(number("select sum(INST_AMOUNT) from E_LOANDET where INST_DATE = '2026-05-01'"), 500);

    postByKeys();
    EXPECT_DOUBLE_EQ(number(postings), 1) << messages.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(balanceOf("12030003"), -5000 - 1000);
    EXPECT_DOUBLE_EQ(balanceOf("1205A002"), 5000 - 2000);
    EXPECT_DOUBLE_EQ(balanceOf("1205A001"), 0);
    loans.Open();
    EXPECT_EQ(loans.CurrentFigures().balance, Currency(3000));
}

// Bob's loan of 1000 taken over with 400 of it still owed, four instalments of 100 from March, is paid off
// early: on the loan screen March's instalment typed as 400 and saved leaves nothing more to take (the
// later ones had stayed at 100, taking back 700 of the 400 owed). March's pay keeps back the 400.
TEST_F(PayrollScreens, ALoanPaidOffEarlyOnTheLoanScreen) {
    DbConnection &db = company();
    payrollseed::addEmployee(db, "1205A002", "BOB", "ADM", QDate(2025, 9, 15));
    payrollseed::addFixedPay(db, "1205A002", 1, 2000);
    ScopedMessageAnswerer messages;
    {
        TE_LoanData loans;
        loans.Open();
        ASSERT_NO_FATAL_FAILURE(saveBobsLoan(loans, 1000, QDate(2026, 2, 10), 3, 4, 400))
            << messages.texts().join('|').toStdString();
        loans.Close();
    }
    const auto schedule = [&] {
        DbTransaction tr(db);
        DbStatement st(tr,
                       "select list(cast(INST_AMOUNT as integer), ' ') from (select INST_AMOUNT from "
                       "E_LOANDET order by SERIAL_NO)");
        st.execute();
        return st.next() ? st.value(0).toString() : QString();
    };
    ASSERT_EQ(schedule(), "100 100 100 100");

    auto *form = open<TE_LoanForm>(20200203, "Loan");
    ASSERT_NE(form, nullptr);
    QTest::keyClick(form->btnEdit, Qt::Key_Space);
    settle();
    ASSERT_TRUE(form->Data.Editing());
    form->cxgrdInstalments->view()->setFocus();
    for (int i = 0; i < 3 && keyentry::focusedField(form->cxgrdInstalments) != "grid:INST_AMOUNT"; ++i)
        keyentry::press(Qt::Key_Right);
    ASSERT_EQ(keyentry::focusedField(form->cxgrdInstalments), "grid:INST_AMOUNT");
    keyentry::typeText("400");
    keyentry::press(Qt::Key_Return);
    keyentry::press(Qt::Key_S, Qt::AltModifier);
    settle();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_FALSE(form->Data.Editing());
    EXPECT_EQ(schedule(), "400 0 0 0");

    ASSERT_NO_FATAL_FAILURE(payrollseed::payMonth(3));
    TE_LoanData loans;
    loans.Open();
    EXPECT_EQ(loans.CurrentFigures().paid, Currency(1000));
    EXPECT_EQ(loans.CurrentFigures().balance, Currency());
    EXPECT_EQ(LoanListRows(QDate(2026, 12, 31), TLoanListKind::Completed).size(), 1);
    EXPECT_TRUE(LoanListRows(QDate(2026, 12, 31), TLoanListKind::Outstanding).isEmpty());
}

// March paid and closed, a loan of 300 in three instalments from March typed on the loan screen and
// saved without Apply/Reset: refused, as its March instalment would count as repaid with
// March's posted pay, never deducted (the loan had shown 200 owed of the 300 paid out); from April it is
// saved with nothing in March.
TEST_F(PayrollScreens, ALoanTypedFromAClosedMonthIsRefused) {
    DbConnection &db = company();
    payrollseed::addEmployee(db, "1205A002", "BOB", "ADM", QDate(2025, 9, 15));
    payrollseed::addFixedPay(db, "1205A002", 1, 2000);
    ASSERT_NO_FATAL_FAILURE(payrollseed::payMonth(3));
    auto *form = open<TE_LoanForm>(20200203, "Loan");
    ASSERT_NE(form, nullptr);
    main->activateWindow();
    (void)QTest::qWaitForWindowActive(main.get());
    // Each field reached as the user reaches it, then typed over.
    const auto ready = [this] {
        settle();  // a lookup's list closed by Enter hands the window back
        if (QApplication::activeWindow() != main.get()) {
            main->activateWindow();
            (void)QTest::qWaitForWindowActive(main.get());
        }
    };
    const auto typeInto = [&](QWidget *field, const QString &text) {
        ready();
        field->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(QApplication::focusWidget() == field || field->isAncestorOf(QApplication::focusWidget()))
            << field->objectName().toStdString();
        keyentry::press(Qt::Key_A, Qt::ControlModifier);
        keyentry::typeText(text);
    };
    ScopedMessageAnswerer messages;
    keyentry::press(Qt::Key_N, Qt::AltModifier);
    ASSERT_TRUE(form->Data.Editing());
    ASSERT_NO_FATAL_FAILURE(typeInto(form->edtDate, "10022026"));
    ASSERT_NO_FATAL_FAILURE(typeInto(form->lcbEmployee, "bob"));
    keyentry::press(Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(typeInto(form->edtLoanAmount, "300"));
    ASSERT_NO_FATAL_FAILURE(typeInto(form->edtStartMonth, "3"));
    ASSERT_NO_FATAL_FAILURE(typeInto(form->edtInstallments, "3"));
    ASSERT_NO_FATAL_FAILURE(typeInto(form->lcbPaidBy, "12030003"));
    keyentry::press(Qt::Key_Return);
    ready();
    QTest::keyClick(form->btnSave, Qt::Key_Space);
    settle();
    EXPECT_EQ(messages.texts(), QStringList{InstalmentClosedMessage});
    EXPECT_TRUE(form->Data.Editing());
    const auto number = [&](const char *sql) {
        DbTransaction tr(db);
        DbStatement st(tr, QLatin1String(sql));
        st.execute();
        return st.next() ? st.value(0).toDouble() : -1;
    };
    EXPECT_DOUBLE_EQ(number("select count(*) from E_LOANHDR"), 0);

    messages.clear();
    ASSERT_NO_FATAL_FAILURE(typeInto(form->edtStartMonth, "4"));
    keyentry::press(Qt::Key_Tab);  // leaving the field takes its figure
    QTest::keyClick(form->btnSave, Qt::Key_Space);
    settle();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(number("select count(*) from E_LOANDET where INST_DATE >= '2026-04-01' and "
                            "INST_AMOUNT = 100"),
                     3);
    EXPECT_DOUBLE_EQ(number("select count(*) from E_LOANDET where INST_DATE < '2026-04-01'"), 0);
    EXPECT_EQ(form->Data.CurrentFigures().balance, Currency(300));
}

// March locked in the monthly reconciliation of the bank that pays Alice and Bob: a posting dated in it is
// refused with the lock's words and leaves the month open, unposted; dated on 1 April it goes through.
TEST_F(PayrollScreens, APostingIntoALockedBankMonthIsRefused) {
    payrollseed::fiveEmployees(company());
    execute(
        {"insert into BANKBALANCE (AC_CODE, PERIOD_FROM, PERIOD_TO, RECON_ID, STATUS) "
         "values ('12030003', '2026-03-01', '2026-03-31', 1, 'C')"});
    auto *form = open<TE_PayrollProcessForm>(20200201, "Salary Process");
    ASSERT_NE(form, nullptr);
    form->cmbMonth->setFocus();
    const int march = form->cmbMonth->findText("March 2026");
    ASSERT_GE(march, 0);
    while (form->cmbMonth->currentIndex() > march) QTest::keyClick(form->cmbMonth, Qt::Key_Up);
    while (form->cmbMonth->currentIndex() < march) QTest::keyClick(form->cmbMonth, Qt::Key_Down);
    ScopedMessageAnswerer messages({mrYes});
    QTest::keyClick(form->cxBtnGenerate, Qt::Key_Space);
    settle();
    ASSERT_EQ(messages.texts(), QStringList{"Generate Payroll for March 2026?"});

    QDate postingDate(2026, 3, 31);
    ScopedDialogAnswerer dialog("TE_PostPayrollForm", [&](QDialog &d) {
        auto &post = static_cast<TE_PostPayrollForm &>(d);
        post.cxdePostingDate->setDate(postingDate);
        post.cxBtnOk->click();
        return post.result();
    });
    const auto postedVouchers = [&] {
        DbTransaction tr(company());
        DbStatement st(tr, "select count(*) from TRANHEAD where TRAN_CODE = 19 and REF_DOC_NO = 'P'");
        st.execute();
        return st.next() ? st.value(0).toInt() : -1;
    };
    messages.clear();
    messages.addAnswers({mrYes, mrOk});
    QTest::keyClick(form->cxBtnPostPayroll, Qt::Key_Space);
    settle();
    ASSERT_EQ(messages.texts().size(), 2) << messages.texts().join('|').toStdString();
    EXPECT_EQ(messages.texts()[1], "Reconcilation already done and closed for this account for this month");
    EXPECT_EQ(postedVouchers(), 0);
    EXPECT_TRUE(form->cxBtnPostPayroll->isEnabled());

    postingDate = QDate(2026, 4, 1);
    messages.clear();
    messages.addAnswers({mrYes, mrOk});
    QTest::keyClick(form->cxBtnPostPayroll, Qt::Key_Space);
    settle();
    ASSERT_EQ(messages.texts().size(), 2) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(messages.texts()[1].startsWith("The payroll of March 2026 is posted"))
        << messages.texts()[1].toStdString();
    EXPECT_EQ(postedVouchers(), 1);
    EXPECT_FALSE(form->cxBtnPostPayroll->isEnabled());
}

TEST_F(PayrollScreens, EmployeeAndSalaryPostingReports) {
    payrollseed::fiveEmployees(company());
    {
        DbTransaction tr(company());
        DbStatement st(tr, "update E_EMPMAS set ISACTIVE = 0 where AC_CODE = '1205C001'");
        st.execute();
        tr.commit();
    }
    ScopedMessageAnswerer messages;
    auto *details = open<TE_EmployeeDetailsForm>(307, "Employee Details");
    ASSERT_NE(details, nullptr);
    QTest::keyClick(details->cxbtnExecute, Qt::Key_Space);
    QString text = previewText();
    EXPECT_TRUE(text.contains("EMPLOYEE LIST")) << text.toStdString();
    EXPECT_TRUE(text.contains("ADMINISTRATION") && text.contains("SALES AND MARKETING"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("ALICE") && text.contains("DAVE")) << text.toStdString();
    EXPECT_FALSE(text.contains("ERIN")) << text.toStdString();

    details = open<TE_EmployeeDetailsForm>(307, "Employee Details");
    details->chkAll->setChecked(false);
    details->lcbEmployee->setKeyValue("1205A002");
    QTest::keyClick(details->cxbtnExecute, Qt::Key_Space);
    text = previewText();
    EXPECT_TRUE(text.contains("EMPLOYEE DETAILS")) << text.toStdString();
    EXPECT_TRUE(text.contains("BOB") && text.contains("Basic Pay") && text.contains("House Rent Allowance"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("2,300")) << text.toStdString();

    // The month generated and posted, then what the pay run charged to each account.
    TE_PayRunData run;
    CanAdd = CanEdit = true;  // the rights of the pay-run screen, not of the report in front
    run.LoadPeriods();
    for (const TPayPeriod &p : run.Periods)
        if (p.period == 3)
            run.SetMonth(p);
    ASSERT_TRUE(run.Generate());
    run.PreparePosting();
    ASSERT_TRUE(run.Post(QDate(2026, 3, 31)));
    auto *posting = open<TE_SalaryPostingForm>(308, "Salary Posting Details");
    ASSERT_NE(posting, nullptr);
    EXPECT_EQ(posting->cmbAccount->itemText(0), "<All>");
    EXPECT_GE(posting->cmbAccount->findText("SALARIES (52030001)"), 1);
    QTest::keyClick(posting->cxbtnExecute, Qt::Key_Space);
    text = previewText();
    EXPECT_TRUE(text.contains("SALARY POSTING")) << text.toStdString();
    EXPECT_TRUE(text.contains("March 2026") && text.contains("SALARIES") && text.contains("LEAVE DEDUCTION"))
        << text.toStdString();
    // Inactive in March, Erin was not paid; the lines go under the accounts the journal charged: the
    // allowances under the employees' salary account, Alice's insurance under the payable.
    EXPECT_FALSE(text.contains("ERIN")) << text.toStdString();
    EXPECT_TRUE(text.contains("Total 10,050.000")) << text.toStdString();
    EXPECT_TRUE(text.contains("STAFF ACCOMMODATION") && text.contains("EMPLOYEE INSURANCE PAYABLE"))
        << text.toStdString();
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join('|').toStdString();
}

TEST_F(PayrollScreens, PayrollSettingsFromThePreferences) {
    ScopedMessageAnswerer messages;
    main->dxBarBtnPreferences->trigger();
    settle();
    auto *launcher = qobject_cast<TSystemSettingsForm *>(main->ActiveScreen());
    ASSERT_NE(launcher, nullptr);
    // Timesheets are off in a new company, and their switch is in the payroll settings.
    ASSERT_FALSE(launcher->btnPayroll->isHidden());
    QTest::keyClick(launcher->btnPayroll, Qt::Key_Space);
    settle();
    auto *settings = qobject_cast<TE_SettingsForm *>(main->ActiveScreen());
    ASSERT_NE(settings, nullptr) << messages.texts().join('|').toStdString();
    // The keyboard on the first field as the screen opens, and again after Edit.
    const auto onFirstField = [settings] {
        QWidget *f = QApplication::focusWidget();
        return f && (f == settings->edtWorkingHours || settings->edtWorkingHours->isAncestorOf(f));
    };
    EXPECT_TRUE(onFirstField());
    EXPECT_FALSE(settings->btnSave->isEnabled());
    EXPECT_TRUE(settings->chkTimesheet->readOnlyState());
    settings->btnEdit->setFocus();
    QTest::keyClick(settings->btnEdit, Qt::Key_Space);
    EXPECT_TRUE(settings->btnSave->isEnabled());
    EXPECT_TRUE(onFirstField());
    EXPECT_FALSE(settings->chkTimesheet->readOnlyState());
    // The Payroll tab's timesheet entries, visible ones only.
    const auto timesheetItems = [this] {
        QList<QAction *> found;
        for (QAction *a : main->ETransSubItem->items())
            if (a->isVisible() && a->text().contains(QStringLiteral("Timesheet")))
                found << a;
        return found;
    };
    const auto toggleAndSave = [settings] {
        QTest::keyClick(settings->btnEdit, Qt::Key_Space);
        settings->chkTimesheet->setFocus();
        QTest::keyClick(settings->chkTimesheet, Qt::Key_Space);
        QTest::keyClick(settings->btnSave, Qt::Key_Space);
        settle();
    };
    EXPECT_TRUE(timesheetItems().isEmpty());
    settings->chkTimesheet->setFocus();
    QTest::keyClick(settings->chkTimesheet, Qt::Key_Space);
    QTest::keyClick(settings->btnSave, Qt::Key_Space);
    settle();
    EXPECT_FALSE(settings->btnSave->isEnabled());
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join('|').toStdString();
    // The timesheet screens are on the Payroll tab and in the ribbon's search at once, without a new
    // sign-in; turned off again, they go, and come back when turned on.
    QList<QAction *> items = timesheetItems();
    ASSERT_EQ(items.size(), 2);  // Timesheet, Post Timesheet
    EXPECT_TRUE(main->dxRibbon->findItems(QStringLiteral("timesh")).contains(items.first()));
    EXPECT_EQ(main->ActiveScreen(), settings);
    toggleAndSave();
    EXPECT_FALSE(TimesheetEnabled);
    EXPECT_TRUE(timesheetItems().isEmpty());
    toggleAndSave();
    EXPECT_EQ(timesheetItems().size(), 2);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join('|').toStdString();
    DbTransaction tr(company());
    DbStatement st(tr, "select TIMESHEET_ENABLED from E_SETTINGS");
    st.execute();
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.value(0).toInt(), 1);
    EXPECT_TRUE(QFile::exists(TimesheetDatabasePath(companyParams(companyCode).database)));
    CloseTimesheetConnection();
}

// The day's rows in the colour of their status, loaded with Refresh.
TEST_F(PayrollScreens, TimesheetRowsInTheColourOfTheirStatus) {
    CloseTimesheetConnection();
    DbConnection &db = company();
    for (const auto &[code, name] : std::vector<std::pair<QString, QString>>{
             {"1205A001", "ALICE"}, {"1205A002", "BOB"}, {"1205A003", "CAROL"}, {"1205A004", "DAVE"}})
        payrollseed::addEmployee(db, code, name, "ADM", QDate(2025, 1, 1));
    execute({"update E_EMPMAS set HAS_TIMESHEET = 1, START_TIME = '08:00', END_TIME = '16:00'",
             "insert into E_LEAVEMAS (LEAVE_ID, LEAVE_NAME, PAID_LEAVE) values (4, 'UNAUTHORISED', 2)",
             "insert into E_LEAVETRANS (TRAN_ID, AC_CODE, LEAVE_ID, FROM_DATE, TO_DATE, POSTED) values (1, "
             "'1205A002', 1, '2026-03-02', '2026-03-02', 0)",
             "insert into E_LEAVETRANS (TRAN_ID, AC_CODE, LEAVE_ID, FROM_DATE, TO_DATE, POSTED) values (2, "
             "'1205A003', 3, '2026-03-02', '2026-03-02', 0)",
             "insert into E_LEAVETRANS (TRAN_ID, AC_CODE, LEAVE_ID, FROM_DATE, TO_DATE, POSTED) values (3, "
             "'1205A004', 4, '2026-03-02', '2026-03-02', 0)"});
    ScopedMessageAnswerer messages;
    auto *form = open<TE_TimesheetForm>(20200204, "Timesheet");
    ASSERT_NE(form, nullptr) << messages.texts().join('|').toStdString();
    EXPECT_EQ(QApplication::focusWidget(), form->cmbMonth);  // the keyboard on the first criterion
    form->cmbDepartment->setCurrentIndex(form->cmbDepartment->findData(QStringLiteral("ADM")));
    form->cxdeDate->setDate(QDate(2026, 3, 2));
    QTest::keyClick(form->btnRefresh, Qt::Key_Space);
    settle();
    DataGridModel *model = form->cxgrdTimesheet->model();
    const int name = model->columnOfField(QStringLiteral("EMPNAME"));
    QStringList colours;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QVariant fg = model->data(model->index(row, name), Qt::ForegroundRole);
        colours << model->data(model->index(row, name), Qt::DisplayRole).toString() + ' ' +
                       (fg.isValid() ? fg.value<QColor>().name() : QStringLiteral("plain"));
    }
    colours.sort();
    EXPECT_EQ(colours, (QStringList{"ALICE plain", "BOB #0000ff", "CAROL #ff0000", "DAVE #800000"}));
    shoot("timesheet.png");
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join('|').toStdString();
    form->close();
    settle();
    CloseTimesheetConnection();
}

// Leave reaches the pay run only through the timesheet: the leave screen says so beside the entry, and
// for an employee who keeps no timesheet, that the leave is recorded and deducted nowhere.
TEST_F(PayrollScreens, TheLeaveScreenSaysHowALeaveReachesThePayRun) {
    payrollseed::fiveEmployees(company());
    execute({"update E_EMPMAS set HAS_TIMESHEET = 1 where AC_CODE = '1205A001'"});
    auto *form = open<TE_LeaveTransForm>(20200206, "Leave Entry");
    ASSERT_NE(form, nullptr);
    ScopedMessageAnswerer messages;
    // The window back when a list's rows close over it (the offscreen platform leaves it inactive).
    const auto back = [this] {
        if (!QApplication::focusWidget()) {
            main->activateWindow();
            (void)QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; });
        }
    };
    for (const auto &[typed, said] :
         {std::pair{"alice", "A leave reaches the pay run through the timesheet"},
          std::pair{"bob", "BOB keeps no timesheet: this leave is recorded, but no pay run deducts it."}}) {
        QTest::keyClick(form->btnNew, Qt::Key_Space);
        back();
        ASSERT_EQ(keyentry::focusedField(nullptr), "lcbEmployee");
        keyentry::typeText(QLatin1String(typed));
        keyentry::press(Qt::Key_Return);
        back();
        EXPECT_EQ(form->Data.fdqLeaves.FieldByName(QStringLiteral("EMPNAME")).AsString(),
                  QString::fromLatin1(typed).toUpper());
        EXPECT_TRUE(form->lblPayRun->isVisible());
        EXPECT_TRUE(form->lblPayRun->text().startsWith(QLatin1String(said)))
            << typed << ": " << form->lblPayRun->text().toStdString();
        QTest::keyClick(form->btnUndo, Qt::Key_Space);
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

// The attendance of a month and the documents expiring by a date, printed from their screens.
TEST_F(PayrollScreens, AttendanceAndDocumentExpiryPrinted) {
    DbConnection &db = company();
    payrollseed::addEmployee(db, "1205A001", "ALICE", "ADM", QDate(2025, 1, 1));
    execute({"update E_EMPMAS set USERID = 'ALI'",
             "insert into TRANSLOG (TRAN_CODE, TRAN_NO, VOUCHER_DATE, USERID, REMARKS) values (-1, 0, "
             "'2026-03-02', 'ALI', 'in')",
             "update TRANSLOG set TRAN_DATE = '2026-03-02 08:00' where REMARKS = 'in'",
             "insert into E_EMPDOCS (AC_CODE, SERIAL_NO, DOC_CODE, DOC_NO, EXPIRY_DATE, ISACTIVE) values "
             "('1205A001', 1, 'PP', 'P-123', '2026-03-31', 1)"});
    ScopedMessageAnswerer messages;
    auto *attendance = open<TE_AttendanceForm>(305, "Attendance");
    ASSERT_NE(attendance, nullptr) << messages.texts().join('|').toStdString();
    attendance->cmbMonth->setCurrentIndex(attendance->cmbMonth->findText("March 2026"));
    QTest::keyClick(attendance->btnPrint, Qt::Key_Space);
    QString text = previewText();
    EXPECT_TRUE(text.contains("ATTENDANCE") && text.contains("ALICE")) << text.toStdString();

    auto *expiry = open<TE_DocExpiryReportForm>(304, "Document Expiry");
    ASSERT_NE(expiry, nullptr) << messages.texts().join('|').toStdString();
    expiry->cxdeAsOn->setDate(QDate(2026, 3, 31));
    QTest::keyClick(expiry->btnPrint, Qt::Key_Space);
    text = previewText();
    EXPECT_TRUE(text.contains("DOCUMENT EXPIRY REPORT") && text.contains("P-123")) << text.toStdString();
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join('|').toStdString();
}

// With timesheets on, the Work Schedule page belongs to an employee who keeps a timesheet: ticking the
// box shows it at once, Undo hides it again.
TEST_F(PayrollScreens, TheWorkSchedulePageFollowsTheTimesheetBox) {
    payrollseed::fiveEmployees(company());
    TimesheetEnabled = true;
    ScopedMessageAnswerer messages;
    auto *form = open<TE_EmployeeForm>(101, "Employee");
    ASSERT_NE(form, nullptr);
    const int page = form->pgEmployee->indexOf(form->tsWork);
    EXPECT_FALSE(form->chkTimesheet->isHidden());
    EXPECT_FALSE(form->pgEmployee->isTabVisible(page));
    QTest::keyClick(form->btnEdit, Qt::Key_Space);
    form->chkTimesheet->setFocus();
    QTest::keyClick(form->chkTimesheet, Qt::Key_Space);
    EXPECT_TRUE(form->pgEmployee->isTabVisible(page));
    QTest::keyClick(form->btnUndo, Qt::Key_Space);
    EXPECT_FALSE(form->pgEmployee->isTabVisible(page));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join('|').toStdString();
    TimesheetEnabled = false;
}

// Two loans of Bob paid out from the bank, the first one's March instalment deducted by the March payroll.
// On the loan screen the second is cancelled by key: its payout voucher goes with it, so Bob owes only
// what is left of the first. The first, its instalment taken, is refused with the reason and stays.
TEST_F(PayrollScreens, ALoanCancelledOnTheLoanScreen) {
    DbConnection &db = company();
    payrollseed::addEmployee(db, "1205A002", "BOB", "ADM", QDate(2025, 9, 15));
    payrollseed::addFixedPay(db, "1205A002", 1, 2000);
    ScopedMessageAnswerer messages;
    {
        TE_LoanData loans;
        loans.Open();
        for (const auto &[amount, date, start] :
             {std::tuple{300, QDate(2026, 2, 10), 3}, std::tuple{200, QDate(2026, 2, 12), 4}}) {
            ASSERT_NO_FATAL_FAILURE(saveBobsLoan(loans, amount, date, start, amount / 100))
                << messages.texts().join('|').toStdString();
        }
        loans.Close();
    }
    ASSERT_NO_FATAL_FAILURE(payrollseed::payMonth(3));
    const auto number = [&](const char *sql) {
        DbTransaction tr(db);
        DbStatement st(tr, QLatin1String(sql));
        st.execute();
        return st.next() ? st.value(0).toDouble() : -1;
    };
    // Bob's account: 300 + 200 paid out, 2000 earned, 1900 paid (the instalment of 100 kept back).
    const char *bob =
        "select sum(iif(d.DR_CR = 'D', d.AMOUNT, -d.AMOUNT)) from TRANDET d join TRANHEAD h on "
        "h.TRAN_CODE = d.TRAN_CODE and h.TRAN_NO = d.TRAN_NO where h.TRAN_STATUS = 'A' and d.AC_CODE = "
        "'1205A002'";
    ASSERT_DOUBLE_EQ(number(bob), 400);
    messages.clear();

    auto *form = open<TE_LoanForm>(20200203, "Loan");
    ASSERT_NE(form, nullptr);
    // "&Cancel" shares its letter with "&Close": Alt+C goes from one to the other, Space presses it.
    const auto pressCancel = [&] {
        for (int i = 0; i < 3 && QApplication::focusWidget() != form->btnDelete; ++i)
            keyentry::press(Qt::Key_C, Qt::AltModifier);
        ASSERT_EQ(QApplication::focusWidget(), form->btnDelete);
        keyentry::press(Qt::Key_Space);
        settle();
    };
    ASSERT_EQ(form->Data.cdsLoans.FieldByName("LOAN_AMOUNT").AsFloat(), 200);  // on the last loan
    QTest::keyClick(form->btnEdit, Qt::Key_Space);
    messages.addAnswers({mrYes});
    ASSERT_NO_FATAL_FAILURE(pressCancel());
    EXPECT_EQ(messages.texts(), QStringList{"Are you sure you want to cancel this Loan"});
    EXPECT_EQ(form->lblStatus->text(), "Cancelled");
    EXPECT_FALSE(form->Data.Editing());
    EXPECT_DOUBLE_EQ(number(bob), 200);
    EXPECT_DOUBLE_EQ(number("select count(*) from TRANHEAD h join E_LOANHDR l on l.LOANJV_VOUCHER_NO = "
                            "h.VOUCHER_NO and h.TRAN_CODE = 19 where l.LOAN_AMOUNT = 200 and "
                            "h.TRAN_STATUS = 'C' and l.ISACTIVE = 0"),
                     1);

    // The first loan, one row up: its March instalment was taken, so it cannot be cancelled.
    messages.clear();
    form->cxgrdLoans->view()->setFocus();
    keyentry::press(Qt::Key_Up);
    ASSERT_EQ(form->Data.cdsLoans.FieldByName("LOAN_AMOUNT").AsFloat(), 300);
    QTest::keyClick(form->btnEdit, Qt::Key_Space);
    ASSERT_NO_FATAL_FAILURE(pressCancel());
    EXPECT_EQ(messages.texts(), QStringList{LoanRepaidCancelMessage});
    EXPECT_EQ(form->lblStatus->text(), "Active");
    QTest::keyClick(form->btnUndo, Qt::Key_Space);
    EXPECT_DOUBLE_EQ(number(bob), 200);
    EXPECT_DOUBLE_EQ(number("select count(*) from E_LOANHDR where ISACTIVE = 1"), 1);
}

// The clerk's second month, April, after March was paid. Frank's start was typed as the 1st, his joining
// bonus of 400 entered for April, and his joining date then put right as the 10th: no basic pay for April,
// but the bonus is on his payslip and paid out as the journal takes it (the journal had credited him 400
// that no payslip showed and no posting paid). Carol leaves on the 15th: half her pay is taken off as leave,
// and after the posting she is made inactive, so May leaves her out and pays Frank in full. Bob's loan of
// 300 from February goes on at 100 a month. Worked by hand over March and April:
//   basic pay and incentives 52030001: 11,700 (March, Dave's 200 included) + 11,900 (April) = 23,600;
//   allowance 52030002: 1,600; insurance payable 21030002: 200 credit; leave 52030012: 150 + 1,250 credit;
//   bank 12030003: the loan's 300 and 5,600 a month paid; cash 12020001: 6,550 in March, 5,650 in April;
//   every employee's account at 0 but Bob's, who owes the 100 of May.
TEST_F(PayrollScreens, TheSecondMonthALateJoinerALeaverAndALoanRunningOn) {
    DbConnection &db = company();
    ScopedMessageAnswerer messages;
    ASSERT_NO_FATAL_FAILURE(seedWithBobsLoanPaidOut(messages));
    payrollseed::addEmployee(db, "1205F001", "FRANK", "ADM", QDate(2026, 4, 1), "12020001");
    payrollseed::addFixedPay(db, "1205F001", 1, 2400);
    ASSERT_NO_FATAL_FAILURE(payrollseed::payMonth(3));
    messages.clear();

    // April's additions and deductions, typed.
    const auto chooseMonth = [](QComboBox *combo, const char *month) {
        const int at = combo->findText(QLatin1String(month));
        ASSERT_GE(at, 0) << month;
        combo->setFocus();
        while (combo->currentIndex() > at) QTest::keyClick(combo, Qt::Key_Up);
        while (combo->currentIndex() < at) QTest::keyClick(combo, Qt::Key_Down);
    };
    {
        auto *form = open<TE_AddDedForm>(20200202, "Additions / Deductions");
        ASSERT_NE(form, nullptr);
        ASSERT_NO_FATAL_FAILURE(chooseMonth(form->cmbMonth, "April 2026"));
        for (const auto &line : {std::array<const char *, 4>{"frank", "incentives", "Joining bonus", "400"},
                                 std::array<const char *, 4>{"carol", "leave", "Left on 15 April", "1250"}}) {
            QTest::keyClick(form->btnAdd, Qt::Key_Space);
            for (const char *typed : line) {
                const QString field = keyentry::focusedField(nullptr);
                keyentry::typeText(QLatin1String(typed));
                enter();
                if (keyentry::focusedField(nullptr) == field)
                    enter();
            }
            ASSERT_EQ(keyentry::focusedField(nullptr), "btnSave") << line[0];
            enter();
        }
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(form->Data.cdsRows.RecordCount(), 2);
    }
    // Frank's joining date put right on the employee screen.
    {
        auto *form = open<TE_EmployeeForm>(101, "Employee");
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(form->Data.cdsEmployee.Locate("AC_CODE", "1205F001"));
        settle();
        QTest::keyClick(form->btnEdit, Qt::Key_Space);
        form->edtDoj->setFocus();
        QTest::keyClick(form->edtDoj, Qt::Key_A, Qt::ControlModifier);
        keyentry::typeText("10042026");
        keyentry::press(Qt::Key_S, Qt::AltModifier);
        settle();
        EXPECT_FALSE(form->Data.Editing()) << messages.texts().join('|').toStdString();
        DbTransaction tr(company());
        DbStatement st(tr, "select DOJ from E_EMPMAS where AC_CODE = '1205F001'");
        st.execute();
        ASSERT_TRUE(st.next());
        ASSERT_EQ(st.value(0).toDate(), QDate(2026, 4, 10));
    }
    // April's rows back on their screen: Frank is no longer offered for April, but his row keeps his name.
    {
        auto *form = open<TE_AddDedForm>(20200202, "Additions / Deductions");
        ASSERT_NE(form, nullptr);
        ASSERT_NO_FATAL_FAILURE(chooseMonth(form->cmbMonth, "May 2026"));
        ASSERT_NO_FATAL_FAILURE(chooseMonth(form->cmbMonth, "April 2026"));
        QStringList rows;
        for (int r = 1; r <= form->Data.cdsRows.RecordCount(); ++r)
            rows << form->cxGrid->cellText(r, "EMPNAME") + ' ' + form->cxGrid->cellText(r, "AMOUNT");
        EXPECT_EQ(rows.join(", ").toStdString(), "FRANK 400.000, CAROL 1250.000");
        shoot("payroll_additions_of_a_late_joiner.png");
        EXPECT_EQ(form->Data.EmployeesL.cds.Locate("AC_CODE", "1205F001"), false);
    }

    auto *run = open<TE_PayrollProcessForm>(20200201, "Salary Process");
    ASSERT_NE(run, nullptr);
    ASSERT_NO_FATAL_FAILURE(chooseMonth(run->cmbMonth, "April 2026"));
    messages.addAnswers({mrYes});
    QTest::keyClick(run->cxBtnGenerate, Qt::Key_Space);
    settle();
    ASSERT_EQ(messages.texts(), QStringList{"Generate Payroll for April 2026?"});
    for (const auto &[name, net] :
         {std::pair{"ALICE", 3400}, std::pair{"BOB", 2200}, std::pair{"CAROL", 1250}, std::pair{"DAVE", 1800},
          std::pair{"ERIN", 2200}, std::pair{"FRANK", 400}})
        EXPECT_DOUBLE_EQ(run->cxPivotSalary->cellValue({QLatin1String(name)}, {}, "AMOUNT").toDouble(), net)
            << name;
    shoot("payroll_second_month.png");
    ASSERT_NO_FATAL_FAILURE(postEveryone(run, messages));
    ASSERT_EQ(messages.texts().size(), 2) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(messages.texts()[1].startsWith("The payroll of April 2026 is posted"))
        << messages.texts()[1].toStdString();
    QTest::keyClick(run->cxBtnPayslip, Qt::Key_Space);
    const QString slips = previewText();
    EXPECT_EQ(slips.count("PAYSLIP"), 6);
    for (const char *part :
         {"Payments\nINS Incentives Joining bonus 400.000\nTotal  Payments 400.000\nNet Payment 400.000",
          "Deductions\nLD Leave Deduction Left on 15 April (1,250.000)\nTotal  Deductions (1,250.000)\n"
          "Net Payment 1,250.000",
          "LOAN Loan Installment (100.000)\nTotal  Deductions (100.000)\nNet Payment 2,200.000"})
        EXPECT_TRUE(slips.contains(QLatin1String(part))) << part << "\n" << slips.toStdString();

    // The salary sheet with the loans: 100 of Bob's left after April; the month's net of 11,250 paid.
    run->chkLoanDetails->setFocus();
    keyentry::press(Qt::Key_Space);
    QTest::keyClick(run->cxBtnSalarySheet, Qt::Key_Space);
    const QString sheet = previewText();
    for (const char *row :
         {"\nBOB E-A002 300.000 100.000 2,000.000 300.000 2,300.000 (100.000) (100.000) 2,200.000\n",
          "\nFRANK E-F001 400.000 400.000 400.000\n", " (1,450.000) 11,250.000\n"})
        EXPECT_TRUE(sheet.contains(QLatin1String(row))) << row << sheet.toStdString();
    // The ledger over both months.
    const auto balance = [&](const char *account) {
        DbTransaction tr(company());
        DbStatement st(
            tr,
            "select coalesce(sum(iif(d.DR_CR = 'D', d.AMOUNT, -d.AMOUNT)), 0) from TRANDET d join "
            "TRANHEAD h on h.TRAN_CODE = d.TRAN_CODE and h.TRAN_NO = d.TRAN_NO where h.TRAN_STATUS "
            "= 'A' and d.AC_CODE = :A");
        st.setParam("A", QLatin1String(account));
        st.execute();
        return st.next() ? st.value(0).toDouble() : -1;
    };
    for (const auto &[account, expected] :
         {std::pair{"52030001", 23600.0}, std::pair{"52030002", 1600.0}, std::pair{"21030002", -200.0},
          std::pair{"52030012", -1400.0}, std::pair{"12030003", -11500.0}, std::pair{"12020001", -12200.0},
          std::pair{"1205A001", 0.0}, std::pair{"1205A002", 100.0}, std::pair{"1205B001", 0.0},
          std::pair{"1205B002", 0.0}, std::pair{"1205C001", 0.0}, std::pair{"1205F001", 0.0}})
        EXPECT_DOUBLE_EQ(balance(account), expected) << account;

    // Carol made inactive; May pays Frank in full and leaves her out.
    {
        auto *form = open<TE_EmployeeForm>(101, "Employee");
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(form->Data.cdsEmployee.Locate("AC_CODE", "1205B001"));
        settle();
        QTest::keyClick(form->btnEdit, Qt::Key_Space);
        form->chkActive->setFocus();
        keyentry::press(Qt::Key_Space);
        keyentry::press(Qt::Key_S, Qt::AltModifier);
        settle();
        EXPECT_FALSE(form->Data.Editing()) << messages.texts().join('|').toStdString();
    }
    run = open<TE_PayrollProcessForm>(20200201, "Salary Process");
    ASSERT_NE(run, nullptr);
    ASSERT_NO_FATAL_FAILURE(chooseMonth(run->cmbMonth, "May 2026"));
    messages.clear();
    messages.addAnswers({mrYes});
    QTest::keyClick(run->cxBtnGenerate, Qt::Key_Space);
    settle();
    EXPECT_DOUBLE_EQ(run->cxPivotSalary->cellValue({"FRANK"}, {}, "AMOUNT").toDouble(), 2400);
    EXPECT_DOUBLE_EQ(run->cxPivotSalary->cellValue({"BOB"}, {}, "AMOUNT").toDouble(), 2200);
    EXPECT_FALSE(run->cxPivotSalary->cellValue({"CAROL"}, {}, "AMOUNT").isValid());
}

// The database administrator opens the payroll's vouchers on the System Journal screen and presses Cancel:
// each is refused, saying how the payroll takes it back, and stays active. March's pay run had been
// cancelled there while the month stayed generated; once posted, cancelling the pay run or the posting
// had left the month closed and the employees posted with nothing in the books.
TEST_F(PayrollScreensAsDba, ThePayrollsVouchersAreNotCancelledFromTheJournal) {
    ScopedMessageAnswerer messages;
    ASSERT_NO_FATAL_FAILURE(seedWithBobsLoanPaidOut(messages));
    TE_PayRunData run;
    run.LoadPeriods();
    for (const TPayPeriod &p : run.Periods)
        if (p.finYrCode == 1 && p.period == 3)
            run.SetMonth(p);
    ASSERT_TRUE(run.Generate());
    const auto status = [&](int voucherNo) {
        DbTransaction tr(company());
        DbStatement st(tr, "select TRAN_STATUS from TRANHEAD where TRAN_CODE = 19 and VOUCHER_NO = :V");
        st.setParam("V", voucherNo);
        st.execute();
        return st.next() ? st.value(0).toString() : QStringLiteral("none");
    };

    auto *jv = open<TJvForm>(21400019, "System Journal", "AC");
    ASSERT_NE(jv, nullptr);
    ASSERT_TRUE(jv->btnDelete->isEnabled());
    // Voucher 1 pays out Bob's loan, 2 is March's pay run; the screen opens on the last.
    const auto cancelShown = [&](int voucherNo) -> std::string {
        EXPECT_EQ(jv->Data.cdsTranHead.FieldByName("VOUCHER_NO").AsInteger(), voucherNo);
        messages.clear();
        messages.addAnswers({mrYes});
        QTest::keyClick(jv->btnDelete, Qt::Key_Space);
        settle();
        EXPECT_EQ(status(voucherNo).toStdString(), "A") << voucherNo;
        EXPECT_FALSE(jv->CancelledImage->isVisible()) << voucherNo;
        const QStringList texts = messages.texts();
        return (texts.size() == 2 && texts[0] == "Are you sure to cancel this transaction ?"
                    ? texts[1]
                    : texts.join('|'))
            .toStdString();
    };
    EXPECT_EQ(cancelShown(2),
              "This voucher is the pay run of March 2026: take it back with Clear Payroll on "
              "the Salary Process screen.");
    QTest::keyClick(jv->btnPrior, Qt::Key_Space);
    settle();
    EXPECT_EQ(cancelShown(1),
              "This voucher pays out an employee's loan: cancel the loan on the Loans screen.");

    run.PreparePosting();
    ASSERT_TRUE(run.Post(run.Month.end));
    QTest::keyClick(jv->btnLast, Qt::Key_Space);
    settle();
    EXPECT_EQ(cancelShown(3),
              "This voucher is a payroll posting: the month it paid stays closed and its "
              "employees posted, so it is not cancelled from the journal.");
    QTest::keyClick(jv->btnPrior, Qt::Key_Space);
    settle();
    EXPECT_EQ(cancelShown(2),
              "This voucher is the pay run of March 2026, whose payroll is posted and the "
              "month closed: it is not cancelled from the journal.");
    DbTransaction tr(company());
    DbStatement st(tr, "select count(*) from TRANHEAD where TRAN_STATUS = 'C'");
    st.execute();
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.value(0).toInt(), 0);
}
