#pragma once
// The monthly bank reconciliation without its widgets (TBankReconForm). For one bank account at a time:
// the month rows (BANKBALANCE), the book entries of the month with their bank-side copy (BANKRECON), the
// reconciling of entries, the balances, the lock that closes a month and opens the next, and deleting a
// month with every later one. Month rows and entries are on SQLConnAcctData; entries changed by a refresh
// or by reconciling stay pending until Save. Edit, save, lock and delete check the screen's rights.
// Rules raise EMvException or UMAccessError with the program's texts; questions go through Ask.
// Main thread only.

#include "platform/data/Currency.h"
#include "shell/core/DataChain.h"

#include <QDate>
#include <QString>

#include <functional>

// The signed book balance (debit positive) of an account made of everything dated before the date. The
// financial reports enter it when they register; unset, the reconciliation refuses with a message.
extern std::function<Currency(const QString &acCode, const QDate &before)> BankBookBalanceBefore;
// The same balance through the entered reading; refused with a message when none is entered.
Currency BankBookBalance(const QString &acCode, const QDate &before);

// A signed amount as the reconciliation stores it: the absolute value and "D" for zero or more, else "C".
struct SidedAmount {
    Currency amount;
    QString side = QStringLiteral("D");
    static SidedAmount of(Currency signedValue);
};
Currency SignedAmount(Currency amount, const QString &side);

class TBankReconData {
public:
    TBankReconData();
    ~TBankReconData();
    TBankReconData(const TBankReconData &) = delete;
    TBankReconData &operator=(const TBankReconData &) = delete;

    DataChain Bank, Periods, BankBalance, Entries;
    DataSet &cdsBank = Bank.cds;                // AC_CODE, AC_NAME of the bank accounts
    DataSet &fdqPeriods = Periods.cds;          // month list of the account, MonthYear
    DataSet &cdsBankBalance = BankBalance.cds;  // the month row
    DataSet &cdsBankRecon = Entries.cds;        // the entries of the month, ReconMonth
    DataSet cdsOutstanding;                     // outstanding items for printing

    bool IsEditMode = false;
    bool ToggleSwitch = true;

    // ---- opening
    // The later of the month of COMPANY.BANKRECON_OPDATE (else the financial year's start) and the month
    // of the earliest ledger date (else the year's start).
    QDate ReconStartDate();
    // The first month of every bank account that has none yet, opening = book balance before the start.
    void CreateFirstBankBalances();
    // The screen's opening: first months, the first bank, its last month.
    void ShowScreen();
    void LoadPeriods(const QString &acCode);
    // Opens the month of the account (entries with it); an invalid date opens nothing.
    void OpenMonth(const QString &acCode, const QDate &periodFrom);
    // The account's month list and its last month.
    void OpenBank(const QString &acCode);

    QString AcCode() const;
    QDate PeriodFrom() const;
    QDate PeriodTo() const;
    bool HasMonth() const;
    bool MonthIsOpen() const;  // the month row's STATUS is "O"
    bool IsLastPeriodOfYear();

    // ---- commands
    void RefreshBookEntries();
    void Edit();
    void ReconcileRow();
    void UnreconcileRow();
    void ToggleRow();  // reconcile when BDATE is null, else un-reconcile; balances recomputed
    void ToggleAll();  // every row by ToggleSwitch, which then flips
    void RecalcBalances();
    void Save();
    void Undo();
    // Refuses a difference, asks, locks, creates the next month and opens it. False when not locked.
    bool Lock();
    // Asks, deletes the month and every later one, reopens the month before. False when not deleted.
    bool DeleteMonth(const QString &bankText, const QString &monthText);
    // The entries as the screen holds them (pending changes included) still outstanding at the month's
    // end, under the headings GRPHDG "Outstanding Deposits" and "Outstanding Withdrawals".
    void OpenOutstanding();

private:
    void createMonth(DbTransaction &tr, const QString &acCode, const QDate &from, const SidedAmount &opening,
                     const SidedAmount &system);
    QDate startDate_;
};
