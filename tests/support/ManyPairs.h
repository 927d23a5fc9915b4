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
