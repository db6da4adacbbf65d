#pragma once
// TI_PriceListPrnDlgForm (inventory form 305, caption "Price List"): the selling prices of one price level
// for products chosen code wise, category wise, manufacturer wise, by category and manufacturer or by
// vendor, as a detailed list (stock and cost optional), a two-column list or a list with a QR code per
// product. The rows come from TPriceListData; the form builds the criteria and the layout's labels and
// outputs. Cost needs the right to view inventory form 525. Main thread only.

#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "reports/inventory/IvProductCodes.h"
#include "reports/inventory/PriceListData.h"
#include "reports/inventory/ui/I_BaseRptDlg.h"

class QCheckBox;
class TIvProductPages;

class TI_PriceListPrnDlgForm : public TI_BaseRptDlgForm {
    Q_OBJECT
public:
    explicit TI_PriceListPrnDlgForm(QWidget *parent = nullptr);
    ~TI_PriceListPrnDlgForm() override;

    // The selection pages: code range, category, manufacturer, category and manufacturer, vendor.
    TIvProductPages *pages = nullptr;
    QButtonGroup *cxRgRptType = nullptr;
    QComboBox *cxLkpCbPriceLevel = nullptr, *cxCbSort = nullptr;
    QCheckBox *cxChkShowStk = nullptr, *cxChkShowCost = nullptr, *cxCbIgnoreZero = nullptr;

    TPriceListData data;
    DataSetPipeline plPriceList;
    Report PriceListDetReport, PriceListReport, rptQrPriceList;
    Report *lastReport = nullptr;  // the report the last Print output (for tests)

    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    void cxbtnExecuteClick() override;
    void cxRgRptTypeClick();

    TPriceListCriteria Criteria() const;

private:
    QStringList sortFields_;
    QList<TIvProductCode> codes_;
};
