// Converting electrode positions to latitude/longitude against the bare geodesic it is built on.
#include "model/Electrode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Times one million position-to-coordinate conversions per iteration, twice through Electrode and
// once by calling GeographicLib directly, so the wrapper's cost shows as the difference. Each
// benchmark builds the same electrodes before its timed loop and sums the results.
constexpr int count = 1000000;

std::vector<Electrode> positions()
{
    std::vector<Electrode> out;
    out.reserve(count);
    // Numbers count from 1, x fastest: i = 999 gives (1000, 1), i = 1000 gives (1, 2).
    for (int i = 0; i < count; ++i)
        out.emplace_back(1 + i % 1000, 1 + i / 1000);
    return out;
}

void ElectrodeLatLong(benchmark::State& state)
{
    const auto electrodes = positions();
    const GridFrame frame{makeGeoCoords(45.5, -73.25), 30, 5, 5, 1000, 1000};
    for (auto _ : state) {
        double sum = 0;
        for (const Electrode& e : electrodes) {
            double lat = 0, lon = 0;
            e.getLatLong(frame, lat, lon);
            sum += lat + lon;
        }
        // Without a use of the sum, the compiler could drop the conversions.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void ElectrodeLatitudeLongitude(benchmark::State& state)
{
    const auto electrodes = positions();
    const GridFrame frame{makeGeoCoords(45.5, -73.25), 30, 5, 5, 1000, 1000};
    for (auto _ : state) {
        double sum = 0;
        for (const Electrode& e : electrodes)
            sum += e.getLatitude(frame);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BareGeodesicDirect(benchmark::State& state)
{
    const auto electrodes = positions();
    const GeographicLib::Geodesic& g = wgs84Geodesic();
    for (auto _ : state) {
        double sum = 0;
        for (const Electrode& e : electrodes) {
            // Origin, angle and spacing repeat the literals of the frame in the other benchmarks;
            // change them together.
            const double dx = (e.getX() - 1) * 5, dy = (e.getY() - 1) * 5;
            double lat = 0, lon = 0;
            // The factor turns radians into degrees. Electrode (2, 1) has dx = 5, dy = 0, so
            // azimuth 210 - 90 = 120 and distance 5.
            g.Direct(45.5, -73.25, 30 + 180 - std::atan2(dx, dy) * 57.29577951308232, std::sqrt(dx * dx + dy * dy), lat,
                     lon);
            sum += lat + lon;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK(ElectrodeLatLong)->Unit(benchmark::kMillisecond);
BENCHMARK(ElectrodeLatitudeLongitude)->Unit(benchmark::kMillisecond);
BENCHMARK(BareGeodesicDirect)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
