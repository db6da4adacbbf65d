/*
 * Turns post-dated cheques dated up to the posting date into ordinary cash or bank vouchers, by
 * two routes. A waiting cheque line (PDCTYPE 1) becomes a new voucher, built in the accounts
 * module's shared Trans datasets, saved through SaveVoucher and marked posted in its afterApply
 * step; a post-dated receipt or payment (PDCTYPE 2) is changed in place by one update. SetMode
 * must come first, since its codes feed the list queries. RefreshDuePostDatedCheques then fills
 * the list, ticks and banks are set on its rows, and PostSelected checks them, posts row by row
 * and reloads the lists.
 */
#include "PdcPosting.h"

#include "VoucherSave.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/AccountsModule.h"
#include "platform/data/DataSetScopes.h"
#include "platform/data/ExceptionText.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

using namespace dsutil;

namespace {

// The cheques-on-hand account holds the cheques until they are posted: it is no bank to post them into.
#define NOT_CHEQUES(account) account " is distinct from (select first 1 PDC_ACCODE from DEFA_AC)"
// Kind 1: waiting cheque lines of the code, with the bank account their header names; kind 2: post-dated
// receipts and payments with their bank line. Neither offers the cheques account as the bank.
const QString kDueList = QStringLiteral(
    "select cast(H.VOUCHER_DATE as date) as VOUCHER_DATE, H.VOUCHER_NO, D.TRAN_CODE, D.TRAN_NO, "
    "D.SERIAL_NO, C.TRAN_ABBREV, C.TRAN_NAME_AC, H.DOC_CR_REF, H.NARRATION as HNARRATION, "
    "cast(H.REF_DOC_DATE as date) as REF_DOC_DATE, H.REF_DOC_NO, H.CONV_RATE, H.CURRENCY_CODE as CURR, "
    "iif(G.SUBGROUP_TYPE = 'B' and " NOT_CHEQUES("H.AC_CODE") ", H.AC_CODE, null) as HDRBANKCODE, "
    "iif(G.SUBGROUP_TYPE = 'B' and " NOT_CHEQUES("H.AC_CODE") ", B.AC_NAME, null) as HDRBANKNAME, "
    "M.AC_NAME as PARTY, D.AC_CODE, D.AMOUNT, "
    "D.FC_AMOUNT, D.CHEQUE_NO, cast(D.CHEQUE_DATE as date) as CHEQUE_DATE, D.BANK, D.DEPTCODE, "
    "cast(D.EFFECT_DATE as date) as EFFECT_DATE, cast('1' as varchar(1)) as PDCTYPE, "
    "cast('N' as varchar(1)) as SELECTITEM "
    "from PDDET D join PDHEAD H on H.TRAN_CODE = D.TRAN_CODE and H.TRAN_NO = D.TRAN_NO "
    "left join TRANCTRL C on C.TRAN_CODE = H.TRAN_CODE left join ACMASTER B on B.AC_CODE = H.AC_CODE "
    "left join ACLEVEL3 G on G.L3_CODE = B.PARENT_CODE left join ACMASTER M on M.AC_CODE = D.AC_CODE "
    "where D.POSTED = 'N' and H.TRAN_CODE = :PDC_CODE and H.TRAN_STATUS is distinct from 'C' "
    "and cast(D.CHEQUE_DATE as date) <= :POST_DATE and H.FIN_YR_CODE <= :FIN_YR_CODE "
    "union all "
    "select L.VOUCHER_DATE, L.VOUCHER_NO, L.TRAN_CODE, L.TRAN_NO, L.SERIAL_NO, L.TRAN_ABBREV, "
    "C.TRAN_NAME_AC, L.DOC_CR_REF, L.NARRATION, L.REF_DOC_DATE, L.REF_DOC_NO, L.CONV_RATE, "
    "L.CURRENCY_CODE, "
    "(select first 1 K.AC_CODE from VI_LEDGER K where K.TRAN_CODE = L.TRAN_CODE and K.TRAN_NO = L.TRAN_NO "
    "and K.BILL_ALLOCATION = 'N' and " NOT_CHEQUES("K.AC_CODE") "), "
    "(select first 1 K.AC_NAME from VI_LEDGER K where K.TRAN_CODE = L.TRAN_CODE and K.TRAN_NO = L.TRAN_NO "
    "and K.BILL_ALLOCATION = 'N' and " NOT_CHEQUES("K.AC_CODE") "), "
    "L.AC_NAME, L.AC_CODE, L.AMOUNT, L.FC_AMOUNT, L.CHEQUE_NO, L.CHEQUE_DATE, L.BANK, L.DEPTCODE, "
    "L.DUE_DATE, cast('2' as varchar(1)), cast('N' as varchar(1)) "
    "from VI_LEDGER L left join TRANCTRL C on C.TRAN_CODE = L.TRAN_CODE "
    "where L.TRAN_CODE in (3, 4) and L.TRAN_TYPE = 'P' and L.BILL_ALLOCATION = 'Y' "
    "and L.FIN_YR_CODE = :FIN_YR_CODE and L.CHEQUE_DATE <= :POST_DATE "
    "order by 1, 2");
// Reaches the voucher through the POSTED_TR_CODE and POSTED_TR_NO that kMarkPosted wrote. The
// financial year tested is that of the resulting voucher, not of the cheque's own.
const QString kPostedList = QStringLiteral(
    "select C.TRAN_ABBREV, T.VOUCHER_NO, cast(T.VOUCHER_DATE as date) as VOUCHER_DATE, D.CHEQUE_NO, "
    "cast(D.CHEQUE_DATE as date) as CHEQUE_DATE, D.BANK, cast(D.EFFECT_DATE as date) as EFFECT_DATE, "
    "D.FC_AMOUNT, D.AC_CODE, M.AC_NAME "
    "from PDDET D join TRANHEAD T on T.TRAN_CODE = D.POSTED_TR_CODE and T.TRAN_NO = D.POSTED_TR_NO "
    "left join TRANCTRL C on C.TRAN_CODE = T.TRAN_CODE left join ACMASTER M on M.AC_CODE = D.AC_CODE "
    "where D.TRAN_CODE = :PDC_CODE and D.POSTED = 'Y' and T.FIN_YR_CODE = :FIN_YR_CODE "
    "order by T.VOUCHER_NO, D.SERIAL_NO");
// Uses the same two tests as HDRBANKCODE in kDueList, so a bank filled in from the cheque's header
// is also one of the choices.
const QString kBanks = QStringLiteral(
    "select M.AC_CODE, M.AC_NAME from ACMASTER M join ACLEVEL3 G on G.L3_CODE = M.PARENT_CODE "
    "where G.SUBGROUP_TYPE = 'B' and " NOT_CHEQUES("M.AC_CODE") " order by M.AC_NAME");
#undef NOT_CHEQUES
// Opens the header dataset with the columns of TRANHEAD and no rows, ready for Append; this relies
// on no voucher having the number -1.
const QString kEmptyVoucher =
    QStringLiteral("select * from TRANHEAD where TRAN_CODE = :TRAN_CODE and TRAN_NO = -1");
// The cheque is marked only while it waits on an active voucher: a cheque posted or cancelled meanwhile
// by another workstation refuses the whole voucher.
const QString kMarkPosted = QStringLiteral(
    "update PDDET D set POSTED = 'Y', POSTED_TR_CODE = :PTC, POSTED_TR_NO = :PTN "
    "where D.TRAN_CODE = :C and D.TRAN_NO = :N and D.SERIAL_NO = :S and D.POSTED = 'N' "
    "and exists (select 1 from PDHEAD H where H.TRAN_CODE = D.TRAN_CODE and H.TRAN_NO = D.TRAN_NO "
    "and H.TRAN_STATUS is distinct from 'C')");
// The TRAN_TYPE = 'P' condition lets a voucher be released only once: a second attempt changes no
// row, which releasePostDatedVoucher takes as a failure.
const QString kRelease = QStringLiteral(
    "update TRANHEAD set TRAN_TYPE = 'N', VOUCHER_DATE = :VOUCHER_DATE, DOC_CR_DATE = :DOC_CR_DATE, "
    "AC_CODE = :AC_CODE where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO and TRAN_TYPE = 'P'");

QVariant value(DataSet &ds, const char *name) {
    return ds.FieldByName(QLatin1String(name)).Value();
}

// False for an invalid variant as well as for a typed null, so a missing date leaves its target
// field as Append made it.
bool isSet(const QVariant &v) {
    return v.isValid() && !v.isNull();
}

QDateTime at(const QDate &d) {
    return QDateTime(d, QTime(0, 0));
}

}  // namespace

TPdcPosting::TPdcPosting()
    : Due(QStringLiteral("PDPosting"), kDueList),
      Posted(QStringLiteral("PostedPD"), kPostedList),
      Banks(QStringLiteral("Bank"), kBanks) {
    // The due list stays editable, because the tick and the bank are typed into its rows.
    for (DataSet *ds : {&cdsPostedPD, &cdsBank}) ds->SetReadOnly(true);
    // The tick and the bank are the user's choices for this run; nothing is written back from the list.
    cdsPDPosting.SetLogChanges(false);
}

// "PDR" gives codes 8 and 3; any other text gives 9 and 4. Lists already open keep their rows
// until they are reopened.
void TPdcPosting::SetMode(const QString &mode) {
    const bool receipts = mode == QLatin1String("PDR");
    PdcTranCode = receipts ? 8 : 9;
    CashBankTranCode = receipts ? 3 : 4;
}

// Brings PostingDate into the active year before it is used as the cut-off, so the member itself
// may change here. An invalid bound is skipped.
void TPdcPosting::RefreshDuePostDatedCheques() {
    TdmAccounts &m = AccountsModule();
    const QDate first = m.AC_TrStDate().date(), last = m.AC_TrEnDate().date();
    if (!PostingDate.isValid())
        PostingDate = WorkingDate;
    // With a year ending on 31 March, a posting date of 5 April becomes 31 March.
    if (last.isValid() && PostingDate > last)
        PostingDate = last;
    if (first.isValid() && PostingDate < first)
        PostingDate = first;
    // The query returns SELECTITEM as 'N' and the bank from the voucher, so reopening discards
    // ticks and bank choices not yet posted.
    cdsPDPosting.Close();
    Due.sds.SetParam(QStringLiteral("PDC_CODE"), PdcTranCode);
    Due.sds.SetParam(QStringLiteral("POST_DATE"), PostingDate);
    Due.sds.SetParam(QStringLiteral("FIN_YR_CODE"), m.AC_ActiveFinYrCode());
    cdsPDPosting.Open();
}

void TPdcPosting::OpenPostedPD() {
    cdsPostedPD.Close();
    Posted.sds.SetParam(QStringLiteral("PDC_CODE"), PdcTranCode);
    Posted.sds.SetParam(QStringLiteral("FIN_YR_CODE"), AccountsModule().AC_ActiveFinYrCode());
    cdsPostedPD.Open();
}

void TPdcPosting::OpenBanks() {
    Banks.Reopen();
}

void TPdcPosting::SetAllSelected(bool selected) {
    DataSet &d = cdsPDPosting;
    if (!d.Active())
        return;
    {
        // The inner block ends the ControlsOff scope before the final First, so bound controls are
        // live again when the cursor returns to the top.
        ControlsOff off(d);
        for (d.First(); !d.Eof(); d.Next()) {
            d.Edit();
            F(d, "SELECTITEM").SetAsString(selected ? QStringLiteral("Y") : QStringLiteral("N"));
            d.Post();
        }
    }
    d.First();
}

// Makes one voucher from the current row of the due list. The caller must have opened the Trans
// datasets, left them without pending rows and made sure of the bank. False means the save was not
// made; exceptions pass through to PostSelected and end the run.
bool TPdcPosting::postToAccounts(TPdcPostResult &result) {
    TdmAccounts &m = AccountsModule();
    DataSet &row = cdsPDPosting;
    DataSet &h = m.cdsTranHdrTrans;
    DataSet &l = m.cdsTranDetTrans;
    m.GetTranControlDefaults(CashBankTranCode);
    CurrentTranCode = CashBankTranCode;
    m.SetAC_ActiveTranCode(CashBankTranCode);
    // Type N is the one kRelease gives too, so both routes end in the same kind of voucher.
    m.SetAC_ActiveTranType(QStringLiteral("N"));

    h.Append();
    F(h, "TRAN_CODE").SetAsInteger(CashBankTranCode);
    F(h, "TRAN_DATE").SetAsDateTime(at(PostingDate));
    F(h, "VOUCHER_DATE").SetAsDateTime(at(PostingDate));
    F(h, "AC_CODE").SetValue(value(row, "HDRBANKCODE"));
    // Currency, rate and amounts are written in this order so that the cheque's own rate and
    // amounts stand over anything a change of currency may have set.
    if (S(row, "CURR") != S(h, "CURRENCY_CODE"))
        F(h, "CURRENCY_CODE").SetValue(value(row, "CURR"));
    F(h, "CONV_RATE").SetValue(value(row, "CONV_RATE"));
    F(h, "AMOUNT").SetValue(value(row, "AMOUNT"));
    F(h, "FC_AMOUNT").SetValue(value(row, "FC_AMOUNT"));
    F(h, "REF_DOC_NO").SetValue(value(row, "REF_DOC_NO"));
    if (isSet(value(row, "REF_DOC_DATE")))
        F(h, "REF_DOC_DATE").SetValue(value(row, "REF_DOC_DATE"));
    F(h, "DOC_CR_REF").SetValue(value(row, "DOC_CR_REF"));
    F(h, "NARRATION").SetValue(value(row, "HNARRATION"));

    l.Append();
    F(l, "AC_CODE").SetValue(value(row, "AC_CODE"));
    F(l, "DEPTCODE").SetValue(value(row, "DEPTCODE"));
    F(l, "FC_AMOUNT").SetValue(value(row, "FC_AMOUNT"));
    F(l, "AMOUNT").SetValue(value(row, "AMOUNT"));
    F(l, "BANK").SetValue(value(row, "BANK"));
    F(l, "CHEQUE_NO").SetValue(value(row, "CHEQUE_NO"));
    if (isSet(value(row, "CHEQUE_DATE"))) {
        F(l, "CHEQUE_DATE").SetValue(value(row, "CHEQUE_DATE"));
        // The effect date is the cheque date as well, not the EFFECT_DATE of the list row.
        F(l, "EFFECT_DATE").SetValue(value(row, "CHEQUE_DATE"));
    }
    // Ties the line to its source: narration "Rent" from voucher 112 gives "Rent  (PDC Vch# 112)".
    F(l, "NARRATION")
        .SetAsString(S(row, "HNARRATION").trimmed() + QStringLiteral("  (PDC Vch# ") + S(row, "VOUCHER_NO") +
                     QLatin1Char(')'));
    l.Post();

    // The cheque's key is read before the save, so the marking does not depend on where the list's
    // cursor stands while SaveVoucher runs.
    const qint32 chequeCode = F(row, "TRAN_CODE").AsInteger();
    const qint32 chequeNo = F(row, "TRAN_NO").AsInteger();
    const qint32 serial = F(row, "SERIAL_NO").AsInteger();
    TVoucherSaveRequest request;
    request.header = &h;
    request.details = {&l, &m.cdsTranDetDTrans, &m.cdsAddlNarrTrans};
    request.recordSync = false;
    // Works in the transaction SaveVoucher hands over, so the mark goes with the voucher. The
    // voucher's key is read from the header here, not before the save, to be the one it has when
    // applied.
    request.afterApply = [&](DbTransaction &tr) {
        DbStatement st(tr, kMarkPosted);
        st.setParam(QStringLiteral("PTC"), F(h, "TRAN_CODE").AsInteger());
        st.setParam(QStringLiteral("PTN"), F(h, "TRAN_NO").AsInteger());
        st.setParam(QStringLiteral("C"), chequeCode);
        st.setParam(QStringLiteral("N"), chequeNo);
        st.setParam(QStringLiteral("S"), serial);
        st.execute();
        // No row changes when the cheque is no longer 'N' or its voucher is cancelled; the throw
        // then keeps a voucher from going through without its mark.
        if (st.rowsAffected() != 1)
            throw EMvException(QStringLiteral("Updation to PDC transaction failed."));
    };
    const TVoucherSaveResult saved = SaveVoucher(request);
    if (!saved.saved())
        return false;
    result.voucherNos.append(saved.voucherNo);
    return true;
}

// Creates no new voucher. A broken rule throws and ends the whole run, while a failed update is
// told to the user and returns false, so the remaining rows still get their turn.
bool TPdcPosting::releasePostDatedVoucher() {
    DataSet &row = cdsPDPosting;
    // The release moves the voucher from its date to the posting date and into the chosen bank: refused,
    // as any change of a stored voucher, in a closed period or where it takes a bank's entries out of a
    // month closed to them or into one.
    TdmAccounts &m = AccountsModule();
    if (m.IsPeriodClosed(PostingDate) || m.IsPeriodClosed(F(row, "VOUCHER_DATE").AsDate()))
        throw EMvException(PeriodClosedMessage);
    const qint32 code = F(row, "TRAN_CODE").AsInteger();
    const qint64 no = F(row, "TRAN_NO").AsInteger();
    QDate stored;
    QList<TVoucherEntry> entries = m.StoredVoucherEntries(code, no, stored);
    // The check has to see the voucher as it will stand after the release, so the chosen bank
    // replaces the stored account first.
    if (!entries.isEmpty())
        entries.first().account = S(row, "HDRBANKCODE");  // the header's entry
    m.CheckChangedBankEntries(code, no, PostingDate, entries);
    try {
        DbTransaction tr(AcctDataConnection());
        DbStatement st(tr, kRelease);
        st.setParam(QStringLiteral("VOUCHER_DATE"), at(PostingDate));
        st.setParam(QStringLiteral("DOC_CR_DATE"), value(row, "VOUCHER_DATE"));
        st.setParam(QStringLiteral("AC_CODE"), value(row, "HDRBANKCODE"));
        st.setParam(QStringLiteral("TRAN_CODE"), F(row, "TRAN_CODE").AsInteger());
        st.setParam(QStringLiteral("TRAN_NO"), F(row, "TRAN_NO").AsInteger());
        st.execute();
        // Commits only when exactly one row changed. Otherwise the transaction goes out of scope
        // uncommitted, and a database error ends in the same message below.
        if (st.rowsAffected() == 1) {
            tr.commit();
            return true;
        }
    } catch (const DbError &) {
    }
    const QString name = S(row, "TRAN_NAME_AC");
    Tell(QStringLiteral("Unable to update voucher ") + name + QLatin1Char(' ') + S(row, "VOUCHER_NO") +
             QStringLiteral("\nPlease close ") + name + QStringLiteral(" screen "),
         mtInformation);
    return false;
}

// Settles every question before writing: ticks, banks, posting date, the right to add, then
// confirmation. The result's flags tell which of the first three checks stopped it; a missing
// right throws.
TPdcPostResult TPdcPosting::PostSelected(const std::function<bool()> &confirm) {
    TPdcPostResult result;
    DataSet &d = cdsPDPosting;
    // A tick or bank still being edited is posted first so that it counts in this run.
    if (d.Active() && d.IsEditing())
        d.Post();
    // Bookmarks are gathered first because the later passes move the cursor themselves.
    QList<Bookmark> ticked;
    if (d.Active()) {
        ControlsOff off(d);
        for (d.First(); !d.Eof(); d.Next())
            if (S(d, "SELECTITEM") == QLatin1String("Y"))
                ticked.append(d.GetBookmark());
    }
    if (ticked.isEmpty()) {
        result.nothingSelected = true;
        Tell(QStringLiteral("No records selected!"), mtInformation);
        return result;
    }
    // One missing bank stops the run before anything is posted, and the cursor stays on that row
    // for the user to fill in.
    for (const Bookmark &mark : ticked) {
        d.GotoBookmark(mark);
        if (S(d, "HDRBANKCODE").trimmed().isEmpty()) {
            result.bankMissing = true;
            Tell(QStringLiteral("Choose the bank for cheque %1 of %2 %3 in the Bank column.")
                     .arg(S(d, "CHEQUE_NO").trimmed(), S(d, "TRAN_ABBREV").trimmed(), S(d, "VOUCHER_NO")),
                 mtInformation);
            return result;
        }
    }
    TdmAccounts &m = AccountsModule();
    if (!m.GetPeriod(PostingDate)) {
        result.dateRefused = true;
        Tell(QStringLiteral("Date is outside the active financial year"), mtError);
        return result;
    }
    // An unset MayAddVoucher refuses just like one that answers false. The right asked for is that
    // of the resulting voucher's code, 3 or 4.
    if (!MayAddVoucher || !MayAddVoucher(CashBankTranCode))
        throw UMAccessError(NewAccessDeniedMessage);
    // Without a confirm function the run goes ahead unasked; a refusal returns with no flag set.
    if (confirm && !confirm())
        return result;

    BusyScope busy;
    // Details are closed before the header and opened after it.
    for (DataSet *ds : {&m.cdsAddlNarrTrans, &m.cdsTranDetDTrans, &m.cdsTranDetTrans, &m.cdsTranHdrTrans})
        ds->Close();
    m.TranHdrTrans.sds.SetSQL(kEmptyVoucher);
    m.TranHdrTrans.sds.SetParam(QStringLiteral("TRAN_CODE"), CashBankTranCode);
    m.cdsTranHdrTrans.Open();
    m.cdsTranDetTrans.Open();
    m.cdsTranDetDTrans.Open();
    m.cdsAddlNarrTrans.Open();
    m.AcmasterL.Reopen();

    const auto dropPending = [&] {
        for (DataSet *ds :
             {&m.cdsTranDetDTrans, &m.cdsTranDetTrans, &m.cdsAddlNarrTrans, &m.cdsTranHdrTrans}) {
            if (!ds->Active())
                continue;
            // Cancel drops the row being edited, CancelUpdates the posted ones not yet applied.
            // Without both, a refused voucher's rows would still be there when the next cheque is
            // appended.
            if (ds->IsEditing())
                ds->Cancel();
            ds->CancelUpdates();
        }
    };
    try {
        // Each row is saved on its own, so earlier vouchers stay when a later one fails. Of three
        // waiting cheques, if the second save returns false, two are made and failed is 1; if the
        // second throws, the third is not tried and failed is not raised.
        for (const Bookmark &mark : ticked) {
            d.GotoBookmark(mark);
            if (S(d, "PDCTYPE") == QLatin1String("1")) {
                if (!postToAccounts(result)) {
                    ++result.failed;
                    dropPending();
                }
            } else if (releasePostDatedVoucher()) {
                ++result.released;
            } else {
                ++result.failed;
            }
        }
    } catch (const SilentAbort &) {
        // Ends the run like any other exception, but shows no message.
        dropPending();
    } catch (const std::exception &e) {
        // A voucher rule refused the row (closed period, account rules): the run stops there.
        dropPending();
        Tell(exceptionText(e), mtError);
    }
    for (DataSet *ds : {&m.cdsAddlNarrTrans, &m.cdsTranDetDTrans, &m.cdsTranDetTrans, &m.cdsTranHdrTrans})
        ds->Close();
    // Also runs after a stopped run, so rows already posted leave the due list; rows still due
    // come back unticked.
    RefreshDuePostDatedCheques();
    OpenPostedPD();
    return result;
}
