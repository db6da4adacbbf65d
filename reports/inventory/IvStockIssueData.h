#pragma once
// The rows of the stock issue reports (documents of code 20 over a period: by department and date, issues
// against the day's sales, the issue journal, by job) and of the exception checks of the stock ledger
// (movements made while the stock was negative, purchases dated after the goods went out, what delivery
// orders and goods received still hold unreturned, assembly adjustments posted before their stock, purchases
// with a product on several lines). Cancelled documents count nothing. Window-free; every value bound.

#include "reports/inventory/IvStockReports.h"

#include <QDate>
#include <QString>
#include <QStringList>

class TIvStockIssueData {
public:
    TIvStockIssueData();
    // INVDATE (date), DEPTCODE, AMOUNT (rounded to the base currency's decimals); lines with a department.
    DataChain DeptIssuesQ;
    DataSet cdsDeptIssues;
    // INVDATE, ISSUES, SALES, avgcost (issues / sales x 100, 0 unless both are non-zero).
    DataChain ComparisonQ;
    DataSet cdsComparison;
    // INVDATE, DEPTCODE, DEPTNAME, PRODCODE, PRODDESC, UNITDESC, QUANTITY, COST, amount.
    DataChain JournalQ;
    DataSet cdsJournal;
    // SALES: the invoices and cash memos of the period.
    DataChain Sales;
    DataSet &cdsSales = Sales.cds;
    // DEPTNAME, JOB_NO, CCDESC, INVNO, INVDATE, PRODCODE, PRODDESC, LOCKEY, QUANTITY, COST, Total.
    DataChain JobWiseQ;
    DataSet cdsJobWise;

    DataSet &OpenDeptIssues(const QDate &from, const QDate &to);
    // The total issues and sales over the rows, and the overall percentage (0 unless both are non-zero).
    struct Totals {
        double issues = 0, sales = 0, percent = 0;
    };
    Totals OpenComparison(const QDate &from, const QDate &to, int finYrCode);
    // The journal rows and the sales of the period (cdsSales).
    DataSet &OpenJournal(const QDate &from, const QDate &to);
    double SalesTotal() const;
    DataSet &OpenJobWise(const QDate &from, const QDate &to, const QString &fromJob, const QString &toJob);
};

// The job search of the job-number edits: Job_No and Description of JOB_DEPT.
QString IvJobSearchSql();

// The exception checks, in the order the screen lists them; each name is the report's heading and title.
QStringList IvExceptionChecks();

class TIvExceptionData {
public:
    TIvExceptionData();
    // VOUCHER_DATE, VOUCHER_NO, TRAN_CODE, TRAN_NO, SERIAL_NO, PRODKEY, TRAN_ABBREV, AC_NAME, PRODCODE1,
    // PRODDESC, DESCRIPTION (code and description), LOCDESC, UNITDESC, QTY, PRICE, STOCK, DOCKEY (the
    // document: code and number).
    DataChain ExceptionQ;
    DataSet cdsException;
    DataSet &Open(int check, const QDate &from, const QDate &to);
    QString lastSql;
};
