// Restored windows stay on the screens' available area.
#include "app/WindowPlacement.h"

#include <gtest/gtest.h>

TEST(WindowPlacement, KeepsTheWindowOnTheDesktop)
{
    struct Case {
        WindowBounds stored;
        WindowBounds placed;
    };
    // A desktop of one 1920 x 1080 screen.
    const Case cases[] = {
        {{100, 50, 1820, 600}, {100, 50, 1820, 600}},
        {{100, 50, 1821, 600}, {0, 50, 800, 600}},
        {{-5, 50, 1000, 600}, {0, 50, 1000, 600}},
        {{1921, 50, 1000, 600}, {0, 50, 1000, 600}},
        {{1921, 50, 1919, 600}, {0, 50, 1919, 600}},
        {{100, 50, -1, 600}, {0, 50, 800, 600}},
        {{100, -20, 800, 600}, {100, -20, 800, 600}},
        {{100, 1081, 800, 10}, {100, 0, 800, 650}},
        {{100, 500, 800, 581}, {100, 0, 800, 650}},
        {{100, 500, 800, -3}, {100, 0, 800, 650}},
        {{2196, 219, 1543, 593}, {0, 219, 1543, 593}},
        // Title bar above every screen: back to the top.
        {{100, -400, 800, 300}, {100, 0, 800, 300}},
        {{2147483000, 2147483000, 2147483000, 2147483000}, {0, 0, 800, 650}},
    };
    const std::vector<QRect> screens = {QRect(0, 0, 1920, 1080)};
    for (const Case& c : cases) {
        const WindowBounds placed = keepOnDesktop(c.stored, QSize(1920, 1080), screens);
        EXPECT_EQ(placed, c.placed) << c.stored.left << " " << c.stored.top << " " << c.stored.width << " "
                                    << c.stored.height;
    }
}

TEST(WindowPlacement, TitleBarInAGapBetweenScreensComesBack)
{
    // Two screens of different heights: the lower right corner of the desktop is no screen.
    const std::vector<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 720)};
    const WindowBounds placed = keepOnDesktop({2000, 800, 600, 200}, QSize(3200, 1080), screens);
    EXPECT_EQ(placed, (WindowBounds{2000, 0, 600, 200}));
    const WindowBounds kept = keepOnDesktop({2000, 600, 600, 200}, QSize(3200, 1080), screens);
    EXPECT_EQ(kept, (WindowBounds{2000, 600, 600, 200}));
}

TEST(WindowPlacement, FitsIntoTheAvailableArea)
{
    // A 1000-pixel screen with a 40-pixel panel along its top.
    const QRect area(0, 40, 1600, 960);
    struct Case {
        WindowBounds stored;
        WindowBounds placed;
    };
    const Case cases[] = {
        {{0, 40, 1600, 1000}, {0, 40, 1600, 960}},
        {{100, 100, 800, 600}, {100, 100, 800, 600}},
        {{1000, 500, 800, 600}, {800, 400, 800, 600}},
        {{-10, 0, 2000, 300}, {0, 40, 1600, 300}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitIntoArea(c.stored, area), c.placed) << c.stored.left << " " << c.stored.top;
    EXPECT_EQ(fitIntoArea({5, 5, 10, 10}, QRect()), (WindowBounds{5, 5, 10, 10}));
}
