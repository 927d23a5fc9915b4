#pragma once

#include "model/KelverGrid.h"

// The graph's benchmark survey: 200 receivers and 200 current dipoles on 201 x 201 nodes, 5 m
// apart, every pair sharing a survey number: 80,000 report points.
namespace graphsurvey {

inline constexpr int receivers = 200;
inline constexpr int dipoles = 200;
inline constexpr int reportPoints = 2 * receivers * dipoles;

inline const KelverGrid& survey()
{
    static const KelverGrid grid = [] {
        KelverGrid g;
        g.createGrid(202, 202, 5.0, 5.0, makeGeoCoords(45.5, -73.25), 30.0);
        for (int i = 0; i < receivers; ++i)
            g.addKelver(2 + (i % 50) * 4, 2 + (i / 50) * 3, {1, 2});
        for (int j = 0; j < dipoles; ++j) {
            const int x = 1 + j % 200;
            const int y = 20 + (j / 200) * 2;
            g.addDipole(x, y, x + 0.5 * (j % 3), y + 1, {2, 3}, false);
        }
        return g;
    }();
    return grid;
}

} // namespace graphsurvey
