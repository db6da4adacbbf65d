#pragma once
// A taxed ledger for the tax reports, in February 2026 of year 1 (its twelve periods from January), in two
// branches: sales invoices to a customer of the company's state and one of another, a credit note, a
// purchase, a debit note, a journal and a payment with expense tax, a zero-rated invoice, and outside the
// report a cancelled invoice and a March invoice. Output tax 130 (100 + 50 - 20), input tax 110
// (70 - 10 + 30 + 20): the tax accounts move by 20 to the credit side in February.

#include "platform/db/Database.h"

#include <QDate>
#include <QString>

namespace taxfx {

inline const QString kCustomerA = QStringLiteral("12010001"), kCustomerB = QStringLiteral("12010002");
inline const QString kSupplier = QStringLiteral("21010001"), kSales = QStringLiteral("41010001");
inline const QString kPurchases = QStringLiteral("51020001"), kExpense = QStringLiteral("52010006");
inline const QString kBank = QStringLiteral("12030003"), kOutputVat = QStringLiteral("21040001");
inline const QString kInputVat = QStringLiteral("12070003"), kExpenseVat = QStringLiteral("12070002");
inline const QDate kFrom(2026, 2, 1), kTo(2026, 2, 28);

struct Keys {
    qint64 inv1 = 0, inv2 = 0, creditNote = 0, purchase = 0, debitNote = 0, journal = 0, payment = 0,
           zeroRated = 0;
};

// Writes the year (unless the company has it), the branches B1 (registration 27...) and B2 (29...), the
// parties and the vouchers.
Keys WriteTaxLedger(DbTransaction &tr, bool withYear = true);

// The February movement of the tax accounts in the ledger (debit positive).
double TaxAccountMovement(DbTransaction &tr);

}  // namespace taxfx
