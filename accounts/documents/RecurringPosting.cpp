/*
 * Makes vouchers of one kind from the ticked recurring templates, dated on the posting date.
 * PostTicked copies the templates into memory, asks about repeats within a month, fills the
 * accounts module's voucher datasets and saves them through SaveVoucher. The same transaction
 * takes one posting off each template in the voucher. A failure stops the run and drops the
 * pending rows, while vouchers saved before it stay. Journals may gather several templates in one
 * voucher; for the other kinds each template gets its own.
 */
#include "RecurringPosting.h"

#include "VoucherSave.h"
#include "VoucherSets.h"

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

const QString kVoucherKinds = QStringLiteral(
    "select TRAN_CODE, TRAN_NAME_AC from TRANCTRL where TRAN_CODE between 1 and 5 order by TRAN_CODE");
// readTicked takes these columns by position into TemplateLine, so the order here and the order of
// its fields must change together.
const QString kTemplateLines = QStringLiteral(
    "select AC_CODE, AMOUNT, FC_AMOUNT, DR_CR, NARRATION, DEPTCODE, JOB_NO from PJDET "
    "where TRAN_CODE = :C and TRAN_NO = :N order by SERIAL_NO");
const QString kTemplateNarration = QStringLiteral(
    "select LINE_1, LINE_2, LINE_3, LINE_4, LINE_5 from PJADNARR where TRAN_CODE = :C and TRAN_NO = :N");
// Counts one posting of a template, only while it has postings left: two runs that ticked the same
// template cannot post it more often than its count allows.
const QString kCountPosting = QStringLiteral(
    "update PJHEAD set REMAINING = REMAINING - 1, LASTPOSTEDON = :D "
    "where TRAN_CODE = :C and TRAN_NO = :N and REMAINING > 0");

// The values stay variants so that a null survives the copy; setIfValid then leaves the new row's
// own value in place.
struct TemplateLine {
    QVariant acCode, amount, fcAmount, drCr, narration, dept, job;
};

// A copy of the template, independent of the list's current row. The last posting date is invalid
// when the list holds none.
struct Template {
    qint32 tranCode = 0, tranNo = 0, voucherNo = 0;
    QVariant currency, rate, amount, fcAmount, narration;
    QDate lastPosted;
    QVariantList narrationLines;  // LINE_1 .. LINE_5, empty when the template has none
    QList<TemplateLine> lines;
};

// The currency and rate a template's amounts are in (a template without a currency is in the base one).
std::pair<QString, double> currencyOf(const Template &t) {
    // A template in the base currency counts at rate 1 whatever rate it stores. Two base templates
    // with stored rates 0 and 1 therefore compare equal and can share a voucher.
    const QString base = AccountsModule().AC_BaseCurrency();
    const QString currency = t.currency.isNull() || t.currency.toString().trimmed().isEmpty()
                                 ? base
                                 : t.currency.toString().trimmed();
    return {currency, currency == base ? 1.0 : t.rate.toDouble()};
}

Field &checkcol(DataSet &ds) {
    return ds.FieldByName(QStringLiteral("checkcol"));
}

// The ticked templates with postings left, in the list's order, read with their lines.
QList<Template> readTicked(DataSet &list) {
    QList<Template> out;
    {
        // The walk moves the list's current row, so the position is kept and the screen held still
        // until this block ends.
        KeepPosition keep(list);
        ControlsOff off(list);
        for (list.First(); !list.Eof(); list.Next()) {
            // A ticked template with no postings left is passed over silently.
            if (checkcol(list).AsInteger() != 1 || F(list, "REMAINING").AsInteger() <= 0)
                continue;
            Template t;
            t.tranCode = F(list, "TRAN_CODE").AsInteger();
            t.tranNo = F(list, "TRAN_NO").AsInteger();
            t.voucherNo = F(list, "VOUCHER_NO").AsInteger();
            t.currency = F(list, "CURRENCY_CODE").Value();
            t.rate = F(list, "CONV_RATE").Value();
            t.amount = F(list, "AMOUNT").Value();
            t.fcAmount = F(list, "FC_AMOUNT").Value();
            t.narration = F(list, "NARRATION").Value();
            t.lastPosted = F(list, "LASTPOSTEDON").AsDateTime().date();
            out.append(t);
        }
    }
    if (out.isEmpty())
        return out;
    DbTransaction tr(AcctDataConnection(), DbTransactionOptions{DbIsolation::ReadCommitted, true});
    // Both statements are prepared once and run again for each template with new parameters.
    DbStatement lines(tr, kTemplateLines);
    DbStatement narration(tr, kTemplateNarration);
    for (Template &t : out) {
        lines.setParam(QStringLiteral("C"), t.tranCode);
        lines.setParam(QStringLiteral("N"), t.tranNo);
        lines.execute();
        while (lines.next())
            t.lines.append({lines.value(0), lines.value(1), lines.value(2), lines.value(3), lines.value(4),
                            lines.value(5), lines.value(6)});
        narration.setParam(QStringLiteral("C"), t.tranCode);
        narration.setParam(QStringLiteral("N"), t.tranNo);
        narration.execute();
        // A template without extra narration keeps an empty list, and appendHeader then adds no
        // narration row.
        if (narration.next())
            for (int i = 0; i < 5; ++i) t.narrationLines.append(narration.value(i));
        narration.close();
    }
    tr.commit();
    return out;
}

// A template already posted in the month of the date is posted again only when the user says so.
bool postAgainInMonth(const Template &t, const QDate &date) {
    // Year and month must both match before a question is asked. A template posted on the last day
    // of one month can be posted on the first of the next without one.
    if (!t.lastPosted.isValid() || t.lastPosted.year() != date.year() || t.lastPosted.month() != date.month())
        return true;
    return Ask(QStringLiteral("Recurring voucher %1 (%2) was posted for %3 already, on %4.\rPost it again?")
                   .arg(t.voucherNo)
                   .arg(t.narration.toString().trimmed(), date.toString(QStringLiteral("MMMM yyyy")),
                        t.lastPosted.toString(QStringLiteral("dd/MM/yyyy"))),
               mtConfirmation, mbYesNo, mbNo) == mrYes;
}

void setIfValid(DataSet &ds, const char *name, const QVariant &value) {
    if (value.isValid() && !value.isNull())
        F(ds, name).SetValue(value);
}

// One voucher header from a template; account and amounts as given.
void appendHeader(const Template &t, qint16 kind, const QDate &date, const QVariant &account,
                  const QVariant &amount, const QVariant &fcAmount) {
    // The header is left unposted here, unlike its narration row and the voucher lines.
    TdmAccounts &m = AccountsModule();
    DataSet &h = m.cdsTranHdrTrans;
    h.Append();
    F(h, "TRAN_CODE").SetAsInteger(kind);
    F(h, "TRAN_DATE").SetAsDateTime(QDateTime(date, QTime(0, 0)));
    F(h, "VOUCHER_DATE").SetAsDateTime(QDateTime(date, QTime(0, 0)));
    // Journals pass no account, so the field then keeps what the new row gave it.
    if (account.isValid())
        F(h, "AC_CODE").SetValue(account);
    // The currency is written before the rate and the amounts, so the template's own rate is the
    // one written last.
    if (t.currency.isValid() && !t.currency.isNull() && t.currency.toString() != S(h, "CURRENCY_CODE"))
        F(h, "CURRENCY_CODE").SetValue(t.currency);
    setIfValid(h, "CONV_RATE", t.rate);
    setIfValid(h, "AMOUNT", amount);
    setIfValid(h, "FC_AMOUNT", fcAmount);
    F(h, "NARRATION").SetValue(t.narration);
    if (!t.narrationLines.isEmpty()) {
        DataSet &n = m.cdsAddlNarrTrans;
        n.Append();
        for (int i = 0; i < 5; ++i)
            n.FieldByName(QStringLiteral("LINE_%1").arg(i + 1)).SetValue(t.narrationLines.value(i));
        n.Post();
    }
}

void appendLine(const TemplateLine &line, qint16 kind) {
    DataSet &l = AccountsModule().cdsTranDetTrans;
    l.Append();
    F(l, "TRAN_CODE").SetAsInteger(kind);
    F(l, "AC_CODE").SetValue(line.acCode);
    setIfValid(l, "DR_CR", line.drCr);
    // The base amount is written after the foreign one, so a stored base amount is the last to be
    // set. A template without one leaves the dataset's value.
    F(l, "FC_AMOUNT").SetValue(line.fcAmount);
    setIfValid(l, "AMOUNT", line.amount);
    setIfValid(l, "NARRATION", line.narration);
    setIfValid(l, "DEPTCODE", line.dept);
    setIfValid(l, "JOB_NO", line.job);
    l.Post();
}

// Every pending row of the voucher datasets dropped: nothing of a refused voucher stays behind.
void dropPending() {
    // A row still being edited is cancelled before the pending changes are dropped, and the
    // details go before the header they belong to.
    TdmAccounts &m = AccountsModule();
    for (DataSet *ds : {&m.cdsTranDetTrans, &m.cdsAddlNarrTrans, &m.cdsTranHdrTrans}) {
        if (!ds->Active())
            continue;
        if (ds->IsEditing())
            ds->Cancel();
        ds->CancelUpdates();
    }
}

}  // namespace

QList<std::pair<qint16, QString>> RecurringVoucherKinds() {
    QList<std::pair<qint16, QString>> out;
    DbTransaction tr(AcctDataConnection(), DbTransactionOptions{DbIsolation::ReadCommitted, true});
    DbStatement st(tr, kVoucherKinds);
    st.execute();
    while (st.next()) out.append({qint16(st.value(0).toInt()), st.value(1).toString().trimmed()});
    tr.commit();
    return out;
}

QString PostedVouchersText(const QList<qint32> &voucherNos) {
    QStringList numbers;
    for (qint32 n : voucherNos) numbers.append(QString::number(n));
    // For vouchers 12 and 13 the text is "Posted to voucher(s) 12, 13".
    return QStringLiteral("Posted to voucher(s) ") + numbers.join(QStringLiteral(", "));
}

DataSet &TRecurringPosting::DueList() const {
    return AccountsModule().cdsPJHdrL;
}

void TRecurringPosting::ReloadDueTemplates() {
    TdmAccounts &m = AccountsModule();
    DataSet &list = m.cdsPJHdrL;
    // The lists are closed, the details first, so that the year and kind set below take effect on
    // opening.
    for (DataSet *ds : {&m.cdsPJAddlNarrL, &m.cdsPJDetL, &list}) ds->Close();
    m.PJHdrL.sds.SetParam(QStringLiteral("FIN_YR_CODE"), m.AC_ActiveFinYrCode());
    m.PJHdrL.sds.SetParam(QStringLiteral("TRAN_TYPE_ID"), Kind);
    // Only the tick is changed here, and it is never written back.
    list.SetReadOnly(false);
    list.SetLogChanges(false);
    list.Open();
    m.cdsPJDetL.Open();
    m.cdsPJAddlNarrL.Open();
    // A fresh list starts with nothing ticked, so an earlier choice cannot be posted by accident.
    SetAllTicked(false);
}

void TRecurringPosting::SetAllTicked(bool ticked) {
    DataSet &list = DueList();
    if (!list.Active())
        return;
    {
        ControlsOff off(list);
        // Each row is edited and posted in turn, and the list ends on its first row whichever row
        // was current before.
        for (list.First(); !list.Eof(); list.Next()) {
            list.Edit();
            checkcol(list).SetAsInteger(ticked ? 1 : 0);
            list.Post();
        }
    }
    list.First();
}

void TRecurringPosting::SetTicked(bool ticked) {
    DataSet &list = DueList();
    if (!list.Active() || list.IsEmpty())
        return;
    ensureEditing(list);
    checkcol(list).SetAsInteger(ticked ? 1 : 0);
    list.Post();
}

bool TRecurringPosting::IsTicked() const {
    DataSet &list = DueList();
    return list.Active() && !list.IsEmpty() && checkcol(list).AsInteger() == 1;
}

int TRecurringPosting::TickedCount() const {
    DataSet &list = DueList();
    if (!list.Active())
        return 0;
    int n = 0;
    Field &tick = checkcol(list);
    // Values are read by row number, counted from 1, so the list's current row does not move.
    for (int i = 1; i <= list.RecordCount(); ++i)
        if (list.ValueAt(i, tick).toInt() == 1)
            ++n;
    return n;
}

TRecurringPostResult TRecurringPosting::PostTicked() {
    TRecurringPostResult result;
    // An unset right counts as no right, and the refusal comes before anything is read or asked.
    if (!MayAddVoucher || !MayAddVoucher(Kind))
        throw UMAccessError(NewAccessDeniedMessage);
    // A tick still being edited is posted first, or it might be missed when the list is read.
    if (DueList().Active() && DueList().IsEditing())
        DueList().Post();
    QList<Template> ticked = DueList().Active() ? readTicked(DueList()) : QList<Template>();
    // All questions are asked before the first voucher is made. A refusal drops that template
    // alone and the rest go on.
    ticked.removeIf([this](const Template &t) { return !postAgainInMonth(t, PostingDate); });
    if (ticked.isEmpty())
        return result;

    TdmAccounts &m = AccountsModule();
    const bool journal = Kind == 5;
    // Gathering applies to journals; for the other kinds the setting has no effect.
    const bool single = journal && SingleVoucher;
    BusyScope busy;
    OpenEmptyVoucherSets(Kind);

    // The voucher in the datasets, with the templates it counts a posting of.
    QList<const Template *> counted;
    // Saves the voucher now in the datasets and answers whether the run may go on. The pointers in
    // counted refer to the list of templates, which must not change while they are in use.
    const auto save = [&]() -> bool {
        TVoucherSaveRequest request;
        request.header = &m.cdsTranHdrTrans;
        request.details = {&m.cdsTranDetTrans, &m.cdsAddlNarrTrans};
        request.lines = &m.cdsTranDetTrans;
        request.recordSync = false;
        request.afterApply = [&](DbTransaction &tr) {
            DbStatement st(tr, kCountPosting);
            for (const Template *t : counted) {
                st.setParam(QStringLiteral("D"), QDateTime(PostingDate, QTime(0, 0)));
                st.setParam(QStringLiteral("C"), t->tranCode);
                st.setParam(QStringLiteral("N"), t->tranNo);
                st.execute();
                // The update finds no row when no postings are left. If two runs hold a template
                // with one posting remaining, the first brings it to 0 and the second is refused
                // here, inside the voucher's transaction.
                if (st.rowsAffected() != 1)
                    throw EMvException(
                        QStringLiteral("Recurring voucher %1 has no postings left.").arg(t->voucherNo));
            }
        };
        const TVoucherSaveResult saved = SaveVoucher(request);
        // Cleared after a refusal as well, so the save after the loop does not try the same
        // voucher again.
        counted.clear();
        if (!saved.saved()) {
            result.stopped = true;
            result.message = saved.message;
            return false;
        }
        result.voucherNos.append(saved.voucherNo);
        return true;
    };

    try {
        bool headerOpen = false;
        std::pair<QString, double> openCurrency;
        for (const Template &t : ticked) {
            if (journal) {
                // One voucher gathers the templates of one currency and rate: the amounts of another
                // would be read in the voucher's currency. A template in another starts the next voucher.
                if (single && headerOpen && currencyOf(t) != openCurrency) {
                    // A failed save ends the run at once; the template that started the change of
                    // currency is not posted.
                    if (!save())
                        break;
                    headerOpen = false;
                }
                // Only neighbours in the list are gathered: templates in currencies X, X, Y, X
                // give three vouchers, holding two, one and one.
                if (!headerOpen)
                    openCurrency = currencyOf(t);
                // In a gathered voucher the first template supplies the header, and later ones add
                // their lines to it.
                if (!single || !headerOpen)
                    appendHeader(t, Kind, PostingDate, QVariant(), t.amount, t.fcAmount);
                headerOpen = true;
                for (const TemplateLine &line : t.lines) appendLine(line, Kind);
            } else {
                // The first line gives the header's account and amounts; the others are its lines.
                const TemplateLine first = t.lines.value(0);
                appendHeader(t, Kind, PostingDate, first.acCode, first.amount, first.fcAmount);
                for (qsizetype i = 1; i < t.lines.size(); ++i) appendLine(t.lines[i], Kind);
            }
            counted.append(&t);
            if (!single && !save())
                break;
        }
        // The last gathered voucher has no following template to trigger its save, so it is saved
        // here.
        if (single && !counted.isEmpty())
            save();
    } catch (const SilentAbort &) {
        // A silent abort stops the run without a message, while other exceptions are shown to the
        // user.
        result.stopped = true;
    } catch (const std::exception &e) {
        result.stopped = true;
        result.message = exceptionText(e);
        Tell(result.message, mtError);
    }
    // The datasets are shared through the accounts module, so a stopped run must not leave its
    // rows there.
    if (result.stopped)
        dropPending();
    // Vouchers made before a stop are reported too, since they remain saved.
    if (!result.voucherNos.isEmpty())
        Tell(PostedVouchersText(result.voucherNos), mtInformation);
    // The reload shows the reduced posting counts and clears the ticks, so pressing again does not
    // repeat the run.
    ReloadDueTemplates();
    return result;
}
