#pragma once
// The four scripts that create a company database, as the program carries them. Run them in the order of
// schemaScriptNames() on a database created with the default character set UTF8; none of them carries a
// CREATE DATABASE. The text is returned by value; nothing here touches a database.

#include <QString>
#include <QStringList>

// "AC", "IV", "AC_DEFAULTS", "IV_DEFAULTS": the run order.
QStringList schemaScriptNames();

// The resource path of a script (":/schema/AC.sql").
QString schemaScriptPath(const QString &name);

// The text of one script. Raises std::runtime_error for a name that is not one of the four.
QString schemaScriptText(const QString &name);

// The script "TS" that creates the tables of a company's timesheet database (TS_<code>.FDB), run on its
// own database; not part of the company's run order.
QString timesheetScriptText();

// A change of the company database that companies created by an earlier version take through the
// upgrade scripts: the program version that needs it (the four digits of UPDATEVERSION, "1010"), the
// package whose script carries it ("AC", "IV") and the script text, runnable again on a database that
// has it already.
struct SchemaUpgrade {
    QString version;
    QString package;
    QString text;
};

// Every change the program carries, oldest first. The text of each is made from the objects of the
// carried scripts as they stand (procedures, functions, triggers and views as CREATE OR ALTER, indexes
// and tables created when missing), so a company upgraded is one created now.
QList<SchemaUpgrade> schemaUpgrades();

// The CREATE OR ALTER form of one procedure, function, trigger or view of a carried script (closed by "^"
// as under SET TERM ^), or the statement of one index or table there (its last definition in the script);
// empty when the script has no such object.
QString schemaObjectText(const QString &script, const QString &name);
