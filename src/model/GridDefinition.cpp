// The grid line of a positions file.
#include "model/GridDefinition.h"

#include <stdexcept>

// Reads one comma-style grid line into plain fields and hands them out singly or bundled as a
// GridFrame; reading checks only that each value parses, not its range.
void GridDefinition::getOrigin(double& lat, double& lon) const
{
    lat = latitude;
    lon = longitude;
}

GeoCoords GridDefinition::getOrigin() const
{
    return makeGeoCoords(latitude, longitude);
}

void GridDefinition::getSpacing(double& x, double& y) const
{
    x = xSpacing;
    y = ySpacing;
}

void GridDefinition::getSize(std::int32_t& x, std::int32_t& y) const
{
    x = xSize;
    y = ySize;
}

GridFrame GridDefinition::frame() const
{
    return {getOrigin(), orientation, xSpacing, ySpacing, xSize, ySize};
}

std::istream& operator>>(std::istream& in, GridDefinition& grid)
{
    // Reading a char skips blanks by default, and the separator is overwritten each time without
    // being compared.
    char separator = 0;
    in >> grid.latitude >> separator >> grid.longitude >> separator >> grid.xSpacing >> separator >> grid.ySpacing >>
        separator >> grid.orientation >> separator >> grid.xSize >> separator >> grid.ySize;
    // One check is enough: after a first failure the later extractions do nothing.
    if (in.fail())
        throw std::runtime_error("error in reading grid");
    return in;
}
