#pragma once
// The rebuilds of derived data from the documents: account balances and open items, the stock ledger and
// the stock columns, cost-of-sales postings, opening stock, order and reserved quantities, assembly costs.
// Each runs one stored procedure of the company database in a transaction of its own that reserves the
// tables the procedure rewrites for protected write: the start waits (StepLockWaitSec()) for saves already
// writing them, and saves that come later wait until the rebuild has committed. The triggers stay on
// throughout, so the rebuilt figures are the ones the triggers keep.

#include "platform/db/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace rebuild {

// Account balances of every year and, with verifyAllocations, every open item (PROC_ACBALANCE_UPDATE).
void AccountBalances(DbConnection &db, bool verifyAllocations = true);
// Selectivity of every index (REINDEX).
void Reindex(DbConnection &db);

// The stock ledger of the days from..to posted again from the documents (PROC_RECALCSTOCK); a range whose
// end precedes its start does nothing.
void RecalcStock(DbConnection &db, const QDate &from, const QDate &to);
// The cost-of-sales lines of one day's invoices posted again (PROC_UPDATE_COS).
void UpdateCos(DbConnection &db, const QDate &day);
// The opening stock rebuilt from the products' opening quantities (PROC_INSERTOPENING).
void InsertOpeningStock(DbConnection &db);
void RecalcProducts(DbConnection &db);      // PROC_RECALC_PRODUCT
void RecalcOnOrder(DbConnection &db);       // PROC_RECALC_ONORDER
void RecalcReserved(DbConnection &db);      // PROC_RECALC_RESERVED
void RecalcIssuedQty(DbConnection &db);     // PROC_RECALC_SO_ISSUEDQTY
void UpdateAssemblyCost(DbConnection &db);  // PROC_UPDATE_ASSEMBLY_COST

// The "IVB" row of the transaction log for a finished inventory rebuild, in a transaction of its own;
// false when it could not be written.
bool LogInventoryRebuild(DbConnection &db);

// A maintenance step (a rebuild, a recalculation, the year end) waits this long (seconds, 10; tests shorten
// it) for rows or tables others are writing, then gives up with CompanyInUseMessage
// (shell/core/Connections.h), rather than holding the screen for as long as their work takes.
int &StepLockWaitSec();
// The options of a step's writing transaction: read committed, waiting StepLockWaitSec().
DbTransactionOptions StepWriting();
// A step's failure as the user is told it: what others hold (a lock wait run out, a conflict, a deadlock)
// names the signed-in company and what to do; any other failure as exceptionText words it.
QString StepFailureText(const std::exception &error);

// A rebuild run as a list of steps. Each step builds on the figures the earlier ones wrote, so the first
// step that fails ends the run: the steps after it do not run, and the run did not finish.
class StepRun {
public:
    // Runs work unless an earlier step failed; false when it did not run or raised. The error's text is
    // kept as StepFailureText words it.
    bool run(const QString &step, const std::function<void()> &work);
    bool failed() const { return failed_; }
    const QString &failedStep() const { return failedStep_; }
    const QString &failure() const { return failure_; }
    // "<step> failed: <message>", the step's name without its trailing dots; empty when nothing failed.
    QString failureText() const;

private:
    bool failed_ = false;
    QString failedStep_, failure_;
};

// One financial year and its periods as the inventory rebuild lists them.
struct RebuildPeriod {
    int period = 0;
    QDate start, end;
    bool closed = false;
};
struct RebuildYear {
    int code = 0;
    QString text;  // "Jan 2025 - Dec 2025"
    QList<RebuildPeriod> periods;
};
// The open financial years (STATUS "O") with their periods, in code and period order.
QList<RebuildYear> OpenYears(DbConnection &db);
// "Jan 2025 - Dec 2025": the fixed English month names.
QString YearText(int startMonth, int startYear, int endMonth, int endYear);
QString MonthName(int month);  // "Jan" .. "Dec"

}  // namespace rebuild
