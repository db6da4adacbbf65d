#pragma once
// The day book: every ledger entry of a date range voucher by voucher, day by day, with the header
// discounts as entries of the discount accounts (serial 0, so they sort first in their voucher), the
// same entries the balance core counts. Runs in the caller's (snapshot) transaction.

#include "platform/data/Currency.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

struct DayBookRow {
    int TRAN_CODE = 0, SERIAL_NO = 0;
    qint64 TRAN_NO = 0, VOUCHER_NO = 0;
    QDate VOUCHER_DATE;
    QString TRAN_ABBREV, AC_CODE, AC_NAME, NARRATION, RECONCILED;
    Currency DEBIT, CREDIT;
};

// The entries of an amount the balance core counts, the header discounts as serial-0 rows of the discount
// accounts; ordered by date, abbreviation, voucher number, serial.
QList<DayBookRow> BuildDayBook(DbTransaction &tr, const QDate &from, const QDate &to);
// The same in a snapshot of its own on the accounts connection.
QList<DayBookRow> ReadDayBook(const QDate &from, const QDate &to);

// The fields of the report pipeline plDayBook and of the export, in the export's column order
// (VOUCHER_KEY, the voucher's group key, is the pipeline's last field and not exported).
QStringList DayBookFields();
QVariantList DayBookValues(const DayBookRow &r);

// More rows than this switch the preview to single pages.
constexpr int kDayBookSinglePageRows = 1500;
