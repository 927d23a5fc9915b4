// The target box and its record.
#include "model/Anomaly.h"

#include "model/BinaryIO.h"
#include "model/GridCell.h"

#include <algorithm>
#include <cmath>

Anomaly::Anomaly(double x, double y, double width, double height, double depth, double top, std::int32_t show)
    : x(x), y(y), depth(depth), width(width), height(height), top(top), show(show)
{
}

Cube Anomaly::toCube() const
{
    return Cube(Vec3(x, y, top), width, height, depth);
}

std::ostream& operator<<(std::ostream& out, Anomaly box)
{
    binio::writeDouble(out, box.x);
    binio::writeDouble(out, box.y);
    binio::writeDouble(out, box.depth);
    binio::writeDouble(out, box.width);
    binio::writeDouble(out, box.height);
    binio::writeDouble(out, box.top);
    binio::writeInt32(out, box.show);
    return out;
}

std::istream& operator>>(std::istream& in, Anomaly& box)
{
    box.x = binio::readDouble(in);
    box.y = binio::readDouble(in);
    box.depth = binio::readDouble(in);
    box.width = binio::readDouble(in);
    box.height = binio::readDouble(in);
    box.top = binio::readDouble(in);
    box.show = binio::readInt32(in);
    return in;
}

bool Anomaly::contains(double px, double py, double pz) const
{
    const double d = std::fabs(pz);
    return x <= px && px <= x + width && y <= py && py <= y + height && top <= d && d <= top + depth;
}

bool Anomaly::containsCell(int col, int row, double spacingX, double spacingY) const
{
    if (spacingX == 0 || spacingY == 0)
        return false;
    // Every cell whose node lies from the box's first node (exclusive) to one past its last one.
    const int colLo = truncToInt(x / spacingX);
    const int colHi = truncToInt((x + width) / spacingX + 1);
    const int rowLo = truncToInt(y / spacingY);
    const int rowHi = truncToInt((y + height) / spacingY + 1);
    // Node cells only: a box reaching below 0 m leaves the header row and column readable.
    return std::max(colLo, 0) < col && col <= colHi && std::max(rowLo, 0) < row && row <= rowHi;
}
