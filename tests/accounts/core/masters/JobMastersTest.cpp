// The jobs of both job screens on a signed-in company: the department's counter and the numbered job
// series, the serials and totals of a job's details, the save that claims the number with the job, the
// actuals of a budget from the ledger, and the refusal to delete a job a voucher carries.
#include "accounts/core/AcDataMdl.h"
#include "accounts/core/Jobs.h"
#include "accounts/core/ui/JobForms.h"
#include "platform/data/Field.h"
#include "platform/ui/MessageDlg.h"
#include "shell/ReportDelivery.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"
#include "tests/support/CompanyDb.h"
#include "tests/support/PdfBarcodes.h"
#include "tests/support/session/SessionEnv.h"

#include <QApplication>
#include <QFile>
#include <QTest>

namespace {

class JobMastersTest : public SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        if (HasFatalFailure())
            return;
        CanAdd = CanEdit = CanDelete = true;
        exec(QStringLiteral(
            "INSERT INTO DEPT (DEPTCODE, DEPTNAME, PREFIX, JOB_NO, SUFFIX) VALUES ('D1', 'CIVIL', 'J', "
            "41, '/A')"));
        exec(QStringLiteral("INSERT INTO DEPT (DEPTCODE, DEPTNAME, JOB_NO) VALUES ('MAX', 'FULL', 999999)"));
    }
    void TearDown() override {
        AutoJobNo = false;
        SignedInTest::TearDown();
    }
    QString nextNo(const char *dept, bool claim) {
        DbTransaction tr(db());
        const QString no = NextDepartmentJobNo(tr, QLatin1String(dept), claim);
        tr.commit();
        return no;
    }
    QString series(const QString &typed) {
        DbTransaction tr(db());
        const QString no = JobNoWithSeries(tr, typed);
        tr.commit();
        return no;
    }
    static void set(DataSet &ds, const char *field, const QVariant &v) {
        ds.FieldByName(QLatin1String(field)).SetValue(v);
    }
};

}  // namespace

TEST_F(JobMastersTest, TheDepartmentCounterAndTheJobSeries) {
    EXPECT_EQ(nextNo("D1", false), QStringLiteral("J000042/A"));
    EXPECT_EQ(nextNo("D1", false), QStringLiteral("J000042/A"));  // a preview claims nothing
    EXPECT_EQ(nextNo("D1", true), QStringLiteral("J000042/A"));
    EXPECT_EQ(nextNo("D1", false), QStringLiteral("J000043/A"));
    EXPECT_EQ(nextNo("NONE", true), QString());
    {
        ScopedMessageAnswerer said;
        EXPECT_EQ(nextNo("MAX", true), QString());
        EXPECT_EQ(said.texts(), QStringList{QStringLiteral("Max. Job No allowed is 999999, reset Job No")});
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT JOB_NO FROM DEPT WHERE DEPTCODE = 'MAX'")).toInt(), 999999);

    const std::pair<const char *, const char *> cases[] = {{"ABC-", "ABC-0001"}, {"XYZ", "XYZ"}};
    for (const auto &[typed, expected] : cases)
        EXPECT_EQ(series(QLatin1String(typed)), QLatin1String(expected));
    for (const char *job : {"ABC-0007", "ABC-0012", "A_C-0099", "OLD-9999", "TXT-12A"})
        exec(QStringLiteral("INSERT INTO JOB_DEPT (DEPTCODE, JOB_NO, STATUS) VALUES ('D1', '%1', 'O')")
                 .arg(QLatin1String(job)));
    const std::pair<const char *, const char *> after[] = {
        {"ABC-", "ABC-0013"},
        {"OLD-", "OLD-10000"},
        {"TXT-", "TXT-12A"},
        // the underscore and the quote are the prefix's own characters, not wildcards or SQL
        {"A_C-", "A_C-0100"},
        {"AxC-", "AxC-0001"},
        {"O'L-", "O'L-0001"}};
    for (const auto &[typed, expected] : after)
        EXPECT_EQ(series(QLatin1String(typed)), QLatin1String(expected)) << typed;
}

// A job with details: serials from 1 and after the last row; the totals on the job row follow the rows;
// the save claims the department's number for the job and every detail row in one transaction.
TEST_F(JobMastersTest, ACostingJobSavesWithItsDetailsAndItsNumber) {
    AutoJobNo = true;
    TJobData data(TJobData::Kind::Costing);
    data.Open();
    DataSet &job = data.cdsJobDept;
    job.Append();
    set(job, "DEPTCODE", "D1");
    EXPECT_EQ(job.FieldByName("JOB_NO").AsString(), QStringLiteral("J000042/A"));
    set(job, "JOB_DESCRIPTION", "Tower");
    EXPECT_EQ(data.MissingCostingFields(), QStringLiteral("Contract Account code cannot be empty.\n"));
    set(job, "CONTCODE", "12010001");
    DataSet &var = data.JobVar.cds;
    for (double amount : {100.0, 50.0, 25.0}) {
        var.Append();
        set(var, "CONTVARIANCEAMT", amount);
        set(var, "ESTVARIANCEAMT", amount / 5);
        var.Post();
    }
    QList<int> serials;
    for (var.First(); !var.Eof(); var.Next()) serials << var.FieldByName("SERIALNO").AsInteger();
    EXPECT_EQ(serials, QList<int>({1, 2, 3}));
    EXPECT_DOUBLE_EQ(job.FieldByName("CONTVARIANCETOTAL").AsFloat(), 175);
    EXPECT_DOUBLE_EQ(job.FieldByName("revEstAmt").AsFloat(), 35);
    DataSet &ret = data.JobRetention.cds;
    ret.Append();
    set(ret, "RETAMT", 40);
    ret.Post();
    EXPECT_DOUBLE_EQ(job.FieldByName("RETTOTAL").AsFloat(), 40);
    ret.Delete();
    EXPECT_DOUBLE_EQ(job.FieldByName("RETTOTAL").AsFloat(), 0);
    var.First();
    var.Next();
    var.Delete();  // rows 1 and 3 stay: the next one is 4
    var.Append();
    EXPECT_EQ(var.FieldByName("SERIALNO").AsInteger(), 4);
    var.Cancel();
    set(job, "JOB_NO", "TYPED");  // replaced by the department's number at save
    data.Save();
    EXPECT_EQ(scalar(QStringLiteral("SELECT JOB_NO FROM DEPT WHERE DEPTCODE = 'D1'")).toInt(), 42);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM JOB_DEPT WHERE JOB_NO = 'J000042/A'")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM JOB_VAR WHERE JOB_NO = 'J000042/A'")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT CONTVARIANCETOTAL FROM JOB_DEPT WHERE JOB_NO = 'J000042/A'"))
                  .toDouble(),
              125);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM JOB_VAR WHERE JOB_NO = 'TYPED'")).toInt(), 0);
    EXPECT_EQ(job.FieldByName("JOB_NO").AsString(), QStringLiteral("J000042/A"));
    // A second new job of the department previews the next number.
    job.Append();
    set(job, "DEPTCODE", "D1");
    EXPECT_EQ(job.FieldByName("JOB_NO").AsString(), QStringLiteral("J000043/A"));
    job.Cancel();
    data.Close();
}

// The budget's actuals come from the job's voucher lines: credits less debits per account, rows appended
// for accounts without one; a job a voucher line carries is not deleted, nor are its rows.
TEST_F(JobMastersTest, BudgetActualsAndTheDeleteOfAJobInUse) {
    exec(QStringLiteral("INSERT INTO JOB_DEPT (DEPTCODE, JOB_NO, STATUS) VALUES ('D1', 'JB', 'O')"));
    exec(
        QStringLiteral("INSERT INTO JOB_BUDG (JOB_NO, SERIALNO, ACCODE, BUDGETAMT, VARIANCEAMT) VALUES "
                       "('JB', 1, '41010001', 500, 0)"));
    {
        DbTransaction tr(db());
        const qint64 a = postVoucher(tr, {.tranCode = 5,
                                          .voucherDate = QDate(2026, 2, 1),
                                          .acCode = "12030003",
                                          .lines = {{"41010001", 100, "C"},
                                                    {"41010001", 30, "D"},
                                                    {"52010006", 50, "D"},
                                                    {"12030003", 20, "C"}}});
        DbStatement st(
            tr, QStringLiteral("UPDATE TRANDET SET JOB_NO = 'JB' WHERE TRAN_CODE = 5 AND TRAN_NO = :N AND "
                               "SERIAL_NO <= 3"));
        st.setParam(QStringLiteral("N"), a);
        st.execute();
        tr.commit();
    }
    TJobData data(TJobData::Kind::ByDepartment);
    data.Open();
    ASSERT_TRUE(data.cdsJobDept.Locate(QStringLiteral("JOB_NO"), QStringLiteral("JB")));
    data.cdsJobDept.Edit();
    data.RecalculateJobActuals();
    DataSet &b = data.JobBudget.cds;
    ASSERT_EQ(b.RecordCount(), 2);
    ASSERT_TRUE(b.Locate(QStringLiteral("ACCODE"), QStringLiteral("41010001")));
    EXPECT_DOUBLE_EQ(b.FieldByName("VARIANCEAMT").AsFloat(), 70);
    EXPECT_DOUBLE_EQ(b.FieldByName("Variance").AsFloat(), 430);
    ASSERT_TRUE(b.Locate(QStringLiteral("ACCODE"), QStringLiteral("52010006")));
    EXPECT_DOUBLE_EQ(b.FieldByName("VARIANCEAMT").AsFloat(), -50);
    data.Save();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM JOB_BUDG WHERE JOB_NO = 'JB'")).toInt(), 2);
    try {
        data.Delete();
        ADD_FAILURE() << "deleted";
    } catch (const EMvException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot Delete! \rAlready some transaction exists."));
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM JOB_DEPT WHERE JOB_NO = 'JB'")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM JOB_BUDG WHERE JOB_NO = 'JB'")).toInt(), 2);
    data.Close();
}

// The screens open on their datasets; the by-department screen completes a series number typed.
TEST_F(JobMastersTest, TheScreensTakeATypedSeries) {
    TJobDeptForm form;
    form.show();
    form.activateWindow();
    QApplication::processEvents();
    form.btnNewClick();
    form.edtJobNo->setFocus();
    QTest::keyClicks(form.edtJobNo, QStringLiteral("ABC-"));
    form.edtDescription->setFocus();  // leaving the number completes its series
    QApplication::processEvents();
    EXPECT_EQ(form.Data.cdsJobDept.FieldByName("JOB_NO").AsString(), QStringLiteral("ABC-0001"));
    form.btnUndoClick();
    TJobCostForm cost;
    cost.show();
    QApplication::processEvents();
    EXPECT_EQ(cost.cxpgJobCosting->count(), 5);
}

// The job details print writes the recalculated actuals first, then lists each budget row of the job with
// budgeted less actuals under the job's customer and salesman; a job without budget rows prints nothing.
TEST_F(JobMastersTest, TheJobDetailsPrintTheBudgetAgainstTheActuals) {
    exec(QStringLiteral("INSERT INTO SALESMAN (SALESMAN_CODE, SALESMAN_NAME) VALUES ('S9', 'SAM SELLER')"));
    exec(
        QStringLiteral("INSERT INTO JOB_DEPT (DEPTCODE, JOB_NO, STATUS, JOB_DESCRIPTION, CONTCODE, "
                       "SALESMAN_CODE, CONTRACTAMT) "
                       "VALUES ('D1', 'JD', 'O', 'Bridge works', '12030003', 'S9', 2500)"));
    exec(QStringLiteral("INSERT INTO JOB_DEPT (DEPTCODE, JOB_NO, STATUS) VALUES ('D1', 'JE', 'C')"));
    for (const char *row : {"1, '41010001', 500", "2, '52010006', 80"})
        exec(QStringLiteral("INSERT INTO JOB_BUDG (JOB_NO, SERIALNO, ACCODE, BUDGETAMT, VARIANCEAMT) VALUES "
                            "('JD', %1, 0)")
                 .arg(QLatin1String(row)));
    {
        DbTransaction tr(db());
        const qint64 n = postVoucher(
            tr, {.tranCode = 5,
                 .voucherDate = QDate(2026, 2, 1),
                 .acCode = "12030003",
                 .lines = {{"41010001", 120, "C"}, {"52010006", 50, "D"}, {"12030003", 70, "D"}}});
        DbStatement st(
            tr, QStringLiteral("UPDATE TRANDET SET JOB_NO = 'JD' WHERE TRAN_CODE = 5 AND TRAN_NO = :N AND "
                               "SERIAL_NO <= 2"));
        st.setParam(QStringLiteral("N"), n);
        st.execute();
        tr.commit();
    }
    TJobDeptForm form;
    form.show();
    QApplication::processEvents();
    DataSet &job = form.Data.cdsJobDept;
    ASSERT_TRUE(job.Locate(QStringLiteral("JOB_NO"), QStringLiteral("JD")));
    Report *report = form.PrepareJobDetails();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT VARIANCEAMT FROM JOB_BUDG WHERE JOB_NO = 'JD' AND ACCODE = '41010001'"))
            .toDouble(),
        120);
    QString file;
    ExportReportToPdf(report, QStringLiteral("JOB DETAILS"), file);
    const QString text = PdfText(file);
    QFile::remove(file);
    // 41010001: 500 - 120 = 380; 52010006: 80 - (-50) = 130; totals 580, 70, 510.
    for (const char *s : {"JOB DETAILS", "Bridge works", "BANK ACCOUNT", "SAM SELLER", "Open", "2,500.0",
                          "SALES", "380.0", "130.0", "580.0", "70.0", "510.0"})
        EXPECT_TRUE(text.contains(QLatin1String(s))) << s << "\n" << text.toStdString();
    ASSERT_TRUE(job.Locate(QStringLiteral("JOB_NO"), QStringLiteral("JE")));
    ScopedMessageAnswerer said;
    EXPECT_EQ(form.PrepareJobDetails(), nullptr);
    EXPECT_EQ(said.texts(), QStringList{QStringLiteral("Sorry !!! No Records Found.")});
}
