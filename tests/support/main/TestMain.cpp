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

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    // Started by hand, not by CTest (which gives every program a home of its own): a scratch home of this
    // run's own, removed at the end, so no test writes into the user's real one and no run finds what an
    // earlier or a parallel run of the same program left there. A program a test starts inherits it.
    std::optional<QTemporaryDir> scratch;
    if (qEnvironmentVariableIsEmpty("MOLVO_TEST_TMP") && qEnvironmentVariableIsEmpty("MOLVO_TEST_HOME")) {
        scratch.emplace(QDir::tempPath() + QStringLiteral("/molvo-test-home-") +
                        QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() + QStringLiteral("-XXXXXX"));
        if (!scratch->isValid()) {
            std::fprintf(stderr, "no scratch home: %s\n", qPrintable(scratch->errorString()));
            return 2;
        }
        const QString home = scratch->path();
        qputenv("MOLVO_TEST_HOME", QFile::encodeName(home));
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
        qputenv("XDG_STATE_HOME", QFile::encodeName(home + QStringLiteral("/.local/state")));
    }
    TestApplication app(argc, argv);
#if MOLVO_TEST_MAIN == 2
    TestApplication::setApplicationName(QStringLiteral("MolvoI"));
    TestApplication::setApplicationVersion(QStringLiteral("7.0.3.1"));
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
