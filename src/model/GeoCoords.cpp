// Coordinate texts and records on WGS84.
#include "model/GeoCoords.h"

#include "model/BinaryIO.h"
#include "platform/text/NumberText.h"

#include <GeographicLib/Constants.hpp>
#include <GeographicLib/DMS.hpp>
#include <GeographicLib/Math.hpp>

#include <charconv>
#include <cmath>
#include <numbers>
#include <stdexcept>


// Turns latitude/longitude pairs and coordinate texts into GeographicLib positions on WGS84, and
// those positions back into display text and binary records. Numeric pairs, including those read
// from a record, pass through makeGeoCoords, which computes the UTM/UPS projection as it builds
// the value and throws for an impossible latitude. The angle-only paths skip that projection and
// must copy the library's normalising, digits and order exactly, or the same point would read
// differently by path. The geodesic handed out here is the library's own shared object, and no
// function here changes shared state.
const GeographicLib::Geodesic& wgs84Geodesic()
{
    return GeographicLib::Geodesic::WGS84();
}

GeoCoords parseGeoCoords(const QString& text)
{
    GeoCoords result;
    // The flags make an MGRS text stand for the centre of its square and put latitude first when
    // no hemisphere letter decides.
    result.Reset(text.toStdString(), true, false);
    // The library accepts texts such as "nan", so a successful parse does not yet mean a usable
    // position.
    if (!std::isfinite(result.Latitude()) || !std::isfinite(result.Longitude()))
        throw GeographicLib::GeographicErr("Coordinate is not a number");
    return result;
}

GeoCoords makeGeoCoords(double latitude, double longitude)
{
    return GeoCoords(latitude, longitude, GeographicLib::UTMUPS::STANDARD);
}

double latitudeOf(const GeoCoords& coordinate)
{
    return coordinate.Latitude();
}

double longitudeOf(const GeoCoords& coordinate)
{
    return coordinate.Longitude();
}

void normalizeLatLong(double& latitude, double& longitude)
{
    // Written as a negated <= so that a NaN latitude, for which each comparison is false, also
    // takes the library's path.
    if (!(std::fabs(latitude) <= 90.0)) {
        // Let the library raise its own error for an impossible latitude.
        const GeoCoords c = makeGeoCoords(latitude, longitude);
        latitude = c.Latitude();
        longitude = c.Longitude();
        return;
    }
    // Brings a longitude into the half turn either side of Greenwich: 190 becomes -170.
    longitude = GeographicLib::Math::AngNormalize(longitude);
}

namespace {

// The library's text of a coordinate in `form`.
std::string representation(const GeoCoords& coordinate, CoordinateFormat form, bool precise)
{
    std::string text;
    switch (form) {
    case CoordinateFormat::LatLongDecimal:
        text = coordinate.GeoRepresentation(precise ? 9 : 3, false);
        break;
    case CoordinateFormat::LatLongDms:
        text = coordinate.DMSRepresentation(precise ? 10 : 5, false, 0);
        break;
    case CoordinateFormat::Utm:
        text = coordinate.UTMUPSRepresentation(precise ? 9 : 3, true);
        break;
    case CoordinateFormat::UtmAlternateZone:
        // The precision is fixed at whole metres here, so `precise` has no effect on this form.
        text = coordinate.AltUTMUPSRepresentation(0, true);
        break;
    case CoordinateFormat::Mgrs:
    default:
        break;
    }
    return text;
}

// The decimal digits the library gives each angle: its precision plus 5.
int angleDecimals(int precision)
{
    return precision + 5;
}

void appendDecimalAngle(std::string& out, double angle, int decimals)
{
    char buffer[64];
    const char* end = numbertext::writePrintfFixed(buffer, angle, decimals);
    // A null end means the fast writer declined the value; to_chars then writes from the start of
    // the buffer.
    if (!end)
        end = std::to_chars(buffer, buffer + sizeof buffer, angle, std::chars_format::fixed, decimals).ptr;
    out.append(buffer, static_cast<std::size_t>(end - buffer));
}

} // namespace

QString toDisplayString(const GeoCoords& coordinate, CoordinateFormat form, bool precise)
{
    return QString::fromStdString(representation(coordinate, form, precise));
}

void appendCoordinateText(std::string& out, const GeoCoords& coordinate, CoordinateFormat form, bool precise)
{
    out += representation(coordinate, form, precise);
}

void appendCoordinateText(std::string& out, double latitude, double longitude, CoordinateFormat form, bool precise)
{
    const bool angles = form == CoordinateFormat::LatLongDecimal || form == CoordinateFormat::LatLongDms;
    // Anything but a finite, in-range angle pair goes through a full coordinate value. A latitude
    // of 91 therefore throws as it does elsewhere, before `out` is touched.
    if (!angles || !std::isfinite(latitude) || !std::isfinite(longitude) || !(std::fabs(latitude) <= 90.0)) {
        out += representation(makeGeoCoords(latitude, longitude), form, precise);
        return;
    }
    // As a coordinate value keeps it.
    longitude = GeographicLib::Math::AngNormalize(longitude);
    if (form == CoordinateFormat::LatLongDecimal) {
        const int decimals = angleDecimals(precise ? 9 : 3);
        appendDecimalAngle(out, latitude, decimals);
        out += ' ';
        appendDecimalAngle(out, longitude, decimals);
        return;
    }
    // DMS::Encode counts digits relative to a degree and spends four of them on minutes and
    // seconds: 10 + 5 = 15 leaves 11 decimals of a second.
    const auto components = static_cast<unsigned>(angleDecimals(precise ? 10 : 5));
    out += GeographicLib::DMS::Encode(latitude, components, GeographicLib::DMS::LATITUDE, 0);
    out += ' ';
    out += GeographicLib::DMS::Encode(longitude, components, GeographicLib::DMS::LONGITUDE, 0);
}

std::ostream& operator<<(std::ostream& out, const GeoCoords& coordinate)
{
    binio::writeInt32(out, 2);
    binio::writeDouble(out, coordinate.Latitude());
    binio::writeDouble(out, coordinate.Longitude());
    return out;
}

std::istream& operator>>(std::istream& in, GeoCoords& coordinate)
{
    const std::int32_t tag = binio::readInt32(in);
    if (tag != 2)
        throw std::runtime_error("a");
    const double latitude = binio::readDouble(in);
    const double longitude = binio::readDouble(in);
    // Assigned last: a wrong tag or an impossible latitude throws with the target unchanged.
    coordinate = makeGeoCoords(latitude, longitude);
    return in;
}

double computeAzimuth(double dx, double dy, double azimuth)
{
    const double h = std::sqrt(dx * dx + dy * dy);
    // An offset under a millimetre has no meaningful direction, so the grid's own azimuth stands
    // in.
    if (h < 0.001)
        return azimuth + 1e-9;
    // With azimuth 300, the offset (0, 10) gives 480 and (10, 0) gives 390, each plus 1e-9.
    return azimuth + 180.0 - std::atan2(dx, dy) * 180.0 / std::numbers::pi + 1e-9;
}
