/*
 * Prepares reports for output and passes them to a preview tab, a printer or a file. The titled,
 * plain and mail variants differ in the texts, file name and mail settings they write into the
 * Report; then deliver picks the route from deviceType, tag and web remoting. ExportReportToPdf
 * makes no such choice and prints straight to a PDF. These settings stay on the caller's Report
 * after the call, and later steps overwrite earlier ones, so the order of the assignments matters.
 * A preview keeps the report's pointer, and MailReportFromPreview reads the mail settings from the
 * report when the user mails it.
 */
#include "shell/ReportOutput.h"

#include "platform/db/Database.h"
#include "platform/report/ReportDevices.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportRenderer.h"
#include "platform/sys/Workstation.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiTags.h"
#include "shell/PreviewRB.h"
#include "shell/ReportHelpers.h"
#include "shell/UMPassword.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LoginDat.h"
#include "shell/core/Numbering.h"
#include "shell/core/SessionReads.h"
#include "shell/core/TextUtils.h"
#include "shell/uSMTPMailer.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

// The titled outputs copy this into the report, while OutputReportPlain keeps the report's own
// choice. Under web remoting deliver turns the dialog off in either case.
bool ReportShowPrintDialog = true;
QTabWidget *ReportPageControl = nullptr;
// deliver calls this with the path once a file device has written its file; the web remoting
// branch and ExportReportToPdf do not call it.
std::function<void(const QString &path)> ReportFileWritten;
VoucherPrintHook ShowVoucherPrintDialogHook;
VoucherPrintHook PrintVoucherDirectHook;

namespace {

// Built on first use, so installing a factory does not depend on the order in which static objects
// of different files are initialized.
ReportPreviewFormFactory &previewFactory() {
    static ReportPreviewFormFactory factory;
    return factory;
}

// Evaluated on each call, so a changed UserDocumentsFolder counts from the next output on; while
// it is empty, files go to the home folder.
QString outputFolder() {
    return UserDocumentsFolder.isEmpty() ? QDir::homePath() : UserDocumentsFolder;
}

// Empty when no months are found for the current financial year, which setHeadingTexts accepts.
QString yearText() {
    const TFinYearMonths m = ReadFinYearMonths(CurrentFinYrCode);
    return m.found ? FinancialYearText(m.startMonth, m.startYear, m.endMonth, m.endYear) : QString();
}

QStringList mailBody(const QString &title, const QString &contactName) {
    // Without a contact there is nobody to greet, so the mail gets no body at all rather than a
    // letter with a gap in it.
    if (contactName.isEmpty())
        return {};
    return {QStringLiteral("Dear ") + contactName + QStringLiteral(",\r\n"),
            QStringLiteral("Please find ") + ProperCase(title) + QStringLiteral(" as attachment\r\n"),
            QStringLiteral("Sincerely,\r\n"), SessionUser.USERNAME, ReadCompanyAddressRow().value(0)};
}

// Steps shared by the output procedures: dialogs, company header, hyperlinks.
void prepareCommon(Report *report, bool singlePage) {
    // These values replace whatever the report had. A caller that needs another one has to set it
    // afterwards, as OutputReportForEmail does with previewPageWidth.
    report->allowPrintToFile = true;
    report->previewZoom = 100;
    report->previewPageWidth = false;
    report->singlePageOnly = singlePage;
    report->email.enabled = true;
    report->showSearchDialog = true;
    report->textSearch = true;
    FillReportCompanyHeader(report);
    DisableReportHyperlinks(report);
}

// The dash is added even when there is no year text: company code C1 alone gives C1-.
void setHeadingTexts(Report *report, const QString &title) {
    SetReportText(QStringLiteral("Heading"), title.toUpper(), report);
    SetReportText(QStringLiteral("FinYr"), CurrentCompCode + QStringLiteral("-") + yearText(), report);
}

// Under web remoting, a device other than Screen becomes a file in the temporary folder and the
// function ends there. Otherwise printReport takes each device other than Screen, and also a
// Screen report whose tag is already 2; what remains opens a preview tab. The texts and the file
// name must be final before this call.
void deliver(Report *report, const QString &title, bool singlePage) {
    report->pdfAuthor = QStringLiteral("Molvo");
    report->pdfTitle = report->textFileName;
    if (WebRemoting::isActive()) {
        report->showPrintDialog = false;
        if (report->deviceType != QLatin1String("Screen")) {
            QString name = ProperCase(title);
            // OutputReportPlain passes an empty title, so the name falls back to the report's own
            // and at last to Report.
            if (name.isEmpty())
                name = report->name.isEmpty() ? QStringLiteral("Report") : report->name;
            // The type is settled before the extension is taken from it: a report meant for a
            // printer becomes a PDF and is named as one, while XlsxReport keeps its type.
            if (report->deviceType != QLatin1String("XlsxReport"))
                report->deviceType = QStringLiteral("PDF");
            report->textFileName =
                QDir(QDir::tempPath()).filePath(name + deviceFileExtension(report->deviceType));
            printReport(*report);
            return;
        }
    }
    // A tag of 2 means output without preview. It is not reset here, so it stays on the report for
    // the next output.
    if (report->deviceType != QLatin1String("Screen"))
        report->tag = 2;
    if (report->tag != 2) {
        ShowReportPreviewTab(report, singlePage);
        return;
    }
    const bool printed = printReport(*report, ReportPageControl ? ReportPageControl->window() : nullptr);
    // A cancelled print dialog makes printed false, and then no file is announced, even if one of
    // that name exists from before.
    if (printed && isFileDevice(report->deviceType) && ReportFileWritten &&
        QFileInfo::exists(report->textFileName))
        ReportFileWritten(report->textFileName);
}

// Each line is escaped before the join, so an ampersand or angle bracket in the text shows as
// typed while the break tags added between lines still work. Three lines get two breaks.
QString htmlOf(const QStringList &lines) {
    QStringList out;
    for (const QString &line : lines) out << QString(line).remove(QStringLiteral("\r\n")).toHtmlEscaped();
    return out.join(QStringLiteral("<br>\r\n"));
}

}  // namespace

void SetReportPreviewFormFactory(ReportPreviewFormFactory factory) {
    // Affects tabs opened from now on; an empty factory restores the default form.
    previewFactory() = std::move(factory);
}

// The extension follows deviceType, so the device has to be chosen before this is called. An empty
// title gives Report.pdf whatever the device.
QString ReportOutputFileName(const QString &title, const QString &deviceType) {
    if (title.isEmpty())
        return QDir(outputFolder()).filePath(QStringLiteral("Report.pdf"));
    QString name = ProperCase(title);
    // These characters are not allowed in Windows file names, and a slash would also be taken as a
    // folder: 1/2 in a title becomes 1_2.
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
    return QDir(outputFolder()).filePath(name + deviceFileExtension(deviceType));
}

// The word Report is dropped wherever it occurs, in any case, so Stock Report gives Preview:
// Stock. ShowReportPreviewTab matches tabs by this caption, which means that documents named Stock
// and Stock Report replace each other's tab.
QString ReportPreviewCaption(const QString &documentName) {
    QString name = ProperCase(documentName);
    name.remove(QStringLiteral("Report"), Qt::CaseInsensitive);
    return QStringLiteral("Preview: ") + name.trimmed();
}

namespace {
// The titled output of a prepared report: the print dialog setting, the file, the session user's mail with
// the title as subject and attachment, the document name and headings, then the output itself.
void deliverTitled(Report *report, const QString &title, bool singlePage) {
    report->showPrintDialog = ReportShowPrintDialog;
    report->textFileName = ReportOutputFileName(title, report->deviceType);
    report->email.fromAddress = SessionUser.EMAILADDRESS;
    report->email.fromName = SessionUser.USERNAME;
    report->email.subject = ProperCase(title);
    report->email.attachmentName = title;
    // With no title the report keeps its documentName, and the preview can still fall back to the
    // file name.
    if (!title.isEmpty())
        report->documentName = title;
    setHeadingTexts(report, title);
    deliver(report, title, singlePage);
}
}  // namespace

void OutputReport(Report *report, const QString &title, bool singlePage) {
    prepareCommon(report, singlePage);
    // Blank mail settings drop any recipients, copies and body the report brought along;
    // deliverTitled then fills in sender, subject and attachment name.
    report->email = ReportEmailSettings();
    deliverTitled(report, title, singlePage);
}

void OutputReportPlain(Report *report, bool singlePage) {
    const bool dialog = report->showPrintDialog;
    prepareCommon(report, singlePage);
    report->showPrintDialog = dialog;
    // With these left empty, MailReportFromPreview uses the document name as subject and, when
    // sending by SMTP, the session user as sender.
    report->email.subject.clear();
    report->email.fromAddress.clear();
    report->email.fromName.clear();
    // Only the bare file name is kept and moved to the output folder: /tmp/list.txt becomes
    // list.txt there, and an empty name becomes Report.pdf.
    const QString base = QFileInfo(report->textFileName).fileName();
    report->textFileName =
        QDir(outputFolder()).filePath(base.isEmpty() ? QStringLiteral("Report.pdf") : base);
    // A report with search fields has its rows chosen in the search dialog, which comes later.
    if (report->searchFields.empty() && ReportRenderer::render(*report).noData) {
        // This check comes before the route is chosen, so an empty report opens no preview tab
        // either.
        MessageDlg(QStringLiteral("There is no data for this report."), mtInformation, mbOK);
        return;
    }
    deliver(report, QString(), singlePage);
}

void OutputReportForEmail(Report *report, const QString &title, const QString &recipient,
                          const QString &contactName, bool withCompanyHeader, bool singlePage) {
    prepareCommon(report, singlePage);
    // Set after prepareCommon, which has just turned it off.
    report->previewPageWidth = true;
    report->showPrintDialog = ReportShowPrintDialog;
    report->textFileName = ReportOutputFileName(title, report->deviceType);
    report->email = ReportEmailSettings();
    // The list gets one entry even for an empty recipient, whereas EmailReport leaves the list
    // empty in that case.
    report->email.recipients = {recipient};
    report->email.fromAddress = SessionUser.EMAILADDRESS;
    report->email.fromName = SessionUser.USERNAME;
    report->email.subject = ProperCase(title);
    if (!title.isEmpty()) {
        report->email.body = mailBody(title, contactName);
        report->documentName = title;
    }
    report->email.attachmentName = ProperCase(title);
    // prepareCommon has already filled in the company header, so the four texts can only be
    // blanked after it.
    if (!withCompanyHeader)
        for (const char *name : {"CompanyName", "Address1", "Address2", "Address3"})
            SetReportText(QString::fromLatin1(name), QString(), report);
    setHeadingTexts(report, title);
    deliver(report, title, singlePage);
}

// No mail is sent in this function. The settings go along on the report, and delivery follows the
// same path as OutputReport, so a Screen report opens in a preview tab.
void EmailReport(Report *report, const QString &title, const QString &recipient, const QString &contactName,
                 bool singlePage) {
    report->email = ReportEmailSettings();
    // Neither prepareCommon nor deliverTitled touches this flag, so it reaches the delivery
    // unchanged.
    report->email.showDialog = false;
    if (!recipient.isEmpty())
        report->email.recipients = {recipient};
    if (!title.isEmpty())
        report->email.body = mailBody(title, contactName);
    const ReportEmailSettings kept = report->email;
    prepareCommon(report, singlePage);
    report->email.recipients = kept.recipients;
    report->email.body = kept.body;
    deliverTitled(report, title, singlePage);
}

// Bypasses deliver, so neither tag nor web remoting matters and the PDF goes to the output folder.
// The caller gets the path through fileName, which is set before printing starts.
void ExportReportToPdf(Report *report, const QString &title, QString &fileName) {
    const QString name = title.isEmpty() ? QStringLiteral("Report") : title;
    fileName = QDir(outputFolder()).filePath(ProperCase(name) + QStringLiteral(".pdf"));
    setHeadingTexts(report, name);
    FillReportCompanyHeader(report);
    DisableReportHyperlinks(report);
    report->deviceType = QStringLiteral("PDF");
    // With both dialogs off the export runs without questions. The two flags and the PDF device
    // remain set on the report afterwards.
    report->showPrintDialog = false;
    report->showSearchDialog = false;
    report->textFileName = fileName;
    report->pdfAuthor = QStringLiteral("Molvo");
    report->pdfTitle = fileName;
    printReport(*report);
}

// Opens the preview in a new tab and makes it current, first removing a tab with the same caption.
// The tab that was current is remembered as callee, so that the form, or the error path below, can
// go back to it.
void ShowReportPreviewTab(Report *report, bool singlePage) {
    if (!ReportPageControl)
        throw EMvException(QStringLiteral("The main window has no page for the report preview."));
    if ((report->documentName.isEmpty() || report->documentName == QLatin1String("Report")) &&
        !report->fileName.isEmpty())
        report->documentName = QFileInfo(report->fileName).completeBaseName();
    const QString caption = ReportPreviewCaption(report->documentName);
    QWidget *callee = ReportPageControl->currentWidget();
    for (int i = 0; i < ReportPageControl->count(); ++i) {
        if (ReportPageControl->tabText(i) != literalAmpersands(caption))
            continue;
        // The same report again: its old tab goes (rather than staying behind empty) and a new one shows
        // the new preview; the new one returns where the old one would have.
        QWidget *old = ReportPageControl->widget(i);
        // When the replaced tab is the current one, its own callee is inherited. Otherwise the new
        // form would hold a pointer to the page deleted a few lines below.
        if (callee == old) {
            const TPreviewRBForm *form = old->findChild<TPreviewRBForm *>();
            callee = form ? form->CalleeTab() : nullptr;
        }
        ReportPageControl->removeTab(i);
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
        // Taken after the old tab was removed, so the index fits the remaining tabs; -1 stands for
        // no callee.
        previewForm->SetCalleeTabIndex(callee ? ReportPageControl->indexOf(callee) : -1);
        previewForm->SetSinglePageOnly(singlePage);
        // Detaches the page at once but deletes it later, because the form that makes this call is
        // a child of that page.
        previewForm->OnHide = [](TPreviewRBForm *f) {
            QWidget *page = f->parentWidget();
            if (ReportPageControl && page) {
                const int index = ReportPageControl->indexOf(page);
                if (index >= 0)
                    ReportPageControl->removeTab(index);
            }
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
    // Only the default form is started here; a factory's form is expected to generate its report
    // by itself.
    if (previewForm) {
        try {
            previewForm->FormShow();
        } catch (...) {
            // A report that cannot be generated leaves no empty tab behind; its error goes to the screen.
            ReportPageControl->removeTab(ReportPageControl->indexOf(tab));
            // Deletes the form too, as a child of the tab. The original error is then rethrown to
            // the caller.
            delete tab;
            if (callee && ReportPageControl->indexOf(callee) >= 0)
                ReportPageControl->setCurrentWidget(callee);
            throw;
        }
    }
}

void CloseReportPreviewTabs(const Report *report) {
    if (!ReportPageControl || !report)
        return;
    // Going from the last tab down keeps the indexes still to be visited valid after a removal.
    for (int i = ReportPageControl->count() - 1; i >= 0; --i) {
        QWidget *tab = ReportPageControl->widget(i);
        // The report is compared by address only. After a match the inner loop ends, since the tab
        // has already been taken out and must not be removed twice.
        for (ReportPreview *p : tab->findChildren<ReportPreview *>())
            if (p->report() == report) {
                ReportPageControl->removeTab(i);
                tab->deleteLater();
                break;
            }
    }
}

void FillReportCompanyHeader(Report *report) {
    const QStringList v = ReadCompanyAddressRow();
    SetReportText(QStringLiteral("CompanyName"), v[0], report);
    // A filled second entry means the row has ready-made address lines, and these are copied as
    // they are. Otherwise the lines are put together from entries 4 to 8, so the row must then
    // hold at least nine.
    if (!v[1].isEmpty()) {
        SetReportText(QStringLiteral("Address1"), v[1], report);
        SetReportText(QStringLiteral("Address2"), v[2], report);
        SetReportText(QStringLiteral("Address3"), v[3], report);
        return;
    }
    QString address1 = v[4];
    // Empty parts are left out together with their separator: 12 High St, an empty entry and Leeds
    // give the two filled parts with two spaces between them.
    if (!v[5].isEmpty())
        address1 += QStringLiteral("  ") + v[5];
    if (!v[6].isEmpty())
        address1 += QStringLiteral("  ") + v[6];
    QString address2;
    if (!v[7].isEmpty())
        address2 = QStringLiteral("Tel: ") + v[7];
    if (!v[8].isEmpty())
        address2 += QStringLiteral("  Fax: ") + v[8];
    SetReportText(QStringLiteral("Address1"), address1, report);
    SetReportText(QStringLiteral("Address2"), address2, report);
    // Blanked explicitly, since the composed address has only two lines and the report might still
    // show a third from an earlier fill.
    SetReportText(QStringLiteral("Address3"), QString(), report);
}

bool MailReportFromPreview(Report *report, const QString &pdfPath) {
    const ReportEmailSettings &mail = report->email;
    const QString recipients = mail.recipients.join(QStringLiteral("; "));
    const QString cc = mail.copies.join(QStringLiteral("; "));
    const QString bcc = mail.blindCopies.join(QStringLiteral("; "));
    const QString subject = mail.subject.isEmpty() ? report->documentName : mail.subject;
    const QString mailClient = SessionUser.USE_MAILCLIENT;
    // Both values go to SendMailOutlook, whose result is returned without a log entry. The body
    // lines are joined with nothing between them, so they rely on their own line ends.
    if (mailClient == QLatin1String("Y") || mailClient == QLatin1String("N"))
        return SendMailOutlook(subject, recipients, cc, bcc, pdfPath, mail.body.join(QString()));
    try {
        // Sender details missing from the report are taken from the session user, so a report
        // prepared by OutputReportPlain can still be mailed.
        SendMailSmtp(mail.fromAddress.isEmpty() ? SessionUser.EMAILADDRESS : mail.fromAddress,
                     mail.fromName.isEmpty() ? SessionUser.USERNAME : mail.fromName, recipients, subject, cc,
                     bcc, htmlOf(mail.body), pdfPath);
    } catch (const std::exception &) {
        return false;  // shown by the sender; nothing is logged for a mail that did not go
    }
    // Only a completed SMTP send gets here. The subject, cut to 30 characters, is logged as the
    // report type, and the contact and account code stay empty.
    LogEmailSent(SessionUser.LOGONUSING, recipients, QString(), QString(), cc, subject.left(30),
                 QStringLiteral("SEND"), QString());
    return true;
}

bool LogEmailSent(const QString &sender, const QString &recipient, const QString &contact,
                  const QString &acCode, const QString &ccAddress, const QString &reportType,
                  const QString &status, const QString &statusMessage) {
    // The result of the write is passed back; MailReportFromPreview ignores it, so a mail that
    // went counts as sent even if logging it returns false.
    return WriteEmailSentLog(sender, recipient, contact, acCode, ccAddress, reportType, status,
                             statusMessage);
}

void GetVoucherTemplateName(const QVariant &templateId, QString &name) {
    name = ReadVoucherTemplateName(templateId);
}

void ShowNoRecordsFound() {
    MessageDlg(QStringLiteral("Sorry !!! No Records Found."), mtInformation, mbOK);
}
