#pragma once
// One month's additions and deductions (E_PAYTRANS) without their widgets: the month's rows, the
// employees who had joined by the month's first day, the monthly pay items (types "3" and "4"), and the
// month's editable state (open while its E_PAYHDR.ISCLOSED is not 1). Rows are saved together in one
// transaction; a delete is written at once. The pay run of the month picks the rows up. Main thread only.

#include "E_Common.h"
#include "shell/core/DataChain.h"

#include <QList>

class TE_AddDedData {
public:
    TE_AddDedData();
    TE_AddDedData(const TE_AddDedData &) = delete;
    TE_AddDedData &operator=(const TE_AddDedData &) = delete;

    QList<TPayPeriod> Periods;  // the open year's periods
    void LoadPeriods();
    TPayPeriod Month;
    bool Editable = false;
    // Chooses the month: its rows, its state, the employees offered for it and the pay items.
    void SetMonth(const TPayPeriod &month);
    void ReloadMonth();

    DataChain Rows;  // E_PAYTRANS of the month, with EMPNAME, ID and PAYMENTDESC looked up
    DataSet &cdsRows = Rows.cds;
    DataChain EmployeesL, PayItemsL;  // offered: the employees joined by the month's first day
    DataChain NamesL;                 // every employee, for the names of the rows

    // Appends a row of the month with the next SLNO (refused in a closed month).
    void Add();
    // Drops an entered row that lacks the employee, the pay item or the amount, then writes every pending
    // change in one transaction; a refused row leaves everything pending with "Error: Unable to save".
    void Save();
    void Undo();
    // Deletes the current row and writes the deletion at once.
    void DeleteCurrent();
    void Close();
};
