#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Rounds half away from zero: 2.5 gives 3, -2.5 gives -3.
inline double roundToNearest(double value)
{
    return value < 0 ? std::ceil(value - 0.5) : std::floor(value + 0.5);
}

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

// Truncation toward zero into int, clamped to the int range; NaN gives 0.
inline int truncToInt(double value)
{
    if (!(value == value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
