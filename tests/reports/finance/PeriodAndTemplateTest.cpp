// Period selection and Report Central, the template register.
#include "tests/reports/finance/FinanceFixture.h"
#include "tests/support/CompanyDb.h"
#include "tests/support/session/SessionEnv.h"

#include "platform/ui/DataControls.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/FinanceRegistration.h"
#include "reports/finance/ReportCentral.h"
#include "reports/finance/rules/PeriodSelection.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

#include <QComboBox>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QToolButton>

#include <QDir>
#include <QFile>
#include <QLocale>

namespace {

// Checks how a period choice becomes a from and to date, and how voucher templates are listed,
// edited, logged, opened in the designer and filed on disk. The period tests run a selector over
// twelve month rows and need no database. The template screen tests share a fixture that sets the
// package and folder globals, then builds the data module and the form; they click the form's
// buttons and check the module's dataset, the database tables and the folder. The last test calls
// the file name helpers directly on a temporary folder.
QList<PeriodRow> year2024() {
    QList<PeriodRow> rows;
    for (int m = 1; m <= 12; ++m) {
        const QDate s(2024, m, 1);
        // The month's end is the day before the next month starts, which gets the leap year right:
        // 1 March less one day is 29 February 2024.
        rows.append({1, m, s, s.addMonths(1).addDays(-1), 0});
    }
    return rows;
}

TEST(PeriodSelectionTest, UptoAndPeriod) {
    PeriodSelector p(year2024(), PeriodSelector::YearStart::List, QDate(2024, 1, 1), QDate(2024, 12, 31),
                     QDate(2024, 6, 15));
    // With upto set, period 3 runs from the year start to the end of March. Clearing it
    // recalculates at once from the same period, giving 1 to 31 March without another applyPeriod.
    p.setUpto(true);
    p.applyPeriod(3);
    EXPECT_EQ(p.fromDate, QDate(2024, 1, 1));
    EXPECT_EQ(p.toDate, QDate(2024, 3, 31));
    p.setUpto(false);
    EXPECT_EQ(p.fromDate, QDate(2024, 3, 1));
    EXPECT_EQ(p.toDate, QDate(2024, 3, 31));
    // A value with no row keeps the current row.
    p.applyPeriod(42);
    EXPECT_EQ(p.fromDate, QDate(2024, 3, 1));
    // Index 2 is March, as the list counts from zero. The expected text is built with the default
    // locale, so the check holds whatever language the machine uses.
    EXPECT_EQ(QLocale().toString(QDate(2024, 3, 1), QStringLiteral("MMMM yyyy")), year2024()[2].monthYear());
}

TEST(PeriodSelectionTest, ChoiceVariant) {
    PeriodSelector p(year2024(), PeriodSelector::YearStart::Session, QDate(2024, 1, 1), QDate(2024, 12, 31),
                     QDate(2025, 2, 1));
    // Period 5 is chosen first so that the later steps can show it is remembered while Today is in
    // force.
    p.applyPeriod(5);
    // Today narrows the range to the single day passed in and clears both other choices, even
    // though 9 July 2024 is not the working date given to the constructor.
    p.clickToday(true, QDate(2024, 7, 9));
    EXPECT_FALSE(p.forChecked);
    EXPECT_FALSE(p.upto);
    EXPECT_EQ(p.fromDate, QDate(2024, 7, 9));
    EXPECT_EQ(p.toDate, QDate(2024, 7, 9));
    // Ticking For clears Today and returns to the remembered period, 1 to 31 May.
    p.clickFor(true);
    EXPECT_FALSE(p.today);
    EXPECT_EQ(p.fromDate, QDate(2024, 5, 1));
    EXPECT_EQ(p.toDate, QDate(2024, 5, 31));
    p.clickFor(false);  // working date after the year end: the year end
    EXPECT_EQ(p.fromDate, QDate(2024, 1, 1));
    EXPECT_EQ(p.toDate, QDate(2024, 12, 31));
    // Upto ends at 31 December here, not at 31 May, although period 5 was the last one applied.
    p.clickUpto(true);
    EXPECT_EQ(p.fromDate, QDate(2024, 1, 1));
    EXPECT_EQ(p.toDate, QDate(2024, 12, 31));
}

class ReportCentralTest : public SignedInTest {
protected:
    // The package and folder globals are set before the module and the form are built, so both
    // start on package AC and on this test's own folders.
    void SetUp() override {
        SignedInTest::SetUp();
        if (HasFatalFailure())
            return;
        CurrentPkgCode = QStringLiteral("AC");
        ReportsFolder = share + QStringLiteral("/Reports");
        ACReportsFolder = ReportsFolder + QStringLiteral("/AC");
        RegisterFinanceReportScreens();
        module = std::make_unique<TdmFinRpt>();
        form = std::make_unique<TReportCentralForm>();
        form->show();
    }
    // The form goes before the module whose dataset it shows, and both before the base class
    // closes the session. The designer hook is cleared because a test's hook refers to that test's
    // local variables. This also runs when SetUp returned early, where resetting the empty
    // pointers does nothing.
    void TearDown() override {
        form.reset();
        module.reset();
        SetReportDesignerHook({});
        SignedInTest::TearDown();
    }
    // A reference to the module's own dataset, so a test that moves the cursor or sets a field
    // acts on the row the form's buttons work with.
    DataSet &rows() { return module->cdsRptTemplate; }
    int count(const QString &sql) { return scalar(sql).toInt(); }
    std::unique_ptr<TdmFinRpt> module;
    std::unique_ptr<TReportCentralForm> form;
};

TEST_F(ReportCentralTest, NewSaveDeleteAndTheLog) {
    ScopedMessageAnswerer answers({mrYes});
    // Read before Add is clicked, since the new row is expected to take the highest stored number
    // plus one.
    const int next = count("SELECT MAX(RPTID) + 1 FROM RPTTEMPLATES");
    form->cxbtnAdd->click();
    EXPECT_FALSE(form->cxbtnAdd->isEnabled());
    EXPECT_TRUE(form->cxBtnSave->isEnabled());
    EXPECT_EQ(rows().FieldByName("RPTID").AsInteger(), next);
    EXPECT_EQ(rows().FieldByName("VCHRTMTYPE").AsInteger(), 100);
    EXPECT_EQ(rows().FieldByName("PKGCODE").AsString(), QStringLiteral("AC"));
    rows().FieldByName("TRAN_CODE").SetAsInteger(5);
    rows().FieldByName("VCHRTMNAME").SetAsString("My Journal.rtm");
    rows().FieldByName("VCHRPTDESC").SetAsString("My Journal");
    rows().FieldByName("SORTORDER").SetAsInteger(2);
    form->cxBtnSave->click();
    EXPECT_TRUE(answers.messages().isEmpty()) << answers.texts().join('|').toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM RPTTEMPLATES WHERE VCHRPTDESC = 'My Journal'"), 1);
    // A new template is logged with the type 'Edit' as well; there is no separate type for an
    // insert.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRANSLOG WHERE TRAN_CODE = -6 AND TRAN_TYPE = 'Edit'"), 1);
    EXPECT_TRUE(form->cxbtnAdd->isEnabled());

    // The same description twice in one package is refused; nothing is written, the row stays listed.
    form->cxbtnAdd->click();
    rows().FieldByName("TRAN_CODE").SetAsInteger(5);
    rows().FieldByName("VCHRPTDESC").SetAsString("My Journal");
    form->cxBtnSave->click();
    ASSERT_EQ(answers.messages().size(), 1);
    EXPECT_TRUE(answers.texts().first().startsWith(QStringLiteral("Error: ")))
        << answers.texts().first().toStdString();
    // The count is still 1 from the first save, so the refused save left no log entry either.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRANSLOG WHERE TRAN_CODE = -6"), 1);
    EXPECT_EQ(rows().ChangeCount(), 1);
    // The refused row is still a pending change; it is dropped so that the next save carries only
    // the edit made below.
    rows().CancelUpdates();

    // A name that would leave the template folder is never stored.
    answers.clear();
    ASSERT_TRUE(rows().Locate("VCHRPTDESC", "My Journal"));
    rows().Edit();
    rows().FieldByName("VCHRTMNAME").SetAsString("../../System/CompLib.xml");
    form->cxBtnSave->click();
    EXPECT_EQ(answers.messages().size(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM RPTTEMPLATES WHERE VCHRTMNAME = 'My Journal.rtm'"), 1);
    // Undo discards the refused file name before the delete steps start.
    form->cxBtnUndo->click();

    answers.clear();
    // Queues the Yes for the delete question; the row and its log entry are checked after it.
    answers.addAnswers({mrYes});
    ASSERT_TRUE(rows().Locate("VCHRPTDESC", "My Journal"));
    form->cxDelBtn->click();
    EXPECT_EQ(answers.texts(), QStringList{DeleteTemplateQuestion});
    EXPECT_EQ(count("SELECT COUNT(*) FROM RPTTEMPLATES WHERE VCHRPTDESC = 'My Journal'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRANSLOG WHERE TRAN_CODE = -6 AND TRAN_TYPE = 'Delete'"), 1);
}

TEST_F(ReportCentralTest, ListsFollowThePackage) {
    // Walks the whole list and gathers the distinct package codes, so one row of another package
    // would make the set differ. The cursor is left at the end.
    auto shown = [this] {
        QSet<QString> packages;
        for (rows().First(); !rows().Eof(); rows().Next())
            packages << rows().FieldByName("PKGCODE").AsString();
        return packages;
    };
    EXPECT_EQ(shown(), QSet<QString>{QStringLiteral("AC")});
    // Setting the index from code is enough to change the list; no handler is called by hand.
    form->cxLkpTarven->setCurrentIndex(form->cxLkpTarven->findData(QStringLiteral("IV")));
    EXPECT_EQ(shown(), QSet<QString>{QStringLiteral("IV")});
    // The transaction types of IV are the inventory names; payroll lists the accounts names.
    for (form->cdsTranName.First(); !form->cdsTranName.Eof(); form->cdsTranName.Next())
        EXPECT_EQ(form->cdsTranName.FieldByName("TRAN_NAME").AsString(),
                  scalar("SELECT TRAN_NAME_IV FROM TRANCTRL WHERE TRAN_CODE = :C",
                         {{QStringLiteral("C"), form->cdsTranName.FieldByName("TRAN_CODE").AsInteger()}})
                      .toString());
    DbTransaction tr(db(), {DbIsolation::Snapshot, true});
    EXPECT_EQ(LoadTranNames(tr, QStringLiteral("E")).size(), LoadTranNames(tr, QStringLiteral("AC")).size());
    // A code that is no known package, here one carrying SQL text, gives an empty list.
    EXPECT_TRUE(LoadTranNames(tr, QStringLiteral("X; DROP TABLE TRANCTRL")).isEmpty());
    // The first template of a code: lowest sort order, then description.
    EXPECT_EQ(module->FilterTemplateList(4), 6);
    EXPECT_EQ(module->GetVoucherTemplateName(6), QStringLiteral("Tax Payment.rtm"));
    module->UnfilterTemplateList();
}

TEST_F(ReportCentralTest, TheDesignerGetsTheVoucherReportForVoucherTemplates) {
    QList<Report *> designed;
    QStringList files;
    // The hook takes the designer's place: a click returns at once, having noted which report
    // object and which file it was given.
    SetReportDesignerHook([&](Report &r, const QString &file, QWidget *) {
        designed << &r;
        files << file;
    });
    // A payroll template first: the screen's own report.
    form->cxLkpTarven->setCurrentIndex(form->cxLkpTarven->findData(QStringLiteral("E")));
    exec(
        "INSERT INTO RPTTEMPLATES (RPTID, PKGCODE, TRAN_CODE, VCHRTMNAME, VCHRPTDESC, VCHRPTDEFAULT, "
        "VCHRTMTYPE) "
        "VALUES (900, 'E', 1, 'Payslip.rtm', 'Payslip', 1, 300)");
    // The payslip row went straight into the table, so the dataset is reopened to see it. The
    // combo box already stands on E and would signal no change, hence the direct call of its
    // handler.
    module->RptTemplate.Reopen();
    form->cxLkpTarvenPropertiesEditValueChanged();
    form->cxbtnModifyRpt->click();
    // Then an accounts voucher template: the voucher report, and from then on while the screen is open.
    form->cxLkpTarven->setCurrentIndex(form->cxLkpTarven->findData(QStringLiteral("AC")));
    form->cxbtnModifyRpt->click();
    form->cxLkpTarven->setCurrentIndex(form->cxLkpTarven->findData(QStringLiteral("E")));
    form->cxbtnModifyRpt->click();
    // An assertion that ends the test, because the lines below index the first three entries.
    ASSERT_EQ(designed.size(), 3);
    EXPECT_EQ(designed[0], &form->ReportTemplate);
    EXPECT_EQ(designed[1], &module->AcVchReport);
    EXPECT_EQ(designed[2], &module->AcVchReport);
    EXPECT_EQ(files[0], QDir(ReportsFolder).filePath(QStringLiteral("E/Payslip.rtm")));
    // The screen put the shipped templates into the folder. The program's own designer opens modally on
    // the template, a missing file (the payroll one) said so first.
    EXPECT_TRUE(QFile::exists(files[1])) << files[1].toStdString();
    // With the hook gone the click opens the real modal designer; the answerer closes it, as the
    // test would otherwise wait on it. The screen still stands on the payroll template, whose file
    // does not exist, hence the one message.
    SetReportDesignerHook({});
    ScopedMessageAnswerer answers;
    ScopedDialogAnswerer designer(QStringLiteral("ReportDesigner"),
                                  [](QDialog &) { return int(QDialog::Rejected); });
    form->cxbtnModifyRpt->click();
    EXPECT_EQ(designer.count(), 1);
    EXPECT_EQ(answers.messages().size(), 1);
}

TEST_F(ReportCentralTest, ChoosingAFileCopiesItIntoThePackageFolder) {
    const QString outside = QDir(root).filePath(QStringLiteral("elsewhere/Voucher A.rtm"));
    QDir().mkpath(QFileInfo(outside).absolutePath());
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<report/>");
    // Closed before the screen copies it, so that the content is written out.
    f.close();
    ScopedDialogAnswerer pick(QStringLiteral("FinFileDialog"), [&](QDialog &d) {
        static_cast<QFileDialog &>(d).selectFile(outside);
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(rows().Locate("VCHRPTDESC", "Journal"));
    form->cxdbbtnedtRtmFile->button()->click();
    EXPECT_EQ(pick.count(), 1);
    // The row stores the bare file name, without the folder the file came from.
    EXPECT_EQ(rows().FieldByName("VCHRTMNAME").AsString(), QStringLiteral("Voucher A.rtm"));
    EXPECT_TRUE(QFile::exists(QDir(ReportsFolder).filePath(QStringLiteral("AC/Voucher A.rtm"))));
    EXPECT_FALSE(
        form->cxShellListView1->findItems(QStringLiteral("Voucher A.rtm"), Qt::MatchExactly).isEmpty());
    // Undo brings back the row's old name; whether the copied file stays is not checked.
    form->cxBtnUndo->click();
    EXPECT_EQ(rows().FieldByName("VCHRTMNAME").AsString(), QStringLiteral("Journal.rtm"));
}

TEST(TemplateFileTest, TemplateFilesStayInThePackageFolder) {
    const QString root = testdb::tempPath(QStringLiteral("-reports"));
    const QString ac = PackageTemplateFolder(root, QStringLiteral("AC"));
    // A package code that would step out of the root gives an empty path instead of a folder.
    EXPECT_TRUE(PackageTemplateFolder(root, QStringLiteral("../x")).isEmpty());
    QDir().mkpath(ac);
    QDir().mkpath(root + QStringLiteral("/elsewhere"));
    QFile f(root + QStringLiteral("/elsewhere/Voucher A.rtm"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<report/>");
    f.close();
    EXPECT_EQ(PlaceTemplateFile(f.fileName(), ac), QStringLiteral("Voucher A.rtm"));
    EXPECT_TRUE(QFile::exists(ac + QStringLiteral("/Voucher A.rtm")));
    // A file already in the folder is taken as it is.
    EXPECT_EQ(PlaceTemplateFile(ac + QStringLiteral("/Voucher A.rtm"), ac), QStringLiteral("Voucher A.rtm"));
    // A source that does not exist gives an empty name, the sign of failure to the caller.
    EXPECT_TRUE(PlaceTemplateFile(root + QStringLiteral("/missing.rtm"), ac).isEmpty());
    // A parent path, a subfolder and a drive path are all refused. The last has no forward slash,
    // so looking for that alone would let it through.
    for (const QString &bad :
         {QStringLiteral("../../etc/passwd"), QStringLiteral("sub/x.rtm"), QStringLiteral("C:\\x.rtm")})
        EXPECT_TRUE(TemplateFilePath(ac, bad).isEmpty()) << bad.toStdString();
    // A plain name is joined to the folder without asking whether the file exists: no Journal.rtm
    // was put there.
    EXPECT_EQ(TemplateFilePath(ac, QStringLiteral("Journal.rtm")), ac + QStringLiteral("/Journal.rtm"));
    QDir(root).removeRecursively();
}

}  // namespace
