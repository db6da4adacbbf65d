#pragma once
// Tag and Hint of any widget, kept as dynamic properties so that screens built in code carry the same
// markers the entry screens read (the read-only walk, the Enter-key rule) and the tab host sets on a
// screen (menu tag and mode text). A widget without a tag has 0.

#include <QObject>
#include <QString>
#include <QVariant>

inline int tagOf(const QObject *object) {
    return object ? object->property("Tag").toInt() : 0;
}

inline void setTag(QObject *object, int tag) {
    object->setProperty("Tag", tag);
}

// The mode text a screen receives from the dispatcher ("5#0", "D", "PDR"); empty when none.
inline QString hintOf(const QObject *object) {
    return object ? object->property("Hint").toString() : QString();
}

inline void setHint(QObject *object, const QString &hint) {
    object->setProperty("Hint", hint);
}

// Captions that reach widgets which read "&" as a mnemonic marker (buttons, actions, tabs): the text
// as written ("Profit & Loss") and back.
inline QString literalAmpersands(const QString &text) {
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The text a mnemonic caption shows: "&&" is one "&", a single "&" marks the next letter and goes.
inline QString mnemonicFree(const QString &text) {
    QString plain;
    plain.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        else if (text[i] == QLatin1Char('&'))
            continue;
        plain += text[i];
    }
    return plain;
}
