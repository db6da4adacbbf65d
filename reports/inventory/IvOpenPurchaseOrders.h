#pragma once
// The open purchase orders an accounts purchase invoice takes its head and lines from: the orders not yet
// transferred, and for the chosen one a text of its head values and its line totals per purchase account,
//   "15;14/12/2026;S0001;;1050;R-77;Monthly stock;Copier paper;~5100>800,5120>200,"
// Window-free; main thread only.

#include <QString>
#include <QVariant>

class DataSet;

// The orders offered: every order not transferred, of any status and year, whose supplier has a party
// row, by number. Columns PONO, PODATE, AC_CODE, AC_NAME (upper case), TELEPHONE1, AMOUNT (with tax),
// REFNO, NARRATION, DESCRIPTION (one line's product), POKEY.
QString OpenPurchaseOrdersSql();

// The head part of the chosen row: the eight values but the supplier's name, each followed by ";",
// double quotes as blanks.
QString OpenPurchaseOrderHead(const DataSet &row);
// The account part of an order: per purchase account of its products "code>total," (quantity x price).
QString OpenPurchaseOrderAccounts(const QVariant &poKey);
// A number as the result text writes it: general format, up to 15 digits, the locale's decimal separator.
QString OpenPurchaseOrderNumber(double value);
