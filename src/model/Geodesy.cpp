// Spherical and geodesic helpers: destinations, distances, map extents.
#include "model/Geodesy.h"

#include <cmath>
#include <numbers>

namespace {
// Does navigation arithmetic on a sphere and sizes maps from sets of points. Positions come in as
// degrees, are worked on in radians, and leave as degrees or metres. bearingBetween feeds
// crossTrackDistance, which also takes one length from the WGS84 geodesic. Bearings run two ways:
// destinationPoint counts clockwise from north, while initialBearing and bearingBetween count
// anticlockwise, so a result of the latter needs its sign turned before it can steer the former.
constexpr double degToRad = std::numbers::pi / 180.0;
constexpr double radToDeg = 180.0 / std::numbers::pi;
} // namespace

GeoCoords destinationPoint(double latitude, double longitude, double distance, double bearing)
{
    const double phi1 = latitude * degToRad;
    const double lambda1 = longitude * degToRad;
    const double theta = bearing * degToRad;
    const double delta = distance / sphereEarthRadius;
    const double phi2 = std::asin(std::sin(phi1) * std::cos(delta) + std::cos(phi1) * std::sin(delta) * std::cos(theta));
    const double y = std::sin(theta) * std::sin(delta) * std::cos(phi1);
    const double x = std::cos(delta) - std::sin(phi1) * std::sin(phi2);
    // With both terms zero there is no direction to turn, so the start longitude is kept.
    double lambda2 = lambda1 + ((y == 0.0 && x == 0.0) ? 0.0 : std::atan2(y, x));
    // Wraps to [-pi, pi). Adding 3 pi first keeps the fmod argument positive, as fmod takes the
    // sign of its dividend: 3.2 becomes 12.625, then 0.058, then -3.083, which is 3.2 less a full
    // turn.
    lambda2 = std::fmod(lambda2 + 9.42477796076938, 6.283185307179586) - 3.141592653589793;
    return makeGeoCoords(phi2 * radToDeg, lambda2 * radToDeg);
}

GeoCoords destinationPoint(const GeoCoords& start, double distance, double bearing)
{
    return destinationPoint(latitudeOf(start), longitudeOf(start), distance, bearing);
}

double haversineDistance(const GeoCoords& a, const GeoCoords& b)
{
    const double phiA = latitudeOf(a) * degToRad;
    const double phiB = latitudeOf(b) * degToRad;
    const double dPhi = phiA - phiB;
    // Needs no wrapping at the antimeridian: from 179 to -179 the half difference is 179 degrees,
    // whose squared sine equals that of 1 degree.
    const double dLambda = (longitudeOf(a) - longitudeOf(b)) * degToRad;
    const double sPhi = std::sin(dPhi / 2);
    const double sLambda = std::sin(dLambda / 2);
    const double h = sPhi * sPhi + std::cos(phiA) * std::cos(phiB) * sLambda * sLambda;
    const double c = 2 * std::atan2(std::sqrt(h), std::sqrt(1 - h));
    return c * sphereEarthRadius;
}

double initialBearing(double phi1, double lambda1, double phi2, double lambda2)
{
    const double dLambda = lambda2 - lambda1;
    const double y = std::sin(dLambda) * std::cos(phi2);
    const double x = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda);
    const double theta = (y == 0.0 && x == 0.0) ? 0.0 : std::atan2(y, x) * radToDeg;
    // theta is clockwise in [-180, 180]. North-east, 45, becomes 405, then 45, then 315;
    // south-west, -135, becomes 225, then 135.
    return 360.0 - std::fmod(theta + 360.0, 360.0);
}

double bearingBetween(const GeoCoords& a, const GeoCoords& b)
{
    return initialBearing(latitudeOf(a) * degToRad, longitudeOf(a) * degToRad, latitudeOf(b) * degToRad,
                          longitudeOf(b) * degToRad);
}

namespace {

// Longitude difference the short way round, in [-180, 180]: a map across the antimeridian runs on.
double longitudeStep(double from, double to)
{
    // One correction is enough while both longitudes lie in [-180, 180]: 179 to -179 gives -358,
    // then 2.
    const double d = to - from;
    if (d > 180.0)
        return d - 360.0;
    if (d < -180.0)
        return d + 360.0;
    return d;
}

} // namespace

bool isLeftOfLine(const GeoCoords& a, const GeoCoords& b, const GeoCoords& p)
{
    const double latA = latitudeOf(a), lonA = longitudeOf(a);
    const double dLatB = latitudeOf(b) - latA, dLonB = longitudeStep(lonA, longitudeOf(b));
    const double dLatP = latitudeOf(p) - latA, dLonP = longitudeStep(lonA, longitudeOf(p));
    // Sign of a plane cross product. With a at the origin, b one degree north and p one degree
    // west, it is 0 * 0 - 1 * -1 = 1, so p is left.
    return dLatP * dLonB - dLatB * dLonP > 0;
}

double crossTrackDistance(const GeoCoords& a, const GeoCoords& b, const GeoCoords& p)
{
    const double theta13 = bearingBetween(a, p) * degToRad;
    const double theta12 = bearingBetween(a, b) * degToRad;
    double d13 = 0;
    wgs84Geodesic().Inverse(latitudeOf(a), longitudeOf(a), latitudeOf(p), longitudeOf(p), d13);
    // Both bearings are anticlockwise, which only flips the sign of their difference, and fabs
    // drops it. The sine also makes a jump between 360 and 0 harmless.
    return std::fabs(std::asin(std::sin(d13 / sphereEarthRadius) * std::sin(theta13 - theta12)) * sphereEarthRadius);
}

int zoomLevelForExtent(double e)
{
    // The bounds are inclusive and must stay ascending, since the first match wins: 500 gives 18,
    // 501 gives 17. A NaN fails every test and gets 13.
    if (e <= 150)
        return 20;
    if (e <= 350)
        return 19;
    if (e <= 500)
        return 18;
    if (e <= 700)
        return 17;
    if (e <= 900)
        return 16;
    if (e <= 2000)
        return 15;
    if (e <= 3000)
        return 14;
    return 13;
}

void rotatedExtent(const std::vector<std::pair<float, float>>& points, double angle, double& extentV,
                   double& extentU, double& minV, double& minU)
{
    if (points.empty())
        return;
    const double s = std::sin(angle);
    const double c = std::cos(angle);
    auto uOf = [&](const std::pair<float, float>& p) { return double(p.first) * s + double(p.second) * c; };
    auto vOf = [&](const std::pair<float, float>& p) { return double(p.first) * c - double(p.second) * s; };
    // Seeded from a real point, not zero, so that points lying far from the origin do not stretch
    // the extent to include it.
    double lowU = uOf(points.front());
    double highU = lowU;
    double lowV = vOf(points.front());
    double highV = lowV;
    for (const auto& p : points) {
        const double u = uOf(p);
        const double v = vOf(p);
        if (u < lowU)
            lowU = u;
        if (u > highU)
            highU = u;
        if (v < lowV)
            lowV = v;
        if (v > highV)
            highV = v;
    }
    extentV = highV - lowV;
    extentU = highU - lowU;
    // The minima are in the rotated frame, not x and y. For (0, 0) and (10, 0) turned by pi / 2,
    // extentU is 10 and extentV practically 0.
    minV = lowV;
    minU = lowU;
}

