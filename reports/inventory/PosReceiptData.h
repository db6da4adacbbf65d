#pragma once
// The point-of-sale receipt's data: the sale's header figures, its printed lines and the company's
// header texts, read for one sale of a financial year. Window-free.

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

struct TPosReceipt {
    int invNo = 0;
    QDateTime date;
    double netAmt = 0;      // goods + charges
    double discAmount = 0;  // header discount
    double taxAmount = 0;   // the tax added to the prices (none when they include it)
    double paidAmount = 0;
    double totAmt = 0;             // goods - discount + charges, + tax unless prices include it
    double balanceAmount = 0;      // total - paid
    QList<TPosReceiptLine> lines;  // lines printed on the receipt (PRINT_ITEM 'Y'), in line order
    QString companyName, address1, address2;
};

// "Address1": the first address line, then two blanks and the city, two blanks and the country when given.
QString PosReceiptAddress1(const QString &address, const QString &city, const QString &country);
// "Address2": "Tel: " and the telephone, then "  Fax: " and the fax, each when given.
QString PosReceiptAddress2(const QString &telephone, const QString &fax);

// The receipt of the sale with the code and number in the year; unset when there is no such sale.
std::optional<TPosReceipt> ReadPosReceipt(DbConnection &connection, int finYear, int tranCode, int invNo);
