/*
 * Stores per-user text values below one root key and makes the user's output folders. Plain and
 * subkey reads go through readWithDefault, which treats an empty value as missing and writes the
 * default back, so a read can change the store. Company sections build their path from the
 * session's company and package codes at the moment of the call, so those must be set beforehand.
 */
#include "shell/core/LocalSettings.h"

#include "platform/sys/Files.h"
#include "platform/sys/UserSettings.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"
#include "shell/core/TextUtils.h"

#include <QDir>
#include <QFileInfo>

const QString MolvoKey = QStringLiteral("Software\\Molvo");
QString CompanyValueName = QStringLiteral("Company");

namespace {

// An empty subkey means the root key itself, without a trailing backslash.
QString subkeyPath(const QString &subkey) {
    return subkey.isEmpty() ? MolvoKey : MolvoKey + QLatin1Char('\\') + subkey;
}

// Company "C1", package "AC" and section "Print" give Software\Molvo\C1\AC\Print.
QString companySectionPath(const QString &section) {
    return MolvoKey + QLatin1Char('\\') + CurrentCompCode + QLatin1Char('\\') + CurrentPkgCode +
           QLatin1Char('\\') + section;
}

// defaultValue must not be the same variable as result, which is overwritten before the default is
// used.
void readWithDefault(const QString &key, const QString &name, const QString &defaultValue, QString &result) {
    result = UserSettings::readString(key, name);
    if (result.isEmpty()) {
        // The outcome of the write is not checked: the caller gets the default even when it could
        // not be stored.
        UserSettings::writeString(key, name, defaultValue);
        result = defaultValue;
    }
}

struct Default {
    const char *name;
    const char *value;
};

const Default kDefaults[] = {
    {"SavePwd", "N"},         {"BackupReports", "Y"},
    {"StretchColumn", "Y"},   {"RefField", "0"},
    {"BRSCol1", "A"},         {"BRSCol2", "B"},
    {"BRSCol3", "C"},         {"BRSCol4", "D"},
    {"BRSCol5", "E"},         {"VchPrnDlg", "N"},
    {"NavBarCollapsed", "N"}, {"ShowNavBar", "Y"},
    {"MolvoSkin", "WXI"},     {"MolvoSkinPalette", "Default"},
    {"StartupTag", "0"},      {"StartupCaption", "..."},
};

}  // namespace

void ReadLocalSetting(const QString &name, const QString &defaultValue, QString &result) {
    readWithDefault(MolvoKey, name, defaultValue, result);
}

void ReadLocalSubkeySetting(const QString &name, const QString &subkey, const QString &defaultValue,
                            QString &result) {
    readWithDefault(subkeyPath(subkey), name, defaultValue, result);
}

bool WriteLocalSetting(const QString &name, const QString &value) {
    return UserSettings::writeString(MolvoKey, name, value);
}

bool WriteLocalSubkeySetting(const QString &name, const QString &subkey, const QString &value) {
    return UserSettings::writeString(subkeyPath(subkey), name, value);
}

void AccessCompanySetting(const QString &section, const QString &name, const QString &defaultValue,
                          const QString &value, const QString &mode, QString &result) {
    const QString key = companySectionPath(section);
    // The comparison is exact, so a small "r" takes the writing branch too. In mode "R" value is
    // ignored.
    if (mode == QLatin1String("R")) {
        if (UserSettings::readString(key, name).isEmpty())
            UserSettings::writeString(key, name, defaultValue);
    } else {
        UserSettings::writeString(key, name, value);
    }
    // Read back instead of copied from value, so after a failed write the caller sees what the
    // store really holds.
    result = UserSettings::readString(key, name);
}

bool DeleteCompanySettingKey(const QString &section) {
    return UserSettings::deleteKey(companySectionPath(section));
}

bool DeleteFilesByMask(const QString &folder, const QString &mask) {
    return SysFiles::deleteFilesByMask(folder, mask);
}

void ClearLocalCache() {
    // Without an output folder only the settings key is removed.
    if (!UserDocumentsFolder.isEmpty()) {
        DeleteFilesByMask(UserDocumentsFolder, QStringLiteral("*.cds"));
        // One character, an underscore, then anything: "A_list.ini" matches, "AB_list.ini" does
        // not.
        DeleteFilesByMask(UserDocumentsFolder, QStringLiteral("?_*.ini"));
    }
    UserSettings::deleteKey(MolvoKey);
}

void GetDocumentsFolder(QString &folder) {
    folder = SysFiles::documentsFolder();
    // folder stays the documents folder itself; callers that want the "Molvo" folder below it
    // append the name again, as MakeUserOutputFolder does.
    QDir().mkpath(SysFiles::joinPath(folder, QStringLiteral("Molvo")));
}

QString MakeUserOutputFolder(const QString &userId) {
    QString documents;
    GetDocumentsFolder(documents);
    const QString base = SysFiles::joinPath(documents, QStringLiteral("Molvo"));
    const QString part = MakeIdentifier(userId);
    // Users whose ids yield no identifier all share the base folder.
    const QString folder = part.isEmpty() ? base : SysFiles::joinPath(base, part);
    QDir().mkpath(folder);
    return folder;
}

// Names are matched exactly, case included.
QString LocalSettingDefault(const QString &name) {
    for (const Default &d : kDefaults) {
        if (name == QLatin1String(d.name))
            return QString::fromLatin1(d.value);
    }
    return {};
}

QString ReadWorkstationValue(const QString &name) {
    QString result;
    ReadLocalSetting(name, LocalSettingDefault(name), result);
    return result;
}

void TBrowserEmulationAdjuster::SetBrowserEmulationDWORD(quint32 value) {
    const QString key = QStringLiteral(
        "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION");
    // The value is named by the bare program file name because the browser control looks its mode
    // up by the name of the running executable.
    if (!UserSettings::writeNumber(key, QFileInfo(SysFiles::programFile()).fileName(), value))
        throw MolvoError(QStringLiteral("Cannot write the settings store %1.").arg(UserSettings::filePath()));
}
