#pragma once
// The analysis screens of the inventory package on one frame: a panel with the period (or the as-on date)
// and Generate, Expand, Print, Export and Close; a page control whose first page holds the pivot and whose
// further pages hold bar charts over the same rows (a drill-down through data groups); where the screen
// has them, a costing pivot, a filter panel, a drill-down table of a cell's rows and a summary table of the
// pivot's cells. What a screen shows (fields, areas, charts, titles, layout file) is its definition,
// TIvPivotScreenDef; the rows are TIvAnalysisData's. Main thread only.

#include "reports/inventory/IvAnalysisData.h"
#include "shell/ScreenBase.h"

#include "platform/data/DataSource.h"
#include "platform/ui/DataChart.h"
#include "platform/ui/PivotGrid.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class DataGrid;
class QDateEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QLineEdit;
class QComboBox;
class QVBoxLayout;

struct TIvPivotFieldDef {
    QString field, caption, name;
    PivotArea area = PivotArea::Filter;
    PivotGroupInterval interval = PivotGroupInterval::Value;
    bool visible = true;
    bool amount = false;  // the base currency's amount format
    PivotSummaryType summary = PivotSummaryType::Sum;
    bool movable = true, filterable = true;
    QString format;  // a display format of its own
    bool totals = true;
    bool cost = false;  // shown only to those who may see costs (CanViewCost)
};

struct TIvChartPageDef {
    QString caption;
    QList<ChartGroup> groups;
    QList<ChartSeries> series;
    QString printTitle;  // the preview's caption and title; empty: nothing printed from the page
};

struct TIvPivotScreenDef {
    TIvAnalysis kind = TIvAnalysis::DeptProductSales;
    QString className, caption;
    QList<TIvPivotFieldDef> fields;
    QList<TIvChartPageDef> charts;
    bool asOn = false;         // one as-on date instead of the period
    bool layoutSaved = false;  // the pivot and chart layouts kept in "I_SA01.ini"
    bool grandTotalsForSingle = false;
    bool grandTotals = true;
    // Print of the pivot page: the preview's caption and title; withPeriod appends "  From - To".
    QString printCaption, printTitle;
    bool printWithPeriod = false, printAutoWidth = false;
    bool exportFromDialog = true;  // false: the drop-down of four formats
    bool drillDown = false;        // a "Drill Down" table below the pivot
    bool filterPanel = false;      // the purchase orders' filter panel
    bool costing = false;          // the purchase costing page
    bool dataAnalysis = false;     // the chart, drill-down and summary levels below the pivot
};

const TIvPivotScreenDef &IvPivotScreen(TIvAnalysis kind);

class TI_AnalysisPivotForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TI_AnalysisPivotForm(const TIvPivotScreenDef &def, QWidget *parent = nullptr);
    ~TI_AnalysisPivotForm() override;

    const TIvPivotScreenDef &def;
    TIvAnalysisData data;
    DataSource dsRows, dsCosting;

    QDateEdit *cxFromDate = nullptr, *cxToDate = nullptr;
    QPushButton *cxBtnExecute = nullptr, *cxBtnExpand = nullptr, *cxBtnPrint = nullptr,
                *cxBtnExport = nullptr, *cxBtnClose = nullptr, *btnFilter = nullptr;
    QTabWidget *cxPgMain = nullptr;
    PivotGrid *Grid1 = nullptr, *cxDBCostingPivot = nullptr;
    QList<DataChart *> charts;
    // The drill-down table (purchase orders, sales data analysis) and the summary of the cells.
    QTabWidget *cxGrid = nullptr;
    DataChart *chartLevel = nullptr;
    DataGrid *drillGrid = nullptr, *summaryGrid = nullptr;
    DataSet drillRows, summaryRows;
    DataSource dsDrill, dsSummary;
    QRadioButton *rbVisibleCells = nullptr, *rbSelectedCells = nullptr;
    // The filter panel of the purchase orders.
    QWidget *filterPanel = nullptr;
    QComboBox *cmbSupplier = nullptr, *cmbCategory = nullptr, *cmbProduct = nullptr;
    QDateEdit *filterFrom = nullptr, *filterTo = nullptr;

    void FormCreate();
    void FormClose();
    void cxBtnExecuteClick();
    void cxBtnExpandClick();
    void cxBtnPrintClick();
    // The pivot (or, on its page, the costing pivot) written to path in the format of its suffix.
    void ExportPivotGrid(const QString &path);
    void cxBtnExportClick();
    void btnApplyClick();
    void btnClearClick();
    // The rows behind a cell of the pivot into the drill-down table, which is shown.
    void PivotDblClick(int row, int column);
    void RefreshDataLevels();

    static QString LayoutFile();

protected:
    void closeEvent(QCloseEvent *event) override;
    void FirstShow() override { FormCreate(); }

private:
    // The constructor's parts, in the order it runs them.
    void buildToolBar(QVBoxLayout *layout);
    void buildPivot();
    void buildFilterPanel();
    QWidget *buildDrillDown();
    void buildPages(QVBoxLayout *layout, QWidget *pivotHost);
    bool isCostField(const QString &field) const;
    void connectButtons();
    bool closed_ = false;
};

// The open purchase orders picked for an accounts purchase invoice: the chosen order's head values, "~"
// and its totals per purchase account, with its POKEY; empty when cancelled or when no order is open.
QString SelectOpenPurchaseOrder(qint32 &poKey);

// The dispatcher's registration of the pivots, the sales data analysis and the dashboard.
void RegisterInventoryAnalysisScreens();
