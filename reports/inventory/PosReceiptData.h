#pragma once
// The point-of-sale receipt's data: the sale's header figures, its printed lines and the company's
// header texts, read for one sale of a financial year. Window-free.

#include "platform/data/Currency.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class DbConnection;

struct TPosReceiptLine {
    QString description;
    double quantity = 0;
    double total = 0;  // quantity x price - line discount
};

// A pay type the sale was paid by and what it took.
struct TPosReceiptPayment {
    QString payType;  // its description, else its key
    Currency amount;
};

struct TPosReceipt {
    int invNo = 0;
    QDateTime date;
    Currency netAmt;      // goods + charges
    Currency discAmount;  // header discount
    Currency taxAmount;   // the tax added to the prices (none when they include it)
    Currency paidAmount;
    Currency totAmt;                     // goods - discount + charges, + tax unless prices include it
    Currency balanceAmount;              // total - paid
    QList<TPosReceiptLine> lines;        // lines printed on the receipt (PRINT_ITEM 'Y'), in line order
    QList<TPosReceiptPayment> payments;  // in the order of the pay types
    // The cash handed over and the change given back; unset for a sale saved without a tender (before the
    // till kept it, or paid by the payment rows alone).
    std::optional<Currency> tendered;
    Currency change;
    QString companyName, address1, address2;
};

// "Address1": the first address line, then two blanks and the city, two blanks and the country when given.
QString PosReceiptAddress1(const QString &address, const QString &city, const QString &country);
// "Address2": "Tel: " and the telephone, then "  Fax: " and the fax, each when given.
QString PosReceiptAddress2(const QString &telephone, const QString &fax);

// The receipt of the sale with the code and number in the year; unset when there is no such sale.
std::optional<TPosReceipt> ReadPosReceipt(DbConnection &connection, int finYear, int tranCode, int invNo);
