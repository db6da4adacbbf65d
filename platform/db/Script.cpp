/*
 * Splits an SQL script into statements and runs it in one of two ways, in this process or through
 * Firebird's isql tool, and backs up or restores databases through the service manager.
 * In-process, the text is parsed completely, each piece is given a kind, and the runner acts on
 * that kind while it carries one transaction from statement to statement. The isql route hands the
 * script file to a child process and judges the result by exit code and printed text; it uses the
 * same parser to turn isql's line report into the line of the failing statement. Backup and
 * restore attach to a service manager, build a start block and read the action's output to its
 * end.
 */
#include "Script.h"

#include "FbApi.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace Firebird;
using fbapi::Status;
using fbapi::Xpb;

DbScriptError::DbScriptError(const DbError &cause, int line, QString statement)
    : DbError(cause.kind(), QStringLiteral("Line %1: %2").arg(line).arg(cause.message()), cause.codes(),
              cause.sqlCode(), cause.sqlState()),
      line_(line),
      statement_(std::move(statement)) {
    // These two are not constructor arguments of DbError, so they have to be carried over by hand;
    // without this the wrapped error would lose them.
    setExceptionName(cause.exceptionName());
    setOsError(cause.osError());
}

// ---------------------------------------------------------------------------------------------------------
// Parsing

namespace {

// isql's own commands: they change the tool's behaviour and mean nothing to the server.
bool isIsqlOption(const QString &word) {
    // The whole word must match, so SET STATS is taken as an option while SET STATISTICS INDEX is
    // not and goes to the server as SQL.
    static const QStringList options = {QStringLiteral("AUTODDL"),
                                        QStringLiteral("AUTO"),
                                        QStringLiteral("BAIL"),
                                        QStringLiteral("BLOBDISPLAY"),
                                        QStringLiteral("BLOB"),
                                        QStringLiteral("COUNT"),
                                        QStringLiteral("ECHO"),
                                        QStringLiteral("HEADING"),
                                        QStringLiteral("LIST"),
                                        QStringLiteral("PLAN"),
                                        QStringLiteral("PLANONLY"),
                                        QStringLiteral("SQLDA_DISPLAY"),
                                        QStringLiteral("STATS"),
                                        QStringLiteral("TIME"),
                                        QStringLiteral("WARNINGS"),
                                        QStringLiteral("WNG"),
                                        QStringLiteral("ROWCOUNT"),
                                        QStringLiteral("EXPLAIN"),
                                        QStringLiteral("PER_TABLE_STATS"),
                                        QStringLiteral("KEEP_TRAN_PARAMS"),
                                        QStringLiteral("MAXROWS"),
                                        QStringLiteral("EXEC_PATH_DISPLAY"),
                                        QStringLiteral("TERMINATOR")};
    return options.contains(word.toUpper());
}

// Sorts a statement by its first two words. The text must come trimmed and without a leading
// comment, as the pattern is tied to the start; parseDbScript sees to both.
DbScriptStatement classify(const QString &text, int line) {
    static const QRegularExpression firstWords(QStringLiteral("^(\\w+)(?:\\s+(\\w+))?"));
    DbScriptStatement s;
    s.text = text;
    s.line = line;
    const auto m = firstWords.match(text);
    const QString w1 = m.captured(1).toUpper();
    const QString w2 = m.captured(2).toUpper();
    // A second word other than WORK leaves the default kind: COMMIT RETAIN, for one, is not taken
    // as a plain commit.
    if (w1 == QLatin1String("COMMIT") && (w2.isEmpty() || w2 == QLatin1String("WORK")))
        s.kind = DbScriptStatement::Kind::Commit;
    else if (w1 == QLatin1String("ROLLBACK") && (w2.isEmpty() || w2 == QLatin1String("WORK")))
        s.kind = DbScriptStatement::Kind::Rollback;
    else if (w1 == QLatin1String("CREATE") &&
             (w2 == QLatin1String("DATABASE") || w2 == QLatin1String("SCHEMA")))
        s.kind = DbScriptStatement::Kind::CreateDatabase;
    else if (w1 == QLatin1String("CONNECT"))
        s.kind = DbScriptStatement::Kind::Connect;
    else if (w1 == QLatin1String("SET") && w2 == QLatin1String("NAMES"))
        s.kind = DbScriptStatement::Kind::SetNames;
    else if (w1 == QLatin1String("SET") && w2 == QLatin1String("SQL"))
        s.kind = DbScriptStatement::Kind::SetDialect;
    else if (w1 == QLatin1String("SET") && isIsqlOption(w2))
        s.kind = DbScriptStatement::Kind::SetOption;
    return s;
}

}  // namespace

// One pass over the text. Comments and quoted text are recognised before the terminator is looked
// for, so a ";" inside them does not split a statement. Line numbers count from 1 and name the
// line where a statement's own text begins, not the comment or blank lines before it. Throws a
// Usage error for a comment or quoted text that is never closed.
QList<DbScriptStatement> parseDbScript(const QString &script) {
    QList<DbScriptStatement> out;
    QString term = QStringLiteral(";");
    QString current;
    int line = 1;
    int startLine = 0;  // line of the statement's first significant character
    const int n = int(script.size());
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);

    // Ends the statement gathered so far. Nothing is added for empty text, so two terminators in a
    // row are harmless.
    auto finish = [&]() {
        const QString text = current.trimmed();
        current.clear();
        if (text.isEmpty())
            return;
        // SET TERM is carried out here and never reaches the list. After "SET TERM ^ ;" the
        // semicolons of a procedure body are ordinary characters, until "SET TERM ; ^" makes ";"
        // the terminator again.
        const auto m = setTerm.match(text);
        if (m.hasMatch()) {
            term = m.captured(1);
            startLine = 0;
            return;
        }
        out.append(classify(text, startLine));
        startLine = 0;
    };

    // There is no step in the loop header: each branch moves i past what it has consumed.
    for (int i = 0; i < n;) {
        const QChar c = script.at(i);
        // The skip stops at the newline, not after it. The newline then goes through the ordinary
        // path below, which counts the line and keeps the words on either side apart.
        if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            while (i < n && script.at(i) != QLatin1Char('\n')) ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
            // The line moves on inside the comment, but the error has to name where it was opened.
            const int openLine = line;
            int j = i + 2;
            // Newlines are counted here because the whole comment is jumped over at once; without
            // this, later statements would report lines that are too low.
            while (j + 1 < n && !(script.at(j) == QLatin1Char('*') && script.at(j + 1) == QLatin1Char('/'))) {
                if (script.at(j) == QLatin1Char('\n'))
                    ++line;
                ++j;
            }
            if (j + 1 >= n)
                throw DbError(DbError::Kind::Usage,
                              QStringLiteral("Line %1: comment is not closed").arg(openLine));
            // Comments inside a statement stay (PSQL bodies may keep them); others are dropped.
            if (!current.trimmed().isEmpty())
                current += QStringView(script).mid(i, j + 2 - i);
            i = j + 2;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quote can be the first significant character of a statement, and this branch
            // bypasses the general one below that otherwise sets the start line.
            if (startLine == 0)
                startLine = line;
            const int openLine = line;
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    throw DbError(DbError::Kind::Usage,
                                  QStringLiteral("Line %1: quoted text is not closed").arg(openLine));
                if (script.at(j) == QLatin1Char('\n'))
                    ++line;
                if (script.at(j) == c) {
                    // A doubled quote stands for one quote character and does not close the text:
                    // in 'it''s' the scan steps over the pair in the middle and stops at the last
                    // quote.
                    if (j + 1 < n && script.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            current += QStringView(script).mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if (QStringView(script).mid(i, term.size()).compare(term, Qt::CaseInsensitive) == 0) {
            finish();
            i += int(term.size());
            continue;
        }
        if (c == QLatin1Char('\n'))
            ++line;
        else if (!c.isSpace() && startLine == 0)
            startLine = line;
        // White space is kept, also at the front; finish() trims it.
        current += c;
        ++i;
    }
    if (!current.trimmed().isEmpty()) {
        // isql runs a last statement without terminator as well.
        finish();
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Running through the API

void DbScriptRunner::runFile(const QString &path) {
    // The file is read as UTF-8 whatever SET NAMES it contains.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(DbError::Kind::Usage,
                      QStringLiteral("Cannot read script %1: %2").arg(path, f.errorString()));
    run(QString::fromUtf8(f.readAll()));
}

// Runs the statements in order and stops at the first failure. The work since the last commit is
// then rolled back, while DDL and anything committed earlier in the script stays.
void DbScriptRunner::run(const QString &script) {
    // Everything is parsed before anything runs, so an unclosed quote at the end of the script is
    // reported with the database still untouched.
    const QList<DbScriptStatement> statements = parseDbScript(script);
    std::unique_ptr<DbTransaction> tr;
    // Used by a later CONNECT. SET NAMES changes this value and leaves a connection that is
    // already open as it is.
    QString charset = connection_.isOpen() ? connection_.params().charset : QStringLiteral("UTF8");
    // A transaction is begun when the first SQL statement needs it, and the same object is started
    // again after a commit or rollback.
    auto ensureTransaction = [&]() {
        if (!tr)
            tr = std::make_unique<DbTransaction>(connection_);
        else if (!tr->inTransaction())
            tr->start();
    };

    int done = 0;
    for (const DbScriptStatement &s : statements) {
        try {
            switch (s.kind) {
                case DbScriptStatement::Kind::SetOption:
                case DbScriptStatement::Kind::SetDialect:
                    break;
                case DbScriptStatement::Kind::SetNames: {
                    // Fields count from 0, so in "SET NAMES WIN1252" field 2 is WIN1252.
                    charset = s.text.section(QRegularExpression(QStringLiteral("\\s+")), 2, 2);
                    break;
                }
                case DbScriptStatement::Kind::CreateDatabase:
                    // The transaction object belongs to the connection as it was; dropping it
                    // makes ensureTransaction() build a new one for the next SQL statement.
                    tr.reset();
                    connection_.createFromStatement(s.text);
                    break;
                case DbScriptStatement::Kind::Connect: {
                    static const QRegularExpression re(QStringLiteral("^CONNECT\\s+'([^']*)'"),
                                                       QRegularExpression::CaseInsensitiveOption);
                    const auto m = re.match(s.text);
                    if (!m.hasMatch())
                        throw DbError(DbError::Kind::Usage,
                                      QStringLiteral("Cannot read the database of: %1").arg(s.text));
                    // Starts from the connection's present parameters, so the user and password
                    // carry over; just the database and the character set are replaced.
                    DbConnectParams p = connection_.params();
                    p.database = m.captured(1);
                    p.charset = charset;
                    tr.reset();
                    connection_.open(p);
                    break;
                }
                case DbScriptStatement::Kind::Commit:
                    // Without an active transaction there is nothing to end, so a COMMIT right
                    // after DDL, which has been committed already, does nothing.
                    if (tr && tr->inTransaction())
                        tr->commit();
                    break;
                case DbScriptStatement::Kind::Rollback:
                    if (tr && tr->inTransaction())
                        tr->rollback();
                    break;
                case DbScriptStatement::Kind::Sql: {
                    ensureTransaction();
                    DbStatement st(*tr, s.text);
                    st.execute();
                    // Closed before the commit below ends the transaction it ran in.
                    st.close();
                    if (st.type() == DbStatementType::Ddl)
                        tr->commit();  // as isql does with AUTODDL on
                    break;
                }
            }
        } catch (const DbScriptError &) {
            // Already has its line and statement; wrapping it again would put a second "Line n:"
            // in front.
            throw;
        } catch (const DbError &e) {
            if (tr && tr->inTransaction())
                tr->rollback();
            throw DbScriptError(e, s.line, s.text);
        }
        // Counts skipped options as well, so that done reaches the total on the last statement.
        // SET TERM is in neither number.
        ++done;
        if (progress_)
            progress_(done, int(statements.size()));
    }
    // Commits what the script left open at its end. An error here belongs to no single statement
    // and goes out without a line.
    if (tr && tr->inTransaction())
        tr->commit();
}

// ---------------------------------------------------------------------------------------------------------
// isql in a child process

QString DbIsql::program() {
    // isql-fb is tried first because plain isql can be a different tool, such as the one of
    // unixODBC.
    for (const char *name : {"isql-fb", "isql"}) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(name));
        if (!found.isEmpty())
            return found;
    }
    // Found nowhere: the name is still returned, so that the failed start names the program that
    // is needed.
    return QStringLiteral("isql-fb");
}

// Reports failure through the result instead of throwing: a tool that cannot be started, one that
// runs too long and a script that fails each fill in the message.
DbIsqlResult DbIsql::runFile(const QString &scriptPath, const DbConnectParams &params, int timeoutMs) {
    DbIsqlResult result;
    QStringList args = {
        QStringLiteral("-q"),  QStringLiteral("-b"),
        QStringLiteral("-ch"), params.charset.isEmpty() ? QStringLiteral("UTF8") : params.charset,
        QStringLiteral("-i"),  scriptPath};
    // Left out when empty, for a script that connects to or creates its database itself.
    if (!params.database.isEmpty())
        args.append(params.database);
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed first, so that a login inherited from this program's environment is not used when
    // the parameters name none.
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    if (!params.user.isEmpty())
        env.insert(QStringLiteral("ISC_USER"), params.user);
    if (!params.password.isEmpty())
        env.insert(QStringLiteral("ISC_PASSWORD"), params.password);
    proc.setProcessEnvironment(env);
    // Errors and normal output arrive in one stream, which the checks below search as a whole.
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(program(), args);
    if (!proc.waitForStarted(30000)) {
        result.message = QStringLiteral("Cannot start %1: %2").arg(program(), proc.errorString());
        return result;
    }
    // Gives the child an end of input, so it cannot sit waiting for someone to type.
    proc.closeWriteChannel();
    if (!proc.waitForFinished(timeoutMs)) {
        proc.kill();
        // The wait lets the killed process go, so that what it printed until then can be read.
        proc.waitForFinished(5000);
        result.output = QString::fromUtf8(proc.readAll());
        result.message = QStringLiteral("%1 did not finish in time").arg(program());
        return result;
    }
    result.output = QString::fromUtf8(proc.readAll());
    // After a crash the exit code has no meaning; -1 keeps it from passing as success.
    result.exitCode = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;

    // The tool reports "Statement failed, SQLSTATE = ..." followed by the server text and
    // "At line N in file ..." (or "After line N ..."); exit code 0 alone is not proof of success.
    static const QRegularExpression lineRe(QStringLiteral("(At|After) line (\\d+) in file"));
    const bool reported = result.output.contains(QLatin1String("Statement failed")) ||
                          result.output.contains(QLatin1String("SQLSTATE = ")) ||
                          result.output.contains(QLatin1String("Use CONNECT or CREATE DATABASE"));
    result.ok = result.exitCode == 0 && !reported;
    if (!result.ok) {
        const auto m = lineRe.match(result.output);
        if (m.hasMatch()) {
            result.failedLine = m.captured(2).toInt();
            // "After line N" names where the last good statement ended; the failing one is the next.
            if (m.captured(1) == QLatin1String("After")) {
                QFile f(scriptPath);
                if (f.open(QIODevice::ReadOnly)) {
                    try {
                        for (const DbScriptStatement &st : parseDbScript(QString::fromUtf8(f.readAll()))) {
                            if (st.line > result.failedLine) {
                                result.failedLine = st.line;
                                break;
                            }
                        }
                    } catch (const DbError &) {
                        // The tool read the script; our parser's opinion of it does not matter here.
                    }
                }
            }
        }
        // The message is the output without blank lines and without the location lines, whose
        // number is already in failedLine.
        QStringList lines;
        for (const QString &l : result.output.split(QLatin1Char('\n'))) {
            const QString t = l.trimmed();
            if (!t.isEmpty() && !lineRe.match(t).hasMatch())
                lines.append(t);
        }
        result.message =
            lines.isEmpty()
                ? QStringLiteral("%1 failed with exit code %2").arg(program()).arg(result.exitCode)
                : lines.join(QLatin1Char('\n'));
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------------
// Services

namespace {

struct ServiceTarget {
    QByteArray manager;   // "service_mgr" or "host[/port]:service_mgr"
    QByteArray database;  // the path as the server sees it
};

ServiceTarget serviceTarget(const DbConnectParams &p) {
    ServiceTarget t;
    // At least two characters must precede the colon, so a drive letter is not taken for a host:
    // "C:\data\x.fdb" stays whole and local. "srv/3051:/data/x.fdb" gives the manager
    // "srv/3051:service_mgr" and the path "/data/x.fdb".
    static const QRegularExpression remote(QStringLiteral("^([^:/\\\\]{2,}(?:/[0-9]+)?):(.*)$"));
    const auto m = remote.match(p.database);
    if (m.hasMatch()) {
        t.manager = (m.captured(1) + QStringLiteral(":service_mgr")).toUtf8();
        t.database = m.captured(2).toUtf8();
    } else {
        t.manager = "service_mgr";
        t.database = p.database.toUtf8();
    }
    return t;
}

// Returns an attached service that the caller must see detached; runService() does so after a
// failed start, after a failed query and at the end of the output.
IService *attachService(const DbConnectParams &p, const ServiceTarget &t) {
    DbFaults::check(DbFaults::Op::Connect);
    Xpb spb(IXpbBuilder::SPB_ATTACH);
    // The embedded engine needs a user name but checks no password.
    spb.string(isc_spb_user_name, (p.user.isEmpty() ? QStringLiteral("SYSDBA") : p.user).toUtf8());
    if (!p.password.isEmpty())
        spb.string(isc_spb_password, p.password.toUtf8());
    Status st;
    // Goes through the dispatcher and not engineProvider(), since the manager's name may carry a
    // host.
    IService *svc =
        fbapi::provider()->attachServiceManager(&st, t.manager.constData(), spb.length(), spb.buffer());
    st.check(DbError::Kind::Connection);
    return svc;
}

// Starts an action and reads its output to the end; the tool's error lines make it a failure.
void runService(IService *svc, Xpb &start, const QString &what) {
    Status st;
    svc->start(&st, start.length(), start.buffer());
    if (st.failed()) {
        // Copied out before detach(), which reports into the same status and would overwrite the
        // error.
        DbError e = st.error();
        svc->detach(&st);
        throw e;
    }
    QString output;
    const unsigned char request[] = {isc_info_svc_line};
    unsigned char buffer[16384];
    for (;;) {
        // Each round asks for the next piece of output, and the loop goes on until a reply brings
        // neither text nor a reason to ask again.
        svc->query(&st, 0, nullptr, sizeof request, request, sizeof buffer, buffer);
        if (st.failed()) {
            DbError e = st.error();
            st.clear();
            svc->detach(&st);
            throw e;
        }
        const unsigned char *p = buffer;
        bool more = false;
        while (*p != isc_info_end && p < buffer + sizeof buffer) {
            const unsigned char item = *p++;
            if (item == isc_info_svc_line) {
                // The length is two bytes, low byte first: 44 and 1 mean 44 + 256 = 300. A length
                // of 0 leaves more unset, which ends the reading.
                const int len = p[0] | (p[1] << 8);
                p += 2;
                if (len > 0) {
                    output += QString::fromUtf8(reinterpret_cast<const char *>(p), len) + QLatin1Char('\n');
                    more = true;
                }
                p += len;
            } else if (item == isc_info_truncated || item == isc_info_data_not_ready ||
                       item == isc_info_svc_timeout) {
                // No text this time, but the action is not over, so the query is repeated.
                more = true;
            } else {
                break;
            }
        }
        if (!more)
            break;
    }
    svc->detach(&st);
    // The service calls can all succeed while the action they started fails; that shows in the
    // text alone.
    if (output.contains(QLatin1String("ERROR"), Qt::CaseInsensitive))
        throw DbError(DbError::Kind::Other, QStringLiteral("%1 failed: %2").arg(what, output.trimmed()));
}

}  // namespace

// The service manager does the work, so for a remote database the backup file is a path on the
// server's machine, not on this one.
void DbServices::backup(const DbConnectParams &database, const QString &backupFile) {
    const ServiceTarget t = serviceTarget(database);
    IService *svc = attachService(database, t);
    Xpb start(IXpbBuilder::SPB_START);
    start.tag(isc_action_svc_backup);
    start.string(isc_spb_dbname, t.database);
    start.string(isc_spb_bkp_file, backupFile.toUtf8());
    runService(svc, start, QStringLiteral("Backup"));
}

void DbServices::restore(const QString &backupFile, const DbConnectParams &database, bool replace) {
    const ServiceTarget t = serviceTarget(database);
    IService *svc = attachService(database, t);
    Xpb start(IXpbBuilder::SPB_START);
    start.tag(isc_action_svc_restore);
    start.string(isc_spb_bkp_file, backupFile.toUtf8());
    start.string(isc_spb_dbname, t.database);
    // With replace an existing database is overwritten; with create the restore fails if there is
    // one already.
    start.integer(isc_spb_options, replace ? isc_spb_res_replace : isc_spb_res_create);
    runService(svc, start, QStringLiteral("Restore"));
}
