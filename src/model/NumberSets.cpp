// The distinct survey-number sets of a list of holders, each made flat once.
#include "model/NumberSets.h"

#include <algorithm>
#include <bit>
#include <set>

namespace {

// Sets by the hash of their numbers, open-addressed in one array: a look-up per holder
// allocates nothing.
class SetTable {
public:
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t set = NumberSets::none;
    };

    // Room for `count` keys at most half full.
    explicit SetTable(std::size_t count)
        : shift(64 - std::bit_width(2 * count + 1)), entries(std::size_t{1} << (64 - shift))
    {
    }

    // The slot of `key` whose set `same` accepts, or the free slot where it goes (set none).
    template <class Same>
    Slot& find(std::uint64_t key, Same&& same)
    {
        const std::size_t mask = entries.size() - 1;
        for (std::size_t i = (key * 0x9e37'79b9'7f4a'7c15ull) >> shift;; i = (i + 1) & mask) {
            Slot& slot = entries[i];
            if (slot.set == NumberSets::none || (slot.key == key && same(slot.set)))
                return slot;
        }
    }

private:
    int shift;
    std::vector<Slot> entries;
};

} // namespace

template <class Holder>
NumberSets::NumberSets(const std::vector<Holder>& holders)
{
    setOfRecord.assign(holders.size(), none);
    SetTable byNumbers(holders.size());
    const std::set<int>* last = nullptr;
    std::uint32_t lastSet = none;
    for (std::size_t r = 0; r < holders.size(); ++r) {
        if (holders[r].isUnplaced())
            continue;
        const std::set<int>& given = holders[r].surveyNumbersRef();
        carried += given.size();
        // Holders in a row mostly share their set object; any other is walked once for each
        // holder, as a pass over the holders' numbers would.
        if (&given != last) {
            const std::size_t begin = numbers.size();
            numbers.resize(begin + given.size());
            std::copy(given.begin(), given.end(), numbers.begin() + static_cast<std::ptrdiff_t>(begin));
            const std::span<const int> flat(numbers.data() + begin, given.size());
            const std::uint64_t hash = numberSetHash(flat);
            SetTable::Slot& equal = byNumbers.find(hash, [&](std::uint32_t set) {
                const std::span<const int> other = numbersOf(set);
                return std::equal(other.begin(), other.end(), flat.begin(), flat.end());
            });
            if (equal.set != none) {
                numbers.resize(begin);
            } else {
                equal = {hash, static_cast<std::uint32_t>(size())};
                starts.push_back(numbers.size());
                most = std::max(most, given.size());
            }
            last = &given;
            lastSet = equal.set;
        }
        setOfRecord[r] = lastSet;
    }
    numbers.shrink_to_fit();
    starts.shrink_to_fit();
}

template NumberSets::NumberSets(const std::vector<Kelver>&);
template NumberSets::NumberSets(const std::vector<CurrentDipole>&);
