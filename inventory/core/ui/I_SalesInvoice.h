#pragma once
// The sales invoice (form 20203001, code 1) on the inventory document base screen: bill-to and ship-to
// party, references, terms, salesman, the payment panel, the item lines entered by code, search, barcode
// or spreadsheet, the charges (or services) lines, the location of new lines, the serial numbers of a
// line, price reload, duplicate line and one tax for the lines below. The rules are the invoice family's
// of the data module (I_InvInvoice*.cpp, IvInvoiceLines.h); this screen binds and calls.

#include "inventory/core/ui/I_BaseTransForm.h"

#include <QDialog>

class QMenu;
class QToolButton;

// The serial numbers of the current invoice line ("Serial No"): Ok makes their count the line's quantity.
class TI_InvSLNoForm : public QDialog {
    Q_OBJECT
public:
    explicit TI_InvSLNoForm(QWidget *parent = nullptr);
    QLabel *lblProduct;
    DataGrid *grdSerials;
    QPushButton *btnAdd, *btnDelete, *btnCancel, *btnOk;
    DataSource dsSerials;
    void btnAddClick();
    void btnDeleteClick();
    void btnOkClick();
    void btnCancelClick();
};
void ShowInvoiceSerialNumbers(QWidget *owner);

class TI_SalesInvoiceForm : public TI_BaseTransForm {
    Q_OBJECT
public:
    explicit TI_SalesInvoiceForm(QWidget *parent = nullptr);
    ~TI_SalesInvoiceForm() override;

    qint16 InvTranCode = 1;
    bool IsWaiting = false;

    // ---- header additions
    DBCheckBox *cxDBCheckBox1;  // Verified
    DBRadioGroup *rgTranType, *cxDBRgPaymentType;
    DBTextEdit *cxdbtxtRef1, *cxdbtxtRef2, *cxDBTextEdit22;
    QLabel *lblRef1, *lblRef2, *lblBranch, *lblSalesman, *lblReg1;
    DBLookupCombo *cmbBranch, *cxdblkpSalesman, *cxdblkpTerms, *cxDBLkpPaymentMethod;
    DBTextEdit *cxDBTextEditAcName;
    DBTextEdit *edtContact, *edtAddress1, *edtAddress2, *edtAddress3, *edtTel1, *edtTel2, *edtFax, *edtShipTo;
    DBTextEdit *dbTextReg1;
    QPushButton *cxBtnSelectShipto, *cxBtnReload, *btnNewCust, *btnDocuments;
    DBCalcEdit *cxdbtxtCrDays;
    DBDateEdit *cxdbeDueDate;
    DBTextEdit *edtShippingMethod, *edtShippingTerms;
    // ---- totals additions
    DBCalcEdit *edtTax, *edtPaidNow, *edtBalanceDue;
    DBTextEdit *edtAdvanceInvNo;
    QLabel *lblTax, *lblPaidNow, *lblPaymentMethod, *lblBalanceDue, *lblAdvanceInvNo, *lblKeys;
    // ---- lines
    DBLookupCombo *lkpLocation;
    QLabel *lblLocation;
    DataSource dsLocation;
    QToolButton *btnSpreadsheet;
    QMenu *SpreadsheetPopup;
    QAction *Export1, *Import1;
    QAction *DuplicateSelectedLine2, *ApplySameTaxtoall1;
    QPushButton *btnQuotation, *btnSalesOrder, *btnDeliveryOrder;
    QAction *CopyFromInvoice1;

    // ---- hooks of the base
    void NewDocument() override;
    TIvSaveResult SaveDocument() override;
    TIvSaveResult CancelDocument() override;
    QString FindSql() override;
    QString ReminderText() override;
    QDate ReminderDate() override;
    void DocumentShown() override;
    void ProductPicked(qint32 prodKey) override;
    void dsDetEntryDataChange(Field *field) override;

    // ---- handlers
    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void dsEntryStateChange() override;
    void cxbtnAddClick() override;
    void cxtxtBarCodeExit() override;
    virtual void ValidateControls();
    void RefreshDataChange();
    void ShowPaymentPanel(const QString &credit);
    void UpdatePaymentMethodLabels();
    void cxdbbtnAcCodeHPropertiesButtonClick();
    virtual void cxBtnSelectShiptoClick();
    void btnNewCustClick();
    void btnDocumentsClick();
    void cxBtnReloadClick();
    void DuplicateSelectedLine2Click();
    void ApplySameTaxtoall1Click();
    void ProductCodeEntered();  // the Code cell was left with a code typed
    void ShowProductSearch();   // the ellipsis of the Code column
    void ShowSerialNumbers();
    // The line's (or the charge row's) job from the open jobs of its department; the line's cost centre
    // from its job's.
    void PickJob(bool charges);
    void PickCostCentre();
    void Export1Click();
    void Import1Click();
    void TranTypeChanged();
    // A click on "Items" or "Services": the data module's choice, which keeps the type once a line or a
    // charge exists.
    void TranTypeChosen();
    // The downloads: the open quotations (30) or sales orders (31) of the party, the delivery orders (of
    // every party for codes 20, 21 and 24), another invoice.
    void DownloadQuotes(quint32 source);
    void DownloadDeliveries();
    void CopyFromInvoice1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The screen's lists opened and bound (the charges of sales).
    void bindLists();
    // A save run with IsWaiting set, which holds off New, Edit, Find and the navigation meanwhile.
    TIvSaveResult WhileWaiting(const std::function<TIvSaveResult()> &save);

private:
    // The constructor's parts, in the order it runs them.
    void buildVerifiedBox();
    void buildKindsAndReferences();
    void buildBillToAndShipTo();
    void buildTermsAndSalesman();
    void buildTotals();
    void buildLineColumns();
    void buildLinePanel();
    void buildLineMenu();
    void connectButtonsAndMenus();
    void connectLineKeys();
    void connectHeaderChanges();
    QString pickParty();
    // The download buttons the enabled transaction codes offer; the delivery orders only for items.
    void showDownloadButtons(bool services);
    bool searchLoaded_ = false;
    bool quotesEnabled_ = true, ordersEnabled_ = true, deliveriesEnabled_ = true;
    bool enteringCode_ = false;
};
