#pragma once
// TPrevAllocForm ("Allocations"): the read-only list of what one line of an account allocated and what
// was allocated against it, with the other voucher's type, number, date, currency and rate and the
// applied amounts. ShowPreviousAllocations (DataUpdations.h) opens it modally at the mouse position.
// Main thread only.

#include "shell/core/DataChain.h"

#include <QDialog>

class DataGrid;
class QPushButton;

class TPrevAllocForm : public QDialog {
    Q_OBJECT
public:
    explicit TPrevAllocForm(QWidget *parent = nullptr);
    ~TPrevAllocForm() override;

    // Reads the allocations of line (code, number, serial) on the account.
    void OpenAllocations(qint32 TranCode, qint32 TranNo, qint32 SerialNo, const QString &AcCode);

    DataChain PrevAlloc;
    DataSet &cdsPrevAlloc = PrevAlloc.cds;
    DataGrid *cxgrdPrevAlloc;
    QPushButton *btnClose;
};
