#pragma once
// The purchase-side document screens on the inventory document base: purchase order (form 20208035),
// goods received (20208036), goods return (20208037), purchase (20209002) and purchase return (20210010).
// They stand on the entry frame the sales documents share (I_DocEntryForm); TI_PurchaseSideForm adds the
// supplier. Each screen is data and small overrides: its family, its columns, its downloads and its save
// and cancel of the data module.
// The rules are the inventory data module's; the screens bind and call. Main thread only.

#include "inventory/core/ui/I_DocEntryForm.h"

#include "inventory/core/I_InvDataModule.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"

#include <QFormLayout>

class QMenu;
class QToolButton;

// A dataset opened when closed, for the purchase-side screens' lists.
namespace ivpurchase {
inline DataSet &opened(DataSet &ds) {
    if (!ds.Active())
        ds.Open();
    return ds;
}
}  // namespace ivpurchase

// The purchase-side frame over the shared entry frame: the supplier under its caption, its name and the
// button that makes a new supplier; the price type is not shown.
class TI_PurchaseSideForm : public TI_DocEntryForm {
    Q_OBJECT
public:
    explicit TI_PurchaseSideForm(QWidget *parent = nullptr);
    ~TI_PurchaseSideForm() override;

    void SetPurchaseSide(const TIvDocScreen &document, const TIvEntrySide &side);

    QLabel *lblSupplierName = nullptr;
    QToolButton *btnNewCust = nullptr;

    void FormCreate() override;
    void FormClose() override;
    void DocumentShown() override;

protected:
    // The tax total of the totals strip, shown with its caption only where tax is enabled.
    DBCalcEdit *taxTotal_ = nullptr;

private:
    void showSupplierName();
    FunctionLink headerLink_;
};

// ---- the screens

class TI_POrderForm : public TI_PurchaseSideForm {
    Q_OBJECT
public:
    explicit TI_POrderForm(QWidget *parent = nullptr);
    ~TI_POrderForm() override;
    QPushButton *cxbtnQUODwnld = nullptr, *cxbtnSODwnld = nullptr;
    DBCheckBox *cxDBCheckBox2 = nullptr;  // Downloaded
    DataSet cdsShowPch{QStringLiteral("cdsShowPch")};
    DataSource dsShowPch;
    QWidget *cxTsShipping = nullptr;  // "Shipping Details": shown for an overseas order only
    void DocumentShown() override;
    void showShipping();
    void btnEditClick() override;
    void cxpgTransChange() override;
    TIvSaveResult SaveDocument() override;
    TIvSaveResult CancelDocument() override;
    void NewDocument() override;

private:
    FunctionLink shipLink_;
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
    DBRadioGroup *cxDBRadioGroup1 = nullptr;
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

protected:
    // The charges' department and job show as the lines' do.
    void SetupEntryFields() override;

private:
    void showRateState();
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
