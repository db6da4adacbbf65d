#pragma once
// The per-user settings store that stands in for the registry of the current user. Keys are paths with
// "\" (or "/") between their parts, as "Software\Molvo\ABC\IV\Invoice"; values are strings or 32-bit
// numbers. Keys come into being with their first value. The store is one INI-format file written through
// QSettings; every call opens and syncs it, so separate instances and processes see each other's writes.
// Failures never raise: reads give empty text, writes answer false.

#include <QString>
#include <QStringList>

class UserSettings {
public:
    // The store's file: by default <config folder>/Molvo/UserSettings.ini. Tests point it elsewhere.
    static QString filePath();
    static void setFilePath(const QString &path);

    static QString readString(const QString &key, const QString &name);
    static bool hasValue(const QString &key, const QString &name);
    static bool writeString(const QString &key, const QString &name, const QString &value);
    static bool writeNumber(const QString &key, const QString &name, quint32 value);
    static qint64 readNumber(const QString &key, const QString &name, qint64 defaultValue = 0);
    static bool keyExists(const QString &key);
    static QStringList valueNames(const QString &key);
    static QStringList subKeys(const QString &key);
    // Removes the key with its values and every key below it; true when the store could be written.
    static bool deleteKey(const QString &key);
};
