// The report-point graph on screen (Xvfb with Mesa's software OpenGL): build and first rendered
// frame against a bare chart of the same points, with the memory each adds; and a highlight click
// drawn.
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
#include <fstream>
#include <malloc.h>
#include <string>

namespace {

const QSize frame(1024, 768);
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// What the process holds through malloc now, in bytes: our objects, Qt's and the GL driver's
// buffers alike.
double heldBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);
}

// The most memory a step adds to what the process holds before it, in bytes: resident memory at
// its peak, once freed memory has gone back.
class PeakWindow {
public:
    PeakWindow()
    {
        malloc_trim(0);
        // Writing 5 sets the peak back to what is resident now.
        std::ofstream("/proc/self/clear_refs") << "5";
        base = resident("VmRSS:");
    }
    double addedBytes() const { return std::max(0.0, resident("VmHWM:") - base); }

private:
    static double resident(const char* field)
    {
        std::ifstream status("/proc/self/status");
        std::string key;
        while (status >> key) {
            double kilobytes = 0;
            if (key == field && status >> kilobytes)
                return kilobytes * 1024.0;
            status.ignore(1 << 10, '\n');
        }
        return 0;
    }
    double base = 0;
};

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
        const std::vector<double>& xs = chart.xCells();
        const std::vector<double>& ys = chart.yCells();
        const std::vector<double>& zs = chart.zCells();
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
// points. Counters: the anchor's time and ours over it; the memory each keeps once drawn (from
// nothing plotted) and adds at its peak, and what ours keeps per plotted report point.
void measureBuildAndFirstFrame(benchmark::State& state, const KelverGrid& grid)
{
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
    double oursKept = -1.0, anchorKept = -1.0, oursPeak = 0.0, anchorPeak = 0.0;
    for (auto _ : state) {
        const PeakWindow oursWindow;
        const double oursBefore = heldBytes();
        Clock::time_point start = Clock::now();
        plot.buildGraph(bar, button, grid, target, -1);
        benchmark::DoNotOptimize(view.renderImage(frame));
        const double taken = secondsSince(start);
        // The first build starts from nothing plotted; a later one replaces what the last kept.
        if (oursKept < 0.0)
            oursKept = heldBytes() - oursBefore;
        oursPeak = std::max(oursPeak, oursWindow.addedBytes());
        state.SetIterationTime(taken);
        ours += taken;

        const PeakWindow anchorWindow;
        const double anchorBefore = heldBytes();
        start = Clock::now();
        benchmark::DoNotOptimize(bare.draw(chart));
        anchor += secondsSince(start);
        if (anchorKept < 0.0)
            anchorKept = heldBytes() - anchorBefore;
        anchorPeak = std::max(anchorPeak, anchorWindow.addedBytes());
    }
    const double plotted = double(plot.getCountPlotted());
    state.counters["listed"] = double(plot.getCountTotal());
    state.counters["plotted"] = plotted;
    state.counters["anchor_ms"] = 1000.0 * anchor / double(state.iterations());
    state.counters["ratio"] = anchor > 0.0 ? ours / anchor : 0.0;
    state.counters["kept_MB"] = oursKept / 1e6;
    state.counters["anchor_kept_MB"] = anchorKept / 1e6;
    state.counters["peak_MB"] = oursPeak / 1e6;
    state.counters["anchor_peak_MB"] = anchorPeak / 1e6;
    state.counters["kept_per_point"] = plotted > 0 ? oursKept / plotted : 0.0;
}

// Surveys of about as many report points as the argument, all plotted up to the bound.
void BuildAndFirstFrame(benchmark::State& state)
{
    measureBuildAndFirstFrame(state, graphsurvey::withReportPoints(int(state.range(0))));
}
BENCHMARK(BuildAndFirstFrame)
    ->Arg(10000)
    ->Arg(80000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);
BENCHMARK(BuildAndFirstFrame)
    ->Arg(int(defaultPlotBound))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);

// The survey of 8 million report points: the graph plots as many as its bound of them.
void EightMillionPointSurvey(benchmark::State& state)
{
    measureBuildAndFirstFrame(state, graphsurvey::eightMillion());
}
BENCHMARK(EightMillionPointSurvey)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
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
