// The line and header rules of quotations, sales orders, delivery orders and delivery returns as a user
// meets them: the price a product's line starts with in its unit and currency.
#include "IvModuleFixture.h"

#include "shell/core/DataHelpers.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

using namespace stock;

namespace {
class SalesDocRulesTest : public IvModuleTest {
protected:
    DataSet &qh() { return iv().cdsQuoteMas; }
    DataSet &ql() { return iv().cdsQuoteDet; }
    DataSet &doh() { return iv().cdsDoMas; }
    DataSet &dol() { return iv().cdsDoDet; }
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
    for (const auto &[fam, code] : std::vector<std::pair<TIvFamily *, int>>{
             {&iv().famQuote, 30}, {&iv().famQuote, 31}, {&iv().famDo, 32}, {&iv().famInv, 1}})
        for (const Case &c : cases) {
            SCOPED_TRACE(code * 100 + c.priceType * 10 + int(c.rate));
            iv().NewDocument(*fam, code);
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
    for (TIvFamily *fam : {&iv().famQuote, &iv().famDo}) {
        iv().NewDocument(*fam, fam == &iv().famQuote ? 31 : 32);
        f(fam->master(), "AC_CODE").SetAsString(Customer);
        f(fam->master(), "PTYPEKEY").SetAsInteger(1);
        DataSet &l = fam->lines();
        l.Append();
        f(l, "PRODKEY").SetAsInteger(a);
        f(l, "PRODKEY").SetAsInteger(bare);
        EXPECT_DOUBLE_EQ(n(l, "PRICE"), fam == &iv().famQuote ? 60 : 0);
        drop(*fam);
    }
}
