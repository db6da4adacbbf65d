#pragma once
// A plain INI file as administrators write them by hand: "[Section]" lines and "key=value" lines.
// Values are kept verbatim (backslashes, commas and semicolons are ordinary characters; no escapes, no
// quoting); section and key names compare without letter case; surrounding blanks are trimmed. Lines
// the file does not understand, comments among them, are kept as they stand when the file is saved.
// Changes stay in memory until save(), which replaces the file atomically. A file larger than kMaxBytes, or
// one that is not text (bytes that are no UTF-8), is refused: nothing of it is read, save() leaves it as it
// is, and refusal() says why.

#include <QList>
#include <QString>
#include <QStringList>

class IniFile {
public:
    explicit IniFile(const QString &path);  // reads the file when it exists
    static constexpr qint64 kMaxBytes = 4 << 20;

    const QString &path() const { return path_; }
    bool exists() const;  // the file was there when it was read
    // Why the file was refused (too large, not text), naming it; empty when it was read.
    const QString &refusal() const { return refusal_; }

    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    bool hasKey(const QString &section, const QString &key) const;
    void writeString(const QString &section, const QString &key, const QString &value);
    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    bool save();  // false when the file cannot be written
    QString errorString() const { return error_; }

private:
    struct Line {
        QString text;     // the original line for anything that is not a key line
        QString section;  // lower-cased section of a key line, or the section a header opens
        QString key;      // empty for header and other lines
        QString value;
        bool header = false;
    };
    qsizetype find(const QString &section, const QString &key) const;
    qsizetype sectionEnd(const QString &section) const;  // index after the section's last line, -1 absent

    QString path_;
    bool existed_ = false;
    QList<Line> lines_;
    QString error_;
    QString refusal_;
};
