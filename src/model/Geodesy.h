#pragma once

#include "model/GeoCoords.h"

#include <utility>
#include <vector>

// Earth radius of the spherical helpers, metres.
inline constexpr double sphereEarthRadius = 6371000.0;

// Point reached from (latitude, longitude) after `distance` metres at `bearing` degrees, on the sphere.
GeoCoords destinationPoint(double latitude, double longitude, double distance, double bearing);
GeoCoords destinationPoint(const GeoCoords& start, double distance, double bearing);

// Great-circle distance in metres on the sphere.
double haversineDistance(const GeoCoords& a, const GeoCoords& b);

// Bearing from point 1 to point 2 (radians in) on the sphere, in degrees counted anticlockwise
// from north, in (0, 360]: due north 360, due east 270, due west 90, a point to itself 360.
double initialBearing(double latitude1, double longitude1, double latitude2, double longitude2);
// initialBearing of the two positions.
double bearingBetween(const GeoCoords& a, const GeoCoords& b);

// p lies left of the directed line a -> b, latitudes and longitudes taken as plane coordinates on
// a north-up map (longitude differences the short way round, so across the antimeridian too); a
// point on the line is not left of it.
bool isLeftOfLine(const GeoCoords& a, const GeoCoords& b, const GeoCoords& p);

// Distance in metres of p from the great circle through a and b on the sphere, fed with the
// WGS84 geodesic distance from a to p; never negative.
double crossTrackDistance(const GeoCoords& a, const GeoCoords& b, const GeoCoords& p);

// Static-map zoom level, 13 to 20, that shows an extent of the given metres.
int zoomLevelForExtent(double extent);

// Extents and minima of the points rotated by `angle` radians (u = x sin + y cos, v = x cos - y sin).
// An empty list leaves the outputs alone.
void rotatedExtent(const std::vector<std::pair<float, float>>& points, double angle, double& extentV,
                   double& extentU, double& minV, double& minU);
