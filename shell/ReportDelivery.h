#pragma once
// The report output as the screens reach it: OutputReport prepares the report once by the caller's
// TReportOutput (shell/core/ReportPreparation.h) and delivers it by the route the preparation gives: a
// preview tab of the main window (or a window of its own), the printer or a file (the print dialog when
// the report asks for it), or the temporary folder under web remoting; OutputRenderedReport does the same
// for pages rendered already. Also the mail of a report from its preview and the voucher printing hooks.
// Report-engine errors propagate to the calling screen. Main thread only.

#include "platform/report/Report.h"
#include "shell/core/ReportPreparation.h"

#include <QString>
#include <QVariant>

#include <functional>

class QTabWidget;
struct RenderedReport;
class QWidget;

// The main window's page control that preview tabs go into; set by the main window (tests set their own).
extern QTabWidget *ReportPageControl;

// The preview form put into a new tab: the host hands it the report, the tab that was active before
// (to return to) and the single-page choice. Subsystems may install their own; the default is a
// ReportPreview that generates the report when shown and mails through MailReportFromPreview.
using ReportPreviewFormFactory =
    std::function<QWidget *(Report *report, QWidget *calleeTab, bool singlePage, QWidget *tab)>;
void SetReportPreviewFormFactory(ReportPreviewFormFactory factory);

// The one output of a report: prepared by output, then shown (in a tab, or in a window of its own when
// output.modal), printed or written. A printout with no data is told instead; a written file is told to
// ReportFileWritten.
void OutputReport(Report *report, const TReportOutput &output);
// The same output of pages already rendered and previewed (a grid's or a pivot's print, a picture): their
// settings prepared by output, then printed (the print dialog, parented to dialogParent, may offer
// currentPage, an index) or written; the screen has nothing more to show. A printout keeps the print
// dialog. False when the print dialog was cancelled.
bool OutputRenderedReport(const RenderedReport &rendered, const TReportOutput &output, QWidget *dialogParent,
                          int currentPage = -1);
// The preview tab alone, for a report already prepared: a tab of the same caption is replaced.
void ShowReportPreviewTab(Report *report, bool singlePage);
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
