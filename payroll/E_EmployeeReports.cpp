/*
 * Supplies the rows of the employee reports from fixed selects: a list chosen by active state, and
 * one employee's sheet with his pay items as a second row set. The constructor only binds each
 * chain to its select. Each Open method closes a chain, sets its parameter and opens it again, so
 * a new choice replaces the rows of the one before. EmployeesL is opened by no method here, so its
 * user opens it, while Close shuts it with the others.
 */
#include "E_EmployeeReports.h"

#include "E_Common.h"
#include "platform/data/Field.h"

namespace {
// Each filled address part brings its own ", " and the outer trim takes off the last one: "A", "B"
// and an empty third part give "A, B, " and then "A, B". A null ISACTIVE counts as 0, so such
// employees are listed with the inactive ones.
const QString kList = QStringLiteral(
    "select d.DEPTNAME, e.AC_CODE, e.ID, e.SALUTATION, e.EMPNAME, "
    "trim(trailing ', ' from iif(coalesce(e.ADDRESS1, '') = '', '', e.ADDRESS1 || ', ') || "
    "iif(coalesce(e.ADDRESS2, '') = '', '', e.ADDRESS2 || ', ') || iif(coalesce(e.ADDRESS3, '') = '', '', "
    "e.ADDRESS3)) ADDRESS, "
    "trim(trailing ', ' from iif(coalesce(e.TELEPHONE, '') = '', '', e.TELEPHONE || ', ') || "
    "coalesce(e.MOBILE, "
    "'')) PHONES, e.EMAIL, p.POSITIONDESC, e.DOJ, e.DOB, e.PASSPORTNO, e.PAC_CODE, e.BANKACNO, "
    "iif(e.ISACTIVE = 1, 'Active', 'Not Active') STATUS "
    "from E_EMPMAS e left join DEPT d on d.DEPTCODE = e.DEPTCODE left join E_POSITIONS p on p.POSITIONID = "
    "e.POSITIONID "
    "where coalesce(e.ISACTIVE, 0) = :ACTIVE order by d.DEPTNAME, e.EMPNAME");
// The left joins keep the employee's row when he has no photo, site or department; those columns
// are then null.
const QString kOne = QStringLiteral(
    "select e.AC_CODE, e.ID, e.SALUTATION, e.EMPNAME, iif(e.GENDER = 'F', 'Female', 'Male') GENDER, "
    "e.ADDRESS1, e.ADDRESS2, e.ADDRESS3, e.TELEPHONE, e.MOBILE, e.EMAIL, e.DOJ, e.PASSPORTNO, e.BANKACNO, "
    "c.COUNTRY_NAME, d.DEPTNAME, p.POSITIONDESC, l.LOC_NAME, s.SITE_NAME, ph.EMPIMAGE "
    "from E_EMPMAS e left join COUNTRY c on c.COUNTRY_CODE = e.COUNTRY_CODE left join DEPT d on d.DEPTCODE = "
    "e.DEPTCODE left join E_POSITIONS p on p.POSITIONID = e.POSITIONID left join E_WORKLOCATION l on "
    "l.LOC_ID = "
    "e.LOC_ID left join E_WORKSITE s on s.SITE_ID = e.SITE_ID left join E_EMPPHOTO ph on ph.AC_CODE = "
    "e.AC_CODE "
    "where e.AC_CODE = :AC_CODE");
const QString kOnePay = QStringLiteral(
    "select m.PAYMENTDESC, p.AMOUNT from E_EMPPAY p join E_PAYMENTS m on m.PAYMENTID = p.PAYMENTID "
    "where p.AC_CODE = :AC_CODE order by m.DISPLAY_ORDER, m.PAYMENTID");

// The parameter is set while the set is closed, so the select runs with the new value on Open.
void reopenWith(DataChain &chain, const char *param, const QVariant &value) {
    chain.cds.Close();
    chain.cds.SetParam(QLatin1String(param), value);
    chain.cds.Open();
}
}  // namespace

TE_EmployeeReportData::TE_EmployeeReportData()
    : EmployeesL(QStringLiteral("RptEmployeesL"), EmployeesByNameSql),
      List(QStringLiteral("RptEmployeeList"), kList),
      One(QStringLiteral("RptEmployee"), kOne),
      OnePay(QStringLiteral("RptEmployeePay"), kOnePay) {
    // Set on each opening, so the format is asked for when the rows are loaded and not once at
    // construction.
    OnePay.cds.AfterOpen = [](DataSet &ds) {
        ds.FieldByName(QStringLiteral("AMOUNT")).SetDisplayFormat(PayrollAmountFormat());
    };
}

void TE_EmployeeReportData::OpenList(bool active) {
    reopenWith(List, "ACTIVE", active ? 1 : 0);
}

void TE_EmployeeReportData::OpenOne(const QString &acCode) {
    reopenWith(One, "AC_CODE", acCode);
    reopenWith(OnePay, "AC_CODE", acCode);
}

void TE_EmployeeReportData::Close() {
    for (DataChain *c : {&EmployeesL, &List, &One, &OnePay}) c->cds.Close();
}
