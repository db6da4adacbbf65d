/*
 * Keeps one accounting voucher open for entry: header, lines, additional narrations and the
 * control row of its transaction code. The open methods lead to openHeader, which reads ATranCode,
 * so the code is set first. The constructor ties dataset events to the rule methods: a line change
 * puts the header into edit, which brings the header's own checks with it, and the totals then
 * flow back from the lines. EditStart and rateAtEditStart_ hold the values from before the edit,
 * for the log and for the rate comparison. SaveJv checks the voucher, passes the datasets to
 * SaveVoucher and opens the result again.
 */
#include "JvData.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/AcDataMdlRules.h"
#include "accounts/core/AccountsModule.h"
#include "accounts/core/QueryValue.h"
#include "accounts/documents/VoucherSave.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/office/Xlsx.h"
#include "platform/sys/Questions.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/Errors.h"
#include "shell/core/Numbering.h"
#include "shell/core/SaveRetry.h"
#include "shell/core/SessionState.h"

using namespace acrules;

namespace {

const QString kCancelAllocated = QStringLiteral("Cannot Cancel this transaction.\rSome amount is allocated.");
const QString kDebitCreditMismatch = QStringLiteral("Debit Credit mismatch");

// The parameter names equal the master fields set in the constructor, TRAN_CODE and TRAN_NO, so
// the lines belong to the header row that is open.
const QString kLines = QStringLiteral(
    "select * from TRANDET where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO order by TRAN_CODE, TRAN_NO, "
    "SERIAL_NO");
const QString kControl = QStringLiteral("select * from TRANCTRL where TRAN_CODE = :C");
// Two slots are left for openHeader: %1 takes the financial year and %2 the condition that picks
// one voucher.
const QString kHeader =
    QStringLiteral("select * from TRANHEAD where TRAN_CODE = :TRAN_CODE and FIN_YR_CODE = %1 and %2");
// With no voucher of the code in the year max() is null, the comparison matches no row and the
// header opens empty.
const QString kLastNo = QStringLiteral(
    "VOUCHER_NO = (select max(VOUCHER_NO) from TRANHEAD where TRAN_CODE = :TRAN_CODE and FIN_YR_CODE = %1)");
const QString kFirstNo = QStringLiteral(
    "VOUCHER_NO = (select min(VOUCHER_NO) from TRANHEAD where TRAN_CODE = :TRAN_CODE and FIN_YR_CODE = %1)");
// The payroll's own vouchers (code 19): a month's pay run, a loan's payout and a posting (the payroll's
// reference "P" on a voucher that pays out no loan).
const QString kPayRunMonth = QStringLiteral(
    "select first 1 p.START_DATE, h.ISCLOSED from E_PAYHDR h join PERIODS p on p.FIN_YR_CODE = "
    "h.FIN_YR_CODE and p.PERIOD = h.PERIOD where h.FIN_YR_CODE = :Y and h.GENJV_VOUCHER_NO = :V");
const QString kLoanPayout =
    QStringLiteral("select count(*) from E_LOANHDR where FIN_YR_CODE = :Y and LOANJV_VOUCHER_NO = :V");

// The job passed as J is left out because the line being copied already carries it.
const QString kOpenJobs = QStringLiteral(
    "select JOB_NO from JOB_DEPT where DEPTCODE = :D and STATUS = 'O' and JOB_NO <> :J order by JOB_NO");

// Codes whose line amount counts towards the header as FC_AMOUNT, and as the net amount.
bool isFcTotalCode(int code) {
    // This list and the one of isNetTotalCode share no code, so RecalcJvTotals takes exactly one
    // amount per line. A code found in neither list adds nothing to the header.
    return inCodes(code, {3, 4, 5, 7, 12, 16, 19});
}
bool isNetTotalCode(int code) {
    return inCodes(code, {1, 2, 10, 11, 13, 14, 15, 17, 21, 22});
}
// The invoice-like codes of the line's net amount (19 among them).
bool hasNetAmount(int code) {
    // Code 19 differs from the others here: its header total adds up FC_AMOUNT, yet its lines
    // still show NET_AMOUNT and its header amount goes through the allocation check.
    return isNetTotalCode(code) || code == 19;
}

// Null, an empty string and a string of blanks all count as empty.
bool emptyText(const Field &f) {
    return f.IsNull() || f.AsString().trimmed().isEmpty();
}

// An internally calculated field can be assigned outside OnCalcFields, which RecalcJvSideTotals
// and the new record rule rely on. The provider flags are 0 because the value is worked out from
// the lines and is not the header's own data.
Field &addInternalCurrency(DataSet &ds, const char *name) {
    FieldDef def;
    def.name = QLatin1String(name);
    def.type = FieldType::Currency;
    def.providerFlags = 0;
    return ds.AddField(def, FieldKind::InternalCalc);
}

// A sheet cell as text: whole numbers without a decimal part (account codes typed as numbers).
QString cellText(const QVariant &v) {
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        // 1200.0 comes back as "1200", which can match an account code; 12.5 is not equal to its
        // whole part, so it falls through to the plain conversion below.
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
    }
    return v.toString().trimmed();
}

QString rowProblem(int sheetRow, const QString &reason) {
    return QStringLiteral("Row %1: %2").arg(sheetRow).arg(reason);
}

QString problemText(const std::exception &e) {
    // The two library exception types carry their text as a QString, so they are tried first; the
    // rest give the bytes of what(), read as UTF-8.
    if (const auto *m = dynamic_cast<const MolvoError *>(&e))
        return m->message();
    if (const auto *d = dynamic_cast<const DataSetError *>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}

}  // namespace

// The header starts with an empty SQL text because openHeader builds its statement for each
// opening. The control table is read directly and is set read-only at the end of the constructor.
TJvData::TJvData()
    : TranHead(QStringLiteral("TranHead"), QString(), UpdateMode::WhereKeyOnly),
      TranDet(QStringLiteral("TranDet"), kLines, UpdateMode::WhereKeyOnly),
      AddlNarr(QStringLiteral("AddlNarr"), AdditionalNarrationsSql, UpdateMode::WhereKeyOnly),
      TranCtrl(QStringLiteral("TranCtrl"), kControl, UpdateMode::WhereAll, DataChain::On::Direct) {
    DataSet &h = cdsTranHead;
    h.BeforeOpen = [this](DataSet &) {
        // cdsTranDetNewRecord copies BankAbbrev into the BANK field of a new line, so it is
        // cleared here; otherwise a line of this voucher could start with the bank left by the
        // previous one.
        TranHead.ResolveConnection();
        AccountsModule().BankAbbrev.clear();
    };
    h.BeforeInsert = [this](DataSet &ds) { cdsTranHeadBeforeInsert(ds); };
    h.OnNewRecord = [this](DataSet &ds) { cdsTranHeadNewRecord(ds); };
    h.BeforeEdit = [this](DataSet &ds) { cdsTranHeadBeforeEdit(ds); };
    h.BeforePost = [this](DataSet &ds) { cdsTranHeadBeforePost(ds); };
    h.OnCalcFields = [this](DataSet &ds) { cdsTranHeadCalcFields(ds); };
    h.OnReconcileError = [this](DataSet &ds, const ReconcileError &e, UpdateKind k, ReconcileAction &a) {
        cdsTranHeadReconcileError(ds, e, k, a);
    };
    declare(h, "VOUCHER_DATE").OnValidate = [this](Field &f) { cdsTranHeadVOUCHER_DATEValidate(f); };
    declare(h, "TRAN_TYPE_ID").OnValidate = &TdmAccounts::ValidateVoucherTerms;
    Field &currency = declare(h, "CURRENCY_CODE");
    currency.OnValidate = [](Field &f) { AccountsModule().ValidateVoucherCurrency(f, true); };
    currency.OnChange = [this](Field &) { clearLineDiscounts(cdsTranDet); };
    declare(h, "CONV_RATE").OnValidate = [this](Field &f) {
        AccountsModule().ValidateVoucherRate(
            f, cdsTranDet, QStringLiteral("Cannot change Currency!\rSome amounts are allocated"));
    };
    declare(h, "FC_AMOUNT").OnValidate = [this](Field &f) { cdsTranHeadFC_AMOUNTValidate(f); };
    declare(h, "DISC_AMOUNT").OnValidate = &TdmAccounts::ValidateVoucherDiscount;
    declare(h, "DISC_PERC").OnValidate = &TdmAccounts::ValidateVoucherDiscountPerc;
    for (const char *name : {"TOTALFC", "TOTAL", "NETFC"}) declareCurrencyCalc(h, name);
    for (const char *name : {"NETDISCDRCR", "BASETOTDRCR", "TOTDRCR", "BALANCE_DRCR"})
        h.AddCalcField(QLatin1String(name), FieldType::String, 1);
    // Set by the line rules while the voucher is entered and from the lines of a voucher opened.
    addInternalCurrency(h, "JVDRTOTAL");
    addInternalCurrency(h, "JVCRTOTAL");
    h.AddLookupField(QStringLiteral("ACNAME"), FieldType::String, 100, &AccountsModule().cdsAcmasterL,
                     QStringLiteral("AC_CODE"), QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME"));

    DataSet &l = cdsTranDet;
    l.SetMasterSource(&TranHead.ds);
    l.SetMasterFields(QStringLiteral("TRAN_CODE;TRAN_NO"));
    l.SetPacketRecords(0);
    l.BeforeInsert = [this](DataSet &ds) { cdsTranDetBeforeInsert(ds); };
    l.OnNewRecord = [this](DataSet &ds) { cdsTranDetNewRecord(ds); };
    l.BeforeEdit = [this](DataSet &ds) { cdsTranDetBeforeEdit(ds); };
    l.AfterEdit = [this](DataSet &ds) { cdsTranDetAfterEdit(ds); };
    l.BeforePost = [this](DataSet &ds) { cdsTranDetBeforePost(ds); };
    l.AfterPost = [this](DataSet &ds) { cdsTranDetAfterPost(ds); };
    l.BeforeDelete = [this](DataSet &ds) { cdsTranDetBeforeDelete(ds); };
    l.AfterDelete = [this](DataSet &ds) { cdsTranDetAfterDelete(ds); };
    l.OnCalcFields = [this](DataSet &ds) { cdsTranDetCalcFields(ds); };
    l.OnReconcileError = h.OnReconcileError;
    declare(l, "AC_CODE").OnValidate = [this](Field &f) { cdsTranDetAC_CODEValidate(f); };
    Field &fc = declare(l, "FC_AMOUNT");
    fc.OnValidate = [this](Field &f) { cdsTranDetFC_AMOUNTValidate(f); };
    fc.OnChange = [this](Field &f) { AccountsModule().LineDiscountFromPercent(f, cdsTranHead); };
    declareCurrencyCalc(l, "NET_AMOUNT");
    l.AddCalcField(QStringLiteral("ALLOCATE"), FieldType::String, 3);
    l.AddLookupField(QStringLiteral("ACNAME"), FieldType::String, 100, &AccountsModule().cdsAcmasterL,
                     QStringLiteral("AC_CODE"), QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME"));

    // The same two recalculations also run after a line is posted or deleted and at the end of
    // DirectImportJvLines. A further total that depends on the lines has to be added in those
    // places too.
    lineTotals_.Follow(TranDet.ds, h,
                       [this] {
                           RecalcJvTotals();
                           RecalcJvSideTotals();
                       },
                       {QStringLiteral("FC_AMOUNT"), QStringLiteral("DR_CR"), QStringLiteral("TAX_CODE"),
                        QStringLiteral("DISC_PERC"), QStringLiteral("DISC_FC_AMOUNT")});

    DataSet &n = cdsAddlNarr;
    n.SetMasterSource(&TranHead.ds);
    n.SetMasterFields(QStringLiteral("TRAN_CODE;TRAN_NO"));
    n.SetPacketRecords(0);
    // The narrations have no rights or period checks of their own. Putting the header into edit
    // runs cdsTranHeadBeforeEdit, so a voucher that refuses editing refuses a change of its
    // narrations as well; the two assignments below give edit and delete the same rule.
    n.BeforeInsert = [this](DataSet &) {
        if (cdsTranHead.Active())
            ensureEditing(cdsTranHead);
    };
    n.BeforeEdit = n.BeforeInsert;
    n.BeforeDelete = n.BeforeInsert;
    n.OnReconcileError = h.OnReconcileError;

    fdqTranCtrl.SetReadOnly(true);
}

TJvData::~TJvData() {
    // The dependent datasets close before their header. Each Close has its own try because an
    // exception leaving a destructor ends the program, and one failed Close must not keep the
    // others open.
    for (DataSet *ds : {&cdsAddlNarr, &cdsTranDet, &cdsTranHead, &fdqTranCtrl}) {
        try {
            ds->Close();
        } catch (...) {
        }
    }
}

// ---- opening -------------------------------------------------------------------------------------------

void TJvData::openHeader(const QString &condition, const QVariantHash &params) {
    // Every way of opening a voucher ends here. The datasets close from the narrations up to the
    // header and open in the reverse order, since the lines and narrations take their key from the
    // header row.
    const QString year = QString::number(AccountsModule().AC_ActiveFinYrCode());
    for (DataSet *ds : {&cdsAddlNarr, &cdsTranDet, &cdsTranHead}) ds->Close();
    // The year is put into the condition beforehand because the two-argument arg() fills %1 and %2
    // in one pass and does not look inside the text it has just inserted. Without the replace, the
    // %1 within kLastNo and kFirstNo would reach the database as it stands.
    TranHead.sds.SetSQL(kHeader.arg(year, QString(condition).replace(QStringLiteral("%1"), year)));
    TranHead.sds.SetParam(QStringLiteral("TRAN_CODE"), ATranCode);
    for (auto it = params.begin(); it != params.end(); ++it) TranHead.sds.SetParam(it.key(), it.value());
    ControlsOff off(cdsTranHead);
    cdsTranHead.Open();
    cdsTranDet.Open();
    cdsAddlNarr.Open();
    // A stored voucher shows its debit and credit totals too: worked out from its lines now open, and
    // the header's row read again so that it carries them.
    sideTotals_ = {};
    // While this flag is on, cdsTranHeadCalcFields fills the debit and credit totals from
    // sideTotals_. It goes on only after the sums are ready and just before the Refresh that
    // calculates the row again, and only for journal codes; new records and edits turn it off.
    storedTotals_ = false;
    if (!cdsTranHead.IsEmpty() && isJournalCode(F(cdsTranHead, "TRAN_CODE").AsInteger())) {
        AccountsModule().GetCrDrTotal(F(cdsTranDet, "FC_AMOUNT"), F(cdsTranDet, "DR_CR"), sideTotals_.first,
                                      sideTotals_.second);
        storedTotals_ = true;
        cdsTranHead.Refresh();
    }
    // An empty result has no currency of its own, so the base currency decides the decimals.
    const QString currency =
        cdsTranHead.IsEmpty() ? AccountsModule().AC_BaseCurrency() : S(cdsTranHead, "CURRENCY_CODE");
    AccountsModule().SetDecimal(currency);
    AfterOpenVoucher();
}

void TJvData::OpenTranHead(qint32 VchNo, qint16 TranCode) {
    // The code must be stored before openHeader runs, which binds ATranCode as the query's
    // TRAN_CODE.
    ATranCode = TranCode;
    openHeader(QStringLiteral("VOUCHER_NO = :VOUCHER_NO"), {{QStringLiteral("VOUCHER_NO"), VchNo}});
}

void TJvData::OpenLastJv() {
    // Works on the code already in ATranCode and the active financial year; the same holds for
    // OpenFirstJv and OpenJvByNo.
    openHeader(kLastNo, {});
}

void TJvData::OpenFirstJv() {
    openHeader(kFirstNo, {});
}

void TJvData::OpenJvByNo(qint32 n) {
    OpenTranHead(n, ATranCode);
}

void TJvData::OpenJvFromMode(qint16 code, qint32 n) {
    ATranCode = code;
    // Number 0 asks for the last voucher of the code, not for a voucher numbered 0.
    if (n == 0)
        OpenLastJv();
    else
        OpenTranHead(n, code);
    AccountsModule().AcmasterL.Reopen();
}

void TJvData::OpenJvTranCtrl(qint16 code) {
    // The row read here supplies the defaults of new records: DEF_HEADER_ACCODE for the header
    // account and DR_CR_H for the sides. It has to be opened again when the code changes, or new
    // vouchers start with the defaults of the former code.
    fdqTranCtrl.Close();
    TranCtrl.sds.SetParam(QStringLiteral("C"), code);
    fdqTranCtrl.Open();
}

QString TJvData::controlText(const char *field) const {
    // The cast is there only because the field helpers take a non-const DataSet; nothing is
    // written. A closed or empty control table gives an empty string, which callers treat as no
    // default.
    DataSet &c = const_cast<DataSet &>(fdqTranCtrl);
    if (!c.Active() || c.IsEmpty())
        return {};
    return S(c, field);
}

bool TJvData::HasVoucher() const {
    return cdsTranHead.Active() && !cdsTranHead.IsEmpty();
}

bool TJvData::IsCancelled() const {
    return HasVoucher() && S(const_cast<DataSet &>(cdsTranHead), "TRAN_STATUS") == QLatin1String("C");
}

bool TJvData::MayChange() const {
    // Codes 5 and 7 may be changed by every user, the other codes only by the user DBA. The answer
    // depends on ATranCode alone, not on the state of the open voucher.
    return ATranCode == 5 || ATranCode == 7 || CurrentUserID == QLatin1String("DBA");
}

qint32 TJvData::PriorVoucherNo() const {
    // 0 tells the caller that no voucher is open to count from. The open voucher's number is the
    // starting point, within the same ATranCode.
    if (!HasVoucher())
        return 0;
    return AccountsModule().PriorVoucher(ATranCode,
                                         F(const_cast<DataSet &>(cdsTranHead), "VOUCHER_NO").AsInteger(),
                                         QStringLiteral("TRANHEAD"), QStringLiteral("VOUCHER_NO"));
}

qint32 TJvData::NextVoucherNo() const {
    if (!HasVoucher())
        return 0;
    return AccountsModule().NextVoucher(ATranCode,
                                        F(const_cast<DataSet &>(cdsTranHead), "VOUCHER_NO").AsInteger(),
                                        QStringLiteral("TRANHEAD"), QStringLiteral("VOUCHER_NO"));
}

qint16 TJvData::VoucherDecimals() const {
    DataSet &h = const_cast<DataSet &>(cdsTranHead);
    // The IsEditing test lets a header still being entered answer with its own currency even where
    // HasVoucher says no. Otherwise the base currency's decimals are used.
    return AccountsModule().GetDecimal(HasVoucher() || h.IsEditing() ? S(h, "CURRENCY_CODE")
                                                                     : AccountsModule().AC_BaseCurrency());
}

// ---- header rules ----------------------------------------------------------------------------------------

void TJvData::cdsTranHeadBeforeInsert(DataSet &) {
    if (ATranCode == 19)
        throw EMvException(QStringLiteral(
            "Not allowed to create a new System Journal\nThis transaction is only used by the system"));
    if (!CanAdd)
        throw UMAccessError(NewAccessDeniedMessage);
    AccountsModule().SetPrevHAcCode(QString());
}

void TJvData::cdsTranHeadNewRecord(DataSet &ds) {
    // First: every field written below works the calculated fields out again, which would give the new
    // row the totals of the voucher shown before it.
    storedTotals_ = false;
    TdmAccounts &m = AccountsModule();
    // The general stamp comes first and the values below are written after it, so where both set
    // the same field the one given here stays.
    m.stampNewVoucher(ds, ATranCode, m.newVoucherDate());
    F(ds, "TRAN_DATE").SetAsDateTime(QDateTime::currentDateTime());
    for (const char *name : {"DISC_AMOUNT", "DISC_FC_AMOUNT", "AMOUNT", "FC_AMOUNT"})
        F(ds, name).SetAsCurrency(0);
    F(ds, "DISC_PERC").SetAsFloat(0);
    // SaveJv refuses an empty AC_CODE. A journal has no header account, so it carries the
    // placeholder "0"; other codes take the control row's default account, or stay blank until the
    // user enters one.
    if (isJournalCode(ATranCode)) {
        F(ds, "AC_CODE").SetAsString(QStringLiteral("0"));
    } else if (const QString account = controlText("DEF_HEADER_ACCODE"); !account.trimmed().isEmpty()) {
        F(ds, "AC_CODE").SetAsString(account.trimmed());
    }
    F(ds, "TRAN_TYPE").SetAsString(QStringLiteral("N"));
    F(ds, "CURRENCY_CODE").SetAsString(m.AC_BaseCurrency());
    F(ds, "CONV_RATE").SetAsFloat(1);
    F(ds, "TRAN_STATUS").SetAsString(QStringLiteral("A"));
    F(ds, "USER_ID").SetAsString(CurrentUserID);
    // The header takes the control row's side, D when there is none. cdsTranDetNewRecord gives
    // lines the opposite: a header side of D makes new lines start at C, and a header side of C
    // makes them start at D.
    F(ds, "DR_CR")
        .SetAsString(controlText("DR_CR_H").isEmpty() ? QStringLiteral("D") : controlText("DR_CR_H"));
    F(ds, "VERIFIED").SetAsString(QStringLiteral("N"));
    F(ds, "RECONCILED").SetAsString(QStringLiteral("N"));
    F(ds, "MODULECODE").SetAsString(QStringLiteral("A"));
    F(ds, "TAX_INCLUSIVE").SetAsString(IsTaxEnabled ? QStringLiteral("Y") : QStringLiteral("N"));
    F(ds, "JVDRTOTAL").SetAsCurrency(Currency());
    F(ds, "JVCRTOTAL").SetAsCurrency(Currency());
    // The state before the edit for the save log: a new voucher had no account and no amounts. The
    // rate starts at 1 like CONV_RATE above, so a user who types 3.75 makes cdsTranHeadBeforePost
    // see a changed rate and rebase the lines.
    EditStart = {QString(), F(ds, "VOUCHER_DATE").AsDateTime(), 0, 0};
    rateAtEditStart_ = 1;
}

void TJvData::cdsTranHeadBeforeEdit(DataSet &ds) {
    storedTotals_ = false;  // the row keeps the totals it shows; the line rules keep them from here on
    TdmAccounts &m = AccountsModule();
    // A row not yet saved has the update status Inserted, so a user who may add but not edit can
    // still go back into the voucher being entered.
    if (!CanEdit && ds.GetUpdateStatus() != UpdateStatus::Inserted)
        throw UMAccessError(EditAccessDeniedMessage);
    m.CheckVoucherPeriodOpen(ds);
    const QString module = S(ds, "MODULECODE");
    // For code 19 an empty MODULECODE marks a voucher made by the system.
    // refuseCancelOfPayrollVoucher reads the same mark, though it makes no exception for DBA.
    if (F(ds, "TRAN_CODE").AsInteger() == 19 && CurrentUserID != QLatin1String("DBA") && module.isEmpty())
        throw EMvException(QStringLiteral("Cannot edit!, This is a system generated transaction"));
    refuseEditOfForeignVoucher(ds);
    m.SetPrevHAcCode(S(ds, "AC_CODE"));
    // Taken after the refusals above, so an edit that is turned down leaves the earlier values in
    // place. SaveJv hands them to the log as the state before the change.
    EditStart = {S(ds, "AC_CODE"), F(ds, "VOUCHER_DATE").AsDateTime(), C(ds, "AMOUNT"), C(ds, "FC_AMOUNT")};
    // A balanced journal's header amounts are 0 and say nothing about what it moved. The account
    // is dropped and the debit totals are used instead, in the same form SaveJv gives the new
    // state, so the two can be compared.
    if (isJournalCode(F(ds, "TRAN_CODE").AsInteger())) {
        EditStart.acCode.clear();
        journalDebitTotals(EditStart.amount, EditStart.fcAmount);
    }
    rateAtEditStart_ = F(ds, "CONV_RATE").AsFloat();
}

void TJvData::cdsTranHeadBeforePost(DataSet &ds) {
    TdmAccounts &m = AccountsModule();
    // Checked before anything is stamped or recalculated, so a closed period leaves the row as the
    // user entered it.
    if (m.IsPeriodClosed(F(ds, "VOUCHER_DATE").AsDate()))
        throw EMvException(PeriodClosedMessage);
    m.StampVoucherPost(ds);
    const double rate = F(ds, "CONV_RATE").AsFloat();
    // Every line's base amounts follow a new rate.
    if (rate != rateAtEditStart_ && cdsTranDet.Active() && !cdsTranDet.IsEmpty()) {
        m.RebaseVoucherLines(ds, cdsTranDet, false, true);
        rateAtEditStart_ = rate;
    }
    RecalcJvTotals();
}

void TJvData::cdsTranHeadCalcFields(DataSet &ds) {
    TdmAccounts &m = AccountsModule();
    const qint16 d = m.GetDecimal(S(ds, "CURRENCY_CODE"));
    const Currency fc = C(ds, "FC_AMOUNT");
    const Currency disc = C(ds, "DISC_FC_AMOUNT");
    // Both parts are rounded to the voucher currency's decimals before subtracting. With 2
    // decimals, 100.00 less a discount of 10.00 gives a TOTALFC of 90.00; at a rate of 3.67 TOTAL
    // becomes 330.30, rounded to the base currency's decimals. A voucher in the base currency
    // skips the rate.
    const Currency totalFc = roundC(fc, d) - roundC(disc, d);
    F(ds, "TOTALFC").SetAsCurrency(totalFc);
    F(ds, "NETFC").SetAsCurrency(fc - disc);
    if (S(ds, "CURRENCY_CODE") != m.AC_BaseCurrency())
        F(ds, "TOTAL")
            .SetAsCurrency(roundC(mulC(totalFc, F(ds, "CONV_RATE").AsFloat()), m.AC_BaseCurrencyDecimals()));
    else
        F(ds, "TOTAL").SetAsCurrency(fc - disc);
    setSideFields(ds);
    if (storedTotals_ && isJournalCode(F(ds, "TRAN_CODE").AsInteger())) {  // entry sets them itself
        F(ds, "JVDRTOTAL").SetAsCurrency(sideTotals_.first);
        F(ds, "JVCRTOTAL").SetAsCurrency(sideTotals_.second);
    }
    // The balance's own side: where the lines are heavier (DR_CR holds the side that would balance them).
    const QString need = S(ds, "DR_CR");
    // When the debit lines are heavier DR_CR holds C, the side still needed, and this field shows
    // D. A zero balance belongs to neither side, so the field stays blank.
    F(ds, "BALANCE_DRCR")
        .SetAsString(fc == Currency()             ? QString()
                     : need == QLatin1String("C") ? QStringLiteral("D")
                                                  : QStringLiteral("C"));
}

void TJvData::cdsTranHeadReconcileError(DataSet &ds, const ReconcileError &e, UpdateKind k,
                                        ReconcileAction &a) {
    AccountsModule().cdsACRaiseErrorMessage(ds, e, k, a);
}

void TJvData::cdsTranHeadVOUCHER_DATEValidate(Field &Sender) {
    AccountsModule().ValidateVoucherDate(Sender, VoucherDateOfJournal);
    // the lines' bank statements of the new date must be open too
    AccountsModule().CheckVoucherBankMonths(Sender.Owner(), cdsTranDet, Sender.AsDate());
}

void TJvData::cdsTranHeadFC_AMOUNTValidate(Field &Sender) {
    DataSet &h = Sender.Owner();
    const qint32 code = F(h, "TRAN_CODE").AsInteger();
    // Only the codes with a net amount are checked against allocations. RecalcJvTotals writes this
    // field too, so a change to the lines also passes through this check and can be refused by it.
    if (!hasNetAmount(code))
        return;
    if (!AccountsModule().ValidToEditTrans(code, F(h, "TRAN_NO").AsInteger(), Sender.AsCurrency()))
        throw EMvException(QStringLiteral("Cannot Accept this amount.\rSome amount is allocated."));
    // A voucher of no amount cannot carry a discount, so amount and percentage go together.
    if (Sender.AsCurrency() == Currency()) {
        F(h, "DISC_FC_AMOUNT").SetAsCurrency(0);
        F(h, "DISC_PERC").SetAsFloat(0);
    }
}

// ---- line rules ------------------------------------------------------------------------------------------

void TJvData::cdsTranDetBeforeInsert(DataSet &ds) {
    TdmAccounts &m = AccountsModule();
    if (!CanAdd)
        throw UMAccessError(NewAccessDeniedMessage);
    // The header goes into edit before the line exists, so a closed period or a missing edit right
    // stops the insert with nothing added.
    ensureEditing(cdsTranHead);
    if (!ds.IsEmpty()) {
        // what the new line may repeat of the line in focus
        m.PrevNarration = S(ds, "NARRATION");
        m.PrevChequeNo = S(ds, "CHEQUE_NO");
        m.PrevCheqDate = F(ds, "CHEQUE_DATE").AsDateTime();
        m.PrevBank = S(ds, "BANK");
    }
    // Works out the next serial number and leaves it in VarTranDetSNo, where cdsTranDetNewRecord
    // picks it up. Code that suspends this event has to number its lines itself, as
    // DirectImportJvLines does.
    m.SetTranDetSNo(ds);
    m.SetPrevDAcCode(QString());
    // A new line has no earlier account; a value left from the line edited before would reach
    // ValidateLineAccount as if it were this line's.
    lineAccountAtEdit_.clear();
}

void TJvData::cdsTranDetNewRecord(DataSet &ds) {
    TdmAccounts &m = AccountsModule();
    DataSet &h = cdsTranHead;
    F(ds, "SERIAL_NO").SetAsInteger(m.VarTranDetSNo);
    for (const char *name : {"AMOUNT", "FC_AMOUNT"}) F(ds, name).SetAsCurrency(0);
    F(ds, "DISC_PERC").SetAsFloat(0);
    for (const char *name : {"DISC_AMOUNT", "DISC_FC_AMOUNT"}) F(ds, name).SetAsCurrency(0);
    F(ds, "RECONCILED").SetAsString(QStringLiteral("N"));
    F(ds, "BANK").SetAsString(m.BankAbbrev);
    F(ds, "TRAN_TYPE_ID").SetAsInteger(0);
    F(ds, "DR_CR")
        .SetAsString(controlText("DR_CR_H") == QLatin1String("D") ? QStringLiteral("C")
                                                                  : QStringLiteral("D"));
    // A line starts in the header's department when there is one; the user may still change it.
    if (h.Active() && !emptyText(F(h, "DEPTCODE")))
        F(ds, "DEPTCODE").SetValue(F(h, "DEPTCODE").Value());
    // A header discount was given on the former set of lines, so it is dropped when a line is
    // added. Changing a line's amount and deleting a line drop it too, and the user enters it
    // again once the lines are final.
    if (h.IsEditing()) {
        F(h, "DISC_FC_AMOUNT").SetAsCurrency(0);
        F(h, "DISC_PERC").SetAsFloat(0);
    }
}

void TJvData::cdsTranDetBeforeEdit(DataSet &ds) {
    TdmAccounts &m = AccountsModule();
    const QString account = S(ds, "AC_CODE");
    // Tested first, so a refused edit leaves the remembered values and the header untouched. The
    // check concerns this one line, by its serial number, and only accounts for which
    // CheckBillwiseAlloc answers yes.
    if (!account.isEmpty() && m.CheckBillwiseAlloc(account) &&
        !m.ValidToEditTrans(F(ds, "TRAN_CODE").AsInteger(), F(ds, "TRAN_NO").AsInteger(),
                            qint32(F(ds, "SERIAL_NO").AsInteger())))
        throw EMvException(QStringLiteral("Cannot Edit this transaction.\rSome amount is allocated."));
    m.SetTrandetAcCode(account);
    m.SetPrevDAcCode(account);
    lineAccountAtEdit_ = account;
    // The line's net amount and side before the edit, kept in the shared module for rules that
    // need to take the old amount out again. An FC_AMOUNT of 100 with a discount of 10 is kept as
    // 90.
    m.PrevTranDetNet = C(ds, "FC_AMOUNT") - C(ds, "DISC_FC_AMOUNT");
    m.PrevTranDetDrCr = S(ds, "DR_CR");
    ensureEditing(cdsTranHead);
}

void TJvData::cdsTranDetAfterEdit(DataSet &ds) {
    Amount = C(ds, "AMOUNT");
    FcAmount = C(ds, "FC_AMOUNT");
    DiscAmt = C(ds, "DISC_AMOUNT");
    DiscFcAmt = C(ds, "DISC_FC_AMOUNT");
}

void TJvData::cdsTranDetBeforePost(DataSet &ds) {
    TdmAccounts &m = AccountsModule();
    DataSet &h = cdsTranHead;
    TdmAccounts::RequireLineAccount(ds);
    // A cheque takes effect on its own date. Without a valid cheque date EFFECT_DATE keeps the
    // value it has.
    if (const QDateTime cheque = F(ds, "CHEQUE_DATE").AsDateTime(); cheque.isValid())
        F(ds, "EFFECT_DATE").SetAsDateTime(cheque);
    const bool foreign = h.Active() && S(h, "CURRENCY_CODE") != m.AC_BaseCurrency();
    // Runs on every post, so AMOUNT follows whatever was typed in FC_AMOUNT. A voucher in the base
    // currency passes a rate of 1, whatever CONV_RATE holds.
    setLineBaseAmounts(ds, foreign, foreign ? F(h, "CONV_RATE").AsFloat() : 1.0, m.AC_BaseCurrencyDecimals());
    m.CheckLineDepartment(ds);
    // a line changed on a bank whose statement of the voucher's date is closed (its amount or side)
    if (h.Active())
        m.checkBankMonthOpen(S(ds, "AC_CODE"), F(h, "VOUCHER_DATE").AsDate());
}

void TJvData::cdsTranDetAfterPost(DataSet &) {
    RecalcJvTotals();
    RecalcJvSideTotals();
}

void TJvData::cdsTranDetBeforeDelete(DataSet &ds) {
    TdmAccounts &m = AccountsModule();
    const QString account = S(ds, "AC_CODE");
    m.SetTrandetAcCode(account);
    // A line added in this session and not yet saved may be removed without the delete right.
    if (!CanDelete && ds.GetUpdateStatus() != UpdateStatus::Inserted)
        throw UMAccessError(DeleteAccessDeniedMessage);
    ensureEditing(cdsTranHead);
    if (!account.isEmpty() && m.CheckBillwiseAlloc(account) &&
        !m.ValidToEditTrans(F(ds, "TRAN_CODE").AsInteger(), F(ds, "TRAN_NO").AsInteger(),
                            qint32(F(ds, "SERIAL_NO").AsInteger())))
        throw EMvException(kCancelAllocated);
}

void TJvData::cdsTranDetAfterDelete(DataSet &) {
    DataSet &h = cdsTranHead;
    ensureEditing(h);
    // Cleared before the totals because RecalcJvTotals reads DISC_FC_AMOUNT to work out the
    // percentage and then the base amounts; in the other order they would still contain the old
    // discount.
    F(h, "DISC_FC_AMOUNT").SetAsCurrency(0);
    F(h, "DISC_PERC").SetAsFloat(0);
    RecalcJvTotals();
    RecalcJvSideTotals();
}

void TJvData::cdsTranDetCalcFields(DataSet &ds) {
    F(ds, "ALLOCATE").SetAsString(QStringLiteral("..."));
    DataSet &h = cdsTranHead;
    // Codes without a net amount leave NET_AMOUNT unset. For the others the net is rounded to the
    // voucher currency's decimals, and RecalcJvTotals adds up these rounded values for the codes
    // of isNetTotalCode.
    if (!h.Active() || h.IsEmpty() || !hasNetAmount(F(h, "TRAN_CODE").AsInteger()))
        return;
    const qint16 d = AccountsModule().GetDecimal(S(h, "CURRENCY_CODE"));
    F(ds, "NET_AMOUNT").SetAsCurrency(roundC(C(ds, "FC_AMOUNT") - C(ds, "DISC_FC_AMOUNT"), d));
}

void TJvData::cdsTranDetAC_CODEValidate(Field &Sender) {
    TdmAccounts &m = AccountsModule();
    DataSet &l = Sender.Owner();
    const QString account = Sender.AsString();
    m.ValidateLineAccount(Sender, cdsTranHead, lineAccountAtEdit_);
    // The account's default tax code fills only a blank field, so a code chosen earlier survives a
    // change of account. This comes after ValidateLineAccount, so a refused account changes
    // nothing.
    if (emptyText(F(l, "TAX_CODE"))) {
        QString taxCode;
        DbTransaction tr(AcctDataConnection(), DbTransactionOptions{DbIsolation::ReadCommitted, true});
        GetDefaultTaxCode(tr, account, taxCode);
        if (!taxCode.isEmpty())
            F(l, "TAX_CODE").SetAsString(taxCode);
    }
}

void TJvData::cdsTranDetFC_AMOUNTValidate(Field &Sender) {
    DataSet &h = cdsTranHead;
    AccountsModule().ValidateLineAmount(Sender, h);
    if (h.IsEditing()) {
        F(h, "DISC_PERC").SetAsFloat(0);
        F(h, "DISC_FC_AMOUNT").SetAsCurrency(0);
    }
}

// ---- totals ----------------------------------------------------------------------------------------------

void TJvData::RecalcJvTotals() {
    // The header must already be in edit or insert state, because nothing here puts it there; the
    // line events and the imports call ensureEditing beforehand. The steps depend on each other:
    // amount from the lines, percentage from amount and discount, base amounts last.
    DataSet &h = cdsTranHead;
    if (!h.Active())
        return;
    const int code = F(h, "TRAN_CODE").AsInteger();
    F(h, "FC_AMOUNT")
        .SetAsCurrency(AccountsModule().NetOfLines(
            h, cdsTranDet,
            [code](DataSet &l) -> std::optional<Currency> {
                if (isFcTotalCode(code))
                    return C(l, "FC_AMOUNT");
                if (isNetTotalCode(code))
                    return C(l, "NET_AMOUNT");
                return std::nullopt;
            },
            VoucherDecimals()));
    const double fc = C(h, "FC_AMOUNT").toDouble();
    // The discount amount leads and the percentage is derived from it: 25 on 200 gives 12.5. A
    // total of 0.0001 or less, negative ones included, gives 0 and so avoids dividing by nothing.
    F(h, "DISC_PERC").SetAsFloat(fc <= 0.0001 ? 0.0 : C(h, "DISC_FC_AMOUNT").toDouble() / fc * 100);
    RecalcJvBaseAmounts();
}

void TJvData::RecalcJvBaseAmounts() {
    AccountsModule().SetVoucherBaseAmounts(cdsTranHead);
}

void TJvData::RecalcJvSideTotals() {
    DataSet &h = cdsTranHead;
    // Does nothing for codes that are not journals. Unlike RecalcJvTotals it puts the header into
    // edit itself, after the sums are taken.
    if (!h.Active() || !isJournalCode(F(h, "TRAN_CODE").AsInteger()) || !cdsTranDet.Active())
        return;
    Currency dr, cr;
    // The debit total comes first and the credit total second, the reverse of what the method's
    // name suggests. The sums are of FC_AMOUNT, so they are in the voucher's currency.
    AccountsModule().GetCrDrTotal(F(cdsTranDet, "FC_AMOUNT"), F(cdsTranDet, "DR_CR"), dr, cr);
    ensureEditing(h);
    F(h, "JVDRTOTAL").SetAsCurrency(dr);
    F(h, "JVCRTOTAL").SetAsCurrency(cr);
}

// ---- commands --------------------------------------------------------------------------------------------

void TJvData::refuseCancelOfPayrollVoucher() {
    DataSet &h = cdsTranHead;
    // Concerns only system vouchers: code 19 with a blank MODULECODE. The checks run from pay run
    // to loan to reference "P"; the last one stands at the end because a loan's payout may carry
    // that reference as well and should get the message that points to the Loans screen.
    if (F(h, "TRAN_CODE").AsInteger() != 19 || !S(h, "MODULECODE").trimmed().isEmpty())
        return;
    const QVariantHash key{{QStringLiteral("Y"), F(h, "FIN_YR_CODE").AsInteger()},
                           {QStringLiteral("V"), F(h, "VOUCHER_NO").AsInteger()}};
    const QVariantList month = QueryRow(AcctDataConnection(), kPayRunMonth, key);
    // A row means the voucher number belongs to a pay run. Its first column gives the month named
    // in the message, its second whether that month is closed, which decides whether the user is
    // sent to Clear Payroll or refused outright.
    if (!month.isEmpty()) {
        const QString name =
            FormatDateTime(QStringLiteral("mmmm yyyy"), QDateTime(month.at(0).toDate(), QTime(0, 0)));
        if (month.at(1).toInt() == 1)
            throw EMvException(
                QStringLiteral("This voucher is the pay run of %1, whose payroll is posted and "
                               "the month closed: it is not cancelled from the journal.")
                    .arg(name));
        throw EMvException(
            QStringLiteral("This voucher is the pay run of %1: take it back with Clear Payroll "
                           "on the Salary Process screen.")
                .arg(name));
    }
    if (QueryValue(AcctDataConnection(), kLoanPayout, key).toInt() > 0)
        throw EMvException(
            QStringLiteral("This voucher pays out an employee's loan: cancel the loan on the Loans screen."));
    if (S(h, "REF_DOC_NO") == QLatin1String("P"))
        throw EMvException(
            QStringLiteral("This voucher is a payroll posting: the month it paid stays closed "
                           "and its employees posted, so it is not cancelled from the "
                           "journal."));
}

void TJvData::CancelJv() {
    // Throws before CancelVoucher has touched any row.
    refuseCancelOfPayrollVoucher();
    AccountsModule().CancelVoucher(cdsTranHead, cdsTranDet);
}

void TJvData::SaveJv() {
    TdmAccounts &m = AccountsModule();
    DataSet &h = cdsTranHead;
    DataSet &l = cdsTranDet;
    // The order of the checks matters: account and date first, then the pending line is settled,
    // and only then are the journal's totals read, so a line still being typed is counted.
    if (emptyText(F(h, "AC_CODE")))
        throw EMvException(QStringLiteral("You should enter A/c code."));
    if (!m.GetPeriod(F(h, "VOUCHER_DATE").AsDate()))
        throw EMvException(QStringLiteral("Date is outside the active financial year"));
    SettlePendingLine(l);
    if (isJournalCode(ATranCode)) {
        Currency dr, cr;
        if (l.Active())
            m.GetCrDrTotal(F(l, "FC_AMOUNT"), F(l, "DR_CR"), dr, cr);
        // The header's base amount may be off by the smallest step of Currency, but debits and
        // credits in the voucher's currency must agree exactly. The lines are then checked for
        // amounts: one is refused only when both FC_AMOUNT and AMOUNT are 0.
        if (C(h, "AMOUNT") > Currency::fromScaled(1) || dr != cr) {
            Tell(kDebitCreditMismatch, mtInformation);
            // The user has already seen the message, so the exception only stops the save and
            // carries no text of its own.
            throw SilentAbort();
        }
        // A line of no amount moves nothing, and a journal that holds one is not what was meant. A foreign
        // journal's rounding line has a base amount only.
        if (l.Active())
            for (int i = 1; i <= l.RecordCount(); ++i)
                if (Currency::fromDouble(l.ValueAt(i, F(l, "FC_AMOUNT")).toDouble()) == Currency() &&
                    Currency::fromDouble(l.ValueAt(i, F(l, "AMOUNT")).toDouble()) == Currency())
                    throw EMvException(
                        QStringLiteral("Line %1 has no amount: type its amount or delete the line.").arg(i));
    }
    TVoucherSaveRequest request;
    request.header = &h;
    request.details = {&l, &cdsAddlNarr};
    request.entryLines = &l;
    request.remarks = MenuCaption;
    // A callback, so the entry is built from the datasets as they stand when SaveVoucher asks for
    // it. EditStart adds the state from before the edit.
    request.logEntry = [this](bool isNew) {
        TVoucherLogEntry e = JournalLogEntry(cdsTranHead, isNew, EditStart, QStringLiteral("TOTALFC"));
        // A balanced journal's header holds 0 and the placeholder account "0": the log names what
        // the voucher moved, its debit totals, and no account.
        if (isJournalCode(ATranCode)) {
            e.acCode.clear();
            journalDebitTotals(e.itemTotal, e.netAmount);
        }
        return e;
    };
    const TVoucherSaveResult saved = SaveVoucher(request);
    if (!saved.saved())
        throw SilentAbort();
    // Opens the voucher by the number the save returned, so the screen shows the stored rows and
    // the next edit starts from fresh values.
    OpenJvByNo(saved.voucherNo);
}

void TJvData::journalDebitTotals(Currency &base, Currency &foreign) {
    // Both results are zero when the lines are closed. The debit side alone is enough because a
    // balanced journal has the same amount on the credit side; base comes from AMOUNT, foreign
    // from FC_AMOUNT.
    base = foreign = Currency();
    if (!cdsTranDet.Active())
        return;
    Currency dr, cr;
    AccountsModule().GetCrDrTotal(F(cdsTranDet, "AMOUNT"), F(cdsTranDet, "DR_CR"), dr, cr);
    base = dr;
    AccountsModule().GetCrDrTotal(F(cdsTranDet, "FC_AMOUNT"), F(cdsTranDet, "DR_CR"), dr, cr);
    foreign = dr;
}

void TJvData::DuplicateJvLine(const QString &job) {
    DataSet &l = cdsTranDet;
    if (!l.Active() || l.IsEmpty())
        return;
    // Settles a line still in edit, so the copy takes its final values. They are gathered before
    // Append, which moves the cursor to the new row.
    l.CheckBrowseMode();
    QVariantHash copy;
    // AMOUNT and the serial number are left out on purpose: cdsTranDetBeforePost works out the
    // first and the insert rules give the second. Discounts are not copied either, so the new line
    // starts without one.
    for (const char *name : {"AC_CODE", "NARRATION", "CHEQUE_NO", "CHEQUE_DATE", "BANK", "DEPTCODE", "JOB_NO",
                             "FC_AMOUNT", "DR_CR"})
        copy.insert(QLatin1String(name), F(l, name).Value());
    if (!job.isEmpty())
        copy.insert(QStringLiteral("JOB_NO"), job);
    l.Append();
    try {
        // A QVariantHash has no fixed order, so a field added to the list above must not depend on
        // another one being set before it.
        for (auto it = copy.begin(); it != copy.end(); ++it) l.FieldByName(it.key()).SetValue(it.value());
        l.Post();
    } catch (...) {
        // Without the Cancel a refused copy would stay behind as a half-filled line in insert
        // state. The exception goes on to the caller.
        if (l.IsEditing())
            l.Cancel();
        throw;
    }
}

void TJvData::DuplicateJvLineForJobs(const QString &department, const QString &job) {
    QStringList jobs;
    {
        // The job numbers are read to the end within this block, so the transaction is over before
        // the first line is added and its rules start their own queries.
        DbTransaction tr(AcctDataConnection(), DbTransactionOptions{DbIsolation::ReadCommitted, true});
        DbStatement st(tr, kOpenJobs);
        st.setParam(QStringLiteral("D"), department);
        st.setParam(QStringLiteral("J"), job);
        st.execute();
        while (st.next()) jobs << st.value(0).toString();
    }
    DataSet &l = cdsTranDet;
    // Each copy moves the cursor to the new line. Returning to the bookmark makes every copy come
    // from the line the user chose. If one copy is refused the loop stops, and the lines added
    // before it stay.
    const Bookmark source = l.GetBookmark();
    for (const QString &j : jobs) {
        l.GotoBookmark(source);
        DuplicateJvLine(j);
    }
}

void TJvData::CopyNarration(bool onlyEmpty) {
    DataSet &l = cdsTranDet;
    // A line in edit is accepted even while the dataset still counts as empty, so the narration
    // can be copied into the very first line as it is typed.
    if (!l.Active() || (!l.IsEditing() && l.IsEmpty()))
        return;
    if (onlyEmpty && !emptyText(F(l, "NARRATION")))
        return;
    ensureEditing(l);
    F(l, "NARRATION").SetAsString(S(cdsTranHead, "NARRATION"));
}

// ---- spreadsheet exchange --------------------------------------------------------------------------------

void TJvData::FillExportTable() {
    // The table is shared in the accounts module and rebuilt on every call. It is created before
    // the lines are looked at, so closed lines still give an empty table with the right columns.
    // ImportJvLines reads the same column names, except ACNAME.
    DataSet &mem = AccountsModule().MemTable;
    mem.Close();
    mem.ClearFields();
    const auto field = [&mem](const char *name, FieldType type, int size) {
        FieldDef d;
        d.name = QLatin1String(name);
        d.type = type;
        d.size = size;
        mem.FieldDefs() << d;
    };
    field("AC_CODE", FieldType::String, 8);
    field("ACNAME", FieldType::String, 100);
    field("NARRATION", FieldType::String, 100);
    field("DEPTCODE", FieldType::String, 10);
    field("JOB_NO", FieldType::String, 15);
    field("TAX_CODE", FieldType::String, 5);
    field("FC_AMOUNT", FieldType::Float, 0);
    field("DR_CR", FieldType::String, 1);
    mem.CreateDataSet();
    DataSet &l = cdsTranDet;
    if (!l.Active())
        return;
    ControlsOff off(l);
    KeepPosition keep(l);
    for (l.First(); !l.Eof(); l.Next()) {
        mem.Append();
        // Text is cut to the size of the column defined above, so a longer narration loses its end
        // instead of failing the row.
        for (const char *name : {"AC_CODE", "ACNAME", "NARRATION", "DEPTCODE", "JOB_NO", "TAX_CODE", "DR_CR"})
            F(mem, name).SetAsString(S(l, name).left(F(mem, name).Size()));
        F(mem, "FC_AMOUNT").SetAsCurrency(C(l, "FC_AMOUNT"));
        mem.Post();
    }
}

void TJvData::appendImportedLine(const QVariantHash &values) {
    DataSet &l = cdsTranDet;
    l.Append();
    try {
        // the account first: its rule may fill the tax code the row leaves empty
        for (const char *name :
             {"AC_CODE", "NARRATION", "DEPTCODE", "JOB_NO", "TAX_CODE", "DR_CR", "FC_AMOUNT"}) {
            // A name missing from the hash gives an invalid QVariant, and the field then keeps the
            // default from cdsTranDetNewRecord.
            const QVariant v = values.value(QLatin1String(name));
            if (v.isValid())
                F(l, name).SetValue(v);
        }
        l.Post();
    } catch (...) {
        if (l.IsEditing())
            l.Cancel();
        throw;
    }
}

QStringList TJvData::ImportJvLines() {
    // Adds one line for each usable row of MemTable and returns a message for each row it could
    // not use. A bad row does not stop the rest, and the lines already added stay in the voucher,
    // which is not saved here.
    TdmAccounts &m = AccountsModule();
    DataSet &mem = m.MemTable;
    QStringList problems;
    if (!mem.Active())
        return problems;
    const auto text = [&mem](const char *name) {
        const Field *f = mem.FindField(QLatin1String(name));
        return f ? f->AsString().trimmed() : QString();
    };
    // Raised before its first use, so the first record is reported as row 2, with row 1 left for
    // the column headings. Skipped rows count too, which keeps the numbers in step with the sheet.
    int sheetRow = 1;
    for (mem.First(); !mem.Eof(); mem.Next()) {
        ++sheetRow;
        const QString account = text("AC_CODE");
        const Field *amountField = mem.FindField(QStringLiteral("FC_AMOUNT"));
        const bool noAmount =
            !amountField || amountField->IsNull() || amountField->AsString().trimmed().isEmpty();
        // A row without an account but with an amount goes on and is reported for its account;
        // only when both are missing is it passed over in silence.
        if (account.isEmpty() && noAmount)
            continue;  // an empty sheet row
        if (!m.locateAccount(account)) {
            problems << rowProblem(sheetRow, QStringLiteral("A/c Code does not exist."));
            continue;
        }
        const QString side = text("DR_CR").toUpper();
        if (side != QLatin1String("D") && side != QLatin1String("C")) {
            problems << rowProblem(sheetRow, QStringLiteral("Side must be D or C."));
            continue;
        }
        bool numeric = true;
        // A missing amount is taken as 0 and the line is still added; for a journal SaveJv later
        // refuses a line left without an amount. The conversion uses the C locale, so "1250.50" is
        // read while "1,250.50" is reported as not a number.
        const double amount = noAmount ? 0.0 : amountField->AsString().toDouble(&numeric);
        if (!numeric) {
            problems << rowProblem(sheetRow, QStringLiteral("Amount is not a number."));
            continue;
        }
        try {
            appendImportedLine({{QStringLiteral("AC_CODE"), account},
                                {QStringLiteral("NARRATION"), text("NARRATION")},
                                {QStringLiteral("DEPTCODE"), text("DEPTCODE")},
                                {QStringLiteral("JOB_NO"), text("JOB_NO")},
                                {QStringLiteral("TAX_CODE"), text("TAX_CODE")},
                                {QStringLiteral("DR_CR"), side},
                                {QStringLiteral("FC_AMOUNT"), amount}});
        } catch (const SilentAbort &) {
            // Caught ahead of the general handler because this exception has no text worth
            // showing; the user was told when it was thrown.
            problems << rowProblem(sheetRow, QStringLiteral("refused"));
        } catch (const std::exception &e) {
            problems << rowProblem(sheetRow, problemText(e));
        }
    }
    return problems;
}

QStringList TJvData::DirectImportJvLines(const QString &fileName) {
    TdmAccounts &m = AccountsModule();
    const XlsxReader reader(fileName);
    // Only the first sheet is read, and a file without sheets gives no rows. Columns count by
    // position: 0 account, 2 narration, 3 department, 4 job, 5 signed amount.
    const QList<QList<QVariant>> rows =
        reader.sheetNames().isEmpty() ? QList<QList<QVariant>>() : reader.readSheet(0);
    DataSet &h = cdsTranHead;
    DataSet &l = cdsTranDet;
    ensureEditing(h);
    l.CheckBrowseMode();
    qint32 serial = 0;
    {
        ControlsOff off(l);
        KeepPosition keep(l);
        // Finds the highest serial number in use, since the event that normally supplies it is
        // suspended below. With a highest serial of 7 the first imported line gets 8.
        for (l.First(); !l.Eof(); l.Next()) serial = qMax(serial, qint32(F(l, "SERIAL_NO").AsInteger()));
    }
    const QString headerNarration = S(h, "NARRATION").trimmed();
    const int base = m.AC_BaseCurrencyDecimals();
    QStringList problems;
    {
        // the totals once at the end, not after every row
        EventSuspend<DataSet::Event> noInsertRule(l.BeforeInsert);
        EventSuspend<DataSet::Event> noTotals(l.AfterPost);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QList<QVariant> &row = rows[i];
            const QVariant amountCell = row.value(5);
            // Heading rows, text, zero amounts and rows too short to have this column are skipped
            // without a message; value() gives an invalid QVariant beyond the end of a row.
            if (amountCell.typeId() != QMetaType::Double || amountCell.toDouble() == 0)
                continue;
            const double amount = amountCell.toDouble();
            ++serial;
            try {
                l.Append();
                F(l, "SERIAL_NO").SetAsInteger(serial);
                F(l, "AC_CODE").SetAsString(cellText(row.value(0)));
                // A narration on the header replaces the sheet's narration on every imported line;
                // the sheet's text is used only when the header has none.
                F(l, "NARRATION")
                    .SetAsString(headerNarration.isEmpty() ? cellText(row.value(2)) : headerNarration);
                F(l, "DEPTCODE").SetAsString(cellText(row.value(3)));
                F(l, "JOB_NO").SetAsString(cellText(row.value(4)));
                // The sign of the cell decides the side and the line keeps the absolute amount:
                // -250.5 becomes a debit of 250.5 and 250.5 a credit. The amount is set after the
                // account, as in appendImportedLine.
                F(l, "FC_AMOUNT").SetAsCurrency(roundedC(std::fabs(amount), base));
                F(l, "DR_CR").SetAsString(amount > 0 ? QStringLiteral("C") : QStringLiteral("D"));
                l.Post();
            } catch (const std::exception &e) {
                if (l.IsEditing())
                    l.Cancel();
                // Gives the number back so that the next good row uses it and the refused one
                // leaves no gap.
                --serial;
                // Here the first sheet row is row 1, since headings are read like any other row;
                // ImportJvLines starts its count at 2.
                problems << rowProblem(int(i) + 1, dynamic_cast<const SilentAbort *>(&e)
                                                       ? QStringLiteral("refused")
                                                       : problemText(e));
            }
        }
    }
    RecalcJvTotals();
    RecalcJvSideTotals();
    return problems;
}

// ---- recurring template ----------------------------------------------------------------------------------

namespace {
// Templates live under transaction code 6, and LTRAN_NO holds the TRAN_NO of the voucher they were
// made from. That link is how a second call finds the template again instead of making another.
const QString kTemplateOf =
    QStringLiteral("select TRAN_NO from PJHEAD where LTRAN_NO = :L and TRAN_CODE = 6 order by TRAN_NO");
// A new template posts twelve times; one rebuilt from its voucher keeps what is left of its count.
const QString kNewTemplate = QStringLiteral(
    "insert into PJHEAD (TRAN_CODE, TRAN_NO, LTRAN_NO, FIN_YR_CODE, TRAN_DATE, TRAN_TYPE, TRAN_TYPE_ID, "
    "USER_ID, LASTPOSTEDON, VOUCHER_NO, REMAINING) values (6, :N, :L, :Y, :D, 'N', :C, :U, :P, :V, 12)");
// REMAINING, LASTPOSTEDON and VOUCHER_NO are not among these columns, so rebuilding a template
// does not restart its count or change its number.
const QString kTemplateValues = QStringLiteral(
    "update PJHEAD set VOUCHER_DATE = :VD, CURRENCY_CODE = :CC, CONV_RATE = :R, AMOUNT = :A, FC_AMOUNT = "
    ":FA, "
    "DOC_CR_REF = :REF, NARRATION = :NAR, DR_CR = :S, TRAN_STATUS = 'A', LASTUSER = :U "
    "where TRAN_CODE = 6 and TRAN_NO = :N");
const QString kDropTemplateLines = QStringLiteral("delete from PJDET where TRAN_CODE = 6 and TRAN_NO = :N");
const QString kTemplateLine = QStringLiteral(
    "insert into PJDET (TRAN_CODE, TRAN_NO, SERIAL_NO, TRAN_TYPE_ID, DEPTCODE, JOB_NO, AC_CODE, NARRATION, "
    "AMOUNT, "
    "FC_AMOUNT, DR_CR) values (6, :N, :SN, 0, :DEPT, :JOB, :AC, :NAR, :A, :FA, :S)");
const QString kDropTemplateNarration =
    QStringLiteral("delete from PJADNARR where TRAN_CODE = 6 and TRAN_NO = :N");
const QString kTemplateNarration = QStringLiteral(
    "insert into PJADNARR (TRAN_CODE, TRAN_NO, LINE_1, LINE_2, LINE_3, LINE_4, LINE_5) "
    "values (6, :N, :L1, :L2, :L3, :L4, :L5)");
}  // namespace

void TJvData::AddToRecurringVoucher() {
    DataSet &h = cdsTranHead;
    if (!HasVoucher())
        return;
    DbConnection &connection = AcctDataConnection();
    // The write needs a transaction of its own, so it does not start while another one is active
    // on this connection.
    if (!connection.activeTransactions().isEmpty())
        throw EMvException(SaveInProgressMessage);
    const qint32 voucherKey = F(h, "TRAN_NO").AsInteger();
    // A race lost to another workstation (the template counter) runs the whole write again.
    SaveAttempts attempts(connection, {});
    // Since the whole write may run more than once, writeRecurringTemplate keeps its results in
    // local variables and looks the template up again on each run.
    attempts.run([&](DbTransaction &tr) { writeRecurringTemplate(tr, voucherKey); });
}

void TJvData::writeRecurringTemplate(DbTransaction &tr, qint32 voucherKey) {
    DataSet &h = cdsTranHead;
    qint32 templateNo = 0;
    {
        DbStatement st(tr, kTemplateOf);
        st.setParam(QStringLiteral("L"), voucherKey);
        st.execute();
        if (st.next())
            templateNo = st.value(0).toInt();
        st.close();
    }
    // 0 means the voucher has no template yet. Only then is a header row inserted; an existing
    // template goes straight to the update below, which both cases share.
    if (templateNo == 0) {
        const qint32 year = F(h, "FIN_YR_CODE").AsInteger();
        templateNo = GetGeneratorNext(tr, QStringLiteral("TRANNO"));
        DbStatement st(tr, kNewTemplate);
        st.setParam(QStringLiteral("N"), templateNo);
        st.setParam(QStringLiteral("L"), voucherKey);
        st.setParam(QStringLiteral("Y"), year);
        st.setParam(QStringLiteral("D"), QDateTime(QDate::currentDate(), QTime(0, 0)));
        st.setParam(QStringLiteral("C"), F(h, "TRAN_CODE").AsInteger());
        st.setParam(QStringLiteral("U"), CurrentUserID);
        // The voucher's own date counts as the last posting, because the voucher itself is the
        // first occurrence.
        st.setParam(QStringLiteral("P"), F(h, "VOUCHER_DATE").Value());
        // Negating the template's own key gives a number that differs from template to template:
        // key 812 carries -812 until the claim below.
        st.setParam(QStringLiteral("V"), -templateNo);  // a stand-in until the claim numbers it
        st.execute();
        ClaimNextVoucherNo(tr, year, 6, templateNo, NumberingCaller::Accounts);
    }
    {
        DbStatement st(tr, kTemplateValues);
        st.setParam(QStringLiteral("VD"), F(h, "VOUCHER_DATE").Value());
        st.setParam(QStringLiteral("CC"), F(h, "CURRENCY_CODE").Value());
        st.setParam(QStringLiteral("R"), F(h, "CONV_RATE").Value());
        st.setParam(QStringLiteral("A"), F(h, "AMOUNT").Value());
        st.setParam(QStringLiteral("FA"), F(h, "FC_AMOUNT").Value());
        st.setParam(QStringLiteral("REF"), S(h, "DOC_CR_REF").left(12));
        st.setParam(QStringLiteral("NAR"), F(h, "NARRATION").Value());
        st.setParam(QStringLiteral("S"), F(h, "DR_CR").Value());
        st.setParam(QStringLiteral("U"), CurrentUserID.left(10));
        st.setParam(QStringLiteral("N"), templateNo);
        st.execute();
    }
    // Lines and narration are removed and written again in full, so a line deleted from the
    // voucher does not live on in its template.
    for (const QString &sql : {kDropTemplateLines, kDropTemplateNarration}) {
        DbStatement st(tr, sql);
        st.setParam(QStringLiteral("N"), templateNo);
        st.execute();
    }
    DataSet &l = cdsTranDet;
    {
        // One statement serves all the inserts, so each pass has to set every parameter; one left
        // out could keep the value of the line before.
        DbStatement st(tr, kTemplateLine);
        ControlsOff off(l);
        KeepPosition keep(l);
        int serial = 0;
        // With the header carried, it takes serial 2 and two voucher lines take 3 and 4. Without
        // it the same two lines take 1 and 2. The voucher's own serial numbers are not used, so
        // gaps in them do not reach the template.
        if (TemplateCarriesHeader()) {
            // the header account first, at serial 2; the voucher's lines follow it
            serial = 1;
            st.setParam(QStringLiteral("N"), templateNo);
            st.setParam(QStringLiteral("SN"), ++serial);
            st.setParam(QStringLiteral("DEPT"), F(h, "DEPTCODE").Value());
            // An empty QVariant stores null, as the header account is given no job.
            st.setParam(QStringLiteral("JOB"), QVariant());
            st.setParam(QStringLiteral("AC"), F(h, "AC_CODE").Value());
            st.setParam(QStringLiteral("NAR"), F(h, "NARRATION").Value());
            st.setParam(QStringLiteral("A"), F(h, "AMOUNT").Value());
            st.setParam(QStringLiteral("FA"), F(h, "FC_AMOUNT").Value());
            st.setParam(QStringLiteral("S"), F(h, "DR_CR").Value());
            st.execute();
        }
        for (l.First(); !l.Eof(); l.Next()) {
            st.setParam(QStringLiteral("N"), templateNo);
            st.setParam(QStringLiteral("SN"), ++serial);
            st.setParam(QStringLiteral("DEPT"), F(l, "DEPTCODE").Value());
            st.setParam(QStringLiteral("JOB"), F(l, "JOB_NO").Value());
            st.setParam(QStringLiteral("AC"), F(l, "AC_CODE").Value());
            st.setParam(QStringLiteral("NAR"), F(l, "NARRATION").Value());
            st.setParam(QStringLiteral("A"), F(l, "AMOUNT").Value());
            st.setParam(QStringLiteral("FA"), F(l, "FC_AMOUNT").Value());
            st.setParam(QStringLiteral("S"), F(l, "DR_CR").Value());
            st.execute();
        }
    }
    DataSet &n = cdsAddlNarr;
    // A voucher without additional narrations writes no row, and the delete above has already
    // removed an older one. Otherwise the current record's five texts are stored, each cut to 40
    // characters.
    if (n.Active() && !n.IsEmpty()) {
        DbStatement st(tr, kTemplateNarration);
        st.setParam(QStringLiteral("N"), templateNo);
        for (int i = 1; i <= 5; ++i)
            st.setParam(QStringLiteral("L%1").arg(i),
                        n.FieldByName(QStringLiteral("LINE_%1").arg(i)).AsString().left(40));
        st.execute();
    }
    // The commit comes after the last insert, so the deletes and the new rows take effect together
    // and the template is not left without its lines.
    tr.commit();
}
