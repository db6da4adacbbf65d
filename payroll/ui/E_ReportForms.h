#pragma once
// The payroll's report screens: payslips (301), the salary list (302), my payslips (303), document
// expiry (304) and attendance (305). Each chooses its month (or date) and prints through a template of
// the payroll's Reports folder. The data are TE_PayrollReportData's. Main thread only.

#include "accounts/core/ui/ScreenForm.h"
#include "payroll/E_Leave.h"

class QComboBox;
class QDateEdit;
class QPushButton;
class Report;

// A month of the active year ("mmmm yyyy"), the current one chosen, with Print and Close.
class TE_MonthReportForm : public TScreenForm {
    Q_OBJECT
public:
    TE_MonthReportForm(const QString &caption, QWidget *parent = nullptr);
    TE_PayrollReportData Data;
    QList<TPayPeriod> Periods;
    QComboBox *cmbMonth;
    QDateEdit *cxdeAsOn = nullptr;  // the date screens' box in place of the month
    QPushButton *btnPrint, *btnClose;
    void FormShow() override;
    void FormClose() override;
    TPayPeriod Month() const;
    virtual void Print() = 0;

protected:
    // Loads the template of the payroll folder over the dataset's pipeline and puts the report out.
    void output(DataSet &rows, const QString &pipeline, const QString &templateName,
                const QString &monthLabel, bool currencyLabel, bool formatAmounts, const QString &title,
                bool singlePage);
};

class TE_PayslipReportForm : public TE_MonthReportForm {
    Q_OBJECT
public:
    explicit TE_PayslipReportForm(QWidget *parent = nullptr);
    void Print() override;
};

class TE_MyPayslipReportForm : public TE_MonthReportForm {
    Q_OBJECT
public:
    explicit TE_MyPayslipReportForm(QWidget *parent = nullptr);
    void Print() override;
};

class TE_SalaryListReportForm : public TE_MonthReportForm {
    Q_OBJECT
public:
    explicit TE_SalaryListReportForm(QWidget *parent = nullptr);
    void Print() override;
};

class TE_AttendanceForm : public TE_MonthReportForm {
    Q_OBJECT
public:
    explicit TE_AttendanceForm(QWidget *parent = nullptr);
    void Print() override;
};

class TE_DocExpiryReportForm : public TE_MonthReportForm {
    Q_OBJECT
public:
    explicit TE_DocExpiryReportForm(QWidget *parent = nullptr);
    void FormShow() override;
    void Print() override;
};
