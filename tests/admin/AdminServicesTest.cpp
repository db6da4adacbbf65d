// The services of data administration that the accounts masters use.
#include "accounts/core/AcDataMdl.h"
#include "admin/AbnLookup.h"
#include "admin/ExcelExchange.h"
#include "admin/MapView.h"
#include "platform/data/Field.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "tests/support/CompanyDb.h"
#include "tests/support/LoopbackHttp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <memory>

namespace {

FieldDef text(const char *name) {
    FieldDef d;
    d.name = QLatin1String(name);
    d.type = FieldType::String;
    d.size = 100;
    return d;
}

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

TEST(ExcelExchange, ExportIsReadByOpenpyxlAndImportComesBackIntoTheTable) {
    TdmAccounts dm;
    DataSet &mem = dm.MemTable;
    mem.FieldDefs() = {text("AC_CODE"), text("AC_NAME"), text("CITY")};
    mem.CreateDataSet();
    mem.AppendRecord({QStringLiteral("1201A001"), QStringLiteral("ACME TRADING"), QStringLiteral("Manama")});
    mem.AppendRecord({QStringLiteral("1201B001"), QStringLiteral("BETA & SONS"), QVariant()});
    const QString path = testdb::tempPath(QStringLiteral(".xlsx"));
    ScopedDialogAnswerer save(QStringLiteral("ImportXlsDataForm"), [&path](QDialog &d) {
        auto &f = static_cast<TImportXlsDataForm &>(d);
        EXPECT_EQ(f.windowTitle(), "Export Customer");
        f.FileName = path;
        f.btnSave->click();
        return f.result();
    });
    ASSERT_TRUE(ShowExcelExport(QStringLiteral("Export Customer")));

    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys, json, openpyxl\n"
                             "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                             "print(json.dumps([[c.value for c in r] for r in ws.iter_rows()]))\n"),
              path});
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QJsonDocument rows = QJsonDocument::fromJson(py.readAllStandardOutput());
    EXPECT_EQ(rows,
              QJsonDocument::fromJson(R"([["AC_CODE","AC_NAME","CITY"],["1201A001","ACME TRADING","Manama"],
                                                 ["1201B001","BETA & SONS",null]])"));

    mem.Close();
    ScopedDialogAnswerer import(QStringLiteral("ImportXlsDataForm"), [&path](QDialog &d) {
        auto &f = static_cast<TImportXlsDataForm &>(d);
        EXPECT_EQ(f.windowTitle(), "Import from Excel");
        f.FileName = path;
        f.btnImport->click();
        f.btnOk->click();
        return f.result();
    });
    ASSERT_TRUE(ImportFromExcel());
    ASSERT_EQ(mem.RecordCount(), 2);
    mem.Last();
    EXPECT_EQ(mem.FieldByName(QStringLiteral("AC_NAME")).AsString(), "BETA & SONS");
    EXPECT_TRUE(mem.FieldByName(QStringLiteral("CITY")).AsString().isEmpty());
}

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
