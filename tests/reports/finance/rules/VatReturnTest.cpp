// The VAT return workbook: templates kept in the database, a template made by openpyxl filled from the VAT
// summary, read back by openpyxl and recalculated by LibreOffice; the row insertion that moves formulas.

#include "tests/reports/finance/rules/TaxLedger.h"
#include "tests/support/CompanyDb.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/office/XlsxTemplate.h"
#include "platform/sys/Questions.h"
#include "reports/finance/rules/TaxReportData.h"
#include "reports/finance/rules/VatReturnData.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace taxfx;

namespace {

QString python(const QString &script, const QStringList &args = {}) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

// A return template: a cover sheet with the period cell, and sheets Box0 .. Box<n-1>, each with a heading,
// two formatted empty rows and a total row of columns G to I under them; the cover
// carries formulas on box 3's total.
void makeTemplate(const QString &path, int sheets) {
    const QString out = python(
        QStringLiteral("import sys, openpyxl\n"
                       "from openpyxl.styles import Font, Border, Side\n"
                       "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Cover'\n"
                       "ws['A4'] = 'Period'\n"
                       "thin = Side(style='thin')\n"
                       "for i in range(1, int(sys.argv[2])):\n"
                       "    s = wb.create_sheet('Box%d' % i)\n"
                       "    s['A1'] = 'Voucher'; s['G1'] = 'Amount'; s['H1'] = 'Tax'; s['I1'] = 'Total'\n"
                       "    for r in (2, 3):\n"
                       "        for c in 'ABCDEFGHI':\n"
                       "            s[c + str(r)].border = Border(bottom=thin)\n"
                       "    s['F4'] = 'Total'; s['F4'].font = Font(bold=True)\n"
                       "    for c in 'GHI':\n"
                       "        s[c + '4'] = '=SUM(%s2:%s3)' % (c, c)\n"
                       "        s[c + '4'].number_format = '#,##0.000'\n"
                       "wb['Cover']['B6'] = '=Box3!G4'\n"
                       "wb['Cover']['B7'] = '=Box3!G4*2'\n"
                       "wb.save(sys.argv[1])\n"),
        {path, QString::number(sheets)});
    ASSERT_TRUE(QFile::exists(path)) << out.toStdString();
}

// Cells of a sheet as openpyxl reads them (formulas as text, or their results with dataOnly).
QString cells(const QString &path, const QString &sheet, bool dataOnly) {
    return python(
        QStringLiteral("import sys, openpyxl\n"
                       "ws = openpyxl.load_workbook(sys.argv[1], data_only=sys.argv[3] == '1')[sys.argv[2]]\n"
                       "for row in ws.iter_rows():\n"
                       "    for c in row:\n"
                       "        if c.value is not None:\n"
                       "            print('%s=%s|%s' % (c.coordinate, c.value, c.number_format))\n"),
        {path, sheet, dataOnly ? QStringLiteral("1") : QStringLiteral("0")});
}

// LibreOffice opens the workbook and saves it again: the results it calculated are stored in the copy.
QString recalculated(const QString &path) {
    const QString dir = testdb::tempPath(QStringLiteral("_lo"));
    QDir().mkpath(dir);
    QProcess p;
    p.start(QStringLiteral("soffice"),
            {QStringLiteral("--headless"), QStringLiteral("--norestore"),
             QStringLiteral("-env:UserInstallation=file://") + dir + QStringLiteral("/profile"),
             QStringLiteral("--convert-to"), QStringLiteral("xlsx"), QStringLiteral("--outdir"), dir, path});
    p.waitForFinished(180000);
    return dir + QLatin1Char('/') + QFileInfo(path).fileName();
}

}  // namespace

class VatReturnTest : public CompanyDbTest {
protected:
    void SetUp() override {
        CompanyDbTest::SetUp();
        DbTransaction tr(db);
        WriteTaxLedger(tr);
        tr.commit();
    }
};

TEST_F(VatReturnTest, TemplatesAreKeptByNameAndReplacedOnlyWhenAsked) {
    const QString dir = testdb::tempPath(QStringLiteral("_tpl"));
    QDir().mkpath(dir);
    const QString a = dir + QStringLiteral("/Return.xlsx"), b = dir + QStringLiteral("/Other.xlsx");
    makeTemplate(a, 3);
    makeTemplate(b, 2);
    EXPECT_EQ(AddXlTemplate(db, a), 1);  // the first template of an empty table gets key 1
    EXPECT_EQ(AddXlTemplate(db, b), 2);
    const QByteArray stored = ReadXlTemplate(db, 1);
    QFile f(a);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored, f.readAll());
    f.close();
    // The same name again: No keeps the stored file, Yes replaces only the file.
    makeTemplate(a, 5);
    {
        ScopedMessageAnswerer answers({mrNo});
        EXPECT_EQ(AddXlTemplate(db, a), 1);
        EXPECT_EQ(
            answers.texts(),
            QStringList{QStringLiteral("This Excel template already exists!  Do you want to replace?")});
    }
    EXPECT_EQ(ReadXlTemplate(db, 1), stored);
    {
        ScopedMessageAnswerer answers({mrYes});
        EXPECT_EQ(AddXlTemplate(db, a), 1);
    }
    EXPECT_EQ(XlsxTemplate(ReadXlTemplate(db, 1), QStringLiteral("Return")).sheetCount(), 5);
    EXPECT_EQ(LoadXlTemplates(db).size(), 2);
    {
        ScopedMessageAnswerer answers({mrNo});
        EXPECT_FALSE(DeleteXlTemplate(db, 2));
    }
    {
        ScopedMessageAnswerer answers({mrYes});
        EXPECT_TRUE(DeleteXlTemplate(db, 2));
        EXPECT_EQ(answers.texts(),
                  QStringList{QStringLiteral("Are you sure you want to delete this template?")});
    }
    ASSERT_EQ(LoadXlTemplates(db).size(), 1);
    EXPECT_EQ(LoadXlTemplates(db).first().name, QStringLiteral("Return"));
}

TEST_F(VatReturnTest, FilledWorkbookHoldsTheSummaryAndRecalculatesToItsTotals) {
    const QString dir = testdb::tempPath(QStringLiteral("_vat"));
    QDir().mkpath(dir);
    const QString tpl = dir + QStringLiteral("/VAT Return.xlsx");
    makeTemplate(tpl, 15);
    const int id = AddXlTemplate(db, tpl);
    DataSet rows;
    {
        DbTransaction tr(db);
        BuildVatSummary(tr, kFrom, kTo, false, rows);
    }
    XlsxTemplate book(ReadXlTemplate(db, id), QStringLiteral("VAT Return"));
    VatReturnFill fill;
    fill.vatColumns = ReadsVatSummaryColumns(rows);  // whatever the edition: the rows are a VAT summary
    EXPECT_TRUE(fill.vatColumns);
    fill.period = QStringLiteral("01/02/2026 - 28/02/2026");
    fill.companyVatRegNo = QStringLiteral("VAT-123");
    FillVatReturn(book, rows, fill);
    EXPECT_FALSE(rows.Filtered());
    const QString filled = dir + QStringLiteral("/filled.xlsx");
    book.save(filled);

    // Box 3: the three sales-side VAT rows (two invoices and the credit note) with the summary's figures;
    // the third row was inserted, so the total row moved down to row 6 and sums rows 2 to 5.
    double amounts = 0, taxes = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const int c = rows.FieldByName(QStringLiteral("tran_code")).AsInteger();
        if ((c == 1 || c == 11 || c == 21) &&
            rows.FieldByName(QStringLiteral("tax_code")).AsString() == QLatin1String("VAT")) {
            amounts += rows.FieldByName(QStringLiteral("amount")).AsFloat();
            taxes += rows.FieldByName(QStringLiteral("debit")).AsFloat() +
                     rows.FieldByName(QStringLiteral("credit")).AsFloat();
        }
    }
    EXPECT_DOUBLE_EQ(amounts, 1700);
    EXPECT_DOUBLE_EQ(taxes, 170);
    const QString box3 = cells(filled, QStringLiteral("Box3"), false);
    for (const char *cell : {"A2=1|", "C2=VAT-123|", "D2=CUSTOMER A|", "E2=27AAAAA0001|", "G2=1000|",
                             "H2=100|", "I2=1100|", "A3=2|", "D3=CUSTOMER B|", "G3=500|", "A4=1|", "G4=200|",
                             "H4=20|", "F6=Total|", "G6==SUM(G2:G5)|#,##0.000", "H6==SUM(H2:H5)"})
        EXPECT_TRUE(box3.contains(QLatin1String(cell))) << cell << "\n" << box3.toStdString();
    EXPECT_TRUE(box3.contains(QLatin1String("B2=2026-02-03 00:00:00|"))) << box3.toStdString();
    // The period on the cover, the formula on the cover that points at box 3's total followed it.
    const QString cover = cells(filled, QStringLiteral("Cover"), false);
    EXPECT_TRUE(cover.contains(QLatin1String("B4=01/02/2026 - 28/02/2026|"))) << cover.toStdString();
    EXPECT_TRUE(cover.contains(QLatin1String("B6==Box3!G6|"))) << cover.toStdString();
    EXPECT_TRUE(cover.contains(QLatin1String("B7==Box3!G6*2|"))) << cover.toStdString();
    // Box 4 the zero-rated invoice, box 7 the purchase side (purchase, debit note, journal, payment),
    // box 10 nothing (every purchase-side row carries a listed code): its total row stays where it was.
    EXPECT_TRUE(cells(filled, QStringLiteral("Box4"), false).contains(QLatin1String("G2=400|")));
    const QString box7 = cells(filled, QStringLiteral("Box7"), false);
    EXPECT_TRUE(box7.contains(QLatin1String("G7==SUM(G2:G6)"))) << box7.toStdString();
    EXPECT_TRUE(cells(filled, QStringLiteral("Box10"), false).contains(QLatin1String("G4==SUM(G2:G3)")));

    // LibreOffice works the totals out to the summary's figures.
    const QString calc = recalculated(filled);
    ASSERT_TRUE(QFile::exists(calc)) << calc.toStdString();
    const QString values = cells(calc, QStringLiteral("Box3"), true);
    EXPECT_TRUE(values.contains(QLatin1String("G6=1700|"))) << values.toStdString();
    EXPECT_TRUE(values.contains(QLatin1String("H6=170|"))) << values.toStdString();
    EXPECT_TRUE(values.contains(QLatin1String("I6=1870|"))) << values.toStdString();
    const QString coverValues = cells(calc, QStringLiteral("Cover"), true);
    EXPECT_TRUE(coverValues.contains(QLatin1String("B6=1700|"))) << coverValues.toStdString();
    EXPECT_TRUE(coverValues.contains(QLatin1String("B7=3400|"))) << coverValues.toStdString();
    const QString purchases = cells(calc, QStringLiteral("Box7"), true);
    EXPECT_TRUE(purchases.contains(QLatin1String("H7=130|")))
        << purchases.toStdString();  // 70 + 10 + 30 + 20

    // A second Refresh on the same workbook writes the same rows into the same places.
    FillVatReturn(book, rows, fill);
    const QString again = dir + QStringLiteral("/again.xlsx");
    book.save(again);
    const QString box3again = cells(again, QStringLiteral("Box3"), false);
    EXPECT_TRUE(box3again.contains(QLatin1String("G4=200|")));
    EXPECT_TRUE(box3again.contains(QLatin1String("G6==SUM(G2:G5)")));
}

TEST_F(VatReturnTest, BoxesBeyondTheTemplatesSheetsAreSkipped) {
    const QString dir = testdb::tempPath(QStringLiteral("_vat11"));
    QDir().mkpath(dir);
    const QString tpl = dir + QStringLiteral("/Short.xlsx");
    makeTemplate(tpl, 11);
    DataSet rows;
    {
        DbTransaction tr(db);
        BuildVatSummary(tr, kFrom, kTo, false, rows);
    }
    XlsxTemplate book = XlsxTemplate::fromFile(tpl);
    VatReturnFill fill;
    EXPECT_EQ(FillVatReturnSheet(book, rows, fill, 14), 0);
    EXPECT_EQ(FillVatReturnSheet(book, rows, fill, 3), 3);
}

TEST(XlsxFormulaShift, MovesReferencesAtAndBelowTheRow) {
    struct Case {
        const char *formula, *sheet, *target;
        const char *moved;
    };
    const Case cases[] = {
        {"SUM(G2:G4)", "Box", "Box", "SUM(G2:G5)"},              // a range ending on the row grows
        {"SUM(G2:G2)", "Box", "Box", "SUM(G2:G2)"},              // one above it stays
        {"$G$4*2+G10", "Box", "Box", "$G$5*2+G11"},              // absolute rows move too
        {"Box!G4+Other!G4", "Cover", "Box", "Box!G5+Other!G4"},  // only references into the sheet
        {"'My Box'!A9", "Cover", "My Box", "'My Box'!A10"},
        {"LOG10(A4)&\"A4\"", "Box", "Box", "LOG10(A5)&\"A4\""},  // functions and texts stay
        {"G4", "Other", "Box", "G4"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            ShiftFormulaRows(QLatin1String(c.formula), QLatin1String(c.sheet), QLatin1String(c.target), 4, 1),
            QLatin1String(c.moved))
            << c.formula;
}

TEST(XlsxTemplateFile, ADamagedWorkbookIsRefusedWithItsName) {
    try {
        XlsxTemplate(QByteArray("not a workbook"), QStringLiteral("Broken"));
        FAIL() << "no error";
    } catch (const OfficeError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("Broken"))) << e.what();
    }
}
