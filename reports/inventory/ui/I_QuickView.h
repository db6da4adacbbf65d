#pragma once
// TI_QuickViewForm (inventory form 516, caption "Quick View"): a read-only browser over products,
// customers and suppliers: the product list with its detail panel (codes, units, stock by location,
// prices, levels, cost, the QR code's text), a product's transactions across every inventory document,
// the parties with their details and documents, and a jump from a listed document into its entry screen.
// The rows are TIvQuickViewData's. Main thread only.

#include "reports/inventory/IvQuickViewData.h"
#include "shell/ScreenBase.h"

#include <QWidget>

#include <functional>

class DataGrid;
class QCheckBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

class TI_QuickViewForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TI_QuickViewForm(QWidget *parent = nullptr);
    ~TI_QuickViewForm() override;

    TIvQuickViewData data;
    QTabWidget *cxPgMain = nullptr, *cxPgProd = nullptr, *cxPgCust = nullptr, *cxPgSupp = nullptr;
    DataGrid *cxgrdProdList = nullptr, *cxdbgProdTrans = nullptr, *grdUnits = nullptr,
             *grdLocations = nullptr, *grdPrices = nullptr;
    DataGrid *CustomerView = nullptr, *cxGrdCustTrans = nullptr, *SupplierView = nullptr,
             *cxGrdSuppTrans = nullptr;
    QFormLayout *custDetails = nullptr, *suppDetails = nullptr;
    QLabel *lblCode[5] = {}, *lblCodeCaption[5] = {}, *lblDesc = nullptr, *lblCost = nullptr,
           *lblPrices = nullptr, *lblLevels = nullptr, *lblQrCode = nullptr, *lblPoQty = nullptr,
           *lblSoQty = nullptr;
    QPushButton *cxLabel5 = nullptr, *cxLabel15 = nullptr, *cxLblCost = nullptr;
    QPushButton *cxBtnExpandProd = nullptr, *cxBtnExpandCust = nullptr, *cxBtnExpandSupp = nullptr;
    QCheckBox *cxCBShowInActive = nullptr;
    QLineEdit *edtBarCode = nullptr, *cxBtnEditSerialNo = nullptr;
    QPushButton *btnClose = nullptr, *cxBtnPrint = nullptr, *cxBtnBack = nullptr, *cxBtnForward = nullptr,
                *btnExport = nullptr;
    bool showCost = false;
    QString lastExportFile;          // the file "Export" last wrote
    DataGrid *exportGrid = nullptr;  // the grid "Export" last chose

    void FormShow();
    // The quick view back in view (its tab chosen again): the lists read afresh, the rows kept.
    void Refresh();
    void FormClose();
    void cxPgMainPageChanging(int index);
    void subPageChanged(QTabWidget *pages, int index);
    void cxBtnBackClick();
    void cxBtnForwardClick();
    void cxBtnPrintClick();
    void btnExportClick();
    void ExpandClick(QPushButton *button, DataGrid *grid);
    void edtBarCodeEnter();
    void FindBySerialNo();
    void cxLabel5Click();
    void cxLabel15Click();
    void OpenTransactionScreen(int tranCode, int documentNo);
    void ProductTransactionDblClick();
    void PartyTransactionDblClick(DataGrid *grid);
    void OpenTransactionOfYear(DataSet &transactions);
    void dsProdHVDataChange();
    // The grid of the sub-page shown, the one Print and Export act on.
    DataGrid *VisibleGrid() const;
    QString layoutFile() const;

protected:
    void FirstShow() override { FormShow(); }
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The constructor's parts, in the order it runs them.
    void buildProductsPage();
    QGroupBox *buildProductDetail(QWidget *prodPage);
    void buildPartyPages();
    void buildButtons(QVBoxLayout *layout);
    void connectActions();
    QTabWidget *currentSub() const;
    void loadProducts();
    void fillPartyDetails(QFormLayout *form);
    void setupTransactionColumns();
    bool closed_ = false;
};
