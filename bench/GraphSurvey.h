#pragma once

#include "BenchSurveys.h"

#include <algorithm>
#include <map>

// The graph's benchmark survey: the benchmarks' large survey with 200 current dipoles, every pair
// sharing a survey number: 80,000 report points.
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

} // namespace graphsurvey
