#pragma once
// The plain records that carry one party, one installation region and one outgoing mail between
// subsystems, and the program-wide values the start-up fills. The records are values: they hold text and
// numbers only and own nothing. The exceptions are in Errors.h, the signed-in session in SessionState.h.

#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>

class DbConnection;

// One party (customer or supplier) as stored in PARTYMAS, fields in the table's order.
struct TPartyDetails {
    QString Ac_Code;
    QString Ac_Name;
    QString Parent_Code;
    QString Prefix;
    QString Contact_person;
    QString Address1;
    QString Address2;
    QString Address3;
    QString City;
    QString State;
    QString Country;
    QString Postal_Code;
    QString Telephone1;
    QString Telephone2;
    QString Facsimile;
    QString Email;
    qint32 Cr_period = 0;
    double Climit = 0;
    QString Category;
    double Sdiscount = 0;
    QString Ac_no;
    QString Bank;
    QString Area_code;
    QString Local_overseas;
    QString Ptype;
    QString Crestrict;
    QString Fax2;
    QString Web;
    QString Mobile;
    qint32 Ptypekey = 0;
    qint32 Termskey = 0;
    QString RegNo1;
    QString RegNo2;

    bool operator==(const TPartyDetails &) const = default;
};

// The likely country and currency of a new installation.
struct TRegion {
    QString Country_Code;
    QString Country_Name;
    QString Region_Name;
    QString City;
    QString Currency_Code;

    bool operator==(const TRegion &) const = default;
};

enum class TEMailEncryptionType {
    etNone,  // plain SMTP
    etSSL,   // implicit TLS from the first byte
    etTLS,   // explicit TLS after the greeting
};

// One outgoing mail as handed to the mail sender. The password is held only for one send and is never
// written anywhere.
struct TEmailConfigInfo {
    QString OutgoingServer;
    qint32 ServerPort = 0;
    QString AuthUserName;
    QString AuthPassword;
    TEMailEncryptionType EncryptionType = TEMailEncryptionType::etNone;
    bool ConfirmNotification = false;
    QString SenderEmailAddress;
    QString AttachmentFile;
    QString Recipient;
    QString CCAddress;
    QString BCCAddress;
};

// Reads the PARTYMAS row of the account code (bound, never spliced) on the accounts connection and copies
// its columns into details. No row: details is left exactly as passed. Database errors propagate.
void GetPartyDetails(DbConnection &connection, const QString &accountCode, TPartyDetails &details);

// Fills region from the IP-information service named in the settings ("/json", member "country").
// Never fails: without an answer the region is BH/BHD with empty names.
void GetRegionByIp(TRegion &region);
// The same against an explicit service host ("host" or "host:port"); GetRegionByIp reads the setting.
void GetRegionByIpFrom(const QString &host, TRegion &region, int timeoutMs = 5000);

// ---- Program-wide values -------------------------------------------------------------------------------
// Filled by the start-up (settings file, Part of the main window's creation) and by the sign-in; read
// everywhere. Folders are absolute paths with this machine's separator and no trailing separator.

extern QString DatabaseLocation;  // IBDBFILE_PATH: [server[/port]:]folder of the company databases
extern QString SharedFolder;      // SHARE_NAME
extern QString ReportsFolder;     // SharedFolder/Reports (the sign-in may move it to a company folder)
extern QString SystemFolder;      // SharedFolder/System
extern QString ACReportsFolder, REReportsFolder, IVReportsFolder, SPReportsFolder, EReportsFolder;
extern QString TempFolder;  // with a trailing separator, as callers append file names to it
extern QString SystemDirectory;
extern QString UserDocumentsFolder;  // the user's output folder, made after sign-in
extern QString DefaultLocationID;    // LOCATION_ID, default "1"
extern bool CanChangeCompany;        // CHANGE_COMPANY == "YES"
extern QString SettingsVersion;      // "Version" as found before it was rewritten
extern QString InvDetEntry;          // "InvDetails"
extern QString IpInfoHost;           // "IPINFO_HOST": host of the IP-information service, empty for none
extern QString UpdateServerUrl;      // "UPDATE_URL": folder address of the update-information files
extern QString MakerWebUrl;          // "WEB_URL": the maker's web page (about box)

extern QString CurrentProgCode;  // edition code of this build, MOLVOI
extern QString ActiveMenuCaption;

// Point-of-sale devices of the workstation, loaded after start-up and after the inventory settings save.
extern bool PoleDisplayEnabled;  // "PoleDisplay" == "Y"
extern QString PoleDisplayPort;  // "PoleDisplayPort"
extern QString ReceiptPrinter;   // "ReceiptPrinter"
extern QString CashDrawer;       // "CashDrawer"

// Open transaction screens of the kinds that exclude each other; reset at start-up, kept by the dispatcher.
extern int OpenCashBankForms;
extern int OpenPDCForms;
extern int OpenInvoiceForms;

// The program-wide short date format as the settings file keeps it ("dd/mm/yyyy": d day, m month,
// y year) and its separator.
extern QString ShortDateFormat;
extern QChar DateSeparator;
// ShortDateFormat in the notation of Qt's date functions ("dd/MM/yyyy").
QString QtShortDateFormat();
