// The listed measure points of a survey, found by their position in the walk.
#include "model/MeasureIndex.h"

#include "model/KelverGrid.h"
#include "model/MeasureWalk.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

MeasureIndex::MeasureIndex(const KelverGrid& grid) : MeasureIndex(grid.getKelvers(), grid.getDipoles()) {}

MeasureIndex::MeasureIndex(const std::vector<Kelver>& receivers, const std::vector<CurrentDipole>& dipoles)
{
    // Receivers by their set of survey numbers: a pair is judged once per pair of sets.
    std::map<std::set<int>, std::uint32_t> receiverSets;
    std::vector<const std::set<int>*> receiverSetOf;
    std::vector<std::uint32_t> placedReceivers;
    std::vector<std::uint32_t> receiverSet;
    for (std::size_t r = 0; r < receivers.size(); ++r) {
        if (receivers[r].isUnplaced())
            continue;
        const auto [it, added] =
            receiverSets.emplace(receivers[r].surveyNumbersRef(), static_cast<std::uint32_t>(receiverSets.size()));
        if (added)
            receiverSetOf.push_back(&it->first);
        placedReceivers.push_back(static_cast<std::uint32_t>(r));
        receiverSet.push_back(it->second);
    }

    std::map<std::set<int>, std::uint32_t> dipoleSets;
    std::vector<char> listed(receiverSetOf.size());
    for (std::size_t d = 0; d < dipoles.size(); ++d) {
        if (dipoles[d].isUnplaced())
            continue;
        const std::set<int>& numbers = dipoles[d].surveyNumbersRef();
        auto it = dipoleSets.find(numbers);
        if (it == dipoleSets.end()) {
            it = dipoleSets.emplace(numbers, static_cast<std::uint32_t>(receiverLists.size())).first;
            for (std::size_t s = 0; s < receiverSetOf.size(); ++s)
                listed[s] = isListedPair(*receiverSetOf[s], numbers);
            std::vector<std::uint32_t> list;
            for (std::size_t i = 0; i < placedReceivers.size(); ++i) {
                if (listed[receiverSet[i]])
                    list.push_back(placedReceivers[i]);
            }
            list.shrink_to_fit();
            receiverLists.push_back(std::move(list));
        }
        placedDipoles.push_back({points, static_cast<std::uint32_t>(d), it->second});
        points += 2 * static_cast<long long>(receiverLists[it->second].size());
    }
    placedDipoles.shrink_to_fit();
}

MeasureIndex::Point MeasureIndex::at(long long position) const
{
    if (position < 0 || position >= points)
        throw std::out_of_range("MeasureIndex: no measure point " + std::to_string(position));
    // The last dipole that starts at or before the position; dipoles listing no receiver start
    // where the next one does and are passed over.
    const auto next = std::upper_bound(placedDipoles.begin(), placedDipoles.end(), position,
                                       [](long long p, const Dipole& d) { return p < d.firstPoint; });
    const Dipole& dipole = *(next - 1);
    const long long offset = position - dipole.firstPoint;
    const std::vector<std::uint32_t>& list = receiverLists[dipole.list];
    return {dipole.record, list[static_cast<std::size_t>(offset / 2)], static_cast<int>(offset % 2) + 1};
}

std::size_t MeasureIndex::heapBytes() const
{
    std::size_t bytes = placedDipoles.capacity() * sizeof(Dipole) + receiverLists.capacity() * sizeof(receiverLists[0]);
    for (const auto& list : receiverLists)
        bytes += list.capacity() * sizeof(std::uint32_t);
    return bytes;
}
