#include "model/IdIndexMap.h"

#include <algorithm>

namespace {

template <typename Entries>
auto lowerBound(Entries& sorted, std::int32_t id)
{
    return std::lower_bound(sorted.begin(), sorted.end(), id,
                            [](const IdIndexMap::Entry& e, std::int32_t key) { return e.first < key; });
}

std::vector<IdIndexMap::Entry> entries(const IdIndexMap& map)
{
    std::vector<IdIndexMap::Entry> all;
    all.reserve(map.size());
    map.forEach([&all](std::int32_t id, std::int32_t index) { all.emplace_back(id, index); });
    return all;
}

} // namespace

const std::int32_t* IdIndexMap::find(std::int32_t id) const
{
    const auto it = lowerBound(sorted, id);
    if (it != sorted.end() && it->first == id)
        return &it->second;
    if (later.empty())
        return nullptr;
    const auto l = later.find(id);
    return l == later.end() ? nullptr : &l->second;
}

void IdIndexMap::assignElsewhere(std::int32_t id, std::int32_t index)
{
    if (sorted.empty() || sorted.back().first < id) {
        // Past the array's end, but the tree beside it may hold the id.
        const auto l = later.find(id);
        if (l != later.end())
            l->second = index;
        else
            sorted.emplace_back(id, index);
        return;
    }
    // Not past the last id: the bound is an entry.
    const auto it = lowerBound(sorted, id);
    if (it->first == id)
        it->second = index;
    else
        later.insert_or_assign(id, index);
}

// Only a record renamed by a placement erases its old id: one move of the array a placement.
void IdIndexMap::erase(std::int32_t id)
{
    const auto it = lowerBound(sorted, id);
    if (it != sorted.end() && it->first == id)
        sorted.erase(it);
    else
        later.erase(id);
}

void IdIndexMap::clear()
{
    sorted.clear();
    later.clear();
}

bool operator==(const IdIndexMap& a, const IdIndexMap& b)
{
    if (a.size() != b.size())
        return false;
    if (a.later.empty() && b.later.empty())
        return a.sorted == b.sorted;
    return entries(a) == entries(b);
}
