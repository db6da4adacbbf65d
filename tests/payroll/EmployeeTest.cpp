// The employee master's rules: codes by the group's numbering, the account row kept with the employee,
// the save's checks and its single transaction, and the delete of an employee the payroll knows.
#include "PayrollFixture.h"

#include "accounts/core/AcDataMdl.h"
#include "payroll/E_Employee.h"
#include "platform/data/Field.h"
#include "platform/ui/MessageDlg.h"
#include "shell/core/Errors.h"

namespace {

class EmployeeTest : public PayrollTest {
protected:
    void SetUp() override {
        PayrollTest::SetUp();
        if (HasFatalFailure())
            return;
        data = std::make_unique<TE_EmployeeData>();
        ASSERT_TRUE(data->LoadEmployeeGroups());
        data->Open();
    }
    void TearDown() override {
        if (data)
            data->Close();
        data.reset();
        PayrollTest::TearDown();
    }
    Field &f(const char *name) { return data->cdsEmployee.FieldByName(QLatin1String(name)); }
    // A new employee of the chosen group with the letter's code.
    void enter(QChar letter, const QString &name) {
        data->New();
        f("AC_CODE").SetAsString(data->GetNextEmployeeLetterCode(letter));
        f("EMPNAME").SetAsString(name);
    }
    std::unique_ptr<TE_EmployeeData> data;
};

}  // namespace

TEST_F(EmployeeTest, CodesFollowTheGroupsNumbering) {
    EXPECT_EQ(data->Chosen.code, "1205");
    EXPECT_EQ(data->Chosen.mode, "Y");
    EXPECT_EQ(data->GetNextEmployeeLetterCode('A'), "1205A001");
    enter('A', "first");
    data->Save();
    enter('B', "second");
    data->Save();
    // Letters count apart: after A001 and B001 the next A is A002.
    EXPECT_EQ(data->GetNextEmployeeLetterCode('A'), "1205A002");
    EXPECT_EQ(data->GetNextEmployeeLetterCode('B'), "1205B002");

    // A numeric group of its own: the first code, set at once by New.
    exec(
        "insert into ACLEVEL3 (L3_CODE, L3_NAME, PARENT_CODE, SUBGROUP_TYPE, ALPHA_CODES) values "
        "('1208', 'CONTRACT STAFF', '12', 'E', 'N')");
    ASSERT_TRUE(data->LoadEmployeeGroups());
    ASSERT_EQ(data->Groups.size(), 2);
    data->ChooseGroup(1);
    data->New();
    EXPECT_EQ(f("AC_CODE").AsString(), "12080001");
    // The defaults of a new employee.
    EXPECT_EQ(f("ISACTIVE").AsInteger(), 1);
    EXPECT_EQ(f("SALUTATION").AsString(), "Mr.");
    EXPECT_EQ(f("PRINT_PAYSLIP").AsInteger(), 1);
    EXPECT_EQ(f("PAC_CODE").AsString(), "12020001");
    EXPECT_EQ(f("DOJ").AsDate().day(), 1);
    EXPECT_DOUBLE_EQ(f("OT_PERCENT").AsFloat(), 1.25);
    data->Undo();
}

TEST_F(EmployeeTest, TheAccountRowGoesWithTheEmployee) {
    enter('A', "alice smith");
    f("SALUTATION").SetAsString("Ms.");
    f("EMAIL").SetAsString("Alice@Example.Invalid");
    data->AddPayItem();
    data->cdsPay.FieldByName("PAYMENTID").SetAsInteger(2);
    data->cdsPay.FieldByName("AMOUNT").SetAsFloat(400.1);
    data->cdsPay.Post();
    data->AddPayItem();
    data->cdsPay.FieldByName("PAYMENTID").SetAsInteger(4);
    data->cdsPay.FieldByName("AMOUNT").SetAsFloat(-49.9);
    data->cdsPay.Post();
    // A deduction entered as a negative amount lowers the total (350.2, not the doubles' 350.20000000000005);
    // choosing an item charges its account.
    EXPECT_EQ(data->PayTotal(), Currency::fromScaled(3502000));
    EXPECT_EQ(data->cdsPay.FieldByName("SALARY_AC_CODE").AsString(), "52030001");
    data->AddDocument();
    data->cdsDocs.FieldByName("DOC_CODE").SetAsString("PP");
    data->cdsDocs.FieldByName("DOC_NO").SetAsString("p123");
    data->cdsDocs.Post();
    data->Save();
    EXPECT_EQ(scalar("select AC_NAME || '|' || PREFIX || '|' || PARENT_CODE || '|' || ACTIVEACC || '|' || "
                     "BILL_ALLOCATION from ACMASTER where AC_CODE = '1205A001'")
                  .toString(),
              "ALICE SMITH|Ms.|1205|1|N");
    EXPECT_EQ(scalar("select EMAIL from E_EMPMAS where AC_CODE = '1205A001'").toString(),
              "alice@example.invalid");
    EXPECT_EQ(count("select count(*) from E_EMPPAY where AC_CODE = '1205A001'"), 2);
    EXPECT_EQ(scalar("select DOC_NO || '|' || SERIAL_NO || '|' || ISACTIVE from E_EMPDOCS").toString(),
              "P123|1|1");

    // Editing changes the account's name and title; the code stays.
    data->Edit();
    f("EMPNAME").SetAsString("Alice Jones");
    f("SALUTATION").SetAsString("Mrs.");
    data->Save();
    EXPECT_EQ(scalar("select AC_NAME || '|' || PREFIX from ACMASTER where AC_CODE = '1205A001'").toString(),
              "ALICE JONES|Mrs.");
    EXPECT_EQ(count("select count(*) from ACMASTER where AC_CODE starting with '1205'"), 1);
}

TEST_F(EmployeeTest, SaveChecksAndASingleTransaction) {
    ScopedMessageAnswerer messages;
    struct Case {
        const char *code, *name, *payAccount, *refusal;
    };
    for (const Case &c :
         {Case{"", "x", "12020001", "Employee A/c code cannot be empty."},
          Case{"1205A001", " ", "12020001", "Employee Name cannot be empty."},
          Case{"1205A001", "x", "", "Bank / Cash Payment Account cannot be empty."},
          // A typed code may not take over an account that is no employee's.
          Case{"12020001", "x", "12020001", "The code 12020001 is already in use by CASH ON HAND."}}) {
        data->New();
        f("AC_CODE").SetAsString(QLatin1String(c.code));
        f("EMPNAME").SetAsString(QLatin1String(c.name));
        f("PAC_CODE").SetAsString(QLatin1String(c.payAccount));
        try {
            data->Save();
            ADD_FAILURE() << c.refusal;
        } catch (const MolvoError &e) {
            EXPECT_EQ(e.message(), c.refusal);
        }
        EXPECT_TRUE(data->Editing());
        data->Undo();
    }
    EXPECT_EQ(scalar("select AC_NAME from ACMASTER where AC_CODE = '12020001'").toString(), "CASH ON HAND");

    // A refused pay item (a second row of the same item) leaves neither the employee nor his account.
    enter('A', "bob");
    for (int i = 0; i < 2; ++i) {
        data->AddPayItem();
        data->cdsPay.FieldByName("PAYMENTID").SetAsInteger(1);
        data->cdsPay.FieldByName("AMOUNT").SetAsFloat(100);
        data->cdsPay.Post();
    }
    try {
        data->Save();
        ADD_FAILURE() << "saved";
    } catch (const MolvoError &e) {
        EXPECT_EQ(e.message(), "Error: Unable to save");
    }
    EXPECT_TRUE(data->Editing());
    EXPECT_EQ(count("select count(*) from E_EMPMAS"), 0);
    EXPECT_EQ(count("select count(*) from ACMASTER where AC_CODE starting with '1205'"), 0);
    // Corrected, the same entry saves.
    data->cdsPay.Last();
    data->cdsPay.Delete();
    data->Save();
    EXPECT_EQ(count("select count(*) from E_EMPMAS"), 1);
}

TEST_F(EmployeeTest, AnEmployeeThePayrollKnowsIsNotDeleted) {
    enter('A', "carol");
    data->Save();
    enter('B', "dave");
    data->Save();
    addMonthPay("1205A001", 5, 10, "bonus");
    data->Employee.Reopen();
    ASSERT_TRUE(data->cdsEmployee.Locate("AC_CODE", "1205A001"));
    EXPECT_THROW(data->Delete(), InitError);
    EXPECT_EQ(count("select count(*) from E_EMPMAS where AC_CODE = '1205A001'"), 1);
    ASSERT_TRUE(data->cdsEmployee.Locate("AC_CODE", "1205B001"));
    data->Delete();
    EXPECT_EQ(count("select count(*) from E_EMPMAS where AC_CODE = '1205B001'"), 0);
    EXPECT_EQ(count("select count(*) from ACMASTER where AC_CODE = '1205B001'"), 1);
}
