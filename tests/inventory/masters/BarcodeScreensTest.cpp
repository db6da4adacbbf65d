// The barcode designer and the barcode generator as a user works them: the product lists, the symbology
// tabs and their defaults, pages of labels printed to PDF and decoded back by zbarimg, the template files
// the generator writes once and reads afterwards.
#include "MastersFixture.h"

#include "inventory/core/ui/I_BarCodeEx.h"
#include "inventory/core/ui/I_BarcodeGenerator.h"
#include "platform/ui/DataGrid.h"
#include "shell/ReportDelivery.h"
#include "shell/core/GlobalVars.h"
#include "tests/support/PdfBarcodes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace stock;

namespace {

// Fixture that turns the two global output folders to a temporary directory, so that the PDFs and
// templates of one test are not met by another.
class BarcodeScreensTest : public MastersTest {
protected:
    void SetUp() override {
        MastersTest::SetUp();
        if (HasFatalFailure())
            return;
        UserDocumentsFolder = folder.filePath(QStringLiteral("documents"));
        IVReportsFolder = folder.filePath(QStringLiteral("Reports/IV"));
        // Only the documents folder is made here. The reports folder is left to the generator,
        // whose first print is expected to leave a template in it.
        QDir().mkpath(UserDocumentsFolder);
        exec(QStringLiteral("INSERT INTO I_CATEGORY (CATKEY, CATDESC, PARENTID) VALUES (40, 'Shelf', 1)"));
    }
    void TearDown() override {
        // These are globals and outlive the fixture, so they are cleared before the temporary
        // folder they name is removed.
        UserDocumentsFolder.clear();
        IVReportsFolder.clear();
        MastersTest::TearDown();
    }
    // A product of the test category with its further codes, and a price of each type given.
    int product(const QString &code1, const QString &code2, QList<int> priceTypes,
                const QString &code5 = {}) {
        const int key = addProduct(code1);
        // A null string is stored as NULL and an empty one as an empty text. This lets a test tell
        // a product without a code from one whose code is blank.
        exec(QStringLiteral(
                 "UPDATE I_PRODUCT SET CATKEY = 40, PRODCODE2 = :C2, PRODCODE5 = :C5, PRODDESC = :D "
                 "WHERE PRODKEY = :K"),
             {{QStringLiteral("C2"), code2.isNull() ? QVariant() : QVariant(code2)},
              {QStringLiteral("C5"), code5.isNull() ? QVariant() : QVariant(code5)},
              {QStringLiteral("D"), QStringLiteral("Item ") + code1},
              {QStringLiteral("K"), key}});
        // Every type asked for gets the same price of 4.25; an empty list leaves the product
        // without a price.
        for (int t : priceTypes) setPrice(key, t, 4.25);
        return key;
    }
    // Walks the dataset from its first row and leaves the cursor past the last one, so a check
    // that needs the current row wants a fresh form.
    QStringList listed(DataSet &ds, const char *field) {
        QStringList codes;
        for (ds.First(); !ds.Eof(); ds.Next()) codes << ds.FieldByName(QLatin1String(field)).AsString();
        return codes;
    }
    int imageCount(const QString &path) {
        QProcess p;
        p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
        p.waitForFinished(60000);
        // Two heading lines, then one line per image.
        return int(QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).size()) -
               2;
    }
    // Deletes its contents when the fixture is destroyed, which is after TearDown.
    QTemporaryDir folder;
};

TEST_F(BarcodeScreensTest, TheDesignerListsTheCodeTheSettingNames) {
    product(QStringLiteral("P1"), QStringLiteral("  B-ONE "), {1}, QStringLiteral("FIVE1"));
    product(QStringLiteral("P2"), QString(), {1}, QStringLiteral("FIVE2"));  // no code 2
    product(QStringLiteral("P3"), QStringLiteral(""), {1});                  // an empty code 2
    product(QStringLiteral("P4"), QStringLiteral("B-FOUR"), {2, 3});         // no price of type 1
    struct Case {
        QString letter;
        QStringList codes;
    };
    // With "B" the list takes code 2, so P2 (NULL), P3 (empty) and P4 (no price of type 1) drop
    // out, and P1 keeps its spaces. With "X" it takes code 5, which only P1 and P2 have.
    const Case cases[] = {{QStringLiteral("B"), {QStringLiteral("  B-ONE ")}},
                          {QStringLiteral("X"), {QStringLiteral("FIVE1"), QStringLiteral("FIVE2")}}};
    for (const Case &c : cases) {
        setting(QStringLiteral("BARCODEFIELD"), c.letter);
        // The settings are read again before the form opens, so that it lists by the letter just
        // written.
        iv().InvSettings.Reopen();
        auto *form = open<TI_BarCodeExForm>();
        EXPECT_EQ(listed(form->ProductList.cds, "PRODCODE"), c.codes) << c.letter.toStdString();
    }
    // The first row's code, trimmed, is the text of the labels.
    setting(QStringLiteral("BARCODEFIELD"), QStringLiteral("B"));
    iv().InvSettings.Reopen();
    // A new form, as listed() has moved the cursor of the last one off its first row.
    auto *form = open<TI_BarCodeExForm>();
    EXPECT_EQ(form->LabelText(), QStringLiteral("B-ONE"));
}

TEST_F(BarcodeScreensTest, EachTabBringsItsDefaultsAndItsSettings) {
    product(QStringLiteral("P1"), QStringLiteral("12345670"), {1});
    auto *form = open<TI_BarCodeExForm>();
    EXPECT_EQ(form->tabSymbology->currentIndex(), 0);
    EXPECT_EQ(form->tabSymbology->tabText(0), QStringLiteral("Code 11"));
    EXPECT_EQ(form->spnModuleSize->value(), 1);
    EXPECT_TRUE(form->chkShowText->isChecked());
    EXPECT_FALSE(form->tsSpecific->isEnabled());

    form->cbRotation->setCurrentIndex(3);  // 180: waits for the next tab
    EXPECT_EQ(form->Style().rotation, 0);
    // The change of tab applies the rotation chosen before it: the style goes from 0 to 180 only
    // here.
    form->tabSymbology->setCurrentIndex(12);
    EXPECT_EQ(form->Style().rotation, 180);
    EXPECT_EQ(form->spnModuleSize->value(), 5);
    EXPECT_FALSE(form->chkShowText->isChecked());
    EXPECT_TRUE(form->grpFontSize->isHidden() == false);
    for (QWidget *w : {form->grpCompaction, form->grpErrorLevel, form->grpVersion})
        EXPECT_FALSE(w->isHidden());
    EXPECT_TRUE(form->grpRatio->isHidden());
    EXPECT_EQ(form->Style().errorCorrection, 2);  // "M"

    form->tabSymbology->setCurrentIndex(7);  // EAN-13: the symbol's own text, no font size
    EXPECT_TRUE(form->grpFontSize->isHidden());
    EXPECT_FALSE(form->tsSpecific->isEnabled());
    // Coming from the tab with module size 5 and no text, the size returns to 1 and the text is
    // ticked again, so nothing of the earlier tab's defaults is left over.
    form->tabSymbology->setCurrentIndex(1);
    EXPECT_EQ(form->spnModuleSize->value(), 1);
    EXPECT_TRUE(form->chkShowText->isChecked());
    EXPECT_FALSE(form->grpRatio->isHidden());
    EXPECT_TRUE(form->grpCompaction->isHidden());

    // Of the five labels the first three show, indexes 0 to 2; going back to 1 must hide the
    // others again.
    form->spnLabels->setValue(3);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(form->LabelVisible(i), i < 3) << i;
    form->spnLabels->setValue(1);
    EXPECT_TRUE(form->LabelVisible(0));
    EXPECT_FALSE(form->LabelVisible(1));
}

TEST_F(BarcodeScreensTest, LabelsOfThreeSymbologiesDecodeToTheProductCode) {
    product(QStringLiteral("P1"), QStringLiteral("AB12345"), {1});
    auto *form = open<TI_BarCodeExForm>();
    struct Case {
        int tab;
        int labels;
        QString symbol;  // as zbar names it
    };
    const Case cases[] = {{1, 3, QStringLiteral("CODE-39")},
                          {5, 2, QStringLiteral("CODE-128")},
                          {12, 1, QStringLiteral("QR-Code")}};
    // All three cases print to this one path, which is why the file is removed before each print:
    // a print that wrote nothing would otherwise pass on the last case's PDF.
    const QString path = ReportOutputFileName(QStringLiteral("Barcode"), ReportDevice::Pdf);
    for (const Case &c : cases) {
        form->tabSymbology->setCurrentIndex(c.tab);
        form->spnLabels->setValue(c.labels);
        // The check character of Code 39 is optional, and a reader that is not told of it takes it
        // for data, so the text would no longer be AB12345.
        if (c.tab == 1)
            form->chkChecksum->setChecked(false);
        QFile::remove(path);
        form->rptLabels.deviceType = ReportDevice::Pdf;
        form->btnPrint->click();
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        // zbar reports equal linear symbols of one page once: the labels are counted as the page's images.
        const QStringList found = PdfBarcodes(path);
        // Needed beside the loop below, which would pass without a single check if nothing was
        // decoded.
        EXPECT_FALSE(found.isEmpty()) << c.symbol.toStdString();
        for (const QString &f : found) EXPECT_EQ(f, c.symbol + QStringLiteral(":AB12345"));
        EXPECT_EQ(imageCount(path), c.labels) << c.symbol.toStdString();
    }
}

TEST_F(BarcodeScreensTest, TheGeneratorPrintsTheTickedProductsOnItsTemplates) {
    const int a = product(QStringLiteral("GA1"), QString(), {2});
    const int b = product(QStringLiteral("GB2"), QString(), {1});  // no price of type 2
    product(QStringLiteral("GC3"), QString(), {2});
    // Category and unit 999 are made nowhere in this test. The product must still be listed, with
    // an empty category description, and not be lost for want of a match.
    exec(QStringLiteral("UPDATE I_PRODUCT SET CATKEY = 999, LUNITKEY = 999 WHERE PRODKEY = :K"),
         {{QStringLiteral("K"), b}});
    auto *form = open<TI_BarcodeGeneratorForm>();
    DataSet &rows = form->data.cdsProducts;
    ASSERT_TRUE(rows.Locate(QStringLiteral("PRODKEY"), b));
    EXPECT_TRUE(rows.FieldByName(QStringLiteral("PRICE")).IsNull());
    EXPECT_TRUE(rows.FieldByName(QStringLiteral("CATDESC")).IsNull());  // still listed
    ASSERT_TRUE(rows.Locate(QStringLiteral("PRODKEY"), a));
    EXPECT_DOUBLE_EQ(rows.FieldByName(QStringLiteral("PRICE")).AsFloat(), 4.25);

    // Nothing ticked: nothing printed.
    form->btnPrintBarcode->click();
    // The template is written by the first print, so its absence shows that the click with nothing
    // ticked did not get that far.
    EXPECT_FALSE(QFile::exists(QDir(IVReportsFolder).filePath(QStringLiteral("Barcode.rtm"))));

    // Rows count from 1 here, both in ValueAt and in setRowChecked. GC3 is left unticked, and the
    // price list is later checked not to name it.
    for (int r = 1; r <= rows.RecordCount(); ++r) {
        const int key = rows.ValueAt(r, rows.FieldByName(QStringLiteral("PRODKEY"))).toInt();
        form->cxgrdProducts->setRowChecked(r, key == a || key == b);
    }
    form->rptBarcode.deviceType = ReportDevice::Pdf;
    form->btnPrintBarcode->click();
    const QString labels = QDir(UserDocumentsFolder).filePath(QStringLiteral("Barcode.pdf"));
    ASSERT_TRUE(QFile::exists(labels));
    QStringList codes = PdfBarcodes(labels);
    // Sorted so that the check does not depend on the order in which the codes are found on the
    // page.
    codes.sort();
    EXPECT_EQ(codes, (QStringList{QStringLiteral("QR-Code:GA1"), QStringLiteral("QR-Code:GB2")}));
    const QString barcodeTemplate = QDir(IVReportsFolder).filePath(QStringLiteral("Barcode.rtm"));
    EXPECT_TRUE(QFile::exists(barcodeTemplate));  // the first print wrote the built-in layout

    form->rptStockPriceList.deviceType = ReportDevice::Pdf;
    form->btnPrintList->click();
    const QString list = QDir(UserDocumentsFolder).filePath(QStringLiteral("StockPriceList.pdf"));
    QString text = PdfText(list);
    // The price 4.25 is printed with three decimals, as "4.250". GB2 has neither price nor
    // category and must be on the list all the same.
    for (const char *t : {"STOCK AND PRICE LIST", "GA1", "Item GA1", "4.250", "GB2", "Shelf"})
        EXPECT_TRUE(text.contains(QLatin1String(t))) << t << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("GC3")));

    // A layout edited in the template file is used from then on.
    QFile file(QDir(IVReportsFolder).filePath(QStringLiteral("StockPriceList.rtm")));
    // The file is there because the list printed above wrote it.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString xml = QString::fromUtf8(file.readAll());
    file.close();
    xml.replace(QStringLiteral("STOCK AND PRICE LIST"), QStringLiteral("SHELF PRICES"));
    // Truncated because the new title is shorter than the old one, and the tail of the old file
    // would otherwise stay behind the new text.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(xml.toUtf8());
    file.close();
    // Removed so that the text read next can only come from the second print.
    QFile::remove(list);
    form->btnPrintList->click();
    text = PdfText(list);
    EXPECT_TRUE(text.contains(QStringLiteral("SHELF PRICES"))) << text.toStdString();
}

}  // namespace
