#pragma once
// The financial reports' entry into the program: their screens under their class names (TLedgerForm,
// TTrialBalanceForm, TReportCentralForm) for the dispatcher and the tab host, and voucher printing for the
// voucher screens. Called once by the program entry, after the singletons are created.

void RegisterFinanceReportScreens();
