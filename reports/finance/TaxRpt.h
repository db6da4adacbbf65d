#pragma once
// TTaxRptForm (accounts form 331, caption "Tax "): the tax summary of a date range by the company's
// builder (VAT summary, GST summary, accounts-only VAT summary), shown grouped in a grid with its sums,
// printed and exported; page "VAT Return Form" fills a return template kept in the database from the
// summary and saves the workbook.

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/office/XlsxTemplate.h"
#include "reports/finance/StatementParts.h"
#include "reports/finance/rules/TaxReportData.h"
#include "reports/finance/rules/VatReturnData.h"
#include "shell/ScreenBase.h"

#include <QWidget>

#include <memory>

class DataGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class SpreadsheetView;

class TTaxRptForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TTaxRptForm(QWidget *parent = nullptr);
    ~TTaxRptForm() override;

    QDateEdit *cxFromDate = nullptr, *cxToDate = nullptr;
    QCheckBox *cxCbUpto = nullptr, *cxCbFor = nullptr, *cxcbItemDesc = nullptr;
    QComboBox *cxLkpPeriod = nullptr, *cmbBranch = nullptr, *cmbTemplate = nullptr;
    QGroupBox *gbBranch = nullptr;
    QLabel *lblReg = nullptr, *lblRegNo = nullptr;
    QPushButton *cxbtnExecute = nullptr, *btnExport = nullptr, *btnPrint = nullptr, *CloseBtn = nullptr;
    QPushButton *btnAdd = nullptr, *cxButton1 = nullptr, *btnOpen = nullptr, *btnSave = nullptr;
    QTabWidget *cxPageControl1 = nullptr;
    QWidget *tsReport = nullptr, *tsVATReturn = nullptr;
    DataGrid *cxGrid1 = nullptr;
    SpreadsheetView *sp = nullptr;
    DataSet cdsVatReport;
    QString BranchCode, CurrFmt;
    int id = 0;
    TaxBuilder lastBuilder = TaxBuilder::VatSummary;
    QString lastExportFile;

    void FormShow();
    void cxbtnExecuteClick();
    void btnPrintClick();
    void btnExportClick();
    void cmbBranchPropertiesEditValueChanged();
    void cxPageControl1Change();
    void cmbTemplatePropertiesEditValueChanged();
    void btnAddClick();
    void cxButton1Click();
    void btnOpenClick();
    void btnSaveClick();
    void FillVatReturn();
    // The print title as the print shows it.
    QString PrintTitle() const;
    bool vatReturnShown() const;
    XlsxTemplate *workbook() const { return book_.get(); }

protected:
    void FirstShow() override;

private:
    void layoutGrid(TaxBuilder builder, const GstColumns &gst);
    void loadTemplates(int select);
    void setReportButtons(bool on);
    PeriodChoice *periods_ = nullptr;
    DataSource dsVatReport_;
    QList<BranchRow> branches_;
    QList<XlTemplateRow> templates_;
    std::unique_ptr<XlsxTemplate> book_;
    bool loadingTemplates_ = false;
};
