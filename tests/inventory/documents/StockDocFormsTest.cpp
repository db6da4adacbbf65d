// The stock transfer, stock adjustment and assembly screens driven offscreen on a company database: a
// transfer moves stock between two locations at average cost and posts nothing, and its cancellation takes
// the moves out; an adjustment down posts its difference to the ledger; an assembly saved moves nothing,
// posted consumes its components and values the product at their cost, and its generated adjustment is not
// edited on the adjustment screen.
#include "tests/inventory/masters/MastersFixture.h"
#include "tests/support/KeyEntry.h"

#include "accounts/core/ui/SearchEx.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/IvStockDocs.h"
#include "inventory/core/ui/I_Adjustment.h"
#include "inventory/core/ui/I_Assembly.h"
#include "inventory/core/ui/I_LineEntry.h"
#include "inventory/core/ui/I_StockTransfer.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "shell/core/DataHelpers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace stock;

namespace {

const QString kConfirmLocations =
    QStringLiteral("Please verify location and items are entered correctly.Confirm?");

class StockDocFormsTest : public MastersTest {
protected:
    void SetUp() override {
        MastersTest::SetUp();
        if (HasFatalFailure())
            return;
        setting(QStringLiteral("LPOAC_CODE"), AdjustAc);
        setting(QStringLiteral("NSTOCK"), 0);
        ReopenDataSet(iv().cdsInvSettings);
    }
    // The cell editor open in the grid, null for none.
    static QWidget *openEditor(DataGrid *grid) {
        for (QWidget *w : grid->view()->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (w->isVisible() && (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)))
                return w;
        return nullptr;
    }
    // Typed into a cell of the current line, as the user does: into the editor the line's Add opened, else
    // into the cell, whose editor the first key opens.
    void cell(DataGrid *grid, const QString &field, const QString &text) {
        QTableView *v = grid->view();
        const int row = v->currentIndex().isValid() ? v->currentIndex().row() : 0;
        const QModelIndex at = grid->model()->index(row, grid->model()->columnOfField(field));
        ASSERT_TRUE(at.isValid()) << field.toStdString();
        QWidget *editor = openEditor(grid);
        if (editor && v->currentIndex() == at) {
            if (auto *e = qobject_cast<QLineEdit *>(editor))
                e->selectAll();
            QTest::keyClicks(editor, text);
        } else {
            if (editor)
                QTest::keyClick(editor, Qt::Key_Escape);
            v->setCurrentIndex(at);
            QTest::keyClick(v, text.at(0).toLatin1());
            editor = openEditor(grid);
            ASSERT_NE(editor, nullptr) << field.toStdString();
            QTest::keyClicks(editor, text.mid(1));
        }
        // Enter moves on; off the last cell it would start a new line, so that one is left with Tab.
        const bool last = grid->visibleFieldsInOrder().last() == field;
        QTest::keyClick(editor, last ? Qt::Key_Tab : Qt::Key_Return);
        QApplication::processEvents();
    }
    // A new line with a typed code and quantity.
    void line(QPushButton *add, DataGrid *grid, const QString &code, double qty) {
        add->click();
        cell(grid, QStringLiteral("PRODCODE"), code);
        cell(grid, QStringLiteral("QUANTITY"), QString::number(qty));
    }
    double profitLines(int code) {
        return num(QStringLiteral("SELECT COUNT(*) FROM TRANDET WHERE TRAN_CODE = :C"),
                   {{QStringLiteral("C"), code}});
    }
};

}  // namespace

TEST_F(StockDocFormsTest, ATransferMovesStockBetweenLocationsAtAverageCostAndPostsNothing) {
    const int p = addProduct(QStringLiteral("TRF"));
    opening(p, Loc1, 10, 5);
    auto *form = open<TI_StockTransferForm>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Stock Transfer"));
    form->btnNew->click();
    ASSERT_EQ(iv().StockDocs().cdsTrMas.State(), DataSetState::Insert);
    choose(form->cxdblkpFromLoc, Loc1);
    choose(form->cxdblkpToLoc, Loc2);
    {
        ScopedMessageAnswerer messages;
        line(form->cxbtnAdd, form->cxgrdProdEntry, QStringLiteral("trf"),
             4);  // any case finds the first code
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    }
    DataSet &l = iv().StockDocs().cdsTrDet;
    EXPECT_EQ(f(l, "PRODKEY").AsInteger(), p);
    EXPECT_EQ(f(l, "PRODCODE").AsString(), QStringLiteral("TRF"));
    EXPECT_DOUBLE_EQ(n(l, "COST"), 5);
    snap(form, QStringLiteral("stock-transfer"));
    {
        ScopedMessageAnswerer messages({mrNo});  // not confirmed: nothing written, still entering
        form->btnSave->click();
        EXPECT_EQ(messages.texts(), QStringList{kConfirmLocations});
        EXPECT_TRUE(iv().StockDocs().cdsTrMas.IsEditing());
    }
    {
        ScopedMessageAnswerer messages({mrYes});
        form->btnSave->click();
        EXPECT_EQ(messages.texts(), QStringList{kConfirmLocations});
    }
    ASSERT_FALSE(iv().StockDocs().cdsTrMas.IsEditing());
    EXPECT_EQ(stockAt(p, Loc1), 6);
    EXPECT_EQ(stockAt(p, Loc2), 4);
    EXPECT_DOUBLE_EQ(avgCost(p), 5);
    const int key = f(iv().StockDocs().cdsTrMas, "TRKEY").AsInteger();
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("SELECT SUM(QUANTITY * PRICE) FROM I_TRANSPROD WHERE TRAN_CODE = 40 AND "
                           "TRAN_NO = :K AND LOCKEY = :L"),
            {{QStringLiteral("K"), key}, {QStringLiteral("L"), Loc2}}),
        20);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM TRANHEAD WHERE TRAN_CODE = 40")), 0);
    EXPECT_EQ(profitLines(40), 0);
    EXPECT_DOUBLE_EQ(balance(Sales), 0);
    EXPECT_DOUBLE_EQ(balance(Cogs), 0);
    // A stored transfer is cancelled, not edited: the question, then the locations once more.
    EXPECT_FALSE(form->btnEdit->isEnabled());
    {
        ScopedMessageAnswerer messages({mrYes, mrYes});
        form->btnDelete->click();
        EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("Are you sure to cancel this transaction ?"),
                                                 kConfirmLocations}));
    }
    EXPECT_TRUE(form->CancelledImage->isVisible());
    EXPECT_EQ(stockAt(p, Loc1), 10);
    EXPECT_EQ(stockAt(p, Loc2), 0);
}

TEST_F(StockDocFormsTest, TheTransferSearchOffersTheSourceStockAndFillsALinePerProductChosen) {
    const int a = addProduct(QStringLiteral("A")), b = addProduct(QStringLiteral("B")),
              c = addProduct(QStringLiteral("C")), empty = addProduct(QStringLiteral("EMPTY"));
    for (int p : {a, b, c}) opening(p, Loc1, 5, 1);
    stocked(empty);  // at the source but without stock: not offered while stock may not go negative
    exec(QStringLiteral("UPDATE I_PRODUCT SET ISACTIVE = 1"));
    auto *form = open<TI_StockTransferForm>();
    form->btnNew->click();
    choose(form->cxdblkpFromLoc, Loc1);
    choose(form->cxdblkpToLoc, Loc2);
    form->cxbtnAdd->click();
    QList<int> offered;
    ScopedDialogAnswerer answer(QStringLiteral("SearchExForm"), [&](QDialog &dlg) {
        auto &d = static_cast<TSearchExForm &>(dlg);
        DataSet *rows = d.dsSrch.GetDataSet();
        for (rows->First(); !rows->Eof(); rows->Next()) offered << f(*rows, "PRODKEY").AsInteger();
        for (int p : {a, b, c}) {
            EXPECT_TRUE(rows->Locate(QStringLiteral("PRODKEY"), p));
            d.cxgrdSearch->setRowChecked(rows->RecNo(), true);
        }
        d.cxbtnOK->click();
        return d.result();
    });
    {
        ScopedMessageAnswerer messages;
        emit form->cxgrdProdEntry->buttonClicked(QStringLiteral("PRODCODE"));
        QApplication::processEvents();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    }
    EXPECT_EQ(answer.count(), 1);
    EXPECT_FALSE(offered.contains(empty));
    DataSet &l = iv().StockDocs().cdsTrDet;
    EXPECT_EQ(l.RecordCount(), 3);  // no empty line left behind
    QList<int> taken;
    for (l.First(); !l.Eof(); l.Next()) {
        taken << f(l, "PRODKEY").AsInteger();
        EXPECT_DOUBLE_EQ(n(l, "QUANTITY"), 1);
    }
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, (QList<int>{a, b, c}));
    form->btnUndo->click();
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_TRMAS")), 0);
}

TEST_F(StockDocFormsTest, AnAdjustmentDownPostsItsDifferenceToTheLedger) {
    const int p = addProduct(QStringLiteral("ADJ"));
    opening(p, Loc1, 10, 5);
    auto *form = open<TI_AdjustmentForm>();
    EXPECT_FALSE(form->btnDelete->isVisible());  // corrected by another adjustment, never cancelled
    form->btnNew->click();
    DataSet &h = iv().StockDocs().cdsAdjMas;
    ASSERT_EQ(h.State(), DataSetState::Insert);
    EXPECT_EQ(f(h, "AC_CODE").AsString(), AdjustAc);
    form->cxbtnAdd->click();
    cell(form->cxgrdProdEntry, QStringLiteral("PRODCODE"), QStringLiteral("ADJ"));
    EXPECT_EQ(f(iv().StockDocs().cdsAdjDet, "LOCKEY").AsInteger(), Loc1);  // the remembered location
    cell(form->cxgrdProdEntry, QStringLiteral("QUANTITY"), QStringLiteral("0"));
    {
        ScopedMessageAnswerer messages;
        form->btnSave->click();  // a line that moves no stock is no adjustment
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Zero quantity not allowed.")});
        EXPECT_TRUE(h.IsEditing());
    }
    cell(form->cxgrdProdEntry, QStringLiteral("QUANTITY"), QStringLiteral("-3"));
    snap(form, QStringLiteral("stock-adjustment"));
    {
        ScopedMessageAnswerer messages;
        form->btnSave->click();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    }
    ASSERT_FALSE(h.IsEditing());
    const int no = f(h, "ADJNO").AsInteger();
    EXPECT_GT(no, 0);
    EXPECT_EQ(stockAt(p, Loc1), 7);
    EXPECT_DOUBLE_EQ(n(h, "TOTALVALUE"), -15);
    EXPECT_DOUBLE_EQ(voucherLines(41, no, Inventory), -15);
    EXPECT_DOUBLE_EQ(voucherLines(41, no, AdjustAc), 15);
    EXPECT_DOUBLE_EQ(balance(AdjustAc), 15);

    // Opened by its number from a mode text.
    screen.reset();
    auto *again = new TI_AdjustmentForm;
    screen.reset(again);
    again->SetHint(QStringLiteral("#") + QString::number(no));
    again->show();
    QApplication::processEvents();
    EXPECT_EQ(f(iv().StockDocs().cdsAdjMas, "ADJNO").AsInteger(), no);
    EXPECT_EQ(iv().StockDocs().cdsAdjDet.RecordCount(), 1);
}

// Enter from a new adjustment's date walks its header as it is seen, box after box and each box's rows
// top to bottom: "Verified" under the date, the account's name under its code, the narration, the lines.
TEST_F(StockDocFormsTest, EnterWalksTheAdjustmentsHeaderAsItIsSeen) {
    auto *form = open<TI_AdjustmentForm>();
    form->btnNew->click();
    QApplication::processEvents();
    EXPECT_EQ(keyentry::enterStopsToGrid(form->cxgrdProdEntry).toStdString(),
              "cxdbeVchDate cxdbchkVerified cxdbbtnAcCodeH cxdblkpAcName cxdbtxtNarr grid:PRODCODE");
    form->Header().Cancel();
}

TEST_F(StockDocFormsTest, AnAssemblyConsumesItsComponentsAndValuesTheProductAtTheirCost) {
    const int a = addProduct(QStringLiteral("A")), b = addProduct(QStringLiteral("B"));
    opening(a, Loc1, 30, 2);
    opening(b, Loc1, 10, 3);
    const int k = kit(a, b, 9);  // 3 of A and 1 of B: built at 3 x 2 + 3
    exec(QStringLiteral("UPDATE I_PRODUCT SET PRODDESC = 'Part ' || PRODCODE1 WHERE PRODKEY IN (:A, :B)"),
         {{"A", a}, {"B", b}});
    auto *form = open<TI_AssemblyForm>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Assemble / Dismantle"));
    EXPECT_FALSE(form->cxlkpLocation->isVisible());
    form->btnNew->click();
    ASSERT_EQ(iv().StockDocs().cdsAsmMas.State(), DataSetState::Insert);
    EXPECT_TRUE(form->cxlkpLocation->isVisible());
    form->SetLineLocation(Loc1);
    EXPECT_TRUE(form->cxRgAssemble->isEnabled());
    line(form->cxbtnAdd, form->cxgrdProdEntry, QStringLiteral("KIT") + QString::number(k), 2);
    DataSet &l = iv().StockDocs().cdsAsmDet;
    EXPECT_EQ(f(l, "PRODKEY").AsInteger(), k);
    EXPECT_EQ(f(l, "LOCKEY").AsInteger(), Loc1);
    EXPECT_EQ(f(l, "COMP_LOCKEY").AsInteger(), Loc1);
    EXPECT_FALSE(form->cxRgAssemble->isEnabled());  // the direction is fixed once a line exists
    snap(form, QStringLiteral("assembly-lines"));
    form->cxPageControl1->setCurrentWidget(form->cxTabIssued);
    EXPECT_EQ(iv().StockDocs().cdsAsmItems.RecordCount(), 3);
    {
        // each issued row shows its component's code under "Code" and its description beside it
        QAbstractItemModel *m = form->cxgrdIssued->model();
        ASSERT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Code"));
        QStringList rows;
        for (int r = 0; r < m->rowCount(); ++r)
            rows << m->data(m->index(r, 0)).toString() + ' ' + m->data(m->index(r, 1)).toString();
        rows.removeDuplicates();
        rows.sort();
        const QString kitCode = QStringLiteral("KIT") + QString::number(k);
        EXPECT_EQ(rows, (QStringList{"A Part A", "B Part B", kitCode + ' ' + kitCode}));
    }
    snap(form, QStringLiteral("assembly-issued"));
    {
        ScopedMessageAnswerer messages;
        form->btnSave->click();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    }
    ASSERT_FALSE(iv().StockDocs().cdsAsmMas.IsEditing());
    EXPECT_EQ(stockAt(a, Loc1), 30);  // saved: nothing moved yet
    EXPECT_FALSE(form->lblPosted->isVisible());
    EXPECT_TRUE(form->cxBtnPost->isEnabled());

    {
        ScopedMessageAnswerer messages;
        form->cxBtnPost->click();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    }
    EXPECT_TRUE(form->lblPosted->isVisible());
    EXPECT_EQ(stockAt(a, Loc1), 24);
    EXPECT_EQ(stockAt(b, Loc1), 8);
    EXPECT_EQ(stockAt(k, Loc1), 2);
    const int adjKey = f(iv().StockDocs().cdsAsmMas, "ADJKEY").AsInteger();
    ASSERT_GT(adjKey, 0);
    const int adjNo =
        int(num(QStringLiteral("SELECT ADJNO FROM I_ADJMAS WHERE ADJKEY = :K"), {{"K", adjKey}}));
    // The product enters at what its components left at: the inventory keeps its value.
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("SELECT SUM(COST * QUANTITY) FROM I_ADJDET WHERE ADJKEY = :K AND PRODKEY = :P"),
            {{"K", adjKey}, {"P", k}}),
        18);
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("SELECT SUM(COST * QUANTITY) FROM I_ADJDET WHERE ADJKEY = :K AND PRODKEY <> :P"),
            {{"K", adjKey}, {"P", k}}),
        -18);
    EXPECT_DOUBLE_EQ(voucherLines(41, adjNo, Inventory), 0);
    EXPECT_DOUBLE_EQ(balance(AdjustAc), 0);
    {
        ScopedMessageAnswerer messages;
        form->btnDelete->click();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Already posted! Cannot Cancel")});
    }

    // The adjustment it generated is shown on the adjustment screen but not edited there.
    auto *adjustments = new TI_AdjustmentForm;
    screen.reset(adjustments);
    adjustments->SetHint(QStringLiteral("#") + QString::number(adjNo));
    adjustments->show();
    QApplication::processEvents();
    EXPECT_EQ(iv().StockDocs().cdsAdjDet.RecordCount(), 3);
    {
        ScopedMessageAnswerer messages;
        adjustments->btnEdit->click();
        EXPECT_EQ(
            messages.texts(),
            QStringList{QStringLiteral(
                "Cannot edit this transaction! \n\rthis is automatically created thru assembly module")});
    }
    EXPECT_FALSE(iv().StockDocs().cdsAdjMas.IsEditing());
}

TEST_F(StockDocFormsTest, AnUnpostedAssemblyIsCancelledAfterOneQuestion) {
    const int a = addProduct(QStringLiteral("A")), b = addProduct(QStringLiteral("B"));
    const int k = kit(a, b, 9);
    auto *form = open<TI_AssemblyForm>();
    form->btnNew->click();
    form->SetLineLocation(Loc1);
    line(form->cxbtnAdd, form->cxgrdProdEntry, QStringLiteral("KIT") + QString::number(k), 1);
    {
        ScopedMessageAnswerer messages;
        form->btnSave->click();
    }
    {
        ScopedMessageAnswerer messages({mrYes});
        form->btnDelete->click();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Are you sure to cancel this transaction?")});
    }
    EXPECT_TRUE(form->pnlCancelled->isVisible());
    EXPECT_FALSE(form->btnEdit->isEnabled());
    EXPECT_FALSE(form->cxBtnPost->isEnabled());
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_ASMMAS WHERE TRAN_STATUS = 'C'")), 1);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_ADJMAS")), 0);
}
