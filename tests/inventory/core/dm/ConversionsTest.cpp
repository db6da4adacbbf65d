// The copies of one document into the next, as a table of cases on a real company database: the kind of
// source, what later documents already took from its line, the line's unit, a second copy into the same
// target, and the target line each gives (quantity in the line's unit, its base quantity, its link).
#include "IvModuleFixture.h"

#include "inventory/core/IvSalesDocs.h"

#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/IvOrderDocs.h"
#include "inventory/core/IvPurchaseDocs.h"
#include "shell/core/DataHelpers.h"

using namespace stock;

namespace {

// Where a copy comes from and goes to.
enum class Copy {
    QuoToDo,
    QuoToInv,
    QuoToSo,
    QuoToPo,
    DoToDoRet,
    DoToInv,
    PoToPch,
    PoToGrv,
    GrvToPch,
    GrvToGrvRet,
    PchToPr
};

struct Case {
    const char *name;
    Copy copy;
    int sourceCode;  // the source document's code
    double qty;      // the source line, in its unit
    int unit;        //
    bool tick = true;
    int twice = 1;                  // copies into the same target
    int lines = 1;                  // target lines expected
    double copied = 0;              // the quantity of the (first) target line
    const char *linkKey = nullptr;  // the link column that names the source, if any
};

class ConversionsTest : public IvModuleTest {
protected:
    int prod = 0;

    void SetUp() override {
        IvModuleTest::SetUp();
        if (HasFatalFailure())
            return;
        prod = addProduct(QStringLiteral("A"), 0, 2);
        opening(prod, Loc1, 500, 2);
    }

    int source(int code, double qty, int unit) {
        Doc d{code, 0, QDate(2026, 1, 10), {Line{prod, qty, 5, Loc1, unit}}};
        if (code == 35 || code == 36 || code == 2)
            d.acCode = Supplier;
        return post(d);
    }

    // Posts a document of the code that takes the quantity of line 1 of the source through the link.
    void takeFrom(int code, int src, double qty, int Line::*key, int Line::*line) {
        Line l{prod, qty, 5, Loc1, Pcs};
        l.*key = src;
        l.*line = 1;
        Doc d{code, 0, QDate(2026, 1, 15), {l}};
        if (code == 2 || code == 36 || code == 37)
            d.acCode = Supplier;
        post(d);
    }

    // Runs the copy into a new target; returns the target's family.
    TIvFamily &run(const Case &c, int src) {
        TI_DataModule &m = iv();
        TI_LkpDataModule &l = lk();
        TIvFamily *target = nullptr;
        const auto start = [&](TIvFamily &fam, int code, const QString &party) -> TIvFamily * {
            m.Shared().NewDocument(fam, code);
            if (!party.isEmpty())
                f(fam.master(), "AC_CODE").SetAsString(party);
            return &fam;
        };
        TIvFamily *&lines = target;
        switch (c.copy) {
            case Copy::QuoToDo:
            case Copy::QuoToInv:
            case Copy::QuoToSo:
            case Copy::QuoToPo: {
                const char *tick = c.sourceCode == 30 ? "INVOICED" : "SALESORDER";
                pick(l.cdsQUOForDOMas, l.cdsQUOForDODet, "QUOTEKEY", src, tick, c.tick);
                if (c.copy == Copy::QuoToDo)
                    lines = start(m.OrderDocs().famDo, 32, Customer);
                else if (c.copy == Copy::QuoToInv)
                    lines = start(m.SalesDocs().famInv, 1, Customer);
                else if (c.copy == Copy::QuoToSo)
                    lines = start(m.OrderDocs().famQuote, 31, Customer);
                else
                    lines = start(m.PurchaseDocs().famPo, 35, Supplier);
                for (int i = 0; i < c.twice; ++i) {
                    if (c.copy == Copy::QuoToDo)
                        m.InsertFromQUOtoDO(true, Loc1);
                    else if (c.copy == Copy::QuoToInv)
                        m.InsertFromQUOtoINV(true, Loc1);
                    else if (c.copy == Copy::QuoToSo)
                        m.InsertFromQUOtoSO(true);
                    else
                        m.InsertFromQUOtoPO(true, Loc1);
                }
                break;
            }
            case Copy::DoToDoRet:
            case Copy::DoToInv:
                pick(l.cdsDOForINVMas, l.cdsDOForINVDet, "DOKEY", src, "INVOICED", c.tick);
                lines = c.copy == Copy::DoToDoRet ? start(m.OrderDocs().famDORet, 33, QString())
                                                  : start(m.SalesDocs().famInv, 1, QString());
                for (int i = 0; i < c.twice; ++i)
                    c.copy == Copy::DoToDoRet ? m.InsertFromDOtoDOR() : m.InsertFromDOtoINV(true);
                break;
            case Copy::PoToPch:
            case Copy::PoToGrv:
                pick(l.cdsPOForPCHMas, l.cdsPOForPCHDet, "POKEY", src, "PURCHASED", c.tick);
                lines = c.copy == Copy::PoToPch ? start(m.PurchaseDocs().famPch, 2, QString())
                                                : start(m.PurchaseDocs().famGRV, 36, QString());
                for (int i = 0; i < c.twice; ++i)
                    c.copy == Copy::PoToPch ? m.InsertFromPOtoPCH() : m.InsertFromPOtoGRV();
                break;
            case Copy::GrvToPch:
            case Copy::GrvToGrvRet:
                pick(l.cdsGRVforPCHMas, l.cdsGRVforPCHDet, "GRVKEY", src, "purchased", c.tick);
                lines = c.copy == Copy::GrvToPch ? start(m.PurchaseDocs().famPch, 2, QString())
                                                 : start(m.PurchaseDocs().famGRVRet, 37, QString());
                for (int i = 0; i < c.twice; ++i)
                    c.copy == Copy::GrvToPch ? m.InsertFromGRVtoPCH() : m.InsertFromGRVtoGRVRet();
                break;
            case Copy::PchToPr:
                pick(l.cdsPchForPRMas, l.cdsPchForPRDet, "PCHKEY", src, "RETURNED", c.tick);
                lines = start(m.PurchaseDocs().famPR, 10, QString());
                for (int i = 0; i < c.twice; ++i) m.InsertFromPCHtoPR();
                break;
        }
        return *target;
    }
};

}  // namespace

TEST_F(ConversionsTest, EachCopyTakesWhatIsOpenOnTheSourceLineOnce) {
    // Each case posts its source (line 1 of `prod`) and what already took from it, runs the copy, and
    // reads the target's lines.
    struct Taken {
        int code;
        double qty;
        int unit;
        int Line::*key;
        int Line::*line;
    };
    struct Row {
        Case c;
        QList<Taken> before;
    };
    const QList<Row> rows = {
        {{"sales order into delivery order: what the earlier delivery left", Copy::QuoToDo, 31, 10, Pcs, true,
          1, 1, 6, "QUOTEKEY"},
         {{32, 4, Pcs, &Line::soKey, &Line::soLine}}},
        {{"sales order into invoice: in its own unit, the issued dozen off", Copy::QuoToInv, 31, 2, Dozen,
          true, 1, 1, 1, "QUOTEKEY"},
         {{32, 12, Pcs, &Line::soKey, &Line::soLine}}},
        {{"sales order into sales order: the whole line, linked back", Copy::QuoToSo, 31, 10, Pcs, true, 1, 1,
          10, "SOQUOTEKEY"},
         {{32, 4, Pcs, &Line::soKey, &Line::soLine}}},
        {{"quotation into delivery order: the full quantity, no link", Copy::QuoToDo, 30, 10, Pcs, true, 1, 1,
          10, nullptr},
         {}},
        {{"a line not ticked is not copied", Copy::QuoToInv, 31, 5, Pcs, false, 1, 0, 0, nullptr}, {}},
        {{"a second copy into the same delivery order adds nothing", Copy::QuoToDo, 31, 5, Pcs, true, 2, 1, 5,
          "QUOTEKEY"},
         {}},
        {{"a second copy into the same purchase order adds the line again", Copy::QuoToPo, 31, 5, Pcs, true,
          2, 2, 5, nullptr},
         {}},
        {{"delivery order into return: less invoiced and returned", Copy::DoToDoRet, 32, 10, Pcs, true, 1, 1,
          5, "DOKEY"},
         {{1, 3, Pcs, &Line::doKey, &Line::doLine}, {33, 2, Pcs, &Line::doKey, &Line::doLine}}},
        {{"delivery order into invoice: a dozen invoiced in pieces off", Copy::DoToInv, 32, 2, Dozen, true, 1,
          1, 1, "DOKEY"},
         {{1, 12, Pcs, &Line::doKey, &Line::doLine}}},
        {{"purchase order into purchase: less the goods received", Copy::PoToPch, 35, 10, Pcs, true, 1, 1, 6,
          "POKEY"},
         {{36, 4, Pcs, &Line::poKey, &Line::poLine}}},
        {{"purchase order received and bought in full: nothing open", Copy::PoToGrv, 35, 10, Pcs, true, 1, 0,
          0, nullptr},
         {{36, 4, Pcs, &Line::poKey, &Line::poLine}, {2, 6, Pcs, &Line::poKey, &Line::poLine}}},
        {{"goods received into purchase: less returned and bought", Copy::GrvToPch, 36, 10, Pcs, true, 1, 1,
          2, "GRVKEY"},
         {{37, 3, Pcs, &Line::grvKey, &Line::grvLine}, {2, 5, Pcs, &Line::grvKey, &Line::grvLine}}},
        {{"goods received into goods return: the same open part", Copy::GrvToGrvRet, 36, 10, Pcs, true, 1, 1,
          2, "GRVKEY"},
         {{37, 3, Pcs, &Line::grvKey, &Line::grvLine}, {2, 5, Pcs, &Line::grvKey, &Line::grvLine}}},
        {{"purchase into purchase return: one to start with", Copy::PchToPr, 2, 4, Dozen, true, 1, 1, 1,
          "PCHKEY"},
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.c.name);
        const int src = source(row.c.sourceCode, row.c.qty, row.c.unit);
        for (const Taken &t : row.before) {
            Line l{prod, t.qty, 5, Loc1, t.unit};
            l.*(t.key) = src;
            if (t.line)
                l.*(t.line) = 1;
            Doc d{t.code, 0, QDate(2026, 1, 15), {l}};
            if (t.code == 2 || t.code == 36 || t.code == 37)
                d.acCode = Supplier;
            post(d);
        }
        TIvFamily &target = run(row.c, src);
        DataSet &lines = target.lines();
        EXPECT_EQ(lines.RecordCount(), row.c.lines);
        if (lines.RecordCount() > 0) {
            lines.First();
            EXPECT_DOUBLE_EQ(n(lines, "QUANTITY"), row.c.copied);
            EXPECT_EQ(f(lines, "UNITKEY").AsInteger(), row.c.unit);
            if (Field *base = lines.FindField(QStringLiteral("LQUANTITY"))) {
                EXPECT_DOUBLE_EQ(base->AsFloat(), row.c.copied * (row.c.unit == Dozen ? 12 : 1));
            }
            if (row.c.linkKey) {
                EXPECT_EQ(f(lines, row.c.linkKey).AsInteger(), src);
            }
        }
        iv().Shared().CloseDocument(target);
    }
}

TEST_F(ConversionsTest, APartlyOpenOrderLineTakesItsPartOfTheDiscount) {
    // An order line of 9 with a discount of 10, 3 received: the 6 open carry 10 less the 3.33 of the three,
    // so the receipts of the whole line add up to the order line's discount.
    for (Copy copy : {Copy::PoToPch, Copy::PoToGrv}) {
        SCOPED_TRACE(copy == Copy::PoToPch ? "into a purchase" : "into goods received");
        Doc order{35, 0, QDate(2026, 1, 10), {Line{prod, 9, 5, Loc1, Pcs}}};
        order.acCode = Supplier;
        const int src = post(order);
        exec(QStringLiteral("UPDATE I_PODET SET DISC_AMOUNT = 10 WHERE POKEY = :K"),
             {{QStringLiteral("K"), src}});
        takeFrom(36, src, 3, &Line::poKey, &Line::poLine);
        TIvFamily &target = run(Case{"", copy, 35, 9, Pcs}, src);
        DataSet &lines = target.lines();
        ASSERT_EQ(lines.RecordCount(), 1);
        lines.First();
        EXPECT_DOUBLE_EQ(n(lines, "QUANTITY"), 6);
        EXPECT_DOUBLE_EQ(n(lines, "DISC_AMOUNT"), 6.67);
        iv().Shared().CloseDocument(target);
    }
}

TEST_F(ConversionsTest, AnInvoiceGeneratedFromAPartDeliveredOrderTakesItsDiscountPercentage) {
    // An order of 10 at 5 with 10 % off (5 of 50), 4 of them delivered: the invoice of the other 6 is
    // 30 less 3, not less the order's whole 5.
    Doc so{31, 0, QDate(2026, 1, 10), {Line{prod, 10, 5, Loc1, Pcs}}};
    const int order = post(so);
    exec(QStringLiteral("UPDATE I_QUOTEMAS SET DISC_PER = 10, DISC_AMOUNT = 5 WHERE QUOTEKEY = :K"),
         {{QStringLiteral("K"), order}});
    takeFrom(32, order, 4, &Line::soKey, &Line::soLine);
    TI_DataModule &m = iv();
    m.Shared().OpenDocument(m.OrderDocs().famQuote, order);
    m.GenerateInvoiceFromSO(order);
    DataSet &h = m.SalesDocs().cdsInvMas;
    ASSERT_EQ(m.SalesDocs().cdsInvDet.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(n(m.SalesDocs().cdsInvDet, "QUANTITY"), 6);
    EXPECT_DOUBLE_EQ(n(h, "AMOUNT"), 30);
    EXPECT_DOUBLE_EQ(n(h, "DISC_PER"), 10);
    EXPECT_DOUBLE_EQ(n(h, "DISC_AMOUNT"), 3);
    m.Shared().CloseDocument(m.SalesDocs().famInv);
    m.Shared().CloseDocument(m.OrderDocs().famQuote);
}

TEST_F(ConversionsTest, AnInvoiceGeneratedFromAnOrderTakesItsLinesDiscounts) {
    // The order: 10 at 5 less 6, of which 4 were delivered, and 3 at 10. The invoice takes the 6 open of the
    // first line with the 3.6 that go with them, and the second line whole.
    Doc so{31, 0, QDate(2026, 1, 10), {Line{prod, 10, 5}, Line{prod, 3, 10}}};
    const int order = post(so);
    exec(QStringLiteral("UPDATE I_QUOTEDET SET DISC_AMOUNT = 6 WHERE QUOTEKEY = :K AND SLKEY = 1"),
         {{QStringLiteral("K"), order}});
    takeFrom(32, order, 4, &Line::soKey, &Line::soLine);
    TI_DataModule &m = iv();
    m.Shared().OpenDocument(m.OrderDocs().famQuote, order);
    m.GenerateInvoiceFromSO(order);
    DataSet &l = m.SalesDocs().cdsInvDet;
    ASSERT_EQ(l.RecordCount(), 2);
    l.First();
    EXPECT_DOUBLE_EQ(n(l, "QUANTITY"), 6);
    EXPECT_DOUBLE_EQ(n(l, "DISC_AMOUNT"), 3.6);
    l.Next();
    EXPECT_DOUBLE_EQ(n(l, "DISC_AMOUNT"), 0);
    EXPECT_DOUBLE_EQ(n(m.SalesDocs().cdsInvMas, "AMOUNT"), 56.4);
    m.Shared().CloseDocument(m.SalesDocs().famInv);
    m.Shared().CloseDocument(m.OrderDocs().famQuote);
}

// Copied without the source's price, a line is priced from the target's price list as a line of its own
// is: the dozen at twelve pieces, in the target's currency.
TEST_F(ConversionsTest, ALineCopiedWithoutItsPriceIsPricedInItsUnitAndCurrency) {
    setPrice(prod, 1, 5);
    const int order = source(31, 2, Dozen);
    for (const auto &[target, code] :
         std::vector<std::pair<TIvFamily *, int>>{{&iv().OrderDocs().famDo, 32},
                                                  {&iv().SalesDocs().famInv, 1},
                                                  {&iv().OrderDocs().famQuote, 31}}) {
        SCOPED_TRACE(code);
        pick(lk().cdsQUOForDOMas, lk().cdsQUOForDODet, "QUOTEKEY", order, "SALESORDER");
        iv().Shared().NewDocument(*target, code);
        DataSet &h = target->master();
        f(h, "AC_CODE").SetAsString(Customer);
        f(h, "PTYPEKEY").SetAsInteger(1);
        f(h, "CONV_RATE").SetAsFloat(4);
        if (code == 32)
            iv().InsertFromQUOtoDO(false, Loc1);
        else if (code == 1)
            iv().InsertFromQUOtoINV(false, Loc1);
        else
            iv().InsertFromQUOtoSO(false);
        DataSet &lines = target->lines();
        ASSERT_EQ(lines.RecordCount(), 1);
        lines.First();
        EXPECT_EQ(f(lines, "UNITKEY").AsInteger(), Dozen);
        EXPECT_DOUBLE_EQ(n(lines, "PRICE"), 60 / n(h, "CONV_RATE"));
        iv().Shared().CloseDocument(*target);
    }
}
