#pragma once
// The cash flow of a date range: how the money of the cash and bank accounts (level-3 sub-group type "C"
// or "B") moved, one column per prefix (accounts sharing a prefix share a column). Each cash or bank
// entry of a voucher is set against the voucher's other ledger entries (lines, the header, the header
// discount), so a column's flows always add up to its accounts' movement: opening + flows = closing,
// both from the balance core. The receipts and payments summaries list the same flows per contra account
// by prefix or by the contra line's department.

#include "platform/data/Currency.h"
#include "reports/finance/rules/BalanceCore.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct CashFlowRow {
    QString Type, Description;
    QHash<QString, Currency> amounts;  // by column name
    Currency total() const;
};

struct CashFlowStatement {
    QStringList columns;               // cleaned prefix names in the order of the accounts' level-3 code
    QList<CashFlowRow> rows;           // the 13 rows: opening, six inflows, six outflows
    QHash<QString, Currency> closing;  // per column: the balance after the range
};

// The thirteen row captions of the statement (Type, Description).
QList<QPair<QString, QString>> CashFlowRowCaptions();

struct CashSummaryRow {
    QString AcGroup, AcCode, AcName;
    QHash<QString, Currency> amounts;  // by key
    Currency total() const;
};

struct CashSummary {
    QStringList keys;
    QList<CashSummaryRow> rows;  // by contra level-3 name and account
};

enum class CashSummaryKind { Receipts, Payments, DeptReceipts, DeptPayments };

CashFlowStatement BuildCashFlow(DbTransaction &tr, const FinYearContext &year, const QDate &from,
                                const QDate &to);
CashSummary BuildCashSummary(DbTransaction &tr, const QDate &from, const QDate &to, CashSummaryKind kind);
// The same, each in a snapshot of its own on the accounts connection.
CashFlowStatement BuildCashFlow(const FinYearContext &year, const QDate &from, const QDate &to);
CashSummary BuildCashSummary(const QDate &from, const QDate &to, CashSummaryKind kind);
