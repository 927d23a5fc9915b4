// Grid offsets to positions on WGS84 and back.
#include "model/GridGeometry.h"

#include "model/Geodesy.h"

#include <cmath>
#include <numbers>
#include <string>

namespace {
constexpr double degToRad = std::numbers::pi / 180.0;
} // namespace

GeoCoords gridPointToGeoCoords(double x, double y, double spacingX, double spacingY, double azimuth,
                               const GeoCoords& origin)
{
    const double dx = x * spacingX;
    const double dy = y * spacingY;
    const double h = std::sqrt(dx * dx + dy * dy);
    double latitude = 0;
    double longitude = 0;
    wgs84Geodesic().Direct(latitudeOf(origin), longitudeOf(origin), computeAzimuth(dx, dy, azimuth), h, latitude,
                           longitude);
    return makeGeoCoords(latitude, longitude);
}

void offsetToLatLong(double dx, double dy, double& latitude, double& longitude, double azimuth, const GeoCoords& origin)
{
    const double h = std::sqrt(dx * dx + dy * dy);
    if (h < 0.001) {
        latitude = latitudeOf(origin);
        longitude = longitudeOf(origin);
        return;
    }
    wgs84Geodesic().Direct(latitudeOf(origin), longitudeOf(origin), computeAzimuth(dx, dy, azimuth), h, latitude,
                           longitude);
    normalizeLatLong(latitude, longitude);
}

GeoCoords offsetToGeoCoords(double dx, double dy, double azimuth, const GeoCoords& origin)
{
    double latitude = 0;
    double longitude = 0;
    offsetToLatLong(dx, dy, latitude, longitude, azimuth, origin);
    return makeGeoCoords(latitude, longitude);
}

void latLongToOffset(double latitude, double longitude, double azimuth, const GeoCoords& origin, double& dx,
                     double& dy)
{
    // As makeGeoCoords would: the geodesic code turns such a latitude into NaN without a word.
    if (!(latitude >= -90.0 && latitude <= 90.0))
        throw GeographicLib::GeographicErr("Latitude " + std::to_string(latitude) + "d not in [-90d, 90d]");
    double distance = 0;
    double bearing = 0;
    double arrival = 0;
    wgs84Geodesic().Inverse(latitudeOf(origin), longitudeOf(origin), latitude, longitude, distance, bearing, arrival);
    // computeAzimuth: bearing = azimuth + 180 - atan2(dx, dy) + 1e-9.
    const double angle = (azimuth + 180.0 + 1e-9 - bearing) * degToRad;
    dx = distance * std::sin(angle);
    dy = distance * std::cos(angle);
}

double signedDistanceToGridYAxis(double latitude, double longitude, double spacingY, double azimuth,
                                 const GeoCoords& origin)
{
    const GeoCoords a = offsetToGeoCoords(0, 0, azimuth, origin);
    const GeoCoords b = offsetToGeoCoords(0, spacingY, azimuth, origin);
    const GeoCoords p = makeGeoCoords(latitude, longitude);
    double d = crossTrackDistance(a, b, p);
    if (!isLeftOfLine(a, b, p) && d != 0)
        d = -d;
    return d;
}

double signedDistanceToGridYAxis(double latitude, double longitude, double spacingY, double azimuth,
                                 double originLatitude, double originLongitude)
{
    return signedDistanceToGridYAxis(latitude, longitude, spacingY, azimuth,
                                     makeGeoCoords(originLatitude, originLongitude));
}

double signedDistanceToGridXAxis(double latitude, double longitude, double spacingX, double azimuth,
                                 const GeoCoords& origin)
{
    const GeoCoords a = offsetToGeoCoords(0, 0, azimuth, origin);
    const GeoCoords b = offsetToGeoCoords(spacingX, 0, azimuth, origin);
    const GeoCoords p = makeGeoCoords(latitude, longitude);
    double d = crossTrackDistance(a, b, p);
    if (isLeftOfLine(a, b, p) && d != 0)
        d = -d;
    return d;
}

double signedDistanceToGridXAxis(double latitude, double longitude, double spacingX, double azimuth,
                                 double originLatitude, double originLongitude)
{
    return signedDistanceToGridXAxis(latitude, longitude, spacingX, azimuth,
                                     makeGeoCoords(originLatitude, originLongitude));
}
