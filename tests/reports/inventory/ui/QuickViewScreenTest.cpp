// The quick view as a user walks it on a signed-in company: the product list and a product's
// transactions, a barcode that matches nothing, the customers' pages and the grid Export writes.

#include "IvReportUiFixture.h"
#include "tests/support/KeyEntry.h"
#include "tests/support/PdfBarcodes.h"

#include "inventory/core/I_InvDataModule.h"
#include "platform/ui/DataGrid.h"
#include "reports/inventory/ui/I_QuickView.h"
#include "shell/core/GlobalVars.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class QuickViewScreenTest : public IvReportUiTest {
protected:
    void SetUp() override {
        IvReportUiTest::SetUp();
        if (HasFatalFailure())
            return;
        addCategory(10, QStringLiteral("Paper"), 1);
        first = addProduct(QStringLiteral("AAA01"), QStringLiteral("Copier paper A4"), 10, 3);
        second = addProduct(QStringLiteral("BBB01"), QStringLiteral("Ring folder"), 10, 2);
        exec(QStringLiteral(
            "UPDATE OR INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE) VALUES ('1201A001', "
            "'Acme Trading', '1201') MATCHING (AC_CODE)"));
        exec(QStringLiteral(
                 "INSERT INTO I_INVMAS (INVKEY, FIN_YR_CODE, INVNO, TRAN_CODE, INVDATE, AC_CODE, AMOUNT, "
                 "CONV_RATE, CURRENCY_CODE, TRAN_STATUS) VALUES (1, 1, 7, 1, :D, '1201A001', 50, 1, 'AED', "
                 "'A')"),
             {{QStringLiteral("D"), QDateTime(QDate(2026, 2, 3), QTime(10, 30))}});
        exec(QStringLiteral(
                 "INSERT INTO I_INVDET (INVKEY, SLKEY, PRODKEY, PRODDESC, LOCKEY, UNITKEY, QUANTITY, PRICE, "
                 "COST, AC_CODE, CAC_CODE, GAC_CODE) VALUES (1, 1, :P, 'Ring folder', 1, 1, 10, 5, 2, "
                 "'41010001', "
                 "'51010001', '12040001')"),
             {{QStringLiteral("P"), second}});
    }
    int first = 0, second = 0;
};

TEST_F(QuickViewScreenTest, ProductsCustomersAndTheGridExportWrites) {
    LastProdKey = second;  // as a document line focused on it leaves it
    TI_QuickViewForm form;
    form.show();
    LastProdKey = 0;
    DataSet &list = form.data.cdsProdHV;
    ASSERT_TRUE(list.Active());
    EXPECT_EQ(list.FieldByName(QStringLiteral("PRODKEY")).AsInteger(), second);  // opened on that product
    EXPECT_EQ(form.lblDesc->text(), QStringLiteral("Ring folder"));

    // A barcode that matches no product: the list stays and the box is cleared.
    form.edtBarCode->setText(QStringLiteral("NOSUCHCODE"));
    form.edtBarCodeEnter();
    EXPECT_EQ(list.FieldByName(QStringLiteral("PRODKEY")).AsInteger(), second);
    EXPECT_TRUE(form.edtBarCode->text().isEmpty());
    form.edtBarCode->setText(QStringLiteral("AAA01"));
    form.edtBarCodeEnter();
    EXPECT_EQ(list.FieldByName(QStringLiteral("PRODKEY")).AsInteger(), first);

    list.Locate(QStringLiteral("PRODKEY"), second);
    // The panel's QR symbol reads back as code, description and retail price.
    {
        const QPixmap qr = form.lblQrCode->pixmap();
        ASSERT_FALSE(qr.isNull());
        QImage page(qr.width() + 80, qr.height() + 80, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter(&page).drawPixmap(40, 40, qr);
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("qr.png"));
        ASSERT_TRUE(page.save(png));
        EXPECT_EQ(ImageBarcodes(png), QStringList{QStringLiteral("QR-Code:") +
                                                  list.FieldByName(QStringLiteral("QRCODE")).AsString()});
        EXPECT_TRUE(list.FieldByName(QStringLiteral("QRCODE"))
                        .AsString()
                        .startsWith(QStringLiteral("BBB01\nRing folder\nPrice: ")));
    }
    form.cxPgProd->setCurrentIndex(1);
    DataSet &trans = form.data.cdsProdtransHV;
    ASSERT_TRUE(trans.Active());
    ASSERT_EQ(trans.RecordCount(), 1);
    EXPECT_EQ(trans.FieldByName(QStringLiteral("VCHDATE")).Value().toDate(), QDate(2026, 2, 3));
    EXPECT_EQ(trans.FieldByName(QStringLiteral("AC_NAME")).AsString(), QStringLiteral("Acme Trading"));
    EXPECT_EQ(form.VisibleGrid(), form.cxdbgProdTrans);
    form.cxBtnBackClick();
    EXPECT_FALSE(trans.Active());  // leaving the page closes the transactions

    // Customers: the list, then the documents of the customer; Export takes the documents.
    form.cxPgMain->setCurrentIndex(1);
    EXPECT_FALSE(list.Active());
    ASSERT_TRUE(form.data.cdsPartyHV.Locate(QStringLiteral("AC_CODE"), QStringLiteral("1201A001")));
    EXPECT_EQ(form.VisibleGrid(), form.CustomerView);
    form.cxPgCust->setCurrentIndex(2);
    ASSERT_TRUE(form.data.cdsPartyTrans.Active());
    EXPECT_EQ(form.data.cdsPartyTrans.RecordCount(), 1);
    EXPECT_EQ(form.VisibleGrid(), form.cxGrdCustTrans);
    form.cxPgMain->setCurrentIndex(0);
    EXPECT_TRUE(list.Active());
    form.close();
}

// The quick view sits in a tab: a sale made on another tab shows in its stock when its tab is chosen
// again, on the product the user was on. The lists say what their columns hold, in words.
TEST_F(QuickViewScreenTest, ItsStockIsReadAfreshWhenItsTabIsChosenAgainUnderCaptionsInWords) {
    exec(QStringLiteral("UPDATE I_SETTINGS SET QTYDECIMALS = 2, PCODE1CAPTION = NULL"));
    I_DataModule->cdsInvSettings.Close();
    exec(QStringLiteral("INSERT INTO I_PRODLOC (PRODKEY, LOCKEY, LPKGSTOCK) VALUES (:P, 1, 120)"),
         {{QStringLiteral("P"), second}});
    QTabWidget tabs;
    auto *form = new TI_QuickViewForm;
    tabs.addTab(form, QStringLiteral("Quick View"));
    tabs.addTab(new QWidget, QStringLiteral("Invoice"));
    tabs.show();
    QApplication::processEvents();
    DataSet &list = form->data.cdsProdHV;
    ASSERT_TRUE(list.Locate(QStringLiteral("PRODKEY"), second));
    const int row = list.RecNo();
    EXPECT_EQ(form->cxgrdProdList->cellText(row, QStringLiteral("STOCK")), QStringLiteral("120.00"));

    tabs.setCurrentIndex(1);
    exec(QStringLiteral("UPDATE I_PRODLOC SET LPKGSTOCK = 93 WHERE PRODKEY = :P"),
         {{QStringLiteral("P"), second}});
    tabs.setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_EQ(list.FieldByName(QStringLiteral("PRODKEY")).AsInteger(), second);
    EXPECT_EQ(form->cxgrdProdList->cellText(list.RecNo(), QStringLiteral("STOCK")), QStringLiteral("93.00"));

    const struct {
        DataGrid *grid;
        const char *field, *caption;
    } captions[] = {{form->cxgrdProdList, "PRODCODE1", "Product Code"},
                    {form->cxgrdProdList, "LOWERUNIT", "Unit"},
                    {form->cxgrdProdList, "WPRICE", "W. Price"},
                    {form->grdUnits, "UNITDESC", "Unit"},
                    {form->grdUnits, "LMFACTOR", "Factor"},
                    {form->grdLocations, "LPKGSTOCK", "Stock"},
                    {form->grdPrices, "PTYPEDESC", "Type"}};
    for (const auto &c : captions) {
        const GridColumn *column = c.grid->columnByField(QLatin1String(c.field));
        ASSERT_TRUE(column) << c.field;
        EXPECT_EQ(column->caption, QLatin1String(c.caption)) << c.field;
    }
    // No shown column of any list is headed by its field's name.
    form->cxPgProd->setCurrentIndex(1);
    for (DataGrid *grid :
         {form->cxgrdProdList, form->grdUnits, form->grdLocations, form->grdPrices, form->cxdbgProdTrans})
        for (const QString &field : grid->visibleFieldsInOrder())
            EXPECT_FALSE(grid->columnByField(field)->caption.isEmpty()) << field.toStdString();
    form->close();  // as the main window closes a tab
    delete form;
}

// A customer's invoice of the year before, numbered as one of this year: the entry screen looks numbers up
// in the active year, so double-clicking it says so instead of opening this year's invoice 7.
TEST_F(QuickViewScreenTest, ADocumentOfAnotherYearIsNotOpenedByItsNumber) {
    exec(QStringLiteral(
             "INSERT INTO I_INVMAS (INVKEY, FIN_YR_CODE, INVNO, TRAN_CODE, INVDATE, AC_CODE, AMOUNT, "
             "CONV_RATE, CURRENCY_CODE, TRAN_STATUS) VALUES (2, 0, 7, 1, :D, '1201A001', 80, 1, 'AED', 'A')"),
         {{QStringLiteral("D"), QDateTime(QDate(2025, 11, 20), QTime(9, 0))}});
    TI_QuickViewForm form;
    form.show();
    form.cxPgMain->setCurrentIndex(1);
    ASSERT_TRUE(form.data.cdsPartyHV.Locate(QStringLiteral("AC_CODE"), QStringLiteral("1201A001")));
    form.cxPgCust->setCurrentIndex(2);
    DataSet &docs = form.data.cdsPartyTrans;
    ASSERT_EQ(docs.RecordCount(), 2);
    QTableView *view = form.cxGrdCustTrans->view();
    const auto *model = form.cxGrdCustTrans->model();
    const int column = model->columnOfField(QStringLiteral("VCHNO"));
    const int dates = model->columnOfField(QStringLiteral("VCHDATE"));
    int earlier = -1;
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, dates).data().toString().contains(QStringLiteral("2025")))
            earlier = row;
    ASSERT_GE(earlier, 0);
    const int openBefore = OpenInvoiceForms;
    ScopedMessageAnswerer messages({mrOk});
    keyentry::doubleClick(view->viewport(), view->visualRect(model->index(earlier, column)).center());
    QApplication::processEvents();
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("This Transaction not in the Current Financial Year!")});
    EXPECT_EQ(OpenInvoiceForms, openBefore);
    form.close();
}
