// One application object for the whole program: dialogs, timers and the background creation need it.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MolvoI"));
    QApplication::setApplicationVersion(QStringLiteral("7.0.3.1"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
