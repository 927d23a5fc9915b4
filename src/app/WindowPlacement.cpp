// Keeps a restored window on the screens' available area.
#include "app/WindowPlacement.h"

#include <algorithm>

// Each step works on what the one before left. On a desktop 1920 wide, Left 1500 and Width 600
// reach 2100, so they become 0 and 800.
WindowBounds keepOnDesktop(WindowBounds b, QSize desktop, const std::vector<QRect>& screens)
{
    const long long width = desktop.width();
    const long long height = desktop.height();
    if (b.left < 0 || b.left > width)
        b.left = 0;
    if (b.width < 0 || static_cast<long long>(b.left) + b.width > width) {
        b.left = 0;
        b.width = 800;
    }
    if (b.height < 0 || static_cast<long long>(b.top) + b.height > height || b.top > height) {
        b.top = 0;
        b.height = 650;
    }
    // At least one pixel wide, since an empty rectangle intersects no screen.
    const QRect titleBar(b.left, b.top, b.width > 0 ? b.width : 1, titleBarStrip);
    bool onScreen = false;
    for (const QRect& screen : screens)
        onScreen = onScreen || screen.intersects(titleBar);
    if (!screens.empty() && !onScreen)
        b.top = 0;
    return b;
}

WindowBounds fitIntoArea(WindowBounds b, const QRect& area)
{
    if (area.isEmpty())
        return b;
    b.width = std::clamp(b.width, 1, area.width());
    b.height = std::clamp(b.height, 1, area.height());
    // The size must be limited first: otherwise the upper bound could fall below the lower, which
    // std::clamp does not allow.
    b.left = std::clamp(b.left, area.left(), area.left() + area.width() - b.width);
    b.top = std::clamp(b.top, area.top(), area.top() + area.height() - b.height);
    return b;
}
