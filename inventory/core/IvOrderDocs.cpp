// The order side of the sales documents: the quotation and sales order, the delivery order and the
// delivery return; their chains, families, rules and Find lists. The quotation and the delivery order
// share their header rules (party, currency, discount, guards), their charge rules and the totals of the
// arithmetic core (the module's shared pieces); they differ in the data their family carries and in the
// few steps written out below.
#include "IvOrderDocs.h"
#include "I_InvLkpDataModule.h"
#include "IvDocuments.h"
#include "IvRules.h"
#include "IvShared.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

using namespace ivrules;
using ivmath::Keep;
using Payable = ivmath::TotalsRules::Payable;

namespace {
const QString kOrderProductLimit = QStringLiteral("Discount Limit for this Product exceeded.");
const QString kZeroPrice = QStringLiteral("Zero Price is not allowed.");

// The ship-to's contact, addresses and telephones as the Find lists show them.
const char *kShipToColumns =
    "UPPER(N.CONTACT_PERSON) AS CONTACT, N.ADDRESS1, N.ADDRESS2, N.ADDRESS3, N.TELEPHONE1, N.TELEPHONE2, "
    "N.FACSIMILE";

QString quotedUnit(const QString &unit) {
    return QLatin1Char('"') + unit + QLatin1Char('"');
}

// A new department of a delivery line clears the job of the old one.
void clearJobOfDepartment(Field &dept) {
    // Writes only when there is a job to clear, so a line without one does not run the JOB_NO rule
    // that orderLineRules attaches to delivery lines.
    if (!empty(dept.Owner(), "JOB_NO"))
        put(dept.Owner(), "JOB_NO", QString());
}

using D = TIvOrderDocs;

// Each header selects one document by its key, its details follow it.
const ChainSetup<D> kOrderChains[] = {
    {&D::QuoteMas, "select * from I_QUOTEMAS where QUOTEKEY = :QUOTEKEY"},
    {&D::QuoteDet, "select * from I_QUOTEDET where QUOTEKEY = :QUOTEKEY order by SLKEY", &D::QuoteMas,
     "QUOTEKEY", "QUOTEKEY;SLKEY"},
    {&D::QuoteAcc, "select * from I_QUOTEACC where QUOTEKEY = :QUOTEKEY", &D::QuoteMas, "QUOTEKEY",
     "QUOTEKEY;SLKEY", "QUOTEKEY;CHARGEKEY"},
    {&D::QuoteAddlNarr, "select * from I_ADDLNARR where TRAN_CODE = :TRAN_CODE and TRAN_KEY = :TRAN_KEY",
     &D::QuoteMas, "TRAN_CODE;QUOTEKEY", "TRAN_CODE;TRAN_KEY"},
    {&D::DoMas, "select * from I_DOMAS where DOKEY = :DOKEY"},
    {&D::DoDet, "select * from I_DODET where DOKEY = :DOKEY order by SLKEY", &D::DoMas, "DOKEY",
     "DOKEY;SLKEY"},
    {&D::DoAcc, "select * from I_DOACC where DOKEY = :DOKEY", &D::DoMas, "DOKEY", "DOKEY;SLKEY",
     "DOKEY;SLKEY;CHARGEKEY"},
    {&D::DoAddlNarr, "select * from I_ADDLNARR where TRAN_CODE = :TRAN_CODE and TRAN_KEY = :TRAN_KEY",
     &D::DoMas, "TRAN_CODE;DOKEY", "TRAN_CODE;TRAN_KEY"},
    {&D::DORetMas, "select * from I_DORETMAS where DORETKEY = :DORETKEY"},
    {&D::DORetDet, "select * from I_DORETDET where DORETKEY = :DORETKEY order by SLKEY", &D::DORetMas,
     "DORETKEY", "DORETKEY;SLKEY"},
};

}  // namespace

// The member's name, turned into text, becomes the first argument of its chain, so renaming a
// member changes that text too. WhereKeyOnly makes a write-back find its row by the key columns
// alone.
#define IV_KEYED(name) name(QStringLiteral(#name), QString(), UpdateMode::WhereKeyOnly)

TIvOrderDocs::TIvOrderDocs(TIvShared &shared)
    : IV_KEYED(QuoteMas),
      IV_KEYED(QuoteDet),
      IV_KEYED(QuoteAcc),
      IV_KEYED(QuoteAddlNarr),
      IV_KEYED(DoMas),
      IV_KEYED(DoDet),
      IV_KEYED(DoAcc),
      IV_KEYED(DoAddlNarr),
      IV_KEYED(DORetMas),
      IV_KEYED(DORetDet),
      m_(shared) {
    // The order counts: InitFamilies points the families at the chains and sets parameters of the
    // statements InitChains gives them, and the rule set-ups then work through the described
    // families.
    InitChains();
    InitFamilies();
    InitQuoteRules();
    InitDoRules();
    InitDORetRules();
    InitOrderSaves();
}

#undef IV_KEYED

void TIvOrderDocs::InitChains() {
    applyChainSetups(*this, kOrderChains);
    // A refused row stops the write-back; the save's result or exception tells the user, once.
    const auto raise = [](DataSet &, const ReconcileError &, UpdateKind, ReconcileAction &a) {
        a = ReconcileAction::Abort;
    };
    for (DataChain *c :
         {&QuoteMas, &QuoteDet, &QuoteAcc, &QuoteAddlNarr, &DoMas, &DoDet, &DoAcc, &DoAddlNarr})
        c->cds.OnReconcileError = raise;
}

void TIvOrderDocs::InitFamilies() {
    describe(famQuote, "Quote", &QuoteMas, &QuoteDet, &QuoteAcc, &QuoteAddlNarr, "QUOTEKEY", "QUOTENO",
             "QUOTEDATE", "I_QUOTEMAS", "I_QUOTEKEY", 30);
    famQuote.posts = false;
    famQuote.amountKeep = Keep::Decimals;
    famQuote.netKeep = Keep::Decimals;
    // In order: charges are taxed less the document discount, the tax stays unrounded, and no
    // payable total is kept. The 2 has no effect while the tax is kept Exact.
    famQuote.totals = {true, Keep::Exact, 2, Payable::None};
    famQuote.writesChargeTotal = true;
    famQuote.chargeFields = {QStringLiteral("DESCRIPTION"), QStringLiteral("QUANTITY"),
                             QStringLiteral("PRICE")};

    describe(famDo, "Do", &DoMas, &DoDet, &DoAcc, &DoAddlNarr, "DOKEY", "DONO", "DODATE", "I_DOMAS",
             "I_DOKEY", 32);
    famDo.amountKeep = Keep::Exact;
    famDo.netKeep = Keep::Exact;
    // Unlike the quotation, the tax is rounded here to two decimals, while the line amounts and
    // nets stay unrounded.
    famDo.totals = {true, Keep::Decimals, 2, Payable::None};
    famDo.chargeFields = {QStringLiteral("DESCRIPTION"), QStringLiteral("DEPTCODE"), QStringLiteral("JOB_NO"),
                          QStringLiteral("QUANTITY"), QStringLiteral("PRICE")};

    // The return has neither a charge chain nor a narration chain, hence the two null pointers;
    // code that walks over the families has to allow for them.
    describe(famDORet, "DORet", &DORetMas, &DORetDet, nullptr, nullptr, "DORETKEY", "DORETNO", "DORETDATE",
             "I_DORETMAS", "I_DORETKEY", 33);
    // Document headers select one document; none until a screen opens one.
    for (TIvFamily *f : {&famQuote, &famDo, &famDORet}) f->mas->sds.SetParam(QLatin1String(f->key), -1);
}

void TIvOrderDocs::SetQUODecimalFormat(const QString &CurrCode) {
    m_.setDecimalFormat(famQuote, CurrCode);
}
void TIvOrderDocs::SetDODecimalFormat(const QString &CurrCode) {
    m_.setDecimalFormat(famDo, CurrCode);
}

bool TIvOrderDocs::GenerateQuoteNoFromBranch() {
    // One family serves two documents, so the number setting follows the TRAN_CODE of the open
    // header: 30 takes QTN_REFNO and any other code takes SO_REFNO.
    return m_.branchNumber(famQuote, I(cdsQuoteMas, "TRAN_CODE") == 30 ? "QTN_REFNO" : "SO_REFNO");
}
bool TIvOrderDocs::GenerateDONoFromBranch() {
    return m_.branchNumber(famDo, "DO_REFNO");
}

QString TIvOrderDocs::QuoteFindSql(qint32 tranCode) const {
    // The column text refers to the aliases M and N, which the statement built by
    // IvDocumentFindSql has to supply. Job cards count as in use when TRANCTRL has a row with code
    // 24.
    QString columns;
    // With job cards in use a sales order shows the invoice and the job card made from it.
    if (tranCode == 31 && ivsql::value(AcctDataConnection(),
                                       QStringLiteral("SELECT COUNT(*) FROM TRANCTRL WHERE TRAN_CODE = 24"))
                                  .toInt() > 0)
        columns += QStringLiteral(
            "(SELECT B.INVNO FROM I_INVMAS B WHERE B.INVKEY = M.INVKEY) AS INVNO, "
            "(SELECT C.INVNO FROM I_INVMAS C WHERE C.INVKEY = M.JOBKEY) AS JOBNO, ");
    columns += QStringLiteral(
        "M.AC_CODE, (SELECT UPPER(P.AC_NAME) FROM PARTYMAS P WHERE P.AC_CODE = M.AC_CODE) AS BILL_TO, "
        "(SELECT S.SALESMAN_NAME FROM SALESMAN S WHERE S.SALESMAN_CODE = M.SALESMAN_CODE) AS "
        "SALESMAN_NAME, ");
    if (BranchEnabled)
        columns += QStringLiteral("M.BRANCH_CODE, ");
    // Each part of the amount is coalesced because a single null would make the whole sum null.
    // Any status other than 'O', a null included, is listed as Closed.
    columns += QLatin1String(kShipToColumns) +
               QStringLiteral(
                   ", M.PAYTERMS, M.DELIVERYBY AS DELIVERYPLACE, M.APPROVEDBY, "
                   "COALESCE(M.AMOUNT, 0) + COALESCE(M.CHARGEAMOUNT, 0) - COALESCE(M.DISC_AMOUNT, 0) "
                   "AS AMOUNT, TRIM(CASE WHEN M.STATUS = 'O' THEN 'Open' ELSE 'Closed' END) AS STATUS");
    return IvDocumentFindSql(famQuote, tranCode, columns, true);
}

QString TIvOrderDocs::DeliveryOrderFindSql(qint32 tranCode) const {
    QString columns = QStringLiteral("M.OURREF AS REFNO, ");
    if (BranchEnabled)
        columns += QStringLiteral("M.BRANCH_CODE, ");
    // The same status letter reads differently in this list: 'O' is shown as Pending and
    // everything else as Invoiced.
    columns += QStringLiteral(
                   "TRIM(CASE WHEN M.STATUS = 'O' THEN 'Pending' ELSE 'Invoiced' END) AS STATUS, M.AC_CODE, "
                   "M.AMOUNT, "
                   "(SELECT UPPER(P.AC_NAME) FROM PARTYMAS P WHERE P.AC_CODE = M.AC_CODE) AS BILL_TO, "
                   "M.LPONO, ") +
               QLatin1String(kShipToColumns);
    return IvDocumentFindSql(famDo, tranCode, columns, true);
}

// The header rules the quotation and the delivery order share: the module's party header, the sales
// party (a quotation's takes the terms, a delivery order's checks the credit), currency and discount
// (a delivery order's tested on the amount alone), the totals, the calculated fields.
void TIvOrderDocs::orderHeaderRules(TIvFamily &f, bool quotation, bool &recMoved) {
    DataSet &h = f.master();
    h.AddCalcField(QStringLiteral("netamount"), FieldType::Float);
    h.AddCalcField(QStringLiteral("totalamount"), FieldType::Float);
    h.AddLookupField(QStringLiteral("acname"), FieldType::String, 100, &dmAccounts->cdsAcmasterL,
                     QStringLiteral("AC_CODE"), QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME"));
    // The two flags passed to salesDocParty are opposites, so one call serves both documents: the
    // first is set for a quotation, the second for a delivery order.
    m_.bindPartyHeader(
        f, false, [this, &f, quotation](Field &a) { m_.salesDocParty(f, a, quotation, !quotation); },
        [this, &f] { m_.calcFamilyTotals(f); });
    // The flag is captured by reference, so it has to live as long as the data set does; both
    // callers pass a member of the shared module.
    h.AfterScroll = [&recMoved](DataSet &) { recMoved = true; };
    h.OnCalcFields = [this, &f](DataSet &ds) { m_.salesHeaderCalc(f, ds); };
    // The rule deals with the new currency first; rounding hangs on OnChange, so it follows the
    // change of code instead of being part of its check.
    validate(h, "CURRENCY_CODE", [this, &f](Field &c) { m_.salesDocCurrency(f, c); }).OnChange =
        [this, &f](Field &) { m_.roundToCurrency(f, true, false); };
    const bool amountOnly = !quotation;
    validate(h, "DISC_PER",
             [this, &f, amountOnly](Field &p) { m_.salesDocDiscount(f, p, true, amountOnly); });
    // A changed AMOUNT hands the DISC_PER field to the discount rule, just as if the percentage
    // had been typed again, so the document discount is worked out against the new amount.
    validate(h, "AMOUNT", [this, &f, amountOnly](Field &) {
        m_.salesDocDiscount(f, F(f.master(), "DISC_PER"), true, amountOnly);
    });
    validate(h, "DISC_AMOUNT",
             [this, &f, amountOnly](Field &a) { m_.salesDocDiscount(f, a, false, amountOnly); });
}

// The line rules the quotation and the delivery order share: calculated fields and lookups, the totals
// and a new kit line's components after a change, the unit, price and discount rules, the charges. The
// product, location and quantity rules are each document's own. A delivery order's lines differ in a
// few steps: no stock column, discounts tested on the amount, a department clearing the job, a unit
// clearing the quantity under ZQTY, a price's cleared percent going through the percent's rule, and a
// product not found passed over in silence after a post.
void TIvOrderDocs::orderLineRules(TIvFamily &f, bool delivery, const FieldRule &product,
                                  const FieldRule &location, const FieldRule &quantity) {
    DataSet &l = f.lines();
    l.AddCalcField(QStringLiteral("amount"), FieldType::Float);
    l.AddCalcField(QStringLiteral("netamount"), FieldType::Float);
    // Only quotation lines have this column, and cdsQuoteDetPRODKEYValidate fills it. Code shared
    // with delivery lines must not write it.
    if (!delivery)
        internalField(l, "stock", FieldType::Float);
    m_.addLineLookups(l, TIvShared::CostCentre::None);
    l.OnCalcFields = [this, &f](DataSet &ds) { m_.lineCalc(f, ds); };
    // Gives the family a way to ask for its totals, the same calculation that orderLineChanged
    // runs after a post or a delete.
    f.lineTotals = [this, &f] { m_.calcFamilyTotals(f); };
    l.AfterPost = [this, &f, delivery](DataSet &ds) { orderLineChanged(f, ds, true, delivery); };
    l.AfterDelete = [this, &f, delivery](DataSet &ds) { orderLineChanged(f, ds, false, delivery); };
    validate(l, "PRODKEY", product);
    validate(l, "UNITKEY", [this, &f, delivery](Field &u) { orderLineUnit(f, u, delivery); });
    validate(l, "LOCKEY", location);
    validate(l, "QUANTITY", quantity);
    validate(l, "PRICE", [this, &f, delivery](Field &p) { orderLinePrice(f, p, delivery); });
    // The percentage and the amount share one handler, and its third argument tells which of the
    // two was entered. Each passes its own message for a negative value but the same one for the
    // product limit.
    validate(l, "DISC_PER", [this, &f, delivery](Field &d) {
        m_.lineDiscountEntered(f, d, true, delivery, kNegativeDiscount, kOrderProductLimit, false);
    });
    validate(l, "DISC_AMOUNT", [this, &f, delivery](Field &d) {
        m_.lineDiscountEntered(f, d, false, delivery, kNegativeDiscountAmount, kOrderProductLimit, false);
    });
    // Only delivery lines get these two rules. Emptying the job with the department keeps a line
    // from carrying a job chosen under another department.
    if (delivery) {
        validate(l, "DEPTCODE", clearJobOfDepartment);
        validate(l, "JOB_NO", [this](Field &j) { m_.locateJob(j.Owner(), true); });
    }
    m_.bindCharges(f, delivery);
}

// After a line is posted (a new kit line expands into its components) or deleted.
void TIvOrderDocs::orderLineChanged(TIvFamily &f, DataSet &ds, bool posted, bool delivery) {
    // A deleted line can never count as added, so it only refreshes the totals; a posted one goes
    // on to the kit step only while it is a pending insert.
    const bool added = posted && pendingInsert(ds);
    m_.calcFamilyTotals(f);
    // While lines are being downloaded or IsKit is set, a post stops here. Component lines posted
    // under IsKit therefore do not expand again in their turn.
    if (!added || m_.Downloading || m_.IsKit)
        return;
    // Besides testing that the product exists, this places the product lookup on its row, which
    // the ASSEMBLED test below reads. Without it the test would see whichever product was looked
    // up last.
    if (!m_.locateProduct(I(ds, "PRODKEY"))) {
        if (!delivery)
            Tell(kProductNotFound, mtError);
        return;
    }
    // Only the value 2 expands; a product with any other ASSEMBLED value stays a single line.
    if (I(m_.productsL(), "ASSEMBLED") == 2)
        m_.expandKit(f, I(ds, "PRODKEY"));
}

void TIvOrderDocs::orderLineUnit(TIvFamily &f, Field &u, bool delivery) {
    DataSet &ds = u.Owner();
    // PRICE is written without its rule for the whole method. That rule would clear the document
    // discount and the line's percentage, and could refuse the price.
    Detach quiet(ds, {"PRICE"});
    const double price = m_.salesLinePrice(f, I(ds, "PRODKEY"), u.AsInteger());
    double factor = 1;
    // An unknown unit throws before LQUANTITY or PRICE is written, so neither is ever worked out
    // with a factor that was not found.
    if (!m_.locateUnit(u.AsInteger(), factor))
        throw InitError(kUnitNotFound);
    // LQUANTITY is the quantity in base units: 3 of a unit with factor 12 give 36.
    put(ds, "LQUANTITY", N(ds, "QUANTITY") * factor);
    // When no price above 0 is found for the new unit, the price already on the line stands.
    if (price > 0)
        put(ds, "PRICE", price);
    // QUANTITY is not detached here, so clearing it runs its rule, which also clears the discounts
    // and works out LQUANTITY again.
    if (delivery && N(ds, "QUANTITY") != 0 && m_.SettingInt("ZQTY") == 1)
        put(ds, "QUANTITY", 0.0);
}

void TIvOrderDocs::orderLinePrice(TIvFamily &f, Field &p, bool delivery) {
    DataSet &ds = p.Owner();
    // A Detach cannot be copied and lasts as long as its scope, so the optional lets it be made on
    // one condition and still hold to the end of the method. For a delivery line it stays empty
    // and the percentage's rule runs.
    std::optional<Detach> noPercent;
    if (!delivery)
        noPercent.emplace(ds, std::initializer_list<const char *>{"DISC_PER"});
    // A document discount was fixed for the old line prices, so any price entered drops it along
    // with the line's percentage.
    put(f.master(), "DISC_AMOUNT", 0.0);
    if (p.AsCurrency() < Currency())
        throw InitError(kNegativePrice);
    put(ds, "DISC_PER", 0.0);
    // The comparison is made in four-decimal currency, so 0.00004 counts as zero and is refused
    // too. Kit lines may be priced at zero, and ZPRICE other than 0 allows it for every line.
    if (!m_.IsKit && p.AsCurrency() == Currency() && m_.SettingInt("ZPRICE") == 0)
        throw InitError(kZeroPrice);
}

// ---- quotation and sales order ----------------------------------------------------------------------------

void TIvOrderDocs::InitQuoteRules() {
    TIvFamily &f = famQuote;
    DataSet &h = cdsQuoteMas;
    orderHeaderRules(f, true, m_.QtnRecMoved);
    h.OnNewRecord = [this](DataSet &ds) {
        // Keeps the calculated fields from being worked out again for each default written while
        // the new header is only half filled.
        EventSuspend<DataSet::Event> noCalc(ds.OnCalcFields);
        m_.salesDocNewHeader(ds);
        F(ds, "INVOICED").SetAsString(QStringLiteral("N"));
        F(ds, "SALESORDER").SetAsString(QStringLiteral("N"));
    };

    DataSet &l = cdsQuoteDet;
    orderLineRules(
        f, false, [this](Field &p) { cdsQuoteDetPRODKEYValidate(p); },
        [this](Field &loc) { m_.requireLocation(loc.Owner(), loc.AsInteger()); },
        [this](Field &q) { cdsQuoteDetQUANTITYValidate(q); });
    // The number is found before the insert and left in SlKey, from which OnNewRecord takes it for
    // the new row; the two handlers only work as a pair.
    l.BeforeInsert = [this, &f](DataSet &ds) {
        Detach noDiscount(ds, {"DISC_PER", "DISC_AMOUNT"});
        m_.nextLineNumber(f, nullptr);
    };
    l.OnNewRecord = [this](DataSet &ds) {
        // With its rule attached, writing PRICE 0 would clear the document discount and, under
        // ZPRICE 0, refuse the new line outright.
        Detach quiet(ds, {"PRICE", "DISC_PER", "DISC_AMOUNT"});
        F(ds, "SLKEY").SetAsInteger(m_.SlKey);
        F(ds, "INVOICED").SetAsString(QStringLiteral("N"));
        F(ds, "SALESORDER").SetAsString(QStringLiteral("N"));
        for (const char *n : {"PRICE", "DISC_AMOUNT", "DISC_PER", "ISSUEDQUANTITY"}) F(ds, n).SetAsFloat(0);
    };
    // One guard serves both editing and deleting. A line with an issued quantity must first pass
    // ValidateOnQuoteCancel, and only then is the header put into edit, so a refused line leaves
    // the header as it was.
    const DataSet::Event guard = [this](DataSet &ds) {
        if (N(ds, "ISSUEDQUANTITY") > 0)
            m_.ValidateOnQuoteCancel(I(ds, "QUOTEKEY"), I(ds, "SLKEY"));
        ensureEditing(cdsQuoteMas);
    };
    l.BeforeEdit = guard;
    l.BeforeDelete = guard;
    l.BeforePost = [this](DataSet &ds) {
        Detach noDiscount(ds, {"DISC_PER", "DISC_AMOUNT"});
        m_.requireProductAndUnit(ds, true);
    };
}

void TIvOrderDocs::cdsQuoteDetPRODKEYValidate(Field &p) {
    TIvFamily &f = famQuote;
    DataSet &ds = p.Owner();
    m_.lineProductHead(p, {}, true, {"PRICE", "UNITKEY"});
    // Comes after lineProductHead, so the price is looked up for the unit the line holds once that
    // step is done.
    const double price = m_.salesLinePrice(f, p.AsInteger(), I(ds, "UNITKEY"));
    // A price of 0 or less is not written. The quiet write avoids the price rule, which would
    // clear the document discount.
    if (price > 0)
        putQuiet(ds, "PRICE", ivmath::at4(price));
    // Reserved stays 0 unless the setting is Y, and the column then shows the plain total. With 50
    // in stock and 12 reserved it shows 38.
    double reserved = 0;
    if (m_.SettingText("RESERVED_QTY_BLOCKING") == QLatin1String("Y"))
        m_.GetProdReservedStock(p.AsInteger(), reserved);
    F(ds, "stock").SetAsFloat(m_.GetProdStock(p.AsInteger()) - reserved);
    if (!m_.ActiveProduct(p.AsInteger()))
        throw InitError(kInactive);
    m_.defaultLocation(ds, p.AsInteger());
    // With tax switched off the line still gets a code, the fixed text N/A, rather than an empty
    // one.
    put(ds, "TAX_CODE", IsTaxEnabled ? m_.GetTaxCodeFromProdKey(p.AsInteger()) : QStringLiteral("N/A"));
}

void TIvOrderDocs::cdsQuoteDetQUANTITYValidate(Field &q) {
    DataSet &ds = q.Owner();
    // Covers the two discount fields of the line only. The header's DISC_AMOUNT is another field,
    // so clearing it below still runs the header's discount rule.
    Detach noDiscount(ds, {"DISC_PER", "DISC_AMOUNT"});
    put(cdsQuoteMas, "DISC_AMOUNT", 0.0);
    put(ds, "DISC_PER", 0.0);
    if (q.AsFloat() < 0)
        throw InitError(kNegativeQty);
    double factor = 1;
    if (!m_.locateUnit(I(ds, "UNITKEY"), factor))
        throw InitError(kUnitNotFound);
    // The base quantity is written last, after the sign and the unit have been checked, so a
    // refused quantity leaves LQUANTITY as it was.
    put(ds, "LQUANTITY", q.AsFloat() * factor);
}

// ---- delivery order ---------------------------------------------------------------------------------------

void TIvOrderDocs::InitDoRules() {
    TIvFamily &f = famDo;
    DataSet &h = cdsDoMas;
    orderHeaderRules(f, false, m_.DoRecMoved);
    h.OnNewRecord = [this](DataSet &ds) {
        m_.salesDocNewHeader(ds);
        F(ds, "TRANSFERRED").SetAsString(QStringLiteral("N"));
        F(ds, "TRAN_STATUS").SetAsString(QStringLiteral("A"));
    };

    DataSet &l = cdsDoDet;
    orderLineRules(
        f, true, [this](Field &p) { cdsDoDetPRODKEYValidate(p); },
        [this](Field &loc) { cdsDoDetLOCKEYValidate(loc); },
        [this](Field &q) { cdsDoDetQUANTITYValidate(q); });
    l.BeforeInsert = [this, &f](DataSet &) { m_.nextLineNumber(f, &m_.PrevInvLocKey); };
    l.OnNewRecord = [this](DataSet &ds) { cdsDoDetNewRecord(ds); };
    // The cancel check comes first, so a refused line leaves the header out of edit. Remembering
    // the line comes last and gives the quantity rule the stock that the line already holds.
    l.BeforeEdit = [this](DataSet &ds) {
        m_.ValidateOnDOCancel(I(ds, "DOKEY"), I(ds, "SLKEY"));
        ensureEditing(cdsDoMas);
        m_.rememberLineBeforeEdit(ds);
    };
    l.BeforeDelete = [this](DataSet &ds) {
        m_.ValidateOnDOCancel(I(ds, "DOKEY"), I(ds, "SLKEY"));
        ensureEditing(cdsDoMas);
    };
    // TOTALQTY is worked out at the post, from the quantity and unit the line finally has, not at
    // each change.
    l.BeforePost = [this](DataSet &ds) { put(ds, "TOTALQTY", m_.baseQuantityOf(ds)); };
}

void TIvOrderDocs::cdsDoDetNewRecord(DataSet &ds) {
    // A new line holds no stock of its own, whatever line was edited before it.
    m_.OldLocKey = m_.OldProdKey = -1;
    m_.VOldPkgStock = 0;
    F(ds, "SLKEY").SetAsInteger(m_.SlKey);
    // Written without its rule: a new line has no product yet, and the rule would stop at its
    // product lookup.
    putQuiet(ds, "QUANTITY", 0.0);
    F(ds, "INVOICED").SetAsString(QStringLiteral("N"));
    put(ds, "DISC_AMOUNT", 0.0);
    put(ds, "DISC_PER", 0.0);
    // The default department is used only where departments are mandatory and one is set. Its rule
    // runs, but the new line has no job for it to clear.
    if (DeptMandatory && !m_.SettingText("DEPTCODE").isEmpty())
        put(ds, "DEPTCODE", m_.SettingText("DEPTCODE"));
}

void TIvOrderDocs::cdsDoDetPRODKEYValidate(Field &p) {
    TIvFamily &f = famDo;
    DataSet &ds = p.Owner();
    DataSet &prod = m_.lineProductHead(p, kNoProductChange, true, {"PRICE"});
    // A product without an expiry date leaves the line's own date untouched.
    if (!isNull(prod, "EXPIRYDATE"))
        put(ds, "EXPIRYDATE", F(prod, "EXPIRYDATE").Value());
    // Unlike a quotation line, a delivery line takes the price found even when it is 0; the quiet
    // write keeps the zero-price refusal from firing here.
    putQuiet(ds, "PRICE", ivmath::at4(m_.salesLinePrice(f, p.AsInteger(), I(ds, "UNITKEY"))));
    const int defaultQty = m_.SettingInt("DEFAULTQUANTITY");
    if (defaultQty > 0) {
        double s = RoundN(m_.GetProdLocStock(p.AsInteger(), I(ds, "LOCKEY")), 3);
        // The default is capped by the stock of the line's location: a default of 5 with 3 in
        // stock enters 3, and with none in stock nothing is written. The plain put sends the
        // figure through the quantity rule and its stock test.
        s = std::min(s, double(defaultQty));
        if (s > 0)
            put(ds, "QUANTITY", s);
    }
    if (!m_.ActiveProduct(p.AsInteger()))
        throw InitError(kInactive);
    put(ds, "TAX_CODE", IsTaxEnabled ? m_.GetTaxCodeFromProdKey(p.AsInteger()) : QStringLiteral("N/A"));
}

void TIvOrderDocs::cdsDoDetLOCKEYValidate(Field &loc) {
    DataSet &ds = loc.Owner();
    // Only a line that is still a pending insert may move. Setting the location to the value it
    // already had is let through.
    if (!pendingInsert(ds) && loc.AsInteger() != loc.OldValue().toInt())
        throw InitError(QStringLiteral("Can't change Location."));
    if (m_.SettingInt("ZQTY") == 1)
        put(ds, "QUANTITY", 0.0);
    m_.requireLocation(ds, loc.AsInteger());
    // Calls the quantity rule directly, because the quantity itself has not changed but has to be
    // tested again for the location. Under ZQTY 1 it was just set to 0 and this is skipped.
    if (N(ds, "QUANTITY") != 0)
        cdsDoDetQUANTITYValidate(F(ds, "QUANTITY"));
}

void TIvOrderDocs::cdsDoDetQUANTITYValidate(Field &q) {
    // Kit lines skip everything below: the discounts are not cleared, no stock is tested and
    // LQUANTITY is not written here.
    if (m_.IsKit)
        return;
    DataSet &ds = q.Owner();
    // Keeps this rule from starting again if one of the rules run by the writes below sets the
    // quantity.
    Detach self({&q});
    put(cdsDoMas, "DISC_AMOUNT", 0.0);
    put(ds, "DISC_PER", 0.0);
    if (q.AsFloat() < 0)
        throw InitError(kNegativeQty);
    const bool fromOrder = !noKey(ds, "QUOTEKEY");
    if (fromOrder) {
        const double ordered = m_.GetQuoteDetQty(I(ds, "QUOTEKEY"), I(ds, "QUOTESLKEY"));
        // The quotation's quantity is a ceiling only when it is above 0; a lookup that gives 0
        // sets no limit.
        if (ordered > 0 && q.AsFloat() > ordered)
            throw InitError(QStringLiteral("Quantity cannot be more than downloaded (") + m_.figure(ordered) +
                            QStringLiteral(") Quantity "));
    }
    const qint32 prod = I(ds, "PRODKEY");
    if (!m_.locateProduct(prod))
        throw InitError(kProductNotFound);
    DataSet &product = m_.productsL();
    double factor = 1;
    // Products with NONSTOCK 1 need no location and no stock, so they go straight to the unit
    // lookup at the end.
    if (I(product, "NONSTOCK") != 1) {
        const qint32 loc = I(ds, "LOCKEY");
        if (!m_.locateProductLocation(prod, loc))
            throw InitError(kNotInLocation);
        if (!m_.locateUnit(I(ds, "UNITKEY"), factor))
            throw InitError(kUnitNotFound);
        // Stock the line took before this edit counts as its own, but only while product and
        // location are unchanged. cdsDoDetNewRecord resets the remembered keys to -1, so a new
        // line starts with none.
        const double held = prod == m_.OldProdKey && loc == m_.OldLocKey ? m_.VOldPkgStock : 0;
        m_.OldPkgStock = held;
        double available = m_.GetProdLocStock(prod, loc);
        const double total = m_.GetProdStock(prod);
        // Reservations are met from other locations first, and only the rest lowers what is
        // available here. With 100 in total, 80 here and 30 reserved, 20 lie elsewhere, so 10 are
        // held back and 70 remain. A line drawn from an order is not held back by reservations.
        if (!fromOrder && m_.SettingText("RESERVED_QTY_BLOCKING") == QLatin1String("Y")) {
            double reserved = 0;
            m_.GetProdReservedStock(prod, reserved);
            const double elsewhere = total - available;
            if (reserved > 0 && reserved > elsewhere)
                available -= reserved - elsewhere;
        }
        const double wanted = q.AsFloat() * factor;
        // Only the increase over the held stock is tested: wanting 12 with 5 held needs 7, so 6
        // available is too little, and the message offers (5 + 6) / factor. Any NSTOCK value other
        // than 0 lets the line through.
        if (m_.SettingInt("NSTOCK") == 0 && available < wanted - held) {
            double unitFactor = 1;
            // Places the unit lookup on the line's unit once more, since the message reads
            // UNITDESC from it; the factor found here is not used.
            m_.locateUnit(I(ds, "UNITKEY"), unitFactor);
            throw InitError(QStringLiteral("Sorry! Maximum possible issues for ") + S(ds, "PRODDESC") +
                            QStringLiteral("\n\r from ") + m_.GetLocName(loc) + QStringLiteral(" is only ") +
                            m_.figure((held + available) / factor) + QLatin1Char(' ') +
                            quotedUnit(S(m_.lookups().cdsUnitL, "UNITDESC")) + QLatin1Char('.'));
        }
        // The lookups above may have moved the product lookup, so it is placed on this product
        // again before its row is handed over. The stock passed is the total after this line: 100
        // with 12 wanted and 5 held gives 93.
        m_.locateProduct(prod);
        m_.stockLevelWarnings(m_.productsL(), total - (wanted - held));
    }
    // Needed for non-stock products, which skipped the earlier unit lookup; without it their
    // factor would stay 1 in LQUANTITY.
    if (!m_.locateUnit(I(ds, "UNITKEY"), factor))
        throw InitError(kUnitNotFound);
    put(ds, "LQUANTITY", q.AsFloat() * factor);
}

// ---- delivery return ----------------------------------------------------------------------------------

void TIvOrderDocs::InitDORetRules() {
    TIvFamily &f = famDORet;
    DataSet &h = cdsDORetMas;
    h.AddLookupField(QStringLiteral("acname"), FieldType::String, 100, &dmAccounts->cdsAcmasterL,
                     QStringLiteral("AC_CODE"), QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME"));
    h.OnNewRecord = [](DataSet &ds) { F(ds, "VERIFIED").SetAsString(QStringLiteral("N")); };
    h.BeforeInsert = [this](DataSet &) { m_.openAccountLookup(); };
    // The return checks the edit right like every other family.
    h.BeforeEdit = [this, &f](DataSet &) {
        m_.headerEditGuard(f, true, true, false);
        m_.openAccountLookup();
    };
    h.BeforePost = [this, &f](DataSet &) { m_.refuseClosedPeriod(f); };
    // The date is checked against the year first, so the rate never follows a date that was
    // refused.
    validate(h, "DORETDATE", [this](Field &d) {
        m_.refuseDateOutsideYear(d.AsDate());
        dmAccounts->FollowRateToDate(d);
    });
    validate(h, "AC_CODE", [this](Field &a) {
        if (!dmAccounts->locateAccount(a.AsString()))
            throw InitError(QStringLiteral("A/c Code not found."));
    });
    const auto rate = [this, &f](Field &c) {
        F(c.Owner(), "CONV_RATE").SetAsFloat(m_.defaultRate(f, c.AsString()));
    };
    // The same step serves as the rule and as OnChange, so CONV_RATE is set from the currency code
    // at both points.
    validate(h, "CURRENCY_CODE", rate).OnChange = rate;

    DataSet &l = cdsDORetDet;
    m_.addLineLookups(l, TIvShared::CostCentre::None);
    l.BeforeInsert = [this, &f](DataSet &) { m_.nextLineNumber(f, &m_.PrevInvLocKey); };
    l.BeforeDelete = [this](DataSet &) { ensureEditing(cdsDORetMas); };
    l.BeforeEdit = [this](DataSet &ds) {
        ensureEditing(cdsDORetMas);
        m_.rememberLineBeforeEdit(ds);
    };
    l.OnNewRecord = [this](DataSet &ds) {
        F(ds, "SLKEY").SetAsInteger(m_.SlKey);
        if (m_.SettingInt("ZQTY") == 1)
            putQuiet(ds, "QUANTITY", 0.0);
    };
    l.BeforePost = [this](DataSet &ds) { put(ds, "TOTALQTY", m_.baseQuantityOf(ds)); };
    validate(l, "PRODKEY", [this](Field &p) { m_.returnLineProduct(p, false); });
    // A line drawn from a delivery order keeps that order's location, and the next rule keeps its
    // unit. Lines without a DOKEY are free in both.
    validate(l, "LOCKEY", [](Field &loc) {
        if (!noKey(loc.Owner(), "DOKEY"))
            throw InitError(QStringLiteral("Cannot change Location! Downloaded from Delivery Order."));
    });
    validate(l, "UNITKEY", [](Field &u) {
        if (!noKey(u.Owner(), "DOKEY"))
            throw InitError(QStringLiteral("Downloaded from DO, Can't change unit."));
    });
    validate(l, "QUANTITY", [this](Field &q) {
        DataSet &ds = q.Owner();
        // A line without a DOKEY has no delivered quantity to measure against, so it passes with
        // the general quantity checks alone.
        if (!m_.lineQuantityHead(q) || noKey(ds, "DOKEY"))
            return;
        // Passes this return's own key to be left out, otherwise a saved line would count against
        // itself when it is edited again.
        const double allowed = OpenOfDoLine(I(ds, "DOKEY"), I(ds, "DOSLKEY"), I(ds, "PRODKEY"),
                                            I(cdsDORetMas, "DORETKEY"), I(ds, "UNITKEY"));
        // The allowance is divided by a unit factor, so it can fall a hair short of the exact
        // figure; the tolerance keeps a full return from being refused for that.
        if (q.AsFloat() > allowed + 1e-9)
            throw InitError(QStringLiteral("Only ") + m_.figure(allowed) +
                            QStringLiteral(" quantity can be returned"));
    });
}

// What remains of a delivery-order line for a return: its base quantity less what other active returns
// and active invoices took from it (each in base units), given in the unit of the returning line.
double TIvOrderDocs::OpenOfDoLine(qint32 doKey, qint32 doSlKey, qint32 prodKey, qint32 exceptReturn,
                                  qint32 unitKey) {
    // A missing unit or a factor of 0 counts as 1, and the left joins keep rows whose unit is not
    // found. Delivering 5 of factor 12 gives 60; with 12 returned and 24 invoiced, 24 remain,
    // which is 2 in a unit of factor 12.
    static const QString sql = QStringLiteral(
        "SELECT A.QUANTITY * coalesce(nullif(B.LMFACTOR, 0), 1), "
        " (SELECT coalesce(sum(R.QUANTITY * coalesce(nullif(UR.LMFACTOR, 0), 1)), 0) FROM I_DORETDET R JOIN "
        "  I_DORETMAS RM ON RM.DORETKEY = R.DORETKEY LEFT JOIN I_UNIT UR ON UR.UNITKEY = R.UNITKEY WHERE "
        "  RM.DORETKEY <> :RET AND RM.TRAN_STATUS = 'A' AND R.PRODKEY = A.PRODKEY AND R.DOKEY = A.DOKEY AND "
        "  R.DOSLKEY = A.SLKEY), "
        " (SELECT coalesce(sum(I.QUANTITY * coalesce(nullif(UI.LMFACTOR, 0), 1)), 0) FROM I_INVDET I JOIN "
        "  I_INVMAS IM ON IM.INVKEY = I.INVKEY LEFT JOIN I_UNIT UI ON UI.UNITKEY = I.UNITKEY WHERE "
        "  IM.TRAN_STATUS = 'A' AND I.PRODKEY = A.PRODKEY AND I.DOKEY = A.DOKEY AND I.DOSLKEY = A.SLKEY) "
        "FROM I_DODET A LEFT JOIN I_UNIT B ON B.UNITKEY = A.UNITKEY "
        "WHERE A.DOKEY = :DO AND A.SLKEY = :SL AND A.PRODKEY = :P");
    const QVariantList r = ivsql::row(AcctDataConnection(), sql,
                                      {{QStringLiteral("RET"), exceptReturn},
                                       {QStringLiteral("DO"), doKey},
                                       {QStringLiteral("SL"), doSlKey},
                                       {QStringLiteral("P"), prodKey}});
    // No matching delivery line means nothing is open, so the quantity rule then refuses any
    // return above 0.
    if (r.isEmpty())
        return 0;
    double factor = 1;
    m_.locateUnit(unitKey, factor);
    // The three columns come in the order of the select: delivered, returned, invoiced. All are in
    // base units, so one division at the end turns the rest into the line's unit.
    return (ivsql::number(r.at(0)) - ivsql::number(r.at(1)) - ivsql::number(r.at(2))) / factor;
}
