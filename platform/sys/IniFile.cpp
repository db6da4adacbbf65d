/*
 * Reads a settings file into a list of lines, answers and changes keys in that list, and writes
 * the list back whole. Each line remembers its lower-cased section, so lookups are plain scans
 * from the top and the order of the file survives. A key line with an empty text is one that was
 * added or changed, and save() rebuilds just those from key and value. A refused file leaves the
 * list empty after construction and blocks save(), though reads and edits in memory still work.
 */
#include "platform/sys/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextStream>

IniFile::IniFile(const QString &path) : path_(path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // Set before the checks below, so a refused file still counts as existing.
    existed_ = true;
    if (f.size() > kMaxBytes) {
        refusal_ = QStringLiteral(
                       "The settings file %1 is %2 MB, far larger than a settings file is; it was "
                       "not read and is left as it is.")
                       .arg(path)
                       .arg(f.size() >> 20);
        return;
    }
    QString current;
    QByteArray all = f.read(kMaxBytes);
    if (all.startsWith("\xEF\xBB\xBF"))
        all.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(all);
    if (utf8.hasError()) {
        refusal_ = QStringLiteral(
                       "The settings file %1 is damaged (it holds bytes that are not text); it was "
                       "not read and is left as it is.")
                       .arg(path);
        return;
    }
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        Line line;
        line.text = raw;
        if (line.text.endsWith(QLatin1Char('\r')))
            line.text.chop(1);
        const QString t = line.text.trimmed();
        // A line "[ Main ]" opens section "main", while its text keeps the original spelling for
        // save() and sections().
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            current = t.mid(1, t.size() - 2).trimmed().toLower();
            line.section = current;
            line.header = true;
        } else if (!t.startsWith(QLatin1Char(';')) && t.contains(QLatin1Char('='))) {
            // The first equals sign splits, so "Path=a=b" gives key "Path" and value "a=b". A line
            // such as "=x" gets no key, so lookups skip it and save() writes its text back.
            const qsizetype eq = t.indexOf(QLatin1Char('='));
            line.section = current;
            line.key = t.left(eq).trimmed();
            line.value = t.mid(eq + 1).trimmed();
        } else {
            line.section = current;
        }
        lines_.append(line);
    }
    // A final newline leaves one empty line behind; it is written again by save().
    if (!lines_.isEmpty() && lines_.last().text.isEmpty() && lines_.last().key.isEmpty())
        lines_.removeLast();
}

bool IniFile::exists() const {
    return existed_;
}

// The first match wins when a key occurs twice. Keys above the first header belong to the section
// with the empty name.
qsizetype IniFile::find(const QString &section, const QString &key) const {
    const QString s = section.trimmed().toLower();
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const Line &l = lines_.at(i);
        if (!l.header && !l.key.isEmpty() && l.section == s &&
            l.key.compare(key.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Blank and comment lines do not count, so a new key lands directly after the last one: for the
// lines [A], x=1, a blank and [B], the result for A is 2.
qsizetype IniFile::sectionEnd(const QString &section) const {
    const QString s = section.trimmed().toLower();
    qsizetype end = -1;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const Line &l = lines_.at(i);
        if (l.section == s && (l.header || !l.key.isEmpty()))
            end = i + 1;
    }
    return end;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const {
    const qsizetype i = find(section, key);
    return i < 0 ? defaultValue : lines_.at(i).value;
}

bool IniFile::hasKey(const QString &section, const QString &key) const {
    return find(section, key) >= 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value) {
    QString v = value;
    // A line break inside a value would be read back as the start of a separate line.
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const qsizetype i = find(section, key);
    if (i >= 0) {
        lines_[i].value = v;
        // The empty text tells save() to rebuild this line; if the old text stayed, the old value
        // would be written.
        lines_[i].text.clear();
        return;
    }
    Line line;
    line.section = section.trimmed().toLower();
    line.key = key.trimmed();
    line.value = v;
    qsizetype end = sectionEnd(section);
    if (end < 0) {
        Line header;
        header.header = true;
        header.section = line.section;
        header.text = QLatin1Char('[') + section.trimmed() + QLatin1Char(']');
        lines_.append(header);
        end = lines_.size();
    }
    lines_.insert(end, line);
}

void IniFile::deleteKey(const QString &section, const QString &key) {
    const qsizetype i = find(section, key);
    if (i >= 0)
        lines_.removeAt(i);
}

void IniFile::eraseSection(const QString &section) {
    const QString s = section.trimmed().toLower();
    // Comments and blank lines carry the name of the section they stand in, so they go with it, as
    // do further blocks under the same name.
    lines_.removeIf([&](const Line &l) { return l.section == s; });
}

QStringList IniFile::sections() const {
    QStringList out;
    for (const Line &l : lines_) {
        if (l.header)
            out.append(l.text.trimmed().mid(1, l.text.trimmed().size() - 2).trimmed());
    }
    return out;
}

QStringList IniFile::keys(const QString &section) const {
    const QString s = section.trimmed().toLower();
    QStringList out;
    for (const Line &l : lines_) {
        if (!l.header && !l.key.isEmpty() && l.section == s)
            out.append(l.key);
    }
    return out;
}

bool IniFile::save() {
    // Nothing of a refused file is in memory, so writing the list would lose its content.
    if (!refusal_.isEmpty()) {
        error_ = refusal_;
        return false;
    }
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly)) {
        error_ = f.errorString();
        return false;
    }
    QByteArray out;
    for (const Line &l : lines_) {
        // A key line read and left untouched keeps its own spacing; new and changed ones are rebuilt.
        if (!l.header && !l.key.isEmpty() && l.text.isEmpty())
            out += (l.key + QLatin1Char('=') + l.value).toUtf8();
        else
            out += l.text.toUtf8();
        out += '\n';
    }
    // commit() puts the finished temporary file in place of the old one; when the write falls
    // short it is not reached, and the old file stays.
    if (f.write(out) != out.size() || !f.commit()) {
        error_ = f.errorString();
        return false;
    }
    existed_ = true;
    return true;
}
