// Serial numbers of invoice lines, kits expanded into their components, the point-of-sale datasets and the
// category lists of the lookup module.
#include "IvModuleFixture.h"

#include "inventory/core/IvSalesDocs.h"

#include "inventory/core/IvInvoiceLines.h"

#include "inventory/core/IvPosDocs.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

using namespace stock;

namespace {
// The tests below work through two datasets of the sales documents: the invoice lines and the
// serial numbers of a line. Both are module state, so the row on which l() stands matters when
// serials are entered.
class SerialsKitsPosTest : public IvModuleTest {
protected:
    DataSet &l() { return iv().SalesDocs().cdsInvDet; }
    DataSet &sn() { return iv().SalesDocs().cdsInvDetSlNo; }
    // Enters a serial as a user would, through the field and the post, and returns the text of the
    // refusal or an empty string. An empty result does not prove that a row was kept: a blank
    // serial gives one too, so the tests also count the rows.
    QString enterSerial(const QString &serial) {
        sn().Append();
        const QString e = errorOf([&] {
            f(sn(), "SERIALNO").SetAsString(serial);
            sn().Post();
        });
        // A refused value or post leaves the new row pending; it is cancelled here so that the
        // next call can append from a settled dataset.
        if (sn().State() != DataSetState::Browse)
            sn().Cancel();
        return e;
    }
};
}  // namespace

TEST_F(SerialsKitsPosTest, ASerialNumberIsSoldOnceUnlessItsInvoiceWasCancelled) {
    const int a = addProduct(QStringLiteral("A"));
    opening(a, Loc1, 10, 1);
    const int sold = post(Doc{1, 57, QDate(2026, 1, 10), {Line{a, 1, 5}}});
    // The sold serial is written straight to the table, past the dataset's rules, under the key
    // that post() returned for voucher 57.
    exec(
        QStringLiteral(
            "INSERT INTO I_INVDETSLNO (INVKEY, SLKEY, PRODKEY, SNO, SERIALNO) VALUES (:K, 1, :P, 1, 'SN-1')"),
        {{QStringLiteral("K"), sold}, {QStringLiteral("P"), a}});
    newInvoice();
    addInvLine(a, 2, Pcs, 5);
    l().First();
    sn().Open();
    EXPECT_EQ(enterSerial(QStringLiteral("SN-1")),
              QStringLiteral("This serial no is already entered in Voucher 57"));
    EXPECT_EQ(enterSerial(QStringLiteral("SN-2")), QString());
    // The refused SN-1 used up no number: the first serial accepted gets SNO 1.
    EXPECT_EQ(f(sn(), "SNO").AsInteger(), 1);
    // A repeat on the same line is refused as a key violation, not with the message that names
    // another voucher.
    EXPECT_TRUE(enterSerial(QStringLiteral("SN-2")).startsWith(QStringLiteral("Key violation")));
    EXPECT_EQ(enterSerial(QStringLiteral("   ")), QString());
    EXPECT_EQ(sn().RecordCount(), 1);  // the blank row is dropped
    // The serial row of voucher 57 stays in the table; the status C on its invoice is enough to
    // free SN-1.
    setStatus(1, sold, QStringLiteral("C"));
    EXPECT_EQ(enterSerial(QStringLiteral("SN-1")), QString());
    EXPECT_EQ(sn().RecordCount(), 2);
    save(iv().SalesDocs().famInv);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_INVDETSLNO WHERE INVKEY = :K"),
                  {{QStringLiteral("K"), f(iv().SalesDocs().cdsInvMas, "INVKEY").AsInteger()}}),
              2);
}

TEST_F(SerialsKitsPosTest, AKitSoldAddsItsComponentsOnce) {
    const int c1 = addProduct(QStringLiteral("C1"));
    const int c2 = addProduct(QStringLiteral("C2"));
    opening(c1, Loc1, 100, 2);
    opening(c2, Loc1, 100, 3);
    const int kit = addProduct(QStringLiteral("KIT"), 2);
    // One kit holds 2 of C1, which is printed, and 1 of C2, which is not.
    for (const auto &[sl, part, code, qty, print] :
         std::vector<std::tuple<int, int, QString, double, QString>>{
             {1, c1, QStringLiteral("C1"), 2, QStringLiteral("Y")},
             {2, c2, QStringLiteral("C2"), 1, QStringLiteral("N")}})
        exec(QStringLiteral(
                 "INSERT INTO I_PRODASM (PRODKEY, ASMKEY, RELPRODKEY, RELPRODCODE, QUANTITY, PRINT_ITEM) "
                 "VALUES (:K, :S, :R, :C, :Q, :PR)"),
             {{QStringLiteral("K"), kit},
              {QStringLiteral("S"), sl},
              {QStringLiteral("R"), part},
              {QStringLiteral("C"), code},
              {QStringLiteral("Q"), qty},
              {QStringLiteral("PR"), print}});
    newInvoice();
    addInvLine(kit, 3, Pcs, 50);
    // One line entered gives three: the kit and its two components.
    ASSERT_EQ(l().RecordCount(), 3);
    l().First();
    // The kit line's own SLKEY is what ties the components to it: they carry it as GROUP_KEY.
    const int group = f(l(), "SLKEY").AsInteger();
    // The quantities are those of the kit line times those of one kit: 3 x 2 = 6 and 3 x 1 = 3.
    for (const auto &[part, qty, print] : std::vector<std::tuple<int, double, QString>>{
             {c1, 6, QStringLiteral("Y")}, {c2, 3, QStringLiteral("N")}}) {
        l().Next();
        EXPECT_EQ(f(l(), "PRODKEY").AsInteger(), part);
        EXPECT_EQ(n(l(), "QUANTITY"), qty);
        EXPECT_EQ(n(l(), "PRICE"), 0);
        EXPECT_EQ(f(l(), "GROUP_KEY").AsInteger(), group);
        EXPECT_EQ(f(l(), "PRINT_ITEM").AsString(), print);
    }
    // The components add nothing at price 0, so the invoice is worth 3 x 50.
    EXPECT_EQ(n(iv().SalesDocs().cdsInvMas, "AMOUNT"), 150);
    // The prices reloaded under a price type that prices the components too: the kit at its own, the
    // components still at none (they were charged again beside the kit, 150 + 6 x 7 + 3 x 9).
    setPrice(kit, 1, 60);
    setPrice(c1, 1, 7);
    setPrice(c2, 1, 9);
    f(iv().SalesDocs().cdsInvMas, "PTYPEKEY").SetAsInteger(1);
    ivlines::ReloadPrices(iv().SalesDocs().cdsInvMas, l());
    for (l().First(); !l().Eof(); l().Next())
        EXPECT_EQ(n(l(), "PRICE"), f(l(), "PRODKEY").AsInteger() == kit ? 60 : 0);
    EXPECT_EQ(n(iv().SalesDocs().cdsInvMas, "AMOUNT"), 180);
    // Posting the kit line again with a new quantity must not expand it a second time, so the
    // count stays at 3.
    l().First();
    l().Edit();
    f(l(), "QUANTITY").SetAsFloat(4);
    l().Post();
    EXPECT_EQ(l().RecordCount(), 3);
    // A kit line copied from another document is not expanded.
    iv().Shared().Downloading = true;
    addInvLine(kit, 1, Pcs, 50);
    // The flag is shared by the whole module, so it is put back at once; left on, later kit lines
    // would not be expanded.
    iv().Shared().Downloading = false;
    EXPECT_EQ(l().RecordCount(), 4);
    save(iv().SalesDocs().famInv);
}

TEST_F(SerialsKitsPosTest, ButtonsNumberFromTheLast) {
    const int a = addProduct(QStringLiteral("A"));
    DataSet &b = iv().PosDocs().cdsPosButtons;
    b.Open();
    // Adds a button with just its category and product; the number returned was given by the
    // dataset.
    const auto add = [&] {
        b.Append();
        f(b, "POS_CAT").SetAsString(QStringLiteral("A"));
        f(b, "PRODKEY").SetAsInteger(a);
        b.Post();
        return f(b, "BTN_ID").AsInteger();
    };
    EXPECT_EQ(add(), 1);
    EXPECT_EQ(f(b, "BUTTON_NO").AsInteger(), 1);
    EXPECT_EQ(add(), 2);
    EXPECT_EQ(add(), 3);
    b.Locate(QStringLiteral("BTN_ID"), 2);
    b.Delete();
    // Buttons 1 and 3 are left: the next is one past the last, 4. The gap at 2 is not filled, and
    // counting rows would give 3 again.
    EXPECT_EQ(add(), 4);
    // Numbering the buttons has left the settings record in edit, so both that edit and the
    // pending buttons are discarded at the end.
    EXPECT_EQ(iv().cdsInvSettings.State(), DataSetState::Edit);
    iv().cdsInvSettings.Cancel();
    b.CancelUpdates();
}

TEST_F(SerialsKitsPosTest, APaymentSplitRowTakesItsPayTypesAccount) {
    exec(QStringLiteral("INSERT INTO I_PAYTYPEPOS (PAYKEY, PAYDESC, AC_CODE) VALUES (3, 'CARD', '1201')"));
    newInvoice(7);
    DataSet &p = iv().PosDocs().cdsInvPos;
    p.Append();
    f(p, "AC_CODE").SetAsString(QStringLiteral("KEEP"));
    // Pay type 9 is not the one inserted above, and the account already there is left alone; type
    // 3 is found and its account replaces it.
    f(p, "PAYKEY").SetAsInteger(9);
    EXPECT_EQ(f(p, "AC_CODE").AsString(), QStringLiteral("KEEP"));
    f(p, "PAYKEY").SetAsInteger(3);
    EXPECT_EQ(f(p, "AC_CODE").AsString(), QStringLiteral("1201"));
    p.Cancel();
}

TEST_F(SerialsKitsPosTest, APointOfSaleEntryTakesGoodsBackAtTheTill) {
    const int a = addProduct(QStringLiteral("A"), 0, 4);
    opening(a, Loc1, 10, 4);
    exec(QStringLiteral("INSERT INTO I_PAYTYPEPOS (PAYKEY, PAYDESC, AC_CODE) VALUES (1, 'CASH', :A)"),
         {{QStringLiteral("A"), CashAc}});
    newInvoice(7);
    addInvLine(a, 3, Pcs, 9);
    // The return is a line with a negative quantity: the payment due is (3 - 1) x 9 = 18 and the
    // stock ends at 10 - 3 + 1 = 8.
    addInvLine(a, -1, Pcs, 9);
    DataSet &pay = iv().PosDocs().cdsInvPos;
    pay.Append();
    f(pay, "PAYKEY").SetAsInteger(1);
    f(pay, "AMOUNT").SetAsFloat(18);
    pay.Post();
    save(iv().SalesDocs().famInv);
    EXPECT_DOUBLE_EQ(stockAt(a, Loc1), 8);
}

TEST_F(SerialsKitsPosTest, TheTouchSalesDiscountStaysWithinItsBounds) {
    WorkingDate = QDate(2027, 3, 1);
    DataSet &t = iv().PosDocs().cdsPosTrMas;
    iv().PosDocs().PosTrMas.sds.SetParam(QStringLiteral("TRANKEY"), -1);
    t.Open();
    t.Append();
    // The working date of March 2027 is not taken over as it is: the voucher date stops at the
    // last day of 2026.
    EXPECT_EQ(f(t, "VOUCHERDATE").AsDate(), QDate(2026, 12, 31));
    f(t, "AMOUNT").SetAsFloat(250);
    f(t, "PAIDAMOUNT").SetAsFloat(100);
    f(t, "AMT1").SetAsFloat(100);
    // Ten per cent of 250 is 25, which leaves 225 net. The payments entered earlier are cleared by
    // the change of discount and have to be entered again.
    f(t, "DISC_PER").SetAsFloat(10);
    EXPECT_EQ(n(t, "DISC_AMOUNT"), 25);
    EXPECT_EQ(n(t, "PAIDAMOUNT"), 0);
    EXPECT_EQ(n(t, "AMT1"), 0);
    EXPECT_EQ(n(t, "netamount"), 225);
    // 120 is refused although it is below the amount of 250, and the discount falls to 0 instead
    // of going back to 25.
    EXPECT_EQ(errorOf([&] { f(t, "DISC_AMOUNT").SetAsFloat(120); }), QStringLiteral("Invalid discount"));
    EXPECT_EQ(n(t, "DISC_AMOUNT"), 0);
    t.Cancel();
}

TEST_F(SerialsKitsPosTest, SubCategoriesAreListedAsKeys) {
    for (const auto &[key, parent] : std::vector<std::pair<int, int>>{{10, 0}, {11, 10}, {12, 10}, {13, 12}})
        exec(QStringLiteral("INSERT INTO I_CATEGORY (CATKEY, CATDESC, PARENTID) VALUES (:K, 'C', :P)"),
             {{QStringLiteral("K"), key}, {QStringLiteral("P"), parent}});
    // The list goes down the whole tree: 13 is included through 12, and 10 itself is left out. A
    // category without children is listed as itself, so the result is not empty.
    EXPECT_EQ(lk().SubCategorys(10), QStringLiteral("11,12,13"));
    EXPECT_EQ(lk().SubCategorys(13), QStringLiteral("13"));
    EXPECT_TRUE(lk().SubCategoryExists(12));
    EXPECT_FALSE(lk().SubCategoryExists(13));
    // The product list takes no new row and says nothing.
    lk().cdsProdTransL.Open();
    EXPECT_THROW(lk().cdsProdTransL.Append(), SilentAbort);
}
