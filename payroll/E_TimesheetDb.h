#pragma once
// The timesheet database of a company: a third companion database beside the company database, its
// file name that of the company database with "DB_" replaced by "TS_" (every occurrence, any case). It is
// created, with the tables of the carried script "TS", when the payroll settings switch timesheets on,
// and opened with the installation's credentials (the same ones the company connection uses, never
// written in the code). Main thread only.

#include "platform/db/Database.h"

#include <QString>

// The timesheet database of a company database ("host:/data/DB_ACME.FDB" -> "host:/data/TS_ACME.FDB").
QString TimesheetDatabasePath(const QString &companyDatabase);
// The connection parameters of the open company's timesheet database (from SQLConnAcctData's).
DbConnectParams TimesheetConnectParams();
// Creates the open company's timesheet database and its tables when they do not exist yet; an existing
// database that lacks the tables gets them. Raises the database's error.
void CreateTimesheetDatabase();
// The attached timesheet database of the open company, opened on first use and again after the company
// changed. Raises DbError when it cannot be opened.
DbConnection &TimesheetConnection();
// Detaches it (company switch, tests).
void CloseTimesheetConnection();
