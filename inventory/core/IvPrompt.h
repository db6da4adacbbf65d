#pragma once
// What an inventory rule puts to the user while it runs: a warning or an information with an OK button, a
// question answered yes or no, and the choice of what to do with a row the database refused on write-back.
// The rules never show a window themselves: the program entry installs handlers that show the standard
// message dialog, tests install handlers that record and answer. Without a handler a message is dropped,
// a question is answered no and a refused row aborts its write-back. Main thread only.

#include "platform/data/DataSet.h"

#include <QString>
#include <QStringList>

#include <functional>

enum class IvMessageKind { Warning, Information, Error };

struct TIvPromptHandlers {
    std::function<void(IvMessageKind, const QString &text)> show;
    std::function<bool(const QString &text)> confirm;  // true for yes
    std::function<ReconcileAction(DataSet &, const ReconcileError &, UpdateKind)> reconcile;
};

// Replaces every handler (an empty member gives that member its default behaviour); returns the ones
// replaced, so a caller can put them back.
TIvPromptHandlers SetIvPromptHandlers(TIvPromptHandlers handlers);

void IvWarning(const QString &text);
void IvInformation(const QString &text);
void IvErrorBox(const QString &text);
bool IvConfirm(const QString &text);
ReconcileAction IvReconcile(DataSet &dataSet, const ReconcileError &error, UpdateKind kind);
