// The sales invoice as the counter clerk works it: items entered by barcode and by the product search,
// saved with the stock moved at average cost and a balanced voucher; a weighing-scale label read as its
// product and weight; a stock shortage refused by the line check or by the stock procedure with nothing
// written; a save the database refuses leaves nothing and can be saved again; a cancellation gives the
// stock back; 250 lines in one save; the serial numbers of a line make its quantity; a row the database
// refuses is told in one message box.
#include "tests/inventory/masters/MastersFixture.h"

#include "accounts/core/ui/SearchEx.h"
#include "accounts/core/ui/SearchMulti.h"
#include "inventory/core/IvSalesDocs.h"
#include "inventory/core/ui/I_SalesInvoice.h"
#include "inventory/core/ui/I_SearchForm.h"
#include "inventory/core/ui/I_SmallMasters.h"
#include "platform/db/Database.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "shell/core/DataChain.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/GlobalVars.h"
#include "tests/support/KeyEntry.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace stock;

namespace {

class SalesInvoiceFormTest : public MastersTest {
protected:
    void SetUp() override {
        MastersTest::SetUp();
        if (HasFatalFailure())
            return;
        setting(QStringLiteral("NSTOCK"), 0);
        setting(QStringLiteral("POS_DEFPRICE"), 1);
        tea = addProduct(QStringLiteral("TEA"));
        sugar = addProduct(QStringLiteral("SUGAR"));
        exec(QStringLiteral("UPDATE I_PRODUCT SET ISACTIVE = 1"));
        opening(tea, Loc1, 100, 2);
        opening(sugar, Loc1, 50, 3);
        setPrice(tea, 1, 5, true);
        setPrice(sugar, 1, 7, true);
    }
    DataSet &h() { return iv().SalesDocs().cdsInvMas; }
    DataSet &l() { return iv().SalesDocs().cdsInvDet; }
    double invoices() { return num(QStringLiteral("SELECT COUNT(*) FROM I_INVMAS WHERE TRAN_CODE = 1")); }
    TI_SalesInvoiceForm *newInvoiceOnScreen() {
        auto *form = open<TI_SalesInvoiceForm>();
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form, 2000);
        ScopedMessageAnswerer messages;
        form->btnNew->click();
        EXPECT_EQ(h().State(), DataSetState::Insert);
        type(form->cxdbbtnAcCodeH, Customer);
        EXPECT_EQ(f(h(), "AC_CODE").AsString(), Customer);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        return form;
    }
    void scan(TI_SalesInvoiceForm *form, const QString &text) {
        form->cxtxtBarCode->setFocus();
        QTest::keyClicks(form->cxtxtBarCode, text);
        QTest::keyClick(form->cxtxtBarCode, Qt::Key_Return);
        QApplication::processEvents();
    }
    QStringList save(TI_SalesInvoiceForm *form) {
        ScopedMessageAnswerer messages;
        form->btnSave->click();
        return messages.texts();
    }
    int tea = 0, sugar = 0;
};

}  // namespace

TEST_F(SalesInvoiceFormTest, ItemsByBarcodeAndSearchAreSavedWithStockCostAndABalancedVoucher) {
    auto *form = newInvoiceOnScreen();
    scan(form, QStringLiteral("3*TEA"));
    // The search: SUGAR ticked among the products offered.
    ScopedDialogAnswerer pick(QStringLiteral("SearchMultiForm"), [this](QDialog &dlg) {
        auto &d = static_cast<TSearchMultiForm &>(dlg);
        Field &key = d.fdqSearch->FieldByName(QStringLiteral("PRODKEY"));
        for (int r = 1; r <= d.fdqSearch->RecordCount(); ++r)
            if (d.fdqSearch->ValueAt(r, key).toInt() == sugar)
                d.cxgrdSearch->setRowChecked(r, true);
        d.cxbtnOK->click();
        return d.result();
    });
    form->cxbtnAdd->click();
    form->ShowProductSearch();
    EXPECT_EQ(pick.count(), 1);
    ASSERT_EQ(l().RecordCount(), 2);
    l().Last();
    EXPECT_EQ(f(l(), "PRODKEY").AsInteger(), sugar);
    EXPECT_EQ(f(l(), "PRODCODE").AsString(), QStringLiteral("SUGAR"));
    EXPECT_EQ(n(l(), "PRICE"), 7);
    EXPECT_EQ(n(h(), "AMOUNT"), 3 * 5 + 7);

    const double before = invoices();
    const QStringList texts = save(form);
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    ASSERT_EQ(h().State(), DataSetState::Browse);
    EXPECT_EQ(invoices(), before + 1);
    const int number = f(h(), "INVNO").AsInteger();
    EXPECT_GT(number, 0);
    EXPECT_EQ(stockAt(tea, Loc1), 97);
    EXPECT_EQ(stockAt(sugar, Loc1), 49);
    EXPECT_EQ(avgCost(tea), 2);  // a sale moves stock at the average cost, which stays
    EXPECT_EQ(num(QStringLiteral("SELECT AVGCOST FROM I_TRANSPROD WHERE TRAN_CODE = 1 AND PRODKEY = :P"),
                  {{QStringLiteral("P"), tea}}),
              2);
    // The party's side is the voucher's header, the sales side its lines.
    EXPECT_EQ(num(QStringLiteral(
                      "SELECT AMOUNT FROM TRANHEAD WHERE TRAN_CODE = 1 AND VOUCHER_NO = :N AND AC_CODE = :A"),
                  {{QStringLiteral("N"), number}, {QStringLiteral("A"), Customer}}),
              22);
    EXPECT_DOUBLE_EQ(voucherLines(1, number, Sales), -22);
    EXPECT_EQ(form->cxdbtxtVchNo->text(), QString::number(number));
    form->resize(1280, 800);
    snap(form, QStringLiteral("sales_invoice"));
}

// By keys alone: Alt+N, the customer, a line scanned, Alt+S; the screen then shows the saved invoice with
// its editors read-only; Alt+E opens them again, the narration typed is saved by Alt+S and shown.
TEST_F(SalesInvoiceFormTest, AnInvoiceSavedByKeysIsShownSavedAndOpensAgainForEdit) {
    auto *form = open<TI_SalesInvoiceForm>();
    form->activateWindow();
    (void)QTest::qWaitForWindowActive(form, 2000);
    ScopedMessageAnswerer messages;
    form->btnNew->setFocus();
    keyentry::press(Qt::Key_N, Qt::AltModifier);
    QApplication::processEvents();
    ASSERT_EQ(h().State(), DataSetState::Insert);
    EXPECT_FALSE(form->cxdbtxtNarr->readOnlyState());
    type(form->cxdbbtnAcCodeH, Customer);
    scan(form, QStringLiteral("3*TEA"));
    keyentry::press(Qt::Key_S, Qt::AltModifier);
    QApplication::processEvents();
    ASSERT_EQ(h().State(), DataSetState::Browse) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    const int number = f(h(), "INVNO").AsInteger();
    ASSERT_GT(number, 0);
    EXPECT_EQ(form->cxdbtxtVchNo->text(), QString::number(number));
    EXPECT_EQ(form->cxdbbtnAcCodeH->text(), Customer);
    EXPECT_TRUE(form->cxdbtxtNarr->readOnlyState());
    EXPECT_EQ(stockAt(tea, Loc1), 97);

    form->btnEdit->setFocus();
    keyentry::press(Qt::Key_E, Qt::AltModifier);
    QApplication::processEvents();
    ASSERT_EQ(h().State(), DataSetState::Edit);
    EXPECT_FALSE(form->cxdbtxtNarr->readOnlyState());
    type(form->cxdbtxtNarr, QStringLiteral("Paid at the counter"));
    keyentry::press(Qt::Key_S, Qt::AltModifier);
    QApplication::processEvents();
    ASSERT_EQ(h().State(), DataSetState::Browse) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(form->cxdbtxtNarr->readOnlyState());
    EXPECT_EQ(form->cxdbtxtNarr->text(), QStringLiteral("Paid at the counter"));
    EXPECT_EQ(form->cxdbtxtVchNo->text(), QString::number(number));
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_INVMAS WHERE TRAN_CODE = 1 AND INVNO = :N AND "
                                 "NARRATION = 'Paid at the counter'"),
                  {{QStringLiteral("N"), number}}),
              1);
    EXPECT_EQ(stockAt(tea, Loc1), 97);
    form->resize(1280, 800);
    snap(form, QStringLiteral("sales_invoice_saved_by_keys"));
}

TEST_F(SalesInvoiceFormTest, AWeighingScaleLabelEntersItsProductWithTheWeight) {
    // Prefix 45, five digits of product code, five of grams: product 123 at 1.250.
    const int rice = addProduct(QStringLiteral("123"));
    exec(QStringLiteral("UPDATE I_PRODUCT SET ISACTIVE = 1"));
    opening(rice, Loc1, 20, 4);
    auto *form = newInvoiceOnScreen();
    scan(form, QStringLiteral("450012301250"));
    ASSERT_EQ(l().RecordCount(), 1);
    l().First();
    EXPECT_EQ(f(l(), "PRODKEY").AsInteger(), rice);
    EXPECT_DOUBLE_EQ(n(l(), "QUANTITY"), 1.25);
    EXPECT_TRUE(form->cxtxtBarCode->text().isEmpty());
}

TEST_F(SalesInvoiceFormTest, AStockShortageIsRefusedWithNothingWritten) {
    // A line beyond the location's stock: refused as it is entered.
    {
        auto *form = newInvoiceOnScreen();
        ScopedMessageAnswerer messages;
        scan(form, QStringLiteral("101*TEA"));
        ASSERT_FALSE(messages.texts().isEmpty());
        EXPECT_TRUE(
            messages.texts().first().startsWith(QStringLiteral("Sorry! Maximum possible issues for TEA")))
            << messages.texts().join('|').toStdString();
        form->btnUndo->click();
        EXPECT_EQ(invoices(), 0);
        EXPECT_EQ(stockAt(tea, Loc1), 100);
        screen->close();
        screen.reset();
    }
    // A line raised beyond what another sale left before the save: the stock procedure.
    auto *form = newInvoiceOnScreen();
    scan(form, QStringLiteral("4*TEA"));
    ASSERT_TRUE(save(form).isEmpty());
    const int key = f(h(), "INVKEY").AsInteger();
    form->btnEdit->click();
    l().First();
    l().Edit();
    f(l(), "QUANTITY").SetAsFloat(10);
    l().Post();
    post({.code = 1, .lines = {{.prod = tea, .qty = 93, .price = 5}}});
    const QStringList texts = save(form);
    EXPECT_EQ(texts, QStringList{InsufficientStockMessage});
    EXPECT_EQ(stockAt(tea, Loc1), 3);
    EXPECT_EQ(
        num(QStringLiteral("SELECT QUANTITY FROM I_INVDET WHERE INVKEY = :K"), {{QStringLiteral("K"), key}}),
        4);
    EXPECT_EQ(h().State(), DataSetState::Edit);
    form->btnUndo->click();
    EXPECT_EQ(n(l(), "QUANTITY"), 4);
}

TEST_F(SalesInvoiceFormTest, ASaveTheDatabaseRefusesLeavesNothingAndSavesLater) {
    auto *form = newInvoiceOnScreen();
    scan(form, QStringLiteral("2*TEA"));
    const double before = invoices();
    DbFaults::failNextExecuteOf(QStringLiteral("PROC_UPDATESTOCK"), 10,
                                QStringLiteral("refused by the test"));
    const QStringList texts = save(form);
    DbFaults::clear();
    EXPECT_FALSE(texts.isEmpty());
    EXPECT_EQ(invoices(), before);
    EXPECT_EQ(stockAt(tea, Loc1), 100);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM TRANHEAD WHERE TRAN_CODE = 1")), 0);
    ASSERT_EQ(h().State(), DataSetState::Insert);
    EXPECT_EQ(l().RecordCount(), 1);
    EXPECT_TRUE(save(form).isEmpty());
    EXPECT_EQ(invoices(), before + 1);
    EXPECT_EQ(stockAt(tea, Loc1), 98);
}

// A row the database refuses, saved by its key: one message box, with the server's words, and nothing
// written, whichever row it is and whether a document or a list saves it.
TEST_F(SalesInvoiceFormTest, ARefusedRowIsToldInOneMessageBox) {
    struct Case {
        const char *name;
        std::function<QWidget *()> enter;  // the screen with the entry typed in, not saved
        QString refused;                   // the statement the database refuses
        QString count;                     // what is written of the entry
    };
    const auto invoice = [this] {
        auto *form = newInvoiceOnScreen();
        scan(form, QStringLiteral("2*TEA"));
        return form;
    };
    const QList<Case> cases = {
        {"invoice line", invoice, QStringLiteral("INSERT INTO I_INVDET"),
         QStringLiteral("SELECT COUNT(*) FROM I_INVMAS")},
        {"invoice header", invoice, QStringLiteral("INSERT INTO I_INVMAS"),
         QStringLiteral("SELECT COUNT(*) FROM I_INVMAS")},
        {"location",
         [this] {
             auto *form = open<TI_LocationForm>();
             form->activateWindow();
             (void)QTest::qWaitForWindowActive(form, 2000);
             form->btnNew->click();
             type(form->edtCode, QStringLiteral("W9"));
             type(form->edtDesc, QStringLiteral("Warehouse Nine"));
             return form;
         },
         QStringLiteral("INSERT INTO I_LOCATION"),
         QStringLiteral("SELECT COUNT(*) FROM I_LOCATION WHERE LOCCODE = 'W9'")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *form = c.enter();
        const double before = num(c.count);
        DbFaults::failNextExecuteOf(c.refused, 1, QStringLiteral("refused by the test"));
        QStringList shown;
        {
            keyentry::ModalMessageBoxes boxes;
            form->setFocus();
            keyentry::press(Qt::Key_S, Qt::AltModifier);
            shown = boxes.shown;
        }
        DbFaults::clear();
        ASSERT_EQ(shown.size(), 1) << shown.join('|').toStdString();
        EXPECT_TRUE(shown.first().contains(QStringLiteral("refused by the test")))
            << shown.first().toStdString();
        EXPECT_EQ(num(c.count), before);
        screen->close();
        screen.reset();
    }
}

TEST_F(SalesInvoiceFormTest, CancellingGivesTheStockBack) {
    auto *form = newInvoiceOnScreen();
    scan(form, QStringLiteral("5*TEA"));
    ASSERT_TRUE(save(form).isEmpty());
    EXPECT_EQ(stockAt(tea, Loc1), 95);
    {
        ScopedMessageAnswerer messages({mrYes, mrYes});
        form->btnDelete->click();
    }
    EXPECT_EQ(f(h(), "TRAN_STATUS").AsString(), QStringLiteral("C"));
    EXPECT_TRUE(form->CancelledImage->isVisible());
    EXPECT_EQ(stockAt(tea, Loc1), 100);
}

TEST_F(SalesInvoiceFormTest, TwoHundredFiftyLinesSaveInOneGo) {
    exec(QStringLiteral("UPDATE I_SETTINGS SET NSTOCK = 1"));
    auto *form = newInvoiceOnScreen();
    for (int i = 0; i < 250; ++i) addInvLine(i % 2 ? tea : sugar, 1, Pcs, 5);
    EXPECT_TRUE(save(form).isEmpty());
    const int key = f(h(), "INVKEY").AsInteger();
    EXPECT_EQ(
        num(QStringLiteral("SELECT COUNT(*) FROM I_INVDET WHERE INVKEY = :K"), {{QStringLiteral("K"), key}}),
        250);
    EXPECT_EQ(stockAt(tea, Loc1), 100 - 125);
    EXPECT_EQ(stockAt(sugar, Loc1), 50 - 125);
    EXPECT_DOUBLE_EQ(voucherLines(1, f(h(), "INVNO").AsInteger(), Sales), -1250);
}

TEST_F(SalesInvoiceFormTest, TheSerialNumbersOfALineMakeItsQuantity) {
    auto *form = newInvoiceOnScreen();
    scan(form, QStringLiteral("TEA"));
    l().First();
    l().Edit();
    ScopedDialogAnswerer serials(QStringLiteral("TI_InvSLNoForm"), [](QDialog &dlg) {
        auto &d = static_cast<TI_InvSLNoForm &>(dlg);
        DataSet &s = I_DataModule->SalesDocs().cdsInvDetSlNo;
        for (const char *no : {"SN1", "SN2", "SN3"}) {
            d.btnAdd->click();
            s.FieldByName(QStringLiteral("SERIALNO")).SetAsString(QLatin1String(no));
        }
        d.btnOk->click();
        return d.result();
    });
    form->ShowSerialNumbers();
    EXPECT_EQ(serials.count(), 1);
    EXPECT_EQ(n(l(), "QUANTITY"), 3);
    EXPECT_TRUE(save(form).isEmpty());
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_INVDETSLNO")), 3);
}

// The customer typed away from the party box is refused and stays.
TEST_F(SalesInvoiceFormTest, AnEmptiedCustomerIsRefused) {
    auto *form = newInvoiceOnScreen();
    ScopedMessageAnswerer messages;
    form->cxdbbtnAcCodeH->setFocus();
    form->cxdbbtnAcCodeH->selectAll();
    QTest::keyClick(form->cxdbbtnAcCodeH, Qt::Key_Delete);
    QTest::keyClick(form->cxdbbtnAcCodeH, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Please select a customer")});
    EXPECT_EQ(f(h(), "AC_CODE").AsString(), Customer);
    EXPECT_EQ(form->cxdbbtnAcCodeH->text(), Customer);
    EXPECT_TRUE(form->cxdbbtnAcCodeH->hasFocus());
}

// Delete on the job of a line clears it alone; F4 on the empty job offers the open jobs of the line's
// department only; the cost centre of the line comes from its job's; on a charge row Delete on the
// department takes its job with it. Each is saved with the invoice.
TEST_F(SalesInvoiceFormTest, TheLinesJobAndCostCentreComeFromTheDepartmentsOpenJobs) {
    const JobsAndCostCentresOn jobs;
    exec(QStringLiteral("INSERT INTO DEPT (DEPTCODE, DEPTNAME) VALUES ('D1', 'Projects')"));
    exec(QStringLiteral("INSERT INTO DEPT (DEPTCODE, DEPTNAME) VALUES ('D2', 'Service')"));
    for (const char *job :
         {"('D1', 'J1', 'Fit-out', 'O')", "('D1', 'J2', 'Done', 'C')", "('D2', 'J3', 'Pumps', 'O')"})
        exec(QStringLiteral("INSERT INTO JOB_DEPT (DEPTCODE, JOB_NO, JOB_DESCRIPTION, STATUS) VALUES ") +
             QLatin1String(job));
    exec(QStringLiteral(
        "INSERT INTO CCENTRE (CCKEY, CCCODE, CCDESC, CTYPE) VALUES (7, 'WS', 'Workshop', 'I')"));
    exec(QStringLiteral("INSERT INTO CCENTRE (CCKEY, CCCODE, CCDESC, CTYPE) VALUES (8, 'ST', 'Store', 'I')"));
    exec(QStringLiteral("INSERT INTO JOB_CCENTRE (JOB_NO, SLNO, CCKEY) VALUES ('J1', 1, 7)"));
    exec(
        QStringLiteral("INSERT INTO I_CHARGES (CHARGEKEY, SAC_CODE, CHARGEDESC, SORP) VALUES (9, '41010001', "
                       "'Delivery', 'S')"));
    ReopenDataSet(dmAccounts->cdsDeptL);
    ReopenDataSet(dmAccounts->cdsCCentreL);
    ReopenDataSet(lk().cdsChargesL);
    auto *form = newInvoiceOnScreen();
    scan(form, QStringLiteral("TEA"));
    DataGrid *g = form->cxgrdProdEntry;
    l().First();
    l().Edit();
    f(l(), "DEPTCODE").SetAsString(QStringLiteral("D1"));
    const auto focus = [g](const char *field) {
        for (int c = 0; c < g->model()->columnCount(); ++c)
            if (const GridColumn *col = g->model()->columnAt(c);
                col && col->fieldName == QLatin1String(field)) {
                g->view()->setCurrentIndex(g->model()->index(g->view()->currentIndex().row(), c));
                return true;
            }
        return false;
    };
    // Delete on the job clears the job alone.
    f(l(), "JOB_NO").SetAsString(QStringLiteral("J1"));
    ASSERT_TRUE(focus("JOB_NO"));
    QTest::keyClick(g->view(), Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_TRUE(f(l(), "JOB_NO").IsNull());
    EXPECT_EQ(f(l(), "DEPTCODE").AsString(), QStringLiteral("D1"));
    QStringList offered;
    {
        ScopedDialogAnswerer jobs(QStringLiteral("SearchExForm"), [&offered](QDialog &dlg) {
            auto &d = static_cast<TSearchExForm &>(dlg);
            DataSet *rows = d.dsSrch.GetDataSet();
            for (rows->First(); !rows->Eof(); rows->Next())
                offered << rows->FieldByName(QStringLiteral("JOB_NO")).AsString();
            EXPECT_TRUE(rows->Locate(QStringLiteral("JOB_NO"), QStringLiteral("J1")));
            d.cxbtnOK->click();
            return d.result();
        });
        QTest::keyClick(g->view(), Qt::Key_F4);
        QApplication::processEvents();
        EXPECT_EQ(jobs.count(), 1);
    }
    EXPECT_EQ(offered, QStringList{QStringLiteral("J1")});
    EXPECT_EQ(f(l(), "JOB_NO").AsString(), QStringLiteral("J1"));
    {
        ScopedDialogAnswerer centres(QStringLiteral("TI_SearchForm"), [](QDialog &dlg) {
            auto &d = static_cast<TI_SearchForm &>(dlg);
            DataSet *rows = d.dsInvSearch.GetDataSet();
            EXPECT_EQ(rows->RecordCount(), 1);
            d.cxbtnOk->click();
            return d.result();
        });
        emit g->buttonClicked(QStringLiteral("cccode"));
        QApplication::processEvents();
        EXPECT_EQ(centres.count(), 1);
    }
    EXPECT_EQ(f(l(), "CCKEY").AsInteger(), 7);
    EXPECT_EQ(f(l(), "cccode").AsString(), QStringLiteral("WS"));
    l().Post();
    snap(form, QStringLiteral("sales_invoice_job_cost_centre"));

    // A charge of the department's job: Delete on its department clears both.
    DataSet &c = iv().SalesDocs().cdsInvAcc;
    deleteChargeDepartment(form, c);
    EXPECT_TRUE(f(c, "DEPTCODE").IsNull());
    EXPECT_TRUE(f(c, "JOB_NO").IsNull());
    const QStringList texts = save(form);
    ASSERT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT DEPTCODE || '/' || JOB_NO || '/' || CCKEY FROM I_INVDET")).toString(),
        QStringLiteral("D1/J1/7"));
}

// A line scanned, Add for the next one, then a double click on the unit of the line above: the new line
// has its location and no quantity, so leaving it is refused, once; the cursor stays on it, no cell of
// the line above opens over it, and the line above keeps its quantity.
TEST_F(SalesInvoiceFormTest, ADoubleClickOnTheUnitAboveANewLineIsRefusedOnce) {
    auto *form = newInvoiceOnScreen();
    scan(form, QStringLiteral("3*TEA"));
    keyentry::ModalMessageBoxes boxes;
    form->cxbtnAdd->click();
    QApplication::processEvents();
    ASSERT_EQ(l().State(), DataSetState::Insert);
    DataGrid *g = form->cxgrdProdEntry;
    QTableView *v = g->view();
    const QModelIndex unit = g->model()->index(0, g->model()->columnOfField(QStringLiteral("UNITKEY")));
    keyentry::doubleClick(v->viewport(), v->visualRect(unit).center());
    QApplication::processEvents();
    EXPECT_EQ(boxes.shown, QStringList{QStringLiteral("Zero quantity not allowed!")});
    EXPECT_EQ(l().State(), DataSetState::Insert);
    EXPECT_EQ(g->model()->recNoAt(v->currentIndex().row()), -1);  // the cursor stays on the new line
    EXPECT_TRUE(v->selectionModel()->isRowSelected(v->currentIndex().row(), {}));  // and it is selected
    EXPECT_EQ(QApplication::focusWidget(), v);  // and no cell of the line above opened
    l().Cancel();
    ASSERT_EQ(l().RecordCount(), 1);
    EXPECT_EQ(f(l(), "QUANTITY").AsFloat(), 3);
}

// The customer's price type is the invoice's: the box shows it as the customer is typed, the lines are
// priced by it, and a type chosen in the box prices the lines that follow.
TEST_F(SalesInvoiceFormTest, TheCustomersPriceTypeIsShownAndPricesTheLines) {
    exec(QStringLiteral(
             "INSERT INTO PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE, PTYPEKEY) VALUES (:A, 'CUSTOMER ONE', "
             "'1201', 2)"),
         {{QStringLiteral("A"), Customer}});
    setPrice(tea, 2, 4.5);
    setPrice(sugar, 2, 6.25);
    auto *form = newInvoiceOnScreen();
    EXPECT_EQ(f(h(), "PTYPEKEY").AsInteger(), 2);
    EXPECT_EQ(form->cxdblkpPriceType->currentText(), QStringLiteral("Wholesale Price"));
    scan(form, QStringLiteral("TEA"));
    EXPECT_DOUBLE_EQ(n(l(), "PRICE"), 4.5);
    choose(form->cxdblkpPriceType, 1);
    EXPECT_EQ(f(h(), "PTYPEKEY").AsInteger(), 1);
    scan(form, QStringLiteral("SUGAR"));
    EXPECT_DOUBLE_EQ(n(l(), "PRICE"), 7);
    EXPECT_TRUE(save(form).isEmpty());
    EXPECT_EQ(num(QStringLiteral(
                  "SELECT PTYPEKEY FROM I_INVMAS WHERE INVKEY = (SELECT MAX(INVKEY) FROM I_INVMAS)")),
              1);
}

// The sums under the lines show the places of the currency, as the cells do (three here).
TEST_F(SalesInvoiceFormTest, TheSumsUnderTheLinesShowThePlacesOfTheCells) {
    exec(QStringLiteral("UPDATE CURRENCY SET DECIMALS = 3 WHERE CURRENCY_CODE = :C"),
         {{QStringLiteral("C"), dmAccounts->AC_BaseCurrency()}});
    dmAccounts->ReopenCurrencyList();
    auto *form = newInvoiceOnScreen();
    scan(form, QStringLiteral("3*TEA"));
    DataGrid *g = form->cxgrdProdEntry;
    const int rec = g->model()->recNoAt(0);
    EXPECT_EQ(g->cellText(rec, QStringLiteral("amount")), QStringLiteral("15.000"));
    for (const char *field : {"amount", "DISC_AMOUNT", "netamount"})
        EXPECT_EQ(g->footerText(QLatin1String(field)), g->cellText(rec, QLatin1String(field))) << field;
}

// Tab out of the barcode box goes on to "Paid Now"; Tab out of the discount amount goes on to Save.
// Enter from a new invoice's date walks its header as it is seen: the kind and the payment above the
// date, the references under it, the customer's box, the terms' box, then the lines; never the arrows
// that scroll the pages' tabs.
TEST_F(SalesInvoiceFormTest, EnterWalksTheHeaderAsItIsSeenIntoTheLines) {
    auto *form = open<TI_SalesInvoiceForm>();
    form->btnNew->click();
    QApplication::processEvents();
    EXPECT_EQ(
        keyentry::enterStopsToGrid(form->cxgrdProdEntry, {{QStringLiteral("cxdbbtnAcCodeH"), Customer}})
            .toStdString(),
        "cxdbeVchDate rgTranType cxDBRgPaymentType cxdbtxtRef2 cxdbtxtRef1 cxDBTextEdit22 cxdbbtnAcCodeH "
        "cxdblkpPriceType cxdbtxtNarr edtShipTo edtContact edtAddress1 edtAddress2 edtAddress3 edtTel1 "
        "edtTel2 "
        "edtFax cxdbtxtCrDays cxdbeDueDate cxdblkpTerms cxdblkpSalesman edtShippingMethod edtShippingTerms "
        "grid:PRODCODE");
    form->Header().Cancel();
}

TEST_F(SalesInvoiceFormTest, TabLeadsFromTheBarcodeToPaidNowAndFromTheDiscountToSave) {
    auto *form = newInvoiceOnScreen();
    ASSERT_TRUE(form->edtPaidNow->isVisible());  // a credit invoice shows the payment now
    form->cxtxtBarCode->setFocus();
    QApplication::processEvents();
    keyentry::press(Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), form->edtPaidNow);
    form->cxdbtxtDiscAmt->setFocus();
    QApplication::processEvents();
    keyentry::press(Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), form->btnSave);
}

// "Services" is taken only on a new invoice without lines or charges; an invoice of services shows no item
// total and no delivery-order download; the download buttons are those of the codes in use; the accounts
// edition starts an invoice as services.
TEST_F(SalesInvoiceFormTest, ServicesAreChosenOnlyOnANewInvoiceWithoutLinesOrCharges) {
    exec(QStringLiteral("UPDATE TRANCTRL SET ENABLED = 0 WHERE TRAN_CODE = 30"));
    exec(QStringLiteral("UPDATE TRANCTRL SET ENABLED = 1 WHERE TRAN_CODE IN (31, 32)"));
    exec(
        QStringLiteral("INSERT INTO I_CHARGES (CHARGEKEY, SAC_CODE, CHARGEDESC, SORP) VALUES (9, '41010001', "
                       "'Delivery', 'S')"));
    ReopenDataSet(lk().cdsChargesL);
    auto *form = newInvoiceOnScreen();
    EXPECT_FALSE(form->btnQuotation->isVisibleTo(form));
    EXPECT_TRUE(form->btnSalesOrder->isVisibleTo(form));
    const auto choice = [form](const char *text) {
        for (auto *b : form->rgTranType->findChildren<QRadioButton *>())
            if (b->text() == QLatin1String(text))
                return b;
        return static_cast<QRadioButton *>(nullptr);
    };
    QRadioButton *services = choice("Services"), *items = choice("Items");
    ASSERT_TRUE(services && items);
    const auto type = [this] { return f(h(), "TRAN_TYPE").AsInteger(); };

    DataSet &c = iv().SalesDocs().cdsInvAcc;
    c.Append();
    f(c, "CHARGEKEY").SetAsInteger(9);
    f(c, "AMOUNT").SetAsFloat(5);
    c.Post();
    services->click();
    QApplication::processEvents();
    EXPECT_EQ(type(), 0);  // a charge fixes the type
    EXPECT_TRUE(items->isChecked());
    c.Delete();

    services->click();
    QApplication::processEvents();
    EXPECT_EQ(type(), 1);
    EXPECT_EQ(form->cxpgTrans->tabText(form->cxpgTrans->indexOf(form->cxtbsChargesEntry)),
              QStringLiteral("Services"));
    EXPECT_FALSE(form->cxpgTrans->isTabVisible(form->cxpgTrans->indexOf(form->cxtbsProdEntry)));
    EXPECT_FALSE(form->lblItemTotal->isVisibleTo(form));
    EXPECT_FALSE(form->cxDBTextEdit2->isVisibleTo(form));
    EXPECT_FALSE(form->btnDeliveryOrder->isVisibleTo(form));
    snap(form, QStringLiteral("sales_invoice_services"));
    items->click();
    QApplication::processEvents();
    EXPECT_EQ(type(), 0);
    EXPECT_TRUE(form->lblItemTotal->isVisibleTo(form));
    EXPECT_TRUE(form->btnDeliveryOrder->isVisibleTo(form));

    scan(form, QStringLiteral("TEA"));
    services->click();
    QApplication::processEvents();
    EXPECT_EQ(type(), 0);  // so does a line
    form->btnUndo->click();

    struct Edition {
        QString was = CurrentProgCode;
        ~Edition() { CurrentProgCode = was; }
    } edition;
    CurrentProgCode = QStringLiteral("MOLVOA");
    form->btnNew->click();
    EXPECT_EQ(type(), 1);
}

// The payment panel: a cash invoice hides the payment now and the balance due, a credit one shows them;
// a payment method of type 1 ("Advance Payment") reads "Amount" and shows the advance invoice's number.
TEST_F(SalesInvoiceFormTest, ThePaymentPanelFollowsCreditOrCashAndThePaymentMethod) {
    auto *form = newInvoiceOnScreen();
    const auto payment = [form](const char *text) {
        for (auto *b : form->cxDBRgPaymentType->findChildren<QRadioButton *>())
            if (b->text() == QLatin1String(text))
                return b;
        return static_cast<QRadioButton *>(nullptr);
    };
    ASSERT_TRUE(payment("Cash") && payment("Credit"));
    const QList<QWidget *> panel{form->lblPaidNow, form->edtPaidNow, form->lblBalanceDue, form->edtBalanceDue,
                                 form->cxDBLkpPaymentMethod};
    const auto shown = [form](const QList<QWidget *> &ws) {
        int n = 0;
        for (QWidget *w : ws) n += w->isVisibleTo(form) ? 1 : 0;
        return n;
    };
    payment("Cash")->click();
    QApplication::processEvents();
    EXPECT_EQ(f(h(), "CREDIT").AsString(), QStringLiteral("N"));
    EXPECT_EQ(shown(panel), 0);
    payment("Credit")->click();
    QApplication::processEvents();
    EXPECT_EQ(shown(panel), int(panel.size()));
    EXPECT_FALSE(form->edtAdvanceInvNo->isVisibleTo(form));
    choose(form->cxDBLkpPaymentMethod, 1);
    EXPECT_EQ(form->lblPaidNow->text(), QStringLiteral("Amount"));
    EXPECT_TRUE(form->edtAdvanceInvNo->isVisibleTo(form));
    choose(form->cxDBLkpPaymentMethod, 0);
    EXPECT_EQ(form->lblPaidNow->text(), QStringLiteral("Paid Now"));
    EXPECT_FALSE(form->edtAdvanceInvNo->isVisibleTo(form));
}

// A discount percentage typed on a line gives the amount the accounts side gives: 10 % of 1.45 is 0.15 and
// 14.5 % of 1.00 is 0.15, rounded once to the currency's places.
TEST_F(SalesInvoiceFormTest, ALineDiscountPercentageTypedRoundsAsTheAccountsSide) {
    setPrice(tea, 1, 1.45, true);
    setPrice(sugar, 1, 1, true);
    auto *form = newInvoiceOnScreen();
    DataGrid *g = form->cxgrdProdEntry;
    const struct {
        const char *code, *percent, *discount;
    } lines[] = {{"TEA", "10", "0.15"}, {"SUGAR", "14.5", "0.15"}};
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(lines[row].code);
        scan(form, QLatin1String(lines[row].code));
        ASSERT_EQ(g->model()->rowCount(), row + 1);
        g->view()->setFocus();
        g->view()->setCurrentIndex(
            g->model()->index(row, g->model()->columnOfField(QStringLiteral("DISC_PER"))));
        QApplication::processEvents();
        ASSERT_EQ(keyentry::focusedField(g), QStringLiteral("grid:DISC_PER"));
        ScopedMessageAnswerer messages;
        keyentry::typeText(QLatin1String(lines[row].percent));
        keyentry::press(Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(g->cellText(g->model()->recNoAt(row), QStringLiteral("DISC_AMOUNT")),
                  QLatin1String(lines[row].discount));
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    }
}
