/*
 * Readies the globals that the inventory screens read, and drives the screens by their widgets.
 * SetUp follows the base fixture's: it registers the screens, gives the search form its
 * connection, creates a login form with full rights and sends errors raised inside events to a
 * message box. Tests then open a form, held in screen, and use type and choose, which process
 * pending events so that the effects are in place on return. TearDown goes backwards, with the
 * screen destroyed before the login form and the data modules.
 */
#include "MastersFixture.h"

#include "accounts/core/ui/SearchEx.h"
#include "inventory/core/ui/I_BaseTransForm.h"
#include "inventory/core/ui/InventoryScreens.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiErrors.h"
#include "shell/UMPassword.h"
#include "shell/core/DataChain.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/SessionState.h"

#include <QDir>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

void MastersTest::SetUp() {
    IvModuleTest::SetUp();
    // A failed ASSERT in the base leaves only the base's SetUp, so it is asked for here before its
    // data is used.
    if (HasFatalFailure())
        return;
    RegisterInventoryScreens();
    TSearchExForm::AcctConnection = &AcctDataConnection();
    TSearchExForm::BaseCurrencyDecimals = 2;
    // The administrator: every right, costs shown; the screens ask the login form's rights.
    loginForm = std::make_unique<TPasswordForm>();
    PasswordForm = loginForm.get();
    CurrentUserID = QStringLiteral("DBA");
    CanAdd = CanEdit = CanDelete = CanPrint = CanView = true;
    IsAdminUser = true;
    // As the program entry shows a refusal raised inside an editor's own event.
    setUiErrorReporter([](const QString &m) {
        // An empty message shows no box.
        if (!m.isEmpty())
            MessageDlg(m, mtError, mbOK);
    });
}

void MastersTest::TearDown() {
    if (screen)
        screen->close();
    screen.reset();
    QApplication::processEvents();
    setUiErrorReporter(nullptr);
    loginForm.reset();
    IvModuleTest::TearDown();
}

void MastersTest::type(QWidget *editor, const QString &text) {
    editor->setFocus();
    QTest::keyClicks(editor, text);
    // Tab leaves the editor, as a user would, so that what is done on leaving it takes place.
    QTest::keyClick(editor, Qt::Key_Tab);
    QApplication::processEvents();
}

void MastersTest::choose(DBLookupCombo *lookup, const QVariant &key) {
    lookup->setFocus();
    lookup->setKeyValue(key);
    // Raised by hand, because the signal stands for a user's pick and the key was set from code.
    emit lookup->activated(lookup->currentIndex());
    QApplication::processEvents();
}

void MastersTest::deleteChargeDepartment(TI_BaseTransForm *form, DataSet &charges) {
    // Made where the test has not made them already.
    exec(
        QStringLiteral("UPDATE OR INSERT INTO DEPT (DEPTCODE, DEPTNAME) VALUES ('D2', 'Service') MATCHING "
                       "(DEPTCODE)"));
    exec(
        QStringLiteral("UPDATE OR INSERT INTO JOB_DEPT (DEPTCODE, JOB_NO, JOB_DESCRIPTION, STATUS) VALUES "
                       "('D2', 'J3', 'Pumps', 'O') MATCHING (JOB_NO)"));
    exec(
        QStringLiteral("UPDATE OR INSERT INTO I_CHARGES (CHARGEKEY, SAC_CODE, CHARGEDESC, SORP) VALUES (9, "
                       "'41010001', 'Delivery', 'S') MATCHING (CHARGEKEY)"));
    // The lookups are reopened to see the rows just written, before the charge refers to them.
    ReopenDataSet(dmAccounts->cdsDeptL);
    ReopenDataSet(lk().cdsChargesL);
    charges.Append();
    f(charges, "CHARGEKEY").SetAsInteger(9);
    f(charges, "AMOUNT").SetAsFloat(5);
    f(charges, "DEPTCODE").SetAsString(QStringLiteral("D2"));
    f(charges, "JOB_NO").SetAsString(QStringLiteral("J3"));
    charges.Post();
    form->cxpgTrans->setCurrentWidget(form->cxtbsChargesEntry);
    DataGrid *grid = form->cxgrdChargesEntry;
    bool found = false;
    for (int c = 0; c < grid->model()->columnCount() && !found; ++c)
        if (const GridColumn *col = grid->model()->columnAt(c);
            col && col->fieldName == QLatin1String("DEPTCODE")) {
            // RecNo counts from 1 and the model's rows from 0, so the first charge is row 0.
            grid->view()->setCurrentIndex(grid->model()->index(charges.RecNo() - 1, c));
            found = true;
        }
    ASSERT_TRUE(found);
    QTest::keyClick(grid->view(), Qt::Key_Delete);
    QApplication::processEvents();
}

void MastersTest::snap(QWidget *w, const QString &name) {
    // The variable names the folder; without it the pictures go to the temporary one.
    const QString folder = qEnvironmentVariable("MOLVO_SCREENSHOTS", QDir::tempPath());
    QDir().mkpath(folder);
    w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
