#pragma once
// The three-page wizard the backup, restore and year-end screens share: a welcome page, a settings page
// and a summary page whose log grows while the work runs. The step lives in the Next button's tag (0, 1,
// 2); Next on step 1 shows the summary and becomes "Start", which runs the work once. A screen supplies
// the pages and overrides the step checks and the work; a failed check (a raised error) leaves the step
// as it was. ExecWizardModal shows one in a modal window of its own. Main thread only.

#include "shell/ScreenBase.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

class TWizardForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TWizardForm(QWidget *parent = nullptr);

    int Step() const;
    // Appends a line to the log and lets the screen repaint.
    void AddLogLine(const QString &text);
    QStringList LogLines() const;

    QPushButton *bbtnNext = nullptr;
    QPushButton *bbtnBack = nullptr;
    QPushButton *bbtnCancel = nullptr;
    QListWidget *grdLog = nullptr;

    void bbtnNextClick();
    void bbtnBackClick();

signals:
    // The wizard was closed: Cancel or Close, or the screen's own close after its work.
    void closed();

protected:
    // The settings page's own layout.
    QVBoxLayout *settingsPage() const { return settings_; }
    // Step checks and the work; each may raise the program's error with its message.
    virtual void EnterSettings() {}
    virtual void EnterSummary() {}
    virtual void RunWork() = 0;
    // The welcome page's text.
    void setWelcomeText(const QString &text);
    // A read-only file name with its "..." button on the settings page.
    QLineEdit *addFileRow(QPushButton *&button);
    // Restarts the wizard on its welcome page with an empty log.
    void ResetWizard();
    void showPage(int step);
    void showEvent(QShowEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QStackedWidget *pages_ = nullptr;
    QVBoxLayout *welcome_ = nullptr;
    QVBoxLayout *settings_ = nullptr;
};

// Shows the wizard in a modal window over parent (the window's title is the wizard's) until the wizard
// closes. Escape and the window's own close do what Cancel does, and nothing while Cancel is disabled (the
// work is running). The window owns the wizard and frees it after the modal loop has ended, never while one
// of its handlers runs.
void ExecWizardModal(std::unique_ptr<TWizardForm> wizard, QWidget *parent, const QSize &size = QSize());
