#pragma once

#include "map/MapRequest.h"

#include <map>
#include <optional>

class KelverGrid;

// The grid's geographic size in metres: the rectangle of sizeX x spacingX by sizeY x spacingY
// from the origin (for a turned grid, its latitude/longitude bounding box).
struct GridGeoExtents {
    double width = 0;
    double height = 0;
    double extent() const { return width > height ? width : height; }
};
GridGeoExtents gridGeoExtents(const KelverGrid& grid);

// One square image centred on the node span per zoom level, from the level that suits the grid
// extent up to 20, while its side stays within 1920 pixels.
using MapPlan = std::map<int, MapRequest>;
MapPlan planMapImages(const KelverGrid& grid);
// The levels for a grid extent in metres around a centre already rounded to 0.0001 degree.
MapPlan planForExtent(double extent, double latitude, double longitude);

// The zoom level that suits a view of that size at that scale (13 when the scale has no value).
int viewZoomLevel(const KelverGrid& grid, int viewWidth, int viewHeight, double pixelsPerMetre);
// The planned level to show for a view zoom: itself, else the nearest lower, else the nearest
// higher; nothing when no level is planned.
std::optional<int> shownLevel(const MapPlan& plan, int zoom);
