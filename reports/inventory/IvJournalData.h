#pragma once
// The inventory journals: one frame for every journal of documents (sales, quotations and sales orders,
// delivery orders, sales returns, purchase orders, purchases, purchase returns, stock transfers, stock
// adjustments). A journal is data, TIvJournalDef: its statements, which columns its criteria act on and
// its document types. Every statement gives the same columns, so one pair of layouts prints them all:
//   documents (cdsJournal): DOCKEY, DOCNO, DOCDATE, TRAN_CODE, AC_CODE, AC_NAME, CURRENCY_CODE, AMOUNT,
//     DISC_AMOUNT, NETAMT, CHARGEAMOUNT, NETTOT, TAX_AMOUNT, BASETOT, TRAN_STATUS
//   lines (cdsJournalLines): DOCKEY, DOCNO, DOCDATE, AC_NAME, SLKEY, PRODCODE1, PRODDESC, LOCDESC,
//     UNITDESC, QUANTITY, PRICE, DAMOUNT, DDISC, DTOTAL
// The criteria reach the database bound (TIvCriteria). Window-free; main thread only.

#include "shell/core/DataChain.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

enum class TIvJournalKind {
    Sales,           // invoices, cash memos, point of sale (I_INVMAS)
    Quotation,       // quotations and sales orders (I_QUOTEMAS)
    SalesOrder,      // sales orders alone (I_QUOTEMAS, code 31)
    DeliveryOrder,   // I_DOMAS
    SalesReturn,     // I_SRMAS
    PurchaseOrder,   // I_POMAS
    Purchase,        // I_PCHMAS
    PurchaseReturn,  // I_PRMAS
    Grv,             // goods received vouchers, I_GRVMAS
    GrvReturn,       // goods returns, I_GRVRETMAS
    DoReturn,        // delivery returns, I_DORETMAS
    StockTransfer,   // I_TRMAS
    StockAdjustment  // I_ADJMAS
};

struct TIvJournalType {
    QString caption;
    QVariant tranCode;  // unassigned: every code of the journal
};

struct TIvJournalDef {
    TIvJournalKind kind = TIvJournalKind::Sales;
    QString title;                   // "Sales Journal": the report's title and heading
    QString heading;                 // "SALES JOURNAL"
    QString numberCaption;           // "Inv.No"
    QString partyCaption;            // "Customer"; empty: the journal has no party page
    QChar partyType;                 // the party lookup's subgroup type: 'R' customers, 'P' suppliers
    QString documentsSql, linesSql;  // each ends in a WHERE of its own (the financial year, :FINYR)
    QString numberColumn, dateColumn, partyColumn, salesmanColumn, creditColumn, tranCodeColumn;
    // The document's lines at a location, %1 the bound location; empty: no location criterion.
    QString locationCondition;
    QString lineLocationColumn;   // the line's own location column, for the lines statement
    QList<TIvJournalType> types;  // empty: one kind of document
    bool costs = false;           // the amounts are costs: shown only with the cost right
};

// The journal of a kind.
const TIvJournalDef &IvJournal(TIvJournalKind kind);

struct TIvJournalCriteria {
    enum class Credit { Both, Credit, Cash };
    QDate from, to;           // the date part of the document date; invalid: no bound
    QVariant fromNo, toNo;    // document numbers, compared as numbers
    QString party, salesman;  // codes
    QVariant locKey;          // the documents with a line at the location, and only those lines
    QVariant tranCode;        // one document type; unassigned: all
    Credit credit = Credit::Both;
    bool cancelled = false;  // only the cancelled documents, else only the others
};

class TIvJournalData {
public:
    TIvJournalData();

    DataChain Journal, JournalLines;
    DataSet &cdsJournal = Journal.cds;
    DataSet &cdsJournalLines = JournalLines.cds;

    // Opens the documents and their lines; returns false when no document matches. Database errors
    // propagate.
    bool Open(const TIvJournalDef &def, const TIvJournalCriteria &criteria, int finYrCode);
    void Close();

    QString lastDocumentsSql, lastLinesSql;
};

// The caption line under the heading: "FROM: 01/02/2026 TO: 28/02/2026", "CUSTOMER: name FROM: ..." ...
QString IvJournalCaption(const TIvJournalDef &def, const TIvJournalCriteria &criteria,
                         const QString &partyName, const QString &salesmanName, const QString &dateFormat);
