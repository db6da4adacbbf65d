/*
 * Keeps a screen's tag and hint through the UiTags helpers and turns its first show event into one
 * guarded FirstShow call.
 */
#include "shell/ScreenBase.h"

#include "platform/ui/UiTags.h"

#include <QShowEvent>

TScreenBase::TScreenBase(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

TScreenBase::~TScreenBase() = default;

int TScreenBase::Tag() const {
    return tagOf(this);
}

void TScreenBase::SetTag(int tag) {
    setTag(this, tag);
}

QString TScreenBase::Hint() const {
    return hintOf(this);
}

void TScreenBase::SetHint(const QString &hint) {
    setHint(this, hint);
}

void TScreenBase::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (shown_)
        return;
    // Set before the handler runs, so a FirstShow that fails is not repeated.
    shown_ = true;
    RunHandler([this] { FirstShow(); });
}
