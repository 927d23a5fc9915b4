#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

// The 3-D scatter chart as the report-point graph writes it: subsets of points with X, Y and Z
// arrays, per-point colours and labels, view settings and actions. It draws nothing itself: a
// view follows it through its listeners, and tests read back what was written.

// The chart's actions; writing one performs it at once.
enum class ChartAction : int { ReinitAndReset = 0, Maximize = 4, ExportDialog = 6, PrintDialog = 8, Reset = 19 };

enum class GridLineControl : int { YPlusXAxis = 0, YAxis = 1, XAxis = 2, NoGrid = 3 };

// Point sizes by their chart ordinal.
enum class ChartPointSize : int { Small = 0, Medium = 1, Large = 2, Micro = 3 };

// Ids of the array properties that take runs of values.
namespace chartarray {
inline constexpr int xData = 3013;
inline constexpr int yData = 3014;
inline constexpr int zData = 3472;
inline constexpr int pointColors = 3258;
} // namespace chartarray

// Cells without a point hold this value in every data array (2 to the 25th).
inline constexpr double chartNullValue = 33554432.0;

// The fixed configuration the graph writes at every build; the reset restores these defaults.
struct ChartSettings {
    int scrollSmoothness = 0;
    int mouseWheelZoomSmoothness = 0;
    int pinchZoomSmoothness = 0;
    int polyMode = 0;
    bool dxFitControlShape = true;
    int viewingHeight = 0;
    int degreeOfRotation = 0;
    float dxZoom = 0.0F;
    int rotationSpeed = 0;
    int rotationIncrement = 0;
    bool mouseDraggingX = false;
    bool mouseDraggingY = false;
    double nullDataValueX = 0.0;
    double nullDataValueY = 0.0;
    double nullDataValueZ = 0.0;
    QString xAxisLabel;
    QString yAxisLabel;
    QString zAxisLabel;
    int pointGradientStyle = 0;
    std::uint32_t pointBorderColor = 0;
    int lineSymbolThickness = 1;
    QString mainTitle = QStringLiteral("Title");
    QString subTitle = QStringLiteral("Subtitle");
    int renderEngine = 0;
    bool bitmapGradientMode = true;
    int quickStyle = 0;
    std::uint32_t graphBackColor = 0xFFFFFFFF;
    int plottingMethod = 0;
    int plottingMethodII = 0;
    int fontSize = 0;
    bool fixedFonts = false;
    int legendLocation = 0;
    bool showLegend = true;
    bool prepareImages = false;
    bool focalRect = true;
    bool cacheBmp = false;
    int showBoundingBox = 0;
    int rotationDetail = 0;
    std::uint32_t graphForeColor = 0xFF000000;
    int textShadows = 0;
    bool labelBold = false;
    bool allowPointsPlusLine = true;
    bool antiAliasGraphics = false;
    bool antiAliasText = false;
    bool allowDataHotSpots = false;
    bool cursorPromptTracking = true;
    std::uint32_t highlightColor = 0;
    bool usingXDataII = false;
    bool usingYDataII = false;
    bool usingZDataII = false;
    bool subsetByPoint = false;
    bool invertedZAxis = false;
    bool allowPopup = true;
};

// Render engines by their chart ordinal.
inline constexpr int renderGdiPlus = 2;
inline constexpr int renderDirect3D = 5;

class ChartListener {
public:
    virtual ~ChartListener() = default;
    virtual void chartAction(ChartAction action) = 0;
};

class ChartModel {
public:
    ChartModel();

    // --- Shape --------------------------------------------------------------------------
    // Changing the subset or point count keeps nothing of the arrays: every cell becomes null
    // (colours 0, labels empty), as the build writes them all afresh. A subset's data cells past
    // the last one written read chartNullValue, whatever the null settings.
    void setSubsets(int count);
    int subsets() const { return subsetCount; }
    void setPoints(int count);
    int points() const { return pointCount; }
    // The point counts written since the last reset, in order.
    const std::vector<int>& pointCountWrites() const { return pointWrites; }

    void setSubsetPointType(int subset, int type);
    int subsetPointType(int subset) const;
    void setSubsetForPointColors(int subset, int value);
    int subsetForPointColors(int subset) const;
    void setSubsetLineType(int subset, int type);
    void setSubsetColor(int subset, std::uint32_t colour);
    std::uint32_t subsetColor(int subset) const;
    void setComparisonSubsets(int count);
    int getComparisonSubsets() const { return comparisonSubsets; }
    void setPointSize(ChartPointSize size);
    ChartPointSize pointSize() const { return pointSizeValue; }
    // Grows with every change of what is drawn other than the per-point colours (shape, data
    // arrays, subset types and colours, point size): a view that has drawn the points may
    // recolour them in place while it stays the same.
    int layoutRevision() const { return layoutChanges; }

    // --- Arrays ------------------------------------------------------------------------
    // Stores `count` values from `first` on into the array property `id`. A run beyond the array
    // throws std::out_of_range and stores nothing.
    void storeValues(int id, int first, int count, const double* values);
    void storeValues(int id, int first, int count, const std::uint32_t* values);
    // Stores `count` copies of one value, as storeValues would store a run of them.
    void fillValues(int id, int first, int count, double value);
    void fillValues(int id, int first, int count, std::uint32_t value);
    // How many runs were stored since construction; shows that arrays go in bulk.
    int storeCallCount() const { return storeCalls; }

    double xValue(int subset, int point) const { return dataCell(xs, subset, point); }
    double yValue(int subset, int point) const { return dataCell(ys, subset, point); }
    double zValue(int subset, int point) const { return dataCell(zs, subset, point); }
    // Every cell, subset after subset (subset * points + point), made when asked: for reading back.
    std::vector<double> xArray() const { return flat(xs, nullTails(chartNullValue)); }
    std::vector<double> zArray() const { return flat(zs, nullTails(chartNullValue)); }

    // The cells held, packed: each subset's first heldPoints(subset) points from firstCell(subset)
    // on. A subset's points past those it holds have no point (null data) and its colour tail:
    // a subset of few points costs no cells for the others' count.
    const std::vector<double>& xCells() const { return xs; }
    const std::vector<double>& yCells() const { return ys; }
    const std::vector<double>& zCells() const { return zs; }
    const std::vector<std::uint32_t>& colorCells() const { return colours; }
    std::size_t firstCell(int subset) const { return firsts[static_cast<std::size_t>(subset)]; }
    int heldPoints(int subset) const
    {
        return static_cast<int>(firsts[static_cast<std::size_t>(subset) + 1] - firsts[static_cast<std::size_t>(subset)]);
    }
    // The subset whose held cells include `cell`.
    int subsetOfCell(std::size_t cell) const;

    // Single cells; a pair the chart does not hold reads 0 or empty and is not written.
    std::uint32_t pointColor(int subset, int point) const;
    void setPointColor(int subset, int point, std::uint32_t colour);
    std::vector<std::uint32_t> colorArray() const { return flat(colours, colourTails); }
    QString dataPointLabel(int subset, int point) const;
    void setDataPointLabel(int subset, int point, const QString& text);
    // The labels of a subset's points, composed when one is read: a subset of many points is not
    // labelled cell by cell at every build. A label written to a cell comes first; the next change
    // of the shape drops the source.
    void setLabelSource(int subset, std::function<QString(int point)> source);

    // --- Settings and view -------------------------------------------------------------
    // A line shown above the graph, in its exports and prints; empty for none. The reset keeps it:
    // each build writes it.
    void setHeader(const QString& text) { headerText = text; }
    const QString& header() const { return headerText; }
    ChartSettings& settings() { return settingsValue; }
    const ChartSettings& settings() const { return settingsValue; }
    float zDistance() const { return zDistanceValue; }
    void setZDistance(float value) { zDistanceValue = value; }
    GridLineControl gridLineControl() const { return gridLines; }
    void setGridLineControl(GridLineControl value) { gridLines = value; }
    bool isDxAvailable() const { return dxAvailable; }
    void setDxAvailable(bool value) { dxAvailable = value; }

    // Back to the library's defaults: settings, subsets and arrays. The viewing distance, the
    // grid-line control and the point size are the user's and stay.
    void reset();
    // Grows with every reset: a view sets its camera again after one.
    int resetCount() const { return resets; }

    // --- Actions and events ------------------------------------------------------------
    // Performs an action: every listener hears it, in the order they were added.
    void perform(ChartAction action);
    const std::vector<ChartAction>& actions() const { return actionLog; }
    void clearActions() { actionLog.clear(); }
    void addListener(ChartListener* listener);
    void removeListener(ChartListener* listener);

    // A click on a point (subset, point; double click) and a mouse press (Qt::MouseButton value).
    std::function<void(int, int, bool)> onDataHotSpot;
    std::function<void(int)> onMouseDown;
    void raiseDataHotSpot(int subset, int point, bool doubleClick);
    void raiseMouseDown(int button);

private:
    double dataCell(const std::vector<double>& array, int subset, int point) const;
    template <class T>
    std::vector<T> flat(const std::vector<T>& packed, const std::vector<T>& tails) const;
    std::vector<double> nullTails(double value) const { return std::vector<double>(firsts.size() - 1, value); }
    long cellIndex(int subset, int point) const;
    // The held cell of a point, -1 past those the subset holds.
    long heldCell(int subset, int point) const;
    // Holds the subset's first `count` points, the new cells null with the colour tail.
    void hold(int subset, int count);
    void reshape();
    std::vector<double>& dataArray(int id);
    template <class T>
    void storeRun(std::vector<T>& array, int first, int count, const T* values);
    template <class T>
    void fillRun(std::vector<T>& array, int first, int count, T value);
    void growPerSubset(int subset);

    int subsetCount = 1;
    int pointCount = 0;
    std::vector<int> pointWrites;
    std::vector<int> pointTypes;
    std::vector<int> forPointColors;
    std::vector<int> lineTypes;
    std::vector<std::uint32_t> subsetColors;
    int comparisonSubsets = 0;
    ChartPointSize pointSizeValue = ChartPointSize::Small;
    // Kept through a reshape: the next build writes as many cells again without new pages.
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<double> zs;
    std::vector<std::uint32_t> colours;
    // Per subset its first held cell, and one more for the end; per subset its colour tail.
    std::vector<std::size_t> firsts;
    std::vector<std::uint32_t> colourTails;
    // Only the cells written: most cells of a subset have no label or one from its source.
    std::unordered_map<std::size_t, QString> labels;
    std::vector<std::function<QString(int)>> labelSources;
    int storeCalls = 0;
    int layoutChanges = 0;
    ChartSettings settingsValue;
    QString headerText;
    float zDistanceValue = -25.0F;
    GridLineControl gridLines = GridLineControl::YPlusXAxis;
    bool dxAvailable = false;
    int resets = 0;
    std::vector<ChartAction> actionLog;
    std::vector<ChartListener*> listeners;
};
