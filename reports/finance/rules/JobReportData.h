#pragma once
// The job reports and the chart of accounts list: the cost sheet of a job, a department or a salesman, the
// cost sheet summary and the job summary, the job ledger and the job list, the contract cost analysis of a
// job and the salesman commission. Each reads the ledger in a read-only snapshot of its own with every choice
// bound as a parameter and fills in-memory row sets the screens show and the layouts print. Window-free;
// database errors propagate.
//
// A line's job row is the job of its number in the first department that has it (job numbers identify a
// job across departments), so a number kept in two departments never counts a line twice.

#include "platform/data/DataSet.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QList>
#include <QString>

// ---- cost sheet

enum class CostSheetBy { Job, Department, Salesman };
enum class CostSheetView { Credits, Debits, Both };

struct CostSheetChoice {
    CostSheetBy by = CostSheetBy::Job;
    QString code;
    QDate from, to;
    bool detailAccounts = false;  // the lines' own accounts, else the header accounts
    bool hideInvoices = false, hideReceipts = false;
};

struct CostSheetTotals {
    double income = 0, expense = 0;
    double difference() const { return income - expense; }
    // The difference as a percentage of the credits; 0 without credits.
    double marginPercent() const;
};

// The fields of the two lists (TKey, Job_No, Tran_Code, Voucher_No, Voucher_date, amount, dr_cr,
// ref_doc_no, ac_code, tran_type, ac_name, narration).
QList<FieldDef> CostSheetListFields();
// Rebuilds credits and debits from the active, non-accrued lines that carry a job of the selection, dated
// in the range; opening balances never enter. Header accounts: one row per voucher and header account
// (journals, point-of-sale and code-17 vouchers per line account), credit rows that sum to 0 dropped.
// Line accounts: one row per line; a credit on an expense account goes to the debits, negated.
CostSheetTotals BuildCostSheet(DbConnection &db, const CostSheetChoice &choice, DataSet &credits,
                               DataSet &debits);
// The report table: RptType "A" rows of the credits, "B" rows of the debits, as the view asks, each with
// its group heading (RptHeading) and its abbreviation and voucher number (VoucherText).
void BuildCostSheetReport(DataSet &credits, DataSet &debits, CostSheetView view, DataSet &out);
// One row per line account of the selection's lines in the range: AC_CODE, AC_NAME, DEBIT, CREDIT.
void BuildCostSheetAccounts(DbConnection &db, const CostSheetChoice &choice, DataSet &out);

// ---- cost sheet summary and job summary

struct JobSummaryChoice {
    QDate from{}, to{};
    QString deptCode{}, salesmanCode{};         // empty: all
    QString incomeAccount{}, expenseAccount{};  // cost sheet summary only; empty: none chosen
};
// DEPTCODE, DEPTNAME, SALESMAN_NAME, JOB_NO, JOB_DATE, INCOME, EXPENSE, PROFIT over the profit-and-loss
// lines of the ledger with a job, voucher dates in the range.
void BuildCostSheetSummary(DbConnection &db, const JobSummaryChoice &choice, DataSet &out);
// DEPTCODE, DEPTNAME, JOB_DESCRIPTION, SALESMAN_NAME, JOB_NO, JOB_DATE, CREDIT, DEBIT, balance, perc: every
// line with a department of the jobs dated in the range, whatever the voucher date.
void BuildJobSummary(DbConnection &db, const JobSummaryChoice &choice, DataSet &out);

// ---- job ledger and job list

struct JobLedgerChoice {
    bool includeTax = false;
    bool byDate = true;
    QDate from{}, to{};
    QString deptCode{};              // empty: all departments
    QString fromJobNo{}, toJobNo{};  // both set: the job numbers from .. to by text
};
// DEPTNAME, JOB_NO, JOB_DESCRIPTION, TRAN_ABBREV, VOUCHER_NO, VOUCHER_DATE, AC_NAME1, AC_NAME2, NARRATION,
// (TAX_CODE, TAX_PERC with tax,) DEBIT, CREDIT, balance; by job number and voucher date.
void BuildJobLedger(DbConnection &db, const JobLedgerChoice &choice, DataSet &out);

enum class JobListShow { Open, Closed, Both };
// JOB_NO, JOB_DATE, DEPTNAME, JOB_DESCRIPTION, SALESMAN_NAME of the jobs dated in the range or undated.
void BuildJobList(DbConnection &db, const QDate &from, const QDate &to, JobListShow show, DataSet &out);
QString JobListHeading(JobListShow show);
// The job list's two address lines from the open company's row: ADDRESS1 + ", " + CITY + " - " + COUNTRY
// and "Tel: " + TELEPHONE1 + "  Fax: " + FACSIMILE, every value trimmed.
QStringList JobListAddressLines();

struct JobLookupRow {
    QString jobNo, deptCode, description;
};
// The jobs of the statuses (open "O", closed "C"), by department and number.
QList<JobLookupRow> LoadJobLookup(DbConnection &db, const QStringList &statuses);

// ---- contract cost analysis

// One row per financial year of the job's figures (one row without figures when it has none):
// job_no, JobDesc, clientname, InitialContAmt, EstAmount, VariationAmt, FinalContAmt, engname, material,
// wages, PaymtAppAmt, ReceivedAmt, retamt, fin_yr_code, TotalExpenses, YearText (the year's start and end
// years), Balance (payment applications less received).
void BuildContractCost(DbConnection &db, const QString &jobNo, DataSet &out);
struct ContractCostFigures {
    double estimate = 0, finalContract = 0;
    double expenses = 0, claimed = 0, received = 0;  // totals of the years
};
ContractCostFigures ContractCostTotals(DataSet &rows);

// ---- chart of accounts

// The four levels of the chart by code: L1_CODE, L1_NAME; PARENT_CODE, L2_CODE, L2_NAME; PARENT_CODE,
// L3_CODE, L3_NAME; PARENT_CODE, AC_CODE, AC_NAME.
void BuildChartLevels(DbConnection &db, DataSet &level1, DataSet &level2, DataSet &level3, DataSet &accounts);

// ---- salesman commission

struct CommissionChoice {
    QDate from, to;
    QString salesmanCode;  // empty: all
    double percent = 0;
    int decimals = 3;  // of the base currency
};
// The sales documents (codes 1, 21, 7, not cancelled) of the range: Tran_No, Tran_Code, Voucher_No,
// Voucher_Date, Ref_Doc_No, Narration, Amount, Disc_Amount, Salesman_Code, Salesman_Name, Ac_Code, Ac_Name,
// Posnetamt, Allocnetamt, netamount, commperc, commamount; by salesman, code, voucher number.
void BuildInvoiceCommission(DbConnection &db, const CommissionChoice &choice, DataSet &out);
// The ledger lines of the jobs of each salesman dated in the range: SALESMAN_NAME, DEPTNAME, JOB_NO,
// JOB_DATE, AMOUNT (credits less debits), commission (empty unless amount and percent are above 0).
void BuildJobCommission(DbConnection &db, const CommissionChoice &choice, DataSet &out);
