/*
 * Maps registry-like keys and value names onto the groups and entries of one INI file. Each
 * reading or writing method opens its own QSettings on filePath and turns the key into a group
 * path through groupOf or valueKey. The writing ones end in synced, which gives their answer.
 * Between calls only the path in storePath is kept, so setFilePath takes effect with the next
 * call.
 */
#include "platform/sys/UserSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

// A static inside a function is made on first use, so the path is ready even for a call made while
// other statics are being set up.
QString &storePath() {
    static QString path;
    return path;
}

// Turns "\Software\Molvo\" into "Software/Molvo". A key of separators alone becomes empty, which
// stands for the root.
QString groupOf(const QString &key) {
    QString g = key;
    g.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (g.endsWith(QLatin1Char('/'))) g.chop(1);
    while (g.startsWith(QLatin1Char('/'))) g.remove(0, 1);
    return g;
}

// Value names may hold any character but the separators; those would open a sub key.
QString valueKey(const QString &key, const QString &name) {
    // Reading and writing share this mapping, so a value "a/b" is stored and found as "a_b", and
    // valueNames lists it in that stored form.
    QString n = name;
    n.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    const QString g = groupOf(key);
    return g.isEmpty() ? n : g + QLatin1Char('/') + n;
}

// setValue and remove change only memory at first. The status tells whether the file could be
// written only after sync.
bool synced(QSettings &s) {
    s.sync();
    return s.status() == QSettings::NoError;
}

}  // namespace

QString UserSettings::filePath() {
    // Empty means not set, so setFilePath with an empty text brings the default back.
    if (storePath().isEmpty()) {
        storePath() = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      QStringLiteral("/Molvo/UserSettings.ini");
    }
    return storePath();
}

void UserSettings::setFilePath(const QString &path) {
    storePath() = path;
}

QString UserSettings::readString(const QString &key, const QString &name) {
    QSettings s(filePath(), QSettings::IniFormat);
    const QVariant v = s.value(valueKey(key, name));
    // QSettings reads an unquoted INI value with commas as a list. Joining makes it text again:
    // a,b in the file comes back as "a, b".
    return v.typeId() == QMetaType::QStringList ? v.toStringList().join(QStringLiteral(", ")) : v.toString();
}

bool UserSettings::hasValue(const QString &key, const QString &name) {
    QSettings s(filePath(), QSettings::IniFormat);
    return s.contains(valueKey(key, name));
}

bool UserSettings::writeString(const QString &key, const QString &name, const QString &value) {
    QDir().mkpath(QFileInfo(filePath()).absolutePath());
    QSettings s(filePath(), QSettings::IniFormat);
    s.setValue(valueKey(key, name), value);
    return synced(s);
}

bool UserSettings::writeNumber(const QString &key, const QString &name, quint32 value) {
    QDir().mkpath(QFileInfo(filePath()).absolutePath());
    QSettings s(filePath(), QSettings::IniFormat);
    s.setValue(valueKey(key, name), value);
    return synced(s);
}

qint64 UserSettings::readNumber(const QString &key, const QString &name, qint64 defaultValue) {
    QSettings s(filePath(), QSettings::IniFormat);
    bool ok = false;
    // A missing value and a text that is no whole number both leave ok false. 64 bits hold the
    // full quint32 range, so 4294967295 does not turn negative.
    const qint64 v = s.value(valueKey(key, name)).toLongLong(&ok);
    return ok ? v : defaultValue;
}

bool UserSettings::keyExists(const QString &key) {
    QSettings s(filePath(), QSettings::IniFormat);
    s.beginGroup(groupOf(key));
    // A key exists only through what lies in it: once its last value and sub key are gone, so is
    // the key.
    return !s.childKeys().isEmpty() || !s.childGroups().isEmpty();
}

QStringList UserSettings::valueNames(const QString &key) {
    QSettings s(filePath(), QSettings::IniFormat);
    s.beginGroup(groupOf(key));
    return s.childKeys();
}

QStringList UserSettings::subKeys(const QString &key) {
    QSettings s(filePath(), QSettings::IniFormat);
    s.beginGroup(groupOf(key));
    return s.childGroups();
}

bool UserSettings::deleteKey(const QString &key) {
    QSettings s(filePath(), QSettings::IniFormat);
    const QString g = groupOf(key);
    // An empty key, or one of separators alone, is the root, and deleting it empties the whole
    // store.
    if (g.isEmpty())
        s.clear();
    else
        s.remove(g);
    return synced(s);
}
