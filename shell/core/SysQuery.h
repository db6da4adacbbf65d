#pragma once
// The SQL console's rules: it runs what the administrator types against a company database of the
// company list, on a connection of its own, and logs the text of every statement it runs (the
// transaction log's event -4 "SQ" and one line per statement in SystemQuery.log beside Error.txt). Only
// an administrator who signed in with his password may create it. No windows; main thread only.

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"
#include "shell/core/Connections.h"

#include <QString>
#include <QStringList>

#include <memory>

enum class TConsoleCommand { Statement, Select, Nothing };

// A text holding UPDATE, INSERT, CREATE, ALTER, DROP or DELETE anywhere (any letter case) is a
// statement; else one holding SELECT is a query; else nothing runs.
TConsoleCommand ClassifyConsoleText(const QString &text);

extern const QString ConsoleErrorMessage;  // "Table missing or wrong command!"
// The file each statement's text is logged to.
QString ConsoleLogPath();

// The ready-made catalogue queries.
QString TablesQuery();
QString ViewsQuery();
QString FieldsQuery();
QString GeneratorsQuery();
QString MismatchedTransactionsQuery();

// One mapped field of the spreadsheet import: its spreadsheet column (0 = A ... 25 = Z), or AutoInc.
struct TImportField {
    QString field;
    int column = -1;  // -1: no column (null)
    bool autoInc = false;
};

class TSysQueryData {
public:
    // Raises UMAccessError unless the signed-in user is an administrator who proved his password.
    TSysQueryData();
    ~TSysQueryData();
    TSysQueryData(const TSysQueryData &) = delete;
    TSysQueryData &operator=(const TSysQueryData &) = delete;

    // Points the console at a company of the list (its code, or its database path as the list places
    // it); anything else is refused. companies: the codes of the company list.
    void SetDatabase(const QString &answer, const QStringList &companies);
    QString DatabasePath() const;
    QString CompanyCode() const { return company_; }

    // Runs the text as ClassifyConsoleText says; a query opens cdsResult sorted by indexFields ("A;B").
    // Any failure raises EMvException(ConsoleErrorMessage); the server's words go to the log.
    TConsoleCommand Execute(const QString &text, const QString &indexFields = {});
    // Writes back the edited result rows (logged as "System Query Update"); the refused rows count.
    int ApplyUpdates();
    // Runs a whole script (statements separated by ";", SET TERM understood), logged statement by
    // statement; raises the script runner's error.
    void RunScript(const QString &script);
    // INSERT statements for the rows of a SELECT (dates as 'YYYY-Mon-DD').
    QString GenerateInsertScript(const QString &selectText);
    // The tables (no views, no system tables) and the fields of one table, for the import page.
    QStringList Tables();
    QStringList Fields(const QString &table);
    // Inserts (or, with keyColumn >= 0, updates by keyField) one row per sheet row from firstRow to
    // lastRow (1-based, both included); a failing row is skipped. Returns the rows written.
    int Import(const QString &table, const QList<TImportField> &fields, const QList<QStringList> &sheet,
               int firstRow, int lastRow, const QString &keyField = {}, int keyColumn = -1);

    DbConnection &Connection();
    SqlQuery qryResult;
    Provider dspResult;
    DataSet cdsResult{QStringLiteral("cdsResult")};
    DataSource dsResult;

private:
    // The text into the log file; with a remark also the transaction log's console event.
    void log(const QString &text, const QString &remark);
    std::unique_ptr<TConnection> connection_;
    QString company_;
};
