/*
 * Keeps holidays grouped by location, reads and writes them as tab-separated UTF-16 text, lists
 * the names visible on a date and merges lists edited apart. In the file a location is a head line
 * with its holiday count, followed by that many holiday lines. Lookups, the visibility copy and
 * the merge all identify a location by its name and a holiday by its name and date together.
 */
#include "Holidays.h"

#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// A tab or line break inside a name would be read back as a separator and break the line
// structure, so each becomes one space.
QString flat(const QString &text) {
    QString s = text;
    for (QChar &c : s)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return s;
}

// Any text but 1 or 0 returns false with ok cleared, so the caller has to test ok before using the
// result.
bool flag(const QString &text, bool &ok) {
    ok = text == QLatin1String("1") || text == QLatin1String("0");
    return text == QLatin1String("1");
}

[[noreturn]] void unreadable(const QString &path, const QString &why) {
    throw EMvException(QStringLiteral("The holiday file %1 cannot be read: %2").arg(path, why));
}

}  // namespace

// Returns the first match, compared case-sensitively, as a pointer into the list; adding or
// removing holidays can invalidate it.
THoliday *THolidayLocation::find(const QString &holidayName, const QDate &date) {
    for (THoliday &h : holidays)
        if (h.name == holidayName && h.date == date)
            return &h;
    return nullptr;
}

const THoliday *THolidayLocation::find(const QString &holidayName, const QDate &date) const {
    return const_cast<THolidayLocation *>(this)->find(holidayName, date);
}

const THolidayLocation *THolidayList::find(const QString &name) const {
    return const_cast<THolidayList *>(this)->find(name);
}

THolidayLocation *THolidayList::find(const QString &name) {
    for (THolidayLocation &l : locations)
        if (l.name == name)
            return &l;
    return nullptr;
}

QStringList THolidayList::holidaysOn(const QDate &date) const {
    QStringList names;
    // A hidden location suppresses its holidays whatever their own flags. A holiday visible in two
    // locations is named twice.
    for (const THolidayLocation &l : locations)
        if (l.visible)
            for (const THoliday &h : l.holidays)
                if (h.visible && h.date == date)
                    names << h.name;
    return names;
}

void THolidayList::loadFromFile(const QString &path) {
    // The old content goes first and the new is assigned only after the last line parses, so a
    // failed load leaves an empty list, not a partial one.
    locations.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        unreadable(path, file.errorString());
    const QByteArray bytes = file.readAll();
    // The little-endian byte order mark is required, so even an empty file is refused; a file with
    // the mark alone loads as an empty list.
    if (!bytes.startsWith("\xff\xfe"))
        unreadable(path, QStringLiteral("not UTF-16 text"));
    QStringDecoder decode(QStringDecoder::Utf16LE);
    QString text = decode(bytes.mid(2));
    if (decode.hasError())
        unreadable(path, QStringLiteral("not UTF-16 text"));
    text.remove(QLatin1Char('\r'));
    // Only blank lines at the end are tolerated. One in the middle lacks the three fields and
    // raises.
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    QList<THolidayLocation> read;
    for (qsizetype i = 0; i < lines.size();) {
        const QStringList head = lines[i].split(QLatin1Char('\t'));
        bool countOk = false, visibleOk = false;
        const int count = head.value(1).toInt(&countOk);
        THolidayLocation location{head.value(0), flag(head.value(2), visibleOk), {}};
        // The last test keeps lines[i + k] in range: with 5 lines and i = 2, two lines remain, so
        // a count of 3 is refused.
        if (head.size() != 3 || !countOk || count < 0 || !visibleOk || count > lines.size() - i - 1)
            unreadable(path, QStringLiteral("line %1").arg(i + 1));
        for (int k = 1; k <= count; ++k) {
            const QStringList h = lines[i + k].split(QLatin1Char('\t'));
            bool ok = false;
            const QDate date = QDate::fromString(h.value(0), Qt::ISODate);
            const bool visible = flag(h.value(1), ok);
            if (h.size() != 3 || !date.isValid() || !ok)
                unreadable(path, QStringLiteral("line %1").arg(i + k + 1));
            location.holidays.append({h.value(2), date, visible});
        }
        read.append(location);
        // Steps over the head and its holidays: from i = 0 with a count of 2, the next head is at
        // 3.
        i += count + 1;
    }
    locations = read;
}

void THolidayList::saveToFile(const QString &path) const {
    QString text;
    for (const THolidayLocation &l : locations) {
        text += flat(l.name) + QStringLiteral("\t%1\t%2\n").arg(l.holidays.size()).arg(l.visible ? 1 : 0);
        for (const THoliday &h : l.holidays)
            text += h.date.toString(Qt::ISODate) + QStringLiteral("\t%1\t").arg(h.visible ? 1 : 0) +
                    flat(h.name) + QLatin1Char('\n');
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves the previous file in place.
    QSaveFile file(path);
    QStringEncoder encode(QStringEncoder::Utf16LE);
    // The encoder adds no byte order mark by default, and loadFromFile refuses a file without one.
    QByteArray bytes("\xff\xfe", 2);
    bytes += encode(text);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EMvException(
            QStringLiteral("The holiday file %1 cannot be written: %2").arg(path, file.errorString()));
}

void THolidayList::applyVisibility(const QString &path) {
    // Everything is hidden before the file is read, so locations the file hides or does not name
    // stay hidden, as do all of them when the load raises. Holiday flags are reset only in
    // locations the file shows.
    for (THolidayLocation &l : locations) l.visible = false;
    THolidayList file;
    file.loadFromFile(path);
    for (const THolidayLocation &fl : file.locations) {
        THolidayLocation *mine = find(fl.name);
        if (!mine || !fl.visible)
            continue;
        mine->visible = true;
        for (THoliday &h : mine->holidays) h.visible = false;
        for (const THoliday &fh : fl.holidays)
            if (fh.visible)
                if (THoliday *h = mine->find(fh.name, fh.date))
                    h->visible = true;
    }
}

// A three-way merge: the differences between base and this list are this side's changes, and they
// are put onto a copy of current. Where this side changed nothing, current wins.
THolidayList THolidayList::mergedOnto(const THolidayList &base, const THolidayList &current) const {
    THolidayList out = current;
    // In base but no longer here means deleted on this side, so it is removed from the result too.
    for (const THolidayLocation &b : base.locations)
        if (!find(b.name))
            out.locations.removeIf([&b](const THolidayLocation &l) { return l.name == b.name; });
    for (const THolidayLocation &mine : locations) {
        const THolidayLocation *was = base.find(mine.name);
        THolidayLocation *cur = out.find(mine.name);
        if (!cur) {
            // gone from the file meanwhile: kept only when this list changed it
            if (was && *was == mine)
                continue;
            // The location returns without holidays; the loop below adds back only those that are
            // new or changed against base.
            out.locations.append({mine.name, mine.visible, {}});
            cur = &out.locations.last();
        } else if (!was || was->visible != mine.visible) {
            cur->visible = mine.visible;
        }
        if (was)
            for (const THoliday &h : was->holidays)
                if (!mine.find(h.name, h.date))
                    cur->holidays.removeIf(
                        [&h](const THoliday &c) { return c.name == h.name && c.date == h.date; });
        for (const THoliday &h : mine.holidays) {
            const THoliday *before = was ? was->find(h.name, h.date) : nullptr;
            if (THoliday *c = cur->find(h.name, h.date)) {
                // With base and this list both visible and current hidden, the holiday stays
                // hidden; had this side hidden it while current still showed it, it would become
                // hidden.
                if (!before || before->visible != h.visible)
                    c->visible = h.visible;
            } else if (!before || before->visible != h.visible) {
                // Missing from current but new or changed here, so it is added. An unchanged one
                // was deleted on the other side and stays out.
                cur->holidays.append(h);
            }
        }
    }
    return out;
}

QString HolidayFilePath() {
    return QDir(SharedFolder).filePath(QStringLiteral("System/Holidays.hol"));
}
