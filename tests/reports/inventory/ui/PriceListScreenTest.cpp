// The price list as a user prints it: a page and a layout chosen, Print pressed, the PDF read back by
// pdftotext and, for the QR layout, its codes decoded by zbarimg.
#include "IvReportUiFixture.h"

#include "reports/inventory/ui/I_PriceListPrnDlg.h"
#include "reports/inventory/ui/I_RptCriteriaControls.h"
#include "tests/support/PdfBarcodes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "platform/ui/DataControls.h"

#include <gtest/gtest.h>

namespace {

// A small catalogue of categories, products, prices and stock is stored first, then the real
// dialog is driven through its widgets and the PDF it writes is searched for what should and
// should not be listed. The tests choose a price level and a criteria page before calling print(),
// which picks the layout and works out the expected title from the level and the layout. That
// title also leads to the PDF's file name, so level and layout must be settled before printing.
// The tests differ in the criteria page they use: all products or a range, category, manufacturer,
// or vendor.
class PriceListScreenTest : public IvReportUiTest {
protected:
    void SetUp() override {
        IvReportUiTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the inserts below would run on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        addCategory(10, QStringLiteral("Tools"), 1);
        addCategory(11, QStringLiteral("Hand Tools"), 10);
        addCategory(12, QString(), 10);  // no description: hidden with what lies below it
        hammer = addProduct(QStringLiteral("HAM01"), QStringLiteral("Claw hammer"), 11, 5);
        saw = addProduct(QStringLiteral("SAW01"), QStringLiteral("Hand saw"), 10, 2.5);
        nail = addProduct(QStringLiteral("NAIL01"), QStringLiteral("Nails box"), 10, 1);
        hidden = addProduct(QStringLiteral("HID01"), QStringLiteral("Hidden file"), 12, 1);
        // It gets no price row, so its key is not kept; it is there to be left out of the lists.
        addProduct(QStringLiteral("NOP01"), QStringLiteral("No retail price"), 10, 1);
        for (int p : {hammer, saw, nail, hidden}) price(p, 1, p == hammer ? 12.5 : 3);
        // Only the hammer (10) and the saw (4) get stock. The nails have none, which is what the
        // skip-zero test relies on.
        ledgerRow(hammer, 1, QDateTime(QDate(2026, 1, 1), QTime(0, 0)), 10, 5);
        ledgerRow(saw, 1, QDateTime(QDate(2026, 1, 1), QTime(0, 0)), 4, 2.5);
    }
    void price(int prod, int type, double value) {
        exec(QStringLiteral("INSERT INTO I_PRODPRICE (PRODKEY, PTYPEKEY, PRICE) VALUES (:P, :T, :V)"),
             {{QStringLiteral("P"), prod}, {QStringLiteral("T"), type}, {QStringLiteral("V"), value}});
    }
    // The level is found by its shown text. If the text were missing, findText would give -1 and
    // the box would be left with nothing chosen.
    void retail(TI_PriceListPrnDlgForm &form) {
        form.cxLkpCbPriceLevel->setCurrentIndex(
            form.cxLkpCbPriceLevel->findText(QStringLiteral("Retail Price")));
    }
    // Layout 0 is the detailed list, 1 the two columns and 2 the QR codes; report must be the
    // form's report for that layout. The button is clicked rather than set so that the form's own
    // handling of a layout change runs too.
    QString print(TI_PriceListPrnDlgForm &form, int layout, Report &report) {
        form.cxRgRptType->button(layout)->click();
        return IvPrintToPdf(form, report, lastTitle(form, layout));
    }
    // On 10 March 2026 layout 0 gives "Price List as on Mar 10,2026"; the other layouts put the
    // level in brackets and have two spaces before "as on". The C locale keeps the month in
    // English whatever the machine's language.
    static QString lastTitle(TI_PriceListPrnDlgForm &form, int layout) {
        const QString today = QLocale::c().toString(QDate::currentDate(), QStringLiteral("MMM dd,yyyy"));
        if (layout == 0)
            return QStringLiteral("Price List as on ") + today;
        return QStringLiteral("Price List - (") + form.cxLkpCbPriceLevel->currentText() +
               QStringLiteral(")  as on ") + today;
    }
    int hammer = 0, saw = 0, nail = 0, hidden = 0;
};

TEST_F(PriceListScreenTest, TheThreeLayoutsListThePricesOfTheChosenLevel) {
    TI_PriceListPrnDlgForm form;
    form.show();
    retail(form);
    // Ticked while the detailed layout is still to be printed, because the two-column layout
    // disables this box.
    form.cxChkShowStk->setChecked(true);
    const QString detailed = print(form, 0, form.PriceListDetReport);
    for (const char *t : {"PRICE LIST AS ON", "Claw hammer", "12.500", "Hand saw", "Stock", "10.000"})
        EXPECT_TRUE(detailed.contains(QLatin1String(t))) << t << "\n" << detailed.toStdString();
    EXPECT_FALSE(detailed.contains(QStringLiteral("No retail price")));  // no price of this level
    EXPECT_FALSE(detailed.contains(QStringLiteral("Cost")));

    const QString twoColumns = print(form, 1, form.PriceListReport);
    EXPECT_FALSE(form.cxChkShowStk->isEnabled());
    EXPECT_FALSE(form.cxChkShowCost->isEnabled());
    EXPECT_TRUE(twoColumns.contains(QStringLiteral("PRICE LIST - (RETAIL PRICE)")))
        << twoColumns.toStdString();
    // Two products side by side on one line.
    bool sideBySide = false;
    // Products printed next to each other share a line of the extracted text, so finding two codes
    // in one line proves the columns. Either pair is enough.
    for (const QString &line : twoColumns.split(QLatin1Char('\n')))
        sideBySide = sideBySide ||
                     (line.contains(QStringLiteral("HAM01")) && line.contains(QStringLiteral("HID01"))) ||
                     (line.contains(QStringLiteral("NAIL01")) && line.contains(QStringLiteral("SAW01")));
    EXPECT_TRUE(sideBySide) << twoColumns.toStdString();

    // print() returns only the text, but the barcode reader needs the file, so its name is worked
    // out here from the same title.
    const QString pdf = ReportOutputFileName(lastTitle(form, 2), ReportDevice::Pdf);
    const QString qr = print(form, 2, form.rptQrPriceList);
    EXPECT_TRUE(qr.contains(QStringLiteral("Claw hammer")));
    const QStringList codes = PdfBarcodes(pdf);
    // One code for each product with a retail price: hammer, saw, nails and the hidden file, which
    // is left out only when going by category.
    ASSERT_EQ(codes.size(), 4) << codes.join(QLatin1Char('|')).toStdString();
    // value(0) gives an empty string when no code matches, so the checks below fail with a message
    // instead of reading past the list.
    const QString hammerCode = codes.filter(QStringLiteral("HAM01")).value(0);
    EXPECT_TRUE(hammerCode.startsWith(QStringLiteral("QR-Code:"))) << hammerCode.toStdString();
    for (const char *t : {"HAM01", "Claw hammer", "Price: 12.500", "Stock: 10"})
        EXPECT_TRUE(hammerCode.contains(QLatin1String(t))) << t << " in " << hammerCode.toStdString();
}

TEST_F(PriceListScreenTest, CategoryWiseWalksTheTreeAndSkipZeroLeavesOutEmptyStock) {
    TI_PriceListPrnDlgForm form;
    form.show();
    retail(form);
    form.cxpgRpts->setCurrentIndex(1);
    {
        ScopedMessageAnswerer messages({mrOk});
        // The null lastReport shows that the run stopped at the message, before any report was
        // made.
        form.cxbtnExecute->click();  // no category shown yet
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Select any Category to continue")});
        EXPECT_EQ(form.lastReport, nullptr);
    }
    // The chooser is a replaceable function, swapped for one that answers category 10 without a
    // dialog. It is put back right after the click so that later tests get the usual one.
    const auto choose = ChooseInventoryCategory;
    ChooseInventoryCategory = [](QWidget *) { return QVariant(10); };
    form.pages->cxBtnEdtCat->buttonClicked();
    ChooseInventoryCategory = choose;
    form.cxCbIgnoreZero->setChecked(true);
    const QString text = print(form, 0, form.PriceListDetReport);
    // The hammer lies in category 11, below the chosen 10, so its group shows that the walk goes
    // down the tree.
    EXPECT_TRUE(text.contains(QStringLiteral("Hand Tools"))) << text.toStdString();  // group header shown
    EXPECT_TRUE(text.contains(QStringLiteral("Claw hammer")));
    EXPECT_TRUE(text.contains(QStringLiteral("Hand saw")));
    EXPECT_FALSE(text.contains(QStringLiteral("Nails box")));    // no stock
    EXPECT_FALSE(text.contains(QStringLiteral("Hidden file")));  // below a category without description
}

TEST_F(PriceListScreenTest, ChecksAndSelectionsOfThePages) {
    exec(QStringLiteral("INSERT INTO I_MANUF (MANUFKEY, MANUFCODE, MANUFDESC) VALUES (7, 'AC', 'Acme')"));
    // Only the saw gets the manufacturer, so the manufacturer page must list it and leave the
    // hammer out.
    exec(QStringLiteral("UPDATE I_PRODUCT SET MANUFKEY = 7 WHERE PRODKEY = :P"),
         {{QStringLiteral("P"), saw}});
    TI_PriceListPrnDlgForm form;
    form.show();
    retail(form);
    struct Check {
        int page;
        QString message;
    };
    const Check checks[] = {{2, QStringLiteral("Select any Manufacturer to continue")},
                            {4, QStringLiteral("Select any Vendor to continue")}};
    for (const Check &c : checks) {
        form.cxpgRpts->setCurrentIndex(c.page);
        // A new answerer for each page, so texts() holds only that page's message.
        ScopedMessageAnswerer messages({mrOk});
        form.cxbtnExecute->click();
        EXPECT_EQ(messages.texts(), QStringList{c.message});
    }
    form.cxpgRpts->setCurrentIndex(0);
    // Button 1 asks for a range of products; with neither end chosen yet, Print must stop at the
    // message.
    form.pages->cxrgProduct->button(1)->click();
    {
        ScopedMessageAnswerer messages({mrOk});
        form.cxbtnExecute->click();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Select Both Products to continue")});
    }
    // The range goes by product code and takes in both ends: NAIL01 is listed, SAW01 sorts after
    // it and is not.
    form.pages->cxExtLkpCBpcodeF->setCurrentIndex(
        form.pages->cxExtLkpCBpcodeF->findText(QStringLiteral("HAM01")));
    form.pages->cxExtLkpCBpcodeT->setCurrentIndex(
        form.pages->cxExtLkpCBpcodeT->findText(QStringLiteral("NAIL01")));
    QString text = print(form, 0, form.PriceListDetReport);
    EXPECT_TRUE(text.contains(QStringLiteral("From : HAM01 to NAIL01"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Nails box")));
    EXPECT_FALSE(text.contains(QStringLiteral("Hand saw")));

    // The range chosen before is still set on the other page. The saw lies outside it and is
    // listed all the same, so only the current page's criteria count.
    form.cxpgRpts->setCurrentIndex(2);
    form.pages->cxLkpCbManuf->setCurrentIndex(form.pages->cxLkpCbManuf->findText(QStringLiteral("Acme")));
    text = print(form, 0, form.PriceListDetReport);
    EXPECT_TRUE(text.contains(QStringLiteral("MANUFACTURER : Acme"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Hand saw")));
    EXPECT_FALSE(text.contains(QStringLiteral("Claw hammer")));
}

}  // namespace

// Vendor wise: the products whose first supplier (the lowest account code) is the vendor, not every
// product the vendor supplies; the vendor named in the criteria label.
TEST_F(PriceListScreenTest, VendorWiseListsTheProductsOfWhichTheVendorIsTheFirstSupplier) {
    for (const char *row :
         {"('2101A001', 'Alpha Supplies', '2101')", "('2101B001', 'Beta Supplies', '2101')"})
        exec(QStringLiteral("INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE) VALUES %1")
                 .arg(QLatin1String(row)));
    // The saw has both vendors and Alpha's code is the lower, so Alpha is its first supplier. The
    // hammer has Beta alone, which leaves it as the one product for Beta.
    const struct {
        int prod;
        const char *supplier;
    } supplies[] = {{saw, "2101A001"}, {saw, "2101B001"}, {hammer, "2101B001"}};
    for (const auto &s : supplies)
        exec(QStringLiteral("INSERT INTO I_PRODSUP (PRODKEY, AC_CODE, UNITKEY) VALUES (:P, :A, 1)"),
             {{QStringLiteral("P"), s.prod}, {QStringLiteral("A"), QLatin1String(s.supplier)}});
    TI_PriceListPrnDlgForm form;
    form.show();
    retail(form);
    form.cxpgRpts->setCurrentIndex(4);
    QComboBox *vendor = form.pages->cxExtLkpCbVendor;
    vendor->setCurrentIndex(vendor->findText(QStringLiteral("Beta Supplies")));
    // Stops here if Beta is not in the box, since printing with no vendor chosen would only bring
    // up the message asking for one.
    ASSERT_GE(vendor->currentIndex(), 0);
    const QString text = print(form, 0, form.PriceListDetReport);
    EXPECT_TRUE(text.contains(QStringLiteral("VENDOR : Beta Supplies"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Claw hammer")));
    EXPECT_FALSE(text.contains(QStringLiteral("Hand saw")));  // first supplied by Alpha
}
