/*
 * Fills in a report's headings, company details, mail settings and file name, and prints it to a
 * file where no window is involved. The preparing functions build on each other: common settings
 * first, then title, mail and headings, with texts placed by component name through SetReportText.
 * Order matters, because later assignments overwrite earlier ones and some functions replace the
 * mail settings whole. The report's device type must be set before a file name is worked out,
 * since the extension comes from it. The report pointer must not be null.
 */
#include "shell/core/ReportOutput.h"

#include "platform/report/ReportDevices.h"
#include "platform/sys/Workstation.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LoginDat.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionReads.h"
#include "shell/core/SessionUser.h"
#include "shell/core/TextUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

bool ReportShowPrintDialog = true;
// Empty until something is assigned, so test it before calling: calling an empty std::function
// throws.
std::function<void(const QString &path)> ReportFileWritten;

namespace {

// An unknown financial year gives an empty text, which leaves the "FinYr" heading as the company
// code and a dash.
QString yearText() {
    const TFinYearMonths m = ReadFinYearMonths(CurrentFinYrCode);
    return m.found ? FinancialYearText(m.startMonth, m.startYear, m.endMonth, m.endYear) : QString();
}

}  // namespace

QString FreeOutputFileName(const QString &path) {
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    // completeBaseName cuts at the last dot only, so a taken "Sales.2024.pdf" becomes "Sales.2024
    // (2).pdf", then "(3)" and so on. The count starts at 2 because the plain name stands for the
    // first.
    const QString stem = info.dir().filePath(info.completeBaseName());
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString next = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix);
        if (!QFileInfo::exists(next))
            return next;
    }
}

QString ReportOutputFolder() {
    return UserDocumentsFolder.isEmpty() ? QDir::homePath() : UserDocumentsFolder;
}

QString ReportOutputFileName(const QString &title, const QString &deviceType) {
    if (title.isEmpty())
        return FreeOutputFileName(QDir(ReportOutputFolder()).filePath(QStringLiteral("Report.pdf")));
    QString name = ProperCase(title);
    // Characters that file names cannot hold on Windows become underscores; a slash would
    // otherwise be read as a folder. "Sales 1/2" gives "Sales 1_2".
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
    return FreeOutputFileName(QDir(ReportOutputFolder()).filePath(name + deviceFileExtension(deviceType)));
}

QString ReportPreviewCaption(const QString &documentName) {
    QString name = ProperCase(documentName);
    // Removes the word wherever it occurs and in any case, then trims the blank it leaves: "Stock
    // Report" gives "Preview: Stock".
    name.remove(QStringLiteral("Report"), Qt::CaseInsensitive);
    return QStringLiteral("Preview: ") + name.trimmed();
}

QStringList ReportMailBody(const QString &title, const QString &contactName) {
    if (contactName.isEmpty())
        return {};
    // value(0) yields an empty last line instead of failing when the address row has no entries.
    return {QStringLiteral("Dear ") + contactName + QStringLiteral(",\r\n"),
            QStringLiteral("Please find ") + ProperCase(title) + QStringLiteral(" as attachment\r\n"),
            QStringLiteral("Sincerely,\r\n"), SessionUser.USERNAME, ReadCompanyAddressRow().value(0)};
}

void PrepareReportOutput(Report *report, bool singlePage) {
    report->allowPrintToFile = true;
    report->previewZoom = 100;
    report->previewPageWidth = false;
    report->singlePageOnly = singlePage;
    report->email.enabled = true;
    report->showSearchDialog = true;
    report->textSearch = true;
    // The company header is filled in here, so a caller that wants it blank has to clear it after
    // this call.
    FillReportCompanyHeader(report);
    DisableReportHyperlinks(report);
}

void SetReportHeadingTexts(Report *report, const QString &title) {
    SetReportText(QStringLiteral("Heading"), title.toUpper(), report);
    SetReportText(QStringLiteral("FinYr"), CurrentCompCode + QStringLiteral("-") + yearText(), report);
}

void PrepareTitledReport(Report *report, const QString &title) {
    report->showPrintDialog = ReportShowPrintDialog;
    report->textFileName = ReportOutputFileName(title, report->deviceType);
    report->email.fromAddress = SessionUser.EMAILADDRESS;
    report->email.fromName = SessionUser.USERNAME;
    report->email.subject = ProperCase(title);
    report->email.attachmentName = title;
    // Without a title the report keeps the document name it already has.
    if (!title.isEmpty())
        report->documentName = title;
    SetReportHeadingTexts(report, title);
}

void PrepareReportForEmail(Report *report, const QString &title, const QString &recipient,
                           const QString &contactName, bool withCompanyHeader, bool singlePage) {
    PrepareReportOutput(report, singlePage);
    // Has to follow PrepareReportOutput, which switches page width off.
    report->previewPageWidth = true;
    report->showPrintDialog = ReportShowPrintDialog;
    report->textFileName = ReportOutputFileName(title, report->deviceType);
    // Starting from fresh settings drops recipients and texts left from an earlier mail. Any mail
    // setting made before this line is lost, so the assignments come after it.
    report->email = ReportEmailSettings();
    report->email.recipients = {recipient};
    report->email.fromAddress = SessionUser.EMAILADDRESS;
    report->email.fromName = SessionUser.USERNAME;
    report->email.subject = ProperCase(title);
    if (!title.isEmpty()) {
        report->email.body = ReportMailBody(title, contactName);
        report->documentName = title;
    }
    report->email.attachmentName = ProperCase(title);
    // Undoes the header PrepareReportOutput has just filled in, by emptying the four texts.
    if (!withCompanyHeader)
        for (const char *name : {"CompanyName", "Address1", "Address2", "Address3"})
            SetReportText(QString::fromLatin1(name), QString(), report);
    SetReportHeadingTexts(report, title);
}

// An empty recipient leaves the recipient list at its default, and the body is built only with a
// title. PrepareTitledReport runs last, so its sender, subject and attachment name are the ones
// that stay; the attachment carries the title as given, not in proper case as in
// PrepareReportForEmail.
void PrepareEmailReport(Report *report, const QString &title, const QString &recipient,
                        const QString &contactName, bool singlePage) {
    report->email = ReportEmailSettings();
    report->email.showDialog = false;
    if (!recipient.isEmpty())
        report->email.recipients = {recipient};
    if (!title.isEmpty())
        report->email.body = ReportMailBody(title, contactName);
    const ReportEmailSettings kept = report->email;
    PrepareReportOutput(report, singlePage);
    report->email.recipients = kept.recipients;
    report->email.body = kept.body;
    PrepareTitledReport(report, title);
}

bool DeliverReportRemotely(Report *report, const QString &title) {
    report->pdfAuthor = QStringLiteral("Molvo");
    // Takes the file name as it stands on entry, before the temporary path replaces it, so the
    // titled settings must already be in place.
    report->pdfTitle = report->textFileName;
    if (!WebRemoting::isActive())
        return false;
    // Also applies to a report bound for the screen, although false is then returned and the
    // output is left to the caller.
    report->showPrintDialog = false;
    if (report->deviceType == QLatin1String("Screen"))
        return false;
    QString name = ProperCase(title);
    if (name.isEmpty())
        name = report->name.isEmpty() ? QStringLiteral("Report") : report->name;
    // The device is settled before the path is built, so that a printer report turned into PDF
    // also gets the PDF extension.
    if (report->deviceType != QLatin1String("XlsxReport"))
        report->deviceType = QStringLiteral("PDF");
    report->textFileName = QDir(QDir::tempPath()).filePath(name + deviceFileExtension(report->deviceType));
    printReport(*report);
    return true;
}

void ExportReportToPdf(Report *report, const QString &title, QString &fileName, bool attachment) {
    const QString name = title.isEmpty() ? QStringLiteral("Report") : title;
    const QString path = QDir(ReportOutputFolder()).filePath(ProperCase(name) + QStringLiteral(".pdf"));
    // With "Statement.pdf" already there, an attachment goes to that same path, while an ordinary
    // export goes to "Statement (2).pdf".
    fileName = attachment ? path : FreeOutputFileName(path);
    SetReportHeadingTexts(report, name);
    FillReportCompanyHeader(report);
    DisableReportHyperlinks(report);
    // These settings are not put back: after the call the report still has PDF as its device and
    // its dialogs off.
    report->deviceType = QStringLiteral("PDF");
    report->showPrintDialog = false;
    report->showSearchDialog = false;
    report->textFileName = fileName;
    report->pdfAuthor = QStringLiteral("Molvo");
    report->pdfTitle = fileName;
    printReport(*report);
}

void FillReportCompanyHeader(Report *report) {
    const QStringList v = ReadCompanyAddressRow();
    SetReportText(QStringLiteral("CompanyName"), v[0], report);
    // A filled entry 1 means entries 1 to 3 are used as the address lines as they are. Otherwise
    // the lines are put together from entries 4 to 8, so the row must hold at least nine entries.
    if (!v[1].isEmpty()) {
        SetReportText(QStringLiteral("Address1"), v[1], report);
        SetReportText(QStringLiteral("Address2"), v[2], report);
        SetReportText(QStringLiteral("Address3"), v[3], report);
        return;
    }
    QString address1 = v[4];
    if (!v[5].isEmpty())
        address1 += QStringLiteral("  ") + v[5];
    if (!v[6].isEmpty())
        address1 += QStringLiteral("  ") + v[6];
    // Telephone "123" and fax "456" give "Tel: 123  Fax: 456"; with neither, the line is empty.
    QString address2;
    if (!v[7].isEmpty())
        address2 = QStringLiteral("Tel: ") + v[7];
    if (!v[8].isEmpty())
        address2 += QStringLiteral("  Fax: ") + v[8];
    SetReportText(QStringLiteral("Address1"), address1, report);
    SetReportText(QStringLiteral("Address2"), address2, report);
    // Clears the third line, so a text from the template or an earlier fill does not remain under
    // the composed address.
    SetReportText(QStringLiteral("Address3"), QString(), report);
}

bool LogEmailSent(const QString &sender, const QString &recipient, const QString &contact,
                  const QString &acCode, const QString &ccAddress, const QString &reportType,
                  const QString &status, const QString &statusMessage) {
    return WriteEmailSentLog(sender, recipient, contact, acCode, ccAddress, reportType, status,
                             statusMessage);
}

void GetVoucherTemplateName(const QVariant &templateId, QString &name) {
    name = ReadVoucherTemplateName(templateId);
}
