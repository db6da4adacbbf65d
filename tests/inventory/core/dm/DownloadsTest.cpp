// The sources of the download dialogs and their copies: each source lists only what is still open in base
// units, takes its caller's conditions as bound values (an account code with a quote in it is a value, not
// text of the statement), keeps the ticks of lines it moved away from, and copies one or many delivery
// orders into an invoice once.
#include "IvModuleFixture.h"

#include "inventory/core/IvSalesDocs.h"

#include "inventory/core/IvRules.h"
#include "shell/core/DataHelpers.h"

using namespace stock;

namespace {

class DownloadsTest : public IvModuleTest {
protected:
    QList<int> keysOf(DataSet &ds, const char *key) {
        QList<int> keys;
        for (ds.First(); !ds.Eof(); ds.Next()) keys << f(ds, key).AsInteger();
        return keys;
    }
    int quote(int code, const QString &party, int prod, double qty) {
        Doc d;
        d.code = code;
        d.acCode = party;
        d.lines = {{.prod = prod, .qty = qty, .price = 10}};
        return post(d);
    }
};

}  // namespace

// Quotations and orders by code, year, account and what is still open: a sales order fully delivered is
// not listed, a line fully delivered not either; the account is bound, so a code with a quote matches
// nothing instead of breaking the statement.
TEST_F(DownloadsTest, TheQuotationSourceListsWhatIsOpenForTheAccount) {
    TI_LkpDataModule &l = lk();
    const int a = addProduct(QStringLiteral("A"));
    const int b = addProduct(QStringLiteral("B"));
    opening(a, Loc1, 100, 1);
    opening(b, Loc1, 100, 1);
    const int q1 = quote(30, Customer, a, 5);
    const int q2 = quote(30, CashCustomer, a, 5);
    const int so =
        post({.code = 31, .lines = {{.prod = a, .qty = 4, .price = 10}, {.prod = b, .qty = 2, .price = 10}}});
    const int done = quote(31, Customer, b, 3);
    post({.code = 32, .lines = {{.prod = b, .qty = 3, .price = 10, .soKey = done, .soLine = 1}}});
    post({.code = 32, .lines = {{.prod = b, .qty = 2, .price = 10, .soKey = so, .soLine = 2}}});

    l.OpenQuoteSource(30, 1, QString(), false);
    EXPECT_EQ(keysOf(l.cdsQUOForDOMas, "QUOTEKEY"), (QList<int>{q1, q2}));
    l.OpenQuoteSource(30, 1, Customer, false);
    EXPECT_EQ(keysOf(l.cdsQUOForDOMas, "QUOTEKEY"), QList<int>{q1});
    l.OpenQuoteSource(30, 1, QStringLiteral("X' OR '1'='1"), false);
    EXPECT_TRUE(l.cdsQUOForDOMas.IsEmpty());

    l.OpenQuoteSource(31, 1, QString(), true);
    EXPECT_EQ(keysOf(l.cdsQUOForDOMas, "QUOTEKEY"), QList<int>{so});
    ASSERT_TRUE(l.cdsQUOForDOMas.Locate(QStringLiteral("QUOTEKEY"), so));
    EXPECT_EQ(keysOf(l.cdsQUOForDODet, "SLKEY"), QList<int>{1});
    EXPECT_DOUBLE_EQ(n(l.cdsQUOForDODet, "BALQTY"), 4);

    // A line marked as taken is left out of what is pending.
    exec(QStringLiteral("UPDATE I_QUOTEDET SET SALESORDER = 'Y' WHERE QUOTEKEY = :K AND SLKEY = 1"),
         {{QStringLiteral("K"), so}});
    l.OpenQuoteSource(31, 1, QString(), true);
    EXPECT_TRUE(l.cdsQUOForDODet.IsEmpty());
    l.OpenQuoteSource(31, 1, QString(), false);
    l.cdsQUOForDODet.First();
    EXPECT_EQ(l.cdsQUOForDODet.RecordCount(), 1);
    l.CloseSource(l.QUOForDOMas);
    EXPECT_FALSE(l.cdsQUOForDODet.Active());

    // Only the copies the dialog knows copy.
    EXPECT_FALSE(iv().DownloadQuote(33, true, Loc1));
}

// Delivery orders of the account (and the one key with it), each line with what is neither returned nor
// invoiced, in the line's unit from base units; one with charges only is listed too.
TEST_F(DownloadsTest, TheDeliverySourceCountsInBaseUnits) {
    TI_LkpDataModule &l = lk();
    const int a = addProduct(QStringLiteral("A"));
    opening(a, Loc1, 100, 1);
    const int d1 = post({.code = 32, .lines = {{.prod = a, .qty = 2, .price = 120, .unit = Dozen}}});
    post({.code = 1, .lines = {{.prod = a, .qty = 18, .price = 10, .doKey = d1, .doLine = 1}}});
    post({.code = 33, .lines = {{.prod = a, .qty = 3, .price = 10, .doKey = d1, .doLine = 1}}});
    const int d2 = post({.code = 32, .lines = {{.prod = a, .qty = 1, .price = 10}}});
    post({.code = 1, .lines = {{.prod = a, .qty = 1, .price = 10, .doKey = d2, .doLine = 1}}});
    exec(QStringLiteral("INSERT INTO I_DOACC (DOKEY, SLKEY, CHARGEKEY, AMOUNT) VALUES (:K, 1, 1, 5)"),
         {{QStringLiteral("K"), d2}});
    const int other =
        post({.code = 32, .lines = {{.prod = a, .qty = 1, .price = 10}}, .acCode = CashCustomer});

    l.OpenDOSource(QString(), d1);  // without an account the key plays no part
    EXPECT_EQ(keysOf(l.cdsDOForINVMas, "DOKEY"), (QList<int>{d1, d2, other}));
    l.OpenDOSource(Customer, 0);
    EXPECT_EQ(keysOf(l.cdsDOForINVMas, "DOKEY"), (QList<int>{d1, d2}));
    l.OpenDOSource(Customer, d1);
    ASSERT_EQ(keysOf(l.cdsDOForINVMas, "DOKEY"), QList<int>{d1});
    l.cdsDOForINVDet.First();
    EXPECT_DOUBLE_EQ(n(l.cdsDOForINVDet, "BALQTY"), 0.25);  // 24 - 18 - 3 pieces = a quarter dozen
    l.OpenDOSource(Customer, d2);
    EXPECT_TRUE(l.cdsDOForINVDet.IsEmpty());
    EXPECT_EQ(l.cdsDOForINVAcc.RecordCount(), 1);
}

// Many delivery orders into one invoice: the header from the first ticked, every ticked order's lines (the
// ticks of an order the list moved away from are kept), the discount of the last; a second download adds
// no line twice.
TEST_F(DownloadsTest, ManyDeliveriesIntoOneInvoiceOnce) {
    TI_LkpDataModule &l = lk();
    TI_DataModule &m = iv();
    const int a = addProduct(QStringLiteral("A"));
    const int b = addProduct(QStringLiteral("B"));
    opening(a, Loc1, 100, 1);
    opening(b, Loc1, 100, 1);
    const int d1 = post({.code = 32, .lines = {{.prod = a, .qty = 4, .price = 10}}});
    const int d2 = post({.code = 32,
                         .lines = {{.prod = b, .qty = 2, .price = 20}, {.prod = a, .qty = 1, .price = 10}},
                         .discAmount = 5});
    exec(QStringLiteral("UPDATE I_DOMAS SET OURREF = 'REF-' || DONO, DISC_PER = 10 WHERE DOKEY = :K"),
         {{QStringLiteral("K"), d2}});
    exec(QStringLiteral("UPDATE I_DOMAS SET OURREF = 'FIRST' WHERE DOKEY = :K"), {{QStringLiteral("K"), d1}});

    m.Shared().NewDocument(m.SalesDocs().famInv, 1);
    l.OpenDOSource(QString(), 0);
    for (int key : {d1, d2}) {
        ASSERT_TRUE(l.cdsDOForINVMas.Locate(QStringLiteral("DOKEY"), key));
        m.TickDownloadHeader(l.cdsDOForINVMas, l.cdsDOForINVDet, "INVOICED", true);
    }
    // One line of the second order cleared again.
    l.cdsDOForINVDet.Last();
    l.cdsDOForINVDet.Edit();
    f(l.cdsDOForINVDet, "INVOICED").SetAsString(QStringLiteral("N"));
    l.cdsDOForINVDet.Post();
    l.cdsDOForINVMas.First();
    m.DownloadDOsToInvoice(true, true);

    DataSet &h = m.SalesDocs().cdsInvMas;
    EXPECT_EQ(f(h, "AC_CODE").AsString(), Customer);
    EXPECT_EQ(f(h, "LPONO").AsString(), QStringLiteral("FIRST"));
    QList<int> lines;
    for (m.SalesDocs().cdsInvDet.First(); !m.SalesDocs().cdsInvDet.Eof(); m.SalesDocs().cdsInvDet.Next())
        lines << f(m.SalesDocs().cdsInvDet, "DOKEY").AsInteger() * 10 +
                     f(m.SalesDocs().cdsInvDet, "DOSLKEY").AsInteger();
    EXPECT_EQ(lines, (QList<int>{d1 * 10 + 1, d2 * 10 + 1}));
    EXPECT_DOUBLE_EQ(n(h, "AMOUNT"), 80);
    EXPECT_DOUBLE_EQ(n(h, "DISC_PER"), 10);  // a part of the last order: its percentage

    m.DownloadDOsToInvoice(true, true);
    EXPECT_EQ(m.SalesDocs().cdsInvDet.RecordCount(), 2);
    const TIvSaveResult r = m.SalesDocs().SaveInvoice();
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_DOUBLE_EQ(stockOf(a), 95);
    EXPECT_DOUBLE_EQ(stockOf(b), 98);
}

// The charges of delivery orders go into the invoice beside one another and beside the invoice's own: two
// orders with a service charge each bill both, and a second download of them adds none.
TEST_F(DownloadsTest, EachDeliveryOrdersChargesComeOnce) {
    TI_LkpDataModule &l = lk();
    TI_DataModule &m = iv();
    const int a = addProduct(QStringLiteral("A"));
    opening(a, Loc1, 100, 1);
    QList<int> orders;
    for (double freight : {5.0, 7.0}) {
        const int d = post({.code = 32, .lines = {{.prod = a, .qty = 1, .price = 10}}});
        exec(QStringLiteral("INSERT INTO I_DOACC (DOKEY, SLKEY, CHARGEKEY, AMOUNT, QUANTITY, PRICE) VALUES "
                            "(:K, 1, 5, :A, 1, "
                            ":A)"),
             {{QStringLiteral("K"), d}, {QStringLiteral("A"), freight}});
        orders << d;
    }
    m.Shared().NewDocument(m.SalesDocs().famInv, 1);
    DataSet &charges = m.SalesDocs().cdsInvAcc;
    charges.Append();  // the invoice's own service charge, typed before the download
    f(charges, "CHARGEKEY").SetAsInteger(5);
    f(charges, "AMOUNT").SetAsFloat(3);
    charges.Post();
    l.OpenDOSource(QString(), 0);
    for (int key : orders) {
        ASSERT_TRUE(l.cdsDOForINVMas.Locate(QStringLiteral("DOKEY"), key));
        m.TickDownloadHeader(l.cdsDOForINVMas, l.cdsDOForINVDet, "INVOICED", true);
    }
    const auto amounts = [&] {
        QList<double> out;
        for (charges.First(); !charges.Eof(); charges.Next()) out << n(charges, "AMOUNT");
        return out;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        m.DownloadDOsToInvoice(true, true);
        EXPECT_EQ(amounts(), (QList<double>{3, 5, 7}));
        EXPECT_EQ(m.SalesDocs().cdsInvDet.RecordCount(), 2);
    }
    // The single download of the focused order adds nothing it already took either.
    ASSERT_TRUE(l.cdsDOForINVMas.Locate(QStringLiteral("DOKEY"), orders.first()));
    m.DownloadDOsToInvoice(true, false);
    EXPECT_EQ(amounts(), (QList<double>{3, 5, 7}));
    EXPECT_DOUBLE_EQ(n(m.SalesDocs().cdsInvMas, "CHARGEAMOUNT"), 15);
    const TIvSaveResult r = m.SalesDocs().SaveInvoice();
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
}
