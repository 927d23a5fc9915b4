// The report-point graph's build: chart set-up, report points, electrodes, outline and write-out.
#include "graph/Plot.h"

#include "graph/GraphTabRules.h"
#include "graph/TargetPairs.h"
#include "model/Anomaly.h"
#include "model/KelverGrid.h"
#include "model/ListedSets.h"
#include "model/MeasureWalk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace {

constexpr double noSmallestK = 999999999999.0;
constexpr float lightnessPlain = 0.5F;
constexpr float lightnessInTarget = 0.22F;

std::uint32_t argb(std::uint32_t alpha, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return (alpha << 24) | (b << 16) | (g << 8) | r;
}

// Where an electrode lies, in metres on the ground.
Vec3 groundMetres(const Electrode& e, const GridExtent& extent)
{
    return Vec3(e.getXMeters(extent.spacingX), e.getYMeters(extent.spacingY), 0.0);
}

// The placed holders in the walk's order (dipoles outer, receivers inner), each copied once and
// shared by its points, and per dipole the receivers the filter pairs it with. The receivers listed
// with a dipole are found per survey number (ListedSets), and dipoles of the same survey numbers
// as the one before share its list: a survey's pairs are not compared one by one. The count of
// listed points comes from the same index, each set of numbers asked once.
class PairRows {
public:
    PairRows(const KelverGrid& grid, int surveyNumber)
        : surveyNumber(surveyNumber), receivers(placedReceiverCopies(grid))
    {
        for (const CurrentDipole& d : grid.getDipoles()) {
            if (!d.isUnplaced())
                dipoles.push_back(MeasurePoint::sharedCopy(d));
        }
        if (surveyNumber == -1) {
            // Only a number some dipole carries can list a receiver: the others stay out of the
            // index, which would otherwise hold every receiver's every number.
            std::vector<const std::set<int>*> dipoleSets;
            dipoleSets.reserve(dipoles.size());
            for (const auto& d : dipoles)
                dipoleSets.push_back(&d->surveyNumbersRef());
            std::sort(dipoleSets.begin(), dipoleSets.end());
            // Each set's dipoles, the sets once each.
            std::vector<std::int64_t> dipolesOfSet;
            std::size_t distinct = 0;
            for (std::size_t i = 0; i < dipoleSets.size(); ++i) {
                if (i == 0 || dipoleSets[i] != dipoleSets[distinct - 1]) {
                    dipoleSets[distinct++] = dipoleSets[i];
                    dipolesOfSet.push_back(0);
                }
                ++dipolesOfSet.back();
            }
            dipoleSets.resize(distinct);
            const CarriedNumbers asked(dipoleSets);
            std::vector<const std::set<int>*> sets;
            sets.reserve(receivers.size());
            for (const auto& r : receivers)
                sets.push_back(&r->surveyNumbersRef());
            listedSets = ListedSets(sets, &asked);
            for (std::size_t set = 0; set < distinct; ++set)
                pairs += dipolesOfSet[set] * static_cast<std::int64_t>(listedSets.mark(*dipoleSets[set], marks));
        } else {
            for (std::size_t r = 0; r < receivers.size(); ++r) {
                if (receivers[r]->surveyNumbersRef().count(surveyNumber) != 0)
                    carrying.push_back(static_cast<std::int32_t>(r));
            }
            for (const auto& d : dipoles)
                pairs += d->surveyNumbersRef().count(surveyNumber) != 0 ? static_cast<std::int64_t>(carrying.size()) : 0;
        }
    }
    std::int64_t rows() const { return static_cast<std::int64_t>(dipoles.size()); }
    std::size_t receiverCount() const { return receivers.size(); }
    // The measure points the filter lets through: two per listed pair.
    std::int64_t listedPoints() const { return 2 * pairs; }
    const std::shared_ptr<const CurrentDipole>& dipole(std::int64_t row) const
    {
        return dipoles[static_cast<std::size_t>(row)];
    }
    const std::shared_ptr<const Kelver>& receiver(std::int32_t index) const
    {
        return receivers[static_cast<std::size_t>(index)];
    }
    // The receivers listed with the row's dipole, by their index, in the walk's order.
    const std::vector<std::int32_t>& listed(std::int64_t row)
    {
        const std::set<int>& numbers = dipole(row)->surveyNumbersRef();
        if (surveyNumber != -1)
            return numbers.count(surveyNumber) != 0 ? carrying : nothing;
        if (listedFor && (listedFor == &numbers || *listedFor == numbers))
            return listedNow;
        listedFor = &numbers;
        listedNow.clear();
        listedSets.mark(numbers, marks);
        ListedSets::forEachMarked(marks, [&](std::size_t r) { listedNow.push_back(static_cast<std::int32_t>(r)); });
        return listedNow;
    }

private:
    int surveyNumber;
    std::vector<std::shared_ptr<const Kelver>> receivers;
    std::vector<std::shared_ptr<const CurrentDipole>> dipoles;
    // With every survey number shown, the receivers' sets by number; with one, its carriers.
    ListedSets listedSets;
    std::vector<ListedSets::Word> marks;
    std::vector<std::int32_t> carrying;
    const std::vector<std::int32_t> nothing;
    std::int64_t pairs = 0;
    const std::set<int>* listedFor = nullptr;
    std::vector<std::int32_t> listedNow;
};

// Takes `wanted` items of `candidates` met one by one, evenly spaced from the first: item i when
// i * wanted mod candidates < wanted. With no fewer wanted than candidates it takes them all.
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

// Takes `wanted` of the candidate pairs of rows of `counts` candidates each: in every row the
// candidates one spacing apart from an offset of the row's own. The rows' offsets are spread
// evenly over one spacing in a scattered order, so that each row and each place in a row gets its
// share within a pair or two: an even pick in the walk's order falls on the same receivers in every
// row whenever its step divides their count. The spacing is the narrowest that takes no fewer than
// wanted; the few over are left out evenly.
class PairPick {
public:
    PairPick(std::int64_t wanted, std::vector<std::int64_t> rowCounts)
        : counts(std::move(rowCounts)), rows(std::max<std::int64_t>(1, static_cast<std::int64_t>(counts.size()))),
          stride(scatteringStride(rows)), thinning(0, 1)
    {
        for (std::int64_t c : counts)
            candidates += c;
        wanted = std::clamp<std::int64_t>(wanted, 0, candidates);
        if (wanted == 0)
            return;
        // The most pairs taken grows with the spaces per candidate: the fewest that give enough.
        std::int64_t low = 1;
        std::int64_t high = candidates;
        while (low < high) {
            const std::int64_t middle = low + (high - low) / 2;
            if (takenWith(middle) >= wanted)
                high = middle;
            else
                low = middle + 1;
        }
        spaces = low;
        thinning = EvenPick(wanted, takenWith(spaces));
    }

    // The row's candidates taken, by their place in the row, ascending; rows in order.
    const std::vector<std::int64_t>& row(std::int64_t r)
    {
        taken.clear();
        if (spaces == 0)
            return taken;
        const std::int64_t offset = offsetOf(r);
        const std::int64_t n = inRow(spaces, r, offset);
        for (std::int64_t k = 0; k < n; ++k) {
            if (thinning.next())
                taken.push_back(static_cast<std::int64_t>(Wide(candidates) * (2 * rows * k + offset) /
                                                          (Wide(2) * rows * spaces)));
        }
        return taken;
    }

private:
    using Wide = __int128;
    // About 0.618 of the rows and prime to their count: neighbouring rows get offsets far apart
    // and every offset is used once.
    static std::int64_t scatteringStride(std::int64_t n)
    {
        std::int64_t s = std::max<std::int64_t>(1, static_cast<std::int64_t>(0.618 * double(n)));
        while (std::gcd(s, n) != 1)
            ++s;
        return s;
    }
    // The row's offset in halves of a spacing over the rows' count.
    std::int64_t offsetOf(std::int64_t r) const { return 2 * (r % rows * stride % rows) + 1; }
    // How many places offset + k spacings fall inside the row with `s` spaces in all.
    std::int64_t inRow(std::int64_t s, std::int64_t r, std::int64_t offset) const
    {
        const std::int64_t count = counts[static_cast<std::size_t>(r)];
        const Wide room = Wide(2) * rows * s * count - Wide(candidates) * offset;
        const Wide step = Wide(2) * rows * candidates;
        return room <= 0 ? 0 : std::min<std::int64_t>(count, static_cast<std::int64_t>((room + step - 1) / step));
    }
    std::int64_t takenWith(std::int64_t s) const
    {
        std::int64_t n = 0;
        for (std::int64_t r = 0; r < static_cast<std::int64_t>(counts.size()); ++r)
            n += inRow(s, r, offsetOf(r));
        return n;
    }

    std::vector<std::int64_t> counts;
    std::int64_t rows;
    std::int64_t stride;
    std::int64_t candidates = 0;
    std::int64_t spaces = 0;
    EvenPick thinning;
    std::vector<std::int64_t> taken;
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
    receiverHolders.clear();
    dipoleHolders.clear();
    pointHolders.clear();
    scalePlaces.clear();

    // The chart's reset lets go of the last build's list.
    setupChart(pointSizeBar, gridButton);
    // The last list again when nothing else holds it, its pages kept; else a new one, and a copy
    // of the graph or of the chart's labels keeps theirs.
    std::shared_ptr<std::vector<GraphPoint>> plotted;
    if (points.use_count() == 1) {
        plotted = std::const_pointer_cast<std::vector<GraphPoint>>(points);
        plotted->clear();
    } else {
        plotted = std::make_shared<std::vector<GraphPoint>>();
        points = plotted;
    }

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
    std::map<int, std::vector<std::uint32_t>> subsetColors;

    makeReportPoints(grid, target, surveyNumber, subsetX[ReportPoints], subsetY[ReportPoints], subsetZ[ReportPoints],
                     *plotted);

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

    // A placed holder's first `electrodes` electrodes, each labelled with the holder's hint when
    // read: from the copy its points hold when it has some (the placed holders come in the walk's
    // order), else from a copy of its own, as the grid may change before a label is read.
    auto addHolder = [&](int subset, const auto& holder, int electrodes, std::uint32_t colour,
                         const std::vector<std::int32_t>& made, const auto& copies, ElectrodeLabels& labels,
                         std::size_t& placed) {
        if (holder.isUnplaced())
            return;
        using Holder = std::decay_t<decltype(holder)>;
        const std::int32_t at = placed < made.size() ? made[placed] : -1;
        ++placed;
        HolderLabel label;
        label.id = holder.getId();
        const std::shared_ptr<const Holder> copy =
            at < 0 ? std::make_shared<const Holder>(holder) : copies[static_cast<std::size_t>(at)];
        if constexpr (std::is_same_v<Holder, Kelver>)
            label.receiver = copy;
        else
            label.dipole = copy;
        const auto index = static_cast<std::int32_t>(labels.holders.size());
        labels.holders.push_back(std::move(label));
        for (int e = 0; e < electrodes; ++e) {
            addElectrode(subset, holder.electrode(e));
            labels.holderOfPoint.push_back(index);
            subsetColors[subset].push_back(toChartColor(colour));
        }
    };
    auto dipoleLabelling = std::make_shared<ElectrodeLabels>();
    std::size_t placedDipoles = 0;
    for (const CurrentDipole& dipole : grid.getDipoles())
        addHolder(CurrentElectrodes, dipole, isAtInfinity(dipole.electrode(1)) ? 1 : 2, graphcolour::red,
                  hintOfPlacedDipole, dipoleHolders, *dipoleLabelling, placedDipoles);
    auto receiverLabelling = std::make_shared<ElectrodeLabels>();
    std::size_t placedReceivers = 0;
    for (const Kelver& receiver : grid.getKelvers())
        addHolder(ReceiverElectrodes, receiver, 3, graphcolour::navy, hintOfPlacedReceiver, receiverHolders,
                  *receiverLabelling, placedReceivers);
    dipoleLabels = std::move(dipoleLabelling);
    receiverLabels = std::move(receiverLabelling);

    std::vector<std::uint32_t>& reportColors = subsetColors[ReportPoints];
    reportColors.reserve(points->size());
    scaleOfEach(*points, minK, maxK, scalePlaces);
    const bool shown = target.getShow() != 0;
    ScaleColours scaleColours;
    for (std::size_t i = 0; i < points->size(); ++i) {
        const float lightness = shown && (*points)[i].inTarget ? lightnessInTarget : lightnessPlain;
        reportColors.push_back(toChartColor(scaleColours.at(scalePlaces[i], lightness)));
    }

    std::size_t n = subsetX[ReportPoints].size();
    for (int subset = ReceiverElectrodes; subset <= TargetOutline; ++subset)
        n = std::max(n, subsetX[subset].size());

    chart->setPoints(static_cast<int>(n));
    for (int subset = 0; subset < chart->subsets(); ++subset) {
        if (const auto colours = subsetColors.find(subset); colours != subsetColors.end())
            setPointColors(colours->second, chartarray::pointColors, subset, toChartColor(graphcolour::black));
        setSubsetPoints(subsetX[subset], subsetY[subset], subsetZ[subset], subset);
    }
    // An electrode's label is its holder's hint, made when read.
    for (const auto& [subset, labels] : {std::pair{int(ReceiverElectrodes), receiverLabels},
                                          std::pair{int(CurrentElectrodes), dipoleLabels}}) {
        chart->setLabelSource(subset, [labels = labels](int point) {
            return point >= 0 && static_cast<std::size_t>(point) < labels->holderOfPoint.size()
                       ? labels->holders[static_cast<std::size_t>(labels->holderOfPoint[static_cast<std::size_t>(point)])].text()
                       : QString();
        });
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
                            std::vector<double>& xs, std::vector<double>& ys, std::vector<double>& zs,
                            std::vector<GraphPoint>& plotted)
{
    const bool shown = target.getShow() != 0;
    PairRows walk(grid, surveyNumber);
    countTotal = walk.listedPoints();
    countInTarget = 0;

    // Past the bound the points inside the target box are counted first, keeping nothing per
    // point: when they fit, all are plotted and the rest of the bound goes to the others.
    const bool selecting = countTotal > plotBound;
    const GridExtent extent = GridExtent::of(grid);
    // The points inside, while they fit, by row (2 x place in the row's list + channel), and per
    // row the pairs with a point outside: the second pass only looks them up.
    std::vector<std::int64_t> insideCodes;
    std::vector<std::size_t> insideFrom;
    std::vector<std::int64_t> othersInRow;
    if (selecting && shown) {
        othersInRow.assign(static_cast<std::size_t>(walk.rows()), 0);
        insideFrom.reserve(static_cast<std::size_t>(walk.rows()) + 1);
        insideFrom.push_back(0);
        // Each electrode's place once, not once per pair.
        std::vector<TargetPairs::Receiver> receiverMetres(walk.receiverCount());
        for (std::size_t r = 0; r < receiverMetres.size(); ++r) {
            const Kelver& k = *walk.receiver(static_cast<std::int32_t>(r));
            receiverMetres[r] = {{groundMetres(k.electrode(0), extent), groundMetres(k.electrode(2), extent)},
                                 groundMetres(k.electrode(1), extent)};
        }
        TargetPairs inTarget(target, extent, std::move(receiverMetres));
        for (std::int64_t row = 0; row < walk.rows(); ++row) {
            const CurrentDipole& dipole = *walk.dipole(row);
            const std::vector<std::int32_t>& listed = walk.listed(row);
            const std::vector<std::int64_t>& inside = inTarget.inside(
                groundMetres(dipole.electrode(0), extent), groundMetres(dipole.electrode(1), extent), listed);
            countInTarget += static_cast<std::int64_t>(inside.size());
            if (countInTarget <= plotBound)
                insideCodes.insert(insideCodes.end(), inside.begin(), inside.end());
            insideFrom.push_back(insideCodes.size());
            std::int64_t bothInside = 0;
            for (std::size_t i = 1; i < inside.size(); ++i)
                bothInside += inside[i] == inside[i - 1] + 1 && inside[i] % 2 == 1 ? 1 : 0;
            othersInRow[static_cast<std::size_t>(row)] = static_cast<std::int64_t>(listed.size()) - bothInside;
        }
    }
    const bool keepTarget = selecting && shown && countInTarget <= plotBound;
    if (!keepTarget)
        std::vector<std::int64_t>().swap(insideCodes);

    // Room for what is plotted: growing by doubling moves each point and its measure point several
    // times, much of a large build's time.
    const auto plottedCount = static_cast<std::size_t>(std::min(countTotal, plotBound));
    for (auto* values : {&xs, &ys, &zs})
        values->reserve(plottedCount);
    plotted.reserve(plottedCount);
    pointHolders.reserve(plottedCount);

    // The holders taken, by the walk's receiver and dipole: the electrodes' labels take them again.
    hintOfPlacedReceiver.assign(walk.receiverCount(), -1);
    hintOfPlacedDipole.assign(static_cast<std::size_t>(walk.rows()), -1);
    const CurrentDipole* lastDipole = nullptr;
    // The electrodes' places, taken once per holder: a holder stands in many points.
    Vec3 dipolePlaces[2];
    std::vector<std::array<Vec3, 3>> receiverPlaces;
    auto plot = [&](int channel, std::int64_t row, std::int32_t r, bool inTarget) {
        const std::shared_ptr<const CurrentDipole>& dipole = walk.dipole(row);
        const std::shared_ptr<const Kelver>& receiver = walk.receiver(r);
        if (dipole.get() != lastDipole) {
            lastDipole = dipole.get();
            hintOfPlacedDipole[static_cast<std::size_t>(row)] = static_cast<std::int32_t>(dipoleHolders.size());
            dipoleHolders.push_back(dipole);
            for (int e = 0; e < 2; ++e)
                dipolePlaces[e] = MeasurePoint::electrodeMetres(*dipole, e, extent);
        }
        std::int32_t& slot = hintOfPlacedReceiver[static_cast<std::size_t>(r)];
        if (slot < 0) {
            slot = static_cast<std::int32_t>(receiverHolders.size());
            receiverHolders.push_back(receiver);
            receiverPlaces.push_back({MeasurePoint::electrodeMetres(*receiver, 0, extent),
                                      MeasurePoint::electrodeMetres(*receiver, 1, extent),
                                      MeasurePoint::electrodeMetres(*receiver, 2, extent)});
        }
        const std::array<Vec3, 3>& places = receiverPlaces[static_cast<std::size_t>(slot)];
        // Made in its place in the list: a point moved costs its holders' counts and its label.
        const MeasurePoint::Values values =
            MeasurePoint::computeAt(dipolePlaces[0], dipolePlaces[1], places[channel == 2 ? 2 : 0], places[1], extent);
        if (!keepTarget) {
            inTarget = shown && target.contains(values.point.x, values.point.y, values.point.z);
            if (!selecting && inTarget)
                ++countInTarget;
        }
        const double absK = std::fabs(values.k);
        plotted.push_back(GraphPoint{absK, inTarget, MeasurePoint(channel, receiver, dipole, values)});
        // The holders of the plotted points, each once.
        pointHolders.push_back(Holders{slot, static_cast<std::int32_t>(dipoleHolders.size()) - 1});

        xs.push_back(values.point.x);
        ys.push_back(values.point.z);
        zs.push_back(-values.point.y);
        minK = std::min(minK, absK);
        maxK = std::max(maxK, absK);
    };

    if (!selecting) {
        for (std::int64_t row = 0; row < walk.rows(); ++row) {
            for (std::int32_t r : walk.listed(row)) {
                for (int channel : {0, 2})
                    plot(channel, row, r, false);
            }
        }
        return;
    }

    // A selection is made of pairs, both channels of each: half the bound in pairs, the last one
    // cut to its first channel when the bound is odd.
    std::int64_t room = plotBound;
    if (!keepTarget) {
        // Only the pairs taken are visited.
        std::vector<std::int64_t> counts(static_cast<std::size_t>(walk.rows()));
        for (std::int64_t row = 0; row < walk.rows(); ++row)
            counts[static_cast<std::size_t>(row)] = static_cast<std::int64_t>(walk.listed(row).size());
        PairPick pick((plotBound + 1) / 2, std::move(counts));
        for (std::int64_t row = 0; row < walk.rows() && room > 0; ++row) {
            const std::vector<std::int32_t>& listed = walk.listed(row);
            for (std::int64_t column : pick.row(row)) {
                const std::int32_t r = listed[static_cast<std::size_t>(column)];
                for (int channel : {0, 2}) {
                    if (room-- > 0)
                        plot(channel, row, r, false);
                }
            }
        }
        return;
    }

    // Every point inside, and of the pairs with a point outside an even choice for the rest: per
    // row only the pairs inside and those picked are visited, in the walk's order.
    room -= countInTarget;
    PairPick pick((room + 1) / 2, std::move(othersInRow));
    std::vector<std::int64_t> bothInside;
    for (std::int64_t row = 0; row < walk.rows(); ++row) {
        const std::vector<std::int64_t>& taken = pick.row(row);
        const std::int64_t* hit = insideCodes.data() + insideFrom[static_cast<std::size_t>(row)];
        const std::int64_t* hitsEnd = insideCodes.data() + insideFrom[static_cast<std::size_t>(row) + 1];
        if (taken.empty() && hit == hitsEnd)
            continue;
        const std::vector<std::int32_t>& listed = walk.listed(row);
        // The places of the pairs with both points inside, which the others' count passes over.
        bothInside.clear();
        for (const std::int64_t* h = hit; h + 1 < hitsEnd; ++h) {
            if (h[1] == h[0] + 1 && h[1] % 2 == 1)
                bothInside.push_back(h[0] / 2);
        }
        auto nextTaken = taken.begin();
        std::size_t passed = 0;
        // The place in the row of the next other picked, or none.
        auto pickedPlace = [&]() -> std::int64_t {
            if (nextTaken == taken.end())
                return std::numeric_limits<std::int64_t>::max();
            while (passed < bothInside.size() && bothInside[passed] <= *nextTaken + std::int64_t(passed))
                ++passed;
            return *nextTaken + std::int64_t(passed);
        };
        std::int64_t picked = pickedPlace();
        while (hit != hitsEnd || nextTaken != taken.end()) {
            const std::int64_t place = std::min(hit != hitsEnd ? *hit / 2 : picked, picked);
            bool inside[2] = {false, false};
            for (; hit != hitsEnd && *hit / 2 == place; ++hit)
                inside[*hit % 2] = true;
            const bool isPicked = picked == place;
            if (isPicked) {
                ++nextTaken;
                picked = pickedPlace();
            }
            const std::int32_t r = listed[static_cast<std::size_t>(place)];
            for (int i = 0; i < 2; ++i) {
                const int channel = i == 0 ? 0 : 2;
                if (inside[i]) {
                    plot(channel, row, r, true);
                } else if (isPicked && room > 0) {
                    --room;
                    plot(channel, row, r, false);
                }
            }
        }
    }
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
    // The rest in place: a run of copies would be a new array as large as the subset.
    if (n < cells)
        chart.fillValues(propertyId, static_cast<int>(first + n), static_cast<int>(cells - n), fill);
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
