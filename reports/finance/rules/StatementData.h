#pragma once
// Statements of account, ageing and balance lists of one account type (receivables, payables, banks,
// cash ...): the account list with current balances, the outstanding and the full statement of chosen
// accounts, ageing as on any date rebuilt from the bill-by-bill allocations, open-item ageing from the
// stored open balances (by account, department or salesman), the bills due by a date and the balance
// list as on a date. Window-free; every query binds its values and runs in the caller's transaction (a
// snapshot keeps the figures of one report together). The chosen accounts reach the ageing queries
// through the connection's temporary table TMPCUST. Amounts are base currency, debit positive, unless a
// field says otherwise; database errors propagate as DbError.
//
// The statements stand on the balance core: a full statement's brought-forward row is the core's opening
// of the account, and its rows are the ledger's entries, so a statement closes on the ledger's and the
// trial balance's figure.

#include "platform/data/Currency.h"
#include "reports/finance/rules/BalanceCore.h"
#include "reports/finance/rules/PeriodSelection.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <tuple>
#include <utility>

// ---- account list

struct StatementListAccount {
    QString AC_CODE, AC_NAME, BILL_ALLOCATION, L3_NAME, SUBGROUP_TYPE;
    QString EMAIL, CONTACT_PERSON, SALESMAN_NAME;
    QVariant CLIMIT, CR_PERIOD, TAGS;  // null without a party row
    double BALANCE = 0, PDCAMOUNT = 0;
    QString GRPTYPE() const;  // "Debtor", "Creditor", "Asset", "Cash", "Bank", "N/A", "Others"
    double curbal() const { return BALANCE + PDCAMOUNT; }
    double ACURBAL() const;
    QString ACURDR_CR() const;  // "C" negative, "D" positive, "" zero
    bool OverCreditLimit() const;
};

enum class AccountOrder { CodeAsc, CodeDesc, NameAsc, NameDesc };

// Accounts of the type ("G": receivables and payables together). Balance: ACBALANCE of every year up
// to the open one for balance-sheet accounts, of the open year for profit-and-loss accounts; PDC: the
// unposted post-dated cheques of active vouchers dated up to asOn, debit plus.
QList<StatementListAccount> LoadStatementAccounts(DbTransaction &tr, const FinYearContext &year,
                                                  const QString &acType, AccountOrder order,
                                                  const QDate &asOn);

// The "Show" choice of the account list and the balance list, s the company's suppression threshold.
enum class BalanceFilter { All = 0, Debit = 1, Credit = 2, DebitOrCredit = 3, Zero = 4, Custom = 5 };
bool PassesBalanceFilter(double balance, BalanceFilter filter, double s);

// Empties TMPCUST and fills it with the codes (bound inserts; a code listed twice goes in once).
void FillSelectedAccounts(DbTransaction &tr, const QStringList &codes);

// "INV 1234" of an opening item: abbreviation before the first blank (the whole text without one), the
// number after it when it is all digits (else numberOk is false).
struct OpeningReference {
    QString abbrev;
    qint64 number = 0;
    bool numberOk = false;
};
OpeningReference SplitOpeningReference(const QString &refDocNo);

// ---- ageing buckets

// Inclusive upper limits B1..B6; five columns age above B4 into bucket 5, seven columns use B5 and B6.
struct AgeingBuckets {
    int limits[6] = {30, 60, 90, 120, 150, 180};
    bool sevenColumns = false;
    int count() const { return sevenColumns ? 7 : 5; }
    // 0-based bucket of an amount `days` old (negative ages count as bucket 0).
    int bucketOf(qint64 days) const;
    // The captions "0  - 30", "31 - 60" ... "Above 120" (seven columns: ... "151 - 180", "Above 180").
    QStringList captions() const;
};
// Limits that follow a new first limit b1: each later one b1 wider than the one before.
AgeingBuckets RescaledBuckets(int b1, bool sevenColumns);

// ---- statements of account

enum class StatementKind { Outstanding = 0, Full = 1 };

struct StatementOptions {
    StatementKind kind = StatementKind::Outstanding;
    QDate from, to;
    QString acType = QStringLiteral("R");
    bool hidePdc = true;
    bool merge = false;
    bool multiCurrency = false;  // the "Multi-Currency" layout
    bool filterByCurrency = false;
    QString currency;  // chosen currency (multi-currency layout)
    double rate = 1;
    AgeingBuckets buckets;
    double suppress = 0;  // settled below this open amount
    int baseDecimals = 3;
    QString baseCurrency;
};

struct StatementRow {
    QString AC_CODE;
    int TRANTYPE = 0;  // 0 ledger entry, 1 unposted post-dated cheque
    QDate VOUCHER_DATE, REF_DOC_DATE, DUE_DATE, CHEQUE_DATE;
    int TRAN_CODE = 0, SERIAL_NO = 0, FIN_YR_CODE = 0, TERMSTYPE = 0;
    qint64 TRAN_NO = 0, UNALLOCSLNO = 0, VOUCHER_NO = 0;
    QString TRAN_ABBREV, AC_NAME, REF_DOC_NO, DOC_CR_REF, CURRENCY_CODE, DR_CR, NARRATION;
    QString DEPTCODE, JOB_NO, CHEQUE_NO, BANK, SALESMAN_NAME, TRAN_TYPE, LINE_1;
    double CONV_RATE = 1, AMOUNT = 0, FC_AMOUNT = 0, DISC_AMOUNT = 0, DISC_FC_AMOUNT = 0;
    double BAL_AMOUNT = 0, BAL_FC_AMOUNT = 0;
    bool broughtForward = false;          // the "Opening Balance B/F" row
    double broughtForwardInCurrency = 0;  // that row in the chosen currency ("Multi-Currency" layout), signed
    // The entry of an allocating line's exchange-difference journal, and that line (code, number, serial).
    bool exchangeDifference = false;
    std::tuple<int, qint64, qint64> exchangeOf{};
    Currency alloc_amount, baldebit, balcredit, balance;
    Currency alloc_fc;  // what allocations within the statement took off the row, in its own currency
    QString baldr_cr;
    double mbillamount = 0, mappliedamount = 0, mbalanceamount = 0, mbaldebit = 0, mbalcredit = 0,
           mbalance = 0;
    Currency netamount() const;  // AMOUNT - DISC_AMOUNT, the stored base amounts, 4 decimals
    double netfcamount() const { return FC_AMOUNT - DISC_FC_AMOUNT; }
    double cash() const { return TERMSTYPE == 1 ? BAL_AMOUNT : 0; }
    double credit() const { return TERMSTYPE != 1 && TRAN_CODE == 1 ? BAL_AMOUNT : 0; }
};

struct StatementParty {
    QString AC_CODE, PREFIX, AC_NAME, CONTACT_PERSON, ADDRESS1, ADDRESS2, ADDRESS3, TELEPHONE1, TELEPHONE2,
        FACSIMILE, EMAIL, SALESMAN_NAME;
    Currency amount;              // closing balance of the statement, signed
    double amountInCurrency = 0;  // the same in the chosen currency of the multi-currency layout
    Currency ag[5];  // ageing of the open amounts on the statement's date (multi-currency: in that currency)
};

struct StatementResult {
    QList<StatementRow> rows;  // in reading order: account, kind, date, code, number, serial
    QList<StatementParty> parties;
    const StatementParty *party(const QString &acCode) const;
};

extern const QString OpeningBalanceNarration;  // "Opening Balance B/F"

// The statement of the codes (in that order). Outstanding: every ledger entry up to `to` with the
// allocations made within the statement taken off and settled entries dropped. Full: the brought-forward
// row and every entry from..to. Unposted post-dated cheques are listed (kind 1) for receivables and
// payables when hidePdc is off.
StatementResult BuildStatement(DbTransaction &tr, const FinYearContext &year, const QStringList &codes,
                               const StatementOptions &o);

// One account's ledger entries dated from..to (opening items only with withOpenings), in reading order.
QList<StatementRow> LoadAccountEntries(DbTransaction &tr, const QString &acCode, const QDate &from,
                                       const QDate &to, bool withOpenings);

// ---- ageing as on any date (rebuilt from the allocations dated up to the day)

struct AgeingAsOnOptions {
    QDate asOn{};
    bool byDueDate = false;
    AgeingBuckets buckets{};
    AccountOrder order = AccountOrder::CodeAsc;
    double suppress = 0;
};

struct AgeingSummaryRow {
    QString AC_CODE, AC_NAME;
    double BAL_AMOUNT = 0;
    double period[7] = {};  // DUE_PERIOD1.. and the last ABOVE_PERIODn
};
struct AgeingDetailRow {
    QString AC_CODE, AC_NAME, TRAN_ABBREV, REF_DOC_NO;
    QDate VOUCHER_DATE;
    qint64 VOUCHER_NO = 0, DAYS_PAST_DUE = 0;
    double AMOUNT = 0, APPL_AMOUNT = 0, APPL_AMOUNT2 = 0, BAL_AMOUNT = 0;
    QVariant CLIMIT, CR_PERIOD;
    double period[5] = {};
};

// TMPCUST must hold the accounts. Summaries keep accounts whose |balance| >= suppress, the detailed list
// items whose |balance| > suppress.
QList<AgeingSummaryRow> AgeingSummaryAsOn(DbTransaction &tr, const AgeingAsOnOptions &o);
QList<AgeingDetailRow> AgeingDetailAsOn(DbTransaction &tr, const AgeingAsOnOptions &o);
// The statement texts of the two queries (the bench runs them as they stand).
QString AgeingSummarySql(const AgeingAsOnOptions &o);

// ---- open-item ageing from the stored open balances

struct OpenItemRow {
    QString SALESMAN_CODE, SALESMAN_NAME, DEPTCODE, DEPTNAME;  // department and salesman kinds
    QString AC_CODE, AC_NAME, BAL_DR_CR, TRAN_ABBREV, REF_DOC_NO, DOC_CR_REF;
    int TRAN_CODE = 0;
    qint64 VOUCHER_NO = 0;
    QDateTime VOUCHER_DATE;
    double BAL_AMOUNT = 0;  // stored, unsigned
    double days = 0;
    Currency age[7], unallocated;
    Currency total() const;
};
struct OpenItemSummaryRow {
    QString AC_CODE, AC_NAME;
    Currency AGE[7], UNALLOCATED, TOTAL;
    QVariant PDCAMT;  // null without unposted cheques
};
enum class OpenItemGrouping { Account, Department, Salesman };

// Items of the codes with a stored open amount above suppress, dated up to asOn (the department and
// salesman kinds compare the voucher's time of day too), aged by the voucher date; a credit on a
// receivable and a debit on a payable (and every item of other types) go to "unallocated".
QList<OpenItemRow> LoadOpenItemAgeing(DbTransaction &tr, const QStringList &codes, const QString &acType,
                                      const QDate &asOn, const AgeingBuckets &buckets, double suppress,
                                      OpenItemGrouping grouping = OpenItemGrouping::Account);
QList<OpenItemSummaryRow> SummariseOpenItems(DbTransaction &tr, const QList<OpenItemRow> &items,
                                             const QDate &asOn, bool sevenColumns);
// Unposted post-dated cheques of the account dated up to asOn, debit plus; null without any.
QVariant PdcAmountAsOn(DbTransaction &tr, const QString &acCode, const QDate &asOn);

struct DueBillRow {
    QString DEPTCODE, DEPTNAME, AC_CODE, AC_NAME, REF_DOC_NO;
    QDate VOUCHER_DATE, DUE_DATE;
    qint64 VOUCHER_NO = 0;
    int TRAN_CODE = 0;
    double AMOUNT = 0, BAL_AMOUNT = 0;
    double collected_amount() const { return AMOUNT - BAL_AMOUNT; }
};
// Open bills of the codes due on or before dueDate, by department, due date, voucher date, name.
QList<DueBillRow> LoadDueDateBills(DbTransaction &tr, const QStringList &codes, const QDate &dueDate);

// ---- balance list as on a date

struct BalanceListRow {
    QString AC_CODE, AC_NAME;
    double BALANCE = 0;
};
// PROC_BALANCELIST: the non-zero balances of the type's accounts on asOn (credit-natured groups positive).
QList<BalanceListRow> LoadBalanceListAsOn(DbTransaction &tr, const QDate &asOn, const QString &acType);
// "BALANCE LIST - RECEIVABLES", "BALANCE LIST - PAYABLES", "BALANCE LIST".
QString BalanceListTitle(const QString &acType);

// The company's statement footer (COMPANY.STATEMENTFOOTER), written as edited on the statement screen.
void SaveStatementFooter(DbTransaction &tr, const QString &footer);

// ---- the statement screen's reads: each in a snapshot of its own on the accounts connection, a
// report's rows on a worker's attachment (OffThreadQuery.h) so that the screen keeps painting meanwhile

struct StatementScreenSetup {
    QList<std::pair<QString, double>> currencies;  // code and rate, by code
    QStringList accountTypes;                      // SUBGROUP_TYPE of the level-3 groups, by type
    QList<PeriodRow> periods;                      // of the session's year
    QString footer;                                // COMPANY.STATEMENTFOOTER
};
StatementScreenSetup ReadStatementScreenSetup();
QList<StatementListAccount> ReadStatementAccounts(const FinYearContext &year, const QString &acType,
                                                  AccountOrder order, const QDate &asOn);
QList<BalanceListRow> ReadBalanceListAsOn(const QDate &asOn, const QString &acType);
// In a transaction of its own.
void WriteStatementFooter(const QString &footer);
// The statement mails sent, by ID: ID, STATUS, SENT_ON, SENT_TO, CONTACT_PERSON, AC_CODE, SENT_FROM,
// CC_ADDRESS, USER_ID, REPORT_TYPE, STATUS_MESSAGE of EMAIL_SENTLOG.
QList<QVariantList> ReadStatementMailLog();
struct CompanyMailText {
    QString companyName, emailBody;
};
CompanyMailText ReadCompanyMailText();
// The remarks of each account (the header and footer texts of its statement), by code.
QHash<QString, QString> ReadAccountRemarks(const QStringList &codes);

StatementResult ReadStatement(const FinYearContext &year, const QStringList &codes,
                              const StatementOptions &o);
struct OpenItemAgeing {
    QList<OpenItemRow> items;
    QList<OpenItemSummaryRow> summary;  // with summarise only
};
OpenItemAgeing ReadOpenItemAgeing(const QStringList &codes, const QString &acType, const QDate &asOn,
                                  const AgeingBuckets &buckets, double suppress, OpenItemGrouping grouping,
                                  bool summarise);
QList<DueBillRow> ReadDueDateBills(const QStringList &codes, const QDate &dueDate);
struct AgeingAsOn {
    QList<AgeingSummaryRow> summary;  // with summary
    QList<AgeingDetailRow> details;   // else
};
// The codes go into TMPCUST of the worker's attachment first.
AgeingAsOn ReadAgeingAsOn(const QStringList &codes, const AgeingAsOnOptions &o, bool summary);

// ---- mail

// A text that goes into a mail header: CR, LF and angle brackets removed.
QString MailHeaderText(const QString &text);
// "Contact <address>" of one recipient (contact in proper case).
QString StatementRecipientLine(const QString &contact, const QString &email);
// The standard message: "Dear Customer," and the company's text (or the default sentence), signed by the
// accounts department and the company.
QString StatementMailMessage(const QString &emailBody, const QString &companyName);
// Every "Dear Customer," (any case) addressed to the contact in proper case (header-safe).
QString PersonaliseStatementMessage(const QString &message, const QString &contact);
