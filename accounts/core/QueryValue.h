#pragma once
// One small read for the accounts core's rules and screens: the first column of the first row of a
// query, with bound values, in a read transaction of its own. Database errors propagate.

#include <QString>
#include <QVariant>
#include <QVariantHash>

class DbConnection;

// Null (an invalid QVariant) when the query gives no row.
QVariant QueryValue(DbConnection &connection, const QString &sql, const QVariantHash &params = {});
