#pragma once
// One small read for the accounts core's rules and screens: the first row of a query, with bound values,
// in the connection's kept read transaction (DbConnection::readTransaction), so a read starts and ends no
// transaction and its statement stays prepared for the next. Each read sees what was committed before it
// ran; it runs again after a lost link. Database errors propagate.

#include <QString>
#include <QVariant>
#include <QVariantHash>
#include <QVariantList>

class DbConnection;

// The values of the first row's columns (NULL an invalid QVariant); empty when the query gives no row.
QVariantList QueryRow(DbConnection &connection, const QString &sql, const QVariantHash &params = {});
// Its first column; null (an invalid QVariant) when the query gives no row.
QVariant QueryValue(DbConnection &connection, const QString &sql, const QVariantHash &params = {});
