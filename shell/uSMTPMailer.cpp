/*
 * Gathers the ways a mail leaves the program and the two dialogs that go before it.
 * SendMailAsUserChose picks a route from SessionUser: the desktop's mail program, or one of two
 * SMTP senders that build their server and message through the same helpers and hand them to
 * sendMail. A sender that fails over SMTP shows a box and throws, and SendMailAsUserChose turns
 * that into a false result with a reason. TSendMail is a separate route: a thread object filled
 * through setters, started once, reporting trouble through the main thread and deleting itself.
 * The SMTP routes read MailSettings, so LoadMailSettings has to run before its fields are used.
 */
#include "shell/uSMTPMailer.h"

#include "platform/net/Mail.h"
#include "platform/sys/IniFile.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "shell/UMPassword.h"
#include "shell/core/GlobalVars.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextEdit>

// Shared by the SMTP senders and TSendMail::run. Loaded guards the other two fields, so values put
// in beforehand with Loaded set to true are kept and the settings file is not read.
TMailSettings MailSettings;

void LoadMailSettings() {
    if (MailSettings.Loaded)
        return;
    // Read once per process: a later change to the settings file has no effect until Loaded is
    // cleared or the program restarts.
    const IniFile ini(SettingsFilePath());
    MailSettings.HostedSmtpHost =
        ini.readString(QStringLiteral("Settings"), QStringLiteral("HOSTED_SMTP_HOST"));
    MailSettings.TrustedCertificateFile =
        ini.readString(QStringLiteral("Settings"), QStringLiteral("SMTP_CA_FILE"));
    // Set last, once both values are in place.
    MailSettings.Loaded = true;
}

namespace {

// Builds the message for both SMTP senders. The recipient, cc and bcc texts each go in as a single
// list entry, even when one holds several addresses or is empty; nothing is split here. Replies
// are directed to the sender's own address.
MailMessage htmlMessage(const QString &senderAddress, const QString &senderName, const QString &recipients,
                        const QString &subject, const QString &cc, const QString &bcc,
                        const QString &htmlBody, const QString &attachmentPath) {
    MailMessage m;
    m.fromAddress = senderAddress;
    m.fromName = senderName;
    m.replyTo = senderAddress;
    m.to = {recipients};
    m.cc = {cc};
    m.bcc = {bcc};
    m.subject = subject;
    m.body = htmlBody;
    m.html = true;
    // A path that is empty or names no existing file is dropped without a word, so the mail still
    // goes out, only without its attachment.
    if (!attachmentPath.isEmpty() && QFileInfo::exists(attachmentPath))
        m.attachments = {attachmentPath};
    return m;
}

// Either returns true or leaves by exception; it never returns false. Callers that must carry on
// after a failure therefore need a catch, as SendMailAsUserChose has.
bool sendOrRaise(const SmtpServer &server, const MailMessage &message) {
    try {
        sendMail(server, message);
        return true;
    } catch (const NetError &e) {
        MessageDlg(QStringLiteral("Failed!\r[%1] %2").arg(QStringLiteral("NetError"), e.message()), mtError,
                   mbOK);
        // A bare throw passes on the same exception object, so the outer handler still gets the
        // original type and text after the user has closed the box.
        throw;
    }
}

// Both SMTP senders sign in with the same session user name and password and differ only in host
// and port.
SmtpServer sessionServer(const QString &host, int port) {
    // Needed for caFile below; without it the first mail of a session would go out with an empty
    // certificate path.
    LoadMailSettings();
    SmtpServer s;
    s.host = host;
    s.port = port;
    // The user's server is asked for STARTTLS and refuses nothing less than TLS 1.2.
    s.security = SmtpSecurity::StartTls;
    s.user = SessionUser.LOGONUSING;
    s.password = SessionUser.LOGONPASSWORD;
    s.caFile = MailSettings.TrustedCertificateFile;
    return s;
}

}  // namespace

bool SendMailSmtp(const QString &senderAddress, const QString &senderName, const QString &recipients,
                  const QString &subject, const QString &cc, const QString &bcc, const QString &htmlBody,
                  const QString &attachmentPath) {
    return sendOrRaise(
        sessionServer(SessionUser.MAILSERVER, SessionUser.MAILSERVER_PORT),
        htmlMessage(senderAddress, senderName, recipients, subject, cc, bcc, htmlBody, attachmentPath));
}

bool SendMailSmtpHosted(const QString &senderAddress, const QString &senderName, const QString &recipients,
                        const QString &subject, const QString &cc, const QString &bcc,
                        const QString &htmlBody, const QString &attachmentPath) {
    // The host is read as an argument, before the body of sessionServer runs, so the load inside
    // that function would come too late. Without this line the first hosted mail would be given an
    // empty host.
    LoadMailSettings();
    return sendOrRaise(
        sessionServer(MailSettings.HostedSmtpHost, 587),
        htmlMessage(senderAddress, senderName, recipients, subject, cc, bcc, htmlBody, attachmentPath));
}

// Hands the message over as command line arguments. True means the program was started; whether
// the user then sends or discards the mail is not known here.
bool SendMailOutlook(const QString &subject, const QString &recipients, const QString &cc, const QString &bcc,
                     const QString &attachmentPath, const QString &body) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty()) {
        MessageDlg(
            QStringLiteral("No desktop mail program is available on this computer. Choose SMTP mail in the "
                           "user settings to send mail from the program."),
            mtError, mbOK);
        return false;
    }
    // The arguments are passed as a list, without a shell, so spaces and quotes in the subject,
    // body or file name need no escaping.
    QStringList args;
    // The option takes one address, so it is repeated for each: two copies give --cc first --cc
    // second. An empty text that yields no addresses adds no option at all.
    for (const QString &a : mailAddresses({cc})) args << QStringLiteral("--cc") << a;
    for (const QString &a : mailAddresses({bcc})) args << QStringLiteral("--bcc") << a;
    args << QStringLiteral("--subject") << headerSafe(subject) << QStringLiteral("--body") << body;
    if (!attachmentPath.isEmpty() && QFileInfo::exists(attachmentPath))
        args << QStringLiteral("--attach") << attachmentPath;
    // The main recipients carry no option name and stand after all the options.
    args << mailAddresses({recipients});
    // Detached, so the call does not wait for the mail program, which can outlive this one.
    if (!QProcess::startDetached(program, args)) {
        MessageDlg(QStringLiteral("The desktop mail program could not be started."), mtError, mbOK);
        return false;
    }
    return true;
}

bool MailGoesToDesktopProgram() {
    return SessionUser.USE_MAILCLIENT == QLatin1String("Y");
}

// The desktop route gets plainBody unchanged, while both SMTP routes get the HTML made from it. On
// success *failure is left as it was, so read it only after a false result.
bool SendMailAsUserChose(const QString &recipient, const QString &subject, const QString &cc,
                         const QString &bcc, const QString &plainBody, const QString &attachmentPath,
                         QString *failure) {
    // Escaping has to come before the line breaks are put in; the other way round the <br> tags
    // would be escaped too and show up as text.
    QString html = plainBody.toHtmlEscaped();
    // The pair goes before the single characters so that it counts as one break: "a\n\rb" becomes
    // "a<br>b", where the two replacements below alone would give "a<br><br>b".
    html.replace(QStringLiteral("\n\r"), QStringLiteral("<br>"));
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    html.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    const QString choice = SessionUser.USE_MAILCLIENT;
    try {
        bool sent = false;
        if (MailGoesToDesktopProgram())
            sent = SendMailOutlook(subject, recipient, cc, bcc, attachmentPath, plainBody);
        else if (choice == QLatin1String("N"))
            sent = SendMailSmtp(SessionUser.EMAILADDRESS, SessionUser.USERNAME, recipient, subject, cc, bcc,
                                html, attachmentPath);
        else
            sent = SendMailSmtpHosted(SessionUser.EMAILADDRESS, SessionUser.USERNAME, recipient, subject, cc,
                                      bcc, html, attachmentPath);
        // Only the desktop route can get here with sent false, since the SMTP senders return true
        // or throw. It has already shown its own box; this text is for the caller's record.
        if (!sent && failure)
            *failure = QStringLiteral("The mail was not handed to the mail program.");
        return sent;
    } catch (const std::exception &e) {
        // The SMTP senders' rethrown failure ends here, so a loop over many recipients is not
        // broken off by one of them.
        if (failure)
            *failure = QString::fromUtf8(e.what());
        return false;
    }
}

// ---- TSendMail

TSendMail::TSendMail(bool createSuspended) : QThread(nullptr) {
    // The object frees itself once run has returned, so it must be created with new and no one may
    // keep the pointer after starting it. deleteLater acts through the event loop of the thread
    // that created the object.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    if (!createSuspended)
        start();
}

// The number given to SetPortNumber counts only when the encryption type matches none of the
// cases: with etTLS and a port of 2525 the result is still 587.
int TSendMail::EffectivePort() const {
    switch (EncryptionType_) {
        case TEMailEncryptionType::etNone:
            return 25;
        case TEMailEncryptionType::etSSL:
            return 465;
        case TEMailEncryptionType::etTLS:
            return 587;
    }
    return PortNumber_;
}

// Every setter must have been called before this, because run reads the fields from the new thread
// without a lock.
void TSendMail::SendEMail() {
    start();
}

// Works on the new thread from the fields set before the start. The outcome is not stored
// anywhere: success is silent and a NetError ends in a message box.
void TSendMail::run() {
    LoadMailSettings();
    SmtpServer server;
    server.host = ServerName_;
    server.port = EffectivePort();
    server.user = AuthUserName_;
    server.password = AuthPassword_;
    server.caFile = MailSettings.TrustedCertificateFile;
    // Must agree with EffectivePort: etSSL speaks TLS from the first byte on 465, etTLS connects
    // on 587 and upgrades by STARTTLS. Any other type connects without encryption.
    server.security = EncryptionType_ == TEMailEncryptionType::etSSL   ? SmtpSecurity::ImplicitTls
                      : EncryptionType_ == TEMailEncryptionType::etTLS ? SmtpSecurity::StartTls
                                                                       : SmtpSecurity::None;
    MailMessage m;
    m.fromAddress = FromAddress_;
    m.replyTo = FromAddress_;
    m.to = {Recipient_};
    m.cc = {CCAddress_};
    m.bcc = {BCCAddress_};
    m.subject = Subject_;
    // The line break goes between lines only, so {"a", "b"} becomes "a\r\nb" with none at the end.
    m.body = Body_.join(QStringLiteral("\r\n"));
    m.html = false;
    if (!AttachmentFile_.isEmpty() && QFileInfo::exists(AttachmentFile_))
        m.attachments = {AttachmentFile_};
    try {
        sendMail(server, m);
    } catch (const NetError &e) {
        // The text is built here and copied into the lambda, so the main thread does not depend on
        // the exception object. Because the call blocks, the main event loop must be running for
        // this thread to get on, and finished, with the deletion tied to it, waits until the box
        // is closed.
        const QString text = QStringLiteral("SMTP Exception : ") + e.message();
        // The box belongs to the main thread; this thread waits until it is answered.
        QMetaObject::invokeMethod(
            qApp, [text] { MessageDlg(text, mtInformation, mbOK); }, Qt::BlockingQueuedConnection);
    }
}

// Returns true in every case, as the sending happens later on the thread.
bool SendConfiguredEmail(const TEmailConfigInfo &info, const QString &subject, const QStringList &body) {
    // Created suspended so that all fields are filled before run can read them. There is no
    // matching delete: the object frees itself through the connection made in its constructor.
    TSendMail *mail = new TSendMail(true);
    mail->SetPortNumber(info.ServerPort);
    mail->SetServerName(info.OutgoingServer);
    mail->SetAuthUserName(info.AuthUserName);
    mail->SetAuthPassword(info.AuthPassword);
    mail->SetFromAddress(info.SenderEmailAddress);
    mail->SetEncryptionType(info.EncryptionType);
    mail->SetConfirmNotification(info.ConfirmNotification);
    mail->SetAttachmentFile(info.AttachmentFile);
    mail->SetRecipient(info.Recipient);
    mail->SetCCAddress(info.CCAddress);
    mail->SetBCCAddress(info.BCCAddress);
    mail->SetSubject(subject);
    mail->SetBody(body);
    mail->SendEMail();
    return true;
}

// ---- addresses

bool MatchesRegex(const QString &text, const QString &pattern) {
    const QRegularExpression re(pattern);
    // A pattern that does not compile counts as no match. The search is not anchored, so "b"
    // matches "abc"; a caller who wants the whole text tested must put ^ and $ into the pattern.
    return re.isValid() && re.match(text).hasMatch();
}

// Checks form only, not whether the mailbox exists. Accepts a bare address, or one in angle
// brackets with optional words before it. Surrounding blanks are not accepted, so callers trim
// first, and empty text fails. The patterns are static, so they are put together and compiled on
// the first call only.
bool IsValidEmail(const QString &text) {
    static const QString atom = QStringLiteral("[A-Za-z0-9!#$%&'*+\\-/=?^_`{|}~]+");
    static const QString quoted =
        QStringLiteral("\"(?:[\\x01-\\x21\\x23-\\x5b\\x5d-\\x7f]|\\\\[\\x01-\\x7f])*\"");
    // The part before the @ is either atoms joined by single dots, so "a.b" passes while "a..b"
    // and ".a" fail, or one quoted string.
    static const QString local = QStringLiteral("(?:%1(?:\\.%1)*|%2)").arg(atom, quoted);
    // A number from 0 to 255 without leading zeros: 255 fits, while 256 and 01 leave a digit over
    // and fail at the dot or bracket that must follow.
    static const QString octet = QStringLiteral("(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])");
    // Either a dotted name or a literal in square brackets. In a name, no label may begin or end
    // with a hyphen and the last one needs at least two letters, so a lone host name without a dot
    // is refused. A literal is four octets, or a tag, a colon and further text.
    static const QString domain = QStringLiteral(
                                      "(?:(?:[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?\\.)+[A-Za-z]{2,}"
                                      "|\\[(?:(?:%1\\.){3}%1|[A-Za-z0-9-]*[A-Za-z0-9]:(?:[\\x01-\\x5a\\x5e-"
                                      "\\x7f]|\\\\[\\x01-\\x7f])+)\\])")
                                      .arg(octet);
    static const QString address = local + QStringLiteral("@") + domain;
    // Each word before the angle bracket needs a blank or tab after it: "Sales Desk <...>" passes,
    // "Desk<...>" does not. A bracketed address with no words before it passes too.
    static const QRegularExpression re(
        QStringLiteral("^(?:%1|(?:(?:%2|%3)[ \\t]+)*<%1>)$").arg(address, atom, quoted));
    return re.match(text).hasMatch();
}

// ---- the recipients dialog

namespace {

// Shows who a bulk mail goes to and lets the subject, copies and message be edited. Its widgets
// are public because ConfirmEmailRecipients fills them and reads them back; the recipient list is
// for display and is not read back.
class TEmailConfirmForm : public QDialog {
public:
    explicit TEmailConfirmForm(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint) {
        setWindowTitle(QStringLiteral("Email Confirmation"));
        resize(1036, 406);
        auto *grid = new QGridLayout(this);
        grid->addWidget(new QLabel(QStringLiteral("Recipients")), 0, 0);
        lbRecipients = new QListWidget(this);
        grid->addWidget(lbRecipients, 1, 0, 6, 1);
        lblCount = new QLabel(QStringLiteral("Count: "), this);
        grid->addWidget(lblCount, 7, 0);
        grid->addWidget(new QLabel(QStringLiteral("Subject")), 0, 1);
        cxTxtSubject = new QLineEdit(this);
        grid->addWidget(cxTxtSubject, 0, 2);
        grid->addWidget(new QLabel(QStringLiteral("CC")), 1, 1);
        cxTxtCC = new QLineEdit(this);
        grid->addWidget(cxTxtCC, 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("BCC")), 2, 1);
        cxTxtBCC = new QLineEdit(this);
        grid->addWidget(cxTxtBCC, 2, 2);
        grid->addWidget(new QLabel(QStringLiteral("Message")), 3, 1);
        cxMemoMessage = new QTextEdit(this);
        cxMemoMessage->setLineWrapMode(QTextEdit::NoWrap);
        cxMemoMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        cxMemoMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        grid->addWidget(cxMemoMessage, 3, 2, 4, 1);
        cxButton1 = new QPushButton(QStringLiteral("Send"), this);
        CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
        cxTxtSubject->setObjectName(QStringLiteral("cxTxtSubject"));
        cxTxtCC->setObjectName(QStringLiteral("cxTxtCC"));
        cxTxtBCC->setObjectName(QStringLiteral("cxTxtBCC"));
        cxMemoMessage->setObjectName(QStringLiteral("cxMemoMessage"));
        lblCount->setObjectName(QStringLiteral("lblCount"));
        cxButton1->setObjectName(QStringLiteral("cxButton1"));
        CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(cxButton1);
        buttons->addWidget(CloseBtn);
        grid->addLayout(buttons, 7, 2);
        connect(cxButton1, &QPushButton::clicked, this, [this] {
            // The dialog closes whatever the answer: No to the question does not lead back to
            // editing but ends with Result false, just like Close.
            Result =
                MessageDlg(QStringLiteral("Are you sure you want to send emails to the selected Recipients?"),
                           mtConfirmation, mbYesNo) == mrYes;
            close();
        });
        connect(CloseBtn, &QPushButton::clicked, this, [this] {
            Result = false;
            close();
        });
    }

    QListWidget *lbRecipients;
    QLabel *lblCount;
    QLineEdit *cxTxtSubject, *cxTxtCC, *cxTxtBCC;
    QTextEdit *cxMemoMessage;
    QPushButton *cxButton1, *CloseBtn;
    // Starts as false so that closing the window without either button counts as not confirmed.
    bool Result = false;
};

// Input form for a single message. It checks the addresses itself before accepting, so after an
// accepted run ComposeMail can take the fields over without testing them again.
class TComposeMailForm : public QDialog {
public:
    explicit TComposeMailForm(QWidget *parent) : QDialog(parent) {
        setObjectName(QStringLiteral("ComposeMailForm"));
        setWindowTitle(QStringLiteral("E-mail"));
        resize(640, 380);
        auto *form = new QFormLayout(this);
        const auto line = [this, form](const char *name, const QString &caption) {
            auto *e = new QLineEdit(this);
            e->setObjectName(QLatin1String(name));
            form->addRow(caption, e);
            return e;
        };
        edtTo = line("edtTo", QStringLiteral("To"));
        edtCc = line("edtCc", QStringLiteral("Cc"));
        edtBcc = line("edtBcc", QStringLiteral("Bcc"));
        edtSubject = line("edtSubject", QStringLiteral("Subject"));
        lblAttachment = new QLabel(this);
        lblAttachment->setObjectName(QStringLiteral("lblAttachment"));
        form->addRow(QStringLiteral("Attachment"), lblAttachment);
        memMessage = new QPlainTextEdit(this);
        memMessage->setObjectName(QStringLiteral("memMessage"));
        // Tab moves on to the buttons instead of putting a tab character into the message.
        memMessage->setTabChangesFocus(true);
        form->addRow(QStringLiteral("Message"), memMessage);
        auto *buttons = new QDialogButtonBox(this);
        btnSend = buttons->addButton(QStringLiteral("&Send"), QDialogButtonBox::AcceptRole);
        btnSend->setObjectName(QStringLiteral("btnSend"));
        btnSend->setDefault(true);
        btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
        btnCancel->setObjectName(QStringLiteral("btnCancel"));
        form->addRow(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            // A refusal returns without calling accept, so the dialog stays open with everything
            // typed still in it.
            if (const QString refusal = refusalOf(); !refusal.isEmpty()) {
                MessageDlg(refusal, mtWarning, mbOK);
                return;
            }
            accept();
        });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    // What keeps the message from going: no recipient, or an address that is none.
    QString refusalOf() const {
        // The three fields are looked at together, so an address in Cc or Bcc alone is enough.
        if (mailAddresses({edtTo->text(), edtCc->text(), edtBcc->text()}).isEmpty())
            return QStringLiteral("Enter the address the mail goes to.");
        // Addresses may be separated by semicolon or comma, and empty pieces such as the one after
        // a trailing separator are skipped. The first bad piece is returned by name, so the user
        // corrects one at a time.
        for (QLineEdit *e : {edtTo, edtCc, edtBcc})
            for (const QString &a :
                 e->text().split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
                if (!IsValidEmail(a.trimmed()))
                    return QStringLiteral("\"%1\" is not an e-mail address.").arg(a.trimmed());
        return {};
    }

    QLineEdit *edtTo, *edtCc, *edtBcc, *edtSubject;
    QLabel *lblAttachment;
    QPlainTextEdit *memMessage;
    QPushButton *btnSend, *btnCancel;
};

}  // namespace

// Fills the form from the draft and writes it back only after Send. The attachment name is just
// displayed; it cannot be changed here.
bool ComposeMail(MailDraft &draft) {
    TComposeMailForm form(QApplication::activeWindow());
    form.edtTo->setText(draft.to);
    form.edtCc->setText(draft.cc);
    form.edtBcc->setText(draft.bcc);
    form.edtSubject->setText(draft.subject);
    form.lblAttachment->setText(draft.attachmentName);
    form.memMessage->setPlainText(draft.body);
    // Leaving before the assignments keeps the caller's draft exactly as it was on cancel.
    if (ExecModal(form) != QDialog::Accepted)
        return false;
    // Only the address fields are trimmed; subject and body keep their blanks as typed.
    draft.to = form.edtTo->text().trimmed();
    draft.cc = form.edtCc->text().trimmed();
    draft.bcc = form.edtBcc->text().trimmed();
    draft.subject = form.edtSubject->text();
    draft.body = form.memMessage->toPlainText();
    return true;
}

// message may be null; then the memo starts empty and what is typed there is not handed back.
// Otherwise the text travels both ways as HTML, which keeps its formatting.
bool ConfirmEmailRecipients(QString &subject, QString &cc, QString &bcc, QTextEdit *message,
                            const QStringList &recipients) {
    TEmailConfirmForm form(QApplication::activeWindow());
    form.setObjectName(QStringLiteral("EmailConfirmForm"));
    form.cxTxtSubject->setText(subject);
    form.cxTxtCC->setText(cc);
    if (message)
        form.cxMemoMessage->setHtml(message->toHtml());
    form.lbRecipients->addItems(recipients);
    form.lblCount->setText(QStringLiteral("Count: ") + QString::number(recipients.size()));
    // The return value is of no use here: both buttons end in close(), which a QDialog treats as a
    // rejection even after a confirmed Send. The answer is in form.Result.
    form.exec();
    subject = form.cxTxtSubject->text();
    cc = form.cxTxtCC->text();
    bcc = form.cxTxtBCC->text();
    if (message)
        message->setHtml(form.cxMemoMessage->toHtml());
    return form.Result;
}
