#pragma once

#include "model/GeoCoords.h"
#include "model/GridFrame.h"

// Position of the zero-based grid offset (x, y) (in grid steps) from the frame's origin, on WGS84.
GeoCoords gridPointToGeoCoords(double x, double y, const GridFrame& frame);

// Position of the metric offset (dx, dy) along the frame's axes from its origin, on WGS84;
// offsets shorter than 1 mm are the origin itself. Only the origin and azimuth are read.
void offsetToLatLong(double dx, double dy, double& latitude, double& longitude, const GridFrame& frame);
GeoCoords offsetToGeoCoords(double dx, double dy, const GridFrame& frame);

// Metres along the frame's X and Y axes from its origin to a position: the exact inverse of
// offsetToLatLong (the geodesic inverse from the origin, its length split along and across the
// grid azimuth), so a position made from an offset gives that offset back. Throws GeographicErr
// for a latitude outside [-90, 90].
void latLongToOffset(double latitude, double longitude, const GridFrame& frame, double& dx, double& dy);

// Local X (metres) of a position by the spherical cross-track rule: its distance from the great
// circle through the origin and the point one spacing Y along +Y, positive on the +X side (left of
// that line). Only the frame's origin, azimuth and spacing Y are read; exactly 0 stays +0.
// latLongToOffset is the exact inverse of the offsets; this is the older measure, kept as such.
double signedDistanceToGridYAxis(double latitude, double longitude, const GridFrame& frame);
// Local Y (metres) the same way from the line through the origin and the point one spacing X
// along +X, positive on the +Y side (not left of it). Only the origin, azimuth and spacing X count.
double signedDistanceToGridXAxis(double latitude, double longitude, const GridFrame& frame);
