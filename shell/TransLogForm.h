#pragma once
// TTransLogForm ("Transaction Log") is the viewer of the transaction log: the log rows of a range of log
// dates on FDConnection1, newest first, with the document kind, the user and the old and new account and
// amount (TransLogQuery of shell/core/TransLog.h).

#include "shell/ScreenBase.h"
#include "shell/core/DataChain.h"
#include "shell/core/TransLog.h"

#include <QWidget>

class DataGrid;
class DBNavigator;
class QDateEdit;
class QLabel;
class QPushButton;

class TTransLogForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TTransLogForm(QWidget *parent = nullptr);
    ~TTransLogForm() override;

    void FormCreate();
    void FormClose();
    void btnGenerateClick();
    void btnPrintClick();
    void btnCloseClick();

    QDateEdit *dtFrom = nullptr, *dtTo = nullptr;
    QPushButton *btnGenerate = nullptr, *btnPrint = nullptr, *btnClose = nullptr;
    DBNavigator *cxDBNavigator1 = nullptr;
    QLabel *lblRecord = nullptr;
    DataGrid *cxgrdTransLog = nullptr;
    DataChain TransLog;  // fdqTransLog: parameters fromdate, todate
    DataSet &fdqTransLog = TransLog.cds;

protected:
    void closeEvent(QCloseEvent *event) override;
};
