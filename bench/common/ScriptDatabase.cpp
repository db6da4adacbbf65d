/*
 * Names a Firebird file for a benchmark and builds it through the caller's connection, which is
 * closed and reopened because the forced-writes setting is passed on connecting.
 */
#include "ScriptDatabase.h"

#include "platform/db/Database.h"
#include "platform/db/Script.h"
#include "schema/SchemaScripts.h"

#include <QDir>
#include <QUuid>

QString benchDatabasePath(const char *name) {
    QString dir = qEnvironmentVariable("MOLVO_TEST_TMP");
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    // The UUID keeps parallel or repeated runs apart; nothing here deletes the file.
    return dir + QLatin1Char('/') + QLatin1String(name) + QLatin1Char('-') +
           QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".fdb");
}

void makeScriptDatabase(DbConnection &db, const QString &path,
                        const std::function<void(DbConnection &)> &fill) {
    DbConnectParams params;
    params.database = path;
    params.pageSize = 16384;
    params.forcedWrites = 0;
    db.create(params);
    DbScriptRunner runner(db);
    for (const QString &name : schemaScriptNames()) runner.run(schemaScriptText(name));
    // Calling an empty std::function would throw, so without fill only the scripts' rows remain.
    if (fill)
        fill(db);
    db.close();
    params.forcedWrites = 1;
    db.open(params);
}
