#pragma once
// The inventory journals: one frame for every journal of documents (sales, quotations and sales orders,
// delivery orders, sales returns, purchase orders, purchases, purchase returns, goods received and
// returned, delivery returns, stock transfers, stock adjustments, assemblies, the sales by tax code).
// A journal is data, TIvJournalDef: its statements, which columns its criteria act on, its document
// types and its further choices. Every statement gives the same columns, so one pair of layouts prints
// them all:
//   documents (cdsJournal): DOCKEY, DOCNO, DOCDATE, TRAN_CODE, AC_CODE, AC_NAME, CURRENCY_CODE, AMOUNT,
//     DISC_AMOUNT, NETAMT, CHARGEAMOUNT, NETTOT, TAX_AMOUNT, BASETOT, REFNO, TRAN_STATUS
//   lines (cdsJournalLines): DOCKEY, DOCNO, DOCDATE, AC_NAME, SLKEY, PRODKEY, PRODCODE1, PRODDESC,
//     LOCDESC, UNITDESC, QUANTITY, PRICE, DAMOUNT, DDISC, DTOTAL, REFNO (the document's), QTY1, QTY2, QTY3
//     (the journal's further quantities of a line, TIvJournalDef::quantities; null where it has fewer),
//     DEPTCODE and BALVALUE (the delivery-order line's department and the value of its balance; null
//     elsewhere), HAMOUNT, HDISC, HNET (the header's totals, where headerTotals; null elsewhere); a journal
//     of lineTax adds LTAX and LNET
//   payments (cdsJournalPayments), where the journal has them: DOCKEY, PAYKEY, AC_CODE, PAYAMOUNT, PAYDESC
//   charges (cdsJournalCharges), where the journal has them: DOCKEY, SLKEY, CHARGEKEY, CHARGEDESC,
//     NARRATION, CHARGES, CTAX (the charge's tax at its tax code, where chargeTax; else null), CNET
// A journal of totals (the payment summaries, the till summary) gives columns of its own.
// The criteria reach the database bound (TIvCriteria). Window-free; main thread only.

#include "shell/core/DataChain.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

enum class TIvJournalKind {
    Sales,            // invoices, cash memos, point of sale (I_INVMAS)
    Quotation,        // quotations and sales orders (I_QUOTEMAS)
    SalesOrder,       // sales orders alone (I_QUOTEMAS, code 31)
    DeliveryOrder,    // I_DOMAS
    SalesReturn,      // I_SRMAS
    PurchaseOrder,    // I_POMAS
    Purchase,         // I_PCHMAS
    PurchaseReturn,   // I_PRMAS
    Grv,              // goods received vouchers, I_GRVMAS
    GrvReturn,        // goods returns, I_GRVRETMAS
    DoReturn,         // delivery returns, I_DORETMAS
    StockTransfer,    // I_TRMAS
    StockAdjustment,  // I_ADJMAS
    Assembly,         // I_ASMMAS: the components issued for each assembled line
    SalesTax,         // the sales documents' lines of a tax code, one row per document and tax code
    PosSales,         // point-of-sale invoices (I_INVMAS, code 7) with their lines and payments
    PosPayments,      // the payments of the sales documents (I_INVPOS) by location code, user and type
    TillSales,        // the till's documents (I_POSMAS, codes 7 and 22) with their printed lines
    TillSummary,      // the till's active documents by location
    TillPayments,     // the till's documents' net by location code, user and account
    SalesOrderList,   // the sales orders one line each: party, references, narration, amount in base
    DeliveryDeptWise  // the delivery-order lines by department and job: delivered, billed, unbilled at cost
};

struct TIvJournalType {
    QString caption;
    QVariant tranCode;  // unassigned: every code of the journal
};

// A further choice of a journal (a status, what became of the lines): one radio group of its dialog.
// Each item narrows the documents and their lines by a condition of the program's own, the header
// being m; in a line condition %L stands for the line, and a document is kept when one of its lines
// meets it. An empty condition narrows nothing.
struct TIvJournalOption {
    QString name, caption;  // the radio group's name and caption
    QStringList items;
    QStringList documentConditions, lineConditions;  // one per item, or none
    int defaultItem = 0;
    bool detailOnly = false;  // a choice of the lines: offered with the detail report alone
    bool titled = false;      // the item chosen, but the first, follows the title: "TITLE - ITEM"
    bool captioned = false;   // the item chosen, but the first, is printed beside the caption line
};

// A report type of the dialog: the documents one row each, or their lines; or another journal printed in
// this one's place (a list of its own).
struct TIvReportType {
    QString caption;
    bool detail = false;
    int journal = -1;  // the TIvJournalKind printed for it; -1: this journal
    // The type's own heading, followed by the titled items chosen, and the one printed when none is;
    // empty: the journal's heading.
    QString heading{}, headingAlone{};
};

// A check box of the dialog that prints another journal in this one's place: on the period page alone,
// as its detail, at every location; shown only to users with the cost right where costRight.
struct TIvJournalSwitch {
    QString name, caption;
    int journal = -1;  // the TIvJournalKind printed; -1: no such check box
    bool costRight = false;
};

// What a run that finds no document does: tells so, prints nothing silently, or prints the empty report.
enum class TIvEmptyRun { Message, Nothing, Print };

// A further quantity of a line (invoiced, returned, the balance ...), printed beside its quantity in the
// detail layout; the expression reads the line d.
struct TIvLineQuantity {
    QString caption, expression;
};

// The caption line under the heading, one format per page: %1 and %2 stand for the first and last date
// (the first and last number on the number page), %3 for what the page chose (a name, or a code).
struct TIvJournalCaptions {
    QString period = QStringLiteral("FROM: %1 TO: %2"), numbers = QStringLiteral("FROM: %1 TO: %2");
    QString party;  // the party page's
    QString salesman = QStringLiteral("SALESPERSON: %3 FROM: %1 TO: %2");
    QString supplier = QStringLiteral("SUPPLIER: %3 FROM: %1 TO: %2");
    QString branch = QStringLiteral("BRANCH: %3 FROM: %1 TO: %2");
    QString product = QStringLiteral("Sales Journal From %1 To %2");
    bool partyCode = false;  // %3 of the party page is the party's code, not its name
    QString credit, cash;    // put before the caption on a run of credit (cash) documents alone; or empty
};

struct TIvJournalDef {
    TIvJournalKind kind = TIvJournalKind::Sales;
    QString title;               // "Sales Journal": the report's title and heading
    QString heading;             // "SALES JOURNAL"
    bool headingTitles = false;  // the output is titled by the heading, not by the screen's caption
    QString numberPage;          // the number page's caption; empty: numberCaption + " wise"
    QString numberCaption;       // "Inv.No"
    QString partyCaption;        // "Customer"; empty: the journal has no party page
    QChar partyType;             // the party lookup's subgroup type: 'R' customers, 'P' suppliers; null: any
    // The party is a criterion beside the period, optional and in force on every page, not a page of its own.
    bool partyOnAllPages = false;
    bool partyNumbers = false;  // the party page also takes an optional range of numbers
    // A second date of the documents (the supplier's invoice date), chosen in place of their own by the
    // radio group of dateTypes: then shown, bounded in any financial year and ordered by; or empty.
    QString secondDateColumn;
    QStringList dateTypes;
    QString branchColumn;      // the branch of a document (a page of its own while branches are on), or empty
    QString refCaption;        // the heading of the documents' REFNO in the summary, or empty: not printed
    bool accountCode = false;  // the summary prints the documents' account code beside their number
    // The summary's headings of the documents' number and date.
    QString numberHeading = QStringLiteral("No"), dateHeading = QStringLiteral("Date");
    QString nameHeading = QStringLiteral("Bill to / Ship to");  // the summary's heading of AC_NAME
    QString executeCaption;                                     // the Print button's own caption, or empty
    QString
        numberMessage;  // the text asking for both numbers; empty: "Select Both <numberCaption> to continue"
    bool locationOfLines = false;  // a location narrows the lines alone; every document stays listed
    // The detail prints each document as the summary does, its lines and charges under it, and totals the
    // documents; else it prints the lines by document and totals them.
    bool documentDetail = false;
    // The detail's document footers print the header's amount, discount and net (HAMOUNT, HDISC, HNET of
    // its lines statement) in place of the lines' sums, and no grand total.
    bool headerTotals = false;
    bool locationOfDetail = false;  // a location is a criterion of the detail alone
    bool lineTax = false;  // the lines carry LTAX (their tax code's tax) and LNET, printed with tax enabled
    QString documentsSql, linesSql;  // each ends in a WHERE of its own
    QString linesTable, keyColumn;   // the table of the lines and the key they share with the header
    QString numberColumn, dateColumn, partyColumn, salesmanColumn, creditColumn, tranCodeColumn;
    // A header condition on the location, %1 the bound location; empty: the location of the lines.
    QString locationCondition;
    QStringList documentOrder, lineOrder;      // empty: by number and date (and the line)
    QString taxColumn;                         // the tax code of a row of the documents statement, or empty
    QString userColumn;                        // the user of a document, or empty: no user criterion
    QString documentCondition, lineCondition;  // conditions of the program's own, always in force
    QString paymentsSql;     // the payments of the documents (the header m), ending in a WHERE; or empty
    QString chargesSql;      // the charges of the documents (the header m), ending in a WHERE; or empty
    bool chargeTax = false;  // the charges carry CTAX, printed with tax enabled
    // A journal of totals: the documents statement, its criteria in force, in place of %1 (a derived
    // table s) of this grouping statement; or empty.
    QString totalsSql;
    bool noLocation = false;      // the journal takes no location
    QList<TIvJournalType> types;  // empty: one kind of document
    QList<TIvReportType> reportTypes{{QStringLiteral("Summary Report"), false},
                                     {QStringLiteral("Detail Report"), true}};
    QString reportTypeCaption = QStringLiteral("Report Type");  // the report types' group caption
    int defaultReportType = -1;  // -1: the summary, or the detail where the journal has no summary
    TIvEmptyRun whenEmpty = TIvEmptyRun::Message;
    bool blankNumberIsZero =
        false;  // an empty number of the number page counts as 0, asked for by no message
    TIvJournalSwitch alternative;
    QString portraitLayout;  // the detail on portrait paper, offered beside the landscape one; or empty
    QList<TIvJournalOption> options;
    TIvJournalCaptions captions;
    QList<TIvLineQuantity> quantities;  // at most three
    bool costs = false;                 // the amounts are costs: shown only with the cost right
    bool allYears = false;              // documents of every financial year
    bool laterYearNumbers = false;      // the number page also takes the later financial years' documents
    // The documents' table, whose numbers the number boxes list: those of the active financial year, or of
    // every year where numbersOfEveryYear.
    QString masterTable;
    bool numbersOfEveryYear = false;
    bool activeOnly = false;  // active documents alone; no choice of the cancelled ones
    QString summaryLayout = QStringLiteral("rptJournal");  // empty: the journal has its detail alone
    QString detailLayout = QStringLiteral("rptJournalDetail");
    // The index of the option named so, or -1.
    int optionIndex(const QString &name) const;
};

// The journal of a kind.
const TIvJournalDef &IvJournal(TIvJournalKind kind);

struct TIvJournalCriteria {
    enum class Credit { Both, Credit, Cash };
    QDate from, to;           // the date part of the document date; invalid: no bound
    QVariant fromNo, toNo;    // document numbers, compared as numbers
    QString party, salesman;  // codes
    QVariant locKey;          // the documents with a line at the location, and only those lines
    QString supplier;         // the lines of products the supplier supplies, and their documents
    QVariant prodKey;         // the lines of the product, and their documents
    QString taxCode;          // the rows and lines of the tax code
    QString userId;           // the documents of the user
    QString branch;           // the documents of the branch
    bool secondDate = false;  // the journal's second date shown and bounded in place of the document's own
    QList<int> options;       // the item chosen of each option of the journal; missing: its default
    bool allYears = false;    // documents of every financial year
    QVariant tranCode;        // one document type; unassigned: all
    Credit credit = Credit::Both;
    bool cancelled = false;  // only the cancelled documents, else only the others
};

class TIvJournalData {
public:
    TIvJournalData();

    DataChain Journal, JournalLines, JournalPayments, JournalCharges, JournalNumbers;
    DataSet &cdsJournal = Journal.cds;
    DataSet &cdsJournalLines = JournalLines.cds;
    DataSet &cdsJournalPayments = JournalPayments.cds;
    DataSet &cdsJournalCharges = JournalCharges.cds;
    DataSet &cdsJournalNumbers = JournalNumbers.cds;  // DOCNO

    // Opens the documents and (unless withLines is false) their lines, payments and charges; returns false
    // when no document matches. Database errors propagate.
    bool Open(const TIvJournalDef &def, const TIvJournalCriteria &criteria, int finYrCode,
              bool withLines = true);
    void Close();
    // The numbers the number boxes offer (cdsJournalNumbers): each number of the journal's documents once,
    // ascending, of the active financial year (every year where numbersOfEveryYear), of every state, of
    // one document type (unassigned: the journal's only type, or all of its table's). Database errors
    // propagate.
    QStringList OpenNumbers(const TIvJournalDef &def, const QVariant &tranCode, int finYrCode);

    QString lastDocumentsSql, lastLinesSql;
};

// The title (or heading) followed by the items chosen of the journal's titled options; alone, where
// given, when no such item is chosen.
QString IvJournalTitle(const TIvJournalDef &def, const TIvJournalCriteria &criteria, const QString &title,
                       const QString &alone = QString());

// The items chosen, but the first, of the journal's captioned options (joined by " - "), or empty.
QString IvJournalChoiceCaption(const TIvJournalDef &def, const TIvJournalCriteria &criteria);

// The item of the option chosen in the criteria, or the option's default.
int IvJournalOptionItem(const TIvJournalDef &def, const TIvJournalCriteria &criteria, int option);

// The caption line under the heading in the journal's words (TIvJournalDef::captions) for the page the
// criteria come from; partyName names the party, the supplier or the branch chosen. A party on every page
// is not named.
QString IvJournalCaption(const TIvJournalDef &def, const TIvJournalCriteria &criteria,
                         const QString &partyName, const QString &salesmanName, const QString &dateFormat);
