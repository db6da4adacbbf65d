/*
 * Checks the texts the splash screen derives, its progress limit, the single wait window and the
 * sweeping animation bar. The wait window is reached through the global WaitWindowForm, which is
 * set by showing and is null again after hiding. The bar is moved by direct Step calls instead of
 * waiting for a timer, so the end of each phase can be checked.
 */
#include "shell/Splash.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>

#include <gtest/gtest.h>

TEST(Splash, TextsAndProgress) {
    EXPECT_EQ(SplashApplicationName(QStringLiteral("Molvo Pellory")), QLatin1String("Pellory"));
    // Both occurrences of "Molvo" go, and the ampersand is doubled because a Qt label takes a
    // single one as a shortcut mark.
    EXPECT_EQ(SplashApplicationName(QStringLiteral("Molvo Ship & Trade Molvo Suite")),
              QLatin1String("Ship && Trade Suite"));
    EXPECT_TRUE(SplashNotice(2031).contains(QLatin1String("-2031")));

    // Has to be set before the form is built, whose version labels are checked without a further
    // call.
    QCoreApplication::setApplicationVersion(QStringLiteral("7.0.3.12"));
    TSplashForm splash;
    EXPECT_EQ(splash.size(), QSize(589, 378));
    EXPECT_EQ(splash.lblApplication->text(), QLatin1String("Pellory"));
    EXPECT_EQ(splash.lblVersion->text(), QLatin1String("Version 7.0.3.12"));
    EXPECT_EQ(splash.lblVersion1->text(), splash.lblVersion->text());
    EXPECT_EQ(splash.lbCopyRightYears1->text(), splash.lbCopyRightYears->text());
    EXPECT_EQ(splash.PageControl->currentIndex(), 0);
    for (int i = 0; i < 7; ++i) splash.StepProgress(10);
    EXPECT_EQ(splash.ProgressBar->value(), 70);
    // Five more steps would make 70 + 50 = 120.
    for (int i = 0; i < 5; ++i) splash.StepProgress(10);
    EXPECT_EQ(splash.ProgressBar->value(), 100);  // never past the maximum
}

TEST(Splash, OneWaitWindowAtATime) {
    ShowWaitWindow(QStringLiteral("Preparing report.."));
    ASSERT_NE(WaitWindowForm, nullptr);
    EXPECT_TRUE(WaitWindowForm->isVisible());
    EXPECT_EQ(WaitWindowForm->lblMsg()->text(), QLatin1String("Preparing report.."));
    EXPECT_EQ(WaitWindowForm->cxProgressBar1()->format(), QLatin1String("Please Wait..."));
    EXPECT_EQ(WaitWindowForm->Timer1().interval(), 1000);
    UpdateWaitWindow(QStringLiteral("Upgrading.."));
    EXPECT_EQ(WaitWindowForm->lblMsg()->text(), QLatin1String("Upgrading.."));
    HideWaitWindow();
    EXPECT_EQ(WaitWindowForm, nullptr);
    // With no window open, an update must be ignored instead of following the null pointer.
    EXPECT_NO_THROW(UpdateWaitWindow(QStringLiteral("none open")));
}

TEST(Splash, AnimationBarSweepsAndRestarts) {
    TcbAnimation panel;
    panel.resize(100, 10);
    panel.SetActive(true);
    EXPECT_TRUE(panel.Active());
    // Right edge out to the width, the left edge after it, then both back to 0.
    int steps = 0;
    while (panel.phase() == 0 && steps++ < 1000) panel.Step();
    EXPECT_EQ(panel.barRight(), 100);
    EXPECT_EQ(panel.barLeft(), 0);
    while (panel.phase() == 1 && steps++ < 1000) panel.Step();
    EXPECT_EQ(panel.barLeft(), 100);
    while (panel.phase() != 0 && steps++ < 1000) panel.Step();
    EXPECT_EQ(panel.barLeft(), 0);
    EXPECT_EQ(panel.barRight(), 0);
    // The three loops share one count, so a phase that never ends fails here instead of hanging
    // the test.
    EXPECT_LT(steps, 1000);

    panel.Step();
    EXPECT_GT(panel.barRight(), 0);
    panel.SetActive(true);  // re-activating restarts
    EXPECT_EQ(panel.barRight(), 0);
    EXPECT_EQ(panel.phase(), 0);

    panel.AnimationStyle = 3;
    panel.SetActive(true);
    for (int i = 0; i < 9; ++i) panel.Step();
    // Counted from frame 0, nine steps give 9 mod 8 = 1.
    EXPECT_EQ(panel.frame(), 1);  // eight frames, wrapped
    panel.SetActive(false);
    EXPECT_FALSE(panel.Active());
}
