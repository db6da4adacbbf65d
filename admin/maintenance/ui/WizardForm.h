#pragma once
// The three-page wizard the backup, restore and year-end screens share: a welcome page, a settings page
// and a summary page whose log grows while the work runs. The step lives in the Next button's tag (0, 1,
// 2); Next on step 1 shows the summary and becomes "Start", which runs the work once. A screen supplies
// the pages and overrides the step checks and the work; a failed check (a raised error) leaves the step
// as it was. Main thread only.

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

class TWizardForm : public QWidget {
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

private:
    QStackedWidget *pages_ = nullptr;
    QVBoxLayout *welcome_ = nullptr;
    QVBoxLayout *settings_ = nullptr;
};
