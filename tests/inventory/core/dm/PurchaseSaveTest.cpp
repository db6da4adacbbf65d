// The saves of the purchase side through the data module: the purchase's checks in one message, landed
// cost and its ledger lines, cancellations refused while a later document uses the document, a failed save
// of every kind leaving nothing behind, the stock check of goods received, and the consignment costing's
// voucher and spreading.
#include "IvModuleFixture.h"

#include "inventory/core/IvPurchaseDocs.h"
#include "inventory/core/IvRules.h"
#include "platform/db/Database.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

using namespace stock;

namespace {

class PurchaseSaveTest : public IvModuleTest {
protected:
    DataSet &h() { return iv().PurchaseDocs().cdsPchMas; }
    DataSet &l() { return iv().PurchaseDocs().cdsPchDet; }
    void newPurchase(const QString &invNo = QStringLiteral("S-1")) {
        iv().PurchaseDocs().NewPurchaseSide(iv().PurchaseDocs().famPch, 2);
        f(h(), "AC_CODE").SetAsString(Supplier);
        f(h(), "INVNO").SetAsString(invNo);
    }
    double count(const char *table) {
        return num(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
    }
    double counter(int code) {
        return num(QStringLiteral(
                       "SELECT COALESCE(MAX(VR_NO), 0) FROM TRANNO WHERE TRAN_CODE = :C AND FIN_YR_CODE = 1"),
                   {{QStringLiteral("C"), code}});
    }
    double onOrder(int prod) {
        return num(QStringLiteral("SELECT COALESCE(ONORDER_QTY, 0) FROM I_PRODUCT WHERE PRODKEY = :P"),
                   {{QStringLiteral("P"), prod}});
    }
    bool transferred(int poKey) {
        return num(QStringLiteral("SELECT IIF(TRANSFERRED = 'Y', 1, 0) FROM I_POMAS WHERE POKEY = :K"),
                   {{QStringLiteral("K"), poKey}}) == 1;
    }
};

}  // namespace

// Every failing check of a purchase is in one message, in the order the screen lists them; nothing is
// written.
TEST_F(PurchaseSaveTest, ThePurchaseChecksAreShownTogether) {
    const int a = addProduct(QStringLiteral("A"));
    struct Case {
        const char *what;
        std::function<void()> spoil;
        QString text;
    };
    const Case cases[] = {
        {"no invoice number and no currency",
         [&] {
             f(h(), "INVNO").Clear();
             ivrules::putQuiet(h(), "CURRENCY_CODE", QVariant());
         },
         QStringLiteral("Purchase Invoice no cannot be empty.\rCurrency cannot be empty.\r")},
        {"rate 0", [&] { ivrules::putQuiet(h(), "CONV_RATE", 0.0); },
         QStringLiteral("Invalid currency rate.\r")},
        {"no supplier", [&] { ivrules::putQuiet(h(), "AC_CODE", QVariant()); },
         QStringLiteral("A/c Code cannot be empty.\r")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        newPurchase();
        line(l(), a, 1, 10);
        c.spoil();
        EXPECT_EQ(errorOf([&] { iv().PurchaseDocs().SavePurchase(); }), c.text);
        EXPECT_EQ(count("I_PCHMAS"), 0);
        h().Cancel();
        h().CancelUpdates();
    }
}

// A new purchase order ships to the company: name, address, telephones and fax of the company row, each
// cut to its ship-to field, and saved with the order; its type follows the edition.
TEST_F(PurchaseSaveTest, ANewOrderShipsToTheCompany) {
    TI_DataModule &m = iv();
    const QString longName = QStringLiteral("Gulf Trading and Contracting Company W.L.L. Head Office");
    {
        DbTransaction tr(db);
        addCompany(tr, QStringLiteral("GT"), longName);
        tr.commit();
    }
    exec(QStringLiteral(
        "UPDATE COMPANY SET ADDRESS1 = 'Building 12', ADDRESS2 = 'Road 3401', ADDRESS3 = NULL, "
        "TELEPHONE1 = '17001001', TELEPHONE2 = '17001002', FACSIMILE = '17001009'"));
    const int a = addProduct(QStringLiteral("A"));
    const QString edition = CurrentProgCode;
    for (const auto &[prog, type] : {std::pair{"MOLVOI", 0}, std::pair{"MOLVOA", 1}}) {
        SCOPED_TRACE(prog);
        CurrentProgCode = QLatin1String(prog);
        m.PurchaseDocs().NewPurchaseSide(m.PurchaseDocs().famPo, 35);
        DataSet &h = m.PurchaseDocs().cdsPoMas;
        EXPECT_EQ(f(h, "SHIPTONAME").AsString(), longName.left(45));
        EXPECT_EQ(f(h, "SHIPTOADDR1").AsString(), QStringLiteral("Building 12"));
        EXPECT_EQ(f(h, "SHIPTOADDR2").AsString(), QStringLiteral("Road 3401"));
        EXPECT_TRUE(f(h, "SHIPTOADDR3").IsNull());
        EXPECT_EQ(f(h, "SHIPTOTEL1").AsString(), QStringLiteral("17001001"));
        EXPECT_EQ(f(h, "SHIPTOTEL2").AsString(), QStringLiteral("17001002"));
        EXPECT_EQ(f(h, "SHIPTOFAX").AsString(), QStringLiteral("17001009"));
        EXPECT_EQ(f(h, "TRAN_TYPE").AsInteger(), type);
        f(h, "AC_CODE").SetAsString(Supplier);
        line(m.PurchaseDocs().cdsPoDet, a, 1, 10);
        const TIvSaveResult po = m.PurchaseDocs().SavePurchaseOrder();
        ASSERT_TRUE(po.saved()) << po.message.toStdString();
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT SHIPTONAME || '|' || SHIPTOFAX FROM I_POMAS WHERE POKEY = :K"),
                   {{QStringLiteral("K"), po.key}})
                .toString(),
            longName.left(45) + QStringLiteral("|17001009"));
    }
    CurrentProgCode = edition;
}

// Charges spread over the goods by the cost factor: the stock is valued at landed cost, the supplier is
// owed the goods and what he billed of the charges, and a charge paid to someone else is credited to its
// own account or taken off the goods' debit, as the settings say. A cash purchase owes the cash account.
TEST_F(PurchaseSaveTest, ALandedPurchaseValuesItsStockAndPostsItsCharges) {
    const QString freight = QStringLiteral("51020001"), duty = QStringLiteral("51020002");
    const QString cash = scalar(QStringLiteral("SELECT FIRST 1 CAC_CODE FROM I_SETTINGS")).toString();
    struct Case {
        int ivPosting;
        bool credit;
        double goodsDebit;  // on the product's inventory (1) or purchase (0) account
        double dutyCredit;
    };
    for (const Case &c : {Case{1, true, 1100, -50}, Case{0, true, 1050, 0}, Case{1, false, 1100, -50}}) {
        SCOPED_TRACE(QStringLiteral("posting %1, credit %2").arg(c.ivPosting).arg(c.credit).toStdString());
        setting(QStringLiteral("IV_AC_POSTING"), c.ivPosting);
        const int a = addProduct(QStringLiteral("L%1").arg(nextKey_));
        newPurchase(QStringLiteral("S-%1").arg(nextKey_));
        if (!c.credit)
            f(h(), "CREDIT").SetAsString(QStringLiteral("N"));
        line(l(), a, 8, 100);
        line(l(), a, 2, 100);
        charge(1, 50, true);   // freight billed by the supplier
        charge(2, 50, false);  // duty paid to customs
        EXPECT_NEAR(n(h(), "COSTFACTOR"), 1.1, 1e-12);
        EXPECT_DOUBLE_EQ(n(h(), "TOTCHARGEBC"), 100);
        EXPECT_DOUBLE_EQ(n(h(), "ACCAMOUNT"), 1050);
        l().First();
        EXPECT_DOUBLE_EQ(n(l(), "curcost"), 110);
        const TIvSaveResult r = iv().PurchaseDocs().SavePurchase();
        ASSERT_TRUE(r.saved()) << r.message.toStdString();
        // One movement of ten pieces at the landed cost.
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_TRANSPROD WHERE TRAN_CODE = 2 AND TRAN_NO = :K"),
                      {{QStringLiteral("K"), r.key}}),
                  1);
        EXPECT_DOUBLE_EQ(stockAt(a, Loc1), 10);
        EXPECT_NEAR(avgCost(a), 110, 1e-9);
        const QVariantHash voucher{{QStringLiteral("N"), r.number}};
        const QString where =
            QStringLiteral(" FROM TRANHEAD WHERE TRAN_CODE = 2 AND VOUCHER_NO = :N AND FIN_YR_CODE = 1");
        EXPECT_EQ(scalar(QStringLiteral("SELECT AC_CODE") + where, voucher).toString(),
                  c.credit ? Supplier : cash);
        EXPECT_EQ(scalar(QStringLiteral("SELECT DR_CR") + where, voucher).toString(), QStringLiteral("C"));
        EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT AMOUNT") + where, voucher).toDouble(), 1050);
        EXPECT_DOUBLE_EQ(voucherLines(2, r.number, c.ivPosting == 1 ? Inventory : Cogs), c.goodsDebit);
        EXPECT_DOUBLE_EQ(voucherLines(2, r.number, duty), c.dutyCredit);
        EXPECT_DOUBLE_EQ(voucherLines(2, r.number, freight), 0);
    }
}

// An order received through goods received and a purchase: what is on order falls and the order becomes
// transferred; cancellations are refused while a later document uses the document and give back what
// they took once they go through.
TEST_F(PurchaseSaveTest, CancellationsFollowTheDocumentsDrawnFromEachOther) {
    TI_DataModule &m = iv();
    const int a = addProduct(QStringLiteral("A"), 0, 2);
    opening(a, Loc1, 10, 2);
    m.PurchaseDocs().NewPurchaseSide(m.PurchaseDocs().famPo, 35);
    f(m.PurchaseDocs().cdsPoMas, "AC_CODE").SetAsString(Supplier);
    line(m.PurchaseDocs().cdsPoDet, a, 2, 24, Dozen);
    const TIvSaveResult po = m.PurchaseDocs().SavePurchaseOrder();
    ASSERT_TRUE(po.saved()) << po.message.toStdString();
    EXPECT_DOUBLE_EQ(onOrder(a), 24);

    m.PurchaseDocs().NewPurchaseSide(m.PurchaseDocs().famGRV, 36);
    pick(lk().cdsPOForPCHMas, lk().cdsPOForPCHDet, "POKEY", po.key, "PURCHASED");
    m.InsertFromPOtoGRV();
    m.PurchaseDocs().cdsGRVDet.First();
    m.PurchaseDocs().cdsGRVDet.Edit();
    f(m.PurchaseDocs().cdsGRVDet, "QUANTITY").SetAsFloat(1);
    m.PurchaseDocs().cdsGRVDet.Post();
    const TIvSaveResult grv = m.PurchaseDocs().SaveGRV();
    ASSERT_TRUE(grv.saved()) << grv.message.toStdString();
    EXPECT_DOUBLE_EQ(onOrder(a), 12);
    EXPECT_TRUE(m.PurchaseDocs().IsOrderPurchased(po.key));

    newPurchase();
    pick(lk().cdsPOForPCHMas, lk().cdsPOForPCHDet, "POKEY", po.key, "PURCHASED");
    m.InsertFromPOtoPCH();
    const TIvSaveResult pch = m.PurchaseDocs().SavePurchase();
    ASSERT_TRUE(pch.saved()) << pch.message.toStdString();
    EXPECT_DOUBLE_EQ(onOrder(a), 0);
    EXPECT_TRUE(transferred(po.key));

    // The order is used: no cancellation, no question asked.
    m.Shared().OpenDocument(m.PurchaseDocs().famPo, po.key);
    shown.clear();
    EXPECT_EQ(errorOf([&] { m.PurchaseDocs().CancelPurchaseOrder(); }).left(39),
              QStringLiteral("Transaction details found in Purchase: "));
    EXPECT_TRUE(shown.isEmpty());

    // A return of the purchase holds it; cancelled, it lets the purchase go.
    m.PurchaseDocs().NewPurchaseSide(m.PurchaseDocs().famPR, 10);
    pick(lk().cdsPchForPRMas, lk().cdsPchForPRDet, "PCHKEY", pch.key, "RETURNED");
    m.InsertFromPCHtoPR();
    const TIvSaveResult pr = m.PurchaseDocs().SavePurchaseReturn();
    ASSERT_TRUE(pr.saved()) << pr.message.toStdString();
    EXPECT_DOUBLE_EQ(stockOf(a), 22);
    m.Shared().OpenDocument(m.PurchaseDocs().famPch, pch.key);
    EXPECT_EQ(errorOf([&] { m.PurchaseDocs().CancelPurchase(); }).left(46),
              QStringLiteral("Transaction details found in Purchase Return: "));
    EXPECT_EQ(m.PurchaseDocs().famPch.master().FieldByName(QStringLiteral("TRAN_STATUS")).AsString(),
              QStringLiteral("A"));
    m.Shared().OpenDocument(m.PurchaseDocs().famPR, pr.key);
    ASSERT_TRUE(m.PurchaseDocs().CancelPurchaseReturn().saved());
    EXPECT_DOUBLE_EQ(stockOf(a), 34);
    m.Shared().OpenDocument(m.PurchaseDocs().famPch, pch.key);
    const TIvSaveResult cancelled = m.PurchaseDocs().CancelPurchase();
    ASSERT_TRUE(cancelled.saved()) << cancelled.message.toStdString();
    EXPECT_EQ(f(h(), "TRAN_STATUS").AsString(), QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(stockOf(a), 22);
    EXPECT_DOUBLE_EQ(onOrder(a), 12);
    EXPECT_FALSE(transferred(po.key));
    EXPECT_EQ(
        num(QStringLiteral("SELECT COUNT(*) FROM TRANSLOG WHERE TRAN_CODE = 2 AND TRAN_TYPE = 'Cancel'")), 1);

    // The goods received go back too: the whole order is open again.
    m.Shared().OpenDocument(m.PurchaseDocs().famGRV, grv.key);
    ASSERT_TRUE(m.PurchaseDocs().CancelGRV().saved());
    EXPECT_DOUBLE_EQ(stockOf(a), 10);
    EXPECT_DOUBLE_EQ(onOrder(a), 24);
    EXPECT_FALSE(m.PurchaseDocs().IsOrderPurchased(po.key));
    m.Shared().OpenDocument(m.PurchaseDocs().famPo, po.key);
    ASSERT_TRUE(m.PurchaseDocs().CancelPurchaseOrder().saved());
    EXPECT_DOUBLE_EQ(onOrder(a), 0);
}

// Whatever statement of the save the database refuses, nothing of any kind's document stays: no row,
// number or log entry; the entry is as the user left it and saves once the database takes it.
TEST_F(PurchaseSaveTest, AFailedSaveOfAnyKindLeavesNothing) {
    TI_DataModule &m = iv();
    const int a = addProduct(QStringLiteral("A"), 0, 2);
    opening(a, Loc1, 50, 2);
    struct Kind {
        const char *what;
        TIvFamily &family;
        int code;
        const char *table;
        const char *lines;
        std::function<TIvSaveResult()> save;
    };
    const Kind kinds[] = {
        {"order", m.PurchaseDocs().famPo, 35, "I_POMAS", "INSERT INTO I_PODET",
         [&] { return m.PurchaseDocs().SavePurchaseOrder(); }},
        {"goods received", m.PurchaseDocs().famGRV, 36, "I_GRVMAS", "INSERT INTO I_GRVDET",
         [&] { return m.PurchaseDocs().SaveGRV(); }},
        {"purchase", m.PurchaseDocs().famPch, 2, "I_PCHMAS", "INSERT INTO I_PCHDET",
         [&] { return m.PurchaseDocs().SavePurchase(); }},
        {"purchase return", m.PurchaseDocs().famPR, 10, "I_PRMAS", "INSERT INTO I_PRDET",
         [&] { return m.PurchaseDocs().SavePurchaseReturn(); }},
    };
    for (const Kind &k : kinds)
        for (const char *failing : {"UPDATETRANSLOG", "PROC_CLAIM_VOUCHER_NO", k.lines}) {
            SCOPED_TRACE(std::string(k.what) + " / " + failing);
            const double rows = count(k.table), number = counter(k.code);
            m.PurchaseDocs().NewPurchaseSide(k.family, k.code);
            f(k.family.master(), "AC_CODE").SetAsString(Supplier);
            if (k.code == 2)
                f(h(), "INVNO").SetAsString(QStringLiteral("F-%1").arg(nextKey_++));
            line(k.family.lines(), a, 2, 10);
            DbFaults::failNextExecuteOf(QLatin1String(failing), 10, QStringLiteral("refused by the test"));
            shown.clear();
            const TIvSaveResult r = k.save();
            DbFaults::clear();
            EXPECT_FALSE(r.saved());
            EXPECT_FALSE(shown.isEmpty());
            EXPECT_EQ(count(k.table), rows);
            EXPECT_EQ(counter(k.code), number);
            EXPECT_EQ(k.family.master().GetUpdateStatus(), UpdateStatus::Inserted);
            EXPECT_EQ(k.family.lines().RecordCount(), 1);
            const TIvSaveResult again = k.save();
            ASSERT_TRUE(again.saved()) << again.message.toStdString();
            EXPECT_EQ(again.number, number + 1);
        }
    EXPECT_DOUBLE_EQ(stockOf(a), 50 + 3 * 2 + 3 * 2 - 3 * 2);
}

// A changed line of saved goods received is checked against what is left at its location once the change
// is made: received 10, 8 of them sold, a price corrected or the quantity cut to what went out saves, a cut
// below it is refused (unless negative stock is allowed); new lines are not checked.
TEST_F(PurchaseSaveTest, ChangedGoodsReceivedLinesAreCheckedAgainstTheLocationStock) {
    TI_DataModule &m = iv();
    setting(QStringLiteral("NSTOCK"), 0);
    const int a = addProduct(QStringLiteral("A"), 0, 2);
    m.PurchaseDocs().NewPurchaseSide(m.PurchaseDocs().famGRV, 36);
    f(m.PurchaseDocs().cdsGRVMas, "AC_CODE").SetAsString(Supplier);
    line(m.PurchaseDocs().cdsGRVDet, a, 10, 3);
    const TIvSaveResult grv = m.PurchaseDocs().SaveGRV();
    ASSERT_TRUE(grv.saved()) << grv.message.toStdString();
    post(Doc{1, 0, QDate(2026, 2, 3), {Line{a, 8, 5}}});
    struct Case {
        const char *what;
        int allowNegative;
        const char *field;
        double value;
        bool saves;
        double stockAfter;
    };
    for (const Case &c : {Case{"price corrected", 0, "PRICE", 4, true, 2},
                          Case{"cut to what went out", 0, "QUANTITY", 8, true, 0},
                          Case{"cut below it", 0, "QUANTITY", 5, false, 0},
                          Case{"cut below it, negative allowed", 1, "QUANTITY", 5, true, -3}}) {
        SCOPED_TRACE(c.what);
        setting(QStringLiteral("NSTOCK"), c.allowNegative);
        ReopenDataSet(m.cdsInvSettings);
        m.Shared().OpenDocument(m.PurchaseDocs().famGRV, grv.key);
        m.PurchaseDocs().cdsGRVDet.First();
        m.PurchaseDocs().cdsGRVDet.Edit();
        f(m.PurchaseDocs().cdsGRVDet, c.field).SetAsFloat(c.value);
        m.PurchaseDocs().cdsGRVDet.Post();
        shown.clear();
        const TIvSaveResult r = m.PurchaseDocs().SaveGRV();
        EXPECT_EQ(r.saved(), c.saves) << r.message.toStdString();
        if (!c.saves) {
            EXPECT_EQ(shown, QStringList{QStringLiteral("Insufficient Stock for A")});
            m.PurchaseDocs().cdsGRVDet.CancelUpdates();
            m.PurchaseDocs().cdsGRVMas.CancelUpdates();
        } else {
            EXPECT_DOUBLE_EQ(stockOf(a), c.stockAfter);
        }
    }
}

namespace {

class CostingTest : public PurchaseSaveTest {
protected:
    void SetUp() override {
        PurchaseSaveTest::SetUp();
        if (HasFatalFailure())
            return;
        exec(QStringLiteral("UPDATE I_SETTINGS SET AAC_CODE = '12040009'"));
        exec(
            QStringLiteral("INSERT INTO I_CHARGES (CHARGEKEY, PAC_CODE, SAC_CODE, CHARGEDESC, SORP) "
                           "VALUES (901, '12040009', '12040009', 'CONSIGNMENT', 'P')"));
    }
    DataSet &c() { return iv().PurchaseDocs().cdsCostMas; }
    DataSet &cl() { return iv().PurchaseDocs().cdsCostDet; }
    void newCosting(const QString &consNo, double amount) {
        iv().Shared().OpenDocument(iv().PurchaseDocs().famCost, -1);
        c().Append();
        iv().PurchaseDocs().PickConsignment(consNo, Supplier, amount);
    }
    void costLine(const QString &account, double amount) {
        cl().Append();
        f(cl(), "AC_CODE").SetAsString(account);
        f(cl(), "AMOUNT").SetAsFloat(amount);
        cl().Post();
    }
    double shares(int pch) {
        return num(
            QStringLiteral("SELECT COALESCE(SUM(AMOUNT), 0) FROM I_PCHAMT WHERE PCHKEY = :K AND SLKEY < 0"),
            {{QStringLiteral("K"), pch}});
    }
    double journal(const QString &account) {
        return num(
            QStringLiteral("SELECT SUM(IIF(D.DR_CR = 'D', 1, -1) * D.AMOUNT) FROM TRANDET D JOIN TRANHEAD H "
                           "ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO WHERE H.TRAN_CODE = 19 "
                           "AND H.OP_TRAN_CODE = 43 AND D.AC_CODE = :A"),
            {{QStringLiteral("A"), account}});
    }
};

}  // namespace

// The consignment's purchases summed into the costing; posting writes the journal voucher, spreads the
// charges over the active purchases by value and re-posts them at the new cost factor; posting again keeps
// the voucher and replaces its lines and the shares; the costed purchases are locked to all but an
// administrator.
TEST_F(CostingTest, PostingSpreadsTheChargesAndKeepsOneVoucher) {
    TI_DataModule &m = iv();
    const int p = addProduct(QStringLiteral("CONS"));
    const int a = post({.code = 2, .lines = {{.prod = p, .qty = 6, .price = 100}}, .consNo = "77"});
    const int b = post({.code = 2, .lines = {{.prod = p, .qty = 4, .price = 100}}, .consNo = "77"});
    // A cancelled purchase of the consignment takes no share, and so counts in none of the header's sums.
    setStatus(2, post({.code = 2, .lines = {{.prod = p, .qty = 5, .price = 100}}, .consNo = "77"}),
              QStringLiteral("C"));
    newCosting(QStringLiteral("77"), 600);
    EXPECT_DOUBLE_EQ(n(c(), "INVAMOUNT"), 1000);
    EXPECT_DOUBLE_EQ(n(c(), "INVFCAMOUNT"), 1000);
    costLine(QStringLiteral("52010001"), 70);
    costLine(QStringLiteral("52010002"), 30);
    EXPECT_DOUBLE_EQ(n(c(), "AMOUNT"), 100);
    EXPECT_NEAR(n(c(), "costfactor"), 1.1, 1e-12);
    const TIvSaveResult r = m.PurchaseDocs().PostCosting();
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_EQ(shown.first(), PostCostingQuestion);
    const int jv = f(c(), "JVNO").AsInteger();
    EXPECT_GT(jv, 0);
    EXPECT_DOUBLE_EQ(journal(QStringLiteral("52010001")), -70);
    EXPECT_DOUBLE_EQ(journal(QStringLiteral("52010002")), -30);
    EXPECT_DOUBLE_EQ(journal(QStringLiteral("12040009")), 100);
    EXPECT_DOUBLE_EQ(shares(a), 60);
    EXPECT_DOUBLE_EQ(shares(b), 40);
    EXPECT_NEAR(
        num(QStringLiteral("SELECT COSTFACTOR FROM I_PCHMAS WHERE PCHKEY = :K"), {{QStringLiteral("K"), a}}),
        1.1, 1e-12);
    EXPECT_NEAR(avgCost(p), 110, 1e-9);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM TRANSLOG WHERE TRAN_CODE = 43 AND TRAN_NO = :K"),
                  {{QStringLiteral("K"), r.key}}),
              1);

    // Posted again with one charge lowered: the same voucher, its lines and the shares replaced.
    cl().Last();
    cl().Edit();
    f(cl(), "AMOUNT").SetAsFloat(0);
    cl().Post();
    ASSERT_TRUE(m.PurchaseDocs().PostCosting().saved());
    EXPECT_EQ(f(c(), "JVNO").AsInteger(), jv);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM TRANHEAD WHERE TRAN_CODE = 19")), 1);
    EXPECT_EQ(
        num(QStringLiteral("SELECT COUNT(*) FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND "
                           "H.TRAN_NO = D.TRAN_NO WHERE H.TRAN_CODE = 19")),
        3);
    EXPECT_DOUBLE_EQ(journal(QStringLiteral("12040009")), 70);
    EXPECT_DOUBLE_EQ(shares(a), 42);
    EXPECT_DOUBLE_EQ(shares(b), 28);

    m.Shared().OpenDocument(m.PurchaseDocs().famPch, a);
    EXPECT_EQ(errorOf([&] { h().Edit(); }),
              QStringLiteral("Cannot Edit! Costing already done for this purchase"));
    IsAdminUser = true;
    h().Edit();
    EXPECT_EQ(h().State(), DataSetState::Edit);
    h().Cancel();
}

// A new costing is dated within the active year; its header and lines check their own values.
TEST_F(CostingTest, TheCostingChecksItsDatesAmountsAndReferences) {
    WorkingDate = QDate(2027, 3, 1);  // after the year's end
    newCosting(QStringLiteral("80"), 600);
    EXPECT_EQ(f(c(), "CONSDATE").AsDate(), dmAccounts->AC_TrEnDate().date());
    EXPECT_EQ(f(c(), "JVDATE").AsDate(), dmAccounts->AC_TrEnDate().date());
    EXPECT_EQ(f(c(), "VERIFIED").AsString(), QStringLiteral("N"));
    EXPECT_EQ(errorOf([&] { f(c(), "CONSDATE").SetAsDateTime(QDateTime(QDate(2027, 1, 5), QTime())); }),
              QStringLiteral("Date is outside the active financial year."));
    EXPECT_EQ(errorOf([&] { f(c(), "FCAMOUNT").SetAsFloat(0); }),
              QStringLiteral("Fc Amount could not be zero"));
    EXPECT_TRUE(f(c(), "costfactor").IsNull());  // no purchase of the consignment: no factor
    costLine(QStringLiteral("52010001"), 20);
    costLine(QStringLiteral("52010002"), 5);
    EXPECT_EQ(f(cl(), "SLKEY").AsInteger(), 2);
    cl().Edit();
    for (const auto &[ref, invoiced] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("B-17"), QStringLiteral("Y")}, {QString(), QStringLiteral("N")}}) {
        f(cl(), "REFNO").SetAsString(ref);
        EXPECT_EQ(f(cl(), "INVOICED").AsString(), invoiced) << ref.toStdString();
    }
    cl().Post();
    cl().First();
    cl().Delete();
    EXPECT_DOUBLE_EQ(n(c(), "AMOUNT"), 5);
    c().Cancel();
    c().CancelUpdates();
}

// Without a consignment costing account nothing is posted, not even the costing itself; the entry stays.
TEST_F(CostingTest, APostingWithoutTheCostingAccountLeavesNothing) {
    TI_DataModule &m = iv();
    const int p = addProduct(QStringLiteral("CONS"));
    const int a = post({.code = 2, .lines = {{.prod = p, .qty = 6, .price = 100}}, .consNo = "78"});
    exec(QStringLiteral("UPDATE I_SETTINGS SET AAC_CODE = NULL"));
    newCosting(QStringLiteral("78"), 600);
    costLine(QStringLiteral("52010001"), 50);
    shown.clear();
    const TIvSaveResult r = m.PurchaseDocs().PostCosting();
    EXPECT_FALSE(r.saved());
    EXPECT_EQ(shown.last(), QStringLiteral("Costing Account not set"));
    EXPECT_EQ(count("I_COST"), 0);
    EXPECT_EQ(count("I_COSTDET"), 0);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM TRANHEAD WHERE TRAN_CODE = 19")), 0);
    EXPECT_DOUBLE_EQ(shares(a), 0);
    EXPECT_EQ(cl().RecordCount(), 1);
    // Saved without posting, the costing stands and locks its purchases; its checks come first.
    ASSERT_TRUE(m.PurchaseDocs().SaveCosting().saved());
    EXPECT_EQ(count("I_COST"), 1);
    EXPECT_EQ(f(c(), "JVNO").IsNull() || f(c(), "JVNO").AsInteger() == 0, true);
    c().Append();
    EXPECT_EQ(errorOf([&] { m.PurchaseDocs().SaveCosting(); }),
              QStringLiteral("Consignment No cannot be empty."));
}
