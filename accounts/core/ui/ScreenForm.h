#pragma once
// TScreenForm: what the accounts core's screens that are not base entry screens share with them over
// TScreenBase: FormShow once when first shown, FormClose when closed, Enter going on.
// Main thread only.

#include "shell/ScreenBase.h"

#include <QWidget>

#include <functional>

class QCloseEvent;

class TScreenForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TScreenForm(QWidget *parent = nullptr);
    ~TScreenForm() override;

    virtual void FormShow() {}
    virtual void FormClose();  // the screen frees itself once closed
    // Enter goes from field to field and presses the command it is on, as on the base entry screens
    // (for an entry screen of this kind).
    void SetEnterGoesOn();

protected:
    void FirstShow() override { FormShow(); }
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool enterGoesOn_ = false;
};
