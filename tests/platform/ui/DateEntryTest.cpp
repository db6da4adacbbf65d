// The date editors typed into digit by digit, as a bookkeeper types a date: the bound editor of a
// dataset row (empty or holding a date) and the plain one of the report dialogs keep what was typed.
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/FieldDefs.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/UiErrors.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

void typeKeys(const QString &keys) {
    for (const QChar c : keys) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

// A dataset of one date field D, shown by a bound editor in window's layout.
DBDateEdit *boundDateEditor(DataSet &ds, DataSource &source, QWidget &window) {
    FieldDef def;
    def.name = QStringLiteral("D");
    def.type = FieldType::Date;
    ds.AddField(def);
    ds.CreateDataSet();
    source.SetDataSet(&ds);
    auto *edit = new DBDateEdit(&window);
    edit->setDataSource(&source);
    edit->setDataField(QStringLiteral("D"));
    window.layout()->addWidget(edit);
    return edit;
}

// The bound editor of a date D and a plain field after it, in a shown window; the messages said.
struct DateForm : ::testing::Test {
    DataSet ds{QStringLiteral("dates")};
    DataSource source;
    QWidget window;
    QVBoxLayout *layout = new QVBoxLayout(&window);
    DBDateEdit *edit = boundDateEditor(ds, source, window);
    QLineEdit *next = new QLineEdit(&window);
    QStringList messages;

    void SetUp() override {
        layout->addWidget(next);
        window.show();
        QApplication::setActiveWindow(&window);
        setUiErrorReporter([this](const QString &m) { messages << m; });
    }
    void TearDown() override { setUiErrorReporter(nullptr); }
};

}  // namespace

TEST_F(DateForm, DigitsTypedIntoTheBoundEditorAreTheDate) {
    struct Case {
        QVariant before;  // the row's date when the typing starts (none: empty)
        QString keys;
        QDate expected;
    };
    const Case cases[] = {{QVariant(), QStringLiteral("04122026"), QDate(2026, 12, 4)},
                          {QVariant(), QStringLiteral("4/12/2026"), QDate(2026, 12, 4)},
                          {QDate(2026, 12, 18), QStringLiteral("04122026"), QDate(2026, 12, 4)},
                          {QDate(2026, 12, 18), QStringLiteral("01012026"), QDate(2026, 1, 1)}};
    for (const Case &c : cases) {
        ds.Append();
        if (c.before.isValid())
            ds.FieldByName(QStringLiteral("D")).SetAsDate(c.before.toDate());
        ds.Post();
        edit->setFocus();
        QApplication::processEvents();
        edit->findChild<QLineEdit *>()->selectAll();  // as a click and Ctrl+A, or Tab, leave it
        typeKeys(c.keys);
        next->setFocus();  // leaving the editor writes the date
        QApplication::processEvents();
        if (ds.IsEditing())
            ds.Post();
        EXPECT_EQ(ds.FieldByName(QStringLiteral("D")).AsDate(), c.expected) << c.keys.toStdString();
        EXPECT_EQ(edit->value(), c.expected) << c.keys.toStdString();
    }
}

// An editor that keeps the focus while its screen turns read-only, shows the saved row and opens it for
// entry again (Save, then Edit, by their keys) takes the digits typed: they were refused one by one, typed
// before a first section that was already full.
TEST(DateEntry, AnEditorThatKeptTheFocusTakesTheDigitsTypedAfterEdit) {
    DataSet ds(QStringLiteral("dates"));
    DataSource source;
    QWidget window;
    window.setLayout(new QVBoxLayout);
    DBDateEdit *edit = boundDateEditor(ds, source, window);
    window.show();
    QApplication::setActiveWindow(&window);
    ds.Append();
    edit->setFocus();
    QApplication::processEvents();
    typeKeys(QStringLiteral("10032026"));
    ds.Post();  // saved: the screen turns read-only and shows the stored row
    edit->setReadOnlyState(true);
    edit->reload();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    edit->setReadOnlyState(false);  // Edit
    typeKeys(QStringLiteral("02042026"));
    edit->commit();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("D")).AsDate(), QDate(2026, 4, 2));
}

// The plain date editors of the report dialogs and the sign-in, and a dated bound one, reached by Tab
// (their whole text selected) or by Shift+Tab: the digits typed are the date.
TEST(DateEntry, DigitsTypedOverTheSelectedTextAreTheDate) {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QLineEdit(&window);
    auto *plain = new QDateEdit(QDate(2026, 12, 1), &window);
    plain->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    auto *after = new QLineEdit(&window);
    layout->addWidget(before);
    layout->addWidget(plain);
    layout->addWidget(after);
    window.show();
    QApplication::setActiveWindow(&window);
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), plain);
    plain->findChild<QLineEdit *>()->selectAll();
    typeKeys(QStringLiteral("19122026"));
    EXPECT_EQ(plain->date(), QDate(2026, 12, 19));
    plain->findChild<QLineEdit *>()->selectAll();
    typeKeys(QStringLiteral("01012027"));
    EXPECT_EQ(plain->date(), QDate(2027, 1, 1));
    // reached back with Shift+Tab, the digits are the date too (not the year's)
    after->setFocus();
    QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), plain);
    typeKeys(QStringLiteral("18122026"));
    EXPECT_EQ(plain->date(), QDate(2026, 12, 18));
}

// One Tab leaves a date editor and one Shift+Tab goes back past it, as with any field: a bound editor
// without a date or with one, and the plain editor of the report dialogs (whose own Tab would walk the
// day, the month and the year first).
TEST(DateEntry, OneTabPassesADateEditor) {
    DataSet ds(QStringLiteral("dates"));
    FieldDef def;
    def.name = QStringLiteral("D");
    def.type = FieldType::Date;
    ds.AddField(def);
    ds.CreateDataSet();
    DataSource source;
    source.SetDataSet(&ds);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QLineEdit(&window);
    auto *edit = new DBDateEdit(&window);
    edit->setDataSource(&source);
    edit->setDataField(QStringLiteral("D"));
    auto *plain = new QDateEdit(QDate(2026, 12, 1), &window);
    plain->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    auto *after = new QLineEdit(&window);
    for (QWidget *w : {static_cast<QWidget *>(before), static_cast<QWidget *>(edit),
                       static_cast<QWidget *>(plain), static_cast<QWidget *>(after)})
        layout->addWidget(w);
    window.show();
    QApplication::setActiveWindow(&window);
    const auto press = [](int key) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                        key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    };
    for (const QVariant &date : {QVariant(), QVariant(QDate(2026, 12, 18))}) {
        ds.Append();
        if (date.isValid())
            ds.FieldByName(QStringLiteral("D")).SetAsDate(date.toDate());
        ds.Post();
        const std::string what = date.isValid() ? "dated" : "blank";
        before->setFocus();
        QWidget *const walk[] = {edit, plain, after};
        for (QWidget *expected : walk) {
            press(Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), expected) << what;
        }
        // from the middle of a date being typed, too
        press(Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), plain) << what;
        plain->setCurrentSection(QDateTimeEdit::MonthSection);
        press(Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), edit) << what;
        press(Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), before) << what;
        EXPECT_EQ(edit->value(), date.toDate()) << what;  // passing changed nothing
        EXPECT_EQ(plain->date(), QDate(2026, 12, 1)) << what;
    }
}

// A date typed as one text over a date shown, as a bookkeeper types it: a separator ends the part being
// typed (after a full day it skipped the month), a month and year left open stay the shown date's, and
// a text that no date is (a word, a month and year without a day, a day past its month) is refused with a
// message, the date shown kept. The message box takes the keys typed after it.
TEST_F(DateForm, ADateTypedAsOneTextIsThatDateOrRefused) {
    const QDate before(2025, 1, 10);
    const struct {
        const char *keys;
        QDate expected;
        const char *refused;  // the text the message names; null: none
    } cases[] = {
        {"15/3/2026", QDate(2026, 3, 15), nullptr},
        {"5.3.26", QDate(2026, 3, 5), nullptr},
        {"1532026", QDate(2026, 3, 15), nullptr},
        {"7", QDate(2025, 1, 7), nullptr},
        {"28-2", QDate(2025, 2, 28), nullptr},
        {"March 2026", before, "M"},
        {"12/2026", before, "12/20"},
        {"31/4/2026", before, "31/4/20"},
        {"15/3/202", before, "15/3/202"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        messages.clear();
        ds.Append();
        ds.FieldByName(QStringLiteral("D")).SetAsDate(before);
        ds.Post();
        edit->setFocus();
        QApplication::processEvents();
        for (const char *k = c.keys; *k && messages.isEmpty(); ++k) QTest::keyClick(edit, *k);
        next->setFocus();
        QApplication::processEvents();
        if (ds.IsEditing())
            ds.Post();
        EXPECT_EQ(ds.FieldByName(QStringLiteral("D")).AsDate(), c.expected);
        EXPECT_EQ(edit->value(), c.expected);
        if (c.refused) {
            ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
            EXPECT_EQ(messages.first(),
                      QStringLiteral("'%1' is not a date: type the day, month and year, as 15/03/2026.")
                          .arg(QLatin1String(c.refused)));
        } else {
            EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        }
    }
}

// A date the field refuses is said once as the keyboard leaves, and the editor shows the field's date
// again, the one a save then keeps.
TEST_F(DateForm, ADateTheFieldRefusesIsSaidAndTheFieldsDateShown) {
    ds.FieldByName(QStringLiteral("D")).OnValidate = [](Field &f) {
        if (f.AsDate().year() != 2026)
            throw DataSetError(QStringLiteral("Date is outside the active financial year."));
    };
    const QDate before(2026, 12, 20);
    ds.Append();
    ds.FieldByName(QStringLiteral("D")).SetAsDate(before);
    ds.Post();
    ds.Edit();
    edit->setFocus();
    QApplication::processEvents();
    typeKeys(QStringLiteral("15032027"));
    next->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Date is outside the active financial year.")});
    EXPECT_EQ(edit->value(), before);
    ds.Post();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("D")).AsDate(), before);
}
