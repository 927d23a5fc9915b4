// Finds the pairs whose report points lie inside the target box by where the receivers' channels lie.
#include "graph/TargetPairs.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

// Cell indices stay well inside 64 bits, whatever the coordinates.
constexpr double cellReach = 1e15;

// A channel's centre: halfway between its two electrodes, as the report point takes it.
Vec3 centreOf(const Vec3& m, const Vec3& n)
{
    return Vec3((m.x + n.x) / 2, (m.y + n.y) / 2, 0.0);
}

// Whether the report point of current electrodes a, b and potential electrodes m, n lies inside
// the box, found as the measure point finds it but without making one.
bool reportPointInside(const Anomaly& box, const Vec3& a, const Vec3& b, const Vec3& m, const Vec3& n,
                       const GridExtent& extent)
{
    const Vec3 report = MeasurePoint::computeReportPoint(a, b, m, n, extent);
    if (!(box.getX() <= report.x && report.x <= box.getX() + box.getWidth() && box.getY() <= report.y &&
          report.y <= box.getY() + box.getHeight()))
        return false;
    // The depth, most of the work, only for points under the box.
    return box.contains(report.x, report.y, -MeasurePoint::computePseudoDepth(a, b, m, n).z);
}

} // namespace

TargetPairs::TargetPairs(const Anomaly& box, const GridExtent& extent, std::vector<Receiver> holders)
    : box(box), extent(extent), receivers(std::move(holders))
{
    // A box of no width or height still has its edge inside: cells of a metre then.
    cellWidth = 2 * box.getWidth() > 0 ? 2 * box.getWidth() : 1.0;
    cellHeight = 2 * box.getHeight() > 0 ? 2 * box.getHeight() : 1.0;
    channels.reserve(2 * receivers.size());
    for (std::size_t r = 0; r < receivers.size(); ++r) {
        for (std::int32_t c = 0; c < 2; ++c) {
            const Vec3 at = centreOf(receivers[r].channel[c], receivers[r].common);
            channels.push_back({cellOf(at.x, cellWidth), cellOf(at.y, cellHeight), static_cast<std::int32_t>(r), c});
        }
    }
    std::sort(channels.begin(), channels.end(), [](const Channel& p, const Channel& q) {
        return std::tie(p.cellY, p.cellX, p.receiver, p.channel) < std::tie(q.cellY, q.cellX, q.receiver, q.channel);
    });
}

std::int64_t TargetPairs::cellOf(double at, double size) const
{
    const double cell = std::floor(at / size);
    if (!(cell > -cellReach))
        return static_cast<std::int64_t>(-cellReach);
    return static_cast<std::int64_t>(std::min(cell, cellReach));
}

const std::vector<std::int64_t>& TargetPairs::inside(const Vec3& a, const Vec3& b,
                                                     const std::vector<std::int32_t>& listed)
{
    found.clear();
    if (!(box.getWidth() >= 0 && box.getHeight() >= 0) || listed.empty())
        return found;
    // The dipole's centre as the report point takes it (a channel centred at the origin reports
    // halfway to it), and the rectangle of channel centres that report inside, widened by far more
    // than the rounding of the halving: the test of each candidate decides.
    const Vec3 half = MeasurePoint::computeReportPoint(a, b, Vec3(), Vec3(), extent);
    const double cx = 2 * half.x;
    const double cy = 2 * half.y;
    const double slackX = 1e-9 * (1.0 + std::fabs(cx) + 2 * std::fabs(box.getX()) + 2 * box.getWidth());
    const double slackY = 1e-9 * (1.0 + std::fabs(cy) + 2 * std::fabs(box.getY()) + 2 * box.getHeight());
    const double left = 2 * box.getX() - cx - slackX;
    const double right = 2 * (box.getX() + box.getWidth()) - cx + slackX;
    const double top = 2 * box.getY() - cy - slackY;
    const double bottom = 2 * (box.getY() + box.getHeight()) - cy + slackY;
    if (!(left <= right && top <= bottom))
        return found;
    const std::int64_t fromX = cellOf(left, cellWidth), toX = cellOf(right, cellWidth);
    const std::int64_t fromY = cellOf(top, cellHeight), toY = cellOf(bottom, cellHeight);
    // Cells in the rectangle's rows and columns, skipping from one that holds channels to the next.
    auto from = [this](std::int64_t y, std::int64_t x) {
        return std::lower_bound(channels.begin(), channels.end(), std::pair{y, x}, [](const Channel& p, const auto& key) {
            return std::tie(p.cellY, p.cellX) < std::tie(key.first, key.second);
        });
    };
    auto at = from(fromY, fromX);
    while (at != channels.end() && at->cellY <= toY) {
        if (at->cellX < fromX) {
            at = from(at->cellY, fromX);
            continue;
        }
        if (at->cellX > toX) {
            if (at->cellY == toY)
                break;
            at = from(at->cellY + 1, fromX);
            continue;
        }
        const auto place = std::lower_bound(listed.begin(), listed.end(), at->receiver);
        if (place != listed.end() && *place == at->receiver) {
            const Receiver& r = receivers[static_cast<std::size_t>(at->receiver)];
            if (reportPointInside(box, a, b, r.channel[at->channel], r.common, extent))
                found.push_back(2 * static_cast<std::int64_t>(place - listed.begin()) + at->channel);
        }
        ++at;
    }
    std::sort(found.begin(), found.end());
    return found;
}
