// The bound text editors typed into where their dataset has no row yet (a party's remarks, a new
// master's detail): the first key makes the row and stays in the editor with the rest of what is typed.
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/FieldDefs.h"
#include "platform/ui/DataControls.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

TEST(EditorEntry, TheFirstKeyIntoAnEmptyDatasetStaysWithTheRest) {
    struct Case {
        const char *editor;
        std::function<QWidget *(QWidget *)> make;
        std::function<QString(QWidget *)> shown;
    };
    const Case cases[] = {
        {"memo", [](QWidget *p) { return new DBMemo(p); },
         [](QWidget *w) { return static_cast<QPlainTextEdit *>(w)->toPlainText(); }},
        {"text", [](QWidget *p) { return new DBTextEdit(p); },
         [](QWidget *w) { return static_cast<QLineEdit *>(w)->text(); }},
    };
    for (const Case &c : cases) {
        DataSet ds(QStringLiteral("remarks"));
        ds.AddField(MakeFieldDef(QStringLiteral("REMARKS"), FieldType::String, 200));
        ds.CreateDataSet();
        DataSource source;
        source.SetDataSet(&ds);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QWidget *editor = c.make(&window);
        auto *bound = dynamic_cast<DataEditor *>(editor);
        bound->setDataSource(&source);
        bound->setDataField(QStringLiteral("REMARKS"));
        auto *next = new QLineEdit(&window);
        layout->addWidget(editor);
        layout->addWidget(next);
        window.show();
        QApplication::setActiveWindow(&window);
        editor->setFocus();
        QApplication::processEvents();
        QTest::keyClicks(editor, QStringLiteral("Pays by cheque"));
        EXPECT_EQ(c.shown(editor).toStdString(), "Pays by cheque") << c.editor;
        next->setFocus();  // leaving the editor writes the value
        QApplication::processEvents();
        ASSERT_TRUE(ds.IsEditing()) << c.editor;
        ds.Post();
        EXPECT_EQ(ds.RecordCount(), 1) << c.editor;
        EXPECT_EQ(ds.FieldByName(QStringLiteral("REMARKS")).AsString().toStdString(), "Pays by cheque")
            << c.editor;
    }
}
