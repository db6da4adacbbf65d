// The password prompt's keys and the maintenance launcher's buttons per edition.
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalDialog.h"
#include "shell/DataVerification.h"
#include "shell/PasswordDlg.h"
#include "shell/SystemSettings.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LoginDat.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// Each case runs the prompt once through AskPassword and compares the string it hands back. Return
// with "abc" typed yields "abc", while Return on an empty field and Escape after typing "abc" both
// yield an empty string.
TEST(PasswordPrompt, EnterAcceptsTextAndCancelsWhenEmpty) {
    struct Case {
        QString typed;
        int key;
        QString received;
    };
    for (const Case &c : {Case{QStringLiteral("abc"), Qt::Key_Return, QStringLiteral("abc")},
                          Case{QString(), Qt::Key_Return, QString()},
                          Case{QStringLiteral("abc"), Qt::Key_Escape, QString()}}) {
        // The answerer must be in place before AskPassword is called, because the lambda is what
        // fills in and ends the dialog; it captures the case by reference and returns the form's
        // own result.
        ScopedDialogAnswerer answer(QStringLiteral("TPasswordDlgForm"), [&c](QDialog &d) {
            auto &p = static_cast<TPasswordDlgForm &>(d);
            p.show();
            p.edtPassword->setFocus();
            p.edtPassword->setText(c.typed);
            // The key goes to the form itself, not to the edit field, so the form's key handling
            // is what gets tested.
            QTest::keyClick(&p, Qt::Key(c.key));
            return p.result();
        });
        // A non-empty start value proves that AskPassword overwrites the string even on cancel: if
        // it left the text untouched, the two empty cases would see "stale" and fail.
        QString text = QStringLiteral("stale");
        AskPassword(text);
        EXPECT_EQ(text, c.received) << c.typed.toStdString() << " " << c.key;
    }
}

TEST(MaintenanceLauncher, ButtonsOfTheEditionAndTheBalanceUpdateItOpens) {
    // CurrentProgCode is global, so it is put back at the end for the tests that follow in the
    // same process.
    const QString saved = CurrentProgCode;
    CurrentProgCode = QStringLiteral("MOLVOI");
    TDataVerificationForm f;
    // The form is never shown, so isVisible() would be false for all three groups; isHidden()
    // tells the explicitly hidden ones apart.
    EXPECT_FALSE(f.IVLayoutGroup->isHidden());
    EXPECT_TRUE(f.RELayoutGroup->isHidden());
    EXPECT_TRUE(f.SPLayoutGroup->isHidden());
    QStringList opened;
    OpenBalanceUpdateHandler = [&opened](const QString &package, QWidget *, int formNo) {
        opened << package + QString::number(formNo);
    };
    f.btnAcData->click();
    f.btnIvData->click();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("AC513"), QStringLiteral("IV513")}));
    // The handler holds a reference to the local list, so it must be cleared before that list goes
    // out of scope.
    OpenBalanceUpdateHandler = nullptr;
    CurrentProgCode = saved;
}

// The company-list editor: codes and names are typed in upper case, and Enter at the end of a field only
// ends its entry (no button of the editor is pressed: "&New" would drop the row being typed).
TEST(CompanyListEditor, EnterEndsTheFieldAndKeepsTheRowBeingTyped) {
    DataSet list;
    CreateCompanyList(list);
    TCompSetupForm form(list);
    form.show();
    form.activateWindow();
    // Keyboard focus needs an active window, so the test stops here if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.btnNew->click();
    for (auto [editor, text] : {std::pair{form.edtCode, "abc"}, std::pair{form.edtName, "abc trading"}}) {
        editor->setFocus();
        QTest::keyClicks(editor, QLatin1String(text));
        QTest::keyClick(editor, Qt::Key_Return);
    }
    EXPECT_TRUE(form.isVisible());
    // Still being in Insert shows that Return neither posted nor cancelled the row.
    EXPECT_EQ(list.State(), DataSetState::Insert);
    EXPECT_EQ(list.FieldByName(QStringLiteral("COMPANY_CODE")).AsString(), QStringLiteral("ABC"));
    EXPECT_EQ(list.FieldByName(QStringLiteral("COMPANY_NAME")).AsString(), QStringLiteral("ABC TRADING"));
    QTest::keyClick(&form, Qt::Key_Escape);  // closes and drops the unsaved row
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(list.State(), DataSetState::Browse);
    EXPECT_EQ(list.RecordCount(), 0);
}

// The "Browse" page's navigator moves through the list the editor works on.
TEST(CompanyListEditor, TheBrowsePageNavigatesTheList) {
    DataSet list;
    CreateCompanyList(list);
    for (const char *code : {"AAA", "BBB"}) {
        list.Append();
        list.FieldByName(QStringLiteral("COMPANY_CODE")).SetAsString(QLatin1String(code));
        list.Post();
    }
    TCompSetupForm form(list);
    form.show();
    ASSERT_TRUE(form.navCompanies);
    // isVisibleTo() asks only about visibility relative to the grid's parent, so the check holds
    // even when that page is not the one in front.
    EXPECT_TRUE(form.navCompanies->isVisibleTo(form.grdCompanies->parentWidget()));
    form.navCompanies->firstButton()->click();
    EXPECT_EQ(list.FieldByName(QStringLiteral("COMPANY_CODE")).AsString(), QStringLiteral("AAA"));
    // The previous click left the list on AAA, so reading BBB next proves that this button moved
    // it.
    form.navCompanies->lastButton()->click();
    EXPECT_EQ(list.FieldByName(QStringLiteral("COMPANY_CODE")).AsString(), QStringLiteral("BBB"));
}
