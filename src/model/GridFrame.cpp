// Comparison and checking of grid frames.
#include "model/GridFrame.h"

#include "model/GridCell.h"

#include <algorithm>
#include <cmath>

// Compares grid frames exactly, grows a node count until a distant point fits, and explains in
// words why a frame cannot be used. The checks build on each other: gridFrameProblem runs the
// value check, then the azimuth check, then looks at the origin, and returns the first problem it
// meets. An empty text means no problem was found.
bool GridFrame::operator==(const GridFrame& other) const
{
    return latitudeOf(origin) == latitudeOf(other.origin) && longitudeOf(origin) == longitudeOf(other.origin) &&
           azimuth == other.azimuth && spacingX == other.spacingX && spacingY == other.spacingY &&
           sizeX == other.sizeX && sizeY == other.sizeY;
}

bool growNodesToDistance(double distance, double spacing, std::int32_t& nodes, double tolerance)
{
    // With spacing 10 and 10 nodes the axis reaches 90, so a distance of 95 goes on to grow. A NaN
    // distance fails the comparison and leaves the count as it is.
    if (!(distance > spacing * (static_cast<double>(nodes) - 1.0) + tolerance))
        return true;
    // For distance 95 and spacing 10: 95 / 10 rounds up to 10, plus 2 gives 12 nodes.
    const double wanted = std::ceil(roundToNearest(distance) / spacing) + 2.0;
    // Tested before the cast, so that a huge or NaN result never reaches the int32 conversion.
    if (!(wanted <= static_cast<double>(maxGridNodes)))
        return false;
    nodes = std::max(nodes, static_cast<std::int32_t>(wanted));
    return true;
}

QString gridValuesProblem(double spacingX, double spacingY, long long sizeX, long long sizeY)
{
    if (sizeX < 1 || sizeX > static_cast<long long>(maxGridNodes))
        return QStringLiteral("The grid size X must be a whole number from 1 to 9999.");
    if (sizeY < 1 || sizeY > static_cast<long long>(maxGridNodes))
        return QStringLiteral("The grid size Y must be a whole number from 1 to 9999.");
    if (!std::isfinite(spacingX) || !(spacingX > 0))
        return QStringLiteral("The grid spacing X must be a number of metres above 0.");
    if (!std::isfinite(spacingY) || !(spacingY > 0))
        return QStringLiteral("The grid spacing Y must be a number of metres above 0.");
    // The sizes count nodes, not gaps: 200 m times 5000 nodes is exactly the limit and passes.
    if (!(spacingX * static_cast<double>(sizeX) <= maxGridExtent))
        return QStringLiteral("The grid extent along X must be at most 1000 km.");
    if (!(spacingY * static_cast<double>(sizeY) <= maxGridExtent))
        return QStringLiteral("The grid extent along Y must be at most 1000 km.");
    return {};
}

QString gridAzimuthProblem(double azimuth)
{
    if (!std::isfinite(azimuth))
        return QStringLiteral("The grid orientation must be a number of degrees.");
    if (!(std::fabs(azimuth) <= maxGridAzimuth))
        return QStringLiteral("The grid orientation must be a number of degrees from -360000 to 360000.");
    return {};
}

QString gridFrameProblem(const GridFrame& frame)
{
    const QString values = gridValuesProblem(frame.spacingX, frame.spacingY, frame.sizeX, frame.sizeY);
    if (!values.isEmpty())
        return values;
    const QString azimuth = gridAzimuthProblem(frame.azimuth);
    if (!azimuth.isEmpty())
        return azimuth;
    const double latitude = latitudeOf(frame.origin);
    const double longitude = longitudeOf(frame.origin);
    // The negated comparison also catches a NaN latitude. Longitude only has to be finite, not
    // within a range.
    if (!(std::fabs(latitude) <= 90) || !std::isfinite(longitude))
        return QStringLiteral("The grid origin must be a position on the globe.");
    return {};
}
