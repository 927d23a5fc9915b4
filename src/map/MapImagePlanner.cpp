// Which static-map images exist for a grid, and which one a view shows.
#include "map/MapImagePlanner.h"

#include "map/MapViewState.h"
#include "model/KelverGrid.h"
#include "model/Geodesy.h"
#include "model/GridCell.h"
#include "model/GridGeometry.h"
#include "platform/text/NumberText.h"

#include <GeographicLib/Constants.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double earthCircumference = 40030173.59204114;
constexpr int largestSide = 1920;
constexpr double degrees = std::numbers::pi / 180.0;

FloatPoint lonLat(const GeoCoords& c)
{
    return {static_cast<float>(longitudeOf(c)), static_cast<float>(latitudeOf(c))};
}

struct PlanCentre {
    double latitude = 0;
    double longitude = 0;
};

// The middle of the node span, rounded to 0.0001 degree as the request writes it.
PlanCentre planCentre(const KelverGrid& grid)
{
    const double midX = (grid.getSizeX() - 2) / 2.0;
    const double midY = (grid.getSizeY() - 2) / 2.0;
    const GeoCoords centre = gridPointToGeoCoords(midX, midY, grid.frame());
    return {roundToNearest(latitudeOf(centre) * 10000) / 10000, roundToNearest(longitudeOf(centre) * 10000) / 10000};
}

double metresPerPixel(double latitude, int zoom)
{
    return earthCircumference * std::cos(latitude * 3.141592653589793 / 180) / std::pow(2.0, zoom + 8) / 2.0;
}

// The side of the level's image over the extent, when it fits.
std::optional<int> fittingSide(double e, double lat, int z)
{
    const double n = roundToNearest(e / metresPerPixel(lat, z));
    // A side beyond the int range (near a pole) counts as too large.
    if (!(n >= 0 && n <= static_cast<double>(std::numeric_limits<std::int32_t>::max())))
        return std::nullopt;
    // A grid narrower than one pixel still gets the one pixel that covers it.
    const int side = std::max(1, static_cast<int>(n) / 2);
    if (side > largestSide)
        return std::nullopt;
    return side;
}

QString distanceText(double metres)
{
    if (metres < 1000)
        return numbertext::pattern(metres, 0) + QStringLiteral(" m");
    return numbertext::pattern(metres / 1000, 1) + QStringLiteral(" km");
}

} // namespace

GridGeoExtents gridGeoExtents(const KelverGrid& grid)
{
    const GridFrame frame = grid.frame();
    // The sizes of the model, header column and row counted, as the extent always had them.
    GeoCoords a = gridPointToGeoCoords(0, 0, frame);
    GeoCoords b = gridPointToGeoCoords(grid.getSizeX(), 0, frame);
    GeoCoords c = gridPointToGeoCoords(0, grid.getSizeY(), frame);
    if (grid.getAzimuth() != 0.0) {
        const GeoCoords d = gridPointToGeoCoords(grid.getSizeX(), grid.getSizeY(), frame);
        const auto box = boundingBoxCorners(lonLat(a), lonLat(b), lonLat(c), lonLat(d));
        const double minLon = box[0].first, minLat = box[0].second;
        const double maxLon = box[2].first, maxLat = box[2].second;
        a = makeGeoCoords(minLat, minLon);
        b = makeGeoCoords(minLat, maxLon);
        c = makeGeoCoords(maxLat, minLon);
    }
    return {std::abs(haversineDistance(a, b)), std::abs(haversineDistance(a, c))};
}

MapPlan planMapImages(const KelverGrid& grid)
{
    const PlanCentre c = planCentre(grid);
    return planForExtent(gridGeoExtents(grid).extent(), c.latitude, c.longitude);
}

MapPlan planForExtent(double e, double lat, double lon)
{
    MapPlan plan;
    auto add = [&](int z) {
        const std::optional<int> side = fittingSide(e, lat, z);
        const MapRequest request{lat, lon, z, side.value_or(0), 2};
        if (side && request.isValid())
            plan[z] = request;
    };
    const int z0 = zoomLevelForExtent(e);
    for (int z = z0; z <= 20; ++z)
        add(z);
    // The side halves with each level down: the first that fits is the finest image of the grid.
    for (int z = z0 - 1; plan.empty() && z >= 13; --z)
        add(z);
    return plan;
}

double widestImageExtent(double latitude)
{
    return 2.0 * largestSide * metresPerPixel(latitude, 13);
}

QString unplannedReason(const KelverGrid& grid)
{
    const PlanCentre c = planCentre(grid);
    const double e = gridGeoExtents(grid).extent();
    if (!planForExtent(e, c.latitude, c.longitude).empty())
        return {};
    return QStringLiteral("No satellite image: the image of this grid (with one spacing around it) would be %1 wide; "
                          "the widest image the map service makes at this latitude covers %2 (%3 pixels at its "
                          "lowest zoom level, 13).")
        .arg(distanceText(e), distanceText(widestImageExtent(c.latitude)))
        .arg(largestSide);
}

int viewZoomLevel(const KelverGrid& grid, int viewWidth, int viewHeight, double pixelsPerMetre)
{
    const double dx = viewWidth / pixelsPerMetre;
    const double dy = viewHeight / pixelsPerMetre;
    // A scale of 0 or less leaves the view extent without a value: the level comparisons fail.
    if (!(pixelsPerMetre > 0) || !std::isfinite(dx) || !std::isfinite(dy))
        return zoomLevelForExtent(std::numeric_limits<double>::quiet_NaN());
    const GeoCoords o = grid.getOrigin();
    // Metres east and south on the ground, whatever the grid's azimuth and spacings.
    const GridFrame ground{o, 0.0, 1.0, 1.0, 0, 0};
    const GeoCoords p = gridPointToGeoCoords(dx, 0, ground);
    const GeoCoords q = gridPointToGeoCoords(0, dy, ground);
    const double east = haversineDistance(o, p);
    const double south = haversineDistance(o, q);
    return zoomLevelForExtent(east < south ? east : south);
}

std::optional<int> shownLevel(const MapPlan& plan, int zoom)
{
    for (int z = zoom; z >= 13; --z) {
        if (plan.count(z))
            return z;
    }
    for (int z = zoom; z <= 20; ++z) {
        if (plan.count(z))
            return z;
    }
    return std::nullopt;
}

ImagePixelGround imagePixelGround(const MapRequest& request)
{
    const double a = GeographicLib::Constants::WGS84_a();
    const double e2 = GeographicLib::Constants::WGS84_f() * (2 - GeographicLib::Constants::WGS84_f());
    const double phi = request.latitude * degrees;
    const double w = 1 - e2 * std::sin(phi) * std::sin(phi);
    // Radians of longitude per pixel, times cos(latitude): the projection stretches both axes by
    // 1 / cos(latitude), the ellipsoid's radii of curvature turn radians into metres.
    const double k = 2 * std::numbers::pi * std::cos(phi) / (256.0 * std::pow(2.0, request.zoom) * request.scale);
    const double primeVertical = a / std::sqrt(w);
    const double meridian = a * (1 - e2) / (w * std::sqrt(w));
    return {primeVertical * k, meridian * k};
}

QRectF mapImageRect(const MapViewState& state, const KelverGrid& grid, const MapRequest& request)
{
    const double p = state.pixelsPerMetre;
    if (!(p > 0) || !std::isfinite(p) || !request.isValid())
        return {};
    double dx = 0, dy = 0;
    latLongToOffset(request.latitude, request.longitude, grid.frame(), dx, dy);
    // Turned and scaled as the markers are (relative to grid point (1, 1), which is the origin).
    const double t = grid.getAzimuth() * degrees;
    const QPointF centre = state.origin - state.scroll + state.moveAllShift +
                           QPointF((dx * std::cos(t) - dy * std::sin(t)) * p, (dx * std::sin(t) + dy * std::cos(t)) * p);
    const ImagePixelGround ground = imagePixelGround(request);
    const double width = request.imageSide() * ground.east * p;
    const double height = request.imageSide() * ground.north * p;
    return {centre.x() - width / 2, centre.y() - height / 2, width, height};
}
