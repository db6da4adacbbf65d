// The template and cheque entry screens and the recurring posting screen offscreen on a signed-in
// company: a template typed, refused while unbalanced, saved and posted; a cheque voucher saved,
// cancelled and then closed to edits.
#include "VoucherScreenTest.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/SearchEx.h"
#include "accounts/documents/VoucherSave.h"
#include "accounts/documents/ui/HeldVoucherForms.h"
#include "accounts/documents/ui/PDPost.h"
#include "accounts/documents/ui/PJpost.h"
#include "platform/data/Field.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiErrors.h"
#include "shell/TarvenMenus.h"
#include "shell/core/GlobalVars.h"
#include "tests/support/KeyEntry.h"
#include "tests/support/session/SessionEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

class HeldVoucherFormsTest : public VoucherScreenTest {
protected:
    template <class Form>
    std::unique_ptr<Form> show(const QString &caption) {
        ActiveMenuCaption = caption;
        auto form = std::make_unique<Form>();
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->resize(1200, 800);
        form->show();
        QApplication::processEvents();
        return form;
    }
    static void cell(DataGrid *g, const char *field, const QVariant &value) {
        QAbstractItemModel *m = g->model();
        const int row = g->view()->currentIndex().row();
        ASSERT_TRUE(
            m->setData(m->index(row, g->model()->columnOfField(QLatin1String(field))), value, Qt::EditRole))
            << field;
    }
    void line(THeldVoucherForm &f, const char *account, double amount, const char *side) {
        f.cxbtnAdd->click();
        cell(f.cxgrdAcEntry, "AC_CODE", QLatin1String(account));
        cell(f.cxgrdAcEntry, "FC_AMOUNT", amount);
        cell(f.cxgrdAcEntry, "DR_CR", QLatin1String(side));
    }
};

}  // namespace

TEST_F(HeldVoucherFormsTest, ATemplateIsRefusedUntilItBalancesThenSavedAndPostedFromThePostingScreen) {
    RecurringTranCode = 6;
    auto form = show<TPJvForm>(QStringLiteral("Recurring Voucher"));
    DataSet &h = form->Data.Header();
    {
        ScopedMessageAnswerer messages;
        form->btnNew->click();
        ASSERT_EQ(h.State(), DataSetState::Insert);
        h.FieldByName(QStringLiteral("NARRATION")).SetAsString(QStringLiteral("Office rent"));
        h.FieldByName(QStringLiteral("REMAINING")).SetAsInteger(12);
        line(*form, "52010001", 1200, "D");
        line(*form, "12020001", 1000, "C");
        form->btnSave->click();
        EXPECT_EQ(messages.texts(), QStringList{"Debit Credit mismatch"});
        EXPECT_TRUE(h.IsEditing());
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from PJHEAD")).toInt(), 0);
        line(*form, "12020001", 200, "C");
        form->btnSave->click();
        EXPECT_EQ(messages.texts().size(), 1) << messages.texts().join('|').toStdString();
    }
    EXPECT_FALSE(h.IsEditing());
    EXPECT_EQ(h.FieldByName(QStringLiteral("VOUCHER_NO")).AsInteger(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from PJDET")).toInt(), 3);
    EXPECT_EQ(scalar(QStringLiteral("select TRAN_TYPE from TRANSLOG where TRAN_CODE = 6")).toString(),
              "Insert");
    form.reset();

    auto posting = show<TPJpostForm>(QStringLiteral("Recurring voucher Posting"));
    EXPECT_EQ(posting->cxLkpTranType->currentData().toInt(), 5);
    ASSERT_EQ(posting->Posting.DueList().RecordCount(), 1);
    posting->cxbtnSelectAll->click();
    posting->cxdtPostDate->setDate(QDate(2026, 3, 1));
    {
        ScopedMessageAnswerer messages({mrYes});
        posting->cxbtnPost->click();
        EXPECT_EQ(messages.texts().last(), "Posted to voucher(s) 1")
            << messages.texts().join('|').toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from TRANDET where TRAN_CODE = 5")).toInt(), 3);
    EXPECT_EQ(scalar(QStringLiteral("select REMAINING from PJHEAD")).toInt(), 11);
    posting->grab().save(QStringLiteral("/tmp/pjpost.png"));
}

// A template's line takes the accounts a journal's line takes. A narration typed over the account cell
// (the keys that put "Rent Dec" into both lines) is refused there and the account stays; an account
// code that does not exist is refused the same way; a template of no lines is not saved. The "Next
// Posting date" is worked out from the last posting: keys typed into it change nothing and the save goes
// through (it took the typing, raised "Field 'nextpostingdate' cannot be modified" and then every save
// failed with it).
TEST_F(HeldVoucherFormsTest, ATemplateTakesOnlyAccountsThatExistAndItsNextPostingDateIsShownOnly) {
    using namespace keyentry;
    RecurringTranCode = 6;
    auto form = show<TPJvForm>(QStringLiteral("Recurring Voucher"));
    ASSERT_NO_FATAL_FAILURE(activate(form.get()));
    DataSet &h = form->Data.Header();
    DataSet &l = form->Data.Lines();
    DataGrid *g = form->cxgrdAcEntry;
    ModalMessageBoxes messages;
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(h.State(), DataSetState::Insert);
    press(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(messages.shown, QStringList{VoucherWithoutLinesMessage});
    messages.shown.clear();

    h.FieldByName(QStringLiteral("REMAINING")).SetAsInteger(12);
    h.FieldByName(QStringLiteral("LASTPOSTEDON")).SetAsDate(QDate(2026, 2, 28));
    line(*form, "52010001", 900, "D");
    for (const char *typed : {"Rent Dec", "99999999"}) {
        SCOPED_TRACE(typed);
        g->view()->setFocus();
        g->view()->setCurrentIndex(
            g->model()->index(0, g->model()->columnOfField(QStringLiteral("AC_CODE"))));
        typeText(QLatin1String(typed));
        press(Qt::Key_Return);
        EXPECT_EQ(messages.shown, QStringList{QStringLiteral("A/c Code does not exist.")});
        messages.shown.clear();
        if (QWidget *f = QApplication::focusWidget(); f && f != g->view() && g->view()->isAncestorOf(f))
            press(Qt::Key_Escape);  // out of the cell editor that kept the refused text
        EXPECT_EQ(l.FieldByName(QStringLiteral("AC_CODE")).AsString(), QLatin1String("52010001"));
    }
    line(*form, "12020001", 900, "C");
    l.Post();

    EXPECT_TRUE(form->cxdbeNextPosting->isReadOnly());
    EXPECT_EQ(form->cxdbeNextPosting->date(), QDate(2026, 3, 28));
    form->cxdbeNextPosting->setFocus();
    QTest::keyClicks(form->cxdbeNextPosting, QStringLiteral("15042026"));
    QTest::keyClick(form->cxdbeNextPosting, Qt::Key_Return);
    EXPECT_EQ(form->cxdbeNextPosting->date(), QDate(2026, 3, 28));
    press(Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('|').toStdString();
    EXPECT_FALSE(h.IsEditing());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from PJDET where AC_CODE in ('52010001', '12020001')"))
                  .toInt(),
              2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from PJDET")).toInt(), 2);
}

TEST_F(HeldVoucherFormsTest, ACancelledChequeVoucherIsClosedToEdits) {
    PDCTranCode = 8;
    auto form = show<TPDCForm>(QStringLiteral("P D C Receipt"));
    DataSet &h = form->Data.Header();
    {
        ScopedMessageAnswerer messages;
        form->btnNew->click();
        ASSERT_EQ(h.State(), DataSetState::Insert);
        h.FieldByName(QStringLiteral("AC_CODE")).SetAsString(QStringLiteral("12030003"));
        line(*form, "41010001", 500, "C");
        cell(form->cxgrdAcEntry, "CHEQUE_NO", QStringLiteral("000777"));
        cell(form->cxgrdAcEntry, "CHEQUE_DATE", QDate(2026, 4, 1));
        form->btnSave->click();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    }
    ASSERT_FALSE(h.IsEditing());
    EXPECT_DOUBLE_EQ(h.FieldByName(QStringLiteral("AMOUNT")).AsFloat(), 500);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from VI_PDC where CHEQUE_NO = '000777'")).toInt(), 1);
    form->grab().save(QStringLiteral("/tmp/pdc.png"));
    {
        ScopedMessageAnswerer messages({mrYes, mrYes});
        form->btnDelete->click();
    }
    EXPECT_EQ(scalar(QStringLiteral("select TRAN_STATUS from PDHEAD")).toString(), "C");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from VI_PDC")).toInt(), 0);
    EXPECT_TRUE(form->CancelledImage->isVisible());
    {
        ScopedMessageAnswerer messages;
        form->btnEdit->click();
        EXPECT_EQ(messages.texts(), QStringList{"Cannot make changes in cancelled transaction."});
    }
    EXPECT_FALSE(h.IsEditing());
}

// A template's debit and credit totals and its balance follow each line as it is typed by keys, before it
// is posted: a line typed and given up by Delete, a line typed over its amount (the balance even, without
// a side), a line deleted; given up as a whole, the next new template starts from nothing.
TEST_F(HeldVoucherFormsTest, ATemplatesTotalsFollowEachLineAsItIsTyped) {
    using namespace keyentry;
    RecurringTranCode = 6;
    auto form = show<TPJvForm>(QStringLiteral("Recurring Voucher"));
    ASSERT_NO_FATAL_FAILURE(activate(form.get()));
    DataSet &l = form->Data.Lines();
    DataGrid *g = form->cxgrdAcEntry;
    ScopedMessageAnswerer messages({mrYes, mrYes, mrYes});
    const auto totals = [&form] {
        return (form->cxdbtxtSubTotal->text() + QLatin1Char('/') + form->cxdbtxtTotalBaseCurr->text())
            .toStdString();
    };
    // The account and the amount typed, Enter after it: the keyboard on the side, the line not posted.
    const auto typeLine = [&](const char *account, const char *amount) {
        ASSERT_NO_FATAL_FAILURE(typeLineByKeys(form->cxbtnAdd, g,
                                               {{QStringLiteral("AC_CODE"), QLatin1String(account)},
                                                {QStringLiteral("FC_AMOUNT"), QLatin1String(amount)}}));
        ASSERT_EQ(focusedField(g), QStringLiteral("grid:DR_CR"));
    };
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_TRUE(form->Data.Header().IsEditing());
    const std::string none = totals();
    ASSERT_NO_FATAL_FAILURE(typeLine("12020001", "900"));  // a credit, as a new line starts
    EXPECT_EQ(l.State(), DataSetState::Insert);
    EXPECT_EQ(totals(), "0.000/900.000");
    form->cxbtnDel->click();  // given up
    EXPECT_EQ(l.RecordCount(), 0);
    EXPECT_EQ(totals(), "0.000/0.000");
    ASSERT_NO_FATAL_FAILURE(typeLine("12020001", "900"));
    ASSERT_NO_FATAL_FAILURE(typeLine("52010001", "800"));
    EXPECT_EQ(totals(), "0.000/1700.000");
    typeText(QStringLiteral("D"));
    press(Qt::Key_Tab);  // the lines left: the line posted
    EXPECT_EQ(totals(), "800.000/900.000");
    EXPECT_EQ(form->cxdbtxtDrCr3->text(), "D");  // the side that evens it
    typeOverCell(g, 1, QStringLiteral("FC_AMOUNT"), QStringLiteral("900"));
    EXPECT_EQ(l.State(), DataSetState::Edit);
    EXPECT_EQ(totals(), "900.000/900.000");
    EXPECT_EQ(form->cxdbtxtTotal->text(), "0.000");
    EXPECT_EQ(form->cxdbtxtDrCr3->text(), "");  // an even balance has no side
    form->cxbtnDel->click();
    EXPECT_EQ(totals(), "0.000/900.000");
    EXPECT_EQ(form->cxdbtxtDrCr3->text(), "D");
    form->btnUndo->click();
    QApplication::processEvents();
    press(Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(totals(), none);
    form->btnUndo->click();
}

// A template line typed as a clerk types it: the code typed into the empty account cell opens the account
// search on what was typed (its first key included), Enter there takes the account and goes on along the
// line, so the narration typed next lands in the narration.
TEST_F(HeldVoucherFormsTest, AnAccountTypedIntoAnEmptyCellGoesThroughTheSearchAndOnAlongTheLine) {
    using namespace keyentry;
    RecurringTranCode = 6;
    TSearchExForm::AcctConnection = &AcctDataConnection();
    auto form = show<TPJvForm>(QStringLiteral("Recurring Voucher"));
    ModalMessageBoxes messages;
    QApplication::setActiveWindow(form.get());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->btnNew->click();
    form->cxbtnAdd->click();
    DataGrid *g = form->cxgrdAcEntry;
    ASSERT_EQ(focusedField(g), QLatin1String("grid:AC_CODE"));
    QString searchText, afterSearch;
    Typist keys;
    keys.type(QStringLiteral("5"))
        .then([&] {
            if (auto *d = qobject_cast<TSearchExForm *>(QApplication::activeModalWidget()))
                searchText = d->cxgrdSearch->findEdit()->text();
        })
        .type(QStringLiteral("2010001"))
        .key(Qt::Key_Return)
        .then([&] {
            // (a window system gives the form back its activation when the dialog closes)
            QApplication::setActiveWindow(form.get());
            afterSearch = focusedField(g);
        })
        .type(QStringLiteral("Rent"))
        .key(Qt::Key_Return);
    ASSERT_TRUE(keys.run());
    DataSet &l = form->Data.Lines();
    EXPECT_EQ(searchText, QLatin1String("5"));
    EXPECT_EQ(afterSearch, QLatin1String("grid:NARRATION"));
    EXPECT_EQ(l.FieldByName(QStringLiteral("AC_CODE")).AsString(), QLatin1String("52010001"));
    EXPECT_EQ(l.FieldByName(QStringLiteral("NARRATION")).AsString(), QLatin1String("Rent"));
    EXPECT_EQ(focusedField(g), QLatin1String("grid:JOB_NO"));  // (no department column: departments off)
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('|').toStdString();
}

// "Date of Posting" of the post-dated cheque posting takes a date typed by keys, as every date editor
// does: Tab from the screen's start reaches it, the date typed is the posting's on Enter.
TEST_F(HeldVoucherFormsTest, TheChequePostingTakesATypedDateOfPosting) {
    using namespace keyentry;
    auto form = show<TPDpostForm>(QStringLiteral("PDC Posting - Receipts"));
    form->SetHint(QStringLiteral("PDR"));
    form->FormShow();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ModalMessageBoxes messages;
    form->cxdtPostDate->setFocus(Qt::TabFocusReason);
    typeText(QStringLiteral("15/3/2026"));
    press(Qt::Key_Return);
    EXPECT_EQ(form->cxdtPostDate->date(), QDate(2026, 3, 15));
    EXPECT_EQ(form->Posting.PostingDate, QDate(2026, 3, 15));
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('|').toStdString();
}

// A cheque payment's account typed key by key into the line's account cell, as a bookkeeper types an
// expense account there, where the account search (of the payment's parties, none in this company) has
// nothing to show: nothing is said while he types, the code is taken when Enter commits it, and a code
// that does not exist is refused once, then.
TEST_F(HeldVoucherFormsTest, AChequeLinesAccountIsTypedAndJudgedOnceWhenCommitted) {
    using namespace keyentry;
    TSearchExForm::AcctConnection = &AcctDataConnection();
    PDCTranCode = 9;
    auto form = show<TPDCForm>(QStringLiteral("P D C Payment"));
    ASSERT_NO_FATAL_FAILURE(activate(form.get()));
    DataSet &l = form->Data.Lines();
    DataGrid *g = form->cxgrdAcEntry;
    // Whatever window opens on the way is closed at once, so that a search opened by a key cannot hold the
    // test; it is counted as a stop.
    int windows = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&windows] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            ++windows;
            w->close();
        }
    });
    closer.start(20);
    for (const auto &[code, refusals] : {std::pair{"52010001", QStringList{}},
                                         std::pair{"99999999", QStringList{"A/c Code does not exist."}}}) {
        SCOPED_TRACE(code);
        ScopedMessageAnswerer messages({mrOk, mrOk, mrOk, mrOk, mrOk, mrOk, mrOk, mrOk, mrOk});
        windows = 0;
        form->btnNew->click();
        form->Data.Header().FieldByName(QStringLiteral("AC_CODE")).SetAsString(QStringLiteral("12030003"));
        form->cxbtnAdd->click();
        QApplication::processEvents();
        ASSERT_EQ(focusedField(g), QStringLiteral("grid:AC_CODE"));
        typeText(QLatin1String(code));
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(windows, 0);
        press(Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(messages.texts(), refusals);
        if (refusals.isEmpty()) {
            EXPECT_EQ(l.FieldByName(QStringLiteral("AC_CODE")).AsString(), QLatin1String(code));
        }
        form->btnUndo->click();
    }
}
