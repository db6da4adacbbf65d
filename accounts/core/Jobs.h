#pragma once
// Jobs (JOB_DEPT) and what hangs off a job: its cost centres, variations, retentions, bill of quantities
// and yearly figures (the job costing screen), its budget per account against the ledger's actuals (the
// job-by-department screen), the department's job counter and the numbered job series. TJobData holds
// the datasets of one screen and their rules; a save writes the job and its details in one transaction,
// the department counter claimed inside it. No windows; main thread only; dmAccounts must exist.

#include "platform/data/Currency.h"
#include "shell/core/DataChain.h"

#include <QString>

class DbTransaction;

extern const QString JobMaxNoMessage;  // "Max. Job No allowed is 999999, reset Job No"
extern const QString JobInUseMessage;  // "Cannot Delete! \rAlready some transaction exists."

// The department's next job number: the counter + 1 padded to six digits between PREFIX and SUFFIX
// ("J" 41 "/A" gives "J000042/A"). Empty for an unknown department, and with a warning when the counter
// is at 999999. With claim set the counter is stored in tr (tr is required then).
QString NextDepartmentJobNo(DbTransaction &tr, const QString &deptCode, bool claim);
// The job number typed with its series: a number ending in "-" gets the next number of that prefix (four
// digits the first time; a number whose rest is no number is kept after the prefix); any other text
// stays as typed. The prefix is bound, its wildcards escaped.
QString JobNoWithSeries(DbTransaction &tr, const QString &typed);
// Totals over all years of the job's payment applications, and of its lines on active receipts.
Currency JobPaymtAppAmount(DbTransaction &tr, const QString &jobNo);
Currency JobReceiptAmount(DbTransaction &tr, const QString &jobNo);
// The job details report, one row per budget row of the job (JOB) in its department (DEPT) by account:
// JOB_NO, JOB_DESCRIPTION, JOB_DATE, STARTDATE, COMPLETIONDATE, CLIENT (the customer account's name),
// SALESMAN_NAME, CONTRACTAMT, ACCODE, AC_NAME, BUDGETAMT, VARIANCEAMT (the actuals), VARIANCE (budgeted less
// actuals), STATUS_TEXT ("Open" or "Closed").
extern const QString JobDetailsQuery;
// The jobs the job costing screen's Find lists (key job_no): number, department, date, description, client
// and contract code, by number.
extern const QString JobFindQuery;

class TJobData {
public:
    enum class Kind { Costing, ByDepartment };
    explicit TJobData(Kind kind);
    TJobData(const TJobData &) = delete;
    TJobData &operator=(const TJobData &) = delete;

    DataChain JobDept;  // every job, by department and number; calculated revContAmt, revEstAmt or
                        // totalcost, profit
    DataChain JobCC, JobVar, JobRetention, JobBOQ, JobTrans;  // of the current job (costing)
    DataChain JobBudget;                                      // of the current job (by department)
    DataChain CCentreL, EngineerL, ConsultantL, DeptL, CustomerL, SalesmanL, PlAccountsL, AccountsL, FinYearL;
    DataSet &cdsJobDept = JobDept.cds;

    void Open();
    void Close();
    // The details of a costing job in the order they are written, then the job itself.
    QList<DataSet *> CostingDetails();
    // The job costing screen's checks, one message per line; empty when the job can be saved.
    QString MissingCostingFields();
    QString MissingDepartmentFields();
    // Writes the job and its details in one transaction; with automatic numbers a new job takes the
    // department's next number, claimed in the same transaction. Raises EMvException "Error: " + the
    // server's message when refused, and puts the datasets back as they were.
    void Save();
    void Undo();
    // Deletes the job with its details; a job carried by a voucher line is refused and nothing removed.
    void Delete();
    // The budget rows' actuals from the active voucher lines of the job: credits less debits per account;
    // rows missing for an account are appended.
    void RecalculateJobActuals();
    // The actuals recalculated and the budget's changes written, for a job that is not being edited.
    void ApplyBudget();
    // The payment applications or the receipts of the job into the focused yearly row.
    void FillPaymtAppAmount();
    void FillReceivedAmount();
    // The department's number previewed (automatic numbers, a new job).
    void PreviewJobNo();
    // The new job's number completed from its series when it was typed ending in "-".
    void CompleteJobNoSeries();

private:
    void attachDetail(DataChain &chain, const char *serialField, const char *totalField = nullptr,
                      const char *sumField = nullptr, const char *sumField2 = nullptr,
                      const char *total2 = nullptr);
    Kind kind_;
    qint16 nextSerial_ = 1;  // the serial of the detail row being inserted, shared by every detail list
};
