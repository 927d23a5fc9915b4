// Building every measure point of a large survey: 200 receivers x 1000 current dipoles x 2
// channels = 400,000 points, as the graph, the sheets and the exports do on each refresh.
#include "BenchSurveys.h"
#include "model/MeasureWalk.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using benchsurvey::dipoles;
using benchsurvey::receivers;
constexpr int pointsPerPass = receivers * dipoles * 2;

const KelverGrid& survey()
{
    return benchsurvey::large();
}

bool checkSurvey(benchmark::State& state)
{
    const KelverGrid& g = survey();
    if (g.getKelverCount() != receivers || g.getDipoleCount() != dipoles) {
        state.SkipWithError("the survey was not built");
        return false;
    }
    return true;
}

double readValues(const MeasurePoint& p)
{
    return p.getX() + p.getY() + p.getZ() + p.getK();
}

// Build, read x, y, z and K, drop, in the program's one walk: how the sheets and exports do it.
void BuildAndReadShared(benchmark::State& state)
{
    if (!checkSurvey(state))
        return;
    const KelverGrid& g = survey();
    for (auto _ : state) {
        double sum = 0;
        forEachMeasurePoint(g, [&](const MeasurePoint& p, int) { sum += readValues(p); });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * pointsPerPass);
}

// The graph keeps every point until its next rebuild (it passes channels 0 and 2).
void BuildIntoVectorShared(benchmark::State& state)
{
    if (!checkSurvey(state))
        return;
    const KelverGrid& g = survey();
    for (auto _ : state) {
        std::vector<MeasurePoint> points;
        points.reserve(pointsPerPass);
        forEachMeasurePair(g, [&](const std::shared_ptr<const CurrentDipole>& d,
                                  const std::shared_ptr<const Kelver>& k) {
            for (int channel : {0, 2})
                points.emplace_back(channel, k, d, &g);
        });
        double sum = 0;
        for (const MeasurePoint& p : points)
            sum += readValues(p);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * pointsPerPass);
}

// As the walk above, with every label composed and read.
void BuildAndReadWithLabels(benchmark::State& state)
{
    if (!checkSurvey(state))
        return;
    const KelverGrid& g = survey();
    for (auto _ : state) {
        double sum = 0;
        qsizetype length = 0;
        forEachMeasurePoint(g, [&](const MeasurePoint& p, int) {
            sum += readValues(p);
            length += p.getLabel().size();
        });
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * pointsPerPass);
}

// For comparison: a copy of the receiver and the dipole made for every point.
void BuildAndReadOwnCopies(benchmark::State& state)
{
    if (!checkSurvey(state))
        return;
    const KelverGrid& g = survey();
    for (auto _ : state) {
        double sum = 0;
        for (const Kelver& k : g.getKelvers()) {
            for (const CurrentDipole& d : g.getDipoles()) {
                for (int channel : {1, 2}) {
                    const MeasurePoint p(channel, k, d, &g);
                    sum += readValues(p);
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * pointsPerPass);
}

} // namespace

BENCHMARK(BuildAndReadShared)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildIntoVectorShared)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildAndReadWithLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildAndReadOwnCopies)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
