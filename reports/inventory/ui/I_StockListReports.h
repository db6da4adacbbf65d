/*
 * Declares six dialogs built to one pattern: each owns its list data, a DataSetPipeline and at
 * least one Report, and none of these is shared between dialogs. The criteria widgets are public
 * raw pointers that start null. Control comes in through the overridden hooks of
 * TI_BaseRptDlgForm: FormCreate or FormShow for the form, cxbtnExecuteClick for the output. In
 * every class the data is declared ahead of the pipeline and the pipeline ahead of the reports,
 * which fixes the order of construction and destruction.
 */
#pragma once
// The product and stock list dialogs on the base inventory report dialog: product list (301), stock list
// (302), stock value by location (304), stock level (306), physical stock taking sheet (307) and new
// arrivals (309). The rows come from the window-free list data (IvStockListData, IvStockAnalysisData); a
// dialog builds the criteria, sets the layout's labels and bands, and outputs. Main thread only.

#include "platform/data/DataSet.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "reports/inventory/IvStockAnalysisData.h"
#include "reports/inventory/IvStockListData.h"
#include "reports/inventory/ui/I_BaseRptDlg.h"
#include "reports/inventory/ui/I_RptCriteriaControls.h"

// Only these two need declaring here; QComboBox, QDateEdit, QButtonGroup and DBButtonEdit have to
// come in through the headers above.
class QCheckBox;
class QProgressBar;

// The "Sort By" list: Code, Description and the captions of codes 2 to 5 in use; fields parallel to it.
void IvFillSortList(QComboBox *combo, QStringList &fields, const QList<TIvProductCode> &codes);

class TI_ProdListPrnDlgForm : public TI_BaseRptDlgForm {
    Q_OBJECT
public:
    explicit TI_ProdListPrnDlgForm(QWidget *parent = nullptr);
    ~TI_ProdListPrnDlgForm() override;

    TIvProductPages *pages = nullptr;
    QComboBox *cxCbSort = nullptr;
    QCheckBox *cxcbGroupByCateg = nullptr;
    // Keep data above the pipeline and the report. Members are destroyed in reverse order, so the
    // report goes first, then the pipeline, and the rows last.
    TIvProductListData data;
    DataSetPipeline plProdList;
    Report ProductListReport;
    Report *lastReport = nullptr;

    void FormCreate() override;
    void cxbtnExecuteClick() override;

private:
    QList<TIvProductCode> codes_;
    // Parallel to the entries of cxCbSort, so the combo's current index picks the field. Refill
    // both together.
    QStringList sortFields_;
};

class TI_StkListPrnDlgForm : public TI_BaseRptDlgForm {
    Q_OBJECT
public:
    explicit TI_StkListPrnDlgForm(QWidget *parent = nullptr);
    ~TI_StkListPrnDlgForm() override;

    TIvProductPages *pages = nullptr;
    QButtonGroup *cxrgFilter = nullptr;
    QComboBox *cxCbSort = nullptr;
    QCheckBox *cxCbGroupByCategory = nullptr;
    QDateEdit *cxdeAsOn = nullptr;
    TIvStockListData data;
    DataSetPipeline plStockList;
    // Two layouts share the one pipeline, so lastReport is needed to tell which of them was used.
    Report StockListReport, StockListReportGr;
    Report *lastReport = nullptr;

    void FormCreate() override;
    void FormShow() override;
    void cxbtnExecuteClick() override;
    void cxcbLocClick();
    void ShowStockList();

private:
    QList<TIvProductCode> codes_;
    QStringList sortFields_;
};

class TI_StkValLocPrnDlgForm : public TI_BaseRptDlgForm {
    Q_OBJECT
public:
    explicit TI_StkValLocPrnDlgForm(QWidget *parent = nullptr);
    ~TI_StkValLocPrnDlgForm() override;

    QComboBox *cxlkpCBLocation = nullptr, *cxCbSort = nullptr;
    DBButtonEdit *cxBtnEdtCat = nullptr;
    QCheckBox *cxcbCateg = nullptr, *cxcbSkipZero = nullptr;
    QDateEdit *cxdeAsOn = nullptr;
    QProgressBar *cxPB = nullptr;
    TIvStkValLocData data;
    DataSetPipeline plStkValRpt;
    Report StkValLocReport;
    Report *lastReport = nullptr;

    void FormShow() override;
    void cxbtnExecuteClick() override;
    void cxcbCategClick();

private:
    // Starts as an invalid QVariant, so isValid() can tell whether a key has been set.
    QVariant catKey_;
};

class TI_ReOrderPrnDlgForm : public TI_BaseRptDlgForm {
    Q_OBJECT
public:
    explicit TI_ReOrderPrnDlgForm(QWidget *parent = nullptr);
    ~TI_ReOrderPrnDlgForm() override;

    TIvProductPages *pages = nullptr;
    QCheckBox *cxcbGroupByCateg = nullptr;
    // No field list is kept beside this combo, unlike in the product list and stock list dialogs,
    // so there is no member to look its index up in.
    QComboBox *cxCbSort = nullptr;
    TIvStockLevelData data;
    DataSetPipeline plReOrdList;
    Report ReOrdListReport;
    Report *lastReport = nullptr;

    void FormShow() override;
    void cxbtnExecuteClick() override;
};

class TI_NewArrivalRptDlgForm : public TI_BaseRptDlgForm {
    Q_OBJECT
public:
    explicit TI_NewArrivalRptDlgForm(QWidget *parent = nullptr);
    ~TI_NewArrivalRptDlgForm() override;

    QDateEdit *cxDtfrom = nullptr, *cxDtTo = nullptr;
    TIvNewArrivalData data;
    DataSetPipeline plNewArrival;
    Report NewArrivalReport;
    Report *lastReport = nullptr;

    void FormCreate() override;
    void cxbtnExecuteClick() override;
    void ShowNewArrival();
};

class TI_PhysicalStkRptDlgForm : public TI_BaseRptDlgForm {
    Q_OBJECT
public:
    explicit TI_PhysicalStkRptDlgForm(QWidget *parent = nullptr);
    ~TI_PhysicalStkRptDlgForm() override;

    QCheckBox *cxchkAll = nullptr, *cxChkCat = nullptr, *cxchkSZ = nullptr, *cxchkNS = nullptr,
              *cxChkHideStock = nullptr;
    QComboBox *cxLkpCbLoc = nullptr;
    DBButtonEdit *cxBtnEdtCat = nullptr;
    QButtonGroup *cxrgSort = nullptr;
    TIvPhysicalStockData data;
    DataSetPipeline plPhysicalStk;
    Report PhysicalStkReport;
    Report *lastReport = nullptr;
    // Starts at -1 and not as an invalid QVariant, so isValid() is true from the start and cannot
    // tell whether a category was picked.
    QVariant catKey = -1;

    void FormCreate() override;
    void cxbtnExecuteClick() override;
    void GenStockSheet();
    void cxchkAllClick();
    void cxChkCatClick();
    void cxchkSZClick();
};

void RegisterInventoryStockListScreens();
