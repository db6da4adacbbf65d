#pragma once
// The statement-based bank reconciliation without its widgets (TBankReconExForm). A sheet is one bank
// account over a date range: its header (BANKSTHDR), the statement's lines (BANKSTDET), typed or imported
// from a spreadsheet, the account's book lines for the range (BOOKSTDET), and the matches between the two
// (BANKSTALLOC: a statement line with ledger rows; BANKSTALLOC2: statement lines among themselves). The
// datasets are on FDConnection1 and hold every change until the sheet is saved, when header, lines, book
// lines and matches are written in one transaction with the transaction-log row; a failed save rolls
// back and keeps the user's entry. Unmatched statement lines of the account's previous sheet are carried
// into the next. Rules raise the program's exceptions with its texts and ask through Ask.
// Main thread only.

#include "BankMatch.h"

#include "platform/data/Currency.h"
#include "shell/core/DataChain.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The spreadsheet columns of an import: one letter "A" to "Z" each, blank when not used.
struct BankImportColumns {
    QString date = QStringLiteral("A"), particulars = QStringLiteral("B"), cheque = QStringLiteral("C"),
            debit = QStringLiteral("D"), credit = QStringLiteral("E"), amount, drCr;
    int startRow = 1;  // 1-based sheet row of the first statement line
};

struct BankImportResult {
    int added = 0;
    QStringList notImported;  // "Row <sheet row>: <reason>"
};

// The cell values of a bank's statement file: the first sheet of an .xlsx file, or a .csv file (texts).
// Raises OfficeError naming the file when it cannot be read.
QList<QList<QVariant>> ReadStatementFile(const QString &path);

// A voucher matched with a statement line, as the pop-up lists it.
struct BankMatchedVoucher {
    QString tranAbbrev;
    int voucherNo = 0;
    QDate date;
};

class TBankStatementData {
public:
    TBankStatementData();
    ~TBankStatementData();
    TBankStatementData(const TBankStatementData &) = delete;
    TBankStatementData &operator=(const TBankStatementData &) = delete;

    DataChain Bank, Header, Lines, BookLines, Alloc, Alloc2;
    DataSet &fdqBank = Bank.cds;
    DataSet &fdqBankStHdr = Header.cds;
    DataSet &fdqBankStDet = Lines.cds;  // filtered to statement lines (SLNO above 0)
    DataSet &fdqBookStDet = BookLines.cds;
    DataSet &fdqBankStAlloc = Alloc.cds;
    DataSet &fdqBankStAlloc2 = Alloc2.cds;
    // The open items shown on the matching tab, rebuilt from BankItems / BookItems; ITEM is the index.
    DataSet cdsBankOpenItems, cdsBookOpenItems;
    DataSource dsBankOpenItems, dsBookOpenItems;
    QList<BankOpenItem> BankItems, BookItems;

    int CurDecimals = 2;
    QDate LastDate;
    Currency bankbal, obankbal, obookbal, ototal, tbbal, bdiff;

    // ---- opening
    enum class Mode { First, Last, Prior, Next, Number };
    void ShowScreen();
    void OpenSheet(Mode mode, int sheetNo = 0);
    bool HasSheet() const;
    bool IsEditing() const;
    bool IsNew() const;
    qint64 SheetId() const;
    int SheetNo() const;
    QString AcCode() const;
    QDate FromDate() const;
    QDate ToDate() const;
    QString BankName() const;
    QString CurrencyCode() const;
    bool IsFirstSheet();
    bool PeriodClosed();

    // ---- the sheet
    void NewSheet();
    void SetBank(const QString &acCode);
    void SetFromDate(const QDate &from);
    void CalcSheetBalances();
    void SaveSheet(bool keepEditing);
    void Edit();
    void Undo();
    bool DeleteSheet();
    // Refused when outside the sheet's dates.
    void CheckLineDate(const QDate &date) const;
    void AddLine();
    bool DeleteLine();
    bool DeleteAll();
    // Appends the rows as statement lines (sheet rows from columns.startRow) and, when any was added,
    // saves keeping the edit; tells the count and the rows not imported.
    BankImportResult ImportRows(const QList<QList<QVariant>> &rows, const BankImportColumns &columns);
    // The same from an .xlsx (first sheet) or .csv file.
    BankImportResult ImportFile(const QString &path, const BankImportColumns &columns);

    // ---- matching
    void LoadBookLines();
    void CarryForwardUnmatched();
    void LoadOpenItems();
    // What must be 0 for the selected items to match (indexes into BankItems and BookItems): statement
    // lines among themselves or ledger rows among themselves net to 0; one side against the other, the
    // statement's credits (money in) less its debits must equal the books' debits less their credits. The
    // match button refuses by it and the matching tab's footer shows it.
    Currency SelectedDifference(const QList<int> &bank, const QList<int> &book) const;
    // The match button over indexes into BankItems and BookItems. False when nothing was matched (the
    // reason has been told).
    bool Match(const QList<int> &bank, const QList<int> &book);
    // Ledger rows taken off the open items without a statement partner (line -99), without the test that
    // they net to zero. False when none was taken.
    bool RemoveFromList(const QList<int> &book);
    // Returns the number of pairs matched.
    int AutoReconcile();
    // The first item of the other list whose amount meets the item's; -1 when none.
    int BookItemForAmount(int bankItem) const;
    int BankItemForAmount(int bookItem) const;
    void Reconcile();
    void Refresh();
    QList<BankMatchedVoucher> MatchedVouchers(int slno);
    bool Unallocate(int slno);
    bool ResetReconciliation();
    // The open items and totals rebuilt, and the printed statement's rows: the bank open items (statement
    // lines, GRP 1 "Bank Open Items") then the book open items (GRP 2 "Book Open Items").
    void FillPrintItems();
    DataSet cdsPrintItems;

private:
    void openDetails();
    void bankChosen();
    void booksOfNewSheet();
    // The statement's closing from its opening and lines, while the sheet is edited.
    void statementClosing();
    void fillOpenItems();
    qint64 previousSheetId();
    qint64 sheetBeforeFromDate();
    int nextLineNo();
    void ensureLine99();
    void addAlloc(int slno, const BankOpenItem &book);
    bool hasAlloc(const BankOpenItem &book) const;
    void addAlloc2(int slno);
    bool releaseLinesMatchedAmongThemselves(int slno);
    void setReconciled(int slno, const QString &flag);
    void clearVoucherMarks(const QList<QPair<int, qint64>> &vouchers);
    void releaseMatchesOfLine(int slno);
    Currency readBclAtEdit_;
    bool suspendAfterPost_ = false;
    bool settingDates_ = false;
    bool computingClosing_ = false;
};
