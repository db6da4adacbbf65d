/*
 * Builds two screens for changing many products at once, opening stock with cost and selling
 * prices, both laid out as a list page and an edit page in one stack. FormShow opens the screen's
 * Data object and fills the category tree, a click there narrows the products, and Edit has Data
 * build an edit table that the grid then shows. Save and Undo lead back to the list through
 * showList, which also sets the buttons. Storing and calculating are left to Data, so the handlers
 * mostly move the screen between its two states. Small helpers shared by both screens create
 * buttons and trees and map save dialog choices to export formats.
 */
#include "inventory/core/ui/I_UpdateOpStock.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/AccountsServices.h"
#include "inventory/core/I_InvDataModule.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/PivotGrid.h"
#include "platform/ui/TreeList.h"
#include "platform/ui/WaitWindow.h"
#include "shell/core/Errors.h"
#include "shell/core/NumberFormats.h"
#include "shell/dxPrintPreview.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextStream>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A click runs its handler as every handler of the screen runs: an error is shown, nothing lost.
void onClick(TScreenForm *form, QPushButton *button, std::function<void()> handler) {
    // The form is the context object of the connection, so Qt drops the connection when the form
    // is destroyed. The handler is moved into the lambda and lives as long as the connection does.
    QObject::connect(button, &QPushButton::clicked, form,
                     [form, handler = std::move(handler)] { RunHandler(handler); });
}

// Name and pattern alternate, and the position of a pair is the type number that the exports
// switch on: 0 xlsx, 1 text, 2 html, 3 xml. A new type must go at the end, or the numbers shift.
const QString kGridFilter =
    QStringLiteral("Excel File|*.xlsx|Text File|*.txt|HTML File|*.htm|XML File|*.xml");

// The filter of the save dialog in Qt's form, and the index of the type chosen.
QString qtFilter(const QString &filter) {
    // Takes the parts two at a time: "Excel File|*.xlsx|Text File|*.txt" becomes "Excel File
    // (*.xlsx);;Text File (*.txt)". A last name without a pattern is dropped, because the loop
    // needs both halves.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts.at(i) + QStringLiteral(" (") + parts.at(i + 1) + QLatin1Char(')');
    return out.join(QStringLiteral(";;"));
}

// The path and the index of the type chosen in the save dialog; an empty path when cancelled.
std::pair<QString, int> chooseSaveFile(QWidget *parent, const QString &filter) {
    QString selected;
    const QString f = qtFilter(filter);
    const QString path = QFileDialog::getSaveFileName(parent, QString(), QString(), f, &selected);
    // The dialog reports the chosen entry as text, so its number is found by splitting the same
    // filter string again. Text that matches no entry gives -1, which the export code treats like
    // 0, as xlsx.
    return {path, int(f.split(QStringLiteral(";;")).indexOf(selected))};
}

// Type is the index from chooseSaveFile. Both 0 and an unmatched -1 end in the default branch, so
// the format does not depend on the extension typed in the path.
void exportGrid(DataGrid *grid, const QString &path, int type) {
    switch (type) {
        case 1:
            grid->exportToText(path);
            break;
        case 2:
            grid->exportToHtml(path);
            break;
        case 3:
            grid->exportToXml(path);
            break;
        default:
            grid->exportToXlsx(path);
            break;
    }
}

// The new button is appended to the row, so the order of the calls is the order on screen. The
// parent widget owns it.
QPushButton *button(QWidget *parent, QHBoxLayout *row, const char *name, const QString &caption) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    row->addWidget(b);
    return b;
}

// The tree keeps a pointer to the chain's data source, so the chain must outlive it or be detached
// first. The three fields are the row's key, its parent's key and the text shown; the nodes are
// built later, by rebuild in FormShow.
DataTreeList *categoryTree(QWidget *parent, DataChain &categories) {
    auto *t = new DataTreeList(parent);
    t->setObjectName(QStringLiteral("tlCategory"));
    t->setHeaderHidden(true);
    t->setDataSource(&categories.ds);
    t->setFields(QStringLiteral("CATKEY"), QStringLiteral("PARENTID"), QStringLiteral("CATDESC"));
    return t;
}

// Gives an invalid QVariant when no row is current or its key is blank, and otherwise the key as
// an int. A key of "0" is thus still a chosen category and not the same as none.
QVariant chosenCategory(DataTreeList *tree) {
    const QVariant key = tree->currentKey();
    return key.isValid() && !key.toString().isEmpty() ? QVariant(key.toInt()) : QVariant();
}

}  // namespace

// ---- opening stock --------------------------------------------------------------------------------------

TI_UpdateOpStockForm::TI_UpdateOpStockForm(QWidget *parent) : TScreenForm(parent) {
    // The widgets are bound to the data sources here, but the data is opened only in FormShow.
    // Anything that needs rows or location names has to wait until then.
    setObjectName(QStringLiteral("I_UpdateOpStockForm"));
    setWindowTitle(QStringLiteral("Update Opening Stock"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    btnEdit = button(this, bar, "btnEdit", QStringLiteral("&Edit"));
    btnSave = button(this, bar, "btnSave", QStringLiteral("&Save"));
    btnUndo = button(this, bar, "btnUndo", QStringLiteral("Undo"));
    btnPrint = button(this, bar, "btnPrint", QStringLiteral("Print"));
    btnExport = button(this, bar, "btnExport", QStringLiteral("Export"));
    btnImport = button(this, bar, "btnImport", QStringLiteral("Import"));
    btnImport->setToolTip(QStringLiteral("Import Unit and Cost from Excel"));
    bar->addStretch();
    btnClose = button(this, bar, "btnClose", QStringLiteral("&Close"));
    layout->addLayout(bar);
    pages = new QStackedWidget(this);
    tsList = new QWidget(pages);
    auto *list = new QHBoxLayout(tsList);
    tlCategory = categoryTree(tsList, Data.Categories);
    grdProducts = new DataGrid(tsList);
    grdProducts->setObjectName(QStringLiteral("grdProducts"));
    grdProducts->setDataSource(&Data.Products.ds);
    grdProducts->setEditable(false);
    list->addWidget(tlCategory, 1);
    list->addWidget(grdProducts, 3);
    tsUpdate = new QWidget(pages);
    auto *update = new QVBoxLayout(tsUpdate);
    lblCategory = new QLabel(tsUpdate);
    lblCategory->setObjectName(QStringLiteral("lblCategory"));
    grdEdit = new DataGrid(tsUpdate);
    grdEdit->setObjectName(QStringLiteral("grdEdit"));
    grdEdit->setDataSource(&Data.dsEdit);
    grdEdit->setEnterMovesToNextCell(true);
    update->addWidget(lblCategory);
    update->addWidget(grdEdit, 1);
    pages->addWidget(tsList);
    pages->addWidget(tsUpdate);
    layout->addWidget(pages, 1);

    onClick(this, btnEdit, [this] { btnEditClick(); });
    onClick(this, btnSave, [this] { btnSaveClick(); });
    onClick(this, btnUndo, [this] { btnUndoClick(); });
    onClick(this, btnPrint, [this] { btnPrintClick(); });
    onClick(this, btnExport, [this] { btnExportClick(); });
    onClick(this, btnImport, [this] { btnImportClick(); });
    onClick(this, btnClose, [this] { close(); });
    connect(tlCategory, &QTreeView::clicked, this, [this] { RunHandler([this] { CategoryClick(); }); });
    // Puts the buttons in their list state before the screen is first shown; FormShow does it
    // again once the data is open.
    showList();
}

TI_UpdateOpStockForm::~TI_UpdateOpStockForm() {
    // Data is a member and is destroyed before the QWidget base deletes the child widgets. Without
    // this the tree would still point at a data source that is gone.
    tlCategory->setDataSource(nullptr);
}

void TI_UpdateOpStockForm::FormShow() {
    WaitCursor wait;
    Data.Open();
    // The tree is built from the category rows, so this must follow Data.Open.
    tlCategory->rebuild();
    tlCategory->expandAll();
    // Clearing first keeps the columns from being added twice when the form is shown again.
    grdProducts->clearColumns();
    grdProducts->addColumn(QStringLiteral("PRODCODE1"), QStringLiteral("Code"));
    grdProducts->addColumn(QStringLiteral("PRODDESC"), QStringLiteral("Product Description"));
    grdProducts->addColumn(QStringLiteral("UNITDESC"), QStringLiteral("Unit"));
    grdProducts->addColumn(QStringLiteral("OPSTOCK"), QStringLiteral("OPSTOCK"));
    grdProducts->columnsChanged();
    showList();
}

void TI_UpdateOpStockForm::FormClose() {
    Data.Close();
    TScreenForm::FormClose();
}

// The one place that returns the form to its list state. Print, import and export are switched off
// along with Save and Undo because here they work on the edit table, which the list page does not
// have.
void TI_UpdateOpStockForm::showList() {
    pages->setCurrentWidget(tsList);
    btnEdit->setEnabled(true);
    for (QPushButton *b : {btnSave, btnUndo, btnPrint, btnImport, btnExport}) b->setEnabled(false);
}

void TI_UpdateOpStockForm::CategoryClick() {
    Data.ShowProductsOf(chosenCategory(tlCategory));
}

void TI_UpdateOpStockForm::btnEditClick() {
    {
        // The block ends the wait cursor as soon as the table is built. If the build throws, the
        // rest is skipped and the form stays on the list page.
        WaitCursor wait;
        Data.BuildEditTable();
    }
    grdEdit->clearColumns();
    for (const char *shown : {"Code", "Product Name", "Unit", "Cost", "Op Stock"}) {
        GridColumn &c = grdEdit->addColumn(QLatin1String(shown));
        // Of the fixed columns just Cost can be typed in. The location columns added next are left
        // at the grid's default, so with two locations the grid has seven columns, three of them
        // not marked read-only.
        c.readOnly = QLatin1String(shown) != QLatin1String("Cost");
    }
    for (const QString &loc : Data.LocationColumns()) grdEdit->addColumn(loc);
    grdEdit->columnsChanged();
    // Costs are shown with the decimals of the base currency, or with two when the accounts data
    // module does not exist.
    const int d = dmAccounts ? dmAccounts->AC_BaseCurrencyDecimals() : 2;
    if (Field *cost = Data.Edit.FindField(QStringLiteral("Cost")))
        cost->SetDisplayFormat(GetDecimalFormat(d));
    grdEdit->setEditable(true);
    // The heading takes the text of the tree's current node; with no current node it says that all
    // categories are listed.
    const QString category = tlCategory->currentIndex().isValid()
                                 ? tlCategory->currentIndex().data().toString()
                                 : QStringLiteral("All Categories");
    lblCategory->setText(category);
    pages->setCurrentWidget(tsUpdate);
    btnEdit->setEnabled(false);
    for (QPushButton *b : {btnSave, btnUndo, btnPrint, btnImport, btnExport}) b->setEnabled(true);
}

void TI_UpdateOpStockForm::btnSaveClick() {
    int written = 0;
    try {
        WaitCursor wait;
        written = Data.Save();
    } catch (...) {
        // Nothing was written: the entry stays for another try.
        throw;
    }
    (void)written;
    // Reached only after Save has returned. An exception leaves before this point, so the grid
    // keeps its columns and the edit page stays in front.
    grdEdit->clearColumns();
    showList();
}

void TI_UpdateOpStockForm::btnUndoClick() {
    // Leaves the edit page without calling Save. The grid's columns are cleared as well, since the
    // next Edit builds them anew from the locations of that moment.
    Data.CloseEditTable();
    grdEdit->clearColumns();
    showList();
}

void TI_UpdateOpStockForm::btnImportClick() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Import"), QString(),
                                                      QStringLiteral("Excel File (*.xlsx)"));
    if (!path.isEmpty())
        ImportFile(path);
}

void TI_UpdateOpStockForm::ImportFile(const QString &path) {
    QStringList skipped;
    {
        // The wait cursor ends with this block, so the message about skipped rows appears under
        // the normal cursor.
        WaitCursor wait;
        skipped = Data.ImportSheet(path);
    }
    if (!skipped.isEmpty())
        MessageDlg(QStringLiteral("Rows not imported:\n") + skipped.join(QLatin1Char('\n')), mtWarning, mbOK);
}

void TI_UpdateOpStockForm::btnExportClick() {
    const auto [path, type] = chooseSaveFile(this, kGridFilter);
    if (!path.isEmpty())
        exportGrid(grdEdit, path, type);
}

void TI_UpdateOpStockForm::btnPrintClick() {
    PreviewGrid(grdEdit, QStringLiteral("PRICE LIST"), QStringLiteral("PRICE LIST"), false, true);
}

// ---- selling prices -------------------------------------------------------------------------------------

TI_UpdatePriceForm::TI_UpdatePriceForm(QWidget *parent) : TScreenForm(parent) {
    setObjectName(QStringLiteral("I_UpdatePriceForm"));
    setWindowTitle(QStringLiteral("Selling Price Update"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    btnEdit = button(this, bar, "btnEdit", QStringLiteral("&Edit"));
    btnSave = button(this, bar, "btnSave", QStringLiteral("&Save"));
    btnUndo = button(this, bar, "btnUndo", QStringLiteral("Undo"));
    btnPrint = button(this, bar, "btnPrint", QStringLiteral("Print"));
    btnExport = button(this, bar, "btnExport", QStringLiteral("Export"));
    btnSpreadsheet = new QToolButton(this);
    btnSpreadsheet->setObjectName(QStringLiteral("btnSpreadsheet"));
    btnSpreadsheet->setText(QStringLiteral("Spreadsheet"));
    // A click on the button opens the menu straight away; the work hangs on the two menu actions,
    // not on the button.
    btnSpreadsheet->setPopupMode(QToolButton::InstantPopup);
    auto *sheetMenu = new QMenu(btnSpreadsheet);
    actSheetExport = sheetMenu->addAction(QStringLiteral("Export"));
    actSheetImport = sheetMenu->addAction(QStringLiteral("Import"));
    btnSpreadsheet->setMenu(sheetMenu);
    bar->addWidget(btnSpreadsheet);
    bar->addStretch();
    btnClose = button(this, bar, "btnClose", QStringLiteral("&Close"));
    layout->addLayout(bar);

    pages = new QStackedWidget(this);
    tsList = new QWidget(pages);
    auto *list = new QHBoxLayout(tsList);
    tlCategory = categoryTree(tsList, Data.Categories);
    pvtPrices = new PivotGrid(tsList);
    pvtPrices->setObjectName(QStringLiteral("pvtPrices"));
    pvtPrices->setDataSource(&Data.PriceList.ds);
    list->addWidget(tlCategory, 1);
    list->addWidget(pvtPrices, 4);
    tsUpdate = new QWidget(pages);
    auto *update = new QVBoxLayout(tsUpdate);
    auto *rule = new QHBoxLayout;
    rule->addWidget(new QLabel(QStringLiteral("Update"), tsUpdate));
    cbTarget = new QComboBox(tsUpdate);
    cbTarget->setObjectName(QStringLiteral("cbTarget"));
    rule->addWidget(cbTarget);
    edtPercent = new QLineEdit(tsUpdate);
    edtPercent->setObjectName(QStringLiteral("edtPercent"));
    edtPercent->setValidator(new QDoubleValidator(edtPercent));
    edtPercent->setMaximumWidth(80);
    rule->addWidget(edtPercent);
    rule->addWidget(new QLabel(QStringLiteral("%"), tsUpdate));
    cbRule = new QComboBox(tsUpdate);
    cbRule->setObjectName(QStringLiteral("cbRule"));
    // The position in this list is cast straight to TI_PriceUpdateData::Rule in btnUpdateClick.
    // The order of the entries must therefore stay that of the enum.
    cbRule->addItems({QStringLiteral("More than"), QStringLiteral("Less than"), QStringLiteral("Margin of")});
    rule->addWidget(cbRule);
    rule->addWidget(new QLabel(QStringLiteral("with"), tsUpdate));
    cbSource = new QComboBox(tsUpdate);
    cbSource->setObjectName(QStringLiteral("cbSource"));
    rule->addWidget(cbSource);
    rule->addWidget(new QLabel(QStringLiteral("Rounded by"), tsUpdate));
    cbRound = new QComboBox(tsUpdate);
    cbRound->setObjectName(QStringLiteral("cbRound"));
    // The index is handed on as the rounding, so entry n has to stand for n decimals. The preset
    // index 3 is "3 decimals".
    cbRound->addItems({QStringLiteral("0 decimals"), QStringLiteral("1 decimals"),
                       QStringLiteral("2 decimals"), QStringLiteral("3 decimals")});
    cbRound->setCurrentIndex(3);
    rule->addWidget(cbRound);
    btnUpdate = new QPushButton(QStringLiteral("Update"), tsUpdate);
    btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    rule->addWidget(btnUpdate);
    rule->addStretch();
    update->addLayout(rule);
    grdEdit = new DataGrid(tsUpdate);
    grdEdit->setObjectName(QStringLiteral("grdEdit"));
    grdEdit->setDataSource(&Data.dsEdit);
    grdEdit->setEnterMovesToNextCell(true);
    update->addWidget(grdEdit, 1);
    pages->addWidget(tsList);
    pages->addWidget(tsUpdate);
    layout->addWidget(pages, 1);

    onClick(this, btnEdit, [this] { btnEditClick(); });
    onClick(this, btnSave, [this] { btnSaveClick(); });
    onClick(this, btnUndo, [this] { btnUndoClick(); });
    onClick(this, btnPrint, [this] { btnPrintClick(); });
    onClick(this, btnExport, [this] { btnExportClick(); });
    onClick(this, btnUpdate, [this] { btnUpdateClick(); });
    onClick(this, btnClose, [this] { close(); });
    connect(actSheetExport, &QAction::triggered, this,
            [this] { RunHandler([this] { SheetExportClick(); }); });
    connect(actSheetImport, &QAction::triggered, this,
            [this] { RunHandler([this] { SheetImportClick(); }); });
    connect(tlCategory, &QTreeView::clicked, this, [this] { RunHandler([this] { CategoryClick(); }); });
    showList();
}

TI_UpdatePriceForm::~TI_UpdatePriceForm() {
    // As in the stock form, Data goes before the child widgets do, so the tree and the pivot let
    // go of it here.
    tlCategory->setDataSource(nullptr);
    pvtPrices->setDataSource(nullptr);
}

void TI_UpdatePriceForm::buildPivot() {
    // FormShow runs this each time, so the old fields are removed before the layout is built
    // again.
    pvtPrices->clearFields();
    int i = 0;
    for (const auto &[field, caption] :
         {std::pair{"PRODCODE1", "Code"}, std::pair{"PRODDESC", "Product Name"},
          std::pair{"UNITDESC", "Unit"}, std::pair{"LPKGSTOCK", "Stock"}, std::pair{"LPKGCOST", "Cost"},
          std::pair{"LASTPURPRICE", "Last Purchase"}, std::pair{"LASTSALPRICE", "Last Sale"}}) {
        PivotField &f =
            pvtPrices->addField(QLatin1String(field), QLatin1String(caption), PivotArea::Row, i++);
        // The counter has already moved on when it is tested. PRODCODE1, PRODDESC and UNITDESC
        // leave it at 1, 2 and 3 and get no format; LPKGSTOCK leaves it at 4, so it and the fields
        // after it show three decimals.
        if (i > 3)
            f.displayFormat = QStringLiteral("0.000");
    }
    pvtPrices->addField(QStringLiteral("PTYPEDESC"), QStringLiteral("Type"), PivotArea::Column, 0);
    pvtPrices->addField(QStringLiteral("PRICE"), QStringLiteral("Price"), PivotArea::Data, 0);
    pvtPrices->fieldsChanged();
    pvtPrices->refresh();
    pvtPrices->expandAll();
}

void TI_UpdatePriceForm::FormShow() {
    WaitCursor wait;
    Data.Open();
    cbSource->clear();
    cbSource->addItems(Data.Sources());
    cbSource->setCurrentIndex(0);
    cbTarget->clear();
    // The first three sources can be read from but not updated, so the target list starts at the
    // fourth. Target 0 is therefore the same entry as source 3, and the two indexes must not be
    // mixed.
    cbTarget->addItems(Data.Sources().mid(3));
    cbTarget->setCurrentIndex(0);
    tlCategory->rebuild();
    tlCategory->expandAll();
    buildPivot();
    showList();
}

void TI_UpdatePriceForm::FormClose() {
    Data.Close();
    TScreenForm::FormClose();
}

void TI_UpdatePriceForm::showList() {
    pages->setCurrentWidget(tsList);
    btnEdit->setEnabled(true);
    // Print and Export stay enabled, unlike in the stock form, because both can work on the pivot
    // of the list page. The spreadsheet menu needs the edit table and is switched off.
    for (QPushButton *b : {btnSave, btnUndo}) b->setEnabled(false);
    btnSpreadsheet->setEnabled(false);
}

void TI_UpdatePriceForm::CategoryClick() {
    Data.ShowProductsOf(chosenCategory(tlCategory));
    // The pivot is told to refresh after the product list has changed, so that its cells follow
    // the new category.
    pvtPrices->refresh();
}

void TI_UpdatePriceForm::btnEditClick() {
    {
        WaitCursor wait;
        Data.BuildEditTable();
    }
    grdEdit->clearColumns();
    const QString format = GetDecimalFormat(dmAccounts ? dmAccounts->AC_BaseCurrencyDecimals() : 2);
    for (const char *shown :
         {"Code", "Barcode", "Product Name", "Unit", "Stock", "Cost", "Last Purchase", "Last Sale"}) {
        GridColumn &c = grdEdit->addColumn(QLatin1String(shown));
        c.readOnly = true;
    }
    // The columns above are locked; the price columns, one per entry of PriceColumns, keep the
    // grid's default and are the ones meant for entry.
    for (const QString &price : Data.PriceColumns()) grdEdit->addColumn(price);
    // Fields are picked by position and type: the first seven are passed over, and of the rest
    // just the float fields get the currency format. A field put in at the front of the edit table
    // would shift this start.
    for (int i = 7; i < Data.Edit.FieldCount(); ++i)
        if (Data.Edit.FieldAt(i).DataType() == FieldType::Float)
            Data.Edit.FieldAt(i).SetDisplayFormat(format);
    grdEdit->columnsChanged();
    grdEdit->setEditable(true);
    pages->setCurrentWidget(tsUpdate);
    btnEdit->setEnabled(false);
    for (QPushButton *b : {btnSave, btnUndo, btnPrint}) b->setEnabled(true);
    btnSpreadsheet->setEnabled(true);
}

void TI_UpdatePriceForm::btnUpdateClick() {
    btnUpdate->setEnabled(false);
    WaitCursor wait;
    // The guard enables the button again on every way out, also when ApplyRule throws.
    const auto restore = qScopeGuard([this] { btnUpdate->setEnabled(true); });
    // Indexes go over as they are. First target, 10, "More than", fourth source and "2 decimals"
    // arrive as 0, 10.0, Rule(0), 3 and 2. The percentage is read with a decimal point whatever
    // the system locale, and an empty box counts as 0.
    Data.ApplyRule(cbTarget->currentIndex(), QLocale::c().toDouble(edtPercent->text().trimmed()),
                   TI_PriceUpdateData::Rule(cbRule->currentIndex()), cbSource->currentIndex(),
                   cbRound->currentIndex());
}

void TI_UpdatePriceForm::btnSaveClick() {
    {
        WaitCursor wait;
        btnUpdate->setEnabled(false);
        const auto restore = qScopeGuard([this] { btnUpdate->setEnabled(true); });
        Data.Save();
    }
    // Runs only when Save did not throw; otherwise the guard frees the Update button and the
    // entries stay on the edit page.
    grdEdit->clearColumns();
    pvtPrices->refresh();
    showList();
}

void TI_UpdatePriceForm::btnUndoClick() {
    Data.CloseEditTable();
    grdEdit->clearColumns();
    showList();
}

void TI_UpdatePriceForm::btnPrintClick() {
    const QString title = QStringLiteral("Price Update List");
    if (pages->currentWidget() == tsList)
        PreviewPivotGrid(pvtPrices, title + QStringLiteral(" Preview"), title, true, true);
    else
        PreviewGrid(grdEdit, title + QStringLiteral(" Preview"), title, false, true);
}

void TI_UpdatePriceForm::btnExportClick() {
    // The page decides what is exported: the pivot on the list page, the edit grid otherwise. The
    // scale file is appended as the fifth type, index 4, and offered just for the edit page, so
    // the pivot branch does not meet it.
    const bool list = pages->currentWidget() == tsList;
    const auto [path, type] =
        chooseSaveFile(this, list ? kGridFilter : kGridFilter + QStringLiteral("|Weighing Scale File|*.csv"));
    if (path.isEmpty())
        return;
    if (list) {
        if (type == 1)
            pvtPrices->exportToText(path);
        else if (type == 2)
            pvtPrices->exportToHtml(path);
        else if (type == 3)
            pvtPrices->exportToXml(path);
        else
            pvtPrices->exportToXlsx(path);
    } else if (type == 4) {
        WriteScaleFile(path);
    } else {
        exportGrid(grdEdit, path, type);
    }
}

void TI_UpdatePriceForm::WriteScaleFile(const QString &path) {
    QFile file(path);
    // Opening replaces an existing file, and Text mode writes the platform's line ends. A failure
    // is thrown, so the click handler shows it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw EMvException(QStringLiteral("Cannot write ") + path);
    // Declared after the file and so destroyed before it, which flushes the buffered text while
    // the file is still open.
    QTextStream out(&file);
    for (const QString &line : Data.WeighingScaleLines(I_DataModule->Shared().SettingText("POS_EANCCODE")))
        out << line << '\n';
}

void TI_UpdatePriceForm::SheetExportClick() {
    // Without the hook or an open edit table the command does nothing.
    if (!AccountsServices.ShowExcelExport || !Data.Edit.Active())
        return;
    // The accounts module's MemTable carries the rows to the export, which is itself given just a
    // title. Whatever the table held is dropped, and its fields and definitions are cleared so
    // that it can take on the layout of the edit table.
    DataSet &table = dmAccounts->MemTable;
    if (table.Active())
        table.Close();
    table.ClearFields();
    table.FieldDefs().clear();
    for (int i = 0; i < Data.Edit.FieldCount(); ++i) {
        FieldDef d;
        d.name = Data.Edit.FieldAt(i).FieldName();
        d.type = Data.Edit.FieldAt(i).DataType();
        d.size = Data.Edit.FieldAt(i).Size();
        table.FieldDefs() << d;
    }
    table.CreateDataSet();
    // Records are counted from 1 and fields from 0. Values are added in field order, matching the
    // definitions made above.
    for (int r = 1; r <= Data.Edit.RecordCount(); ++r) {
        QVariantList values;
        for (int i = 0; i < Data.Edit.FieldCount(); ++i) values << Data.Edit.ValueAt(r, Data.Edit.FieldAt(i));
        table.AppendRecord(values);
    }
    // The title gets the code of the edit table's current record, or no code when the table is
    // empty.
    const QString code =
        Data.Edit.IsEmpty() ? QString() : Data.Edit.FieldByName(QStringLiteral("Code")).AsString();
    AccountsServices.ShowExcelExport(windowTitle() + QLatin1Char(' ') + code);
}

void TI_UpdatePriceForm::SheetImportClick() {
    if (!AccountsServices.ImportExcelIntoDataSet || !Data.Edit.Active())
        return;
    // The hook is given the edit table, but the rows are then taken from MemTable. A false result
    // ends the import before TakeRows is reached.
    if (!AccountsServices.ImportExcelIntoDataSet(Data.Edit))
        return;
    DataSet &table = dmAccounts->MemTable;
    // A closed or empty MemTable leaves nothing to take over, and TakeRows is not called.
    if (table.Active() && !table.IsEmpty())
        Data.TakeRows(table);
    table.Close();
}
