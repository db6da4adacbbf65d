#pragma once
// TI_ProductForm (inventory form 106): one product at a time with its codes, units, category, item type,
// stock levels, accounts, storage locations and opening stock, bins, prices, contracts, standard costs,
// components, substitutes and picture. The datasets, their rules and the save are the inventory data
// module's (cdsProduct and its details); the screen builds the editors, binds them, follows the item
// type and the product's state, and turns each command into one call of the module. Main thread only.

#include "accounts/core/ui/BaseMaster.h"

class DataGrid;
class DataTreeList;
class DBTreeCombo;
class QAction;
class QCheckBox;
class QFormLayout;
class QGridLayout;
class QHBoxLayout;
class QGroupBox;
class QLabel;
class QTabWidget;
class QToolButton;

class TI_ProductForm : public TBaseMasterForm {
    Q_OBJECT
public:
    explicit TI_ProductForm(QWidget *parent = nullptr);
    ~TI_ProductForm() override;

    // ---- components
    QPushButton *btnFirst, *btnPrior, *btnNext, *btnLast;
    QToolButton *btnOptions;
    QMenu *OptionsMenu;
    QAction *actClone, *actUpdatePrice, *actExport, *actImport, *actTransactions, *actQuickInfo;
    DBTextEdit *edtCode1, *edtDesc, *edtRemarks;
    DBLookupCombo *lcbLowerUnit, *lcbDefaultUnit, *lcbManuf, *lcbSalesAc, *lcbCostAc, *lcbInventoryAc,
        *lcbCostCentre, *lcbTax;
    DBTreeCombo *tcbCategory;
    QCheckBox *chkUpperCase;
    DBRadioGroup *rgItemType;
    DBImage *imgPicture;
    QTabWidget *pcDetails, *pcPrices;
    QWidget *tsDetails, *tsLocation, *tsComponents, *tsOther, *tsParties, *tsSelling, *tsCost;
    DBCalcEdit *edtMinLevel, *edtMaxLevel, *edtReorder, *edtRPrice, *edtDiscLimit, *edtLastSale,
        *edtLastPurchase, *edtOpCost, *edtLength, *edtWidth, *edtHeight, *edtWeight;
    DBTextEdit *edtPacking, *edtBrand, *edtSize;
    DBTextEdit *edtCode[6];    // 2 .. 5
    DBTextEdit *edtUField[6];  // 1 .. 5
    DBTextEdit *edtSubst[5];   // 1 .. 4
    QToolButton *btnSubstPick[5], *btnSubstGo[5];
    DBDateEdit *edtExpiry;
    DataTreeList *tlCategory;
    DataGrid *grdLocation, *grdBin, *grdSupplier, *grdCustomer, *grdPrice, *grdCost, *grdComponents;
    QPushButton *btnLocAdd, *btnLocDelete, *btnBinAdd, *btnBinDelete, *btnSuppAdd, *btnSuppDelete,
        *btnCustAdd, *btnCustDelete, *btnCompAdd, *btnCompDelete, *btnRefreshCost, *btnDocuments;
    QMenu *ComponentMenu;
    DBCheckBox *chkActive;
    QLabel *lblCostOfSales, *lblInventoryAc, *lblOpCost, *lblAvgCost, *lblCreated, *lblModified, *lblStock,
        *lblReserved, *lblOnOrder, *lblExpiry, *lblCostCentre, *lblTax, *lblLastPurchase;
    QLabel *lblCodeCaption[6], *lblUFieldCaption[6];
    DBTextEdit *edtAvgCost;
    QGroupBox *grpStandardCost, *grpOpCost;

    // ---- handlers
    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    bool FormKeyPress(QKeyEvent *Key) override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void btnUndoClick() override;
    void btnDeleteClick() override;
    void dsEntryStateChange() override;
    void btnFindClick();
    void Move(int move);  // TProdMove
    void ShowProduct(qint32 key);
    void edtCode1Exit();
    void ItemTypeChanged();
    void CloneClick();
    void ExportClick();
    void ImportClick();
    void TransactionsClick();
    void QuickInfoClick();
    void UpdatePriceClick();
    void SubstPick(int n);
    void SubstGo(int n);
    void ComponentSearch();
    void ComponentCodeEntered();
    void ComponentOpen();
    void CategoryChosen(const QVariant &key);
    void PictureMenu(const QPoint &pos);

    // Whether costs are shown (the view right on inventory form 525).
    bool CostsVisible() const { return costsVisible_; }

private:
    void buildHead(QVBoxLayout *into);
    void buildDetails();
    void buildLocations();
    void buildComponents();
    void buildOther();
    void buildParties();
    void buildPrices(QHBoxLayout *into);
    void buildStatus(QVBoxLayout *into);
    void applyCaptions();
    void applyFormats();
    void applyState();
    void applyItemType();
    void showStatus();
    void reloadLookups();
    void firstPages();
    bool editing() const;
    bool inserting() const;
    int itemType() const;
    bool openingEditable_ = false;
    bool lockOpening_ = false;
    bool costsVisible_ = true;
    bool loading_ = false;
};
