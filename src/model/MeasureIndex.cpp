// The listed measure points of a survey, found by their position in the walk.
#include "model/MeasureIndex.h"

#include "model/KelverGrid.h"
#include "model/ListedSets.h"

#include <algorithm>
#include <bit>
#include <span>
#include <stdexcept>
#include <string>

MeasureIndex::MeasureIndex(const KelverGrid& grid) : MeasureIndex(grid.getKelvers(), grid.getDipoles()) {}

MeasureIndex::MeasureIndex(const std::vector<Kelver>& receivers, const std::vector<CurrentDipole>& dipoles)
    : MeasureIndex(NumberSets(receivers), NumberSets(dipoles))
{
}

MeasureIndex::MeasureIndex(const NumberSets& receivers, const NumberSets& dipoles)
{
    std::vector<std::span<const int>> receiverSets;
    for (std::size_t r = 0; r < receivers.recordCount(); ++r) {
        if (receivers.setOf(r) != NumberSets::none) {
            placedReceivers.push_back(static_cast<std::uint32_t>(r));
            receiverSets.push_back(receivers.numbersOf(receivers.setOf(r)));
        }
    }
    placedReceivers.shrink_to_fit();
    const ListedSets listed(receiverSets);
    words = listed.words();
    const std::size_t placed = placedReceivers.size();

    // Dipoles of one set list the same receivers: one list per set, made when its first dipole comes.
    std::vector<std::uint32_t> listOfSet(dipoles.size(), NumberSets::none);
    std::vector<std::uint32_t> listSizes;
    std::vector<ListedSets::Word> marks;
    for (std::size_t d = 0; d < dipoles.recordCount(); ++d) {
        const std::uint32_t set = dipoles.setOf(d);
        if (set == NumberSets::none)
            continue;
        if (listOfSet[set] == NumberSets::none) {
            listOfSet[set] = static_cast<std::uint32_t>(lists.size());
            const std::size_t count = listed.mark(dipoles.numbersOf(set), marks);
            listSizes.push_back(static_cast<std::uint32_t>(count));
            // Positions cost 4 bytes a receiver, bits 12 bytes a word with their ranks.
            const std::size_t leftOut = placed - count;
            if (4 * leftOut < std::min(4 * count, 12 * words)) {
                lists.push_back({positions.size(), static_cast<std::uint32_t>(leftOut), Kind::LeftOut});
                for (std::size_t w = 0; w < words; ++w) {
                    // The bits past the last receiver are no receivers.
                    const std::size_t past = std::min<std::size_t>(placed - 64 * w, 64);
                    ListedSets::Word missing = ~marks[w];
                    if (past < 64)
                        missing &= (ListedSets::Word{1} << past) - 1;
                    for (; missing != 0; missing &= missing - 1)
                        positions.push_back(static_cast<std::uint32_t>(64 * w + std::countr_zero(missing)));
                }
            } else if (4 * count > 12 * words) {
                lists.push_back({bits.size(), 0, Kind::Bits});
                const std::size_t first = ranks.size();
                bits.insert(bits.end(), marks.begin(), marks.end());
                ranks.resize(first + words);
                std::uint32_t before = 0;
                for (std::size_t w = 0; w < words; ++w) {
                    ranks[first + w] = before;
                    before += static_cast<std::uint32_t>(ListedSets::bitCount(marks[w]));
                }
            } else {
                lists.push_back({positions.size(), static_cast<std::uint32_t>(count), Kind::Listed});
                ListedSets::forEachMarked(
                    marks, [this](std::size_t r) { positions.push_back(static_cast<std::uint32_t>(r)); });
            }
        }
        const std::uint32_t list = listOfSet[set];
        placedDipoles.push_back({points, static_cast<std::uint32_t>(d), list});
        points += 2 * static_cast<long long>(listSizes[list]);
    }
    placedDipoles.shrink_to_fit();
    lists.shrink_to_fit();
    positions.shrink_to_fit();
    bits.shrink_to_fit();
    ranks.shrink_to_fit();
}

std::uint32_t MeasureIndex::receiverOf(const List& list, std::uint32_t listed) const
{
    const std::uint32_t* from = positions.data() + list.begin;
    switch (list.kind) {
    case Kind::Listed:
        return from[listed];
    case Kind::LeftOut: {
        // With k of the left-out receivers before it, the receiver is at listed + k: k is the
        // count of left-out positions p[j] with p[j] - j <= listed, which never falls as j grows.
        std::uint32_t low = 0;
        std::uint32_t high = list.length;
        while (low < high) {
            const std::uint32_t middle = low + (high - low) / 2;
            if (from[middle] - middle <= listed)
                low = middle + 1;
            else
                high = middle;
        }
        return listed + low;
    }
    case Kind::Bits:
        break;
    }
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
