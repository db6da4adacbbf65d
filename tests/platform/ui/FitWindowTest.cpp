// The main window and its frame on a small screen: a window that would stand taller or wider than the
// desktop with its title bar is made to fit, and moved inside; one that fits is left as it is.
#include "platform/ui/FitPage.h"

#include <gtest/gtest.h>

TEST(FitWindow, TheFrameComesOffTheSize) {
    const QRect screen(0, 0, 1366, 768);
    const QMargins titleBar(1, 20, 1, 1);
    const struct {
        QRect inside, fitted;
    } cases[] = {
        {QRect(1, 20, 1280, 768), QRect(1, 20, 1280, 747)},      // 20 px taller than the screen with its bar
        {QRect(50, 40, 1400, 900), QRect(1, 20, 1364, 747)},     // too wide and too tall
        {QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},  // fits: untouched
        {QRect(700, 300, 800, 600), QRect(565, 167, 800, 600)},  // fits in size, moved back inside
    };
    for (const auto &c : cases) {
        const QRect got = FitWindowToArea(c.inside, titleBar, screen);
        EXPECT_EQ(got, c.fitted) << c.inside.x() << "," << c.inside.y() << " " << c.inside.width() << "x"
                                 << c.inside.height();
        EXPECT_TRUE(screen.contains(got.marginsAdded(titleBar)));
    }
}
