// A trading firm's month on the program's own screens, typed as its people type it: a first start on an
// empty data folder makes the company through the wizard, the administrator signs in, and the month is
// entered screen by screen with key presses (the mouse only where a user takes it: a tab, a ribbon item,
// a grid's tick box, a wizard's buttons, a toolbar button of the preview): the order chains of purchase
// and sale with their returns, the trial balance, the till shown by its code and selling for cash and by
// card, a transfer, an adjustment, an employee and the month's pay run, the bank reconciliation, the profit
// and loss and the balance sheet, and a backup restored over a mistake. After each step the figures the
// screens show and those the printout holds (read back from its PDF) are compared with values worked out
// by hand.
#include "tests/app/month/MonthHarness.h"

#include "reports/finance/TaxRpt.h"
#include "reports/inventory/ui/I_StockAnalysisReports.h"
#include "reports/inventory/ui/I_StockListReports.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>

namespace {

class TradingMonth : public KeyboardMonth {
protected:
    // The stock of the product in a location, in pieces.
    double stockAt(int locKey) {
        return scalar(QStringLiteral("SELECT LPKGSTOCK FROM I_PRODLOC WHERE PRODKEY = :P AND LOCKEY = :L"),
                      {{QStringLiteral("P"), prodKey}, {QStringLiteral("L"), locKey}})
            .toDouble();
    }
    // The totals strip as it reads left to right: item total, net amount, other charges, total amount.
    static std::string totals(TI_BaseTransForm *form) {
        return QStringList{form->cxDBTextEdit2->text(), form->cxDBTextEdit3->text(),
                           form->cxDBTextEdit6->text(), form->cxDBTextEdit1->text()}
            .join(QLatin1Char(' '))
            .toStdString();
    }
    // The second location, the shop beside the store, entered on its master screen.
    void enterShop() {
        auto *form = open<TI_LocationForm>(QStringLiteral("IV"), 102);
        ASSERT_TRUE(form);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(focused(), form->edtCode) << nameOf(focused()).toStdString();
        type(QStringLiteral("02"));
        press(Qt::Key_Return);
        ASSERT_EQ(focused(), form->edtDesc) << nameOf(focused()).toStdString();
        type(QStringLiteral("Shop"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT LOCDESC FROM I_LOCATION WHERE LOCCODE = '02'")).toString(),
                  QStringLiteral("Shop"));
        EXPECT_EQ(form->cxGrid->model()->dataRowCount(), 2);
        closeByKeys(form);
    }
    int prodKey = 0;
    QString supplier, customer;
};

}  // namespace

TEST_F(TradingMonth, FromTheWizardToTheRestoredBackup) {
    ASSERT_NO_FATAL_FAILURE(firstStart());

    // ---- a second location, the shop beside the store
    ASSERT_NO_FATAL_FAILURE(enterShop());

    // ---- the product: bought by the dozen, sold by the piece at 72.000, kept in both locations
    {
        prodKey = enterProduct(QStringLiteral("wid-"), QStringLiteral("WID-0001"), QStringLiteral("PCS"),
                               QStringLiteral("DOZ"), QStringLiteral("Widget"), QStringLiteral("72"));
        ASSERT_GT(prodKey, 0);
        const QVariantHash p{{QStringLiteral("P"), prodKey}};
        EXPECT_EQ(scalar(QStringLiteral(
                             "SELECT PRODDESC || '/' || U.UNITDESC || '/' || L.UNITDESC FROM I_PRODUCT P "
                             "JOIN I_UNIT U ON U.UNITKEY = P.PUNITKEY JOIN I_UNIT L ON L.UNITKEY = "
                             "P.LUNITKEY WHERE PRODKEY = :P"),
                         p)
                      .toString()
                      .toStdString(),
                  "WIDGET/DOZEN/PCS");
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM I_PRODLOC WHERE PRODKEY = :P"), p).toInt(), 2);
        EXPECT_DOUBLE_EQ(
            scalar(QStringLiteral("SELECT PRICE FROM I_PRODPRICE WHERE PRODKEY = :P AND PTYPEKEY = 1"), p)
                .toDouble(),
            72);
    }

    // ---- the supplier and the customer
    ASSERT_NO_FATAL_FAILURE(supplier = enterParty(111, "Acme Supplies"));
    ASSERT_NO_FATAL_FAILURE(customer = enterParty(110, "Best Buyers"));

    // ---- the purchase order: 10 dozen at 48.000 the dozen, VAT 10 %
    {
        auto *po = qobject_cast<TI_BaseTransForm *>(openFromRibbon(QStringLiteral("IV"), 20208035));
        ASSERT_TRUE(po);
        ScopedMessageAnswerer messages;
        ASSERT_NO_FATAL_FAILURE(newDocumentFor(po, supplier));
        ASSERT_NO_FATAL_FAILURE(
            enterLine(po->cxgrdProdEntry, {{"PRODCODE", "WID-0001"}, {"QUANTITY", "10"}, {"PRICE", "48"}}));
        shot(QStringLiteral("01-purchase-order"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        // The screen: item total, net, other charges, total with the tax.
        EXPECT_EQ(totals(po), "480.000 480.000 0.000 528.000");
        expectPrinted(
            printedText(po, QStringLiteral("po")),
            {QStringLiteral("PURCHASE ORDER"), QStringLiteral("Party: ACME SUPPLIES"),
             QStringLiteral("WID-0001 WIDGET 10 DOZEN 48.000 480.000"), QStringLiteral("Total 480.000"),
             QStringLiteral("Tax 48.000"), QStringLiteral("Net Amount 528.000"),
             QStringLiteral("BHD Five Hundred Twenty Eight Only.")});
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        closeByKeys(po);
    }

    // ---- the goods received: the whole order, into the store
    {
        auto *grv = qobject_cast<TI_GRVForm *>(openFromRibbon(QStringLiteral("IV"), 20208036));
        ASSERT_TRUE(grv);
        ScopedMessageAnswerer messages;
        ASSERT_NO_FATAL_FAILURE(newDocumentFor(grv, supplier));
        ASSERT_NO_FATAL_FAILURE(
            download(grv->cxbtnPODwnld, QStringLiteral("PODwnloadForm"), {QStringLiteral("10")}));
        shot(QStringLiteral("02-goods-received"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(stockAt(1), 120);  // pieces
        expectPrinted(printedText(grv, QStringLiteral("grv")),
                      {QStringLiteral("WID-0001 WIDGET 10 DOZEN 48.000 480.000")});
        closeByKeys(grv);
    }

    // ---- the purchase: the goods received invoiced by the supplier, his freight on top
    {
        auto *pch = open<TI_PurchaseForm>(QStringLiteral("IV"), 20209002);
        ASSERT_TRUE(pch);
        ScopedMessageAnswerer messages;
        // The supplier's invoice number, under the date.
        ASSERT_NO_FATAL_FAILURE(newDocumentFor(pch, supplier, {{pch->edtInvNo, QStringLiteral("AS-7001")}}));
        ASSERT_NO_FATAL_FAILURE(
            download(pch->cxbtnGRVDwnld, QStringLiteral("GRVDwnloadForm"), {QStringLiteral("10")}));
        ASSERT_NO_FATAL_FAILURE(clickTab(pch->cxpgTrans, pch->cxtbsChargesEntry));
        ASSERT_NO_FATAL_FAILURE(click(pch->cxbtnAdd));
        ASSERT_NO_FATAL_FAILURE(
            enterLine(pch->cxgrdChargesEntry, {{"CHARGEKEY", "Freight"}, {"AMOUNT", "24"}}));
        shot(QStringLiteral("03-purchase-charges"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        // Item total, net, charges, total; the tax, the charges' share of the items' cost, the supplier's
        // due.
        EXPECT_EQ(totals(pch), "480.000 480.000 24.000 552.000");
        EXPECT_EQ(pch->edtTax->text(), QStringLiteral("48.000"));
        EXPECT_EQ(pch->edtCostFactor->text(), QStringLiteral("1.0500"));  // (480 + 24) / 480
        EXPECT_EQ(pch->edtPayable->text(), QStringLiteral("528.000"));
        // The goods were in the store already; the piece now costs (480 + 24) / 120.
        EXPECT_DOUBLE_EQ(stockAt(1), 120);
        EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT LPKGCOST FROM I_PRODUCT WHERE PRODKEY = :P"),
                                {{QStringLiteral("P"), prodKey}})
                             .toDouble(),
                         4.2);
        // The books: the supplier is owed the goods and the tax, the freight is owed to the carrier.
        EXPECT_DOUBLE_EQ(balanceOf(supplier), -528);
        EXPECT_DOUBLE_EQ(balanceOf(QStringLiteral("12040001")), 504);  // stock
        EXPECT_DOUBLE_EQ(balanceOf(QStringLiteral("12070003")), 48);   // tax paid
        EXPECT_DOUBLE_EQ(balanceOf(QStringLiteral("51020001")), -24);  // freight
        // The supplier's bill: his charges (none), the tax, what he is owed.
        expectPrinted(printedText(pch, QStringLiteral("pch")),
                      {QStringLiteral("PURCHASE"), QStringLiteral("WID-0001 WIDGET 10 DOZEN 48.000 480.000"),
                       QStringLiteral("Total 480.000"), QStringLiteral("Other Charges 0.000"),
                       QStringLiteral("Tax 48.000"), QStringLiteral("Net Amount 528.000"),
                       QStringLiteral("BHD Five Hundred Twenty Eight Only.")});
        closeByKeys(pch);
    }

    // ---- the supplier's ageing in detail as on today: the purchase open in full in the first column,
    // its number and the supplier's invoice number apart, his limit of none as 0; so in his bills by due date
    {
        auto *st = open<TStatementForm>(QStringLiteral("AC"), 308);
        ASSERT_TRUE(st);
        QAbstractButton *detailed = st->cxRgRptType->button(TStatementForm::kAgeingDetailed);
        ASSERT_NO_FATAL_FAILURE(click(detailed, QPoint(8, detailed->height() / 2)));
        ASSERT_NO_FATAL_FAILURE(clickAccount(st, supplier));
        const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        expectPrinted(reportText(st, st->cxbtnExecute, QStringLiteral("ageing-detail")),
                      {QStringLiteral("AGEING ANALYSIS - PAYABLES"),
                       supplier + QStringLiteral(" ACME SUPPLIES Credit Limit: 0.000 Credit Period: 0"),
                       today + QStringLiteral(" PUR 1 AS-7001 (528.000) 0.000 0.000 0.000 0.000 (528.000)")});
        // The bills by their due date, the same two apart.
        QAbstractButton *bills = st->cxRgRptType->button(TStatementForm::kBillsDue);
        ASSERT_NO_FATAL_FAILURE(click(bills, QPoint(8, bills->height() / 2)));
        expectPrinted(reportText(st, st->cxbtnExecute, QStringLiteral("bills-due")),
                      {QStringLiteral("OUTSTANDING BILLS"),
                       today + QLatin1Char(' ') + today + QStringLiteral(" 1 AS-7001 ") + supplier +
                           QStringLiteral(" ACME SUPPLIES 528.000 0.000 528.000")});
        ASSERT_NO_FATAL_FAILURE(click(st->btnClose));
    }

    // ---- the sales order: two dozen at twelve times the piece's retail price, 864.000 the dozen, VAT 10 %
    {
        auto *so = open<TI_QuoteForm>(QStringLiteral("IV"), 20201031);
        ASSERT_TRUE(so);
        ScopedMessageAnswerer messages;
        ASSERT_NO_FATAL_FAILURE(newDocumentFor(so, customer));
        ASSERT_NO_FATAL_FAILURE(enterLine(so->cxgrdProdEntry, {{"PRODCODE", "WID-0001"}, {"QUANTITY", "2"}}));
        shot(QStringLiteral("04-sales-order"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(totals(so), "1728.000 1728.000 0.000 1900.800");
        expectPrinted(printedText(so, QStringLiteral("so")),
                      {QStringLiteral("SALES ORDER"), QStringLiteral("Party: BEST BUYERS"),
                       QStringLiteral("WID-0001 WIDGET 2 DOZEN 864.000 1,728.000"),
                       QStringLiteral("Tax 172.800"), QStringLiteral("Net Amount 1,900.800"),
                       QStringLiteral("BHD One Thousand, Nine Hundred and FILS Eight Hundred Only.")});
        closeByKeys(so);
    }

    // ---- the delivery: the whole order leaves the store
    {
        auto *dlv = open<TI_DeliveryOrderForm>(QStringLiteral("IV"), 20202032);
        ASSERT_TRUE(dlv);
        ScopedMessageAnswerer messages;
        ASSERT_NO_FATAL_FAILURE(newDocumentFor(dlv, customer));
        ASSERT_NO_FATAL_FAILURE(
            download(dlv->btnSalesOrder, QStringLiteral("QuoteDwnloadForm"), {QStringLiteral("2")}));
        shot(QStringLiteral("05-delivery-order"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(stockAt(1), 96);  // 120 - 2 dozen
        expectPrinted(
            printedText(dlv, QStringLiteral("do")),
            {QStringLiteral("DELIVERY ORDER"), QStringLiteral("WID-0001 WIDGET 2 DOZEN 864.000 1,728.000"),
             QStringLiteral("Net Amount 1,900.800")});
        closeByKeys(dlv);
    }

    // ---- the invoice: the delivery invoiced
    {
        auto *inv = open<TI_SalesInvoiceForm>(QStringLiteral("IV"), 20203001);
        ASSERT_TRUE(inv);
        ScopedMessageAnswerer messages;
        ASSERT_NO_FATAL_FAILURE(newDocumentFor(inv, customer));
        ASSERT_NO_FATAL_FAILURE(
            download(inv->btnDeliveryOrder, QStringLiteral("DoDwnloadForm"), {QStringLiteral("2")}));
        shot(QStringLiteral("06-invoice"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(totals(inv), "1728.000 1728.000 0.000 1900.800");
        EXPECT_DOUBLE_EQ(stockAt(1), 96);  // delivered already
        // The books: the customer owes the goods and the tax; the 24 pieces leave the stock at 4.2.
        EXPECT_DOUBLE_EQ(balanceOf(customer), 1900.8);
        EXPECT_DOUBLE_EQ(balanceOf(QStringLiteral("41010001")), -1728);   // sales
        EXPECT_DOUBLE_EQ(balanceOf(QStringLiteral("21040001")), -172.8);  // tax due
        EXPECT_DOUBLE_EQ(balanceOf(QStringLiteral("51010001")), 100.8);   // cost of the sale
        EXPECT_DOUBLE_EQ(balanceOf(QStringLiteral("12040001")), 96 * 4.2);
        expectPrinted(printedText(inv, QStringLiteral("inv")),
                      {QStringLiteral("INVOICE"), QStringLiteral("Party: BEST BUYERS"),
                       QStringLiteral("WID-0001 WIDGET 2 DOZEN 864.000 1,728.000"),
                       QStringLiteral("Tax 172.800"), QStringLiteral("Net Amount 1,900.800")});
        closeByKeys(inv);
    }

    // ---- the receipt: the customer pays the invoice in cash
    {
        auto *rc = qobject_cast<TReceiptForm *>(openFromRibbon(QStringLiteral("AC"), 20300003));
        ASSERT_TRUE(rc);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_NO_FATAL_FAILURE(
            enterLine(rc->cxgrdAcEntry, {{"AC_CODE", qPrintable(customer)}, {"FC_AMOUNT", "1900.8"}}));
        shot(QStringLiteral("07-receipt"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(balanceOf(customer), 0);                         // 1,900.8 invoiced and paid
        EXPECT_DOUBLE_EQ(balanceOf(QStringLiteral("12020001")), 1900.8);  // cash
        expectPrinted(printedText(rc, QStringLiteral("rc")),
                      {QStringLiteral("RECEIPT"), QStringLiteral("Received in: CASH CASH ON HAND"),
                       QStringLiteral("1 ") + customer + QStringLiteral(" BEST BUYERS 0.000 1,900.800"),
                       QStringLiteral("Total 0.000 1,900.800"), QStringLiteral("Amount: 1,900.800"),
                       QStringLiteral("BHD One Thousand, Nine Hundred and FILS Eight Hundred Only.")});
        closeByKeys(rc);
    }

    // ---- the payment: the supplier paid from the bank
    {
        auto *py = qobject_cast<TReceiptForm *>(openFromRibbon(QStringLiteral("AC"), 20400004));
        ASSERT_TRUE(py);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Return, py->cxdbbtnAcCodeH));
        type(QStringLiteral("12030003"));  // the bank
        ASSERT_NO_FATAL_FAILURE(
            enterLine(py->cxgrdAcEntry, {{"AC_CODE", qPrintable(supplier)}, {"FC_AMOUNT", "528"}}));
        shot(QStringLiteral("08-payment"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(balanceOf(supplier), 0);                         // 528 owed, 528 paid
        EXPECT_DOUBLE_EQ(balanceOf(QStringLiteral("12030003")), -528);    // the bank
        EXPECT_DOUBLE_EQ(balanceOf(QStringLiteral("12020001")), 1900.8);  // the cash as it was
        expectPrinted(
            printedText(py, QStringLiteral("py")),
            {QStringLiteral("PAYMENT"), QStringLiteral("Paid from: BANK ACCOUNT"),
             QStringLiteral("1 ") + supplier + QStringLiteral(" ACME SUPPLIES 528.000 0.000"),
             QStringLiteral("Amount: 528.000"), QStringLiteral("BHD Five Hundred Twenty Eight Only.")});
        closeByKeys(py);
    }

    // ---- the sales return: the customer brings back one of the two dozen
    {
        auto *sr = open<TI_SalesReturnForm>(QStringLiteral("IV"), 20207011);
        ASSERT_TRUE(sr);
        ScopedMessageAnswerer messages;
        // The invoice's number, under the date, picked from the rows it opens.
        ASSERT_NO_FATAL_FAILURE(newDocumentFor(sr, customer, {{sr->cxdblkpInvNo, QStringLiteral("1")}}));
        ASSERT_NO_FATAL_FAILURE(
            download(sr->btnDownload, QStringLiteral("InvDwnloadForm"), {QStringLiteral("2")}));
        // The quantity changed where a user changes it: a double click on its cell, the new one typed.
        ASSERT_NO_FATAL_FAILURE(
            retypeQuantity(sr->cxgrdProdEntry, QStringLiteral("WID-0001"), QStringLiteral("1")));
        shot(QStringLiteral("09-sales-return"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(stockAt(1), 108);  // the dozen back in the store
        // The books: the customer is owed the dozen and its tax back; it returns to the stock at 4.2.
        EXPECT_DOUBLE_EQ(balanceOf(customer), -950.4);
        EXPECT_DOUBLE_EQ(balanceOf(QStringLiteral("41010001")), -864);
        EXPECT_DOUBLE_EQ(balanceOf(QStringLiteral("21040001")), -86.4);
        EXPECT_DOUBLE_EQ(balanceOf(QStringLiteral("51010001")), 50.4);
        EXPECT_DOUBLE_EQ(balanceOf(QStringLiteral("12040001")), 108 * 4.2);
        expectPrinted(
            printedText(sr, QStringLiteral("sr")),
            {QStringLiteral("SALES RETURN"), QStringLiteral("WID-0001 WIDGET 1 DOZEN 864.000 864.000"),
             QStringLiteral("Tax 86.400"), QStringLiteral("Net Amount 950.400")});
        closeByKeys(sr);
    }

    // ---- the purchase return: one dozen of the ten goes back to the supplier
    {
        auto *pr = open<TI_PchReturnForm>(QStringLiteral("IV"), 20210010);
        ASSERT_TRUE(pr);
        ScopedMessageAnswerer messages;
        // The purchase's number, under the date, picked from the rows it opens.
        ASSERT_NO_FATAL_FAILURE(newDocumentFor(pr, supplier, {{pr->cmbPurchase, QStringLiteral("1")}}));
        ASSERT_NO_FATAL_FAILURE(
            download(pr->cxbtnPchDwnld, QStringLiteral("PchDwnloadForm"), {QStringLiteral("10")}));
        ASSERT_NO_FATAL_FAILURE(
            retypeQuantity(pr->cxgrdProdEntry, QStringLiteral("WID-0001"), QStringLiteral("1")));
        shot(QStringLiteral("10-purchase-return"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(stockAt(1), 96);  // 108 - the dozen
        // The books: the supplier owes the dozen at his price and its tax; the stock gives it up at its
        // cost 4.2 the piece, the 2.4 between the two a stock issue.
        EXPECT_DOUBLE_EQ(balanceOf(supplier), 52.8);
        EXPECT_NEAR(balanceOf(QStringLiteral("12040001")), 96 * 4.2, 1e-9);
        EXPECT_NEAR(balanceOf(QStringLiteral("51040002")), 2.4, 1e-9);
        EXPECT_DOUBLE_EQ(balanceOf(QStringLiteral("12070003")), 43.2);
        EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT LPKGCOST FROM I_PRODUCT WHERE PRODKEY = :P"),
                                {{QStringLiteral("P"), prodKey}})
                             .toDouble(),
                         4.2);
        expectPrinted(
            printedText(pr, QStringLiteral("pr")),
            {QStringLiteral("PURCHASE RETURN"), QStringLiteral("WID-0001 WIDGET 1 DOZEN 48.000 48.000"),
             QStringLiteral("Total 48.000"), QStringLiteral("Tax 4.800"),
             QStringLiteral("Net Amount 52.800")});
        closeByKeys(pr);
    }

    // ---- the trial balance of the month
    {
        // Opening, this period's debit and credit, closing; the closing sides: cash 1,900.8, stock 96
        // pieces at 4.2, tax paid 43.2, the supplier's 52.8, the cost of the dozen kept 50.4 and the
        // return's stock issue 2.4 against the customer's credit 950.4, the bank's 528, tax due 86.4,
        // sales 864 and the freight 24, 2,452.8 each.
        expectPrinted(printedTrialBalance(QStringLiteral("tb")),
                      {QStringLiteral("1201B001 BEST BUYERS 0.000 0.000 1,900.800 2,851.200 0.000 950.400"),
                       QStringLiteral("12020001 CASH ON HAND 0.000 0.000 1,900.800 0.000 1,900.800 0.000"),
                       QStringLiteral("12030003 BANK ACCOUNT 0.000 0.000 0.000 528.000 0.000 528.000"),
                       QStringLiteral("12040001 INVENTORY 0.000 0.000 554.400 151.200 403.200 0.000"),
                       QStringLiteral("12070003 INPUT VAT - PURCHASE 0.000 0.000 48.000 4.800 43.200 0.000"),
                       QStringLiteral("2101A001 ACME SUPPLIES 0.000 0.000 580.800 528.000 52.800 0.000"),
                       QStringLiteral("21040001 OUTPUT VAT - SALES 0.000 0.000 86.400 172.800 0.000 86.400"),
                       QStringLiteral("41010001 SALES 0.000 0.000 864.000 1,728.000 0.000 864.000"),
                       QStringLiteral("51010001 COST OF SALES 0.000 0.000 100.800 50.400 50.400 0.000"),
                       QStringLiteral("51020001 FREIGHT CHARGES 0.000 0.000 0.000 24.000 0.000 24.000"),
                       QStringLiteral("51040002 STOCK ISSUES 0.000 0.000 2.400 0.000 2.400 0.000"),
                       QStringLiteral("TOTAL 0.000 0.000 6,038.400 6,038.400 2,452.800 2,452.800")});
    }

    // ---- the till: shown by its transaction code, its pay types set up, reached through the menu search
    ASSERT_NO_FATAL_FAILURE(showTillByItsCode(QStringLiteral("11-till-shown-by-its-code")));
    ASSERT_NO_FATAL_FAILURE(setUpPayTypes(QStringLiteral("12-pay-types")));
    {
        // The receipt printer is a file here: each receipt printed is read back from its PDF.
        const QString receiptPdf = programFolder + QStringLiteral("/month-till.pdf");
        auto *till = openTill(receiptPdf);
        ASSERT_TRUE(till);
        // A till voucher's debit to an account (credit negative).
        const auto tillLine = [this](int no, const char *account) {
            return scalar(QStringLiteral(
                              "SELECT SUM(IIF(D.DR_CR = 'D', D.AMOUNT, -D.AMOUNT)) FROM TRANDET D JOIN "
                              "TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO WHERE "
                              "H.TRAN_CODE = 7 AND H.VOUCHER_NO = :N AND D.AC_CODE = :A"),
                          {{QStringLiteral("N"), no}, {QStringLiteral("A"), QLatin1String(account)}})
                .toDouble();
        };
        const auto lastSale = [this] {
            return scalar(QStringLiteral("SELECT MAX(INVNO) FROM I_INVMAS WHERE TRAN_CODE = 7")).toInt();
        };
        ScopedMessageAnswerer messages;

        // A dozen scanned and paid in cash: the bill 12 x 72 + 10 % = 950.400, 1,000 tendered.
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(focused(), till->txtBarCode) << nameOf(focused()).toStdString();
        type(QStringLiteral("WID-0001"));
        press(Qt::Key_Return);
        press(Qt::Key_Return);  // nothing more scanned: on to the discount
        ASSERT_EQ(focused(), till->edtDiscPer) << nameOf(focused()).toStdString();
        const DataGrid *lines = till->grdLines;
        ASSERT_EQ(lines->model()->dataRowCount(), 1);
        const int recNo = lines->model()->recNoAt(0);
        EXPECT_EQ(lines->cellText(recNo, QStringLiteral("QUANTITY")), QStringLiteral("1.000"));
        EXPECT_EQ(lines->cellText(recNo, QStringLiteral("unitdesc")), QStringLiteral("DOZEN"));
        // The price list holds the piece's price; the dozen is twelve of them.
        EXPECT_EQ(lines->cellText(recNo, QStringLiteral("PRICE")), QStringLiteral("864.000"));
        EXPECT_EQ(till->edtNet->text(), QStringLiteral("864.000"));
        EXPECT_EQ(till->edtTotal->text(), QStringLiteral("950.400"));
        EXPECT_EQ(till->lblTotal->text(), QStringLiteral("950.400"));
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, till->edtPaid));
        type(QStringLiteral("1000"));
        press(Qt::Key_Return);
        // PAID is what was handed over; the change is what the tender leaves over: 1,000 - 950.4.
        EXPECT_EQ(till->lblPaid->text(), QStringLiteral("1000.000"));
        EXPECT_EQ(till->lblChange->text(), QStringLiteral("49.600"));
        ASSERT_EQ(focused(), till->btnSave) << nameOf(focused()).toStdString();
        shot(QStringLiteral("13-till-cash-sale"));
        press(Qt::Key_Space);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        const int cashSale = lastSale();
        ASSERT_GT(cashSale, 0);
        EXPECT_DOUBLE_EQ(stockAt(1), 84);  // 96 - 12
        // The books: the cash takes the bill, the sale and its tax are credited, the dozen leaves the
        // stock at 12 x 4.2.
        EXPECT_NEAR(tillLine(cashSale, "12020001"), 950.4, 1e-9);
        EXPECT_NEAR(tillLine(cashSale, "41010001"), -864, 1e-9);
        EXPECT_NEAR(tillLine(cashSale, "21040001"), -86.4, 1e-9);
        EXPECT_NEAR(tillLine(cashSale, "51010001"), 50.4, 1e-9);
        EXPECT_NEAR(tillLine(cashSale, "12040001"), -50.4, 1e-9);
        EXPECT_NEAR(
            scalar(QStringLiteral("SELECT SUM(IIF(D.DR_CR = 'D', D.AMOUNT, -D.AMOUNT)) FROM TRANDET D WHERE "
                                  "D.TRAN_CODE = 7"))
                .toDouble(),
            0, 1e-9);  // balanced
        // The receipt: the dozen, the goods, the bill with its tax, paid in full.
        expectPrinted(printedReceipt(receiptPdf),
                      {QStringLiteral("WIDGET 1 864.000"), QStringLiteral("Sub Total 864.000"),
                       QStringLiteral("Discount 0.000"), QStringLiteral("Paid 950.400"),
                       QStringLiteral("Total 950.400 Balance 0.000")});

        // A second dozen, paid by card in the payment details (F8): Add, the card typed, its amount.
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(focused(), till->txtBarCode) << nameOf(focused()).toStdString();
        type(QStringLiteral("WID-0001"));
        press(Qt::Key_Return);
        press(Qt::Key_Return);
        EXPECT_EQ(till->lblTotal->text(), QStringLiteral("950.400"));
        ScopedDialogAnswerer details(QStringLiteral("TI_POSPayTypeForm"), [&](QDialog &d) {
            auto &dialog = static_cast<TI_POSPayTypeForm &>(d);
            showModal(d);
            EXPECT_EQ(dialog.lblTotal->text(), QStringLiteral("950.400"));
            enterCardRow(dialog, QStringLiteral("950.4"));
            shot(QStringLiteral("14-till-card-payment"));
            press(Qt::Key_O, Qt::AltModifier);
            return d.result();
        });
        press(Qt::Key_F8);
        EXPECT_EQ(details.count(), 1);
        EXPECT_EQ(till->lblPaid->text(), QStringLiteral("950.400"));  // what the card paid
        EXPECT_EQ(till->lblChange->text(), QStringLiteral("0.000"));
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, till->btnSave));
        press(Qt::Key_Space);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        const int cardSale = lastSale();
        EXPECT_EQ(cardSale, cashSale + 1);
        EXPECT_DOUBLE_EQ(stockAt(1), 72);                          // 84 - 12
        EXPECT_NEAR(tillLine(cardSale, "12030001"), 950.4, 1e-9);  // the card account takes the bill
        EXPECT_NEAR(tillLine(cardSale, "12020001"), 0, 1e-9);
        EXPECT_NEAR(tillLine(cardSale, "41010001"), -864, 1e-9);
        EXPECT_NEAR(tillLine(cardSale, "21040001"), -86.4, 1e-9);
        EXPECT_NEAR(
            scalar(QStringLiteral("SELECT SUM(IIF(D.DR_CR = 'D', D.AMOUNT, -D.AMOUNT)) FROM TRANDET D WHERE "
                                  "D.TRAN_CODE = 7"))
                .toDouble(),
            0, 1e-9);  // both sales balanced
        shot(QStringLiteral("15-till-card-sale-saved"));

        // Two dozen, the quantity typed over the scanned one and a discount given on the line, TOTAL read
        // after each; paid 1,000 by card and the rest in cash, the payment details given up once on the way.
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(focused(), till->txtBarCode) << nameOf(focused()).toStdString();
        type(QStringLiteral("WID-0001"));
        press(Qt::Key_Return);
        EXPECT_EQ(till->lblTotal->text(), QStringLiteral("950.400"));
        ASSERT_NO_FATAL_FAILURE(clickCell(till->grdLines, 0, QStringLiteral("QUANTITY")));
        type(QStringLiteral("2"));
        press(Qt::Key_Return);
        EXPECT_EQ(till->lblTotal->text(), QStringLiteral("1900.800"));  // 2 x 864 + 10 %
        EXPECT_EQ(till->edtNet->text(), QStringLiteral("1728.000"));
        ASSERT_NO_FATAL_FAILURE(clickCell(till->grdLines, 0, QStringLiteral("DISC_AMOUNT")));
        type(QStringLiteral("28"));
        press(Qt::Key_Return);
        EXPECT_EQ(till->lblTotal->text(), QStringLiteral("1870.000"));  // (1,728 - 28) + 10 %
        EXPECT_EQ(till->edtNet->text(), QStringLiteral("1700.000"));
        const auto cardRow = [&](QDialog &d) {
            auto &dialog = static_cast<TI_POSPayTypeForm &>(d);
            showModal(d);
            EXPECT_EQ(dialog.lblTotal->text(), QStringLiteral("1870.000"));
            enterCardRow(dialog, QStringLiteral("1000"));
        };
        {
            // Given up by Escape: the row typed goes with it.
            ScopedDialogAnswerer cancelled(QStringLiteral("TI_POSPayTypeForm"), [&](QDialog &d) {
                cardRow(d);
                press(Qt::Key_Escape);
                EXPECT_FALSE(d.isVisible());
                return d.result();
            });
            press(Qt::Key_F8);
            EXPECT_EQ(cancelled.count(), 1);
            EXPECT_EQ(till->lblPaid->text(), QStringLiteral("0.000"));
        }
        {
            ScopedDialogAnswerer card(QStringLiteral("TI_POSPayTypeForm"), [&](QDialog &d) {
                cardRow(d);
                press(Qt::Key_O, Qt::AltModifier);
                return d.result();
            });
            press(Qt::Key_F8);
            EXPECT_EQ(card.count(), 1);
            EXPECT_EQ(till->lblPaid->text(), QStringLiteral("1000.000"));
        }
        // 500 in cash is short of the 870 the card leaves: refused with a message, nothing taken.
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, till->edtPaid));
        type(QStringLiteral("500"));
        press(Qt::Key_Return);
        ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join('|').toStdString();
        EXPECT_TRUE(messages.texts().first().startsWith(QStringLiteral("The cash tendered is short")))
            << messages.texts().first().toStdString();
        messages.clear();
        EXPECT_EQ(lastSale(), cardSale);
        till->edtPaid->selectAll();
        type(QStringLiteral("900"));
        press(Qt::Key_Return);
        EXPECT_EQ(till->lblPaid->text(), QStringLiteral("1900.000"));
        EXPECT_EQ(till->lblChange->text(), QStringLiteral("30.000"));
        ASSERT_EQ(focused(), till->btnSave) << nameOf(focused()).toStdString();
        press(Qt::Key_Space);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        const int splitSale = lastSale();
        EXPECT_EQ(splitSale, cardSale + 1);
        EXPECT_DOUBLE_EQ(stockAt(1), 48);  // 72 - 24
        EXPECT_NEAR(tillLine(splitSale, "12030001"), 1000, 1e-9);
        EXPECT_NEAR(tillLine(splitSale, "12020001"), 870, 1e-9);
        EXPECT_NEAR(tillLine(splitSale, "41010001"), -1700, 1e-9);
        EXPECT_NEAR(tillLine(splitSale, "21040001"), -170, 1e-9);
        // The day's sales: 950.4 + 950.4 + 1,870 through the till, cash 950.4 + 870, card 950.4 + 1,000.
        EXPECT_NEAR(
            scalar(QStringLiteral("SELECT SUM(IIF(D.DR_CR = 'D', D.AMOUNT, -D.AMOUNT)) FROM TRANDET D "
                                  "WHERE D.TRAN_CODE = 7 AND D.AC_CODE = '12020001'"))
                .toDouble(),
            1820.4, 1e-9);
        EXPECT_NEAR(
            scalar(QStringLiteral("SELECT SUM(IIF(D.DR_CR = 'D', D.AMOUNT, -D.AMOUNT)) FROM TRANDET D "
                                  "WHERE D.TRAN_CODE = 7 AND D.AC_CODE = '12030001'"))
                .toDouble(),
            1950.4, 1e-9);
        EXPECT_NEAR(
            scalar(QStringLiteral("SELECT SUM(IIF(D.DR_CR = 'D', D.AMOUNT, -D.AMOUNT)) FROM TRANDET D WHERE "
                                  "D.TRAN_CODE = 7"))
                .toDouble(),
            0, 1e-9);  // every sale balanced
        {
            // The split sale voided again (Delete, both questions answered Yes): the month goes on from
            // the first two sales.
            ScopedMessageAnswerer yes({mrYes, mrYes});
            ASSERT_NO_FATAL_FAILURE(click(till->btnDelete));
            EXPECT_EQ(yes.texts().size(), 2) << yes.texts().join('|').toStdString();
        }
        EXPECT_DOUBLE_EQ(stockAt(1), 72);
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT TRAN_STATUS FROM I_INVMAS WHERE TRAN_CODE = 7 AND INVNO = :N"),
                   {{QStringLiteral("N"), splitSale}})
                .toString(),
            QStringLiteral("C"));
        closeByKeys(till);
        InventoryServices.PrintPOSRcpt = nullptr;
    }

    // ---- the transfer: two dozen, counted in pieces, from the store to the shop
    const int shop = scalar(QStringLiteral("SELECT LOCKEY FROM I_LOCATION WHERE LOCCODE = '02'")).toInt();
    {
        auto *tr = open<TI_StockTransferForm>(QStringLiteral("IV"), 20211040);
        ASSERT_TRUE(tr);
        ScopedMessageAnswerer messages({mrYes});  // the locations and items confirmed
        press(Qt::Key_N, Qt::AltModifier);
        // A location by its name: the first Enter takes the row offered, the next goes on.
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Return, tr->cxdblkpFromLoc));
        type(QStringLiteral("Store"));
        press(Qt::Key_Return);
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Return, tr->cxdblkpToLoc));
        type(QStringLiteral("Shop"));
        press(Qt::Key_Return);
        ASSERT_NO_FATAL_FAILURE(
            enterLine(tr->cxgrdProdEntry, {{"PRODCODE", "WID-0001"}, {"QUANTITY", "24"}}));
        EXPECT_EQ(
            tr->cxgrdProdEntry->cellText(tr->cxgrdProdEntry->model()->recNoAt(0), QStringLiteral("UNITKEY")),
            QStringLiteral("PCS"));
        shot(QStringLiteral("16-transfer"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_EQ(
            messages.texts(),
            QStringList{QStringLiteral("Please verify location and items are entered correctly.Confirm?")});
        EXPECT_DOUBLE_EQ(stockAt(1), 48);     // 72 - 24
        EXPECT_DOUBLE_EQ(stockAt(shop), 24);  // the two dozen in the shop
        // Moved at its cost: the books do not change.
        EXPECT_NEAR(balanceOf(QStringLiteral("12040001")), 72 * 4.2, 1e-9);
        // The transfer note: the pieces moved at their cost, 24 x 4.2.
        expectPrinted(
            printedText(tr, QStringLiteral("tr")),
            {QStringLiteral("STOCK TRANSFER"), QStringLiteral("From: Store To: Shop"),
             QStringLiteral("WID-0001 WIDGET 24 PCS 4.200 100.800"), QStringLiteral("Total 100.800")});
        closeByKeys(tr);
    }

    // ---- the adjustment: six pieces found broken in the store are written off
    {
        auto *adj = open<TI_AdjustmentForm>(QStringLiteral("IV"), 20212041);
        ASSERT_TRUE(adj);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        EXPECT_EQ(adj->cxdbtxtVchNo->text(), QStringLiteral("1"));  // the month's first adjustment
        // The account of the adjustments as offered; the product, the location it remembers, the difference.
        EXPECT_EQ(adj->cxdbbtnAcCodeH->text(), QStringLiteral("52070001"));
        ASSERT_NO_FATAL_FAILURE(enterLine(adj->cxgrdProdEntry, {{"PRODCODE", "WID-0001"}}));
        press(Qt::Key_Return);
        const DataGrid *lines = adj->cxgrdProdEntry;
        const int line = lines->model()->recNoAt(0);
        EXPECT_EQ(lines->cellText(line, QStringLiteral("LOCKEY")), QStringLiteral("Store"));
        ASSERT_NO_FATAL_FAILURE(enterLine(adj->cxgrdProdEntry, {{"QUANTITY", "-6"}}));
        // Saved from the difference's cell: Enter there would start the next line.
        shot(QStringLiteral("17-adjustment"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        // The cells in the currency's three decimals.
        EXPECT_EQ(lines->cellText(line, QStringLiteral("COST")), QStringLiteral("4.200"));
        EXPECT_EQ(lines->cellText(line, QStringLiteral("acprice")), QStringLiteral("-25.200"));  // -6 x 4.2
        EXPECT_DOUBLE_EQ(stockAt(1), 42);                                                        // 48 - 6
        EXPECT_DOUBLE_EQ(stockAt(shop), 24);
        // The books: the stock gives up the six pieces' cost to the adjustment account.
        EXPECT_NEAR(balanceOf(QStringLiteral("12040001")), 72 * 4.2 - 25.2, 1e-9);
        EXPECT_NEAR(balanceOf(QStringLiteral("52070001")), 25.2, 1e-9);
        // The printout: the store's stock before and after, the difference at its cost and the total.
        const QStringList printed = printedLines(printedText(adj, QStringLiteral("adj")));
        EXPECT_TRUE(printed.contains(QStringLiteral("ADJUSTMENT"))) << printed.join('\n').toStdString();
        EXPECT_TRUE(printed.contains(QStringLiteral("Total -25.200"))) << printed.join('\n').toStdString();
        EXPECT_EQ(
            printed
                .filter(QRegularExpression(QStringLiteral("^WID-0001 WIDGET .*48 42 -6 4\\.200 -25\\.200$")))
                .size(),
            1)
            << printed.join('\n').toStdString();
        closeByKeys(adj);
    }

    // ---- the stock taking sheet of both locations: the stock in pieces, the unit it is kept in
    {
        auto *sheet = open<TI_PhysicalStkRptDlgForm>(QStringLiteral("IV"), 307);
        ASSERT_TRUE(sheet);
        ScopedMessageAnswerer messages;
        ASSERT_NO_FATAL_FAILURE(click(sheet->cxchkSZ));
        ASSERT_TRUE(sheet->cxchkSZ->isChecked());
        ASSERT_NO_FATAL_FAILURE(click(sheet->cxbtnExecute));
        settle(100);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        const QStringList printed = printedLines(previewText(sheet, QStringLiteral("count")));
        for (const char *line : {"1 WID-0001 WIDGET PCS 42.000", "1 WID-0001 WIDGET PCS 24.000"})
            EXPECT_TRUE(printed.contains(QLatin1String(line))) << line << '\n'
                                                               << printed.join('\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(click(sheet->cxbtnCancel));
    }

    // ---- the stock value and the movement of the year as offered: 66 pieces at 4.2; bought 120, 12 sent
    // back, 48 sold (two dozen invoiced, two at the till), 12 brought back, 6 written off; out negative
    for (const auto &[formNo, name, expected] : QList<std::tuple<int, QString, QStringList>>{
             {303,
              QStringLiteral("value"),
              {QStringLiteral("WID-0001 WIDGET PCS 4.200000 66.000 277.200"),
               QStringLiteral("Total Stock Value 277.200")}},
             {365,
              QStringLiteral("movement"),
              {QStringLiteral("WID-0001 WIDGET 120 -12 -48 12 -6 4.200 66")}}}) {
        auto *report = qobject_cast<TI_BaseRptDlgForm *>(openFromRibbon(QStringLiteral("IV"), formNo));
        ASSERT_TRUE(report);
        ScopedMessageAnswerer messages;
        ASSERT_NO_FATAL_FAILURE(click(report->cxbtnExecute));
        settle(100);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        expectPrinted(previewText(report, name), expected);
        ASSERT_NO_FATAL_FAILURE(click(report->cxbtnCancel));
    }

    // ---- the pay run: an employee paid from the bank, the month generated and posted
    {
        auto *emp = qobject_cast<TE_EmployeeForm *>(openFromRibbon(QStringLiteral("E"), 101));
        ASSERT_TRUE(emp);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        // The letter mode of the employees' group: the name's first letter gives the code.
        ASSERT_EQ(focused(), emp->edtName) << nameOf(focused()).toStdString();
        type(QStringLiteral("john smith"));
        EXPECT_EQ(emp->edtCode->text(), QStringLiteral("1205J001"));
        // His basic pay on the Payments & Deductions page: Add, the pay item by its name, the amount.
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, emp->btnAddPay));
        press(Qt::Key_Space);
        EXPECT_EQ(keyentry::focusedField(emp->cxgrdPay), QStringLiteral("grid:PAYMENTID"));
        type(QStringLiteral("Basic Pay"));
        press(Qt::Key_Return);  // the item offered
        ASSERT_NO_FATAL_FAILURE(enterLine(emp->cxgrdPay, {{"AMOUNT", "300"}}));
        press(Qt::Key_Return);
        // Paid from the bank: the Others page, the account picked by its name.
        ASSERT_NO_FATAL_FAILURE(clickTab(emp->pgEmployee, emp->tsOthers));
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, emp->lcbPayAccount));
        type(QStringLiteral("BANK ACCOUNT"));
        press(Qt::Key_Return);
        EXPECT_EQ(emp->lcbPayAccount->currentText(), QStringLiteral("BANK ACCOUNT"));
        shot(QStringLiteral("18-employee"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT E.EMPNAME || ' ' || E.PAC_CODE || ' ' || A.AC_NAME FROM E_EMPMAS E "
                                  "JOIN ACMASTER A ON A.AC_CODE = E.AC_CODE WHERE E.AC_CODE = '1205J001'"))
                .toString()
                .toStdString(),
            "JOHN SMITH 12030003 JOHN SMITH");
        EXPECT_DOUBLE_EQ(
            scalar(QStringLiteral("SELECT SUM(AMOUNT) FROM E_EMPPAY WHERE AC_CODE = '1205J001' AND "
                                  "PAYMENTID = 1 AND SALARY_AC_CODE = '52030001'"))
                .toDouble(),
            300);
        closeByKeys(emp);
    }
    {
        auto *run = qobject_cast<TE_PayrollProcessForm *>(openFromRibbon(QStringLiteral("E"), 20200201));
        ASSERT_TRUE(run);
        ScopedMessageAnswerer messages({mrYes});
        // This month offered; Generate asks first. The salary list: his net pay.
        EXPECT_EQ(run->cmbMonth->currentText(), QStringLiteral("December 2026"));
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, run->cxBtnGenerate));
        press(Qt::Key_Space);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Generate Payroll for December 2026?")});
        EXPECT_DOUBLE_EQ(
            run->cxPivotSalary->cellValue({QStringLiteral("JOHN SMITH")}, {}, QStringLiteral("AMOUNT"))
                .toDouble(),
            300);
        shot(QStringLiteral("19-pay-run"));
        // The salary sheet as printed.
        ASSERT_NO_FATAL_FAILURE(click(run->cxBtnSalarySheet));
        settle(100);
        expectPrinted(
            previewText(run, QStringLiteral("salary")),
            {QStringLiteral("Payroll for the month of December 2026"), QStringLiteral("JOHN SMITH 300.000")});
        // Post Payroll: the posting dialog with the employee ticked and the month's end, Post clicked; the
        // question, then the voucher named.
        messages.clear();
        messages.addAnswers({mrYes, mrOk});
        int ticked = 0;
        QDate postingDate;
        ScopedDialogAnswerer post(QStringLiteral("TE_PostPayrollForm"), [&](QDialog &d) {
            auto &dialog = static_cast<TE_PostPayrollForm &>(d);
            showModal(d);
            ticked = dialog.cxgrdEmployees->checkedRecNos().size();
            postingDate = dialog.cxdePostingDate->date();
            click(dialog.cxBtnOk);
            return d.result();
        });
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, run->cxBtnPostPayroll));
        press(Qt::Key_Space);
        EXPECT_EQ(post.count(), 1);
        EXPECT_EQ(ticked, 1);
        EXPECT_EQ(postingDate, QDate(2026, 12, 31));
        ASSERT_EQ(messages.texts().size(), 2) << messages.texts().join('|').toStdString();
        EXPECT_TRUE(messages.texts()[1].startsWith(
            QStringLiteral("The payroll of December 2026 is posted as journal voucher No. ")))
            << messages.texts()[1].toStdString();
        // The books: the salary expense owed to him, and paid to him from the bank: bank 528 + 300 out.
        EXPECT_DOUBLE_EQ(balanceOf(QStringLiteral("52030001")), 300);
        EXPECT_DOUBLE_EQ(balanceOf(QStringLiteral("1205J001")), 0);
        EXPECT_DOUBLE_EQ(balanceOf(QStringLiteral("12030003")), -828);
        EXPECT_FALSE(run->cxBtnPostPayroll->isEnabled());  // the month is closed
        closeByKeys(run);
    }

    // ---- the bank reconciliation of the month: the statement shows the supplier's cheque, not yet the
    // salary
    {
        auto *rec = qobject_cast<TBankReconExForm *>(openFromRibbon(QStringLiteral("AC"), 418));
        ASSERT_TRUE(rec);
        ScopedMessageAnswerer messages;
        // A new sheet: the bank by its name, the month from its first day (the last follows).
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, rec->cmbBank));
        type(QStringLiteral("BANK ACCOUNT"));
        press(Qt::Key_Return);
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, rec->edtFromDate));
        type(QStringLiteral("01122026"));
        press(Qt::Key_Tab);
        EXPECT_EQ(rec->edtToDate->value(), QDate(2026, 12, 31));
        // The statement's line: the cheque paid out, typed after Add.
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, rec->btnAdd1));
        press(Qt::Key_Space);
        ASSERT_NO_FATAL_FAILURE(
            enterLine(rec->grdLines, {{"PARTICULARS", "CHEQUE ACME SUPPLIES"}, {"DEBIT", "528"}}));
        press(Qt::Key_Return);
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        ASSERT_TRUE(rec->data.HasSheet());
        // The bank's closing: 528 paid out; the books': 528 + 300 paid out.
        EXPECT_EQ(rec->lblClosing->text(), QStringLiteral("528.000 C"));
        EXPECT_EQ(rec->lblBookClosing->text(), QStringLiteral("828.000 C"));
        // Matched on the reconciling page: the statement's line and the payment ticked, F9.
        press(Qt::Key_E, Qt::AltModifier);
        ASSERT_NO_FATAL_FAILURE(click(rec->btnReconcile));
        ASSERT_EQ(rec->pages->currentWidget(), rec->tsReconcile);
        EXPECT_EQ(rec->data.BankItems.size(), 1);
        EXPECT_EQ(rec->data.BookItems.size(), 2);  // the payment and the salary
        const auto tick = [](DataGrid *g, int row) {
            ASSERT_GE(row, 0);
            click(g->view()->viewport(), g->view()->visualRect(g->model()->index(row, 0)).center());
        };
        ASSERT_NO_FATAL_FAILURE(tick(rec->grdBankOpen, 0));
        ASSERT_NO_FATAL_FAILURE(
            tick(rec->grdBookOpen,
                 rowShowing(rec->grdBookOpen, QStringLiteral("tran_abbrev"), QStringLiteral("PV"))));
        press(Qt::Key_F9);
        EXPECT_TRUE(rec->data.BankItems.isEmpty());
        ASSERT_EQ(rec->data.BookItems.size(), 1);
        // Bank -528, no open bank item, the salary's 300 open in the books: -828 as the ledger has it.
        EXPECT_EQ(rec->lblTotals->text().simplified().toStdString(),
                  "Bank Balance -528.000 Bank Open Items 0.000 Book Open Items -300.000 Total -828.000 TB "
                  "Balance -828.000 Difference 0.000");
        shot(QStringLiteral("20-bank-reconciliation"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_FALSE(rec->data.IsEditing());
        EXPECT_EQ(scalar(QStringLiteral(
                             "SELECT LIST(PARTICULARS || ' ' || RECONCILED) FROM BANKSTDET WHERE SLNO > 0"))
                      .toString()
                      .toStdString(),
                  "CHEQUE ACME SUPPLIES Y");
        press(Qt::Key_P, Qt::AltModifier);
        settle(100);
        expectPrinted(
            previewText(rec, QStringLiteral("recon")),
            {QStringLiteral("BANK RECONCILIATION"), QStringLiteral("Bank Balance as on 31/12/2026 -528.000"),
             QStringLiteral("Bank Open Items 0.000"), QStringLiteral("Book Open Items -300.000"),
             QStringLiteral("TB Balance as on 31/12/2026 -828.000"), QStringLiteral("Difference 0.000"),
             QStringLiteral("31 Dec 2026 SJV 2 Salary Posting for December 2026 300.000 (300.000)"),
             QStringLiteral(
                 "Bank Balance as on 31/12/2026 528.000 C Book Balance as on 31/12/2026 828.000 C")});
        closeByKeys(rec);
    }

    // ---- the tax report of the year so far, as offered, generated and printed: each till bill's 864 of
    // sales, under the till's name, bears its 86.4 of tax, nothing untaxed; the invoice and the credit note,
    // the purchase and the debit note with theirs, each kind under its name with its sums; 259.2 of tax due
    // less 43.2 paid, 216; every heading whole
    {
        auto *tax = qobject_cast<TTaxRptForm *>(openFromRibbon(QStringLiteral("AC"), 331));
        ASSERT_TRUE(tax);
        ASSERT_NO_FATAL_FAILURE(click(tax->cxbtnExecute));  // Generate
        settle(100);
        ASSERT_TRUE(tax->btnPrint->isEnabled());
        const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        expectPrinted(
            reportText(tax, tax->btnPrint, QStringLiteral("tax")),
            {QStringLiteral(
                 "No Date Account Name Narration CR.No. Tax Code Amount Taxable Amount Non Taxable "
                 "Amount Debit Credit Total"),
             QStringLiteral("Transaction : Cash Register Amount: 1728.000 Taxable Amount: 1728.000 Non "
                            "Taxable Amount: 0.000 Debit: 0.000 Credit: 172.800 Total: -172.800"),
             QStringLiteral("1 %1 Tax Posting VAT 864.000 864.000 0.000 0.000 86.400 -86.400").arg(today),
             QStringLiteral("2 %1 Tax Posting VAT 864.000 864.000 0.000 0.000 86.400 -86.400").arg(today),
             QStringLiteral("INV 1 %1 BEST BUYERS Tax Posting VAT 1728.000 1728.000 0.000 0.000 172.800 "
                            "-172.800")
                 .arg(today),
             QStringLiteral("CN 1 %1 BEST BUYERS VAT 864.000 864.000 0.000 86.400 0.000 86.400").arg(today),
             QStringLiteral("Transaction : Invoice Amount: 1728.000 Taxable Amount: 1728.000 Non Taxable "
                            "Amount: 0.000 Debit: 0.000 Credit: 172.800 Total: -172.800"),
             QStringLiteral("Transaction : Purchase Amount: 480.000 Taxable Amount: 480.000 Non Taxable "
                            "Amount: 0.000 Debit: 48.000 Credit: 0.000 Total: 48.000"),
             QStringLiteral("134.400 350.400 -216.000")});
        ASSERT_NO_FATAL_FAILURE(click(tax->CloseBtn));
    }

    // ---- the profit and loss and the balance sheet of the year so far, as offered
    {
        auto *pl = open<TProfitLossForm>(QStringLiteral("AC"), 323);
        ASSERT_TRUE(pl);
        ScopedMessageAnswerer messages;
        EXPECT_EQ(pl->cxFromDate->date(), QDate(2026, 1, 1));
        EXPECT_EQ(pl->cxToDate->date(), QDate(2026, 12, 31));
        ASSERT_NO_FATAL_FAILURE(click(pl->btnPrint));
        settle(100);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        // Sales 1,728 - 864 + 2 x 864; the cost of the 24 + 24 - 12 pieces sold at 4.2; the freight's
        // credit; the purchase return's 2.4; the salary; the six pieces written off at 4.2. Profit 2,137.2.
        expectPrinted(
            previewText(pl, QStringLiteral("pl")),
            {QStringLiteral("PROFIT & LOSS STATEMENT"), QStringLiteral("01/01/2026 - 31/12/2026"),
             QStringLiteral("Sales 2,592.000"), QStringLiteral("Total Income 2,592.000"),
             QStringLiteral("Cost Of Sales (151.200)"), QStringLiteral("Purchase Costs 24.000"),
             QStringLiteral("Other Direct Expenses (2.400)"),
             QStringLiteral("Total Direct Expenses (129.600)"),
             QStringLiteral("Employee Related Costs (300.000)"),
             QStringLiteral("Prior Period Expenses (25.200)"), QStringLiteral("Total Expenditure (454.800)"),
             QStringLiteral("Net Profit / (Loss) 2,137.200")});
        ASSERT_NO_FATAL_FAILURE(click(pl->btnClose));
    }
    {
        auto *bs = open<TBalanceSheetForm>(QStringLiteral("AC"), 322);
        ASSERT_TRUE(bs);
        ScopedMessageAnswerer messages;
        EXPECT_EQ(bs->cxAsOnDate->date(), QDate(2026, 12, 31));
        ASSERT_NO_FATAL_FAILURE(click(bs->btnPrint));
        settle(100);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        // The customer's credit 950.4; cash 1,900.8 + 950.4; the bank's -528 - 300 and the card's 950.4;
        // 66 pieces at 4.2; tax paid 43.2; the supplier's debit 52.8; tax due 86.4 + 2 x 86.4. Assets less
        // liabilities 2,343.6 - 206.4 = 2,137.2, the profit.
        expectPrinted(previewText(bs, QStringLiteral("bs")),
                      {QStringLiteral("BALANCE SHEET"), QStringLiteral("as on 31/12/2026"),
                       QStringLiteral("Trade Debtors (950.400)"), QStringLiteral("Cash 2,851.200"),
                       QStringLiteral("Bank 122.400"), QStringLiteral("Inventory 277.200"),
                       QStringLiteral("Input- Vat 43.200"), QStringLiteral("Total Assets 2,343.600"),
                       QStringLiteral("Trade Creditors (52.800)"), QStringLiteral("Output Vat 259.200"),
                       QStringLiteral("Total Liabilities 206.400"),
                       QStringLiteral("Current Period (Profit) / Loss 2,137.200"),
                       QStringLiteral("Total Equity 2,137.200"), QStringLiteral("TOTAL 2,137.200")});
        ASSERT_NO_FATAL_FAILURE(click(bs->btnClose));
    }
    // ---- backup, a mistake, and the restore that brings the month back
    QString archive;
    {
        main->dxBarBtnBackup->trigger();
        settle(50);
        auto *bk = qobject_cast<TBackupForm *>(main->ActiveScreen());
        ASSERT_TRUE(bk) << nameOf(main->ActiveScreen()).toStdString();
        ScopedMessageAnswerer messages({mrOk});
        // Next, the folder offered, Start.
        ASSERT_NO_FATAL_FAILURE(click(bk->bbtnNext));
        const QString folder = QFileInfo(bk->cxmemFileDPath->text()).path();
        ASSERT_NO_FATAL_FAILURE(click(bk->bbtnNext));
        ASSERT_EQ(bk->bbtnNext->text(), QStringLiteral("Start"));
        ASSERT_NO_FATAL_FAILURE(click(bk->bbtnNext));
        const QString set = QStringLiteral("MTF_") +
                            QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                            QStringLiteral(".zip");
        ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join('|').toStdString();
        EXPECT_TRUE(messages.texts()[0].startsWith(
            QStringLiteral("Database Backup Finished Successfully\nFiles:- \n  ") + set))
            << messages.texts()[0].toStdString();
        archive = folder + QLatin1Char('/') + set;
        EXPECT_TRUE(QFile::exists(archive)) << archive.toStdString();
        ASSERT_NO_FATAL_FAILURE(click(bk->bbtnCancel));  // "Close"
        settle(50);
    }
    {
        // After the backup, a location entered by mistake.
        auto *form = open<TI_LocationForm>(QStringLiteral("IV"), 102);
        ASSERT_TRUE(form);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        type(QStringLiteral("03"));
        press(Qt::Key_Return);
        type(QStringLiteral("Van"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM I_LOCATION")).toInt(), 3);
        closeByKeys(form);
    }
    {
        main->dxBarBtnRestore->trigger();
        settle(50);
        auto *rs = qobject_cast<TRestoreForm *>(main->ActiveScreen());
        ASSERT_TRUE(rs) << nameOf(main->ActiveScreen()).toStdString();
        bool restarted = false;
        rs->Restart = [&restarted] { restarted = true; };  // a test cannot start the program again
        ASSERT_NO_FATAL_FAILURE(click(rs->bbtnNext));
        // The backup chosen in the file dialog: a click on its name in the folder's list, Enter.
        answerWhenShown<QFileDialog>([archive](QFileDialog &dialog) {
            dialog.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            QAbstractItemView *files = nullptr;
            for (QAbstractItemView *v : dialog.findChildren<QAbstractItemView *>())
                if (v->isVisible() && (v->objectName() == QLatin1String("listView") ||
                                       v->objectName() == QLatin1String("treeView")))
                    files = v;
            ASSERT_TRUE(files);
            const QString name = QFileInfo(archive).fileName();
            QModelIndex found;
            ASSERT_TRUE(QTest::qWaitFor([&] {  // the folder is read in the background
                for (int r = 0; r < files->model()->rowCount(files->rootIndex()) && !found.isValid(); ++r)
                    if (const QModelIndex at = files->model()->index(r, 0, files->rootIndex());
                        at.data().toString() == name)
                        found = at;
                return found.isValid();
            })) << name.toStdString();
            files->scrollTo(found);
            click(files->viewport(), files->visualRect(found).center());
            ASSERT_EQ(dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(), name);
            press(Qt::Key_Return);
        });
        ASSERT_NO_FATAL_FAILURE(click(rs->cxbtnFilepath));
        settle(50);
        EXPECT_EQ(rs->cxmemFileDPath->text(), archive);
        ASSERT_NO_FATAL_FAILURE(click(rs->cxMemoReason));
        type(QStringLiteral("Location entered by mistake"));
        ASSERT_NO_FATAL_FAILURE(click(rs->bbtnNext));
        // The day's security code, as its box tells it, typed; the restore confirmed; done.
        answerWhenShown<QInputDialog>([](QInputDialog &box) {
            showModal(box);
            const QString prompt = box.labelText();
            type(prompt.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0));
            press(Qt::Key_Return);
        });
        ScopedMessageAnswerer messages({mrYes, mrOk});
        ASSERT_NO_FATAL_FAILURE(click(rs->bbtnNext));  // Start
        settle(100);
        ASSERT_EQ(messages.texts().size(), 2) << messages.texts().join('|').toStdString();
        EXPECT_TRUE(messages.texts()[0].startsWith(QStringLiteral(
            "Are you sure you want to restore data due to the following reason!\nReason: Location "
            "entered by mistake\n")))
            << messages.texts()[0].toStdString();
        EXPECT_EQ(messages.texts()[1],
                  QStringLiteral("Database Restore Finished Succesfully.\rClick OK to restart application"));
        EXPECT_TRUE(restarted);
    }
    // The company as the backup had it: the mistaken location gone, the month's stock and books as they
    // were (the balance sheet's figures above).
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM I_LOCATION WHERE LOCCODE = '03'")).toInt(), 0);
    EXPECT_DOUBLE_EQ(stockAt(1), 42);
    EXPECT_DOUBLE_EQ(stockAt(shop), 24);
    for (const auto &[account, balance] :
         {std::pair{"12020001", 2851.2}, std::pair{"12030003", -828.0}, std::pair{"12030001", 950.4},
          std::pair{"12040001", 277.2}, std::pair{"41010001", -2592.0}, std::pair{"52030001", 300.0}})
        EXPECT_NEAR(balanceOf(QLatin1String(account)), balance, 1e-9) << account;
    EXPECT_NEAR(scalar(QStringLiteral("SELECT SUM(NET_AMOUNT) FROM VI_LEDGER")).toDouble(), 0, 1e-9);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BANKSTDET WHERE RECONCILED = 'Y'")).toInt(), 1);
}

// The masters and the pay run at 1366 x 768, where they are taller or wider than the page: every field
// Enter takes the keyboard to is brought into view, the employee's fields follow one another as they
// stand, and the pay run's commands all fit the page.
TEST_F(TradingMonth, TheKeyboardStaysInViewOnTheMastersAndThePayRun) {
    ASSERT_NO_FATAL_FAILURE(firstStart());
    {
        auto *form = qobject_cast<TPartyMasterForm *>(openFromRibbon(QStringLiteral("AC"), 110));
        ASSERT_TRUE(form);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(focused(), form->edtName);
        type(QStringLiteral("Best Buyers"));
        // Enter down the customer's fields to the remarks, far below the page's first view.
        QStringList hidden;
        const QStringList stops = enterStops([form] { return focused() == form->memRemarks; }, hidden);
        ASSERT_EQ(focused(), form->memRemarks) << stops.join(QStringLiteral(" > ")).toStdString();
        EXPECT_TRUE(hidden.isEmpty()) << "typed out of view: " << hidden.join(QLatin1Char(' ')).toStdString();
        type(QStringLiteral("Pays by cheque"));
        // Tab on to the address page's fields.
        auto *address = form->findChild<QWidget *>(QStringLiteral("edtAddress1"));
        auto *email = form->findChild<QWidget *>(QStringLiteral("edtEmail"));
        ASSERT_TRUE(address && email);
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, address));
        EXPECT_TRUE(shownOnPage(address));
        type(QStringLiteral("Building 12"));
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Return, email));
        EXPECT_TRUE(shownOnPage(email));
        type(QStringLiteral("buyer@best.example"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(scalar(QStringLiteral(
                             "SELECT P.ADDRESS1 || '/' || P.EMAIL || '/' || R.REMARKS FROM PARTYMAS P "
                             "JOIN ACREMARKS R ON R.AC_CODE = P.AC_CODE WHERE P.AC_NAME = 'BEST BUYERS'"))
                      .toString()
                      .toStdString(),
                  "Building 12/buyer@best.example/Pays by cheque");
        closeByKeys(form);
    }
    {
        auto *emp = qobject_cast<TE_EmployeeForm *>(openFromRibbon(QStringLiteral("E"), 101));
        ASSERT_TRUE(emp);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(focused(), emp->edtName);
        type(QStringLiteral("john smith"));
        // Down the two columns as they stand: the joining date beside the e-mail, not after the birth.
        QStringList hidden;
        const QStringList stops =
            enterStops([] { return fieldName() == QLatin1String("lcbDepartment"); }, hidden);
        EXPECT_EQ(stops.join(QLatin1Char(' ')).toStdString(),
                  "edtTitle chkActive rgGender edtAddress1 edtAddress2 edtAddress3 edtDob lcbPosition edtID "
                  "lcbCountry edtTelephone edtMobile edtEmail edtDoj lcbDepartment");
        EXPECT_TRUE(hidden.isEmpty()) << "typed out of view: " << hidden.join(QLatin1Char(' ')).toStdString();
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, emp->btnAddPay));
        EXPECT_TRUE(shownOnPage(emp->btnAddPay));
        // Back up to Undo in the command bar, which comes into view with the keyboard.
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, emp->btnUndo, Qt::ShiftModifier));
        EXPECT_TRUE(shownOnPage(emp->btnUndo));
        press(Qt::Key_Space);
        EXPECT_FALSE(emp->dsEntry.GetDataSet()->IsEditing());
        closeByKeys(emp);
    }
    {
        auto *run = qobject_cast<TE_PayrollProcessForm *>(openFromRibbon(QStringLiteral("E"), 20200201));
        ASSERT_TRUE(run);
        shot(QStringLiteral("20-pay-run-commands"));
        for (QWidget *w :
             std::initializer_list<QWidget *>{run->cmbMonth, run->cxBtnGenerate, run->cxBtnPostPayroll,
                                              run->cxBtnClearPayroll, run->grpOptions, run->btnClose})
            EXPECT_TRUE(shownOnPage(w)) << nameOf(w).toStdString() << " is out of the page's view";
        closeByKeys(run);
    }
}

// Tab from the date of a new document through its header, into the lines and out to Save, and Shift+Tab
// back to the date: every stop is a control of the screen (not of the main window around it), and a new
// line left empty lets the keyboard go. A report's criteria are walked the same way.
TEST_F(TradingMonth, TabWalksADocumentFromItsDateToSaveAndBack) {
    ASSERT_NO_FATAL_FAILURE(firstStart());
    const auto walk = [](QWidget *screen, int key, Qt::KeyboardModifiers modifiers, const QString &target) {
        QStringList stops;
        bool outside = false;
        for (int i = 0; i < 40 && fieldName() != target; ++i) {
            press(key, modifiers);
            stops << fieldName();
            outside = outside || !screen->isAncestorOf(focused());
        }
        EXPECT_FALSE(outside) << stops.join(QStringLiteral(" > ")).toStdString();
        EXPECT_EQ(fieldName(), target) << stops.join(QStringLiteral(" > ")).toStdString();
        return stops;
    };
    const struct {
        int formNo;
        const char *date;
    } documents[] = {{20208035, "cxdbeVchDate"},   // purchase order
                     {20211040, "cxdbeVchDate"},   // stock transfer
                     {20213042, "cxdbeAsmDate"}};  // assembly
    for (const auto &doc : documents) {
        SCOPED_TRACE(doc.formNo);
        QWidget *form = openFromRibbon(QStringLiteral("IV"), doc.formNo);
        ASSERT_TRUE(form);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(fieldName(), QLatin1String(doc.date));
        const QStringList there = walk(form, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("btnSave"));
        EXPECT_TRUE(there.contains(QStringLiteral("cxgrdProdEntry")) &&
                    there.contains(QStringLiteral("cxbtnAdd")))
            << there.join(QStringLiteral(" > ")).toStdString();
        walk(form, Qt::Key_Backtab, Qt::ShiftModifier, QLatin1String(doc.date));
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        walk(form, Qt::Key_Backtab, Qt::ShiftModifier, QStringLiteral("btnUndo"));
        press(Qt::Key_Space);
        closeByKeys(form);
    }
    // The stock value report as it opens: Tab goes through its criteria to Run and round again.
    QWidget *report = openFromRibbon(QStringLiteral("IV"), 303);
    ASSERT_TRUE(report);
    walk(report, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("cxdeAsOn"));
    walk(report, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("cxbtnExecute"));
    walk(report, Qt::Key_Backtab, Qt::ShiftModifier, QStringLiteral("cxCbRound"));
}

// A fitting service sold on a services order: the order typed on its Services page, Generate Invoice
// pressed, the invoice it opens saved as filled, and the order then naming that invoice.
TEST_F(TradingMonth, AServicesOrderInvoicedByItsButton) {
    ASSERT_NO_FATAL_FAILURE(firstStart());
    ASSERT_NO_FATAL_FAILURE(customer = enterParty(110, "Best Buyers"));
    auto *so = open<TI_QuoteForm>(QStringLiteral("IV"), 20201031);
    ASSERT_TRUE(so);
    ScopedMessageAnswerer messages;
    ASSERT_NO_FATAL_FAILURE(newDocumentFor(so, customer));
    QRadioButton *services = nullptr;
    for (QRadioButton *b : so->rgTranType->findChildren<QRadioButton *>())
        if (b->text() == QLatin1String("Services"))
            services = b;
    ASSERT_TRUE(services);
    click(services, QPoint(8, services->height() / 2));
    ASSERT_EQ(so->cxpgTrans->currentWidget(), so->cxtbsChargesEntry);
    ASSERT_NO_FATAL_FAILURE(
        enterLine(so->cxgrdChargesEntry, {{"CHARGEKEY", "Service"}, {"QUANTITY", "2"}, {"PRICE", "125"}}));
    shot(QStringLiteral("30-services-order"));
    press(Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    // No items; the services are the net amount and the other charges; no tax on the service.
    EXPECT_EQ(totals(so), "0.000 250.000 250.000 250.000");
    ASSERT_TRUE(so->btnGenerateInvoice->isVisible());
    EXPECT_TRUE(so->lblInvNo->text().isEmpty());

    // Tab to the button, which comes into view with the keyboard, and Space.
    ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, so->btnGenerateInvoice));
    EXPECT_TRUE(shownOnPage(so->btnGenerateInvoice));
    press(Qt::Key_Space);
    settle(100);
    TI_SalesInvoiceForm *inv = nullptr;
    for (auto *w : main->findChildren<TI_SalesInvoiceForm *>())
        if (w->isVisible())
            inv = w;
    ASSERT_TRUE(inv) << "Generate Invoice opened no invoice screen";
    EXPECT_EQ(inv->cxdbbtnAcCodeH->text(), customer);
    shot(QStringLiteral("31-invoice-from-the-order"));
    press(Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(totals(inv), "0.000 250.000 250.000 250.000");  // as the order
    EXPECT_DOUBLE_EQ(balanceOf(customer), 250);
    EXPECT_DOUBLE_EQ(balanceOf(QStringLiteral("41010002")), -250);  // service charges
    closeByKeys(inv);

    // Back on the order by its tab, Tab to Refresh and Space.
    auto *tabs = main->findChild<TPageControl *>();
    ASSERT_TRUE(tabs);
    QWidget *page = so;
    while (page && tabs->indexOf(page) < 0) page = page->parentWidget();
    ASSERT_TRUE(page);
    ASSERT_NO_FATAL_FAILURE(clickTab(tabs, page));
    ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, so->btnRefreshInvoice));
    press(Qt::Key_Space);
    settle(50);
    EXPECT_EQ(so->lblInvNo->text(), QStringLiteral("Invoice # 1"));
    shot(QStringLiteral("32-services-order-invoiced"));
    closeByKeys(so);
}

// The storeman's month past the counter: goods bought into the store, two dozen sent to the shop by the
// dozen, the store counted (three widgets more than the books, four bolts fewer, the shop not counted) and
// the count posted, the shop's pieces brought back. Each step's stock and books worked out by hand.
TEST_F(TradingMonth, TheStoremanCountsTheStoreAndMovesStockBetweenLocations) {
    ASSERT_NO_FATAL_FAILURE(firstStart());
    ASSERT_NO_FATAL_FAILURE(enterShop());
    const int shop = scalar(QStringLiteral("SELECT LOCKEY FROM I_LOCATION WHERE LOCCODE = '02'")).toInt();
    prodKey = enterProduct(QStringLiteral("wid-"), QStringLiteral("WID-0001"), QStringLiteral("PCS"),
                           QStringLiteral("DOZ"), QStringLiteral("Widget"), QStringLiteral("72"));
    ASSERT_GT(prodKey, 0);
    const int bolt = enterProduct(QStringLiteral("bol-"), QStringLiteral("BOL-0001"), QStringLiteral("PCS"),
                                  QStringLiteral("PCS"), QStringLiteral("Bolt"), QStringLiteral("1"),
                                  QStringLiteral("60"));
    ASSERT_GT(bolt, 0);
    const auto boltsAt = [&](int loc) {
        return scalar(QStringLiteral("SELECT LPKGSTOCK FROM I_PRODLOC WHERE PRODKEY = :P AND LOCKEY = :L"),
                      {{QStringLiteral("P"), bolt}, {QStringLiteral("L"), loc}})
            .toDouble();
    };
    ASSERT_NO_FATAL_FAILURE(supplier = enterParty(111, "Acme Supplies"));
    const QString stockAc = QStringLiteral("12040001"), adjustAc = QStringLiteral("52070001");

    // ---- bought into the store: 10 dozen widgets at 48.000 (4.000 the piece) and 50 bolts at 0.500
    {
        SCOPED_TRACE("purchase");
        auto *pch = open<TI_PurchaseForm>(QStringLiteral("IV"), 20209002);
        ASSERT_TRUE(pch);
        ScopedMessageAnswerer messages;
        ASSERT_NO_FATAL_FAILURE(newDocumentFor(pch, supplier, {{pch->edtInvNo, QStringLiteral("AS-7101")}}));
        ASSERT_NO_FATAL_FAILURE(
            enterLine(pch->cxgrdProdEntry, {{"PRODCODE", "WID-0001"}, {"QUANTITY", "10"}, {"PRICE", "48"}}));
        ASSERT_NO_FATAL_FAILURE(
            enterLine(pch->cxgrdProdEntry, {{"PRODCODE", "BOL-0001"}, {"QUANTITY", "50"}, {"PRICE", "0.5"}}));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(stockAt(1), 120);
        EXPECT_DOUBLE_EQ(boltsAt(1), 50);
        EXPECT_NEAR(balanceOf(stockAc), 480 + 25, 1e-9);
        closeByKeys(pch);
    }

    // A transfer by keys: New, the locations by their names, one line typed; saved as confirmed.
    const auto transfer = [&](const QString &from, const QString &to,
                              const QList<std::pair<const char *, const char *>> &line, const QString &name) {
        auto *tr = open<TI_StockTransferForm>(QStringLiteral("IV"), 20211040);
        EXPECT_TRUE(tr);
        if (!tr)
            return QStringList();
        ScopedMessageAnswerer messages({mrYes});
        press(Qt::Key_N, Qt::AltModifier);
        pressTo(Qt::Key_Return, tr->cxdblkpFromLoc);
        type(from);
        press(Qt::Key_Return);
        pressTo(Qt::Key_Return, tr->cxdblkpToLoc);
        type(to);
        press(Qt::Key_Return);
        enterLine(tr->cxgrdProdEntry, line);
        shot(QStringLiteral("40-transfer-") + name);
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_EQ(
            messages.texts(),
            QStringList{QStringLiteral("Please verify location and items are entered correctly.Confirm?")});
        const QStringList printed = printedLines(printedText(tr, name));
        closeByKeys(tr);
        return printed;
    };

    // ---- two dozen to the shop, typed in dozens: 24 pieces move at their cost, the books unchanged
    {
        SCOPED_TRACE("transfer");
        const QStringList printed = transfer(
            QStringLiteral("Store"), QStringLiteral("Shop"),
            {{"PRODCODE", "WID-0001"}, {"UNITKEY", "DOZ"}, {"QUANTITY", "2"}}, QStringLiteral("dozens"));
        EXPECT_DOUBLE_EQ(stockAt(1), 96);
        EXPECT_DOUBLE_EQ(stockAt(shop), 24);
        EXPECT_NEAR(balanceOf(stockAc), 505, 1e-9);
        EXPECT_TRUE(printed.contains(QStringLiteral("WID-0001 WIDGET 2 DOZEN 48.000 96.000")))
            << printed.join('\n').toStdString();
    }

    // ---- the store counted: 99 widgets where the books hold 96, 46 bolts of 50; the shop not counted.
    // The count posted as an adjustment of the differences: the stock takes 3 x 4 in and gives 4 x 0.5 up
    // against the adjustment account.
    {
        SCOPED_TRACE("count");
        auto *adj = open<TI_AdjustmentForm>(QStringLiteral("IV"), 20212041);
        ASSERT_TRUE(adj);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        EXPECT_EQ(adj->cxdbbtnAcCodeH->text(), adjustAc);
        // Enter past a line's difference starts the next line on its code, with no search offered.
        int searches = 0;
        ScopedDialogAnswerer search(QStringLiteral("SearchExForm"), [&searches](QDialog &) {
            ++searches;
            return int(QDialog::Rejected);
        });
        for (const auto &[code, difference] : {std::pair{"WID-0001", "3"}, std::pair{"BOL-0001", "-4"}}) {
            ASSERT_NO_FATAL_FAILURE(enterLine(adj->cxgrdProdEntry, {{"PRODCODE", code}}));
            press(Qt::Key_Return);
            ASSERT_NO_FATAL_FAILURE(enterLine(adj->cxgrdProdEntry, {{"QUANTITY", difference}}));
        }
        EXPECT_EQ(searches, 0);
        shot(QStringLiteral("41-count"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_EQ(messages.texts(),
                  QStringList{QStringLiteral("Stock falls behind the Minimum level (60 \"PCS\"). !!")});
        EXPECT_DOUBLE_EQ(stockAt(1), 99);
        EXPECT_DOUBLE_EQ(boltsAt(1), 46);
        EXPECT_DOUBLE_EQ(stockAt(shop), 24);  // not counted, not moved
        EXPECT_NEAR(balanceOf(stockAc), 505 + 12 - 2, 1e-9);
        EXPECT_NEAR(balanceOf(adjustAc), -12 + 2, 1e-9);
        const QStringList printed = printedLines(printedText(adj, QStringLiteral("count")));
        for (const char *line : {"^WID-0001 WIDGET .*96 99 3 4\\.000 12\\.000$",
                                 "^BOL-0001 BOLT .*50 46 -4 0\\.500 -2\\.000$", "^Total 10\\.000$"})
            EXPECT_EQ(printed.filter(QRegularExpression(QLatin1String(line))).size(), 1)
                << line << '\n'
                << printed.join('\n').toStdString();
        closeByKeys(adj);
    }

    // ---- the shop's 24 pieces brought back, typed in pieces
    {
        SCOPED_TRACE("back");
        const QStringList printed =
            transfer(QStringLiteral("Shop"), QStringLiteral("Store"),
                     {{"PRODCODE", "WID-0001"}, {"QUANTITY", "24"}}, QStringLiteral("back"));
        EXPECT_DOUBLE_EQ(stockAt(1), 123);
        EXPECT_DOUBLE_EQ(stockAt(shop), 0);
        EXPECT_NEAR(balanceOf(stockAc), 515, 1e-9);
        EXPECT_TRUE(printed.contains(QStringLiteral("WID-0001 WIDGET 24 PCS 4.000 96.000")))
            << printed.join('\n').toStdString();
    }

    // ---- what to order: the bolts' minimum of 60 less the 46 counted, nothing on order or reserved; the
    // widgets, with no minimum, want nothing
    {
        SCOPED_TRACE("forecast");
        auto *forecast = qobject_cast<TI_StockForcastReportForm *>(openFromRibbon(QStringLiteral("IV"), 386));
        ASSERT_TRUE(forecast);
        ScopedMessageAnswerer messages;
        QAbstractButton *positive = forecast->rgReorderQtyType->button(2);  // Positive Reorder
        ASSERT_NO_FATAL_FAILURE(click(positive, QPoint(8, positive->height() / 2)));
        ASSERT_TRUE(positive->isChecked());
        ASSERT_NO_FATAL_FAILURE(click(forecast->cxbtnExecute));
        settle(100);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        const QStringList printed = printedLines(previewText(forecast, QStringLiteral("forecast")));
        // The additional code at its default is code 1 itself, printed once.
        EXPECT_EQ(
            printed.filter(QRegularExpression(QStringLiteral("^BOL-0001 BOLT PCS 46 0 0 60 0 14$"))).size(),
            1)
            << printed.join('\n').toStdString();
        EXPECT_EQ(printed.filter(QRegularExpression(QStringLiteral("^Code Product Name "))).size(), 1)
            << printed.join('\n').toStdString();
        EXPECT_TRUE(printed.filter(QStringLiteral("WID-0001")).isEmpty()) << printed.join('\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(click(forecast->cxbtnCancel));
    }
}

// An assembled product entered by keys, its standard cost on the Cost Price page: Tab to the detail pages,
// Ctrl+Tab to the Components page and a widget typed in, Tab on to the selling prices, Ctrl+Tab from the
// price list to the Cost Price page, whose tabs come into view with it, Tab into the standard costs, a
// dated cost typed; Save.
TEST_F(TradingMonth, TheStoremanGivesAnAssembledProductItsStandardCostByKeys) {
    ASSERT_NO_FATAL_FAILURE(firstStart());
    ASSERT_GT(enterProduct(QStringLiteral("wid-"), QStringLiteral("WID-0001"), QStringLiteral("PCS"),
                           QStringLiteral("PCS"), QStringLiteral("Widget"), QStringLiteral("9")),
              0);
    auto *form = open<TI_ProductForm>(QStringLiteral("IV"), 106);
    ASSERT_TRUE(form);
    ScopedMessageAnswerer messages;
    press(Qt::Key_N, Qt::AltModifier);
    for (int i = 0; i < 3; ++i) press(Qt::Key_Down);
    ASSERT_EQ(form->rgItemType->itemIndex(), 3);  // Assembled
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), form->edtCode1);
    type(QStringLiteral("asm-"));
    press(Qt::Key_Return);
    for (QWidget *unit : std::initializer_list<QWidget *>{form->lcbLowerUnit, form->lcbDefaultUnit}) {
        ASSERT_EQ(focused(), unit);
        type(QStringLiteral("PCS"));
        press(Qt::Key_Return);
        press(Qt::Key_Return);
    }
    press(Qt::Key_Return);  // the category as offered
    ASSERT_EQ(focused(), form->edtDesc);
    type(QStringLiteral("Kit box"));
    ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, form->pcDetails->tabBar()));
    while (form->pcDetails->currentWidget() != form->tsComponents && form->pcDetails->currentIndex() < 4)
        press(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(form->pcDetails->currentWidget(), form->tsComponents);
    ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, form->btnCompAdd));
    press(Qt::Key_Space);
    ASSERT_NO_FATAL_FAILURE(enterLine(form->grdComponents, {{"RELPRODCODE", "WID-0001"}, {"QUANTITY", "2"}}));
    ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, form->grdPrice->findChild<QTableView *>()));
    press(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(form->pcPrices->currentWidget(), form->tsCost);
    EXPECT_TRUE(form->tsCost->isAncestorOf(focused())) << nameOf(focused()).toStdString();
    settle(20);
    EXPECT_TRUE(shownOnPage(form->pcPrices->tabBar()));
    EXPECT_TRUE(shownOnPage(focused())) << nameOf(focused()).toStdString();
    shot(QStringLiteral("50-standard-cost-page"));
    ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, form->grdCost->findChild<QTableView *>()));
    ASSERT_NO_FATAL_FAILURE(enterLine(form->grdCost, {{"COST_DATE", "01/01/2026"}, {"COST", "37.5"}}));
    shot(QStringLiteral("51-standard-cost"));
    press(Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_FALSE(form->dsEntry.GetDataSet()->IsEditing());
    qDebug() << scalar(
        QStringLiteral("SELECT LIST(PRODKEY || ':' || COST_DATE || ':' || COST) FROM I_PRODCOST"));
    const QString of = QStringLiteral(
        " FROM I_PRODCOST c JOIN I_PRODUCT p ON p.PRODKEY = c.PRODKEY "
        "WHERE p.PRODCODE1 = 'ASM-0001' AND p.ASSEMBLED = 3");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*)") + of).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT MAX(CAST(c.COST_DATE AS DATE))") + of).toDate(),
              QDate(2026, 1, 1));
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT MAX(c.COST)") + of).toDouble(), 37.5);
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("SELECT a.QUANTITY FROM I_PRODASM a JOIN I_PRODUCT p ON p.PRODKEY = "
                              "a.PRODKEY JOIN I_PRODUCT w ON w.PRODKEY = a.RELPRODKEY "
                              "WHERE p.PRODCODE1 = 'ASM-0001' AND w.PRODCODE1 = 'WID-0001'"))
            .toDouble(),
        2);
    closeByKeys(form);
}

// The store counted where its widgets came at two costs: 10 at 4.000 and 10 at 5.000 make 20 at an average
// of 4.500. 17 counted, the 3 short typed as the count's difference and posted at the average: 3 x 4.5 =
// 13.500 off the stock account, 17 x 4.5 = 76.500 left in it and in the stock value; the movement shows the
// 20 bought, the 3 adjusted and the 17 on hand.
TEST_F(TradingMonth, TheStoremanCountsStockBoughtAtTwoCosts) {
    ASSERT_NO_FATAL_FAILURE(firstStart());
    // Each pattern matches one line of what was printed.
    const auto expectLines = [](const QStringList &printed, std::initializer_list<const char *> lines) {
        for (const char *line : lines)
            EXPECT_EQ(printed.filter(QRegularExpression(QLatin1String(line))).size(), 1)
                << line << '\n'
                << printed.join('\n').toStdString();
    };
    prodKey = enterProduct(QStringLiteral("wid-"), QStringLiteral("WID-0001"), QStringLiteral("PCS"),
                           QStringLiteral("PCS"), QStringLiteral("Widget"), QStringLiteral("9"));
    ASSERT_GT(prodKey, 0);
    ASSERT_NO_FATAL_FAILURE(supplier = enterParty(111, "Acme Supplies"));
    const QString stockAc = QStringLiteral("12040001"), adjustAc = QStringLiteral("52070001");
    for (const auto &[bill, price] : {std::pair{"AS-7201", "4"}, std::pair{"AS-7202", "5"}}) {
        SCOPED_TRACE(bill);
        auto *pch = open<TI_PurchaseForm>(QStringLiteral("IV"), 20209002);
        ASSERT_TRUE(pch);
        ScopedMessageAnswerer messages;
        ASSERT_NO_FATAL_FAILURE(newDocumentFor(pch, supplier, {{pch->edtInvNo, QLatin1String(bill)}}));
        ASSERT_NO_FATAL_FAILURE(
            enterLine(pch->cxgrdProdEntry, {{"PRODCODE", "WID-0001"}, {"QUANTITY", "10"}, {"PRICE", price}}));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        closeByKeys(pch);
    }
    EXPECT_DOUBLE_EQ(stockAt(1), 20);
    EXPECT_NEAR(balanceOf(stockAc), 40 + 50, 1e-9);

    {
        SCOPED_TRACE("count");
        auto *adj = open<TI_AdjustmentForm>(QStringLiteral("IV"), 20212041);
        ASSERT_TRUE(adj);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_NO_FATAL_FAILURE(enterLine(adj->cxgrdProdEntry, {{"PRODCODE", "WID-0001"}}));
        press(Qt::Key_Return);
        ASSERT_NO_FATAL_FAILURE(enterLine(adj->cxgrdProdEntry, {{"QUANTITY", "-3"}}));
        shot(QStringLiteral("60-count-two-costs"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(stockAt(1), 17);
        EXPECT_NEAR(balanceOf(stockAc), 76.5, 1e-9);
        EXPECT_NEAR(balanceOf(adjustAc), 13.5, 1e-9);
        const QStringList printed = printedLines(printedText(adj, QStringLiteral("count-two-costs")));
        expectLines(printed, {"^WID-0001 WIDGET 20 17 -3 4\\.500 -13\\.500$", "^Total -13\\.500$"});
        closeByKeys(adj);
    }
    // A report of the menu run by keys as it opens: Tab to Print, the space bar; what its preview shows.
    const auto run = [this](int formNo, const QString &name) {
        QWidget *report = openFromRibbon(QStringLiteral("IV"), formNo);
        EXPECT_TRUE(report);
        if (!report)
            return QStringList();
        ScopedMessageAnswerer messages;
        pressTo(Qt::Key_Tab, report->findChild<QWidget *>(QStringLiteral("cxbtnExecute")));
        press(Qt::Key_Space);
        settle(100);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        return printedLines(previewText(report, name));
    };
    // As on the day of the count, of every product by code; the movement of the year by kind.
    expectLines(run(303, QStringLiteral("stock-value-two-costs")),
                {"^WID-0001 WIDGET PCS 4\\.500000 17\\.000 76\\.500$", "^Total Stock Value 76\\.500$"});
    expectLines(run(365, QStringLiteral("movement-two-costs")), {"^WID-0001 WIDGET 20 -3 4\\.500 17$"});
}
