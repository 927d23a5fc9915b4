// Geographic conversions of the grid: local metres from grid node (1, 1) to positions and back.
#include "model/KelverGrid.h"

#include "model/GridGeometry.h"

#include <cmath>
#include <utility>

namespace {

// Local X and Y of a position on `frame`.
std::pair<double, double> localOffset(double latitude, double longitude, const GridFrame& frame)
{
    double x = 0;
    double y = 0;
    // The order turns round here: latitude, the northing, goes in first, while X comes back first.
    latLongToOffset(latitude, longitude, frame, x, y);
    return {x, y};
}

// The frame is taken by value, so the caller can try another azimuth without changing the grid.
GridFrame turned(GridFrame frame, double azimuth)
{
    frame.azimuth = azimuth;
    return frame;
}

GridFrame moved(GridFrame frame, const GeoCoords& origin)
{
    frame.origin = origin;
    return frame;
}

} // namespace

GeoCoords KelverGrid::localToGeoCoords(double x, double y) const
{
    return offsetToGeoCoords(x, y, frame());
}

void KelverGrid::localToLatLong(double x, double y, double& latitude, double& longitude) const
{
    offsetToLatLong(x, y, latitude, longitude, frame());
}

// Works from the origin by distance and direction: x = 3 and y = 4 give a distance of 5 m along
// the azimuth that computeAzimuth derives from them and the grid's own.
QString KelverGrid::localToCoordinateText(double x, double y, CoordinateFormat form) const
{
    const double d = std::sqrt(x * x + y * y);
    // Within a millimetre of the origin the direction means nothing, at (0, 0) least of all, so
    // the origin itself is shown.
    if (d < 0.001)
        return toDisplayString(origin, form, false);
    double latitude = 0;
    double longitude = 0;
    // Direct solves the geodesic from a start point, an azimuth and a length in metres, and fills
    // in the end point.
    wgs84Geodesic().Direct(latitudeOf(origin), longitudeOf(origin), computeAzimuth(x, y, azimuth), d, latitude,
                           longitude);
    return toDisplayString(makeGeoCoords(latitude, longitude), form, false);
}

double KelverGrid::latLongToLocalX(double latitude, double longitude) const
{
    return localOffset(latitude, longitude, frame()).first;
}

// Answers as if the grid were turned to the given azimuth; the stored azimuth stays as it is.
double KelverGrid::latLongToLocalX(double latitude, double longitude, double turnedAzimuth) const
{
    return localOffset(latitude, longitude, turned(frame(), turnedAzimuth)).first;
}

// The type of the third argument picks the overload: a double turns the grid, a GeoCoords moves
// its origin.
double KelverGrid::latLongToLocalX(double latitude, double longitude, const GeoCoords& movedOrigin) const
{
    return localOffset(latitude, longitude, moved(frame(), movedOrigin)).first;
}

double KelverGrid::latLongToLocalY(double latitude, double longitude) const
{
    return localOffset(latitude, longitude, frame()).second;
}

double KelverGrid::latLongToLocalY(double latitude, double longitude, double turnedAzimuth) const
{
    return localOffset(latitude, longitude, turned(frame(), turnedAzimuth)).second;
}

double KelverGrid::latLongToLocalY(double latitude, double longitude, const GeoCoords& movedOrigin) const
{
    return localOffset(latitude, longitude, moved(frame(), movedOrigin)).second;
}

void Electrode::setPositionFromLatLong(const KelverGrid& grid, double latitude, double longitude, double spacingX,
                                       double spacingY)
{
    // Stored as computed: no clamp, and the placed state stays as it is.
    x = grid.latLongToLocalX(latitude, longitude) / spacingX + 1;
    // Node numbers start at 1 and not 0: with a spacing of 5 m, an offset of 20 m gives 20 / 5 + 1
    // = 5. The spacing is a divisor and must not be 0.
    y = grid.latLongToLocalY(latitude, longitude) / spacingY + 1;
}

// Uses the given origin in place of the grid's, but still the grid's own azimuth.
void Electrode::setPositionFromLatLong(const KelverGrid& grid, const GeoCoords& origin, double latitude,
                                       double longitude, double spacingX, double spacingY)
{
    x = grid.latLongToLocalX(latitude, longitude, origin) / spacingX + 1;
    y = grid.latLongToLocalY(latitude, longitude, origin) / spacingY + 1;
}
