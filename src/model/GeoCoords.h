#pragma once

#include <GeographicLib/GeoCoords.hpp>
#include <GeographicLib/Geodesic.hpp>

#include <QString>

#include <cstdint>
#include <iosfwd>
#include <string>

using GeographicLib::GeoCoords;

// The form of every coordinate text. The values are the survey file's coordinate-form byte; the
// menu offers the decimal, DMS and UTM/UPS forms, MGRS is shown as nothing.
enum class CoordinateFormat : std::uint8_t {
    LatLongDecimal = 0,
    LatLongDms = 1,
    Mgrs = 2,
    Utm = 3,
    UtmAlternateZone = 4,
};

// The UTM/UPS forms, whose sheets carry a zone and UTM columns.
constexpr bool isUtmForm(CoordinateFormat form)
{
    return form == CoordinateFormat::Utm || form == CoordinateFormat::UtmAlternateZone;
}

// A form read as a byte may be none of the above: the survey file reader refuses it.
constexpr bool isKnownCoordinateForm(CoordinateFormat form)
{
    return static_cast<std::uint8_t>(form) <= static_cast<std::uint8_t>(CoordinateFormat::UtmAlternateZone);
}

// The one WGS84 geodesic every conversion uses.
const GeographicLib::Geodesic& wgs84Geodesic();

// A coordinate from user or file text: decimal or DMS latitude/longitude (latitude first),
// UTM/UPS or MGRS. Throws GeographicErr for text it cannot read, a non-finite position included.
GeoCoords parseGeoCoords(const QString& text);

// A coordinate in its standard UTM/UPS zone. Throws GeographicErr for a latitude outside [-90, 90].
GeoCoords makeGeoCoords(double latitude, double longitude);

double latitudeOf(const GeoCoords& coordinate);
double longitudeOf(const GeoCoords& coordinate);

// The latitude and longitude that makeGeoCoords(latitude, longitude) would hold, without its
// UTM/UPS projection: the hot paths only want the two angles.
void normalizeLatLong(double& latitude, double& longitude);

// The text of a coordinate in `form`; precise picks the longer precision.
QString toDisplayString(const GeoCoords& coordinate, CoordinateFormat form, bool precise);
// The text toDisplayString(makeGeoCoords(latitude, longitude), form, precise) gives (ASCII), at the
// end of `out`: the latitude/longitude forms without the UTM/UPS projection and with no QString.
void appendCoordinateText(std::string& out, double latitude, double longitude, CoordinateFormat form, bool precise);
// toDisplayString() in UTF-8 at the end of `out`.
void appendCoordinateText(std::string& out, const GeoCoords& coordinate, CoordinateFormat form, bool precise);

// Coordinate record: int32 tag 2, float64 latitude, float64 longitude.
std::ostream& operator<<(std::ostream& out, const GeoCoords& coordinate);
// Throws std::runtime_error("a") when the tag is not 2.
std::istream& operator>>(std::istream& in, GeoCoords& coordinate);

// Bearing of a metric offset (dx, dy) along the grid axes from the origin of a grid of the given
// azimuth: azimuth + 180 - atan2(dx, dy) + 1e-9 degrees, not reduced to [0, 360).
double computeAzimuth(double dx, double dy, double azimuth);
