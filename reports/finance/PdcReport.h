#pragma once
// The cheque list "Post Dated Cheques" (accounts form 315): post-dated cheques received or issued, or the
// cheques of receipts and payments, by voucher date, by cheque date, by cheque date and party kind, or by
// a range of cheque numbers, together with the receipts and payments saved as post-dated in the open
// year. TPdcReportData opens the rules' statement (PdcReportData.h) and prints PDTransReport;
// TPdcRepOptForm is its dialog. Main thread only; dmAccounts must exist.

#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "reports/finance/rules/PdcReportData.h"
#include "shell/core/DataChain.h"

#include <QDate>
#include <QString>
#include <QWidget>

class TPdcReportData {
public:
    TPdcReportData();
    TPdcReportData(const TPdcReportData &) = delete;
    TPdcReportData &operator=(const TPdcReportData &) = delete;

    DataChain PDList;
    DataSet &cdsPDList = PDList.cds;
    DataSetPipeline PDListPipeline;
    Report PDTransReport;

    static QString Title(TPdcReportOptions::Option option);
    static QString Criteria(const TPdcReportOptions &o);
    // Opens cdsPDList for the options; false when it holds no row.
    bool Open(const TPdcReportOptions &o);
    // Open, then the report through the shared output; "Sorry !!! No Records Found." when empty.
    void Print(const TPdcReportOptions &o);
};

class DataGrid;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;

class TPdcRepOptForm : public QWidget {
    Q_OBJECT
public:
    explicit TPdcRepOptForm(QWidget *parent = nullptr);
    ~TPdcRepOptForm() override;

    TPdcReportData Data;
    QButtonGroup *cxRgOption, *cxRgPosted, *PartyRadioGroup;
    QWidget *cxRgPostedBox;
    QComboBox *cxLkpBank;
    QTabWidget *pgPDTrans;
    QWidget *tsChqNo;
    QDateEdit *FromDate[3], *ToDate[3];
    QLineEdit *FChqEdit, *TChqEdit, *BCodeEdit;
    QCheckBox *BankWiseCB;
    QPushButton *cxBtnExecute, *cxBtnClose;

    TPdcReportOptions Options() const;
    virtual void cxRgOptionClick();
    virtual void cxBtnExecuteClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool shown_ = false;
};
