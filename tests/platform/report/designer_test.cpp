// The layout designer on a copy of the sales fixture: editing through the property editor, adding and
// deleting components and groups, the preview with the fixture's data, saving and the close question.
#include "ReportFixture.h"

#include "platform/report/ui/ReportDesigner.h"
#include "platform/report/ui/ReportPreview.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Works on a copy of the template because the tests save over it. SetUp binds the data but loads
// nothing: reading the file is left to openTemplate, which is part of what is tested.
class DesignerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::make_unique<QTemporaryDir>(testTempRoot() + "/designer-XXXXXX");
        path = dir->filePath("SalesByCategory.rtm");
        ASSERT_TRUE(QFile::copy(fixturePath("SalesByCategory.rtm"), path));
        data.bind(report);
    }
    // Gives empty bytes when the file cannot be opened. Tests compare the contents before and
    // after to tell whether a save touched the file.
    QByteArray fileBytes() {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::unique_ptr<QTemporaryDir> dir;
    QString path;
    SalesData data;
    Report report;
};

}  // namespace

TEST_F(DesignerTest, EditsShowInThePreviewAndSaveToTheTemplate) {
    // The designer edits this very report, not a copy, so the test can check edits through either
    // of them.
    ReportDesigner designer(report);
    ASSERT_TRUE(designer.openTemplate(path));
    // Opening a template already fills the preview; no refresh is needed for the first one.
    EXPECT_TRUE(designer.previewError().isEmpty()) << designer.previewError().toStdString();
    EXPECT_GT(designer.preview()->pageCount(), 3);
    EXPECT_FALSE(designer.isModified());

    // The total of a category: another format, a wider place, bold off.
    ASSERT_TRUE(designer.selectComponent("CategoryTotal"));
    EXPECT_EQ(designer.propertyValue("format").toString(), "#,0.00;(#,0.00)");
    EXPECT_TRUE(designer.propertyNames().contains("calc"));
    EXPECT_TRUE(designer.setPropertyValue("format", "#,0.000"));
    EXPECT_TRUE(designer.setPropertyValue("x", 140));
    EXPECT_TRUE(designer.setPropertyValue("width", 50));
    // The width of 50 set just before must survive this; it is checked again after the save.
    EXPECT_FALSE(designer.setPropertyValue("width", -3));        // refused, nothing changes
    EXPECT_FALSE(designer.setPropertyValue("symbology", "qr"));  // not a property of a calculation
    EXPECT_TRUE(designer.isModified());
    // The property editor's widgets write through the same path.
    auto *bold = designer.findChild<QCheckBox *>("prop_bold");
    ASSERT_NE(bold, nullptr);
    // The widgets are found by object name, "prop_" plus the property's name. The change is then
    // looked up in the report itself, which shows that it went past the editor.
    bold->setChecked(false);
    EXPECT_FALSE(report.findByName("CategoryTotal")[0]->font.bold);

    // A new label in the title, a deleted column, a second group on the description's first letter.
    ASSERT_TRUE(designer.selectBand("title"));
    // The component goes into the selected band and becomes the selection, so the property calls
    // that follow apply to it without another select.
    ReportComponent *label = designer.addComponent(ComponentKind::Label);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->name, "Label1");
    EXPECT_EQ(designer.selectedComponent(), label);
    EXPECT_TRUE(designer.setPropertyValue("text", "Printed by the designer"));
    EXPECT_TRUE(designer.setPropertyValue("x", 120));
    ASSERT_TRUE(designer.selectComponent("Code"));
    EXPECT_TRUE(designer.deleteSelected());
    ASSERT_TRUE(designer.selectBand("detail"));
    // The new group takes CATEGORY and becomes the selection, so groupName below renames this
    // group and not the template's own. It stands second in the list, which is why the reloaded
    // report is checked at index 1.
    ReportGroup *group = designer.addGroup("CATEGORY");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(report.groups.size(), 2u);
    EXPECT_EQ(designer.selectedGroup(), group);
    EXPECT_TRUE(designer.setPropertyValue("groupName", "grpAgain"));

    // Brings the preview up to date with all the edits before its text is read.
    designer.refreshPreview();
    ASSERT_TRUE(designer.previewError().isEmpty()) << designer.previewError().toStdString();
    const RenderedReport &shown = designer.preview()->rendered();
    EXPECT_TRUE(shown.pageText(0).contains("Printed by the designer"));
    // P0001 is the code of the second row, which the first page would show if the deleted column
    // were still printed.
    EXPECT_FALSE(shown.pageText(0).contains("P0001"));
    QString all;
    // The pages are joined because the total may fall on any of them. For Beverages it is
    // 6,722.500, where the old format would give 6,722.50.
    for (int i = 0; i < int(shown.pages.size()); ++i) all += shown.pageText(i) + '\n';
    EXPECT_TRUE(all.contains(QLocale(QLocale::English).toString(data.categoryTotal["Beverages"], 'f', 3)));

    ASSERT_TRUE(designer.save());
    EXPECT_FALSE(designer.isModified());
    EXPECT_TRUE(QDir(dir->path()).entryList(QDir::Files) ==
                QStringList{"SalesByCategory.rtm"});  // no temporary left
    // A fresh report sees only what reached the file, so these checks cannot pass on values left
    // in memory.
    Report again;
    data.bind(again);
    again.load(path);
    EXPECT_EQ(again.findByName("CategoryTotal")[0]->displayFormat, "#,0.000");
    EXPECT_DOUBLE_EQ(again.findByName("CategoryTotal")[0]->rect.width(), 50);
    EXPECT_EQ(again.findByName("Label1")[0]->text, "Printed by the designer");
    EXPECT_TRUE(again.findByName("Code").empty());
    EXPECT_EQ(again.groups[1]->name, "grpAgain");
}

TEST_F(DesignerTest, EveryKindCanBeAddedAndTheLayoutStillLoads) {
    ReportDesigner designer(report);
    ASSERT_TRUE(designer.openTemplate(path));
    ASSERT_TRUE(designer.selectBand("SummaryBand"));
    for (ComponentKind kind :
         {ComponentKind::Label, ComponentKind::DBText, ComponentKind::Memo, ComponentKind::DBMemo,
          ComponentKind::RichText, ComponentKind::Calc, ComponentKind::SystemVariable, ComponentKind::Image,
          ComponentKind::Line, ComponentKind::Shape, ComponentKind::Region, ComponentKind::SubReport,
          ComponentKind::Barcode}) {
        // Selected again on each round because a new component takes the selection. After the
        // region was added, the next component would otherwise go inside it.
        ASSERT_TRUE(designer.selectBand("SummaryBand"));
        ASSERT_NE(designer.addComponent(kind), nullptr) << int(kind);
        // Each property a component offers must have its editor widget, found by name.
        for (const QString &p : designer.propertyNames())
            EXPECT_TRUE(designer.findChild<QWidget *>("prop_" + p)) << p.toStdString();
    }
    // A label inside the new region, and the sub-report's own report in the tree.
    ASSERT_TRUE(designer.selectComponent("Region1"));
    ReportComponent *inner = designer.addComponent(ComponentKind::Label);
    ASSERT_NE(inner, nullptr);
    const QString innerName = inner->name;
    // The loop already used Label1, and names are unique across the whole report, also inside a
    // region.
    EXPECT_EQ(innerName, "Label2");
    EXPECT_EQ(report.findByName("Region1")[0]->children.size(), 1u);
    ASSERT_TRUE(designer.selectComponent("Subreport1"));
    // Adding a sub-report also creates the report it holds.
    EXPECT_NE(report.findByName("Subreport1")[0]->subReport, nullptr);
    designer.refreshPreview();
    EXPECT_TRUE(designer.previewError().isEmpty()) << designer.previewError().toStdString();
    ASSERT_TRUE(designer.save());
    Report again;
    data.bind(again);
    again.load(path);
    EXPECT_EQ(again.findByName("Subreport1").size(), 1u);
    ASSERT_EQ(again.findByName(innerName).size(), 1u);  // the region's label
    EXPECT_EQ(again.findByName("Region1")[0]->children.size(), 1u);
    // A sum without its field would not read back: not written, and said so.
    ASSERT_TRUE(designer.selectComponent("Calc1"));
    // The property is accepted although the calculation has no field yet; the combination is only
    // refused when saving.
    ASSERT_TRUE(designer.setPropertyValue("calc", "sum"));
    // Takes the place of the message box and records what it would have said, so nothing waits for
    // a user.
    ScopedMessageAnswerer answers;
    // Taken after the good save above, so the comparison shows that the failed save left that
    // version of the file in place.
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_FALSE(designer.save());
    ASSERT_EQ(answers.messages().size(), 1);
    EXPECT_TRUE(answers.messages()[0].text.contains("the calculation Calc1 has no field"));
    EXPECT_EQ(fileBytes(), before);
    // The edits still count as unsaved, so they can be corrected and saved again.
    EXPECT_TRUE(designer.isModified());
}

TEST_F(DesignerTest, MissingDamagedAndUnboundTemplates) {
    ScopedMessageAnswerer answers;
    {
        // Missing: said so, an empty layout that saves under the name.
        Report empty;
        ReportDesigner designer(empty);
        const QString missing = dir->filePath("New Voucher.rtm");
        // A missing file is not a failure: the user is told, and the call still returns true with
        // an empty layout.
        ASSERT_TRUE(designer.openTemplate(missing));
        ASSERT_EQ(answers.messages().size(), 1);
        EXPECT_TRUE(answers.messages()[0].text.contains("does not exist"));
        // Even the empty layout has a detail band to add to.
        ASSERT_TRUE(designer.selectBand("detail"));
        ASSERT_NE(designer.addComponent(ComponentKind::Label), nullptr);
        ASSERT_TRUE(designer.save());
        Report loaded;
        loaded.load(missing);
        EXPECT_EQ(loaded.findByName("Label1").size(), 1u);
    }
    answers.clear();
    {
        // Damaged: refused with the reader's message.
        const QString broken = dir->filePath("Broken.rtm");
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The text stops in the middle of a tag, so it is not well-formed XML.
        f.write("<report version=\"1\"><band kind=\"detail\"");
        f.close();
        Report r;
        ReportDesigner designer(r);
        EXPECT_FALSE(designer.openTemplate(broken));
        ASSERT_EQ(answers.messages().size(), 1);
        EXPECT_TRUE(answers.messages()[0].text.contains("is damaged"));
    }
    answers.clear();
    {
        // Pipelines not bound: the layout opens, the preview names what is missing.
        Report unbound;
        ReportDesigner designer(unbound);
        ASSERT_TRUE(designer.openTemplate(path));
        // Missing data is reported by the preview alone, without a message box, and the layout
        // tree is still filled.
        EXPECT_TRUE(answers.messages().isEmpty());
        EXPECT_TRUE(designer.previewError().contains("Sales, which is not available"))
            << designer.previewError().toStdString();
        EXPECT_GT(designer.tree()->topLevelItem(0)->childCount(), 5);
    }
}

TEST_F(DesignerTest, ClosingWithChangesAsks) {
    const QByteArray original = fileBytes();
    struct Case {
        int answer;
        bool closed;
        bool saved;
    };
    // Cancel keeps the window open and the file as it was, No closes without saving, and Yes saves
    // and closes.
    for (const Case &c :
         std::vector<Case>{{mrCancel, false, false}, {mrNo, true, false}, {mrYes, true, true}}) {
        // The Yes round rewrites the file, so each round starts from a fresh copy. The old one is
        // removed first because QFile::copy does not overwrite.
        ASSERT_TRUE(QFile::remove(path) && QFile::copy(fixturePath("SalesByCategory.rtm"), path));
        Report r;
        data.bind(r);
        ReportDesigner designer(r);
        ASSERT_TRUE(designer.openTemplate(path));
        ASSERT_TRUE(designer.selectComponent("Heading"));
        ASSERT_TRUE(designer.setPropertyValue("text", "Changed"));
        // The window has to be visible first, or the check that Cancel leaves it open would fail.
        designer.show();
        ScopedMessageAnswerer answers({c.answer});
        designer.reject();
        ASSERT_EQ(answers.messages().size(), 1);
        EXPECT_TRUE(answers.messages()[0].text.startsWith("Save the changes to the report template"));
        EXPECT_EQ(!designer.isVisible(), c.closed) << c.answer;
        // The bytes differ from the original only if the changed heading was written.
        EXPECT_EQ(fileBytes() != original, c.saved) << c.answer;
    }
    // Modal through ExecModal: an answerer stands in for the user.
    Report r;
    data.bind(r);
    // Runs in place of the modal dialog, and its return value becomes the dialog's result.
    ScopedDialogAnswerer dialog("ReportDesigner", [](QDialog &d) {
        auto &designer = static_cast<ReportDesigner &>(d);
        EXPECT_TRUE(designer.selectComponent("Heading"));
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(DesignReportTemplate(r, path), int(QDialog::Accepted));
    // Without this count the test would not show that the answerer ran exactly once.
    EXPECT_EQ(dialog.count(), 1);
}
