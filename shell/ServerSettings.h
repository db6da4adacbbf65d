#pragma once
// The server-settings dialog: server name, database folder on the server, shared folder and the date
// format, with a page of notes on the usual layout. Modal through ExecModal, so tests answer it by its
// object name "TServerSettingsForm" and fill its fields by their names.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

class TServerSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TServerSettingsForm(QWidget *parent = nullptr);

    QTabWidget *pgcSettings;
    QLineEdit *edtServer;
    QLineEdit *edtDatabasePath;
    QLineEdit *edtSharedPath;
    QComboBox *cmbDateFormat;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    bool TerminateOnCancel = false;

    // The shared folder a new installation is offered: the program folder without its "/bin" part
    // ("/opt/molvo/bin" gives "/opt/molvo").
    static QString DefaultSharedPath(const QString &programFolder);

    void edtServerChange();
    void btnCancelClick();
};

// Shows the dialog with the values; on "Ok" returns the trimmed server name, database path and shared
// path and the chosen date format, and true. On "Cancel" returns false and, when terminateOnCancel, asks
// the program to end.
bool ShowServerSettings(QString &server, QString &databasePath, QString &sharedPath, bool terminateOnCancel,
                        QString &dateFormat);
