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
