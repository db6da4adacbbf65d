#pragma once
// The trial balance: one row per account of the four-level chart with its opening balance (one side),
// the gross debits and credits of a date range and the closing balance, built from the balance core in
// the caller's (snapshot) transaction and printed through the layout the screen carries (tbReport over
// tbPipeline, TrialBalancePrint.h). Amounts are base currency in 4-decimal fixed point, the sums rounded
// to 3 decimals.

#include "platform/data/Currency.h"
#include "platform/report/ReportChoice.h"
#include "reports/finance/rules/BalanceCore.h"

#include <QList>
#include <QString>

#include <optional>

struct TrialBalanceRow {
    QString L1_CODE, L1_NAME, L2_CODE, L2_NAME, L3_CODE, L3_NAME, AC_CODE, AC_NAME, SUB_GROUP_TYPE;
    Currency OP_DEBIT, OP_CREDIT, CUR_DEBIT, CUR_CREDIT;
    Currency closing() const;  // OP_DEBIT - OP_CREDIT + CUR_DEBIT - CUR_CREDIT, 3 decimals
    Currency CL_DEBIT() const;
    Currency CL_CREDIT() const;
    bool isZero() const;
};

enum class TbType { Detailed, Summary };
enum class TbColumns { All, Opening, Current, Closing };

struct TrialBalanceOptions {
    QDate fromDate, toDate;
    TbType type = TbType::Detailed;
    TbColumns columns = TbColumns::All;
    bool suppressZero = true;
    bool suppressRecPay = false;
    bool inventoryPostsToAccounts = true;  // false: periodic stock valued by PROC_STOCKVALUE_EX
    ReportChoice output = ReportChoice::Screen;
    bool saveReport = false;  // PDF into the output folder, whatever the output
};

extern const QString TbMissingAccountsMessage;
extern const QString TbFromDateMessage;

struct TrialBalanceResult {
    QList<TrialBalanceRow> rows;     // all rows, in L1, L2, L3, account order
    QList<TrialBalanceRow> visible;  // after "Suppress Zero Accounts"
    Currency totalOpDebit, totalOpCredit, totalCurDebit, totalCurCredit, totalClDebit, totalClCredit;
};

// Builds the rows (raises DbError). Requires complete default accounts.
TrialBalanceResult BuildTrialBalance(DbTransaction &tr, const FinYearContext &year,
                                     const TrialBalanceOptions &o);

// The pipeline the layout reads; its owner keeps it as long as the report.
QStringList TrialBalancePipelineFields();

// In a snapshot of its own on the accounts connection; nothing when the default accounts (retained
// earnings, sales and purchase discounts) are incomplete.
std::optional<TrialBalanceResult> ReadTrialBalance(const FinYearContext &year, const TrialBalanceOptions &o);
