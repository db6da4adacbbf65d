#pragma once
// The firm's holidays: locations, each with named holidays on dates, each location and holiday with a
// visible flag, and the shared holiday file "Holidays.hol" in the System folder of the shared folder.
//
// The file is UTF-16 (little-endian) text with a byte-order mark, one record a line, fields separated by
// tabs: a location's header line "<name>\t<number of holidays>\t<visible 1|0>", followed by that many
// holiday lines "<yyyy-MM-dd>\t<visible 1|0>\t<name>". Tabs and line breaks in names are written as
// blanks. No windows; any thread.

#include <QDate>
#include <QList>
#include <QString>

struct THoliday {
    QString name;
    QDate date;
    bool visible = true;
    bool operator==(const THoliday &) const = default;
};

struct THolidayLocation {
    QString name;
    bool visible = true;
    QList<THoliday> holidays;
    THoliday *find(const QString &holidayName, const QDate &date);
    const THoliday *find(const QString &holidayName, const QDate &date) const;
    bool operator==(const THolidayLocation &) const = default;
};

class THolidayList {
public:
    QList<THolidayLocation> locations;

    THolidayLocation *find(const QString &name);
    const THolidayLocation *find(const QString &name) const;
    void clear() { locations.clear(); }
    bool operator==(const THolidayList &) const = default;
    // Names of the visible holidays of visible locations on the date.
    QStringList holidaysOn(const QDate &date) const;

    // Replaces the list with the file's; raises EMvException "The holiday file <path> cannot be read: ..."
    // when the file is missing or malformed (the list is then left empty).
    void loadFromFile(const QString &path);
    // Writes the list, replacing the file; raises EMvException when it cannot be written.
    void saveToFile(const QString &path) const;

    // Hides every location; then for each location visible in the file that this list holds by name,
    // shows it with only the holidays that are visible in the file and found here by name and date.
    // Locations and holidays of the file that this list lacks are ignored. The file's errors propagate
    // after every location was hidden.
    void applyVisibility(const QString &path);

    // This list's changes since `base` (locations and holidays added, deleted, shown or hidden) made on
    // `current`, so that what another workstation wrote meanwhile is kept; a change of this list wins
    // over the other's change of the same entry.
    THolidayList mergedOnto(const THolidayList &base, const THolidayList &current) const;
};

// SharedFolder/System/Holidays.hol.
QString HolidayFilePath();
