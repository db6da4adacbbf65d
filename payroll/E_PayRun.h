#pragma once
// The month's pay run and its posting (TE_PayrollProcessForm's rules, without its widgets).
//
// Generate turns the month's pay data into one system journal voucher (code 19, dated the last day of the
// period), marks the employees paid in the month (E_PAYDET) and rebuilds the month's payslip lines
// (E_PAYSLIP): all in one transaction with the voucher number claimed inside it, so a failure anywhere
// leaves nothing behind. A re-run edits the same voucher. Clear removes the voucher's lines, the unposted
// E_PAYDET rows and the payslip lines in one transaction, keeping the header and its number. Posting
// writes a second voucher that pays each chosen employee's net pay out of his payment account, marks
// him posted and closes the month, again in one transaction; the first posting is refused while the
// month's pay data gives other payslip lines than those generated. A closed month is never generated or
// cleared again, and an employee once posted is never posted again.
//
// Money is fixed-point with four decimals throughout; nothing is rounded to the currency's decimals.
// Refusals raise the program's exceptions with their texts; a save that the database refuses or that
// fails shows the save sequence's message and returns false. Main thread only; dmAccounts must exist.

#include "E_Common.h"
#include "E_PayrollVoucher.h"

#include "platform/data/Currency.h"
#include "shell/core/DataChain.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// ---- the arithmetic, over rows already read ------------------------------------------------------------

struct TPayEmployee {
    QString acCode;
    QString name;
    QString deptCode;  // empty when none
    bool active = true;
    QDate joined;  // null: no joining date
    QVariant positionId;
};

struct TFixedPay {  // an E_EMPPAY row with its pay item
    QString acCode;
    qint32 paymentId = 0;
    QString payType;  // "1" payment, "2" deduction
    qint32 basicPay = 0;
    QString salaryAcCode;
    Currency amount;  // as stored, sign included
};

struct TMonthPay {  // an E_PAYTRANS row with its pay item
    qint32 slno = 0;
    QString acCode;
    qint32 paymentId = 0;
    QString payType;  // "3" addition, "4" deduction
    qint32 basicPay = 0;
    QString itemAcCode;
    QString narration;
    Currency amount;  // as entered
};

struct TPayslipRow {
    QString acCode;
    QVariant positionId;
    qint32 paymentId = 0;
    qint32 basicPay = 0;
    QString narration;
    Currency amount;
    QString heading;     // "Payments" or "Deductions"
    QString postAcCode;  // the account the journal charges the amount to
};

struct TPayRunResult {
    QList<TPayrollVoucherLine> lines;
    QStringList paidEmployees;  // the month's E_PAYDET rows, by account
    QList<TPayslipRow> payslip;
};

// An employee's fixed pay counts in the month when he is active and joined on or before its first day (or
// has no joining date). The month's additions and deductions count for every active employee, a late
// joiner too, on the voucher and the payslip alike, and an amount counts positive for pay types "1" and
// "3". The month's paid employees (E_PAYDET, posted later) are those with either.
TPayRunResult ComputePayRun(const QList<TPayEmployee> &employees, const QList<TFixedPay> &fixedPay,
                            const QList<TMonthPay> &monthPay, const TPayPeriod &period);

struct TPostingRow {
    QString acCode;
    QString name;
    QString payAcCode;  // the paying cash or bank account
    Currency netPay;
};

// Payment lines first (one per paying account, in the order the accounts first appear), then one line
// per employee; the rows come in account order.
QList<TPayrollVoucherLine> ComputePosting(const QList<TPostingRow> &rows, const QString &narration);

// ---- the data module ------------------------------------------------------------------------------------

class TE_PayRunData {
public:
    TE_PayRunData();
    TE_PayRunData(const TE_PayRunData &) = delete;
    TE_PayRunData &operator=(const TE_PayRunData &) = delete;

    // The months offered: the open year's periods and the last period of the year before.
    QList<TPayPeriod> Periods;
    void LoadPeriods();
    TPayPeriod Month;
    // Chooses the month and loads it.
    void SetMonth(const TPayPeriod &month);

    // The month as stored: its E_PAYHDR row, its voucher number, closed, unposted employees.
    bool HasHeader = false;
    bool Closed = false;
    qint32 GenJvVoucherNo = 0;
    int UnpostedCount = 0;
    void LoadMonth();
    bool CanGenerate() const { return Month.isValid() && !Closed; }
    bool CanClear() const { return HasHeader && CanGenerate(); }
    bool CanPost() const { return UnpostedCount > 0; }

    // The month's payslip lines: every E_PAYSLIP row with its employee, pay item and position, and one
    // "LOAN" line per employee with the instalments due in the month; ordered by employee, heading
    // descending, basic pay first. LOAN_AMOUNT and LOAN_BALANCE carry the employee's loans, the balance less
    // the instalments repaid up to the month, whenever it is looked at.
    DataChain PayslipLines;
    DataSet &cdsPayslipLines = PayslipLines.cds;
    void ReopenPayslipLines();
    // One employee's net pay over the lines (instalments included).
    Currency NetPayOf(const QString &acCode);

    // ---- commands
    // Each returns false when the save was refused or failed (the sequence has told the user).
    bool Generate();
    void Clear();

    // The posting rows of the month's unposted employees (AC_CODE, EMPNAME, PAC_CODE, NET_PAY,
    // SELECTED), every row selected; the payment account may be changed for this posting only.
    DataSet PostRows{QStringLiteral("cdsPostRows")};
    DataChain CashBankL;
    DataSet &cdsCashBankL = CashBankL.cds;
    void PreparePosting();
    // Posts the selected rows on the date; the date checks come before anything changes. A net pay below
    // zero is refused (for every unposted employee while the posting would close the month), so that no
    // employee's pay is posted as money received from him.
    bool Post(const QDate &postingDate);

    // The voucher last generated or posted (for tests and the screen's messages).
    TE_PayrollVoucher Voucher;
    qint32 LastVoucherNo = 0;

private:
    TPayRunResult readAndCompute();
    // The month's payslip lines as stored agree with those its pay data gives now.
    bool generationCurrent();
};

// The payslip lines of a month as the screens and printouts read them. The query takes :FIN_YR_CODE,
// :PERIOD, :START_DATE and :END_DATE, and :AC_CODE / :USERID when asked for.
struct TPayslipQuery {
    bool separateLoans = false;    // each due instalment its own "LOAN" line, not one sum per employee
    bool activeLoansOnly = false;  // instalments only of active employees
    bool oneEmployee = false;      // :AC_CODE
    bool printChoiceOnly = false;  // employees whose payslips are printed (PRINT_PAYSLIP 1 or 3)
    bool ofUser = false;           // the employee linked to :USERID
};
QString PayslipLinesSql(const TPayslipQuery &query);
// Sets the month's parameters of such a query on a dataset chain.
void SetPayslipParams(DataChain &chain, const TPayPeriod &month);
