#pragma once
// The rules of the expense sheet (code 23, TExpenseSheetForm) without its widgets: many small expenses on
// one voucher, each line an expense account paid from a cash or bank account, with an amount and an
// optional cheque, department and job. A sheet is stored as its TRANHEAD row (account "0", amount 0) and two
// TRANDET rows per line: serial 2n - 1 the expense debited (SNO 1), serial 2n the paying account credited
// (SNO 2), so it balances line by line. The lines are edited in memory; the save goes through the voucher
// save sequence (VoucherSave.h): the header row, every TRANDET row of the sheet rewritten with bound values,
// the number claimed and the log, in one transaction. Main thread only; dmAccounts must exist.

#include "VoucherSave.h"

#include "shell/core/DataChain.h"

#include <QList>
#include <QString>

struct TVoucherEntry;

class TExpenseSheetData {
public:
    TExpenseSheetData();
    ~TExpenseSheetData();
    TExpenseSheetData(const TExpenseSheetData &) = delete;
    TExpenseSheetData &operator=(const TExpenseSheetData &) = delete;

    const qint16 ATran_Code = 23;
    qint32 ATran_No = -1;  // TRAN_NO of the sheet shown, -1 when the year has none
    QString MenuCaption;   // the log's remarks

    DataChain ExpHead;  // TRANHEAD row of the sheet
    DataSet &cdsExpHead = ExpHead.cds;
    DataSet cdsExpDet{QStringLiteral("cdsExpDet")};  // the lines, in memory
    DataChain ExpList, CashBankList;                 // the accounts offered
    DataSet &qryExpList = ExpList.cds;
    DataSet &qryCashBankList = CashBankList.cds;

    // The account list of a kind for a code: the accounts under the groups CODEFIL3 lists for it, else
    // every paying (kind "H") or expense account.
    static QString ExpenseSheetLookupSQL(qint16 tranCode, const QString &kind);
    // Both lists reopened with the queries of this company.
    void OpenLists();

    void OpenExpenseSheet();
    void LoadExpenseLines();
    qint32 FirstExpenseSheetNo() const;
    qint32 LastExpenseSheetNo() const;
    qint32 PriorExpenseSheetNo() const;
    qint32 NextExpenseSheetNo() const;
    bool HasSheet() const;
    bool IsCancelled() const;
    // The header read again from the database (before an edit or a cancel).
    void RefreshHeader();

    // A new sheet: the header appended with its defaults, the lines emptied.
    void NewSheet();
    // The pending line posted (dropped when left empty), every line of a sheet kept active holding an
    // amount, the date checked, the sheet written with status "A" or "C". False when nothing was saved
    // (the reason has been shown); refusals are raised.
    bool SaveExpenseSheet(const QString &status);
    // Pending changes dropped and the sheet read again.
    void Undo();

    void cdsExpHeadNewRecord(DataSet &ds);
    void cdsExpHeadVOUCHER_DATEValidate(Field &Sender);
    void cdsExpDetNewRecord(DataSet &ds);
    void cdsExpDetBeforePost(DataSet &ds);

private:
    qint32 numberQuery(const QString &sql) const;
    void createLines();
    // The line being typed: posted through its checks, or dropped when appended and left empty.
    void settlePendingLine();
    // A line without an amount is refused by its number, the cursor on it.
    void refuseLinesWithoutAmount();
    void writeLines(DbTransaction &tr);
    // The ledger entries the save writes: the header's and two per line (the expense debited, the paying
    // account credited); none for a cancelled sheet.
    QList<TVoucherEntry> ledgerEntries();
};
