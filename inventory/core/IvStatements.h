#pragma once
// The inventory data module's own statements, for its rules and the inventory reports: one statement on a
// connection runs in the transaction a save has open on it (so a rule run during the save sees what the save
// wrote), else a query in the connection's kept read transaction (DbConnection::readTransaction: it starts
// no transaction, each statement sees what was committed before it ran, and it runs again after a lost link)
// and a write in a transaction of its own, committed. Database errors propagate.

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantHash>
#include <QVariantList>

#include <memory>

class DbConnection;
class DbTransaction;

namespace ivsql {
QVariant value(DbConnection &connection, const QString &sql, const QVariantHash &params = {});
QVariantList row(DbConnection &connection, const QString &sql, const QVariantHash &params = {});
QList<QVariantList> rows(DbConnection &connection, const QString &sql, const QVariantHash &params = {});
qint64 exec(DbConnection &connection, const QString &sql, const QVariantHash &params = {});
// The same in the caller's transaction.
QVariantList row(DbTransaction &tr, const QString &sql, const QVariantHash &params = {});
QList<QVariantList> rows(DbTransaction &tr, const QString &sql, const QVariantHash &params = {});
qint64 exec(DbTransaction &tr, const QString &sql, const QVariantHash &params = {});
double number(const QVariant &v);  // null as 0
// A connection of its own to the company database, for the work after a save's commit.
std::unique_ptr<DbConnection> ownConnection();
}  // namespace ivsql
