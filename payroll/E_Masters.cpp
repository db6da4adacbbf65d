/*
 * Loads, edits and saves the payroll lookup tables and the settings, holidays and working days.
 * The constructor binds a query to each data chain, and initRules then attaches the handlers that
 * give new rows their keys and defaults, refuse deletes of rows still in use and keep a site's job
 * list in step. The save methods check the current row, then go through PostAndWrite to
 * WriteTogether, which puts all pending changes into one transaction. Most of them then reread the
 * list and find the saved row again by its key. Job assignments bypass this path and run their own
 * update statements.
 */
#include "E_Masters.h"

#include "E_Common.h"
#include "platform/data/Field.h"
#include "platform/data/Provider.h"
#include "shell/core/Errors.h"
#include "shell/core/Numbering.h"
#include "shell/core/SessionState.h"

#include <utility>

namespace {

const QString kPositions = QStringLiteral("select * from E_POSITIONS");
// MovePayment relies on this order, since it treats the neighbouring row as the neighbour in
// DISPLAY_ORDER. PAYMENTID settles equal orders.
const QString kPayments = QStringLiteral("select * from E_PAYMENTS order by DISPLAY_ORDER, PAYMENTID");
// An account is offered when its top group has PL_BS 'P' with DR_CR 'D', or PL_BS 'B' with either
// DR_CR. The inner joins drop an account whose chain of three parents is incomplete.
const QString kPaymentAccounts = QStringLiteral(
    "select m.AC_CODE, m.AC_NAME from ACMASTER m join ACLEVEL3 l3 on l3.L3_CODE = m.PARENT_CODE "
    "join ACLEVEL2 l2 on l2.L2_CODE = l3.PARENT_CODE join ACLEVE1 l1 on l1.L1_CODE = l2.PARENT_CODE "
    "where (l1.PL_BS = 'P' and l1.DR_CR = 'D') or l1.PL_BS = 'B' order by m.AC_NAME");
const QString kWorkLocations = QStringLiteral("select * from E_WORKLOCATION order by LOC_NAME");
const QString kWorkSites = QStringLiteral("select * from E_WORKSITE order by SITE_NAME");
const QString kSiteJobs = QStringLiteral(
    "select JOB_NO, JOB_DESCRIPTION, DEPTCODE, SITE_ID from JOB_DEPT where SITE_ID = :SITE_ID order by "
    "JOB_NO");
const QString kLeaveKinds = QStringLiteral("select * from E_LEAVEMAS order by LEAVE_NAME");
const QString kDocumentKinds = QStringLiteral("select * from E_DOCUMENTS order by DOC_NAME");
const QString kSettings = QStringLiteral("select * from E_SETTINGS");
const QString kWorkDays = QStringLiteral("select * from E_WORKDAYS order by DAYID");
// Both bounds are inclusive, so a holiday on the first or last day of the year is listed.
const QString kHolidays = QStringLiteral(
    "select * from E_HOLIDAY where HOLIDAY_DATE between :START_DATE and :END_DATE order by HOLIDAY_DATE");
const QString kPayItemsL =
    QStringLiteral("select PAYMENTID, PAYMENTDESC from E_PAYMENTS order by PAYMENTDESC");
// A pay item named by an employee, a month's entries or a payslip line (their lists drop a missing item).
const QString kPaymentInUse = QStringLiteral(
    "select (select count(*) from E_EMPPAY where PAYMENTID = :K) + (select count(*) from E_PAYTRANS where "
    "PAYMENTID = :K) + (select count(*) from E_PAYSLIP where PAYMENTID = :K) from RDB$DATABASE");
const QString kFirstSalaryAccount = QStringLiteral("select first 1 SALARY_AC_CODE from E_SETTINGS");
// A job number can stand in several rows, one per DEPTCODE, and only the row with the lowest
// DEPTCODE gets the site. For a job under departments 2 and 5, the row of 2 changes and that of 5
// keeps its SITE_ID. A row holds one site, so assigning it again moves it.
const QString kAssignJob = QStringLiteral(
    "update JOB_DEPT set SITE_ID = :S where JOB_NO = :J and DEPTCODE = (select first 1 DEPTCODE from "
    "JOB_DEPT "
    "where JOB_NO = :J order by DEPTCODE)");
const QString kRemoveJob =
    QStringLiteral("update JOB_DEPT set SITE_ID = null where JOB_NO = :J and DEPTCODE = :D");

// A value made only of spaces counts as blank, and so does a null, which reads as an empty string.
bool blank(DataSet &ds, const char *field) {
    return F(ds, field).AsString().trimmed().isEmpty();
}

// Takes the key in a transaction of its own that commits at once, before the new row is saved. A
// row abandoned afterwards leaves its number unused, so keys may have gaps.
qint32 nextKey(DataChain &chain, const char *generator) {
    chain.ResolveConnection();
    DbTransaction tr(*chain.sds.Connection());
    const qint32 key = GetGeneratorNext(tr, QLatin1String(generator));
    tr.commit();
    return key;
}

// Refuses a delete while rows of another table still name the key.
void refuseInUse(DataChain &chain, const QString &sql, const QVariant &key) {
    // The statement must take its key as :K and return one total in its first column. Throwing
    // from a BeforeDelete handler is what stops the delete.
    chain.ResolveConnection();
    DbTransaction tr(*chain.sds.Connection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, sql);
    st.setParam(QStringLiteral("K"), key);
    st.execute();
    if (st.next() && st.value(0).toLongLong() > 0)
        throw InitError(InUseDeleteMessage);
}

// Runs one statement in its own transaction, outside the data sets' pending changes. An open data
// set does not show the result until it is reopened, which is why both callers end with
// ReopenSiteJobs.
void writeAt(DataChain &chain, const QString &sql, const QVariantHash &params) {
    chain.ResolveConnection();
    DbTransaction tr(*chain.sds.Connection());
    DbStatement st(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it) st.setParam(it.key(), it.value());
    st.execute();
    tr.commit();
}

void reopen(DataSet &ds) {
    if (ds.Active())
        ds.Close();
    ds.Open();
}

}  // namespace

// Gives an empty string both when there is no settings row and when its account is null, so
// callers need only one test.
QString DefaultSalaryAccount(DbTransaction &tr) {
    DbStatement st(tr, kFirstSalaryAccount);
    st.execute();
    return st.next() ? st.value(0).toString() : QString();
}

// Posts and writes the changes of several data sets so that all commit or none do. Closed data
// sets and those without changes are skipped. List each data set once: a second entry would save
// the temporary error handler as if it were the original and put it back at the end.
void WriteTogether(const QList<DataSet *> &dataSets, const QString &refusalMessage) {
    QList<DataSet *> pending;
    for (DataSet *ds : dataSets) {
        if (!ds->Active())
            continue;
        // A row still being edited must be posted first, otherwise its values would be missing
        // from the pending changes counted next.
        if (ds->IsEditing())
            ds->Post();
        if (ds->ChangeCount() > 0)
            pending << ds;
    }
    if (pending.isEmpty())
        return;
    QString refusal;
    std::vector<decltype(DataSet::OnReconcileError)> saved;
    for (DataSet *ds : pending) {
        saved.push_back(ds->OnReconcileError);
        // Only the first refusal is kept for the message; later ones do not overwrite it. The
        // handler refers to a local variable, so it must not stay attached after this method ends.
        ds->OnReconcileError = [&refusal](DataSet &, const ReconcileError &e, UpdateKind, ReconcileAction &) {
            if (refusal.isEmpty())
                refusal = e.message;
        };
    }
    const auto restore = [&] {
        for (qsizetype i = 0; i < pending.size(); ++i) pending[i]->OnReconcileError = saved[size_t(i)];
    };
    try {
        // The first pending data set chooses the connection for the whole batch, so the data sets
        // passed together must belong to the same database. AcctDataConnection steps in when the
        // query has no connection yet.
        DbConnection *connection = pending.first()->GetProvider()->Query()->Connection();
        DbTransaction tr(connection ? *connection : AcctDataConnection());
        UpdateBatch batch(tr);
        for (DataSet *ds : pending) batch.Apply(*ds, -1);
        // One refused row undoes the whole batch. If the settings row is accepted but a holiday is
        // refused, neither is stored.
        if (batch.ErrorCount() == 0)
            batch.Commit();
        else
            batch.Rollback();
    } catch (...) {
        // The original handlers must be put back on this path too, before the exception leaves and
        // the message variable they refer to is gone.
        restore();
        throw;
    }
    restore();
    // The refusal is raised only now, after the rollback and with the handlers restored, so the
    // caller can correct the data and save again.
    if (!refusal.isEmpty())
        throw EMvException(refusalMessage.isEmpty() ? QStringLiteral("Error: ") + refusal : refusalMessage);
}

void PostAndWrite(DataSet &ds) {
    WriteTogether({&ds});
}

// WorkLocations and SiteLocationsL run the same query but hold separate rows and positions, so a
// change saved through the first shows in the second only after a reopen. With WhereKeyOnly an
// update finds its row by key alone, while WhereAll also compares the old values. The handlers are
// attached last, when all the chains exist.
TE_MastersData::TE_MastersData()
    : Positions(QStringLiteral("Positions"), kPositions, UpdateMode::WhereKeyOnly),
      Payments(QStringLiteral("Payments"), kPayments, UpdateMode::WhereKeyOnly),
      PaymentAccounts(QStringLiteral("PaymentAccounts"), kPaymentAccounts),
      WorkLocations(QStringLiteral("WorkLocations"), kWorkLocations, UpdateMode::WhereKeyOnly,
                    DataChain::On::Direct),
      WorkSites(QStringLiteral("WorkSites"), kWorkSites, UpdateMode::WhereKeyOnly, DataChain::On::Direct),
      SiteLocationsL(QStringLiteral("SiteLocationsL"), kWorkLocations, UpdateMode::WhereAll,
                     DataChain::On::Direct),
      SiteJobs(QStringLiteral("SiteJobs"), kSiteJobs, UpdateMode::WhereKeyOnly, DataChain::On::Direct),
      LeaveKinds(QStringLiteral("LeaveKinds"), kLeaveKinds, UpdateMode::WhereKeyOnly, DataChain::On::Direct),
      DocumentKinds(QStringLiteral("DocumentKinds"), kDocumentKinds, UpdateMode::WhereKeyOnly),
      Settings(QStringLiteral("Settings"), kSettings, UpdateMode::WhereAll, DataChain::On::Direct),
      WorkDays(QStringLiteral("WorkDays"), kWorkDays, UpdateMode::WhereKeyOnly, DataChain::On::Direct),
      Holidays(QStringLiteral("Holidays"), kHolidays, UpdateMode::WhereKeyOnly, DataChain::On::Direct),
      SettingsPayItemsL(QStringLiteral("SettingsPayItemsL"), kPayItemsL) {
    initRules();
}

// The left join keeps jobs that have no site yet; their SITE_NAME is null.
const QString TE_MastersData::JobSearchSql = QStringLiteral(
    "select j.JOB_NO, j.JOB_DESCRIPTION, j.DEPTCODE, s.SITE_NAME from JOB_DEPT j "
    "left join E_WORKSITE s on s.SITE_ID = j.SITE_ID order by j.JOB_NO");

// Attaches the handlers, which use the data sets of this object. Holidays are left out of the
// immediate write after a delete: a deleted holiday stays pending until SaveSettings stores it or
// UndoSettings brings it back.
void TE_MastersData::initRules() {
    cdsPositions.OnNewRecord = [this](DataSet &ds) {
        F(ds, "POSITIONID").SetAsInteger(nextKey(Positions, "E_POSITIONKEY"));
    };
    cdsPositions.BeforeDelete = [this](DataSet &ds) {
        refuseInUse(Positions, QStringLiteral("select count(*) from E_EMPMAS where POSITIONID = :K"),
                    F(ds, "POSITIONID").Value());
    };

    cdsPayments.OnNewRecord = [this](DataSet &ds) {
        const qint32 id = nextKey(Payments, "E_PAYMENTKEY");
        F(ds, "PAYMENTID").SetAsInteger(id);
        F(ds, "PAYTYPE").SetAsString(QStringLiteral("1"));
        F(ds, "BASICPAY").SetAsInteger(0);
        // The key doubles as the first display order: item 12 starts at order 12. MovePayment only
        // exchanges existing orders, so a new item with the highest key sorts last.
        F(ds, "DISPLAY_ORDER").SetAsInteger(id);
        DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
        const QString account = DefaultSalaryAccount(tr);
        // With no default account, AC_CODE is left unset rather than filled with an empty string.
        if (!account.isEmpty())
            F(ds, "AC_CODE").SetAsString(account);
    };
    cdsPayments.BeforeDelete = [this](DataSet &ds) {
        refuseInUse(Payments, kPaymentInUse, F(ds, "PAYMENTID").Value());
    };

    fdqWorkLocations.OnNewRecord = [this](DataSet &ds) {
        F(ds, "LOC_ID").SetAsInteger(nextKey(WorkLocations, "E_LOC_ID"));
        F(ds, "ISACTIVE").SetAsInteger(1);
    };
    fdqWorkSites.OnNewRecord = [this](DataSet &ds) {
        F(ds, "SITE_ID").SetAsInteger(nextKey(WorkSites, "E_SITE_ID"));
        F(ds, "ISACTIVE").SetAsInteger(1);
    };
    // Both events are needed: one follows a move to another site, the other fills the job list
    // when the sites are first opened.
    fdqWorkSites.AfterScroll = [this](DataSet &) { ReopenSiteJobs(); };
    fdqWorkSites.AfterOpen = [this](DataSet &) { ReopenSiteJobs(); };

    fdqLeaveKinds.OnNewRecord = [this](DataSet &ds) {
        F(ds, "LEAVE_ID").SetAsInteger(nextKey(LeaveKinds, "E_LEAVE_ID"));
        F(ds, "PAID_LEAVE").SetAsInteger(0);
    };

    cdsDocumentKinds.BeforeDelete = [this](DataSet &ds) {
        refuseInUse(DocumentKinds, QStringLiteral("select count(*) from E_EMPDOCS where DOC_CODE = :K"),
                    F(ds, "DOC_CODE").Value());
    };
    // A master's delete is written at once.
    for (DataSet *ds : {&cdsPositions, &cdsPayments, &fdqWorkLocations, &fdqWorkSites, &fdqLeaveKinds,
                        &cdsDocumentKinds, &cdsHolidays})
        if (ds != &cdsHolidays)
            ds->AfterDelete = [](DataSet &d) { PostAndWrite(d); };
}

void TE_MastersData::SavePosition() {
    if (blank(cdsPositions, "POSITIONDESC"))
        throw InitError(QStringLiteral("Position Description cannot be empty."));
    PostAndWrite(cdsPositions);
    Positions.Reopen();
}

void TE_MastersData::SavePayment() {
    if (blank(cdsPayments, "PAYMENTDESC"))
        throw InitError(QStringLiteral("Payment Name cannot be empty."));
    // The code can be changed only while the row is being edited; a save with no open edit leaves
    // it as it is.
    if (cdsPayments.IsEditing())
        F(cdsPayments, "PAYMENTCODE").SetAsString(F(cdsPayments, "PAYMENTCODE").AsString().toUpper());
    // The reopen loses the current position, so the key is read beforehand and used to return to
    // the same item.
    const QVariant id = F(cdsPayments, "PAYMENTID").Value();
    PostAndWrite(cdsPayments);
    Payments.Reopen();
    cdsPayments.Locate(QStringLiteral("PAYMENTID"), id);
}

// Moves the current item one place by exchanging DISPLAY_ORDER with its neighbour; a negative
// direction moves it up, any other value down. Say A has order 3 and B below it has 5: moving A
// down gives B 3 and A 5. Nothing happens during an edit or at either end of the list.
void TE_MastersData::MovePayment(int direction) {
    DataSet &ds = cdsPayments;
    if (!ds.Active() || ds.IsEmpty() || ds.IsEditing())
        return;
    const int here = ds.RecNo();
    const int there = here + (direction < 0 ? -1 : 1);
    if (there < 1 || there > ds.RecordCount())
        return;
    // Both values must be read before the cursor leaves this row, because the neighbour is changed
    // first and the item is then found again by its key.
    const QVariant id = F(ds, "PAYMENTID").Value();
    const QVariant order = F(ds, "DISPLAY_ORDER").Value();
    ds.SetRecNo(there);
    const QVariant otherOrder = F(ds, "DISPLAY_ORDER").Value();
    ds.Edit();
    F(ds, "DISPLAY_ORDER").SetValue(order);
    ds.Post();
    ds.Locate(QStringLiteral("PAYMENTID"), id);
    ds.Edit();
    F(ds, "DISPLAY_ORDER").SetValue(otherOrder);
    ds.Post();
    // Both posted rows are still pending here and go out in one transaction, so the stored table
    // never holds just half of the exchange.
    PostAndWrite(ds);
    Payments.Reopen();
    ds.Locate(QStringLiteral("PAYMENTID"), id);
}

void TE_MastersData::SaveWorkLocation() {
    if (blank(fdqWorkLocations, "LOC_NAME"))
        throw InitError(QStringLiteral("Location Name cannot be empty."));
    F(fdqWorkLocations, "LOC_NAME").SetAsString(F(fdqWorkLocations, "LOC_NAME").AsString().toUpper());
    const QVariant id = F(fdqWorkLocations, "LOC_ID").Value();
    PostAndWrite(fdqWorkLocations);
    WorkLocations.Reopen();
    fdqWorkLocations.Locate(QStringLiteral("LOC_ID"), id);
    // The site editor's location list has its own copy of these rows and would otherwise keep the
    // old name.
    if (SiteLocationsL.cds.Active())
        SiteLocationsL.Reopen();
}

void TE_MastersData::SaveWorkSite() {
    if (blank(fdqWorkSites, "SITE_NAME"))
        throw InitError(QStringLiteral("Site Name cannot be empty."));
    F(fdqWorkSites, "SITE_NAME").SetAsString(F(fdqWorkSites, "SITE_NAME").AsString().toUpper());
    const QVariant id = F(fdqWorkSites, "SITE_ID").Value();
    PostAndWrite(fdqWorkSites);
    // The handlers from initRules make the job list follow both this reopen and the move back to
    // the saved site.
    WorkSites.Reopen();
    fdqWorkSites.Locate(QStringLiteral("SITE_ID"), id);
}

// Closes the list before changing its parameter, since the new site takes effect only when the
// query is opened again. With no current site, or a site without a key, -1 is passed so that the
// query still opens.
void TE_MastersData::ReopenSiteJobs() {
    fdqSiteJobs.Close();
    const QVariant site =
        fdqWorkSites.Active() && !fdqWorkSites.IsEmpty() ? F(fdqWorkSites, "SITE_ID").Value() : QVariant(-1);
    fdqSiteJobs.SetParam(QStringLiteral("SITE_ID"), site.isNull() ? QVariant(-1) : site);
    fdqSiteJobs.Open();
}

void TE_MastersData::AssignJob(const QString &jobNo) {
    if (jobNo.isEmpty() || !fdqWorkSites.Active() || fdqWorkSites.IsEmpty())
        return;
    writeAt(SiteJobs, kAssignJob,
            {{QStringLiteral("S"), F(fdqWorkSites, "SITE_ID").Value()}, {QStringLiteral("J"), jobNo}});
    ReopenSiteJobs();
}

void TE_MastersData::RemoveCurrentJob() {
    if (!fdqSiteJobs.Active() || fdqSiteJobs.IsEmpty())
        return;
    // Uses the DEPTCODE of the listed row, so only that row loses its site and the job's rows
    // under other departments stay assigned.
    writeAt(SiteJobs, kRemoveJob,
            {{QStringLiteral("J"), F(fdqSiteJobs, "JOB_NO").Value()},
             {QStringLiteral("D"), F(fdqSiteJobs, "DEPTCODE").Value()}});
    ReopenSiteJobs();
}

void TE_MastersData::SaveLeaveKind() {
    if (blank(fdqLeaveKinds, "LEAVE_NAME"))
        throw InitError(QStringLiteral("Leave Name cannot be empty."));
    const QVariant id = F(fdqLeaveKinds, "LEAVE_ID").Value();
    PostAndWrite(fdqLeaveKinds);
    LeaveKinds.Reopen();
    fdqLeaveKinds.Locate(QStringLiteral("LEAVE_ID"), id);
}

void TE_MastersData::SaveDocumentKind() {
    if (blank(cdsDocumentKinds, "DOC_CODE"))
        throw InitError(QStringLiteral("Document Code cannot be empty."));
    if (blank(cdsDocumentKinds, "DOC_NAME"))
        throw InitError(QStringLiteral("Document Name cannot be empty."));
    // Unlike the generated keys, DOC_CODE is typed by the user, so it is put in capitals along
    // with the name before it is stored.
    if (cdsDocumentKinds.IsEditing())
        for (const char *name : {"DOC_CODE", "DOC_NAME"})
            F(cdsDocumentKinds, name).SetAsString(F(cdsDocumentKinds, name).AsString().toUpper());
    // Read after the change to capitals, so that the search below looks for the code as it was
    // saved.
    const QVariant code = F(cdsDocumentKinds, "DOC_CODE").Value();
    PostAndWrite(cdsDocumentKinds);
    DocumentKinds.Reopen();
    cdsDocumentKinds.Locate(QStringLiteral("DOC_CODE"), code);
}

// Opens everything the settings screen needs, with the holidays limited to the given year. An
// empty settings table first gets one default row, written at once and read back, so the code
// after this can count on a current row.
void TE_MastersData::OpenSettings(const QDate &yearStart, const QDate &yearEnd) {
    reopen(fdqSettings);
    if (fdqSettings.IsEmpty()) {
        fdqSettings.Append();
        F(fdqSettings, "SALARY_AC_CODE").SetAsString(QStringLiteral("52030001"));
        F(fdqSettings, "NORMAL_HRS").SetValue(QTime(0, 0));
        PostAndWrite(fdqSettings);
        reopen(fdqSettings);
    }
    reopen(cdsWorkDays);
    cdsHolidays.Close();
    cdsHolidays.SetParam(QStringLiteral("START_DATE"), yearStart);
    cdsHolidays.SetParam(QStringLiteral("END_DATE"), yearEnd);
    cdsHolidays.Open();
    reopen(SettingsPayItemsL.cds);
}

// Does nothing when the row is already being edited, so repeated calls are harmless and keep the
// values entered so far.
void TE_MastersData::EditSettings() {
    if (fdqSettings.Active() && !fdqSettings.IsEmpty() && !fdqSettings.IsEditing())
        fdqSettings.Edit();
}

bool TE_MastersData::SettingsEditing() const {
    return fdqSettings.IsEditing();
}

bool TE_MastersData::SaveSettings() {
    // The settings row, the holidays and the working days are one change: they commit together.
    WriteTogether({&fdqSettings, &cdsHolidays, &cdsWorkDays});
    // Reached only when the write succeeded; a refusal throws above and leaves TimesheetEnabled as
    // it was. The result tells whether the switch changed: going from off to on returns true, and
    // saving again with it on returns false.
    const bool timesheets = F(fdqSettings, "TIMESHEET_ENABLED").AsInteger() == 1;
    return std::exchange(TimesheetEnabled, timesheets) != timesheets;
}

// The open edit is cancelled first, then CancelUpdates drops the holiday changes already posted
// but not yet written, deletes included.
void TE_MastersData::UndoSettings() {
    if (fdqSettings.IsEditing())
        fdqSettings.Cancel();
    if (cdsHolidays.Active()) {
        if (cdsHolidays.IsEditing())
            cdsHolidays.Cancel();
        cdsHolidays.CancelUpdates();
    }
}

void TE_MastersData::CloseSettings() {
    for (DataSet *ds : {&fdqSettings, &cdsWorkDays, &cdsHolidays, &SettingsPayItemsL.cds}) ds->Close();
}
