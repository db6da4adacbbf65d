#include "MastersFixture.h"

#include "accounts/core/ui/SearchEx.h"
#include "inventory/core/ui/InventoryScreens.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiErrors.h"
#include "shell/UMPassword.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"

#include <QDir>
#include <QTest>

void MastersTest::SetUp() {
    IvModuleTest::SetUp();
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
    QTest::keyClick(editor, Qt::Key_Tab);
    QApplication::processEvents();
}

void MastersTest::choose(DBLookupCombo *lookup, const QVariant &key) {
    lookup->setFocus();
    lookup->setKeyValue(key);
    emit lookup->activated(lookup->currentIndex());
    QApplication::processEvents();
}

void MastersTest::snap(QWidget *w, const QString &name) {
    const QString folder = qEnvironmentVariable("MOLVO_SCREENSHOTS", QDir::tempPath());
    QDir().mkpath(folder);
    w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
