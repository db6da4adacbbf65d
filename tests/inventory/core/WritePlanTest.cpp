// The write paths cost no more per document as the books grow in the session that filled them from empty:
// the plans of the triggers and procedures are chosen when a session first runs them, on the young tables
// of a new company, and must not scan what grows.

#include "StockTestSupport.h"

#include "tests/support/TableReads.h"

using namespace stock;

namespace {

const QString Bank = QStringLiteral("12030003");

}  // namespace

class WritePlanTest : public StockTest {
protected:
    // One document of every kind that posts, each on products of its own round, and a receipt
    // allocated against the invoice's open item.
    void round(int n) {
        const int p = addProduct(QStringLiteral("W%1").arg(n));
        opening(p, Loc1, 1000, 3);
        const int so = post({.code = 31, .lines = {{.prod = p, .qty = 2, .price = 10}}});
        post({.code = 32, .lines = {{.prod = p, .qty = 1, .price = 10, .soKey = so, .soLine = 1}}});
        const int po = post({.code = 35, .lines = {{.prod = p, .qty = 5, .price = 4}}});
        const int grv =
            post({.code = 36, .lines = {{.prod = p, .qty = 2, .price = 4, .poKey = po, .poLine = 1}}});
        post({.code = 2,
              .lines = {{.prod = p, .qty = 2, .price = 4, .grvKey = grv, .grvLine = 1, .poKey = po}}});
        const int inv = post({.code = 1, .lines = {{.prod = p, .qty = 1, .price = 12}}});
        post({.code = 7, .lines = {{.prod = p, .qty = 1, .price = 12}}, .paidTo = CashAc});
        post({.code = 11, .lines = {{.prod = p, .qty = 1, .price = 12, .invKey = inv, .invLine = 1}}});
        post({.code = 40, .lines = {{.prod = p, .qty = 1, .price = 4}}});

        DbTransaction tr(db);
        TestVoucher bill{.tranCode = 1, .acCode = Customer, .amount = 50, .lines = {{Sales, 50}}};
        const qint64 billNo = postVoucher(tr, bill);
        TestVoucher rec{.tranCode = 3, .acCode = Bank, .amount = 30, .lines = {{Customer, 30}}};
        const qint64 recNo = postVoucher(tr, rec);
        allocate(tr, 3, recNo, 1, 1, billNo, 999, Customer, 30, 30);
        tr.commit();
    }
};

TEST_F(WritePlanTest, WritePathsReadNoMorePerDocumentAsTheBooksGrow) {
    ReadGrowth growth;
    int n = 0;
    growth.mark(db, 0);
    for (; n < 5; ++n) round(n);
    growth.mark(db, n);
    for (; n < 45; ++n) round(n);
    growth.mark(db, n);
    for (; n < 50; ++n) round(n);
    growth.mark(db, n);
    EXPECT_FALSE(growth.grown()) << growth.describe().toStdString();
}
