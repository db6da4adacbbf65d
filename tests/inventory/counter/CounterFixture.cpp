/*
 * Sets up a signed-in session for the counter tests, with fixed rights and working date, two
 * payment types and three priced products, and clears it up again. The base fixture's set-up runs
 * first and its tear-down last, because the seeding and both data modules work within its session.
 * The search form's connection and the error reporter are globals, so they are reset after each
 * test. The remaining helpers show a screen and save a picture of it.
 */
#include "CounterFixture.h"

#include "accounts/core/ui/SearchEx.h"
#include "platform/sys/Questions.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiErrors.h"
#include "shell/core/Connections.h"
#include "shell/core/SessionState.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

void CounterTest::SetUp() {
    SignedInTest::SetUp();
    // A fatal failure in the base only returns from the base's own function, so without this check
    // the seeding would go on without a session.
    if (HasFatalFailure())
        return;
    WorkingDate = QDate(2026, 3, 10);
    TSearchExForm::AcctConnection = &AcctDataConnection();
    CanAdd = CanEdit = CanDelete = CanPrint = CanView = true;
    CurrentPkgCode = QStringLiteral("IV");
    SyncEnabled = false;
    setUiErrorReporter([](const QString &m) {
        if (!m.isEmpty())
            MessageDlg(m, mtError, mbOK);
    });
    exec(QStringLiteral("UPDATE I_SETTINGS SET NSTOCK = 1, IV_AC_POSTING = 1, POS_PRNONSAVE = 1"));
    exec(QStringLiteral("INSERT INTO I_PAYTYPEPOS (PAYKEY, PAYDESC, AC_CODE) VALUES (1, 'CASH', :A)"),
         {{QStringLiteral("A"), kCash}});
    exec(QStringLiteral("INSERT INTO I_PAYTYPEPOS (PAYKEY, PAYDESC, AC_CODE) VALUES (2, 'CARD', :A)"),
         {{QStringLiteral("A"), kCard}});
    // Keys follow the order of the list: TEA 7001, SUGAR 7002, MILK 7003.
    int key = 7001;
    for (const auto &[code, price] :
         {std::pair{"TEA", 4.5}, std::pair{"SUGAR", 2.25}, std::pair{"MILK", 3.25}}) {
        exec(QStringLiteral(
                 "INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODDESC, PUNITKEY, LUNITKEY, LMFACTOR, "
                 "ASSEMBLED, NONSTOCK, LPKGCOST, LPKGSTOCK, IAC_CODE, PAC_CODE, SAC_CODE, ISACTIVE) "
                 "VALUES (:K, :C, :C, 1, 1, 1, 0, 0, 1, 0, '12040001', '51010001', '41010001', 1)"),
             {{QStringLiteral("K"), key}, {QStringLiteral("C"), QLatin1String(code)}});
        exec(QStringLiteral(
                 "INSERT INTO I_PRODPRICE (PRODKEY, PTYPEKEY, PRICE, ISDEFAULT) VALUES (:K, 1, :P, 1)"),
             {{QStringLiteral("K"), key}, {QStringLiteral("P"), price}});
        exec(QStringLiteral("EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:K, 0, 0, 0, 1, :D, 0, 50, 1, '', :D)"),
             {{QStringLiteral("K"), key}, {QStringLiteral("D"), QDateTime(QDate(2026, 1, 1), QTime(0, 0))}});
        ++key;
    }
    inv = std::make_unique<TI_DataModule>();
    lkp = std::make_unique<TI_LkpDataModule>();
    lkp->SetFinYear(1);
}

void CounterTest::TearDown() {
    TSearchExForm::AcctConnection = nullptr;
    setUiErrorReporter(nullptr);
    // Released in reverse order of creation, while the base's session still stands.
    lkp.reset();
    inv.reset();
    SignedInTest::TearDown();
}

void CounterTest::showScreen(QWidget *screen) {
    screen->resize(1200, 760);
    screen->show();
    // Handles the pending show and layout events, so the screen is laid out before a test uses it.
    QApplication::processEvents();
}

void CounterTest::shoot(QWidget *screen, const QString &name) {
    const QString dir = qEnvironmentVariable("MOLVO_SCREENSHOT_DIR");
    // Without the environment variable no picture is taken and nothing is checked.
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    EXPECT_TRUE(screen->grab().save(QDir(dir).filePath(name)));
}
