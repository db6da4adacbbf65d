// Program entry of MolvoUpdate, the updater that MolvoI starts to put a newer program file in place of
// the installed one: MolvoUpdate process-type new-or-program-file [program-folder].

#include "platform/sys/Versions.h"
#include "updater/MolvoUpdateMain.h"

#include <QApplication>

MOLVO_VERSION_STAMP("CompanyName=Molvo Solutions\nFileDescription=Molvo Update\nFileVersion=" MOLVO_VERSION
                    "\nInternalName=MolvoUpdate\nOriginalFileName=MolvoUpdate\nProductName=Molvo Update\n"
                    "ProductVersion=" MOLVO_VERSION "\n");

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MolvoUpdate"));
    QApplication::setApplicationDisplayName(QStringLiteral("Molvo Update"));
    QApplication::setApplicationVersion(QStringLiteral(MOLVO_VERSION));
    TMolvoUpdateMainForm form;
    form.show();
    return QApplication::exec();
}
