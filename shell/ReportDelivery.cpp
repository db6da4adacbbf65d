/*
 * Carries a report along the route chosen by PrepareReportOutput: a preview tab, a modal preview
 * window, a device or a file. Preparation runs first in both output functions, because the route
 * and the settings used for printing come out of it. A preview holds the caller's Report by
 * pointer, and CloseReportPreviewTabs finds its tabs by that same pointer. ReportPageControl is
 * the shared state: while it is null a preview tab throws, but printing goes on without a parent
 * window. Mail started from a preview goes through MailReportFromPreview, which also decides how
 * long the PDF lives.
 */
#include "shell/ReportDelivery.h"

#include "platform/report/ReportDevices.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ui/ReportPreview.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiTags.h"
#include "shell/PreviewRB.h"
#include "shell/UMPassword.h"
#include "shell/core/Errors.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionReads.h"
#include "shell/uSMTPMailer.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QVBoxLayout>

QTabWidget *ReportPageControl = nullptr;
VoucherPrintHook ShowVoucherPrintDialogHook;
VoucherPrintHook PrintVoucherDirectHook;

namespace {

// The local static is built on the first call, so a factory can be installed even from another
// file's static initializer, whatever order those run in.
ReportPreviewFormFactory &previewFactory() {
    static ReportPreviewFormFactory factory;
    return factory;
}

// The preview in a window of its own, for a report asked for from a modal window (whose main window does not
// take input meanwhile); returns when the preview is closed.
void ShowReportPreviewModal(Report *report, bool singlePage) {
    // The caption comes from documentName, so a report with no name, or just the name Report,
    // first takes the base name of its file: lists/stock.dat gives stock.
    if ((report->documentName.isEmpty() || report->documentName == QLatin1String("Report")) &&
        !report->fileName.isEmpty())
        report->documentName = QFileInfo(report->fileName).completeBaseName();
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("TReportPreviewModal"));
    dialog.setWindowTitle(ReportPreviewCaption(report->documentName));
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new TPreviewRBForm(&dialog);
    form->SetRptObj(report);
    form->SetSinglePageOnly(singlePage);
    // Hiding the form ends the dialog. The lambda refers to the local dialog, which is still there
    // because ExecModal returns only when the dialog is done.
    form->OnHide = [&dialog](TPreviewRBForm *) { dialog.accept(); };
    layout->addWidget(form);
    // Runs before the dialog is executed, so an error here reaches the caller with no window left
    // open; the dialog's destructor deletes the form.
    form->FormShow();
    dialog.setWindowState(Qt::WindowMaximized);
    ExecModal(dialog);
}

}  // namespace

void SetReportPreviewFormFactory(ReportPreviewFormFactory factory) {
    // An empty factory brings back the default TPreviewRBForm. Tabs already open keep the form
    // they have.
    previewFactory() = std::move(factory);
}

void OutputReport(Report *report, const TReportOutput &output) {
    // Comes before the data check, so that the check renders the report with its final settings.
    const ReportRoute route = PrepareReportOutput(report, output);
    // A report with search fields has its rows chosen in the search dialog, which comes later.
    if (output.form == TReportOutput::Form::Printout && report->searchFields.empty() &&
        ReportRenderer::render(*report).noData) {
        MessageDlg(QStringLiteral("There is no data for this report."), mtInformation, mbOK);
        return;
    }
    switch (route) {
        case ReportRoute::Preview:
            if (output.modal)
                ShowReportPreviewModal(report, output.singlePage);
            else
                ShowReportPreviewTab(report, output.singlePage);
            return;
        // A remote output passes no dialog parent and does not call ReportFileWritten. Printer and
        // File share the code after the switch.
        case ReportRoute::Remote:
            printReport(*report);
            return;
        case ReportRoute::Printer:
        case ReportRoute::File:
            break;
    }
    const bool printed = printReport(*report, ReportPageControl ? ReportPageControl->window() : nullptr);
    // The listener hears of a file only when printing was not cancelled, the route was File and
    // the file is on disk.
    if (printed && route == ReportRoute::File && ReportFileWritten && QFileInfo::exists(report->textFileName))
        ReportFileWritten(report->textFileName);
}

bool OutputRenderedReport(const RenderedReport &rendered, const TReportOutput &output, QWidget *dialogParent,
                          int currentPage) {
    // A temporary Report carries the settings through the preparation, while the pages themselves
    // come from rendered.
    Report settings;
    settings.name = rendered.documentName;
    settings.documentName = rendered.documentName;
    const ReportRoute route = PrepareReportOutput(&settings, output);
    // True here means there was nothing left to do, not that pages were sent.
    if (route == ReportRoute::Preview)
        return true;
    const bool sent =
        sendToDevice(rendered, settings, route == ReportRoute::Remote ? nullptr : dialogParent, currentPage);
    if (sent && route == ReportRoute::File && ReportFileWritten && QFileInfo::exists(settings.textFileName))
        ReportFileWritten(settings.textFileName);
    return sent;
}

void ShowReportPreviewTab(Report *report, bool singlePage) {
    if (!ReportPageControl)
        throw EMvException(QStringLiteral("The main window has no page for the report preview."));
    if ((report->documentName.isEmpty() || report->documentName == QLatin1String("Report")) &&
        !report->fileName.isEmpty())
        report->documentName = QFileInfo(report->fileName).completeBaseName();
    const QString caption = ReportPreviewCaption(report->documentName);
    QWidget *callee = ReportPageControl->currentWidget();
    // Tab texts are stored through literalAmpersands, so the caption is converted the same way
    // before comparing. The loop stops at the first match, since a removal shifts the later
    // indexes.
    for (int i = 0; i < ReportPageControl->count(); ++i) {
        if (ReportPageControl->tabText(i) != literalAmpersands(caption))
            continue;
        // The same report again: its old tab goes (rather than staying behind empty) and a new one shows
        // the new preview; the new one returns where the old one would have.
        QWidget *old = ReportPageControl->widget(i);
        // The tab about to go cannot be the one to return to, so its own return tab is taken over.
        // This has to be read before old is deleted; a tab without a TPreviewRBForm gives no
        // return tab.
        if (callee == old) {
            const TPreviewRBForm *form = old->findChild<TPreviewRBForm *>();
            callee = form ? form->CalleeTab() : nullptr;
        }
        ReportPageControl->removeTab(i);
        // removeTab only detaches the page, so the page has to be deleted as well.
        delete old;
        break;
    }
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget *form = nullptr;
    TPreviewRBForm *previewForm = nullptr;
    if (const ReportPreviewFormFactory &factory = previewFactory()) {
        form = factory(report, callee, singlePage, tab);
    } else {
        previewForm = new TPreviewRBForm(tab);
        previewForm->SetRptObj(report);
        previewForm->SetCalleeTab(callee);
        // Looked up after the old tab is gone and before the new one is added: a callee that stood
        // at 2 behind an old tab at 1 is now at 1.
        previewForm->SetCalleeTabIndex(callee ? ReportPageControl->indexOf(callee) : -1);
        previewForm->SetSinglePageOnly(singlePage);
        previewForm->OnHide = [](TPreviewRBForm *f) {
            QWidget *page = f->parentWidget();
            if (ReportPageControl && page) {
                const int index = ReportPageControl->indexOf(page);
                if (index >= 0)
                    ReportPageControl->removeTab(index);
            }
            // The callback is called by the form, which is a child of page; deleting at once would
            // destroy the form during its own call.
            if (page)
                page->deleteLater();
        };
        form = previewForm;
    }
    form->setWindowTitle(caption);
    layout->addWidget(form);
    const int index = ReportPageControl->addTab(tab, literalAmpersands(caption));
    ReportPageControl->setTabsClosable(true);
    ReportPageControl->setFocus();
    ReportPageControl->setCurrentIndex(index);
    // Stays null for a form from an installed factory, so such a form has to start its own
    // generation.
    if (previewForm) {
        try {
            previewForm->FormShow();
        } catch (...) {
            // A report that cannot be generated leaves no empty tab behind; its error goes to the screen.
            ReportPageControl->removeTab(ReportPageControl->indexOf(tab));
            delete tab;
            // The return tab is selected only if the page control still holds it.
            if (callee && ReportPageControl->indexOf(callee) >= 0)
                ReportPageControl->setCurrentWidget(callee);
            throw;
        }
    }
}

void CloseReportPreviewTabs(const Report *report) {
    if (!ReportPageControl || !report)
        return;
    // Counts down because removing tab 2 leaves 0 and 1 in place, whereas counting up would skip
    // the tab that moves into the gap.
    for (int i = ReportPageControl->count() - 1; i >= 0; --i) {
        QWidget *tab = ReportPageControl->widget(i);
        for (ReportPreview *p : tab->findChildren<ReportPreview *>())
            if (p->report() == report) {
                ReportPageControl->removeTab(i);
                tab->deleteLater();
                break;
            }
    }
}

bool MailReportFromPreview(Report *report, const QString &pdfPath) {
    const ReportEmailSettings &mail = report->email;
    QStringList body;
    // The lines may carry their own line ends, which are dropped because the join adds one: two
    // lines ending in CR LF become two lines with a single newline between them.
    for (const QString &line : mail.body) body << QString(line).remove(QStringLiteral("\r\n"));
    MailDraft draft{mail.recipients.join(QStringLiteral("; ")),
                    mail.copies.join(QStringLiteral("; ")),
                    mail.blindCopies.join(QStringLiteral("; ")),
                    mail.subject.isEmpty() ? report->documentName : mail.subject,
                    body.join(QLatin1Char('\n')),
                    QFileInfo(pdfPath).fileName()};
    if (MailGoesToDesktopProgram())  // the mail program shows the message, reads the copy and sends it
        return SendMailAsUserChose(draft.to, draft.subject, draft.cc, draft.bcc, draft.body, pdfPath);
    // The program sends it itself: the user sees the message first, as a mail program would show it, and
    // the copy goes once the mail went or did not.
    struct Remove {
        // A reference is enough, since the pdfPath parameter outlives this guard. From here on the
        // PDF is deleted on each way out: a cancelled draft, a failed send, a success or an
        // exception.
        const QString &path;
        ~Remove() { QFile::remove(path); }
    } remove{pdfPath};
    if (!ComposeMail(draft))
        return false;
    if (!SendMailAsUserChose(draft.to, draft.subject, draft.cc, draft.bcc, draft.body, pdfPath))
        return false;  // shown by the sender; nothing is logged for a mail that did not go
    // Reached only for mail the program sent itself; the desktop branch returned earlier without a
    // log entry. The log takes the first 30 characters of the subject.
    LogEmailSent(SessionUser.LOGONUSING, draft.to, QString(), QString(), draft.cc, draft.subject.left(30),
                 QStringLiteral("SEND"), QString());
    return true;
}

void ShowNoRecordsFound() {
    MessageDlg(QStringLiteral("Sorry !!! No Records Found."), mtInformation, mbOK);
}
