#pragma once

#include "platform/canvas/CellCanvas.h"

#include <QBrush>
#include <QColor>
#include <QFont>

class QPainter;

// 0x00BBGGRR as a Qt colour.
QColor toQColor(Colour colour);

// The cell canvas on a QPainter, with the drawing rules of the old canvas: a hatched brush
// leaves the background showing, a solid brush also backs the text drawn after it, rectangles
// take a one-pixel black outline, and text is placed by its top-left corner.
class PainterCanvas : public CellCanvas {
public:
    // `baseFont` gives the family; sizes and weight are set through the canvas.
    PainterCanvas(QPainter& painter, const QFont& baseFont);

    void setBrushColour(Colour colour) override;
    void setBrushStyle(BrushStyle style) override;
    void setFontColour(Colour colour) override;
    void setFontBold(bool bold) override;
    void setFontSize(int points) override;
    void fillRect(const CellRect& rect) override;
    void rectangle(int left, int top, int right, int bottom) override;
    void textOut(int x, int y, const QString& text) override;

private:
    QBrush brush() const;

    QPainter& painter;
    QFont font;
    QColor brushColour = Qt::white;
    BrushStyle brushStyle = BrushStyle::Solid;
    QColor fontColour = Qt::black;
};

// The canvas used outside a paint: draws nothing.
class NullCanvas : public CellCanvas {
public:
    void setBrushColour(Colour) override {}
    void setBrushStyle(BrushStyle) override {}
    void setFontColour(Colour) override {}
    void setFontBold(bool) override {}
    void setFontSize(int) override {}
    void fillRect(const CellRect&) override {}
    void rectangle(int, int, int, int) override {}
    void textOut(int, int, const QString&) override {}
};
