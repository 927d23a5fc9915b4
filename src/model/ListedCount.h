#pragma once

#include "model/CurrentDipole.h"
#include "model/Kelver.h"
#include "model/ListedSets.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class KelverGrid;

// One side of a survey (its receivers or its dipoles) as ListedCount last counted it: the holders
// as copies (they share the holders' sets, so a set seen once stays that set while a copy holds
// it), the distinct sets among the placed ones with how many carry each, and an index of those
// sets per survey number. Sets new since the index was made stand beside it until they are many.
template <class Holder>
class ListedSide {
public:
    // A distinct set and how many more (or fewer) placed holders carry it than before.
    using Change = std::pair<std::uint32_t, long long>;

    // Made anew from `holders`.
    void rebuild(const std::vector<Holder>& holders);
    // Takes `holders` as the side's; returns the change of each distinct set whose carriers
    // changed. Costs the holders' count, and the numbers of the holders changed.
    std::vector<Change> take(const std::vector<Holder>& holders);
    // Makes the index anew when the sets beside it would cost more than that, asked `questions`
    // times; renumbers the distinct sets.
    void settle(std::size_t questions);

    // Placed holders listed with `numbers` (ascending, each once).
    long long listedWith(const std::vector<int>& numbers) const;
    const std::vector<int>& numbersOf(std::uint32_t set) const { return sets[set].numbers; }
    long long carriersOf(std::uint32_t set) const { return sets[set].carriers; }
    std::size_t setCount() const { return sets.size(); }

private:
    static constexpr std::uint32_t none = 0xffff'ffffu;

    struct Distinct {
        std::vector<int> numbers;
        std::uint64_t hash = 0;
        long long carriers = 0;
    };

    std::uint32_t setOf(const std::set<int>& numbers, std::unordered_map<const std::set<int>*, std::uint32_t>& seen);
    void addCarriers(std::uint32_t set, long long by);
    void makeIndex();

    std::vector<Holder> holders;
    // Per record, its distinct set; none for a holder not placed.
    std::vector<std::uint32_t> setOfRecord;
    std::vector<Distinct> sets;
    std::unordered_multimap<std::uint64_t, std::uint32_t> byHash;
    // Sets 0 to indexed - 1 are in the index; the others stand beside it.
    ListedSets index;
    std::uint32_t indexed = 0;
    std::size_t indexedNumbers = 0;
    std::size_t besideNumbers = 0;
    // Indexed sets carried by other than one holder, and sets carried by none.
    std::size_t irregular = 0;
    std::size_t unused = 0;
    mutable std::vector<ListedSets::Word> marks;
};

// The measure points a survey lists (two per listed pair of placed holders), kept from one count
// to the next so that a count after an edit costs what the edit changed: the holders whose
// placement or survey numbers differ from the survey counted before, not the survey. Positions do
// not count. Any survey may follow any other (an edit, undo, redo, an open): the first count
// and one after a change of most holders cost about a whole count.
class ListedCount {
public:
    // The exact count for `grid`.
    long long pointsOf(const KelverGrid& grid);

private:
    ListedSide<Kelver> receivers;
    ListedSide<CurrentDipole> dipoles;
    long long points = 0;
    bool counted = false;
};
