#pragma once
// The search dialog of a report: asks for the values of its criteria (Report::searchFields) and checks
// them with reportSearchError before it closes. The dialog (object name "ReportSearchDialog") runs through
// ExecModal, so tests answer it. Main thread only.

#include "platform/report/Report.h"

class QWidget;

// Shows the report's criteria for editing; true when the user confirmed them (the values are then in
// report.searchFields), false when cancelled. A report without criteria gives true at once.
bool showReportSearchDialog(Report &report, QWidget *parent = nullptr);
