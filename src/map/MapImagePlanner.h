#pragma once

#include "map/MapRequest.h"

#include <QRectF>

#include <map>
#include <optional>

class KelverGrid;
struct MapViewState;

// The grid's geographic size in metres: the rectangle of sizeX x spacingX by sizeY x spacingY
// from the origin (for a turned grid, its latitude/longitude bounding box).
struct GridGeoExtents {
    double width = 0;
    double height = 0;
    double extent() const { return width > height ? width : height; }
};
GridGeoExtents gridGeoExtents(const KelverGrid& grid);

// One square image centred on the node span per zoom level, from the level that suits the grid
// extent up to 20, while its side stays within 1920 pixels. When none of those fits (far from the
// equator the level of the extent is too fine), the nearest lower level that fits: every grid
// narrower than the widest image gets one.
using MapPlan = std::map<int, MapRequest>;
MapPlan planMapImages(const KelverGrid& grid);
// The levels for a grid extent in metres around a centre already rounded to 0.0001 degree.
MapPlan planForExtent(double extent, double latitude, double longitude);
// The ground the widest image covers at that latitude: 1920 pixels at level 13, in metres.
double widestImageExtent(double latitude);
// Why the grid has no image (it is wider than the widest image); empty when it has one.
QString unplannedReason(const KelverGrid& grid);

// The zoom level that suits a view of that size at that scale (13 when the scale has no value).
int viewZoomLevel(const KelverGrid& grid, int viewWidth, int viewHeight, double pixelsPerMetre);
// The planned level to show for a view zoom: itself, else the nearest lower, else the nearest
// higher; nothing when no level is planned.
std::optional<int> shownLevel(const MapPlan& plan, int zoom);

// Ground metres one pixel of the request's image covers, east and north, at its centre: the
// service's spherical Mercator of WGS84 latitudes and longitudes, measured on the ellipsoid.
struct ImagePixelGround {
    double east = 0;
    double north = 0;
};
ImagePixelGround imagePixelGround(const MapRequest& request);

// Where the request's image is drawn on the map: centred where the centre it asked for (rounded
// as the request wrote it) falls among the markers, as large as the ground it covers at the
// current scale. Empty for a scale of 0 or an invalid request.
QRectF mapImageRect(const MapViewState& state, const KelverGrid& grid, const MapRequest& request);
