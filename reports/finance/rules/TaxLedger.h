#pragma once
// What the tax reports read of the ledger: the tax accounts with their rates, the vouchers of a date range
// with their first detail line and the net of their lines off the tax accounts, and the ledger lines of
// the range (VI_LEDGER). Internal to the report rules.

#include "platform/db/Database.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>

using VoucherKey = QPair<int, qint64>;  // transaction code, TRAN_NO

// Tax accounts: the (tax code, account) pairs with their highest rate, and each account's highest rate.
struct TaxAccounts {
    QHash<QPair<QString, QString>, double> pairs;
    QHash<QString, double> accounts;
};
// The payable and receivable accounts of the tax codes (of "N/A" too when withNA); withSubgroupT adds
// ("N/A", account, 0) for every account of a tax sub-group.
TaxAccounts LoadTaxAccounts(DbTransaction &tr, bool withSubgroupT, bool withNA);

struct LedgerLine {
    VoucherKey voucher;
    int serial = 0;
    bool header = false;
    QString acCode, acName, narration, taxCode;
    double net = 0;
    bool debit = false;
};

struct Voucher {
    int code = 0, year = 0;
    qint64 voucherNo = 0;
    QDate date;
    QString acCode, tranName, abbrev, acName, regno, narration, module, status;
    double disc = 0;  // the header discount that none of its lines carries
    double amount = 0, tax = 0;
    int firstSerial = -1;
    QString firstAcName, firstNarration;
    double saamount = 0;
    QSet<QString> lineTaxCodes;  // "" for a line without one
    bool hasLines = false;
};

// The headers of the range (cancelled ones left out), then the ledger lines of the range.
void ReadLedger(DbTransaction &tr, const QDate &from, const QDate &to, QHash<VoucherKey, Voucher> &vouchers,
                QList<LedgerLine> &lines);
// Per voucher: its first detail line and the signed sum of its lines that are not on tax accounts.
void SummariseVouchers(QHash<VoucherKey, Voucher> &vouchers, const QList<LedgerLine> &lines,
                       const QHash<QString, double> &taxAccounts);

// One row of a tax listing: its voucher and, for a tax line, the line's tax code and figures.
struct TaxLineRow {
    int code = 0, year = 0;
    QString tranDesc, abbrev;
    qint64 voucherNo = 0;
    QDate date;
    QString acCode, acName, narration, regno, taxCode;
    double amount = 0, taxable = 0, debit = 0, credit = 0;
};
// The row of a voucher itself: its party, narration and amount, no tax code.
TaxLineRow VoucherRow(const Voucher &v);
struct TaxLineRule {
    bool byPair = true;   // the (tax code, account) pair must be a tax pair; else the account alone
    bool turned = false;  // the side is credit - debit (output tax positive); else debit + credit
};
// The tax lines of the ledger as the tax reports list them: on a tax account (by its tax code and account,
// or by the account alone), with a positive amount on its side; the party and narration are the voucher's
// or the line's by the transaction code, the amount is |gross| less the header discount and the taxable
// amount the line's side grossed up at the rate. A voucher of several tax lines carries its amount once
// (ShareVoucherAmounts). In the lines' order, fixed-point at four decimals.
QList<TaxLineRow> TaxLinesOf(const QHash<VoucherKey, Voucher> &vouchers, const QList<LedgerLine> &lines,
                             const TaxAccounts &set, const TaxLineRule &rule);
// The rows of one voucher (those `shared` picks) carry its amount once between them: each row after the
// first its taxable amount, the first the rest, so an amount column adds up to the voucher's amount and
// the first row holds what bears no tax.
void ShareVoucherAmounts(QList<TaxLineRow> &rows, const std::function<bool(const TaxLineRow &)> &shared);
