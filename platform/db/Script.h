#pragma once
// isql-style scripts: split into statements (SET TERM, comments, quoted texts), run through the API, or run
// by the isql tool in a child process. The company database is created from the carried scripts either way.

#include "Database.h"

#include <functional>

struct DbScriptStatement {
    enum class Kind { Sql, Commit, Rollback, CreateDatabase, Connect, SetNames, SetDialect, SetOption };
    Kind kind = Kind::Sql;
    QString text;  // without the terminator
    int line = 0;  // 1-based line of the statement's first character in the script
};

// A statement of a script that failed: its line, text and the server's error.
class DbScriptError : public DbError {
public:
    DbScriptError(const DbError &cause, int line, QString statement);
    int line() const { return line_; }
    const QString &statement() const { return statement_; }

private:
    int line_;
    QString statement_;
};

// Splits a script. Raises DbError (Usage) on an unterminated comment or text, naming the line.
QList<DbScriptStatement> parseDbScript(const QString &script);

// Runs a script through a connection. DDL commits as it goes (isql's AUTODDL); data statements run in one
// transaction closed by COMMIT/ROLLBACK statements and committed at the end. CREATE DATABASE and CONNECT
// attach the connection to the named database. On failure the open transaction is rolled back and
// DbScriptError names the statement.
class DbScriptRunner {
public:
    using Progress = std::function<void(int done, int total)>;
    explicit DbScriptRunner(DbConnection &connection) : connection_(connection) {}
    void setProgress(Progress progress) { progress_ = std::move(progress); }
    void run(const QString &script);
    void runFile(const QString &path);

private:
    DbConnection &connection_;
    Progress progress_;
};

// The isql tool as a child process with an argument list. Credentials, when given, go through the
// environment (ISC_USER, ISC_PASSWORD), never the command line. Failure is read from the exit code and
// from the tool's own error lines.
struct DbIsqlResult {
    bool ok = false;
    int exitCode = -1;
    QString output;      // what the tool printed, stdout and stderr merged
    int failedLine = 0;  // script line of the first error, 0 when unknown
    QString message;     // the first error the tool reported
};

class DbIsql {
public:
    static QString program();  // isql-fb, or isql when that is what the machine has
    // Runs a script file; database may be empty when the script creates or connects itself.
    static DbIsqlResult runFile(const QString &scriptPath, const DbConnectParams &params = {},
                                int timeoutMs = 600000);
};

// Backup and restore through the services API. The password travels in the service parameter block only.
class DbServices {
public:
    static void backup(const DbConnectParams &database, const QString &backupFile);
    // replace: overwrite an existing database file; otherwise restoring onto an existing file fails.
    static void restore(const QString &backupFile, const DbConnectParams &database, bool replace = false);
};
