// The report-point graph drawn with Q3DScatter: series per colour, clicks, print and export.
#include "view/GraphView.h"

#include "graph/AxisScale.h"
#include "platform/files/AtomicFile.h"
#include "platform/prompt/Prompt.h"
#include "platform/widgets/PrintTarget.h"

#include <QAbstract3DInputHandler>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPagedPaintDevice>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScatter>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DTheme>
#include <QtDataVisualization/QScatter3DSeries>
#include <QtDataVisualization/QScatterDataProxy>
#include <QtDataVisualization/QValue3DAxis>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace {

// Report points above this count are drawn as plain points: spheres cost seconds a frame in
// software rendering.
constexpr int sphereLimit = 4000;
// Points along each edge of the target outline.
constexpr int outlineSteps = 24;
constexpr int dragThreshold = 3;
// Most segments of the longer ground axis: as many labels as fit along it at the graph's label size.
constexpr int groundSegments = 5;
constexpr int verticalSegments = 5;
// Degrees of turn per pixel dragged.
constexpr float turnPerPixel = 0.4F;
// Each series costs its own buffers and draw calls, a millisecond or two of the first frame in
// software rendering; past this many colours in one subset, neighbouring colours share a series.
constexpr std::size_t shadeLimit = 16;
// Each extra series costs the graph about a millisecond a redraw and more in its first frame in
// software rendering: the lifted points, few, make do with fewer shades, one pool series each per
// subset.
constexpr std::size_t liftedShadeLimit = 4;
// A click lifts one colour out of an electrode subset, the clicked holder's: two series leave room
// for one more.
constexpr std::size_t electrodeLiftedShades = 2;
// A click recolours one holder's electrodes, three at most: room for a few dozen is plenty, and
// every item a pool series holds, shown or not, costs its place in the graph's buffers.
constexpr std::size_t electrodeLiftRoom = 64;

// Closes the window it belongs to when Escape reaches the object it watches.
class CloseOnEscape : public QObject {
public:
    explicit CloseOnEscape(QWidget* window) : QObject(window), window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            window->close();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window;
};
// How many pool series' worth of the lifted points one pool series holds at most.
constexpr std::size_t liftShare = 2;
// The most points a recolouring lifts out of their series before it builds them all again.
constexpr std::size_t liftLimit = 4096;

// Where a hidden item is put: a position on no axis, which the graph leaves out.
QScatterDataItem hiddenItem()
{
    const float nowhere = std::numeric_limits<float>::quiet_NaN();
    return QScatterDataItem(QVector3D(nowhere, nowhere, nowhere));
}

std::uint32_t bucketOf(std::uint32_t colour, int shift)
{
    const std::uint32_t mask = (0xFFU << shift) & 0xFFU;
    return colour & (mask | (mask << 8) | (mask << 16));
}

// The fewest low bits per channel to drop so that these colours fall into shadeLimit groups.
int shadeShift(const std::uint32_t* colours, std::size_t count, std::size_t limit = shadeLimit)
{
    // A few groups at most: a short list searched in turn beats a hash per point, and neighbours
    // most often share their colour.
    std::vector<std::uint32_t> seen;
    seen.reserve(limit + 1);
    for (int shift = 0; shift < 8; ++shift) {
        seen.clear();
        bool fits = true;
        std::uint32_t last = 0;
        bool any = false;
        for (std::size_t i = 0; i < count && fits; ++i) {
            const std::uint32_t bucket = bucketOf(colours[i] & 0x00FFFFFFU, shift);
            if (any && bucket == last)
                continue;
            any = true;
            last = bucket;
            if (std::find(seen.begin(), seen.end(), bucket) == seen.end()) {
                seen.push_back(bucket);
                fits = seen.size() <= limit;
            }
        }
        if (fits)
            return shift;
    }
    return 8;
}

// Every channel within `tolerance` of the other colour's.
bool nearColour(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16}) {
        const int d = int((a >> shift) & 0xFFU) - int((b >> shift) & 0xFFU);
        if (d > tolerance || -d > tolerance)
            return false;
    }
    return true;
}

// Colours are drawn opaque whatever their alpha byte says.
QColor opaque(std::uint32_t colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

float itemSize(ChartPointSize size, bool electrode)
{
    float s = 0.06F;
    switch (size) {
    case ChartPointSize::Micro:
        s = 0.03F;
        break;
    case ChartPointSize::Small:
        s = 0.06F;
        break;
    case ChartPointSize::Medium:
        s = 0.09F;
        break;
    case ChartPointSize::Large:
        s = 0.13F;
        break;
    }
    return electrode ? s * 1.5F : s;
}

} // namespace

// Left click selects, left drag turns, the wheel goes to the view's listeners; every press is
// reported to the chart.
class GraphView::InputHandler : public QAbstract3DInputHandler {
public:
    explicit InputHandler(GraphView& view) : QAbstract3DInputHandler(&view), view(view) {}

    void mousePressEvent(QMouseEvent* event, const QPoint& mousePos) override
    {
        view.chart.raiseMouseDown(int(event->button()));
        if (event->button() == Qt::LeftButton) {
            pressAt = mousePos;
            lastAt = mousePos;
            pressed = true;
            dragging = false;
        }
    }

    void mouseMoveEvent(QMouseEvent*, const QPoint& mousePos) override
    {
        if (!pressed || !scene())
            return;
        if (!dragging && (mousePos - pressAt).manhattanLength() < dragThreshold)
            return;
        dragging = true;
        Q3DCamera* camera = scene()->activeCamera();
        const QPoint delta = mousePos - lastAt;
        lastAt = mousePos;
        camera->setXRotation(camera->xRotation() + float(delta.x()) * turnPerPixel);
        camera->setYRotation(camera->yRotation() + float(delta.y()) * turnPerPixel);
    }

    void mouseReleaseEvent(QMouseEvent* event, const QPoint& mousePos) override
    {
        if (event->button() != Qt::LeftButton || !pressed)
            return;
        pressed = false;
        if (!dragging)
            view.pickAt(mousePos);
        else
            view.frameGraph();
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            view.doubleClickPending = true;
            view.pickAt(event->position().toPoint());
        }
    }

    void wheelEvent(QWheelEvent* event) override { emit view.wheelTurned(event->angleDelta().y()); }

private:
    GraphView& view;
    QPoint pressAt;
    QPoint lastAt;
    bool pressed = false;
    bool dragging = false;
};

GraphView::GraphView(ChartModel& chart, bool answersDialogs, QWidget* parent)
    : QWidget(parent), chart(chart), answersDialogs(answersDialogs)
{
    graph = new Q3DScatter();
    container = QWidget::createWindowContainer(graph, this);
    container->setFocusPolicy(Qt::StrongFocus);
    header = new QLabel(this);
    header->setObjectName(QStringLiteral("GraphHeader"));
    header->setAlignment(Qt::AlignCenter);
    header->setContentsMargins(4, 4, 4, 4);
    header->setVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(container, 1);

    graph->activeTheme()->setType(Q3DTheme::ThemeQt);
    QFont font = graph->activeTheme()->font();
    font.setPointSize(40);
    graph->activeTheme()->setFont(font);
    // A change of this hint makes the graph set its shaders up again at its next frame: it starts
    // with the one of graphs too large for spheres, whose first frame counts most.
    graph->setOptimizationHints(QAbstract3DGraph::OptimizationStatic);
    graph->setShadowQuality(QAbstract3DGraph::ShadowQualityNone);
    // The renderer starts with shadows on and, at the first frame of a real size, makes their
    // depth texture (nine times the frame's pixels, kept while the graph lives) before it learns
    // they are off. A picture of one pixel tells it while that texture is a few bytes.
    if (graph->hasContext())
        graph->renderToImage(0, QSize(1, 1));
    graph->setSelectionMode(QAbstract3DGraph::SelectionItem);
    graph->axisX()->setTitleVisible(true);
    graph->axisY()->setTitleVisible(true);
    graph->axisZ()->setTitleVisible(true);
    graph->axisY()->setFormatter(GraphFrame::newVerticalFormatter());
    input = new InputHandler(*this);
    graph->setActiveInputHandler(input);
    connect(graph, &QAbstract3DGraph::selectedElementChanged, this,
            [this](QAbstract3DGraph::ElementType type) { pickAnswered(type == QAbstract3DGraph::ElementSeries); });
    // A new size frames the graph again once the resizing pauses.
    refit.setSingleShot(true);
    refit.setInterval(80);
    connect(&refit, &QTimer::timeout, this, &GraphView::frameGraph);
    container->installEventFilter(this);
    chart.addListener(this);
    redraw();
}

bool GraphView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == container && event->type() == QEvent::Resize)
        frameLater();
    return QWidget::eventFilter(watched, event);
}

void GraphView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (frameStale)
        refit.start();
}

float GraphView::zoomShare() const
{
    // -25 is the starting distance: the framed zoom; nearer is larger.
    const float d = chart.zDistance();
    return std::isfinite(d) && d < -1.0F ? -25.0F / d : 1.0F;
}

void GraphView::applyFit(const GraphFrame::Fit& fit)
{
    Q3DCamera* camera = graph->scene()->activeCamera();
    camera->setTarget(fit.target);
    camera->setZoomLevel(fit.zoom * zoomShare());
}

GraphView::FrameKey GraphView::frameKey(QSize size) const
{
    const Q3DCamera* camera = graph->scene()->activeCamera();
    return FrameKey{size, camera->xRotation(), camera->yRotation(), layoutSeen};
}

void GraphView::frameGraph()
{
    refit.stop();
    frameStale = false;
    // The same graph, turn and size keep their frame: it does not move under the user's eyes.
    const FrameKey key = frameKey(container->size());
    if (key == framedFor)
        return;
    framedFor = key;
    framed = frame.fit(*graph, key.size);
    pictureFor = FrameKey{};
    applyFit(framed);
}

void GraphView::frameLater()
{
    // Measuring the frame draws the graph's axes a few times: a view not shown waits until it is,
    // or until a picture of it is asked for.
    frameStale = true;
    if (isVisible())
        refit.start();
}

GraphView::~GraphView()
{
    chart.removeListener(this);
}

bool GraphView::hasGraphics() const
{
    return graph->hasContext();
}

void GraphView::chartAction(ChartAction action)
{
    switch (action) {
    case ChartAction::ReinitAndReset:
        redraw();
        break;
    case ChartAction::Maximize:
        if (answersDialogs)
            openMaximized();
        break;
    case ChartAction::PrintDialog:
        if (answersDialogs)
            openPrintDialog();
        break;
    case ChartAction::ExportDialog:
        if (answersDialogs)
            openExportDialog();
        break;
    case ChartAction::Reset:
        break;
    }
}

void GraphView::clearSeries()
{
    // The series stay in the graph for the next layout to take up again: a series new to the
    // graph costs its mesh, three gradient textures and its buffers, far more than new items.
    for (DrawnSeries& d : drawn)
        spare.push_back(Spare{d.series, d.subset});
    drawn.clear();
    poolFrom = 0;
}

void GraphView::dropSpareSeries()
{
    // Later: a series may be the one whose selection signal is being delivered.
    for (const Spare& s : spare) {
        graph->removeSeries(s.series);
        s.series->deleteLater();
    }
    spare.clear();
}

void GraphView::redraw()
{
    const int resets = cameraResetSeen;
    if (header->text() != chart.header()) {
        header->setText(chart.header());
        header->setVisible(!chart.header().isEmpty());
    }
    applyView();
    // A selection is drawn over its point and would hide the point's new colour.
    graph->clearSelection();
    const ChartSettings& s = chart.settings();
    const bool sameLayout = chart.layoutRevision() == layoutSeen && s.nullDataValueX == nullsSeen[0] &&
                            s.nullDataValueY == nullsSeen[1] && s.nullDataValueZ == nullsSeen[2];
    if (!(sameLayout && recolour())) {
        // Series are not added or given new arrays while the graph draws: the rebuild waits for
        // the frame to end (recolour changed nothing when it declined).
        if (answeringPick) {
            if (!redrawWaiting) {
                redrawWaiting = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        redrawWaiting = false;
                        redraw();
                    },
                    Qt::QueuedConnection);
            }
            return;
        }
        rebuild();
    }
    // A new layout or view direction is framed again: on screen it shows first in the last frame,
    // and is framed once drawn, so that the build does not wait for the measuring.
    if (!sameLayout || resets != cameraResetSeen)
        frameLater();
}

int GraphView::liftedSeriesCount() const
{
    return int(std::count_if(drawn.begin(), drawn.end(), [](const DrawnSeries& d) { return d.lifted; }));
}

QVector3D GraphView::positionOf(std::size_t cell) const
{
    return QVector3D(float(chart.xCells()[cell]), float(chart.yCells()[cell]), float(chart.zCells()[cell]));
}

bool GraphView::drawnAsPoints(int subset) const
{
    const bool outline = subset >= chart.subsets() - chart.getComparisonSubsets();
    const bool electrode = subset == 1 || subset == 2;
    return !outline && !electrode && drawnCounts[std::size_t(subset)] > sphereLimit;
}

void GraphView::styleSeries(QScatter3DSeries& series, int subset) const
{
    series.setColorStyle(Q3DTheme::ColorStyleUniform);
    series.setItemLabelVisible(false);
    const bool outline = subset >= chart.subsets() - chart.getComparisonSubsets();
    const bool electrode = subset == 1 || subset == 2;
    // Every property is set: a series taken up again comes with another subset's.
    if (outline) {
        series.setMesh(QAbstract3DSeries::MeshCube);
        series.setMeshSmooth(false);
        series.setItemSize(0.02F);
    } else if (drawnAsPoints(subset)) {
        series.setMesh(QAbstract3DSeries::MeshPoint);
        series.setMeshSmooth(false);
        series.setItemSize(0.0F);
    } else {
        series.setMesh(electrode ? QAbstract3DSeries::MeshPyramid : QAbstract3DSeries::MeshSphere);
        series.setMeshSmooth(!electrode);
        series.setItemSize(itemSize(chart.pointSize(), electrode));
    }
}

void GraphView::rebuild()
{
    clearSeries();
    liftedCells.clear();

    const ChartSettings& s = chart.settings();
    const int subsets = chart.subsets();
    const int points = chart.points();
    const std::vector<double>& xs = chart.xCells();
    const std::vector<double>& ys = chart.yCells();
    const std::vector<double>& zs = chart.zCells();
    const std::vector<std::uint32_t>& colours = chart.colorCells();
    auto isNull = [&](std::size_t cell) {
        return xs[cell] == s.nullDataValueX || ys[cell] == s.nullDataValueY || zs[cell] == s.nullDataValueZ ||
               !std::isfinite(xs[cell]) || !std::isfinite(ys[cell]) || !std::isfinite(zs[cell]);
    };
    layoutSeen = chart.layoutRevision();
    nullsSeen[0] = s.nullDataValueX;
    nullsSeen[1] = s.nullDataValueY;
    nullsSeen[2] = s.nullDataValueZ;
    places.assign(xs.size(), Place{});
    isLifted.assign(xs.size(), 0);
    shadeShifts.assign(std::size_t(subsets), 0);
    drawnCounts.assign(std::size_t(subsets), 0);
    // A layout of no points draws alike either way: the graph keeps the shaders it has.
    if (points > 0)
        graph->setOptimizationHints(points > sphereLimit ? QAbstract3DGraph::OptimizationStatic
                                                         : QAbstract3DGraph::OptimizationDefault);

    struct Group {
        QScatterDataArray* items;
        std::vector<int> points;
        std::uint32_t colour;
        int subset;
    };
    // Every subset's groups, in the order they become series.
    std::vector<Group> made;
    QVector3D low(0.0F, 0.0F, 0.0F);
    QVector3D high(0.0F, 0.0F, 0.0F);
    bool anyPoint = false;
    auto extend = [&](const QVector3D& at) {
        if (!anyPoint) {
            low = high = at;
            anyPoint = true;
            return;
        }
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], at[axis]);
            high[axis] = std::max(high[axis], at[axis]);
        }
    };
    std::vector<int> groupOf;
    for (int subset = 0; subset < subsets; ++subset) {
        // The last subsets, as many as the comparison subsets, are lines through their points.
        const bool outline = subset >= subsets - chart.getComparisonSubsets();
        const std::size_t firstGroup = made.size();
        // Only the cells the subset holds: the rest have no point.
        const std::size_t first = chart.firstCell(subset);
        const int held = chart.heldPoints(subset);
        if (outline) {
            // The outline is one line through its vertices, drawn as a row of small points.
            Group g{new QScatterDataArray, {}, chart.subsetColor(subset), subset};
            int previous = -1;
            for (int p = 0; p < held; ++p) {
                if (isNull(first + std::size_t(p)))
                    continue;
                const QVector3D here = positionOf(first + std::size_t(p));
                extend(here);
                if (previous < 0) {
                    g.items->append(QScatterDataItem(here));
                    g.points.push_back(p);
                } else {
                    const QVector3D from = positionOf(first + std::size_t(previous));
                    for (int step = 1; step <= outlineSteps; ++step) {
                        g.items->append(QScatterDataItem(from + (here - from) * (float(step) / outlineSteps)));
                        g.points.push_back(p);
                    }
                }
                previous = p;
            }
            made.push_back(std::move(g));
        } else {
            // Shades: exact colours, or buckets of them when a subset has too many to draw apiece.
            const int shift = shadeShift(colours.data() + first, std::size_t(held));
            shadeShifts[std::size_t(subset)] = shift;
            // The groups in the order their first points come, each sized before it is filled.
            std::vector<std::uint32_t> buckets;
            std::vector<int> counts;
            groupOf.assign(std::size_t(held), -1);
            int lastGroup = -1;
            std::uint32_t lastBucket = 0;
            for (int p = 0; p < held; ++p) {
                const std::size_t cell = first + std::size_t(p);
                if (isNull(cell))
                    continue;
                const std::uint32_t colour = colours[cell] & 0x00FFFFFFU;
                const std::uint32_t bucket = bucketOf(colour, shift);
                if (lastGroup < 0 || bucket != lastBucket) {
                    const auto at = std::find(buckets.begin(), buckets.end(), bucket);
                    lastGroup = int(at - buckets.begin());
                    lastBucket = bucket;
                    if (at == buckets.end()) {
                        buckets.push_back(bucket);
                        counts.push_back(0);
                        made.push_back(Group{new QScatterDataArray, {}, colour, subset});
                    }
                }
                groupOf[std::size_t(p)] = lastGroup;
                ++counts[std::size_t(lastGroup)];
            }
            // Each group's items made at once and written in place: an append per item costs
            // more than the item.
            std::vector<QScatterDataItem*> itemsAt(counts.size());
            for (std::size_t g = 0; g < counts.size(); ++g) {
                made[firstGroup + g].items->resize(counts[g]);
                itemsAt[g] = made[firstGroup + g].items->data();
                made[firstGroup + g].points.reserve(std::size_t(counts[g]));
            }
            for (int p = 0; p < held; ++p) {
                const int group = groupOf[std::size_t(p)];
                if (group < 0)
                    continue;
                const std::size_t cell = first + std::size_t(p);
                Group& g = made[firstGroup + std::size_t(group)];
                // Groups of a point subset are never empty: each becomes the series at its index.
                places[cell] = Place{int(firstGroup) + group, int(g.points.size())};
                const QVector3D here = positionOf(cell);
                extend(here);
                itemsAt[std::size_t(group)]->setPosition(here);
                ++itemsAt[std::size_t(group)];
                g.points.push_back(p);
            }
        }
        int subsetCount = 0;
        for (std::size_t i = firstGroup; i < made.size(); ++i)
            subsetCount += int(made[i].points.size());
        drawnCounts[std::size_t(subset)] = subsetCount;
    }

    // The ranges follow the points of this layout and are then held: a point hidden by a later
    // recolouring moves no axis. They are set before the series come: an axis that adjusts itself
    // reads every series' items again at each series added.
    const QVector3D spans = high - low;
    for (int axis = 0; axis < 3; ++axis) {
        if (spans[axis] == 0.0F) {
            // One value on the axis: a span around it, X and Z alike, as the graph's own would.
            const float span = spans[axis == 0 ? 2 : 0];
            const float margin = axis == 1 || span == 0.0F ? 1.0F : std::fabs(span) / 20.0F;
            low[axis] -= margin;
            high[axis] += margin;
        }
    }
    // Ticks on round values. The two ground axes are drawn as long as their ranges, their labels
    // at one size: they share one step, so that the labels stand as far apart on the short axis as
    // on the long one.
    const int longer = high.x() - low.x() >= high.z() - low.z() ? 0 : 2;
    const AxisScale ground = AxisScale::around(low[longer], high[longer], groundSegments);
    AxisScale scales[3];
    scales[0] = longer == 0 ? ground : AxisScale::withStep(low.x(), high.x(), ground.step);
    scales[1] = AxisScale::around(low.y(), high.y(), verticalSegments);
    scales[2] = longer == 2 ? ground : AxisScale::withStep(low.z(), high.z(), ground.step);
    QValue3DAxis* axes[3] = {graph->axisX(), graph->axisY(), graph->axisZ()};
    for (int axis = 0; axis < 3; ++axis) {
        const AxisScale& scale = scales[axis];
        axes[axis]->setAutoAdjustRange(false);
        axes[axis]->setRange(float(scale.low), float(scale.high));
        axes[axis]->setSegmentCount(scale.segments);
        axes[axis]->setSubSegmentCount(1);
        axes[axis]->setLabelFormat(QStringLiteral("%.") + QString::number(scale.decimals) + QLatin1Char('f'));
    }
    for (Group& g : made) {
        // Only the outline can come out empty, and it draws nothing else.
        if (g.points.empty()) {
            delete g.items;
            continue;
        }
        QScatter3DSeries* series = addSeries(g.items, g.colour, g.subset);
        drawn.push_back(DrawnSeries{series, g.subset, std::move(g.points), g.colour, false});
    }
    buildPool();
    dropSpareSeries();
}

QScatter3DSeries* GraphView::addSeries(QScatterDataArray* items, std::uint32_t colour, int subset)
{
    // A spare series of the same subset keeps its mesh; any other spare still beats a new one.
    auto reused = std::find_if(spare.begin(), spare.end(), [subset](const Spare& s) { return s.subset == subset; });
    if (reused == spare.end() && !spare.empty())
        reused = spare.begin();
    if (reused != spare.end()) {
        QScatter3DSeries* series = reused->series;
        spare.erase(reused);
        series->dataProxy()->resetArray(items);
        series->setBaseColor(opaque(colour));
        styleSeries(*series, subset);
        return series;
    }
    auto* series = new QScatter3DSeries(new QScatterDataProxy);
    series->dataProxy()->resetArray(items);
    series->setBaseColor(opaque(colour));
    styleSeries(*series, subset);
    QObject::connect(series, &QScatter3DSeries::selectedItemChanged, this,
                     [this, series](int item) { itemSelected(series, item); });
    graph->addSeries(series);
    return series;
}

// Adding a series or giving one a new array makes the graph load every series again: the series
// for lifted points are made here, once, with room for as many as a recolouring may lift, and a
// recolouring only rewrites their items.
void GraphView::buildPool()
{
    const int subsets = chart.subsets();
    const int outlineFrom = subsets - chart.getComparisonSubsets();
    std::size_t drawnPoints = 0;
    for (int subset = 0; subset < outlineFrom; ++subset)
        drawnPoints += std::size_t(drawnCounts[std::size_t(subset)]);
    poolFrom = drawn.size();
    pools.assign(std::size_t(subsets), {drawn.size(), 0});
    poolCapacities.assign(std::size_t(subsets), 0);
    anchorCells.assign(std::size_t(subsets), -1);
    for (int subset = 0; subset < outlineFrom; ++subset) {
        const std::size_t count = std::size_t(drawnCounts[std::size_t(subset)]);
        if (count == 0)
            continue;
        // All the series share what a recolouring may lift in this subset, each with room for a
        // good part of it: every item held costs the first frame, lifted or not.
        const bool electrode = subset == 1 || subset == 2;
        const std::size_t seriesCount = std::min(electrode ? electrodeLiftedShades : liftedShadeLimit, count);
        const std::size_t lifts = std::min({liftLimit, drawnPoints / 4 + 16, count});
        const std::size_t capacity = electrode ? std::min(count, electrodeLiftRoom)
                                               : std::min(lifts, std::max<std::size_t>(liftShare * lifts / seriesCount, 64));
        poolCapacities[std::size_t(subset)] = int(capacity);
        pools[std::size_t(subset)] = {drawn.size(), seriesCount};
        // A point series with no item in the axes' ranges when the graph loads it takes no later
        // change of its items: one not in use shows a copy of a drawn point, in that point's colour.
        std::vector<int> shown;
        std::uint32_t colour = 0;
        if (drawnAsPoints(subset)) {
            const std::size_t first = chart.firstCell(subset);
            std::size_t cell = first;
            while (places[cell].series < 0)
                ++cell;
            anchorCells[std::size_t(subset)] = std::ptrdiff_t(cell);
            shown.push_back(int(cell - first));
            colour = drawn[std::size_t(places[cell].series)].colour;
        }
        for (std::size_t i = 0; i < pools[std::size_t(subset)].second; ++i) {
            auto* items = new QScatterDataArray(qsizetype(capacity), hiddenItem());
            if (!shown.empty()) {
                (*items)[0] = QScatterDataItem(positionOf(std::size_t(anchorCells[std::size_t(subset)])));
            }
            QScatter3DSeries* series = addSeries(items, colour, subset);
            drawn.push_back(DrawnSeries{series, subset, shown, colour, false});
        }
    }
}

bool GraphView::recolour()
{
    const std::vector<std::uint32_t>& colours = chart.colorCells();
    const int outlineFrom = chart.subsets() - chart.getComparisonSubsets();
    auto cellOf = [&](const DrawnSeries& d, int point) { return chart.firstCell(d.subset) + std::size_t(point); };
    auto itemAt = [this](std::size_t cell) { return QScatterDataItem(positionOf(cell)); };

    // Each series takes the shade most of its points now have; the points too far from it are
    // lifted out. Nothing is drawn differently until the lifted points are known to fit the pool.
    std::vector<std::uint32_t> bases(drawn.size());
    std::vector<std::size_t> lift;
    std::size_t drawnPoints = 0;
    for (std::size_t i = 0; i < poolFrom; ++i) {
        const DrawnSeries& d = drawn[i];
        bases[i] = d.colour;
        if (d.subset >= outlineFrom)
            continue;
        drawnPoints += d.points.size();
        const int shift = shadeShifts[std::size_t(d.subset)];
        struct Shade {
            std::uint32_t bucket;
            std::uint32_t colour;
            std::size_t count;
        };
        std::vector<Shade> shades;
        for (int p : d.points) {
            const std::uint32_t colour = colours[cellOf(d, p)] & 0x00FFFFFFU;
            const std::uint32_t bucket = bucketOf(colour, shift);
            const auto at = std::find_if(shades.begin(), shades.end(), [&](const Shade& x) { return x.bucket == bucket; });
            if (at != shades.end())
                ++at->count;
            else if (shades.size() < shadeLimit)
                shades.push_back(Shade{bucket, colour, 1});
        }
        if (shades.empty())
            continue;
        bases[i] = std::max_element(shades.begin(), shades.end(), [](const Shade& a, const Shade& b) {
                       return a.count < b.count;
                   })->colour;
        // As close as the shades that share a series when it is built.
        const int tolerance = (1 << shift) - 1;
        for (int p : d.points) {
            const std::size_t cell = cellOf(d, p);
            if (!nearColour(colours[cell] & 0x00FFFFFFU, bases[i], tolerance))
                lift.push_back(cell);
        }
    }
    // Each lifted point is a change of one item; past a few thousand, building afresh is cheaper.
    if (lift.size() > std::min(liftLimit, drawnPoints / 4 + 16))
        return false;

    // The lifted points by shade, one pool series each; they come in subset order.
    std::vector<std::uint32_t> liftColours;
    liftColours.reserve(lift.size());
    for (std::size_t cell : lift)
        liftColours.push_back(colours[cell] & 0x00FFFFFFU);
    std::vector<std::vector<int>> shown(drawn.size());
    std::vector<char> inUse(drawn.size(), 0);
    std::vector<std::uint32_t> poolColours(drawn.size());
    for (std::size_t i = poolFrom; i < drawn.size(); ++i)
        poolColours[i] = drawn[i].colour;
    std::vector<std::uint32_t> anchorColours(anchorCells.size());
    for (std::size_t subset = 0; subset < anchorCells.size(); ++subset) {
        if (anchorCells[subset] >= 0)
            anchorColours[subset] = bases[std::size_t(places[std::size_t(anchorCells[subset])].series)];
    }
    for (std::size_t runStart = 0; runStart < lift.size();) {
        const auto subset = std::size_t(chart.subsetOfCell(lift[runStart]));
        std::size_t runEnd = runStart;
        while (runEnd < lift.size() && std::size_t(chart.subsetOfCell(lift[runEnd])) == subset)
            ++runEnd;
        const auto [first, count] = pools[subset];
        if (count == 0)
            return false;
        const int shift = shadeShift(liftColours.data() + runStart, runEnd - runStart, count);
        std::unordered_map<std::uint32_t, std::size_t> byColour;
        for (std::size_t i = runStart; i < runEnd; ++i) {
            auto [at, added] = byColour.try_emplace(bucketOf(liftColours[i], shift), first + byColour.size());
            const std::size_t series = at->second;
            if (added) {
                inUse[series] = 1;
                poolColours[series] = liftColours[i];
            }
            shown[series].push_back(int(lift[i] - chart.firstCell(int(subset))));
            if (shown[series].size() > std::size_t(poolCapacities[subset]))
                return false;
            if (std::ptrdiff_t(lift[i]) == anchorCells[subset])
                anchorColours[subset] = poolColours[series];
        }
        runStart = runEnd;
    }
    for (std::size_t i = poolFrom; i < drawn.size(); ++i) {
        const std::size_t subset = std::size_t(drawn[i].subset);
        if (!inUse[i] && anchorCells[subset] >= 0) {
            shown[i].push_back(int(std::size_t(anchorCells[subset]) - chart.firstCell(int(subset))));
            poolColours[i] = anchorColours[subset];
        }
    }

    for (std::size_t i = 0; i < poolFrom; ++i) {
        if (bases[i] != drawn[i].colour) {
            drawn[i].colour = bases[i];
            drawn[i].series->setBaseColor(opaque(bases[i]));
        }
    }
    std::vector<char> nowLifted(isLifted.size(), 0);
    for (std::size_t cell : lift)
        nowLifted[cell] = 1;
    auto setItem = [&](std::size_t cell, const QScatterDataItem& item) {
        const Place& place = places[cell];
        drawn[std::size_t(place.series)].series->dataProxy()->setItem(place.item, item);
    };
    for (std::size_t cell : liftedCells) {
        if (!nowLifted[cell])
            setItem(cell, itemAt(cell));
    }
    for (std::size_t cell : lift) {
        if (!isLifted[cell])
            setItem(cell, hiddenItem());
    }
    // Only the pool items that changed are written, in one run per series.
    for (std::size_t i = poolFrom; i < drawn.size(); ++i) {
        DrawnSeries& d = drawn[i];
        d.lifted = inUse[i] != 0;
        if (shown[i] != d.points) {
            const std::size_t first = chart.firstCell(d.subset);
            QScatterDataArray items;
            items.reserve(qsizetype(std::max(shown[i].size(), d.points.size())));
            for (int p : shown[i])
                items.append(itemAt(first + std::size_t(p)));
            while (std::size_t(items.size()) < d.points.size())
                items.append(hiddenItem());
            d.series->dataProxy()->setItems(0, items);
            d.points = std::move(shown[i]);
        }
        if (!d.points.empty() && poolColours[i] != d.colour) {
            d.colour = poolColours[i];
            d.series->setBaseColor(opaque(d.colour));
        }
    }
    isLifted = std::move(nowLifted);
    liftedCells = std::move(lift);
    return true;
}

void GraphView::applyView()
{
    const ChartSettings& s = chart.settings();
    graph->axisX()->setTitle(s.xAxisLabel);
    graph->axisY()->setTitle(s.yAxisLabel);
    graph->axisZ()->setTitle(s.zAxisLabel);
    graph->axisZ()->setReversed(s.invertedZAxis);

    // A theme setter marks its part for the renderer even when the value stays: the label colour
    // alone draws every label again, tens of milliseconds. Only changes are set.
    Q3DTheme* theme = graph->activeTheme();
    auto update = [theme](auto get, auto set, const auto& value) {
        if ((theme->*get)() != value)
            (theme->*set)(value);
    };
    const QColor back = opaque(s.graphBackColor);
    update(&Q3DTheme::backgroundColor, &Q3DTheme::setBackgroundColor, back);
    update(&Q3DTheme::windowColor, &Q3DTheme::setWindowColor, back);
    update(&Q3DTheme::isGridEnabled, &Q3DTheme::setGridEnabled, chart.gridLineControl() != GridLineControl::NoGrid);
    update(&Q3DTheme::gridLineColor, &Q3DTheme::setGridLineColor, opaque(s.graphForeColor));
    update(&Q3DTheme::labelTextColor, &Q3DTheme::setLabelTextColor, QColor(Qt::black));
    update(&Q3DTheme::singleHighlightColor, &Q3DTheme::setSingleHighlightColor, opaque(s.highlightColor));

    Q3DCamera* camera = graph->scene()->activeCamera();
    // A build sets the view's direction again; the distance follows the zoom commands.
    if (chart.resetCount() != cameraResetSeen) {
        cameraResetSeen = chart.resetCount();
        camera->setXRotation(float(s.degreeOfRotation));
        camera->setYRotation(float(s.viewingHeight));
    }
    if (chart.zDistance() != zoomSeen) {
        zoomSeen = chart.zDistance();
        applyFit(framed);
    }
}

void GraphView::pickAt(QPoint at)
{
    pickCentre = at;
    pickTry = 0;
    picked.reset();
    graph->scene()->setSelectionQueryPosition(at);
}

void GraphView::pickAnswered(bool hit)
{
    // A point is a few pixels across: a click that lands beside one asks around it, nearest first.
    static const QPoint around[] = {{3, 0},  {-3, 0}, {0, 3},  {0, -3}, {3, 3},  {-3, 3},  {3, -3}, {-3, -3},
                                    {6, 0},  {-6, 0}, {0, 6},  {0, -6}, {5, 5},  {-5, 5},  {5, -5}, {-5, -5}};
    if (pickTry < 0)
        return;
    if (hit || std::size_t(pickTry) >= std::size(around)) {
        pickTry = -1;
        if (!hit)
            doubleClickPending = false;
        if (hit && picked)
            answerNow(*std::exchange(picked, std::nullopt));
        return;
    }
    graph->scene()->setSelectionQueryPosition(pickCentre + around[pickTry++]);
}

void GraphView::answerNow(const HotSpot& spot)
{
    // The graph tells its pick before it draws the frame: what the answer changes is drawn in that
    // same frame, not one frame later. Nothing here may wait for the graph, which is drawing.
    answeringPick = true;
    try {
        chart.raiseDataHotSpot(spot.subset, spot.point, spot.doubleClick);
    } catch (const std::exception& e) {
        const QString text = QString::fromStdString(e.what());
        QMetaObject::invokeMethod(this, [text] { prompt().showMessage(text); }, Qt::QueuedConnection);
    }
    answeringPick = false;
}

std::pair<int, int> GraphView::chartPointOf(const QScatter3DSeries* series, int item) const
{
    for (const DrawnSeries& d : drawn) {
        if (d.series == series) {
            if (item < 0 || item >= int(d.points.size()))
                break;
            return {d.subset, d.points[std::size_t(item)]};
        }
    }
    return {-1, -1};
}

void GraphView::itemSelected(const QScatter3DSeries* series, int item)
{
    // A selection cleared by the graph itself is no click.
    if (item < 0)
        return;
    const auto [subset, point] = chartPointOf(series, item);
    const bool doubleClick = std::exchange(doubleClickPending, false);
    if (subset < 0)
        return;
    // The graph's own pick is answered once it has finished (pickAnswered), within the same
    // frame; a selection made another way is answered after it.
    if (pickTry >= 0) {
        picked = HotSpot{subset, point, doubleClick};
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, spot = HotSpot{subset, point, doubleClick}] {
            try {
                chart.raiseDataHotSpot(spot.subset, spot.point, spot.doubleClick);
            } catch (const std::exception& e) {
                prompt().showMessage(QString::fromStdString(e.what()));
            }
        },
        Qt::QueuedConnection);
}

QImage GraphView::renderImage(QSize size)
{
    if (!size.isValid() || size.isEmpty())
        size = container->size().expandedTo(QSize(64, 64));
    // A picture too small to read a label in takes the screen's frame.
    if (size == container->size() || std::min(size.width(), size.height()) < 128) {
        if (frameStale)
            frameGraph();
        return graph->renderToImage(0, size);
    }
    // A picture of another shape is framed for its own size, the screen's frame kept.
    if (frameKey(size) != pictureFor) {
        pictureFor = frameKey(size);
        pictureFit = frame.fit(*graph, size);
    }
    applyFit(pictureFit);
    const QImage image = graph->renderToImage(0, size);
    applyFit(framed);
    return image;
}

QImage GraphView::pictureImage(QSize size)
{
    const QString text = chart.header();
    // The header's line takes a share of the picture's height, so that it reads alike on screen
    // and on a page.
    QFont font = header->font();
    font.setPixelSize(std::max(11, size.height() / 40));
    const int band = QFontMetrics(font).height() * 3 / 2;
    if (text.isEmpty() || size.height() < 4 * band)
        return renderImage(size);
    const QImage drawn = renderImage(QSize(size.width(), size.height() - band));
    if (drawn.isNull())
        return drawn;
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(opaque(chart.settings().graphBackColor));
    QPainter painter(&picture);
    painter.drawImage(0, band, drawn);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, size.width(), band), Qt::AlignCenter, text);
    painter.end();
    return picture;
}

bool GraphView::exportImage(const QString& path, QSize size, QString* error)
{
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QImage image = pictureImage(size);
    if (image.isNull())
        return fail(QStringLiteral("The graph could not be drawn."));
    const QString suffix = path.section(QLatin1Char('.'), -1).toLower();
    const char* format = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? "JPEG"
                         : suffix == QLatin1String("bmp")                                   ? "BMP"
                                                                                            : "PNG";
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // JPEG and BMP have no alpha: write the picture on its own background.
    const QImage out = qstrcmp(format, "PNG") == 0 ? image : image.convertToFormat(QImage::Format_RGB32);
    if (!writer.write(out))
        return fail(writer.errorString());
    // Put in place whole, as every file the program replaces: a failure leaves the file that was there.
    AtomicFile file(path);
    if (!file.open() || !file.write(bytes.constData(), static_cast<std::size_t>(bytes.size())) || !file.commit())
        return fail(file.errorReason());
    return true;
}

bool GraphView::print(QPrinter& printer, QString* error)
{
    // A PDF file is written aside and replaces the old one only when all of it is on the disk.
    PrintTarget target(printer);
    auto unwritten = [&] {
        const QString file = QDir::toNativeSeparators(printer.outputFileName());
        const QString unwrittenFile = QStringLiteral("%1 could not be written").arg(file);
        return target.errorReason().isEmpty() ? unwrittenFile : unwrittenFile + QStringLiteral(": ") + target.errorReason();
    };
    QPainter painter;
    QPagedPaintDevice* device = target.begin();
    if (!device || !painter.begin(device)) {
        if (error)
            *error = printer.outputFileName().isEmpty()
                         ? QStringLiteral("the printer %1 could not be opened").arg(printer.printerName())
                         : unwritten();
        return false;
    }
    const QRect page = painter.viewport();
    // Rendered at screen resolution and scaled to the page.
    QSize size = page.size();
    size.scale(QSize(2000, 2000).boundedTo(page.size()), Qt::KeepAspectRatio);
    QImage image = pictureImage(size);
    // The PDF writer has no grey mode of its own, as the printer's PDF engine had: a grey print
    // gets a grey picture.
    if (target.writesFile() && printer.colorMode() == QPrinter::GrayScale && !image.isNull())
        image = image.convertToFormat(QImage::Format_Grayscale8);
    if (!image.isNull())
        painter.drawImage(page, image);
    const bool ended = painter.end();
    if (error && image.isNull())
        *error = QStringLiteral("the graph could not be drawn");
    else if (error && !ended)
        *error = QStringLiteral("the page could not be finished");
    if (!ended || image.isNull())
        return false;
    if (!target.commit()) {
        if (error)
            *error = unwritten();
        return false;
    }
    return true;
}

void GraphView::openMaximized()
{
    // One maximised view at a time: a second click brings it to the front.
    if (maximised) {
        maximised->showMaximized();
        maximised->raise();
        maximised->activateWindow();
        return;
    }
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("GraphMaximized"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("View report point Graph"));
    dialog->setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new GraphView(chart, false, dialog);
    layout->addWidget(view);
    // The 3-D view is a window of its own inside the dialog and keeps the keys it is given: the
    // dialog's Escape would not reach it from there.
    view->graph->installEventFilter(new CloseOnEscape(dialog));
    // The graph has no size of its own to offer: a window left to size itself would be empty,
    // and a window manager does not map a window of no size. It is given the screen's room first.
    const QScreen* screen = window()->screen();
    dialog->setGeometry(screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768));
    dialog->showMaximized();
    maximised = dialog;
}

void GraphView::openPrintDialog()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString error;
    if (!print(printer, &error)) {
        prompt().showMessage(QStringLiteral("The graph could not be printed: ") + error + QLatin1Char('.'));
        return;
    }
    const QString file = printer.outputFileName();
    prompt().showMessage(file.isEmpty()
                             ? QStringLiteral("The graph was sent to the printer %1.").arg(printer.printerName())
                             : QStringLiteral("The graph was printed to %1.").arg(QDir::toNativeSeparators(file)));
}

void GraphView::openExportDialog()
{
    QDialog dialog(window());
    dialog.setWindowTitle(QStringLiteral("Export"));
    auto* form = new QFormLayout(&dialog);
    auto* width = new QSpinBox(&dialog);
    auto* height = new QSpinBox(&dialog);
    for (QSpinBox* box : {width, height})
        box->setRange(16, 8000);
    width->setValue(container->width());
    height->setValue(container->height());
    form->addRow(QStringLiteral("Width [pixels] :"), width);
    form->addRow(QStringLiteral("Height [pixels] :"), height);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString path = prompt().saveFileName(
        QStringLiteral("Export"),
        {QStringLiteral("PNG image (*.png)"), QStringLiteral("JPEG image (*.jpg)"), QStringLiteral("Bitmap image (*.bmp)")},
        QStringLiteral("png"), QString(), true);
    if (path.isEmpty())
        return;
    QString error;
    const QSize size(width->value(), height->value());
    const QString shown = QDir::toNativeSeparators(path);
    if (!exportImage(path, size, &error)) {
        prompt().showMessage(QStringLiteral("The graph could not be exported to %1: %2").arg(shown, error));
        return;
    }
    prompt().showMessage(
        QStringLiteral("The graph was exported to %1 (%2 x %3 pixels).").arg(shown).arg(size.width()).arg(size.height()));
}
