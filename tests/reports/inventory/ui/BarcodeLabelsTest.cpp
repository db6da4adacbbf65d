// Barcode labels for a label printer: the placeholders of a template line, and the dialog printing one job
// per product from the label type's template file, with its checks and its question.
#include "IvReportUiFixture.h"

#include "reports/inventory/BarcodeLabels.h"
#include "reports/inventory/ui/I_BarCodeGenPrnDlg.h"
#include "reports/inventory/ui/I_RptCriteriaControls.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// IvFillLabelLine tries the placeholders in a fixed order and stops at the first one the line
// contains, so a template must keep different placeholders on separate lines. One call makes one
// pass: a filled-in text that looks like a placeholder stays as it is.
TEST(LabelLine, TheFirstPlaceholderOfALineIsFilledEverywhereOnIt) {
    TIvLabelValues v;
    v.companyName = QStringLiteral("Twenty Characters Co");  // 20 characters
    v.prodDesc = QStringLiteral("Claw hammer");
    v.prodCode = QStringLiteral("HAM01");
    v.amount = 12.5;
    v.count = 3;
    // The array counts from 0 and the placeholders from 1, so codes[0] fills +Code1 and codes[4]
    // fills +Code5.
    v.codes[0] = QStringLiteral("C1");
    v.codes[4] = QStringLiteral("+Amt+");  // an inserted value is not searched again
    struct Case {
        const char *line, *printed;
    };
    // The rows also fix the formats. 12.5 prints with three decimals as 12.500, and the company
    // name is cut to its first 15 characters, "Twenty Characte". +Qty and +Code1 to +Code5 have no
    // closing plus sign, unlike the others. In the second row +ProdCode+ is taken and +Amt+ stays
    // unfilled on the same line.
    const Case cases[] = {
        {"B10,10,0,1,2,2,50,B,\"+ProdCode+\"", "B10,10,0,1,2,2,50,B,\"HAM01\""},
        {"T\"+ProdCode+\" \"+Amt+\"", "T\"HAM01\" \"+Amt+\""},
        {"A\"+Amt+\"", "A\"12.500\""},
        {"N+CompName+|+CompName+", "NTwenty Characte|Twenty Characte"},
        {"P+Qty", "P3"},
        {"X+Code5 +Code1", "X+Code5 C1"},  // +Code1 comes first in the order
        {"Y+Code5", "Y+Amt+"},
        {"plain line", "plain line"},
        {"+prodcode+", "+prodcode+"},  // case matters
    };
    for (const Case &c : cases)
        EXPECT_EQ(IvFillLabelLine(QLatin1String(c.line), v), QLatin1String(c.printed)) << c.line;
}

// Swaps the global job writer for one that records, so the tests see what would go to the printer.
// Ten products, P01 to P10, share one price, and P04 alone has no barcode code.
class BarcodeLabelsTest : public IvReportUiTest {
protected:
    void SetUp() override {
        IvReportUiTest::SetUp();
        // A failed ASSERT in the base set-up only leaves that function, so the steps below would
        // run on a half-built fixture without this check.
        if (HasFatalFailure())
            return;
        // Saved before the replacement below. The recording lambda captures this fixture, so the
        // old writer has to be back before the fixture is destroyed.
        keep = IvWriteLabelJob;
        IvWriteLabelJob = [this](const QString &printer, const QByteArray &job) {
            jobs << QString::fromUtf8(job);
            printers << printer;
        };
        addCategory(10, QStringLiteral("Tools"), 1);
        for (int i = 1; i <= 10; ++i) {
            // The number is padded to two digits, 1 to P01 and 10 to P10, so the codes sort as
            // text in the same order as the numbers.
            const int key = addProduct(QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')),
                                       QStringLiteral("Product %1").arg(i), 10);
            // Product 4 gets NULL, the others B1, B2 and so on. This is the code the label prints
            // when the dialog's choice is "Barcode".
            exec(QStringLiteral("UPDATE I_PRODUCT SET PRODCODE2 = :C WHERE PRODKEY = :K"),
                 {{QStringLiteral("C"), i == 4 ? QVariant() : QVariant(QStringLiteral("B%1").arg(i))},
                  {QStringLiteral("K"), key}});
            exec(QStringLiteral("INSERT INTO I_PRODPRICE (PRODKEY, PTYPEKEY, PRICE) VALUES (:K, 1, 12.5)"),
                 {{QStringLiteral("K"), key}});
        }
        QDir().mkpath(IVReportsFolder);
        // Written before a form is shown, because showing the dialog installs a shipped template
        // only where the file is missing. Each line holds one placeholder at most, since no second
        // one would be filled.
        QFile file(QDir(IVReportsFolder).filePath(QStringLiteral("BarCodeLabelA.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("N\r\nB10,10,\"+ProdCode+\"\r\nA\"+Amt+\"\r\nP+Qty\r\n");
    }
    // The shipped template of a label type replaced by the fixture's own "Normal" one.
    static void useOwnTemplateFor(const QString &name) {
        const QDir folder(IVReportsFolder);
        // QFile::copy refuses to overwrite an existing file, so the shipped template has to go
        // first.
        QFile::remove(folder.filePath(name));
        QFile::copy(folder.filePath(QStringLiteral("BarCodeLabelA.txt")), folder.filePath(name));
    }
    void TearDown() override {
        IvWriteLabelJob = keep;
        IvReportUiTest::TearDown();
    }
    std::function<void(const QString &, const QByteArray &)> keep;
    // Filled together, one entry each per job: printers[i] is where jobs[i] was sent.
    QStringList jobs, printers;
};

TEST_F(BarcodeLabelsTest, OneJobPerProductWithTheCountAndTheBarcodeCode) {
    TI_BarCodeGenPrnDlgForm form;
    form.show();
    form.cxLkpCbPriceLevel->setCurrentIndex(form.cxLkpCbPriceLevel->findText(QStringLiteral("Retail Price")));
    form.cxspedtLabels->setValue(3);
    // One answer for the question before printing, one for the closing message. It must exist
    // before the click, which does not return until both have been answered.
    ScopedMessageAnswerer messages({mrOk, mrOk});
    form.cxbtnExecute->click();
    // Stops the test here if a message is missing, as the lines below index into the list.
    ASSERT_EQ(messages.texts().size(), 2) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.texts()[0].startsWith(QStringLiteral("30 label(s) will be printed ")));
    // The product without a barcode code gets no label and is not counted as printed.
    EXPECT_EQ(messages.texts()[1], QStringLiteral("9 labels printed"));
    // The question multiplies 10 products by 3 labels to get 30, before codes are looked at.
    // Printing then skips P04, and one job stands for a product whatever its count, so 9 jobs are
    // written and the count appears only as P3 inside each.
    ASSERT_EQ(jobs.size(), 9);
    EXPECT_EQ(jobs[0], QStringLiteral("N\r\nB10,10,\"B1\"\r\nA\"12.500\"\r\nP3\r\n"));
    EXPECT_FALSE(jobs.join(QString()).contains(QStringLiteral("\"B4\"")));
}

TEST_F(BarcodeLabelsTest, ChecksStopThePrintBeforeAnyJob) {
    TI_BarCodeGenPrnDlgForm form;
    form.show();
    form.cxLkpCbPriceLevel->setCurrentIndex(form.cxLkpCbPriceLevel->findText(QStringLiteral("Retail Price")));
    struct Case {
        std::function<void()> choose;
        QString message;
    };
    // The rows share one form, and what a row chooses stays in force for the next. The last row
    // still has the missing template of the row before it, so its message also shows that the
    // category check comes before the file check.
    const Case cases[] = {
        {[&] { form.pages->cxrgProduct->button(1)->click(); },
         QStringLiteral("Select both Products to continue.")},
        {[&] {
             form.pages->cxrgProduct->button(1)->click();
             form.pages->cxExtLkpCBpcodeF->setCurrentIndex(
                 form.pages->cxExtLkpCBpcodeF->findText(QStringLiteral("P01")));
             form.pages->cxExtLkpCBpcodeT->setCurrentIndex(
                 form.pages->cxExtLkpCBpcodeT->findText(QStringLiteral("P02")));
             form.cxcbBCodeType->setCurrentIndex(1);  // Rat-tail: one product at a time
         },
         QStringLiteral("For the specified label type only one label can be printed at a time.")},
        {[&] {
             form.pages->cxrgProduct->button(0)->click();
             form.cxcbBCodeType->setCurrentIndex(2);  // Dumbell: its template file removed
             // Removed only now, after the form was shown, because showing it would have installed
             // the file again.
             QFile::remove(QDir(IVReportsFolder).filePath(QStringLiteral("BarCodeLabelC.txt")));
         },
         QStringLiteral("BarCode Label file not found.")},
        {[&] { form.cxpgRpts->setCurrentIndex(1); }, QStringLiteral("Select any Category to continue")},
    };
    for (const Case &c : cases) {
        // The choice is made before the answerer exists, so the expected list holds only what the
        // click itself raised.
        c.choose();
        ScopedMessageAnswerer messages({mrOk});
        form.cxbtnExecute->click();
        // Exactly one message: the first check that fails ends the print, with no question after
        // it.
        EXPECT_EQ(messages.texts(), QStringList{c.message});
    }
    EXPECT_TRUE(jobs.isEmpty());
    // Rat-tail with From and To the same product prints it alone; Cancel prints nothing.
    form.cxpgRpts->setCurrentIndex(0);
    // The last case left the form on the category page, so page and range are both chosen afresh.
    form.pages->cxrgProduct->button(1)->click();
    form.pages->cxExtLkpCBpcodeF->setCurrentIndex(
        form.pages->cxExtLkpCBpcodeF->findText(QStringLiteral("P02")));
    form.pages->cxExtLkpCBpcodeT->setCurrentIndex(
        form.pages->cxExtLkpCBpcodeT->findText(QStringLiteral("P02")));
    form.cxcbBCodeType->setCurrentIndex(1);
    // The check below looks for the code in double quotes, which is how the fixture's template
    // writes it.
    useOwnTemplateFor(QStringLiteral("BarCodeLabelB.txt"));
    {
        // Cancel answers the question. The block ends this answerer before the next one, with its
        // two answers, takes over.
        ScopedMessageAnswerer messages({mrCancel});
        form.cxbtnExecute->click();
        EXPECT_TRUE(jobs.isEmpty());
    }
    ScopedMessageAnswerer messages({mrOk, mrOk});
    form.cxbtnExecute->click();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_TRUE(jobs[0].contains(QStringLiteral("\"B2\"")));
}

// The label carries the product code chosen (the settings' barcode code at first), a product without
// stock gets none while "Skip Zero Qty." is ticked, and the jobs go to the printer chosen, the user's
// label printer listed even where it is not installed.
TEST_F(BarcodeLabelsTest, TheChosenCodeStockSwitchAndPrinterShapeTheJobs) {
    // Set before the form is built, so that the third product code joins the list under its
    // caption.
    exec(QStringLiteral("UPDATE I_SETTINGS SET PCODE3VISIBLE = 1, PCODE3CAPTION = 'Shelf'"));
    // Keeps the digits and changes the letter, P02 to S02, so a label shows which code it was made
    // from.
    exec(QStringLiteral("UPDATE I_PRODUCT SET PRODCODE3 = 'S' || SUBSTRING(PRODCODE1 FROM 2)"));
    for (const char *code : {"P02", "P05"}) {
        const int key = scalar(QStringLiteral("SELECT PRODKEY FROM I_PRODUCT WHERE PRODCODE1 = :C"),
                               {{QStringLiteral("C"), QLatin1String(code)}})
                            .toInt();
        // Only P02 and P05 get stock, 4 pieces each. The other eight stay at zero.
        ledgerRow(key, 1, QDateTime(QDate(2026, 1, 1), QTime(8, 0)), 4, 2);
    }
    WriteLocalSetting(QStringLiteral("POSBarCodePrinter"), QStringLiteral("Zebra-1"));
    TI_BarCodeGenPrnDlgForm form;
    form.show();
    form.cxLkpCbPriceLevel->setCurrentIndex(form.cxLkpCbPriceLevel->findText(QStringLiteral("Retail Price")));
    QStringList codes;
    for (int i = 0; i < form.cxCbCode->count(); ++i) codes << form.cxCbCode->itemText(i);
    EXPECT_EQ(codes,
              (QStringList{QStringLiteral("Code"), QStringLiteral("Barcode"), QStringLiteral("Shelf")}));
    EXPECT_EQ(form.cxCbCode->currentText(), QStringLiteral("Barcode"));
    EXPECT_EQ(form.cxCbPrinters->currentText(), QStringLiteral("Zebra-1"));
    EXPECT_TRUE(form.cxCbPrinters->isVisible());

    // Index 2 is "Shelf", the third entry of the list checked above.
    form.cxCbCode->setCurrentIndex(2);
    form.cxCbSkipZero->setChecked(true);
    // With MOLVO_SCREENSHOTS set: a picture of the dialog as the user sees it.
    if (const QString dir = qEnvironmentVariable("MOLVO_SCREENSHOTS"); !dir.isEmpty())
        form.grab().save(dir + QStringLiteral("/barcode_labels.png"));
    ScopedMessageAnswerer messages({mrOk, mrOk});
    form.cxbtnExecute->click();
    ASSERT_EQ(messages.texts().size(), 2) << messages.texts().join(QLatin1Char('|')).toStdString();
    // Products without stock are dropped before the question is asked: 2 products at one label
    // each give 2. A product that merely lacks a code is still counted there, as the 30 of the
    // first test shows.
    EXPECT_TRUE(messages.texts()[0].startsWith(QStringLiteral("2 label(s) will be printed ")));
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_TRUE(jobs[0].contains(QStringLiteral("\"S02\""))) << jobs[0].toStdString();
    EXPECT_TRUE(jobs[1].contains(QStringLiteral("\"S05\""))) << jobs[1].toStdString();
    EXPECT_EQ(printers, (QStringList{QStringLiteral("Zebra-1"), QStringLiteral("Zebra-1")}));
}

// The four shipped templates, installed on show where the folder has none (the fixture's own "Normal"
// template is kept, see above), each leave no placeholder unfilled.
TEST_F(BarcodeLabelsTest, TheShippedTemplatesAreInstalledWhereMissingAndFillEveryPlaceholder) {
    // Without the fixture's file, showing the form installs the shipped template for the first
    // type as well, so all four are the shipped ones.
    QFile::remove(QDir(IVReportsFolder).filePath(QStringLiteral("BarCodeLabelA.txt")));
    TI_BarCodeGenPrnDlgForm form;
    form.show();
    form.cxLkpCbPriceLevel->setCurrentIndex(form.cxLkpCbPriceLevel->findText(QStringLiteral("Retail Price")));
    form.cxspedtLabels->setValue(2);
    // A range of one product keeps the same choice valid for every label type, including the one
    // that takes a single product at a time.
    form.pages->cxrgProduct->button(1)->click();
    form.pages->cxExtLkpCBpcodeF->setCurrentIndex(
        form.pages->cxExtLkpCBpcodeF->findText(QStringLiteral("P02")));
    form.pages->cxExtLkpCBpcodeT->setCurrentIndex(
        form.pages->cxExtLkpCBpcodeT->findText(QStringLiteral("P02")));
    // Follows the two spellings: names closed by a second plus sign, and +Qty and +Code1 to +Code5
    // without one.
    const QRegularExpression placeholder(
        QStringLiteral("\\+(CompName|ProdDesc|ManufDesc|ProdCode|Amt)\\+|\\+Qty|\\+Code[1-5]"));
    for (int type = 0; type < 4; ++type) {
        // Emptied for each type, so that jobs[0] below belongs to the type just printed.
        jobs.clear();
        form.cxcbBCodeType->setCurrentIndex(type);
        ScopedMessageAnswerer messages({mrOk, mrOk});
        form.cxbtnExecute->click();
        ASSERT_EQ(jobs.size(), 1) << type << " " << messages.texts().join(QLatin1Char('|')).toStdString();
        const QString &job = jobs[0];
        EXPECT_FALSE(placeholder.match(job).hasMatch()) << type << "\n" << job.toStdString();
        // The values in the printer's own commands: the barcode code B2 as field data, the price
        // with three decimals, and the count of 2 as the print quantity.
        for (const char *t : {"^FDB2^FS", "12.500", "^PQ2"})
            EXPECT_TRUE(job.contains(QLatin1String(t))) << type << " " << t << "\n" << job.toStdString();
    }
}

}  // namespace
