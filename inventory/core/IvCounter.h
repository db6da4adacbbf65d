#pragma once
// The counter documents of the invoice family: the point-of-sale entry with its payment split, pole
// display texts, hot view and currency converter, the stock issue and the job card with its job row,
// links and report. Values the rules hand the screens, and the searches the screens run.

#include "platform/data/Currency.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// One product as the hot view shows it: its description, its price of the POS price type and its picture.
struct TIvHotViewProduct {
    qint32 prodKey = 0;
    QString description;
    double price = 0;
    QByteArray image;  // JPEG bytes; empty when the product has none
};

// What a till sale takes, as the panel shows it: the bill, the payment rows of the payment details, the cash
// due for what the rows other than cash leave of the bill when cash is tendered, what the customer handed
// over (PAID) and the change given back.
struct TIvPosSettlement {
    double bill = 0;
    double rows = 0;      // every payment row
    double cashRows = 0;  // the rows into the till's cash account
    double cashDue = 0;   // bill less the other rows: what the tender pays in cash
    std::optional<double> tendered;
    double paid = 0;    // the other rows and the tender; the rows when nothing was tendered
    double change = 0;  // the tender less the cash due; never below nothing
    int decimals = 2;   // of the document's currency
    // Cash was tendered and it is short of the cash due by the currency's smallest unit or more.
    bool shortTender() const;
    // The bill is below nothing (goods brought back at the till): the cash due is what the rows of other
    // pay types do not give back, paid out whatever was typed as tendered; there is no change.
    bool refund() const;  // The tender as the sale keeps it, in its currency's decimals; unset without one
                          // and for a refund.
    std::optional<double> keptTender() const;
};

// Two lines for the customer pole display.
struct TIvPoleLines {
    QString line1, line2;
};

namespace ivcounter {

// The messages of the till.
TIvPoleLines productLines(const QString &description, double price);  // price as "%15.3f"
TIvPoleLines totalLines(double netAmount);                            // "Total Amount :"
inline const TIvPoleLines kNextCustomer{QStringLiteral("Next Customer.."), QString()};
inline const TIvPoleLines kWelcome{QStringLiteral("Welcome..."), QString()};

// The change of a tender: the cash tendered less the cash due, never below nothing; both as the sale keeps
// them, in its currency's decimals.
Currency tenderChange(Currency tendered, Currency cashDue);

// The currency converter: amount in From converted to To; rates are base-currency units per unit
// (1 for the base currency). Unset when the figure cannot be computed (a rate of 0).
std::optional<double> convertAmount(double amount, double fromRate, bool fromBase, double toRate,
                                    bool toBase);

// RichTextToPlain: the text of an RTF value, any other text as it is.
QString richTextToPlain(const QString &text);

// The searches of the job card: sales orders of the year without a job card, invoices of the year not
// linked to one (:Y the financial year; the branch column is added when branches are on), and the job
// cards of the year.
QString jobSalesOrderSearchSql();
QString jobInvoiceSearchSql(bool withBranch);

// The Find list of the counter documents of a code in the year: 15 and 20 with the narration row's name (20
// also the reference), 21 and 22 with the customer of CUST_CODE, 24 with the sales order and invoice; each
// with the salesman, amount, narration and the narration row's address.
QString counterFindSql(qint32 tranCode, qint32 finYrCode);
// The reminder text of a document: "CM# " and the number for a cash memo, "SI# " for a stock issue, else
// empty.
QString reminderText(qint32 tranCode, qint32 number);

}  // namespace ivcounter

// One row of the job card report.
struct TIvJobCardReportRow {
    QString jobNo;
    QDate jobDate;
    QString soNo;
    QDate soDate;
    QString ourRefNo;
    double soAmount = 0;
    QString customer;
    double material = 0, labour = 0, other = 0, direct = 0, overhead = 0;
    QString remarks;
    QString invoiceNo;
    double totalCost() const { return material + labour + other + direct + overhead; }
    double profit() const { return soAmount - totalCost(); }
    // (amount - cost) / amount * 100 rounded to a whole number; unset unless the order amount is above 0.
    std::optional<qint64> profitPercent() const;
};

inline const QString kAllCustomers = QStringLiteral("<All>");
