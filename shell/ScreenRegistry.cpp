/*
 * Maps class names to factories in one process-wide table and creates screens from it.
 */
#include "ScreenRegistry.h"

#include <QHash>
#include <QWidget>

#include <algorithm>

namespace {

QHash<QString, ScreenFactory> &table() {
    // Built on first use, so it is ready even for a registration during static initialisation.
    static QHash<QString, ScreenFactory> screens;
    return screens;
}

}  // namespace

void RegisterScreenClass(const QString &className, ScreenFactory factory) {
    table().insert(className, std::move(factory));
}

void UnregisterScreenClass(const QString &className) {
    table().remove(className);
}

bool IsScreenClassRegistered(const QString &className) {
    return table().contains(className);
}

QWidget *CreateScreen(const QString &className, QWidget *parent) {
    const auto it = table().constFind(className);
    // An empty factory gives nullptr like a missing one, since calling it would throw.
    if (it == table().constEnd() || !*it)
        return nullptr;
    QWidget *screen = (*it)(parent);
    // A name set by the screen itself is kept.
    if (screen && screen->objectName().isEmpty())
        screen->setObjectName(className);
    return screen;
}

QStringList RegisteredScreenClasses() {
    QStringList names = table().keys();
    std::sort(names.begin(), names.end());
    return names;
}
