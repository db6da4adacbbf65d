/*
 * Builds printable pages from a data grid, a pivot grid or a picture and shows them in a preview
 * window. An entry procedure fills the shared PrintPreviewParams, then opens the form in a tab of
 * ReportPageControl if there is one, otherwise in a modal dialog. The form copies those params
 * while it is constructed, so they must be set first. BuildPreview turns the copy into a print
 * setup and hands the rendered pages to PSPreviewWindow, from which printing and PDF export take
 * them. The designer and page setup change the form's copy, and accepting either builds the pages
 * again.
 */
#include "shell/dxPrintPreview.h"

#include "platform/report/ReportDevices.h"
#include "platform/report/ui/ReportPreview.h"
#include "platform/sys/Workstation.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/PivotGrid.h"
#include "platform/ui/UiTags.h"
#include "shell/ReportDelivery.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LoginDat.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

// One slot shared by all previews: each entry procedure overwrites it, so it describes the latest
// request and not the windows already open.
TPrintPreviewParams PrintPreviewParams;

namespace {

// Gives an empty name when the login module is absent, its company dataset is closed or the field
// is missing, so a preview can still be built without an open company.
QString openCompanyName() {
    if (!LoginDataMod || !LoginDataMod->cdsCompany.Active())
        return {};
    const Field *f = LoginDataMod->cdsCompany.FindField(QStringLiteral("COMPANY_NAME"));
    return f ? f->AsString().trimmed() : QString();
}

void setParams(DataGrid *grid, PivotGrid *pivot, const QString &caption, const QString &title,
               const QString &footer, bool portrait, bool autoWidth) {
    ActiveMenuCaption = caption;
    // Start from a fresh struct: a picture or column list left from the preceding preview would
    // otherwise carry over, and a leftover image would win over the grid in BuildPreview.
    PrintPreviewParams = TPrintPreviewParams();
    PrintPreviewParams.grid = grid;
    PrintPreviewParams.pivotGrid = pivot;
    PrintPreviewParams.pivot = pivot != nullptr;
    PrintPreviewParams.saveName = PreviewSaveName(caption);
    PrintPreviewParams.title = title;
    PrintPreviewParams.footer = footer;
    PrintPreviewParams.portrait = portrait;
    PrintPreviewParams.autoWidth = autoWidth;
}

// The preview in a tab of the main window's page control; an open tab of the caption comes to the front.
void openPreviewTab(const QString &caption) {
    // The tab must match by text and also hold a preview form, so another kind of screen with the
    // same caption is not mistaken for one. Both sides go through literalAmpersands because the
    // tab text was stored in that form. A tab found here is just raised: its form keeps the params
    // it copied when created, and the ones just set are not read.
    for (int i = 0; i < ReportPageControl->count(); ++i)
        if (ReportPageControl->tabText(i) == literalAmpersands(caption) &&
            ReportPageControl->widget(i)->findChild<TdxPrintPreviewForm *>()) {
            ReportPageControl->setCurrentIndex(i);
            return;
        }
    // Created without a parent; addTab below gives it to the page control.
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new TdxPrintPreviewForm(tab);
    layout->addWidget(form);
    // The index is looked up at closing time since tabs may have been added, moved or removed
    // meanwhile, and the page control itself may be gone. removeTab does not delete the page,
    // hence the deleteLater; it is deferred because the signal comes from a form inside this tab,
    // which must not be destroyed while its own handler is still running.
    QObject::connect(form, &TdxPrintPreviewForm::closeRequested, tab, [tab] {
        if (ReportPageControl) {
            const int index = ReportPageControl->indexOf(tab);
            if (index >= 0)
                ReportPageControl->removeTab(index);
        }
        tab->deleteLater();
    });
    const int index = ReportPageControl->addTab(tab, literalAmpersands(caption));
    ReportPageControl->setCurrentIndex(index);
}

// The dialog lives on the stack and owns the form, so both are gone when ExecModal returns; the
// grid therefore has to last just as long as this call.
void openPreviewModal() {
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("TdxPrintPreviewModal"));
    dialog.setWindowTitle(QStringLiteral("Print Preview"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *form = new TdxPrintPreviewForm(&dialog);
    layout->addWidget(form);
    QObject::connect(form, &TdxPrintPreviewForm::closeRequested, &dialog, &QDialog::accept);
    dialog.setWindowState(Qt::WindowMaximized);
    ExecModal(dialog);
}

}  // namespace

// The match is case-sensitive and blanks inside the name stay: "Stock List Preview" gives "Stock
// List", while "Stock Preview List" gives "Stock  List" with two blanks.
QString PreviewSaveName(const QString &caption) {
    QString name = caption;
    name.remove(QStringLiteral("Preview"));
    return name.trimmed();
}

// Resolves the field names to model columns once, then reads captions, widths, alignments and cell
// texts through the model, so the print carries the display texts and not raw values.
TablePrintSetup GridPrintSpec(const DataGrid &grid, const QString &companyName, const QString &title,
                              bool portrait, bool autoWidth, const QStringList &chosen) {
    TablePrintSetup setup;
    setup.documentName = title;
    setup.companyName = companyName;
    setup.title = title;
    setup.portrait = portrait;
    setup.autoWidth = autoWidth;
    const DataGridModel &model = *grid.model();
    const QStringList fields = chosen.isEmpty() ? grid.visibleFieldsInOrder() : chosen;
    QList<int> columns;
    for (const QString &field : fields) {
        const int column = model.columnOfField(field);
        // A field the model does not know is left out of the printed columns instead of failing
        // the print.
        if (column < 0)
            continue;
        columns << column;
        TablePrintColumn c;
        c.caption = model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        // A column hidden in the view reports width 0, yet it can be chosen in the designer; it
        // then gets 100 so that it does not vanish from the page.
        const int width = grid.view()->columnWidth(column);
        c.width = width > 0 ? width : 100;
        // The alignment of the first row stands for the whole column; without one the column
        // prints left-aligned.
        const QVariant align = model.data(model.index(0, column), Qt::TextAlignmentRole);
        c.alignment = align.isValid() ? Qt::Alignment(align.toInt()) : Qt::AlignLeft;
        setup.columns << c;
    }
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        // A group row becomes a row of a single cell, whereas a data row gets one cell per
        // resolved column: with three columns printed, 1 cell against 3.
        if (model.isGroupRow(row)) {
            // A group row holds its text in the model's first column, shown or not.
            cells << model.data(model.index(row, 0), Qt::DisplayRole).toString();
        } else {
            for (int column : columns)
                cells << model.data(model.index(row, column), Qt::DisplayRole).toString();
        }
        setup.rows << cells;
    }
    if (grid.footerVisible()) {
        for (const QString &field : fields) setup.summary << grid.footerText(field);
    }
    return setup;
}

// Copies the pivot's matrix cell by cell, spans included, and derives the styling from each cell's
// kind. The view's column c supplies the width of matrix column c, so both must count columns
// alike.
MatrixPrintSetup PivotPrintSpec(const PivotGrid &pivot, const QString &companyName, const QString &title,
                                bool portrait, bool autoWidth) {
    MatrixPrintSetup setup;
    setup.documentName = title;
    setup.companyName = companyName;
    setup.title = title;
    setup.portrait = portrait;
    setup.fitWidth = autoWidth;
    // Left off here because the decision needs the finished setup, widths and rows included;
    // RenderPivotPrint makes it.
    setup.shrinkWide = false;
    const PivotMatrix m = pivot.matrix();
    setup.headerRows = m.headerRows;
    setup.headerColumns = m.headerColumns;
    for (int r = 0; r < m.rowCount(); ++r) {
        QList<MatrixPrintCell> row;
        for (int c = 0; c < m.columnCount(); ++c) {
            const PivotCell &cell = m.at(r, c);
            MatrixPrintCell out;
            out.text = cell.text;
            out.rowSpan = cell.rowSpan;
            out.columnSpan = cell.columnSpan;
            // Headers and captions are bold, and so are values that are totals. A total value is
            // thus bold and right-aligned but not shaded, while a row header is bold, shaded and
            // left-aligned.
            out.bold = cell.kind != PivotCell::Value || cell.total;
            out.shaded = cell.kind == PivotCell::ColumnHeader || cell.kind == PivotCell::RowHeader ||
                         cell.kind == PivotCell::Caption;
            out.alignment = cell.kind == PivotCell::Value ? Qt::AlignRight : Qt::AlignLeft;
            row << out;
        }
        setup.rows << row;
    }
    for (int c = 0; c < m.columnCount(); ++c) {
        const int width = pivot.view()->columnWidth(c);
        setup.columnWidths << (width > 0 ? width : 100);
    }
    return setup;
}

// Takes the setup by value, so the flag can be changed without touching the caller's copy. The
// flag is cleared first, so that the measurements are made on the unshrunk layout whatever the
// caller passed.
RenderedReport RenderPivotPrint(MatrixPrintSetup setup) {
    setup.shrinkWide = false;
    // A pivot whose rows fit one page keeps its widths even when wider than the page.
    if (!setup.fitWidth && matrixNaturalWidth(setup) > matrixPrintableWidth(setup) &&
        matrixRowPages(setup) >= 2)
        setup.shrinkWide = true;
    return renderMatrix(setup);
}

// Params is copied from the global in the initializer list, before the body runs, so the entry
// procedure must have filled PrintPreviewParams by then. Later changes to the global do not reach
// this window.
TdxPrintPreviewForm::TdxPrintPreviewForm(QWidget *parent) : TScreenBase(parent), Params(PrintPreviewParams) {
    setObjectName(QStringLiteral("TdxPrintPreviewForm"));
    setWindowTitle(QStringLiteral("Print Preview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnPrint = new QPushButton(QStringLiteral("&Print"), this);
    btnPageSetup = new QPushButton(QStringLiteral("Page Setup"), this);
    btnDesigner = new QPushButton(QStringLiteral("Designer"), this);
    btnPdf = new QPushButton(QStringLiteral("PDF"), this);
    btnExcel = new QPushButton(QStringLiteral("Excel"), this);
    for (QPushButton *b : {btnClose, btnPrint, btnPageSetup, btnDesigner, btnPdf, btnExcel})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    PSPreviewWindow = new ReportPreview(this);
    layout->addWidget(PSPreviewWindow, 1);
    connect(btnClose, &QPushButton::clicked, this, [this] { emit closeRequested(); });
    connect(PSPreviewWindow, &ReportPreview::closeRequested, this, [this] { emit closeRequested(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnPageSetup, &QPushButton::clicked, this, [this] { btnPageSetupClick(); });
    connect(btnDesigner, &QPushButton::clicked, this, [this] { btnDesignerClick(); });
    connect(btnPdf, &QPushButton::clicked, this, [this] { btnPdfClick(); });
    connect(btnExcel, &QPushButton::clicked, this, [this] { btnExcelClick(); });
    // The spreadsheet export works on a data grid, so a pivot preview does not offer it.
    btnExcel->setVisible(!Params.pivot);
    // Comes last because it needs PSPreviewWindow to exist.
    BuildPreview();
}

// Picks the source in a fixed order: picture, pivot grid, data grid. The grids are read anew at
// each call, so a rebuild also picks up what has changed in them since. The form does not own
// them; they must still exist whenever this runs.
void TdxPrintPreviewForm::BuildPreview() {
    if (!Params.image.isNull()) {
        PSPreviewWindow->setRendered(
            renderImage(Params.image, openCompanyName(), Params.title, Params.saveName, Params.portrait));
        return;
    }
    if (Params.pivot && Params.pivotGrid) {
        MatrixPrintSetup setup = PivotPrintSpec(*Params.pivotGrid, openCompanyName(), Params.title,
                                                Params.portrait, Params.autoWidth);
        // The spec named the document after the title; the preview uses the save name instead,
        // which is the caption without "Preview".
        setup.documentName = Params.saveName;
        setup.lastPageFooter = Params.footer;
        PSPreviewWindow->setRendered(RenderPivotPrint(setup));
        return;
    }
    if (!Params.grid) {
        // With no source at all, an empty report replaces whatever pages were shown.
        PSPreviewWindow->setRendered(RenderedReport());
        return;
    }
    TablePrintSetup setup = GridPrintSpec(*Params.grid, openCompanyName(), Params.title, Params.portrait,
                                          Params.autoWidth, Params.columns);
    setup.documentName = Params.saveName;
    setup.lastPageFooter = Params.footer;
    PSPreviewWindow->setRendered(renderTable(setup));
}

// Prints the pages the preview holds, without rebuilding them, so the paper matches the screen
// even if the grid has changed since.
void TdxPrintPreviewForm::btnPrintClick() {
    OutputRenderedReport(PSPreviewWindow->rendered(),
                         {.form = TReportOutput::Form::Printout, .device = ReportDevice::Printer}, this,
                         PSPreviewWindow->currentPage());
}

// The dialog edits this form's Params and not the global, so the choices last as long as this
// window and the next preview starts from its caller's values.
void TdxPrintPreviewForm::btnDesignerClick() {
    if (DesignGridPrint(Params, this))
        BuildPreview();
}

void TdxPrintPreviewForm::btnPageSetupClick() {
    if (PageSetupGridPrint(Params, this))
        BuildPreview();
}

void TdxPrintPreviewForm::btnPdfClick() {
    QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("PDF"), Params.saveName + QStringLiteral(".pdf"),
                                     QStringLiteral("PDF File (*.pdf)"));
    if (path.isEmpty())
        return;
    // The extension is tested without regard to case: "list.PDF" stays as it is, "list" becomes
    // "list.pdf".
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    ExportPdf(path);
}

void TdxPrintPreviewForm::ExportPdf(const QString &path) {
    OutputRenderedReport(PSPreviewWindow->rendered(),
                         {.form = TReportOutput::Form::Direct, .device = ReportDevice::Pdf, .file = path},
                         this);
}

void TdxPrintPreviewForm::btnExcelClick() {
    if (!Params.grid)
        return;
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Excel"), Params.saveName,
                                                QStringLiteral("Excel File (xlsx)(*.xlsx)"));
    if (path.isEmpty())
        return;
    // Only xlsx can be written here; an .xls name gets the xlsx format and extension.
    if (path.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        path += QLatin1Char('x');
    else if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    // The grid writes the file itself and is given just the path: the title, footer and columns
    // chosen in the designer play no part in it.
    Params.grid->exportToXlsx(path);
    // The file is opened in its associated program, except while WebRemoting is active or when no
    // file is there.
    if (QFileInfo::exists(path) && !WebRemoting::isActive())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void PreviewGrid(DataGrid *grid, const QString &caption, const QString &title, bool portrait,
                 bool autoWidth) {
    setParams(grid, nullptr, caption, title, QString(), portrait, autoWidth);
    if (ReportPageControl)
        openPreviewTab(caption);
    else
        openPreviewModal();
}

// Opens the modal window even when the main window has a page control, unlike PreviewGrid.
void PreviewGridModal(DataGrid *grid, const QString &caption, const QString &title, bool portrait,
                      bool autoWidth) {
    setParams(grid, nullptr, caption, title, QString(), portrait, autoWidth);
    openPreviewModal();
}

void PreviewImage(const QImage &image, const QString &caption, const QString &title, bool portrait) {
    setParams(nullptr, nullptr, caption, title, QString(), portrait, false);
    // Must follow setParams, which resets the whole struct and would wipe the picture.
    PrintPreviewParams.image = image;
    if (ReportPageControl)
        openPreviewTab(caption);
    else
        openPreviewModal();
}

void PreviewPivotGrid(PivotGrid *pivotGrid, const QString &caption, const QString &title, bool portrait,
                      bool autoWidth) {
    PreviewPivotGridWithFooter(pivotGrid, caption, title, QString(), portrait, autoWidth);
}

void PreviewPivotGridWithFooter(PivotGrid *pivotGrid, const QString &caption, const QString &title,
                                const QString &footer, bool portrait, bool autoWidth) {
    setParams(nullptr, pivotGrid, caption, title, footer, portrait, autoWidth);
    if (ReportPageControl)
        openPreviewTab(caption);
    else
        openPreviewModal();
}

// ---- the print designer

TGridPrintDesigner::TGridPrintDesigner(TPrintPreviewParams &params, QWidget *parent)
    : TScreenBase(parent), params_(params) {
    // The controls start from the current params. params_ is a reference to the caller's object,
    // so that object must outlive this widget; it is not written until Apply.
    setObjectName(QStringLiteral("TGridPrintDesigner"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtTitle = new QLineEdit(params.title, this);
    edtTitle->setObjectName(QStringLiteral("edtTitle"));
    edtFooter = new QLineEdit(params.footer, this);
    edtFooter->setObjectName(QStringLiteral("edtFooter"));
    form->addRow(QStringLiteral("Title"), edtTitle);
    form->addRow(QStringLiteral("Footer on the last page"), edtFooter);
    auto *orientation = new QHBoxLayout;
    rbPortrait = new QRadioButton(QStringLiteral("Portrait"), this);
    rbLandscape = new QRadioButton(QStringLiteral("Landscape"), this);
    (params.portrait ? rbPortrait : rbLandscape)->setChecked(true);
    orientation->addWidget(rbPortrait);
    orientation->addWidget(rbLandscape);
    orientation->addStretch();
    form->addRow(QStringLiteral("Orientation"), orientation);
    chkAutoWidth = new QCheckBox(QStringLiteral("Fit the columns to the page width"), this);
    chkAutoWidth->setChecked(params.autoWidth);
    form->addRow(QString(), chkAutoWidth);
    layout->addLayout(form);
    // Data grids: which columns print, in which order.
    if (params.grid && !params.pivot) {
        layout->addWidget(new QLabel(QStringLiteral("Columns"), this));
        auto *row = new QHBoxLayout;
        lstColumns = new QListWidget(this);
        lstColumns->setObjectName(QStringLiteral("lstColumns"));
        // The fields now printed come first, in print order and ticked, followed by the grid's
        // remaining columns unticked. With columns A, B, C and a print list of C, A the list reads
        // C, A, B with B unticked.
        const QStringList shown =
            params.columns.isEmpty() ? params.grid->visibleFieldsInOrder() : params.columns;
        QStringList all = shown;
        for (int i = 0; i < params.grid->columnCount(); ++i)
            if (!all.contains(params.grid->column(i).fieldName))
                all << params.grid->column(i).fieldName;
        for (const QString &field : all) {
            const GridColumn *c = params.grid->columnByField(field);
            auto *item = new QListWidgetItem(c && !c->caption.isEmpty() ? c->caption : field, lstColumns);
            // The visible text is a caption, so the field name travels with the item for Apply to
            // read back.
            item->setData(Qt::UserRole, field);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(shown.contains(field) ? Qt::Checked : Qt::Unchecked);
        }
        row->addWidget(lstColumns, 1);
        auto *moves = new QVBoxLayout;
        btnUp = new QPushButton(QStringLiteral("Up"), this);
        btnDown = new QPushButton(QStringLiteral("Down"), this);
        moves->addWidget(btnUp);
        moves->addWidget(btnDown);
        moves->addStretch();
        row->addLayout(moves);
        layout->addLayout(row);
        // Moves the same item object, so its tick and field name go along. The target index holds
        // after the removal too: moving B down in A, B, C, D leaves A, C, D, and inserting at 2
        // gives A, C, B, D. No selection (row -1) or a move past either end does nothing.
        auto move = [this](int by) {
            const int at = lstColumns->currentRow();
            if (at < 0 || at + by < 0 || at + by >= lstColumns->count())
                return;
            QListWidgetItem *item = lstColumns->takeItem(at);
            lstColumns->insertItem(at + by, item);
            // Keeps the moved item selected, so repeated clicks carry it further.
            lstColumns->setCurrentRow(at + by);
        };
        connect(btnUp, &QPushButton::clicked, this, [move] { move(-1); });
        connect(btnDown, &QPushButton::clicked, this, [move] { move(1); });
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // Apply runs before the signal, because finished(true) ends the dialog and the caller then
    // rebuilds from the params.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        Apply();
        emit finished(true);
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { emit finished(false); });
}

void TGridPrintDesigner::Apply() {
    params_.title = edtTitle->text();
    params_.footer = edtFooter->text();
    params_.portrait = rbPortrait->isChecked();
    params_.autoWidth = chkAutoWidth->isChecked();
    // The list exists just for data grids; otherwise the columns stay untouched. After OK the
    // print follows this explicit list and no longer the grid's visible columns. With nothing
    // ticked it is empty, which GridPrintSpec reads as the columns the grid shows.
    if (lstColumns) {
        params_.columns.clear();
        for (int i = 0; i < lstColumns->count(); ++i)
            if (lstColumns->item(i)->checkState() == Qt::Checked)
                params_.columns << lstColumns->item(i)->data(Qt::UserRole).toString();
    }
}

// Closing the dialog by its frame or Esc counts as rejection, like Cancel, and leaves params as
// they were.
bool DesignGridPrint(TPrintPreviewParams &params, QWidget *parent) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("GridPrintDesigner"));
    dialog.setWindowTitle(QStringLiteral("Print Designer"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *designer = new TGridPrintDesigner(params, &dialog);
    layout->addWidget(designer);
    QObject::connect(designer, &TGridPrintDesigner::finished, &dialog,
                     [&dialog](bool accepted) { accepted ? dialog.accept() : dialog.reject(); });
    return ExecModal(dialog) == QDialog::Accepted;
}

// The printer object just carries the orientation into the dialog and back; nothing is printed on
// it. Orientation is the one setting read back, so other choices made in the dialog do not reach
// the params.
bool PageSetupGridPrint(TPrintPreviewParams &params, QWidget *parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(params.portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    QPageSetupDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("GridPageSetup"));
    if (ExecModal(dialog) != QDialog::Accepted)
        return false;
    params.portrait = printer.pageLayout().orientation() == QPageLayout::Portrait;
    return true;
}
