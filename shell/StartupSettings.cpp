#include "shell/StartupSettings.h"

#include "platform/data/DataSet.h"
#include "platform/data/DataSetFile.h"
#include "platform/sys/Files.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/UpdateInfo.h"
#include "platform/ui/MessageDlg.h"
#include "shell/Company.h"
#include "shell/ServerSettings.h"
#include "shell/WinUtils.h"
#include "shell/core/Connections.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/LoginDat.h"
#include "shell/core/SessionState.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

const QStringList SupportFileNames = {QStringLiteral("dbxfb.dll"), QStringLiteral("fbclient.dll"),
                                      QStringLiteral("MolvoSkin.skinres")};
const QString UpdaterFileName = QStringLiteral("MolvoUpdate");
const QString UpgradeScriptsFileName = QStringLiteral("Upgrade.cds");
std::function<bool()> ShowNewCompanyWizardHook = ShowNewCompanyWizard;

namespace {

const QString kSection = QStringLiteral("Settings");

QString updatesFolder() {
    return SysFiles::joinPath(SharedFolder, QStringLiteral("Updates"));
}

QString inUpdates(const QString &name) {
    return SysFiles::joinPath(updatesFolder(), name);
}

// Copies into the shared Updates folder; failures are not reported, as with every publishing copy.
void publish(const QString &file) {
    ShellCopyFiles(file, updatesFolder() + QLatin1Char('/'));
}

// The program file goes to the shared folder only with its update information beside it, which the
// other workstations' updaters check before they put it in place.
void publishProgram(const StartupContext &c) {
    QString error;
    SysUpdateInfo::publish(c.programFile, updatesFolder(), c.runningVersion, error);
}

const QStringList kSharedSubfolders = {QStringLiteral("Reports"), QStringLiteral("System"),
                                       QStringLiteral("Updates")};

bool usableFolder(const QString &folder) {
    const QFileInfo fi(folder);
    return fi.isDir() && fi.isReadable() && fi.isWritable() && fi.isExecutable();
}

// Creates folder and the given folders below it; true when all of them can be used.
bool makeFolders(const QString &folder, const QStringList &below) {
    bool made = QDir().mkpath(folder) && usableFolder(folder);
    for (const QString &name : below) {
        const QString sub = SysFiles::joinPath(folder, name);
        made = QDir().mkpath(sub) && usableFolder(sub) && made;
    }
    return made;
}

// The server-settings dialog on the values read, and on "Ok" the six keys it decides written into ini.
// False when it was cancelled (with terminateOnCancel, after asking the program to end).
bool editServerSettings(IniFile &ini, bool terminateOnCancel) {
    QString server, databasePath;
    SplitDatabaseLocation(DatabaseLocation, server, databasePath);
    QString sharedPath = SharedFolder;
    QString dateFormat = ShortDateFormat;
    if (!ShowServerSettings(server, databasePath, sharedPath, terminateOnCancel, dateFormat))
        return false;
    DateSeparator = DateSeparatorOf(dateFormat);
    ShortDateFormat = dateFormat;
    DatabaseLocation = server.isEmpty() ? databasePath : server + QLatin1Char(':') + databasePath;
    SharedFolder = SysFiles::toLocalPath(sharedPath);
    while (SharedFolder.size() > 1 && SharedFolder.endsWith(QLatin1Char('/'))) SharedFolder.chop(1);
    ini.writeString(kSection, QStringLiteral("IBDBFILE_PATH"), DatabaseLocation);
    ini.writeString(kSection, QStringLiteral("SHARE_NAME"), SharedFolder);
    ini.writeString(kSection, QStringLiteral("DATE_FORMAT"), ShortDateFormat);
    ini.writeString(kSection, QStringLiteral("DATE_SEPARATOR"), QString(DateSeparator));
    ini.writeString(kSection, QStringLiteral("LOCATION_ID"), DefaultLocationID);
    ini.writeString(kSection, QStringLiteral("CHANGE_COMPANY"), QStringLiteral("YES"));
    CanChangeCompany = true;
    return true;
}

void saveSettingsFile(IniFile &ini) {
    if (!ini.save())
        AppendErrorLog(QStringLiteral("Settings file %1 not written: %2").arg(ini.path(), ini.errorString()));
}

// Reads every key into its global and writes back what is missing; true when something was written.
bool readSettingsKeys(IniFile &ini, const StartupContext &c) {
    InvDetEntry = ini.readString(kSection, QStringLiteral("InvDetails"));
    DatabaseLocation = ini.readString(kSection, QStringLiteral("IBDBFILE_PATH"));
    SharedFolder = SysFiles::toLocalPath(ini.readString(kSection, QStringLiteral("SHARE_NAME")));
    QString dateFormat = ini.readString(kSection, QStringLiteral("DATE_FORMAT"));
    SettingsVersion = ini.readString(kSection, QStringLiteral("Version"));
    QString separator = ini.readString(kSection, QStringLiteral("DATE_SEPARATOR"));
    DefaultLocationID = ini.readString(kSection, QStringLiteral("LOCATION_ID"), QStringLiteral("1"));
    CanChangeCompany = ini.readString(kSection, QStringLiteral("CHANGE_COMPANY"), QStringLiteral("YES")) ==
                       QLatin1String("YES");
    IpInfoHost = ini.readString(kSection, QStringLiteral("IPINFO_HOST"));
    UpdateServerUrl = ini.readString(kSection, QStringLiteral("UPDATE_URL"));
    MakerWebUrl = ini.readString(kSection, QStringLiteral("WEB_URL"));
    DatabaseCredentials.user = ini.readString(kSection, QStringLiteral("DB_USER"), QStringLiteral("SYSDBA"));
    DatabaseCredentials.passwordFile = ini.readString(kSection, QStringLiteral("DB_PASSWORD_FILE"));
    bool cacheOk = false;
    const int cache = ini.readString(kSection, QStringLiteral("DB_PAGE_BUFFERS")).toInt(&cacheOk);
    DatabasePageBuffers = cacheOk && cache >= 0 ? cache : DbConnectParams::kDefaultPageBuffers;

    bool changed = false;
    if (SettingsVersion != c.runningVersion) {
        ini.writeString(kSection, QStringLiteral("Version"), c.runningVersion);
        changed = true;
    }
    if (dateFormat.isEmpty()) {
        dateFormat = SystemShortDateFormat();
        ini.writeString(kSection, QStringLiteral("DATE_FORMAT"), dateFormat);
        changed = true;
    }
    if (separator.isEmpty()) {
        separator = QString(DateSeparatorOf(SystemShortDateFormat()));
        ini.writeString(kSection, QStringLiteral("DATE_SEPARATOR"), separator);
        changed = true;
    }
    ShortDateFormat = dateFormat;
    DateSeparator = separator.at(0);
    while (SharedFolder.size() > 1 && SharedFolder.endsWith(QLatin1Char('/'))) SharedFolder.chop(1);
    return changed;
}

// A first start on this workstation keeps the company databases and the shared folders below the
// user's own data folder, so that it reaches the new-company wizard without a question it cannot
// answer; the server-settings dialog shows these values later and changes them.
void writeFirstStartSettings(IniFile &ini, const StartupContext &c) {
    const QString data = SysFiles::joinPath(c.userDataFolder, QStringLiteral("Data"));
    const QString shared = SysFiles::joinPath(c.userDataFolder, QStringLiteral("Shared"));
    makeFolders(data, {});
    makeFolders(shared, kSharedSubfolders);
    ini.writeString(kSection, QStringLiteral("IBDBFILE_PATH"), data);
    ini.writeString(kSection, QStringLiteral("SHARE_NAME"), shared);
    ini.writeString(kSection, QStringLiteral("LOCATION_ID"), QStringLiteral("1"));
    ini.writeString(kSection, QStringLiteral("CHANGE_COMPANY"), QStringLiteral("YES"));
}

// The server-settings dialog again, ending the program on cancel; what it decides is saved at once.
void askServerSettings(IniFile &ini) {
    if (!editServerSettings(ini, true))
        throw SilentAbort();
    saveSettingsFile(ini);
}

// Offers a missing folder to be created and tells one that cannot be used; true when folder (and the
// folders below it) can be used now.
bool folderReady(const QString &folder, const QString &probe, const QStringList &below) {
    if (usableFolder(probe))
        return true;
    const QFileInfo root(folder);
    const bool missing = (!root.exists() || root.isDir()) && !QFileInfo::exists(probe);
    if (missing) {
        if (MessageDlg(CreateFolderQuestion(folder), mtConfirmation, mbYesNo, 0, mbYes) != mrYes)
            return false;
        if (makeFolders(folder, below))
            return true;
    }
    MessageDlg(SharedFolderMessage(folder), mtInformation, mbOK, 0);
    return false;
}

// The local database folder and the shared folder must be there before anything reads or copies into
// them; until they are, the server-settings dialog is shown again. A database folder on a server is the
// server's own.
void ensureFolders(IniFile &ini) {
    for (;;) {
        QString server, databaseFolder;
        SplitDatabaseLocation(DatabaseLocation, server, databaseFolder);
        const bool databaseReady = !server.isEmpty() || folderReady(databaseFolder, databaseFolder, {});
        if (databaseReady &&
            folderReady(SharedFolder, SysFiles::joinPath(SharedFolder, QStringLiteral("System")),
                        kSharedSubfolders))
            return;
        askServerSettings(ini);
    }
}

void readSettingsFile(const StartupContext &c) {
    IniFile ini(c.settingsFile);
    if (!ini.refusal().isEmpty())
        MessageDlg(ini.refusal() +
                       QStringLiteral("\rThe program starts without it and asks for the database settings; "
                                      "rename or remove the file to keep them next time."),
                   mtWarning, mbOK, 0);
    const bool firstStart = !ini.exists() && !c.userDataFolder.isEmpty();
    if (firstStart)
        writeFirstStartSettings(ini, c);
    bool changed = readSettingsKeys(ini, c) || firstStart;
    if (changed)
        saveSettingsFile(ini);  // a cancel below keeps what was written so far
    if (DatabaseLocation.isEmpty() || SharedFolder.isEmpty())
        askServerSettings(ini);
    ensureFolders(ini);
}

void alignVersions(const StartupContext &c) {
    const QString programName = QFileInfo(c.programFile).fileName();
    const QString shared = inUpdates(programName);
    if (!SysFiles::fileIsPresent(shared))
        return;
    TEXEVersionData data;
    try {
        GetExeVersionData(shared, data);
    } catch (const MolvoError &) {
        return;  // a shared file without a version cannot be compared: leave both as they are
    }
    const std::optional<int> order = CompareProgramVersions(data.FileVersion, c.runningVersion);
    if (!order)
        return;
    if (*order > 0) {
        // A shared file that its information does not describe is never handed to the updater: the
        // workstation goes on with the program it has.
        UpdateInfoValues info;
        QString reason;
        if (!SysUpdateInfo::verify(shared, info, reason)) {
            try {
                AppendErrorLog(QStringLiteral("The shared program file is not installed: ") + reason);
            } catch (const std::exception &) {
            }
            return;
        }
        const QString sharedUpdater = inUpdates(UpdaterFileName);
        const QString localUpdater = SysFiles::joinPath(c.programFolder, UpdaterFileName);
        bool started = false;
        if (SysFiles::fileIsPresent(sharedUpdater))
            started = c.startProgram(sharedUpdater,
                                     {QStringLiteral("2"), shared, c.programFolder + QLatin1Char('/')});
        else if (SysFiles::fileIsPresent(localUpdater))
            started = c.startProgram(localUpdater, {QStringLiteral("2"), shared});
        if (started)
            RequestTerminate();
    } else if (*order < 0) {
        PublishSupportFiles(c);
        publishProgram(c);
        const QString upgrade = SysFiles::joinPath(c.programFolder, UpgradeScriptsFileName);
        if (SysFiles::fileIsPresent(upgrade))
            publish(upgrade);
    }
}

bool loadCompanyList(const StartupContext &c) {
    // Without a wizard of its own the start-up still never runs one: no company, no program.
    const std::function<bool()> wizard = c.newCompanyWizard ? c.newCompanyWizard : [] { return false; };
    if (EnsureCompanyExists(c.companyList, wizard))
        return true;
    RequestTerminate();
    return false;
}

}  // namespace

QString SharedFolderMessage(const QString &sharedFolder) {
    return QStringLiteral("Molvo cannot access the folder \"") + sharedFolder +
           QStringLiteral(
               "\" \nMost common case is that your access to this folder is denied!\n\n"
               "       Please contact your IT administrator     ");
}

QString CreateFolderQuestion(const QString &folder) {
    return QStringLiteral("The folder \"%1\" does not exist.\nCreate it now?").arg(folder);
}

QChar DateSeparatorOf(const QString &dateFormat) {
    if (dateFormat.contains(QLatin1Char('-')))
        return QLatin1Char('-');
    if (dateFormat.contains(QLatin1Char('.')))
        return QLatin1Char('.');
    return QLatin1Char('/');
}

QString SystemShortDateFormat() {
    QString f = QLocale::system().dateFormat(QLocale::ShortFormat);
    f.replace(QLatin1Char('M'), QLatin1Char('m'));
    return f;
}

StartupContext DefaultStartupContext() {
    StartupContext c;
    c.programFile = SysFiles::programFile();
    c.programFolder = SysFiles::programFolder();
    c.settingsFile = SysFiles::joinPath(c.programFolder, CurrentProgCode + QStringLiteral(".ini"));
    GetExeVersion(c.runningVersion);
    c.userDataFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    c.startProgram = [](const QString &program, const QStringList &arguments) {
        return StartProgram(program, arguments);
    };
    c.newCompanyWizard = [] { return ShowNewCompanyWizardHook && ShowNewCompanyWizardHook(); };
    return c;
}

bool ChangeServerSettings(const StartupContext &c) {
    IniFile ini(c.settingsFile);
    if (readSettingsKeys(ini, c))
        saveSettingsFile(ini);
    if (!editServerSettings(ini, false))
        return false;
    saveSettingsFile(ini);
    return true;
}

void PublishSupportFiles(const StartupContext &c) {
    for (const QString &name : SupportFileNames) {
        const QString local = SysFiles::joinPath(c.programFolder, name);
        if (!SysFiles::fileIsPresent(local))
            continue;
        const QString shared = inUpdates(name);
        if (!SysFiles::fileIsPresent(shared) ||
            QFileInfo(shared).lastModified() < QFileInfo(local).lastModified())
            publish(local);
    }
}

bool LoadStartupSettings(StartupContext &c) {
    OpenCashBankForms = 0;
    OpenPDCForms = 0;
    OpenInvoiceForms = 0;
    ActiveMenuCaption.clear();

    readSettingsFile(c);

    ReportsFolder = SysFiles::joinPath(SharedFolder, QStringLiteral("Reports"));
    SystemFolder = SysFiles::joinPath(SharedFolder, QStringLiteral("System"));

    alignVersions(c);
    const QString programName = QFileInfo(c.programFile).fileName();
    if (!SysFiles::fileIsPresent(inUpdates(programName)))
        publishProgram(c);
    const QString upgrade = SysFiles::joinPath(c.programFolder, UpgradeScriptsFileName);
    if (SysFiles::fileIsPresent(upgrade) && ShellCopyFiles(upgrade, updatesFolder() + QLatin1Char('/')))
        QFile::remove(upgrade);
    QString notes;
    GetReleaseNotesFileName(notes);
    const QString localNotes = notes.isEmpty() ? QString() : SysFiles::joinPath(c.programFolder, notes);
    if (!localNotes.isEmpty() && SysFiles::fileIsPresent(localNotes) &&
        ShellCopyFiles(localNotes, updatesFolder() + QLatin1Char('/')))
        QFile::remove(localNotes);
    if (!SysFiles::fileIsPresent(inUpdates(SupportFileNames.first())))
        PublishSupportFiles(c);

    ReadLocalSetting(CompanyValueName, QString(), CurrentCompCode);
    ACReportsFolder = SysFiles::joinPath(ReportsFolder, QStringLiteral("AC"));
    REReportsFolder = SysFiles::joinPath(ReportsFolder, QStringLiteral("RE"));
    IVReportsFolder = SysFiles::joinPath(ReportsFolder, QStringLiteral("IV"));
    SPReportsFolder = SysFiles::joinPath(ReportsFolder, QStringLiteral("SP"));
    EReportsFolder = SysFiles::joinPath(ReportsFolder, QStringLiteral("E"));
    GetTempFolder(TempFolder);

    if (!loadCompanyList(c))
        return false;
    SystemDirectory = SysFiles::systemFolder();
    return true;
}
