// Grid offsets to positions on WGS84 and back.
#include "model/GridGeometry.h"

#include "model/Geodesy.h"

#include <cmath>
#include <numbers>
#include <string>

namespace {
constexpr double degToRad = std::numbers::pi / 180.0;
} // namespace

GeoCoords gridPointToGeoCoords(double x, double y, const GridFrame& frame)
{
    const double dx = x * frame.spacingX;
    const double dy = y * frame.spacingY;
    const double h = std::sqrt(dx * dx + dy * dy);
    double latitude = 0;
    double longitude = 0;
    wgs84Geodesic().Direct(latitudeOf(frame.origin), longitudeOf(frame.origin), computeAzimuth(dx, dy, frame.azimuth),
                           h, latitude, longitude);
    return makeGeoCoords(latitude, longitude);
}

void offsetToLatLong(double dx, double dy, double& latitude, double& longitude, const GridFrame& frame)
{
    const double h = std::sqrt(dx * dx + dy * dy);
    if (h < 0.001) {
        latitude = latitudeOf(frame.origin);
        longitude = longitudeOf(frame.origin);
        return;
    }
    wgs84Geodesic().Direct(latitudeOf(frame.origin), longitudeOf(frame.origin), computeAzimuth(dx, dy, frame.azimuth),
                           h, latitude, longitude);
    normalizeLatLong(latitude, longitude);
}

GeoCoords offsetToGeoCoords(double dx, double dy, const GridFrame& frame)
{
    double latitude = 0;
    double longitude = 0;
    offsetToLatLong(dx, dy, latitude, longitude, frame);
    return makeGeoCoords(latitude, longitude);
}

void latLongToOffset(double latitude, double longitude, const GridFrame& frame, double& dx, double& dy)
{
    // As makeGeoCoords would: the geodesic code turns such a latitude into NaN without a word.
    if (!(latitude >= -90.0 && latitude <= 90.0))
        throw GeographicLib::GeographicErr("Latitude " + std::to_string(latitude) + "d not in [-90d, 90d]");
    double distance = 0;
    double bearing = 0;
    double arrival = 0;
    wgs84Geodesic().Inverse(latitudeOf(frame.origin), longitudeOf(frame.origin), latitude, longitude, distance, bearing,
                            arrival);
    // computeAzimuth: bearing = azimuth + 180 - atan2(dx, dy) + 1e-9.
    const double angle = (frame.azimuth + 180.0 + 1e-9 - bearing) * degToRad;
    dx = distance * std::sin(angle);
    dy = distance * std::cos(angle);
}

namespace {

// Cross-track distance of a position from the axis through the origin and the offset (dx, dy),
// negated (never from 0) when the position is on the other side than `positiveOnLeft` says.
double signedDistanceToAxis(double latitude, double longitude, const GridFrame& frame, double dx, double dy,
                            bool positiveOnLeft)
{
    const GeoCoords a = offsetToGeoCoords(0, 0, frame);
    const GeoCoords b = offsetToGeoCoords(dx, dy, frame);
    const GeoCoords p = makeGeoCoords(latitude, longitude);
    const double d = crossTrackDistance(a, b, p);
    if (isLeftOfLine(a, b, p) != positiveOnLeft && d != 0)
        return -d;
    return d;
}

} // namespace

double signedDistanceToGridYAxis(double latitude, double longitude, const GridFrame& frame)
{
    // Looking along +Y, +X is on the left.
    return signedDistanceToAxis(latitude, longitude, frame, 0, frame.spacingY, true);
}

double signedDistanceToGridXAxis(double latitude, double longitude, const GridFrame& frame)
{
    // Looking along +X, -Y is on the left.
    return signedDistanceToAxis(latitude, longitude, frame, frame.spacingX, 0, false);
}
