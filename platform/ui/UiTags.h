#pragma once
// Tag and Hint of any widget, kept as dynamic properties so that screens built in code carry the same
// markers the entry screens read (the read-only walk, the Enter-key rule) and the tab host sets on a
// screen (menu tag and mode text). A widget without a tag has 0.

#include <QObject>
#include <QString>
#include <QVariant>

inline int tagOf(const QObject *object)
{
    return object ? object->property("Tag").toInt() : 0;
}

inline void setTag(QObject *object, int tag)
{
    object->setProperty("Tag", tag);
}

// The mode text a screen receives from the dispatcher ("5#0", "D", "PDR"); empty when none.
inline QString hintOf(const QObject *object)
{
    return object ? object->property("Hint").toString() : QString();
}

inline void setHint(QObject *object, const QString &hint)
{
    object->setProperty("Hint", hint);
}
