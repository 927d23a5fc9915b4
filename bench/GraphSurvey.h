#pragma once

#include "BenchSurveys.h"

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

} // namespace graphsurvey
