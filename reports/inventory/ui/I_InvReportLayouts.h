#pragma once
// The layouts the inventory reports carry (Qt resources ":/inventory/reports/<name>.rtm", from the
// folder reports/inventory/ui/layouts). Bind a report's pipelines first: loading checks them.

class Report;
class QString;

// Raises ReportError when the program carries no such layout.
void LoadInventoryLayout(Report &report, const QString &name);
