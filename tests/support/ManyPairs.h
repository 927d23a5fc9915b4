#pragma once

#include "model/KelverGrid.h"

#include <set>

// A survey of `receivers` receivers and `dipoles` dipoles on a 1000 x 400 node grid, every receiver
// carrying `receiverNumbers` and every dipole `dipoleNumbers`: enough pairs to pass the measure-point
// limit with a small file.
inline KelverGrid surveyOfManyPairs(int receivers, int dipoles, const std::set<int>& receiverNumbers = {1},
                                    const std::set<int>& dipoleNumbers = {1})
{
    KelverGrid grid;
    grid.createGrid({makeGeoCoords(45.5, 6.25), 0.0, 2.0, 2.0, 1000, 400});
    for (int i = 0; i < receivers; ++i)
        grid.addKelver(2 + (i % 240) * 4, 2 + (i / 240) * 3, receiverNumbers);
    for (int j = 0; j < dipoles; ++j) {
        const int x = 1 + j % 990;
        const int y = 200 + (j / 990) * 2;
        grid.addDipole(x, y, x + 1, y, dipoleNumbers, false);
    }
    return grid;
}

inline constexpr int distinctSetHolders = 40'000;

// 40,000 receivers and 40,000 dipoles, each with a set of its own: 24 even numbers shared by all
// receivers, 24 odd ones shared by all dipoles, and one number of the holder alone. Every 1000th
// dipole also carries 0, which every receiver carries: 40 x 40,000 listed pairs.
inline KelverGrid surveyOfDistinctSets()
{
    constexpr int holders = distinctSetHolders;
    KelverGrid grid;
    grid.createGrid({makeGeoCoords(45.5, 6.25), 0.0, 2.0, 2.0, 2000, 520});
    std::set<int> even;
    std::set<int> odd;
    for (int t = 0; t < 24; ++t) {
        even.insert(2 * t);
        odd.insert(2 * t + 1);
    }
    // Placed by id in one batch: holder by holder the placements themselves are quadratic.
    const KelverGrid::PlacementBatch batch(grid);
    for (int i = 0; i < holders; ++i) {
        std::set<int> numbers = even;
        numbers.insert(1'000'000 + i);
        const double x = 2 + (i % 490) * 4;
        const double y = 2 + (i / 490) * 3;
        grid.placePotentialElectrodeFor(i + 1, ElectrodeType::P1, x, y - 1, numbers);
        grid.placePotentialElectrodeFor(i + 1, ElectrodeType::P2, x, y, numbers);
        grid.placePotentialElectrodeFor(i + 1, ElectrodeType::P3, x + 1, y, numbers);
    }
    for (int j = 0; j < holders; ++j) {
        std::set<int> numbers = odd;
        numbers.insert(2'000'000 + j);
        if (j % 1000 == 0)
            numbers.insert(0);
        const double x = 1 + (j % 990) * 2;
        const double y = 250 + (j / 990) * 2;
        grid.placeCurrentElectrodeFor(x, y, ElectrodeType::CA, j + 1, numbers, false);
        grid.placeCurrentElectrodeFor(x + 1, y, ElectrodeType::CB, j + 1, numbers, false);
    }
    return grid;
}
