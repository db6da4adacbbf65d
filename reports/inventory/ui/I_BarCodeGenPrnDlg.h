#pragma once
// TI_BarCodeGenPrnDlgForm (inventory form 308, caption "Barcode Printing"): barcode labels of the products
// chosen by code, category or manufacturer, with the price of a price level, on a label printer: the label
// type's template of printer commands filled for each product and sent as one job per product
// (TIvLabelData, IvPrintLabels). The shipped templates of the four label types are installed on show where
// the folder has none. Main thread only.

#include "reports/inventory/BarcodeLabels.h"
#include "reports/inventory/ui/I_BaseRptDlg.h"

class QCheckBox;
class QSpinBox;
class TIvProductPages;

class TI_BarCodeGenPrnDlgForm : public TI_BaseRptDlgForm {
    Q_OBJECT
public:
    explicit TI_BarCodeGenPrnDlgForm(QWidget *parent = nullptr);
    ~TI_BarCodeGenPrnDlgForm() override;

    // The selection pages: code range (group "cxrgCode"), category, manufacturer.
    TIvProductPages *pages = nullptr;
    QComboBox *cxCbSort = nullptr, *cxLkpCbPriceLevel = nullptr, *cxcbBCodeType = nullptr,
              *cxCbCode = nullptr, *cxCbPrinters = nullptr;
    QSpinBox *cxspedtLabels = nullptr;
    QCheckBox *cxCbSkipZero = nullptr;

    TIvLabelData data;
    QString TemplateFile, CompanyName, BarcodePrinter;
    int LabelsPrinted = -1;  // the count the last Print reported (for tests)

    void FormShow() override;
    void FormClose() override;
    void cxbtnExecuteClick() override;
    TIvLabelCriteria Criteria() const;
    void FillCodes();     // cxCbCode: the codes in use (data "A" .. "E"), the barcode code chosen
    void FillPrinters();  // cxCbPrinters: the installed printers, the user's label printer chosen
};
