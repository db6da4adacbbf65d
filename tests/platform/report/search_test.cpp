// Search fields: the rows they keep by operator and value kind, their faults, the template form and the
// search dialog before printing.
#include "ReportFixture.h"

#include "platform/data/DataSource.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/ReportDevices.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportSearch.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"

#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The component names Doc and Total matter: printed() picks items out of a render by them. The
// pipeline attribute has to match the name of the pipeline the tests bind.
const char *kMovesTemplate = R"(<report version="1" name="Moves" pipeline="Moves">
  <band kind="detail" height="5"><dbtext name="Doc" x="0" y="0" width="20" height="5" field="DOC"/></band>
  <band kind="summary" height="5"><calc name="Total" x="30" y="0" width="30" height="5" calc="sum" field="AMOUNT" format="0.00"/></band>
</report>)";

// The rows sit on the edges that the cases probe: an amount of exactly 100, the last day of March
// beside the first of April, a party in lower case, a null party and a negative amount. All five
// amounts add up to 485.50, so a row wrongly kept or dropped shows in the total too.
struct Moves {
    MemoryPipeline pipe{QStringLiteral("Moves"), {"DOC", "DATE", "AMOUNT", "PARTY"}};
    Moves() {
        pipe.addRow({"D1", QDate(2024, 3, 1), 40.0, "Acme Trading"});
        pipe.addRow({"D2", QDate(2024, 3, 5), 100.0, "Bolt and Nut"});
        pipe.addRow({"D3", QDate(2024, 3, 31), 150.5, "acorn stores"});
        pipe.addRow({"D4", QDate(2024, 4, 1), 200.0, QVariant()});
        pipe.addRow({"D5", QDate(2024, 4, 2), -5.0, "Crane"});
    }
};

// The documents a render prints, and its total.
QString printed(Report &report) {
    const RenderedReport r = ReportRenderer::render(report);
    QStringList docs;
    // Items are taken in layout order, so the documents come first and the summary's total last.
    // When no row is kept the summary still prints and the result is just "0.00".
    for (const DisplayPage &page : r.pages)
        for (const DisplayItem &item : page.items)
            if (item.component == "Doc" || item.component == "Total")
                docs << item.text;
    return docs.join(' ');
}

// Values are given as text whatever the kind of the field; turning them into a number or a date is
// left to the search itself. The caption and the mandatory flag keep their defaults, and tests
// that need them set them afterwards.
ReportSearchField criterion(const char *field, SearchOperator op, const char *value,
                            const char *value2 = "") {
    ReportSearchField f;
    f.field = field;
    f.op = op;
    f.value = value;
    f.value2 = value2;
    return f;
}

}  // namespace

TEST(SearchFields, KeepTheRowsTheirValuesSelect) {
    Moves data;
    Report report;
    report.bindPipeline(&data.pipe);
    report.loadFromData(kMovesTemplate);
    // Formatted with the default locale, so the case holds on a machine with other regional
    // settings. The case before it uses the ISO form, so between them they check that both
    // spellings of a date are understood.
    const QString shortDate = QLocale().toString(QDate(2024, 3, 5), QLocale::ShortFormat);
    struct Case {
        std::vector<ReportSearchField> fields;
        QString expected;
    };
    // Greater leaves out the bound itself: 100 is dropped, and 150.50 + 200 gives 350.50. Between
    // takes in both ends, so 40 and 100 stay. Text is compared without regard to case: "AC" finds
    // Acme and acorn. Several fields must all hold: "a" keeps D1 and D3, below 100 keeps D1 and
    // D5, which leaves D1.
    const std::vector<Case> cases = {
        {{}, "D1 D2 D3 D4 D5 485.50"},
        {{criterion("AMOUNT", SearchOperator::Greater, "100")}, "D3 D4 350.50"},
        {{criterion("AMOUNT", SearchOperator::Between, "40", "100")}, "D1 D2 140.00"},
        {{criterion("AMOUNT", SearchOperator::Between, "", "0")}, "D5 -5.00"},  // an open lower end
        {{criterion("DATE", SearchOperator::LessOrEqual, "2024-03-31")}, "D1 D2 D3 290.50"},
        {{criterion("DATE", SearchOperator::Equal, shortDate.toUtf8().constData())}, "D2 100.00"},
        {{criterion("PARTY", SearchOperator::BeginsWith, "AC")}, "D1 D3 190.50"},
        {{criterion("PARTY", SearchOperator::Contains, "and")}, "D2 100.00"},
        {{criterion("PARTY", SearchOperator::NotEqual, "crane")}, "D1 D2 D3 290.50"},  // a null party never
        {{criterion("PARTY", SearchOperator::Equal, "  ")}, "D1 D2 D3 D4 D5 485.50"},  // blank: no criterion
        {{criterion("PARTY", SearchOperator::BeginsWith, "a"),
          criterion("AMOUNT", SearchOperator::Less, "100")},
         "D1 40.00"},
        {{criterion("AMOUNT", SearchOperator::Greater, "1000")}, "0.00"},
    };
    for (const Case &c : cases) {
        // The same report is rendered for each case without loading the template again, so the
        // fields are read at render time and no criterion of an earlier case may linger.
        report.searchFields = c.fields;
        EXPECT_EQ(printed(report), c.expected) << c.expected.toStdString();
    }
    // The filters go with the render: the pipeline walks all its rows again afterwards.
    int rows = 0;
    for (data.pipe.traverseFirst(); !data.pipe.eof(); data.pipe.traverseNext()) ++rows;
    EXPECT_EQ(rows, 5);
}

TEST(SearchFields, FaultsAreClearErrors) {
    Moves data;
    Report report;
    report.bindPipeline(&data.pipe);
    report.loadFromData(kMovesTemplate);
    struct Case {
        ReportSearchField field;
        const char *message;
    };
    // An empty value normally means no criterion; the mandatory flag turns it into an error
    // instead.
    ReportSearchField mandatory = criterion("PARTY", SearchOperator::Equal, "");
    mandatory.caption = "Party";
    mandatory.mandatory = true;
    ReportSearchField amount = criterion("AMOUNT", SearchOperator::Less, "ten");
    amount.caption = "Amount";
    // The message names the caption where there is one and the field name otherwise, as the DATE
    // case shows. "31/31/2024" fails as a date whichever part is read as the month.
    const std::vector<Case> cases = {
        {mandatory, "Enter a value for Party."},
        {amount, "Amount: \"ten\" is not a number."},
        {criterion("DATE", SearchOperator::Greater, "31/31/2024"), "DATE: \"31/31/2024\" is not a date."},
        {criterion("NOTE", SearchOperator::Equal, "x"), "The data pipeline Moves has no field NOTE"},
    };
    for (const Case &c : cases) {
        report.searchFields = {c.field};
        try {
            ReportRenderer::render(report);
            // Reached only when the render did not throw, so a fault that passes silently fails
            // the test.
            ADD_FAILURE() << c.message << ": no error";
        } catch (const ReportError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }

    // A dataset's declared field types let the check catch a wrong value before anything is laid out.
    DataSet ds("cdsMoves");
    FieldDef amountDef;
    amountDef.name = "AMOUNT";
    amountDef.type = FieldType::Float;
    ds.FieldDefs() = {amountDef};
    // The dataset has no rows, so the error below can only come from the declared Float type and
    // not from comparing a row's value.
    ds.CreateDataSet();
    DataSetPipeline pipe("Moves", ds);
    Report typed;
    typed.bindPipeline(&pipe);
    // No template is loaded here, so the main pipeline has to be named by hand.
    typed.pipelineName = "Moves";
    typed.searchFields = {amount};
    // reportSearchError hands the message back instead of throwing, in the same words as the
    // render's error above.
    EXPECT_EQ(reportSearchError(typed), "Amount: \"ten\" is not a number.");
}

TEST(SearchFields, TemplatesCarryThemInTheMainReportOnly) {
    Moves data;
    Report report;
    report.bindPipeline(&data.pipe);
    report.loadFromData(R"(<report version="1" pipeline="Moves">
      <search field="PARTY" caption="Party" operator="beginswith" mandatory="1"/>
      <search pipeline="Moves" field="AMOUNT" operator="between" value="10" value2="20"/>
      <band kind="detail" height="5"><dbtext x="0" y="0" width="20" height="5" field="DOC"/></band>
    </report>)");
    ASSERT_EQ(report.searchFields.size(), 2u);
    EXPECT_EQ(report.searchFields[0].op, SearchOperator::BeginsWith);
    EXPECT_TRUE(report.searchFields[0].mandatory);
    EXPECT_EQ(report.searchFields[1].value2, "20");
    Report again;
    again.bindPipeline(&data.pipe);
    again.loadFromData(report.toXml());
    // The two saved forms are compared with each other and not with the literal above, whose
    // spacing and attribute order a save need not keep.
    EXPECT_EQ(again.toXml(), report.toXml());

    const char *inSubReport = R"(<report version="1"><band kind="summary" height="10">
      <subreport name="sub" x="0" y="0" width="100" height="10"><report version="1" pipeline="Moves">
        <search field="DOC"/>
      </report></subreport></band></report>)";
    try {
        Report r;
        r.bindPipeline(&data.pipe);
        r.loadFromData(inSubReport, "Sub.rtm");
        ADD_FAILURE() << "no error";
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.message().contains("search fields belong to the main report"))
            << e.message().toStdString();
    }
}

TEST(SearchFields, TheDialogAsksBeforePrinting) {
    Moves data;
    Report report;
    report.bindPipeline(&data.pipe);
    report.loadFromData(kMovesTemplate);
    ReportSearchField party = criterion("PARTY", SearchOperator::BeginsWith, "");
    party.caption = "Party";
    party.mandatory = true;
    // With both ends empty this range selects nothing out; it becomes a criterion only once the
    // dialog fills it in.
    report.searchFields = {party, criterion("AMOUNT", SearchOperator::Between, "", "")};
    const QTemporaryDir dir(testTempRoot() + "/search-XXXXXX");
    // Printing to a text file makes the outcome checkable: the file is missing if nothing was
    // printed. The temporary directory goes with its object, so the file must be read inside this
    // test.
    report.deviceType = ReportDevice::Text;
    report.textFileName = dir.filePath("moves.txt");
    report.showSearchDialog = true;

    {
        // An empty mandatory value is refused and the dialog stays; then the user cancels: nothing prints.
        ScopedMessageAnswerer messages;
        ScopedDialogAnswerer cancel("ReportSearchDialog", [](QDialog &d) {
            // The refusal is raised while the click is being handled, and the message answerer
            // above takes it. Only after that can the result be checked and the still open dialog
            // be cancelled.
            d.findChild<QPushButton *>("btnOk")->click();
            EXPECT_FALSE(d.result() == QDialog::Accepted);
            d.findChild<QPushButton *>("btnCancel")->click();
            return d.result();
        });
        EXPECT_FALSE(printReport(report));
        ASSERT_EQ(messages.messages().size(), 1);
        EXPECT_EQ(messages.messages()[0].text, "Enter a value for Party.");
        EXPECT_FALSE(QFile::exists(report.textFileName));
    }
    {
        ScopedDialogAnswerer fill("ReportSearchDialog", [](QDialog &d) {
            // The edit names end in the index of the search field: edtValue0 belongs to PARTY,
            // while edtValue1 and edtValue2_1 are the lower and upper ends of the AMOUNT range.
            d.findChild<QLineEdit *>("edtValue0")->setText("a");
            d.findChild<QLineEdit *>("edtValue1")->setText("0");
            d.findChild<QLineEdit *>("edtValue2_1")->setText("100");
            d.findChild<QPushButton *>("btnOk")->click();
            return d.result();
        });
        EXPECT_TRUE(printReport(report));
        EXPECT_EQ(fill.count(), 1);
    }
    // What was typed is written back into the report's own fields, so it stays in force for later
    // renders.
    EXPECT_EQ(report.searchFields[0].value, "a");
    EXPECT_EQ(report.searchFields[1].value2, "100");
    QFile file(report.textFileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // "a" keeps D1 and D3, and the range 0 to 100 then drops D3 with its 150.50, leaving a total
    // of 40.00.
    EXPECT_TRUE(text.contains("D1") && !text.contains("D3") && text.contains("40.00")) << text.toStdString();

    // Without the dialog the values as they stand apply.
    report.showSearchDialog = false;
    // The range 0 to 100 from the dialog still applies, so D2 is kept with an amount right on the
    // upper end.
    report.searchFields[0].value = "b";
    EXPECT_EQ(printed(report), "D2 100.00");
}
