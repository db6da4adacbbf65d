#pragma once
// The financial reports' entry into the program: their screens under their class names (TLedgerForm,
// TTrialBalanceForm, TReportCentralForm) for the dispatcher and the tab host, voucher printing for the
// voucher screens, the voucher report for template design and the party list for the accounts masters.
// Called once by the program entry; the hooks reach the report data module through dmFinRpt when used.

void RegisterFinanceReportScreens();
