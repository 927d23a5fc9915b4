#pragma once

#include "model/KelverGrid.h"
#include "model/MeasurePoint.h"

#include <memory>
#include <vector>

// The one order in which measure points are visited everywhere: placed current dipoles in record
// order, within each the placed receivers in record order (then, per pair, channel 1 and 2).
// Emptied records are passed over. Each holder is copied once and shared by its points.
template <class Fn>
void forEachMeasurePair(const KelverGrid& grid, Fn&& fn)
{
    std::vector<std::shared_ptr<const Kelver>> receivers;
    receivers.reserve(grid.getKelvers().size());
    for (const Kelver& k : grid.getKelvers()) {
        if (!k.isUnplaced())
            receivers.push_back(MeasurePoint::sharedCopy(k));
    }
    for (const CurrentDipole& d : grid.getDipoles()) {
        if (d.isUnplaced())
            continue;
        const auto dipole = MeasurePoint::sharedCopy(d);
        for (const auto& receiver : receivers)
            fn(dipole, receiver);
    }
}

// Every measure point in that order: fn(point, channel) with channel 1 (P1-P2) then 2 (P3-P2).
template <class Fn>
void forEachMeasurePoint(const KelverGrid& grid, Fn&& fn)
{
    forEachMeasurePair(grid, [&](const std::shared_ptr<const CurrentDipole>& dipole,
                                 const std::shared_ptr<const Kelver>& receiver) {
        for (int channel = 1; channel <= 2; ++channel)
            fn(MeasurePoint(channel, receiver, dipole, &grid), channel);
    });
}
