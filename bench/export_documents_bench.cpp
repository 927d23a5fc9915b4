// Building the export documents of a large survey in memory: 100 receivers x 500 current
// dipoles (100,000 measure points) on 200 x 200 nodes, the KML flat and elevated (which builds
// every measure point twice), the GPX and the position files.
#include "files/GpxWriter.h"
#include "files/KmlWriter.h"
#include "files/PositionExports.h"
#include "model/Anomaly.h"
#include "model/KelverGrid.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int receivers = 100;
constexpr int dipoles = 500;

const KelverGrid& survey()
{
    static const KelverGrid grid = [] {
        KelverGrid g;
        g.createGrid({makeGeoCoords(45.5, -73.25), 30.0, 5.0, 5.0, 200, 200});
        for (int i = 0; i < receivers; ++i)
            g.addKelver(2 + (i % 50) * 4, 2 + (i / 50) * 3, {1});
        for (int j = 0; j < dipoles; ++j) {
            const int x = 1 + j % 190;
            const int y = 20 + (j / 190) * 2;
            g.addDipole(x, y, x + 5, y + 1, {1}, false);
        }
        return g;
    }();
    return grid;
}

bool checkSurvey(benchmark::State& state)
{
    if (survey().getKelverCount() != receivers || survey().getDipoleCount() != dipoles) {
        state.SkipWithError("the survey was not built");
        return false;
    }
    return true;
}

void BuildKml(benchmark::State& state)
{
    if (!checkSurvey(state))
        return;
    const Anomaly target(100, 100, 200, 200, 20, 5, 1);
    const KmlSurvey s{survey(), target, true, QStringLiteral("Bench"), QStringLiteral("https://icons.example")};
    const int elevation = static_cast<int>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string doc = buildKmlDocument(s, elevation);
        bytes = doc.size();
        benchmark::DoNotOptimize(doc.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["measure points"] = 2.0 * receivers * dipoles;
}
BENCHMARK(BuildKml)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BuildGpx(benchmark::State& state)
{
    if (!checkSurvey(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(buildGpxDocument(survey(), QStringLiteral("Bench"), 0).size());
}
BENCHMARK(BuildGpx)->Unit(benchmark::kMillisecond);

void BuildElectrodePositions(benchmark::State& state)
{
    if (!checkSurvey(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(electrodePositionsCsv(survey()).size());
}
BENCHMARK(BuildElectrodePositions)->Unit(benchmark::kMillisecond);

void BuildNetworkPositions(benchmark::State& state)
{
    if (!checkSurvey(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(networkPositionsCsv(survey()).size());
}
BENCHMARK(BuildNetworkPositions)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
