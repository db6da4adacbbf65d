// Writes the upgrade scripts the program carries as the upgrade-script file beside it:
//
//   molvo_upgrade_file <path of Upgrade.cds>
//
// The program publishes that file to the shared Updates folder at start-up, and the sign-in runs the
// scripts of versions above a company's on its database.
#include "schema/SchemaScripts.h"
#include "shell/core/LoginDat.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: molvo_upgrade_file <Upgrade.cds>\n");
        return 2;
    }
    try {
        QList<UpgradeScriptRow> rows;
        for (const SchemaUpgrade &u : schemaUpgrades()) rows.push_back({u.package, u.version, u.text});
        WriteUpgradeScriptFile(QString::fromLocal8Bit(argv[1]), rows);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "molvo_upgrade_file: %s\n", e.what());
        return 1;
    }
    return 0;
}
