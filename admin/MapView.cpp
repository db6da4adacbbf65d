/*
 * Joins the base and the encoded address as plain text, so the base must already end where the
 * address belongs.
 */
#include "admin/MapView.h"

#include "platform/sys/IniFile.h"
#include "shell/core/Secrets.h"

QUrl MapPageUrl(const QString &address, const QString &base) {
    QString b = base;
    if (b.isEmpty())
        b = IniFile(SettingsFilePath()).readString(QStringLiteral("Settings"), QStringLiteral("MAP_URL"));
    b = b.trimmed();
    const QUrl check(b, QUrl::StrictMode);
    if (b.isEmpty() || !check.isValid() || check.scheme() != QLatin1String("https") || check.host().isEmpty())
        return {};
    // "12/4 High St" becomes "12%2F4%20High%20St", staying one path segment.
    return QUrl(b + QString::fromLatin1(QUrl::toPercentEncoding(address)), QUrl::StrictMode);
}
