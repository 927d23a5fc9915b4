// The report-point graph's answers to clicks (labels, highlighting) and its chart commands.
#include "graph/Plot.h"

#include "model/Anomaly.h"
#include "model/KelverGrid.h"

namespace {

using graphcolour::aqua;
using graphcolour::navy;
using graphcolour::purple;
using graphcolour::red;

// Unrelated points get 0.9, close to white, so the related ones at 0.4 stand out; 0.22 is darker
// still and marks related points inside a shown target box.
constexpr float lightnessRelated = 0.4F;
constexpr float lightnessRelatedInTarget = 0.22F;
constexpr float lightnessOther = 0.9F;
// Zoom limits on the chart's z distance, tested before a step of 1 is taken: from -15 zoomIn
// reaches -14 and then stops, but from -14.5 it still steps to -13.5.
constexpr float nearest = -14.0F;
constexpr float farthest = -34.0F;

} // namespace

QString Plot::getPointLabel(int subset, int point) const
{
    return chart->dataPointLabel(subset, point);
}

// Clicks on the other two subsets return before any colour is touched, so an earlier highlight
// stays in place.
void Plot::highlightPoint(int subset, int point, const Anomaly& target, const KelverGrid& grid)
{
    if (subset != ReceiverElectrodes && subset != CurrentElectrodes)
        return;
    const QString label = chart->dataPointLabel(subset, point);

    // Each holder is compared once; the points follow their holders. A hint opens with the
    // holder's kind and id ("KR : 7", "CA : 7"), so only a holder of the clicked one's kind and id
    // can have its hint: only its hint is made.
    const std::shared_ptr<const ElectrodeLabels>& labels = subset == ReceiverElectrodes ? receiverLabels : dipoleLabels;
    // A point outside the label list, or a missing list, leaves both related lists all zero: every
    // report point then gets the pale lightness.
    const bool known = labels && point >= 0 && static_cast<std::size_t>(point) < labels->holderOfPoint.size();
    const std::int32_t id =
        known ? labels->holders[static_cast<std::size_t>(labels->holderOfPoint[static_cast<std::size_t>(point)])].id : 0;
    // The result has one flag per holder even when the kind doesn't match, because the loop over
    // the points indexes both lists whichever subset was clicked.
    auto relatedOf = [&](const auto& holders, bool kind) {
        std::vector<char> related(holders.size(), 0);
        for (std::size_t h = 0; h < holders.size() && known && kind; ++h)
            related[h] = holders[h]->getId() == id && holders[h]->getHint() == label ? 1 : 0;
        return related;
    };
    const std::vector<char> receiverRelated = relatedOf(receiverHolders, subset == ReceiverElectrodes);
    const std::vector<char> dipoleRelated = relatedOf(dipoleHolders, subset == CurrentElectrodes);

    const bool shown = target.getShow() != 0;
    const std::vector<GraphPoint>& points = *this->points;
    ScaleColours colours;
    // Relies on pointHolders running parallel to the plotted points, with its indices valid in the
    // two holder lists.
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Holders& h = pointHolders[i];
        const bool related = receiverRelated[static_cast<std::size_t>(h.receiver)] != 0 ||
                             dipoleRelated[static_cast<std::size_t>(h.dipole)] != 0;
        float lightness = lightnessOther;
        if (related)
            lightness = shown && points[i].inTarget ? lightnessRelatedInTarget : lightnessRelated;
        // valueToColor (absK, minK, maxK, lightness), its scale place kept from the build.
        const float place = i < scalePlaces.size() ? scalePlaces[i] : scaleOf(points[i].absK, minK, maxK);
        chart->setPointColor(ReportPoints, static_cast<int>(i), colours.at(place, lightness));
    }

    // k counts electrode points, not dipoles, and must follow the order in which the subset was
    // built: unplaced dipoles take no point, and a dipole whose electrode(1) is at infinity takes
    // one instead of two.
    if (subset == CurrentElectrodes) {
        int k = 0;
        for (const CurrentDipole& dipole : grid.getDipoles()) {
            if (dipole.isUnplaced())
                continue;
            chart->setPointColor(CurrentElectrodes, k, k == point ? purple : red);
            ++k;
            if (!isAtInfinity(dipole.electrode(1))) {
                // Here k is the dipole's second point. If it was clicked, the first, already
                // painted red, is repainted; otherwise the second copies the first. With points 3
                // and 4 on one dipole, a click on either turns both purple.
                if (k == point) {
                    chart->setPointColor(CurrentElectrodes, k, purple);
                    chart->setPointColor(CurrentElectrodes, k - 1, purple);
                } else {
                    chart->setPointColor(CurrentElectrodes, k, chart->pointColor(CurrentElectrodes, k - 1));
                }
                ++k;
            }
        }
    } else {
        int k = 0;
        for (const Kelver& receiver : grid.getKelvers()) {
            if (receiver.isUnplaced())
                continue;
            // Each placed receiver owns three consecutive points, so a click on point 7 matches at
            // k = 6 and colours 6, 7 and 8.
            const std::uint32_t colour = point == k || point == k + 1 || point == k + 2 ? aqua : navy;
            for (int e = 0; e < 3; ++e)
                chart->setPointColor(ReceiverElectrodes, k + e, colour);
            k += 3;
        }
    }
    // One redraw after all the colours are set, rather than one per point.
    chart->perform(ChartAction::ReinitAndReset);
}

void Plot::maximize()
{
    chart->perform(ChartAction::Maximize);
}

void Plot::showPrintDialog()
{
    chart->perform(ChartAction::PrintDialog);
}

void Plot::showExportDialog()
{
    chart->perform(ChartAction::ExportDialog);
}

void Plot::showGridLines(bool show)
{
    chart->settings().graphForeColor = show ? 0x00C0C0C0U : 0x00FFFFFFU;
    chart->setGridLineControl(show ? GridLineControl::YPlusXAxis : GridLineControl::NoGrid);
    chart->perform(ChartAction::ReinitAndReset);
}

void Plot::zoomStep(float step)
{
    // A failed step is taken back; a failure while taking it back goes to the caller.
    try {
        // When the step is undone successfully the exception ends here, so the zoom command
        // returns normally with the old distance.
        chart->setZDistance(static_cast<float>(static_cast<double>(chart->zDistance()) + step));
        chart->perform(ChartAction::ReinitAndReset);
    } catch (...) {
        chart->setZDistance(static_cast<float>(static_cast<double>(chart->zDistance()) - step));
        chart->perform(ChartAction::ReinitAndReset);
    }
}

void Plot::zoomIn()
{
    // The negated comparison also refuses a NaN distance.
    if (!(chart->zDistance() < nearest))
        return;
    zoomStep(1.0F);
}

void Plot::zoomOut()
{
    if (!(chart->zDistance() > farthest))
        return;
    zoomStep(-1.0F);
}

void Plot::setPointSize(int index)
{
    // The check keeps the cast within 0 to 3; any other index leaves the chart's size alone but is
    // still recorded.
    if (index >= 0 && index <= 3)
        chart->setPointSize(static_cast<ChartPointSize>(index));
    pointSizeIndex = index;
    chart->perform(ChartAction::ReinitAndReset);
}
