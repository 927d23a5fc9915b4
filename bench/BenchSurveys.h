#pragma once

#include "model/KelverGrid.h"

// The large survey of the benchmarks: 201 x 201 nodes, 5 m apart, 200 receivers in rows 2 to 11
// and 1000 current dipoles in rows 20 to 29, every pair sharing a survey number (400,000 measure
// points).
namespace benchsurvey {

inline constexpr int receivers = 200;
inline constexpr int dipoles = 1000;

// The survey above with another number of dipoles (the graph's benchmarks take 200).
inline KelverGrid build(int dipoleCount)
{
    KelverGrid g;
    g.createGrid({makeGeoCoords(45.5, -73.25), 30.0, 5.0, 5.0, 201, 201});
    for (int i = 0; i < receivers; ++i)
        g.addKelver(2 + (i % 50) * 4, 2 + (i / 50) * 3, {1, 2});
    for (int j = 0; j < dipoleCount; ++j) {
        const int x = 1 + j % 200;
        const int y = 20 + (j / 200) * 2;
        g.addDipole(x, y, x + 0.5 * (j % 3), y + 1, {2, 3}, false);
    }
    return g;
}

inline const KelverGrid& large()
{
    static const KelverGrid grid = build(dipoles);
    return grid;
}

// 2000 receivers and 2000 dipoles on one shared survey number: 8 million measure points.
inline const KelverGrid& eightMillion()
{
    static const KelverGrid grid = [] {
        KelverGrid g;
        g.createGrid({makeGeoCoords(45.5, -73.25), 30.0, 5.0, 5.0, 401, 80});
        for (int i = 0; i < 2000; ++i)
            g.addKelver(1 + (i % 200) * 2, 2 + (i / 200) * 3, {1});
        for (int j = 0; j < 2000; ++j)
            g.addDipole(1 + (j % 200) * 2, 40 + (j / 200) * 2, 2 + (j % 200) * 2, 41 + (j / 200) * 2, {1}, false);
        return g;
    }();
    return grid;
}

inline // 2500 receivers and 5000 dipoles on one shared survey number of a 400 x 400 grid: 25 million.
const KelverGrid& twentyFiveMillion()
{
    static const KelverGrid grid = [] {
        KelverGrid g;
        g.createGrid({makeGeoCoords(45.5, 6.25), 0.0, 2.0, 2.0, 400, 400});
        for (int i = 0; i < 2500; ++i)
            g.addKelver(2 + (i % 99) * 4, 2 + (i / 99) * 3, {1});
        for (int j = 0; j < 5000; ++j)
            g.addDipole(1 + (j % 199) * 2, 100 + (j / 199) * 2, 2 + (j % 199) * 2, 100 + (j / 199) * 2, {1}, false);
        return g;
    }();
    return grid;
}

} // namespace benchsurvey
