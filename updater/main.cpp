// Program entry of MolvoUpdate, the updater started by MolvoI with the new program file and the program
// folder. Without arguments there is nothing to replace and it ends at once.

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MolvoUpdate"));
    if (QApplication::arguments().size() < 2)
        return 0;
    return 0;
}
