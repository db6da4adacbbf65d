// The one main() of every test program. MOLVO_TEST_MAIN picks the application object the program needs:
// 0 a QCoreApplication (rules, datasets, databases), 1 a QApplication (screens, painting, printing), 2 a
// QApplication named and versioned as the program is (the sign-in and the main window read both), 3 a
// QGuiApplication without widgets (rules that render reports: fonts and PDF need the font system).
#if MOLVO_TEST_MAIN == 0
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#elif MOLVO_TEST_MAIN == 3
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QApplication>
using TestApplication = QApplication;
#endif

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    TestApplication app(argc, argv);
#if MOLVO_TEST_MAIN == 2
    TestApplication::setApplicationName(QStringLiteral("MolvoI"));
    TestApplication::setApplicationVersion(QStringLiteral("7.0.3.1"));
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
