#pragma once
// TScreenBase: the base of every screen (masters, documents, report dialogs, pivots, dashboards, quick
// views). Its handlers run through RunHandler (shell/WinUtils.h): a raised error is shown with the standard
// message dialog, a SilentAbort shows nothing. FirstShow runs once, through RunHandler, when the screen is
// first shown; a tab that is left and chosen again keeps what the user set. Tag and Hint are the menu tag
// and the mode text the tab host gives the screen. Main thread only.

#include "shell/WinUtils.h"

#include <QWidget>

class QShowEvent;

class TScreenBase : public QWidget {
    Q_OBJECT
public:
    explicit TScreenBase(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~TScreenBase() override;

    int Tag() const;
    void SetTag(int tag);
    QString Hint() const;
    void SetHint(const QString &hint);

protected:
    // What the screen does once, before the user first sees it.
    virtual void FirstShow() {}
    // FirstShow has run (the screen was shown before).
    bool WasShown() const { return shown_; }
    void showEvent(QShowEvent *event) override;

private:
    bool shown_ = false;
};
