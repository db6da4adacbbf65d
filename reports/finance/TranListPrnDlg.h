#pragma once
// TTranListPrnDlgForm (accounts form 310, caption "Transaction List"): the transaction kind, the range by
// dates or voucher numbers, the report type, order, filters and options; "Print" builds the list and
// outputs TransSummReport ("Summary") or TransDetReport ("Detail"). The figures are BuildTranList's.

#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "reports/finance/AcBaseRptDlg.h"
#include "reports/finance/StatementParts.h"
#include "reports/finance/rules/TranListData.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QListWidget;
class QSpinBox;

class TTranListPrnDlgForm : public TAcBaseRptDlgForm {
    Q_OBJECT
public:
    explicit TTranListPrnDlgForm(QWidget *parent = nullptr);
    ~TTranListPrnDlgForm() override;

    QListWidget *cxgrdTransListDBTableView = nullptr;
    QButtonGroup *cxrgVch = nullptr, *cxrgRptType = nullptr, *cxrgSortBy = nullptr, *cxRgVerified = nullptr;
    QGroupBox *cxgrpVchDate = nullptr, *cxgrpVchNo = nullptr;
    QDateEdit *cxdeTfrmDate = nullptr, *cxdeTToDate = nullptr;
    QCheckBox *cxCbUpto = nullptr, *cxCbFor = nullptr, *cxcbToday = nullptr;
    QComboBox *cxLkpPeriod = nullptr;
    QSpinBox *cxcalcTfrmVch = nullptr, *cxcalcTToVch = nullptr;
    QCheckBox *cxcbShowCanc = nullptr, *cxcbDetAcSummary = nullptr, *cxCbSalesman = nullptr,
              *cxCBDept = nullptr, *cxCBAccount = nullptr, *cxCBStretch = nullptr, *cbRefNo = nullptr;
    QComboBox *cxLkpCbSman = nullptr, *cxLkpDept = nullptr, *cxLkpAccount = nullptr;
    Report TransSummReport, TransDetReport;
    MemoryPipeline plTransListVI, plTransDetailsL, plAcTransSumm;
    QList<TransactionKind> kinds;
    TranListResult lastResult;

    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    void cxbtnExecuteClick() override;
    TranListOptions options() const;

private:
    PeriodChoice *periods_ = nullptr;
};
