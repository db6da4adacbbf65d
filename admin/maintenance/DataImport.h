#pragma once
// Master data from a spreadsheet into one of the tables of MAP_TABLES (customers, suppliers, assets, chart
// of accounts, employees, products), through the column mapping kept in MAP_FIELDS: each field takes a
// spreadsheet column ("A" to "AZ"), a fixed value (a "Hidden" field), another field's column ("=" + its
// name), or the next key ("AutoInc"). New account codes follow the group's numbering, as the chart of
// accounts does; a row whose unique value or account name already exists is skipped. What goes with a
// master row is written with it, in one transaction per row: the party's or employee's account, a party's
// opening balance, a product's opening stock (through the stock ledger) and its prices. Table, field and
// lookup names of the mapping are checked as plain identifiers; every value is bound. Main thread.

#include "platform/db/Database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace dataimport {

struct MapTable {
    int id = 0;
    QString tableName, description, idField, parentCode, generator;
};

struct MapField {
    int id = 0;
    QString name, description, type;  // type: VARCHAR, INTEGER, DOUBLE, CURRENCY, DATE, SMALLINT, AUTOINC
    int size = 0;
    QString value;   // a hidden field's fixed value, or "=" + another field's name
    QString column;  // "AutoInc", "None", a column letter, or empty
    bool unique = false;
    QString linkTable, linkField, linkIdField;
    bool hidden() const { return description == QLatin1String("Hidden"); }
};

QList<MapTable> Tables(DbConnection &c);
// The table's fields in FIELD_ID order.
QList<MapField> Fields(DbConnection &c, int tableId);
// Keeps a field's column for later imports (written at once).
void SetFieldColumn(DbConnection &c, int fieldId, const QString &column);

// Every row of a target table as it stands now, with its column names, to show what an import added.
struct TableRows {
    QStringList columns;
    QList<QVariantList> rows;
};
TableRows ReadTable(DbConnection &c, const QString &tableName);

// "AutoInc", "None", "A" to "Z", "AA" to "AZ".
QStringList ColumnChoices();
// The 0-based column of a letter ("A" 0, "AB" 27, "AZ" 51); -1 for "None", "AutoInc", an empty or any other
// text.
int ColumnIndex(const QString &column);

struct Request {
    MapTable table;
    QList<MapField> fields;
    QList<QList<QVariant>> cells;  // the active sheet, row 0 is sheet row 1
    int startingRow = 2;           // 1-based, both included
    int endingRow = 0;
    QString baseCurrency;
    QDate yearStart;  // the active year's first day
    QString userId;
};

struct Result {
    int imported = 0;
    QStringList errors;  // "Row n: <the server's message>" for each row the database refused
};

Result Import(DbConnection &c, const Request &request);
// "No records imported!" or the count followed by " records imported".
QString ResultText(const Result &result);

}  // namespace dataimport
