#pragma once
// TBackupForm ("Data Backup"): the backup wizard of the open company. The settings page names the backup
// file (only its folder counts: the archives take the set's fixed names) and whether the shared reports
// and system files go too; Start writes the backup set and reports each file. Main thread only.

#include "admin/maintenance/ui/WizardForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class TBackupForm : public TWizardForm {
    Q_OBJECT
public:
    explicit TBackupForm(QWidget *parent = nullptr);

    QLineEdit *cxmemFileDPath = nullptr;
    QPushButton *cxbtnFilepath = nullptr;
    QCheckBox *chkReports = nullptr;
    QLabel *lblStatus = nullptr;

    void InitBackupWizard();
    QString DestinationFolder() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void EnterSettings() override;
    void EnterSummary() override;
    void RunWork() override;

private:
    void SaveBackupChoices();
    void finish(bool ok, const QString &summary);
};
