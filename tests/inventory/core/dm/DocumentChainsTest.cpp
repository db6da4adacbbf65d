// Whole chains of documents driven through the data module and saved through the stock engine: a
// quotation becomes a sales order, a delivery, an invoice and a return; a purchase order becomes goods
// received, purchases and a purchase return. Each step's reservation, issued, invoiced, received and
// returned quantities are read back; the fixture checks stock against the movements and every voucher's
// balance after each test.
#include "IvModuleFixture.h"

#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/IvOrderDocs.h"
#include "inventory/core/IvPurchaseDocs.h"
#include "inventory/core/IvSalesDocs.h"
#include "shell/core/DataHelpers.h"

using namespace stock;

namespace {

class DocumentChainsTest : public IvModuleTest {
protected:
    void setFirstQuantity(DataSet &l, double qty) {
        l.First();
        l.Edit();
        f(l, "QUANTITY").SetAsFloat(qty);
        l.Post();
    }
    double reserved(int prod) {
        double r = 0;
        iv().Shared().GetProdReservedStock(prod, r);
        return r;
    }
    bool transferred(int poKey) {
        return num(QStringLiteral("SELECT IIF(TRANSFERRED = 'Y', 1, 0) FROM I_POMAS WHERE POKEY = :K"),
                   {{QStringLiteral("K"), poKey}}) == 1;
    }
    // An order of 10 of the product at 5, saved, and a new purchase that took its line.
    TIvSaveResult orderAndItsPurchase(int prod) {
        TI_DataModule &m = iv();
        m.Shared().NewDocument(m.PurchaseDocs().famPo, 35);
        f(m.PurchaseDocs().cdsPoMas, "AC_CODE").SetAsString(Supplier);
        line(m.PurchaseDocs().cdsPoDet, prod, 10, 5);
        const TIvSaveResult po = save(m.PurchaseDocs().famPo);
        m.Shared().NewDocument(m.PurchaseDocs().famPch, 2);
        pick(lk().cdsPOForPCHMas, lk().cdsPOForPCHDet, "POKEY", po.key, "PURCHASED");
        m.InsertFromPOtoPCH();
        return po;
    }
    double lineValue(const char *table, const char *keyColumn, int key, const char *column) {
        return num(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :K AND SLKEY = 1")
                       .arg(QLatin1String(column), QLatin1String(table), QLatin1String(keyColumn)),
                   {{QStringLiteral("K"), key}});
    }
};

}  // namespace

TEST_F(DocumentChainsTest, QuotationToSalesReturn) {
    TI_DataModule &m = iv();
    TI_LkpDataModule &l = lk();
    const int a = addProduct(QStringLiteral("A"), 0, 2);
    opening(a, Loc1, 100, 2);

    // A quotation of two dozen.
    m.Shared().NewDocument(m.OrderDocs().famQuote, 30);
    f(m.OrderDocs().cdsQuoteMas, "AC_CODE").SetAsString(Customer);
    line(m.OrderDocs().cdsQuoteDet, a, 2, 60, Dozen);
    EXPECT_DOUBLE_EQ(n(m.OrderDocs().cdsQuoteDet, "LQUANTITY"), 24);
    const int quote = save(m.OrderDocs().famQuote).key;
    EXPECT_EQ(reserved(a), 0);

    // The sales order made of it reserves the 24 pieces.
    m.Shared().NewDocument(m.OrderDocs().famQuote, 31);
    f(m.OrderDocs().cdsQuoteMas, "AC_CODE").SetAsString(Customer);
    pick(l.cdsQUOForDOMas, l.cdsQUOForDODet, "QUOTEKEY", quote, "INVOICED");
    m.InsertFromQUOtoSO(true);
    ASSERT_EQ(m.OrderDocs().cdsQuoteDet.RecordCount(), 1);
    EXPECT_EQ(f(m.OrderDocs().cdsQuoteDet, "SOQUOTEKEY").AsInteger(), quote);
    const int order = save(m.OrderDocs().famQuote).key;
    EXPECT_EQ(reserved(a), 24);
    // A quotation is never issued by what is made of it.
    m.Shared().ValidateOnQuoteCancel(quote);

    // A delivery of one dozen: 12 issued, 12 still reserved, stock down by 12.
    m.Shared().NewDocument(m.OrderDocs().famDo, 32);
    f(m.OrderDocs().cdsDoMas, "AC_CODE").SetAsString(Customer);
    pick(l.cdsQUOForDOMas, l.cdsQUOForDODet, "QUOTEKEY", order, "SALESORDER");
    m.InsertFromQUOtoDO(true, Loc1);
    ASSERT_EQ(m.OrderDocs().cdsDoDet.RecordCount(), 1);
    EXPECT_EQ(n(m.OrderDocs().cdsDoDet, "QUANTITY"), 2);
    // More than the order line holds is refused.
    m.OrderDocs().cdsDoDet.First();
    m.OrderDocs().cdsDoDet.Edit();
    EXPECT_EQ(errorOf([&] { f(m.OrderDocs().cdsDoDet, "QUANTITY").SetAsFloat(3); }),
              QStringLiteral("Quantity cannot be more than downloaded (2) Quantity "));
    m.OrderDocs().cdsDoDet.Cancel();
    setFirstQuantity(m.OrderDocs().cdsDoDet, 1);
    const TIvSaveResult delivery = save(m.OrderDocs().famDo);
    EXPECT_EQ(lineValue("I_QUOTEDET", "QUOTEKEY", order, "ISSUEDQUANTITY"), 12);
    EXPECT_EQ(reserved(a), 12);
    EXPECT_EQ(stockOf(a), 88);
    EXPECT_EQ(
        errorOf([&] { m.Shared().ValidateOnQuoteCancel(order); }),
        QStringLiteral("Transaction details found in Delivery Order: ") + QString::number(delivery.number));

    // The invoice of the delivery: invoiced on the delivery line, no second issue of stock, the delivery
    // order closed.
    m.Shared().NewDocument(m.SalesDocs().famInv, 1);
    pick(l.cdsDOForINVMas, l.cdsDOForINVDet, "DOKEY", delivery.key, "INVOICED");
    m.InsertFromDOtoINV(true);
    ASSERT_EQ(m.SalesDocs().cdsInvDet.RecordCount(), 1);
    EXPECT_EQ(f(m.SalesDocs().cdsInvMas, "AC_CODE").AsString(), Customer);
    EXPECT_EQ(n(m.SalesDocs().cdsInvDet, "QUANTITY"), 1);
    const TIvSaveResult invoice = save(m.SalesDocs().famInv);
    EXPECT_TRUE(m.Shared().StatusUpdateError().isEmpty()) << m.Shared().StatusUpdateError().toStdString();
    EXPECT_EQ(lineValue("I_DODET", "DOKEY", delivery.key, "INVQUANTITY"), 12);  // base units
    EXPECT_EQ(stockOf(a), 88);
    EXPECT_EQ(num(QStringLiteral("SELECT IIF(STATUS = 'C', 1, 0) FROM I_DOMAS WHERE DOKEY = :K"),
                  {{QStringLiteral("K"), delivery.key}}),
              1);
    EXPECT_TRUE(errorOf([&] {
                    m.Shared().ValidateOnDOCancel(delivery.key);
                }).endsWith(QStringLiteral(": ") + QString::number(invoice.number)));
    // The delivered line cannot change while the invoice stands.
    m.Shared().OpenDocument(m.OrderDocs().famDo, delivery.key);
    m.OrderDocs().cdsDoDet.First();
    EXPECT_FALSE(errorOf([&] { m.OrderDocs().cdsDoDet.Edit(); }).isEmpty());

    // A return of half a dozen from the invoice.
    m.Shared().NewDocument(m.SalesDocs().famSalRet, 11);
    f(m.SalesDocs().cdsSalRetMas, "AC_CODE").SetAsString(Customer);
    ReopenDataSet(l.cdsINVForSRMas);
    ASSERT_TRUE(l.cdsINVForSRMas.Locate(QStringLiteral("INVKEY"), invoice.key));
    l.cdsINVForSRDet.Open();
    m.MarkDownloadLines(l.cdsINVForSRDet, "RETURNED", true);
    m.SalesDocs().InsertFromINVtoSR();
    ASSERT_EQ(m.SalesDocs().cdsSalRetDet.RecordCount(), 1);
    m.SalesDocs().cdsSalRetDet.First();
    m.SalesDocs().cdsSalRetDet.Edit();
    f(m.SalesDocs().cdsSalRetDet, "QUANTITY").SetAsFloat(0.5);
    m.SalesDocs().cdsSalRetDet.Post();
    save(m.SalesDocs().famSalRet);
    EXPECT_EQ(lineValue("I_INVDET", "INVKEY", invoice.key, "RETQUANTITY"), 6);
    EXPECT_EQ(stockOf(a), 94);
    EXPECT_FALSE(errorOf([&] { m.Shared().ValidateOnINVCancel(invoice.key); }).isEmpty());
}

TEST_F(DocumentChainsTest, PurchaseOrderToPurchaseReturn) {
    TI_DataModule &m = iv();
    TI_LkpDataModule &l = lk();
    const int a = addProduct(QStringLiteral("A"), 0, 2);
    opening(a, Loc1, 10, 2);

    // An order of two dozen at 24 a dozen.
    m.Shared().NewDocument(m.PurchaseDocs().famPo, 35);
    f(m.PurchaseDocs().cdsPoMas, "AC_CODE").SetAsString(Supplier);
    line(m.PurchaseDocs().cdsPoDet, a, 2, 24, Dozen);
    const TIvSaveResult po = save(m.PurchaseDocs().famPo);
    EXPECT_EQ(lineValue("I_PODET", "POKEY", po.key, "LQUANTITY"), 24);

    // Goods received of one dozen from it; more than the order holds is refused.
    m.Shared().NewDocument(m.PurchaseDocs().famGRV, 36);
    pick(l.cdsPOForPCHMas, l.cdsPOForPCHDet, "POKEY", po.key, "PURCHASED");
    m.InsertFromPOtoGRV();
    ASSERT_EQ(m.PurchaseDocs().cdsGRVDet.RecordCount(), 1);
    EXPECT_EQ(f(m.PurchaseDocs().cdsGRVMas, "AC_CODE").AsString(), Supplier);
    m.PurchaseDocs().cdsGRVDet.First();
    m.PurchaseDocs().cdsGRVDet.Edit();
    EXPECT_EQ(errorOf([&] { f(m.PurchaseDocs().cdsGRVDet, "QUANTITY").SetAsFloat(3); }),
              QStringLiteral("Only 2 quantity can be received"));
    m.PurchaseDocs().cdsGRVDet.Cancel();
    setFirstQuantity(m.PurchaseDocs().cdsGRVDet, 1);
    const TIvSaveResult grv = save(m.PurchaseDocs().famGRV);
    EXPECT_TRUE(m.Shared().StatusUpdateError().isEmpty()) << m.Shared().StatusUpdateError().toStdString();
    EXPECT_EQ(stockOf(a), 22);
    EXPECT_EQ(lineValue("I_PODET", "POKEY", po.key, "PCHQUANTITY"), 12);
    EXPECT_EQ(num(QStringLiteral("SELECT IIF(TRANSFERRED = 'Y', 1, 0) FROM I_POMAS WHERE POKEY = :K"),
                  {{QStringLiteral("K"), po.key}}),
              0);

    // The purchase of the received dozen: stock taken over, not added again.
    m.Shared().NewDocument(m.PurchaseDocs().famPch, 2);
    pick(l.cdsGRVforPCHMas, l.cdsGRVforPCHDet, "GRVKEY", grv.key, "purchased");
    m.InsertFromGRVtoPCH();
    ASSERT_EQ(m.PurchaseDocs().cdsPchDet.RecordCount(), 1);
    EXPECT_EQ(n(m.PurchaseDocs().cdsPchDet, "LQUANTITY"), 12);
    save(m.PurchaseDocs().famPch);
    EXPECT_EQ(stockOf(a), 22);
    EXPECT_EQ(lineValue("I_PODET", "POKEY", po.key, "PCHQUANTITY"), 12);
    EXPECT_EQ(errorOf([&] { m.Shared().ValidateOnGRVCancel(grv.key); }).left(39),
              QStringLiteral("Transaction details found in Purchase: "));

    // The purchase of the rest of the order, straight from it: the order is received in full.
    m.Shared().NewDocument(m.PurchaseDocs().famPch, 2);
    pick(l.cdsPOForPCHMas, l.cdsPOForPCHDet, "POKEY", po.key, "PURCHASED");
    m.InsertFromPOtoPCH();
    ASSERT_EQ(m.PurchaseDocs().cdsPchDet.RecordCount(), 1);
    EXPECT_EQ(n(m.PurchaseDocs().cdsPchDet, "QUANTITY"), 1);
    EXPECT_EQ(n(m.PurchaseDocs().cdsPchDet, "LQUANTITY"), 12);
    {
        // Purchased beyond the order is refused; within it but beyond what the goods received left, the
        // balance says how much is left.
        DataSet &d = m.PurchaseDocs().cdsPchDet;
        d.First();
        d.Edit();
        EXPECT_EQ(errorOf([&] { f(d, "QUANTITY").SetAsFloat(3); }),
                  QStringLiteral("Quantity greater than Purchase Order quantity"));
        EXPECT_EQ(errorOf([&] { f(d, "QUANTITY").SetAsFloat(2); }),
                  QStringLiteral("Only 1 quantity can be received "));
        d.Cancel();
    }
    const TIvSaveResult pch = save(m.PurchaseDocs().famPch);
    EXPECT_EQ(stockOf(a), 34);
    EXPECT_EQ(lineValue("I_PODET", "POKEY", po.key, "PCHQUANTITY"), 24);
    EXPECT_EQ(num(QStringLiteral("SELECT IIF(TRANSFERRED = 'Y', 1, 0) FROM I_POMAS WHERE POKEY = :K"),
                  {{QStringLiteral("K"), po.key}}),
              1);
    EXPECT_EQ(errorOf([&] { m.Shared().ValidateOnPOCancel(po.key); }).left(39),
              QStringLiteral("Transaction details found in Purchase: "));

    // A return of the purchase: never more than it brought in.
    m.Shared().NewDocument(m.PurchaseDocs().famPR, 10);
    pick(l.cdsPchForPRMas, l.cdsPchForPRDet, "PCHKEY", pch.key, "RETURNED");
    m.InsertFromPCHtoPR();
    ASSERT_EQ(m.PurchaseDocs().cdsPRDet.RecordCount(), 1);
    m.PurchaseDocs().cdsPRDet.First();
    m.PurchaseDocs().cdsPRDet.Edit();
    EXPECT_EQ(errorOf([&] { f(m.PurchaseDocs().cdsPRDet, "QUANTITY").SetAsFloat(2); }),
              QStringLiteral("Only 1 quantity can be returned"));
    m.PurchaseDocs().cdsPRDet.Cancel();
    save(m.PurchaseDocs().famPR);
    EXPECT_EQ(stockOf(a), 22);
    EXPECT_EQ(errorOf([&] { m.Shared().ValidateOnPCHCancel(pch.key); }).left(46),
              QStringLiteral("Transaction details found in Purchase Return: "));
}

TEST_F(DocumentChainsTest, AnOrderThatASavedPurchaseNoLongerTakesFromIsOpenAgain) {
    TI_DataModule &m = iv();
    const int a = addProduct(QStringLiteral("A"), 0, 2);
    const int b = addProduct(QStringLiteral("B"), 0, 2);
    const TIvSaveResult po = orderAndItsPurchase(a);
    line(m.PurchaseDocs().cdsPchDet, b, 1, 5);
    const TIvSaveResult pch = save(m.PurchaseDocs().famPch);
    EXPECT_EQ(lineValue("I_PODET", "POKEY", po.key, "PCHQUANTITY"), 10);
    EXPECT_TRUE(transferred(po.key));

    // The order's line taken off the purchase: the order is received no more.
    m.Shared().OpenDocument(m.PurchaseDocs().famPch, pch.key);
    m.PurchaseDocs().cdsPchMas.Edit();
    f(m.PurchaseDocs().cdsPchMas, "INVNO").SetAsString(QStringLiteral("S-1"));
    ASSERT_TRUE(m.PurchaseDocs().cdsPchDet.Locate(QStringLiteral("PRODKEY"), a));
    m.PurchaseDocs().cdsPchDet.Delete();
    ASSERT_TRUE(m.PurchaseDocs().SavePurchase().saved());
    EXPECT_TRUE(m.Shared().StatusUpdateError().isEmpty()) << m.Shared().StatusUpdateError().toStdString();
    EXPECT_EQ(lineValue("I_PODET", "POKEY", po.key, "PCHQUANTITY"), 0);
    EXPECT_FALSE(transferred(po.key));
}

// The order's line taken off the order while a purchase of it is entered: its quantity finds no order.
TEST_F(DocumentChainsTest, APurchaseOfAnOrderLineGoneIsRefused) {
    TI_DataModule &m = iv();
    const TIvSaveResult po = orderAndItsPurchase(addProduct(QStringLiteral("A"), 0, 2));
    exec(QStringLiteral("DELETE FROM I_PODET WHERE POKEY = :K"), {{QStringLiteral("K"), po.key}});
    DataSet &d = m.PurchaseDocs().cdsPchDet;
    d.First();
    d.Edit();
    EXPECT_EQ(errorOf([&] { f(d, "QUANTITY").SetAsFloat(4); }), QStringLiteral("Purchase Order not found."));
    d.Cancel();
    m.PurchaseDocs().cdsPchMas.Cancel();
}

TEST_F(DocumentChainsTest, GoodsSentBackOpenTheirOrderAgain) {
    TI_DataModule &m = iv();
    const int a = addProduct(QStringLiteral("A"), 0, 2);
    const int po = post(Doc{35, 0, QDate(2026, 1, 5), {Line{a, 10, 5}}, QStringLiteral("A"), Supplier});
    Line got{a, 10, 5};
    got.poKey = po;
    got.poLine = 1;
    const int grv = post(Doc{36, 0, QDate(2026, 1, 6), {got}, QStringLiteral("A"), Supplier});
    ASSERT_TRUE(m.PurchaseDocs().UpdatePoStatusEx(grv, QStringLiteral("GRV")).isEmpty());
    ASSERT_TRUE(transferred(po));

    m.Shared().NewDocument(m.PurchaseDocs().famGRVRet, 37);
    pick(lk().cdsGRVforPCHMas, lk().cdsGRVforPCHDet, "GRVKEY", grv, "purchased");
    m.InsertFromGRVtoGRVRet();
    setFirstQuantity(m.PurchaseDocs().cdsGRVRetDet, 4);
    ASSERT_TRUE(m.PurchaseDocs().SaveGRVReturn().saved());
    EXPECT_TRUE(m.Shared().StatusUpdateError().isEmpty()) << m.Shared().StatusUpdateError().toStdString();
    EXPECT_EQ(lineValue("I_PODET", "POKEY", po, "PCHQUANTITY"), 6);
    EXPECT_FALSE(transferred(po));
}

TEST_F(DocumentChainsTest, APurchaseLineThatAReturnTookStaysUntilTheReturnIsCancelled) {
    TI_DataModule &m = iv();
    const int a = addProduct(QStringLiteral("A"), 0, 2);
    const int pch = post(Doc{2, 0, QDate(2026, 1, 7), {Line{a, 6, 5}}, QStringLiteral("A"), Supplier});
    Line back{a, 2, 5};
    back.pchKey = pch;
    back.pchLine = 1;
    const int ret = post(Doc{10, 0, QDate(2026, 1, 8), {back}, QStringLiteral("A"), Supplier});
    const int retNo =
        int(num(QStringLiteral("SELECT PRNO FROM I_PRMAS WHERE PRKEY = :K"), {{QStringLiteral("K"), ret}}));
    m.Shared().OpenDocument(m.PurchaseDocs().famPch, pch);
    m.PurchaseDocs().cdsPchDet.First();
    EXPECT_EQ(errorOf([&] { m.PurchaseDocs().cdsPchDet.Edit(); }),
              QStringLiteral("Transaction details found in Purchase Return: ") + QString::number(retNo));
    EXPECT_FALSE(errorOf([&] { m.PurchaseDocs().cdsPchDet.Delete(); }).isEmpty());
    setStatus(10, ret, QStringLiteral("C"));
    EXPECT_EQ(errorOf([&] { m.PurchaseDocs().cdsPchDet.Edit(); }), QString());
    m.PurchaseDocs().cdsPchDet.Cancel();
    m.Shared().CloseDocument(m.PurchaseDocs().famPch);
}

TEST_F(DocumentChainsTest, StatusFollowsCancelledDocuments) {
    TI_DataModule &m = iv();
    const int a = addProduct(QStringLiteral("A"), 0, 2);
    opening(a, Loc1, 100, 2);
    // An order line of 10 boxes of 12 received by goods of 4 boxes and a purchase of 6 boxes.
    const int po =
        post(Doc{35, 0, QDate(2026, 1, 5), {Line{a, 10, 5, Loc1, Dozen}}, QStringLiteral("A"), Supplier});
    Line got{a, 4, 5, Loc1, Dozen};
    got.poKey = po;
    got.poLine = 1;
    const int grv = post(Doc{36, 0, QDate(2026, 1, 6), {got}, QStringLiteral("A"), Supplier});
    Line bought{a, 6, 5, Loc1, Dozen};
    bought.poKey = po;
    bought.poLine = 1;
    const int pch = post(Doc{2, 0, QDate(2026, 1, 7), {bought}, QStringLiteral("A"), Supplier});
    EXPECT_TRUE(m.PurchaseDocs().UpdatePoStatusEx(pch, QStringLiteral("PCH")).isEmpty());
    EXPECT_EQ(lineValue("I_PODET", "POKEY", po, "PCHQUANTITY"), 120);
    EXPECT_EQ(num(QStringLiteral("SELECT IIF(TRANSFERRED = 'Y', 1, 0) FROM I_POMAS WHERE POKEY = :K"),
                  {{QStringLiteral("K"), po}}),
              1);
    // The purchase cancelled: the order is open again once the goods received are recounted.
    setStatus(2, pch, QStringLiteral("C"));
    EXPECT_TRUE(m.PurchaseDocs().UpdatePoStatusEx(grv, QStringLiteral("GRV")).isEmpty());
    EXPECT_EQ(lineValue("I_PODET", "POKEY", po, "PCHQUANTITY"), 48);
    EXPECT_EQ(num(QStringLiteral("SELECT IIF(TRANSFERRED = 'N', 1, 0) FROM I_POMAS WHERE POKEY = :K"),
                  {{QStringLiteral("K"), po}}),
              1);

    // The maintenance run sets every delivery order's status as an invoice's save does: a delivery order
    // of 10 and 5 pieces stays open with only its 10 invoiced, one of 10 pieces closes with two invoice
    // lines of 5, and opens again when one of them is cancelled.
    const int b = addProduct(QStringLiteral("B"), 0, 2);
    opening(b, Loc1, 100, 2);
    const int dOne = post(Doc{32, 0, QDate(2026, 1, 8), {Line{a, 10, 5}, Line{b, 5, 5}}});
    const int dTwo = post(Doc{32, 0, QDate(2026, 1, 8), {Line{a, 10, 5}}});
    Line whole{a, 10, 5};
    whole.doKey = dOne;
    whole.doLine = 1;
    const int invOne = post(Doc{1, 0, QDate(2026, 1, 9), {whole}});
    Line half{a, 5, 5};
    half.doKey = dTwo;
    half.doLine = 1;
    post(Doc{1, 0, QDate(2026, 1, 9), {half}});
    const int invHalf = post(Doc{1, 0, QDate(2026, 1, 9), {half}});
    const auto closed = [&](int key) {
        return num(QStringLiteral("SELECT IIF(STATUS = 'C', 1, 0) FROM I_DOMAS WHERE DOKEY = :K"),
                   {{QStringLiteral("K"), key}}) == 1;
    };
    const auto statuses = [&] { return std::make_pair(closed(dOne), closed(dTwo)); };
    m.Shared().UpdateDOStatus();
    EXPECT_EQ(statuses(), std::make_pair(false, true));
    // the same as the invoices' saves give
    exec(QStringLiteral("UPDATE I_DOMAS SET STATUS = 'O'"));
    for (const int inv : {invOne, invHalf}) EXPECT_TRUE(m.Shared().UpdateDoStatusEx(inv).isEmpty());
    EXPECT_EQ(statuses(), std::make_pair(false, true));
    setStatus(1, invHalf, QStringLiteral("C"));
    m.Shared().UpdateDOStatus();
    EXPECT_EQ(statuses(), std::make_pair(false, false));
}
