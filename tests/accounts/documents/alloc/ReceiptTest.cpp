// The multi-line receipt screen offscreen on a company database: a receipt in dollars allocated against
// two dollar invoices, saved through the allocation dialog with its exchange difference, and saves that
// fail part-way leaving nothing in the database and the entry on the screen.
#include "AllocFixture.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/AccountsServices.h"
#include "accounts/core/ui/SearchEx.h"
#include "accounts/documents/DataUpdations.h"
#include "accounts/documents/ui/Alloc.h"
#include "accounts/documents/ui/Receipt.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiErrors.h"
#include "shell/Session.h"
#include "shell/TarvenMenus.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"
#include "tests/support/KeyEntry.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

class ReceiptTest : public AllocTestBase {
protected:
    void SetUp() override {
        AllocTestBase::SetUp();
        if (HasFatalFailure())
            return;
        exec(QStringLiteral("UPDATE CURRENCY SET CONV_FACTOR = 0.37749 WHERE CURRENCY_CODE = 'USD'"));
        accountsMod->CurrencyL.Reopen();
        CashBankTranCode = 3;
        OpenCashBankForms = 1;
        ActiveMenuCaption = QStringLiteral("Receipt");
        form = std::make_unique<TReceiptForm>();
        form->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        if (form) {
            form->btnUndo->click();
            form.reset();
        }
        AllocTestBase::TearDown();
    }
    DataSet &h() { return accountsMod->cdsTranHdrTrans; }
    DataSet &l() { return accountsMod->cdsTranDetTrans; }
    // A new receipt in dollars with one line from the customer.
    void enterReceipt(double amount, const QString &narration = QString()) {
        form->btnNew->click();
        h().FieldByName(QStringLiteral("CURRENCY_CODE")).SetAsString(QStringLiteral("USD"));
        form->cxbtnAdd->click();
        l().FieldByName(QStringLiteral("AC_CODE")).SetAsString(customer);
        l().FieldByName(QStringLiteral("FC_AMOUNT")).SetAsFloat(amount);
        if (!narration.isEmpty())
            l().FieldByName(QStringLiteral("NARRATION")).SetAsString(narration);
        l().Post();
    }
    void allocateAll() {
        ScopedDialogAnswerer dialog(QStringLiteral("TAllocForm"), [](QDialog &d) {
            auto &f = static_cast<TAllocForm &>(d);
            f.btnAutoAllocate->click();
            f.btnApply->click();
            return f.result();
        });
        l().First();
        form->cxgrdAcEntryAllocButtonClick();
        ASSERT_EQ(dialog.count(), 1);
    }
    double number(const QString &sql, const QVariantHash &params = {}) {
        return scalar(sql, params).toDouble();
    }
    std::unique_ptr<TReceiptForm> form;
};

TEST_F(ReceiptTest, AllocatedAgainstTwoInvoicesWithAnExchangeDifference) {
    // Two bills of USD 10.01 at 0.37749 are 3.779 each; the receipt of USD 20.02 is 7.557.
    const qint64 first = invoice(10.01, QStringLiteral("USD"), 0.37749, QDate(2026, 1, 10));
    const qint64 second = invoice(10.01, QStringLiteral("USD"), 0.37749, QDate(2026, 1, 20));
    ScopedMessageAnswerer messages;
    enterReceipt(20.02);
    EXPECT_DOUBLE_EQ(l().FieldByName(QStringLiteral("AMOUNT")).AsFloat(), 7.557);
    allocateAll();
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();

    const qint64 rec =
        scalar(QStringLiteral("SELECT TRAN_NO FROM TRANHEAD WHERE TRAN_CODE = 3 AND VOUCHER_NO = 1 "
                              "AND FIN_YR_CODE = 1"))
            .toLongLong();
    ASSERT_GT(rec, 0);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT CURRENCY_CODE FROM TRANHEAD WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
               {{QStringLiteral("N"), rec}})
            .toString(),
        QStringLiteral("USD"));
    for (qint64 bill : {first, second}) {
        const Pair p = pair(3, rec, 1, 1, bill, 999);
        ASSERT_TRUE(p.exists) << bill;
        EXPECT_DOUBLE_EQ(p.appl, 3.779);
        EXPECT_DOUBLE_EQ(p.applFc, 10.01);
        EXPECT_DOUBLE_EQ(p.rate, 0.37749);
        EXPECT_EQ(p.drCr, QStringLiteral("D"));
        const TestOpenItem settled = item(1, bill, 999);
        EXPECT_DOUBLE_EQ(settled.balAmount, 0);
        EXPECT_DOUBLE_EQ(settled.balFcAmount, 0);
        EXPECT_EQ(settled.allocTag, QStringLiteral("Y"));
        EXPECT_EQ(settled.tranDate.date(), QDate(2026, 3, 10));  // the receipt's date
    }
    const TestOpenItem own = item(3, rec, 1);
    EXPECT_DOUBLE_EQ(own.amount, 7.557);
    EXPECT_DOUBLE_EQ(own.balAmount, 0);
    EXPECT_DOUBLE_EQ(own.balFcAmount, 0);
    EXPECT_EQ(own.allocTag, QStringLiteral("Y"));

    // 7.558 of bills settled by 7.557: the difference of 0.001 is posted to the exchange account, which
    // leaves the customer with nothing open and no balance.
    const QVariantHash key{{QStringLiteral("N"), rec}};
    EXPECT_DOUBLE_EQ(
        number(QStringLiteral("SELECT AMOUNT FROM EXCH_DIFF WHERE TRAN_CODE = 3 AND TRAN_NO = :N AND "
                              "SERIAL_NO = 1"),
               key),
        0.001);
    const QString journalLines = QStringLiteral(
        "SELECT LIST(D.AC_CODE || ' ' || D.DR_CR || ' ' || CAST(D.AMOUNT AS NUMERIC(18, 3)), ', ') FROM "
        "TRANDET D "
        "JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO WHERE H.TRAN_CODE = 19 AND "
        "H.OP_TRAN_CODE = 3 AND H.OP_TRAN_NO = :N AND H.OP_SERIAL_NO = 1 AND H.MODULECODE = 'J'");
    EXPECT_EQ(scalar(journalLines, key).toString(), QStringLiteral("12010001 C 0.001, 42010002 D 0.001"));
    EXPECT_NEAR(
        number(QStringLiteral("SELECT SUM(CUR_AMOUNT) FROM ACBALANCE WHERE AC_CODE = :A AND FIN_YR_CODE = 1"),
               {{QStringLiteral("A"), customer}}),
        0, 1e-9);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT VR_NO FROM TRANNO WHERE FIN_YR_CODE = 1 AND TRAN_CODE = 19")).toInt(),
        1);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT TRAN_TYPE FROM TRANSLOG WHERE TRAN_CODE = 3 AND TRAN_NO = :N"), key)
            .toString(),
        QStringLiteral("Insert"));
}

TEST_F(ReceiptTest, FailedSaveLeavesNothingAndKeepsTheEntry) {
    invoice(10.01, QStringLiteral("USD"), 0.37749, QDate(2026, 1, 10));
    invoice(10.01, QStringLiteral("USD"), 0.37749, QDate(2026, 1, 20));
    exec(
        QStringLiteral("ALTER TABLE TRANDET ADD CONSTRAINT TEST_REFUSED CHECK (NARRATION IS DISTINCT FROM "
                       "'REFUSED')"));
    const QString vouchers = QStringLiteral("SELECT COUNT(*) FROM TRANHEAD WHERE TRAN_CODE = 3");
    const QString counter =
        QStringLiteral("SELECT COALESCE(MAX(VR_NO), 0) FROM TRANNO WHERE FIN_YR_CODE = 1 AND TRAN_CODE = 3");
    auto entryKept = [&](double amount) {
        if (l().State() == DataSetState::Insert)  // the blank line the allocation button appends
            l().Cancel();
        l().First();
        EXPECT_TRUE(h().State() == DataSetState::Insert || h().State() == DataSetState::Edit);
        ASSERT_EQ(l().RecordCount(), 1);
        EXPECT_EQ(l().FieldByName(QStringLiteral("AC_CODE")).AsString(), customer);
        EXPECT_DOUBLE_EQ(l().FieldByName(QStringLiteral("FC_AMOUNT")).AsFloat(), amount);
        EXPECT_EQ(count(vouchers), 0);
        EXPECT_EQ(count(counter), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BILLALLO")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TRANHEAD WHERE TRAN_CODE = 19")), 0);
    };

    // A line the database refuses: the save rolls back whole.
    enterReceipt(20.02, QStringLiteral("REFUSED"));
    {
        ScopedMessageAnswerer messages;
        form->btnSave->click();
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts().first().startsWith(QStringLiteral("Error: ")));
    }
    entryKept(20.02);

    // The same through the allocation dialog, then an allocation step that fails after the voucher was
    // written (no exchange-difference account for the difference of 0.001).
    {
        ScopedMessageAnswerer messages;
        allocateAll();
        EXPECT_TRUE(messages.texts().first().startsWith(QStringLiteral("Error: ")));
    }
    entryKept(20.02);
    l().First();
    l().Edit();
    l().FieldByName(QStringLiteral("NARRATION")).SetAsString(QStringLiteral("accepted"));
    l().Post();
    exec(QStringLiteral("UPDATE DEFA_AC SET EXCH_DIFF_ACCODE = ''"));
    {
        ScopedMessageAnswerer messages;
        allocateAll();
        EXPECT_EQ(messages.texts(), QStringList{ExchDiffAccountMessage});
    }
    entryKept(20.02);
    EXPECT_EQ(count(vouchers), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BILLALLO")), 0);

    // Corrected, the entry saves with the first number.
    exec(QStringLiteral("UPDATE DEFA_AC SET EXCH_DIFF_ACCODE = '42010002'"));
    {
        ScopedMessageAnswerer messages;
        form->btnSave->click();
        EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(count(vouchers), 1);
    EXPECT_EQ(count(counter), 1);
}

TEST_F(ReceiptTest, LinesTaxColumnsAndCancel) {
    ScopedMessageAnswerer messages;
    // The allocation button on a line of an ordinary account only appends the next line.
    form->btnNew->click();
    form->cxbtnAdd->click();
    l().FieldByName(QStringLiteral("AC_CODE")).SetAsString(sales);
    l().FieldByName(QStringLiteral("FC_AMOUNT")).SetAsFloat(25);
    l().Post();
    form->cxgrdAcEntryAllocButtonClick();
    EXPECT_EQ(l().State(), DataSetState::Insert);
    // Saving with that unfinished line drops it.
    form->btnSave->click();
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TRANDET WHERE TRAN_CODE = 3")), 1);
    const qint64 rec =
        scalar(QStringLiteral("SELECT TRAN_NO FROM TRANHEAD WHERE TRAN_CODE = 3")).toLongLong();

    // Cancelling: status "C", lines kept, a "Cancel" log row, the number stays used.
    messages.addAnswers({mrYes, mrYes});
    form->btnDelete->click();
    const QVariantHash key{{QStringLiteral("N"), rec}};
    EXPECT_EQ(scalar(QStringLiteral("SELECT TRAN_STATUS FROM TRANHEAD WHERE TRAN_NO = :N"), key).toString(),
              QStringLiteral("C"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TRANDET WHERE TRAN_NO = :N"), key), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT LIST(TRAN_TYPE, ',') FROM (SELECT TRAN_TYPE FROM TRANSLOG WHERE "
                                    "TRAN_NO = :N ORDER BY SLKEY)"),
                     key)
                  .toString(),
              QStringLiteral("Insert,Cancel"));
    EXPECT_FALSE(form->CancelledImage->isHidden());
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT VR_NO FROM TRANNO WHERE FIN_YR_CODE = 1 AND TRAN_CODE = 3")).toInt(),
        1);

    // Tax columns: with tax on, a payment written by the accounts module shows them, a receipt never.
    IsTaxEnabled = true;
    struct Case {
        qint16 code;
        bool shown;
    };
    for (const Case c : {Case{3, false}, Case{4, true}}) {
        form->TranCode = c.code;
        form->OpenLast();
        form->btnNew->click();
        EXPECT_EQ(form->cxgrdAcEntry->columnByField(QStringLiteral("TAX_CODE"))->visible, c.shown) << c.code;
        form->btnUndo->click();
    }
    IsTaxEnabled = false;
}

TEST_F(ReceiptTest, FirstLastAndNumberedVoucherOfTheCodeInTheActiveYear) {
    // Receipts numbered out of order, two of them moved to another year, and payments beside them.
    for (const int n : {7, 5, 9, 3, 12})
        post(3, cash, customer, 10, QStringLiteral("D"), QStringLiteral("BHD"), 1, QDate(2026, 2, 1), n);
    for (const int n : {1, 15})
        post(4, cash, customer, 10, QStringLiteral("C"), QStringLiteral("BHD"), 1, QDate(2026, 2, 1), n);
    exec(QStringLiteral("UPDATE TRANHEAD SET FIN_YR_CODE = 2 WHERE TRAN_CODE = 3 AND VOUCHER_NO IN (3, 12)"));
    form->TranCode = 3;
    struct Case {
        const char *name;
        std::function<void()> open;
        int shown;  // the voucher number on screen; 0: none
    };
    const Case cases[] = {
        {"first", [&] { form->OpenFirst(); }, 5},
        {"last", [&] { form->OpenLast(); }, 9},
        {"by number", [&] { form->OpenVoucher(7); }, 7},
        {"number of another year", [&] { form->OpenVoucher(12); }, 0},
        {"number of another code", [&] { form->OpenVoucher(15); }, 0},
    };
    DataSet &h = dmAccounts->cdsTranHdrTrans;
    for (const Case &c : cases) {
        c.open();
        if (!c.shown) {
            EXPECT_TRUE(h.Active() && h.IsEmpty()) << c.name;
            EXPECT_EQ(dmAccounts->cdsTranDetTrans.RecordCount(), 0) << c.name;
            continue;
        }
        ASSERT_FALSE(h.IsEmpty()) << c.name;
        EXPECT_EQ(h.FieldByName(QStringLiteral("VOUCHER_NO")).AsInteger(), c.shown) << c.name;
        EXPECT_EQ(h.FieldByName(QStringLiteral("TRAN_CODE")).AsInteger(), 3) << c.name;
        EXPECT_EQ(dmAccounts->cdsTranDetTrans.RecordCount(), 1) << c.name;
    }
}

TEST_F(ReceiptTest, EnterInAnEmptyHeaderAccountOpensTheSearch) {
    TSearchExForm::AcctConnection = &AcctDataConnection();
    int searches = 0;
    ScopedDialogAnswerer search(QStringLiteral("SearchExForm"), [&](QDialog &) {
        ++searches;
        return int(QDialog::Rejected);
    });
    form->TranCode = 4;  // payments have no default header account
    form->btnNew->click();
    ASSERT_TRUE(form->cxdbbtnAcCodeH->text().isEmpty());
    QTest::keyClick(form->cxdbbtnAcCodeH, Qt::Key_Return);
    EXPECT_EQ(searches, 1);
    TSearchExForm::AcctConnection = nullptr;
}

TEST_F(ReceiptTest, ImportedLinesAndTheRowsThatCannotBe) {
    DataSet &mem = accountsMod->MemTable;
    AccountsServices.ImportFromExcel = [&mem] {
        mem.Close();
        mem.FieldDefs().clear();
        for (const char *name : {"AC_CODE", "NARRATION", "FC_AMOUNT", "DR_CR"}) {
            FieldDef d;
            d.name = QLatin1String(name);
            d.size = 100;
            mem.FieldDefs() << d;
        }
        mem.CreateDataSet();
        const QList<QStringList> rows = {
            {QStringLiteral("12010001"), QStringLiteral("first"), QStringLiteral("40"), QStringLiteral("c")},
            {QStringLiteral("99999999"), QStringLiteral("nobody"), QStringLiteral("5"), QStringLiteral("C")},
            {QStringLiteral("41010001"), QStringLiteral("negative"), QStringLiteral("-3"),
             QStringLiteral("C")},
            {QStringLiteral("41010077"), QStringLiteral("created after sign-in"), QStringLiteral("7"),
             QStringLiteral("C")}};
        for (const QStringList &r : rows) {
            mem.Append();
            int i = 0;
            for (const char *name : {"AC_CODE", "NARRATION", "FC_AMOUNT", "DR_CR"})
                mem.FieldByName(QLatin1String(name)).SetAsString(r[i++]);
            mem.Post();
        }
        return true;
    };
    ScopedMessageAnswerer messages;
    form->btnNew->click();
    // An account another workstation creates after this session read its account list.
    ASSERT_TRUE(accountsMod->locateAccount(customer));
    exec(
        QStringLiteral("INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE, BILL_ALLOCATION, MAX_LIMIT, "
                       "ACTIVEACC) VALUES ('41010077', 'NEW INCOME', '4101', 'N', 'N', 1)"));
    form->Import1->trigger();
    AccountsServices.ImportFromExcel = nullptr;
    EXPECT_EQ(l().RecordCount(), 2);
    l().First();
    EXPECT_EQ(l().FieldByName(QStringLiteral("AC_CODE")).AsString(), customer);
    EXPECT_EQ(l().FieldByName(QStringLiteral("DR_CR")).AsString(), QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(l().FieldByName(QStringLiteral("FC_AMOUNT")).AsFloat(), 40);
    l().Next();
    EXPECT_EQ(l().FieldByName(QStringLiteral("AC_CODE")).AsString(), QStringLiteral("41010077"));
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("These rows were not imported:\rRow 3: A/c Code does not "
                                         "exist.\rRow 4: Cannot accept negative amount")});
}

// A cash receipt typed with key presses alone: the cash account and narration in the header, a sales
// line in the grid, Alt+S; the saved voucher holds what was typed.
TEST_F(ReceiptTest, ACashReceiptIsTypedWithTheKeyboardAlone) {
    using namespace keyentry;
    ScopedMessageAnswerer messages;
    QStringList dialogs;
    SetFallbackDialogAnswerer([&dialogs](QDialog &d) {
        dialogs << d.objectName();
        return int(QDialog::Rejected);
    });
    QApplication::setActiveWindow(form.get());
    form->activateWindow();
    QApplication::processEvents();
    DataGrid *g = form->cxgrdAcEntry;
    QStringList stops;

    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(h().State(), DataSetState::Insert);
    enterTo(g, QStringLiteral("cxdbtxtRef1"), QStringLiteral("CS-118"), stops);
    enterTo(g, QStringLiteral("cxdbbtnAcCodeH"), cash, stops);
    enterTo(g, QStringLiteral("cxdbtxtNarr1"), QStringLiteral("Counter sales"), stops);
    enterTo(g, QStringLiteral("grid:AC_CODE"), sales, stops);
    enterTo(g, QStringLiteral("grid:NARRATION"), QStringLiteral("Till 2"), stops);
    enterTo(g, QStringLiteral("grid:FC_AMOUNT"), QStringLiteral("25.5"), stops);
    press(Qt::Key_Return);
    press(Qt::Key_S, Qt::AltModifier);
    SetFallbackDialogAnswerer({});

    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(QLatin1Char(' ')).toStdString();
    ASSERT_EQ(h().State(), DataSetState::Browse) << stops.join(QLatin1String(" > ")).toStdString();
    const QVariantHash no{{QStringLiteral("N"), h().FieldByName(QStringLiteral("VOUCHER_NO")).AsInteger()}};
    const QString saved = QStringLiteral(" FROM TRANHEAD WHERE TRAN_CODE = 3 AND VOUCHER_NO = :N");
    EXPECT_EQ(scalar(QStringLiteral("SELECT AC_CODE") + saved, no).toString(), cash);
    EXPECT_EQ(scalar(QStringLiteral("SELECT REF_DOC_NO") + saved, no).toString(), QLatin1String("CS-118"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT NARRATION") + saved, no).toString(),
              QLatin1String("Counter sales"));
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT FC_AMOUNT") + saved, no), 25.5);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM TRANDET d JOIN TRANHEAD h ON h.TRAN_CODE = d.TRAN_CODE "
                             "AND h.TRAN_NO = d.TRAN_NO WHERE h.TRAN_CODE = 3 AND h.VOUCHER_NO = :N AND "
                             "d.AC_CODE = '41010001' AND d.NARRATION = 'Till 2' AND d.FC_AMOUNT = 25.5"),
              no),
        1);
}

// A bank receipt's cheque typed with the keys: its date shows in the line as a date, as it was typed (the
// time of the stored timestamp made it "24/03/2026 00:00", cut off in the column).
TEST_F(ReceiptTest, TheChequeDateTypedInALineShowsAsADate) {
    using namespace keyentry;
    ScopedMessageAnswerer messages;
    QApplication::setActiveWindow(form.get());
    form->activateWindow();
    QApplication::processEvents();
    DataGrid *g = form->cxgrdAcEntry;
    QStringList stops;
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(h().State(), DataSetState::Insert);
    enterTo(g, QStringLiteral("cxdbbtnAcCodeH"), QStringLiteral("12030003"), stops);
    enterTo(g, QStringLiteral("grid:AC_CODE"), customer, stops);
    enterTo(g, QStringLiteral("grid:CHEQUE_NO"), QStringLiteral("000451"), stops);
    enterTo(g, QStringLiteral("grid:CHEQUE_DATE"), QStringLiteral("24032026"), stops);
    press(Qt::Key_Return);
    EXPECT_EQ(l().FieldByName(QStringLiteral("CHEQUE_DATE")).AsDate(), QDate(2026, 3, 24));
    const int row = g->model()->rowOfRecNo(l().State() == DataSetState::Insert ? -1 : l().RecNo());
    EXPECT_EQ(g->model()
                  ->data(g->model()->index(row, g->model()->columnOfField(QStringLiteral("CHEQUE_DATE"))),
                         Qt::DisplayRole)
                  .toString(),
              QStringLiteral("24/03/2026"))
        << stops.join(QLatin1String(" > ")).toStdString();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

// An account code that does not exist typed into a new line and Enter: one box says so, the code stays
// in its cell to be mended, and no new line starts; the mended code goes in.
TEST_F(ReceiptTest, AnUnknownAccountCodeIsSaidOnceAndStaysToBeMended) {
    setUiErrorReporter([](const QString &m) { MessageDlg(m, mtError, mbOK); });
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->btnNew->click();
    form->cxbtnAdd->click();
    QApplication::processEvents();
    DataGrid *g = form->cxgrdAcEntry;
    ASSERT_EQ(keyentry::focusedField(g), QStringLiteral("grid:AC_CODE"));
    {
        keyentry::ModalMessageBoxes boxes;
        keyentry::typeText(QStringLiteral("99999999"));
        keyentry::press(Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(boxes.shown, QStringList{QStringLiteral("A/c Code does not exist.")});
        EXPECT_EQ(keyentry::focusedField(g), QStringLiteral("grid:AC_CODE"));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), QStringLiteral("99999999"));
        EXPECT_EQ(l().RecordCount(), 0);
        editor->selectAll();
        keyentry::typeText(customer);
        keyentry::press(Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(boxes.shown.size(), 1) << boxes.shown.join('|').toStdString();
    }
    EXPECT_EQ(l().FieldByName(QStringLiteral("AC_CODE")).AsString(), customer);
    setUiErrorReporter(nullptr);
}

// The totals box of the receipt and payment screens: every caption drawn has a place of its own, so no
// "Tax Amount" is drawn over "Total", at 1366 x 768 too.
TEST_F(ReceiptTest, TheTotalsBoxDrawsNoCaptionOverAnother) {
    form->btnUndo->click();
    form.reset();
    CashBankTranCode = 4;  // a payment, with the tax of its lines
    ActiveMenuCaption = QStringLiteral("Payment");
    const bool tax = IsTaxEnabled;
    IsTaxEnabled = true;
    form = std::make_unique<TReceiptForm>();
    form->resize(1126, 620);
    form->show();
    QApplication::processEvents();
    form->btnNew->click();
    IsTaxEnabled = tax;
    QApplication::processEvents();
    QGroupBox *box = form->cxgrpAmt;
    QList<QLabel *> shown;
    for (QLabel *l : box->findChildren<QLabel *>())
        if (l->isVisibleTo(form.get()) && !l->text().isEmpty())
            shown << l;
    ASSERT_FALSE(shown.isEmpty());
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j) {
            const QRect a(shown[i]->mapTo(box, QPoint(0, 0)), shown[i]->size()),
                b(shown[j]->mapTo(box, QPoint(0, 0)), shown[j]->size());
            EXPECT_FALSE(a.intersects(b))
                << shown[i]->text().toStdString() << " / " << shown[j]->text().toStdString();
        }
}

// A line typed by keys shows in the header's totals, in each currency's places, as soon as its amount is
// written into it (Enter from the amount cell), and once the user leaves the lines for another field (Tab)
// the line is posted: in the base currency, and in dollars at 0.37749 with its base amount beside.
TEST_F(ReceiptTest, TheTotalsFollowALineTypedByKeys) {
    using namespace keyentry;
    const struct {
        const char *currency, *amount, *total, *baseTotal;
    } cases[] = {{"BHD", "158.4", "", "158.400"}, {"USD", "20.02", "20.02", "7.557"}};
    QApplication::setActiveWindow(form.get());
    form->activateWindow();
    DataGrid *g = form->cxgrdAcEntry;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.currency);
        ScopedMessageAnswerer messages;
        form->btnNew->click();
        h().FieldByName(QStringLiteral("CURRENCY_CODE")).SetAsString(QLatin1String(c.currency));
        form->cxbtnAdd->click();
        QApplication::processEvents();
        ASSERT_EQ(focusedField(g), QStringLiteral("grid:AC_CODE"));
        QStringList stops;
        typeText(sales);
        enterTo(g, QStringLiteral("grid:FC_AMOUNT"), QLatin1String(c.amount), stops);
        const auto expectTotals = [&] {
            EXPECT_EQ(form->cxdbtxtTotalBaseCurr->text(), QLatin1String(c.baseTotal));
            if (*c.total) {
                EXPECT_EQ(form->cxdbtxtFcTotal->text(), QLatin1String(c.total));
            }
        };
        press(Qt::Key_Return);
        EXPECT_EQ(focusedField(g), QStringLiteral("grid:DR_CR"));
        EXPECT_EQ(l().State(), DataSetState::Insert);
        expectTotals();
        press(Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_FALSE(g->isAncestorOf(QApplication::focusWidget())) << focusedField(g).toStdString();
        EXPECT_EQ(l().State(), DataSetState::Browse);
        expectTotals();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
        form->btnUndo->click();
    }
}

// The header walked with Tab from the date into the lines and on to Add, and back with Shift+Tab, as a
// bookkeeper leaves each field with one key: a date is one stop (not one per day, month and year), and
// neither the account's name shown beside its code nor the rate of the base currency is one; going back
// out of the currency reaches the department, not Add.
TEST_F(ReceiptTest, TabWalksTheHeaderOneStopPerFieldThatTakesTyping) {
    using namespace keyentry;
    QApplication::setActiveWindow(form.get());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    DataGrid *g = form->cxgrdAcEntry;
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(h().State(), DataSetState::Insert);
    const QStringList stops{QStringLiteral("cxdbeVchDate"), QStringLiteral("cxdbtxtRef1"),
                            QStringLiteral("cxdbeRefDate"), QStringLiteral("cxdbbtnAcCodeH"),
                            QStringLiteral("cxdbtxtNarr1"), QStringLiteral("cxdbtxtNarr2"),
                            QStringLiteral("cxDBDept"),     QStringLiteral("cxdblkpCurr"),
                            QStringLiteral("grid:AC_CODE"), QStringLiteral("cxbtnAdd")};
    const auto walk = [&](int key, Qt::KeyboardModifiers modifiers) {
        QStringList reached{focusedField(g)};
        for (int i = 1; i < stops.size(); ++i) {
            press(key, modifiers);
            reached << focusedField(g);
        }
        return reached;
    };
    EXPECT_EQ(walk(Qt::Key_Tab, Qt::NoModifier).join(QLatin1Char(' ')), stops.join(QLatin1Char(' ')));
    QStringList back = walk(Qt::Key_Backtab, Qt::ShiftModifier);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back.join(QLatin1Char(' ')), stops.join(QLatin1Char(' ')));
    form->btnUndo->click();
}

// Tab from the rate, the header's last field, however it was reached (here by a click, read-only as the
// base currency's rate is), goes into the lines: the page control around them, whose tabs the screen
// hides, is no stop that keeps the keyboard where it was. From there Tab goes on to Add, Space presses
// it, and the keys that follow are the new line's: its account, then its narration, also after Escape has
// given up what was typed in a cell.
TEST_F(ReceiptTest, KeysAfterTabFromTheRateAndAddBySpaceGoIntoTheLine) {
    using namespace keyentry;
    ScopedMessageAnswerer messages;
    QApplication::setActiveWindow(form.get());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    DataGrid *g = form->cxgrdAcEntry;
    press(Qt::Key_N, Qt::AltModifier);
    form->cxdbtxtCurrRate->setFocus(Qt::MouseFocusReason);
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedField(g).toStdString(), "grid:AC_CODE");
    press(Qt::Key_Tab);
    ASSERT_EQ(focusedField(g).toStdString(), "cxbtnAdd");
    press(Qt::Key_Space);
    ASSERT_EQ(focusedField(g).toStdString(), "grid:AC_CODE");
    typeText(sales);
    press(Qt::Key_Return);
    EXPECT_EQ(focusedField(g).toStdString(), "grid:NARRATION");
    typeText(QStringLiteral("Till"));
    press(Qt::Key_Escape);
    typeText(QStringLiteral("Till 2"));
    press(Qt::Key_Return);
    EXPECT_EQ(l().FieldByName(QStringLiteral("AC_CODE")).AsString(), sales);
    EXPECT_EQ(l().FieldByName(QStringLiteral("NARRATION")).AsString(), QStringLiteral("Till 2"));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    form->btnUndo->click();
}
