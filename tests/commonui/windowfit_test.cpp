// The rule that fits a window to the free area of its screen.
#include <gtest/gtest.h>

#include "commonui/windowfit.h"

using namespace kinovar;

// Where a window goes on a screen: as asked where it fits, else cut to the
// free area, and always with its frame inside that area.
TEST(WindowFit, WindowKeepsItsSizeWhereItFitsAndShrinksToTheFreeAreaElse)
{
    const QSize mainScreen(1407, 729);
    const QMargins none;
    const QMargins frame(4, 28, 4, 4);
    const int bar = 15;
    struct Case {
        const char* what;
        QSize wanted;
        QRect available;
        QMargins frame;
        QPoint centre;
        QRect geometry;
        QSize maximum;
        bool reduced;
    };
    // The maximum is the free area less the frame. A cut in one direction adds the bar to the
    // other, as far as there is room: on 1280 x 800 the width is cut, so the height becomes 729 +
    // 15 = 744 and the top 400 - 372 = 28. With a panel and frames only 768 - 32 = 736 is left,
    // which caps the 744. Near the corner, the left edge would be 1800 - 703 = 1097, so it moves
    // back to 1920 - 1407 = 513.
    const Case cases[] = {
        {"a large screen: as asked, centred", mainScreen, QRect(0, 0, 1920, 1080), none, QPoint(960, 540),
         QRect(257, 176, 1407, 729), QSize(1920, 1080), false},
        {"1280 x 800 without frames: the full width, and height for the bar", mainScreen,
         QRect(0, 0, 1280, 800), none, QPoint(640, 400), QRect(0, 28, 1280, 744), QSize(1280, 800), true},
        {"1280 x 800 with a panel and frames: the frame inside the free area", mainScreen,
         QRect(0, 32, 1280, 768), frame, QPoint(640, 416), QRect(4, 60, 1272, 736), QSize(1272, 736), true},
        {"1366 x 768 with frames: both ways cut", QSize(1407, 800), QRect(0, 0, 1366, 768), frame,
         QPoint(683, 384), QRect(4, 28, 1358, 736), QSize(1358, 736), true},
        {"only the height cut: width for the bar", QSize(1000, 900), QRect(0, 0, 1280, 800), none,
         QPoint(640, 400), QRect(133, 0, 1015, 800), QSize(1280, 800), true},
        {"an owner near a corner: moved in the least", mainScreen, QRect(0, 0, 1920, 1080), none,
         QPoint(1800, 100), QRect(513, 0, 1407, 729), QSize(1920, 1080), false},
        {"a second screen to the right", mainScreen, QRect(1920, 0, 1280, 1024), none, QPoint(2560, 512),
         QRect(1920, 140, 1280, 744), QSize(1280, 1024), true},
        {"a screen smaller than the frame", mainScreen, QRect(0, 0, 6, 30), frame, QPoint(3, 15),
         QRect(4, 28, 1, 1), QSize(1, 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowFit fit = fitWindow(c.wanted, c.available, c.frame, c.centre, bar);
        EXPECT_EQ(fit.geometry, c.geometry);
        EXPECT_EQ(fit.maximumSize, c.maximum);
        EXPECT_EQ(fit.reduced, c.reduced);
        // The smallest window is 1 x 1, which with this frame takes 9 x 33 and cannot lie inside
        // the 6 x 30 screen, so that case is left out of the containment check.
        if (c.available.width() > c.frame.left() + c.frame.right()) {
            EXPECT_TRUE(c.available.contains(fit.geometry.marginsAdded(c.frame)));
        }
    }
}
