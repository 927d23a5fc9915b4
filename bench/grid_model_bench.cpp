// The grid model at its largest: 1000 x 1000 nodes with 300 receivers and 300 current dipoles.
// Undo snapshots (time and memory per cell) and the model stream both ways.
#include "model/History.h"
#include "model/KelverGrid.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>

namespace {

// Running total of bytes requested through operator new. Neither delete subtracts from it, so a
// difference between two readings gives what was requested in between, including memory already
// released.
std::atomic<std::size_t> allocatedBytes{0};

} // namespace

// Counts what the program allocates, so that a snapshot's memory can be reported.
void* operator new(std::size_t size)
{
    allocatedBytes += size;
    // malloc(0) may return null, which would be mistaken for exhaustion here, so an empty request
    // asks for one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

// Sized deletes land here and must also end in free, since the memory came from malloc.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

constexpr int nodes = 1000;
constexpr double cells = double(nodes + 1) * double(nodes + 1);

const KelverGrid& survey()
{
    // Built once, on the first call. Each benchmark reaches it through checkSurvey before its
    // timed loop, so construction stays out of the timings.
    static const KelverGrid grid = [] {
        KelverGrid g;
        g.createGrid({makeGeoCoords(45.5, -73.25), 30.0, 5.0, 5.0, nodes, nodes});
        // 100 receivers to a row, 9 nodes apart: i = 205 goes to x = 2 + 5 * 9 = 47, y = 2 + 2 * 9
        // = 20.
        for (int i = 0; i < 300; ++i)
            g.addKelver(2 + (i % 100) * 9, 2 + (i / 100) * 9, {1, 2});
        for (int j = 0; j < 300; ++j) {
            const int x = 1 + (j % 100) * 9;
            const int y = 500 + (j / 100) * 9;
            // Every tenth pair shares its CA node with the next dipole.
            g.addDipole(x, y, x + 3, y + 1, {3}, j % 10 == 0);
            if (j % 10 == 0)
                g.placeCurrentElectrodeFor(x, y, ElectrodeType::CA, g.getNextDipoleId(), {3}, false);
        }
        return g;
    }();
    return grid;
}

bool checkSurvey(benchmark::State& state)
{
    const KelverGrid& g = survey();
    // The dipole test is only a lower bound because the survey also places 30 extra CA electrodes
    // under next dipole ids.
    if (g.getKelverCount() != 300 || g.getDipoleCount() < 300) {
        state.SkipWithError("the survey was not built");
        return false;
    }
    return true;
}

void HistoryRecordSnapshot(benchmark::State& state)
{
    if (!checkSurvey(state))
        return;
    const KelverGrid& g = survey();
    History history;
    // Fills the history before timing; otherwise the first iterations would record without
    // dropping an old snapshot.
    for (int i = 0; i < int(History::capacity); ++i)
        history.record(SurveyState{g, {}, {}});
    for (auto _ : state)
        history.record(SurveyState{g, {}, {}}); // at the cap: one copy in, the oldest out
    const std::size_t before = allocatedBytes;
    {
        const KelverGrid copy = g;
        benchmark::DoNotOptimize(&copy);
        state.counters["bytes_per_cell"] = double(allocatedBytes - before) / cells;
    }
}
BENCHMARK(HistoryRecordSnapshot)->Unit(benchmark::kMillisecond);

void HistoryUndoRedo(benchmark::State& state)
{
    if (!checkSurvey(state))
        return;
    KelverGrid live = survey();
    History history;
    // Two records are needed: the loop dereferences the result of undo unchecked, so there must be
    // an earlier state to step back to.
    history.record(SurveyState{survey(), {}, {}});
    history.record(SurveyState{survey(), {}, {}});
    for (auto _ : state) {
        live = history.undo()->grid;
        // Redo returns the history to where the iteration began, so every pass times the same two
        // grid assignments.
        live = history.redo()->grid;
    }
}
BENCHMARK(HistoryUndoRedo)->Unit(benchmark::kMillisecond);

void WriteModelStream(benchmark::State& state)
{
    if (!checkSurvey(state))
        return;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out(std::ios::binary);
        writeKelverGrid(out, survey());
        // str() copies the whole buffer, and that copy is part of the measured time.
        bytes = out.str().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(WriteModelStream)->Unit(benchmark::kMillisecond);

void ReadModelStream(benchmark::State& state)
{
    if (!checkSurvey(state))
        return;
    std::ostringstream out(std::ios::binary);
    writeKelverGrid(out, survey());
    const std::string image = out.str();
    // Kept across iterations, so every read after the first replaces an already filled grid.
    KelverGrid target;
    for (auto _ : state) {
        std::istringstream in(image, std::ios::binary);
        readKelverGrid(in, target);
    }
    if (target.getKelverCount() != survey().getKelverCount())
        state.SkipWithError("the stream did not read back");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(image.size()));
}
BENCHMARK(ReadModelStream)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
