#pragma once
// The map of an address. Qt here has no browser control, so the map page (setting MAP_URL, "%1" standing
// for the address; OpenStreetMap's search by default) opens in the desktop's browser. Main thread only.

#include <QString>
#include <QUrl>

class QWidget;

// The page that shows the address: the setting's pattern with the address percent-encoded.
QUrl MapPageUrl(const QString &address, const QString &pattern = {});
// Opens the page of a non-empty address; an address the desktop cannot open is reported.
void ShowGoogleMap(const QString &name, const QString &address, QWidget *sender);
