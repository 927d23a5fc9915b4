// The cell canvas on a QPainter.
#include "platform/widgets/PainterCanvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>

QColor toQColor(Colour colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

QBrush HatchTiles::brush(BrushStyle style, const QColor& colour)
{
    const Qt::BrushStyle pattern = style == BrushStyle::FDiagonal   ? Qt::FDiagPattern
                                   : style == BrushStyle::BDiagonal ? Qt::BDiagPattern
                                                                    : Qt::DiagCrossPattern;
    const QPair<int, QRgb> key(static_cast<int>(style), colour.rgba());
    if (const auto found = tiles.constFind(key); found != tiles.constEnd())
        return *found;
    // The patterns repeat every 8 pixels; a tile of several periods, painted from the origin as the
    // pattern brush is, keeps the same phase. The few colours of the grid's symbols keep this small.
    if (tiles.size() >= 64)
        tiles.clear();
    QImage tile(32, 32, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    {
        QPainter painter(&tile);
        painter.fillRect(tile.rect(), QBrush(colour, pattern));
    }
    return *tiles.insert(key, QBrush(tile));
}

const TextLayouts::Laid& TextLayouts::laid(const QFont& font, const QFontMetrics& metrics, const QString& text)
{
    QHash<QString, Laid>& texts = byFont[font];
    if (const auto found = texts.constFind(text); found != texts.constEnd())
        return *found;
    // Ids run to the thousands; a bound keeps the layouts of a long session few.
    if (count >= 4096) {
        byFont.clear();
        count = 0;
        return laid(font, metrics, text);
    }
    Laid entry{QStaticText(text), metrics.horizontalAdvance(text)};
    entry.text.setTextFormat(Qt::PlainText);
    entry.text.prepare(QTransform(), font);
    ++count;
    return *texts.insert(text, std::move(entry));
}

PainterCanvas::PainterCanvas(QPainter& p, const QFont& baseFont, std::optional<QRect> clipRect, HatchTiles* hatchTiles,
                             TextLayouts* textLayouts)
    : painter(p), tiles(hatchTiles), layouts(textLayouts), font(baseFont), clip(clipRect)
{
}

PainterCanvas::~PainterCanvas()
{
    if (begun)
        painter.restore();
}

QPainter& PainterCanvas::drawing()
{
    if (!begun) {
        begun = true;
        painter.save();
        if (clip)
            painter.setClipRect(*clip, Qt::IntersectClip);
        antialiased = painter.testRenderHint(QPainter::Antialiasing);
    }
    return painter;
}

void PainterCanvas::setBrushColour(Colour colour)
{
    brushColour = toQColor(colour);
}

void PainterCanvas::setBrushStyle(BrushStyle style)
{
    brushStyle = style;
}

void PainterCanvas::setFontColour(Colour colour)
{
    fontColour = toQColor(colour);
}

void PainterCanvas::setFontBold(bool bold)
{
    font.setBold(bold);
}

void PainterCanvas::setFontSize(int points)
{
    // A zero or negative size would make Qt warn and keep the old one.
    font.setPointSize(points > 0 ? points : 1);
}

QBrush PainterCanvas::brush() const
{
    if (tiles && brushStyle != BrushStyle::Solid && brushColour.alpha() == 255)
        return tiles->brush(brushStyle, brushColour);
    switch (brushStyle) {
    case BrushStyle::FDiagonal:
        return QBrush(brushColour, Qt::FDiagPattern);
    case BrushStyle::BDiagonal:
        return QBrush(brushColour, Qt::BDiagPattern);
    case BrushStyle::DiagCross:
        return QBrush(brushColour, Qt::DiagCrossPattern);
    case BrushStyle::Solid:
        break;
    }
    return QBrush(brushColour, Qt::SolidPattern);
}

void PainterCanvas::fillRect(const CellRect& r)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    drawing().fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), brush());
}

void PainterCanvas::rectangle(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
        return;
    // Each drawing sets the pen, brush and font it uses, so none is put back between them.
    QPainter& p = drawing();
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(Qt::black);
    pen.setWidth(0);
    p.setPen(pen);
    p.setBrush(brush());
    // The outline runs on the outer pixels, inside the right and bottom edges.
    p.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
    p.setRenderHint(QPainter::Antialiasing, antialiased);
}

void PainterCanvas::textOut(int x, int y, const QString& text)
{
    QPainter& p = drawing();
    p.setFont(font);
    const QFontMetrics metrics(font, p.device());
    if (layouts) {
        const TextLayouts::Laid& laid = layouts->laid(font, metrics, text);
        if (brushStyle == BrushStyle::Solid)
            p.fillRect(QRect(x, y, laid.advance, metrics.height()), brushColour);
        p.setPen(fontColour);
        p.drawStaticText(QPointF(x, y), laid.text);
        return;
    }
    // Only a solid brush backs the text: measuring its width lays the text out once more.
    if (brushStyle == BrushStyle::Solid)
        p.fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()), brushColour);
    p.setPen(fontColour);
    p.drawText(QPoint(x, y + metrics.ascent()), text);
}
