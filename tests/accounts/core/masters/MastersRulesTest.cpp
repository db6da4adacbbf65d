// The master rules of the accounts data module on a signed-in company: the account-tree chain, the
// currency and dated-rate rules, and the code checks of the small lists.
#include "accounts/core/AcDataMdl.h"
#include "platform/data/Field.h"
#include "shell/UMPassword.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"
#include "tests/accounts/core/masters/Printers.h"
#include "tests/support/CompanyDb.h"
#include "tests/support/session/SessionEnv.h"

namespace {

// The tests compare refusals as whole strings, so the carriage return after the exclamation mark
// has to stay as it is. Accounts, departments and salesmen share these texts; taxes have a wording
// of their own.
const QString kInUseDelete = QStringLiteral("Cannot Delete! \rAlready some transaction exists.");
const QString kInUseEdit = QStringLiteral("Cannot Edit! \rAlready some transaction exists.");

// Runs f and hands back the text of the E it throws, so a refusal can be compared in one line. E
// is named by the caller and F deduced. An exception of another type passes through and fails the
// test.
template <class E, class F>
QString raised(F &&f) {
    try {
        f();
    } catch (const E &e) {
        return e.message();
    }
    // A marker rather than an empty string, so a rule that did not fire shows up plainly in the
    // failed comparison.
    return QStringLiteral("(nothing raised)");
}

class MastersRulesTest : public SignedInTest {
protected:
    // The rights are globals, and one test below switches two of them off. Setting all three here
    // gives each test the same start whatever ran before it.
    void SetUp() override {
        SignedInTest::SetUp();
        CanAdd = CanEdit = CanDelete = true;
    }
    // A journal of 100 between two accounts, so both are in use.
    void useAccounts(const QString &debit, const QString &credit) {
        DbTransaction tr(db());
        TestVoucher v;
        v.acCode = debit;
        v.amount = 100;
        // One credit line of 100 against a header amount of 100, so the two sides of the journal
        // balance.
        v.lines = {TestLine{credit, 100, QStringLiteral("C")}};
        postVoucher(tr, v);
        tr.commit();
    }
    TdmAccounts &dm() { return *accountsMod; }
    QString str(DataSet &ds, const char *f) { return ds.FieldByName(QLatin1String(f)).AsString(); }
};

}  // namespace

// Walks down the account tree from type 5. Each new row takes its code from the current row one
// level up: 5 gives 53, then 5301, then 53010001, so the suffix grows from one digit to two to
// four.
TEST_F(MastersRulesTest, TreeChainNumbersEachLevelAndWritesAtOnce) {
    DataSet &l1 = dm().cdsAcLevel1, &l2 = dm().cdsAcLevel2, &l3 = dm().cdsAcLevel3, &ac = dm().cdsAcMaster;
    l1.Open();
    l2.Open();
    l3.Open();
    ac.Open();
    // Sets the parent for everything that follows; the new level 2 row reads its PARENT_CODE from
    // this position.
    ASSERT_TRUE(l1.Locate(QStringLiteral("L1_CODE"), QStringLiteral("5")));
    l2.Append();
    EXPECT_EQ(str(l2, "L2_CODE"), "53");  // 51 and 52 come with the company
    EXPECT_EQ(str(l2, "PARENT_CODE"), "5");
    l2.FieldByName(QStringLiteral("L2_NAME")).SetAsString(QStringLiteral("MARKETING"));
    l2.Post();
    // The level 2 row just posted is still current, so the numbering restarts under it at 01.
    l3.Append();
    EXPECT_EQ(str(l3, "L3_CODE"), "5301");
    EXPECT_EQ(str(l3, "SUBGROUP_TYPE"), "N");
    EXPECT_EQ(str(l3, "ALPHA_CODES"), "N");
    l3.FieldByName(QStringLiteral("L3_NAME")).SetAsString(QStringLiteral("ADVERTISING"));
    l3.Post();
    ac.Append();
    EXPECT_EQ(str(ac, "AC_CODE"), "53010001");
    EXPECT_EQ(str(ac, "BILL_ALLOCATION"), "N");
    EXPECT_EQ(ac.FieldByName(QStringLiteral("ACTIVEACC")).AsInteger(), 1);
    ac.FieldByName(QStringLiteral("AC_NAME")).SetAsString(QStringLiteral("PRESS ADVERTS"));
    ac.Post();
    // No ApplyUpdates has been called on these datasets: Post alone has put the rows in the
    // database, where a plain select finds them.
    EXPECT_EQ(scalar(QStringLiteral("select AC_NAME from ACMASTER where AC_CODE = '53010001'")).toString(),
              "PRESS ADVERTS");
    EXPECT_EQ(scalar(QStringLiteral("select PARENT_CODE from ACLEVEL3 where L3_CODE = '5301'")).toString(),
              "53");

    // the same name again is refused before anything is written
    ac.Append();
    ac.FieldByName(QStringLiteral("AC_NAME")).SetAsString(QStringLiteral("PRESS ADVERTS"));
    EXPECT_EQ(raised<EMvException>([&] { ac.Post(); }), "Account with same name already exists!");
    // Drops the refused row, so that no half-entered account is pending when its sub-group is
    // deleted below.
    ac.Cancel();

    // the five default types are neither added to nor removed
    EXPECT_THROW(l1.Delete(), SilentAbort);
    EXPECT_THROW(l1.Append(), SilentAbort);

    // a sub-group goes with its accounts, in one step
    l3.Delete();
    // The account 53010001 posted above was under this sub-group, so a count of 0 shows that the
    // delete reached it too.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ACMASTER where PARENT_CODE = '5301'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ACLEVEL3 where L3_CODE = '5301'")).toInt(), 0);
}

TEST_F(MastersRulesTest, TreeChainRefusesWithoutRightsAndKeepsUsedAccounts) {
    useAccounts(QStringLiteral("12020001"), QStringLiteral("41010001"));
    DataSet &l1 = dm().cdsAcLevel1, &l2 = dm().cdsAcLevel2, &l3 = dm().cdsAcLevel3, &ac = dm().cdsAcMaster;
    for (DataSet *ds : {&l1, &l2, &l3, &ac}) ds->Open();
    // The path 1, 12, 1202, 12020001 puts every level on the branch of the debited account, so the
    // sub-group deleted below is the one that holds it.
    ASSERT_TRUE(l1.Locate(QStringLiteral("L1_CODE"), QStringLiteral("1")));
    ASSERT_TRUE(l2.Locate(QStringLiteral("L2_CODE"), QStringLiteral("12")));
    ASSERT_TRUE(l3.Locate(QStringLiteral("L3_CODE"), QStringLiteral("1202")));
    ASSERT_TRUE(ac.Locate(QStringLiteral("AC_CODE"), QStringLiteral("12020001")));
    EXPECT_EQ(raised<EMvException>([&] { ac.Delete(); }), kInUseDelete);
    EXPECT_EQ(raised<EMvException>([&] { l3.Delete(); }), kInUseDelete);  // its accounts are used
    // Deleting a sub-group takes its accounts along, so this checks that the refused delete did
    // not remove the account on the way.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ACMASTER where AC_CODE = '12020001'")).toInt(), 1);

    // Missing rights raise UMAccessError, not the EMvException of the data rules, and they do so
    // on Append or Edit, before a value can be entered.
    CanAdd = false;
    EXPECT_EQ(raised<UMAccessError>([&] { ac.Append(); }), NewAccessDeniedMessage);
    CanEdit = false;
    EXPECT_EQ(raised<UMAccessError>([&] { ac.Edit(); }), EditAccessDeniedMessage);
}

TEST_F(MastersRulesTest, CurrencyFactorFollowsTheLatestDatedRate) {
    DataSet &c = dm().cdsCurrency, &det = dm().cdsCurrencyDet;
    c.Open();
    det.Open();
    c.Append();
    EXPECT_DOUBLE_EQ(c.FieldByName(QStringLiteral("CONV_FACTOR")).AsFloat(), 1.0);
    EXPECT_EQ(c.FieldByName(QStringLiteral("DECIMALS")).AsInteger(), dm().AC_BaseCurrencyDecimals());
    c.Cancel();

    ASSERT_TRUE(c.Locate(QStringLiteral("CURRENCY_CODE"), QStringLiteral("USD")));
    // Kept for the check at the end: had the currency started at 0.376, the last comparisons would
    // prove nothing about the dated rates.
    const double before = c.FieldByName(QStringLiteral("CONV_FACTOR")).AsFloat();
    det.Append();
    det.FieldByName(QStringLiteral("NDATE")).SetAsDateTime(QDateTime(QDate(2026, 3, 1), QTime()));
    det.FieldByName(QStringLiteral("CONV_FACTOR")).SetAsFloat(0.376);
    det.Post();
    det.Append();
    det.FieldByName(QStringLiteral("NDATE")).SetAsDateTime(QDateTime(QDate(2026, 3, 2), QTime()));
    det.FieldByName(QStringLiteral("CONV_FACTOR")).SetAsFloat(0.377);
    det.Post();
    EXPECT_DOUBLE_EQ(c.FieldByName(QStringLiteral("CONV_FACTOR")).AsFloat(), 0.377);
    det.Delete();  // the second
    EXPECT_DOUBLE_EQ(c.FieldByName(QStringLiteral("CONV_FACTOR")).AsFloat(), 0.376);
    det.Delete();  // the only one left: the factor stays
    EXPECT_DOUBLE_EQ(c.FieldByName(QStringLiteral("CONV_FACTOR")).AsFloat(), 0.376);
    EXPECT_NE(before, 0.376);
    c.Cancel();
    // Cancel ends only the edit in progress; CancelUpdates also discards the posted changes still
    // held in the dataset, so the next part starts from the stored rates.
    c.CancelUpdates();
    det.CancelUpdates();

    // dated rates keep three characters of the code
    c.Append();
    // Four characters, one more than a dated rate can hold. The currency row accepts the code; the
    // refusal comes when the rate is posted.
    c.FieldByName(QStringLiteral("CURRENCY_CODE")).SetAsString(QStringLiteral("USDT"));
    det.Append();
    det.FieldByName(QStringLiteral("CONV_FACTOR")).SetAsFloat(3.67);
    EXPECT_TRUE(raised<EMvException>([&] { det.Post(); }).startsWith(QStringLiteral("Dated rates")));
}

// SALES, S1 and VAT5 are put on a voucher while FREE stays unused, so both directions of a code
// change can be tried: taking a used code and giving one up.
TEST_F(MastersRulesTest, CodesThatVouchersUseCannotBeTakenGivenUpOrDeleted) {
    exec(QStringLiteral("insert into DEPT (DEPTCODE, DEPTNAME) values ('SALES', 'SALES')"));
    exec(QStringLiteral("insert into DEPT (DEPTCODE, DEPTNAME) values ('FREE', 'FREE')"));
    exec(QStringLiteral(
        "insert into SALESMAN (SALESMAN_CODE, SALESMAN_NAME, ISACTIVE) values ('S1', 'ONE', 'Y')"));
    exec(QStringLiteral("insert into TAX (TAX_CODE, TAX_NAME, TAX_PERC) values ('VAT5', 'VAT', 5)"));
    useAccounts(QStringLiteral("12020001"), QStringLiteral("41010001"));
    // The journal is posted without these codes. With no WHERE clause, the updates mark all
    // vouchers in the company.
    exec(QStringLiteral("update TRANHEAD set DEPTCODE = 'SALES', SALESMAN_CODE = 'S1'"));
    exec(QStringLiteral("update TRANDET set TAX_CODE = 'VAT5'"));

    DataSet &dept = dm().cdsDept;
    dept.Open();
    ASSERT_TRUE(dept.Locate(QStringLiteral("DEPTCODE"), QStringLiteral("FREE")));
    dept.Edit();
    // The check runs as the field is assigned, not at Post, so the assignment itself has to be
    // inside the lambda.
    EXPECT_EQ(raised<EMvException>(
                  [&] { dept.FieldByName(QStringLiteral("DEPTCODE")).SetAsString(QStringLiteral("SALES")); }),
              kInUseEdit);
    dept.Cancel();
    ASSERT_TRUE(dept.Locate(QStringLiteral("DEPTCODE"), QStringLiteral("SALES")));
    dept.Edit();
    EXPECT_EQ(raised<EMvException>(
                  [&] { dept.FieldByName(QStringLiteral("DEPTCODE")).SetAsString(QStringLiteral("SALE2")); }),
              kInUseEdit);  // the vouchers would lose their department
    dept.Cancel();
    EXPECT_EQ(raised<EMvException>([&] { dept.Delete(); }), kInUseDelete);
    dept.Append();  // a new department's code is not checked
    EXPECT_NO_THROW(dept.FieldByName(QStringLiteral("DEPTCODE")).SetAsString(QStringLiteral("SALES")));
    dept.Cancel();

    DataSet &tax = dm().cdsTAX;
    tax.Open();
    ASSERT_TRUE(tax.Locate(QStringLiteral("TAX_CODE"), QStringLiteral("VAT5")));
    // The tax refusal names the code, so it is compared with its own text instead of the shared
    // one.
    EXPECT_EQ(raised<EMvException>([&] { tax.Delete(); }), "Cannot Delete! Tax Code 'VAT5' is in use");

    DataSet &sm = dm().cdsSalesMan;
    sm.Open();
    sm.Append();
    EXPECT_EQ(str(sm, "ISACTIVE"), "Y");
    sm.Cancel();
    ASSERT_TRUE(sm.Locate(QStringLiteral("SALESMAN_CODE"), QStringLiteral("S1")));
    sm.Edit();
    EXPECT_TRUE(
        sm.FieldByName(QStringLiteral("MODIFIEDON")).AsDateTime().secsTo(QDateTime::currentDateTime()) < 60);
    sm.Cancel();
    EXPECT_EQ(raised<EMvException>([&] { sm.Delete(); }), kInUseDelete);
}

TEST_F(MastersRulesTest, NewRowsTakeKeysFromGeneratorsAndTermsGiveCreditDays) {
    DataSet &terms = dm().cdsTerms;
    terms.Open();
    terms.Append();
    // The key is already there after Append, before anything is posted.
    const int first = terms.FieldByName(QStringLiteral("TERMSKEY")).AsInteger();
    EXPECT_GT(first, 0);
    EXPECT_EQ(terms.FieldByName(QStringLiteral("TERMSTYPE")).AsInteger(), 0);
    terms.FieldByName(QStringLiteral("TERMSDESC")).SetAsString(QStringLiteral("30 DAYS"));
    terms.FieldByName(QStringLiteral("NOOFDAYS")).SetAsInteger(30);
    terms.Post();
    // Zero errors are tolerated and zero must be reported. The terms have to be kept, because the
    // customer at the end of this test refers to them by this key.
    ASSERT_EQ(terms.ApplyUpdates(0), 0);
    terms.Append();
    EXPECT_EQ(terms.FieldByName(QStringLiteral("TERMSKEY")).AsInteger(), first + 1);
    terms.Cancel();

    DataSet &pm = dm().cdsPaymentMethod, &tags = dm().cdsTags;
    pm.Open();
    tags.Open();
    pm.Append();
    tags.Append();
    // Only checked to be above zero, since the next number depends on what the company already
    // holds.
    EXPECT_GT(pm.FieldByName(QStringLiteral("PM_ID")).AsInteger(), 0);
    EXPECT_GT(tags.FieldByName(QStringLiteral("TAG_ID")).AsInteger(), 0);
    pm.Cancel();
    tags.Cancel();

    DataSet &cust = dm().cdsCustomer;
    // The customer query is limited to one group, so the parameter is set before Open.
    cust.SetParam(QStringLiteral("PARENT_CODE"), QStringLiteral("1201"));
    cust.Open();
    cust.Append();
    EXPECT_EQ(str(cust, "LOCAL_OVERSEAS"), "L");
    EXPECT_EQ(str(cust, "DEFA_CURRENCY"), dm().AC_BaseCurrency());
    EXPECT_EQ(str(cust, "CRESTRICT"), "A");
    cust.FieldByName(QStringLiteral("TERMSKEY")).SetAsInteger(first);
    // Assigning the terms key fills the credit period at once from the NOOFDAYS of those terms,
    // the 30 entered above.
    EXPECT_EQ(cust.FieldByName(QStringLiteral("CR_PERIOD")).AsInteger(), 30);
    cust.Cancel();
}
