// The line and header rules of quotations, sales orders, delivery orders and delivery returns as a user
// meets them: the price a product's line starts with in its unit and currency, the discounts a quantity
// change clears, zero prices, kits, the party's restrictions and credit limit, the delivery's stock check of
// an edited line, departments and jobs, and the lines a return takes from a delivery.
#include "IvModuleFixture.h"

#include "inventory/core/IvSalesDocs.h"

#include "inventory/core/IvOrderDocs.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/SessionState.h"

using namespace stock;

namespace {
class SalesDocRulesTest : public IvModuleTest {
protected:
    DataSet &qh() { return iv().OrderDocs().cdsQuoteMas; }
    DataSet &ql() { return iv().OrderDocs().cdsQuoteDet; }
    DataSet &doh() { return iv().OrderDocs().cdsDoMas; }
    DataSet &dol() { return iv().OrderDocs().cdsDoDet; }
    void drop(TIvFamily &fam) {
        for (DataSet *ds : {&fam.lines(), &fam.master()}) {
            if (ds->IsEditing())
                ds->Cancel();
            ds->CancelUpdates();
        }
    }
    void partyRow(const QString &extra, const QString &values) {
        exec(QStringLiteral("INSERT INTO PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE%1) VALUES (:A, 'CUSTOMER "
                            "ONE', '1201'%2)")
                 .arg(extra, values),
             {{QStringLiteral("A"), Customer}});
    }
};
}  // namespace

// A price list and a last price are per piece in base currency: every sales document prices a dozen at
// twelve pieces and divides by the document's rate, on the product's default unit as on a unit chosen.
TEST_F(SalesDocRulesTest, EveryDocumentPricesALineAsTheInvoiceDoes) {
    const int a = addProduct(QStringLiteral("A"));
    opening(a, Loc1, 500, 1);
    setPrice(a, 1, 5);
    post(Doc{1, 0, QDate(2026, 1, 10), {Line{a, 1, 12}}});  // the customer's last price: 12 a piece
    exec(QStringLiteral("UPDATE I_PRODUCT SET PUNITKEY = :U WHERE PRODKEY = :P"),
         {{QStringLiteral("U"), Dozen}, {QStringLiteral("P"), a}});
    struct Case {
        int priceType;
        double rate, dozen, piece;
    };
    const std::vector<Case> cases{{1, 1, 60, 5}, {1, 4, 15, 1.25}, {-1, 3, 48, 4}};
    for (const auto &[fam, code] : std::vector<std::pair<TIvFamily *, int>>{{&iv().OrderDocs().famQuote, 30},
                                                                            {&iv().OrderDocs().famQuote, 31},
                                                                            {&iv().OrderDocs().famDo, 32},
                                                                            {&iv().SalesDocs().famInv, 1}})
        for (const Case &c : cases) {
            SCOPED_TRACE(code * 100 + c.priceType * 10 + int(c.rate));
            iv().Shared().NewDocument(*fam, code);
            DataSet &h = fam->master();
            DataSet &l = fam->lines();
            f(h, "AC_CODE").SetAsString(Customer);
            f(h, "PTYPEKEY").SetAsInteger(c.priceType);
            f(h, "CONV_RATE").SetAsFloat(c.rate);
            l.Append();
            f(l, "PRODKEY").SetAsInteger(a);
            EXPECT_EQ(f(l, "UNITKEY").AsInteger(), Dozen);
            EXPECT_DOUBLE_EQ(n(l, "PRICE"), c.dozen);
            f(l, "UNITKEY").SetAsInteger(Pcs);
            EXPECT_DOUBLE_EQ(n(l, "PRICE"), c.piece);
            drop(*fam);
        }
    // A product without any price: the quotation keeps what the line had, the delivery order takes 0.
    const int bare = addProduct(QStringLiteral("BARE"));
    opening(bare, Loc1, 10, 1);
    for (TIvFamily *fam : {&iv().OrderDocs().famQuote, &iv().OrderDocs().famDo}) {
        iv().Shared().NewDocument(*fam, fam == &iv().OrderDocs().famQuote ? 31 : 32);
        f(fam->master(), "AC_CODE").SetAsString(Customer);
        f(fam->master(), "PTYPEKEY").SetAsInteger(1);
        DataSet &l = fam->lines();
        l.Append();
        f(l, "PRODKEY").SetAsInteger(a);
        f(l, "PRODKEY").SetAsInteger(bare);
        EXPECT_DOUBLE_EQ(n(l, "PRICE"), fam == &iv().OrderDocs().famQuote ? 60 : 0);
        drop(*fam);
    }
}

TEST_F(SalesDocRulesTest, AQuotationLineKeepsItsDiscountAmountAndAddsAKitsPartsOnce) {
    setting(QStringLiteral("ZPRICE"), 0);
    const int a = addProduct(QStringLiteral("A"));
    const int b = addProduct(QStringLiteral("B"));
    opening(a, Loc1, 100, 1);
    opening(b, Loc1, 100, 1);
    const int k = kit(a, b, 4, 2);
    iv().OrderDocs().NewQuote(31);
    f(qh(), "AC_CODE").SetAsString(Customer);
    line(ql(), b, 1, 10);
    EXPECT_EQ(errorOf([&] { line(ql(), k, 2, 0); }), QStringLiteral("Zero Price is not allowed."));
    ql().Cancel();
    // The kit of two adds three of A a kit at no price; B is on the document already.
    line(ql(), k, 2, 25);
    ASSERT_EQ(ql().RecordCount(), 3);
    EXPECT_EQ(f(ql(), "PRODKEY").AsInteger(), k);
    ql().Last();
    EXPECT_EQ(f(ql(), "PRODKEY").AsInteger(), a);
    EXPECT_EQ(n(ql(), "QUANTITY"), 6);
    EXPECT_EQ(n(ql(), "PRICE"), 0);
    EXPECT_EQ(n(qh(), "AMOUNT"), 60);

    ql().First();
    ql().Edit();
    f(ql(), "DISC_AMOUNT").SetAsFloat(2);
    EXPECT_DOUBLE_EQ(n(ql(), "DISC_PER"), 20);
    ql().Post();
    f(qh(), "DISC_AMOUNT").SetAsFloat(5);
    ql().Edit();
    f(ql(), "QUANTITY").SetAsFloat(3);
    EXPECT_EQ(n(qh(), "DISC_AMOUNT"), 0);
    EXPECT_EQ(n(ql(), "DISC_PER"), 0);
    EXPECT_EQ(n(ql(), "DISC_AMOUNT"), 2);
    ql().Post();
    EXPECT_EQ(n(qh(), "AMOUNT"), 78);  // 3 x 10 - 2 + 50
    save(iv().OrderDocs().famQuote);
}

// The party's row fills the document; a restricted party is refused; a code without a row changes nothing;
// a delivery order warns of, or refuses, a customer over his credit limit.
TEST_F(SalesDocRulesTest, TheDocumentsParty) {
    iv().OrderDocs().NewQuote(30);
    f(qh(), "CURRENCY_CODE").SetAsString(QStringLiteral("AED"));
    f(qh(), "PTYPEKEY").SetAsInteger(2);
    f(qh(), "AC_CODE").SetAsString(Customer);
    EXPECT_EQ(f(qh(), "PTYPEKEY").AsInteger(), 2);
    EXPECT_TRUE(f(iv().OrderDocs().cdsQuoteAddlNarr, "AC_NAME").AsString().isEmpty());
    drop(iv().OrderDocs().famQuote);

    partyRow(QStringLiteral(", ADDRESS1, CLIMIT, CRESTRICT"), QStringLiteral(", 'Harbour Road', 1000, 'N'"));
    post(Doc{1, 0, QDate(2026, 1, 10), {Line{addProduct(QStringLiteral("A")), 1, 1500}}});
    iv().OrderDocs().NewQuote(30);
    f(qh(), "AC_CODE").SetAsString(Customer);
    EXPECT_EQ(f(iv().OrderDocs().cdsQuoteAddlNarr, "ADDRESS1").AsString(), QStringLiteral("Harbour Road"));
    drop(iv().OrderDocs().famQuote);
    for (const bool local : {false, true}) {
        LocalLookup = local;
        shown.clear();
        iv().OrderDocs().NewDeliveryOrder(32);
        EXPECT_EQ(errorOf([&] { f(doh(), "AC_CODE").SetAsString(Customer); }),
                  local ? QStringLiteral("Credit Limit exceeds for this Customer.") : QString());
        EXPECT_EQ(shown, local ? QStringList()
                               : QStringList{QStringLiteral("Credit Limit exceeds for this Customer!")});
        drop(iv().OrderDocs().famDo);
    }
    LocalLookup = false;

    exec(QStringLiteral("UPDATE PARTYMAS SET CRESTRICT = 'Y'"));
    for (TIvFamily *fam : {&iv().OrderDocs().famQuote, &iv().OrderDocs().famDo}) {
        iv().Shared().NewDocument(*fam, fam == &iv().OrderDocs().famQuote ? 30 : 32);
        EXPECT_EQ(errorOf([&] { f(fam->master(), "AC_CODE").SetAsString(Customer); }),
                  QStringLiteral("Cannot make transactions for this customer/supplier."));
        drop(*fam);
    }
}

TEST_F(SalesDocRulesTest, ADeliveryLineAndWhatItsReturnMayChange) {
    setting(QStringLiteral("NSTOCK"), 0);
    const int a = addProduct(QStringLiteral("A"));
    opening(a, Loc1, 14, 1);
    iv().OrderDocs().NewDeliveryOrder(32);
    f(doh(), "AC_CODE").SetAsString(Customer);
    line(dol(), a, 4, 10);
    const int dokey = save(iv().OrderDocs().famDo).key;
    iv().Shared().OpenDocument(iv().OrderDocs().famDo, dokey);
    // Ten left at the location and the line's own four: fifteen are refused, naming fourteen.
    dol().First();
    dol().Edit();
    EXPECT_EQ(errorOf([&] { f(dol(), "QUANTITY").SetAsFloat(15); }),
              QStringLiteral("Sorry! Maximum possible issues for A\n\r from Store is only 14 \"PCS\"."));
    EXPECT_EQ(errorOf([&] { f(dol(), "QUANTITY").SetAsFloat(14); }), QString());
    // A department changed clears the job, on a line as on a charge.
    exec(QStringLiteral("INSERT INTO JOB_DEPT (DEPTCODE, JOB_NO, STATUS) VALUES ('D1', 'J-1', 'O')"));
    for (DataSet *ds : {&dol(), &iv().OrderDocs().cdsDoAcc}) {
        if (ds == &iv().OrderDocs().cdsDoAcc) {
            ds->Append();
            EXPECT_EQ(n(*ds, "AMOUNT"), 0);
        }
        f(*ds, "JOB_NO").SetAsString(QStringLiteral("J-1"));
        f(*ds, "DEPTCODE").SetAsString(QStringLiteral("D2"));
        EXPECT_TRUE(f(*ds, "JOB_NO").AsString().isEmpty());
        ds->Cancel();
    }
    iv().Shared().CloseDocument(iv().OrderDocs().famDo);

    // Reservations blocking: six reserved, two pieces elsewhere, so a new line finds six of the ten here (and
    // none of what the line edited before held).
    setting(QStringLiteral("RESERVED_QTY_BLOCKING"), QStringLiteral("Y"));
    iv().cdsInvSettings.Close();
    opening(a, Loc2, 2, 1);
    exec(QStringLiteral("UPDATE I_PRODUCT SET RESERVED_QTY = 6 WHERE PRODKEY = :P"),
         {{QStringLiteral("P"), a}});
    iv().OrderDocs().NewDeliveryOrder(32);
    f(doh(), "AC_CODE").SetAsString(Customer);
    dol().Append();
    f(dol(), "PRODKEY").SetAsInteger(a);
    f(dol(), "LOCKEY").SetAsInteger(Loc1);
    EXPECT_TRUE(
        errorOf([&] { f(dol(), "QUANTITY").SetAsFloat(7); }).endsWith(QStringLiteral(" is only 6 \"PCS\".")));
    EXPECT_EQ(errorOf([&] { f(dol(), "QUANTITY").SetAsFloat(6); }), QString());
    drop(iv().OrderDocs().famDo);

    // A return's line taken from the delivery keeps the delivery's location and unit.
    iv().OrderDocs().NewDeliveryReturn();
    DataSet &rl = iv().OrderDocs().cdsDORetDet;
    f(iv().OrderDocs().cdsDORetMas, "AC_CODE").SetAsString(Customer);
    rl.Append();
    f(rl, "PRODKEY").SetAsInteger(a);
    f(rl, "DOKEY").SetAsInteger(dokey);
    f(rl, "DOSLKEY").SetAsInteger(1);
    EXPECT_EQ(errorOf([&] { f(rl, "LOCKEY").SetAsInteger(Loc2); }),
              QStringLiteral("Cannot change Location! Downloaded from Delivery Order."));
    EXPECT_EQ(errorOf([&] { f(rl, "UNITKEY").SetAsInteger(Dozen); }),
              QStringLiteral("Downloaded from DO, Can't change unit."));
    EXPECT_EQ(errorOf([&] { f(rl, "QUANTITY").SetAsFloat(5); }),
              QStringLiteral("Only 4 quantity can be returned"));
    drop(iv().OrderDocs().famDORet);
}

// A document's party list: the parties of the groups the company sets for the document's code and the
// header (a quotation's: the customers), or every account where none are set.
TEST_F(SalesDocRulesTest, ThePartyListOfADocumentScreen) {
    accounts->SetAC_ActiveTranCode(30);
    partyRow(QStringLiteral(", TELEPHONE1"), QStringLiteral(", '555-0101'"));
    DataSet &list = lk().cdsInvAcMasL;
    iv().Shared().OpenInvAcMasL(QStringLiteral("H"));
    ASSERT_TRUE(list.Locate(QStringLiteral("AC_CODE"), Customer));
    EXPECT_EQ(f(list, "TELEPHONE").AsString(), QStringLiteral("555-0101"));
    EXPECT_FALSE(list.Locate(QStringLiteral("AC_CODE"), Supplier));
    EXPECT_FALSE(list.Locate(QStringLiteral("AC_CODE"), Inventory));
    iv().Shared().OpenInvAcMasL(QStringLiteral("D"));
    EXPECT_TRUE(list.Locate(QStringLiteral("AC_CODE"), Customer));
    EXPECT_TRUE(list.Locate(QStringLiteral("AC_CODE"), Supplier));
    EXPECT_TRUE(list.Locate(QStringLiteral("AC_CODE"), Inventory));
}
