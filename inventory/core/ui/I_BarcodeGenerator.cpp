/*
 * Lists the products in a searchable grid with tick boxes and prints labels or a price list for
 * the ticked ones. FormShow opens the data and FormClose closes it. In between, each print handler
 * passes the ticked row numbers to data, stops if nothing was collected, loads the layout and
 * sends the report out. The reports read their rows through pipelines bound once in the
 * constructor, so the collecting has to come before OutputReport.
 */
#include "I_BarcodeGenerator.h"

#include "platform/ui/DataGrid.h"
#include "shell/ReportDelivery.h"
#include "shell/core/GlobalVars.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The pipelines are built on datasets inside data, so data must stay declared before them in the
// class: members are constructed in declaration order and destroyed in reverse.
TI_BarcodeGeneratorForm::TI_BarcodeGeneratorForm(QWidget *parent)
    : TScreenForm(parent),
      plLabels(QStringLiteral("plLabels"), data.cdsLabels),
      plList(QStringLiteral("plList"), data.cdsList) {
    setObjectName(QStringLiteral("TI_BarcodeGeneratorForm"));
    setWindowTitle(QStringLiteral("Barcode Generator"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("BARCODE GENERATOR"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont font = title->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 4);
    title->setFont(font);
    layout->addWidget(title);
    cxgrdProducts = new DataGrid(this);
    cxgrdProducts->setObjectName(QStringLiteral("cxgrdProducts"));
    cxgrdProducts->setDataSource(&data.ProductList.ds);
    const std::pair<const char *, const char *> columns[] = {{"PRODCODE1", "Code"},  {"PRODDESC", "Name"},
                                                             {"UNITDESC", "Unit"},   {"CATDESC", "Category"},
                                                             {"LPKGSTOCK", "Stock"}, {"PRICE", "Price"}};
    // The column is finished through its reference before the next one is added. Stock and price
    // get three decimals, so 2.5 reads 2.500.
    for (const auto &[field, caption] : columns) {
        GridColumn &c = cxgrdProducts->addColumn(QLatin1String(field), QLatin1String(caption));
        c.readOnly = true;
        if (QLatin1String(field) == QLatin1String("PRICE") ||
            QLatin1String(field) == QLatin1String("LPKGSTOCK"))
            c.displayFormat = QStringLiteral("0.000");
    }
    // The columns were changed after addColumn returned them, so the grid is told once, when all
    // are set.
    cxgrdProducts->columnsChanged();
    cxgrdProducts->setEditable(false);
    cxgrdProducts->setKeyFieldName(QStringLiteral("PRODKEY"));
    cxgrdProducts->setSelectionColumn(true);
    cxgrdProducts->setFindPanelVisible(true);
    cxgrdProducts->setFindFiltering(true);
    layout->addWidget(cxgrdProducts, 1);
    auto *bar = new QHBoxLayout;
    btnPrintBarcode = new QPushButton(QStringLiteral("Print Barcode"), this);
    btnPrintBarcode->setObjectName(QStringLiteral("btnPrintBarcode"));
    btnPrintList = new QPushButton(QStringLiteral("Print List"), this);
    btnPrintList->setObjectName(QStringLiteral("btnPrintList"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    bar->addStretch();
    for (QPushButton *b : {btnPrintBarcode, btnPrintList, btnClose}) bar->addWidget(b);
    layout->addLayout(bar);
    connect(btnPrintBarcode, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnPrintBarcodeClick(); }); });
    connect(btnPrintList, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnPrintListClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    rptBarcode.bindPipeline(&plLabels);
    rptStockPriceList.bindPipeline(&plList);
}

TI_BarcodeGeneratorForm::~TI_BarcodeGeneratorForm() = default;

void TI_BarcodeGeneratorForm::FormShow() {
    data.Open();
}

void TI_BarcodeGeneratorForm::FormClose() {
    data.Close();
    TScreenForm::FormClose();
}

// Row numbers run from 1 to RecordCount, in ascending order: ticks on the second and fifth rows
// give {2, 5}, no ticks an empty list.
QList<int> TI_BarcodeGeneratorForm::tickedRows() const {
    QList<int> rows;
    DataSet &ds = data.cdsProducts;
    for (int r = 1; r <= ds.RecordCount(); ++r)
        if (cxgrdProducts->rowChecked(r))
            rows << r;
    return rows;
}

// An existing template file wins, so a layout changed by the user is kept. If the file is deleted,
// the next print writes the built-in one again.
void TI_BarcodeGeneratorForm::useTemplate(Report &report, const QString &fileName, const QString &builtIn) {
    const QString path = QDir(IVReportsFolder).filePath(fileName);
    if (QFileInfo::exists(path)) {
        report.load(path);
        return;
    }
    report.load(builtIn);
    // The templates folder may not exist yet, and save needs it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    report.save(path);
}

void TI_BarcodeGeneratorForm::btnPrintBarcodeClick() {
    if (!data.cdsProducts.Active() || data.cdsProducts.IsEmpty())
        return;
    // Returning here, before useTemplate, means that a print with nothing collected writes no
    // template file.
    if (data.CollectLabels(tickedRows()) == 0)
        return;
    useTemplate(rptBarcode, QStringLiteral("Barcode.rtm"), QStringLiteral(":/inventory/layouts/Barcode.rtm"));
    rptBarcode.textFileName = QStringLiteral("Barcode.pdf");
    OutputReport(&rptBarcode, {.form = TReportOutput::Form::Printout});
}

void TI_BarcodeGeneratorForm::btnPrintListClick() {
    if (!data.cdsProducts.Active() || data.cdsProducts.IsEmpty())
        return;
    if (data.CollectList(tickedRows()) == 0)
        return;
    // The layout is loaded again at each print, so a changed template takes effect without
    // reopening the form.
    useTemplate(rptStockPriceList, QStringLiteral("StockPriceList.rtm"),
                QStringLiteral(":/inventory/layouts/StockPriceList.rtm"));
    rptStockPriceList.textFileName = QStringLiteral("StockPriceList.pdf");
    OutputReport(&rptStockPriceList, {.form = TReportOutput::Form::Printout});
}
