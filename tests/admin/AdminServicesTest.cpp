// The services of data administration that the accounts masters use.
#include "accounts/core/AcDataMdl.h"
#include "admin/AbnLookup.h"
#include "admin/MapView.h"
#include "platform/data/Field.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "tests/support/CompanyDb.h"
#include "tests/support/LoopbackHttp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

const QByteArray kAnswer =
    R"(<?xml version="1.0"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">
<soap:Body><SearchByABNv201205Response xmlns="http://abr.test/"><ABRPayloadSearchResults><response>
<businessEntity201205><ABN><identifierValue>51824753556</identifierValue></ABN>
<entityStatus><entityStatusCode>Active</entityStatusCode><effectiveFrom>1999-11-01</effectiveFrom></entityStatus>
<ASICNumber>824753556</ASICNumber><entityType><entityDescription>Australian Public Company</entityDescription></entityType>
<mainName><organisationName>HARBOUR TRADERS LIMITED</organisationName></mainName>
<mainBusinessPhysicalAddress><stateCode>NSW</stateCode><postcode>2000</postcode></mainBusinessPhysicalAddress>
</businessEntity201205></response></ABRPayloadSearchResults></SearchByABNv201205Response></soap:Body></soap:Envelope>)";

}  // namespace

TEST(AbnLookup, TheRegistersAnswerFillsThePartyOnlyWhenTaken) {
    LoopbackHttpServer service([](const QByteArray &) { return LoopbackAnswer{200, kAnswer}; });
    SetAbnServiceSettings({service.url(QStringLiteral("/abr")), QStringLiteral("http://abr.test/"),
                           QStringLiteral("guid-of-this-install")});
    TPartyDetails details;
    {
        ScopedDialogAnswerer take(QStringLiteral("ABNLookupForm"), [](QDialog &d) {
            auto &f = static_cast<TABNLookupForm &>(d);
            EXPECT_EQ(f.edtEntityType->text(), "Australian Public Company");
            EXPECT_EQ(f.edtCompanyNo->text(), "824753556");
            f.btnUpdateMaster->click();
            return f.result();
        });
        ShowABNLookup(QStringLiteral(" 51 824 753 556 "), details);
    }
    EXPECT_EQ(details.Ac_Name, "HARBOUR TRADERS LIMITED");
    EXPECT_EQ(details.State, "NSW");
    EXPECT_EQ(details.Postal_Code, "2000");
    ASSERT_EQ(service.requests().size(), 1);
    const QByteArray request = service.requests().first();
    EXPECT_TRUE(request.contains("<authenticationGuid>guid-of-this-install</authenticationGuid>"));
    EXPECT_TRUE(request.contains("<includeHistoricalDetails>N</includeHistoricalDetails>"));

    ScopedDialogAnswerer close(QStringLiteral("ABNLookupForm"), [](QDialog &d) {
        static_cast<TABNLookupForm &>(d).btnClose->click();
        return d.result();
    });
    ShowABNLookup(QStringLiteral("51824753556"), details);
    EXPECT_TRUE(details.Ac_Name.isEmpty());

    // no register set up: told, nothing taken
    SetAbnServiceSettings({});
    ScopedMessageAnswerer messages;
    details.Ac_Name = QStringLiteral("x");
    ShowABNLookup(QStringLiteral("51824753556"), details);
    EXPECT_TRUE(details.Ac_Name.isEmpty());
    EXPECT_EQ(messages.texts().size(), 1);
}

TEST(MapView, TheAddressIsEncodedIntoThePage) {
    EXPECT_EQ(MapPageUrl(QStringLiteral("Road 12, Manama & Co"), QStringLiteral("https://maps.test/?q=%1"))
                  .toEncoded(),
              "https://maps.test/?q=Road%2012%2C%20Manama%20%26%20Co");
    EXPECT_TRUE(MapPageUrl(QStringLiteral("x"), QStringLiteral("no placeholder"))
                    .toString()
                    .startsWith("https://www.openstreetmap.org/"));
}
