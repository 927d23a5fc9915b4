// The survey-number sets listed with a given set, found per survey number.
#include "model/ListedSets.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <utility>

namespace {

// Sorts by number, keeping the order of equal numbers (here the positions, already ascending):
// three counting passes over 11, 11 and 10 bits of the number instead of a comparison sort, which
// took most of the time on a million entries.
void sortByNumber(std::vector<std::pair<int, std::uint32_t>>& entries)
{
    // Holders numbered one after another give them in order already.
    if (std::is_sorted(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; }))
        return;
    std::vector<std::pair<int, std::uint32_t>> other(entries.size());
    // Flipping the sign bit orders negative numbers first.
    const auto key = [](int n) { return static_cast<std::uint32_t>(n) ^ 0x8000'0000u; };
    for (const unsigned shift : {0u, 11u, 22u}) {
        std::vector<std::size_t> starts(2049, 0);
        for (const auto& e : entries)
            ++starts[((key(e.first) >> shift) & 2047u) + 1];
        // All in one bucket (small numbers leave the high bits alike): the pass would move nothing.
        if (std::find(starts.begin(), starts.end(), entries.size()) != starts.end())
            continue;
        for (std::size_t b = 1; b < starts.size(); ++b)
            starts[b] += starts[b - 1];
        for (const auto& e : entries)
            other[starts[(key(e.first) >> shift) & 2047u]++] = e;
        entries.swap(other);
    }
}

} // namespace

ListedSets::ListedSets(const std::vector<const std::set<int>*>& sets, const CarriedNumbers* asked)
{
    build(sets, asked);
}

ListedSets::ListedSets(const std::vector<const std::vector<int>*>& sets)
{
    build(sets, nullptr);
}

ListedSets::ListedSets(const std::vector<std::span<const int>>& sets)
{
    build(sets, nullptr);
}

template <class Sets>
void ListedSets::build(const Sets& sets, const CarriedNumbers* asked)
{
    count = sets.size();
    wordCount = (sets.size() + 63) / 64;
    // (number, position) sorted: each number's carriers in a row, in the sets' order.
    std::size_t total = 0;
    for (const auto& s : sets)
        total += deref(s).size();
    // Carriers keep 32-bit offsets.
    if (total >= 0xffff'ffffu || count >= 0xffff'ffffu)
        throw std::length_error("ListedSets: too many survey numbers");
    std::vector<std::pair<int, std::uint32_t>> entries;
    if (!asked)
        entries.reserve(total);
    std::vector<std::uint32_t> empty;
    for (std::size_t p = 0; p < sets.size(); ++p) {
        const auto position = static_cast<std::uint32_t>(p);
        if (deref(sets[p]).empty())
            empty.push_back(position);
        for (int n : deref(sets[p])) {
            if (!asked || asked->has(n))
                entries.emplace_back(n, position);
        }
    }
    sortByNumber(entries);

    // A number carried by many sets keeps a bit per set: never more bytes than its list, and one
    // pass over the words instead of a write per carrier.
    auto keep = [this](const std::pair<int, std::uint32_t>* first, std::size_t length) {
        Carriers c;
        c.length = static_cast<std::uint32_t>(length);
        const bool many = isDense(c);
        c.begin = static_cast<std::uint32_t>(many ? dense.size() : sparse.size());
        if (many)
            dense.resize(dense.size() + wordCount);
        for (std::size_t i = 0; i < length; ++i) {
            const std::uint32_t position = first[i].second;
            if (many)
                dense[c.begin + position / 64] |= Word{1} << (position % 64);
            else
                sparse.push_back(position);
        }
        return c;
    };
    // Each number's run of entries; counted first, so that nothing grows past its size.
    const auto forEachRun = [&entries](auto&& fn) {
        for (std::size_t i = 0; i < entries.size();) {
            std::size_t end = i + 1;
            while (end < entries.size() && entries[end].first == entries[i].first)
                ++end;
            fn(i, end - i);
            i = end;
        }
    };
    std::size_t distinct = 0;
    std::size_t listed = 0;
    forEachRun([&](std::size_t, std::size_t length) {
        ++distinct;
        listed += isDense({0, static_cast<std::uint32_t>(length)}) ? 0 : length;
    });
    numbers.reserve(distinct);
    carriers.reserve(distinct);
    sparse.reserve(listed + empty.size());
    forEachRun([&](std::size_t first, std::size_t length) {
        numbers.push_back(entries[first].first);
        carriers.push_back(keep(&entries[first], length));
    });
    std::vector<std::pair<int, std::uint32_t>> none;
    for (std::uint32_t position : empty)
        none.emplace_back(0, position);
    emptySets = keep(none.data(), none.size());
}

bool ListedSets::add(const Carriers& carriers, std::vector<Word>& marks) const
{
    if (isDense(carriers)) {
        // Whether every set is marked comes with the same pass: sets sharing most numbers are all
        // marked long before their last number.
        const Word* bits = dense.data() + carriers.begin;
        Word all = ~Word{0};
        const std::size_t last = wordCount - 1;
        for (std::size_t w = 0; w < last; ++w) {
            marks[w] |= bits[w];
            all &= marks[w];
        }
        marks[last] |= bits[last];
        const Word lastSets = count % 64 == 0 ? ~Word{0} : (Word{1} << (count % 64)) - 1;
        return all == ~Word{0} && marks[last] == lastSets;
    }
    const std::uint32_t* positions = sparse.data() + carriers.begin;
    for (std::uint32_t i = 0; i < carriers.length; ++i)
        marks[positions[i] / 64] |= Word{1} << (positions[i] % 64);
    return false;
}

std::size_t ListedSets::mark(const std::set<int>& numbers, std::vector<Word>& marks) const
{
    return markWith(numbers, marks);
}

std::size_t ListedSets::mark(const std::vector<int>& numbers, std::vector<Word>& marks) const
{
    return markWith(numbers, marks);
}

std::size_t ListedSets::mark(std::span<const int> numbers, std::vector<Word>& marks) const
{
    return markWith(numbers, marks);
}

template <class Numbers>
std::size_t ListedSets::markWith(const Numbers& numbers, std::vector<Word>& marks) const
{
    marks.assign(wordCount, 0);
    if (numbers.empty()) {
        add(emptySets, marks);
    } else {
        // The asked numbers ascend: each search starts where the one before ended.
        auto from = this->numbers.begin();
        for (int n : numbers) {
            from = std::lower_bound(from, this->numbers.end(), n);
            if (from == this->numbers.end())
                break;
            if (*from == n && add(carriers[static_cast<std::size_t>(from - this->numbers.begin())], marks))
                break;
        }
    }
    std::size_t listed = 0;
    for (Word w : marks)
        listed += bitCount(w);
    return listed;
}

bool CarriedNumbers::has(int n) const
{
    if (n < low || n > high)
        return false;
    if (!bits.empty())
        return (bits[bitOf(n) / 64] >> (bitOf(n) % 64) & 1) != 0;
    return std::binary_search(numbers.begin(), numbers.end(), n);
}

unsigned ListedSets::selectBit(Word word, unsigned rank)
{
    for (unsigned i = 0; i < rank; ++i)
        word &= word - 1;
    return static_cast<unsigned>(std::countr_zero(word));
}
