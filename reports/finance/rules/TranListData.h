#pragma once
// The transaction list: the vouchers of one transaction kind in the open year by date range or by a range
// of voucher numbers, narrowed by salesman, department, account, status and print or verification state.
// "Summary" lists one row per account entry of each voucher, "Detail" one row per voucher with its lines;
// either may carry a per-account summary of the kind's entries over the date range. Every value reaches
// the queries bound; the condition texts are fixed. Runs in the caller's (snapshot) transaction.

#include "platform/data/Currency.h"
#include "platform/db/Database.h"
#include "reports/finance/rules/LedgerData.h"

#include <QDate>
#include <QList>
#include <QString>

struct TransactionKind {
    int TRAN_CODE = 0;
    QString TRAN_ABBREV, TRAN_NAME_AC;
};

// Enabled accounting kinds with a name, but 8 and 9; a group other than ADMINISTRATOR sees only the kinds
// it may view and print (RIGHTS of package AC, form numbers above 20000000 ending in the code).
QList<TransactionKind> LoadTransactionKinds(DbTransaction &tr, const QString &groupId);

enum class TranListShow { Verified = 0, Unverified = 1, Printed = 2, NotPrinted = 3, All = 4 };
enum class TranListSort { VoucherNo = 0, VoucherDate = 1, AcCode = 2, AcName = 3 };

struct TranListOptions {
    TransactionKind kind;
    int finYrCode = 0;
    bool byVoucherNo = false;
    QDate fromDate, toDate;
    qint64 fromNo = 0, toNo = 0;
    bool detail = false;
    TranListSort sortBy = TranListSort::VoucherNo;
    bool showCancelled = false;
    TranListShow show = TranListShow::All;
    bool accountSummary = false;
    QString salesmanCode, salesmanName, deptCode, deptName, acCode, acName;  // empty: not chosen
    bool stretch = true;
    bool refAsVoucherNo = false;
};

struct TranListRow {
    int tran_code = 0;
    qint64 tran_no = 0, voucher_no = 0;
    QDate voucher_date;
    QString ref_doc_no, ac_code, ac_name, deptcode, narration, dr_cr, salesman_code, tran_status, verified,
        tran_abbrev, tran_name_ac;
    int fin_yr_code = 0, printcount = 0;
    Currency amount, dramt, cramt;
    Currency netdrcramt() const { return dramt - cramt; }
};

struct TranListSummaryRow {
    QString ac_code, ac_name, dr_cr;
    Currency amount, dramt, cramt;
};

struct TranListResult {
    QList<TranListRow> rows;   // sorted by the "Sort By" choice
    QList<TranListRow> lines;  // Detail: the lines of each listed voucher
    QList<TranListSummaryRow> summary;
    QString title, caption;
    bool totalsShown = true;
};

extern const QString TranListDatesMessage;    // "Select both dates to continue."
extern const QString TranListNumbersMessage;  // "Select both voucher numbers to continue."
extern const QString TranListNoRecordsMessage;

// The refusal of the selection, or empty when it may run.
QString CheckTranListSelection(const TranListOptions &o);
TranListResult BuildTranList(DbTransaction &tr, const TranListOptions &o);
// The same in a snapshot of its own on the accounts connection.
TranListResult ReadTranList(const TranListOptions &o);

// The dialog's lists: the kinds of the group, salesmen, departments and every account, each by name.
struct TranListChoices {
    QList<TransactionKind> kinds;
    QList<CodeName> salesmen, depts, accounts;
};
TranListChoices ReadTranListChoices(const QString &groupId);

// The pipelines of the layouts TransSummReport and TransDetReport.
QStringList TranListFields();
QStringList TranListSummaryFields();
QVariantList TranListValues(const TranListRow &r);
