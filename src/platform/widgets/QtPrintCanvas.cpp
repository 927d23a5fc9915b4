// The print canvas on a QPrinter.
#include "platform/widgets/QtPrintCanvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPen>
#include <QPrinter>

namespace {

// The outline of a rectangle that ends just before right and bottom, one device unit wide.
QRect outline(const PrintRect& r)
{
    // A one-unit pen draws the far edge at left + width, so the width is one short of the span:
    // left 10 and right 20 give 9, and the edge lands on 19.
    return QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1);
}

} // namespace

QtPrintCanvas::QtPrintCanvas(QPrinter& p) : printer(p), target(p) {}

QtPrintCanvas::~QtPrintCanvas()
{
    // An active painter here means the job was begun but never ended. It is aborted, so a
    // half-painted document is neither printed nor put in place of the old file.
    if (painter.isActive())
        abortDocument();
}

bool QtPrintCanvas::beginDocument()
{
    // Clears the last job's message, so errorString() speaks only of this one.
    error.clear();
    QPagedPaintDevice* device = target.begin();
    if (!device) {
        error = target.errorMessage();
        return false;
    }
    if (!painter.begin(device)) {
        // The target has already begun its output at this point, so it has to be cancelled when
        // the painter cannot open the device.
        target.cancel();
        error = printer.outputFileName().isEmpty()
                    ? QStringLiteral("The printer \"%1\" cannot be opened.").arg(printer.printerName())
                    : QStringLiteral("The file \"%1\" cannot be written.").arg(printer.outputFileName());
        return false;
    }
    brush = Qt::white;
    // A pen of width 0 is cosmetic in Qt: it stays one device pixel wide whatever the painter's
    // scale.
    painter.setPen(QPen(Qt::black, 0));
    return true;
}

bool QtPrintCanvas::newPage()
{
    // The painter stays active across the page break, so font and pen carry over to the next page.
    if (!target.newPage()) {
        error = QStringLiteral("The printer refused a new page.");
        return false;
    }
    return true;
}

bool QtPrintCanvas::endDocument()
{
    if (!painter.isActive())
        return false;
    // The painter must end before commit(), because Qt's PDF engine writes the closing part of the
    // document only then.
    if (!painter.end()) {
        target.cancel();
        error = QStringLiteral("The print job could not be finished.");
        return false;
    }
    if (!target.commit()) {
        error = target.errorMessage();
        return false;
    }
    return true;
}

void QtPrintCanvas::abortDocument()
{
    // A file is dropped before it takes the old one's place; a printer is told to drop the job.
    if (!target.writesFile())
        printer.abort();
    // Ending the painter comes before the cancel, so it lets go of the device while that still
    // exists.
    if (painter.isActive())
        painter.end();
    target.cancel();
}

int QtPrintCanvas::pageWidth() const
{
    // During a job the size comes from the device being painted; before one the printer's own size
    // serves for layout.
    return target.device() ? target.device()->width() : printer.width();
}

int QtPrintCanvas::pageHeight() const
{
    return target.device() ? target.device()->height() : printer.height();
}

int QtPrintCanvas::resolution() const
{
    return target.device() ? target.device()->logicalDpiX() : printer.resolution();
}

void QtPrintCanvas::setFont(const PrintFont& font)
{
    QFont f(font.family);
    // Qt refuses a point size of zero or less, so such a font gets 10 points.
    f.setPointSizeF(font.pointSize > 0 ? font.pointSize : 10.0);
    f.setBold(font.bold);
    painter.setFont(f);
}

void QtPrintCanvas::setBrushColor(std::uint32_t rgb)
{
    // The value is read as 0xRRGGBB; fromRgb ignores the top byte, so the colour is opaque.
    brush = QColor::fromRgb(static_cast<QRgb>(rgb));
}

void QtPrintCanvas::rectangle(const PrintRect& rect)
{
    // The fill covers the full width and height, and the black outline is then drawn over its
    // outermost units.
    painter.fillRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top), brush);
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(outline(rect));
}

void QtPrintCanvas::frameRect(const PrintRect& rect)
{
    painter.setPen(QPen(brush, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(outline(rect));
    painter.setPen(QPen(Qt::black, 0));
}

void QtPrintCanvas::textOut(int x, int y, const QString& text)
{
    // drawText places the baseline.
    painter.setPen(QPen(Qt::black, 0));
    // The caller's y is the top of the text: y 100 with an ascent of 30 puts the baseline at 130.
    painter.drawText(x, y + painter.fontMetrics().ascent(), text);
}

void QtPrintCanvas::line(int x1, int y1, int x2, int y2)
{
    painter.setPen(QPen(Qt::black, 0));
    painter.drawLine(x1, y1, x2, y2);
}
