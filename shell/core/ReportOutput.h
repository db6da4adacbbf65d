#pragma once
// The report output without windows: preparing a report for output (company header, heading and year
// texts, PDF and mail settings, output file name), writing it to a file (PDF, and under web remoting
// the report that does not go to the screen), the log of sent mail (EMAIL_SENTLOG) and the voucher
// template lookup. Rules produce a report with these and printReport (platform/report/ReportDevices.h);
// the preview tab and the mail from the preview are the screens' (shell/ReportOutput.h). Report-engine
// errors propagate; LogEmailSent never raises. Main thread only.

#include "platform/report/Report.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// The session's show-print-dialog choice (set when a report data module records the chosen output).
extern bool ReportShowPrintDialog;

// Told the path of each file the output writes for the user (a saved report, a voucher printed to PDF or a
// spreadsheet), so the user learns where it went; the main window shows it in its status bar.
extern std::function<void(const QString &path)> ReportFileWritten;

// The folder output files go to: the user's documents folder, else the home folder.
QString ReportOutputFolder();
// The output file a title gives: <output folder>/<title in proper case><extension of the device>, or
// <output folder>/Report.pdf without a title; " (2)", " (3)" ... before the extension while a file of the
// name is there, so that no earlier output is written over.
QString ReportOutputFileName(const QString &title, const QString &deviceType);
// path itself when no file has it, else the first free "<name> (n).<extension>" beside it.
QString FreeOutputFileName(const QString &path);
// "Preview: " + the document name in proper case without any "Report", trimmed.
QString ReportPreviewCaption(const QString &documentName);

void FillReportCompanyHeader(Report *report);
// What every output sets: print to file allowed, zoom 100, single pages when asked, mail and text search
// on, the search dialog, the company header, hyperlinks off.
void PrepareReportOutput(Report *report, bool singlePage);
// "Heading" (the title in capitals) and "FinYr" (company code and the financial year's text).
void SetReportHeadingTexts(Report *report, const QString &title);
// The mail text to a named contact; empty without one.
QStringList ReportMailBody(const QString &title, const QString &contactName);
// The titled output's settings: the print dialog choice, the output file, the session user's mail with the
// title as subject and attachment, the document name and the headings.
void PrepareTitledReport(Report *report, const QString &title);
// The settings of a report mailed to one recipient (OutputReportForEmail): the common ones, page width, the
// mail to recipient with the body to contactName, and the company header blanked unless asked for.
void PrepareReportForEmail(Report *report, const QString &title, const QString &recipient,
                           const QString &contactName, bool withCompanyHeader, bool singlePage);
// The settings of EmailReport: the mail without its dialog to recipient, then the titled output's.
void PrepareEmailReport(Report *report, const QString &title, const QString &recipient,
                        const QString &contactName, bool singlePage);

// Sets the PDF author and title; under web remoting a report that does not go to the screen is then written
// without dialogs to the temporary folder as PDF (xlsx stays xlsx): true when it went so.
bool DeliverReportRemotely(Report *report, const QString &title);

// Writes <output folder>/<title in proper case>.pdf without any dialog; fileName receives the path also
// when printing fails (the failure propagates).
// attachment: the file is a mail's attachment, written anew for each mail under the one name the mail
// shows; otherwise an earlier export of the title is kept and this one goes beside it.
void ExportReportToPdf(Report *report, const QString &title, QString &fileName, bool attachment = false);

bool LogEmailSent(const QString &sender, const QString &recipient, const QString &contact,
                  const QString &acCode, const QString &ccAddress, const QString &reportType,
                  const QString &status, const QString &statusMessage);
void GetVoucherTemplateName(const QVariant &templateId, QString &name);
