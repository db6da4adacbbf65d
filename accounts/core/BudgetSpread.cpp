/*
 * Divides a yearly amount evenly and writes the shares into an account's budget rows, one per
 * period. SpreadYearlyBudget takes the shares from BudgetShares in the order of the periods list,
 * then edits or appends a row for each. It posts rows but does not call ApplyUpdates.
 */
#include "accounts/core/BudgetSpread.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

QList<Currency> BudgetShares(Currency yearly, int periods) {
    if (periods <= 0)
        return {};
    // The rounding remainder is not handed out: 1000 over 12 periods gives 83.3333 each, 999.9996
    // in all.
    const Currency share = yearly > Currency(0) ? yearly / Currency(periods) : Currency(0);
    return QList<Currency>(periods, share);
}

void SpreadYearlyBudget(DataSet &budget, const QString &account, const QString &side, Currency yearly,
                        const QList<QPair<int, QDate>> &periods) {
    const QList<Currency> shares = BudgetShares(yearly, int(periods.size()));
    for (qsizetype i = 0; i < periods.size(); ++i) {
        const auto &[period, start] = periods.at(i);
        // The search is by PERIOD alone, so the dataset must hold the rows of this account and
        // year only. An existing row keeps its actual amount and side.
        if (budget.Locate(QStringLiteral("PERIOD"), period)) {
            budget.Edit();
        } else {
            budget.Append();
            budget.FieldByName(QStringLiteral("AC_CODE")).SetAsString(account);
            budget.FieldByName(QStringLiteral("PERIOD")).SetAsInteger(period);
            budget.FieldByName(QStringLiteral("MONTHYEAR"))
                .SetAsString(FormatDateTime(QStringLiteral("mmm yyyy"), QDateTime(start, QTime())));
            budget.FieldByName(QStringLiteral("CMONTH")).SetAsInteger(start.month());
            budget.FieldByName(QStringLiteral("CYEAR")).SetAsInteger(start.year());
            budget.FieldByName(QStringLiteral("ACTAMOUNT")).SetAsCurrency(0);
            budget.FieldByName(QStringLiteral("ACTDR_CR")).SetAsString(side);
        }
        budget.FieldByName(QStringLiteral("AMOUNT")).SetAsCurrency(shares.at(i));
        budget.FieldByName(QStringLiteral("DR_CR")).SetAsString(side);
        budget.Post();
    }
}
