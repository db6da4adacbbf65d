#pragma once
// TSMCommRptDlgForm (accounts form 314, "Salesman Commission"): the commission of the salesmen over a
// period at one flat percentage, invoice-wise from the sales documents that carry the salesman
// (SManCommReport) or job-wise from the ledger lines of his jobs (rptCommRpt). Main thread only.

#include "platform/data/DataSet.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "reports/finance/AcBaseRptDlg.h"

class QButtonGroup;
class QComboBox;
class QDoubleSpinBox;

class TSMCommRptDlgForm : public TAcBaseRptDlgForm {
    Q_OBJECT
public:
    explicit TSMCommRptDlgForm(QWidget *parent = nullptr);
    ~TSMCommRptDlgForm() override;

    QDoubleSpinBox *cxcalcCommPerc = nullptr;
    QComboBox *cxLkpCbSman = nullptr;
    QButtonGroup *rgRptType = nullptr;  // 0 invoice wise, 1 job wise
    DataSet cdsSManComm{QStringLiteral("cdsSManComm")}, fdqCommRpt{QStringLiteral("fdqCommRpt")};
    Report SManCommReport, rptCommRpt;
    DataSetPipeline plSManComm{QStringLiteral("plSManComm"), cdsSManComm};
    DataSetPipeline plCommRpt{QStringLiteral("plCommRpt"), fdqCommRpt};

    void FormShow() override;
    void cxbtnExecuteClick() override;
    // The chosen report with its rows, without output; null when nothing was found.
    Report *PrepareReport();
};
