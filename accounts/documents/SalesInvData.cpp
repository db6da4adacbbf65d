/*
 * Lays invoice and purchase rules over the journal voucher data class it derives from: discounts,
 * tax, line descriptions and the take-over of a purchase order. The constructor hangs handlers on
 * the header, line and description datasets, some of them wrapping those the base class had set.
 * Posting a line feeds its narration into the first description and then rebuilds the header
 * totals. POKey and POAmt carry a downloaded order to SaveJv, which settles the open line,
 * generates the tax and discount lines, saves, and reopens the voucher.
 */
#include "SalesInvData.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/AcDataMdlRules.h"
#include "accounts/core/AccountsModule.h"
#include "accounts/documents/VoucherSave.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"
#include "shell/core/TextUtils.h"

#include <QDir>

using namespace acrules;

namespace {

// TRAN_TYPE_ID of the generated lines. The line filter hides them, the tax calculation gives them
// no tax and the totals skip them, so a line that lost this value would be counted on top of the
// lines it was derived from.
constexpr int kGenerated = 99;
constexpr int kFirstGeneratedSerial = 100;
// Lines without a type are admitted by a test of their own, so that type 99 alone is hidden.
const QString kHideGenerated = QStringLiteral("((TRAN_TYPE_ID = NULL) OR (TRAN_TYPE_ID<>99))");
// The order by SUBKEY matters: a new description is numbered from the last row, and the first row
// is the one exchanged with the line's narration.
const QString kTranDetD = QStringLiteral(
    "select * from TRANDETD where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO and SERIAL_NO = :SERIAL_NO "
    "order by SUBKEY");
// Whatever its status: a cancellation travels to head office like any other change.
const QString kBranchHeader =
    QStringLiteral("select * from TRANHEAD where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO");
const QString kBranchLines = QStringLiteral(
    "select * from TRANDET where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO order by SERIAL_NO");
const QString kMarkTransferred = QStringLiteral("update I_POMAS set TRANSFERRED = 'Y' where POKEY = :K");
// An order with no TRANSFERRED value counts as still open and one with no status as active. The
// left join keeps an order in the list even if its account is not in ACMASTER.
const QString kOpenOrders = QStringLiteral(
    "SELECT P.POKEY, P.PONO, CAST(P.PODATE AS DATE) PODATE, P.AC_CODE, UPPER(A.AC_NAME) AC_NAME, P.REFNO, "
    "(COALESCE(P.AMOUNT, 0) - COALESCE(P.DISC_AMOUNT, 0) + COALESCE(P.TAX_AMOUNT, 0)) AMOUNT, P.NARRATION "
    "FROM I_POMAS P LEFT JOIN ACMASTER A ON A.AC_CODE = P.AC_CODE "
    "WHERE COALESCE(P.TRANSFERRED, 'N') <> 'Y' AND COALESCE(P.TRAN_STATUS, 'A') = 'A' ORDER BY P.PONO");
// The column positions are a contract. PurchaseOrderText writes these nine columns by index, with
// the date at 1 and the amount at 5, and DownloadPurchaseOrder picks 0, 1, 2, 5 and 7 out of the
// text. A column added or moved here must be followed in both.
const QString kOrder = QStringLiteral(
    "SELECT P.PONO, P.PODATE, P.AC_CODE, A.AC_NAME, PM.TELEPHONE1, "
    "(COALESCE(P.AMOUNT, 0) - COALESCE(P.DISC_AMOUNT, 0) + COALESCE(P.TAX_AMOUNT, 0)) AMOUNT, P.REFNO, "
    "P.NARRATION, (SELECT FIRST 1 D.PRODDESC FROM I_PODET D WHERE D.POKEY = P.POKEY ORDER BY D.SLKEY) "
    "FROM I_POMAS P LEFT JOIN ACMASTER A ON A.AC_CODE = P.AC_CODE "
    "LEFT JOIN PARTYMAS PM ON PM.AC_CODE = P.AC_CODE WHERE P.POKEY = :K");
// One row per product account, net of the line discounts: 10 pieces at 5.00 less 2.00 give 48.00.
// The order's own discount and tax, which are in the AMOUNT of kOrder, are not in these sums.
const QString kOrderAccounts = QStringLiteral(
    "SELECT PR.PAC_CODE, SUM(COALESCE(D.QUANTITY, 0) * COALESCE(D.PRICE, 0) - COALESCE(D.DISC_AMOUNT, 0)) "
    "FROM I_PODET D JOIN I_PRODUCT PR ON PR.PRODKEY = D.PRODKEY WHERE D.POKEY = :K "
    "GROUP BY PR.PAC_CODE ORDER BY PR.PAC_CODE");

bool emptyText(const Field &f) {
    return f.IsNull() || f.AsString().trimmed().isEmpty();
}

// Falls back on the base currency while the header is closed or has no record, so the callers can
// round before a voucher exists.
qint16 voucherDecimals(DataSet &h) {
    return AccountsModule().GetDecimal(h.Active() && !h.IsEmpty() ? S(h, "CURRENCY_CODE")
                                                                  : AccountsModule().AC_BaseCurrency());
}

}  // namespace

TSalesInvData::TSalesInvData() : TranDetD(QStringLiteral("TranDetD"), kTranDetD, UpdateMode::WhereKeyOnly) {
    ATranCode = 1;
    DataSet &h = cdsTranHead;
    // The flag passed along is true while the voucher has no lines.
    declare(h, "AC_CODE").OnValidate = [this](Field &f) {
        AccountsModule().ValidateVoucherHeaderAccount(f, !cdsTranDet.Active() || cdsTranDet.IsEmpty());
    };
    declare(h, "VOUCHER_DATE").OnValidate = [](Field &f) {
        AccountsModule().ValidateVoucherDate(f, VoucherDateOfInvoice);
    };
    declare(h, "REF_DOC_NO").OnValidate = [](Field &f) {
        DataSet &ds = f.Owner();
        if (!f.AsString().trimmed().isEmpty())
            AccountsModule().ValidateREF_DOC_NO(F(ds, "TRAN_CODE").AsInteger(),
                                                F(ds, "VOUCHER_NO").AsInteger(), S(ds, "AC_CODE"),
                                                f.AsString());
    };
    // The due date follows from the type and the reference date together, so both fields
    // recalculate it, whichever is entered last.
    declare(h, "TRAN_TYPE_ID").OnValidate = [this](Field &f) { setDueDate(f.Owner()); };
    declare(h, "REF_DOC_DATE").OnChange = [this](Field &f) { setDueDate(f.Owner()); };
    declareCurrencyCalc(h, "TOTAL_EXCL_TAX");
    // The base handler is copied before it is replaced and runs first, so the fields set below
    // stand over whatever it put in them.
    const DataSet::Event journalCalc = h.OnCalcFields;
    h.OnCalcFields = [journalCalc](DataSet &ds) {
        journalCalc(ds);
        TdmAccounts &m = AccountsModule();
        const qint16 d = m.GetDecimal(S(ds, "CURRENCY_CODE"));
        const Currency net = C(ds, "FC_AMOUNT") - C(ds, "DISC_FC_AMOUNT");
        if (S(ds, "CURRENCY_CODE") == m.AC_BaseCurrency())
            F(ds, "TOTALFC").SetAsCurrency(Currency());
        // The header's FC_AMOUNT is built from line amounts that include tax, so the tax is taken
        // off again here: 105.00 without discount and with 5.00 tax shows 100.00.
        F(ds, "TOTAL_EXCL_TAX").SetAsCurrency(roundC(net - C(ds, "TAX_AMOUNT"), d));
    };

    DataSet &l = cdsTranDet;
    // The filter is set again at each opening, after the inherited handler, which may be unset and
    // is tested for that.
    const DataSet::Event resolve = l.BeforeOpen;
    l.BeforeOpen = [resolve](DataSet &ds) {
        if (resolve)
            resolve(ds);
        ds.SetFilter(kHideGenerated);
        ds.SetFiltered(true);
    };
    declareCurrencyCalc(l, "TAX_AMOUNT");
    // Turns the percentage into an amount: 5 percent of 200.00 gives 10.00. While
    // discountFromAmount_ is set the amount is the value being entered, and recalculating it from
    // the percentage would overwrite it.
    declare(l, "DISC_PERC").OnValidate = [this](Field &f) {
        if (discountFromAmount_)
            return;
        DataSet &ds = f.Owner();
        F(ds, "DISC_FC_AMOUNT")
            .SetAsCurrency(percentOf(C(ds, "FC_AMOUNT"), f.AsFloat(), voucherDecimals(cdsTranHead)));
    };
    declare(l, "DISC_FC_AMOUNT").OnValidate = [this](Field &f) {
        AccountsModule().ValidateLineDiscountAmount(f, discountFromAmount_);
    };
    declare(l, "JOB_NO").OnValidate = [this](Field &f) {
        checkJobBudget(f.Owner(), QStringLiteral("      "), false);
    };
    l.OnNewRecord = [journalNew = l.OnNewRecord](DataSet &ds) {
        journalNew(ds);
        F(ds, "TAX_CODE").SetAsString(QStringLiteral("N/A"));
    };
    l.BeforeInsert = [this, journalInsert = l.BeforeInsert](DataSet &ds) {
        // Serial numbers from 100 belong to the generated lines.
        if (!ds.IsEmpty()) {
            KeepPosition keep(ds);
            ds.Last();
            if (F(ds, "SERIAL_NO").AsInteger() + 1 >= kFirstGeneratedSerial)
                throw EMvException(QStringLiteral("A voucher holds at most 99 lines."));
        }
        journalInsert(ds);
    };
    // The descriptions are linked to the current line by its key, so they must go while that line
    // is still there. The base handler runs first: if it throws, no description has been deleted
    // yet.
    l.BeforeDelete = [this, journalDelete = l.BeforeDelete](DataSet &ds) {
        journalDelete(ds);
        // the line's descriptions go with it
        DataSet &d = cdsTranDetD;
        if (d.Active())
            while (!d.IsEmpty()) {
                d.First();
                d.Delete();
            }
    };

    DataSet &d = cdsTranDetD;
    d.SetMasterSource(&TranDet.ds);
    d.SetMasterFields(QStringLiteral("TRAN_CODE;TRAN_NO;SERIAL_NO"));
    d.SetPacketRecords(0);
    d.AddCalcField(QStringLiteral("TotAmount"), FieldType::Currency);
    // The next SUBKEY is worked out before the insert, while the cursor can still go to the last
    // row, and OnNewRecord then writes it from nextSubKey_. Rows 1 and 2 give 3; an empty set
    // starts at 1.
    d.BeforeInsert = [this](DataSet &ds) {
        if (ds.IsEmpty()) {
            nextSubKey_ = 1;
        } else {
            ds.Last();
            nextSubKey_ = F(ds, "SUBKEY").AsInteger() + 1;
        }
        // Work on the descriptions puts their line into edit state too, here as well as before an
        // edit or a delete, so that a changed description does not leave its line looking
        // untouched.
        if (cdsTranDet.Active())
            ensureEditing(cdsTranDet);
    };
    d.OnNewRecord = [this](DataSet &ds) { F(ds, "SUBKEY").SetAsInteger(nextSubKey_); };
    d.BeforeEdit = [this](DataSet &) {
        if (cdsTranDet.Active())
            ensureEditing(cdsTranDet);
    };
    d.BeforeDelete = d.BeforeEdit;
    // Quantity times price, rounded to the decimals of the header's currency: 3 at 12.50 give
    // 37.50. TakeLineDetails adds these rounded amounts up.
    d.OnCalcFields = [this](DataSet &ds) {
        F(ds, "TotAmount")
            .SetAsCurrency(
                roundC(mulC(C(ds, "AMOUNT"), F(ds, "QUANTITY").AsFloat()), voucherDecimals(cdsTranHead)));
    };
    d.OnReconcileError = h.OnReconcileError;
}

TSalesInvData::~TSalesInvData() {
    // An exception leaving a destructor would end the program, so a failure to close is swallowed.
    try {
        cdsTranDetD.Close();
    } catch (...) {
    }
}

// Reopening reads the descriptions for the voucher just opened. The remembered order is dropped,
// or saving this voucher could mark an order that was downloaded into another one.
void TSalesInvData::AfterOpenVoucher() {
    cdsTranDetD.Close();
    cdsTranDetD.Open();
    POAmt = Currency();
    POKey = 0;
}

bool TSalesInvData::SalesSide() const {
    return inCodes(ATranCode, {1, 11, 14, 21});
}

// This decides more than display: SaveJv also asks it whether to generate the tax lines. A saved
// voucher whose MODULECODE is not A shows no tax, while a new one does as soon as tax is enabled.
bool TSalesInvData::TaxShown() const {
    DataSet &h = const_cast<DataSet &>(cdsTranHead);
    return IsTaxEnabled &&
           (!HasVoucher() || S(h, "MODULECODE") == QLatin1String("A") || h.State() == DataSetState::Insert);
}

bool TSalesInvData::MayChange() const {
    return true;
}

// ---- header -----------------------------------------------------------------------------------------------

void TSalesInvData::cdsTranHeadNewRecord(DataSet &ds) {
    TJvData::cdsTranHeadNewRecord(ds);
    F(ds, "TAX_AMOUNT").SetAsCurrency(0);
    F(ds, "TAX_INCLUSIVE")
        .SetAsString(IsTaxEnabled && TaxInclusive == QLatin1String("Y") ? QStringLiteral("Y")
                                                                        : QStringLiteral("N"));
    if (!UserBranchCode.isEmpty())
        F(ds, "BRANCH_CODE").SetAsString(UserBranchCode);
    POAmt = Currency();
    POKey = 0;
}

// The checks come before any change, so a refused post leaves the narrations as typed. The base
// handler comes last and sees the cleaned texts. The order limit check is given POKey, which is
// why SaveJv clears it after the save and not before.
void TSalesInvData::cdsTranHeadBeforePost(DataSet &ds) {
    TdmAccounts &m = AccountsModule();
    if (m.IsPeriodClosed(F(ds, "VOUCHER_DATE").AsDate()))
        throw EMvException(PeriodClosedMessage);
    m.CheckOrderAmountLimit(ds, fdqTranCtrl, POKey);
    F(ds, "NARRATION").SetAsString(trimControl(S(ds, "NARRATION")));
    F(ds, "NARRATION2").SetAsString(trimControl(S(ds, "NARRATION2")));
    TJvData::cdsTranHeadBeforePost(ds);
}

// For purchases (code 2) TRAN_TYPE_ID is used as the number of credit days, counted from the
// reference date or, without one, from the voucher date: 10 March with 30 gives 9 April. Without a
// type the due date is left as it is.
void TSalesInvData::setDueDate(DataSet &h) {
    if (F(h, "TRAN_CODE").AsInteger() != 2 || F(h, "TRAN_TYPE_ID").IsNull())
        return;
    const int days = F(h, "TRAN_TYPE_ID").AsInteger();
    const QDateTime ref = F(h, "REF_DOC_DATE").AsDateTime();
    const QDateTime from = ref.isValid() ? ref : F(h, "VOUCHER_DATE").AsDateTime();
    if (from.isValid())
        F(h, "DUE_DATE").SetAsDateTime(from.addDays(days));
}

// Fills in the other half of the discount: 10.00 on 200.00 gives 5 percent. The percentage is the
// half that lasts, since RecalcJvTotals works the amount out from it again. With a zero total no
// percentage can be derived, so an entered amount leaves the old one in place.
void TSalesInvData::HeaderDiscountEntered(bool percent) {
    DataSet &h = cdsTranHead;
    if (!h.IsEditing())
        return;
    // Throws when there is no account to post the discount on, before either discount field is
    // changed here.
    CheckSalesDiscountAccount();
    const qint16 d = voucherDecimals(h);
    const double fc = C(h, "FC_AMOUNT").toDouble();
    if (fc != 0) {
        if (percent)
            F(h, "DISC_FC_AMOUNT")
                .SetAsCurrency(percentOf(C(h, "FC_AMOUNT"), F(h, "DISC_PERC").AsFloat(), d));
        else
            F(h, "DISC_PERC").SetAsFloat(C(h, "DISC_FC_AMOUNT").toDouble() * 100 / fc);
    } else if (percent) {
        F(h, "DISC_FC_AMOUNT").SetAsCurrency(0);
    }
    // The tax of the lines is on the amount after the header discount: totals and base amounts follow.
    RecalcJvTotals();
}

// The account depends on the header's side, and RecalcJvTotals can turn that side over. The answer
// for an earlier state may thus be out of date, and SaveJv asks again before the generated lines
// are made.
void TSalesInvData::CheckSalesDiscountAccount() {
    TdmAccounts &m = AccountsModule();
    if (!m.cdsDefAcMasL.Active())
        m.cdsDefAcMasL.Open();
    const bool debit = !cdsTranHead.Active() || S(cdsTranHead, "DR_CR") != QLatin1String("C");
    // the account of the header's side, the one the discount line is posted on
    const QString account =
        S(m.cdsDefAcMasL, debit ? "SALES_DISC_ACCODE" : "PURCH_DISC_ACCODE").left(8).trimmed();
    // Left in the accounts module as shared state; it is set even when the test below throws.
    m.DefSalesDiscAc = account;
    if (account.isEmpty() || !m.locateAccount(account))
        throw EMvException(QStringLiteral("Discount A/c Code does not exist."));
}

// ---- lines ------------------------------------------------------------------------------------------------

void TSalesInvData::cdsTranDetCalcFields(DataSet &ds) {
    TdmAccounts &m = AccountsModule();
    DataSet &h = cdsTranHead;
    F(ds, "ALLOCATE").SetAsString(QStringLiteral("..."));
    // A header in edit state counts as present even if its dataset still reports itself empty, so
    // the lines of a new voucher get their tax.
    const bool header = h.Active() && (!h.IsEmpty() || h.IsEditing());
    const Currency net = C(ds, "FC_AMOUNT") - C(ds, "DISC_FC_AMOUNT");
    Currency tax;
    if (IsTaxEnabled && header && S(h, "MODULECODE") == QLatin1String("A") &&
        F(ds, "TRAN_TYPE_ID").AsInteger() != kGenerated) {
        // The tax base is the line after its own and the header's discount, but NET_AMOUNT keeps
        // the header discount in, because the header carries that separately. A line of 100.00
        // less 10.00 is 90.00 net; a header discount of 10 percent makes the base 81.00; with 4.05
        // tax on top NET_AMOUNT is 94.05.
        const Currency base = net - percentOf(net, F(h, "DISC_PERC").AsFloat(), 4);
        tax = m.GetTaxAmount(base, m.GetTaxPerc(S(ds, "TAX_CODE")), S(h, "TAX_INCLUSIVE"));
    }
    F(ds, "TAX_AMOUNT").SetAsCurrency(tax);
    const bool inclusive = header && S(h, "TAX_INCLUSIVE") == QLatin1String("Y");
    F(ds, "NET_AMOUNT").SetAsCurrency(roundC(inclusive ? net : net + tax, voucherDecimals(h)));
}

void TSalesInvData::cdsTranDetAC_CODEValidate(Field &Sender) {
    DataSet &h = cdsTranHead;
    if (h.Active() && Sender.AsString() == S(h, "AC_CODE"))
        throw EMvException(QStringLiteral("Cannot select the same account selected in the header"));
    TJvData::cdsTranDetAC_CODEValidate(Sender);
}

void TSalesInvData::cdsTranDetFC_AMOUNTValidate(Field &Sender) {
    TJvData::cdsTranDetFC_AMOUNTValidate(Sender);
    checkJobBudget(Sender.Owner(), QStringLiteral("   "), true);
}

// Applies to purchase lines with a job while OEControl is on, except for department AA. It runs
// from both the job number and the amount, so the order in which they are typed does not matter.
// The caller's plain flag chooses the exception class and indent only shapes the message.
void TSalesInvData::checkJobBudget(DataSet &l, const QString &indent, bool plain) {
    DataSet &h = cdsTranHead;
    if (ATranCode != 2 || !OEControl || emptyText(F(l, "JOB_NO")) || S(l, "DEPTCODE") == QLatin1String("AA"))
        return;
    // The budget is compared in converted money: 100.00 at a rate of 3.75 counts as 375.00. Zero
    // and negative amounts pass unchecked.
    const Currency u = mulC(C(l, "FC_AMOUNT"), F(h, "CONV_RATE").AsFloat());
    if (u <= Currency())
        return;
    Currency used = u, budget;
    if (AccountsModule().ValidateBudgetedCost(l, 2, F(l, "TRAN_NO").AsInteger(), S(l, "AC_CODE"),
                                              S(l, "JOB_NO"), used, budget))
        return;
    const QString text = TdmAccounts::JobBudgetMessage(budget, used, u, indent);
    if (plain)
        throw MolvoError(text);
    throw EMvException(text);
}

void TSalesInvData::cdsTranDetAfterPost(DataSet &ds) {
    DataSet &d = cdsTranDetD;
    if (AccountsModule().InvDetails && d.Active() && !emptyText(F(ds, "NARRATION"))) {
        // The description's own handlers would put the line that has just been posted back into
        // edit state. With BeforeInsert suspended nothing numbers the new row either, so
        // nextSubKey_ is set by hand below.
        EventSuspend<DataSet::Event> noLineEdit(d.BeforeEdit);
        EventSuspend<DataSet::Event> noLineInsert(d.BeforeInsert);
        const QString description = S(ds, "NARRATION").left(60);
        if (d.IsEmpty()) {
            nextSubKey_ = 1;
            d.Append();
            F(d, "QUANTITY").SetAsFloat(1);
            F(d, "AMOUNT").SetAsCurrency(C(ds, "AMOUNT"));
        } else {
            d.First();
            d.Edit();
        }
        F(d, "DESCRIPTION").SetAsString(description);
        d.Post();
    }
    RecalcJvTotals();
}

// The opposite direction to cdsTranDetAfterPost: the descriptions determine the line. Its amount
// becomes the sum of their totals and its narration the first description. The line is put into
// edit state only if the sum differs or there is a description text to take.
void TSalesInvData::TakeLineDetails() {
    DataSet &l = cdsTranDet;
    DataSet &d = cdsTranDetD;
    if (!l.Active() || !d.Active())
        return;
    const Currency sum = AccountsModule().SumOfField(F(d, "TotAmount"));
    QString first;
    if (!d.IsEmpty()) {
        KeepPosition keep(d);
        d.First();
        first = S(d, "DESCRIPTION").trimmed();
    }
    if (sum != C(l, "FC_AMOUNT")) {
        ensureEditing(l);
        F(l, "FC_AMOUNT").SetAsCurrency(sum);
    }
    if (!first.isEmpty()) {
        ensureEditing(l);
        F(l, "NARRATION").SetAsString(first);
    }
}

// ---- totals -----------------------------------------------------------------------------------------------

void TSalesInvData::RecalcJvTotals() {
    DataSet &h = cdsTranHead;
    DataSet &l = cdsTranDet;
    if (!h.Active())
        return;
    const QString side = S(h, "DR_CR");
    Currency total, tax;
    // Lines on the header's own side count against the total, the others towards it: on a debit
    // header, credit lines of 300.00 and a debit line of 50.00 make 250.00. Skipping the generated
    // lines lets this run again after they were added without counting the tax twice.
    readRowsAsTyped(l, [&] {
        if (F(l, "TRAN_TYPE_ID").AsInteger() == kGenerated)
            return;
        if (S(l, "DR_CR") == side) {
            total -= C(l, "NET_AMOUNT");
            tax -= C(l, "TAX_AMOUNT");
        } else {
            total += C(l, "NET_AMOUNT");
            tax += C(l, "TAX_AMOUNT");
        }
    });
    ensureEditing(h);
    const qint16 d = voucherDecimals(h);
    // The header amount is kept positive; a negative total is expressed by turning the side. With
    // 300.00 credit and 400.00 debit on a debit header the total is -100.00, so the header becomes
    // C with 100.00.
    if (total < Currency()) {
        F(h, "DR_CR").SetAsString(side == QLatin1String("C") ? QStringLiteral("D") : QStringLiteral("C"));
        total = roundC(absC(total), d);
    }
    F(h, "TAX_AMOUNT").SetAsCurrency(absC(tax));
    F(h, "FC_AMOUNT").SetAsCurrency(total);
    // Must follow the new FC_AMOUNT, which it is a percentage of, and come before the base amounts
    // are recalculated.
    F(h, "DISC_FC_AMOUNT").SetAsCurrency(percentOf(C(h, "FC_AMOUNT"), F(h, "DISC_PERC").AsFloat(), d));
    RecalcJvBaseAmounts();
}

void TSalesInvData::PostInvoiceTaxLines() {
    TdmAccounts::TTaxPosting p;
    p.header = &cdsTranHead;
    p.lines = &cdsTranDet;
    const int code = ATranCode;
    // The transaction code is captured by value and picks the account for a tax code together with
    // it.
    p.taxAccount = [code](DbTransaction &tr, const QString &taxCode, const QString &) {
        QString account;
        GetTaxAccountForTranCode(tr, taxCode, code, account);
        return account;
    };
    p.updateTotals = [this] { RecalcJvTotals(); };
    // Ordinary lines end at serial 99, so numbering from here cannot collide with them.
    p.firstSerial = kFirstGeneratedSerial;
    AccountsModule().PostTaxEntry(p);
}

// ---- purchase order ---------------------------------------------------------------------------------------

QString TSalesInvData::OpenPurchaseOrdersQuery() {
    return kOpenOrders;
}

// Gives the order as one text: nine fields each closed by a semicolon, a tilde, then
// account>amount pairs each closed by a comma, such as 4010>48.0000,4020>12.5000, at the end. An
// unknown key gives an empty text.
QString TSalesInvData::PurchaseOrderText(qint32 poKey) {
    DbTransaction tr(AcctDataConnection(), DbTransactionOptions{DbIsolation::ReadCommitted, true});
    QString text;
    {
        DbStatement st(tr, kOrder);
        st.setParam(QStringLiteral("K"), poKey);
        st.execute();
        if (!st.next())
            return {};
        for (int i = 0; i < 9; ++i) {
            const QVariant v = st.value(i);
            if (i == 1)
                text += v.toDateTime().date().toString(QtShortDateFormat());
            else if (i == 5)
                text += QString::number(v.toDouble(), 'f', 4);
            else
                text += v.toString()
                            .replace(QLatin1Char(';'), QLatin1Char(','))
                            .replace(QLatin1Char('~'), QLatin1Char('-'));
            text += QLatin1Char(';');
        }
    }
    text += QLatin1Char('~');
    DbStatement st(tr, kOrderAccounts);
    st.setParam(QStringLiteral("K"), poKey);
    st.execute();
    while (st.next())
        text += st.value(0).toString() + QLatin1Char('>') + QString::number(st.value(1).toDouble(), 'f', 4) +
                QLatin1Char(',');
    return text;
}

// Replaces the header's order data and all visible lines with those of the order. A key of zero or
// less, or one that is not found, returns before anything is changed.
void TSalesInvData::DownloadPurchaseOrder(qint32 poKey) {
    // Read by its key in this reader's own layout: the pickers write their texts apart (the inventory's
    // open-order picker has no supplier name, so its amount and narration stand elsewhere).
    const QString text = poKey > 0 ? PurchaseOrderText(poKey) : QString();
    if (text.isEmpty())
        return;
    POKey = poKey;
    DataSet &h = cdsTranHead;
    DataSet &l = cdsTranDet;
    const qsizetype tilde = text.indexOf(QLatin1Char('~'));
    const QStringList fields = text.left(tilde < 0 ? text.size() : tilde).split(QLatin1Char(';'));
    const auto field = [&fields](int i) { return i < fields.size() ? fields[i].trimmed() : QString(); };
    ensureEditing(h);
    F(h, "DOC_CR_REF").SetAsString(field(0));
    const QDate date = QDate::fromString(field(1), QtShortDateFormat());
    if (date.isValid())
        F(h, "DOC_CR_DATE").SetAsDateTime(QDateTime(date, QTime(0, 0)));
    if (!field(2).isEmpty())
        F(h, "AC_CODE").SetAsString(field(2));
    F(h, "NARRATION").SetAsString(field(7));
    bool numeric = false;
    const double amount = field(5).toDouble(&numeric);
    // An amount that cannot be read becomes zero, and SaveJv does not mark an order with a zero
    // amount.
    POAmt = numeric ? Currency::fromDouble(amount) : Currency();
    while (!l.IsEmpty()) {
        l.First();
        l.Delete();
    }
    if (tilde < 0)
        return;
    const QString narration = S(h, "NARRATION");
    // Each pair becomes one line: 4010>48.0000 gives account 4010 with 48.00 in a currency of two
    // decimals. A pair without a readable amount still gives its line, with zero.
    for (const QString &entry : text.mid(tilde + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype gt = entry.indexOf(QLatin1Char('>'));
        const QString account = (gt < 0 ? entry : entry.left(gt)).trimmed();
        bool ok = false;
        const double total = gt < 0 ? 0.0 : entry.mid(gt + 1).toDouble(&ok);
        appendImportedLine({{QStringLiteral("AC_CODE"), account},
                            {QStringLiteral("NARRATION"), narration},
                            {QStringLiteral("FC_AMOUNT"), ok ? RoundN(total, voucherDecimals(h)) : 0.0}});
    }
}

// ---- save -------------------------------------------------------------------------------------------------

void TSalesInvData::ExportInvoiceBranchFiles(const QString &folder) {
    DataSet &h = cdsTranHead;
    if (!HasVoucher())
        return;
    const QString branch = S(h, "BRANCH_CODE").trimmed();
    if (branch.isEmpty()) {
        Tell(QStringLiteral("Branch Code not entered!"), mtInformation);
        return;
    }
    BusyScope busy;
    // The number is padded to six digits, so voucher 42 of branch B1 goes to cm_1B1000042.cds for
    // the header and cm_2B1000042.cds for the lines.
    const QString number = QStringLiteral("%1").arg(F(h, "VOUCHER_NO").AsInteger(), 6, 10, QLatin1Char('0'));
    const std::pair<const QString *, const char *> parts[] = {{&kBranchHeader, "_1"}, {&kBranchLines, "_2"}};
    for (const auto &[sql, part] : parts) {
        // The rows are read from the database and not from the open datasets, whose filter would
        // keep the generated lines out of the file.
        DataChain rows(QStringLiteral("BranchExport"), *sql);
        rows.sds.SetParam(QStringLiteral("TRAN_CODE"), F(h, "TRAN_CODE").AsInteger());
        rows.sds.SetParam(QStringLiteral("TRAN_NO"), F(h, "TRAN_NO").AsInteger());
        rows.cds.Open();
        if (!rows.cds.IsEmpty())
            rows.cds.SaveToFile(QDir(folder).filePath(QStringLiteral("cm") + QLatin1String(part) + branch +
                                                      number + QStringLiteral(".cds")));
        rows.cds.Close();
    }
}

// The order of the steps matters: the open line is settled before the amounts are looked at, the
// generated lines are made before the order amount is compared, and the files for the branch are
// written once the save has succeeded. A cancelled voucher gets no discount check, no generated
// lines and no order mark.
void TSalesInvData::SaveJv() {
    TdmAccounts &m = AccountsModule();
    DataSet &h = cdsTranHead;
    DataSet &l = cdsTranDet;
    if (!h.Active())
        throw SilentAbort();
    if (emptyText(F(h, "AC_CODE")))
        throw EMvException(QStringLiteral("You should enter party code."));
    if (!m.GetPeriod(F(h, "VOUCHER_DATE").AsDate()))
        throw EMvException(QStringLiteral("Date is outside the active financial year"));
    SettlePendingLine(l);
    const bool cancelled = S(h, "TRAN_STATUS") == QLatin1String("C");
    if (!cancelled && C(h, "DISC_FC_AMOUNT") > Currency())
        CheckSalesDiscountAccount();
    // The generated lines follow the ordinary ones: the tax lines, and the header discount's line, which
    // a voucher needs with or without tax to balance.
    if (!cancelled && (TaxShown() || S(h, "MODULECODE") == QLatin1String("A")))
        PostInvoiceTaxLines();
    // The order is marked transferred inside the voucher's transaction: the mark and the purchase it
    // became commit or roll back together.
    const bool markOrder =
        !cancelled && ATranCode == 2 &&
        (CurrentProgCode == QLatin1String("MOLVOI") || CurrentProgCode == QLatin1String("MOLVOSP") ||
         CurrentProgCode == QLatin1String("MOLVORP")) &&
        POKey > 0 && POAmt > Currency() && POAmt == C(h, "FC_AMOUNT");
    TVoucherSaveRequest request;
    request.header = &h;
    request.details = {&l, &cdsAddlNarr, &cdsTranDetD};
    request.entryLines = &l;
    request.remarks = MenuCaption;
    request.logEntry = [this](bool isNew) {
        return JournalLogEntry(cdsTranHead, isNew, EditStart, QStringLiteral("TOTALFC"));
    };
    // The amount test means an order is marked only if the voucher still has its total: an order
    // of 105.00 is marked by a voucher of 105.00 and stays open after one of 90.00. The key is
    // captured by value, so the callback does not depend on POKey.
    if (markOrder)
        request.afterApply = [order = POKey](DbTransaction &tr) {
            DbStatement st(tr, kMarkTransferred);
            st.setParam(QStringLiteral("K"), order);
            st.execute();
        };
    const TVoucherSaveResult saved = SaveVoucher(request);
    // POKey and POAmt are still set at this point, so saving again after a failure can still mark
    // the order.
    if (!saved.saved())
        throw SilentAbort();
    if (markOrder) {
        POAmt = Currency();
        POKey = 0;
    }
    // Opened by the number the save returned. The export below takes its keys from this reopened
    // header.
    OpenJvByNo(saved.voucherNo);
    const bool branchEdition = CurrentProgCode == QLatin1String("MOLVOI") ||
                               CurrentProgCode == QLatin1String("MOLVOIP") ||
                               CurrentProgCode == QLatin1String("MOLVOIS");
    // Without a sync folder that is set and exists the export is skipped silently; the voucher is
    // already saved by then.
    if (branchEdition && SyncEnabled && !SyncFolder.trimmed().isEmpty() && QDir(SyncFolder).exists())
        ExportInvoiceBranchFiles(SyncFolder);
}
