/*
 * Builds the inventory analysis screens from a table of definitions: one form class reads its
 * entry and makes the pivot, charts, filter panel, drill-down and costing page that the entry asks
 * for. Generate opens the data for the chosen dates, and the pivots and charts read it through
 * shared data sources. Widgets a screen does not need are not created, so the handlers test the
 * pointers or the definition's flags before using them. Fields marked as cost are left out for
 * users who may not view costs. The end of the file registers the screens under their class names
 * and supplies the open purchase order picker.
 */
#include "reports/inventory/ui/I_AnalysisPivots.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/SearchEx.h"
#include "platform/data/Field.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/UiErrors.h"
#include "platform/ui/WaitWindow.h"
#include "reports/finance/FinScreenUtils.h"
#include "reports/inventory/IvOpenPurchaseOrders.h"
#include "reports/inventory/ui/I_Dashboard.h"
#include "shell/ScreenRegistry.h"
#include "shell/TarvenMenus.h"
#include "shell/UMPassword.h"
#include "shell/WinUtils.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionState.h"
#include "shell/dxPrintPreview.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <QFile>
#include <QTextStream>
#include <map>

namespace {

using A = PivotArea;
using I = PivotGroupInterval;

// Base of the field helpers. The wrappers further down take a definition by value and return it
// changed, so they can be nested, as in filterable(averaged(amount(...))).
TIvPivotFieldDef fd(const char *field, const char *caption, A area, I interval = I::Value,
                    bool visible = true, const char *name = nullptr) {
    TIvPivotFieldDef f;
    f.field = QLatin1String(field);
    f.caption = QString::fromUtf8(caption);
    // Without a name of its own the field keeps the one the pivot gives it. A name is needed where
    // one column is used several times, such as INVDATE as date, quarter, year and month.
    f.name = name ? QLatin1String(name) : QString();
    f.area = area;
    f.interval = interval;
    f.visible = visible;
    return f;
}

// An amount gets the base currency's format in configurePivot unless it brings its own format, and
// it cannot be filtered unless filterable() is wrapped around it.
TIvPivotFieldDef amount(const char *field, const char *caption, A area = A::Data) {
    TIvPivotFieldDef f = fd(field, caption, area);
    f.amount = true;
    f.filterable = false;
    return f;
}

ChartGroup group(const char *field, const char *caption, bool visible = true) {
    return ChartGroup{QLatin1String(field), QString::fromUtf8(caption), visible, {}};
}

ChartSeries series(const char *field, const char *caption, bool visible = true) {
    return ChartSeries{QLatin1String(field), QString::fromUtf8(caption), visible};
}

// The fields, then the quarter (with quarter), the year and the month of the date column as filters.
QList<TIvPivotFieldDef> dated(QList<TIvPivotFieldDef> fields, const char *date, bool quarter = true) {
    // Screens that list a Quarter field at a place of their own pass false, otherwise the pivot
    // would hold two fields of that name; the purchase screen passes false and has none. Customer
    // sales keeps the default, so its five fields become eight.
    if (quarter)
        fields << fd(date, "Quarter", A::Filter, I::Quarter, true, "Quarter");
    fields << fd(date, "Year", A::Filter, I::Year, true, "Year")
           << fd(date, "Month", A::Filter, I::Month, true, "Month");
    return fields;
}

// The mark works in two places: configurePivot drops the field from the pivot, and buildPages
// drops a chart series on the same column through isCostField.
TIvPivotFieldDef costly(TIvPivotFieldDef f) {
    f.cost = true;
    return f;
}

// For figures such as a price, where a sum says nothing: orders at 10 and 14 show 12, not 24.
TIvPivotFieldDef averaged(TIvPivotFieldDef f) {
    f.summary = PivotSummaryType::Average;
    return f;
}

// Undoes the filter ban that amount() sets, so it has to be wrapped around amount() and not the
// other way round.
TIvPivotFieldDef filterable(TIvPivotFieldDef f) {
    f.filterable = true;
    return f;
}

// Ends up in the pivot field's showTotals; the purchase order screen uses it to leave out the
// totals per product.
TIvPivotFieldDef withoutTotals(TIvPivotFieldDef f) {
    f.totals = false;
    return f;
}

// A chart of the sales figures over the groups.
TIvChartPageDef salesChart(const char *caption, QList<ChartGroup> groups, const char *printTitle) {
    // Amount is the one series shown at first. Cost and profit disappear for users without cost
    // rights only because the screen's own field list marks COST and PROFIT as cost, so a screen
    // that uses this chart needs those marks too.
    return {QString::fromUtf8(caption),
            std::move(groups),
            {series("AMOUNT", "Amount"), series("COST", "Cost", false), series("PROFIT", "Profit", false),
             series("QUANTITY", "Quantity", false)},
            QString::fromUtf8(printTitle)};
}

// The screens, one entry each; the form builds every one from its entry.
const QList<TIvPivotScreenDef> kScreens = {
    // The sales by customer and product, by month.
    {.kind = TIvAnalysis::CustomerSales,
     .className = QStringLiteral("TI_SalesAnalysisPivotForm"),
     .caption = QStringLiteral("Sales Analysis"),
     .fields = dated({fd("AC_NAME", "Customer", A::Row), fd("PRODDESC", "Product Name", A::Row),
                      fd("INVDATE", "Date", A::Column, I::Month), fd("QUANTITY", "Quantity", A::Data),
                      amount("AMOUNT", "Amount")},
                     "INVDATE"),
     .charts = {{QStringLiteral("Customer wise Graphical Analysis"),
                 {group("AC_NAME", "Customer"), group("PRODDESC", "Product Name"), group("Month", "Month")},
                 {series("AMOUNT", "Amount")},
                 {}}},
     .printCaption = QStringLiteral("Customer wise Sales Analysis"),
     .printTitle = QStringLiteral("Customer wise Sales Analysis"),
     .exportFromDialog = false},
    // The sales by salesman and product, by month.
    {.kind = TIvAnalysis::SalesmanSales,
     .className = QStringLiteral("TI_SalesmanwiseAnalysisPivotForm"),
     .caption = QStringLiteral("Salesman wise Analysis"),
     .fields =
         dated({fd("SALESMAN_NAME", "Salesman", A::Row), fd("PRODDESC", "Product Name", A::Row),
                fd("INVDATE", "Date", A::Column, I::Month), fd("QUANTITY", "Quantity", A::Data),
                amount("AMOUNT", "Amount"), fd("INVDATE", "Quarter", A::Filter, I::Quarter, true, "Quarter"),
                fd("AC_NAME", "Customer", A::Filter), fd("CATDESC", "Category", A::Filter),
                fd("PRODCODE1", "Product Code", A::Filter)},
               "INVDATE", false),
     .charts = {{QStringLiteral("Salesman wise Graphical Analysis"),
                 {group("SALESMAN_NAME", "Salesman"), group("PRODDESC", "Product Name"),
                  group("Month", "Month")},
                 {series("AMOUNT", "Amount")},
                 {}}},
     .printCaption = QStringLiteral("Salesman Analysis"),
     .printTitle = QStringLiteral("Salesman Analysis")},
    // The sales by product and location, by month.
    {.kind = TIvAnalysis::ProductSales,
     .className = QStringLiteral("TI_ProductwiseAnalysisPivotForm"),
     .caption = QStringLiteral("Sales Analysis Product wise"),
     .fields = dated({fd("PRODDESC", "Product Name", A::Row), fd("LOCDESC", "Location", A::Column),
                      fd("INVDATE", "Date", A::Column, I::Month), amount("AMOUNT", "Amount"),
                      fd("INVDATE", "Quarter", A::Filter, I::Quarter, true, "Quarter"),
                      fd("AC_NAME", "Customer", A::Filter), fd("PRODCODE1", "Code", A::Filter),
                      fd("CATDESC", "Category", A::Filter), fd("UNITDESC", "Unit", A::Filter),
                      fd("QUANTITY", "Quantity", A::Filter)},
                     "INVDATE", false),
     .charts = {{QStringLiteral("Product wise Graphical Analysis"),
                 {group("CATDESC", "Category"), group("PRODDESC", "Product Name"), group("Month", "Month")},
                 {series("AMOUNT", "Amount")},
                 QStringLiteral("Product wise Graphical Analysis")}},
     .layoutSaved = true,
     .printCaption = QStringLiteral("Product wise Sales Analysis"),
     .printTitle = QStringLiteral("Product wise Sales Analysis"),
     .exportFromDialog = false},
    // The sales with cost and profit, with a chart for each grouping.
    {.kind = TIvAnalysis::DeptProductSales,
     .className = QStringLiteral("TI_DeptProductwiseAnalysisPivotForm"),
     .caption = QStringLiteral("Sales Analysis"),
     .fields = {fd("AC_NAME", "Customer", A::Row),
                fd("PRODDESC", "Product Name", A::Row),
                fd("INVDATE", "Date", A::Column, I::Month),
                amount("AMOUNT", "Amount"),
                costly(amount("COST", "Cost")),
                costly(amount("PROFIT", "Profit")),
                {.field = QStringLiteral("profitperc"),
                 .caption = QStringLiteral("%"),
                 .name = QStringLiteral("profitperc"),
                 .area = A::Data,
                 .summary = PivotSummaryType::Custom,
                 .filterable = false,
                 .format = QStringLiteral("0.00"),
                 .cost = true},
                fd("PRODCODE1", "Code", A::Filter),
                fd("QUANTITY", "Quantity", A::Filter),
                fd("MANUFDESC", "Manufacturer", A::Filter),
                fd("AREA_NAME", "Area", A::Filter),
                fd("DEPTNAME", "Department", A::Filter),
                fd("CATDESC", "Category", A::Filter),
                fd("INVDATE", "Quarter", A::Filter, I::Quarter, true, "Quarter"),
                fd("LOCATION", "Location", A::Filter),
                fd("SALESMAN_NAME", "Salesman", A::Filter),
                fd("INVNO", "Invoice No", A::Filter),
                fd("INVDATE", "Invoice Date", A::Filter, I::Date, true, "InvoiceDate"),
                fd("INVDATE", "Year", A::Filter, I::Year, false, "Year"),
                fd("INVDATE", "Month", A::Filter, I::Month, false, "Month")},
     .charts = {salesChart("Graphical Analysis",
                           {group("DEPTNAME", "Department", false), group("SALESMAN_NAME", "Salesman"),
                            group("AC_NAME", "Customer"), group("MANUFDESC", "Manufacturer", false),
                            group("CATDESC", "Category"), group("PRODDESC", "Product Name"),
                            group("Month", "Month")},
                           "Graphical Sales Analysis"),
                salesChart("Department wise", {group("DEPTNAME", "Department"), group("Month", "Month")},
                           "Department wise Sales Analysis"),
                salesChart("Customer wise", {group("AC_NAME", "Customer"), group("Month", "Month")},
                           "Customer wise Sales Analysis"),
                salesChart("Category wise", {group("CATDESC", "Category"), group("Month", "Month")},
                           "Category wise Sales Analysis"),
                salesChart("Manufacturer wise", {group("MANUFDESC", "Manufacturer"), group("Month", "Month")},
                           "Manufacturer wise Sales Analysis"),
                salesChart("Salesman wise", {group("SALESMAN_NAME", "Salesman"), group("Month", "Month")},
                           "Salesman wise Sales Analysis"),
                salesChart("Product wise",
                           {group("CATDESC", "Category"), group("PRODDESC", "Product Name"),
                            group("Month", "Month")},
                           "Product wise Sales Analysis")},
     .layoutSaved = true,
     .grandTotalsForSingle = true,
     .printCaption = QStringLiteral("Sales Analysis Pivot"),
     .printTitle = QStringLiteral("Sales Analysis Pivot")},
    // The purchases by category and product, by month.
    {.kind = TIvAnalysis::Purchase,
     .className = QStringLiteral("TI_PurchaseAnalysisPivotForm"),
     .caption = QStringLiteral("Purchase Analysis"),
     .fields =
         dated({fd("CATDESC", "Category", A::Row), fd("PRODDESC", "Prod. Name", A::Row),
                fd("UNITDESC", "Unit", A::Row), fd("VOUCHER_DATE", "Date", A::Column, I::Month),
                fd("QUANTITY", "Quantity", A::Data), amount("PRICE", "Purch. Price"),
                amount("amount", "Amount"), fd("VOUCHER_NO", "Vch. No", A::Filter),
                fd("VOUCHER_DATE", "Date", A::Filter, I::Date, true, "VchDate"),
                fd("PRODCODE1", "Prod. Code", A::Filter), costly(amount("LPKGCOST", "Avg. Cost", A::Filter)),
                fd("AC_NAME", "Supplier", A::Filter)},
               "VOUCHER_DATE", false),
     .charts = {{QStringLiteral("Graphical Analysis - Drill Down"),
                 {group("CATDESC", "Category"), group("PRODDESC", "Prod. Name"),
                  group("AC_NAME", "Supplier", false)},
                 {series("amount", "Amount"), series("QUANTITY", "Quantity")},
                 QStringLiteral("Purchase Analysis Chart")}},
     .layoutSaved = true,
     .printCaption = QStringLiteral("Purchase Analysis Preview"),
     .printTitle = QStringLiteral("Purchase Analysis"),
     .printWithPeriod = true,
     .printAutoWidth = true,
     .exportFromDialog = false,
     .costing = true},
    // The stock of each product by location, as on a date.
    {.kind = TIvAnalysis::StockByLocation,
     .className = QStringLiteral("TI_StockLocAnalysisPivotForm"),
     .caption = QStringLiteral("Stock by Location"),
     .fields = {fd("CATDESC", "Category", A::Row), fd("PRODCODE1", "Code1", A::Row),
                fd("PRODDESC", "Product Name", A::Row), fd("UNITDESC", "Unit", A::Row),
                fd("LOCDESC", "Location", A::Column), fd("STOCK", "Stock", A::Data),
                fd("PRODCODE2", "Code2", A::Filter), fd("PRODCODE3", "Code3", A::Filter),
                fd("PRODCODE4", "Code4", A::Filter), fd("PRODCODE5", "Code5", A::Filter),
                fd("MINLEVEL", "Min. Level", A::Filter), fd("MAXLEVEL", "Max. Level", A::Filter),
                fd("REORDERLEVEL", "Reorder Level", A::Filter), fd("MANUFDESC", "Manufacturer", A::Filter)},
     .charts = {},
     .asOn = true,
     .layoutSaved = true,
     .printCaption = QStringLiteral("Stock by Location"),
     .printTitle = QStringLiteral("Stock by Location"),
     .exportFromDialog = false},
    // The purchase orders by category, product and supplier, by month.
    {.kind = TIvAnalysis::PurchaseOrder,
     .className = QStringLiteral("TI_POAnalysisPivotForm"),
     .caption = QStringLiteral("Purchase Analysis"),
     .fields = {fd("CATDESC", "Category", A::Row), withoutTotals(fd("PRODDESC", "Product Name", A::Row)),
                fd("AC_NAME", "Supplier", A::Row), fd("PODATE", "Date", A::Column, I::Month),
                averaged(amount("PRICE", "Price")), fd("PRODCODE1", "Code", A::Filter),
                fd("UNITDESC", "Unit", A::Filter), fd("QUANTITY", "Quantity", A::Filter),
                filterable(averaged(amount("AMOUNT", "Amount", A::Filter))), fd("PONO", "PO No", A::Filter)},
     .charts = {},
     .layoutSaved = true,
     .grandTotals = false,
     .printCaption = QStringLiteral("Purchase Order Analysis Preview"),
     .printTitle = QStringLiteral("Purchase Order Analysis"),
     .printWithPeriod = true,
     .printAutoWidth = true,
     .exportFromDialog = false,
     .drillDown = true,
     .filterPanel = true},
    // The sales by salesman and category, for the data analysis.
    {.kind = TIvAnalysis::SalesData,
     .className = QStringLiteral("TI_SalesDataAnalysisForm"),
     .caption = QStringLiteral("Sales Data Analysis"),
     .fields =
         dated({fd("SALESMAN_NAME", "Salesman", A::Row), fd("CATDESC", "Category", A::Row),
                fd("INVDATE", "Date", A::Column, I::Month), filterable(amount("AMOUNT", "Amount")),
                fd("AREA_NAME", "Area", A::Filter), fd("QUANTITY", "Quantity", A::Filter),
                fd("DEPTNAME", "Department", A::Filter), fd("AC_NAME", "Customer", A::Filter),
                fd("PRODDESC", "Product Name", A::Filter), fd("INVNO", "InvNo", A::Filter, I::Value, false),
                fd("INVDATE", "Quarter", A::Filter, I::Quarter, true, "Quarter"),
                fd("LOCATION", "Location", A::Filter)},
               "INVDATE", false),
     .charts = {},
     .printCaption = QStringLiteral("Sales Data Analysis"),
     .printTitle = QStringLiteral("Sales Data Analysis"),
     .drillDown = true,
     .dataAnalysis = true},
};

// Shows dates in the session's short format, which the period in the print titles picks up as
// well, since it is taken from the edit's text.
QDateEdit *dateEdit(QWidget *parent, const QString &name) {
    auto *d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QtShortDateFormat());
    return d;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// Replaces all fields of the pivot by the given definitions, and tells the pivot once at the end,
// after the last one is set. Properties changed by a caller afterwards need another fieldsChanged
// call, as the costing page makes.
void configurePivot(PivotGrid &pivot, const QList<TIvPivotFieldDef> &fields, const QString &amountFormat) {
    pivot.clearFields();
    const bool costs = CanViewCost();
    for (const TIvPivotFieldDef &f : fields) {
        // The field is not added at all rather than added hidden, so the pivot has no cost field
        // to bring back into view.
        if (f.cost && !costs)
            continue;
        PivotField &p = pivot.addField(f.field, f.caption, f.area);
        // Layout and lookup code can tell fields over the same column apart by this name.
        if (!f.name.isEmpty())
            p.name = f.name;
        p.interval = f.interval;
        p.visible = f.visible;
        p.summaryType = f.summary;
        p.allowMove = f.movable;
        p.allowFilter = f.filterable;
        p.showTotals = f.totals;
        // The definition's own format comes first, then the currency format for amounts, and
        // otherwise the format stays empty.
        p.displayFormat = !f.format.isEmpty() ? f.format : f.amount ? amountFormat : QString();
        // Any field with a custom summary gets this one formula, whatever its column is. A second
        // kind of custom figure would need its own case here.
        if (f.summary == PivotSummaryType::Custom) {
            // The profit as a share of the cell's amount; empty where the amount is 0.
            p.summarySources = {QStringLiteral("AMOUNT"), QStringLiteral("COST")};
            // The sums are taken first and divided afterwards, so totals are weighted. Amounts 100
            // and 300 with costs 50 and 270 give 50 and 10 percent in their cells, and (400 - 320)
            // / 400 * 100 = 20 in the total, not the average of 30.
            p.onCustomSummary = [](PivotCustomSummary &cell) {
                const double a = cell.sum(QStringLiteral("AMOUNT"));
                if (a != 0)
                    cell.value = (a - cell.sum(QStringLiteral("COST"))) / a * 100;
            };
        }
    }
    pivot.fieldsChanged();
}

// Falls back to two decimals while there is no accounts module, and to a whole-number format with
// negatives in brackets when no format comes back.
QString amountFormat() {
    const int decimals = dmAccounts ? dmAccounts->AC_BaseCurrencyDecimals() : 2;
    const QString f = GetAmountDisplayFormat(decimals);
    return f.isEmpty() ? QStringLiteral("#,0;(#,0)") : f;
}

// The ending of the path alone decides the format, in any letter case; an unknown or absent ending
// is written as xlsx. Callers therefore add the suffix of the chosen filter before they come here.
void exportPivot(PivotGrid &pivot, const QString &path) {
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".txt")))
        pivot.exportToText(path);
    else if (lower.endsWith(QLatin1String(".htm")) || lower.endsWith(QLatin1String(".html")))
        pivot.exportToHtml(path);
    else if (lower.endsWith(QLatin1String(".xml")))
        pivot.exportToXml(path);
    else
        pivot.exportToXlsx(path);
}

// Expects a single filter, not the whole list of the dialog: the combined list contains *.txt and
// would give .txt. The test for *.html stands before *.htm because the shorter pattern is also
// found inside the longer one. An empty or unknown filter gives .xlsx.
QString suffixOf(const QString &filter) {
    return filter.contains(QLatin1String("*.txt"))    ? QStringLiteral(".txt")
           : filter.contains(QLatin1String("*.html")) ? QStringLiteral(".html")
           : filter.contains(QLatin1String("*.htm"))  ? QStringLiteral(".htm")
           : filter.contains(QLatin1String("*.xml"))  ? QStringLiteral(".xml")
                                                      : QStringLiteral(".xlsx");
}

// The rows of src whose record numbers are given, into dst with the same fields.
void copyRows(DataSet &src, const QList<int> &recNos, DataSet &dst) {
    // The old structure has to go before the new field definitions are added, since the same
    // target is filled again on each double click.
    dst.Close();
    dst.ClearFields();
    dst.FieldDefs().clear();
    for (int i = 0; i < src.FieldCount(); ++i) {
        // The definition is copied and loosened: the target is only a list in memory, so values
        // must be accepted for read-only columns, blanks for required ones, and no link to a
        // source column is kept.
        FieldDef def = src.FieldAt(i).Def();
        def.readOnly = false;
        def.required = false;
        def.origin.clear();
        dst.FieldDefs() << def;
    }
    dst.CreateDataSet();
    // Rows arrive in the order of the record numbers. An empty list leaves a dataset with its
    // fields and no rows.
    for (int recNo : recNos) {
        QVariantList values;
        // The values are collected inside the callback, while the source stands on the wanted
        // record, and are appended after it has returned.
        src.ReadRecord(recNo, [&] {
            for (int i = 0; i < src.FieldCount(); ++i) values << src.FieldAt(i).Value();
        });
        dst.AppendRecord(values);
    }
    dst.First();
}

}  // namespace

// Returns a reference into the constant table, so it stays valid while the program runs. A kind
// without an entry gets the first one, customer sales, instead of an error.
const TIvPivotScreenDef &IvPivotScreen(TIvAnalysis kind) {
    for (const TIvPivotScreenDef &d : kScreens)
        if (d.kind == kind)
            return d;
    return kScreens.first();
}

// The order of the steps matters. The tool bar makes the Filter button that the filter panel
// connects to, the pivot must exist before the drill-down takes it over, and the panel must exist
// before the drill-down places it beside the pivot.
TI_AnalysisPivotForm::TI_AnalysisPivotForm(const TIvPivotScreenDef &d, QWidget *parent)
    : TScreenBase(parent), def(d), data(d.kind) {
    setObjectName(def.className);
    setWindowTitle(def.caption);
    dsRows.SetDataSet(&data.Rows.cds);
    // Costing data exists for some screens only; without it the source stays unset and no costing
    // page is built.
    if (data.Costing)
        dsCosting.SetDataSet(&data.Costing->cds);
    auto *layout = new QVBoxLayout(this);
    buildToolBar(layout);
    buildPivot();
    QWidget *pivotHost = Grid1;
    if (def.filterPanel)
        buildFilterPanel();
    // Any of the three flags brings the splitter with the drill-down tabs. Otherwise the pivot
    // itself is the content of the first page.
    if (def.drillDown || def.filterPanel || def.dataAnalysis)
        pivotHost = buildDrillDown();
    // The data analysis screen puts the splitter straight on the form and has no page control, so
    // cxPgMain has to be tested before use elsewhere.
    if (def.dataAnalysis) {
        layout->addWidget(pivotHost, 1);
    } else {
        buildPages(layout, pivotHost);
    }
    connectButtons();
}

// The period (or the date it is as on) and the buttons.
void TI_AnalysisPivotForm::buildToolBar(QVBoxLayout *layout) {
    auto *top = new QHBoxLayout;
    // A screen as on one date has no from date. The print, open and create steps test cxFromDate
    // for that reason.
    if (!def.asOn) {
        cxFromDate = dateEdit(this, QStringLiteral("cxFromDate"));
        top->addWidget(new QLabel(QStringLiteral("From"), this));
        top->addWidget(cxFromDate);
    }
    cxToDate = dateEdit(this, QStringLiteral("cxToDate"));
    top->addWidget(new QLabel(def.asOn ? QStringLiteral("As on") : QStringLiteral("To"), this));
    top->addWidget(cxToDate);
    cxBtnExecute = button(this, QStringLiteral("cxBtnExecute"), QStringLiteral("Generate"));
    cxBtnExpand = button(this, QStringLiteral("cxBtnExpand"), QStringLiteral("Expand"));
    cxBtnPrint = button(this, QStringLiteral("cxBtnPrint"), QStringLiteral("&Print"));
    cxBtnExport = button(this, QStringLiteral("cxBtnExport"), QStringLiteral("Export"));
    cxBtnClose = button(this, QStringLiteral("cxBtnClose"), QStringLiteral("Close"));
    for (QPushButton *b : {cxBtnExecute, cxBtnExpand}) top->addWidget(b);
    // Made here to stand between Expand and Print; buildFilterPanel connects it later.
    if (def.filterPanel) {
        btnFilter = button(this, QStringLiteral("btnFilter"), QStringLiteral("Filter"));
        top->addWidget(btnFilter);
    }
    for (QPushButton *b : {cxBtnPrint, cxBtnExport, cxBtnClose}) top->addWidget(b);
    top->addStretch();
    layout->addLayout(top);
}

// The pivot of the screen's fields on its rows.
void TI_AnalysisPivotForm::buildPivot() {
    Grid1 = new PivotGrid(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    // Cost rights are read at this moment, when the form is built, so a change of rights shows in
    // a form opened afterwards.
    configurePivot(*Grid1, def.fields, amountFormat());
    Grid1->setRowGrandTotals(def.grandTotals);
    Grid1->setColumnGrandTotals(def.grandTotals);
    Grid1->setGrandTotalsForSingleValues(def.grandTotalsForSingle);
    Grid1->setDataSource(&dsRows);
    // Connected on all screens, though PivotDblClick returns at once where there is no drill-down
    // grid.
    connect(Grid1, &PivotGrid::cellDoubleClicked, this,
            [this](int r, int c) { RunHandler([=, this] { PivotDblClick(r, c); }); });
}

// The filter panel beside the pivot: supplier, category, product and dates.
void TI_AnalysisPivotForm::buildFilterPanel() {
    filterPanel = new QGroupBox(QStringLiteral("Filter"), this);
    filterPanel->setObjectName(QStringLiteral("filterPanel"));
    auto *form = new QFormLayout(filterPanel);
    // The three lists stay empty until Generate fills them from the opened data.
    cmbSupplier = new QComboBox(filterPanel);
    cmbSupplier->setObjectName(QStringLiteral("cmbSupplier"));
    cmbCategory = new QComboBox(filterPanel);
    cmbCategory->setObjectName(QStringLiteral("cmbCategory"));
    cmbProduct = new QComboBox(filterPanel);
    cmbProduct->setObjectName(QStringLiteral("cmbProduct"));
    filterFrom = dateEdit(filterPanel, QStringLiteral("filterFrom"));
    filterTo = dateEdit(filterPanel, QStringLiteral("filterTo"));
    form->addRow(QStringLiteral("Supplier"), cmbSupplier);
    form->addRow(QStringLiteral("Category"), cmbCategory);
    form->addRow(QStringLiteral("Product"), cmbProduct);
    auto *dates = new QHBoxLayout;
    dates->addWidget(filterFrom);
    dates->addWidget(filterTo);
    form->addRow(QStringLiteral("Date"), dates);
    auto *buttons = new QHBoxLayout;
    QPushButton *apply = button(filterPanel, QStringLiteral("btnApply"), QStringLiteral("Apply"));
    QPushButton *clear = button(filterPanel, QStringLiteral("btnClear"), QStringLiteral("Clear"));
    buttons->addWidget(apply);
    buttons->addWidget(clear);
    form->addRow(buttons);
    // The panel starts hidden; the Filter button toggles it, and both Apply and Clear hide it
    // again.
    filterPanel->hide();
    connect(btnFilter, &QPushButton::clicked, this,
            [this] { filterPanel->setVisible(!filterPanel->isVisible()); });
    connect(apply, &QPushButton::clicked, this, [this] { RunHandler([this] { btnApplyClick(); }); });
    connect(clear, &QPushButton::clicked, this, [this] { RunHandler([this] { btnClearClick(); }); });
}

// The pivot (with its filter panel) over the drill-down rows, the chart of the data levels and the
// summary; returns the splitter that holds them.
QWidget *TI_AnalysisPivotForm::buildDrillDown() {
    auto *split = new QSplitter(Qt::Vertical, this);
    auto *upper = new QWidget(split);
    auto *ul = new QHBoxLayout(upper);
    ul->setContentsMargins(0, 0, 0, 0);
    // The pivot was created as a child of the form and moves into the upper half here, and the
    // filter panel, where there is one, follows it.
    Grid1->setParent(upper);
    ul->addWidget(Grid1, 1);
    if (filterPanel) {
        filterPanel->setParent(upper);
        ul->addWidget(filterPanel);
    }
    split->addWidget(upper);
    cxGrid = new QTabWidget(split);
    cxGrid->setObjectName(QStringLiteral("cxGrid"));
    // The grid shows a dataset of its own, which is filled by a double click on a pivot cell and
    // not by Generate.
    dsDrill.SetDataSet(&drillRows);
    drillGrid = new DataGrid(cxGrid);
    drillGrid->setObjectName(QStringLiteral("drillGrid"));
    drillGrid->setDataSource(&dsDrill);
    // The rows are copies in memory, so an edit made here would not reach the stored records.
    drillGrid->setEditable(false);
    drillGrid->setIncrementalSearch(true);
    if (def.dataAnalysis) {
        auto *chartPage = new QWidget(cxGrid);
        auto *cl = new QVBoxLayout(chartPage);
        auto *rg = new QHBoxLayout;
        rbVisibleCells = new QRadioButton(QStringLiteral("Visible Cells"), chartPage);
        rbVisibleCells->setObjectName(QStringLiteral("rbVisibleCells"));
        rbSelectedCells = new QRadioButton(QStringLiteral("Selected Cells"), chartPage);
        rbSelectedCells->setObjectName(QStringLiteral("rbSelectedCells"));
        // Set before the signals are connected, so the first check does not start a refresh while
        // the summary grid is still to be created.
        rbVisibleCells->setChecked(true);
        rg->addWidget(new QLabel(QStringLiteral("Chart Source Data"), chartPage));
        rg->addWidget(rbVisibleCells);
        rg->addWidget(rbSelectedCells);
        rg->addStretch();
        cl->addLayout(rg);
        chartLevel = new DataChart(chartPage);
        chartLevel->setObjectName(QStringLiteral("chartLevel"));
        chartLevel->setDiagram(ChartDiagram::StackedColumn);
        cl->addWidget(chartLevel, 1);
        cxGrid->addTab(chartPage, QStringLiteral("Chart"));
        // Watching one of the two buttons is enough: toggled fires when it is switched on and when
        // it is switched off, which gives one refresh for each change.
        connect(rbSelectedCells, &QRadioButton::toggled, this, [this] { RefreshDataLevels(); });
        // Expanding, collapsing or moving fields changes which cells are visible, so the chart and
        // the summary are taken from the pivot again.
        connect(Grid1, &PivotGrid::layoutChanged, this, [this] { RefreshDataLevels(); });
        // A changed selection matters only when the chart is drawn from the selected cells. The
        // connection belongs to the view's present selection model; if the view were given another
        // model, Qt would create a new selection model and this would have to be connected again.
        connect(Grid1->view()->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            if (rbSelectedCells->isChecked())
                RefreshDataLevels();
        });
    }
    // On the data analysis screen this tab stands between Chart and Summary; on the other
    // drill-down screens it is the only one.
    cxGrid->addTab(drillGrid, QStringLiteral("Drill Down"));
    if (def.dataAnalysis) {
        dsSummary.SetDataSet(&summaryRows);
        summaryGrid = new DataGrid(cxGrid);
        summaryGrid->setObjectName(QStringLiteral("summaryGrid"));
        summaryGrid->setDataSource(&dsSummary);
        summaryGrid->setEditable(false);
        cxGrid->addTab(summaryGrid, QStringLiteral("Summary"));
    }
    split->addWidget(cxGrid);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    return split;
}

// Looks in the screen's definition and not in the pivot, because the pivot no longer holds the
// cost fields when they are refused. Letter case is ignored, as the definitions mix spellings such
// as PRICE and amount.
bool TI_AnalysisPivotForm::isCostField(const QString &field) const {
    for (const TIvPivotFieldDef &f : def.fields)
        if (f.cost && f.field.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The pages: the analysis, a chart per chart page of the screen, the purchase costing.
void TI_AnalysisPivotForm::buildPages(QVBoxLayout *layout, QWidget *pivotHost) {
    cxPgMain = new QTabWidget(this);
    cxPgMain->setObjectName(QStringLiteral("cxPgMain"));
    cxPgMain->addTab(pivotHost, def.asOn ? def.caption : QStringLiteral("Analysis"));
    for (const TIvChartPageDef &page : def.charts) {
        auto *chart = new DataChart(cxPgMain);
        // The chart is appended to the list further down, so the size plus one numbers the views
        // from 1.
        chart->setObjectName(QStringLiteral("cxGridDBChartView%1").arg(charts.size() + 1));
        chart->setTitle(page.caption);
        for (const ChartGroup &g : page.groups) chart->addGroup(g);
        // Series on cost columns are skipped here just as configurePivot skips the fields,
        // otherwise the chart would show what the pivot withholds.
        for (const ChartSeries &s : page.series)
            if (CanViewCost() || !isCostField(s.fieldName))
                chart->addSeries(s);
        chart->setDiagram(ChartDiagram::Bar);
        chart->setReverseCategories(true);
        chart->setDataSource(&dsRows);
        // Compared with the literal text in the screen table, so the two must be changed together.
        // Only the tab takes the configured wording; the chart's title keeps the table's caption.
        const QString caption =
            page.caption == QLatin1String("Salesman wise") ? SalesmanCaption : page.caption;
        cxPgMain->addTab(chart, caption);
        // Appended in the order of def.charts without gaps: printing finds the title of a chart by
        // its index in this list.
        charts << chart;
    }
    // The costs of the purchases for those who may see costs.
    if (data.Costing && CanViewCost()) {
        cxDBCostingPivot = new PivotGrid(cxPgMain);
        cxDBCostingPivot->setObjectName(QStringLiteral("cxDBCostingPivot"));
        // The lines below address these entries by position, so a field inserted or moved here
        // shifts what they change.
        QList<TIvPivotFieldDef> costing = {fd("PCHNO", "Vch. No.", A::Row),
                                           fd("PCHDATE", "Date", A::Row, I::Date),
                                           fd("AC_NAME", "Supplier", A::Row),
                                           fd("CURRENCY_CODE", "Currency", A::Row),
                                           fd("CONV_RATE", "Rate", A::Row),
                                           fd("FCAMOUNT", "F.C. Amount", A::Row),
                                           fd("DESCRIPTION", "Description", A::Column),
                                           fd("AMOUNT", "Amount", A::Data)};
        // Positions 2 to 5 are supplier, currency, rate and foreign amount. They describe the
        // voucher and stay fixed, while number and date can be moved and filtered.
        for (int i = 2; i < 6; ++i) costing[i].movable = costing[i].filterable = false;
        // Position 4 is the rate, 5 the foreign amount and 7 the amount. Setting a format keeps
        // configurePivot from choosing one.
        costing[4].format = QStringLiteral("0.00000");
        costing[5].format = QStringLiteral("0.000");
        costing[7].format = QStringLiteral("0.00");
        configurePivot(*cxDBCostingPivot, costing, amountFormat());
        // These five rows repeat the details of one voucher, so a subtotal under each would show
        // the same figure again. The lookup is by name and may find nothing.
        for (const char *name : {"PCHNO", "PCHDATE", "AC_NAME", "CURRENCY_CODE", "CONV_RATE"})
            if (PivotField *f = cxDBCostingPivot->field(QLatin1String(name)))
                f->showTotals = false;
        // Needed a second time, because the totals were switched off after configurePivot had
        // already reported its fields.
        cxDBCostingPivot->fieldsChanged();
        cxDBCostingPivot->setDataSource(&dsCosting);
        cxPgMain->addTab(cxDBCostingPivot, QStringLiteral("Purchase Costing"));
    }
    layout->addWidget(cxPgMain, 1);
}

// The buttons; Export asks for the file, or offers its formats in a menu.
void TI_AnalysisPivotForm::connectButtons() {
    connect(cxBtnExecute, &QPushButton::clicked, this,
            [this] { RunHandler([this] { cxBtnExecuteClick(); }); });
    connect(cxBtnExpand, &QPushButton::clicked, this, [this] { RunHandler([this] { cxBtnExpandClick(); }); });
    connect(cxBtnPrint, &QPushButton::clicked, this, [this] { RunHandler([this] { cxBtnPrintClick(); }); });
    connect(cxBtnClose, &QPushButton::clicked, this, [this] { close(); });
    // With the dialog the user picks the format among its filters. With the menu the format is
    // chosen first, and the dialog then offers just that one.
    if (def.exportFromDialog) {
        connect(cxBtnExport, &QPushButton::clicked, this,
                [this] { RunHandler([this] { cxBtnExportClick(); }); });
    } else {
        auto *menu = new QMenu(cxBtnExport);
        const struct {
            const char *name, *text, *filter;
        } formats[] = {{"Exce1", "Excel", "Excel File (*.xlsx)"},
                       {"ext1", "Text", "Text File (*.txt)"},
                       {"HTML1", "HTML", "HTML (*.html)"},
                       {"XML1", "XML", "XML (*.xml)"}};
        for (const auto &f : formats) {
            QAction *a = menu->addAction(QLatin1String(f.text));
            a->setObjectName(QLatin1String(f.name));
            // A copy for the lambda, which runs long after the loop and the local table are gone.
            const QString filter = QLatin1String(f.filter);
            connect(a, &QAction::triggered, this, [this, filter] {
                RunHandler([this, filter] {
                    // On a chart page there is no pivot to write.
                    if (cxPgMain && qobject_cast<DataChart *>(cxPgMain->currentWidget()))
                        return;
                    const QString file = ChooseSaveFile(this, QStringLiteral("Export"), QString(), filter);
                    if (file.isEmpty())
                        return;
                    // The suffix is added unless the name already ends in it: "stock" under Text
                    // becomes stock.txt, "Stock.XLSX" under Excel stays, and "stock.txt" under
                    // Excel becomes stock.txt.xlsx, so the written format is the one that was
                    // picked.
                    const QString suffix = suffixOf(filter);
                    ExportPivotGrid(file.endsWith(suffix, Qt::CaseInsensitive) ? file : file + suffix);
                });
            });
        }
        cxBtnExport->setMenu(menu);
    }
}

// The data sources and datasets are members and are destroyed before the base class deletes the
// child widgets. Each widget is detached here first, otherwise it would still point to a source
// that is gone.
TI_AnalysisPivotForm::~TI_AnalysisPivotForm() {
    for (DataChart *c : charts) c->setDataSource(nullptr);
    if (chartLevel)
        chartLevel->setDataSource(nullptr);
    Grid1->setDataSource(nullptr);
    if (cxDBCostingPivot)
        cxDBCostingPivot->setDataSource(nullptr);
    if (drillGrid)
        drillGrid->setDataSource(nullptr);
    if (summaryGrid)
        summaryGrid->setDataSource(nullptr);
}

// All screens share this file; the class name in the section key keeps their layouts apart, so
// renaming a class name loses its saved layout.
QString TI_AnalysisPivotForm::LayoutFile() {
    return QDir(UserDocumentsFolder).filePath(QStringLiteral("I_SA01.ini"));
}

void TI_AnalysisPivotForm::closeEvent(QCloseEvent *event) {
    // A widget can receive more than one close event, so the flag lets the layout be saved and the
    // data be closed once only.
    if (!closed_) {
        closed_ = true;
        RunHandler([this] { FormClose(); });
    }
    QWidget::closeEvent(event);
}

void TI_AnalysisPivotForm::FormCreate() {
    // Without a documents folder there is no place for the file, and the pivot keeps the
    // arrangement of its definition.
    if (def.layoutSaved && !UserDocumentsFolder.isEmpty()) {
        Grid1->restoreLayout(LayoutFile(), def.className + QStringLiteral(".Grid1"));
        if (cxDBCostingPivot)
            cxDBCostingPivot->restoreLayout(LayoutFile(),
                                            def.className + QStringLiteral(".cxDBCostingPivot"));
    }
    // The period starts as the transaction period of the accounts module, or as today when there
    // is none. Nothing is loaded until Generate is pressed.
    const QDate start = dmAccounts ? dmAccounts->AC_TrStDate().date() : QDate::currentDate();
    const QDate end = dmAccounts ? dmAccounts->AC_TrEnDate().date() : QDate::currentDate();
    if (cxFromDate)
        cxFromDate->setDate(start);
    cxToDate->setDate(end);
    if (cxPgMain)
        cxPgMain->setCurrentIndex(0);
}

void TI_AnalysisPivotForm::FormClose() {
    // Has to use the same condition and the same section names as FormCreate, or a saved
    // arrangement would not be found again.
    if (def.layoutSaved && !UserDocumentsFolder.isEmpty()) {
        Grid1->saveLayout(LayoutFile(), def.className + QStringLiteral(".Grid1"));
        if (cxDBCostingPivot)
            cxDBCostingPivot->saveLayout(LayoutFile(), def.className + QStringLiteral(".cxDBCostingPivot"));
    }
    data.Close();
}

void TI_AnalysisPivotForm::cxBtnExecuteClick() {
    WaitCursor wait;
    // Only these two screens hand on the user's department code; the others open with an empty
    // one.
    const bool byDept = def.kind == TIvAnalysis::DeptProductSales || def.kind == TIvAnalysis::SalesData;
    // A screen as on one date passes an invalid from date, and its single date goes in as the end.
    data.Open(cxFromDate ? cxFromDate->date() : QDate(), cxToDate->date(), byDept ? UserDeptCode : QString());
    if (cxDBCostingPivot)
        cxDBCostingPivot->expandAll();
    // This block reads cxFromDate and the three list chains without a test, so a screen with the
    // filter panel must have a period and data that supplies those lists.
    if (def.filterPanel) {
        const struct {
            QComboBox *box;
            DataChain *chain;
        } lists[] = {{cmbSupplier, data.Suppliers.get()},
                     {cmbCategory, data.Categories.get()},
                     {cmbProduct, data.Products.get()}};
        // Each list starts with a blank entry, which btnApplyClick takes as no restriction and
        // btnClearClick returns to. The text comes from the first column, so that column has to
        // hold the same value as the pivot rows it is compared with.
        for (const auto &l : lists) {
            l.box->clear();
            l.box->addItem(QString());
            DataSet &ds = l.chain->cds;
            for (ds.First(); !ds.Eof(); ds.Next()) l.box->addItem(ds.FieldAt(0).AsString());
        }
        // Puts the panel's dates on the period just loaded, so that Apply without further input
        // counts as no filter.
        filterFrom->setDate(cxFromDate->date());
        filterTo->setDate(cxToDate->date());
        // The handler goes by the button's text. Setting it back first makes the call expand the
        // pivot whatever state it was in, and leaves the button on Collapse.
        cxBtnExpand->setText(QStringLiteral("Expand"));
        cxBtnExpandClick();
    }
    // Returns at once on screens other than the data analysis.
    RefreshDataLevels();
}

void TI_AnalysisPivotForm::cxBtnExpandClick() {
    // The caption is the only record of the state. A changed or translated text, or an added
    // shortcut mark, would have to be changed in each place that compares or sets it.
    if (cxBtnExpand->text() == QLatin1String("Expand")) {
        Grid1->expandAll();
        cxBtnExpand->setText(QStringLiteral("Collapse"));
    } else {
        Grid1->collapseAll();
        cxBtnExpand->setText(QStringLiteral("Expand"));
    }
}

void TI_AnalysisPivotForm::cxBtnPrintClick() {
    // Two spaces, the from date, a dash and the to date, ready to be appended to a title; empty on
    // a screen as on one date.
    const QString period =
        cxFromDate ? QStringLiteral("  ") + cxFromDate->text() + QStringLiteral(" - ") + cxToDate->text()
                   : QString();
    // Null on the data analysis screen. Both casts and comparisons below then fail, and the main
    // pivot is printed.
    QWidget *page = cxPgMain ? cxPgMain->currentWidget() : nullptr;
    if (auto *chart = qobject_cast<DataChart *>(page)) {
        const int i = int(charts.indexOf(chart));
        // The index is the chart's place in def.charts. A definition without a print title, as on
        // the customer and salesman screens, prints nothing from its chart page.
        const QString title = def.charts.value(i).printTitle;
        if (!title.isEmpty())
            PreviewImage(chart->toImage(), title, title, false);
        return;
    }
    // The test for a page comes first because the costing pivot may be null too, and two null
    // pointers would compare as equal.
    if (page && page == cxDBCostingPivot) {
        PreviewPivotGrid(cxDBCostingPivot, QStringLiteral("Purchase Costing Preview"),
                         QStringLiteral("Purchase Costing") + period, false, true);
        return;
    }
    // From the analysis page the period is added only when the definition asks for it, while the
    // costing page always carries it.
    PreviewPivotGrid(Grid1, def.printCaption, def.printTitle + (def.printWithPeriod ? period : QString()),
                     false, def.printAutoWidth);
}

void TI_AnalysisPivotForm::ExportPivotGrid(const QString &path) {
    // Writes the costing pivot while its page is in front and the main pivot in all other cases,
    // also when the dialog was opened from a chart page.
    PivotGrid *pivot = cxPgMain && cxPgMain->currentWidget() == cxDBCostingPivot ? cxDBCostingPivot : Grid1;
    exportPivot(*pivot, path);
}

void TI_AnalysisPivotForm::cxBtnExportClick() {
    // Receives the filter the user chose in the dialog, from which the suffix and so the format
    // follow.
    QString filter;
    const QString file = ChooseSaveFile(
        this, QStringLiteral("Export"), def.dataAnalysis ? QStringLiteral("Sales Analysis") : QString(),
        QStringLiteral("Excel File (*.xlsx);;Text File (*.txt);;HTML (*.html);;XML (*.xml)"), &filter);
    if (file.isEmpty())
        return;
    const QString suffix = suffixOf(filter);
    ExportPivotGrid(file.endsWith(suffix, Qt::CaseInsensitive) ? file : file + suffix);
}

void TI_AnalysisPivotForm::btnApplyClick() {
    filterPanel->hide();
    DataSet &ds = data.Rows.cds;
    const QString supplier = cmbSupplier->currentText(), category = cmbCategory->currentText(),
                  product = cmbProduct->currentText();
    const QDate from = filterFrom->date(), to = filterTo->date();
    // Dates count as a filter only when they differ from the period in the tool bar. If nothing is
    // set, the handler is removed and all loaded rows show again.
    const bool any = !supplier.isEmpty() || !category.isEmpty() || !product.isEmpty() ||
                     from != cxFromDate->date() || to != cxToDate->date();
    // Filtering is off while the handler is exchanged and goes on again once the new one is
    // complete.
    ds.SetFiltered(false);
    if (!any) {
        ds.OnFilterRecord = nullptr;
        return;
    }
    // Compared as values, never built into an expression.
    ds.OnFilterRecord = [=](DataSet &d, bool &accept) {
        // The time of day is dropped so that the last day counts in full: an order at 15:30 on the
        // to date is still accepted. A from date after the to date accepts no row.
        const QDate date = d.FieldByName(QStringLiteral("PODATE")).Value().toDateTime().date();
        accept = (supplier.isEmpty() || d.FieldByName(QStringLiteral("AC_NAME")).AsString() == supplier) &&
                 (category.isEmpty() || d.FieldByName(QStringLiteral("CATDESC")).AsString() == category) &&
                 (product.isEmpty() || d.FieldByName(QStringLiteral("PRODDESC")).AsString() == product) &&
                 date >= from && date <= to;
    };
    ds.SetFiltered(true);
}

// Resets the panel to what Generate left: the blank entries and the dates of the tool bar. The
// loaded rows are not read again; they merely lose their filter.
void TI_AnalysisPivotForm::btnClearClick() {
    for (QComboBox *c : {cmbSupplier, cmbCategory, cmbProduct}) c->setCurrentIndex(0);
    filterFrom->setDate(cxFromDate->date());
    filterTo->setDate(cxToDate->date());
    data.Rows.cds.SetFiltered(false);
    data.Rows.cds.OnFilterRecord = nullptr;
    data.Rows.cds.SetFilter(QString());
    filterPanel->hide();
}

void TI_AnalysisPivotForm::PivotDblClick(int row, int column) {
    if (!drillGrid)
        return;
    // The record numbers point into the loaded rows, so the copy has to be made before those rows
    // are opened again or filtered differently.
    const QList<int> recNos = Grid1->drillDownRecNos(row, column);
    // The grid is detached while the dataset under it is closed and given new fields, and attached
    // again when the copy is complete.
    drillGrid->setDataSource(nullptr);
    copyRows(data.Rows.cds, recNos, drillRows);
    drillGrid->setDataSource(&dsDrill);
    // The fields were created anew by the copy, so the columns are rebuilt from them and then
    // fitted to their content.
    drillGrid->clearColumns();
    drillGrid->createColumnsFromFields();
    drillGrid->fitColumns();
    cxGrid->setCurrentWidget(drillGrid);
}

void TI_AnalysisPivotForm::RefreshDataLevels() {
    if (!def.dataAnalysis)
        return;
    // One table of cells feeds both the summary rows and the chart, so the two show the same
    // selection: the selected cells or all visible ones.
    const PivotCellTable cells = Grid1->cellTable(rbSelectedCells && rbSelectedCells->isChecked());
    cells.fillRows(summaryRows);
    chartLevel->setPivotCells(cells);
    if (summaryGrid) {
        // The source is taken off and set again because the rows beneath were refilled; the
        // columns are then built from their present fields, which follow the pivot's layout.
        summaryGrid->setDataSource(nullptr);
        summaryGrid->setDataSource(&dsSummary);
        summaryGrid->clearColumns();
        summaryGrid->createColumnsFromFields();
    }
}

// Returns the order's head and its accounts joined by a tilde, or an empty text when nothing was
// chosen. The key is written only on success, so on an empty result the caller's value is
// unchanged.
QString SelectOpenPurchaseOrder(qint32 &poKey) {
    QVariant key;
    DataSet *chosen = nullptr;
    // A refused search, a missing dataset and an invalid key all count as no choice.
    if (!TSearchExForm::GetCodeFromQuery(OpenPurchaseOrdersSql(), QStringLiteral("POKEY"),
                                         AcctDataConnection(), key, QStringLiteral("PONO"),
                                         QStringLiteral("PCH"), QStringLiteral("1"), chosen) ||
        !chosen || !key.isValid())
        return QString();
    const QString head = OpenPurchaseOrderHead(*chosen);
    if (head.isEmpty())
        return QString();
    poKey = key.toInt();
    return head + QLatin1Char('~') + OpenPurchaseOrderAccounts(key);
}

void RegisterInventoryAnalysisScreens() {
    // Lets other modules call the picker through the shared service table without depending on
    // this file.
    DispatchServices.SelectOpenPurchaseOrder = SelectOpenPurchaseOrder;
    // A new kind needs an entry in the screen table as well as a place in this list. Listed
    // without an entry, it would fall back to the first definition and register the customer sales
    // class a second time.
    for (TIvAnalysis kind :
         {TIvAnalysis::CustomerSales, TIvAnalysis::SalesmanSales, TIvAnalysis::ProductSales,
          TIvAnalysis::DeptProductSales, TIvAnalysis::Purchase, TIvAnalysis::StockByLocation,
          TIvAnalysis::PurchaseOrder, TIvAnalysis::SalesData}) {
        const TIvPivotScreenDef &d = IvPivotScreen(kind);
        // Capturing the definition by reference is sound because it lives in the constant table
        // and not in this loop. The form itself is created when the factory is called.
        RegisterScreenClass(
            d.className, [&d](QWidget *parent) -> QWidget * { return new TI_AnalysisPivotForm(d, parent); });
    }
    RegisterScreen<TI_DashboardForm>(QStringLiteral("TI_DashboardForm"));
}
