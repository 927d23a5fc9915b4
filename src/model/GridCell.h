#pragma once

#include "model/Utility.h"

#include <cstdint>
#include <limits>

// The column or row of a grid coordinate: rounded half away from zero. Values that no grid
// reaches (a damaged record's huge or non-numeric coordinate) give the lowest int32, which lies
// outside every grid, instead of an undefined conversion.
inline std::int32_t gridCellOf(double v)
{
    const double r = roundToNearest(v);
    if (!(r > -2.0e9 && r < 2.0e9))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}
