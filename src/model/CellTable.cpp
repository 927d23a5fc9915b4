// The survey grid's cell table: inline first entries in shared blocks, the rest in a side map.
#include "model/CellTable.h"

#include <algorithm>
#include <memory>

// Keeps the first entry of each cell in a slot of a 1024-cell block and later entries in the map
// more, with hasMore linking the two. Reads take the slot and follow the flag into the map; writes
// go through writableSlot, which gives this table its own page and block first, so copies sharing
// them keep their old contents. A change confined to the map still claims the block, because
// comparisons between tables skip shared blocks.
void CellTable::assign(std::size_t cells)
{
    more.clear();
    blocks.clear();
    // Rounds up to whole blocks: 1025 cells need (1025 + 1023) >> 10 = 2. The new pointers are
    // null, which reads as empty.
    blocks.resize(blocksFor(cells));
    count = cells;
}

void CellTable::clearAll()
{
    more.clear();
    blocks.clear();
    count = 0;
}

// Copying a shared page also copies its block pointers, so each block in it gains an owner. The
// caller then sees a use count above 1 and copies the block too before writing.
std::shared_ptr<CellTable::Block>& CellTable::BlockTable::writable(std::size_t b)
{
    std::shared_ptr<Page>& page = pages[b >> pageShift];
    if (!page)
        page = std::make_shared<Page>();
    else if (page.use_count() > 1)
        page = std::make_shared<Page>(*page);
    return (*page)[b & pageMask];
}

// The high bits of the index pick the block and the low ten the slot: cell 2500 is slot 452 of
// block 2.
CellTable::Slot& CellTable::writableSlotMade(std::size_t cell)
{
    std::shared_ptr<Block>& block = blocks.writable(cell >> blockShift);
    if (!block) {
        // A new block's slots are born empty; default-initialised, so not zeroed first.
        static_assert(Slot{} == emptySlot);
        block = std::make_shared_for_overwrite<Block>();
    } else if (block.use_count() > 1) {
        block = std::make_shared<Block>(*block);
    }
    return (*block)[cell & (blockCells - 1)];
}

CellEntry CellTable::last(std::size_t cell) const
{
    const Slot s = slot(cell);
    // A set flag guarantees a non-empty vector in the map, so the lookup below needs no check for
    // a missing key.
    if (!s.hasMore)
        return s.entry();
    return more.find(cell)->second.back();
}

// Never returns 0: an empty cell still counts its emptyCellEntry.
std::size_t CellTable::entryCount(std::size_t cell) const
{
    if (!slot(cell).hasMore)
        return 1;
    return 1 + more.find(cell)->second.size();
}

std::vector<CellEntry> CellTable::entries(std::size_t cell) const
{
    const Slot s = slot(cell);
    std::vector<CellEntry> list{s.entry()};
    if (s.hasMore) {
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
    const Slot s = slot(cell);
    if (isOf(s.entry(), id, potential))
        return true;
    if (!s.hasMore)
        return false;
    const auto& rest = more.find(cell)->second;
    return std::any_of(rest.begin(), rest.end(), [&](const CellEntry& e) { return isOf(e, id, potential); });
}

void CellTable::setFirst(std::size_t cell, CellEntry entry)
{
    Slot& s = writableSlot(cell);
    // The right side reads the old flag before the slot is overwritten, so the entries in the map
    // stay attached.
    s = Slot::of(entry, s.hasMore != 0);
}

void CellTable::append(std::size_t cell, CellEntry entry)
{
    Slot& s = writableSlot(cell);
    more[cell].push_back(entry);
    s.hasMore = 1;
}

// Searches from the newest entry back, so the inline first entry is considered only when nothing
// in the map matches.
bool CellTable::eraseLastOf(std::size_t cell, std::int32_t id, bool potential)
{
    const Slot current = slot(cell);
    if (current.hasMore) {
        auto it = more.find(cell);
        auto& rest = it->second;
        const auto hit = std::find_if(rest.rbegin(), rest.rend(), [&](const CellEntry& e) { return isOf(e, id, potential); });
        if (hit != rest.rend()) {
            // Claimed even when the flag stays set, so that forEachDifference does not skip the
            // cell as part of a shared block.
            Slot& s = writableSlot(cell);
            // A reverse iterator's base is one element further on. With rest A, B, C and a hit on
            // B, hit.base() is C and std::next(hit).base() is B.
            rest.erase(std::next(hit).base());
            if (rest.empty()) {
                more.erase(it);
                s.hasMore = 0;
            }
            return true;
        }
        if (!isOf(current.entry(), id, potential))
            return false;
        // The first entry goes: the next one moves up.
        Slot& s = writableSlot(cell);
        // Copied out before the erase, which overwrites or destroys the front element.
        const CellEntry next = rest.front();
        rest.erase(rest.begin());
        const bool stillMore = !rest.empty();
        if (!stillMore)
            more.erase(it);
        s = Slot::of(next, stillMore);
        return true;
    }
    if (!isOf(current.entry(), id, potential))
        return false;
    writableSlot(cell) = emptySlot;
    return true;
}

void CellTable::clear(std::size_t cell)
{
    const Slot current = slot(cell);
    // Leaving early avoids allocating or copying a block for a cell that is already empty.
    if (current == emptySlot)
        return;
    if (current.hasMore)
        more.erase(cell);
    writableSlot(cell) = emptySlot;
}

void CellTable::pushCell(const CellEntry* entries, std::size_t n)
{
    if (n == 0) {
        pushCell(emptyCellEntry);
        return;
    }
    // Taken before pushCell raises count, so it is the index of the cell about to be added.
    const std::size_t cell = count;
    pushCell(entries[0]);
    if (n > 1) {
        // Also creates the block when the first entry equals emptyCellEntry, since pushCell writes
        // no slot for that one.
        writableSlot(cell).hasMore = 1;
        more.emplace(cell, std::vector<CellEntry>(entries + 1, entries + n));
    }
}

CellTable CellTable::resized(std::size_t oldColumns, std::size_t oldRows, std::size_t newColumns,
                             std::size_t newRows) const
{
    // The same shape shares every block.
    if (oldColumns == newColumns && oldRows == newRows && oldColumns * oldRows == count)
        return *this;
    CellTable table;
    table.assign(newColumns * newRows);
    // Guards the divisions by oldColumns below.
    if (oldColumns == 0)
        return table;
    // Only the written blocks hold anything to carry over.
    forEachOccupied([&](std::size_t cell) {
        const std::size_t col = cell % oldColumns;
        const std::size_t row = cell / oldColumns;
        if (col < newColumns && row < newRows && row < oldRows)
            table.writableSlot(col + row * newColumns) = slot(cell);
    });
    for (const auto& [cell, rest] : more) {
        const std::size_t col = cell % oldColumns;
        const std::size_t row = cell / oldColumns;
        if (col < newColumns && row < newRows && row < oldRows)
            table.more.emplace(col + row * newColumns, rest);
    }
    return table;
}

bool CellTable::operator==(const CellTable& other) const
{
    // Equal counts also mean equally many blocks, which the page lookups in both tables rely on.
    if (count != other.count || more != other.more)
        return false;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        if (blocks.samePage(b, other.blocks)) {
            // Jumps to the page's last block, and the loop's increment enters the next page: 0
            // becomes 1023, then 1024.
            b = blocks.lastOfPage(b);
            continue;
        }
        if (blocks.get(b) == other.blocks.get(b))
            continue;
        const std::size_t base = b << blockShift;
        const std::size_t end = std::min(blockCells, count - base);
        // Compares by value, because a block written and later emptied equals one that was never
        // made.
        for (std::size_t i = 0; i < end; ++i) {
            if (!(slot(base + i) == other.slot(base + i)))
                return false;
        }
    }
    return true;
}
