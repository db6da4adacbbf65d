#pragma once
// What the financial reports read of the signed-in session: the open financial year (from the accounts
// data module, or from PERIODS when that module has not been created), the base currency and its
// decimals, and the user's group in package AC. Read at each use, so a switch of company or year reaches
// every report. Main thread only; database errors propagate.

#include "reports/finance/rules/BalanceCore.h"

#include <QString>

FinYearContext ActiveFinYear();
QString ActiveBaseCurrency();
int ActiveBaseDecimals();
// Opens the session's currency list when it is closed, so amounts take their own currency's decimals
// (a closed list answers with the company's decimals for every currency).
void EnsureCurrencyList();
// GROUPID of the signed-in user in package AC; empty before sign-in.
QString ActiveAcGroupId();
