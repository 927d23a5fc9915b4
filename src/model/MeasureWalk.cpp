// Which receiver-dipole pairs are measured, and how many a survey may have.
#include "model/MeasureWalk.h"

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

template <class Holder>
std::vector<const std::set<int>*> placedNumbers(const std::vector<Holder>& holders)
{
    std::vector<const std::set<int>*> numbers;
    for (const Holder& h : holders) {
        if (!h.isUnplaced())
            numbers.push_back(&h.surveyNumbersRef());
    }
    return numbers;
}

} // namespace

long long countListedMeasurePoints(const KelverGrid& grid, long long limit)
{
    const auto receivers = placedNumbers(grid.getKelvers());
    const auto dipoles = placedNumbers(grid.getDipoles());
    long long points = 0;
    for (const std::set<int>* dipole : dipoles) {
        for (const std::set<int>* receiver : receivers) {
            if (isListedPair(*receiver, *dipole))
                points += 2;
        }
        if (points > limit)
            break;
    }
    return points;
}

QString measurePointsProblem(const KelverGrid& grid)
{
    const auto receivers = static_cast<long long>(placedNumbers(grid.getKelvers()).size());
    const auto dipoles = static_cast<long long>(placedNumbers(grid.getDipoles()).size());
    if (receivers > 0 && dipoles > maxMeasurePairs / receivers)
        return QStringLiteral("The survey pairs %1 receivers with %2 current dipoles, more than the %3 pairs the "
                              "program can go through.")
            .arg(receivers)
            .arg(dipoles)
            .arg(maxMeasurePairs);
    const long long points = countListedMeasurePoints(grid);
    if (points > maxMeasurePoints)
        return QStringLiteral("The survey has more than %1 measure points, the most the program can show.")
            .arg(maxMeasurePoints);
    return {};
}
