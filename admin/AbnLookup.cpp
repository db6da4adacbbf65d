/*
 * Looks up one business number over SOAP and turns the XML answer into a flat record of texts. A
 * lookup loads the settings, checks them before anything is sent, posts the request, then tests
 * the answer's size and looks for a SOAP fault before parsing. The parser works without network or
 * settings, so it can be fed a stored answer. The only state kept between calls is an optional
 * settings override, which replaces the settings file while it is set.
 */
#include "admin/AbnLookup.h"

#include "platform/data/ExceptionText.h"
#include "platform/net/Soap.h"
#include "platform/sys/IniFile.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/Secrets.h"

#include <QDate>
#include <QHostAddress>
#include <QUrl>
#include <QXmlStreamReader>

#include <optional>

namespace {

const QString kRegisterNamespace = QStringLiteral("http://abr.business.gov.au/ABRXMLSearch/");
constexpr qsizetype kMaxAnswer = 1024 * 1024;

std::optional<AbnServiceSettings> &overrideSettings() {
    static std::optional<AbnServiceSettings> s;
    return s;
}

// An address the lookup may post to: HTTPS, or plain HTTP to this machine's loopback.
bool acceptedAddress(const QString &address) {
    // Strict parsing makes an address with stray characters invalid instead of silently repairing
    // it; QUrl also lowercases scheme and host, so the plain comparisons below are enough.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // Only a numeric host gives a non-null QHostAddress. Over plain HTTP, a name other than
    // localhost is therefore refused, even one that resolves to this machine.
    const QHostAddress host(url.host());
    return url.scheme() == QLatin1String("http") &&
           (url.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback()));
}

// The text of the element the reader stands on; nested elements are skipped.
QString textOf(QXmlStreamReader &x) {
    // Leaves the reader on the element's end tag, as children() needs before it moves to the next
    // sibling. Without SkipChildElements a nested element would put the reader into an error
    // state.
    return x.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
}

// Reads the children of the element the reader stands on, handing each child's start to take; a child that
// take leaves unread is skipped whole.
template <class Take>
void children(QXmlStreamReader &x, Take take) {
    // Ends at the parent's end tag or on a read error. A take that returns true must have consumed
    // its element to the end tag; returning true on an unread one would make the loop descend into
    // it.
    while (x.readNextStartElement()) {
        if (!take(x))
            x.skipCurrentElement();
    }
}

}  // namespace

AbnServiceSettings LoadAbnServiceSettings() {
    // An override wins as a whole, even with empty members: nothing is then filled in from the
    // file.
    if (overrideSettings())
        return *overrideSettings();
    const IniFile ini(SettingsFilePath());
    const QString s = QStringLiteral("Settings");
    // The order must match the members of AbnServiceSettings; all three are QString, so a swap
    // would still compile.
    return {ini.readString(s, QStringLiteral("ABN_SERVICE_URL")),
            ini.readString(s, QStringLiteral("ABN_SERVICE_NAMESPACE")),
            ReadSecretSetting(SettingsFilePath(), QStringLiteral("ABN_AUTH_GUID"))};
}

void SetAbnServiceSettings(const AbnServiceSettings &settings) {
    overrideSettings() = settings;
}

AbnRecord ParseAbnAnswer(const QByteArray &xml) {
    AbnRecord r;
    // Tells a record with empty fields from no record at all; the errors at the end depend on it.
    bool entity = false;
    QString exception;
    QXmlStreamReader x(xml);
    // Walk down to the response element, wherever the envelope puts it.
    while (!x.atEnd() && !x.hasError()) {
        x.readNext();
        // name() is the local name, so the namespace prefix of the element does not matter.
        if (!x.isStartElement() || x.name() != QLatin1String("response"))
            continue;
        children(x, [&](QXmlStreamReader &c) {
            const auto n = c.name();
            if (n == QLatin1String("usageStatement")) {
                r.usageStatement = textOf(c);
                return true;
            }
            if (n == QLatin1String("exception")) {
                children(c, [&](QXmlStreamReader &e) {
                    if (e.name() != QLatin1String("exceptionDescription"))
                        return false;
                    exception = textOf(e);
                    return true;
                });
                return true;
            }
            if (n != QLatin1String("businessEntity201205"))
                return false;
            entity = true;
            // Each flag is set at the first element of its kind; a later one fails the test below,
            // falls through to return false and is skipped whole.
            bool name = false, status = false, address = false;
            children(c, [&](QXmlStreamReader &b) {
                const auto m = b.name();
                if (m == QLatin1String("ASICNumber")) {
                    r.asicNumber = textOf(b);
                    return true;
                }
                if (m == QLatin1String("entityType")) {
                    children(b, [&](QXmlStreamReader &t) {
                        if (t.name() != QLatin1String("entityDescription"))
                            return false;
                        r.entityDescription = textOf(t);
                        return true;
                    });
                    return true;
                }
                if (m == QLatin1String("mainName") && !name) {
                    name = true;
                    children(b, [&](QXmlStreamReader &o) {
                        if (o.name() != QLatin1String("organisationName"))
                            return false;
                        r.organisationName = textOf(o);
                        return true;
                    });
                    return true;
                }
                if (m == QLatin1String("entityStatus") && !status) {
                    status = true;
                    children(b, [&](QXmlStreamReader &s) {
                        if (s.name() == QLatin1String("entityStatusCode")) {
                            r.entityStatusCode = textOf(s);
                            return true;
                        }
                        if (s.name() == QLatin1String("effectiveFrom")) {
                            // The first ten characters are the ISO date, so a time or zone suffix
                            // is dropped: 2000-07-01+10:00 is read as 2000-07-01. An unreadable
                            // date leaves the field empty.
                            const QString t = textOf(s);
                            const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
                            r.effectiveFrom = d.isValid() ? d.toString(QtShortDateFormat()) : QString();
                            return true;
                        }
                        return false;
                    });
                    return true;
                }
                if (m == QLatin1String("mainBusinessPhysicalAddress") && !address) {
                    address = true;
                    children(b, [&](QXmlStreamReader &a) {
                        if (a.name() == QLatin1String("stateCode")) {
                            r.stateCode = textOf(a);
                            return true;
                        }
                        if (a.name() == QLatin1String("postcode")) {
                            r.postCode = textOf(a);
                            return true;
                        }
                        return false;
                    });
                    return true;
                }
                return false;
            });
            return true;
        });
        // Only the first response element counts; nothing after it is read.
        break;
    }
    // A read error counts only if no business record was begun; otherwise what was read up to the
    // error is returned.
    if (x.hasError() && !entity)
        throw MolvoError(
            QStringLiteral("The business register's answer cannot be read: %1").arg(x.errorString()));
    if (!entity)
        throw MolvoError(exception.isEmpty()
                             ? QStringLiteral("The business register knows no business of that number.")
                             : QStringLiteral("The business register answered: %1").arg(exception));
    return r;
}

AbnRecord LookUpAbn(const QString &businessNumber) {
    const AbnServiceSettings s = LoadAbnServiceSettings();
    // Blanks alone count as not set. The namespace is not required, as it has a default.
    if (s.address.trimmed().isEmpty() || s.guid.trimmed().isEmpty())
        throw MolvoError(
            QStringLiteral("The business register is not set up: ABN_SERVICE_URL and ABN_AUTH_GUID of the "
                           "settings are needed."));
    if (!acceptedAddress(s.address.trimmed()))
        throw MolvoError(QStringLiteral("The business register's address %1 is not an HTTPS address.")
                             .arg(s.address.trimmed()));
    SoapRequest r;
    r.url = s.address.trimmed();
    r.nameSpace = s.nameSpace.trimmed().isEmpty() ? kRegisterNamespace : s.nameSpace.trimmed();
    r.operation = QStringLiteral("SearchByABNv201205");
    r.arguments = {{QStringLiteral("searchString"), businessNumber.trimmed()},
                   {QStringLiteral("includeHistoricalDetails"), QStringLiteral("Y")},
                   {QStringLiteral("authenticationGuid"), s.guid.trimmed()}};
    const QByteArray answer = soapPost(r);
    // Tested before any XML is read; an answer of exactly 1,048,576 bytes still passes.
    if (answer.size() > kMaxAnswer)
        throw NetError(QStringLiteral("The business register's answer is larger than expected."));
    // Has to come before parsing: a fault holds no business record, so the parser would report an
    // unknown number instead of the refusal.
    const QString fault = soapFaultText(answer);
    if (!fault.isEmpty())
        throw NetError(QStringLiteral("The business register refused the request: %1").arg(fault));
    return ParseAbnAnswer(answer);
}
