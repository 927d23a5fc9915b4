// Which receiver-dipole pairs are measured, and how many a survey may have.
#include "model/MeasureWalk.h"

#include <map>

bool isListedPair(const std::set<int>& receiver, const std::set<int>& dipole)
{
    if (receiver.empty() || dipole.empty())
        return receiver.empty() && dipole.empty();
    auto i = receiver.begin();
    auto j = dipole.begin();
    while (i != receiver.end() && j != dipole.end()) {
        if (*i == *j)
            return true;
        if (*i < *j)
            ++i;
        else
            ++j;
    }
    return false;
}

namespace {

// The distinct sets of survey numbers among placed holders, each with how many carry it: most
// surveys share a handful, so the count compares sets, not holders.
template <class Holder>
std::map<std::set<int>, long long> numberGroups(const std::vector<Holder>& holders)
{
    std::map<std::set<int>, long long> groups;
    for (const Holder& h : holders) {
        if (!h.isUnplaced())
            ++groups[h.surveyNumbersRef()];
    }
    return groups;
}

} // namespace

long long countListedMeasurePoints(const KelverGrid& grid, long long limit)
{
    const auto receivers = numberGroups(grid.getKelvers());
    const auto dipoles = numberGroups(grid.getDipoles());
    long long points = 0;
    for (const auto& [dipole, dipoleCount] : dipoles) {
        for (const auto& [receiver, receiverCount] : receivers) {
            if (isListedPair(receiver, dipole))
                points += 2 * receiverCount * dipoleCount;
        }
        if (points > limit)
            break;
    }
    return points;
}

QString measurePointsProblem(const KelverGrid& grid)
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
    const long long points = countListedMeasurePoints(grid);
    if (points > maxMeasurePoints)
        return QStringLiteral("The survey has more than %1 measure points, the most the program goes through.")
            .arg(maxMeasurePoints);
    return {};
}
