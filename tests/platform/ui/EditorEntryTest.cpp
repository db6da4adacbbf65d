// The bound text editors typed into where their dataset has no row yet (a party's remarks, a new
// master's detail): the first key makes the row and stays in the editor with the rest of what is typed.
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/FieldDefs.h"
#include "platform/ui/DataControls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

namespace {

// A window with the editor bound to field of source and a field after it to leave the editor for.
struct EntryWindow {
    EntryWindow(const std::function<QWidget *(QWidget *)> &make, DataSource &source, const QString &field) {
        auto *layout = new QVBoxLayout(&window);
        editor = make(&window);
        auto *bound = dynamic_cast<DataEditor *>(editor);
        bound->setDataSource(&source);
        bound->setDataField(field);
        next = new QLineEdit(&window);
        layout->addWidget(editor);
        layout->addWidget(next);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    QWidget window;
    QWidget *editor = nullptr;
    QLineEdit *next = nullptr;
};

}  // namespace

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
        EntryWindow w(c.make, source, QStringLiteral("REMARKS"));
        QWidget *editor = w.editor;
        editor->setFocus();
        QApplication::processEvents();
        QTest::keyClicks(editor, QStringLiteral("Pays by cheque"));
        EXPECT_EQ(c.shown(editor).toStdString(), "Pays by cheque") << c.editor;
        w.next->setFocus();  // leaving the editor writes the value
        QApplication::processEvents();
        ASSERT_TRUE(ds.IsEditing()) << c.editor;
        ds.Post();
        EXPECT_EQ(ds.RecordCount(), 1) << c.editor;
        EXPECT_EQ(ds.FieldByName(QStringLiteral("REMARKS")).AsString().toStdString(), "Pays by cheque")
            << c.editor;
    }
}

// A look-up box bound while its list is still closed (a pay screen's employees, opened for the month
// after the screen is made) offers the list's rows once it opens, and again when it opens on other rows.
TEST(EditorEntry, ALookupOffersTheRowsOfAListOpenedAfterIt) {
    DataSet list(QStringLiteral("employees"));
    list.AddField(MakeFieldDef(QStringLiteral("AC_CODE"), FieldType::String, 8));
    list.AddField(MakeFieldDef(QStringLiteral("EMPNAME"), FieldType::String, 100));
    DataSet rows(QStringLiteral("additions"));
    rows.AddField(MakeFieldDef(QStringLiteral("AC_CODE"), FieldType::String, 8));
    rows.CreateDataSet();
    DataSource source;
    source.SetDataSet(&rows);
    EntryWindow w(
        [&list](QWidget *parent) {
            auto *box = new DBLookupCombo(parent);
            box->setListSource(&list, QStringLiteral("AC_CODE"), QStringLiteral("EMPNAME"));
            return box;
        },
        source, QStringLiteral("AC_CODE"));
    auto *employee = static_cast<DBLookupCombo *>(w.editor);
    const auto pick = [&](const QString &typed) {
        rows.Append();
        QApplication::setActiveWindow(&w.window);  // as the window system gives it back after the rows' popup
        employee->setFocus();
        QApplication::processEvents();
        QTest::keyClicks(employee->lineEdit(), typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        w.next->setFocus();
        QApplication::processEvents();
        rows.Post();
        return rows.FieldByName(QStringLiteral("AC_CODE")).AsString().toStdString();
    };
    list.CreateDataSet();
    for (const auto &[code, name] :
         {std::pair{"1205J001", "JOHN SMITH"}, std::pair{"1205M001", "MARY JONES"}}) {
        list.Append();
        list.FieldByName(QStringLiteral("AC_CODE")).SetAsString(QLatin1String(code));
        list.FieldByName(QStringLiteral("EMPNAME")).SetAsString(QLatin1String(name));
        list.Post();
    }
    EXPECT_EQ(pick(QStringLiteral("john")), "1205J001");
    EXPECT_EQ(pick(QStringLiteral("mary")), "1205M001");
    // Another month: one more employee has joined.
    list.Append();
    list.FieldByName(QStringLiteral("AC_CODE")).SetAsString(QStringLiteral("1205A001"));
    list.FieldByName(QStringLiteral("EMPNAME")).SetAsString(QStringLiteral("ALI HASAN"));
    list.Post();
    EXPECT_EQ(pick(QStringLiteral("ali")), "1205A001");
}

// An editor bound to a field worked out from the others (a calculated date, a looked-up name) shows it
// as a read-only box does: keys typed into it change nothing, and the record being entered still posts
// (the typing was taken, then every post failed with "Field '...' cannot be modified").
TEST(EditorEntry, AnEditorOfACalculatedFieldTakesNoTyping) {
    struct Case {
        const char *editor;
        std::function<QWidget *(QWidget *)> make;
        QString keys;
    };
    const Case cases[] = {
        {"date", [](QWidget *p) { return new DBDateEdit(p); }, QStringLiteral("15042026")},
        {"text", [](QWidget *p) { return new DBTextEdit(p); }, QStringLiteral("Rent")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.editor);
        DataSet ds(QStringLiteral("template"));
        ds.AddField(MakeFieldDef(QStringLiteral("LASTPOSTEDON"), FieldType::Date));
        ds.AddCalcField(QStringLiteral("NEXTPOSTING"), FieldType::Date);
        ds.OnCalcFields = [](DataSet &d) {
            const QDate last = d.FieldByName(QStringLiteral("LASTPOSTEDON")).AsDate();
            d.FieldByName(QStringLiteral("NEXTPOSTING"))
                .SetValue(last.isValid() ? QVariant(last.addMonths(1)) : QVariant());
        };
        ds.CreateDataSet();
        ds.Append();
        ds.FieldByName(QStringLiteral("LASTPOSTEDON")).SetAsDate(QDate(2026, 2, 28));
        DataSource source;
        source.SetDataSet(&ds);
        EntryWindow w(c.make, source, QStringLiteral("NEXTPOSTING"));
        auto *bound = dynamic_cast<DataEditor *>(w.editor);
        EXPECT_TRUE(bound->readOnlyState());
        w.editor->setFocus();
        QApplication::processEvents();
        QTest::keyClicks(w.editor, c.keys);
        QTest::keyClick(w.editor, Qt::Key_Return);
        w.next->setFocus();
        QApplication::processEvents();
        EXPECT_NO_THROW(ds.Post());
        EXPECT_EQ(ds.FieldByName(QStringLiteral("NEXTPOSTING")).AsDate(), QDate(2026, 3, 28));
    }
}

// A look-up box showing its entry and reached by a click or by the keyboard takes a code typed there in
// place of the shown one (it was appended to it: "USDEUR").
TEST(EditorEntry, ACodeTypedIntoALookupReplacesTheShownOne) {
    DataSet list(QStringLiteral("currencies"));
    list.AddField(MakeFieldDef(QStringLiteral("CURRENCY_CODE"), FieldType::String, 3));
    list.CreateDataSet();
    for (const char *code : {"USD", "EUR"}) list.AppendRecord({QLatin1String(code)});
    DataSet rows(QStringLiteral("vouchers"));
    rows.AddField(MakeFieldDef(QStringLiteral("CURRENCY_CODE"), FieldType::String, 3));
    rows.CreateDataSet();
    DataSource source;
    source.SetDataSet(&rows);
    EntryWindow w(
        [&list](QWidget *parent) {
            auto *box = new DBLookupCombo(parent);
            box->setListSource(&list, QStringLiteral("CURRENCY_CODE"), QStringLiteral("CURRENCY_CODE"));
            return box;
        },
        source, QStringLiteral("CURRENCY_CODE"));
    auto *currency = static_cast<DBLookupCombo *>(w.editor);
    for (const bool byClick : {true, false}) {
        SCOPED_TRACE(byClick ? "click" : "Shift+Tab");
        rows.Append();
        rows.FieldByName(QStringLiteral("CURRENCY_CODE")).SetAsString(QStringLiteral("USD"));
        rows.Post();
        ASSERT_EQ(currency->lineEdit()->text(), QStringLiteral("USD"));
        QApplication::setActiveWindow(&w.window);
        w.next->setFocus();
        QApplication::processEvents();
        if (byClick)
            QTest::mouseClick(currency->lineEdit(), Qt::LeftButton, {},
                              currency->lineEdit()->rect().center());
        else
            QTest::keyClick(w.next, Qt::Key_Tab, Qt::ShiftModifier);
        QApplication::processEvents();
        ASSERT_TRUE(currency->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("EUR"));
        EXPECT_EQ(currency->lineEdit()->text(), QStringLiteral("EUR"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::setActiveWindow(&w.window);  // as the window system gives it back after the rows' popup
        w.next->setFocus();
        QApplication::processEvents();
        if (rows.IsEditing())
            rows.Post();
        EXPECT_EQ(rows.FieldByName(QStringLiteral("CURRENCY_CODE")).AsString(), QStringLiteral("EUR"));
    }
}

// A text wider than its box (a party's name in a folded header) reads from its start while the box has no
// focus, whether it was loaded, left after typing, or moved to from row to row.
TEST(EditorEntry, AWideTextReadsFromItsStartOutOfFocus) {
    DataSet ds(QStringLiteral("parties"));
    ds.AddField(MakeFieldDef(QStringLiteral("AC_NAME"), FieldType::String, 60));
    ds.CreateDataSet();
    for (const char *name :
         {"ALPHA TRADING AND CONTRACTING COMPANY", "BETA GENERAL SUPPLIES ESTABLISHMENT"}) {
        ds.Append();
        ds.FieldByName(QStringLiteral("AC_NAME")).SetAsString(QLatin1String(name));
        ds.Post();
    }
    DataSource source;
    source.SetDataSet(&ds);
    EntryWindow w([](QWidget *p) { return new DBTextEdit(p); }, source, QStringLiteral("AC_NAME"));
    auto *editor = static_cast<QLineEdit *>(w.editor);
    editor->setFixedWidth(60);
    w.next->setFocus();
    ds.First();
    QApplication::processEvents();
    EXPECT_EQ(editor->cursorPosition(), 0);
    ds.Next();
    QApplication::processEvents();
    EXPECT_EQ(editor->text().toStdString(), "BETA GENERAL SUPPLIES ESTABLISHMENT");
    EXPECT_EQ(editor->cursorPosition(), 0);
    editor->setFocus();
    QApplication::processEvents();
    editor->end(false);
    QTest::keyClicks(editor, QStringLiteral(" WLL"));
    w.next->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(editor->text().toStdString(), "BETA GENERAL SUPPLIES ESTABLISHMENT WLL");
    EXPECT_EQ(editor->cursorPosition(), 0);
}
