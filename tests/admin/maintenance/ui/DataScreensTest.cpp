// The spreadsheet data import and the synchronise screen on a signed-in company, through their buttons:
// sheets written by openpyxl come in through a column mapping chosen in the grid; a damaged exchange file
// is refused and the refusal is in SyncLog.txt after Close.

#include "admin/maintenance/DataImport.h"
#include "admin/maintenance/ui/ImportXlsData.h"
#include "admin/maintenance/ui/SyncForm.h"
#include "admin/ui/ExcelExchangeForm.h"
#include "shell/core/SessionState.h"
#include "tests/support/Openpyxl.h"
#include "tests/support/session/SessionEnv.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>

namespace {

class DataScreensTest : public SignedInTest {
protected:
    // Chooses the table in "Import to" and a column for each field named; every other shown field "None".
    void map(TImportXlsDataForm &form, const QString &table, const QList<QPair<QString, QString>> &columns) {
        form.cmbTable->setCurrentIndex(form.cmbTable->findText(table));
        for (int r = 0; r < form.MapGrid->rowCount(); ++r)
            qobject_cast<QComboBox *>(form.MapGrid->cellWidget(r, 1))->setCurrentText(QStringLiteral("None"));
        for (const auto &[field, column] : columns) {
            QComboBox *editor = form.ColumnEditor(field);
            ASSERT_TRUE(editor) << field.toStdString();
            editor->setCurrentText(column);
        }
    }
    QStringList import(TImportXlsDataForm &form, const QString &file) {
        form.FileName = file;
        form.btnOpen->click();
        ScopedMessageAnswerer answers({mrOk, mrOk});
        form.btnImport->click();
        return answers.texts();
    }
    double num(const QString &sql, const QVariantHash &params = {}) { return scalar(sql, params).toDouble(); }
    static void writeFile(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // With MOLVO_SCREENSHOT_DIR set: a picture of the screen as the user sees it.
    void picture(QWidget &screen, const QString &name) {
        const QString dir = qEnvironmentVariable("MOLVO_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        screen.resize(1100, 600);
        screen.show();
        EXPECT_TRUE(screen.grab().save(dir + QLatin1Char('/') + name));
    }
};

}  // namespace

// A customer list whose columns stand in an order of its own: the header row is skipped, codes follow the
// group's numbering, each customer gets its account and a negative opening balance a credit opening; the
// mapping stays for the next import, which finds every name taken.
TEST_F(DataScreensTest, CustomersComeInThroughTheColumnMapping) {
    const QString file =
        testxl::workbook(QStringLiteral("[['Balance', 'Customer', 'City', 'Mail'],"
                                        " [150.5, 'Alpha Trading', 'Manama', 'a@example.com'],"
                                        " [-40, 'Beta Stores', None, 'b@example.com'],"
                                        " [None, '  ', 'Nowhere', None]]"));
    {
        TImportXlsDataForm form;
        map(form, QStringLiteral("Customers"),
            {{QStringLiteral("AC_NAME"), QStringLiteral("B")},
             {QStringLiteral("OPBAL"), QStringLiteral("A")},
             {QStringLiteral("CITY"), QStringLiteral("C")},
             {QStringLiteral("EMAIL"), QStringLiteral("D")}});
        form.FileName = file;
        form.btnOpen->click();
        EXPECT_EQ(form.edtStartingRow->value(), 2);
        EXPECT_EQ(form.edtEndingRow->value(), 4);
        ScopedMessageAnswerer answers({mrOk});
        form.btnImport->click();
        EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("2 records imported")});
    }
    const QString alpha =
        scalar(QStringLiteral("SELECT AC_CODE FROM PARTYMAS WHERE AC_NAME = 'Alpha Trading'")).toString();
    EXPECT_EQ(alpha, QStringLiteral("1201A001"));
    EXPECT_EQ(scalar(QStringLiteral(
                         "SELECT CITY || '|' || EMAIL || '|' || PARENT_CODE || '|' || DEFA_CURRENCY FROM "
                         "PARTYMAS WHERE AC_CODE = :C"),
                     {{QStringLiteral("C"), alpha}})
                  .toString(),
              QStringLiteral("Manama|a@example.com|1201|BHD"));
    EXPECT_EQ(
        num(QStringLiteral("SELECT COUNT(*) FROM ACMASTER WHERE AC_NAME IN ('Alpha Trading', 'Beta Stores') "
                           "AND PARENT_CODE = '1201'")),
        2);
    const QString beta =
        scalar(QStringLiteral("SELECT AC_CODE FROM PARTYMAS WHERE AC_NAME = 'Beta Stores'")).toString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT DR_CR || ' ' || REF_DOC_NO FROM TRANHEAD WHERE TRAN_CODE = 0 AND "
                                    "AC_CODE = :C"),
                     {{QStringLiteral("C"), beta}})
                  .toString(),
              QStringLiteral("C OPB"));
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT AMOUNT FROM TRANHEAD WHERE TRAN_CODE = 0 AND AC_CODE = :C"),
                         {{QStringLiteral("C"), beta}}),
                     40);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT AMOUNT FROM TRANHEAD WHERE TRAN_CODE = 0 AND AC_CODE = :C"),
                         {{QStringLiteral("C"), alpha}}),
                     150.5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT CAST(VOUCHER_DATE AS DATE) FROM TRANHEAD WHERE AC_CODE = :C"),
                     {{QStringLiteral("C"), alpha}})
                  .toDate(),
              QDate(2025, 12, 31));

    // The mapping was kept: a new screen imports the same list through it, and every name is taken.
    TImportXlsDataForm again;
    again.cmbTable->setCurrentIndex(again.cmbTable->findText(QStringLiteral("Customers")));
    EXPECT_EQ(again.ColumnEditor(QStringLiteral("AC_NAME"))->currentText(), QStringLiteral("B"));
    EXPECT_EQ(import(again, file), QStringList{QStringLiteral("No records imported!")});
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM PARTYMAS")), 2);
}

// Products: a unit and a category not yet listed are created (factor 1, under category 1), the opening
// stock goes through the stock ledger at the first location, every price type gets the price.
TEST_F(DataScreensTest, ProductsBringTheirUnitsCategoriesStockAndPrices) {
    const QString file = testxl::workbook(
        QStringLiteral("[['Code', 'Description', 'Category', 'Unit', 'Stock', 'Cost', 'Price'],"
                       " ['P-1', 'Bolt', 'Hardware', 'BOX', 12, 2.5, 4],"
                       " ['P-2', 'Nut', 'Hardware', 'PCS', None, None, 1.25]]"));
    TImportXlsDataForm form;
    map(form, QStringLiteral("Products"),
        {{QStringLiteral("PRODCODE1"), QStringLiteral("A")},
         {QStringLiteral("PRODDESC"), QStringLiteral("B")},
         {QStringLiteral("CATKEY"), QStringLiteral("C")},
         {QStringLiteral("LUNITKEY"), QStringLiteral("D")},
         {QStringLiteral("LPKGSTOCK"), QStringLiteral("E")},
         {QStringLiteral("LPKGCOST"), QStringLiteral("F")},
         {QStringLiteral("RPRICE"), QStringLiteral("G")}});
    EXPECT_EQ(import(form, file), QStringList{QStringLiteral("2 records imported")});
    picture(form, QStringLiteral("import_data.png"));
    const QVariantHash p1{{QStringLiteral("C"), QStringLiteral("P-1")}};
    const int key = scalar(QStringLiteral("SELECT PRODKEY FROM I_PRODUCT WHERE PRODCODE1 = :C"), p1).toInt();
    ASSERT_GT(key, 0);
    EXPECT_EQ(scalar(QStringLiteral(
                         "SELECT U.UNITDESC || ' ' || U.LMFACTOR || ' ' || C.CATDESC || ' ' || C.PARENTID "
                         "FROM I_PRODUCT P JOIN I_UNIT U ON U.UNITKEY = P.LUNITKEY JOIN I_CATEGORY C ON "
                         "C.CATKEY = P.CATKEY WHERE P.PRODKEY = :K"),
                     {{QStringLiteral("K"), key}})
                  .toString()
                  .replace(QStringLiteral(".000000000000000"), QString()),
              QStringLiteral("BOX 1 Hardware 1"));
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_CATEGORY WHERE CATDESC = 'Hardware'")), 1);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT LPKGSTOCK FROM I_PRODUCT WHERE PRODKEY = :K"),
                         {{QStringLiteral("K"), key}}),
                     12);
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("SELECT SUM(QUANTITY) FROM I_TRANSPROD WHERE PRODKEY = :K AND TRAN_CODE = 0"),
            {{QStringLiteral("K"), key}}),
        12);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT LPKGSTOCK FROM I_PRODLOC WHERE PRODKEY = :K AND LOCKEY = 1"),
                         {{QStringLiteral("K"), key}}),
                     12);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_PRODPRICE WHERE PRODKEY = :K AND PRICE = 4"),
                  {{QStringLiteral("K"), key}}),
              num(QStringLiteral("SELECT COUNT(*) FROM I_PRICETYPE")));
    EXPECT_EQ(num(QStringLiteral("SELECT ISDEFAULT FROM I_PRODPRICE WHERE PRODKEY = :K AND PTYPEKEY = 2"),
                  {{QStringLiteral("K"), key}}),
              1);
    // The next product made on the product screen takes a key above the imported ones.
    EXPECT_GT(scalar(QStringLiteral("SELECT GEN_ID(I_PRODKEY, 1) FROM RDB$DATABASE")).toInt(),
              num(QStringLiteral("SELECT MAX(PRODKEY) FROM I_PRODUCT")));
}

// A product sheet laid out for the shipped mapping comes in as it stands: each column feeds its own field,
// and the further codes and user fields take nothing of the price, stock, unit and cost columns.
TEST_F(DataScreensTest, ProductsComeInThroughTheShippedMapping) {
    const QString file = testxl::workbook(QStringLiteral(
        "[['Code', 'Description', 'Category', 'Code 2', 'Make', 'Code 3', 'Code 4', 'Price',"
        "  'Stock', 'Unit', 'Cost', 'Colour'],"
        " ['Q-1', 'Hinge', 'Fittings', 'Q1-B', 'HF', None, 'Q1-D', 7.5, 20, 'PCS', 3.25, 'Red']]"));
    TImportXlsDataForm form;
    form.cmbTable->setCurrentIndex(form.cmbTable->findText(QStringLiteral("Products")));
    EXPECT_EQ(import(form, file), QStringList{QStringLiteral("1 records imported")});
    const QVariantHash q1{{QStringLiteral("C"), QStringLiteral("Q-1")}};
    const auto text = [&](const char *expression) {
        return scalar(QStringLiteral("SELECT %1 FROM I_PRODUCT P WHERE P.PRODCODE1 = :C")
                          .arg(QLatin1String(expression)),
                      q1);
    };
    for (const auto &[expression, expected] :
         {std::pair{"P.PRODDESC", "Hinge"}, std::pair{"P.PRODCODE2", "Q1-B"},
          std::pair{"P.PRODCODE4", "Q1-D"}, std::pair{"P.UF4CODE", "Red"},
          std::pair{"(SELECT CATDESC FROM I_CATEGORY C WHERE C.CATKEY = P.CATKEY)", "Fittings"},
          std::pair{"(SELECT UNITDESC FROM I_UNIT U WHERE U.UNITKEY = P.LUNITKEY)", "PCS"},
          std::pair{"(SELECT MANUFCODE FROM I_MANUF M WHERE M.MANUFKEY = P.MANUFKEY)", "HF"}})
        EXPECT_EQ(text(expression).toString(), QLatin1String(expected)) << expression;
    for (const char *empty : {"P.PRODCODE3", "P.PRODCODE5", "P.UF1CODE", "P.UF2CODE", "P.UF3CODE"})
        EXPECT_TRUE(text(empty).isNull()) << empty << ": " << text(empty).toString().toStdString();
    EXPECT_DOUBLE_EQ(text("P.RPRICE").toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(text("P.LPKGSTOCK").toDouble(), 20);
    EXPECT_DOUBLE_EQ(text("P.LPKGCOST").toDouble(), 3.25);
}

// Assets take their purchase date as opening date and 20 % when no depreciation rate is given; accounts of
// the chart are coded in the group the row names, employees get their account under the employees' group.
TEST_F(DataScreensTest, AssetsAccountsAndEmployeesAreCompletedByTheirTable) {
    TImportXlsDataForm form;
    map(form, QStringLiteral("Assets"),
        {{QStringLiteral("ASSET_CODE"), QStringLiteral("A")},
         {QStringLiteral("DESCRIPTION"), QStringLiteral("B")},
         {QStringLiteral("COST"), QStringLiteral("C")},
         {QStringLiteral("PCH_DATE"), QStringLiteral("D")}});
    EXPECT_EQ(import(form, testxl::workbook(QStringLiteral(
                               "[['Code', 'Name', 'Cost', 'Bought'], ['V-1', 'Van', 12000, '15/03/2025']]"))),
              QStringList{QStringLiteral("1 records imported")});
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT DEPR_PERC FROM ASSET WHERE ASSET_CODE = 'V-1'")), 20);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT CAST(OP_DATE AS DATE) FROM ASSET WHERE ASSET_CODE = 'V-1'")).toDate(),
        QDate(2025, 3, 15));
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT AC_CODE || ' ' || RES_AC_CODE FROM ASSET WHERE ASSET_CODE = 'V-1'"))
            .toString(),
        QStringLiteral("11010001 11020001"));

    map(form, QStringLiteral("Chart of Accounts"),
        {{QStringLiteral("AC_NAME"), QStringLiteral("A")},
         {QStringLiteral("PARENT_CODE"), QStringLiteral("B")}});
    EXPECT_EQ(
        import(form, testxl::workbook(QStringLiteral("[['Name', 'Group'], ['PETTY CASH TWO', '1201']]"))),
        QStringList{QStringLiteral("1 records imported")});
    EXPECT_EQ(scalar(QStringLiteral(
                         "SELECT AC_CODE || ' ' || ACTIVEACC FROM ACMASTER WHERE AC_NAME = 'PETTY CASH TWO'"))
                  .toString(),
              QStringLiteral("1201P001 1"));

    map(form, QStringLiteral("Employees"),
        {{QStringLiteral("AC_CODE"), QStringLiteral("A")}, {QStringLiteral("EMPNAME"), QStringLiteral("B")}});
    EXPECT_EQ(import(form, testxl::workbook(QStringLiteral("[['Code', 'Name'], ['E1', 'Sara Khan']]"))),
              QStringList{QStringLiteral("1 records imported")});
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT E.AC_CODE || ' ' || A.PARENT_CODE FROM E_EMPMAS E JOIN ACMASTER A ON "
                              "A.AC_CODE = E.AC_CODE WHERE E.EMPNAME = 'Sara Khan'"))
            .toString(),
        QStringLiteral("1205S001 1205"));
}

TEST(DataImportColumns, LettersAddressTheFirstFiftyTwoColumns) {
    const QList<QPair<QString, int>> cases = {{QStringLiteral("A"), 0},        {QStringLiteral("Z"), 25},
                                              {QStringLiteral("AA"), 26},      {QStringLiteral("AB"), 27},
                                              {QStringLiteral("AZ"), 51},      {QStringLiteral("None"), -1},
                                              {QStringLiteral("AutoInc"), -1}, {QString(), -1},
                                              {QStringLiteral("BA"), -1}};
    for (const auto &[column, index] : cases)
        EXPECT_EQ(dataimport::ColumnIndex(column), index) << column.toStdString();
    EXPECT_EQ(dataimport::ColumnChoices().size(), 54);
}

// A file that is no workbook leaves the sheet empty and says why; a sheet whose two cells stand at A1 and
// XFD1048576 is shown as it stands, with the ending row at its last row.
TEST_F(DataScreensTest, ASheetIsShownAsItStandsOrRefusedWithItsReason) {
    TImportXlsDataForm form;
    const QString bad = root + QStringLiteral("/not-a-workbook.xlsx");
    writeFile(bad, "plain text, no archive");
    {
        ScopedMessageAnswerer answers;
        form.FileName = bad;
        form.btnOpen->click();
        ASSERT_EQ(answers.texts().size(), 1);
        EXPECT_TRUE(answers.texts().first().contains(QStringLiteral("Not a zip archive")))
            << answers.texts().first().toStdString();
    }
    EXPECT_EQ(form.Spreadsheet->model()->rowCount(), 0);

    const QString far = root + QStringLiteral("/far-apart.xlsx");
    testxl::python(QStringLiteral("wb = openpyxl.Workbook()\nws = wb.active\nws['A1'] = 'CODE'\n"
                                  "ws['XFD1048576'] = 7\nwb.save(sys.argv[1])\n"),
                   far);
    ScopedMessageAnswerer answers;
    form.FileName = far;
    form.btnOpen->click();
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('|').toStdString();
    EXPECT_EQ(form.Spreadsheet->model()->rowCount(), 1048576);
    EXPECT_EQ(form.Spreadsheet->model()->columnCount(), 16384);
    EXPECT_EQ(form.Spreadsheet->model()->index(1048575, 16383).data().toString(), QStringLiteral("7"));
    EXPECT_EQ(form.edtEndingRow->value(), 1048576);
}

// At head office, a truncated exchange file is refused; the refusal is the log's newest line in the memo
// and in SyncLog.txt once the screen is closed.
TEST_F(DataScreensTest, SynchroniseLogsARefusedFile) {
    const QString folder = root + QStringLiteral("/exchange");
    QDir().mkpath(folder);
    exec(QStringLiteral("INSERT INTO BRANCH (BRANCH_CODE, BRANCH_NAME) VALUES ('BR1', 'One')"));
    SyncFolder = folder;
    CurrentBranchCode.clear();
    writeFile(folder + QStringLiteral("/pch_1BR1000001.cds"), QByteArray("MVDS1\r\n\x1a\x00\x01", 10));
    const QString log = root + QStringLiteral("/SyncLog.txt");
    writeFile(log, "01/03/2026 09:00 Imported Purchase\n");
    TSyncForm form;
    form.LogFile = log;
    form.show();
    EXPECT_EQ(form.cxMemo1->toPlainText(), QStringLiteral("01/03/2026 09:00 Imported Purchase"));
    {
        ScopedMessageAnswerer answers;
        form.btnSync->click();
        EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('|').toStdString();
    }
    EXPECT_TRUE(form.btnSync->isEnabled());
    picture(form, QStringLiteral("synchronise.png"));
    form.cxbtnClose->click();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.first().contains(QStringLiteral(" Refused pch_1BR1000001.cds: ")))
        << lines.first().toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("01/03/2026 09:00 Imported Purchase"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/pch_1BR1000001.cds")));
    SyncFolder.clear();
}
