/*
 * Turns a month of timesheet days into pay amounts and writes them as pay transactions. SetMonth
 * picks the month and drops the old summary, Process fills Summary with one row per employee who
 * has hours, and Post reads the amounts back from those rows. The hours come from the timesheet
 * database and the pay items from the company database, so Process joins the two in code, one
 * employee at a time. Post works in the company database alone and replaces the month's earlier
 * postings in a single transaction.
 */
#include "E_TimesheetPost.h"

#include "E_Common.h"
#include "E_Timesheet.h"
#include "E_TimesheetDb.h"
#include "platform/data/Field.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/Numbering.h"
#include "shell/core/SessionState.h"

namespace {

const QString kSettings = QStringLiteral("select first 1 OT_PAYMENTID, LEAVE_PAYMENTID from E_SETTINGS");
// The left join keeps employees whose department code has no DEPT row; their DEPTNAME is null.
const QString kEmployees = QStringLiteral(
    "select e.AC_CODE, e.EMPNAME, e.ID, d.DEPTNAME, e.OT_PERCENT from E_EMPMAS e left join DEPT d on "
    "d.DEPTCODE = e.DEPTCODE where e.DOJ <= :S and e.HAS_TIMESHEET = 1 and e.ISACTIVE = 1 "
    "order by d.DEPTNAME, e.EMPNAME");
const QString kPayItems = QStringLiteral(
    "select m.PAYTYPE, m.BASICPAY, sum(p.AMOUNT) from E_EMPPAY p join E_PAYMENTS m on m.PAYMENTID = "
    "p.PAYMENTID where p.AC_CODE = :A group by m.PAYMENTID, m.PAYTYPE, m.BASICPAY");
const QString kDays = QStringLiteral(
    "select TOTAL_HRS, OT_HRS, LEAVE_HRS, LEAVE_ID, LEAVE_DAYS from E_TIMESHEET where AC_CODE = :A and "
    "TS_DATE between :S and :E");
const QString kPayItemExists = QStringLiteral("select count(*) from E_PAYMENTS where PAYMENTID = :M");
// Only rows flagged TSPOSTING = 1 go, the flag kWritePosting sets; other entries of the month
// stay.
const QString kDropPostings =
    QStringLiteral("delete from E_PAYTRANS where FIN_YR_CODE = :Y and PERIOD = :P and TSPOSTING = 1");
const QString kWritePosting = QStringLiteral(
    "insert into E_PAYTRANS (FIN_YR_CODE, PERIOD, SLNO, AC_CODE, PAYMENTID, NARRATION, AMOUNT, TSPOSTING) "
    "values (:Y, :P, :S, :A, :M, :N, :AMT, 1)");

Currency round2(double v) {
    return Currency::fromDouble(RoundN(v, 2));
}

}  // namespace

// Example: basic 3000, allowance 600, 10 overtime hours at OT percent 1.5 give 3000 / 30 / 8 =
// 12.50 an hour and 187.50 overtime. In a 30-day month 2 annual leave days cost 2 x 3600 / 30 =
// 240 and 1 other day 3000 / 30 = 100, together 340. Overtime divides by a fixed 30 days, leave by
// the real length of the month.
TTimesheetAmounts TimesheetAmounts(const TTimesheetMonth &m) {
    TTimesheetAmounts a;
    const double basic = m.basic.toDouble(), allowance = m.allowance.toDouble();
    if (basic > 0 && m.otPercent != 0)
        a.overtime = round2(m.otHours * (basic / 30 / 8) * m.otPercent);
    // A day count of 0 or less falls back to 30, which also rules out a division by zero below.
    const int n = m.daysInMonth > 0 ? m.daysInMonth : 30;
    if (basic + allowance > 0 && m.annualLeave > 0)
        a.leaveDeduction = round2(m.annualLeave * (basic + allowance) / n);
    // Each part is rounded before it is added, so the total can differ by a cent from rounding the
    // sum once.
    if (basic > 0 && m.otherLeave > 0)
        a.leaveDeduction += round2(m.otherLeave * basic / n);
    return a;
}

TE_TimesheetPostData::TE_TimesheetPostData() {
    // Process appends its rows by position, so a field added or moved here needs the same change
    // in its AppendRecord call.
    Summary.FieldDefs() = {MakeFieldDef("FIN_YR_CODE", FieldType::Integer),
                           MakeFieldDef("PERIOD", FieldType::Integer),
                           MakeFieldDef("AC_CODE", FieldType::String, 8),
                           MakeFieldDef("DEPTNAME", FieldType::String, 50),
                           MakeFieldDef("EMPNAME", FieldType::String, 100),
                           MakeFieldDef("ID", FieldType::String, 15),
                           MakeFieldDef("TOTAL_HRS", FieldType::Float),
                           MakeFieldDef("OT_HRS", FieldType::Float),
                           MakeFieldDef("LEAVE_HRS", FieldType::Float),
                           MakeFieldDef("LEAVE_DAYS", FieldType::Float),
                           MakeFieldDef("SALARY_AMT", FieldType::Currency),
                           MakeFieldDef("ALLOWANCE_AMT", FieldType::Currency),
                           MakeFieldDef("OT_AMT", FieldType::Currency),
                           MakeFieldDef("DED_AMT", FieldType::Currency),
                           MakeFieldDef("OTHER_DED_AMT", FieldType::Currency),
                           MakeFieldDef("NET_AMOUNT", FieldType::Currency)};
}

void TE_TimesheetPostData::LoadPeriods() {
    Periods = PayPeriods(CurrentFinYrCode);
}

void TE_TimesheetPostData::SetMonth(const TPayPeriod &month) {
    Month = month;
    // Rows of the former month must not survive: Post takes the period from Month and the amounts
    // from Summary, and would book them under the new month.
    if (Summary.Active())
        Summary.Close();
    CanPost = false;
    if (month.isValid()) {
        DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
        CanPost = !IsPayMonthClosed(tr, month.finYrCode, month.period);
    }
}

void TE_TimesheetPostData::Process() {
    if (Summary.Active())
        Summary.Close();
    // Created before the month is checked, so an invalid month leaves an open but empty summary,
    // which Post ignores.
    Summary.CreateDataSet();
    for (const char *name : {"TOTAL_HRS", "OT_HRS", "LEAVE_HRS", "LEAVE_DAYS"})
        F(Summary, name).SetDisplayFormat(QStringLiteral("0.00"));
    const QString money = PayrollAmountFormat();
    for (const char *name :
         {"SALARY_AMT", "ALLOWANCE_AMT", "OT_AMT", "DED_AMT", "OTHER_DED_AMT", "NET_AMOUNT"})
        F(Summary, name).SetDisplayFormat(money);
    if (!Month.isValid())
        return;
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    DbTransaction ts(TimesheetConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement emp(tr, kEmployees);
    emp.setParam(QStringLiteral("S"), Month.start);
    emp.execute();
    while (emp.next()) {
        const QString acCode = emp.value(0).toString();
        TTimesheetMonth m;
        m.daysInMonth = Month.start.daysInMonth();
        m.otPercent = emp.value(4).toDouble();
        bool anyHours = false;
        DbStatement days(ts, kDays);
        days.setParam(QStringLiteral("A"), acCode);
        days.setParam(QStringLiteral("S"), Month.start);
        days.setParam(QStringLiteral("E"), Month.end);
        days.execute();
        while (days.next()) {
            // An employee counts as soon as one day has a total, overtime or leave value that is
            // not null. Rows whose three columns are still empty do not bring him into the
            // summary.
            for (int c = 0; c < 3; ++c) anyHours = anyHours || !days.value(c).isNull();
            // Durations are stored as times of day: 07:30 is 27000 seconds and adds 7.5 hours.
            m.totalHours += SecondsOf(days.value(0).toTime()) / 3600.0;
            m.otHours += SecondsOf(days.value(1).toTime()) / 3600.0;
            m.leaveHours += SecondsOf(days.value(2).toTime()) / 3600.0;
            (days.value(3).toInt() == 1 ? m.annualLeave : m.otherLeave) += days.value(4).toDouble();
        }
        if (!anyHours)
            continue;
        DbStatement items(tr, kPayItems);
        items.setParam(QStringLiteral("A"), acCode);
        items.execute();
        while (items.next()) {
            const Currency amount = MoneyOf(items.value(2));
            // Pay type "1" adds to the salary, split into basic and allowance by BASICPAY. Other
            // types count as deductions with the sign dropped, so -50 and 50 both deduct 50.
            if (items.value(0).toString() == QLatin1String("1"))
                (items.value(1).toInt() == 1 ? m.basic : m.allowance) += amount;
            else
                m.otherDeduction += amount < Currency() ? -amount : amount;
        }
        const TTimesheetAmounts a = TimesheetAmounts(m);
        // Amounts of zero or less become null and leave the cell empty; the net amount is stored
        // whatever its sign.
        const auto positive = [](Currency c) { return c > Currency() ? QVariant::fromValue(c) : QVariant(); };
        const Currency net = m.basic + m.allowance + a.overtime - a.leaveDeduction - m.otherDeduction;
        Summary.AppendRecord({Month.finYrCode, Month.period, acCode, emp.value(3), emp.value(1), emp.value(2),
                              m.totalHours, m.otHours, m.leaveHours, RoundN(m.annualLeave + m.otherLeave, 2),
                              positive(m.basic), positive(m.allowance), positive(a.overtime),
                              positive(a.leaveDeduction), positive(m.otherDeduction),
                              QVariant::fromValue(net)});
    }
    Summary.First();
}

void TE_TimesheetPostData::Post() {
    if (!Summary.Active() || Summary.IsEmpty() || !Month.isValid())
        return;
    DbTransaction tr(AcctDataConnection());
    // Asked again inside the posting transaction, because CanPost was read when the month was
    // chosen and the month may have been closed since.
    if (IsPayMonthClosed(tr, Month.finYrCode, Month.period))
        throw InitError(PayrollClosedMessage);
    // Without a settings row both items stay 0, and requireItem then looks for a pay item numbered
    // 0.
    qint32 otItem = 0, leaveItem = 0;
    {
        DbStatement st(tr, kSettings);
        st.execute();
        if (st.next()) {
            otItem = st.value(0).toInt();
            leaveItem = st.value(1).toInt();
        }
    }
    // A row whose pay item does not exist reaches no payslip: the posting is refused instead.
    const auto requireItem = [&](qint32 item, const char *amountField, const QString &caption) {
        bool any = false;
        // Record numbers start at 1. The scan moves the summary's cursor and stops at the first
        // positive amount; without one the pay item is not needed and may be unset.
        for (int r = 1; r <= Summary.RecordCount() && !any; ++r) {
            Summary.SetRecNo(r);
            any = F(Summary, amountField).AsCurrency() > Currency();
        }
        if (!any)
            return;
        DbStatement st(tr, kPayItemExists);
        st.setParam(QStringLiteral("M"), item);
        st.execute();
        if (!st.next() || st.value(0).toInt() == 0)
            throw InitError(
                QStringLiteral("Choose the \"%1\" pay item in the payroll settings before posting "
                               "the timesheet.")
                    .arg(caption));
    };
    // Both checks come before the delete, so a refused posting has not touched the earlier rows.
    requireItem(otItem, "OT_AMT", QStringLiteral("Overtime Payment"));
    requireItem(leaveItem, "DED_AMT", QStringLiteral("Leave Deduction"));
    DbStatement drop(tr, kDropPostings);
    drop.setParam(QStringLiteral("Y"), Month.finYrCode);
    drop.setParam(QStringLiteral("P"), Month.period);
    drop.execute();
    // One statement serves all rows; post sets each parameter again before executing it.
    DbStatement write(tr, kWritePosting);
    const auto post = [&](const QString &acCode, qint32 item, const QString &narration, Currency amount) {
        write.setParam(QStringLiteral("Y"), Month.finYrCode);
        write.setParam(QStringLiteral("P"), Month.period);
        write.setParam(QStringLiteral("S"), GetGeneratorNext(tr, QStringLiteral("E_PAYTRANSSLNO")));
        write.setParam(QStringLiteral("A"), acCode);
        write.setParam(QStringLiteral("M"), item);
        write.setParam(QStringLiteral("N"), narration);
        write.setParam(QStringLiteral("AMT"), amount.toDouble());
        write.execute();
    };
    for (int r = 1; r <= Summary.RecordCount(); ++r) {
        Summary.SetRecNo(r);
        const QString acCode = F(Summary, "AC_CODE").AsString();
        const Currency ot = F(Summary, "OT_AMT").AsCurrency(), ded = F(Summary, "DED_AMT").AsCurrency();
        if (ot > Currency())
            post(acCode, otItem, QStringLiteral("Overtime"), ot);
        if (ded > Currency())
            post(acCode, leaveItem, QStringLiteral("Leave Deduction"), ded);
    }
    // The delete and the new rows take effect together, so no other transaction sees the month
    // without its postings.
    tr.commit();
    Summary.First();
}
