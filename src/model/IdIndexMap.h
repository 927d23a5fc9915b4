#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// An ordered map from a holder id to its record's index. Ids nearly always come rising (a file's
// map, each new holder's next id): those go at the end of one sorted array, an allocation for all
// of them instead of a tree node each, and a copy of the model copies one block. An id that would
// fall before the end goes into a tree beside it, so that ids given in falling order (an import)
// stay logarithmic. The two never hold the same id.
class IdIndexMap {
public:
    using Entry = std::pair<std::int32_t, std::int32_t>;

    // The index stored for `id`; null when none.
    const std::int32_t* find(std::int32_t id) const;
    // map[id] = index. A rising id with no tree beside the array, as a file's map gives them,
    // goes straight to the end.
    void assign(std::int32_t id, std::int32_t index)
    {
        if (later.empty() && (sorted.empty() || sorted.back().first < id))
            sorted.emplace_back(id, index);
        else
            assignElsewhere(id, index);
    }
    void erase(std::int32_t id);
    void clear();
    void reserve(std::size_t count) { sorted.reserve(count); }
    std::size_t size() const { return sorted.size() + later.size(); }

    // Each entry in ascending id.
    template <typename F>
    void forEach(F&& f) const
    {
        auto s = sorted.begin();
        auto l = later.begin();
        while (s != sorted.end() || l != later.end()) {
            if (l == later.end() || (s != sorted.end() && s->first < l->first)) {
                f(s->first, s->second);
                ++s;
            } else {
                f(l->first, l->second);
                ++l;
            }
        }
    }

    // The same entries, however they are split between the array and the tree.
    friend bool operator==(const IdIndexMap& a, const IdIndexMap& b);

private:
    void assignElsewhere(std::int32_t id, std::int32_t index);

    std::vector<Entry> sorted;
    std::map<std::int32_t, std::int32_t> later;
};
