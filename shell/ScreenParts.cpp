/*
 * Gives dialogs guarded buttons, a commit of pending edits and control over Enter; the last two
 * reach only the widgets that exist below the root when they are called.
 */
#include "shell/ScreenParts.h"

#include "platform/ui/DataControls.h"
#include "shell/WinUtils.h"

#include <QPushButton>

QPushButton *GuardedButton(QWidget *parent, const char *objectName, const QString &caption,
                           const std::function<void()> &handler) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(objectName));
    // With parent as context the connection ends when parent is destroyed.
    QObject::connect(b, &QPushButton::clicked, parent, [handler] { RunHandler(handler); });
    return b;
}

void NoDefaultButtons(QWidget *dialog) {
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

void CommitEditors(QWidget *root) {
    for (QWidget *w : root->findChildren<QWidget *>())
        if (auto *editor = dynamic_cast<DataEditor *>(w))
            editor->commit();
}
