/*
 * Drives message boxes, modal dialogs, the wait window, the focus order and the side menu as a
 * program would. Where a box or dialog would wait for a user, a scoped answerer replies in its
 * place and records what was asked, or a zero timer works the real box from inside its own event
 * loop. Answerers, the override cursor and the display name belong to the whole process, so a test
 * puts back what it changes before the next one runs. The focus tests follow NextFocusTarget from
 * a first field and compare the names of the stops as one string.
 */
#include "platform/ui/FocusChain.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/SideMenu.h"
#include "platform/ui/WaitWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(MessageDlg, AnswererSeesEveryMessageAndAnswers) {
    // The script holds one answer, used up by the first question. The later calls get their
    // default button, which is why the third yields mrCancel and not mrNo.
    ScopedMessageAnswerer answers({mrNo});
    EXPECT_EQ(MessageDlg(QStringLiteral("Delete this row?"), mtConfirmation, mbYesNo, 0), mrNo);
    EXPECT_EQ(MessageDlg(QStringLiteral("Error: %S"), mtError, mbOK, 0), mrOk);  // script ran out: default
    EXPECT_EQ(MessageDlg(QStringLiteral("Save?"), mtWarning, mbYesNoCancel, 0, mbCancel), mrCancel);
    ShowMessage(QStringLiteral("Done"));

    // Checked with ASSERT because the at() calls below need four records: three from MessageDlg
    // and one from ShowMessage.
    ASSERT_EQ(answers.messages().size(), 4);
    const MessageRecord &first = answers.messages().at(0);
    EXPECT_EQ(first.caption, QLatin1String("Confirm"));
    EXPECT_EQ(first.type, mtConfirmation);
    EXPECT_EQ(first.buttons, mbYes | mbNo);
    // The default is recorded as offered, whatever was answered: the script said No here, yet the
    // default of Yes and No is Yes.
    EXPECT_EQ(first.defaultButton, mbYes);
    EXPECT_EQ(answers.messages().at(1).caption, QLatin1String("Error"));
    EXPECT_EQ(answers.messages().at(2).defaultButton, mbCancel);
    EXPECT_EQ(answers.messages().at(3).caption, QApplication::applicationDisplayName());
    EXPECT_EQ(answers.texts().last(), QLatin1String("Done"));
}

// A rule's message without a caption of its type carries the display name the program set, as the
// dialog's own messages do.
TEST(MessageDlg, ARulesUntypedMessageCarriesTheProgramsDisplayName) {
    // The display name is shared by the whole process. It is put back before the ASSERT below,
    // which leaves the test at once on failure and would otherwise let the changed name reach
    // later tests.
    const QString before = QApplication::applicationDisplayName();
    ScopedMessageAnswerer answers;
    QApplication::setApplicationDisplayName(QStringLiteral("Molvo Books"));
    Tell(QStringLiteral("Done"), mtCustom);
    QApplication::setApplicationDisplayName(before);
    ASSERT_EQ(answers.messages().size(), 1);
    EXPECT_EQ(answers.messages().at(0).caption, QLatin1String("Molvo Books"));
}

TEST(MessageDlg, DefaultButtonsAndResults) {
    struct Case {
        TMsgDlgButtons buttons;
        TMsgDlgBtn expected;
    };
    // The sets are bit masks, so the order they are written in means nothing: Abort wins over
    // Ignore in the last case although it is named second, and Retry wins over both when it is
    // offered.
    const Case cases[] = {{mbOKCancel, mbOK}, {mbYesNoCancel, mbYes}, {mbAbort | mbRetry | mbIgnore, mbRetry},
                          {mbNo, mbNo},       {mbClose, mbClose},     {mbIgnore | mbAbort, mbAbort}};
    for (const Case &c : cases) EXPECT_EQ(DefaultButtonOf(c.buttons), c.expected) << c.buttons;
    EXPECT_EQ(ResultOfButton(mbYesToAll), mrYesToAll);
    EXPECT_EQ(ResultOfButton(mbNoToAll), mrNoToAll);

    ScopedMessageAnswerer answers;
    MessageDlg(QStringLiteral("x"), mtInformation, mbYesNo, 0, mbOK);  // a default not offered is ignored
    EXPECT_EQ(answers.messages().at(0).defaultButton, mbYes);
    MessageDlg(QStringLiteral("x"), mtInformation, 0, 0);  // no buttons at all: OK
    EXPECT_EQ(answers.messages().at(1).buttons, mbOK);
}

namespace {

// Presses a button of the message box that is up, from inside its event loop.
void pressWhenShown(const QString &buttonText) {
    // Must be called before MessageDlg, which blocks until the box closes: the timer fires once
    // the box runs its event loop. The text is captured by value because this function has
    // returned by then.
    QTimer::singleShot(0, [buttonText] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == buttonText) {
                b->click();
                return;
            }
        }
        // Reached only when no button has the text, since a match returns above. "<escape>" is a
        // request for the key and not a label; other unknown texts fail the test.
        if (buttonText == QLatin1String("<escape>"))
            QTest::keyClick(box, Qt::Key_Escape);
        else
            ADD_FAILURE() << "no button " << buttonText.toStdString();
    });
}

}  // namespace

TEST(MessageDlg, TheRealDialogShowsTheProgramsButtons) {
    // With an answerer in place the calls below would be answered without a box, and the timers
    // would find none to press.
    ASSERT_FALSE(HasMessageAnswerer());
    // The text is compared whole, so the mnemonic's ampersand has to be given.
    pressWhenShown(QStringLiteral("&No"));
    EXPECT_EQ(MessageDlg(QStringLiteral("Continue?"), mtConfirmation, mbYesNo, 0), mrNo);

    // The box exists only while MessageDlg blocks, so its title, icon and buttons are checked from
    // inside its loop.
    QTimer::singleShot(0, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QLatin1String("Warning"));
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->text(), QLatin1String("Stock is low"));
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), QLatin1String("Cancel"));
        QStringList texts;
        for (QAbstractButton *b : box->buttons()) texts << b->text();
        EXPECT_EQ(texts.size(), 2);
        EXPECT_TRUE(texts.contains(QLatin1String("OK")) && texts.contains(QLatin1String("Cancel")));
        // Ends the box's loop; without a click MessageDlg would not return.
        box->defaultButton()->click();
    });
    EXPECT_EQ(MessageDlg(QStringLiteral("Stock is low"), mtWarning, mbOKCancel, 0, mbCancel), mrCancel);

    // Yes is the default of this pair, so getting No shows that Escape does not simply take the
    // default button.
    pressWhenShown(QStringLiteral("<escape>"));
    EXPECT_EQ(MessageDlg(QStringLiteral("Keep?"), mtConfirmation, mbYesNo, 0), mrNo);  // closing answers No
}

TEST(ModalDialog, AnswererFillsTheDialogInsteadOfShowingIt) {
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("ServerSettings"));
    auto *edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("edtServer"));
    {
        // The callback is given the caller's own dialog, still hidden, and what it returns becomes
        // the result of ExecModal. The inner block ends the answerer's life before the fallback is
        // tried.
        ScopedDialogAnswerer answer(QStringLiteral("ServerSettings"), [](QDialog &d) {
            EXPECT_FALSE(d.isVisible());
            d.findChild<QLineEdit *>(QStringLiteral("edtServer"))->setText(QStringLiteral("srv1"));
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(ExecModal(dialog), QDialog::Accepted);
        EXPECT_EQ(answer.count(), 1);
        EXPECT_EQ(edit->text(), QLatin1String("srv1"));
    }
    SetFallbackDialogAnswerer([](QDialog &) { return int(QDialog::Rejected); });
    EXPECT_EQ(ExecModal(dialog), QDialog::Rejected);
    // Clears the fallback, which would otherwise go on rejecting dialogs in later tests.
    SetFallbackDialogAnswerer({});
}

TEST(WaitWindow, ShowsItsMessageAndKeepsMoving) {
    {
        // Waits nest: the object holds one, begin() adds a second and end() takes back only that.
        // The cursor goes when the object is destroyed at the end of the block.
        WaitCursor outer;
        WaitCursor::begin();
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        WaitCursor::end();
        EXPECT_NE(QApplication::overrideCursor(), nullptr);  // the outer one still holds
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    WaitWindow w;
    w.setMessage(QStringLiteral("Upgrading database.."));
    w.showCentred();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w.message(), QLatin1String("Upgrading database.."));
    auto *dots = w.findChild<ActivityDots *>();
    ASSERT_NE(dots, nullptr);
    const int before = dots->litDot();
    // qWaitFor runs the event loop while it polls, which lets the dots move; it gives up after its
    // timeout.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dots->litDot() != before; }));
}

// Enter and Tab through a page control: Tab stops on its tabs, Enter goes past them; both reach the fields
// of the page in view (and not those of the pages behind it), then what follows the page control.
TEST(FocusChain, PagesFieldsAreStopsAndTheirTabsOnlyForTab) {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QLineEdit(&window);
    before->setObjectName(QStringLiteral("before"));
    auto *pages = new QTabWidget(&window);
    QLineEdit *inPage[2];
    for (int i = 0; i < 2; ++i) {
        auto *page = new QWidget;
        auto *pl = new QVBoxLayout(page);
        inPage[i] = new QLineEdit(page);
        inPage[i]->setObjectName(QStringLiteral("page%1").arg(i));
        pl->addWidget(inPage[i]);
        // addTab takes ownership of the parentless page. The first page added becomes the current
        // one, so page0 is in view and page1 must not appear in either walk.
        pages->addTab(page, QStringLiteral("Page %1").arg(i));
    }
    auto *after = new QLineEdit(&window);
    after->setObjectName(QStringLiteral("after"));
    layout->addWidget(before);
    layout->addWidget(pages);
    layout->addWidget(after);
    window.show();
    const auto walk = [&](FocusStep step) {
        QStringList stops;
        QWidget *w = before;
        // The walk ends on null, back at the start, or after six stops, so a chain that loops
        // without passing the start cannot hang the test. The start itself is not listed.
        while ((w = NextFocusTarget(w, &window, true, step)) && w != before && stops.size() < 6)
            stops << (qobject_cast<QTabBar *>(w) ? QStringLiteral("tabs") : w->objectName());
        return stops.join(QLatin1Char(' ')).toStdString();
    };
    EXPECT_EQ(walk(FocusStep::Enter), "page0 after");
    EXPECT_EQ(walk(FocusStep::Tab), "tabs page0 after");
}

// A header of two boxes whose screen adds a field to each box after the lines below the header were made:
// chained after the header's first fields in the order of their rows, Enter and Tab reach them before the
// lines.
TEST(FocusChain, FieldsAddedLaterTakeTheirRowsPlaceBeforeWhatFollowsTheHeader) {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *header = new QWidget(&window);
    auto *boxes = new QHBoxLayout(header);
    QFormLayout *rows[2];
    for (QFormLayout *&r : rows) {
        auto *box = new QGroupBox(header);
        r = new QFormLayout(box);
        boxes->addWidget(box);
    }
    const auto field = [&](QWidget *w, const char *name, int box, int row = -1) {
        w->setObjectName(QLatin1String(name));
        // The widget is made without a parent, so it joins the window's focus chain here, at the
        // end. That is why fields added after the lines are first reached after them.
        w->setParent(header);
        // A row of -1 appends. Row 1 of the second box puts "reference" between party (row 0) and
        // currency, which moves to row 2.
        rows[box]->insertRow(row, QLatin1String(name), w);
        return w;
    };
    field(new QLineEdit, "date", 0);
    field(new QLineEdit, "party", 1);
    auto *currency = new QComboBox;  // a field whose line passes the focus on
    currency->setEditable(true);
    field(currency, "currency", 1);
    // Kept as the list of fields present before the late ones, to tell them apart further down.
    const QList<QWidget *> first = FocusControlsByLayout(header);
    auto *lines = new QLineEdit(&window);
    lines->setObjectName(QStringLiteral("lines"));
    layout->addWidget(header);
    layout->addWidget(lines);
    // The document's own fields, made after the lines: one under the date, one between party and currency.
    field(new QLineEdit, "invoice", 0);
    field(new QLineEdit, "reference", 1, 1);
    window.show();
    const auto walk = [&](FocusStep step) {
        QStringList stops;
        // Hides the outer list of the same name: here it is the date field, where the walk starts
        // and which it leaves out.
        QWidget *first = header->findChild<QLineEdit *>(QStringLiteral("date"));
        QWidget *w = first;
        while ((w = NextFocusTarget(w, &window, true, step)) && w != first && stops.size() < 8)
            stops << w->objectName();
        return stops.join(QLatin1Char(' ')).toStdString();
    };
    EXPECT_EQ(walk(FocusStep::Enter), "party currency lines invoice reference");  // as made
    QList<QWidget *> added = FocusControlsByLayout(header);
    // Leaves only the fields missing from the earlier list, still in layout order.
    added.removeIf([&](QWidget *w) { return first.contains(w); });
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0]->objectName(), QLatin1String("invoice"));  // box 1 before box 2
    // The last of the first fields is currency, so the late ones go between it and the lines.
    // "reference" is therefore reached after currency, although its row stands above it.
    ChainFocusAfter(first.last(), added);
    for (FocusStep step : {FocusStep::Enter, FocusStep::Tab})
        EXPECT_EQ(walk(step), "party currency invoice reference lines");
}

// A side-menu group shows while something in it shows: the items a user may not open hidden, a group
// left with none of them goes too (a group within a group included), and comes back with one.
TEST(SideMenu, AGroupWithNothingShownInItIsHidden) {
    SideMenu menu;
    QAction open(QStringLiteral("Invoice")), analysis(QStringLiteral("Sales Analysis")),
        staff(QStringLiteral("Employee"));
    QTreeWidgetItem *root = menu.addGroup(QStringLiteral("Inventory"));
    QTreeWidgetItem *transactions = menu.addGroup(QStringLiteral("Transactions"), {}, root);
    QTreeWidgetItem *analyses = menu.addGroup(QStringLiteral("Analysis"), {}, root);
    QTreeWidgetItem *payroll = menu.addGroup(QStringLiteral("Payroll"));
    QTreeWidgetItem *employees = menu.addGroup(QStringLiteral("Employees"), {}, payroll);
    menu.addItem(transactions, &open);
    menu.addItem(analyses, &analysis);
    menu.addItem(employees, &staff);
    // Only the actions are changed from here on, with no call to the menu and no event loop run,
    // so the groups must follow within setVisible itself.
    analysis.setVisible(false);
    staff.setVisible(false);
    // Inventory stays because Invoice still shows under Transactions, though its other group is
    // hidden.
    EXPECT_FALSE(root->isHidden());
    EXPECT_FALSE(transactions->isHidden());
    EXPECT_TRUE(analyses->isHidden());
    EXPECT_TRUE(employees->isHidden());
    // Payroll holds no item of its own, only the Employees group, so it goes when that group does.
    // Showing Employee again must bring back both levels.
    EXPECT_TRUE(payroll->isHidden());
    staff.setVisible(true);
    EXPECT_FALSE(employees->isHidden());
    EXPECT_FALSE(payroll->isHidden());
}
