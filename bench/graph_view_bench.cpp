// The report-point graph on screen (Xvfb with Mesa's software OpenGL): build and first rendered
// frame against a bare chart of the same points, and a highlight click drawn.
#include "GraphSurvey.h"
#include "graph/Plot.h"
#include "model/Anomaly.h"
#include "view/GraphView.h"

#include <QApplication>
#include <QtDataVisualization/Q3DScatter>
#include <QtDataVisualization/QScatter3DSeries>
#include <QtDataVisualization/QScatterDataProxy>
#include <benchmark/benchmark.h>

#include <chrono>
#include <clocale>
#include <cmath>

namespace {

const QSize frame(1024, 768);
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The anchor: a Q3DScatter with every point the graph draws in one series of plain points, as
// little as a chart of these points can cost. Like the graph's window it has drawn once before.
class BareChart {
public:
    BareChart()
    {
        graph.setShadowQuality(QAbstract3DGraph::ShadowQualityNone);
        graph.setOptimizationHints(QAbstract3DGraph::OptimizationStatic);
        graph.renderToImage(0, frame);
    }

    QImage draw(const ChartModel& chart)
    {
        const std::vector<double>& xs = chart.xArray();
        const std::vector<double>& ys = chart.yArray();
        const std::vector<double>& zs = chart.zArray();
        auto* items = new QScatterDataArray;
        items->reserve(qsizetype(xs.size()));
        for (std::size_t i = 0; i < xs.size(); ++i) {
            if (xs[i] != chartNullValue && ys[i] != chartNullValue && zs[i] != chartNullValue)
                items->append(QScatterDataItem(QVector3D(float(xs[i]), float(ys[i]), float(zs[i]))));
        }
        auto* series = new QScatter3DSeries(new QScatterDataProxy);
        series->dataProxy()->resetArray(items);
        series->setMesh(QAbstract3DSeries::MeshPoint);
        if (shown) {
            graph.removeSeries(shown);
            delete shown;
        }
        graph.addSeries(series);
        shown = series;
        return graph.renderToImage(0, frame);
    }

private:
    Q3DScatter graph;
    QScatter3DSeries* shown = nullptr;
};

// The graph's window exists and has drawn once, as on the graph tab; then a whole build and the
// first frame that shows it, against the bare chart's new series and first frame of the same
// points. Counters: the anchor's time and ours over it.
void BuildAndFirstFrame(benchmark::State& state)
{
    const KelverGrid& grid = graphsurvey::withReportPoints(int(state.range(0)));
    const Anomaly target(0, 0, 200, 200, 50, 0, 1);
    ToolControlState bar, button;
    ChartModel chart;
    Plot plot(&chart);
    GraphView view(chart);
    if (view.renderImage(frame).isNull()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    BareChart bare;
    double ours = 0.0;
    double anchor = 0.0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        plot.buildGraph(bar, button, grid, target, -1);
        benchmark::DoNotOptimize(view.renderImage(frame));
        const double taken = secondsSince(start);
        state.SetIterationTime(taken);
        ours += taken;
        start = Clock::now();
        benchmark::DoNotOptimize(bare.draw(chart));
        anchor += secondsSince(start);
    }
    state.counters["points"] = plot.getCountTotal();
    state.counters["anchor_ms"] = 1000.0 * anchor / double(state.iterations());
    state.counters["ratio"] = anchor > 0.0 ? ours / anchor : 0.0;
}
BENCHMARK(BuildAndFirstFrame)
    ->Arg(10000)
    ->Arg(80000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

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
BENCHMARK(HighlightClickDrawn)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->DisplayAggregatesOnly(true);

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
