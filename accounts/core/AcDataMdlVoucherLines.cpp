// Voucher line rules of cdsTranDetTrans (TRANDET), its item descriptions cdsTranDetDTrans (TRANDETD) and
// the additional narration: new-line defaults, rights and allocation checks, field validations, the
// calculated tax and net amount of a line, and the header totals brought up to date after each change.
// Generated tax and discount lines (TRAN_TYPE_ID 99) stay hidden by the line filter.
#include "AcDataMdl.h"
#include "AcDataMdlRules.h"
#include "QueryValue.h"

#include "platform/db/Database.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"
#include "shell/core/TextUtils.h"

using namespace acrules;

namespace {
// An empty type is tested by itself because the comparison with 99 alone would not be sure to keep
// such lines visible.
const QString kHideGenerated = QStringLiteral("((TRAN_TYPE_ID = NULL) OR (TRAN_TYPE_ID<>99))");
const QString kTranDetD = QStringLiteral(
    "select * from TRANDETD where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO and SERIAL_NO = :SERIAL_NO");
const QString kDeptExists = QStringLiteral("SELECT COUNT(*) FROM DEPT WHERE DEPTCODE = :D");
// RDB$RELATIONS is Firebird's own list of tables, so the count is zero exactly when the table
// S_SEAHDR does not exist.
const QString kShippingJobs =
    QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'S_SEAHDR'");
// The voucher being entered is left out because its lines are counted from the dataset. RECONCILED
// needs the extra null test, since in SQL a null compared with 'A' is not true and the row would
// be lost.
const QString kJobLedgerCost = QStringLiteral(
    "SELECT SUM(AMOUNT) FROM VI_LEDGER WHERE JOB_NO = :J AND DR_CR = 'D' AND TRAN_CODE <> 1 "
    "AND (RECONCILED <> 'A' OR RECONCILED IS NULL) AND NOT (TRAN_CODE = :C AND TRAN_NO = :N)");
const QString kCancelAllocated = QStringLiteral("Cannot Cancel this transaction.\rSome amount is allocated.");

// Null, empty and blanks only all count as not filled in.
bool emptyText(const Field &f) {
    return f.IsNull() || f.AsString().trimmed().isEmpty();
}
}  // namespace

// Connects the line dataset and the item descriptions to their rules. Line handlers reach the
// header through cdsTranHdrTrans and mostly test that it is open first, so that lines can also be
// handled without it.
void TdmAccounts::InitVoucherLineRules() {
    DataSet &l = cdsTranDetTrans;
    l.BeforeOpen = [this](DataSet &ds) {
        TranDetTrans.ResolveConnection();
        cdsTranDetTransBeforeOpen(ds);
    };
    l.BeforeInsert = [this](DataSet &ds) { cdsTranDetTransBeforeInsert(ds); };
    l.OnNewRecord = [this](DataSet &ds) { cdsTranDetTransNewRecord(ds); };
    l.BeforeEdit = [this](DataSet &ds) { cdsTranDetTransBeforeEdit(ds); };
    l.AfterEdit = [this](DataSet &ds) { cdsTranDetTransAfterEdit(ds); };
    l.BeforePost = [this](DataSet &ds) { cdsTranDetTransBeforePost(ds); };
    l.AfterPost = [this](DataSet &ds) { cdsTranDetTransAfterPost(ds); };
    // A deleted line changes the totals just as a posted one does, so both events share the
    // handler.
    l.AfterDelete = [this](DataSet &ds) { cdsTranDetTransAfterPost(ds); };
    l.AfterCancel = [this](DataSet &ds) { cdsTranDetTransAfterCancel(ds); };
    l.BeforeDelete = [this](DataSet &ds) { cdsTranDetTransBeforeDelete(ds); };
    l.OnCalcFields = [this](DataSet &ds) { cdsTranDetTransCalcFields(ds); };

    declare(l, "AC_CODE").OnValidate = [this](Field &f) { cdsTranDetTransAC_CODEValidate(f); };
    declare(l, "DR_CR").OnValidate = [this](Field &f) { cdsTranDetTransDR_CRValidate(f); };
    Field &fc = declare(l, "FC_AMOUNT");
    fc.OnValidate = [this](Field &f) { cdsTranDetTransFC_AMOUNTValidate(f); };
    // The validation can refuse the amount; the discount that depends on it is worked out
    // afterwards, from the accepted value.
    fc.OnChange = [this](Field &f) { cdsTranDetTransFC_AMOUNTChange(f); };
    declare(l, "DISC_PERC").OnValidate = [this](Field &f) { cdsTranDetTransDISC_PERCValidate(f); };
    declare(l, "DISC_FC_AMOUNT").OnValidate = [this](Field &f) { cdsTranDetTransDISC_FC_AMOUNTValidate(f); };
    declare(l, "JOB_NO").OnValidate = [this](Field &f) { cdsTranDetTransJOB_NOValidate(f); };
    declare(l, "DEPTCODE").OnValidate = [this](Field &f) { cdsTranDetTransDEPTCODEValidate(f); };
    declareCurrencyCalc(l, "TAX_AMOUNT");
    declareCurrencyCalc(l, "NET_AMOUNT");
    l.AddLookupField(QStringLiteral("ACNAME"), FieldType::String, 100, &cdsAcmasterL,
                     QStringLiteral("AC_CODE"), QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME"));
    l.AddLookupField(QStringLiteral("CCCODE"), FieldType::String, 10, &cdsCCentreL, QStringLiteral("CCKEY"),
                     QStringLiteral("CCKEY"), QStringLiteral("CCCODE"));
    // The listed fields are the ones the voucher totals are built from: amount, side, tax code and
    // discount. Posting and deleting a line reach the same function through AfterPost and
    // AfterDelete.
    voucherTotals_.Follow(TranDetTrans.ds, cdsTranHdrTrans, [this] { voucherLineTotals(); },
                          {QStringLiteral("FC_AMOUNT"), QStringLiteral("DR_CR"), QStringLiteral("TAX_CODE"),
                           QStringLiteral("DISC_PERC"), QStringLiteral("DISC_FC_AMOUNT")});
    // With this order current, Last() in cdsTranDetTransBeforeInsert lands on the visible line
    // with the highest serial number. Being unique, the index also refuses a serial number used
    // twice in a voucher.
    l.AddIndex(QStringLiteral("TranDetSerial"), QStringLiteral("TRAN_CODE;TRAN_NO;SERIAL_NO"), ixUnique);
    l.SetIndexName(QStringLiteral("TranDetSerial"));

    DataSet &d = cdsTranDetDTrans;
    TranDetDTrans.sds.SetSQL(kTranDetD);
    d.SetMasterSource(&TranDetTrans.ds);
    // A description belongs to one line through these three fields, so the set follows the current
    // line.
    d.SetMasterFields(QStringLiteral("TRAN_CODE;TRAN_NO;SERIAL_NO"));
    d.SetPacketRecords(0);
    // SUBKEY ends the order so that Last() finds the highest one, from which the next number is
    // made.
    d.SetIndexFieldNames(QStringLiteral("TRAN_CODE;TRAN_NO;SERIAL_NO;SUBKEY"));
    d.AddCalcField(QStringLiteral("TotAmount"), FieldType::Currency);
    d.BeforeInsert = [this](DataSet &ds) { cdsTranDetDTransBeforeInsert(ds); };
    d.OnNewRecord = [this](DataSet &ds) { cdsTranDetDTransNewRecord(ds); };
    d.BeforeEdit = [this](DataSet &ds) { cdsTranDetDTransBeforeEdit(ds); };
    d.BeforeDelete = [this](DataSet &ds) { cdsTranDetDTransBeforeEdit(ds); };
    d.OnCalcFields = [this](DataSet &ds) { cdsTranDetDTransCalcFields(ds); };
}

// ---- line events ----------------------------------------------------------------------------------------

void TdmAccounts::cdsTranDetTransBeforeOpen(DataSet &ds) {
    // The filter is in place before the rows arrive, so generated lines do not show up on opening.
    ds.SetFilter(kHideGenerated);
    ds.SetFiltered(true);
}

// Prepares for the new line while the cursor is still free to move: rights, header state, serial
// number, and the values remembered from the last line.
void TdmAccounts::cdsTranDetTransBeforeInsert(DataSet &ds) {
    if (!CanAdd)
        throw UMAccessError(NewAccessDeniedMessage);
    TranDetInsFlag = true;
    // Cleared again when a line is posted, deleted or cancelled, and when the header is posted or
    // cancelled.
    TranDetEditFlag = true;
    if (cdsTranHdrTrans.Active())
        ensureEditing(cdsTranHdrTrans);
    // The next serial number counts the hidden generated lines as well.
    if (ds.Filtered()) {
        ControlsOff off(ds);
        FilterOff all(ds);
        SetTranDetSNo(ds);
    } else {
        SetTranDetSNo(ds);
    }
    // Cleared before rememberLine runs, so no account of a line edited earlier is carried into the
    // new one.
    PrevAcCode.clear();
    FPrevDAcCode.clear();
    // On the first line there is nothing to repeat, and the job and narration of a previous
    // voucher must not carry over.
    if (ds.IsEmpty()) {
        PrevJobNo.clear();
        PrevNarration.clear();
        return;
    }
    // Moving to the last line makes it the one remembered, whichever line was current when the
    // insert began.
    ds.Last();
    rememberLine(ds);
}

void TdmAccounts::cdsTranDetTransNewRecord(DataSet &ds) {
    DataSet &h = cdsTranHdrTrans;
    if (h.Active())
        F(ds, "TRAN_CODE").SetValue(F(h, "TRAN_CODE").Value());
    // The number was prepared in cdsTranDetTransBeforeInsert, when the hidden lines could still be
    // counted.
    F(ds, "SERIAL_NO").SetAsInteger(VarTranDetSNo);
    // A new line has had no net amount and no side so far, unlike an edited one, where
    // cdsTranDetTransBeforeEdit stores them.
    PrevTranDetNet = 0;
    PrevTranDetDrCr.clear();
    for (const char *name : {"AMOUNT", "FC_AMOUNT"}) F(ds, name).SetAsCurrency(0);
    F(ds, "DISC_PERC").SetAsFloat(0);
    for (const char *name : {"DISC_AMOUNT", "DISC_FC_AMOUNT"}) F(ds, name).SetAsCurrency(0);
    F(ds, "RECONCILED").SetAsString(QStringLiteral("N"));
    // Filled from the header account for code 4 vouchers and empty otherwise.
    F(ds, "BANK").SetAsString(BankAbbrev);
    // A starting value only: choosing an account with a known tax code replaces it while tax is
    // enabled.
    F(ds, "TAX_CODE").SetAsString(QStringLiteral("N/A"));
    // A type other than 99 keeps the line visible under the filter.
    F(ds, "TRAN_TYPE_ID").SetAsInteger(0);
    // Lines stand opposite the header: a header side of "D" gives "C", and anything else gives
    // "D". Without a control record the side is not set here.
    if (cdsTranCtrlDef.Active() && !cdsTranCtrlDef.IsEmpty())
        F(ds, "DR_CR")
            .SetAsString(S(cdsTranCtrlDef, "DR_CR_H") == QLatin1String("D") ? QStringLiteral("C")
                                                                            : QStringLiteral("D"));
    // The header's department is a default. Assigning it runs the department validation, and a
    // null is not copied.
    if (h.Active() && !F(h, "DEPTCODE").IsNull())
        F(ds, "DEPTCODE").SetValue(F(h, "DEPTCODE").Value());
}

// Remembers the line as it was, before the edit can change it. The net amount and side go
// together, since the side decides whether the amount adds to or reduces the voucher.
void TdmAccounts::cdsTranDetTransBeforeEdit(DataSet &ds) {
    FTrandetAcCode = S(ds, "AC_CODE");
    TranDetInsFlag = false;
    TranDetEditFlag = true;
    if (cdsTranHdrTrans.Active())
        ensureEditing(cdsTranHdrTrans);
    PrevTranDetNet = C(ds, "NET_AMOUNT");
    PrevTranDetDrCr = S(ds, "DR_CR");
    PrevAcCode = S(ds, "AC_CODE");
    FPrevDAcCode = S(ds, "AC_CODE");
}

void TdmAccounts::cdsTranDetTransAfterEdit(DataSet &ds) {
    // These four amounts are taken as the edit starts, before any field has been changed.
    Amount = C(ds, "AMOUNT");
    FcAmount = C(ds, "FC_AMOUNT");
    DiscAmt = C(ds, "DISC_AMOUNT");
    DiscFcAmt = C(ds, "DISC_FC_AMOUNT");
}

// Final checks of a line and its conversion to base currency. An exception here keeps the line
// from being posted.
void TdmAccounts::cdsTranDetTransBeforePost(DataSet &ds) {
    DataSet &h = cdsTranHdrTrans;
    Field &account = F(ds, "AC_CODE");
    // Tested again although the account field has the same rule, because the header account can
    // change after the line's account was entered.
    if (!account.IsNull() && h.Active() && account.AsString() == S(h, "AC_CODE"))
        throw EMvException(QStringLiteral("You cannot select same account in header and detail!"));
    RequireLineAccount(ds);
    const bool foreign = h.Active() && isForeignVoucher(h);
    // A line without an open foreign-currency header is converted at a rate of 1.
    setLineBaseAmounts(ds, foreign, foreign ? F(h, "CONV_RATE").AsFloat() : 1.0, FAC_BaseCurrencyDecimals);
    if (CurrentProgCode == QLatin1String("MOLVOS") || CurrentProgCode == QLatin1String("MOLVOSP")) {
        // An account not found gives an empty name, which does not match the pattern, so no job is
        // demanded for it. An account named "JOB CONTROL SEA" with a blank job number is refused.
        const QString name = locateAccount(account.AsString()) ? S(cdsAcmasterL, "AC_NAME") : QString();
        if (MatchesWildcard(name, QStringLiteral("JOB CONTROL*")) && emptyText(F(ds, "JOB_NO")))
            throw EMvException(QStringLiteral(
                "Please select a job number\r\nJob number is mandatory for Job control account"));
    }
    CheckLineDepartment(ds);
}

void TdmAccounts::cdsTranDetTransAfterPost(DataSet &) {
    TranDetEditFlag = false;
    voucherLineTotals();
}

// Brings the header up to date after a line change. It does nothing while the header is closed.
void TdmAccounts::voucherLineTotals() {
    DataSet &h = cdsTranHdrTrans;
    if (!h.Active())
        return;
    UpdateTotals();
    if (isJournalCode(F(h, "TRAN_CODE").AsInteger())) {
        // Journals have no header account to balance against, so the debit and credit sums of the
        // lines are kept side by side in the header, in the voucher's own currency.
        Currency dr, cr;
        GetCrDrTotal(F(cdsTranDetTrans, "FC_AMOUNT"), F(cdsTranDetTrans, "DR_CR"), dr, cr);
        ensureEditing(h);
        F(h, "JVDRTOTAL").SetAsCurrency(dr);
        F(h, "JVCRTOTAL").SetAsCurrency(cr);
    }
}

void TdmAccounts::cdsTranDetTransAfterCancel(DataSet &) {
    TranDetEditFlag = false;
}

// Runs the checks that can refuse the delete before the descriptions are removed. Other handlers
// read the account remembered in FTrandetAcCode, so it is set first.
void TdmAccounts::cdsTranDetTransBeforeDelete(DataSet &ds) {
    DataSet &h = cdsTranHdrTrans;
    const QString account = S(ds, "AC_CODE");
    FTrandetAcCode = account;
    // A line added but not yet saved may be removed without the right to edit.
    if (!CanEdit && ds.GetUpdateStatus() != UpdateStatus::Inserted)
        throw UMAccessError(EditAccessDeniedMessage);
    if (h.Active())
        ensureEditing(h);
    const qint32 code = F(ds, "TRAN_CODE").AsInteger();
    const qint32 no = F(ds, "TRAN_NO").AsInteger();
    // For an account allocated bill by bill, the line itself may already be matched, so its serial
    // number is passed to the check.
    if (!account.isEmpty() && CheckBillwiseAlloc(account) &&
        !ValidToEditTrans(code, no, qint32(F(ds, "SERIAL_NO").AsInteger())))
        throw EMvException(kCancelAllocated);
    // What was applied against the header's own open item must still fit the voucher without this line.
    if (h.Active() && isNetCode(F(h, "TRAN_CODE").AsInteger()) && h.State() != DataSetState::Insert &&
        F(ds, "TRAN_TYPE_ID").AsInteger() != 99 && !headerAllocationFits(true))
        throw EMvException(
            QStringLiteral("Cannot delete this record, More amount has already been allocated"));
    // The descriptions go only once the line may go: a refused delete keeps them.
    if (InvDetails && cdsTranDetDTrans.Active())
        while (!cdsTranDetDTrans.IsEmpty()) {
            // Each pass goes back to the first row and deletes it, until no description of this
            // line is left.
            cdsTranDetDTrans.First();
            cdsTranDetDTrans.Delete();
        }
}

// Calculates tax and net amount of a line from its own fields and from the header's discount, tax
// mode, module and currency. UpdateTotals reads both results.
void TdmAccounts::cdsTranDetTransCalcFields(DataSet &ds) {
    // Reading or assigning fields below can ask for the calculation again; the flag ends that
    // inner call at once.
    if (lineCalcBusy_)
        return;
    Suspended busy(lineCalcBusy_);
    DataSet &h = cdsTranHdrTrans;
    const bool header = h.Active() && !h.IsEmpty();
    const Currency net = C(ds, "FC_AMOUNT") - C(ds, "DISC_FC_AMOUNT");
    const bool inclusive = header && S(h, "TAX_INCLUSIVE") == QLatin1String("Y");
    // Stays zero when tax is disabled, when there is no header row, or when the voucher comes from
    // another module.
    Currency tax;
    if (IsTaxEnabled && header && S(h, "MODULECODE") == QLatin1String("A")) {
        const double p = GetTaxPerc(S(ds, "TAX_CODE"));
        // The header discount lowers only the amount that is taxed. A line of 200 less 20 is 180;
        // with a header discount of 10 percent the tax is worked on 162, while the net amount
        // still starts from 180.
        const Currency base = net - percentOf(net, F(h, "DISC_PERC").AsFloat(), 4);
        tax = GetTaxAmount(base, p, S(h, "TAX_INCLUSIVE"));
    }
    F(ds, "TAX_AMOUNT").SetAsCurrency(tax);
    // Set only for net codes, the same codes for which UpdateTotals and headerNetWith read
    // NET_AMOUNT. With inclusive tax the amount already holds the tax, so nothing is added.
    if (header && isNetCode(F(h, "TRAN_CODE").AsInteger())) {
        const qint16 d = GetDecimal(S(h, "CURRENCY_CODE"));
        F(ds, "NET_AMOUNT").SetAsCurrency(roundC(inclusive ? net : net + tax, d));
    }
}

// ---- line field validations -----------------------------------------------------------------------------

void TdmAccounts::cdsTranDetTransAC_CODEValidate(Field &Sender) {
    DataSet &l = Sender.Owner();
    DataSet &h = cdsTranHdrTrans;
    const QString account = Sender.AsString();
    if (h.Active() && account == S(h, "AC_CODE"))
        throw EMvException(QStringLiteral("Cannot select the same account selected in the header"));
    ValidateLineAccount(Sender, h, PrevAcCode);
    // Relies on ValidateLineAccount leaving cdsAcmasterL on the account just entered; a lookup
    // placed in between would read another account's tax code.
    const QString taxCode = S(cdsAcmasterL, "TAX_CODE");
    if (IsTaxEnabled && !taxCode.isEmpty()) {
        if (!cdsTaxL.Active())
            cdsTaxL.Open();
        // A tax code missing from the tax list is not taken over, and the line keeps the one it
        // has.
        if (cdsTaxL.Locate(QStringLiteral("TAX_CODE"), taxCode))
            F(l, "TAX_CODE").SetAsString(taxCode);
    }
}

void TdmAccounts::cdsTranDetTransDR_CRValidate(Field &Sender) {
    const QString side = Sender.AsString();
    // The test for "D" or "C" applies only within package "AC".
    if (CurrentPkgCode == QLatin1String("AC") && side != QLatin1String("D") && side != QLatin1String("C"))
        throw EMvException(QStringLiteral("Invalid Entry"));
    DataSet &h = cdsTranHdrTrans;
    // Changing the side would turn an allocated amount round, so it is refused once the line is
    // allocated. The cast passes the serial number as an integer, where the header rule passes a
    // Currency amount.
    if (h.Active() && !ValidToEditTrans(F(h, "TRAN_CODE").AsInteger(), F(h, "TRAN_NO").AsInteger(),
                                        qint32(F(Sender.Owner(), "SERIAL_NO").AsInteger())))
        throw EMvException(QStringLiteral("Cannot change! this amount is already allocated."));
}

// The used amount handed in already holds the line being entered, so it is taken off again for
// display. With a budget of 1000, 1100 used and a line of 300, the message shows expenses of 800
// and 200 available.
QString TdmAccounts::JobBudgetMessage(Currency budget, Currency used, Currency line, const QString &indent) {
    const Currency before = used - line;
    return QStringLiteral(
               "Total Expense entered for this job is more than Budgeted amount!\n\r%1Total Budgeted: %2\n\r"
               "%1Total Expenses: %3\n\r%1Available: %4\n\rPress <ESC> to cancel")
        .arg(indent, budget.toString(), before.toString(), (budget - before).toString());
}

void TdmAccounts::cdsTranDetTransFC_AMOUNTValidate(Field &Sender) {
    DataSet &l = Sender.Owner();
    DataSet &h = cdsTranHdrTrans;
    const Currency amount = Sender.AsCurrency();
    // Runs even without a header; the budget test after it needs the header's rate and is skipped
    // when the header is closed.
    ValidateLineAmount(Sender, h);
    if (!h.Active())
        return;
    if (F(l, "TRAN_CODE").AsInteger() == 4 && OEControl && !emptyText(F(l, "JOB_NO")) &&
        S(l, "DEPTCODE") != QLatin1String("AA")) {
        // The budget is held in base currency, so the amount is converted first: 100 at a rate of
        // 3.67 counts as 367.
        const Currency u = mulC(amount, F(h, "CONV_RATE").AsFloat());
        // A zero or negative amount adds no cost, so it is not tested.
        if (u > Currency()) {
            // The count starts with this line at its new value, and ValidateBudgetedCost adds the
            // other lines to it.
            Currency used = u, budget;
            if (!ValidateBudgetedCost(l, 4, F(l, "TRAN_NO").AsInteger(), S(l, "AC_CODE"), S(l, "JOB_NO"),
                                      used, budget))
                throw MolvoError(JobBudgetMessage(budget, used, u, QStringLiteral("   ")));
        }
    }
}

void TdmAccounts::cdsTranDetTransFC_AMOUNTChange(Field &Sender) {
    LineDiscountFromPercent(Sender, cdsTranHdrTrans);
}

// Turns a percentage into a discount amount. Assigning that amount runs its own validation, which
// writes the percentage back; the flag stops the circle there.
void TdmAccounts::cdsTranDetTransDISC_PERCValidate(Field &Sender) {
    if (lineDiscPercSuspended_)
        return;
    RefuseDiscountPercentOutOfRange(Sender);
    DataSet &l = Sender.Owner();
    // The discount is rounded to the voucher currency's decimals, or to the base currency's when
    // the header is closed.
    const qint16 d =
        GetDecimal(cdsTranHdrTrans.Active() ? S(cdsTranHdrTrans, "CURRENCY_CODE") : FAC_BaseCurrency);
    // For example, 7.5 percent of 250.00 gives 18.75.
    F(l, "DISC_FC_AMOUNT").SetAsCurrency(percentOf(C(l, "FC_AMOUNT"), Sender.AsFloat(), d));
}

void TdmAccounts::cdsTranDetTransDISC_FC_AMOUNTValidate(Field &Sender) {
    ValidateLineDiscountAmount(Sender, lineDiscPercSuspended_);
}

// Keeps the percentage in step with a discount typed as an amount. The flag is passed by reference
// so that the caller's percentage rule can be held off while the result is written.
void TdmAccounts::ValidateLineDiscountAmount(Field &Sender, bool &percentRuleOff) {
    DataSet &l = Sender.Owner();
    const Currency disc = Sender.AsCurrency();
    const Currency amount = C(l, "FC_AMOUNT");
    if (disc < Currency())
        throw EMvException(QStringLiteral("Discount less than zero not allowed"));
    if (disc > amount)
        throw EMvException(QStringLiteral("Cannot accept discount more than amount"));
    // Avoids a division by zero. A negative amount has already failed one of the two checks above,
    // so only a zero amount with a zero discount ends here.
    if (amount <= Currency())
        return;
    Suspended noPercentRule(percentRuleOff);
    // For example, a discount of 50 on 400 gives 12.5 percent. Without the suspended rule this
    // assignment would recompute the discount amount from the percentage.
    F(l, "DISC_PERC").SetAsCurrency(Currency::fromDouble(disc.toDouble() * 100 / amount.toDouble()));
}

// Checks that the job exists for the line's department and is open, resets the cost centre, then
// tests the budget. An empty job skips the lookup and the budget but still resets the cost centre.
void TdmAccounts::cdsTranDetTransJOB_NOValidate(Field &Sender) {
    DataSet &l = Sender.Owner();
    const QString job = Sender.AsString();
    if (!job.isEmpty()) {
        // Opened on first use for status "O". A list that is already open is used as it is and may
        // hold other statuses, which is why STATUS is tested below.
        if (!fdqJobDeptL.Active()) {
            JobDeptL.sds.SetParam(QStringLiteral("STATUS1"), QStringLiteral("O"));
            JobDeptL.sds.SetParam(QStringLiteral("STATUS2"), QStringLiteral("O"));
            fdqJobDeptL.Open();
        }
        // Job and department are looked up as a pair, so a job number known only under another
        // department is refused.
        if (!fdqJobDeptL.Locate(QStringLiteral("JOB_NO;DEPTCODE"),
                                QVariantList{job, F(l, "DEPTCODE").Value()}))
            throw EMvException(QStringLiteral("Invalid Job No"));
        if (S(fdqJobDeptL, "STATUS") != QLatin1String("O"))
            throw EMvException(QStringLiteral("This Job is Closed! Cannot make transactions to this Job"));
    }
    if (!F(l, "CCKEY").IsNull())
        F(l, "CCKEY").SetAsInteger(0);
    DataSet &h = cdsTranHdrTrans;
    // The same conditions as in cdsTranDetTransFC_AMOUNTValidate, since either the amount or the
    // job may be entered last. Here the amount comes from the line and the job is the new value.
    if (h.Active() && F(l, "TRAN_CODE").AsInteger() == 4 && OEControl && !job.isEmpty() &&
        S(l, "DEPTCODE") != QLatin1String("AA")) {
        const Currency u = mulC(C(l, "FC_AMOUNT"), F(h, "CONV_RATE").AsFloat());
        if (u > Currency()) {
            Currency used = u, budget;
            if (!ValidateBudgetedCost(l, 4, F(l, "TRAN_NO").AsInteger(), S(l, "AC_CODE"), job, used, budget))
                throw EMvException(JobBudgetMessage(budget, used, u, QStringLiteral("      ")));
        }
    }
}

void TdmAccounts::cdsTranDetTransDEPTCODEValidate(Field &Sender) {
    DataSet &l = Sender.Owner();
    const QString dept = Sender.AsString();
    // An empty department is allowed and costs no query.
    if (!dept.isEmpty() &&
        QueryValue(AcctDataConnection(), kDeptExists, {{QStringLiteral("D"), dept}}).toLongLong() == 0)
        throw EMvException(QStringLiteral("Invalid Department"));
    // A job is valid only together with its department, so a new department clears it. The empty
    // value passes the job validation without a lookup.
    if (!emptyText(F(l, "JOB_NO")))
        F(l, "JOB_NO").SetAsString(QString());
    // Needed for a line without a job, where the job validation did not run to reset the cost
    // centre.
    if (!F(l, "CCKEY").IsNull())
        F(l, "CCKEY").SetAsInteger(0);
}

// ---- descriptions and additional narration --------------------------------------------------------------

void TdmAccounts::cdsTranDetDTransBeforeInsert(DataSet &ds) {
    if (ds.IsEmpty()) {
        TranDetDSlNo = 1;
    } else {
        ds.Last();
        TranDetDSlNo = qint16(F(ds, "SUBKEY").AsInteger() + 1);
    }
    // The line is brought into editing along with its description, as the line in turn does with
    // the header.
    if (cdsTranDetTrans.Active())
        ensureEditing(cdsTranDetTrans);
}

void TdmAccounts::cdsTranDetDTransNewRecord(DataSet &ds) {
    F(ds, "SUBKEY").SetAsInteger(TranDetDSlNo);
}

void TdmAccounts::cdsTranDetDTransBeforeEdit(DataSet &) {
    if (cdsTranDetTrans.Active())
        ensureEditing(cdsTranDetTrans);
}

void TdmAccounts::cdsTranDetDTransCalcFields(DataSet &ds) {
    const qint16 d =
        GetDecimal(cdsTranHdrTrans.Active() ? S(cdsTranHdrTrans, "CURRENCY_CODE") : FAC_BaseCurrency);
    // Rounded to the voucher currency: with two decimals, 1.111 times 3 is 3.333 and shows as
    // 3.33.
    F(ds, "TotAmount").SetAsCurrency(roundC(mulC(C(ds, "AMOUNT"), F(ds, "QUANTITY").AsFloat()), d));
}

// ---- header-level allocation limit ----------------------------------------------------------------------

Currency TdmAccounts::headerNetWith(bool excludeCurrent, bool &sideFlips) {
    DataSet &h = cdsTranHdrTrans;
    DataSet &l = cdsTranDetTrans;
    const int code = F(h, "TRAN_CODE").AsInteger();
    const QString side = S(h, "DR_CR");
    Field &amount = F(l, isNetCode(code) ? "NET_AMOUNT" : "FC_AMOUNT");
    Field &lineSide = F(l, "DR_CR");
    Field &kind = F(l, "TRAN_TYPE_ID");
    Currency n;
    // A line opposite the header adds and one on the same side subtracts. Under a "D" header, C
    // 500 and D 120 give 380, while C 100 and D 120 give -20, returned as 20 with sideFlips set.
    auto add = [&](Currency v, const QString &s) { n = s != side ? n + v : n - v; };
    // The generated lines never count: the ordinary lines' net amounts hold their tax.
    const int current = l.RecNo();  // 0 while a new line is inserted
    // The current line is skipped here because its row may not hold what is being entered; it is
    // added below from its fields.
    for (int i = 1; i <= l.RecordCount(); ++i)
        if (i != current && l.ValueAt(i, kind).toInt() != 99)
            add(toCurrency(l.ValueAt(i, amount)), l.ValueAt(i, lineSide).toString());
    // IsEditing covers a new line, whose record number is 0 and which would otherwise be missed.
    if (!excludeCurrent && (l.IsEditing() || current > 0))
        add(amount.AsCurrency(), lineSide.AsString());
    sideFlips = n < Currency();
    return absC(n);
}

// Works out what the voucher would leave after the header discount and asks CheckNetBalance
// whether the allocations still fit. Lines netting 1000 with a discount of 10 percent leave 900.
bool TdmAccounts::headerAllocationFits(bool excludeCurrent) {
    DataSet &h = cdsTranHdrTrans;
    const qint32 code = F(h, "TRAN_CODE").AsInteger();
    bool flips = false;
    const Currency n = headerNetWith(excludeCurrent, flips);
    const qint16 d = GetDecimal(S(h, "CURRENCY_CODE"));
    const Currency disc = percentOf(n, F(h, "DISC_PERC").AsFloat(), d);
    // A voucher whose side would change leaves nothing on the side that was allocated against.
    const Currency left = flips ? Currency() : n - disc;
    return CheckNetBalance(left, S(h, "AC_CODE"), code, F(h, "TRAN_NO").AsInteger(), 1000 - code);
}

// Includes the current line with the values being entered. It returns true or throws, so a caller
// does not get false. Vouchers without net codes, or with header or lines closed, pass unchecked.
bool TdmAccounts::ValidateNetAmount() {
    DataSet &h = cdsTranHdrTrans;
    if (!h.Active() || !cdsTranDetTrans.Active() || !isNetCode(F(h, "TRAN_CODE").AsInteger()))
        return true;
    if (!headerAllocationFits(false))
        throw EMvException(
            QStringLiteral("Cannot accept this Amount, More amount has already been allocated"));
    return true;
}

// ---- job budget -----------------------------------------------------------------------------------------

bool TdmAccounts::ValidateBudgetedCost(DataSet &AClientDataSet, qint32 ATranCode, qint32 ATranNo,
                                       const QString &, const QString &AJobNo, Currency &UsedCost,
                                       Currency &BudgetedCost) {
    Field &job = F(AClientDataSet, "JOB_NO");
    Field &serial = F(AClientDataSet, "SERIAL_NO");
    Field &amount = F(AClientDataSet, "AMOUNT");
    const int current = AClientDataSet.RecNo();
    for (int i = 1; i <= AClientDataSet.RecordCount(); ++i) {
        // The current line is left out because the caller has counted it at its new value. Other
        // rows matter only when they carry the same job.
        if (i == current || AClientDataSet.ValueAt(i, job).toString() != AJobNo)
            continue;
        // A second guard by serial number, for when the record number does not identify the line,
        // as while a new line is inserted.
        if (AClientDataSet.ValueAt(i, serial).toInt() == serial.AsInteger())
            continue;
        UsedCost += toCurrency(AClientDataSet.ValueAt(i, amount));
    }
    // The budget of a job is the sum of the charges of the shipping jobs, a package with no tables in
    // this program: without them there is no budget to hold the job to.
    if (QueryValue(AcctDataConnection(), kShippingJobs, {}).toLongLong() == 0)
        return true;
    // Costs of the job from other vouchers in the ledger. With no matching entries the sum is null
    // and converts to zero.
    UsedCost += Currency::fromDouble(
        QueryValue(
            AcctDataConnection(), kJobLedgerCost,
            {{QStringLiteral("J"), AJobNo}, {QStringLiteral("C"), ATranCode}, {QStringLiteral("N"), ATranNo}})
            .toDouble());
    return BudgetedCost >= UsedCost;
}
