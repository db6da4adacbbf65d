#pragma once
// Scratch databases for the access-layer tests: each test gets a fresh embedded file under the test
// folder, dropped again when the helper goes out of scope.

#include "platform/db/Database.h"
#include "tests/support/CompanyDb.h"

#include <QDir>
#include <QUuid>

#include <gtest/gtest.h>

struct ScratchDb {
    DbConnectParams params;
    DbConnection conn;

    ScratchDb() {
        params.database = testdb::tempPath(QStringLiteral(".fdb"));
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
