#pragma once
// The yearly budget of an account spread over the periods of its financial year, without a window: every
// period takes an equal share, the yearly amount divided by the number of periods and rounded once to
// four decimals by Currency's own division; a yearly amount that is not above zero gives every period 0.

#include "platform/data/Currency.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

class DataSet;

// One share per period; none for a year without periods.
QList<Currency> BudgetShares(Currency yearly, int periods);

// The account's budget rows (PERIOD, MONTHYEAR, CMONTH, CYEAR, AMOUNT, DR_CR, ACTAMOUNT, ACTDR_CR) set to
// those shares on the side given: a period's row edited, a missing one appended with its month and no
// actual amount. periods: the number and the first day of each period.
void SpreadYearlyBudget(DataSet &budget, const QString &account, const QString &side, Currency yearly,
                        const QList<QPair<int, QDate>> &periods);
