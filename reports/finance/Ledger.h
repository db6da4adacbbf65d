#pragma once
// The portrait ledger: for each chosen account an opening row (the balance core's brought-forward
// figure), one row per ledger entry of the range with a running balance, the header discounts of the
// discount accounts, and a closing row carrying the final balance on the opposite side; printed through
// the carried layout LedgerReport1. Data logic without a window; the screen only gathers the choices.

#include "reports/finance/FinRptContext.h"

#include <QList>
#include <QPair>
#include <QString>

class Report;
class MemoryPipeline;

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
    QString deptCode, jobNo, branchCode;  // empty: "All"
    QString output = QStringLiteral("Screen");
    bool saveReport = false;
};

extern const QString LedgerClosingNarration;  // "Closing Balance" and 11 blanks
extern const QString NoAccountSelectedMessage;

struct LedgerResult {
    QList<LedgerRow> rows;  // every account's rows in index order (account, date, code, number, serial)
    QList<LedgerSummRow> summary;
};

// A job filter resets the department filter (the two are never combined); options is adjusted in place.
LedgerResult BuildLedgerPortrait(DbTransaction &tr, const FinRptContext &ctx,
                                 const QList<QPair<QString, QString>> &accounts, LedgerOptions &options);

void PrepareLedgerReport1(Report &report, MemoryPipeline &pipeline, const LedgerResult &r,
                          const FinRptContext &ctx, const LedgerOptions &o, const QString &deptText = {});

// The Preview button of the portrait type: "No Account Selected!" when accounts is empty; returns the
// file written for a file output.
bool PrintLedgerPortrait(const FinRptContext &ctx, const QList<QPair<QString, QString>> &accounts,
                         LedgerOptions &options, QString *outputFile = nullptr);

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
