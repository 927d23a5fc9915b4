// The chart stand-in: shape, arrays, settings and actions of the report-point graph's chart.
#include "graph/ChartModel.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

namespace {

// Keep only the latest actions: the log is for reading back, not a history of the run.
constexpr std::size_t actionLogLimit = 256;

// The per-subset vectors grow only when a setting is made, so a subset past their end has never
// been set and reads as `none`.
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
    // Gives `firsts` its closing entry and each subset its colour tail, which the cell lookups
    // index.
    reshape();
}

void ChartModel::setSubsets(int count)
{
    subsetCount = std::max(0, count);
    // Even an unchanged count drops every cell, label and label source, so the shape has to be set
    // before the data. The per-subset types and colours stay.
    reshape();
}

void ChartModel::setPoints(int count)
{
    pointCount = std::max(0, count);
    // Keeps the first 16 counts since the last reset; later ones are not recorded.
    if (pointWrites.size() < 16)
        pointWrites.push_back(pointCount);
    reshape();
}

void ChartModel::reshape()
{
    ++layoutChanges;
    xs.clear();
    ys.clear();
    zs.clear();
    colours.clear();
    // One entry more than there are subsets: subset s holds the packed cells from firsts[s] up to
    // firsts[s + 1], and the last entry is the total. All zero means that no cell is held yet.
    firsts.assign(static_cast<std::size_t>(subsetCount) + 1, 0);
    colourTails.assign(static_cast<std::size_t>(subsetCount), 0U);
    labels.clear();
    labelSources.clear();
}

// Makes the subset hold at least its first `count` points in all four packed arrays, moving the
// later subsets up. With firsts {0, 2, 5}, hold(0, 4) inserts two cells at index 2 and leaves
// firsts {0, 4, 7}. It never shrinks a subset. The subset must lie within the shape, as it is not
// checked here.
void ChartModel::hold(int subset, int count)
{
    const int held = heldPoints(subset);
    if (count <= held)
        return;
    ++layoutChanges;
    const auto s = static_cast<std::size_t>(subset);
    const auto at = static_cast<std::ptrdiff_t>(firsts[s + 1]);
    const auto more = static_cast<std::size_t>(count - held);
    // The new cells take the values they read as while not held, null data and the subset's tail
    // colour, so growing changes nothing a reader sees.
    for (auto* array : {&xs, &ys, &zs})
        array->insert(array->begin() + at, more, chartNullValue);
    colours.insert(colours.begin() + at, more, colourTails[s]);
    for (std::size_t i = s + 1; i < firsts.size(); ++i)
        firsts[i] += more;
}

int ChartModel::subsetOfCell(std::size_t cell) const
{
    // Finds the first start beyond the cell and steps back one, which passes over subsets that
    // hold nothing: with firsts {0, 2, 2, 5}, cell 2 belongs to subset 2, not to the empty subset
    // 1. A cell at or past the total gives the subset count.
    const auto after = std::upper_bound(firsts.begin(), firsts.end(), cell);
    return static_cast<int>(after - firsts.begin()) - 1;
}

void ChartModel::setComparisonSubsets(int count)
{
    comparisonSubsets = count;
    ++layoutChanges;
}

void ChartModel::setPointSize(ChartPointSize size)
{
    // Setting the same size again does not count as a layout change.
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
    // The four vectors are always resized together, so the size of one stands for all. The subset
    // count is not consulted: settings may be made for subsets that do not exist yet.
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

// The place a point would have if every subset held all its points, or -1 outside the shape. With
// 10 points per subset, subset 2, point 4 gives 24. Use it for bounds checks and label keys; the
// packed arrays are indexed by heldCell.
long ChartModel::cellIndex(int subset, int point) const
{
    if (subset < 0 || subset >= subsetCount || point < 0 || point >= pointCount)
        return -1;
    return static_cast<long>(subset) * pointCount + point;
}

long ChartModel::heldCell(int subset, int point) const
{
    // The shape is checked first, so that heldPoints is asked only about a subset that exists.
    if (cellIndex(subset, point) < 0 || point >= heldPoints(subset))
        return -1;
    return static_cast<long>(firstCell(subset)) + point;
}

double ChartModel::dataCell(const std::vector<double>& array, int subset, int point) const
{
    // A point outside the shape and one inside it that is not held both read as null.
    const long held = heldCell(subset, point);
    return held < 0 ? chartNullValue : array[static_cast<std::size_t>(held)];
}

std::uint32_t ChartModel::pointColor(int subset, int point) const
{
    if (cellIndex(subset, point) < 0)
        return 0U;
    // Inside the shape, a point without a cell shows the tail colour of its subset.
    const long held = heldCell(subset, point);
    return held < 0 ? colourTails[static_cast<std::size_t>(subset)] : colours[static_cast<std::size_t>(held)];
}

// Unpacks an array to the full subsets times points: each subset's held cells, then its tail value
// repeated up to the point count. `tails` needs one entry per subset.
template <class T>
std::vector<T> ChartModel::flat(const std::vector<T>& packed, const std::vector<T>& tails) const
{
    std::vector<T> cells;
    cells.reserve(static_cast<std::size_t>(subsetCount) * static_cast<std::size_t>(pointCount));
    for (int subset = 0; subset < subsetCount; ++subset) {
        const auto from = packed.begin() + static_cast<std::ptrdiff_t>(firstCell(subset));
        cells.insert(cells.end(), from, from + heldPoints(subset));
        cells.insert(cells.end(), static_cast<std::size_t>(pointCount - heldPoints(subset)),
                     tails[static_cast<std::size_t>(subset)]);
    }
    return cells;
}

// The template's body is in this source file, so the two element types other files can link
// against are instantiated here.
template std::vector<double> ChartModel::flat(const std::vector<double>&, const std::vector<double>&) const;
template std::vector<std::uint32_t> ChartModel::flat(const std::vector<std::uint32_t>&,
                                                     const std::vector<std::uint32_t>&) const;

std::vector<double>& ChartModel::dataArray(int id)
{
    switch (id) {
    case chartarray::xData:
        return xs;
    case chartarray::yData:
        return ys;
    case chartarray::zData:
        return zs;
    default:
        // Colours have another element type and go through the std::uint32_t overloads instead.
        throw std::invalid_argument("not a data array");
    }
}

namespace {

bool beyondArrays(int first, int count, int subsets, int points)
{
    // Worked out in 64 bits, so that neither the sum nor the product overflows an int. With no
    // points only an empty run at 0 passes, which keeps the run loops from dividing by zero.
    return first < 0 || count < 0 ||
           static_cast<std::int64_t>(first) + count > static_cast<std::int64_t>(subsets) * points;
}

} // namespace

// A run may cross subsets: each part goes to its own subset's cells.
template <class T>
void ChartModel::storeRun(std::vector<T>& array, int first, int count, const T* values)
{
    // Checked before anything is written, so a refused run leaves the arrays as they were.
    if (beyondArrays(first, count, subsetCount, pointCount))
        throw std::out_of_range("run beyond the chart array");
    // With 10 points per subset, a run of 5 from 8 puts 2 values at the end of subset 0 and 3 at
    // the start of subset 1.
    while (count > 0) {
        const int subset = first / pointCount;
        const int point = first % pointCount;
        const int part = std::min(count, pointCount - point);
        // Must come before the iterator is taken, as growing may move the array's memory. For the
        // same reason `values` must not point into the chart's own arrays.
        hold(subset, point + part);
        std::copy(values, values + part, array.begin() + static_cast<std::ptrdiff_t>(firstCell(subset)) + point);
        first += part;
        count -= part;
        values += part;
    }
}

// A run to a subset's end of null data, or of one colour, holds no more cells than the subset has.
template <class T>
void ChartModel::fillRun(std::vector<T>& array, int first, int count, T value)
{
    if (beyondArrays(first, count, subsetCount, pointCount))
        throw std::out_of_range("run beyond the chart array");
    const bool colourArray = static_cast<const void*>(&array) == static_cast<const void*>(&colours);
    while (count > 0) {
        const int subset = first / pointCount;
        const int point = first % pointCount;
        const int part = std::min(count, pointCount - point);
        // Null data up to the subset's end needs no new cells, since points not held already read
        // as null.
        const bool asTail = point + part == pointCount && (colourArray || T(chartNullValue) == value);
        if (asTail) {
            if constexpr (std::is_same_v<T, std::uint32_t>)
                colourTails[static_cast<std::size_t>(subset)] = value;
        } else {
            hold(subset, point + part);
        }
        // Only cells that exist are overwritten. With 10 points of which 4 are held, a null fill
        // from point 2 to the end writes 2 cells and adds none.
        const int filled = std::max(0, std::min(point + part, heldPoints(subset)) - point);
        std::fill_n(array.begin() + static_cast<std::ptrdiff_t>(firstCell(subset)) + point, filled, value);
        first += part;
        count -= part;
    }
}

void ChartModel::fillValues(int id, int first, int count, double value)
{
    fillRun(dataArray(id), first, count, value);
    ++storeCalls;
    // Data writes count as a layout change each time; the colour overload counts only the store
    // call, though cells it has to add are counted by hold().
    ++layoutChanges;
}

void ChartModel::fillValues(int id, int first, int count, std::uint32_t value)
{
    if (id != chartarray::pointColors)
        throw std::invalid_argument("not a colour array");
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
    storeRun(colours, first, count, values);
    ++storeCalls;
}

void ChartModel::setPointColor(int subset, int point, std::uint32_t colour)
{
    if (cellIndex(subset, point) < 0)
        return;
    // Colouring one point holds every point before it too, the new ones in the tail colour, so
    // heldCell below finds a cell.
    hold(subset, point + 1);
    colours[static_cast<std::size_t>(heldCell(subset, point))] = colour;
}

QString ChartModel::dataPointLabel(int subset, int point) const
{
    const long index = cellIndex(subset, point);
    if (index < 0)
        return QString();
    // A text written for the point wins over the subset's label source, even when it is empty. The
    // key is the index in the full shape, so it stays right when hold() moves the packed cells.
    if (const auto written = labels.find(static_cast<std::size_t>(index)); written != labels.end())
        return written->second;
    const auto source = static_cast<std::size_t>(subset);
    return source < labelSources.size() && labelSources[source] ? labelSources[source](point) : QString();
}

void ChartModel::setDataPointLabel(int subset, int point, const QString& text)
{
    const long index = cellIndex(subset, point);
    if (index >= 0)
        labels[static_cast<std::size_t>(index)] = text;
}

void ChartModel::setLabelSource(int subset, std::function<QString(int point)> source)
{
    if (subset < 0 || subset >= subsetCount)
        return;
    // Grown on demand, so subsets past the end have no source. Any reshape drops the sources,
    // which then have to be set again.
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
    // Comes after the counts are set, as it sizes `firsts` and the colour tails by them. The
    // listeners and the action log outlive a reset.
    reshape();
}

void ChartModel::perform(ChartAction action)
{
    // At 256 entries the oldest 128 go at once, so the log is not shifted on every further action.
    if (actionLog.size() >= actionLogLimit)
        actionLog.erase(actionLog.begin(), actionLog.begin() + actionLogLimit / 2);
    actionLog.push_back(action);
    // The reset is done before the listeners are told, so they find the chart already cleared.
    if (action == ChartAction::Reset)
        reset();
    // A copy: a listener may remove itself while it is told.
    const std::vector<ChartListener*> told = listeners;
    for (ChartListener* listener : told)
        listener->chartAction(action);
}

void ChartModel::addListener(ChartListener* listener)
{
    // A null listener or one already registered is ignored, so each is told once per action.
    if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void ChartModel::removeListener(ChartListener* listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void ChartModel::raiseDataHotSpot(int subset, int point, bool doubleClick)
{
    // Without a handler the event is dropped.
    if (onDataHotSpot)
        onDataHotSpot(subset, point, doubleClick);
}

void ChartModel::raiseMouseDown(int button)
{
    if (onMouseDown)
        onMouseDown(button);
}
