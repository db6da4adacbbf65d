#pragma once
// The purchase-side document screens on the inventory document base: purchase order (form 20208035),
// goods received (20208036), goods return (20208037), purchase (20209002) and purchase return (20210010).
// TI_PurchaseSideForm holds what they share: the supplier and its search, the default line location kept
// per user ("Loc#" of the screen's section), the product search and typed codes of the line grid, the unit
// list of a line's product, the department / job / cost-centre pickers, the user fields and columns the
// transaction control shows, the spreadsheet menu and the tax code copied down. Each screen is data and
// small overrides: its family, its columns, its downloads and its save and cancel of the data module.
// The rules are the inventory data module's; the screens bind and call. Main thread only.

#include "inventory/core/ui/I_BaseTransForm.h"

#include "inventory/core/I_InvDataModule.h"
#include "platform/ui/DataGrid.h"

#include <QFormLayout>

class QMenu;
class QToolButton;

// The pieces the purchase-side screens are built with: a dataset opened when closed; a header editor on a
// source, added to a form box under its caption; a radio choice of values likewise.
namespace ivpurchase {
inline DataSet &opened(DataSet &ds) {
    if (!ds.Active())
        ds.Open();
    return ds;
}
template <class Editor>
Editor *headerEditor(QWidget *box, DataSource &source, const char *name, const char *field,
                     const QString &caption) {
    auto *e = new Editor(box);
    e->setObjectName(QLatin1String(name));
    e->setDataSource(&source);
    e->setDataField(QLatin1String(field));
    qobject_cast<QFormLayout *>(box->layout())->addRow(caption, e);
    return e;
}
DBRadioGroup *headerChoice(QWidget *box, DataSource &source, const char *name, const char *field,
                           const QString &caption,
                           std::initializer_list<std::pair<const char *, QVariant>> items);
}  // namespace ivpurchase

// What a purchase-side screen names beyond the base.
struct TIvPurchaseSide {
    TProdSearch productSearch = TProdSearch::PurchaseLine;
    QString memory;  // the searches' memory name ("Purchase", "Po", "GRV", "GRR", "PurchaseReturn")
    QString supplierMemoryKey;  // "3" ...
    QString productMemoryKey;   // "4" ...
    int partyCode = 2;          // the transaction code whose party filter the supplier search uses
    bool multiPick = true;      // several products at once (else one, on the current line)
    double chosenQuantity = 1;  // the quantity of a chosen product's line
    bool refuseKits = true;     // a typed kit or assembly code is refused
    bool withDeptJob = true;    // the line grid has department and job (and cost centre) columns
    bool withCostCentre = false;
    bool withExpiry = false;
    bool withSpreadsheet = false;
    bool withLocationBox = true;
    QString spreadsheetTax;  // the tax code imported lines take (empty: the product's)
};

class TI_PurchaseSideForm : public TI_BaseTransForm {
    Q_OBJECT
public:
    explicit TI_PurchaseSideForm(QWidget *parent = nullptr);
    ~TI_PurchaseSideForm() override;

    void SetPurchaseSide(const TIvDocScreen &document, const TIvPurchaseSide &side);
    const TIvPurchaseSide &Side() const { return side_; }

    QLabel *lblSupplierName = nullptr;
    QToolButton *btnNewCust = nullptr;
    QLabel *lblDownload = nullptr;
    QLabel *lblLocation = nullptr;
    DBLookupCombo *lkpLocation = nullptr;  // the default location of new lines (LocKey1); not bound
    QToolButton *btnSpreadsheet = nullptr;
    QMenu *SpreadsheetPopup = nullptr;
    QAction *Export1 = nullptr, *Import1 = nullptr, *ApplySameTax1 = nullptr;
    QLabel *lblKeys = nullptr;

    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    void dsEntryStateChange() override;
    void DocumentShown() override;
    void ProductPicked(qint32 prodKey) override;
    void cxbtnAddClick() override;
    void cxbtnDelClick() override;

    virtual void SupplierSearch();
    virtual void ProductSearch();
    // A code typed into the line's Code: its product, else the search.
    virtual void ProductCodeTyped();
    virtual void JobSearch(bool charges);
    virtual void CostCentrePick();
    virtual void ExportLines();
    virtual void ImportLines();
    void ApplyTaxCodeBelow();
    void lkpLocationChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A column of the line grid with its caption and editor.
    GridColumn &lineColumn(const char *field, const QString &caption,
                           ColumnEditor editor = ColumnEditor::Auto, bool readOnly = false);
    GridColumn &chargeColumn(const char *field, const QString &caption,
                             ColumnEditor editor = ColumnEditor::Auto, bool readOnly = false);
    // The columns and user fields the transaction control of the code shows.
    void SetupEntryFields();
    // A button of the download strip above the grid.
    QPushButton *downloadButton(const char *name, const QString &caption);
    bool editing() const;
    DataSet &Lines() const { return Family().lines(); }
    QHBoxLayout *stripLayout_ = nullptr;

private:
    void onLineEvent(DataEvent event, Field *field);
    bool onGridKey(QKeyEvent *event);
    TIvPurchaseSide side_;
    void showSupplierName();
    FunctionLink lineLink_, headerLink_;
    bool taking_ = false;
};

// ---- the screens

class TI_POrderForm : public TI_PurchaseSideForm {
    Q_OBJECT
public:
    explicit TI_POrderForm(QWidget *parent = nullptr);
    QPushButton *cxbtnQUODwnld = nullptr, *cxbtnSODwnld = nullptr;
    DBCheckBox *cxDBCheckBox2 = nullptr;  // Downloaded
    QWidget *cxTsDownloads = nullptr;
    DataGrid *grdDownloads = nullptr;
    DataSet cdsShowPch{QStringLiteral("cdsShowPch")};
    DataSource dsShowPch;
    void btnEditClick() override;
    void cxpgTransChange() override;
    TIvSaveResult SaveDocument() override;
    TIvSaveResult CancelDocument() override;
    void NewDocument() override;
};

class TI_GRVForm : public TI_PurchaseSideForm {
    Q_OBJECT
public:
    explicit TI_GRVForm(QWidget *parent = nullptr);
    QPushButton *cxbtnPODwnld = nullptr;
    void PurchaseOrderDownload();
    void NewDocument() override;
    TIvSaveResult SaveDocument() override;
    TIvSaveResult CancelDocument() override;
    void btnDeleteClick() override;
};

class TI_GRVReturnForm : public TI_PurchaseSideForm {
    Q_OBJECT
public:
    explicit TI_GRVReturnForm(QWidget *parent = nullptr);
    QPushButton *cxbtnGRVDwnld = nullptr;
    void GRVDownload();
    void FormShow() override;
    void NewDocument() override;
    TIvSaveResult SaveDocument() override;
    TIvSaveResult CancelDocument() override;
    void LocationPick();
};

class TI_PurchaseForm : public TI_PurchaseSideForm {
    Q_OBJECT
public:
    explicit TI_PurchaseForm(QWidget *parent = nullptr);
    QPushButton *cxbtnPODwnld = nullptr, *cxbtnGRVDwnld = nullptr;
    void PurchaseOrderDownload();
    void GRVDownload();
    DBRadioGroup *rgTranType = nullptr, *cxDBRadioGroup1 = nullptr;
    DBTextEdit *edtInvNo = nullptr, *edtConsNo = nullptr, *edtRefNo = nullptr;
    DBDateEdit *edtInvDate = nullptr, *edtRefDate = nullptr, *edtDueDate = nullptr, *edtGRVDate = nullptr;
    DBCalcEdit *edtCrDays = nullptr, *edtTax = nullptr, *edtCostFactor = nullptr, *edtPayable = nullptr;
    DBCheckBox *cxDBCheckBox1 = nullptr;  // Verified
    void NewDocument() override;
    TIvSaveResult SaveDocument() override;
    TIvSaveResult CancelDocument() override;
    void DocumentShown() override;
    void dsEntryStateChange() override;
    void cxbtnDelClick() override;
    void TranTypeChosen();
};

class TI_PchReturnForm : public TI_PurchaseSideForm {
    Q_OBJECT
public:
    explicit TI_PchReturnForm(QWidget *parent = nullptr);
    QPushButton *cxbtnPchDwnld = nullptr;
    void PurchaseDownload();
    DBLookupCombo *cmbPurchase = nullptr;  // "Purchase No" (PCHKEY)
    QToolButton *btnSearchPch = nullptr;
    DBRadioGroup *cxDBRadioGroup1 = nullptr;  // Credit / Cash
    DBTextEdit *edtRefNo = nullptr;
    DBCalcEdit *edtCrDays = nullptr, *edtTax = nullptr;
    DBDateEdit *edtDueDate = nullptr;
    void NewDocument() override;
    TIvSaveResult SaveDocument() override;
    TIvSaveResult CancelDocument() override;
    void dsEntryStateChange() override;
    void PurchaseSearch();
};
