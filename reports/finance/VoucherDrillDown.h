#pragma once
// Opening the voucher behind a report row in its own entry screen (a tab of the main window, mode text
// "<code>#<voucher number>"), as the statement screen and the quick view do. Main thread only.

#include <QString>

enum class DrillDownScreens {
    Statement,  // receipts and payments may open the detailed receipt-payment screen; expense sheets open
    QuickView,
};

// The screen class a transaction code opens; empty when none does. receiptDetailed: the accounts data
// module's choice for the code.
QString DrillDownScreenClass(int tranCode, DrillDownScreens screens, bool receiptDetailed);

// Opens the voucher under the menu tag and the rights of its code's form (TRANCTRL FORMNO): a user who
// may not open that form is told so and nothing opens. A receipt-type screen opens only while no other
// one is open (nothing happens otherwise). False when nothing opened.
bool OpenVoucherFromReport(int tranCode, qint64 voucherNo, DrillDownScreens screens);
