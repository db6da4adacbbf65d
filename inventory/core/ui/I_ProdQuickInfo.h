#pragma once
// The product quick info (caption "Quick Info") and the product transaction list (caption "Product
// Transaction"): two modal read-only dialogs over TI_ProductViewData, opened from the product master and
// the line grids of the documents through InventoryScreenServices. Esc closes both.

#include "inventory/core/IvProductView.h"
#include "platform/data/DataSource.h"

#include <QDialog>

class DataGrid;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

class TI_ProdQuickInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TI_ProdQuickInfoForm(QWidget *parent = nullptr);

    qint32 PKey = 0, OriginalKey = 0, NewKey = 0;
    QString AcCode;
    bool ShowAltProd = false;

    QLineEdit *edtCode[5];
    QLabel *lblCode[5];
    QLineEdit *edtName, *edtUnit, *edtLastSale, *edtAvgCost, *edtLastPurchase;
    QLabel *lblAvgCost, *lblLastPurchase;
    QLabel *imgProduct;
    QLabel *lblSubstitutes;
    QPushButton *btnSubst[4];
    QPushButton *btnChangeProduct, *btnPrint, *btnClose;
    QTabWidget *pgc;
    QWidget *tsDetails, *tsAllTrans;
    DataGrid *grdPrices, *grdStock, *grdPartyMoves, *grdAllMoves;
    QLabel *lblPartyMoves, *lblPOQty, *lblSOQty;

    // Loads the dialog for the product of the main code (empty: PKey).
    void LoadProduct(const QString &code = QString());

private:
    void showAllMoves();
    TI_ProductViewData data_;
    DataSource dsPrices_, dsStock_, dsPartyMoves_, dsAllMoves_;
    bool allMovesLoaded_ = false;
};

class TI_ProdTransForm : public QDialog {
    Q_OBJECT
public:
    explicit TI_ProdTransForm(QWidget *parent = nullptr);
    DataGrid *grdTrans;
    QPushButton *btnClose;
    void LoadData(qint32 prodKey);

private:
    TI_ProductViewData data_;
    DataSource dsTrans_;
};

// The quick info of a product for a party; substitutes offered unless suppressed. The product the user
// changed to, 0 for none.
qint32 ShowProductQuickInfo(qint32 prodKey, const QString &acCode, bool suppress);
void ShowProductTransactions(qint32 prodKey, const QString &caption);
