/*
 * Keeps one cached connection to the timesheet database of the open company. Its path is derived
 * afresh from the company connection's parameters at each request, so a company switch shows as a
 * path that differs from the remembered one, and the cached connection is then replaced.
 */
#include "E_TimesheetDb.h"

#include "platform/db/Script.h"
#include "schema/SchemaScripts.h"
#include "shell/core/DataChain.h"

#include <QRegularExpression>

#include <memory>

namespace {
std::unique_ptr<DbConnection> timesheet;
QString timesheetPath;

bool hasTables(DbConnection &connection) {
    DbTransaction tr(connection, {DbIsolation::ReadCommitted, true});
    DbStatement st(
        tr, QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'E_TIMESHEET'"));
    st.execute();
    return st.next() && st.value(0).toLongLong() > 0;
}
}  // namespace

QString TimesheetDatabasePath(const QString &companyDatabase) {
    // Only the file name changes: a folder that holds "DB_" stays as it is.
    const qsizetype cut = std::max(companyDatabase.lastIndexOf(QLatin1Char('/')),
                                   std::max(companyDatabase.lastIndexOf(QLatin1Char('\\')),
                                            companyDatabase.lastIndexOf(QLatin1Char(':'))));
    // Without a separator cut is -1, so the whole string is the name. "host:/DB_X/DB_ACME.FDB"
    // gives "host:/DB_X/TS_ACME.FDB".
    QString name = companyDatabase.mid(cut + 1);
    name.replace(QRegularExpression(QStringLiteral("DB_"), QRegularExpression::CaseInsensitiveOption),
                 QStringLiteral("TS_"));
    return companyDatabase.left(cut + 1) + name;
}

DbConnectParams TimesheetConnectParams() {
    DbConnectParams params = AcctDataConnection().params();
    params.database = TimesheetDatabasePath(params.database);
    return params;
}

void CreateTimesheetDatabase() {
    const DbConnectParams params = TimesheetConnectParams();
    DbConnection connection;
    try {
        connection.open(params);
    } catch (const DbError &e) {
        // Only a connection error leads to creating the file; another kind of error goes on to the
        // caller.
        if (e.kind() != DbError::Kind::Connection)
            throw;
        connection.create(params);
    }
    if (!hasTables(connection))
        DbScriptRunner(connection).run(timesheetScriptText());
    connection.close();
}

DbConnection &TimesheetConnection() {
    const DbConnectParams params = TimesheetConnectParams();
    // This destroys the old connection, so a caller must not keep the returned reference across a
    // company switch.
    if (timesheet && (timesheetPath != params.database || !timesheet->isOpen()))
        timesheet.reset();
    if (!timesheet) {
        auto connection = std::make_unique<DbConnection>();
        connection->open(params);
        // Stored only after open succeeded: a failed open leaves nothing cached and the next call
        // tries again.
        timesheet = std::move(connection);
        timesheetPath = params.database;
    }
    return *timesheet;
}

void CloseTimesheetConnection() {
    timesheet.reset();
    timesheetPath.clear();
}
