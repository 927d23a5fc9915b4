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

FloatPoint lonLat(const GeoCoords& c)
{
    return {static_cast<float>(longitudeOf(c)), static_cast<float>(latitudeOf(c))};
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
    const double e = gridGeoExtents(grid).extent();
    const double midX = (grid.getSizeX() - 2) / 2.0;
    const double midY = (grid.getSizeY() - 2) / 2.0;
    const GeoCoords centre = gridPointToGeoCoords(midX, midY, grid.frame());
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
