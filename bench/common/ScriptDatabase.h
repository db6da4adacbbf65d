#pragma once
// The benchmarks' company database as the new-company wizard makes it: 16 KB pages, the carried scripts
// run with forced writes off, the benchmark's own rows, then forced writes switched on, as the wizard
// leaves them.

#include <QString>

#include <functional>

class DbConnection;

// A fresh database file for the benchmark `name` under MOLVO_TEST_TMP (else the temp folder), the folder
// made when missing.
QString benchDatabasePath(const char *name);

// Creates the database at `path` on `db`, runs the carried scripts and then `fill` (the benchmark's rows)
// with forced writes off, and leaves `db` open on it with forced writes on.
void makeScriptDatabase(DbConnection &db, const QString &path,
                        const std::function<void(DbConnection &)> &fill = {});
