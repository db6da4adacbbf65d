#pragma once
// The password prompt TPasswordDlgForm: one masked text handed back to the caller, who checks it (the
// login dialog's maintenance entries check it against the administrator's stored password). Main thread.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TPasswordDlgForm : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordDlgForm(QWidget *parent = nullptr);
    QLineEdit *edtPassword = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// Shows the prompt modally; text is what was typed when it closed with OK, else empty.
void AskPassword(QString &text);
