#pragma once
// Scratch databases for the access-layer tests: each test gets a fresh embedded file under the test
// folder, dropped again when the helper goes out of scope.

#include "platform/db/Database.h"

#include <QDir>
#include <QUuid>

#include <gtest/gtest.h>

inline QString testTempDir() {
    QString dir = qEnvironmentVariable("MOLVO_TEST_TMP");
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/molvo-tests");
    QDir().mkpath(dir);
    return dir;
}

inline QString tempPath(const QString &suffix) {
    return testTempDir() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) + suffix;
}

struct ScratchDb {
    DbConnectParams params;
    DbConnection conn;

    ScratchDb() {
        params.database = tempPath(QStringLiteral(".fdb"));
        conn.create(params);
    }
    ~ScratchDb() {
        try {
            if (!conn.isOpen())
                conn.open(params);
            conn.dropDatabase();
        } catch (...) {
            QFile::remove(params.database);
        }
    }
    void exec(const QString &sql) { conn.executeImmediate(sql); }
};
