#pragma once
// A SOAP 1.1 call, document style and literal: one operation element in the service's namespace with
// text arguments, posted over HTTP(S) with its SOAPAction header; the answer is the text of one element
// of the response body. Raises NetError when no answer comes, the server answers with an HTTP error or a
// SOAP fault, or the element is missing. Blocking; any thread.

#include "platform/net/Mail.h"

#include <QList>
#include <QPair>
#include <QString>

struct SoapRequest {
    QString url;                               // the service address
    QString nameSpace;                         // the XML namespace of the operation and its arguments
    QString operation;                         // "ConversionRate"
    QString soapAction;                        // empty: nameSpace + operation
    QList<QPair<QString, QString>> arguments;  // element name, text (escaped here)
    int timeoutSeconds = 30;
};

// The envelope posted for the request.
QByteArray soapEnvelope(const SoapRequest &request);
// The text of the first element named resultElement (any namespace) in the body of a response.
QString soapResultText(const QByteArray &response, const QString &resultElement);
// The faultstring of a SOAP fault; empty when the answer is none.
QString soapFaultText(const QByteArray &response);
// Posts the request and returns the body of the answer (a fault included, with its HTTP status 500).
QByteArray soapPost(const SoapRequest &request);
// Posts the request and returns the text of resultElement of the answer.
QString soapCall(const SoapRequest &request, const QString &resultElement);
