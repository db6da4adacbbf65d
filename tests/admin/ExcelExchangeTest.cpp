// The spreadsheet line import and export through the accounts data module's shared table: workbooks
// written here are read back by openpyxl, workbooks openpyxl wrote are read here.
#include "accounts/core/AcDataMdl.h"
#include "admin/ui/ExcelExchangeForm.h"
#include "platform/data/Field.h"
#include "platform/data/FieldDefs.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "tests/support/CompanyDb.h"
#include "tests/support/Openpyxl.h"

#include <QFile>
#include <QJsonDocument>
#include <QPushButton>

#include <memory>

namespace {

using testxl::python;
using testxl::workbook;

// Answers the dialog: opens the file and presses the button named, or Close.
ScopedDialogAnswerer *answer(const QString &path, const char *button, QStringList *seen = nullptr) {
    // The caller owns the returned answerer and has to keep it until the dialog has run. Path and
    // button are captured by copy because the lambda runs after this function has returned; the
    // list behind seen must outlive the answerer.
    return new ScopedDialogAnswerer(QStringLiteral("XLImportExportForm"), [path, button, seen](QDialog &d) {
        auto &f = static_cast<TXLImportExportForm &>(d);
        if (seen)
            *seen << f.windowTitle();
        if (!path.isEmpty()) {
            f.FileName = path;
            f.btnOpen->click();
        }
        QPushButton *b = f.findChild<QPushButton *>(QLatin1String(button));
        // A button that is missing or disabled is passed over, and control falls through to Close
        // below, so the dialog ends either way.
        if (b && b->isEnabled())
            b->click();
        // After an accepted Import the form is hidden with a result other than 0, so Close is not
        // pressed and that result stands. A form still showing, or one with result 0, is closed
        // here.
        if (d.isVisible() || d.result() == 0)
            f.btnClose->click();
        return d.result();
    });
}

class ExcelExchangeTest : public ::testing::Test {
protected:
    // ImportFromExcel and ShowExcelExport are given no table; they reach this fixture's module
    // through the global pointer, so it must be set before either is called. TearDown clears it
    // while dm still exists, since members are destroyed after TearDown.
    void SetUp() override { dmAccounts = &dm; }
    void TearDown() override { dmAccounts = nullptr; }
    DataSet &mem() { return dm.MemTable; }
    TdmAccounts dm;
};

}  // namespace

TEST_F(ExcelExchangeTest, ExportWritesTheTableAsASheetThatOpenpyxlReads) {
    mem().FieldDefs() = {
        MakeFieldDef("AC_CODE", FieldType::String, 8), MakeFieldDef("ACNAME", FieldType::String, 100),
        MakeFieldDef("FC_AMOUNT", FieldType::Float), MakeFieldDef("REF", FieldType::String, 10)};
    mem().CreateDataSet();
    // The apostrophe in front of 0123 is the special case of this row: the sheet is expected to
    // hold " 0123 ", with a space in place of the apostrophe and another at the end.
    mem().AppendRecord({QStringLiteral("11010001"), QStringLiteral("LAND"), 250.5, QStringLiteral("'0123")});
    // The null ACNAME must become an empty cell, which openpyxl gives as None and JSON as null,
    // not as an empty string.
    mem().AppendRecord({QStringLiteral("12020001"), QVariant(), 10.0, QStringLiteral("R7")});
    const QString path = testdb::tempPath(QStringLiteral(".xlsx"));
    ScopedDialogAnswerer save(QStringLiteral("XLImportExportForm"), [&path](QDialog &d) {
        auto &f = static_cast<TXLImportExportForm &>(d);
        EXPECT_EQ(f.windowTitle(), "JV 12");
        // isVisibleTo asks whether the button would show if the form did, so the check does not
        // depend on the form being on screen.
        EXPECT_FALSE(f.btnOpen->isVisibleTo(&f));
        EXPECT_FALSE(f.btnImport->isVisibleTo(&f));
        EXPECT_TRUE(f.btnSave->isVisibleTo(&f));
        f.FileName = path;
        f.btnSave->click();
        f.btnClose->click();
        return f.result();
    });
    EXPECT_FALSE(ShowExcelExport(QStringLiteral("JV 12")));  // the export view closes with Close
    // The export also closes the shared table, so a caller that wants the rows afterwards has to
    // fill it again.
    EXPECT_FALSE(mem().Active());
    const QJsonDocument rows = QJsonDocument::fromJson(
        python(QStringLiteral("ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                              "print(json.dumps([[c.value for c in r] for r in ws.iter_rows()]))\n"),
               path));
    EXPECT_EQ(rows, QJsonDocument::fromJson(R"([["AC_CODE","ACNAME","FC_AMOUNT","REF"],
                                                 ["11010001","LAND",250.5," 0123 "],
                                                 ["12020001",null,10,"R7"]])"));
}

// Fields typed from the cells under each heading; an unnamed column is not read.
TEST_F(ExcelExchangeTest, ImportMakesTheTableFromTheSheetOpenpyxlWrote) {
    const QString path =
        workbook(QStringLiteral("[['CODE', 'QTY', 'PRICE', 'NOTE', None, 'LATER', 'MIXED'],"
                                " ['A1', 5, 2.5, 'first', 'not read', None, 1],"
                                " ['B2', 7, 3, None, 'not read', 12, 'N/A']]"));
    QStringList titles;
    // The answerer must be in place before ImportFromExcel, because the dialog is opened and
    // answered inside that call.
    std::unique_ptr<ScopedDialogAnswerer> a(answer(path, "btnImport", &titles));
    ASSERT_TRUE(ImportFromExcel());
    EXPECT_EQ(titles, QStringList{QStringLiteral("Import from Excel")});
    // Seven columns give six fields in sheet order: the column headed None is dropped along with
    // its cells. This is an ASSERT because the lookups by name below need these fields.
    ASSERT_EQ(mem().FieldNames(), (QStringList{"CODE", "QTY", "PRICE", "NOTE", "LATER", "MIXED"}));
    // QTY holds 5 and 7 and becomes Integer; PRICE holds 2.5 and 3, and the one fraction makes it
    // Float. MIXED holds 1 and 'N/A' and becomes String. LATER is String too, although its one
    // filled cell is the number 12, below an empty one.
    const struct {
        const char *field;
        FieldType type;
    } types[] = {{"CODE", FieldType::String}, {"QTY", FieldType::Integer},  {"PRICE", FieldType::Float},
                 {"NOTE", FieldType::String}, {"LATER", FieldType::String}, {"MIXED", FieldType::String}};
    for (const auto &t : types)
        EXPECT_EQ(mem().FieldByName(QLatin1String(t.field)).DataType(), t.type) << t.field;
    ASSERT_EQ(mem().RecordCount(), 2);
    mem().First();
    EXPECT_EQ(mem().FieldByName(QStringLiteral("QTY")).AsInteger(), 5);
    EXPECT_DOUBLE_EQ(mem().FieldByName(QStringLiteral("PRICE")).AsFloat(), 2.5);
    EXPECT_TRUE(mem().FieldByName(QStringLiteral("LATER")).IsNull());
    mem().Last();
    EXPECT_DOUBLE_EQ(mem().FieldByName(QStringLiteral("PRICE")).AsFloat(), 3.0);
    EXPECT_TRUE(mem().FieldByName(QStringLiteral("NOTE")).IsNull());
    // The number 12 in a String field reads as "12", without a decimal part.
    EXPECT_EQ(mem().FieldByName(QStringLiteral("LATER")).AsString(), "12");
    EXPECT_EQ(mem().FieldByName(QStringLiteral("MIXED")).AsString(), "N/A");
}

TEST_F(ExcelExchangeTest, AHeaderOnlySheetGivesAnEmptyTableAndCloseLeavesTheTableAsItWas) {
    {
        // The block destroys this answerer before the next one for the same form is made.
        std::unique_ptr<ScopedDialogAnswerer> a(
            answer(workbook(QStringLiteral("[['A', 'B']]")), "btnImport"));
        ASSERT_TRUE(ImportFromExcel());
        EXPECT_EQ(mem().FieldNames(), (QStringList{"A", "B"}));
        EXPECT_EQ(mem().RecordCount(), 0);
    }
    // This row marks the table: if opening the next workbook or pressing Close touched the table,
    // the row count of 1 or the fields A and B would change.
    mem().AppendRecord({QStringLiteral("kept"), QVariant()});
    {
        std::unique_ptr<ScopedDialogAnswerer> a(answer(workbook(QStringLiteral("[['X'], [1]]")), "btnClose"));
        EXPECT_FALSE(ImportFromExcel());
    }
    EXPECT_EQ(mem().FieldNames(), (QStringList{"A", "B"}));
    EXPECT_EQ(mem().RecordCount(), 1);

    // a file that is no workbook: told, and Import stays disabled
    const QString notABook = testdb::tempPath(QStringLiteral(".xlsx"));
    {
        // The inner scope closes the file, so its text is on disk before the dialog opens it.
        QFile f(notABook);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("plain text");
    }
    ScopedMessageAnswerer messages;
    // Starts as true so that a dialog that never ran fails the check below instead of passing it.
    bool importEnabled = true;
    ScopedDialogAnswerer open(QStringLiteral("XLImportExportForm"), [&](QDialog &d) {
        auto &f = static_cast<TXLImportExportForm &>(d);
        f.FileName = notABook;
        f.btnOpen->click();
        importEnabled = f.btnImport->isEnabled();
        f.btnClose->click();
        return f.result();
    });
    EXPECT_FALSE(ImportFromExcel());
    EXPECT_FALSE(importEnabled);
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().first().type, mtError);
}

TEST_F(ExcelExchangeTest, ImportIntoTheStructureOfADataSetFillsItsFieldsOrRefusesAForeignColumn) {
    DataSet source;
    source.FieldDefs() = {MakeFieldDef("PRODCODE", FieldType::String, 20),
                          MakeFieldDef("QTY", FieldType::Float)};
    source.CreateDataSet();
    // A row in source shows that its structure alone is taken: the table ends with the two rows of
    // the sheet and P1 is not among them.
    source.AppendRecord({QStringLiteral("P1"), 1.0});
    {
        std::unique_ptr<ScopedDialogAnswerer> a(
            answer(workbook(QStringLiteral("[['QTY', 'PRODCODE'], [4, 1001], [2.5, 'P-2']]")), "btnImport"));
        ASSERT_TRUE(ImportExcelIntoDataSet(source));
    }
    // The sheet has QTY first, but the fields keep the order of source, so cells are matched to
    // fields by heading and not by position. The numeric cell 1001 arrives in the String field as
    // "1001".
    ASSERT_EQ(mem().FieldNames(), (QStringList{"PRODCODE", "QTY"}));
    ASSERT_EQ(mem().RecordCount(), 2);
    mem().First();
    EXPECT_EQ(mem().FieldByName(QStringLiteral("PRODCODE")).AsString(), "1001");
    EXPECT_DOUBLE_EQ(mem().FieldByName(QStringLiteral("QTY")).AsFloat(), 4.0);

    // Made after the successful import, so the single message counted below belongs to the
    // refusal.
    ScopedMessageAnswerer messages;
    {
        std::unique_ptr<ScopedDialogAnswerer> a(
            answer(workbook(QStringLiteral("[['PRODCODE', 'COLOUR'], ['P3', 'red']]")), "btnImport"));
        EXPECT_FALSE(ImportExcelIntoDataSet(source));
    }
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains(QLatin1String("COLOUR")));
    // A refused import does not bring back the earlier contents: the fields of source are there,
    // but the two rows of the first import are gone.
    EXPECT_EQ(mem().FieldNames(), (QStringList{"PRODCODE", "QTY"}));
    EXPECT_EQ(mem().RecordCount(), 0);
}
