#pragma once

#include "BenchSurveys.h"

#include <algorithm>
#include <map>
#include <set>

// The graph's benchmark surveys: the benchmarks' large survey with 200 current dipoles, every
// pair sharing a survey number (80,000 report points), and one of 8 million.
namespace graphsurvey {

inline constexpr int receivers = benchsurvey::receivers;
inline constexpr int dipoles = 200;
inline constexpr int reportPoints = 2 * receivers * dipoles;

inline const KelverGrid& survey()
{
    static const KelverGrid grid = benchsurvey::build(dipoles);
    return grid;
}

// The same survey with as many dipoles as make about `points` report points (two per pair).
inline const KelverGrid& withReportPoints(int points)
{
    static std::map<int, KelverGrid> grids;
    auto at = grids.find(points);
    if (at == grids.end())
        at = grids.emplace(points, benchsurvey::build(std::max(1, points / (2 * receivers)))).first;
    return at->second;
}

// 2000 receivers and 2000 dipoles on one survey number, on 1000 x 400 nodes 2 m apart: 8 million
// report points, far more than the graph plots.
inline constexpr int manyHolders = 2000;
inline const KelverGrid& eightMillion()
{
    static const KelverGrid grid = [] {
        KelverGrid g;
        g.createGrid({makeGeoCoords(45.5, 6.25), 0.0, 2.0, 2.0, 1000, 400});
        for (int i = 0; i < manyHolders; ++i)
            g.addKelver(2 + (i % 240) * 4, 2 + (i / 240) * 3, {1});
        for (int j = 0; j < manyHolders; ++j) {
            const int x = 1 + j % 990;
            const int y = 200 + (j / 990) * 2;
            g.addDipole(x, y, x + 1, y, {1}, false);
        }
        return g;
    }();
    return grid;
}

// The same 2000 receivers and 2000 dipoles with 500 survey numbers of their own each: 2 million
// distinct survey numbers and no measure point.
inline constexpr int ownNumbers = 500;
inline const KelverGrid& manyNumbers()
{
    static const KelverGrid grid = [] {
        KelverGrid g;
        g.createGrid({makeGeoCoords(45.5, 6.25), 0.0, 2.0, 2.0, 1000, 400});
        auto numbers = [](int first) {
            std::set<int> own;
            for (int k = 0; k < ownNumbers; ++k)
                own.insert(first + k);
            return own;
        };
        for (int i = 0; i < manyHolders; ++i)
            g.addKelver(2 + (i % 240) * 4, 2 + (i / 240) * 3, numbers(i * ownNumbers));
        for (int j = 0; j < manyHolders; ++j) {
            const int x = 1 + j % 990;
            const int y = 200 + (j / 990) * 2;
            g.addDipole(x, y, x + 1, y, numbers((manyHolders + j) * ownNumbers), false);
        }
        return g;
    }();
    return grid;
}

// The same holders with one survey number of its own each: what the graph tab costs with a short
// survey-number list, beside the long one.
inline const KelverGrid& fewNumbers()
{
    static const KelverGrid grid = [] {
        KelverGrid g;
        g.createGrid({makeGeoCoords(45.5, 6.25), 0.0, 2.0, 2.0, 1000, 400});
        for (int i = 0; i < manyHolders; ++i)
            g.addKelver(2 + (i % 240) * 4, 2 + (i / 240) * 3, {i * ownNumbers});
        for (int j = 0; j < manyHolders; ++j) {
            const int x = 1 + j % 990;
            const int y = 200 + (j / 990) * 2;
            g.addDipole(x, y, x + 1, y, {(manyHolders + j) * ownNumbers}, false);
        }
        return g;
    }();
    return grid;
}

} // namespace graphsurvey
