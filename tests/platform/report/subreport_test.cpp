// Sub-reports of each kind (child, section, drill-down) with master-field links, look-ahead totals,
// the reset scopes of calculations and the cross-tab events.
#include "ReportFixture.h"

#include "platform/data/DataSource.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/ReportRenderer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A form feed stands only between pages, so the text of a one-page report equals that page's text.
// An expected string that spans several rows therefore also demands that those rows share a page.
QString allText(const RenderedReport &r) {
    QStringList pages;
    for (int i = 0; i < int(r.pages.size()); ++i) pages << r.pageText(i);
    return pages.join('\f');
}

// Three vouchers with 2, 0 and 40 lines; the lines are linked to their voucher by VNO.
struct VoucherData {
    MemoryPipeline heads{QStringLiteral("Heads"), {"VNO", "PARTY"}};
    MemoryPipeline lines{QStringLiteral("Lines"), {"VNO", "ACCOUNT", "AMOUNT"}};
    // The lines of 101 and 103 are mixed, so a walk cannot count on finding a voucher's lines side
    // by side. The loop starts at 1 because "Bank 0" is already in, which makes 40 lines of 1.00
    // and a total of 40.00; voucher 101 sums to 0.00.
    VoucherData() {
        heads.addRow({101, "Acme"});
        heads.addRow({102, "Bolt"});
        heads.addRow({103, "Crane"});
        lines.addRow({101, "Cash", 10.0});
        lines.addRow({103, "Bank 0", 1.0});
        lines.addRow({101, "Sales", -10.0});
        for (int i = 1; i < 40; ++i) lines.addRow({103, QStringLiteral("Bank %1").arg(i), 1.0});
    }
    // The report is given the addresses of the members, so the data must still be alive when the
    // report is rendered. The tests declare it before the report for that reason.
    void bind(Report &r) {
        r.bindPipeline(&heads);
        r.bindPipeline(&lines);
    }
};

// Several tests change this text with QByteArray::replace, which does nothing when its search text
// is not found. Changing the spelling, spacing or attribute order here can therefore leave a test
// running on the unedited template; check the replace calls along with it.
const char *kChildTemplate = R"(<report version="1" name="Vouchers" pipeline="Heads">
  <band kind="detail" height="20">
    <dbtext name="Vno" x="0" y="0" width="20" height="5" field="VNO"/>
    <dbtext name="Party" x="25" y="0" width="40" height="5" field="PARTY"/>
    <subreport name="subLines" x="10" y="6" width="150" height="5">
      <report version="1" pipeline="Lines" masterFields="VNO" detailFields="VNO">
        <band kind="detail" height="5">
          <dbtext name="Account" x="0" y="0" width="40" height="5" field="ACCOUNT"/>
          <dbtext name="LineAmount" x="50" y="0" width="20" height="5" field="AMOUNT" format="0.00"/>
        </band>
        <band kind="summary" height="5">
          <calc name="LineTotal" x="50" y="0" width="20" height="5" calc="sum" field="AMOUNT" format="0.00"/>
        </band>
      </report>
    </subreport>
    <label name="EndOfVoucher" x="0" y="12" width="40" height="5">end of voucher</label>
  </band>
</report>)";

FieldDef def(const char *name, FieldType type, int size = 0) {
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    return d;
}

}  // namespace

TEST(SubReports, ChildWalksOnlyTheLinesOfItsMasterRowAndPushesWhatLiesBelow) {
    VoucherData data;
    Report report;
    data.bind(report);
    report.loadFromData(kChildTemplate);
    const RenderedReport r = ReportRenderer::render(report);
    const QString text = allText(r);
    // Voucher 102 has no lines, yet its sub-report still prints the summary with 0.00. The totals
    // start afresh for each voucher.
    EXPECT_TRUE(text.startsWith(
        "101 Acme\nCash 10.00\nSales -10.00\n0.00\nend of voucher\n102 Bolt\n0.00\nend of voucher\n"
        "103 Crane\nBank 0 1.00\n"))
        << text.toStdString();
    // Forty lines of 1.00 give 40.00. Being one unbroken string, this also asks for the last line,
    // its total and the label to be on the same page.
    EXPECT_TRUE(text.contains("Bank 39 1.00\n40.00\nend of voucher")) << text.toStdString();
    EXPECT_EQ(text.count("end of voucher"), 3);
    // The label below the sub-report comes after the last line, never over it.
    for (const DisplayPage &page : r.pages) {
        // A label of -1 marks a page without one, which is then skipped. Otherwise the last label
        // on the page is measured against the lowest line on it, with a small allowance for
        // rounding.
        double lastLine = 0, label = -1;
        for (const DisplayItem &item : page.items) {
            if (item.component == "Account")
                lastLine = std::max(lastLine, item.rect.bottom());
            if (item.component == "EndOfVoucher")
                label = item.rect.top();
        }
        if (label >= 0) {
            EXPECT_GE(label + 1e-6, lastLine);
        }
    }
    // The same link made in code instead of the template.
    Report coded;
    data.bind(coded);
    QByteArray xml(kChildTemplate);
    // The attributes are cut from the template so that the link set on the pipeline below is the
    // only one; the text must come out the same as with the template's link.
    xml.replace(" masterFields=\"VNO\" detailFields=\"VNO\"", "");
    coded.loadFromData(xml);
    data.lines.setMasterLink(&data.heads, {"VNO"}, {"VNO"});
    EXPECT_EQ(allText(ReportRenderer::render(coded)), text);
    data.lines.setMasterLink(nullptr, {}, {});
    EXPECT_FALSE(data.lines.linked());  // the renderer clears the link after each walk
    // A link field the detail pipeline lacks is an error, not an empty sub-report.
    xml = kChildTemplate;
    // The template is copied afresh first, since the earlier edit had removed the attribute that
    // is changed here.
    xml.replace("detailFields=\"VNO\"", "detailFields=\"VOUCHER\"");
    Report broken;
    data.bind(broken);
    broken.loadFromData(xml);
    // Loading stands outside the expectation, so the bad field must get through the load and be
    // reported by the render.
    EXPECT_THROW(ReportRenderer::render(broken), ReportError);
    // The link has to be gone even when the walk ends in an exception, or the pipeline would stay
    // tied to its master for its next user.
    EXPECT_FALSE(data.lines.linked());
}

// The sub-report is designed at y = 6, just under a memo 5 high. Once the memo grows past that,
// the designed position no longer holds and the child has to move down by the growth.
TEST(SubReports, ChildStartsBelowAMemoAboveItThatGrew) {
    MemoryPipeline heads{QStringLiteral("Heads"), {"VNO", "PARTY"}};
    MemoryPipeline lines{QStringLiteral("Lines"), {"VNO", "ACCOUNT", "AMOUNT"}};
    heads.addRow({101, "Acme Trading\r\nNorth Branch\r\nDock 4"});
    lines.addRow({101, "Cash", 10.0});
    QByteArray xml(kChildTemplate);
    xml.replace(
        R"(<dbtext name="Party" x="25" y="0" width="40" height="5" field="PARTY"/>)",
        R"(<dbmemo name="Party" x="25" y="0" width="40" height="5" field="PARTY" wrap="1" stretch="1"/>)");
    Report report;
    report.bindPipeline(&heads);
    report.bindPipeline(&lines);
    report.loadFromData(xml);
    const RenderedReport r = ReportRenderer::render(report);
    // -1 means not found yet, so only the first item of each kind is taken. If no line printed at
    // all, firstLine stays at -1 and the last check fails.
    double party = -1, firstLine = -1;
    for (const DisplayItem &item : r.pages.at(0).items) {
        if (item.component == "Party" && party < 0)
            party = item.rect.bottom();
        if (item.component == "Account" && firstLine < 0)
            firstLine = item.rect.top();
    }
    // The memo must really have grown for the next check to mean anything; at its designed height
    // the sub-report would pass without being moved.
    ASSERT_GT(party, 10);  // three lines of the memo
    EXPECT_GE(firstLine + 1e-6, party);
}

TEST(SubReports, SectionsPrintOnPagesOfTheirOwnWithTheirOwnPageNumbers) {
    VoucherData data;
    Report report;
    data.bind(report);
    // The page is small on purpose: 100 high less margins of 10 leaves 80, and the section's
    // header and footer take 12 of that. The section's header and title read from Heads, which
    // must stay on the current voucher while Lines is walked.
    report.loadFromData(R"(<report version="1" name="Batch" pipeline="Heads">
      <page width="210" height="100" left="10" top="10" right="10" bottom="10"/>
      <band kind="title" height="6"><label x="0" y="0" width="80" height="5">Voucher batch</label></band>
      <band kind="pageheader" height="6"><label x="0" y="0" width="80" height="5">BATCH HEADER</label></band>
      <band kind="detail" height="5">
        <subreport name="Voucher" type="section" resetPageNo="1" x="0" y="0" width="190" height="5">
          <report version="1" pipeline="Lines" masterFields="VNO" detailFields="VNO">
            <band kind="pageheader" height="6">
              <label x="0" y="0" width="40" height="5">VOUCHER</label>
              <dbtext name="HeadNo" x="50" y="0" width="20" height="5" pipeline="Heads" field="VNO"/>
            </band>
            <band kind="title" height="6"><dbtext x="0" y="0" width="60" height="5" pipeline="Heads" field="PARTY"/></band>
            <band kind="detail" height="5"><dbtext x="0" y="0" width="40" height="5" field="ACCOUNT"/></band>
            <band kind="pagefooter" height="6">
              <sysvar x="0" y="0" width="60" height="5" var="pagenodesc"/>
            </band>
          </report>
        </subreport>
      </band>
      <band kind="summary" height="6"><label x="0" y="0" width="80" height="5">end of batch</label></band>
      <band kind="pagefooter" height="6"><sysvar x="0" y="0" width="60" height="5" var="pagenodesc"/></band>
    </report>)");
    const RenderedReport r = ReportRenderer::render(report);
    // The batch's first page holds its title; each voucher follows on pages of its own, numbered from 1;
    // the batch resumes on a new page with its summary.
    const int pages = int(r.pages.size());
    // An assertion that stops the test, because the checks below index pages up to 3 and the last
    // one.
    ASSERT_GE(pages, 6) << allText(r).toStdString();
    // The batch counts only its own pages, the first and the last. The sections between them do
    // not add to its "of 2".
    EXPECT_EQ(r.pageText(0), "BATCH HEADER\nVoucher batch\nPage 1 of 2");
    EXPECT_EQ(r.pageText(1), "VOUCHER 101\nAcme\nCash\nSales\nPage 1 of 1");
    EXPECT_EQ(r.pageText(2), "VOUCHER 102\nBolt\nPage 1 of 1");
    // Four pages are not voucher 103's: the batch's two and one each for vouchers 101 and 102. Its
    // 40 lines take 200 mm against at most 80 a page, hence at least three pages.
    const int last = pages - 1, sectionPages = pages - 4;  // 40 lines at 5 mm need several pages
    EXPECT_GE(sectionPages, 3);
    EXPECT_TRUE(r.pageText(3).startsWith("VOUCHER 103\nCrane\nBank 0\n")) << r.pageText(3).toStdString();
    for (int i = 3; i < last; ++i) {
        EXPECT_TRUE(r.pageText(i).startsWith("VOUCHER 103\n")) << i;
        // The section starts at page index 3, so i - 2 gives its own number: index 3 prints as
        // page 1.
        EXPECT_TRUE(r.pageText(i).endsWith(QStringLiteral("Page %1 of %2").arg(i - 2).arg(sectionPages)))
            << r.pageText(i).toStdString();
        EXPECT_EQ(r.pageText(i).contains("Crane"), i == 3);  // the section's title prints once
    }
    EXPECT_EQ(r.pageText(last), "BATCH HEADER\nend of batch\nPage 2 of 2");
    // No line is lost or printed twice where the section breaks across pages.
    EXPECT_EQ(allText(r).count("Bank "), 40);
}

TEST(SubReports, DrillDownsOpenPerRowAndAllAtOnce) {
    VoucherData data;
    Report report;
    data.bind(report);
    QByteArray xml(kChildTemplate);
    // Naming the Party field makes it the switch for the sub-report. The sub-report starts closed
    // and then prints nothing, not even its summary, while the label below it still prints.
    xml.replace("<subreport name=\"subLines\"", "<subreport name=\"subLines\" drillDown=\"Party\"");
    report.loadFromData(xml);
    RenderedReport r = ReportRenderer::render(report);
    EXPECT_EQ(allText(r), "101 Acme\nend of voucher\n102 Bolt\nend of voucher\n103 Crane\nend of voucher");
    QStringList keys;
    // Only the switch itself carries a key, and the keys are collected in voucher order: 101, 102,
    // 103.
    for (const DisplayItem &item : r.pages[0].items) {
        if (item.component == "Party")
            keys << item.drillDown;
        else
            EXPECT_TRUE(item.drillDown.isEmpty());
    }
    ASSERT_EQ(keys.size(), 3);
    // The three items come from one component, so the keys have to tell the rows apart; otherwise
    // one toggle would open all the vouchers.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 3);
    // The key was taken from an earlier render and still finds its row in the next one, so keys
    // must come out the same from render to render.
    report.toggleDrillDown(keys[0]);
    r = ReportRenderer::render(report);
    EXPECT_EQ(allText(r),
              "101 Acme\nCash 10.00\nSales -10.00\n0.00\nend of voucher\n102 Bolt\nend of voucher\n"
              "103 Crane\nend of voucher");
    // A second toggle closes the first voucher again, so the next step starts with every
    // sub-report closed.
    report.toggleDrillDown(keys[0]);
    report.setDrillDownsExpanded(true);
    EXPECT_EQ(allText(ReportRenderer::render(report)).count("end of voucher"), 3);
    EXPECT_TRUE(allText(ReportRenderer::render(report)).contains("Bank 39 1.00"));
    // With everything expanded a toggle works the other way and makes an exception that is closed.
    // Voucher 103 loses its Bank lines while 101 keeps its own.
    report.toggleDrillDown(keys[2]);  // closes the third only
    EXPECT_FALSE(allText(ReportRenderer::render(report)).contains("Bank 0"));
    EXPECT_TRUE(allText(ReportRenderer::render(report)).contains("Sales -10.00"));
}

// Totals shown above the rows they cover can't be known when their band is reached, so the
// renderer has to look ahead. The test adds calculations to four bands of a loaded report and
// checks each against sums worked out separately.
TEST(Calculations, GroupHeaderAndTitleShowTheirFinalTotals) {
    SalesData data;
    Report report;
    data.bind(report);
    report.load(fixturePath("SalesByCategory.rtm"));
    // No reset scope is set, so it follows from the band: a group header totals its group, the
    // title the whole report, a page footer its page, and a page header what earlier pages added
    // up to.
    auto add = [](ReportBand &band, const char *name, CalcKind kind, const char *field, double x) {
        auto c = std::make_unique<ReportComponent>(ComponentKind::Calc);
        c->name = name;
        c->calcKind = kind;
        c->field = field;
        c->displayFormat = "#,0.00;(#,0.00)";
        c->rect = QRectF(x, 1, 40, 5);
        band.components.push_back(std::move(c));
    };
    add(*report.groups[0]->header, "HeaderTotal", CalcKind::Sum, "AMOUNT", 150);
    add(*report.groups[0]->header, "HeaderCount", CalcKind::Count, "", 110);
    // add() appends, so back() is the count just added; it needs a plain whole-number format
    // instead of the money format.
    report.groups[0]->header->components.back()->displayFormat = "0";
    add(*report.title, "TitleTotal", CalcKind::Sum, "AMOUNT", 0);
    // Page totals in the footer, brought forward in the header.
    add(*report.pageFooter, "PageTotal", CalcKind::Sum, "AMOUNT", 150);
    add(*report.pageHeader, "BroughtForward", CalcKind::Sum, "AMOUNT", 60);
    // The header is made taller to take in the new total, which is moved to 12 and ends at 17.
    report.pageHeader->height = 18;
    report.pageHeader->components.back()->rect.moveTop(12);
    // Rows hidden by the traversal event still count.
    data.sales.onTraversal = [&](ReportPipeline &p) {
        // The handler sets the visibility on every row and not just on the hidden one; otherwise
        // the detail band would stay hidden for the rows that follow.
        report.detail->visible = p.value("CODE").toString() != "P0001";
    };
    const RenderedReport r = ReportRenderer::render(report);
    const QString text = allText(r);
    EXPECT_FALSE(text.contains("P0001 "));
    for (const QString &category : SalesData::kCategories) {
        // Each group header shows the category, its 60 rows and its final total, in the order of
        // their x positions.
        const QString header = QStringLiteral("%1 60 %2").arg(category, money(data.categoryTotal[category]));
        EXPECT_TRUE(text.contains(header)) << header.toStdString();
    }
    for (const DisplayItem &item : r.pages[0].items)
        if (item.component == "TitleTotal") {
            EXPECT_NEAR(item.value.toDouble(), data.grandTotal, 1e-6);
        }
    EXPECT_TRUE(r.pageText(0).contains(money(data.grandTotal)));
    double broughtForward = 0;
    for (int i = 0; i < int(r.pages.size()); ++i) {
        double pageTotal = 0, pageSum = 0, shownForward = 0;
        for (const DisplayItem &item : r.pages[size_t(i)].items) {
            // The band is checked too, so that an item of the same name in another band would not
            // be added to the page's sum.
            if (item.component == "Amount" && item.band == BandKind::Detail)
                pageSum += item.value.toDouble();
            if (item.component == "PageTotal")
                pageTotal = item.value.toDouble();
            if (item.component == "BroughtForward")
                shownForward = item.value.toDouble();
        }
        // Compared before this page's total is added, so the header must show the sum of all
        // earlier pages, which is 0 on the first.
        EXPECT_NEAR(shownForward, broughtForward, 1e-6) << i;
        broughtForward += pageTotal;
        if (i > 0) {  // the first page holds the hidden row
            EXPECT_NEAR(pageTotal, pageSum, 1e-6) << i;
        }
    }
    // The page totals together reach the grand total, the hidden row included, so no row falls
    // between two pages or counts on both.
    EXPECT_NEAR(broughtForward, data.grandTotal, 1e-6);
}

TEST(CrossTabs, CaptionAndCellEventsChangeWhatPrints) {
    // The leading space belongs to the data and reaches the event unchanged, which is why the
    // handler compares with " Taxable".
    MemoryPipeline tax("plSummary", {"tran_abbrev", "Tax", "amount"});
    tax.addRow({"INV", " Taxable", 100.0});
    tax.addRow({"INV", "VAT5", 5.0});
    tax.addRow({"CRN", " Taxable", -20.0});
    Report report;
    report.bindPipeline(&tax);
    report.loadFromData(R"(<report version="1">
      <band kind="summary" height="30">
        <crosstab name="TaxCrossTab" x="0" y="0" width="160" height="20" pipeline="plSummary"
                  rowField="tran_abbrev" columnField="Tax" valueField="amount" calc="sum" format="0"/>
      </band>
    </report>)");
    std::vector<std::pair<int, int>> valueCells;
    // Row 0 holds the column field's caption and row 1 the column captions, with the values from
    // row 2 on; column 0 holds the row captions. The handler tells cells apart by position first
    // and by text after that.
    report.onComponent("TaxCrossTab").crossTabCell = [&](ReportComponent &, CrossTabCell &cell) {
        if (cell.row == 0 && cell.column == 0)
            cell.text.clear();
        else if (cell.row == 1 && cell.column == 0)
            cell.text = "Type";
        else if (cell.row == 1 && cell.text == " Taxable")
            cell.text = "Taxable Sales";
        else if (cell.row == 1 && cell.text == "VAT5")
            cell.text = "VAT 5%";
        // Value cells, totals among them, get their format here in place of the template's "0". It
        // takes effect because the number is turned into text only after the event.
        if (!cell.caption) {
            valueCells.emplace_back(cell.row, cell.column);
            cell.displayFormat = "0.00";
        }
    };
    const QString text = ReportRenderer::render(report).pageText(0);
    // Rows come out sorted, CRN before INV, although INV was added first. CRN has no VAT5 amount
    // and that cell prints nothing rather than 0.00. The totals are 100 - 20 = 80, 5 and 85.
    EXPECT_EQ(text,
              "Tax\nType Taxable Sales VAT 5% Total\nCRN -20.00 -20.00\nINV 100.00 5.00 105.00\n"
              "Total 80.00 5.00 85.00");
    // Guards the layout the handler relies on: no cell in the two caption rows or in the caption
    // column may be reported as a value.
    for (const auto &[row, column] : valueCells) {
        EXPECT_GT(row, 1);
        EXPECT_GT(column, 0);
    }
}

TEST(Templates, TheDesignerLoadsALayoutWhosePipelinesAreNotBound) {
    Report report;
    // The default check needs the pipelines bound. The same report object is then loaded again, so
    // a refused load must leave it usable.
    EXPECT_THROW(report.load(fixturePath("SalesByCategory.rtm")), ReportError);
    report.load(fixturePath("SalesByCategory.rtm"), Report::Check::LayoutOnly);
    EXPECT_EQ(report.pipelineName, "Sales");
    EXPECT_EQ(report.findByName("subRegions").size(), 1u);
    // The new attributes of sub-reports and calculations survive a save.
    VoucherData data;
    Report vouchers;
    data.bind(vouchers);
    QByteArray xml(kChildTemplate);
    xml.replace("<subreport name=\"subLines\"",
                "<subreport name=\"subLines\" drillDown=\"Party\" expanded=\"1\"");
    // The template has a single calculation, so this replace touches LineTotal alone.
    xml.replace("calc=\"sum\"", "calc=\"sum\" reset=\"page\" lookAhead=\"1\"");
    vouchers.loadFromData(xml);
    Report again;
    data.bind(again);
    again.loadFromData(vouchers.toXml());
    EXPECT_EQ(again.toXml(), vouchers.toXml());
    const ReportComponent &sub = *again.findByName("subLines")[0];
    EXPECT_EQ(sub.drillDown, "Party");
    EXPECT_TRUE(sub.expanded);
    EXPECT_EQ(sub.subReport->masterFields, QStringList{"VNO"});
    const ReportComponent &total = *again.findByName("LineTotal")[0];
    EXPECT_EQ(total.reset, CalcReset::Page);
    // The value is optional: a look-ahead that was never set is different from one set to false,
    // and a save has to keep that difference.
    EXPECT_EQ(total.lookAhead, std::optional<bool>(true));
    EXPECT_EQ(again.toXml().count("<page"), 1);  // the sub-report shares its report's page
}

TEST(Footers, AHandlerAskingForThePageCountGetsTheSecondPass) {
    // A document whose layout fits one page shows only the last-page footer; a longer one shows the
    // running footer on every page but the last. The layout shows no page count itself.
    for (int lines : {3, 40}) {
        VoucherData data;
        Report report;
        data.bind(report);
        report.loadFromData(R"(<report version="1" pipeline="Lines">
          <page width="210" height="100" left="10" top="10" right="10" bottom="10"/>
          <band kind="detail" height="5"><dbtext x="0" y="0" width="40" height="5" field="ACCOUNT"/></band>
          <band kind="pagefooter" height="6">
            <region name="FooterRegion" x="0" y="0" width="100" height="5">
              <label x="0" y="0" width="60" height="5">continued overleaf</label>
            </region>
            <region name="FooterRegionLastPage" x="0" y="0" width="100" height="5">
              <label x="0" y="0" width="60" height="5">total and signatures</label>
            </region>
          </band>
        </report>)");
        // The voucher lines are thrown away and replaced by 3 or 40 rows. At 5 mm each they take
        // 15 or 200 mm, while the page leaves 74 mm above its footer.
        data.lines.clear();
        for (int i = 0; i < lines; ++i) data.lines.addRow({101, QStringLiteral("Line %1").arg(i), 1.0});
        int passes = 0;
        // The count starts again when printing begins, and the maximum of the pass numbers seen
        // while rows are walked shows how many passes the render made.
        report.beforePrint = [&](Report &) { passes = 0; };
        data.lines.onTraversal = [&](ReportPipeline &) {
            // The page count is known only once the whole document has been laid out, so asking
            // for it is what calls for another pass. The footer prints after the rows of its page
            // and shows the region that the last row walked had made visible.
            const bool last = report.absolutePageNo() == report.absolutePageCount();
            report.findByName("FooterRegion")[0]->visible = !last;
            report.findByName("FooterRegionLastPage")[0]->visible = last;
            passes = std::max(passes, report.passNo());
        };
        const RenderedReport r = ReportRenderer::render(report);
        EXPECT_EQ(passes, 2) << lines;
        const int pages = int(r.pages.size());
        EXPECT_EQ(pages > 1, lines == 40);
        for (int i = 0; i < pages; ++i) {
            // Both regions lie at the same place, so exactly one may show on each page: the
            // running one on all but the last, the closing one there. With 3 lines the first page
            // is also the last.
            EXPECT_EQ(r.pageText(i).endsWith("continued overleaf"), i + 1 < pages) << lines << " " << i;
            EXPECT_EQ(r.pageText(i).endsWith("total and signatures"), i + 1 == pages) << lines << " " << i;
        }
    }
}

TEST(SubReports, ClientDatasetsLinkedAsMasterAndDetail) {
    // The voucher lines are a detail dataset of the header: the sub-report sees the current voucher's
    // lines without a link of its own.
    DataSet head("cdsTranHeadVchL"), lines("cdsTranDetVchL");
    // TRAN_NO is in both datasets and carries the link between them.
    head.FieldDefs() = {def("TRAN_NO", FieldType::Integer), def("PARTY", FieldType::String, 20)};
    lines.FieldDefs() = {def("TRAN_NO", FieldType::Integer), def("ACCOUNT", FieldType::String, 20)};
    head.CreateDataSet();
    lines.CreateDataSet();
    head.AppendRecord({7, "Acme"});
    head.AppendRecord({8, "Bolt"});
    lines.AppendRecord({7, "Cash"});
    lines.AppendRecord({8, "Bank"});
    lines.AppendRecord({7, "Sales"});
    DataSource headSource(&head);
    // The lines of 7 and 8 were appended in mixed order. The index on the link field together with
    // the master field limits the detail to the lines of the head's current record.
    lines.SetIndexFieldNames("TRAN_NO");
    lines.SetMasterFields("TRAN_NO");
    lines.SetMasterSource(&headSource);
    DataSetPipeline headPipe("Heads", head), linePipe("Lines", lines);
    Report report;
    report.bindPipeline(&headPipe);
    report.bindPipeline(&linePipe);
    QByteArray xml(kChildTemplate);
    // With the template's link removed, the sub-report can only see the right lines because the
    // dataset follows its master as the head pipeline moves.
    xml.replace(" masterFields=\"VNO\" detailFields=\"VNO\"", "");
    xml.replace("field=\"VNO\"", "field=\"TRAN_NO\"");
    // These lines have no amount, so both the line figure and the sum read TRAN_NO: voucher 7 has
    // two lines and totals 7 + 7 = 14.00, voucher 8 has one and totals 8.00.
    xml.replace("field=\"AMOUNT\"", "field=\"TRAN_NO\"");
    report.loadFromData(xml);
    const QString text = allText(ReportRenderer::render(report));
    EXPECT_TRUE(
        text.startsWith("7 Acme\nCash 7.00\nSales 7.00\n14.00\nend of voucher\n8 Bolt\nBank 8.00\n8.00\n"))
        << text.toStdString();
}

TEST(SubReports, ClientDatasetsLinkedByFieldsFollowTheirRowsFromRenderToRender) {
    // The lines in no order of their vouchers, none for 102; the link looks them up, and a change of the
    // lines between two renders is seen by the second.
    DataSet head("Heads"), lines("Lines");
    // Here the datasets have no link of their own; the template's masterFields and detailFields
    // make it, on top of datasets instead of memory pipelines.
    head.FieldDefs() = {def("VNO", FieldType::Integer), def("PARTY", FieldType::String, 20)};
    lines.FieldDefs() = {def("VNO", FieldType::Integer), def("ACCOUNT", FieldType::String, 20),
                         def("AMOUNT", FieldType::Float)};
    head.CreateDataSet();
    lines.CreateDataSet();
    for (const auto &[no, party] : {std::pair{101, "Acme"}, {102, "Bolt"}, {103, "Crane"}})
        head.AppendRecord({no, party});
    lines.AppendRecord({103, "Bank", 4.0});
    lines.AppendRecord({101, "Cash", 1.0});
    lines.AppendRecord({103, "Till", 2.0});
    lines.AppendRecord({101, "Sales", 3.0});
    DataSetPipeline headPipe("Heads", head), linePipe("Lines", lines);
    Report report;
    report.bindPipeline(&headPipe);
    report.bindPipeline(&linePipe);
    report.loadFromData(kChildTemplate);
    // Inside a voucher the lines keep the order of the dataset: Bank comes before Till, for 4.00 +
    // 2.00 = 6.00.
    EXPECT_EQ(allText(ReportRenderer::render(report)).toStdString(),
              "101 Acme\nCash 1.00\nSales 3.00\n4.00\nend of voucher\n102 Bolt\n0.00\nend of voucher\n"
              "103 Crane\nBank 4.00\nTill 2.00\n6.00\nend of voucher");

    // The render has walked the dataset, so the cursor is put back on the first record before the
    // delete, which removes the current one.
    lines.First();
    lines.Delete();  // Bank
    lines.AppendRecord({102, "Stock", 5.0});
    // A new sort order that has nothing to do with the voucher number; the link has to find its
    // rows all the same.
    lines.SetIndexFieldNames("ACCOUNT");
    // The same report and pipelines are rendered again without a reload. Anything remembered from
    // the first walk would still show Bank or miss Stock under 102.
    EXPECT_EQ(
        allText(ReportRenderer::render(report)).toStdString(),
        "101 Acme\nCash 1.00\nSales 3.00\n4.00\nend of voucher\n102 Bolt\nStock 5.00\n5.00\nend of voucher\n"
        "103 Crane\nTill 2.00\n2.00\nend of voucher");
}
