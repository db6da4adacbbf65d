#pragma once
// A month typed into the program's screens on a company the wizard made, by keys: the keyboard and the
// mouse as a user has them, the windows answered as they open, the printouts read back from their PDFs.
// The fixture KeyboardMonth makes the company on a first start and signs in; a month test derives from it.
#include "tests/app/ScreenWalk.h"

#include "accounts/core/ui/PartyMaster.h"
#include "accounts/documents/ui/BankReconEx.h"
#include "accounts/documents/ui/Receipt.h"
#include "admin/maintenance/ui/BackupForm.h"
#include "admin/maintenance/ui/RestoreForm.h"
#include "inventory/core/InventoryServices.h"
#include "inventory/core/ui/I_Adjustment.h"
#include "inventory/core/ui/I_BaseTransForm.h"
#include "inventory/core/ui/I_DownloadForms.h"
#include "inventory/core/ui/I_POSEntry.h"
#include "inventory/core/ui/I_PayTypePOS.h"
#include "inventory/core/ui/I_Product.h"
#include "inventory/core/ui/I_PurchaseSide.h"
#include "inventory/core/ui/I_SalesDocForms.h"
#include "inventory/core/ui/I_SalesInvoice.h"
#include "inventory/core/ui/I_Setup.h"
#include "inventory/core/ui/I_SmallMasters.h"
#include "inventory/core/ui/I_StockTransfer.h"
#include "payroll/ui/E_EmployeeForm.h"
#include "payroll/ui/E_PayrollProcess.h"
#include "platform/report/ui/ReportPreview.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/PivotGrid.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/TreeList.h"
#include "platform/ui/UiErrors.h"
#include "reports/finance/BalanceSheet.h"
#include "reports/finance/Ledger.h"
#include "reports/finance/ProfitLoss.h"
#include "reports/finance/Statement.h"
#include "reports/finance/TrialBalance.h"
#include "reports/inventory/ui/PosReceipt.h"
#include "shell/Company.h"
#include "shell/Subsystems.h"
#include "shell/TarvenMenus.h"
#include "shell/UMPassword.h"
#include "shell/core/SessionState.h"
#include "tests/support/CompanyDb.h"
#include "tests/support/KeyEntry.h"
#include "tests/support/ReadBack.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <iostream>
#include <memory>

namespace {

// ---- the keyboard ------------------------------------------------------------------------------------

inline QWidget *focused() {
    return QApplication::focusWidget();
}

inline QString nameOf(const QWidget *w) {
    if (!w)
        return QStringLiteral("<none>");
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The program's main window. A window system gives it back its activation when a dialog or a popup
// over it closes; the offscreen platform does not, so the keyboard functions do.
QPointer<QWidget> mainWindow;

inline void windowBack() {
    if (!QApplication::activeWindow() && !QApplication::activePopupWidget() && mainWindow) {
        mainWindow->activateWindow();
        (void)QTest::qWaitForWindowActive(mainWindow);
    }
}

// The windows the month is answering; the watchdog leaves them alone.
QList<QPointer<QWidget>> answering;

// Shows a dialog as exec shows it and gives it the keyboard, as the window system does with a modal
// window (the offscreen platform leaves a tool window inactive).
inline void showModal(QDialog &d) {
    answering << &d;
    d.setModal(true);
    d.show();
    d.windowHandle()->requestActivate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == d.windowHandle(); }))
        << nameOf(&d).toStdString() << " did not get the keyboard";
}

// A key where the keyboard is, delivered through the window as the system delivers it (shortcuts and
// mnemonics included).
// The window the keys reach: an open popup (a menu, a box's rows), else the one with the focus.
inline QWidget *keyWindow() {
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    QWidget *f = focused();
    return f ? f->window() : QApplication::activeWindow();
}

inline void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    windowBack();
    QWidget *window = keyWindow();
    ASSERT_TRUE(window && window->windowHandle()) << "no window has the keyboard";
    QTest::keyClick(window->windowHandle(), Qt::Key(key), modifiers);
    // A mnemonic clicks its button after the button's press animation.
    QTest::qWait(modifiers & Qt::AltModifier ? 200 : 0);
    QApplication::processEvents();
}

// Text typed key by key where the keyboard is.
inline void type(const QString &text) {
    windowBack();
    for (const QChar ch : text) {
        QWidget *window = keyWindow();
        ASSERT_TRUE(window) << "nothing has the keyboard for " << text.toStdString();
        const char latin = ch.toLatin1();
        const Qt::Key key = latin > ' ' && latin < 127 ? Qt::Key(QTest::asciiToKey(latin)) : Qt::Key_Space;
        QTest::sendKeyEvent(QTest::Click, window->windowHandle(), key, QString(ch),
                            ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
    }
    QApplication::processEvents();
}

// Presses key until the keyboard reaches target (at most a screenful of stops); the stops are kept for
// the failure's text.
inline void pressTo(int key, const QWidget *target, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QStringList stops;
    for (int i = 0; i < 30 && focused() != target; ++i) {
        press(key, modifiers);
        stops << nameOf(focused());
    }
    ASSERT_EQ(focused(), target) << "not reached " << nameOf(target).toStdString() << ": "
                                 << stops.join(QStringLiteral(" > ")).toStdString();
}

// The field the keyboard is on, by name: a named control or the field a named control makes of it.
inline QString fieldName() {
    return keyentry::focusedField(nullptr);
}

// Whether the page in front shows the whole of w: its rectangle lies inside the view of the page's scroll
// area.
inline bool shownOnPage(const QWidget *w) {
    const QScrollArea *page = nullptr;
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (auto *area = qobject_cast<const QScrollArea *>(p);
            area && area->objectName() == QLatin1String("FitScrollArea"))
            page = area;
    return page && w->isVisible() &&
           page->viewport()->rect().contains(QRect(w->mapTo(page->viewport(), QPoint(0, 0)), w->size()));
}

// Presses Enter until done() holds (at most a screenful of stops) and returns the fields it stopped on;
// those the page did not show whole are added to hidden.
inline QStringList enterStops(const std::function<bool()> &done, QStringList &hidden) {
    QStringList stops;
    for (int i = 0; i < 30 && !done(); ++i) {
        press(Qt::Key_Return);
        stops << fieldName();
        if (!shownOnPage(focused()))
            hidden << fieldName();
    }
    return stops;
}

// A click where a user clicks: in the widget at pos (its middle by default), through its window.
inline void click(QWidget *w, QPoint pos = {}) {
    windowBack();
    ASSERT_TRUE(w && w->isVisible()) << nameOf(w).toStdString() << " is not shown";
    if (pos.isNull())
        pos = w->rect().center();
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      w->mapTo(w->window(), pos));
    QApplication::processEvents();
}

// A click on a grid's cell: the row of the view, the column of the field.
inline void clickCell(DataGrid *grid, int row, const QString &field) {
    const int column = grid->model()->columnOfField(field);
    ASSERT_GE(column, 0) << field.toStdString();
    const QModelIndex index = grid->model()->index(row, column);
    grid->view()->scrollTo(index);
    ASSERT_NO_FATAL_FAILURE(click(grid->view()->viewport(), grid->view()->visualRect(index).center()));
}

// A double click on a grid's cell, which opens its editor.
inline void doubleClickCell(DataGrid *grid, int row, const QString &field) {
    windowBack();
    const int column = grid->model()->columnOfField(field);
    ASSERT_GE(column, 0) << field.toStdString();
    const QModelIndex index = grid->model()->index(row, column);
    grid->view()->scrollTo(index);
    keyentry::doubleClick(grid->view()->viewport(), grid->view()->visualRect(index).center());
    QApplication::processEvents();
}

// A click on the tab of a page.
inline void clickTab(QTabWidget *tabs, QWidget *page) {
    const int index = tabs->indexOf(page);
    ASSERT_GE(index, 0);
    ASSERT_NO_FATAL_FAILURE(click(tabs->tabBar(), tabs->tabBar()->tabRect(index).center()));
    ASSERT_EQ(tabs->currentWidget(), page);
}

// The view row whose cell of the field shows text, -1 for none.
inline int rowShowing(DataGrid *grid, const QString &field, const QString &text) {
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        if (grid->cellText(grid->model()->recNoAt(row), field) == text)
            return row;
    return -1;
}

// The account's row of a statement screen's list, clicked.
inline void clickAccount(TStatementForm *st, const QString &account) {
    const int row = rowShowing(st->cxgrdAcListDBTableView, QStringLiteral("AC_CODE"), account);
    ASSERT_GE(row, 0) << account.toStdString();
    ASSERT_NO_FATAL_FAILURE(clickCell(st->cxgrdAcListDBTableView, row, QStringLiteral("AC_NAME")));
}

// The quantity of a document's line of the product changed where a user changes it: a double click on its
// cell, the new one typed over the old, Enter.
inline void retypeQuantity(DataGrid *grid, const QString &productCode, const QString &quantity) {
    const int line = rowShowing(grid, QStringLiteral("PRODCODE"), productCode);
    ASSERT_GE(line, 0) << productCode.toStdString();
    ASSERT_NO_FATAL_FAILURE(doubleClickCell(grid, line, QStringLiteral("QUANTITY")));
    ASSERT_TRUE(qobject_cast<QLineEdit *>(focused())) << "no editor on the quantity";
    static_cast<QLineEdit *>(focused())->selectAll();
    type(quantity);
    press(Qt::Key_Return);
}

// Answers the next window of the kind when it is shown (a menu, a dialog of Qt's own that no answerer
// reaches), from inside its event loop.
template <class Window>
void answerWhenShown(std::function<void(Window &)> answer) {
    auto *poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, tries, answer] {
        Window *w = nullptr;
        for (QWidget *shown : {QApplication::activePopupWidget(), QApplication::activeModalWidget()})
            if (auto *x = qobject_cast<Window *>(shown); x && x->isVisible())
                w = x;
        if (w) {
            poll->stop();
            poll->deleteLater();
            const QPointer<QWidget> answered(w);
            answering << answered;
            answer(*w);
            answering.removeAll(answered);
        } else if (++*tries > 250) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << Window::staticMetaObject.className() << " was not shown";
        }
    });
    poll->start(20);
}

// The lines of a printout as a reader reads them, the runs of blanks between columns made one.
inline QStringList printedLines(const QString &pdf) {
    QStringList lines;
    for (const QString &line : pdf.split(QLatin1Char('\n')))
        if (const QString l = line.simplified(); !l.isEmpty())
            lines << l;
    return lines;
}

// Every expected line is one of the printout's.
inline void expectPrinted(const QString &pdf, const QStringList &expected) {
    const QStringList lines = printedLines(pdf);
    for (const QString &e : expected)
        EXPECT_TRUE(lines.contains(e)) << "not printed: \"" << e.toStdString() << "\" in\n"
                                       << lines.join(QLatin1Char('\n')).toStdString();
}

// Runs the event loop until done() holds or the time is up.
inline bool waitFor(const std::function<bool()> &done, int ms = 60000) {
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// ---- the month ---------------------------------------------------------------------------------------

class KeyboardMonth : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        InstallUiErrorReporter();
        // A dialog the month does not expect fails it instead of waiting for a person.
        SetFallbackDialogAnswerer([](QDialog &d) {
            ADD_FAILURE() << "an unexpected dialog: " << nameOf(&d).toStdString() << " \""
                          << d.windowTitle().toStdString() << '"';
            return int(QDialog::Rejected);
        });
        // A window nobody answers, still up after waitingLimitMs, is closed as a failure. The limit is
        // counted in time, not in looks: on a loaded machine one step can hold a popup up for seconds.
        watchdog.setInterval(2000);
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            QHash<QWidget *, qint64> waiting;
            for (QWidget *w : {QApplication::activeModalWidget(), QApplication::activePopupWidget()})
                if (w && !answering.contains(w))
                    waiting.insert(w, seenWaiting.value(w, clock.elapsed()));
            for (auto it = waiting.begin(); it != waiting.end(); ++it)
                if (clock.elapsed() - it.value() >= waitingLimitMs) {
                    QWidget *w = it.key();
                    ADD_FAILURE() << "an unexpected window waits: " << nameOf(w).toStdString() << " \""
                                  << w->windowTitle().toStdString() << "\" of "
                                  << nameOf(w->parentWidget()).toStdString();
                    w->close();
                }
            seenWaiting = waiting;
        });
        clock.start();
        watchdog.start();
    }
    void TearDown() override {
        watchdog.stop();
        SetFallbackDialogAnswerer({});
        setUiErrorReporter({});
        ProgramTest::TearDown();
    }
    QTimer watchdog;
    static constexpr qint64 waitingLimitMs = 15000;
    QElapsedTimer clock;
    QHash<QWidget *, qint64> seenWaiting;  // window -> when it was first seen waiting

    // The wizard as a first start shows it, filled in by keys: the company, its first year as offered
    // (this year, January to December), the administrator; Finish, and Close once it is created.
    void runWizard(TCompanyForm &w) {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        ASSERT_EQ(focused(), w.btnNext);
        press(Qt::Key_Return);  // welcome page: Next
        ASSERT_EQ(focused(), w.edtCompanyCode);
        type(companyCode);
        press(Qt::Key_Return);
        type(companyName);
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Return, w.edtEmail));
        type(companyMail);
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, w.btnNext));
        press(Qt::Key_Space);
        ASSERT_EQ(w.pcMain->currentIndex(), 2) << "the company page did not end";
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, w.btnNext));
        press(Qt::Key_Space);
        ASSERT_EQ(w.pcMain->currentIndex(), 3) << "the year page did not end";
        // The login page opens on Next; the user goes back to the user id.
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, w.edtUserID));
        type(QStringLiteral("admin"));
        press(Qt::Key_Tab);
        type(password);
        press(Qt::Key_Tab);
        type(password);
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, w.btnNext));
        press(Qt::Key_Space);
        ASSERT_EQ(w.pcMain->currentIndex(), 4) << "the login page did not end";
        bool ok = false;
        QObject::connect(&w, &TCompanyForm::creationFinished, &w, [&ok](bool result) { ok = result; });
        press(Qt::Key_Space);  // Finish
        ASSERT_TRUE(waitFor([&] { return !w.CreationRunning && w.btnCancel->isEnabled(); }, 300000));
        EXPECT_TRUE(ok);
        ASSERT_TRUE(w.IsCompanyCreated) << w.ErrList.join(QLatin1Char('|')).toStdString();
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, w.btnCancel));  // "Close"
        press(Qt::Key_Space);
    }

    // The sign-in as the user types it: user id, password, Enter.
    void signInByKeys(TPasswordForm &f) {
        f.show();
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        if (focused() != f.UserIDEdit) {
            ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, f.UserIDEdit, Qt::ShiftModifier));
        }
        type(QStringLiteral("admin"));
        press(Qt::Key_Tab);
        ASSERT_EQ(focused(), f.PasswordEdit);
        type(password);
        if (workingDate.isValid()) {  // the day the month's work is entered on, typed over today's
            press(Qt::Key_Tab);
            ASSERT_EQ(focused(), f.DateMEdit);
            type(workingDate.toString(QStringLiteral("ddMMyyyy")));
            ASSERT_EQ(f.DateMEdit->date(), workingDate);
            ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, f.OKBBtn));
            press(Qt::Key_Space);
            return;
        }
        press(Qt::Key_Return);
    }

    // A first start: the wizard makes the company, the sign-in opens it.
    void firstStart() {
        context.newCompanyWizard = ShowNewCompanyWizard;
        ScopedDialogAnswerer wizard(QStringLiteral("TCompanyForm"), [this](QDialog &d) {
            runWizard(static_cast<TCompanyForm &>(d));
            return d.result();
        });
        ScopedMessageAnswerer startMessages;
        ASSERT_NO_FATAL_FAILURE(makeProgram());
        ASSERT_EQ(wizard.count(), 1);
        EXPECT_TRUE(startMessages.texts().isEmpty()) << startMessages.texts().join('|').toStdString();
        CurrentUserID.clear();
        ScopedDialogAnswerer login(QStringLiteral("TPasswordForm"), [this](QDialog &d) {
            signInByKeys(static_cast<TPasswordForm &>(d));
            return d.result();
        });
        ScopedMessageAnswerer messages;
        main->resize(1366, 768);
        main->show();
        ASSERT_TRUE(waitFor([&] { return main->SessionOpen(); }, 30000))
            << messages.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(login.count(), 1);
        EXPECT_EQ(CurrentCompCode, companyCode);
        mainWindow = main.get();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        settle(100);
    }

    // A screen opened by a click on its ribbon item; the screen in front after it.
    QWidget *openFromRibbon(const QString &package, int formNo) {
        QAction *item = main->MenuItemOfTag(MenuTag(package, formNo));
        EXPECT_TRUE(item) << "no ribbon item for " << package.toStdString() << ' ' << formNo;
        if (!item)
            return nullptr;
        item->trigger();
        settle(50);
        QWidget *screen = main->ActiveScreen();
        EXPECT_TRUE(screen) << package.toStdString() << ' ' << formNo << " did not open";
        if (screen)
            screen->activateWindow();
        return screen;
    }
    template <class Screen>
    Screen *open(const QString &package, int formNo) {
        auto *screen = qobject_cast<Screen *>(openFromRibbon(package, formNo));
        EXPECT_TRUE(screen) << package.toStdString() << ' ' << formNo << " is not "
                            << Screen::staticMetaObject.className();
        return screen;
    }
    // Closes the screen by its Close mnemonic (Alt+C).
    void closeByKeys(QWidget *screen) {
        QPointer<QWidget> s(screen);
        press(Qt::Key_C, Qt::AltModifier);
        settle(50);
        EXPECT_TRUE(!s || !s->isVisible()) << nameOf(screen).toStdString() << " is still open";
    }
    // With MOLVO_SCREENSHOT_DIR naming a folder, the main window as it stands is kept there as <name>.png.
    void shot(const QString &name) {
        const QString dir = qEnvironmentVariable("MOLVO_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            EXPECT_TRUE(main->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
        }
    }
    // New, today's date as offered, the fields the header shows before the party's code passed with
    // Enter as offered or typed into where typed names them (in the order Enter reaches them), the
    // party's code typed.
    void newDocumentFor(TI_BaseTransForm *form, const QString &party,
                        const QList<std::pair<QWidget *, QString>> &typed = {}) {
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(focused(), form->cxdbeVchDate);
        for (const auto &[field, text] : typed) {
            ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Return, field));
            type(text);
        }
        const auto atParty = [form] {
            return focused() == form->cxdbbtnAcCodeH || form->cxdbbtnAcCodeH->isAncestorOf(focused());
        };
        QStringList stops;
        for (int i = 0; i < 12 && !atParty(); ++i) {
            press(Qt::Key_Return);
            stops << nameOf(focused());
        }
        ASSERT_TRUE(atParty()) << stops.join(QStringLiteral(" > ")).toStdString();
        type(party);
    }
    // A click on a download button; the dialog it opens shows the open lines' balances, every line is
    // ticked by its Select all and taken by Download, both clicked.
    void download(QPushButton *button, const QString &dialogName, const QStringList &balances) {
        QStringList shown;
        ScopedDialogAnswerer answer(dialogName, [&shown](QDialog &d) {
            auto &dlg = static_cast<TI_BaseDownloadForm &>(d);
            showModal(d);
            DataGrid *g = dlg.cxgrdDetTrans;
            for (int recNo : g->model()->dataRecNos()) shown << g->cellText(recNo, QStringLiteral("BALQTY"));
            click(dlg.cxBtnSelectAll);
            click(dlg.cxbtnDwnld);
            return d.result();
        });
        click(button);
        settle(50);
        ASSERT_EQ(answer.count(), 1) << dialogName.toStdString() << " did not open";
        EXPECT_EQ(shown, balances);
    }
    // An account's balance in the ledger, debit positive.
    double balanceOf(const QString &account) {
        return scalar(QStringLiteral("SELECT COALESCE(SUM(NET_AMOUNT), 0) FROM VI_LEDGER WHERE AC_CODE = :A"),
                      {{QStringLiteral("A"), account}})
            .toDouble();
    }
    // Presses Enter from the header into the lines and types a line's values, field after field; the
    // fields not named are passed with Enter as they are offered. The keyboard ends on the last value.
    void enterLine(DataGrid *grid, const QList<std::pair<const char *, const char *>> &values) {
        QStringList stops;
        for (const auto &[field, text] : values) {
            const QString target = QStringLiteral("grid:") + QLatin1String(field);
            for (int i = 0; i < 25 && keyentry::focusedField(grid) != target; ++i) {
                press(Qt::Key_Return);
                stops << keyentry::focusedField(grid);
            }
            ASSERT_EQ(keyentry::focusedField(grid), target)
                << stops.join(QStringLiteral(" > ")).toStdString();
            type(QLatin1String(text));
            stops << QStringLiteral("(%1)").arg(QLatin1String(text));
        }
    }
    // Prints the screen's document by Alt+P and returns its preview's text (previewText).
    QString printedText(QWidget *screen, const QString &name) {
        {
            // The print dialog (of a document, of a voucher) as it opens: the screen as the output, Enter
            // on its default Print.
            const auto print = [](QDialog &d) {
                showModal(d);
                press(Qt::Key_Return);
                return d.result();
            };
            ScopedDialogAnswerer document(QStringLiteral("TI_VchPrnDlgForm"), print);
            ScopedDialogAnswerer voucher(QStringLiteral("TVchPrnDlgForm"), print);
            press(Qt::Key_P, Qt::AltModifier);
            settle(100);
            EXPECT_EQ(document.count() + voucher.count(), 1);
        }
        return previewText(screen, name);
    }
    // The ledger screen opened from the ribbon, the account's row clicked and ticked by the space bar.
    void openLedgerTicked(TLedgerForm *&ledger, const QString &account) {
        ledger = qobject_cast<TLedgerForm *>(openFromRibbon(QStringLiteral("AC"), 309));
        ASSERT_TRUE(ledger);
        DataGrid *accounts = ledger->cxgrdLedgerAcDBTableView;
        const int row = rowShowing(accounts, QStringLiteral("AC_CODE"), account);
        ASSERT_GE(row, 0) << account.toStdString();
        ASSERT_NO_FATAL_FAILURE(clickCell(accounts, row, QStringLiteral("AC_CODE")));
        press(Qt::Key_Space);
        ASSERT_EQ(ledger->tickedAccounts().size(), 1);
        ASSERT_EQ(ledger->tickedAccounts().first().first, account);
    }
    // A report screen's button (its Print, Preview ...) clicked with no message shown; what its preview
    // shows.
    QString reportText(QWidget *screen, QWidget *button, const QString &name) {
        ScopedMessageAnswerer messages;
        click(button);
        settle(100);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        return previewText(screen, name);
    }
    // The trial balance screen's Print clicked with its settings as offered (no message shown); its preview's
    // text (previewText), the screen closed.
    QString printedTrialBalance(const QString &name) {
        auto *tb = open<TTrialBalanceForm>(QStringLiteral("AC"), 317);
        EXPECT_TRUE(tb);
        if (!tb)
            return {};
        const QString text = reportText(tb, tb->btnPrint, name);
        click(tb->btnClose);
        return text;
    }
    // Saves the preview in front as a PDF through its Export menu and the file dialog, as the user does;
    // returns what a reader finds in the file. The preview is closed and screen is in front again.
    QString previewText(QWidget *screen, const QString &name) {
        const QString path = programFolder + QStringLiteral("/month-%1.pdf").arg(name);
        QFile::remove(path);
        auto *preview = main->cxPgMain->currentWidget()->findChild<ReportPreview *>();
        EXPECT_TRUE(preview) << "no preview of " << name.toStdString() << ": tab "
                             << main->TabCaption(main->cxPgMain->currentIndex()).toStdString() << " of "
                             << main->cxPgMain->count();
        if (!preview)
            return {};
        QToolButton *exportButton = nullptr;
        for (QToolButton *b : preview->findChildren<QToolButton *>())
            if (b->text() == QLatin1String("Export"))
                exportButton = b;
        EXPECT_TRUE(exportButton);
        if (!exportButton)
            return {};
        // The file dialog, once it is up: the name typed where it offers one, Enter.
        answerWhenShown<QFileDialog>([path](QFileDialog &dialog) {
            auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(edit);
            dialog.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            edit->setFocus();
            ASSERT_EQ(focused(), edit);
            edit->selectAll();
            type(path);
            press(Qt::Key_Return);
        });
        // The export menu, once it is open: its first entry, the PDF file.
        answerWhenShown<QMenu>([](QMenu &) {
            press(Qt::Key_Down);
            press(Qt::Key_Return);
        });
        click(exportButton);
        settle(100);
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        const QString text = PdfText(path);
        closePreview(preview);
        EXPECT_EQ(main->ActiveScreen(), screen);
        return text;
    }
    // A stock product entered by keys in the product master: New, a stock item, the code's prefix (the
    // code is the prefix's next), the lower and the default unit taken from their lists by the text typed,
    // the category as offered, the description, the minimum level on the Details page when given, the
    // retail price of the lower unit in the price list (and its wholesale price when given); Save. Returns
    // the product's key.
    int enterProduct(const QString &prefix, const QString &code, const QString &lower, const QString &unit,
                     const QString &description, const QString &retailPrice,
                     const QString &minimumLevel = QString(), const QString &wholesalePrice = {}) {
        auto *form = open<TI_ProductForm>(QStringLiteral("IV"), 106);
        if (!form)
            return 0;
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        EXPECT_EQ(nameOf(focused()->parentWidget()), QStringLiteral("rgItemType"));
        press(Qt::Key_Return);  // a stock item
        EXPECT_EQ(focused(), form->edtCode1);
        type(prefix);
        press(Qt::Key_Return);
        EXPECT_EQ(form->edtCode1->text(), code);  // the prefix's next code
        // A lookup: the typed text opens the matching rows, Enter takes the first, Enter goes on.
        EXPECT_EQ(focused(), form->lcbLowerUnit);
        type(lower);
        press(Qt::Key_Return);
        press(Qt::Key_Return);
        EXPECT_EQ(focused(), form->lcbDefaultUnit);
        type(unit);
        press(Qt::Key_Return);
        press(Qt::Key_Return);
        EXPECT_EQ(focused(), form->tcbCategory);
        press(Qt::Key_Return);  // the category as offered
        EXPECT_EQ(focused(), form->edtDesc);
        type(description);
        if (!minimumLevel.isEmpty()) {
            clickTab(form->pcDetails, form->tsDetails);
            click(form->edtMinLevel);
            type(minimumLevel);
        }
        // The selling price in the Retail Price row of the price list (the list is per lower unit).
        EXPECT_EQ(form->pcPrices->currentWidget(), form->tsSelling);
        const int retail =
            rowShowing(form->grdPrice, QStringLiteral("PTYPEKEY"), QStringLiteral("Retail Price"));
        EXPECT_GE(retail, 0);
        if (retail < 0)
            return 0;
        clickCell(form->grdPrice, retail, QStringLiteral("PRICE"));
        type(retailPrice);
        press(Qt::Key_Return);
        if (!wholesalePrice.isEmpty()) {
            const int wholesale =
                rowShowing(form->grdPrice, QStringLiteral("PTYPEKEY"), QStringLiteral("Wholesale Price"));
            EXPECT_GE(wholesale, 0);
            clickCell(form->grdPrice, wholesale, QStringLiteral("PRICE"));
            type(wholesalePrice);
            press(Qt::Key_Return);
        }
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_FALSE(form->dsEntry.GetDataSet()->IsEditing());
        closeByKeys(form);
        return scalar(QStringLiteral("SELECT PRODKEY FROM I_PRODUCT WHERE PRODCODE1 = :C"),
                      {{QStringLiteral("C"), code}})
            .toInt();
    }
    // A party made on its master screen (110 customers, 111 suppliers) by its name alone: its code.
    QString enterParty(int formNo, const char *name) {
        auto *form = qobject_cast<TPartyMasterForm *>(openFromRibbon(QStringLiteral("AC"), formNo));
        EXPECT_TRUE(form);
        if (!form)
            return {};
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        EXPECT_EQ(focused(), form->edtName);
        type(QLatin1String(name));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        const QString code = form->edtCode->text();
        EXPECT_EQ(scalar(QStringLiteral("SELECT AC_NAME FROM ACMASTER WHERE AC_CODE = :C"),
                         {{QStringLiteral("C"), code}})
                      .toString()
                      .toStdString(),
                  QString::fromLatin1(name).toUpper().toStdString());
        closeByKeys(form);
        return code;
    }
    // Tools > Preferences > Inventory Settings: Edit, the Transaction Control page, the point of sale's
    // row, Active ticked by the space bar, Save; shot names the picture taken before the save.
    void showTillByItsCode(const QString &shotName) {
        ASSERT_TRUE(main->dxBarBtnPreferences);
        main->dxBarBtnPreferences->trigger();
        settle(50);
        QWidget *launcher = main->ActiveScreen();
        ASSERT_TRUE(launcher);
        ScopedMessageAnswerer messages;
        ASSERT_NO_FATAL_FAILURE(click(launcher->findChild<QPushButton *>(QStringLiteral("btnInventory"))));
        settle(50);
        auto *setup = qobject_cast<TI_SetupForm *>(main->ActiveScreen());
        ASSERT_TRUE(setup) << nameOf(main->ActiveScreen()).toStdString();
        setup->activateWindow();
        press(Qt::Key_E, Qt::AltModifier);
        ASSERT_NO_FATAL_FAILURE(clickTab(setup->cxpgSetup, setup->tsTranCtrl));
        const int row = rowShowing(setup->grdTranCtrl, QStringLiteral("TRAN_CODE"), QStringLiteral("22"));
        ASSERT_GE(row, 0);
        ASSERT_NO_FATAL_FAILURE(clickCell(setup->grdTranCtrl, row, QStringLiteral("TRAN_CODE")));
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, setup->chkTranEnabled));
        press(Qt::Key_Space);
        ASSERT_TRUE(setup->chkTranEnabled->isChecked());
        shot(shotName);
        ASSERT_NO_FATAL_FAILURE(click(setup->btnSave));
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT ENABLED FROM TRANCTRL WHERE TRAN_CODE = 22")).toInt(), 1);
        closeByKeys(setup);
        closeByKeys(launcher);
    }
    // The till's pay types: cash into the cash account, card into the card account.
    void setUpPayTypes(const QString &shotName) {
        auto *types = open<TI_PayTypePOSForm>(QStringLiteral("IV"), 110);
        ASSERT_TRUE(types);
        ScopedMessageAnswerer messages;
        for (const auto &[name, account] :
             {std::pair{"CASH", "CASH ON HAND"}, std::pair{"CARD", "CREDIT CARD"}}) {
            press(Qt::Key_N, Qt::AltModifier);
            ASSERT_EQ(focused(), types->edtDescription) << nameOf(focused()).toStdString();
            type(QLatin1String(name));
            ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Return, types->lcbAccount));
            type(QLatin1String(account));  // the account picked by its name from the rows it opens
            press(Qt::Key_Return);
            press(Qt::Key_S, Qt::AltModifier);
            EXPECT_TRUE(messages.texts().isEmpty())
                << name << ": " << messages.texts().join('|').toStdString();
        }
        shot(shotName);
        EXPECT_EQ(scalar(QStringLiteral("SELECT LIST(PAYDESC || ' ' || AC_CODE, ', ') FROM (SELECT PAYDESC, "
                                        "AC_CODE FROM I_PAYTYPEPOS ORDER BY PAYKEY)"))
                      .toString()
                      .toStdString(),
                  "CASH 12020001, CARD 12030001");
        closeByKeys(types);
    }
    // The till through the menu search: a click in the search box, the words typed, the item offered
    // taken with Enter. Its receipt printer is the file receiptPdf.
    TI_POSEntryForm *openTill(const QString &receiptPdf) {
        QLineEdit *search = main->dxRibbon->searchBox();
        click(search);
        type(QStringLiteral("point of"));
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        settle(50);
        auto *till = qobject_cast<TI_POSEntryForm *>(main->ActiveScreen());
        EXPECT_TRUE(till) << nameOf(main->ActiveScreen()).toStdString();
        if (!till)
            return nullptr;
        till->activateWindow();
        InventoryServices.PrintPOSRcpt = [receiptPdf](int code, int no) {
            QFile::remove(receiptPdf);
            WritePOSRcpt(code, no, ReportDevice::Pdf, receiptPdf);
        };
        return till;
    }

    // The till's receipt printed by Alt+P, as a reader finds it in the receipt printer's file.
    QString printedReceipt(const QString &receiptPdf) {
        press(Qt::Key_P, Qt::AltModifier);
        EXPECT_TRUE(QFile::exists(receiptPdf));
        return PdfText(receiptPdf);
    }
    // In the till's payment details: Add, the card's pay type by its name (the first Enter takes the row
    // offered, the second goes on), the amount typed and Enter.
    void enterCardRow(TI_POSPayTypeForm &dialog, const QString &amount) {
        click(dialog.btnAdd);
        EXPECT_EQ(keyentry::focusedField(dialog.grdPayments), QStringLiteral("grid:PAYKEY"));
        type(QStringLiteral("CARD"));
        press(Qt::Key_Return);
        press(Qt::Key_Return);
        EXPECT_EQ(keyentry::focusedField(dialog.grdPayments), QStringLiteral("grid:AMOUNT"));
        type(amount);
        press(Qt::Key_Return);
    }

    // A click on the preview's Close in its toolbar.
    void closePreview(ReportPreview *preview) {
        for (QToolBar *bar : preview->findChildren<QToolBar *>())
            for (QAction *a : bar->actions())
                if (a->text() == QLatin1String("Close")) {
                    click(bar->widgetForAction(a));
                    settle(50);
                    return;
                }
        ADD_FAILURE() << "the preview has no Close";
    }
    QVariant scalar(const QString &sql, const QVariantHash &params = {}) {
        return scalarOn(companyCode, sql, params);
    }

    const QString password = QStringLiteral("Month 2026");
    // The company the wizard makes: its code, name and mail address.
    QString companyCode = QStringLiteral("MTF"), companyName = QStringLiteral("Month Trading Firm"),
            companyMail = QStringLiteral("office@mtf.example");
    QDate workingDate;  // the sign-in's date; none: today as offered
};

}  // namespace
