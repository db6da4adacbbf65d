/*
 * Computes a month's payroll, books it as a journal voucher with payslip rows, and later pays the
 * net amounts with a second voucher that closes the month. Generate reads the tables, has
 * ComputePayRun work on plain lists, and writes the payroll tables inside the callbacks of the
 * voucher's save. PreparePosting fills PostRows from the unposted employees and the open payslip
 * lines; Post turns the selected rows into voucher lines through ComputePosting. SetMonth has to
 * come first, and PreparePosting before Post. LoadMonth refreshes the shared month state before
 * these operations and after their writes.
 */
#include "E_PayRun.h"

#include "E_Common.h"
#include "accounts/core/AcDataMdl.h"
#include "accounts/core/AccountsModule.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

#include <QSet>

#include <algorithm>

namespace {

// Inactive employees are read too; ComputePayRun does the filtering, since joining dates matter
// for fixed pay but not for the month's entries. readAndCompute takes the columns by position, so
// a change of order here must be made there as well.
const QString kEmployees = QStringLiteral(
    "select AC_CODE, EMPNAME, coalesce(DEPTCODE, '') DEPTCODE, ISACTIVE, DOJ, POSITIONID from E_EMPMAS "
    "order by AC_CODE");
// The account comes from the employee's own pay row, unlike the monthly entries, whose account
// comes from the pay item.
const QString kFixedPay = QStringLiteral(
    "select p.AC_CODE, p.PAYMENTID, m.PAYTYPE, m.BASICPAY, p.SALARY_AC_CODE, p.AMOUNT, m.PAYMENTDESC "
    "from E_EMPPAY p join E_PAYMENTS m on m.PAYMENTID = p.PAYMENTID order by p.AC_CODE, m.DISPLAY_ORDER, "
    "p.PAYMENTID");
// ITEM_AC_CODE is the pay item's account, the other side of the entry; t.AC_CODE is the employee.
// Both are codes of the same kind, so swapping their positions would go unnoticed by the compiler.
const QString kMonthPay = QStringLiteral(
    "select t.SLNO, t.AC_CODE, t.PAYMENTID, m.PAYTYPE, m.BASICPAY, m.AC_CODE ITEM_AC_CODE, t.NARRATION, "
    "t.AMOUNT, m.PAYMENTDESC from E_PAYTRANS t join E_PAYMENTS m on m.PAYMENTID = t.PAYMENTID "
    "where t.FIN_YR_CODE = :Y and t.PERIOD = :P order by t.AC_CODE, t.SLNO");
const QString kMonthRow =
    QStringLiteral("select GENJV_VOUCHER_NO, ISCLOSED from E_PAYHDR where FIN_YR_CODE = :Y and PERIOD = :P");
// A NULL ISPOSTED counts as unposted here and in the other statements on E_PAYDET, so the count,
// the posting list and the update agree on who is still open.
const QString kUnpostedCount = QStringLiteral(
    "select count(*) from E_PAYDET where FIN_YR_CODE = :Y and PERIOD = :P and coalesce(ISPOSTED, 0) = 0");
const QString kUnposted = QStringLiteral(
    "select d.AC_CODE, e.EMPNAME, e.PAC_CODE from E_PAYDET d join E_EMPMAS e on e.AC_CODE = d.AC_CODE "
    "where d.FIN_YR_CODE = :Y and d.PERIOD = :P and coalesce(d.ISPOSTED, 0) = 0 order by d.AC_CODE");
// GENJV_VOUCHER_NO is not in the column list, so an existing row keeps its voucher number when a
// month is generated again. ISCLOSED is set to 0 in either case, which would reopen a closed
// month: the closed check has to run before this statement.
const QString kWriteMonth = QStringLiteral(
    "update or insert into E_PAYHDR (FIN_YR_CODE, PERIOD, ISCLOSED) values (:Y, :P, 0) matching "
    "(FIN_YR_CODE, "
    "PERIOD)");
const QString kRecordVoucher =
    QStringLiteral("update E_PAYHDR set GENJV_VOUCHER_NO = :V where FIN_YR_CODE = :Y and PERIOD = :P");
// Employees already posted keep their rows.
const QString kDeleteUnposted = QStringLiteral(
    "delete from E_PAYDET where FIN_YR_CODE = :Y and PERIOD = :P and coalesce(ISPOSTED, 0) = 0");
// RDB$DATABASE is Firebird's one-row system table, so this inserts one row or none. An employee
// whose posted row survived kDeleteUnposted is skipped instead of being entered twice. The cast
// gives the parameter a type in the select list.
const QString kInsertPaid = QStringLiteral(
    "insert into E_PAYDET (FIN_YR_CODE, PERIOD, AC_CODE, ISPOSTED, ISPRINTED) "
    "select :Y, :P, cast(:A as varchar(8)), 0, 0 from RDB$DATABASE where not exists (select 1 from E_PAYDET "
    "where FIN_YR_CODE = :Y and PERIOD = :P and AC_CODE = :A)");
const QString kDeletePayslip = QStringLiteral("delete from E_PAYSLIP where FIN_YR_CODE = :Y and PERIOD = :P");
const QString kInsertPayslip = QStringLiteral(
    "insert into E_PAYSLIP (FIN_YR_CODE, PERIOD, SLNO, AC_CODE, POSITIONID, PAYMENTID, NARRATION, AMOUNT, "
    "PAYTYPE, BASICPAY, POST_AC_CODE) values (:Y, :P, :S, :A, :POS, :PAY, :N, :AMT, :T, :B, :ACC)");
// Removes the voucher's lines but leaves its TRANHEAD row, so the number stored in E_PAYHDR still
// leads to a voucher.
const QString kClearLines = QStringLiteral(
    "delete from TRANDET where TRAN_CODE = 19 and TRAN_NO in (select TRAN_NO from TRANHEAD where TRAN_CODE = "
    "19 and FIN_YR_CODE = :Y and VOUCHER_NO = :V)");
const QString kCloseMonth =
    QStringLiteral("update E_PAYHDR set ISCLOSED = 1 where FIN_YR_CODE = :Y and PERIOD = :P");
// The last condition makes the update touch no row when the employee is already posted; Post
// relies on the affected row count to notice that.
const QString kPostEmployee = QStringLiteral(
    "update E_PAYDET set ISPOSTED = 1 where FIN_YR_CODE = :Y and PERIOD = :P and AC_CODE = :A and "
    "coalesce(ISPOSTED, 0) = 0");

// These are the five values generationCurrent builds its comparison keys from; a column added here
// needs its counterpart in the key.
const QString kGeneratedSlip = QStringLiteral(
    "select AC_CODE, PAYMENTID, NARRATION, AMOUNT, POST_AC_CODE from E_PAYSLIP where FIN_YR_CODE = :Y and "
    "PERIOD = :P");

const QString kPrevMonthMessage = QStringLiteral("Cannot post payroll in the previous month");
const QString kNextYearMessage = QStringLiteral("Cannot post payroll in the next financial year");
const QString kNoPaymentAccount = QStringLiteral("Bank / Cash Payment Account cannot be empty.");

QString text(const QVariant &v) {
    return v.isNull() ? QString() : v.toString();
}

// Types 1 and 3 add to the pay; any other value, an empty one included, deducts. It is applied to
// the month's entries, whose amounts are stored without the direction. Fixed pay does not pass
// through it: its amounts are summed with the sign they have.
bool positive(const QString &payType) {
    return payType == QLatin1String("1") || payType == QLatin1String("3");
}

// A line being summed: the credit side counts positive.
struct SumLine {
    QString acCode, deptCode, narration;
    Currency credit;
    // Decides which side a zero total is shown on: credit for an employee's line, debit for a pay
    // item's or salary account's line.
    bool employeeSide = false;
};

// Read committed: a statement sees what others have committed by the time it runs, so two
// statements in the same transaction may see different states.
DbTransaction readTransaction() {
    return DbTransaction(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
}

}  // namespace

// ---- the arithmetic -------------------------------------------------------------------------------------

TPayRunResult ComputePayRun(const QList<TPayEmployee> &employees, const QList<TFixedPay> &fixedPay,
                            const QList<TMonthPay> &monthPay, const TPayPeriod &period) {
    // Goes into the narrations of the journal lines.
    const QString monthYear = period.monthYear();
    QList<TPayEmployee> paid;
    // Fixed pay goes to active employees who joined on or before the month's first day; a missing
    // joining date counts as joined. For a month starting 1 March, someone who joined on 1 March
    // is paid and someone who joined on 2 March is not.
    for (const TPayEmployee &e : employees)
        if (e.active && (!e.joined.isValid() || e.joined <= period.start))
            paid << e;
    // Lines are created on first use, so this order becomes the order of the employees' lines in
    // the voucher.
    std::stable_sort(paid.begin(), paid.end(), [](const TPayEmployee &a, const TPayEmployee &b) {
        return a.acCode < b.acCode || (a.acCode == b.acCode && a.deptCode < b.deptCode);
    });
    // The month's additions and deductions reach the journal for every active employee, a late joiner too.
    QHash<QString, const TPayEmployee *> activeByCode;
    // The map points into the caller's list, which stays unchanged for the whole computation.
    for (const TPayEmployee &e : employees)
        if (e.active)
            activeByCode.insert(e.acCode, &e);

    // Holds both sides of the journal as signed totals; credits are positive and debits negative
    // until the last step splits them into side and amount.
    QList<SumLine> lines;
    // Finds or adds the employee's single line. The reference points into the list and may dangle
    // after the next append, so use it at once, as the callers here do. The search goes by code
    // alone, which works because the employee lines are all built before the first account line is
    // added.
    const auto employeeLine = [&](const QString &acCode) -> SumLine & {
        for (SumLine &l : lines)
            if (l.acCode == acCode)
                return l;
        lines.append({acCode, QString(), QStringLiteral("Employee Salary ") + monthYear, Currency(), true});
        return lines.last();
    };
    // One line for each pair of account and department. A line that exists keeps the narration it
    // was created with: an account used in one department by both a monthly entry and fixed pay
    // carries the additions and deductions text, because those entries are summed first. The
    // returned reference has the same short life as above.
    const auto accountLine = [&](const QString &acCode, const QString &dept,
                                 const QString &narration) -> SumLine & {
        for (SumLine &l : lines)
            if (l.acCode == acCode && l.deptCode == dept)
                return l;
        lines.append({acCode, dept, narration, Currency(), false});
        return lines.last();
    };

    TPayRunResult result;
    // Entries of employees who are inactive or not in the list are dropped here. The sorts below
    // depend on it, as they look up each code in activeByCode without testing for it.
    QList<const TMonthPay *> month;
    for (const TMonthPay &m : monthPay)
        if (activeByCode.contains(m.acCode))
            month << &m;

    // The employee's own account: fixed pay, then the month's additions and deductions.
    for (const TPayEmployee &e : paid)
        for (const TFixedPay &f : fixedPay)
            if (f.acCode == e.acCode)
                employeeLine(e.acCode).credit += f.amount;
    // Paid in the month, and so posted: the employees with fixed pay, and a late joiner with additions or
    // deductions of his own.
    QSet<QString> fixedPaid, inMonth;
    // Takes in everyone who passed the joining test, even without a fixed pay row. Such an
    // employee is listed in paidEmployees and gets an E_PAYDET row, though no journal line arises
    // from fixed pay.
    for (const TPayEmployee &e : paid) fixedPaid.insert(e.acCode);
    for (const TMonthPay *m : month) inMonth.insert(m->acCode);
    // The union names an employee once even when he has both kinds of pay.
    for (const QString &acCode : fixedPaid | inMonth) result.paidEmployees << acCode;
    // A QSet has no defined order; sorting makes the result the same from run to run.
    std::sort(result.paidEmployees.begin(), result.paidEmployees.end());
    // The index operator on the hash would insert a null pointer for an unknown code and the
    // comparison would then dereference it; the filter that built the list rules this out.
    std::stable_sort(month.begin(), month.end(), [&](const TMonthPay *a, const TMonthPay *b) {
        const QString da = activeByCode[a->acCode]->deptCode, db = activeByCode[b->acCode]->deptCode;
        return a->acCode < b->acCode || (a->acCode == b->acCode && da < db);
    });
    // With fixed pay of 1000, an addition of 200 and a deduction of 50, the employee's line ends
    // at a credit of 1150. A late joiner has no line yet, so his is created here.
    for (const TMonthPay *m : month)
        employeeLine(m->acCode).credit += positive(m->payType) ? m->amount : -m->amount;

    // The pay items' accounts by department.
    QList<const TMonthPay *> byItem = month;
    // A copy is sorted by item account and department, which puts the account lines in that order
    // in the voucher.
    std::stable_sort(byItem.begin(), byItem.end(), [&](const TMonthPay *a, const TMonthPay *b) {
        const QString da = activeByCode[a->acCode]->deptCode, db = activeByCode[b->acCode]->deptCode;
        return a->itemAcCode < b->itemAcCode || (a->itemAcCode == b->itemAcCode && da < db);
    });
    for (const TMonthPay *m : byItem) {
        // One entry without an account refuses the whole run. Skipping it would leave the
        // employee's side without its counterpart and the voucher out of balance.
        if (m->itemAcCode.trimmed().isEmpty())
            throw InitError(QStringLiteral("The pay item of \"%1\" for employee %2 has no account.")
                                .arg(m->narration, m->acCode));
        // The amount added to the employee is taken off here, so the signed totals of all lines
        // sum to zero. The addition of 200 gives the item's account -200, a debit; the deduction
        // of 50 gives +50, a credit.
        accountLine(m->itemAcCode, activeByCode[m->acCode]->deptCode,
                    QStringLiteral("Employee Monthly Additions & Deductions ") + monthYear)
            .credit -= positive(m->payType) ? m->amount : -m->amount;
    }
    // The fixed pay's salary accounts by department.
    for (const TPayEmployee &e : paid)
        for (const TFixedPay &f : fixedPay) {
            // Same pairs of employee and fixed pay as in the first pass; the two loops must select
            // alike or the voucher does not balance.
            if (f.acCode != e.acCode)
                continue;
            if (f.salaryAcCode.trimmed().isEmpty())
                throw InitError(
                    QStringLiteral("The salary account of pay item %1 is missing for employee %2.")
                        .arg(f.paymentId)
                        .arg(e.acCode));
            // The counterpart of the fixed pay credited above: 1000 to the employee becomes -1000,
            // a debit, on the salary account of his department.
            accountLine(f.salaryAcCode, e.deptCode,
                        QStringLiteral("Employee Payments & Deductions ") + monthYear)
                .credit -= f.amount;
        }

    // Splits each signed total into a side and an amount that is not negative. Lines that come to
    // zero are kept.
    for (const SumLine &l : lines) {
        TPayrollVoucherLine out;
        out.acCode = l.acCode;
        out.deptCode = l.deptCode;
        out.narration = l.narration;
        // An employee's line of 1150 becomes C 1150 and one of -30 becomes D 30; an account line
        // of -200 becomes D 200 and one of 50 becomes C 50. The two branches differ just at zero.
        if (l.employeeSide)
            out.drCr = l.credit >= Currency() ? QStringLiteral("C") : QStringLiteral("D");
        else
            out.drCr = -l.credit >= Currency() ? QStringLiteral("D") : QStringLiteral("C");
        out.amount = l.credit < Currency() ? -l.credit : l.credit;
        result.lines << out;
    }

    // The payslip lines: the fixed pay of those who joined by the month's first day, and the additions and
    // deductions of every active employee, as the journal takes them.
    for (const TPayEmployee &e : employees) {
        // Leaves out inactive employees and late joiners without entries in the month, so the
        // payslip covers the same people as paidEmployees.
        if (!fixedPaid.contains(e.acCode) && !inMonth.contains(e.acCode))
            continue;
        // False for a late joiner: his payslip shows the month's entries without his fixed pay.
        const bool fixed = fixedPaid.contains(e.acCode);
        for (const TFixedPay &f : fixedPay)
            if (fixed && f.acCode == e.acCode)
                result.payslip << TPayslipRow{e.acCode,
                                              e.positionId,
                                              f.paymentId,
                                              f.basicPay,
                                              QString(),
                                              f.amount,
                                              f.payType == QLatin1String("1") ? QStringLiteral("Payments")
                                                                              : QStringLiteral("Deductions"),
                                              f.salaryAcCode};
        // Deductions are stored as negative amounts, so adding up an employee's rows gives his
        // pay; NetPayOf depends on this.
        for (const TMonthPay &m : monthPay)
            if (m.acCode == e.acCode)
                result.payslip << TPayslipRow{
                    e.acCode,
                    e.positionId,
                    m.paymentId,
                    m.basicPay,
                    m.narration,
                    positive(m.payType) ? m.amount : -m.amount,
                    positive(m.payType) ? QStringLiteral("Payments") : QStringLiteral("Deductions"),
                    m.itemAcCode};
    }
    // Within an employee the largest amount comes first, so 1000, 200 and -50 stay in that order;
    // at equal amounts "Payments" sorts before "Deductions". Generate numbers the rows in this
    // order.
    std::stable_sort(result.payslip.begin(), result.payslip.end(),
                     [](const TPayslipRow &a, const TPayslipRow &b) {
                         if (a.acCode != b.acCode)
                             return a.acCode < b.acCode;
                         if (a.amount != b.amount)
                             return a.amount > b.amount;
                         return a.heading > b.heading;
                     });
    return result;
}

// Credits each paying account with the total it pays out and debits each employee with his net
// pay. Net pays of 1000 and 500 from the same account give one credit of 1500 followed by debits
// of 1000 and 500. Both parts use the same amounts, so the voucher balances.
QList<TPayrollVoucherLine> ComputePosting(const QList<TPostingRow> &rows, const QString &narration) {
    struct Pay {
        QString acCode;
        Currency total;
    };
    // A list searched by code, not a hash, so that the paying accounts appear in the order the
    // rows first name them.
    QList<Pay> payments;
    for (const TPostingRow &r : rows) {
        auto it = std::find_if(payments.begin(), payments.end(),
                               [&](const Pay &p) { return p.acCode == r.payAcCode; });
        if (it == payments.end())
            payments.append({r.payAcCode, r.netPay});
        else
            it->total += r.netPay;
    }
    QList<TPayrollVoucherLine> lines;
    // A negative total changes side instead of giving a negative amount. The employees' lines
    // below do the same; a zero net pay stays a debit there.
    for (const Pay &p : payments)
        lines << TPayrollVoucherLine{p.acCode, QString(), narration,
                                     p.total < Currency() ? QStringLiteral("D") : QStringLiteral("C"),
                                     p.total < Currency() ? -p.total : p.total};
    // One line for each row, without merging.
    for (const TPostingRow &r : rows)
        lines << TPayrollVoucherLine{r.acCode, QString(), narration,
                                     r.netPay >= Currency() ? QStringLiteral("D") : QStringLiteral("C"),
                                     r.netPay < Currency() ? -r.netPay : r.netPay};
    return lines;
}

// ---- payslip lines query ------------------------------------------------------------------------------

QString PayslipLinesSql(const TPayslipQuery &q) {
    // Conditions are added on request, and with them their parameters: AC_CODE and USERID exist in
    // the statement only when asked for, and the caller must then set them. The values travel as
    // parameters, never as part of the text.
    QString employee;
    if (q.oneEmployee)
        employee += QStringLiteral(" and e.AC_CODE = :AC_CODE");
    if (q.printChoiceOnly)
        employee += QStringLiteral(" and e.PRINT_PAYSLIP in (1, 3)");
    if (q.ofUser)
        employee += QStringLiteral(" and e.USERID = :USERID");
    // The loan half of the union starts from the same employee filter; the active-employee
    // condition is added to the loans alone, so stored payslip rows of an employee since made
    // inactive still appear.
    QString loans = employee;
    if (q.activeLoansOnly)
        loans += QStringLiteral(" and e.ISACTIVE = 1");
    // Negative like the other deductions, so that an instalment lowers the sum of the lines.
    const QString loanAmount =
        q.separateLoans ? QStringLiteral("-d.INST_AMOUNT") : QStringLiteral("-sum(d.INST_AMOUNT)");
    // Lists the plain columns the loan select takes from its tables; a column added to that select
    // must be added here too, or the summed form fails. Without summing there is nothing to group.
    const QString loanGroup =
        q.separateLoans
            ? QString()
            : QStringLiteral(" group by h.EMP_AC_CODE, e.ID, e.EMPNAME, e.SALUTATION, e.BANKACNO");
    // LH and LP give the balance: opening balances less instalments repaid up to the month's first
    // day. An opening balance of 5000 with 1500 repaid shows 3500; at zero or below both loan
    // columns are null. The union adds the instalments dated exactly on that first day, and their
    // high SLNO sorts them after the other rows of the same heading and BASICPAY. The marker %4
    // must follow %2, since the grouping comes after the conditions. The single arg call fills all
    // markers in one pass.
    return QStringLiteral(
               "with LH as (select EMP_AC_CODE AC_CODE, sum(LOAN_AMOUNT) LOAN_AMOUNT, sum(OP_BALANCE) "
               "OP_BALANCE "
               "from E_LOANHDR where ISACTIVE = 1 and VOUCHER_DATE <= :END_DATE group by EMP_AC_CODE), "
               "LP as (select h.EMP_AC_CODE AC_CODE, sum(d.INST_AMOUNT) PAID from E_LOANDET d "
               "join E_LOANHDR h on h.TRAN_CODE = d.TRAN_CODE and h.TRAN_NO = d.TRAN_NO "
               "where h.ISACTIVE = 1 and h.VOUCHER_DATE <= :END_DATE and d.INST_DATE <= :START_DATE and %5 "
               "group by h.EMP_AC_CODE), "
               "L as (select LH.AC_CODE, LH.LOAN_AMOUNT, LH.OP_BALANCE - coalesce(LP.PAID, 0) LOAN_BALANCE "
               "from LH left join LP on LP.AC_CODE = LH.AC_CODE) "
               "select x.AC_CODE, x.ID, x.EMPNAME, x.SALUTATION, x.POSITIONDESC, x.PAYTYPE, x.PAYMENTCODE, "
               "x.PAYMENTDESC, x.NARRATION, x.BASICPAY, x.BANKACNO, x.AMOUNT, x.DISPLAY_ORDER, x.SLNO, "
               "cast(iif(L.LOAN_BALANCE > 0, L.LOAN_AMOUNT, null) as double precision) LOAN_AMOUNT, "
               "cast(iif(L.LOAN_BALANCE > 0, L.LOAN_BALANCE, null) as double precision) LOAN_BALANCE "
               "from (select s.AC_CODE, e.ID, e.EMPNAME, e.SALUTATION, p.POSITIONDESC, s.PAYTYPE, "
               "m.PAYMENTCODE, "
               "m.PAYMENTDESC, s.NARRATION, s.BASICPAY, e.BANKACNO, s.AMOUNT, m.DISPLAY_ORDER, s.SLNO "
               "from E_PAYSLIP s join E_EMPMAS e on e.AC_CODE = s.AC_CODE "
               "join E_PAYMENTS m on m.PAYMENTID = s.PAYMENTID left join E_POSITIONS p on p.POSITIONID = "
               "s.POSITIONID where s.FIN_YR_CODE = :FIN_YR_CODE and s.PERIOD = :PERIOD%1 "
               "union all "
               "select h.EMP_AC_CODE, e.ID, e.EMPNAME, e.SALUTATION, cast('' as varchar(30)), "
               "cast('Deductions' as varchar(10)), cast('LOAN' as varchar(5)), cast('Loan Installment' as "
               "varchar(30)), cast('' as varchar(100)), 0, e.BANKACNO, %3, 32767, 2147483647 "
               "from E_LOANDET d join E_LOANHDR h on h.TRAN_CODE = d.TRAN_CODE and h.TRAN_NO = d.TRAN_NO "
               "join E_EMPMAS e on e.AC_CODE = h.EMP_AC_CODE where h.ISACTIVE = 1 and d.INST_DATE = "
               ":START_DATE "
               "and d.INST_AMOUNT > 0%2%4) x left join L on L.AC_CODE = x.AC_CODE "
               "order by x.AC_CODE, x.PAYTYPE desc, x.BASICPAY desc, x.SLNO")
        .arg(employee, loans, loanAmount, loanGroup, InstalmentRepaidSql());
}

// Sets the four parameters every form of the query has. A caller who asked for one employee or one
// user still has to set AC_CODE or USERID, and all of this before the dataset is opened.
void SetPayslipParams(DataChain &chain, const TPayPeriod &month) {
    chain.cds.SetParam(QStringLiteral("FIN_YR_CODE"), month.finYrCode);
    chain.cds.SetParam(QStringLiteral("PERIOD"), month.period);
    chain.cds.SetParam(QStringLiteral("START_DATE"), month.start);
    chain.cds.SetParam(QStringLiteral("END_DATE"), month.end);
}

// ---- the data module ------------------------------------------------------------------------------------

TE_PayRunData::TE_PayRunData()
    : PayslipLines(QStringLiteral("PayslipLines"), PayslipLinesSql({})),
      CashBankL(QStringLiteral("CashBankL"), CashBankAccountsSql) {
    cdsPayslipLines.SetReadOnly(true);
    // Runs at each opening, so the format is applied again whenever the month changes.
    cdsPayslipLines.AfterOpen = [](DataSet &ds) {
        const QString format = PayrollAmountFormat();
        for (const char *name : {"AMOUNT", "LOAN_AMOUNT", "LOAN_BALANCE"})
            if (Field *f = ds.FindField(QLatin1String(name)))
                f->SetDisplayFormat(format);
    };
}

void TE_PayRunData::LoadPeriods() {
    Periods = PayPeriods(CurrentFinYrCode, true);
}

// An invalid month is accepted: the flags fall back to their defaults and the payslip lines stay
// closed.
void TE_PayRunData::SetMonth(const TPayPeriod &month) {
    Month = month;
    LoadMonth();
}

void TE_PayRunData::LoadMonth() {
    // Reset first, so that a month without a header row does not keep the flags and voucher number
    // of the one loaded before.
    HasHeader = Closed = false;
    GenJvVoucherNo = 0;
    UnpostedCount = 0;
    if (Month.isValid()) {
        DbTransaction tr = readTransaction();
        DbStatement st(tr, kMonthRow);
        st.setParam(QStringLiteral("Y"), Month.finYrCode);
        st.setParam(QStringLiteral("P"), Month.period);
        st.execute();
        // A row means the month was generated at some time; Clear leaves it in place, so HasHeader
        // stays true after clearing.
        if (st.next()) {
            HasHeader = true;
            // A NULL number becomes 0, the same as no voucher.
            GenJvVoucherNo = qint32(st.value(0).toLongLong());
            Closed = st.value(1).toLongLong() == 1;
        }
        st.close();
        DbStatement count(tr, kUnpostedCount);
        count.setParam(QStringLiteral("Y"), Month.finYrCode);
        count.setParam(QStringLiteral("P"), Month.period);
        count.execute();
        if (count.next())
            UnpostedCount = int(count.value(0).toLongLong());
    }
    ReopenPayslipLines();
}

void TE_PayRunData::ReopenPayslipLines() {
    // Closed before the test, so that lines of the former month do not stay visible when the new
    // one is invalid.
    cdsPayslipLines.Close();
    if (!Month.isValid())
        return;
    SetPayslipParams(PayslipLines, Month);
    cdsPayslipLines.Open();
}

// Adds up the signed amounts of the open payslip lines, loan instalments included: 1000 + 200 - 50
// - 100 gives 1050. The result is zero when the lines are closed or the employee has none, so
// LoadMonth must have run for the month. Record numbers start at 1.
Currency TE_PayRunData::NetPayOf(const QString &acCode) {
    Currency net;
    if (!cdsPayslipLines.Active())
        return net;
    const Field &code = F(cdsPayslipLines, "AC_CODE");
    const Field &amount = F(cdsPayslipLines, "AMOUNT");
    for (int i = 1; i <= cdsPayslipLines.RecordCount(); ++i)
        if (cdsPayslipLines.ValueAt(i, code).toString() == acCode)
            net += MoneyOf(cdsPayslipLines.ValueAt(i, amount));
    return net;
}

// Writes nothing, which lets generationCurrent repeat the computation just to compare it. Generate
// uses the same path, so both see the data by the same rules.
TPayRunResult TE_PayRunData::readAndCompute() {
    QList<TPayEmployee> employees;
    QList<TFixedPay> fixedPay;
    QList<TMonthPay> monthPay;
    DbTransaction tr = readTransaction();
    {
        // The values are taken in the column order of kEmployees. A NULL ISACTIVE reads as 0 and
        // makes the employee inactive.
        DbStatement st(tr, kEmployees);
        st.execute();
        while (st.next())
            employees << TPayEmployee{text(st.value(0)),    text(st.value(1)),
                                      text(st.value(2)),    st.value(3).toLongLong() == 1,
                                      st.value(4).toDate(), st.value(5)};
    }
    {
        DbStatement st(tr, kFixedPay);
        st.execute();
        while (st.next())
            fixedPay << TFixedPay{text(st.value(0)), qint32(st.value(1).toLongLong()),
                                  text(st.value(2)), qint32(st.value(3).toLongLong()),
                                  text(st.value(4)), MoneyOf(st.value(5))};
    }
    {
        DbStatement st(tr, kMonthPay);
        st.setParam(QStringLiteral("Y"), Month.finYrCode);
        st.setParam(QStringLiteral("P"), Month.period);
        st.execute();
        while (st.next())
            monthPay << TMonthPay{qint32(st.value(0).toLongLong()),
                                  text(st.value(1)),
                                  qint32(st.value(2).toLongLong()),
                                  text(st.value(3)),
                                  qint32(st.value(4).toLongLong()),
                                  text(st.value(5)),
                                  text(st.value(6)),
                                  MoneyOf(st.value(7))};
    }
    return ComputePayRun(employees, fixedPay, monthPay, Month);
}

// Can be repeated until the month is closed: the same voucher is opened again and its lines and
// the payslip are replaced. Returns false for an invalid month or when the voucher was not saved.
bool TE_PayRunData::Generate() {
    if (!Month.isValid())
        return false;
    // Reads the state afresh, since the flags on screen may be old; the voucher number used below
    // comes from here as well.
    LoadMonth();
    if (Closed)
        throw InitError(PayrollClosedMessage);
    // Whether the voucher exists decides which right is needed: changing one or entering a new
    // one.
    const bool found = Voucher.OpenForEdit(Month.finYrCode, GenJvVoucherNo);
    if (found)
        CheckEditAccess();
    else
        CheckNewAccess();
    // Computed before the voucher is touched, so a missing account stops the run with the
    // voucher's lines as they were.
    const TPayRunResult run = readAndCompute();
    if (!found)
        Voucher.StartNew(Month.finYrCode, QStringLiteral("C"));
    Voucher.SetVoucherDate(Month.end);
    F(Voucher.cdsHead, "NARRATION").SetAsString(QStringLiteral("Salary Generation for ") + Month.monthYear());
    // Replaced, not appended; a second run would otherwise book the month twice.
    Voucher.ReplaceLines(run.lines);

    // The callbacks write for this copy, independent of the member.
    const TPayPeriod month = Month;
    const TVoucherSaveResult saved = Voucher.Save(
        QStringLiteral("Payroll"),
        [&](DbTransaction &tr) {
            // Another workstation may have closed the month since it was loaded.
            if (IsPayMonthClosed(tr, month.finYrCode, month.period))
                throw InitError(PayrollClosedMessage);
            const QVariantHash key{{QStringLiteral("Y"), month.finYrCode},
                                   {QStringLiteral("P"), month.period}};
            // The header row has to exist before the second callback, which records the voucher
            // number with a plain update.
            DbStatement header(tr, kWriteMonth);
            header.setParam(QStringLiteral("Y"), month.finYrCode);
            header.setParam(QStringLiteral("P"), month.period);
            header.execute();
            // Clearing before inserting removes employees who no longer qualify, such as one made
            // inactive since the last run.
            DbStatement clear(tr, kDeleteUnposted);
            for (auto it = key.begin(); it != key.end(); ++it) clear.setParam(it.key(), it.value());
            clear.execute();
            DbStatement paid(tr, kInsertPaid);
            for (const QString &acCode : run.paidEmployees) {
                for (auto it = key.begin(); it != key.end(); ++it) paid.setParam(it.key(), it.value());
                paid.setParam(QStringLiteral("A"), acCode);
                paid.execute();
            }
            // The payslip is rewritten as a whole, unlike E_PAYDET, where posted rows survive.
            DbStatement dropSlip(tr, kDeletePayslip);
            for (auto it = key.begin(); it != key.end(); ++it) dropSlip.setParam(it.key(), it.value());
            dropSlip.execute();
            DbStatement slip(tr, kInsertPayslip);
            // Counts through the whole month and does not restart for each employee; it preserves
            // the order ComputePayRun gave the rows.
            int slno = 0;
            for (const TPayslipRow &r : run.payslip) {
                for (auto it = key.begin(); it != key.end(); ++it) slip.setParam(it.key(), it.value());
                slip.setParam(QStringLiteral("S"), ++slno);
                slip.setParam(QStringLiteral("A"), r.acCode);
                slip.setParam(QStringLiteral("POS"), r.positionId);
                slip.setParam(QStringLiteral("PAY"), r.paymentId);
                slip.setParam(QStringLiteral("N"), r.narration);
                slip.setParam(QStringLiteral("AMT"), r.amount.toDouble());
                slip.setParam(QStringLiteral("T"), r.heading);
                slip.setParam(QStringLiteral("B"), r.basicPay);
                slip.setParam(QStringLiteral("ACC"), r.postAcCode);
                slip.execute();
            }
        },
        [&](DbTransaction &tr, qint32 voucherNo) {
            // The month keeps the number of its voucher, claimed last.
            DbStatement header(tr, kRecordVoucher);
            header.setParam(QStringLiteral("Y"), month.finYrCode);
            header.setParam(QStringLiteral("P"), month.period);
            header.setParam(QStringLiteral("V"), voucherNo);
            header.execute();
        });
    // After a save that did not go through, the number of the last successful voucher remains.
    if (saved.saved())
        LastVoucherNo = saved.voucherNo;
    LoadMonth();
    return saved.saved();
}

// Empties a generated month that is still open: unposted employees, voucher lines and payslip go,
// while the header row with its voucher number stays. The next Generate therefore looks for the
// same voucher again.
void TE_PayRunData::Clear() {
    if (!Month.isValid())
        return;
    CheckDeleteAccess();
    LoadMonth();
    if (Closed)
        throw InitError(PayrollClosedMessage);
    if (!HasHeader)
        return;
    {
        DbTransaction tr(AcctDataConnection());
        // Asked again inside the writing transaction, because another workstation may have closed
        // the month after LoadMonth read it.
        if (IsPayMonthClosed(tr, Month.finYrCode, Month.period))
            throw InitError(PayrollClosedMessage);
        // The statements run here take the year and one more parameter, either the voucher number
        // or the period; the flag says which.
        const auto run = [&](const QString &sql, bool withVoucher) {
            DbStatement st(tr, sql);
            st.setParam(QStringLiteral("Y"), Month.finYrCode);
            if (withVoucher)
                st.setParam(QStringLiteral("V"), GenJvVoucherNo);
            else
                st.setParam(QStringLiteral("P"), Month.period);
            st.execute();
        };
        run(kDeleteUnposted, false);
        run(kClearLines, true);
        run(kDeletePayslip, false);
        // The three deletions take effect together, so a payslip is not left standing without its
        // journal lines.
        tr.commit();
    }
    // Runs after the block has ended the transaction, and so reads the committed state.
    LoadMonth();
}

void TE_PayRunData::PreparePosting() {
    // Also reopens the payslip lines, from which NetPayOf takes the amounts below.
    LoadMonth();
    if (PostRows.Active())
        PostRows.Close();
    // The fields are defined on the first call and reused later. Their order is the order of the
    // values in AppendRecord.
    if (PostRows.FieldCount() == 0) {
        QList<FieldDef> defs;
        FieldDef code, name, pay, net, selected;
        code.name = QStringLiteral("AC_CODE");
        code.size = 8;
        name.name = QStringLiteral("EMPNAME");
        name.size = 100;
        pay.name = QStringLiteral("PAC_CODE");
        pay.size = 8;
        net.name = QStringLiteral("NET_PAY");
        net.type = FieldType::Currency;
        selected.name = QStringLiteral("SELECTED");
        selected.type = FieldType::Boolean;
        PostRows.FieldDefs() = {code, name, pay, net, selected};
    }
    PostRows.CreateDataSet();
    F(PostRows, "NET_PAY").SetDisplayFormat(PayrollAmountFormat());
    if (Month.isValid()) {
        DbTransaction tr = readTransaction();
        // Everyone unposted is offered and preselected. The net pay is fixed in the row at this
        // point; Post uses it without summing the payslip again.
        DbStatement st(tr, kUnposted);
        st.setParam(QStringLiteral("Y"), Month.finYrCode);
        st.setParam(QStringLiteral("P"), Month.period);
        st.execute();
        while (st.next()) {
            const QString acCode = text(st.value(0));
            PostRows.AppendRecord(
                {acCode, text(st.value(1)), text(st.value(2)), QVariant::fromValue(NetPayOf(acCode)), true});
        }
    }
    PostRows.First();
    CashBankL.Reopen();
}

// Recomputes the month and compares it with the stored payslip. If an addition of 200 is raised to
// 250 after Generate, one key differs and the result is false. Position, BASICPAY and heading are
// not compared, so a change in those alone goes unnoticed here.
bool TE_PayRunData::generationCurrent() {
    const auto key = [](const QString &acCode, qint32 paymentId, const QString &narration, Currency amount,
                        const QString &account) {
        // The narration is filled in by the last call together with the values after it, so a
        // percent sign with a digit in it is not mistaken for a marker.
        return QStringLiteral("%1|%2|%3|%4|%5")
            .arg(acCode)
            .arg(paymentId)
            .arg(narration, amount.toString(), account);
    };
    QStringList now, stored;
    for (const TPayslipRow &r : readAndCompute().payslip)
        now << key(r.acCode, r.paymentId, r.narration, r.amount, r.postAcCode);
    DbTransaction tr = readTransaction();
    DbStatement st(tr, kGeneratedSlip);
    st.setParam(QStringLiteral("Y"), Month.finYrCode);
    st.setParam(QStringLiteral("P"), Month.period);
    st.execute();
    while (st.next())
        stored << key(text(st.value(0)), qint32(st.value(1).toLongLong()), text(st.value(2)),
                      MoneyOf(st.value(3)), text(st.value(4)));
    // Sorting both lists makes the order of the rows irrelevant, while repeated rows still have to
    // occur equally often.
    now.sort();
    stored.sort();
    return now == stored;
}

// May run several times for one month: the first posting closes it and later ones pay the
// employees left over. Returns false when the month is invalid or was not generated, or when the
// voucher was not saved; refusals are raised as errors.
bool TE_PayRunData::Post(const QDate &postingDate) {
    if (!Month.isValid())
        return false;
    CheckNewAccess();
    // Both limits are inclusive: the month's first day and the last day of the accounting year are
    // accepted.
    if (postingDate < Month.start)
        throw InitError(kPrevMonthMessage);
    if (postingDate > AccountsModule().AC_TrEnDate().date())
        throw InitError(kNextYearMessage);
    PostRows.CheckBrowseMode();
    LoadMonth();
    if (!HasHeader)
        return false;
    // The month closes with its first posting: pay data entered after the generation (an addition, the
    // timesheet's overtime, an employee's pay items) would then never be paid.
    if (!Closed && !generationCurrent())
        throw InitError(QStringLiteral("The pay data of %1 changed after it was generated: Generate it again "
                                       "before posting.")
                            .arg(Month.monthYear()));

    QList<TPostingRow> rows;
    for (int i = 1; i <= PostRows.RecordCount(); ++i) {
        // The fields read below belong to the current record, so the loop moves the dataset
        // itself.
        PostRows.SetRecNo(i);
        const bool selected = F(PostRows, "SELECTED").AsBoolean();
        // A net pay below zero (the month's loan instalment above the pay) would be posted as money received
        // from the employee. Refused for everyone the first posting leaves unposted too: once the month
        // closes, its instalment can no longer be lowered and he could never be posted.
        const Currency net = F(PostRows, "NET_PAY").AsCurrency();
        if (net < Currency() && (selected || !Closed))
            throw InitError(QStringLiteral("The net pay of %1 for %2 is below zero (%3): lower his "
                                           "deductions or loan instalment of the month, then post.")
                                .arg(F(PostRows, "EMPNAME").AsString(), Month.monthYear(),
                                     FormatFloat(PayrollAmountFormat(), net.toDouble())));
        if (!selected)
            continue;
        // Trimmed, so that an account code of blanks counts as missing in the next test.
        TPostingRow r{F(PostRows, "AC_CODE").AsString(), F(PostRows, "EMPNAME").AsString(),
                      F(PostRows, "PAC_CODE").AsString().trimmed(), F(PostRows, "NET_PAY").AsCurrency()};
        if (r.payAcCode.isEmpty())
            throw InitError(kNoPaymentAccount);
        rows << r;
    }
    // A posting of nobody would close the month with an empty voucher.
    if (rows.isEmpty())
        throw InitError(QStringLiteral("Choose the employees to post."));
    // Gives the employees' debit lines, and the order in which the rows are updated, by account
    // code.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TPostingRow &a, const TPostingRow &b) { return a.acCode < b.acCode; });
    const QString narration = QStringLiteral("Salary Posting for ") + Month.monthYear();

    // The voucher is numbered in the active financial year, whereas the payroll tables below are
    // addressed by the year of the month itself.
    Voucher.StartNew(AccountsModule().AC_ActiveFinYrCode(), QStringLiteral("C"));
    Voucher.SetVoucherDate(postingDate);
    F(Voucher.cdsHead, "NARRATION").SetAsString(narration);
    F(Voucher.cdsHead, "REF_DOC_NO").SetAsString(QStringLiteral("P"));
    Voucher.ReplaceLines(ComputePosting(rows, narration));

    const TPayPeriod month = Month;
    const TVoucherSaveResult saved = Voucher.Save(QStringLiteral("Payroll"), [&](DbTransaction &tr) {
        // Repeated harmlessly by later postings, as the flag is then already 1. It shares the
        // transaction with the employees' updates, so a refusal below is raised before the closing
        // is final.
        DbStatement close(tr, kCloseMonth);
        close.setParam(QStringLiteral("Y"), month.finYrCode);
        close.setParam(QStringLiteral("P"), month.period);
        close.execute();
        DbStatement post(tr, kPostEmployee);
        for (const TPostingRow &r : rows) {
            post.setParam(QStringLiteral("Y"), month.finYrCode);
            post.setParam(QStringLiteral("P"), month.period);
            post.setParam(QStringLiteral("A"), r.acCode);
            post.execute();
            // Posted meanwhile from another workstation: this posting would pay him twice.
            if (post.rowsAffected() != 1)
                throw InitError(QStringLiteral("The payroll of %1 is posted already.").arg(r.name));
        }
    });
    if (saved.saved())
        LastVoucherNo = saved.voucherNo;
    // Reloads whether or not the save went through; PostRows is not refilled and needs
    // PreparePosting again.
    LoadMonth();
    return saved.saved();
}
