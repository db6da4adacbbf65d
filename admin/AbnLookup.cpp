#include "AbnLookup.h"

#include "platform/net/Soap.h"
#include "platform/sys/IniFile.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "shell/UMPassword.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QXmlStreamReader>

#include <optional>

namespace {
std::optional<AbnServiceSettings> &overrideSettings() {
    static std::optional<AbnServiceSettings> s;
    return s;
}
}  // namespace

AbnServiceSettings LoadAbnServiceSettings() {
    if (overrideSettings())
        return *overrideSettings();
    const IniFile ini(SettingsFilePath());
    const QString s = QStringLiteral("Settings");
    return {ini.readString(s, QStringLiteral("ABN_SERVICE_URL")),
            ini.readString(s, QStringLiteral("ABN_SERVICE_NAMESPACE")),
            ini.readString(s, QStringLiteral("ABN_AUTH_GUID"))};
}

void SetAbnServiceSettings(const AbnServiceSettings &settings) {
    overrideSettings() = settings;
}

AbnRecord ParseAbnAnswer(const QByteArray &xml) {
    AbnRecord r;
    QXmlStreamReader x(xml);
    const auto take = [&x](QString &into) {
        const QString t = x.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        if (into.isEmpty())
            into = t;
    };
    bool inMainName = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isEndElement() && x.name() == QLatin1String("mainName"))
            inMainName = false;
        if (!x.isStartElement())
            continue;
        const auto n = x.name();
        if (n == QLatin1String("mainName"))
            inMainName = true;
        else if (n == QLatin1String("organisationName") && inMainName)
            take(r.organisationName);
        else if (n == QLatin1String("entityDescription"))
            take(r.entityType);
        else if (n == QLatin1String("ASICNumber"))
            take(r.companyNumber);
        else if (n == QLatin1String("entityStatusCode"))
            take(r.status);
        else if (n == QLatin1String("effectiveFrom"))
            take(r.effectiveDate);
        else if (n == QLatin1String("stateCode"))
            take(r.stateCode);
        else if (n == QLatin1String("postcode"))
            take(r.postCode);
        else if (n == QLatin1String("exceptionDescription"))
            throw MolvoError(x.readElementText(QXmlStreamReader::IncludeChildElements).trimmed());
    }
    if (r.organisationName.isEmpty())
        throw MolvoError(QStringLiteral("The business register knows no business of that number."));
    return r;
}

AbnRecord LookUpAbn(const QString &businessNumber) {
    const AbnServiceSettings s = LoadAbnServiceSettings();
    if (s.address.isEmpty() || s.nameSpace.isEmpty() || s.guid.isEmpty())
        throw MolvoError(
            QStringLiteral("The business register is not set up (ABN_SERVICE_URL, ABN_SERVICE_NAMESPACE, "
                           "ABN_AUTH_GUID)."));
    SoapRequest r;
    r.url = s.address;
    r.nameSpace = s.nameSpace;
    r.operation = QStringLiteral("SearchByABNv201205");
    r.arguments = {{QStringLiteral("searchString"), businessNumber.trimmed()},
                   {QStringLiteral("includeHistoricalDetails"), QStringLiteral("N")},
                   {QStringLiteral("authenticationGuid"), s.guid}};
    const QByteArray answer = soapPost(r);
    const QString fault = answer.contains("Fault") ? soapFaultText(answer) : QString();
    if (!fault.isEmpty())
        throw NetError(QStringLiteral("The business register refused the request: %1").arg(fault));
    return ParseAbnAnswer(answer);
}

TABNLookupForm::TABNLookupForm(const AbnRecord &record, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ABNLookupForm"));
    setWindowTitle(QStringLiteral("Business Number Lookup"));
    auto *form = new QFormLayout(this);
    const auto field = [this, form](const char *name, const QString &caption, const QString &value) {
        auto *e = new QLineEdit(value, this);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        form->addRow(caption, e);
        return e;
    };
    edtName = field("edtName", QStringLiteral("Organisation Name"), record.organisationName);
    edtEntityType = field("edtEntityType", QStringLiteral("Entity Type"), record.entityType);
    edtCompanyNo = field("edtCompanyNo", QStringLiteral("Company Number"), record.companyNumber);
    edtStatus = field("edtStatus", QStringLiteral("Status"), record.status);
    edtEffective = field("edtEffective", QStringLiteral("Effective Date"), record.effectiveDate);
    edtState = field("edtState", QStringLiteral("State Code"), record.stateCode);
    edtPostCode = field("edtPostCode", QStringLiteral("Post Code"), record.postCode);
    auto *buttons = new QHBoxLayout;
    btnUpdateMaster = new QPushButton(QStringLiteral("Update Master"), this);
    btnUpdateMaster->setObjectName(QStringLiteral("btnUpdateMaster"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addStretch();
    buttons->addWidget(btnUpdateMaster);
    buttons->addWidget(btnClose);
    form->addRow(buttons);
    connect(btnUpdateMaster, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void ShowABNLookup(const QString &businessNumber, TPartyDetails &details) {
    details.Ac_Name.clear();
    AbnRecord record;
    try {
        record = LookUpAbn(businessNumber);
    } catch (const std::exception &e) {
        const auto *m = dynamic_cast<const MolvoError *>(&e);
        const auto *n = dynamic_cast<const NetError *>(&e);
        MessageDlg(QStringLiteral("The business number could not be looked up.\n") +
                       (m   ? m->message()
                        : n ? n->message()
                            : QString::fromUtf8(e.what())),
                   mtInformation, mbOK);
        return;
    }
    TABNLookupForm form(record);
    if (ExecModal(form) != QDialog::Accepted)
        return;
    details.Ac_Name = record.organisationName;
    details.State = record.stateCode;
    details.Postal_Code = record.postCode;
}
