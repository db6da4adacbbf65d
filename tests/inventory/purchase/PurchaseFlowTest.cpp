// The purchase-side screens driven offscreen: an order typed in, received in two goods received, bought
// from both with charges and partly returned, the stock, cost and ledger following each step; the order
// refuses a change once received; a refused save leaves nothing; a consignment costing posted from its
// screen.
#include "tests/inventory/masters/MastersFixture.h"

#include "inventory/core/IvPurchaseDocs.h"
#include "inventory/core/ui/I_PchCosting.h"
#include "inventory/core/ui/I_PurchaseDownloads.h"
#include "inventory/core/ui/I_PurchaseSide.h"
#include "platform/db/Database.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "shell/core/DataHelpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "shell/core/SessionState.h"
#include "tests/support/KeyEntry.h"

using namespace stock;

namespace {

class PurchaseFlowTest : public MastersTest {
protected:
    void SetUp() override {
        MastersTest::SetUp();
        if (HasFatalFailure())
            return;
        a = addProduct(QStringLiteral("A"));
        opening(a, Loc1, 10, 50);
    }
    // The screen opened and made the active window (a typed field is written when its editor is left).
    template <class Form>
    Form *show() {
        Form *form = open<Form>();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        return form;
    }
    // Saves the screen's document by its button; the messages shown.
    QStringList saveBy(TI_BaseTransForm *form) {
        ScopedMessageAnswerer messages;
        form->btnSave->click();
        QApplication::processEvents();
        return messages.texts();
    }
    double onOrder() {
        return num(QStringLiteral("SELECT COALESCE(ONORDER_QTY, 0) FROM I_PRODUCT WHERE PRODKEY = :P"),
                   {{QStringLiteral("P"), a}});
    }
    // A received quantity of the order through the goods received screen.
    int receive(int poKey, double qty) {
        auto *grv = show<TI_GRVForm>();
        grv->btnNew->click();
        pick(lk().cdsPOForPCHMas, lk().cdsPOForPCHDet, "POKEY", poKey, "PURCHASED");
        iv().InsertFromPOtoGRV();
        DataSet &l = iv().PurchaseDocs().cdsGRVDet;
        l.First();
        l.Edit();
        f(l, "QUANTITY").SetAsFloat(qty);
        l.Post();
        EXPECT_TRUE(saveBy(grv).isEmpty());
        return f(iv().PurchaseDocs().cdsGRVMas, "GRVKEY").AsInteger();
    }
    // What the voucher of the document puts on the supplier (debit positive).
    double onSupplier(int code, int docNo) {
        return num(
            QStringLiteral("SELECT SUM(IIF(DR_CR = 'D', 1, -1) * AMOUNT) FROM TRANHEAD WHERE TRAN_CODE = :C "
                           "AND VOUCHER_NO = :N AND FIN_YR_CODE = 1 AND AC_CODE = :A"),
            {{QStringLiteral("C"), code}, {QStringLiteral("N"), docNo}, {QStringLiteral("A"), Supplier}});
    }
    // The consignment journals' lines (debit positive), of one account or all.
    double journal(const QString &account = QString()) {
        return num(QStringLiteral(
                       "SELECT COALESCE(SUM(IIF(D.DR_CR = 'D', 1, -1) * D.AMOUNT), 0) FROM TRANDET D JOIN "
                       "TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO WHERE "
                       "H.TRAN_CODE = 19") +
                   (account.isEmpty() ? QString() : QStringLiteral(" AND D.AC_CODE = '%1'").arg(account)));
    }
    // A new purchase of the supplier on screen, its first line started by Add: the keys go to its Code.
    TI_PurchaseForm *purchaseAtItsFirstLine(const QString &invNo) {
        auto *pch = show<TI_PurchaseForm>();
        pch->btnNew->click();
        type(pch->cxdbbtnAcCodeH, Supplier);
        type(pch->edtInvNo, invNo);
        pch->cxbtnAdd->click();
        QApplication::processEvents();
        return pch;
    }
    // The totals strip as it reads: each box shown under its caption, in the strip's order.
    static QStringList strip(TI_BaseTransForm *form) {
        QStringList shown;
        for (DBCalcEdit *box : form->cxgrpTotal->findChildren<DBCalcEdit *>())
            if (box->isVisibleTo(form) && box->dataField() != QLatin1String("DISC_PER")) {
                QLabel *caption = form->TotalCaption(box);
                shown << (caption && caption->isVisibleTo(form) ? caption->text() : QStringLiteral("?")) +
                             QLatin1Char('=') + box->text();
            }
        return shown;
    }
    int a = 0;
};

}  // namespace

TEST_F(PurchaseFlowTest, AnOrderReceivedTwiceIsBoughtWithChargesAndPartlyReturned) {
    // The order: the code typed into the line finds the product.
    auto *po = show<TI_POrderForm>();
    po->btnNew->click();
    type(po->cxdbbtnAcCodeH, Supplier);
    EXPECT_EQ(po->lblSupplierName->text(), dmAccounts->GetAcName(Supplier));
    DataSet &pl = iv().PurchaseDocs().cdsPoDet;
    pl.Append();
    f(pl, "PRODCODE").SetAsString(QStringLiteral("a"));
    QApplication::processEvents();
    EXPECT_EQ(f(pl, "PRODKEY").AsInteger(), a);
    EXPECT_EQ(f(pl, "LOCKEY").AsInteger(), po->LocKey1);
    f(pl, "QUANTITY").SetAsFloat(10);
    f(pl, "PRICE").SetAsFloat(100);
    pl.Post();
    ASSERT_TRUE(saveBy(po).isEmpty());
    const int poKey = f(iv().PurchaseDocs().cdsPoMas, "POKEY").AsInteger();
    EXPECT_DOUBLE_EQ(onOrder(), 10);

    const int grv1 = receive(poKey, 4);
    const int grv2 = receive(poKey, 6);
    EXPECT_DOUBLE_EQ(stockAt(a, Loc1), 20);

    // The order received is no longer changed.
    po = show<TI_POrderForm>();
    {
        ScopedMessageAnswerer messages;
        po->btnEdit->click();
        EXPECT_EQ(messages.texts(),
                  QStringList{QStringLiteral("Cannot Edit!, This Purchase Order is already downloaded")});
    }
    EXPECT_FALSE(iv().PurchaseDocs().cdsPoMas.IsEditing());

    // The purchase of both goods received, freight billed by the supplier and duty paid to customs.
    auto *pch = show<TI_PurchaseForm>();
    pch->btnNew->click();
    type(pch->cxdbbtnAcCodeH, Supplier);
    type(pch->edtInvNo, QStringLiteral("S-1"));
    for (int grv : {grv1, grv2}) {
        pick(lk().cdsGRVforPCHMas, lk().cdsGRVforPCHDet, "GRVKEY", grv, "PURCHASED");
        iv().InsertFromGRVtoPCH();
    }
    ASSERT_EQ(iv().PurchaseDocs().cdsPchDet.RecordCount(), 2);
    charge(1, 50, true);
    charge(2, 150, false);
    DataSet &h = iv().PurchaseDocs().cdsPchMas;
    EXPECT_NEAR(n(h, "COSTFACTOR"), 1.2, 1e-12);
    EXPECT_EQ(pch->edtPayable->text().remove(QLatin1Char(',')).toDouble(), 1050);
    ASSERT_TRUE(saveBy(pch).isEmpty());
    snap(pch, QStringLiteral("purchase"));
    const int pchKey = f(h, "PCHKEY").AsInteger();
    const int pchNo = f(h, "PCHNO").AsInteger();
    EXPECT_DOUBLE_EQ(stockAt(a, Loc1), 20);
    EXPECT_NEAR(avgCost(a), (500 + 1200) / 20.0, 1e-9);
    EXPECT_DOUBLE_EQ(onSupplier(2, pchNo), -1050);
    EXPECT_DOUBLE_EQ(voucherLines(2, pchNo, Inventory), 1200);
    EXPECT_DOUBLE_EQ(voucherLines(2, pchNo, QStringLiteral("51020002")), -150);
    EXPECT_DOUBLE_EQ(onOrder(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT TRANSFERRED FROM I_POMAS WHERE POKEY = :K"),
                     {{QStringLiteral("K"), poKey}})
                  .toString(),
              QStringLiteral("Y"));

    // One piece of each line back at the landed cost.
    auto *pr = show<TI_PchReturnForm>();
    pr->btnNew->click();
    choose(pr->cmbPurchase, pchKey);
    EXPECT_EQ(f(iv().PurchaseDocs().cdsPRMas, "PCHKEY").AsInteger(), pchKey);
    pick(lk().cdsPchForPRMas, lk().cdsPchForPRDet, "PCHKEY", pchKey, "RETURNED");
    iv().InsertFromPCHtoPR();
    DataSet &rl = iv().PurchaseDocs().cdsPRDet;
    ASSERT_EQ(rl.RecordCount(), 2);
    for (rl.First(); !rl.Eof(); rl.Next()) {
        rl.Edit();
        f(rl, "QUANTITY").SetAsFloat(1);
        rl.Post();
    }
    ASSERT_TRUE(saveBy(pr).isEmpty());
    // The strip names each figure (no caption stands over nothing) with the currency's decimals, and the
    // header names the currency.
    EXPECT_EQ(strip(pr), (QStringList{QStringLiteral("Item Total=200.00"), QStringLiteral("Tax=0.00"),
                                      QStringLiteral("Net Amount=200.00")}));
    for (QLabel *l : pr->cxgrpTotal->findChildren<QLabel *>())
        EXPECT_TRUE(!l->isVisibleTo(pr) || l->text() != QLatin1String("Other Charges"));
    EXPECT_TRUE(pr->cxdblkpCurr->currentText().startsWith(
        f(iv().PurchaseDocs().cdsPRMas, "CURRENCY_CODE").AsString()))
        << pr->cxdblkpCurr->currentText().toStdString();
    const int prNo = f(iv().PurchaseDocs().cdsPRMas, "PRNO").AsInteger();
    EXPECT_DOUBLE_EQ(stockAt(a, Loc1), 18);
    EXPECT_DOUBLE_EQ(onSupplier(10, prNo), 200);
    EXPECT_DOUBLE_EQ(voucherLines(10, prNo, Inventory), -170);

    // The order's Downloads page lists what drew on it; a cancelled goods received no longer does.
    DataSet drawn;
    iv().OpenDocumentsOfOrder(drawn, poKey);
    const int listed = drawn.RecordCount();
    EXPECT_GE(listed, 2);
    exec(QStringLiteral("UPDATE I_GRVMAS SET TRAN_STATUS = 'C' WHERE GRVKEY = %1").arg(grv1));
    iv().OpenDocumentsOfOrder(drawn, poKey);
    EXPECT_EQ(drawn.RecordCount(), listed - 1);
}

// The download buttons of the goods received and the purchase open their dialogs on what is still open:
// the order's balance after each receipt, then the goods received not yet bought; the ticked lines come in.
TEST_F(PurchaseFlowTest, TheDownloadDialogsOfferWhatIsStillOpen) {
    auto *po = show<TI_POrderForm>();
    po->btnNew->click();
    type(po->cxdbbtnAcCodeH, Supplier);
    line(iv().PurchaseDocs().cdsPoDet, a, 10, 15.6);
    ASSERT_TRUE(saveBy(po).isEmpty());

    struct Seen {
        QString title;
        int headers = 0;
        QList<double> balances;
        QStringList prices;  // as the lines' grid shows them
    };
    // Answers the dialog: what it shows of every header, then the lines of the first (or last) ticked and
    // Download.
    const auto takeAll = [](const char *name, Seen &seen, bool last = false) {
        return std::make_unique<ScopedDialogAnswerer>(QLatin1String(name), [&seen, last](QDialog &d) {
            auto &dlg = static_cast<TI_BaseDownloadForm &>(d);
            seen.title = dlg.windowTitle();
            DataSet &h = *dlg.dsHeader.GetDataSet();
            seen.headers = h.RecordCount();
            seen.balances.clear();
            seen.prices.clear();
            for (h.First(); !h.Eof(); h.Next()) {
                DataSet &l = *dlg.dsLines.GetDataSet();
                for (l.First(); !l.Eof(); l.Next()) {
                    seen.balances << l.FieldByName(QStringLiteral("BALQTY")).AsFloat();
                    seen.prices << dlg.cxgrdDetTrans->cellText(l.RecNo(), QStringLiteral("PRICE"));
                }
            }
            if (last)
                h.Last();
            else
                h.First();
            dlg.cxBtnSelectAll->click();
            dlg.cxbtnDwnld->click();
            return dlg.result();
        });
    };
    const auto receive = [&](double qty, Seen &seen) {
        auto *grv = show<TI_GRVForm>();
        grv->btnNew->click();
        type(grv->cxdbbtnAcCodeH, Supplier);
        {
            const auto answer = takeAll("PODwnloadForm", seen);
            grv->cxbtnPODwnld->click();
        }
        DataSet &l = iv().PurchaseDocs().cdsGRVDet;
        ASSERT_EQ(l.RecordCount(), 1);
        l.First();
        l.Edit();
        f(l, "QUANTITY").SetAsFloat(qty);
        l.Post();
        EXPECT_TRUE(saveBy(grv).isEmpty());
    };
    Seen first, second;
    receive(4, first);
    EXPECT_EQ(first.title, QStringLiteral("Download Purchase Order"));
    EXPECT_EQ(first.balances, QList<double>{10});
    EXPECT_EQ(first.prices, QStringList{QStringLiteral("15.60")});
    receive(6, second);
    EXPECT_EQ(second.balances, QList<double>{6});
    EXPECT_DOUBLE_EQ(stockAt(a, Loc1), 20);

    auto *pch = show<TI_PurchaseForm>();
    pch->btnNew->click();
    type(pch->cxdbbtnAcCodeH, Supplier);
    type(pch->edtInvNo, QStringLiteral("S-9"));
    // One goods received a download, both listed until the purchase is saved.
    Seen received;
    for (const bool last : {false, true}) {
        const auto answer = takeAll("GRVDwnloadForm", received, last);
        pch->cxbtnGRVDwnld->click();
        EXPECT_EQ(received.title, QStringLiteral("Download GRV"));
        EXPECT_EQ(received.headers, 2);
        EXPECT_EQ(received.balances, (QList<double>{4, 6}));
        EXPECT_EQ(received.prices, (QStringList{QStringLiteral("15.60"), QStringLiteral("15.60")}));
    }
    DataSet &pl = iv().PurchaseDocs().cdsPchDet;
    ASSERT_EQ(pl.RecordCount(), 2);
    double quantity = 0;
    for (pl.First(); !pl.Eof(); pl.Next()) quantity += n(pl, "QUANTITY");
    EXPECT_DOUBLE_EQ(quantity, 10);
    EXPECT_TRUE(saveBy(pch).isEmpty());
}

// Services only while the new document has no lines: the radio's choice is kept or put back, on the purchase
// and on the purchase order.
TEST_F(PurchaseFlowTest, TheTypeTurnsToServicesOnlyWithoutLines) {
    const auto check = [this](TI_DocEntryForm *form, DataSet &h, DataSet &lines) {
        SCOPED_TRACE(form->objectName().toStdString());
        form->btnNew->click();
        type(form->cxdbbtnAcCodeH, Supplier);
        const auto choose = [form](int index) {
            form->rgTranType->findChildren<QRadioButton *>().at(index)->click();
            QApplication::processEvents();
        };
        choose(1);
        EXPECT_EQ(f(h, "TRAN_TYPE").AsInteger(), 1);
        choose(0);
        EXPECT_EQ(f(h, "TRAN_TYPE").AsInteger(), 0);
        line(lines, a, 3, 40);
        choose(1);
        EXPECT_EQ(f(h, "TRAN_TYPE").AsInteger(), 0);
        EXPECT_EQ(form->rgTranType->itemIndex(), 0);
    };
    check(show<TI_PurchaseForm>(), iv().PurchaseDocs().cdsPchMas, iv().PurchaseDocs().cdsPchDet);
    check(show<TI_POrderForm>(), iv().PurchaseDocs().cdsPoMas, iv().PurchaseDocs().cdsPoDet);
}

// An overseas order shows its shipping details, the ship-to rows holding the company's address at first;
// what is typed there is saved with the order; a local order has no such page.
TEST_F(PurchaseFlowTest, AnOverseasOrderShipsToTheCompanyUnlessTold) {
    {
        DbTransaction tr(db);
        addCompany(tr, QStringLiteral("TT"), QStringLiteral("Test Trading"));
        tr.commit();
    }
    exec(QStringLiteral("UPDATE COMPANY SET ADDRESS1 = 'Building 12', FACSIMILE = '17001009'"));
    exec(QStringLiteral("INSERT INTO PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE, CONTACT_PERSON, ADDRESS1, "
                        "TELEPHONE1, FACSIMILE) VALUES (:A, 'SUPPLIER ONE', '2101', 'Omar', 'Gate 4', "
                        "'17222333', '17222334')"),
         {{QStringLiteral("A"), Supplier}});
    auto *po = show<TI_POrderForm>();
    QTabWidget *pages = po->cxpgTrans;
    const auto shown = [&] { return pages->isTabVisible(pages->indexOf(po->cxTsShipping)); };
    const auto editor = [&](const char *name) { return po->cxTsShipping->findChild<DBTextEdit *>(name); };
    po->btnNew->click();
    type(po->cxdbbtnAcCodeH, Supplier);
    // The supplier's contact and address, as the order keeps them.
    const auto header = [&](const char *name) { return po->cxgrpHD2->findChild<DBTextEdit *>(name); };
    ASSERT_TRUE(header("edtSupplierContact"));
    EXPECT_EQ(header("edtSupplierContact")->text(), QStringLiteral("Omar"));
    EXPECT_EQ(header("edtSupplierAddress1")->text(), QStringLiteral("Gate 4"));
    EXPECT_EQ(header("edtSupplierTel1")->text(), QStringLiteral("17222333"));
    EXPECT_EQ(header("edtSupplierFax")->text(), QStringLiteral("17222334"));
    EXPECT_EQ(header("edtSupplierContact")->focusPolicy(), Qt::ClickFocus);
    EXPECT_FALSE(shown());
    auto *kind = po->findChild<DBRadioGroup *>(QStringLiteral("cmbPOType"));
    ASSERT_TRUE(kind);
    kind->findChildren<QRadioButton *>().at(1)->click();  // Overseas
    QApplication::processEvents();
    ASSERT_TRUE(shown());
    pages->setCurrentWidget(po->cxTsShipping);
    ASSERT_TRUE(editor("edtShipToName"));
    EXPECT_EQ(editor("edtShipToName")->text(), QStringLiteral("Test Trading"));
    EXPECT_EQ(editor("edtShipToAddr1")->text(), QStringLiteral("Building 12"));
    EXPECT_EQ(editor("edtShipToFax")->text(), QStringLiteral("17001009"));
    snap(po, QStringLiteral("purchase_order_shipping"));
    editor("edtShipToName")->setFocus();
    QTest::keyClick(editor("edtShipToName"), Qt::Key_A, Qt::ControlModifier);  // the company's name replaced
    type(editor("edtShipToName"), QStringLiteral("Warehouse 2"));
    type(editor("edtForwarder"), QStringLiteral("Gulf Freight"));
    line(iv().PurchaseDocs().cdsPoDet, a, 1, 10);
    ASSERT_TRUE(saveBy(po).isEmpty());
    const QVariantHash key{{QStringLiteral("K"), f(iv().PurchaseDocs().cdsPoMas, "POKEY").AsInteger()}};
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT SHIPTONAME || '/' || FORWARDER FROM I_POMAS WHERE POKEY = :K"), key)
            .toString(),
        QStringLiteral("Warehouse 2/Gulf Freight"));
    EXPECT_TRUE(shown());
    po->btnNew->click();
    EXPECT_FALSE(shown());
    EXPECT_NE(pages->currentWidget(), po->cxTsShipping);
}

// A save the database refuses: the message, nothing written, the entry as it was; saved once it is taken.
TEST_F(PurchaseFlowTest, ARefusedSaveLeavesNothing) {
    auto *pch = show<TI_PurchaseForm>();
    pch->btnNew->click();
    type(pch->cxdbbtnAcCodeH, Supplier);
    type(pch->edtInvNo, QStringLiteral("S-2"));
    line(iv().PurchaseDocs().cdsPchDet, a, 3, 40);
    DbFaults::failNextExecuteOf(QStringLiteral("INSERT INTO I_PCHDET"));
    EXPECT_FALSE(saveBy(pch).isEmpty());
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_PCHMAS")), 0);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM TRANHEAD WHERE TRAN_CODE = 2")), 0);
    EXPECT_DOUBLE_EQ(stockAt(a, Loc1), 10);
    EXPECT_EQ(iv().PurchaseDocs().cdsPchMas.State(), DataSetState::Insert);
    EXPECT_EQ(iv().PurchaseDocs().cdsPchDet.RecordCount(), 1);
    ASSERT_TRUE(saveBy(pch).isEmpty());
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_PCHMAS")), 1);
    EXPECT_DOUBLE_EQ(stockAt(a, Loc1), 13);
}

// A consignment's purchase costed from the costing screen: the charge posted in a journal voucher and the
// purchase re-costed.
TEST_F(PurchaseFlowTest, AConsignmentIsCostedAndPosted) {
    exec(QStringLiteral("UPDATE I_SETTINGS SET AAC_CODE = '12040009'"));
    exec(
        QStringLiteral("INSERT INTO I_CHARGES (CHARGEKEY, PAC_CODE, SAC_CODE, CHARGEDESC, SORP) "
                       "VALUES (901, '12040009', '12040009', 'CONSIGNMENT', 'P')"));
    const int p = addProduct(QStringLiteral("CONS"));
    post({.code = 2, .lines = {{.prod = p, .qty = 10, .price = 100}}, .consNo = "77"});
    auto *form = show<TI_PchCostingForm>();
    form->btnNew->click();
    iv().PurchaseDocs().PickConsignment(QStringLiteral("77"), Supplier, 1000);
    DataSet &cl = iv().PurchaseDocs().cdsCostDet;
    cl.Append();
    f(cl, "AC_CODE").SetAsString(QStringLiteral("52010001"));
    f(cl, "AMOUNT").SetAsFloat(100);
    cl.Post();
    {
        ScopedMessageAnswerer messages({mrYes});
        form->cxBtnPost->click();
        QApplication::processEvents();
        ASSERT_FALSE(messages.texts().isEmpty());
        EXPECT_EQ(messages.texts().first(), PostCostingQuestion)
            << messages.texts().join(QLatin1Char('|')).toStdString();
    }
    const int jv = f(iv().PurchaseDocs().cdsCostMas, "JVNO").AsInteger();
    EXPECT_GT(jv, 0);
    EXPECT_DOUBLE_EQ(journal(), 0);
    EXPECT_NEAR(avgCost(p), 110, 1e-9);

    // The charge lowered and posted again: the same voucher, still balanced, the cost following.
    form->btnEdit->click();
    cl.First();
    cl.Edit();
    f(cl, "AMOUNT").SetAsFloat(60);
    cl.Post();
    {
        ScopedMessageAnswerer messages({mrYes});
        form->cxBtnPost->click();
        QApplication::processEvents();
    }
    EXPECT_EQ(f(iv().PurchaseDocs().cdsCostMas, "JVNO").AsInteger(), jv);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM TRANHEAD WHERE TRAN_CODE = 19")), 1);
    EXPECT_DOUBLE_EQ(journal(), 0);
    EXPECT_DOUBLE_EQ(journal(QStringLiteral("12040009")), 60);
    EXPECT_NEAR(avgCost(p), 106, 1e-9);
}

// A line typed in by keys shows in the totals as soon as the user leaves the lines for another field, not
// only at the save; the cost factor shows four places.
TEST_F(PurchaseFlowTest, TheTotalsShowATypedLineOnceTheLinesAreLeft) {
    using namespace keyentry;
    auto *pch = purchaseAtItsFirstLine(QStringLiteral("S-7"));
    DataGrid *g = pch->cxgrdProdEntry;
    ASSERT_EQ(focusedField(g), QStringLiteral("grid:PRODCODE"));
    typeText(QStringLiteral("A"));
    QStringList stops;
    enterTo(g, QStringLiteral("grid:QUANTITY"), QStringLiteral("3"), stops);
    enterTo(g, QStringLiteral("grid:PRICE"), QStringLiteral("50"), stops);
    press(Qt::Key_Return);
    QTest::mouseClick(pch->cxdbtxtNarr, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(pch->cxDBTextEdit2->text(), QStringLiteral("150.00"));
    EXPECT_EQ(pch->cxDBTextEdit1->text(), QStringLiteral("150.00"));
    EXPECT_EQ(pch->edtPayable->text(), QStringLiteral("150.00"));
    charge(1, 10, true);
    QApplication::processEvents();
    EXPECT_EQ(pch->edtCostFactor->text(), QStringLiteral("1.0667"));
    EXPECT_EQ(pch->cxDBTextEdit1->text(), QStringLiteral("160.00"));
    iv().PurchaseDocs().cdsPchMas.Cancel();
    iv().PurchaseDocs().cdsPchMas.CancelUpdates();
}

// The unit cell of a line by keys: what is typed replaces the unit shown, the list offers the units of the
// product's family only, F4 opens it, and the Enter that picks from it goes on to the quantity.
TEST_F(PurchaseFlowTest, TheUnitCellTakesTypingOffersTheFamilyOpensOnF4AndGoesOnAfterAPick) {
    using namespace keyentry;
    ASSERT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_UNIT WHERE UNITDESC = 'KG' AND LUNITKEY <> :L"),
                  {{QStringLiteral("L"), Pcs}}),
              1);  // a unit of another family
    auto *pch = purchaseAtItsFirstLine(QStringLiteral("S-8"));
    DataGrid *g = pch->cxgrdProdEntry;
    typeText(QStringLiteral("A"));
    QStringList stops;
    enterTo(g, QStringLiteral("grid:UNITKEY"), QStringLiteral("D"), stops);
    const auto editor = [] { return qobject_cast<QComboBox *>(QApplication::focusWidget()); };
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->currentText(), QStringLiteral("D"));
    QStringList offered;
    for (int i = 0; i < editor()->count(); ++i) offered << editor()->itemText(i);
    EXPECT_FALSE(offered.contains(QStringLiteral("KG")));
    EXPECT_EQ(offered.size(), int(num(QStringLiteral("SELECT COUNT(*) FROM I_UNIT WHERE LUNITKEY = :L"),
                                      {{QStringLiteral("L"), Pcs}})));

    press(Qt::Key_Escape);  // the typing undone: the cell as it was
    press(Qt::Key_F4);
    QApplication::processEvents();
    ASSERT_TRUE(editor() || QApplication::focusWidget());
    QComboBox *list = nullptr;
    for (QWidget *w = QApplication::focusWidget(); w && !list; w = w->parentWidget())
        list = qobject_cast<QComboBox *>(w);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->view()->isVisible());
    const int dozen = list->findText(QStringLiteral("DOZEN"));
    ASSERT_GE(dozen, 0);
    list->view()->setCurrentIndex(list->model()->index(dozen, 0));
    QTest::keyClick(list->view(), Qt::Key_Return);  // one Enter: the pick, and on
    QApplication::processEvents();
    EXPECT_EQ(focusedField(g), QStringLiteral("grid:QUANTITY"));
    EXPECT_EQ(f(iv().PurchaseDocs().cdsPchDet, "UNITKEY").AsInteger(), Dozen);
    iv().PurchaseDocs().cdsPchMas.Cancel();
    iv().PurchaseDocs().cdsPchMas.CancelUpdates();
}

// Enter from a new document's date goes through the header as it is seen, the document's own fields (made
// after the lines) among the shared ones: box after box, each box's rows top to bottom, and only then
// into the lines. The supplier's invoice number a purchase needs is typed on the way.
TEST_F(PurchaseFlowTest, EnterReachesTheDocumentsOwnHeaderFieldsBeforeTheLines) {
    using namespace keyentry;
    const auto stopsOf = [this](TI_BaseTransForm *form) {
        form->btnNew->click();
        QApplication::processEvents();
        const QString stops =
            enterStopsToGrid(form->cxgrdProdEntry, {{QStringLiteral("cxdbbtnAcCodeH"), Supplier}});
        form->Header().Cancel();
        return stops.toStdString();
    };
    EXPECT_EQ(
        stopsOf(show<TI_PurchaseForm>()),
        "cxdbeVchDate rgTranType edtInvNo edtInvDate edtConsNo cxDBRadioGroup1 cxdbbtnAcCodeH cxdbtxtNarr "
        "edtRefNo edtRefDate edtCrDays edtDueDate edtGRVDate grid:PRODCODE");
    EXPECT_EQ(
        stopsOf(show<TI_PchReturnForm>()),
        "cxdbeVchDate cmbPurchase cxDBRadioGroup1 cxdbbtnAcCodeH cxdbtxtNarr edtCrDays edtDueDate edtRefNo "
        "grid:PRODCODE");
}

// The tax total of the purchase and of the purchase return, with its caption, is shown only where tax is
// enabled; the tax columns of their lines go with it.
TEST_F(PurchaseFlowTest, TheTaxTotalShowsOnlyWithTax) {
    struct Kept {
        bool tax = IsTaxEnabled;
        ~Kept() { IsTaxEnabled = tax; }
    } kept;
    const auto shown = [](TI_BaseTransForm *form, DBCalcEdit *box) {
        QLabel *caption = form->TotalCaption(box);
        EXPECT_TRUE(caption);
        EXPECT_EQ(caption ? caption->text() : QString(), QStringLiteral("Tax"));
        const bool on = box->isVisibleTo(form);
        EXPECT_EQ(caption && caption->isVisibleTo(form), on);
        const GridColumn *column = form->cxgrdProdEntry->columnByField(QStringLiteral("TAX_CODE"));
        EXPECT_EQ(column && column->visible, on);
        return on;
    };
    for (const bool tax : {false, true}) {
        SCOPED_TRACE(tax ? "tax" : "no tax");
        IsTaxEnabled = tax;
        auto *pch = show<TI_PurchaseForm>();
        EXPECT_EQ(shown(pch, pch->edtTax), tax);
        auto *pr = show<TI_PchReturnForm>();
        ASSERT_TRUE(pr->edtTax);
        EXPECT_EQ(pr->edtTax->dataField(), QStringLiteral("TAX_AMOUNT"));
        EXPECT_EQ(shown(pr, pr->edtTax), tax);
    }
}

// With jobs in use the purchase's charges carry a department and a job as its lines do (Delete on the
// department takes the job with it) and are saved with them; a line's cost centre shows by its code; the
// base-currency figures show the base currency's places.
TEST_F(PurchaseFlowTest, TheChargesCarryDepartmentAndJobAndALineShowsItsCostCentresCode) {
    using namespace keyentry;
    const JobsAndCostCentresOn jobs;
    exec(QStringLiteral("UPDATE TRANCTRL SET SHOWDEPT = 'Y', SHOWJOB = 'Y' WHERE TRAN_CODE = 2"));
    exec(QStringLiteral(
        "INSERT INTO CCENTRE (CCKEY, CCCODE, CCDESC, CTYPE) VALUES (7, 'WS', 'Workshop', 'I')"));
    exec(QStringLiteral(
             "INSERT INTO I_CHARGES (CHARGEKEY, PAC_CODE, CHARGEDESC, SORP) VALUES (9, :A, 'Delivery', 'B')"),
         {{QStringLiteral("A"), AdjustAc}});
    ReopenDataSet(dmAccounts->cdsCCentreL);
    auto *pch = purchaseAtItsFirstLine(QStringLiteral("S-9"));
    for (const char *field : {"DEPTCODE", "JOB_NO"}) {
        const GridColumn *c = pch->cxgrdChargesEntry->columnByField(QLatin1String(field));
        ASSERT_TRUE(c) << field;
        EXPECT_TRUE(c->visible) << field;
    }
    DataGrid *g = pch->cxgrdProdEntry;
    typeText(QStringLiteral("A"));
    QStringList stops;
    enterTo(g, QStringLiteral("grid:QUANTITY"), QStringLiteral("2"), stops);
    enterTo(g, QStringLiteral("grid:PRICE"), QStringLiteral("50"), stops);
    press(Qt::Key_Return);
    DataSet &l = iv().PurchaseDocs().cdsPchDet;
    if (!l.IsEditing())
        l.Edit();
    f(l, "CCKEY").SetAsInteger(7);
    l.Post();
    EXPECT_EQ(g->cellText(g->model()->recNoAt(0), QStringLiteral("CCKEY")), QStringLiteral("WS"));

    DataSet &c = iv().PurchaseDocs().cdsPchAcc;
    deleteChargeDepartment(pch, c);
    EXPECT_TRUE(f(c, "DEPTCODE").IsNull());
    EXPECT_TRUE(f(c, "JOB_NO").IsNull());
    c.Edit();
    f(c, "DEPTCODE").SetAsString(QStringLiteral("D2"));
    f(c, "JOB_NO").SetAsString(QStringLiteral("J3"));
    c.Post();
    // the base-currency figures in the base currency's places: the charge's amount, the landed unit cost
    EXPECT_EQ(pch->cxgrdChargesEntry->cellText(pch->cxgrdChargesEntry->model()->recNoAt(0),
                                               QStringLiteral("amountBC")),
              QStringLiteral("5.00"));
    EXPECT_EQ(g->cellText(g->model()->recNoAt(0), QStringLiteral("curcost")), QStringLiteral("52.50"));
    snap(pch, QStringLiteral("purchase_charges_dept_job"));
    const QStringList texts = saveBy(pch);
    ASSERT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT DEPTCODE || '/' || JOB_NO FROM I_PCHAMT")).toString(),
              QStringLiteral("D2/J3"));
}
