#pragma once

#include "model/Geocoordinate.h"

#include <istream>
#include <string>

// Bearing from point 1 to point 2 (radians in), in degrees counted anticlockwise from north, in
// (0, 360]: due north 360, due east 270, due west 90.
double initialBearing(double latitude1, double longitude1, double latitude2, double longitude2);
double bearingBetween(const GeoCoords& a, const GeoCoords& b);

// p lies left of the directed line a -> b on a north-up map (equality is false).
bool isLeftOfLine(const GeoCoords& a, const GeoCoords& b, const GeoCoords& p);

// Distance in metres of p from the great circle through a and b; never negative.
double crossTrackDistance(const GeoCoords& a, const GeoCoords& b, const GeoCoords& p);

// Position of the metric offset (dx, dy) along the grid axes from the origin, on WGS84; offsets
// shorter than 1 mm are the origin itself.
void offsetToLatLong(double dx, double dy, double& latitude, double& longitude, double azimuth, const GeoCoords& origin);
GeoCoords offsetToGeoCoords(double dx, double dy, double azimuth, const GeoCoords& origin);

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

// Each byte through std::tolower (only A to Z change in the C locale).
std::string toLower(std::string text);

// The text up to the next delimiter (consumed, not returned), or up to the end of the input.
std::string readUntilDelimiter(std::istream& in, const std::string& delimiter);
