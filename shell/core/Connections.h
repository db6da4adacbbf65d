#pragma once
// The three connections of the main window to the open company: SQLConnAcctData (the data modules'
// provider chains and most voucher transactions), FDConnection1 (direct queries, scripts, procedures,
// the invoice group's datasets) and DocConnection (the companion database of attachments).
//
// A connection attaches on first use and stays attached until Close(); the target comes from
// DatabaseLocation and the company code. A location without a server opens the files embedded; one with
// a server prefix ("host:folder" or "host/port:folder") goes to that Firebird server. Credentials come
// from the installation (settings file and environment), never from the code; the password is never
// logged or shown. Main thread only: a background task opens a connection of its own.

#include "platform/db/Database.h"

#include <QString>

#include <functional>
#include <memory>

// Where one connection points, in the form the connection settings take it: the database (which keeps a
// server prefix when the location had one that was not split off), and the server and port given apart.
struct ConnectionTarget {
    QString database;
    QString server;  // empty: none given apart from the database
    QString port = QStringLiteral("3050");

    // The attach string: "server/port:database" when a server is given apart and the database does not
    // already carry it, else the database as it stands.
    QString attachString() const;
    bool operator==(const ConnectionTarget &) const = default;
};

struct CompanyConnectionTargets {
    ConnectionTarget acctData;   // SQLConnAcctData
    ConnectionTarget direct;     // FDConnection1
    ConnectionTarget documents;  // DocConnection
};

// DatabaseLocation + separator + "DB_" + code + ".FDB", without the added separator when the location
// already ends in "/" or "\". The separator is this machine's.
QString CompanyDatabasePath(const QString &location, const QString &companyCode);
// The companion database: the same folder, "DOC_" + code + ".FDB". Only the file name is derived; a
// folder or code that happens to hold "DB_" is left as it is.
QString DocumentDatabasePath(const QString &location, const QString &companyCode);
// A location split into its server prefix ("host" or "host/port", empty for none) and the folder.
void SplitDatabaseLocation(const QString &location, QString &server, QString &folder);
// The targets of the three connections for a location and company.
CompanyConnectionTargets ComputeConnectionTargets(const QString &location, const QString &companyCode);

class TConnection;
// Points the connections given (any may be null) at the company under the location; a connection whose
// target changes is closed and attaches again on its next use. False when anything raised.
bool SetCompanyDatabase(TConnection *acctData, TConnection *direct, TConnection *documents,
                        const QString &location, const QString &companyCode);

// Installation credentials for a server: the user from the settings file ("DB_USER", default "SYSDBA"),
// the password from the environment (ISC_PASSWORD) or from the file named by "DB_PASSWORD_FILE", which
// must be readable by its owner only. Embedded databases need no password.
struct InstallationCredentials {
    QString user = QStringLiteral("SYSDBA");
    QString password;
    QString passwordFile;
};
extern InstallationCredentials DatabaseCredentials;
// The page cache of each company database in pages ("DB_PAGE_BUFFERS" of the settings file; 0 leaves each
// database's own figure), given to every connection and to a database the new-company wizard creates.
extern int DatabasePageBuffers;
// Sets the user and password of the connection parameters from the installation's credentials. Raises
// MolvoError when a password file is named but cannot be read or is readable by others.
void SetConnectionCredentials(DbConnectParams &params);

// A company kept on this computer opens in one program at a time (the embedded engine holds the file).
// The message a second program gets, naming the company and what to do.
QString CompanyHeldMessage(const QString &companyName);

// A maintenance step (a rebuild, a recalculation, the year end, a restore) needs the company, or the tables
// it rewrites, to itself and others work in it: the message naming the company and what to do.
QString CompanyInUseMessage(const QString &companyName);
// The signed-in company as the user knows it (its name, else its code), for the messages above.
QString CurrentCompanyName();

// What the user is told of a database failure they can act on (a full disk, another program holding the
// company, the company shut down, the server gone), naming the company and what to do; empty for any
// other failure, whose own text stands. Every failure shown through exceptionText and every row the
// database refuses take these words.
QString DatabaseFailureMessage(const DbError &error, const QString &companyName);
// The same words for a company named here (one being signed in to or created), else the engine's text.
QString DatabaseFailureText(const DbError &error, const QString &companyName);

// Set by the maintenance module: puts right what a restore that was stopped midway left, before the sign-in
// opens the company, and returns what the user is told (empty: nothing was found).
extern std::function<QString(const DbConnectParams &company, const QString &companyName)>
    InterruptedRestoreCheck;

class TConnection {
public:
    explicit TConnection(QString name);
    ~TConnection();
    TConnection(const TConnection &) = delete;
    TConnection &operator=(const TConnection &) = delete;

    const QString &name() const { return name_; }
    const ConnectionTarget &target() const { return target_; }
    void setTarget(const ConnectionTarget &target);  // closes the attachment when the target changes
    DbConnectParams params() const;                  // with the installation's credentials

    // The attachment, opened on first use. Raises DbError when the database cannot be opened; a connection
    // whose link to the server was lost attaches again at the next transaction, waiting with a notice for
    // the server to come back (DbReconnect of Database.h).
    DbConnection &connection();
    bool Connected() const;
    bool InTransaction() const;
    void Close();  // rolls back open transactions and detaches

private:
    QString name_;
    ConnectionTarget target_;
    std::unique_ptr<DbConnection> connection_;
};
