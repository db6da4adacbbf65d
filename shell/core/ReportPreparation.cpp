/*
 * Turns a caller's output choices into settings on a Report object and tells the caller where the
 * report then goes. PrepareReportOutput drives the work: it sets common defaults, fills the
 * company header, runs the one helper that fits the form, adds mail and PDF details, and lets
 * routeOf choose the route last. The order matters, because later steps override earlier ones and
 * the file name depends on the device. The helpers share no state of their own; they change the
 * passed report and read the session's globals. ExportReportToPdf is the one path here that also
 * prints.
 */
#include "shell/core/ReportPreparation.h"

#include "platform/report/ReportDevices.h"
#include "platform/sys/Workstation.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LoginDat.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionReads.h"
#include "shell/core/SessionState.h"
#include "shell/core/SessionUser.h"
#include "shell/core/TextUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

bool ReportShowPrintDialog = true;
// Holds no target until one is assigned; calling an empty std::function throws, so it has to be
// tested before a call.
std::function<void(const QString &path)> ReportFileWritten;

namespace {

// Gives an empty text when no months are found for the current year code; the "FinYr" text then
// ends at its hyphen.
QString yearText() {
    const TFinYearMonths m = ReadFinYearMonths(CurrentFinYrCode);
    return m.found ? FinancialYearText(m.startMonth, m.startYear, m.endMonth, m.endYear) : QString();
}

}  // namespace

QString FreeOutputFileName(const QString &path) {
    if (!QFileInfo::exists(path))
        return path;
    // Splits at the last dot, so "a.b.pdf" gives the stem "a.b" and the suffix ".pdf", and the
    // first name tried is "a.b (2).pdf". Nothing is created here: until the file is written, a
    // second call returns the same path.
    const QFileInfo info(path);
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

QString ReportOutputFileName(const QString &title, ReportDevice device) {
    if (title.isEmpty())
        return FreeOutputFileName(QDir(ReportOutputFolder()).filePath(QStringLiteral("Report.pdf")));
    QString name = ProperCase(title);
    // A slash left in the title would be read as a folder by filePath, and the other characters
    // are refused in Windows file names. "A/B: C" becomes "A_B_ C".
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
    return FreeOutputFileName(QDir(ReportOutputFolder()).filePath(name + deviceFileExtension(device)));
}

QString ReportPreviewCaption(const QString &documentName) {
    QString name = ProperCase(documentName);
    // "Stock Report" leaves "Stock " here, and the trim below makes the caption "Preview: Stock".
    name.remove(QStringLiteral("Report"), Qt::CaseInsensitive);
    return QStringLiteral("Preview: ") + name.trimmed();
}

QStringList ReportMailBody(const QString &title, const QString &contactName) {
    if (contactName.isEmpty())
        return {};
    return {QStringLiteral("Dear ") + contactName + QStringLiteral(",\r\n"),
            QStringLiteral("Please find ") + ProperCase(title) + QStringLiteral(" as attachment\r\n"),
            QStringLiteral("Sincerely,\r\n"), SessionUser.USERNAME, ReadCompanyAddressRow().value(0)};
}

void SetReportHeadingTexts(Report *report, const QString &title) {
    SetReportText(QStringLiteral("Heading"), title.toUpper(), report);
    SetReportText(QStringLiteral("FinYr"), CurrentCompCode + QStringLiteral("-") + yearText(), report);
}

namespace {

void prepareTitled(Report *report, const TReportOutput &output) {
    const QString &title = output.title;
    const bool letter = output.form == TReportOutput::Form::Letter;
    report->showPrintDialog = ReportShowPrintDialog;
    // The extension comes from deviceType, so a device chosen by the caller must already be on the
    // report.
    report->textFileName = ReportOutputFileName(title, report->deviceType);
    // Replaces the whole email record, so the sender, subject and attachment below, and the
    // recipients and body PrepareReportOutput sets later, must come after it.
    report->email = ReportEmailSettings();
    report->email.fromAddress = SessionUser.EMAILADDRESS;
    report->email.fromName = SessionUser.USERNAME;
    report->email.subject = ProperCase(title);
    report->email.attachmentName = letter ? ProperCase(title) : title;
    if (!title.isEmpty())
        report->documentName = title;
    if (letter)
        report->previewPageWidth = true;
    SetReportHeadingTexts(report, title);
}

void preparePrintout(Report *report) {
    report->email.subject.clear();
    report->email.fromAddress.clear();
    report->email.fromName.clear();
    // Drops any folder the report's file name carried: "x/Voucher.pdf" becomes Voucher.pdf in the
    // output folder. The name is not numbered when such a file exists.
    const QString base = QFileInfo(report->textFileName).fileName();
    report->textFileName =
        QDir(ReportOutputFolder()).filePath(base.isEmpty() ? QStringLiteral("Report.pdf") : base);
}

void prepareDirect(Report *report, const TReportOutput &output) {
    report->showPrintDialog = false;
    report->showSearchDialog = false;
    // A given file is taken exactly as it stands, while a title's name goes through
    // FreeOutputFileName. With neither, the report keeps the name it had.
    if (!output.file.isEmpty())
        report->textFileName = output.file;
    else if (!output.title.isEmpty())
        report->textFileName = ReportOutputFileName(output.title, report->deviceType);
    if (!output.title.isEmpty())
        SetReportHeadingTexts(report, output.title);
}

// Under web remoting the report that does not go to the screen is written to the temporary folder.
ReportRoute routeOf(Report *report, const TReportOutput &output) {
    const bool screen = report->deviceType == ReportDevice::Screen;
    if (!WebRemoting::isActive() || output.form == TReportOutput::Form::Direct)
        return screen                             ? ReportRoute::Preview
               : isFileDevice(report->deviceType) ? ReportRoute::File
                                                  : ReportRoute::Printer;
    report->showPrintDialog = false;
    if (screen)
        return ReportRoute::Preview;
    QString name = ProperCase(output.title);
    if (name.isEmpty())
        name = report->name.isEmpty() ? QStringLiteral("Report") : report->name;
    // Must precede the file name below, which takes its extension from the device: a printer
    // report turns into Pdf and gets the PDF extension.
    if (report->deviceType != ReportDevice::Xlsx)
        report->deviceType = ReportDevice::Pdf;
    report->textFileName = QDir(QDir::tempPath()).filePath(name + deviceFileExtension(report->deviceType));
    return ReportRoute::Remote;
}

}  // namespace

ReportRoute PrepareReportOutput(Report *report, const TReportOutput &output) {
    // Comes first because the form helpers build file names from the device and routeOf chooses by
    // it.
    if (output.device)
        report->deviceType = *output.device;
    // These are defaults that the form's helper may override: prepareDirect turns the search
    // dialog off again, and a letter turns previewPageWidth on.
    report->allowPrintToFile = true;
    report->previewZoom = 100;
    report->previewPageWidth = false;
    report->singlePageOnly = output.singlePage;
    report->email.enabled = true;
    report->showSearchDialog = true;
    report->textSearch = true;
    if (output.form != TReportOutput::Form::Direct || !output.title.isEmpty())
        FillReportCompanyHeader(report);
    DisableReportHyperlinks(report);
    if (output.form == TReportOutput::Form::Printout)
        preparePrintout(report);
    else if (output.form == TReportOutput::Form::Direct)
        prepareDirect(report, output);
    else
        prepareTitled(report, output);
    if (!output.mailTo.isEmpty())
        report->email.recipients = {output.mailTo};
    if (!output.title.isEmpty() && !output.mailContact.isEmpty())
        report->email.body = ReportMailBody(output.title, output.mailContact);
    // Has to follow FillReportCompanyHeader, which would otherwise write the name and address
    // back.
    if (!output.companyHeader)
        for (const char *name : {"CompanyName", "Address1", "Address2", "Address3"})
            SetReportText(QString::fromLatin1(name), QString(), report);
    report->pdfAuthor = QStringLiteral("Molvo");
    // Read after the form's helper has settled textFileName; a temporary path set by routeOf
    // afterwards does not reach the PDF title.
    report->pdfTitle = report->textFileName;
    return routeOf(report, output);
}

void ExportReportToPdf(Report *report, const QString &title, QString &fileName, bool attachment) {
    // The fallback also serves as the title passed on, so an untitled export is headed "REPORT".
    const QString name = title.isEmpty() ? QStringLiteral("Report") : title;
    fileName = attachment ? QDir(ReportOutputFolder()).filePath(ProperCase(name) + QStringLiteral(".pdf"))
                          : ReportOutputFileName(name, ReportDevice::Pdf);
    // Passing the path as file makes prepareDirect use it unchanged, so the caller's fileName and
    // the report's agree instead of the name being worked out twice.
    PrepareReportOutput(
        report,
        {.form = TReportOutput::Form::Direct, .title = name, .device = ReportDevice::Pdf, .file = fileName});
    printReport(*report);
}

void FillReportCompanyHeader(Report *report) {
    // A report without the company's texts (pages rendered already) needs no read of them.
    const QStringList names = {QStringLiteral("CompanyName"), QStringLiteral("Address1"),
                               QStringLiteral("Address2"), QStringLiteral("Address3")};
    if (std::none_of(names.begin(), names.end(),
                     [report](const QString &name) { return !report->findByName(name).empty(); }))
        return;
    // Indexes 0 to 8 are read below, so the row must hold at least nine values.
    const QStringList v = ReadCompanyAddressRow();
    SetReportText(QStringLiteral("CompanyName"), v[0], report);
    // A filled v[1] means the address lines are used as stored; otherwise two lines are put
    // together from v[4] to v[8].
    if (!v[1].isEmpty()) {
        SetReportText(QStringLiteral("Address1"), v[1], report);
        SetReportText(QStringLiteral("Address2"), v[2], report);
        SetReportText(QStringLiteral("Address3"), v[3], report);
        return;
    }
    // Empty parts add no gap: "A", "" and "C" give "A  C".
    QString address1 = v[4];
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
    // Written even though it is empty, so that no earlier text stays in the third line.
    SetReportText(QStringLiteral("Address3"), QString(), report);
}

// All eight parameters are strings, so two swapped arguments would still compile; keep the order
// in step with WriteEmailSentLog.
bool LogEmailSent(const QString &sender, const QString &recipient, const QString &contact,
                  const QString &acCode, const QString &ccAddress, const QString &reportType,
                  const QString &status, const QString &statusMessage) {
    return WriteEmailSentLog(sender, recipient, contact, acCode, ccAddress, reportType, status,
                             statusMessage);
}

void GetVoucherTemplateName(const QVariant &templateId, QString &name) {
    name = ReadVoucherTemplateName(templateId);
}
