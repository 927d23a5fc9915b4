// The report-point graph's build: chart set-up, report points, electrodes, outline and write-out.
#include "graph/Plot.h"

#include "graph/GraphTab.h"
#include "model/Anomaly.h"
#include "model/KelverGrid.h"
#include "model/MeasureWalk.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace {

constexpr double noSmallestK = 999999999999.0;
constexpr float lightnessPlain = 0.5F;
constexpr float lightnessInTarget = 0.22F;

std::uint32_t argb(std::uint32_t alpha, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return (alpha << 24) | (b << 16) | (g << 8) | r;
}

// A pair is shown when it shares the asked survey number, or for -1 any number (or neither has one).
bool passesFilter(const std::set<int>& receiver, const std::set<int>& dipole, int surveyNumber)
{
    if (surveyNumber == -1)
        return isListedPair(receiver, dipole);
    return receiver.count(surveyNumber) != 0 && dipole.count(surveyNumber) != 0;
}

// The report points of the whole survey that the filter lets through: survey-number sets are
// compared, not pairs.
std::int64_t listedReportPoints(const KelverGrid& grid, int surveyNumber)
{
    if (surveyNumber == -1)
        return countListedMeasurePoints(grid, std::numeric_limits<long long>::max());
    auto carrying = [surveyNumber](const auto& holders) {
        std::int64_t n = 0;
        for (const auto& h : holders)
            n += !h.isUnplaced() && h.surveyNumbersRef().count(surveyNumber) != 0 ? 1 : 0;
        return n;
    };
    return 2 * carrying(grid.getKelvers()) * carrying(grid.getDipoles());
}

// The pairs the filter lets through, in the walk's order.
template <class Fn>
void forEachShownPair(const KelverGrid& grid, int surveyNumber, Fn&& fn)
{
    forEachMeasurePair(grid, [&](const std::shared_ptr<const CurrentDipole>& dipole,
                                 const std::shared_ptr<const Kelver>& receiver) {
        if (passesFilter(receiver->surveyNumbersRef(), dipole->surveyNumbersRef(), surveyNumber))
            fn(dipole, receiver);
    });
}

// Whether the report point of a receiver channel and a dipole lies inside the box, found as the
// measure point finds it but without making one: the in-target test of every point of a large
// survey. The depth, most of the work, only for points under the box.
bool reportPointInside(const Anomaly& box, int channel, const Kelver& receiver, const CurrentDipole& dipole,
                       const GridExtent& extent)
{
    auto metres = [&extent](const Electrode& e) {
        return Vec3(e.getXMeters(extent.spacingX), e.getYMeters(extent.spacingY), 0.0);
    };
    const Vec3 a = metres(dipole.electrode(0));
    const Vec3 b = metres(dipole.electrode(1));
    const Vec3 m = metres(receiver.electrode(channel));
    const Vec3 n = metres(receiver.electrode(1));
    const Vec3 report = MeasurePoint::computeReportPoint(a, b, m, n, extent);
    if (!(box.getX() <= report.x && report.x <= box.getX() + box.getWidth() && box.getY() <= report.y &&
          report.y <= box.getY() + box.getHeight()))
        return false;
    return box.contains(report.x, report.y, -MeasurePoint::computePseudoDepth(a, b, m, n).z);
}

// Takes `wanted` of `candidates` items met one by one, evenly spaced from the first: item i when
// i * wanted mod candidates < wanted, so every k-th when candidates is k times wanted. With no
// fewer wanted than candidates it takes them all.
class EvenPick {
public:
    EvenPick(std::int64_t wanted, std::int64_t candidates) : wanted(wanted), candidates(candidates) {}
    bool next()
    {
        if (wanted >= candidates)
            return true;
        const bool take = rest < wanted;
        rest += wanted;
        if (rest >= candidates)
            rest -= candidates;
        return take;
    }

private:
    std::int64_t wanted;
    std::int64_t candidates;
    std::int64_t rest = 0;
};

} // namespace

std::uint32_t Plot::toChartColor(const std::uint32_t& colour)
{
    return argb(255, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

bool Plot::isAtInfinity(const Electrode& electrode)
{
    return electrode.getX() >= infinityThreshold || electrode.getY() >= infinityThreshold;
}

void Plot::buildGraph(ToolControl& pointSizeBar, ToolControl& gridButton, const KelverGrid& grid,
                      const Anomaly& target, int surveyNumber)
{
    minK = noSmallestK;
    maxK = 0.0;
    // A new list: the chart's labels of the last build keep theirs.
    auto plotted = std::make_shared<std::vector<GraphPoint>>();
    points = plotted;
    receiverHints.clear();
    dipoleHints.clear();
    pointHolders.clear();

    setupChart(pointSizeBar, gridButton);

    const std::int64_t dipoles = grid.getDipoleCount();
    const std::int64_t receivers = grid.getKelverCount();

    // Every combination before the filter; replaced by the real count before the write-out.
    const std::int64_t provisional = 2 * dipoles * receivers;
    chart->setSubsets(4);
    chart->setPoints(static_cast<int>(std::min<std::int64_t>(provisional, std::numeric_limits<std::int32_t>::max())));
    chart->setSubsetForPointColors(0, 0);
    chart->setSubsetPointType(0, 3);
    chart->setSubsetPointType(1, 11);
    chart->setSubsetForPointColors(1, 1);
    chart->setSubsetPointType(2, 11);
    chart->setSubsetForPointColors(2, 2);
    chart->setComparisonSubsets(1);
    chart->setSubsetLineType(3, 0);
    chart->setSubsetColor(3, toChartColor(graphcolour::teal));
    if (pointSizeIndex >= 0 && pointSizeIndex <= 3)
        chart->setPointSize(static_cast<ChartPointSize>(pointSizeIndex));

    std::map<int, std::vector<double>> subsetX;
    std::map<int, std::vector<double>> subsetY;
    std::map<int, std::vector<double>> subsetZ;
    std::map<int, std::vector<QString>> subsetLabels;
    std::map<int, std::vector<std::uint32_t>> subsetColors;

    makeReportPoints(grid, target, surveyNumber, subsetX, subsetY, subsetZ, *plotted);

    if (target.getShow() != 0)
        addTargetBox(subsetX[TargetOutline], subsetY[TargetOutline], subsetZ[TargetOutline], target.toCube());

    // An unplaced electrode of a partly placed holder keeps its place in the subset but draws
    // nothing: null values, not a point at the origin.
    const double spacingX = grid.getSpacingX();
    const double spacingY = grid.getSpacingY();
    const ChartSettings& s = chart->settings();
    auto addElectrode = [&](int subset, const Electrode& e) {
        subsetX[subset].push_back(e.isPlaced() ? e.getXMeters(spacingX) : s.nullDataValueX);
        subsetY[subset].push_back(e.isPlaced() ? 0.0 : s.nullDataValueY);
        subsetZ[subset].push_back(e.isPlaced() ? -e.getYMeters(spacingY) : s.nullDataValueZ);
    };

    // A placed holder's first `electrodes` electrodes, each labelled with the holder's hint.
    auto addHolder = [&](int subset, const auto& holder, int electrodes, std::uint32_t colour) {
        if (holder.isUnplaced())
            return;
        const QString hint = holder.getHint();
        for (int e = 0; e < electrodes; ++e) {
            addElectrode(subset, holder.electrode(e));
            subsetLabels[subset].push_back(hint);
            subsetColors[subset].push_back(toChartColor(colour));
        }
    };
    for (const CurrentDipole& dipole : grid.getDipoles())
        addHolder(CurrentElectrodes, dipole, isAtInfinity(dipole.electrode(1)) ? 1 : 2, graphcolour::red);
    for (const Kelver& receiver : grid.getKelvers())
        addHolder(ReceiverElectrodes, receiver, 3, graphcolour::navy);

    std::vector<std::uint32_t>& reportColors = subsetColors[ReportPoints];
    reportColors.reserve(points->size());
    const bool shown = target.getShow() != 0;
    for (const GraphPoint& p : *points) {
        const float lightness = shown && p.inTarget ? lightnessInTarget : lightnessPlain;
        reportColors.push_back(toChartColor(valueToColor(p.absK, minK, maxK, lightness)));
    }

    std::size_t n = subsetX[ReportPoints].size();
    for (int subset = ReceiverElectrodes; subset <= TargetOutline; ++subset)
        n = std::max(n, subsetX[subset].size());

    chart->setPoints(static_cast<int>(n));
    for (int subset = 0; subset < chart->subsets(); ++subset) {
        if (const auto colours = subsetColors.find(subset); colours != subsetColors.end())
            setPointColors(colours->second, chartarray::pointColors, subset, toChartColor(graphcolour::black));
        setSubsetPoints(subsetX[subset], subsetY[subset], subsetZ[subset], subset);
        if (const auto labels = subsetLabels.find(subset); labels != subsetLabels.end()) {
            for (std::size_t i = 0; i < labels->second.size(); ++i)
                chart->setDataPointLabel(subset, static_cast<int>(i), labels->second[i]);
        }
    }
    // A report point's label is composed when a click asks for it.
    chart->setLabelSource(ReportPoints, [plotted = points](int point) {
        return static_cast<std::size_t>(point) < plotted->size() ? (*plotted)[static_cast<std::size_t>(point)].point.getLabel()
                                                                 : QString();
    });
    chart->setHeader(graphtab::shownPointsHeader(getCountPlotted(), countTotal));
    chart->perform(ChartAction::ReinitAndReset);
}

void Plot::makeReportPoints(const KelverGrid& grid, const Anomaly& target, int surveyNumber,
                            std::map<int, std::vector<double>>& subsetX, std::map<int, std::vector<double>>& subsetY,
                            std::map<int, std::vector<double>>& subsetZ, std::vector<GraphPoint>& plotted)
{
    std::vector<double>& xs = subsetX[ReportPoints];
    std::vector<double>& ys = subsetY[ReportPoints];
    std::vector<double>& zs = subsetZ[ReportPoints];
    const bool shown = target.getShow() != 0;
    countTotal = listedReportPoints(grid, surveyNumber);
    countInTarget = 0;

    // Past the bound the points inside the target box are counted first, keeping nothing per
    // point: when they fit, all are plotted and the rest of the bound goes to the others.
    const bool selecting = countTotal > plotBound;
    const GridExtent extent = GridExtent::of(grid);
    auto inside = [&](int channel, const Kelver& receiver, const CurrentDipole& dipole) {
        return reportPointInside(target, channel, receiver, dipole, extent);
    };
    // Where in the walk the points inside lie, while they fit: the second pass only looks them up.
    std::vector<std::int64_t> insideAt;
    if (selecting && shown) {
        std::int64_t at = 0;
        forEachShownPair(grid, surveyNumber, [&](const auto& dipole, const auto& receiver) {
            for (int channel : {0, 2}) {
                if (inside(channel, *receiver, *dipole)) {
                    if (++countInTarget <= plotBound)
                        insideAt.push_back(at);
                }
                ++at;
            }
        });
    }
    const bool keepTarget = selecting && shown && countInTarget <= plotBound;
    if (!keepTarget)
        std::vector<std::int64_t>().swap(insideAt);
    std::size_t nextInside = 0;
    std::int64_t at = 0;
    EvenPick pick(keepTarget ? plotBound - countInTarget : plotBound,
                  keepTarget ? countTotal - countInTarget : countTotal);

    // Room for what is plotted: growing by doubling moves each point and its measure point several
    // times, much of a large build's time.
    const auto plottedCount = static_cast<std::size_t>(std::min(countTotal, plotBound));
    for (auto* values : {&xs, &ys, &zs})
        values->reserve(plottedCount);
    plotted.reserve(plottedCount);
    pointHolders.reserve(plottedCount);

    std::unordered_map<const Kelver*, std::int32_t> receiverSlots;
    const CurrentDipole* lastDipole = nullptr;
    forEachShownPair(grid, surveyNumber, [&](const std::shared_ptr<const CurrentDipole>& dipole,
                                             const std::shared_ptr<const Kelver>& receiver) {
        for (int channel : {0, 2}) {
            const std::int64_t here = at++;
            bool inTarget = false;
            if (keepTarget) {
                inTarget = nextInside < insideAt.size() && insideAt[nextInside] == here;
                if (inTarget)
                    ++nextInside;
                else if (!pick.next())
                    continue;
            } else if (!pick.next()) {
                continue;
            }
            GraphPoint graphPoint;
            graphPoint.point = MeasurePoint(channel, receiver, dipole, &grid);
            const MeasurePoint& p = graphPoint.point;
            if (!keepTarget) {
                inTarget = shown && target.contains(p.getX(), p.getY(), p.getZ());
                if (!selecting && inTarget)
                    ++countInTarget;
            }
            // The holders of the plotted points, each hint made once.
            if (dipole.get() != lastDipole) {
                lastDipole = dipole.get();
                dipoleHints.push_back(dipole->getHint());
            }
            auto [slot, added] =
                receiverSlots.try_emplace(receiver.get(), static_cast<std::int32_t>(receiverHints.size()));
            if (added)
                receiverHints.push_back(receiver->getHint());
            pointHolders.push_back(Holders{slot->second, static_cast<std::int32_t>(dipoleHints.size()) - 1});

            xs.push_back(p.getX());
            ys.push_back(p.getZ());
            zs.push_back(-p.getY());
            const double absK = std::fabs(p.getK());
            graphPoint.absK = absK;
            graphPoint.inTarget = inTarget;
            plotted.push_back(std::move(graphPoint));
            if (minK > absK)
                minK = absK;
            if (absK > maxK)
                maxK = absK;
        }
    });
}

void Plot::setupChart(ToolControl& pointSizeBar, ToolControl& gridButton)
{
    chart->reset();
    const bool direct = chart->isDxAvailable();
    const ChartSettings defaults;
    // In the order the set-up writes them; what it does not write keeps the reset's value.
    chart->settings() = ChartSettings{
        // View and navigation.
        .scrollSmoothness = 4, .mouseWheelZoomSmoothness = 10, .pinchZoomSmoothness = 2, .polyMode = 4,
        .dxFitControlShape = false, .viewingHeight = 35, .degreeOfRotation = 145, .dxZoom = 0.0F,
        .rotationSpeed = 50, .rotationIncrement = 4, .mouseDraggingX = true, .mouseDraggingY = true,
        .nullDataValueX = chartNullValue, .nullDataValueY = chartNullValue, .nullDataValueZ = chartNullValue,
        // Axes, points and titles.
        .xAxisLabel = QStringLiteral("X [m]"), .yAxisLabel = QStringLiteral("Report point [m]"),
        .zAxisLabel = QStringLiteral("Y [m]"),
        .pointGradientStyle = 17, .pointBorderColor = argb(100, 0, 0, 0), .lineSymbolThickness = 3,
        .mainTitle = QString(), .subTitle = QString(),
        // The render engine; style and back colour are written under Direct3D only.
        .renderEngine = direct ? renderDirect3D : renderGdiPlus, .bitmapGradientMode = false,
        .quickStyle = direct ? 8 : defaults.quickStyle,
        .graphBackColor = direct ? argb(255, 234, 234, 234) : defaults.graphBackColor,
        // Plotting, fonts, legend, interaction and data form.
        .plottingMethod = 0, .plottingMethodII = 1, .fontSize = 1, .fixedFonts = true, .legendLocation = 2,
        .showLegend = false, .prepareImages = true, .focalRect = false, .cacheBmp = true,
        .showBoundingBox = 2, .rotationDetail = 2, .graphForeColor = argb(255, 192, 192, 192),
        .textShadows = 1, .labelBold = true, .allowPointsPlusLine = false,
        .antiAliasGraphics = true, .antiAliasText = true, .allowDataHotSpots = true, .cursorPromptTracking = false,
        .highlightColor = argb(255, 0, 0, 0),
        .usingXDataII = true, .usingYDataII = true, .usingZDataII = true, .subsetByPoint = true,
        .invertedZAxis = true, .allowPopup = false,
    };
    pointSizeBar.setEnabled(!direct);
    gridButton.setEnabled(!direct);
    pointSizeBar.setVisible(!direct);
    gridButton.setVisible(!direct);
}

// --- Subset arrays ------------------------------------------------------------------------

void Plot::setSubsetPoints(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z,
                           int subset)
{
    setSubsetPoints(x.data(), x.data() + x.size(), y.data(), y.data() + y.size(), z.data(), z.data() + z.size(),
                    subset);
}

void Plot::setSubsetPoints(const double* xBegin, const double* xEnd, const double* yBegin, const double* yEnd,
                           const double* zBegin, const double* zEnd, int subset)
{
    setSubsetXY(xBegin, xEnd, yBegin, yEnd, subset);
    setSubsetValues(zBegin, zEnd, chartarray::zData, subset, chart->settings().nullDataValueZ);
}

void Plot::setSubsetXY(const double* xBegin, const double* xEnd, const double* yBegin, const double* yEnd,
                       int subset)
{
    setSubsetValues(xBegin, xEnd, chartarray::xData, subset, chart->settings().nullDataValueX);
    setSubsetValues(yBegin, yEnd, chartarray::yData, subset, chart->settings().nullDataValueY);
}

namespace {

template <class T>
void storeSubset(ChartModel& chart, const T* begin, const T* end, int propertyId, int subset, T fill)
{
    const auto n = static_cast<std::int64_t>(end - begin);
    const std::int64_t cells = chart.points();
    if (n > cells)
        throw std::range_error("wrong number of z values");
    const std::int64_t first = static_cast<std::int64_t>(subset) * cells;
    if (n > 0)
        chart.storeValues(propertyId, static_cast<int>(first), static_cast<int>(n), begin);
    if (n < cells) {
        const std::vector<T> rest(static_cast<std::size_t>(cells - n), fill);
        chart.storeValues(propertyId, static_cast<int>(first + n), static_cast<int>(cells - n), rest.data());
    }
}

} // namespace

void Plot::setSubsetValues(const double* begin, const double* end, int propertyId, int subset, double fill)
{
    storeSubset(*chart, begin, end, propertyId, subset, fill);
}

void Plot::setSubsetValues(const std::uint32_t* begin, const std::uint32_t* end, int propertyId, int subset,
                           std::uint32_t fill)
{
    storeSubset(*chart, begin, end, propertyId, subset, fill);
}

void Plot::setPointColors(const std::vector<std::uint32_t>& colours, int propertyId, int subset, std::uint32_t fill)
{
    setSubsetValues(colours.data(), colours.data() + colours.size(), propertyId, subset, fill);
}

void Plot::addPoint(std::vector<double>& x, std::vector<double>& y, std::vector<double>& z, const Vec3& point)
{
    x.push_back(point.getX());
    y.push_back(-point.getZ());
    z.push_back(-point.getY());
}

void Plot::addTargetBox(std::vector<double>& x, std::vector<double>& y, std::vector<double>& z, const Cube& cube)
{
    x.clear();
    y.clear();
    z.clear();
    const Face top = cube.getFace0();
    const Face front = cube.getFace3();
    const Face right = cube.getFace5();
    const Face back = cube.getFace2();
    const Face left = cube.getFace4();
    for (const Vec3& v : {top.getCorner0(), top.getCorner1(), top.getCorner3(), top.getCorner2(), top.getCorner0(),
                          front.getCorner2(), front.getCorner3(), front.getCorner1(), right.getCorner2(),
                          right.getCorner3(), right.getCorner1(), back.getCorner3(), back.getCorner2(),
                          back.getCorner0(), left.getCorner3(), left.getCorner2()})
        addPoint(x, y, z, v);
}
