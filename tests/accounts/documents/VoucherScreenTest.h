#pragma once
// The voucher screens' tests on a signed-in company of March 2026 with every right, the accounts package
// and no synchronisation; a refusal raised inside a grid cell's edit is shown as the program entry shows
// it. The counts of the open cash, bank and cheque screens go back to none after each test.
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiErrors.h"
#include "shell/TarvenMenus.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"
#include "tests/support/KeyEntry.h"
#include "tests/support/session/SessionEnv.h"

#include <QPushButton>
#include <QTest>

class VoucherScreenTest : public SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        if (HasFatalFailure())
            return;
        WorkingDate = QDate(2026, 3, 10);
        CanAdd = CanEdit = CanDelete = CanPrint = true;
        IsTaxEnabled = MultiCurrencyEnabled = JobAllocationEnabled = false;
        CurrentPkgCode = QStringLiteral("AC");
        SyncEnabled = false;
        setUiErrorReporter([](const QString &m) {
            if (!m.isEmpty())
                MessageDlg(m, mtError, mbOK);
        });
    }
    // The screen made the active window, as the user has it while typing.
    static void activate(QWidget *screen) {
        QApplication::setActiveWindow(screen);
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen));
    }
    // A new line by Add, each cell reached by Enter and typed in turn, Enter after the last: the line is
    // left being typed, not posted.
    static void typeLineByKeys(QPushButton *add, DataGrid *grid,
                               const QList<std::pair<QString, QString>> &cells) {
        QStringList stops;
        add->click();
        QApplication::processEvents();
        for (const auto &[field, text] : cells)
            ASSERT_NO_FATAL_FAILURE(keyentry::enterTo(grid, QStringLiteral("grid:") + field, text, stops));
        keyentry::press(Qt::Key_Return);
    }
    // A cell of a line clicked and typed over, Enter after it.
    static void typeOverCell(DataGrid *grid, int row, const QString &field, const QString &text) {
        const QModelIndex at = grid->model()->index(row, grid->model()->columnOfField(field));
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {},
                          grid->view()->visualRect(at).center());
        keyentry::typeText(text);
        keyentry::press(Qt::Key_Return);
    }
    void TearDown() override {
        setUiErrorReporter(nullptr);
        OpenCashBankForms = OpenPDCForms = 0;
        SignedInTest::TearDown();
    }
};
