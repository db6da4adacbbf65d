#pragma once
// The consolidated company of a financial year, built from several company databases into the database
// "CXD<mmyy>.FDB" beside them. Each company becomes a department; its balances brought forward become
// opening balances of year 1 and its month-by-month account totals journal vouchers (code 5), one per
// month. Customers of every company are collapsed onto one receivables control account (12019999),
// suppliers onto one payables control account (21019999); every other account keeps its code. The
// consolidated database is derived data: every run empties its ledger, parties, departments and balances
// and builds them again from the chosen companies.

#include "platform/db/Database.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace consolidate {

inline const QString ReceivablesAc = QStringLiteral("12019999");
inline const QString PayablesAc = QStringLiteral("21019999");

struct Company {
    QString code;
    QString name;
    DbConnectParams database;
};

struct Request {
    DbConnectParams target;    // the consolidated database (created from the carried scripts when missing)
    QDate yearStart, yearEnd;  // the active financial year
    QString baseCurrency;
    QString userId;
    QList<Company> companies;  // processed in this order (the screen sorts them by name)
};

// server prefix + folder + "/CXD" + the year's start as "MMyy" + ".FDB", from the database location.
QString ConsolidatedDatabasePath(const QString &location, const QDate &yearStart);

// The first and last day of a financial year's periods; invalid dates when it has none.
std::pair<QDate, QDate> YearDates(DbConnection &company, int finYrCode);

// The request of a session: the year and the base currency read from the session's company, the
// consolidated database of that year under the database location, and each (code, name) company's
// direct database there, all with the session's credentials, in the order given.
Request SessionRequest(DbConnection &company, int finYrCode, const QString &databaseLocation,
                       const QString &userId, const QList<std::pair<QString, QString>> &companies);

// The financial year of a company whose period starts on the day; 0 when none does.
int FindSourceYear(DbConnection &source, const QDate &yearStart);

// Builds the consolidated database. progress receives "Processing\n\r<name>" for each company. Each
// company is written in a transaction of its own: a database error stops the run, and the companies
// done before it stay.
void Run(const Request &request, const std::function<void(const QString &)> &progress = {});

}  // namespace consolidate
