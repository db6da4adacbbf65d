/*
 * Supplies the salary posting report with its list of charged accounts and its detail rows. Both
 * queries share one FROM and WHERE text, so they cover the same months for the same dates. The
 * detail query is rebuilt at each opening with an optional account condition and one of two sort
 * orders, and its parameters are rebuilt to match.
 */
#include "E_SalaryPosting.h"

#include "E_Common.h"
#include "platform/data/Field.h"

namespace {
// Ends inside the WHERE clause so that users can append " and ..." conditions. It must stay
// defined above kAccounts and kRows, which are initialised from it in file order.
const QString kFrom = QStringLiteral(
    " from E_PAYSLIP s join E_EMPMAS e on e.AC_CODE = s.AC_CODE left join DEPT d on d.DEPTCODE = e.DEPTCODE "
    "join E_PAYMENTS m on m.PAYMENTID = s.PAYMENTID left join ACMASTER a on a.AC_CODE = s.POST_AC_CODE "
    "join PERIODS p on p.FIN_YR_CODE = s.FIN_YR_CODE and p.PERIOD = s.PERIOD "
    "where cast(p.START_DATE as date) >= :FROM_DATE and cast(p.START_DATE as date) <= :TO_DATE");
const QString kAccounts = QStringLiteral("select distinct s.POST_AC_CODE AC_CODE, a.AC_NAME") + kFrom +
                          QStringLiteral(" and s.POST_AC_CODE is not null order by 1, 2");
const QString kRows =
    QStringLiteral(
        "select cast(p.END_DATE as date) MONTH_DATE, e.AC_CODE, e.EMPNAME, d.DEPTNAME, "
        "m.PAYMENTDESC, s.NARRATION, s.POST_AC_CODE ACCOUNT_CODE, a.AC_NAME ACCOUNT_NAME, s.AMOUNT") +
    kFrom;

void setRange(DataSet &ds, const QDate &from, const QDate &to) {
    ds.SetParam(QStringLiteral("FROM_DATE"), from);
    ds.SetParam(QStringLiteral("TO_DATE"), to);
}
}  // namespace

TE_SalaryPostingData::TE_SalaryPostingData()
    : Accounts(QStringLiteral("SalaryPostingAccounts"), kAccounts),
      Rows(QStringLiteral("SalaryPosting"), kRows) {
    Rows.cds.AddCalcField(QStringLiteral("MONTH_NAME"), FieldType::String, 20);
    // The month's name comes from the period's end date, the value that the rows are also sorted
    // by.
    Rows.cds.OnCalcFields = [](DataSet &ds) {
        ds.FieldByName(QStringLiteral("MONTH_NAME"))
            .SetAsString(MonthYearText(ds.FieldByName(QStringLiteral("MONTH_DATE")).AsDate()));
    };
}

void TE_SalaryPostingData::OpenAccounts(const QDate &from, const QDate &to) {
    Accounts.cds.Close();
    setRange(Accounts.cds, from, to);
    Accounts.cds.Open();
}

void TE_SalaryPostingData::OpenRows(const QDate &from, const QDate &to, const QString &account,
                                    bool byEmployee) {
    Rows.cds.Close();
    QString sql = kRows;
    if (!account.isEmpty())
        sql += QStringLiteral(" and s.POST_AC_CODE = :ACCOUNT");
    sql += byEmployee ? QStringLiteral(" order by 1, e.EMPNAME, d.DEPTNAME, e.AC_CODE")
                      : QStringLiteral(" order by 1, a.AC_NAME, d.DEPTNAME, e.EMPNAME");
    Rows.sds.SetSQL(sql);
    // Drops an ACCOUNT left by an earlier call, because the new text names that parameter only
    // when an account is given.
    Rows.cds.GetParams().Clear();
    setRange(Rows.cds, from, to);
    if (!account.isEmpty())
        Rows.cds.SetParam(QStringLiteral("ACCOUNT"), account);
    Rows.cds.Open();
}
