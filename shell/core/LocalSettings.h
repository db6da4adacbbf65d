#pragma once
// Per-user workstation values kept under the key Software\Molvo of the user's settings store: values
// directly under the key, under a subkey (a user id or a company code), and per company, package and
// section. A value read while empty is written with the caller's default, so later readers find it.
// Failures are silent: reads give the default or empty text, writes answer false.

#include <QString>

// The key every procedure here works below.
extern const QString MolvoKey;  // "Software\Molvo"
// Name of the value holding the last company: "Company", extended by the edition after the first show.
extern QString CompanyValueName;

void ReadLocalSetting(const QString &name, const QString &defaultValue, QString &result);
void ReadLocalSubkeySetting(const QString &name, const QString &subkey, const QString &defaultValue,
                            QString &result);
bool WriteLocalSetting(const QString &name, const QString &value);
bool WriteLocalSubkeySetting(const QString &name, const QString &subkey, const QString &value);

// Section subkey of the session's company and package (CurrentCompCode, CurrentPkgCode). Mode "R"
// reads, storing the default when empty; any other mode writes value. result is the stored value as it
// stands afterwards (empty when nothing could be read).
void AccessCompanySetting(const QString &section, const QString &name, const QString &defaultValue,
                          const QString &value, const QString &mode, QString &result);
bool DeleteCompanySettingKey(const QString &section);

// Deletes the local caches ("*.cds") and screen settings files ("?_*.ini") of the user's output folder
// and the whole key Software\Molvo: the next start behaves like a first start on this workstation.
void ClearLocalCache();
bool DeleteFilesByMask(const QString &folder, const QString &mask);

// The user's documents folder; its folder "Molvo" is created when missing.
void GetDocumentsFolder(QString &folder);
// The output folder of a user: <documents>/Molvo/<user id as identifier>, created when missing. A user id
// without letters gives <documents>/Molvo itself.
QString MakeUserOutputFolder(const QString &userId);

// Defaults of the workstation values that have one ("SavePwd" -> "N", "BRSCol3" -> "C" ...); empty
// for the others.
QString LocalSettingDefault(const QString &name);
// ReadLocalSetting with the value's own default.
QString ReadWorkstationValue(const QString &name);

class TBrowserEmulationAdjuster {
public:
    // The number value named after the program file under the browser-emulation key of the store.
    // Raises MolvoError when the store cannot be written.
    static void SetBrowserEmulationDWORD(quint32 value);
};
