#pragma once
// The printed master lists of the report data module: the chart of accounts (its dialog TCOAReportForm,
// accounts form 301) with its groups opening and closing in the preview, and the contract cost analysis
// of a job (printed from the job costing screen). Prepare* builds the rows and the report without
// output; it returns null when there is nothing to print. Main thread only.

#include "reports/finance/AcBaseRptDlg.h"

#include <QString>

class QButtonGroup;
class Report;

// acLevel 0 ("Level 2"): the level-2 groups open, levels 3 and 4 closed; 1: down to level 3; 2: all.
Report *PrepareCOAReport(int acLevel);
void PrintCOAReport(int acLevel);
Report *PrepareContCostReport(const QString &jobNo);
// "Sorry !!! No Records Found." when the job has no row; the rows are closed afterwards.
void GenerateContCostAnalyzReport(const QString &jobNo);

class TCOAReportForm : public TAcBaseRptDlgForm {
    Q_OBJECT
public:
    explicit TCOAReportForm(QWidget *parent = nullptr);
    QButtonGroup *acLevelGroup = nullptr;  // 0 level 2, 1 level 3, 2 level 4
    void FormShow() override;
    void cxbtnExecuteClick() override;
};
