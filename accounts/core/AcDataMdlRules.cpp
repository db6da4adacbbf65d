// The accounts data module's rules: wiring of the rule files and the helpers they share.
#include "AcDataMdlRules.h"
#include "AcDataMdl.h"
#include "CodeLists.h"
#include "QueryValue.h"

#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/Errors.h"
#include "shell/core/Numbering.h"
#include "shell/core/SessionState.h"

// Sets up the lookup lists of the accounts data module and supplies the checks and line helpers
// its voucher rules lean on. InitAccountingRules hands the lists their SQL first and then runs the
// Init step of each rule group. Account questions go through locateAccount, which leaves
// cdsAcmasterL standing on the row it found; the bank checks read their columns from that shared
// cursor straight afterwards. Values carried from one voucher line to the next live in the Prev
// members, and a refused action leaves as an EMvException.
qint16 CurrentTranCode = 0;
qint16 CurrentPDCTranCode = 0;
qint16 CurrentPJTranCode = 0;
QString LogPrevAcCode;
QDateTime LogPrevVoucherDate;
Currency LogPrevAmount;
Currency LogPrevFcAmount;

using namespace acrules;

namespace {

// Both period bounds are inclusive, so a date equal to PERIOD_FROM or PERIOD_TO counts as inside
// the locked month.
const QString kLockedBankMonth = QStringLiteral(
    "select count(*) from BANKBALANCE where AC_CODE = :A and PERIOD_FROM <= :D and PERIOD_TO >= :D and "
    "STATUS = 'C'");

// The left joins climb from the account through its PARENT_CODE to level 3, 2 and 1. An account
// whose parent is missing stays in the list with null level columns, and so does not pass the
// SUBGROUP_TYPE "B" test for a bank.
const QString kAcmasterL = QStringLiteral(
    "select M.AC_CODE, M.AC_NAME, M.PARENT_CODE, M.BILL_ALLOCATION, M.MAX_LIMIT, M.PREFIX, M.ACNO, "
    "M.ACTIVEACC, "
    "M.TAX_CODE, M.CURRENCY_CODE, L3.L3_NAME, L3.SUBGROUP_TYPE, L2.L2_CODE, L2.L2_NAME, L1.L1_CODE, "
    "L1.L1_NAME, "
    "L1.PL_BS from ACMASTER M left join ACLEVEL3 L3 on L3.L3_CODE = M.PARENT_CODE "
    "left join ACLEVEL2 L2 on L2.L2_CODE = L3.PARENT_CODE left join ACLEVE1 L1 on L1.L1_CODE = "
    "L2.PARENT_CODE "
    "order by M.AC_CODE");
const QString kCCentreL = QStringLiteral("select * from CCENTRE order by CCCODE");
const QString kPartyMasL = QStringLiteral("select * from PARTYMAS order by AC_CODE");
// partyOf reads these columns by position, so their order must change together with row[0] to
// row[3] there.
const QString kPartyOfAccount =
    QStringLiteral("SELECT CRESTRICT, CR_PERIOD, CLIMIT, DEFA_CURRENCY FROM PARTYMAS WHERE AC_CODE = :A");
const QString kJobDeptL = QStringLiteral(
    "select JOB_NO, DEPTCODE, JOB_DESCRIPTION, CONTCODE, JOB_DATE, STATUS, PERCENT_COMPLETED from JOB_DEPT "
    "where STATUS = :STATUS1 or STATUS = :STATUS2 order by DEPTCODE, JOB_NO");
}  // namespace

void TdmAccounts::InitAccountingRules() {
    AcmasterL.sds.SetSQL(kAcmasterL);
    TaxL.sds.SetSQL(TaxCodesSql);
    CCentreL.sds.SetSQL(kCCentreL);
    JobDeptL.sds.SetSQL(kJobDeptL);
    PartyMasL.sds.SetSQL(kPartyMasL);
    for (DataSet *ds : {&cdsAcmasterL, &cdsTaxL, &cdsCCentreL, &cdsPartyMasL}) ds->SetReadOnly(true);

    InitTranCtrlRules();
    InitVoucherRules();
    InitVoucherLineRules();
    InitTaxRules();
    InitPdcRules();
    InitPjvRules();
    InitAllocRules();

    for (DataSet *ds : {&cdsTranDetDTrans, &cdsAddlNarrTrans})
        ds->OnReconcileError = [this](DataSet &d, const ReconcileError &e, UpdateKind k, ReconcileAction &a) {
            cdsACRaiseErrorMessage(d, e, k, a);
        };
}

// Runs one statement in a transaction of its own and commits it before returning, so two calls are
// two separate commits. If the statement throws, the commit is not reached.
void TdmAccounts::executeOnAcct(const QString &sql, const QVariantHash &params) {
    DbTransaction tr(AcctDataConnection());
    DbStatement st(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it) st.setParam(it.key(), it.value());
    st.execute();
    tr.commit();
}

// On true, cdsAcmasterL stands on the account and callers read its fields directly, so nothing may
// move the cursor in between. A code that does not exist costs a full re-read of the list on each
// call.
bool TdmAccounts::locateAccount(const QString &acCode) {
    if (acCode.isEmpty())
        return false;
    if (!cdsAcmasterL.Active())
        cdsAcmasterL.Open();
    if (cdsAcmasterL.Locate(QStringLiteral("AC_CODE"), acCode))
        return true;
    // The list was read earlier: an account that another screen or workstation created since then is
    // only in a fresh read.
    AcmasterL.Reopen();
    return cdsAcmasterL.Locate(QStringLiteral("AC_CODE"), acCode);
}

// No party row gives nullopt, while a party without a credit limit gives a limit of zero.
// CR_PERIOD is passed on as the raw variant.
std::optional<TdmAccounts::PartyTerms> TdmAccounts::partyOf(const QString &acCode) {
    const QVariantList row = QueryRow(AcctDataConnection(), kPartyOfAccount, {{QStringLiteral("A"), acCode}});
    if (row.isEmpty())
        return std::nullopt;
    return PartyTerms{row[0].toString(), row[1],
                      row[2].isValid() ? Currency::fromDouble(row[2].toDouble()) : Currency(),
                      row[3].toString()};
}

// An empty result covers several cases alike: no code, an unknown account, an account that is no
// bank, and a bank in the base currency or with a blank currency code.
QString TdmAccounts::foreignBankCurrency(const QString &acCode) {
    if (acCode.isEmpty() || !locateAccount(acCode) || S(cdsAcmasterL, "SUBGROUP_TYPE") != QLatin1String("B"))
        return {};
    const QString currency = S(cdsAcmasterL, "CURRENCY_CODE").trimmed();
    return currency == FAC_BaseCurrency ? QString() : currency;
}

// Throws when the bank is closed for the date and returns quietly otherwise, also for unknown
// accounts and accounts that are not banks.
void TdmAccounts::checkBankMonthOpen(const QString &acCode, const QDate &date, const QString &message) {
    if (acCode.isEmpty() || !locateAccount(acCode))
        return;
    if (S(cdsAcmasterL, "SUBGROUP_TYPE") != QLatin1String("B"))
        return;
    const auto refuse = [&message] {
        throw EMvException(
            message.isEmpty()
                ? QStringLiteral("Reconcilation already done and closed for this account for this month")
                : message);
    };
    // A month locked in the monthly reconciliation, or a closed statement sheet, takes no entry on the bank
    // that would change it; a bank without a currency code is in the base currency.
    if (QueryValue(AcctDataConnection(), kLockedBankMonth,
                   {{QStringLiteral("A"), acCode}, {QStringLiteral("D"), date}})
            .toLongLong() > 0)
        refuse();
    // The call fills status, so its return value has to be tested first; only a nonzero result
    // together with "C" refuses.
    QString status;
    if (AcReconcileStatus(acCode, date, status) != 0 && status == QLatin1String("C"))
        refuse();
}

bool TdmAccounts::isForeignVoucher(DataSet &header) const {
    return S(header, "CURRENCY_CODE") != FAC_BaseCurrency;
}

// A null field leaves the remembered value alone: after lines with narration "Rent" and then null,
// "Rent" is still what the next line is offered.
void TdmAccounts::rememberLine(DataSet &ds) {
    if (!F(ds, "NARRATION").IsNull())
        PrevNarration = S(ds, "NARRATION");
    if (!F(ds, "CHEQUE_NO").IsNull())
        PrevChequeNo = S(ds, "CHEQUE_NO");
    if (!F(ds, "CHEQUE_DATE").IsNull())
        PrevCheqDate = F(ds, "CHEQUE_DATE").AsDateTime();
    if (!F(ds, "BANK").IsNull())
        PrevBank = S(ds, "BANK");
}

// VarTranDetSNo must already hold the new line's number, as it is not advanced here. Without an
// open control row, DR_CR is left as it stands.
void TdmAccounts::newRepeatingLine(DataSet &ds) {
    F(ds, "SERIAL_NO").SetAsInteger(VarTranDetSNo);
    F(ds, "AMOUNT").SetAsCurrency(0);
    F(ds, "FC_AMOUNT").SetAsCurrency(0);
    if (cdsTranCtrlDef.Active() && !cdsTranCtrlDef.IsEmpty())
        F(ds, "DR_CR").SetAsString(S(cdsTranCtrlDef, "DR_CR_D"));
    F(ds, "NARRATION").SetAsString(PrevNarration);
    PrevTranDetNet = 0;
    PrevTranDetDrCr.clear();
}

void acrules::setLineBaseAmounts(DataSet &line, bool foreign, double rate, int baseDecimals) {
    if (foreign) {
        // The product is first brought to ten-thousandths and then rounded: 33.33 at a rate of
        // 3.6725 is 122.404425, which mulC turns into 122.4044 and roundC, at two decimals, into
        // 122.40.
        F(line, "AMOUNT").SetAsCurrency(roundC(mulC(C(line, "FC_AMOUNT"), rate), baseDecimals));
        F(line, "DISC_AMOUNT").SetAsCurrency(roundC(mulC(C(line, "DISC_FC_AMOUNT"), rate), baseDecimals));
    } else {
        F(line, "AMOUNT").SetValue(F(line, "FC_AMOUNT").Value());
        F(line, "DISC_AMOUNT").SetValue(F(line, "DISC_FC_AMOUNT").Value());
    }
}

void acrules::clearLineDiscounts(DataSet &lines) {
    if (!lines.Active() || lines.IsEmpty())
        return;
    // Without this, every Post in the loop would set off the after-post handler again, once per
    // line.
    EventSuspend<DataSet::Event> noTotals(lines.AfterPost);
    KeepPosition keep(lines);
    for (lines.First(); !lines.Eof(); lines.Next()) {
        lines.Edit();
        F(lines, "DISC_FC_AMOUNT").SetAsCurrency(0);
        lines.Post();
    }
}

void acrules::refuseEditOfForeignVoucher(DataSet &header) {
    // Tested first, so a cancelled voucher gets this message whichever module wrote it.
    if (S(header, "TRAN_STATUS") == QLatin1String("C"))
        throw EMvException(QStringLiteral("Cannot make changes in cancelled transaction."));
    const QString module = S(header, "MODULECODE");
    if (module == QLatin1String("I"))
        throw EMvException(QStringLiteral("This transaction can be edited only through Inventory module"));
    if (module == QLatin1String("S") && CurrentPkgCode != QLatin1String("SP"))
        throw EMvException(QStringLiteral("This transaction can be edited only through Shipping module"));
    if (module == QLatin1String("R"))
        throw EMvException(QStringLiteral("This transaction can be edited only through RealEstate module"));
}
