#pragma once
// TI_BarcodeGeneratorForm ("Barcode Generator", inventory form 408): every product listed with a tick box;
// for the ticked products, a sheet of QR-code labels ("Print Barcode") or a stock and price list ("Print
// List"). Each printout's layout is the template file "Barcode.rtm" or "StockPriceList.rtm" of the
// inventory templates folder, written from the built-in layout by the first print. Main thread only.

#include "accounts/core/ui/ScreenForm.h"
#include "inventory/core/IvBarcodeLists.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"

class DataGrid;
class QPushButton;

class TI_BarcodeGeneratorForm : public TScreenForm {
    Q_OBJECT
public:
    explicit TI_BarcodeGeneratorForm(QWidget *parent = nullptr);
    ~TI_BarcodeGeneratorForm() override;

    void FormShow() override;
    void FormClose() override;
    void btnPrintBarcodeClick();
    void btnPrintListClick();

    TIvBarcodeGenData data;
    DataSetPipeline plLabels, plList;
    Report rptBarcode, rptStockPriceList;
    DataGrid *cxgrdProducts = nullptr;
    QPushButton *btnPrintBarcode = nullptr, *btnPrintList = nullptr, *btnClose = nullptr;

private:
    QList<int> tickedRows() const;
    // The report's layout from its template file, or the built-in layout written to that file first.
    void useTemplate(Report &report, const QString &fileName, const QString &builtIn);
};
