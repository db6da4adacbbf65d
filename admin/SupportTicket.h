#pragma once
// The support page's settings and actions (the screen TSupportTicketForm is admin/ui/SupportTicketForm).
// Settings of section Settings, none with a built-in value: SUPPORT_URL (the support web page),
// SUPPORT_DOWNLOAD_URL (the remote-support program's download page), SUPPORT_WHATSAPP (the help desk's
// messaging number), SUPPORT_PHONES (telephone lines by country, separated by ";") and SUPPORT_EMAIL. Qt here
// has no embedded browser: the pages open in the desktop's browser and the screen keeps their links. "Quick
// Support" starts the remote-support program only from the program's own folder, with an argument list;
// elsewhere, or under browser remoting, it opens the download page. Main thread only.

#include <QString>
#include <QStringList>
#include <QUrl>

struct TSupportSettings {
    QString supportPage, downloadPage, whatsapp, email;
    QStringList phones;
};
TSupportSettings LoadSupportSettings();

// The chat link: the messaging service's send address with phone = the number and text "Hi Helpdesk";
// invalid without a number.
QUrl SupportChatLink(const QString &number);

// What Quick Support does: start the program found in the program's folder, or open the download page.
struct TQuickSupport {
    enum class Kind { Start, OpenPage, Nothing } kind = Kind::Nothing;
    QString target;  // the program file or the page
};
TQuickSupport QuickSupportAction(const QString &programFolder, bool webRemoting, const QString &downloadPage);
