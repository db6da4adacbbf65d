#pragma once
// TRegisterRptForm (accounts form 330, menu caption "Register"): the register of one accounting
// transaction type over a date range, every ledger row of its vouchers with cheque details, who created
// and changed the voucher and up to ten documents each row was allocated against; printed through the
// receipt, credit-note or invoice register layout, or exported.

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "reports/finance/rules/RegisterData.h"
#include "shell/ScreenBase.h"

#include <QWidget>

#include <memory>

class DataGrid;
class QDateEdit;
class QPushButton;
class QTableWidget;

class TRegisterRptForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TRegisterRptForm(QWidget *parent = nullptr);
    ~TRegisterRptForm() override;

    QDateEdit *cxdeTfrmDate = nullptr, *cxdeTToDate = nullptr;
    QPushButton *btnPrint = nullptr, *btnExport = nullptr, *cxbtnCancel = nullptr;
    QTableWidget *cxgrdTransList = nullptr;
    DataGrid *cxExportGrid = nullptr;
    DataSet cdsReport;
    Report rptRegister;
    QString lastExportFile;

    void FormCreate();
    void LoadRegisterTypes();
    void BuildRegister();
    void PrintRegister();
    void btnPrintClick();
    void btnExportClick();
    const RegisterType *chosenType() const;

protected:
    void FirstShow() override;

private:
    QList<RegisterType> types_;
    DataSource dsReport_;
    std::unique_ptr<DataSetPipeline> plReport_;
};
