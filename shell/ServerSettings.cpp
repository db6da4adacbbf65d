/*
 * Builds the server settings dialog in code and runs it for a caller who passes the current values
 * in and gets the edited ones back. ShowServerSettings fills the fields, runs the form modally and
 * copies the fields out only after Ok. While the user types a server name, the form rewrites the
 * shared path to match. Every way of leaving without Ok can also ask the program to end, if the
 * caller wants that.
 */
#include "shell/ServerSettings.h"

#include "platform/sys/Files.h"
#include "platform/ui/ModalDialog.h"
#include "shell/core/Errors.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TServerSettingsForm::TServerSettingsForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TServerSettingsForm"));
    setWindowTitle(QStringLiteral("Server Settings"));
    auto *layout = new QVBoxLayout(this);
    pgcSettings = new QTabWidget(this);
    layout->addWidget(pgcSettings);

    auto *page = new QWidget(pgcSettings);
    auto *form = new QFormLayout(page);
    edtServer = new QLineEdit(page);
    edtServer->setObjectName(QStringLiteral("edtServer"));
    edtDatabasePath = new QLineEdit(page);
    edtDatabasePath->setObjectName(QStringLiteral("edtDatabasePath"));
    edtSharedPath = new QLineEdit(page);
    edtSharedPath->setObjectName(QStringLiteral("edtSharedPath"));
    cmbDateFormat = new QComboBox(page);
    cmbDateFormat->setObjectName(QStringLiteral("cmbDateFormat"));
    // Editable, so a format outside this list can be typed, or set by ShowServerSettings from a
    // stored value.
    cmbDateFormat->setEditable(true);
    cmbDateFormat->addItems({QStringLiteral("dd/mm/yyyy"), QStringLiteral("dd-mm-yyyy"),
                             QStringLiteral("d/MM/yyyy"), QStringLiteral("d/MM/yy"),
                             QStringLiteral("dd.mm.yyyy")});
    form->addRow(QStringLiteral("Server Name or IP Address:"), edtServer);
    form->addRow(QStringLiteral("Database Path in Server"), edtDatabasePath);
    form->addRow(QStringLiteral("Shared Resource Path"), edtSharedPath);
    form->addRow(QStringLiteral("Date Format"), cmbDateFormat);
    pgcSettings->addTab(page, QStringLiteral("Server Settings"));

    auto *notes = new QPlainTextEdit(pgcSettings);
    notes->setReadOnly(true);
    notes->setPlainText(QStringLiteral(
        "The usual layout on the server:\n\n"
        "  Molvo Solutions\n"
        "    Data      the company databases\n"
        "    Molvo     shared with full access for all users (Reports, System, Updates)\n"
        "    System\n"
        "    Bin\n\n"
        "The database path is then like /srv/Molvo Solutions/Data (a folder on the database server),\n"
        "and the shared resource path is the folder where this workstation reaches the share Molvo,\n"
        "for example /mnt/Molvo.\n\n"
        "Leave the server name empty to keep the company databases on this computer."));
    pgcSettings->addTab(notes, QStringLiteral("Notes"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    // textEdited fires for typing but not for setText, so filling in the stored server name does
    // not overwrite the stored shared path.
    connect(edtServer, &QLineEdit::textEdited, this, [this] { edtServerChange(); });
}

QString TServerSettingsForm::DefaultSharedPath(const QString &programFolder) {
    QString folder = programFolder;
    const qsizetype at = folder.indexOf(QStringLiteral("/bin"), 0, Qt::CaseInsensitive);
    // The search ignores case. For "/opt/molvo/bin" it finds position 10, and remove stops at the
    // end of the string, which leaves "/opt/molvo". A folder without "/bin" comes back unchanged.
    if (at >= 0)
        folder.remove(at, 5);  // "/bin" and the character after it
    return folder;
}

void TServerSettingsForm::edtServerChange() {
    // Replaces whatever the shared path held, so a path of the user's own has to be entered after
    // the server name: "srv1" gives "//srv1/Molvo".
    edtSharedPath->setText(QStringLiteral("//") + edtServer->text().trimmed() + QStringLiteral("/Molvo"));
}

void TServerSettingsForm::btnCancelClick() {
    // The dialog is closed first; ShowServerSettings then finds the request already made and does
    // not repeat it.
    reject();
    if (TerminateOnCancel)
        RequestTerminate();
}

bool ShowServerSettings(QString &server, QString &databasePath, QString &sharedPath, bool terminateOnCancel,
                        QString &dateFormat) {
    TServerSettingsForm form;
    form.TerminateOnCancel = terminateOnCancel;
    form.edtServer->setText(server);
    form.edtDatabasePath->setText(databasePath);
    // Only an empty shared path gets the default; a stored one is shown as it is.
    form.edtSharedPath->setText(sharedPath.isEmpty()
                                    ? TServerSettingsForm::DefaultSharedPath(SysFiles::programFolder())
                                    : sharedPath);
    if (!dateFormat.isEmpty())
        form.cmbDateFormat->setCurrentText(dateFormat);
    const int result = ExecModal(form);
    // Escape and the window's close button end here without passing through btnCancelClick, so the
    // request to end is made up for below.
    if (result != QDialog::Accepted) {
        // Closing the window is a cancel as well.
        if (terminateOnCancel && !TerminateRequested())
            RequestTerminate();
        return false;
    }
    // Reached only after Ok, so a cancelled dialog leaves the caller's four strings untouched.
    server = form.edtServer->text().trimmed();
    databasePath = form.edtDatabasePath->text().trimmed();
    sharedPath = form.edtSharedPath->text().trimmed();
    dateFormat = form.cmbDateFormat->currentText().trimmed();
    return true;
}
