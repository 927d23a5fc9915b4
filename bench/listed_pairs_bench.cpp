// The count of listed measure points (the open's and every edit's check), the sheets' index and
// the measure-point sheet's rows with the widths of its survey-number column on surveys whose
// receivers and dipoles carry many survey numbers, each beside its anchor: one pass over every
// survey number of every holder, the least any method reads. Arguments as Google Benchmark's.
#include "model/MeasureIndex.h"
#include "model/MeasureWalk.h"
#include "sheets/SummaryRows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>

namespace {

struct Shape {
    int holders;
    int numbers;
    // Numbers drawn from a pool of twice as many (distinct sets sharing most of them), else each
    // holder's own.
    bool pool;
};

const Shape shapes[] = {{9000, 20, false}, {2000, 500, false}, {2000, 500, true}, {9000, 20, true}};

std::set<int> numbersOf(int holder, const Shape& shape, std::mt19937& random)
{
    std::set<int> numbers;
    if (!shape.pool) {
        for (int n = 0; n < shape.numbers; ++n)
            numbers.insert(holder * shape.numbers + n + 1);
        return numbers;
    }
    while (static_cast<int>(numbers.size()) < shape.numbers)
        numbers.insert(static_cast<int>(random() % (2 * static_cast<unsigned>(shape.numbers))) + 1);
    return numbers;
}

// As many receivers as dipoles, laid out as the window walk's survey.
const KelverGrid& survey(int index)
{
    static std::map<int, KelverGrid> made;
    auto it = made.find(index);
    if (it != made.end())
        return it->second;
    const Shape& shape = shapes[index];
    KelverGrid& g = made[index];
    g.createGrid({makeGeoCoords(45.5, 6.25), 0.0, 2.0, 2.0, 2000, 400});
    std::mt19937 random(11);
    const KelverGrid::PlacementBatch batch(g);
    for (int i = 0; i < shape.holders; ++i) {
        const std::set<int> numbers = numbersOf(i, shape, random);
        const double x = 2 + (i % 490) * 4;
        const double y = 2 + (i / 490) * 3;
        g.placePotentialElectrodeFor(i + 1, ElectrodeType::P1, x, y - 1, numbers);
        g.placePotentialElectrodeFor(i + 1, ElectrodeType::P2, x, y, numbers);
        g.placePotentialElectrodeFor(i + 1, ElectrodeType::P3, x + 1, y, numbers);
    }
    for (int j = 0; j < shape.holders; ++j) {
        const std::set<int> numbers = numbersOf(shape.holders + j, shape, random);
        const double x = 1 + (j % 990) * 2;
        const double y = 200 + (j / 990) * 2;
        g.placeCurrentElectrodeFor(x, y, ElectrodeType::CA, j + 1, numbers, false);
        g.placeCurrentElectrodeFor(x + 1, y, ElectrodeType::CB, j + 1, numbers, false);
    }
    return g;
}

long long everyNumber(const KelverGrid& g)
{
    long long sum = 0;
    for (const Kelver& k : g.getKelvers()) {
        for (int n : k.surveyNumbersRef())
            sum += n;
    }
    for (const CurrentDipole& d : g.getDipoles()) {
        for (int n : d.surveyNumbersRef())
            sum += n;
    }
    return sum;
}

double secondsOf(auto&& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times `fn` on the survey of state.range(0) and its anchor, and prints both and their ratio.
template <class Fn>
void timed(benchmark::State& state, Fn fn)
{
    const KelverGrid& g = survey(static_cast<int>(state.range(0)));
    const Shape& shape = shapes[state.range(0)];
    double anchor = 1e300;
    for (int i = 0; i < 3; ++i)
        anchor = std::min(anchor, secondsOf([&] { benchmark::DoNotOptimize(everyNumber(g)); }));
    double total = 0;
    long long runs = 0;
    for (auto _ : state) {
        total += secondsOf([&] { fn(g); });
        ++runs;
    }
    state.SetLabel(std::to_string(shape.holders) + " x " + std::to_string(shape.holders) + ", " +
                   std::to_string(shape.numbers) + (shape.pool ? " from a pool" : " of their own"));
    state.counters["anchor_ms"] = anchor * 1e3;
    state.counters["ratio"] = runs > 0 ? total / static_cast<double>(runs) / anchor : 0.0;
}

void OpenAndEditCheck(benchmark::State& state)
{
    timed(state, [](const KelverGrid& g) { benchmark::DoNotOptimize(measurePointsProblem(g)); });
}

void CountWithoutLimit(benchmark::State& state)
{
    timed(state, [](const KelverGrid& g) {
        benchmark::DoNotOptimize(countListedMeasurePoints(g, std::numeric_limits<long long>::max()));
    });
}

void SheetIndex(benchmark::State& state)
{
    timed(state, [](const KelverGrid& g) { benchmark::DoNotOptimize(MeasureIndex(g).size()); });
}

// What the measure-point sheet makes before its first paint: the survey taken with its index, and
// the widest texts of the survey-number column, which look at the shared numbers of the sets.
void SheetRowsAndWidths(benchmark::State& state)
{
    timed(state, [](const KelverGrid& g) {
        const auto rows = measurePointRows(std::make_shared<const SheetSurvey>(g, CoordinateFormat::LatLongDecimal));
        benchmark::DoNotOptimize(rows->widestTexts(8));
    });
}

} // namespace

BENCHMARK(OpenAndEditCheck)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(CountWithoutLimit)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(SheetIndex)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(SheetRowsAndWidths)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

BENCHMARK_MAIN();
