/*
 * Carries a one-party cash or bank voucher from opening or entry to saving, as a header row, one
 * party line and the open items the line's amount is spread over. Handlers bound in the
 * constructor apply the rules to any edit of the datasets, so a caller sets values and posts. The
 * header's currency and rate flow into the allocation line, a larger allocated total flows back
 * into the party line's amount, and that amount is copied to the header when the header posts.
 * LoadOpenItems has to run after a voucher is opened, because opening closes the allocation rows.
 * Save posts the party line first and then hands both datasets to SaveVoucher.
 */
#include "ReceiptPaymentData.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/AcDataMdlRules.h"
#include "platform/data/Field.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

using namespace acrules;

namespace {

// The two parameters bear the names of the master fields set in the constructor, so the line
// follows the header's key. The fixed serial keeps the dataset at one row.
const QString kLine = QStringLiteral(
    "select * from TRANDET where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO and SERIAL_NO = 1");
// Descending order on the type puts the cash accounts (C) before the banks (B). An account whose
// parent has neither type is not in the list, so IsBankDeposit answers false for it.
const QString kCashBank = QStringLiteral(
    "SELECT M.AC_CODE, M.AC_NAME, L3.SUBGROUP_TYPE FROM ACMASTER M JOIN ACLEVEL3 L3 ON L3.L3_CODE = "
    "M.PARENT_CODE "
    "WHERE L3.SUBGROUP_TYPE IN ('C', 'B') ORDER BY L3.SUBGROUP_TYPE DESC, M.AC_NAME");
const QString kTranCtrl = QStringLiteral(
    "SELECT TRAN_CODE, TRAN_ABBREV, DEF_HEADER_ACCODE, DEF_DETAIL_ACCODE, DR_CR_H FROM TRANCTRL ORDER BY "
    "TRAN_CODE");

// Anything other than D, an empty side included, gives D.
QString otherSide(const QString &side) {
    return side == QLatin1String("D") ? QStringLiteral("C") : QStringLiteral("D");
}

}  // namespace

TReceiptPaymentData::TReceiptPaymentData()
    : TranHead(QStringLiteral("TranHead"), QStringLiteral("SELECT * FROM TRANHEAD WHERE TRAN_CODE = -1"),
               UpdateMode::WhereKeyOnly),
      TranDet(QStringLiteral("TranDet"), kLine, UpdateMode::WhereKeyOnly),
      CashBank(QStringLiteral("CashBank"), kCashBank),
      TranCtrl(QStringLiteral("TranCtrl"), kTranCtrl) {
    // The module's active code is taken when it is positive; a missing module or a code of 0 falls
    // back to 3, the receipt.
    TrnCode = dmAccounts && dmAccounts->AC_ActiveTranCode() > 0 ? dmAccounts->AC_ActiveTranCode() : 3;
    TranHead.dsp.SetUpdateTableName(QStringLiteral("TRANHEAD"));
    TranDet.dsp.SetUpdateTableName(QStringLiteral("TRANDET"));
    // The line reads its key from the header, which is why OpenByNumber opens the header first and
    // the closing methods close the line first.
    cdsTranDet.SetMasterSource(&TranHead.ds);
    cdsTranDet.SetMasterFields(QStringLiteral("TRAN_CODE;TRAN_NO"));
    cdsTranDet.SetPacketRecords(0);
    cdsCashBank.SetReadOnly(true);
    cdsTranCtrl.SetReadOnly(true);
    // Rows reports back whenever its totals change, so that the party line's amount can be raised
    // to cover them.
    Rows.OnTotalsChanged = [this] { RowsTotalsChanged(); };
    BindRules();
}

// The allocation rows go first, then line and header. The cash and bank list closes after the
// header because the header's actype field looks into it.
TReceiptPaymentData::~TReceiptPaymentData() {
    Rows.Close();
    for (DataSet *ds : {&cdsTranDet, &cdsTranHead, &cdsCashBank, &cdsTranCtrl}) ds->Close();
}

// Rules that refuse a value hang on OnValidate or on the Before events; the OnChange handlers
// raise nothing themselves and react to a value already accepted. A new rule should keep to that
// split, so a refused value has no side effects.
void TReceiptPaymentData::BindRules() {
    DataSet &h = cdsTranHead;
    DataSet &d = cdsTranDet;
    h.BeforeInsert = [this](DataSet &ds) { cdsTranHeadBeforeInsert(ds); };
    h.OnNewRecord = [this](DataSet &ds) { cdsTranHeadNewRecord(ds); };
    // A voucher dated in a closed period is not changed: neither edited nor cancelled.
    h.BeforeEdit = [](DataSet &ds) { dmAccounts->CheckVoucherPeriodOpen(ds); };
    h.AfterEdit = [this](DataSet &ds) { cdsTranHeadAfterEdit(ds); };
    h.BeforePost = [this](DataSet &ds) { cdsTranHeadBeforePost(ds); };
    d.OnNewRecord = [this](DataSet &ds) { cdsTranDetNewRecord(ds); };
    d.BeforePost = [this](DataSet &ds) { cdsTranDetBeforePost(ds); };
    // Header and line share one handler for database errors, which hands them to the accounts
    // module for its message.
    h.OnReconcileError =
        d.OnReconcileError = [](DataSet &ds, const ReconcileError &e, UpdateKind k, ReconcileAction &a) {
            if (dmAccounts)
                dmAccounts->cdsACRaiseErrorMessage(ds, e, k, a);
        };
    declare(h, "VOUCHER_DATE").OnValidate = [this](Field &f) { cdsTranHeadVOUCHER_DATEValidate(f); };
    declare(h, "TRAN_TYPE").OnChange = [this](Field &f) { cdsTranHeadTRAN_TYPEChange(f); };
    declare(h, "CURRENCY_CODE").OnValidate = [this](Field &f) { cdsTranHeadCURRENCY_CODEValidate(f); };
    declare(h, "CONV_RATE").OnValidate = [this](Field &f) { cdsTranHeadCONV_RATEValidate(f); };
    declare(h, "AC_CODE").OnChange = [this](Field &) {
        if (OnAccountChanged)
            OnAccountChanged();
    };
    Field &party = declare(d, "AC_CODE");
    party.OnValidate = [this](Field &f) { cdsTranDetAC_CODEValidate(f); };
    party.OnChange = [this](Field &) {
        if (OnPartyChanged)
            OnPartyChanged();
    };
    Field &amount = declare(d, "FC_AMOUNT");
    amount.OnValidate = [this](Field &f) { cdsTranDetFC_AMOUNTValidate(f); };
    amount.OnChange = [this](Field &f) { cdsTranDetFC_AMOUNTChange(f); };
    // The actype field shows the type, C or B, of the header's account, found through the cash and
    // bank list.
    h.AddLookupField(QStringLiteral("actype"), FieldType::String, 1, &cdsCashBank, QStringLiteral("AC_CODE"),
                     QStringLiteral("AC_CODE"), QStringLiteral("SUBGROUP_TYPE"));
    if (dmAccounts)
        d.AddLookupField(QStringLiteral("ac_name"), FieldType::String, 100, &dmAccounts->cdsAcmasterL,
                         QStringLiteral("AC_CODE"), QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME"));
}

// ---- opening ----------------------------------------------------------------------------------------------

void TReceiptPaymentData::OpenByNumber(const QString &numberExpression, const QVariant &number) {
    // The query text is rebuilt for each opening. The number expression goes into it as it stands,
    // so it must be SQL written by the program: a parameter or a subquery. When nothing matches,
    // the header is open but empty and HasVoucher answers false.
    const QString code = QString::number(TrnCode);
    const QString year = QString::number(dmAccounts->AC_ActiveFinYrCode());
    Close();
    TranHead.sds.SetSQL(QStringLiteral("SELECT * FROM TRANHEAD  WHERE TRAN_CODE=") + code +
                        QStringLiteral(" AND FIN_YR_CODE=") + year + QStringLiteral(" AND VOUCHER_NO=") +
                        numberExpression);
    // OpenFirst and OpenLast pass an invalid value because their subquery contains no parameter to
    // fill.
    if (number.isValid())
        TranHead.sds.SetParam(QStringLiteral("VOUCHER_NO"), number);
    cdsTranHead.Open();
    cdsTranDet.Open();
}

void TReceiptPaymentData::OpenVoucher(qint32 VoucherNo) {
    OpenByNumber(QStringLiteral(":VOUCHER_NO"), VoucherNo);
}

// Gaps in the numbering do not matter: with vouchers 4, 7 and 9 this opens 4. In a year without
// vouchers MIN gives null, which equals nothing, so the header opens empty.
void TReceiptPaymentData::OpenFirst() {
    OpenByNumber(
        QStringLiteral("(SELECT MIN(VOUCHER_NO) FROM TRANHEAD WHERE TRAN_CODE=%1 AND FIN_YR_CODE=%2)")
            .arg(TrnCode)
            .arg(dmAccounts->AC_ActiveFinYrCode()),
        {});
}

// The counterpart of OpenFirst: with vouchers 4, 7 and 9 this opens 9, and a year without vouchers
// again gives an empty header.
void TReceiptPaymentData::OpenLast() {
    OpenByNumber(
        QStringLiteral("(SELECT MAX(VOUCHER_NO) FROM TRANHEAD WHERE TRAN_CODE=%1 AND FIN_YR_CODE=%2)")
            .arg(TrnCode)
            .arg(dmAccounts->AC_ActiveFinYrCode()),
        {});
}

void TReceiptPaymentData::Close() {
    Rows.Close();
    cdsTranDet.Close();
    cdsTranHead.Close();
}

// Open and holding a row are two conditions, since an opening that found nothing leaves an active,
// empty header.
bool TReceiptPaymentData::HasVoucher() {
    return cdsTranHead.Active() && !cdsTranHead.IsEmpty();
}

bool TReceiptPaymentData::IsCancelled() {
    return HasVoucher() && S(cdsTranHead, "TRAN_STATUS") == QLatin1String("C");
}

// The amount of the others is reset before the early return. Otherwise the figure of the voucher
// shown before would still count in the amount rule and in Allocated.
bool TReceiptPaymentData::LoadOpenItems() {
    Rows.Close();
    OthersFcAmount = Currency();
    DataSet &h = cdsTranHead;
    DataSet &d = cdsTranDet;
    if (!h.Active() || h.IsEmpty() || !d.Active() || d.IsEmpty() || S(d, "AC_CODE").isEmpty())
        return false;
    TdmAccounts &dm = *dmAccounts;
    Rows.baseCurrency = dm.AC_BaseCurrency();
    Rows.baseDecimals = dm.AC_BaseCurrencyDecimals();
    AllocLine &line = Rows.line;
    // These fields identify the party line to Rows. MarkCancelled compares them with the header
    // later, to know whether Rows still describes the shown voucher.
    line.tranCode = TrnCode;
    line.tranNo = F(h, "TRAN_NO").AsInteger();
    line.serialNo = 1;
    line.excludeSerial = 0;
    line.acCode = S(d, "AC_CODE");
    // A receipt passes C and a payment D, the side that its own party line takes by default.
    line.excludeSide = TrnCode == 3 ? QStringLiteral("C") : QStringLiteral("D");
    // The currency and rate must be in place before ToLineCurrency below converts what the others
    // applied.
    followLineCurrency(S(h, "CURRENCY_CODE"), F(h, "CONV_RATE").AsFloat());
    Currency others;
    const bool any = Rows.Load(&others);
    OthersFcAmount = Rows.ToLineCurrency(others);
    // With no amount entered each allocated row takes its whole balance; what others applied against the
    // party line is not offered again.
    Rows.ToAllocFcAmount = OthersFcAmount > Currency() ? C(d, "FC_AMOUNT") - OthersFcAmount : Currency();
    Rows.AmtToApply = Currency();
    // What is left to apply: with an entered amount of 1000 and 300 applied by others, 700 is
    // offered, and 200 already applied in the rows leaves 500. When nothing is set to allocate,
    // the balance is zero too.
    Rows.BalFcAmtToApply =
        Rows.ToAllocFcAmount != Currency() ? Rows.ToAllocFcAmount - Rows.AppliedFcAmount : Currency();
    return any;
}

// ---- entry ------------------------------------------------------------------------------------------------

void TReceiptPaymentData::NewVoucher(const std::function<void()> &insertHeader) {
    // The header's new-record handler sets currency and rate. With the rules running, that would
    // look up a rate and announce a currency change for a voucher whose party line does not exist
    // yet.
    Suspended noCurrencyRules(suspendCurrency_);
    Rows.Close();
    OthersFcAmount = Currency();
    // The caller's function must have inserted the header before the line is appended, since the
    // new line copies its key and derives its side from it.
    insertHeader();
    cdsTranDet.Append();
}

void TReceiptPaymentData::CheckEditable() {
    if (IsCancelled())
        throw EMvException(QStringLiteral("Cannot make changes in cancelled transaction."));
}

void TReceiptPaymentData::AllocateCurrentRow() {
    // With no open item to stand on, the call does nothing and raises nothing.
    if (!cdsUnalloc.Active() || cdsUnalloc.IsEmpty())
        return;
    // Code and number are compared together, as a number alone may belong to a voucher of another
    // code. A match would make the voucher settle itself.
    if (F(cdsUnalloc, "TRAN_CODE").AsInteger() == TrnCode &&
        F(cdsUnalloc, "TRAN_NO").AsInteger() == F(cdsTranHead, "TRAN_NO").AsInteger())
        throw EMvException(SameVoucherMessage);
    Rows.AllocateRow();
}

void TReceiptPaymentData::AutoAllocate() {
    if (!cdsUnalloc.Active())
        return;
    // Earlier allocations are cleared first, so the spreading starts afresh instead of adding to
    // them. With 1000 entered and 300 applied by others, 700 is spread.
    Rows.RemoveAllocation();
    // The entered amount, less what other vouchers already applied against this receipt.
    Rows.ToAllocFcAmount = C(cdsTranDet, "FC_AMOUNT") - OthersFcAmount;
    // Summed again after the removal, because the spreading has to see what is applied now.
    Rows.AppliedFcAmount = Rows.SumAppliedFc();
    Rows.AutoAllocate();
}

void TReceiptPaymentData::RemoveAllocation() {
    if (!cdsUnalloc.Active())
        return;
    Rows.RemoveAllocation();
    const Currency total = Rows.SumAppliedFc();
    if (total != Currency())
        Rows.BalFcAmtToApply = C(cdsTranDet, "FC_AMOUNT") - total;
}

// ---- save and cancel --------------------------------------------------------------------------------------

TVoucherSaveResult TReceiptPaymentData::Save(const QString &remarks) {
    DataSet &h = cdsTranHead;
    DataSet &d = cdsTranDet;
    // Without a header row the result is empty and nothing has been checked or written.
    if (!h.Active() || h.IsEmpty())
        return {};
    if (!dmAccounts->GetPeriod(F(h, "VOUCHER_DATE").AsDate()))
        throw EMvException(OutsideYearMessage);
    if (S(h, "AC_CODE").trimmed().isEmpty())
        throw EMvException(QStringLiteral("Bank or Cash account not selected."));
    // Cheque number and date are required for a bank account alone; a cash voucher passes without
    // them.
    if (IsBankDeposit()) {
        if (S(d, "CHEQUE_NO").trimmed().isEmpty())
            throw EMvException(QStringLiteral("Cheque No not entered!"));
        if (F(d, "CHEQUE_DATE").IsNull())
            throw EMvException(QStringLiteral("Cheque Date not entered!"));
    }
    if (!d.Active() || d.IsEmpty() || S(d, "AC_CODE").trimmed().isEmpty())
        throw EMvException(TrnCode == 3 ? QStringLiteral("Customer account not selected.")
                                        : QStringLiteral("Supplier account not selected."));
    // A row still being edited in the open items is finished first, because its amount can raise
    // the party line through RowsTotalsChanged. The line is posted after that, so that its base
    // amounts come from the final figure and are ready when the header copies them.
    cdsUnalloc.CheckBrowseMode();
    if (d.IsEditing())
        d.Post();

    TVoucherSaveRequest request;
    request.header = &h;
    request.details = {&d};
    request.entryLines = &d;
    request.remarks = remarks;
    // Describes the change for the transaction log. A new voucher gives its own date as the
    // previous one; an edit or a cancellation takes the previous date, account and amount from the
    // fields' old values.
    request.logEntry = [&h](bool isNew) {
        TVoucherLogEntry e;
        e.voucherDate = F(h, "VOUCHER_DATE").AsDateTime();
        e.acCode = S(h, "AC_CODE");
        const Currency amount = C(h, "AMOUNT");
        e.netAmount = amount;
        if (isNew) {
            e.kind = QStringLiteral("Insert");
            e.prevVoucherDate = e.voucherDate;
            return e;
        }
        // A cancellation is saved as an ordinary edit, so the status is what tells the two apart
        // in the log.
        e.kind =
            S(h, "TRAN_STATUS") == QLatin1String("C") ? QStringLiteral("Cancel") : QStringLiteral("Edit");
        e.prevVoucherDate = F(h, "VOUCHER_DATE").OldValue().toDateTime();
        e.prevAcCode = F(h, "AC_CODE").OldValue().toString();
        e.itemTotal = amount;
        e.prevItemTotal = e.prevNetAmount = oldC(h, "AMOUNT");
        return e;
    };
    // Looked up ahead of the save, so the callback needs no move in the control rows. A code that
    // is not found gives an empty abbreviation.
    const QString abbrev = cdsTranCtrl.Active() && cdsTranCtrl.Locate(QStringLiteral("TRAN_CODE"), TrnCode)
                               ? S(cdsTranCtrl, "TRAN_ABBREV").trimmed()
                               : QString();
    // The allocations need the voucher's number, so they are written once it is known. They use
    // the save's own transaction and stand or fall with the voucher. With abbreviation RC and
    // number 125 the reference reads "RC 125".
    request.afterNumber = [this, &h, abbrev](DbTransaction &tr, qint32 voucherNo) {
        const QDateTime date = F(h, "VOUCHER_DATE").AsDateTime();
        Rows.SaveSettlement(tr, abbrev + QLatin1Char(' ') + QString::number(voucherNo), date,
                            [date](DataSet &) { return date; });
    };
    const TVoucherSaveResult result = SaveVoucher(request);
    // Reading the voucher again shows what was stored. It also closes the allocation rows, so
    // LoadOpenItems is needed before allocating again.
    if (result.saved())
        OpenVoucher(result.voucherNo);
    return result;
}

void TReceiptPaymentData::MarkCancelled() {
    DataSet &h = cdsTranHead;
    // Rows answers for the line it was last loaded with, so what others allocated is asked only
    // when that line belongs to this voucher.
    if (HasVoucher() && Rows.line.tranCode == TrnCode && Rows.line.tranNo == F(h, "TRAN_NO").AsInteger() &&
        Rows.AllocatedByOthers() != Currency())
        throw EMvException(QStringLiteral("Cannot Cancel this transaction.\rSome amount is allocated."));
    // Starting the edit runs the closed-period check. It comes before the removal so that a
    // refusal leaves the allocations as they were.
    ensureEditing(h);
    // Every allocation goes with the voucher: the save deletes its rows and the bills are open again.
    Rows.RemoveAllocation();
    F(h, "TRAN_STATUS").SetAsString(QStringLiteral("C"));
}

void TReceiptPaymentData::Undo() {
    // Drops the unsaved changes of the line and then of the header. The allocation rows are not
    // touched here.
    cdsTranDet.CancelUpdates();
    cdsTranHead.CancelUpdates();
}

// ---- rules ------------------------------------------------------------------------------------------------

void TReceiptPaymentData::cdsTranHeadBeforeInsert(DataSet &) {
    if (!CanAdd)
        throw UMAccessError(NewAccessDeniedMessage);
}

void TReceiptPaymentData::cdsTranHeadNewRecord(DataSet &ds) {
    TdmAccounts &dm = *dmAccounts;
    // The proposed date is tested before a field is written, so a closed period refuses the new
    // voucher outright.
    const QDate d = dm.newVoucherDate();
    if (dm.IsPeriodClosed(d))
        throw EMvException(PeriodClosedMessage);
    dm.stampNewVoucher(ds, TrnCode, d);
    F(ds, "TRAN_DATE").SetAsDateTime(QDateTime::currentDateTime());
    F(ds, "TAX_INCLUSIVE").SetAsString(QStringLiteral("Y"));
    for (const char *f : {"TAX_AMOUNT", "AMOUNT", "FC_AMOUNT"}) F(ds, f).SetAsCurrency(0);
    F(ds, "DISC_PERC").SetAsFloat(0);
    for (const char *f : {"DISC_AMOUNT", "DISC_FC_AMOUNT", "RECEIVED_AMOUNT"}) F(ds, f).SetAsCurrency(0);
    F(ds, "TRAN_TYPE").SetAsString(QStringLiteral("N"));
    // A new voucher starts in the base currency at rate 1. NewVoucher keeps the currency rules
    // quiet while these two are set.
    F(ds, "CURRENCY_CODE").SetAsString(dm.AC_BaseCurrency());
    F(ds, "CONV_RATE").SetAsFloat(1);
    F(ds, "TRAN_STATUS").SetAsString(QStringLiteral("A"));
    F(ds, "USER_ID").SetAsString(CurrentUserID);
    F(ds, "VERIFIED").SetAsString(QStringLiteral("N"));
    F(ds, "RECONCILED").SetAsString(QStringLiteral("N"));
    F(ds, "PRINTCOUNT").SetAsInteger(0);
    F(ds, "MODULECODE").SetAsString(QStringLiteral("A"));
    F(ds, "RECEIVED_AC_CODE").SetAsString(QString());
    // The control row supplies the default account and the header's side. A blank default account
    // is not written, and Save then insists on an account being chosen.
    if (cdsTranCtrl.Locate(QStringLiteral("TRAN_CODE"), TrnCode)) {
        const QString account = S(cdsTranCtrl, "DEF_HEADER_ACCODE").trimmed();
        if (!account.isEmpty())
            F(ds, "AC_CODE").SetAsString(account);
        F(ds, "DR_CR").SetAsString(S(cdsTranCtrl, "DR_CR_H"));
    }
    // Without a side from the control row, a receipt debits its cash or bank account and a payment
    // credits it. The party line takes the opposite side, so this must be settled before the line
    // is appended.
    if (F(ds, "DR_CR").AsString().isEmpty())
        F(ds, "DR_CR").SetAsString(TrnCode == 3 ? QStringLiteral("D") : QStringLiteral("C"));
}

// The line goes into edit together with the header. Save then posts it even when just the rate
// changed, and its base amounts are worked out again.
void TReceiptPaymentData::cdsTranHeadAfterEdit(DataSet &) {
    if (cdsTranDet.Active() && !cdsTranDet.IsEmpty())
        ensureEditing(cdsTranDet);
}

void TReceiptPaymentData::cdsTranHeadBeforePost(DataSet &ds) {
    DataSet &d = cdsTranDet;
    // Nothing is written into a closed period, nor on a deposit bank whose statement of the date is closed.
    if (dmAccounts->IsPeriodClosed(F(ds, "VOUCHER_DATE").AsDate()))
        throw EMvException(PeriodClosedMessage);
    dmAccounts->checkBankMonthOpen(S(ds, "AC_CODE"), F(ds, "VOUCHER_DATE").AsDate());
    // The header has no amount of its own: it copies the line's, which must therefore be posted
    // before the header.
    if (d.Active() && !d.IsEmpty()) {
        F(ds, "FC_AMOUNT").SetValue(F(d, "FC_AMOUNT").Value());
        F(ds, "AMOUNT").SetValue(F(d, "AMOUNT").Value());
    }
    F(ds, "LASTUSER").SetAsString(CurrentUserID);
    F(ds, "TRAN_DATE").SetAsDateTime(QDateTime::currentDateTime());
    // A post-dated voucher falls due on its cheque's date, any other on its own date. A type P
    // voucher of the 1st with a cheque of the 15th is due on the 15th.
    const bool postDated = S(ds, "TRAN_TYPE") == QLatin1String("P");
    F(ds, "DUE_DATE")
        .SetValue(postDated && d.Active() && !d.IsEmpty() ? F(d, "CHEQUE_DATE").Value()
                                                          : F(ds, "VOUCHER_DATE").Value());
}

void TReceiptPaymentData::cdsTranDetNewRecord(DataSet &ds) {
    DataSet &h = cdsTranHead;
    F(ds, "TRAN_CODE").SetValue(F(h, "TRAN_CODE").Value());
    F(ds, "TRAN_NO").SetValue(F(h, "TRAN_NO").Value());
    // Serial 1 is what the line's query asks for; a line with another serial would not be found on
    // reopening.
    F(ds, "SERIAL_NO").SetAsInteger(1);
    for (const char *f : {"AMOUNT", "FC_AMOUNT"}) F(ds, f).SetAsCurrency(0);
    F(ds, "DISC_PERC").SetAsFloat(0);
    for (const char *f : {"DISC_AMOUNT", "DISC_FC_AMOUNT"}) F(ds, f).SetAsCurrency(0);
    F(ds, "TRAN_TYPE_ID").SetAsInteger(0);
    F(ds, "RECONCILED").SetAsString(QStringLiteral("N"));
    F(ds, "BANK").SetAsString(QString());
    F(ds, "CHEQUE_DATE").SetAsDateTime(QDateTime::currentDateTime());
    F(ds, "TAX_CODE").SetAsString(QStringLiteral("N/A"));
    // The party stands opposite the cash or bank account: a header on D gives a line on C.
    F(ds, "DR_CR").SetAsString(otherSide(S(h, "DR_CR")));
}

void TReceiptPaymentData::cdsTranDetBeforePost(DataSet &ds) {
    DataSet &h = cdsTranHead;
    // The effect date follows the cheque date; when that is null, it keeps the value it had.
    if (!F(ds, "CHEQUE_DATE").IsNull())
        F(ds, "EFFECT_DATE").SetValue(F(ds, "CHEQUE_DATE").Value());
    // The base amounts depend on the header's currency and rate at this moment, so the header's
    // values must be final before the line is posted.
    setLineBaseAmounts(ds, S(h, "CURRENCY_CODE") != dmAccounts->AC_BaseCurrency(),
                       F(h, "CONV_RATE").AsFloat(), dmAccounts->AC_BaseCurrencyDecimals());
}

void TReceiptPaymentData::cdsTranHeadVOUCHER_DATEValidate(Field &Sender) {
    dmAccounts->ValidateVoucherDate(Sender, VoucherDateOfCashBank);
}

void TReceiptPaymentData::cdsTranHeadTRAN_TYPEChange(Field &Sender) {
    // Choosing the post-dated type moves the header to the account set up for post-dated cheques.
    // Other types leave the account alone.
    if (Sender.AsString() != QLatin1String("P"))
        return;
    DataSet &defaults = dmAccounts->cdsDefAcMasL;
    if (!defaults.Active())
        defaults.Open();
    const QString pdc = defaults.IsEmpty() ? QString() : S(defaults, "PDC_ACCODE");
    DataSet &h = Sender.Owner();
    // The account is not written again when it is already the right one, as a write would run the
    // account's change handler.
    if (!pdc.isEmpty() && S(h, "AC_CODE") != pdc)
        F(h, "AC_CODE").SetAsString(pdc);
}

void TReceiptPaymentData::cdsTranHeadCURRENCY_CODEValidate(Field &Sender) {
    if (suspendCurrency_)
        return;
    // Allocations were made in the old currency, so they must be removed before another one is
    // accepted.
    if (Allocated())
        throw EMvException(
            QStringLiteral("Cannot change currency as this Voucher is already allocated! \nPlease "
                           "unallocate before changing currency."));
    DataSet &h = Sender.Owner();
    const QString currency = Sender.AsString();
    {
        // The rate's own rule is held off while the rate of the voucher's date is filled in.
        // Currency and rate then reach the allocation line together below.
        Suspended noRateRule(suspendCurrency_);
        F(h, "CONV_RATE").SetAsFloat(dmAccounts->RateOn(currency, F(h, "VOUCHER_DATE").AsDate()));
    }
    F(h, "DISC_PERC").SetAsFloat(0);
    F(h, "DISC_FC_AMOUNT").SetAsCurrency(0);
    followLineCurrency(currency, F(h, "CONV_RATE").AsFloat());
    if (OnCurrencyChanged)
        OnCurrencyChanged(currency == dmAccounts->AC_BaseCurrency());
}

void TReceiptPaymentData::cdsTranHeadCONV_RATEValidate(Field &Sender) {
    if (suspendCurrency_)
        return;
    if (Allocated())
        throw EMvException(
            QStringLiteral("Cannot change currency rate as this Voucher is already allocated! "
                           "\nPlease unallocate before changing currency."));
    followLineCurrency(S(Sender.Owner(), "CURRENCY_CODE"), Sender.AsFloat());
}

// A blank currency counts as the base one, and a rate of zero or less becomes 1, so the settlement
// never works with an unusable rate. The number of decimals follows the currency chosen here.
void TReceiptPaymentData::followLineCurrency(const QString &currency, double rate) {
    AllocLine &line = Rows.line;
    line.currCode = currency.isEmpty() ? dmAccounts->AC_BaseCurrency() : currency;
    line.currRate = rate > 0 ? rate : 1.0;
    line.noOfDecimals = dmAccounts->GetDecimal(line.currCode);
}

void TReceiptPaymentData::cdsTranDetAC_CODEValidate(Field &Sender) {
    const QString account = Sender.AsString().trimmed();
    // A blank party is let through during entry; Save is where it is refused.
    if (account.isEmpty())
        return;
    TdmAccounts &dm = *dmAccounts;
    if (!dm.locateAccount(account))
        throw EMvException(QStringLiteral("A/c Code does not exist."));
    if (account == S(cdsTranHead, "AC_CODE"))
        throw EMvException(QStringLiteral("Cannot select the same account selected in the header."));
    dm.CheckEntryAccount(account);
    // The allocated items belong to the present party and would stay attached to another one's
    // voucher.
    if (Allocated())
        throw EMvException(
            QStringLiteral("This Voucher is already allocated! Before changing the party you should "
                           "unallocate that amount from previous party."));
}

void TReceiptPaymentData::cdsTranDetFC_AMOUNTValidate(Field &Sender) {
    const Currency amount = Sender.AsCurrency();
    if (amount < Currency())
        throw EMvException(QStringLiteral("Cannot accept negative amount"));
    // The lower limit is what the rows apply plus what others applied: with 400 and 100 the amount
    // 500 is accepted and 499 refused.
    if (amount < Rows.SumAppliedFc() + OthersFcAmount)
        throw EMvException(QStringLiteral("Cannot Accept this amount.\rMore amount is allocated."));
}

void TReceiptPaymentData::cdsTranDetFC_AMOUNTChange(Field &) {
    Rows.AppliedFcAmount = Rows.SumAppliedFc();
}

void TReceiptPaymentData::RowsTotalsChanged() {
    // Totals also change while rows load, so the amount is adjusted only during an edit of the
    // header. The flag stops a nested call, because writing the amount runs handlers that update
    // Rows.
    if (inTotals_ || !cdsTranHead.IsEditing() || !cdsTranDet.Active() || cdsTranDet.IsEmpty())
        return;
    Suspended busy(inTotals_);
    // The amount covers what the rows apply and what other vouchers applied against the line.
    const Currency total = Rows.SumAppliedFc() + OthersFcAmount;
    // The amount is raised but never lowered: 500 becomes 600 when 600 is allocated, and stays 600
    // when the allocation drops to 300.
    if (total > C(cdsTranDet, "FC_AMOUNT")) {
        ensureEditing(cdsTranDet);
        F(cdsTranDet, "FC_AMOUNT").SetAsCurrency(total);
    }
}

bool TReceiptPaymentData::IsBankDeposit() {
    DataSet &h = cdsTranHead;
    if (!h.Active() || h.IsEmpty() || !cdsCashBank.Active())
        return false;
    // An account missing from the list gives an empty type and so counts as no bank.
    return cdsCashBank
               .Lookup(QStringLiteral("AC_CODE"), F(h, "AC_CODE").Value(), QStringLiteral("SUBGROUP_TYPE"))
               .toString() == QLatin1String("B");
}

bool TReceiptPaymentData::Allocated() {
    DataSet &h = cdsTranHead;
    if (!h.Active() || h.IsEmpty())
        return false;
    return dmAccounts->CheckAllocation(TrnCode, F(h, "TRAN_NO").AsInteger(), 1) ||
           Rows.AppliedFcAmount > Currency() || OthersFcAmount > Currency();
}
