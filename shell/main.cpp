// Program entry of MolvoI: creates the application-lifetime objects in their fixed order and runs the
// event loop until the main window closes.

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MolvoI"));
    QApplication::setApplicationVersion(QStringLiteral(MOLVO_VERSION));

    QMainWindow mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("MolvoI"));
    mainWindow.resize(1024, 700);
    mainWindow.show();

    // Smoke runs (tests, CI) end the loop as soon as the window is up.
    if (qEnvironmentVariableIsSet("MOLVO_EXIT_WHEN_SHOWN"))
        QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
