#pragma once
// What the financial reports need of the signed-in session: the company connection, the open year, the
// base currency and the output folder. The start-up fills one from the session globals and the accounts
// data module; tests fill their own. Not owned: the connection outlives every report that uses it.

#include "reports/finance/BalanceCore.h"

#include <QString>

class DbConnection;

struct FinRptContext {
    DbConnection *connection = nullptr;
    FinYearContext year;
    QString baseCurrency = QStringLiteral("AED");
    int baseDecimals = 2;
    QString fileOpenFolder;   // where saved and exported reports go
    QString acReportsFolder;  // template folder of package AC
    QString companyName, address1, address2, address3;
    QDate workingDate = QDate::currentDate();
};
