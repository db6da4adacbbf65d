#pragma once
// What MolvoUpdate replaces and how: the files its command line names, the edition whose running copies
// it closes, and the steps that put the new program file in place of the installed one. Window-free;
// TMolvoUpdateMainForm calls the steps in order. The new file is put in place only when its SHA-256
// matches the update information beside it, and only by renaming a complete, checked copy over the
// installed file, so that at every moment the program's name holds a whole program.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class TProgramUpdate {
public:
    // Command line: process-type new-or-program-file [program-folder]; updaterFolder is the folder of
    // MolvoUpdate itself. False with the conversion message when the process type is no whole number.
    bool ReadCommandLine(const QStringList &arguments, const QString &updaterFolder, QString &error);

    int ProcessType = 0;                 // 0 when missing
    QString ExeFile;                     // the file name of the second argument; empty: nothing to do
    QString SourceFile;                  // the new program file
    QString TargetFile;                  // the installed program file
    QString CompanionFrom, CompanionTo;  // folders of the companion files

    // The title of the running copies of the program file named; empty for a name of no edition.
    static QString WindowTitleOf(const QString &programFile);
    // TargetFile with the extension ".Copy": the new file while it is checked.
    static QString CopyFileName(const QString &target);
    // TargetFile with the extension "." + yymmddhh of at: where the old file is kept.
    static QString DatedFileName(const QString &target, const QDateTime &at);
    static const QStringList CompanionFiles;  // skin, dataset driver, database client

    // True, with the reason, when the new file is present and its update information does not describe
    // it; a missing file is left to ReplaceProgramFile.
    bool NewFileRefused(QString &reason) const;
    // Copies the new file beside the installed one under the ".Copy" name, checks the copy, keeps the
    // installed file under its dated name and renames the copy onto the program's name. False with the
    // reason when anything failed; the installed file is then the one that was there.
    bool ReplaceProgramFile(const std::function<void(const QString &)> &status, QString &reason) const;
    // Copies each companion file that is missing in CompanionTo or older there.
    void CopyCompanionFiles() const;

    // One copy over whatever is at target, keeping the source's modification time, written to disk
    // before it returns. True on success.
    static bool CopyFileWithShell(const QString &source, const QString &target);
    // Starts file as a new process without arguments and does not wait.
    static bool LaunchProgram(const QString &file);
};
