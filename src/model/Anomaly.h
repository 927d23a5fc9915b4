#pragma once

#include "model/Cube.h"

#include <cstdint>
#include <iosfwd>

// The target box, in grid metres: x to x + width, y to y + height, top to top + depth.
class Anomaly {
public:
    Anomaly() = default;
    Anomaly(double x, double y, double width, double height, double depth, double top, std::int32_t show);

    double getX() const { return x; }
    double getY() const { return y; }
    double getWidth() const { return width; }
    double getHeight() const { return height; }
    double getDepth() const { return depth; }
    double getTop() const { return top; }
    std::int32_t getShow() const { return show; }

    void setX(double v) { x = v; }
    void setY(double v) { y = v; }
    void setWidth(double v) { width = v; }
    void setHeight(double v) { height = v; }
    void setDepth(double v) { depth = v; }
    void setTop(double v) { top = v; }
    void setShown(std::int32_t v) { show = v; }

    Cube toCube() const;

    // A point (grid metres, z positive or negative down) inside the box, bounds included; depth
    // is |z|. The one in-target test of the documents and the graph.
    bool contains(double px, double py, double pz) const;
    // A node cell (1-based column and row) the box covers on a grid of these spacings: the
    // footprint drawn on the survey grid. Header cells (0) and, without a spacing, every cell are
    // outside it.
    bool containsCell(int col, int row, double spacingX, double spacingY) const;

    friend std::ostream& operator<<(std::ostream& out, Anomaly box);
    friend std::istream& operator>>(std::istream& in, Anomaly& box);
    bool operator==(const Anomaly&) const = default;

private:
    double x = 0;
    double y = 0;
    double depth = 0;
    double width = 0;
    double height = 0;
    double top = 0;
    std::int32_t show = 0;
};

// Target record, 52 bytes: float64 x, y, depth, width, height, top, then int32 show.
std::ostream& operator<<(std::ostream& out, Anomaly box);
std::istream& operator>>(std::istream& in, Anomaly& box);
