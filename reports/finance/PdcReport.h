#pragma once
// The cheque list "Post Dated Cheques" (accounts form 315): post-dated cheques received or issued, or the
// cheques of receipts and payments, by voucher date, by cheque date, by cheque date and party kind, or by
// a range of cheque numbers, together with the receipts and payments saved as post-dated in the open
// year. TPdcReportData (PdcReportData.h) opens the rules' statement for PDTransReport; TPdcRepOptForm is
// its dialog and prints it. Main thread only; dmAccounts must exist.

#include "reports/finance/rules/PdcReportData.h"
#include "shell/ScreenBase.h"

#include <QDate>
#include <QString>
#include <QWidget>

class DataGrid;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;

class TPdcRepOptForm : public TScreenBase {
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
    void FirstShow() override;
};
