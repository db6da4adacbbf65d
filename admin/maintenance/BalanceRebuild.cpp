/*
 * Runs the stored procedures that rebuild derived figures and reads the open years a rebuild can
 * be chosen for. The rebuilds that rewrite table rows go through runReserved, which names their
 * tables before the transaction begins; Reindex opens a plain one. Both take their options from
 * StepWriting, so the shared wait behind StepLockWaitSec governs how long they stand in line. The
 * procedures' errors pass through to the caller, and StepRun catches them when the calls are run
 * as its steps, keeping the first one as user text.
 */
#include "admin/maintenance/BalanceRebuild.h"

#include "platform/data/ExceptionText.h"
#include "platform/db/Reserving.h"
#include "shell/core/Connections.h"
#include "shell/core/TransLog.h"

#include <algorithm>

namespace rebuild {

namespace {

// What each procedure rewrites, directly or through the triggers it fires.
const QStringList kLedger = {QStringLiteral("ACBALANCE_PART"), QStringLiteral("UNALLOC"),
                             QStringLiteral("BILLALLO"), QStringLiteral("TRANHEAD"),
                             QStringLiteral("TRANDET")};
// Shares TRANHEAD, TRANDET, ACBALANCE_PART and UNALLOC with kLedger, so a stock rebuild and an
// account rebuild wait for one another instead of running side by side.
const QStringList kStock = {
    QStringLiteral("I_TRANSPROD"),    QStringLiteral("I_PRODLOC"), QStringLiteral("I_PRODUCT"),
    QStringLiteral("I_SETTINGS"),     QStringLiteral("TRANHEAD"),  QStringLiteral("TRANDET"),
    QStringLiteral("ACBALANCE_PART"), QStringLiteral("UNALLOC"),   QStringLiteral("TRANCTRL")};

void runReserved(DbConnection &db, const QString &sql, const QStringList &tables,
                 const QVariantHash &params = {}) {
    // Must exist before the transaction does, since Firebird takes table reservations at
    // transaction start; it stays in scope until RunInTransaction has returned.
    const DbReserving reserve(tables);
    RunInTransaction(db, StepWriting(), [&](DbTransaction &tr) {
        DbStatement st(tr, sql);
        for (auto it = params.begin(); it != params.end(); ++it) st.setParam(it.key(), it.value());
        st.execute();
    });
}

}  // namespace

// Hands out a reference to the one stored value, so an assignment through it changes the wait of
// later StepWriting calls.
int &StepLockWaitSec() {
    static int seconds = 10;
    return seconds;
}

DbTransactionOptions StepWriting() {
    DbTransactionOptions options;
    // A setting of 0 or -5 still gives a wait of 1 second.
    options.lockTimeoutSec = std::max(1, StepLockWaitSec());
    return options;
}

QString StepFailureText(const std::exception &error) {
    // The pointer form of the cast gives null for an error from elsewhere, which then falls
    // through to exceptionText instead of raising again.
    const auto *db = dynamic_cast<const DbError *>(&error);
    if (db && db->isUpdateConflict())
        return CompanyInUseMessage(CurrentCompanyName());
    return exceptionText(error);
}

void AccountBalances(DbConnection &db, bool verifyAllocations) {
    runReserved(db, QStringLiteral("EXECUTE PROCEDURE PROC_ACBALANCE_UPDATE(:V)"), kLedger,
                {{QStringLiteral("V"), verifyAllocations ? QStringLiteral("Y") : QStringLiteral("N")}});
}

// Reserves no tables, because recomputing index selectivity rewrites no rows of theirs.
void Reindex(DbConnection &db) {
    RunInTransaction(db, StepWriting(), [](DbTransaction &tr) {
        DbStatement(tr, QStringLiteral("EXECUTE PROCEDURE REINDEX")).execute();
    });
}

void RecalcStock(DbConnection &db, const QDate &from, const QDate &to) {
    // An invalid date at either end also ends the call quietly. Equal dates pass, so from = to
    // recalculates that single day.
    if (!from.isValid() || !to.isValid() || to < from)
        return;
    runReserved(db, QStringLiteral("EXECUTE PROCEDURE PROC_RECALCSTOCK(:F, :T)"), kStock,
                {{QStringLiteral("F"), from}, {QStringLiteral("T"), to}});
}

void UpdateCos(DbConnection &db, const QDate &day) {
    runReserved(db, QStringLiteral("EXECUTE PROCEDURE PROC_UPDATE_COS(:D)"),
                {QStringLiteral("I_INVDET"), QStringLiteral("TRANDET"), QStringLiteral("ACBALANCE_PART"),
                 QStringLiteral("UNALLOC")},
                {{QStringLiteral("D"), day}});
}

void InsertOpeningStock(DbConnection &db) {
    runReserved(db, QStringLiteral("EXECUTE PROCEDURE PROC_INSERTOPENING"), kStock);
}

void RecalcProducts(DbConnection &db) {
    runReserved(db, QStringLiteral("EXECUTE PROCEDURE PROC_RECALC_PRODUCT"),
                {QStringLiteral("I_PRODLOC"), QStringLiteral("I_PRODUCT")});
}

void RecalcOnOrder(DbConnection &db) {
    runReserved(db, QStringLiteral("EXECUTE PROCEDURE PROC_RECALC_ONORDER"), {QStringLiteral("I_PRODUCT")});
}

void RecalcReserved(DbConnection &db) {
    runReserved(db, QStringLiteral("EXECUTE PROCEDURE PROC_RECALC_RESERVED"), {QStringLiteral("I_PRODUCT")});
}

void RecalcIssuedQty(DbConnection &db) {
    runReserved(db, QStringLiteral("EXECUTE PROCEDURE PROC_RECALC_SO_ISSUEDQTY"),
                {QStringLiteral("I_QUOTEDET"), QStringLiteral("I_QUOTEMAS")});
}

void UpdateAssemblyCost(DbConnection &db) {
    runReserved(db, QStringLiteral("EXECUTE PROCEDURE PROC_UPDATE_ASSEMBLY_COST"),
                {QStringLiteral("I_PRODASM"), QStringLiteral("I_PRODUCT")});
}

// A skipped step returns false just as a failed one does, but leaves failedStep_ and failure_
// alone, so they go on naming the step that broke the run.
bool StepRun::run(const QString &step, const std::function<void()> &work) {
    if (failed_)
        return false;
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        failure_ = StepFailureText(e);
    }
    // Reached only from the catch, as success has already returned.
    failed_ = true;
    failedStep_ = step;
    return false;
}

QString StepRun::failureText() const {
    if (!failed_)
        return {};
    // Trimmed before and after the dots are cut: "Stock ledger ..." loses its dots, then the space
    // before them, and reads "Stock ledger failed: ...".
    QString name = failedStep_.trimmed();
    while (name.endsWith(QLatin1Char('.'))) name.chop(1);
    // Both texts go in with one arg call, so a "%1" inside the error message is not taken for a
    // placeholder.
    return QStringLiteral("%1 failed: %2").arg(name.trimmed(), failure_);
}

QString MonthName(int month) {
    static const char *names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Months count from 1, so 1 gives "Jan"; 0 or 13 gives an empty string instead of reading
    // outside the array.
    return month >= 1 && month <= 12 ? QLatin1String(names[month - 1]) : QString();
}

QString YearText(int startMonth, int startYear, int endMonth, int endYear) {
    return QStringLiteral("%1 %2 - %3 %4")
        .arg(MonthName(startMonth))
        .arg(startYear)
        .arg(MonthName(endMonth))
        .arg(endYear);
}

QList<RebuildYear> OpenYears(DbConnection &db) {
    // Both queries read the same snapshot, so the periods belong to the years as listed even if
    // someone closes a year meanwhile.
    return RunInTransaction(db, {DbIsolation::Snapshot, true}, [](DbTransaction &tr) {
        QList<RebuildYear> years;
        DbStatement y(tr, QStringLiteral(
                              "SELECT FIN_YR_CODE, START_MONTH, START_YEAR, END_MONTH, END_YEAR FROM FINYEAR "
                              "WHERE STATUS = 'O' ORDER BY FIN_YR_CODE"));
        y.execute();
        while (y.next()) {
            RebuildYear year;
            year.code = y.value(0).toInt();
            year.text =
                YearText(y.value(1).toInt(), y.value(2).toInt(), y.value(3).toInt(), y.value(4).toInt());
            years << year;
        }
        // Prepared once and executed again for each year with a new :Y.
        DbStatement p(
            tr,
            QStringLiteral("SELECT PERIOD, START_DATE, END_DATE, CLOSED FROM PERIODS WHERE FIN_YR_CODE = :Y "
                           "ORDER BY PERIOD"));
        // By reference, so that the periods are added to the years in the list and not to copies.
        for (RebuildYear &year : years) {
            p.setParam(QStringLiteral("Y"), year.code);
            p.execute();
            while (p.next())
                year.periods << RebuildPeriod{p.value(0).toInt(), p.value(1).toDateTime().date(),
                                              p.value(2).toDateTime().date(), p.value(3).toInt() == 1};
        }
        return years;
    });
}

bool LogInventoryRebuild(DbConnection &db) {
    try {
        return WriteSystemLogEntry(db, -3, QStringLiteral("IVB"),
                                   QStringLiteral("Inventory Balance Updation"));
    } catch (const std::exception &) {
        // The rebuild has already committed by now, so a log row that cannot be written is
        // reported as false and not raised as if the rebuild had failed.
        return false;
    }
}

}  // namespace rebuild
