/*
 * Records leave entries and supplies the row sets of the payroll reports. A new entry gets its key
 * and default dates at once, is checked when it is posted, and is written by Save; the names shown
 * beside it are looked up in the employee and leave lists, which Open therefore loads first. The
 * report half opens each chain for a month or a date. Payslips serves two reports in turn, each
 * putting its own select into the chain before opening it.
 */
#include "E_Leave.h"

#include "E_Common.h"
#include "E_Masters.h"
#include "E_PayRun.h"
#include "platform/data/Field.h"
#include "shell/core/Errors.h"
#include "shell/core/Numbering.h"
#include "shell/core/SessionState.h"

namespace {

const QString kLeaves = QStringLiteral("select * from E_LEAVETRANS order by TRAN_ID");
// Only active employees are offered. HAS_TIMESHEET is not for display: PayRunNote reads it to
// choose its text.
const QString kEmployeesL = QStringLiteral(
    "select e.AC_CODE, e.EMPNAME, e.ID, d.DEPTNAME, e.HAS_TIMESHEET from E_EMPMAS e "
    "left join DEPT d on d.DEPTCODE = e.DEPTCODE where e.ISACTIVE = 1 order by e.EMPNAME");
const QString kLeaveKindsL =
    QStringLiteral("select LEAVE_ID, LEAVE_NAME from E_LEAVEMAS order by LEAVE_NAME");
// One row per day and user, from the first to the last log row of the day. Hours are cut, not
// rounded: 08:00 to 16:45 is 31500 seconds, 8.75 hours, and shows 8. A day with a single log row
// has equal times and 0 hours. The upper limit is the day after :E, exclusive, so rows late on the
// last day still count.
const QString kAttendance = QStringLiteral(
    "select x.*, cast(floor(datediff(second from x.IN_TIME to x.OUT_TIME) / 3600.0) as integer) HOURS from "
    "(select cast(t.VOUCHER_DATE as date) \"DAY\", t.USERID, e.EMPNAME, e.AC_CODE, min(t.TRAN_DATE) IN_TIME, "
    "max(t.TRAN_DATE) OUT_TIME from TRANSLOG t join E_EMPMAS e on e.USERID = t.USERID where t.TRAN_CODE = -1 "
    "and t.TRAN_DATE >= :S and t.TRAN_DATE < dateadd(1 day to cast(:E as date)) group by 1, 2, 3, 4) x "
    "order by 1, 2, 3, 4");
// Starts from the payslip rows, so an employee without any in the month is missing, while one
// without department, position or paying account still appears. Every plain column must stay in
// the group by list, or the sum is refused.
const QString kSalaryList = QStringLiteral(
    "select d.DEPTNAME, e.ID, e.SALUTATION, e.EMPNAME, e.EMAIL, p.POSITIONDESC, a.AC_NAME PAYACNAME, "
    "cast(sum(s.AMOUNT) as double precision) SALARY from E_PAYSLIP s join E_EMPMAS e on e.AC_CODE = "
    "s.AC_CODE "
    "left join DEPT d on d.DEPTCODE = e.DEPTCODE left join E_POSITIONS p on p.POSITIONID = e.POSITIONID "
    "left join ACMASTER a on a.AC_CODE = e.PAC_CODE where s.FIN_YR_CODE = :FIN_YR_CODE and s.PERIOD = "
    ":PERIOD "
    "group by d.DEPTNAME, e.ID, e.SALUTATION, e.EMPNAME, e.EMAIL, p.POSITIONDESC, a.AC_NAME "
    "order by d.DEPTNAME, e.ID, e.SALUTATION, e.EMPNAME, e.EMAIL, p.POSITIONDESC, a.AC_NAME");
// Documents that expired before :D are listed too, not only those expiring on it; one without an
// expiry date never matches the comparison.
const QString kDocExpiry = QStringLiteral(
    "select k.DOC_NAME, e.ID, e.EMPNAME, d.DOC_NO, d.EXPIRY_DATE from E_EMPDOCS d join E_EMPMAS e on "
    "e.AC_CODE = d.AC_CODE join E_DOCUMENTS k on k.DOC_CODE = d.DOC_CODE where d.ISACTIVE = 1 and "
    "d.EXPIRY_DATE <= :D order by k.DOC_NAME, d.EXPIRY_DATE, e.EMPNAME");

}  // namespace

TE_LeaveData::TE_LeaveData()
    : Leaves(QStringLiteral("LeaveTrans"), kLeaves, UpdateMode::WhereKeyOnly, DataChain::On::Direct),
      EmployeesL(QStringLiteral("LeaveEmployeesL"), kEmployeesL),
      LeaveKindsL(QStringLiteral("LeaveKindsL"), kLeaveKindsL) {
    // Each looked-up field has the same name in the entry as in the employee list, so one name
    // serves both ends.
    for (const char *name : {"EMPNAME", "ID", "DEPTNAME"})
        fdqLeaves.AddLookupField(QLatin1String(name), FieldType::String, 100, &EmployeesL.cds,
                                 QStringLiteral("AC_CODE"), QStringLiteral("AC_CODE"), QLatin1String(name));
    fdqLeaves.AddLookupField(QStringLiteral("LEAVE_NAME"), FieldType::String, 20, &LeaveKindsL.cds,
                             QStringLiteral("LEAVE_ID"), QStringLiteral("LEAVE_ID"),
                             QStringLiteral("LEAVE_NAME"));
    // The key is drawn in a short transaction of its own before the user has filled in anything,
    // so an abandoned entry leaves a gap in TRAN_ID. The connection is resolved first because the
    // transaction is built on it.
    fdqLeaves.OnNewRecord = [this](DataSet &ds) {
        Leaves.ResolveConnection();
        DbTransaction tr(*Leaves.sds.Connection());
        F(ds, "TRAN_ID").SetAsInteger(GetGeneratorNext(tr, QStringLiteral("E_LEAVETRAN_ID")));
        tr.commit();
        F(ds, "FROM_DATE").SetAsDate(WorkingDate);
        F(ds, "TO_DATE").SetAsDate(WorkingDate);
        F(ds, "POSTED").SetAsInteger(0);
    };
    // Runs on every post, so a refused row stays in edit and never reaches the write. Equal dates
    // pass: a leave of one day has the same from and to date.
    fdqLeaves.BeforePost = [](DataSet &ds) {
        if (F(ds, "AC_CODE").AsString().isEmpty())
            throw InitError(QStringLiteral("Please select Employee!"));
        if (F(ds, "LEAVE_ID").IsNull())
            throw InitError(QStringLiteral("Please select Leave name!"));
        if (F(ds, "TO_DATE").AsDate() < F(ds, "FROM_DATE").AsDate())
            throw InitError(QStringLiteral("From date should be less than To date!"));
    };
}

void TE_LeaveData::Open() {
    EmployeesL.Reopen();
    LeaveKindsL.Reopen();
    Leaves.Reopen();
    fdqLeaves.Last();
}

void TE_LeaveData::Close() {
    for (DataChain *c : {&Leaves, &EmployeesL, &LeaveKindsL})
        if (c->cds.Active())
            c->cds.Close();
}

// Post runs the checks of BeforePost; when one throws, WriteTogether is not reached.
void TE_LeaveData::Save() {
    if (fdqLeaves.IsEditing())
        fdqLeaves.Post();
    WriteTogether({&fdqLeaves});
}

QString TE_LeaveData::PayRunNote() {
    const QString viaTimesheet = QStringLiteral(
        "A leave reaches the pay run through the timesheet: the timesheet days it covers take its kind when "
        "they are loaded before they are saved, and Post Timesheet turns them into the leave deduction.");
    // With the entries closed or no employee chosen yet, the code is empty and the general note is
    // given.
    const QString code = fdqLeaves.Active() ? F(fdqLeaves, "AC_CODE").AsString() : QString();
    if (code.isEmpty())
        return viaTimesheet;
    const QVariant keeps =
        EmployeesL.cds.Lookup(QStringLiteral("AC_CODE"), code, QStringLiteral("HAS_TIMESHEET"));
    // The warning needs a value that was really found and is not 1; without a valid one the
    // general note stands.
    if (keeps.isValid() && keeps.toInt() != 1)
        return QStringLiteral(
                   "%1 keeps no timesheet: this leave is recorded, but no pay run deducts it. "
                   "Enter a deduction for it on Additions / Deductions.")
            .arg(F(fdqLeaves, "EMPNAME").AsString().trimmed());
    return viaTimesheet;
}

// The payslip select given here is only a first text: both payslip methods replace it before they
// open the chain.
TE_PayrollReportData::TE_PayrollReportData()
    : Attendance(QStringLiteral("Attendance"), kAttendance),
      DocExpiry(QStringLiteral("DocExpiry"), kDocExpiry),
      SalaryList(QStringLiteral("SalaryList"), kSalaryList),
      Payslips(QStringLiteral("PayslipReport"), PayslipLinesSql({})) {
    for (DataChain *c : {&Attendance, &DocExpiry, &SalaryList, &Payslips}) c->cds.SetReadOnly(true);
    SalaryList.cds.AfterOpen = [](DataSet &ds) { F(ds, "SALARY").SetDisplayFormat(PayrollAmountFormat()); };
}

// The month's last day is passed as it is; the select itself adds the day that makes it count in
// full.
void TE_PayrollReportData::OpenAttendance(const TPayPeriod &month) {
    Attendance.cds.SetParam(QStringLiteral("S"), month.start);
    Attendance.cds.SetParam(QStringLiteral("E"), month.end);
    Attendance.Reopen();
}

void TE_PayrollReportData::OpenDocExpiry(const QDate &asOn) {
    DocExpiry.cds.SetParam(QStringLiteral("D"), asOn);
    DocExpiry.Reopen();
}

void TE_PayrollReportData::OpenSalaryList(const TPayPeriod &month) {
    SalaryList.cds.SetParam(QStringLiteral("FIN_YR_CODE"), month.finYrCode);
    SalaryList.cds.SetParam(QStringLiteral("PERIOD"), month.period);
    SalaryList.Reopen();
}

// The chain is closed before its select is changed, and the parameters are set after that, since
// they belong to the new text. The select is set on every call because OpenMyPayslips may have
// left its own behind.
void TE_PayrollReportData::OpenPayslipReport(const TPayPeriod &month) {
    if (Payslips.cds.Active())
        Payslips.cds.Close();
    Payslips.sds.SetSQL(
        PayslipLinesSql({.separateLoans = true, .activeLoansOnly = true, .printChoiceOnly = true}));
    SetPayslipParams(Payslips, month);
    Payslips.cds.Open();
}

// Unlike the payslip report, this does not ask for printChoiceOnly and limits the lines by user
// instead. The closed state is read in a short read-only transaction that ends before the payslips
// are opened.
void TE_PayrollReportData::OpenMyPayslips(const TPayPeriod &month, const QString &userId) {
    if (Payslips.cds.Active())
        Payslips.cds.Close();
    bool closed = false;
    {
        DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
        closed = IsPayMonthClosed(tr, month.finYrCode, month.period);
    }
    Payslips.sds.SetSQL(PayslipLinesSql({.separateLoans = true, .activeLoansOnly = true, .ofUser = true}));
    SetPayslipParams(Payslips, month);
    // An open month shows nothing (a null user matches no employee): its lines may still change.
    Payslips.cds.SetParam(QStringLiteral("USERID"),
                          closed ? QVariant(userId) : QVariant(QMetaType::fromType<QString>()));
    Payslips.cds.Open();
}

void TE_PayrollReportData::Close() {
    for (DataChain *c : {&Attendance, &DocExpiry, &SalaryList, &Payslips})
        if (c->cds.Active())
            c->cds.Close();
}
