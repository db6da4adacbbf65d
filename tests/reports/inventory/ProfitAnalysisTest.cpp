// The profit statement, the analyses and the analysis rows on documents posted through the stock engine:
// the profit of every grouping against the sales and cost-of-sales lines of the ledger, the kind and
// salesman rules, the percentages, the tax-wise statement, the lines sold below cost, the sales summary's
// cash and credit, the purchase analysis' landed amount, the analysis rows against the journals, the
// dashboard's period and charts, and the open purchase orders' text.

#include "IvReportFixture.h"

#include "shell/core/GlobalVars.h"

#include "reports/inventory/IvAnalysisData.h"
#include "reports/inventory/IvJournalData.h"
#include "reports/inventory/IvOpenPurchaseOrders.h"
#include "reports/inventory/IvProfitData.h"
#include "reports/inventory/IvSalesAnalysisData.h"

#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

using namespace stock;

namespace {

// Moves the cursor through the whole dataset and leaves it past the last row, so a caller that
// then reads a field must call First or Locate again. An empty dataset gives 0.
double sumOf(DataSet &ds, const char *field) {
    double s = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) s += ds.FieldByName(QLatin1String(field)).AsFloat();
    return s;
}

// Joins the named columns of the current row with a slash and does not move the cursor. TRAN_CODE
// 21 and INVNO 5 give "21/5", the same form byDoc builds for the expected side.
QString keyOf(DataSet &ds, const QStringList &fields) {
    QStringList parts;
    for (const QString &f : fields) parts << ds.FieldByName(f).AsString();
    return parts.join(QLatin1Char('/'));
}

}  // namespace

// Each test starts from the same stock: 50 pieces of A at cost 3 and 50 of B at cost 5, both at
// Loc1. The expected costs and profits in the tests are worked out from these two costs, so
// changing an opening changes most of the figures below.
class ProfitAnalysisTest : public IvReportTest {
protected:
    void SetUp() override {
        IvReportTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the inserts below would still run against a half-built fixture.
        if (HasFatalFailure())
            return;
        exec(QStringLiteral("INSERT INTO SALESMAN (SALESMAN_CODE, SALESMAN_NAME) VALUES ('S1', 'ANN')"));
        exec(QStringLiteral("INSERT INTO SALESMAN (SALESMAN_CODE, SALESMAN_NAME) VALUES ('S2', 'BOB')"));
        a = product(QStringLiteral("A"), 2);
        b = product(QStringLiteral("B"), 2);
        opening(a, Loc1, 50, 3);
        opening(b, Loc1, 50, 5);
    }
    // A sale and the salesman of its header.
    int sale(int code, const QDate &date, QList<Line> lines, const QString &salesman,
             const QString &party = QString(), const QString &status = QStringLiteral("A")) {
        // The key that post returns serves both as the header's key in the update below and as the
        // document number in the ledger and report comparisons.
        const int key = post({.code = code, .date = date, .lines = lines, .status = status, .acCode = party});
        // Returns (code 11) have their header in I_SRMAS under SRKEY; the other codes used here
        // are in I_INVMAS under INVKEY. An empty salesman is written as NULL, not as an empty
        // text, which makes the document one without a salesman.
        exec(code == 11 ? QStringLiteral("UPDATE I_SRMAS SET SALESMAN_CODE = :S WHERE SRKEY = :K")
                        : QStringLiteral("UPDATE I_INVMAS SET SALESMAN_CODE = :S WHERE INVKEY = :K"),
             {{QStringLiteral("S"), salesman.isEmpty() ? QVariant() : QVariant(salesman)},
              {QStringLiteral("K"), key}});
        return key;
    }
    // Sales less cost of sales of a document in the ledger.
    double ledgerProfit(int code, int no) {
        // Sales stand in the ledger as a negative figure and cost of sales as a positive one, so
        // the sum is negated: 4 of A at 10 give -(-40 + 12) = 28. A return carries the opposite
        // signs and so comes out as a negative profit.
        return -(voucherLines(code, no, Sales) + voucherLines(code, no, Cogs));
    }

    // Base criteria for February 2026 with every kind of document. Each call returns a new value,
    // so a test can change its copy without affecting the next case.
    TProfitCriteria period() {
        TProfitCriteria c;
        c.from = QDate(2026, 2, 1);
        c.to = QDate(2026, 2, 28);
        c.allKinds = true;
        return c;
    }
    int a = 0, b = 0;
};

// The ledger is the yardstick here: every grouping of the statement has to split the same ledger
// profit among its groups without losing a document or counting one twice.
TEST_F(ProfitAnalysisTest, ProfitOfEveryGroupingEqualsSalesLessCostOfSalesInTheLedger) {
    const int i1 = sale(1, QDate(2026, 2, 2), {{.prod = a, .qty = 4, .price = 10}}, QStringLiteral("S1"));
    const int i2 = sale(1, QDate(2026, 2, 3), {{.prod = b, .qty = 2, .price = 8}}, QStringLiteral("S2"));
    const int c1 =
        sale(21, QDate(2026, 2, 3), {{.prod = a, .qty = 3, .price = 9}}, QStringLiteral("S1"), CashCustomer);
    const int r1 =
        sale(11, QDate(2026, 2, 4), {{.prod = a, .qty = 1, .price = 10, .invKey = i1, .invLine = 1}},
             QStringLiteral("S1"));
    // A cancelled invoice inside the period. It is not entered in docs, so any amount it added to
    // a group would break the comparison.
    sale(1, QDate(2026, 2, 5), {{.prod = b, .qty = 1, .price = 1}}, QStringLiteral("S2"), QString(),
         QStringLiteral("C"));
    sale(1, QDate(2026, 3, 1), {{.prod = b, .qty = 1, .price = 9}},
         QStringLiteral("S2"));  // after the period

    // What the test expects of one document: its ledger identity and the value it has under each
    // grouping.
    struct Doc {
        int code, no;
        QString product, customer, salesman;
    };
    // Holds just the documents that belong in the period's statement. The customer of the invoices
    // and the return is the one post uses when no party is given.
    const QList<Doc> docs = {{1, i1, "A", Customer, "S1"},
                             {1, i2, "B", Customer, "S2"},
                             {21, c1, "A", CashCustomer, "S1"},
                             {11, r1, "A", Customer, "S1"}};
    double ledgerTotal = 0;
    for (const Doc &d : docs) ledgerTotal += ledgerProfit(d.code, d.no);
    // 28 + 6 + 18 - 7 = 45. Checking the ledger against hand-worked figures first keeps the later
    // comparisons from agreeing on a wrong base.
    ASSERT_NEAR(ledgerTotal, (40 - 12) + (16 - 10) + (27 - 9) - (10 - 3), 1e-9);

    // Pairs one layout of the report with two ways of naming a group: from the report's columns
    // and from the expected document. Both must yield the same text, or the key comparison below
    // fails.
    struct Case {
        TProfitPage page;
        int level;
        bool detail;
        QStringList key;  // the dataset's columns naming a group
        std::function<QString(const Doc &)> group;
    };
    const auto byDoc = [](const Doc &d) { return QString::number(d.code) + '/' + QString::number(d.no); };
    // The level changes the grouping: the customer and salesman pages give one group per party or
    // salesman at level 1 and one per document at level 2. The detail cases use the same group
    // keys, with the lines added up by the test.
    const QList<Case> cases = {
        {TProfitPage::Date, 2, false, {"TRAN_CODE", "INVNO"}, byDoc},
        {TProfitPage::Product, 2, false, {"PRODCODE1"}, [](const Doc &d) { return d.product; }},
        {TProfitPage::Customer, 1, false, {"AC_CODE"}, [](const Doc &d) { return d.customer; }},
        {TProfitPage::Customer, 2, false, {"TRAN_CODE", "INVNO"}, byDoc},
        {TProfitPage::Salesman, 1, false, {"SALESMAN_CODE"}, [](const Doc &d) { return d.salesman; }},
        {TProfitPage::Salesman, 2, false, {"TRAN_CODE", "INVNO"}, byDoc},
        {TProfitPage::Date, 2, true, {"TRAN_CODE", "INVNO"}, byDoc},
        {TProfitPage::Product, 2, true, {"PRODCODE1"}, [](const Doc &d) { return d.product; }},
        {TProfitPage::Customer, 2, true, {"AC_CODE"}, [](const Doc &d) { return d.customer; }},
    };
    TProfitReportData data;
    for (const Case &c : cases) {
        // Names the failing case in the output, since all cases run through the same assertions.
        SCOPED_TRACE(ProfitReportTitle(c.page).toStdString() + (c.detail ? " detail" : " summary") +
                     " level " + std::to_string(c.level));
        TProfitCriteria cr = period();
        cr.page = c.page;
        cr.level = c.level;
        cr.detail = c.detail;
        // One data object serves all cases, so each Open also has to replace the rows and totals
        // left by the case before it.
        DataSet &ds = data.Open(cr);
        // QMap keeps its keys sorted, so the comparison does not depend on the order in which the
        // report returns its rows.
        QMap<QString, double> expected, got;
        // By product this gives A = 28 + 18 - 7 = 39 and B = 6; by customer, Customer = 28 + 6 - 7
        // = 27 and CashCustomer = 18.
        for (const Doc &d : docs) expected[c.group(d)] += ledgerProfit(d.code, d.no);
        for (ds.First(); !ds.Eof(); ds.Next()) {
            // Adds rather than assigns because several rows can fall into one group, as the detail
            // pages list lines and not groups.
            got[keyOf(ds, c.key)] += ds.FieldByName(QStringLiteral("PROFIT")).AsFloat();
            EXPECT_NEAR(ds.FieldByName(QStringLiteral("PROFIT")).AsFloat(),
                        ds.FieldByName(QStringLiteral("AMOUNT")).AsFloat() -
                            ds.FieldByName(QStringLiteral("COST")).AsFloat(),
                        1e-9);
        }
        // Compares the groups before the amounts: a missing or surplus group stops the test here,
        // so a lookup below cannot return the default 0 for an absent key.
        ASSERT_EQ(got.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_NEAR(got.value(it.key()), it.value(), 1e-6) << it.key().toStdString();
        EXPECT_NEAR(data.totalProfit, ledgerTotal, 1e-4);
        // The percentage is taken of the total sales, not averaged over the rows: 40 + 16 + 27 -
        // 10 = 73, so 45 * 100 / 73 is about 61.64.
        EXPECT_NEAR(data.overallPerc, data.totalProfit * 100 / data.totalAmount, 1e-9);
    }
    // The number summary: the kind's documents and its returns, whatever the period.
    TProfitCriteria no = period();
    no.page = TProfitPage::No;
    // No document is dated on this day, so the rows found below show that this page takes no
    // notice of the period.
    no.from = no.to = QDate(2020, 1, 1);
    DataSet &ds = data.Open(no);
    QSet<QString> seen;
    for (ds.First(); !ds.Eof(); ds.Next()) seen << keyOf(ds, {"TRAN_CODE", "INVNO"});
    EXPECT_EQ(seen.size(), 4);  // both invoices, the return and the invoice of March; no cash memo
    EXPECT_FALSE(seen.contains(QStringLiteral("21/") + QString::number(c1)));
    // As the dates play no part on this page, its range line has to stay empty instead of printing
    // a period that was not applied.
    EXPECT_TRUE(ProfitRangeLine(no, QStringLiteral("dd/MM/yyyy")).isEmpty());
}

TEST_F(ProfitAnalysisTest, KindsSalesmenAndPercentagesFollowTheirRules) {
    const int inv = sale(1, QDate(2026, 2, 2), {{.prod = a, .qty = 4, .price = 10}}, QStringLiteral("S1"));
    // Returns the whole quantity of the invoice at the same price, so that the two amounts add up
    // to exactly 0.
    sale(11, QDate(2026, 2, 3), {{.prod = a, .qty = 4, .price = 10, .invKey = inv, .invLine = 1}},
         QStringLiteral("S1"));
    // A price of 0 gives a line with cost but no sales, the case where a percentage would divide
    // by zero. It also has no salesman.
    sale(21, QDate(2026, 2, 3), {{.prod = b, .qty = 1, .price = 0}}, QString(), CashCustomer);
    const int c = product(QStringLiteral("C"), 2);
    // At a cost of 27.5 and a price of 40 the profit is 12.5, which gives a percentage with a
    // fraction, 31.25.
    opening(c, Loc1, 5, 27.5);
    sale(22, QDate(2026, 2, 4), {{.prod = c, .qty = 1, .price = 40}}, QString());
    TProfitReportData data;
    // Collects the amounts by document code. A multimap is needed because several documents can
    // share a code, and a plain map would keep just one amount of each.
    auto codes = [&](TProfitCriteria cr) {
        QMultiMap<int, double> out;
        DataSet &ds = data.Open(cr);
        for (ds.First(); !ds.Eof(); ds.Next())
            out.insert(ds.FieldByName(QStringLiteral("TRAN_CODE")).AsInteger(),
                       ds.FieldByName(QStringLiteral("AMOUNT")).AsFloat());
        return out;
    };
    TProfitCriteria cr = period();
    cr.allKinds = false;
    cr.kind = TProfitKind::Invoice;
    const auto invoices = codes(cr);
    // The returns come along with the chosen kind, while the cash memo and the point-of-sale
    // document stay out.
    EXPECT_EQ(QSet<int>(invoices.keyBegin(), invoices.keyEnd()), (QSet<int>{1, 11}));
    double net = 0;
    for (double v : invoices) net += v;
    EXPECT_NEAR(net, 0, 1e-9);  // the sale and its full return cancel
    EXPECT_NEAR(data.totalAmount, 0, 1e-9);
    // With total sales of 0 the overall percentage is 0, not the result of a division by zero.
    EXPECT_DOUBLE_EQ(data.overallPerc, 0);
    cr.kind = TProfitKind::PointOfSale;
    const auto pos = codes(cr);
    EXPECT_EQ(QSet<int>(pos.keyBegin(), pos.keyEnd()), (QSet<int>{11, 22}));  // the summary takes 22
    cr.detail = true;
    const auto posDetail = codes(cr);
    EXPECT_EQ(QSet<int>(posDetail.keyBegin(), posDetail.keyEnd()), (QSet<int>{11}));  // the detail does not

    // The salesman summary of every salesman leaves out the documents without one (the point-of-sale
    // document counts under the user who took it); the detail keeps them.
    TProfitCriteria sm = period();
    sm.page = TProfitPage::Salesman;
    sm.level = 1;
    DataSet &sums = data.Open(sm);
    QStringList names;
    for (sums.First(); !sums.Eof(); sums.Next())
        names << sums.FieldByName(QStringLiteral("SALESMAN_NAME")).AsString();
    EXPECT_TRUE(names.contains(QStringLiteral("ANN")));
    EXPECT_FALSE(names.contains(QString()));
    // ANN and the user who took the point-of-sale document. The cash memo without a salesman would
    // have added a third, empty name.
    EXPECT_EQ(names.size(), 2);
    sm.detail = true;
    // One row for each of the four single-line documents: the invoice, its return, the cash memo
    // and the point-of-sale document.
    EXPECT_EQ(data.Open(sm).RecordCount(), 4);
    sm.allSalesmen = false;
    // The filter takes the salesman's name, not his code S1. It leaves the invoice and its return.
    sm.salesman = QStringLiteral("ANN");
    EXPECT_EQ(data.Open(sm).RecordCount(), 2);
    EXPECT_EQ(ProfitRangeLine(sm, QStringLiteral("dd/MM/yyyy")),
              QStringLiteral("ANN    01/02/2026 to 28/02/2026"));

    // Percentages: empty for a sale of 0, signed for a return, whole numbers in the product summary.
    TProfitCriteria d = period();
    d.detail = true;
    DataSet &lines = data.Open(d);
    for (lines.First(); !lines.Eof(); lines.Next()) {
        const Field &p = lines.FieldByName(QStringLiteral("profitperc"));
        const double amount = lines.FieldByName(QStringLiteral("AMOUNT")).AsFloat();
        // The cash memo at price 0 must have a null percentage, not 0. For the invoice the formula
        // gives 28 * 100 / 40 = 70.
        if (amount == 0)
            EXPECT_TRUE(p.IsNull());
        else
            EXPECT_NEAR(p.AsFloat(), lines.FieldByName(QStringLiteral("PROFIT")).AsFloat() * 100 / amount,
                        1e-9);
    }
    TProfitCriteria ps = period();
    ps.page = TProfitPage::Product;
    ps.codeRange = true;
    // Both ends of the range are inclusive, so the same code at both ends selects that one
    // product.
    ps.fromCode = ps.toCode = QStringLiteral("C");
    DataSet &prod = data.Open(ps);
    ASSERT_EQ(prod.RecordCount(), 1);
    EXPECT_NEAR(prod.FieldByName(QStringLiteral("PROFIT")).AsFloat(), 12.5, 1e-9);
    EXPECT_NEAR(prod.FieldByName(QStringLiteral("profitperc")).AsFloat(), 31.25, 1e-9);
    // No code lies between C and an empty text, so the result is empty. A blank upper end does not
    // mean an open range.
    ps.toCode.clear();  // an empty code compares with an empty text
    EXPECT_TRUE(data.Open(ps).IsEmpty());
}

TEST_F(ProfitAnalysisTest, TaxWiseStatementShowsTheTaxOfTheChosenCodeBesideTheProfit) {
    exec(QStringLiteral("INSERT INTO TAX (TAX_CODE, TAX_NAME, TAX_PERC) VALUES ('VAT5', 'VAT 5', 5)"));
    // The first line is 2 * 50 = 100 with 5 percent tax, the second carries no tax code. Both are
    // on one invoice, so the statement has to choose by line and not by document.
    sale(1, QDate(2026, 2, 2),
         {{.prod = a, .qty = 2, .price = 50, .tax = QStringLiteral("VAT5")},
          {.prod = b, .qty = 1, .price = 20}},
         QString());
    TProfitReportData data;
    TProfitCriteria c = period();
    c.page = TProfitPage::Tax;
    c.taxCode = QStringLiteral("VAT5");
    DataSet &ds = data.Open(c);
    ASSERT_EQ(ds.RecordCount(), 1);  // the untaxed line is not part of it
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("AMOUNT")).AsFloat(), 100);
    // 2 pieces of A at the opening cost of 3.
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("COST")).AsFloat(), 6);
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("tax_amount")).AsFloat(), 5);
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("net_amount")).AsFloat(), 105);
    // The 5 of tax is owed, not earned: 100 less the cost of 6.
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("profit")).AsFloat(), 94);
    EXPECT_NEAR(ds.FieldByName(QStringLiteral("profitperc")).AsFloat(), 94.0, 1e-9);
    EXPECT_NEAR(data.overallPerc, 94.0, 1e-9);
    // Moves the period away from the invoice while keeping the tax code, so the emptiness shows
    // that the dates filter this page too.
    c.from = c.to = QDate(2026, 1, 5);
    EXPECT_TRUE(data.Open(c).IsEmpty());
}

TEST_F(ProfitAnalysisTest, UnderCostListHoldsExactlyTheLinesSoldBelowTheirCost) {
    // a costs 3 a piece (36 a dozen), b 5.
    const int i1 = post({.code = 1,
                         .date = QDate(2026, 2, 2),
                         .lines = {{.prod = a, .qty = 4, .price = 10},
                                   {.prod = b, .qty = 1, .price = 4},
                                   {.prod = a, .qty = 1, .price = 30, .unit = Dozen},
                                   {.prod = a, .qty = 1, .price = 40, .unit = Dozen},
                                   {.prod = b, .qty = 1, .price = 5}}});
    // The cost is compared with the price times the rate: 1.4 * 2 = 2.8 is below 3, while 1.6 * 2
    // = 3.2 is not. Compared without the rate, both lines would be listed.
    const int fc = post({.code = 21,
                         .date = QDate(2026, 2, 3),
                         .lines = {{.prod = a, .qty = 1, .price = 1.4}, {.prod = a, .qty = 1, .price = 1.6}},
                         .currency = QStringLiteral("USD"),
                         .rate = 2});
    // This line and the next sell B at 1 against a cost of 5, so only the cancelled status and the
    // date outside the period keep them off the list.
    post({.code = 1, .date = QDate(2026, 2, 3), .lines = {{.prod = b, .qty = 1, .price = 1}}, .status = "C"});
    post({.code = 1, .date = QDate(2026, 3, 3), .lines = {{.prod = b, .qty = 1, .price = 1}}});
    TSalesAnalysisData data;
    // The end of the period is passed first here, whereas GenerateSalesReport gets the start
    // first. Both parameters are dates, so the compiler cannot catch a swap.
    DataSet &ds = data.GenerateUnderCostSales(QDate(2026, 2, 28), QDate(2026, 2, 1));
    QStringList got;
    // Builds one text per row from the last word of VCHNO, the product, the price and the cost. A
    // wrong document, unit or currency then shows in a single comparison.
    for (ds.First(); !ds.Eof(); ds.Next())
        got << ds.FieldByName(QStringLiteral("VCHNO")).AsString().section(QLatin1Char(' '), -1) + ':' +
                   ds.FieldByName(QStringLiteral("PRODCODE1")).AsString() + '@' +
                   QString::number(ds.FieldByName(QStringLiteral("PRICE")).AsFloat()) + '<' +
                   QString::number(ds.FieldByName(QStringLiteral("COST")).AsFloat());
    const QString n1 = QString::number(i1), n2 = QString::number(fc);
    // The list comparison also fixes the row order. The foreign line keeps its price in the
    // document's currency, 1.4, beside the cost of 3.
    EXPECT_EQ(got, (QStringList{n1 + ":B@4<5", n1 + ":A@30<36", n2 + ":A@1.4<3"}));
}

TEST_F(ProfitAnalysisTest, SalesSummaryHoldsCashAndCreditOfAProductOnOneLine) {
    // The credit side of A: 2 * 10 less the line discount of 1 is 19. With the 9 of the cash memo
    // below, the total is 28 for 3 pieces.
    post({.code = 1, .date = QDate(2026, 2, 2), .lines = {{.prod = a, .qty = 2, .price = 10, .disc = 1}}});
    post({.code = 21, .date = QDate(2026, 2, 3), .lines = {{.prod = a, .qty = 1, .price = 9}}});
    post({.code = 21, .date = QDate(2026, 2, 3), .lines = {{.prod = b, .qty = 1, .price = 7}}});
    post({.code = 1, .date = QDate(2026, 2, 3), .lines = {{.prod = b, .qty = 1, .price = 7}}, .status = "C"});
    TSalesAnalysisData data;
    DataSet &ds = data.GenerateSalesReport(QDate(2026, 2, 1), QDate(2026, 2, 28));
    ASSERT_EQ(ds.RecordCount(), 2);
    ds.First();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("PRODCODE")).AsString(), QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("QTY")).AsFloat(), 3);
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("CREDIT")).AsFloat(), 19);
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("CASH")).AsFloat(), 9);
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("TAMOUNT")).AsFloat(), 28);
    // Run again: the work table is emptied first.
    EXPECT_EQ(data.GenerateSalesReport(QDate(2026, 2, 1), QDate(2026, 2, 28)).RecordCount(), 2);
}

TEST_F(ProfitAnalysisTest, SalesAnalysisPartsFollowKindCategoryAndSalesman) {
    // Category 21 lies below 20, and product T belongs to 21, so a search by category 20 finds T
    // only if it goes down the tree.
    addCategory(20, QStringLiteral("Tools"), 2);
    addCategory(21, QStringLiteral("Hand tools"), 20);
    const int t = product(QStringLiteral("T"), 21);
    opening(t, Loc1, 20, 1);
    const int inv = sale(1, QDate(2026, 2, 2), {{.prod = t, .qty = 3, .price = 5}}, QStringLiteral("S1"));
    sale(11, QDate(2026, 2, 3), {{.prod = t, .qty = 1, .price = 5, .invKey = inv, .invLine = 1}},
         QStringLiteral("S1"));
    sale(1, QDate(2026, 2, 4), {{.prod = a, .qty = 1, .price = 10}}, QStringLiteral("S2"));
    TSalesAnalysisData data;
    // PRODDESC starts with the product code and a space, so the first word is the code. Sorting
    // makes the comparison independent of the report's row order.
    auto quantities = [&](const TSalesAnlzCriteria &c) {
        DataSet &ds = data.GenerateSalAnlz(c);
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName(QStringLiteral("PRODDESC")).AsString().section(QLatin1Char(' '), 0, 0) +
                       '=' + QString::number(ds.FieldByName(QStringLiteral("QUANTITY")).AsFloat());
        out.sort();
        return out;
    };
    TSalesAnlzCriteria c;
    c.from = QDate(2026, 2, 1);
    c.to = QDate(2026, 2, 28);
    // The return is a row of its own with a negative quantity; it is not netted against the sale,
    // which would give T=2.
    EXPECT_EQ(quantities(c), (QStringList{"A=1", "T=-1", "T=3"}));
    c.kind = TSalesAnlzCriteria::Kind::PointOfSale;  // no point-of-sale sales; returns left out
    EXPECT_TRUE(quantities(c).isEmpty());
    c.code = QStringLiteral("C");
    c.catKey = 20;  // the category and the one below it; with a category the returns stay
    EXPECT_EQ(quantities(c), (QStringList{"T=-1"}));
    // The criteria object is carried from step to step, so the kind and category of the step
    // before have to be reset, or they would narrow the salesman's rows as well.
    c.kind = TSalesAnlzCriteria::Kind::All;
    c.code = QStringLiteral("SC");
    c.catKey = QVariant();
    c.salesman = QStringLiteral("S2");
    EXPECT_EQ(quantities(c), (QStringList{"A=1"}));
    // The salesman is still S2, who sold no T, yet rows of T come back: with this code the product
    // range decides and the salesman is not applied.
    c.code = QStringLiteral("P");
    c.fromCode = c.toCode = QStringLiteral("T");
    DataSet &ds = data.GenerateSalAnlz(c);
    ds.First();
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("CURSTOCK")).AsFloat(), 18);  // 20 - 3 + 1
    // February, the month of both the sale and the return of T.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("MONTH1")).AsInteger(), 2);
}

TEST_F(ProfitAnalysisTest, PurchaseAnalysisCountsActivePurchasesAtTheirLandedAmount) {
    const int landed =
        post({.code = 2, .date = QDate(2026, 2, 2), .lines = {{.prod = a, .qty = 10, .price = 4}}});
    // The factor is set on the header after posting. The analysis must apply it to the line
    // amount: 10 * 4 * 1.1 = 44, not 40.
    exec(QStringLiteral("UPDATE I_PCHMAS SET COSTFACTOR = 1.1 WHERE PCHKEY = :K"),
         {{QStringLiteral("K"), landed}});
    const int cancelled =
        post({.code = 2, .date = QDate(2026, 2, 3), .lines = {{.prod = b, .qty = 2, .price = 5}}});
    setStatus(2, cancelled, QStringLiteral("C"));
    TSalesAnalysisData data;
    DataSet &ds =
        data.GenaratePchAnlz(QDate(2026, 2, 1), QDate(2026, 2, 28), QVariant(), QString(), QString());
    ASSERT_EQ(ds.RecordCount(), 1);  // the cancelled purchase is left out
    ds.First();
    EXPECT_NEAR(ds.FieldByName(QStringLiteral("AMOUNT")).AsFloat(), 44, 1e-9);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("PRODDESC")).AsString().left(4), QStringLiteral("A - "));
    setStatus(2, cancelled, QStringLiteral("A"));  // re-activated, it counts again
    data.GenaratePchAnlz(QDate(2026, 2, 1), QDate(2026, 2, 28), QVariant(), QString(), QString());
    // ds still refers to the dataset of the first call, which the second call has filled again, so
    // the new count can be read through it.
    EXPECT_EQ(ds.RecordCount(), 2);
}

TEST_F(ProfitAnalysisTest, AnalysisRowsTotalWhatTheJournalsTotal) {
    // The sales of February come to 4 * 10 - 2 = 38 and 2 * 8 = 16, together 54; the purchases
    // come to 15 + 6 = 21 and the order to 3 * 5 = 15.
    post({.code = 1, .date = QDate(2026, 2, 2), .lines = {{.prod = a, .qty = 4, .price = 10, .disc = 2}}});
    post({.code = 21, .date = QDate(2026, 2, 9), .lines = {{.prod = b, .qty = 2, .price = 8}}});
    post({.code = 2,
          .date = QDate(2026, 2, 3),
          .lines = {{.prod = a, .qty = 5, .price = 3}, {.prod = b, .qty = 1, .price = 6}}});
    post({.code = 35, .date = QDate(2026, 2, 4), .lines = {{.prod = b, .qty = 3, .price = 5}}});
    // Lies after the period. An analysis that ignored the end date would exceed its journal by 10.
    post({.code = 1, .date = QDate(2026, 3, 2), .lines = {{.prod = a, .qty = 1, .price = 10}}});
    const QDate from(2026, 2, 1), to(2026, 2, 28);
    // Ties an analysis to the journal that must have the same total. The field is named per case
    // because the column to add up belongs to the analysis.
    struct Case {
        TIvAnalysis analysis;
        TIvJournalKind journal;
        const char *field;
    };
    for (const Case &c : {Case{TIvAnalysis::CustomerSales, TIvJournalKind::Sales, "AMOUNT"},
                          Case{TIvAnalysis::ProductSales, TIvJournalKind::Sales, "AMOUNT"},
                          Case{TIvAnalysis::DeptProductSales, TIvJournalKind::Sales, "AMOUNT"},
                          Case{TIvAnalysis::SalesData, TIvJournalKind::Sales, "AMOUNT"},
                          Case{TIvAnalysis::Purchase, TIvJournalKind::Purchase, "amount"},
                          Case{TIvAnalysis::PurchaseOrder, TIvJournalKind::PurchaseOrder, "AMOUNT"}}) {
        SCOPED_TRACE(int(c.analysis));
        TIvAnalysisData rows(c.analysis);
        rows.Open(from, to);
        TIvJournalData journal;
        TIvJournalCriteria jc;
        jc.from = from;
        jc.to = to;
        // Must succeed before the sums are compared, as rows of a journal that failed to open
        // would say nothing about the analysis.
        ASSERT_TRUE(journal.Open(IvJournal(c.journal), jc, 1));
        EXPECT_NEAR(sumOf(rows.Rows.cds, c.field), sumOf(journal.cdsJournalLines, "DTOTAL"), 1e-6);
    }
    // The stock by location as on a day before a product's first receipt leaves it out there.
    TIvAnalysisData stockRows(TIvAnalysis::StockByLocation);
    stockRows.Open(QDate(), QDate(2026, 2, 28));
    // Opening stock of both products, less 4 sold, plus 5 bought, less 2 sold, plus 1 bought: 100.
    // The 3 pieces on order are not stock, and the sale in March comes after the date.
    EXPECT_NEAR(sumOf(stockRows.Rows.cds, "STOCK"), 50 + 50 - 4 + 5 - 2 + 1, 1e-9);
    // A cancelled sale and a cancelled order are in none of the analyses, as in none of the journals.
    const auto total = [&](TIvAnalysis analysis) {
        TIvAnalysisData rows(analysis);
        rows.Open(from, to);
        return sumOf(rows.Rows.cds, "AMOUNT");
    };
    // Taken before the cancelled documents are posted. Were those counted, the totals would rise
    // by 70 and 45.
    const double sales = total(TIvAnalysis::ProductSales), orders = total(TIvAnalysis::PurchaseOrder);
    post({.code = 1,
          .date = QDate(2026, 2, 5),
          .lines = {{.prod = a, .qty = 7, .price = 10}},
          .status = QStringLiteral("C")});
    post({.code = 35,
          .date = QDate(2026, 2, 6),
          .lines = {{.prod = b, .qty = 9, .price = 5}},
          .status = QStringLiteral("C")});
    EXPECT_NEAR(total(TIvAnalysis::ProductSales), sales, 1e-6);
    EXPECT_NEAR(total(TIvAnalysis::PurchaseOrder), orders, 1e-6);
}

TEST_F(ProfitAnalysisTest, DashboardPeriodAndChartsFollowTheirRules) {
    QDate from, to;
    // For a day in December the period ends with the last full month, November, not on the day
    // itself.
    DashboardPeriod(QDate(2026, 12, 14), QDate(2027, 3, 31), from, to);
    EXPECT_EQ(from, QDate(2026, 10, 1));
    EXPECT_EQ(to, QDate(2026, 11, 30));
    // Here the day lies past the second date, so the period ends on that date, 31 March, and not
    // at the end of April.
    DashboardPeriod(QDate(2027, 5, 14), QDate(2027, 3, 31), from, to);
    EXPECT_EQ(from, QDate(2027, 1, 1));
    EXPECT_EQ(to, QDate(2027, 3, 31));

    post({.code = 1, .date = QDate(2026, 2, 2), .lines = {{.prod = a, .qty = 1, .price = 1234}}});
    post({.code = 21,
          .date = QDate(2026, 2, 20),
          .lines = {{.prod = b, .qty = 1, .price = 6}},
          .acCode = CashCustomer});
    // Adding half a day to the timestamp puts the sale at noon. The trend must still place it in
    // February with the other sale and not open a period of its own.
    exec(QStringLiteral("UPDATE I_INVMAS SET INVDATE = INVDATE + 0.5 WHERE INVDATE = '2026-02-20'"));
    post({.code = 21,
          .date = QDate(2026, 4, 2),
          .lines = {{.prod = a, .qty = 3, .price = 10}},
          .acCode = CashCustomer});
    TIvDashboardData dash;
    dash.Load(TIvDashboardData::TopCustomers, QDate(2026, 1, 1), QDate(2026, 4, 30));
    DataSet &top = dash.TopCustomersRows.cds;
    ASSERT_EQ(top.RecordCount(), 2);
    top.First();
    // The rows come with the largest sales first, so the customer with 1234 precedes the cash
    // customer.
    EXPECT_DOUBLE_EQ(top.FieldByName(QStringLiteral("SALES")).AsFloat(), 1230);  // 1234 to tens
    top.Next();
    // The cash customer's two sales, 6 in February and 3 * 10 = 30 in April, make 36, which rounds
    // to 40.
    EXPECT_DOUBLE_EQ(top.FieldByName(QStringLiteral("SALES")).AsFloat(), 40);  // 36
    dash.Load(TIvDashboardData::SalesTrend, QDate(2026, 1, 1), QDate(2026, 4, 30));
    DataSet &trend = dash.SalesTrendRows.cds;
    ASSERT_EQ(trend.RecordCount(), 2);  // February (two sales, one with a time of day) and April; no March
    trend.First();
    EXPECT_EQ(trend.FieldByName(QStringLiteral("PERIOD")).Value().toDate(), QDate(2026, 2, 1));
    // 1234 + 6 = 1240.
    EXPECT_DOUBLE_EQ(trend.FieldByName(QStringLiteral("SALES")).AsFloat(), 1240);
}

TEST_F(ProfitAnalysisTest, OpenPurchaseOrderTextHoldsTheHeadAndTheAccountTotals) {
    // Each product gets a purchase account of its own, so the order's two lines have to appear as
    // two account totals.
    exec(QStringLiteral("UPDATE I_PRODUCT SET PAC_CODE = '5100' WHERE PRODKEY = :K"),
         {{QStringLiteral("K"), a}});
    exec(QStringLiteral("UPDATE I_PRODUCT SET PAC_CODE = '5120' WHERE PRODKEY = :K"),
         {{QStringLiteral("K"), b}});
    const int po =
        post({.code = 35,
              .date = QDate(2026, 12, 14),
              .lines = {{.prod = a, .qty = 8, .price = 100, .disc = 5}, {.prod = b, .qty = 2, .price = 100}},
              .amount = 1000,
              .taxAmount = 50});
    // Fixes the header fields the text is built from. The narration contains double quotes on
    // purpose, and TRANSFERRED 'N' makes the order count as open.
    exec(QStringLiteral("UPDATE I_POMAS SET AMOUNT = 1000, TAX_AMOUNT = 50, REFNO = 'R-77', NARRATION = "
                        "'Monthly \"stock\"', TRANSFERRED = 'N' WHERE POKEY = :K"),
         {{QStringLiteral("K"), po}});
    // MATCHING on the account code makes the statement work whether or not the fixture already has
    // a row for this supplier.
    exec(QStringLiteral("UPDATE OR INSERT INTO PARTYMAS (AC_CODE, AC_NAME) VALUES (:A, 'SUPPLIER ONE') "
                        "MATCHING (AC_CODE)"),
         {{QStringLiteral("A"), Supplier}});
    DataChain orders(QStringLiteral("Orders"), OpenPurchaseOrdersSql());
    orders.cds.Open();
    ASSERT_EQ(orders.cds.RecordCount(), 1);
    const QString head = OpenPurchaseOrderHead(orders.cds);
    // The total is 1000 + 50 tax = 1050, and each double quote of the narration becomes a space.
    // The date goes through QtShortDateFormat here too, so the test does not depend on one fixed
    // date format.
    EXPECT_EQ(head, QString::number(po) + ';' + QDate(2026, 12, 14).toString(QtShortDateFormat()) + ';' +
                        Supplier + QStringLiteral(";;1050;R-77;Monthly  stock ;") +
                        orders.cds.FieldByName(QStringLiteral("DESCRIPTION")).AsString() + ';')
        << head.toStdString();
    // Each account is followed by ">", its total and a comma, the last one included. A's 8 * 100
    // stays 800: the line discount of 5 is not taken off.
    EXPECT_EQ(OpenPurchaseOrderAccounts(orders.cds.FieldByName(QStringLiteral("POKEY")).Value()),
              QStringLiteral("5100>800,5120>200,"));
    // Once transferred, an order is no longer open, and the reopened query must not return it.
    exec(QStringLiteral("UPDATE I_POMAS SET TRANSFERRED = 'Y'"));
    orders.Reopen();
    EXPECT_TRUE(orders.cds.IsEmpty());
}
