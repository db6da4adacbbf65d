#pragma once
// The shared output of every printed report as the screens reach it: prepared by the window-free output
// (shell/core/ReportOutput.h), then a preview tab of the main window or the device the screen chose, with
// the print dialog; the mail of a report from its preview. Report-engine errors propagate to the calling
// screen. Main thread only.

#include "platform/report/Report.h"
#include "shell/core/ReportOutput.h"

#include <QString>
#include <QVariant>

#include <functional>

class QTabWidget;
class QWidget;

// The main window's page control that preview tabs go into; set by the main window (tests set their own).
extern QTabWidget *ReportPageControl;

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
void ShowReportPreviewTab(Report *report, bool singlePage);
// The same preview in a window of its own, for a report asked for from a modal window (whose main window
// does not take input meanwhile); returns when the preview is closed. Report-engine errors propagate.
void ShowReportPreviewModal(Report *report, bool singlePage);
// Removes the preview tabs that show report; for an owner that goes before its previews (a screen that
// carries its own report).
void CloseReportPreviewTabs(const Report *report);

// The preview's mail action: sends the PDF to the report's recipients by the user's mail choice and
// logs the mail when it was sent. False when it was not sent (the reason has been shown).
bool MailReportFromPreview(Report *report, const QString &pdfPath);

// Voucher printing as the voucher screens reach it (entered by the financial reports' registration; empty
// until then): the Print button's dialog and the direct-print button, by transaction code, voucher number
// and kind ("A", "B", "C").
using VoucherPrintHook = std::function<void(int tranCode, int vchNo, const QString &kind)>;
extern VoucherPrintHook ShowVoucherPrintDialogHook;
extern VoucherPrintHook PrintVoucherDirectHook;
void ShowNoRecordsFound();
