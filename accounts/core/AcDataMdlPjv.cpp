// Recurring voucher rules: the journal templates of cdsPJHdrTrans (PJHEAD), their lines cdsPJDetTrans
// (PJDET) and narration, the lists the posting screen reads, and the dates of the next posting.
#include "AcDataMdl.h"
#include "AcDataMdlRules.h"

#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

using namespace acrules;

namespace {
// The year is compared with "<=", so a template entered in an earlier year stays available in the
// following ones.
const QString kPJHdrTrans =
    QStringLiteral("select * from PJHEAD where FIN_YR_CODE <= :fin_yr_code order by TRAN_CODE, TRAN_NO");
const QString kPJDetTrans =
    QStringLiteral("select * from PJDET where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO");
// Serves two data sets, the narration being edited and the read-only one beside the posting list.
// A change here reaches both.
const QString kPJAddlNarr =
    QStringLiteral("select * from PJADNARR where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO");
// Offers only templates that still have postings left, and only those of one transaction type.
const QString kPJHdrL = QStringLiteral(
    "select * from PJHEAD where REMAINING > 0 and FIN_YR_CODE <= :FIN_YR_CODE and TRAN_TYPE_ID = "
    ":TRAN_TYPE_ID "
    "order by FIN_YR_CODE, VOUCHER_NO");
const QString kPJDetL = QStringLiteral(
    "select * from PJDET where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO order by SERIAL_NO");
const QString kPJParty = QStringLiteral("select * from PARTYMAS where AC_CODE = :AC_CODE");
// One flat row per template line. The left joins keep a line whose account has no party or master
// record, with the name or contact empty; the inner join drops a template without lines. The
// line's narration gets an alias because the header brings a NARRATION of its own.
const QString kPJList = QStringLiteral(
    "select H.TRAN_CODE, H.TRAN_NO, H.VOUCHER_DATE, H.VOUCHER_NO, H.NARRATION, H.REMAINING, D.SERIAL_NO, "
    "D.AC_CODE, M.AC_NAME, D.NARRATION as LINE_NARRATION, D.FC_AMOUNT, D.DR_CR, P.CONTACT_PERSON "
    "from PJHEAD H join PJDET D on D.TRAN_CODE = H.TRAN_CODE and D.TRAN_NO = H.TRAN_NO "
    "left join ACMASTER M on M.AC_CODE = D.AC_CODE left join PARTYMAS P on P.AC_CODE = D.AC_CODE "
    "where H.REMAINING > 0 and H.FIN_YR_CODE <= :FIN_YR_CODE and H.TRAN_TYPE_ID = :TRAN_TYPE_ID "
    "order by H.VOUCHER_NO, D.SERIAL_NO, H.VOUCHER_DATE");

// The value is stored with the row in memory, unlike a calculated field that is worked out anew.
// With no provider flags it stays out of the updates sent to the table.
Field &addInternal(DataSet &ds, const char *name, FieldType type, int size = 0) {
    FieldDef def;
    def.name = QLatin1String(name);
    def.type = type;
    def.size = size;
    def.providerFlags = 0;
    return ds.AddField(def, FieldKind::InternalCalc);
}

// One month after the last posting, used by both the edited header and the posting list. Qt keeps
// the result inside the shorter month: 31 January leads to 28 February, or 29 in a leap year.
// Without a valid last posting the field is set to null.
void setNextPosting(DataSet &ds) {
    const QDateTime last = F(ds, "LASTPOSTEDON").AsDateTime();
    F(ds, "nextpostingdate").SetValue(last.isValid() ? QVariant(last.addMonths(1)) : QVariant());
}
}  // namespace

// Must run before the template data sets are opened, since it gives them their SQL, links and
// calculated fields. The editing group and the read-only posting group are set up side by side
// with separate data sets, so browsing the posting list does not move the template being edited.
void TdmAccounts::InitPjvRules() {
    PJHdrTrans.sds.SetSQL(kPJHdrTrans);
    PJDetTrans.sds.SetSQL(kPJDetTrans);
    PJAddlNarrTrans.sds.SetSQL(kPJAddlNarr);
    PJHdrL.sds.SetSQL(kPJHdrL);
    PJDetL.sds.SetSQL(kPJDetL);
    PJAddlNarrL.sds.SetSQL(kPJAddlNarr);
    PJParty.sds.SetSQL(kPJParty);
    PJList.sds.SetSQL(kPJList);
    // The links form two trees. Lines and narration follow the edited header; in the posting group
    // the party in turn follows the current line, so moving the header changes the line and with
    // it the party.
    for (auto [detail, master, fields] :
         {std::tuple{&PJDetTrans, &PJHdrTrans, "TRAN_CODE;TRAN_NO"},
          std::tuple{&PJAddlNarrTrans, &PJHdrTrans, "TRAN_CODE;TRAN_NO"},
          std::tuple{&PJDetL, &PJHdrL, "TRAN_CODE;TRAN_NO"},
          std::tuple{&PJAddlNarrL, &PJHdrL, "TRAN_CODE;TRAN_NO"}, std::tuple{&PJParty, &PJDetL, "AC_CODE"}}) {
        detail->cds.SetMasterSource(&master->ds);
        detail->cds.SetMasterFields(QLatin1String(fields));
        detail->cds.SetPacketRecords(0);
    }
    for (DataSet *ds : {&cdsPJHdrL, &cdsPJDetL, &cdsPJAddlNarrL, &cdsPJParty, &fdqPJList})
        ds->SetReadOnly(true);

    DataSet &h = cdsPJHdrTrans;
    h.BeforeInsert = [this](DataSet &ds) { cdsPJHdrTransBeforeInsert(ds); };
    h.OnNewRecord = [this](DataSet &ds) { cdsPJHdrTransNewRecord(ds); };
    h.BeforeEdit = [this](DataSet &ds) { cdsPJHdrTransBeforeEdit(ds); };
    h.BeforeDelete = [this](DataSet &ds) { cdsPJHdrTransBeforeDelete(ds); };
    h.OnCalcFields = [this](DataSet &ds) { cdsPJHdrTransCalcFields(ds); };
    declare(h, "VOUCHER_DATE").OnValidate = [this](Field &f) { cdsPJHdrTransVOUCHER_DATEValidate(f); };
    for (const char *name : {"total", "totalFC"}) declareCurrencyCalc(h, name);
    // Set by the line rules rather than computed per row: kept with the row.
    addInternal(h, "PJvDrTotal", FieldType::Currency);
    addInternal(h, "PJvCrTotal", FieldType::Currency);
    // The two dates follow different rules: nextpostingdate counts from the last posting,
    // nextpostingdate2 from the template's own day in the current month.
    h.AddCalcField(QStringLiteral("nextpostingdate"), FieldType::DateTime);
    h.AddCalcField(QStringLiteral("nextpostingdate2"), FieldType::DateTime);
    addInternal(h, "deptcode", FieldType::String, 10);
    addInternal(h, "salesman_code", FieldType::String, 3);

    DataSet &l = cdsPJDetTrans;
    l.BeforeInsert = [this](DataSet &ds) { cdsPJDetTransBeforeInsert(ds); };
    l.OnNewRecord = [this](DataSet &ds) { cdsPJDetTransNewRecord(ds); };
    l.BeforeEdit = [this](DataSet &ds) { cdsPJDetTransBeforeEdit(ds); };
    l.BeforeDelete = [this](DataSet &ds) { cdsPJDetTransBeforeDelete(ds); };
    l.AfterPost = [this](DataSet &ds) { cdsPJDetTransAfterPost(ds); };
    // A deleted line changes the totals just as a posted one does, so both events end in the same
    // recalculation.
    l.AfterDelete = [this](DataSet &ds) { cdsPJDetTransAfterPost(ds); };
    l.OnCalcFields = [this](DataSet &ds) { cdsPJDetTransCalcFields(ds); };
    declare(l, "FC_AMOUNT").OnValidate = [this](Field &f) { cdsPJDetTransFC_AMOUNTValidate(f); };
    // A template's lines take the accounts a voucher's lines take: its posting writes them as they are.
    declare(l, "AC_CODE").OnValidate = [this](Field &f) { CheckEntryAccount(f.AsString()); };
    // Needs nothing from the module, hence no captured pointer. A line without an account is
    // stopped here, before AfterPost adds it to the totals.
    l.BeforePost = [](DataSet &ds) { RequireLineAccount(ds); };
    l.AddLookupField(QStringLiteral("acname"), FieldType::String, 100, &cdsAcmasterL,
                     QStringLiteral("AC_CODE"), QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME"));
    l.AddLookupField(QStringLiteral("contact_person"), FieldType::String, 50, &cdsPartyMasL,
                     QStringLiteral("AC_CODE"), QStringLiteral("AC_CODE"), QStringLiteral("CONTACT_PERSON"));
    declareCurrencyCalc(l, "current_balance");
    l.SetIndexFieldNames(QStringLiteral("TRAN_CODE;TRAN_NO;SERIAL_NO"));
    // Amount and side are the two line fields that enter the net, debit and credit totals.
    templateTotals_.Follow(PJDetTrans.ds, cdsPJHdrTrans, [this] { templateLineTotals(); },
                           {QStringLiteral("FC_AMOUNT"), QStringLiteral("DR_CR")});

    for (DataSet::Event *e :
         {&cdsPJAddlNarrTrans.BeforeInsert, &cdsPJAddlNarrTrans.BeforeEdit, &cdsPJAddlNarrTrans.BeforeDelete})
        *e = [this](DataSet &ds) { cdsPJAddlNarrTransBeforeInsert(ds); };

    cdsPJHdrL.AddCalcField(QStringLiteral("nextpostingdate"), FieldType::DateTime);
    cdsPJHdrL.AddCalcField(QStringLiteral("slkey"), FieldType::Integer);
    addInternal(cdsPJHdrL, "checkcol", FieldType::Integer);  // the posting's tick, never written
    cdsPJHdrL.OnCalcFields = [this](DataSet &ds) { cdsPJHdrLCalcFields(ds); };
}

// ---- template header ------------------------------------------------------------------------------------

void TdmAccounts::cdsPJHdrTransBeforeInsert(DataSet &) {
    if (!CanAdd)
        throw UMAccessError(NewAccessDeniedMessage);
}

void TdmAccounts::cdsPJHdrTransNewRecord(DataSet &ds) {
    // Dated within the year at both ends: a working date before the year would be refused as outside it.
    stampNewVoucher(ds, CurrentPJTranCode, newVoucherDate());
    F(ds, "TRAN_TYPE").SetAsString(QStringLiteral("N"));
    // The posting lists select by TRAN_TYPE_ID, so this value decides in which of them the
    // template appears.
    F(ds, "TRAN_TYPE_ID").SetAsInteger(5);
    // Midnight of the working date, not the clock time that a cheque voucher gets in this field.
    F(ds, "TRAN_DATE").SetAsDateTime(QDateTime(WorkingDate, QTime(0, 0)));
    F(ds, "CURRENCY_CODE").SetAsString(FAC_BaseCurrency);
    F(ds, "CONV_RATE").SetAsFloat(1);
    F(ds, "AMOUNT").SetAsCurrency(0);
    F(ds, "FC_AMOUNT").SetAsCurrency(0);
    F(ds, "TRAN_STATUS").SetAsString(QStringLiteral("A"));
    F(ds, "USER_ID").SetAsString(CurrentUserID);
    // The side comes from the control definition only if that is open and has a row; otherwise it
    // gets no default here.
    if (cdsTranCtrlDef.Active() && !cdsTranCtrlDef.IsEmpty())
        F(ds, "DR_CR").SetAsString(S(cdsTranCtrlDef, "DR_CR_H"));
}

// The line and narration handlers also arrive here when ensureEditing has to open a saved header.
// A user without the edit right, or a closed period, therefore stops changes to the details as
// well.
void TdmAccounts::cdsPJHdrTransBeforeEdit(DataSet &ds) {
    if (!CanEdit)
        throw UMAccessError(EditAccessDeniedMessage);
    CheckVoucherPeriodOpen(ds);
}

void TdmAccounts::cdsPJHdrTransBeforeDelete(DataSet &) {
    if (!CanDelete)
        throw UMAccessError(DeleteAccessDeniedMessage);
}

void TdmAccounts::cdsPJHdrTransVOUCHER_DATEValidate(Field &Sender) {
    ValidateVoucherDate(Sender, VoucherDateOfRecurring);
}

void TdmAccounts::cdsPJHdrTransCalcFields(DataSet &ds) {
    const Currency fc = C(ds, "FC_AMOUNT");
    // A template of 250 at rate 0.5 shows totalFC 250 and total 125. In base currency the amount
    // goes to total alone and totalFC is zeroed.
    if (isForeignVoucher(ds)) {
        F(ds, "totalFC").SetAsCurrency(fc);
        F(ds, "total").SetAsCurrency(mulC(fc, F(ds, "CONV_RATE").AsFloat()));
    } else {
        F(ds, "total").SetAsCurrency(fc);
        F(ds, "totalFC").SetAsCurrency(Currency());
    }
    // Without a valid voucher date nextpostingdate2 is not set, while nextpostingdate further down
    // does not depend on it.
    const QDate dated = F(ds, "VOUCHER_DATE").AsDate();
    if (dated.isValid()) {
        // The template's day in this month, or the month's last day when the month is shorter.
        const QDate today = Today();
        QDate due;
        // Three steps back are always enough, as months have 28 to 31 days. For day 31 in a 28-day
        // February, 31, 30 and 29 give invalid dates and 28 is taken.
        for (int back = 0; back <= 3 && !due.isValid(); ++back)
            due = QDate(today.year(), today.month(), dated.day() - back);
        if (due.isValid())
            F(ds, "nextpostingdate2").SetAsDateTime(QDateTime(due.addMonths(1), QTime(0, 0)));
    }
    setNextPosting(ds);
}

// ---- template lines -------------------------------------------------------------------------------------

void TdmAccounts::cdsPJDetTransBeforeInsert(DataSet &ds) {
    // Checked first, so that a refused insert changes neither the flags nor the header.
    if (!CanAdd)
        throw UMAccessError(NewAccessDeniedMessage);
    TranDetInsFlag = true;
    TranDetEditFlag = true;
    // Puts the header into edit along with its line, which also lets the header's own guard refuse
    // the change.
    if (cdsPJHdrTrans.Active())
        ensureEditing(cdsPJHdrTrans);
    PrevAcCode.clear();
    SetTranDetSNo(ds);
    if (ds.IsEmpty()) {
        // The first line of a template starts clean, with no job or narration left from another
        // one.
        PrevJobNo.clear();
        PrevNarration.clear();
    } else if (!F(ds, "NARRATION").IsNull()) {
        // Read from the line being left, since the new row does not exist yet. A line without
        // narration does not clear the remembered text: after "Rent" and then a blank line, "Rent"
        // is still kept.
        PrevNarration = S(ds, "NARRATION");
    }
}

void TdmAccounts::cdsPJDetTransNewRecord(DataSet &ds) {
    newRepeatingLine(ds);
}

void TdmAccounts::cdsPJDetTransBeforeEdit(DataSet &ds) {
    TranDetInsFlag = false;
    if (cdsPJHdrTrans.Active())
        ensureEditing(cdsPJHdrTrans);
    // The line's amount and side as they were before the edit; once the user types, the row shows
    // the new values.
    PrevTranDetNet = C(ds, "FC_AMOUNT");
    PrevTranDetDrCr = S(ds, "DR_CR");
}

void TdmAccounts::cdsPJDetTransBeforeDelete(DataSet &) {
    // Deleting a line is a change of the template, so the header has to accept the edit before the
    // row goes.
    if (cdsPJHdrTrans.Active())
        ensureEditing(cdsPJHdrTrans);
}

void TdmAccounts::cdsPJDetTransAfterPost(DataSet &) {
    templateLineTotals();
}

// Brings all header figures in line with the lines: first the net and base amounts, then the
// separate debit and credit sums. It runs after a line is posted or deleted and is also the
// callback handed to templateTotals_. With the header closed there is nowhere to write, so it
// returns at once.
void TdmAccounts::templateLineTotals() {
    DataSet &h = cdsPJHdrTrans;
    if (!h.Active())
        return;
    UpdatePJTotals();
    Currency dr, cr;
    // The results come back through the last two arguments, debit first and credit second, the
    // reverse of the order in the method's name.
    GetCrDrTotal(F(cdsPJDetTrans, "FC_AMOUNT"), F(cdsPJDetTrans, "DR_CR"), dr, cr);
    ensureEditing(h);
    F(h, "PJvDrTotal").SetAsCurrency(dr);
    F(h, "PJvCrTotal").SetAsCurrency(cr);
}

void TdmAccounts::cdsPJDetTransCalcFields(DataSet &ds) {
    // The balance is asked for each time a line is calculated, so the cost of GetCurrentBalance
    // grows with the number of lines shown.
    F(ds, "current_balance").SetAsCurrency(GetCurrentBalance(S(ds, "AC_CODE")));
}

void TdmAccounts::cdsPJDetTransFC_AMOUNTValidate(Field &Sender) {
    // Debit or credit is told by DR_CR, which is why a minus sign is refused. Zero passes.
    if (Sender.AsCurrency() < Currency())
        throw EMvException(QStringLiteral("Cannot accept negative amount"));
}

void TdmAccounts::cdsPJAddlNarrTransBeforeInsert(DataSet &) {
    if (cdsPJHdrTrans.Active())
        ensureEditing(cdsPJHdrTrans);
}

void TdmAccounts::cdsPJHdrLCalcFields(DataSet &ds) {
    setNextPosting(ds);
    // The row's place in the list; a row being calculated need not be the current one.
    const QVariant code = F(ds, "TRAN_CODE").Value(), no = F(ds, "TRAN_NO").Value();
    Field &codeField = F(ds, "TRAN_CODE");
    Field &noField = F(ds, "TRAN_NO");
    // Positions start at 1, and code and number must both match, as either alone may repeat. The
    // search begins at the top for every row, so calculating a list of 200 templates takes up to 1
    // + 2 + ... + 200 = 20,100 comparisons.
    for (int i = 1; i <= ds.RecordCount(); ++i)
        if (ds.ValueAt(i, codeField) == code && ds.ValueAt(i, noField) == no) {
            F(ds, "slkey").SetAsInteger(i);
            return;
        }
}

// ---- methods --------------------------------------------------------------------------------------------

void TdmAccounts::UpdatePJTotals() {
    DataSet &h = cdsPJHdrTrans;
    // The net in the template's currency comes first, since CalcPJHdrBaseCurrAmount reads it back
    // from the header to get the base amount.
    F(h, "FC_AMOUNT")
        .SetAsCurrency(NetOfLines(
            h, cdsPJDetTrans, [](DataSet &l) { return C(l, "FC_AMOUNT"); }, -1));
    CalcPJHdrBaseCurrAmount();
}

// The same rule as a voucher's header (HeaderBaseAmount), unrounded: the template's total keeps the
// product's four decimals because it is only shown and no voucher takes it as its base amount. A posted
// journal has its lines' own base amounts, each rounded as a line is, and a header of their balance; a
// receipt or payment takes its first line's.
void TdmAccounts::CalcPJHdrBaseCurrAmount() {
    DataSet &h = cdsPJHdrTrans;
    ensureEditing(h);
    // Cleared before the calculation, so an exception from HeaderBaseAmount leaves 0 and not the
    // amount of the former lines.
    F(h, "AMOUNT").SetAsCurrency(0);
    F(h, "AMOUNT").SetAsCurrency(HeaderBaseAmount(h, C(h, "FC_AMOUNT"), false));
}
