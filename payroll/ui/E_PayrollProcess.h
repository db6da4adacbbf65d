#pragma once
// TE_PayrollProcessForm (payroll form 20200201, "Payroll Process"): the month's pay run. The month list
// (the open year's periods and the last of the year before), Generate, Post Payroll and Clear Payroll,
// and the month's payslip lines as the salary list (a pivot of employees against pay codes with the net
// amount). The Post Payroll dialog (TE_PostPayrollForm, ShowPostPayroll) picks the employees, their
// paying accounts and the posting date. The rules are TE_PayRunData's. Main thread only.

#include "accounts/core/ui/ScreenForm.h"
#include "payroll/E_PayRun.h"
#include "payroll/E_Payslips.h"

#include <QDate>
#include <QDialog>

class DataGrid;
class PivotGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QVBoxLayout;

class TE_PostPayrollForm : public QDialog {
    Q_OBJECT
public:
    TE_PostPayrollForm(TE_PayRunData &data, QWidget *parent = nullptr);
    TE_PayRunData &Data;
    DataSource dsRows;
    QDateEdit *cxdePostingDate;
    DataGrid *cxgrdEmployees;
    QPushButton *cxBtnOk, *btnClose;
    void cxBtnOkClick();
};

// Shows the dialog over the month's posting rows with every row selected; the posting date comes back
// also when the user did not confirm. True when he confirmed.
bool ShowPostPayroll(TE_PayRunData &data, QDate &postingDate, const QDate &earliest, const QDate &latest,
                     QWidget *parent = nullptr);

class TE_PayrollProcessForm : public TScreenForm {
    Q_OBJECT
public:
    explicit TE_PayrollProcessForm(QWidget *parent = nullptr);
    ~TE_PayrollProcessForm() override;

    TE_PayRunData Data;
    DataSource dsPayslipLines;

    QLabel *lblTitle;
    QComboBox *cmbMonth;
    QPushButton *cxBtnGenerate, *cxBtnPostPayroll, *cxBtnClearPayroll, *btnClose;
    QGroupBox *grpOptions;
    QPushButton *cxBtnPayslip, *cxBtnSalarySheet, *btnExport;
    QCheckBox *chkLoanDetails, *chkBankAcNo, *chkEmployeeId;
    QTabWidget *cxPageControl;
    QWidget *tsSalaryList;
    PivotGrid *cxPivotSalary;

    // Payslip delivery and the salary ledger.
    TE_PayslipData Payslips;
    QWidget *tsDeliver, *tsLedger;
    QTabWidget *cxDeliverPages;
    QWidget *tsToPrint, *tsToEmail, *tsNotToPrint, *tsSendLog;
    DataGrid *cxgrdToPrint, *cxgrdToEmail, *cxgrdNotToPrint, *cxgrdSendLog, *cxgrdLedger;
    QSpinBox *cxseCopies;
    QLineEdit *edtSubject;
    QPlainTextEdit *memMessage;
    QPushButton *btnPrintSelected, *btnSend, *btnLedgerPrint, *btnLedgerExport;

    void FormShow() override;
    void FormClose() override;
    void MonthChanged();
    void cxBtnGenerateClick();
    void cxBtnClearPayrollClick();
    void cxBtnPostPayrollClick();
    void cxBtnSalarySheetClick();
    void btnExportClick();
    void SetButtons();
    void ShowSalaryList();
    void ApplyRowOptions();
    void cxBtnPayslipClick();
    void EnterDeliverPage();
    void DeliverPageChanged();
    void btnPrintSelectedClick();
    void cxButton1Click();  // Send
    void EnterLedgerPage();
    void btnLedgerPrintClick();
    void btnLedgerExportClick();

protected:
    // The pages and option buttons the later payroll parts add (payslips, delivery, ledger).
    virtual void PageChanged() {}
    bool monthHooked_ = false;

private:
    // The builders of the constructor, in the order it calls them.
    void buildTopBar(QVBoxLayout *l);
    void buildDeliverPage();
    void buildLedgerPage();
    void connectEvents();
    void buildSalaryPivot();
};
