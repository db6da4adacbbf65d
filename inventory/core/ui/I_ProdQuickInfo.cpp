/*
 * Two modal read-only dialogs about one product: a summary with prices, stock, party moves,
 * picture and substitutes, and a plain list of its transactions. ShowProductQuickInfo fills the
 * form's public fields first, because LoadProduct reads them, then runs the dialog and hands back
 * NewKey. The grids show data sets held in data_ through data sources. The full transaction list
 * is loaded only when its page is shown, and LoadProduct discards it each time, so it cannot
 * belong to an earlier product.
 */
#include "I_ProdQuickInfo.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/I_InvDataModule.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalDialog.h"
#include "shell/UMPassword.h"
#include "shell/WinUtils.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/TextUtils.h"
#include "shell/dxPrintPreview.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// One gate for cost figures in both dialogs. It is asked again at each load: LoadProduct hides the
// cost boxes by it, showAllMoves hides the average cost column, and both transaction loads receive
// the answer.
bool costsVisible() {
    return CanViewCost();
}

QLineEdit *readOnly(QWidget *parent, const QString &name) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
}

// The source may still be without a data set at this point: dsAllMoves_ and dsTrans_ are tied to
// their grids first and get their rows only when loaded.
DataGrid *listGrid(QWidget *parent, const char *name, DataSource *source) {
    auto *g = new DataGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->setDataSource(source);
    g->setEditable(false);
    return g;
}

// Quantities take the decimals of the inventory setting, prices those of the base currency. A name
// the data set does not carry is passed over, so the lists may name more fields than a result has.
void formats(DataSet &ds, std::initializer_list<const char *> quantities,
             std::initializer_list<const char *> prices) {
    const QString q = GetUnsignedFormat(I_DataModule->Shared().SettingInt("QTYDECIMALS"));
    const QString p = GetUnsignedFormat(dmAccounts->AC_BaseCurrencyDecimals());
    for (const char *n : quantities)
        if (Field *f = ds.FindField(QLatin1String(n)))
            f->SetDisplayFormat(q);
    for (const char *n : prices)
        if (Field *f = ds.FindField(QLatin1String(n)))
            f->SetDisplayFormat(p);
}

// Up to 15 significant digits without trailing zeros: 12.0 shows as 12, and a sum stored as
// 0.30000000000000004 shows as 0.3. From 1e15 upwards the text turns to exponent form.
QString plain(double v) {
    return QString::number(v, 'g', 15);
}

}  // namespace

TI_ProdQuickInfoForm::TI_ProdQuickInfoForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TI_ProdQuickInfoForm"));
    setWindowTitle(QStringLiteral("Quick Info"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *fields = new QGridLayout;
    const QString caption1 = StripSymbolsAndBlanks(I_DataModule->Shared().SettingText("PCODE1CAPTION"));
    for (int i = 0; i < 5; ++i) {
        QString caption = i == 0 ? caption1
                                 : StripSymbolsAndBlanks(I_DataModule->Shared().SettingText(
                                       QStringLiteral("PCODE%1CAPTION").arg(i + 1).toLatin1().constData()));
        if (caption.isEmpty())
            caption = QStringLiteral("Code%1").arg(i + 1);
        lblCode[i] = new QLabel(caption, this);
        edtCode[i] = readOnly(this, QStringLiteral("edtCode%1").arg(i + 1));
        // The first code is shown whatever the settings say; codes 2 to 5 need a setting of
        // exactly 1. Hidden boxes are still created and filled, so LoadProduct need not ask which
        // are shown.
        const bool shown =
            i == 0 || I_DataModule->Shared().SettingInt(
                          QStringLiteral("PCODE%1VISIBLE").arg(i + 1).toLatin1().constData()) == 1;
        lblCode[i]->setVisible(shown);
        edtCode[i]->setVisible(shown);
        // Three label and box pairs to a row: i = 4 gives row 1, columns 2 and 3. Five codes
        // therefore fill rows 0 and 1, and the name starts at row 2.
        fields->addWidget(lblCode[i], i / 3, (i % 3) * 2);
        fields->addWidget(edtCode[i], i / 3, (i % 3) * 2 + 1);
    }
    edtName = readOnly(this, QStringLiteral("edtName"));
    edtUnit = readOnly(this, QStringLiteral("edtUnit"));
    edtLastSale = readOnly(this, QStringLiteral("edtLastSale"));
    edtAvgCost = readOnly(this, QStringLiteral("edtAvgCost"));
    edtLastPurchase = readOnly(this, QStringLiteral("edtLastPurchase"));
    lblAvgCost = new QLabel(QStringLiteral("Avg. Cost"), this);
    lblLastPurchase = new QLabel(QStringLiteral("Last Pur. Price"), this);
    fields->addWidget(new QLabel(QStringLiteral("Name"), this), 2, 0);
    fields->addWidget(edtName, 2, 1, 1, 5);
    fields->addWidget(new QLabel(QStringLiteral("Unit"), this), 3, 0);
    fields->addWidget(edtUnit, 3, 1);
    fields->addWidget(new QLabel(QStringLiteral("Last Sale Price"), this), 3, 2);
    fields->addWidget(edtLastSale, 3, 3);
    fields->addWidget(lblAvgCost, 4, 0);
    fields->addWidget(edtAvgCost, 4, 1);
    fields->addWidget(lblLastPurchase, 4, 2);
    fields->addWidget(edtLastPurchase, 4, 3);
    top->addLayout(fields, 1);
    imgProduct = new QLabel(this);
    imgProduct->setObjectName(QStringLiteral("imgProduct"));
    imgProduct->setFixedSize(140, 120);
    imgProduct->setAlignment(Qt::AlignCenter);
    imgProduct->setFrameShape(QFrame::StyledPanel);
    top->addWidget(imgProduct);
    layout->addLayout(top);

    auto *subst = new QHBoxLayout;
    lblSubstitutes = new QLabel(QStringLiteral("Substitute Items"), this);
    lblSubstitutes->setObjectName(QStringLiteral("lblSubstitutes"));
    subst->addWidget(lblSubstitutes);
    for (int i = 0; i < 4; ++i) {
        btnSubst[i] = new QPushButton(this);
        btnSubst[i]->setObjectName(QStringLiteral("btnSubst%1").arg(i + 1));
        // Push buttons in a QDialog react to Enter by default. Switching that off here and on the
        // other buttons leaves Close as the one that Enter can press.
        btnSubst[i]->setAutoDefault(false);
        subst->addWidget(btnSubst[i]);
        // text() returns a copy, so the code stays valid while LoadProduct gives this same button
        // a new caption.
        connect(btnSubst[i], &QPushButton::clicked, this, [this, i] { LoadProduct(btnSubst[i]->text()); });
    }
    subst->addStretch();
    btnChangeProduct = new QPushButton(QStringLiteral("Change Product"), this);
    btnChangeProduct->setObjectName(QStringLiteral("btnChangeProduct"));
    btnChangeProduct->setAutoDefault(false);
    subst->addWidget(btnChangeProduct);
    layout->addLayout(subst);

    pgc = new QTabWidget(this);
    pgc->setObjectName(QStringLiteral("pgc"));
    tsDetails = new QWidget(pgc);
    auto *details = new QGridLayout(tsDetails);
    // These three sets are direct members of data_, so one binding lasts for the life of the form.
    // AllMoves is reached through a pointer and is bound in showAllMoves, after its load.
    dsPrices_.SetDataSet(&data_.Prices.cds);
    dsStock_.SetDataSet(&data_.Stock.cds);
    dsPartyMoves_.SetDataSet(&data_.PartyMoves.cds);
    grdPrices = listGrid(tsDetails, "grdPrices", &dsPrices_);
    grdPrices->addColumn(QStringLiteral("PTYPEDESC"), QStringLiteral("Price Type"));
    grdPrices->addColumn(QStringLiteral("PRICE"), QStringLiteral("Price"));
    grdStock = listGrid(tsDetails, "grdStock", &dsStock_);
    grdStock->addColumn(QStringLiteral("LOCDESC"), QStringLiteral("Location"));
    grdStock->addColumn(QStringLiteral("LPKGSTOCK"), QStringLiteral("Stock")).footerSummary =
        SummaryKind::Sum;
    grdStock->setFooterVisible(true);
    grdPartyMoves = listGrid(tsDetails, "grdPartyMoves", &dsPartyMoves_);
    for (const auto &[field, caption] :
         {std::pair{"TRAN_ABBREV", "Type"}, std::pair{"VOUCHER_NO", "Vch #"},
          std::pair{"VOUCHER_DATE", "Date"}, std::pair{"QUANTITY", "Quantity"}, std::pair{"PRICE", "Price"}})
        grdPartyMoves->addColumn(QLatin1String(field), QLatin1String(caption));
    for (DataGrid *g : {grdPrices, grdStock, grdPartyMoves}) g->columnsChanged();
    lblPOQty = new QLabel(this);
    lblPOQty->setObjectName(QStringLiteral("lblPOQty"));
    lblSOQty = new QLabel(this);
    lblSOQty->setObjectName(QStringLiteral("lblSOQty"));
    lblPartyMoves = new QLabel(QStringLiteral("Transactions"), this);
    lblPartyMoves->setObjectName(QStringLiteral("lblPartyMoves"));
    details->addWidget(grdPrices, 0, 0);
    details->addWidget(grdStock, 0, 1);
    auto *orders = new QFormLayout;
    orders->addRow(QStringLiteral("PO Qty"), lblPOQty);
    orders->addRow(QStringLiteral("SO Qty"), lblSOQty);
    details->addLayout(orders, 1, 0, 1, 2);
    details->addWidget(lblPartyMoves, 2, 0, 1, 2);
    details->addWidget(grdPartyMoves, 3, 0, 1, 2);
    pgc->addTab(tsDetails, QStringLiteral("Details"));
    tsAllTrans = new QWidget(pgc);
    auto *all = new QVBoxLayout(tsAllTrans);
    grdAllMoves = listGrid(tsAllTrans, "grdAllMoves", &dsAllMoves_);
    for (const auto &[field, caption] :
         {std::pair{"TRAN_ABBREV", "Type"}, std::pair{"VOUCHER_NO", "Vch #"},
          std::pair{"VOUCHER_DATE", "Date"}, std::pair{"AC_NAME", "Account"},
          std::pair{"QUANTITY", "Quantity"}, std::pair{"PRICE", "Price"}, std::pair{"TRAN_CODE", "Code"},
          std::pair{"AVGCOST", "Average Cost"}})
        grdAllMoves->addColumn(QLatin1String(field), QLatin1String(caption));
    grdAllMoves->setColumnVisible(QStringLiteral("TRAN_CODE"), false);
    grdAllMoves->columnsChanged();
    all->addWidget(grdAllMoves, 1);
    btnPrint = new QPushButton(QStringLiteral("&Print"), tsAllTrans);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setAutoDefault(false);
    all->addWidget(btnPrint, 0, Qt::AlignRight);
    pgc->addTab(tsAllTrans, QStringLiteral("All Transactions"));
    layout->addWidget(pgc, 1);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    layout->addWidget(btnClose, 0, Qt::AlignRight);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Takes over the product now shown, which may be a substitute of a substitute. Closing in
    // another way leaves NewKey at 0, which the caller reads as no change.
    connect(btnChangeProduct, &QPushButton::clicked, this, [this] {
        NewKey = PKey;
        accept();
    });
    // Compares the page widget and not its index, so reordering the tabs does not break the late
    // loading.
    connect(pgc, &QTabWidget::currentChanged, this, [this](int page) {
        if (pgc->widget(page) == tsAllTrans)
            RunHandler([this] { showAllMoves(); });
    });
    connect(btnPrint, &QPushButton::clicked, this, [this] {
        RunHandler([this] {
            PreviewGridModal(grdAllMoves, QStringLiteral("Product Transactions"),
                             QStringLiteral("Product Transactions"), false, true);
        });
    });
    resize(760, 560);
}

// A given code replaces PKey, so all later steps and Change Product work on the substitute, while
// OriginalKey keeps the product the dialog was opened for. Visibility, texts, formats and buttons
// are all set anew, because the same form is loaded again for each substitute clicked.
void TI_ProdQuickInfoForm::LoadProduct(const QString &code) {
    if (!code.isEmpty())
        PKey = TI_ProductViewData::KeyOfCode(code);
    const bool costs = costsVisible();
    for (QWidget *w :
         std::initializer_list<QWidget *>{lblAvgCost, edtAvgCost, lblLastPurchase, edtLastPurchase})
        w->setVisible(costs);
    data_.Load(PKey, AcCode);
    DataSet &p = data_.Product.cds;
    // Without a product row the helpers below return empty texts and do not touch the fields, so
    // the boxes are blanked.
    const bool found = p.Active() && !p.IsEmpty();
    const auto text = [&](const char *field) {
        return found ? p.FieldByName(QLatin1String(field)).AsString() : QString();
    };
    for (int i = 0; i < 5; ++i)
        edtCode[i]->setText(text(QStringLiteral("PRODCODE%1").arg(i + 1).toLatin1().constData()));
    edtName->setText(text("PRODDESC"));
    edtUnit->setText(text("UNITDESC"));
    const QString priceFormat = GetUnsignedFormat(dmAccounts->AC_BaseCurrencyDecimals());
    const auto price = [&](const char *field) {
        return found ? FormatFloat(priceFormat, p.FieldByName(QLatin1String(field)).AsFloat()) : QString();
    };
    edtLastSale->setText(price("LASTSALPRICE"));
    edtAvgCost->setText(price("LPKGCOST"));
    edtLastPurchase->setText(price("LASTPURPRICE"));
    formats(data_.Prices.cds, {}, {"PRICE"});
    formats(data_.Stock.cds, {"LPKGSTOCK"}, {});
    formats(data_.PartyMoves.cds, {"QUANTITY"}, {"PRICE"});
    // A missing or undecodable picture clears the label, or the previous product's picture would
    // stay. Scaling keeps the proportions within 140 by 120: a picture of 1400 by 600 becomes 140
    // by 60.
    QPixmap picture;
    const QByteArray image = data_.Picture(PKey);
    if (!image.isEmpty() && picture.loadFromData(image))
        imgProduct->setPixmap(
            picture.scaled(imgProduct->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        imgProduct->clear();
    lblPartyMoves->setText(QStringLiteral("Transactions for ") + AcCode);
    lblSOQty->setText(plain(TI_ProductViewData::OpenSalesOrderQty(PKey)));
    lblPOQty->setText(plain(TI_ProductViewData::OpenPurchaseOrderQty(PKey)));
    const QStringList substitutes = ShowAltProd ? data_.Substitutes() : QStringList();
    // With two substitutes buttons 0 and 1 are shown, while 2 and 3 are hidden and emptied. When
    // substitutes are suppressed the list is empty and all four disappear.
    for (int i = 0; i < 4; ++i) {
        btnSubst[i]->setVisible(i < substitutes.size());
        btnSubst[i]->setText(i < substitutes.size() ? substitutes[i] : QString());
    }
    lblSubstitutes->setVisible(ShowAltProd);
    // Offered only after moving away from the product the dialog was opened for; going back to it
    // hides the button again.
    btnChangeProduct->setVisible(PKey != OriginalKey);
    // The old list is marked stale and taken off the grid before anything is reloaded. If its page
    // is already in front, no tab change will follow, so the new list has to be fetched right
    // here.
    allMovesLoaded_ = false;
    dsAllMoves_.SetDataSet(nullptr);
    if (pgc->currentWidget() == tsAllTrans)
        showAllMoves();
}

void TI_ProdQuickInfoForm::showAllMoves() {
    if (allMovesLoaded_)
        return;
    const bool costs = costsVisible();
    data_.LoadAllMoves(PKey, costs);
    formats(data_.AllMoves->cds, {"QUANTITY"}, {"PRICE", "AVGCOST"});
    dsAllMoves_.SetDataSet(&data_.AllMoves->cds);
    grdAllMoves->setColumnVisible(QStringLiteral("AVGCOST"), costs);
    // Set last, so a load that fails with an exception is tried again at the next visit to the
    // page.
    allMovesLoaded_ = true;
}

TI_ProdTransForm::TI_ProdTransForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TI_ProdTransForm"));
    setWindowTitle(QStringLiteral("Product Transaction"));
    auto *layout = new QVBoxLayout(this);
    grdTrans = listGrid(this, "grdTrans", &dsTrans_);
    for (const auto &[field, caption] :
         {std::pair{"TYPE", "Type"}, std::pair{"VCHNO", "Vch #"}, std::pair{"VCHDATE", "Date"},
          std::pair{"AC_NAME", "Account"}, std::pair{"QUANTITY", "Quantity"}, std::pair{"PRICE", "Price"},
          std::pair{"AMOUNT", "Amount"}, std::pair{"DISCOUNT", "Discount"},
          std::pair{"NETAMOUNT", "Net Amount"}})
        grdTrans->addColumn(QLatin1String(field), QLatin1String(caption));
    grdTrans->columnsChanged();
    layout->addWidget(grdTrans, 1);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    layout->addWidget(btnClose, 0, Qt::AlignRight);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(820, 440);
}

void TI_ProdTransForm::LoadData(qint32 prodKey) {
    data_.LoadTransactions(prodKey, costsVisible());
    DataSet &t = data_.Transactions->cds;
    const int decimals = dmAccounts->AC_BaseCurrencyDecimals();
    // One to four decimals give a fixed decimal format, such as GetDecimalFormat(2) for two; other
    // counts leave the format empty.
    const QString format = decimals >= 1 && decimals <= 4 ? GetDecimalFormat(decimals) : QString();
    for (const char *n : {"PRICE", "AMOUNT", "DISCOUNT", "NETAMOUNT"})
        t.FieldByName(QLatin1String(n)).SetDisplayFormat(format);
    // The rows reach the grid only after the formats are in place.
    dsTrans_.SetDataSet(&t);
}

// The flag is turned round: suppress means ShowAltProd is false. Opened for key 10, the function
// returns 12 if the user moved to substitute 12 and pressed Change Product, and 0 if the dialog
// was just closed.
qint32 ShowProductQuickInfo(qint32 prodKey, const QString &acCode, bool suppress) {
    TI_ProdQuickInfoForm form;
    form.PKey = form.OriginalKey = prodKey;
    form.AcCode = acCode;
    form.NewKey = 0;
    form.ShowAltProd = !suppress;
    form.LoadProduct();
    ExecModal(form);
    return form.NewKey;
}

// The caption replaces the title set in the constructor; the product screen passes a description
// or a component code here.
void ShowProductTransactions(qint32 prodKey, const QString &caption) {
    TI_ProdTransForm form;
    form.LoadData(prodKey);
    form.setWindowTitle(caption);
    ExecModal(form);
}
