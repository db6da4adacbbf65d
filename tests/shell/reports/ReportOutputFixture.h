#pragma once
// A company database with a company row and an open year, the session pointed at it, the output folder a
// scratch folder, and the shell's small statement template bound to its lines; for the tests of the report
// output with and without windows.

#include "ReportFixture.h"
#include "shell/core/Connections.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"
#include "tests/support/CompanyDb.h"

#include <QTemporaryDir>

#include <memory>

namespace reportfix {

class ReportOutputTest : public CompanyDbTest {
protected:
    void SetUp() override {
        CompanyDbTest::SetUp();
        connection = std::make_unique<TConnection>("FDConnection1");
        ConnectionTarget target;
        target.database = dbPath;
        connection->setTarget(target);
        AppConnections.FDConnection1 = connection.get();
        AppConnections.SQLConnAcctData = connection.get();
        exec(
            "insert into COMPANY (COMPANY_CODE, COMPANY_NAME, ADDRESS1, CITY, TELEPHONE1) "
            "values ('ACME', '  Acme Trading  ', 'PO Box 12', 'Manama', '1700')");
        exec(
            "insert into FINYEAR (FIN_YR_CODE, START_MONTH, START_YEAR, END_MONTH, END_YEAR, PERIODS, "
            "STATUS) "
            "values (7, 1, 2024, 12, 2024, 12, 'O')");
        CurrentCompCode = "ACME";
        CurrentFinYrCode = 7;
        CurrentUserID = "ADMIN";
        out = std::make_unique<QTemporaryDir>(testdb::tempDir() + "/out-XXXXXX");
        savedFolder = UserDocumentsFolder;
        UserDocumentsFolder = out->path();
        report.bindPipeline(&lines.pipe);
        report.loadFromData(kTemplate);
    }
    void TearDown() override {
        AppConnections = MainConnections();
        connection.reset();
        UserDocumentsFolder = savedFolder;
        CompanyDbTest::TearDown();
    }
    qint64 logRows() { return scalar("select count(*) from EMAIL_SENTLOG").toLongLong(); }

    std::unique_ptr<TConnection> connection;
    std::unique_ptr<QTemporaryDir> out;
    QString savedFolder;
    Lines lines;
    Report report;
};

}  // namespace reportfix
