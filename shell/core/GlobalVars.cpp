/*
 * Defines the program-wide values with what they hold before start-up fills them, guesses the
 * region over HTTP and translates the date format. The region lookup writes its fallback first and
 * overwrites it only from a finished, well-formed answer, so each early return leaves a usable
 * record. It blocks its caller in a local event loop meanwhile.
 */
#include "shell/core/GlobalVars.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

QString DatabaseLocation;
QString SharedFolder;
QString ReportsFolder;
QString SystemFolder;
QString ACReportsFolder, REReportsFolder, IVReportsFolder, SPReportsFolder, EReportsFolder;
QString TempFolder;
QString SystemDirectory;
QString UserDocumentsFolder;
QString DefaultLocationID = QStringLiteral("1");
bool CanChangeCompany = true;
QString SettingsVersion;
QString InvDetEntry;
QString IpInfoHost;
QString UpdateServerUrl;
QString MakerWebUrl;

QString CurrentProgCode = QStringLiteral("MOLVOI");
QString ActiveMenuCaption;

bool PoleDisplayEnabled = false;
QString PoleDisplayPort;
QString ReceiptPrinter;
QString CashDrawer;

namespace {

struct RegionRow {
    const char *code;
    const char *currency;
    const char *country;
};

const RegionRow kRegions[] = {
    {"AU", "AUD", "Australia"},      {"US", "USD", "United States of America"},
    {"BH", "BHD", "Bahrain"},        {"AE", "AED", "United Arab Emirates"},
    {"QA", "QAR", "Qatar"},          {"SA", "SAR", "Saudi Arabia"},
    {"OM", "OMR", "Oman"},           {"IN", "INR", "India"},
    {"KW", "KWD", "Kuwait"},         {"CA", "CAD", "Canada"},
    {"UK", "GBP", "United Kingdom"},
};

}  // namespace

void GetRegionByIpFrom(const QString &host, TRegion &region, int timeoutMs) {
    region.Country_Code = QStringLiteral("BH");
    region.Currency_Code = QStringLiteral("BHD");
    region.Country_Name.clear();
    region.Region_Name.clear();
    region.City.clear();
    if (host.trimmed().isEmpty())
        return;

    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("http://%1/json").arg(host.trimmed())));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    // Declared after the manager so that it is destroyed first; the manager is the reply's parent
    // and would otherwise delete it a second time.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    // This loop keeps handling the thread's other events, so program code can run while the caller
    // waits.
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Bounds the whole exchange, because the transfer timeout starts again whenever bytes arrive.
    // With the loop as its context, the timer cannot fire after the loop is gone.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    // When the timer ended the wait, the reply has no error yet, so isFinished() must be asked as
    // well.
    if (!reply->isFinished() || reply->error() != QNetworkReply::NoError)
        return;

    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    if (!doc.isObject())
        return;
    const QJsonValue country = doc.object().value(QStringLiteral("country"));
    if (!country.isString())
        return;
    // The code is kept even when the table lacks it: "FR" gives FR with BHD and no country name.
    region.Country_Code = country.toString();
    for (const RegionRow &row : kRegions) {
        if (region.Country_Code == QLatin1String(row.code)) {
            region.Currency_Code = QString::fromLatin1(row.currency);
            region.Country_Name = QString::fromLatin1(row.country);
            break;
        }
    }
}

void GetRegionByIp(TRegion &region) {
    GetRegionByIpFrom(IpInfoHost, region);
}

int OpenCashBankForms = 0;
int OpenPDCForms = 0;
int OpenInvoiceForms = 0;

QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
QChar DateSeparator = QLatin1Char('/');

// Qt reads a small m as minutes and knows no capital D or Y, so "DD/mm/YYYY" becomes "dd/MM/yyyy".
QString QtShortDateFormat() {
    QString f = ShortDateFormat;
    f.replace(QLatin1Char('m'), QLatin1Char('M'));
    f.replace(QStringLiteral("D"), QStringLiteral("d")).replace(QStringLiteral("Y"), QStringLiteral("y"));
    return f;
}
