// The count of listed measure points, kept across edits so that a count costs what changed.
#include "model/ListedCount.h"

#include "model/KelverGrid.h"
#include "model/MeasureWalk.h"
#include "model/NumberSets.h"

#include <algorithm>

namespace {

// The sets beside the index are asked one by one: past this many numbers, or a sixteenth of the
// indexed ones, the index is made anew.
constexpr std::size_t besideLimit = 4096;

} // namespace

template <class Holder>
std::uint32_t ListedSide<Holder>::setOf(const std::set<int>& numbers,
                                        std::unordered_map<const std::set<int>*, std::uint32_t>& seen)
{
    // Holders that share a set (most do) are looked up once.
    const auto known = seen.find(&numbers);
    if (known != seen.end())
        return known->second;
    const std::uint64_t hash = numberSetHash(numbers);
    const auto [first, last] = byHash.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        const std::vector<int>& candidate = sets[it->second].numbers;
        if (std::equal(candidate.begin(), candidate.end(), numbers.begin(), numbers.end()))
            return seen[&numbers] = it->second;
    }
    const auto set = static_cast<std::uint32_t>(sets.size());
    sets.push_back({std::vector<int>(numbers.begin(), numbers.end()), hash, 0});
    byHash.emplace(hash, set);
    besideNumbers += numbers.size();
    ++unused;
    return seen[&numbers] = set;
}

template <class Holder>
void ListedSide<Holder>::addCarriers(std::uint32_t set, long long by)
{
    long long& carriers = sets[set].carriers;
    const auto oddOne = [&] { return set < indexed && carriers != 1; };
    irregular -= oddOne() ? 1 : 0;
    unused -= carriers == 0 ? 1 : 0;
    carriers += by;
    irregular += oddOne() ? 1 : 0;
    unused += carriers == 0 ? 1 : 0;
}

template <class Holder>
void ListedSide<Holder>::rebuild(const std::vector<Holder>& given)
{
    holders = given;
    setOfRecord.assign(holders.size(), none);
    sets.clear();
    byHash.clear();
    indexed = 0;
    besideNumbers = 0;
    irregular = 0;
    unused = 0;
    std::unordered_map<const std::set<int>*, std::uint32_t> seen;
    for (std::size_t r = 0; r < holders.size(); ++r) {
        if (holders[r].isUnplaced())
            continue;
        setOfRecord[r] = setOf(holders[r].surveyNumbersRef(), seen);
        addCarriers(setOfRecord[r], 1);
    }
    makeIndex();
}

template <class Holder>
std::vector<typename ListedSide<Holder>::Change> ListedSide<Holder>::take(const std::vector<Holder>& given)
{
    std::unordered_map<std::uint32_t, long long> changed;
    std::unordered_map<const std::set<int>*, std::uint32_t> seen;
    for (std::size_t r = 0; r < std::max(holders.size(), given.size()); ++r) {
        const std::uint32_t was = r < holders.size() ? setOfRecord[r] : none;
        const bool placed = r < given.size() && !given[r].isUnplaced();
        // The copy holds the set it was counted with: the same set is the same numbers.
        if (was != none && placed && &holders[r].surveyNumbersRef() == &given[r].surveyNumbersRef())
            continue;
        if (was == none && !placed)
            continue;
        if (was != none) {
            addCarriers(was, -1);
            --changed[was];
        }
        std::uint32_t now = none;
        if (placed) {
            now = setOf(given[r].surveyNumbersRef(), seen);
            addCarriers(now, 1);
            ++changed[now];
        }
        if (r >= given.size()) {
            setOfRecord[r] = none;
        } else if (r < holders.size()) {
            holders[r] = given[r];
            setOfRecord[r] = now;
        } else {
            holders.push_back(given[r]);
            setOfRecord.push_back(now);
        }
    }
    if (holders.size() > given.size()) {
        holders.erase(holders.begin() + static_cast<std::ptrdiff_t>(given.size()), holders.end());
        setOfRecord.resize(given.size());
    }
    std::vector<Change> changes;
    for (const auto& [set, by] : changed) {
        if (by != 0)
            changes.emplace_back(set, by);
    }
    return changes;
}

template <class Holder>
void ListedSide<Holder>::settle(std::size_t questions)
{
    // Asking the sets beside the index one by one, or passing over many unused ones, would cost
    // more than making the index again.
    const std::size_t besideCost = besideNumbers * std::max<std::size_t>(questions, 1);
    if (besideCost > std::max(besideLimit, indexedNumbers / 16) || 2 * unused > sets.size() + 64)
        makeIndex();
}

template <class Holder>
void ListedSide<Holder>::makeIndex()
{
    // The sets no placed holder carries go; the others are numbered again, in order.
    std::vector<std::uint32_t> renumbered(sets.size(), none);
    std::vector<Distinct> kept;
    kept.reserve(sets.size() - unused);
    for (std::uint32_t s = 0; s < sets.size(); ++s) {
        if (sets[s].carriers == 0)
            continue;
        renumbered[s] = static_cast<std::uint32_t>(kept.size());
        kept.push_back(std::move(sets[s]));
    }
    sets = std::move(kept);
    for (std::uint32_t& s : setOfRecord) {
        if (s != none)
            s = renumbered[s];
    }
    byHash.clear();
    indexedNumbers = 0;
    irregular = 0;
    std::vector<const std::vector<int>*> numbers;
    numbers.reserve(sets.size());
    for (std::uint32_t s = 0; s < sets.size(); ++s) {
        byHash.emplace(sets[s].hash, s);
        numbers.push_back(&sets[s].numbers);
        indexedNumbers += sets[s].numbers.size();
        irregular += sets[s].carriers != 1 ? 1 : 0;
    }
    index = ListedSets(numbers);
    indexed = static_cast<std::uint32_t>(sets.size());
    besideNumbers = 0;
    unused = 0;
}

template <class Holder>
long long ListedSide<Holder>::listedWith(const std::vector<int>& numbers) const
{
    long long listed = 0;
    if (indexed > 0) {
        const std::size_t marked = index.mark(numbers, marks);
        // Each indexed set carried by one holder: the marks are the holders.
        if (irregular == 0)
            listed = static_cast<long long>(marked);
        else
            ListedSets::forEachMarked(marks, [&](std::size_t s) { listed += sets[s].carriers; });
    }
    for (std::size_t s = indexed; s < sets.size(); ++s) {
        if (sets[s].carriers != 0 && isListedPair(sets[s].numbers, numbers))
            listed += sets[s].carriers;
    }
    return listed;
}

template class ListedSide<Kelver>;
template class ListedSide<CurrentDipole>;

long long ListedCount::pointsOf(const KelverGrid& grid)
{
    if (!counted) {
        receivers.rebuild(grid.getKelvers());
        dipoles.rebuild(grid.getDipoles());
        points = 0;
        for (std::uint32_t d = 0; d < dipoles.setCount(); ++d)
            points += 2 * dipoles.carriersOf(d) * receivers.listedWith(dipoles.numbersOf(d));
        counted = true;
        return points;
    }
    // From the survey counted before: the receivers that changed, against the dipoles as they were,
    // then the dipoles that changed, against the receivers as they are now.
    long long change = 0;
    const auto receiverChanges = receivers.take(grid.getKelvers());
    dipoles.settle(receiverChanges.size());
    for (const auto& [set, by] : receiverChanges)
        change += by * dipoles.listedWith(receivers.numbersOf(set));
    const auto dipoleChanges = dipoles.take(grid.getDipoles());
    receivers.settle(dipoleChanges.size());
    for (const auto& [set, by] : dipoleChanges)
        change += by * receivers.listedWith(dipoles.numbersOf(set));
    dipoles.settle(0);
    points += 2 * change;
    return points;
}
