#pragma once

#include "platform/canvas/PrintCanvas.h"
#include "platform/widgets/PrintTarget.h"

#include <QColor>
#include <QPainter>

class QPrinter;

// The print canvas on a QPrinter: device units are printer pixels of the printable area. The
// printer keeps its settings (the one chosen in the print dialog) between jobs. A job that prints
// to a PDF file replaces the file only when it ends whole (PrintTarget).
class QtPrintCanvas : public PrintCanvas {
public:
    explicit QtPrintCanvas(QPrinter& printer);
    ~QtPrintCanvas() override;

    bool beginDocument() override;
    bool newPage() override;
    bool endDocument() override;
    // Stops the job; a PDF file it was writing keeps its old content, or stays absent.
    void abortDocument() override;
    QString errorString() const override { return error; }

    int pageWidth() const override;
    int pageHeight() const override;
    int resolution() const override;

    void setFont(const PrintFont& font) override;
    void setBrushColor(std::uint32_t rgb) override;
    void rectangle(const PrintRect& rect) override;
    void frameRect(const PrintRect& rect) override;
    void textOut(int x, int y, const QString& text) override;
    void line(int x1, int y1, int x2, int y2) override;

private:
    QPrinter& printer;
    PrintTarget target;
    QPainter painter;
    QColor brush = Qt::white;
    QString error;
};
