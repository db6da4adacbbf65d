/*
 * Opens, walks, checks and saves vouchers kept in their own header tables, with one shared base
 * and two variants that supply the datasets, the table name and the checks. Each opening goes
 * through openHeader, which rebuilds the header query for the current TranCode and active year and
 * then reopens lines and narration. Save runs the variant's checks first, hands the datasets to
 * SaveVoucher and reopens the voucher under the number that comes back. The datasets belong to the
 * accounts data module, so objects of the same variant share the rows and any pending edits.
 */
#include "HeldVouchers.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/AccountsModule.h"
#include "accounts/documents/VoucherSave.h"
#include "platform/data/DataSetScopes.h"
#include "platform/data/Provider.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"

using namespace dsutil;

namespace {

// The table is one of the two fixed names of this unit; code and year are bound.
const QString kHeader = QStringLiteral(
    "select * from %1 where TRAN_CODE = :TRAN_CODE and FIN_YR_CODE = :FIN_YR_CODE and VOUCHER_NO = %2");
// With no voucher in the year max gives null, the comparison matches no row, and the header opens
// empty instead of failing.
const QString kLastNo = QStringLiteral(
    "(select max(VOUCHER_NO) from %1 where TRAN_CODE = :TRAN_CODE and FIN_YR_CODE = :FIN_YR_CODE)");
const QString kFirstNo = QStringLiteral(
    "(select min(VOUCHER_NO) from %1 where TRAN_CODE = :TRAN_CODE and FIN_YR_CODE = :FIN_YR_CODE)");
const QString kTranKinds = QStringLiteral(
    "select TRAN_CODE, TRAN_ABBREV, TRAN_NAME_AC from TRANCTRL where TRAN_CODE between 1 and 5 order by "
    "TRAN_CODE");
const QString kDebitCreditMismatch = QStringLiteral("Debit Credit mismatch");

// The row being edited is abandoned first, then the changes already posted in memory but not yet
// written. A closed dataset is left alone.
void dropPending(DataSet &ds) {
    if (!ds.Active())
        return;
    if (ds.IsEditing())
        ds.Cancel();
    ds.CancelUpdates();
}

}  // namespace

// Only references to the chains are kept, so they must outlive this object. The table name has to
// be the one the header chain reads and writes, because it goes into the SQL text and the number
// searches.
THeldVoucherData::THeldVoucherData(DataChain &header, DataChain &lines, DataChain &narration,
                                   const char *table)
    : header_(header), lines_(lines), narration_(narration), table_(QLatin1String(table)) {}

DataSet &THeldVoucherData::Header() const {
    return header_.cds;
}
DataSet &THeldVoucherData::Lines() const {
    return lines_.cds;
}
DataSet &THeldVoucherData::Narration() const {
    return narration_.cds;
}

bool THeldVoucherData::HasVoucher() const {
    return Header().Active() && !Header().IsEmpty();
}

bool THeldVoucherData::IsCancelled() const {
    return HasVoucher() && S(Header(), "TRAN_STATUS") == QLatin1String("C");
}

// Returns 0 when no voucher is shown, the same value the prior and next searches give in that
// case.
qint32 THeldVoucherData::VoucherNo() const {
    return HasVoucher() ? F(Header(), "VOUCHER_NO").AsInteger() : 0;
}

// A code without a TRANCTRL row yields empty texts and 0 narration lines, not an error.
THeldVoucherData::TControlRow THeldVoucherData::ControlRow() const {
    TControlRow c;
    DbTransaction tr(AcctDataConnection(), DbTransactionOptions{DbIsolation::ReadCommitted, true});
    DbStatement st(tr, QStringLiteral("select TRAN_ABBREV, ADDN_NARRATION, ADDN_NARR_LINES, SHOWDEPT from "
                                      "TRANCTRL where TRAN_CODE = :C"));
    st.setParam(QStringLiteral("C"), TranCode);
    st.execute();
    if (st.next()) {
        c.abbrev = st.value(0).toString().trimmed();
        c.addnNarration = st.value(1).toString();
        c.narrationLines = st.value(2).toString().toInt();
        c.showDept = st.value(3).toString();
    }
    st.close();
    tr.commit();
    return c;
}

// The condition is either a subselect for the first or last number or the :VOUCHER_NO marker. An
// invalid number means the SQL has no such marker, so none is set. Header closes last and opens
// first, around its details. The decimals follow the voucher's currency, or the base currency when
// nothing was found.
void THeldVoucherData::openHeader(const QString &condition, const QVariant &number) {
    for (DataSet *ds : {&Narration(), &Lines(), &Header()}) ds->Close();
    header_.sds.SetSQL(kHeader.arg(table_, condition));
    header_.sds.SetParam(QStringLiteral("TRAN_CODE"), TranCode);
    header_.sds.SetParam(QStringLiteral("FIN_YR_CODE"), AccountsModule().AC_ActiveFinYrCode());
    if (number.isValid())
        header_.sds.SetParam(QStringLiteral("VOUCHER_NO"), number);
    Header().Open();
    Lines().Open();
    Narration().Open();
    AccountsModule().SetDecimal(HasVoucher() ? S(Header(), "CURRENCY_CODE")
                                             : AccountsModule().AC_BaseCurrency());
}

void THeldVoucherData::OpenLast() {
    openHeader(kLastNo.arg(table_), {});
}

void THeldVoucherData::OpenFirst() {
    openHeader(kFirstNo.arg(table_), {});
}

// A number that does not exist leaves the header empty, so callers should test HasVoucher
// afterwards.
void THeldVoucherData::OpenByNo(qint32 n) {
    openHeader(QStringLiteral(":VOUCHER_NO"), n);
}

qint32 THeldVoucherData::PriorVoucherNo() const {
    return HasVoucher()
               ? AccountsModule().PriorVoucher(TranCode, VoucherNo(), table_, QStringLiteral("VOUCHER_NO"))
               : 0;
}

qint32 THeldVoucherData::NextVoucherNo() const {
    return HasVoucher()
               ? AccountsModule().NextVoucher(TranCode, VoucherNo(), table_, QStringLiteral("VOUCHER_NO"))
               : 0;
}

void THeldVoucherData::CancelPending() {
    for (DataSet *ds : {&Lines(), &Narration(), &Header()}) dropPending(*ds);
}

// Works only while the header is being edited. Blanks count as empty: with onlyEmpty a line
// holding two spaces is overwritten, one holding "Rent" is kept. The line stays in edit, not
// posted.
void THeldVoucherData::CopyNarration(bool onlyEmpty) {
    DataSet &l = Lines();
    if (!l.Active() || l.IsEmpty() || !Header().IsEditing())
        return;
    if (onlyEmpty && !S(l, "NARRATION").trimmed().isEmpty())
        return;
    ensureEditing(l);
    F(l, "NARRATION").SetValue(F(Header(), "NARRATION").Value());
}

// A refusal by the checks is raised before anything is written. When SaveVoucher reports nothing
// saved, the pending edits stay in the datasets; dropping them is up to the caller.
bool THeldVoucherData::Save() {
    checkBeforeSave();
    TVoucherSaveRequest request;
    request.header = &Header();
    request.details = details();
    request.lines = &Lines();
    request.remarks = MenuCaption;
    request.logEntry = logEntry();
    request.recordSync = false;
    const TVoucherSaveResult saved = SaveVoucher(request);
    if (!saved.saved())
        return false;
    OpenByNo(saved.voucherNo);
    return true;
}

// ---- recurring templates ------------------------------------------------------------------------------

TPjvData::TPjvData()
    : THeldVoucherData(AccountsModule().PJHdrTrans, AccountsModule().PJDetTrans,
                       AccountsModule().PJAddlNarrTrans, "PJHEAD"),
      TranKinds(QStringLiteral("TranKinds"), kTranKinds) {
    TranCode = 6;
    TranKinds.cds.SetReadOnly(true);
}

void TPjvData::checkBeforeSave() {
    DataSet &h = Header();
    DataSet &l = Lines();
    if (!AccountsModule().GetPeriod(F(h, "VOUCHER_DATE").AsDate()))
        throw EMvException(QStringLiteral("Date is outside the active financial year"));
    // The line being typed must be settled before the totals are taken, or it would be missing
    // from them.
    SettlePendingLine(l);
    Currency dr, cr;
    if (l.Active())
        AccountsModule().GetCrDrTotal(F(l, "FC_AMOUNT"), F(l, "DR_CR"), dr, cr);
    // The totals are compared exactly: debits of 100 against credits of 60 and 30 are refused.
    if (C(h, "AMOUNT") > Currency::fromScaled(1) || dr != cr)
        throw EMvException(kDebitCreditMismatch);
}

QList<DataSet *> TPjvData::details() const {
    return {&Lines(), &Narration()};
}

std::function<TVoucherLogEntry(bool isNew)> TPjvData::logEntry() {
    // The header is read when the save calls this function, not when it is built, and it captures
    // this, so the object must still exist then. EditStart must have been filled when the edit
    // began, since an edit or cancel logs its values as the previous ones.
    return [this](bool isNew) {
        DataSet &h = Header();
        TVoucherLogEntry e;
        e.voucherDate = F(h, "VOUCHER_DATE").AsDateTime();
        e.itemTotal = C(h, "AMOUNT");
        if (isNew) {
            e.kind = QStringLiteral("Insert");
            e.prevVoucherDate = e.voucherDate;
            return e;
        }
        e.kind =
            S(h, "TRAN_STATUS") == QLatin1String("C") ? QStringLiteral("Cancel") : QStringLiteral("Edit");
        e.prevVoucherDate = EditStart.voucherDate;
        e.prevItemTotal = EditStart.amount;
        e.prevNetAmount = EditStart.fcAmount;
        return e;
    };
}

void TPjvData::DeleteTemplate() {
    if (!HasVoucher())
        return;
    DbConnection &connection = AcctDataConnection();
    // Tested before any row is removed, so this refusal leaves the shown template untouched.
    if (!connection.activeTransactions().isEmpty())
        throw EMvException(SaveInProgressMessage);
    DataSet &h = Header();
    try {
        for (DataSet *ds : {&Lines(), &Narration()})
            while (ds->Active() && !ds->IsEmpty()) {
                // Deleting shrinks the dataset, so the loop returns to the first row until none is
                // left. These deletions are only in memory until the batch applies them.
                ds->First();
                ds->Delete();
            }
        h.Delete();
        // All of it or nothing: a template without lines would post empty vouchers.
        DbTransaction tr(connection);
        UpdateBatch batch(tr);
        QString refusal;
        for (DataSet *ds : {&Lines(), &Narration(), &h}) {
            auto previous = ds->OnReconcileError;
            // Keeps the message of the refused row for the exception below; with several refusals
            // the last one remains.
            ds->OnReconcileError = [&refusal](DataSet &, const ReconcileError &e, UpdateKind,
                                              ReconcileAction &) { refusal = e.message; };
            const int errors = batch.Apply(*ds, -1);
            ds->OnReconcileError = previous;
            if (errors > 0)
                throw EMvException(QStringLiteral("Error: ") + refusal);
        }
        batch.Commit();
    } catch (...) {
        // The transaction has already been left without a commit here, so dropping the pending
        // deletions brings the rows back on screen.
        CancelPending();
        throw;
    }
    OpenLast();
}

// ---- post-dated cheques -------------------------------------------------------------------------------

TPdcData::TPdcData()
    : THeldVoucherData(AccountsModule().PdHdrTrans, AccountsModule().PdDetTrans,
                       AccountsModule().PdAddlNarrTrans, "PDHEAD") {
    // Only the starting code: TranCode is read at each opening, so setting another one selects
    // that code's vouchers from the next opening on.
    TranCode = 8;
}

void TPdcData::checkBeforeSave() {
    DataSet &h = Header();
    if (S(h, "AC_CODE").trimmed().isEmpty())
        throw EMvException(QStringLiteral("You should enter A/c code."));
    if (!AccountsModule().GetPeriod(F(h, "VOUCHER_DATE").AsDate()))
        throw EMvException(QStringLiteral("Date is outside the active financial year"));
}

QList<DataSet *> TPdcData::details() const {
    return {&Narration(), &Lines()};
}

// The cancel goes through the ordinary Save and its checks, so a voucher dated outside the active
// year is refused here too. Unlike a plain save, a failed one drops the pending changes, so the
// cancelled status does not linger on the shown voucher.
bool TPdcData::CancelVoucher() {
    if (!HasVoucher() || IsCancelled())
        return false;
    AccountsModule().PDHdrCancel();
    bool saved = false;
    try {
        saved = Save();
    } catch (...) {
        CancelPending();
        throw;
    }
    if (!saved)
        CancelPending();
    return saved;
}
