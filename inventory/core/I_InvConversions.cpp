// The copies of one document into the next: quotations and sales orders into delivery orders, invoices,
// purchase orders and other quotations; a sales order into a new invoice; delivery orders into invoices
// and delivery returns; purchase orders into goods received and purchases; goods received into purchases
// and goods returns; purchases into purchase returns. Each is its field map and its pass-over tests on
// the one copy frame (runCopy); a line's open quantity comes from the download source, in its own unit.
#include "I_InvDataModule.h"
#include "I_InvLkpDataModule.h"
#include "IvCopy.h"
#include "IvOrderDocs.h"
#include "IvPurchaseDocs.h"
#include "IvRules.h"
#include "IvSalesDocs.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Numbering.h"
#include "shell/core/SessionState.h"

using namespace ivrules;

namespace {
// Party columns of a narration row besides the name and address block.
const std::initializer_list<const char *> kUfld1 = {"UFLD1"};

// A missing column counts as not ticked, and so does a null or a value other than exactly "Y".
bool ticked(DataSet &line, const char *column) {
    const Field *f = line.FindField(QLatin1String(column));
    return f && f->AsString() == QLatin1String("Y");
}

// Leaves the charge set open and empty, so that the rows a copy appends afterwards replace the old
// ones instead of adding to them. Deleting the first row until none is left needs no care about
// where the cursor lands after a delete.
void clearCharges(DataSet &charges) {
    if (!charges.Active())
        charges.Open();
    while (!charges.IsEmpty()) {
        charges.First();
        charges.Delete();
    }
}
}  // namespace

// ---- sales documents from a quotation or sales order
// -------------------------------------------------------

// The price of a copied sales line: the source's with the price box ticked, else the customer's last
// price (price type -1) or the price list of the target's price type, both per base unit in base currency,
// priced in the line's unit and the target's currency.
double TI_DataModule::copiedSalesPrice(TIvFamily &target, DataSet &source, bool sourcePrice) {
    // The source's price is returned as it stands. Only the prices looked up below are converted
    // for unit and currency.
    if (sourcePrice)
        return M(source, "PRICE");
    DataSet &h = target.master();
    const qint32 prod = I(source, "PRODKEY");
    const Field &type = F(h, "PTYPEKEY");
    // A null price type reads price list 0, and only an explicit -1 asks for the last price. The
    // customer and the price type come from the target's header, so the header has to be filled
    // before its lines are priced.
    const double base = !type.IsNull() && type.AsInteger() == -1
                            ? shared_.GetLastSalesPrice(S(h, "AC_CODE"), prod, I(h, target.key), codeOf(h))
                            : shared_.GetItemPrice(prod, type.IsNull() ? 0 : type.AsInteger());
    double factor = 1;
    shared_.locateUnit(I(source, "UNITKEY"), factor);
    return ivmath::priceOfBase(base, factor, shared_.rateOf(target));
}

// Either tick chooses a line, because quotations and sales orders come through the same lookup
// set. The copies that start from that set share this test.
bool TI_DataModule::quoteLineTicked(DataSet &line) {
    return ticked(line, "INVOICED") || ticked(line, "SALESORDER");
}

// Fills the delivery order being edited from the document selected in the lookup sets. The method
// only describes the copy in callbacks, and runCopy carries them out. The callbacks hold
// references to locals such as src, order and lockey, so they must not be kept beyond this method.
void TI_DataModule::InsertFromQUOtoDO(bool QuoPrice, qint32 lockey) {
    TI_LkpDataModule &l = shared_.lookups();
    DataSet &src = l.cdsQUOForDOMas;
    DataSet &h = OrderDocs().cdsDoMas;
    // The flag decides two things for a line: whether it is linked back to its source, and whether
    // its open or its full quantity is taken.
    const bool order = I(src, "TRAN_CODE") == 31;
    TIvCopy copy;
    copy.target = &h;
    copy.targetLines = &OrderDocs().cdsDoDet;
    copy.sourceLines = &l.cdsQUOForDODet;
    copy.detach = {&F(h, "AC_CODE"), &F(OrderDocs().cdsDoDet, "PRICE"), &F(OrderDocs().cdsDoDet, "UNITKEY")};
    copy.header = [&] {
        copyFields(src, h,
                   {"OURREF", "YOURREF", "SHIPPINGMETHOD", "SHIPPINGTERMS", "PAYTERMS", "SALESMAN_CODE",
                    "NARRATION", "TAX_INCLUSIVE", "BRANCH_CODE"});
        // A delivery order that already has a customer keeps it, along with its narration block,
        // currency and rate. A further source then changes only the references and terms copied
        // above.
        if (!empty(h, "AC_CODE"))
            return;
        copyFields(src, h, {"AC_CODE"});
        narrationFromSource(OrderDocs().cdsDoAddlNarr, src, kUfld1);
        copyFields(src, h, {"CURRENCY_CODE", "CONV_RATE", "TRAN_TYPE"});
    };
    copy.passOver = [&](DataSet &s) {
        // Both the document key and the line key must match for a line to count as already copied.
        // An unticked line, or one with nothing left open, is passed over as well.
        return shared_.holdsLink(OrderDocs().cdsDoDet, "QUOTEKEY", "QUOTESLKEY", I(s, "QUOTEKEY"),
                                 I(s, "SLKEY")) ||
               N(s, "BALQTY") <= 0 || !quoteLineTicked(s);
    };
    copy.line = [&](DataSet &s, DataSet &t) {
        copyFields(s, t, {"PRODKEY", "PRODCODE=PRODCODE1", "PRODDESC"});
        if (order)
            copyFields(s, t, {"QUOTEKEY", "QUOTESLKEY=SLKEY"});
        put(t, "LOCKEY", lockey);
        copyFields(s, t, {"UNITKEY", "TAX_CODE"});
        const double price = copiedSalesPrice(OrderDocs().famDo, s, QuoPrice);
        put(t, "PRICE", money(QuoPrice ? price : ivmath::at4(price)));
        // With 10 ordered and 4 still open, a sales order line brings 4. A quotation line for 10
        // brings 10, as its balance only decides whether it is copied at all.
        put(t, "QUANTITY", order ? N(s, "BALQTY") : N(s, "QUANTITY"));
        copyFields(s, t, {"DISC_PER"});
    };
    copy.charges = [&] {
        // The charges already on the delivery order are removed first, so repeating the copy does
        // not double them. A second source's charges therefore take the place of the first one's.
        clearCharges(OrderDocs().cdsDoAcc);
        DataSet &c = l.cdsQuoCharges;
        if (!c.Active())
            c.Open();
        for (c.First(); !c.Eof(); c.Next()) {
            OrderDocs().cdsDoAcc.Append();
            copyFields(c, OrderDocs().cdsDoAcc,
                       {"CHARGEKEY", "AMOUNT", "NARRATION", "DESCRIPTION", "TAX_CODE"});
            OrderDocs().cdsDoAcc.Post();
        }
    };
    copy.closing = [&] { put(h, "DISC_PER", N(src, "DISC_PER")); };
    shared_.runCopy(copy);
}

// The account on a purchase order is the supplier, so the source's customer is not copied. The
// supplier has to be chosen beforehand when QuoPrice is false, because the last purchase price is
// looked up for that account.
void TI_DataModule::InsertFromQUOtoPO(bool QuoPrice, qint32 lockey) {
    TI_LkpDataModule &l = shared_.lookups();
    DataSet &src = l.cdsQUOForDOMas;
    DataSet &h = PurchaseDocs().cdsPoMas;
    TIvCopy copy;
    copy.target = &h;
    copy.targetLines = &PurchaseDocs().cdsPoDet;
    copy.sourceLines = &l.cdsQUOForDODet;
    copy.detach = {&F(h, "AC_CODE"), &F(PurchaseDocs().cdsPoDet, "PRICE"),
                   &F(PurchaseDocs().cdsPoDet, "UNITKEY")};
    copy.header = [&] {
        // The source's number in REFNO is the trace back to it, as the order lines get no link
        // columns here.
        F(h, "REFNO").SetAsString(S(src, "QUOTENO"));
        copyFields(
            src, h,
            {"SHIPPINGMETHOD", "SHIPPINGTERMS", "PAYTERMS", "NARRATION", "TAX_INCLUSIVE", "BRANCH_CODE"});
    };
    copy.passOver = [&](DataSet &s) { return N(s, "BALQTY") <= 0 || !quoteLineTicked(s); };
    copy.line = [&](DataSet &s, DataSet &t) {
        copyFields(s, t, {"PRODKEY", "PRODCODE=PRODCODE1", "PRODDESC"});
        put(t, "LOCKEY", lockey);
        copyFields(s, t, {"UNITKEY", "TAX_CODE"});
        // Without the source price: the supplier's last price in the order's currency, per line unit.
        double price = M(s, "PRICE");
        if (!QuoPrice) {
            double factor = 1;
            shared_.locateUnit(I(s, "UNITKEY"), factor);
            // Dividing by the rate turns base currency into the order's, and multiplying by the
            // factor turns a base unit into the line's unit. A last price of 24 with rate 2 and a
            // unit of 12 gives 24 / 2 * 12 = 144.
            price = ivmath::at4(PurchaseDocs().GetLastPurchasePrice(S(h, "AC_CODE"), I(s, "PRODKEY"),
                                                                    codeOf(h), I(h, "POKEY")) /
                                shared_.rateOf(PurchaseDocs().famPo) * factor);
        }
        put(t, "PRICE", money(price));
        put(t, "QUANTITY", N(s, "QUANTITY"));
        copyFields(s, t, {"DISC_PER"});
    };
    copy.closing = [&] { put(h, "DISC_PER", N(src, "DISC_PER")); };
    shared_.runCopy(copy);
}

// The target is the quotation set of the order module itself, while the source is read through
// separate lookup sets. The lines therefore store their origin in SOQUOTEKEY and SOQUOTESLKEY,
// apart from the QUOTEKEY and SLKEY that identify a line within this same kind of document.
void TI_DataModule::InsertFromQUOtoSO(bool QuoPrice) {
    TI_LkpDataModule &l = shared_.lookups();
    DataSet &src = l.cdsQUOForDOMas;
    DataSet &h = OrderDocs().cdsQuoteMas;
    TIvCopy copy;
    copy.target = &h;
    copy.targetLines = &OrderDocs().cdsQuoteDet;
    copy.sourceLines = &l.cdsQUOForDODet;
    copy.detach = {&F(h, "AC_CODE"), &F(OrderDocs().cdsQuoteDet, "PRICE"),
                   &F(OrderDocs().cdsQuoteDet, "UNITKEY")};
    copy.header = [&] {
        copyFields(src, h, {"AC_CODE", "NARRATION", "CURRENCY_CODE", "CONV_RATE"});
        narrationFromSource(OrderDocs().cdsQuoteAddlNarr, src, kUfld1);
        // Only a null reference is replaced by the source's number. An empty text that is not null
        // is copied as it is.
        F(h, "OURREF").SetAsString(isNull(src, "OURREF") ? S(src, "QUOTENO") : S(src, "OURREF"));
        copyFields(src, h,
                   {"YOURREF", "SHIPPINGMETHOD", "SHIPPINGTERMS", "PAYTERMS", "SALESMAN_CODE",
                    "TAX_INCLUSIVE", "BRANCH_CODE", "TRAN_TYPE", "DISC_PER", "DISC_AMOUNT", "TAX_AMOUNT"});
    };
    copy.passOver = [&](DataSet &s) {
        // The open balance plays no part here: a ticked line not yet linked is copied with its
        // full quantity.
        return shared_.holdsLink(OrderDocs().cdsQuoteDet, "SOQUOTEKEY", "SOQUOTESLKEY", I(s, "QUOTEKEY"),
                                 I(s, "SLKEY")) ||
               !quoteLineTicked(s);
    };
    copy.line = [&](DataSet &s, DataSet &t) {
        copyFields(
            s, t, {"PRODKEY", "PRODCODE=PRODCODE1", "PRODDESC", "LOCKEY", "UNITKEY", "QUANTITY", "TAX_CODE"});
        put(t, "PRICE", money(copiedSalesPrice(OrderDocs().famQuote, s, QuoPrice)));
        copyFields(s, t, {"DISC_PER", "SOQUOTEKEY=QUOTEKEY", "SOQUOTESLKEY=SLKEY"});
    };
    copy.charges = [&] {
        DataSet &c = l.cdsQuoCharges;
        if (!c.Active())
            c.Open();
        // Nothing is cleared in this copy, so the target's charge set has to be opened here.
        // Charges already on the target stay, and the source's are added after them.
        if (!OrderDocs().cdsQuoteAcc.Active())
            OrderDocs().cdsQuoteAcc.Open();
        for (c.First(); !c.Eof(); c.Next()) {
            OrderDocs().cdsQuoteAcc.Append();
            copyFields(c, OrderDocs().cdsQuoteAcc,
                       {"CHARGEKEY", "AMOUNT", "INVOICED", "NARRATION", "DESCRIPTION", "TAX_CODE", "PRICE",
                        "QUANTITY"});
            OrderDocs().cdsQuoteAcc.Post();
        }
    };
    shared_.runCopy(copy);
}

// Works as the copy into a delivery order does, except that the currency, rate and transaction
// type are taken from the source on every run, even when the invoice already has its customer.
// Only the customer and the narration block depend on an empty account.
void TI_DataModule::InsertFromQUOtoINV(bool QuoPrice, qint32 lockey) {
    TI_LkpDataModule &l = shared_.lookups();
    DataSet &src = l.cdsQUOForDOMas;
    DataSet &h = SalesDocs().cdsInvMas;
    const bool order = I(src, "TRAN_CODE") == 31;
    TIvCopy copy;
    copy.target = &h;
    copy.targetLines = &SalesDocs().cdsInvDet;
    copy.sourceLines = &l.cdsQUOForDODet;
    copy.detach = {&F(h, "AC_CODE"), &F(SalesDocs().cdsInvDet, "PRICE")};
    copy.header = [&] {
        copyFields(
            src, h,
            {"LPONO=OURREF", "REFNO=YOURREF", "NARRATION", "CURRENCY_CODE", "CONV_RATE", "SHIPPINGMETHOD",
             "SHIPPINGTERMS", "PAYTERMS", "SALESMAN_CODE", "TAX_INCLUSIVE", "BRANCH_CODE", "TRAN_TYPE"});
        if (!empty(h, "AC_CODE"))
            return;
        copyFields(src, h, {"AC_CODE"});
        narrationFromSource(SalesDocs().cdsInvAddlNarr, src, kUfld1);
    };
    copy.passOver = [&](DataSet &s) {
        return shared_.holdsLink(SalesDocs().cdsInvDet, "QUOTEKEY", "QUOTESLKEY", I(s, "QUOTEKEY"),
                                 I(s, "SLKEY")) ||
               N(s, "BALQTY") <= 0 || !quoteLineTicked(s);
    };
    copy.line = [&](DataSet &s, DataSet &t) {
        copyFields(s, t, {"PRODKEY", "PRODCODE=PRODCODE1", "PRODDESC"});
        put(t, "LOCKEY", lockey);
        copyFields(s, t, {"UNITKEY", "TAX_CODE"});
        if (order) {
            copyFields(s, t, {"QUOTEKEY", "QUOTESLKEY=SLKEY"});
            // The link goes with the open quantity: once the line holds both source keys, a second
            // run finds it through holdsLink and passes it over.
            put(t, "QUANTITY", N(s, "BALQTY"));
        } else {
            put(t, "QUANTITY", N(s, "QUANTITY"));
        }
        put(t, "PRICE", money(copiedSalesPrice(SalesDocs().famInv, s, QuoPrice)));
        copyFields(s, t, {"DISC_PER"});
    };
    copy.charges = [&] {
        clearCharges(SalesDocs().cdsInvAcc);
        DataSet &c = l.cdsQuoCharges;
        if (!c.Active())
            c.Open();
        for (c.First(); !c.Eof(); c.Next()) {
            SalesDocs().cdsInvAcc.Append();
            copyFields(c, SalesDocs().cdsInvAcc,
                       {"CHARGEKEY", "AMOUNT", "NARRATION", "DESCRIPTION", "TAX_CODE", "PRICE", "QUANTITY"});
            SalesDocs().cdsInvAcc.Post();
        }
    };
    // A source taken in full keeps its discount amount, a part of it its percentage.
    copy.closing = [&] {
        // This compares the invoice as built from the lines with the source, so it belongs after
        // the line step. The tolerance is half a unit of the fourth decimal and absorbs rounding
        // in the doubles. A source of 500 copied as 500 keeps its discount amount of 20, while an
        // invoice of 300 from it gets the percentage instead.
        if (std::abs(M(h, "AMOUNT") - M(src, "AMOUNT")) < 5e-5)
            put(h, "DISC_AMOUNT", QVariant::fromValue(C(src, "DISC_AMOUNT")));
        else
            put(h, "DISC_PER", N(src, "DISC_PER"));
    };
    shared_.runCopy(copy);
}

// Builds a new invoice from the order open in the order module, not from the lookup sets. Since
// the copy appends a header of its own, it is refused while another invoice is still being edited.
void TI_DataModule::GenerateInvoiceFromSO(qint32 AQuoteKey) {
    DataSet &h = SalesDocs().cdsInvMas;
    if (h.Active() && h.IsEditing()) {
        Tell(QStringLiteral("Please save or undo existing invoice before generating new one"), mtInformation);
        return;
    }
    DataSet &order = OrderDocs().cdsQuoteMas;
    const bool salesOrder = I(order, "TRAN_CODE") == 31;
    if (!h.Active())
        shared_.OpenDocument(SalesDocs().famInv, -1);
    TIvCopy copy;
    copy.target = &h;
    copy.appendHeader = true;
    copy.targetLines = &SalesDocs().cdsInvDet;
    copy.sourceLines = &OrderDocs().cdsQuoteDet;
    copy.freezeSource = false;
    copy.detach = {&F(h, "AC_CODE"), &F(SalesDocs().cdsInvDet, "PRICE")};
    copy.header = [&] {
        F(h, "INVKEY").SetAsInteger(dmAccounts->NextGeneratorValue(QStringLiteral("I_INVKEY")));
        F(h, "FIN_YR_CODE").SetAsInteger(dmAccounts->AC_ActiveFinYrCode());
        putQuiet(h, "INVNO", GetNextVoucherNo(AcctDataConnection(), dmAccounts->AC_ActiveFinYrCode(), 1));
        F(h, "TRAN_CODE").SetAsInteger(1);
        F(h, "USERID").SetAsString(CurrentUserID);
        QDate date = WorkingDate.isValid() ? WorkingDate : QDate::currentDate();
        // The invoice date is held inside the active financial year. For a year from 1 January to
        // 31 December 2026, a working date of 5 January 2027 becomes 31 December 2026. std::clamp
        // needs the start of the year not to lie after its end.
        date = std::clamp(date, dmAccounts->AC_TrStDate().date(), dmAccounts->AC_TrEnDate().date());
        put(h, "INVDATE", QDateTime(date, QTime(0, 0)));
        // The discount starts at zero and stays there while lines are added. The closing step
        // decides between amount and percentage.
        putQuiet(h, "DISC_PER", 0.0);
        F(h, "TRAN_STATUS").SetAsString(QStringLiteral("A"));
        copyFields(order, h,
                   {"LPONO=OURREF", "REFNO=YOURREF", "NARRATION", "CURRENCY_CODE", "CONV_RATE",
                    "SHIPPINGMETHOD", "SHIPPINGTERMS", "PAYTERMS", "SALESMAN_CODE", "TAX_INCLUSIVE",
                    "BRANCH_CODE", "TRAN_TYPE", "AMOUNT", "CHARGEAMOUNT"});
        F(h, "QUOTEKEY").SetAsInteger(AQuoteKey);
        if (empty(h, "AC_CODE")) {
            copyFields(order, h, {"AC_CODE"});
            // The narration block comes from the order's own narration set, unlike in the lookup
            // copies, which read it from the source header.
            narrationFromSource(SalesDocs().cdsInvAddlNarr, OrderDocs().cdsQuoteAddlNarr, kUfld1);
        }
    };
    // Every line of the order with something still to invoice (the module sets no tick on a stored order
    // line, so the ticks cannot choose here).
    bool whole = true;  // every line of the order goes into the invoice in full
    copy.passOver = [&](DataSet &s) {
        // The result is kept in a variable because a passed-over line also settles the discount:
        // one line already invoiced or with nothing open makes the invoice a partial one. The
        // closing step relies on this test having seen all the lines.
        const bool pass = shared_.holdsLink(SalesDocs().cdsInvDet, "QUOTEKEY", "QUOTESLKEY", I(s, "QUOTEKEY"),
                                            I(s, "SLKEY")) ||
                          openOfOrderLine(s) <= 0;
        whole = whole && !pass;
        return pass;
    };
    copy.line = [&](DataSet &s, DataSet &t) {
        copyFields(s, t, {"PRODKEY", "PRODCODE", "PRODDESC", "LOCKEY", "UNITKEY", "TAX_CODE"});
        if (salesOrder)
            copyFields(s, t, {"QUOTEKEY", "QUOTESLKEY=SLKEY"});
        const double quantity = salesOrder ? openOfOrderLine(s) : N(s, "QUANTITY");
        // The open quantity comes from a division by the unit factor, so a tiny remainder must not
        // count as a shortfall. With 10 ordered, 10 open leaves whole true and 6 open makes it
        // false.
        whole = whole && quantity >= N(s, "QUANTITY") - 1e-9;
        put(t, "QUANTITY", quantity);
        put(t, "PRICE", QVariant::fromValue(C(s, "PRICE")));
        // The order line's discount goes with the part of its quantity invoiced now.
        const double ordered = N(s, "QUANTITY");
        // The third argument is what went before this invoice. For a line of 10 with 6 open, the
        // discount is shared out with 4 already gone and 6 going now, in the invoice's decimals.
        put(t, "DISC_AMOUNT",
            money(ivmath::discountShare(M(s, "DISC_AMOUNT"), ordered, ordered - quantity, quantity,
                                        shared_.docDecimals(SalesDocs().famInv))));
    };
    copy.charges = [&] {
        clearCharges(SalesDocs().cdsInvAcc);
        DataSet &c = OrderDocs().cdsQuoteAcc;
        // The invoice's charges are cleared before this test, so an order whose charge set is
        // closed gives an invoice without charges.
        if (!c.Active())
            return;
        for (c.First(); !c.Eof(); c.Next()) {
            SalesDocs().cdsInvAcc.Append();
            copyFields(c, SalesDocs().cdsInvAcc,
                       {"CHARGEKEY", "AMOUNT", "NARRATION", "DESCRIPTION", "TAX_CODE", "PRICE", "QUANTITY"});
            SalesDocs().cdsInvAcc.Post();
        }
    };
    // An order invoiced in full keeps its discount amount, the rest of a part-delivered one its percentage.
    copy.closing = [&] {
        // For a whole order the amount rules, and the percentage is set quietly so that it does
        // not recalculate that amount. For a part the percentage is set the normal way, to work on
        // the lines actually copied.
        if (whole) {
            put(h, "DISC_AMOUNT", QVariant::fromValue(C(order, "DISC_AMOUNT")));
            putQuiet(h, "DISC_PER", N(order, "DISC_PER"));
        } else {
            put(h, "DISC_PER", N(order, "DISC_PER"));
        }
        // Replaces the customer's reference that the header step put in REFNO with the order's
        // number.
        F(h, "REFNO").SetAsString(S(order, "QUOTENO"));
    };
    copy.finally = [&] {
        // The order is read again to show its state after the copy, but not while it is being
        // edited, when it holds input that has not been saved.
        if (!order.IsEditing())
            order.Refresh();
    };
    shared_.runCopy(copy);
}

// What of a sales-order line is still to invoice or deliver, in its own unit (issued is kept in base units).
double TI_DataModule::openOfOrderLine(DataSet &line) {
    // Ten boxes of 12 with 36 base units issued leave 10 - 36 / 12 = 7 boxes. The factor starts at
    // 1, so a unit that sets none is counted in base units.
    double factor = 1;
    shared_.locateUnit(I(line, "UNITKEY"), factor);
    return N(line, "QUANTITY") - N(line, "ISSUEDQUANTITY") / factor;
}

// ---- from a delivery order --------------------------------------------------------------------------------

void TI_DataModule::InsertFromDOtoDOR() {
    TI_LkpDataModule &l = shared_.lookups();
    DataSet &src = l.cdsDOForINVMas;
    DataSet &h = OrderDocs().cdsDORetMas;
    TIvCopy copy;
    copy.target = &h;
    copy.targetLines = &OrderDocs().cdsDORetDet;
    copy.sourceLines = &l.cdsDOForINVDet;
    copy.setDownloading = true;
    copy.detach = {&F(h, "AC_CODE"), &F(h, "CURRENCY_CODE"), &F(OrderDocs().cdsDORetDet, "QUANTITY")};
    // The currency's change handler is off until this method ends, which covers the closing step,
    // where the delivery order's currency and rate are written. The rate is thus taken from the
    // source and not replaced by the handler.
    EventSuspend<decltype(Field::OnChange)> noCurrencyChange(F(h, "CURRENCY_CODE").OnChange);
    copy.header = [&] {
        if (empty(h, "AC_CODE"))
            copyFields(src, h, {"AC_CODE", "SALESMAN_CODE", "NARRATION"});
    };
    copy.passOver = [&](DataSet &s) {
        // Returns use the INVOICED tick as well, because the same lookup lines serve this copy and
        // the one into an invoice.
        return !ticked(s, "INVOICED") ||
               shared_.holdsLink(OrderDocs().cdsDORetDet, "DOKEY", "DOSLKEY", I(s, "DOKEY"), I(s, "SLKEY")) ||
               N(s, "BALQTY") <= 0;
    };
    copy.line = [&](DataSet &s, DataSet &t) {
        copyFields(s, t, {"PRODKEY", "PRODCODE=PRODCODE1", "PRODDESC", "LOCKEY", "UNITKEY"});
        put(t, "QUANTITY", N(s, "BALQTY"));
        copyFields(s, t, {"PRICE", "DOKEY", "DOSLKEY=SLKEY"});
    };
    copy.closing = [&] { copyFields(src, h, {"CURRENCY_CODE", "CONV_RATE"}); };
    shared_.runCopy(copy);
}

// Adds the ticked lines of one delivery order to the invoice being edited. It may be run for
// several delivery orders in turn: the first one fills the customer and terms, and later ones add
// their lines and charges.
void TI_DataModule::InsertFromDOtoINV(bool DoPrice) {
    TI_LkpDataModule &l = shared_.lookups();
    DataSet &src = l.cdsDOForINVMas;
    DataSet &h = SalesDocs().cdsInvMas;
    DataSet &t = SalesDocs().cdsInvDet;
    TIvCopy copy;
    copy.target = &h;
    copy.targetLines = &t;
    copy.sourceLines = &l.cdsDOForINVDet;
    copy.setDownloading = true;
    copy.detach = {&F(h, "AC_CODE"), &F(h, "CURRENCY_CODE"), &F(t, "QUANTITY"),
                   &F(t, "PRICE"),   &F(t, "UNITKEY"),       &F(t, "LOCKEY")};
    // As in the delivery return, the handler must stay off until runCopy has finished, since the
    // closing step writes the currency together with its rate.
    EventSuspend<decltype(Field::OnChange)> noCurrencyChange(F(h, "CURRENCY_CODE").OnChange);
    copy.header = [&] {
        if (empty(h, "AC_CODE")) {
            copyFields(src, h, {"AC_CODE"});
            narrationFromSource(SalesDocs().cdsInvAddlNarr, src, {"REMARKS"});
            copyFields(src, h,
                       {"REFNO=YOURREF", "SHIPPINGMETHOD", "SHIPPINGTERMS", "PAYTERMS", "SALESMAN_CODE",
                        "NARRATION"});
        }
        // With the setting at 0, the reference becomes for example "DO# 123", replacing the
        // customer's reference copied just above. After several downloads it names the latest
        // delivery order.
        if (shared_.SettingInt("SALESMANWISEINVNO") == 0)
            F(h, "REFNO").SetAsString(QStringLiteral("DO# ") + S(src, "DONO"));
        copyFields(src, h, {"LPONO=OURREF"});
    };
    copy.passOver = [&](DataSet &s) {
        return !ticked(s, "INVOICED") ||
               shared_.holdsLink(t, "DOKEY", "DOSLKEY", I(s, "DOKEY"), I(s, "SLKEY")) || N(s, "BALQTY") <= 0;
    };
    const bool grouping = shared_.SettingText("INV_ITEMS_GROUPING") == QLatin1String("Y");
    copy.line = [&](DataSet &s, DataSet &line) {
        copyFields(s, line,
                   {"PRODKEY", "PRODCODE=PRODCODE1", "PRODDESC", "LOCKEY", "UNITKEY", "DEPTCODE", "JOB_NO"});
        put(line, "QUANTITY", N(s, "BALQTY"));
        copyFields(s, line, {"TAX_CODE"});
        put(line, "PRICE", money(DoPrice ? M(s, "PRICE") : copiedSalesPrice(SalesDocs().famInv, s, false)));
        copyFields(s, line, {"DOKEY", "DOSLKEY=SLKEY"});
        bool number = false;
        // With grouping on, an OURREF of " 45 " is stored as 45 in the line's DONO. One such as
        // "A-45" is no whole number, so the delivery order's own number is used.
        const int ourRef = S(src, "OURREF").trimmed().toInt(&number);
        F(line, "DONO").SetAsInteger(grouping && number ? ourRef : I(src, "DONO"));
    };
    // A delivery order's charges come once, beside the charges already there: with its first download into
    // this invoice (none of its lines on the invoice yet, its charges not taken before).
    const qint32 doKey = I(src, "DOKEY"), invKey = I(h, "INVKEY");
    // The record of charges taken belongs to one invoice. It starts empty again as soon as a
    // different invoice key is seen.
    if (doChargesCopied_.first != invKey)
        doChargesCopied_ = {invKey, {}};
    // This is decided before runCopy, because once the lines are copied the invoice holds this
    // delivery order and the test would answer no every time.
    const bool chargesDue =
        !shared_.holdsDocument(t, "DOKEY", doKey) && !doChargesCopied_.second.contains(doKey);
    copy.charges = [&] {
        if (!chargesDue)
            return;
        DataSet &c = l.cdsDOForINVAcc;
        if (!c.Active())
            c.Open();
        // The set is opened but not cleared, so charges from other delivery orders and those typed
        // by hand remain.
        if (!SalesDocs().cdsInvAcc.Active())
            SalesDocs().cdsInvAcc.Open();
        for (c.First(); !c.Eof(); c.Next()) {
            SalesDocs().cdsInvAcc.Append();
            copyFields(c, SalesDocs().cdsInvAcc,
                       {"CHARGEKEY", "AMOUNT", "NARRATION", "DESCRIPTION", "DEPTCODE", "JOB_NO", "TAX_CODE",
                        "PRICE", "QUANTITY"});
            SalesDocs().cdsInvAcc.Post();
        }
        // The key is remembered even when the delivery order had no charges. If its lines are
        // later removed from the invoice and downloaded again, the charges are not added a second
        // time.
        doChargesCopied_.second.insert(doKey);
    };
    copy.closing = [&] { copyFields(src, h, {"CURRENCY_CODE", "CONV_RATE", "TAX_INCLUSIVE"}); };
    shared_.runCopy(copy);
}

// ---- purchase side
// --------------------------------------------------------------------------------------------

namespace {
// The purchase line fields that both copies into a purchase, from an order and from goods
// received, add to their detach list. A column added to the line mapping with a rule of its own
// may need a place here too.
const std::initializer_list<const char *> kPurchaseLineRules = {
    "PRODKEY",  "LOCKEY",      "UNITKEY", "LQUANTITY", "PRICE",
    "DISC_PER", "DISC_AMOUNT", "AC_CODE", "DEPTCODE",  "JOB_NO"};
}

// Hands back pointers to the dataset's own fields, in the order of the names, so they are good
// only as long as the dataset keeps those fields.
QList<Field *> TI_DataModule::fieldsOf(DataSet &ds, std::initializer_list<const char *> names) {
    QList<Field *> fields;
    for (const char *n : names) fields << &F(ds, n);
    return fields;
}

// The pass-over tests of a purchase-side source line: non-stock, already linked, nothing open, not ticked.
bool TI_DataModule::passOverPurchaseSource(DataSet &s, DataSet &target, const char *keyField,
                                           const char *lineField, const char *sourceKey, const char *tick) {
    // The column names are parameters so that one test serves purchase orders and goods received,
    // whose links and ticks have different names. sourceKey names the source's document key, and
    // its line key is SLKEY in both.
    return shared_.NonStockitem(I(s, "PRODKEY")) ||
           shared_.holdsLink(target, keyField, lineField, I(s, sourceKey), I(s, "SLKEY")) ||
           N(s, "BALQTY") <= 0 || !ticked(s, tick);
}

// The order line's discount that goes with its open quantity, in the order's currency.
double TI_DataModule::openDiscount(DataSet &s, DataSet &order) {
    // What was taken before is the ordered quantity less the balance: with 10 ordered and 4 open,
    // 6 have gone and 4 go now. The decimals are those of the order's currency, because the
    // discount is still stated in it.
    return ivmath::discountShare(M(s, "DISC_AMOUNT"), N(s, "QUANTITY"), N(s, "QUANTITY") - N(s, "BALQTY"),
                                 N(s, "BALQTY"), dmAccounts->GetDecimal(S(order, "CURRENCY_CODE")));
}

// What a purchase order's copies into a purchase and into a goods received note share: the order lines
// passed over, each open line with its share of the discount, the header's currency, rate, tax and branch.
void TI_DataModule::copyFromPurchaseOrder(TIvCopy &copy, DataSet &src, DataSet &lines) {
    // These callbacks run after this function has returned. They may therefore capture only this
    // and references to the caller's datasets, never a local value of this function.
    copy.passOver = [this, &lines](DataSet &s) {
        return passOverPurchaseSource(s, lines, "POKEY", "POSLKEY", "POKEY", "PURCHASED");
    };
    copy.line = [this, &src](DataSet &s, DataSet &t) {
        copyFields(s, t, {"PRODKEY", "PRODCODE=PRODCODE1", "PRODDESC", "LOCKEY", "UNITKEY"});
        put(t, "QUANTITY", N(s, "BALQTY"));
        copyFields(s, t, {"PRICE", "DISC_PER"});
        put(t, "DISC_AMOUNT", money(openDiscount(s, src)));
        copyFields(s, t, {"POKEY", "POSLKEY=SLKEY", "TAX_CODE"});
    };
    // The caller must have set copy.target before calling, as it is dereferenced here and not when
    // the copy runs.
    DataSet &h = *copy.target;
    copy.closing = [&src, &h] {
        copyFields(src, h, {"CURRENCY_CODE", "CONV_RATE", "TAX_INCLUSIVE", "BRANCH_CODE"});
    };
}

// Adds a purchase order's open lines to the purchase being edited. Only the header step is its
// own, and the tests, lines and closing come from copyFromPurchaseOrder.
void TI_DataModule::InsertFromPOtoPCH() {
    TI_LkpDataModule &l = shared_.lookups();
    DataSet &src = l.cdsPOForPCHMas;
    DataSet &h = PurchaseDocs().cdsPchMas;
    TIvCopy copy;
    copy.target = &h;
    copy.targetLines = &PurchaseDocs().cdsPchDet;
    copy.sourceLines = &l.cdsPOForPCHDet;
    copy.detach = {&F(h, "AC_CODE"), &F(h, "CURRENCY_CODE")};
    copy.detach += fieldsOf(PurchaseDocs().cdsPchDet, kPurchaseLineRules);
    copy.header = [&] {
        // Only the first order fills the supplier, reference and narration. A second order for the
        // same purchase adds its lines and leaves REFNO at the first order's number.
        if (!empty(h, "AC_CODE"))
            return;
        copyFields(src, h, {"AC_CODE"});
        F(h, "REFNO").SetAsString(S(src, "PONO"));
        copyFields(src, h, {"NARRATION"});
        narrationFromSource(PurchaseDocs().cdsPchAddlNarr, src);
    };
    copyFromPurchaseOrder(copy, src, PurchaseDocs().cdsPchDet);
    shared_.runCopy(copy);
}

// Takes the same order lines as the copy into a purchase, but keeps the order's number out of the
// header. The link on the lines, POKEY with POSLKEY, is what ties the receipt to its order.
void TI_DataModule::InsertFromPOtoGRV() {
    TI_LkpDataModule &l = shared_.lookups();
    DataSet &src = l.cdsPOForPCHMas;
    DataSet &h = PurchaseDocs().cdsGRVMas;
    TIvCopy copy;
    copy.target = &h;
    copy.targetLines = &PurchaseDocs().cdsGRVDet;
    copy.sourceLines = &l.cdsPOForPCHDet;
    copy.detach = {&F(h, "AC_CODE"), &F(h, "CURRENCY_CODE"), &F(PurchaseDocs().cdsGRVDet, "QUANTITY")};
    copy.header = [&] {
        if (!empty(h, "AC_CODE"))
            return;
        copyFields(src, h, {"AC_CODE", "NARRATION"});
        narrationFromSource(PurchaseDocs().cdsGRVAddlNarr, src);
    };
    copyFromPurchaseOrder(copy, src, PurchaseDocs().cdsGRVDet);
    shared_.runCopy(copy);
}

void TI_DataModule::InsertFromGRVtoPCH() {
    TI_LkpDataModule &l = shared_.lookups();
    DataSet &src = l.cdsGRVforPCHMas;
    DataSet &h = PurchaseDocs().cdsPchMas;
    TIvCopy copy;
    copy.target = &h;
    copy.targetLines = &PurchaseDocs().cdsPchDet;
    copy.sourceLines = &l.cdsGRVforPCHDet;
    copy.detach = {&F(h, "AC_CODE"), &F(h, "CURRENCY_CODE")};
    copy.detach += fieldsOf(PurchaseDocs().cdsPchDet, kPurchaseLineRules);
    copy.header = [&] {
        ensureEditing(h);
        // The purchase keeps the earliest receipt date of those downloaded. If it holds 10 March,
        // a receipt of 5 March changes it to 5 March and one of 12 March leaves it. A null date is
        // left null.
        if (!isNull(h, "GRVDATE") && F(h, "GRVDATE").AsDateTime() > F(src, "GRVDATE").AsDateTime())
            put(h, "GRVDATE", F(src, "GRVDATE").Value());
        copyFields(src, h, {"NARRATION", "TAX_INCLUSIVE"});
        if (!empty(h, "AC_CODE"))
            return;
        copyFields(src, h, {"AC_CODE"});
        narrationFromSource(PurchaseDocs().cdsPchAddlNarr, src);
    };
    copy.passOver = [&](DataSet &s) {
        return passOverPurchaseSource(s, PurchaseDocs().cdsPchDet, "GRVKEY", "GRVSLKEY", "GRVKEY",
                                      "purchased");
    };
    copy.line = [&](DataSet &s, DataSet &t) {
        copyFields(s, t,
                   {"PRODKEY", "PRODCODE=PRODCODE1", "PRODDESC", "LOCKEY", "UNITKEY", "DEPTCODE", "JOB_NO"});
        put(t, "QUANTITY", N(s, "BALQTY"));
        // The received line brings its price but no discount, unlike the line from a purchase
        // order, which carries its share.
        copyFields(s, t, {"PRICE", "GRVKEY", "GRVSLKEY=SLKEY", "TAX_CODE"});
    };
    copy.closing = [&] { copyFields(src, h, {"CURRENCY_CODE", "CONV_RATE"}); };
    shared_.runCopy(copy);
}

void TI_DataModule::InsertFromGRVtoGRVRet() {
    TI_LkpDataModule &l = shared_.lookups();
    DataSet &src = l.cdsGRVforPCHMas;
    DataSet &h = PurchaseDocs().cdsGRVRetMas;
    TIvCopy copy;
    copy.target = &h;
    copy.targetLines = &PurchaseDocs().cdsGRVRetDet;
    copy.sourceLines = &l.cdsGRVforPCHDet;
    // QUANTITY is not listed here as it is for the delivery return, since the line step counts on
    // the quantity's rule running.
    copy.detach = {&F(h, "AC_CODE"), &F(h, "CURRENCY_CODE")};
    copy.header = [&] {
        if (!empty(h, "AC_CODE"))
            return;
        copyFields(src, h, {"AC_CODE", "NARRATION"});
        narrationFromSource(PurchaseDocs().cdsGRVRetAddlNarr, src);
    };
    copy.passOver = [&](DataSet &s) {
        // The same tick column as for a purchase is read, because both copies choose from the same
        // lookup lines. The link is looked for on the return's lines, so a receipt line already
        // purchased is not excluded by this link test.
        return passOverPurchaseSource(s, PurchaseDocs().cdsGRVRetDet, "GRVKEY", "GRVSLKEY", "GRVKEY",
                                      "purchased");
    };
    copy.line = [&](DataSet &s, DataSet &t) {
        copyFields(s, t, {"PRODKEY", "PRODCODE=PRODCODE1", "PRODDESC", "LOCKEY", "UNITKEY"});
        // The link first, so that the quantity's rule checks what remains of the received line.
        copyFields(s, t, {"GRVKEY", "GRVSLKEY=SLKEY"});
        put(t, "QUANTITY", N(s, "BALQTY"));
        copyFields(s, t, {"PRICE"});
    };
    copy.closing = [&] { copyFields(src, h, {"CURRENCY_CODE", "CONV_RATE"}); };
    shared_.runCopy(copy);
}

// Adds the ticked lines of a purchase to the purchase return being edited. A line is offered only
// while it has a balance and is not yet on this return.
void TI_DataModule::InsertFromPCHtoPR() {
    TI_LkpDataModule &l = shared_.lookups();
    DataSet &src = l.cdsPchForPRMas;
    DataSet &h = PurchaseDocs().cdsPRMas;
    TIvCopy copy;
    copy.target = &h;
    copy.targetLines = &PurchaseDocs().cdsPRDet;
    copy.sourceLines = &l.cdsPchForPRDet;
    copy.freezeSource = false;
    copy.detach = {&F(h, "AC_CODE"), &F(PurchaseDocs().cdsPRDet, "QUANTITY")};
    copy.header = [&] {
        if (!empty(h, "AC_CODE"))
            return;
        copyFields(src, h, {"AC_CODE"});
        F(h, "REFNO").SetAsString(S(src, "PCHNO"));
        copyFields(src, h, {"NARRATION"});
        narrationFromSource(PurchaseDocs().cdsPRAddlNarr, src);
    };
    copy.passOver = [&](DataSet &s) {
        return !ticked(s, "RETURNED") ||
               shared_.holdsLink(PurchaseDocs().cdsPRDet, "PCHKEY", "PCHSLKEY", I(s, "PCHKEY"),
                                 I(s, "SLKEY")) ||
               N(s, "BALQTY") <= 0;
    };
    copy.line = [&](DataSet &s, DataSet &t) {
        copyFields(s, t,
                   {"PRODKEY", "PRODCODE=PRODCODE1", "PRODDESC", "LOCKEY", "UNITKEY", "DEPTCODE", "JOB_NO"});
        // A return line starts at 1 whatever is left: a balance of 8 also gives 1. The other
        // returns propose the whole balance.
        put(t, "QUANTITY", 1.0);
        copyFields(s, t, {"PRICE", "PCHKEY", "PCHSLKEY=SLKEY", "TAX_CODE"});
    };
    // Currency, rate and tax mode are taken from the purchase on each run, even when the header
    // step left the supplier alone, so the copied prices and the header stay in the same currency.
    copy.closing = [&] { copyFields(src, h, {"CURRENCY_CODE", "CONV_RATE", "TAX_INCLUSIVE"}); };
    shared_.runCopy(copy);
}
