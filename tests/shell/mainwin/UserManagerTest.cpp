// The user manager on a real company database, driven through its windows: users, groups, members and
// grants written as the administrator enters them, and what a new user then sees after his sign-in.
#include "tests/shell/mainwin/StandIn.h"
#include "tests/support/KeyEntry.h"
#include "tests/support/session/MainWindowEnv.h"

#include "platform/report/ui/ReportPreview.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/Ribbon.h"
#include "shell/UserManager.h"
#include "shell/core/Secrets.h"
#include "shell/core/SessionState.h"
#include "shell/core/StoredSecrets.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

#include <algorithm>

namespace {

// The tests click the manager's buttons and fill the dialogs these open from callbacks, then
// compare the result with the company database. A callback is set up before the click, because the
// dialog has been opened, answered and closed by the time the click returns. The manager's data
// module holds the cursor on the current group and user, so a test first locates the row that a
// button is to act on. Helpers of the fixture read single grants by SQL and prepare a clerk whose
// group has no grants.
class UserManager : public MainWindowTest {
protected:
    void TearDown() override {
        unregisterStandIns();
        MainWindowTest::TearDown();
    }
    // Keys go in one by one, so the editor's own key handling takes part, which setText would pass
    // by. An ID typed as "clerk" is later found as "CLERK".
    static void type(QWidget *editor, const QString &text) {
        editor->setFocus();
        QTest::keyClicks(editor, text);
    }
    static void setRight(DataSet &rights, int formNo, const char *field, int value) {
        // Edit works on the current row, so the form's row has to be found first. A failed
        // assertion leaves this helper without touching another form's grant, but the calling test
        // runs on.
        ASSERT_TRUE(rights.Locate(QStringLiteral("FORMNO"), formNo)) << formNo;
        rights.Edit();
        rights.FieldByName(QLatin1String(field)).SetAsInteger(value);
        rights.Post();
    }
    int right(const QString &group, int formNo, const char *column) {
        // The column name is put into the text because SQL takes no parameter for a name; group
        // and form number are bound as values. A result that holds no number reads as 0, so a 0
        // alone does not prove that the row exists.
        return scalarOn(companyCode,
                        QStringLiteral("SELECT %1 FROM RIGHTS WHERE PKGCODE = 'AC' AND GROUPID = :G "
                                       "AND FORMNO = :F")
                            .arg(QLatin1String(column)),
                        {{QStringLiteral("G"), group}, {QStringLiteral("F"), formNo}})
            .toInt();
    }
    QAction *item(int tag) { return main->MenuItemOfTag(tag); }
    // Signed in as the administrator, with a clerk in a group CLERKS that has no grant rows yet.
    void signInWithClerks() {
        // A failure here ends this helper alone, so the tests call it inside
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(signIn());
        addUser(companyCode, QStringLiteral("CLERK"), QStringLiteral("clerk pw"), QStringLiteral("CLERKS"),
                {QStringLiteral("AC")});
    }
    static bool onClerks(TUMForm &manager) {
        // Besides answering whether the group exists, this moves the cursor onto it, and the
        // permission and delete buttons then work on that group.
        return manager.dm->cdsGroupMas.Locate(QStringLiteral("GROUPID"), QStringLiteral("CLERKS"));
    }
};

}  // namespace

// Runs the whole way from an empty start: create the user, create the group with him in it, grant
// two screens, then sign in as that user and look at the menu.
TEST_F(UserManager, UserInAGroupWithTwoGrantsSeesAndOpensOnlyThose) {
    ASSERT_TRUE(signIn());
    ScopedMessageAnswerer messages;
    {
        // The inner block ends the manager's life before the main window is thrown away further
        // down.
        TUMForm manager;
        ASSERT_TRUE(manager.dm->IsAdmin());
        ScopedDialogAnswerer user(QStringLiteral("TUserForm"), [](QDialog &d) {
            auto &f = static_cast<TUserForm &>(d);
            type(f.edtUserID, QStringLiteral("clerk"));
            type(f.edtUserName, QStringLiteral("Counter Clerk"));
            type(f.edtPassword, QStringLiteral("clerk pw"));
            type(f.edtConfirm, QStringLiteral("clerk pw"));
            f.btnOk->click();
            return d.result();
        });
        manager.btnNewUser->click();
        // Without this count a button that opened no dialog would go unnoticed here, as the
        // expectations inside the callback would simply not run.
        ASSERT_EQ(user.count(), 1);
        ScopedDialogAnswerer group(QStringLiteral("TGroupForm"), [](QDialog &d) {
            auto &f = static_cast<TGroupForm &>(d);
            type(f.edtGroupID, QStringLiteral("CLERKS"));
            type(f.edtGroupName, QStringLiteral("Clerks"));
            // The user saved a moment ago has to be on offer already, under his ID in capitals.
            const auto found = f.lstUsers->findItems(QStringLiteral("CLERK"), Qt::MatchExactly);
            EXPECT_EQ(found.size(), 1);
            if (!found.isEmpty())
                f.lstUsers->setCurrentItem(found.first());
            f.btnAdd->click();
            // Adding moves the user out of the list of candidates, so he cannot be picked twice.
            EXPECT_TRUE(f.lstUsers->findItems(QStringLiteral("CLERK"), Qt::MatchExactly).isEmpty());
            f.btnOk->click();
            return d.result();
        });
        manager.btnNewGroup->click();
        ASSERT_EQ(group.count(), 1);
        // The permission button works on the current group, so the cursor must stand on CLERKS
        // from here on.
        ASSERT_TRUE(onClerks(manager));
        // Saving the group gave it a grant row for every shown screen and for the calendar, a right no
        // menu shows: no rights, header rows empty.
        EXPECT_EQ(
            scalarOn(companyCode, QStringLiteral("SELECT COUNT(*) FROM RIGHTS WHERE GROUPID = 'CLERKS'"))
                .toInt(),
            scalarOn(companyCode, QStringLiteral("SELECT COUNT(*) FROM MODULES WHERE PKGCODE = 'AC' AND "
                                                 "(SHOWITEM = 1 OR FORMNO = 518)"))
                .toInt());
        // Both rows exist by the count above, so these zeros mean rows without the right to view.
        EXPECT_EQ(right(QStringLiteral("CLERKS"), 518, "CANVIEW"), 0);
        EXPECT_EQ(right(QStringLiteral("CLERKS"), 101, "CANVIEW"), 0);

        ScopedDialogAnswerer grants(QStringLiteral("TGrantForm"), [this](QDialog &d) {
            auto &f = static_cast<TGrantForm &>(d);
            setRight(f.dm.cdsRights, 101, "CANVIEW", 1);
            // The rights dataset holds the rows of the page in view, so form 309 can be located
            // only after the switch to the reports. The edit to form 101 has to survive that
            // switch, which the stored value checks later.
            f.pages->setCurrentIndex(2);  // reports
            setRight(f.dm.cdsRights, 309, "CANVIEW", 1);
            setRight(f.dm.cdsRights, 309, "CANPRINT", 1);
            f.btnOk->click();
            return d.result();
        });
        manager.btnGroupPermission->click();
        ASSERT_EQ(grants.count(), 1);
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(right(QStringLiteral("CLERKS"), 101, "CANVIEW"), 1);
    EXPECT_EQ(right(QStringLiteral("CLERKS"), 309, "CANPRINT"), 1);
    // The work in the manager leaves exactly one log row of this kind for the group's rights.
    EXPECT_EQ(scalarOn(companyCode, QStringLiteral("SELECT COUNT(*) FROM TRANSLOG WHERE TRAN_CODE = -8 AND "
                                                   "TRAN_TYPE = 'UM' AND VOUCHER_NO = 2"))
                  .toInt(),
              1);
    const QString stored =
        scalarOn(companyCode, QStringLiteral("SELECT UPASSWORD FROM USERS WHERE USERID = 'CLERK'"))
            .toString();
    // The stored text is not compared with the password itself; the check goes through the same
    // function that verifies a password against its stored form.
    EXPECT_TRUE(VerifyUserPassword(QStringLiteral("clerk pw"), stored));

    registerStandIn(QStringLiteral("TChartOfAccountsForm"));
    // The administrator's main window goes first, so the clerk's menu is built afresh from his own
    // grants.
    main.reset();
    ASSERT_TRUE(signIn(QStringLiteral("CLERK"), QStringLiteral("clerk pw")));
    // The tags follow the form numbers: -1101 belongs to form 101 and -1309 to form 309. Form 102
    // was not granted, yet its item must exist too, since a hidden item and a missing one are
    // different results and the checks below call into all three.
    ASSERT_TRUE(item(-1101) && item(-1309) && item(-1102));
    EXPECT_TRUE(item(-1101)->isVisible());
    EXPECT_TRUE(item(-1309)->isVisible());
    EXPECT_FALSE(item(-1102)->isVisible());
    // The ribbon's search is a second way to reach a screen, so it must not offer one that the
    // menu hides.
    EXPECT_TRUE(main->dxRibbon->findItems(QStringLiteral("Currency")).isEmpty());
    item(-1101)->trigger();
    ASSERT_TRUE(main->ActiveScreen());
    EXPECT_EQ(main->ActiveScreen()->objectName(), QStringLiteral("TChartOfAccountsForm"));
}

// Being an administrator counts per package: this user belongs to the ADMINISTRATOR group of IV
// and has no such standing in AC. The same manager window is used for both, so the change of
// package has to take the rights away again.
TEST_F(UserManager, AdministratorOfOnePackageCannotChangeAnothersGrants) {
    addUser(companyCode, QStringLiteral("STOREADM"), QStringLiteral("store pw"),
            QStringLiteral("ADMINISTRATOR"), {QStringLiteral("IV")});
    addUser(companyCode, QStringLiteral("CLERK"), QStringLiteral("clerk pw"), QStringLiteral("CLERKS"),
            {QStringLiteral("AC")});
    ASSERT_TRUE(signIn(QStringLiteral("STOREADM"), QStringLiteral("store pw")));
    ScopedMessageAnswerer messages;
    // Set before the manager is built, which starts on the current package; the first checks
    // therefore see him as administrator of IV.
    CurrentPkgCode = QStringLiteral("IV");
    TUMForm manager;
    EXPECT_TRUE(manager.dm->IsAdmin());
    EXPECT_FALSE(manager.btnGroupPermission->isHidden());
    // Choosing the package in the box has to reach the data module as well, so its code and its
    // answer to IsAdmin are checked beside the buttons.
    manager.cbPackage->setCurrentIndex(manager.cbPackage->findData(QStringLiteral("AC")));
    EXPECT_EQ(manager.dm->PkCode, QStringLiteral("AC"));
    EXPECT_FALSE(manager.dm->IsAdmin());
    EXPECT_TRUE(manager.btnGroupPermission->isHidden());
    EXPECT_FALSE(manager.btnNewGroup->isEnabled());
    EXPECT_FALSE(manager.btnDeleteGroup->isEnabled());
    // The rules refuse as well, whatever a window offers.
    ASSERT_TRUE(onClerks(manager));
    // These calls go straight to the data module, past the hidden and disabled buttons, and each
    // must throw before it writes.
    EXPECT_THROW(manager.dm->EnsureGrantRows(), UMAccessError);
    EXPECT_THROW(manager.dm->GrantToAll(QStringLiteral("FORMNO>100 AND FORMNO<300"),
                                        TGrantAll{true, true, true, true}),
                 UMAccessError);
    EXPECT_THROW(manager.dm->DeleteGroup(), UMAccessError);
    EXPECT_THROW(manager.dm->AddMember(QStringLiteral("STOREADM")), UMAccessError);
    // The group began without grant rows, so a count of 0 shows that neither EnsureGrantRows nor
    // GrantToAll left something behind before refusing.
    EXPECT_EQ(
        scalarOn(companyCode, QStringLiteral("SELECT COUNT(*) FROM RIGHTS WHERE GROUPID = 'CLERKS'")).toInt(),
        0);
    // Only his own user row.
    EXPECT_TRUE(manager.dm->MayEditUser(QStringLiteral("STOREADM")));
    EXPECT_FALSE(manager.dm->MayEditUser(QStringLiteral("CLERK")));
    // The edit button works on the current user row, so the cursor is moved to somebody else's. No
    // dialog callback is set, as the refusal has to come in place of the editor.
    ASSERT_TRUE(manager.dm->cdsUsers.Locate(QStringLiteral("USERID"), QStringLiteral("CLERK")));
    manager.btnEditUser->click();
    EXPECT_EQ(messages.texts(), QStringList{NotPermittedToEditUserMessage});
}

TEST_F(UserManager, GrantToAllIsUndoneByCancelAndTheGroupGoesWithItsRows) {
    ASSERT_NO_FATAL_FAILURE(signInWithClerks());
    ScopedMessageAnswerer messages({mrYes, mrYes, mrOk});
    TUMForm manager;
    ASSERT_TRUE(onClerks(manager));
    // The expected number is taken from the module table, so the test follows whatever reports the
    // database shows: form numbers 301 to 399 with SHOWITEM set.
    const int reports =
        scalarOn(companyCode, QStringLiteral("SELECT COUNT(*) FROM MODULES WHERE PKGCODE = 'AC' AND "
                                             "SHOWITEM = 1 AND FORMNO > 300 AND FORMNO < 400 AND "
                                             "MOD(FORMNO, 100) <> 0"))
            .toInt();
    // With no reports, both passes below would compare 0 with 0 and prove nothing.
    ASSERT_GT(reports, 0);
    // Cancel comes first, while the stored rows have no rights yet. In the other order the rows
    // saved by OK would hide whether Cancel had really dropped its changes.
    for (bool ok : {false, true}) {
        ScopedDialogAnswerer grants(QStringLiteral("TGrantForm"), [ok, reports](QDialog &d) {
            auto &f = static_cast<TGrantForm &>(d);
            f.pages->setCurrentIndex(2);
            f.chkPrint->setChecked(true);
            f.chkView->setChecked(true);
            f.btnGrantAll->click();
            // The dataset is narrowed to the page in view, so granting to all from here reaches
            // the reports and not the other pages.
            EXPECT_EQ(f.dm.cdsRights.RecordCount(), reports);
            (ok ? f.btnOk : f.btnCancel)->click();
            return d.result();
        });
        manager.btnGroupPermission->click();
        // The test ticks print and view, and the stored rows are expected with CANEDIT set as
        // well, while CANADD and CANDELETE stay 0. A row counts only if all five columns match.
        const QString counts = QStringLiteral(
            "SELECT COUNT(*) FROM RIGHTS WHERE GROUPID = 'CLERKS' AND FORMNO > 300 AND FORMNO < 400 AND "
            "CANVIEW = 1 "
            "AND CANPRINT = 1 AND CANEDIT = 1 AND CANADD = 0 AND CANDELETE = 0");
        EXPECT_EQ(scalarOn(companyCode, counts).toInt(), ok ? reports : 0) << ok;
        // After OK the changes are stored, after Cancel they are dropped; in both cases none may
        // wait in the dataset, where a later save could pick them up.
        EXPECT_EQ(manager.dm->cdsRights.ChangeCount(), 0);
    }
    // The cursor still stands on CLERKS from the start of the test. Its master row, its members
    // and its grants must all go, or a new group of the same name would inherit what was left.
    manager.btnDeleteGroup->click();
    for (const char *table : {"GROUPMAS", "GROUPDET", "RIGHTS"})
        EXPECT_EQ(
            scalarOn(
                companyCode,
                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE GROUPID = 'CLERKS'").arg(QLatin1String(table)))
                .toInt(),
            0)
            << table;
}

// The grants of every page show all their columns in the window as it opens, with no sideways scroll.
TEST_F(UserManager, TheGrantsOfEveryPageAreInViewWithoutScrolling) {
    ASSERT_NO_FATAL_FAILURE(signInWithClerks());
    ScopedMessageAnswerer messages;
    TUMForm manager;
    ASSERT_TRUE(onClerks(manager));
    QStringList scrolled;
    ScopedDialogAnswerer grants(QStringLiteral("TGrantForm"), [&scrolled](QDialog &d) {
        auto &f = static_cast<TGrantForm &>(d);
        // The window has to be shown and its events handled before the scroll range means
        // anything, because the column widths and the viewport size are settled during layout.
        d.show();
        QApplication::processEvents();
        for (int page = 0; page < f.pages->count(); ++page) {
            // A hidden tab cannot be reached by the user, so its width does not matter.
            if (!f.pages->isTabVisible(page))
                continue;
            f.pages->setCurrentIndex(page);
            QApplication::processEvents();
            // A scroll bar with maximum 0 has nowhere to go, so the columns fit. Pages that fail
            // are collected, and the message then names each of them instead of just the first.
            if (f.grdRights->view()->horizontalScrollBar()->maximum() > 0)
                scrolled << f.pages->tabText(page);
        }
        f.btnCancel->click();
        return d.result();
    });
    manager.btnGroupPermission->click();
    ASSERT_EQ(grants.count(), 1);
    EXPECT_TRUE(scrolled.isEmpty()) << scrolled.join(QLatin1Char(' ')).toStdString();
}

// A tick box clicked leaves the view where it is, also when the click posts a row ticked before and
// scrolled out of view since: the row stays under the mouse, and a second click at the same place
// takes the tick off the same row.
TEST_F(UserManager, AClickedGrantStaysUnderTheMouse) {
    ASSERT_NO_FATAL_FAILURE(signInWithClerks());
    ScopedMessageAnswerer messages;
    TUMForm manager;
    ASSERT_TRUE(onClerks(manager));
    ScopedDialogAnswerer grants(QStringLiteral("TGrantForm"), [](QDialog &d) {
        auto &f = static_cast<TGrantForm &>(d);
        d.show();
        QApplication::processEvents();
        // More rows than fit are needed, since the test has to scroll the edited row out of view.
        f.pages->setCurrentIndex(2);  // reports: more rows than the window shows
        QApplication::processEvents();
        QTableView *v = f.grdRights->view();
        QScrollBar *bar = v->verticalScrollBar();
        const int column = f.grdRights->model()->columnOfField(QStringLiteral("CANVIEW"));
        // Finds the middle of the tick box in the row at height y. The style is asked for the
        // box's place in the cell, as it differs between styles and a click beside it might only
        // select the cell. HasCheckIndicator must be set, or the style reckons with an item that
        // has no box.
        const auto tickBoxAt = [&](int y) {
            QStyleOptionViewItem box;
            box.initFrom(v);
            box.rect = v->visualRect(f.grdRights->model()->index(v->rowAt(y), column));
            box.features = QStyleOptionViewItem::HasCheckIndicator;
            return v->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box, v).center();
        };
        const auto click = [&](const QPoint &at) {
            // The viewport, not the view, receives the mouse in an item view, and the points from
            // tickBoxAt are in its coordinates. Handling events afterwards lets a delayed scroll
            // happen before the position is checked.
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
            QApplication::processEvents();
        };
        const auto ticked = [&](int row) {
            return f.grdRights->model()->index(row, column).data(Qt::CheckStateRole).toInt();
        };
        // The row number is kept because the same height shows another row after scrolling.
        const int first = v->rowAt(30);  // a row near the top, left being edited
        click(tickBoxAt(30));
        EXPECT_EQ(ticked(first), Qt::Checked);
        bar->setValue(bar->maximum());
        QApplication::processEvents();
        // Row numbers grow downwards, so a top row above this number means the edited row has left
        // the view. If the whole list fitted, the test would not reach the case it is for.
        EXPECT_GT(v->rowAt(0), first) << "nothing to scroll";
        // The point is worked out once and used for both clicks; working it out again would follow
        // a view that had moved and hide the fault.
        const QPoint at = tickBoxAt(v->viewport()->height() / 2);
        const int row = v->rowAt(at.y());
        const int scrolled = bar->value();
        // The first click also posts the row left in edit above, the moment at which the view
        // could jump back to it. The second must find the tick it has just set, so the states run
        // from checked to unchecked.
        for (int state : {Qt::Checked, Qt::Unchecked}) {
            click(at);
            EXPECT_EQ(bar->value(), scrolled) << state;
            EXPECT_EQ(v->rowAt(at.y()), row) << state;
            EXPECT_EQ(ticked(row), state);
        }
        f.btnCancel->click();
        return d.result();
    });
    manager.btnGroupPermission->click();
    ASSERT_EQ(grants.count(), 1);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

// A new group, typed in by keys, shows no members of the group in view before it; "<< Remove" there takes
// nobody out of that group, not even from the administrators past their own guards.
TEST_F(UserManager, ANewGroupStartsWithoutMembersAndRemoveThereTakesNobodyFromAnotherGroup) {
    ASSERT_TRUE(signIn());
    // Joins the trimmed IDs, sorted, into one string, so that the members before and after can be
    // compared as plain text.
    const QString administrators = QStringLiteral(
        "SELECT LIST(TRIM(USERID), ' ') FROM (SELECT USERID FROM GROUPDET WHERE PKGCODE = "
        "'AC' AND GROUPID = 'ADMINISTRATOR' ORDER BY USERID)");
    const QString before = scalarOn(companyCode, administrators).toString();
    // An empty list would stay unchanged whatever Remove did, so there must be somebody to lose.
    ASSERT_TRUE(before.contains(QLatin1String("ADMIN")));
    ScopedMessageAnswerer messages;
    TUMForm manager;
    // The new group is begun while the administrators and their members are current, the rows that
    // could wrongly stay in view.
    ASSERT_TRUE(manager.dm->cdsGroupMas.Locate(QStringLiteral("GROUPID"), QStringLiteral("ADMINISTRATOR")));
    ASSERT_GT(manager.dm->cdsGroupDet.RecordCount(), 0);
    QStringList shown;
    ScopedDialogAnswerer group(QStringLiteral("TGroupForm"), [&shown](QDialog &d) {
        auto &f = static_cast<TGroupForm &>(d);
        d.show();
        d.activateWindow();
        // Key presses go to the widget with the focus, which is reliable only once the window is
        // active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        EXPECT_EQ(keyentry::focusedField(nullptr), QStringLiteral("edtGroupID"));
        keyentry::typeText(QStringLiteral("CASHIERS"));
        keyentry::press(Qt::Key_Tab);
        keyentry::typeText(QStringLiteral("Till cashiers"));
        for (int recNo : f.grdMembers->model()->dataRecNos())
            shown << f.grdMembers->cellText(recNo, QStringLiteral("USERID"));
        QStringList stops;
        // Tabs on until Remove has the focus, at most eight times, so a button that Tab cannot
        // reach ends in a failure and not in an endless loop. The stops passed on the way are kept
        // for that message.
        for (int i = 0; i < 8 && QApplication::focusWidget() != f.btnRemove; ++i) {
            keyentry::press(Qt::Key_Tab);
            stops << keyentry::focusedField(nullptr);
        }
        EXPECT_EQ(QApplication::focusWidget(), f.btnRemove) << stops.join(QLatin1Char(' ')).toStdString();
        // Space presses the focused button as a user would; Escape then leaves the dialog without
        // saving.
        keyentry::press(Qt::Key_Space);
        keyentry::press(Qt::Key_Escape);
        return d.result();
    });
    manager.btnNewGroup->click();
    ASSERT_EQ(group.count(), 1);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(scalarOn(companyCode, administrators).toString(), before);
    // Escape dropped the new group as Cancel does.
    EXPECT_FALSE(manager.dm->cdsGroupMas.IsEditing());
    // IsEditing shows that no edit is pending, and the search shows that no row was posted under
    // the typed ID.
    EXPECT_FALSE(manager.dm->cdsGroupMas.Locate(QStringLiteral("GROUPID"), QStringLiteral("CASHIERS")));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

// Enter in the group's fields moves on to the next one, as Tab does; it clicks no button on the way.
TEST_F(UserManager, EnterMovesOnThroughTheGroupsFields) {
    ASSERT_TRUE(signIn());
    ScopedMessageAnswerer messages;
    TUMForm manager;
    QStringList stops;
    ScopedDialogAnswerer group(QStringLiteral("TGroupForm"), [&stops](QDialog &d) {
        d.show();
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        // Three presses of Enter: from the ID to the name, from the name to the tick box, and from
        // there to the user list. The empty text types nothing, because the third stop is the tick
        // box, where text has no place.
        for (const char *typed : {"CASHIERS", "Till cashiers", ""}) {
            keyentry::typeText(QLatin1String(typed));
            keyentry::press(Qt::Key_Return);
            stops << keyentry::focusedField(nullptr);
        }
        keyentry::press(Qt::Key_Escape);
        return d.result();
    });
    manager.btnNewGroup->click();
    ASSERT_EQ(group.count(), 1);
    // Compared as one string, so a wrong stop shows the whole path. A button clicked by Enter
    // would close the dialog or take the focus, and either would change this list.
    EXPECT_EQ(stops.join(QLatin1Char(' ')), QStringLiteral("edtGroupName chkUserwiseFilter lstUsers"));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

// A user begun and left by Escape is no row of the list, and the next user saved does not take it along.
TEST_F(UserManager, AUserLeftByEscapeIsNeitherShownNorSavedWithTheNext) {
    ASSERT_TRUE(signIn());
    ScopedMessageAnswerer messages;
    TUMForm manager;
    // Returns the callback for one run of the user dialog. ID and choice are captured by value,
    // because the callback is called after enterUser has returned. The fields are reached by Tab
    // alone, in the order ID, name, password, confirmation.
    const auto enterUser = [](const QString &id, bool save) {
        return [id, save](QDialog &d) {
            auto &f = static_cast<TUserForm &>(d);
            d.show();
            d.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            EXPECT_EQ(QApplication::focusWidget(), f.edtUserID);
            keyentry::typeText(id);
            keyentry::press(Qt::Key_Tab);
            keyentry::typeText(id + QStringLiteral(" name"));
            keyentry::press(Qt::Key_Tab);
            keyentry::typeText(QStringLiteral("pw 1"));
            keyentry::press(Qt::Key_Tab);
            keyentry::typeText(QStringLiteral("pw 1"));
            if (save)
                f.btnOk->click();
            else
                keyentry::press(Qt::Key_Escape);
            return d.result();
        };
    };
    {
        // The block removes this callback before the next one is set for the same dialog class.
        ScopedDialogAnswerer left(QStringLiteral("TUserForm"), enterUser(QStringLiteral("temp"), false));
        manager.btnNewUser->click();
        ASSERT_EQ(left.count(), 1);
    }
    // A row still in edit here would be posted along with the next user.
    EXPECT_FALSE(manager.dm->cdsUsers.IsEditing());
    EXPECT_FALSE(manager.dm->cdsUsers.Locate(QStringLiteral("USERID"), QStringLiteral("TEMP")));
    {
        ScopedDialogAnswerer saved(QStringLiteral("TUserForm"), enterUser(QStringLiteral("clerk"), true));
        manager.btnNewUser->click();
        ASSERT_EQ(saved.count(), 1);
    }
    // Asks for both IDs, so a TEMP row saved along with CLERK would make the text longer than the
    // single name expected.
    EXPECT_EQ(scalarOn(companyCode, QStringLiteral("SELECT LIST(TRIM(USERID), ' ') FROM USERS WHERE USERID "
                                                   "IN ('TEMP', 'CLERK')"))
                  .toString(),
              QStringLiteral("CLERK"));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

// "Print": every grant of the packages with grants under the company's name and the title, "Yes" for all
// the administrator group holds and "No" only for a 0; then, on pages of their own, the members of those
// packages' groups.
TEST_F(UserManager, PrintShowsTheGrantsAndThenTheMembersOnAPageOfTheirOwn) {
    addUser(companyCode, QStringLiteral("CLERK"), QStringLiteral("clerk pw"), QStringLiteral("CLERKS"),
            {QStringLiteral("AC")});
    addUser(companyCode, QStringLiteral("STOREMAN"), QStringLiteral("store pw"), QStringLiteral("STORE"),
            {QStringLiteral("IV")});
    ASSERT_TRUE(signIn());
    ScopedMessageAnswerer messages;
    // Emptied after the sign-in, so the report has just the three rows inserted below to show.
    execOn(companyCode, QStringLiteral("DELETE FROM RIGHTS"));
    // After the form number come add, edit, delete, print and view. The administrator's row is all
    // 0 in the four printed rights, and one clerk's row has a NULL for delete, the two cases where
    // the report must not simply print the stored value.
    const char *grants[] = {"'AC', 'ADMINISTRATOR', 101, 0, 0, 0, 0, 1",
                            "'AC', 'CLERKS', 101, 1, 0, NULL, 0, 1", "'AC', 'CLERKS', 309, 0, 1, 0, 1, 1"};
    for (const char *g : grants)
        execOn(companyCode, QStringLiteral("INSERT INTO RIGHTS (PKGCODE, GROUPID, FORMNO, CANADD, CANEDIT, "
                                           "CANDELETE, CANPRINT, CANVIEW) VALUES (%1)")
                                .arg(QLatin1String(g)));
    // The description is read from the module table, so the expected lines hold whatever the
    // screens are called there.
    const auto screen = [this](int formNo) {
        return scalarOn(companyCode,
                        QStringLiteral("SELECT FORMDESCRIPTION FROM MODULES WHERE PKGCODE = 'AC' "
                                       "AND FORMNO = %1")
                            .arg(formNo))
            .toString()
            .trimmed();
    };
    const QString company =
        scalarOn(companyCode, QStringLiteral("SELECT COMPANY_NAME FROM COMPANY")).toString();
    QStringList pages;
    {
        TUMForm manager;
        // The manager itself is not shown in this test, so isVisible would be false for its
        // button; isVisibleTo asks whether the button would show with its window.
        ASSERT_TRUE(manager.btnPrint->isVisibleTo(&manager));
        ScopedDialogAnswerer preview(QStringLiteral("TReportPreviewModal"), [&pages](QDialog &d) {
            // The text is copied out while the dialog is alive, as the preview goes away with it
            // and the checks come later.
            if (auto *p = d.findChild<ReportPreview *>())
                for (int i = 0; i < p->pageCount(); ++i) pages << p->rendered().pageText(i);
            d.resize(1366, 768);
            d.show();
            picture(d, QStringLiteral("user_rights_report.png"));
            d.reject();
            return d.result();
        });
        manager.btnPrint->click();
        ASSERT_EQ(preview.count(), 1);
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    // One page of grants and one of members; a members list that followed on the first page would
    // give a single page.
    ASSERT_EQ(pages.size(), 2) << pages.join(QStringLiteral("\n----\n")).toStdString();
    QStringList rights = pages[0].split(QLatin1Char('\n'));
    ASSERT_GE(rights.size(), 6) << pages[0].toStdString();
    EXPECT_EQ(rights.first(), company);
    EXPECT_TRUE(rights.contains(QStringLiteral("Molvo User Rights"))) << pages[0].toStdString();
    EXPECT_TRUE(rights.contains(
        QStringLiteral("Module Group Menu Group Description Can Add Can Edit Can Delete Can Print")))
        << pages[0].toStdString();
    // Traced from the inserted rows: the administrator's 0, 0, 0, 0 prints as four times Yes; the
    // clerks' 1, 0, NULL, 0 on form 101 as Yes No Yes No; their 0, 1, 0, 1 on form 309 as No Yes
    // No Yes. The view right has no column of its own.
    const QStringList expected = {
        QStringLiteral("Accounts ADMINISTRATOR Master %1 Yes Yes Yes Yes").arg(screen(101)),
        QStringLiteral("Accounts CLERKS Master %1 Yes No Yes No").arg(screen(101)),
        QStringLiteral("Accounts CLERKS Reports %1 No Yes No Yes").arg(screen(309))};
    // indexOf gives -1 when the line is missing, so this is checked before mid takes three lines
    // from there. Taking them together also proves their order and that nothing stands between
    // them.
    const int first = int(rights.indexOf(expected.first()));
    ASSERT_GE(first, 0) << pages[0].toStdString();
    EXPECT_EQ(rights.mid(first, 3), expected) << pages[0].toStdString();
    EXPECT_TRUE(rights.last().endsWith(QStringLiteral(" 1 of 2"))) << rights.last().toStdString();
    // The members of the package with grants only: the inventory's storeman is not among them.
    const QStringList members = pages[1].split(QLatin1Char('\n'));
    EXPECT_EQ(members.first(), QStringLiteral("Group Members")) << pages[1].toStdString();
    EXPECT_TRUE(members.contains(QStringLiteral("Module Group User ID User Name"))) << pages[1].toStdString();
    EXPECT_TRUE(members.contains(QStringLiteral("Accounts CLERKS CLERK CLERK"))) << pages[1].toStdString();
    EXPECT_FALSE(pages[1].contains(QStringLiteral("STOREMAN"))) << pages[1].toStdString();
}

// One user is edited three times with the same manager: saved untouched, refused for a mismatch,
// then saved with a new password. The mail password is not touched in any pass and still has to
// end up encrypted.
TEST_F(UserManager, EditingKeepsOrReplacesThePasswordAndStoresTheMailPasswordEncrypted) {
    ASSERT_TRUE(signIn());
    // DecryptSecret is given no key at the end of the test, so the key has to stand in the shared
    // settings before the editor saves.
    LoginSettings.SecretKey = QStringLiteral("a key of this installation");
    LoginSettings.Loaded = true;
    addUser(companyCode, QStringLiteral("CLERK"), QStringLiteral("clerk pw"), QStringLiteral("CLERKS"),
            {QStringLiteral("AC")});
    // Puts a mail password into the row as plain text, the state that saving has to convert.
    execOn(companyCode,
           QStringLiteral("UPDATE USERS SET LOGONPASSWORD = 'old plain' WHERE USERID = 'CLERK'"));
    ScopedMessageAnswerer messages;
    TUMForm manager;
    // The row was written by SQL, so the users are read again and the editor starts from what is
    // stored now.
    manager.dm->Users.Reopen();
    ASSERT_TRUE(manager.dm->cdsUsers.Locate(QStringLiteral("USERID"), QStringLiteral("CLERK")));
    const QString before =
        scalarOn(companyCode, QStringLiteral("SELECT UPASSWORD FROM USERS WHERE USERID = 'CLERK'"))
            .toString();
    // The two texts put into the password boxes and the message that pressing OK must bring.
    struct Case {
        const char *password, *confirmation;
        const char *expectedMessage;  // empty: saved
    };
    const Case cases[] = {
        {"****************", "****************", ""},  // untouched boxes keep the password
        {"new pw", "other", "Password mismatch. Please enter again."},
        {"new pw", "new pw", ""},
    };
    for (const Case &c : cases) {
        messages.clear();
        ScopedDialogAnswerer user(QStringLiteral("TUserForm"), [&c](QDialog &d) {
            auto &f = static_cast<TUserForm &>(d);
            // The boxes open with the placeholder, not with anything stored. Finding it again in
            // later passes shows that an earlier entry does not linger.
            EXPECT_EQ(f.edtPassword->text(), PasswordPlaceholder);
            EXPECT_EQ(f.edtMailPassword->text(), PasswordPlaceholder);
            f.edtPassword->setText(QLatin1String(c.password));
            f.edtConfirm->setText(QLatin1String(c.confirmation));
            f.btnOk->click();
            // A mismatch leaves the editor open after OK, and the test would wait on the dialog
            // for good, so it is closed by Cancel.
            if (f.isVisible() || d.result() != QDialog::Accepted)
                f.btnCancel->click();
            return d.result();
        });
        manager.btnEditUser->click();
        EXPECT_EQ(messages.texts().join(QLatin1Char('|')), QLatin1String(c.expectedMessage)) << c.password;
    }
    const QString after =
        scalarOn(companyCode, QStringLiteral("SELECT UPASSWORD FROM USERS WHERE USERID = 'CLERK'"))
            .toString();
    // The new text must differ and also verify against "new pw"; a difference alone would be met
    // by a damaged value too.
    EXPECT_NE(after, before);
    EXPECT_TRUE(VerifyUserPassword(QStringLiteral("new pw"), after));
    const QString mail =
        scalarOn(companyCode, QStringLiteral("SELECT LOGONPASSWORD FROM USERS WHERE USERID = 'CLERK'"))
            .toString();
    EXPECT_TRUE(IsEncryptedSecret(mail)) << mail.toStdString();
    // Decrypting has to give back the old text, which shows that the mail box's placeholder was
    // not itself stored as the password.
    EXPECT_EQ(DecryptSecret(mail), QStringLiteral("old plain"));
}

// The mail server port is typed whole into the user's SMTP settings: a high port is kept as typed and read
// back, one outside 1..65535 is refused by name and the editor stays on it.
TEST_F(UserManager, TheMailServerPortKeepsAHighPortAndRefusesOneOutOfRange) {
    ASSERT_TRUE(signIn());
    addUser(companyCode, QStringLiteral("CLERK"), QStringLiteral("clerk pw"), QStringLiteral("CLERKS"),
            {QStringLiteral("AC")});
    ScopedMessageAnswerer messages;
    TUMForm manager;
    manager.dm->Users.Reopen();
    ASSERT_TRUE(manager.dm->cdsUsers.Locate(QStringLiteral("USERID"), QStringLiteral("CLERK")));
    const QString stored = QStringLiteral("SELECT MAILSERVER_PORT FROM USERS WHERE USERID = 'CLERK'");
    struct Case {
        const char *typed;
        const char *message;  // empty: saved
    };
    // 50025 lies above 32767, so a signed 16-bit number would turn it into 50025 - 65536 = -15511.
    // 0 is just below the allowed range, and 70000 is above 65535. The good port comes first
    // because the refused ones must leave it in place.
    const Case cases[] = {{"50025", ""},
                          {"0", "The mail server port must be a number from 1 to 65535."},
                          {"70000", "The mail server port must be a number from 1 to 65535."}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        // Set inside the callback and checked after the dialog has closed, so it lives outside and
        // is captured by reference.
        bool stayedOnPort = false;
        ScopedDialogAnswerer user(QStringLiteral("TUserForm"), [&](QDialog &d) {
            auto &f = static_cast<TUserForm &>(d);
            d.show();
            d.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            // The port field is on the second page, and a field on a hidden page cannot take the
            // focus.
            f.pages->setCurrentIndex(1);
            // The choices are plain radio buttons inside the group, so the right one is found by
            // its caption.
            const auto smtp = f.rgMailClient->findChildren<QRadioButton *>();
            auto via = std::find_if(smtp.begin(), smtp.end(),
                                    [](QRadioButton *b) { return b->text() == QLatin1String("Via SMTP"); });
            // The callback returns a value, so ASSERT, which returns nothing, cannot be used in
            // it. The failure is noted and the dialog is still closed, so that the test can go on.
            if (via == smtp.end()) {
                ADD_FAILURE() << "no Via SMTP choice";
                f.btnCancel->click();
                return d.result();
            }
            (*via)->click();
            f.edtPort->setFocus();
            // Selects the old port so that typing replaces it; otherwise the new digits would join
            // the 50025 saved in the first pass.
            keyentry::press(Qt::Key_A, Qt::ControlModifier);
            keyentry::typeText(QLatin1String(c.typed));
            f.btnOk->click();
            // Read before Cancel, because closing the dialog takes the focus from the field.
            stayedOnPort = f.isVisible() && f.edtPort->hasFocus();
            if (f.isVisible())
                f.btnCancel->click();
            return d.result();
        });
        manager.btnEditUser->click();
        ASSERT_EQ(user.count(), 1);
        EXPECT_EQ(messages.texts().join(QLatin1Char('|')), QLatin1String(c.message));
        // The editor has to stay on the port exactly in the cases that expect a message; an
        // accepted port closes it.
        EXPECT_EQ(stayedOnPort, *c.message != '\0');
        // Holds after each pass: the first stores 50025, and the refused 0 and 70000 must not
        // replace it.
        EXPECT_EQ(scalarOn(companyCode, stored).toInt(), 50025);
    }
    // Read again through the manager's own dataset, since the SQL above shows the stored number
    // but not that the program's field brings it back whole.
    manager.dm->Users.Reopen();
    ASSERT_TRUE(manager.dm->cdsUsers.Locate(QStringLiteral("USERID"), QStringLiteral("CLERK")));
    EXPECT_EQ(manager.dm->cdsUsers.FieldByName(QStringLiteral("MAILSERVER_PORT")).AsInteger(), 50025);
}
