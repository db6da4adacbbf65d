#pragma once
// The analysis pivots (accounts forms 601 to 607): a set of ledger rows for a date range loaded into a
// pivot grid the user arranges, expands, exports and prints; a second tab shows the rows as a bar chart.
// TAnalysisPivotForm is the frame they share; each member names its caption, its fields, its chart and
// how its rows are built (reports/finance/rules/AnalysisData.h), and where its pivot layout is kept. The
// sales data and the profit and loss analyses add a lower pane with the rows behind the pivot's focused
// cell, whose voucher they open. Main thread only.

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "reports/finance/AcBaseRptDlg.h"
#include "reports/finance/rules/AnalysisData.h"
#include "reports/finance/rules/FinStatements.h"
#include "shell/dxPrintPreview.h"

class DataChart;
class DataGrid;
class PivotGrid;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;

class TAnalysisPivotForm : public TAcBaseRptDlgForm {
    Q_OBJECT
public:
    struct Setup {
        QString caption = {}, pageTitle = {};
        QString runCaption = QStringLiteral("Generate");
        bool openAfterExport = true;
        bool drillDown = false;  // the lower pane with the rows of a cell
        bool designer = false;   // "Designer" and "Page Setup" of the pivot's print
        bool graphTab = true;    // the "Graph" tab beside the pivot
        bool printChart = true;  // "&Print" on the "Graph" tab previews the chart (else always the pivot)
        bool expandAfterRun = false;  // every group opened after each run, the button reading "Collapse"
        // Where the pivot layout is kept (restored on show, saved on close): a key below Software\Molvo
        // of the per-user settings, or a settings file in the user's documents folder (with the chart's).
        QString layoutKey = {}, layoutFile = {};
    };
    TAnalysisPivotForm(const Setup &setup, QWidget *parent = nullptr);
    ~TAnalysisPivotForm() override;

    QPushButton *cxBtnExpand = nullptr, *cxBtnExport = nullptr, *cxBtnPrint = nullptr,
                *cxBtnDesigner = nullptr, *cxBtnPageSetup = nullptr;
    QTabWidget *cxPages = nullptr;
    PivotGrid *cxDBPivotGrid = nullptr;
    DataChart *cxChart = nullptr;
    // Drill-down members: the lower pane's levels "Chart", "Drill Down" and "Summary", and what feeds the
    // chart (0 the visible cells, 1 the selected cells).
    QCheckBox *cbChartDrill = nullptr;
    QTabWidget *cxGrid = nullptr;
    DataChart *cxChartLevel = nullptr;
    DataGrid *cxGridDrillDown = nullptr, *cxGridSummary = nullptr;
    QGroupBox *gbSourceData = nullptr;
    QButtonGroup *rgSourceData = nullptr;
    DataSet Rows{QStringLiteral("cdsRows")}, DrillDown{QStringLiteral("cdsDrillDown")},
        Summary{QStringLiteral("cdsSummary")};
    DataSource dsRows, dsDrillDown, dsSummary;

    void FormShow() override;
    void FormClose() override;
    void cxbtnExecuteClick() override;
    void cxBtnExpandClick();
    // Writes the pivot, every group open, in the format of the chosen filter under the chosen name.
    void ExportPivot(const QString &path, const QString &filter);
    void cxBtnExportClick();
    void cxBtnPrintClick();
    void cxBtnDesignerClick();
    void cxBtnPageSetupClick();
    // The rows behind a cell of the pivot into the drill-down list (all their fields).
    void ShowDrillDown(int row, int column);
    // The chart and the summary list of the lower pane from the pivot's cells.
    void RefreshLowerPane();
    // The voucher of the focused drill-down row in its entry screen; a voucher of another year is refused
    // with a warning. False when nothing opened.
    bool OpenFocusedVoucher();
    // The pivot's print: title, footer, orientation and width as the designer and page setup left them.
    TPrintPreviewParams PrintParams;

protected:
    virtual void LoadRows() = 0;          // the member's rows into Rows
    QGridLayout *ChoiceLayout = nullptr;  // row 1 of the page: the member's own choices
    Setup setup_;
};

class TAccountsAnalysisPivotForm : public TAnalysisPivotForm {
    Q_OBJECT
public:
    explicit TAccountsAnalysisPivotForm(QWidget *parent = nullptr);
    QButtonGroup *cxRGLevel = nullptr;  // 0 level 1, 1 level 2, 2 level 3
    QComboBox *cxLkpGroup = nullptr;
    void FormShow() override;
    void cxbtnExecuteClick() override;
    void LevelChanged();

protected:
    void LoadRows() override;

private:
    QList<AnalysisGroup> groups_;
};

class TDeptAnalysisPivotForm : public TAnalysisPivotForm {
    Q_OBJECT
public:
    explicit TDeptAnalysisPivotForm(QWidget *parent = nullptr);

protected:
    void LoadRows() override;
};

class TSalesmanAnalysisPivotForm : public TAnalysisPivotForm {
    Q_OBJECT
public:
    explicit TSalesmanAnalysisPivotForm(QWidget *parent = nullptr);

protected:
    void LoadRows() override;
};

class TJobAnalysisPivotForm : public TAnalysisPivotForm {
    Q_OBJECT
public:
    explicit TJobAnalysisPivotForm(QWidget *parent = nullptr);
    QButtonGroup *rgSide = nullptr;  // 0 credits, 1 debits, 2 both

protected:
    void LoadRows() override;
};

class TJobCostAnalysisForm : public TAnalysisPivotForm {
    Q_OBJECT
public:
    explicit TJobCostAnalysisForm(QWidget *parent = nullptr);
    void FormShow() override;

protected:
    void LoadRows() override;
};

class TSalesDataAnalysisForm : public TAnalysisPivotForm {
    Q_OBJECT
public:
    explicit TSalesDataAnalysisForm(QWidget *parent = nullptr);

protected:
    void LoadRows() override;
};

class TProfitLossAnalysisForm : public TAnalysisPivotForm {
    Q_OBJECT
public:
    explicit TProfitLossAnalysisForm(QWidget *parent = nullptr);
    QComboBox *cxLkpSchedule = nullptr;
    void FormShow() override;

protected:
    void LoadRows() override;

private:
    QList<ScheduleRow> schedules_;
};
