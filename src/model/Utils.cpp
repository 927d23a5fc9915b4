/*
 * Turns metric offsets on a rotated grid into WGS84 positions, and positions back into signed
 * distances from the grid's axes; two text helpers stand beside them. The forward way solves the
 * direct geodesic from the origin. The way back rebuilds an axis from two such positions, takes
 * the unsigned cross-track distance and adds a sign from a planar side test. No state is kept
 * between calls.
 */
#include "model/Utils.h"

#include "model/Utility.h"

#include <cctype>
#include <cmath>
#include <numbers>

namespace {
constexpr double degToRad = std::numbers::pi / 180.0;
constexpr double radToDeg = 180.0 / std::numbers::pi;
} // namespace

double initialBearing(double phi1, double lambda1, double phi2, double lambda2)
{
    const double dLambda = lambda2 - lambda1;
    const double y = std::sin(dLambda) * std::cos(phi2);
    const double x = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda);
    const double theta = (y == 0.0 && x == 0.0) ? 0.0 : std::atan2(y, x) * radToDeg;
    // Adding 360 first keeps fmod's result from being negative; the subtraction then turns
    // clockwise into anticlockwise. Northeast: 45 becomes 405, then 45, then 315.
    return 360.0 - std::fmod(theta + 360.0, 360.0);
}

double bearingBetween(const GeoCoords& a, const GeoCoords& b)
{
    return initialBearing(latitudeOf(a) * degToRad, longitudeOf(a) * degToRad, latitudeOf(b) * degToRad,
                          longitudeOf(b) * degToRad);
}

bool isLeftOfLine(const GeoCoords& a, const GeoCoords& b, const GeoCoords& p)
{
    const double latA = latitudeOf(a), lonA = longitudeOf(a);
    const double latB = latitudeOf(b), lonB = longitudeOf(b);
    const double latP = latitudeOf(p), lonP = longitudeOf(p);
    // Cross product with longitude as x and latitude as y; only its sign counts. From (0, 0) to
    // latitude 1, a point at longitude -1 gives 0 - 1 * -1 = 1, so left.
    return (latP - latA) * (lonB - lonA) - (latB - latA) * (lonP - lonA) > 0;
}

double crossTrackDistance(const GeoCoords& a, const GeoCoords& b, const GeoCoords& p)
{
    const double theta13 = bearingBetween(a, p) * degToRad;
    const double theta12 = bearingBetween(a, b) * degToRad;
    double d13 = 0;
    wgs84Geodesic().Inverse(latitudeOf(a), longitudeOf(a), latitudeOf(p), longitudeOf(p), d13);
    // The geodesic length becomes an angle on the sphere. The bearings' turning sense and any jump
    // of 360 between them drop out through fabs and sin.
    return std::fabs(std::asin(std::sin(d13 / sphereEarthRadius) * std::sin(theta13 - theta12)) * sphereEarthRadius);
}

void offsetToLatLong(double dx, double dy, double& latitude, double& longitude, double azimuth, const GeoCoords& origin)
{
    const double h = std::sqrt(dx * dx + dy * dy);
    // A zero offset has no direction to compute an azimuth from.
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

double signedDistanceToGridYAxis(double latitude, double longitude, double spacingY, double azimuth,
                                 const GeoCoords& origin)
{
    const GeoCoords a = offsetToGeoCoords(0, 0, azimuth, origin);
    // The spacing only gives the axis its direction; below 1 mm b would fall on a and leave no
    // line.
    const GeoCoords b = offsetToGeoCoords(0, spacingY, azimuth, origin);
    const GeoCoords p = makeGeoCoords(latitude, longitude);
    double d = crossTrackDistance(a, b, p);
    // Left of the axis stays positive here, while the X-axis twin negates the left. The zero test
    // avoids a result of -0.0.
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

std::string toLower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string readUntilDelimiter(std::istream& in, const std::string& delimiter)
{
    // The delimiter must not be empty, as back() needs a character.
    const char last = delimiter.back();
    const std::size_t n = delimiter.size();
    std::string result;
    std::string piece;
    while (std::getline(in, piece, last)) {
        result += piece;
        if (in.eof())
            break; // the input ended before the delimiter
        result.push_back(last);
        // A piece may end at a lone last character, so the whole tail is compared. With "-->", the
        // input "a>b-->c" passes "a>" by, stops at "a>b-->" and returns "a>b", leaving "c" unread.
        if (result.size() >= n && result.compare(result.size() - n, n, delimiter) == 0) {
            result.resize(result.size() - n);
            break;
        }
    }
    return result;
}
