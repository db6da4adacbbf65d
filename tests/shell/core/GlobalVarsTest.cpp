/*
 * Checks that the exceptions carry their text, that records start blank, and that a region lookup
 * over HTTP copes with good, odd and absent answers. The lookup is given the address of a small
 * server on loopback, so no outside service is needed. An answer without a usable country code
 * must leave the same defaults as no answer: BH and BHD.
 */
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

TEST(Exceptions, AllCarryTheirMessageAndShareOneBase) {
    const QString text = QStringLiteral("Voucher No already allocated to another user.\rSave again!!");
    try {
        // Thrown as a derived type and caught as the base: message() and the UTF-8 what() must
        // both keep the text, carriage return included.
        throw EMvException(text);
    } catch (const MolvoError &e) {
        EXPECT_EQ(e.message(), text);
        EXPECT_EQ(QString::fromUtf8(e.what()), text);
    }
    try {
        // Caught as std::exception, so a handler that knows only the standard base still gets the
        // text.
        throw InitError(QStringLiteral("Report template missing.."));
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Report template missing..");
    }
    EXPECT_THROW(throw SilentAbort(), MolvoError);
    EXPECT_TRUE(SilentAbort().message().isEmpty());
}

// Plain numbers in a record hold garbage unless they are initialised, so a fresh record must give
// zeros.
TEST(Records, PartyDetailsStartCleared) {
    TPartyDetails d;
    EXPECT_EQ(d.Cr_period, 0);
    EXPECT_EQ(d.Climit, 0.0);
    EXPECT_TRUE(d.Ac_Code.isEmpty());
    EXPECT_EQ(TEmailConfigInfo().EncryptionType, TEMailEncryptionType::etNone);
}

namespace {

// A one-shot HTTP server on loopback that answers every request with the given body.
class JsonServer {
public:
    // No port is named, so the system picks a free one and host() reports it. The server answers
    // in the caller's own thread, so the lookup must run an event loop while it waits.
    explicit JsonServer(QByteArray body) : body_(std::move(body)) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket *s = server_.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                // The blank line ends the request's headers; nothing is answered before it
                // arrives.
                if (!s->readAll().contains("\r\n\r\n"))
                    return;
                requests_++;
                s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                         QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
                s->disconnectFromHost();
            });
        });
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }
    int requests() const { return requests_; }

private:
    QTcpServer server_;
    QByteArray body_;
    int requests_ = 0;
};

}  // namespace

TEST(RegionByIp, MapsTheServiceAnswer) {
    struct Case {
        QByteArray body;
        const char *code, *currency, *country;
    };
    const Case cases[] = {
        {R"({"ip":"1.2.3.4","country":"AE"})", "AE", "AED", "United Arab Emirates"},
        {R"({"country":"UK"})", "UK", "GBP", "United Kingdom"},
        {R"({"country":"GB"})", "GB", "BHD", ""},   // not in the table: code kept, currency default
        {R"({"country":"ae"})", "ae", "BHD", ""},   // compared exactly
        {R"(["AE"])", "BH", "BHD", ""},             // not an object
        {R"({"city":"Manama"})", "BH", "BHD", ""},  // no country member
        {"not json", "BH", "BHD", ""},
    };
    for (const Case &c : cases) {
        JsonServer server(c.body);
        TRegion region;
        // An old value, to show that the lookup clears members the answer does not fill.
        region.City = QStringLiteral("stale");
        GetRegionByIpFrom(server.host(), region);
        // A body that cannot be used must not lead to a second request.
        EXPECT_EQ(server.requests(), 1) << c.body.constData();
        EXPECT_EQ(region.Country_Code, QLatin1String(c.code)) << c.body.constData();
        EXPECT_EQ(region.Currency_Code, QLatin1String(c.currency)) << c.body.constData();
        EXPECT_EQ(region.Country_Name, QString::fromLatin1(c.country)) << c.body.constData();
        EXPECT_TRUE(region.City.isEmpty());
        EXPECT_TRUE(region.Region_Name.isEmpty());
    }
}

TEST(RegionByIp, NoServiceGivesTheDefaults) {
    // Listening and closing again yields a port number that was just free, so connecting to it
    // should be refused.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const QString host = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();  // nothing listens on the port any more
    // An empty host is treated like a service that cannot be reached.
    for (const QString &h : {host, QString()}) {
        TRegion region;
        GetRegionByIpFrom(h, region, 2000);
        const TRegion expected{QStringLiteral("BH"), {}, {}, {}, QStringLiteral("BHD")};
        EXPECT_EQ(region, expected);
    }
}
