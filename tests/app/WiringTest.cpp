// The program's wiring: every subsystem's screens registered as the program entry registers them, and
// every form number of the dispatch tables whose class is registered opened through the dispatcher in a
// tab of the real main window, signed in to a company, without a message, and closed again. A number
// whose screen is not part of the program yet tells the user so and opens nothing; those numbers are
// listed, not failed.
#include "tests/app/ScreenWalk.h"

#include "accounts/documents/ui/Jv.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "shell/Session.h"
#include "shell/TarvenMenus.h"
#include "shell/UMPassword.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGroupBox>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTabWidget>
#include <QTest>

#include <iostream>

namespace {

// The fields the screen's data-aware editors and grid columns name that their dataset does not have. A
// dataset without fields yet (opened later by the screen) is passed over; it is counted in unchecked.
QStringList unboundFields(QWidget &screen, int &unchecked) {
    QStringList missing;
    const auto check = [&](DataSource *source, const QString &field, const QString &where) {
        if (field.isEmpty() || !source || !source->GetDataSet())
            return;
        DataSet &ds = *source->GetDataSet();
        if (ds.FieldCount() == 0) {
            ++unchecked;
            return;
        }
        if (!ds.FindField(field))
            missing << QStringLiteral("%1: %2.%3").arg(where, ds.Name(), field);
    };
    for (QWidget *w : screen.findChildren<QWidget *>()) {
        if (auto *editor = dynamic_cast<DataEditor *>(w))
            check(editor->dataSource(), editor->dataField(), w->objectName());
        if (auto *grid = qobject_cast<DataGrid *>(w))
            for (int i = 0; i < grid->columnCount(); ++i)
                check(grid->dataSource(), grid->column(i).fieldName, w->objectName());
    }
    return missing;
}

// One part of each builder of the screens built in parts, by the screen's class: an object's name, or the
// caption of a tab or of a group box. A builder the screen no longer calls leaves its part missing.
const QHash<QString, QStringList> &builtParts() {
    static const QHash<QString, QStringList> parts = {
        {QStringLiteral("TSetupForm"),
         {QStringLiteral("Transaction Control"), QStringLiteral("grdAvailable"),
          QStringLiteral("Control Accounts"), QStringLiteral("Voucher Numbers"),
          QStringLiteral("Financial Periods"), QStringLiteral("Side Menu Settings"), QStringLiteral("Keys"),
          QStringLiteral("Other Settings"), QStringLiteral("Report Settings")}},
        {QStringLiteral("TBankReconExForm"),
         {QStringLiteral("btnFirst"), QStringLiteral("cmbBank"), QStringLiteral("tsLines"),
          QStringLiteral("tsImport"), QStringLiteral("tsReconcile")}},
        {QStringLiteral("TBankReconForm"), {QStringLiteral("btnRefresh"), QStringLiteral("grdRecon")}},
        {QStringLiteral("TStatementForm"),
         {QStringLiteral("Output Options"), QStringLiteral("Currency"), QStringLiteral("Settings"),
          QStringLiteral("Options"), QStringLiteral("Accounts List"), QStringLiteral("Transactions"),
          QStringLiteral("Email Sent Log")}},
        {QStringLiteral("TChartOfAccountsForm"),
         {QStringLiteral("CloseBtn"), QStringLiteral("AccountsTreeList"), QStringLiteral("tsLevel1"),
          QStringLiteral("tsLevel2"), QStringLiteral("tsLevel3"), QStringLiteral("tsAccount"),
          QStringLiteral("tsParty")}},
        {QStringLiteral("TE_PayrollProcessForm"),
         {QStringLiteral("cxBtnGenerate"), QStringLiteral("Deliver Payslips"),
          QStringLiteral("Salary Ledger")}},
        {QStringLiteral("TE_EmployeeForm"),
         {QStringLiteral("edtCode"), QStringLiteral("Others"), QStringLiteral("Work Schedule")}},
        {QStringLiteral("TJvForm"),
         {QStringLiteral("cxgrpHD1"), QStringLiteral("cxgrdAcEntry"), QStringLiteral("cxgrpTotal"),
          QStringLiteral("pnlNavig"), QStringLiteral("PopupMenu1"), QStringLiteral("cxdbeRef2Date"),
          QStringLiteral("lblRecurringVoucher"), QStringLiteral("btnSpreadsheet")}},
        {QStringLiteral("TReceiptForm"), {QStringLiteral("cxgrpHD1"), QStringLiteral("cxdbeRef2Date")}},
        {QStringLiteral("TReceiptPaymentForm"), {QStringLiteral("cxgrdUnalloc")}},
        {QStringLiteral("TFinScheduleForm"), {QStringLiteral("Group"), QStringLiteral("Sub Group")}},
        {QStringLiteral("TCustomerForm"),
         {QStringLiteral("edtCode"), QStringLiteral("Address"), QStringLiteral("Alternate Address"),
          QStringLiteral("Other Details"), QStringLiteral("btnSpreadsheet")}},
        {QStringLiteral("TI_SalesInvoiceForm"),
         {QStringLiteral("cxDBCheckBox1"), QStringLiteral("rgTranType"), QStringLiteral("btnNewCust"),
          QStringLiteral("cxdblkpSalesman"), QStringLiteral("edtPaidNow"), QStringLiteral("btnQuotation"),
          QStringLiteral("CopyFromInvoice1")}},
        {QStringLiteral("TI_StockTransferForm"),
         {QStringLiteral("cxgrpHD1"), QStringLiteral("cxgrdProdEntry"), QStringLiteral("cxtxtBarCode"),
          QStringLiteral("pnlNavig"), QStringLiteral("ProductQuickInfo1")}},
        {QStringLiteral("TI_AssemblyForm"),
         {QStringLiteral("cxBtnPost"), QStringLiteral("cxdbtxtAsmNo"), QStringLiteral("Issued Stock"),
          QStringLiteral("ProductQuickInfo1")}},
        {QStringLiteral("TI_POAnalysisPivotForm"),
         {QStringLiteral("cxBtnExecute"), QStringLiteral("Grid1"), QStringLiteral("filterPanel"),
          QStringLiteral("Drill Down"), QStringLiteral("cxPgMain")}},
        {QStringLiteral("TI_PurchaseAnalysisPivotForm"), {QStringLiteral("Purchase Costing")}},
        {QStringLiteral("TI_SalesPrnDlgForm"),
         {QStringLiteral("cxrgRtype"), QStringLiteral("cxCbAllLoc"), QStringLiteral("cxDtFrom"),
          QStringLiteral("cxtsPOS")}},
    };
    return parts;
}

QStringList missingParts(QWidget &screen, const QStringList &parts) {
    QStringList captions;
    for (QTabWidget *t : screen.findChildren<QTabWidget *>())
        for (int i = 0; i < t->count(); ++i) captions << t->tabText(i);
    for (QGroupBox *g : screen.findChildren<QGroupBox *>()) captions << g->title();
    QStringList missing;
    for (const QString &part : parts)
        if (!screen.findChild<QObject *>(part) && !captions.contains(part))
            missing << part;
    return missing;
}

class Wiring : public ScreenWalkTest {
protected:
    // Opens through the sender and closes the screen in front; the failures name the screen.
    void openAndClose(const QString &what, const QString &className, const std::function<void()> &open) {
        ScopedMessageAnswerer messages;
        const int opened = main->FormsOpened();
        const QSize before = main->size();
        open();
        settle(50);
        // A screen fits the window it opens in (scrolling where it must); it never grows the window.
        EXPECT_EQ(main->size(), before) << what.toStdString();
        QWidget *page = main->cxPgMain->currentWidget();
        EXPECT_GT(main->FormsOpened(), opened) << what.toStdString();
        EXPECT_EQ(page->property("Hint").toString(), className) << what.toStdString();
        EXPECT_TRUE(messages.messages().isEmpty())
            << what.toStdString() << ": " << messages.texts().join(QLatin1Char('|')).toStdString();
        if (QWidget *screen = main->ActiveScreen()) {
            const QStringList missing = unboundFields(*screen, unchecked);
            EXPECT_TRUE(missing.isEmpty())
                << what.toStdString()
                << " binds fields its datasets lack: " << missing.join(QStringLiteral(", ")).toStdString();
            if (builtParts().contains(className)) {
                partsChecked << className;
                const QStringList lost = missingParts(*screen, builtParts().value(className));
                EXPECT_TRUE(lost.isEmpty())
                    << what.toStdString()
                    << " lacks parts: " << lost.join(QStringLiteral(", ")).toStdString();
            }
            screen->close();
            settle();
            EXPECT_EQ(main->cxPgMain->currentIndex(), 0) << what.toStdString() << " did not close";
        }
    }
    int unchecked = 0;           // bindings to datasets that had no fields yet when the screen opened
    QSet<QString> partsChecked;  // the screens of builtParts() opened
};
}  // namespace

TEST_F(Wiring, EveryRegisteredScreenOpensInATabAndClosesAgain) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    QStringList missing;
    int checked = 0;
    for (const ScreenEntry &s : everyScreen()) {
        if (!s.registered) {
            missing << s.what;
            ScopedMessageAnswerer messages;
            const int tabs = main->VisibleTabCount();
            s.open();
            EXPECT_EQ(messages.texts(), QStringList{ScreenNotAvailableMessage(s.caption)})
                << s.caption.toStdString();
            EXPECT_EQ(main->VisibleTabCount(), tabs) << s.caption.toStdString();
            EXPECT_EQ(OpenCashBankForms + OpenPDCForms + OpenInvoiceForms, 0) << s.caption.toStdString();
            continue;
        }
        openAndClose(s.what, s.className, s.open);
        ++checked;
    }
    for (auto it = builtParts().cbegin(); it != builtParts().cend(); ++it)
        EXPECT_TRUE(partsChecked.contains(it.key())) << it.key().toStdString() << " was never opened";
    std::cout << "screens opened and closed: " << checked << "\n"
              << "bindings to datasets without fields at opening (not checked): " << unchecked << "\n"
              << "form numbers whose screens are not registered yet (" << missing.size() << "):\n  "
              << missing.join(QStringLiteral("\n  ")).toStdString() << std::endl;
}

// The sign-in as the user fills it, and the main window at 1366 x 768 with a journal open in its tab, as
// pictures in MOLVO_SCREENSHOT_DIR (under Xvfb for the pictures of the docs), else in the test scratch
// folder.
TEST_F(Wiring, Screenshots) {
    QString dir = qEnvironmentVariable("MOLVO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir =
            qEnvironmentVariable("MOLVO_TEST_TMP", QDir::tempPath()) + QStringLiteral("/screenshots/wiring");
    QDir().mkpath(dir);
    ASSERT_NO_FATAL_FAILURE(makeProgram());
    CurrentUserID.clear();
    ScopedDialogAnswerer login(QStringLiteral("TPasswordForm"), [&](QDialog &d) {
        auto &f = static_cast<TPasswordForm &>(d);
        d.show();
        settle(300);
        f.UserIDEdit->setText(QStringLiteral("ADMIN"));
        f.PasswordEdit->setFocus();
        QTest::keyClicks(f.PasswordEdit, adminPassword);
        settle(300);
        EXPECT_TRUE(d.grab().save(dir + QStringLiteral("/sign_in.png")));
        f.OKBBtn->click();
        return f.result();
    });
    ScopedMessageAnswerer messages;
    main->resize(1366, 768);
    main->show();
    const QDeadlineTimer deadline(30000);
    while (!main->SessionOpen() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(main->SessionOpen()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(login.count(), 1);

    for (const TDispatchEntry &e : DispatchTable()) {
        if (e.className != QLatin1String("TJvForm") || e.package != QLatin1String("AC"))
            continue;
        OpenScreen(e.package, menuItem(QStringLiteral("Journal Voucher"), MenuTag(e.package, e.formNo)),
                   e.formNo);
        break;
    }
    auto *jv = qobject_cast<TJvForm *>(main->ActiveScreen());
    ASSERT_TRUE(jv);
    jv->btnNew->click();
    jv->cdsTranHead.FieldByName(QStringLiteral("REF_DOC_NO")).SetAsString(QStringLiteral("INV-2044"));
    jv->cdsTranHead.FieldByName(QStringLiteral("NARRATION2")).SetAsString(QStringLiteral("March rent"));
    for (const auto &[account, side] : {std::pair{"11010001", "D"}, std::pair{"12020001", "C"}}) {
        jv->cxbtnAdd->click();
        jv->cdsTranDet.FieldByName(QStringLiteral("AC_CODE")).SetAsString(QLatin1String(account));
        jv->cdsTranDet.FieldByName(QStringLiteral("NARRATION")).SetAsString(QStringLiteral("Rent for March"));
        jv->cdsTranDet.FieldByName(QStringLiteral("FC_AMOUNT")).SetAsFloat(1250);
        jv->cdsTranDet.FieldByName(QStringLiteral("DR_CR")).SetAsString(QLatin1String(side));
        jv->cdsTranDet.Post();
    }
    jv->btnSave->click();
    settle(800);
    // Asked for the whole 1366 x 768 screen, the window, frame included, stays inside it.
    EXPECT_TRUE(main->screen()->availableGeometry().contains(main->frameGeometry()));
    EXPECT_GT(main->width(), 1300);
    EXPECT_TRUE(main->grab().save(dir + QStringLiteral("/main_window_journal.png")));
}
