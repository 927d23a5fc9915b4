#pragma once

#include "model/CurrentDipole.h"
#include "model/Kelver.h"
#include "model/NumberSets.h"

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
// point: a point is found by a binary search over the dipoles. A list is the listed receivers'
// positions, the positions of the receivers it leaves out, or a bit per placed receiver with the
// bits before each word, whichever is smallest, so that no list costs more than 12 bytes per 64
// placed receivers and a list of nearly every receiver almost nothing. It holds record indices
// into the holder lists it was built from, not the holders.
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
    // From the distinct sets of the receiver and dipole lists, which keep their records.
    MeasureIndex(const NumberSets& receivers, const NumberSets& dipoles);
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
    enum class Kind : std::uint8_t { Listed, LeftOut, Bits };
    // Listed and LeftOut: `length` positions from `begin` in `positions`; Bits: the receivers'
    // word count from `begin` in `bits` and `ranks`.
    struct List {
        std::size_t begin;
        std::uint32_t length;
        Kind kind;
    };

    // The placed position of the `listed`-th receiver of `list`.
    std::uint32_t receiverOf(const List& list, std::uint32_t listed) const;

    std::vector<Dipole> placedDipoles;
    std::vector<List> lists;
    // Record index of each placed receiver.
    std::vector<std::uint32_t> placedReceivers;
    std::vector<std::uint32_t> positions;
    std::vector<std::uint64_t> bits;
    // Per word of `bits`, the set bits of its list before it.
    std::vector<std::uint32_t> ranks;
    std::size_t words = 0;
    long long points = 0;
};
