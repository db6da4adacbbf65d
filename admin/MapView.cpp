#include "MapView.h"

#include "platform/sys/IniFile.h"
#include "platform/ui/MessageDlg.h"
#include "shell/UMPassword.h"

#include <QDesktopServices>

namespace {
const QString kDefaultMap = QStringLiteral("https://www.openstreetmap.org/search?query=%1");
}

QUrl MapPageUrl(const QString &address, const QString &pattern) {
    QString p = pattern;
    if (p.isEmpty())
        p = IniFile(SettingsFilePath()).readString(QStringLiteral("Settings"), QStringLiteral("MAP_URL"));
    if (p.isEmpty() || !p.contains(QLatin1String("%1")))
        p = kDefaultMap;
    return QUrl(p.arg(QString::fromLatin1(QUrl::toPercentEncoding(address.trimmed()))), QUrl::StrictMode);
}

void ShowGoogleMap(const QString &name, const QString &address, QWidget *) {
    if (address.trimmed().isEmpty())
        return;
    const QUrl url = MapPageUrl(address);
    if (!url.isValid() ||
        !(url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) ||
        !QDesktopServices::openUrl(url))
        MessageDlg(QStringLiteral("The map of %1 cannot be opened.").arg(name), mtError, mbOK);
}
