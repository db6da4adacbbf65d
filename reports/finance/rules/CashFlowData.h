#pragma once
// The cash flow of a date range: how the money of the cash and bank accounts (level-3 sub-group type "C"
// or "B", but for the post-dated cheques' account of the accounts setup, whose cheques are no money until
// they are posted) moved, one column per prefix (accounts sharing a prefix share a column). The cash that
// moved in a voucher is worked out once, by CashMovementsOf, and every report that classifies cash movements
// reads it: the statement, the receipts and payments summaries per contra account by prefix or by the contra
// line's department. A column's flows always add up to its accounts' movement: opening + flows = closing,
// both from the balance core.

#include "platform/data/Currency.h"
#include "reports/finance/rules/BalanceCore.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One ledger entry of a voucher (a line, the header, the header discount): base currency, debit positive.
struct CashVoucherEntry {
    QString acCode, deptCode;
    Currency amount;
};

// Money that entered (amount > 0) or left a cash or bank account against one contra entry.
struct CashMovement {
    QString cashAc, contraAc, contraDept;
    Currency amount;
};

// The cash that moved in one voucher. Entries of one account (and department) count by their net. Each
// cash account's net is set against the voucher's non-cash entries of the other side, in proportion
// where there are several: money in against the credits, money out against the debits. Non-cash entries
// that balance each other (a cash sale's cost of sales against its inventory, a discount against the
// party's credit) moved no cash: they are set aside first, as exact pairs of equal and opposite
// accounts (the nearest in the voucher's order first), then as a set of accounts that makes up the
// whole of the other side, and only what is left in proportion. Several cash accounts of one side share
// the other side's entries whole where those make up each one's amount exactly (a payroll paid from the
// bank and in cash), else in proportion. Two cash accounts of one voucher are a transfer only for what
// one pays beyond the non-cash entries, to the other. The movements of each cash account add up to its
// net in the voucher exactly.
QList<CashMovement> CashMovementsOf(const QList<CashVoucherEntry> &entries,
                                    const std::function<bool(const QString &acCode)> &isCash);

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
