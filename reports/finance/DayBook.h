#pragma once
// TDayBookForm (accounts form 326, caption "Day Book"): the dates (period with Upto / For / Today), "Print"
// outputs the day book through rptDayBook, "Export" writes the same rows to a file of the chosen kind.

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "reports/finance/StatementParts.h"
#include "reports/finance/rules/DayBookData.h"
#include "shell/ScreenBase.h"

#include <QWidget>

class DataGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;

class TDayBookForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TDayBookForm(QWidget *parent = nullptr);
    ~TDayBookForm() override;

    QDateEdit *cxFromDate = nullptr, *cxToDate = nullptr;
    QCheckBox *cxCbUpto = nullptr, *cxCbFor = nullptr, *cxcbToday = nullptr;
    QComboBox *cxLkpPeriod = nullptr;
    QPushButton *cxbtnExecute = nullptr, *btnExport = nullptr, *cxbtnCancel = nullptr;
    DataGrid *cxExportGrid = nullptr;
    DataSet fdqDaybook;
    Report rptDayBook;
    MemoryPipeline plDayBook;
    QString lastOutputFile;
    bool lastSinglePage = false;

    void FormShow();
    void cxbtnExecuteClick();
    void btnExportClick();

protected:
    void FirstShow() override;

private:
    QList<DayBookRow> readRows();
    PeriodChoice *periods_ = nullptr;
    DataSource dsDaybook_;
};
