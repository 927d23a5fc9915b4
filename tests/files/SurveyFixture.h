#pragma once

// Survey files built byte by byte from the layout tables, independent of the writer under test.

#include "model/BytesHelpers.h"
#include "model/GeoCoords.h"
#include "model/SurveyFileVersion.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixture {

inline std::string coordinateImage(const GeoCoords& c)
{
    std::string s;
    s += bytes::f64(c.Latitude());
    s += bytes::f64(c.Longitude());
    s += bytes::f64(c.Easting());
    s += bytes::f64(c.Northing());
    s += bytes::f64(c.Convergence());
    s += bytes::f64(c.Scale());
    s += bytes::u8(c.Northp() ? 1 : 0);
    s += std::string(3, '\0');
    s += bytes::i32(c.Zone());
    s += bytes::f64(c.AltEasting());
    s += bytes::f64(c.AltNorthing());
    s += bytes::f64(c.AltConvergence());
    s += bytes::f64(c.AltScale());
    s += bytes::i32(c.AltZone());
    s += std::string(4, '\0');
    return s;
}

inline std::string electrode(std::int32_t format, double x, double y)
{
    std::string s = bytes::u8(1);
    if (format == surveyFormatIntegerPositions) {
        s += bytes::i32(static_cast<std::int32_t>(x));
        s += bytes::i32(static_cast<std::int32_t>(y));
    } else {
        s += bytes::f64(x);
        s += bytes::f64(y);
    }
    return s + bytes::i32(0);
}

struct Holder {
    std::int32_t id;
    std::vector<std::pair<double, double>> positions;
    std::vector<std::int32_t> numbers;
};

inline std::string holder(std::int32_t format, const Holder& h)
{
    std::string s = bytes::i32(h.id) + bytes::i32(static_cast<std::int32_t>(h.positions.size()));
    for (const auto& [x, y] : h.positions)
        s += electrode(format, x, y);
    if (format == surveyFormatCurrent) {
        s += bytes::i32(static_cast<std::int32_t>(h.numbers.size()));
        for (std::int32_t n : h.numbers)
            s += bytes::i32(n);
    }
    return s;
}

// Three by two nodes (4 x 3 cells with the headers): receiver 1 with P1 (1, 1), P2 (1, 2),
// P3 (2, 2) and survey numbers {2, 5}; dipole 1 with CA (3, 1), CB (3, 2) and {1}. The node
// (3, 2) also holds a second CB entry of the same dipole, to carry a cell of two entries.
inline const Holder kelver{1, {{1, 1}, {1, 2}, {2, 2}}, {2, 5}};
inline const Holder dipole{1, {{3, 1}, {3, 2}}, {1}};

inline std::string modelStream(std::int32_t format, bool withNumbers = true, const Holder& receiver = kelver)
{
    Holder k = receiver;
    Holder d = dipole;
    if (!withNumbers) {
        k.numbers.clear();
        d.numbers.clear();
    }
    std::string s;
    s += bytes::u8(1);        // next potential type P1
    s += bytes::i32(1);       // current receiver id
    s += bytes::i32(2);       // next receiver id
    s += bytes::i32(0);       // current receiver index
    s += bytes::i32(1);       // free receiver index
    s += bytes::i32(1);       // receiver count
    s += bytes::u8(4);        // next current type CA
    s += bytes::i32(1);       // current dipole id
    s += bytes::i32(2);       // next dipole id
    s += bytes::i32(0);       // current dipole index
    s += bytes::i32(1);       // free dipole index
    s += bytes::i32(1);       // dipole count
    s += bytes::i32(4);       // columns
    s += bytes::i32(3);       // rows
    s += bytes::f64(5.0);     // spacing X
    s += bytes::f64(10.0);    // spacing Y
    s += bytes::i32(2) + bytes::f64(45.5) + bytes::f64(6.25);
    s += bytes::f64(30.0);    // azimuth
    s += bytes::i32(1);       // highest receiver id
    s += bytes::i32(1) + bytes::i32(1) + bytes::i32(0);
    s += bytes::i32(1) + holder(format, k);
    s += bytes::i32(1) + bytes::i32(1) + bytes::i32(0);
    s += bytes::i32(1);       // highest dipole id
    s += bytes::i32(1) + holder(format, d);
    s += bytes::i32(12);
    for (int cell = 0; cell < 12; ++cell) {
        auto entry = [](std::int32_t id, std::uint8_t type) { return bytes::i32(id) + bytes::u8(type); };
        switch (cell) {
        case 5: s += bytes::i32(1) + entry(1, 1); break;  // (1, 1) P1
        case 9: s += bytes::i32(1) + entry(1, 2); break;  // (1, 2) P2
        case 10: s += bytes::i32(1) + entry(1, 3); break; // (2, 2) P3
        case 7: s += bytes::i32(1) + entry(1, 4); break;  // (3, 1) CA
        case 11: s += bytes::i32(2) + entry(1, 5) + entry(1, 5); break;
        default: s += bytes::i32(1) + entry(0, 1); break;
        }
    }
    return s;
}

inline std::string gridName(const std::string& name)
{
    std::string field = name;
    field.resize(512, '\0');
    return field;
}

// The dialog block of the fixture: 30 degrees, 3 x 2 nodes of 5 m x 10 m at 45.5, 6.25; the
// parameters record 40 x 20 nodes of 50 m at 45, 3, named "Site A".
inline std::string header(std::int32_t format, const std::string& name = "Site A")
{
    std::string s;
    s += bytes::i32(1);
    s += bytes::i32(format);
    s += bytes::i32(0) + bytes::i32(0);
    s += bytes::f64(1.5); // zoom factor
    s += bytes::i32(4);   // zoom step
    s += bytes::f64(30.0);
    s += bytes::i32(3) + bytes::i32(2);
    s += bytes::f64(5.0) + bytes::f64(10.0);
    s += coordinateImage(makeGeoCoords(45.5, 6.25));
    s += bytes::i32(40) + bytes::i32(20);
    s += bytes::f64(50.0) + bytes::f64(50.0);
    s += coordinateImage(makeGeoCoords(45.0, 3.0));
    s += gridName(name);
    return s;
}

// Target box 12.6, 3.25 (origin), depth 7, width 20, height 15.5, top 1, shown; then the form byte.
inline std::string tail(std::uint8_t form = 3)
{
    return bytes::f64(12.6) + bytes::f64(3.25) + bytes::f64(7.0) + bytes::f64(20.0) + bytes::f64(15.5) +
           bytes::f64(1.0) + bytes::i32(1) + bytes::u8(form);
}

inline std::string file(std::int32_t format)
{
    return header(format) + modelStream(format) + tail();
}

// The same with another receiver 1.
inline std::string file(std::int32_t format, const Holder& receiver)
{
    return header(format) + modelStream(format, true, receiver) + tail();
}

} // namespace fixture
