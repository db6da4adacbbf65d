#pragma once
// The business-number lookup at the government business register: one SOAP operation,
// SearchByABNv201205 (the number, "N" for no historical details, the authentication GUID). The service's
// address, namespace and GUID are settings (ABN_SERVICE_URL, ABN_SERVICE_NAMESPACE, ABN_AUTH_GUID of
// section Settings); the GUID is never shown or logged. Blocking; main thread.

#include "shell/core/GlobalVars.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

struct AbnRecord {
    QString organisationName, entityType, companyNumber, status, effectiveDate, stateCode, postCode;
};

struct AbnServiceSettings {
    QString address, nameSpace, guid;
};
AbnServiceSettings LoadAbnServiceSettings();
void SetAbnServiceSettings(const AbnServiceSettings &settings);  // tests

// The answer of the register for the number; raises NetError or MolvoError when there is none.
AbnRecord LookUpAbn(const QString &businessNumber);
// The record in a register answer (the first of each element).
AbnRecord ParseAbnAnswer(const QByteArray &xml);

// Shows the answer; "Update Master" hands back the name, state and post code, anything else an empty
// Ac_Name. A failed lookup is reported and also gives an empty Ac_Name.
void ShowABNLookup(const QString &businessNumber, TPartyDetails &details);

class TABNLookupForm : public QDialog {
    Q_OBJECT
public:
    explicit TABNLookupForm(const AbnRecord &record, QWidget *parent = nullptr);
    QLineEdit *edtName, *edtEntityType, *edtCompanyNo, *edtStatus, *edtEffective, *edtState, *edtPostCode;
    QPushButton *btnUpdateMaster, *btnClose;
};
