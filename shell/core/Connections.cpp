/*
 * Turns a company's location and code into three connection targets, attaches to them on demand,
 * and words database failures for the user. SetCompanyDatabase computes the targets and hands them
 * to the TConnection objects, which drop an attachment whose target changed and otherwise wait;
 * the next connection() call joins target, page buffers and credentials into parameters and opens.
 * Credentials and page buffers are globals read at each open, so they must be set beforehand, and
 * a later change reaches a connection only when it is closed and opened again. Two callbacks
 * registered at program start give the database layer its waiting notice and error wording.
 */
#include "shell/core/Connections.h"

#include "platform/data/ExceptionText.h"
#include "platform/sys/Files.h"
#include "platform/sys/Questions.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

InstallationCredentials DatabaseCredentials;
int DatabasePageBuffers = DbConnectParams::kDefaultPageBuffers;
std::function<QString(const DbConnectParams &, const QString &)> InterruptedRestoreCheck;

QString CompanyHeldMessage(const QString &companyName) {
    return QStringLiteral(
               "The company \"%1\" is open in another program on this computer: another Molvo window, or "
               "Molvo of another user signed in to this computer. A company kept on this computer opens in "
               "one program at a time.\rClose the other window and sign in again; for several users at once, "
               "keep the company on the Firebird server (Settings).")
        .arg(companyName);
}

QString CompanyInUseMessage(const QString &companyName) {
    // The single arg() call fills both %1 places, since Qt replaces every occurrence of the
    // lowest-numbered marker.
    return QStringLiteral(
               "Others are working in the company \"%1\", and this step needs what they are writing to "
               "itself: nothing was changed.\rAsk everyone to leave the company \"%1\" and try again.")
        .arg(companyName);
}

QString CurrentCompanyName() {
    // A name of spaces counts as missing and gives way to the code, and an empty code to "this
    // company", so the messages built on this still read as sentences before anyone has signed in.
    if (!CompanyNameText.trimmed().isEmpty())
        return CompanyNameText.trimmed();
    return CurrentCompCode.isEmpty() ? QStringLiteral("this company") : CurrentCompCode;
}

// The first condition that holds picks the words, so an error that meets two of them is told as
// the earlier one. An empty result is a signal rather than a message: DatabaseFailureText answers
// it with the engine's own text.
QString DatabaseFailureMessage(const DbError &error, const QString &companyName) {
    if (error.isDiskFull())
        return QStringLiteral(
                   "The disk holding the company \"%1\" is full: nothing was saved, and what you entered "
                   "stays on screen.\rFree some space on that disk (or ask whoever looks after the computer "
                   "to), then save again.")
            .arg(companyName);
    if (error.isHeldByAnotherEngine())
        return CompanyHeldMessage(companyName);
    if (error.isShutDown())
        return QStringLiteral(
                   "The company \"%1\" is shut down for maintenance (a restore or a repair on it).\rWait "
                   "until it is finished, then try again.")
            .arg(companyName);
    if (error.isConnectionLost())
        return QStringLiteral(
                   "The connection to the database server of the company \"%1\" was lost, and the server "
                   "has not answered since.\rCheck that the server computer is on and reachable, then try "
                   "again: what you entered stays on screen.")
            .arg(companyName);
    return QString();
}

QString DatabaseFailureText(const DbError &error, const QString &companyName) {
    const QString worded = DatabaseFailureMessage(error, companyName);
    return worded.isEmpty() ? error.message() : worded;
}

namespace {

const QChar kSeparator = QLatin1Char('/');

// A lost link to the server is made again on its next use; meanwhile the user is told why the program
// waits, and may stop waiting (what is on screen stays there, to be saved again).
[[maybe_unused]] const bool kReconnectNoticeInstalled =
    (SetDbReconnectObserver([](const QString &, qint64 waitedMs, bool done) {
         if (done) {
             HideWaitNotice();
             return true;
         }
         // Integer division shows whole seconds: 2500 ms reads as "2 s".
         ShowWaitNotice(QStringLiteral("The connection to the database server was lost.\rConnecting again... "
                                       "%1 s\rCancel stops waiting; what you entered stays on screen, to be "
                                       "saved again.")
                            .arg(waitedMs / 1000),
                        true);
         // The result answers whether to go on waiting, so it turns false once the user has
         // pressed Cancel.
         return !WaitNoticeCancelled();
     }),
     true);

// The comma operator registers the callback during static initialisation and leaves true as the
// constant's value. The company name is looked up inside the lambda at each error, so the wording
// follows a change of company.
[[maybe_unused]] const bool kDbErrorWordingInstalled =
    (SetDbErrorWording([](const DbError &e) { return DatabaseFailureMessage(e, CurrentCompanyName()); }),
     true);

QString inFolder(const QString &folder, const QString &file) {
    // Either slash counts as an ending on every machine: "C:\data\" gives "C:\data\DB_A.FDB", and
    // "/data" gives "/data/DB_A.FDB".
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + file;
    return folder + kSeparator + file;
}

// A server prefix: a host of two or more characters (one letter and a colon is a drive), an optional
// "/port", then ":". A local path on this machine begins with "/" and never matches.
struct Location {
    // Without a server prefix, server and port stay empty and folder holds the whole location.
    // Port is also empty for "host:folder", so hasServer is the field to test.
    QString server, port, folder;
    bool hasServer = false;
};

Location parseLocation(const QString &location) {
    // "srv/3051:/data" splits into srv, 3051 and /data. "C:\data" does not match, because only one
    // character stands before its colon.
    static const QRegularExpression re(QStringLiteral("^([^/\\\\:]{2,})(?:/(\\d+))?:(.*)$"));
    Location l;
    const QRegularExpressionMatch m = re.match(location);
    if (!m.hasMatch()) {
        l.folder = location;
        return l;
    }
    l.hasServer = true;
    l.server = m.captured(1);
    l.port = m.captured(2);
    l.folder = m.captured(3);
    return l;
}

}  // namespace

QString ConnectionTarget::attachString() const {
    // The direct target holds a bare path, so server "srv", port "3051" and "/data/DB_A.FDB" join
    // into "srv/3051:/data/DB_A.FDB". The document target keeps the prefix inside its database
    // even when its server is set; without the two startsWith tests that prefix would be added
    // twice.
    if (server.isEmpty() || database.startsWith(server + QLatin1Char('/')) ||
        database.startsWith(server + QLatin1Char(':')))
        return database;
    return server + QLatin1Char('/') + port + QLatin1Char(':') + database;
}

QString CompanyDatabasePath(const QString &location, const QString &companyCode) {
    return inFolder(location, QStringLiteral("DB_") + companyCode + QStringLiteral(".FDB"));
}

QString DocumentDatabasePath(const QString &location, const QString &companyCode) {
    return inFolder(location, QStringLiteral("DOC_") + companyCode + QStringLiteral(".FDB"));
}

void SplitDatabaseLocation(const QString &location, QString &server, QString &folder) {
    const Location l = parseLocation(location);
    server = l.hasServer ? (l.port.isEmpty() ? l.server : l.server + QLatin1Char('/') + l.port) : QString();
    folder = l.folder;
}

CompanyConnectionTargets ComputeConnectionTargets(const QString &location, const QString &companyCode) {
    CompanyConnectionTargets t;
    const QString companyPath = CompanyDatabasePath(location, companyCode);
    t.acctData.database = companyPath;  // a server prefix stays part of the path
    t.direct.database = companyPath;
    t.documents.database = DocumentDatabasePath(location, companyCode);

    // A port of the 305x family is given apart to the direct and the document connection.
    const Location l = parseLocation(location);
    // Holds for ports 3050 to 3059. For "srv:/data" or "srv/3060:/data" the prefix stays inside
    // all three databases and server stays empty, so attachString returns them unchanged.
    if (l.hasServer && l.port.size() == 4 && l.port.startsWith(QLatin1String("305"))) {
        t.direct.server = l.server;
        t.direct.port = l.port;
        t.direct.database = inFolder(l.folder, QStringLiteral("DB_") + companyCode + QStringLiteral(".FDB"));
        t.documents.server = l.server;
        t.documents.port = l.port;
    }
    return t;
}

// The password is sought in order: the configured one, then ISC_PASSWORD, then the first line of
// the password file. The file is looked at only when the first two are empty, so its errors cannot
// arise otherwise. With no source at all the password is left empty, which embedded databases
// accept.
void SetConnectionCredentials(DbConnectParams &params) {
    params.user = DatabaseCredentials.user;
    QString password = DatabaseCredentials.password;
    if (password.isEmpty())
        password = qEnvironmentVariable("ISC_PASSWORD");
    if (password.isEmpty() && !DatabaseCredentials.passwordFile.isEmpty()) {
        const QString file = DatabaseCredentials.passwordFile;
        if (!SysFiles::readableByOwnerOnly(file))
            throw MolvoError(
                QStringLiteral("The database password file %1 is missing or readable by others.").arg(file));
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw MolvoError(QStringLiteral("The database password file %1 cannot be read.").arg(file));
        // Trimming takes off the line end and also any spaces around the password, so one kept in
        // the file cannot begin or end with a space.
        password = QString::fromUtf8(f.readLine()).trimmed();
    }
    params.password = password;
}

TConnection::TConnection(QString name) : name_(std::move(name)) {}

TConnection::~TConnection() {
    Close();
}

// An equal target, port included, leaves the attachment and the work on it alone. Otherwise the
// old attachment closes before the new target is stored, so an open attachment belongs to the
// target that target_ names.
void TConnection::setTarget(const ConnectionTarget &target) {
    if (target == target_)
        return;
    Close();
    target_ = target;
}

DbConnectParams TConnection::params() const {
    DbConnectParams p;
    p.database = target_.attachString();
    p.pageBuffers = DatabasePageBuffers;
    SetConnectionCredentials(p);
    return p;
}

// The DbConnection object is made once and kept through Close(), which only detaches it. A
// reference handed out earlier therefore lives as long as this TConnection, but it may be
// detached; calling here again reopens it.
DbConnection &TConnection::connection() {
    if (!connection_)
        connection_ = std::make_unique<DbConnection>();
    if (!connection_->isOpen()) {
        if (target_.database.isEmpty())
            throw MolvoError(QStringLiteral("%1: no company database is set.").arg(name_));
        connection_->openWaiting(params());  // a server that restarts is waited for, as a save does
    }
    return *connection_;
}

bool TConnection::Connected() const {
    return connection_ && connection_->isOpen();
}

// Asks without attaching: a closed connection answers false. A listed transaction need not be
// started, hence the test on each one.
bool TConnection::InTransaction() const {
    if (!Connected())
        return false;
    for (const DbTransaction *t : connection_->activeTransactions()) {
        if (t->inTransaction())
            return true;
    }
    return false;
}

void TConnection::Close() {
    if (connection_ && connection_->isOpen())
        connection_->close();
}

// Nothing is attached here, so true means that the targets were set, not that the databases exist
// or open. The connections are set one after another; when one raises, those before it keep their
// new target.
bool SetCompanyDatabase(TConnection *acctData, TConnection *direct, TConnection *documents,
                        const QString &location, const QString &companyCode) {
    try {
        const CompanyConnectionTargets t = ComputeConnectionTargets(location, companyCode);
        if (acctData)
            acctData->setTarget(t.acctData);
        if (direct)
            direct->setTarget(t.direct);
        if (documents)
            documents->setTarget(t.documents);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
