#pragma once
// The start-up's reading of the installation: the settings file next to the program (MOLVOI.ini,
// section "Settings"), the server-settings dialog when the server or the shared folder is missing, the
// shared folders, keeping this workstation on the program version kept in the shared Updates folder,
// and the company list. Runs once, on the main thread, while the main window is created.

#include <QString>
#include <QStringList>

#include <functional>

class DataSet;

// What the start-up needs of its surroundings; the main window fills it, tests fill it with their own.
struct StartupContext {
    QString programFile;             // the running program file
    QString programFolder;           // its folder
    QString settingsFile;            // programFolder/<edition>.ini
    QString runningVersion;          // "7.0.3.12"
    QString userDataFolder;          // where a first start keeps its data and shared folders
    DataSet *companyList = nullptr;  // the main window's cdsCompLib
    // Starts a program without waiting; true when it started.
    std::function<bool(const QString &program, const QStringList &arguments)> startProgram;
    // The new-company wizard; true when a company was created. Empty: no wizard, no company.
    std::function<bool()> newCompanyWizard;
};

// The context of this program: the running file, its folder, the edition's settings file.
StartupContext DefaultStartupContext();

// The file names the start-up publishes to and reads from the shared Updates folder.
extern const QStringList SupportFileNames;    // dbxfb.dll, fbclient.dll, MolvoSkin.skinres
extern const QString UpdaterFileName;         // MolvoUpdate
extern const QString UpgradeScriptsFileName;  // Upgrade.cds

// The message shown when the shared System folder cannot be reached.
QString SharedFolderMessage(const QString &sharedFolder);
// The separator a date format implies: "-" when it holds "-", else "." when it holds ".", else "/".
QChar DateSeparatorOf(const QString &dateFormat);
// The system's short date format in the settings file's notation ("dd/mm/yyyy").
QString SystemShortDateFormat();
// The question offered for a configured folder that does not exist yet.
QString CreateFolderQuestion(const QString &folder);

// Reads the settings and prepares the folders and globals; true when start-up may continue. Without a
// settings file it writes one that keeps the data and shared folders below context.userDataFolder. A
// configured local database folder or shared folder that is missing is offered to be created; one that
// cannot be used (or is not created) is told and the server-settings dialog opens again. False when no
// company exists and none was created (then the program is asked to end). A cancelled server-settings
// dialog raises SilentAbort after asking the program to end. A newer program in the shared folder
// starts the updater and asks the program to end; the remaining steps still run.
bool LoadStartupSettings(StartupContext &context);
// The sign-in's settings button: the settings file read again (missing values written as at start-up),
// the server-settings dialog on its values, and on "Ok" the new server, folders and date format in the
// globals and the file. False when the dialog was cancelled; nothing is written then but what start-up
// also writes.
bool ChangeServerSettings(const StartupContext &context);
// Copies the support files of the program folder to the shared Updates folder when the shared copy is
// missing or older.
void PublishSupportFiles(const StartupContext &context);

// Registered by the new-company wizard when it is part of the program.
extern std::function<bool()> ShowNewCompanyWizardHook;
