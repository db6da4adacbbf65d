// Voucher header rules of cdsTranHdrTrans (TRANHEAD): new-record defaults, the checks before insert, edit
// and post, the field validations in the order they run, the calculated totals, the header amounts
// recomputed from the lines, and the cancel rule.
#include "AcDataMdl.h"
#include "AcDataMdlRules.h"
#include "QueryValue.h"

#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"
#include "shell/core/TextUtils.h"

using namespace acrules;

// The two parameters carry the names of the master fields that InitVoucherRules sets on
// cdsAddlNarrTrans, so each voucher shows its own narration rows.
const QString AdditionalNarrationsSql =
    QStringLiteral("select * from ADDLNARR where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO");

namespace {

// ValidateREF_DOC_NO reads this setting first and goes on to the duplicate search only when it is
// 1.
const QString kUnique = QStringLiteral("SELECT UFLD1UNIQUE FROM TRANCTRL WHERE TRAN_CODE = :C");
// The voucher itself is the one of this code, year and number; other years of the code count.
const QString kSameReference = QStringLiteral(
    "SELECT FIRST 1 VOUCHER_NO, VOUCHER_DATE FROM TRANHEAD WHERE TRAN_CODE = :C AND REF_DOC_NO = :R "
    "AND NOT (FIN_YR_CODE = :Y AND VOUCHER_NO = :N)%1 ORDER BY FIN_YR_CODE, VOUCHER_NO");
// Order numbers repeat across financial years: the orders of the number in the voucher's year, or the
// one order picked by its key while it still has that number.
const QString kOrderAmount = QStringLiteral(
    "SELECT SUM(COALESCE(AMOUNT, 0) - COALESCE(DISC_AMOUNT, 0)) FROM I_POMAS "
    "WHERE PONO = :P AND FIN_YR_CODE = :Y");
const QString kPickedOrderAmount = QStringLiteral(
    "SELECT COALESCE(AMOUNT, 0) - COALESCE(DISC_AMOUNT, 0) FROM I_POMAS WHERE POKEY = :K AND PONO = :P");

// Adds a currency field of kind InternalCalc with no provider flags. Code outside the calculation
// event can assign such a field, as voucherLineTotals does with the journal totals.
Field &addInternalCurrency(DataSet &ds, const char *name) {
    FieldDef def;
    def.name = QLatin1String(name);
    def.type = FieldType::Currency;
    def.providerFlags = 0;
    return ds.AddField(def, FieldKind::InternalCalc);
}

// Validity is compared before the number because an invalid variant converts to 0.0: a missing
// rate and a rate of 0 must count as different.
bool sameRate(const QVariant &a, const QVariant &b) {
    return a.isValid() == b.isValid() && a.toDouble() == b.toDouble();
}
}  // namespace

// Connects the header dataset and its fields to the rules below. Assigning a field from code runs
// the same validations as typing into it, so a rule that sets another field sets off that field's
// rule too. Keep this in mind when changing the order of assignments.
void TdmAccounts::InitVoucherRules() {
    DataSet &h = cdsTranHdrTrans;
    // The connection is resolved before the rule's own handler runs, and both happen before the
    // dataset opens.
    TranHdrTrans.cds.BeforeOpen = [this](DataSet &ds) {
        TranHdrTrans.ResolveConnection();
        cdsTranHdrTransBeforeOpen(ds);
    };
    h.BeforeInsert = [this](DataSet &ds) { cdsTranHdrTransBeforeInsert(ds); };
    h.OnNewRecord = [this](DataSet &ds) { cdsTranHdrTransNewRecord(ds); };
    h.BeforeEdit = [this](DataSet &ds) { cdsTranHdrTransBeforeEdit(ds); };
    h.BeforePost = [this](DataSet &ds) { cdsTranHdrTransBeforePost(ds); };
    h.OnCalcFields = [this](DataSet &ds) { cdsTranHdrTransCalcFields(ds); };

    declare(h, "VOUCHER_DATE").OnValidate = [this](Field &f) { cdsTranHdrTransVOUCHER_DATEValidate(f); };
    declare(h, "AC_CODE").OnValidate = [this](Field &f) { cdsTranHdrTransAC_CODEValidate(f); };
    declare(h, "REF_DOC_NO").OnValidate = [this](Field &f) { cdsTranHdrTransREF_DOC_NOValidate(f); };
    Field &currency = declare(h, "CURRENCY_CODE");
    currency.OnValidate = [this](Field &f) { cdsTranHdrTransCURRENCY_CODEValidate(f); };
    // The currency has two handlers: a refused currency throws in OnValidate, so the line
    // discounts are cleared from OnChange, once the new currency has been accepted.
    currency.OnChange = [this](Field &f) { cdsTranHdrTransCURRENCY_CODEChange(f); };
    declare(h, "CONV_RATE").OnValidate = [this](Field &f) { cdsTranHdrTransCONV_RATEValidate(f); };
    declare(h, "FC_AMOUNT").OnValidate = [this](Field &f) { cdsTranHdrTransFC_AMOUNTValidate(f); };
    // This rule and the two after it need nothing but the field they are given, so they are
    // assigned without a captured module object.
    declare(h, "DISC_PERC").OnValidate = &TdmAccounts::ValidateVoucherDiscountPerc;
    declare(h, "DISC_AMOUNT").OnValidate = &TdmAccounts::ValidateVoucherDiscount;
    declare(h, "TRAN_TYPE_ID").OnValidate = &TdmAccounts::ValidateVoucherTerms;

    for (const char *name : {"TOTAL", "TOTALFC", "netfc", "total_excl_tax"}) declareCurrencyCalc(h, name);
    // Set by the line rules of journal vouchers rather than computed per row: kept with the row.
    addInternalCurrency(h, "JVDRTOTAL");
    addInternalCurrency(h, "JVCRTOTAL");
    for (const char *name : {"NETDISCDRCR", "BASETOTDRCR", "TOTDRCR"})
        h.AddCalcField(QLatin1String(name), FieldType::String, 1);
    h.AddCalcField(QStringLiteral("ModuleDesc"), FieldType::String, 25);
    // The account name is looked up in cdsAcmasterL by AC_CODE and is not part of the voucher's
    // own data.
    h.AddLookupField(QStringLiteral("ACNAME"), FieldType::String, 100, &cdsAcmasterL,
                     QStringLiteral("AC_CODE"), QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME"));

    AddlNarrTrans.sds.SetSQL(AdditionalNarrationsSql);
    cdsAddlNarrTrans.SetMasterSource(&TranHdrTrans.ds);
    cdsAddlNarrTrans.SetMasterFields(QStringLiteral("TRAN_CODE;TRAN_NO"));
    cdsAddlNarrTrans.SetPacketRecords(0);
    // Insert, edit and delete of a narration share one handler, which brings the header into
    // editing. A change to the narration alone therefore still involves the voucher it belongs to.
    cdsAddlNarrTrans.BeforeInsert = [this](DataSet &ds) { cdsAddlNarrTransBeforeInsert(ds); };
    cdsAddlNarrTrans.BeforeEdit = [this](DataSet &ds) { cdsAddlNarrTransBeforeInsert(ds); };
    cdsAddlNarrTrans.BeforeDelete = [this](DataSet &ds) { cdsAddlNarrTransBeforeInsert(ds); };
}

// ---- dataset events -------------------------------------------------------------------------------------

void TdmAccounts::cdsTranHdrTransBeforeOpen(DataSet &) {
    // The prefix kept here comes from the header account of a code 4 voucher and is copied into
    // BANK of new lines, so one left from an earlier voucher must not survive a reopen.
    BankAbbrev.clear();
}

// The right to add is tested before anything is reset, so a refused insert leaves the remembered
// account and the currency flag alone.
void TdmAccounts::cdsTranHdrTransBeforeInsert(DataSet &) {
    if (!CanAdd)
        throw UMAccessError(NewAccessDeniedMessage);
    FPrevHAcCode.clear();
    CurrencyChanged = false;
}

// Fills a new voucher. The closed-period test comes before the first assignment, and many of the
// assignments run field validations, so their order matters.
void TdmAccounts::cdsTranHdrTransNewRecord(DataSet &ds) {
    // Calculated totals are held back while the fields are filled one by one; otherwise they would
    // be worked out from a half-filled record.
    EventSuspend<DataSet::Event> noCalc(ds.OnCalcFields);
    const QDate d = newVoucherDate();
    if (IsPeriodClosed(d))
        throw EMvException(PeriodClosedMessage);
    stampNewVoucher(ds, CurrentTranCode, d);
    // The due date starts equal to the voucher date, at midnight.
    F(ds, "DUE_DATE").SetAsDateTime(QDateTime(d, QTime(0, 0)));
    F(ds, "CURRENCY_CODE").SetAsString(FAC_BaseCurrency);
    F(ds, "TRAN_DATE").SetAsDateTime(QDateTime::currentDateTime());

    // The control record supplies the default account and the header side. Both are skipped when
    // it is closed or has no row.
    const bool control = cdsTranCtrlDef.Active() && !cdsTranCtrlDef.IsEmpty();
    if (isJournalCode(CurrentTranCode)) {
        // Journal vouchers have no header account. They carry "0", which
        // ValidateVoucherHeaderAccount lets through without a lookup.
        F(ds, "AC_CODE").SetAsString(QStringLiteral("0"));
    } else if (control) {
        const QString account = S(cdsTranCtrlDef, "DEF_HEADER_ACCODE");
        // A default account missing from the account list is passed over, because assigning it
        // would run the header account validation, which throws for an unknown code.
        if (!account.isEmpty() && locateAccount(account))
            F(ds, "AC_CODE").SetAsString(account);
    }
    F(ds, "TRAN_TYPE").SetAsString(QStringLiteral("N"));
    F(ds, "CONV_RATE").SetAsFloat(1);
    for (const char *name : {"AMOUNT", "FC_AMOUNT"}) F(ds, name).SetAsCurrency(0);
    F(ds, "DISC_PERC").SetAsFloat(0);
    for (const char *name : {"DISC_AMOUNT", "DISC_FC_AMOUNT", "TAX_AMOUNT"}) F(ds, name).SetAsCurrency(0);
    F(ds, "TRAN_STATUS").SetAsString(QStringLiteral("A"));
    F(ds, "USER_ID").SetAsString(CurrentUserID);
    // New lines later take the opposite side of this same setting, see cdsTranDetTransNewRecord.
    if (control)
        F(ds, "DR_CR").SetAsString(S(cdsTranCtrlDef, "DR_CR_H"));
    F(ds, "VERIFIED").SetAsString(QStringLiteral("N"));
    F(ds, "RECONCILED").SetAsString(QStringLiteral("N"));
    F(ds, "PRINTCOUNT").SetAsInteger(0);
    // The line calculation works out tax only for vouchers with module code "A", so this value
    // decides whether lines entered here carry tax.
    F(ds, "MODULECODE").SetAsString(QStringLiteral("A"));
    F(ds, "RECEIVED_AMOUNT").SetAsCurrency(0);
    F(ds, "RECEIVED_AC_CODE").SetAsString(QString());
    // With tax switched off the voucher is marked as not inclusive, whatever the general setting
    // holds.
    F(ds, "TAX_INCLUSIVE").SetAsString(IsTaxEnabled ? TaxInclusive : QStringLiteral("N"));
}

// Both checks throw to refuse the edit, so they stand before the old values are remembered.
void TdmAccounts::cdsTranHdrTransBeforeEdit(DataSet &ds) {
    CheckVoucherPeriodOpen(ds);
    refuseEditOfForeignVoucher(ds);
    FPrevHAcCode = S(ds, "AC_CODE");
    CurrencyChanged = false;
    // The account, date and amounts are copied now because the edit overwrites them in the record.
    LogPrevAcCode = S(ds, "AC_CODE");
    LogPrevVoucherDate = F(ds, "VOUCHER_DATE").AsDateTime();
    LogPrevAmount = C(ds, "AMOUNT");
    LogPrevFcAmount = C(ds, "FC_AMOUNT");
}

// Last checks and derived values before the header is stored. An exception thrown here stops the
// post, so the checks come first and the stamping, base amounts and totals follow.
void TdmAccounts::cdsTranHdrTransBeforePost(DataSet &ds) {
    // The period is tested again on the date as it now stands, since the date may have been
    // changed after the edit began.
    if (IsPeriodClosed(F(ds, "VOUCHER_DATE").AsDate()))
        throw EMvException(PeriodClosedMessage);

    CheckOrderAmountLimit(ds, cdsTranCtrlDef);

    StampVoucherPost(ds);
    F(ds, "NARRATION").SetAsString(trimControl(S(ds, "NARRATION")));
    F(ds, "NARRATION2").SetAsString(trimControl(S(ds, "NARRATION2")));

    Field &rate = F(ds, "CONV_RATE");
    // A new voucher counts as changed in any case. For an existing one the rate has to differ from
    // its current stored value, with a missing rate told apart from zero.
    const bool rateChanged = ds.State() == DataSetState::Insert || !sameRate(rate.Value(), rate.CurValue());
    // The generated tax and discount lines carry base amounts as well.
    if (rateChanged && cdsTranDetTrans.Active())
        RebaseVoucherLines(ds, cdsTranDetTrans, true, false);
    // The header is still being edited at this point, so the totals go into the same post.
    UpdateTotals();
    TranDetEditFlag = false;
}

// Finds the order number, gets the order's net amount from AmountMoreThanLPO and refuses a voucher
// whose net is higher. With an order of 1000 less 50 discount the limit is 950: a voucher of 1000
// less 40 is 960 and is refused, one of exactly 950 passes.
void TdmAccounts::CheckOrderAmountLimit(DataSet &header, DataSet &control, qint32 poKey) {
    // The order number is REF_DOC_NO under a caption "LPO...", or DOC_CR_REF when the caption the
    // screens show over it (reference field 3) is "LPO...".
    qint32 pono = 0;
    if (control.Active() && !control.IsEmpty()) {
        QString order;
        // When both captions start with "LPO", the first one decides and DOC_CR_REF is not looked
        // at.
        if (S(control, "UFLD1CAPTION").startsWith(QLatin1String("LPO")))
            order = S(header, "REF_DOC_NO");
        else if (S(control, "UFLD3CAPTION").startsWith(QLatin1String("LPO")))
            order = S(header, "DOC_CR_REF");
        // A reference holding anything but digits is not an order number. One too large for an int
        // converts to 0. In both cases pono stays 0 and no limit applies.
        if (!order.isEmpty() && IsAllDigits(order))
            pono = order.toInt();
    }
    if (pono > 0) {
        const Field &year = F(header, "FIN_YR_CODE");
        // No value means that there is no limit to hold the voucher to, which differs from a limit
        // of zero.
        const std::optional<Currency> limit =
            AmountMoreThanLPO(pono, year.IsNull() ? FAC_ActiveFinYrCode : year.AsInteger(), poKey);
        if (limit && *limit < C(header, "AMOUNT") - C(header, "DISC_AMOUNT"))
            throw EMvException(QStringLiteral("Amount more than LPO Amount (%1)").arg(limit->toString()));
    }
}

// Works out the display totals from the stored header amounts, and runs again whenever the dataset
// recalculates the row. It must assign calculated fields only.
void TdmAccounts::cdsTranHdrTransCalcFields(DataSet &ds) {
    const QString currency = S(ds, "CURRENCY_CODE");
    const qint16 d = GetDecimal(currency);
    const Currency fc = C(ds, "FC_AMOUNT");
    const Currency disc = C(ds, "DISC_FC_AMOUNT");
    const Currency tax = C(ds, "TAX_AMOUNT");
    if (isForeignVoucher(ds)) {
        // Amount and discount are rounded separately before the subtraction, then the result is
        // converted. With two decimals, 100.00 less 5.00 gives TOTALFC 95.00, and at a rate of
        // 3.6725 the product 348.8875 becomes TOTAL 348.89.
        const Currency totalFc = roundC(fc, d) - roundC(disc, d);
        F(ds, "TOTALFC").SetAsCurrency(totalFc);
        F(ds, "TOTAL")
            .SetAsCurrency(roundC(mulC(totalFc, F(ds, "CONV_RATE").AsFloat()), FAC_BaseCurrencyDecimals));
    } else {
        // A voucher in the base currency needs no conversion, and its foreign total is set to zero
        // rather than left with an old value.
        F(ds, "TOTAL").SetAsCurrency(fc - disc);
        F(ds, "TOTALFC").SetAsCurrency(Currency());
    }
    setSideFields(ds);
    const bool inclusive = S(ds, "TAX_INCLUSIVE") == QLatin1String("Y");
    F(ds, "netfc").SetAsCurrency(fc - disc + (inclusive ? Currency() : tax));
    F(ds, "total_excl_tax").SetAsCurrency(roundC(fc - disc - tax, d));
    const QString module = S(ds, "MODULECODE");
    // Stays empty for other module codes, including the "A" that new vouchers get.
    QString desc;
    if (module == QLatin1String("I"))
        desc = QStringLiteral("Inventory Posting");
    else if (module == QLatin1String("S"))
        desc = QStringLiteral("Shipping Posting");
    else if (module == QLatin1String("R"))
        desc = QStringLiteral("Realestate Posting");
    F(ds, "ModuleDesc").SetAsString(desc);
}

// ---- field validations ----------------------------------------------------------------------------------

void TdmAccounts::cdsTranHdrTransVOUCHER_DATEValidate(Field &Sender) {
    ValidateVoucherDate(Sender, VoucherDateOfVouchers);
}

void TdmAccounts::cdsTranHdrTransAC_CODEValidate(Field &Sender) {
    // The flag tells whether the account may still change the voucher's currency. A closed line
    // dataset counts as having no lines.
    ValidateVoucherHeaderAccount(Sender, !cdsTranDetTrans.Active() || cdsTranDetTrans.IsEmpty());
}

// Checks the account, then takes over what it implies: terms, currency and bank prefix. The steps
// that can refuse the account come before the ones that write to the header.
void TdmAccounts::ValidateVoucherHeaderAccount(Field &Sender, bool noLines) {
    DataSet &h = Sender.Owner();
    const QString account = Sender.AsString();
    if (isJournalCode(F(h, "TRAN_CODE").AsInteger()) || account == QLatin1String("0"))
        return;
    if (!locateAccount(account))
        throw EMvException(QStringLiteral("A/c Code not found."));
    // Read directly after the lookup, while cdsAcmasterL still stands on this account.
    const QString prefix = S(cdsAcmasterL, "PREFIX");
    checkBankMonthOpen(account, F(h, "VOUCHER_DATE").AsDate());
    // For some voucher codes a reference must be unique per account, so a reference already
    // entered has to be checked again against the new account.
    if (!S(h, "REF_DOC_NO").trimmed().isEmpty())
        ValidateREF_DOC_NO(F(h, "TRAN_CODE").AsInteger(), F(h, "VOUCHER_NO").AsInteger(), account,
                           S(h, "REF_DOC_NO"));
    if (const std::optional<PartyTerms> party = partyOf(account)) {
        if (party->restriction == QLatin1String("Y"))
            throw EMvException(QStringLiteral("Cannot make transactions for this account."));
        F(h, "TRAN_TYPE_ID").SetValue(party->creditPeriod);
        // A limit of zero means no limit. Exceeding it only warns: with a limit of 5000, a balance
        // of 5000 passes silently and a higher one shows the message, but the account is accepted.
        if (party->limit != Currency() && GetCurrentBalance(account) > party->limit)
            Tell(QStringLiteral("Credit Limit exceeds for this Customer."), mtWarning);
        // A party without a default currency leaves the voucher's currency as it is.
        if (noLines && !party->currency.isEmpty())
            F(h, "CURRENCY_CODE").SetAsString(party->currency);
    }
    // A bank kept in another currency takes its vouchers in that currency, at its rate of the day.
    const QString bankCurrency = foreignBankCurrency(account);
    // This follows the party's currency, so a foreign bank's currency wins if both are given.
    // Existing lines block the change because their amounts were entered in the present currency.
    if (noLines && !bankCurrency.isEmpty() && bankCurrency != S(h, "CURRENCY_CODE"))
        F(h, "CURRENCY_CODE").SetAsString(bankCurrency);
    // For other voucher codes the prefix is emptied, so new lines get no bank.
    BankAbbrev = F(h, "TRAN_CODE").AsInteger() == 4 ? prefix : QString();
}

void TdmAccounts::cdsTranHdrTransREF_DOC_NOValidate(Field &Sender) {
    DataSet &h = Sender.Owner();
    // A blank reference is not checked, so several vouchers may go without one.
    if (!Sender.AsString().trimmed().isEmpty())
        ValidateREF_DOC_NO(F(h, "TRAN_CODE").AsInteger(), F(h, "VOUCHER_NO").AsInteger(), S(h, "AC_CODE"),
                           Sender.AsString());
}

void TdmAccounts::cdsTranHdrTransCURRENCY_CODEValidate(Field &Sender) {
    ValidateVoucherCurrency(Sender, false);
}

void TdmAccounts::cdsTranHdrTransCURRENCY_CODEChange(Field &) {
    clearLineDiscounts(cdsTranDetTrans);
}

void TdmAccounts::cdsTranHdrTransCONV_RATEValidate(Field &Sender) {
    // Taken before the rate rule runs. The flag is set only after that rule returns, so a refused
    // rate leaves CurrencyChanged as it was.
    const bool hasLines = cdsTranDetTrans.Active() && !cdsTranDetTrans.IsEmpty();
    ValidateVoucherRate(Sender, cdsTranDetTrans, QStringLiteral("Cannot Edit! This voucher is allocated"));
    CurrencyChanged = hasLines;
}

void TdmAccounts::cdsTranHdrTransFC_AMOUNTValidate(Field &Sender) {
    DataSet &h = Sender.Owner();
    const qint32 code = F(h, "TRAN_CODE").AsInteger();
    // For invoice codes the new amount is passed along, to be weighed against what is already
    // allocated. Other codes accept the amount here.
    if (isInvoiceCode(code) && !ValidToEditTrans(code, F(h, "TRAN_NO").AsInteger(), Sender.AsCurrency()))
        throw EMvException(QStringLiteral("Cannot Accept this amount.\rSome amount is allocated."));
}

// ---- methods --------------------------------------------------------------------------------------------

void TdmAccounts::UpdateTotals() {
    // Recomputes the header amounts from the lines. NetOfLines walks the lines through the
    // callback, which yields the amount to net and, on the side, collects the tax in t.
    DataSet &h = cdsTranHdrTrans;
    const int code = F(h, "TRAN_CODE").AsInteger();
    Currency t;
    const Currency n = NetOfLines(
        h, cdsTranDetTrans,
        [&t, code](DataSet &l) -> std::optional<Currency> {
            t += C(l, "TAX_AMOUNT");
            if (isNetCode(code))
                return C(l, "NET_AMOUNT");
            if (isFcCode(code))
                return C(l, "FC_AMOUNT");
            // A code in neither group contributes no amount, though its tax has already been added
            // to t.
            return std::nullopt;
        },
        GetDecimal(S(h, "CURRENCY_CODE")));
    const qint16 d = GetDecimal(S(h, "CURRENCY_CODE"));
    F(h, "TAX_AMOUNT").SetAsCurrency(t);
    // Assigning the amount runs its own validation, so for an invoice code this can throw when
    // part of the amount is allocated.
    F(h, "FC_AMOUNT").SetAsCurrency(n);
    // The discount is worked from the header amount stored just above, so the order matters: 1000
    // at 5 percent gives 50.
    F(h, "DISC_FC_AMOUNT").SetAsCurrency(percentOf(C(h, "FC_AMOUNT"), F(h, "DISC_PERC").AsFloat(), d));
    // Comes last, so that the base amounts are set once the foreign amounts are in place.
    CalcHdrBaseCurrAmount();
}

void TdmAccounts::CalcHdrBaseCurrAmount() {
    SetVoucherBaseAmounts(cdsTranHdrTrans);
}

void TdmAccounts::TranHdrCancel() {
    CancelVoucher(cdsTranHdrTrans, cdsTranDetTrans);
    // Reached only when CancelVoucher returns; if it throws, the flag keeps its value.
    TranDetEditFlag = false;
}

// Refuses a reference already used by another voucher of the same code. It returns silently when
// the code does not ask for unique references or when no other voucher matches.
void TdmAccounts::ValidateREF_DOC_NO(qint32 TrCode, qint32 VchNo, const QString &ACode,
                                     const QString &refno) {
    if (QueryValue(AcctDataConnection(), kUnique, {{QStringLiteral("C"), TrCode}}).toInt() != 1)
        return;
    // For codes 2, 10 and 15 only vouchers of the same account count, so two accounts may both use
    // a reference such as "INV-7". For other codes the account plays no part.
    const bool perAccount = inCodes(TrCode, {2, 10, 15});
    QVariantHash params{{QStringLiteral("C"), TrCode},
                        {QStringLiteral("R"), refno.trimmed()},
                        {QStringLiteral("Y"), FAC_ActiveFinYrCode},
                        {QStringLiteral("N"), VchNo}};
    // The account is bound only when the condition using it is put into the statement.
    if (perAccount)
        params.insert(QStringLiteral("A"), ACode);
    const QVariantList same =
        QueryRow(DirectConnection(),
                 kSameReference.arg(perAccount ? QStringLiteral(" AND AC_CODE = :A") : QString()), params);
    if (same.isEmpty())
        return;
    Tell(QStringLiteral("This Voucher is already entered\n\rVoucher No : %1  Date : %2")
             .arg(same[0].toString(), same[1].toDate().toString(QtShortDateFormat())),
         mtError);
    // The user has already seen the message with the number and date of the other voucher, so this
    // exception just stops the change.
    throw SilentAbort();
}

// Gives the order's amount less its discount, or no value when no limit applies: in other
// programs, for other voucher codes, or when the order is not found.
std::optional<Currency> TdmAccounts::AmountMoreThanLPO(qint32 pono, qint32 finYrCode, qint32 poKey) {
    if (CurrentProgCode != QLatin1String("MOLVOI") || FAC_ActiveTranCode != 2)
        return std::nullopt;
    QVariant amount;
    if (poKey > 0)
        amount = QueryValue(AcctDataConnection(), kPickedOrderAmount,
                            {{QStringLiteral("K"), poKey}, {QStringLiteral("P"), pono}});
    // Reached with a null amount if no key was given or the picked order no longer has this
    // number; the number within the year then decides. Two orders of 600 and 400, the second with
    // a discount of 50, give 950.
    if (amount.isNull())
        amount = QueryValue(AcctDataConnection(), kOrderAmount,
                            {{QStringLiteral("P"), pono}, {QStringLiteral("Y"), finYrCode}});
    if (amount.isNull())
        return std::nullopt;  // no such order
    return Currency::fromDouble(amount.toDouble());
}

void TdmAccounts::cdsAddlNarrTransBeforeInsert(DataSet &) {
    if (cdsTranHdrTrans.Active())
        ensureEditing(cdsTranHdrTrans);
}
