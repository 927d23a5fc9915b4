// The target box and its record.
#include "model/Anomaly.h"

#include "model/BinaryIO.h"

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
