/*
 * Builds the support screen from the stored settings: a chat code, contact details, a remote help
 * button and a pane for the current page. The home and chat buttons, and the help button when it
 * has a page to show, go through navigate, which puts the link in the pane and opens it in the
 * browser. The constructor finishes by doing this for the support page, so opening the screen also
 * opens that page.
 */
#include "admin/ui/SupportTicketForm.h"

#include "platform/report/ReportRenderer.h"
#include "platform/sys/Files.h"
#include "shell/UMPassword.h"
#include "shell/WinUtils.h"
#include "shell/core/SessionState.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TSupportTicketForm::TSupportTicketForm(QWidget *parent) : TScreenBase(parent) {
    setObjectName(QStringLiteral("TSupportTicketForm"));
    setWindowTitle(QStringLiteral("Support"));
    // Read once for this screen. The handlers use this copy, so changed settings show only in a
    // screen opened later.
    Settings = LoadSupportSettings();
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    top->addStretch();
    top->addWidget(btnClose);
    layout->addLayout(top);

    auto *body = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    lblCode = new QLabel(this);
    lblCode->setObjectName(QStringLiteral("lblCode"));
    const QUrl chat = SupportChatLink(Settings.whatsapp);
    // Without a valid chat link the label stays empty.
    if (chat.isValid()) {
        try {
            // The code is fitted into 160 by 160 without changing its proportions. The fast
            // transformation does not blend neighbouring pixels, which keeps the edges of the
            // squares sharp for scanning.
            lblCode->setPixmap(QPixmap::fromImage(renderBarcodeImage(QStringLiteral("QR"), chat.toString()))
                                   .scaled(160, 160, Qt::KeepAspectRatio, Qt::FastTransformation));
        } catch (const std::exception &) {
            // If the code cannot be drawn, the link is shown as text and the rest of the screen is
            // still built.
            lblCode->setText(chat.toString());
        }
    }
    left->addWidget(lblCode);
    left->addWidget(new QLabel(QStringLiteral("Scan this code to start a WhatsApp chat"), this));
    btnTeamViewer = new QPushButton(QStringLiteral("Quick Support"), this);
    btnTeamViewer->setObjectName(QStringLiteral("btnTeamViewer"));
    btnTeamViewer->setMinimumHeight(48);
    QFont big = btnTeamViewer->font();
    // Sized relative to the current font, so a 10 point font becomes 13 point. The font is changed
    // in a copy and has to be set back on the button.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    btnTeamViewer->setFont(big);
    left->addWidget(btnTeamViewer);
    auto *heading = new QLabel(QStringLiteral("Support Contact"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    left->addWidget(heading);
    lblWhatsapp =
        new QPushButton(style()->standardIcon(QStyle::SP_MessageBoxInformation), Settings.whatsapp, this);
    lblWhatsapp->setObjectName(QStringLiteral("lblWhatsapp"));
    lblWhatsapp->setFlat(true);
    // Hidden when no number is set, since the button would show only an icon.
    lblWhatsapp->setVisible(!Settings.whatsapp.isEmpty());
    left->addWidget(lblWhatsapp);
    // One line per entry, phones first: two phones and an e-mail address give three lines. An
    // empty e-mail address is left out, so there is no blank line at the end.
    QStringList contacts = Settings.phones;
    if (!Settings.email.isEmpty())
        contacts << Settings.email;
    lblContacts = new QLabel(contacts.join(QLatin1Char('\n')), this);
    lblContacts->setObjectName(QStringLiteral("lblContacts"));
    lblContacts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    left->addWidget(lblContacts);
    left->addStretch();
    imageHome = new QPushButton(style()->standardIcon(QStyle::SP_DirHomeIcon), QString(), this);
    imageHome->setObjectName(QStringLiteral("imageHome"));
    imageHome->setToolTip(QStringLiteral("Support page"));
    imageHome->setFlat(true);
    left->addWidget(imageHome, 0, Qt::AlignLeft);
    body->addLayout(left);
    lblPage = new QLabel(this);
    lblPage->setObjectName(QStringLiteral("lblPage"));
    lblPage->setWordWrap(true);
    lblPage->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    lblPage->setTextInteractionFlags(Qt::TextBrowserInteraction);
    body->addWidget(lblPage, 1);
    layout->addLayout(body, 1);

    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    connect(imageHome, &QPushButton::clicked, this, [this] { imageHomeClick(); });
    connect(lblWhatsapp, &QPushButton::clicked, this, [this] { lblWhatsappClick(); });
    connect(btnTeamViewer, &QPushButton::clicked, this, [this] { btnTeamViewerClick(); });
    // QLabel does not open external links itself by default, so this signal is what makes the link
    // in the pane work.
    connect(lblPage, &QLabel::linkActivated, this, [](const QString &link) { OpenUrl(link); });
    // Closing the screen also deletes it, so no pointer to it may be used after close.
    setAttribute(Qt::WA_DeleteOnClose);
    // Must come after lblPage is created and Settings is loaded, because navigate writes to the
    // one and the address comes from the other.
    imageHomeClick();
}

// Shared by the buttons. A missing or malformed address replaces the pane's text with a notice,
// and the browser is not called.
void TSupportTicketForm::navigate(const QUrl &url) {
    if (!url.isValid() || url.isEmpty()) {
        lblPage->setText(
            QStringLiteral("The support page is not set up: SUPPORT_URL of the settings names it."));
        return;
    }
    const QString link = url.toString(QUrl::FullyEncoded);
    // Set before the browser is called, so the user has a link to click if no page appears. The
    // single arg call keeps encoded parts such as "%20" from being read as placeholders.
    lblPage->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(link.toHtmlEscaped(), link.toHtmlEscaped()));
    OpenUrl(link);  // a page that cannot be shown is not reported
}

void TSupportTicketForm::imageHomeClick() {
    navigate(QUrl(Settings.supportPage));
}

void TSupportTicketForm::lblWhatsappClick() {
    // The link is built again from the number, the same way as for the code in the constructor, so
    // scanning and clicking lead to the same chat.
    navigate(SupportChatLink(Settings.whatsapp));
}

void TSupportTicketForm::btnTeamViewerClick() {
    // QuickSupportAction makes the choice and this method only carries it out. The meaning of
    // target depends on kind: a program to start without arguments, or the address of a page.
    const TQuickSupport action =
        QuickSupportAction(SysFiles::programFolder(), IsWebRemoting, Settings.downloadPage);
    switch (action.kind) {
        case TQuickSupport::Kind::Start:
            StartProgram(action.target, {});
            break;
        case TQuickSupport::Kind::OpenPage:
            navigate(QUrl(action.target));
            break;
        // Nothing is started and the pane keeps what it shows.
        case TQuickSupport::Kind::Nothing:
            break;
    }
}
