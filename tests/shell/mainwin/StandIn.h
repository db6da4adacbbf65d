#pragma once
// Stand-in screens under the class names the dispatcher asks for, so the tab host and the guards can be
// watched without the subsystems that build the real ones. A stand-in keeps what it was opened with
// (Tag, Hint, the rights flags while it was created) and runs the hooks a test gives its class on show
// and close, as the real voucher screens keep their counters.

#include "platform/ui/UiTags.h"
#include "shell/ScreenRegistry.h"
#include "shell/UMPassword.h"
#include "shell/core/SessionState.h"

#include <QCloseEvent>
#include <QHash>
#include <QWidget>

#include <array>
#include <functional>

struct StandInHooks {
    std::function<void(QWidget &)> shown;
    std::function<void(QWidget &)> closed;
};

inline QHash<QString, StandInHooks> &standInHooks() {
    static QHash<QString, StandInHooks> hooks;
    return hooks;
}

class StandInScreen : public QWidget {
public:
    StandInScreen(const QString &className, QWidget *parent) : QWidget(parent), className_(className) {
        setObjectName(className);
        rightsAtCreate = {CanAdd, CanEdit, CanDelete, CanPrint, CanView};
    }
    QString className() const { return className_; }
    std::array<bool, 5> rightsAtCreate{};

protected:
    void showEvent(QShowEvent *event) override {
        QWidget::showEvent(event);
        if (!shownOnce_) {
            shownOnce_ = true;
            if (auto h = standInHooks().value(className_).shown)
                h(*this);
        }
    }
    void closeEvent(QCloseEvent *event) override {
        if (auto h = standInHooks().value(className_).closed)
            h(*this);
        setAttribute(Qt::WA_DeleteOnClose);
        event->accept();
    }

private:
    QString className_;
    bool shownOnce_ = false;
};

inline void registerStandIn(const QString &className, StandInHooks hooks = {}) {
    standInHooks().insert(className, std::move(hooks));
    RegisterScreenClass(className, [className](QWidget *parent) -> QWidget * {
        return new StandInScreen(className, parent);
    });
}

inline void unregisterStandIns() {
    for (const QString &name : standInHooks().keys()) UnregisterScreenClass(name);
    standInHooks().clear();
}
