// The report-point graph without a screen: a whole build of 80,000 report points into the chart
// model, and the recolouring after a click on a receiver electrode.
#include "GraphSurvey.h"
#include "graph/Plot.h"
#include "model/Anomaly.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

void BuildGraph(benchmark::State& state)
{
    const KelverGrid& grid = graphsurvey::survey();
    const Anomaly target(0, 0, 200, 200, 50, 0, 1);
    ChartModel chart;
    Plot plot(&chart);
    ToolControlState bar, button;
    for (auto _ : state) {
        plot.buildGraph(bar, button, grid, target, -1);
        benchmark::DoNotOptimize(chart.points());
    }
    if (plot.getCountTotal() != graphsurvey::reportPoints)
        state.SkipWithError("unexpected report-point count");
    state.SetItemsProcessed(state.iterations() * plot.getCountTotal());
}
BENCHMARK(BuildGraph)->Unit(benchmark::kMillisecond);

void HighlightReceiver(benchmark::State& state)
{
    const KelverGrid& grid = graphsurvey::survey();
    const Anomaly target;
    ChartModel chart;
    Plot plot(&chart);
    ToolControlState bar, button;
    plot.buildGraph(bar, button, grid, target, -1);
    int point = 0;
    for (auto _ : state) {
        plot.highlightPoint(ReceiverElectrodes, point, target, grid);
        point = (point + 3) % (3 * graphsurvey::receivers);
    }
}
BENCHMARK(HighlightReceiver)->Unit(benchmark::kMillisecond);

// The 8-million-point survey with the target box shown: the build plots a selection of the
// bound's size. Anchor: the build of a survey of about as many points, all plotted, no selection.
void BuildSelection(benchmark::State& state)
{
    const KelverGrid& grid = graphsurvey::eightMillion();
    const KelverGrid& plain = graphsurvey::withReportPoints(int(defaultPlotBound));
    const Anomaly target(0, 0, 200, 200, 50, 0, 1);
    ChartModel chart;
    Plot plot(&chart);
    ToolControlState bar, button;
    double ours = 0.0, anchor = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        plot.buildGraph(bar, button, grid, target, -1);
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        start = std::chrono::steady_clock::now();
        plot.buildGraph(bar, button, plain, target, -1);
        anchor += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["anchor_ms"] = 1000.0 * anchor / double(state.iterations());
    state.counters["ratio"] = anchor > 0.0 ? ours / anchor : 0.0;
}
BENCHMARK(BuildSelection)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->DisplayAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
