/*
 * Keeps, for each screen, the state that carries over from one step to the next. The widgets are
 * created in the constructor, the lists behind the combos are filled in FormCreate or FormShow,
 * and cxbtnExecuteClick reads both. Dataset, pipeline and Report are values inside the form, and
 * lastReport points at whichever of the form's own reports ran last, so it is valid only as long
 * as the form.
 */
#pragma once
// The stock analyses on the base inventory report dialog: product transactions (362), product ageing
// (364), product movement (365) and the stock forecast (386). The rows come from IvStockAnalysisData; a
// screen builds the criteria, the layout's labels, formats and columns, and outputs. Main thread only.

#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "reports/inventory/IvStockAnalysisData.h"
#include "reports/inventory/ui/I_BaseRptDlg.h"
#include "reports/inventory/ui/I_RptCriteriaControls.h"

#include <array>

class QCheckBox;
class QLabel;
class QProgressBar;

class TI_ProductAgeingForm : public TI_BaseRptDlgForm {
    Q_OBJECT
public:
    explicit TI_ProductAgeingForm(QWidget *parent = nullptr);
    ~TI_ProductAgeingForm() override;

    QDateEdit *cxdeAsOn = nullptr;
    TIvValuePages *pages = nullptr;
    // Both arrays run from 0 to 4, one pair for each bucket; the last box is read-only and repeats
    // the fourth limit.
    std::array<QLineEdit *, 5> edtAg{};
    std::array<QLabel *, 5> lblAg{};
    QButtonGroup *cxRgRptType = nullptr;
    // Holds the quantity or value choice, and is shown only to users who may view costs.
    QWidget *rptTypeBox = nullptr;
    // Has to stay above the pipeline: the constructor passes a dataset inside data to it, and
    // members are initialised in declaration order. The same holds for the other three forms.
    TIvProductAgeingData data;
    DataSetPipeline plProductAgeing;
    Report rptProductAgeing, rptProductAgeingbyValue;
    // Null until the first run.
    Report *lastReport = nullptr;

    void FormCreate() override;
    void cxbtnExecuteClick() override;
    // A limit edited: the later limits move (each the previous plus the first) and their labels follow.
    void edtAgChanged(int index);
};

class TI_ProductTransactionForm : public TI_BaseRptDlgForm {
    Q_OBJECT
public:
    explicit TI_ProductTransactionForm(QWidget *parent = nullptr);
    ~TI_ProductTransactionForm() override;

    QDateEdit *cxFromDate = nullptr, *cxToDate = nullptr;
    DBButtonEdit *cxFromCode = nullptr, *cxToCode = nullptr;
    // Built in the constructor, but has its product codes only after FormCreate.
    TIvCodeRange *range = nullptr;
    QButtonGroup *cxRgRptType = nullptr, *cxRgLoc = nullptr, *cxRgTrans = nullptr;
    QComboBox *cxLkpLoc = nullptr, *cxCmbTrans = nullptr;
    QCheckBox *cxChkShowCost = nullptr;
    TIvProdTransData data;
    DataSetPipeline plProdTrans;
    Report rptProdTrans;
    Report *lastReport = nullptr;

    void FormCreate() override;
    void cxbtnExecuteClick() override;
};

class TI_ProdMovmentRptDlgForm : public TI_BaseRptDlgForm {
    Q_OBJECT
public:
    explicit TI_ProdMovmentRptDlgForm(QWidget *parent = nullptr);
    ~TI_ProdMovmentRptDlgForm() override;

    QComboBox *cxLkpPeriod = nullptr, *cxExtLkpCBpcodeF = nullptr, *cxExtLkpCBpcodeT = nullptr;
    QCheckBox *cxCbUpto = nullptr, *cbSuppressDecimals = nullptr;
    QDateEdit *cxDtFrom = nullptr, *cxDtTo = nullptr;
    QButtonGroup *cxrgProduct = nullptr, *cxrgSort = nullptr;
    TIvProdMovementData data;
    DataSetPipeline plProdMovement;
    Report rptProdMovement;
    Report *lastReport = nullptr;

    void FormCreate() override;
    void FormShow() override;
    void cxbtnExecuteClick() override;
    // Sets both dates from the chosen period, overwriting dates typed by hand.
    void cxLkpPeriodPropertiesChange();
    // Opens the two code boxes for a range; for all products it empties and disables them.
    void cxrgProductClick();

private:
    // In the order of the items in cxLkpPeriod, and replaced each time the form is shown.
    QList<TIvPeriod> periods_;
};

class TI_StockForcastReportForm : public TI_BaseRptDlgForm {
    Q_OBJECT
public:
    explicit TI_StockForcastReportForm(QWidget *parent = nullptr);
    ~TI_StockForcastReportForm() override;

    QDateEdit *cxdeAsOn = nullptr;
    TIvValuePages *pages = nullptr;
    QComboBox *cxCbSort = nullptr, *cxCbCode = nullptr;
    QButtonGroup *rgReorderQtyType = nullptr;
    QCheckBox *cbSuppressDecimals = nullptr;
    TIvStockForecastData data;
    DataSetPipeline plStockForecast;
    Report rptStockForcast;
    Report *lastReport = nullptr;

    void FormCreate() override;
    void cxbtnExecuteClick() override;

private:
    QList<TIvProductCode> codes_;
    // Fields behind cxCbSort and cxCbCode, matched by position; neither combo may be sorted or
    // added to on its own.
    QStringList sortFields_, codeFields_;
    // Rows in the category group now printing: set by the group's header band and read by its
    // footer band.
    int groupRows_ = 0;
};

void RegisterInventoryStockAnalysisScreens();
