#pragma once

#include "model/GeoCoords.h"

// Position of the zero-based grid offset (x, y) (in grid steps) from the origin, on WGS84.
GeoCoords gridPointToGeoCoords(double x, double y, double spacingX, double spacingY, double azimuth,
                               const GeoCoords& origin);

// Position of the metric offset (dx, dy) along the grid axes from the origin, on WGS84; offsets
// shorter than 1 mm are the origin itself.
void offsetToLatLong(double dx, double dy, double& latitude, double& longitude, double azimuth, const GeoCoords& origin);
GeoCoords offsetToGeoCoords(double dx, double dy, double azimuth, const GeoCoords& origin);

// Metres along the grid's X and Y axes from the origin to a position: the exact inverse of
// offsetToLatLong (the geodesic inverse from the origin, its length split along and across the
// grid azimuth), so a position made from an offset gives that offset back. Throws GeographicErr
// for a latitude outside [-90, 90].
void latLongToOffset(double latitude, double longitude, double azimuth, const GeoCoords& origin, double& dx,
                     double& dy);

// Local X (metres) of a position: its signed distance from the grid's Y axis, +X side positive.
double signedDistanceToGridYAxis(double latitude, double longitude, double spacingY, double azimuth,
                                 const GeoCoords& origin);
double signedDistanceToGridYAxis(double latitude, double longitude, double spacingY, double azimuth,
                                 double originLatitude, double originLongitude);
// Local Y (metres) of a position: its signed distance from the grid's X axis, +Y side positive.
double signedDistanceToGridXAxis(double latitude, double longitude, double spacingX, double azimuth,
                                 const GeoCoords& origin);
double signedDistanceToGridXAxis(double latitude, double longitude, double spacingX, double azimuth,
                                 double originLatitude, double originLongitude);
