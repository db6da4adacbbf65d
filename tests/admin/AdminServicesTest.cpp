// The services of data administration that the accounts masters use.
#include "accounts/core/AcDataMdl.h"
#include "admin/ui/AbnLookupForm.h"
#include "admin/ui/MapViewForm.h"
#include "admin/ui/SupportTicketForm.h"
#include "platform/data/Field.h"
#include "platform/sys/Workstation.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "shell/core/GlobalVars.h"
#include "tests/support/CompanyDb.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

#include <functional>
#include <memory>

namespace {

// A register record with two names, statuses and addresses: the first of each is shown. The historical
// name comes first, with an effective date of its own that must not stand for the status's.
const QByteArray kAnswer =
    R"(<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">
<soap:Body><SearchByABNv201205Response xmlns="http://abr.test/"><ABRPayloadSearchResults><request/><response>
<usageStatement>Information from the register, for checking only.</usageStatement>
<businessEntity201205><ABN><identifierValue>51824753556</identifierValue></ABN>
<mainName><organisationName>HARBOUR TRADERS LIMITED</organisationName><effectiveFrom>2001-02-03</effectiveFrom></mainName>
<mainName><organisationName>HARBOUR TRADERS PTY</organisationName></mainName>
<entityStatus><entityStatusCode>Active</entityStatusCode><effectiveFrom>1999-11-01</effectiveFrom></entityStatus>
<entityStatus><entityStatusCode>Cancelled</entityStatusCode><effectiveFrom>1990-01-01</effectiveFrom></entityStatus>
<ASICNumber>824753556</ASICNumber><entityType><entityTypeCode>PUB</entityTypeCode><entityDescription>Australian Public Company</entityDescription></entityType>
<mainPostalPhysicalAddress><stateCode>VIC</stateCode><postcode>3000</postcode></mainPostalPhysicalAddress>
<mainBusinessPhysicalAddress><stateCode>NSW</stateCode><postcode>2000</postcode></mainBusinessPhysicalAddress>
<mainBusinessPhysicalAddress><stateCode>QLD</stateCode><postcode>4000</postcode></mainBusinessPhysicalAddress>
</businessEntity201205></response></ABRPayloadSearchResults></SearchByABNv201205Response></soap:Body></soap:Envelope>)";

// The refusal comes back as an ordinary SOAP answer: an exception element stands where the
// business entity would be, and the service below sends it with status 200 like any other file.
// The lookup can therefore learn of it only from the body, and the test looks for the
// exceptionDescription text in the user's message.
const QByteArray kException =
    R"(<?xml version="1.0"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>
<SearchByABNv201205Response xmlns="http://abr.test/"><ABRPayloadSearchResults><response>
<exception><exceptionDescription>Search text is not a valid ABN or ACN</exceptionDescription><exceptionCode>WEBSERVICES</exceptionCode></exception>
</response></ABRPayloadSearchResults></SearchByABNv201205Response></soap:Body></soap:Envelope>)";

// A SOAP service on loopback made with python's own http.server: it keeps each request body in a file and
// answers with the given file; with a certificate and key it speaks HTTPS.
class PythonSoapService {
public:
    // Returns once the child process has reported its port, so url() can be used straight away.
    // The checks here are EXPECT and not ASSERT because a fatal googletest assertion returns from
    // the function, which a constructor does not allow.
    explicit PythonSoapService(const QByteArray &answer, const QString &cert = {}, const QString &key = {}) {
        answerFile_ = testdb::tempPath(QStringLiteral(".xml"));
        requestFile_ = testdb::tempPath(QStringLiteral(".req"));
        QFile a(answerFile_);
        EXPECT_TRUE(a.open(QIODevice::WriteOnly));
        a.write(answer);
        a.close();
        // Binding to port 0 lets the system pick a free port, so several services can run at once.
        // Each POST is appended as the SOAPAction value, a newline and then the body, so the
        // requests of one service pile up in one file in order of arrival.
        const QString script = QStringLiteral(
            "import sys, ssl, http.server\n"
            "answer, requests, cert, key = sys.argv[1:5]\n"
            "class H(http.server.BaseHTTPRequestHandler):\n"
            "    def do_POST(self):\n"
            "        body = self.rfile.read(int(self.headers['Content-Length']))\n"
            "        open(requests, 'ab').write(self.headers.get('SOAPAction', '').encode() + b'\\n' + "
            "body)\n"
            "        data = open(answer, 'rb').read()\n"
            "        self.send_response(200)\n"
            "        self.send_header('Content-Type', 'text/xml; charset=utf-8')\n"
            "        self.send_header('Content-Length', str(len(data)))\n"
            "        self.end_headers()\n"
            "        self.wfile.write(data)\n"
            "    def log_message(self, *a): pass\n"
            "s = http.server.HTTPServer(('127.0.0.1', 0), H)\n"
            "if cert:\n"
            "    c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER); c.load_cert_chain(cert, key)\n"
            "    s.socket = c.wrap_socket(s.socket, server_side=True)\n"
            "print(s.server_address[1], flush=True)\n"
            "s.serve_forever()\n");
        // With -c, python puts the first argument after the script at sys.argv[1], and the script
        // unpacks exactly four values. Certificate and key are therefore passed even when empty;
        // an empty certificate leaves the socket plain HTTP.
        py_.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"), script, answerFile_, requestFile_, cert, key});
        // The first output is the port line. The script prints it with flush=True because stdout
        // is a pipe here: a buffered line would stay in the child while serve_forever runs, and
        // this wait would run out.
        EXPECT_TRUE(py_.waitForReadyRead(10000)) << py_.readAllStandardError().toStdString();
        port_ = py_.readLine().trimmed().toInt();
        EXPECT_GT(port_, 0);
    }
    // serve_forever does not return by itself, so the child is killed. It is waited for before the
    // files are removed, so that a request still being handled cannot write its file again
    // afterwards.
    ~PythonSoapService() {
        py_.kill();
        py_.waitForFinished(5000);
        QFile::remove(answerFile_);
        QFile::remove(requestFile_);
    }
    QString url(const QString &scheme = QStringLiteral("http")) const {
        return QStringLiteral("%1://127.0.0.1:%2/abrxmlsearch/AbrXmlSearch.asmx").arg(scheme).arg(port_);
    }
    // Gives an empty array when the file cannot be opened, so a service that never handled a POST
    // reads as having no requests.
    QByteArray requests() const {
        QFile f(requestFile_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QProcess py_;
    QString answerFile_, requestFile_;
    int port_ = 0;
};

// Runs the lookup; the dialog, when it opens, is handed to act.
TPartyDetails lookUp(const std::function<void(TABNLookupForm &)> &act, QStringList *messages = nullptr,
                     bool *shown = nullptr) {
    TPartyDetails details;
    // The name starts filled so that an empty name afterwards proves the lookup cleared it; with a
    // blank start the tests could not tell clearing from leaving alone.
    details.Ac_Name = QStringLiteral("left over");
    ScopedMessageAnswerer answers;
    // Both answerers must be in place before ShowABNLookup runs, since it opens its message or
    // dialog inside the call. act has to end the dialog itself, by a click or reject(), because
    // the result that this sets is what is handed back.
    ScopedDialogAnswerer dialog(QStringLiteral("ABNLookupForm"), [&](QDialog &d) {
        // Written only when the dialog opens, so the caller has to start it at false.
        if (shown)
            *shown = true;
        act(static_cast<TABNLookupForm &>(d));
        return d.result();
    });
    ShowABNLookup(QStringLiteral("51824753556"), details);
    if (messages)
        *messages = answers.texts();
    return details;
}

}  // namespace

// The register's record fills the dialog with the first of each list; Update Master hands back exactly the
// name, state and post code shown, Close nothing.
TEST(AbnLookup, TheRegistersAnswerFillsThePartyOnlyWhenTaken) {
    ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    PythonSoapService service(kAnswer);
    // ShowABNLookup takes no settings of its own, so they are set for the whole process here and
    // emptied again at the end of the test. The second value is the namespace: with the method
    // name appended it forms the SOAPAction checked below.
    SetAbnServiceSettings({service.url(), QStringLiteral("http://abr.test/"),
                           QStringLiteral("c94e2a07-6d1b-43f8-a0e5-7b2c9d41e6a3")});
    const TPartyDetails taken = lookUp([](TABNLookupForm &f) {
        EXPECT_EQ(f.windowTitle(), "ABN Lookup");
        EXPECT_EQ(f.edtOrganisationName->text(), "HARBOUR TRADERS LIMITED");
        EXPECT_EQ(f.edtEntityDescription->text(), "Australian Public Company");
        EXPECT_EQ(f.edtASICNumber->text(), "824753556");
        EXPECT_EQ(f.edtEntityStatusCode->text(), "Active");
        // The record's first effectiveFrom is 2001-02-03, inside the first mainName, and would
        // show as 03/02/2001. The expected 01/11/1999 is the 1999-11-01 of the first entityStatus,
        // written in the ShortDateFormat set above.
        EXPECT_EQ(f.edtEffectiveFrom->text(), "01/11/1999");
        // State and post code come from the first business address, NSW 2000, although the postal
        // address, VIC 3000, stands before it in the record.
        EXPECT_EQ(f.edtStateCode->text(), "NSW");
        EXPECT_EQ(f.edtPostCode->text(), "2000");
        EXPECT_EQ(f.edtUsageStatement->toPlainText(), "Information from the register, for checking only.");
        if (const QString dir = qEnvironmentVariable("MOLVO_SCREENSHOT_DIR"); !dir.isEmpty()) {
            f.show();
            EXPECT_TRUE(f.grab().save(dir + QStringLiteral("/abn_lookup.png")));
        }
        // The click comes last because it ends the dialog with the result that makes lookUp return
        // the details.
        f.btnUpdateMaster->click();
    });
    EXPECT_EQ(taken.Ac_Name, "HARBOUR TRADERS LIMITED");
    EXPECT_EQ(taken.State, "NSW");
    EXPECT_EQ(taken.Postal_Code, "2000");
    EXPECT_TRUE(taken.Address1.isEmpty());
    const QByteArray request = service.requests();
    // The quotes belong to the header value itself, and the script writes that line ahead of the
    // body, so the recorded text begins with them.
    EXPECT_TRUE(request.startsWith("\"http://abr.test/SearchByABNv201205\"\n")) << request.toStdString();
    EXPECT_TRUE(request.contains("<searchString>51824753556</searchString>"));
    EXPECT_TRUE(request.contains("<includeHistoricalDetails>Y</includeHistoricalDetails>"));
    EXPECT_TRUE(
        request.contains("<authenticationGuid>c94e2a07-6d1b-43f8-a0e5-7b2c9d41e6a3</authenticationGuid>"));

    // Both ways of leaving without taking the record are tried, the button and a plain reject().
    // Each is a fresh lookup that sends another request to the service.
    EXPECT_TRUE(lookUp([](TABNLookupForm &f) { f.btnClose->click(); }).Ac_Name.isEmpty());
    EXPECT_TRUE(lookUp([](TABNLookupForm &f) { f.reject(); }).Ac_Name.isEmpty());
    SetAbnServiceSettings({});
}

// Without an answer to show the dialog does not open, the user is told why and the party stays as it was:
// the register's own exception, a service not set up, an address that is not HTTPS, a certificate that is
// not trusted.
TEST(AbnLookup, NoRecordNoDialogAndTheReasonIsShown) {
    PythonSoapService refusing(kException);
    const QString dir = testdb::tempPath(QStringLiteral("-tls"));
    QDir().mkpath(dir);
    const QString cert = dir + QStringLiteral("/cert.pem"), key = dir + QStringLiteral("/key.pem");
    QProcess openssl;
    // The certificate is self-signed, so no authority known to the client stands behind it, though
    // its name matches the address. -nodes leaves the key without a passphrase, which the python
    // service could not supply.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
                   QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("1"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
    // The service loads both files as it starts, so openssl has to finish first.
    ASSERT_TRUE(openssl.waitForFinished(30000));
    // It would serve the good record, so if the certificate were accepted the dialog would open
    // and the case would fail.
    PythonSoapService untrusted(kAnswer, cert, key);
    const QString guid = QStringLiteral("c94e2a07-6d1b-43f8-a0e5-7b2c9d41e6a3");
    struct Case {
        const char *what;
        AbnServiceSettings settings;
        QString said;  // a part of the message
    };
    // The first case also uses plain HTTP, but on loopback, and gets as far as the register's
    // answer; the third names another host and is turned down for its scheme.
    const Case cases[] = {
        {"the register's exception",
         {refusing.url(), QStringLiteral("http://abr.test/"), guid},
         QStringLiteral("Search text is not a valid ABN or ACN")},
        {"not set up", {}, QStringLiteral("ABN_AUTH_GUID")},
        {"plain HTTP to another machine",
         {QStringLiteral("http://abr.example.com/abrxmlsearch/AbrXmlSearch.asmx"), {}, guid},
         QStringLiteral("is not an HTTPS address")},
        {"a certificate nobody vouches for",
         {untrusted.url(QStringLiteral("https")), QStringLiteral("http://abr.test/"), guid},
         QStringLiteral("did not answer")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetAbnServiceSettings(c.settings);
        QStringList messages;
        bool shown = false;
        // Should a dialog open after all, the click ends it with the details taken, so the checks
        // below fail instead of the test waiting on an open dialog.
        const TPartyDetails d =
            lookUp([](TABNLookupForm &f) { f.btnUpdateMaster->click(); }, &messages, &shown);
        EXPECT_FALSE(shown);
        EXPECT_TRUE(d.Ac_Name.isEmpty());
        // Fatal, because first() on an empty list is not allowed.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.first().contains(c.said)) << messages.first().toStdString();
        // The GUID authenticates the caller to the register, so it must not turn up in text shown
        // to the user.
        EXPECT_FALSE(messages.first().contains(guid));
    }
    // The TLS handshake failed before any POST, so the GUID in the request body was not sent to
    // this service.
    EXPECT_TRUE(untrusted.requests().isEmpty());
    SetAbnServiceSettings({});
}

// The address is appended to the place page encoded, commas and blanks included; only an HTTPS base
// makes a page. The screen's caption names the party and its address.
TEST(MapView, TheAddressGoesIntoThePlacePage) {
    // The encoded form is compared because a decoded one would hide the difference: the blank
    // becomes %20, the comma %2C and the ampersand %26.
    EXPECT_EQ(
        MapPageUrl(QStringLiteral("Road 12, Manama & Co"), QStringLiteral("https://maps.test/maps/place/"))
            .toEncoded(),
        "https://maps.test/maps/place/Road%2012%2C%20Manama%20%26%20Co");
    for (const char *base : {"", "http://maps.test/maps/place/", "file:///etc/", "javascript:alert(1)//"})
        EXPECT_FALSE(MapPageUrl(QStringLiteral("x"), QLatin1String(base)).isValid()) << base;

    QStringList opened;
    // The recorder stands in for the desktop's opener, so no browser starts. It holds a reference
    // to the local list and is therefore taken out again before the test ends.
    SysWorkstation::setDesktopOpener([&opened](const QString &url) {
        opened << url;
        return true;
    });
    // The form built next is given no arguments, yet its caption shows this name and address: the
    // call leaves them where the form's constructor finds them.
    ShowGoogleMap(QStringLiteral("Harbour Traders"), QStringLiteral("Road 12, Manama"), nullptr);
    TGoogleMapForm form;
    EXPECT_EQ(form.windowTitle(), "Company: Harbour Traders Address: Road 12, Manama");
    EXPECT_FALSE(form.btnOpen->isEnabled());  // no MAP_URL in this workstation's settings
    EXPECT_TRUE(opened.isEmpty());
    SysWorkstation::setDesktopOpener({});
}

// Quick Support starts the remote-support program only from the program's folder; a copy elsewhere, or
// browser remoting, opens the download page instead. The chat link carries the number and the greeting.
TEST(SupportPage, QuickSupportStartsOnlyTheProgramFoldersCopy) {
    const QString folder = testdb::tempPath(QStringLiteral("-prog"));
    QDir().mkpath(folder);
    const QString page = QStringLiteral("https://support.test/download");
    EXPECT_EQ(QuickSupportAction(folder, false, page).kind, TQuickSupport::Kind::OpenPage);
    EXPECT_EQ(QuickSupportAction(folder, false, QString()).kind, TQuickSupport::Kind::Nothing);
    // An empty file is enough, since the choice is made by name and place. QuickSupportAction only
    // returns what to do and with which target; it starts nothing itself.
    QFile program(folder + QStringLiteral("/TeamViewerQS"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    const TQuickSupport start = QuickSupportAction(folder, false, page);
    EXPECT_EQ(start.kind, TQuickSupport::Kind::Start);
    EXPECT_EQ(start.target, folder + QStringLiteral("/TeamViewerQS"));
    // The program is still in the folder here, so this shows that the browser flag outweighs it.
    const TQuickSupport remote = QuickSupportAction(folder, true, page);
    EXPECT_EQ(remote.kind, TQuickSupport::Kind::OpenPage);
    EXPECT_EQ(remote.target, page);

    // The blanks around the number are trimmed. The plus sign has to become %2B, because a bare
    // plus in a query is commonly read as a blank.
    EXPECT_EQ(SupportChatLink(QStringLiteral(" +97312345678 ")).toEncoded(),
              "https://api.whatsapp.com/send?phone=%2B97312345678&text=Hi%20Helpdesk");
    EXPECT_FALSE(SupportChatLink(QString()).isValid());
}
