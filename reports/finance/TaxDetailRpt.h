#pragma once
// TTaxDetailRptForm (accounts form 332, caption "Tax Detail Report"): the tax transactions of a date range
// for input tax, output tax or both, printed in one of four formats (formats 1 to 3 the ledger's tax
// transactions, format 4 the tax lines per voucher and tax code with the cross-tab of totals by tax and
// transaction type), and the tax lines exported to a spreadsheet.

#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "reports/finance/StatementParts.h"
#include "reports/finance/rules/TaxDetailData.h"
#include "shell/ScreenBase.h"

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QPushButton;
class QRadioButton;

class TTaxDetailRptForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TTaxDetailRptForm(QWidget *parent = nullptr);
    ~TTaxDetailRptForm() override;

    QDateEdit *cxFromDate = nullptr, *cxToDate = nullptr;
    QCheckBox *cxCbUpto = nullptr, *cxCbFor = nullptr;
    QComboBox *cxLkpPeriod = nullptr, *lkpTax = nullptr;
    QButtonGroup *rgType = nullptr, *rgReportType = nullptr;
    QCheckBox *cbHideZero = nullptr, *cbHideNA = nullptr, *cbHideZVAT = nullptr;
    QGroupBox *gbGrouping = nullptr;
    QRadioButton *gbNone = nullptr, *gbByTax = nullptr, *gbByType = nullptr;
    QPushButton *btnExecute = nullptr, *btnExport = nullptr, *btnClose = nullptr;
    Report rptTaxTransactions, rptTaxFormat2;
    MemoryPipeline plTaxDetailRpt, plTaxRpt, plSummary;
    QString fmt, lastTitle;

    void FormShow();
    void rgTypePropertiesChange();
    void btnExecuteClick();
    void PrintTaxTransactions();
    QList<QVariantList> OpenTaxLines();
    void PrintTaxDetail();
    void ExportTaxLines();
    TaxDirection direction() const;
    QString chosenTax() const;  // empty for "<All>"

protected:
    void FirstShow() override;

private:
    PeriodChoice *periods_ = nullptr;
};
