/*
 * Drives small test screens, built on the program's master and voucher base forms, through their
 * buttons and checks enabled states, messages, dataset states and the rows left in the database.
 * The test screens override some handlers, call the base first and record what ran after it, so an
 * empty record shows that the base stopped the click. Message boxes are caught by a
 * ScopedMessageAnswerer, which has to exist before the click that raises the box. The rights and
 * the currency option are globals shared with the forms; a guard held by the fixture grants the
 * rights before a test and puts the old values back after it.
 */
#include "accounts/core/ui/AcBaseTrans.h"
#include "accounts/core/ui/BaseMaster.h"
#include "accounts/core/ui/BaseTrans.h"
#include "platform/data/DataSet.h"
#include "platform/data/FieldDefs.h"
#include "platform/data/Provider.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiTags.h"
#include "shell/Session.h"
#include "shell/UMPassword.h"
#include "shell/core/SessionState.h"
#include "tests/support/CompanyDb.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Restores the five rights flags and the currency option after each test.
struct RightsGuard {
    // Member initialisers run before the constructor body, so these copies hold the values from
    // before the rights are granted below. Moving the grant into an initialiser placed earlier
    // would save the wrong state.
    bool add = CanAdd, edit = CanEdit, del = CanDelete, print = CanPrint, multi = MultiCurrencyEnabled;
    // MultiCurrencyEnabled is saved but not set here; a test that depends on it has to set it
    // before it builds its form.
    RightsGuard() { CanAdd = CanEdit = CanDelete = CanPrint = true; }
    ~RightsGuard() {
        CanAdd = add;
        CanEdit = edit;
        CanDelete = del;
        CanPrint = print;
        MultiCurrencyEnabled = multi;
    }
};

// A master screen over AREA as the program's masters are written: editors on dsEntry, the save handler
// calls the base first and then writes the row.
class TAreaTestForm : public TBaseMasterForm {
public:
    // The provider takes the address of the query and the dataset the address of the provider, so
    // this constructor relies on the members being declared in that order.
    explicit TAreaTestForm(DbConnection &db)
        : query(db, QStringLiteral("SELECT AREA_CODE, AREA_NAME, TERR_CODE FROM AREA ORDER BY AREA_CODE")),
          provider(&query, UpdateMode::WhereKeyOnly) {
        cdsArea.SetProvider(&provider);
        cdsArea.Open();
        dsEntry.SetDataSet(&cdsArea);
        // The editors, the button and the grid are created with ClientArea as parent and added to
        // its layout below; the class keeps plain pointers and has no delete for them.
        edtCode = new DBTextEdit(ClientArea);
        edtCode->setUpperCase(true);
        edtName = new DBTextEdit(ClientArea);
        edtTerr = new DBTextEdit(ClientArea);
        setTag(edtTerr, 5);  // left alone by the read-only walk
        edtNote = new DBTextEdit(ClientArea);
        setTag(edtNote, 99);  // keeps its Enter
        btnExtra = new QPushButton(QStringLiteral("Extra"), ClientArea);
        setTag(btnExtra, -1);
        lines = new DataGrid(ClientArea);
        // The first entry spells out std::pair and so fixes the element type, which lets the
        // others be plain braces. edtTerr and edtNote share TERR_CODE: they differ in their Tag,
        // and the query needs no extra column for the second one.
        for (auto [e, f] : {std::pair{edtCode, "AREA_CODE"},
                            {edtName, "AREA_NAME"},
                            {edtTerr, "TERR_CODE"},
                            {edtNote, "TERR_CODE"}}) {
            e->setDataSource(&dsEntry);
            e->setDataField(QString::fromLatin1(f));
            ClientLayout->addWidget(e);
        }
        ClientLayout->addWidget(btnExtra);
        lines->setDataSource(&dsEntry);
        // Columns are made from the fields of the bound dataset, so the data source must be set
        // first and cdsArea must already be open.
        lines->createColumnsFromFields();
        ClientLayout->addWidget(lines);
        // The dataset was opened and attached before any editor existed, so the state is applied
        // once by hand to the controls created since then.
        dsEntryStateChange();
    }

    // The log entry before the base call shows that the click arrived; "applied" is added only
    // when both the base handler and ApplyUpdates returned normally.
    void btnSaveClick() override {
        calls << QStringLiteral("save");
        TBaseMasterForm::btnSaveClick();
        cdsArea.ApplyUpdates(0);
        calls << QStringLiteral("applied");
    }
    // The base handler returns nothing, so a refusal can reach this override only as an exception
    // that passes over the log line. The rights test reads the empty log as proof of that.
    void btnNewClick() override {
        TBaseMasterForm::btnNewClick();
        calls << QStringLiteral("new after base");  // not reached when the base refuses
    }

    // Declared in order of use: query, provider, dataset. Members are destroyed in reverse, so the
    // dataset goes before the provider it points to, and the provider before its query.
    SqlQuery query;
    Provider provider;
    DataSet cdsArea{QStringLiteral("cdsArea")};
    DBTextEdit *edtCode, *edtName, *edtTerr, *edtNote;
    QPushButton *btnExtra;
    DataGrid *lines;
    QStringList calls;
};

// A transaction screen on two datasets held in memory, with no provider or database behind them.
// The head has one row and the detail none, so the head is not empty when a test clicks Cancel or
// Print.
class TTransTestForm : public TBaseTransForm {
public:
    TTransTestForm() {
        head.FieldDefs() = {MakeFieldDef("NO", FieldType::Integer)};
        head.CreateDataSet();
        head.AppendRecord({1});
        det.FieldDefs() = {MakeFieldDef("TEXT", FieldType::String, 10)};
        det.CreateDataSet();
        dsEntry.SetDataSet(&head);
        dsDetEntry.SetDataSet(&det);
        dsEntryStateChange();
    }
    // As with the delete handler below, the counter moves only when the base call returns, so a
    // denied right leaves it at 0.
    void btnPrintClick() override {
        TBaseTransForm::btnPrintClick();
        ++printed;
    }
    void btnDeleteClick() override {
        TBaseTransForm::btnDeleteClick();
        ++cancelled;
    }
    DataSet head, det;
    int printed = 0, cancelled = 0;
};

// A voucher screen over TRANHEAD and its TRANDET lines.
class TVoucherTestForm : public TAcBaseTransForm {
public:
    // Both queries are limited to TRAN_CODE 5, so a voucher of another code would not appear on
    // the screen. The base class brings the editors and the entry grid; this constructor only
    // supplies data and field names.
    explicit TVoucherTestForm(DbConnection &db)
        : headQuery(
              db, QStringLiteral("SELECT TRAN_CODE, TRAN_NO, VOUCHER_NO, VOUCHER_DATE, AC_CODE, AMOUNT FROM "
                                 "TRANHEAD WHERE TRAN_CODE = 5 ORDER BY TRAN_NO")),
          detQuery(db, QStringLiteral("SELECT TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, AMOUNT FROM TRANDET "
                                      "WHERE TRAN_CODE = 5 ORDER BY TRAN_NO, SERIAL_NO")),
          headProvider(&headQuery),
          detProvider(&detQuery) {
        cdsHead.SetProvider(&headProvider);
        cdsDet.SetProvider(&detProvider);
        cdsHead.Open();
        cdsDet.Open();
        dsEntry.SetDataSet(&cdsHead);
        dsDetEntry.SetDataSet(&cdsDet);
        // The editors already exist in the base form, which is why these lines name a field but
        // set no data source.
        cxdbtxtVchNo->setDataField(QStringLiteral("VOUCHER_NO"));
        cxdbeVchDate->setDataField(QStringLiteral("VOUCHER_DATE"));
        cxdbbtnAcCodeH->setDataField(QStringLiteral("AC_CODE"));
        cxdbtxtTotal->setDataField(QStringLiteral("AMOUNT"));
        cxgrdAcEntry->addColumn(QStringLiteral("SERIAL_NO"));
        cxgrdAcEntry->addColumn(QStringLiteral("AC_CODE"));
        // Only AMOUNT gets a footer sum; the layout test reads it back through footerValue after
        // posting a line of 12.5.
        cxgrdAcEntry->addColumn(QStringLiteral("AMOUNT")).footerSummary = SummaryKind::Sum;
        dsEntryStateChange();
    }
    void btnDeleteClick() override {
        TAcBaseTransForm::btnDeleteClick();
        ++cancelled;  // runs only when allowed and confirmed twice
    }
    // Queries come before the providers that hold their addresses, and the datasets come last, so
    // destruction takes apart the users before what they use.
    SqlQuery headQuery, detQuery;
    Provider headProvider, detProvider;
    DataSet cdsHead{QStringLiteral("cdsTranHead")}, cdsDet{QStringLiteral("cdsTranDet")};
    int cancelled = 0;
};

// GoogleTest builds a new fixture object for each test, so every test gets its own rights guard,
// and the globals are restored even when an assertion ends the test early.
class BaseFormsTest : public CompanyDbTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, because exec needs the company database. The rows N
        // and S are the two that the later counts start from.
        CompanyDbTest::SetUp();
        exec(
            QStringLiteral("INSERT INTO AREA (AREA_CODE, AREA_NAME, TERR_CODE) VALUES ('N', 'North', 'T1')"));
        exec(
            QStringLiteral("INSERT INTO AREA (AREA_CODE, AREA_NAME, TERR_CODE) VALUES ('S', 'South', 'T2')"));
    }
    RightsGuard rights;
};

// Expected enabled state of the toolbar, one flag per control. The last flag is the read-only
// state of the editors and doubles as "not editing" for the extra button and the grid.
struct ButtonRow {
    bool save, undo, newB, edit, del, find, nav, editorsReadOnly;
};

// Uses EXPECT throughout, so one wrong button does not hide the others; the state text names the
// table row that failed.
void expectButtons(TBaseMasterForm &f, DBTextEdit *editor, const ButtonRow &r, const char *state) {
    EXPECT_EQ(f.btnSave->isEnabled(), r.save) << state;
    EXPECT_EQ(f.btnUndo->isEnabled(), r.undo) << state;
    EXPECT_EQ(f.btnNew->isEnabled(), r.newB) << state;
    EXPECT_EQ(f.btnEdit->isEnabled(), r.edit) << state;
    EXPECT_EQ(f.btnDelete->isEnabled(), r.del) << state;
    EXPECT_EQ(f.btnFind->isEnabled(), r.find) << state;
    EXPECT_EQ(f.cxDBNavigator->isEnabled(), r.nav) << state;
    EXPECT_EQ(editor->isReadOnly(), r.editorsReadOnly) << state;
}

}  // namespace

TEST_F(BaseFormsTest, ButtonStateTableRowByRow) {
    auto *form = new TAreaTestForm(db);
    form->show();
    // The values follow the field order of ButtonRow: when browsing, Save and Undo are off, New to
    // navigator are on and the editors are read-only. Editing is the exact opposite in all eight
    // places.
    const ButtonRow browse{false, false, true, true, true, true, true, true};
    const ButtonRow editing{true, true, false, false, false, false, false, false};
    // The rows are steps of one run, not separate cases: each starts from the state the previous
    // one left. "insert" works only because "browse after undo" came before it, so entries cannot
    // be reordered freely. A closed dataset is expected to look like browse.
    struct Row {
        const char *state;
        std::function<void()> enter;
        ButtonRow expected;
    } rows[] = {
        {"browse", [] {}, browse},
        {"edit", [&] { form->btnEdit->click(); }, editing},
        {"browse after undo", [&] { form->btnUndo->click(); }, browse},
        {"insert", [&] { form->btnNew->click(); }, editing},
        {"browse after undo of insert", [&] { form->btnUndo->click(); }, browse},
        {"inactive", [&] { form->cdsArea.Close(); }, browse},
        {"browse again", [&] { form->cdsArea.Open(); }, browse},
    };
    for (const Row &r : rows) {
        r.enter();
        expectButtons(*form, form->edtName, r.expected, r.state);
        // Tag 5 stays writable in every state, Tag -1 buttons follow editing, the grid edits only while
        // editing
        EXPECT_FALSE(form->edtTerr->isReadOnly()) << r.state;
        // editorsReadOnly is true when browsing, so its negation is the "editing" value that the
        // Tag -1 button and the grid must follow.
        EXPECT_EQ(form->btnExtra->isEnabled(), !r.expected.editorsReadOnly) << r.state;
        EXPECT_EQ(form->lines->editable(), !r.expected.editorsReadOnly) << r.state;
    }
    // The insert was undone and the dataset reopened, so the two rows of the set-up must be all
    // there is.
    EXPECT_EQ(form->cdsArea.RecordCount(), 2);
    delete form;
}

TEST_F(BaseFormsTest, NewSaveWritesTheRowAndDescendantRunsAfterTheBase) {
    // Created without scripted answers: it is here to record, and the test expects that no box
    // appears at all.
    ScopedMessageAnswerer answers;
    auto *form = new TAreaTestForm(db);
    form->show();
    form->btnNew->click();
    ASSERT_EQ(form->cdsArea.State(), DataSetState::Insert);
    // The editor is emptied first so that the typed letter is the whole code.
    form->edtCode->setText(QString());
    // A small "w" is typed on purpose: edtCode converts to upper case, and the query below finds
    // the row under 'W'.
    QTest::keyClicks(form->edtCode, QStringLiteral("w"));
    QTest::keyClicks(form->edtName, QStringLiteral("West"));
    form->btnSave->click();
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('|').toStdString();
    // The order matters as well as the content: "save" is logged before the base call and
    // "applied" after the row went to the server.
    EXPECT_EQ(form->calls, (QStringList{"new after base", "save", "applied"}));
    EXPECT_EQ(form->cdsArea.State(), DataSetState::Browse);
    // Read back with SQL, so the check is on the stored row and not on what the dataset shows.
    EXPECT_EQ(scalar(QStringLiteral("SELECT AREA_NAME FROM AREA WHERE AREA_CODE = 'W'")).toString(),
              QStringLiteral("West"));
    delete form;
}

TEST_F(BaseFormsTest, EachRightsDenialShowsItsMessageAndLeavesTheState) {
    struct Case {
        bool *flag;
        const char *button;
        const char *message;
    } cases[] = {
        {&CanAdd, "btnNew", "New access denied."},
        {&CanEdit, "btnEdit", "Edit access denied."},
        {&CanDelete, "btnDelete", "Delete/Cancel access denied."},
    };
    // The form is built once, while all rights are still granted; each case then withdraws one
    // right, which shows that the flag is read at the click.
    auto *form = new TAreaTestForm(db);
    form->show();
    for (const Case &c : cases) {
        // A new answerer for each case keeps the message count at one per click.
        ScopedMessageAnswerer answers;
        *c.flag = false;
        // The button is found by its object name, so renaming the object in the form makes the
        // ASSERT below stop the test before the null pointer is used.
        auto *b = form->findChild<QPushButton *>(QString::fromLatin1(c.button));
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isEnabled()) << c.button;  // rights are checked at the click, not in the button state
        b->click();
        ASSERT_EQ(answers.messages().size(), 1) << c.button;
        EXPECT_EQ(answers.messages()[0].text, QString::fromLatin1(c.message));
        EXPECT_EQ(answers.messages()[0].type, mtError);
        EXPECT_EQ(form->cdsArea.State(), DataSetState::Browse) << c.button;
        EXPECT_TRUE(form->calls.isEmpty()) << c.button;  // the descendant's code after the base never ran
        *c.flag = true;
    }
    // None of the three denied clicks may have touched the table.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM AREA")).toInt(), 2);
    delete form;

    // The transaction screen has its own wording: its delete button cancels, and both print
    // buttons share one right and one text.
    TTransTestForm trans;
    trans.show();
    struct TransCase {
        bool *flag;
        QPushButton *button;
        const char *message;
        int *counter;
    } tcases[] = {
        {&CanDelete, trans.btnDelete, "Cancel access denied.", &trans.cancelled},
        {&CanPrint, trans.btnPrint, "Print Preview Access Denied", &trans.printed},
        {&CanPrint, trans.btnPrintDirect, "Print Preview Access Denied", &trans.printed},
    };
    // Each button is clicked twice. Without the right the counter stays at 0, and with it the
    // counter reaches 1, which shows that the button is really connected to the counted handler.
    // btnPrintDirect must raise the same counter as btnPrint.
    for (const TransCase &c : tcases) {
        ScopedMessageAnswerer answers;
        *c.flag = false;
        c.button->click();
        EXPECT_EQ(answers.texts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(*c.counter, 0);
        *c.flag = true;
        c.button->click();
        EXPECT_EQ(*c.counter, 1);
        *c.counter = 0;
    }
}

TEST_F(BaseFormsTest, CloseIsRefusedWhileEditingAndAllowedAfterUndo) {
    ScopedMessageAnswerer answers;
    // QPointer turns null when the form is destroyed, so the test can tell a refused close from a
    // completed one without touching freed memory.
    QPointer<TAreaTestForm> form = new TAreaTestForm(db);
    form->show();
    form->btnNew->click();
    // close() returns false when the form rejects the close event; the inserted row is still
    // pending at this point.
    EXPECT_FALSE(form->close());
    EXPECT_EQ(
        answers.texts(),
        QStringList{QStringLiteral("Use Undo button to discard changes and\r\nSave button to save changes")});
    EXPECT_EQ(answers.messages()[0].type, mtInformation);
    EXPECT_EQ(answers.messages()[0].buttons, mbOK);
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->cdsArea.State(), DataSetState::Insert);  // the pending row is kept

    form->btnUndo->click();
    EXPECT_TRUE(form->close());
    // Deferred deletion is normally carried out by the event loop. No loop runs inside the test,
    // so the event is delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());  // the screen is freed when it closes
}

TEST_F(BaseFormsTest, DeleteAsksAndDeletesOnlyOnYes) {
    auto *form = new TAreaTestForm(db);
    form->show();
    {
        // The answers are given in order to the boxes that appear; here one No for the one
        // question.
        ScopedMessageAnswerer answers({mrNo});
        form->btnDelete->click();
        EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("Are you sure to delete this entry ?")});
        EXPECT_EQ(answers.messages()[0].buttons, mbYesNo);
        EXPECT_EQ(answers.messages()[0].type, mtConfirmation);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM AREA")).toInt(), 2);
    }
    {
        ScopedMessageAnswerer answers({mrYes});
        // The query sorts by AREA_CODE, so the first row is N. Deleting it must leave S, which the
        // checks below confirm in the table itself.
        form->cdsArea.First();
        form->btnDelete->click();
        EXPECT_EQ(answers.texts().size(), 1);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM AREA")).toInt(), 1);  // applied at once
        EXPECT_EQ(scalar(QStringLiteral("SELECT AREA_CODE FROM AREA")).toString(), QStringLiteral("S"));
    }
    {
        // a delete the server refuses comes back with its message instead of vanishing from the screen only
        exec(QStringLiteral("CREATE EXCEPTION E_KEEP 'area in use'"));
        // The trigger raises the exception before any delete on AREA, so the server refuses the
        // statement however it is sent.
        exec(
            QStringLiteral("CREATE TRIGGER KEEP_AREA FOR AREA BEFORE DELETE AS BEGIN EXCEPTION E_KEEP; END"));
        ScopedMessageAnswerer answers({mrYes});
        form->btnDelete->click();
        // The first text is the question answered with Yes, the second the error. The ASSERT
        // protects the index 1 used below.
        ASSERT_EQ(answers.texts().size(), 2);
        EXPECT_TRUE(answers.texts()[1].startsWith(QStringLiteral("Error: ")))
            << answers.texts()[1].toStdString();
        EXPECT_TRUE(answers.texts()[1].contains(QStringLiteral("area in use")));
        EXPECT_EQ(form->cdsArea.RecordCount(), 1);
        // No change may stay pending: a delete left in the change log could be sent again with the
        // next ApplyUpdates.
        EXPECT_EQ(form->cdsArea.ChangeCount(), 0);
    }
    // with every row gone, neither edit nor delete does anything, and no question is asked
    exec(QStringLiteral("DROP TRIGGER KEEP_AREA"));
    // This deletes behind the dataset's back, so the dataset is closed and opened again to become
    // empty too.
    exec(QStringLiteral("DELETE FROM AREA"));
    form->cdsArea.Close();
    form->cdsArea.Open();
    ScopedMessageAnswerer answers;
    form->btnEdit->click();
    form->btnDelete->click();
    EXPECT_EQ(form->cdsArea.State(), DataSetState::Browse);
    EXPECT_TRUE(answers.texts().isEmpty());
    delete form;
}

TEST_F(BaseFormsTest, UndoWithNothingPendingResetsTheButtons) {
    auto *form = new TAreaTestForm(db);
    form->show();
    // The four buttons are set to the opposite of their browse state while the dataset is in
    // browse. The handler therefore has nothing to cancel, and any correction must come from its
    // own reset of the buttons.
    form->btnSave->setEnabled(true);
    form->btnNew->setEnabled(false);
    form->btnEdit->setEnabled(false);
    form->btnUndo->setEnabled(true);
    form->btnUndoClick();
    EXPECT_TRUE(form->btnNew->isEnabled());
    EXPECT_TRUE(form->btnEdit->isEnabled());
    EXPECT_FALSE(form->btnSave->isEnabled());
    EXPECT_FALSE(form->btnUndo->isEnabled());
    delete form;
}

TEST_F(BaseFormsTest, EnterMovesToTheNextFieldExceptTag99AndGrids) {
    auto *form = new TAreaTestForm(db);
    form->show();
    // A widget reports hasFocus only inside the active window, so the test has to wait for
    // activation before it moves the focus.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // Enter is tested in edit state, where the editors and the grid accept input.
    form->btnEdit->click();
    struct Case {
        QWidget *from;
        QWidget *focusAfter;
    } cases[] = {
        {form->edtCode, form->edtName},
        {form->edtName, form->edtTerr},
        {form->edtNote, form->edtNote},              // Tag 99: the editor keeps the key
        {form->lines->view(), form->lines->view()},  // the grid handles Enter itself
    };
    for (const Case &c : cases) {
        c.from->setFocus();
        ASSERT_TRUE(c.from->hasFocus());
        // The key goes to whatever holds the focus, as real typing would, and the focus is then
        // compared with the expected widget.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), c.focusAfter) << c.from->metaObject()->className();
    }
    // Undo leaves the edit state before the form is destroyed.
    form->btnUndo->click();
    delete form;
}

TEST_F(BaseFormsTest, VoucherCancelAsksOnceAndStopsSilently) {
    {
        // The accounts and the voucher are written and committed in one transaction of their own,
        // before the form opens its queries.
        DbTransaction tr(db);
        addAccount(tr, QStringLiteral("11010001"), QStringLiteral("CASH"), false);
        addAccount(tr, QStringLiteral("41010001"), QStringLiteral("SALES"), false);
        TestVoucher v;
        v.acCode = QStringLiteral("11010001");
        v.amount = 100;
        v.lines = {TestLine{QStringLiteral("41010001"), 100}};
        postVoucher(tr, v);
        tr.commit();
    }
    auto *form = new TVoucherTestForm(db);
    form->show();
    // Also confirms that the posted voucher falls under the TRAN_CODE 5 filter of the form;
    // without a row, the delete button would ask nothing.
    ASSERT_EQ(form->cdsHead.RecordCount(), 1);
    // Both No and Cancel must stop the handler after the single question, without a further
    // message; Yes lets the code after the base call run once.
    struct Case {
        QList<int> answers;
        int questions;
        int cancelled;
    } cases[] = {
        {{mrNo}, 1, 0}, {{mrCancel}, 1, 0}, {{mrYes}, 1, 1},  // asked once
    };
    for (const Case &c : cases) {
        ScopedMessageAnswerer answers(c.answers);
        // The same form serves all cases, so the counter is set back before each click.
        form->cancelled = 0;
        form->btnDelete->click();
        EXPECT_EQ(answers.texts().size(), c.questions);
        EXPECT_EQ(answers.texts().value(0), QStringLiteral("Are you sure to cancel this transaction ?"));
        EXPECT_EQ(form->cancelled, c.cancelled);
    }
    {
        ScopedMessageAnswerer answers;
        form->cancelled = 0;
        form->CancelledImage->show();  // already cancelled: no question, no message
        form->btnDelete->click();
        // Hidden again so that the next click meets only the empty dataset and not the cancelled
        // mark as well.
        form->CancelledImage->hide();
        exec(QStringLiteral("DELETE FROM TRANDET"));
        exec(QStringLiteral("DELETE FROM TRANHEAD"));
        // The rows were removed with SQL, so the head has to be reopened before it is seen as
        // empty.
        form->cdsHead.Close();
        form->cdsHead.Open();
        form->btnDelete->click();  // empty voucher dataset
        EXPECT_TRUE(answers.texts().isEmpty());
        EXPECT_EQ(form->cancelled, 0);
    }
    delete form;
}

TEST_F(BaseFormsTest, VoucherLayoutFollowsStateAndCurrencyOption) {
    struct Case {
        bool multi;
    } cases[] = {{false}, {true}};
    for (const Case &c : cases) {
        // Set before the form is built, and each pass builds a new form. The fixture's guard
        // restores the option afterwards.
        MultiCurrencyEnabled = c.multi;
        auto *form = new TVoucherTestForm(db);
        // The title is set before show() because the label checked below is expected to carry it
        // once the form is shown.
        form->setWindowTitle(QStringLiteral("Journal Voucher"));
        form->show();
        // isVisible is true only for widgets of a shown window, so these checks have to follow
        // show().
        EXPECT_EQ(form->cxdblkpCurr->isVisible(), c.multi);
        EXPECT_EQ(form->cxdbtxtCurrRate->isVisible(), c.multi);
        EXPECT_EQ(form->lblCurr->isVisible(), c.multi);
        EXPECT_EQ(form->lblTranName->text(), QStringLiteral("Journal Voucher"));
        EXPECT_FALSE(form->cxpgTrans->tabBar()->isVisible());
        // browse: navigation and print on, line buttons (Tag -1) and totals fixed
        EXPECT_TRUE(form->pnlNavig->isEnabled());
        EXPECT_TRUE(form->btnPrint->isEnabled());
        EXPECT_FALSE(form->cxbtnAdd->isEnabled());
        EXPECT_TRUE(form->cxdbeVchDate->isReadOnly());
        form->btnNew->click();
        EXPECT_FALSE(form->pnlNavig->isEnabled());
        EXPECT_FALSE(form->btnPrint->isEnabled());
        EXPECT_FALSE(form->btnPrintDirect->isEnabled());
        EXPECT_TRUE(form->cxbtnAdd->isEnabled());
        EXPECT_FALSE(form->cxdbeVchDate->isReadOnly());
        EXPECT_TRUE(form->cxdbtxtVchNo->isReadOnly());  // Tag -1: read-only in every state
        EXPECT_TRUE(form->cxdbtxtTotal->isReadOnly());
        EXPECT_TRUE(form->cxgrdAcEntry->editable());

        // lines: Add appends, Delete asks "Delete this Record?"
        form->cxbtnAdd->click();
        // The Insert state shows that Add has opened a new line, which is then filled through the
        // dataset.
        EXPECT_EQ(form->cdsDet.State(), DataSetState::Insert);
        form->cdsDet.FieldByName(QStringLiteral("SERIAL_NO")).SetAsInteger(1);
        form->cdsDet.FieldByName(QStringLiteral("AMOUNT")).SetAsFloat(12.5);
        form->cdsDet.Post();
        // One posted line of 12.5 makes the whole footer sum; the sum must follow without
        // reopening the dataset.
        EXPECT_DOUBLE_EQ(form->cxgrdAcEntry->footerValue(QStringLiteral("AMOUNT")).toDouble(), 12.5);
        {
            // Two answers for two clicks: No keeps the line and the count at 1, Yes brings it to
            // 0.
            ScopedMessageAnswerer answers({mrNo, mrYes});
            form->cxbtnDel->click();
            EXPECT_EQ(form->cdsDet.RecordCount(), 1);
            form->cxbtnDel->click();
            EXPECT_EQ(form->cdsDet.RecordCount(), 0);
            EXPECT_EQ(answers.texts(), (QStringList{"Delete this Record?", "Delete this Record?"}));
        }
        // Ends the insert begun with New, so the form is destroyed with its head in browse state.
        form->btnUndo->click();
        EXPECT_EQ(form->cdsHead.State(), DataSetState::Browse);
        delete form;
    }
}
