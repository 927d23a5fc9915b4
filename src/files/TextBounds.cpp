// Upper bounds of number and coordinate texts, for the writers' size bounds.
#include "files/TextBounds.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The general form at its widest: 15 significant digits, a point, a sign and a three-digit
// exponent ("-1.23456789012345E-300"), or "-INF".
constexpr std::size_t widestGeneral = 22;

} // namespace

std::size_t widestCoordinateText(CoordinateFormat form, bool precise)
{
    // The texts grow with the digits of latitude, longitude, zone, easting and northing and with
    // their signs: the places where each is longest.
    static constexpr std::array<double, 8> latitudes{-89.999, -84.5, -45.5, -9.999, -0.001, 9.999, 83.999, 89.999};
    static constexpr std::array<double, 6> longitudes{-179.999, -99.999, -9.999, 9.999, 99.999, 179.999};
    std::size_t widest = 0;
    for (const double latitude : latitudes) {
        for (const double longitude : longitudes) {
            const QString text = toDisplayString(makeGeoCoords(latitude, longitude), form, precise);
            widest = std::max(widest, static_cast<std::size_t>(text.toUtf8().size()));
        }
    }
    // A digit or a sign that rounding brings in at the edge of a range.
    return widest + 2;
}

std::size_t patternTextBound(double value, int decimals, std::size_t separatorBytes)
{
    const double magnitude = std::fabs(value);
    if (!std::isfinite(value) || magnitude >= 1e18)
        return widestGeneral + separatorBytes;
    // Rounding up can add an integer digit: count those of the magnitude raised by half a unit.
    static constexpr std::array<double, 10> halfUnits{0.5, 0.05, 0.005, 5e-4, 5e-5, 5e-6, 5e-7, 5e-8, 5e-9, 5e-10};
    const double raised = magnitude + halfUnits[static_cast<std::size_t>(std::clamp(decimals, 0, 9))];
    std::size_t digits = 1;
    for (double limit = 10.0; raised >= limit && digits < 19; limit *= 10.0)
        ++digits;
    return (value < 0 ? 1 : 0) + digits + (decimals > 0 ? separatorBytes + static_cast<std::size_t>(decimals) : 0);
}

std::size_t decimalWidth(long long value)
{
    std::size_t width = value < 0 ? 2 : 1;
    unsigned long long rest =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    while (rest >= 10) {
        rest /= 10;
        ++width;
    }
    return width;
}
