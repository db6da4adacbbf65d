// "Reminder / Messages" (F6) of a voucher screen: the quick reminder of the shown voucher, saved for the
// user ticked, raised by the calendar's reminders with the voucher to open.
#include "accounts/core/AcDataMdl.h"
#include "accounts/core/Reminders.h"
#include "accounts/core/ui/QuickReminder.h"
#include "accounts/documents/ui/Jv.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "shell/core/SessionState.h"
#include "tests/support/CompanyDb.h"
#include "tests/support/session/SessionEnv.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>

namespace {
// Posts a journal straight to the database, opens it in its screen and triggers the reminder
// action there, with an answerer standing in for the user at the dialog. The saved row is then
// read back by SQL, and the calendar is asked what is due and which voucher it leads to.
class VoucherReminderTest : public SignedInTest {};
}  // namespace

TEST_F(VoucherReminderTest, F6OnAJournalSavesAReminderOfThatVoucher) {
    WorkingDate = QDate(2026, 3, 10);
    CanAdd = CanEdit = CanDelete = CanPrint = true;
    IsTaxEnabled = SyncEnabled = false;
    TestVoucher v;
    v.voucherNo = 21;
    v.voucherDate = QDate(2026, 3, 9);
    v.acCode = QStringLiteral("0");
    v.currencyCode = dmAccounts->AC_BaseCurrency();
    v.lines = {{"52010006", 300, "D"}, {"12020001", 300, "C"}};
    DbTransaction tr(db());
    const qint64 tranNo = postVoucher(tr, v);
    tr.commit();

    ScopedMessageAnswerer messages;
    auto *form = new TJvForm;
    // The hint is the transaction code and the voucher number, here 5 and 21, not the TRAN_NO that
    // postVoucher returned.
    form->SetHint(QStringLiteral("5#21"));
    form->show();
    QApplication::processEvents();
    QString description;
    // Set up before the trigger below, since the dialog is answered while trigger() runs.
    ScopedDialogAnswerer dialog(QStringLiteral("QuickReminderForm"), [&description](QDialog &d) {
        // The cast is unchecked and relies on the dialog name given above.
        auto &q = static_cast<TQuickReminderForm &>(d);
        description = q.edtDescription->text();
        for (int i = 0; i < q.lstUsers->count(); ++i)
            if (q.lstUsers->item(i)->data(Qt::UserRole).toString() == CurrentUserID)
                q.lstUsers->item(i)->setCheckState(Qt::Checked);
        q.btnSave->click();
        return d.result();
    });
    ASSERT_TRUE(form->Reminder1->isVisible());
    form->Reminder1->trigger();
    EXPECT_EQ(dialog.count(), 1) << messages.texts().join('|').toStdString();
    const QString abbrev = scalar("select trim(TRAN_ABBREV) from TRANCTRL where TRAN_CODE = 5").toString();
    EXPECT_EQ(description, abbrev + " 21");
    // A null in one column makes the whole joined text null, so the comparison also catches a
    // missing key.
    EXPECT_EQ(
        scalar("select PROGCODE || ':' || TRAN_CODE || ':' || TRAN_NO || ':' || VOUCHER_NO from REMINDER")
            .toString(),
        QStringLiteral("AC:5:%1:21").arg(tranNo));
    CalendarData().OpenScheduler();
    const QList<qint32> due = CalendarData().DueReminders(QDateTime::currentDateTime());
    // Stops the test here on an empty list, as due[0] is read next.
    ASSERT_EQ(due.size(), 1);
    EXPECT_EQ(CalendarData().EventVoucher(due[0])->voucherNo, 21);
    form->close();
    QApplication::processEvents();
}
