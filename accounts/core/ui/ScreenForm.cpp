#include "accounts/core/ui/ScreenForm.h"

#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiErrors.h"
#include "platform/ui/UiTags.h"
#include "shell/core/GlobalVars.h"

#include <QCloseEvent>
#include <QShowEvent>

TScreenForm::TScreenForm(QWidget *parent) : QWidget(parent) {}

int TScreenForm::Tag() const {
    return tagOf(this);
}

void TScreenForm::SetTag(int tag) {
    setTag(this, tag);
}

QString TScreenForm::Hint() const {
    return hintOf(this);
}

void TScreenForm::SetHint(const QString &hint) {
    setHint(this, hint);
}

void TScreenForm::FormClose() {
    setAttribute(Qt::WA_DeleteOnClose);
}

void TScreenForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!event->spontaneous() && !shown_) {
        shown_ = true;
        RunHandler([this] { FormShow(); });
    }
}

void TScreenForm::closeEvent(QCloseEvent *event) {
    RunHandler([this] { FormClose(); });
    event->accept();
}
