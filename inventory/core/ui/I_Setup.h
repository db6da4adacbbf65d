#pragma once
// TI_SetupForm ("Setup", the settings screen of the inventory package): the one inventory settings row
// (general options, product codes and user fields, sales options, the linked accounts with their posting
// switches), the transaction control of the inventory's documents (whose Active shows or hides a
// document's screens in the menus) and the voucher numbers of the year, and, in the point-of-sale
// edition, the scale-barcode and receipt options, the button groups and buttons and the workstation's
// point-of-sale devices. Read-only until Edit; Edit and Save need the edit right. The rules are the
// inventory data module's (OpenSetup, EditSetup, SaveSetup ...). Main thread only.

#include "accounts/core/ui/ScreenForm.h"
#include "platform/data/DataSource.h"

#include <QVector>

#include <functional>

class DataEditor;
class DataGrid;
class DBCheckBox;
class DBTextEdit;
class QComboBox;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

class TI_SetupForm : public TScreenForm {
    Q_OBJECT
public:
    explicit TI_SetupForm(QWidget *parent = nullptr);
    ~TI_SetupForm() override;

    void FormShow() override;
    void FormClose() override;
    void btnEditClick();
    void btnSaveClick();
    void btnUndoClick();
    void btnSelectProductsClick();
    void btnDeleteClick();
    // Browse (true) or editing: bound editors of tag 0 and buttons of tag -1 follow, and the grid.
    void SetSettingsReadOnly(bool readOnly);
    // A switch's companion box enabled while the switch is on, and emptied when it is turned off.
    void Validate_cxCbControls();
    void LoadButtonGroups();
    // The point-of-sale page is there (edition MOLVOIP).
    bool PosPage() const;

    QTabWidget *cxpgSetup = nullptr;
    QWidget *tsGeneral = nullptr, *tsAccounts = nullptr, *tsTranCtrl = nullptr, *tsVoucherNo = nullptr,
            *tsPOS = nullptr;
    DataGrid *grdTranCtrl = nullptr, *grdTranNo = nullptr;
    DBCheckBox *chkTranEnabled = nullptr;
    // The transaction-control rows and the counters as this screen walks them.
    DataSource dsTranCtrl, dsTranNo;
    QPushButton *btnEdit = nullptr, *btnSave = nullptr, *btnUndo = nullptr, *btnClose = nullptr,
                *btnSelectProducts = nullptr, *btnDelete = nullptr;
    DBCheckBox *chkSalesmanWise = nullptr, *chkAutoProdCode = nullptr;
    DBTextEdit *edtLastCode = nullptr;
    QLabel *lblPurchaseAc = nullptr, *lblProjectAc = nullptr, *lblStockAdjAc = nullptr;
    QWidget *lcbStockAdjAc = nullptr;
    QComboBox *cxCbButtonGroup = nullptr, *cxCbReceiptPrinter = nullptr, *cxCbCashDrawer = nullptr,
              *cxCbPolePort = nullptr;
    QCheckBox *chkPoleDisplay = nullptr, *chkTouchKeyboard = nullptr;
    DataGrid *cxgrdButtons = nullptr;
    // The products the user picks in Select Products (PRODKEYs); tests replace it.
    std::function<bool(const QString &sql, QVector<int> &keys)> PickProducts;

private:
    // The constructor's pages, in the order of the tabs, and the wiring of the buttons.
    void buildGeneralPage();
    void buildAccountsPage();
    void buildTranCtrlPage();
    void buildVoucherNoPage();
    void buildPosPage();
    void connectActions();
    struct Pair {
        DBCheckBox *toggle;
        QWidget *box;
        DataEditor *editor;  // the box as bound to its field
    };
    void EnablePairs();      // each companion box enabled while its switch is on
    void AutoCodeChanged();  // "Last Code" editable exactly while automatic codes are on
    QVector<Pair> pairs_;
    bool closing_ = false;
    static TI_SetupForm *owner_;
};
