#pragma once
// The rows of the analysis pivots: the accounts analysis of one account group, the department, salesman
// and job analyses, the job cost working table, the sales data and the profit and loss analysis of one
// schedule. Each reads the ledger in a read-only snapshot of its own with the choices bound and fills an
// in-memory row set the pivot reads. Window-free; database errors propagate.

#include "platform/data/DataSet.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QList>
#include <QString>

struct AnalysisGroup {
    QString name, code, drCr;
};
// The groups of level 1, 2 or 3 with the nature of their level-1 group, by name.
QList<AnalysisGroup> LoadAnalysisGroups(DbConnection &db, int level);

// Lines of the group's accounts: FIN_YR_CODE, PERIOD, MONTHNO, VOUCHER_DATE, VOUCHER_NO, ACCOUNT, NARRATION,
// HEADER_ACCOUNT, TRAN_ABBREV, START_YEAR, START_MONTH, END_YEAR, END_MONTH, AMOUNT (positive on the
// group's own side), Month, FinYear.
void BuildAccountsAnalysis(DbConnection &db, int level, const AnalysisGroup &group, const QDate &from,
                           const QDate &to, DataSet &out);
// Profit-and-loss lines: START_YEAR, DEPARTMENT, VOUCHER_DATE, INCOME, EXPENSE, Month.
void BuildDeptAnalysis(DbConnection &db, const QDate &from, const QDate &to, DataSet &out);
// Sales headers (codes 0, 1, 11, 21): SALESMAN, VOUCHER_DATE, AC_NAME, AMOUNT (debits positive), Month.
void BuildSalesmanAnalysis(DbConnection &db, const QDate &from, const QDate &to, DataSet &out);
// Lines with a job of the side ("C", "D" or "B" for both): JOB_NO, JOB_DESCRIPTION, VOUCHER_NO,
// VOUCHER_DATE, DEPARTMENT, AC_NAME, AMOUNT (credits positive), Month.
void BuildJobAnalysis(DbConnection &db, const QDate &from, const QDate &to, const QString &side,
                      DataSet &out);
// One row per income row of a job (sales, credit notes): Job_Date, DeptCode, Job_No, Ac_Name, Income, Cost,
// Month, Job_Description. A job's cost of the range is carried by its first income row only, so the
// pivot's sums count it once.
void BuildJobCostAnalysis(DbConnection &db, const QDate &from, const QDate &to, DataSet &out);
// Profit-and-loss lines: VOUCHER_DATE, TRAN_ABBREV, VOUCHER_NO, ACCOUNT1, ACCOUNT2, L3_NAME, DEPTNAME,
// JOB_NO, SALESMAN_NAME, INCOME, EXPENSE, AMOUNT, and the voucher's TRAN_CODE and FIN_YR_CODE.
void BuildSalesDataAnalysis(DbConnection &db, const QDate &from, const QDate &to, DataSet &out);

// Lines of the schedule's accounts: PRINTORDER, PRINTORDER2, GROUPNAME, SUBGROUPNAME, PARENT_CODE, L3_NAME,
// DEPTCODE, SALESMAN_NAME, AC_CODE, AC_NAME2, AC_NAME1, FINYEAR, VOUCHER_DATE, PERIOD, MonthName, AMOUNT
// (credits positive, in the base currency), TRAN_CODE, TRAN_NO, VOUCHER_NO, FIN_YR_CODE.
void BuildProfitLossAnalysis(DbConnection &db, int scheduleKey, const QDate &from, const QDate &to,
                             DataSet &out);
