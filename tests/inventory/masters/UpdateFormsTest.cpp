// The opening stock update and the selling price update on their screens: opening stock for 500
// products read from a workbook that openpyxl wrote, the rows it cannot take named by their row number;
// the bulk price rule and the save of the prices.
#include "MastersFixture.h"

#include "inventory/core/ui/I_UpdateOpStock.h"
#include "platform/db/Database.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "tests/support/CompanyDb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

using namespace stock;

namespace {

// A workbook of one sheet written by openpyxl: a heading row, then the given rows (a Python literal).
QString workbook(const QString &rows) {
    const QString path = testdb::tempPath(QStringLiteral(".xlsx"));
    // The rows are pasted into the script as Python source, so a comprehension works as well as a
    // plain list. The path travels as a separate argument and is read from sys.argv[1], so it
    // needs no quoting inside the script.
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys, openpyxl\nwb = openpyxl.Workbook(); ws = wb.active\n"
                             "ws.append(['Code', 'Name', 'Unit', 'Cost', 'Qty'])\n"
                             "for r in %1: ws.append(r)\nwb.save(sys.argv[1])\n")
                  .arg(rows),
              path});
    // A start that fails, a run past 60 seconds or a Python error is recorded with the script's
    // stderr. ADD_FAILURE does not stop the function, so the path is returned even then.
    if (!py.waitForFinished(60000) || py.exitCode() != 0)
        ADD_FAILURE() << py.readAllStandardError().toStdString();
    return path;
}

class UpdateFormsTest : public MastersTest {};

}  // namespace

TEST_F(UpdateFormsTest, OpeningStockOfFiveHundredProductsFromASheet) {
    {
        DbTransaction tr(db);
        for (int i = 1; i <= 500; ++i) {
            // Keys run from 5001 to 5500. The one value set for C fills both the code and the
            // description, zero-padded to four digits (OP0007) to match the '%04d' codes of the
            // workbook.
            DbStatement st(
                tr, QStringLiteral("INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODDESC, CATKEY, LUNITKEY, "
                                   "PUNITKEY, LMFACTOR, ASSEMBLED, NONSTOCK, ISACTIVE, LPKGSTOCK, LPKGCOST, "
                                   "LPKGOCOST) VALUES (:K, :C, :C, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0)"));
            st.setParam(QStringLiteral("K"), 5000 + i);
            st.setParam(QStringLiteral("C"), QStringLiteral("OP%1").arg(i, 4, 10, QLatin1Char('0')));
            st.execute();
        }
        tr.commit();
    }
    // With the heading in row 1, product i sits in row i + 1, so the good rows end at 501. Rows
    // 502 to 504 are an unknown code, a missing code and a negative cost for a product already
    // listed.
    const QString path = workbook(QStringLiteral(
        "[['OP%04d' % i, 'x', 'Dozen' if i == 7 else '', 1 + i / 100, i % 9] for i in range(1, 501)] + "
        "[['NOPE', '', '', 1, 1], [None, '', '', 2, 2], ['OP0003', '', '', -1, 4]]"));
    auto *form = open<TI_UpdateOpStockForm>();
    EXPECT_TRUE(form->btnEdit->isEnabled());
    EXPECT_FALSE(form->btnSave->isEnabled());
    form->btnEdit->click();
    ASSERT_EQ(form->pages->currentWidget(), form->tsUpdate);
    EXPECT_EQ(form->Data.Edit.RecordCount(), 500);
    {
        // The block ends this answerer before the save gets its own, so the import's message is
        // not counted there.
        ScopedMessageAnswerer messages;
        form->ImportFile(path);
        ASSERT_EQ(messages.texts().size(), 1);
        const QString text = messages.texts().first();
        for (const char *row : {"Row 502:", "Row 503:", "Row 504:"})
            EXPECT_TRUE(text.contains(QLatin1String(row))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Row 501:"))) << text.toStdString();
    }
    ScopedMessageAnswerer messages;
    form->btnSave->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(form->pages->currentWidget(), form->tsList);
    // The first location by description took each quantity, at the cost of its row.
    const int first =
        scalar(QStringLiteral("SELECT FIRST 1 LOCKEY FROM I_LOCATION ORDER BY LOCDESC")).toInt();
    // Product 7 is the one with 'Dozen' in its unit cell, and its stock is still expected as 7 at
    // 1.07. Product 250 gives 250 % 9 = 7 at 3.50, and product 500 gives 5 at 6.00.
    for (int i : {1, 7, 250, 500}) {
        const int prod = 5000 + i;
        EXPECT_EQ(stockAt(prod, first), i % 9) << i;
        EXPECT_DOUBLE_EQ(avgCost(prod), 1 + i / 100.0) << i;
    }
    EXPECT_EQ(stockAt(5003, first), 3);  // its refused second row changed nothing
    // A quantity of zero must write no transaction line: 55 of the 500 numbers divide by 9, which
    // leaves 445 lines.
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_TRANSPROD WHERE TRAN_CODE = 0")),
              num(QStringLiteral(
                  "SELECT COUNT(*) FROM I_PRODUCT WHERE PRODKEY > 5000 AND MOD(PRODKEY - 5000, 9) <> 0")));
}

TEST_F(UpdateFormsTest, PricesSetByTheRuleAreSavedForTheListedProducts) {
    const int p = addProduct(QStringLiteral("A"), 0, 8);
    auto *form = open<TI_UpdatePriceForm>();
    EXPECT_FALSE(form->btnSpreadsheet->isEnabled());
    form->btnEdit->click();
    EXPECT_TRUE(form->btnSpreadsheet->isEnabled());
    // The price is read back below under the first price type by description, so the check relies
    // on index 0 being that type.
    form->cbTarget->setCurrentIndex(0);
    form->edtPercent->setText(QStringLiteral("20"));
    form->cbRule->setCurrentText(QStringLiteral("Margin of"));
    form->cbSource->setCurrentText(QStringLiteral("Cost Price"));
    form->cbRound->setCurrentText(QStringLiteral("2 decimals"));
    form->btnUpdate->click();
    ScopedMessageAnswerer messages;
    form->btnSave->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    const QVariant firstType =
        scalar(QStringLiteral("SELECT FIRST 1 PTYPEKEY FROM I_PRICETYPE ORDER BY PTYPEDESC"));
    // A 20 percent margin is taken on the selling price: 8 / (1 - 0.20) = 10. A markup on cost
    // would give 9.60, so the check tells the two rules apart.
    EXPECT_EQ(num(QStringLiteral("SELECT PRICE FROM I_PRODPRICE WHERE PRODKEY = :P AND PTYPEKEY = :T"),
                  {{QStringLiteral("P"), p}, {QStringLiteral("T"), firstType}}),
              10);
    EXPECT_EQ(form->pages->currentWidget(), form->tsList);
}
