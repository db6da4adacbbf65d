/*
 * Builds and runs the setup screen, which edits the inventory settings, the per-transaction
 * switches, the last voucher numbers and, for one program code, the point-of-sale options. Most
 * editors are bound by field name to data sets of the data modules, while the device choices are
 * plain controls kept in local settings. Data moves in three steps: FormShow opens everything
 * read-only, btnEditClick starts an edit and unlocks the controls, and save or undo locks them
 * again. A shared list, pairs_, ties each switch to the caption or account it governs, and the
 * same enabling and clearing code serves all pages.
 */
#include "I_Setup.h"

#include "IvScreenParts.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/SearchEx.h"
#include "accounts/core/ui/SetupForm.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/IvPosDocs.h"
#include "platform/data/Field.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiTags.h"
#include "shell/ScreenParts.h"
#include "shell/TarvenMenus.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/PoleDisplay.h"
#include "shell/core/SessionState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

using ivui::bound;

namespace {

TI_DataModule &iv() {
    return *I_DataModule;
}
TI_LkpDataModule &lk() {
    return *I_LkpDataModule;
}

// Also the default source of check() and text(). A default argument is evaluated at every call, so
// I_DataModule must exist before this form is constructed.
DataSource *settings() {
    return &I_DataModule->InvSettings.ds;
}

// The object name is the prefix plus the field name, so AUTOPRODCODE gives chkAUTOPRODCODE. A
// field bound a second time needs another prefix or name to stay distinguishable. The on and off
// values must suit the field, with the integers 1 and 0 as the default.
DBCheckBox *check(QWidget *parent, const char *field, const QString &caption, const QVariant &on = 1,
                  const QVariant &off = 0, DataSource *source = settings(), const char *prefix = "chk") {
    auto *c = bound<DBCheckBox>(parent, (QByteArray(prefix) + field).constData(), source, field);
    c->setText(caption);
    c->setValues(on, off);
    return c;
}

// For the switches stored as the letters Y and N instead of 1 and 0. Choosing the wrong helper for
// a field would write values that its readers don't compare with.
DBCheckBox *yesNo(QWidget *parent, const char *field, const QString &caption) {
    return check(parent, field, caption, QStringLiteral("Y"), QStringLiteral("N"));
}

DBTextEdit *text(QWidget *parent, const char *field, DataSource *source = settings(),
                 const char *prefix = "edt") {
    return bound<DBTextEdit>(parent, (QByteArray(prefix) + field).constData(), source, field);
}

// The list is shared with other users of the data module and is only referenced here. Its rows are
// loaded in FormShow, which reopens the lists and then calls reloadList on each combo.
DBLookupCombo *lookup(QWidget *parent, const char *field, DataSet &list, const char *key, const char *shown) {
    auto *c = bound<DBLookupCombo>(parent, (QByteArray("lcb") + field).constData(), settings(), field);
    c->setListSource(&list, QLatin1String(key), QLatin1String(shown));
    return c;
}

DBLookupCombo *account(QWidget *parent, const char *field) {
    return lookup(parent, field, dmAccounts->cdsAcmasterL, "AC_CODE", "AC_NAME;AC_CODE");
}

DataGrid *grid(QWidget *parent, const char *name, DataSource &source) {
    auto *g = new DataGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->setDataSource(&source);
    g->setFindPanelVisible(false);
    return g;
}

QComboBox *choice(QWidget *parent, const char *name, const QStringList &items) {
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    // Qt selects the first item when items are added to an empty combo. Resetting to -1 keeps a
    // port from looking chosen before the stored value has been read.
    c->setCurrentIndex(-1);
    return c;
}

// Numbers run from 1 to last inclusive, so ports("COM", 3) gives COM1, COM2 and COM3. These texts
// are themselves what btnSaveClick stores and selectValue looks up, so changing their form would
// orphan stored choices.
QStringList ports(const char *prefix, int last) {
    QStringList list;
    for (int i = 1; i <= last; ++i) list << QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i);
    return list;
}

void selectValue(QComboBox *box, const QString &value) {
    box->setCurrentIndex(box->findText(value));  // -1 (no selection) for a value not in the list
}

QString registryValue(const char *name) {
    QString value;
    ReadLocalSetting(QLatin1String(name), QString(), value);
    return value;
}

}  // namespace

// The pages are built before connectActions because that step walks pairs_ and dereferences
// controls the pages create. The order of the page calls is also the order of the tabs, and
// FormShow selects index 0, the general page. No data is opened here.
TI_SetupForm::TI_SetupForm(QWidget *parent) : TScreenForm(parent) {
    setObjectName(QStringLiteral("TI_SetupForm"));
    setWindowTitle(QStringLiteral("Setup"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    btnEdit = ivui::button(this, "btnEdit", QStringLiteral("&Edit"));
    btnSave = ivui::button(this, "btnSave", QStringLiteral("Save"));
    btnUndo = ivui::button(this, "btnUndo", QStringLiteral("Undo"));
    btnClose = ivui::button(this, "btnClose", QStringLiteral("&Close"));
    for (QPushButton *b : {btnEdit, btnSave, btnUndo}) bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(btnClose);
    layout->addLayout(bar);
    cxpgSetup = new QTabWidget(this);
    cxpgSetup->setObjectName(QStringLiteral("cxpgSetup"));
    layout->addWidget(cxpgSetup, 1);

    buildGeneralPage();
    buildAccountsPage();
    buildTranCtrlPage();
    buildVoucherNoPage();
    buildPosPage();
    connectActions();
}

// General: the product master's codes and switches, the user fields, the sales switches.
void TI_SetupForm::buildGeneralPage() {
    tsGeneral = new QWidget(cxpgSetup);
    tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
    auto *general = new QHBoxLayout(tsGeneral);
    {
        auto *box = new QGroupBox(QStringLiteral("Product Master"), tsGeneral);
        auto *g = new QGridLayout(box);
        // The field names are assembled from the number, so n = 3 binds PCODE3VISIBLE and
        // PCODE3CAPTION on grid row 2.
        for (int n = 1; n <= 5; ++n) {
            const QByteArray visible = "PCODE" + QByteArray::number(n) + "VISIBLE";
            const QByteArray caption = "PCODE" + QByteArray::number(n) + "CAPTION";
            DBCheckBox *c = check(box, visible.constData(), QStringLiteral("Product Code %1").arg(n));
            DBTextEdit *e = text(box, caption.constData());
            g->addWidget(c, n - 1, 0);
            g->addWidget(new QLabel(QStringLiteral("Caption"), box), n - 1, 1);
            g->addWidget(e, n - 1, 2);
            // The first code is left out of pairs_, so its caption stays enabled and is never
            // cleared when its switch is off. Codes 2 to 5 follow their switches.
            if (n > 1)
                pairs_.append({c, e, e});
        }
        auto *barcode = bound<DBRadioGroup>(box, "rgBARCODEFIELD", settings(), "BARCODEFIELD");
        barcode->setTitle(QStringLiteral("Barcode"));
        barcode->addItem(QStringLiteral("1"), QStringLiteral("A"));
        barcode->addItem(QStringLiteral("2"), QStringLiteral("B"));
        g->addWidget(barcode, 5, 0, 1, 3);
        // Kept with edtLastCode as a group of its own outside pairs_: AutoCodeChanged enables the
        // last code from the stored field, and switching off does not clear the number.
        chkAutoProdCode = check(box, "AUTOPRODCODE", QStringLiteral("Auto Product Code"));
        edtLastCode = text(box, "LASTPRODCODE");
        g->addWidget(chkAutoProdCode, 6, 0);
        g->addWidget(new QLabel(QStringLiteral("Last Code"), box), 6, 1);
        g->addWidget(edtLastCode, 6, 2);
        g->addWidget(check(box, "SHOWEXPIRYDATE", QStringLiteral("Show Expiry Date")), 7, 0, 1, 3);
        // This switch is stored as the texts 1 and 0, not as the integers check() uses by default.
        g->addWidget(check(box, "SHOW_PRODIMAGE", QStringLiteral("Enable Product Image for Print Templates"),
                           QStringLiteral("1"), QStringLiteral("0")),
                     8, 0, 1, 3);
        g->addWidget(yesNo(box, "ALLOW_PO_REUSE", QStringLiteral("Allow to reuse PO")), 9, 0, 1, 3);
        g->addWidget(yesNo(box, "ALLOW_EDIT_PRODDESC",
                           QStringLiteral("Allow Editing of Product Description in Transaction")),
                     10, 0, 1, 3);
        g->addWidget(new QLabel(QStringLiteral("Default Location"), box), 11, 0);
        g->addWidget(lookup(box, "LOCKEY", lk().cdsLocL, "LOCKEY", "LOCDESC"), 11, 1, 1, 2);
        g->setRowStretch(12, 1);
        general->addWidget(box, 1);
    }
    {
        auto *column = new QVBoxLayout;
        auto *box = new QGroupBox(QStringLiteral("User defined Fields"), tsGeneral);
        auto *g = new QGridLayout(box);
        for (int n = 1; n <= 5; ++n) {
            const QByteArray visible = "UFLD" + QByteArray::number(n) + "VISIBLE";
            const QByteArray caption = "UFLD" + QByteArray::number(n) + "CAPTION";
            DBCheckBox *c = check(box, visible.constData(), QStringLiteral("User Field %1").arg(n));
            DBTextEdit *e = text(box, caption.constData());
            g->addWidget(c, n - 1, 0);
            g->addWidget(new QLabel(QStringLiteral("Caption"), box), n - 1, 1);
            g->addWidget(e, n - 1, 2);
            // All five user fields are paired, unlike the product codes above. The control goes in
            // twice because the pair holds both the widget to enable and the editor whose field is
            // cleared, and here they are the same object.
            pairs_.append({c, e, e});
        }
        column->addWidget(box);
        column->addStretch();
        general->addLayout(column, 1);
    }
    {
        auto *box = new QGroupBox(QStringLiteral("Sales"), tsGeneral);
        auto *f = new QFormLayout(box);
        f->addRow(yesNo(box, "INV_ITEMS_GROUPING", QStringLiteral("Invoice Items Grouping")));
        f->addRow(check(box, "SLNOINSALES", QStringLiteral("Serial No for Items")));
        f->addRow(yesNo(box, "SERVICE_AS_DEFAULT", QStringLiteral("Select Service as Default")));
        f->addRow(QStringLiteral("Default Quantity"), text(box, "DEFAULTQUANTITY"));
        // The same POS_DEFPRICE field is also bound on the point-of-sale page under another object
        // name, so both combos edit one value.
        f->addRow(QStringLiteral("Default Price"),
                  lookup(box, "POS_DEFPRICE", lk().cdsPriceTypeL, "PTYPEKEY", "PTYPEDESC"));
        f->addRow(yesNo(box, "SHOW_ZERO_QTY", QStringLiteral("Show Zero Quantity in Search Window")));
        f->addRow(yesNo(box, "UPDATE_DOSTATUS", QStringLiteral("Update DO status on save")));
        f->addRow(QStringLiteral("Default Department"),
                  lookup(box, "DEPTCODE", dmAccounts->cdsDeptL, "DEPTCODE", "DEPTNAME;DEPTCODE"));
        f->addRow(check(box, "ZQTY", QStringLiteral("Allow zero quantity (Sales)")));
        f->addRow(check(box, "ZPRICE", QStringLiteral("Allow zero price  ")));
        f->addRow(check(box, "NSTOCK", QStringLiteral("Allow negative stock")));
        f->addRow(QStringLiteral("No of Decimals for Item Quantity"), text(box, "QTYDECIMALS"));
        chkSalesmanWise = check(box, "SALESMANWISEINVNO", QStringLiteral("Salesman wise Invoice No"));
        f->addRow(chkSalesmanWise);
        // The doubled ampersand shows as a single one. A lone ampersand would be taken as the
        // marker of a keyboard shortcut.
        f->addRow(yesNo(box, "RESERVED_QTY_BLOCKING",
                        QStringLiteral("Reduce Reserved Quantity from Stock (Invoice && DO)")));
        general->addWidget(box, 1);
    }
    cxpgSetup->addTab(tsGeneral, QStringLiteral("General"));
}

// Accounts Link: the accounts the documents post to, the posting switches with theirs.
void TI_SetupForm::buildAccountsPage() {
    tsAccounts = new QWidget(cxpgSetup);
    tsAccounts->setObjectName(QStringLiteral("tsAccounts"));
    {
        auto *f = new QFormLayout(tsAccounts);
        f->addRow(QStringLiteral("Sales A/c"), account(tsAccounts, "SAC_CODE"));
        // This label and lblProjectAc are kept as members because FormShow rewords them according
        // to IV_AC_POSTING. The captions given here are those for posting switched on.
        lblPurchaseAc = new QLabel(QStringLiteral("Cost of Sales A/c"), tsAccounts);
        lblPurchaseAc->setObjectName(QStringLiteral("lblPurchaseAc"));
        f->addRow(lblPurchaseAc, account(tsAccounts, "PAC_CODE"));
        f->addRow(QStringLiteral("Cash A/c"), account(tsAccounts, "CAC_CODE"));
        f->addRow(QStringLiteral("Inventory A/c"), account(tsAccounts, "IAC_CODE"));
        lblProjectAc = new QLabel(QStringLiteral("Purchase Return A/c"), tsAccounts);
        lblProjectAc->setObjectName(QStringLiteral("lblProjectAc"));
        f->addRow(lblProjectAc, account(tsAccounts, "PROJECTACCODE"));
        f->addRow(QStringLiteral("Cash A/c Group"),
                  lookup(tsAccounts, "CGACCODE", dmAccounts->cdsAcLevel3L, "L3_CODE", "L3_NAME;L3_CODE"));
        f->addRow(QStringLiteral("Consignment Costing A/c"), account(tsAccounts, "AAC_CODE"));
        lblStockAdjAc = new QLabel(QStringLiteral("Stock Adjustment A/c"), tsAccounts);
        lblStockAdjAc->setObjectName(QStringLiteral("lblStockAdjAc"));
        // Kept together with its label so that FormShow can hide the whole row when IV_AC_POSTING
        // is not 1.
        lcbStockAdjAc = account(tsAccounts, "LPOAC_CODE");
        f->addRow(lblStockAdjAc, lcbStockAdjAc);
        // The posting switches, each with the account it posts to.
        const char *const switches[][3] = {{"FACPOSTING", "FSTKAC_CODE", "Finished Goods A/c"},
                                           {"NSTKACPOSTING", "NSTKAC_CODE", "Non Stock A/c"},
                                           {"PROJACPOSTING", "PROJECTACCODE", "Project A/c"},
                                           {"CHARGESACPOSTING", "OCAC_CODE", "Charges A/c"}};
        // Each row holds the switch field, the account field and the caption. The first row binds
        // FACPOSTING to the check box and FSTKAC_CODE to the account combo beside it.
        for (const auto &sw : switches) {
            DBCheckBox *c = check(tsAccounts, sw[0], QLatin1String(sw[2]));
            DBLookupCombo *a = account(tsAccounts, sw[1]);
            // Renamed after the switch, for example lcbPROJACPOSTINGPosting. Without this the
            // PROJECTACCODE combo would carry the same object name as the one created above for
            // that field.
            a->setObjectName(QStringLiteral("lcb%1Posting").arg(QLatin1String(sw[0])));
            f->addRow(c, a);
            pairs_.append({c, a, a});
        }
    }
    cxpgSetup->addTab(tsAccounts, QStringLiteral("Accounts Link"));
}

// Transaction Control: the inventory's documents; Active shows a document's screens.
void TI_SetupForm::buildTranCtrlPage() {
    // The two sources belong to this form, but the data sets behind them are shared ones of the
    // accounts module.
    dsTranCtrl.SetDataSet(&dmAccounts->cdsTranCtrl);
    dsTranNo.SetDataSet(&dmAccounts->cdsTranNo);
    tsTranCtrl = new QWidget(cxpgSetup);
    tsTranCtrl->setObjectName(QStringLiteral("tsTranCtrl"));
    {
        auto *h = new QHBoxLayout(tsTranCtrl);
        grdTranCtrl = grid(tsTranCtrl, "grdTranCtrl", dsTranCtrl);
        ivui::column(grdTranCtrl, "TRAN_CODE", "Code", true);
        ivui::column(grdTranCtrl, "TRAN_NAME_IV", "Transaction", true);
        grdTranCtrl->columnsChanged();
        grdTranCtrl->setColumnAutoWidth(true);
        h->addWidget(grdTranCtrl, 1);
        auto *right = new QVBoxLayout;
        auto *f = new QFormLayout;
        // The grid and these editors share dsTranCtrl, so moving to another grid row changes what
        // the editors show. The chkTc and edtTc prefixes keep their names apart from the general
        // page, which binds fields of the same names in the settings.
        chkTranEnabled = check(tsTranCtrl, "ENABLED", QStringLiteral("Active"), 1, 0, &dsTranCtrl, "chkTc");
        f->addRow(chkTranEnabled);
        f->addRow(QStringLiteral("Transaction Code"), text(tsTranCtrl, "TRAN_ABBREV", &dsTranCtrl, "edtTc"));
        f->addRow(QStringLiteral("Description"), text(tsTranCtrl, "TRAN_NAME_IV", &dsTranCtrl, "edtTc"));
        f->addRow(QStringLiteral("Report File"), text(tsTranCtrl, "TRAN_RPT_IV", &dsTranCtrl, "edtTc"));
        right->addLayout(f);
        auto *fields = new QGroupBox(QStringLiteral("User Defined Fields"), tsTranCtrl);
        auto *g = new QGridLayout(fields);
        for (int n = 1; n <= 5; ++n) {
            const QByteArray visible = "UFLD" + QByteArray::number(n) + "VISIBLE";
            const QByteArray caption = "UFLD" + QByteArray::number(n) + "CAPTION";
            DBCheckBox *c = check(fields, visible.constData(), QStringLiteral("Field %1").arg(n), 1, 0,
                                  &dsTranCtrl, "chkTc");
            DBTextEdit *e = text(fields, caption.constData(), &dsTranCtrl, "edtTc");
            g->addWidget(c, n - 1, 0);
            g->addWidget(new QLabel(QStringLiteral("Caption"), fields), n - 1, 1);
            g->addWidget(e, n - 1, 2);
            // These pairs join the same list as the general page's, but their switches change with
            // the current row. That is why dsTranCtrl gets its own change handler in
            // connectActions.
            pairs_.append({c, e, e});
        }
        right->addWidget(fields);
        right->addStretch();
        h->addLayout(right, 1);
    }
    cxpgSetup->addTab(tsTranCtrl, QStringLiteral("Transaction Control"));
}

// Voucher No: the last number given per code in the year.
void TI_SetupForm::buildVoucherNoPage() {
    tsVoucherNo = new QWidget(cxpgSetup);
    tsVoucherNo->setObjectName(QStringLiteral("tsVoucherNo"));
    {
        auto *v = new QVBoxLayout(tsVoucherNo);
        // The grid is made editable or not in SetSettingsReadOnly along with the other controls.
        grdTranNo = grid(tsVoucherNo, "grdTranNo", dsTranNo);
        ivui::column(grdTranNo, "TRAN_CODE", "Code", true);
        ivui::column(grdTranNo, "tranname", "Transaction Name", true);
        ivui::column(grdTranNo, "VR_NO", "Last Voucher No");
        grdTranNo->columnsChanged();
        grdTranNo->setColumnAutoWidth(true);
        v->addWidget(grdTranNo, 1);
    }
    cxpgSetup->addTab(tsVoucherNo, QStringLiteral("Voucher No"));
}

// POS Settings: the weighing-scale barcode, the counter's defaults, the devices, the button groups
// and the buttons.
void TI_SetupForm::buildPosPage() {
    tsPOS = new QWidget(cxpgSetup);
    tsPOS->setObjectName(QStringLiteral("tsPOS"));
    {
        auto *h = new QHBoxLayout(tsPOS);
        auto *left = new QVBoxLayout;
        auto *scale = new QGroupBox(QStringLiteral("Weighing Scale Barcode"), tsPOS);
        auto *sg = new QGridLayout(scale);
        sg->addWidget(new QLabel(QStringLiteral("Country Code"), scale), 0, 0);
        sg->addWidget(text(scale, "POS_EANCCODE"), 0, 1);
        sg->addWidget(new QLabel(QStringLiteral("No. of digits"), scale), 1, 0, 1, 2);
        const char *digits[][2] = {{"Country", "POS_EAND1"}, {"Code", "POS_EAND2"}, {"Qty", "POS_EAND3"}};
        // Rows 0 and 1 are taken by the country code and the heading, so the three digit counts
        // land on rows 2, 3 and 4. The increment sits in the second addWidget so that label and
        // editor share a row.
        int row = 2;
        for (const auto &d : digits) {
            sg->addWidget(new QLabel(QLatin1String(d[0]), scale), row, 0);
            sg->addWidget(text(scale, d[1]), row++, 1);
        }
        left->addWidget(scale);
        auto *f = new QFormLayout;
        f->addRow(check(tsPOS, "POS_PRNONSAVE", QStringLiteral("Print On Save")));
        f->addRow(QStringLiteral("Printing Remarks"), text(tsPOS, "POS_REMARKS"));
        // Bound directly instead of through lookup(), which would name it lcbPOS_DEFPRICE like the
        // combo on the general page. The cash account below is bound directly for the same reason,
        // its field being on the accounts page too.
        auto *price = bound<DBLookupCombo>(tsPOS, "lcbPOSSellingPrice", settings(), "POS_DEFPRICE");
        price->setListSource(&lk().cdsPriceTypeL, QStringLiteral("PTYPEKEY"), QStringLiteral("PTYPEDESC"));
        f->addRow(QStringLiteral("Selling Price"), price);
        auto *cash = bound<DBLookupCombo>(tsPOS, "lcbPOSCashAc", settings(), "CAC_CODE");
        cash->setListSource(&dmAccounts->cdsAcmasterL, QStringLiteral("AC_CODE"),
                            QStringLiteral("AC_NAME;AC_CODE"));
        f->addRow(QStringLiteral("Cash A/c"), cash);
        f->addRow(QStringLiteral("Credit Card A/c"), account(tsPOS, "POS_CARDAC_CODE"));
        left->addLayout(f);
        auto *devices = new QGroupBox(QStringLiteral("Devices"), tsPOS);
        auto *df = new QFormLayout(devices);
        // Offers LPT1 to LPT9 followed by COM1 to COM9. This and the other device controls have no
        // data source: FormShow fills them from local settings and btnSaveClick writes them back.
        cxCbReceiptPrinter = choice(devices, "cxCbReceiptPrinter", ports("LPT", 9) + ports("COM", 9));
        df->addRow(QStringLiteral("Receipt Printer"), cxCbReceiptPrinter);
        cxCbCashDrawer = choice(devices, "cxCbCashDrawer",
                                QStringList{QStringLiteral("Receipt Printer")} + ports("COM", 9));
        df->addRow(QStringLiteral("Cash Drawer is on"), cxCbCashDrawer);
        chkPoleDisplay = new QCheckBox(QStringLiteral("Pole Display"), devices);
        chkPoleDisplay->setObjectName(QStringLiteral("chkPoleDisplay"));
        cxCbPolePort = choice(devices, "cxCbPolePort", ports("COM", 10) + ports("LPT", 5));
        df->addRow(chkPoleDisplay, cxCbPolePort);
        chkTouchKeyboard = new QCheckBox(QStringLiteral("Enable Touch Keyboard"), devices);
        chkTouchKeyboard->setObjectName(QStringLiteral("chkTouchKeyboard"));
        df->addRow(chkTouchKeyboard);
        left->addWidget(devices);
        left->addStretch();
        h->addLayout(left, 1);

        auto *groups = new QGroupBox(QStringLiteral("Button Groups"), tsPOS);
        auto *gf = new QFormLayout(groups);
        const char *cats[] = {"POS_CAT_A", "POS_CAT_B", "POS_CAT_C", "POS_CAT_D",
                              "POS_CAT_E", "POS_CAT_F", "POS_CAT_G"};
        // The index ties three things together: field POS_CAT_A for 0, the label Group A and the
        // entry at the same place in cxCbButtonGroup. LoadButtonGroups counts the same seven, so
        // the two loops must change together.
        for (int i = 0; i < 7; ++i) {
            DBTextEdit *e = text(groups, cats[i]);
            gf->addRow(QStringLiteral("Group %1").arg(QLatin1Char(char('A' + i))), e);
            // The group list follows a caption as soon as it is typed.
            connect(e, &QLineEdit::editingFinished, this, [this, e] {
                // The typed text has to reach the field before the list is rebuilt from the
                // captions. Rebuilding selects the first group, so the index is remembered and put
                // back, with -1 for no selection turned into 0. The combo is created further down,
                // which is fine because this runs only after editing.
                e->commit();
                const int current = cxCbButtonGroup->currentIndex();
                LoadButtonGroups();
                cxCbButtonGroup->setCurrentIndex(std::max(0, current));
            });
        }
        h->addWidget(groups);

        auto *buttons = new QVBoxLayout;
        auto *top = new QHBoxLayout;
        cxCbButtonGroup = new QComboBox(tsPOS);
        cxCbButtonGroup->setObjectName(QStringLiteral("cxCbButtonGroup"));
        btnSelectProducts = ivui::button(tsPOS, "btnSelectProducts", QStringLiteral("Select Products"));
        btnDelete = ivui::button(tsPOS, "btnDelete", QStringLiteral("Delete"));
        // The tag -1 marks a button that SetSettingsReadOnly enables during an edit and disables
        // otherwise.
        setTag(btnDelete, -1);
        top->addWidget(cxCbButtonGroup, 1);
        top->addWidget(btnSelectProducts);
        top->addWidget(btnDelete);
        buttons->addLayout(top);
        cxgrdButtons = new DataGrid(tsPOS);
        cxgrdButtons->setObjectName(QStringLiteral("cxgrdButtons"));
        cxgrdButtons->setDataSource(&iv().PosDocs().PosButtons.ds);
        ivui::column(cxgrdButtons, "POS_CAT", "Button Group", true);
        ivui::lookupColumn(cxgrdButtons, "PRODKEY", "Product", &lk().cdsProductList, "PRODKEY", "PRODDESC");
        ivui::column(cxgrdButtons, "BUTTON_NO", "Button No");
        cxgrdButtons->columnsChanged();
        buttons->addWidget(cxgrdButtons, 1);
        h->addLayout(buttons, 2);
    }
    cxpgSetup->addTab(tsPOS, QStringLiteral("POS Settings"));
}

// The buttons, the switches of the caption boxes and the settings that change the screen.
void TI_SetupForm::connectActions() {
    // Button handlers run inside RunHandler rather than straight from the signal, so a new button
    // should be connected through this helper too.
    const auto click = [this](QPushButton *b, std::function<void()> f) {
        connect(b, &QPushButton::clicked, this, [this, f] { RunHandler(f); });
    };
    click(btnEdit, [this] { btnEditClick(); });
    click(btnSave, [this] { btnSaveClick(); });
    click(btnUndo, [this] { btnUndoClick(); });
    click(btnClose, [this] { close(); });
    click(btnSelectProducts, [this] { btnSelectProductsClick(); });
    click(btnDelete, [this] { btnDeleteClick(); });
    // The clicked signal comes from user action and not from setChecked. Loading a record or
    // moving to another row therefore can't run the clearing in Validate_cxCbControls through this
    // connection.
    for (const Pair &p : pairs_)
        connect(p.toggle, &QCheckBox::clicked, this,
                [this] { RunHandler([this] { Validate_cxCbControls(); }); });
    connect(chkPoleDisplay, &QCheckBox::clicked, cxCbPolePort, &QWidget::setEnabled);
    // One settings screen listens at a time: the newest.
    owner_ = this;
    // The source belongs to the data module and outlives the form, while the handler captures this
    // form. It has to be removed before the form dies, which FormClose and the destructor do if
    // owner_ still points here.
    settings()->OnDataChange = [this](DataSource &, Field *) { AutoCodeChanged(); };
    // Another transaction-control row: its caption boxes follow its switches.
    dsTranCtrl.OnDataChange = [this](DataSource &, Field *) {
        // Only the enabled state is refreshed here. Calling Validate_cxCbControls instead could
        // clear fields merely because the user moved through the rows during an edit.
        if (!closing_)
            EnablePairs();
    };

    // Held in a member function object, so the product search can be replaced without touching
    // btnSelectProductsClick. The vector has 50 slots, of which btnSelectProductsClick reads the
    // first as the count, leaving room for 49 product keys.
    PickProducts = [this](const QString &sql, QVector<int> &keys) {
        keys = QVector<int>(50, 0);
        return TSearchExForm::GetCodeFromQuery_Ex(sql, QStringLiteral("PRODKEY"), AcctDataConnection(), keys,
                                                  QStringLiteral("DESCRIPTION"), QStringLiteral("Setup"),
                                                  QStringLiteral("PosButtons"));
    };
}

TI_SetupForm *TI_SetupForm::owner_ = nullptr;

// Covers a form destroyed without FormClose. The owner_ test keeps an older form from removing the
// handler of a newer one, and the I_DataModule test allows for the data module having gone first.
TI_SetupForm::~TI_SetupForm() {
    closing_ = true;
    dsTranCtrl.OnDataChange = nullptr;
    if (owner_ == this) {
        owner_ = nullptr;
        if (I_DataModule)
            settings()->OnDataChange = nullptr;
    }
}

void TI_SetupForm::AutoCodeChanged() {
    // Data changes also arrive while the settings are being closed or reopened, when there is no
    // record to read, so those are ignored.
    if (closing_ || !iv().cdsInvSettings.Active() || iv().cdsInvSettings.IsEmpty())
        return;
    edtLastCode->setEnabled(iv().cdsInvSettings.FieldByName(QStringLiteral("AUTOPRODCODE")).AsInteger() == 1);
}

// Decides more than the visibility of the tab: it is also passed to OpenSetup and SaveSetup, and
// it guards the reading and writing of the local device settings.
bool TI_SetupForm::PosPage() const {
    return CurrentProgCode == QLatin1String("MOLVOIP");
}

// The order matters. The lists are reopened before the lookup combos reload from them, and the
// settings are opened before the captions, groups and enabled states that depend on their values
// are worked out.
void TI_SetupForm::FormShow() {
    SetSettingsReadOnly(true);
    chkSalesmanWise->setText(SalesmanCaption + QStringLiteral(" wise Invoice No"));
    dmAccounts->AcmasterL.Reopen();
    dmAccounts->AcLevel3L.Reopen();
    dmAccounts->DeptL.Reopen();
    iv().OpenSetup(PosPage());
    ivui::reopen(lk().cdsLocL);
    ivui::reopen(lk().cdsPriceTypeL);
    ivui::reopen(lk().cdsPayTypeL);
    for (DBLookupCombo *c : findChildren<DBLookupCombo *>()) c->reloadList();
    // The same two account fields serve both modes, so only their labels change: with posting on
    // PAC_CODE is the cost of sales account, otherwise the purchase account.
    const bool posting = iv().Shared().SettingInt("IV_AC_POSTING") == 1;
    lblPurchaseAc->setText(posting ? QStringLiteral("Cost of Sales A/c") : QStringLiteral("Purchase A/c"));
    lblProjectAc->setText(posting ? QStringLiteral("Purchase Return A/c")
                                  : QStringLiteral("Stock Issue A/c"));
    lblStockAdjAc->setVisible(posting);
    lcbStockAdjAc->setVisible(posting);
    cxpgSetup->setCurrentIndex(0);
    const int pos = cxpgSetup->indexOf(tsPOS);
    // The tab is hidden, not removed, so its controls exist for every program code and the calls
    // below can use them without a check.
    cxpgSetup->setTabVisible(pos, PosPage());
    if (PosPage()) {
        ivui::reopen(lk().cdsProductList);
        chkPoleDisplay->setChecked(registryValue("PoleDisplay") == QLatin1String("Y"));
        cxCbPolePort->setEnabled(chkPoleDisplay->isChecked());
        selectValue(cxCbReceiptPrinter, registryValue("ReceiptPrinter"));
        selectValue(cxCbPolePort, registryValue("PoleDisplayPort"));
        selectValue(cxCbCashDrawer, registryValue("CashDrawer"));
        chkTouchKeyboard->setChecked(registryValue("TouchKeyboard") == QLatin1String("Y"));
    }
    LoadButtonGroups();
    // Nothing is cleared by this call unless iv().SetupEditing() holds, so in the read-only state
    // it just sets which captions and accounts are enabled.
    Validate_cxCbControls();
    AutoCodeChanged();
}

void TI_SetupForm::FormClose() {
    // Set before the data set is reopened below, so that the change events this raises don't reach
    // the controls of a closing form.
    closing_ = true;
    if (owner_ == this) {
        owner_ = nullptr;
        settings()->OnDataChange = nullptr;
    }
    iv().OpenSetup(false);  // drops what was not saved
    RebuildMenusWhenScreensChanged();
    TScreenForm::FormClose();
}

// Bound editors with tag 0 are switched here, and a non-zero tag keeps an editor out of it.
// Buttons tagged -1 follow the edit state, while the save, undo, edit and select buttons are named
// one by one. Edit is enabled exactly when the others are not.
void TI_SetupForm::SetSettingsReadOnly(bool readOnly) {
    btnSave->setEnabled(!readOnly);
    btnUndo->setEnabled(!readOnly);
    btnSelectProducts->setEnabled(!readOnly);
    btnEdit->setEnabled(readOnly);
    for (QObject *o : findChildren<QObject *>()) {
        if (auto *e = dynamic_cast<DataEditor *>(o); e && tagOf(o) == 0)
            e->setReadOnlyState(readOnly);
        if (auto *b = qobject_cast<QPushButton *>(o); b && tagOf(o) == -1)
            b->setEnabled(!readOnly);
    }
    // These are plain Qt controls without a DataEditor interface, so the loop above passes them
    // by.
    for (QWidget *w : {static_cast<QWidget *>(cxCbReceiptPrinter), static_cast<QWidget *>(cxCbCashDrawer),
                       static_cast<QWidget *>(chkPoleDisplay), static_cast<QWidget *>(chkTouchKeyboard)})
        w->setEnabled(!readOnly);
    // The port needs both an edit in progress and the pole display switched on.
    cxCbPolePort->setEnabled(!readOnly && chkPoleDisplay->isChecked());
    cxgrdButtons->setEditable(!readOnly);
    grdTranNo->setEditable(!readOnly);
    // Entering an edit re-applies the pairs, and since btnEditClick has called EditSetup by then,
    // a value left behind an unticked switch can be cleared at this point without any click.
    if (!readOnly)
        Validate_cxCbControls();
}

// Touches widgets alone and never the data, which makes it fit for calling from a data change
// event.
void TI_SetupForm::EnablePairs() {
    for (const Pair &p : pairs_) p.box->setEnabled(p.toggle->isChecked());
}

// A value is cleared when its switch is off, so unticking User Field 2 empties UFLD2CAPTION as
// well as disabling it. Fields that are already null are skipped, which avoids putting a data set
// into edit for nothing, and outside a setup edit no value is touched.
void TI_SetupForm::Validate_cxCbControls() {
    EnablePairs();
    for (const Pair &p : pairs_) {
        Field *f = p.editor->field();
        if (p.toggle->isChecked() || !f || f->IsNull() || !iv().SetupEditing())
            continue;
        // The pairs span two data sets, the settings and the transaction control rows, so the one
        // to put into edit is taken from the field itself.
        DataSet &owner = f->Owner();
        if (!owner.IsEditing())
            owner.Edit();
        f->Clear();
    }
}

// The entries must stay in the order of POS_CAT_A to POS_CAT_G, because btnSelectProductsClick
// passes the selected index on as the group. The selection falls back to the first group, and a
// caller that wants to keep the current one has to restore it.
void TI_SetupForm::LoadButtonGroups() {
    cxCbButtonGroup->clear();
    for (int i = 0; i < 7; ++i) cxCbButtonGroup->addItem(iv().PosDocs().PosGroupCaption(i));
    cxCbButtonGroup->setCurrentIndex(0);
}

void TI_SetupForm::btnEditClick() {
    // The edit is started before the controls are unlocked. If EditSetup throws, the screen stays
    // read-only.
    iv().EditSetup();
    SetSettingsReadOnly(false);
}

void TI_SetupForm::btnSaveClick() {
    // Text still in an editor that has not lost focus is not yet in its field, so it is committed
    // before the save.
    CommitEditors(this);
    iv().SaveSetup(PosPage());
    if (PosPage()) {
        // Written after SaveSetup, so an exception there leaves the local settings as they were.
        WriteLocalSetting(QStringLiteral("ReceiptPrinter"), cxCbReceiptPrinter->currentText());
        WriteLocalSetting(QStringLiteral("CashDrawer"), cxCbCashDrawer->currentText());
        WriteLocalSetting(QStringLiteral("PoleDisplayPort"), cxCbPolePort->currentText());
        const auto yn = [](bool on) { return on ? QStringLiteral("Y") : QStringLiteral("N"); };
        WriteLocalSetting(QStringLiteral("PoleDisplay"), yn(chkPoleDisplay->isChecked()));
        WriteLocalSetting(QStringLiteral("TouchKeyboard"), yn(chkTouchKeyboard->isChecked()));
        // The globals are set to the values just stored, so code reading them in this session sees
        // the new devices without reading the local settings again.
        ReceiptPrinter = cxCbReceiptPrinter->currentText();
        CashDrawer = cxCbCashDrawer->currentText();
        PoleDisplayPort = cxCbPolePort->currentText();
        PoleDisplayEnabled = chkPoleDisplay->isChecked();
        TouchKeyboardEnabled = chkTouchKeyboard->isChecked();
    }
    // Read back after the save so that the global matches the stored setting, not one still being
    // edited.
    SalesmanwiseInvoiceNo = iv().Shared().SettingInt("SALESMANWISEINVNO") == 1;
    SetSettingsReadOnly(true);
    LoadButtonGroups();
    RebuildMenusWhenScreensChanged();
}

void TI_SetupForm::btnUndoClick() {
    iv().UndoSetup();
    SetSettingsReadOnly(true);
    RebuildMenusWhenScreensChanged();  // a row left while editing was written already
}

void TI_SetupForm::btnSelectProductsClick() {
    if (!iv().SetupEditing())
        return;
    QVector<int> keys;
    if (!PickProducts || !PickProducts(iv().ProductSearchSQL(TProdSearch::PosButton), keys))
        return;
    // The first element is the count and the keys follow it. With 2, 15, 40, 0 and so on, the
    // count is 2 and mid(1, 2) yields 15 and 40, leaving out the unused zero slots.
    const int count = keys.isEmpty() ? 0 : keys.first();
    const QVector<int> chosen = keys.mid(1, count);
    // The group is passed both as its caption and as its index, where 0 stands for the group of
    // POS_CAT_A.
    iv().PosDocs().AddPosButtons(chosen, cxCbButtonGroup->currentText(), cxCbButtonGroup->currentIndex());
}

void TI_SetupForm::btnDeleteClick() {
    DataSet &b = iv().PosDocs().cdsPosButtons;
    // The tests run from left to right, so a closed or empty list asks no question.
    if (b.Active() && !b.IsEmpty() &&
        MessageDlg(QStringLiteral("Delete this button?"), mtConfirmation, mbYesNo, 0) == mrYes)
        b.Delete();
    // Focus returns to the grid whatever the answer, so the user can carry on from the keyboard.
    cxgrdButtons->setFocus();
}
