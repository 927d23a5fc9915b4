#pragma once

#include "model/GeoCoords.h"

#include <QString>

#include <cstdint>

// Where a survey grid lies and how large it is: the values that always travel together.
// Sizes are nodes along each axis (a grid model adds its header column and row to them).
struct GridFrame {
    GeoCoords origin;
    double azimuth = 0; // degrees clockwise from north, of the grid's X axis
    double spacingX = 0; // metres between nodes along X
    double spacingY = 0;
    std::int32_t sizeX = 0; // nodes along X
    std::int32_t sizeY = 0;

    // Same position (latitude and longitude), azimuth, spacings and sizes.
    bool operator==(const GridFrame& other) const;
};

// Largest node count along one axis.
inline constexpr std::uint32_t maxGridNodes = 9999;
// Longest side of a grid in metres (spacing times node count).
inline constexpr double maxGridExtent = 1'000'000;

// Largest turn of the grid's X axis either way, in degrees. Any orientation a user types is far
// within it, while a value near the double's range would overflow the single-precision drawing.
inline constexpr double maxGridAzimuth = 360'000;

// Grows a node count along one axis so that a point `distance` metres from the other axis lies on
// the grid, within `tolerance`: the count becomes the distance in whole spacings (rounded to the
// metre first) plus two, and never shrinks. False, with `nodes` unchanged, when that would take more
// than maxGridNodes. The one growth rule of everything that fits a grid to points off it (the KML
// open and import, the map's drops).
bool growNodesToDistance(double distance, double spacing, std::int32_t& nodes, double tolerance = 0.0);

// Why spacings and node counts cannot carry a grid, or an empty text when they can.
QString gridValuesProblem(double spacingX, double spacingY, long long sizeX, long long sizeY);
// Why an orientation cannot be a grid's (not a number, or beyond maxGridAzimuth), or an empty text.
QString gridAzimuthProblem(double azimuth);
// Why a frame read or applied cannot be a survey's: node counts, spacings and extent as above, a
// bounded azimuth and a position on the globe. Empty when it can. Every reader and the dialog use it,
// so that no writer ever meets a value it would write as NaN.
QString gridFrameProblem(const GridFrame& frame);
