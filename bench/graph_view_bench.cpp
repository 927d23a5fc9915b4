// The report-point graph on screen (Xvfb with Mesa's software OpenGL): build and first rendered
// frame against a bare chart of the same points, and against a bare chart of the graph's own
// content, with the memory each adds; a highlight click
// drawn; a click on the graph tab until its clicked-point line shows and its recolour is drawn,
// against the bare chart's own selection of a point in the same points.
#include "GraphSurvey.h"
#include "graph/Plot.h"
#include "model/Anomaly.h"
#include "view/GraphFrame.h"
#include "view/GraphPage.h"
#include "view/GraphView.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScatter>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DTheme>
#include <QtDataVisualization/QScatter3DSeries>
#include <QtDataVisualization/QScatterDataProxy>
#include <QtDataVisualization/QValue3DAxis>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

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

    Q3DScatter& chart() { return graph; }
    QScatter3DSeries* series() const { return shown; }

private:
    Q3DScatter graph;
    QScatter3DSeries* shown = nullptr;
};

// The floor of what the graph shows: a Q3DScatter drawing the graph's content with nothing of
// its build, framing or recolouring: the report points as plain points, each electrode subset in
// pyramids and the target's outline in small cubes along its edges, one series each, with the
// graph's label font and axis titles. Like the graph's window it has drawn once before.
class ContentChart {
public:
    ContentChart()
    {
        graph.setShadowQuality(QAbstract3DGraph::ShadowQualityNone);
        graph.setOptimizationHints(QAbstract3DGraph::OptimizationStatic);
        QFont font = graph.activeTheme()->font();
        font.setPointSize(40);
        graph.activeTheme()->setFont(font);
        for (QValue3DAxis* axis : {graph.axisX(), graph.axisY(), graph.axisZ()})
            axis->setTitleVisible(true);
        graph.renderToImage(0, frame);
    }

    QImage draw(const ChartModel& chart)
    {
        const ChartSettings& s = chart.settings();
        graph.axisX()->setTitle(s.xAxisLabel);
        graph.axisY()->setTitle(s.yAxisLabel);
        graph.axisZ()->setTitle(s.zAxisLabel);
        graph.scene()->activeCamera()->setXRotation(float(s.degreeOfRotation));
        graph.scene()->activeCamera()->setYRotation(float(s.viewingHeight));
        for (QScatter3DSeries* old : shown) {
            graph.removeSeries(old);
            delete old;
        }
        shown.clear();
        auto at = [&](std::size_t cell) {
            return QVector3D(float(chart.xCells()[cell]), float(chart.yCells()[cell]), float(chart.zCells()[cell]));
        };
        auto isNull = [&](std::size_t cell) {
            return chart.xCells()[cell] == chartNullValue || chart.yCells()[cell] == chartNullValue ||
                   chart.zCells()[cell] == chartNullValue;
        };
        const int outline = chart.subsets() - chart.getComparisonSubsets();
        for (int subset = 0; subset < chart.subsets(); ++subset) {
            auto* items = new QScatterDataArray;
            const std::size_t first = chart.firstCell(subset);
            const int held = chart.heldPoints(subset);
            items->reserve(held);
            std::ptrdiff_t previous = -1;
            for (int p = 0; p < held; ++p) {
                const std::size_t cell = first + std::size_t(p);
                if (isNull(cell))
                    continue;
                if (subset >= outline && previous >= 0) {
                    const QVector3D from = at(std::size_t(previous));
                    for (int step = 1; step <= 24; ++step)
                        items->append(QScatterDataItem(from + (at(cell) - from) * (float(step) / 24.0F)));
                } else {
                    items->append(QScatterDataItem(at(cell)));
                }
                previous = std::ptrdiff_t(cell);
            }
            auto* series = new QScatter3DSeries(new QScatterDataProxy);
            series->dataProxy()->resetArray(items);
            if (subset >= outline) {
                series->setMesh(QAbstract3DSeries::MeshCube);
                series->setItemSize(0.02F);
            } else if (subset == 0) {
                series->setMesh(QAbstract3DSeries::MeshPoint);
            } else {
                series->setMesh(QAbstract3DSeries::MeshPyramid);
                series->setMeshSmooth(false);
                series->setItemSize(0.09F);
            }
            graph.addSeries(series);
            shown.push_back(series);
        }
        return graph.renderToImage(0, frame);
    }

private:
    Q3DScatter graph;
    std::vector<QScatter3DSeries*> shown;
};

// The graph's window exists and has drawn once, as on the graph tab; then a whole build and the
// first frame that shows it, against the anchor's new series and first frame of the same points.
// Counters: the anchor's time and ours over it; the memory each keeps once drawn (from nothing
// plotted) and adds at its peak, and what ours keeps per plotted report point.
template <class Anchor = BareChart>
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
    Anchor bare;
    double ours = 0.0;
    double anchor = 0.0;
    // The first build draws new axes, labels and shaders on both sides and the graph measures its
    // frame; later ones redraw the same axes.
    double oursFirst = -1.0, anchorFirst = -1.0;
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
        const double anchorTaken = secondsSince(start);
        anchor += anchorTaken;
        if (oursFirst < 0.0) {
            oursFirst = taken;
            anchorFirst = anchorTaken;
        }
        if (anchorKept < 0.0)
            anchorKept = heldBytes() - anchorBefore;
        anchorPeak = std::max(anchorPeak, anchorWindow.addedBytes());
    }
    const double plotted = double(plot.getCountPlotted());
    state.counters["listed"] = double(plot.getCountTotal());
    state.counters["plotted"] = plotted;
    state.counters["anchor_ms"] = 1000.0 * anchor / double(state.iterations());
    state.counters["ratio"] = anchor > 0.0 ? ours / anchor : 0.0;
    state.counters["first_ratio"] = anchorFirst > 0.0 ? oursFirst / anchorFirst : 0.0;
    if (state.iterations() > 1 && anchor > anchorFirst)
        state.counters["again_ratio"] = (ours - oursFirst) / (anchor - anchorFirst);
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
// 10k and 80k points, three builds in each of five windows.
void smallGraphsInFiveWindows(benchmark::internal::Benchmark* b)
{
    b->Arg(10000)
        ->Arg(80000)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->Repetitions(5)
        ->DisplayAggregatesOnly(true);
}
BENCHMARK(BuildAndFirstFrame)->Apply(smallGraphsInFiveWindows);
BENCHMARK(BuildAndFirstFrame)
    ->Arg(int(defaultPlotBound))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// The same builds beside a bare chart of the graph's own content (pyramids, cubes, titles, its
// label font): the floor of the figures above.
void BuildAndFirstFrameBesideItsContent(benchmark::State& state)
{
    measureBuildAndFirstFrame<ContentChart>(state, graphsurvey::withReportPoints(int(state.range(0))));
}
BENCHMARK(BuildAndFirstFrameBesideItsContent)->Apply(smallGraphsInFiveWindows);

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

// --- A click on screen ----------------------------------------------------------------------

using Milliseconds = std::chrono::duration<double, std::milli>;

// Lets the event loop run until `finished` is called, or a time far beyond any click passes (a
// hang, or a click that hits nothing): false then. The slowest click measured here, on 8 million
// points, takes some seconds.
class EventWait {
public:
    EventWait()
    {
        QObject::connect(&guard, &QTimer::timeout, &loop, [this] { loop.exit(1); });
        guard.setSingleShot(true);
    }
    bool run()
    {
        guard.start(60000);
        const bool done = loop.exec() == 0;
        guard.stop();
        return done;
    }
    void finished() { loop.exit(0); }

private:
    QEventLoop loop;
    QTimer guard;
};

// Calls `seen` each time a frame of `window` has been drawn.
class FrameWatch : public QObject {
public:
    FrameWatch(QWindow& window, std::function<void()> seen) : window(window), seen(std::move(seen))
    {
        window.installEventFilter(this);
    }
    ~FrameWatch() override { window.removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The frame is drawn while the update request is handled: seen once it is.
        if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Expose)
            QTimer::singleShot(0, this, [this] { seen(); });
        return false;
    }

private:
    QWindow& window;
    std::function<void()> seen;
};

// With KELVE_BENCH_TRACE set, the steps of a click on the standard error, with their times.
void trace(const char* step)
{
    static const bool on = std::getenv("KELVE_BENCH_TRACE") != nullptr;
    static const Clock::time_point start = Clock::now();
    if (on)
        std::fprintf(stderr, "%10.1f ms  %s\n", Milliseconds(Clock::now() - start).count(), step);
}

// Runs the event loop until `window` has drawn no frame for a while: what a click starts is over.
void settleFrames(QWindow& window)
{
    Clock::time_point last = Clock::now();
    const FrameWatch watch(window, [&] { last = Clock::now(); });
    while (Clock::now() - last < std::chrono::milliseconds(400)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(5);
    }
}

// Calls `painted` when the label paints another text than it showed when watched.
class LineWatch : public QObject {
public:
    LineWatch(QLabel& label, std::function<void()> painted) : label(label), before(label.text()), painted(std::move(painted))
    {
        label.installEventFilter(this);
    }
    ~LineWatch() override { label.removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && label.text() != before && !done) {
            done = true;
            painted();
        }
        return false;
    }

private:
    QLabel& label;
    QString before;
    std::function<void()> painted;
    bool done = false;
};

// The spot nearest the picture's middle whose pixels around it all pass `test`: a point drawn
// there is under the pointer whatever pixel of it the graph reads.
QPoint spotOf(const QImage& picture, const std::function<bool(QColor)>& test)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QPoint middle(image.width() / 2, image.height() / 2);
    QPoint best(-1, -1);
    int bestDistance = std::numeric_limits<int>::max();
    for (int y = 2; y + 2 < image.height(); ++y) {
        for (int x = 2; x + 2 < image.width(); ++x) {
            const int distance = (QPoint(x, y) - middle).manhattanLength();
            if (distance >= bestDistance)
                continue;
            bool all = true;
            for (int dy = -2; dy <= 2 && all; ++dy)
                for (int dx = -2; dx <= 2 && all; ++dx)
                    all = test(QColor(image.pixel(x + dx, y + dy)));
            if (all) {
                best = QPoint(x, y);
                bestDistance = distance;
            }
        }
    }
    return best;
}

bool reportColour(QColor c)
{
    // The K scale runs from green to red at half lightness; the electrodes are navy and pure red.
    return c.green() > 90 && c.blue() < 90;
}
bool receiverColour(QColor c)
{
    return c.blue() > 70 && c.red() < 50 && c.green() < 50;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2.0;
}

// The frame measured afresh on the drawn graph of the large survey, as a window's first graph
// is framed, and the frame drawn after it; against the same frame drawn again with nothing
// changed. Counters: medians of the fit alone, of the fit with its frame, of the anchor, and the
// ratio of the last two.
void FrameFitted(benchmark::State& state)
{
    DrawnGraph g;
    if (!g.ready(state))
        return;
    Q3DScatter& graph = *g.view.scatter();
    std::vector<double> fits, fitted, anchor;
    for (auto _ : state) {
        GraphFrame fresh;
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(fresh.fit(graph, frame));
        fits.push_back(secondsSince(start));
        benchmark::DoNotOptimize(graph.renderToImage(0, frame));
        fitted.push_back(secondsSince(start));
        state.SetIterationTime(fitted.back());
        start = Clock::now();
        benchmark::DoNotOptimize(graph.renderToImage(0, frame));
        anchor.push_back(secondsSince(start));
    }
    state.counters["fit_ms"] = 1000.0 * median(fits);
    state.counters["fit_and_frame_ms"] = 1000.0 * median(fitted);
    state.counters["anchor_ms"] = 1000.0 * median(anchor);
    state.counters["ratio"] = median(fitted) / median(anchor);
}
BENCHMARK(FrameFitted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

enum class ClickOn { ReportPoint, ReceiverElectrode };

// The times of one click, from the mouse button's release: the chart's selection signal, and what
// the click shows once drawn.
struct ClickTimes {
    std::vector<double> signal, line, drawn;
    void add(Clock::time_point start, Clock::time_point signalled, Clock::time_point lineShown,
             Clock::time_point lastFrame)
    {
        signal.push_back(Milliseconds(signalled - start).count());
        line.push_back(Milliseconds(lineShown - start).count());
        drawn.push_back(Milliseconds(std::max(lineShown, lastFrame) - start).count());
    }
    // From the selection signal to the click's whole effect drawn: the chart's own pick left out.
    std::vector<double> afterSignal() const
    {
        std::vector<double> after;
        for (std::size_t i = 0; i < drawn.size(); ++i)
            after.push_back(drawn[i] - signal[i]);
        return after;
    }
};

// The graph tab of a survey, on screen beside a bare chart of the points it draws with the same
// camera, axes and size: a left click on a point of the kind asked for until the tab's
// clicked-point line shows its text and the recolour of an electrode click is drawn, against the
// same click on the bare chart until its own selection of a point is drawn: for both, the last
// frame that the click starts. Each click on the tab follows a build (its first click, which
// recolours every point when it highlights) and each starts with nothing selected.
// Counters (medians): the whole click, ours and the anchor's, and their ratio; the line alone; the
// part after the chart's selection signal (the pick itself is the chart's, alike in both), ours
// and the anchor's, and their ratio.
void measureClick(benchmark::State& state, const KelverGrid& grid, ClickOn on)
{
    const Anomaly target;
    // Set by the page's graph, which it outlives.
    Clock::time_point oursSignalled;
    GraphPage page;
    page.setSurvey(&grid, &target);
    page.setGeometry(0, 0, 630, 600);
    page.show();
    if (!QTest::qWaitForWindowExposed(&page) || !page.view() || !page.view()->hasGraphics()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    page.pageShown();
    QWindow& ours = *page.view()->scatter();
    settleFrames(ours);
    const std::function<void(int, int, bool)> hotSpot = page.chartModel().onDataHotSpot;
    // The selection signal: the graph's own, or the hot spot when it answers within the signal.
    auto signalled = [&] {
        if (oursSignalled == Clock::time_point{})
            oursSignalled = Clock::now();
    };
    page.chartModel().onDataHotSpot = [&](int subset, int point, bool twice) {
        signalled();
        trace("hot spot");
        hotSpot(subset, point, twice);
        trace("hot spot answered");
    };
    QObject::connect(page.view()->scatter(), &QAbstract3DGraph::selectedElementChanged, [&] {
        trace("selected");
        signalled();
    });
    const FrameWatch traced(ours, [] { trace("frame"); });

    BareChart bare;
    bare.draw(page.chartModel());
    Q3DScatter& anchor = bare.chart();
    const Q3DScatter& graph = *page.view()->scatter();
    for (auto [to, from] : {std::pair{anchor.axisX(), graph.axisX()}, std::pair{anchor.axisY(), graph.axisY()},
                            std::pair{anchor.axisZ(), graph.axisZ()}}) {
        to->setAutoAdjustRange(false);
        to->setRange(from->min(), from->max());
        to->setSegmentCount(from->segmentCount());
        to->setReversed(from->reversed());
    }
    anchor.setSelectionMode(QAbstract3DGraph::SelectionItem);
    Q3DCamera* camera = anchor.scene()->activeCamera();
    const Q3DCamera* framed = graph.scene()->activeCamera();
    camera->setXRotation(framed->xRotation());
    camera->setYRotation(framed->yRotation());
    camera->setTarget(framed->target());
    camera->setZoomLevel(framed->zoomLevel());
    anchor.setGeometry(QRect(QPoint(640, 0), ours.size()));
    anchor.show();
    if (!QTest::qWaitForWindowExposed(&anchor)) {
        state.SkipWithError("the bare chart is not shown");
        return;
    }
    settleFrames(anchor);

    const QPoint at =
        spotOf(page.view()->renderImage(), on == ClickOn::ReportPoint ? reportColour : receiverColour);
    if (at.x() < 0) {
        state.SkipWithError("no point of that kind in view");
        return;
    }
    QStringList hints;
    for (const Kelver& k : grid.getKelvers())
        hints << k.getHint();

    ClickTimes oursTimes, anchorTimes;
    bool expected = true;
    for (auto _ : state) {
        // A build, as the tab shows it, with nothing selected and no point named.
        trace("build");
        page.surveyReplaced();
        page.refreshGraph();
        page.view()->scatter()->clearSelection();
        settleFrames(ours);

        QLabel& line = *page.dataValueText();
        {
            EventWait wait;
            Clock::time_point shown;
            const LineWatch watch(line, [&] {
                trace("line painted");
                shown = Clock::now();
                wait.finished();
            });
            trace("click");
            oursSignalled = {};
            const Clock::time_point start = Clock::now();
            QTest::mouseClick(&ours, Qt::LeftButton, Qt::NoModifier, at);
            // The frames from the click on: the last one drawn is the click's whole effect.
            Clock::time_point drawn = start;
            const FrameWatch frames(ours, [&] { drawn = Clock::now(); });
            if (!wait.run()) {
                state.SkipWithError("the clicked-point line never came");
                return;
            }
            settleFrames(ours);
            oursTimes.add(start, oursSignalled, shown, drawn);
            state.SetIterationTime(oursTimes.drawn.back() / 1000.0);
            expected = expected && hints.contains(line.text()) == (on == ClickOn::ReceiverElectrode);
        }

        anchor.clearSelection();
        settleFrames(anchor);
        {
            EventWait wait;
            Clock::time_point signalled, selected;
            QScatter3DSeries* series = bare.series();
            const QMetaObject::Connection connection =
                QObject::connect(series, &QScatter3DSeries::selectedItemChanged, series, [&](int item) {
                    if (item < 0)
                        return;
                    signalled = Clock::now();
                    // Raised while the graph draws the frame that shows the selection.
                    QTimer::singleShot(0, series, [&] {
                        selected = Clock::now();
                        wait.finished();
                    });
                });
            const Clock::time_point start = Clock::now();
            QTest::mouseClick(&anchor, Qt::LeftButton, Qt::NoModifier, at);
            // As on the tab: the last frame that the click starts.
            Clock::time_point drawn = start;
            const FrameWatch frames(anchor, [&] { drawn = Clock::now(); });
            const bool done = wait.run();
            QObject::disconnect(connection);
            if (!done) {
                state.SkipWithError("the bare chart selected nothing");
                return;
            }
            settleFrames(anchor);
            anchorTimes.add(start, signalled, selected, drawn);
        }
    }
    // Medians of the clicks: one slow frame on a shared machine moves no figure.
    const double oursMedian = median(oursTimes.drawn);
    const double anchorMedian = median(anchorTimes.drawn);
    const double oursAfter = median(oursTimes.afterSignal());
    const double anchorAfter = median(anchorTimes.afterSignal());
    state.counters["plotted"] = double(page.graph().getCountPlotted());
    state.counters["median_ms"] = oursMedian;
    state.counters["anchor_median_ms"] = anchorMedian;
    state.counters["ratio_of_medians"] = anchorMedian > 0.0 ? oursMedian / anchorMedian : 0.0;
    state.counters["line_median_ms"] = median(oursTimes.line);
    state.counters["pick_median_ms"] = median(oursTimes.signal);
    state.counters["anchor_pick_median_ms"] = median(anchorTimes.signal);
    state.counters["after_signal_ms"] = oursAfter;
    state.counters["anchor_after_signal_ms"] = anchorAfter;
    state.counters["after_signal_ratio"] = anchorAfter > 0.0 ? oursAfter / anchorAfter : 0.0;
    state.counters["hit_kind_asked"] = expected ? 1.0 : 0.0;
}

void ClickToLine(benchmark::State& state)
{
    const KelverGrid& grid = state.range(0) == 0   ? graphsurvey::withReportPoints(10'000)
                             : state.range(0) == 1 ? graphsurvey::withReportPoints(1'000'000)
                                                   : graphsurvey::eightMillion();
    measureClick(state, grid, state.range(1) == 0 ? ClickOn::ReportPoint : ClickOn::ReceiverElectrode);
}
// Surveys of 10 thousand, 1 and 8 million measure points; a click on a report point and on a
// receiver electrode. Not the electrode at 10 thousand: there the graph draws its electrodes far
// larger than the bare chart's points, and the bare chart's click at the same spot selects nothing.
BENCHMARK(ClickToLine)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({8, 0})
    ->Args({1, 1})
    ->Args({8, 1})
    ->ArgNames({"millions", "electrode"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// --- The graph tab's first showing -------------------------------------------------------------

// The graph tab's first showing on `grid`, until its widgets are painted; then a second showing of
// the same survey, the survey-number list dropped down, and the page closed. Times in seconds and
// the memory the first showing adds at its peak.
struct TabShowing {
    double first = 0, again = 0, popup = 0, closed = 0, peak = 0;
    // The graph's size on the page.
    QSize graphSize;
};
bool showTab(const KelverGrid& grid, TabShowing& out)
{
    const Anomaly target;
    auto secondsOf = [](auto&& step) {
        const Clock::time_point start = Clock::now();
        step();
        return secondsSince(start);
    };
    auto page = std::make_unique<GraphPage>();
    page->setSurvey(&grid, &target);
    page->setGeometry(0, 0, 900, 600);
    page->show();
    if (!QTest::qWaitForWindowExposed(page.get()))
        return false;
    QCoreApplication::processEvents();
    {
        const PeakWindow window;
        out.first = secondsOf([&] {
            page->pageShown();
            QCoreApplication::processEvents();
        });
        out.peak = window.addedBytes();
    }
    if (page->view())
        out.graphSize = page->view()->scatter()->size();
    out.again = secondsOf([&] {
        page->pageShown();
        QCoreApplication::processEvents();
    });
    QComboBox* list = page->surveyNumberList();
    out.popup = secondsOf([&] {
        list->showPopup();
        QCoreApplication::processEvents();
    });
    list->hidePopup();
    if (page->view())
        settleFrames(*page->view()->scatter());
    out.closed = secondsOf([&] { page.reset(); });
    return true;
}

// The floor under the graph tab's first showing: a bare chart in a window of the graph's size,
// shown and drawn empty, then given the points the tab draws (the holders' electrodes, one series
// per subset, as pyramids in the graph's static mode) and drawn. With `switching` the empty chart
// is drawn in the default mode, as the graph's window is, and turned to the static mode with the
// points: the chart's own cost of that turn is in the figure. Returns the memory this adds at its
// peak, or a negative value when the window is not shown.
double bareChartPeak(const ChartModel& chart, QSize size, bool switching)
{
    Q3DScatter graph;
    graph.setShadowQuality(QAbstract3DGraph::ShadowQualityNone);
    // Shadows off before the first frame of real size, as the graph does.
    graph.renderToImage(0, QSize(1, 1));
    if (!switching)
        graph.setOptimizationHints(QAbstract3DGraph::OptimizationStatic);
    graph.resize(size);
    graph.show();
    if (!QTest::qWaitForWindowExposed(&graph))
        return -1.0;
    settleFrames(graph);
    const PeakWindow window;
    graph.setOptimizationHints(QAbstract3DGraph::OptimizationStatic);
    const std::vector<double>& xs = chart.xCells();
    const std::vector<double>& ys = chart.yCells();
    const std::vector<double>& zs = chart.zCells();
    for (int subset = 0; subset < chart.subsets(); ++subset) {
        auto* items = new QScatterDataArray;
        const std::size_t first = chart.firstCell(subset);
        for (std::size_t i = first; i < first + std::size_t(chart.heldPoints(subset)); ++i) {
            if (xs[i] != chartNullValue && ys[i] != chartNullValue && zs[i] != chartNullValue)
                items->append(QScatterDataItem(QVector3D(float(xs[i]), float(ys[i]), float(zs[i]))));
        }
        if (items->isEmpty()) {
            delete items;
            continue;
        }
        auto* series = new QScatter3DSeries(new QScatterDataProxy);
        series->dataProxy()->resetArray(items);
        series->setMesh(subset == 0 ? QAbstract3DSeries::MeshPoint : QAbstract3DSeries::MeshPyramid);
        graph.addSeries(series);
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    settleFrames(graph);
    return window.addedBytes();
}

// The graph tab of a survey whose holders carry 2 million distinct survey numbers and make no
// measure point, against a bare editable combo box given the same count of items (texts made
// beforehand) and shown, and closed; and the tab of the same holders with one number each, for
// what the page costs whatever its list; and the bare chart of the points the tab draws, the
// floor of its graph, drawn in the static mode from the start and turned to it with the points.
// Counters: medians of the times; the memory each adds at its peak, the most and the median.
void TabShownManyNumbers(benchmark::State& state)
{
    const KelverGrid& grid = graphsurvey::manyNumbers();
    QStringList texts{QStringLiteral("All")};
    for (int n : grid.getAllSurveyNumbers())
        texts << QString::number(n);
    auto secondsOf = [](auto&& step) {
        const Clock::time_point start = Clock::now();
        step();
        return secondsSince(start);
    };
    // The points the tab draws, as its graph holds them.
    ChartModel drawn;
    {
        const Anomaly target;
        ToolControlState bar, button;
        Plot plot(&drawn);
        plot.buildGraph(bar, button, grid, target, -1);
    }
    std::vector<double> first, again, popup, closed, anchor, anchorClosed, few;
    std::vector<double> peaks, anchorPeaks, fewPeaks, barePeaks, bareSwitchingPeaks;
    QSize graphSize(900, 600);
    for (auto _ : state) {
        TabShowing shown;
        if (!showTab(grid, shown)) {
            state.SkipWithError("the page is not shown");
            return;
        }
        state.SetIterationTime(shown.first);
        first.push_back(shown.first);
        again.push_back(shown.again);
        popup.push_back(shown.popup);
        closed.push_back(shown.closed);
        peaks.push_back(shown.peak);
        if (shown.graphSize.isValid())
            graphSize = shown.graphSize;

        {
            const PeakWindow window;
            auto combo = std::make_unique<QComboBox>();
            anchor.push_back(secondsOf([&] {
                combo->setEditable(true);
                combo->addItems(texts);
                combo->show();
                QCoreApplication::processEvents();
            }));
            anchorPeaks.push_back(window.addedBytes());
            anchorClosed.push_back(secondsOf([&] { combo.reset(); }));
        }

        TabShowing alone;
        if (!showTab(graphsurvey::fewNumbers(), alone)) {
            state.SkipWithError("the page is not shown");
            return;
        }
        few.push_back(alone.first);
        fewPeaks.push_back(alone.peak);

        const double bare = bareChartPeak(drawn, graphSize, false);
        const double bareSwitching = bareChartPeak(drawn, graphSize, true);
        if (bare < 0.0 || bareSwitching < 0.0) {
            state.SkipWithError("the bare chart is not shown");
            return;
        }
        barePeaks.push_back(bare);
        bareSwitchingPeaks.push_back(bareSwitching);
    }
    auto most = [](const std::vector<double>& values) {
        return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
    };
    state.counters["numbers"] = double(texts.size() - 1);
    state.counters["first_ms"] = 1000.0 * median(first);
    state.counters["again_ms"] = 1000.0 * median(again);
    state.counters["popup_ms"] = 1000.0 * median(popup);
    state.counters["close_ms"] = 1000.0 * median(closed);
    state.counters["peak_MB"] = most(peaks) / 1e6;
    state.counters["peak_median_MB"] = median(peaks) / 1e6;
    state.counters["anchor_ms"] = 1000.0 * median(anchor);
    state.counters["anchor_close_ms"] = 1000.0 * median(anchorClosed);
    state.counters["anchor_peak_MB"] = most(anchorPeaks) / 1e6;
    state.counters["anchor_peak_median_MB"] = median(anchorPeaks) / 1e6;
    state.counters["ratio"] = median(first) / median(anchor);
    state.counters["few_first_ms"] = 1000.0 * median(few);
    state.counters["few_peak_MB"] = most(fewPeaks) / 1e6;
    state.counters["few_peak_median_MB"] = median(fewPeaks) / 1e6;
    state.counters["bare_chart_peak_median_MB"] = median(barePeaks) / 1e6;
    state.counters["bare_chart_switching_peak_median_MB"] = median(bareSwitchingPeaks) / 1e6;
}
BENCHMARK(TabShownManyNumbers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
