#pragma once
// The datasets and rules of the journal voucher screen (TJvForm) without its widgets: the voucher header
// (TRANHEAD), its lines (TRANDET) and additional narration (ADDLNARR) on SQLConnAcctData, one named handler
// per event, the totals, opening by number, cancelling, line copies, the spreadsheet exchange of the lines
// and the save (the shared sequence of VoucherSave.h after the journal's own checks). Rules raise
// EMvException or UMAccessError with the program's texts and leave the dataset editing. The accounts data
// module (dmAccounts) must exist; the object owns its datasets. Main thread only.

#include "VoucherSave.h"

#include "platform/data/Currency.h"
#include "platform/data/LinesAsTyped.h"
#include "shell/core/DataChain.h"

#include <QDate>
#include <QPair>
#include <QString>
#include <QStringList>

class TJvData {
public:
    TJvData();
    virtual ~TJvData();
    TJvData(const TJvData &) = delete;
    TJvData &operator=(const TJvData &) = delete;

    qint16 ATranCode = 5;
    // The line's AMOUNT, FC_AMOUNT, DISC_AMOUNT and DISC_FC_AMOUNT when it entered editing.
    Currency Amount, FcAmount, DiscAmt, DiscFcAmt;
    // The header's values when its edit began: the transaction log's previous values.
    TVoucherEditStart EditStart;
    // The log's remarks: the caption of the menu entry that opened the screen.
    QString MenuCaption;

    DataChain TranHead, TranDet, AddlNarr, TranCtrl;
    DataSet &cdsTranHead = TranHead.cds;
    DataSet &cdsTranDet = TranDet.cds;
    DataSet &cdsAddlNarr = AddlNarr.cds;
    DataSet &fdqTranCtrl = TranCtrl.cds;  // the TRANCTRL row of ATranCode

    // ---- opening
    void OpenTranHead(qint32 VchNo, qint16 TranCode);
    void OpenLastJv();
    void OpenFirstJv();
    void OpenJvByNo(qint32 n);
    // n = 0: the last voucher of the code.
    void OpenJvFromMode(qint16 code, qint32 n);
    void OpenJvTranCtrl(qint16 code);
    // The nearest voucher number below / above the shown one (0 when none); First and Last of the code.
    qint32 PriorVoucherNo() const;
    qint32 NextVoucherNo() const;
    bool HasVoucher() const;
    bool IsCancelled() const;
    // New, edit and cancel are open to every user for codes 5 and 7, to DBA alone for the others.
    virtual bool MayChange() const;

    // ---- totals and amounts
    virtual void RecalcJvTotals();
    void RecalcJvBaseAmounts();
    // The debit and credit totals of the lines in the voucher currency (jvdrtotal, jvcrtotal).
    void RecalcJvSideTotals();
    // The debit and credit totals of the voucher's lines as last worked out (JVDRTOTAL, JVCRTOTAL).
    QPair<Currency, Currency> sideTotals_;
    bool storedTotals_ = false;  // the totals above stand for the voucher opened, not one being entered
    qint16 VoucherDecimals() const;

    // ---- commands
    // Refuses a payroll voucher (the payroll takes its own back: Clear Payroll, a loan's cancel), and with
    // the allocation message when a line (or for invoice codes the voucher) is allocated; then TRAN_STATUS
    // "C" and the header posted. The save follows.
    void CancelJv();
    // The journal's checks, then the shared save sequence, then the saved voucher reopened. Whatever stops
    // the save raises: a refused check its text; a save the sequence did not make, whose reason it has
    // shown, SilentAbort.
    virtual void SaveJv();
    // Copies of the current line: one, optionally with another job; one per open job of its department.
    void DuplicateJvLine(const QString &job = QString());
    void DuplicateJvLineForJobs(const QString &department, const QString &job);
    // The recurring template (code 6) made from the shown voucher, created or rebuilt: header values,
    // lines in order and the narration lines, in one transaction.
    void AddToRecurringVoucher();
    // The header narration into the current line (only into an empty one when onlyEmpty).
    void CopyNarration(bool onlyEmpty);

    // ---- spreadsheet exchange of the lines
    // dmAccounts->MemTable made afresh with the export columns and one row per line.
    void FillExportTable();
    // Lines from dmAccounts->MemTable (first sheet row = field names). Returns one text per row that
    // could not be imported: "Row <sheet row>: <reason>".
    QStringList ImportJvLines();
    // Lines straight from the first sheet of an .xlsx file (columns: account, name, narration,
    // department, job, amount; a negative amount a debit). Rows without an amount are not lines; a row
    // whose line is refused is reported as above.
    QStringList DirectImportJvLines(const QString &fileName);

    // ---- handlers
    void cdsTranHeadBeforeInsert(DataSet &ds);
    virtual void cdsTranHeadNewRecord(DataSet &ds);
    void cdsTranHeadBeforeEdit(DataSet &ds);
    virtual void cdsTranHeadBeforePost(DataSet &ds);
    void cdsTranHeadCalcFields(DataSet &ds);
    void cdsTranHeadReconcileError(DataSet &ds, const ReconcileError &e, UpdateKind k, ReconcileAction &a);
    void cdsTranHeadVOUCHER_DATEValidate(Field &Sender);
    void cdsTranHeadFC_AMOUNTValidate(Field &Sender);

    void cdsTranDetBeforeInsert(DataSet &ds);
    void cdsTranDetNewRecord(DataSet &ds);
    void cdsTranDetBeforeEdit(DataSet &ds);
    void cdsTranDetAfterEdit(DataSet &ds);
    void cdsTranDetBeforePost(DataSet &ds);
    virtual void cdsTranDetAfterPost(DataSet &ds);
    void cdsTranDetBeforeDelete(DataSet &ds);
    void cdsTranDetAfterDelete(DataSet &ds);
    virtual void cdsTranDetCalcFields(DataSet &ds);
    virtual void cdsTranDetAC_CODEValidate(Field &Sender);
    virtual void cdsTranDetFC_AMOUNTValidate(Field &Sender);

protected:
    // Appends one line with the values (account first), posted through the line rules; a refused line is
    // dropped and its refusal raised.
    void appendImportedLine(const QVariantHash &values);
    // Whether a recurring template made from the voucher starts with a line for its header account.
    virtual bool TemplateCarriesHeader() const { return false; }
    // Runs after a voucher and its lines were opened (the datasets that hang on the lines).
    virtual void AfterOpenVoucher() {}
    QString controlText(const char *field) const;

private:
    void writeRecurringTemplate(DbTransaction &tr, qint32 voucherKey);
    // The header query for one voucher: "last", "first" or a number (the year written in as a number).
    void openHeader(const QString &condition, const QVariantHash &params);
    // What a journal's log row and print carry in place of its header amount: the debit totals of its
    // lines in the base currency and in the voucher's currency.
    void journalDebitTotals(Currency &base, Currency &foreign);
    // A system journal of the payroll (its pay run, a loan's payout or a posting) is taken back by the
    // payroll alone, which keeps its months, payslips and loans with it: refused, saying where.
    void refuseCancelOfPayrollVoucher();
    double rateAtEditStart_ = 1;
    QString lineAccountAtEdit_;
    dsutil::FollowLines lineTotals_;  // the header's totals follow the line being typed
};
