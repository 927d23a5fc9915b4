// The report-point graph without a screen: a whole build of 80,000 report points into the chart
// model, and the recolouring after a click on a receiver electrode.
#include "GraphSurvey.h"
#include "graph/Plot.h"
#include "model/Anomaly.h"

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK_MAIN();
