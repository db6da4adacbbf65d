/*
 * Takes a sales report from its template to its outputs and checks each stage by reading the
 * result back. The fixture-based tests start from a loaded report with bound pipelines, change it
 * in place, render it into pages of positioned items, and then search the page text or write a
 * file and reread it. The other tests build small templates in memory for single features, or skip
 * templates and call renderTable and renderMatrix. Pipelines are matched to a template by name, so
 * they are bound before it is loaded.
 */
#include "ReportFixture.h"

#include "platform/data/Currency.h"
#include "platform/office/Rtf.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/ReportDevices.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/TablePrint.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Joins the text of all pages with form feeds, so that one search covers the whole report. A
// phrase cut by a page break does not match, since the form feed stands inside it.
QString allText(const RenderedReport &r) {
    QStringList pages;
    for (int i = 0; i < int(r.pages.size()); ++i) pages << r.pageText(i);
    return pages.join('\f');
}

using ReportTest = SalesReportTest;

}  // namespace

TEST_F(ReportTest, TemplateRoundTripsThroughItsXml) {
    const QByteArray xml = report.toXml();
    Report again;
    // Binding comes before loading because the template refers to its pipelines by name, and a
    // name that is not bound makes the load fail.
    data.bind(again);
    again.loadFromData(xml);
    // Comparing the two serialisations byte for byte catches a property that is written but not
    // read back. A property that toXml leaves out would pass here, so the checks below look at the
    // loaded objects themselves.
    EXPECT_EQ(again.toXml(), xml);
    EXPECT_EQ(again.groups.size(), 1u);
    EXPECT_EQ(again.documentName, QStringLiteral("Sales by Category"));
    const auto sub = again.findByName("subRegions");
    ASSERT_EQ(sub.size(), 1u);
    ASSERT_TRUE(sub[0]->subReport);
    // The sub-report must point to the newly loaded report as its parent, not to the one the XML
    // came from.
    EXPECT_EQ(sub[0]->subReport->parent(), &again);
}

TEST_F(ReportTest, BrokenTemplatesGiveClearErrors) {
    const QByteArray good = report.toXml();
    struct Case {
        const char *what;
        QByteArray xml;
        const char *expected;
    };
    QByteArray unknownPipeline = good;
    // QByteArray::replace changes nothing when the searched text is absent. If the template or its
    // XML form changes so that one of these strings no longer occurs, the case loads without an
    // error and ends in the ADD_FAILURE below.
    unknownPipeline.replace("pipeline=\"Regions\"", "pipeline=\"Nowhere\"");
    QByteArray badNumber = good;
    badNumber.replace("height=\"12\"", "height=\"twelve\"");
    QByteArray unknownElement = good;
    unknownElement.replace("<line ", "<gadget ");
    QByteArray future = good;
    future.replace("<report version=\"1\"", "<report version=\"9\"");
    // Each case pairs a damaged template with the part of the message that names the cause. Half
    // of a well-formed document always leaves the root element open, so the truncated case works
    // for a template of any length.
    const std::vector<Case> cases = {
        {"truncated", good.left(good.size() / 2), "is damaged"},
        {"not a template", "<invoice/>", "is not a report template"},
        {"unknown pipeline", unknownPipeline, "names the data pipeline Nowhere, which is not available"},
        {"bad number", badNumber, "height=\"twelve\" is not a number at line"},
        {"unknown component", unknownElement, "unknown component <gadget>"},
        {"newer version", future, "has version 9"},
    };
    for (const Case &c : cases) {
        // Every case gets a fresh report, so whatever a failed load leaves behind cannot affect
        // the next one.
        Report r;
        data.bind(r);
        try {
            r.loadFromData(c.xml, QStringLiteral("Broken.rtm"));
            ADD_FAILURE() << c.what << ": no error";
        } catch (const ReportError &e) {
            // The second argument of loadFromData only supplies a name for messages. The error has
            // to mention Broken.rtm although the XML came from memory.
            EXPECT_TRUE(e.message().contains("Broken.rtm")) << c.what << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected)))
                << c.what << ": " << e.message().toStdString();
        }
    }
    Report r;
    try {
        r.load(dir->filePath("Missing.rtm"));
        ADD_FAILURE() << "no error for a missing file";
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.message().contains("Missing.rtm does not exist")) << e.message().toStdString();
    }
}

TEST_F(ReportTest, NamesAndTagsReachIntoSubReports) {
    // "lblTitle" is both the main title and the sub-report's title, found in band order.
    const auto titles = report.findByName("lblTitle");
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0]->text, QStringLiteral("Sales by category"));
    EXPECT_EQ(titles[1]->text, QStringLiteral("Sales by region"));
    // Within a band the sub-report's own components come before the sub-report component.
    std::vector<QString> order;
    report.summary->components[2]->subReport->forEachComponent(
        [&](ReportComponent &c) { order.push_back(c.name); });
    std::vector<QString> summaryWalk;
    report.forEachComponent([&](ReportComponent &c) {
        if (c.name == "RegionsTotal" || c.name == "subRegions")
            summaryWalk.push_back(c.name);
    });
    EXPECT_EQ(summaryWalk, (std::vector<QString>{"RegionsTotal", "subRegions"}));
    EXPECT_TRUE(report.findByName("lbltitle").empty());  // names are case-sensitive
    EXPECT_EQ(report.findByTag(5).size(), 3u);
    EXPECT_NE(report.findBand("CategoryFooter"), nullptr);
}

TEST_F(ReportTest, GroupsSumsSubReportAndPageCount) {
    report.findByName("CompanyName")[0]->text = QStringLiteral("Acme Trading");
    const RenderedReport r = ReportRenderer::render(report);
    const int pages = int(r.pages.size());
    ASSERT_GT(pages, 3);
    for (int i = 0; i < pages; ++i) {
        const QString text = r.pageText(i);
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages))) << i;
        EXPECT_TRUE(text.startsWith("Acme Trading")) << i;
        EXPECT_TRUE(text.contains("Code Description Qty Amount")) << i;  // column header on every page
    }
    EXPECT_TRUE(r.pageText(0).contains("Sales by category"));
    EXPECT_FALSE(r.pageText(1).contains("Sales by category"));  // the title prints once

    const QString text = allText(r);
    // In the footer pattern 60 is the number of rows in the category, followed by its summed
    // quantity and amount. The expected sums come from the fixture, which adds them up apart from
    // the renderer.
    for (const QString &category : SalesData::kCategories) {
        // The footer shows the group's own category (the pipeline already stands on the next group).
        const QString footer = QStringLiteral("%1 60 %2 %3")
                                   .arg(category)
                                   .arg(data.categoryQty[category])
                                   .arg(money(data.categoryTotal[category]));
        EXPECT_TRUE(text.contains(footer)) << footer.toStdString();
    }
    EXPECT_TRUE(text.contains("Grand total " + money(data.grandTotal)));
    // This is the fixture's amount for row 49: 49 x 37 is 1813, the remainder by 1000 is 813, a
    // quarter of it is 203.25, and less 400 that gives -196.75. The workbook test below expects
    // the same figure as a plain number.
    EXPECT_TRUE(text.contains("P0049 Item 49 of Beverages 1 " + money(((49 * 37) % 1000) / 4.0 - 400)));
    // The sub-report's total is 1,500.50 + 2,250.25 - 100.00 = 3,650.75. Negative amounts print in
    // parentheses.
    EXPECT_TRUE(text.contains(
        "Sales by region\nNorth 1,500.50\nSouth 2,250.25\nEast (100.00)\nAll regions 3,650.75"));
    // A group continuing on a new page repeats its header.
    int headers = 0;
    // The count starts at the second page, because the first page opens a group in any case. The
    // pattern wants a category name on the line directly below the column header.
    for (int i = 1; i < pages; ++i)
        headers += r.pageText(i).contains(
            QRegularExpression("Amount\\n(Beverages|Dairy|Grains|Produce|Seafood)\\n"));
    EXPECT_GT(headers, 0);
}

TEST_F(ReportTest, HandlersChangeWhatPrints) {
    int detailRows = 0;
    report.onBand("DetailBand").beforePrint = [&](ReportBand &) { ++detailRows; };
    // Hide the amounts of negative rows; prefix codes through the text event.
    report.onComponent("Amount").beforePrint = [&](ReportComponent &c) {
        // While a detail row prints, the pipeline stands on that same row, so the handler can read
        // the amount from it. Visibility is set on every call, in both directions; setting it only
        // to false would keep the amount hidden for all later rows.
        c.visible = data.sales.value("AMOUNT").toDouble() >= 0;
    };
    report.onComponent("Code").getText = [](ReportComponent &, QString &text) { text = "#" + text; };
    // A running variable: rows so far in the category.
    auto *footer = report.findBand("CategoryFooter");
    auto var = std::make_unique<ReportComponent>(ComponentKind::Calc);
    var->name = "RowsSoFar";
    var->calcKind = CalcKind::Variable;
    // At x 0 the counter prints to the left of the category name. In the expected "60 Beverages
    // 60" the first number is this variable and the second is the footer's own row count.
    var->rect = QRectF(0, 1, 20, 5);
    footer->components.push_back(std::move(var));
    // The value passed by reference carries over from call to call, and the handler adds one each
    // time. Although the report is rendered in two passes, the first category must still show 60,
    // so the count may not carry over from the first pass.
    report.onComponent("RowsSoFar").calc = [](ReportComponent &, QVariant &v) { v = v.toInt() + 1; };
    const RenderedReport r = ReportRenderer::render(report);
    EXPECT_EQ(detailRows, 2 * SalesData::kRows);  // two passes: the page count is shown
    const QString text = allText(r);
    // The blank after the quantity 7 shows that another word follows it, namely the amount, which
    // is not hidden for this row.
    EXPECT_TRUE(text.contains("#P0048 Item 48 of Beverages 7 "));
    // Row 49 has the amount -196.75, so its amount is hidden and the line ends right after the
    // quantity.
    EXPECT_TRUE(text.contains(QRegularExpression("#P0049 Item 49 of Beverages 1\\n")));
    EXPECT_TRUE(text.contains("60 Beverages 60"));
}

TEST_F(ReportTest, TraversalEventPicksTheLastPageFooter) {
    // Running footer on every page but the last, closing footer on the last one.
    auto running = std::make_unique<ReportComponent>(ComponentKind::Label);
    running->name = "RunningFooter";
    running->text = "continued";
    running->rect = QRectF(0, 0, 40, 3);
    auto closing = std::make_unique<ReportComponent>(ComponentKind::Label);
    closing->name = "ClosingFooter";
    closing->text = "end of report";
    closing->rect = QRectF(150, 0, 40, 3);
    report.pageFooter->components.push_back(std::move(running));
    report.pageFooter->components.push_back(std::move(closing));
    // The handler runs as the pipeline moves through its rows. A page's footer is printed with the
    // visibility that the last handler call before it left behind. The comparison with the page
    // count can tell the last page only in a pass that already knows the total.
    data.sales.onTraversal = [&](ReportPipeline &) {
        const bool last = report.absolutePageNo() == report.absolutePageCount();
        report.findByName("RunningFooter")[0]->visible = !last;
        report.findByName("ClosingFooter")[0]->visible = last;
    };
    const RenderedReport r = ReportRenderer::render(report);
    const int pages = int(r.pages.size());
    for (int i = 0; i + 1 < pages; ++i) {
        EXPECT_TRUE(r.pageText(i).contains("continued")) << i;
        EXPECT_FALSE(r.pageText(i).contains("end of report")) << i;
    }
    // The summary runs after the last row, so the visibility set on the last row's page stands.
    EXPECT_TRUE(r.pageText(pages - 1).contains("end of report"));
}

TEST_F(ReportTest, EmptyPipelinePrintsHeadersAndZeroTotals) {
    // The empty pipeline carries the same name and the same fields as the fixture's, so binding it
    // takes the place of the sales data while every field the template names can still be found.
    MemoryPipeline empty("Sales", data.sales.fieldNames());
    report.bindPipeline(&empty);
    const RenderedReport r = ReportRenderer::render(report);
    // No rows is not an error: the flag is set for the caller, and one page with headers and zero
    // totals is still produced.
    EXPECT_TRUE(r.noData);
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_TRUE(r.pageText(0).contains("Grand total 0.00"));
    EXPECT_TRUE(r.pageText(0).contains("Page 1 of 1"));
}

TEST_F(ReportTest, UnknownFieldIsAnError) {
    // Setting the field name raises nothing. The mistake comes to light when rendering looks the
    // field up in the pipeline, and the message names both.
    report.findByName("Description")[0]->field = "DESCR";
    try {
        ReportRenderer::render(report);
        ADD_FAILURE() << "no error";
    } catch (const ReportError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The data pipeline Sales has no field DESCR"));
    }
}

TEST_F(ReportTest, PdfIsSearchableWithTheRightPageCount) {
    const RenderedReport r = ReportRenderer::render(report);
    const QString pdf = dir->filePath("Report.pdf");
    PdfOptions options;
    options.author = "Molvo";
    writeReportPdf(r, pdf, options);
    const QString info = runTool("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(r.pages.size()))))
        << info.toStdString();
    EXPECT_TRUE(info.contains("Title:           Sales by Category"));
    // A4 is 210 x 297 mm, which is 595.28 x 841.89 points. The pattern accepts 841 or 842 for the
    // height, with or without decimals, so it does not depend on how the tool rounds.
    EXPECT_TRUE(
        info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)")))
        << info.toStdString();
    const QString text = PdfText(pdf);
    const int pages = int(r.pages.size());
    EXPECT_EQ(text.count('\f'), pages);
    EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %1").arg(pages)));
    EXPECT_TRUE(text.contains("Sales by region"));
    EXPECT_TRUE(text.contains(money(data.grandTotal)));
    EXPECT_TRUE(text.contains("Item 299 of Seafood"));
    // The text ends with a form feed, so the piece after it is empty and the last page has the
    // index pages - 1. value() gives an empty string for a missing index, which fails the check
    // below instead of stopping the program.
    const QString lastPage = text.split('\f').value(pages - 1);
    EXPECT_TRUE(lastPage.contains("All regions")) << lastPage.toStdString();
}

// A reader searching a saved PDF finds the words with "fi" and "fl" as they were typed, not as one
// ligature sign (DejaVu Sans has those signs), so the text is read here unfolded. A face this machine
// lacks prints in the installed face of its metrics, whatever the font configuration would substitute.
TEST(ReportFonts, PdfTextHasNoLigaturesAndAMissingFacePrintsInTheInstalledOne) {
    Report report;
    // A template with nothing but a title band names no pipeline and can be rendered without any
    // data bound.
    report.loadFromData(R"(<report version="1" name="Faces">
      <band kind="title" height="30">
        <label name="Own" x="0" y="0" width="180" height="8" font="DejaVu Sans">Profit / Loss of the office flat</label>
        <label name="Missing" x="0" y="10" width="180" height="8" font="No Such Face">Official filing, first floor</label>
        <label name="Bold" x="0" y="20" width="180" height="8" font="DejaVu Sans" bold="1">Inflow fluctuates</label>
      </band>
    </report>)");
    const RenderedReport r = ReportRenderer::render(report);
    QTemporaryDir dir(testTempRoot() + "/faces-XXXXXX");
    const QString pdf = dir.filePath("Faces.pdf");
    writeReportPdf(r, pdf, PdfOptions());
    for (const bool layout : {false, true}) {
        const QString text = PdfText(pdf, {.layout = layout, .fold = false});
        for (const char *words :
             {"Profit / Loss of the office flat", "Official filing, first floor", "Inflow fluctuates"})
            EXPECT_TRUE(text.contains(QLatin1String(words))) << words << " in " << text.toStdString();
    }
    const QString fonts = runTool("pdffonts", {pdf});
    QStringList faces;
    // pdffonts prints two heading lines before the fonts. The first word of each further line is
    // the font name, where an embedded subset has a tag and a plus sign in front:
    // "ABCDEF+DejaVuSans" becomes "DejaVuSans", and a name without a plus sign stays whole.
    for (const QString &line : fonts.split('\n').mid(2))
        if (!line.isEmpty())
            faces << line.section(' ', 0, 0).section('+', -1);
    // One face may be listed more than once, and the order of the list does not matter here, so
    // duplicates go and the names are sorted before the comparison. LiberationSans is the face
    // used for "No Such Face".
    faces.removeDuplicates();
    faces.sort();
    EXPECT_EQ(faces, (QStringList{"DejaVuSans", "DejaVuSans-Bold", "LiberationSans"})) << fonts.toStdString();
}

TEST_F(ReportTest, XlsxCellsReadBackWithOpenpyxl) {
    const RenderedReport r = ReportRenderer::render(report);
    const QString xlsx = dir->filePath("Report.xlsx");
    writeReportXlsx(r, xlsx);
    // The script drops empty cells and empty rows, so the checks depend on the order of the values
    // and not on their columns. It prints the sheet title, the first six rows, the P0049 rows, the
    // grand total rows, and then the counts of column headers and page footers, which gives the
    // line numbers used below.
    const QString out = runTool("/usr/bin/python3", {"-c", R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(ws.title)
rows = [[c for c in row if c is not None] for row in ws.iter_rows(values_only=True)]
rows = [r for r in rows if r]
for r in rows[:6]: print(r)
print([r for r in rows if r and r[0] == 'P0049'])
print([r for r in rows if r and r[0] == 'Grand total'])
print(sum(1 for r in rows if r == ['Code', 'Description', 'Qty', 'Amount']))
print(sum(1 for r in rows if r and str(r[0]).startswith('Page ')))
)",
                                                     xlsx});
    const QStringList lines = out.split('\n');
    ASSERT_GE(lines.size(), 10) << out.toStdString();
    EXPECT_EQ(lines[0], "Sales by Category") << out.toStdString();
    EXPECT_EQ(lines[1], "['Sales by category']");  // the empty company-name label prints nothing
    EXPECT_EQ(lines[2], "['Code', 'Description', 'Qty', 'Amount']");
    EXPECT_EQ(lines[3], "['Beverages']");
    // Quantity and amount come back without quotes, so the cells hold numbers that can be summed
    // and not formatted text. The amount of row 1 is 37 / 4 = 9.25.
    EXPECT_EQ(lines[4], "['P0000', 'Item 0 of Beverages', 1, 0]");
    EXPECT_EQ(lines[5], "['P0001', 'Item 1 of Beverages', 2, 9.25]");
    EXPECT_EQ(lines[7], "[['P0049', 'Item 49 of Beverages', 1, -196.75]]") << lines[7].toStdString();
    EXPECT_EQ(lines[8], QStringLiteral("[['Grand total', %1]]").arg(data.grandTotal));
    EXPECT_EQ(lines[9], QString::number(r.pages.size()));  // the column header of every page
    EXPECT_EQ(lines[10], "1");                             // the page footer of the last page only
}

TEST_F(ReportTest, RtfReadsBackWithTheSameContent) {
    const RenderedReport r = ReportRenderer::render(report);
    const QString rtf = dir->filePath("Report.rtf");
    writeReportRtf(r, rtf);
    QFile file(rtf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString ours = rtfToPlainText(file.readAll());
    // In RTF the page breaks stand between the pages, so there is one form feed fewer than there
    // are pages. The text read from a PDF has one after the last page too.
    EXPECT_EQ(ours.count('\f'), int(r.pages.size()) - 1);

    // LibreOffice's reading of the same file.
    const QString theirs = OfficeText(rtf);
    // The two readers differ in blanks, tabs and empty lines, so these are evened out and only the
    // words, their lines and their order are compared. Form feeds turn into line ends here, which
    // is why the page breaks are counted before this step.
    auto normalise = [](QString s) {
        s.replace('\f', '\n').replace('\t', ' ').replace(QRegularExpression(" +"), " ");
        QStringList lines = s.split('\n');
        for (QString &l : lines) l = l.trimmed();
        lines.removeAll(QString());
        return lines;
    };
    const QStringList a = normalise(ours), b = normalise(theirs);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(b.contains("Grand total " + money(data.grandTotal)));
    EXPECT_TRUE(b.contains(QStringLiteral("Page %1 of %1").arg(r.pages.size())));
}

TEST_F(ReportTest, TextOutputKeepsColumnsAndPages) {
    const RenderedReport r = ReportRenderer::render(report);
    const QString text = reportAsText(r);
    const QStringList pages = text.split('\f');
    ASSERT_EQ(pages.size(), int(r.pages.size()));
    const QStringList first = pages[0].split('\n');
    // 10 characters an inch from the left margin: Description at 28 mm, amounts end at 190 mm.
    const int header = first.indexOf(QRegularExpression("^Code .*Amount$"));
    ASSERT_GE(header, 0) << pages[0].toStdString();
    // At 10 characters an inch, 28 mm is 28 / 25.4 x 10 = 11.02, so the column starts at 11. The
    // right edge at 190 mm gives 74.8, which rounds to the 75 expected below.
    EXPECT_EQ(first[header].indexOf("Description"), 11);
    EXPECT_EQ(first[header].size(), 75);
    // value(0) returns an empty string if no line holds P0001, and the length check then fails
    // without an invalid index.
    const QString row = first.filter("P0001").value(0);
    // Amounts are aligned to the right, so a data row ends in the same column as the heading,
    // whatever the number of digits.
    EXPECT_EQ(row.size(), 75);
    EXPECT_TRUE(row.endsWith(money(37 / 4.0)));
    const QString path = dir->filePath("Report.txt");
    writeReportText(r, path);
    EXPECT_TRUE(QFile::exists(path));

    // A character grid of 120 columns and 66 lines over the printable area (190 x 277 mm).
    QString firstPage = reportAsText(r, 120, 66).split('\f')[0];
    firstPage.chop(1);  // the line end before the form feed
    const QStringList grid = firstPage.split('\n');
    const int gridHeader = grid.indexOf(QRegularExpression("^Code .*Amount$"));
    ASSERT_GE(gridHeader, 0);
    // The grid spreads 190 mm over 120 columns, so 28 mm falls at 28 / 190 x 120 = 17.7, rounded
    // to 18.
    EXPECT_EQ(grid[gridHeader].indexOf("Description"), 18);  // 28 mm of 190
    EXPECT_EQ(grid[gridHeader].size(), 120);                 // the amounts end at the right margin
    EXPECT_LE(grid.size(), 66);
}

TEST_F(ReportTest, DeviceChosenByTheReport) {
    struct Case {
        ReportDevice device;
        const char *file;
        QByteArray magic;
    };
    // Each case gives the bytes its file must start with; an XLSX file is a ZIP archive and so
    // begins with PK. The device type decides the format, not the file name: old.doc receives RTF.
    const std::vector<Case> cases = {
        {ReportDevice::Pdf, "out.pdf", "%PDF"},    {ReportDevice::Xlsx, "out.xlsx", "PK"},
        {ReportDevice::Rtf, "out.rtf", "{\\rtf1"}, {ReportDevice::Text, "out.txt", "Acme"},
        {ReportDevice::Xlsx, "old.xlsx", "PK"},    {ReportDevice::Rtf, "old.doc", "{\\rtf1"},
        {ReportDevice::Pdf, "old.PDF", "%PDF"},    {ReportDevice::Text, "old.txt", "Acme"}};
    // The company name is the first text on the page, so the plain text file has to start with it.
    report.findByName("CompanyName")[0]->text = "Acme";
    for (const Case &c : cases) {
        report.deviceType = c.device;
        report.textFileName = dir->filePath(c.file);
        EXPECT_TRUE(printReport(report));
        QFile f(report.textFileName);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.file;
        EXPECT_TRUE(f.readAll().startsWith(c.magic)) << c.file;
    }
    // A value outside the enumeration must end in an error and not in some default device.
    report.deviceType = static_cast<ReportDevice>(-1);  // none of them
    EXPECT_THROW(printReport(report), ReportError);
    report.deviceType = ReportDevice::Pdf;
    // The missing folder is not created on the way; the failed write reaches the caller as a
    // ReportError.
    report.textFileName = dir->filePath("no/such/folder/out.pdf");
    EXPECT_THROW(printReport(report), ReportError);
}

TEST_F(ReportTest, WithoutWindowsThePrinterAndTheSearchDialogAreRefused) {
    // This program links no screens: nothing can show a print dialog or ask for search values, so both
    // are clear errors, while the file devices work as before.
    report.deviceType = ReportDevice::Printer;
    try {
        printReport(report);
        ADD_FAILURE() << "printed without print support";
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.message().contains("cannot go to the printer")) << e.message().toStdString();
    }
    report.deviceType = ReportDevice::Text;
    report.textFileName = dir->filePath("asked.txt");
    report.showSearchDialog = true;
    EXPECT_TRUE(printReport(report));  // no search fields: nothing to ask
    // One search field is enough to make the dialog necessary, and with no window to show it
    // printReport has to throw.
    ReportSearchField category;
    category.field = "CATEGORY";
    report.searchFields = {category};
    EXPECT_THROW(printReport(report), ReportError);
    // With the flag off, the search field that is still set asks for nothing, and the report
    // prints.
    report.showSearchDialog = false;
    EXPECT_TRUE(printReport(report));
}

TEST(ReportComponents, BarcodeRegionCrossTabAndRichText) {
    MemoryPipeline lines("Lines", {"ITEM", "MONTH", "QTY"});
    lines.addRow({"Apples", "Jan", 3});
    lines.addRow({"Apples", "Feb", 4});
    lines.addRow({"Pears", "Jan", 5});
    Report report;
    // The cross table below refers to this pipeline by the name Lines, so it is bound before the
    // template is loaded.
    report.bindPipeline(&lines);
    report.loadFromData(R"(<report version="1" name="Mixed">
      <band kind="title" height="90">
        <barcode name="qr" x="0" y="0" width="20" height="20" symbology="qr">https://example.invalid/?a=1</barcode>
        <region name="Box" x="30" y="0" width="60" height="20" pen="0.2">
          <label name="InBox" x="2" y="2" width="50" height="5">inside the box</label>
        </region>
        <crosstab name="Pivot" x="0" y="30" width="120" height="20" pipeline="Lines"
                  rowField="ITEM" columnField="MONTH" valueField="QTY" calc="sum" format="0"/>
        <richtext name="Rich" x="0" y="70" width="120" height="10">&lt;b&gt;Bold&lt;/b&gt; and plain</richtext>
      </band>
    </report>)");
    RenderedReport r = ReportRenderer::render(report);
    ASSERT_EQ(r.pages.size(), 1u);
    const auto &items = r.pages[0].items;
    const auto qr =
        std::find_if(items.begin(), items.end(), [](const DisplayItem &i) { return i.component == "qr"; });
    ASSERT_NE(qr, items.end());
    EXPECT_EQ(qr->kind, DisplayItemKind::Image);
    EXPECT_FALSE(qr->image.isNull());
    const QString text = r.pageText(0);
    EXPECT_TRUE(text.contains("inside the box"));
    // The month columns come out sorted by their text, so Feb stands before Jan although Jan was
    // added first. Pears has no row for Feb and that cell prints nothing, which leaves "Pears 5
    // 5". The totals are 4 for Feb, 3 + 5 = 8 for Jan and 12 overall.
    EXPECT_TRUE(text.contains("MONTH\nITEM Feb Jan Total\nApples 4 3 7\nPears 5 5\nTotal 4 8 12"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Bold and plain"));
    // Hiding the region hides what it holds.
    report.findByName("Box")[0]->visible = false;
    EXPECT_FALSE(ReportRenderer::render(report).pageText(0).contains("inside the box"));

    // Changing the properties raises nothing by itself. The text is checked against the symbology
    // when the barcode is rendered, and the message quotes both.
    report.findByName("qr")[0]->symbology = "ean13";
    report.findByName("qr")[0]->text = "not digits";
    try {
        ReportRenderer::render(report);
        ADD_FAILURE() << "no error";
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.message().startsWith("The ean13 barcode cannot encode \"not digits\""))
            << e.message().toStdString();
    }
}

TEST(ReportComponents, StretchingMemoGrowsItsBand) {
    MemoryPipeline notes("Notes", {"TEXT"});
    // Two hundred words of five characters make 1000 characters, far more than one line of a memo
    // 100 mm wide can hold, while the second row fits on a single line.
    notes.addRow({QString("word ").repeated(200)});
    notes.addRow({QString("short")});
    Report report;
    report.bindPipeline(&notes);
    report.loadFromData(R"(<report version="1" pipeline="Notes">
      <band kind="detail" height="6">
        <dbmemo name="Memo" x="0" y="0" width="100" height="5" field="TEXT" stretch="1"/>
      </band>
    </report>)");
    const RenderedReport r = ReportRenderer::render(report);
    ASSERT_EQ(r.pages[0].items.size(), 2u);
    // Each row yields one memo item, and the items are in printing order, so the first two belong
    // to the first and the second row.
    const QRectF first = r.pages[0].items[0].rect, second = r.pages[0].items[1].rect;
    // The band is designed 6 mm high, so a height above 20 mm can only come from stretching.
    EXPECT_GT(first.height(), 20.0);
    EXPECT_NEAR(second.top(), first.bottom(), 1.0);  // the next row starts below the grown memo
}

TEST(ReportComponents, AMemoLongerThanAPageGoesOnOverThePagesAfterIt) {
    // A stretched memo longer than a page ran off the bottom of its page: the rest of its text was lost.
    MemoryPipeline notes("Notes", {"NO", "TEXT"});
    QStringList words;
    // Every word is different and numbered, so a word lost, repeated or moved at a page break
    // shows up in the comparison at the end.
    for (int i = 0; i < 3000; ++i) words << QStringLiteral("w%1").arg(i);
    notes.addRow({1, words.join(' ')});
    notes.addRow({2, QString("short")});
    Report report;
    report.bindPipeline(&notes);
    report.loadFromData(R"(<report version="1" pipeline="Notes">
      <band kind="pageheader" height="6"><label x="0" y="0" width="50" height="5">Notes</label></band>
      <band kind="detail" height="6">
        <dbtext name="No" x="0" y="0" width="10" height="5" field="NO"/>
        <dbmemo name="Memo" x="15" y="0" width="100" height="5" field="TEXT" stretch="1"/>
        <line x="0" y="5.5" width="190" height="0"/>
      </band>
      <band kind="pagefooter" height="6"><sysvar x="0" y="0" width="50" height="5" var="pagenodesc"/></band>
    </report>)");
    const RenderedReport r = ReportRenderer::render(report);
    const int pages = int(r.pages.size());
    ASSERT_GE(pages, 3);
    QStringList printed;
    for (int i = 0; i < pages; ++i) {
        const QString text = r.pageText(i);
        EXPECT_TRUE(text.startsWith("Notes\n")) << i;
        EXPECT_TRUE(text.endsWith(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages))) << i;
        for (const DisplayItem &item : r.pages[size_t(i)].items) {
            if (item.component == "Memo")
                printed << item.text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
            // Nothing runs below the page footer's top.
            if (item.band != BandKind::PageFooter) {
                // The footer band is 6 mm high and sits directly above the bottom margin, so the
                // space for rows ends at the page height less the margin less 6. The 0.01 allows
                // for rounding in the floating-point sums.
                EXPECT_LE(item.rect.bottom(), r.page.height - r.page.marginBottom - 6 + 0.01) << i;
            }
        }
    }
    EXPECT_EQ(printed.size(), 3001);  // every word once, in order, then the next row's
    // The memo's pieces are split at white space, because its lines wrap at places that depend on
    // the font. Joined across the pages, they must give the original list in the original order.
    EXPECT_EQ(printed.mid(0, 3000), words);
    EXPECT_EQ(printed.last(), "short");
    EXPECT_TRUE(r.pageText(pages - 1).contains("2 short"));
}

TEST(DataSetPipelines, ReportWalksAClientDataset) {
    DataSet ds("cdsLines");
    auto def = [](const char *name, FieldType type, int size = 0) {
        FieldDef d;
        d.name = name;
        d.type = type;
        d.size = size;
        return d;
    };
    ds.FieldDefs() = {def("CODE", FieldType::String, 10), def("CATEGORY", FieldType::String, 20),
                      def("DESCRIPTION", FieldType::String, 40), def("QTY", FieldType::Integer),
                      def("AMOUNT", FieldType::Currency)};
    // The pipeline is created while the dataset is still closed, and the same object is used again
    // after the dataset is opened. The state of the dataset therefore counts at rendering time and
    // not when the pipeline is made.
    DataSetPipeline pipe("Sales", ds);
    MemoryPipeline regions("Regions", {"REGION", "TOTAL"});
    Report report;
    report.bindPipeline(&pipe);
    report.bindPipeline(&regions);
    report.load(fixturePath("SalesByCategory.rtm"));
    // Closed: a clear error, not an empty report.
    try {
        ReportRenderer::render(report);
        ADD_FAILURE() << "no error";
    } catch (const ReportError &e) {
        EXPECT_EQ(e.message(), "The dataset cdsLines of the data pipeline Sales is not open");
    }
    ds.CreateDataSet();
    // The values follow the order of the field definitions: code, category, description, quantity,
    // amount.
    ds.AppendRecord({"A1", "Tools", "Hammer", 2, QVariant::fromValue(Currency::fromDouble(10.5))});
    ds.AppendRecord({"A2", "Tools", "Saw", 1, QVariant::fromValue(Currency::fromDouble(20.25))});
    ds.AppendRecord({"B1", "Paint", "Primer", 3, QVariant()});
    report.findByName("Amount")[0]->displayFormat.clear();  // currency without a format: the locale's
    const QString text = ReportRenderer::render(report).pageText(0);
    EXPECT_TRUE(text.contains("A1 Hammer 2 " + QLocale().toCurrencyString(10.5))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("B1 Primer 3\\n")))
        << text.toStdString();  // null prints nothing
    // The Tools footer shows two rows, the quantity 2 + 1 = 3 and the amount 10.50 + 20.25 =
    // 30.75. The null amount of Primer adds nothing, so the grand total below is the same figure.
    EXPECT_TRUE(text.contains("Tools 2 3 30.75"));
    EXPECT_TRUE(text.contains("Grand total 30.75"));
}

TEST(TablePrint, GridTablePagesWithHeaderTitleAndFooters) {
    TablePrintSetup setup;
    setup.companyName = "Acme Trading";
    setup.title = "Transaction Log";
    // The widths add up to 1320. At the scale noted in the matrix test, where 150 is about 40 mm,
    // that is some 350 mm and more than the page can take, so this table has to be narrowed.
    setup.columns = {
        {"Date", 120, Qt::AlignLeft}, {"User", 300, Qt::AlignLeft}, {"Amount", 900, Qt::AlignRight}};
    for (int i = 0; i < 120; ++i)
        setup.rows << QStringList{QStringLiteral("2024-01-%1").arg(i % 28 + 1),
                                  QStringLiteral("user%1").arg(i), QString::number(i * 10.5, 'f', 2)};
    // The summary row is passed in as finished text. It agrees with the rows: the numbers 0 to 119
    // add up to 7140, and 7140 x 10.5 is 74,970.
    setup.summary = {"", "Total", "74,970.00"};
    RenderedReport r = renderTable(setup);
    ASSERT_GT(r.pages.size(), 1u);
    EXPECT_GT(r.page.width, r.page.height);  // landscape unless asked
    const int pages = int(r.pages.size());
    for (int i = 0; i < pages; ++i) {
        const QString text = r.pageText(i);
        EXPECT_TRUE(text.startsWith("Acme Trading\n")) << i;
        EXPECT_TRUE(text.contains("Date User Amount")) << i;
        EXPECT_TRUE(text.endsWith(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages))) << i;
        // Comparing with i == 0 checks both sides at once: the title must be on the first page and
        // must be missing from the others.
        EXPECT_EQ(text.contains("Transaction Log"), i == 0) << i;
    }
    EXPECT_TRUE(r.pageText(pages - 1).contains("Total 74,970.00"));
    // Wider than the page: the columns are narrowed to the printable width.
    double right = 0;
    for (const DisplayItem &item : r.pages[0].items) right = std::max(right, item.rect.right());
    EXPECT_LE(right, r.page.width - r.page.marginRight + 0.01);

    // On the last page this text takes the place of the page number line. With only three rows
    // left there is a single page, so no page number is printed at all.
    setup.lastPageFooter = "Closing balance 12.00";
    setup.portrait = true;
    setup.rows = setup.rows.mid(0, 3);
    r = renderTable(setup);
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_LT(r.page.width, r.page.height);
    EXPECT_TRUE(r.pageText(0).endsWith("Closing balance 12.00"));
    EXPECT_FALSE(r.pageText(0).contains("Page 1 of 1"));

    // A title of two lines ends above the headings.
    setup.title = "TAX REPORT\n\rFROM 01/01/2026 TO 31/12/2026";
    r = renderTable(setup);
    const auto title = std::find_if(r.pages[0].items.begin(), r.pages[0].items.end(),
                                    [](const DisplayItem &i) { return i.band == BandKind::Title; });
    const auto heading = std::find_if(r.pages[0].items.begin(), r.pages[0].items.end(),
                                      [](const DisplayItem &i) { return i.text == QLatin1String("Date"); });
    ASSERT_NE(title, r.pages[0].items.end());
    ASSERT_NE(heading, r.pages[0].items.end());
    // The title must be tall enough for both of its lines and still end at or above the column
    // headings. A title area of fixed height would fail one of the two checks.
    EXPECT_GE(title->rect.height(), 2 * ReportRenderer::lineHeight(title->font));
    EXPECT_LE(title->rect.bottom(), heading->rect.top() + 0.01);
}

TEST(TablePrint, MatrixSpansCutByAPageShowTheirTextAgain) {
    // Header column "Customer"; one year spanning ten months; "Acme" spanning 90 rows.
    MatrixPrintSetup setup;
    setup.companyName = "Acme Trading";
    setup.title = "SALES";
    setup.headerRows = 2;
    setup.headerColumns = 1;
    // Without shrinking, columns that do not fit beside each other go on to further pages, with
    // the header column repeated there.
    setup.shrinkWide = false;
    auto cell = [](const QString &text, int rows = 1, int columns = 1) {
        MatrixPrintCell c;
        c.text = text;
        c.rowSpan = rows;
        c.columnSpan = columns;
        return c;
    };
    // A spanning cell does not shorten its row: the positions it covers are filled with empty
    // cells. The year row gets its header cell, the 2024 cell and ten fillers, one of which is
    // removed again, so it has 11 cells like the months row.
    QList<MatrixPrintCell> year{cell(""), cell("2024", 1, 10)}, months{cell("Customer")};
    for (int m = 1; m <= 10; ++m) {
        year << cell("");
        months << cell(QStringLiteral("Month %1").arg(m));
    }
    year.removeLast();
    setup.rows << year << months;
    for (int r = 0; r < 90; ++r) {
        // Only the first row carries the customer with a span of 90. The other rows hold an empty
        // cell in that position, so the month values stay in their columns.
        QList<MatrixPrintCell> row{cell(r == 0 ? "Acme" : "", r == 0 ? 90 : 1)};
        for (int m = 1; m <= 10; ++m) row << cell(QString::number(r * 10 + m));
        setup.rows << row;
    }
    setup.columnWidths << 150;
    for (int m = 0; m < 10; ++m) setup.columnWidths << 150;  // 40 mm each: six fit beside the header column
    const RenderedReport r = renderMatrix(setup);
    const int rowPages = matrixRowPages(setup);
    ASSERT_GE(rowPages, 2);
    // Six of the ten months fit on the left pages and the other four go to the right, which makes
    // two sets of pages with the same rows.
    ASSERT_EQ(int(r.pages.size()), 2 * rowPages);
    EXPECT_TRUE(r.pageText(0).startsWith("Acme Trading\nSALES\n2024\nCustomer Month 1"));
    EXPECT_TRUE(r.pageText(1).contains("Customer Month 1"));
    EXPECT_FALSE(r.pageText(1).contains("SALES"));  // the title on the top pages only
    // All left pages come first, from top to bottom, so the index rowPages is the top page of the
    // right-hand set.
    const QString right = r.pageText(rowPages);
    EXPECT_TRUE(right.startsWith("Acme Trading\nSALES\n2024\nCustomer Month ")) << right.toStdString();
    EXPECT_TRUE(right.contains("Month 10"));
    // The blank after the 1 matters, because "Month 1" alone would also be found in "Month 10".
    EXPECT_FALSE(right.contains("Month 1 "));
    // The leading line end keeps the company name "Acme Trading" out of the count, as it stands at
    // the very start of the page with nothing before it.
    for (int i = 0; i < int(r.pages.size()); ++i)
        EXPECT_EQ(r.pageText(i).count("\nAcme "), 1) << i;  // the customer heads each page once
    // Shrunk: one column of pages.
    setup.shrinkWide = true;
    // Shrinking brings all columns onto one page width, so only the division by rows is left, and
    // it is the same as before.
    EXPECT_EQ(int(renderMatrix(setup).pages.size()), rowPages);
    // Eleven columns of about 40 mm need some 440 mm, which confirms that this table really was
    // too wide and that the shrinking had work to do.
    EXPECT_GT(matrixNaturalWidth(setup), matrixPrintableWidth(setup));
}
