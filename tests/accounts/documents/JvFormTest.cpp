// The journal voucher screen offscreen on a signed-in company: lines typed into the grid, saved, found,
// edited and cancelled; the refusals that leave the screen editing; a save the database refuses; lines
// imported from a workbook that openpyxl wrote.
#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/SearchEx.h"
#include "accounts/documents/RecurringPosting.h"
#include "accounts/documents/VoucherSave.h"
#include "accounts/documents/ui/Jv.h"
#include "admin/ui/AdminServices.h"
#include "admin/ui/ExcelExchangeForm.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiErrors.h"
#include "shell/Documents.h"
#include "shell/ReportDelivery.h"
#include "shell/Session.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/Numbering.h"
#include "shell/core/SessionState.h"
#include "tests/accounts/documents/VoucherScreenTest.h"
#include "tests/support/CompanyDb.h"
#include "tests/support/KeyEntry.h"

#include <QApplication>
#include <QDateEdit>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

class JvFormTest : public VoucherScreenTest {
protected:
    void SetUp() override {
        VoucherScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        DeptMandatory = false;
        ActiveMenuCaption = QStringLiteral("Journal Voucher");
        TSearchExForm::AcctConnection = &AcctDataConnection();
        openForm();
    }
    void TearDown() override {
        DbFaults::clear();
        delete form;
        form = nullptr;
        VoucherScreenTest::TearDown();
    }
    void openForm() {
        delete form;
        form = new TJvForm;
        form->SetHint(QStringLiteral("5#0"));
        form->resize(1200, 800);
        form->show();
        QApplication::processEvents();
    }

    DataSet &h() { return form->cdsTranHead; }
    DataSet &l() { return form->cdsTranDet; }
    QVariant hv(const char *name) { return h().FieldByName(QLatin1String(name)).Value(); }

    // Types one value into a cell of the current grid row, as the cell editor hands it over.
    void cell(const char *field, const QVariant &value) {
        DataGrid *g = form->cxgrdAcEntry;
        QAbstractItemModel *m = g->model();
        const int row = g->view()->currentIndex().row();
        ASSERT_TRUE(
            m->setData(m->index(row, g->model()->columnOfField(QLatin1String(field))), value, Qt::EditRole))
            << field;
    }
    // A new grid line through the Add button, typed in.
    void typeLine(const char *account, double amount, const char *side) {
        form->cxbtnAdd->click();
        cell("AC_CODE", QLatin1String(account));
        cell("FC_AMOUNT", amount);
        cell("DR_CR", QLatin1String(side));
    }
    // A new journal typed on the screen, not saved.
    void typeJournal(const QList<std::tuple<const char *, double, const char *>> &lines) {
        form->btnNew->click();
        ASSERT_EQ(h().State(), DataSetState::Insert);
        for (const auto &[account, amount, side] : lines) typeLine(account, amount, side);
    }
    qint64 rows(const QString &sql) { return scalar(sql).toLongLong(); }
    double curAmount(const char *account) {
        return scalar(
                   QStringLiteral("select coalesce(sum(CUR_AMOUNT), 0) from ACBALANCE where AC_CODE = '%1'")
                       .arg(QLatin1String(account)))
            .toDouble();
    }

    TJvForm *form = nullptr;
};

}  // namespace

TEST_F(JvFormTest, AJournalIsEnteredLineByLineSavedFoundEditedAndCancelled) {
    ScopedMessageAnswerer messages({mrYes, mrYes});
    typeJournal({{"11010001", 150, "D"}, {"12020001", 100, "C"}, {"12030003", 50, "C"}});
    form->cxbtnAdd->click();  // an empty pending line is dropped by the save
    {
        // leaving its account cell empty offers the account search (closed here without a choice)
        int searches = 0;
        ScopedDialogAnswerer search(QStringLiteral("SearchExForm"), [&searches](QDialog &) {
            ++searches;
            return int(QDialog::Rejected);
        });
        DataGrid *g = form->cxgrdAcEntry;
        g->view()->setCurrentIndex(g->model()->index(g->view()->currentIndex().row(),
                                                     g->model()->columnOfField(QStringLiteral("NARRATION"))));
        EXPECT_EQ(searches, 1);
    }
    EXPECT_EQ(h().FieldByName(QStringLiteral("JVDRTOTAL")).AsFloat(), 150.0);
    EXPECT_EQ(h().FieldByName(QStringLiteral("JVCRTOTAL")).AsFloat(), 150.0);
    EXPECT_EQ(hv("FC_AMOUNT").toDouble(), 0.0);
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(h().State(), DataSetState::Browse);
    EXPECT_EQ(hv("VOUCHER_NO").toInt(), 1);
    EXPECT_EQ(l().RecordCount(), 3);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from TRANHEAD where TRAN_CODE = 5 and VOUCHER_NO = 1 and "
                                  "AC_CODE = '0' and AMOUNT = 0 and TRAN_STATUS = 'A'")),
              1);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from TRANDET where TRAN_CODE = 5")), 3);
    EXPECT_DOUBLE_EQ(curAmount("11010001"), 150.0);
    EXPECT_DOUBLE_EQ(curAmount("12020001"), -100.0);

    // a second voucher, then the first found again by the navigation and by the search
    typeJournal({{"11010002", 20, "D"}, {"12020001", 20, "C"}});
    form->btnSave->click();
    ASSERT_EQ(hv("VOUCHER_NO").toInt(), 2);
    form->btnPrior->click();
    EXPECT_EQ(hv("VOUCHER_NO").toInt(), 1);
    form->btnNext->click();
    EXPECT_EQ(hv("VOUCHER_NO").toInt(), 2);
    {
        ScopedDialogAnswerer search(QStringLiteral("SearchExForm"), [](QDialog &d) {
            auto &s = static_cast<TSearchExForm &>(d);
            EXPECT_TRUE(s.dsSrch.GetDataSet()->Locate(QStringLiteral("AC_CODE"), QStringLiteral("12030003")));
            s.cxbtnOK->click();
            return s.result();
        });
        form->btnFind->click();
    }
    ASSERT_EQ(hv("VOUCHER_NO").toInt(), 1);

    // edit: the first line raised to 200, a credit of 50 added
    form->btnEdit->click();
    ASSERT_EQ(h().State(), DataSetState::Edit);
    form->cxgrdAcEntry->view()->setCurrentIndex(form->cxgrdAcEntry->model()->index(0, 0));
    cell("FC_AMOUNT", 200.0);
    typeLine("12030003", 50, "C");
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(hv("VOUCHER_NO").toInt(), 1);
    EXPECT_EQ(l().RecordCount(), 4);
    EXPECT_DOUBLE_EQ(curAmount("11010001"), 200.0);
    EXPECT_DOUBLE_EQ(curAmount("12030003"), -100.0);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from TRANSLOG where TRAN_CODE = 5 and VOUCHER_NO = 1 and "
                                  "TRAN_TYPE = 'Edit'")),
              1);

    // cancel: the one question answered Yes; the lines stay, the balances go
    form->btnDelete->click();
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("Are you sure to cancel this transaction ?")});
    messages.clear();
    EXPECT_EQ(hv("TRAN_STATUS").toString(), "C");
    EXPECT_TRUE(form->CancelledImage->isVisible());
    EXPECT_EQ(rows(QStringLiteral("select count(*) from TRANDET where TRAN_CODE = 5 and TRAN_NO = %1")
                       .arg(hv("TRAN_NO").toLongLong())),
              4);
    EXPECT_DOUBLE_EQ(curAmount("11010001"), 0.0);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from TRANSLOG where TRAN_CODE = 5 and VOUCHER_NO = 1 and "
                                  "TRAN_TYPE = 'Cancel'")),
              1);
    form->btnEdit->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Cannot make changes in cancelled transaction.")});
    EXPECT_EQ(h().State(), DataSetState::Browse);
}

// Each refusal is told and leaves the voucher being entered as it was, with nothing written.
// The job button of a line lists the jobs of the line's department, a department with a quote too, and
// puts the chosen job on the line.
TEST_F(JvFormTest, TheJobSearchOfALineListsTheJobsOfItsDepartment) {
    exec(QStringLiteral("INSERT INTO DEPT (DEPTCODE, DEPTNAME) VALUES (:D, :D)"), {{"D", "O'Neil"}});
    for (const char *job : {"J1", "J2", "J3"})
        exec(QStringLiteral(
                 "INSERT INTO JOB_DEPT (DEPTCODE, JOB_NO, JOB_DESCRIPTION, STATUS) VALUES (:D, :J, :J, 'O')"),
             {{"D", job == QLatin1String("J3") ? QStringLiteral("ONeil") : QStringLiteral("O'Neil")},
              {"J", QLatin1String(job)}});
    ScopedMessageAnswerer messages;
    typeJournal({{"11010001", 10, "D"}});
    l().FieldByName(QStringLiteral("DEPTCODE")).SetAsString(QStringLiteral("O'Neil"));
    QStringList listed;
    ScopedDialogAnswerer search(QStringLiteral("SearchExForm"), [&listed](QDialog &d) {
        auto &s = static_cast<TSearchExForm &>(d);
        DataSet &r = *s.dsSrch.GetDataSet();
        for (r.First(); !r.Eof(); r.Next())
            listed << r.FieldByName(QStringLiteral("JOB_NO")).AsString().trimmed();
        EXPECT_TRUE(r.Locate(QStringLiteral("JOB_NO"), QStringLiteral("J2")));
        s.cxbtnOK->click();
        return s.result();
    });
    form->cxgrdAcTransEntryDBTableViewJOB_NOPropertiesButtonClick();
    EXPECT_EQ(search.count(), 1);
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"J1", "J2"}));
    EXPECT_EQ(l().FieldByName(QStringLiteral("JOB_NO")).AsString(), QStringLiteral("J2"));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

TEST_F(JvFormTest, RefusedSavesLeaveTheScreenEditing) {
    struct Case {
        const char *what;
        std::function<void()> arrange;
        QString message;
        int lines = 2;
        std::function<void()> after = [] {};
    };
    const std::vector<Case> cases = {
        {"lines that do not balance", [this] { typeLine("12020001", 99.9999, "C"); },
         QStringLiteral("Debit Credit mismatch")},
        {"a line of no amount beside balanced ones",
         [this] {
             typeLine("12020001", 100, "C");
             typeLine("52010001", 0, "D");
         },
         QStringLiteral("Line 3 has no amount: type its amount or delete the line."), 3},
        {"an amount typed on a line without its account",
         [this] {
             typeLine("12020001", 100, "C");
             form->cxbtnAdd->click();
             cell("FC_AMOUNT", 50.0);
         },
         QStringLiteral("Account Code not Selected!"), 2,
         [this] {  // the line still being typed, its amount kept
             EXPECT_EQ(l().State(), DataSetState::Insert);
             EXPECT_DOUBLE_EQ(l().FieldByName(QStringLiteral("FC_AMOUNT")).AsFloat(), 50);
         }},
        // last: it takes the period away
        {"a date no longer in a period of the year",
         [this] {
             typeLine("12020001", 100, "C");
             l().Post();
             exec(QStringLiteral(
                 "delete from PERIODS where FIN_YR_CODE = 1 and START_DATE <= '2026-03-10' and "
                 "END_DATE >= '2026-03-10'"));
         },
         QStringLiteral("Date is outside the active financial year")},
    };
    // the date box refuses a date outside the year at once
    {
        typeJournal({{"11010001", 100, "D"}});
        ScopedMessageAnswerer messages;
        try {
            h().FieldByName(QStringLiteral("VOUCHER_DATE"))
                .SetAsDateTime(QDateTime(QDate(2025, 12, 31), QTime(0, 0)));
            ADD_FAILURE() << "a date of the year before was taken";
        } catch (const EMvException &e) {
            EXPECT_EQ(e.message(), "Date is outside the active financial year.");
        }
        EXPECT_EQ(h().FieldByName(QStringLiteral("VOUCHER_DATE")).AsDate(), QDate(2026, 3, 10));
        EXPECT_EQ(h().State(), DataSetState::Insert);
        form->btnUndo->click();
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        openForm();
        typeJournal({{"11010001", 100, "D"}});
        c.arrange();
        ScopedMessageAnswerer messages;
        form->btnSave->click();
        EXPECT_EQ(messages.texts(), QStringList{c.message});
        EXPECT_EQ(h().State(), DataSetState::Insert);
        EXPECT_TRUE(form->btnSave->isEnabled());
        EXPECT_EQ(l().RecordCount(), c.lines);
        c.after();
        EXPECT_EQ(rows(QStringLiteral("select count(*) from TRANHEAD")), 0);
        form->btnUndo->click();
    }
}

TEST_F(JvFormTest, ASaveWhoseRowsTheDatabaseRefusesLeavesNothingAndTheEntryOnTheScreen) {
    typeJournal({{"11010001", 80, "D"}, {"12020001", 80, "C"}});
    DbFaults::failNextExecuteOf(QStringLiteral("INSERT INTO TRANDET"), 1, QStringLiteral("disk full"));
    ScopedMessageAnswerer messages;
    form->btnSave->click();
    DbFaults::clear();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Error: disk full")});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from TRANHEAD")), 0);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from TRANDET")), 0);
    EXPECT_EQ(rows(QStringLiteral("select coalesce(max(VR_NO), 0) from TRANNO where TRAN_CODE = 5")), 0);
    EXPECT_DOUBLE_EQ(curAmount("11010001"), 0.0);
    EXPECT_TRUE(form->btnSave->isEnabled());
    EXPECT_EQ(l().RecordCount(), 2);
    EXPECT_EQ(l().FieldByName(QStringLiteral("AC_CODE")).AsString().isEmpty(), false);

    messages.clear();
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(hv("VOUCHER_NO").toInt(), 1);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from TRANDET")), 2);
}

TEST_F(JvFormTest, AWorkbookWrittenByOpenpyxlImportsIntoAJournal) {
    const QString path = testdb::tempPath(QStringLiteral(".xlsx"));
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys, openpyxl\n"
                             "wb = openpyxl.Workbook(); ws = wb.active\n"
                             "ws.append(['Account', 'Name', 'Narration', 'Dept', 'Job', 'Amount'])\n"
                             "ws.append([11010001, 'LAND', 'Plot 7', None, None, -250])\n"
                             "ws.append(['12020001', 'CASH', 'Paid out', None, None, 200.5])\n"
                             "ws.append(['12030003', 'BANK', 'Paid out', None, None, 49.5])\n"
                             "ws.append(['12030003', 'BANK', 'nothing', None, None, 0])\n"
                             "ws.append(['99999999', 'NOBODY', 'typo', None, None, 10])\n"
                             "wb.save(sys.argv[1])\n"),
              path});
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();

    form->btnNew->click();
    form->OpenDialog1 = [path] { return path; };
    ScopedMessageAnswerer messages;
    form->DirectImport1->trigger();
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.texts().first(), "These rows were not imported:\rRow 6: A/c Code does not exist.");
    ASSERT_EQ(l().RecordCount(), 3);
    l().First();
    EXPECT_EQ(l().FieldByName(QStringLiteral("AC_CODE")).AsString(), "11010001");
    EXPECT_EQ(l().FieldByName(QStringLiteral("DR_CR")).AsString(), "D");
    EXPECT_DOUBLE_EQ(l().FieldByName(QStringLiteral("FC_AMOUNT")).AsFloat(), 250.0);
    EXPECT_EQ(l().FieldByName(QStringLiteral("NARRATION")).AsString(), "Plot 7");
    EXPECT_EQ(l().FieldByName(QStringLiteral("SERIAL_NO")).AsInteger(), 1);
    l().Last();
    EXPECT_EQ(l().FieldByName(QStringLiteral("SERIAL_NO")).AsInteger(), 3);
    EXPECT_EQ(l().FieldByName(QStringLiteral("DR_CR")).AsString(), "C");
    EXPECT_EQ(h().FieldByName(QStringLiteral("JVDRTOTAL")).AsFloat(), 250.0);
    EXPECT_EQ(h().FieldByName(QStringLiteral("JVCRTOTAL")).AsFloat(), 250.0);

    messages.clear();
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(rows(QStringLiteral("select count(*) from TRANDET where TRAN_CODE = 5")), 3);
    EXPECT_DOUBLE_EQ(curAmount("11010001"), 250.0);
}

// Export and import through the spreadsheet dialog: the lines of a saved journal go out as a sheet that
// openpyxl reads; a sheet in the same columns comes back as lines, a row that cannot be taken is named.
TEST_F(JvFormTest, LinesGoOutToASheetAndComeBackFromOne) {
    RegisterAdminServices();
    ScopedMessageAnswerer messages;
    typeJournal({{"11010001", 75.25, "D"}, {"12020001", 75.25, "C"}});
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    const QString out = testdb::tempPath(QStringLiteral(".xlsx"));
    {
        ScopedDialogAnswerer save(QStringLiteral("XLImportExportForm"), [&out](QDialog &d) {
            auto &f = static_cast<TXLImportExportForm &>(d);
            // the screen's caption (the transaction's name, company and year) and the voucher number
            EXPECT_TRUE(f.windowTitle().startsWith(QLatin1String("Journal")))
                << f.windowTitle().toStdString();
            EXPECT_TRUE(f.windowTitle().endsWith(QLatin1String(" 1"))) << f.windowTitle().toStdString();
            f.FileName = out;
            f.btnSave->click();
            f.btnClose->click();
            return f.result();
        });
        form->Export1->trigger();
    }
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys, json, openpyxl\n"
                             "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                             "print(json.dumps([[c.value for c in r] for r in ws.iter_rows()]))\n"),
              out});
    ASSERT_TRUE(py.waitForFinished(30000));
    EXPECT_EQ(QJsonDocument::fromJson(py.readAllStandardOutput()),
              QJsonDocument::fromJson(
                  R"([["AC_CODE","ACNAME","NARRATION","DEPTCODE","JOB_NO","TAX_CODE","FC_AMOUNT","DR_CR"],
                                           ["11010001","LAND & BUILDING",null,null,null,null,75.25,"D"],
                                           ["12020001","CASH ON HAND",null,null,null,null,75.25,"C"]])"));

    // a sheet of four rows: two lines, an unknown account, a side that is neither D nor C. The shared table
    // held the export's columns a moment ago; the sheet's own replace them (an account was once cut to the
    // export's eight characters).
    const QString in = testdb::tempPath(QStringLiteral(".xlsx"));
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys, openpyxl\n"
                             "wb = openpyxl.Workbook(); ws = wb.active\n"
                             "ws.append(['AC_CODE', 'NARRATION', 'FC_AMOUNT', 'DR_CR'])\n"
                             "ws.append([' 11010002 ', 'Desk', 120, 'd'])\n"
                             "ws.append(['12030003', 'Bank', 120, 'C'])\n"
                             "ws.append(['99999999', 'Typo', 5, 'C'])\n"
                             "ws.append(['12020001', 'Odd side', 5, 'X'])\n"
                             "wb.save(sys.argv[1])\n"),
              in});
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    form->btnNew->click();
    {
        ScopedDialogAnswerer import(QStringLiteral("XLImportExportForm"), [&in](QDialog &d) {
            auto &f = static_cast<TXLImportExportForm &>(d);
            f.FileName = in;
            f.btnOpen->click();
            f.btnImport->click();
            return f.result();
        });
        form->Import1->trigger();
    }
    EXPECT_EQ(messages.texts().join('|').toStdString(),
              "These rows were not imported:\rRow 4: A/c Code does not exist.\rRow 5: Side must be D or C.");
    ASSERT_EQ(l().RecordCount(), 2);
    l().First();
    EXPECT_EQ(l().FieldByName(QStringLiteral("AC_CODE")).AsString(), "11010002");
    EXPECT_EQ(l().FieldByName(QStringLiteral("DR_CR")).AsString(), "D");
    EXPECT_EQ(l().FieldByName(QStringLiteral("NARRATION")).AsString(), "Desk");
    messages.clear();
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(hv("VOUCHER_NO").toInt(), 2);
}

// A line another voucher settled against can be neither changed nor removed, nor its voucher cancelled.
TEST_F(JvFormTest, AnAllocatedLineRefusesEditDeleteAndCancel) {
    {
        DbTransaction tr(db());
        addAccount(tr, QStringLiteral("12010001"), QStringLiteral("ACME TRADING"), true);
        tr.commit();
    }
    dmAccounts->AcmasterL.Reopen();
    ScopedMessageAnswerer messages({mrYes, mrYes});
    typeJournal({{"12010001", 100, "D"}, {"12020001", 100, "C"}});
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    const qint64 jv = hv("TRAN_NO").toLongLong();
    {
        DbTransaction tr(db());
        TestVoucher rv;
        rv.tranCode = 3;
        rv.acCode = QStringLiteral("12020001");
        rv.amount = 40;
        rv.lines = {{QStringLiteral("12010001"), 40, QStringLiteral("C")}};
        const qint64 receipt = postVoucher(tr, rv);
        allocate(tr, 5, jv, 1, 3, receipt, 1, QStringLiteral("12010001"), 40, 40);
        tr.commit();
    }
    const QString allocated = QStringLiteral("Cannot Cancel this transaction.\rSome amount is allocated.");
    form->btnDelete->click();  // cancel the voucher
    EXPECT_EQ(messages.texts().last(), allocated);
    EXPECT_EQ(scalar(QStringLiteral("select TRAN_STATUS from TRANHEAD where TRAN_CODE = 5")).toString(), "A");
    EXPECT_EQ(h().State(), DataSetState::Browse);

    form->btnEdit->click();
    ASSERT_EQ(h().State(), DataSetState::Edit);
    l().First();
    messages.clear();
    form->cxgrdAcEntry->view()->setCurrentIndex(form->cxgrdAcEntry->model()->index(0, 0));
    EXPECT_FALSE(form->cxgrdAcEntry->model()->setData(
        form->cxgrdAcEntry->model()->index(
            0, form->cxgrdAcEntry->model()->columnOfField(QStringLiteral("FC_AMOUNT"))),
        50.0, Qt::EditRole));
    QApplication::processEvents();  // the refusal is said once the write has returned
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Cannot Edit this transaction.\rSome amount is allocated.")});
    EXPECT_DOUBLE_EQ(l().FieldByName(QStringLiteral("FC_AMOUNT")).AsFloat(), 100.0);
    messages.clear();
    messages.addAnswers({mrYes});
    form->cxbtnDel->click();
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("Delete this Record?"), allocated}));
    EXPECT_EQ(l().RecordCount(), 2);
    // the other line is free
    l().Last();
    messages.clear();
    messages.addAnswers({mrYes});
    form->cxbtnDel->click();
    EXPECT_EQ(l().RecordCount(), 1);
}

// Vouchers this screen must not change: each refusal keeps the voucher as it is.
TEST_F(JvFormTest, VouchersOfTheSystemAndOfOtherModulesAreNotEditedHere) {
    struct Case {
        const char *what;
        int code;
        QString module;
        QString user;
        QString message;
    };
    const std::vector<Case> cases = {
        {"a system journal", 19, QString(), QStringLiteral("ADMIN"),
         QStringLiteral("Cannot edit!, This is a system generated transaction")},
        {"an inventory posting", 5, QStringLiteral("I"), QStringLiteral("ADMIN"),
         QStringLiteral("This transaction can be edited only through Inventory module")},
        {"a shipping posting", 5, QStringLiteral("S"), QStringLiteral("ADMIN"),
         QStringLiteral("This transaction can be edited only through Shipping module")},
        {"a real-estate posting", 5, QStringLiteral("R"), QStringLiteral("ADMIN"),
         QStringLiteral("This transaction can be edited only through RealEstate module")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("delete from TRANDET"));
        exec(QStringLiteral("delete from TRANHEAD"));
        {
            DbTransaction tr(db());
            TestVoucher v;
            v.tranCode = c.code;
            v.voucherNo = 1;
            v.acCode = QStringLiteral("0");
            v.lines = {{QStringLiteral("11010001"), 10, QStringLiteral("D")},
                       {QStringLiteral("12020001"), 10, QStringLiteral("C")}};
            postVoucher(tr, v);
            tr.commit();
        }
        exec(QStringLiteral("update TRANHEAD set MODULECODE = :M"),
             {{QStringLiteral("M"), c.module.isEmpty() ? QVariant() : QVariant(c.module)}});
        CurrentUserID = c.user;
        form->OpenTranHead(1, qint16(c.code));
        ASSERT_EQ(h().RecordCount(), 1);
        try {
            h().Edit();
            ADD_FAILURE() << "edited";
        } catch (const EMvException &e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(h().State(), DataSetState::Browse);
    }
    // a new system journal: the buttons stay off for every user but DBA, who is refused by the rule
    form->OpenTranHead(1, 19);
    form->dsEntryStateChange();
    EXPECT_FALSE(form->btnNew->isEnabled());
    CurrentUserID = QStringLiteral("DBA");
    form->dsEntryStateChange();
    ASSERT_TRUE(form->btnNew->isEnabled());
    ScopedMessageAnswerer messages;
    form->btnNew->click();
    EXPECT_EQ(
        messages.texts(),
        QStringList{QStringLiteral(
            "Not allowed to create a new System Journal\nThis transaction is only used by the system")});
    EXPECT_EQ(h().State(), DataSetState::Browse);
    CurrentUserID = QStringLiteral("ADMIN");
}

TEST_F(JvFormTest, ASavedJournalBecomesARecurringTemplateAndIsPrinted) {
    ScopedMessageAnswerer messages({mrYes});
    typeJournal({{"11010001", 60, "D"}, {"12020001", 60, "C"}});
    h().FieldByName(QStringLiteral("NARRATION")).SetAsString(QStringLiteral("Monthly rent"));
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    ASSERT_TRUE(form->lblRecurringVoucher->isVisible());
    const qint64 jv = hv("TRAN_NO").toLongLong();
    const auto remaining = [&] {
        return scalar(QStringLiteral("select REMAINING from PJHEAD where LTRAN_NO = %1").arg(jv)).toInt();
    };
    for (int round = 0; round < 2; ++round) {  // made, then rebuilt from the same voucher
        messages.addAnswers({mrYes});
        form->lblRecurringVoucherClick();
        EXPECT_EQ(remaining(), 12 - round);
        if (round == 0) {
            // one posting before the rebuild: the rebuild keeps what is left of the count
            TRecurringPosting posting;
            posting.MayAddVoucher = [](qint16) { return true; };
            posting.PostingDate = QDate(2026, 1, 31);
            posting.ReloadDueTemplates();
            posting.SetAllTicked(true);
            ASSERT_EQ(posting.PostTicked().voucherNos, QList<qint32>{2});
        }
    }
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("Add this voucher to Recurring Voucher?"),
                                             QStringLiteral("Posted to voucher(s) 2"),
                                             QStringLiteral("Add this voucher to Recurring Voucher?")}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from PJHEAD where LTRAN_NO = %1").arg(jv)).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral(
                         "select TRAN_TYPE_ID || '/' || REMAINING || '/' || NARRATION || '/' || VOUCHER_NO "
                         "from PJHEAD where LTRAN_NO = %1")
                         .arg(jv))
                  .toString(),
              "5/11/Monthly rent/1");
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from PJDET d join PJHEAD h on h.TRAN_CODE = d.TRAN_CODE and "
                              "h.TRAN_NO = d.TRAN_NO where h.LTRAN_NO = %1")
                   .arg(jv))
            .toInt(),
        2);

    QList<std::tuple<int, int, QString>> printed;
    ShowVoucherPrintDialogHook = [&printed](int code, int no, const QString &kind) {
        printed.append({code, no, kind});
    };
    PrintVoucherDirectHook = ShowVoucherPrintDialogHook;
    form->btnPrint->click();
    form->btnPrintDirect->click();
    EXPECT_EQ(printed, (QList<std::tuple<int, int, QString>>{{5, 1, QStringLiteral("A")},
                                                             {5, 1, QStringLiteral("A")}}));
    CanPrint = false;
    messages.clear();
    form->btnPrint->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Print Preview Access Denied")});
    EXPECT_EQ(printed.size(), 2);
    ShowVoucherPrintDialogHook = nullptr;
    PrintVoucherDirectHook = nullptr;
}

TEST_F(JvFormTest, ANewRateOfASavedForeignJournalRecomputesEveryLinesBaseAmount) {
    MultiCurrencyEnabled = true;
    ScopedMessageAnswerer messages;
    form->btnNew->click();
    const QString foreign =
        dmAccounts->AC_BaseCurrency() == QLatin1String("AED") ? QStringLiteral("AUD") : QStringLiteral("AED");
    h().FieldByName(QStringLiteral("CURRENCY_CODE")).SetAsString(foreign);
    h().FieldByName(QStringLiteral("CONV_RATE")).SetAsFloat(0.102);
    typeLine("11010001", 100, "D");
    typeLine("12020001", 100, "C");
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    const auto lineAmounts = [this] {
        return std::pair{
            scalar(QStringLiteral("select min(AMOUNT) from TRANDET where TRAN_CODE = 5")).toDouble(),
            scalar(QStringLiteral("select max(AMOUNT) from TRANDET where TRAN_CODE = 5")).toDouble()};
    };
    EXPECT_EQ(lineAmounts(), (std::pair{10.2, 10.2}));

    form->btnEdit->click();
    h().FieldByName(QStringLiteral("CONV_RATE")).SetAsFloat(0.1);
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(lineAmounts(), (std::pair{10.0, 10.0}));
    EXPECT_DOUBLE_EQ(curAmount("11010001"), 10.0);
    MultiCurrencyEnabled = false;
}

// A journal at 0.41 in another currency: each line's base amount is its own amount times the rate, rounded to
// the base's three decimals, half away from zero, and what those leave is the rounding account's, on one line
// without an amount of the journal's currency; through the journal's life (amounts edited, a new rate, a line
// deleted, cancelled, active again) the stored balances and the ledger agree and balance.
TEST_F(JvFormTest, AForeignJournalsBaseLinesBalanceThroughItsLife) {
    MultiCurrencyEnabled = true;
    const struct Restore {
        ~Restore() { MultiCurrencyEnabled = false; }
    } restore;
    ASSERT_EQ(dmAccounts->AC_BaseCurrencyDecimals(), 3);
    const QString rounding =
        scalar(QStringLiteral("select first 1 ROUNDING_DIFF_ACCODE from DEFA_AC")).toString().trimmed();
    ASSERT_FALSE(rounding.isEmpty());
    const QString foreign =
        dmAccounts->AC_BaseCurrency() == QLatin1String("AED") ? QStringLiteral("AUD") : QStringLiteral("AED");
    ScopedMessageAnswerer messages({mrYes, mrYes});
    const auto expectPosted = [&](double bank, double first, double second, double rest, int restLines) {
        for (const auto &[account, figure] :
             {std::pair{QStringLiteral("12030003"), bank}, std::pair{QStringLiteral("11010001"), first},
              std::pair{QStringLiteral("12020001"), second}, std::pair{rounding, rest}}) {
            SCOPED_TRACE(account.toStdString());
            EXPECT_NEAR(curAmount(qPrintable(account)), figure, 1e-9);
            EXPECT_NEAR(scalar(QStringLiteral("select coalesce(sum(NET_AMOUNT), 0) from VI_LEDGER where "
                                              "TRAN_CODE = 5 and AC_CODE = '%1'")
                                   .arg(account))
                            .toDouble(),
                        figure, 1e-9);
        }
        EXPECT_EQ(
            rows(QStringLiteral("select count(*) from TRANDET where TRAN_CODE = 5 and AC_CODE = '%1' and "
                                "FC_AMOUNT = 0")
                     .arg(rounding)),
            restLines);
    };
    DataGrid *g = form->cxgrdAcEntry;
    const auto amountOfRow = [&](int row, double amount) {
        g->view()->setCurrentIndex(g->model()->index(row, 0));
        cell("FC_AMOUNT", amount);
    };

    // 1,000.10 against 500.05 twice: the bank 410.041, each credit 205.0205, 205.021; the rounding
    // account's debit 0.001.
    form->btnNew->click();
    h().FieldByName(QStringLiteral("CURRENCY_CODE")).SetAsString(foreign);
    h().FieldByName(QStringLiteral("CONV_RATE")).SetAsFloat(0.41);
    typeLine("12030003", 1000.10, "D");
    typeLine("11010001", 500.05, "C");
    typeLine("12020001", 500.05, "C");
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    expectPosted(410.041, -205.021, -205.021, 0.001, 1);

    // 1,000.08 against 500.04 twice: the bank 410.0328, 410.033; each credit 205.0164, 205.016; the
    // rounding account's credit 0.001 in place of its debit.
    form->btnEdit->click();
    amountOfRow(0, 1000.08);
    amountOfRow(1, 500.04);
    amountOfRow(2, 500.04);
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    expectPosted(410.033, -205.016, -205.016, -0.001, 1);

    // At 0.3: 300.024 against 150.012 twice, nothing left to round.
    form->btnEdit->click();
    h().FieldByName(QStringLiteral("CONV_RATE")).SetAsFloat(0.3);
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    expectPosted(300.024, -150.012, -150.012, 0, 0);

    // At 0.41 again, the second credit deleted and the first raised to 1,000.08: 410.033 each way.
    form->btnEdit->click();
    h().FieldByName(QStringLiteral("CONV_RATE")).SetAsFloat(0.41);
    g->view()->setCurrentIndex(g->model()->index(2, 0));
    ASSERT_EQ(l().FieldByName(QStringLiteral("AC_CODE")).AsString(), QStringLiteral("12020001"));
    form->cxbtnDel->click();
    amountOfRow(1, 1000.08);
    form->btnSave->click();
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("Delete this Record?")});
    messages.clear();
    expectPosted(410.033, -410.033, 0, 0, 0);

    // Cancelled, nothing counts; active again, the same as before.
    form->btnDelete->click();
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("Are you sure to cancel this transaction ?")});
    expectPosted(0, 0, 0, 0, 0);
    exec(QStringLiteral("update TRANHEAD set TRAN_STATUS = 'A' where TRAN_CODE = 5"));
    expectPosted(410.033, -410.033, 0, 0, 0);
}

// A journal in a currency of other decimals than the base's: once the currency is chosen, the amounts typed
// into the lines and the totals show the currency's places (they kept the base's).
TEST_F(JvFormTest, AForeignJournalsAmountsShowItsCurrencysDecimals) {
    using namespace keyentry;
    MultiCurrencyEnabled = true;
    const struct Restore {
        ~Restore() { MultiCurrencyEnabled = false; }
    } restore;
    const int base = dmAccounts->AC_BaseCurrencyDecimals();
    const QString foreign =
        scalar(QStringLiteral("select first 1 CURRENCY_CODE from CURRENCY where DECIMALS <> %1 and "
                              "CURRENCY_CODE <> '%2' order by CURRENCY_CODE")
                   .arg(base)
                   .arg(dmAccounts->AC_BaseCurrency()))
            .toString()
            .trimmed();
    ASSERT_FALSE(foreign.isEmpty());
    openForm();  // as it opens with the currencies in use
    const int places =
        scalar(QStringLiteral("select DECIMALS from CURRENCY where CURRENCY_CODE = '%1'").arg(foreign))
            .toInt();
    ScopedMessageAnswerer messages;
    QApplication::setActiveWindow(form);
    DataGrid *g = form->cxgrdAcEntry;
    QStringList stops;
    press(Qt::Key_N, Qt::AltModifier);
    h().FieldByName(QStringLiteral("CURRENCY_CODE")).SetAsString(foreign);  // as its box takes it
    form->cxbtnAdd->click();
    enterTo(g, QStringLiteral("grid:AC_CODE"), QStringLiteral("11010001"), stops);
    enterTo(g, QStringLiteral("grid:FC_AMOUNT"), QStringLiteral("100"), stops);
    enterTo(g, QStringLiteral("grid:DR_CR"), QStringLiteral("D"), stops);
    const QString amount = QLocale::c().toString(100.0, 'f', places);
    const QModelIndex typed = g->model()->index(g->view()->currentIndex().row(),
                                                g->model()->columnOfField(QStringLiteral("FC_AMOUNT")));
    EXPECT_EQ(g->model()->data(typed, Qt::DisplayRole).toString(), amount)
        << stops.join(QLatin1String(" > ")).toStdString();
    EXPECT_EQ(form->cxdbtxtSubTotal->text(), QLocale::c().toString(0.0, 'f', places));  // the debit total
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    form->btnUndo->click();
}

// A journal typed with key presses alone: Alt+N, Enter through the header and into the lines, across
// each line's cells and on to the next line, Alt+S. What was saved is what was typed.
TEST_F(JvFormTest, AJournalIsTypedWithTheKeyboardAlone) {
    using namespace keyentry;
    ScopedMessageAnswerer messages;
    QStringList dialogs;
    SetFallbackDialogAnswerer([&dialogs](QDialog &d) {
        dialogs << d.objectName();
        return int(QDialog::Rejected);
    });
    QApplication::setActiveWindow(form);
    form->activateWindow();
    QApplication::processEvents();
    DataGrid *g = form->cxgrdAcEntry;
    QStringList stops;

    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(h().State(), DataSetState::Insert);
    EXPECT_EQ(focusedField(g), QLatin1String("cxdbeVchDate"));
    enterTo(g, QStringLiteral("cxdbtxtRef1"), QStringLiteral("INV-2044"), stops);
    enterTo(g, QStringLiteral("cxdbtxtNarr2"), QStringLiteral("March rent"), stops);
    enterTo(g, QStringLiteral("cxdbmemNotes"), QStringLiteral("Accrued at month end"), stops);
    press(Qt::Key_Tab);  // a memo keeps Enter for its lines
    stops << focusedField(g);
    const struct {
        const char *account, *narration, *amount, *side;
    } lines[] = {{"11010001", "Rent expense", "150", "D"}, {"12020001", "Payable to landlord", "150", "C"}};
    for (const auto &line : lines) {
        enterTo(g, QStringLiteral("grid:AC_CODE"), QLatin1String(line.account), stops);
        enterTo(g, QStringLiteral("grid:NARRATION"), QLatin1String(line.narration), stops);
        enterTo(g, QStringLiteral("grid:FC_AMOUNT"), QLatin1String(line.amount), stops);
        enterTo(g, QStringLiteral("grid:DR_CR"), QLatin1String(line.side), stops);
    }
    // The current cell shows where typing goes; Enter after the last cell started a new line.
    EXPECT_TRUE(g->view()->currentIndex().isValid());
    press(Qt::Key_S, Qt::AltModifier);
    SetFallbackDialogAnswerer({});

    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(h().State(), DataSetState::Browse) << stops.join(QLatin1String(" > ")).toStdString();
    const QString saved = QStringLiteral(" from TRANHEAD where TRAN_CODE = 5 and VOUCHER_NO = %1")
                              .arg(hv("VOUCHER_NO").toInt());
    EXPECT_EQ(scalar(QStringLiteral("select REF_DOC_NO") + saved).toString(), QLatin1String("INV-2044"));
    EXPECT_EQ(scalar(QStringLiteral("select NARRATION2") + saved).toString(), QLatin1String("March rent"));
    EXPECT_EQ(scalar(QStringLiteral("select NARRATION") + saved).toString(),
              QLatin1String("Accrued at month end"));
    EXPECT_EQ(
        rows(QStringLiteral("select count(*) from TRANDET d join TRANHEAD h on h.TRAN_CODE = d.TRAN_CODE "
                            "and h.TRAN_NO = d.TRAN_NO where h.TRAN_CODE = 5 and h.VOUCHER_NO = %1 and "
                            "d.AMOUNT = 150 and d.NARRATION in ('Rent expense', 'Payable to landlord')")
                 .arg(hv("VOUCHER_NO").toInt())),
        2);
}

// A journal without lines is refused by keys as by clicks: Alt+N then Alt+S, an empty line left
// pending, and a saved journal whose lines are all deleted. Nothing is written, the entry stays open.
// A stored journal without lines (saved before the rule) can still be cancelled.
TEST_F(JvFormTest, AJournalWithoutLinesIsRefusedAndOneStoredSoIsCancelled) {
    using namespace keyentry;
    QApplication::setActiveWindow(form);
    form->activateWindow();
    QApplication::processEvents();
    ScopedMessageAnswerer messages({mrYes, mrYes, mrYes});
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(h().State(), DataSetState::Insert);
    press(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(messages.texts(), QStringList{VoucherWithoutLinesMessage});
    EXPECT_EQ(h().State(), DataSetState::Insert);
    messages.clear();
    form->cxbtnAdd->click();  // a line begun, no account typed
    press(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(messages.texts(), QStringList{VoucherWithoutLinesMessage});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from TRANHEAD")), 0);
    EXPECT_EQ(rows(QStringLiteral("select coalesce(max(VR_NO), 0) from TRANNO where TRAN_CODE = 5")), 0);
    form->btnUndo->click();

    // a saved journal whose two lines are deleted keeps them
    messages.clear();
    typeJournal({{"11010001", 25, "D"}, {"12020001", 25, "C"}});
    press(Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    form->btnEdit->click();
    for (int i = 0; i < 2; ++i) form->cxbtnDel->click();  // "Delete this Record?" Yes
    ASSERT_EQ(l().RecordCount(), 0);
    messages.clear();
    press(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(messages.texts(), QStringList{VoucherWithoutLinesMessage});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from TRANDET where TRAN_CODE = 5")), 2);
    form->btnUndo->click();

    // a stored journal of no lines is cancelled
    exec(QStringLiteral(
        "INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, AC_CODE, DR_CR, "
        "AMOUNT, FC_AMOUNT, CURRENCY_CODE, CONV_RATE, TRAN_STATUS, MODULECODE) VALUES (5, 9000, 1, 7, "
        "'2026-03-05', '0', 'D', 0, 0, 'BHD', 1, 'A', 'A')"));
    openForm();
    ASSERT_EQ(hv("VOUCHER_NO").toInt(), 7);
    messages.clear();
    messages.addAnswers({mrYes, mrYes});
    form->btnDelete->click();
    EXPECT_EQ(hv("TRAN_STATUS").toString(), "C") << messages.texts().join('|').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select TRAN_STATUS from TRANHEAD where TRAN_NO = 9000")).toString(),
              "C");
}

TEST_F(JvFormTest, DocumentsAreThoseOfTheFirstLine) {
    ScopedMessageAnswerer messages;
    typeJournal({{"11010001", 40, "D"}, {"12020001", 40, "C"}});
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    TDocumentOwner owner;
    ScopedDialogAnswerer editor(QStringLiteral("TDocumentsForm"), [&owner](QDialog &d) {
        owner = static_cast<TDocumentsForm &>(d).data.Owner();
        return int(QDialog::Rejected);
    });
    form->btnDocuments->click();
    ASSERT_EQ(editor.count(), 1) << messages.texts().join('|').toStdString();
    EXPECT_EQ(owner.kind, TDocumentOwner::Voucher);
    EXPECT_EQ(owner.tranCode, 5);
    EXPECT_EQ(owner.tranNo, hv("TRAN_NO").toLongLong());
    EXPECT_EQ(owner.acCode, QStringLiteral("11010001"));
}

// The keyboard user's journal: Enter on the date moves on; while lines are typed the balance shows the
// side the lines are heavy on (a debit of 1500 alone is "1500 D", not the credit still needed), and the
// debit and credit totals stay in view after the save and on a stored voucher opened again.
TEST_F(JvFormTest, DateEnterBalanceSideAndTotalsAfterTheSave) {
    QApplication::setActiveWindow(form);
    ScopedMessageAnswerer messages;
    QTest::keyClick(form->btnNew, Qt::Key_Space);
    ASSERT_EQ(h().State(), DataSetState::Insert);
    ASSERT_EQ(keyentry::focusedField(form->cxgrdAcEntry), QStringLiteral("cxdbeVchDate"));
    keyentry::typeText(QStringLiteral("09032026"));
    keyentry::press(Qt::Key_Return);
    EXPECT_NE(keyentry::focusedField(form->cxgrdAcEntry), QStringLiteral("cxdbeVchDate"));
    EXPECT_EQ(hv("VOUCHER_DATE").toDate(), QDate(2026, 3, 9));
    form->cxdbeVchDate->setFocus();
    keyentry::typeText(QStringLiteral("12032026"));  // after the working date: a warning, and on
    keyentry::press(Qt::Key_Return);
    EXPECT_NE(keyentry::focusedField(form->cxgrdAcEntry), QStringLiteral("cxdbeVchDate"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Check date, you entered a future date !")});
    messages.clear();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();

    typeLine("11010001", 1500, "D");
    l().Post();
    EXPECT_DOUBLE_EQ(hv("FC_AMOUNT").toDouble(), 1500);
    EXPECT_EQ(hv("DR_CR").toString(), "C");      // kept: the side that would balance the lines
    EXPECT_EQ(form->cxdbtxtDrCr3->text(), "D");  // shown: the balance's own side
    typeLine("12020001", 1500, "C");
    l().Post();
    EXPECT_DOUBLE_EQ(hv("FC_AMOUNT").toDouble(), 0);
    EXPECT_EQ(form->cxdbtxtDrCr3->text(), "");
    const QString debit = form->cxdbtxtSubTotal->text(), credit = form->cxdbtxtTotalBaseCurr->text();
    EXPECT_DOUBLE_EQ(h().FieldByName(QStringLiteral("JVDRTOTAL")).AsFloat(), 1500);
    QTest::keyClick(form->btnSave, Qt::Key_Space);
    ASSERT_FALSE(h().IsEditing()) << messages.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(h().FieldByName(QStringLiteral("JVDRTOTAL")).AsFloat(), 1500);
    EXPECT_DOUBLE_EQ(h().FieldByName(QStringLiteral("JVCRTOTAL")).AsFloat(), 1500);
    EXPECT_EQ(form->cxdbtxtSubTotal->text(), debit);
    EXPECT_EQ(form->cxdbtxtTotalBaseCurr->text(), credit);
    EXPECT_TRUE(form->cxdbtxtSubTotal->isVisible() && form->cxdbtxtTotalBaseCurr->isVisible());
    const int number = hv("VOUCHER_NO").toInt();
    openForm();  // a new screen opens the last voucher
    ASSERT_EQ(hv("VOUCHER_NO").toInt(), number);
    EXPECT_DOUBLE_EQ(h().FieldByName(QStringLiteral("JVDRTOTAL")).AsFloat(), 1500);
    EXPECT_DOUBLE_EQ(h().FieldByName(QStringLiteral("JVCRTOTAL")).AsFloat(), 1500);
}

// Before the year has begun a new journal takes the year's first day: no warning of a future date that
// nobody typed takes the keys from the date, on New or on Enter over it; a date typed after the working
// date still warns.
TEST_F(JvFormTest, NewInAYearNotYetBegunTakesItsFirstDayWithoutAWarning) {
    WorkingDate = QDate(2025, 12, 20);
    QApplication::setActiveWindow(form);
    ScopedMessageAnswerer messages;
    QTest::keyClick(form->btnNew, Qt::Key_Space);
    ASSERT_EQ(h().State(), DataSetState::Insert);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(hv("VOUCHER_DATE").toDate(), QDate(2026, 1, 1));
    ASSERT_EQ(keyentry::focusedField(form->cxgrdAcEntry), QStringLiteral("cxdbeVchDate"));
    keyentry::press(Qt::Key_Return);  // the date taken as it is
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_NE(keyentry::focusedField(form->cxgrdAcEntry), QStringLiteral("cxdbeVchDate"));
    form->cxdbeVchDate->setFocus();
    keyentry::typeText(QStringLiteral("05012026"));
    keyentry::press(Qt::Key_Return);
    EXPECT_EQ(hv("VOUCHER_DATE").toDate(), QDate(2026, 1, 5));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Check date, you entered a future date !")});
    form->btnUndo->click();
}

// A journal whose number another workstation took while it was typed is saved under the next one, and
// the user is told which.
TEST_F(JvFormTest, ASaveRenumberedByAnotherEntrySaysSo) {
    QApplication::setActiveWindow(form);
    ScopedMessageAnswerer messages;
    QTest::keyClick(form->btnNew, Qt::Key_Space);
    ASSERT_EQ(hv("VOUCHER_NO").toInt(), 1);
    {
        DbTransaction tr(db());
        ASSERT_EQ(ClaimNextVoucherNo(tr, 1, 5, 0, NumberingCaller::Accounts), 1);
        tr.commit();
    }
    typeLine("11010001", 40, "D");
    typeLine("12020001", 40, "C");
    QTest::keyClick(form->btnSave, Qt::Key_Space);
    ASSERT_EQ(h().State(), DataSetState::Browse) << messages.texts().join('|').toStdString();
    EXPECT_EQ(hv("VOUCHER_NO").toInt(), 2);
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Saved as No. 2: No. 1 was taken by another entry meanwhile.")});
}

// A closed statement sheet holds for a bank in the base currency, which has no currency code in the chart:
// the default bank account is refused on a line typed in its closed March, and taken in April.
TEST_F(JvFormTest, AClosedStatementSheetHoldsForABankWithoutACurrencyCode) {
    ASSERT_TRUE(
        scalar(QStringLiteral("select CURRENCY_CODE from ACMASTER where AC_CODE = '12030003'")).isNull());
    exec(
        QStringLiteral("INSERT INTO BANKSTHDR (ID, SHEET_NO, FROM_DATE, TO_DATE, AC_CODE, TRAN_STATUS) "
                       "VALUES (1, 1, '2026-03-01', '2026-03-31', '12030003', 'C')"));
    WorkingDate = QDate(2026, 6, 30);  // April is no future date
    QApplication::setActiveWindow(form);
    ScopedMessageAnswerer messages({mrYes, mrYes});
    typeJournal({{"11010001", 60, "D"}});
    h().FieldByName(QStringLiteral("VOUCHER_DATE")).SetAsDateTime(QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
    form->cxbtnAdd->click();
    QStringList stops;
    keyentry::enterTo(form->cxgrdAcEntry, QStringLiteral("grid:AC_CODE"), QStringLiteral("12030003"), stops);
    keyentry::press(Qt::Key_Return);
    EXPECT_EQ(
        messages.texts(),
        QStringList{QStringLiteral("Reconcilation already done and closed for this account for this month")});
    EXPECT_NE(l().FieldByName(QStringLiteral("AC_CODE")).AsString(), QStringLiteral("12030003"));
    keyentry::press(Qt::Key_Escape);
    form->btnUndo->click();

    messages.clear();
    typeJournal({{"11010001", 60, "D"}});
    h().FieldByName(QStringLiteral("VOUCHER_DATE")).SetAsDateTime(QDateTime(QDate(2026, 4, 2), QTime(0, 0)));
    typeLine("12030003", 60, "C");
    form->btnSave->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(curAmount("12030003"), -60.0);
}

// A saved journal on a bank whose March is then locked in the monthly reconciliation: its date typed into
// April is refused at the save (the bank's March entry would leave the locked month), nothing stored
// changes; once March is open again the same edit saves.
TEST_F(JvFormTest, AJournalInALockedBankMonthIsNotMovedOutOfIt) {
    const QString closed =
        QStringLiteral("Reconcilation already done and closed for this account for this month");
    QApplication::setActiveWindow(form);
    ScopedMessageAnswerer messages({mrYes, mrYes});
    typeJournal({{"11010001", 60, "D"}, {"12030003", 60, "C"}});
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    const QString tranNo = hv("TRAN_NO").toString();
    const QString storedDate =
        QStringLiteral("select cast(VOUCHER_DATE as date) from TRANHEAD where TRAN_NO = %1").arg(tranNo);
    exec(
        QStringLiteral("INSERT INTO BANKBALANCE (AC_CODE, PERIOD_FROM, PERIOD_TO, RECON_ID, STATUS) "
                       "VALUES ('12030003', '2026-03-01', '2026-03-31', 1, 'C')"));
    WorkingDate = QDate(2026, 6, 30);  // April is no future date

    const auto moveToApril = [&] {
        messages.clear();
        form->btnEdit->click();
        ASSERT_EQ(h().State(), DataSetState::Edit);
        form->cxdbeVchDate->setFocus();
        keyentry::typeText(QStringLiteral("02042026"));
        keyentry::press(Qt::Key_Return);
        ASSERT_EQ(hv("VOUCHER_DATE").toDate(), QDate(2026, 4, 2)) << messages.texts().join('|').toStdString();
        form->btnSave->click();
    };
    moveToApril();
    EXPECT_EQ(messages.texts(), QStringList{closed});
    EXPECT_EQ(scalar(storedDate).toDate(), QDate(2026, 3, 10));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from TRANDET where TRAN_NO = %1 and AC_CODE = '12030003' "
                                  "and AMOUNT = 60")
                       .arg(tranNo)),
              1);
    EXPECT_DOUBLE_EQ(curAmount("12030003"), -60.0);
    form->btnUndo->click();

    exec(QStringLiteral("DELETE FROM BANKBALANCE"));
    moveToApril();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(scalar(storedDate).toDate(), QDate(2026, 4, 2));
}

TEST_F(JvFormTest, AJournalOnABankWhoseStatementIsClosedKeepsItsBankLine) {
    const QString closedStatement =
        QStringLiteral("Reconcilation already done and closed for this account for this month");
    ScopedMessageAnswerer messages({mrYes, mrYes});
    typeJournal({{"11010001", 60, "D"}, {"12030003", 60, "C"}});
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    const qint64 tranNo = hv("TRAN_NO").toLongLong();
    // The bank's statement of March is closed afterwards.
    exec(QStringLiteral("UPDATE ACMASTER SET CURRENCY_CODE = 'BHD' WHERE AC_CODE = '12030003'"));
    exec(
        QStringLiteral("INSERT INTO BANKSTHDR (ID, SHEET_NO, FROM_DATE, TO_DATE, AC_CODE, TRAN_STATUS) "
                       "VALUES (1, 1, '2026-03-01', '2026-03-31', '12030003', 'C')"));
    dmAccounts->AcmasterL.Reopen();

    // the bank line's amount changed, or the journal cancelled: refused, the ledger as it was
    form->btnEdit->click();
    ASSERT_EQ(h().State(), DataSetState::Edit);
    l().Last();
    l().Edit();
    l().FieldByName(QStringLiteral("FC_AMOUNT")).SetAsFloat(70);
    QString refusal;
    try {
        l().Post();
    } catch (const MolvoError &e) {
        refusal = e.message();
    }
    EXPECT_EQ(refusal, closedStatement);
    l().Cancel();
    form->btnUndo->click();
    messages.clear();
    form->btnDelete->click();
    EXPECT_EQ(messages.texts().value(messages.texts().size() - 1), closedStatement);
    EXPECT_EQ(
        scalar(QStringLiteral("select TRAN_STATUS from TRANHEAD where TRAN_NO = %1").arg(tranNo)).toString(),
        QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(curAmount("12030003"), -60.0);

    // a journal dated into that month with a line on the bank is refused at the date
    messages.clear();
    form->btnNew->click();
    h().FieldByName(QStringLiteral("VOUCHER_DATE")).SetAsDateTime(QDateTime(QDate(2026, 4, 2), QTime(0, 0)));
    typeLine("12030003", 5, "D");
    l().CheckBrowseMode();
    QString dateRefusal;
    try {
        h().FieldByName(QStringLiteral("VOUCHER_DATE"))
            .SetAsDateTime(QDateTime(QDate(2026, 3, 20), QTime(0, 0)));
    } catch (const MolvoError &e) {
        dateRefusal = e.message();
    }
    EXPECT_EQ(dateRefusal, closedStatement);
    EXPECT_EQ(h().FieldByName(QStringLiteral("VOUCHER_DATE")).AsDate(), QDate(2026, 4, 2));
}

// The journal's debit and credit totals follow each line as it is typed by keys, before it is posted: a
// line typed and given up by Delete, a line edited over its amount, a line deleted; the next new journal
// starts from nothing, not from the totals of the one saved before it.
TEST_F(JvFormTest, TheTotalsFollowEachLineAsItIsTyped) {
    using namespace keyentry;
    ScopedMessageAnswerer messages({mrYes, mrYes, mrYes});
    ASSERT_NO_FATAL_FAILURE(activate(form));
    DataGrid *g = form->cxgrdAcEntry;
    const auto totals = [this] {
        return (form->cxdbtxtSubTotal->text() + QLatin1Char('/') + form->cxdbtxtTotalBaseCurr->text())
            .toStdString();
    };
    const auto typeLine = [&](const char *account, const char *amount, const char *side) {
        typeLineByKeys(form->cxbtnAdd, g,
                       {{QStringLiteral("AC_CODE"), QLatin1String(account)},
                        {QStringLiteral("FC_AMOUNT"), QLatin1String(amount)},
                        {QStringLiteral("DR_CR"), QLatin1String(side)}});
    };
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(h().State(), DataSetState::Insert);
    const std::string none = totals();
    ASSERT_NO_FATAL_FAILURE(typeLine("11010001", "150", "D"));
    EXPECT_EQ(l().State(), DataSetState::Insert);
    EXPECT_EQ(totals(), "150.000/0.000");
    form->cxbtnDel->click();  // given up
    EXPECT_EQ(l().RecordCount(), 0);
    EXPECT_EQ(totals(), none);
    ASSERT_NO_FATAL_FAILURE(typeLine("11010001", "150", "D"));
    ASSERT_NO_FATAL_FAILURE(typeLine("12020001", "100", "C"));
    EXPECT_EQ(totals(), "150.000/100.000");
    press(Qt::Key_Tab);  // the lines left: the line posted
    // The credit typed over to 150.
    typeOverCell(g, 1, QStringLiteral("FC_AMOUNT"), QStringLiteral("150"));
    EXPECT_EQ(l().State(), DataSetState::Edit);
    EXPECT_EQ(totals(), "150.000/150.000");
    form->cxbtnDel->click();
    EXPECT_EQ(totals(), "150.000/0.000");
    ASSERT_NO_FATAL_FAILURE(typeLine("12020001", "150", "C"));
    press(Qt::Key_S, Qt::AltModifier);
    ASSERT_EQ(h().State(), DataSetState::Browse) << messages.texts().join('|').toStdString();
    EXPECT_EQ(totals(), "150.000/150.000");
    press(Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(totals(), none);
    form->btnUndo->click();
}

// A saved journal's line moved to another account and its amount changed: the stored balances and the
// ledger follow, the old account left with nothing.
TEST_F(JvFormTest, ALineMovedToAnotherAccountTakesItsBalanceWithIt) {
    ScopedMessageAnswerer messages;
    typeJournal({{"11010001", 150, "D"}, {"12020001", 150, "C"}});
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    form->btnEdit->click();
    DataGrid *g = form->cxgrdAcEntry;
    g->view()->setCurrentIndex(g->model()->index(1, 0));
    cell("AC_CODE", QStringLiteral("12030003"));
    cell("FC_AMOUNT", 120.0);
    g->view()->setCurrentIndex(g->model()->index(0, 0));
    cell("FC_AMOUNT", 120.0);
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(curAmount("12020001"), 0.0);
    EXPECT_DOUBLE_EQ(curAmount("12030003"), -120.0);
    EXPECT_DOUBLE_EQ(curAmount("11010001"), 120.0);
    EXPECT_EQ(scalar(QStringLiteral("select list(AC_CODE || ' ' || cast(NET_AMOUNT as numeric(9, 3)), ', ') "
                                    "from (select AC_CODE, NET_AMOUNT from VI_LEDGER where TRAN_CODE = 5 "
                                    "order by AC_CODE)"))
                  .toString(),
              QStringLiteral("11010001 120.000, 12030003 -120.000"));
}
