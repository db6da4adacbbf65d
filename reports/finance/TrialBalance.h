#pragma once
// The trial balance: one row per account of the four-level chart with its opening balance (one side),
// the gross debits and credits of a date range and the closing balance, built from the balance core and
// printed through the layout the screen carries. RunTrialBalance never prints after a database error:
// the error is shown with the standard message dialog and nothing is output.

#include "reports/finance/FinRptContext.h"

#include <QList>
#include <QString>

class Report;

struct TrialBalanceRow {
    QString L1_CODE, L1_NAME, L2_CODE, L2_NAME, L3_CODE, L3_NAME, AC_CODE, AC_NAME, SUB_GROUP_TYPE;
    double OP_DEBIT = 0, OP_CREDIT = 0, CUR_DEBIT = 0, CUR_CREDIT = 0;
    double closing() const;  // OP_DEBIT - OP_CREDIT + CUR_DEBIT - CUR_CREDIT, 3 decimals
    double CL_DEBIT() const { return closing() >= 0 ? closing() : 0; }
    double CL_CREDIT() const { return closing() < 0 ? -closing() : 0; }
    bool isZero() const { return OP_DEBIT == 0 && OP_CREDIT == 0 && CUR_DEBIT == 0 && CUR_CREDIT == 0; }
};

enum class TbType { Detailed, Summary };
enum class TbColumns { All, Opening, Current, Closing };

struct TrialBalanceOptions {
    QDate fromDate, toDate;
    TbType type = TbType::Detailed;
    TbColumns columns = TbColumns::All;
    bool suppressZero = true;
    bool suppressRecPay = false;
    bool inventoryPostsToAccounts = true;       // false: periodic stock valued by PROC_STOCKVALUE_EX
    QString output = QStringLiteral("Screen");  // "Screen", "Printer", "Excel"
    bool saveReport = false;                    // PDF into the output folder
};

extern const QString TbMissingAccountsMessage;
extern const QString TbFromDateMessage;

struct TrialBalanceResult {
    QList<TrialBalanceRow> rows;  // all rows, in L1, L2, L3, account order
    QList<TrialBalanceRow> visibleRows() const { return visible; }
    QList<TrialBalanceRow> visible;  // after "Suppress Zero Accounts"
    double totalOpDebit = 0, totalOpCredit = 0, totalCurDebit = 0, totalCurCredit = 0;
    double totalClDebit = 0, totalClCredit = 0;
};

// Builds the rows (raises DbError). Requires complete default accounts.
TrialBalanceResult BuildTrialBalance(DbTransaction &tr, const FinRptContext &ctx,
                                     const TrialBalanceOptions &o);

// Loads the carried layout, fills it from the result and sets texts, columns and device.
void PrepareTrialBalanceReport(Report &report, class MemoryPipeline &pipeline, const TrialBalanceResult &r,
                               const FinRptContext &ctx, const TrialBalanceOptions &o);

// The Generate button: checks, builds in a snapshot, outputs. Returns true when a report was output;
// messages (missing accounts, a database error) go through MessageDlg and output nothing. A file output
// goes to fileOpenFolder + "/Trial Balance" (".pdf" or ".xlsx"); the path is returned in outputFile.
bool RunTrialBalance(const FinRptContext &ctx, const TrialBalanceOptions &o, QString *outputFile = nullptr);

// "Date cannot be less than financial year start date!" when from is before the year start.
bool TrialBalanceFromDateValid(const FinRptContext &ctx, const QDate &from);
