/*
 * Reads the support settings afresh on each load and turns them into links and actions. The chat
 * link and Quick Support take the number and the download page as arguments, so settings must be
 * loaded first.
 */
#include "admin/SupportTicket.h"

#include "platform/sys/IniFile.h"
#include "shell/core/RemoteSupport.h"
#include "shell/core/Secrets.h"

namespace {
const QString kChatSendAddress = QStringLiteral("https://api.whatsapp.com/send");
}

TSupportSettings LoadSupportSettings() {
    const IniFile ini(SettingsFilePath());
    const QString s = QStringLiteral("Settings");
    TSupportSettings t;
    t.supportPage = ini.readString(s, QStringLiteral("SUPPORT_URL")).trimmed();
    t.downloadPage = ini.readString(s, QStringLiteral("SUPPORT_DOWNLOAD_URL")).trimmed();
    t.whatsapp = ini.readString(s, QStringLiteral("SUPPORT_WHATSAPP")).trimmed();
    t.email = ini.readString(s, QStringLiteral("SUPPORT_EMAIL")).trimmed();
    // Blank entries are dropped: "a; ;b;" gives two phones, and an empty value gives an empty
    // list.
    for (const QString &p : ini.readString(s, QStringLiteral("SUPPORT_PHONES")).split(QLatin1Char(';')))
        if (!p.trimmed().isEmpty())
            t.phones << p.trimmed();
    return t;
}

QUrl SupportChatLink(const QString &number) {
    if (number.trimmed().isEmpty())
        return {};
    // Encoded by hand: QUrlQuery leaves a "+" as it is, which the service would read as a blank.
    QUrl url(kChatSendAddress);
    // Only the ends are trimmed: " +1 555 " is sent as phone=%2B1%20555.
    url.setQuery(QStringLiteral("phone=") + QString::fromLatin1(QUrl::toPercentEncoding(number.trimmed())) +
                     QStringLiteral("&text=") +
                     QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Hi Helpdesk"))),
                 QUrl::StrictMode);
    return url;
}

TQuickSupport QuickSupportAction(const QString &programFolder, bool webRemoting,
                                 const QString &downloadPage) {
    if (!webRemoting) {
        const QString installed = InstalledRemoteSupportProgram(programFolder);
        if (!installed.isEmpty())
            return {TQuickSupport::Kind::Start, installed};
    }
    // Reached under web remoting or when no installed program was found; without a page the
    // default result keeps Kind::Nothing and an empty target.
    if (downloadPage.isEmpty())
        return {};
    return {TQuickSupport::Kind::OpenPage, downloadPage};
}
