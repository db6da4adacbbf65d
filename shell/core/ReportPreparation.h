#pragma once
// The report output without windows. A caller says what it varies in one TReportOutput (title, device,
// single pages, company header, mail, the form of the output); PrepareReportOutput applies it to the report
// once, with what every output sets and what the session gives (sender, print-dialog choice, output folder,
// company header, heading and year texts), and says by its route where the report goes. The screens deliver
// it with OutputReport (shell/ReportDelivery.h); a rule writes a report to a file device itself with
// printReport (platform/report/ReportDevices.h), or exports a PDF with ExportReportToPdf. Also the output
// file names, the log of sent mail (EMAIL_SENTLOG) and the voucher template lookup. Report-engine errors
// propagate; LogEmailSent never raises. Main thread only.

#include "platform/report/Report.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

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
QString ReportOutputFileName(const QString &title, ReportDevice device);
// path itself when no file has it, else the first free "<name> (n).<extension>" beside it.
QString FreeOutputFileName(const QString &path);
// "Preview: " + the document name in proper case without any "Report", trimmed.
QString ReportPreviewCaption(const QString &documentName);

void FillReportCompanyHeader(Report *report);
// "Heading" (the title in capitals) and "FinYr" (company code and the financial year's text).
void SetReportHeadingTexts(Report *report, const QString &title);
// The mail text to a named contact; empty without one.
QStringList ReportMailBody(const QString &title, const QString &contactName);

// What a caller of the output chooses.
struct TReportOutput {
    enum class Form {
        // The title is the heading ("Heading" in capitals, "FinYr": the company code and the financial
        // year), the output file (ReportOutputFileName), the document name (when given) and the mail's
        // subject and attachment, sent from the session user; the print dialog follows the session's choice.
        Titled,
        // Titled, going to one party by mail: the preview opens fitted to the page width and the
        // attachment is named in proper case.
        Letter,
        // A printout under its own names (a voucher, labels): no title; it keeps its own file name (put
        // into the output folder, Report.pdf without one), its print-dialog choice, texts and mail apart
        // from sender and subject, which it has none of; a report with no data is told ("There is no data
        // for this report.") instead of output.
        Printout,
        // Straight to its device with no window or dialog (a PDF copy, a till receipt): the file is `file`
        // when given, else the title's output file; no print or search dialog, and under web remoting no
        // detour to the temporary folder. With a title, the company header and headings as Titled;
        // without one, the report keeps its own texts.
        Direct,
    };
    Form form = Form::Titled;
    QString title{};
    std::optional<ReportDevice> device{};  // unset keeps the report's own
    bool singlePage = false;
    bool companyHeader = true;  // false leaves the company's name and address blank
    QString mailTo{};           // the one recipient of the mail from the preview; empty names none
    QString mailContact{};      // with a title, the mail's letter to this contact (ReportMailBody)
    QString file{};             // Direct: the file a file device writes
    bool modal = false;         // the preview in a window of its own (asked for from a modal window)
};

// Where a prepared report goes.
enum class ReportRoute {
    Preview,  // a preview tab: the screen device
    Printer,  // the printer (any device that is neither the screen nor a file, which the printing refuses)
    File,     // a file device; the file written is told to ReportFileWritten
    Remote,   // under web remoting, any device but the screen: written without dialogs to the temporary
              // folder, as PDF (xlsx stays xlsx)
};

// Applies output to report: print to file allowed, zoom 100, single pages when asked, mail and text
// search on, the search dialog, the company header, hyperlinks off, the PDF author and title, then the
// form's settings and the route.
ReportRoute PrepareReportOutput(Report *report, const TReportOutput &output);

// Writes <output folder>/<title in proper case>.pdf without any dialog (the Direct output); fileName
// receives the path also when printing fails (the failure propagates).
// attachment: the file is a mail's attachment, written anew for each mail under the one name the mail
// shows; otherwise an earlier export of the title is kept and this one goes beside it.
void ExportReportToPdf(Report *report, const QString &title, QString &fileName, bool attachment = false);

bool LogEmailSent(const QString &sender, const QString &recipient, const QString &contact,
                  const QString &acCode, const QString &ccAddress, const QString &reportType,
                  const QString &status, const QString &statusMessage);
void GetVoucherTemplateName(const QVariant &templateId, QString &name);
