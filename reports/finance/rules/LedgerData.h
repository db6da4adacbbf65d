#pragma once
// The portrait ledger: for each chosen account an opening row (the balance core's brought-forward
// figure), one row per ledger entry of the range with a running balance, the header discounts of the
// discount accounts, and a closing row carrying the final balance on the opposite side; printed through
// LedgerReport1 of the report data module (LedgerPrint.h). Window-free; the screen only gathers the
// choices. Amounts are base currency; the builders run in the caller's (snapshot) transaction, the Read
// functions in a snapshot of their own on the accounts connection.

#include "platform/data/Currency.h"
#include "platform/report/ReportChoice.h"
#include "reports/finance/rules/BalanceCore.h"
#include "reports/finance/rules/PeriodSelection.h"

#include <QList>
#include <QPair>
#include <QString>

struct LedgerRow {  // one row of cdsLedgMas
    QDate Voucher_Date;
    int Tran_Code = 0;
    qint64 Tran_No = 0;
    int Serial_NO = 0;
    QString Tran_Abbrev;
    qint64 Voucher_No = 0;
    QString Ref_Doc_No;
    QDate Ref_Doc_Date;
    QString Ac_Code, Ac_Name, Narration;
    double Debit = 0, Credit = 0, Balance = 0;
    QString Job_No, Cheque_No;
    QDate Cheque_Date;
    QString Bank, DeptCode;
    QString desc() const;  // narration with the cheque details
};

struct LedgerSummRow {  // one row of cdsLedgSumm
    QString Ac_Code;
    double CurrDr = 0, CurrCr = 0;
};

struct LedgerOptions {
    QDate fromDate, toDate;
    bool hideZero = true;
    QString deptCode{}, jobNo{}, branchCode{};  // empty: "All"
    ReportChoice output = ReportChoice::Screen;
    bool saveReport = false;
    bool showFcAmount = false;  // landscape: document-currency amounts
    bool expanded = false;      // landscape: the voucher lines under each line
};

extern const QString LedgerClosingNarration;             // "Closing Balance" and 11 blanks
extern const QString NoAccountSelectedMessage;           // "No Account Selected!"
extern const QString NoAccountSelectedLandscapeMessage;  // "No account selected!"
extern const QString NoTransactionsMessage;

struct LedgerResult {
    QList<LedgerRow> rows;  // every account's rows in index order (account, date, code, number, serial)
    QList<LedgerSummRow> summary;
};

// A job filter resets the department filter (the two are never combined); options is adjusted in place.
LedgerResult BuildLedgerPortrait(DbTransaction &tr, const FinYearContext &year,
                                 const QList<QPair<QString, QString>> &accounts, LedgerOptions &options);

LedgerResult ReadLedgerPortrait(const FinYearContext &year, const QList<QPair<QString, QString>> &accounts,
                                LedgerOptions &options);

// The ledger screen's lists. A user group that is not "ADMINISTRATOR" and has LEDGERFILTER rows sees only
// its permitted level-3 groups (levels 1 and 2 stay complete).
struct AcGroupNode {  // cdsAcGroup
    int ID = 0, PARENTID = -1;
    QString ACNAME, CODE;
};
struct AcListRow {  // cdsAcList
    QString L3_CODE, L3_NAME, AC_CODE, AC_NAME, SUBGROUP_TYPE, PL_BS;
    QVariant DEBIT, CREDIT;  // null: the account has no balance rows
    QString type() const;
};
QList<AcGroupNode> LoadAccountGroups(DbTransaction &tr, const QString &groupId);
// Balances from ACBALANCE (all years to the open one for balance-sheet accounts, the open year for
// profit-and-loss accounts); the retained-earnings account shows the brought-forward figure instead.
QList<AcListRow> LoadAccountList(DbTransaction &tr, const FinYearContext &year, const QString &groupId,
                                 bool retainedEarningsFigure = true);
// The accounts under a tree node: L3_CODE begins with the node's code (trimmed).
QList<AcListRow> FilterAccountsByGroup(const QList<AcListRow> &rows, const QString &code);

// The filter lists of the screen: branches by name, departments by name, open and closed jobs by
// department and number.
struct CodeName {
    QString code, name;
};
QList<CodeName> LoadBranches(DbTransaction &tr);
QList<CodeName> LoadDepartments(DbTransaction &tr);
QList<CodeName> LoadJobs(DbTransaction &tr);
// Salesmen with a name, by name; the accounts of profit-and-loss groups of income (else expense) nature.
QList<CodeName> LoadSalesmen(DbTransaction &tr);
QList<CodeName> LoadProfitLossAccounts(DbTransaction &tr, bool income);
// The same lists in a read of their own on the accounts connection.
QList<CodeName> ReadDepartments();
QList<CodeName> ReadSalesmen();
QList<CodeName> ReadProfitLossAccounts(bool income);

// What the ledger screen shows when it opens: the periods of the session's year, the group tree and the
// account list of the user's group, and the filter lists.
struct LedgerScreenLists {
    QList<PeriodRow> periods;
    QList<AcGroupNode> groups;
    QList<AcListRow> accounts;
    QList<CodeName> branches, depts, jobs;
};
LedgerScreenLists ReadLedgerScreenLists(const FinYearContext &year, const QString &groupId);
QList<AcListRow> ReadAccountList(const FinYearContext &year, const QString &groupId,
                                 bool retainedEarningsFigure = true);

// ---- landscape ledgers and the ledger summary

// One ledger line of a landscape ledger (fdqLedgMas) with the opening of its account (fdqLedgOpb).
struct LandscapeRow {
    QString AC_CODE, AC_NAME, TRAN_ABBREV, REF_DOC_NO, NARRATION, DEPTCODE, JOB_NO, CHEQUE_NO;
    QDate VOUCHER_DATE, REF_DOC_DATE, CHEQUE_DATE;
    int TRAN_CODE = 0, SERIAL_NO = 0;
    qint64 TRAN_NO = 0, VOUCHER_NO = 0;
    Currency DEBIT, CREDIT, BALANCE;
    Currency AAMOUNT, OP_DEBIT, OP_CREDIT, TOTALDEBIT, TOTALCREDIT;
    QString OP_NARRATION;
};
// A line of a voucher shown under a ledger line (fdqLedgDet).
struct LandscapeDetail {
    int TRAN_CODE = 0, SERIAL_NO = 0;
    qint64 TRAN_NO = 0;
    QString AC_CODE, AC_NAME, NARRATION, DEPTCODE, JOB_NO;
    Currency DEBIT, CREDIT;
};
struct LandscapeResult {
    QList<LandscapeRow> rows;        // by account, date, code, number
    QList<LandscapeDetail> details;  // with options.expanded only
};
// Base currency: the portrait ledger's rows (the balance core's opening, discounts included) of the
// accounts that have lines in the range. With showFcAmount: document-currency amounts of VI_LEDGER net of
// discount, revaluation lines ("RVL") left out. Needs a read-write transaction (TMPCUST is filled).
LandscapeResult BuildLedgerLandscape(DbTransaction &tr, const FinYearContext &year,
                                     const QList<QPair<QString, QString>> &accounts, LedgerOptions &options);

struct LedgerSummaryRow {
    QString ac_code, ac_name;
    Currency op_bal, cur_bal, balance;
};
// One line per account: the balance core's opening as on from, the net movement from..to, the closing.
QList<LedgerSummaryRow> BuildLedgerSummary(DbTransaction &tr, const FinYearContext &year,
                                           const QList<QPair<QString, QString>> &accounts, const QDate &from,
                                           const QDate &to);

LandscapeResult ReadLedgerLandscape(const FinYearContext &year,
                                    const QList<QPair<QString, QString>> &accounts, LedgerOptions &options);
QList<LedgerSummaryRow> ReadLedgerSummary(const FinYearContext &year,
                                          const QList<QPair<QString, QString>> &accounts, const QDate &from,
                                          const QDate &to);
