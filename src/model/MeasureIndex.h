#pragma once

#include "model/CurrentDipole.h"
#include "model/Kelver.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class KelverGrid;

// The listed measure points of a survey in the order forEachMeasurePair walks them (placed
// dipoles in record order, within each the listed receivers in record order, channel 1 then 2),
// found by their position in that order without a record per point.
//
// Dipoles with the same survey numbers list the same receivers, so the index keeps one receiver
// list per distinct set of dipole survey numbers and, per placed dipole, its list and its first
// point: a point is found by a binary search over the dipoles. It holds record indices into the
// holder lists it was built from, not the holders.
class MeasureIndex {
public:
    // One measure point: record indices into the receiver and dipole lists, and the channel.
    struct Point {
        std::size_t dipole = 0;
        std::size_t receiver = 0;
        int channel = 1;
    };

    MeasureIndex() = default;
    MeasureIndex(const std::vector<Kelver>& receivers, const std::vector<CurrentDipole>& dipoles);
    explicit MeasureIndex(const KelverGrid& grid);

    // Listed measure points: two per listed pair.
    long long size() const { return points; }
    // The point at `position` (0 to size() - 1).
    Point at(long long position) const;

    // Bytes the index holds beyond the object itself.
    std::size_t heapBytes() const;

private:
    struct Dipole {
        long long firstPoint;
        std::uint32_t record;
        std::uint32_t list;
    };

    std::vector<Dipole> placedDipoles;
    // The receivers each distinct dipole survey-number set lists, by record index.
    std::vector<std::vector<std::uint32_t>> receiverLists;
    long long points = 0;
};
