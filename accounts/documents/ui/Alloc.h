#pragma once
// TAllocForm ("Billwise Allocation"): the modal dialog that settles one voucher line on an open-item
// account against the open items of the account's other side, bill by bill, and ShowBillAllocation that
// opens it. The rows and their arithmetic are TAllocRows. Apply saves the line's settlement (its exchange
// difference with its journal, and the allocations) by mode: statement and line mode in a save of its own
// on SQLConnAcctData; voucher mode hands it to the caller's voucher save sequence, which writes the
// voucher and then the settlement inside the same transaction. The dialog closes after Apply in every case;
// the result says whether a save committed. Main thread only.

#include "accounts/documents/AllocRows.h"

#include "platform/data/DataSource.h"

#include <QDateTime>
#include <QDialog>

#include <functional>

class DataGrid;
class QLabel;
class QMenu;
class QPushButton;

// Voucher mode: the caller's save sequence (VoucherAllocationSave of AllocRows.h) saves the voucher shown
// in the caller's datasets; the caller shows its message.

enum AllocMode : int { amVoucher = 0, amStatement = 1, amLine = 2 };

class TAllocForm : public QDialog {
    Q_OBJECT
public:
    explicit TAllocForm(QWidget *parent = nullptr);
    ~TAllocForm() override;

    // ---- state (set by ShowBillAllocation)
    qint16 AType = amLine;
    QString Voucherno;
    QDateTime voucherdate;
    QString acname;
    bool AllocResult = false;
    DataSet *AHdrDataSet = nullptr;
    DataSet *ADetDataSet = nullptr;
    VoucherAllocationSave VoucherSave;
    TAllocRows Rows;
    DataSet &cdsUnalloc = Rows.cdsUnalloc;
    DataSource dsUnalloc;

    // ---- components
    QLabel *lblAcCode, *lblAcName, *lblVchNo, *lblCurrency, *lblRate, *lblToApply, *lblApplied, *lblBalance;
    QLabel *lblCurrencyCaption, *lblRateCaption;
    DataGrid *cxgrdAlloc;
    QPushButton *btnAutoAllocate, *btnRemove, *btnApply, *btnUndo, *btnPrint;
    QMenu *PopupMenu1;

    // Loads the rows for the line in Rows.line and fills the header.
    void LoadRows();
    void ShowTotals();

    // ---- handlers
    void btnApplyClick();
    void btnUndoClick();
    void btnAutoAllocateClick();
    void btnRemoveClick();
    void btnPrintClick();
    void ShowAllocations1Click();
    void cxgrdAllocColumnRateHeaderClick();
    void cxgrdAllocButtonClick();

private:
    void BuildControls();
    void SetFormats();
    void SaveVoucherMode();
    void SaveAllocationsOnly(bool ownDates);
};

// The banded open-item columns of an allocation grid over TAllocRows::cdsUnalloc, and their captions and
// display formats for a line's currency; the button column is bound to data_modified.
void BuildAllocationColumns(DataGrid &grid);
void SetAllocationFormats(DataGrid &grid, DataSet &rows, const QString &baseCurrency, qint16 baseDecimals,
                          const QString &lineCurrency, qint16 lineDecimals);

// Opens the dialog for one line (AmountToAllocate in CurrencyCode) and returns true when a save committed.
// Voucher mode needs voucherSave; statement mode passes no datasets.
bool ShowBillAllocation(int AType, qint32 TranCode, qint32 TranNo, qint32 SerialNo,
                        const QString &VoucherText, const QDateTime &VoucherDate, const QString &AcCode,
                        const QString &AcName, Currency AmountToAllocate, const QString &DrCr,
                        const QString &CurrencyCode, double Rate, DataSet *HdrDataSet, DataSet *DetDataSet,
                        VoucherAllocationSave voucherSave = {});
