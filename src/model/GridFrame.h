#pragma once

#include "model/GeoCoords.h"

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
