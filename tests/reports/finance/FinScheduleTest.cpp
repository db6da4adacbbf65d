// Financial schedules: the default schedules from the chart, the verification, the editor's rows and
// its save, on the fixture company.
#include "tests/reports/finance/FinanceFixture.h"

#include "reports/finance/FinSchedule.h"
#include "reports/finance/rules/FinScheduleData.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "platform/ui/ModalDialog.h"

using namespace fin;

namespace {

// Schedule 5 is the balance sheet and 6 the profit and loss account. The tests change a schedule
// in memory, save it, and load it again to see what was really stored.
class FinScheduleTest : public FinanceTest {
protected:
    // Every call reads in a transaction of its own, so it returns what has been committed and not
    // the changes still held in a schedule object or an editor.
    FinSchedule load(int key) {
        DbTransaction tr(db(), {DbIsolation::ReadCommitted, true});
        return LoadFinSchedule(tr, key);
    }
    // Gives either the groups as name, type and print order, such as "Income 1 1", or the
    // sub-groups as name and PLGROUP mark, such as "Profit & Loss Account Y".
    static QStringList names(const FinSchedule &s, bool subGroups) {
        QStringList out;
        for (const FinSchGroup &g : s.groups) {
            if (!subGroups)
                out << QStringLiteral("%1 %2 %3").arg(g.GROUPNAME, g.PL_BS_TYPE).arg(g.PRINTORDER);
            else
                for (const FinSchSubGroup &sg : g.subGroups)
                    out << sg.SUBGROUPNAME + QLatin1Char(' ') + sg.PLGROUP;
        }
        return out;
    }
};

TEST_F(FinScheduleTest, DefaultSchedulesFromTheChart) {
    FinSchedule pl = load(6);
    {
        DbTransaction tr(db());
        // The defaults are written into the schedule already loaded, so it keeps its key and can
        // be loaded again as 6.
        CreateDefaultFinSchedule(tr, pl);
        tr.commit();
    }
    const FinSchedule plSaved = load(6);
    EXPECT_EQ(names(plSaved, false), (QStringList{"Income 1 1", "Expenditure 2 2"}));
    // No sub-group is marked: the retained-earnings account is a balance-sheet group.
    for (const QString &n : names(plSaved, true))
        EXPECT_TRUE(n.endsWith(QLatin1String(" N"))) << n.toStdString();
    int rows = 0;
    for (const FinSchGroup &g : plSaved.groups)
        for (const FinSchSubGroup &sg : g.subGroups) rows += int(sg.accounts.size());
    DbTransaction tr(db(), {DbIsolation::ReadCommitted, true});
    // As many accounts as the chart has level-3 groups of type P, together with a verification
    // that finds none left out or taken twice, means that each group is placed once.
    EXPECT_EQ(rows, LoadLevel3Groups(tr, QStringLiteral("P")).size());
    EXPECT_EQ(VerifyFinSchedule(tr, plSaved), QStringLiteral("No errors found"));

    FinSchedule bs = load(5);
    DbTransaction w(db());
    CreateDefaultFinSchedule(w, bs);
    w.commit();
    const QStringList subs = names(load(5), true);
    EXPECT_TRUE(subs.contains(QStringLiteral("Profit & Loss Account Y"))) << subs.join('|').toStdString();
    // Exactly one sub-group of the balance sheet may carry the Y mark, the one that takes the
    // profit or loss.
    EXPECT_EQ(subs.filter(QStringLiteral(" Y")).size(), 1);
    // Level-1 group 3 is a "Below" group.
    for (const FinSchGroup &g : load(5).groups)
        if (g.GROUPNAME == QLatin1String("Equity")) {
            EXPECT_EQ(g.PL_BS_TYPE, QStringLiteral("2"));
        }
}

TEST_F(FinScheduleTest, VerificationNamesGroupsLeftOutAndAttachedTwice) {
    // The shipped balance-sheet schedule holds every balance-sheet group of the default chart, the tax
    // groups where the chart puts them: input tax with the current assets, output tax with the current
    // liabilities.
    {
        DbTransaction tr(db(), {DbIsolation::ReadCommitted, true});
        // The schedule is verified before anything is deleted, so the errors found further down
        // belong to the two rows taken out.
        EXPECT_EQ(VerifyFinSchedule(tr, load(5)), QStringLiteral("No errors found"));
        const FinSchedule shipped = load(5);
        QStringList current;
        for (const FinSchGroup &g : shipped.groups)
            for (const FinSchSubGroup &sg : g.subGroups)
                if (sg.SUBGROUPNAME.startsWith(QLatin1String("Current")))
                    for (const FinSchAcct &a : sg.accounts) current << sg.SUBGROUPNAME + ' ' + a.PARENT_CODE;
        for (const char *e : {"Current Assets 1206", "Current Assets 1207", "Current Liabilities 2104",
                              "Current Liabilities 2105"})
            EXPECT_TRUE(current.contains(QString::fromLatin1(e)))
                << e << ' ' << current.join('|').toStdString();
    }
    // One group is taken from the assets and one from the liabilities, so both must be reported in
    // a single run.
    exec(QStringLiteral("DELETE FROM FINSCHACCT WHERE FINSCHKEY = 5 AND PARENT_CODE IN ('1206', '2105')"));
    FinSchedule bs = load(5);
    DbTransaction tr(db(), {DbIsolation::ReadCommitted, true});
    const QString text = VerifyFinSchedule(tr, bs);
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("Following error(s) found:-\n1. Other Current Assets(1206) not selected\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("(2105) not selected")));
    // The heading and two numbered errors each end in a line break, which makes three; a further
    // error would raise the count.
    EXPECT_EQ(text.count(QLatin1Char('\n')), 3);
    // A code is refused only if the same sub-group already has it. 1201 stands elsewhere in the
    // schedule, so the first call adds it and the second returns false. Finding the same group in
    // two places is left to the verification.
    ASSERT_TRUE(AddFinSchAccount(bs.groups[1].subGroups[0], QStringLiteral("1201")));
    EXPECT_FALSE(AddFinSchAccount(bs.groups[1].subGroups[0], QStringLiteral("1201")));
    EXPECT_TRUE(VerifyFinSchedule(tr, bs).contains(QStringLiteral("Trade Debtors(1201) selected 2 times\n")));
    // The shipped profit-and-loss schedule's 5103 is no level-3 group and occurs once: not reported.
    EXPECT_EQ(VerifyFinSchedule(tr, load(6)), QStringLiteral("No errors found"));
}

TEST_F(FinScheduleTest, NewScheduleRowsAndSaving) {
    FinSchedule s;
    {
        DbTransaction tr(db());
        s = NewFinSchedule(tr);
        tr.commit();
    }
    // The shipped schedules have keys 5 and 6, so a new one must get a higher key and not
    // overwrite them.
    EXPECT_GT(s.FINSCHKEY, 6);
    EXPECT_EQ(s.PL_BS, QStringLiteral("B"));
    s.FINSCHDESC = QStringLiteral("Bank view");
    // The reference is the element inside the schedule itself, so what is set through it is what
    // SaveFinSchedule later writes. The same holds for the sub-group below.
    FinSchGroup &g = AddFinSchGroup(s);
    EXPECT_EQ(g.SLNO, 1);
    EXPECT_EQ(g.PL_BS_TYPE, QStringLiteral("1"));
    g.GROUPNAME = QStringLiteral("Cash");
    FinSchSubGroup &sg = AddFinSchSubGroup(g);
    EXPECT_EQ(sg.SUBSLNO, 1);
    EXPECT_EQ(sg.PLGROUP, QStringLiteral("N"));
    sg.SUBGROUPNAME = QStringLiteral("Money");
    // The codes are added out of numerical order on purpose of the check below: a list sorted by
    // code would not pass.
    for (const char *c : {"1202", "1203", "1201"}) AddFinSchAccount(sg, QString::fromLatin1(c));
    // The last account cannot go down, nor the first one up; both calls return false and leave the
    // order alone.
    EXPECT_FALSE(MoveFinSchAccount(sg, 2, true));
    EXPECT_FALSE(MoveFinSchAccount(sg, 0, false));
    // Moving the first one down turns 1202, 1203, 1201 into 1203, 1202, 1201. That is neither the
    // order of adding nor ascending, so the saved position must survive the round trip.
    ASSERT_TRUE(MoveFinSchAccount(sg, 0, true));
    {
        DbTransaction tr(db());
        SaveFinSchedule(tr, s);
        tr.commit();
    }
    const FinSchedule back = load(s.FINSCHKEY);
    ASSERT_EQ(back.groups.size(), 1);
    QStringList codes;
    for (const FinSchAcct &a : back.groups[0].subGroups[0].accounts) codes << a.PARENT_CODE;
    EXPECT_EQ(codes, (QStringList{"1203", "1202", "1201"}));
}

TEST_F(FinScheduleTest, EditorEditsSavesAndUndoes) {
    TFinScheduleForm form;
    form.show();
    // The editor opens on the balance sheet with its fields locked until Edit or New is pressed.
    EXPECT_EQ(form.schedule.FINSCHKEY, 5);
    EXPECT_FALSE(form.editing());
    EXPECT_TRUE(form.cxDBTextEdit1->isReadOnly());
    EXPECT_EQ(form.cxDBTreeList1->topLevelItemCount(), 3);

    // Deleting a group waits for Save: Undo brings it and its rows back.
    form.btnEdit->click();
    ASSERT_TRUE(form.editing());
    // Removing a group asks first; the answer must be ready before the click, because the question
    // waits for it.
    ScopedMessageAnswerer yes({mrOk});
    form.cxBtnGroupRemove->click();
    // The group is gone from the schedule in memory only, which is why Undo can restore all three
    // without having to write them back.
    EXPECT_EQ(form.schedule.groups.size(), 2);
    form.btnUndo->click();
    EXPECT_EQ(load(5).groups.size(), 3);
    EXPECT_EQ(form.schedule.groups.size(), 3);

    // A new profit-and-loss schedule with one group, one sub-group and two level-3 groups.
    form.btnNew->click();
    EXPECT_TRUE(form.cxRgPlBs->button(1)->isEnabled());
    form.cxRgPlBs->button(1)->click();
    form.cxDBTextEdit1->setText(QStringLiteral("Short P&L"));
    // In Qt setText does not emit textEdited, which stands for typing by the user. The signal is
    // sent by hand so that the form takes the text into its schedule.
    form.cxDBTextEdit1->textEdited(QStringLiteral("Short P&L"));
    form.cxBtnGroupAdd->click();
    form.cxDBTextEdit2->textEdited(QStringLiteral("Trading"));
    // Enter goes on to the next field.
    form.cxDBTextEdit2->setFocus();
    ASSERT_EQ(form.focusWidget(), form.cxDBTextEdit2);
    // The key press goes straight to the field, so the form's handling of Enter is tried without a
    // window having to be active.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form.cxDBTextEdit2, &enter);
    EXPECT_NE(form.focusWidget(), form.cxDBTextEdit2);
    form.cxBtnSubGroupAdd->click();
    form.cxDBButtonEdit1->textEdited(QStringLiteral("Sales"));
    // Accounts opens a modal dialog, so the steps taken in it are laid down before the button is
    // pressed. Row 0 is added twice and row 1 once, which must leave two accounts.
    ScopedDialogAnswerer pick(QStringLiteral("TFinScheduleAcctForm"), [](QDialog &d) {
        auto &f = static_cast<TFinScheduleAcctForm &>(d);
        f.cdsAclevel3Lkp->setCurrentRow(0);
        f.cxBtnAddAcGroup->click();
        f.cxBtnAddAcGroup->click();  // the same group once only
        f.cdsAclevel3Lkp->setCurrentRow(1);
        f.cxBtnAddAcGroup->click();
        return int(QDialog::Accepted);
    });
    form.cxBtnAccounts->click();
    ASSERT_EQ(form.schedule.groups[0].subGroups[0].accounts.size(), 2);
    // The key is noted before Save so that the stored schedule can be loaded directly, whatever
    // the form shows afterwards.
    const int key = form.schedule.FINSCHKEY;
    form.btnSave->click();
    EXPECT_FALSE(form.editing());
    const FinSchedule saved = load(key);
    EXPECT_EQ(saved.FINSCHDESC, QStringLiteral("Short P&L"));
    // The second button of the group stands for profit and loss and is stored as P; a new schedule
    // would otherwise be B.
    EXPECT_EQ(saved.PL_BS, QStringLiteral("P"));
    ASSERT_EQ(saved.groups.size(), 1);
    EXPECT_EQ(saved.groups[0].subGroups[0].accounts.size(), 2);
    EXPECT_EQ(form.cxDBCheckBox->text(), QStringLiteral("Direct Income/Expense"));
    form.cxBtnVerify->click();
    // Only two level-3 groups were attached, so the others of the chart are reported as not
    // selected.
    EXPECT_TRUE(form.cxMemo1->toPlainText().startsWith(QStringLiteral("Following error(s) found:-")));
    // The button works as a switch: the first click shows the result and turns the caption to
    // Done, the second returns to the schedule.
    EXPECT_EQ(form.cxBtnVerify->text(), QStringLiteral("Done"));
    form.cxBtnVerify->click();
    EXPECT_EQ(form.cxBtnVerify->text(), QStringLiteral("Verify Schedule"));
}

}  // namespace
