#pragma once

#include "model/Anomaly.h"
#include "model/Cube.h"
#include "model/MeasurePoint.h"

#include <cstdint>
#include <vector>

// The pairs of a survey whose report points lie inside the target box, found per current dipole
// among the receiver channels that could report into it, not pair by pair. A report point lies
// halfway between the dipole's centre and the channel's, so for each dipole the channels that can
// report inside lie in a rectangle twice the box's size; the channels are kept in cells of that
// size, and only the few cells around it are looked at. Each candidate then takes the same test
// as a measure point would, depth included.
class TargetPairs {
public:
    // A receiver's electrodes in metres: its two channels, P1 and P3, each against the common P2.
    struct Receiver {
        Vec3 channel[2];
        Vec3 common;
    };

    TargetPairs(const Anomaly& box, const GridExtent& extent, std::vector<Receiver> receivers);

    // The pairs of current electrodes a, b with the receivers in `listed` (indices, ascending)
    // whose report points lie inside, each as 2 x its place in `listed` + its channel (0 for P1,
    // 1 for P3), ascending: the walk's order.
    const std::vector<std::int64_t>& inside(const Vec3& a, const Vec3& b, const std::vector<std::int32_t>& listed);

private:
    struct Channel {
        std::int64_t cellX = 0;
        std::int64_t cellY = 0;
        std::int32_t receiver = 0;
        std::int32_t channel = 0;
    };
    std::int64_t cellOf(double at, double size) const;

    Anomaly box;
    GridExtent extent;
    std::vector<Receiver> receivers;
    // The cells' sides, and every channel by its cell, row by row.
    double cellWidth = 1.0;
    double cellHeight = 1.0;
    std::vector<Channel> channels;
    std::vector<std::int64_t> found;
};
