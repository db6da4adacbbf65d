#pragma once
// The one place that computes opening (brought-forward) balances and period movements of accounts; the
// ledger, the trial balance and the report data module's balance services all stand on it, so an
// account's closing figure is the same in every report. Amounts are base currency, debit positive.
// Every function runs set-based queries with bound values in the caller's transaction (a snapshot is
// best, so the figures of one report belong together); database errors propagate as DbError.
//
// Rules kept (where report descriptions differ, these hold everywhere):
//  - a ledger movement is a VI_LEDGER entry: header side of every active voucher but journals (5) and
//    point of sale (7), line side of every active voucher but opening balances (0); its value is the
//    stored base amount AMOUNT - DISC_AMOUNT (rounded when it was written), signed by DR_CR, the figure
//    the balance triggers count;
//  - a header discount (DISC_FC_AMOUNT * CONV_RATE) that no line of its voucher carries is a debit of the
//    sales-discount account (debit-side header) or a credit of the purchase-discount account (credit-side
//    header), for every voucher code but 0 (this keeps such a voucher balanced); a voucher whose lines
//    carry the discount already (an invoice's discount line, lines net of the document's discount) balances
//    without it and counts it there alone (HeaderDiscountOffTheLines);
//  - opening at F in the open year Y starting S: balance-sheet accounts carry ACBALANCE (OP + CUR) of
//    the years before Y and OP of Y; every account adds its movements and discounts dated S <= d < F;
//  - ACBALANCE holds those discounts on their discount accounts as the triggers post them;
//  - retained earnings: profit-and-loss accounts carry nothing across years; their earlier-year
//    ACBALANCE (OP + CUR) and their OP of Y are summed over all accounts into the retained-earnings
//    account.

#include "platform/db/Database.h"

#include <QDate>
#include <QHash>
#include <QString>

struct FinYearContext {
    int finYrCode = 0;
    QDate startDate;  // first day of the open year
    QDate endDate;
};

struct DefaultAccounts {
    QString plAcCode;  // retained earnings
    QString salesDiscAcCode;
    QString purchDiscAcCode;
    QString roundingDiffAcCode;
    QString pdcAcCode;  // where post-dated receipts wait for their cheques' dates
    bool complete() const {
        return !plAcCode.isEmpty() && !salesDiscAcCode.isEmpty() && !purchDiscAcCode.isEmpty();
    }
};

// Department, job and branch filters of movements; empty means not filtered. Carried balances
// (ACBALANCE) are never filtered. A job filter leaves out header entries and discounts (they carry no job).
struct MovementFilter {
    QString deptCode;
    QString jobNo;
    QString branchCode;
    bool any() const { return !deptCode.isEmpty() || !jobNo.isEmpty() || !branchCode.isEmpty(); }
};

struct DebitCredit {
    double debit = 0;
    double credit = 0;
    double net() const { return debit - credit; }
};

// The condition, on a TRANHEAD row H, that its header discount is on none of its lines: the header's net
// and the lines do not balance without it (compared in the voucher's currency, to half the discount).
// The one test of every report that counts header discounts on the discount accounts (the unfiltered
// movements of every account apply it to the same values as they read them).
QString HeaderDiscountOffTheLines();

// The DEFA_AC row (empty codes when it is missing).
DefaultAccounts LoadDefaultAccounts(DbTransaction &tr);
// The open year's first and last day from PERIODS; an invalid context when the year has no periods.
FinYearContext LoadFinYear(DbTransaction &tr, int finYrCode);

// Signed movements and header discounts of every account dated from <= d <= to (no year condition).
QHash<QString, DebitCredit> PeriodMovements(DbTransaction &tr, const DefaultAccounts &defaults,
                                            const QDate &from, const QDate &to,
                                            const MovementFilter &filter = {});

// Opening balances as on asOn (the balance before that day) of every account with a figure, signed.
// accountFilter, when not empty, restricts the movements to that account (the ledger's case).
QHash<QString, double> OpeningBalances(DbTransaction &tr, const FinYearContext &year,
                                       const DefaultAccounts &defaults, const QDate &asOn,
                                       const MovementFilter &filter = {}, const QString &accountFilter = {});

// The retained earnings brought forward into the open year: summed over every profit-and-loss account
// and every earlier year, plus the retained-earnings account's own carried balance.
double RetainedEarningsBroughtForward(DbTransaction &tr, const FinYearContext &year,
                                      const DefaultAccounts &defaults);
