#include "model/CellTable.h"

#include <algorithm>

void CellTable::assign(std::size_t count)
{
    more.clear();
    heads.assign(count, Slot::of(emptyCellEntry, false));
}

void CellTable::clearAll()
{
    more.clear();
    heads.clear();
}

CellEntry CellTable::last(std::size_t cell) const
{
    const Slot& s = heads[cell];
    if (!s.hasMore)
        return s.entry();
    return more.find(cell)->second.back();
}

std::size_t CellTable::entryCount(std::size_t cell) const
{
    const Slot& s = heads[cell];
    if (!s.hasMore)
        return 1;
    return 1 + more.find(cell)->second.size();
}

std::vector<CellEntry> CellTable::entries(std::size_t cell) const
{
    std::vector<CellEntry> list{heads[cell].entry()};
    if (heads[cell].hasMore) {
        const auto& rest = more.find(cell)->second;
        list.insert(list.end(), rest.begin(), rest.end());
    }
    return list;
}

namespace {

bool isOf(const CellEntry& e, std::int32_t id, bool potential)
{
    return e.id == id && isPotentialType(e.type) == potential;
}

} // namespace

bool CellTable::holdsEntryOf(std::size_t cell, std::int32_t id, bool potential) const
{
    if (isOf(heads[cell].entry(), id, potential))
        return true;
    if (!heads[cell].hasMore)
        return false;
    const auto& rest = more.find(cell)->second;
    return std::any_of(rest.begin(), rest.end(), [&](const CellEntry& e) { return isOf(e, id, potential); });
}

void CellTable::setFirst(std::size_t cell, CellEntry entry)
{
    heads[cell] = Slot::of(entry, heads[cell].hasMore != 0);
}

void CellTable::append(std::size_t cell, CellEntry entry)
{
    more[cell].push_back(entry);
    heads[cell].hasMore = 1;
}

bool CellTable::eraseLastOf(std::size_t cell, std::int32_t id, bool potential)
{
    Slot& s = heads[cell];
    if (s.hasMore) {
        auto it = more.find(cell);
        auto& rest = it->second;
        for (auto e = rest.rbegin(); e != rest.rend(); ++e) {
            if (isOf(*e, id, potential)) {
                rest.erase(std::next(e).base());
                if (rest.empty()) {
                    more.erase(it);
                    s.hasMore = 0;
                }
                return true;
            }
        }
        if (!isOf(s.entry(), id, potential))
            return false;
        // The first entry goes: the next one moves up.
        const CellEntry next = rest.front();
        rest.erase(rest.begin());
        const bool stillMore = !rest.empty();
        if (!stillMore)
            more.erase(it);
        s = Slot::of(next, stillMore);
        return true;
    }
    if (!isOf(s.entry(), id, potential))
        return false;
    s = Slot::of(emptyCellEntry, false);
    return true;
}

void CellTable::clear(std::size_t cell)
{
    if (heads[cell].hasMore)
        more.erase(cell);
    heads[cell] = Slot::of(emptyCellEntry, false);
}

void CellTable::pushCell(const CellEntry* entries, std::size_t count)
{
    if (count == 0) {
        pushCell(emptyCellEntry);
        return;
    }
    const std::size_t cell = heads.size();
    heads.push_back(Slot::of(entries[0], count > 1));
    if (count > 1)
        more.emplace(cell, std::vector<CellEntry>(entries + 1, entries + count));
}

CellTable CellTable::resized(std::size_t oldColumns, std::size_t oldRows, std::size_t newColumns,
                             std::size_t newRows) const
{
    CellTable table;
    table.heads.reserve(newColumns * newRows);
    const std::size_t keptColumns = std::min(oldColumns, newColumns);
    for (std::size_t row = 0; row < newRows; ++row) {
        if (row < oldRows && (row + 1) * oldColumns <= heads.size()) {
            const auto from = heads.begin() + static_cast<std::ptrdiff_t>(row * oldColumns);
            table.heads.insert(table.heads.end(), from, from + static_cast<std::ptrdiff_t>(keptColumns));
            table.heads.resize(table.heads.size() + (newColumns - keptColumns), Slot::of(emptyCellEntry, false));
        } else {
            table.heads.resize(table.heads.size() + newColumns, Slot::of(emptyCellEntry, false));
        }
    }
    for (const auto& [cell, rest] : more) {
        if (oldColumns == 0)
            break;
        const std::size_t col = cell % oldColumns;
        const std::size_t row = cell / oldColumns;
        if (col < newColumns && row < newRows)
            table.more.emplace(col + row * newColumns, rest);
    }
    return table;
}
