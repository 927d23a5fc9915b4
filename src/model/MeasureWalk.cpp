// Which receiver-dipole pairs are measured, and how many a survey may have.
#include "model/MeasureWalk.h"

#include "model/ListedCount.h"

#include <map>

namespace {

struct PointeeLess {
    bool operator()(const std::set<int>* a, const std::set<int>* b) const { return *a < *b; }
};

// The distinct sets of survey numbers among placed holders, each with how many carry it: most
// surveys share a handful, so the count asks once per set. The sets stay the holders' own.
template <class Holder>
std::map<const std::set<int>*, long long, PointeeLess> numberGroups(const std::vector<Holder>& holders)
{
    std::map<const std::set<int>*, long long, PointeeLess> groups;
    for (const Holder& h : holders) {
        if (!h.isUnplaced())
            ++groups[&h.surveyNumbersRef()];
    }
    return groups;
}

} // namespace

std::vector<const std::set<int>*> placedReceiverSets(const std::vector<Kelver>& receivers)
{
    std::vector<const std::set<int>*> sets;
    for (const Kelver& k : receivers) {
        if (!k.isUnplaced())
            sets.push_back(&k.surveyNumbersRef());
    }
    return sets;
}

long long countListedMeasurePoints(const KelverGrid& grid, long long limit)
{
    // A bit per placed receiver: each distinct dipole set costs its numbers times at most the
    // receivers / 32 word operations, and the count stops once past the limit.
    // Only the numbers some dipole carries can list a receiver: the others are left out of the index.
    const auto groups = numberGroups(grid.getDipoles());
    std::vector<const std::set<int>*> dipoleSets;
    dipoleSets.reserve(groups.size());
    for (const auto& group : groups)
        dipoleSets.push_back(group.first);
    const CarriedNumbers asked(dipoleSets);
    const ListedSets receivers(placedReceiverSets(grid.getKelvers()), &asked);
    std::vector<ListedSets::Word> marks;
    long long points = 0;
    for (const auto& [numbers, dipoleCount] : groups) {
        points += 2 * dipoleCount * static_cast<long long>(receivers.mark(*numbers, marks));
        if (points > limit)
            break;
    }
    return points;
}

namespace {

template <class Count>
QString problemOf(const KelverGrid& grid, Count&& count)
{
    const long long receivers = grid.getKelverCount();
    const long long dipoles = grid.getDipoleCount();
    if (receivers > 0 && dipoles > maxMeasurePairs / receivers)
        return QStringLiteral("The survey pairs %1 receivers with %2 current dipoles, more than the %3 pairs the "
                              "program can go through.")
            .arg(receivers)
            .arg(dipoles)
            .arg(maxMeasurePairs);
    // Every pair listed would still pass: nothing to count (each edit asks).
    if (2 * receivers * dipoles <= maxMeasurePoints)
        return {};
    if (count() > maxMeasurePoints)
        return QStringLiteral("The survey has more than %1 measure points, the most the program goes through.")
            .arg(maxMeasurePoints);
    return {};
}

} // namespace

QString measurePointsProblem(const KelverGrid& grid)
{
    return problemOf(grid, [&] { return countListedMeasurePoints(grid); });
}

QString measurePointsProblem(const KelverGrid& grid, ListedCount& count)
{
    return problemOf(grid, [&] { return count.pointsOf(grid); });
}
