#pragma once

#include <QString>

#include <cstdint>

// A rectangle in device units; right and bottom lie just outside it.
struct PrintRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    friend bool operator==(const PrintRect&, const PrintRect&) = default;
};

struct PrintFont {
    QString family;
    double pointSize = 10.0;
    bool bold = false;
};

inline constexpr std::uint32_t printBlack = 0x000000;
inline constexpr std::uint32_t printWhite = 0xFFFFFF;

// One print job on a page device. Lengths are device units of the printable area, whose
// top-left corner is (0, 0). The pen is black and one device unit wide; the brush starts white.
// A job runs beginDocument, the drawing with newPage between pages, then endDocument; a job
// that fails part-way is ended with abortDocument instead.
class PrintCanvas {
public:
    virtual ~PrintCanvas() = default;

    // False when the job cannot start (errorString says why).
    virtual bool beginDocument() = 0;
    virtual bool newPage() = 0;
    virtual bool endDocument() = 0;
    virtual void abortDocument() = 0;
    virtual QString errorString() const = 0;

    // Size of the printable area and device units per inch; valid once the job has begun.
    virtual int pageWidth() const = 0;
    virtual int pageHeight() const = 0;
    virtual int resolution() const = 0;

    virtual void setFont(const PrintFont& font) = 0;
    virtual void setBrushColor(std::uint32_t rgb) = 0;
    // Filled with the brush and outlined with the pen.
    virtual void rectangle(const PrintRect& rect) = 0;
    // A frame one device unit wide in the brush colour, on the rectangle's edge.
    virtual void frameRect(const PrintRect& rect) = 0;
    // Text whose top-left corner is (x, y); not clipped.
    virtual void textOut(int x, int y, const QString& text) = 0;
    virtual void line(int x1, int y1, int x2, int y2) = 0;
};
