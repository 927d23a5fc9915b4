#pragma once

#include "model/CurrentDipole.h"
#include "model/Kelver.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// A hash of a survey-number set (a std::set or a flat ascending array): the same numbers give the
// same hash in either form.
template <class Numbers> std::uint64_t numberSetHash(const Numbers& numbers)
{
    std::uint64_t h = 0x9e37'79b9'7f4a'7c15ull ^ numbers.size();
    for (int n : numbers) {
        h ^= static_cast<std::uint32_t>(n);
        h *= 0x1000'0000'01b3ull;
        h ^= h >> 29;
    }
    return h;
}

// The distinct survey-number sets of a list of holders, each kept once as an ascending array in
// one buffer, and the set of each placed record. Equal sets are found by a hash of their numbers;
// holders in a row that share a set object (holders read one after another) are looked up once.
// The trees are walked once, whatever is asked of the sets afterwards.
class NumberSets {
public:
    static constexpr std::uint32_t none = 0xffff'ffffu;

    NumberSets() = default;
    // Holders: Kelver or CurrentDipole. Emptied records carry no set.
    template <class Holder> explicit NumberSets(const std::vector<Holder>& holders);

    // Distinct sets, numbered in the order their first holder comes.
    std::size_t size() const { return starts.size() - 1; }
    std::span<const int> numbersOf(std::uint32_t set) const
    {
        return {numbers.data() + starts[set], numbers.data() + starts[set + 1]};
    }
    // The records given, and the set of each (none when not placed).
    std::size_t recordCount() const { return setOfRecord.size(); }
    std::uint32_t setOf(std::size_t record) const { return setOfRecord[record]; }
    // Survey numbers the placed holders carry, each holder's counted.
    std::size_t carriedCount() const { return carried; }
    // Most numbers of one set.
    std::size_t longest() const { return most; }

private:
    std::vector<int> numbers;
    std::vector<std::size_t> starts{0};
    std::vector<std::uint32_t> setOfRecord;
    std::size_t carried = 0;
    std::size_t most = 0;
};

extern template NumberSets::NumberSets(const std::vector<Kelver>&);
extern template NumberSets::NumberSets(const std::vector<CurrentDipole>&);
