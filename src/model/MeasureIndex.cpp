// The listed measure points of a survey, found by their position in the walk.
#include "model/MeasureIndex.h"

#include "model/KelverGrid.h"
#include "model/ListedSets.h"
#include "model/MeasureWalk.h"

#include <algorithm>
#include <bit>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

MeasureIndex::MeasureIndex(const KelverGrid& grid) : MeasureIndex(grid.getKelvers(), grid.getDipoles()) {}

MeasureIndex::MeasureIndex(const std::vector<Kelver>& receivers, const std::vector<CurrentDipole>& dipoles)
{
    for (std::size_t r = 0; r < receivers.size(); ++r) {
        if (!receivers[r].isUnplaced())
            placedReceivers.push_back(static_cast<std::uint32_t>(r));
    }
    placedReceivers.shrink_to_fit();
    const ListedSets listed(placedReceiverSets(receivers));
    words = listed.words();

    const auto pointeeLess = [](const std::set<int>* a, const std::set<int>* b) { return *a < *b; };
    std::map<const std::set<int>*, std::uint32_t, decltype(pointeeLess)> dipoleSets(pointeeLess);
    std::vector<std::uint32_t> listSizes;
    std::vector<ListedSets::Word> marks;
    for (std::size_t d = 0; d < dipoles.size(); ++d) {
        if (dipoles[d].isUnplaced())
            continue;
        const auto [it, added] =
            dipoleSets.emplace(&dipoles[d].surveyNumbersRef(), static_cast<std::uint32_t>(lists.size()));
        if (added) {
            const auto count = static_cast<std::uint32_t>(listed.mark(dipoles[d].surveyNumbersRef(), marks));
            // Positions cost 4 bytes a receiver, bits 12 bytes a word with their ranks.
            const bool isDense = std::size_t{count} > 3 * words;
            lists.push_back({isDense ? bits.size() : positions.size(), isDense});
            listSizes.push_back(count);
            if (isDense) {
                std::uint32_t before = 0;
                for (const ListedSets::Word word : marks) {
                    bits.push_back(word);
                    ranks.push_back(before);
                    before += static_cast<std::uint32_t>(std::popcount(word));
                }
            } else {
                ListedSets::forEachMarked(
                    marks, [this](std::size_t r) { positions.push_back(static_cast<std::uint32_t>(r)); });
            }
        }
        placedDipoles.push_back({points, static_cast<std::uint32_t>(d), it->second});
        points += 2 * static_cast<long long>(listSizes[it->second]);
    }
    placedDipoles.shrink_to_fit();
    lists.shrink_to_fit();
    positions.shrink_to_fit();
    bits.shrink_to_fit();
    ranks.shrink_to_fit();
}

std::uint32_t MeasureIndex::receiverOf(const List& list, std::uint32_t listed) const
{
    if (!list.isDense)
        return positions[list.begin + listed];
    // The last word whose bits before it are at most `listed`.
    const auto first = ranks.begin() + static_cast<std::ptrdiff_t>(list.begin);
    const auto word = std::upper_bound(first, first + static_cast<std::ptrdiff_t>(words), listed) - 1;
    const std::size_t w = static_cast<std::size_t>(word - first);
    return static_cast<std::uint32_t>(w * 64 + ListedSets::selectBit(bits[list.begin + w], listed - *word));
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
    const std::uint32_t placed = receiverOf(lists[dipole.list], static_cast<std::uint32_t>(offset / 2));
    return {dipole.record, placedReceivers[placed], static_cast<int>(offset % 2) + 1};
}

std::size_t MeasureIndex::heapBytes() const
{
    return placedDipoles.capacity() * sizeof(Dipole) + lists.capacity() * sizeof(List) +
           (placedReceivers.capacity() + positions.capacity() + ranks.capacity()) * sizeof(std::uint32_t) +
           bits.capacity() * sizeof(std::uint64_t);
}
