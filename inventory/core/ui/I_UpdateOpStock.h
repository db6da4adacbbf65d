#pragma once
// TI_UpdateOpStockForm (inventory form 406): the opening stock of many stock products, a column per
// storage location, with their opening cost. List shows the category tree and the products; Edit builds
// the edit table of the listed products, Save writes the changed ones in one transaction, Import reads
// code, unit, cost and quantity from an xlsx sheet. The data and its save are TI_OpStockData's.
// TI_UpdatePriceForm (inventory form 405): the selling prices of many products per price type, with the
// bulk rule, the spreadsheet exchange and the weighing scale file; on TI_PriceUpdateData. Main thread only.

#include "accounts/core/ui/ScreenForm.h"
#include "inventory/core/I_InvOpStockData.h"
#include "inventory/core/I_InvPriceUpdateData.h"

class DataGrid;
class DataTreeList;
class PivotGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

class TI_UpdateOpStockForm : public TScreenForm {
    Q_OBJECT
public:
    explicit TI_UpdateOpStockForm(QWidget *parent = nullptr);
    ~TI_UpdateOpStockForm() override;

    TI_OpStockData Data;
    QStackedWidget *pages;
    QWidget *tsList, *tsUpdate;
    DataTreeList *tlCategory;
    DataGrid *grdProducts, *grdEdit;
    QLabel *lblCategory;
    QPushButton *btnClose, *btnPrint, *btnEdit, *btnSave, *btnUndo, *btnExport, *btnImport;

    void FormShow() override;
    void FormClose() override;
    void btnEditClick();
    void btnSaveClick();
    void btnUndoClick();
    void btnImportClick();
    void btnExportClick();
    void btnPrintClick();
    void CategoryClick();
    // Imports the sheet at path (the file dialog's choice); the rows passed over are shown.
    void ImportFile(const QString &path);

private:
    void showList();
};

class TI_UpdatePriceForm : public TScreenForm {
    Q_OBJECT
public:
    explicit TI_UpdatePriceForm(QWidget *parent = nullptr);
    ~TI_UpdatePriceForm() override;

    TI_PriceUpdateData Data;
    QStackedWidget *pages;
    QWidget *tsList, *tsUpdate;
    DataTreeList *tlCategory;
    PivotGrid *pvtPrices;
    DataGrid *grdEdit;
    QComboBox *cbTarget, *cbRule, *cbSource, *cbRound;
    QLineEdit *edtPercent;
    QPushButton *btnUpdate, *btnClose, *btnPrint, *btnEdit, *btnSave, *btnUndo, *btnExport;
    QToolButton *btnSpreadsheet;
    QAction *actSheetExport, *actSheetImport;

    void FormShow() override;
    void FormClose() override;
    void btnEditClick();
    void btnSaveClick();
    void btnUndoClick();
    void btnUpdateClick();
    void btnPrintClick();
    void btnExportClick();
    void SheetExportClick();
    void SheetImportClick();
    void CategoryClick();
    // The weighing scale file written to path.
    void WriteScaleFile(const QString &path);

private:
    void showList();
    void buildPivot();
};
