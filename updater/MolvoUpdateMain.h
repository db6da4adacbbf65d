#pragma once
// The updater's window, "Updating Molvo": a small window near the screen's top right corner with one
// status line and a busy bar. It reads the command line, closes the running copies of the edition,
// waits for them to end (at most 30 seconds), replaces the program file, starts the program again when
// that succeeded, copies the companion files and closes, which ends the updater. A new file that does
// not match its update information is refused at once: nothing is closed or replaced, and the window
// stays with the reason until the user closes it. Status lines also go to stderr.

#include "platform/sys/RunningCopies.h"
#include "updater/ProgramUpdate.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;

class TMolvoUpdateMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMolvoUpdateMainForm(QWidget *parent = nullptr);

    void FormCreate();
    void Timer1Timer();

    QLabel *Label3 = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QTimer Timer1;
    TProgramUpdate Update;

private:
    void setStatus(const QString &text);
    SysRunningCopies::Closer closer;
    bool replaced = false;  // Timer1Timer runs once, whichever of the timer and the copies' end is first
};
