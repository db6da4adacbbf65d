// The journals as a user prints them: the sales journal in summary and in detail, read back from the PDF,
// a customer page whose choice has a quote in it, and the registered journal screens of the dispatcher.

#include "IvReportUiFixture.h"

#include "reports/inventory/ui/I_JournalReport.h"
#include "shell/ReportDelivery.h"
#include "shell/ScreenRegistry.h"
#include "shell/UMPassword.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"
#include "tests/support/CompanyDb.h"
#include "tests/support/ReadBack.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <tuple>

#include <gtest/gtest.h>

// Prints the journals through TI_JournalRptDlgForm as a user would, and checks what comes out.
// SetUp writes two customers, two products and three invoices on top of the base fixture; the
// tests add rows of their own, build a form for a journal kind, pick period, page and report type,
// and mostly print through IvPrintToPdf, which also checks that the expected layout was the one
// output. Amounts are chosen so that a sum, or its absence, tells which rows were printed. Some
// tests change session-wide globals (tax, branches, edition, user, caption), which outlive the
// form, and set them back in their last lines.
class JournalScreenTest : public IvReportUiTest {
protected:
    // Runs the base fixture first, because the session, the database and addProduct come from it,
    // and then writes the invoices that the expected totals of many tests are worked out from. A
    // changed amount, date or status here changes those totals too.
    void SetUp() override {
        IvReportUiTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the inserts below would run against a session that was not set up.
        if (HasFatalFailure())
            return;
        {
            // addAccount writes through a transaction, so both accounts share this one and are
            // kept by the commit. The inner block ends the transaction object before the products
            // and invoices are written.
            DbTransaction tr(db());
            addAccount(tr, QStringLiteral("1201C901"), QStringLiteral("Gulf Traders"), false);
            // The apostrophe stands in the account code as well as in the name, so a condition
            // built from either one meets it. The helper binds the code as a parameter and needs
            // no doubling of the quote.
            addAccount(tr, QStringLiteral("1201O'B1"), QStringLiteral("O'Brien Stores"), false);
            tr.commit();
        }
        // addProduct returns the new product's key, which the tests use in their own inserts. The
        // last argument is a cost (5 here, 2.5 for the saw) that differs from the selling prices
        // below, so the two are not confused in a printed text.
        hammer = addProduct(QStringLiteral("HAM01"), QStringLiteral("Claw hammer"), 1, 5);
        saw = addProduct(QStringLiteral("SAW01"), QStringLiteral("Hand saw"), 1, 2.5);
        // 2 x 10 + 1 x 7.5 = 27.50 before the discount of 2.50, so 25.00 net. With the 12.00 of
        // invoice 102 the journal's totals are 39.50 before discount and 37.00 after it.
        invoice(1, 101, QDate(2026, 2, 3), QStringLiteral("1201C901"), {{hammer, 2, 10}, {saw, 1, 7.5}}, 2.5);
        invoice(2, 102, QDate(2026, 2, 4), QStringLiteral("1201O'B1"), {{saw, 4, 3}}, 0);
        // The cancelled invoice has a price whose digits occur in no other amount of the fixture,
        // so a plain search for 999 in a text shows whether it was printed. Its one line is a
        // hammer.
        invoice(3, 103, QDate(2026, 2, 5), QStringLiteral("1201C901"), {{hammer, 1, 999}}, 0,
                QStringLiteral("C"));
    }
    // One invoice line as invoice() writes it: the product's key, the quantity and the unit price.
    // The line's amount is not kept here, it is the product of the last two.
    struct L {
        int prod;
        double qty, price;
    };
    // Writes a header and its lines. The key must be new within the test: SetUp takes 1 to 3, so
    // the tests go on with 4, 5, 11, 12 and 20. The code picks the type of document: 1 is the
    // ordinary invoice, and tests pass 7 for a point-of-sale sale and 21 for a cash memo. Payments
    // and charges are not written; a test that needs them inserts them itself.
    void invoice(int key, int no, const QDate &date, const QString &party, const QList<L> &lines, double disc,
                 const QString &status = QStringLiteral("A"), int code = 1) {
        // The header's amount is summed from the lines, so header and lines agree: {2, 10} and {1,
        // 7.5} give 27.5. The discount is not taken off here but goes into its own column.
        double amount = 0;
        for (const L &l : lines) amount += l.qty * l.price;
        // The values are bound, not spliced into the text, which is what lets the account code
        // with a quote pass. Charges and tax are written as zero and the rate as 1, so the printed
        // amounts are the lines' own sums less the discount.
        exec(QStringLiteral(
                 "INSERT INTO I_INVMAS (INVKEY, FIN_YR_CODE, INVNO, TRAN_CODE, INVDATE, AC_CODE, CREDIT, "
                 "AMOUNT, CHARGEAMOUNT, DISC_AMOUNT, CURRENCY_CODE, CONV_RATE, TRAN_STATUS, TAX_AMOUNT, "
                 "USERID) "
                 "VALUES (:K, 1, :N, :C, :D, :AC, 'Y', :A, 0, :DA, 'BHD', 1, :S, 0, 'ADMIN')"),
             {{QStringLiteral("K"), key},
              {QStringLiteral("N"), no},
              {QStringLiteral("D"), QDateTime(date, QTime(9, 0))},
              {QStringLiteral("AC"), party},
              {QStringLiteral("A"), amount},
              {QStringLiteral("DA"), disc},
              {QStringLiteral("S"), status},
              {QStringLiteral("C"), code}});
        // Lines are numbered from 1 in the order given, because the key of a line is the invoice's
        // key with this number. The discount of a line stays 0: the invoice's discount is in the
        // header alone.
        int sl = 0;
        for (const L &l : lines)
            exec(QStringLiteral(
                     "INSERT INTO I_INVDET (INVKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE, "
                     "DISC_AMOUNT, AC_CODE, CAC_CODE, GAC_CODE) VALUES (:K, :SL, :P, 1, 1, :Q, :PR, 0, :AC, "
                     ":AC, :AC)"),
                 {{QStringLiteral("K"), key},
                  {QStringLiteral("SL"), ++sl},
                  {QStringLiteral("P"), l.prod},
                  {QStringLiteral("Q"), l.qty},
                  {QStringLiteral("PR"), l.price},
                  {QStringLiteral("AC"), party}});
    }
    // Sets the whole of 2026, which takes in the dates of the fixture's invoices. The captions
    // expected by the tests spell out these two days, so they change together.
    void period(TI_JournalRptDlgForm &form) {
        form.cxDtFrom->setDate(QDate(2026, 1, 1));
        form.cxDtTo->setDate(QDate(2026, 12, 31));
    }
    // The supplier "Tool Makers", who supplies the saw.
    void sawSupplier() {
        {
            DbTransaction tr(db());
            addAccount(tr, QStringLiteral("2101S901"), QStringLiteral("Tool Makers"), false);
            tr.commit();
        }
        // Links the supplier to the saw and leaves the hammer without one, so a supplier's report
        // that still shows a hammer has not been narrowed. It reads the saw's key and therefore
        // has to run after SetUp.
        exec(QStringLiteral(
                 "INSERT INTO I_PRODSUP (PRODKEY, AC_CODE, UNITKEY, PRICE) VALUES (:P, '2101S901', 1, 1)"),
             {{QStringLiteral("P"), saw}});
    }
    // Asks for the tab's own visible flag, which does not depend on the page being the current
    // one. A page that is not in the tab widget has the index -1, for which isTabVisible is false,
    // so a hidden page and an absent page both count as not shown.
    bool tabShown(TI_JournalRptDlgForm &form, QWidget *page) {
        return form.cxpgRpts->isTabVisible(form.cxpgRpts->indexOf(page));
    }
    // Product keys, filled by SetUp; until then 0.
    int hammer = 0, saw = 0;
};

// Prints three times from one form, changing one choice between the runs: summary, then detail,
// then the detail of cancelled invoices. The choices of an earlier run stay in force for the next.
TEST_F(JournalScreenTest, SummaryAndDetailTotalTheActiveInvoices) {
    TI_JournalRptDlgForm form(TIvJournalKind::Sales, QStringLiteral("TI_SalesPrnDlgForm"));
    form.show();
    period(form);
    QString text = IvPrintToPdf(form, form.rptJournal, QStringLiteral("Sales Journal"));
    EXPECT_TRUE(text.contains(QStringLiteral("SALES JOURNAL"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("FROM: 01/01/2026 TO: 31/12/2026"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Gulf Traders")));
    EXPECT_TRUE(text.contains(QStringLiteral("O'Brien Stores")));
    EXPECT_FALSE(text.contains(QStringLiteral("999")));  // the cancelled invoice
    EXPECT_FALSE(text.contains(QStringLiteral("CANCELLED")));
    EXPECT_TRUE(text.contains(QStringLiteral("39.50")))
        << text.toStdString();                            // 27.50 + 12.00 before the discount
    EXPECT_TRUE(text.contains(QStringLiteral("37.00")));  // the net total after the 2.50 discount

    // click() is used because it sends the button's clicked signal as a user's press does;
    // setChecked would change the state without it. Button 0 is the summary and button 1 the
    // detail.
    form.cxrgRtype->button(1)->click();
    text = IvPrintToPdf(form, form.rptJournal, QStringLiteral("Sales Journal"));
    EXPECT_TRUE(text.contains(QStringLiteral("Claw hammer"))) << text.toStdString();
    // Invoices without charges print no charges under their lines.
    EXPECT_FALSE(text.contains(QStringLiteral("Narration"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Hand saw")));
    EXPECT_TRUE(text.contains(QStringLiteral("27.50")));  // the first invoice's lines
    EXPECT_TRUE(text.contains(QStringLiteral("39.50")));  // every line

    // The cancelled invoice alone, under the red marker.
    form.cxchkCancel->setChecked(true);
    text = IvPrintToPdf(form, form.rptJournal, QStringLiteral("Sales Journal"));
    EXPECT_TRUE(text.contains(QStringLiteral("CANCELLED"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("999.00")));
    // The cancelled invoice has a hammer line alone, so a saw in this text would come from an
    // active invoice that should have been left out.
    EXPECT_FALSE(text.contains(QStringLiteral("Hand saw")));
}

TEST_F(JournalScreenTest, SalesmanPageCarriesTheCompanysNameForASalesman) {
    const QString caption = SalesmanCaption;
    // The caption is changed before the forms are built, since the tab's text is looked at right
    // after construction, without show(). The former text is kept to be put back afterwards.
    SalesmanCaption = QStringLiteral("Sales Rep");
    for (TIvJournalKind kind :
         {TIvJournalKind::Sales, TIvJournalKind::SalesOrder, TIvJournalKind::SalesReturn}) {
        // The same screen name serves the three kinds, so it is the kind passed first that brings
        // the salesman page.
        TI_JournalRptDlgForm form(kind, QStringLiteral("TI_SalesPrnDlgForm"));
        ASSERT_TRUE(form.tsSalesman);
        // The tab's text is the company's word followed by " wise", so a fixed "Salesman" in the
        // form would show up here.
        EXPECT_EQ(form.cxpgRpts->tabText(form.cxpgRpts->indexOf(form.tsSalesman)),
                  QStringLiteral("Sales Rep wise"));
    }
    SalesmanCaption = caption;
}

// The customer has a quote in name and code. The run has to find him by the choice in the box and
// print the name in the caption with its single quote, neither doubled nor cut short.
TEST_F(JournalScreenTest, CustomerPageWithAQuoteListsThatCustomerAlone) {
    TI_JournalRptDlgForm form(TIvJournalKind::Sales, QStringLiteral("TI_SalesPrnDlgForm"));
    form.show();
    period(form);
    form.cxpgRpts->setCurrentWidget(form.tsParty);
    const int i = form.cxExtLkpCbParty->findText(QStringLiteral("O'Brien Stores"));
    // findText gives -1 when the name is not in the list. Stopping here keeps the test from
    // passing -1 on, which would clear the box and run the report without a customer.
    ASSERT_GE(i, 0);
    form.cxExtLkpCbParty->setCurrentIndex(i);
    const QString text = IvPrintToPdf(form, form.rptJournal, QStringLiteral("Sales Journal"));
    EXPECT_TRUE(text.contains(QStringLiteral("CUSTOMER: O'Brien Stores"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Gulf Traders")));
    // Invoice 102 is 4 x 3 = 12.00, the one active invoice of this customer in the fixture.
    EXPECT_TRUE(text.contains(QStringLiteral("12.00")));
}

// One form class stands behind the fourteen registered names. The test asks the dispatcher for
// each by its name and checks the class, that it can be shown, and that the form carries the name
// it was asked for by.
TEST_F(JournalScreenTest, EveryJournalOfTheMenuOpens) {
    for (const char *name :
         {"TI_QuotePrnDlgForm", "TI_DoPrnDlgForm", "TI_SalesPrnDlgForm", "TI_SRPrnDlgForm", "TI_PoPrnDlgForm",
          "TI_PchPrnDlgForm", "TI_PrPrnDlgForm", "TI_StkTransferPrnDlgForm", "TI_SalesOrderPrnDlgForm",
          "TI_GRVJournalForm", "TI_GRRJournalForm", "TI_DORetJournalForm", "TI_AdjJournalForm",
          "TI_AsmJournalForm"}) {
        SCOPED_TRACE(name);
        // The screen is created without a parent, so no other widget owns it and the unique_ptr
        // deletes it at the end of the round.
        std::unique_ptr<QWidget> w(CreateScreen(QString::fromLatin1(name), nullptr));
        ASSERT_TRUE(w);
        // qobject_cast gives null when a name is registered to a screen of another class, which
        // the next assertion reports together with the name from the trace.
        auto *form = qobject_cast<TI_JournalRptDlgForm *>(w.get());
        ASSERT_TRUE(form);
        form->show();
        EXPECT_EQ(form->objectName(), QString::fromLatin1(name));
    }
}

TEST_F(JournalScreenTest, DetailToASpreadsheetKeepsTheLinesAndTheirTotal) {
    TI_JournalRptDlgForm form(TIvJournalKind::Sales, QStringLiteral("TI_SalesPrnDlgForm"));
    form.show();
    period(form);
    form.cxrgRtype->button(1)->click();
    // The device is set here and Execute pressed directly, because IvPrintToPdf would set the
    // device back to PDF.
    form.rptJournal.deviceType = ReportDevice::Xlsx;
    form.cxbtnExecute->click();
    EXPECT_EQ(form.lastReport, &form.rptJournal);
    // The path is read from the report after the run.
    const QString cells = XlsxText(form.rptJournal.textFileName);
    // The total is searched for as 39.5, without the last zero: this matches a number stored in a
    // cell as it is as well as one written out as 39.50.
    for (const char *e : {"Claw hammer", "Hand saw", "O'Brien Stores", "39.5"})
        EXPECT_TRUE(cells.contains(QLatin1String(e))) << e << "\n" << cells.toStdString();
    EXPECT_FALSE(cells.contains(QStringLiteral("999")));
}

TEST_F(JournalScreenTest, ProductAndSupplierPagesComeWithTheDetailOfInvoices) {
    sawSupplier();
    TI_JournalRptDlgForm form(TIvJournalKind::Sales, QStringLiteral("TI_SalesPrnDlgForm"));
    form.show();
    period(form);
    // The report type starts as the summary, for which the product page is hidden; the click on
    // the detail brings it and the supplier page up.
    EXPECT_FALSE(tabShown(form, form.cxtsProduct));
    form.cxrgRtype->button(1)->click();
    EXPECT_TRUE(tabShown(form, form.cxtsProduct));
    EXPECT_TRUE(tabShown(form, form.cxtsSupplier));
    // The supplier page goes away for point-of-sale sales even though the detail is still chosen,
    // so both the type and the report type decide about it. The click on button 0 further down
    // returns to invoices.
    form.cxrgPtype->button(2)->click();  // Point of Sale
    EXPECT_FALSE(tabShown(form, form.cxtsSupplier));
    form.cxrgPtype->button(0)->click();

    form.cxpgRpts->setCurrentWidget(form.cxtsProduct);
    form.cxLkpCbProduct->setCurrentIndex(form.cxLkpCbProduct->findText(QStringLiteral("Claw hammer")));
    // The product page has a layout of its own. IvPrintToPdf compares lastReport with the report
    // passed in, so the call also proves that the page led to this layout and not to the general
    // journal.
    QString text =
        IvPrintToPdf(form, form.Layout(QStringLiteral("rptSjProduct")), QStringLiteral("Sales Journal"));
    // 20.00 is the hammer line of invoice 101, 2 x 10. The saw on the same invoice has to be
    // missing, since the page narrows to lines and not to whole invoices.
    for (const char *e : {"Procuct", "Claw hammer", "Sales Journal From 01/01/2026 To 31/12/2026", "20.00"})
        EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Hand saw")));
    EXPECT_FALSE(text.contains(QStringLiteral("999")));

    // The lines of the saw, which the supplier supplies, under each invoice that sold it.
    form.cxpgRpts->setCurrentWidget(form.cxtsSupplier);
    form.cxExtLkpCbVendor->setCurrentIndex(form.cxExtLkpCbVendor->findText(QStringLiteral("Tool Makers")));
    // Checked after the choice: if the supplier was not in the list, findText gave -1 and the box
    // now has no current entry.
    ASSERT_GE(form.cxExtLkpCbVendor->currentIndex(), 0);
    // A supplier's lines print with rptJournalDetail, not with rptJournal as the general page's
    // detail does.
    text = IvPrintToPdf(form, form.rptJournalDetail, QStringLiteral("Sales Journal"));
    EXPECT_TRUE(text.contains(QStringLiteral("Hand saw"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Claw hammer")));
    EXPECT_TRUE(text.contains(QStringLiteral("SUPPLIER: Tool Makers")));
    EXPECT_TRUE(text.contains(QStringLiteral("19.50")));  // 7.50 + 12.00
}

TEST_F(JournalScreenTest, TaxPagePrintsTheSalesOfATaxCodeAsASummary) {
    // Tax is switched on before the form is built, so that the form is set up with it and the tax
    // page can be shown.
    IsTaxEnabled = true;
    exec(QStringLiteral("INSERT INTO TAX (TAX_CODE, TAX_NAME, TAX_PERC) VALUES ('V5', 'VAT 5%', 5)"));
    // The code goes on every hammer line there is, the cancelled invoice's included. That line
    // would be found by its tax code, so its absence from the report is due to the invoice's
    // status.
    exec(QStringLiteral("UPDATE I_INVDET SET TAX_CODE = 'V5' WHERE PRODKEY = :P"),
         {{QStringLiteral("P"), hammer}});
    TI_JournalRptDlgForm form(TIvJournalKind::Sales, QStringLiteral("TI_SalesPrnDlgForm"));
    form.show();
    period(form);
    form.cxrgRtype->button(1)->click();
    ASSERT_TRUE(tabShown(form, form.cxTsTax));
    form.cxpgRpts->setCurrentWidget(form.cxTsTax);
    // The detail was chosen a few lines above. Opening the tax page moves the choice back to the
    // summary and disables the detail, because the page prints a summary alone.
    EXPECT_EQ(form.cxrgRtype->checkedId(), 0);
    EXPECT_FALSE(form.cxrgRtype->button(1)->isEnabled());
    form.cxLkpCbTax->setCurrentIndex(form.cxLkpCbTax->findText(QStringLiteral("VAT 5%")));
    const QString text =
        IvPrintToPdf(form, form.Layout(QStringLiteral("rptTaxReport")), QStringLiteral("Tax - Sales Report"));
    // The hammer of the first invoice: 20.00 and its 1.00 of tax; the cancelled invoice's is left out.
    for (const char *e :
         {"SALES REPORT", "VAT 5%", "01/01/2026 - 31/12/2026", "Gulf Traders", "20.00", "1.00", "21.00"})
        EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("999")));
    // Leaving the tax page frees the detail again; a button left disabled would lock the other
    // pages to the summary.
    form.cxpgRpts->setCurrentWidget(form.cxtbsGen);
    EXPECT_TRUE(form.cxrgRtype->button(1)->isEnabled());
    IsTaxEnabled = false;
}

TEST_F(JournalScreenTest, TransferAmountsPrintOnlyWithTheCostRight) {
    // The header's amount of 10 matches its line, 4 x 2.5, so the two figures searched for later
    // are the unit cost 2.50 and the amount 10.00. Both locations are the main one.
    exec(QStringLiteral(
        "INSERT INTO I_TRMAS (TRKEY, FIN_YR_CODE, TRNO, TRAN_CODE, TRDATE, FLOCKEY, TLOCKEY, AMOUNT, "
        "TRAN_STATUS, NARRATION) VALUES (1, 1, 7, 40, '2026-02-10 10:00', 1, 1, 10, 'A', 'For the site')"));
    exec(QStringLiteral(
             "INSERT INTO I_TRDET (TRKEY, SLKEY, PRODKEY, UNITKEY, QUANTITY, COST) VALUES (1, 1, :P, 1, 4, "
             "2.5)"),
         {{QStringLiteral("P"), saw}});
    // A user in the group CLERKS, with the inventory package and no row in RIGHTS yet. The first
    // print therefore runs without the right to see costs, the second after the row is added.
    addUser(companyCode, QStringLiteral("STORE"), QStringLiteral("store pw"), QStringLiteral("CLERKS"),
            {QStringLiteral("IV")});
    // The test changes the user by writing the global, without a new sign-in, and keeps the
    // administrator's id for the end. RightsPkgCode is emptied along with the change of user, here
    // and on the way back.
    const QString admin = CurrentUserID;
    CurrentUserID = QStringLiteral("STORE");
    RightsPkgCode.clear();
    // Each call builds a new form, so nothing that the form worked out about rights at the first
    // print can carry over to the second.
    auto print = [this] {
        TI_JournalRptDlgForm form(TIvJournalKind::StockTransfer, QStringLiteral("TI_StkTransferPrnDlgForm"));
        form.show();
        period(form);
        form.cxrgRtype->button(1)->click();
        return IvPrintToPdf(form, form.rptJournal, QStringLiteral("Stock Transfer Journal"));
    };
    QString text = print();
    EXPECT_TRUE(text.contains(QStringLiteral("Hand saw"))) << text.toStdString();
    // Each transfer under its own headings, its narration under its locations.
    for (const char *e : {"VCH NO", "VCH DATE", "FROM -> TO / NARRATION", "For the site"})
        EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << text.toStdString();
    // The line itself is printed, as checked above, but without its cost or amount: the right
    // hides figures, not transfers.
    EXPECT_FALSE(text.contains(QStringLiteral("2.50"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("10.00")));

    // The right is a row for form 525 with CANVIEW set and the other rights 0, so viewing alone is
    // enough for the amounts to be printed.
    exec(
        QStringLiteral("INSERT INTO RIGHTS (PKGCODE, GROUPID, FORMNO, CANADD, CANEDIT, CANDELETE, CANPRINT, "
                       "CANVIEW) VALUES ('IV', 'CLERKS', 525, 0, 0, 0, 0, 1)"));
    text = print();
    EXPECT_TRUE(text.contains(QStringLiteral("2.50"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("10.00")));
    CurrentUserID = admin;
    RightsPkgCode.clear();
}

TEST_F(JournalScreenTest, PointOfSalePageListsEachSaleWithItsPaymentsAndSumsThemByUser) {
    // The names of the payment types are what the reports print, so the tests search for CASH and
    // VISA CARD and not for the keys.
    exec(QStringLiteral("INSERT INTO I_PAYTYPEPOS (PAYKEY, PAYDESC) VALUES (1, 'CASH')"));
    exec(QStringLiteral("INSERT INTO I_PAYTYPEPOS (PAYKEY, PAYDESC) VALUES (2, 'VISA CARD')"));
    // Code 7 marks these as point-of-sale sales in the same table as the invoices: 501 is 1 x 10 =
    // 10 and 502 is 2 x 3 = 6. The general invoices have code 1 and must stay out of the report.
    invoice(11, 501, QDate(2026, 3, 1), QStringLiteral("1201C901"), {{hammer, 1, 10}}, 0, QStringLiteral("A"),
            7);
    invoice(12, 502, QDate(2026, 3, 2), QStringLiteral("1201C901"), {{saw, 2, 3}}, 0, QStringLiteral("A"), 7);
    // Sale 501 is paid 7 in cash and 3 by card, sale 502 is paid 6 in cash, so the payments of
    // each sale add up to its amount. The first tuple fixes the type for the other entries of the
    // list, hence the amounts are written as doubles.
    for (const auto &[inv, key, amount] : {std::tuple{11, 1, 7.0}, {11, 2, 3.0}, {12, 1, 6.0}})
        exec(QStringLiteral("INSERT INTO I_INVPOS (INVKEY, PAYKEY, AMOUNT) VALUES (:I, :P, :A)"),
             {{QStringLiteral("I"), inv}, {QStringLiteral("P"), key}, {QStringLiteral("A"), amount}});
    TI_JournalRptDlgForm form(TIvJournalKind::Sales, QStringLiteral("TI_SalesPrnDlgForm"));
    form.show();
    period(form);
    form.cxrgPtype->button(2)->click();  // Point of Sale
    // Choosing the type opens the point-of-sale page by itself and hides the general one, so the
    // test does not select the page.
    EXPECT_EQ(form.cxpgRpts->currentWidget(), form.cxtsPOS);
    EXPECT_FALSE(tabShown(form, form.cxtbsGen));
    form.cxrgRtype->button(1)->click();
    // The detail uses the layout rptPOSJournal, with amounts at three decimals: 10.000 for sale
    // 501 and 16.000 for both.
    QString text =
        IvPrintToPdf(form, form.Layout(QStringLiteral("rptPOSJournal")), QStringLiteral("Sales Journal"));
    for (const char *e : {"POINT OF SALES", "USER :", "ADMIN", "501", "502", "Claw hammer", "VISA CARD",
                          "Sub total", "10.000", "16.000"})
        EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("101")));  // an invoice, not a point-of-sale sale

    form.cxrgRtype->button(0)->click();
    // The summary uses another layout, with two decimals, and adds up by payment type for the
    // user: cash 7 + 6 = 13.00, card 3.00, together 16.00.
    text = IvPrintToPdf(form, form.Layout(QStringLiteral("rptPosSum")), QStringLiteral("Sales Journal"));
    for (const char *e : {"ADMIN", "CASH", "13.00", "VISA CARD", "3.00", "16.00"})
        EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << text.toStdString();

    // Another type: the other pages again, from the period.
    form.cxrgPtype->button(0)->click();
    // Going back to invoices must also move away from the point-of-sale page, which is hidden now
    // and could not stay the current one.
    EXPECT_EQ(form.cxpgRpts->currentWidget(), form.cxtbsGen);
    EXPECT_FALSE(tabShown(form, form.cxtsPOS));
}

TEST_F(JournalScreenTest, TillEditionPrintsTheTillsJournalAndSummaries) {
    const QString edition = CurrentProgCode;
    // The edition is set before the form is built. Under it the point-of-sale journal takes its
    // documents from I_POSMAS and I_POSDET, not from the invoice tables used in the test above.
    CurrentProgCode = QStringLiteral("MOLVOIP");
    // 73 has no line to print: listed all the same, in the totals.
    for (const auto &[key, no, amount, status, printed] :
         {std::tuple{1, 71, 12.0, "A", "Y"}, {2, 72, 99.0, "C", "Y"}, {3, 73, 5.0, "A", "N"}}) {
        // Each document has a discount of 2, so the nets are 10 for number 71, 97 for 72 and 3 for
        // 73. Number 72 is cancelled and must be missing from the totals.
        exec(QStringLiteral(
                 "INSERT INTO I_POSMAS (POSKEY, FIN_YR_CODE, POSNO, TRAN_CODE, POSDATE, AC_CODE, AMOUNT, "
                 "DISC_AMOUNT, TRAN_STATUS, USERID, LOCKEY, PAIDAMOUNT) VALUES (:K, 1, :N, 22, "
                 "'2026-03-01 10:00', '1201C901', :A, 2, :S, 'ADMIN', 1, 10)"),
             {{QStringLiteral("K"), key},
              {QStringLiteral("N"), no},
              {QStringLiteral("A"), amount},
              {QStringLiteral("S"), QString::fromLatin1(status)}});
        // One line of quantity 1 at the document's amount, so lines and header agree. The last
        // column says whether the line is to be printed; for 73 it is N.
        exec(QStringLiteral("INSERT INTO I_POSDET (POSKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE, "
                            "AC_CODE, PRINT_ITEM) VALUES (:K, 1, :P, 1, 1, 1, :A, '1201C901', :Y)"),
             {{QStringLiteral("K"), key},
              {QStringLiteral("P"), hammer},
              {QStringLiteral("A"), amount},
              {QStringLiteral("Y"), QString::fromLatin1(printed)}});
    }
    TI_JournalRptDlgForm form(TIvJournalKind::Sales, QStringLiteral("TI_SalesPrnDlgForm"));
    form.show();
    period(form);
    form.cxrgPtype->button(2)->click();  // Point of Sale
    form.cxrgRtype->button(1)->click();
    // The choice between the two summaries is hidden while the detail is selected. isVisibleTo
    // asks whether the button would show if the form did, so the answer does not depend on the
    // window being on the screen.
    EXPECT_FALSE(form.rgPosSumRptType->button(0)->isVisibleTo(&form));
    // In this edition the detail prints through rptJournal, where the other edition uses
    // rptPOSJournal.
    QString text = IvPrintToPdf(form, form.rptJournal, QStringLiteral("Sales Journal"));
    // The amounts 12 + 5 and their net (12 - 2) + (5 - 2).
    for (const char *e : {"71", "73", "Claw hammer", "12.00", "17.00", "13.00"})
        EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("99.00")));  // the cancelled till document

    form.cxrgRtype->button(0)->click();
    EXPECT_TRUE(form.rgPosSumRptType->button(0)->isVisibleTo(&form));
    // With the summary chosen and the first of its two kinds in force, the title changes as well.
    // The title is also what IvPrintToPdf builds the file name from, so it has to be the one the
    // run uses.
    text = IvPrintToPdf(form, form.Layout(QStringLiteral("rptPOSTransSum")),
                        QStringLiteral("POS - TRANSACTION SUMMARY"));
    for (const char *e : {"POS - TRANSACTION SUMMARY", "Gulf Traders", "12.00", "10.00", "ADMIN"})
        EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << text.toStdString();
    // The second button switches to the payment summary, which has its own layout and title; the
    // report type stays the summary.
    form.rgPosSumRptType->button(1)->click();
    text =
        IvPrintToPdf(form, form.Layout(QStringLiteral("rptPosSum")), QStringLiteral("POS - PAYMENT SUMMARY"));
    // The nets of 71 and 73, 10.00 + 3.00, not the cancelled document's.
    for (const char *e : {"POS - PAYMENT SUMMARY", "Gulf Traders", "13.00"})
        EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << text.toStdString();
    // 97.00 is what the cancelled document 72 would bring in, 99 less its discount of 2.
    EXPECT_FALSE(text.contains(QStringLiteral("97.00")));
    CurrentProgCode = edition;
}

TEST_F(JournalScreenTest, DeliveryOrderDetailShowsWhatWasInvoicedAndReturned) {
    exec(QStringLiteral(
        "INSERT INTO I_DOMAS (DOKEY, FIN_YR_CODE, DONO, TRAN_CODE, DODATE, AC_CODE, AMOUNT, "
        "CURRENCY_CODE, CONV_RATE, TRAN_STATUS, STATUS) VALUES (1, 1, 61, 32, '2026-02-10 10:00', "
        "'1201C901', 27.5, 'BHD', 1, 'A', 'O')"));
    // The two lines differ in how far they are invoiced: the hammer 4 of 10, the saw 3 of 3. The
    // choice "Partially Invoiced" must keep the first and drop the second.
    for (const auto &[sl, prod, qty, invoiced] : {std::tuple{1, hammer, 10.0, 4.0}, {2, saw, 3.0, 3.0}})
        exec(QStringLiteral("INSERT INTO I_DODET (DOKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE, "
                            "INVQUANTITY) VALUES (1, :SL, :P, 1, 1, :Q, 2.5, :I)"),
             {{QStringLiteral("SL"), sl},
              {QStringLiteral("P"), prod},
              {QStringLiteral("Q"), qty},
              {QStringLiteral("I"), invoiced}});
    exec(QStringLiteral(
        "INSERT INTO I_DORETMAS (DORETKEY, FIN_YR_CODE, DORETNO, TRAN_CODE, DORETDATE, AC_CODE, "
        "TRAN_STATUS) VALUES (1, 1, 5, 33, '2026-02-12 10:00', '1201C901', 'A')"));
    exec(QStringLiteral(
             "INSERT INTO I_DORETDET (DORETKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE, DOKEY, "
             "DOSLKEY) VALUES (1, 1, :P, 1, 1, 1, 2.5, 1, 1)"),
         {{QStringLiteral("P"), hammer}});
    // The line's discount of 1 makes its net 10 x 2.5 - 1 = 24.00, so a balance worked out at the
    // plain price would be 12.50 and not the 12.00 expected below.
    exec(QStringLiteral("UPDATE I_DODET SET DEPTCODE = 'D7', DISC_AMOUNT = 1 WHERE DOKEY = 1 AND SLKEY = 1"));
    TI_JournalRptDlgForm form(TIvJournalKind::DeliveryOrder, QStringLiteral("TI_DoPrnDlgForm"));
    form.show();
    period(form);
    // The group is looked up by its object name in the form; a renamed group gives null and ends
    // the test here.
    auto *show = form.findChild<QButtonGroup *>(QStringLiteral("cxRgInv"));
    ASSERT_TRUE(show);
    EXPECT_EQ(form.cxrgRtype->checkedId(), 1);  // the detail first
    form.cxrgRtype->button(0)->click();
    EXPECT_FALSE(show->button(2)->isEnabled());  // a choice of the detail's lines
    form.cxrgRtype->button(1)->click();
    show->button(2)->click();  // Partially Invoiced
    // The layout is fetched once and passed on by reference, so the page checked for landscape is
    // the same object that is then printed.
    Report &landscape = form.Layout(QStringLiteral("DOJournal"));
    EXPECT_TRUE(landscape.page.landscape());
    const QString text = IvPrintToPdf(form, landscape, QStringLiteral("Delivery Order Journal"));
    for (const char *e : {"DELIVERY ORDER JOURNAL", "Inv Qty", "Returns", "Bal Qty", "Bal Value", "Dept",
                          "Claw hammer", "24.00"})
        EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Hand saw")));  // invoiced in full
    // The hammer's line: 10 delivered, 4 invoiced, 1 returned, 5 to go at its net 24.00 / 10 = 2.40 each,
    // in its department.
    const QString line = text.section(QStringLiteral("Claw hammer"), 1).section(QLatin1Char('\n'), 0, 0);
    // The line is cut at blanks and compared from its right end, because the number of cells
    // before the figures depends on what is printed there. The size is checked first so that mid()
    // does not start before the list.
    const QStringList cells = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_GE(cells.size(), 5) << line.toStdString();
    EXPECT_EQ(cells.mid(cells.size() - 5),
              (QStringList{QStringLiteral("4.000"), QStringLiteral("1.000"), QStringLiteral("5.000"),
                           QStringLiteral("12.00"), QStringLiteral("D7")}))
        << line.toStdString();
}

TEST_F(JournalScreenTest, LocationIsACriterionOfTheDetailAloneWhereTheJournalSaysSo) {
    // A delivery order and a purchase return, each with its one line at the main location; the yard holds
    // none of them.
    exec(QStringLiteral(
        "INSERT INTO I_LOCATION (LOCKEY, LOCCODE, LOCDESC, ISACTIVE) VALUES (2, '02', 'Yard', 1)"));
    exec(QStringLiteral(
        "INSERT INTO I_DOMAS (DOKEY, FIN_YR_CODE, DONO, TRAN_CODE, DODATE, AC_CODE, AMOUNT, CURRENCY_CODE, "
        "CONV_RATE, TRAN_STATUS, STATUS, OURREF) VALUES (1, 1, 61, 32, '2026-02-10 10:00', '1201C901', 25, "
        "'BHD', 1, 'A', 'O', 'REF-9')"));
    exec(QStringLiteral("INSERT INTO I_DODET (DOKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE, "
                        "INVQUANTITY) VALUES (1, 1, :P, 1, 1, 10, 2.5, 0)"),
         {{QStringLiteral("P"), hammer}});
    // For each kind the table says whether the location counts for the detail alone and which
    // caption stands over the report types. For sales and transfers the summary takes the location
    // too.
    const struct {
        TIvJournalKind kind;
        const char *className;
        bool ofDetail;  // the location a criterion of the detail alone
        const char *captionOfTypes;
    } cases[] = {
        {TIvJournalKind::DeliveryOrder, "TI_DoPrnDlgForm", true, "Report Type"},
        {TIvJournalKind::Sales, "TI_SalesPrnDlgForm", false, "Report Type"},
        {TIvJournalKind::Purchase, "TI_PchPrnDlgForm", true, "Type"},
        {TIvJournalKind::PurchaseReturn, "TI_PrPrnDlgForm", true, "Rep Type"},
        {TIvJournalKind::StockTransfer, "TI_StkTransferPrnDlgForm", false, "Rep Type"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.className);
        TI_JournalRptDlgForm form(k.kind, QString::fromLatin1(k.className));
        form.show();
        // The buttons sit directly in the group box, so the parent of the first button is the box
        // whose title is compared.
        auto *types = form.cxrgRtype->buttons().first()->parentWidget();
        EXPECT_EQ(qobject_cast<QGroupBox *>(types)->title(), QLatin1String(k.captionOfTypes));
        form.cxrgRtype->button(0)->click();
        EXPECT_EQ(form.cxCbAllLoc->isEnabled(), !k.ofDetail);
        // As long as "all locations" is ticked the location box does not count, so the tick is
        // removed before the yard is chosen.
        form.cxCbAllLoc->setChecked(false);
        form.cxLkpCbLoc->setCurrentIndex(form.cxLkpCbLoc->findText(QStringLiteral("Yard")));
        EXPECT_EQ(form.cxLkpCbLoc->isEnabled(), !k.ofDetail);
        // With the summary of an ofDetail journal the criteria hold an invalid locKey although the
        // yard is still shown in the box. A location must not narrow a report that cannot be
        // entered by location.
        EXPECT_EQ(form.Criteria().locKey.isValid(), !k.ofDetail);
        form.cxrgRtype->button(1)->click();
        EXPECT_TRUE(form.cxLkpCbLoc->isEnabled());
        // The detail takes up the yard again without a new choice: switching to the summary
        // suspends the location and does not clear it.
        EXPECT_TRUE(form.Criteria().locKey.isValid());
    }

    // The delivery orders' summary at the yard still lists the order, with its reference; the detail there
    // has nothing.
    TI_JournalRptDlgForm form(TIvJournalKind::DeliveryOrder, QStringLiteral("TI_DoPrnDlgForm"));
    form.show();
    period(form);
    form.cxCbAllLoc->setChecked(false);
    form.cxLkpCbLoc->setCurrentIndex(form.cxLkpCbLoc->findText(QStringLiteral("Yard")));
    form.cxrgRtype->button(0)->click();
    // The order's one line is at the main location, so a summary that did filter by the yard would
    // find nothing. Here the order is listed with its header amount of 25.00.
    const QString text = IvPrintToPdf(form, form.rptJournal, QStringLiteral("Delivery Order Journal"));
    for (const char *e : {"Ref#", "REF-9", "Gulf Traders", "25.00"})
        EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << text.toStdString();
    // Both details name the order's reference in its heading line.
    form.cxCbAllLoc->setChecked(true);
    form.cxrgRtype->button(1)->click();
    // The same detail exists in two layouts, DOJournal for landscape and DOJDetReport for
    // portrait; the tick decides which one is output, and both must carry the reference.
    for (bool landscape : {true, false}) {
        form.cxChkLandscape->setChecked(landscape);
        const QString det = IvPrintToPdf(
            form, form.Layout(landscape ? QStringLiteral("DOJournal") : QStringLiteral("DOJDetReport")),
            QStringLiteral("Delivery Order Journal"));
        // Takes the rest of the line that follows the customer's name, so the reference has to
        // stand in the heading line and not just somewhere on the page.
        const QString head = det.section(QStringLiteral("Gulf Traders"), 1).section(QLatin1Char('\n'), 0, 0);
        EXPECT_TRUE(head.contains(QStringLiteral("Ref#")) && head.contains(QStringLiteral("REF-9")))
            << landscape << "\n"
            << det.toStdString();
    }
    // The yard is still the chosen location, so removing the tick is enough to narrow the detail
    // to it, where no delivery line exists.
    form.cxCbAllLoc->setChecked(false);
    form.cxrgRtype->button(0)->click();
    form.cxrgRtype->button(1)->click();
    ScopedMessageAnswerer ask({mrOk});
    // The earlier runs have set lastReport. It is cleared so that a null after the click shows
    // that this run output nothing.
    form.lastReport = nullptr;
    form.cxbtnExecute->click();
    EXPECT_EQ(ask.texts(), QStringList{QStringLiteral("Sorry !!! No Records Found.")});
    EXPECT_EQ(form.lastReport, nullptr);
}

TEST_F(JournalScreenTest, ProductPageNamesTheSalesmanOnlyOnTheRunThatChoseOne) {
    exec(QStringLiteral(
        "INSERT INTO SALESMAN (SALESMAN_CODE, SALESMAN_NAME, ISACTIVE) VALUES ('S1', 'Sam Hale', 'Y')"));
    // Invoice 101 alone gets the salesman, and both 101 and 102 sell saws. The choice of salesman
    // therefore decides whether the 12.00 of invoice 102 is printed.
    exec(QStringLiteral("UPDATE I_INVMAS SET SALESMAN_CODE = 'S1' WHERE INVKEY = 1"));
    TI_JournalRptDlgForm form(TIvJournalKind::Sales, QStringLiteral("TI_SalesPrnDlgForm"));
    form.show();
    period(form);
    form.cxrgRtype->button(1)->click();
    form.cxpgRpts->setCurrentWidget(form.cxtsProduct);
    form.cxLkpCbProduct->setCurrentIndex(form.cxLkpCbProduct->findText(QStringLiteral("Hand saw")));
    form.cxLkpCbSmanProd->setCurrentIndex(form.cxLkpCbSmanProd->findText(QStringLiteral("Sam Hale")));
    ASSERT_GE(form.cxLkpCbSmanProd->currentIndex(), 0);
    // Both runs use this one report object. A caption or condition set for the salesman in the
    // first run would still be there in the second if the form did not reset it, which is what the
    // test looks for.
    Report &report = form.Layout(QStringLiteral("rptSjProduct"));
    QString text = IvPrintToPdf(form, report, QStringLiteral("Sales Journal"));
    EXPECT_TRUE(text.contains(QStringLiteral("SALES PERSON: Sam Hale"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("7.50")));    // the saw of invoice 101, Sam's
    EXPECT_FALSE(text.contains(QStringLiteral("12.00")));  // the saws of invoice 102, nobody's
    // Index -1 leaves the box without a choice. The product stays chosen, so the second run is
    // again about the saw, now whoever sold it.
    form.cxLkpCbSmanProd->setCurrentIndex(-1);
    text = IvPrintToPdf(form, report, QStringLiteral("Sales Journal"));
    EXPECT_FALSE(text.contains(QStringLiteral("SALES PERSON"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("12.00")));
}

TEST_F(JournalScreenTest, SupplierLinesSayContinuedOnEveryPageButTheLast) {
    sawSupplier();
    // Ninety lines of a saw at 1.25: several pages.
    invoice(20, 120, QDate(2026, 3, 1), QStringLiteral("1201C901"), QList<L>(90, L{saw, 1, 1.25}), 0);
    TI_JournalRptDlgForm form(TIvJournalKind::Sales, QStringLiteral("TI_SalesPrnDlgForm"));
    form.show();
    period(form);
    form.cxrgRtype->button(1)->click();
    form.cxpgRpts->setCurrentWidget(form.cxtsSupplier);
    form.cxExtLkpCbVendor->setCurrentIndex(form.cxExtLkpCbVendor->findText(QStringLiteral("Tool Makers")));
    // pdftotext ends a page with a form feed, so the text is split there. Blank pieces at the end
    // are dropped below, since the last entry has to be the page with the total.
    QStringList pages = IvPrintToPdf(form, form.rptJournalDetail, QStringLiteral("Sales Journal"))
                            .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    // Three pages are the least that show a first, a middle and a last one.
    ASSERT_GE(pages.size(), 3);
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        const bool last = i == pages.size() - 1;
        // The comparison goes both ways: the line must be on each page before the last and must be
        // missing from the last.
        EXPECT_EQ(pages[i].contains(QStringLiteral("Continued...")), !last) << pages[i].toStdString();
        // The total of every saw: 7.50 + 12.00 + 90 x 1.25, at the end alone.
        EXPECT_EQ(pages[i].contains(QStringLiteral("132.00")), last);
    }

    // Any other run prints no such line.
    form.cxpgRpts->setCurrentWidget(form.cxtbsGen);
    // Printed from the same form after the supplier's run, so the text must not linger when the
    // general page is chosen.
    const QString text = IvPrintToPdf(form, form.rptJournal, QStringLiteral("Sales Journal"));
    EXPECT_FALSE(text.contains(QStringLiteral("Continued..."))) << text.toStdString();
}

TEST_F(JournalScreenTest, TransferCustomerNarrowsEveryPage) {
    // The customer is given as a piece of SQL, quotes included, because one of the two values is
    // NULL. The pieces are constants of this test, so they can be put into the statement as text.
    for (const auto &[key, no, party] : {std::tuple{1, 7, "'1201C901'"}, std::tuple{2, 8, "NULL"}}) {
        exec(QStringLiteral(
                 "INSERT INTO I_TRMAS (TRKEY, FIN_YR_CODE, TRNO, TRAN_CODE, TRDATE, FLOCKEY, "
                 "TLOCKEY, AMOUNT, TRAN_STATUS, AC_CODE) VALUES (%1, 1, %2, 40, '2026-02-10 10:00', "
                 "1, 1, 0, 'A', %3)")
                 .arg(key)
                 .arg(no)
                 .arg(QLatin1String(party)));
        // The first transfer moves a hammer and the second a saw, so the product names in the text
        // tell which of the two transfers was printed.
        exec(QStringLiteral("INSERT INTO I_TRDET (TRKEY, SLKEY, PRODKEY, UNITKEY, QUANTITY, COST) VALUES "
                            "(:K, 1, :P, 1, 1, 0)"),
             {{QStringLiteral("K"), key}, {QStringLiteral("P"), key == 1 ? hammer : saw}});
    }
    TI_JournalRptDlgForm form(TIvJournalKind::StockTransfer, QStringLiteral("TI_StkTransferPrnDlgForm"));
    form.show();
    period(form);
    EXPECT_FALSE(form.tsParty);  // no page of its own
    // A transfer names its two locations: the journal offers no location.
    EXPECT_FALSE(form.cxCbAllLoc->isVisibleTo(&form));
    EXPECT_FALSE(form.cxLkpCbLoc->isVisibleTo(&form));
    // The box is found by its object name, as this journal has the customer beside the pages and
    // not on a page.
    QComboBox *customer = form.findChild<QComboBox *>(QStringLiteral("cxLkpCustomer"));
    ASSERT_TRUE(customer);
    EXPECT_EQ(customer->currentIndex(), 0);  // none chosen
    form.cxrgRtype->button(1)->click();
    // Without a customer both transfers print, also the one that has none; an empty choice must
    // not be taken as "transfers without a customer".
    QString text = IvPrintToPdf(form, form.rptJournal, QStringLiteral("Stock Transfer Journal"));
    EXPECT_TRUE(text.contains(QStringLiteral("Claw hammer")) && text.contains(QStringLiteral("Hand saw")))
        << text.toStdString();

    customer->setCurrentIndex(customer->findText(QStringLiteral("Gulf Traders")));
    // The first entry of the box stands for no customer, so a real choice has an index above 0 and
    // the check is stricter than the usual one against -1.
    ASSERT_GT(customer->currentIndex(), 0);
    form.cxpgRpts->setCurrentWidget(form.tsNumber);
    // The range 1 to 99 takes in both transfers, 7 and 8. If the saw is missing now, it is the
    // customer that left it out, on this page as on the general one.
    form.cxFromNo->setEditText(QStringLiteral("1"));
    form.cxToNo->setEditText(QStringLiteral("99"));
    text = IvPrintToPdf(form, form.rptJournal, QStringLiteral("Stock Transfer Journal"));
    EXPECT_TRUE(text.contains(QStringLiteral("Claw hammer"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Hand saw")));
}

TEST_F(JournalScreenTest, SalesOrderListPrintsTheOrdersOneLineEach) {
    // The three rows share one table: 41 is an order, 42 a cancelled order and 43 a quotation,
    // told apart from orders by its code 30. With charges of 5 and a discount of 2 they would
    // print as 43.00, 903.00 and 703.00.
    for (const auto &[key, no, code, amount, status] :
         {std::tuple{1, 41, 31, 40.0, "A"}, {2, 42, 31, 900.0, "C"}, {3, 43, 30, 700.0, "A"}})
        exec(QStringLiteral(
                 "INSERT INTO I_QUOTEMAS (QUOTEKEY, FIN_YR_CODE, QUOTENO, TRAN_CODE, QUOTEDATE, "
                 "AC_CODE, AMOUNT, CHARGEAMOUNT, DISC_AMOUNT, CURRENCY_CODE, CONV_RATE, TRAN_STATUS, "
                 "STATUS, NARRATION) VALUES (:K, 1, :N, :C, '2026-02-10 10:00', '1201C901', :A, 5, "
                 "2, 'BHD', 1, :S, 'O', 'Two crates')"),
             {{QStringLiteral("K"), key},
              {QStringLiteral("N"), no},
              {QStringLiteral("C"), code},
              {QStringLiteral("A"), amount},
              {QStringLiteral("S"), QString::fromLatin1(status)}});
    // The order's one line, one of four delivered (the triggers count what the delivery issued).
    exec(QStringLiteral("INSERT INTO I_QUOTEDET (QUOTEKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE) "
                        "VALUES (1, 1, :P, 1, 1, 4, 10)"),
         {{QStringLiteral("P"), hammer}});
    // The delivery that issues part of the order. Its key 901 is passed to the line below, which
    // names the order's key and line number as its source.
    exec(
        QStringLiteral("INSERT INTO I_DOMAS (DOKEY, FIN_YR_CODE, DONO, TRAN_CODE, DODATE, AC_CODE, "
                       "CURRENCY_CODE, CONV_RATE, TRAN_STATUS) VALUES (901, 1, 901, 32, '2026-02-11', "
                       "'1201C901', 'BHD', 1, 'A')"));
    exec(QStringLiteral("INSERT INTO I_DODET (DOKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE, "
                        "QUOTEKEY, QUOTESLKEY) VALUES (901, 1, :P, 1, 1, 1, 10, 1, 1)"),
         {{QStringLiteral("P"), hammer}});
    TI_JournalRptDlgForm form(TIvJournalKind::SalesOrder, QStringLiteral("TI_SalesOrderPrnDlgForm"));
    form.show();
    period(form);
    EXPECT_EQ(form.cxrgRtype->checkedId(), 1);  // Detail first
    EXPECT_FALSE(form.cxchkCancel->isVisibleTo(&form));
    auto *show = form.findChild<QButtonGroup *>(QStringLiteral("cxRgShow"));
    ASSERT_TRUE(show);
    form.cxrgRtype->button(2)->click();  // List
    // The list has one line for an order and no balance, so the Show choices do not apply and are
    // disabled with it.
    EXPECT_FALSE(show->button(1)->isEnabled());
    Report &list = form.Layout(QStringLiteral("rptSOList"));
    const QString text = IvPrintToPdf(form, list, QStringLiteral("SALES ORDER LIST"));
    // The order's 40 + 5 of charges - 2 of discount; not the cancelled order, nor the quotation.
    for (const char *e : {"SALES ORDER LIST", "41", "Gulf Traders", "Two crates", "43.00"})
        EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("903.00")));
    EXPECT_FALSE(text.contains(QStringLiteral("703.00")));

    // The summary's own headings, with and without a Show choice.
    form.cxrgRtype->button(0)->click();
    // Pending comes first and the full summary second, so the heading has to go back to the plain
    // one after a run with a choice. The order is pending in the sense of the report, with 3 of 4
    // left, and so appears in both.
    for (const auto &[item, heading] :
         {std::pair{1, "SALES ORDER JOURNAL SUMMARY - PENDING"}, {0, "SALES ORDER JOURNAL - SUMMARY"}}) {
        show->button(item)->click();
        const QString summary =
            IvPrintToPdf(form, form.Layout(QStringLiteral("rptSOReportSum")), QLatin1String(heading));
        EXPECT_TRUE(summary.contains(QLatin1String(heading))) << heading << "\n" << summary.toStdString();
        // The order's row: 4 ordered for 40.00, 1 issued for 10.00, 3 left for 30.00 (quantities at the
        // setting's three decimals), open.
        const QString row = summary.section(QStringLiteral("1201C901"), 1).section(QLatin1Char('\n'), 0, 0);
        const QStringList cells = row.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(cells.size(), 6) << row.toStdString();
        EXPECT_EQ(cells.first(), QStringLiteral("O"));
        // Ordered 4 and 40.00, issued 1 and 10.00, left 4 - 1 = 3 and 30.00. Both runs give the
        // same row because the choice filters orders and does not change their figures.
        EXPECT_EQ(cells.mid(cells.size() - 6),
                  (QStringList{QStringLiteral("4.000"), QStringLiteral("40.00"), QStringLiteral("1.000"),
                               QStringLiteral("10.00"), QStringLiteral("3.000"), QStringLiteral("30.00")}))
            << row.toStdString();
        for (const char *e : {"SO Amount", "Issued Amt", "Bal Amount"})
            EXPECT_TRUE(summary.contains(QLatin1String(e))) << e;
    }

    // The detail's line at the order's rate: price 10.00, 40.00 ordered, 1 issued for 10.00, 3 left for
    // 30.00.
    form.cxrgRtype->button(1)->click();
    show->button(0)->click();
    const QString detail =
        IvPrintToPdf(form, form.Layout(QStringLiteral("rptSOReport")), QStringLiteral("Sales Order Journal"));
    const QString line = detail.section(QStringLiteral("Claw hammer"), 1).section(QLatin1Char('\n'), 0, 0);
    const QStringList cells = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_GE(cells.size(), 7) << line.toStdString();
    // The same order as a line, now with the price in second place: 4 at 10.00 is 40.00, then
    // issued and left as in the summary.
    EXPECT_EQ(cells.mid(cells.size() - 7),
              (QStringList{QStringLiteral("4.000"), QStringLiteral("10.00"), QStringLiteral("40.00"),
                           QStringLiteral("1.000"), QStringLiteral("10.00"), QStringLiteral("3.000"),
                           QStringLiteral("30.00")}))
        << line.toStdString();
    for (const char *e : {"SALES ORDER JOURNAL", "No:", "Bill to / Ship to:", "Gulf Traders", "Grand Total"})
        EXPECT_TRUE(detail.contains(QLatin1String(e))) << e << "\n" << detail.toStdString();

    // A period without orders prints nothing and says nothing (a message would fail the test).
    form.cxrgRtype->button(2)->click();
    // Set to null because the runs above have left their report here; after the click it must
    // still be null.
    form.lastReport = nullptr;
    form.cxDtFrom->setDate(QDate(2026, 5, 1));
    form.cxDtTo->setDate(QDate(2026, 5, 31));
    form.cxbtnExecute->click();
    EXPECT_EQ(form.lastReport, nullptr);
}

TEST_F(JournalScreenTest, PurchaseJournalBySupplierInvoiceValueAndDate) {
    // The supplier's invoice is dated two days before the voucher, 8 and 10 February. The gap is
    // what lets the test choose days that fit one date and not the other.
    exec(QStringLiteral(
        "INSERT INTO I_PCHMAS (PCHKEY, FIN_YR_CODE, PCHNO, TRAN_CODE, PCHDATE, AC_CODE, INVNO, INVDATE, "
        "CREDIT, "
        "CURRENCY_CODE, CONV_RATE, AMOUNT, DISC_AMOUNT, TAX_AMOUNT, TRAN_STATUS) VALUES (1, 1, 81, 2, "
        "'2026-02-10 10:00', '1201C901', 'SUP-9', '2026-02-08 00:00', 'Y', 'BHD', 1, 30, 0, 0, 'A')"));
    exec(QStringLiteral("INSERT INTO I_PCHDET (PCHKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE, "
                        "AC_CODE) VALUES (1, 1, :P, 1, 1, 3, 10, '1201C901')"),
         {{QStringLiteral("P"), hammer}});
    TI_JournalRptDlgForm form(TIvJournalKind::Purchase, QStringLiteral("TI_PchPrnDlgForm"));
    form.show();
    period(form);
    EXPECT_EQ(form.cxrgRtype->button(2)->text(), QStringLiteral("Show Supplier Invoice Value"));
    // The supplier page's numbers offer the purchases as the number page's do.
    for (QComboBox *box : {form.cxFromNo, form.cxLkpFNo, form.cxLkpTNo}) {
        ASSERT_TRUE(box);
        EXPECT_EQ(box->count(), 1);
        EXPECT_EQ(box->itemText(0), QStringLiteral("81"));
    }
    form.cxrgRtype->button(2)->click();
    const QString text = IvPrintToPdf(form, form.rptJournal, QStringLiteral("Purchase Journal"));
    for (const char *e : {"PURCHASE JOURNAL", "81", "INV No", "SUP-9", "30.00"})
        EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Claw hammer")));  // no lines

    // The days of the supplier's invoice alone: listed by it and showing it, not by the voucher's date.
    form.cxDtFrom->setDate(QDate(2026, 2, 7));
    form.cxDtTo->setDate(QDate(2026, 2, 8));
    auto *dateType = form.findChild<QButtonGroup *>(QStringLiteral("cxRgDateType"));
    ASSERT_TRUE(dateType);
    EXPECT_EQ(dateType->checkedId(), 0);  // Voucher Date
    {
        // The answerer lives for this one press of Execute. Once the block ends, it no longer
        // takes up messages from the runs that follow.
        ScopedMessageAnswerer none({mrOk});
        form.cxbtnExecute->click();
        EXPECT_EQ(none.texts(), QStringList{QStringLiteral("Sorry !!! No Records Found.")});
    }
    dateType->button(1)->click();  // Invoice Date
    const QString byInvoice = IvPrintToPdf(form, form.rptJournal, QStringLiteral("Purchase Journal"));
    EXPECT_TRUE(byInvoice.contains(QStringLiteral("08/02/2026"))) << byInvoice.toStdString();
    EXPECT_FALSE(byInvoice.contains(QStringLiteral("10/02/2026")));

    // The purchase was on credit: Cash finds nothing, Credit finds it.
    ASSERT_TRUE(form.rgCashOrCredit);
    EXPECT_EQ(form.rgCashOrCredit->button(0)->text(), QStringLiteral("Cash"));
    // Button 0 is Cash, 1 is Credit and 2 is All, which is the state the form opens with. The
    // earlier runs were therefore not narrowed by the way of payment.
    EXPECT_EQ(form.rgCashOrCredit->checkedId(), 2);  // All
    form.rgCashOrCredit->button(0)->click();
    {
        ScopedMessageAnswerer none({mrOk});
        form.cxbtnExecute->click();
        EXPECT_EQ(none.texts(), QStringList{QStringLiteral("Sorry !!! No Records Found.")});
    }
    // The date type is still Invoice Date and the period still 7 to 8 February; just the way of
    // payment has changed since the empty run.
    form.rgCashOrCredit->button(1)->click();
    EXPECT_TRUE(IvPrintToPdf(form, form.rptJournal, QStringLiteral("Purchase Journal"))
                    .contains(QStringLiteral("SUP-9")));

    // With tax on, the product detail prints each line's tax and its net with it: 30.00 at 10 %.
    exec(QStringLiteral("INSERT INTO TAX (TAX_CODE, TAX_NAME, TAX_PERC) VALUES ('T10', 'Ten', 10)"));
    // The tax code goes on the purchase's line after the runs above, which were meant to print
    // without tax. The charge added next gets the same code.
    exec(QStringLiteral("UPDATE I_PCHDET SET TAX_CODE = 'T10' WHERE PCHKEY = 1"));
    // Its charge prints under its lines with its narration and tax: 4.00 at 10 %.
    exec(QStringLiteral("INSERT INTO I_CHARGES (CHARGEKEY, CHARGEDESC) VALUES (901, 'Landing fee')"));
    exec(
        QStringLiteral("INSERT INTO I_PCHAMT (PCHKEY, SLKEY, CHARGEKEY, AMOUNT, NARRATION, TAX_CODE) "
                       "VALUES (1, 1, 901, 4, 'Port of Sitra', 'T10')"));
    // Tax is switched on while the form is already open, so the detail must look at the setting
    // when it prints. It is switched off right after the run, before the texts are compared.
    IsTaxEnabled = true;
    // Undoes the choices of the narrow runs: the whole year and the voucher date again. Credit
    // stays chosen, which fits this purchase.
    period(form);
    dateType->button(0)->click();
    form.cxrgRtype->button(1)->click();  // Product Detail
    const QString detail = IvPrintToPdf(form, form.rptJournal, QStringLiteral("Purchase Journal"));
    IsTaxEnabled = false;
    // The line is 3 x 10 = 30.00 with 3.00 of tax, together 33.00; the charge of 4.00 has 0.40 of
    // tax, together 4.40.
    for (const char *e : {"Claw hammer", "Tax", "3.00", "33.00", "Landing fee", "Port of Sitra", "Price",
                          "0.40", "4.40", "Sub Total"})
        EXPECT_TRUE(detail.contains(QLatin1String(e))) << e << "\n" << detail.toStdString();
}

// These journals refuse to run with one of the two numbers missing. The wording belongs to the
// kind and is compared letter for letter; the stock journals behave differently and have a test of
// their own below.
TEST_F(JournalScreenTest, EachJournalAsksForBothNumbersInItsOwnWords) {
    const std::pair<TIvJournalKind, const char *> cases[] = {
        {TIvJournalKind::DeliveryOrder, "Select Both Delivery Order to continue"},
        {TIvJournalKind::SalesOrder, "Select Both Quotation to continue"},
        {TIvJournalKind::PurchaseOrder, "Select Both PO.No to continue"},
        {TIvJournalKind::StockTransfer, "Select Both Vouch.No to continue"},
        {TIvJournalKind::Sales, "Select Both Inv.No to continue"},
    };
    for (const auto &[kind, message] : cases) {
        SCOPED_TRACE(message);
        TI_JournalRptDlgForm form(kind, QStringLiteral("TI_Journal"));
        form.show();
        form.cxpgRpts->setCurrentWidget(form.tsNumber);
        // The first number is typed and the second left empty, which is the case the message is
        // for.
        form.cxFromNo->setEditText(QStringLiteral("1"));
        ScopedMessageAnswerer ask({mrOk});
        form.cxbtnExecute->click();
        EXPECT_EQ(ask.texts(), QStringList{QLatin1String(message)});
        // The form is new in each round and has not printed before, so a null here means that the
        // run stopped at the message.
        EXPECT_EQ(form.lastReport, nullptr);
    }
}

TEST_F(JournalScreenTest, NumberBoxesListTheDocumentsToChooseFrom) {
    // Collects the entries in the order of the box, so the comparisons below also check the
    // sorting and that no extra entry is there.
    auto items = [](QComboBox *box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    };
    // Beside the fixture's invoices 101 to 103 (103 cancelled): a cash memo, and an invoice of the year
    // before.
    invoice(4, 104, QDate(2026, 2, 6), QStringLiteral("1201C901"), {{saw, 1, 1}}, 0, QStringLiteral("A"), 21);
    invoice(5, 99, QDate(2025, 12, 6), QStringLiteral("1201C901"), {{saw, 1, 1}}, 0);
    // The helper writes year 1 for each invoice, so the year is changed afterwards. The year code
    // is what keeps number 99 out of the list, as the form compares documents by their financial
    // year.
    exec(QStringLiteral("UPDATE I_INVMAS SET FIN_YR_CODE = 0 WHERE INVKEY = 5"));
    TI_JournalRptDlgForm form(TIvJournalKind::Sales, QStringLiteral("TI_SalesPrnDlgForm"));
    form.show();
    form.cxpgRpts->setCurrentWidget(form.tsNumber);
    // 103 is offered although it is cancelled. 104 is missing for its type and 99 for its year.
    EXPECT_EQ(items(form.cxFromNo),
              (QStringList{QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103")}));
    EXPECT_EQ(items(form.cxToNo), items(form.cxFromNo));
    // The boxes are filled but start without a number, so the first entry is not taken as a choice
    // nobody made.
    EXPECT_TRUE(form.cxFromNo->currentText().isEmpty());
    // The invoice chosen in both boxes prints alone.
    for (QComboBox *box : {form.cxFromNo, form.cxToNo})
        box->setCurrentIndex(box->findText(QStringLiteral("102")));
    QString text = IvPrintToPdf(form, form.rptJournal, QStringLiteral("Sales Journal"));
    EXPECT_TRUE(text.contains(QStringLiteral("O'Brien Stores"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Gulf Traders")));
    // A number typed serves as one chosen.
    form.cxFromNo->setEditText(QStringLiteral("101"));
    text = IvPrintToPdf(form, form.rptJournal, QStringLiteral("Sales Journal"));
    EXPECT_TRUE(text.contains(QStringLiteral("Gulf Traders")) &&
                text.contains(QStringLiteral("O'Brien Stores")))
        << text.toStdString();
    // Another type offers its own documents' numbers.
    form.cxrgPtype->button(1)->click();  // Cash Memo
    // Changing the type fills the boxes anew and empties them. A number left over from the
    // invoices would otherwise serve as a limit for cash memos.
    EXPECT_EQ(items(form.cxFromNo), QStringList{QStringLiteral("104")});
    EXPECT_TRUE(form.cxToNo->currentText().isEmpty());

    // The goods received journal offers the vouchers of every year: 3 of the year before, 7 of this one.
    for (const auto &[key, no, year, party] :
         {std::tuple{1, 7, 1, "1201C901"}, std::tuple{2, 3, 0, "1201O'B1"}}) {
        exec(QStringLiteral("INSERT INTO I_GRVMAS (GRVKEY, FIN_YR_CODE, GRVNO, TRAN_CODE, GRVDATE, AC_CODE, "
                            "AMOUNT, CURRENCY_CODE, CONV_RATE, TRAN_STATUS) VALUES (:K, :Y, :N, 36, "
                            "'2026-02-10 10:00', :AC, 5, 'BHD', 1, 'A')"),
             {{QStringLiteral("K"), key},
              {QStringLiteral("Y"), year},
              {QStringLiteral("N"), no},
              {QStringLiteral("AC"), QString::fromLatin1(party)}});
        exec(QStringLiteral("INSERT INTO I_GRVDET (GRVKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE) "
                            "VALUES (:K, 1, :P, 1, 1, 1, 5)"),
             {{QStringLiteral("K"), key}, {QStringLiteral("P"), hammer}});
    }
    TI_JournalRptDlgForm grv(TIvJournalKind::Grv, QStringLiteral("TI_GRVJournalForm"));
    grv.show();
    grv.cxpgRpts->setCurrentWidget(grv.tsNumber);
    EXPECT_EQ(items(grv.cxFromNo), (QStringList{QStringLiteral("3"), QStringLiteral("7")}));
    // The first entry in both boxes is 3, so the run covers the one voucher of the earlier year.
    // It has to be printed and not merely offered.
    for (QComboBox *box : {grv.cxFromNo, grv.cxToNo}) box->setCurrentIndex(0);
    text = IvPrintToPdf(grv, grv.rptJournal, QStringLiteral("GRV Journal"));
    EXPECT_TRUE(text.contains(QStringLiteral("O'Brien Stores"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Gulf Traders")));
}

TEST_F(JournalScreenTest, PurchaseOrderBranchPageWhileBranchesAreOn) {
    exec(QStringLiteral("INSERT INTO BRANCH (BRANCH_CODE, BRANCH_NAME) VALUES ('B1', 'Harbour Branch')"));
    // Two orders that differ in their branch, one in B1 and one without any. The amount is the key
    // times 11, so 11.00 and 22.00 tell them apart in the text.
    for (const auto &[key, no, branch] : {std::tuple{1, 91, "'B1'"}, {2, 92, "NULL"}})
        exec(QStringLiteral(
                 "INSERT INTO I_POMAS (POKEY, FIN_YR_CODE, PONO, TRAN_CODE, PODATE, AC_CODE, AMOUNT, "
                 "CURRENCY_CODE, CONV_RATE, TRAN_STATUS, BRANCH_CODE) VALUES (%1, 1, %2, 35, "
                 "'2026-02-10 10:00', '1201C901', %3, 'BHD', 1, 'A', %4)")
                 .arg(key)
                 .arg(no)
                 .arg(key * 11)
                 .arg(QLatin1String(branch)));
    {
        // Built while branches are off, to show that the page is then not created at all; the
        // pointer is null and not just hidden.
        TI_JournalRptDlgForm form(TIvJournalKind::PurchaseOrder, QStringLiteral("TI_PoPrnDlgForm"));
        EXPECT_FALSE(form.tsBranch);  // branches off
    }
    const bool branches = BranchEnabled;
    // Must come before the second form is built, since the branch page is made with the form. The
    // former setting is kept to be put back at the end.
    BranchEnabled = true;
    TI_JournalRptDlgForm form(TIvJournalKind::PurchaseOrder, QStringLiteral("TI_PoPrnDlgForm"));
    form.show();
    period(form);
    ASSERT_TRUE(form.tsBranch);
    EXPECT_EQ(form.cxbtnExecute->text(), QStringLiteral("Generate"));
    form.cxpgRpts->setCurrentWidget(form.tsBranch);
    {
        // The page is open and no branch is chosen, so Execute asks for one and prints nothing.
        ScopedMessageAnswerer ask({mrOk});
        form.cxbtnExecute->click();
        EXPECT_EQ(ask.texts(), QStringList{QStringLiteral("Select any Branch to continue")});
    }
    form.cxExtLkpCbBra->setCurrentIndex(form.cxExtLkpCbBra->findText(QStringLiteral("Harbour Branch")));
    const QString text = IvPrintToPdf(form, form.rptJournal, QStringLiteral("Purchase Order Journal"));
    for (const char *e : {"BRANCH : Harbour Branch FROM 01/01/2026 TO 31/12/2026", "91", "11.00"})
        EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("22.00")));
    BranchEnabled = branches;
}

TEST_F(JournalScreenTest, DeliveryOrdersByDepartmentForTheCostRightAndThePortraitDetail) {
    exec(QStringLiteral(
        "INSERT INTO I_DOMAS (DOKEY, FIN_YR_CODE, DONO, TRAN_CODE, DODATE, AC_CODE, AMOUNT, CURRENCY_CODE, "
        "CONV_RATE, TRAN_STATUS, STATUS) VALUES (1, 1, 61, 32, '2026-02-10 10:00', '1201C901', 35, 'BHD', 1, "
        "'A', 'O')"));
    // Each line has a cost beside its price, because the department report values quantities at
    // cost. The hammer is billed in part, 4 of 10, and the saw not at all.
    for (const auto &[sl, prod, qty, invoiced, cost] :
         {std::tuple{1, hammer, 10.0, 4.0, 2.0}, {2, saw, 3.0, 0.0, 1.5}})
        exec(QStringLiteral("INSERT INTO I_DODET (DOKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE, "
                            "INVQUANTITY, COST, DEPTCODE, JOB_NO) VALUES (1, :SL, :P, 1, 1, :Q, 2.5, :I, :C, "
                            "'STORES', 'J-77')"),
             {{QStringLiteral("SL"), sl},
              {QStringLiteral("P"), prod},
              {QStringLiteral("Q"), qty},
              {QStringLiteral("I"), invoiced},
              {QStringLiteral("C"), cost}});
    TI_JournalRptDlgForm form(TIvJournalKind::DeliveryOrder, QStringLiteral("TI_DoPrnDlgForm"));
    form.show();
    period(form);
    ASSERT_TRUE(form.cxChkDeptWise);
    EXPECT_TRUE(form.cxChkDeptWise->isVisibleTo(&form));  // the administrator may see costs
    // The customer page and the summary are chosen first so that the tick has something to change:
    // it must move the form to the detail and to the general page.
    form.cxpgRpts->setCurrentWidget(form.tsParty);
    form.cxrgRtype->button(0)->click();
    form.cxChkDeptWise->setChecked(true);
    EXPECT_EQ(form.cxrgRtype->checkedId(), 1);
    EXPECT_EQ(form.cxpgRpts->currentWidget(), form.cxtbsGen);
    // The department report is not made by customer or location, so the tab and the location box
    // are disabled as long as it is ticked.
    EXPECT_FALSE(form.cxpgRpts->isTabEnabled(form.cxpgRpts->indexOf(form.tsParty)));
    EXPECT_FALSE(form.cxCbAllLoc->isEnabled());
    auto *show = form.findChild<QButtonGroup *>(QStringLiteral("cxRgInv"));
    ASSERT_TRUE(show);
    show->button(2)->click();  // Partially Invoiced
    Report &dept = form.Layout(QStringLiteral("rptDeptWise"));
    QString text =
        IvPrintToPdf(form, dept, QStringLiteral("DELIVERY ORDER DEPARTMENT WISE - PARTIALLY INVOICED"));
    // The hammer alone: 10 delivered at 2 = 20.00, 4 billed = 8.00, 6 unbilled = 12.00.
    for (const char *e : {"DELIVERY ORDER DEPARTMENT WISE - PARTIALLY INVOICED", "STORES", "J-77",
                          "Total for", "Grand Total", "Claw hammer", "20.00", "8.00", "12.00"})
        EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << text.toStdString();
    // The saw has nothing billed of its 3, so it is not partly invoiced and is left out just as a
    // fully invoiced line would be.
    EXPECT_FALSE(text.contains(QStringLiteral("Hand saw")));

    // A period without deliveries still prints, and says nothing.
    form.cxDtFrom->setDate(QDate(2026, 6, 1));
    form.cxDtTo->setDate(QDate(2026, 6, 30));
    // The helper deletes the file before it presses Execute, so the check that the file exists
    // shows that this run printed, although lastReport held the same report before.
    IvPrintToPdf(form, dept, QStringLiteral("DELIVERY ORDER DEPARTMENT WISE - PARTIALLY INVOICED"));

    // Summary leaves the department report; the detail on portrait paper.
    form.cxrgRtype->button(0)->click();
    // Choosing the summary takes the tick away by itself and gives the customer page back. The
    // paper choice is disabled, as it concerns the detail.
    EXPECT_FALSE(form.cxChkDeptWise->isChecked());
    EXPECT_TRUE(form.cxpgRpts->isTabEnabled(form.cxpgRpts->indexOf(form.tsParty)));
    EXPECT_FALSE(form.cxChkLandscape->isEnabled());
    form.cxrgRtype->button(1)->click();
    // The June period is still set from the empty run, so the year is chosen again before the
    // portrait detail.
    period(form);
    form.cxChkLandscape->setChecked(false);
    // Takes back "Partially Invoiced"; with it in force the saw expected below would be missing.
    // The total is 10 x 2.5 + 3 x 2.5 = 32.50.
    show->button(0)->click();  // every line
    Report &portrait = form.Layout(QStringLiteral("DOJDetReport"));
    EXPECT_FALSE(portrait.page.landscape());
    text = IvPrintToPdf(form, portrait, QStringLiteral("Delivery Order Journal"));
    for (const char *e : {"DELIVERY ORDER JOURNAL", "Claw hammer", "Hand saw", "Inv Qty", "Bal Qty", "32.50",
                          "Dept", "STORES"})
        EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << text.toStdString();

    // A clerk without the cost right is never offered the department report.
    addUser(companyCode, QStringLiteral("STORE"), QStringLiteral("store pw"), QStringLiteral("CLERKS"),
            {QStringLiteral("IV")});
    const QString admin = CurrentUserID;
    CurrentUserID = QStringLiteral("STORE");
    RightsPkgCode.clear();
    {
        // A new form is built for the clerk, because the one above was opened with the
        // administrator's rights.
        TI_JournalRptDlgForm clerk(TIvJournalKind::DeliveryOrder, QStringLiteral("TI_DoPrnDlgForm"));
        clerk.show();
        EXPECT_FALSE(clerk.cxChkDeptWise->isVisibleTo(&clerk));
    }
    CurrentUserID = admin;
    RightsPkgCode.clear();
}

TEST_F(JournalScreenTest, EachJournalPrintsTheCaptionOfItsRunInItsOwnWords) {
    sawSupplier();
    // The page a case runs from, which decides what its caption names: the period, the two
    // numbers, or the customer or supplier.
    enum Page { Period, Numbers, Party };
    // One document of each kind, number 12, of 10/02/2026, of the customer or the supplier the page names.
    const struct {
        TIvJournalKind kind;
        const char *table, *key, *no, *date;
        int code;
        const char *party;
        Page page;
        const char *caption;
    } cases[] = {
        {TIvJournalKind::Quotation, "I_QUOTEMAS", "QUOTEKEY", "QUOTENO", "QUOTEDATE", 30, "1201C901", Numbers,
         "From 12 To 12"},
        {TIvJournalKind::SalesOrder, "I_QUOTEMAS", "QUOTEKEY", "QUOTENO", "QUOTEDATE", 31, "1201C901", Party,
         "Customer: 1201C901 - 01/01/2026 - 31/12/2026"},
        {TIvJournalKind::DeliveryOrder, "I_DOMAS", "DOKEY", "DONO", "DODATE", 32, "1201C901", Numbers,
         "From DO# 12To DO# 12"},
        {TIvJournalKind::PurchaseOrder, "I_POMAS", "POKEY", "PONO", "PODATE", 35, "2101S901", Party,
         "SUPPLIER : Tool Makers   FROM 01/01/2026 TO 31/12/2026"},
        {TIvJournalKind::Purchase, "I_PCHMAS", "PCHKEY", "PCHNO", "PCHDATE", 2, "2101S901", Party,
         "Supplier : Tool Makers From 01/01/2026 To 31/12/2026"},
        {TIvJournalKind::PurchaseReturn, "I_PRMAS", "PRKEY", "PRNO", "PRDATE", 10, "2101S901", Period,
         "From 01/01/2026 To 31/12/2026"},
        {TIvJournalKind::SalesReturn, "I_SRMAS", "SRKEY", "SRNO", "SRDATE", 11, "1201C901", Party,
         "CUSTOMER : Gulf Traders FROM 01/01/2026 TO 31/12/2026"},
        {TIvJournalKind::DoReturn, "I_DORETMAS", "DORETKEY", "DORETNO", "DORETDATE", 33, "1201C901", Numbers,
         "From DOR# 12To DOR# 12"},
    };
    // One count over all the tables. Quotation and sales order go into the same table and need
    // different keys there.
    int key = 0;
    for (const auto &k : cases)
        exec(
            QStringLiteral(
                "INSERT INTO %1 (%2, FIN_YR_CODE, %3, TRAN_CODE, %4, AC_CODE, CURRENCY_CODE, "
                "CONV_RATE, TRAN_STATUS) VALUES (%5, 1, 12, %6, '2026-02-10 10:00', '%7', 'BHD', 1, "
                "'A')")
                .arg(QLatin1String(k.table), QLatin1String(k.key), QLatin1String(k.no), QLatin1String(k.date))
                .arg(++key)
                .arg(k.code)
                .arg(QLatin1String(k.party)));
    // The rows of every kind are in place before the first form is built, so number 12 exists as a
    // quotation and as a sales order in one table, and each journal has to keep to its own.
    for (const auto &k : cases) {
        SCOPED_TRACE(k.caption);
        TI_JournalRptDlgForm form(k.kind, QStringLiteral("TI_Journal"));
        form.show();
        period(form);
        form.cxrgRtype->button(0)->click();  // the summary
        if (k.page == Numbers) {
            form.cxpgRpts->setCurrentWidget(form.tsNumber);
            form.cxFromNo->setEditText(QStringLiteral("12"));
            form.cxToNo->setEditText(QStringLiteral("12"));
        } else if (k.page == Party) {
            form.cxpgRpts->setCurrentWidget(form.tsParty);
            // Looks the party up by the account code held as the entry's data, since the cases
            // name codes and not the names shown in the box.
            form.cxExtLkpCbParty->setCurrentIndex(form.cxExtLkpCbParty->findData(QLatin1String(k.party)));
            ASSERT_GE(form.cxExtLkpCbParty->currentIndex(), 0);
        }
        // The layout of the summary differs between the journals, so its name is taken from the
        // form's definition. The run is made here directly and the file's path read from the
        // report, so no title has to be known.
        Report &summary = form.Layout(form.def.summaryLayout);
        summary.deviceType = ReportDevice::Pdf;
        form.cxbtnExecute->click();
        ASSERT_EQ(form.lastReport, &summary);
        // The PDF's text runs blanks together.
        const QString text = IvPdfText(summary.textFileName).simplified();
        EXPECT_TRUE(text.contains(QString::fromLatin1(k.caption).simplified())) << text.toStdString();
        // The quotations, orders from suppliers and delivery returns print the account code beside the
        // number (the sales-order summary its own).
        const bool code = k.kind == TIvJournalKind::Quotation || k.kind == TIvJournalKind::PurchaseOrder ||
                          k.kind == TIvJournalKind::DoReturn || k.kind == TIvJournalKind::SalesOrder;
        // Compared as equal, not just looked for: the heading must be there for these four kinds
        // and missing for the others. The next check does the same for the code itself.
        EXPECT_EQ(text.contains(QStringLiteral("A/c Code")), code) << text.toStdString();
        EXPECT_EQ(text.contains(QLatin1String(k.party)), code) << text.toStdString();
        // The number's heading in the journal's word ("QUO No", "PO No", ...).
        const TIvJournalDef &def = IvJournal(k.kind);
        // The two headings are expected one right after the other, so this also checks that the
        // date column follows the number.
        EXPECT_TRUE(text.contains(def.numberHeading + QLatin1Char(' ') + def.dateHeading))
            << text.toStdString();
        EXPECT_TRUE(text.contains(def.nameHeading)) << text.toStdString();
    }
}

TEST_F(JournalScreenTest, StockJournalsCountAnEmptyNumberAsZeroAndPrintWhatTheyFind) {
    exec(
        QStringLiteral("INSERT INTO I_ADJMAS (ADJKEY, FIN_YR_CODE, ADJNO, TRAN_CODE, ADJDATE, TRAN_STATUS) "
                       "VALUES (1, 1, 4, 41, '2026-02-10 10:00', 'A')"));
    exec(QStringLiteral("INSERT INTO I_ADJDET (ADJKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, COST) "
                        "VALUES (1, 1, :P, 1, 1, 3, 2)"),
         {{QStringLiteral("P"), hammer}});
    // An empty first number starts at 0; an empty last one ends there, finding nothing: no message either
    // way, the report printed.
    const struct {
        const char *from, *to;
        bool listed;
    } cases[] = {{"", "9", true}, {"1", "", false}, {"", "", false}};
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.from) + ".." + k.to);
        TI_JournalRptDlgForm form(TIvJournalKind::StockAdjustment, QStringLiteral("TI_AdjJournalForm"));
        form.show();
        // One layout, the lines: no choice of report type.
        EXPECT_FALSE(form.cxrgRtype->button(0)->isVisibleTo(&form));
        form.cxpgRpts->setCurrentWidget(form.tsNumber);
        form.cxFromNo->setEditText(QLatin1String(k.from));
        form.cxToNo->setEditText(QLatin1String(k.to));
        // Made without answers, to record any message the run might show; the list must be empty
        // afterwards. The other journals ask for both numbers at this point.
        ScopedMessageAnswerer none;
        const QString text =
            IvPrintToPdf(form, form.rptJournalDetail, QStringLiteral("STOCK ADJUSTMENT JOURNAL"));
        EXPECT_TRUE(none.texts().isEmpty());
        EXPECT_TRUE(text.contains(QStringLiteral("STOCK ADJUSTMENT JOURNAL"))) << text.toStdString();
        // The heading is printed in all three cases; the hammer appears just where the range holds
        // the adjustment.
        EXPECT_EQ(text.contains(QStringLiteral("Claw hammer")), k.listed) << text.toStdString();
    }
    // The assemblies the same, under their own heading.
    TI_JournalRptDlgForm form(TIvJournalKind::Assembly, QStringLiteral("TI_AsmJournalForm"));
    form.show();
    form.cxpgRpts->setCurrentWidget(form.tsNumber);
    ScopedMessageAnswerer none;
    const QString text =
        IvPrintToPdf(form, form.Layout(QStringLiteral("rptAsmJournal")), QStringLiteral("ASSEMBLY JOURNAL"));
    EXPECT_TRUE(none.texts().isEmpty());
    EXPECT_TRUE(text.contains(QStringLiteral("ASSEMBLY JOURNAL"))) << text.toStdString();
}

TEST_F(JournalScreenTest, DetailListsEveryDocumentOfTheSummaryWithItsChargesAndTotalsThem) {
    exec(QStringLiteral("INSERT INTO I_CHARGES (CHARGEKEY, CHARGEDESC) VALUES (902, 'Freight')"));
    // Each journal (beside the fixture's invoices): document 51 of one line, 3 at 10.00; document 52 of
    // 11/02/2026 with no line and a charge of 7.00, carried in the header's charges where the journal shows
    // them.
    const struct {
        TIvJournalKind kind;
        const char *master, *key, *no, *date;
        int code;
        // headerCharges is null for a journal whose header row is written without charges; the
        // column and its value are then left out of the insert together.
        const char *headerCharges, *lines, *lineColumns, *charges;
        const char *total;  // the grand total of the summary, which the detail prints too
        int hammers = 1;    // lines of the hammer (the fixture's invoices have one)
    } cases[] = {
        {TIvJournalKind::Sales, "I_INVMAS", "INVKEY", "INVNO", "INVDATE", 1, "CHARGEAMOUNT", "I_INVDET",
         ", AC_CODE, CAC_CODE, GAC_CODE", "I_INVACC", "74.00", 2},
        {TIvJournalKind::Quotation, "I_QUOTEMAS", "QUOTEKEY", "QUOTENO", "QUOTEDATE", 30, "CHARGEAMOUNT",
         "I_QUOTEDET", "", "I_QUOTEACC", "37.00"},
        {TIvJournalKind::SalesReturn, "I_SRMAS", "SRKEY", "SRNO", "SRDATE", 11, "CHARGEAMOUNT", "I_SRDET",
         ", AC_CODE, CAC_CODE, GAC_CODE", "I_SRACC", "37.00"},
        {TIvJournalKind::Purchase, "I_PCHMAS", "PCHKEY", "PCHNO", "PCHDATE", 2, nullptr, "I_PCHDET",
         ", AC_CODE", "I_PCHAMT", "30.00"},
        {TIvJournalKind::PurchaseReturn, "I_PRMAS", "PRKEY", "PRNO", "PRDATE", 10, nullptr, "I_PRDET",
         ", AC_CODE", "I_PRAMT", "30.00"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.master);
        // Key 11 is the document with a line and no charge, key 12 the one with a charge and no
        // line. A detail that starts from the lines would lose the second.
        for (const auto &[key, no, day, amount, charge] :
             {std::tuple{11, 51, 10, 30.0, 0.0}, {12, 52, 11, 0.0, 7.0}})
            exec(
                QStringLiteral("INSERT INTO %1 (%2, FIN_YR_CODE, %3, TRAN_CODE, %4, AC_CODE, CURRENCY_CODE, "
                               "CONV_RATE, TRAN_STATUS, AMOUNT%5) VALUES (%6, 1, %7, %8, '2026-02-%9 10:00', "
                               "'1201C901', 'BHD', 1, 'A', %10%11)")
                    .arg(QLatin1String(k.master), QLatin1String(k.key), QLatin1String(k.no),
                         QLatin1String(k.date),
                         k.headerCharges ? QStringLiteral(", ") + QLatin1String(k.headerCharges) : QString())
                    .arg(key)
                    .arg(no)
                    .arg(k.code)
                    .arg(day)
                    .arg(amount)
                    .arg(k.headerCharges ? QStringLiteral(", %1").arg(charge) : QString()));
        // The line tables differ in their account columns. The commas in the column list tell how
        // many values have to follow: three for sales and sales returns, one for the purchases,
        // none for quotations.
        const QString party = QLatin1String(k.lineColumns).count(QLatin1Char(',')) == 3
                                  ? QStringLiteral(", '1201C901', '1201C901', '1201C901'")
                              : *k.lineColumns ? QStringLiteral(", '1201C901'")
                                               : QString();
        exec(QStringLiteral(
                 "INSERT INTO %1 (%2, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE%3) VALUES (11, "
                 "1, :P, 1, 1, 3, 10%4)")
                 .arg(QLatin1String(k.lines), QLatin1String(k.key), QLatin1String(k.lineColumns), party),
             {{QStringLiteral("P"), hammer}});
        exec(QStringLiteral("INSERT INTO %1 (%2, SLKEY, CHARGEKEY, AMOUNT, NARRATION) VALUES (12, 1, 902, 7, "
                            "'By sea')")
                 .arg(QLatin1String(k.charges), QLatin1String(k.key)));

        TI_JournalRptDlgForm form(k.kind, QStringLiteral("TI_Journal"));
        form.show();
        period(form);
        const QString title = IvJournal(k.kind).title;
        form.cxrgRtype->button(0)->click();
        // Summary and detail come from the same form and the same report object, with just the
        // report type changed in between, so their totals are comparable.
        const QString summary = IvPrintToPdf(form, form.rptJournal, title);
        form.cxrgRtype->button(1)->click();
        const QString detail = IvPrintToPdf(form, form.rptJournal, title);
        // The summary must have the total too; otherwise the detail could match a figure that the
        // summary does not show.
        EXPECT_TRUE(summary.contains(QLatin1String(k.total))) << summary.toStdString();
        EXPECT_FALSE(summary.contains(QStringLiteral("Claw hammer")));
        // Both documents with what they have under them, and the summary's total at the end.
        for (const char *e :
             {"10/02/2026", "Claw hammer", "Sub Total", "11/02/2026", "Freight", "By sea", "7.00", k.total})
            EXPECT_TRUE(detail.contains(QLatin1String(e))) << e << "\n" << detail.toStdString();
        // Counted exactly, because a line joined to charges or to a second document would be
        // printed more than once. For sales the two are invoice 101's and document 51's; the
        // cancelled invoice's hammer does not count.
        EXPECT_EQ(detail.count(QStringLiteral("Claw hammer")),
                  k.hammers);  // each line under its document alone
    }
}

TEST_F(JournalScreenTest, PurchaseOrderDetailNamesWhatWasReceivedAndEndsWithTheOrdersTotals) {
    exec(QStringLiteral(
        "INSERT INTO I_POMAS (POKEY, FIN_YR_CODE, PONO, TRAN_CODE, PODATE, AC_CODE, AMOUNT, DISC_AMOUNT, "
        "CURRENCY_CODE, CONV_RATE, TRAN_STATUS) VALUES (1, 1, 91, 35, '2026-02-10 10:00', '1201C901', 20, 3, "
        "'BHD', 1, 'A')"));
    // The line is 4 x 5 = 20, the header's amount, and nothing refers to it as received, so it
    // belongs to both choices tried below.
    exec(
        QStringLiteral("INSERT INTO I_PODET (POKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE) VALUES "
                       "(1, 1, :P, 1, 1, 4, 5)"),
        {{QStringLiteral("P"), hammer}});
    TI_JournalRptDlgForm form(TIvJournalKind::PurchaseOrder, QStringLiteral("TI_PoPrnDlgForm"));
    form.show();
    period(form);
    form.cxrgRtype->button(1)->click();
    auto *show = form.findChild<QButtonGroup *>(QStringLiteral("cxRGpo"));
    ASSERT_TRUE(show);
    // Nothing of the order's line received yet: All lists it without a word, Not Received names itself;
    // the order's own totals under its line: 20.00, less 3.00 of discount, 17.00.
    for (const auto &[item, named] : {std::pair{0, false}, {3, true}}) {
        // The two runs are made from one form, All first, so the words "Not Received" can come
        // from the second choice alone. The line is listed both times.
        SCOPED_TRACE(item);
        show->button(item)->click();
        const QString text =
            IvPrintToPdf(form, form.rptJournalDetail, QStringLiteral("Purchase Order Journal"));
        EXPECT_TRUE(text.contains(QStringLiteral("Claw hammer"))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Not Received")), named) << text.toStdString();
        // The discount is in the order's header and not on its line, so 3.00 and the net 17.00 can
        // be printed just if the detail reads the header as well.
        for (const char *e : {"Discount", "3.00", "Net Amount", "17.00"})
            EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << text.toStdString();
    }
}
