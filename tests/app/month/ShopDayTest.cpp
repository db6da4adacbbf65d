// A shop's day at the till on the program's own screens, typed as its cashier types it: a first start on
// an empty data folder makes the company through the wizard, the administrator signs in, the tea the shop
// sells is entered with its price and its opening stock, the till is shown and its pay types set up; then
// the day: sales in cash and by card, tea weighed out, a customer's return at the till refunded in cash, and
// the day's close, the till's payment summary and the cash account's ledger of the day read back from their
// PDFs; an invoice whose line has no price refused until it is priced. Every figure is worked out by hand
// beside the step that makes it.
#include "tests/app/month/MonthHarness.h"

#include "accounts/core/ui/SearchEx.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/IvPosDocs.h"
#include "inventory/core/ui/I_UpdateOpStock.h"
#include "reports/finance/Ledger.h"
#include "reports/inventory/ui/I_JournalReport.h"

#include <QButtonGroup>

namespace {

const QString kCash = QStringLiteral("12020001"), kCard = QStringLiteral("12030001"),
              kSales = QStringLiteral("41010001"), kTax = QStringLiteral("21040001");

class ShopDay : public KeyboardMonth {
protected:
    ShopDay() {
        companyCode = QStringLiteral("SDF");
        companyName = QStringLiteral("Shop Day Firm");
        companyMail = QStringLiteral("till@sdf.example");
    }
    // The store's stock of a product in its lower unit, the tea's unless another is named.
    double stock(int product = 0) {
        return scalar(QStringLiteral("SELECT LPKGSTOCK FROM I_PRODUCT WHERE PRODKEY = :P"),
                      {{QStringLiteral("P"), product ? product : prodKey}})
            .toDouble();
    }
    // A product's opening stock in the store at its cost, typed in its row of the opening stock's edit.
    void openingStock(const QString &code, const QString &cost, const QString &count,
                      const QString &shotName) {
        auto *form = open<TI_UpdateOpStockForm>(QStringLiteral("IV"), 406);
        ASSERT_TRUE(form);
        ScopedMessageAnswerer messages;
        press(Qt::Key_E, Qt::AltModifier);
        ASSERT_EQ(form->pages->currentWidget(), form->tsUpdate);
        const int row = rowShowing(form->grdEdit, QStringLiteral("Code"), code);
        ASSERT_GE(row, 0);
        ASSERT_NO_FATAL_FAILURE(clickCell(form->grdEdit, row, QStringLiteral("Cost")));
        type(cost);
        press(Qt::Key_Return);  // on to the store's column
        const QStringList locations = form->Data.LocationColumns();
        ASSERT_EQ(locations, QStringList{QStringLiteral("Store")});
        ASSERT_EQ(keyentry::focusedField(form->grdEdit), QStringLiteral("grid:Store"));
        type(count);
        press(Qt::Key_Return);
        if (!shotName.isEmpty())
            shot(shotName);
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        closeByKeys(form);
    }
    // The shop as its first morning finds it: the company made by the wizard, the tea entered with its
    // 100 pieces of opening stock at 1.200, the till shown and its pay types set up; the till open, its
    // receipts printed to receiptPdf.
    void openShop(TI_POSEntryForm *&till) {
        ASSERT_NO_FATAL_FAILURE(firstStart());

        // ---- the tea: kept and sold by the piece, 2.500 a piece retail
        prodKey = enterProduct(QStringLiteral("tea-"), QStringLiteral("TEA-0001"), QStringLiteral("PCS"),
                               QStringLiteral("PCS"), QStringLiteral("Green tea"), QStringLiteral("2.5"));
        ASSERT_GT(prodKey, 0);

        // ---- its opening stock: 100 pieces in the store at 1.200
        ASSERT_NO_FATAL_FAILURE(openingStock(QStringLiteral("TEA-0001"), QStringLiteral("1.2"),
                                             QStringLiteral("100"), QStringLiteral("day-02-opening-stock")));
        EXPECT_DOUBLE_EQ(stock(), 100);

        // ---- the till shown by its transaction code, its pay types cash and card
        ASSERT_NO_FATAL_FAILURE(showTillByItsCode(QStringLiteral("day-03-till-shown")));
        ASSERT_NO_FATAL_FAILURE(setUpPayTypes(QStringLiteral("day-04-pay-types")));

        // ---- the day at the till; each receipt printed is read back from its PDF
        receiptPdf = programFolder + QStringLiteral("/day-till.pdf");
        till = openTill(receiptPdf);
        ASSERT_TRUE(till);
    }
    // A till sale's debit to an account (credit negative).
    double saleLine(int no, const QString &account) {
        return scalar(
                   QStringLiteral("SELECT SUM(IIF(D.DR_CR = 'D', D.AMOUNT, -D.AMOUNT)) FROM TRANDET D JOIN "
                                  "TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO WHERE "
                                  "H.TRAN_CODE = 7 AND H.VOUCHER_NO = :N AND D.AC_CODE = :A"),
                   {{QStringLiteral("N"), no}, {QStringLiteral("A"), account}})
            .toDouble();
    }
    // The lines of a till sale's voucher, whatever its status: "account side amount", by account and side.
    QString voucherLines(int no) {
        return scalar(
                   QStringLiteral(
                       "SELECT LIST(L, '|') FROM (SELECT D.AC_CODE || ' ' || D.DR_CR || ' ' || "
                       "CAST(D.AMOUNT AS DECIMAL(18, 3)) L FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = "
                       "D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO WHERE H.TRAN_CODE = 7 AND H.VOUCHER_NO = :N "
                       "ORDER BY D.AC_CODE, D.DR_CR)"),
                   {{QStringLiteral("N"), no}})
            .toString();
    }
    // A click on a choice's round box.
    static void choose(QAbstractButton *b) { click(b, QPoint(8, b->height() / 2)); }
    int lastSale() {
        return scalar(QStringLiteral("SELECT MAX(INVNO) FROM I_INVMAS WHERE TRAN_CODE = 7")).toInt();
    }
    // The day's close: the till's payment summary of the point-of-sale journal (its detail: every receipt
    // with its lines), read from its preview; shotName names the picture of the dialog before it runs.
    QString paymentSummary(const QString &shotName, bool detail = false) {
        auto *journal = qobject_cast<TI_JournalRptDlgForm *>(openFromRibbon(QStringLiteral("IV"), 353));
        EXPECT_TRUE(journal);
        if (!journal)
            return {};
        ScopedMessageAnswerer messages;
        choose(journal->cxrgPtype->button(2));  // Point of Sale
        EXPECT_EQ(journal->cxpgRpts->currentWidget(), journal->cxtsPOS);
        choose(journal->cxrgRtype->button(detail ? 1 : 0));
        if (!shotName.isEmpty())
            shot(shotName);
        click(journal->cxbtnExecute);
        settle(100);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        const QString printed =
            previewText(journal, detail ? QStringLiteral("receipts") : QStringLiteral("payments"));
        click(journal->cxbtnCancel);
        return printed;
    }
    // A product scanned at the till by its code, and the quantity typed over the one the scan gave when
    // one is given.
    void scanAt(TI_POSEntryForm *till, const QString &code, const QString &quantity) {
        click(till->txtBarCode);
        type(code);
        press(Qt::Key_Return);
        if (quantity.isEmpty())
            return;
        ASSERT_NO_FATAL_FAILURE(
            clickCell(till->grdLines, till->grdLines->model()->rowCount() - 1, QStringLiteral("QUANTITY")));
        type(quantity);
        press(Qt::Key_Return);
    }
    // The cash tendered typed in the paid box, Enter.
    void tenderAt(TI_POSEntryForm *till, const QString &cash) {
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, till->edtPaid));
        type(cash);
        press(Qt::Key_Return);
    }
    void saveAt(TI_POSEntryForm *till) {
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, till->btnSave));
        press(Qt::Key_Space);
    }
    int prodKey = 0;
    QString receiptPdf;
};

}  // namespace

TEST_F(ShopDay, SalesAReturnAndTheClose) {
    TI_POSEntryForm *till = nullptr;
    ASSERT_NO_FATAL_FAILURE(openShop(till));
    // A product scanned and its quantity typed over the one the scan gave. Each new entry shows the
    // receipt number after the one just saved.
    int receipt = 0;
    const auto scan = [&](const QString &quantity) {
        press(Qt::Key_N, Qt::AltModifier);
        EXPECT_EQ(till->edtInvNo->text(), QString::number(++receipt));
        ASSERT_EQ(focused(), till->txtBarCode) << nameOf(focused()).toStdString();
        type(QStringLiteral("TEA-0001"));
        press(Qt::Key_Return);
        ASSERT_NO_FATAL_FAILURE(clickCell(till->grdLines, 0, QStringLiteral("QUANTITY")));
        type(quantity);
        press(Qt::Key_Return);
    };
    ScopedMessageAnswerer messages;

    // Four teas in cash: 4 x 2.5 = 10 and its 10 % tax, 11.000; 20 tendered, 9.000 change.
    ASSERT_NO_FATAL_FAILURE(scan(QStringLiteral("4")));
    EXPECT_EQ(till->lblTotal->text(), QStringLiteral("11.000"));
    ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, till->edtPaid));
    type(QStringLiteral("20"));
    press(Qt::Key_Return);
    EXPECT_EQ(till->lblPaid->text(), QStringLiteral("20.000"));
    EXPECT_EQ(till->lblChange->text(), QStringLiteral("9.000"));
    shot(QStringLiteral("day-05-cash-sale"));
    ASSERT_EQ(focused(), till->btnSave) << nameOf(focused()).toStdString();
    press(Qt::Key_Space);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    const int cashSale = lastSale();
    EXPECT_DOUBLE_EQ(stock(), 96);
    EXPECT_NEAR(saleLine(cashSale, kCash), 11, 1e-9);
    EXPECT_NEAR(saleLine(cashSale, kSales), -10, 1e-9);
    EXPECT_NEAR(saleLine(cashSale, kTax), -1, 1e-9);

    // A customer brings one tea back: a line of -1 at the till, -2.750 with its tax. Saved as it stands, it
    // is paid out of the cash (refused before as "More amount allocated"), the tea back in stock at its
    // cost of 1.200, the sale and the tax taken back.
    ASSERT_NO_FATAL_FAILURE(scan(QStringLiteral("-1")));
    EXPECT_EQ(till->lblTotal->text(), QStringLiteral("-2.750"));
    EXPECT_EQ(till->lblPaid->text(), QStringLiteral("-2.750"));  // what the cashier gives back
    EXPECT_EQ(till->lblChange->text(), QStringLiteral("0.000"));
    shot(QStringLiteral("day-06-return"));
    ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, till->btnSave));
    press(Qt::Key_Space);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    messages.clear();
    const int returned = lastSale();
    ASSERT_EQ(returned, cashSale + 1);
    EXPECT_DOUBLE_EQ(stock(), 97);
    EXPECT_NEAR(saleLine(returned, kCash), -2.75, 1e-9);
    EXPECT_NEAR(saleLine(returned, kSales), 2.5, 1e-9);
    EXPECT_NEAR(saleLine(returned, kTax), 0.25, 1e-9);
    EXPECT_NEAR(saleLine(returned, QStringLiteral("12040001")), 1.2, 1e-9);   // the inventory
    EXPECT_NEAR(saleLine(returned, QStringLiteral("51010001")), -1.2, 1e-9);  // its cost of sales
    expectPrinted(printedReceipt(receiptPdf),
                  {QStringLiteral("GREEN TEA -1 -2.500"), QStringLiteral("Paid -2.750"),
                   QStringLiteral("Total -2.750 Balance 0.000")});

    // The bill paid by card in the payment details (F8), the total they show, and the sale saved.
    const auto byCard = [&](const QString &total, const QString &typed) {
        ScopedDialogAnswerer details(QStringLiteral("TI_POSPayTypeForm"), [&](QDialog &d) {
            auto &dialog = static_cast<TI_POSPayTypeForm &>(d);
            showModal(d);
            EXPECT_EQ(dialog.lblTotal->text(), total);
            enterCardRow(dialog, typed);
            press(Qt::Key_O, Qt::AltModifier);
            return d.result();
        });
        press(Qt::Key_F8);
        EXPECT_EQ(details.count(), 1);
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, till->btnSave));
        press(Qt::Key_Space);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    };

    // Six teas by card, 16.500.
    ASSERT_NO_FATAL_FAILURE(scan(QStringLiteral("6")));
    ASSERT_NO_FATAL_FAILURE(byCard(QStringLiteral("16.500"), QStringLiteral("16.5")));
    const int cardSale = lastSale();
    EXPECT_EQ(cardSale, returned + 1);
    EXPECT_DOUBLE_EQ(stock(), 91);
    EXPECT_NEAR(saleLine(cardSale, kCard), 16.5, 1e-9);

    // Tea weighed out, 1.23456 typed: taken as the 1.235 the line shows in the three decimals of the
    // quantity (it was charged as typed, 3.395, under a line of 1.235). 1.235 x 2.5 = 3.0875, the line
    // 3.088 in the currency's decimals, its tax 0.309, 3.397 by card; the stock 1.235 less, its cost
    // 1.235 x 1.200 = 1.482; nothing left for the rounding account.
    ASSERT_NO_FATAL_FAILURE(scan(QStringLiteral("1.23456")));
    EXPECT_EQ(
        till->grdLines->cellText(till->grdLines->model()->dataRecNos().first(), QStringLiteral("QUANTITY")),
        QStringLiteral("1.235"));
    EXPECT_EQ(till->lblTotal->text(), QStringLiteral("3.397"));
    ASSERT_NO_FATAL_FAILURE(byCard(QStringLiteral("3.397"), QStringLiteral("3.397")));
    const int weighed = lastSale();
    EXPECT_EQ(weighed, cardSale + 1);
    EXPECT_NEAR(stock(), 91 - 1.235, 1e-9);
    EXPECT_NEAR(saleLine(weighed, kCard), 3.397, 1e-9);
    EXPECT_NEAR(saleLine(weighed, kSales), -3.088, 1e-9);
    EXPECT_NEAR(saleLine(weighed, kTax), -0.309, 1e-9);
    EXPECT_NEAR(saleLine(weighed, QStringLiteral("12040001")), -1.482, 1e-9);
    EXPECT_NEAR(saleLine(weighed, QStringLiteral("51010001")), 1.482, 1e-9);
    const QString rounding =
        scalar(QStringLiteral("SELECT FIRST 1 ROUNDING_DIFF_ACCODE FROM DEFA_AC")).toString();
    EXPECT_EQ(saleLine(weighed, rounding), 0);
    expectPrinted(printedReceipt(receiptPdf), {QStringLiteral("GREEN TEA 1.235 3.088")});
    closeByKeys(till);
    InventoryServices.PrintPOSRcpt = nullptr;

    // ---- the day's close: the till's payment summary, each pay type in the company's three decimals
    // (they printed with two): cash 11 - 2.75, the card's 16.5 + 3.397
    expectPrinted(paymentSummary(QStringLiteral("day-07-payment-summary")),
                  {QStringLiteral("USER : ADMIN"), QStringLiteral("Location CARD 19.897"),
                   QStringLiteral("Location CASH 8.250"), QStringLiteral("Total 28.147")});
    // ---- its detail: each receipt standing with its lines and what paid it, the return paid out in cash
    expectPrinted(paymentSummary(QStringLiteral("day-12-receipts"), true),
                  {QStringLiteral("TEA-0001 GREEN TEA PCS -1.00 2.500 -2.500 0.000 -2.500"),
                   QStringLiteral("CASH -2.750"),
                   QStringLiteral("TEA-0001 GREEN TEA PCS 6.00 2.500 15.000 0.000 15.000"),
                   QStringLiteral("CARD 16.500"), QStringLiteral("CARD 3.397")});
    // ---- and the cash account's ledger, its row ticked by the space bar: 11 in, 2.75 out, 8.250 left
    {
        TLedgerForm *ledger = nullptr;
        ASSERT_NO_FATAL_FAILURE(openLedgerTicked(ledger, kCash));
        ScopedMessageAnswerer messages;
        DataGrid *accounts = ledger->cxgrdLedgerAcDBTableView;
        const int row = rowShowing(accounts, QStringLiteral("AC_CODE"), kCash);
        // The balances in full beside the names (the screen cut them at the list's edge).
        const QRect list = accounts->view()->viewport()->rect();
        for (const char *column : {"DEBIT", "CREDIT"}) {
            const int at = accounts->model()->columnOfField(QLatin1String(column));
            EXPECT_TRUE(list.contains(accounts->view()->visualRect(accounts->model()->index(row, at))))
                << column;
        }
        shot(QStringLiteral("day-08-ledger"));
        ASSERT_NO_FATAL_FAILURE(click(ledger->cxbtnExecute));
        settle(100);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        const QString day = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        expectPrinted(
            previewText(ledger, QStringLiteral("ledger")),
            {QStringLiteral("12020001 CASH ON HAND"), QStringLiteral("Opening Balance 0.000 0.000"),
             day + QStringLiteral(" 1 11.000 0.000"), day + QStringLiteral(" 2 0.000 2.750"),
             QStringLiteral("Closing Balance 0.000 8.250Dr"), QStringLiteral("11.000 11.000"),
             QStringLiteral("Current Period Debit: 11.000"), QStringLiteral("Current Period Credit: 2.750")});
        ASSERT_NO_FATAL_FAILURE(click(ledger->cxButton1));
    }
}

// Discounts at the till, on a line and on the bill, each figure worked out by hand.
TEST_F(ShopDay, DiscountsOnALineAndOnTheBill) {
    TI_POSEntryForm *till = nullptr;
    ASSERT_NO_FATAL_FAILURE(openShop(till));
    ScopedMessageAnswerer messages;
    const auto typeInto = [&](const QString &field, const QString &text) {
        ASSERT_NO_FATAL_FAILURE(clickCell(till->grdLines, till->grdLines->model()->rowCount() - 1, field));
        type(text);
        press(Qt::Key_Return);
    };
    const auto scan = [&](const QString &quantity) {
        type(QStringLiteral("TEA-0001"));
        press(Qt::Key_Return);
        ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("QUANTITY"), quantity));
    };

    // Four teas, 10.000, with 1.000 off the line: 9.000 and its tax, 9.900. Then 0.900 off the bill
    // (10 %): 8.100 and its tax 0.810, 8.910 to pay at once (the tax stayed on 9.000 until the save, the
    // till asking 9.000); 10 tendered, 1.090 change.
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_NO_FATAL_FAILURE(scan(QStringLiteral("4")));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("DISC_AMOUNT"), QStringLiteral("1")));
    EXPECT_EQ(till->lblTotal->text(), QStringLiteral("9.900"));
    ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, till->edtDiscAmt));
    type(QStringLiteral("0.9"));
    press(Qt::Key_Tab);
    EXPECT_EQ(till->edtDiscPer->text(), QStringLiteral("10"));
    EXPECT_EQ(till->lblTotal->text(), QStringLiteral("8.910"));
    ASSERT_EQ(focused(), till->edtPaid) << nameOf(focused()).toStdString();
    type(QStringLiteral("10"));
    press(Qt::Key_Return);
    EXPECT_EQ(till->lblChange->text(), QStringLiteral("1.090"));
    ASSERT_EQ(focused(), till->btnSave) << nameOf(focused()).toStdString();
    press(Qt::Key_Space);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    messages.clear();
    const int sale = lastSale();
    EXPECT_NEAR(saleLine(sale, kCash), 8.91, 1e-9);
    EXPECT_NEAR(saleLine(sale, kSales), -9, 1e-9);
    EXPECT_NEAR(saleLine(sale, kTax), -0.81, 1e-9);
    EXPECT_NEAR(saleLine(sale, QStringLiteral("52040006")), 0.9, 1e-9);  // the sales discount
    EXPECT_DOUBLE_EQ(stock(), 96);
    // The receipt adds up as the customer reads it: 9.000 less 0.900 and the tax 0.810 (not printed
    // before), 8.910.
    expectPrinted(printedReceipt(receiptPdf),
                  {QStringLiteral("GREEN TEA 4 9.000"), QStringLiteral("Sub Total 9.000"),
                   QStringLiteral("Discount 0.900"), QStringLiteral("Tax 0.810"),
                   QStringLiteral("Paid 8.910"), QStringLiteral("Total 8.910 Balance 0.000")});

    // Four teas with 1.000 off the line and 10 % off the bill, 8.910; then the customer takes six: the
    // quantity changed takes both discounts with it, as a price changed does, 15.000 and its tax 1.500,
    // 16.500 in cash; nothing for the sales discount.
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_NO_FATAL_FAILURE(scan(QStringLiteral("4")));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("DISC_AMOUNT"), QStringLiteral("1")));
    ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, till->edtDiscPer));
    type(QStringLiteral("10"));
    press(Qt::Key_Tab);
    EXPECT_EQ(till->lblTotal->text(), QStringLiteral("8.910"));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("QUANTITY"), QStringLiteral("6")));
    EXPECT_EQ(till->grdLines->cellText(till->grdLines->model()->dataRecNos().first(),
                                       QStringLiteral("DISC_AMOUNT")),
              QStringLiteral("0.000"));
    EXPECT_EQ(till->edtDiscAmt->text(), QStringLiteral("0.000"));
    EXPECT_EQ(till->lblTotal->text(), QStringLiteral("16.500"));
    ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, till->edtPaid));
    type(QStringLiteral("20"));
    press(Qt::Key_Return);
    EXPECT_EQ(till->lblChange->text(), QStringLiteral("3.500"));
    press(Qt::Key_Space);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    messages.clear();
    const int six = lastSale();
    ASSERT_EQ(six, sale + 1);
    EXPECT_NEAR(saleLine(six, kCash), 16.5, 1e-9);
    EXPECT_NEAR(saleLine(six, kSales), -15, 1e-9);
    EXPECT_NEAR(saleLine(six, kTax), -1.5, 1e-9);
    EXPECT_EQ(saleLine(six, QStringLiteral("52040006")), 0);
    EXPECT_DOUBLE_EQ(stock(), 90);

    // Two teas, 5.000: 6.000 off the line is more than it comes to and is refused (it was taken, the
    // till then owing the customer 1.100 for the two teas); the line keeps no discount, 5.500.
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_NO_FATAL_FAILURE(scan(QStringLiteral("2")));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("DISC_AMOUNT"), QStringLiteral("6")));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Cannot accept discount more than amount")});
    messages.clear();
    press(Qt::Key_Escape);  // the cashier gives the figure up
    EXPECT_EQ(till->lblTotal->text(), QStringLiteral("5.500"));
    // Nor may the bill's discount pass the bill: 150 % of it is refused (it was taken, and the sale
    // saved as 2.750 paid out of the cash for the two teas), the bill stays as it was.
    ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, till->edtDiscPer));
    type(QStringLiteral("150"));
    press(Qt::Key_Tab);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Cannot accept discount more than amount")});
    messages.clear();
    EXPECT_EQ(till->lblTotal->text(), QStringLiteral("5.500"));
    ASSERT_NO_FATAL_FAILURE(click(till->btnUndo));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();

    // A tea of the first sale brought back: -1 at 2.500 with the 0.250 it had off, -2.250 and its tax,
    // 2.475 paid out (the discount had been added to what went back: 3.025). Saved as it stands; the
    // tea back in stock at its cost, the sale, the tax and the cash taken back by what the tea fetched.
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_NO_FATAL_FAILURE(scan(QStringLiteral("-1")));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("DISC_AMOUNT"), QStringLiteral("0.25")));
    EXPECT_EQ(till->lblTotal->text(), QStringLiteral("-2.475"));
    EXPECT_EQ(till->lblPaid->text(), QStringLiteral("-2.475"));
    ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, till->btnSave));
    press(Qt::Key_Space);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    const int back = lastSale();
    ASSERT_EQ(back, six + 1);
    EXPECT_NEAR(saleLine(back, kCash), -2.475, 1e-9);
    EXPECT_NEAR(saleLine(back, kSales), 2.25, 1e-9);
    EXPECT_NEAR(saleLine(back, kTax), 0.225, 1e-9);
    EXPECT_NEAR(saleLine(back, QStringLiteral("12040001")), 1.2, 1e-9);  // the inventory
    EXPECT_DOUBLE_EQ(stock(), 91);
    expectPrinted(printedReceipt(receiptPdf),
                  {QStringLiteral("GREEN TEA -1 -2.250"), QStringLiteral("Total -2.475 Balance 0.000")});

    // Four teas and two, 16.500, and 10 % off the bill, 1.500: 14.850. The two taken off, the bill's
    // discount goes as with any change of the lines (it stayed 1.500 beside its 10 % of 10.000, the tax
    // taken on 9.000 and the sale on 8.500: 9.400 paid); 11.000, and 10 % again: 1.000 off, 9.900.
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_NO_FATAL_FAILURE(scan(QStringLiteral("4")));
    ASSERT_NO_FATAL_FAILURE(click(till->txtBarCode));
    ASSERT_NO_FATAL_FAILURE(scan(QStringLiteral("2")));
    EXPECT_EQ(till->lblTotal->text(), QStringLiteral("16.500"));
    ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, till->edtDiscPer));
    type(QStringLiteral("10"));
    press(Qt::Key_Tab);
    EXPECT_EQ(till->lblTotal->text(), QStringLiteral("14.850"));
    press(Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Delete this Record?")});
    messages.clear();
    EXPECT_EQ(till->lblTotal->text(), QStringLiteral("11.000"));
    EXPECT_EQ(till->edtDiscAmt->text(), QStringLiteral("0.000"));
    ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, till->edtDiscPer));
    type(QStringLiteral("10"));
    press(Qt::Key_Tab);
    EXPECT_EQ(till->lblTotal->text(), QStringLiteral("9.900"));
    ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, till->edtPaid));
    EXPECT_EQ(till->edtDiscAmt->text(), QStringLiteral("1.000"));
    type(QStringLiteral("10"));
    press(Qt::Key_Return);
    EXPECT_EQ(till->lblChange->text(), QStringLiteral("0.100"));
    press(Qt::Key_Space);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    const int lessOne = lastSale();
    ASSERT_EQ(lessOne, back + 1);
    EXPECT_NEAR(saleLine(lessOne, kCash), 9.9, 1e-9);
    EXPECT_NEAR(saleLine(lessOne, kSales), -10, 1e-9);
    EXPECT_NEAR(saleLine(lessOne, kTax), -0.9, 1e-9);
    EXPECT_NEAR(saleLine(lessOne, QStringLiteral("52040006")), 1, 1e-9);
    EXPECT_DOUBLE_EQ(stock(), 87);
    closeByKeys(till);
    InventoryServices.PrintPOSRcpt = nullptr;
}

// What a cashier takes back before the customer pays, and what the till must refuse: a line scanned by
// mistake taken off by its key, a tender short of the bill, a sale left with no lines, payment rows of the
// bill's other sign, more than the store holds in two scans of one product; a sale cancelled after it was
// saved, a sale paid by card and cash, and the day's close.
TEST_F(ShopDay, ALineTakenOffAndWhatTheTillRefuses) {
    TI_POSEntryForm *till = nullptr;
    ASSERT_NO_FATAL_FAILURE(openShop(till));
    ScopedMessageAnswerer messages;
    const auto scan = [&](const QString &quantity) { scanAt(till, QStringLiteral("TEA-0001"), quantity); };
    const auto tender = [&](const QString &cash) { tenderAt(till, cash); };
    const auto save = [&] { saveAt(till); };
    const auto lines = [&] { return till->grdLines->model()->rowCount(); };
    // The one message of a refusal, by its start.
    const auto refusedWith = [&](const QString &start) {
        EXPECT_EQ(messages.texts().size(), 1) << messages.texts().join('|').toStdString();
        EXPECT_TRUE(messages.texts().join('|').startsWith(start)) << messages.texts().join('|').toStdString();
        messages.clear();
    };

    // Four teas, then the tea scanned again: a second line of one, five teas 13.750; 20 tendered, 6.250
    // change. The second line taken off by Alt+L (asked, yes): 11.000 with its tax of 1.000, 9.000 change.
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_NO_FATAL_FAILURE(scan(QStringLiteral("4")));
    ASSERT_NO_FATAL_FAILURE(scan(QString()));
    EXPECT_EQ(lines(), 2);
    EXPECT_EQ(till->lblTotal->text(), QStringLiteral("13.750"));
    ASSERT_NO_FATAL_FAILURE(tender(QStringLiteral("20")));
    EXPECT_EQ(till->lblChange->text(), QStringLiteral("6.250"));
    press(Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Delete this Record?")});
    messages.clear();
    shot(QStringLiteral("day-09-line-taken-off"));
    EXPECT_EQ(lines(), 1);
    EXPECT_EQ(till->lblTotal->text(), QStringLiteral("11.000"));
    EXPECT_EQ(till->lblChange->text(), QStringLiteral("9.000"));
    EXPECT_EQ(focused(), till->txtBarCode) << nameOf(focused()).toStdString();
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    messages.clear();
    const int sold = lastSale();
    EXPECT_DOUBLE_EQ(stock(), 96);
    EXPECT_NEAR(saleLine(sold, kCash), 11, 1e-9);
    EXPECT_NEAR(saleLine(sold, kSales), -10, 1e-9);
    EXPECT_NEAR(saleLine(sold, kTax), -1, 1e-9);
    expectPrinted(printedReceipt(receiptPdf),
                  {QStringLiteral("GREEN TEA 4 10.000"), QStringLiteral("Total 11.000 Balance 0.000")});
    EXPECT_FALSE(printedLines(PdfText(receiptPdf)).contains(QStringLiteral("GREEN TEA 1 2.500")));

    // Two teas, 5.500, 20 tendered and then 5 typed over it: refused as short, and the Save that follows
    // refuses the 5 the box shows again, the sale not saved (it was saved as paid by the 20 before, and
    // with 5 alone the Save said no payment was taken).
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_NO_FATAL_FAILURE(scan(QStringLiteral("2")));
    ASSERT_NO_FATAL_FAILURE(tender(QStringLiteral("20")));
    EXPECT_EQ(till->lblChange->text(), QStringLiteral("14.500"));
    ASSERT_NO_FATAL_FAILURE(tender(QStringLiteral("5")));
    refusedWith(QStringLiteral("The cash tendered is short"));
    EXPECT_EQ(till->edtPaid->text(), QStringLiteral("5"));
    EXPECT_EQ(till->lblPaid->text(), QStringLiteral("5.000"));
    EXPECT_EQ(till->lblChange->text(), QStringLiteral("0.000"));
    ASSERT_NO_FATAL_FAILURE(save());
    refusedWith(QStringLiteral("The cash tendered is short"));
    EXPECT_EQ(lastSale(), sold);
    // The two teas taken off, nothing is left to sell: the save is refused (it stored an empty receipt of
    // 0.000 under the next number).
    press(Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(lines(), 0);
    messages.clear();
    ASSERT_NO_FATAL_FAILURE(save());
    refusedWith(QStringLiteral("The sale has no lines"));
    EXPECT_EQ(lastSale(), sold);
    ASSERT_NO_FATAL_FAILURE(click(till->btnUndo));

    // A payment row of the bill's other sign is refused at the payment details' Ok, which stay open
    // until Escape gives the row up: a card row of +10 on a refund of four teas, -11.000 (it was saved,
    // the cash paying out 21.000), and one of -5 on a sale of 11.000 (saved, the cash taking 16.000).
    for (const auto &[quantity, card] : {std::pair{"-4", "10"}, std::pair{"4", "-5"}}) {
        SCOPED_TRACE(quantity);
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_NO_FATAL_FAILURE(scan(QLatin1String(quantity)));
        ScopedDialogAnswerer details(QStringLiteral("TI_POSPayTypeForm"), [&](QDialog &d) {
            auto &dialog = static_cast<TI_POSPayTypeForm &>(d);
            showModal(d);
            enterCardRow(dialog, QLatin1String(card));
            press(Qt::Key_O, Qt::AltModifier);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(messages.texts().size(), 1);
            press(Qt::Key_Escape);
            return d.result();
        });
        press(Qt::Key_F8);
        EXPECT_EQ(details.count(), 1);
        const QStringList refused = messages.texts();
        messages.clear();
        EXPECT_EQ(refused.size(), 1);
        EXPECT_TRUE(refused.join('|').contains(QStringLiteral("CARD"))) << refused.join('|').toStdString();
        EXPECT_EQ(I_DataModule->PosDocs().cdsInvPos.RecordCount(), 0);
        ASSERT_NO_FATAL_FAILURE(click(till->btnUndo));
    }
    EXPECT_EQ(lastSale(), sold);

    QList<std::pair<QString, double>> ledgerBefore;
    for (const QString &account :
         {kCash, kSales, kTax, QStringLiteral("12040001"), QStringLiteral("51010001")})
        ledgerBefore.append({account, balanceOf(account)});
    EXPECT_NEAR(ledgerBefore.first().second, 11, 1e-9);
    // Sixty teas, and sixty again in a second scan: 120 of the 96 the store holds is refused at the save
    // with nothing stored; the second line taken off, the sixty are sold.
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_NO_FATAL_FAILURE(scan(QStringLiteral("60")));
    ASSERT_NO_FATAL_FAILURE(scan(QStringLiteral("60")));
    ASSERT_NO_FATAL_FAILURE(tender(QStringLiteral("400")));
    messages.clear();
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Insufficient stock for GREEN TEA")});
    messages.clear();
    EXPECT_EQ(lastSale(), sold);
    EXPECT_DOUBLE_EQ(stock(), 96);
    press(Qt::Key_L, Qt::AltModifier);
    messages.clear();
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    messages.clear();
    const int sixty = lastSale();
    EXPECT_EQ(sixty, sold + 1);
    EXPECT_DOUBLE_EQ(stock(), 36);
    EXPECT_NEAR(saleLine(sixty, kCash), 165, 1e-9);

    // The sixty cancelled after the save (asked twice, yes): back in the store, and the ledger as it was
    // before the sale: the cash 11.000, the sales 10.000, the inventory and its cost of sales. Its voucher
    // keeps the lines it had, as a cancelled invoice's does (its sales and tax lines had gone and the
    // others stayed), the ledger passing it over.
    const QString sixtyLines = voucherLines(sixty);
    for (const char *posted : {"12020001 D 165.000", "41010001 C 150.000", "21040001 C 15.000",
                               "12040001 C 72.000", "51010001 D 72.000"})
        EXPECT_TRUE(sixtyLines.contains(QLatin1String(posted)))
            << posted << " in " << sixtyLines.toStdString();
    ASSERT_NO_FATAL_FAILURE(click(till->btnDelete));
    EXPECT_EQ(messages.texts().size(), 2) << messages.texts().join('|').toStdString();
    messages.clear();
    EXPECT_DOUBLE_EQ(stock(), 96);
    EXPECT_EQ(scalar(QStringLiteral("SELECT TRAN_STATUS FROM I_INVMAS WHERE TRAN_CODE = 7 AND INVNO = :N"),
                     {{QStringLiteral("N"), sixty}})
                  .toString(),
              QStringLiteral("C"));
    for (const auto &[account, before] : ledgerBefore)
        EXPECT_NEAR(balanceOf(account), before, 1e-9) << account.toStdString();
    EXPECT_EQ(voucherLines(sixty).toStdString(), sixtyLines.toStdString());

    // Four teas, 11.000, paid 5 by card (F8) and the rest in cash: 10 tendered for the 6.000 due, 4.000
    // change; the card row 5, the cash row 6.
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_NO_FATAL_FAILURE(scan(QStringLiteral("4")));
    {
        ScopedDialogAnswerer details(QStringLiteral("TI_POSPayTypeForm"), [&](QDialog &d) {
            showModal(d);
            enterCardRow(static_cast<TI_POSPayTypeForm &>(d), QStringLiteral("5"));
            press(Qt::Key_O, Qt::AltModifier);
            return d.result();
        });
        press(Qt::Key_F8);
        EXPECT_EQ(details.count(), 1);
    }
    ASSERT_NO_FATAL_FAILURE(tender(QStringLiteral("10")));
    EXPECT_EQ(till->lblPaid->text(), QStringLiteral("15.000"));
    EXPECT_EQ(till->lblChange->text(), QStringLiteral("4.000"));
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    messages.clear();
    const int split = lastSale();
    EXPECT_EQ(split, sixty + 1);
    EXPECT_NEAR(saleLine(split, kCard), 5, 1e-9);
    EXPECT_NEAR(saleLine(split, kCash), 6, 1e-9);
    EXPECT_DOUBLE_EQ(stock(), 92);
    expectPrinted(printedReceipt(receiptPdf),
                  {QStringLiteral("GREEN TEA 4 10.000"), QStringLiteral("Total 11.000 Balance 0.000")});
    closeByKeys(till);
    InventoryServices.PrintPOSRcpt = nullptr;

    // The day's close counts the sales that stand, 11 + 6 in cash and 5 by card, not the sixty cancelled.
    const QString summary = paymentSummary(QString());
    expectPrinted(summary, {QStringLiteral("Location CARD 5.000"), QStringLiteral("Location CASH 17.000"),
                            QStringLiteral("Total 22.000")});
    EXPECT_FALSE(summary.contains(QStringLiteral("165"))) << summary.toStdString();
}

// Paper cups kept by the piece and sold by the dozen, under the retail and the wholesale price, one
// brought back, and one price type that has no price for them.
TEST_F(ShopDay, ADozenAndASecondPriceType) {
    TI_POSEntryForm *till = nullptr;
    ASSERT_NO_FATAL_FAILURE(openShop(till));
    closeByKeys(till);
    // ---- the cups: 0.500 a piece retail, 0.400 wholesale, none for a dealer; 120 pieces at 0.200
    const int cup = enterProduct(QStringLiteral("cup-"), QStringLiteral("CUP-0001"), QStringLiteral("PCS"),
                                 QStringLiteral("DOZEN"), QStringLiteral("Paper cup"), QStringLiteral("0.5"),
                                 QString(), QStringLiteral("0.4"));
    ASSERT_GT(cup, 0);
    ASSERT_NO_FATAL_FAILURE(
        openingStock(QStringLiteral("CUP-0001"), QStringLiteral("0.2"), QStringLiteral("120"), QString()));
    const auto cups = [&] { return stock(cup); };
    EXPECT_DOUBLE_EQ(cups(), 120);
    till = openTill(receiptPdf);
    ASSERT_TRUE(till);
    ScopedMessageAnswerer messages;
    const auto scan = [&] {
        click(till->txtBarCode);
        type(QStringLiteral("CUP-0001"));
        press(Qt::Key_Return);
    };
    const auto priceType = [&](const QString &name) {
        click(till->lcbPriceType);
        type(name);
        press(Qt::Key_Return);
        press(Qt::Key_Return);
    };
    const auto line = [&](int at, const char *field) {
        return till->grdLines->cellText(till->grdLines->model()->dataRecNos().value(at),
                                        QLatin1String(field));
    };
    const auto save = [&] {
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, till->btnSave));
        press(Qt::Key_Space);
    };

    // A dozen at retail, 12 x 0.5 = 6.000; then a dozen at wholesale, 12 x 0.4 = 4.800: 10.800 and its
    // tax 1.080, 11.880; 20 tendered, 8.120 change. The store gives 24 pieces at 0.200, 4.800.
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_NO_FATAL_FAILURE(scan());
    EXPECT_EQ(line(0, "unitdesc"), QStringLiteral("DOZEN"));
    EXPECT_EQ(line(0, "PRICE"), QStringLiteral("6.000"));
    ASSERT_NO_FATAL_FAILURE(priceType(QStringLiteral("Wholesale")));
    ASSERT_NO_FATAL_FAILURE(scan());
    EXPECT_EQ(line(1, "PRICE"), QStringLiteral("4.800"));
    EXPECT_EQ(till->lblTotal->text(), QStringLiteral("11.880"));
    ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, till->edtPaid));
    type(QStringLiteral("20"));
    press(Qt::Key_Return);
    EXPECT_EQ(till->lblChange->text(), QStringLiteral("8.120"));
    shot(QStringLiteral("day-10-dozens"));
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    const int sold = lastSale();
    EXPECT_DOUBLE_EQ(cups(), 96);
    EXPECT_NEAR(saleLine(sold, kCash), 11.88, 1e-9);
    EXPECT_NEAR(saleLine(sold, kSales), -10.8, 1e-9);
    EXPECT_NEAR(saleLine(sold, kTax), -1.08, 1e-9);
    EXPECT_NEAR(saleLine(sold, QStringLiteral("12040001")), -4.8, 1e-9);

    // A dozen brought back at retail: 6.600 paid out, 12 pieces back at their 0.200.
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_NO_FATAL_FAILURE(scan());
    ASSERT_NO_FATAL_FAILURE(clickCell(till->grdLines, 0, QStringLiteral("QUANTITY")));
    type(QStringLiteral("-1"));
    press(Qt::Key_Return);
    EXPECT_EQ(till->lblTotal->text(), QStringLiteral("-6.600"));
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    const int back = lastSale();
    EXPECT_EQ(back, sold + 1);
    EXPECT_DOUBLE_EQ(cups(), 108);
    EXPECT_NEAR(saleLine(back, kCash), -6.6, 1e-9);
    EXPECT_NEAR(saleLine(back, QStringLiteral("12040001")), 2.4, 1e-9);

    // A dozen scanned at retail, 6.000, and 10 % off the bill; then the price type changed to wholesale
    // and every line priced again by Alt+R: the dozen at 4.800 (it kept the 6.000 it was scanned at), the
    // bill's discount gone with the price as with any change of the lines (its 0.600 had stayed beside
    // the 10 %, the tax taken on 4.320: 4.632), 5.280 with its tax. 10 % off again, 0.480: 4.320 and its
    // tax 0.432, 4.752 in cash. The store gives 12 pieces at 0.200.
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_NO_FATAL_FAILURE(scan());
    EXPECT_EQ(line(0, "PRICE"), QStringLiteral("6.000"));
    ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, till->edtDiscPer));
    type(QStringLiteral("10"));
    press(Qt::Key_Tab);
    EXPECT_EQ(till->lblTotal->text(), QStringLiteral("5.940"));
    ASSERT_NO_FATAL_FAILURE(priceType(QStringLiteral("Wholesale")));
    press(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(line(0, "PRICE"), QStringLiteral("4.800"));
    EXPECT_EQ(till->edtDiscAmt->text(), QStringLiteral("0.000"));
    EXPECT_EQ(till->lblTotal->text(), QStringLiteral("5.280"));
    EXPECT_EQ(focused(), till->txtBarCode) << nameOf(focused()).toStdString();
    shot(QStringLiteral("day-11-repriced"));
    ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, till->edtDiscPer));
    type(QStringLiteral("10"));
    press(Qt::Key_Tab);
    EXPECT_EQ(till->lblTotal->text(), QStringLiteral("4.752"));
    ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, till->edtPaid));
    EXPECT_EQ(till->edtDiscAmt->text(), QStringLiteral("0.480"));
    type(QStringLiteral("5"));
    press(Qt::Key_Return);
    EXPECT_EQ(till->lblChange->text(), QStringLiteral("0.248"));
    press(Qt::Key_Space);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    messages.clear();
    const int repriced = lastSale();
    EXPECT_EQ(repriced, back + 1);
    EXPECT_DOUBLE_EQ(cups(), 96);
    EXPECT_NEAR(saleLine(repriced, kCash), 4.752, 1e-9);
    EXPECT_NEAR(saleLine(repriced, kSales), -4.8, 1e-9);
    EXPECT_NEAR(saleLine(repriced, kTax), -0.432, 1e-9);
    EXPECT_NEAR(saleLine(repriced, QStringLiteral("52040006")), 0.48, 1e-9);  // the sales discount

    // Under the dealer's price the cups have none: the dozen at 0.000 is refused at the save, the
    // settings allowing no zero price (it was saved, twelve cups given away).
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_NO_FATAL_FAILURE(priceType(QStringLiteral("Dealer")));
    ASSERT_NO_FATAL_FAILURE(scan());
    EXPECT_EQ(line(0, "PRICE"), QStringLiteral("0.000"));
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_EQ(messages.texts().size(), 1) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(messages.texts().join('|').startsWith(QStringLiteral("Zero Price is not allowed: PAPER CUP")))
        << messages.texts().join('|').toStdString();
    messages.clear();
    EXPECT_EQ(lastSale(), repriced);
    EXPECT_DOUBLE_EQ(cups(), 96);
    ASSERT_NO_FATAL_FAILURE(click(till->btnUndo));
    closeByKeys(till);
    InventoryServices.PrintPOSRcpt = nullptr;

    // The day's close: 11.880 and 4.752 in and 6.600 out of the cash, 10.032.
    expectPrinted(paymentSummary(QString()),
                  {QStringLiteral("Location CASH 10.032"), QStringLiteral("Total 10.032")});
}

// The receipt tells how the bill was paid: each pay type with what it took, the cash tendered and the
// change; a sale found again later prints alike.
TEST_F(ShopDay, TheReceiptShowsThePayTypesTheTenderAndTheChange) {
    TI_POSEntryForm *till = nullptr;
    ASSERT_NO_FATAL_FAILURE(openShop(till));
    closeByKeys(till);
    // ---- honey by the jar, 8.273 retail; 10 jars at 4.000
    ASSERT_GT(enterProduct(QStringLiteral("hon-"), QStringLiteral("HON-0001"), QStringLiteral("PCS"),
                           QStringLiteral("PCS"), QStringLiteral("Honey jar"), QStringLiteral("8.273")),
              0);
    ASSERT_NO_FATAL_FAILURE(
        openingStock(QStringLiteral("HON-0001"), QStringLiteral("4"), QStringLiteral("10"), QString()));
    till = openTill(receiptPdf);
    ASSERT_TRUE(till);
    ScopedMessageAnswerer messages;
    const auto scan = [&](const QString &code, const QString &quantity) { scanAt(till, code, quantity); };
    const auto tender = [&](const QString &cash) { tenderAt(till, cash); };
    const auto save = [&] {
        ASSERT_NO_FATAL_FAILURE(saveAt(till));
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        messages.clear();
    };
    const auto card = [&](const QString &amount) {
        ScopedDialogAnswerer details(QStringLiteral("TI_POSPayTypeForm"), [&](QDialog &d) {
            showModal(d);
            enterCardRow(static_cast<TI_POSPayTypeForm &>(d), amount);
            press(Qt::Key_O, Qt::AltModifier);
            return d.result();
        });
        press(Qt::Key_F8);
        EXPECT_EQ(details.count(), 1);
    };
    const auto kept = [&](int no) {
        return scalar(QStringLiteral("SELECT TENDERED FROM I_INVMAS WHERE TRAN_CODE = 7 AND INVNO = :N"),
                      {{QStringLiteral("N"), no}});
    };

    // Three lines: a tea 2.750, two teas 5.500, the honey 8.273 and its tax 0.827, 9.100: 17.350; 20
    // tendered, 2.650 change. The cash row keeps the 17.350 the ledger takes; the 20 is kept beside it.
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_NO_FATAL_FAILURE(scan(QStringLiteral("TEA-0001"), QStringLiteral("1")));
    ASSERT_NO_FATAL_FAILURE(scan(QStringLiteral("TEA-0001"), QStringLiteral("2")));
    ASSERT_NO_FATAL_FAILURE(scan(QStringLiteral("HON-0001"), QString()));
    EXPECT_EQ(till->grdLines->model()->rowCount(), 3);
    EXPECT_EQ(till->lblTotal->text(), QStringLiteral("17.350"));
    ASSERT_NO_FATAL_FAILURE(tender(QStringLiteral("20")));
    EXPECT_EQ(till->lblChange->text(), QStringLiteral("2.650"));
    ASSERT_NO_FATAL_FAILURE(save());
    const int cashSale = lastSale();
    EXPECT_NEAR(saleLine(cashSale, kCash), 17.35, 1e-9);
    EXPECT_NEAR(saleLine(cashSale, kSales), -15.773, 1e-9);
    EXPECT_NEAR(saleLine(cashSale, kTax), -1.577, 1e-9);
    EXPECT_NEAR(scalar(QStringLiteral("SELECT SUM(P.AMOUNT) FROM I_INVPOS P JOIN I_INVMAS M ON M.INVKEY = "
                                      "P.INVKEY WHERE M.TRAN_CODE = 7 AND M.INVNO = :N"),
                       {{QStringLiteral("N"), cashSale}})
                    .toDouble(),
                17.35, 1e-9);
    EXPECT_NEAR(kept(cashSale).toDouble(), 20, 1e-9);
    const QStringList cashReceipt{
        QStringLiteral("GREEN TEA 1 2.500"), QStringLiteral("GREEN TEA 2 5.000"),
        QStringLiteral("HONEY JAR 1 8.273"), QStringLiteral("Total 17.350 Balance 0.000"),
        QStringLiteral("CASH 17.350"),       QStringLiteral("Tendered 20.000"),
        QStringLiteral("Change 2.650")};
    expectPrinted(printedReceipt(receiptPdf), cashReceipt);
    EXPECT_FALSE(PdfText(receiptPdf).contains(QStringLiteral("CARD")));

    // The honey alone, 9.100, half by card and half in cash with a 10 note: the cash row 4.550, the
    // change 5.450.
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_NO_FATAL_FAILURE(scan(QStringLiteral("HON-0001"), QString()));
    ASSERT_NO_FATAL_FAILURE(card(QStringLiteral("4.55")));
    ASSERT_NO_FATAL_FAILURE(tender(QStringLiteral("10")));
    EXPECT_EQ(till->lblPaid->text(), QStringLiteral("14.550"));
    EXPECT_EQ(till->lblChange->text(), QStringLiteral("5.450"));
    ASSERT_NO_FATAL_FAILURE(save());
    const int split = lastSale();
    EXPECT_EQ(split, cashSale + 1);
    EXPECT_NEAR(saleLine(split, kCard), 4.55, 1e-9);
    EXPECT_NEAR(saleLine(split, kCash), 4.55, 1e-9);
    expectPrinted(
        printedReceipt(receiptPdf),
        {QStringLiteral("Total 9.100 Balance 0.000"), QStringLiteral("CASH 4.550"),
         QStringLiteral("CARD 4.550"), QStringLiteral("Tendered 10.000"), QStringLiteral("Change 5.450")});

    // A tea all by card, nothing tendered: the card's row, and neither a tender nor a change.
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_NO_FATAL_FAILURE(scan(QStringLiteral("TEA-0001"), QString()));
    ASSERT_NO_FATAL_FAILURE(card(QStringLiteral("2.75")));
    ASSERT_NO_FATAL_FAILURE(save());
    const int byCard = lastSale();
    EXPECT_TRUE(kept(byCard).isNull());
    const QString cardReceipt = printedReceipt(receiptPdf);
    expectPrinted(cardReceipt, {QStringLiteral("CARD 2.750")});
    for (const char *absent : {"Tendered", "Change", "CASH"})
        EXPECT_FALSE(cardReceipt.contains(QLatin1String(absent))) << absent;

    // The first sale found again by its number and printed again: as it printed at the counter.
    {
        ScopedDialogAnswerer search(QStringLiteral("SearchExForm"), [&](QDialog &d) {
            auto &f = static_cast<TSearchExForm &>(d);
            showModal(d);
            const int row = rowShowing(f.cxgrdSearch, QStringLiteral("INVNO"), QString::number(cashSale));
            EXPECT_GE(row, 0);
            if (row >= 0)
                clickCell(f.cxgrdSearch, row, QStringLiteral("INVNO"));
            click(f.cxbtnOK);
            return d.result();
        });
        click(till->btnFind);
        settle(50);
        ASSERT_EQ(search.count(), 1);
    }
    ASSERT_EQ(till->edtInvNo->text(), QString::number(cashSale));
    expectPrinted(printedReceipt(receiptPdf), cashReceipt);
    closeByKeys(till);
    InventoryServices.PrintPOSRcpt = nullptr;
}

// An invoice whose line the product left at no price, the dealer's price type having none for the tea: the
// save is refused naming the line, nothing is written and the entry stays on screen to be put right; the
// price typed into the line, the save posts it.
TEST_F(ShopDay, AnInvoiceLineAtNoPriceIsRefusedUntilItIsPriced) {
    ASSERT_NO_FATAL_FAILURE(firstStart());
    prodKey = enterProduct(QStringLiteral("tea-"), QStringLiteral("TEA-0001"), QStringLiteral("PCS"),
                           QStringLiteral("PCS"), QStringLiteral("Green tea"), QStringLiteral("2.5"));
    ASSERT_GT(prodKey, 0);
    ASSERT_NO_FATAL_FAILURE(
        openingStock(QStringLiteral("TEA-0001"), QStringLiteral("1.2"), QStringLiteral("100"), QString()));
    QString customer;
    ASSERT_NO_FATAL_FAILURE(customer = enterParty(110, "Corner Cafe"));
    const auto invoices = [&] { return scalar(QStringLiteral("SELECT COUNT(*) FROM I_INVMAS")).toInt(); };

    auto *inv = open<TI_SalesInvoiceForm>(QStringLiteral("IV"), 20203001);
    ASSERT_TRUE(inv);
    ScopedMessageAnswerer messages;
    ASSERT_NO_FATAL_FAILURE(newDocumentFor(inv, customer));
    click(inv->cxdblkpPriceType);
    type(QStringLiteral("Dealer"));
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(enterLine(inv->cxgrdProdEntry, {{"PRODCODE", "TEA-0001"}, {"QUANTITY", "4"}}));
    DataGrid *grid = inv->cxgrdProdEntry;
    const auto cell = [grid](const char *field) {
        return grid->cellText(grid->model()->dataRecNos().value(0), QLatin1String(field));
    };
    EXPECT_EQ(cell("PRICE"), QStringLiteral("0.000"));
    press(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Zero Price is not allowed: GREEN TEA on line 1 has no price.")});
    messages.clear();
    shot(QStringLiteral("day-invoice-no-price"));
    EXPECT_EQ(invoices(), 0);
    EXPECT_DOUBLE_EQ(stock(), 100);
    // The entry as typed, still open to be put right.
    EXPECT_TRUE(inv->dsEntry.GetDataSet()->IsEditing());
    EXPECT_EQ(cell("PRODCODE"), QStringLiteral("TEA-0001"));
    EXPECT_EQ(cell("QUANTITY"), QStringLiteral("4.000"));

    // 4 x 2.500 = 10.000 and its tax 1.000: the cafe owes 11.000, four pieces leave the store.
    ASSERT_NO_FATAL_FAILURE(clickCell(grid, 0, QStringLiteral("PRICE")));
    type(QStringLiteral("2.5"));
    press(Qt::Key_Return);
    press(Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(invoices(), 1);
    EXPECT_DOUBLE_EQ(stock(), 96);
    EXPECT_DOUBLE_EQ(balanceOf(customer), 11);
    EXPECT_DOUBLE_EQ(balanceOf(kSales), -10);
    closeByKeys(inv);
}
