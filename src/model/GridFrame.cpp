// Comparison of grid frames (GeoCoords has no equality of its own).
#include "model/GridFrame.h"

bool GridFrame::operator==(const GridFrame& other) const
{
    return latitudeOf(origin) == latitudeOf(other.origin) && longitudeOf(origin) == longitudeOf(other.origin) &&
           azimuth == other.azimuth && spacingX == other.spacingX && spacingY == other.spacingY &&
           sizeX == other.sizeX && sizeY == other.sizeY;
}
