/*
 * Declares three dialogs that each own their whole report chain by value: a data object, the
 * pipelines and the Report objects. The user's choices sit in public widget pointers, which start
 * out null, and cxbtnExecuteClick is the entry point that each dialog overrides. In the sales and
 * purchase dialogs the category key is a static member, so a chosen category outlives the dialog
 * in which it was chosen.
 */
#pragma once
// The sales analysis (inventory form 366), the purchase analysis (377) and the under-cost sales (378):
// criteria dialogs on the base report frame over TSalesAnalysisData, their month-by-month cross-tabs and
// lists generated from column lists. Main thread only.

#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "reports/inventory/IvSalesAnalysisData.h"
#include "reports/inventory/ui/I_BaseRptDlg.h"

class QCheckBox;
class QProgressBar;

class TI_SalesAnlzRptDlgForm : public TI_BaseRptDlgForm {
    Q_OBJECT
public:
    explicit TI_SalesAnlzRptDlgForm(QWidget *parent = nullptr);
    ~TI_SalesAnlzRptDlgForm() override;

    QButtonGroup *cxRgSelection = nullptr, *cxrgProduct = nullptr, *cxrgPtype = nullptr,
                 *cxrgShowSales = nullptr;
    QComboBox *cxExtLkpCBpcodeF = nullptr, *cxExtLkpCBpcodeT = nullptr, *cxExtLkpCbCust = nullptr,
              *cxLkpCbSman = nullptr, *cxExtLkpCbProductcust = nullptr, *cxExtLkpCbPcust = nullptr;
    QCheckBox *cxchkCat = nullptr, *cxchkCatCust = nullptr, *cxchkCust = nullptr, *cxchkCatSman = nullptr;
    QLineEdit *cxBtnEdtCat = nullptr, *cxBtnEdtCatCust = nullptr, *cxBtnEdtCatSman = nullptr;
    QDateEdit *cxDtfrom = nullptr, *cxDtTo = nullptr;
    QProgressBar *cxPB = nullptr;

    // Stands ahead of the pipelines and reports on purpose: members are built in declaration order
    // and destroyed in reverse, so the datasets outlive whatever refers to them.
    TSalesAnalysisData data;
    DataSetPipeline plSalesAnlz, plProdCust, plSalesSummary;
    Report SalesAnlzRpt, SalesAnlzProdCustRpt, SalesReportAnlzRpt;
    Report *lastReport = nullptr;
    // The category chosen on any page, shared by every sales analysis.
    static QVariant CategoryKey;

    void FormShow() override;
    void FormClose() override;
    void cxbtnExecuteClick() override;
    bool GenerateSalAnlz(const QString &code);
    void GenerateProdCustAnlz();
    bool GenerateSalesReport();

private:
    void categoryPick(QLineEdit *edit);
    bool allCategories() const;
};

class TI_PchAnlzRptDlgForm : public TI_BaseRptDlgForm {
    Q_OBJECT
public:
    explicit TI_PchAnlzRptDlgForm(QWidget *parent = nullptr);
    ~TI_PchAnlzRptDlgForm() override;

    QCheckBox *cxchkCat = nullptr;
    QLineEdit *cxBtnEdtCat = nullptr;
    QButtonGroup *cxrgProduct = nullptr;
    QComboBox *cxExtLkpCBpcodeF = nullptr, *cxExtLkpCBpcodeT = nullptr;
    QDateEdit *cxDtfrom = nullptr, *cxDtTo = nullptr;

    TSalesAnalysisData data;
    DataSetPipeline plPchAnlz;
    Report PchAnlzRpt;
    // A separate static from the one in TI_SalesAnlzRptDlgForm: all instances of this dialog share
    // it, but a category set for sales does not by itself carry over to purchases.
    static QVariant CategoryKey;

    void FormCreate() override;
    void cxbtnExecuteClick() override;
    void GenaratePchAnlz();
};

class TI_UnderCostRptDlgForm : public TI_BaseRptDlgForm {
    Q_OBJECT
public:
    explicit TI_UnderCostRptDlgForm(QWidget *parent = nullptr);
    ~TI_UnderCostRptDlgForm() override;

    QDateEdit *cxDtfrom = nullptr, *cxDtTo = nullptr;
    TSalesAnalysisData data;
    DataSetPipeline plUndrCost;
    Report UnderCostSalesReport;

    void FormCreate() override;
    void cxbtnExecuteClick() override;
    // The end date comes first. Both parameters are QDate, so the compiler accepts swapped
    // arguments without a word.
    void GenerateUnderCostSales(const QDate &to, const QDate &from);
};

void RegisterInventoryAnalysisReportScreens();
