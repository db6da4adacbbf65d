#pragma once
// The transaction register, the daily accounts summary and the transaction statistics: the rows each
// report prints, read in the caller's transaction with every choice bound as a parameter. Window-free;
// database errors propagate.

#include "platform/data/DataSet.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

// ---- Transaction register

struct RegisterType {
    int tranCode = 0;
    QString abbrev, name;
};
// The enabled accounting transaction types with a name, but the post-dated cheques; for a group other
// than ADMINISTRATOR only those whose transaction screen it may view and print.
QList<RegisterType> LoadRegisterTypes(DbTransaction &tr, const QString &groupId);
// The same in a read of its own on the direct connection.
QList<RegisterType> ReadRegisterTypes(const QString &groupId);

// The fields of the register, in order.
QList<FieldDef> RegisterFields();
// Fills out (recreated) with every ledger row of the type's vouchers dated in the range, with up to ten
// documents each row was allocated against (those dated after to are left out). Indexed by
// VOUCHER_DATE;VOUCHER_NO when it returns.
void BuildRegister(DbTransaction &tr, int tranCode, const QDate &from, const QDate &to, DataSet &out);
// The same in a snapshot of its own on the accounts connection.
void ReadRegister(int tranCode, const QDate &from, const QDate &to, DataSet &out);
// Which carried layout prints the type.
QString RegisterLayoutName(int tranCode);

// ---- Daily accounts summary

struct AccountGroup {
    QString name, code, drCr;
};
// Every level-3 group with the side of its level-1 group, by name.
QList<AccountGroup> LoadAccountGroups(DbTransaction &tr);
// The same in a read of its own on the accounts connection.
QList<AccountGroup> ReadAccountGroups();

struct DailyRow {
    QDate date;
    QString acCode, acName;
    double amount = 0;
};
// The net movement of each account of the group, day by day (debits positive; a credit-side group
// turned so that its own side is positive), every transaction code counted, discounts netted.
QList<DailyRow> BuildDailySummary(DbTransaction &tr, const QString &groupCode, bool creditSide,
                                  const QDate &from, const QDate &to);
// The same in a snapshot of its own on the accounts connection.
QList<DailyRow> ReadDailySummary(const QString &groupCode, bool creditSide, const QDate &from,
                                 const QDate &to);

// ---- Transaction statistics

struct TranStatisticsRow {
    QString abbrev, name;
    QVariant active, cancelled;  // null when no voucher
};
// One row per accounting transaction code but 0, 6, 8 and 9, by code.
QList<TranStatisticsRow> BuildTranStatistics(DbTransaction &tr, const QDate &from, const QDate &to);
// The same in a snapshot of its own on the accounts connection.
QList<TranStatisticsRow> ReadTranStatistics(const QDate &from, const QDate &to);
