#include "shell/dxPrintPreview.h"

#include "platform/report/ReportDevices.h"
#include "platform/report/ReportPreview.h"
#include "platform/sys/Workstation.h"
#include "platform/ui/DataGrid.h"
#include "shell/GlobalVars.h"
#include "shell/LoginDat.h"
#include "shell/ReportOutput.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

TPrintPreviewParams PrintPreviewParams;

namespace {

QString openCompanyName() {
    if (!LoginDataMod || !LoginDataMod->cdsCompany.Active())
        return {};
    const Field *f = LoginDataMod->cdsCompany.FindField(QStringLiteral("COMPANY_NAME"));
    return f ? f->AsString().trimmed() : QString();
}

void setParams(DataGrid *grid, const QString &caption, const QString &title, bool portrait, bool autoWidth) {
    ActiveMenuCaption = caption;
    PrintPreviewParams = TPrintPreviewParams();
    PrintPreviewParams.grid = grid;
    PrintPreviewParams.saveName = PreviewSaveName(caption);
    PrintPreviewParams.title = title;
    PrintPreviewParams.portrait = portrait;
    PrintPreviewParams.autoWidth = autoWidth;
}

}  // namespace

QString PreviewSaveName(const QString &caption) {
    QString name = caption;
    name.remove(QStringLiteral("Preview"));
    return name.trimmed();
}

TablePrintSetup GridPrintSpec(const DataGrid &grid, const QString &companyName, const QString &title, bool portrait,
                             bool autoWidth) {
    TablePrintSetup setup;
    setup.documentName = title;
    setup.companyName = companyName;
    setup.title = title;
    setup.portrait = portrait;
    setup.autoWidth = autoWidth;
    const DataGridModel &model = *grid.model();
    const QStringList fields = grid.visibleFieldsInOrder();
    QList<int> columns;
    for (const QString &field : fields) {
        const int column = model.columnOfField(field);
        if (column < 0)
            continue;
        columns << column;
        TablePrintColumn c;
        c.caption = model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        const int width = grid.view()->columnWidth(column);
        c.width = width > 0 ? width : 100;
        const QVariant align = model.data(model.index(0, column), Qt::TextAlignmentRole);
        c.alignment = align.isValid() ? Qt::Alignment(align.toInt()) : Qt::AlignLeft;
        setup.columns << c;
    }
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        if (model.isGroupRow(row)) {
            cells << model.data(model.index(row, columns.value(0, 0)), Qt::DisplayRole).toString();
        } else {
            for (int column : columns)
                cells << model.data(model.index(row, column), Qt::DisplayRole).toString();
        }
        setup.rows << cells;
    }
    if (grid.footerVisible()) {
        for (const QString &field : fields)
            setup.summary << grid.footerText(field);
    }
    return setup;
}

TdxPrintPreviewForm::TdxPrintPreviewForm(QWidget *parent) : QWidget(parent), Params(PrintPreviewParams) {
    setObjectName(QStringLiteral("TdxPrintPreviewForm"));
    setWindowTitle(QStringLiteral("Print Preview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnPrint = new QPushButton(QStringLiteral("&Print"), this);
    btnPageSetup = new QPushButton(QStringLiteral("Page Setup"), this);
    btnPdf = new QPushButton(QStringLiteral("PDF"), this);
    btnExcel = new QPushButton(QStringLiteral("Excel"), this);
    for (QPushButton *b : {btnClose, btnPrint, btnPageSetup, btnPdf, btnExcel})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    PSPreviewWindow = new ReportPreview(this);
    layout->addWidget(PSPreviewWindow, 1);
    connect(btnClose, &QPushButton::clicked, this, [this] { emit closeRequested(); });
    connect(PSPreviewWindow, &ReportPreview::closeRequested, this, [this] { emit closeRequested(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnPageSetup, &QPushButton::clicked, this, [this] { btnPageSetupClick(); });
    connect(btnPdf, &QPushButton::clicked, this, [this] { btnPdfClick(); });
    connect(btnExcel, &QPushButton::clicked, this, [this] { btnExcelClick(); });
    btnExcel->setVisible(!Params.pivot);
    BuildPreview();
}

void TdxPrintPreviewForm::BuildPreview() {
    if (!Params.grid) {
        PSPreviewWindow->setRendered(RenderedReport());
        return;
    }
    TablePrintSetup setup = GridPrintSpec(*Params.grid, openCompanyName(), Params.title, Params.portrait, Params.autoWidth);
    setup.documentName = Params.saveName;
    setup.lastPageFooter = Params.footer;
    PSPreviewWindow->setRendered(renderTable(setup));
}

void TdxPrintPreviewForm::btnPrintClick() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(Params.saveName);
    if (!WebRemoting::isActive()) {
        QPrintDialog dialog(&printer, this);
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                          QAbstractPrintDialog::PrintCurrentPage | QAbstractPrintDialog::PrintSelection);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    printRenderedReport(PSPreviewWindow->rendered(), printer);
}

void TdxPrintPreviewForm::btnPageSetupClick() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(Params.portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    Params.portrait = printer.pageLayout().orientation() == QPageLayout::Portrait;
    BuildPreview();
}

void TdxPrintPreviewForm::btnPdfClick() {
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("PDF"), Params.saveName + QStringLiteral(".pdf"),
                                                QStringLiteral("PDF File (*.pdf)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    PSPreviewWindow->exportTo(QStringLiteral("PDF"), path);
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
    Params.grid->exportToXlsx(path);
    if (QFileInfo::exists(path) && !WebRemoting::isActive())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void PreviewGrid(DataGrid *grid, const QString &caption, const QString &title, bool portrait, bool autoWidth) {
    setParams(grid, caption, title, portrait, autoWidth);
    if (!ReportPageControl) {
        PreviewGridModal(grid, caption, title, portrait, autoWidth);
        return;
    }
    for (int i = 0; i < ReportPageControl->count(); ++i)
        if (ReportPageControl->tabText(i) == caption && ReportPageControl->widget(i)->findChild<TdxPrintPreviewForm *>()) {
            ReportPageControl->setCurrentIndex(i);
            return;
        }
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new TdxPrintPreviewForm(tab);
    layout->addWidget(form);
    QObject::connect(form, &TdxPrintPreviewForm::closeRequested, tab, [tab] {
        if (ReportPageControl) {
            const int index = ReportPageControl->indexOf(tab);
            if (index >= 0)
                ReportPageControl->removeTab(index);
        }
        tab->deleteLater();
    });
    const int index = ReportPageControl->addTab(tab, caption);
    ReportPageControl->setCurrentIndex(index);
}

void PreviewGridModal(DataGrid *grid, const QString &caption, const QString &title, bool portrait, bool autoWidth) {
    setParams(grid, caption, title, portrait, autoWidth);
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Print Preview"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *form = new TdxPrintPreviewForm(&dialog);
    layout->addWidget(form);
    QObject::connect(form, &TdxPrintPreviewForm::closeRequested, &dialog, &QDialog::accept);
    dialog.showMaximized();
    dialog.exec();
}
