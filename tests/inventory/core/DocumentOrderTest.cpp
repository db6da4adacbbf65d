// Every counter and balance the triggers and postings keep ends the same whatever order a document's
// rows reach the database in: each family is written header first and lines first, each way in one
// transaction and row by row, then edited, cancelled, made active again and deleted the same way. After
// every step each counter of the case (stock per product and location, average and last prices,
// reservations, on-order, issued, invoiced, purchased and returned quantities, the balances the document
// moved, its open items) is compared with the header-first figures, and the main ones with figures
// worked out by hand. One company holds every case: each case and way has products of its own, and
// balances are read as what the case moved.
#include "StockTestSupport.h"

#include <algorithm>
#include <functional>
#include <optional>

using namespace stock;

namespace {

using Counters = QMap<QString, double>;

// The order matters: runCase stores its results in this order, takes entry 0 (header first, one
// transaction) as the reference, and names a failing way by the same index. A way added at the end
// is compared without further change.
const Writing kWays[] = {{RowOrder::HeaderFirst, false},
                         {RowOrder::HeaderFirst, true},
                         {RowOrder::LinesFirst, false},
                         {RowOrder::LinesFirst, true}};

std::string wayName(const Writing &w) {
    return std::string(w.order == RowOrder::HeaderFirst ? "header first" : "lines first") +
           (w.rowByRow ? ", row by row" : ", one transaction");
}

// The ledger accounts whose movement is compared after each step. An account missing here is
// neither compared between the ways nor usable in a hand figure, because counters() creates the
// "ac." names from this list alone.
const QStringList kAccounts = {Sales, Cogs, Inventory, CashCustomer, Customer, Supplier, AdjustAc, CashAc};

// Runs a case, a preparation and a list of steps, once for each way of writing. The steps act
// through a Run, which holds the products and documents by short names and passes the way on to
// the fixture's writers. After each step counters() reads the database into a map of names to
// figures, and since the names hold no database keys, the maps of different ways can be compared
// directly.
class DocumentOrderTest : public StockTest {
public:
    // Declared ahead because the functions in Step and Case take a Run by reference, while Run
    // itself is defined after them.
    struct Run;
    struct Step {
        const char *name;
        std::function<void(Run &)> act;
        // Need not be complete: a counter left out is still compared between the ways. A name
        // listed here must exist after the step, even when its figure is 0, or the step fails.
        Counters byHand;  // product and role names as the case gives them
    };
    struct Case {
        const char *name;
        // Runs before the starting balances are read, so what it posts stays out of the "ac."
        // figures. Product and document counters are absolute, however, and do include it: a sales
        // return from an invoice of 6 starts from a stock of 44, yet shows the customer moved by
        // -40 and not by 80.
        std::function<void(Run &)> prepare;  // products and source documents, written the usual way
        QList<Step> steps;
    };

    // One case written one way: its products, its documents by role, what the balances stood at.
    struct Run {
        DocumentOrderTest &t;
        Writing way;
        // Put before each product's name in the database so that the ways do not share products.
        // Counter names leave it out, since they must be equal in every way.
        QString tag;
        QMap<QString, int> products{};
        // An entry stays after the document is deleted. The later reads and the clean-up still
        // need its key, and counters() then finds no line rows for it.
        QMap<QString, std::pair<int, int>> docs{};  // role: code and key (the key is the number too)
        Counters balancesBefore{};

        // Adds a product and, unless the quantity is 0, an opening stock at the first location.
        // The defaults give 50 at 10, a value of 500, which is the base of nearly all the hand
        // figures.
        int product(const QString &name, double openingQty = 50, double cost = 10, int assembled = 0) {
            const int p = t.addProduct(tag + name, assembled, cost);
            if (openingQty != 0)
                t.opening(p, Loc1, openingQty, cost);
            // Stored under the bare name, not the tagged one, so that "P.stock" means this run's
            // own P in every way.
            products[name] = p;
            return p;
        }
        // An unknown name gives 0 rather than an error, so a misspelt name shows up later as a
        // line without a real product.
        int p(const QString &name) const { return products.value(name); }
        // Gives 0 for a role that was never written. The one-line cases rely on this: without a
        // source document they still ask for the key of "src", and lineOf then ignores it.
        int key(const QString &role) const { return docs.value(role).second; }
        // A source document, written the usual way.
        void source(const QString &role, Doc d) { docs[role] = {d.code, t.post(d)}; }
        // The document under test, written this run's way.
        void write(const QString &role, Doc d) { docs[role] = {d.code, t.post(d, way)}; }
        void edit(const QString &role, double qty) { t.setLineQty(docs[role].first, key(role), 1, qty, way); }
        void status(const QString &role, const char *s) {
            t.setStatus(docs[role].first, key(role), QLatin1String(s), way);
        }
        void remove(const QString &role) { t.deleteDoc(docs[role].first, key(role), way); }
        // Draws from the fixture's own counter, so rows inserted by hand get a key of their own.
        // It also moves the number that the next run's tag starts with.
        int newKey() { return t.nextKey_++; }
        // Rows of a document the writer has no family for, and changes in pieces, this run's way.
        void rows(const QList<SqlRow> &rows) { t.writeRows(rows, way); }
        // Passes on whether each piece is a transaction of its own, but not the row order. The
        // caller has to put the pieces in the order of the run first, as voucherChange does.
        void pieces(const QList<std::function<void(DbTransaction &)>> &pieces) {
            t.inTransactions(way.rowByRow, pieces);
        }
        // Takes no account of the run's way. It suits rows that are not under test, such as a
        // source invoice or the clean-up of an assembly.
        void sql(const QString &text, const QVariantHash &params) { t.exec(text, params); }
    };

    // Absolute balances of the listed accounts. They include whatever earlier cases and ways left
    // in the company, so they mean something only as a difference between two readings.
    Counters balances() {
        Counters b;
        for (const QString &ac : kAccounts) b[ac] = balance(ac);
        return b;
    }

    // Every counter of the run's products and documents, by name.
    Counters counters(Run &r) {
        // Names are built as product.counter, role.line.counter, role.item and serial, or "ac."
        // and account, for example "P.stock@1", "src.1.issued", "doc.item999". The hand figures
        // must spell them exactly so.
        Counters c;
        for (auto it = r.products.begin(); it != r.products.end(); ++it) {
            const QString n = it.key() + QLatin1Char('.');
            const QVariantHash k{{QStringLiteral("P"), it.value()}};
            DbTransaction tr(db);
            // A null is read as 0, so a counter that was never touched equals one that was raised
            // and brought back. The hand figures for cancelled and deleted documents expect such
            // zeros.
            DbStatement st(tr, QStringLiteral("SELECT COALESCE(LPKGSTOCK, 0), COALESCE(LPKGCOST, 0), "
                                              "COALESCE(RESERVED_QTY, 0), COALESCE(ONORDER_QTY, 0), "
                                              "COALESCE(LASTSALPRICE, 0), COALESCE(LASTPURPRICE, 0) "
                                              "FROM I_PRODUCT WHERE PRODKEY = :P"));
            st.setParam(QStringLiteral("P"), it.value());
            st.execute();
            if (st.next()) {
                // These names are matched to the selected columns by position. A column added to
                // the query needs its name at the same place here and a higher limit in the loop
                // below.
                const char *names[] = {"stock", "cost", "reserved", "onorder", "lastsale", "lastpurchase"};
                for (int i = 0; i < 6; ++i) c[n + QLatin1String(names[i])] = st.value(i).toDouble();
            }
            st.close();
            // The location's number becomes part of the name, so a transfer of 5 reads as
            // "stock@1" at 45 and "stock@102" at 5 while the plain "stock" stays at 50.
            for (const int loc : {Loc1, Loc2})
                c[n + QStringLiteral("stock@%1").arg(loc)] = stockAt(it.value(), loc);
            // The value of all the product's stock movements, each at the average cost stored on
            // its row. No case gives a hand figure for it; it catches ways that agree on quantity
            // and final cost but valued a movement differently.
            c[n + QStringLiteral("ledger")] =
                num(QStringLiteral("SELECT COALESCE(SUM(QUANTITY * AVGCOST), 0) FROM I_TRANSPROD WHERE "
                                   "PRODKEY = :P"),
                    k);
        }
        for (auto it = r.docs.begin(); it != r.docs.end(); ++it) {
            const QString n = it.key() + QLatin1Char('.');
            const auto [code, key] = it.value();
            // Which line table and column counts what later documents drew from a document, by its
            // code. Codes not listed have no such counter, and a hand figure naming one for them
            // would fail as missing.
            const struct {
                QList<int> codes;
                const char *table, *keyColumn, *column, *name;
            } lineCounters[] = {
                {{30, 31}, "I_QUOTEDET", "QUOTEKEY", "ISSUEDQUANTITY", "issued"},
                {{32, 34, 39}, "I_DODET", "DOKEY", "INVQUANTITY", "invoiced"},
                {{36}, "I_GRVDET", "GRVKEY", "PCHQUANTITY", "purchased"},
                {{1, 21}, "I_INVDET", "INVKEY", "RETQUANTITY", "returned"},
                {{2}, "I_PCHDET", "PCHKEY", "RETQUANTITY", "returned"},
            };
            for (const auto &lc : lineCounters) {
                if (!lc.codes.contains(code))
                    continue;
                DbTransaction tr(db);
                // Table and column names cannot be bound as parameters, so they are put into the
                // text from the constant table above; the key is bound. Each line gives one entry
                // named by its SLKEY, such as "src.1.invoiced".
                DbStatement st(tr, QStringLiteral("SELECT SLKEY, COALESCE(%1, 0) FROM %2 WHERE %3 = :K")
                                       .arg(QLatin1String(lc.column), QLatin1String(lc.table),
                                            QLatin1String(lc.keyColumn)));
                st.setParam(QStringLiteral("K"), key);
                st.execute();
                while (st.next())
                    c[n + st.value(0).toString() + QLatin1Char('.') + QLatin1String(lc.name)] =
                        st.value(1).toDouble();
            }
            if (code == 30 || code == 31)
                c[n + QStringLiteral("transferred")] = num(
                    QStringLiteral("SELECT IIF(TRANSFERRED = 'Y', 1, 0) FROM I_QUOTEMAS WHERE QUOTEKEY = :K"),
                    {{QStringLiteral("K"), key}});
            // Its open items, by serial: what is left of each and in the voucher's currency.
            DbTransaction tr(db);
            // Finds the items through the voucher number, which equals the document's key, and not
            // through TRAN_NO, which need not be that key. After a deletion the join finds no row
            // and the names disappear from the map, so the hand figures for deleted documents
            // leave their own items out.
            DbStatement st(tr,
                           QStringLiteral("SELECT U.SERIAL_NO, U.BAL_AMOUNT, U.BAL_FC_AMOUNT FROM UNALLOC U "
                                          "JOIN TRANHEAD H ON H.TRAN_CODE = U.TRAN_CODE AND H.TRAN_NO = "
                                          "U.TRAN_NO WHERE H.TRAN_CODE = :C AND H.VOUCHER_NO = :K AND "
                                          "H.FIN_YR_CODE = 1"));
            st.setParam(QStringLiteral("C"), code);
            st.setParam(QStringLiteral("K"), key);
            st.execute();
            while (st.next()) {
                c[n + QStringLiteral("item") + st.value(0).toString()] = st.value(1).toDouble();
                c[n + QStringLiteral("item") + st.value(0).toString() + QStringLiteral(".fc")] =
                    st.value(2).toDouble();
            }
        }
        // Movements since the case was prepared, debits positive and credits negative: an invoice
        // of 6 at 20 gives the customer 120 and sales -120, and its cost of 6 at 10 gives cost of
        // goods 60 and inventory -60.
        const Counters now = balances();
        for (const QString &ac : kAccounts) c[QStringLiteral("ac.") + ac] = now[ac] - r.balancesBefore[ac];
        return c;
    }

    // Writes the case afresh in each way, checks the hand figures as it goes, and compares the
    // ways with each other only when all have run. The checks here do not stop the run, so one
    // wrong figure does not hide those of later steps or ways.
    void runCase(const Case &k) {
        QList<QList<Counters>> results;  // per way, per step
        int w = 0;
        for (const Writing &way : kWays) {
            SCOPED_TRACE(std::string(k.name) + ", " + wayName(way));
            // The tag joins the next free key with the number of the way, for instance 120W0 and
            // later 131W1. The way's number keeps the tags of one case apart even if no key was
            // drawn in between.
            Run r{*this, way, QStringLiteral("%1W%2").arg(nextKey_).arg(w++)};
            k.prepare(r);
            // Must come after the preparation and before the first step. Taken earlier, the
            // postings of the source document would be counted as the tested document's own.
            r.balancesBefore = balances();
            QList<Counters> steps;
            for (const Step &s : k.steps) {
                SCOPED_TRACE(s.name);
                s.act(r);
                // Read after every step and not just at the end, because a counter that goes wrong
                // on an edit may be put right again by the cancellation or the deletion.
                steps << counters(r);
                for (auto it = s.byHand.begin(); it != s.byHand.end(); ++it) {
                    // The lookup on the next line gives 0 for a missing name, so without this
                    // check an expected 0 would pass for a counter that does not exist.
                    EXPECT_TRUE(steps.last().contains(it.key())) << it.key().toStdString();
                    EXPECT_NEAR(steps.last().value(it.key()), it.value(), 1e-6) << it.key().toStdString();
                }
            }
            results << steps;
            // Runs once per way, when all steps are done and the tested document is already
            // deleted, so a failure here does not tell which step caused it.
            checkInvariants();
        }
        for (int i = 1; i < results.size(); ++i)
            for (int s = 0; s < k.steps.size(); ++s) {
                const Counters &ref = results[0][s], &got = results[i][s];
                // Compares the sets of names first. The loop below walks the reference's names
                // alone and reads a missing one as 0, so it would miss an extra entry, such as an
                // open item left behind in one way. The map keeps its names sorted, which makes
                // the two lists comparable.
                EXPECT_EQ(ref.keys(), got.keys())
                    << k.name << ", " << wayName(kWays[i]) << ", " << k.steps[s].name;
                for (auto it = ref.begin(); it != ref.end(); ++it)
                    EXPECT_NEAR(got.value(it.key()), it.value(), 1e-6)
                        << k.name << ", " << wayName(kWays[i]) << ", " << k.steps[s].name << ": "
                        << it.key().toStdString() << " differs from the header-first figure";
            }
    }
};

// The usual life after the write: the first line's quantity edited, cancelled, made active again, deleted.
QList<DocumentOrderTest::Step> life(const QString &role,
                                    const std::function<Doc(DocumentOrderTest::Run &)> &doc, double editedQty,
                                    const Counters &written, const Counters &edited,
                                    const Counters &cancelled, const Counters &deleted) {
    using Run = DocumentOrderTest::Run;
    // The functions keep copies of the role, the builder and the quantity because the steps are
    // run after this function has returned. The document is built only when the step runs, as its
    // lines need the product and source keys of that run. Making it active again expects the
    // edited figures, not the written ones: a delivery of 4 edited to 3 leaves stock at 46, 47,
    // 50, 47 and 50 through the five steps.
    return {{"written", [role, doc](Run &r) { r.write(role, doc(r)); }, written},
            {"edited", [role, editedQty](Run &r) { r.edit(role, editedQty); }, edited},
            {"cancelled", [role](Run &r) { r.status(role, "C"); }, cancelled},
            {"active again", [role](Run &r) { r.status(role, "A"); }, edited},
            {"deleted", [role](Run &r) { r.remove(role); }, deleted}};
}

// What a line is drawn from: the first line of the source document.
enum class From { Nothing, SalesOrder, DeliveryOrder, Invoice, PurchaseOrder, GoodsReceived, Purchase };

// Serves both for a source document and for the document under test. The quantity carries its
// sign, so an adjustment of -3 takes stock out, and a price of 0 is used where the case gives
// none.
struct OneLine {
    int code;
    double qty, price;
    From from = From::Nothing;
};

Line lineOf(DocumentOrderTest::Run &r, const OneLine &d, int sourceKey) {
    Line l{.prod = r.p(QStringLiteral("P")), .qty = d.qty, .price = d.price};
    switch (d.from) {
        case From::Nothing:
            break;
        case From::SalesOrder:
            l.soKey = sourceKey, l.soLine = 1;
            break;
        case From::DeliveryOrder:
            l.doKey = sourceKey, l.doLine = 1;
            break;
        case From::Invoice:
            l.invKey = sourceKey, l.invLine = 1;
            break;
        case From::PurchaseOrder:
            l.poKey = sourceKey, l.poLine = 1;
            break;
        case From::GoodsReceived:
            l.grvKey = sourceKey, l.grvLine = 1;
            break;
        case From::Purchase:
            l.pchKey = sourceKey, l.pchLine = 1;
            break;
    }
    return l;
}

// A document of one line of product P (50 at 10 at the first location), drawn from the first line of a
// source document written before it when the case has one.
struct OneLineCase {
    const char *name;
    // The source stays in place when the tested document goes, so the last figures are those of
    // the source alone: a deleted delivery return leaves stock at 45, since the delivery of 5
    // still stands.
    std::optional<OneLine> source;  // its role: "src"
    OneLine doc;                    // its role: "doc"
    // Must differ from the written quantity for the edit to prove anything, and should keep its
    // sign: the adjustment goes from -3 to -2.
    double editedQty;
    // What is expected after each step; the edited figures are used twice. For a delivery of 4
    // from an order of 10, written expects 6 reserved and 4 issued, edited to 3 expects 7 and 3,
    // and cancelled or deleted expects 10 and 0.
    Counters written, edited, cancelled, deleted;
};

}  // namespace

TEST_F(DocumentOrderTest, EveryFamilyEndsTheSameWhateverTheOrderOfItsRows) {
    // The prefix is the one counters() puts before an account, so these strings can be used
    // directly as names in the table.
    const QString customer = "ac." + Customer, supplier = "ac." + Supplier, sales = "ac." + Sales,
                  cogs = "ac." + Cogs, inventory = "ac." + Inventory, cash = "ac." + CashAc,
                  adjustment = "ac." + AdjustAc;
    // Costs are worked from 50 at 10. A purchase of 4 at 12 gives (500 + 48) / 54, and edited to 3
    // it gives 536 / 53, while goods received at 12 leave the cost at 10. A purchase return
    // follows a purchase of 10 at 12, so the average is 620 / 60: the supplier moves by 4 x 12 =
    // 48, but inventory by 4 at the average, 41.33. An invoice drawn from a delivery leaves stock
    // alone, as the delivery already took it out.
    const QList<OneLineCase> table = {
        {"quotation",
         {},
         {30, 10, 20},
         6,
         {{"P.reserved", 0}, {"doc.1.issued", 0}, {"doc.transferred", 0}},
         {{"P.reserved", 0}},
         {{"P.reserved", 0}},
         {{"P.reserved", 0}}},
        {"sales order",
         {},
         {31, 10, 20},
         8,
         {{"P.reserved", 10}, {"doc.1.issued", 0}, {"doc.transferred", 0}},
         {{"P.reserved", 8}},
         {{"P.reserved", 0}},
         {{"P.reserved", 0}}},
        {"delivery order from a sales order",
         OneLine{31, 10, 20},
         {32, 4, 20, From::SalesOrder},
         3,
         {{"P.reserved", 6}, {"src.1.issued", 4}, {"P.stock", 46}, {"P.stock@1", 46}, {"P.cost", 10}},
         {{"P.reserved", 7}, {"src.1.issued", 3}, {"P.stock", 47}},
         {{"P.reserved", 10}, {"src.1.issued", 0}, {"P.stock", 50}},
         {{"P.reserved", 10}, {"src.1.issued", 0}, {"P.stock", 50}}},
        {"delivery return",
         OneLine{32, 5, 20},
         {33, 2, 20, From::DeliveryOrder},
         1,
         {{"P.stock", 47}},
         {{"P.stock", 46}},
         {{"P.stock", 45}},
         {{"P.stock", 45}}},
        {"sales invoice from a sales order",
         OneLine{31, 10, 20},
         {1, 6, 20, From::SalesOrder},
         5,
         {{"P.reserved", 4},
          {"src.1.issued", 6},
          {"P.stock", 44},
          {"P.lastsale", 20},
          {customer, 120},
          {sales, -120},
          {cogs, 60},
          {inventory, -60},
          {"doc.item999", 120}},
         {{"P.reserved", 5},
          {"src.1.issued", 5},
          {"P.stock", 45},
          {customer, 100},
          {sales, -100},
          {cogs, 50},
          {inventory, -50},
          {"doc.item999", 100}},
         {{"P.reserved", 10},
          {"src.1.issued", 0},
          {"P.stock", 50},
          {"P.lastsale", 0},
          {customer, 0},
          {sales, 0},
          {cogs, 0},
          {inventory, 0}},
         {{"P.reserved", 10}, {"src.1.issued", 0}, {"P.stock", 50}, {customer, 0}}},
        {"sales invoice from a delivery order",
         OneLine{32, 5, 20},
         {1, 3, 20, From::DeliveryOrder},
         2,
         {{"src.1.invoiced", 3}, {"P.stock", 45}, {customer, 60}, {cogs, 30}},
         {{"src.1.invoiced", 2}, {"P.stock", 45}, {customer, 40}, {cogs, 20}},
         {{"src.1.invoiced", 0}, {"P.stock", 45}, {customer, 0}},
         {{"src.1.invoiced", 0}, {"P.stock", 45}, {customer, 0}}},
        {"cash memo",
         {},
         {21, 2, 30},
         1,
         {{"P.stock", 48}, {"P.lastsale", 30}, {customer, 60}, {sales, -60}, {cogs, 20}},
         {{"P.stock", 49}, {customer, 30}, {sales, -30}, {cogs, 10}},
         {{"P.stock", 50}, {customer, 0}, {sales, 0}},
         {{"P.stock", 50}, {customer, 0}}},
        {"point-of-sale sale",
         {},
         {7, 2, 30},
         1,
         {{"P.stock", 48}, {cash, 60}, {sales, -60}, {cogs, 20}, {inventory, -20}},
         {{"P.stock", 49}, {cash, 30}, {sales, -30}, {cogs, 10}},
         {{"P.stock", 50}, {cash, 0}, {sales, 0}, {cogs, 0}},
         {{"P.stock", 50}, {cash, 0}}},
        {"touch point-of-sale sale",
         {},
         {22, 2, 30},
         1,
         {{"P.stock", 48}, {"P.lastsale", 30}, {customer, 60}, {sales, -60}, {cogs, 20}},
         {{"P.stock", 49}, {customer, 30}, {sales, -30}, {cogs, 10}},
         {{"P.stock", 50}, {customer, 0}, {sales, 0}},
         {{"P.stock", 50}, {customer, 0}}},
        {"sales return",
         OneLine{1, 6, 20},
         {11, 2, 20, From::Invoice},
         1,
         {{"src.1.returned", 2}, {"P.stock", 46}, {customer, -40}, {sales, 40}, {inventory, 20}, {cogs, -20}},
         {{"src.1.returned", 1}, {"P.stock", 45}, {customer, -20}, {inventory, 10}},
         {{"src.1.returned", 0}, {"P.stock", 44}, {customer, 0}, {inventory, 0}},
         {{"src.1.returned", 0}, {"P.stock", 44}, {customer, 0}}},
        {"purchase order",
         {},
         {35, 10, 12},
         8,
         {{"P.onorder", 10}},
         {{"P.onorder", 8}},
         {{"P.onorder", 0}},
         {{"P.onorder", 0}}},
        {"goods received from a purchase order",
         OneLine{35, 10, 12},
         {36, 4, 12, From::PurchaseOrder},
         3,
         {{"P.onorder", 6}, {"P.stock", 54}, {"P.stock@1", 54}, {"P.cost", 10}},
         {{"P.onorder", 7}, {"P.stock", 53}},
         {{"P.onorder", 10}, {"P.stock", 50}},
         {{"P.onorder", 10}, {"P.stock", 50}}},
        {"goods return",
         OneLine{36, 5, 12},
         {37, 2, 12, From::GoodsReceived},
         1,
         {{"P.stock", 53}},
         {{"P.stock", 54}},
         {{"P.stock", 55}},
         {{"P.stock", 55}}},
        {"purchase from a purchase order",
         OneLine{35, 10, 12},
         {2, 4, 12, From::PurchaseOrder},
         3,
         {{"P.onorder", 6},
          {"P.stock", 54},
          {"P.cost", 548.0 / 54},
          {"P.lastpurchase", 12},
          {supplier, -48},
          {inventory, 48},
          {"doc.item998", 48}},
         {{"P.onorder", 7}, {"P.stock", 53}, {"P.cost", 536.0 / 53}, {supplier, -36}, {inventory, 36}},
         {{"P.onorder", 10},
          {"P.stock", 50},
          {"P.cost", 10},
          {"P.lastpurchase", 0},
          {supplier, 0},
          {inventory, 0}},
         {{"P.onorder", 10}, {"P.stock", 50}, {"P.cost", 10}, {supplier, 0}}},
        {"purchase from goods received",
         OneLine{36, 5, 12},
         {2, 5, 12, From::GoodsReceived},
         3,
         {{"src.1.purchased", 5}, {"P.stock", 55}, {"P.lastpurchase", 12}, {supplier, -60}, {inventory, 60}},
         {{"src.1.purchased", 3}, {"P.stock", 55}, {supplier, -36}},
         {{"src.1.purchased", 0}, {"P.stock", 55}, {supplier, 0}},
         {{"src.1.purchased", 0}, {"P.stock", 55}, {supplier, 0}}},
        {"purchase return",
         OneLine{2, 10, 12},
         {10, 4, 12, From::Purchase},
         1,
         {{"src.1.returned", 4},
          {"P.stock", 56},
          {"P.cost", 620.0 / 60},
          {supplier, 48},
          {inventory, -41.33}},  // 4 x 620 / 60 in the ledger's two decimals
         {{"src.1.returned", 1}, {"P.stock", 59}, {supplier, 12}, {inventory, -10.33}},
         {{"src.1.returned", 0}, {"P.stock", 60}, {supplier, 0}, {inventory, 0}},
         {{"src.1.returned", 0}, {"P.stock", 60}, {supplier, 0}}},
        {"stock transfer",
         {},
         {40, 5, 0},
         3,
         {{"P.stock@1", 45}, {"P.stock@102", 5}, {"P.stock", 50}, {"P.cost", 10}},
         {{"P.stock@1", 47}, {"P.stock@102", 3}},
         {{"P.stock@1", 50}, {"P.stock@102", 0}},
         {{"P.stock@1", 50}, {"P.stock@102", 0}}},
        {"stock adjustment",
         {},
         {41, -3, 0},
         -2,
         {{"P.stock", 47}, {inventory, -30}, {adjustment, 30}},
         {{"P.stock", 48}, {inventory, -20}, {adjustment, 20}},
         {{"P.stock", 50}, {inventory, 0}, {adjustment, 0}},
         {{"P.stock", 50}, {inventory, 0}}},
        {"stock issue",
         {},
         {20, 4, 0},
         3,
         {{"P.stock", 46}, {inventory, -40}, {cogs, 40}},
         {{"P.stock", 47}, {inventory, -30}, {cogs, 30}},
         {{"P.stock", 50}, {inventory, 0}, {cogs, 0}},
         {{"P.stock", 50}, {cogs, 0}}},
        {"job card",
         {},
         {24, 4, 0},
         3,
         {{"P.stock", 46}, {inventory, -40}, {cogs, 40}},
         {{"P.stock", 47}, {inventory, -30}, {cogs, 30}},
         {{"P.stock", 50}, {inventory, 0}, {cogs, 0}},
         {{"P.stock", 50}, {cogs, 0}}},
    };
    for (const OneLineCase &c : table) {
        const auto prepare = [c](Run &r) {
            r.product(QStringLiteral("P"));
            // The source is itself drawn from nothing, so its own source key is 0. It is written
            // the usual way in every run, which leaves the tested document as the one thing that
            // differs.
            if (c.source)
                r.source(QStringLiteral("src"), {.code = c.source->code, .lines = {lineOf(r, *c.source, 0)}});
        };
        const auto doc = [c](Run &r) {
            // Code 7 names the account it is paid into, and its hand figures accordingly expect
            // the amount on the cash account where the other sales expect it on the customer.
            return Doc{.code = c.doc.code,
                       .lines = {lineOf(r, c.doc, r.key(QStringLiteral("src")))},
                       .paidTo = c.doc.code == 7 ? CashAc : QString()};
        };
        runCase({c.name, prepare,
                 life(QStringLiteral("doc"), doc, c.editedQty, c.written, c.edited, c.cancelled, c.deleted)});
    }
}

// The families the document writer does not know: an assembly, posted through the adjustment it
// generates, and an accounts voucher, whose rows are the ledger itself.
TEST_F(DocumentOrderTest, AssembliesAndAccountsVouchersEndTheSameWhateverTheOrderOfTheirRows) {
    using Run = DocumentOrderTest::Run;
    // An assembly of two of A, each built of two of C (50 at 10), and its adjustment: A in, C out.
    const auto assembly = [](Run &r, double made) {
        // One key serves as the assembly's key, its number and the key of its adjustment. That is
        // why later steps can find the assembly's rows with the key of the role "adj".
        const int key = r.newKey();
        // The component quantity is twice what is made: making 2 of A takes 4 of C. It is kept
        // positive here and given its minus sign in the insert.
        const QVariantHash k{{QStringLiteral("K"), key},
                             {QStringLiteral("A"), r.p("A")},
                             {QStringLiteral("C"), r.p("C")},
                             {QStringLiteral("Q"), made},
                             {QStringLiteral("CQ"), 2 * made}};
        r.rows({{QStringLiteral("INSERT INTO I_ASMMAS (ASMKEY, FIN_YR_CODE, ASMNO, ASMDATE, ADJKEY, "
                                "TRAN_STATUS) VALUES (:K, 1, :K, '2026-02-01', :K, 'A')"),
                 k},
                {QStringLiteral("INSERT INTO I_ASMDET (ASMKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, "
                                "COMP_LOCKEY) VALUES (:K, 1, :A, 1, 1, :Q, 1)"),
                 k},
                {QStringLiteral("INSERT INTO I_ASMITEMS (ASMKEY, SLKEY, SUBKEY, PRODKEY, LOCKEY, UNITKEY, "
                                "QUANTITY) VALUES (:K, 1, 1, :A, 1, 1, :Q)"),
                 k},
                {QStringLiteral("INSERT INTO I_ASMITEMS (ASMKEY, SLKEY, SUBKEY, PRODKEY, LOCKEY, UNITKEY, "
                                "QUANTITY) VALUES (:K, 1, 2, :C, 1, 1, -:CQ)"),
                 k}});
        r.write(QStringLiteral("adj"),
                {.code = 41,
                 .key = key,
                 .lines = {{.prod = r.p("A"), .qty = made}, {.prod = r.p("C"), .qty = -2 * made}}});
    };
    const Case asm_{
        "assembly",
        [](Run &r) {
            // A has no opening stock and no cost, so its whole stock comes from the assembly and
            // must be back at 0 once that is cancelled or deleted.
            r.product(QStringLiteral("A"), 0, 0, 3);
            r.product(QStringLiteral("C"));
        },
        {{"posted",
          [&](Run &r) { assembly(r, 2); },
          {{"A.stock", 2},
           {"C.stock", 46},
           {"C.cost", 10},
           {"ac." + Inventory, -40},
           {"ac." + AdjustAc, 40}}},
         {"edited",
          [](Run &r) {
              // Halves the assembly from 2 to 1. The component is changed to -2 both on the
              // adjustment's second line and on the assembly's own item row, and the edit after it
              // sets the product's line to 1. With all of them done, C stands at 48 and inventory
              // at -20; without the component's line C would stay at 46.
              r.pieces({[&](DbTransaction &tr) {
                            DbStatement st(
                                tr, QStringLiteral("UPDATE I_ADJDET SET QUANTITY = -2 WHERE ADJKEY = :K "
                                                   "AND SLKEY = 2"));
                            st.setParam(QStringLiteral("K"), r.key("adj"));
                            st.execute();
                        },
                        [&](DbTransaction &tr) {
                            DbStatement st(
                                tr, QStringLiteral("UPDATE I_ASMITEMS SET QUANTITY = -2 WHERE ASMKEY = "
                                                   ":K AND SUBKEY = 2"));
                            st.setParam(QStringLiteral("K"), r.key("adj"));
                            st.execute();
                        }});
              r.edit(QStringLiteral("adj"), 1);
          },
          {{"A.stock", 1}, {"C.stock", 48}, {"ac." + Inventory, -20}, {"ac." + AdjustAc, 20}}},
         {"cancelled",
          [](Run &r) { r.status(QStringLiteral("adj"), "C"); },
          {{"A.stock", 0}, {"C.stock", 50}, {"ac." + Inventory, 0}}},
         {"active again",
          [](Run &r) { r.status(QStringLiteral("adj"), "A"); },
          {{"A.stock", 1}, {"C.stock", 48}, {"ac." + Inventory, -20}}},
         {"deleted",
          [](Run &r) {
              // Removes the adjustment in the run's way first, then the assembly's rows from the
              // items up to the header. These deletions are the same in every way, and the key can
              // still be looked up because the role outlives its document.
              r.remove(QStringLiteral("adj"));
              r.sql(QStringLiteral("DELETE FROM I_ASMITEMS WHERE ASMKEY = :K"), {{"K", r.key("adj")}});
              r.sql(QStringLiteral("DELETE FROM I_ASMDET WHERE ASMKEY = :K"), {{"K", r.key("adj")}});
              r.sql(QStringLiteral("DELETE FROM I_ASMMAS WHERE ASMKEY = :K"), {{"K", r.key("adj")}});
          },
          {{"A.stock", 0}, {"C.stock", 50}, {"ac." + Inventory, 0}}}}};

    // A receipt of 100 into the cash account from the customer, whose line is an open item and settles 60 of
    // an invoice of 100: its rows are the header, the line and the allocation.
    const auto voucherRows = [](Run &r, double amount) {
        const int key = r.newKey();
        // Registered by hand because these rows do not go through write(). Without the entry
        // counters() would not read the receipt's open item, and "rv.item1" would be missing.
        r.docs[QStringLiteral("rv")] = {3, key};
        const QVariantHash k{{QStringLiteral("K"), key},
                             {QStringLiteral("M"), amount},
                             {QStringLiteral("INV"), r.key(QStringLiteral("inv"))},
                             {QStringLiteral("CASH"), CashAc},
                             {QStringLiteral("PARTY"), Customer}};
        r.rows(
            {{QStringLiteral(
                  "INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, "
                  "AC_CODE, DR_CR, AMOUNT, FC_AMOUNT, DISC_AMOUNT, DISC_FC_AMOUNT, CURRENCY_CODE, "
                  "CONV_RATE, TRAN_STATUS) VALUES (3, :K, 1, :K, '2026-02-01', :CASH, 'D', :M, :M, 0, "
                  "0, 'AED', 1, 'A')"),
              k},
             {QStringLiteral(
                  "INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, DR_CR, AMOUNT, FC_AMOUNT, "
                  "DISC_AMOUNT, DISC_FC_AMOUNT) VALUES (3, :K, 1, :PARTY, 'C', :M, :M, 0, 0)"),
              k},
             {QStringLiteral("INSERT INTO BILLALLO (TRAN_CODE, TRAN_NO, SERIAL_NO, ALLOC_TRAN_CODE, "
                             "ALLOC_TRAN_NO, ALLOC_SERIAL_NO, AC_CODE, APPL_AMOUNT, APPL_FC_AMOUNT, DR_CR, "
                             "CONV_FACTOR) VALUES (3, :K, 1, 1, :INV, 999, :PARTY, 60, 60, 'D', 1)"),
              k}});
    };
    // Changes of the receipt's rows, the header's first (the lines' first when the run writes so).
    const auto voucherChange = [](Run &r, const QStringList &statements) {
        QList<std::function<void(DbTransaction &)>> pieces;
        // Each piece keeps its own copy of the statement, since the loop's variable changes, and a
        // reference to the run. Every statement must have the parameter :K, which is the receipt's
        // key.
        for (const QString &sql : statements)
            pieces << [&r, sql](DbTransaction &tr) {
                DbStatement st(tr, sql);
                st.setParam(QStringLiteral("K"), r.key(QStringLiteral("rv")));
                st.execute();
            };
        // Callers list the header's statement first, so turning the list round gives the
        // lines-first order. A list of one statement runs the same either way, and then the ways
        // differ only in how the receipt was first written.
        if (r.way.order == RowOrder::LinesFirst)
            std::reverse(pieces.begin(), pieces.end());
        r.pieces(pieces);
    };
    const Case voucher{
        "accounts voucher",
        [](Run &r) {
            // The invoice to be settled is inserted as plain ledger rows, without a stock
            // document. Since this belongs to the preparation, its 100 on the customer is not in
            // the movements, and the receipt alone shows as -100.
            const int key = r.newKey();
            r.docs[QStringLiteral("inv")] = {1, key};
            const QVariantHash head{{QStringLiteral("K"), key}, {QStringLiteral("PARTY"), Customer}};
            const QVariantHash line{{QStringLiteral("K"), key}, {QStringLiteral("SALES"), Sales}};
            r.sql(QStringLiteral(
                      "INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, "
                      "AC_CODE, DR_CR, AMOUNT, FC_AMOUNT, DISC_AMOUNT, DISC_FC_AMOUNT, CURRENCY_CODE, "
                      "CONV_RATE, TRAN_STATUS) VALUES (1, :K, 1, :K, '2026-01-20', :PARTY, 'D', 100, "
                      "100, 0, 0, 'AED', 1, 'A')"),
                  head);
            r.sql(QStringLiteral(
                      "INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, DR_CR, AMOUNT, "
                      "FC_AMOUNT, DISC_AMOUNT, DISC_FC_AMOUNT) VALUES (1, :K, 1, :SALES, 'C', 100, 100, "
                      "0, 0)"),
                  line);
        },
        {{"written",
          [&](Run &r) { voucherRows(r, 100); },
          {{"ac." + CashAc, 100},
           {"ac." + Customer, -100},
           {"rv.item1", 40},
           {"rv.item1.fc", 40},
           {"inv.item999", 40},
           {"inv.item999.fc", 40}}},
         {"edited",
          [&](Run &r) {
              // The header and the line carry the same amount and are both lowered to 80. The
              // allocation of 60 is left as it is, so the receipt's item falls to 20 while the
              // invoice's stays at 40.
              voucherChange(
                  r, {QStringLiteral("UPDATE TRANHEAD SET AMOUNT = 80, FC_AMOUNT = 80 WHERE TRAN_CODE = "
                                     "3 AND TRAN_NO = :K"),
                      QStringLiteral("UPDATE TRANDET SET AMOUNT = 80, FC_AMOUNT = 80 WHERE TRAN_CODE = 3 "
                                     "AND TRAN_NO = :K")});
          },
          {{"ac." + CashAc, 80}, {"ac." + Customer, -80}, {"rv.item1", 20}, {"inv.item999", 40}}},
         // A cancelled voucher keeps its open item, and its allocation no longer counts.
         {"cancelled",
          [&](Run &r) {
              // Changes nothing but the header's status, so the effect on balances and both open
              // items has to follow from that. The receipt's item returns to its full 80 and the
              // invoice's to 100.
              voucherChange(
                  r, {QStringLiteral(
                         "UPDATE TRANHEAD SET TRAN_STATUS = 'C' WHERE TRAN_CODE = 3 AND TRAN_NO = :K")});
          },
          {{"ac." + CashAc, 0}, {"ac." + Customer, 0}, {"rv.item1", 80}, {"inv.item999", 100}}},
         {"active again",
          [&](Run &r) {
              voucherChange(
                  r, {QStringLiteral(
                         "UPDATE TRANHEAD SET TRAN_STATUS = 'A' WHERE TRAN_CODE = 3 AND TRAN_NO = :K")});
          },
          {{"ac." + CashAc, 80}, {"ac." + Customer, -80}, {"rv.item1", 20}, {"inv.item999", 40}}},
         {"deleted",
          [&](Run &r) {
              QStringList rows{QStringLiteral("DELETE FROM TRANHEAD WHERE TRAN_CODE = 3 AND TRAN_NO = :K")};
              // Header first, no statement deletes the line: it is expected to go with its header.
              // Lines first, it is deleted explicitly, and after the reversal the order is
              // allocation, line, header. In both ways the invoice must be fully open again at
              // 100.
              if (r.way.order == RowOrder::LinesFirst)
                  rows << QStringLiteral("DELETE FROM TRANDET WHERE TRAN_CODE = 3 AND TRAN_NO = :K");
              rows << QStringLiteral("DELETE FROM BILLALLO WHERE TRAN_CODE = 3 AND TRAN_NO = :K");
              voucherChange(r, rows);
          },
          {{"ac." + CashAc, 0}, {"ac." + Customer, 0}, {"inv.item999", 100}}}}};
    // Both cases must run inside this test, because their steps refer to the helper functions
    // above by reference.
    for (const Case &k : {asm_, voucher}) runCase(k);
}
