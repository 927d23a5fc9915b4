// The chart stand-in: shape, arrays, settings and actions of the report-point graph's chart.
#include "graph/ChartModel.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Keep only the latest actions: the log is for reading back, not a history of the run.
constexpr std::size_t actionLogLimit = 256;

template <class T>
T perSubset(const std::vector<T>& values, int subset, T none)
{
    if (subset < 0 || static_cast<std::size_t>(subset) >= values.size())
        return none;
    return values[static_cast<std::size_t>(subset)];
}

} // namespace

ChartModel::ChartModel()
{
    reshape();
}

void ChartModel::setSubsets(int count)
{
    subsetCount = std::max(0, count);
    reshape();
}

void ChartModel::setPoints(int count)
{
    pointCount = std::max(0, count);
    if (pointWrites.size() < 16)
        pointWrites.push_back(pointCount);
    reshape();
}

void ChartModel::reshape()
{
    ++layoutChanges;
    shapePending = true;
    xs.clear();
    ys.clear();
    zs.clear();
    colours.clear();
    labels.clear();
    labelSources.clear();
}

void ChartModel::ensureShape() const
{
    if (!shapePending)
        return;
    shapePending = false;
    const auto cells = static_cast<std::size_t>(subsetCount) * static_cast<std::size_t>(pointCount);
    xs.assign(cells, chartNullValue);
    ys.assign(cells, chartNullValue);
    zs.assign(cells, chartNullValue);
    colours.assign(cells, 0U);
}

void ChartModel::setComparisonSubsets(int count)
{
    comparisonSubsets = count;
    ++layoutChanges;
}

void ChartModel::setPointSize(ChartPointSize size)
{
    if (size == pointSizeValue)
        return;
    pointSizeValue = size;
    ++layoutChanges;
}

// Every per-subset setter comes through here: each is a change of what is drawn.
void ChartModel::growPerSubset(int subset)
{
    ++layoutChanges;
    const auto size = static_cast<std::size_t>(subset) + 1;
    if (pointTypes.size() < size) {
        pointTypes.resize(size, 0);
        forPointColors.resize(size, 0);
        lineTypes.resize(size, 0);
        subsetColors.resize(size, 0U);
    }
}

void ChartModel::setSubsetPointType(int subset, int type)
{
    if (subset < 0)
        return;
    growPerSubset(subset);
    pointTypes[static_cast<std::size_t>(subset)] = type;
}

int ChartModel::subsetPointType(int subset) const
{
    return perSubset(pointTypes, subset, 0);
}

void ChartModel::setSubsetForPointColors(int subset, int value)
{
    if (subset < 0)
        return;
    growPerSubset(subset);
    forPointColors[static_cast<std::size_t>(subset)] = value;
}

int ChartModel::subsetForPointColors(int subset) const
{
    return perSubset(forPointColors, subset, 0);
}

void ChartModel::setSubsetLineType(int subset, int type)
{
    if (subset < 0)
        return;
    growPerSubset(subset);
    lineTypes[static_cast<std::size_t>(subset)] = type;
}

int ChartModel::subsetLineType(int subset) const
{
    return perSubset(lineTypes, subset, 0);
}

void ChartModel::setSubsetColor(int subset, std::uint32_t colour)
{
    if (subset < 0)
        return;
    growPerSubset(subset);
    subsetColors[static_cast<std::size_t>(subset)] = colour;
}

std::uint32_t ChartModel::subsetColor(int subset) const
{
    return perSubset(subsetColors, subset, 0U);
}

long ChartModel::cellIndex(int subset, int point) const
{
    if (subset < 0 || subset >= subsetCount || point < 0 || point >= pointCount)
        return -1;
    return static_cast<long>(subset) * pointCount + point;
}

std::vector<double>& ChartModel::dataArray(int id)
{
    ensureShape();
    switch (id) {
    case chartarray::xData:
        return xs;
    case chartarray::yData:
        return ys;
    case chartarray::zData:
        return zs;
    default:
        throw std::invalid_argument("not a data array");
    }
}

namespace {

template <class T>
void storeRun(std::vector<T>& array, int first, int count, const T* values)
{
    if (first < 0 || count < 0 || static_cast<std::size_t>(first) + static_cast<std::size_t>(count) > array.size())
        throw std::out_of_range("run beyond the chart array");
    std::copy(values, values + count, array.begin() + first);
}

template <class T>
void fillRun(std::vector<T>& array, int first, int count, T value)
{
    if (first < 0 || count < 0 || static_cast<std::size_t>(first) + static_cast<std::size_t>(count) > array.size())
        throw std::out_of_range("run beyond the chart array");
    std::fill_n(array.begin() + first, count, value);
}

} // namespace

void ChartModel::fillValues(int id, int first, int count, double value)
{
    fillRun(dataArray(id), first, count, value);
    ++storeCalls;
    ++layoutChanges;
}

void ChartModel::fillValues(int id, int first, int count, std::uint32_t value)
{
    if (id != chartarray::pointColors)
        throw std::invalid_argument("not a colour array");
    ensureShape();
    fillRun(colours, first, count, value);
    ++storeCalls;
}

void ChartModel::storeValues(int id, int first, int count, const double* values)
{
    storeRun(dataArray(id), first, count, values);
    ++storeCalls;
    ++layoutChanges;
}

void ChartModel::storeValues(int id, int first, int count, const std::uint32_t* values)
{
    if (id != chartarray::pointColors)
        throw std::invalid_argument("not a colour array");
    ensureShape();
    storeRun(colours, first, count, values);
    ++storeCalls;
}

void ChartModel::setPointColor(int subset, int point, std::uint32_t colour)
{
    const long index = cellIndex(subset, point);
    ensureShape();
    if (index >= 0)
        colours[static_cast<std::size_t>(index)] = colour;
}

QString ChartModel::dataPointLabel(int subset, int point) const
{
    const long index = cellIndex(subset, point);
    ensureShape();
    if (index < 0)
        return QString();
    if (const auto written = labels.find(static_cast<std::size_t>(index)); written != labels.end())
        return written->second;
    const auto source = static_cast<std::size_t>(subset);
    return source < labelSources.size() && labelSources[source] ? labelSources[source](point) : QString();
}

void ChartModel::setDataPointLabel(int subset, int point, const QString& text)
{
    const long index = cellIndex(subset, point);
    ensureShape();
    if (index >= 0)
        labels[static_cast<std::size_t>(index)] = text;
}

void ChartModel::setLabelSource(int subset, std::function<QString(int point)> source)
{
    if (subset < 0 || subset >= subsetCount)
        return;
    if (labelSources.size() <= static_cast<std::size_t>(subset))
        labelSources.resize(static_cast<std::size_t>(subset) + 1);
    labelSources[static_cast<std::size_t>(subset)] = std::move(source);
}

void ChartModel::reset()
{
    ++resets;
    settingsValue = ChartSettings();
    subsetCount = 1;
    pointCount = 0;
    pointTypes.clear();
    forPointColors.clear();
    lineTypes.clear();
    subsetColors.clear();
    comparisonSubsets = 0;
    pointWrites.clear();
    reshape();
}

void ChartModel::perform(ChartAction action)
{
    if (actionLog.size() >= actionLogLimit)
        actionLog.erase(actionLog.begin(), actionLog.begin() + actionLogLimit / 2);
    actionLog.push_back(action);
    if (action == ChartAction::Reset)
        reset();
    // A copy: a listener may remove itself while it is told.
    const std::vector<ChartListener*> told = listeners;
    for (ChartListener* listener : told)
        listener->chartAction(action);
}

void ChartModel::addListener(ChartListener* listener)
{
    if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void ChartModel::removeListener(ChartListener* listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void ChartModel::raiseDataHotSpot(int subset, int point, bool doubleClick)
{
    if (onDataHotSpot)
        onDataHotSpot(subset, point, doubleClick);
}

void ChartModel::raiseMouseDown(int button)
{
    if (onMouseDown)
        onMouseDown(button);
}
