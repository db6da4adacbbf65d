#pragma once
// Print preview of a data grid or a pivot grid without a template: what the grid shows (a data grid's
// shown columns and rows with groups expanded, filters and sorting as shown; a pivot grid's rows, columns
// and totals as they stand), the open company's name in the page header, the caller's title, landscape
// unless asked otherwise, optionally fitted to the page width, "Page x of y" in the footer or the caller's
// footer text on the last page. A pivot is narrowed to the page width only when it is wider than the page
// and its rows take two pages or more; otherwise its further columns go on to pages to the right. The
// window offers printing, page setup, the print designer (title, footer, orientation, width and, for data
// grids, the columns), PDF and, for data grids, spreadsheet export. Main thread only.

#include "platform/report/TablePrint.h"
#include "shell/ScreenBase.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

class DataGrid;
class PivotGrid;
class QPushButton;
class ReportPreview;

// The preview parameters an entry procedure sets and the window reads when it is created.
struct TPrintPreviewParams {
    DataGrid *grid = nullptr;
    PivotGrid *pivotGrid = nullptr;
    bool pivot = false;
    QString saveName;
    QString title;
    QString footer;
    bool portrait = false;
    bool autoWidth = false;
    QStringList columns;  // data grids: the fields printed, in order; empty = the grid's shown columns
    QImage image;         // a picture (a chart) printed under the title on one page
};
extern TPrintPreviewParams PrintPreviewParams;

// The caption with every "Preview" removed and the blanks at both ends trimmed.
QString PreviewSaveName(const QString &caption);
// The table the grid shows, ready to print (fields: the columns printed; empty = those the grid shows).
TablePrintSetup GridPrintSpec(const DataGrid &grid, const QString &companyName, const QString &title,
                              bool portrait, bool autoWidth, const QStringList &fields = {});
// The matrix the pivot grid shows, ready to print, and its pages by the pivot rule above.
MatrixPrintSetup PivotPrintSpec(const PivotGrid &pivot, const QString &companyName, const QString &title,
                                bool portrait, bool autoWidth);
RenderedReport RenderPivotPrint(MatrixPrintSetup setup);

class TdxPrintPreviewForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TdxPrintPreviewForm(QWidget *parent = nullptr);

    ReportPreview *PSPreviewWindow = nullptr;
    QPushButton *btnClose = nullptr, *btnPrint = nullptr, *btnPageSetup = nullptr, *btnDesigner = nullptr,
                *btnPdf = nullptr, *btnExcel = nullptr;

    void btnPrintClick();
    void btnPageSetupClick();
    void btnDesignerClick();
    void btnPdfClick();
    // The pages shown written to path as PDF (what the PDF button does once the file is chosen).
    void ExportPdf(const QString &path);
    void btnExcelClick();
    // Rebuilds the pages from the grid (after a page setup).
    void BuildPreview();

    TPrintPreviewParams Params;  // copied when the window is created

signals:
    void closeRequested();
};

// The tab procedure puts the window into the main window's page control (ReportPageControl, captioned
// with the caption; an open tab of that caption is brought to the front instead); the modal one shows it
// in a window of its own.
void PreviewGrid(DataGrid *grid, const QString &caption, const QString &title, bool portrait, bool autoWidth);
void PreviewGridModal(DataGrid *grid, const QString &caption, const QString &title, bool portrait,
                      bool autoWidth);
void PreviewPivotGrid(PivotGrid *pivotGrid, const QString &caption, const QString &title, bool portrait,
                      bool autoWidth);
void PreviewPivotGridWithFooter(PivotGrid *pivotGrid, const QString &caption, const QString &title,
                                const QString &footer, bool portrait, bool autoWidth);
// A picture (a chart) under the company's name and the title, fitted to one page.
void PreviewImage(const QImage &image, const QString &caption, const QString &title, bool portrait);

// The print designer of a grid preview: title, footer text, orientation, fitting to the page width and,
// for data grids, the printed columns and their order. True when accepted; params are changed then only.
class TGridPrintDesigner : public TScreenBase {
    Q_OBJECT
public:
    TGridPrintDesigner(TPrintPreviewParams &params, QWidget *parent = nullptr);
    class QLineEdit *edtTitle = nullptr, *edtFooter = nullptr;
    class QRadioButton *rbPortrait = nullptr, *rbLandscape = nullptr;
    class QCheckBox *chkAutoWidth = nullptr;
    class QListWidget *lstColumns = nullptr;
    QPushButton *btnUp = nullptr, *btnDown = nullptr, *btnOk = nullptr, *btnCancel = nullptr;
    void Apply();  // writes the choices into the params

signals:
    void finished(bool accepted);

private:
    TPrintPreviewParams &params_;
};
bool DesignGridPrint(TPrintPreviewParams &params, QWidget *parent);
// The page setup of a grid print (dialog "GridPageSetup"): the orientation chosen goes into the params.
// True when accepted.
bool PageSetupGridPrint(TPrintPreviewParams &params, QWidget *parent);
