#pragma once
// The update check: TMolvoUpdateExForm ("Molvo Update") asks the update server whether it offers a newer
// version of this edition and installs it through the updater, and keeps the updater program of the
// shared Updates folder current. The update itself is TAppUpdater of shell/core/AppUpdate.h.

#include "shell/ScreenBase.h"
#include "shell/core/AppUpdate.h"

#include <QPlainTextEdit>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class TMolvoUpdateExForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TMolvoUpdateExForm(QWidget *parent = nullptr);

    void FormCreate();
    void Timer1Timer();
    void TMSFNCAppUpdate1AppRestart(bool &allow);
    void TMSFNCAppUpdate1FileProgress(const QString &fileName, qint64 pos, qint64 size);
    void lblUpdateToolClick();
    void btnCloseClick();

    QLabel *Image1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPlainTextEdit *StatusMemo = nullptr;
    QPushButton *btnClose = nullptr;
    QLabel *lblUpdateTool = nullptr;
    TAppUpdater TMSFNCAppUpdate1;
    TAppUpdater TMSFNCAppUpdate2;
    QTimer Timer1;
    QString FLastFile;
    // The program and its folder (tests point them elsewhere before Timer1 fires).
    QString ProgramFile, ProgramFolder;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
