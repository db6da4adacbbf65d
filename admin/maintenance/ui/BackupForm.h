#pragma once
// TBackupForm ("Data Backup"): the backup wizard of the open company. The settings page names the backup
// file (only its folder counts: the archives take the set's fixed names) and whether the shared reports
// and system files go too, and whether each file is uploaded to the company's cloud drive; Start writes the
// backup set and reports each file. Main thread only.

#include "admin/maintenance/ui/WizardForm.h"

#include <QUrl>

#include <functional>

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
    QCheckBox *cbDropbox = nullptr;  // shown when the company has its cloud backup enabled
    QLabel *lblStatus = nullptr;
    // Shows the cloud service's permission page; the desktop's browser by default.
    std::function<bool(const QUrl &)> OpenBrowser;
    int CloudWaitMs = 180000;  // for the user's permission in the browser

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
