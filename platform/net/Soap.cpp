/*
 * Calls SOAP services over HTTP: soapCall writes the envelope, posts it through httpPost and picks
 * one element's text out of the answer. A fault travels as an ordinary body from soapPost to
 * soapResultText, which turns it into a NetError. The functions keep no state between calls.
 */
#include "Soap.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {
const QString kEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
}

QByteArray soapEnvelope(const SoapRequest &request) {
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartDocument();
    // Declared before the root element is written, so the prefix lands on Envelope and is reused
    // by Body.
    w.writeNamespace(kEnvelopeNs, QStringLiteral("soap"));
    w.writeStartElement(kEnvelopeNs, QStringLiteral("Envelope"));
    w.writeStartElement(kEnvelopeNs, QStringLiteral("Body"));
    // Makes the request's namespace the default from the operation element down, so the operation
    // and its arguments carry no prefix. Arguments keep their list order.
    w.writeDefaultNamespace(request.nameSpace);
    w.writeStartElement(request.nameSpace, request.operation);
    for (const auto &a : request.arguments) w.writeTextElement(request.nameSpace, a.first, a.second);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}

// Matches the local name, whatever the prefix. Returns an empty string when there is no fault or
// the XML breaks off before one.
QString soapFaultText(const QByteArray &response) {
    QXmlStreamReader r(response);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("faultstring"))
            return r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    }
    return {};
}

// Returns the first element with the wanted local name, even an empty one. A fault is only
// remembered while reading goes on, so a result after it still wins.
QString soapResultText(const QByteArray &response, const QString &resultElement) {
    QXmlStreamReader r(response);
    QString fault;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        if (r.name() == QLatin1String("faultstring")) {
            fault = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (r.name() == resultElement) {
            return r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        }
    }
    // The fault is reported ahead of an XML error, so an answer damaged after its fault still
    // gives the service's reason.
    if (!fault.isEmpty())
        throw NetError(QStringLiteral("The service refused the request: %1").arg(fault));
    if (r.hasError())
        throw NetError(QStringLiteral("The service's answer is not XML: %1").arg(r.errorString()));
    throw NetError(QStringLiteral("The service's answer holds no %1.").arg(resultElement));
}

QByteArray soapPost(const SoapRequest &request) {
    // The default action joins the two without a separator: "urn:a/" and "Op" give "urn:a/Op".
    const QString action =
        request.soapAction.isEmpty() ? request.nameSpace + request.operation : request.soapAction;
    const HttpResponse answer = httpPost(request.url, soapEnvelope(request),
                                         {QStringLiteral("Content-Type: text/xml; charset=utf-8"),
                                          QStringLiteral("SOAPAction: \"%1\"").arg(action)},
                                         request.timeoutSeconds);
    // A SOAP fault comes with status 500 and says why; other errors say only their status.
    if (answer.status >= 400 && !answer.body.contains("Fault"))
        throw NetError(QStringLiteral("%1 answered with HTTP status %2").arg(request.url).arg(answer.status));
    return answer.body;
}

QString soapCall(const SoapRequest &request, const QString &resultElement) {
    return soapResultText(soapPost(request), resultElement);
}
