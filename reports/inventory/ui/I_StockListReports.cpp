/*
 * Runs six report dialogs on products and stock: product list, stock list, stock value by
 * location, stock levels, new arrivals and the stock taking sheet. Each constructor lays out the
 * controls, binds the reports to a pipeline and loads the layouts; FormCreate and FormShow fill
 * lookups and default dates. Execute gathers the controls into criteria, opens the data with them,
 * adjusts labels, formats and bands, and passes the report to its output. The lookup datasets are
 * shared through IvLookups(), and reports are reused between runs, so whatever one run changes in
 * a report the next must set again.
 */
#include "reports/inventory/ui/I_StockListReports.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "platform/ui/DataControls.h"
#include "reports/inventory/I_InvRptDataModule.h"
#include "reports/inventory/ui/I_InvReportLayouts.h"
#include "shell/ReportDelivery.h"
#include "shell/ScreenRegistry.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/ReportHelpers.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A band the layout does not have is passed over silently, so a misspelt name shows up merely as a
// band that never changes.
void setBand(Report &report, const QString &name, bool visible) {
    if (ReportBand *b = report.findBand(name))
        b->visible = visible;
}

// The parent owns the new box. The object name is set to the same text as the member that holds
// it.
QCheckBox *check(QWidget *parent, const QString &name, const QString &text, bool on = false) {
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setChecked(on);
    return c;
}

// A row of options under the pages: a labelled combo and the check boxes.
QWidget *optionsRow(TI_BaseRptDlgForm *form, QGridLayout **grid) {
    auto *w = new QWidget(form);
    *grid = new QGridLayout(w);
    (*grid)->setContentsMargins(0, 0, 0, 0);
    // The cast is unchecked: it relies on the base dialog having a box layout at its top level.
    // Position 2 is what places the row below the pages, so a change to the base dialog's order of
    // widgets moves it.
    static_cast<QBoxLayout *>(form->layout())->insertWidget(2, w);
    return w;
}

// Reopens the shared settings dataset before reading the codes, so changed settings are picked up.
// It also leaves that dataset open for settingText, which reads from it later during Execute.
QList<TIvProductCode> readCodes() {
    TI_LkpDataModule &lk = IvLookups();
    ReopenDataSet(lk.cdsInvSettingsL);
    return IvProductCodesInUse(lk.cdsInvSettingsL);
}

// Reads the current row of the settings. An unknown field or an empty dataset gives an empty
// string, so the caller needs no test of its own.
QString settingText(const char *field) {
    DataSet &s = IvLookups().cdsInvSettingsL;
    const Field *f = s.FindField(QLatin1String(field));
    return f && !s.IsEmpty() ? f->AsString() : QString();
}

// The second code column: code 2 under its caption while the list is sorted by code or description,
// else the sort field under its item's text.
void secondCode(Report &report, const QString &label, const QString &text, const QString &sortField,
                const QString &sortText) {
    // Sorting by PRODCODE1 or PRODDESC leaves the column to PRODCODE2, headed by the PCODE2CAPTION
    // setting. Sorting by another code, say one captioned Part No, binds the column to that code's
    // field and heads it Part No, so the printout shows what it is sorted by. Field and caption
    // change together; setting one alone would put a wrong heading over the column.
    const bool plain = sortField == QLatin1String("PRODCODE1") || sortField == QLatin1String("PRODDESC");
    SetReportDataField(text, plain ? QStringLiteral("PRODCODE2") : sortField, &report);
    SetReportText(label, plain ? settingText("PCODE2CAPTION") : sortText, &report);
}

QString categoryPath(const QVariant &key) {
    return I_RptDataModule ? I_RptDataModule->CategoryPath(key) : QString();
}

// What the level filters add to the as-on line, so that a printout says which products it holds.
QString levelHeading(TIvStockShow show) {
    switch (show) {
        case TIvStockShow::BelowMinimum:
            return QStringLiteral(" Stock Below Minimum Level");
        case TIvStockShow::BelowReorder:
            return QStringLiteral(" Stock Below Reorder Level");
        case TIvStockShow::AboveMaximum:
            return QStringLiteral(" Stock Above Maximum Level");
        // The other choices add nothing to the heading. The texts above begin with a space because
        // they are joined straight onto the date.
        default:
            return QString();
    }
}
}  // namespace

// Fills the combo and the field list side by side: the item at index i sorts by fields[i]. Callers
// look the field up by the combo's index, so an item must never be added to one without the other,
// and the combo must not sort itself.
void IvFillSortList(QComboBox *combo, QStringList &fields, const QList<TIvProductCode> &codes) {
    combo->clear();
    combo->addItems({QStringLiteral("Code"), QStringLiteral("Description")});
    fields = {QStringLiteral("PRODCODE1"), QStringLiteral("PRODDESC")};
    // Code 1 is already there as the first item, Code, so just the higher numbers are added. Codes
    // numbered 1, 2 and 4 give four items: Code, Description and the captions of 2 and 4.
    for (const TIvProductCode &c : codes)
        if (c.number > 1) {
            combo->addItem(c.caption);
            fields << c.field;
        }
    combo->setCurrentIndex(0);
}

// ================================================================ product list (301)

TI_ProdListPrnDlgForm::TI_ProdListPrnDlgForm(QWidget *parent)
    : TI_BaseRptDlgForm(parent), plProdList(QStringLiteral("plProdList"), data.cdsProdList) {
    setObjectName(QStringLiteral("TI_ProdListPrnDlgForm"));
    setWindowTitle(QStringLiteral("Product List"));
    // The list decides which kinds of selection the dialog offers. Vendor is offered here, where
    // the stock list has Location in its place.
    pages = new TIvProductPages(this,
                                {TIvSelection::Code, TIvSelection::Category, TIvSelection::Manufacturer,
                                 TIvSelection::CategoryManufacturer, TIvSelection::Vendor},
                                QStringLiteral("cxrgProduct"));
    QGridLayout *g = nullptr;
    QWidget *row = optionsRow(this, &g);
    cxCbSort = IvCombo(row, QStringLiteral("cxCbSort"));
    cxcbGroupByCateg = check(row, QStringLiteral("cxcbGroupByCateg"), QStringLiteral("&Group By Category"));
    g->addWidget(new QLabel(QStringLiteral("Sort By"), row), 0, 0);
    g->addWidget(cxCbSort, 0, 1);
    g->addWidget(cxcbGroupByCateg, 0, 2);
    ProductListReport.bindPipeline(&plProdList);
    LoadInventoryLayout(ProductListReport, QStringLiteral("ProductListReport"));
}

TI_ProdListPrnDlgForm::~TI_ProdListPrnDlgForm() = default;

// The codes must be read before the sort list is built from them. sortFields_ is filled here once
// and read at each Execute.
void TI_ProdListPrnDlgForm::FormCreate() {
    TI_BaseRptDlgForm::FormCreate();
    pages->FillLookups();
    codes_ = readCodes();
    IvFillSortList(cxCbSort, sortFields_, codes_);
}

void TI_ProdListPrnDlgForm::cxbtnExecuteClick() {
    pages->Check(QStringLiteral("Select Both Products to continue"));
    TIvProductListCriteria c;
    c.selection = pages->Selection();
    c.groupByCategory = cxcbGroupByCateg->isChecked();
    // With nothing selected the index is -1, and value() then returns PRODCODE1 instead of reading
    // outside the list.
    c.sortField = sortFields_.value(cxCbSort->currentIndex(), QStringLiteral("PRODCODE1"));
    SetReportText(QStringLiteral("ppLblManuf"), pages->ManufacturerCaption(), &ProductListReport);
    SetReportText(QStringLiteral("ppLblVend"), pages->VendorCaption(), &ProductListReport);
    secondCode(ProductListReport, QStringLiteral("pplblCode2"), QStringLiteral("ppdbtxtCode2"), c.sortField,
               cxCbSort->currentText());
    const bool any = data.Open(c);
    // Header and footer are set on each run, to shown as well as hidden. The report is reused, so
    // a grouped run would otherwise leave its bands behind for the next ungrouped one.
    setBand(ProductListReport, QStringLiteral("ppGroupHeaderProdList"), c.groupByCategory);
    setBand(ProductListReport, QStringLiteral("ppGroupFooterProdList"), c.groupByCategory);
    if (!any)
        ShowNoRecordsFound();
    lastReport = &ProductListReport;
    Output(ProductListReport);
}

// ================================================================ stock list (302)

TI_StkListPrnDlgForm::TI_StkListPrnDlgForm(QWidget *parent)
    : TI_BaseRptDlgForm(parent), plStockList(QStringLiteral("plStockList"), data.cdsStockList) {
    setObjectName(QStringLiteral("TI_StkListPrnDlgForm"));
    setWindowTitle(QStringLiteral("Stock List"));
    pages = new TIvProductPages(this,
                                {TIvSelection::Code, TIvSelection::Category, TIvSelection::Manufacturer,
                                 TIvSelection::CategoryManufacturer, TIvSelection::Location},
                                QStringLiteral("cxrgStockList"));
    QGridLayout *g = nullptr;
    QWidget *row = optionsRow(this, &g);
    auto *showBox = new QVBoxLayout;
    // ShowStockList casts the checked id straight to TIvStockShow, so the captions must stay in
    // the order of that enum's values.
    cxrgFilter = RadioGroup(
        row, showBox, QStringLiteral("cxrgFilter"),
        {QStringLiteral("All"), QStringLiteral("Skip Zero Quantity"), QStringLiteral("Negative Stock Only"),
         QStringLiteral("Zero Quantity Only"), QStringLiteral("Below Minimum Level"),
         QStringLiteral("Below Reorder Level"), QStringLiteral("Above Maximum Level")},
        Qt::Vertical, QStringLiteral("Show"), 1);
    g->addLayout(showBox, 0, 0, 4, 1);
    cxCbSort = IvCombo(row, QStringLiteral("cxCbSort"));
    cxCbGroupByCategory =
        check(row, QStringLiteral("cxCbGroupByCategory"), QStringLiteral("&Group by Category"));
    cxdeAsOn = IvDateEdit(row, QStringLiteral("cxdeAsOn"));
    g->addWidget(new QLabel(QStringLiteral("Sort By"), row), 0, 1);
    g->addWidget(cxCbSort, 0, 2);
    g->addWidget(cxCbGroupByCategory, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("As on"), row), 2, 1);
    g->addWidget(cxdeAsOn, 2, 2);
    connect(pages->cxcbLoc, &QCheckBox::clicked, this, [this] { cxcbLocClick(); });
    connect(cxCbGroupByCategory, &QCheckBox::clicked, this, [this] { cxcbLocClick(); });
    connect(cxpgRpts, &QTabWidget::currentChanged, this, [this] { pages->cxcbLoc->setChecked(false); });
    // Both layouts read the same rows through one pipeline. ShowStockList picks one per run: the
    // Gr layout for all locations, the plain one otherwise.
    StockListReport.bindPipeline(&plStockList);
    StockListReportGr.bindPipeline(&plStockList);
    LoadInventoryLayout(StockListReport, QStringLiteral("StockListReport"));
    LoadInventoryLayout(StockListReportGr, QStringLiteral("StockListReportGr"));
}

TI_StkListPrnDlgForm::~TI_StkListPrnDlgForm() = default;

void TI_StkListPrnDlgForm::FormCreate() {
    TI_BaseRptDlgForm::FormCreate();
    codes_ = readCodes();
    IvFillSortList(cxCbSort, sortFields_, codes_);
}

// Lookups, date and page are set at show time, while the sort list comes from FormCreate.
// Resetting the page brings the dialog up on its first tab.
void TI_StkListPrnDlgForm::FormShow() {
    pages->FillLookups();
    SetDefaultAsOn(cxdeAsOn);
    cxpgRpts->setCurrentIndex(0);
}

// The chosen location is dropped on each call, so no old choice stays behind in the combo while it
// is disabled for all locations.
void TI_StkListPrnDlgForm::cxcbLocClick() {
    pages->cxlkpCBLocation->setCurrentIndex(-1);
    pages->cxlkpCBLocation->setEnabled(!pages->cxcbLoc->isChecked());
}

void TI_StkListPrnDlgForm::cxbtnExecuteClick() {
    pages->Check(QStringLiteral("Select both Products to continue"));
    ShowStockList();
}

void TI_StkListPrnDlgForm::ShowStockList() {
    // The tick counts just while the Location page is the current one. On another page the plain
    // layout is used whatever the box says.
    const bool allLoc = pages->Page() == TIvSelection::Location && pages->cxcbLoc->isChecked();
    Report &report = allLoc ? StockListReportGr : StockListReport;
    // The captions are blanked in both layouts first, because the code below writes some of them
    // only for certain pages. Without this a category or location from an earlier run would be
    // printed over a list that was not limited to it.
    for (Report *r : {&StockListReport, &StockListReportGr})
        for (const char *n : {"ppLblManf", "ppLblCategory", "ppLblLoc"})
            SetReportText(QLatin1String(n), QString(), r);
    TIvStockListCriteria c;
    c.selection = pages->Selection();
    // An invalid date falls back to today, so the query gets a usable date.
    c.asOn = cxdeAsOn->date().isValid() ? cxdeAsOn->date() : QDate::currentDate();
    // No checked button gives -1, which becomes 0, the entry All.
    c.show = static_cast<TIvStockShow>(std::max(0, cxrgFilter->checkedId()));
    c.groupByCategory = cxCbGroupByCategory->isChecked();
    c.sortField = sortFields_.value(cxCbSort->currentIndex(), QStringLiteral("PRODCODE1"));
    // A single location is named in the heading. For all locations the label stays blank.
    if (c.selection.page == TIvSelection::Location && !allLoc)
        SetReportText(QStringLiteral("ppLblLoc"),
                      QStringLiteral("LOCATION : ") + pages->cxlkpCBLocation->currentText(), &report);
    SetReportText(QStringLiteral("ppLblManf"), pages->ManufacturerCaption(), &report);
    // The category path is looked up from the key for the combined page alone; the manufacturer
    // caption above is asked for on whichever page is current.
    if (c.selection.page == TIvSelection::CategoryManufacturer)
        SetReportText(QStringLiteral("ppLblCategory"),
                      QStringLiteral("CATEGORY : ") + categoryPath(pages->catKey), &report);
    // Both layouts are prepared though one is printed, since their components have different
    // names. That keeps them in step whichever is chosen.
    secondCode(StockListReport, QStringLiteral("LblPcode2StkList"), QStringLiteral("dbtxtPcode2StkList"),
               c.sortField, cxCbSort->currentText());
    secondCode(StockListReportGr, QStringLiteral("LblPcode2StklistGr"),
               QStringLiteral("dbtxtPcode2StklistGr"), c.sortField, cxCbSort->currentText());
    data.Open(c);
    SetReportText(QStringLiteral("pplblStkListH1"),
                  QStringLiteral("As on : ") + cxdeAsOn->text() + levelHeading(c.show), &report);
    // The Gr layout names its group bands with the same suffix, so ppGroupHeaderStList becomes
    // ppGroupHeaderStListGr. A renamed band must keep to this pattern or setBand will not find it.
    const QString suffix = allLoc ? QStringLiteral("Gr") : QString();
    setBand(report, QStringLiteral("ppGroupHeaderStList") + suffix, c.groupByCategory);
    setBand(report, QStringLiteral("ppGroupFooterStList") + suffix, c.groupByCategory);
    SetReportQtyFormatByName(QStringLiteral("stock"), &report, IvQtyDecimals(), true);
    lastReport = &report;
    Output(report);
}

// ================================================================ stock value by location (304)

TI_StkValLocPrnDlgForm::TI_StkValLocPrnDlgForm(QWidget *parent)
    : TI_BaseRptDlgForm(parent), plStkValRpt(QStringLiteral("plStkValRpt"), data.cdsStkValRpt) {
    setObjectName(QStringLiteral("TI_StkValLocPrnDlgForm"));
    setWindowTitle(QStringLiteral("Stock Value By Location"));
    cxpgRpts->setTabText(0, QStringLiteral("Location"));
    cxextlkpGen->hide();
    cxlkpCBLocation = IvCombo(cxtbsGen, QStringLiteral("cxlkpCBLocation"));
    cxBtnEdtCat = IvButtonEdit(cxtbsGen, QStringLiteral("cxBtnEdtCat"));
    // The box is filled through PickCategory and not by typing, so its text and catKey_ belong
    // together. Execute relies on this when it takes a non-empty text as proof that a category was
    // chosen.
    cxBtnEdtCat->setReadOnly(true);
    cxcbCateg = check(cxtbsGen, QStringLiteral("cxcbCateg"), QStringLiteral("Select &All Category"));
    cxdeAsOn = IvDateEdit(cxtbsGen, QStringLiteral("cxdeAsOn"));
    GenLayout->addWidget(new QLabel(QStringLiteral("Location"), cxtbsGen), 1, 0);
    GenLayout->addWidget(cxlkpCBLocation, 1, 1);
    GenLayout->addWidget(new QLabel(QStringLiteral("Category"), cxtbsGen), 2, 0);
    GenLayout->addWidget(cxBtnEdtCat, 2, 1);
    GenLayout->addWidget(cxcbCateg, 3, 1);
    GenLayout->addWidget(new QLabel(QStringLiteral("As on"), cxtbsGen), 4, 0);
    GenLayout->addWidget(cxdeAsOn, 4, 1);
    GenLayout->setRowStretch(5, 1);
    // The cast is unchecked and needs the base dialog's right panel to have a vertical layout. The
    // three widgets go in at positions 0 to 2, above what the panel already holds.
    auto *right = static_cast<QVBoxLayout *>(pnlRight->layout());
    cxcbSkipZero = check(pnlRight, QStringLiteral("cxcbSkipZero"), QStringLiteral("Skip &Zero Qty."));
    cxCbSort = IvCombo(pnlRight, QStringLiteral("cxCbSort"));
    cxCbSort->addItems({QStringLiteral("Code"), QStringLiteral("Description")});
    right->insertWidget(0, cxcbSkipZero);
    right->insertWidget(1, new QLabel(QStringLiteral("Sort By"), pnlRight));
    right->insertWidget(2, cxCbSort);
    cxPB = new QProgressBar(this);
    cxPB->setObjectName(QStringLiteral("cxPB"));
    // A child that is not hidden explicitly would appear along with the form. Execute shows the
    // bar for the length of the load.
    cxPB->hide();
    connect(cxcbCateg, &QCheckBox::clicked, this, [this] { cxcbCategClick(); });
    connect(cxBtnEdtCat, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { PickCategory(cxBtnEdtCat, catKey_); }); });
    StkValLocReport.bindPipeline(&plStkValRpt);
    LoadInventoryLayout(StkValLocReport, QStringLiteral("StkValLocReport"));
}

TI_StkValLocPrnDlgForm::~TI_StkValLocPrnDlgForm() = default;

// Reopens the category and location lookups so that entries added since the last showing can be
// chosen. The location combo must be filled after its dataset is reopened.
void TI_StkValLocPrnDlgForm::FormShow() {
    TI_LkpDataModule &lk = IvLookups();
    ReopenDataSet(lk.cdsCategoryL);
    ReopenDataSet(lk.cdsLocL);
    IvFillLookup(cxlkpCBLocation, lk.cdsLocL, QStringLiteral("LOCKEY"), QStringLiteral("LOCDESC"));
    // Adding the bar to the status bar also makes the status bar its parent. The stretch of 1 lets
    // it take the free width.
    SB->addWidget(cxPB, 1);
    SetDefaultAsOn(cxdeAsOn);
}

// Ticking the box clears text and key together. After unticking, the box is empty and Execute asks
// for a category until one is picked.
void TI_StkValLocPrnDlgForm::cxcbCategClick() {
    const bool all = cxcbCateg->isChecked();
    cxBtnEdtCat->setEnabled(!all);
    if (all) {
        cxBtnEdtCat->clear();
        catKey_ = QVariant();
    }
}

void TI_StkValLocPrnDlgForm::cxbtnExecuteClick() {
    Require(cxlkpCBLocation->currentIndex() >= 0, QStringLiteral("Select any Location to continue"));
    Require(cxcbCateg->isChecked() || !cxBtnEdtCat->text().isEmpty(),
            QStringLiteral("Select any Category to continue"));
    TIvStkValLocCriteria c;
    c.locKey = cxlkpCBLocation->currentData();
    c.locDesc = cxlkpCBLocation->currentText();
    // For all categories the key is left at the default of the criteria and not set to some value
    // of its own.
    if (!cxcbCateg->isChecked())
        c.catKey = catKey_;
    c.asOn = cxdeAsOn->date();
    c.skipZero = cxcbSkipZero->isChecked();
    // Index 1 is Description in the two-item list filled by the constructor. Index 0, or no
    // selection, sorts by code.
    c.byDescription = cxCbSort->currentIndex() == 1;
    cxPB->show();
    // Open reports its progress through this callback while it works on this same thread.
    // processEvents lets the bar repaint; user input is held back until later, so the user cannot
    // start a second run or close the form while the dataset is still being filled.
    const bool any = data.Open(c, [this](int row, int count) {
        cxPB->setRange(0, count);
        cxPB->setValue(row);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    cxPB->hide();
    // An empty result ends the run before lastReport is set, so lastReport still points at the
    // report of the last run that had rows, or stays as it was.
    if (!any) {
        ShowNoRecordsFound();
        return;
    }
    SetReportText(QStringLiteral("pplblStkValLocH1"), QStringLiteral("As on : ") + cxdeAsOn->text(),
                  &StkValLocReport);
    SetReportText(QStringLiteral("pplblStkValLocH2"), c.locDesc, &StkValLocReport);
    lastReport = &StkValLocReport;
    Output(StkValLocReport);
}

// ================================================================ stock level (306)

TI_ReOrderPrnDlgForm::TI_ReOrderPrnDlgForm(QWidget *parent)
    : TI_BaseRptDlgForm(parent), plReOrdList(QStringLiteral("plReOrdList"), data.cdsReOrdList) {
    setObjectName(QStringLiteral("TI_ReOrderPrnDlgForm"));
    setWindowTitle(QStringLiteral("Stock Level Report"));
    pages = new TIvProductPages(this,
                                {TIvSelection::Code, TIvSelection::Category, TIvSelection::Manufacturer,
                                 TIvSelection::CategoryManufacturer, TIvSelection::Vendor},
                                QStringLiteral("cxrgProduct"));
    QGridLayout *g = nullptr;
    QWidget *row = optionsRow(this, &g);
    cxcbGroupByCateg = check(row, QStringLiteral("cxcbGroupByCateg"), QStringLiteral("&Group By Category"));
    cxCbSort = IvCombo(row, QStringLiteral("cxCbSort"));
    // This list has two fixed entries and does not go through IvFillSortList, so the product codes
    // beyond the first are not offered. Execute tests for index 1 directly and would need changing
    // if entries were added.
    cxCbSort->addItems({QStringLiteral("Code"), QStringLiteral("Description")});
    g->addWidget(new QLabel(QStringLiteral("Sort By"), row), 0, 0);
    g->addWidget(cxCbSort, 0, 1);
    g->addWidget(cxcbGroupByCateg, 0, 2);
    ReOrdListReport.bindPipeline(&plReOrdList);
    LoadInventoryLayout(ReOrdListReport, QStringLiteral("ReOrdListReport"));
}

TI_ReOrderPrnDlgForm::~TI_ReOrderPrnDlgForm() = default;

void TI_ReOrderPrnDlgForm::FormShow() {
    pages->FillLookups();
    // Keeps the shared settings current for this dialog, which does not call readCodes.
    ReopenDataSet(IvLookups().cdsInvSettingsL);
    cxpgRpts->setCurrentIndex(0);
}

void TI_ReOrderPrnDlgForm::cxbtnExecuteClick() {
    pages->Check(QStringLiteral("Select Both Products to continue"));
    TIvProductListCriteria c;
    c.selection = pages->Selection();
    c.groupByCategory = cxcbGroupByCateg->isChecked();
    c.sortField = cxCbSort->currentIndex() == 1 ? QStringLiteral("PRODDESC") : QStringLiteral("PRODCODE1");
    // One heading label serves both kinds of selection: the manufacturer's caption if there is
    // one, else the vendor's. With neither, an empty text clears the heading of the run before.
    QString caption = pages->ManufacturerCaption();
    if (caption.isEmpty())
        caption = pages->VendorCaption();
    SetReportText(QStringLiteral("pplblReOrdH"), caption, &ReOrdListReport);
    SetReportQtyFormatByName(QStringLiteral("stock"), &ReOrdListReport, IvQtyDecimals(), false);
    // The three level columns get the same number of decimals as the stock, so that they can be
    // compared by eye. The setting is read at each run and a change to it needs no reopening of
    // the form.
    for (const char *n : {"maxlevel", "minlevel", "reorderlevel"})
        SetReportQtyFormatByName(QLatin1String(n), &ReOrdListReport, IvQtyDecimals(), false);
    setBand(ReOrdListReport, QStringLiteral("ppgrpHReorder"), c.groupByCategory);
    if (!data.Open(c)) {
        ShowNoRecordsFound();
        return;
    }
    lastReport = &ReOrdListReport;
    Output(ReOrdListReport);
}

// ================================================================ new arrival (309)

TI_NewArrivalRptDlgForm::TI_NewArrivalRptDlgForm(QWidget *parent)
    : TI_BaseRptDlgForm(parent), plNewArrival(QStringLiteral("plNewArrival"), data.cdsNewArrivalRpt) {
    setObjectName(QStringLiteral("TI_NewArrivalRptDlgForm"));
    setWindowTitle(QStringLiteral("New Arrival"));
    cxpgRpts->setTabText(0, QStringLiteral("Period"));
    cxpgRpts->tabBar()->hide();
    cxextlkpGen->hide();
    cxDtfrom = IvDateEdit(cxtbsGen, QStringLiteral("cxDtfrom"));
    cxDtTo = IvDateEdit(cxtbsGen, QStringLiteral("cxDtTo"));
    GenLayout->addWidget(new QLabel(QStringLiteral("From"), cxtbsGen), 1, 0);
    GenLayout->addWidget(cxDtfrom, 1, 1);
    GenLayout->addWidget(new QLabel(QStringLiteral("To"), cxtbsGen), 2, 0);
    GenLayout->addWidget(cxDtTo, 2, 1);
    GenLayout->setRowStretch(3, 1);
    NewArrivalReport.bindPipeline(&plNewArrival);
    LoadInventoryLayout(NewArrivalReport, QStringLiteral("NewArrivalReport"));
}

TI_NewArrivalRptDlgForm::~TI_NewArrivalRptDlgForm() = default;

void TI_NewArrivalRptDlgForm::FormCreate() {
    TI_BaseRptDlgForm::FormCreate();
    // The period is proposed when the form is created, so dates the user enters stay for further
    // runs of the same form.
    SetDefaultPeriod(cxDtfrom, cxDtTo);
}

void TI_NewArrivalRptDlgForm::cxbtnExecuteClick() {
    ShowNewArrival();
}

// Opens the arrivals for the period and prints them. The heading repeats the dates as the controls
// show them, so it follows their display format. An empty period ends with a message and leaves
// lastReport alone.
void TI_NewArrivalRptDlgForm::ShowNewArrival() {
    const bool any = data.Open(cxDtfrom->date(), cxDtTo->date());
    SetReportText(QStringLiteral("LblHCaptNA"),
                  QStringLiteral("From ") + cxDtfrom->text() + QStringLiteral(" To ") + cxDtTo->text(),
                  &NewArrivalReport);
    if (!any) {
        ShowNoRecordsFound();
        return;
    }
    lastReport = &NewArrivalReport;
    Output(NewArrivalReport);
}

// ================================================================ physical stock taking sheet (307)

TI_PhysicalStkRptDlgForm::TI_PhysicalStkRptDlgForm(QWidget *parent)
    : TI_BaseRptDlgForm(parent), plPhysicalStk(QStringLiteral("plPhysicalStk"), data.cdsPhysicalStkRpt) {
    setObjectName(QStringLiteral("TI_PhysicalStkRptDlgForm"));
    setWindowTitle(QString());
    cxpgRpts->setTabText(0, QString());
    cxextlkpGen->hide();
    cxchkAll = check(cxtbsGen, QStringLiteral("cxchkAll"), QStringLiteral("Select All &Location"), true);
    cxLkpCbLoc = IvCombo(cxtbsGen, QStringLiteral("cxLkpCbLoc"));
    // The two All boxes start ticked, so their inputs must start disabled. The click handlers keep
    // these in step later, but they run on a user's click and not on the initial state given here.
    cxLkpCbLoc->setEnabled(false);
    cxChkCat = check(cxtbsGen, QStringLiteral("cxChkCat"), QStringLiteral("Select All &Category"), true);
    cxBtnEdtCat = IvButtonEdit(cxtbsGen, QStringLiteral("cxBtnEdtCat"));
    cxBtnEdtCat->setReadOnly(true);
    cxBtnEdtCat->setEnabled(false);
    cxchkSZ = check(cxtbsGen, QStringLiteral("cxchkSZ"), QStringLiteral("Skip &zero quantity"));
    cxchkNS = check(cxtbsGen, QStringLiteral("cxchkNS"), QStringLiteral("&Negative stock only"));
    cxChkHideStock = check(cxtbsGen, QStringLiteral("cxChkHideStock"), QStringLiteral("&Hide Stock"));
    GenLayout->addWidget(cxchkAll, 1, 0);
    GenLayout->addWidget(cxLkpCbLoc, 1, 1);
    GenLayout->addWidget(cxChkCat, 2, 0);
    GenLayout->addWidget(cxBtnEdtCat, 2, 1);
    GenLayout->addWidget(cxchkSZ, 3, 0);
    GenLayout->addWidget(cxchkNS, 3, 1);
    GenLayout->addWidget(cxChkHideStock, 4, 0);
    auto *sortBox = new QVBoxLayout;
    cxrgSort = RadioGroup(cxtbsGen, sortBox, QStringLiteral("cxrgSort"),
                          {QStringLiteral("Code"), QStringLiteral("Description")}, Qt::Horizontal,
                          QStringLiteral("Sort By"));
    GenLayout->addLayout(sortBox, 5, 0, 1, 2);
    connect(cxchkAll, &QCheckBox::clicked, this, [this] { cxchkAllClick(); });
    connect(cxChkCat, &QCheckBox::clicked, this, [this] { cxChkCatClick(); });
    // The three boxes share one handler. It looks at the zero and negative boxes alone, so a click
    // on Hide Stock just applies the same state again.
    for (QCheckBox *c : {cxchkSZ, cxchkNS, cxChkHideStock})
        connect(c, &QCheckBox::clicked, this, [this] { cxchkSZClick(); });
    connect(cxBtnEdtCat, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { PickCategory(cxBtnEdtCat, catKey); }); });
    PhysicalStkReport.bindPipeline(&plPhysicalStk);
    LoadInventoryLayout(PhysicalStkReport, QStringLiteral("PhysicalStkReport"));
}

TI_PhysicalStkRptDlgForm::~TI_PhysicalStkRptDlgForm() = default;

void TI_PhysicalStkRptDlgForm::FormCreate() {
    TI_BaseRptDlgForm::FormCreate();
    TI_LkpDataModule &lk = IvLookups();
    // The locations are reopened before the combo is filled. The category needs no list here, as
    // it is chosen through PickCategory.
    ReopenDataSet(lk.cdsLocL);
    IvFillLookup(cxLkpCbLoc, lk.cdsLocL, QStringLiteral("LOCKEY"), QStringLiteral("LOCDESC"));
}

// Clears the chosen location on each click, so after unticking the user has to pick one anew, and
// Execute checks that this was done.
void TI_PhysicalStkRptDlgForm::cxchkAllClick() {
    cxLkpCbLoc->setCurrentIndex(-1);
    cxLkpCbLoc->setEnabled(!cxchkAll->isChecked());
}

void TI_PhysicalStkRptDlgForm::cxChkCatClick() {
    cxBtnEdtCat->clear();
    // The key is reset along with the text, so the box cannot look empty while an earlier category
    // still applies. The -1 stands until PickCategory is used, and GenStockSheet passes the key on
    // just when All is unticked.
    catKey = -1;
    cxBtnEdtCat->setEnabled(!cxChkCat->isChecked());
}

// The two filters exclude each other: ticking one disables the other, and unticking it enables
// both again. As a disabled box cannot be clicked, the user cannot tick both.
void TI_PhysicalStkRptDlgForm::cxchkSZClick() {
    cxchkNS->setEnabled(!cxchkSZ->isChecked());
    cxchkSZ->setEnabled(!cxchkNS->isChecked());
}

void TI_PhysicalStkRptDlgForm::cxbtnExecuteClick() {
    // A location is required once All is unticked. The exception leaves before GenStockSheet has
    // touched the data or the report.
    if (!cxchkAll->isChecked() && cxLkpCbLoc->currentIndex() < 0)
        throw InitError(QStringLiteral("Select any location to continue."));
    GenStockSheet();
}

void TI_PhysicalStkRptDlgForm::GenStockSheet() {
    TIvPhysicalStockCriteria c;
    // Location and category are set in the criteria just when their All box is unticked. Otherwise
    // they keep the defaults of the criteria.
    if (!cxchkAll->isChecked())
        c.locKey = cxLkpCbLoc->currentData();
    if (!cxChkCat->isChecked())
        c.catKey = catKey;
    c.skipZero = cxchkSZ->isChecked();
    // Skipping zero wins if both boxes should ever be ticked, for instance by code that sets them
    // without a click, so the query does not get both filters at once.
    c.negativeOnly = !c.skipZero && cxchkNS->isChecked();
    c.byDescription = cxrgSort->checkedId() == 1;
    const bool any = data.Open(c);
    SetReportQtyFormatByName(QStringLiteral("Stock"), &PhysicalStkReport, IvQtyDecimals(), true);
    // Hides the figure on paper alone; the zero and negative filters still work on it. Visibility
    // is set on each run, so the column comes back once the box is unticked.
    SetReportComponentVisible(QStringLiteral("Stock"), !cxChkHideStock->isChecked(), &PhysicalStkReport);
    if (!any) {
        ShowNoRecordsFound();
        return;
    }
    lastReport = &PhysicalStkReport;
    OutputReport(&PhysicalStkReport, {.title = ReportTitle()});
}

// Each form class is registered under its own name, the same text its constructor sets as object
// name. A renamed class needs both strings changed.
void RegisterInventoryStockListScreens() {
    RegisterScreen<TI_ProdListPrnDlgForm>(QStringLiteral("TI_ProdListPrnDlgForm"));        // 301
    RegisterScreen<TI_StkListPrnDlgForm>(QStringLiteral("TI_StkListPrnDlgForm"));          // 302
    RegisterScreen<TI_StkValLocPrnDlgForm>(QStringLiteral("TI_StkValLocPrnDlgForm"));      // 304
    RegisterScreen<TI_ReOrderPrnDlgForm>(QStringLiteral("TI_ReOrderPrnDlgForm"));          // 306
    RegisterScreen<TI_PhysicalStkRptDlgForm>(QStringLiteral("TI_PhysicalStkRptDlgForm"));  // 307
    RegisterScreen<TI_NewArrivalRptDlgForm>(QStringLiteral("TI_NewArrivalRptDlgForm"));    // 309
}
