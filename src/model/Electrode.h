#pragma once

#include "model/GeoCoords.h"
#include "model/GridFrame.h"
#include "model/SurveyFileVersion.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

class KelverGrid;

// Largest coordinate an electrode keeps, and the metric offset of an electrode at infinity.
inline constexpr double electrodeInfinity = 99999999.0;
// From this grid coordinate on, an electrode lies at infinity for its metric offset.
inline constexpr double infinityThreshold = 9999.0;

// One electrode position in grid units (1-based column x and row y; the origin is (1, 1)).
class Electrode {
public:
    Electrode() = default;
    Electrode(double x, double y);

    void setPosition(double x, double y);
    void unplace() { placed = false; }
    bool isPlaced() const { return placed; }
    double getX() const { return std::min(x, electrodeInfinity); }
    double getY() const { return std::min(y, electrodeInfinity); }

    // Metres from the grid origin: 0 unplaced, 99999999 at infinity, v x s below 0, (v - 1) x s otherwise.
    double getXMeters(double spacingX) const;
    double getYMeters(double spacingY) const;

    // Geographic position on WGS84 on the frame's origin, azimuth and spacings (empty text or 0
    // when unplaced; the origin's own values within 1 mm); the text in coordinate form `form`.
    QString getCoordinateText(const GridFrame& frame, CoordinateFormat form, bool precise) const;
    // The position as one coordinate value, in its standard UTM/UPS zone (the origin itself within
    // 1 mm), whether placed or not: easting, northing and zone from a single conversion.
    GeoCoords geoCoords(const GridFrame& frame) const;
    // UTM/UPS metres in the position's own standard zone (0 when unplaced).
    double getEasting(const GridFrame& frame) const;
    double getNorthing(const GridFrame& frame) const;
    double getLatitude(const GridFrame& frame) const;
    double getLongitude(const GridFrame& frame) const;
    // The exports' form: no 1 mm shortcut, and an unplaced electrode mirrored through the origin.
    void getLatLong(const GridFrame& frame, double& latitude, double& longitude) const;
    // getLatLong() and getCoordinateText() in UTF-8 at the end of `text`, from one geodesic.
    void getLatLongAndCoordinateText(const GridFrame& frame, CoordinateFormat form, bool precise, double& latitude,
                                     double& longitude, std::string& text) const;

    // Defined with the grid's geographic conversions: x and y become the position's local metres
    // on `grid` (on it moved to `origin`) over the spacings, plus 1; no clamp, the placed state
    // kept. Throws GeographicErr for a latitude outside [-90, 90].
    void setPositionFromLatLong(const KelverGrid& grid, double latitude, double longitude, double spacingX,
                                double spacingY);
    void setPositionFromLatLong(const KelverGrid& grid, const GeoCoords& origin, double latitude, double longitude,
                                double spacingX, double spacingY);

    std::int32_t getReserved() const { return reserved; }

    friend std::ostream& operator<<(std::ostream& out, const Electrode& electrode);
    friend bool sameElectrodeImage(const Electrode& a, const Electrode& b);
    friend std::istream& readElectrode(std::istream& in, Electrode& electrode, std::int32_t format);
    friend void readElectrodeRecord(const unsigned char* record, std::int32_t format, Electrode& electrode);

private:
    // Position from the stored values without the infinity rule; false (and the origin's own
    // values) within 1 mm of the origin.
    bool geoPosition(const GridFrame& frame, double& latitude, double& longitude) const;

    // The flag last: 24 bytes, not 32, for each of a survey's electrodes.
    double x = 0.0;
    double y = 0.0;
    std::int32_t reserved = 0;
    bool placed = false;
};

// Electrode record: placed byte, float64 x, float64 y, int32 reserved (21 bytes); in the oldest
// survey format x and y are int32 (13 bytes).
std::ostream& operator<<(std::ostream& out, const Electrode& electrode);
// True when both write the same record: every written field alike, the positions bit for bit.
bool sameElectrodeImage(const Electrode& a, const Electrode& b);
// The record as the survey format `format` lays it out (a format word of SurveyFileVersion.h).
std::istream& readElectrode(std::istream& in, Electrode& electrode, std::int32_t format);
std::istream& operator>>(std::istream& in, Electrode& electrode);
// The bytes of one record in `format`, and the record from that many bytes in memory, read into
// `electrode` where it stands (a reader of many records fills each in its place).
inline std::size_t electrodeRecordSize(std::int32_t format)
{
    return format == surveyFormatIntegerPositions ? 13 : 21;
}
void readElectrodeRecord(const unsigned char* record, std::int32_t format, Electrode& electrode);
