#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <limits>
#include <cstdint>
#include <set>
#include <span>
#include <vector>

// Which of a list of survey-number sets (the receivers' side) are listed with a given set (a
// dipole's): they share a number, or both are empty. Each survey number keeps the sets that carry
// it, as a list of their positions when few do and as a bit per set when many do, so that one
// question costs, per number of the asked set, a binary search and at most min(carriers,
// sets / 32) word operations, never a comparison per pair of sets. A set is counted once however
// many numbers it shares.
// Whether any of a list of survey-number sets carries a number: a bit per number over their range
// when that is not much wider than the numbers, else the numbers ascending.
class CarriedNumbers {
public:
    // Sets: pointers to, or values of, ascending ranges of numbers.
    template <class Sets>
    explicit CarriedNumbers(const Sets& sets)
    {
        std::size_t total = 0;
        for (const auto& s : sets) {
            const auto& numbers = deref(s);
            if (numbers.empty()) {
                anyEmpty = true;
                continue;
            }
            low = std::min<long long>(low, *numbers.begin());
            high = std::max<long long>(high, *numbers.rbegin());
            total += numbers.size();
        }
        if (total == 0)
            return;
        if (static_cast<unsigned long long>(high - low) < 64 * (total + 64)) {
            bits.assign(static_cast<std::size_t>((high - low) / 64 + 1), 0);
            for (const auto& s : sets) {
                for (int n : deref(s))
                    bits[bitOf(n) / 64] |= Word{1} << (bitOf(n) % 64);
            }
            return;
        }
        numbers.reserve(total);
        for (const auto& s : sets)
            numbers.insert(numbers.end(), deref(s).begin(), deref(s).end());
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    }

    bool has(int n) const;
    // Some set carries no number.
    bool anyEmpty = false;

private:
    using Word = std::uint64_t;
    template <class T> static const T& deref(const T* s) { return *s; }
    template <class T> static const T& deref(const T& s) { return s; }
    std::size_t bitOf(int n) const { return static_cast<std::size_t>(n - low); }

    long long low = std::numeric_limits<int>::max();
    long long high = std::numeric_limits<int>::min();
    std::vector<Word> bits;
    std::vector<int> numbers;
};

class ListedSets {
public:
    using Word = std::uint64_t;

    ListedSets() = default;
    // The sets must outlive this object; their order gives the positions. Flat sets ascend, each
    // number once. With `asked`, the numbers it does not carry are left out: only sets of its
    // numbers may be asked.
    explicit ListedSets(const std::vector<const std::set<int>*>& sets, const CarriedNumbers* asked = nullptr);
    explicit ListedSets(const std::vector<const std::vector<int>*>& sets);
    explicit ListedSets(const std::vector<std::span<const int>>& sets);

    std::size_t size() const { return count; }
    // Words of a mark: one bit per set, position p in word p / 64, bit p % 64.
    std::size_t words() const { return wordCount; }

    // The numbers the sets carry, ascending, each once.
    const std::vector<int>& carriedNumbers() const { return numbers; }

    // Sets `marks` (resized to words()) to the sets listed with `numbers`; returns how many.
    std::size_t mark(const std::set<int>& numbers, std::vector<Word>& marks) const;
    std::size_t mark(const std::vector<int>& numbers, std::vector<Word>& marks) const;
    std::size_t mark(std::span<const int> numbers, std::vector<Word>& marks) const;

    // fn(position) for each set marked in `marks`, in order.
    template <class Fn>
    static void forEachMarked(const std::vector<Word>& marks, Fn&& fn)
    {
        for (std::size_t w = 0; w < marks.size(); ++w) {
            for (Word m = marks[w]; m != 0; m &= m - 1)
                fn(w * 64 + static_cast<std::size_t>(std::countr_zero(m)));
        }
    }

    // The set bits of `word`, without a library call where the processor's own count is not
    // assumed.
    static constexpr unsigned bitCount(Word word)
    {
        word -= (word >> 1) & 0x5555'5555'5555'5555ull;
        word = (word & 0x3333'3333'3333'3333ull) + ((word >> 2) & 0x3333'3333'3333'3333ull);
        word = (word + (word >> 4)) & 0x0f0f'0f0f'0f0f'0f0full;
        return static_cast<unsigned>((word * 0x0101'0101'0101'0101ull) >> 56);
    }

    // The position of the `rank`-th (from 0) set bit of `word`.
    static unsigned selectBit(Word word, unsigned rank);

private:
    // The carriers of one number (or of none): `length` positions from `begin` in `sparse`, or,
    // when many (isDense), `words()` words from `begin` in `dense`.
    struct Carriers {
        std::uint32_t begin = 0;
        std::uint32_t length = 0;
    };

    template <class Sets> void build(const Sets& sets, const CarriedNumbers* asked);
    template <class T> static const T& deref(const T* s) { return *s; }
    template <class T> static const T& deref(const T& s) { return s; }
    template <class Numbers> std::size_t markWith(const Numbers& numbers, std::vector<Word>& marks) const;
    bool isDense(const Carriers& c) const { return c.length >= 2 * wordCount && c.length > 0; }
    // Adds the carriers to `marks`; true when every set is marked after a dense add, so that
    // nothing more can be added.
    bool add(const Carriers& carriers, std::vector<Word>& marks) const;

    std::size_t count = 0;
    std::size_t wordCount = 0;
    // The numbers carried, ascending, and their carriers.
    std::vector<int> numbers;
    std::vector<Carriers> carriers;
    Carriers emptySets;
    std::vector<std::uint32_t> sparse;
    std::vector<Word> dense;
};
