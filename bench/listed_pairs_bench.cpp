// The count of listed measure points (the open's and every edit's check), an edit of the open
// survey, the sheets' index and the measure-point sheet's rows with the widths of its
// survey-number column on surveys whose receivers and dipoles carry many survey numbers, each
// beside its anchor: one pass over every survey number of every holder, the least any method
// reads. Arguments as Google Benchmark's.
#include "model/MeasureIndex.h"
#include "model/MeasureWalk.h"
#include "session/SurveySession.h"
#include "sheets/SummaryRows.h"

#include "HeapCount.h"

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

// Each holder's numbers its own, drawn from a pool of twice as many (distinct sets sharing most
// of them), or one set that every receiver carries and another that every dipole carries.
enum class Drawn { Own, Pool, Shared };

struct Shape {
    int holders;
    int numbers;
    Drawn drawn;
};

// The last two at the format's limits: 10,000 x 10,000 holders (the most pairs) with 1000 numbers
// each (the most a holder carries), and a shared set of 1000 on each side of 7,000 x 7,000.
const Shape shapes[] = {{9000, 20, Drawn::Own},     {2000, 500, Drawn::Own},     {2000, 500, Drawn::Pool},
                        {9000, 20, Drawn::Pool},    {10000, 1000, Drawn::Own},   {7000, 1000, Drawn::Shared}};

std::set<int> numbersOf(int holder, const Shape& shape, std::mt19937& random)
{
    std::set<int> numbers;
    if (shape.drawn != Drawn::Pool) {
        // One set for every receiver, another for every dipole: nothing listed, every pair counted.
        const int first = shape.drawn == Drawn::Own ? holder * shape.numbers : holder < shape.holders ? 0 : shape.numbers;
        for (int n = 0; n < shape.numbers; ++n)
            numbers.insert(first + n + 1);
        return numbers;
    }
    while (static_cast<int>(numbers.size()) < shape.numbers)
        numbers.insert(static_cast<int>(random() % (2 * static_cast<unsigned>(shape.numbers))) + 1);
    return numbers;
}

// Heap bytes each survey holds per survey number of its holders.
std::map<int, double> bytesPerNumber;

// As many receivers as dipoles, laid out as the window walk's survey. One at a time is kept.
const KelverGrid& survey(int index)
{
    static std::map<int, KelverGrid> made;
    auto it = made.find(index);
    if (it != made.end())
        return it->second;
    made.clear();
    const std::size_t heapBefore = heapcount::liveBytes.load();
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
    bytesPerNumber[index] = static_cast<double>(heapcount::liveBytes.load() - heapBefore) /
                            (2.0 * shape.holders * shape.numbers);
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
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t live = heapcount::liveBytes.load();
        heapcount::peakBytes.store(live);
        total += secondsOf([&] { fn(g); });
        peak = std::max(peak, heapcount::peakBytes.load() - live);
        ++runs;
    }
    const char* drawn = shape.drawn == Drawn::Own ? " of their own" : shape.drawn == Drawn::Pool ? " from a pool" : " shared";
    state.SetLabel(std::to_string(shape.holders) + " x " + std::to_string(shape.holders) + ", " +
                   std::to_string(shape.numbers) + drawn);
    state.counters["anchor_ms"] = anchor * 1e3;
    state.counters["ratio"] = runs > 0 ? total / static_cast<double>(runs) / anchor : 0.0;
    // The heap the work added at its peak, and what the survey itself holds per number.
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["survey_B_per_number"] = bytesPerNumber[static_cast<int>(state.range(0))];
}

void OpenAndEditCheck(benchmark::State& state)
{
    timed(state, [](const KelverGrid& g) { benchmark::DoNotOptimize(measurePointsProblem(g)); });
}

// One edit of the open survey, as the user makes it: the first receiver's numbers changed, in
// turn to a set of its own and back. The anchor is the same pass over every number.
void EditOneHolder(benchmark::State& state)
{
    // One open survey for every repetition, and one edit before the first timed: what an edit
    // costs once the survey is open, not the first judgement after the open.
    static std::map<int, std::unique_ptr<SurveySession>> sessions;
    const bool fresh = sessions.count(static_cast<int>(state.range(0))) == 0;
    if (fresh)
        sessions.clear();
    std::unique_ptr<SurveySession>& kept = sessions[static_cast<int>(state.range(0))];
    if (fresh) {
        kept = std::make_unique<SurveySession>();
        SurveyDocument document = kept->document(CoordinateFormat::LatLongDecimal);
        document.model = survey(static_cast<int>(state.range(0)));
        kept->take(OpenOutcome::of(PlannedSurvey(std::move(document))), {});
    }
    SurveySession& session = *kept;
    // A survey past the bound refuses every edit: nothing to time.
    if (!measurePointsProblem(session.grid()).isEmpty()) {
        state.SkipWithError("the survey is past the bound");
        return;
    }
    const std::int32_t id = session.grid().getKelvers().front().getId();
    static std::set<int> before;
    if (fresh)
        before = session.grid().getKelvers().front().getSurveyNumbers();
    const std::set<int> other{-7, -5};
    const auto edit = [&] {
        const bool toOther = session.grid().getKelvers().front().surveyNumbersRef() == before;
        if (!session.edit([&](KelverGrid& grid) { grid.setKelverSurveyNumbers(id, toOther ? other : before); }).isEmpty())
            state.SkipWithError("refused");
    };
    // The heap the first edit adds and keeps (the judgement's record of the survey).
    static double firstEditMB = 0;
    if (fresh) {
        const std::size_t live = heapcount::liveBytes.load();
        edit();
        firstEditMB = (static_cast<double>(heapcount::liveBytes.load()) - static_cast<double>(live)) / 1e6;
    }
    timed(state, [&](const KelverGrid&) { edit(); });
    state.counters["first_edit_kept_MB"] = firstEditMB;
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

BENCHMARK(OpenAndEditCheck)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(EditOneHolder)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(CountWithoutLimit)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(SheetIndex)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(SheetRowsAndWidths)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

BENCHMARK_MAIN();
