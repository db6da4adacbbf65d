/*
 * Opens the read-only queries for payslip delivery, the salary ledger, the mail log and the
 * payslip lines. Each month-based load binds the year and period to its chain before opening it.
 * The three delivery lists run one SQL text that differs only in the payslip choices it admits.
 * The payslip lines share a single chain, so each load replaces the previous one's SQL, parameters
 * and filter state. Chosen employees are picked by a filter over the whole month's lines, using
 * the set kept in only_.
 */
#include "E_Payslips.h"

#include "E_PayRun.h"
#include "platform/data/Field.h"

const QString PayslipReportType = QStringLiteral("Payslip");

namespace {

// The choices are pasted into the IN list because one parameter cannot stand for several values,
// so pass fixed text such as "1, 3". A null PRINT_PAYSLIP counts as 0, which puts that employee on
// the list built with "0".
QString deliverySql(const QString &choice) {
    return QStringLiteral(
               "select e.AC_CODE, d.DEPTNAME, e.ID, e.SALUTATION, e.EMPNAME, e.EMAIL, p.POSITIONDESC, "
               "a.AC_NAME PAYACNAME, cast(sum(s.AMOUNT) as double precision) SALARY from E_PAYSLIP s "
               "join E_EMPMAS e on e.AC_CODE = s.AC_CODE left join DEPT d on d.DEPTCODE = e.DEPTCODE "
               "left join E_POSITIONS p on p.POSITIONID = e.POSITIONID join ACMASTER a on a.AC_CODE = "
               "e.PAC_CODE "
               "where s.FIN_YR_CODE = :FIN_YR_CODE and s.PERIOD = :PERIOD and coalesce(e.PRINT_PAYSLIP, 0) "
               "in (%1) "
               "group by e.AC_CODE, d.DEPTNAME, e.ID, e.SALUTATION, e.EMPNAME, e.EMAIL, p.POSITIONDESC, "
               "a.AC_NAME "
               "order by e.ID, e.SALUTATION, e.EMPNAME, e.EMAIL, d.DEPTNAME, p.POSITIONDESC, a.AC_NAME")
        .arg(choice);
}

// The left join on ACMASTER keeps lines whose POST_AC_CODE is empty or has no account; they show
// without a name.
const QString kLedger = QStringLiteral(
    "select d.DEPTNAME, e.AC_CODE, e.EMPNAME, m.PAYMENTDESC, s.NARRATION, s.POST_AC_CODE EXP_AC_CODE, "
    "a.AC_NAME, s.AMOUNT from E_PAYSLIP s join E_EMPMAS e on e.AC_CODE = s.AC_CODE left join DEPT d on "
    "d.DEPTCODE = e.DEPTCODE join E_PAYMENTS m on m.PAYMENTID = s.PAYMENTID left join ACMASTER a on "
    "a.AC_CODE = s.POST_AC_CODE "
    "where s.FIN_YR_CODE = :FIN_YR_CODE and s.PERIOD = :PERIOD order by e.DEPTCODE, e.EMPNAME, s.SLNO");
// The order matters: LoadSendLog goes to the last row, which is then the one with the highest ID.
const QString kSendLog =
    QStringLiteral("select * from EMAIL_SENTLOG where REPORT_TYPE = 'Payslip' order by ID");

void setMonth(DataChain &chain, const TPayPeriod &month) {
    chain.cds.SetParam(QStringLiteral("FIN_YR_CODE"), month.finYrCode);
    chain.cds.SetParam(QStringLiteral("PERIOD"), month.period);
}

// Names that the data set lacks are skipped.
void amounts(DataSet &ds, std::initializer_list<const char *> names) {
    const QString format = PayrollAmountFormat();
    for (const char *name : names)
        if (Field *f = ds.FindField(QLatin1String(name)))
            f->SetDisplayFormat(format);
}

}  // namespace

TE_PayslipData::TE_PayslipData()
    : ToPrint(QStringLiteral("PayslipToPrint"), deliverySql(QStringLiteral("1, 3"))),
      ToEmail(QStringLiteral("PayslipToEmail"), deliverySql(QStringLiteral("2, 3"))),
      NotToPrint(QStringLiteral("PayslipNotToPrint"), deliverySql(QStringLiteral("0"))),
      Ledger(QStringLiteral("SalaryLedger"), kLedger),
      SendLog(QStringLiteral("PayslipSendLog"), kSendLog),
      Lines(QStringLiteral("PayslipPrintLines"), PayslipLinesSql({})) {
    for (DataChain *c : {&ToPrint, &ToEmail, &NotToPrint, &Ledger, &SendLog, &Lines})
        c->cds.SetReadOnly(true);
    for (DataChain *c : {&ToPrint, &ToEmail, &NotToPrint})
        c->cds.AfterOpen = [](DataSet &ds) { amounts(ds, {"SALARY"}); };
    Ledger.cds.AfterOpen = [](DataSet &ds) { amounts(ds, {"AMOUNT"}); };
    // Reads only_ for each row tested, so an empty set accepts no line. The lambda holds this, so
    // the object must stay at one address.
    Lines.cds.OnFilterRecord = [this](DataSet &ds, bool &accept) {
        accept = only_.contains(ds.FieldByName(QStringLiteral("AC_CODE")).AsString());
    };
}

DataChain &TE_PayslipData::List(TPayslipList list) {
    switch (list) {
        case TPayslipList::ToPrint:
            return ToPrint;
        case TPayslipList::ToEmail:
            return ToEmail;
        default:
            return NotToPrint;
    }
}

void TE_PayslipData::LoadLists(const TPayPeriod &month) {
    for (DataChain *c : {&ToPrint, &ToEmail, &NotToPrint}) {
        setMonth(*c, month);
        c->Reopen();
    }
}

void TE_PayslipData::LoadLedger(const TPayPeriod &month) {
    setMonth(Ledger, month);
    Ledger.Reopen();
}

void TE_PayslipData::LoadSendLog() {
    SendLog.Reopen();
    SendLog.cds.Last();
}

void TE_PayslipData::LoadEmployeeLines(const TPayPeriod &month, const QString &acCode) {
    if (Lines.cds.Active())
        Lines.cds.Close();
    // A filter left on by LoadChosenLines would otherwise hide lines of employees outside that
    // earlier choice.
    Lines.cds.SetFiltered(false);
    Lines.sds.SetSQL(PayslipLinesSql({.separateLoans = true, .activeLoansOnly = true, .oneEmployee = true}));
    SetPayslipParams(Lines, month);
    Lines.cds.SetParam(QStringLiteral("AC_CODE"), acCode);
    Lines.cds.Open();
}

void TE_PayslipData::LoadMonthLines(const TPayPeriod &month) {
    if (Lines.cds.Active())
        Lines.cds.Close();
    Lines.cds.SetFiltered(false);
    // Puts the plain month query back, since LoadEmployeeLines may have left its one-employee text
    // on this chain.
    Lines.sds.SetSQL(PayslipLinesSql({}));
    SetPayslipParams(Lines, month);
    Lines.cds.Open();
}

void TE_PayslipData::LoadChosenLines(const TPayPeriod &month, const QSet<QString> &chosen) {
    LoadMonthLines(month);
    // The set must be in place before the filter goes on. LoadMonthLines has just switched it off,
    // so the new choice never mixes with the old one.
    only_ = chosen;
    Lines.cds.SetFiltered(true);
}

void TE_PayslipData::Close() {
    for (DataChain *c : {&ToPrint, &ToEmail, &NotToPrint, &Ledger, &SendLog, &Lines})
        if (c->cds.Active())
            c->cds.Close();
}
