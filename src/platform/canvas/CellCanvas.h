#pragma once

#include <QString>

#include <cstdint>

// Colours as 0x00BBGGRR, the layout the drawing metrics are given in.
using Colour = std::uint32_t;

enum class BrushStyle { Solid = 0, FDiagonal = 4, BDiagonal = 5, DiagCross = 7 };

// A cell rectangle in pixels; right and bottom lie just outside the cell.
struct CellRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// What the grid model paints a cell with. Rectangles exclude their right and bottom edges; texts
// are placed by their top-left corner.
class CellCanvas {
public:
    virtual ~CellCanvas() = default;
    virtual void setBrushColour(Colour colour) = 0;
    virtual void setBrushStyle(BrushStyle style) = 0;
    virtual void setFontColour(Colour colour) = 0;
    virtual void setFontBold(bool bold) = 0;
    virtual void setFontSize(int points) = 0;
    // Fills with the brush, no outline.
    virtual void fillRect(const CellRect& rect) = 0;
    // Outline with the pen, filled with the brush.
    virtual void rectangle(int left, int top, int right, int bottom) = 0;
    virtual void textOut(int x, int y, const QString& text) = 0;
};
