/*
 * Asks for one masked text in a modal dialog and hands it back without checking it. AskPassword
 * runs the dialog and reads edtPassword after an accept; the buttons and the key handler decide
 * between accept and reject.
 */
#include "PasswordDlg.h"

#include "platform/ui/ModalDialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPasswordDlgForm::TPasswordDlgForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TPasswordDlgForm"));
    setWindowTitle(QStringLiteral("Password"));
    auto *layout = new QVBoxLayout(this);
    edtPassword = new QLineEdit(this);
    edtPassword->setEchoMode(QLineEdit::Password);
    layout->addWidget(edtPassword);
    auto *buttons = new QHBoxLayout;
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPasswordDlgForm::keyPressEvent(QKeyEvent *event) {
    // Enter in the field is decided here, before QDialog could click a default button: "abc"
    // accepts, an empty field rejects. With the focus on a button, Enter goes to QDialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() == edtPassword) {
        if (edtPassword->text().isEmpty())
            reject();
        else
            accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AskPassword(QString &text) {
    // Cleared first so a cancelled prompt leaves no earlier text behind; the caller can't tell a
    // cancel from an empty Ok.
    text.clear();
    TPasswordDlgForm form;
    if (ExecModal(form) == QDialog::Accepted)
        text = form.edtPassword->text();
}
