#pragma once

#include "platform/canvas/CellCanvas.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPair>
#include <QStaticText>
#include <QRect>

#include <optional>

class QFontMetrics;
class QPainter;

// 0x00BBGGRR as a Qt colour.
QColor toQColor(Colour colour);

// Hatched brushes as tiles coloured once: a fill with a pattern brush colours the pattern afresh
// each time, a tile is only copied. A tile draws the same pixels as its pattern brush.
class HatchTiles {
public:
    QBrush brush(BrushStyle style, const QColor& colour);

private:
    QHash<QPair<int, QRgb>, QBrush> tiles;
};

// Texts laid out once for each font, with their advance: the grid draws the same few labels and
// ids in cell after cell, and laying a text out costs more than drawing it.
class TextLayouts {
public:
    struct Laid {
        QStaticText text;
        int advance = 0;
    };
    const Laid& laid(const QFont& font, const QFontMetrics& metrics, const QString& text);

private:
    QHash<QFont, QHash<QString, Laid>> byFont;
    int count = 0;
};

// The cell canvas on a QPainter, with the drawing rules of the old canvas: a hatched brush
// leaves the background showing, a solid brush also backs the text drawn after it, rectangles
// take a one-pixel black outline, and text is placed by its top-left corner.
//
// The painter is left as it was found once the canvas is gone. It is saved, and clipped to `clip`
// when one is given, only at the first drawing, so that a cell with nothing to draw costs nothing.
class PainterCanvas : public CellCanvas {
public:
    // `baseFont` gives the family; sizes and weight are set through the canvas.
    // `tiles` and `layouts`, when given, make the hatched brushes and lay the texts out, and
    // outlive the canvas.
    PainterCanvas(QPainter& painter, const QFont& baseFont, std::optional<QRect> clip = std::nullopt,
                  HatchTiles* tiles = nullptr, TextLayouts* layouts = nullptr);
    ~PainterCanvas() override;
    PainterCanvas(const PainterCanvas&) = delete;
    PainterCanvas& operator=(const PainterCanvas&) = delete;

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
    // The painter, saved and clipped on the first call.
    QPainter& drawing();

    QPainter& painter;
    HatchTiles* tiles;
    TextLayouts* layouts;
    QFont font;
    std::optional<QRect> clip;
    bool begun = false;
    bool antialiased = false;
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
