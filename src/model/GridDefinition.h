#pragma once

#include "model/GeoCoords.h"
#include "model/GridFrame.h"

#include <cstdint>
#include <istream>

// A survey grid as a positions file defines it.
class GridDefinition {
public:
    GridDefinition() = default;

    void getOrigin(double& latitude, double& longitude) const;
    GeoCoords getOrigin() const;
    double getOrientation() const { return orientation; }
    void getSpacing(double& x, double& y) const;
    void getSize(std::int32_t& x, std::int32_t& y) const;
    // Origin, orientation as azimuth, spacings and the sizes as read (nodes). Throws GeographicErr
    // for an origin latitude outside [-90, 90], as getOrigin() does.
    GridFrame frame() const;

    // Reads "latitude,longitude,xSpacing,ySpacing,orientation,xSize,ySize" (any one non-blank
    // separator); throws std::runtime_error("error in reading grid") when a value is missing.
    friend std::istream& operator>>(std::istream& in, GridDefinition& grid);

private:
    double latitude = 0;
    double longitude = 0;
    double orientation = 0;
    double xSpacing = 0;
    double ySpacing = 0;
    std::int32_t xSize = 0;
    std::int32_t ySize = 0;
};

std::istream& operator>>(std::istream& in, GridDefinition& grid);
