// The rules of an invoice line and header as a user meets them: the line memory of a new line, the stock
// check in base units, reservations, a line drawn from a delivery order, zero quantities, the resets a
// price change makes, charge lines, prices of a customer without a price type, and the header's guards.
#include "IvModuleFixture.h"

#include "inventory/core/IvSalesDocs.h"

#include "shell/core/DataHelpers.h"
#include "shell/core/SessionState.h"

#include <algorithm>

using namespace stock;

namespace {
// Each test types into the invoice data sets the way a form would: setting a field runs its rule
// at once, so the order of the assignments is part of what is tested. Refusals come back through
// errorOf as text, empty when the value was accepted; warnings that don't stop the entry are
// collected in shown.
class InvoiceRulesTest : public IvModuleTest {
protected:
    DataSet &h() { return iv().SalesDocs().cdsInvMas; }
    DataSet &l() { return iv().SalesDocs().cdsInvDet; }
    // A line of the product at the location in the unit, its quantity entered; the line stays in insert.
    QString enterQuantity(int prod, double qty, int unit = Pcs) {
        // The product and unit go in before the quantity because the stock check runs when the
        // quantity is set and needs both. The result is the refusal's text, or an empty string if
        // the quantity was taken.
        l().Append();
        f(l(), "PRODKEY").SetAsInteger(prod);
        // Pieces are not set explicitly: a line whose product is set is already in them.
        if (unit != Pcs)
            f(l(), "UNITKEY").SetAsInteger(unit);
        return errorOf([&] { f(l(), "QUANTITY").SetAsFloat(qty); });
    }
};
}  // namespace

// Covers what a new line starts with and what it carries over from the line posted before it.
TEST_F(InvoiceRulesTest, ANewLineTakesTheNextNumberAndTheLastLinesLocation) {
    const int a = addProduct(QStringLiteral("A"));
    opening(a, Loc1, 10, 1);
    opening(a, Loc2, 10, 1);
    newInvoice();
    l().Append();
    EXPECT_EQ(f(l(), "SLKEY").AsInteger(), 1);
    EXPECT_EQ(f(l(), "DEPTCODE").AsString(), QString());
    EXPECT_EQ(f(l(), "JOB_NO").AsString(), QString());
    // Keys that point nowhere start at -1, not at 0.
    EXPECT_EQ(f(l(), "CCKEY").AsInteger(), -1);
    EXPECT_EQ(f(l(), "DOKEY").AsInteger(), -1);
    f(l(), "PRODKEY").SetAsInteger(a);
    f(l(), "LOCKEY").SetAsInteger(Loc2);
    f(l(), "QUANTITY").SetAsFloat(1);
    l().Post();
    // The location is remembered from the posted line, so the second line starts at Loc2 without
    // being told.
    l().Append();
    EXPECT_EQ(f(l(), "SLKEY").AsInteger(), 2);
    EXPECT_EQ(f(l(), "LOCKEY").AsInteger(), Loc2);
    // Dropping this line leaves number 2 free again, which is why the loop below counts its lines
    // as 2 and 3.
    l().Cancel();

    // A salesman chosen gives the next new line his department, and the lines after it follow that line.
    exec(QStringLiteral("INSERT INTO DEPT (DEPTCODE, DEPTNAME) VALUES ('D1', 'ONE')"));
    exec(
        QStringLiteral("INSERT INTO SALESMAN (SALESMAN_CODE, SALESMAN_NAME, DEPTCODE, ISACTIVE) VALUES "
                       "('S1', 'ONE', 'D1', 'Y')"));
    // The salesman was inserted by SQL, so the lookup is reopened to hold him before his code is
    // entered on the header.
    ReopenDataSet(accounts->cdsSalesmanL);
    f(h(), "SALESMAN_CODE").SetAsString(QStringLiteral("S1"));
    for (int line : {2, 3}) {
        SCOPED_TRACE(line);
        l().Append();
        EXPECT_EQ(f(l(), "DEPTCODE").AsString(), QStringLiteral("D1"));
        f(l(), "PRODKEY").SetAsInteger(a);
        f(l(), "QUANTITY").SetAsFloat(1);
        l().Post();
    }
}

// With NSTOCK at 0 a quantity beyond the stock is refused. The line's unit is converted to pieces
// for the comparison: 5 dozen are 60 pieces against 50, and 50 / 12 gives the 4.1666 of the
// message.
TEST_F(InvoiceRulesTest, TheStockCheckCountsBaseUnits) {
    setting(QStringLiteral("NSTOCK"), 0);
    const int a = addProduct(QStringLiteral("A"));
    opening(a, Loc1, 50, 1);
    newInvoice();
    // Five dozen from fifty pieces: the message offers what the pieces make in dozens.
    EXPECT_EQ(enterQuantity(a, 5, Dozen),
              QStringLiteral(
                  "Sorry! Maximum possible issues for A\n\r from Store is only 4.16666666666667 \"DOZEN\"."));
    // A refused quantity leaves the line at zero but still in insert, so another quantity can be
    // tried on the same line.
    EXPECT_EQ(n(l(), "QUANTITY"), 0);
    EXPECT_EQ(errorOf([&] { f(l(), "QUANTITY").SetAsFloat(4); }), QString());
    // LQUANTITY carries the quantity in base units: 4 dozen are 48 pieces.
    EXPECT_EQ(n(l(), "LQUANTITY"), 48);
}

// When a saved line is raised, its own stored quantity counts as available again. The invoice
// takes 48 pieces and leaves 12 or 11. With the line's 48 added back that is 60, exactly 5 dozen,
// or 59, which is 59 / 12 = 4.9166 dozen and too little.
TEST_F(InvoiceRulesTest, AnEditedLineCountsWhatItAlreadyHolds) {
    setting(QStringLiteral("NSTOCK"), 0);
    for (const auto &[left, accepted] : std::vector<std::pair<double, bool>>{{12, true}, {11, false}}) {
        // Each round has its own product, so the stock left by the first round can't affect the
        // second.
        const int a = addProduct(QStringLiteral("P%1").arg(left));
        opening(a, Loc1, 48 + left, 1);
        newInvoice();
        addInvLine(a, 4, Dozen, 100);
        save(iv().SalesDocs().famInv);
        // The invoice is opened again from the database so that the edit starts from a stored
        // line, not from one just typed. Its key is read from the header before the open replaces
        // what is in view.
        iv().Shared().OpenDocument(iv().SalesDocs().famInv, f(h(), "INVKEY").AsInteger());
        l().First();
        l().Edit();
        const QString refusal = errorOf([&] { f(l(), "QUANTITY").SetAsFloat(5); });
        if (accepted)
            EXPECT_EQ(refusal, QString());
        else
            EXPECT_TRUE(refusal.endsWith(QStringLiteral(" is only 4.91666666666667 \"DOZEN\".")))
                << refusal.toStdString();
        // The changed line is given up before the document is closed, whether or not its quantity
        // was accepted.
        l().Cancel();
        iv().Shared().CloseDocument(iv().SalesDocs().famInv);
    }
}

// The 70 reserved are set against the 40 at Loc2 first; the remaining 30 come off the 60 at Loc1,
// so 30 can be issued there and 31 can't.
TEST_F(InvoiceRulesTest, ReservationsAreCoveredFirstByTheOtherLocations) {
    setting(QStringLiteral("NSTOCK"), 0);
    setting(QStringLiteral("RESERVED_QTY_BLOCKING"), QStringLiteral("Y"));
    const int a = addProduct(QStringLiteral("A"));
    opening(a, Loc1, 60, 1);
    opening(a, Loc2, 40, 1);
    // The reservation belongs to the product as a whole and names no location, which is why it has
    // to be spread over them.
    exec(QStringLiteral("UPDATE I_PRODUCT SET RESERVED_QTY = 70 WHERE PRODKEY = :P"),
         {{QStringLiteral("P"), a}});
    newInvoice();
    EXPECT_TRUE(enterQuantity(a, 31).endsWith(QStringLiteral(" is only 30 \"PCS\".")));
    EXPECT_EQ(errorOf([&] { f(l(), "QUANTITY").SetAsFloat(30); }), QString());
}

// The order line delivered 10, of which 3 were returned and 4 invoiced, so 3 can still be
// invoiced. Stock is ample here: the limit comes from the order line alone.
TEST_F(InvoiceRulesTest, ALineFromADeliveryOrderTakesWhatTheOrderLineStillHolds) {
    const int a = addProduct(QStringLiteral("A"));
    opening(a, Loc1, 100, 1);
    Line doLine{a, 10, 5};
    const int dokey = post(Doc{32, 0, QDate(2026, 1, 20), {doLine}});
    Line back{a, 3, 5};
    back.doKey = dokey;
    back.doLine = 1;
    post(Doc{33, 0, QDate(2026, 1, 21), {back}});
    Line other{a, 4, 5};
    other.doKey = dokey;
    other.doLine = 1;
    post(Doc{1, 0, QDate(2026, 1, 22), {other}});
    // With stock at Loc2 as well, an empty location can't be the cause of the refused location
    // change below.
    opening(a, Loc2, 10, 1);

    newInvoice();
    l().Append();
    f(l(), "PRODKEY").SetAsInteger(a);
    // DOKEY and DOSLKEY together name the order line, and both must be in place before the
    // quantity is entered for its remainder to be the limit.
    f(l(), "DOKEY").SetAsInteger(dokey);
    f(l(), "DOSLKEY").SetAsInteger(1);
    EXPECT_EQ(errorOf([&] { f(l(), "QUANTITY").SetAsFloat(4); }),
              QStringLiteral("Only 3 quantity can be invoiced"));
    // Unlike a stock refusal, which leaves zero, this one puts the remaining quantity on the line.
    EXPECT_EQ(n(l(), "QUANTITY"), 3);
    EXPECT_EQ(errorOf([&] { f(l(), "LOCKEY").SetAsInteger(Loc2); }),
              QStringLiteral("Cannot change Location! Downloaded from Delivery Order"));
    EXPECT_EQ(errorOf([&] { f(l(), "UNITKEY").SetAsInteger(Dozen); }),
              QStringLiteral("Downloaded from DO, Can't change unit."));
}

// ZQTY decides whether a line may be posted at zero; DEFAULTQUANTITY at 0 makes a new line start
// there.
TEST_F(InvoiceRulesTest, ZeroQuantitiesWhenTheSettingsAllowThem) {
    setting(QStringLiteral("ZQTY"), 1);
    setting(QStringLiteral("DEFAULTQUANTITY"), 0);
    const int a = addProduct(QStringLiteral("A"));
    opening(a, Loc1, 100, 1);
    newInvoice();
    l().Append();
    EXPECT_EQ(n(l(), "QUANTITY"), 0);
    f(l(), "PRODKEY").SetAsInteger(a);
    f(l(), "QUANTITY").SetAsFloat(5);
    // Changing the unit clears the quantity instead of converting it, so the 5 pieces do not
    // become 5 dozen, and the post below is one of a zero quantity.
    f(l(), "UNITKEY").SetAsInteger(Dozen);
    EXPECT_EQ(n(l(), "QUANTITY"), 0);
    EXPECT_EQ(errorOf([&] { l().Post(); }), QString());

    setting(QStringLiteral("ZQTY"), 0);
    // The settings data set is closed so that the changed ZQTY is read at its next use; otherwise
    // the value loaded before would still apply.
    iv().cdsInvSettings.Close();
    l().Append();
    f(l(), "PRODKEY").SetAsInteger(a);
    EXPECT_EQ(errorOf([&] { l().Post(); }), QStringLiteral("Zero quantity not allowed!"));
}

// Follows discounts from the line to the header. The line is 4 x 10 = 40, 10 percent of it is 4,
// and 10 percent of the remaining 36 is the header's 3.6.
TEST_F(InvoiceRulesTest, APriceChangeClearsTheLineAndDocumentDiscounts) {
    const int a = addProduct(QStringLiteral("A"));
    opening(a, Loc1, 100, 1);
    exec(QStringLiteral("UPDATE I_PRODUCT SET DISC_LIMIT = 5 WHERE PRODKEY = :P"),
         {{QStringLiteral("P"), a}});
    newInvoice();
    addInvLine(a, 4, Pcs, 10);
    l().Edit();
    f(l(), "DISC_PER").SetAsFloat(10);
    EXPECT_EQ(n(l(), "DISC_AMOUNT"), 4);
    // Going over the product's limit of 5 percent only warns; the 10 percent stay on the line.
    EXPECT_TRUE(shown.contains(QStringLiteral("Discount Limit for this Product is exceeded.")));
    l().Post();
    f(h(), "DISC_PER").SetAsFloat(10);
    EXPECT_EQ(n(h(), "DISC_AMOUNT"), 3.6);
    l().Edit();
    // A new price makes the earlier discounts meaningless, so amount and percentage go back to
    // zero on both the line and the header. The line amount is now 4 x 12 = 48, of which the 6
    // entered below are 12.5 percent.
    f(l(), "PRICE").SetAsFloat(12);
    EXPECT_EQ(n(l(), "DISC_PER"), 0);
    EXPECT_EQ(n(l(), "DISC_AMOUNT"), 0);
    EXPECT_EQ(n(h(), "DISC_AMOUNT"), 0);
    EXPECT_EQ(n(h(), "DISC_PER"), 0);
    // A discount amount gives the percentage it is of the line amount.
    f(l(), "DISC_AMOUNT").SetAsFloat(6);
    EXPECT_EQ(n(l(), "DISC_PER"), 12.5);
    EXPECT_EQ(errorOf([&] { f(l(), "PRICE").SetAsFloat(-1); }),
              QStringLiteral("Negative Price is not allowed."));
}

// A charge line works out its own amount after its discount, and the header adds it up once the
// charge is posted.
TEST_F(InvoiceRulesTest, ChargeLinesAndTheDocumentDiscountOnThem) {
    const int a = addProduct(QStringLiteral("A"));
    opening(a, Loc1, 100, 1);
    newInvoice();
    addInvLine(a, 10, Pcs, 10);
    DataSet &c = iv().SalesDocs().cdsInvAcc;
    c.Append();
    f(c, "CHARGEKEY").SetAsInteger(1);
    f(c, "QUANTITY").SetAsFloat(2);
    f(c, "PRICE").SetAsFloat(10);
    EXPECT_EQ(n(c, "AMOUNT"), 20);
    // The charge comes to 2 x 10 = 20, so a discount of 25 would take it below zero and is
    // refused.
    EXPECT_EQ(errorOf([&] { f(c, "DISC_AMOUNT").SetAsFloat(25); }),
              QStringLiteral("Invalid discount amount!"));
    f(c, "DISC_PER").SetAsFloat(10);
    EXPECT_EQ(n(c, "DISC_AMOUNT"), 2);
    // AMOUNT is net of the charge's discount: 20 - 2.
    EXPECT_EQ(n(c, "AMOUNT"), 18);
    c.Post();
    EXPECT_EQ(n(h(), "CHARGEAMOUNT"), 18);
    // The document discount is taken of the lines and the charges.
    f(h(), "DISC_PER").SetAsFloat(10);
    // The base is 100 of lines plus 18 of charges; 10 percent of 118 is 11.8, leaving 106.2.
    EXPECT_DOUBLE_EQ(n(h(), "DISC_AMOUNT"), 11.8);
    EXPECT_DOUBLE_EQ(n(h(), "totalamount"), 106.2);
    // A charge changed sets the document discount back; an amount entered is one of its own.
    c.Edit();
    // Starting the edit is enough to clear it: no field of the charge has changed yet.
    EXPECT_EQ(n(h(), "DISC_AMOUNT"), 0);
    EXPECT_EQ(errorOf([&] { f(c, "AMOUNT").SetAsFloat(-5); }),
              QStringLiteral("Negative amount is not allowed."));
    // An amount typed directly replaces the calculation behind it: the line becomes one unit at
    // 30, and its former discount of 2 is gone.
    f(c, "AMOUNT").SetAsFloat(30);
    EXPECT_EQ(n(c, "PRICE"), 30);
    EXPECT_EQ(n(c, "QUANTITY"), 1);
    EXPECT_EQ(n(c, "DISC_AMOUNT"), 0);
    c.Post();
    // 100 of lines plus the charge of 30; the document discount stays cleared and is not worked
    // out again.
    EXPECT_DOUBLE_EQ(n(h(), "totalamount"), 130);
    h().Cancel();
}

// The customer record fills the header, and without a price type the line's price comes from the
// customer's previous invoice of the product, here the one posted at 12.
TEST_F(InvoiceRulesTest, ACustomerWithoutPriceTypeBuysAtHisLastPrice) {
    exec(QStringLiteral(
             "INSERT INTO PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE, CR_PERIOD, ADDRESS1, REGNO1) VALUES (:A, "
             "'CUSTOMER ONE', '1201', 30, 'Harbour Road', 'R-1')"),
         {{QStringLiteral("A"), Customer}});
    const int a = addProduct(QStringLiteral("A"));
    opening(a, Loc1, 100, 1);
    post(Doc{1, 0, QDate(2026, 1, 10), {Line{a, 1, 12}}});
    // Emptied before the invoice is started, so that the settings offer no price type in place of
    // the missing one and PTYPEKEY ends at -1.
    exec(QStringLiteral("UPDATE I_SETTINGS SET POS_DEFPRICE = NULL"));
    newInvoice();
    EXPECT_EQ(f(h(), "PTYPEKEY").AsInteger(), -1);
    EXPECT_EQ(f(h(), "CRDAYS").AsInteger(), 30);
    // The due date is the invoice date plus the credit days: 30 days from 1 February 2026 is 3
    // March.
    EXPECT_EQ(f(h(), "DUEDATE").AsDate(), QDate(2026, 3, 3));
    EXPECT_EQ(f(iv().SalesDocs().cdsInvAddlNarr, "ADDRESS1").AsString(), QStringLiteral("Harbour Road"));
    EXPECT_EQ(f(iv().SalesDocs().cdsInvAddlNarr, "UFLD1").AsString(), QStringLiteral("R-1"));
    l().Append();
    f(l(), "PRODKEY").SetAsInteger(a);
    EXPECT_EQ(n(l(), "PRICE"), 12);
    // Two pieces a unit at a rate of 3: the last price of 12 a piece makes 8.
    exec(QStringLiteral(
        "INSERT INTO I_UNIT (UNITKEY, UNITDESC, ISLUNIT, LMFACTOR, LUNITKEY) VALUES (7, 'PAIR', 0, 2, 1)"));
    // The unit added by SQL has to be in the lookup before a line can use its factor.
    ReopenDataSet(lk().cdsUnitL);
    f(h(), "CONV_RATE").SetAsFloat(3);
    // Choosing the unit prices the line again, so the rate has to be on the header first: 12 x 2
    // pieces = 24, divided by 3 is 8.
    f(l(), "UNITKEY").SetAsInteger(7);
    EXPECT_EQ(n(l(), "PRICE"), 8);
}

// The check on LPONO is switched on per transaction code by UFLD1UNIQUE, and UFLD1CAPTION supplies
// the word used in the message. It warns as the number is entered and does not refuse it. As shown
// is not cleared here, the cases without a warning must come before the one with it.
TEST_F(InvoiceRulesTest, ACustomersOrderNumberEnteredTwiceIsTold) {
    exec(QStringLiteral("UPDATE TRANCTRL SET UFLD1UNIQUE = 1, UFLD1CAPTION = 'LPO' WHERE TRAN_CODE = 1"));
    const int a = addProduct(QStringLiteral("A"));
    opening(a, Loc1, 100, 1);
    const QString told = QStringLiteral("This LPO: L-1 is already entered in another voucher!");
    newInvoice();
    f(h(), "LPONO").SetAsString(QStringLiteral("L-1"));
    addInvLine(a, 1, Pcs, 10);
    const int key = save(iv().SalesDocs().famInv).key;
    EXPECT_FALSE(shown.contains(told));
    // The saved invoice itself is no other voucher.
    iv().Shared().OpenDocument(iv().SalesDocs().famInv, key);
    h().Edit();
    f(h(), "LPONO").SetAsString(QStringLiteral("L-1"));
    EXPECT_FALSE(shown.contains(told));
    h().Cancel();
    newInvoice();
    f(h(), "LPONO").SetAsString(QStringLiteral("L-1"));
    // This is a second voucher with the same number, so the warning appears before anything of it
    // is saved.
    EXPECT_TRUE(shown.contains(told));
    h().Cancel();
}

// Goes through the checks in order, warnings first and refusals after. The product costs 5 and is
// sold at 4, and issuing 10 of 100 leaves 90, below the reorder level of 95.
TEST_F(InvoiceRulesTest, TheWarningsAndRefusalsOfTheProductAndTheParty) {
    exec(QStringLiteral(
             "INSERT INTO PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE, SDISCOUNT) VALUES (:A, 'CUSTOMER "
             "ONE', '1201', 5)"),
         {{QStringLiteral("A"), Customer}});
    const int a = addProduct(QStringLiteral("A"));
    opening(a, Loc1, 100, 5);
    exec(QStringLiteral("UPDATE I_PRODUCT SET REORDLEVEL = 95 WHERE PRODKEY = :P"),
         {{QStringLiteral("P"), a}});
    // The reorder level was changed by SQL, so the product lookup is reopened to carry it.
    ReopenDataSet(lk().cdsProdTransL);
    newInvoice();
    addInvLine(a, 10, Pcs, 4);
    EXPECT_TRUE(shown.contains(QStringLiteral("Selling price less than cost price.")));
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const QString &t) {
        return t.startsWith(QStringLiteral("Stock falls behind the Reorder level (95 "));
    }));
    // The party's discount limit warns on an invoice, not on a cash memo; the value stands.
    const QString limit = QStringLiteral("Discount Limit for this Party is exceeded.");
    f(h(), "DISC_PER").SetAsFloat(6);
    EXPECT_TRUE(shown.contains(limit));
    // The limit of 5 percent does not hold back the 6 entered: 6 percent of 40 is 2.4.
    EXPECT_DOUBLE_EQ(n(h(), "DISC_AMOUNT"), 2.4);
    h().Cancel();
    // Cleared because the cash memo is checked for the absence of the same warning.
    shown.clear();
    newInvoice(21);
    addInvLine(a, 10, Pcs, 10);
    f(h(), "DISC_PER").SetAsFloat(6);
    EXPECT_FALSE(shown.contains(limit));
    EXPECT_EQ(errorOf([&] { f(h(), "AC_CODE").SetAsString(QStringLiteral("99999999")); }),
              QStringLiteral("Invalid Customer Code!"));
    h().Cancel();

    // An inactive product is refused, and a non-stock one on a stock issue.
    exec(QStringLiteral("UPDATE I_PRODUCT SET ISACTIVE = 0 WHERE PRODKEY = :P"), {{QStringLiteral("P"), a}});
    newInvoice();
    l().Append();
    EXPECT_EQ(errorOf([&] { f(l(), "PRODKEY").SetAsInteger(a); }),
              QStringLiteral("Product found to be In-Active."));
    l().Cancel();
    h().Cancel();
    // The product is made active again so that the refusal below can only come from its being a
    // non-stock item.
    exec(QStringLiteral("UPDATE I_PRODUCT SET ISACTIVE = 1, NONSTOCK = 1 WHERE PRODKEY = :P"),
         {{QStringLiteral("P"), a}});
    ReopenDataSet(lk().cdsProdTransL);
    newInvoice(20);
    l().Append();
    EXPECT_EQ(errorOf([&] { f(l(), "PRODKEY").SetAsInteger(a); }),
              QStringLiteral("Non Stock item not allowed in stock issue entry."));
    l().Cancel();
    h().Cancel();
}

// The same two figures act differently by transaction code: the touch sale keeps the 100 and shows
// the change as 95 - 100 = -5, while the invoice cuts the payment down to 95.
TEST_F(InvoiceRulesTest, HeaderFiguresOfTheFamily) {
    // A touch sale of 95 paid with 100 gives 5 back; an invoice takes at most its total as paid.
    newInvoice(22);
    f(h(), "AMOUNT").SetAsFloat(95);
    f(h(), "PAIDAMOUNT").SetAsFloat(100);
    EXPECT_EQ(n(h(), "poschange"), -5);
    h().Cancel();
    newInvoice(1);
    f(h(), "AMOUNT").SetAsFloat(95);
    f(h(), "PAIDAMOUNT").SetAsFloat(100);
    EXPECT_EQ(n(h(), "PAIDAMOUNT"), 95);
    f(h(), "RECEIVED_AMOUNT").SetAsFloat(100000000);
    // Setting CREDIT to N clears the received amount entered before it.
    f(h(), "CREDIT").SetAsString(QStringLiteral("N"));
    EXPECT_EQ(n(h(), "RECEIVED_AMOUNT"), 0);
    h().Cancel();
    newInvoice(21);
    f(h(), "RECEIVED_AMOUNT").SetAsFloat(100000000);
    f(h(), "CREDIT").SetAsString(QStringLiteral("N"));
    // Entered once more after CREDIT, so that only the post can clear it this time. The post also
    // turns CREDIT back to Y.
    f(h(), "RECEIVED_AMOUNT").SetAsFloat(100000000);
    h().Post();
    EXPECT_EQ(n(h(), "RECEIVED_AMOUNT"), 0);
    EXPECT_EQ(f(h(), "CREDIT").AsString(), QStringLiteral("Y"));
}

// One saved invoice is tried against each guard in turn. Every condition is lifted before the next
// is set up, except the allocation, which stays to the end and is passed as administrator.
TEST_F(InvoiceRulesTest, TheHeaderGuardsItsEdit) {
    const int a = addProduct(QStringLiteral("A"));
    opening(a, Loc1, 100, 1);
    newInvoice();
    addInvLine(a, 1, Pcs, 10);
    const TIvSaveResult saved = save(iv().SalesDocs().famInv);
    const int key = saved.key;
    // Opens the invoice afresh, so that each try sees its current state in the database, and
    // returns the refusal or an empty string. An edit that got through is cancelled, leaving the
    // header in browse for the next try.
    const auto editRefusal = [&] {
        iv().Shared().OpenDocument(iv().SalesDocs().famInv, key);
        const QString e = errorOf([&] { h().Edit(); });
        if (h().State() != DataSetState::Browse)
            h().Cancel();
        return e;
    };
    CanEdit = false;
    EXPECT_EQ(editRefusal(), QStringLiteral("Edit access denied."));
    CanEdit = true;
    // Closes the period that holds the invoice's date; the guard goes by that date and not by
    // today's.
    exec(QStringLiteral(
        "UPDATE PERIODS SET CLOSED = 1 WHERE FIN_YR_CODE = 1 AND START_DATE <= '2026-02-01' AND END_DATE "
        ">= '2026-02-01'"));
    EXPECT_EQ(editRefusal(), QStringLiteral("Period is Closed, Can't create/alter transaction."));
    exec(QStringLiteral("UPDATE PERIODS SET CLOSED = 0"));

    // A receipt allocated against the invoice: refused for a clerk, allowed for the package's administrator.
    DbTransaction tr(db);
    const qint64 receipt = postVoucher(tr, TestVoucher{3,
                                                       0,
                                                       1,
                                                       0,
                                                       QDate(2026, 2, 5),
                                                       CashAc,
                                                       10,
                                                       QStringLiteral("D"),
                                                       0,
                                                       -1,
                                                       1,
                                                       QStringLiteral("A"),
                                                       QStringLiteral("USD"),
                                                       QString(),
                                                       {TestLine{Customer, 10}}});
    // The allocation refers to the invoice by its transaction number, which is looked up from the
    // voucher number, and not by INVKEY.
    const int invTranNo = iv().Shared().GetTranNo(1, 1, saved.number);
    allocate(tr, 3, receipt, 1, 1, invTranNo, 999, Customer, 10, 10);
    // The receipt and its allocation must be committed before the edit is tried, as other
    // transactions can't see them until then.
    tr.commit();
    EXPECT_TRUE(editRefusal().startsWith(QStringLiteral("Cannot Edit !\rRemove Allocation and proceed.")));
    IsAdminUser = true;
    EXPECT_EQ(editRefusal(), QString());
    IsAdminUser = false;

    // The allocation is still in place, so only the administrator can open the edit that cancels
    // the invoice.
    IsAdminUser = true;
    iv().Shared().OpenDocument(iv().SalesDocs().famInv, key);
    h().Edit();
    f(h(), "TRAN_STATUS").SetAsString(QStringLiteral("C"));
    save(iv().SalesDocs().famInv);
    // Still tried as administrator: that right passes an allocation but not a cancellation.
    EXPECT_EQ(editRefusal(), QStringLiteral("Cancelled transaction cannot be edited."));
    IsAdminUser = false;
}
