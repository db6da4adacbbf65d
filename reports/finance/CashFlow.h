#pragma once
// TCashFlowForm (accounts form 328, caption "Cash Flow"): the dates and five tabs, each built by
// "Generate" into a grid grouped as the figures are: the cash-flow statement by prefix column, receipts
// and payments per contra account by prefix, and the same by department. "Print" previews the active
// tab's grid. The figures are BuildCashFlow's and BuildCashSummary's.

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "reports/finance/rules/CashFlowData.h"
#include "shell/ScreenBase.h"

#include <QWidget>

class DataGrid;
class QDateEdit;
class QPushButton;
class QTabWidget;

class TCashFlowForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TCashFlowForm(QWidget *parent = nullptr);
    ~TCashFlowForm() override;

    QDateEdit *cxFromDate = nullptr, *cxToDate = nullptr;
    QTabWidget *cxPageControl1 = nullptr;
    DataGrid *GridSummary = nullptr, *GridReceipts = nullptr, *GridPayments = nullptr,
             *GridDeptReceipts = nullptr, *GridDeptPayments = nullptr;
    QPushButton *btnGenerate = nullptr, *cxbtnPrint = nullptr, *btnClose = nullptr;
    DataSet cdsCashFlow, fdmReceipts, fdmPayments, fdmDeptReceipts, fdmDeptPayments;

    void FormShow();
    void btnGenerateClick();
    void cxbtnPrintClick();
    // The grid and dataset of a tab (0..4).
    DataGrid *grid(int tab) const;
    DataSet &dataSet(int tab);

protected:
    void FirstShow() override;

private:
    void PrepareCashFlowSummary(const QStringList &columns);
    void showSummary(int tab, const CashSummary &s);
    DataSource sources_[5];
};
