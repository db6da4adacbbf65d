#pragma once
// TI_ProfitReportForm (inventory form 363, caption "Profit Report"): the gross profit of sales over a
// period by date, product, customer, salesman or document number, in summary or detail, and the tax-wise
// statement of one tax code. The rows and totals are TProfitReportData's; the layouts are built here from
// their column lists, one per report. Main thread only.

#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "reports/inventory/IvProductCodes.h"
#include "reports/inventory/IvProfitData.h"
#include "reports/inventory/ui/I_BaseRptDlg.h"

#include <map>

class DBButtonEdit;
class QCheckBox;
class QGroupBox;

class TI_ProfitReportForm : public TI_BaseRptDlgForm {
    Q_OBJECT
public:
    explicit TI_ProfitReportForm(QWidget *parent = nullptr);
    ~TI_ProfitReportForm() override;

    QWidget *tsDate = nullptr, *tsProduct = nullptr, *tsCustomer = nullptr, *tsSalesman = nullptr,
            *tsNo = nullptr, *tsTax = nullptr;
    QButtonGroup *cxrgPtype = nullptr, *cxrgRtype = nullptr, *cxRgLevel = nullptr, *cxRgCode = nullptr;
    QGroupBox *cxRgLevelBox = nullptr, *cxrgRtypeBox = nullptr, *cxGBDate = nullptr, *cxGBNo = nullptr;
    QCheckBox *cxCbAll = nullptr, *cxChkCust = nullptr, *cxChkSman = nullptr;
    QDateEdit *cxdeFromDate = nullptr, *cxdeToDate = nullptr;
    DBButtonEdit *cxFromCode = nullptr, *cxToCode = nullptr;
    QComboBox *cxExtLkpCbCust = nullptr, *cxLkpCbSman = nullptr, *cxLkpFromNo = nullptr, *cxLkpToNo = nullptr,
              *cxLkpCbTax = nullptr;

    TProfitReportData data;
    // One pipeline per dataset and one report per layout, by the layout's name.
    std::map<QString, std::unique_ptr<DataSetPipeline>> pipelines;
    std::map<QString, std::unique_ptr<Report>> reports;
    Report *lastReport = nullptr;  // the report the last Print output (for tests)

    void FormCreate() override;
    void FormShow() override;
    void cxbtnExecuteClick() override;
    void cxrgPtypePropertiesChange();
    void cxpgRptsPageChanging();
    void cxRgCodePropertiesChange();
    void LoadDocumentNumbers();
    TProfitCriteria Criteria() const;
    TProfitPage Page() const;
    // The layout a page and report type print on.
    static QString LayoutName(TProfitPage page, bool detail, int level);

private:
    void searchCode(DBButtonEdit *edit, DBButtonEdit *other);
    QList<TIvProductCode> codes_;
};

// The profit layouts, generated from their column lists (for the tests: the layout's XML).
QByteArray ProfitLayoutXml(const QString &name);
