#pragma once
// The shared output of every printed report: preparing it (company header, heading and year texts, PDF
// and mail settings, output file name), then a preview tab of the main window or the device the screen
// chose; the mail of a report from its preview; the log of sent mail (EMAIL_SENTLOG) and the voucher
// template lookup. Report-engine errors propagate to the calling screen; LogEmailSent never raises.
// Main thread only.

#include "platform/report/Report.h"

#include <QString>
#include <QVariant>

#include <functional>

class QTabWidget;
class QWidget;

// The session's show-print-dialog choice (set when a report data module records the chosen output).
extern bool ReportShowPrintDialog;

// The main window's page control that preview tabs go into; set by the main window (tests set their own).
extern QTabWidget *ReportPageControl;

// Told the path of each file the output writes for the user (a saved report, a voucher printed to PDF or a
// spreadsheet), so the user learns where it went; the main window shows it in its status bar.
extern std::function<void(const QString &path)> ReportFileWritten;

// The preview form put into a new tab: the host hands it the report, the tab that was active before
// (to return to) and the single-page choice. Subsystems may install their own; the default is a
// ReportPreview that generates the report when shown and mails through MailReportFromPreview.
using ReportPreviewFormFactory =
    std::function<QWidget *(Report *report, QWidget *calleeTab, bool singlePage, QWidget *tab)>;
void SetReportPreviewFormFactory(ReportPreviewFormFactory factory);

void OutputReport(Report *report, const QString &title, bool singlePage);
void OutputReportPlain(Report *report, bool singlePage);
void OutputReportForEmail(Report *report, const QString &title, const QString &recipient,
                          const QString &contactName, bool withCompanyHeader, bool singlePage);
void EmailReport(Report *report, const QString &title, const QString &recipient, const QString &contactName,
                 bool singlePage);
// Writes <output folder>/<title in proper case>.pdf without any dialog; fileName receives the path also
// when printing fails (the failure propagates).
void ExportReportToPdf(Report *report, const QString &title, QString &fileName);
void ShowReportPreviewTab(Report *report, bool singlePage);
// Removes the preview tabs that show report; for an owner that goes before its previews (a screen that
// carries its own report).
void CloseReportPreviewTabs(const Report *report);
void FillReportCompanyHeader(Report *report);

// The preview's mail action: sends the PDF to the report's recipients by the user's mail choice and
// logs the mail when it was sent. False when it was not sent (the reason has been shown).
bool MailReportFromPreview(Report *report, const QString &pdfPath);

bool LogEmailSent(const QString &sender, const QString &recipient, const QString &contact,
                  const QString &acCode, const QString &ccAddress, const QString &reportType,
                  const QString &status, const QString &statusMessage);
void GetVoucherTemplateName(const QVariant &templateId, QString &name);

// Voucher printing as the voucher screens reach it (entered by the financial reports' registration; empty
// until then): the Print button's dialog and the direct-print button, by transaction code, voucher number
// and kind ("A", "B", "C").
using VoucherPrintHook = std::function<void(int tranCode, int vchNo, const QString &kind)>;
extern VoucherPrintHook ShowVoucherPrintDialogHook;
extern VoucherPrintHook PrintVoucherDirectHook;
void ShowNoRecordsFound();

// The output file a title gives: <output folder>/<title in proper case><extension of the device>, or
// <output folder>/Report.pdf without a title.
QString ReportOutputFileName(const QString &title, const QString &deviceType);
// "Preview: " + the document name in proper case without any "Report", trimmed.
QString ReportPreviewCaption(const QString &documentName);
