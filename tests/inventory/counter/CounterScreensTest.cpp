// The counter screens of the invoice family offscreen on a signed-in company: a job card posts its
// materials and its job row in one transaction (or nothing when the save fails); a stock issue leaves at
// average cost to the issue account it does not show; a cash memo goes to the cash account with its
// customer's name from a party; the cash-cum-delivery note keeps cash memos and has no charges.
#include "CounterFixture.h"

#include "accounts/core/ui/SearchEx.h"
#include "inventory/core/IvSalesDocs.h"
#include "inventory/core/ui/I_CashMemo.h"
#include "inventory/core/ui/I_StockIssue.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalDialog.h"
#include "shell/core/GlobalVars.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Each test opens one screen, works it through real key strokes and button clicks, then checks the
// result in two places: the data sets of the shared I_DataModule, which hold the entry while it is
// edited, and the database, which shows what the save wrote.
class CounterScreensTest : public CounterTest {
protected:
    // The screen is deleted before the base fixture takes its part down, so it does not outlive
    // what it was opened on. OpenInvoiceForms is a global, so it is put back to 0 to keep one
    // test's count out of the next.
    void TearDown() override {
        delete form;
        form = nullptr;
        OpenInvoiceForms = 0;
        CounterTest::TearDown();
    }
    // The hint is set before the screen is shown, so a screen that opens on a given document has
    // it in time. The form member holds a single screen for TearDown to delete, so call this once
    // per test.
    template <class Screen>
    Screen *open(const QString &hint = QString()) {
        auto *s = new Screen;
        s->SetHint(hint);
        form = s;
        showScreen(s);
        return s;
    }
    // Return ends the scan as a barcode reader would. The text may carry a quantity before a star:
    // "3*TEA" takes three, a plain "SUGAR" takes one.
    void scan(TI_BaseTransForm *f, const QString &text) {
        f->cxtxtBarCode->setFocus();
        QTest::keyClicks(f->cxtxtBarCode, text);
        QTest::keyClick(f->cxtxtBarCode, Qt::Key_Return);
    }
    // In a line edit the old text is selected first, so the typed text replaces it instead of
    // joining it. The closing Tab moves the focus on, so the editor is left as a user would leave
    // it.
    void type(QWidget *editor, const QString &text) {
        editor->setFocus();
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Tab);
    }
    // Reads the stored stock and not the entry on screen, so an unsaved or refused document leaves
    // the figure at its opening 50.
    double stock(int prod) {
        return count(
            QStringLiteral("SELECT LPKGSTOCK FROM I_PRODLOC WHERE PRODKEY = %1 AND LOCKEY = 1").arg(prod));
    }
    QWidget *form = nullptr;
};

}  // namespace

// The same entry is saved twice, first with a forced failure and then for real, so the second save
// also proves that the first left the entry usable.
TEST_F(CounterScreensTest, AJobCardPostsItsMaterialsAndItsJobRowInOneTransaction) {
    ScopedMessageAnswerer answers;
    auto *f = open<TI_JobCardForm>();
    f->btnNew->click();
    DataSet &job = I_DataModule->SalesDocs().cdsJobDept;
    // An assertion that stops the test, because the field reads below need the job row that New is
    // expected to add.
    ASSERT_EQ(job.RecordCount(), 1);
    const QString proposed =
        I_DataModule->SalesDocs().cdsInvMas.FieldByName(QStringLiteral("INVNO")).AsString();
    EXPECT_EQ(job.FieldByName(QStringLiteral("JOB_NO")).AsString(), proposed);
    scan(f, QStringLiteral("3*TEA"));
    scan(f, QStringLiteral("SUGAR"));
    type(f->edtLabour, QStringLiteral("25"));
    // Compared after the labour is typed, so the 25 must not slip into one of the two figures
    // without the other.
    EXPECT_DOUBLE_EQ(job.FieldByName(QStringLiteral("MATERIAL_COST")).AsFloat(),
                     I_DataModule->SalesDocs().cdsInvMas.FieldByName(QStringLiteral("AMOUNT")).AsFloat());
    shoot(f, QStringLiteral("job_card.png"));
    // A refusal at the stock posting leaves neither the job card, its job row nor a stock move.
    DbFaults::failNextExecuteOf(QStringLiteral("PROC_UPDATESTOCK"), 10,
                                QStringLiteral("refused by the test"));
    f->btnSave->click();
    // The fault is lifted here so that the second save runs against a normal database.
    DbFaults::clear();
    EXPECT_FALSE(answers.texts().isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM I_INVMAS WHERE TRAN_CODE = 24")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM JOB_DEPT")), 0);
    EXPECT_EQ(stock(7001), 50);
    EXPECT_TRUE(I_DataModule->SalesDocs().cdsInvMas.IsEditing());  // the entry stays for another try
    // The refusal's message is dropped, so the emptiness check after the next save judges that
    // save alone.
    answers.clear();
    f->btnSave->click();
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(QLatin1Char('|')).toStdString();
    const int key = I_DataModule->SalesDocs().cdsInvMas.FieldByName(QStringLiteral("INVKEY")).AsInteger();
    // The number is read again after the save instead of reusing the proposed one, so the queries
    // look for what the saved document really carries.
    const QString number =
        I_DataModule->SalesDocs().cdsInvMas.FieldByName(QStringLiteral("INVNO")).AsString();
    const QVariantHash k{{QStringLiteral("K"), key}, {QStringLiteral("J"), number}};
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM JOB_DEPT WHERE INVKEY = :K AND JOB_NO = :J AND STATUS "
                              "= 'O' AND LABOUR_COST = 25"),
               k)
            .toInt(),
        1);
    // Both lines, TEA and SUGAR, must carry the job number and a department, hence 2.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM I_INVDET WHERE INVKEY = :K AND JOB_NO = :J AND DEPTCODE "
                              "IS NOT NULL"),
               k)
            .toInt(),
        2);
    // TEA goes from 50 to 47 for the three scanned, SUGAR from 50 to 49 for the one.
    EXPECT_EQ(stock(7001), 47);
    EXPECT_EQ(stock(7002), 49);
    // Posted like an issue: at cost, to the ledger.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TRANHEAD WHERE TRAN_CODE = 24")), 1);
    // At a cost of 1 the lines come to 3 x 1 + 1 x 1 = 4; at the selling prices they would come to
    // 3 x 4.500 + 2.250 = 15.750.
    EXPECT_DOUBLE_EQ(
        count(QStringLiteral("SELECT SUM(PRICE * QUANTITY) FROM I_INVDET WHERE INVKEY = %1").arg(key)), 4);
}

// As the account is hidden on this screen, its value is checked in the header data set, once after
// New and again after a party is picked.
TEST_F(CounterScreensTest, AStockIssueLeavesAtCostToTheIssueAccountItDoesNotShow) {
    ScopedMessageAnswerer answers;
    auto *f = open<TI_StockIssueForm>();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Stock Issue"));
    EXPECT_FALSE(f->cxdbbtnAcCodeH->isVisible());
    EXPECT_FALSE(f->cxpgTrans->isTabVisible(f->cxpgTrans->indexOf(f->cxtbsChargesEntry)));
    f->btnNew->click();
    DataSet &h = I_DataModule->SalesDocs().cdsInvMas;
    EXPECT_EQ(h.FieldByName(QStringLiteral("AC_CODE")).AsString(),
              I_DataModule->Shared().SettingText("IAC_CODE"));
    EXPECT_EQ(h.FieldByName(QStringLiteral("TRAN_TYPE")).AsInteger(), 0);
    // A party chosen for the narration gives only its name.
    exec(QStringLiteral(
        "INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE, BILL_ALLOCATION, MAX_LIMIT, ACTIVEACC) "
        "VALUES ('12010102', 'Quay Garage', '1201', 'Y', 'N', 1)"));
    {
        // The answerer must be in place before the search opens, since its function does the
        // choosing while the dialog is up. The inner block ends its life straight after the pick.
        ScopedDialogAnswerer pick(QStringLiteral("SearchExForm"), [](QDialog &dlg) {
            auto &d = static_cast<TSearchExForm &>(dlg);
            EXPECT_TRUE(d.dsSrch.GetDataSet()->Locate(QStringLiteral("AC_CODE"), QStringLiteral("12010102")));
            d.cxbtnOK->click();
            return d.result();
        });
        emit f->cxdbbtnNarr->buttonClicked();
        // Without this count a search that did not open would go unnoticed, as the checks inside
        // the function would not run.
        EXPECT_EQ(pick.count(), 1);
    }
    EXPECT_EQ(h.FieldByName(QStringLiteral("NARRATION")).AsString(), QStringLiteral("Quay Garage"));
    EXPECT_EQ(h.FieldByName(QStringLiteral("AC_CODE")).AsString(),
              I_DataModule->Shared().SettingText("IAC_CODE"));
    // Replaces the picked name, so the saved narration must be exactly "Canteen", with nothing
    // left of "Quay Garage".
    type(f->cxdbbtnNarr, QStringLiteral("Canteen"));
    scan(f, QStringLiteral("2*MILK"));
    f->btnSave->click();
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM I_INVMAS WHERE TRAN_CODE = 20 AND NARRATION = 'Canteen'")),
        1);
    EXPECT_EQ(stock(7003), 48);
    // The price becomes the average cost of the date.
    EXPECT_DOUBLE_EQ(
        count(QStringLiteral("SELECT MAX(PRICE) FROM I_INVDET D JOIN I_INVMAS M ON M.INVKEY = D.INVKEY "
                             "WHERE M.TRAN_CODE = 20")),
        1);
}

TEST_F(CounterScreensTest, ACashMemoOfTheModeTextAndANewOneOnTheCashAccount) {
    ScopedMessageAnswerer answers;
    // Two memos are stored so that the hint has something to choose between: a screen that just
    // went to the latest would show memo 16.
    exec(QStringLiteral(
             "INSERT INTO I_INVMAS (INVKEY, FIN_YR_CODE, INVNO, TRAN_CODE, INVDATE, AC_CODE, AMOUNT, "
             "TRAN_STATUS, NARRATION) VALUES (9015, 1, 15, 21, '2026-03-01', :A, 0, 'A', 'memo 15')"),
         {{QStringLiteral("A"), kCash}});
    exec(QStringLiteral(
             "INSERT INTO I_INVMAS (INVKEY, FIN_YR_CODE, INVNO, TRAN_CODE, INVDATE, AC_CODE, AMOUNT, "
             "TRAN_STATUS, NARRATION) VALUES (9016, 1, 16, 21, '2026-03-02', :A, 0, 'A', 'memo 16')"),
         {{QStringLiteral("A"), kCash}});
    // The hint is the transaction code, then the document number after the #: code 21, number 15.
    auto *f = open<TI_CashMemoForm>(QStringLiteral("21#15"));
    DataSet &h = I_DataModule->SalesDocs().cdsInvMas;
    EXPECT_EQ(h.FieldByName(QStringLiteral("NARRATION")).AsString(), QStringLiteral("memo 15"));
    EXPECT_EQ(f->lblCustomer->text(), QStringLiteral("Account"));
    f->btnNew->click();
    EXPECT_EQ(h.FieldByName(QStringLiteral("AC_CODE")).AsString(), kCash);
    EXPECT_EQ(h.FieldByName(QStringLiteral("TRAN_CODE")).AsInteger(), 21);
    scan(f, QStringLiteral("TEA"));
    // A customer chosen from the parties fills the name, contact, address and telephones, not the account
    // or the registration numbers.
    exec(QStringLiteral(
        "INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE, BILL_ALLOCATION, MAX_LIMIT, ACTIVEACC) "
        "VALUES ('12010101', 'Harbour Marine', '1201', 'Y', 'N', 1)"));
    // The party is given a registration number, R-1, so that the empty UFLD1 checked below means
    // it was left out and not that there was none to copy.
    exec(QStringLiteral(
        "INSERT INTO PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE, CONTACT_PERSON, ADDRESS1, TELEPHONE1, "
        "REGNO1) VALUES ('12010101', 'Harbour Marine', '1201', 'Ms Reef', '4 Quay St', '555', 'R-1')"));
    {
        ScopedDialogAnswerer pick(QStringLiteral("SearchExForm"), [](QDialog &dlg) {
            auto &d = static_cast<TSearchExForm &>(dlg);
            EXPECT_TRUE(d.dsSrch.GetDataSet()->Locate(QStringLiteral("AC_CODE"), QStringLiteral("12010101")));
            d.cxbtnOK->click();
            return d.result();
        });
        f->cxBtnSelectShipto->click();
        EXPECT_EQ(pick.count(), 1);
    }
    DataSet &n = I_DataModule->SalesDocs().cdsInvAddlNarr;
    EXPECT_EQ(n.FieldByName(QStringLiteral("AC_NAME")).AsString(), QStringLiteral("Harbour Marine"));
    EXPECT_EQ(n.FieldByName(QStringLiteral("CONTACT_PERSON")).AsString(), QStringLiteral("Ms Reef"));
    EXPECT_EQ(n.FieldByName(QStringLiteral("ADDRESS1")).AsString(), QStringLiteral("4 Quay St"));
    EXPECT_EQ(n.FieldByName(QStringLiteral("TELEPHONE1")).AsString(), QStringLiteral("555"));
    EXPECT_TRUE(n.FieldByName(QStringLiteral("UFLD1")).AsString().isEmpty());
    // The party's own account is 12010101, so finding the cash account here shows that the pick
    // left the header alone.
    EXPECT_EQ(h.FieldByName(QStringLiteral("AC_CODE")).AsString(), kCash);
    type(f->edtShipTo, QStringLiteral("Walk-in"));
    f->btnSave->click();
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(QLatin1Char('|')).toStdString();
    // The name row is tied to its memo by TRAN_KEY = INVKEY. Memos 15 and 16 were inserted without
    // such a row, so just the new one can match.
    EXPECT_EQ(scalar(QStringLiteral(
                         "SELECT COUNT(*) FROM I_INVMAS M JOIN I_ADDLNARR N ON N.TRAN_CODE = 21 AND "
                         "N.TRAN_KEY = M.INVKEY WHERE M.TRAN_CODE = 21 AND M.AC_CODE = :A AND N.AC_NAME = "
                         "'Walk-in'"),
                     {{QStringLiteral("A"), kCash}})
                  .toInt(),
              1);
    // One TEA leaves 49; the two memos inserted directly have no lines and move no stock.
    EXPECT_EQ(stock(7001), 49);
}

// The options button is checked on both sides of the save: disabled while the note is being
// entered, enabled once it is stored.
TEST_F(CounterScreensTest, TheCashCumDeliveryNoteKeepsCashMemosWithoutCharges) {
    ScopedMessageAnswerer answers;
    auto *f = open<TI_CashCumDNForm>();
    EXPECT_FALSE(f->cxpgTrans->isTabVisible(f->cxpgTrans->indexOf(f->cxtbsChargesEntry)));
    EXPECT_EQ(f->lblCustomer->text(), QStringLiteral("Stock A/c"));
    EXPECT_FALSE(f->btnPrintDirect->isVisible());
    f->btnNew->click();
    EXPECT_TRUE(f->cxdbbtnAcCodeH->hasFocus());
    EXPECT_FALSE(f->btnOptions->isEnabled());
    scan(f, QStringLiteral("MILK"));
    f->btnSave->click();
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM I_INVMAS WHERE TRAN_CODE = 21")), 1);
    // Here count returns the stored VR_NO itself and not a number of rows: the cash memo numbering
    // stands at 1 after this first memo.
    EXPECT_EQ(count(QStringLiteral("SELECT VR_NO FROM TRANNO WHERE TRAN_CODE = 21")), 1);
    EXPECT_TRUE(f->btnOptions->isEnabled());
    EXPECT_TRUE(f->GenerateReceiptVoucher1->isEnabled());
}
