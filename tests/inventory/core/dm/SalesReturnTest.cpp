// Sales returns: a line taken from an invoice line returns at most what that line still holds, counted in
// base units over every active return; the copies of an invoice into a return and into a new invoice; the
// party's discount.
#include "IvModuleFixture.h"

#include "inventory/core/IvSalesDocs.h"
#include "shell/core/DataHelpers.h"

using namespace stock;

namespace {
class SalesReturnTest : public IvModuleTest {
protected:
    DataSet &h() { return iv().SalesDocs().cdsSalRetMas; }
    DataSet &l() { return iv().SalesDocs().cdsSalRetDet; }
    void newReturn() {
        iv().Shared().NewDocument(iv().SalesDocs().famSalRet, 11);
        f(h(), "AC_CODE").SetAsString(Customer);
    }
    // A return line of the invoice line in the unit; the refusal of its quantity, or "".
    QString returnLine(int prod, int invKey, double qty, int unit) {
        l().Append();
        f(l(), "PRODKEY").SetAsInteger(prod);
        f(l(), "UNITKEY").SetAsInteger(unit);
        f(l(), "PRICE").SetAsFloat(10);
        f(l(), "INVKEY").SetAsInteger(invKey);
        f(l(), "INVSLKEY").SetAsInteger(1);
        const QString e = errorOf([&] { f(l(), "QUANTITY").SetAsFloat(qty); });
        if (e.isEmpty())
            l().Post();
        else
            l().Cancel();
        return e;
    }
};
const QString kTooMuch = QStringLiteral("Quantity greater than Invoice quantity");
}  // namespace

TEST_F(SalesReturnTest, AReturnNeverExceedsWhatWasInvoicedInBaseUnits) {
    const int a = addProduct(QStringLiteral("A"), 0, 1);
    opening(a, Loc1, 100, 1);
    const int inv = post(Doc{1, 0, QDate(2026, 1, 20), {Line{a, 2, 120, Loc1, Dozen}}});

    // First return: one of the two dozens, saved.
    newReturn();
    EXPECT_EQ(returnLine(a, inv, 3, Dozen), kTooMuch);
    EXPECT_EQ(returnLine(a, inv, 1, Dozen), QString());
    const TIvSaveResult first = save(iv().SalesDocs().famSalRet);
    EXPECT_EQ(num(QStringLiteral("SELECT RETQUANTITY FROM I_INVDET WHERE INVKEY = :K"),
                  {{QStringLiteral("K"), inv}}),
              12);

    // A second return in pieces: twelve remain, thirteen are too many.
    newReturn();
    EXPECT_EQ(returnLine(a, inv, 13, Pcs), kTooMuch);
    EXPECT_EQ(returnLine(a, inv, 7, Pcs), QString());
    // Two lines of one return on the same invoice line count together.
    EXPECT_EQ(returnLine(a, inv, 6, Pcs), kTooMuch);
    EXPECT_EQ(returnLine(a, inv, 5, Pcs), QString());
    save(iv().SalesDocs().famSalRet);

    // Editing the first return: what the others hold still counts.
    iv().Shared().OpenDocument(iv().SalesDocs().famSalRet, first.key);
    l().First();
    l().Edit();
    EXPECT_EQ(errorOf([&] { f(l(), "QUANTITY").SetAsFloat(2); }), kTooMuch);
    EXPECT_EQ(errorOf([&] { f(l(), "QUANTITY").SetAsFloat(1); }), QString());
    l().Cancel();

    // Cancelling the second return gives its twelve pieces back to the invoice line.
    setStatus(11, num(QStringLiteral("SELECT MAX(SRKEY) FROM I_SRMAS")), QStringLiteral("C"));
    iv().Shared().OpenDocument(iv().SalesDocs().famSalRet, first.key);
    l().First();
    l().Edit();
    EXPECT_EQ(errorOf([&] { f(l(), "QUANTITY").SetAsFloat(2); }), QString());
    l().Cancel();
}

TEST_F(SalesReturnTest, TheCopyOfAnInvoiceTakesWhatIsLeftOnce) {
    const int a = addProduct(QStringLiteral("A"), 0, 1);
    opening(a, Loc1, 100, 1);
    const int inv = post(Doc{1, 0, QDate(2026, 1, 20), {Line{a, 10, 7, Loc1, Pcs, 20}}});
    Line earlier{a, 4, 7};
    earlier.invKey = inv;
    earlier.invLine = 1;
    post(Doc{11, 0, QDate(2026, 1, 25), {earlier}});

    newReturn();
    TI_LkpDataModule &l0 = lk();
    ReopenDataSet(l0.cdsINVForSRMas);
    ASSERT_TRUE(l0.cdsINVForSRMas.Locate(QStringLiteral("INVKEY"), inv));
    l0.cdsINVForSRDet.Open();
    EXPECT_EQ(n(l0.cdsINVForSRDet, "BALQTY"), 6);
    iv().MarkDownloadLines(l0.cdsINVForSRDet, "RETURNED", true);
    iv().SalesDocs().InsertFromINVtoSR();
    ASSERT_EQ(l().RecordCount(), 1);
    l().First();
    EXPECT_EQ(n(l(), "QUANTITY"), 6);
    EXPECT_EQ(n(l(), "DISC_AMOUNT"), 12);  // the six of ten returned take their part of the 20
    EXPECT_EQ(f(l(), "INVKEY").AsInteger(), inv);
    EXPECT_EQ(f(h(), "REFNO").AsString(), QString::number(inv));
    iv().SalesDocs().InsertFromINVtoSR();
    EXPECT_EQ(l().RecordCount(), 1);
    save(iv().SalesDocs().famSalRet);

    // Fully returned now: the invoice is no longer offered for a return.
    ReopenDataSet(l0.cdsINVForSRMas);
    EXPECT_FALSE(l0.cdsINVForSRMas.Locate(QStringLiteral("INVKEY"), inv));
}

TEST_F(SalesReturnTest, AReturnOfADiscountedInvoiceCreditsWhatTheInvoiceCharged) {
    // 10 at 10 less 20 and 5 at 4, less 10 % of the 100: the customer paid 90.
    const int a = addProduct(QStringLiteral("A"), 0, 1);
    opening(a, Loc1, 100, 1);
    Doc sale{1, 0, QDate(2026, 1, 20), {Line{a, 10, 10, Loc1, Pcs, 20}, Line{a, 5, 4}}};
    sale.discPer = 10;
    sale.discAmount = 10;
    const int inv = post(sale);

    newReturn();
    pick(lk().cdsINVForSRMas, lk().cdsINVForSRDet, "INVKEY", inv, "RETURNED");
    iv().SalesDocs().InsertFromINVtoSR();
    ASSERT_EQ(l().RecordCount(), 2);
    EXPECT_DOUBLE_EQ(n(h(), "DISC_PER"), 10);
    EXPECT_DOUBLE_EQ(n(h(), "totalamount"), 90);

    // Half of the first line goes back: half its discount, and 10 % off what the return now holds.
    l().First();
    l().Edit();
    f(l(), "QUANTITY").SetAsFloat(5);
    l().Post();
    EXPECT_DOUBLE_EQ(n(l(), "DISC_AMOUNT"), 10);
    EXPECT_DOUBLE_EQ(n(h(), "DISC_AMOUNT"), 6);
    EXPECT_DOUBLE_EQ(n(h(), "totalamount"), 54);
    l().Last();
    l().Delete();
    EXPECT_DOUBLE_EQ(n(h(), "totalamount"), 36);
    const TIvSaveResult saved = save(iv().SalesDocs().famSalRet);
    EXPECT_EQ(num(QStringLiteral("SELECT ACCAMOUNT FROM I_SRMAS WHERE SRKEY = :K"),
                  {{QStringLiteral("K"), saved.key}}),
              36);

    // Opened again, the saved return still keeps the invoice's discount on a change.
    iv().Shared().OpenDocument(iv().SalesDocs().famSalRet, saved.key);
    l().First();
    l().Edit();
    f(l(), "QUANTITY").SetAsFloat(4);
    l().Post();
    EXPECT_DOUBLE_EQ(n(l(), "DISC_AMOUNT"), 8);
    EXPECT_DOUBLE_EQ(n(h(), "totalamount"), 28.8);
    h().Cancel();

    // A return of no invoice clears its document discount on a line change, to be entered again.
    newReturn();
    returnLine(a, 0, 2, Pcs);
    f(h(), "DISC_PER").SetAsFloat(10);
    EXPECT_DOUBLE_EQ(n(h(), "DISC_AMOUNT"), 2);
    returnLine(a, 0, 1, Pcs);
    EXPECT_DOUBLE_EQ(n(h(), "DISC_PER"), 0);
    h().Cancel();
}

TEST_F(SalesReturnTest, AReturnTakesTheInvoicesOfOneDocumentDiscount) {
    // Two invoices at 10 % and one at 5 % of their amount.
    const int a = addProduct(QStringLiteral("A"), 0, 1);
    opening(a, Loc1, 100, 1);
    const auto invoice = [&](double qty, double percent) {
        Doc sale{1, 0, QDate(2026, 1, 20), {Line{a, qty, 10}}};
        sale.discPer = percent;
        sale.discAmount = qty * 10 * percent / 100;
        return post(sale);
    };
    const int first = invoice(10, 10), other = invoice(4, 5), same = invoice(5, 10);
    const auto take = [&](int inv) {
        pick(lk().cdsINVForSRMas, lk().cdsINVForSRDet, "INVKEY", inv, "RETURNED");
        return errorOf([&] { iv().SalesDocs().InsertFromINVtoSR(); });
    };

    newReturn();
    EXPECT_EQ(take(first), QString());
    // The 5 % invoice would give its percentage to the first invoice's line: refused, nothing copied.
    EXPECT_EQ(take(other),
              QStringLiteral("The discount of invoice %1 (5 %) is not that of the invoice already "
                             "in this return (10 %): return its items on a return of their own.")
                  .arg(other));
    EXPECT_EQ(l().RecordCount(), 1);
    EXPECT_DOUBLE_EQ(n(h(), "DISC_PER"), 10);
    EXPECT_EQ(take(same), QString());
    ASSERT_EQ(l().RecordCount(), 2);
    EXPECT_DOUBLE_EQ(n(h(), "totalamount"), 135);  // 150 less the 10 % both invoices gave
    const TIvSaveResult saved = save(iv().SalesDocs().famSalRet);
    EXPECT_EQ(num(QStringLiteral("SELECT ACCAMOUNT FROM I_SRMAS WHERE SRKEY = :K"),
                  {{QStringLiteral("K"), saved.key}}),
              135);

    // On a return of its own the other invoice keeps its 5 %.
    newReturn();
    EXPECT_EQ(take(other), QString());
    EXPECT_DOUBLE_EQ(n(h(), "DISC_PER"), 5);
    EXPECT_DOUBLE_EQ(n(h(), "totalamount"), 38);
    h().Cancel();
}

TEST_F(SalesReturnTest, ACopyOfAnotherInvoiceTakesTheTickedLines) {
    const int a = addProduct(QStringLiteral("A"), 0, 1);
    const int b = addProduct(QStringLiteral("B"), 0, 1);
    opening(a, Loc1, 100, 1);
    opening(b, Loc1, 100, 1);
    const int inv = post(Doc{1, 0, QDate(2026, 1, 20), {Line{a, 2, 10}, Line{b, 3, 20}}});

    newInvoice();
    pick(lk().cdsInvForInvMas, lk().cdsInvForInvDet, "INVKEY", inv, "RETURNED", false);
    DataSet &src = lk().cdsInvForInvDet;
    ASSERT_TRUE(src.Locate(QStringLiteral("PRODKEY"), b));
    src.Edit();
    f(src, "RETURNED").SetAsString(QStringLiteral("Y"));
    src.Post();
    iv().SalesDocs().InsertFromINVtoINV();
    DataSet &lines = iv().SalesDocs().cdsInvDet;
    ASSERT_EQ(lines.RecordCount(), 1);
    lines.First();
    EXPECT_EQ(f(lines, "PRODKEY").AsInteger(), b);
    EXPECT_DOUBLE_EQ(n(lines, "QUANTITY"), 3);
    EXPECT_DOUBLE_EQ(n(iv().SalesDocs().cdsInvMas, "AMOUNT"), 60);
    iv().SalesDocs().cdsInvMas.Cancel();
}

TEST_F(SalesReturnTest, ThePartysDiscountAndItsLimit) {
    exec(QStringLiteral("INSERT INTO PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE, SDISCOUNT, CRESTRICT) VALUES "
                        "(:A, 'CUSTOMER "
                        "ONE', '1201', 5, 'N')"),
         {{QStringLiteral("A"), Customer}});
    const int a = addProduct(QStringLiteral("A"), 0, 1);
    iv().Shared().NewDocument(iv().SalesDocs().famSalRet, 11);
    l().Append();
    f(l(), "PRODKEY").SetAsInteger(a);
    f(l(), "QUANTITY").SetAsFloat(2);
    f(l(), "PRICE").SetAsFloat(50);
    l().Post();
    f(h(), "AC_CODE").SetAsString(Customer);
    EXPECT_EQ(n(h(), "DISC_PER"), 5);
    EXPECT_EQ(n(h(), "DISC_AMOUNT"), 5);
    EXPECT_FALSE(shown.contains(QStringLiteral("Discount Limit for this Party is exceeded.")));
    f(h(), "DISC_PER").SetAsFloat(6);
    EXPECT_TRUE(shown.contains(QStringLiteral("Discount Limit for this Party is exceeded.")));
    exec(QStringLiteral("UPDATE PARTYMAS SET CRESTRICT = 'Y'"));
    EXPECT_EQ(errorOf([&] { f(h(), "AC_CODE").SetAsString(Customer); }),
              QStringLiteral("Cannot make transactions for this customer/supplier."));
    h().Cancel();
}
