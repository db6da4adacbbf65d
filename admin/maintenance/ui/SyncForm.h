#pragma once
// TSyncForm ("Sync"): pulls in the exchange files the other sites wrote, in the role of the open company
// (a branch when it has a branch code, else head office), and keeps the local log "SyncLog.txt" of the
// program's folder, newest first. The log is saved, trimmed to its 50 newest lines, by Close. Opened in a
// tab by the main window's Sync button (OpenSynchronise). Main thread only.

#include "shell/ScreenBase.h"

#include <QString>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

class TSyncForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TSyncForm(QWidget *parent = nullptr);

    QPlainTextEdit *cxMemo1 = nullptr;
    QPushButton *btnSync = nullptr;
    QPushButton *cxbtnClose = nullptr;
    // The log file: the program's folder and "SyncLog.txt" (tests point it elsewhere before the show).
    QString LogFile;

    void FormShow();
    void btnSyncClick();
    void cxbtnCloseClick();

protected:
    void FirstShow() override;

private:
};
