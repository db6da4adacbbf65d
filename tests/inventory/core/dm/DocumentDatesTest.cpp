// The secondary dates of a new inventory document: those its own date gave follow that date while the user
// types it, those the user set stay; a purchase typed days after its date is received on its date in the
// stock ledger.
#include "IvModuleFixture.h"

#include "inventory/core/IvSalesDocs.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/IvOrderDocs.h"
#include "inventory/core/IvPurchaseDocs.h"
#include "inventory/core/IvRules.h"
#include "shell/core/SessionState.h"

#include <functional>

using namespace stock;

namespace {

class DocumentDatesTest : public IvModuleTest {
protected:
    void SetUp() override {
        IvModuleTest::SetUp();
        WorkingDate = QDate(2026, 12, 18);  // the clock: the day the documents are typed in
    }
    static QDateTime day(int d) { return QDateTime(QDate(2026, 12, d), QTime(0, 0)); }
};

struct Dependent {
    DataSet *rows;
    const char *field;
    int days;  // after the document's date
};

}  // namespace

// Each document made on the 18th, dated back to the 4th: the dates its date gave move with it. Then the
// user sets them to the 1st and moves the date on to the 6th: the user's dates stay (the invoice's due date
// is always its date plus the credit days).
TEST_F(DocumentDatesTest, TheDatesADocumentsDateGaveFollowItAndTheUsersOwnStay) {
    struct Case {
        const char *what;
        std::function<void()> make;
        DataSet *header;
        const char *date;
        QList<Dependent> dependents;
        bool keepsUsersDates = true;
    };
    TI_DataModule &m = iv();
    const Case cases[] = {
        {"purchase",
         [&] {
             m.PurchaseDocs().NewPurchaseSide(m.PurchaseDocs().famPch, 2);
             f(m.PurchaseDocs().cdsPchMas, "CRDAYS").SetAsInteger(15);
         },
         &m.PurchaseDocs().cdsPchMas,
         "PCHDATE",
         {{&m.PurchaseDocs().cdsPchMas, "INVDATE", 0},
          {&m.PurchaseDocs().cdsPchMas, "GRVDATE", 0},
          {&m.PurchaseDocs().cdsPchMas, "DUEDATE", 15}}},
        {"purchase order",
         [&] {
             m.PurchaseDocs().NewPurchaseSide(m.PurchaseDocs().famPo, 35);
             f(m.PurchaseDocs().cdsPoMas, "CRDAYS").SetAsInteger(30);
         },
         &m.PurchaseDocs().cdsPoMas,
         "PODATE",
         {{&m.PurchaseDocs().cdsPoMas, "DUEDATE", 30}}},
        {"consignment costing",
         [&] {
             m.Shared().OpenDocument(m.PurchaseDocs().famCost, 0);
             m.PurchaseDocs().cdsCostMas.Append();
         },
         &m.PurchaseDocs().cdsCostMas,
         "CONSDATE",
         {{&m.PurchaseDocs().cdsCostMas, "JVDATE", 0}}},
        {"job card",
         [&] { m.SalesDocs().NewJobCard(); },
         &m.SalesDocs().cdsInvMas,
         "INVDATE",
         {{&m.SalesDocs().cdsJobDept, "STARTDATE", 0}}},
        {"invoice",
         [&] {
             newInvoice();
             f(m.SalesDocs().cdsInvMas, "CRDAYS").SetAsInteger(10);
         },
         &m.SalesDocs().cdsInvMas,
         "INVDATE",
         {{&m.SalesDocs().cdsInvMas, "DUEDATE", 10}},
         false},
    };
    const auto expectDates = [](const QList<Dependent> &deps, const std::function<QDateTime(int)> &at) {
        for (const Dependent &d : deps)
            EXPECT_EQ(d.rows->FieldByName(QLatin1String(d.field)).AsDate().toString(Qt::ISODate),
                      at(d.days).date().toString(Qt::ISODate))
                << d.field;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        Field &date = f(*c.header, c.date);
        EXPECT_EQ(date.AsDate(), QDate(2026, 12, 18));
        date.SetAsDateTime(day(4));
        expectDates(c.dependents, [](int days) { return day(4).addDays(days); });

        for (const Dependent &d : c.dependents) {
            ivrules::ensureEditing(*d.rows);
            d.rows->FieldByName(QLatin1String(d.field)).SetAsDateTime(day(1));
        }
        date.SetAsDateTime(day(6));
        expectDates(c.dependents,
                    [&](int days) { return c.keepsUsersDates ? day(1) : day(6).addDays(days); });
        c.header->Cancel();
        c.header->CancelUpdates();
    }
}

// A purchase typed on the 18th and dated the 4th comes into stock on the 4th, before a sale of the 10th:
// the sale is costed at the purchase's price.
TEST_F(DocumentDatesTest, APurchaseDatedBackIsReceivedOnItsDateBeforeALaterSale) {
    const int a = addProduct(QStringLiteral("A"));
    iv().PurchaseDocs().NewPurchaseSide(iv().PurchaseDocs().famPch, 2);
    DataSet &h = iv().PurchaseDocs().cdsPchMas;
    f(h, "AC_CODE").SetAsString(Supplier);
    f(h, "INVNO").SetAsString(QStringLiteral("S-4"));
    f(h, "PCHDATE").SetAsDateTime(day(4));
    line(iv().PurchaseDocs().cdsPchDet, a, 120, 8);
    const TIvSaveResult r = save(iv().PurchaseDocs().famPch);
    ASSERT_TRUE(r.saved());
    EXPECT_EQ(scalar(QStringLiteral("SELECT GRVDATE FROM I_PCHMAS WHERE PCHKEY = :K"),
                     {{QStringLiteral("K"), r.key}})
                  .toDate()
                  .toString(Qt::ISODate),
              QStringLiteral("2026-12-04"));
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT VOUCHER_DATE FROM I_TRANSPROD WHERE TRAN_CODE = 2 AND TRAN_NO = :K"),
               {{QStringLiteral("K"), r.key}})
            .toDate()
            .toString(Qt::ISODate),
        QStringLiteral("2026-12-04"));
    post({.code = 1, .date = QDate(2026, 12, 10), .lines = {{.prod = a, .qty = 27, .price = 15}}});
    EXPECT_DOUBLE_EQ(getAvgCost(a, day(10)), 8);
    EXPECT_DOUBLE_EQ(stockAt(a, Loc1), 93);
}

// The euro at 1.08 from 1 December and 1.10 from the 15th: each new document dated the 5th takes 1.08 in
// euros; its date moved to the 16th moves the rate to 1.10; a rate typed by the user stays when the date
// moves back.
TEST_F(DocumentDatesTest, EveryDocumentTakesTheRateInForceOnItsDate) {
    exec(QStringLiteral("UPDATE CURRENCY SET CONV_FACTOR = 1.1 WHERE CURRENCY_CODE = 'EUR'"));
    exec(
        QStringLiteral("INSERT INTO CURRDET (CURRENCY_CODE, NDATE, CONV_FACTOR) VALUES ('EUR', '2026-12-01', "
                       "1.08)"));
    exec(
        QStringLiteral("INSERT INTO CURRDET (CURRENCY_CODE, NDATE, CONV_FACTOR) VALUES ('EUR', '2026-12-15', "
                       "1.1)"));
    dmAccounts->ReopenCurrencyList();
    TI_DataModule &m = iv();
    TIvPurchaseDocs &p = m.PurchaseDocs();
    TIvOrderDocs &o = m.OrderDocs();
    const struct {
        const char *what;
        std::function<void()> make;
        TIvFamily &family;
    } cases[] = {
        {"invoice", [&] { newInvoice(); }, m.SalesDocs().famInv},
        {"sales return", [&] { m.SalesDocs().NewSalesReturn(); }, m.SalesDocs().famSalRet},
        {"quotation", [&] { o.NewQuote(30); }, o.famQuote},
        {"delivery return", [&] { o.NewDeliveryReturn(); }, o.famDORet},
        {"purchase order", [&] { p.NewPurchaseSide(p.famPo, 35); }, p.famPo},
        {"goods received", [&] { p.NewPurchaseSide(p.famGRV, 36); }, p.famGRV},
        {"purchase", [&] { p.NewPurchaseSide(p.famPch, 2); }, p.famPch},
        {"purchase return", [&] { p.NewPurchaseSide(p.famPR, 10); }, p.famPR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        DataSet &h = c.family.master();
        Field &date = f(h, c.family.date);
        Field &rate = f(h, "CONV_RATE");
        date.SetAsDateTime(day(5));
        f(h, "CURRENCY_CODE").SetAsString(QStringLiteral("EUR"));
        EXPECT_DOUBLE_EQ(rate.AsFloat(), 1.08);
        date.SetAsDateTime(day(16));
        EXPECT_DOUBLE_EQ(rate.AsFloat(), 1.1);
        rate.SetAsFloat(1.09);
        date.SetAsDateTime(day(6));
        EXPECT_DOUBLE_EQ(rate.AsFloat(), 1.09);
        for (DataSet *ds : {&c.family.lines(), &h}) {
            if (ds->IsEditing())
                ds->Cancel();
            ds->CancelUpdates();
        }
    }
}
