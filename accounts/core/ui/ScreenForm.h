#pragma once
// TScreenForm: what the accounts core's screens that are not base entry screens share with them: the
// menu tag and mode text, handlers run as a click runs them (a raised error shown with the standard
// message dialog, a silent abort quietly), FormShow once when first shown and FormClose when closed.
// Main thread only.

#include "shell/WinUtils.h"

#include <QWidget>

#include <functional>

class QCloseEvent;
class QShowEvent;

class TScreenForm : public QWidget {
    Q_OBJECT
public:
    explicit TScreenForm(QWidget *parent = nullptr);
    ~TScreenForm() override;

    int Tag() const;
    void SetTag(int tag);
    QString Hint() const;
    void SetHint(const QString &hint);
    bool RunHandler(const std::function<void()> &handler) { return RunGuarded(handler); }

    virtual void FormShow() {}
    virtual void FormClose();  // the screen frees itself once closed
    // Enter goes from field to field and presses the command it is on, as on the base entry screens
    // (for an entry screen of this kind).
    void SetEnterGoesOn();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool shown_ = false;
    bool enterGoesOn_ = false;
};
