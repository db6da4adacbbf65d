#pragma once
// TRestoreForm ("Data Restore"): puts a backup of the open company in its database's place. The user
// chooses the backup (an archive of the backup set or a .FBK), gives the reason, types the day's security
// code and confirms; the connections are closed, the backup is checked by restoring it beside the
// company database, and only a sound backup replaces it. The restore is written to the transaction log
// and the program starts again. Main thread only.

#include "admin/maintenance/ui/WizardForm.h"

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

class TRestoreForm : public TWizardForm {
    Q_OBJECT
public:
    explicit TRestoreForm(QWidget *parent = nullptr);

    QLineEdit *cxmemFileDPath = nullptr;
    QLabel *lblFile = nullptr;
    QPushButton *cxbtnFilepath = nullptr;
    QPlainTextEdit *cxMemoReason = nullptr;

    void InitRestoreWizard();
    bool CheckBackupFile();
    bool AskSecurityCode();
    bool RunRestore();
    void SetBackupFile(const QString &path);
    // Where the chooser of the backup file opens: the chosen file's folder, else where backups are written.
    QString ChooserFolder() const;

    // The input box of the security code: the entered text, or nothing when cancelled. Tests replace it.
    std::function<std::optional<QString>(const QString &caption, const QString &prompt)> InputBox;
    // Starts the program again once the restore is done. Tests replace it.
    std::function<void()> Restart;

protected:
    void EnterSettings() override;
    void EnterSummary() override;
    void RunWork() override;

private:
    QString reason() const;
};

// Opens the restore screen modally with the main window's connections closed (the upgrade tool's
// "Restore Data").
void ShowRestoreForm(int mode);
