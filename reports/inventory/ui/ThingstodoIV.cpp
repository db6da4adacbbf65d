/*
 * Builds a tabbed board of read-only lists and loads each list when its tab is entered. The
 * constructor ties the datasets to the grids, creates the widgets and connects the signals, and
 * then FormCreate hides the cheque pages the user may not view. Entering a tab runs the matching
 * load, records that grid in target and rebuilds its columns, and Print and Export later work on
 * target. Double-clicking a due invoice or choosing Quick Info on a product starts from the
 * current record of the dataset behind the grid. The button, menu and tab handlers that do real
 * work run inside RunHandler.
 */
#include "reports/inventory/ui/ThingstodoIV.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/ui/InventoryScreens.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "reports/finance/FinScreenUtils.h"
#include "shell/Main.h"
#include "shell/ScreenRegistry.h"
#include "shell/TarvenMenus.h"
#include "shell/UMPassword.h"
#include "shell/WinUtils.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionState.h"
#include "shell/dxPrintPreview.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Adds one page with a read-only grid and hands the page back through the reference parameter. The
// grid's object name comes from the page's: "tsDue" loses its first two letters and becomes
// "grdDue". A null source leaves the grid unbound, as the news page needs.
DataGrid *listPage(QTabWidget *pages, const QString &name, const QString &caption, DataSource *source,
                   QWidget *&page) {
    page = new QWidget(pages);
    page->setObjectName(name);
    auto *l = new QVBoxLayout(page);
    auto *grid = new DataGrid(page);
    grid->setObjectName(QStringLiteral("grd") + name.mid(2));
    grid->setEditable(false);
    if (source)
        grid->setDataSource(source);
    l->addWidget(grid);
    pages->addTab(page, caption);
    return grid;
}

}  // namespace

TThingstodoIVForm::TThingstodoIVForm(QWidget *parent) : TScreenBase(parent) {
    setObjectName(QStringLiteral("TThingstodoIVForm"));
    setWindowTitle(QStringLiteral("Things to do!"));
    // Each source gets its dataset before the grids are created, so a grid is bound to a complete
    // source from the start.
    dsStock.SetDataSet(&data.cdsStock);
    dsDueInvoices.SetDataSet(&data.cdsDueInvoices);
    dsDocExpiry.SetDataSet(&data.scdsDocExpiry);
    dsPDC.SetDataSet(&data.cdsPDC);
    auto *layout = new QVBoxLayout(this);
    lblTranName = new QLabel(this);
    lblTranName->setObjectName(QStringLiteral("lblTranName"));
    QFont f = lblTranName->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    lblTranName->setFont(f);
    lblSelected = new QLabel(this);
    lblSelected->setObjectName(QStringLiteral("lblSelected"));
    layout->addWidget(lblTranName);
    layout->addWidget(lblSelected);
    cxPageControl = new QTabWidget(this);
    cxPageControl->setObjectName(QStringLiteral("cxPageControl"));
    grdNews = listPage(cxPageControl, QStringLiteral("tsNews"), QStringLiteral("News and Updates"), nullptr,
                       tsNews);
    // The news grid has no dataset to take fields from, so its columns are made by hand: "Title"
    // gives the field TITLE with the caption Title.
    for (const char *column : {"Title", "URL", "Description", "Type"})
        grdNews->addColumn(QString::fromLatin1(column).toUpper(), QLatin1String(column));
    grdNews->columnsChanged();
    grdReorder = listPage(cxPageControl, QStringLiteral("tsReorder"), QStringLiteral("Re-order items"),
                          &dsStock, tsReorder);
    grdDue = listPage(cxPageControl, QStringLiteral("tsDue"), QStringLiteral("Due invoices"), &dsDueInvoices,
                      tsDue);
    grdDocs = listPage(cxPageControl, QStringLiteral("tsDocs"), QStringLiteral("Documents expiry"),
                       &dsDocExpiry, tsDocs);
    grdPdcReceipts = listPage(cxPageControl, QStringLiteral("tsPdcReceipts"),
                              QStringLiteral("Pending PDC receipts"), &dsPDC, tsPdcReceipts);
    // Both cheque grids share dsPDC and therefore one dataset, so the two pages can never hold
    // different rows at the same time.
    grdPdcIssues = listPage(cxPageControl, QStringLiteral("tsPdcIssues"),
                            QStringLiteral("Pending PDC issues"), &dsPDC, tsPdcIssues);
    layout->addWidget(cxPageControl, 1);
    auto *buttons = new QHBoxLayout;
    btnPrint = new QPushButton(QStringLiteral("Print"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnExport = new QPushButton(QStringLiteral("Export"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    buttons->addStretch();
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnExport);
    buttons->addWidget(CloseBtn);
    layout->addLayout(buttons);

    grdReorder->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *menu = new QMenu(grdReorder);
    QAction *quick = menu->addAction(QStringLiteral("Quick Info"));
    quick->setObjectName(QStringLiteral("QuickInfo1"));
    connect(quick, &QAction::triggered, this, [this] { RunHandler([this] { QuickInfo1Click(); }); });
    // The signal gives a point relative to the grid, while popup needs screen coordinates, hence
    // the mapping.
    connect(grdReorder, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(grdReorder->mapToGlobal(p)); });
    connect(grdDue, &DataGrid::rowDoubleClicked, this,
            [this](int) { RunHandler([this] { cxGridDBTableView2DblClick(); }); });
    // Connected after the pages are added, because adding the first page to a QTabWidget already
    // changes the current tab and would run the handler on a half-built form.
    connect(cxPageControl, &QTabWidget::currentChanged, this,
            [this](int i) { RunHandler([this, i] { cxPageControlPageChanging(i); }); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { RunHandler([this] { btnPrintClick(); }); });
    connect(btnExport, &QPushButton::clicked, this, [this] { RunHandler([this] { btnExportClick(); }); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { close(); });
    // Has to come last, since it uses the labels and pages created above.
    RunHandler([this] { FormCreate(); });
}

// The data sources are members and are destroyed before the QWidget base deletes the child grids.
// Detaching the grids first keeps them from reaching a source that is already gone. The news grid
// never had a source.
TThingstodoIVForm::~TThingstodoIVForm() {
    for (DataGrid *g : {grdReorder, grdDue, grdDocs, grdPdcReceipts, grdPdcIssues}) g->setDataSource(nullptr);
}

void TThingstodoIVForm::FormCreate() {
    lblTranName->setText(windowTitle());
    // The post-dated cheque pages follow the view rights of their accounts forms.
    const std::pair<int, QWidget *> pdc[] = {{20700008, tsPdcReceipts}, {20800009, tsPdcIssues}};
    // CanView is read straight after SetFormRights in each turn, before the next form's rights
    // replace it. The accounts package is made active first because both forms belong to it.
    for (const auto &[form, page] : pdc) {
        SetActivePackage(QStringLiteral("AC"));
        SetFormRights(form, QStringLiteral("AC"));
        cxPageControl->setTabVisible(cxPageControl->indexOf(page), CanView);
    }
    // The loop leaves the accounts package active, so the inventory package is set again for the
    // rest of the screen's work.
    SetActivePackage(QStringLiteral("IV"));
    // The news page is the first tab and thus already current, so no change signal follows and no
    // list is read on opening. The label is set by hand for the same reason.
    cxPageControl->setCurrentWidget(tsNews);
    lblSelected->setText(QStringLiteral("News and Updates"));
}

// Runs for each tab entered and reads that page's list afresh from its loader. The news page, or
// an index without a page, has no list to load and leaves before the columns are touched.
void TThingstodoIVForm::cxPageControlPageChanging(int index) {
    QWidget *page = cxPageControl->widget(index);
    // Pages are found by the object names given in the constructor, so renaming a page there means
    // changing it here too. The titles differ from some tab captions: the tab "Re-order items" is
    // headed "Stocks Below Re-order Level".
    static const struct {
        const char *page, *title;
    } titles[] = {{"tsNews", "News and Updates"},
                  {"tsReorder", "Stocks Below Re-order Level"},
                  {"tsDue", "Due Invoices"},
                  {"tsDocs", "Document Expiry"},
                  {"tsPdcReceipts", "Pending PDC Receipts"},
                  {"tsPdcIssues", "Pending PDC Issues"}};
    for (const auto &t : titles)
        if (page && page->objectName() == QLatin1String(t.page)) {
            lblSelected->setText(QLatin1String(t.title));
            targetCaption = QLatin1String(t.title);
        }
    // The session's working date counts as today for the due, expiry and cheque lists; the
    // computer's date is used only when no valid working date is set.
    const QDate today = WorkingDate.isValid() ? WorkingDate : QDate::currentDate();
    if (page == tsReorder) {
        data.LoadReorderItems();
        target = grdReorder;
    } else if (page == tsDue) {
        data.LoadDueInvoices(today);
        target = grdDue;
    } else if (page == tsDocs) {
        data.LoadDocumentExpiry(today);
        target = grdDocs;
    } else if (page == tsPdcReceipts || page == tsPdcIssues) {
        // The first argument tells the two cheque lists apart. The load has to run at every entry,
        // because the other page may have left its own rows in the shared dataset.
        data.LoadPdc(page == tsPdcReceipts ? 8 : 9, today);
        target = page == tsPdcReceipts ? grdPdcReceipts : grdPdcIssues;
    } else {
        return;
    }
    // The columns are made anew from the dataset's fields at each entry, which discards earlier
    // captions and formats. That is why hiding and formatting follow every time, and the widths
    // are fitted last, when the final captions and formats are known.
    target->clearColumns();
    target->createColumnsFromFields();
    // Hiding affects the grid only: Quick Info still reads PRODKEY from the dataset.
    for (const char *hidden : {"PRODKEY", "TRAN_ABBREV"})
        target->setColumnVisible(QLatin1String(hidden), false);
    formatColumns();
    target->fitColumns();
}

// Columns headed in words; the stock in brackets when negative; the due amounts in the base currency's
// decimals, their footer total in the company's.
void TThingstodoIVForm::formatColumns() {
    // One table serves all the lists. A field the current list lacks is skipped by the null test
    // below, and a field missing from this table keeps the caption it was created with.
    static const std::pair<const char *, const char *> captions[] = {{"PRODCODE1", "Code"},
                                                                     {"PRODDESC", "Description"},
                                                                     {"UNITDESC", "Unit"},
                                                                     {"MINLEVEL", "Min. Level"},
                                                                     {"REORDLEVEL", "Re-order Level"},
                                                                     {"STOCK", "Stock"},
                                                                     {"DUE_DATE", "Due Date"},
                                                                     {"VOUCHER_NO", "Voucher No"},
                                                                     {"VOUCHER_DATE", "Voucher Date"},
                                                                     {"AC_CODE", "A/c Code"},
                                                                     {"AC_NAME", "A/c Name"},
                                                                     {"SALESMAN_NAME", "Salesman"},
                                                                     {"REF_DOC_NO", "Ref. No"},
                                                                     {"AMOUNT", "Amount"},
                                                                     {"BAL_AMOUNT", "Balance"},
                                                                     {"EMPNAME", "Employee"},
                                                                     {"DOC_NO", "Document No"},
                                                                     {"DOC_NAME", "Document"},
                                                                     {"EXPIRY_DATE", "Expiry Date"},
                                                                     {"CHEQUE_DATE", "Cheque Date"},
                                                                     {"CHEQUE_NO", "Cheque No"}};
    for (const auto &[field, caption] : captions)
        if (GridColumn *c = target->columnByField(QLatin1String(field)))
            c->caption = QLatin1String(caption);
    if (target == grdReorder) {
        // The part after the semicolon is for negative values: 12.5 shows as 12.500 and -3 as
        // (3.000).
        if (GridColumn *c = grdReorder->columnByField(QStringLiteral("STOCK")))
            c->displayFormat = QStringLiteral("0.000;(0.000)");
    } else if (target == grdDue) {
        // Two decimals are used when the accounts module does not exist.
        const QString money = GetDecimalFormat(dmAccounts ? dmAccounts->AC_BaseCurrencyDecimals() : 2);
        for (const char *f : {"AMOUNT", "BAL_AMOUNT"})
            if (GridColumn *c = grdDue->columnByField(QLatin1String(f))) {
                c->displayFormat = money;
                c->footerSummary = SummaryKind::Sum;
                c->footerFormat = GetDecimalFormat(CompanyDefaultDecimals);
            }
        grdDue->setFooterVisible(true);
    }
    // Captions and formats were written straight into the column objects, so the grid is told
    // once, after the last of them.
    target->columnsChanged();
}

// Does nothing until the re-order list is loaded and has a row, or while no quick information hook
// is set. Active is tested first, so an unopened dataset is not asked for its rows.
void TThingstodoIVForm::QuickInfo1Click() {
    if (!data.cdsStock.Active() || data.cdsStock.IsEmpty() || !InventoryScreenServices.ShowProductQuickInfo)
        return;
    InventoryScreenServices.ShowProductQuickInfo(
        data.cdsStock.FieldByName(QStringLiteral("PRODKEY")).AsInteger(), QString(), false);
}

// Opens the invoice of the current record, provided its voucher date passes GetPeriod. Without an
// accounts module the user gets the same message as for a date outside the year, so OpenDueInvoice
// is reached from here only when dmAccounts exists.
void TThingstodoIVForm::cxGridDBTableView2DblClick() {
    DataSet &ds = data.cdsDueInvoices;
    if (!ds.Active() || ds.IsEmpty())
        return;
    const QDate date = ds.FieldByName(QStringLiteral("VOUCHER_DATE")).Value().toDate();
    if (!dmAccounts || !dmAccounts->GetPeriod(date)) {
        MessageDlg(QStringLiteral("This Invoice not in the Current Financial Year!"), mtInformation, mbOK);
        return;
    }
    OpenDueInvoice(ds.FieldByName(QStringLiteral("VOUCHER_NO")).AsInteger());
}

// Expects dmAccounts to be set, which the double-click handler has checked. OpenInvoiceForms is a
// count shared with other screens, and any value above zero refuses a further invoice.
void TThingstodoIVForm::OpenDueInvoice(int voucherNo) {
    if (OpenInvoiceForms > 0) {
        MessageDlg(QStringLiteral("Cannot open Invoice, Cash Memo or Stock Issue same time"), mtInformation,
                   mbOK);
        return;
    }
    // The order matters: the active code is set first, then its defaults are loaded, and only then
    // does the dataset hold the caption read below.
    dmAccounts->SetAC_ActiveTranCode(1);
    dmAccounts->GetTranControlDefaults();
    const QString caption = dmAccounts->cdsTranCtrlDef.FieldByName(QStringLiteral("TRAN_NAME_AC")).AsString();
    // Under the rights of the inventory invoice's form, as its menu item opens it.
    ++OpenInvoiceForms;
    // The count was raised before the attempt and is taken back only if the screen did not open;
    // after a success it stays raised. The parameter joins the code and the number, so voucher 250
    // is passed as "1#250".
    if (!OpenFormScreen(QStringLiteral("IV"), 20203001, QStringLiteral("TI_SalesInvoiceForm"), caption,
                        QStringLiteral("1#") + QString::number(voucherNo)))
        --OpenInvoiceForms;
}

// Until a list page has been entered target is null and the button does nothing. For the due
// invoices the preview window is titled "Due Invoices Preview".
void TThingstodoIVForm::btnPrintClick() {
    if (!target)
        return;
    PreviewGrid(target, targetCaption + QStringLiteral(" Preview"), targetCaption, false, true);
}

// Needs a target just as printing does, and passes .htm as the file extension.
void TThingstodoIVForm::btnExportClick() {
    if (!target)
        return;
    ExportGridToChosenFile(this, target, QStringLiteral("Export"), QString(), QStringLiteral(".htm"));
}
