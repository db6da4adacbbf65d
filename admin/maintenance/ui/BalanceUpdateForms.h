#pragma once
// The two maintenance screens ("System Maintenance") that rebuild derived data from the documents:
// TAcbalUpdateForm (account balances and open items of every year) and TIVBalUpdateForm (the stock ledger
// of chosen periods or days, cost-of-sales postings, opening stock, and on its second tab the order and
// reserved quantities, delivery status and assembly costs). The work is the rebuild rules'; the screens
// choose what to run and show where it is. Main thread only.

#include "admin/maintenance/BalanceRebuild.h"
#include "shell/ScreenBase.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;

class TAcbalUpdateForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TAcbalUpdateForm(QWidget *parent = nullptr);
    QPushButton *btnExecute2 = nullptr;
    QPushButton *cxbtnClose = nullptr;
    void btnExecute2Click();
};

class TIVBalUpdateForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TIVBalUpdateForm(QWidget *parent = nullptr);

    QComboBox *cmbYear = nullptr;
    QListWidget *lstPeriods = nullptr;  // one checkable row per period of the current year
    QCheckBox *cxCBSelect = nullptr;
    QCheckBox *cbDay = nullptr;
    QCheckBox *cbCOS = nullptr;
    QDateEdit *edtFromDate = nullptr;
    QDateEdit *edtToDate = nullptr;
    QPushButton *btnExecute = nullptr;
    QLabel *lblStatus = nullptr;
    QLabel *lblStatus2 = nullptr;
    QCheckBox *chkDOStatus = nullptr, *chkAssemblyCost = nullptr, *chkReserved = nullptr,
              *chkOnOrder = nullptr;
    QPushButton *btnRecalc = nullptr;

    void FormShow();
    void btnExecuteClick();
    void btnRecalcClick();
    void SelectAll(bool on);
    // The delivery-order status of the inventory data module, when that module is present.
    static std::function<void()> UpdateDOStatus;

private:
    void showYear(int index);
    void setBusy(bool busy);
    // Runs one step of the current run with its status shown; false once a step of the run has failed,
    // and then the later steps do not run.
    bool step(const QString &status, const std::function<void(DbConnection &)> &work);
    // Ends the run: the done status, or the failed step in the second status line, a summary that the
    // rebuild did not finish, and the error shown. True when every step was done.
    bool finishRun(const QString &done);
    rebuild::StepRun run_;
    QList<rebuild::RebuildYear> years_;
    QList<QList<bool>> ticks_;  // per year, per period
};

// Enters the screens of data administration: backup, restore, year end, consolidation, rebuilds.
void RegisterMaintenanceScreens();
