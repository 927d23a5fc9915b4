#pragma once

#include <QRect>
#include <QSize>

#include <vector>

// Outer bounds of a window, frame included.
struct WindowBounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowBounds&) const = default;
};

// Height of the strip along a window's top edge that counts as its title bar.
inline constexpr int titleBarStrip = 30;

// Keeps a window on a virtual desktop of `desktop` size (all screens, from 0, 0):
// - Left 0 when Left is negative or beyond the desktop width;
// - then Left 0 and Width 800 when Width is negative or Left + Width exceeds the desktop width;
// - then Top 0 and Height 650 when Height is negative, Top + Height exceeds the desktop height or
//   Top exceeds it;
// - last, Top 0 when the title bar strip lies on none of `screens` (when any are known).
WindowBounds keepOnDesktop(WindowBounds bounds, QSize desktop, const std::vector<QRect>& screens);

// Keeps a window inside `area` (a screen's available area: without panels and docks): no wider or
// higher than it, then moved in from any edge it crosses. An empty area changes nothing.
WindowBounds fitIntoArea(WindowBounds bounds, const QRect& area);
