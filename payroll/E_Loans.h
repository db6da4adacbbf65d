#pragma once
// Employee loans without their widgets (TE_LoanForm's and TE_LoanListForm's rules). A loan (E_LOANHDR,
// code 37) carries a monthly instalment schedule (E_LOANDET); while its amount equals its opening
// balance it is paid out by a system journal voucher (code 19) that debits the employee and credits the
// paying account. The pay run deducts each instalment due in its month of an active loan; an instalment
// is paid once the employee's pay of its month is posted. A cancel takes the payout back until an instalment
// is paid. A save is one transaction: the loan's number claimed inside it, its log row, the header, the
// schedule and the payout voucher all commit or all roll back. Main thread only; dmAccounts must exist.

#include "E_Common.h"
#include "E_PayrollVoucher.h"
#include "platform/data/Currency.h"
#include "shell/core/DataChain.h"

#include <QDate>
#include <QList>

extern const QString LoanCancelledMessage;         // "This Loan is Cancelled"
extern const QString InstalmentBeforeJoinMessage;  // "Installment date cannot be less than Joining date"
extern const QString InstalmentClosedMessage;      // "Cannot create Installment in a Closed Period"
extern const QString LoanRepaidCancelMessage;  // "Cannot cancel this Loan: an Installment ... closed Payroll"

struct TLoanInstalment {
    QDate date;  // the first day of a month
    Currency amount;
};

// The schedule of Apply/Reset: from the first instalment date, monthly, each instalment the opening
// balance over the count rounded to whole units (at most the balance) until the balance is covered; the
// last one takes what remains. A count that rounds the instalment to nothing gives one instalment of the
// whole balance.
QList<TLoanInstalment> LoanSchedule(Currency opBalance, int installments, const QDate &first);
// Recalculate: extends the schedule with instalments of the same size until it covers the opening
// balance (from the month after the last one, or from first when there is none), then lowers every
// instalment so that the running total never exceeds the opening balance.
QList<TLoanInstalment> RecalculateSchedule(QList<TLoanInstalment> schedule, Currency opBalance,
                                           int installments, const QDate &first);

struct TLoanFigures {
    Currency paid, balance;
};
// paid = loan - opening balance + paid instalments; balance = opening balance - paid instalments.
TLoanFigures LoanFigures(Currency loanAmount, Currency opBalance, Currency paidInstalments);

class TE_LoanData {
public:
    TE_LoanData();
    TE_LoanData(const TE_LoanData &) = delete;
    TE_LoanData &operator=(const TE_LoanData &) = delete;

    DataChain Loans;        // every loan of every year, by VOUCHER_NO
    DataChain Instalments;  // of the current loan, by SERIAL_NO
    DataChain EmployeesL, PaidByL;
    DataSet &cdsLoans = Loans.cds;
    DataSet &cdsInstalments = Instalments.cds;

    void Open();  // positioned on the last loan
    void Close();

    void New();   // the defaults of a new loan
    void Edit();  // refused for a cancelled loan
    bool Editing() const;
    void Undo();

    // Replaces the schedule (refused before the employee's joining date and in a closed month).
    void ApplyReset();
    // Extends and caps the schedule (the joining-date check only).
    void Recalculate();
    // Checks, recalculates and saves; false when the save sequence refused or failed (it told the user).
    bool Save();
    // Refuses (InitError) the cancel of a loan of which an instalment was deducted in a posted pay: its
    // deductions stand against its payout on the employee's account.
    void CheckCancel();
    // Marks the loan cancelled and saves it: its payout voucher is cancelled in the same transaction, so
    // the employee's account and the paying account are as before the loan; its instalments are no longer
    // deducted. Refused as CheckCancel refuses, checked again inside the save.
    bool CancelLoan();

    // Paid and balance of the current loan.
    TLoanFigures CurrentFigures();

    TE_PayrollVoucher Voucher;  // the payout voucher of the last save

private:
    void initRules();
    QDate firstInstalmentDate();
    void checkJoinedBy(const QDate &date, const QString &message);
    void writeSchedule(const QList<TLoanInstalment> &schedule);
    QList<TLoanInstalment> readSchedule();
    void writeLoan(DbTransaction &tr, bool isNew);
    bool saveLoan();
    bool openActivePayout(qint32 year);  // the loan's payout voucher, when it stands active
    bool editing_ = false;
    bool isNew_ = false;
    QDate prevDate_;
    QString prevEmployee_;
    Currency prevBalance_;
};

// The Loan List's rows as of a date: every active loan dated on or before it, with its paid instalments
// whatever their date, filtered by kind and employee (empty: all). A cancelled loan is owed by nobody.
enum class TLoanListKind { All, Outstanding, Completed };
struct TLoanListRow {
    qint32 voucherNo = 0;
    QDate date;
    QString acCode, empName;
    Currency loanAmount, opBalance, paid, balance;
};
QList<TLoanListRow> LoanListRows(const QDate &asOn, TLoanListKind kind, const QString &acCode = {});
// The employees the Loan List can be narrowed to, by name.
struct TLoanListEmployee {
    QString acCode, empName;
};
QList<TLoanListEmployee> LoanListEmployees();
// The paid instalments of a loan (those whose month's pay of the employee is posted).
Currency PaidInstalments(DbTransaction &tr, qint32 tranCode, qint32 tranNo);
