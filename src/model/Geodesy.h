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

// Static-map zoom level, 13 to 20, that shows an extent of the given metres.
int zoomLevelForExtent(double extent);

// Extents and minima of the points rotated by `angle` radians (u = x sin + y cos, v = x cos - y sin).
// An empty list leaves the outputs alone.
void rotatedExtent(const std::vector<std::pair<float, float>>& points, double angle, double& extentV,
                   double& extentU, double& minV, double& minU);
