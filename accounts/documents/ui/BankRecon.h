#pragma once
// TBankReconForm (accounts form 416, "Bank Reconcillation"): the monthly bank reconciliation of one bank
// account at a time. The screen builds its widgets, binds them to TBankReconData and turns each button
// into one call of it; the arrow column reconciles a row, its header every row. Main thread only.

#include "accounts/core/ui/ScreenForm.h"
#include "accounts/documents/BankReconData.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"

#include <memory>

class DataGrid;
class DBCalcEdit;
class DBLookupCombo;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

class TBankReconForm : public TScreenForm {
    Q_OBJECT
public:
    explicit TBankReconForm(QWidget *parent = nullptr);
    ~TBankReconForm() override;

    TBankReconData data;
    DataSource dsBalance, dsEntries;
    DataSet cdsSides;  // "D" and "C" for the balance side pickers

    QComboBox *LkpBank, *LkpPeriod;
    QPushButton *btnRefresh, *btnEdit, *btnSave, *btnUndo, *btnDelete, *btnLock, *btnPrint,
        *btnRefreshBalance, *btnClose;
    DataGrid *grdRecon;
    DBCalcEdit *edtOpBalance, *edtClBalance;
    DBLookupCombo *cmbOpSide, *cmbClSide;
    QLabel *lblBank, *lblFrom, *lblTo, *lblSystem, *lblReconciled, *lblDifference;

    void FormShow() override;
    void FormClose() override;
    void LkpBankChange();
    void LkpPeriodChange();
    void btnLockClick();
    void btnDeleteClick();
    void btnPrintClick();
    void UpdateButtons();

    Report report;  // the printed reconciliation statement

private:
    void buildLayout();
    // The parts of buildLayout: the bar, the grid of book and bank entries, the controls' events.
    void buildButtonBar(QVBoxLayout *layout);
    void buildReconGrid(QVBoxLayout *layout);
    void connectEvents();
    void reloadPickers();
    void run(const std::function<void()> &action);
    DataSetPipeline pipeline_{QStringLiteral("plOutstanding"), data.cdsOutstanding};
    bool loading_ = false;
};
