/*
 * Drives the preview widget as a user would, with zoom, search, export, mail and drill-down, and
 * checks the rendered pages and the size of the canvas in the scroll area. PreviewTest fills the
 * preview in SetUp, so its tests start with the sales report already rendered. The drill-down and
 * tab tests build their own reports, because they need a sub-report or control over the moment the
 * preview is made.
 */
#include "ReportFixture.h"

#include "platform/report/ReportRenderer.h"
#include "platform/report/ui/ReportPreview.h"

#include <QApplication>
#include <QFile>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The preview holds a pointer to the report, and the report to the data. Members are destroyed in
// reverse order, so this order of declaration keeps each alive as long as it is used.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        data.bind(report);
        report.load(fixturePath("SalesByCategory.rtm"));
        preview.resize(900, 700);
        preview.setReport(&report);
        preview.show();
        ASSERT_TRUE(preview.generate());
    }
    // The canvas is the widget inside the scroll area, and its size follows the zoom and the
    // number of pages shown.
    QSize canvasSize() { return preview.findChild<QScrollArea *>()->widget()->size(); }

    SalesData data;
    Report report;
    ReportPreview preview;
};

}  // namespace

TEST_F(PreviewTest, ZoomPageWidthAndSinglePage) {
    ASSERT_GT(preview.pageCount(), 3);
    const QSize at100 = canvasSize();
    preview.setZoom(200);
    const QSize at200 = canvasSize();
    EXPECT_NEAR(double(at200.height()) / at100.height(), 2.0, 0.02);  // gaps between pages stay fixed
    preview.setZoomMode(ReportPreview::ZoomMode::PageWidth);
    const int viewport = preview.findChild<QScrollArea *>()->viewport()->width();
    EXPECT_LE(canvasSize().width(), viewport);
    // Fitting must come close to the full width; a canvas merely narrower than the view would pass
    // the check above.
    EXPECT_GT(canvasSize().width(), viewport - 60);
    preview.setSinglePage(true);
    const int oneHeight = canvasSize().height();
    preview.setSinglePage(false);
    // With all pages stacked the canvas must be taller than all but one of them together, each as
    // high as the single page.
    EXPECT_GT(canvasSize().height(), oneHeight * (preview.pageCount() - 1));
    // Painting the pages at any zoom works offscreen.
    preview.setZoom(50);
    EXPECT_FALSE(preview.grab().isNull());
}

TEST_F(PreviewTest, SearchMovesFromMatchToMatch) {
    const RenderedReport &r = preview.rendered();
    int expectedPage = -1;
    for (int i = 0; i < preview.pageCount() && expectedPage < 0; ++i)
        if (r.pageText(i).contains("Item 150 of"))
            expectedPage = i;
    // The match must lie beyond the first page, or the search would not have to change page and
    // send the signal counted below.
    ASSERT_GT(expectedPage, 0);
    QSignalSpy pages(&preview, &ReportPreview::pageChanged);
    // The search ignores case; the row itself prints "Item 150 of Grains".
    ASSERT_TRUE(preview.findText("item 150 OF"));
    EXPECT_EQ(preview.currentPage(), expectedPage);
    EXPECT_FALSE(preview.foundRect().isEmpty());
    // One signal for the whole jump, not one for each page passed.
    EXPECT_EQ(pages.count(), 1);
    // "Produce" heads a group, names its footer and every detail row of the group: the second match
    // is further down.
    ASSERT_TRUE(preview.findText("Produce", true));
    const QRectF first = preview.foundRect();
    const int firstPage = preview.currentPage();
    // Searching for the same text again goes on from the last match.
    ASSERT_TRUE(preview.findText("Produce"));
    EXPECT_TRUE(preview.currentPage() > firstPage || preview.foundRect().top() > first.top());
    EXPECT_FALSE(preview.findText("no such text anywhere"));
    // A failed search also clears the old match, so no stale highlight remains.
    EXPECT_TRUE(preview.foundRect().isEmpty());
}

TEST_F(PreviewTest, ExportAndMailWriteTheReport) {
    QTemporaryDir dir(testTempRoot() + "/preview-XXXXXX");
    const QString pdf = dir.filePath("Exported.pdf");
    preview.exportTo(ReportDevice::Pdf, pdf);
    const QString text = PdfText(pdf, {.layout = false});
    // The extracted text has one form feed for each page, so the count shows that every page was
    // exported.
    EXPECT_EQ(text.count('\f'), preview.pageCount());
    report.email.attachmentName = "Sales Summary";
    QSignalSpy mail(&preview, &ReportPreview::mailRequested);
    // Writes the PDF, sends its path with mailRequested and returns the same path. The extension
    // is added to the attachment name, and the test deletes the file itself.
    const QString attachment = preview.prepareMail();
    ASSERT_EQ(mail.count(), 1);
    EXPECT_EQ(mail.at(0).at(0).toString(), attachment);
    EXPECT_TRUE(attachment.endsWith("/Sales Summary.pdf"));
    QFile f(attachment);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(4) == "%PDF");
    f.remove();
}

TEST_F(PreviewTest, SinglePageChoiceComesFromTheReport) {
    Report other;
    data.bind(other);
    other.load(fixturePath("SalesByCategory.rtm"));
    other.singlePageOnly = true;
    ReportPreview single;
    // Only setReport is called here: the choice is taken over before anything is rendered.
    single.setReport(&other);
    EXPECT_TRUE(single.singlePage());
}

TEST(PreviewDrillDown, AClickOpensTheRowsSubReportOnTheSamePage) {
    // L1_CODE in a group matches PARENT in its accounts, so each of the three groups owns four.
    MemoryPipeline groups("Groups", {"L1_CODE", "L1_NAME"});
    MemoryPipeline accounts("Accounts", {"PARENT", "AC_NAME"});
    for (int g = 0; g < 3; ++g) {
        groups.addRow({g, QStringLiteral("Group %1").arg(g)});
        for (int a = 0; a < 4; ++a) accounts.addRow({g, QStringLiteral("Account %1.%2").arg(g).arg(a)});
    }
    Report report;
    report.bindPipeline(&groups);
    report.bindPipeline(&accounts);
    report.loadFromData(R"(<report version="1" pipeline="Groups">
      <band kind="detail" height="6">
        <dbtext name="GroupName" x="0" y="0" width="60" height="5" field="L1_NAME"/>
        <subreport name="subAccounts" drillDown="GroupName" x="10" y="6" width="100" height="0">
          <report version="1" pipeline="Accounts" masterFields="L1_CODE" detailFields="PARENT">
            <band kind="detail" height="5"><dbtext x="0" y="0" width="60" height="5" field="AC_NAME"/></band>
          </report>
        </subreport>
      </band>
    </report>)");
    ReportPreview preview;
    preview.resize(800, 600);
    preview.setReport(&report);
    preview.show();
    ASSERT_TRUE(preview.generate());
    // A sub-report tied to a drill-down prints nothing until it is opened.
    EXPECT_EQ(preview.rendered().pageText(0), "Group 0\nGroup 1\nGroup 2");
    // Between the rows nothing reacts; on the second group's name the click opens its accounts.
    const DisplayItem *second = nullptr;
    for (const DisplayItem &item : preview.rendered().pages[0].items)
        if (item.text == "Group 1")
            second = &item;
    ASSERT_NE(second, nullptr);
    // The band is 6 high and the name 5, which leaves a gap of 1 between rows; half a unit above
    // the name falls into it.
    EXPECT_TRUE(preview.drillDownAt(0, second->rect.topLeft() - QPointF(0, 0.5)).isEmpty());
    // The item belongs to the rendered pages, which opening the accounts changes, so it is not
    // used after this call.
    preview.toggleDrillDown(preview.drillDownAt(0, second->rect.center()));
    EXPECT_EQ(preview.rendered().pageText(0),
              "Group 0\nGroup 1\nAccount 1.0\nAccount 1.1\nAccount 1.2\nAccount 1.3\nGroup 2");
    // "Expanded" opens them all.
    report.setDrillDownsExpanded(true);
    // The setting belongs to the report and takes effect when it is generated again; three groups
    // of four accounts give 12.
    ASSERT_TRUE(preview.generate());
    EXPECT_EQ(preview.rendered().pageText(0).count("Account "), 12);
}

// A preview made and filled as its tab comes into view, as a report's preview tab is: fitted to the page
// width it shows the page across the view, not at the size the view had before it was laid out.
TEST(PreviewFit, APreviewFilledAsItsTabIsShownFitsThePageWidth) {
    SalesData data;
    Report report;
    data.bind(report);
    report.load(fixturePath("SalesByCategory.rtm"));
    report.previewPageWidth = true;
    QTabWidget tabs;
    tabs.resize(1100, 700);
    tabs.addTab(new QWidget, "Home");
    tabs.show();
    QApplication::processEvents();
    // Makes its preview inside showEvent, at a moment when the layout may not yet have given it
    // its final size.
    struct Page : QWidget {
        Report *report = nullptr;
        ReportPreview *preview = nullptr;
        void showEvent(QShowEvent *e) override {
            QWidget::showEvent(e);
            // A page is shown again each time its tab is chosen; the preview is made only once.
            if (preview)
                return;
            preview = new ReportPreview(this);
            layout()->addWidget(preview);
            preview->setReport(report);
            preview->generate();
        }
    };
    auto *page = new Page;
    page->report = &report;
    // The layout has to exist before the page is shown, since showEvent adds the preview to it.
    new QVBoxLayout(page);
    // addTab hands the page over to the tab widget, and choosing the tab sets off showEvent.
    tabs.setCurrentIndex(tabs.addTab(page, "Preview"));
    // Lets the pending layout work run, after which the fit must follow the real width of the
    // view.
    QApplication::processEvents();
    ASSERT_TRUE(page->preview);
    auto *scroll = page->preview->findChild<QScrollArea *>();
    // The lower bound catches a page still fitted to the small size from before the layout.
    EXPECT_GT(scroll->widget()->width(), scroll->viewport()->width() - 80);
    EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
}
