#pragma once
// The map of a party's address: TGoogleMapForm, a screen in a tab captioned "Company: <name> Address:
// <address>", for the place page of admin/MapView.h. Qt here has no embedded browser, so the screen hands
// the page to the desktop's browser when it opens and keeps the link. Main thread only.

#include "admin/MapView.h"
#include "shell/ScreenBase.h"

#include <QWidget>

class QLabel;
class QPushButton;

// Keeps the name and address for the screen and opens it in a tab; nothing for an empty address.
void ShowGoogleMap(const QString &name, const QString &address, QObject *sender);

class TGoogleMapForm : public TScreenBase {
    Q_OBJECT
public:
    // Shows the name and address kept by the last ShowGoogleMap.
    explicit TGoogleMapForm(QWidget *parent = nullptr);
    QLabel *lblPage;
    QPushButton *btnOpen;
    QUrl Page;  // invalid when the map service is not set up
};
