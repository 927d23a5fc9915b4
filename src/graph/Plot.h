#pragma once

#include "graph/ChartModel.h"
#include "graph/RecentResults.h"
#include "graph/ToolControl.h"
#include "model/MeasurePoint.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class Anomaly;
class KelverGrid;
class Electrode;

// The four subsets of the chart.
enum GraphSubset : int { ReportPoints = 0, ReceiverElectrodes = 1, CurrentElectrodes = 2, TargetOutline = 3 };

// The graph's fixed colours, 0x00BBGGRR.
namespace graphcolour {
inline constexpr std::uint32_t navy = 0x800000;   // receiver electrodes
inline constexpr std::uint32_t red = 0x0000FF;    // current electrodes
inline constexpr std::uint32_t teal = 0x808000;   // the target outline
inline constexpr std::uint32_t black = 0x000000;  // colour cells past a subset's points
inline constexpr std::uint32_t aqua = 0xFFFF00;   // the clicked receiver's electrodes
inline constexpr std::uint32_t purple = 0x800080; // the clicked current dipole's electrodes
} // namespace graphcolour

// One plotted report point.
struct GraphPoint {
    double absK = 0.0;
    bool inTarget = false;
    MeasurePoint point;
};

// Most report points a build plots: its build and first frame stay within a few seconds on a
// software renderer.
inline constexpr std::int64_t defaultPlotBound = 500'000;

// The report-point graph: rebuilds the whole chart from the survey-grid model, the target box and
// a survey-number filter, and answers the chart's clicks and commands. Between builds it keeps
// only the plotted report points, the counts, the |K| range and the point size. A plain value:
// copies share the chart, never own it.
//
// A survey with more report points than the bound is plotted as a selection of whole pairs in the
// walk's order, spread over every dipole and every receiver (with every point inside the shown
// target box when they fit), and the chart's header says so; the counts stay those of the whole
// survey. What the graph keeps grows with what it plots.
class Plot {
public:
    Plot() = default;
    explicit Plot(ChartModel* chart) : chart(chart) {}

    // 0x00BBGGRR to the chart's opaque colour word.
    static std::uint32_t toChartColor(const std::uint32_t& colour);
    // A grid coordinate of 9999 or more on either axis: the electrode lies at infinity and has no
    // point. The building and the highlighting ask this one question.
    static bool isAtInfinity(const Electrode& electrode);

    // surveyNumber -1 shows every survey number.
    void buildGraph(ToolControl& pointSizeBar, ToolControl& gridButton, const KelverGrid& grid, const Anomaly& target,
                    int surveyNumber);
    void setupChart(ToolControl& pointSizeBar, ToolControl& gridButton);

    // --- Subset arrays -----------------------------------------------------------------
    void setSubsetPoints(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z,
                         int subset);
    void setSubsetPoints(const double* xBegin, const double* xEnd, const double* yBegin, const double* yEnd,
                         const double* zBegin, const double* zEnd, int subset);
    void setSubsetXY(const double* xBegin, const double* xEnd, const double* yBegin, const double* yEnd, int subset);
    // Throws std::range_error("wrong number of z values") for more values than the chart's points.
    void setSubsetValues(const double* begin, const double* end, int propertyId, int subset, double fill);
    void setSubsetValues(const std::uint32_t* begin, const std::uint32_t* end, int propertyId, int subset,
                         std::uint32_t fill);
    void setPointColors(const std::vector<std::uint32_t>& colours, int propertyId, int subset, std::uint32_t fill);
    // Appends a box point in chart axes: x, -z, -y.
    static void addPoint(std::vector<double>& x, std::vector<double>& y, std::vector<double>& z, const Vec3& point);

    // --- Colour scale ------------------------------------------------------------------
    // |value| on the logarithmic scale from |smallest| (green) to |largest| (red); 0x00BBGGRR.
    static std::uint32_t valueToColor(double value, double smallest, double largest, float lightness);
    static float hueToRgb(float p, float q, float t);
    // valueToColor in two steps: the scale position of |value|, then its colour at a lightness.
    static float scaleOf(double value, double smallest, double largest);
    // scaleOf of each point's |K|, appended to `places`.
    static void scaleOfEach(const std::vector<GraphPoint>& points, double smallest, double largest,
                            std::vector<float>& places);
    static std::uint32_t colourAtScale(float position, float lightness);
    // colourAtScale, each (position, lightness) pair worked out once while it recurs.
    class ScaleColours {
    public:
        std::uint32_t at(float position, float lightness);

    private:
        RecentResults<std::uint32_t> recent;
    };

    // The 16-vertex line over the twelve edges of the box.
    static void addTargetBox(std::vector<double>& x, std::vector<double>& y, std::vector<double>& z,
                             const Cube& cube);

    // --- Clicks --------------------------------------------------------------------------
    QString getPointLabel(int subset, int point) const;
    void highlightPoint(int subset, int point, const Anomaly& target, const KelverGrid& grid);

    // --- Commands ------------------------------------------------------------------------
    void maximize();
    void showGridLines(bool show);
    void zoomIn();
    void zoomOut();
    void showPrintDialog();
    void showExportDialog();
    void setPointSize(int index);

    // The report points of the whole survey that the filter lets through, and how many of them lie
    // inside the shown target box; the points plotted are getPoints().
    std::int64_t getCountInTarget() const { return countInTarget; }
    std::int64_t getCountTotal() const { return countTotal; }
    std::int64_t getCountPlotted() const { return static_cast<std::int64_t>(points->size()); }
    // The most report points a build plots, at least 1.
    void setPlotBound(std::int64_t bound) { plotBound = std::max<std::int64_t>(1, bound); }
    std::int32_t getPointSizeIndex() const { return pointSizeIndex; }
    const std::vector<GraphPoint>& getPoints() const { return *points; }
    double getMinK() const { return minK; }
    double getMaxK() const { return maxK; }
    ChartModel* getChart() const { return chart; }

private:
    void zoomStep(float step);
    void makeReportPoints(const KelverGrid& grid, const Anomaly& target, int surveyNumber, std::vector<double>& xs,
                          std::vector<double>& ys, std::vector<double>& zs, std::vector<GraphPoint>& plotted);

    std::int64_t countInTarget = 0;
    std::int64_t countTotal = 0;
    std::int32_t pointSizeIndex = 1;
    // Shared with the chart, which composes the report points' labels from them when read. A build
    // writes the list again only when nothing else holds it: copies of the graph and the chart
    // keep the one they were given.
    std::shared_ptr<const std::vector<GraphPoint>> points = std::make_shared<std::vector<GraphPoint>>();
    ChartModel* chart = nullptr;
    double minK = 0.0;
    double maxK = 0.0;
    std::int64_t plotBound = defaultPlotBound;

    // The holders of the plotted points, each once, and per point the holders it was measured
    // with: a click compares each holder once, not each point. Their hint texts are made only
    // when a label is read or a click compares them: a build makes none.
    struct Holders {
        std::int32_t receiver = 0;
        std::int32_t dipole = 0;
    };
    std::vector<std::shared_ptr<const Kelver>> receiverHolders;
    std::vector<std::shared_ptr<const CurrentDipole>> dipoleHolders;
    // Per placed receiver and dipole in record order, its place in the lists above; -1 for a
    // holder with no point plotted.
    std::vector<std::int32_t> hintOfPlacedReceiver;
    std::vector<std::int32_t> hintOfPlacedDipole;
    // What an electrode subset's labels are made of, shared with the chart: per placed holder its
    // id and a copy of it (its points' copy, or one of its own when it has no point), whose hint is
    // made when read; per electrode point, its holder.
    struct HolderLabel {
        std::int32_t id = 0;
        std::shared_ptr<const Kelver> receiver;
        std::shared_ptr<const CurrentDipole> dipole;
        QString text() const { return receiver ? receiver->getHint() : dipole ? dipole->getHint() : QString(); }
    };
    struct ElectrodeLabels {
        std::vector<HolderLabel> holders;
        std::vector<std::int32_t> holderOfPoint;
    };
    std::shared_ptr<const ElectrodeLabels> receiverLabels;
    std::shared_ptr<const ElectrodeLabels> dipoleLabels;
    std::vector<Holders> pointHolders;
    // Per plotted point its place on the colour scale of this build: a click recolours every
    // point without taking two logarithms for each.
    std::vector<float> scalePlaces;
};
