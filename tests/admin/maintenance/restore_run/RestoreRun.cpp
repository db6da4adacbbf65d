// The program side of the restore-kill test: restores a backup over a company as the restore screen does,
// printing each step as it begins, so that the test can stop it dead (SIGKILL) at any step.
//
//   molvo_restore_run <application name> <backup> <company attach string>   (password in ISC_PASSWORD)
//
// The application name is the test program's, so that both keep a server company's journal in one folder,
// as the one program does that restores and signs in again. Prints "restored" and exits 0 when it finished.

#include "admin/maintenance/BackupSet.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: molvo_restore_run <application name> <backup> <company>\n");
        return 2;
    }
    QCoreApplication::setApplicationName(args[1]);
    DbConnectParams company;
    company.database = args[3];
    company.user = QStringLiteral("SYSDBA");
    company.password = qEnvironmentVariable("ISC_PASSWORD");
    try {
        backup::RestoreCompanyDatabase(args[2], company, [](const QString &line) {
            std::printf("%s\n", qPrintable(line));
            std::fflush(stdout);
        });
    } catch (const backup::BackupError &e) {
        std::printf("failed: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("restored\n");
    return 0;
}
