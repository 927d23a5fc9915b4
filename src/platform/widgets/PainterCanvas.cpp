// The cell canvas on a QPainter.
#include "platform/widgets/PainterCanvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

QColor toQColor(Colour colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

PainterCanvas::PainterCanvas(QPainter& p, const QFont& baseFont) : painter(p), font(baseFont) {}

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
    painter.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), brush());
}

void PainterCanvas::rectangle(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(Qt::black);
    pen.setWidth(0);
    painter.setPen(pen);
    painter.setBrush(brush());
    // The outline runs on the outer pixels, inside the right and bottom edges.
    painter.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
    painter.restore();
}

void PainterCanvas::textOut(int x, int y, const QString& text)
{
    painter.save();
    painter.setFont(font);
    const QFontMetrics metrics(font, painter.device());
    const QRect box(x, y, metrics.horizontalAdvance(text), metrics.height());
    if (brushStyle == BrushStyle::Solid)
        painter.fillRect(box, brushColour);
    painter.setPen(fontColour);
    painter.drawText(QPoint(x, y + metrics.ascent()), text);
    painter.restore();
}
