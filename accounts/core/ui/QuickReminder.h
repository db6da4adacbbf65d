#pragma once
// TQuickReminderForm ("Reminder / Message"): the reminder of one document, its texts and date, and the
// users it goes to; Save gives each ticked user an event in the calendar whose reminder is due at once.
// ShowQuickReminder opens it modally from the document screens. The rules are TQuickReminder's
// (accounts/core/Reminders.h).

#include "accounts/core/Reminders.h"

#include <QDialog>

#include <functional>

class DBDateEdit;
class DBTextEdit;
class QListWidget;
class QPushButton;
class QToolButton;

class TQuickReminderForm : public QDialog {
    Q_OBJECT
public:
    explicit TQuickReminderForm(QWidget *parent = nullptr);
    ~TQuickReminderForm() override;

    TQuickReminder Data;
    DataSource dsReminder;
    DBTextEdit *edtDescription, *edtRemarks;
    DBDateEdit *edtDate;
    QListWidget *lstUsers;  // "Remind User"
    QToolButton *btnAttachment;
    QPushButton *btnSave, *btnDelete, *CloseBtn;
    // The file chooser of "Add/Update" (tests answer it); returns the chosen path or "".
    std::function<QString()> OpenDialog;

    void Open(const QString &description, const QString &remarks, const QString &package,
              const QDate &reminderDate, qint16 tranCode, qint32 tranNo, qint32 voucherNo);
    void btnSaveClick();
    void btnDeleteClick();
    void CloseBtnClick();
    void mnuAddAttachmentClick();
    void mnuViewAttachmentClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void commitTicks();
};

// The dialog for a document, shown modally and freed; a reminder date before today becomes today.
void ShowQuickReminder(const QString &description, const QString &remarks, const QString &package,
                       const QDate &reminderDate, qint16 tranCode, qint32 tranNo, qint32 voucherNo);

// "Reminder / Messages" of an accounting voucher screen for the voucher its header dataset shows
// (package "AC"); nothing when it shows none.
void ShowVoucherReminder(DataSet &header);
