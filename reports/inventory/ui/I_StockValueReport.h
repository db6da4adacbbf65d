#pragma once
// TI_StockValueReportForm (inventory form 303, caption "Stock Value Report"): the stock on hand at the end
// of an as-on date times the as-at average cost, code wise, category wise, manufacturer wise or for one
// location, each on its own layout. The rows come from TStockValueData; the form builds the criteria,
// the layout's labels and columns, and outputs. Main thread only.

#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "reports/inventory/IvProductCodes.h"
#include "reports/inventory/StockValueData.h"
#include "reports/inventory/ui/I_BaseRptDlg.h"

class DBButtonEdit;
class QCheckBox;
class QLabel;
class TIvCodeRange;

class TI_StockValueReportForm : public TI_BaseRptDlgForm {
    Q_OBJECT
public:
    explicit TI_StockValueReportForm(QWidget *parent = nullptr);
    ~TI_StockValueReportForm() override;

    QDateEdit *cxdeAsOn = nullptr;
    QButtonGroup *cxRgSelection = nullptr, *cxRgCode = nullptr, *cxRgMan = nullptr;
    DBButtonEdit *cxFromCode = nullptr, *cxToCode = nullptr, *cxBtnEdtCat = nullptr;
    QComboBox *cxLkpCbManuf = nullptr, *cxLkpLoc = nullptr, *cxCbSort = nullptr, *cxCbCode = nullptr;
    QCheckBox *cxcbSkipZero = nullptr, *cxCbHideCost = nullptr, *cxCbRound = nullptr, *cxShowExpiry = nullptr;

    TStockValueData data;
    DataSetPipeline plStockValue, plLocStock;
    Report rptStockValue, rptStockValueCategory, rptStockValueManuf, rptStockValueLoc;
    // The report the last Print output (for tests).
    Report *lastReport = nullptr;

    void FormCreate() override;
    void FormClose() override;
    void cxbtnExecuteClick() override;
    void cxRgSelectionPropertiesChange();
    void cxRgCodePropertiesChange();
    void cxRgManPropertiesChange();
    void cxBtnEdtCatPropertiesButtonClick();
    void cxFromCodePropertiesButtonClick();
    void cxToCodePropertiesButtonClick();
    void cxFromCodePropertiesValidate();
    void cxToCodePropertiesValidate();

    // The criteria the controls hold.
    TStockValueCriteria Criteria() const;

private:
    void setCategory(const QVariant &key);
    QList<TIvProductCode> codes_;
    QStringList sortFields_, codeFields_;
    TIvCodeRange *codeRange_ = nullptr;
    QVariant catKey_ = 1;
    QString catDesc_;
};
