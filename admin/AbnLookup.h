#pragma once
// The business-number lookup at the government business register's XML search service: one SOAP operation,
// SearchByABNv201205 (the number, "Y" for historical details, the authentication GUID), document-literal,
// UTF-8, the SOAP action the namespace followed by the operation. The service address, its namespace and the
// GUID are settings (ABN_SERVICE_URL, ABN_SERVICE_NAMESPACE, ABN_AUTH_GUID of section Settings; the namespace
// defaults to the register's); the address must be HTTPS (the certificate is checked), a loopback address
// excepted. The GUID is never shown or logged. The answer is untrusted: read with a streaming parser, at most
// 1 MB, only the first of each list of the businessEntity201205 record taken. Blocking; main thread. The
// dialog that shows the record is admin/ui/AbnLookupForm.

#include <QByteArray>
#include <QString>

struct AbnRecord {
    QString organisationName, entityDescription, asicNumber, entityStatusCode, effectiveFrom, stateCode,
        postCode, usageStatement;
};

struct AbnServiceSettings {
    QString address, nameSpace, guid;
};
AbnServiceSettings LoadAbnServiceSettings();
void SetAbnServiceSettings(const AbnServiceSettings &settings);  // tests

// The register's answer for the number; raises NetError (no answer, HTTP error, SOAP fault) or MolvoError
// (not set up, an address that is not HTTPS, an answer without a business record: the register's own
// exception text when it gives one).
AbnRecord LookUpAbn(const QString &businessNumber);
// The record of a SearchByABNv201205 answer; effectiveFrom in the short date format. Raises MolvoError
// when the answer holds no business record (or is no XML).
AbnRecord ParseAbnAnswer(const QByteArray &xml);
