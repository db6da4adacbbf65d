/*
 * Runs the till: the cash register screen and its dialogs for payment rows, product view and
 * currency conversion. The sale lives in the shared datasets of the invoice and POS modules, which
 * the screen and the payment dialog both work on, so nothing is copied between them. A scan adds a
 * line, each data change recalculates the panel through RefreshDisplay, and the amount tendered
 * stays in tendered_ until the save hands it to SavePOS. FormShow has to find the discount account
 * before a sale can be entered; prepared_ keeps that result for the buttons. Event handlers go
 * through RunHandler, so the methods report refusals by raising.
 */
#include "I_POSEntry.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/SearchEx.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/IvInvoiceLines.h"
#include "inventory/core/IvPosDocs.h"
#include "inventory/core/IvSalesDocs.h"
#include "inventory/core/ui/I_BaseTransForm.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiTags.h"
#include "shell/WinUtils.h"
#include "shell/core/Connections.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionState.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The till's transaction code. Opening, starting and finding a sale all pass this one constant, so
// they stay within the same kind of document.
constexpr int kPosCode = 7;

// Dereferences the global module without a test: I_DataModule has to exist before a form here is
// built, since the constructors already bind its datasets.
TI_DataModule &iv() {
    return *I_DataModule;
}

DataSet &head() {
    return iv().SalesDocs().cdsInvMas;
}

// Formats with the decimals of the base currency: with 2, 12.75 gives "12.75"; with 0 it gives
// "13". A negative setting counts as 0, because a negative precision means something else to
// QString::number.
QString amountText(double v) {
    return QString::number(v, 'f', std::max(0, int(dmAccounts->AC_BaseCurrencyDecimals())));
}

QLabel *bigLabel(QWidget *parent, const char *name, int points, Qt::Alignment align = Qt::AlignRight) {
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setPointSize(points);
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(align | Qt::AlignVCenter);
    l->setStyleSheet(QStringLiteral("color: #7CFC00;"));
    return l;
}

template <class Editor>
Editor *bound(QWidget *parent, const char *name, DataSource *source, const char *field) {
    auto *e = new Editor(parent);
    e->setObjectName(QLatin1String(name));
    e->setDataSource(source);
    e->setDataField(QLatin1String(field));
    return e;
}

}  // namespace

// ---- payment details
// ----------------------------------------------------------------------------------------

TI_POSPayTypeForm::TI_POSPayTypeForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TI_POSPayTypeForm"));
    setWindowTitle(QStringLiteral("Payment Details"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    lblVoucherNo = new QLabel(this);
    lblVoucherNo->setObjectName(QStringLiteral("lblVoucherNo"));
    lblTotal = new QLabel(this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    top->addRow(QStringLiteral("Voucher No"), lblVoucherNo);
    top->addRow(QStringLiteral("Total Amount"), lblTotal);
    layout->addLayout(top);
    dsPos.SetDataSet(&iv().PosDocs().cdsInvPos);
    grdPayments = new DataGrid(this);
    grdPayments->setObjectName(QStringLiteral("grdPayments"));
    grdPayments->setDataSource(&dsPos);
    GridColumn &type = grdPayments->addColumn(QStringLiteral("PAYKEY"), QStringLiteral("Payment Type"));
    type.editor = ColumnEditor::Lookup;
    type.lookupList = &I_LkpDataModule->cdsPayTypeL;
    type.lookupKeyField = QStringLiteral("PAYKEY");
    type.lookupListFields = QStringLiteral("PAYDESC");
    grdPayments->addColumn(QStringLiteral("AMOUNT"), QStringLiteral("Amount")).footerSummary =
        SummaryKind::Sum;
    grdPayments->columnsChanged();
    grdPayments->setEnterMovesToNextCell(true);
    grdPayments->setDeleteConfirmation(false);
    grdPayments->setFooterVisible(true);
    grdPayments->setEditable(true);
    layout->addWidget(grdPayments, 1);
    auto *buttons = new QHBoxLayout;
    const auto button = [&](QPushButton *&b, const char *name, const QString &text) {
        b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // A dialog's push buttons are auto-default in Qt, so Enter would press one of them. Enter
        // moves between the cells of this grid, hence the switch-off.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(btnAdd, "btnAdd", QStringLiteral("Add"));
    button(btnDelete, "btnDelete", QStringLiteral("Delete"));
    buttons->addStretch();
    button(btnOk, "btnOk", QStringLiteral("&Ok"));
    button(btnCancel, "btnCancel", QStringLiteral("&Cancel"));
    layout->addLayout(buttons);
    connect(btnAdd, &QPushButton::clicked, this, [this] { RunHandler([this] { btnAddClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { RunHandler([this] { btnDeleteClick(); }); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    DataSet &h = head();
    lblVoucherNo->setText(h.FieldByName(QStringLiteral("INVNO")).AsString());
    lblTotal->setText(amountText(iv().PosDocs().PosBill()));
    // Taken last, before the user can touch a row. Cancel restores the payments to this state,
    // including rows that were entered in an earlier visit to the dialog.
    opened_ = iv().PosDocs().cdsInvPos.TakeSnapshot();
    resize(420, 300);
}

// Turns the raising check into a yes or no: done() reads false as a reason to keep the dialog
// open, after RunHandler has dealt with the error.
bool TI_POSPayTypeForm::ValidatePOStotals() {
    return RunHandler([] { iv().PosDocs().ValidatePOStotals(); });
}

// Accept, reject and Escape all end here in Qt, so the rule for leaving the dialog is kept in one
// place and no button needs its own check.
void TI_POSPayTypeForm::done(int result) {
    // Ok keeps the rows with the sale and closes only within the bill; Cancel (Escape) gives up what was
    // entered here and always closes.
    if (result == QDialog::Accepted) {
        if (!ValidatePOStotals())
            return;
    } else {
        RunHandler([this] {
            DataSet &p = iv().PosDocs().cdsInvPos;
            // A row still in edit is given up first; the snapshot then replaces the rows, with no
            // half-entered one left open over them.
            if (p.IsEditing())
                p.Cancel();
            p.RestoreSnapshot(opened_);
        });
    }
    QDialog::done(result);
}

void TI_POSPayTypeForm::btnAddClick() {
    DataSet &p = iv().PosDocs().cdsInvPos;
    // A row being typed is stored before the next is appended. If the post raises, no new row is
    // added and the user stays on the faulty one.
    if (p.IsEditing())
        p.Post();
    p.Append();
    grdPayments->setFocus();
    grdPayments->focusFirstCellOfCurrentRow();
    grdPayments->editCurrentCell();
}

void TI_POSPayTypeForm::btnDeleteClick() {
    // The check comes before the question, so a payment that may not be deleted raises at once and
    // the user is not asked in vain.
    iv().PosDocs().CheckPosPaymentDelete();
    if (MessageDlg(QStringLiteral("Delete this Record?"), mtConfirmation, mbYesNo) != mrYes)
        return;
    iv().PosDocs().cdsInvPos.Delete();
}

// ---- hot view ---------------------------------------------------------------------------------------------

TI_POSHotViewForm::TI_POSHotViewForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TI_POSHotViewForm"));
    setWindowTitle(QStringLiteral("Hot View"));
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *code = new QFormLayout;
    txtBarCode = new QLineEdit(this);
    txtBarCode->setObjectName(QStringLiteral("txtBarCode"));
    code->addRow(QStringLiteral("Bar Code"), txtBarCode);
    left->addLayout(code);
    lblDescription = new QLabel(this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    QFont f = lblDescription->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    lblDescription->setFont(f);
    left->addWidget(lblDescription);
    lblPrice = new QLabel(this);
    lblPrice->setObjectName(QStringLiteral("lblPrice"));
    lblPrice->setFont(f);
    left->addWidget(lblPrice);
    left->addStretch();
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Enter in the barcode box looks up a product. An auto-default Close button would take the
    // same key and shut the dialog.
    btnClose->setAutoDefault(false);
    left->addWidget(btnClose);
    layout->addLayout(left, 1);
    imgProduct = new QLabel(this);
    imgProduct->setObjectName(QStringLiteral("imgProduct"));
    imgProduct->setMinimumSize(240, 240);
    imgProduct->setAlignment(Qt::AlignCenter);
    layout->addWidget(imgProduct, 1);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(txtBarCode, &QLineEdit::returnPressed, this, [this] {
        if (!txtBarCode->text().trimmed().isEmpty())
            ShowPOSHV(txtBarCode->text());
    });
}

// Shared end of both lookups, by key and by code. Found or not, the box is emptied and focused
// again, so the next code can be scanned without touching the mouse.
void TI_POSHotViewForm::showProduct(const std::optional<TIvHotViewProduct> &product) {
    if (!product) {
        MessageDlg(QStringLiteral("Product code not found."), mtError, mbOK);
    } else {
        lblDescription->setText(product->description);
        // Three decimals are fixed here, unlike amountText, which follows the base currency: a
        // price of 1.5 shows as 1.500.
        lblPrice->setText(QStringLiteral("PRICE  :") + QString::number(product->price, 'f', 3));
        QPixmap picture;
        // The picture keeps its proportions inside the label: 800 by 400 in a 240 by 240 label
        // becomes 240 by 120. Without an image, or with bytes Qt cannot load, the label is
        // cleared, or the last product's picture would stand beside the new text.
        if (!product->image.isEmpty() && picture.loadFromData(product->image))
            imgProduct->setPixmap(
                picture.scaled(imgProduct->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        else
            imgProduct->clear();
    }
    txtBarCode->clear();
    txtBarCode->setFocus();
}

// Opens the dialog modally and returns when it is closed. A key of 0, as the till passes for a
// sale without lines, skips the lookup and opens it ready for a scan, with no "not found" message.
void TI_POSHotViewForm::ShowPOSHV(qint32 prodKey) {
    if (prodKey > 0)
        showProduct(iv().PosDocs().HotViewProduct(prodKey));
    // Centres the dialog on the parent's window: with the window's centre at x 500 and a dialog
    // 400 wide, the left edge lands at about 300.
    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
    ExecModal(*this);
}

// Fills the dialog without opening it, as the barcode box needs while it is already shown. The
// code is looked up in upper case, so "ab12" searches for "AB12".
void TI_POSHotViewForm::ShowPOSHV(const QString &prodCode) {
    showProduct(iv().PosDocs().HotViewProduct(prodCode.toUpper()));
}

void TI_POSHotViewForm::keyPressEvent(QKeyEvent *event) {
    // The key that opens this view from the till also closes it, so F2 works as a switch. It must
    // be handled before the base class sees it.
    if (event->key() == Qt::Key_F2) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- currency converter
// -------------------------------------------------------------------------------------

TI_CurrConverterForm::TI_CurrConverterForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TI_CurrConverterForm"));
    setWindowTitle(QStringLiteral("Currency Converter"));
    auto *layout = new QFormLayout(this);
    edtAmount = new QLineEdit(QStringLiteral("0.00"), this);
    edtAmount->setObjectName(QStringLiteral("edtAmount"));
    cmbFrom = new QComboBox(this);
    cmbFrom->setObjectName(QStringLiteral("cmbFrom"));
    cmbTo = new QComboBox(this);
    cmbTo->setObjectName(QStringLiteral("cmbTo"));
    DataSet &currencies = dmAccounts->cdsCurrencyL;
    // Closed and opened again so the list is read anew each time the converter is built.
    if (currencies.Active())
        currencies.Close();
    currencies.Open();
    for (currencies.First(); !currencies.Eof(); currencies.Next()) {
        const QString code = currencies.FieldByName(QStringLiteral("CURRENCY_CODE")).AsString();
        const QString name =
            currencies.FieldByName(QStringLiteral("CURRENCY_NAME")).AsString() + QStringLiteral("  ") + code;
        cmbFrom->addItem(name, code);
        cmbTo->addItem(name, code);
    }
    // Both boxes start on the base currency. If it is not in the list, findData gives -1 and the
    // first entry is taken instead of none.
    for (QComboBox *c : {cmbFrom, cmbTo})
        c->setCurrentIndex(std::max(0, c->findData(dmAccounts->AC_BaseCurrency())));
    lblAmount = new QLabel(this);
    lblAmount->setObjectName(QStringLiteral("lblAmount"));
    lblConverted = new QLabel(this);
    lblConverted->setObjectName(QStringLiteral("lblConverted"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    layout->addRow(QStringLiteral("Convert Amount"), edtAmount);
    layout->addRow(QStringLiteral("From"), cmbFrom);
    layout->addRow(QStringLiteral("To"), cmbTo);
    layout->addRow(lblAmount, lblConverted);
    layout->addRow(btnClose);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Connected after the boxes are filled, so adding the entries does not run a conversion for
    // each; the single call below sets the first result.
    connect(edtAmount, &QLineEdit::textChanged, this, [this] { ConvertAmount(); });
    connect(cmbFrom, &QComboBox::currentIndexChanged, this, [this] { ConvertAmount(); });
    connect(cmbTo, &QComboBox::currentIndexChanged, this, [this] { ConvertAmount(); });
    ConvertAmount();
}

// Runs on each keystroke, so an amount that does not parse yet is normal: the result goes blank
// and no message appears. Parsing follows the C locale, where "1200.50" is read and "1,200.50" is
// not. A conversion that yields no value also blanks the result, so an older figure never stands
// beside a new amount.
void TI_CurrConverterForm::ConvertAmount() {
    bool ok = false;
    const double amount = edtAmount->text().toDouble(&ok);
    lblAmount->setText(edtAmount->text());
    const QString base = dmAccounts->AC_BaseCurrency();
    const QString from = cmbFrom->currentData().toString(), to = cmbTo->currentData().toString();
    const std::optional<double> v =
        ok ? ivcounter::convertAmount(amount, dmAccounts->GetCurrencyRate(from), from == base,
                                      dmAccounts->GetCurrencyRate(to), to == base)
           : std::nullopt;
    lblConverted->setText(v ? QString::number(*v, 'f', 2) : QString());
}

// ---- the cash register
// ----------------------------------------------------------------------------------------

// The receipt's header: number, date, salesman, references, currency and rate, the price type and its
// reload.
QGridLayout *TI_POSEntryForm::buildHeader() {
    auto *header = new QGridLayout;
    // One logical column takes two of the grid, caption then control: put(0, 2, ...) fills grid
    // columns 4 and 5 of row 0.
    const auto put = [&](int row, int col, const QString &caption, QWidget *w) {
        header->addWidget(new QLabel(caption, pnlTrans), row, col * 2);
        header->addWidget(w, row, col * 2 + 1);
    };
    edtInvNo = bound<DBTextEdit>(pnlTrans, "edtInvNo", &dsEntry, "INVNO");
    setTag(edtInvNo, 1);
    edtInvNo->setReadOnly(true);
    edtDate = bound<DBDateEdit>(pnlTrans, "edtDate", &dsEntry, "INVDATE");
    lcbSalesman = bound<DBLookupCombo>(pnlTrans, "lcbSalesman", &dsEntry, "SALESMAN_CODE");
    lcbSalesman->setListSource(&dmAccounts->cdsSalesmanL, QStringLiteral("SALESMAN_CODE"),
                               QStringLiteral("SALESMAN_NAME;SALESMAN_CODE"));
    edtRef = bound<DBTextEdit>(pnlTrans, "edtRef", &dsEntry, "REFNO");
    setTag(edtRef, 1);
    edtRef->setReadOnly(true);
    edtCurrency = bound<DBTextEdit>(pnlTrans, "edtCurrency", &dsEntry, "CURRENCY_CODE");
    setTag(edtCurrency, 1);
    edtCurrency->setReadOnly(true);
    edtRate = bound<DBCalcEdit>(pnlTrans, "edtRate", &dsEntry, "CONV_RATE");
    setTag(edtRate, 1);
    edtRate->setReadOnly(true);
    lcbPriceType = bound<DBLookupCombo>(pnlTrans, "lcbPriceType", &dsEntry, "PTYPEKEY");
    lcbPriceType->setListSource(&I_LkpDataModule->cdsPriceTypeL, QStringLiteral("PTYPEKEY"),
                                QStringLiteral("PTYPEDESC"));
    put(0, 0, QStringLiteral("Receipt No"), edtInvNo);
    put(0, 1, QStringLiteral("Date"), edtDate);
    put(0, 2, QStringLiteral("Salesman"), lcbSalesman);
    put(1, 0, QStringLiteral("Ref#"), edtRef);
    put(1, 1, QStringLiteral("Currency"), edtCurrency);
    put(1, 2, QStringLiteral("Rate"), edtRate);
    put(2, 0, QStringLiteral("Price Type"), lcbPriceType);
    // Every line priced again under the price type chosen (Alt+R).
    btnReloadPrice = new QPushButton(QStringLiteral("&Re-Load Price"), pnlTrans);
    btnReloadPrice->setObjectName(QStringLiteral("btnReloadPrice"));
    btnReloadPrice->setAutoDefault(false);
    btnReloadPrice->setFocusPolicy(Qt::ClickFocus);
    header->addWidget(btnReloadPrice, 2, 2);
    return header;
}

TI_POSEntryForm::TI_POSEntryForm(QWidget *parent) : TBaseTransForm(parent) {
    setWindowTitle(QStringLiteral("Cash Register"));
    // The rest of the constructor stacks its parts into this layout, so the base form must have
    // given pnlTrans a QVBoxLayout; with another kind the cast is null.
    auto *root = qobject_cast<QVBoxLayout *>(pnlTrans->layout());

    auto *display = new QFrame(pnlTrans);
    display->setObjectName(QStringLiteral("pnlDisplay"));
    display->setStyleSheet(QStringLiteral("#pnlDisplay { background: black; }"));
    auto *grid = new QGridLayout(display);
    lblItem = bigLabel(display, "lblItem", 18, Qt::AlignLeft);
    grid->addWidget(lblItem, 0, 0, 1, 6);
    int column = 0;
    // Builds three pairs in row 1 and stores each value label through the member's address. The
    // column counter gives TOTAL 0 and 1, PAID 2 and 3, CHANGE 4 and 5, which is why the item
    // label above spans six.
    for (const auto &[caption, label, name] :
         {std::tuple{"TOTAL", &lblTotal, "lblTotal"}, std::tuple{"PAID", &lblPaid, "lblPaid"},
          std::tuple{"CHANGE", &lblChange, "lblChange"}}) {
        QLabel *c = bigLabel(display, "", 12, Qt::AlignRight);
        c->setText(QLatin1String(caption));
        grid->addWidget(c, 1, column++);
        *label = bigLabel(display, name, 22);
        grid->addWidget(*label, 1, column++);
    }
    root->addWidget(display);

    root->addLayout(buildHeader());

    auto *scan = new QHBoxLayout;
    scan->addWidget(new QLabel(QStringLiteral("Bar Code"), pnlTrans));
    txtBarCode = new QLineEdit(pnlTrans);
    txtBarCode->setObjectName(QStringLiteral("txtBarCode"));
    QFont scanFont = txtBarCode->font();
    scanFont.setPointSize(scanFont.pointSize() + 4);
    txtBarCode->setFont(scanFont);
    txtBarCode->installEventFilter(this);
    scan->addWidget(txtBarCode, 1);
    btnDelLine = new QPushButton(QStringLiteral("De&lete Line"), pnlTrans);
    btnDelLine->setObjectName(QStringLiteral("btnDelLine"));
    btnDelLine->setAutoDefault(false);
    btnDelLine->setFocusPolicy(Qt::ClickFocus);  // by its key, not a tab stop between scan and pay
    scan->addWidget(btnDelLine);
    root->addLayout(scan);

    dsDetEntry.SetDataSet(&iv().SalesDocs().cdsInvDet);
    grdLines = new DataGrid(pnlTrans);
    grdLines->setObjectName(QStringLiteral("grdLines"));
    grdLines->setDataSource(&dsDetEntry);
    for (const auto &[field, caption] :
         {std::pair{"PRODCODE", "Code"}, std::pair{"PRODDESC", "Description"}, std::pair{"QUANTITY", "Qty"},
          std::pair{"unitdesc", "Unit"}, std::pair{"PRICE", "Price"}, std::pair{"DISC_AMOUNT", "Disc"},
          std::pair{"amount", "Amount"}}) {
        GridColumn &c = grdLines->addColumn(QLatin1String(field), QLatin1String(caption));
        // What the product or the calculation decides is read-only; quantity, price and discount
        // are left open. The footer sums quantity, discount and amount, but not price, since a sum
        // of unit prices means nothing.
        c.readOnly = QLatin1String(field) == QLatin1String("PRODCODE") ||
                     QLatin1String(field) == QLatin1String("PRODDESC") ||
                     QLatin1String(field) == QLatin1String("unitdesc") ||
                     QLatin1String(field) == QLatin1String("amount");
        if (QLatin1String(field) == QLatin1String("amount") ||
            QLatin1String(field) == QLatin1String("QUANTITY") ||
            QLatin1String(field) == QLatin1String("DISC_AMOUNT"))
            c.footerSummary = SummaryKind::Sum;
    }
    grdLines->columnsChanged();
    grdLines->setFooterVisible(true);
    // New lines come from ScanBarCode, so the grid itself must not append an empty one when the
    // cursor passes the end.
    grdLines->setAppendAllowed(false);
    root->addWidget(grdLines, 1);

    auto *totals = new QGridLayout;
    edtDiscPer = bound<DBCalcEdit>(pnlTrans, "edtDiscPer", &dsEntry, "DISC_PER");
    edtDiscAmt = bound<DBCalcEdit>(pnlTrans, "edtDiscAmt", &dsEntry, "DISC_AMOUNT");
    edtNet = bound<DBCalcEdit>(pnlTrans, "edtNet", &dsEntry, "netamount");
    edtTotal = bound<DBCalcEdit>(pnlTrans, "edtTotal", &dsEntry, "totalamount");
    for (DBCalcEdit *e : {edtNet, edtTotal}) {
        setTag(e, 1);
        e->setReadOnly(true);
        // Calculated figures take no focus, so the cursor passes from the scan box to the fields
        // that can be filled.
        e->setFocusPolicy(Qt::NoFocus);
    }
    edtPaid = new QLineEdit(pnlTrans);
    edtPaid->setObjectName(QStringLiteral("edtPaid"));
    edtPaid->installEventFilter(this);
    btnPayment = new QPushButton(QStringLiteral("Pa&yment Details"), pnlTrans);
    btnPayment->setObjectName(QStringLiteral("btnPayment"));
    btnCurrencyConverter = new QPushButton(QStringLiteral("Currency Converter"), pnlTrans);
    btnCurrencyConverter->setObjectName(QStringLiteral("btnCurrencyConverter"));
    btnCurrencyConverter->setVisible(false);
    totals->addWidget(new QLabel(QStringLiteral("Net Amount"), pnlTrans), 0, 0);
    totals->addWidget(edtNet, 0, 1);
    totals->addWidget(new QLabel(QStringLiteral("Discount %"), pnlTrans), 0, 2);
    totals->addWidget(edtDiscPer, 0, 3);
    totals->addWidget(new QLabel(QStringLiteral("Discount"), pnlTrans), 0, 4);
    totals->addWidget(edtDiscAmt, 0, 5);
    totals->addWidget(new QLabel(QStringLiteral("Total"), pnlTrans), 1, 0);
    totals->addWidget(edtTotal, 1, 1);
    totals->addWidget(new QLabel(QStringLiteral("Paid Amount"), pnlTrans), 1, 2);
    totals->addWidget(edtPaid, 1, 3);
    totals->addWidget(btnPayment, 1, 4);
    totals->addWidget(btnCurrencyConverter, 1, 5);
    root->addLayout(totals);

    dsPayments.SetDataSet(&iv().PosDocs().cdsInvPos);
    dsEntry.SetDataSet(&head());
    // Attached when the labels already exist, because RefreshDisplay writes to them. A change in
    // the header or in a line reaches the panel this way, also when a dialog or the data module
    // made it.
    dsEntry.OnDataChange = [this](DataSource &, Field *) { RefreshDisplay(); };
    dsDetEntry.OnDataChange = [this](DataSource &, Field *) { RefreshDisplay(); };
    bindClick(btnFind, [this] { btnFindClick(); });
    bindClick(btnPayment, [this] { ShowPOSPayTypes(); });
    bindClick(btnDelLine, [this] { btnDelLineClick(); });
    bindClick(btnReloadPrice, [this] { btnReloadPriceClick(); });
    bindClick(btnCurrencyConverter, [this] { ShowCurrencyConverter(); });
    // The salesman chosen, scanning goes on.
    setTabOrder(lcbSalesman, txtBarCode);
    setTabOrder(txtBarCode, edtDiscPer);
    setTabOrder(edtDiscPer, edtDiscAmt);
    setTabOrder(edtDiscAmt, edtPaid);
    setTabOrder(edtPaid, btnSave);
}

TI_POSEntryForm::~TI_POSEntryForm() = default;

void TI_POSEntryForm::FormCreate() {
    TBaseTransForm::FormCreate();
}

void TI_POSEntryForm::FormShow() {
    TBaseTransForm::FormShow();
    dmAccounts->SetAC_ActiveTranCode(kPosCode);
    TI_LkpDataModule &l = *I_LkpDataModule;
    for (DataSet *ds : {&l.cdsPayTypeL, &l.cdsPriceTypeL, &dmAccounts->cdsSalesmanL}) {
        // Reopened on each showing so the lists hold current rows; the two combos take them over
        // by reloadList afterwards.
        if (ds->Active())
            ds->Close();
        ds->Open();
    }
    lcbSalesman->reloadList();
    lcbPriceType->reloadList();
    // The caller can name a receipt in the hint: what follows the first '#' is read as its number,
    // so "POS#125" opens 125. Without a '#', or with text that is no number, 0 is passed.
    qint32 number = 0;
    if (const QString hint = Hint(); hint.contains(QLatin1Char('#')))
        number = hint.section(QLatin1Char('#'), 1).toInt();
    iv().SalesDocs().OpenInvMas(kPosCode, number);
    // Stored before the raise below, since btnNewClick and dsEntryStateChange go on testing it
    // while the form stays open. The raise also skips the rest of this method, so HotView may be
    // null later.
    prepared_ = iv().PosDocs().CheckPOSDiscountAccount();
    if (!prepared_) {
        // Without the account the discount could not be posted: the till takes no sale.
        btnNew->setEnabled(false);
        btnEdit->setEnabled(false);
        txtBarCode->setEnabled(false);
        throw InitError(QStringLiteral("POS Discount a/c not found."));
    }
    // Built once per showing and reused by F2. FormClose sets the pointer back to null, so a later
    // showing builds a new one.
    if (!HotView)
        HotView = new TI_POSHotViewForm(this);
    lblTranName->setText(windowTitle());
    RefreshDisplay();
    btnNew->setFocus();
}

void TI_POSEntryForm::FormClose() {
    if (HotView) {
        // Deletion waits for the event loop, so a handler of the dialog that is still running is
        // not left with a destroyed object.
        HotView->deleteLater();
        HotView = nullptr;
    }
    iv().Shared().CloseDocument(iv().SalesDocs().famInv);
    // The till is one of the invoice group the dispatcher counts in.
    if (!closed_ && OpenInvoiceForms > 0)
        --OpenInvoiceForms;
    // Makes a second FormClose leave the count alone, or one till would be counted out twice.
    closed_ = true;
    TBaseTransForm::FormClose();
}

// F2 shows the product of the current line, F8 the payment rows. Returning true marks the key as
// used; other keys go to the base form, and so does F8 while the payment button is disabled.
bool TI_POSEntryForm::FormKeyPress(QKeyEvent *Key) {
    if (Key->key() == Qt::Key_F2) {
        RunHandler([this] {
            DataSet &l = iv().SalesDocs().cdsInvDet;
            const qint32 prod =
                l.Active() && !l.IsEmpty() ? l.FieldByName(QStringLiteral("PRODKEY")).AsInteger() : 0;
            if (HotView)
                HotView->ShowPOSHV(prod);
        });
        return true;
    }
    if (Key->key() == Qt::Key_F8 && btnPayment->isEnabled()) {
        RunHandler([this] { ShowPOSPayTypes(); });
        return true;
    }
    return TBaseTransForm::FormKeyPress(Key);
}

// The tests come before anything changes, so a refused start leaves the last sale and its change
// on the panel. With them passed, the old tender has to go, or it would be counted towards the new
// sale. No edit start is kept, which tells SavePOS that the sale is new.
void TI_POSEntryForm::btnNewClick() {
    if (!prepared_)
        return;
    if (!CanAdd)
        throw InitError(QStringLiteral("New access denied."));
    if (!iv().PosDocs().HasPayTypes())
        throw InitError(TIvPosDocs::kNoPayTypes);
    DropTender();
    iv().SalesDocs().NewInvoiceDocument(kPosCode);
    editStart_.reset();
    RefreshDisplay();
    if (txtBarCode->isVisible() && txtBarCode->isEnabled())
        txtBarCode->setFocus();
}

// Keeps date, account and totals as they stand before the user changes them, for SavePOS to
// receive with the edited sale. They have to be read here, because the header fields change with
// the first entry. The base class goes first; if it refuses by raising, the tender and the earlier
// start values stay.
void TI_POSEntryForm::btnEditClick() {
    TBaseTransForm::btnEditClick();
    DropTender();
    DataSet &h = head();
    TIvEditStart start;
    start.date = h.FieldByName(QStringLiteral("INVDATE")).AsDateTime();
    start.acCode = h.FieldByName(QStringLiteral("AC_CODE")).AsString();
    start.itemTotal = h.FieldByName(QStringLiteral("AMOUNT")).AsCurrency();
    start.netAmount = h.FieldByName(QStringLiteral("totalamount")).AsCurrency();
    editStart_ = start;
    txtBarCode->setFocus();
}

// A save that does not go through returns early and keeps both editStart_ and the tender, so the
// cashier can correct the sale and save again with the same starting values.
void TI_POSEntryForm::btnSaveClick() {
    const TIvSaveResult r = iv().PosDocs().SavePOS(editStart_, tendered_);
    if (!r.saved())
        return;
    editStart_.reset();
    // The panel goes on showing what was paid and the change of the sale saved, until the next one.
    RefreshDisplay();
    btnNew->setFocus();
}

// Cancels the whole invoice family before the base class acts on the header. If that leaves the
// header open but without a row, the document is opened again with number 0. The tender and the
// edit start belong to the entry given up, so both are dropped before the panel is drawn.
void TI_POSEntryForm::btnUndoClick() {
    iv().PosDocs().ShowOnPole(ivcounter::kWelcome);
    DataSet &h = head();
    iv().SalesDocs().famInv.CancelEdits();
    TBaseTransForm::btnUndoClick();
    if (h.Active() && h.IsEmpty())
        iv().SalesDocs().OpenInvMas(kPosCode, 0);
    editStart_.reset();
    DropTender();
    RefreshDisplay();
}

// Cancels the sale through CancelInvoice; no row is deleted here. With no sale open, or one whose
// status is already "C", it stops before asking. Two confirmations follow, and a "no" to either
// raises SilentAbort, which ends the handler with nothing changed.
void TI_POSEntryForm::btnDeleteClick() {
    TBaseTransForm::btnDeleteClick();
    DataSet &h = head();
    if (!h.Active() || h.IsEmpty() ||
        h.FieldByName(QStringLiteral("TRAN_STATUS")).AsString() == QLatin1String("C"))
        throw SilentAbort();
    if (MessageDlg(QStringLiteral("Are you sure to cancel this transaction ?"), mtConfirmation, mbYesNo) !=
        mrYes)
        throw SilentAbort();
    if (MessageDlg(QStringLiteral("Confirm..?"), mtConfirmation, mbYesNo) != mrYes)
        throw SilentAbort();
    iv().SalesDocs().CancelInvoice();
    RefreshDisplay();
}

void TI_POSEntryForm::btnPrintClick() {
    if (!CanPrint)
        throw InitError(QStringLiteral("Print access denied."));
    iv().PosDocs().PrintPOSReceipt();
}

void TI_POSEntryForm::btnFindClick() {
    // The active code is shared through dmAccounts, so the value set in FormShow is not relied on
    // and is set again before the search.
    dmAccounts->SetAC_ActiveTranCode(kPosCode);
    QVariant number;
    if (!TSearchExForm::GetCodeFromQuery(TIvPosDocs::PosSaleFindSql(), QStringLiteral("INVNO"),
                                         AcctDataConnection(), number, QStringLiteral("INVNO"),
                                         QStringLiteral("Invoice"), QString::number(kPosCode)))
        return;
    if (number.isValid() && !number.isNull())
        iv().SalesDocs().OpenInvMas(kPosCode, number.toInt());
    // Reached once the search returned a choice. A tender typed for the sale shown before must not
    // count for the one just opened; a cancelled search returned above and keeps it.
    DropTender();
    RefreshDisplay();
}

// Follows the header in and out of edit. Scanning, deleting and repricing lines also need
// prepared_, so a later state change cannot switch on again what FormShow disabled for the missing
// discount account.
void TI_POSEntryForm::dsEntryStateChange() {
    TBaseTransForm::dsEntryStateChange();
    const bool editing = head().Active() && head().IsEditing();
    txtBarCode->setEnabled(editing && prepared_);
    edtPaid->setEnabled(editing);
    btnPayment->setEnabled(editing);
    btnDelLine->setEnabled(editing && prepared_);
    btnReloadPrice->setEnabled(editing && prepared_);
}

void TI_POSEntryForm::ShowPOSPayTypes() {
    DataSet &h = head();
    // The payment rows belong to the sale being entered, so a sale that is merely shown does not
    // open the dialog. The guard is needed besides the disabled button, because this method is
    // public to other callers of the form.
    if (!h.Active() || !h.IsEditing())
        return;
    TI_POSPayTypeForm dialog(this);
    ExecModal(dialog);
    RefreshDisplay();
}

void TI_POSEntryForm::ShowCurrencyConverter() {
    TI_CurrConverterForm dialog(this);
    ExecModal(dialog);
}

// One Enter in the scan box. Text adds a product line; an empty box, or one with just spaces,
// means the scanning is finished and moves the cashier on to the discount.
void TI_POSEntryForm::ScanBarCode() {
    const QString text = txtBarCode->text();
    if (text.trimmed().isEmpty()) {
        // The scanning is done: the total to the customer, the discount next.
        iv().PosDocs().ShowOnPole(
            ivcounter::totalLines(head().FieldByName(QStringLiteral("netamount")).AsCurrency().toDouble()));
        edtDiscPer->setFocus();
        return;
    }
    // Emptied before the lookup, with the text already copied, so an unknown code does not stay in
    // the box and run together with the next scan.
    txtBarCode->clear();
    const TIvScan scan = ParseScan(text, iv().ScaleFormat());
    QString code = scan.code, desc;
    double price = 0;
    // Fills desc and price for the customer display; a key below 1 means that no product has the
    // code, and the sale is left unchanged.
    const qint32 prod = iv().Shared().GetProdKey(code, desc, price);
    if (prod < 1) {
        MessageDlg(QStringLiteral("Product code not found."), mtError, mbOK);
        return;
    }
    DataSet &lines = iv().SalesDocs().cdsInvDet;
    if (!lines.Active())
        return;
    iv().PosDocs().ShowOnPole(ivcounter::productLines(desc, price));
    // Takes the location key used last, or 1 if none is set: PrevInvLocKey 4 gives 4, and 0 gives
    // 1. The quantity comes from the scan itself, whose text was split by the scale format.
    iv().AddScannedLine(lines, prod, code, iv().Shared().PrevInvLocKey > 0 ? iv().Shared().PrevInvLocKey : 1,
                        ScanQuantity(scan));
    RefreshDisplay();
}

void TI_POSEntryForm::btnDelLineClick() {
    if (!head().Active() || !head().IsEditing())
        return;
    DeleteDocumentLine(&iv().SalesDocs().cdsInvDet);
    RefreshDisplay();
    // Focus goes back to the scan box, so the next scan does not land in the grid.
    txtBarCode->setFocus();
}

void TI_POSEntryForm::btnReloadPriceClick() {
    if (!head().Active() || !head().IsEditing())
        return;
    ivlines::ReloadPrices(head(), iv().SalesDocs().cdsInvDet);
    RefreshDisplay();
    txtBarCode->setFocus();
}

// Takes the box's amount into tendered_, on Enter or on leaving the box. Text that is no number
// clears the tender first and raises afterwards: with 100 held and "5o" typed, nothing is held any
// more and the panel no longer counts the 100.
void TI_POSEntryForm::TakeTender() {
    // Cleared before anything can raise. The focus lost to an error message, or to the Save button
    // after Enter, would otherwise find the box still modified and take the same amount a second
    // time.
    edtPaid->setModified(false);
    const QString text = edtPaid->text().trimmed();
    bool ok = false;
    const double tendered = text.toDouble(&ok);
    // Outside an edit the held tender is left alone, so the panel keeps the figures of the sale
    // just saved.
    if (!head().Active() || !head().IsEditing())
        return;
    // The till holds the figure the box shows, a short one too: the save checks it again, and a tender
    // typed over another is never saved as the one before.
    if (text.isEmpty() || !ok)
        tendered_.reset();
    else
        tendered_ = tendered;
    // Drawn before the checks raise, so the panel already shows the figure that the message is
    // about.
    RefreshDisplay();
    if (!text.isEmpty() && !ok)
        throw InitError(QStringLiteral("'%1' is not an amount.").arg(text));
    if (tendered_)
        iv().PosDocs().CheckTender(*tendered_);
}

// Clears the held amount and the box together; with one left behind, the screen would show a
// payment that the save does not use, or the other way round. Called whenever another sale takes
// the panel.
void TI_POSEntryForm::DropTender() {
    tendered_.reset();
    edtPaid->clear();
}

// Redraws the panel from the current data and the held tender. Data changes of header and lines
// call it, so it has to stay a reader: writing to either dataset from here would call it again.
void TI_POSEntryForm::RefreshDisplay() {
    DataSet &h = head();
    // A new sale may have no stored row yet, so being in edit counts as shown too. Without a sale
    // the three amounts go blank, which differs from a sale of zero.
    const bool shown = h.Active() && (!h.IsEmpty() || h.IsEditing());
    DataSet &l = iv().SalesDocs().cdsInvDet;
    lblItem->setText(l.Active() && !l.IsEmpty() ? l.FieldByName(QStringLiteral("PRODDESC")).AsString()
                                                : QString());
    const TIvPosSettlement s = iv().PosDocs().PosSettlement(tendered_);
    lblTotal->setText(shown ? amountText(s.bill) : QString());
    lblPaid->setText(shown ? amountText(s.paid) : QString());
    lblChange->setText(shown ? amountText(s.change) : QString());
}

// Gives the scan and paid boxes their own Enter. Returning true keeps the key from the box and
// from the form; the focus events below are handled on the way and still passed on, since the box
// needs them itself.
bool TI_POSEntryForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == txtBarCode && enter) {
            RunHandler([this] { ScanBarCode(); });
            return true;
        }
        if (watched == edtPaid && enter) {
            // Both steps share one handler: when TakeTender raises, the move to Save is skipped
            // and the cashier stays in the box to correct the amount.
            RunHandler([this] {
                TakeTender();
                btnSave->setFocus();
            });
            return true;
        }
    }
    // Left by Tab or a click, the box's amount is tendered as by Enter.
    if (event->type() == QEvent::FocusOut && watched == edtPaid && edtPaid->isModified())
        RunHandler([this] { TakeTender(); });
    // Entering the paid box is the moment of payment, so the customer display shows the net
    // amount, also when the cashier came here without ending the scan by an empty Enter.
    if (event->type() == QEvent::FocusIn && watched == edtPaid)
        iv().PosDocs().ShowOnPole(
            ivcounter::totalLines(head().FieldByName(QStringLiteral("netamount")).AsCurrency().toDouble()));
    return TBaseTransForm::eventFilter(watched, event);
}
