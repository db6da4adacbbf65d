/*
 * Shows and edits the reminder of one document in a modal dialog. The free functions take the
 * document's details, build the dialog on the stack and call Open, which has Data load the
 * reminder and then fills the user list. The editors are bound to the reminder's dataset through
 * dsReminder, while ticks live in the list widget alone, so Save and Close both run commitTicks
 * before they look at Data. The destructor unbinds the editors before the data goes.
 */
#include "accounts/core/ui/QuickReminder.h"

#include "platform/data/Field.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "shell/Documents.h"
#include "shell/WinUtils.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"

#include <QCursor>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kAttachFilter = QStringLiteral(
    "PDF Files (*.pdf);;Word Files (*.doc *.docx);;Text Files (*.txt *.rtf);;Excel Files (*.xls *.xlsx "
    "*.xlsm);;"
    "Image Files (*.jpg *.tiff *.png *.jpeg)");
}

TQuickReminderForm::TQuickReminderForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("QuickReminderForm"));
    setWindowTitle(QStringLiteral("Reminder / Message"));
    dsReminder.SetDataSet(&Data.cdsReminder);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtDescription = new DBTextEdit(this);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtRemarks = new DBTextEdit(this);
    edtRemarks->setObjectName(QStringLiteral("edtRemarks"));
    edtDate = new DBDateEdit(this);
    edtDate->setObjectName(QStringLiteral("edtDate"));
    edtDate->setCalendarPopup(true);
    edtDate->setDisplayFormat(QtShortDateFormat());
    const std::pair<DataEditor *, const char *> bound[] = {
        {edtDescription, "REM_DESC"}, {edtRemarks, "REM_REMARKS"}, {edtDate, "REM_DATE"}};
    for (const auto &[editor, f] : bound) {
        editor->setDataSource(&dsReminder);
        editor->setDataField(QLatin1String(f));
    }
    form->addRow(QStringLiteral("Description"), edtDescription);
    form->addRow(QStringLiteral("Remarks"), edtRemarks);
    form->addRow(QStringLiteral("Reminder Date"), edtDate);
    lstUsers = new QListWidget(this);
    lstUsers->setObjectName(QStringLiteral("lstUsers"));
    form->addRow(QStringLiteral("Remind User"), lstUsers);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    btnAttachment = new QToolButton(this);
    btnAttachment->setObjectName(QStringLiteral("btnAttachment"));
    btnAttachment->setText(QStringLiteral("Attachment"));
    btnAttachment->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(btnAttachment);
    QAction *view = menu->addAction(QStringLiteral("View"));
    view->setObjectName(QStringLiteral("mnuViewAttachment"));
    QAction *add = menu->addAction(QStringLiteral("Add/Update"));
    add->setObjectName(QStringLiteral("mnuAddAttachment"));
    btnAttachment->setMenu(menu);
    buttons->addWidget(btnAttachment);
    buttons->addStretch();
    btnSave = new QPushButton(QStringLiteral("&Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnDelete->setToolTip(QStringLiteral("Cancel / Remove"));
    CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    for (QPushButton *b : {btnSave, btnDelete, CloseBtn}) {
        // Push buttons in a dialog are auto-default, so Enter could press one. With that off,
        // Enter on a button or in a field only moves the focus on in keyPressEvent.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(btnSave, &QPushButton::clicked, this, [this] { RunHandler([this] { btnSaveClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { RunHandler([this] { btnDeleteClick(); }); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { RunHandler([this] { CloseBtnClick(); }); });
    connect(add, &QAction::triggered, this, [this] { RunHandler([this] { mnuAddAttachmentClick(); }); });
    connect(view, &QAction::triggered, this, [this] { RunHandler([this] { mnuViewAttachmentClick(); }); });
    OpenDialog = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Attachment"), UserDocumentsFolder,
                                            kAttachFilter);
    };
    move(QCursor::pos());
}

TQuickReminderForm::~TQuickReminderForm() {
    // The editors are child widgets, destroyed by the QDialog base after the members dsReminder
    // and Data are gone. Unbinding them here keeps them from holding a pointer to a data source
    // that no longer exists.
    for (DataEditor *e : std::initializer_list<DataEditor *>{edtDescription, edtRemarks, edtDate})
        e->setDataSource(nullptr);
    Data.Close();
}

void TQuickReminderForm::Open(const QString &description, const QString &remarks, const QString &package,
                              const QDate &reminderDate, qint16 tranCode, qint32 tranNo, qint32 voucherNo) {
    // Data.Users is read after Data.Open, which is given the document. Each row shows the name but
    // carries the user id in UserRole, which commitTicks needs to report the tick back.
    Data.Open(description, remarks, package, reminderDate, tranCode, tranNo, voucherNo);
    lstUsers->clear();
    for (const TReminderUser &u : Data.Users) {
        auto *item = new QListWidgetItem(u.userName, lstUsers);
        item->setData(Qt::UserRole, u.userId);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(u.ticked ? Qt::Checked : Qt::Unchecked);
    }
}

// Brings Data up to date with the screen: the editors first, then the check state of each row.
// Unticked rows are passed on too, so a tick taken away reaches Data as well as one set.
void TQuickReminderForm::commitTicks() {
    for (DataEditor *e : std::initializer_list<DataEditor *>{edtDescription, edtRemarks, edtDate})
        e->commit();
    for (int i = 0; i < lstUsers->count(); ++i) {
        const QListWidgetItem *item = lstUsers->item(i);
        Data.SetTicked(item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked);
    }
}

// A missing description is told by comparing the exception's text with ReminderDescriptionMissing,
// so Data.Save must raise exactly that text. It is thrown on once the focus is set, which skips
// accept. Another EMvException is shown here and the dialog then closes.
void TQuickReminderForm::btnSaveClick() {
    commitTicks();
    try {
        Data.Save();
    } catch (const EMvException &e) {
        if (QString::fromUtf8(e.what()) == ReminderDescriptionMissing) {
            edtDescription->setFocus();
            throw;  // the dialog stays open
        }
        MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
    }
    accept();
}

void TQuickReminderForm::btnDeleteClick() {
    if (MessageDlg(QStringLiteral("Delete this reminder?"), mtConfirmation, mbYesNo) != mrYes)
        return;
    Data.Delete();
    accept();
}

// commitTicks comes first because HasUnsavedChanges can judge only what has reached Data. A Yes
// hands over to btnSaveClick, which closes the dialog itself or throws; a No, or nothing changed,
// ends in reject.
void TQuickReminderForm::CloseBtnClick() {
    commitTicks();
    if (Data.HasUnsavedChanges() &&
        MessageDlg(QStringLiteral("Do you want to save?"), mtConfirmation, mbYesNo) == mrYes) {
        btnSaveClick();
        return;
    }
    reject();
}

void TQuickReminderForm::mnuAddAttachmentClick() {
    const QString path = OpenDialog ? OpenDialog() : QString();
    if (!path.isEmpty())
        Data.Attach(path);
}

void TQuickReminderForm::mnuViewAttachmentClick() {
    QString path;
    const TViewResult result = Data.ViewAttachment(path);
    if (result != TViewResult::Nothing)
        PresentViewResult(result, path);
}

void TQuickReminderForm::keyPressEvent(QKeyEvent *event) {
    // Enter walks from field to field like Tab; in the user list it is left to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !lstUsers->hasFocus()) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowQuickReminder(const QString &description, const QString &remarks, const QString &package,
                       const QDate &reminderDate, qint16 tranCode, qint32 tranNo, qint32 voucherNo) {
    TQuickReminderForm dialog;
    // A date of 3 May asked for on 10 May is opened as 10 May, while 12 May stays. An invalid
    // QDate compares below every valid one, so it becomes today as well.
    const QDate today = QDate::currentDate();
    dialog.Open(description, remarks, package, reminderDate < today ? today : reminderDate, tranCode, tranNo,
                voucherNo);
    ExecModal(dialog);
}

void ShowVoucherReminder(DataSet &header) {
    // A voucher still being inserted gets no reminder; one in Edit state does.
    if (!header.Active() || header.IsEmpty() || header.State() == DataSetState::Insert)
        return;
    const qint16 code = qint16(header.FieldByName(QStringLiteral("TRAN_CODE")).AsInteger());
    const qint32 number = header.FieldByName(QStringLiteral("VOUCHER_NO")).AsInteger();
    ShowQuickReminder(
        VoucherReminderText(code, number, header.FieldByName(QStringLiteral("AC_CODE")).AsString()),
        QString(), QStringLiteral("AC"), header.FieldByName(QStringLiteral("VOUCHER_DATE")).AsDate(), code,
        header.FieldByName(QStringLiteral("TRAN_NO")).AsInteger(), number);
}
