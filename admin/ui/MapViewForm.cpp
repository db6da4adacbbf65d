/*
 * Opens a map page for an address in the desktop's browser and keeps a tab with the link.
 * ShowGoogleMap stores the name and address in file-level variables and asks MainForm for the
 * screen by its registered name; the constructor then reads them. They must therefore be set
 * before the screen is created.
 */
#include "admin/ui/MapViewForm.h"

#include "shell/Main.h"
#include "shell/WinUtils.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString mapName, mapAddress;  // kept between ShowGoogleMap and the screen's creation
}

void ShowGoogleMap(const QString &name, const QString &address, QObject *sender) {
    // Stored even when the address turns out to be blank and no screen opens.
    mapName = name;
    mapAddress = address;
    if (address.trimmed().isEmpty() || !MainForm)
        return;
    MainForm->CreateForm(QStringLiteral("TGoogleMapForm"), sender, QString());
}

TGoogleMapForm::TGoogleMapForm(QWidget *parent) : TScreenBase(parent) {
    setObjectName(QStringLiteral("TGoogleMapForm"));
    setWindowTitle(QStringLiteral("Company: ") + mapName + QStringLiteral(" Address: ") + mapAddress);
    Page = MapPageUrl(mapAddress);
    auto *layout = new QVBoxLayout(this);
    lblPage = new QLabel(this);
    lblPage->setObjectName(QStringLiteral("lblPage"));
    lblPage->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // With this off, QLabel emits linkActivated, and the click goes through OpenUrl like the
    // button's.
    lblPage->setOpenExternalLinks(false);
    lblPage->setWordWrap(true);
    btnOpen = new QPushButton(QStringLiteral("Open Map"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    layout->addWidget(new QLabel(windowTitle(), this));
    layout->addWidget(lblPage);
    layout->addWidget(btnOpen, 0, Qt::AlignLeft);
    layout->addStretch();
    // Leaves early with the button disabled and neither signal connected, so no invalid address
    // reaches OpenUrl.
    if (!Page.isValid()) {
        lblPage->setText(
            QStringLiteral("The map service is not set up: MAP_URL of the settings names its place "
                           "page, an HTTPS address ending in /maps/place/."));
        btnOpen->setEnabled(false);
        return;
    }
    const QString link = Page.toString(QUrl::FullyEncoded);
    // Both values go into one arg call, which replaces in a single pass. Chained calls could take
    // an encoded "%20" in the link for a placeholder.
    lblPage->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(link.toHtmlEscaped(), link.toHtmlEscaped()));
    connect(lblPage, &QLabel::linkActivated, this, [this] { OpenUrl(Page.toString(QUrl::FullyEncoded)); });
    connect(btnOpen, &QPushButton::clicked, this, [this] { OpenUrl(Page.toString(QUrl::FullyEncoded)); });
    // The page opens as the screen does; a page that cannot be shown is not reported.
    OpenUrl(link);
}
