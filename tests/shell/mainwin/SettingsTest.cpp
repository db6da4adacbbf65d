// The accounts settings screen and the company details on a real company database: options saved and read
// back by the session, the cloud secret kept encrypted, period locks and the extension of the last year,
// the company's name carried into the company list.
#include "tests/support/KeyEntry.h"
#include "tests/support/session/MainWindowEnv.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/AccountsCoreScreens.h"
#include "accounts/core/ui/SetupForm.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "shell/SessionOptions.h"
#include "shell/core/Errors.h"
#include "shell/core/LoginDat.h"
#include "shell/core/Secrets.h"
#include "shell/core/SessionState.h"
#include "shell/core/StoredSecrets.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

// Fixture for both screens. The accounts settings form comes from open() and is shared through
// form, while tests of the company details build their own TEditCompanyForm on the stack. Each
// test signs in before it makes a form.
class Settings : public MainWindowTest {
protected:
    // Shows the form and runs the pending events, so the controls are ready before a test touches
    // them. Rows a test needs in a known state are changed before this call.
    void open() {
        form = std::make_unique<TSetupForm>();
        form->show();
        QApplication::processEvents();
    }
    // Finds a control by both object name and type. A miss is only recorded as a failure, because
    // the fatal ASSERT macros cannot be used in a function that returns a value; the null pointer
    // then goes back to the caller.
    template <class W>
    W *child(const char *name) {
        W *w = form->findChild<W *>(QLatin1String(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    // Reads the stored value with a query of its own, so a test compares the database and not what
    // the form shows. The column name is put straight into the SQL and there is no WHERE, so it
    // suits a literal name and a COMPANY table of one row.
    QString company(const char *column) {
        return scalarOn(companyCode, QStringLiteral("SELECT %1 FROM COMPANY").arg(QLatin1String(column)))
            .toString();
    }
    // Null until open() has run; child() dereferences it without a check.
    std::unique_ptr<TSetupForm> form;
};

}  // namespace

TEST_F(Settings, CompanyOptionsAreSavedAndReadBackByTheSession) {
    ASSERT_TRUE(signIn());
    LoginSettings.SecretKey = QStringLiteral("a key of this installation");
    LoginSettings.Loaded = true;
    ScopedMessageAnswerer messages;
    // A known start: from 'N' one click on the check box must give 'Y', and from NULL the typed
    // text is the whole caption.
    execOn(companyCode, QStringLiteral("UPDATE COMPANY SET MULTIPLE_CURRENCY = 'N', REG1CAPTION = NULL"));
    // The UPDATE went past the session, so its globals are refreshed by hand. With
    // MultiCurrencyEnabled proved false here, the true expected later has to come from the save.
    RefreshCompanyOptions();
    ASSERT_FALSE(MultiCurrencyEnabled);
    open();
    child<DBCheckBox>("chkMULTIPLE_CURRENCY")->click();
    auto *caption = child<DBTextEdit>("edtREG1CAPTION");
    caption->setFocus();
    QTest::keyClicks(caption, QStringLiteral("GST No"));
    QTest::keyClicks(form->edtCloudSecret, QStringLiteral("s3cret"));
    // click() does nothing on a disabled button, so this check tells edits that did not enable
    // Save apart from a save that failed.
    EXPECT_TRUE(form->btnCompanySave->isEnabled());
    form->btnCompanySave->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(company("MULTIPLE_CURRENCY"), QStringLiteral("Y"));
    // The test does not call RefreshCompanyOptions again: saving must itself bring the new options
    // into the session.
    EXPECT_TRUE(MultiCurrencyEnabled);
    EXPECT_EQ(Reg1Caption, QStringLiteral("GST No"));
    const QString secret = company("CLOUD_SECRET");
    // Two checks together: the stored text is recognised as encrypted, and it decrypts to exactly
    // what was typed.
    EXPECT_TRUE(IsEncryptedSecret(secret)) << secret.toStdString();
    EXPECT_EQ(DecryptSecret(secret), QStringLiteral("s3cret"));
    EXPECT_EQ(form->edtCloudSecret->text(), QStringLiteral("****************"));
    // The standard reconciliation stays the one the menu offers.
    EXPECT_EQ(scalarOn(companyCode,
                       QStringLiteral("SELECT SHOWITEM FROM MODULES WHERE PKGCODE = 'AC' AND FORMNO = 418"))
                  .toInt(),
              0);
}

TEST_F(Settings, LockedPeriodsCloseTheYearAndTheLastYearExtends) {
    ASSERT_TRUE(signIn());
    ScopedMessageAnswerer messages;
    open();
    // This test drives the form's data object directly, without the buttons, so each step can be
    // checked before and after SavePeriods.
    TCompanySetupData &d = form->data;
    ASSERT_EQ(d.Periods.cds.RecordCount(), 12);
    d.LockAll(true);
    d.SavePeriods();
    EXPECT_EQ(
        scalarOn(companyCode, QStringLiteral("SELECT STATUS FROM FINYEAR WHERE FIN_YR_CODE = 1")).toString(),
        QStringLiteral("C"));
    // Unlocking one period opens the year again.
    ASSERT_TRUE(d.Periods.cds.Locate(QStringLiteral("PERIOD"), 3));
    // Edit and the field change act on the current record, which is why the Locate before them is
    // an ASSERT. No Post follows, so SavePeriods has to take in the open edit.
    d.Periods.cds.Edit();
    d.Periods.cds.FieldByName(QStringLiteral("CLOSED")).SetAsInteger(0);
    d.SavePeriods();
    EXPECT_EQ(
        scalarOn(companyCode, QStringLiteral("SELECT STATUS FROM FINYEAR WHERE FIN_YR_CODE = 1")).toString(),
        QStringLiteral("O"));

    // December 2026 to March 2027: fifteen unlocked periods, written only by Save.
    EXPECT_EQ(CountMonths(QDate(2026, 1, 1), QDate(2027, 3, 31)), 15);
    // Twelve months of 2026 and three of 2027 make 15. Only period 3 was open before this, so the
    // count of 15 with CLOSED = 0 also proves that the extension unlocks the eleven closed ones.
    d.ExtendPeriod(3, 2027);
    EXPECT_EQ(
        scalarOn(companyCode, QStringLiteral("SELECT COUNT(*) FROM PERIODS WHERE FIN_YR_CODE = 1")).toInt(),
        12);
    d.SavePeriods();
    EXPECT_EQ(scalarOn(companyCode,
                       QStringLiteral("SELECT COUNT(*) FROM PERIODS WHERE FIN_YR_CODE = 1 AND CLOSED = 0"))
                  .toInt(),
              15);
    EXPECT_EQ(scalarOn(companyCode,
                       QStringLiteral("SELECT END_MONTH || '/' || END_YEAR || '/' || PERIODS FROM FINYEAR "
                                      "WHERE FIN_YR_CODE = 1"))
                  .toString(),
              QStringLiteral("3/2027/15"));
    // Period 1 is January 2026, so period 14 is February 2027, a short month outside a leap year;
    // a fixed month length would show up here.
    EXPECT_EQ(scalarOn(companyCode,
                       QStringLiteral("SELECT CAST(END_DATE AS DATE) FROM PERIODS WHERE FIN_YR_CODE = 1 AND "
                                      "PERIOD = 14"))
                  .toDate(),
              QDate(2027, 2, 28));
    // An end before the latest voucher's month is refused.
    EXPECT_THROW(d.ExtendPeriod(12, 2025), InitError);
    // The refusal above arrives as an exception, so even that must leave no message behind.
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(Settings, RenamingTheCompanyRenamesItInTheCompanyList) {
    ASSERT_TRUE(signIn());
    ScopedMessageAnswerer messages;
    TEditCompanyForm details;
    details.show();
    QApplication::processEvents();
    EXPECT_EQ(TEditCompanyForm::BusinessNumberCaption(QStringLiteral("EUR")), QStringLiteral("Reg No."));
    EXPECT_EQ(TEditCompanyForm::BusinessNumberCaption(QStringLiteral("AUD")), QStringLiteral("ABN"));
    details.activateWindow();
    // Without an active window there is no focus widget to examine, and the key shortcuts need one
    // too.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&details));
    // Edit by its key puts the keyboard on the name, the first field that takes typing, its text chosen.
    QTest::keyClick(details.windowHandle(), Qt::Key_E, Qt::AltModifier);
    QTest::qWait(250);
    auto *name = details.findChild<DBTextEdit *>(QStringLiteral("edtCOMPANY_NAME"));
    ASSERT_TRUE(name);
    ASSERT_TRUE(name->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == name)
        << keyentry::focusedField(nullptr).toStdString();
    keyentry::typeText(QStringLiteral("Renamed Trading"));
    // The code and the base currency stay shown only, in the entry as before it.
    for (const char *shown : {"edtCOMPANY_CODE", "edtBC_CODE"}) {
        auto *edit = details.findChild<DBTextEdit *>(QLatin1String(shown));
        ASSERT_TRUE(edit) << shown;
        EXPECT_TRUE(edit->isReadOnly()) << shown;
    }
    // Alt+S saves from the keyboard, while the entry begun by Alt+E is still open.
    QTest::keyClick(details.windowHandle(), Qt::Key_S, Qt::AltModifier);
    QTest::qWait(250);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalarOn(companyCode, QStringLiteral("SELECT COMPANY_NAME FROM COMPANY")).toString(),
              QStringLiteral("Renamed Trading"));
    // The company list is loaded afresh after the save, separately from the COMPANY row checked
    // above.
    DataSet list;
    ASSERT_TRUE(LoadCompanyList(list));
    ASSERT_TRUE(list.Locate(QStringLiteral("COMPANY_CODE"), companyCode));
    EXPECT_EQ(list.FieldByName(QStringLiteral("COMPANY_NAME")).AsString(), QStringLiteral("Renamed Trading"));
}

// The default branch is one of the company's branches, picked by typing part of its name.
TEST_F(Settings, TheDefaultBranchIsChosenFromTheBranches) {
    ASSERT_TRUE(signIn());
    ScopedMessageAnswerer messages;
    // The table is emptied and filled before the form is built, so the choices offered are exactly
    // these two.
    execOn(companyCode, QStringLiteral("DELETE FROM BRANCH"));
    execOn(companyCode,
           QStringLiteral("INSERT INTO BRANCH (BRANCH_CODE, BRANCH_NAME) VALUES ('DXB', 'Dubai')"));
    execOn(companyCode,
           QStringLiteral("INSERT INTO BRANCH (BRANCH_CODE, BRANCH_NAME) VALUES ('AUH', 'Abu Dhabi')"));
    TEditCompanyForm details;
    details.show();
    QApplication::processEvents();
    DBLookupCombo *branch = details.lcbBranch;
    ASSERT_TRUE(branch);
    QStringList offered;
    for (int i = 0; i < branch->count(); ++i) offered << branch->itemText(i);
    // Dubai was inserted first, so this order shows sorting by name. Each row reads name, then
    // code.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Abu Dhabi  |  AUH"), QStringLiteral("Dubai  |  DXB")}));
    details.btnEdit->click();
    details.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&details));
    branch->setFocus();
    // The focus window is asked for again at each key, since the open rows can take the keyboard
    // from the form. "du" already rules out Abu Dhabi.
    for (const QChar ch : QStringLiteral("dub"))
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWindow(),
                            Qt::Key(QTest::asciiToKey(ch.toLatin1())), QString(ch), Qt::NoModifier);
    QTest::keyClick(QApplication::focusWindow(), Qt::Key_Return);
    // The window system gives the window back its focus when the rows close; the offscreen platform does not.
    details.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&details));
    // Tab leaves the field before Save, because click() called from code does not move the focus.
    QTest::keyClick(details.windowHandle(), Qt::Key_Tab);
    details.btnSave->click();
    details.resize(1366, 768);
    picture(details, QStringLiteral("company_details_default_branch.png"));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalarOn(companyCode, QStringLiteral("SELECT BRANCH_CODE FROM COMPANY")).toString(),
              QStringLiteral("DXB"));
    // The closed box shows the name alone, without the code that the rows carry.
    EXPECT_EQ(branch->currentText(), QStringLiteral("Dubai"));
}

// Tools > Menu Settings opens the accounts settings on their side-menu page; there, as on the
// Transaction Control page, the point of sale made Active and saved is on the ribbon at once.
TEST_F(Settings, MenuSettingsAndAnActiveCodeOnTheSystemSettings) {
    RegisterAccountsCoreScreens();
    ASSERT_TRUE(signIn());
    ScopedMessageAnswerer messages;
    main->dxBarBtnMenuSettings->trigger();
    // The main window made this screen, so form is still null here and child() cannot be used.
    auto *settings = dynamic_cast<TSetupForm *>(main->ActiveScreen());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->pages->tabText(settings->pages->currentIndex()),
              QStringLiteral("Side Menu Settings"));
    EXPECT_EQ(main->TabCaption(main->cxPgMain->currentIndex()), QStringLiteral("Menu Settings"));

    settings->pages->setCurrentIndex(0);
    DataGrid *rows = settings->grdTranCtrl;
    // Stays -1 when no row has code 22, and the ASSERT then stops the test. cellText wants a
    // record number, hence recNoAt(r), while the selection below wants the model row.
    int row = -1;
    for (int r = 0; r < rows->model()->rowCount() && row < 0; ++r)
        if (rows->cellText(rows->model()->recNoAt(r), QStringLiteral("TRAN_CODE")) == QLatin1String("22"))
            row = r;
    ASSERT_GE(row, 0);
    // The check box works on the current record, so the row is chosen before the click.
    rows->view()->setCurrentIndex(rows->model()->index(row, 0));
    // Absent before the save, so the item found afterwards was added by it, with no new sign-in.
    EXPECT_EQ(main->MenuItemOfTag(-220205022), nullptr);
    settings->findChild<DBCheckBox *>(QStringLiteral("chkENABLED"))->click();
    settings->btnTranSave->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(
        scalarOn(companyCode,
                 QStringLiteral("SELECT SHOWITEM FROM MODULES WHERE PKGCODE = 'IV' AND FORMNO = 20205022"))
            .toInt(),
        1);
    ASSERT_TRUE(main->MenuItemOfTag(-220205022));
    EXPECT_TRUE(main->MenuItemOfTag(-220205022)->isVisible());
}
