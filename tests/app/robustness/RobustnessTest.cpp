// Every screen the program offers, used by a seeded random user (keys, typed values, clicks, grid
// cells; every box answered, every dialog closed) for a number of steps, with the program's own handling
// of errors: nothing may crash, hang or (in the sanitizer build of scripts/robustness) be reported.
//
//   MOLVO_ROBUSTNESS_SEED    the run's seed (58); each screen's steps follow from it and the screen
//   MOLVO_ROBUSTNESS_STEPS   steps per screen (12)
//   MOLVO_ROBUSTNESS_SCREENS the screens to use, a comma list of class names or captions (all)
//   MOLVO_ROBUSTNESS_LOG     the file every step is written to before it is taken ($MOLVO_TEST_TMP)
#include "tests/app/ScreenWalk.h"

#include "platform/sys/Workstation.h"
#include "platform/ui/UiErrors.h"
#include "shell/Subsystems.h"
#include "shell/core/Errors.h"
#include "tests/app/robustness/RandomUser.h"
#include "tests/support/CompanyDb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QTabBar>
#include <QUrl>

#include <cstdio>
#include <iostream>

namespace {

// Takes the desktop's openings (a file shown in its program, a help page) and does nothing with them.
class DesktopSink : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl &) {}
};

class Robustness : public ScreenWalkTest {
protected:
    void SetUp() override {
        ScreenWalkTest::SetUp();
        InstallUiErrorReporter();
        SysWorkstation::setDesktopOpener([](const QString &) { return true; });
        for (const char *scheme : {"file", "http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &sink, "open");
    }
    void TearDown() override {
        for (const char *scheme : {"file", "http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        SysWorkstation::setDesktopOpener({});
        setUiErrorReporter({});
        ScreenWalkTest::TearDown();
    }
    // Closes the screen as its user would, answering whatever it asks so nothing is kept: a screen that
    // keeps its changes until they are undone is undone first.
    void closeScreen(RandomUser &user, QPointer<QWidget> screen) {
        user.setClosing(true);
        for (int i = 0; i < 3 && screen && screen->isVisible(); ++i) {
            if (i > 0)
                for (QAbstractButton *b : screen->findChildren<QAbstractButton *>())
                    if (b->objectName().contains(QLatin1String("Undo"), Qt::CaseInsensitive) &&
                        b->isVisible() && b->isEnabled())
                        b->click();
            user.settle();
            if (screen)
                screen->close();
            user.settle();
        }
        user.setClosing(false);
    }
    // Closes what the tab in front holds: a screen by its own close, another tab (a report preview) by its
    // close button.
    void closeFront(RandomUser &user) {
        const int index = main->cxPgMain->currentIndex();
        if (QWidget *screen = main->ActiveScreen()) {
            closeScreen(user, screen);
        } else if (index > 0) {
            QTabBar *bar = main->cxPgMain->tabBar();
            QWidget *button = bar->tabButton(index, QTabBar::RightSide);
            if (!button)
                button = bar->tabButton(index, QTabBar::LeftSide);
            user.setClosing(true);
            if (auto *b = qobject_cast<QAbstractButton *>(button))
                b->click();
            else
                main->cxPgMain->removeTab(index);  // a tab without a close button: none should be
            user.settle();
            user.setClosing(false);
        }
    }
    // Every tab but Home, and every other window.
    void closeEverything(RandomUser &user) {
        for (int round = 0; round < 60; ++round) {
            int last = main->cxPgMain->count() - 1;
            while (last > 0 && !main->cxPgMain->isTabVisible(last)) --last;
            if (last <= 0)
                break;
            main->cxPgMain->setCurrentIndex(last);
            user.settle();
            closeFront(user);
        }
        user.setClosing(true);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != main.get() && w->isVisible())
                w->close();
        user.settle();
        user.setClosing(false);
    }
    // What the tab in front shows: a screen, or a report preview's form; nullptr on Home.
    QWidget *front() const {
        if (QWidget *screen = main->ActiveScreen())
            return screen;
        QWidget *page = main->cxPgMain->currentWidget();
        const int index = main->cxPgMain->currentIndex();
        if (index <= 0 || !page || !main->cxPgMain->isTabVisible(index))
            return nullptr;  // Home, or the blanked tab of a closed screen
        return page;
    }
    // The tabs as a user sees them, the current one marked, for a failure's text.
    QString tabs() const {
        QStringList list;
        for (int t = 0; t < main->cxPgMain->count(); ++t) {
            QStringList children;
            for (QWidget *c : main->cxPgMain->widget(t)->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                children << QString::fromLatin1(c->metaObject()->className()) +
                                (c->isVisible() ? QString() : QStringLiteral("(hidden)"));
            list << QStringLiteral("%1\"%2\"%3 [%4]")
                        .arg(t == main->cxPgMain->currentIndex() ? QStringLiteral("*") : QString(),
                             main->cxPgMain->tabText(t),
                             main->cxPgMain->isTabVisible(t) ? QString() : QStringLiteral("(hidden)"),
                             children.join(QLatin1Char(' ')));
        }
        return list.join(QStringLiteral(", "));
    }
    // Brings the tab of the screen to the front, as a click on the tab does.
    void showTabOf(QWidget *screen) {
        for (int t = 0; t < main->cxPgMain->count(); ++t)
            if (main->cxPgMain->isTabVisible(t) && main->cxPgMain->widget(t)->isAncestorOf(screen))
                main->cxPgMain->setCurrentIndex(t);
    }
    DesktopSink sink;
};

int envInt(const char *name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariable(name).toInt(&ok);
    return ok ? v : fallback;
}

}  // namespace

TEST_F(Robustness, EveryScreenTakesRandomKeysValuesAndClicks) {
    const quint64 seed = quint64(envInt("MOLVO_ROBUSTNESS_SEED", 58));
    const int steps = envInt("MOLVO_ROBUSTNESS_STEPS", 12);
    const QStringList only =
        qEnvironmentVariable("MOLVO_ROBUSTNESS_SCREENS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    QString logPath = qEnvironmentVariable("MOLVO_ROBUSTNESS_LOG");
    if (logPath.isEmpty())
        logPath = testdb::tempDir() + QStringLiteral("/robustness-%1.log").arg(seed);
    std::FILE *log = std::fopen(logPath.toLocal8Bit().constData(), "w");
    ASSERT_TRUE(log) << logPath.toStdString();
    std::cerr << "steps are logged to " << logPath.toStdString() << std::endl;

    ASSERT_NO_FATAL_FAILURE(startProgram());
    int screens = 0, messages = 0;
    for (const ScreenEntry &s : everyScreen()) {
        if (!s.registered || (!only.isEmpty() && !only.contains(s.className) && !only.contains(s.caption)))
            continue;
        // Each screen's steps follow from the seed and the screen alone, so one screen's run repeats by
        // itself.
        const quint64 screenSeed = seed * 1000003u ^ qHash(s.what, 0);
        std::fprintf(log, "== %s (seed %llu)\n", s.what.toUtf8().constData(), (unsigned long long)screenSeed);
        std::fflush(log);
        std::cerr << "screen " << s.what.toStdString() << std::endl;
        RandomUser user(screenSeed, log);
        user.unhandled = ReportEventLoopError;
        QPointer<QWidget> screen;
        int reopened = 0, away = 0;
        for (int i = 0; i < steps; ++i) {
            if (!main->SessionOpen() || TerminateRequested()) {
                std::fprintf(log, "-- the session ended; signing in again\n");
                ResetTerminateRequest();
                ASSERT_TRUE(signIn()) << s.what.toStdString();
            }
            QWidget *inFront = front();
            if (screen && inFront != screen) {
                // Another screen came to the front (the quick view, a preview, a drill-down): a few steps
                // there, then it is closed and the user goes back to the screen of this run.
                if (inFront && away++ < 5) {
                    std::fprintf(log, "#%d (in front) ", i + 1);
                    user.step(inFront);
                    continue;
                }
                std::fprintf(log, "-- back to %s\n", s.what.toUtf8().constData());
                for (int c = 0; c < 10 && front() && front() != screen; ++c) closeFront(user);
                if (screen)
                    showTabOf(screen);
                away = 0;
            }
            // The screen closed (Esc, its Close button): the user opens it again.
            if (!screen || front() != screen) {
                if (reopened++ > steps / 4 + 2)
                    break;
                std::fprintf(log, "-- opening %s\n", s.what.toUtf8().constData());
                s.open();
                user.settle();
                screen = main->ActiveScreen();
                if (!screen)
                    break;
            }
            std::fprintf(log, "#%d ", i + 1);
            user.step(screen);
        }
        closeEverything(user);
        EXPECT_EQ(main->VisibleTabCount(), 1)
            << s.what.toStdString() << ": " << tabs().toStdString() << " did not close";
        ++screens;
        messages += user.messages();
    }
    std::fclose(log);
    std::cout << "screens used: " << screens << ", steps each: " << steps << ", seed: " << seed
              << ", boxes answered: " << messages << std::endl;
}

#include "RobustnessTest.moc"
