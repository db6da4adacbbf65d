#pragma once
// What the payroll screens share for output: the company pipeline of the report headers, the payroll
// templates of the shared Reports folder (E), the layouts carried with the screens, and the file
// dialogs a test can answer (their object names "PayrollSaveDialog" and "PayrollOpenDialog").

#include <QByteArray>
#include <QString>

class QWidget;
class Report;

// Binds "CompPipeline" (the company row: logo, name, address) to the report.
void BindCompanyPipeline(Report &report);
// Loads a template of the payroll's folder of the shared Reports folder into the report, or, when the
// folder has none, the layout of that name carried with the screens; the report engine's error when
// neither exists or the file is damaged.
void LoadPayrollTemplate(Report &report, const QString &fileName);
// A layout carried with the payroll screens (":/payroll/layouts/<name>").
QByteArray PayrollLayout(const QString &name);
// The chosen file, or empty when the user cancelled.
QString AskSaveFileName(QWidget *parent, const QString &caption, const QString &fileName,
                        const QString &filters);
QString AskOpenFileName(QWidget *parent, const QString &caption, const QString &filters);
