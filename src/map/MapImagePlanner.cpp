// Which static-map images exist for a grid, and which one a view shows.
#include "map/MapImagePlanner.h"

#include "map/MapViewState.h"
#include "model/KelverGrid.h"
#include "model/Geodesy.h"
#include "model/GridCell.h"
#include "model/GridGeometry.h"

#include <cmath>
#include <limits>

namespace {

constexpr double earthCircumference = 40030173.59204114;
constexpr int largestSide = 1920;

GeoCoords gridPoint(const KelverGrid& grid, double x, double y)
{
    return gridPointToGeoCoords(x, y, grid.getSpacingX(), grid.getSpacingY(), grid.getAzimuth(), grid.getOrigin());
}

FloatPoint lonLat(const GeoCoords& c)
{
    return {static_cast<float>(longitudeOf(c)), static_cast<float>(latitudeOf(c))};
}

} // namespace

GridGeoExtents gridGeoExtents(const KelverGrid& grid)
{
    GeoCoords a = gridPoint(grid, 0, 0);
    GeoCoords b = gridPoint(grid, grid.getSizeX(), 0);
    GeoCoords c = gridPoint(grid, 0, grid.getSizeY());
    if (grid.getAzimuth() != 0.0) {
        const GeoCoords d = gridPoint(grid, grid.getSizeX(), grid.getSizeY());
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
    const double e = gridGeoExtents(grid).extent();
    const GeoCoords centre = gridPoint(grid, (grid.getSizeX() - 2) / 2.0, (grid.getSizeY() - 2) / 2.0);
    const double lat = roundToNearest(latitudeOf(centre) * 10000) / 10000;
    const double lon = roundToNearest(longitudeOf(centre) * 10000) / 10000;
    return planForExtent(e, lat, lon);
}

MapPlan planForExtent(double e, double lat, double lon)
{
    MapPlan plan;
    const int z0 = zoomLevelForExtent(e);
    for (int z = z0; z <= 20; ++z) {
        const double metresPerPixel =
            earthCircumference * std::cos(lat * 3.141592653589793 / 180) / std::pow(2.0, z + 8) / 2.0;
        const double n = roundToNearest(e / metresPerPixel);
        // A side beyond the int range (near a pole) counts as too large.
        if (!(n >= 0 && n <= static_cast<double>(std::numeric_limits<std::int32_t>::max())))
            continue;
        const int side = static_cast<int>(n) / 2;
        if (side > largestSide)
            continue;
        MapRequest request{lat, lon, z, side, 2};
        if (request.isValid())
            plan[z] = request;
    }
    return plan;
}

int viewZoomLevel(const KelverGrid& grid, int viewWidth, int viewHeight, double pixelsPerMetre)
{
    const double dx = viewWidth / pixelsPerMetre;
    const double dy = viewHeight / pixelsPerMetre;
    // A scale of 0 or less leaves the view extent without a value: the level comparisons fail.
    if (!(pixelsPerMetre > 0) || !std::isfinite(dx) || !std::isfinite(dy))
        return zoomLevelForExtent(std::numeric_limits<double>::quiet_NaN());
    const GeoCoords o = grid.getOrigin();
    const GeoCoords p = gridPointToGeoCoords(dx, 0, 1.0, 1.0, 0.0, o);
    const GeoCoords q = gridPointToGeoCoords(0, dy, 1.0, 1.0, 0.0, o);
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
