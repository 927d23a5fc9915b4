#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

// The results of a pure function for the last key that fell on each of a few thousand places.
// A survey on a regular grid repeats its electrode layouts shifted, so most of its points share a
// few values and find their result in one step. A key is a value's exact bits, so a result found
// is the one the function gives for that value, bit for bit.
template <typename Result, std::size_t Places = 4096>
class RecentResults {
    static_assert(Places >= 2 && std::has_single_bit(Places));

public:
    template <typename Compute>
    Result get(std::uint64_t key, Compute&& compute)
    {
        if (entries.empty())
            entries.resize(Places);
        Entry& e = entries[static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift)];
        if (!e.used || e.key != key)
            e = Entry{key, compute(), true};
        return e.result;
    }

private:
    static constexpr int shift = 64 - std::countr_zero(Places);
    struct Entry {
        std::uint64_t key = 0;
        Result result{};
        bool used = false;
    };
    std::vector<Entry> entries;
};
