// The report-point graph on screen (Xvfb with Mesa's software OpenGL): build and first rendered
// frame of 80,000 report points, and a highlight click drawn.
#include "GraphSurvey.h"
#include "graph/Plot.h"
#include "model/Anomaly.h"
#include "view/GraphView.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <clocale>

namespace {

const QSize frame(1024, 768);

// The graph's window exists and has drawn once, as on the graph tab; then a whole build and the
// first frame that shows it.
void BuildAndFirstFrame(benchmark::State& state)
{
    const KelverGrid& grid = graphsurvey::survey();
    const Anomaly target(0, 0, 200, 200, 50, 0, 1);
    ToolControlState bar, button;
    ChartModel chart;
    Plot plot(&chart);
    GraphView view(chart);
    if (view.renderImage(frame).isNull()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    for (auto _ : state) {
        plot.buildGraph(bar, button, grid, target, -1);
        benchmark::DoNotOptimize(view.renderImage(frame));
    }
}
BENCHMARK(BuildAndFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// The shared large survey's graph, built and drawn once; without OpenGL the benchmark is skipped.
struct DrawnGraph {
    const KelverGrid& grid = graphsurvey::survey();
    const Anomaly target;
    ToolControlState bar, button;
    ChartModel chart;
    Plot plot{&chart};
    GraphView view{chart};

    bool ready(benchmark::State& state)
    {
        plot.buildGraph(bar, button, grid, target, -1);
        if (!view.renderImage(frame).isNull())
            return true;
        state.SkipWithError("no OpenGL context");
        return false;
    }
};

// A click on a receiver electrode: the recolouring, the pool items it rewrites and the frame that
// shows them.
void HighlightClickDrawn(benchmark::State& state)
{
    DrawnGraph g;
    if (!g.ready(state))
        return;
    int point = 0;
    for (auto _ : state) {
        g.plot.highlightPoint(ReceiverElectrodes, point, g.target, g.grid);
        benchmark::DoNotOptimize(g.view.renderImage(frame));
        point = (point + 3) % (3 * graphsurvey::receivers);
    }
}
BENCHMARK(HighlightClickDrawn)->Unit(benchmark::kMillisecond)->Iterations(5);

// A frame of the same graph with nothing changed: what any redraw costs at the least.
void FrameUnchanged(benchmark::State& state)
{
    DrawnGraph g;
    if (!g.ready(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(g.view.renderImage(frame));
}
BENCHMARK(FrameUnchanged)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
