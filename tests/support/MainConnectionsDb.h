#pragma once
// A company database with the main window's connections pointed at it: AppConnections' accounts and direct
// connection are one TConnection on the test's copy, so rules that read through AcctDataConnection() or
// DirectConnection() run as in the program. Only for test programs that link shell_core.

#include "shell/core/Connections.h"
#include "shell/core/DataChain.h"
#include "tests/support/CompanyDb.h"

class MainConnectionsDbTest : public CompanyDbTest {
protected:
    void SetUp() override {
        CompanyDbTest::SetUp();
        ConnectionTarget target;
        target.database = dbPath;
        connection.setTarget(target);
        AppConnections = {&connection, &connection, nullptr};
    }
    void TearDown() override {
        AppConnections = {};
        connection.Close();
        CompanyDbTest::TearDown();
    }
    TConnection connection{QStringLiteral("FDConnection1")};
};
