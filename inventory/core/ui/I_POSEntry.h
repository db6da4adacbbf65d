#pragma once
// The cash register (form 20205007): point-of-sale entries (code 7) scanned into the line grid, paid by
// one or several pay types, saved through the invoice family's save, printed on the receipt printer and
// shown to the customer on the pole display; with its payment details, hot view and currency converter
// dialogs. Keyboard first: Enter scans, moves on and saves; F2 is the hot view, F8 the payment details,
// Alt+L takes a line off before the sale is paid.
// The rules are the inventory data module's (IvSalesDocsCounter.cpp); this screen binds and calls.

#include "accounts/core/ui/BaseTrans.h"

#include "inventory/core/IvCounter.h"
#include "inventory/core/IvFamilies.h"
#include "platform/data/DataSource.h"

#include <QDialog>

class DataGrid;
class QLabel;
class QLineEdit;
class QDoubleSpinBox;
class QComboBox;
class QGridLayout;

class TI_POSPayTypeForm : public QDialog {
    Q_OBJECT
public:
    explicit TI_POSPayTypeForm(QWidget *parent = nullptr);
    QLabel *lblVoucherNo, *lblTotal;
    DataGrid *grdPayments;
    QPushButton *btnAdd, *btnDelete, *btnOk, *btnCancel;
    DataSource dsPos;
    // The close check: refused (the dialog stays) while the rows exceed the bill.
    bool ValidatePOStotals();
    void done(int result) override;
    void btnAddClick();
    void btnDeleteClick();

private:
    DataSetSnapshot opened_;  // the payment rows as the dialog found them: Cancel puts them back
};

class TI_POSHotViewForm : public QDialog {
    Q_OBJECT
public:
    explicit TI_POSHotViewForm(QWidget *parent = nullptr);
    QLineEdit *txtBarCode;
    QLabel *lblDescription, *lblPrice, *imgProduct;
    QPushButton *btnClose;
    // With a key above 0 loads that product (else shows the last one) and shows the dialog modally.
    void ShowPOSHV(qint32 prodKey);
    // A code typed inside the open dialog.
    void ShowPOSHV(const QString &prodCode);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showProduct(const std::optional<TIvHotViewProduct> &product);
};

class TI_CurrConverterForm : public QDialog {
    Q_OBJECT
public:
    explicit TI_CurrConverterForm(QWidget *parent = nullptr);
    QLineEdit *edtAmount;
    QComboBox *cmbFrom, *cmbTo;
    QLabel *lblAmount, *lblConverted;
    QPushButton *btnClose;
    void ConvertAmount();
};

class TI_POSEntryForm : public TBaseTransForm {
    Q_OBJECT
public:
    explicit TI_POSEntryForm(QWidget *parent = nullptr);
    ~TI_POSEntryForm() override;

    // the black panel
    QLabel *lblItem, *lblTotal, *lblPaid, *lblChange;
    // header
    DBTextEdit *edtInvNo, *edtRef, *edtCurrency;
    DBDateEdit *edtDate;
    DBLookupCombo *lcbSalesman, *lcbPriceType;
    DBCalcEdit *edtRate;
    // lines and totals
    QLineEdit *txtBarCode;
    DataGrid *grdLines;
    DBCalcEdit *edtDiscPer, *edtDiscAmt, *edtNet, *edtTotal;
    QLineEdit *edtPaid;  // amount tendered
    QPushButton *btnPayment, *btnCurrencyConverter;
    QPushButton *btnDelLine;      // takes the line in view off the sale (Alt+L)
    QPushButton *btnReloadPrice;  // prices every line again under the price type in view (Alt+R)
    TI_POSHotViewForm *HotView = nullptr;
    DataSource dsPayments;

    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    bool FormKeyPress(QKeyEvent *Key) override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void btnUndoClick() override;
    void btnDeleteClick() override;
    void btnPrintClick() override;
    void btnFindClick();
    void dsEntryStateChange() override;
    void ShowPOSPayTypes();
    void ShowCurrencyConverter();
    void ScanBarCode();
    void btnDelLineClick();
    void btnReloadPriceClick();
    // The cash typed in the paid box, tendered for the sale being entered (refused when short of what it
    // must pay); dropped with the next sale.
    void TakeTender();
    void DropTender();
    // The line, the bill, what was paid and the change, as they stand.
    void RefreshDisplay();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QGridLayout *buildHeader();
    bool prepared_ = false;           // the show found the sales discount account
    bool closed_ = false;             // counted out of the invoice group
    std::optional<double> tendered_;  // the cash tendered for the sale in view
    std::optional<TIvEditStart> editStart_;
};
