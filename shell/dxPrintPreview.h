#pragma once
// Print preview of a data grid without a template: the grid's shown columns and rows (groups expanded,
// filters and sorting as shown), the open company's name in the page header, the caller's title, landscape
// unless asked otherwise, optionally fitted to the page width, "Page x of y" in the footer. The window
// offers printing, page setup (paper orientation), PDF and spreadsheet export. Main thread only.
// (Pivot grids have no printing here: platform/ui has no pivot grid yet.)

#include "platform/report/TablePrint.h"

#include <QString>
#include <QWidget>

class DataGrid;
class QPushButton;
class ReportPreview;

// The preview parameters an entry procedure sets and the window reads when it is created.
struct TPrintPreviewParams {
    DataGrid *grid = nullptr;
    bool pivot = false;
    QString saveName;
    QString title;
    QString footer;
    bool portrait = false;
    bool autoWidth = false;
};
extern TPrintPreviewParams PrintPreviewParams;

// The caption with every "Preview" removed and the blanks at both ends trimmed.
QString PreviewSaveName(const QString &caption);
// The table the grid shows, ready to print.
TablePrintSetup GridPrintSpec(const DataGrid &grid, const QString &companyName, const QString &title, bool portrait,
                             bool autoWidth);

class TdxPrintPreviewForm : public QWidget {
    Q_OBJECT
public:
    explicit TdxPrintPreviewForm(QWidget *parent = nullptr);

    ReportPreview *PSPreviewWindow = nullptr;
    QPushButton *btnClose = nullptr, *btnPrint = nullptr, *btnPageSetup = nullptr, *btnPdf = nullptr,
                *btnExcel = nullptr;

    void btnPrintClick();
    void btnPageSetupClick();
    void btnPdfClick();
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
void PreviewGridModal(DataGrid *grid, const QString &caption, const QString &title, bool portrait, bool autoWidth);
