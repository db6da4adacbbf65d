// The sales invoice family (invoice, cash memo, point-of-sale entry, stock issue, job card; the rules
// also know the cash-cum-delivery note and the touch point-of-sale sale): defaults, the party, prices,
// the stock check of a line, line and document discounts, charges and the totals, the guards, and the
// Find list.
#include "IvSalesDocs.h"
#include "I_InvLkpDataModule.h"
#include "IvPosDocs.h"
#include "IvRules.h"
#include "IvShared.h"
#include "platform/sys/Questions.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/db/Database.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionState.h"
#include "shell/core/TextUtils.h"

#include <cmath>

using namespace ivrules;
using ivmath::Keep;
using Payable = ivmath::TotalsRules::Payable;

namespace {

// Point-of-sale entries and touch sales may sell a negative quantity (goods back at the till).
bool negativeAllowed(int code) {
    // Asked both by the quantity rule and by the line's post test, so that the two agree on which
    // codes take a quantity below zero.
    return code == 7 || code == 22;
}

QString quoted(const QString &text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

// ---- chains and families ----------------------------------------------------------------------------------

namespace {

using D = TIvSalesDocs;

// Each header selects one document by its key, its details follow it.
const ChainSetup<D> kSalesChains[] = {
    {&D::InvMas, "select * from I_INVMAS where INVKEY = :INVKEY"},
    {&D::InvDet, "select * from I_INVDET where INVKEY = :INVKEY order by INVKEY, SLKEY", &D::InvMas, "INVKEY",
     "INVKEY;SLKEY"},
    {&D::InvAcc, "select * from I_INVACC where INVKEY = :INVKEY", &D::InvMas, "INVKEY", "INVKEY;SLKEY",
     "INVKEY;SLKEY;CHARGEKEY"},
    {&D::InvAddlNarr, "select * from I_ADDLNARR where TRAN_CODE = :TRAN_CODE and TRAN_KEY = :TRAN_KEY",
     &D::InvMas, "TRAN_CODE;INVKEY", "TRAN_CODE;TRAN_KEY"},
    {&D::InvDetSlNo, "select * from I_INVDETSLNO\nwhere INVKEY=:INVKEY and SLKEY=:SLKEY AND PRODKEY=:PRODKEY",
     &D::InvDet, "INVKEY;SLKEY;PRODKEY", "INVKEY;SLKEY;PRODKEY", "SERIALNO"},
    {&D::JobDept, "select * from JOB_DEPT where INVKEY = :INVKEY order by DEPTCODE, JOB_NO", &D::InvMas,
     "INVKEY", "INVKEY"},
    {&D::SalRetMas, "select * from I_SRMAS where SRKEY = :SRKEY"},
    {&D::SalRetDet, "select * from I_SRDET where SRKEY = :SRKEY order by SLKEY", &D::SalRetMas, "SRKEY",
     "SRKEY;SLKEY"},
    {&D::SalRetAcc, "select * from I_SRACC where SRKEY = :SRKEY", &D::SalRetMas, "SRKEY", "SRKEY;SLKEY",
     "SRKEY;SLKEY;CHARGEKEY"},
    {&D::SalRetAddlNarr, "select * from I_ADDLNARR where TRAN_CODE = :TRAN_CODE and TRAN_KEY = :TRAN_KEY",
     &D::SalRetMas, "TRAN_CODE;SRKEY", "TRAN_CODE;TRAN_KEY"},
};

}  // namespace

// The member's own name, turned into text, becomes the chain's name, so renaming a member in the
// constructor's list renames its chain as well.
#define IV_KEYED(name) name(QStringLiteral(#name), QString(), UpdateMode::WhereKeyOnly)
// The six invoice chains take this form, and InitFamilies marks their family direct to match; the
// four sales return chains stay with the plain form.
#define IV_DIRECT(name) \
    name(QStringLiteral(#name), QString(), UpdateMode::WhereKeyOnly, DataChain::On::Direct)

TIvSalesDocs::TIvSalesDocs(TIvShared &shared)
    : IV_DIRECT(InvMas),
      IV_DIRECT(InvDet),
      IV_DIRECT(InvAcc),
      IV_DIRECT(InvAddlNarr),
      IV_DIRECT(InvDetSlNo),
      IV_DIRECT(JobDept),
      IV_KEYED(SalRetMas),
      IV_KEYED(SalRetDet),
      IV_KEYED(SalRetAcc),
      IV_KEYED(SalRetAddlNarr),
      m_(shared) {
    // The order matters: the chains get their queries first, then InitFamilies ties them to the
    // families and sets the key parameter of the header queries, and the rules after that hang
    // their totals on famInv.
    InitChains();
    InitFamilies();
    InitInvoiceRules();
    InitSalesReturnRules();
    InitSerialRules();
    InitJobRowRules();
    InitInvoiceSave();
    InitSalesDocSaves();
}

#undef IV_KEYED
#undef IV_DIRECT

void TIvSalesDocs::InitChains() {
    // The table holds member pointers, not chains, so one constant table serves whichever object
    // is being built. A null master in a row means that the chain stands alone.
    applyChainSetups(*this, kSalesChains);
    // A refused row stops the write-back; the save's result or exception tells the user, once.
    const auto raise = [](DataSet &, const ReconcileError &, UpdateKind, ReconcileAction &a) {
        a = ReconcileAction::Abort;
    };
    for (DataChain *c : {&InvMas, &InvDet, &InvAcc, &InvAddlNarr, &InvDetSlNo, &JobDept, &SalRetMas,
                         &SalRetDet, &SalRetAcc, &SalRetAddlNarr})
        c->cds.OnReconcileError = raise;
}

void TIvSalesDocs::InitFamilies() {
    describe(famInv, "Inv", &InvMas, &InvDet, &InvAcc, &InvAddlNarr, "INVKEY", "INVNO", "INVDATE", "I_INVMAS",
             "I_INVKEY", 1);
    // The till's payment rows join them between these two when the module builds the till (PosDocs()).
    famInv.others = {&InvDetSlNo, &JobDept};
    famInv.direct = true;
    famInv.totals = {true, Keep::Decimals, 2, Payable::WithTax};
    famInv.taxAtBaseDecimals = true;
    famInv.chargeFields = {QStringLiteral("DESCRIPTION"), QStringLiteral("DEPTCODE"),
                           QStringLiteral("JOB_NO"),      QStringLiteral("QUANTITY"),
                           QStringLiteral("PRICE"),       QStringLiteral("DISC_PER"),
                           QStringLiteral("DISC_AMOUNT")};

    describe(famSalRet, "SalRet", &SalRetMas, &SalRetDet, &SalRetAcc, &SalRetAddlNarr, "SRKEY", "SRNO",
             "SRDATE", "I_SRMAS", "I_SRKEY", 11);
    famSalRet.amountKeep = Keep::Decimals;
    famSalRet.netKeep = Keep::Decimals;
    famSalRet.totals = {true, Keep::Decimals, 2, Payable::WithTax};
    famSalRet.chargeFields = {QStringLiteral("DEPTCODE"), QStringLiteral("JOB_NO")};
    // Document headers select one document; none until a screen opens one.
    for (TIvFamily *f : {&famInv, &famSalRet}) f->mas->sds.SetParam(QLatin1String(f->key), -1);
}

void TIvSalesDocs::InitInvoiceRules() {
    DataSet &h = cdsInvMas;
    // These figures are worked out again by cdsInvMasCalcFields and are not typed in. Other rules
    // read them, for example totalamount as the ceiling for PAIDAMOUNT, so they must be declared
    // before a rule asks for them by name.
    for (const char *n : {"netamount", "totalamount", "subtotal", "poschange", "balance_due"})
        h.AddCalcField(QLatin1String(n), FieldType::Float);
    h.AddLookupField(QStringLiteral("acname"), FieldType::String, 100, &dmAccounts->cdsAcmasterL,
                     QStringLiteral("AC_CODE"), QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME"));
    h.BeforeInsert = [this](DataSet &ds) { cdsInvMasBeforeInsert(ds); };
    h.BeforeEdit = [this](DataSet &ds) { cdsInvMasBeforeEdit(ds); };
    h.BeforePost = [this](DataSet &ds) { cdsInvMasBeforePost(ds); };
    h.OnNewRecord = [this](DataSet &ds) { cdsInvMasNewRecord(ds); };
    h.OnCalcFields = [this](DataSet &ds) { cdsInvMasCalcFields(ds); };
    validate(h, "INVDATE", [this](Field &f) { cdsInvMasINVDATEValidate(f); });
    validate(h, "AC_CODE", [this](Field &f) { cdsInvMasAC_CODEValidate(f); });
    validate(h, "CUST_CODE", [this](Field &f) { cdsInvMasCUST_CODEValidate(f); });
    validate(h, "LPONO", [this](Field &f) { cdsInvMasLPONOValidate(f); });
    validate(h, "CRDAYS", [this](Field &f) { cdsInvMasCRDAYSValidate(f); });
    validate(h, "SALESMAN_CODE", [this](Field &f) { cdsInvMasSALESMAN_CODEValidate(f); });
    validate(h, "CREDIT", [this](Field &f) { cdsInvMasCREDITValidate(f); });
    validate(h, "DISC_PER", [this](Field &f) { cdsInvMasDISC_PERValidate(f); });
    validate(h, "DISC_AMOUNT", [this](Field &f) { cdsInvMasDISC_AMOUNTValidate(f); });
    // validate() hands back the field, so the change rule is attached in the same statement. The
    // validate rule sets the new rate and display decimals; the change rule rounds the document to
    // the new currency.
    validate(h, "CURRENCY_CODE", [this](Field &f) { cdsInvMasCURRENCY_CODEValidate(f); }).OnChange =
        [this](Field &f) { cdsInvMasCURRENCY_CODEChange(f); };
    validate(h, "PAIDAMOUNT", [this](Field &f) { cdsInvMasPAIDAMOUNTValidate(f); });
    validate(h, "TERMSKEY", [this](Field &f) { cdsInvMasTERMSKEYValidate(f); });

    DataSet &l = cdsInvDet;
    l.AddCalcField(QStringLiteral("amount"), FieldType::Float);
    l.AddCalcField(QStringLiteral("netamount"), FieldType::Float);
    internalField(l, "stock", FieldType::Float);
    m_.addLineLookups(l, TIvShared::CostCentre::Carried);
    l.BeforeInsert = [this](DataSet &ds) { cdsInvDetBeforeInsert(ds); };
    l.BeforeEdit = [this](DataSet &ds) { cdsInvDetBeforeEdit(ds); };
    l.BeforePost = [this](DataSet &ds) { cdsInvDetBeforePost(ds); };
    l.AfterPost = [this](DataSet &ds) { cdsInvDetAfterPost(ds); };
    // Clearing the flag first keeps a deletion from being taken for a newly posted line, which
    // could bring in kit components. The totals then run as they do after a post.
    l.AfterDelete = [this](DataSet &ds) {
        invLinePostedNew_ = false;
        cdsInvDetAfterPost(ds);
    };
    l.BeforeDelete = [this](DataSet &ds) { cdsInvDetBeforeDelete(ds); };
    l.OnNewRecord = [this](DataSet &ds) { cdsInvDetNewRecord(ds); };
    l.OnCalcFields = [this](DataSet &ds) { m_.lineCalc(famInv, ds); };
    validate(l, "PRODKEY", [this](Field &f) { cdsInvDetPRODKEYValidate(f); });
    validate(l, "LOCKEY", [this](Field &f) { cdsInvDetLOCKEYValidate(f); });
    validate(l, "UNITKEY", [this](Field &f) { cdsInvDetUNITKEYValidate(f); });
    validate(l, "QUANTITY", [this](Field &f) { cdsInvDetQUANTITYValidate(f); });
    validate(l, "PRICE", [this](Field &f) { cdsInvDetPRICEValidate(f); });
    validate(l, "DISC_PER", [this](Field &f) { cdsInvDetDISC_PERValidate(f); });
    validate(l, "DISC_AMOUNT", [this](Field &f) { cdsInvDetDISC_AMOUNTValidate(f); });
    validate(l, "DEPTCODE", [this](Field &f) { cdsInvDetDEPTCODEValidate(f); });
    validate(l, "JOB_NO", [this](Field &f) { cdsInvDetJOB_NOValidate(f); });
    validate(l, "CCKEY", [this](Field &f) { cdsInvDetCCKEYValidate(f); });

    // Hooks through which the shared module can have this family total itself again without
    // knowing its handlers: one for the lines, one for the charges.
    famInv.lineTotals = [this] { invoiceLineTotals(); };
    famInv.chargeTotals = [this] { cdsInvAccAfterPost(cdsInvAcc); };

    DataSet &c = cdsInvAcc;
    c.AddLookupField(QStringLiteral("ac_code"), FieldType::String, 8, nullptr, {}, {}, {});
    c.BeforeInsert = [this](DataSet &ds) { cdsInvAccBeforeInsert(ds); };
    c.BeforeEdit = [this](DataSet &ds) { cdsInvAccBeforeEdit(ds); };
    // Deleting a charge changes the bill as much as editing it does, so it shares the edit
    // handler: the header goes into edit and the bill's discount is cleared.
    c.BeforeDelete = [this](DataSet &ds) { cdsInvAccBeforeEdit(ds); };
    c.AfterPost = [this](DataSet &ds) { cdsInvAccAfterPost(ds); };
    c.AfterDelete = [this](DataSet &ds) { cdsInvAccAfterPost(ds); };
    c.OnNewRecord = [this](DataSet &ds) { cdsInvAccNewRecord(ds); };
    validate(c, "CHARGEKEY", [this](Field &f) { cdsInvAccCHARGEKEYValidate(f); });
    validate(c, "QUANTITY", [this](Field &f) { cdsInvAccQUANTITYValidate(f); });
    // Price and quantity share one rule, since a change of either gives the amount again as price
    // x quantity.
    validate(c, "PRICE", [this](Field &f) { cdsInvAccQUANTITYValidate(f); });
    validate(c, "DISC_PER", [this](Field &f) { cdsInvAccDISC_PERValidate(f); });
    validate(c, "DISC_AMOUNT", [this](Field &f) { cdsInvAccDISC_AMOUNTValidate(f); });
    validate(c, "AMOUNT", [this](Field &f) { cdsInvAccAMOUNTValidate(f); });
    validate(c, "DEPTCODE", [this](Field &f) { cdsInvAccDEPTCODEValidate(f); });
    validate(c, "JOB_NO", [this](Field &f) { cdsInvAccJOB_NOValidate(f); });

    // A change to a narration or job row alone also puts the header into edit, so the document as
    // a whole counts as being changed. With no header open the rows are left to themselves.
    for (DataSet *ds : {&cdsInvAddlNarr, &cdsJobDept})
        for (DataSet::Event *e : {&ds->BeforeInsert, &ds->BeforeEdit, &ds->BeforeDelete})
            *e = [this](DataSet &) {
                if (cdsInvMas.Active())
                    ensureEditing(cdsInvMas);
            };
}

// ---- formats, numbering, lookups
// ----------------------------------------------------------------------------

void TIvSalesDocs::SetINVDecimalFormat(const QString &CurrCode) {
    const QString format = TransDecimalFormatText(dmAccounts->GetDecimal(CurrCode));
    // Fields that a dataset does not carry are passed over, so a name may stay in these lists even
    // where the field is absent.
    const auto set = [&](DataSet &ds, std::initializer_list<const char *> names) {
        for (const char *n : names)
            if (Field *f = ds.FindField(QLatin1String(n)))
                f->SetDisplayFormat(format);
    };
    set(cdsInvMas, {"AMOUNT", "CHARGEAMOUNT", "DISC_AMOUNT", "netamount", "totalamount", "subtotal",
                    "PAIDAMOUNT", "RECEIVED_AMOUNT", "TAX_AMOUNT", "poschange", "balance_due"});
    set(cdsInvDet, {"PRICE", "DISC_AMOUNT", "amount", "netamount"});
    set(cdsInvAcc, {"DISC_AMOUNT", "AMOUNT", "PRICE"});
    set(m_.PosDocs().cdsInvPos, {"AMOUNT"});
}

void TIvSalesDocs::CalcInvTotal() {
    // The common way to the totals: lines, charges, the document discount and the header's post
    // come through here, so the figures are worked out by one routine.
    m_.calcFamilyTotals(famInv);
}

bool TIvSalesDocs::GenerateInvNoFromBranch() {
    return m_.branchNumber(famInv, "INV_REFNO");
}

QString TIvSalesDocs::GetCostCentreAcCode(const QString &nJobno, qint32 nCCKey) {
    // Gives an empty string when the job has no such cost centre; cdsInvDetCCKEYValidate relies on
    // that to leave the line's account as it is.
    return ivsql::value(AcctDataConnection(),
                        QStringLiteral("SELECT AC_CODE FROM JOB_CCENTRE WHERE JOB_NO = :J AND CCKEY = :C"),
                        {{QStringLiteral("J"), nJobno}, {QStringLiteral("C"), nCCKey}})
        .toString();
}

// ---- header -----------------------------------------------------------------------------------------------

void TIvSalesDocs::cdsInvMasBeforeInsert(DataSet &) {
    // The account list is opened here because the header's acname lookup and the customer rule
    // both read from it.
    dmAccounts->GetTranControlDefaults(dmAccounts->AC_ActiveTranCode());
    if (!dmAccounts->cdsAcmasterL.Active())
        dmAccounts->cdsAcmasterL.Open();
}

void TIvSalesDocs::cdsInvMasNewRecord(DataSet &ds) {
    // Without this the calculated figures would be worked out again while the defaults below are
    // still half written.
    EventSuspend<DataSet::Event> noCalc(ds.OnCalcFields);
    // The discount rules act on more than their own field: they post or cancel an open charge row
    // and may run the totals. Plain zeros for a new header must not set that off.
    Detach noDiscount(ds, {"DISC_PER", "DISC_AMOUNT"});
    for (const char *n :
         {"AMOUNT", "CHARGEAMOUNT", "DISC_PER", "DISC_AMOUNT", "TAX_AMOUNT", "RECEIVED_AMOUNT"})
        F(ds, n).SetAsFloat(0);
    F(ds, "VERIFIED").SetAsString(QStringLiteral("N"));
    TIvShared::newHeaderTax(ds, false);
    F(ds, "CREDIT").SetAsString(QStringLiteral("Y"));
    for (const char *n : {"LPONO", "REFNO", "PAYTERMS", "NARRATION", "SHIPPINGMETHOD", "SHIPPINGTERMS"})
        F(ds, n).SetAsString(QString());
    // Written without its rule, which would look the party up and fill the narration row.
    putQuiet(ds, "CUST_CODE", QString());
    F(ds, "PRINTCOUNT").SetAsInteger(0);
    // Stored as null, not as an empty string, when the user has no branch.
    F(ds, "BRANCH_CODE").SetValue(UserBranchCode.isEmpty() ? QVariant() : QVariant(UserBranchCode));
    qint32 pm = 0;
    DataSet &methods = m_.lookups().cdsPaymentMethodL;
    if (!methods.Active())
        methods.Open();
    // Takes the first payment method of PM_TYPE 0 and stops there, since pm is then no longer 0.
    // With no such method PM_ID is stored as 0.
    for (int r = 1; r <= methods.RecordCount() && pm == 0; ++r)
        methods.ReadRecord(r, [&] {
            if (I(methods, "PM_TYPE") == 0)
                pm = I(methods, "PM_ID");
        });
    F(ds, "PM_ID").SetAsInteger(pm);
    // A new document has no earlier total to compare with, and no salesman has given it a
    // department yet.
    m_.PrevInvTot = 0;
    m_.salesmanDept_ = {};
}

void TIvSalesDocs::cdsInvMasCalcFields(DataSet &ds) {
    const ivmath::HeaderFigures h = m_.salesHeaderCalc(famInv, ds);
    // The figure is total minus paid, so paying more than the total makes it negative: 47.50
    // against 50.00 gives -2.50. Other codes leave poschange unset here.
    if (codeOf(ds) == 22)
        setMoney(F(ds, "poschange"), RoundN(h.total - M(ds, "PAIDAMOUNT"), m_.docDecimals(famInv)));
    setMoney(F(ds, "balance_due"), h.total - M(ds, "RECEIVED_AMOUNT"));
}

void TIvSalesDocs::cdsInvMasBeforeEdit(DataSet &ds) {
    // The guard goes first, so that if it raises, neither the remembered total nor the control
    // defaults have been touched.
    m_.headerEditGuard(famInv, true, true, true);
    // The total before this edit. The customer rule passes it to ValidateCustomer beside the
    // current total, so it must be taken before a figure changes.
    m_.PrevInvTot = M(ds, "totalamount");
    dmAccounts->GetTranControlDefaults(dmAccounts->AC_ActiveTranCode());
    if (!dmAccounts->cdsAcmasterL.Active())
        dmAccounts->cdsAcmasterL.Open();
}

void TIvSalesDocs::cdsInvMasBeforePost(DataSet &ds) {
    m_.refuseClosedPeriod(famInv);
    // Nulls become 0 without the discount rules, which would otherwise start settling charge rows
    // in the middle of the header's post.
    for (const char *n : {"DISC_AMOUNT", "DISC_PER"})
        if (isNull(ds, n))
            putQuiet(ds, n, 0.0);
    // A missing figure, or one above 99999999, is stored as 0; exactly 99999999 still passes.
    if (isNull(ds, "RECEIVED_AMOUNT") || M(ds, "RECEIVED_AMOUNT") > 99999999)
        F(ds, "RECEIVED_AMOUNT").SetAsCurrency(Currency());
    // Documents of code 21 are stored as credit whatever was entered.
    if (codeOf(ds) == 21)
        putQuiet(ds, "CREDIT", QStringLiteral("Y"));
    // An account of its own for the money received is kept; a blank one takes the customer's
    // account.
    if (empty(ds, "RECEIVED_AC_CODE"))
        F(ds, "RECEIVED_AC_CODE").SetValue(F(ds, "AC_CODE").Value());
    // Comes last, so that the totals are built from the values put right above and are the ones
    // stored.
    CalcInvTotal();
}

void TIvSalesDocs::cdsInvMasINVDATEValidate(Field &f) {
    m_.refuseDateOutsideYear(f.AsDate());
    dmAccounts->FollowRateToDate(f);
    DataSet &h = f.Owner();
    // 10 January with 30 credit days falls due on 9 February. The same sum stands in the CRDAYS
    // rule, so the due date follows whichever of the two is changed.
    F(h, "DUEDATE").SetAsDateTime(f.AsDateTime().addDays(I(h, "CRDAYS")));
    // A job card's job starts on the card's date unless the user gave it another.
    DataSet &job = cdsJobDept;
    const QVariant &prior = f.PriorValue();
    // The prior value is the card's date before this change. If the job started on that very day,
    // its start is taken to have come from the card and moves along; a different start date stays.
    if (codeOf(h) == 24 && job.Active() && !job.IsEmpty() && prior.isValid() && !prior.isNull() &&
        !isNull(job, "STARTDATE") && F(job, "STARTDATE").AsDate() == prior.toDate()) {
        ensureEditing(job);
        F(job, "STARTDATE").SetValue(f.Value());
    }
}

void TIvSalesDocs::cdsInvMasCRDAYSValidate(Field &f) {
    DataSet &h = f.Owner();
    // Without an invoice date there is nothing to count from; the due date is then set when the
    // date is entered.
    if (!isNull(h, "INVDATE"))
        F(h, "DUEDATE").SetAsDateTime(F(h, "INVDATE").AsDateTime().addDays(f.AsInteger()));
}

void TIvSalesDocs::cdsInvMasTERMSKEYValidate(Field &f) {
    DataSet &h = f.Owner();
    DataSet &terms = dmAccounts->cdsTermsL;
    if (!terms.Active())
        terms.Open();
    // A cleared or unknown term leaves the due date and credit days as they stand.
    if (f.IsNull() || !terms.Locate(QStringLiteral("TERMSKEY"), f.Value()))
        return;
    const QDate from = F(h, "INVDATE").AsDate();
    // Days are added first and the month end is taken after: 10 January plus 30 days is 9
    // February, and an end-of-month term moves that to 28 February in a common year.
    QDate due = from.addDays(I(terms, "NOOFDAYS"));
    if (S(terms, "ENDOFMONTH") == QLatin1String("Y"))
        due = EndOfMonthDate(due);
    F(h, "DUEDATE").SetAsDateTime(QDateTime(due, QTime(0, 0)));
    // Stored as the days really counted, 49 in that example. This write runs the CRDAYS rule,
    // which arrives at the same due date, and a later change of the invoice date keeps the
    // distance.
    put(h, "CRDAYS", int(from.daysTo(due)));
}

void TIvSalesDocs::cdsInvMasAC_CODEValidate(Field &f) {
    DataSet &h = f.Owner();
    const QString code = f.AsString();
    DataSet &accounts = dmAccounts->cdsAcmasterL;
    if (!accounts.Active())
        accounts.Open();
    // A code absent from the loaded list may still exist in ACMASTER. An unknown code is refused;
    // an existing one is accepted, but the rule ends there, without the customer check or the
    // party's defaults.
    if (!accounts.Locate(QStringLiteral("AC_CODE"), code)) {
        if (!ivsql::value(AcctDataConnection(), QStringLiteral("SELECT 1 FROM ACMASTER WHERE AC_CODE = :A"),
                          {{QStringLiteral("A"), code}})
                 .isValid())
            throw MolvoError(QStringLiteral("Invalid Customer Code!"));
        return;
    }
    const QString name = S(accounts, "AC_NAME");
    // Given the present total, the total before this edit and the document's rate. It stands ahead
    // of the writes below, so that a customer it refuses by raising leaves the header's other
    // fields alone.
    dmAccounts->ValidateCustomer(code, C(h, "totalamount"), Currency::fromDouble(m_.PrevInvTot),
                                 m_.rateOf(famInv));
    const int tranCode = codeOf(h);
    // For these codes the account gives its name to the narration and nothing else: salesman,
    // currency, price type and terms are not taken from it.
    if (tranCode == 7 || tranCode == 15 || tranCode == 20 || tranCode == 21 || tranCode == 24) {
        m_.setNarrationName(famInv, name);
        return;
    }
    const std::optional<TIvShared::TIvParty> party = m_.partyOf(code);
    if (!party) {
        m_.setNarrationName(famInv, name);
        return;
    }
    m_.fillNarration(famInv, *party, true);
    // Written with its rule, so the salesman's department becomes the one for new lines. A
    // customer without a salesman gives an empty code, on which that rule returns at once.
    put(h, "SALESMAN_CODE",
        ivsql::value(
            AcctDataConnection(),
            QStringLiteral("SELECT DISTINCT SALESMAN_CODE FROM SALESMANCUSTOMER WHERE CUST_CODE=:CUST_CODE"),
            {{QStringLiteral("CUST_CODE"), code}})
            .toString());
    put(h, "CUST_CODE", code);
    // Days already entered are kept. The order counts, though: the terms written further down run
    // their own rule and replace both the days and the due date when the term is found.
    if (I(h, "CRDAYS") == 0)
        put(h, "CRDAYS", party->creditDays);
    // A party without a currency trades in the base currency. The field is written only on a real
    // difference, because its rule sets the rate again and clears the document discount.
    const QString currency = party->currency.isEmpty() ? dmAccounts->AC_BaseCurrency() : party->currency;
    if (currency != S(h, "CURRENCY_CODE"))
        put(h, "CURRENCY_CODE", currency);
    put(h, "PTYPEKEY", m_.partyPriceType(*party));
    put(h, "TERMSKEY", party->terms);
    DataSet &terms = dmAccounts->cdsTermsL;
    if (!terms.Active())
        terms.Open();
    // Locating the term again puts the list on the right row before its description is read;
    // without a term the old text stays.
    if (party->terms.isValid() && terms.Locate(QStringLiteral("TERMSKEY"), party->terms))
        put(h, "PAYTERMS", S(terms, "TERMSDESC"));
}

void TIvSalesDocs::cdsInvMasCUST_CODEValidate(Field &f) {
    if (const std::optional<TIvShared::TIvParty> party = m_.partyOf(f.AsString()))
        m_.fillNarration(famInv, *party, false);
}

void TIvSalesDocs::cdsInvMasSALESMAN_CODEValidate(Field &f) {
    if (f.AsString().isEmpty())
        return;
    // When invoices are numbered by salesman the list is read afresh at each choice, because
    // LAST_INVNO changes as invoices are made. Otherwise the list already open will do.
    const bool salesmanNumbers = m_.SettingInt("SALESMANWISEINVNO") == 1;
    DataSet &salesmen = dmAccounts->cdsSalesmanL;
    if (salesmanNumbers || !salesmen.Active())
        ReopenDataSet(salesmen);
    if (!salesmen.Active() || !salesmen.Locate(QStringLiteral("SALESMAN_CODE"), f.AsString()))
        return;
    // New lines start with this department. The pair below also records which family it came from,
    // and a new header clears that record.
    m_.SetPrevDeptCode(S(salesmen, "DEPTCODE"));
    m_.salesmanDept_ = {&famInv, m_.PrevDeptCode()};
    DataSet &h = f.Owner();
    // A stored document keeps its reference. For a new one, salesman AB with LAST_INVNO 41 gives
    // AB-42; the number is shown but not reserved, since nothing here writes LAST_INVNO back.
    if (salesmanNumbers && pendingInsert(h))
        F(h, "REFNO")
            .SetAsString(f.AsString() + QLatin1Char('-') + QString::number(I(salesmen, "LAST_INVNO") + 1));
}

void TIvSalesDocs::cdsInvMasLPONOValidate(Field &f) {
    const QString number = f.AsString().trimmed();
    if (number.isEmpty())
        return;
    DataSet &h = f.Owner();
    const QVariantList control =
        ivsql::row(AcctDataConnection(),
                   QStringLiteral("SELECT UFLD1UNIQUE, UFLD1CAPTION FROM TRANCTRL WHERE TRAN_CODE = :C"),
                   {{QStringLiteral("C"), codeOf(h)}});
    // The check is switched on per transaction code; UFLD1CAPTION is the name that the message
    // below gives the field.
    if (control.isEmpty() || control.at(0).toInt() != 1)
        return;
    // Another voucher: the stored version of this one does not count.
    const qint64 count =
        ivsql::value(
            DirectConnection(),
            QStringLiteral("SELECT COUNT(*) FROM I_INVMAS WHERE LPONO = :N AND INVKEY IS DISTINCT FROM :K"),
            {{QStringLiteral("N"), number}, {QStringLiteral("K"), F(h, "INVKEY").Value()}})
            .toLongLong();
    // The user is told, but the number is accepted; this rule does not refuse it.
    if (count >= 1)
        Tell(QStringLiteral("This ") + control.at(1).toString() + QStringLiteral(": ") + f.AsString() +
                 QStringLiteral(" is already entered in another voucher!"),
             mtInformation);
}

void TIvSalesDocs::cdsInvMasCREDITValidate(Field &f) {
    // A document that is not on credit starts again with nothing received; other values leave the
    // amount as it is.
    if (f.AsString() == QLatin1String("N"))
        F(f.Owner(), "RECEIVED_AMOUNT").SetAsCurrency(Currency());
}

void TIvSalesDocs::cdsInvMasPAIDAMOUNTValidate(Field &f) {
    // A touch sale gives change: what is paid there may exceed the total (poschange).
    if (codeOf(f.Owner()) == 22)
        return;
    const double total = M(f.Owner(), "totalamount");
    // An amount above the total is cut down to it without a message: 60 entered on a bill of 47.50
    // becomes 47.50. The quiet write keeps this rule from calling itself.
    if (f.AsCurrency().toDouble() > total)
        putQuiet(f.Owner(), "PAIDAMOUNT", money(total));
}

void TIvSalesDocs::cdsInvMasCURRENCY_CODEValidate(Field &f) {
    DataSet &h = f.Owner();
    const QString code = f.AsString();
    // The rate goes in before the discount is reset, because that reset can run the totals.
    F(h, "CONV_RATE").SetAsFloat(m_.defaultRate(famInv, code));
    // Written with its rule, so DISC_AMOUNT falls to 0 as well, and the totals run again if there
    // was a percentage before.
    put(h, "DISC_PER", 0.0);
    SetINVDecimalFormat(code);
}

void TIvSalesDocs::cdsInvMasCURRENCY_CODEChange(Field &) {
    m_.roundToCurrency(famInv, true, true);
}

// The document discount of the invoice family (A9): a percentage or an amount of AMOUNT + CHARGEAMOUNT.
void TIvSalesDocs::invoiceDocumentDiscount(Field &f, bool percentEntered) {
    DataSet &h = f.Owner();
    DataSet &acc = cdsInvAcc;
    // The base below includes CHARGEAMOUNT, so a charge still being typed is settled first:
    // posting it refreshes that sum through cdsInvAccAfterPost, and a new row without a charge is
    // dropped.
    if (acc.Active()) {
        if (acc.State() == DataSetState::Insert && isNull(acc, "CHARGEKEY"))
            acc.Cancel();
        else if (acc.IsEditing())
            acc.Post();
    }
    if (f.AsFloat() < 0)
        throw InitError(kNegativeDiscount);
    const double base = M(h, "AMOUNT") + M(h, "CHARGEAMOUNT");
    // With nothing to discount the rule stops here, which also keeps the divisions by base further
    // down from dividing by zero. An entered percentage stays, with an amount of 0.
    if (base == 0) {
        if (percentEntered)
            putQuiet(h, "DISC_AMOUNT", 0.0);
        return;
    }
    // A discount beyond the bill would pay the customer for the goods.
    const int d = m_.docDecimals(famInv);
    // On a base of 200, 10 percent gives a discount of 20, rounded to the document's decimals; an
    // amount entered directly is taken as it is.
    const double discount =
        percentEntered ? ivmath::documentDiscountOfPercent(base, f.AsFloat(), d) : f.AsFloat();
    // Absolute values let the test work for a bill of returned goods, whose base is negative.
    // Rounding the difference first means a stray fraction below the document's decimals does not
    // refuse a discount equal to the whole bill.
    if (RoundN(std::abs(discount) - std::abs(base), d) > 0)
        throw InitError(kDiscountOverAmount);
    // The party's limit concerns code 1 alone and leads to a warning, not a refusal. An entered
    // amount is turned into a percentage to compare: 30 on 200 is 15.
    if (codeOf(h) == 1) {
        if (const std::optional<TIvShared::TIvParty> party = m_.partyOf(S(h, "AC_CODE"));
            party && party->discount > 0) {
            const double percent = percentEntered ? f.AsFloat() : f.AsFloat() / base * 100;
            if (percent > party->discount)
                Tell(kPartyLimit, mtWarning);
        }
    }
    // The other half of the pair is written without its rule; with it, percentage and amount would
    // keep setting each other off.
    if (percentEntered)
        putQuiet(h, "DISC_AMOUNT", money(discount));
    else
        putQuiet(h, "DISC_PER", ivmath::documentPercentOfDiscount(base, f.AsFloat()));
    // The tax follows the discount, and with it the total the customer pays.
    if (f.PriorValue().toDouble() != f.AsFloat())
        CalcInvTotal();
}

void TIvSalesDocs::cdsInvMasDISC_PERValidate(Field &f) {
    invoiceDocumentDiscount(f, true);
}

void TIvSalesDocs::cdsInvMasDISC_AMOUNTValidate(Field &f) {
    invoiceDocumentDiscount(f, false);
}

// ---- lines ------------------------------------------------------------------------------------------------

void TIvSalesDocs::cdsInvDetBeforeInsert(DataSet &) {
    // Runs before cdsInvDetNewRecord, which takes the line's key from m_.SlKey and its location
    // from PrevInvLocKey.
    m_.lineMemory(famInv, m_.PrevInvLocKey);
}

void TIvSalesDocs::cdsInvDetNewRecord(DataSet &ds) {
    // The price rule refuses a zero price when ZPRICE is 0, so the starting 0.0 written below
    // would make it impossible to add a line.
    Detach noPrice(ds, {"PRICE"});
    F(ds, "SLKEY").SetAsInteger(m_.SlKey);
    // -1 stands for no source document, which noKey() recognises. DOKEY must be set before LOCKEY,
    // whose rule refuses lines that came from a delivery order.
    for (const char *n : {"DOKEY", "DOSLKEY", "QUOTEKEY", "QUOTESLKEY", "SOQUOTEKEY", "SOQUOTESLKEY"})
        F(ds, n).SetAsInteger(-1);
    F(ds, "DONO").SetAsInteger(0);
    F(ds, "RETURNED").SetAsString(QStringLiteral("N"));
    F(ds, "ISEDITCOST").SetAsInteger(0);
    // Written with its rule, which clears the bill's discount before it returns on a zero
    // quantity.
    if (m_.SettingInt("ZQTY") == 1)
        put(ds, "QUANTITY", 0.0);
    F(ds, "RETQUANTITY").SetAsFloat(0);
    put(ds, "DISC_AMOUNT", 0.0);
    put(ds, "PRICE", 0.0);
    put(ds, "LOCKEY", m_.PrevInvLocKey);
    // No product or location matches -1, so the stock check does not credit the new line with a
    // quantity held by the line edited before it.
    m_.OldLocKey = m_.OldProdKey = -1;
    // Department, job, cost centre, in that order: the department's rule empties the other two and
    // the job's rule empties the cost centre, so another order would lose values just written.
    put(ds, "DEPTCODE", m_.PrevDeptCode());
    put(ds, "JOB_NO", m_.PrevJobNo());
    put(ds, "CCKEY", m_.PrevCCKey());
    F(ds, "TAX_CODE").SetAsString(QString());
    F(ds, "PRINT_ITEM").SetAsString(QStringLiteral("Y"));
    F(ds, "GROUP_KEY").SetAsInteger(0);
    // The configured department replaces the remembered one. As its rule runs here too, a job and
    // cost centre carried over from the last line are emptied.
    if (DeptMandatory && !m_.SettingText("DEPTCODE").isEmpty())
        put(ds, "DEPTCODE", m_.SettingText("DEPTCODE"));
}

void TIvSalesDocs::cdsInvDetBeforeEdit(DataSet &ds) {
    m_.ValidateOnINVCancel(I(ds, "INVKEY"), I(ds, "SLKEY"));
    // A line that has not reached the database holds no stock yet, so nothing is credited to it.
    if (pendingInsert(ds)) {
        m_.OldLocKey = m_.OldProdKey = -1;
    } else {
        // Old values are the stored ones, so the credit matches what the database has booked, even
        // if the line has been changed since it was read.
        m_.OldProdKey = F(ds, "PRODKEY").OldValue().toInt();
        m_.OldLocKey = F(ds, "LOCKEY").OldValue().toInt();
        double factor = 1;
        if (!m_.locateUnit(F(ds, "UNITKEY").OldValue().toInt(), factor))
            throw InitError(QStringLiteral("Unit not Found !!"));
        // Kept in base units: a stored 3 boxes of 12 counts as 36. invoiceQuantityRule adds this
        // back to the available stock while product and location stay the same.
        m_.VOldPkgStock = F(ds, "QUANTITY").OldValue().toDouble() * factor;
    }
    ensureEditing(cdsInvMas);
    // The amount paid was entered against a total that is about to change, so it has to be entered
    // again.
    if (C(cdsInvMas, "PAIDAMOUNT") != Currency())
        F(cdsInvMas, "PAIDAMOUNT").SetAsCurrency(Currency());
}

void TIvSalesDocs::cdsInvDetBeforePost(DataSet &ds) {
    const double q = N(ds, "QUANTITY");
    // A point-of-sale line may take goods back with a negative quantity; only a quantity of nothing is
    // refused there.
    const bool tooSmall = negativeAllowed(codeOf(cdsInvMas)) ? std::abs(q) < 0.001 : q < 0.001;
    // With ZQTY at 0 a quantity below 0.001 is refused; any other setting lets lines of nothing
    // through.
    if (m_.SettingInt("ZQTY") == 0 && tooSmall)
        throw InitError(QStringLiteral("Zero quantity not allowed!"));
    double factor = 1;
    m_.locateUnit(I(ds, "UNITKEY"), factor);
    // The base quantity is worked out afresh at the post, so it agrees with the final unit and
    // quantity whatever order they were entered in.
    F(ds, "TOTALQTY").SetAsFloat(ivmath::baseQuantity(q, factor));
    // The department, job and cost centre of this line become the starting values of the next one;
    // -1 stands for no cost centre.
    m_.SetPrevDeptCode(S(ds, "DEPTCODE"));
    m_.SetPrevJobNo(S(ds, "JOB_NO"));
    m_.SetPrevCCKey(isNull(ds, "CCKEY") ? -1 : I(ds, "CCKEY"));
    if (isNull(ds, "DISC_AMOUNT"))
        putQuiet(ds, "DISC_AMOUNT", 0.0);
    // After the post the dataset is no longer in insert state, so whether the line was new has to
    // be noted here for cdsInvDetAfterPost.
    invLinePostedNew_ = ds.State() == DataSetState::Insert;
}

void TIvSalesDocs::cdsInvDetBeforeDelete(DataSet &ds) {
    m_.ValidateOnINVCancel(I(ds, "INVKEY"), I(ds, "SLKEY"));
    ensureEditing(cdsInvMas);
    // The bill's discount goes with a line taken off, as with a quantity changed.
    if (!m_.Downloading && !m_.IsKit)
        put(cdsInvMas, "DISC_AMOUNT", 0.0);
    // The serial rows follow the current line by its keys, so they must go while that line is
    // still there. Deleting the first one until the set is empty avoids skipping rows as the
    // positions shift.
    DataSet &serials = cdsInvDetSlNo;
    if (serials.Active())
        while (!serials.IsEmpty()) {
            serials.First();
            serials.Delete();
        }
}

void TIvSalesDocs::cdsInvDetAfterPost(DataSet &ds) {
    // While kit components are being added, each posted line leaves the totals and the flag alone;
    // neither is wanted once per component.
    if (m_.IsKit)
        return;
    invoiceLineTotals();
    // Components come in when the line is new, the last product looked up was marked assembled 2
    // and that product is the one on this line. The last test guards against a lookup made for
    // another line in between.
    if (invLinePostedNew_ && m_.lastLookedUpAssembled_ == 2 && m_.lastLookedUpProduct_ == I(ds, "PRODKEY"))
        InsertKitItems2INV(m_.lastLookedUpProduct_);
    // Cleared after the components are in, because a line posted meanwhile sets the flag again and
    // returns above without clearing it.
    invLinePostedNew_ = false;
}

void TIvSalesDocs::invoiceLineTotals() {
    // Must come first, as the job card's material cost below copies the AMOUNT that this brings up
    // to date.
    CalcInvTotal();
    // A job card's material cost is the value of its lines.
    if (codeOf(cdsInvMas) == 24 && cdsJobDept.Active() && !cdsJobDept.IsEmpty()) {
        ensureEditing(cdsJobDept);
        F(cdsJobDept, "MATERIAL_COST").SetAsCurrency(C(cdsInvMas, "AMOUNT"));
    }
}

void TIvSalesDocs::cdsInvDetPRODKEYValidate(Field &f) {
    DataSet &ds = f.Owner();
    DataSet &h = cdsInvMas;
    // On a stored line the product is fixed; writing the same product again is still allowed.
    if (!pendingInsert(ds) && f.Value() != f.OldValue())
        throw InitError(QStringLiteral("Can't change product code."));
    // The product brings its own values for these fields. With their rules on, a zero price could
    // be refused and the bill's discount cleared while the line is only half filled.
    Detach off(ds, {"UNITKEY", "PRICE", "QUANTITY", "DISC_PER", "DISC_AMOUNT"});
    const qint32 prod = f.AsInteger();
    DataSet &p = m_.lineProductHead(f, {}, false);
    if (!isNull(p, "EXPIRYDATE"))
        F(ds, "EXPIRYDATE").SetValue(F(p, "EXPIRYDATE").Value());
    // Reads the line's unit, so it has to stay behind lineProductHead.
    const double price = m_.salesPriceOf(famInv, prod, I(ds, "UNITKEY"));
    double factor = 1;
    if (!m_.locateUnit(I(ds, "UNITKEY"), factor))
        throw InitError(kUnitNotFound);
    const int code = codeOf(h);
    const QDateTime date = F(h, "INVDATE").AsDateTime();
    F(ds, "COST").SetAsFloat(m_.GetProdCost(prod, date, code, I(h, "INVKEY")));
    // The sales account comes from the product's SAC_CODE, and both other accounts from its
    // PAC_CODE. The cost centre below is written without its rule, which could otherwise replace
    // CAC_CODE at once.
    F(ds, "AC_CODE").SetValue(F(p, "SAC_CODE").Value());
    F(ds, "CAC_CODE").SetValue(F(p, "PAC_CODE").Value());
    F(ds, "GAC_CODE").SetValue(F(p, "PAC_CODE").Value());
    putQuiet(ds, "CCKEY", F(p, "CCKEY").Value());
    const double rate = m_.rateOf(famInv);
    // Prices and costs are per base unit and are turned into the line's unit and the document's
    // currency: a cost of 2 with a factor of 12 and a rate of 1 gives 24. Issues and job cards
    // take the cost here, the others the selling price.
    setMoney(F(ds, "PRICE"), ivmath::at4(issuesAtCost(code) ? ivmath::priceOfBase(N(ds, "COST"), factor, rate)
                                                            : ivmath::priceOfBase(price, factor, rate)));
    if (!m_.PosTrans() && !m_.ActiveProduct(prod))
        throw InitError(kInactive);
    const double stock = RoundN(m_.GetProdLocStock(prod, I(ds, "LOCKEY")), 3);
    F(ds, "stock").SetAsFloat(stock);
    const double defaultQty = N(m_.Settings(), "DEFAULTQUANTITY");
    // The default is limited to what is in stock, because the quantity rule is detached: with a
    // default of 5, a stock of 8 gives 5, a stock of 3 gives 3 and a stock of -2 gives 0.
    if (defaultQty > 0)
        F(ds, "QUANTITY").SetAsFloat(stock > defaultQty ? defaultQty : stock < 0 ? 0 : stock);
    if (issuesAtCost(code) && I(p, "NONSTOCK") == 1)
        throw InitError(QStringLiteral("Non Stock item not allowed in stock issue entry."));
    F(ds, "TAX_CODE").SetAsString(IsTaxEnabled ? m_.GetTaxCodeFromProdKey(prod) : QStringLiteral("N/A"));
}

void TIvSalesDocs::cdsInvDetUNITKEYValidate(Field &f) {
    DataSet &ds = f.Owner();
    Detach off(ds, {"PRICE", "QUANTITY"});
    // The delivery order fixed the unit; its remaining quantity is offered in that unit.
    if (!noKey(ds, "DOKEY"))
        throw InitError(QStringLiteral("Downloaded from DO, Can't change unit."));
    const double price = m_.salesPriceOf(famInv, I(ds, "PRODKEY"), f.AsInteger());
    double factor = 1;
    if (!m_.locateUnit(f.AsInteger(), factor))
        throw InitError(kUnitNotFound);
    const double rate = m_.rateOf(famInv);
    // A unit without a price keeps the line's present price instead of falling to 0.
    if (price > 0)
        setMoney(F(ds, "PRICE"), ivmath::priceOfBase(price, factor, rate));
    F(ds, "LQUANTITY").SetAsFloat(ivmath::baseQuantity(N(ds, "QUANTITY"), factor));
    // For issues and job cards the cost has the last word, replacing a selling price set just
    // above.
    if (issuesAtCost(codeOf(cdsInvMas)))
        setMoney(F(ds, "PRICE"), ivmath::priceOfBase(N(ds, "COST"), factor, rate));
    // Where zero quantities are allowed, a change of unit empties the quantity, so the figure
    // entered next goes through the stock check in the new unit.
    if (N(ds, "QUANTITY") != 0 && m_.SettingInt("ZQTY") == 1)
        F(ds, "QUANTITY").SetAsFloat(0);
}

void TIvSalesDocs::cdsInvDetLOCKEYValidate(Field &f) {
    DataSet &ds = f.Owner();
    // The location can be changed until the line is first saved; after that its stock is booked
    // there.
    if (!pendingInsert(ds))
        throw InitError(QStringLiteral("Cannot change Location."));
    // The quantity was checked against the former location, so its rule is run again directly,
    // without the quantity being written.
    if (N(ds, "QUANTITY") != 0)
        invoiceQuantityRule(F(ds, "QUANTITY"));
    if (!noKey(ds, "DOKEY"))
        throw InitError(QStringLiteral("Cannot change Location! Downloaded from Delivery Order"));
}

void TIvSalesDocs::cdsInvDetQUANTITYValidate(Field &f) {
    invoiceQuantityRule(f);
}

void TIvSalesDocs::invoiceQuantityRule(Field &f) {
    // Quantities that come from a download or a kit are taken as they stand: no check, and the
    // discounts are kept.
    if (m_.Downloading || m_.IsKit)
        return;
    DataSet &ds = f.Owner();
    DataSet &h = cdsInvMas;
    // The rule writes the field back, to 0 or to the quantity allowed, and must not call itself
    // when it does.
    Detach self({&f});
    // Both discounts were given for the former quantity. They are cleared before the checks, so a
    // quantity refused below has cleared them too.
    put(h, "DISC_AMOUNT", 0.0);
    put(ds, "DISC_PER", 0.0);
    const double q = f.AsFloat();
    const qint32 prod = I(ds, "PRODKEY");
    const qint32 loc = I(ds, "LOCKEY");

    // A line drawn from a sales order may not take more than the order line holds, compared in base units.
    if (!noKey(ds, "QUOTEKEY")) {
        const QVariantList line = ivsql::row(
            AcctDataConnection(),
            QStringLiteral(
                "SELECT QUANTITY, QUANTITY * FUNC_LMFACTOR(UNITKEY) FROM I_QUOTEDET WHERE QUOTEKEY = :K "
                "AND SLKEY = :S"),
            {{QStringLiteral("K"), I(ds, "QUOTEKEY")}, {QStringLiteral("S"), I(ds, "QUOTESLKEY")}});
        double factor = 1;
        m_.locateUnit(I(ds, "UNITKEY"), factor);
        // An order line of 2 boxes of 12 holds 24: 25 pieces are refused, 24 pass. The small
        // margin absorbs the floating-point error of the factors, and the message divides by the
        // line's own factor to speak in its unit.
        if (!line.isEmpty() && ivsql::number(line.at(0)) > 0 &&
            ivmath::baseQuantity(q, factor) > ivsql::number(line.at(1)) + 1e-9) {
            f.SetAsFloat(0);
            throw InitError(QStringLiteral("Quantity cannot be more than downloaded (") +
                            m_.figure(ivsql::number(line.at(1)) / factor) + QStringLiteral(") Quantity "));
        }
    }
    // Zero passes here without a product or a location, which is what a new line needs.
    if (q == 0 && m_.SettingInt("ZQTY") == 1)
        return;
    if (!negativeAllowed(codeOf(h)) && q < 0) {
        f.SetAsFloat(0);
        throw InitError(kNegativeQty);
    }
    if (!m_.locateProduct(prod))
        throw InitError(QStringLiteral("Product not found."));
    DataSet &p = m_.productsL();
    // Products without stock end here, so neither the location, the stock nor the delivery order
    // is looked at for them.
    if (I(p, "NONSTOCK") == 1)
        return;
    if (!m_.lookups().cdsProdLocTransL.Locate(QStringLiteral("LOCKEY"), loc)) {
        f.SetAsFloat(0);
        throw InitError(kNotInLocation);
    }
    double factor = 1;
    if (!m_.locateUnit(I(ds, "UNITKEY"), factor))
        throw InitError(kUnitNotFound);
    // Read straight after locateUnit, while the unit list still stands on the line's unit.
    const QString unitName = S(m_.lookups().cdsUnitL, "UNITDESC");
    F(ds, "LQUANTITY").SetAsFloat(ivmath::baseQuantity(q, factor));
    // What the stored line already took counts as free again, but only for the same product and
    // location. With 36 held, a new quantity of 40 wants 4 more.
    const double held = (prod == m_.OldProdKey && loc == m_.OldLocKey) ? m_.VOldPkgStock : 0.0;
    const double wanted = ivmath::baseQuantity(q, factor) - held;

    // Point-of-sale entries are not checked against stock, and lines from a delivery order have
    // their own limit further down.
    if (!m_.PosTrans() && noKey(ds, "DOKEY")) {
        double available = RoundN(m_.GetProdLocStock(prod, loc), 3);
        const double total = RoundN(m_.GetProdStock(prod), 3);
        if (m_.SettingText("RESERVED_QTY_BLOCKING") == QLatin1String("Y")) {
            double reserved = 0;
            m_.GetProdReservedStock(prod, reserved);
            // Reservations are covered first by the stock at the other locations.
            const double elsewhere = total - available;
            // With 100 in all, 30 of them here, 70 lie elsewhere. A reservation of 80 leaves 10
            // uncovered, so 20 of the 30 can be issued.
            if (reserved > 0 && reserved > elsewhere)
                available -= reserved - elsewhere;
        }
        // NSTOCK at 0 forbids going below the stock. The limit in the message includes what the
        // line holds already: 36 held and 12 free with a factor of 12 make 4.
        if (m_.SettingInt("NSTOCK") == 0 && available < wanted) {
            f.SetAsFloat(0);
            throw InitError(QStringLiteral("Sorry! Maximum possible issues for ") + S(ds, "PRODDESC") +
                            QStringLiteral("\n\r from ") + m_.GetLocName(loc) + QStringLiteral(" is only ") +
                            m_.figure((held + available) / factor) + QLatin1Char(' ') + quoted(unitName) +
                            QLatin1Char('.'));
        }
        m_.stockLevelWarnings(p, total - wanted);
    }

    // A line drawn from a delivery order takes at most what that line has not yet handed to returns or
    // other invoices, counted in base units.
    if (!noKey(ds, "DOKEY")) {
        // One set of values serves the three queries below, though none of them uses every name in
        // it.
        const QVariantHash key{{QStringLiteral("K"), I(ds, "DOKEY")},
                               {QStringLiteral("S"), I(ds, "DOSLKEY")},
                               {QStringLiteral("P"), prod},
                               {QStringLiteral("I"), I(h, "INVKEY")}};
        const double delivered = ivsql::number(ivsql::value(
            AcctDataConnection(),
            QStringLiteral(
                "SELECT QUANTITY * FUNC_LMFACTOR(UNITKEY) FROM I_DODET WHERE DOKEY = :K AND SLKEY = :S "
                "AND PRODKEY = :P"),
            key));
        const double returned = ivsql::number(ivsql::value(
            AcctDataConnection(),
            QStringLiteral(
                "SELECT SUM(D.QUANTITY * FUNC_LMFACTOR(D.UNITKEY)) FROM I_DORETDET D JOIN I_DORETMAS M "
                "ON M.DORETKEY = D.DORETKEY WHERE M.TRAN_STATUS = 'A' AND D.PRODKEY = :P AND D.DOKEY = :K "
                "AND D.DOSLKEY = :S"),
            key));
        // This invoice is left out by its key; otherwise its own stored quantity would count
        // against it when a line is edited.
        const double invoiced = ivsql::number(ivsql::value(
            AcctDataConnection(),
            QStringLiteral(
                "SELECT SUM(D.QUANTITY * FUNC_LMFACTOR(D.UNITKEY)) FROM I_INVDET D JOIN I_INVMAS M ON "
                "M.INVKEY = D.INVKEY WHERE M.TRAN_STATUS = 'A' AND D.DOKEY = :K AND D.DOSLKEY = :S AND "
                "D.PRODKEY = :P AND D.INVKEY <> :I"),
            key));
        // 24 delivered, 6 returned and 6 invoiced leave 12 base units, which is 1 in a unit of 12.
        const double allowed = (delivered - returned - invoiced) / factor;
        if (q > allowed + 1e-9) {
            // The most that is allowed is left in the field, not 0 as in the refusals above.
            f.SetAsFloat(allowed);
            throw InitError(QStringLiteral("Only ") + m_.figure(allowed) +
                            QStringLiteral(" quantity can be invoiced"));
        }
    }
}

void TIvSalesDocs::cdsInvDetPRICEValidate(Field &f) {
    if (m_.Downloading || m_.IsKit || m_.PosTrans())
        return;
    DataSet &ds = f.Owner();
    put(cdsInvMas, "DISC_AMOUNT", 0.0);
    if (f.AsCurrency() < Currency())
        throw InitError(kNegativePrice);
    put(ds, "DISC_PER", 0.0);
    if (f.AsCurrency() == Currency() && m_.SettingInt("ZPRICE") == 0)
        throw InitError(QStringLiteral("Zero Price is not allowed."));
    // An issue goes out at cost, and a line without a product has no cost, so neither is compared.
    if (issuesAtCost(codeOf(cdsInvMas)) || isNull(ds, "PRODKEY"))
        return;
    // The price of a line unit in the document's currency, against the cost of a base unit in the base
    // currency: both as a base-currency price of one base unit.
    double factor = 1;
    m_.locateUnit(I(ds, "UNITKEY"), factor);
    // A price of 24 for a unit of 12 at a rate of 1 is 2 a base unit; against a cost of 2.10 the
    // user is told, and the price stands.
    if (ivmath::basePriceOf(f.AsCurrency().toDouble(), factor, m_.rateOf(famInv)) < N(ds, "COST"))
        Tell(QStringLiteral("Selling price less than cost price."), mtInformation);
}

void TIvSalesDocs::cdsInvDetDISC_PERValidate(Field &f) {
    m_.lineDiscountEntered(famInv, f, true, false, kNegativeDiscountLine, kProductLimit, true);
}

void TIvSalesDocs::cdsInvDetDISC_AMOUNTValidate(Field &f) {
    m_.lineDiscountEntered(famInv, f, false, true, kNegativeDiscountLine, kProductLimit, true);
}

void TIvSalesDocs::cdsInvDetDEPTCODEValidate(Field &f) {
    DataSet &ds = f.Owner();
    // A blank department is accepted; one that is entered must be in the list.
    if (!f.AsString().isEmpty()) {
        DataSet &depts = dmAccounts->cdsDeptL;
        if (!depts.Active())
            depts.Open();
        if (!depts.Locate(QStringLiteral("DEPTCODE"), f.AsString()))
            throw InitError(QStringLiteral("Invalid Department"));
    }
    // The job and cost centre were chosen under the former department, so both are emptied,
    // without their rules.
    if (!empty(ds, "JOB_NO"))
        putQuiet(ds, "JOB_NO", QString());
    if (!isNull(ds, "CCKEY"))
        putQuiet(ds, "CCKEY", QVariant());
}

void TIvSalesDocs::cdsInvDetJOB_NOValidate(Field &f) {
    DataSet &ds = f.Owner();
    if (!isNull(ds, "CCKEY"))
        putQuiet(ds, "CCKEY", QVariant());
    // locateJob comes first in the condition because it puts the job list on the row whose
    // CONTCODE is then read. Where the job has one, it replaces the product's sales account.
    if (m_.locateJob(ds, true) && LCModuleEnabled && !empty(dmAccounts->fdqJobDeptL, "CONTCODE"))
        F(ds, "AC_CODE").SetAsString(S(dmAccounts->fdqJobDeptL, "CONTCODE"));
}

void TIvSalesDocs::cdsInvDetCCKEYValidate(Field &f) {
    DataSet &ds = f.Owner();
    if (f.IsNull())
        return;
    const QString account = GetCostCentreAcCode(S(ds, "JOB_NO"), f.AsInteger());
    // A cost centre without an account for this job leaves the product's account in place.
    if (!account.isEmpty())
        F(ds, "CAC_CODE").SetAsString(account);
}

void TIvSalesDocs::cdsInvDetAC_CODEValidate(Field &f) {
    DataSet &accounts = dmAccounts->cdsAcmasterL;
    if (!accounts.Active())
        accounts.Open();
    if (!f.AsString().isEmpty() && !accounts.Locate(QStringLiteral("AC_CODE"), f.AsString()))
        throw InitError(QStringLiteral("A/c Code does not exist."));
}

// ---- charges ----------------------------------------------------------------------------------------------

void TIvSalesDocs::cdsInvAccBeforeInsert(DataSet &) {
    m_.chargeLineNumber(famInv);
    // Done before the row is in insert state, because the discount's rule posts or cancels a
    // charge row that is open.
    put(cdsInvMas, "DISC_AMOUNT", 0.0);
}

void TIvSalesDocs::cdsInvAccBeforeEdit(DataSet &) {
    ensureEditing(cdsInvMas);
    put(cdsInvMas, "DISC_AMOUNT", 0.0);
}

void TIvSalesDocs::cdsInvAccNewRecord(DataSet &ds) {
    // With the rules on, these starting values would rewrite one another: the amount's rule, for
    // one, sets the price and the quantity.
    Detach off(ds, {"QUANTITY", "PRICE", "AMOUNT", "DISC_PER", "DISC_AMOUNT", "DEPTCODE", "JOB_NO"});
    F(ds, "SLKEY").SetAsInteger(m_.SlKey);
    F(ds, "CIF").SetAsFloat(0);
    F(ds, "AMOUNT").SetAsCurrency(Currency());
    for (const char *n : {"NARRATION", "DEPTCODE", "JOB_NO"}) F(ds, n).SetAsString(QString());
    F(ds, "PRICE").SetAsCurrency(Currency());
    // Starting at 1, a price entered alone already gives the amount.
    F(ds, "QUANTITY").SetAsFloat(1);
    F(ds, "TAX_CODE").SetAsString(QStringLiteral("N/A"));
}

void TIvSalesDocs::cdsInvAccQUANTITYValidate(Field &f) {
    DataSet &ds = f.Owner();
    putQuiet(ds, "DISC_PER", 0.0);
    putQuiet(ds, "DISC_AMOUNT", 0.0);
    // 3 x 2.50 gives 7.50. The quiet write matters: the amount's own rule would turn this into a
    // price of 7.50 and a quantity of 1.
    putQuiet(ds, "AMOUNT", money(M(ds, "PRICE") * N(ds, "QUANTITY")));
}

void TIvSalesDocs::cdsInvAccDISC_PERValidate(Field &f) {
    DataSet &ds = f.Owner();
    // Zero or less changes nothing else: the discount and the amount keep their figures.
    if (f.AsFloat() <= 0)
        return;
    const double gross = M(ds, "PRICE") * N(ds, "QUANTITY");
    // The discount is taken from price x quantity, not from the present amount, so entering a
    // percentage twice does not discount twice: 10 percent of 200 gives 20 and an amount of 180.
    const double discount = ivmath::discountOfPercent(gross, f.AsFloat(), 4);
    putQuiet(ds, "DISC_AMOUNT", money(discount));
    putQuiet(ds, "AMOUNT", money(gross - discount));
}

void TIvSalesDocs::cdsInvAccDISC_AMOUNTValidate(Field &f) {
    DataSet &ds = f.Owner();
    const double gross = M(ds, "PRICE") * N(ds, "QUANTITY");
    if (f.AsCurrency().toDouble() > gross)
        throw InitError(QStringLiteral("Invalid discount amount!"));
    // A discount above 0 that passed the test against gross means gross is above 0 too, so the
    // division is sound.
    if (f.AsCurrency() > Currency()) {
        putQuiet(ds, "DISC_PER", f.AsCurrency().toDouble() * 100 / gross);
        putQuiet(ds, "AMOUNT", money(gross - f.AsCurrency().toDouble()));
    }
}

void TIvSalesDocs::cdsInvAccAMOUNTValidate(Field &f) {
    DataSet &ds = f.Owner();
    if (f.AsCurrency() < Currency())
        throw InitError(QStringLiteral("Negative amount is not allowed."));
    // An amount entered by hand becomes the price of a single unit without discount, so price x
    // quantity still gives the amount.
    putQuiet(ds, "PRICE", QVariant::fromValue(f.AsCurrency()));
    putQuiet(ds, "DISC_PER", 0.0);
    putQuiet(ds, "DISC_AMOUNT", 0.0);
    putQuiet(ds, "QUANTITY", 1.0);
}

void TIvSalesDocs::cdsInvAccCHARGEKEYValidate(Field &f) {
    m_.chargeTaxCode(f, true);
}

void TIvSalesDocs::cdsInvAccDEPTCODEValidate(Field &f) {
    if (!empty(f.Owner(), "JOB_NO"))
        putQuiet(f.Owner(), "JOB_NO", QString());
}

void TIvSalesDocs::cdsInvAccJOB_NOValidate(Field &f) {
    DataSet &ds = f.Owner();
    // A job is looked up under its department, so with either one blank there is nothing to check.
    if (empty(ds, "JOB_NO") || empty(ds, "DEPTCODE"))
        return;
    m_.locateJob(ds, false);
}

void TIvSalesDocs::cdsInvAccAfterPost(DataSet &) {
    ensureEditing(cdsInvMas);
    // The sum over the charge rows is stored before the totals run, since the document's figures
    // build on CHARGEAMOUNT. Deleting a charge and the family's chargeTotals hook come through
    // here as well.
    setMoney(F(cdsInvMas, "CHARGEAMOUNT"), SumField(F(cdsInvAcc, "AMOUNT")));
    CalcInvTotal();
}

namespace {

// The Find list of the invoices of a code in the year: bill-to and ship-to names, references, salesman,
// amount and the address of the narration row.
const char *kInvoiceFindSql =
    "SELECT M.INVNO AS InvNo, M.INVDATE AS InvDate, A.AC_NAME AS Bill_To, N.AC_NAME AS Ship_To, M.LPONO AS "
    "LPO_No, "
    "M.REFNO AS Ref_No%1, S.SALESMAN_NAME AS Salesman, M.AMOUNT AS Amount, N.CONTACT_PERSON AS "
    "Contact_Person, "
    "N.ADDRESS1, N.ADDRESS2, N.ADDRESS3, N.TELEPHONE1, N.TELEPHONE2, N.FACSIMILE, M.PAYTERMS AS "
    "PaymentTerms, "
    "M.NARRATION FROM I_INVMAS M LEFT JOIN I_ADDLNARR N ON N.TRAN_CODE = M.TRAN_CODE AND N.TRAN_KEY = "
    "M.INVKEY "
    "LEFT JOIN ACMASTER A ON A.AC_CODE = M.AC_CODE LEFT JOIN SALESMAN S ON S.SALESMAN_CODE = M.SALESMAN_CODE "
    "WHERE M.TRAN_CODE = %2 AND M.FIN_YR_CODE = %3 ORDER BY M.INVNO";

}  // namespace

QString TIvSalesDocs::InvoiceFindSql(qint32 tranCode) {
    const QString branch = BranchEnabled ? QStringLiteral(", M.BRANCH_CODE") : QString();
    // Chained arg() calls fill the lowest marker still open, so the order has to stay branch
    // column, code, year. Without branches the first marker becomes empty text and the column
    // drops out.
    return QString::fromLatin1(kInvoiceFindSql)
        .arg(branch)
        .arg(tranCode)
        .arg(dmAccounts->AC_ActiveFinYrCode());
}
