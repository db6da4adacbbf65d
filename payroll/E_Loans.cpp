/*
 * Keeps employee loans with their instalments and works out what is repaid and still owed. New or
 * Edit starts an entry and keeps the earlier values for the transaction log; the schedule
 * functions compute rows and writeSchedule puts them into the instalment set. Save checks,
 * recalculates and writes loan, schedule and log in one transaction, joined by the payout voucher
 * when there is one; a cancel takes the same road with ISACTIVE at 0. While editing_ is set,
 * scrolling does not reload the instalments, and a failed save leaves the entry open. New or
 * changed amounts are kept out of closed pay months.
 */
#include "E_Loans.h"

#include "E_Common.h"
#include "accounts/core/AcDataMdl.h"
#include "accounts/core/AccountsModule.h"
#include "platform/data/Field.h"
#include "shell/core/Errors.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/Numbering.h"
#include "shell/core/SaveRetry.h"
#include "shell/core/SessionState.h"
#include "shell/core/TransLog.h"

const QString LoanCancelledMessage = QStringLiteral("This Loan is Cancelled");
const QString InstalmentBeforeJoinMessage =
    QStringLiteral("Installment date cannot be less than Joining date");
const QString InstalmentClosedMessage = QStringLiteral("Cannot create Installment in a Closed Period");
const QString LoanRepaidCancelMessage =
    QStringLiteral("Cannot cancel this Loan: an Installment of it was deducted in a closed Payroll already");

namespace {

const QString kLoans = QStringLiteral("select * from E_LOANHDR order by VOUCHER_NO, FIN_YR_CODE");
const QString kInstalments = QStringLiteral(
    "select * from E_LOANDET where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO order by SERIAL_NO");
const QString kEmployeesL =
    QStringLiteral("select AC_CODE, EMPNAME, DOJ from E_EMPMAS order by EMPNAME, AC_CODE");
// Balance-sheet accounts of debit nature outside receivables, payables and tax groups.
const QString kPaidByL = QStringLiteral(
    "select m.AC_CODE, m.AC_NAME from ACMASTER m join ACLEVEL3 l3 on l3.L3_CODE = m.PARENT_CODE "
    "join ACLEVEL2 l2 on l2.L2_CODE = l3.PARENT_CODE join ACLEVE1 l1 on l1.L1_CODE = l2.PARENT_CODE "
    "where coalesce(m.AC_NAME, '') <> '' and l1.PL_BS = 'B' and l1.DR_CR = 'D' "
    "and coalesce(l3.SUBGROUP_TYPE, '') not in ('R', 'A', 'T') order by l3.L3_CODE, m.AC_NAME");
const QString kJoined = QStringLiteral("select DOJ from E_EMPMAS where AC_CODE = :A");
// The shared condition is appended after the closing "and", so that word must stay last. kLoanList
// uses the same condition with the same aliases d and h, which keeps the cancel check and the loan
// list agreed on what is repaid.
const QString kPaidInstalments =
    QStringLiteral(
        "select coalesce(sum(d.INST_AMOUNT), 0) from E_LOANDET d join E_LOANHDR h on h.TRAN_CODE = "
        "d.TRAN_CODE and h.TRAN_NO = d.TRAN_NO where d.TRAN_CODE = :C and d.TRAN_NO = :N and ") +
    InstalmentRepaidSql();
// One statement serves new and changed loans, told apart by the key in the matching clause.
// LOANJV_VOUCHER_NO is left out on purpose of the column list: an update keeps the stored number,
// which only kRecordVoucher sets.
const QString kWriteLoan = QStringLiteral(
    "update or insert into E_LOANHDR (FIN_YR_CODE, TRAN_CODE, TRAN_NO, VOUCHER_NO, VOUCHER_DATE, "
    "EMP_AC_CODE, LOAN_AMOUNT, OP_BALANCE, START_MONTH, START_YEAR, INSTALLMENTS, CR_AC_CODE, ISACTIVE) "
    "values (:Y, :C, :N, :V, :D, :E, :L, :O, :SM, :SY, :I, :P, :A) matching (FIN_YR_CODE, TRAN_CODE, "
    "TRAN_NO)");
const QString kDropSchedule = QStringLiteral("delete from E_LOANDET where TRAN_CODE = :C and TRAN_NO = :N");
const QString kWriteInstalment = QStringLiteral(
    "insert into E_LOANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, INST_DATE, INST_AMOUNT) values (:C, :N, :S, :D, "
    ":M)");
const QString kRecordVoucher = QStringLiteral(
    "update E_LOANHDR set LOANJV_VOUCHER_NO = :V where FIN_YR_CODE = :Y and TRAN_CODE = :C and TRAN_NO = :N");
// The date limits the loans by their voucher date; the PAID sum takes no date, so it holds every
// repaid instalment. The left join keeps a loan whose employee row is not found.
const QString kLoanList =
    QStringLiteral(
        "select h.TRAN_CODE, h.TRAN_NO, h.VOUCHER_NO, h.VOUCHER_DATE, h.EMP_AC_CODE, e.EMPNAME, "
        "h.LOAN_AMOUNT, "
        "h.OP_BALANCE, (select coalesce(sum(d.INST_AMOUNT), 0) from E_LOANDET d where d.TRAN_CODE = "
        "h.TRAN_CODE "
        "and d.TRAN_NO = h.TRAN_NO and ") +
    InstalmentRepaidSql() +
    QStringLiteral(
        ") PAID from E_LOANHDR h left join E_EMPMAS e on e.AC_CODE = h.EMP_AC_CODE "
        "where h.ISACTIVE = 1 and h.VOUCHER_DATE <= :D order by h.EMP_AC_CODE, h.VOUCHER_DATE");

QDate firstOfMonth(const QDate &d) {
    return QDate(d.year(), d.month(), 1);
}

// The monthly amount is rounded to whole units, so the number of rows can differ from the count
// asked for: 1000 over 3 gives 333, and the schedule then needs a fourth row of 1.
Currency instalmentOf(Currency opBalance, int installments) {
    // A count of zero or less is taken as one, which also avoids a division by zero.
    if (installments < 1)
        installments = 1;
    Currency amount = Currency::fromDouble(RoundN(opBalance.toDouble() / installments, 0));
    // Rounding up can pass a small balance: 0.60 in one instalment rounds to 1 and is cut back to
    // 0.60.
    if (amount > opBalance)
        amount = opBalance;
    // A count that leaves less than half a unit per month would never cover the balance.
    if (amount <= Currency())
        amount = opBalance;
    return amount;
}

// The last row takes what is left, so the rows add up to exactly the remaining sum. The amount
// must be above zero whenever something remains, or the loop would not end; instalmentOf sees to
// that for a positive balance. Nothing is added when nothing remains.
void extend(QList<TLoanInstalment> &schedule, Currency remaining, Currency amount, QDate date) {
    while (remaining > Currency()) {
        const Currency a = amount > remaining ? remaining : amount;
        schedule << TLoanInstalment{date, a};
        remaining -= a;
        date = date.addMonths(1);
    }
}

// Opens its own read-only transaction on each call, so it sees closings already committed by
// others but takes no part in a save.
bool closedMonthStarting(const QDate &date) {
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    return IsPayMonthStartingOnClosed(tr, date);
}

}  // namespace

// A schedule from nothing: 1000 over 3 from 15 March gives 333 on 1 March, 1 April and 1 May, and
// 1 on 1 June.
QList<TLoanInstalment> LoanSchedule(Currency opBalance, int installments, const QDate &first) {
    QList<TLoanInstalment> schedule;
    extend(schedule, opBalance, instalmentOf(opBalance, installments), firstOfMonth(first));
    return schedule;
}

// Keeps the rows as the user left them and settles only the difference to the opening balance. Too
// little: with 1000 over 3, rows 333, 100, 333 and 1 add up to 767, and the missing 233 is added
// one month after the last row. Too much: with the balance lowered to 500, rows 333, 333, 333 and
// 1 become 333, 167, 0 and 0. Rows cut to zero stay in the list.
QList<TLoanInstalment> RecalculateSchedule(QList<TLoanInstalment> schedule, Currency opBalance,
                                           int installments, const QDate &first) {
    Currency remaining = opBalance;
    // The remainder may fall below zero here; extend then adds nothing and the cutting loop below
    // does the work.
    for (const TLoanInstalment &i : schedule) remaining -= i.amount;
    const QDate next = schedule.isEmpty() ? firstOfMonth(first) : schedule.last().date.addMonths(1);
    extend(schedule, remaining, instalmentOf(opBalance, installments), next);
    // What is owed is the opening balance: of a loan taken over part repaid, the loan amount would let
    // the instalments take back more than that.
    Currency limit = opBalance;
    for (TLoanInstalment &i : schedule) {
        // Each amount is cut to the limit, so the limit cannot drop below zero later on; this test
        // catches an opening balance that is negative from the start.
        if (limit < Currency())
            limit = Currency();
        if (i.amount > limit)
            i.amount = limit;
        limit -= i.amount;
    }
    return schedule;
}

// What was repaid before the loan was taken over is the gap between loan amount and opening
// balance. Loan 1000, opening balance 600 and 200 deducted here give 600 paid and 400 owed. The
// two figures always add up to the loan amount.
TLoanFigures LoanFigures(Currency loanAmount, Currency opBalance, Currency paidInstalments) {
    return {loanAmount - opBalance + paidInstalments, opBalance - paidInstalments};
}

// Works in the caller's transaction, so writeLoan judges a cancel by what its own save transaction
// sees.
Currency PaidInstalments(DbTransaction &tr, qint32 tranCode, qint32 tranNo) {
    DbStatement st(tr, kPaidInstalments);
    st.setParam(QStringLiteral("C"), tranCode);
    st.setParam(QStringLiteral("N"), tranNo);
    st.execute();
    return st.next() ? MoneyOf(st.value(0)) : Currency();
}

// ---- the data module ------------------------------------------------------------------------------------

TE_LoanData::TE_LoanData()
    : Loans(QStringLiteral("Loans"), kLoans, UpdateMode::WhereKeyOnly),
      Instalments(QStringLiteral("LoanInstalments"), kInstalments, UpdateMode::WhereKeyOnly),
      EmployeesL(QStringLiteral("LoanEmployeesL"), kEmployeesL),
      PaidByL(QStringLiteral("LoanPaidByL"), kPaidByL) {
    initRules();
}

// Hangs the rules on the data sets as handlers, so they also run for changes made straight in the
// grid, not only through the methods below.
void TE_LoanData::initRules() {
    cdsLoans.AddLookupField(QStringLiteral("EMPNAME"), FieldType::String, 100, &EmployeesL.cds,
                            QStringLiteral("EMP_AC_CODE"), QStringLiteral("AC_CODE"),
                            QStringLiteral("EMPNAME"));
    // The field handler and formats are put on at each opening, which includes the reopening after
    // a save. Because the opening balance follows the loan amount, a loan taken over part repaid
    // needs its amount entered first and its balance after that.
    cdsLoans.AfterOpen = [](DataSet &ds) {
        // Every change of the loan amount restarts the opening balance at it.
        F(ds, "LOAN_AMOUNT").OnChange = [&ds](Field &f) { F(ds, "OP_BALANCE").SetValue(f.Value()); };
        const QString format = PayrollAmountFormat();
        for (const char *name : {"LOAN_AMOUNT", "OP_BALANCE"}) F(ds, name).SetDisplayFormat(format);
    };
    // TRAN_NO is final from here on, as the instalments are tied to it. The voucher number is only
    // a preview: writeLoan claims the real one in the saving transaction, and it may differ when
    // someone else saved first.
    cdsLoans.OnNewRecord = [](DataSet &ds) {
        qint32 tranNo = 0, voucherNo = 0;
        {
            DbTransaction tr(AcctDataConnection());
            tranNo = GetGeneratorNext(tr, QStringLiteral("E_LOANKEY"));
            voucherNo = GetNextVoucherNo(tr, CurrentFinYrCode, LoanTranCode);
            tr.commit();
        }
        // The working date is pulled into the accounting range: with a range ending on 31 March, a
        // working date of 5 April gives 31 March. An invalid limit is ignored. The start month and
        // year follow the adjusted date.
        QDate date = WorkingDate;
        const QDate start = AccountsModule().AC_TrStDate().date(),
                    end = AccountsModule().AC_TrEnDate().date();
        if (start.isValid() && date < start)
            date = start;
        if (end.isValid() && date > end)
            date = end;
        F(ds, "FIN_YR_CODE").SetAsInteger(CurrentFinYrCode);
        F(ds, "TRAN_CODE").SetAsInteger(LoanTranCode);
        F(ds, "TRAN_NO").SetAsInteger(tranNo);
        F(ds, "VOUCHER_NO").SetAsInteger(voucherNo);
        F(ds, "VOUCHER_DATE").SetAsDate(date);
        F(ds, "START_MONTH").SetAsInteger(date.month());
        F(ds, "START_YEAR").SetAsInteger(date.year());
        F(ds, "ISACTIVE").SetAsInteger(1);
        F(ds, "LOAN_AMOUNT").SetAsCurrency(Currency());
        F(ds, "INSTALLMENTS").SetAsInteger(1);
    };
    // During an entry the instalments hold unsaved rows, which a reload would lose. New and Undo
    // therefore reload them themselves.
    cdsLoans.AfterScroll = [this](DataSet &) {
        if (!editing_)
            Instalments.Reopen();
    };
    // Without a current loan the key -1 is used, so the set opens on no loan instead of keeping
    // the key of the last one. For a new loan the fresh TRAN_NO gives an empty schedule.
    cdsInstalments.BeforeOpen = [this](DataSet &ds) {
        Instalments.ResolveConnection();
        const bool any = cdsLoans.Active() && !cdsLoans.IsEmpty();
        ds.SetParam(QStringLiteral("TRAN_CODE"), LoanTranCode);
        ds.SetParam(QStringLiteral("TRAN_NO"), any ? F(cdsLoans, "TRAN_NO").AsInteger() : -1);
    };
    cdsInstalments.AfterOpen = [](DataSet &ds) {
        F(ds, "INST_AMOUNT").SetDisplayFormat(PayrollAmountFormat());
    };
    // Tests the date the row has before the change. It also guards the edits and deletes made by
    // writeSchedule, so recalculating cannot alter an instalment of a closed month either.
    const auto refuseClosed = [](DataSet &ds) {
        if (closedMonthStarting(F(ds, "INST_DATE").AsDate()))
            throw InitError(PayrollClosedMessage);
    };
    cdsInstalments.BeforeEdit = refuseClosed;
    cdsInstalments.BeforeDelete = refuseClosed;
}

void TE_LoanData::Open() {
    EmployeesL.Reopen();
    PaidByL.Reopen();
    Loans.Reopen();
    cdsLoans.Last();
    Instalments.Reopen();
}

// The instalments close before the loans they depend on. Clearing editing_ drops the entry in
// progress and lets the schedule follow scrolling again after the next Open.
void TE_LoanData::Close() {
    for (DataSet *ds : {&cdsInstalments, &cdsLoans, &EmployeesL.cds, &PaidByL.cds})
        if (ds->Active())
            ds->Close();
    Voucher.Close();
    editing_ = false;
}

bool TE_LoanData::Editing() const {
    return editing_;
}

// editing_ is set before Append so that the scroll it causes does not reload the instalments
// halfway; they are reopened once the new TRAN_NO is in place. The earlier values are emptied, as
// a new loan has none.
void TE_LoanData::New() {
    CheckNewAccess();
    editing_ = isNew_ = true;
    prevDate_ = QDate();
    prevEmployee_.clear();
    prevBalance_ = Currency();
    cdsLoans.Append();
    Instalments.Reopen();
}

// The earlier date, employee and balance are taken before the row can change, because writeLoan
// hands them to the transaction log beside the new ones. The refusals come first, so a refused
// edit leaves editing_ as it was.
void TE_LoanData::Edit() {
    if (cdsLoans.IsEmpty())
        return;
    if (F(cdsLoans, "ISACTIVE").AsInteger() == 0)
        throw InitError(LoanCancelledMessage);
    CheckEditAccess();
    prevDate_ = F(cdsLoans, "VOUCHER_DATE").AsDate();
    prevEmployee_ = F(cdsLoans, "EMP_AC_CODE").AsString();
    prevBalance_ = F(cdsLoans, "OP_BALANCE").AsCurrency();
    editing_ = true;
    isNew_ = false;
    cdsLoans.Edit();
}

// Cancel drops the row being typed and CancelUpdates the rows already posted but not saved.
// editing_ stays set until both sets are restored, so the scrolling in between reloads nothing.
void TE_LoanData::Undo() {
    for (DataSet *ds : {&cdsInstalments, &cdsLoans}) {
        if (ds->IsEditing())
            ds->Cancel();
        ds->CancelUpdates();
    }
    editing_ = false;
    Instalments.Reopen();
}

QDate TE_LoanData::firstInstalmentDate() {
    return QDate(F(cdsLoans, "START_YEAR").AsInteger(), F(cdsLoans, "START_MONTH").AsInteger(), 1);
}

// A joining date equal to the given date passes, and so does an employee without one. Instalments
// fall on the first of a month: for someone who joined on 15 March, a start in March is refused
// and April is the earliest.
void TE_LoanData::checkJoinedBy(const QDate &date, const QString &message) {
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, kJoined);
    st.setParam(QStringLiteral("A"), F(cdsLoans, "EMP_AC_CODE").AsString());
    st.execute();
    if (st.next() && !st.value(0).isNull() && st.value(0).toDate() > date)
        throw InitError(message);
}

// A row still being typed is posted first, so its values count. Rows are numbered from 1 and come
// in serial order.
QList<TLoanInstalment> TE_LoanData::readSchedule() {
    QList<TLoanInstalment> schedule;
    if (cdsInstalments.IsEditing())
        cdsInstalments.Post();
    for (int r = 1; r <= cdsInstalments.RecordCount(); ++r)
        schedule << TLoanInstalment{cdsInstalments.ValueAt(r, F(cdsInstalments, "INST_DATE")).toDate(),
                                    MoneyOf(cdsInstalments.ValueAt(r, F(cdsInstalments, "INST_AMOUNT")))};
    return schedule;
}

// Turns the instalment set into the given schedule, matching rows by position. All dates are
// tested before the first row is touched, so a refusal here leaves the set as it was.
void TE_LoanData::writeSchedule(const QList<TLoanInstalment> &schedule) {
    const QList<TLoanInstalment> current = readSchedule();
    // No instalment is written into a closed month: its pay is posted without it, and once the employee's
    // pay of it is posted it would count as repaid though never deducted.
    for (qsizetype n = 0; n < schedule.size(); ++n) {
        // A row with amount zero may stand in a closed month, since nothing would be deducted for
        // it. An unchanged row passes too, which lets a loan with months already paid be saved
        // again.
        const TLoanInstalment &i = schedule[n];
        const bool unchanged =
            n < current.size() && current[n].date == i.date && current[n].amount == i.amount;
        if (!unchanged && i.amount > Currency() && closedMonthStarting(i.date))
            throw InitError(InstalmentClosedMessage);
    }
    cdsInstalments.DisableControls();
    // Rows kept where they stand, so no key is deleted and inserted again in one save.
    cdsInstalments.First();
    int serial = 0;
    for (const TLoanInstalment &i : schedule) {
        ++serial;
        if (serial <= current.size()) {
            // An unchanged row must be stepped over without Edit: BeforeEdit refuses any row of a
            // closed month, even when the same values would be written back.
            if (current[serial - 1].date == i.date && current[serial - 1].amount == i.amount) {
                cdsInstalments.Next();
                continue;
            }
            cdsInstalments.Edit();
        } else {
            // Only added rows need their keys set. The serial goes on from the rows already there:
            // with three rows kept, the next one gets 4.
            cdsInstalments.Append();
            F(cdsInstalments, "TRAN_CODE").SetAsInteger(LoanTranCode);
            F(cdsInstalments, "TRAN_NO").SetAsInteger(F(cdsLoans, "TRAN_NO").AsInteger());
            F(cdsInstalments, "SERIAL_NO").SetAsInteger(serial);
        }
        F(cdsInstalments, "INST_DATE").SetAsDate(i.date);
        F(cdsInstalments, "INST_AMOUNT").SetAsCurrency(i.amount);
        cdsInstalments.Post();
        cdsInstalments.Next();
    }
    // Surplus rows go from the end, so the serials left have no gap, and BeforeDelete still
    // protects closed months. This happens only after ApplyReset, because RecalculateSchedule
    // never returns fewer rows than it was given.
    while (cdsInstalments.RecordCount() > schedule.size()) {
        cdsInstalments.Last();
        cdsInstalments.Delete();
    }
    cdsInstalments.First();
    cdsInstalments.EnableControls();
}

// Builds the schedule anew and so discards instalments the user changed by hand; Recalculate is
// the one that keeps them.
void TE_LoanData::ApplyReset() {
    const QDate first = firstInstalmentDate();
    checkJoinedBy(first, InstalmentBeforeJoinMessage);
    // The first month is tested even when its row would stay the same, a case writeSchedule alone
    // would let pass.
    if (closedMonthStarting(first))
        throw InitError(InstalmentClosedMessage);
    writeSchedule(LoanSchedule(MoneyOf(F(cdsLoans, "OP_BALANCE").Value()),
                               F(cdsLoans, "INSTALLMENTS").AsInteger(), first));
}

// The start month is not tested for being closed, as a running loan usually has its first
// instalments in closed months; writeSchedule tests the rows that change.
void TE_LoanData::Recalculate() {
    const QDate first = firstInstalmentDate();
    checkJoinedBy(first, InstalmentBeforeJoinMessage);
    writeSchedule(RecalculateSchedule(readSchedule(), MoneyOf(F(cdsLoans, "OP_BALANCE").Value()),
                                      F(cdsLoans, "INSTALLMENTS").AsInteger(), first));
}

// Combines the amounts on the screen, saved or not, with the repaid sum stored in the database.
TLoanFigures TE_LoanData::CurrentFigures() {
    if (!cdsLoans.Active() || cdsLoans.IsEmpty())
        return {};
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    return LoanFigures(MoneyOf(F(cdsLoans, "LOAN_AMOUNT").Value()),
                       MoneyOf(F(cdsLoans, "OP_BALANCE").Value()),
                       PaidInstalments(tr, LoanTranCode, F(cdsLoans, "TRAN_NO").AsInteger()));
}

// Writes the log row, the loan and its schedule in the transaction it is given and leaves the
// commit to the caller, so a payout voucher can share it. A throw anywhere in it must reach the
// caller, or a half-written loan could be committed.
void TE_LoanData::writeLoan(DbTransaction &tr, bool isNew) {
    const qint32 year = F(cdsLoans, "FIN_YR_CODE").AsInteger();
    const qint32 tranNo = F(cdsLoans, "TRAN_NO").AsInteger();
    qint32 voucherNo = F(cdsLoans, "VOUCHER_NO").AsInteger();
    // The number is claimed in the same transaction that stores the loan. The data set keeps its
    // preview number until saveLoan reopens the loans.
    if (isNew) {
        voucherNo = ClaimNextVoucherNo(tr, year, LoanTranCode, 0, NumberingCaller::Accounts);
    }
    const QDate date = F(cdsLoans, "VOUCHER_DATE").AsDate();
    const QString employee = F(cdsLoans, "EMP_AC_CODE").AsString();
    const Currency balance = F(cdsLoans, "OP_BALANCE").AsCurrency();
    const QString kind = isNew ? QStringLiteral("Insert")
                               : (F(cdsLoans, "ISACTIVE").AsInteger() == 0 ? QStringLiteral("Cancel")
                                                                           : QStringLiteral("Edit"));
    // Checked again where it counts: a month closed since the screen's check refuses the cancel.
    if (!isNew && F(cdsLoans, "ISACTIVE").AsInteger() == 0 &&
        PaidInstalments(tr, LoanTranCode, tranNo) > Currency())
        throw InitError(LoanRepaidCancelMessage);
    // A new loan has no earlier state, so the log gets the present date, employee and balance as
    // the old ones too.
    const QDateTime at(date, QTime(0, 0));
    const QDateTime prevAt = isNew ? at : QDateTime(prevDate_, QTime(0, 0));
    // A false result is turned into an exception, so no loan is stored without its log row.
    if (!UpdateTransLog(tr, LoanTranCode, tranNo, voucherNo, kind, at, prevAt, employee,
                        isNew ? employee : prevEmployee_, balance, isNew ? balance : prevBalance_, balance,
                        isNew ? balance : prevBalance_, QStringLiteral("Employee Loans")))
        throw EMvException(QStringLiteral("Transaction log updation failed."));
    DbStatement loan(tr, kWriteLoan);
    loan.setParam(QStringLiteral("Y"), year);
    loan.setParam(QStringLiteral("C"), LoanTranCode);
    loan.setParam(QStringLiteral("N"), tranNo);
    loan.setParam(QStringLiteral("V"), voucherNo);
    loan.setParam(QStringLiteral("D"), date);
    loan.setParam(QStringLiteral("E"), employee);
    loan.setParam(QStringLiteral("L"), F(cdsLoans, "LOAN_AMOUNT").AsCurrency().toDouble());
    loan.setParam(QStringLiteral("O"), balance.toDouble());
    loan.setParam(QStringLiteral("SM"), F(cdsLoans, "START_MONTH").Value());
    loan.setParam(QStringLiteral("SY"), F(cdsLoans, "START_YEAR").Value());
    loan.setParam(QStringLiteral("I"), F(cdsLoans, "INSTALLMENTS").Value());
    loan.setParam(QStringLiteral("P"), F(cdsLoans, "CR_AC_CODE").Value());
    loan.setParam(QStringLiteral("A"), F(cdsLoans, "ISACTIVE").AsInteger());
    loan.execute();
    // The stored schedule is replaced as a whole and numbered from 1 in list order. Rows of amount
    // zero are written as well, so the positions on screen and in the table agree.
    DbStatement drop(tr, kDropSchedule);
    drop.setParam(QStringLiteral("C"), LoanTranCode);
    drop.setParam(QStringLiteral("N"), tranNo);
    drop.execute();
    DbStatement inst(tr, kWriteInstalment);
    int serial = 0;
    for (const TLoanInstalment &i : readSchedule()) {
        inst.setParam(QStringLiteral("C"), LoanTranCode);
        inst.setParam(QStringLiteral("N"), tranNo);
        inst.setParam(QStringLiteral("S"), ++serial);
        inst.setParam(QStringLiteral("D"), i.date);
        inst.setParam(QStringLiteral("M"), i.amount.toDouble());
        inst.execute();
    }
}

// Does nothing unless an entry is open. saveLoan posts the loan row before it writes, so a failure
// would leave the row closed for input; both ways of failing, an exception and a false result, put
// it back into edit.
bool TE_LoanData::Save() {
    if (!editing_)
        return false;
    bool saved = false;
    try {
        saved = saveLoan();
    } catch (...) {
        // The entry stays as the user left it, to be corrected and saved again.
        if (editing_ && !cdsLoans.IsEditing() && cdsLoans.Active() && !cdsLoans.IsEmpty())
            cdsLoans.Edit();
        throw;
    }
    if (!saved && editing_ && !cdsLoans.IsEditing())
        cdsLoans.Edit();
    return saved;
}

// Returns false only when the voucher's own save did not go through; failed checks throw. One of
// three ways is taken: the loan with its payout voucher cancelled, the loan with the voucher
// written, or the loan alone.
bool TE_LoanData::saveLoan() {
    const QDate date = F(cdsLoans, "VOUCHER_DATE").AsDate();
    if (F(cdsLoans, "EMP_AC_CODE").AsString().isEmpty())
        throw InitError(QStringLiteral("Employee name cannot be empty"));
    if (!date.isValid() || !AccountsModule().GetPeriod(date))
        throw InitError(QStringLiteral("Date is outside the active financial year"));
    if (F(cdsLoans, "CR_AC_CODE").AsString().isEmpty())
        throw InitError(QStringLiteral("Paid by cannot be empty"));
    // Brings the instalments in line with the opening balance before anything is stored, so a
    // balance changed after the last recalculation still gets a matching schedule. It runs for a
    // cancel as well.
    Recalculate();
    checkJoinedBy(date, QStringLiteral("Voucher date cannot be less than employee joining date"));
    if (cdsInstalments.IsEditing())
        cdsInstalments.Post();
    if (cdsLoans.IsEditing())
        cdsLoans.Post();

    const bool isNew = isNew_;
    const qint32 year = F(cdsLoans, "FIN_YR_CODE").AsInteger();
    const qint32 tranNo = F(cdsLoans, "TRAN_NO").AsInteger();
    const Currency loanAmount = MoneyOf(F(cdsLoans, "LOAN_AMOUNT").Value());
    const Currency opBalance = MoneyOf(F(cdsLoans, "OP_BALANCE").Value());
    const bool cancelled = F(cdsLoans, "ISACTIVE").AsInteger() == 0;
    const auto writeRows = [&](DbTransaction &tr) { writeLoan(tr, isNew); };
    // A cancelled loan without an active voucher falls through to the last branch, where just its
    // rows are written.
    if (cancelled && openActivePayout(year)) {
        // What the loan did goes with it: its payout voucher (also one an earlier change of the amounts
        // left behind) is cancelled in the loan's transaction.
        AccountsModule().CancelVoucher(Voucher.cdsHead, Voucher.cdsLines);
        if (!Voucher.Save(QStringLiteral("Employee Loans"), writeRows, {}, false).saved())
            return false;
    } else if (!cancelled && loanAmount == opBalance) {
        // Paid out by its voucher: employee debited, the paying account credited.
        if (!Voucher.OpenForEdit(year, F(cdsLoans, "LOANJV_VOUCHER_NO").AsInteger()))
            Voucher.StartNew(year, QString());
        // Set for a reopened voucher as well as a new one, so the voucher follows a changed loan
        // date.
        Voucher.SetVoucherDate(date);
        const QString employee = F(cdsLoans, "EMP_AC_CODE").AsString();
        const QString narration =
            QStringLiteral("Loan Paid to ") +
            EmployeesL.cds.Lookup(QStringLiteral("AC_CODE"), employee, QStringLiteral("EMPNAME")).toString();
        F(Voucher.cdsHead, "NARRATION").SetAsString(narration);
        F(Voucher.cdsHead, "REF_DOC_NO").SetAsString(QStringLiteral("P"));
        // The lines are replaced, not added to, so saving the loan again does not double the
        // payout. A loan of 1000 gives a debit of 1000 to the employee and a credit of 1000 to the
        // paying account.
        Voucher.ReplaceLines(
            {{employee, QString(), narration, QStringLiteral("D"), opBalance},
             {F(cdsLoans, "CR_AC_CODE").AsString(), QString(), narration, QStringLiteral("C"), opBalance}});
        // The voucher number is known only to the second callback, which stores it with the loan
        // in the same transaction. Its statement is an update, so it needs the loan row that
        // writeRows inserts for a new loan.
        const TVoucherSaveResult saved = Voucher.Save(
            QStringLiteral("Employee Loans"), writeRows,
            [&](DbTransaction &tr, qint32 voucherNo) {
                DbStatement st(tr, kRecordVoucher);
                st.setParam(QStringLiteral("V"), voucherNo);
                st.setParam(QStringLiteral("Y"), year);
                st.setParam(QStringLiteral("C"), LoanTranCode);
                st.setParam(QStringLiteral("N"), tranNo);
                st.execute();
            },
            false);
        if (!saved.saved())
            return false;
    } else {
        // Reached by a loan whose opening balance differs from its amount, such as 1000 with 600
        // still open, and by a cancel with no voucher to undo. No voucher save is there to commit,
        // so the commit is made here.
        SaveAttempts attempts(AcctDataConnection(), {&cdsLoans, &cdsInstalments});
        attempts.run([&](DbTransaction &tr) {
            writeRows(tr);
            tr.commit();
        });
    }
    // The rows are written; the screen shows them as stored.
    editing_ = false;
    // The rows were written by writeLoan's own statements, so the changes still pending in the
    // data sets are dropped and not applied a second time.
    cdsInstalments.CancelUpdates();
    cdsLoans.CancelUpdates();
    Loans.Reopen();
    // The loan is found again by TRAN_NO, because its voucher number may have changed during the
    // save.
    cdsLoans.Locate(QStringLiteral("TRAN_NO"), tranNo);
    Instalments.Reopen();
    return true;
}

// On true the voucher is left open for saveLoan to cancel. On false it is closed again, so a
// voucher already cancelled is not left loaded.
bool TE_LoanData::openActivePayout(qint32 year) {
    if (Voucher.OpenForEdit(year, F(cdsLoans, "LOANJV_VOUCHER_NO").AsInteger()) &&
        F(Voucher.cdsHead, "TRAN_STATUS").AsString() != QLatin1String("C"))
        return true;
    Voucher.Close();
    return false;
}

// Any repaid sum above zero refuses the cancel. It can be asked before ISACTIVE is touched, so the
// user gets the refusal early.
void TE_LoanData::CheckCancel() {
    if (!cdsLoans.Active() || cdsLoans.IsEmpty())
        return;
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    if (PaidInstalments(tr, LoanTranCode, F(cdsLoans, "TRAN_NO").AsInteger()) > Currency())
        throw InitError(LoanRepaidCancelMessage);
}

// Works only inside an entry begun with Edit; a new loan is dropped with Undo. The cancel goes
// through Save and so must pass the same checks as any other change, the paying account included.
bool TE_LoanData::CancelLoan() {
    if (!editing_ || isNew_)
        return false;
    CheckCancel();
    if (!cdsLoans.IsEditing())
        cdsLoans.Edit();
    // This flag is the whole signal: saveLoan and writeLoan read it to choose the voucher's
    // cancel, the log's "Cancel" and the repaid check.
    F(cdsLoans, "ISACTIVE").SetAsInteger(0);
    // Not cancelled: the loan stays as the user left it, active.
    const auto keepActive = [this] {
        // Relies on Save having put the row back into edit after a failure; without that the flag
        // could not be reset.
        if (cdsLoans.IsEditing())
            F(cdsLoans, "ISACTIVE").SetAsInteger(1);
    };
    try {
        if (Save())
            return true;
    } catch (...) {
        keepActive();
        throw;
    }
    keepActive();
    return false;
}

QList<TLoanListEmployee> LoanListEmployees() {
    QList<TLoanListEmployee> employees;
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, EmployeesByNameSql);
    st.execute();
    while (st.next()) employees.append({st.value(0).toString(), st.value(1).toString()});
    return employees;
}

// The kind is tested here and not in the select because it depends on figures worked out by
// LoanFigures. A loan of 1000 with opening balance 600 and 600 deducted has 1000 paid and 0 owed,
// so it counts as completed.
QList<TLoanListRow> LoanListRows(const QDate &asOn, TLoanListKind kind, const QString &acCode) {
    QList<TLoanListRow> rows;
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, kLoanList);
    st.setParam(QStringLiteral("D"), asOn);
    st.execute();
    while (st.next()) {
        TLoanListRow r;
        r.voucherNo = st.value(QStringLiteral("VOUCHER_NO")).toInt();
        r.date = st.value(QStringLiteral("VOUCHER_DATE")).toDate();
        r.acCode = st.value(QStringLiteral("EMP_AC_CODE")).toString();
        r.empName = st.value(QStringLiteral("EMPNAME")).toString();
        r.loanAmount = MoneyOf(st.value(QStringLiteral("LOAN_AMOUNT")));
        r.opBalance = MoneyOf(st.value(QStringLiteral("OP_BALANCE")));
        const TLoanFigures f =
            LoanFigures(r.loanAmount, r.opBalance, MoneyOf(st.value(QStringLiteral("PAID"))));
        r.paid = f.paid;
        r.balance = f.balance;
        if (kind == TLoanListKind::Outstanding && !(r.balance > Currency()))
            continue;
        // Paid and owed add up to the loan amount, so this keeps loans whose balance is exactly
        // zero. One repaid beyond its amount is neither outstanding nor completed.
        if (kind == TLoanListKind::Completed && r.paid != r.loanAmount)
            continue;
        // An empty code stands for all employees.
        if (!acCode.isEmpty() && r.acCode != acCode)
            continue;
        rows << r;
    }
    return rows;
}
