// One electrode position in grid units and its record.
#include "model/Electrode.h"

#include "model/BinaryIO.h"
#include "model/SurveyFileVersion.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <istream>

namespace {

// Holds a position in grid units and turns it into metres, geographic coordinates, text or a
// binary record. Geographic results start from metric offsets along the grid axes, become a
// distance and bearing, and are solved as a geodesic from the frame's origin. Most getters go
// through geoPosition, which keeps the origin's own values within 1 mm; getLatLong skips that
// shortcut and also handles unplaced electrodes. Positions set through the constructor or
// setPosition are capped at electrodeInfinity, while those read from a record are stored as they
// come.
double clampCoordinate(double v)
{
    return v > electrodeInfinity ? electrodeInfinity : v;
}

// Coordinates are 1-based, so at a spacing of 10, 3 gives 20 and 1 gives 0; negative ones are
// scaled directly, -2 giving -20. Unlike getXMeters, it has no infinity rule.
double metricOffset(double v, double spacing)
{
    return v >= 0 ? spacing * (v - 1) : spacing * v;
}

} // namespace

Electrode::Electrode(double x, double y) : x(clampCoordinate(x)), y(clampCoordinate(y)), placed(true) {}

void Electrode::setPosition(double newX, double newY)
{
    x = clampCoordinate(newX);
    y = clampCoordinate(newY);
    placed = true;
}

// At a spacing of 25, column 4 gives 75. From 9999 on, the result is the fixed infinity value
// whatever the spacing.
double Electrode::getXMeters(double spacingX) const
{
    if (!placed)
        return 0.0;
    if (x >= infinityThreshold)
        return electrodeInfinity;
    return x < 0 ? x * spacingX : (x - 1) * spacingX;
}

double Electrode::getYMeters(double spacingY) const
{
    if (!placed)
        return 0.0;
    if (y >= infinityThreshold)
        return electrodeInfinity;
    return y < 0 ? y * spacingY : (y - 1) * spacingY;
}

// Both outputs are set in either case; the result only tells whether a geodesic was solved. It
// does not look at the placed flag, so callers that want 0 or empty text for an unplaced electrode
// test it first.
bool Electrode::geoPosition(const GridFrame& frame, double& latitude, double& longitude) const
{
    const double dx = metricOffset(x, frame.spacingX);
    const double dy = metricOffset(y, frame.spacingY);
    // Straight-line distance in the grid plane: offsets of 30 and 40 give 50 metres.
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d < 0.001) {
        latitude = latitudeOf(frame.origin);
        longitude = longitudeOf(frame.origin);
        return false;
    }
    wgs84Geodesic().Direct(latitudeOf(frame.origin), longitudeOf(frame.origin), computeAzimuth(dx, dy, frame.azimuth), d,
                           latitude, longitude);
    normalizeLatLong(latitude, longitude);
    return true;
}

GeoCoords Electrode::geoCoords(const GridFrame& frame) const
{
    double latitude = 0;
    double longitude = 0;
    // Hands back the origin object itself instead of rebuilding it from its latitude and
    // longitude.
    if (!geoPosition(frame, latitude, longitude))
        return frame.origin;
    return makeGeoCoords(latitude, longitude);
}

QString Electrode::getCoordinateText(const GridFrame& frame, CoordinateFormat form, bool precise) const
{
    if (!placed)
        return QString();
    return toDisplayString(geoCoords(frame), form, precise);
}

double Electrode::getEasting(const GridFrame& frame) const
{
    return placed ? geoCoords(frame).Easting() : 0.0;
}

double Electrode::getNorthing(const GridFrame& frame) const
{
    return placed ? geoCoords(frame).Northing() : 0.0;
}

double Electrode::getLatitude(const GridFrame& frame) const
{
    if (!placed)
        return 0.0;
    double latitude = 0;
    double longitude = 0;
    geoPosition(frame, latitude, longitude);
    return latitude;
}

double Electrode::getLongitude(const GridFrame& frame) const
{
    if (!placed)
        return 0.0;
    double latitude = 0;
    double longitude = 0;
    geoPosition(frame, latitude, longitude);
    return longitude;
}

// Writes a position even for an unplaced electrode, using the stored x and y. Adding 180 degrees
// to the azimuth then puts it at the same distance on the opposite side of the origin.
void Electrode::getLatLong(const GridFrame& frame, double& latitude, double& longitude) const
{
    const double dx = metricOffset(x, frame.spacingX);
    const double dy = metricOffset(y, frame.spacingY);
    const double d = std::sqrt(dx * dx + dy * dy);
    const double bearing = computeAzimuth(dx, dy, placed ? frame.azimuth : frame.azimuth + 180.0);
    wgs84Geodesic().Direct(latitudeOf(frame.origin), longitudeOf(frame.origin), bearing, d, latitude, longitude);
    normalizeLatLong(latitude, longitude);
}

void Electrode::getLatLongAndCoordinateText(const GridFrame& frame, CoordinateFormat form, bool precise,
                                            double& latitude, double& longitude, std::string& text) const
{
    // Runs before the placed test, so an unplaced electrode still yields latitude and longitude
    // while text is left untouched.
    getLatLong(frame, latitude, longitude);
    if (!placed)
        return;
    // The same geodesic as geoPosition(), which keeps the origin itself within 1 mm.
    const double dx = metricOffset(x, frame.spacingX);
    const double dy = metricOffset(y, frame.spacingY);
    if (std::sqrt(dx * dx + dy * dy) < 0.001)
        appendCoordinateText(text, frame.origin, form, precise);
    else
        appendCoordinateText(text, latitude, longitude, form, precise);
}

// The field order and widths, 1 + 8 + 8 + 4 = 21 bytes, must match the offsets in
// readElectrodeRecord. The stored x and y are written uncapped, and also when the electrode is
// unplaced.
std::ostream& operator<<(std::ostream& out, const Electrode& electrode)
{
    binio::writeByte(out, electrode.placed ? 1 : 0);
    binio::writeDouble(out, electrode.x);
    binio::writeDouble(out, electrode.y);
    binio::writeInt32(out, electrode.reserved);
    return out;
}

// Must cover each field that operator<< writes; a field added there and not here would let
// differing records pass as the same.
bool sameElectrodeImage(const Electrode& a, const Electrode& b)
{
    // Bits, not values: -0.0 and 0.0 write different bytes.
    return a.placed == b.placed && std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
           std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y) && a.reserved == b.reserved;
}

// The record must hold electrodeRecordSize(format) bytes, as nothing here checks its length. Only
// the lowest bit of the first byte decides placed.
void readElectrodeRecord(const unsigned char* record, std::int32_t format, Electrode& e)
{
    e.placed = (record[0] & 1) != 0;
    // Integer positions take 4 bytes each, so y starts at 5 and reserved at 9, against 9 and 17
    // with doubles.
    if (format == surveyFormatIntegerPositions) {
        e.x = binio::loadInt32(record + 1);
        e.y = binio::loadInt32(record + 5);
        e.reserved = binio::loadInt32(record + 9);
    } else {
        e.x = binio::loadDouble(record + 1);
        e.y = binio::loadDouble(record + 9);
        e.reserved = binio::loadInt32(record + 17);
    }
}

std::istream& readElectrode(std::istream& in, Electrode& electrode, std::int32_t format)
{
    // Whatever a short stream leaves unread reads as 0; the caller judges the stream.
    unsigned char record[21] = {};
    // The buffer fits the larger layout, and the format decides how much of it is read. A 21-byte
    // record cut off after 9 bytes still yields placed and x, with y and reserved 0.
    in.read(reinterpret_cast<char*>(record), static_cast<std::streamsize>(electrodeRecordSize(format)));
    readElectrodeRecord(record, format, electrode);
    return in;
}

// Assumes the current layout; a reader of an older survey has to call readElectrode with that
// survey's format word.
std::istream& operator>>(std::istream& in, Electrode& electrode)
{
    return readElectrode(in, electrode, surveyFormatCurrent);
}
