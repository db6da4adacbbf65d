#pragma once
// The map of a party's address: TGoogleMapForm, a screen in a tab captioned "Company: <name> Address:
// <address>", for the place page of the map service. The page's base address is the setting MAP_URL of
// section Settings, an HTTPS address whose path ends in "/maps/place/" (no built-in value); the address
// text, percent-encoded, is appended to it. Qt here has no embedded browser, so the screen hands the page to
// the desktop's browser when it opens and keeps the link. Main thread only.

#include <QString>
#include <QUrl>
#include <QWidget>

class QLabel;
class QPushButton;

// The place page of the address: the base followed by the encoded address; invalid when the base is empty
// or not an HTTPS address. A base without a value reads the setting.
QUrl MapPageUrl(const QString &address, const QString &base = {});
// Keeps the name and address for the screen and opens it in a tab; nothing for an empty address.
void ShowGoogleMap(const QString &name, const QString &address, QObject *sender);

class TGoogleMapForm : public QWidget {
    Q_OBJECT
public:
    // Shows the name and address kept by the last ShowGoogleMap.
    explicit TGoogleMapForm(QWidget *parent = nullptr);
    QLabel *lblPage;
    QPushButton *btnOpen;
    QUrl Page;  // invalid when the map service is not set up
};
