#pragma once
// The place page of the map service for a party's address (the screen is admin/ui/MapViewForm). The page's
// base address is the setting MAP_URL of section Settings, an HTTPS address whose path ends in
// "/maps/place/" (no built-in value); the address text, percent-encoded, is appended to it.

#include <QString>
#include <QUrl>

// The place page of the address: the base followed by the encoded address; invalid when the base is empty
// or not an HTTPS address. A base without a value reads the setting.
QUrl MapPageUrl(const QString &address, const QString &base = {});
