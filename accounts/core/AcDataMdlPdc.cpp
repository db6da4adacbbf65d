// Post-dated cheque rules of cdsPdHdrTrans (PDHEAD), its cheque lines cdsPdDetTrans (PDDET) and the
// additional narration: defaults, period checks, the header total from the cheques, and the guard that a
// posted cheque is neither edited nor deleted.
#include "AcDataMdl.h"
#include "AcDataMdlRules.h"

#include "platform/sys/Questions.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

using namespace acrules;

namespace {
// The parameters bear the names of the master fields set in InitPdcRules, which tie the narration
// to the current cheque voucher. Rename one and the other must follow.
const QString kPdAddlNarr =
    QStringLiteral("select * from PDADNARR where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO");
const QString kPDHeadL = QStringLiteral("select * from PDHEAD order by TRAN_CODE, TRAN_NO");
const QString kPDDetL = QStringLiteral("select * from PDDET order by TRAN_CODE, TRAN_NO, SERIAL_NO");

// Adds a text column that lives with the row in memory. Without provider flags it takes no part in
// what is written back to the table.
Field &addInternalText(DataSet &ds, const char *name, int size) {
    FieldDef def;
    def.name = QLatin1String(name);
    def.type = FieldType::String;
    def.size = size;
    def.providerFlags = 0;
    return ds.AddField(def, FieldKind::InternalCalc);
}
}  // namespace

// Wires the rules to the data sets, so it has to run before they are used. The handlers hold a
// pointer to this module, which must therefore outlive every event the data sets raise.
void TdmAccounts::InitPdcRules() {
    DataSet &h = cdsPdHdrTrans;
    h.OnNewRecord = [this](DataSet &ds) { cdsPdHdrTransNewRecord(ds); };
    h.BeforeEdit = [this](DataSet &ds) { cdsPdHdrTransBeforeEdit(ds); };
    // Deleting passes the same guard as editing, so a cancelled voucher or one in a closed period
    // cannot be removed either.
    h.BeforeDelete = [this](DataSet &ds) { cdsPdHdrTransBeforeEdit(ds); };
    h.BeforePost = [this](DataSet &ds) { cdsPdHdrTransBeforePost(ds); };
    h.OnCalcFields = [this](DataSet &ds) { cdsPdHdrTransCalcFields(ds); };
    declare(h, "VOUCHER_DATE").OnValidate = [this](Field &f) { cdsPdHdrTransVOUCHER_DATEValidate(f); };
    declare(h, "AC_CODE").OnValidate = [this](Field &f) { cdsPdHdrTransAC_CODEValidate(f); };
    Field &currency = declare(h, "CURRENCY_CODE");
    currency.OnValidate = [this](Field &f) { cdsPdHdrTransCURRENCY_CODEValidate(f); };
    currency.OnChange = [this](Field &f) { cdsPdHdrTransCURRENCY_CODEChange(f); };
    declareCurrencyCalc(h, "total");
    declareCurrencyCalc(h, "totalfc");
    h.AddLookupField(QStringLiteral("acname"), FieldType::String, 100, &cdsAcmasterL,
                     QStringLiteral("AC_CODE"), QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME"));
    addInternalText(h, "SALESMAN_CODE", 3);
    addInternalText(h, "deptcode", 10);

    DataSet &l = cdsPdDetTrans;
    l.BeforeInsert = [this](DataSet &ds) { cdsPdDetTransBeforeInsert(ds); };
    l.OnNewRecord = [this](DataSet &ds) { cdsPdDetTransNewRecord(ds); };
    l.BeforeEdit = [this](DataSet &ds) { cdsPdDetTransBeforeEdit(ds); };
    l.BeforePost = [this](DataSet &ds) { cdsPdDetTransBeforePost(ds); };
    l.AfterPost = [this](DataSet &ds) { cdsPdDetTransAfterPost(ds); };
    l.BeforeDelete = [this](DataSet &ds) { cdsPdDetTransBeforeDelete(ds); };
    declare(l, "AC_CODE").OnValidate = [this](Field &f) { cdsPdDetTransAC_CODEValidate(f); };
    declare(l, "FC_AMOUNT").OnValidate = [this](Field &f) { cdsPdDetTransFC_AMOUNTValidate(f); };
    // The header total is the net of the lines, so it depends on a line's amount and on its side.
    // Those are the two fields named here.
    chequeTotals_.Follow(PdDetTrans.ds, cdsPdHdrTrans, [this] { UpdatePDTotals(); },
                         {QStringLiteral("FC_AMOUNT"), QStringLiteral("DR_CR")});
    l.AddLookupField(QStringLiteral("acname"), FieldType::String, 100, &cdsAcmasterL,
                     QStringLiteral("AC_CODE"), QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME"));
    l.SetIndexFieldNames(QStringLiteral("TRAN_CODE;TRAN_NO;SERIAL_NO"));

    PdAddlNarrTrans.sds.SetSQL(kPdAddlNarr);
    cdsPdAddlNarrTrans.SetMasterSource(&PdHdrTrans.ds);
    cdsPdAddlNarrTrans.SetMasterFields(QStringLiteral("TRAN_CODE;TRAN_NO"));
    cdsPdAddlNarrTrans.SetPacketRecords(0);
    // Inserting, editing and deleting a narration all need the same thing, the header in edit
    // state, so one handler serves the three events.
    for (DataSet::Event *e :
         {&cdsPdAddlNarrTrans.BeforeInsert, &cdsPdAddlNarrTrans.BeforeEdit, &cdsPdAddlNarrTrans.BeforeDelete})
        *e = [this](DataSet &ds) { cdsPdAddlNarrTransBeforeInsert(ds); };

    PDHeadL.sds.SetSQL(kPDHeadL);
    PDDetL.sds.SetSQL(kPDDetL);
}

// ---- header ---------------------------------------------------------------------------------------------

void TdmAccounts::cdsPdHdrTransNewRecord(DataSet &ds) {
    // Dated within the year at both ends: a working date before the year would be refused as outside it.
    stampNewVoucher(ds, CurrentPDCTranCode, newVoucherDate());
    // The moment of entry by the system clock, kept apart from the voucher date that
    // stampNewVoucher receives.
    F(ds, "TRAN_DATE").SetAsDateTime(QDateTime::currentDateTime());
    // The control definition may be closed or empty. The header account and DR_CR then get no
    // default from it, and a blank default account is skipped as well.
    const bool control = cdsTranCtrlDef.Active() && !cdsTranCtrlDef.IsEmpty();
    if (control && !S(cdsTranCtrlDef, "DEF_HEADER_ACCODE").trimmed().isEmpty())
        F(ds, "AC_CODE").SetAsString(S(cdsTranCtrlDef, "DEF_HEADER_ACCODE").trimmed());
    F(ds, "TRAN_TYPE").SetAsString(QStringLiteral("N"));
    // A new voucher starts in base currency at rate 1. The amounts are set after the currency
    // because the currency's change handler recalculates them.
    F(ds, "CURRENCY_CODE").SetAsString(FAC_BaseCurrency);
    F(ds, "CONV_RATE").SetAsFloat(1);
    F(ds, "AMOUNT").SetAsCurrency(0);
    F(ds, "FC_AMOUNT").SetAsCurrency(0);
    F(ds, "TRAN_STATUS").SetAsString(QStringLiteral("A"));
    F(ds, "USER_ID").SetAsString(CurrentUserID);
    if (control)
        F(ds, "DR_CR").SetAsString(S(cdsTranCtrlDef, "DR_CR_H"));
}

void TdmAccounts::cdsPdHdrTransBeforeEdit(DataSet &ds) {
    // A cancelled voucher stays as it was cancelled: its waiting cheques are out of the posting list.
    if (S(ds, "TRAN_STATUS") == QLatin1String("C"))
        throw EMvException(QStringLiteral("Cannot make changes in cancelled transaction."));
    // Line and narration changes bring the header into edit through ensureEditing, so this period
    // check and the one above protect the details of a voucher too.
    CheckVoucherPeriodOpen(ds);
}

// The totals are taken from the lines once more, so the header is stored with figures that match
// its cheques.
void TdmAccounts::cdsPdHdrTransBeforePost(DataSet &) {
    UpdatePDTotals();
}

// FC_AMOUNT holds the amount in the voucher's own currency in both cases. 100 at rate 3.75 shows
// totalfc 100 and total 375; a base currency voucher of 100 shows total 100 and totalfc 0.
void TdmAccounts::cdsPdHdrTransCalcFields(DataSet &ds) {
    const Currency fc = C(ds, "FC_AMOUNT");
    if (isForeignVoucher(ds)) {
        F(ds, "totalfc").SetAsCurrency(fc);
        F(ds, "total").SetAsCurrency(mulC(fc, F(ds, "CONV_RATE").AsFloat()));
    } else {
        F(ds, "total").SetAsCurrency(fc);
        F(ds, "totalfc").SetAsCurrency(Currency());
    }
}

void TdmAccounts::cdsPdHdrTransVOUCHER_DATEValidate(Field &Sender) {
    ValidateVoucherDate(Sender, VoucherDateOfPdc);
}

void TdmAccounts::cdsPdHdrTransAC_CODEValidate(Field &Sender) {
    CheckEntryAccount(Sender.AsString());
}

void TdmAccounts::cdsPdHdrTransCURRENCY_CODEValidate(Field &Sender) {
    ValidateVoucherCurrency(Sender, false);
}

// Whether the rate applies depends on the currency, so the base amount has to be worked out again.
void TdmAccounts::cdsPdHdrTransCURRENCY_CODEChange(Field &) {
    UpdatePDTotals();
}

// ---- cheque lines ---------------------------------------------------------------------------------------

void TdmAccounts::cdsPdDetTransBeforeInsert(DataSet &ds) {
    // The right is checked before anything is touched: a refused insert leaves the header out of
    // edit state and the remembered values as they were.
    if (!CanAdd)
        throw UMAccessError(NewAccessDeniedMessage);
    if (cdsPdHdrTrans.Active())
        ensureEditing(cdsPdHdrTrans);
    SetTranDetSNo(ds);
    TranDetInsFlag = true;
    TranDetEditFlag = true;
    PrevAcCode.clear();
    // The first line of a voucher has no predecessor, so job and narration are cleared; otherwise
    // values from another voucher could be carried into it.
    if (ds.IsEmpty()) {
        PrevJobNo.clear();
        PrevNarration.clear();
        return;
    }
    // The new row does not exist yet, so the current row is still the line the user is leaving and
    // its values can be remembered for the next one.
    rememberLine(ds);
}

void TdmAccounts::cdsPdDetTransNewRecord(DataSet &ds) {
    newRepeatingLine(ds);
    // This must be set: the edit and delete guards accept exactly "N", so a line with a blank
    // POSTED would count as posted and be locked.
    F(ds, "POSTED").SetAsString(QStringLiteral("N"));
}

void TdmAccounts::cdsPdDetTransBeforeEdit(DataSet &ds) {
    // Any value other than "N" counts as posted. The user has already been told why, so the abort
    // carries no message of its own.
    if (S(ds, "POSTED") != QLatin1String("N")) {
        Tell(QStringLiteral("Cannot Edit !Already Posted."), mtError);
        throw SilentAbort();
    }
    TranDetInsFlag = false;
    if (cdsPdHdrTrans.Active())
        ensureEditing(cdsPdHdrTrans);
    // Taken before the user types, as the row no longer shows its old amount, side and account
    // afterwards.
    PrevTranDetNet = C(ds, "FC_AMOUNT");
    PrevTranDetDrCr = S(ds, "DR_CR");
    PrevAcCode = S(ds, "AC_CODE");
}

void TdmAccounts::cdsPdDetTransBeforePost(DataSet &ds) {
    RequireLineAccount(ds);
    Field &chequeDate = F(ds, "CHEQUE_DATE");
    // 30 December 1899 is day zero of the Delphi date type and stands for an empty date here. In
    // that case EFFECT_DATE keeps what it had instead of taking a meaningless day.
    if (!chequeDate.IsNull() && chequeDate.AsDateTime().date() > QDate(1899, 12, 30))
        F(ds, "EFFECT_DATE").SetValue(chequeDate.Value());
    DataSet &h = cdsPdHdrTrans;
    // The header must be open before its currency and rate can be read. 100.55 at rate 3.756 is
    // 377.6658 and is stored as 377.67 with two decimals. Without a foreign header the amount is
    // copied as it stands, null included.
    if (h.Active() && isForeignVoucher(h))
        F(ds, "AMOUNT")
            .SetAsCurrency(
                roundC(mulC(C(ds, "FC_AMOUNT"), F(h, "CONV_RATE").AsFloat()), FAC_BaseCurrencyDecimals));
    else
        F(ds, "AMOUNT").SetValue(F(ds, "FC_AMOUNT").Value());
}

void TdmAccounts::cdsPdDetTransAfterPost(DataSet &) {
    if (cdsPdHdrTrans.Active())
        UpdatePDTotals();
}

void TdmAccounts::cdsPdDetTransBeforeDelete(DataSet &ds) {
    if (S(ds, "POSTED") != QLatin1String("N")) {
        Tell(QStringLiteral("Cannot Delete !Already Posted."), mtError);
        throw SilentAbort();
    }
    // A line that was added and not yet saved may be taken back without the delete right; a saved
    // one needs it.
    if (!CanDelete && ds.GetUpdateStatus() != UpdateStatus::Inserted)
        throw UMAccessError(DeleteAccessDeniedMessage);
    if (cdsPdHdrTrans.Active())
        ensureEditing(cdsPdHdrTrans);
}

void TdmAccounts::cdsPdDetTransAC_CODEValidate(Field &Sender) {
    CheckEntryAccount(Sender.AsString());
}

void TdmAccounts::cdsPdDetTransFC_AMOUNTValidate(Field &Sender) {
    // The side of a line is given by DR_CR, so the amount itself carries no sign. Zero is
    // accepted.
    if (Sender.AsCurrency() < Currency())
        throw EMvException(QStringLiteral("Cannot accept negative amount"));
}

void TdmAccounts::cdsPdAddlNarrTransBeforeInsert(DataSet &) {
    if (cdsPdHdrTrans.Active())
        ensureEditing(cdsPdHdrTrans);
}

// ---- methods --------------------------------------------------------------------------------------------

void TdmAccounts::UpdatePDTotals() {
    DataSet &h = cdsPdHdrTrans;
    // FC_AMOUNT has to be written first, because CalcPDHdrBaseCurrAmount derives the base amount
    // from it.
    F(h, "FC_AMOUNT")
        .SetAsCurrency(NetOfLines(
            h, cdsPdDetTrans, [](DataSet &l) { return C(l, "FC_AMOUNT"); }, -1));
    CalcPDHdrBaseCurrAmount();
}

// Rounded to the base currency's decimals, as every voucher header: the cheque becomes a voucher that
// takes this amount as its base amount. A recurring template's total is not (CalcPJHdrBaseCurrAmount).
void TdmAccounts::CalcPDHdrBaseCurrAmount() {
    DataSet &h = cdsPdHdrTrans;
    ensureEditing(h);
    // If HeaderBaseAmount throws, the header is left with 0 and not with an amount that belongs to
    // earlier lines.
    F(h, "AMOUNT").SetAsCurrency(0);
    F(h, "AMOUNT").SetAsCurrency(HeaderBaseAmount(h, C(h, "FC_AMOUNT"), true));
}

// Cancelling changes the status and keeps the voucher with its cheques. A header not yet in edit
// passes cdsPdHdrTransBeforeEdit on the way, so a second cancellation or one in a closed period is
// refused. Posting recalculates the totals, and from then on the guard finds "C" and rejects
// further changes.
void TdmAccounts::PDHdrCancel() {
    DataSet &h = cdsPdHdrTrans;
    ensureEditing(h);
    F(h, "TRAN_STATUS").SetAsString(QStringLiteral("C"));
    h.Post();
    TranDetEditFlag = false;
}
