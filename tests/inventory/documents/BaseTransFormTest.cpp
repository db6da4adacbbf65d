// The inventory document base screen on a small document screen of the invoice family: it opens on the
// year's last document or the one its mode text names, moves by number, enters a new document by barcode
// and saves it, undoes, and asks its two questions before a cancellation.
#include "tests/inventory/masters/MastersFixture.h"

#include "inventory/core/IvSalesDocs.h"
#include "inventory/core/ui/I_Adjustment.h"
#include "inventory/core/ui/I_BaseTransForm.h"
#include "inventory/core/ui/I_CashMemo.h"
#include "inventory/core/ui/I_PchCosting.h"
#include "inventory/core/ui/I_PurchaseSide.h"
#include "inventory/core/ui/I_SalesDocForms.h"
#include "inventory/core/ui/I_SalesInvoice.h"
#include "inventory/core/ui/I_StockIssue.h"
#include "inventory/core/ui/I_StockTransfer.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FitPage.h"
#include "platform/ui/MessageDlg.h"
#include "shell/TarvenMenus.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace stock;

namespace {

// The least a document screen names: family, code, form, caption, kind, its columns, save and cancel.
class TTestInvoiceForm : public TI_BaseTransForm {
public:
    TTestInvoiceForm() {
        TIvDocScreen d;
        d.family = &I_DataModule->SalesDocs().famInv;
        d.tranCode = 1;
        d.formNo = 20203001;
        d.caption = QStringLiteral("Sales Invoice");
        d.printKind = QStringLiteral("INV");
        d.findColumns = QStringLiteral("M.AC_CODE, M.AMOUNT");
        d.findShipTo = true;
        SetDocument(d);
        for (const char *field : {"PRODCODE", "PRODDESC", "QUANTITY", "PRICE"})
            cxgrdProdEntry->addColumn(QLatin1String(field));
        cxgrdProdEntry->columnsChanged();
    }
    void NewDocument() override { I_DataModule->SalesDocs().NewInvoiceDocument(TranCode()); }
    TIvSaveResult SaveDocument() override { return I_DataModule->SalesDocs().SaveInvoice(EditStart()); }
    TIvSaveResult CancelDocument() override { return I_DataModule->SalesDocs().CancelInvoice(EditStart()); }
};

// Every document screen of the inventory, by name, as a maker of a new one.
using DocumentScreens = std::vector<std::pair<const char *, std::function<TI_BaseTransForm *()>>>;
DocumentScreens documentScreens() {
    return {
        {"quotation",
         [] {
             QuoteMode = QStringLiteral("QUI");
             return new TI_QuoteForm;
         }},
        {"sales order",
         [] {
             QuoteMode = QStringLiteral("SOI");
             return new TI_QuoteForm;
         }},
        {"delivery order", [] { return new TI_DeliveryOrderForm; }},
        {"delivery return", [] { return new TI_DOReturnForm; }},
        {"invoice", [] { return new TI_SalesInvoiceForm; }},
        {"cash memo", [] { return new TI_CashMemoForm; }},
        {"sales return", [] { return new TI_SalesReturnForm; }},
        {"purchase order", [] { return new TI_POrderForm; }},
        {"goods received", [] { return new TI_GRVForm; }},
        {"goods return", [] { return new TI_GRVReturnForm; }},
        {"purchase", [] { return new TI_PurchaseForm; }},
        {"purchase return", [] { return new TI_PchReturnForm; }},
        {"transfer", [] { return new TI_StockTransferForm; }},
        {"adjustment", [] { return new TI_AdjustmentForm; }},
        {"consignment costing", [] { return new TI_PchCostingForm; }},
        {"stock issue", [] { return new TI_StockIssueForm; }},
    };
}

class BaseTransFormTest : public MastersTest {
protected:
    void SetUp() override {
        MastersTest::SetUp();
        if (HasFatalFailure())
            return;
        setting(QStringLiteral("NSTOCK"), 1);
        setting(QStringLiteral("POS_DEFPRICE"), 1);
        tea = addProduct(QStringLiteral("TEA"));
        opening(tea, Loc1, 100, 2);
        setPrice(tea, 1, 5, true);
        for (int key : {1001, 1002, 1003})
            post({.code = 1, .key = key, .lines = {{.prod = tea, .qty = 1, .price = 5}}});
    }
    DataSet &h() { return iv().SalesDocs().cdsInvMas; }
    int shown() { return f(h(), "INVNO").AsInteger(); }
    void scan(TI_BaseTransForm *form, const QString &text) {
        form->cxtxtBarCode->setFocus();
        QTest::keyClicks(form->cxtxtBarCode, text);
        QTest::keyClick(form->cxtxtBarCode, Qt::Key_Return);
        QApplication::processEvents();
    }
    int tea = 0;
};

}  // namespace

TEST_F(BaseTransFormTest, OpensOnTheLastDocumentAndMovesByNumber) {
    auto *form = open<TTestInvoiceForm>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Sales Invoice"));
    EXPECT_EQ(shown(), 1003);
    EXPECT_EQ(form->cxdbtxtVchNo->text(), QStringLiteral("1003"));
    EXPECT_FALSE(form->cxtxtBarCode->isEnabled());  // barcode entry only while entering
    struct Step {
        QPushButton *button;
        int expected;
    };
    for (const Step &s : {Step{form->btnPrior, 1002}, Step{form->btnPrior, 1001}, Step{form->btnPrior, 1001},
                          Step{form->btnLast, 1003}, Step{form->btnNext, 1003}, Step{form->btnFirst, 1001},
                          Step{form->btnNext, 1002}}) {
        s.button->click();
        EXPECT_EQ(shown(), s.expected) << s.button->objectName().toStdString();
    }
    EXPECT_EQ(iv().SalesDocs().cdsInvDet.RecordCount(), 1);
}

TEST_F(BaseTransFormTest, TheModeTextNamesTheDocument) {
    ScopedMessageAnswerer messages;
    auto *form = new TTestInvoiceForm;
    screen.reset(form);
    form->SetHint(QStringLiteral("1#1002"));
    form->show();
    QApplication::processEvents();
    EXPECT_EQ(shown(), 1002);
    EXPECT_EQ(form->TranCode(), 1);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(BaseTransFormTest, ANewDocumentByBarcodeIsSavedAndUndoReturnsToTheLastOne) {
    auto *form = open<TTestInvoiceForm>();
    form->btnNew->click();
    ASSERT_EQ(h().State(), DataSetState::Insert);
    EXPECT_FALSE(form->pnlNavig->isEnabled());
    EXPECT_TRUE(form->cxtxtBarCode->isEnabled());
    f(h(), "AC_CODE").SetAsString(Customer);
    {
        ScopedMessageAnswerer messages;
        scan(form, QStringLiteral("3*TEA"));
        scan(form, QStringLiteral("tea"));
        scan(form, QStringLiteral("NOSUCH"));
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Product code not found.")});
    }
    DataSet &l = iv().SalesDocs().cdsInvDet;
    ASSERT_EQ(l.RecordCount(), 2);
    l.First();
    EXPECT_EQ(n(l, "QUANTITY"), 3);
    EXPECT_EQ(f(l, "LOCKEY").AsInteger(), form->LocKey1);
    l.Next();
    EXPECT_EQ(n(l, "QUANTITY"), 1);
    EXPECT_EQ(LastProdKey, tea);
    {
        ScopedMessageAnswerer messages;
        form->btnSave->click();
    }
    ASSERT_FALSE(h().IsEditing());
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_INVMAS WHERE TRAN_CODE = 1")), 4);
    const int saved = shown();
    EXPECT_GT(saved, 0);
    EXPECT_EQ(stockAt(tea, Loc1), 100 - 3 - 4);

    // A new one undone: nothing written, the last document in view again.
    form->btnNew->click();
    scan(form, QStringLiteral("TEA"));
    form->btnUndo->click();
    EXPECT_FALSE(h().IsEditing());
    EXPECT_EQ(shown(), saved);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_INVMAS WHERE TRAN_CODE = 1")), 4);
    EXPECT_TRUE(form->pnlNavig->isEnabled());
}

TEST_F(BaseTransFormTest, CancellingAsksOnceAndNothingOfACancelledDocument) {
    auto *form = open<TTestInvoiceForm>();
    {
        ScopedMessageAnswerer messages({mrNo});
        form->btnDelete->click();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Are you sure to cancel this transaction ?")});
    }
    EXPECT_EQ(f(h(), "TRAN_STATUS").AsString(), QStringLiteral("A"));
    {
        ScopedMessageAnswerer messages({mrYes, mrYes});
        form->btnDelete->click();
    }
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_INVMAS WHERE INVNO = 1003 AND TRAN_STATUS = 'C'")),
              1);
    EXPECT_TRUE(form->CancelledImage->isVisible());
    EXPECT_EQ(stockAt(tea, Loc1), 100 - 2);
    {
        ScopedMessageAnswerer messages;
        form->btnDelete->click();
        EXPECT_TRUE(messages.texts().isEmpty());
    }
}

TEST_F(BaseTransFormTest, TheLineButtonsFollowThePage) {
    auto *form = open<TTestInvoiceForm>();
    form->btnNew->click();
    {
        ScopedMessageAnswerer messages;
        form->cxbtnDel->click();  // nothing to delete: nothing asked
        EXPECT_TRUE(messages.texts().isEmpty());
    }
    form->cxpgTrans->setCurrentWidget(form->cxtbsOthers);
    EXPECT_FALSE(form->cxbtnAdd->isVisible());
    EXPECT_FALSE(form->cxbtnDel->isVisible());
    form->cxpgTrans->setCurrentWidget(form->cxtbsProdEntry);
    EXPECT_TRUE(form->cxbtnAdd->isVisible());
    form->cxbtnAdd->click();
    EXPECT_EQ(iv().SalesDocs().cdsInvDet.State(), DataSetState::Insert);
    form->btnUndo->click();
}

// A document being entered keeps what was typed while its tab goes to the back (Quick View, another
// screen) and comes to the front again; a screen with nothing unsaved shows itself afresh.
TEST_F(BaseTransFormTest, ADocumentBeingEnteredSurvivesItsTabComingBack) {
    QTabWidget tabs;
    auto *form = new TTestInvoiceForm;
    tabs.addTab(new QWidget, QStringLiteral("Home"));
    tabs.addTab(form, QStringLiteral("Sales Invoice"));
    tabs.resize(1100, 720);
    tabs.setCurrentIndex(1);
    tabs.show();
    QApplication::processEvents();
    EXPECT_EQ(shown(), 1003);  // opened on the year's last document
    h().Last();
    {
        ScopedMessageAnswerer messages;
        form->btnNew->click();
        scan(form, QStringLiteral("2*TEA"));
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    }
    ASSERT_EQ(h().State(), DataSetState::Insert);
    ASSERT_EQ(iv().SalesDocs().cdsInvDet.RecordCount(), 1);
    tabs.setCurrentIndex(0);
    QApplication::processEvents();
    tabs.setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(h().State(), DataSetState::Insert);
    EXPECT_EQ(iv().SalesDocs().cdsInvDet.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(n(iv().SalesDocs().cdsInvDet, "QUANTITY"), 2);
    EXPECT_TRUE(form->HasUnsavedChanges());
    form->btnUndo->click();
    // Nothing unsaved: coming back it opens afresh on the year's last document.
    form->btnFirst->click();
    EXPECT_EQ(shown(), 1001);
    tabs.setCurrentIndex(0);
    QApplication::processEvents();
    tabs.setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(shown(), 1003);
    tabs.removeTab(1);
    form->close();
    delete form;
}

// Every document screen fits the tab of a 1366 x 768 screen (1126 x 580 beside the menu, under the ribbon)
// with a new document: the screen is no taller and no wider than the tab, so nothing scrolls it, its whole
// header is in view (its fields in columns), and the totals strip and at least four lines of the grid.
TEST_F(BaseTransFormTest, EveryDocumentScreenFitsA1366By768ScreenWithItsTotals) {
    const QSize tab(1126, 580);
    const DocumentScreens screens = documentScreens();
    for (const auto &[name, make] : screens) {
        SCOPED_TRACE(name);
        // The screen in its tab as the main window hosts it: in a scroll area filling the tab.
        QWidget host;
        host.resize(tab);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        TI_BaseTransForm *form = nullptr;
        {
            ScopedMessageAnswerer messages({mrOk, mrOk});
            form = make();
            QScrollArea *area = FitInScrollArea(form, &host);
            layout->addWidget(area);
            host.show();
            QApplication::processEvents();
            if (form->btnNew->isVisible() && form->btnNew->isEnabled())
                form->btnNew->click();
            QApplication::processEvents();
        }
        EXPECT_LE(form->minimumSizeHint().height(), tab.height());
        EXPECT_LE(form->height(), tab.height());
        EXPECT_LE(form->minimumSizeHint().width(), tab.width());
        const auto *header = form->findChild<QScrollArea *>(QStringLiteral("scrHeader"));
        ASSERT_TRUE(header);
        EXPECT_EQ(header->verticalScrollBar()->maximum(), 0) << "the header scrolls";
        const QRect totals(form->cxgrpTotal->mapTo(form, QPoint()), form->cxgrpTotal->size());
        if (form->cxgrpTotal->isVisibleTo(form)) {  // the consignment costing has no totals
            EXPECT_TRUE(form->rect().contains(totals)) << totals.bottom();
        }
        QTableView *lines = form->cxgrdProdEntry->view();
        if (lines->isVisible()) {
            EXPECT_GE(lines->viewport()->height(), 4 * lines->verticalHeader()->defaultSectionSize());
        }
        if (form->Header().IsEditing())
            form->btnUndo->click();
        delete form;  // as the tab host closes a screen, before its tab goes
    }
    QuoteMode.clear();
}

// A screen destroyed alone, as the tab host closes it, and with the window it lies in, with the focus in its
// lines and a line being entered: its parts go while the focus moves to the window's other fields and its
// sources go while its grids still show them, and nothing of it may be reached once gone (the sanitizer
// build of the robustness run reports any such use; the normal build seldom shows it).
TEST_F(BaseTransFormTest, EveryDocumentScreenGoesAloneOrWithItsWindowUnreachedOnceGone) {
    for (const bool withWindow : {false, true}) {
        for (const auto &[name, make] : documentScreens()) {
            SCOPED_TRACE(std::string(name) + (withWindow ? " with its window" : " alone"));
            ScopedMessageAnswerer messages({mrOk, mrOk, mrOk, mrOk});
            auto *host = new QWidget;
            host->resize(1126, 580);
            auto *layout = new QVBoxLayout(host);
            layout->addWidget(new QLineEdit(host));  // where the focus goes when the screen does
            TI_BaseTransForm *form = make();
            layout->addWidget(FitInScrollArea(form, host));
            host->show();
            host->activateWindow();
            QApplication::processEvents();
            if (form->btnNew->isVisible() && form->btnNew->isEnabled())
                form->btnNew->click();
            QApplication::processEvents();
            QTableView *lines = form->cxgrdProdEntry->view();
            if (lines->isVisible()) {
                lines->setFocus();
                QTest::keyClick(lines, Qt::Key_Down);
                QApplication::processEvents();
            }
            TIvFamily *family = form->Document().family;
            if (!withWindow) {
                delete form;
                QApplication::processEvents();
            }
            delete host;
            QApplication::processEvents();
            if (family)  // what the screen left open is given up
                iv().Shared().CloseDocument(*family);
        }
    }
    QuoteMode.clear();
}
