#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// What an electrode is within its holder: P1 to P3 of a receiver, CA or CB of a current dipole.
enum class ElectrodeType : std::uint8_t { P1 = 1, P2 = 2, P3 = 3, CA = 4, CB = 5 };

inline constexpr bool isPotentialType(ElectrodeType type)
{
    return type == ElectrodeType::P1 || type == ElectrodeType::P2 || type == ElectrodeType::P3;
}

inline constexpr bool isCurrentType(ElectrodeType type)
{
    return type == ElectrodeType::CA || type == ElectrodeType::CB;
}

// One electrode in one grid cell: the holder's id (a receiver id for P1 to P3, a dipole id for
// CA and CB) and the electrode's type.
struct CellEntry {
    std::int32_t id = 0;
    ElectrodeType type = ElectrodeType::P1;

    bool operator==(const CellEntry&) const = default;
};

// The entry of a cell that holds nothing.
inline constexpr CellEntry emptyCellEntry{0, ElectrodeType::P1};

// The entries of every cell of the grid, row by row. Each cell holds a non-empty list of entries
// and shows its last one; an empty cell holds exactly emptyCellEntry.
//
// Nearly every cell holds a single entry, so the first entry of each cell is kept inline (8 bytes
// a cell) and only the entries after it, where several current electrodes share a node, live in a
// side map keyed by cell index. The inline entries live in fixed blocks shared between copies and
// copied on the first write (an undo snapshot costs the blocks its edit touched); a block that was
// never written is no block at all, so a new table of 100 million cells allocates nothing per cell.
class CellTable {
public:
    CellTable() = default;

    // Replaces the table by `count` empty cells.
    void assign(std::size_t count);
    void clearAll();
    std::size_t size() const { return count; }

    CellEntry last(std::size_t cell) const;
    CellEntry first(std::size_t cell) const { return slot(cell).entry(); }
    std::size_t entryCount(std::size_t cell) const;
    std::vector<CellEntry> entries(std::size_t cell) const;
    // The cell holds an entry of holder `id` of one kind (receiver or current dipole).
    bool holdsEntryOf(std::size_t cell, std::int32_t id, bool potential) const;

    // Overwrites the first entry, keeping the ones after it.
    void setFirst(std::size_t cell, CellEntry entry);
    void append(std::size_t cell, CellEntry entry);
    // Erases the last entry of holder `id` of one kind, whichever of its electrodes it is; false
    // when the cell holds none. A cell left without entries becomes empty.
    bool eraseLastOf(std::size_t cell, std::int32_t id, bool potential);
    // The cell holds emptyCellEntry alone.
    void clear(std::size_t cell);

    // Building a table cell by cell (the stream reader).
    void reserve(std::size_t cells) { blocks.reserve(blocksFor(cells)); }
    void pushCell(CellEntry entry)
    {
        const std::size_t cell = count++;
        if ((cell >> blockShift) == blocks.size())
            blocks.resize(blocks.size() + 1);
        if (!(entry == emptyCellEntry))
            writableSlot(cell) = Slot::of(entry, false);
    }
    void pushCell(const CellEntry* entries, std::size_t count);
    // `n` empty cells: blocks they fill whole stay blocks never written.
    void pushEmptyCells(std::size_t n)
    {
        count += n;
        blocks.resize(blocksFor(count));
    }

    // The same cells in a table of another width and height: cells at the same column and row are
    // kept with all their entries, new cells are empty.
    CellTable resized(std::size_t oldColumns, std::size_t oldRows, std::size_t newColumns, std::size_t newRows) const;

    // Calls f(first, hasMore) for every cell in cell order: its first entry and whether entries
    // follow it (entries() gives them all).
    template <typename F>
    void forEachCell(F&& f) const
    {
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const std::size_t end = std::min(blockCells, count - (b << blockShift));
            const Block* block = blocks.get(b);
            if (!block) {
                for (std::size_t i = 0; i < end; ++i)
                    f(emptyCellEntry, false);
                continue;
            }
            for (std::size_t i = 0; i < end; ++i)
                f((*block)[i].entry(), (*block)[i].hasMore != 0);
        }
    }
    // forEachCell, but a run of cells in a block never written goes to emptyRun(count) whole.
    template <typename F, typename E>
    void forEachCell(F&& f, E&& emptyRun) const
    {
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const std::size_t end = std::min(blockCells, count - (b << blockShift));
            const Block* block = blocks.get(b);
            if (!block) {
                emptyRun(end);
                continue;
            }
            for (std::size_t i = 0; i < end; ++i)
                f((*block)[i].entry(), (*block)[i].hasMore != 0);
        }
    }
    // Calls f(cell) for every cell that is not empty, in cell order; blocks never written are
    // skipped whole.
    template <typename F>
    void forEachOccupied(F&& f) const
    {
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const Block* block = blocks.get(b);
            if (!block)
                continue;
            const std::size_t base = b << blockShift;
            const std::size_t end = std::min(blockCells, count - base);
            for (std::size_t i = 0; i < end; ++i) {
                if (!((*block)[i] == emptySlot))
                    f(base + i);
            }
        }
    }
    // Calls f(cell) for every cell whose entries differ from those of the same cell in `other`,
    // a table of the same size; blocks the two share are skipped whole (every change of a cell's
    // entries, those after the first included, writes its block).
    template <typename F>
    void forEachDifference(const CellTable& other, F&& f) const
    {
        const std::size_t shared = std::min(blocks.size(), other.blocks.size());
        for (std::size_t b = 0; b < shared; ++b) {
            if (blocks.samePage(b, other.blocks)) {
                b = blocks.lastOfPage(b);
                continue;
            }
            const Block* mine = blocks.get(b);
            const Block* theirs = other.blocks.get(b);
            if (mine == theirs)
                continue;
            const std::size_t base = b << blockShift;
            const std::size_t end = std::min(blockCells, std::min(count, other.count) - base);
            for (std::size_t i = 0; i < end; ++i) {
                const std::size_t cell = base + i;
                const Slot a = mine ? (*mine)[i] : emptySlot;
                const Slot o = theirs ? (*theirs)[i] : emptySlot;
                if (!(a == o) || (a.hasMore && entries(cell) != other.entries(cell)))
                    f(cell);
            }
        }
    }

    bool operator==(const CellTable& other) const;

private:
    struct Slot {
        std::int32_t id = 0;
        std::uint8_t type = 1;
        // Entries follow in `more`.
        std::uint8_t hasMore = 0;

        static constexpr Slot of(CellEntry e, bool more)
        {
            return Slot{e.id, static_cast<std::uint8_t>(e.type), static_cast<std::uint8_t>(more ? 1 : 0)};
        }
        constexpr CellEntry entry() const { return CellEntry{id, static_cast<ElectrodeType>(type)}; }
        bool operator==(const Slot&) const = default;
    };
    static_assert(sizeof(Slot) == 8);
    // emptyCellEntry alone.
    static constexpr Slot emptySlot{0, static_cast<std::uint8_t>(ElectrodeType::P1), 0};

    // 1024 cells (8 KiB, two pages) a block: an edit copies little, and a survey opened in a new
    // process touches only the pages near its electrodes.
    static constexpr std::size_t blockShift = 10;
    static constexpr std::size_t blockCells = std::size_t{1} << blockShift;
    using Block = std::array<Slot, blockCells>;

    // The block pointers, in shared pages of 1024 copied on the first write: a copy of the table
    // (an undo state) copies about a hundred page pointers for 100 million cells, not one pointer
    // per block. A null page holds no block.
    class BlockTable {
    public:
        std::size_t size() const { return blockCount; }
        const Block* get(std::size_t b) const
        {
            const auto& page = pages[b >> pageShift];
            return page ? (*page)[b & pageMask].get() : nullptr;
        }
        // The block's pointer in a page of this table's own.
        std::shared_ptr<Block>& writable(std::size_t b);
        // The block when it and its page are this table's alone, as a table read from a file has
        // them; else null.
        Block* own(std::size_t b) const
        {
            const auto& page = pages[b >> pageShift];
            if (!page || page.use_count() != 1)
                return nullptr;
            const auto& block = (*page)[b & pageMask];
            return block && block.use_count() == 1 ? block.get() : nullptr;
        }
        // Grows to `blocks`; the new ones are null.
        void resize(std::size_t blocks)
        {
            blockCount = blocks;
            pages.resize((blocks + pageBlocks - 1) >> pageShift);
        }
        void reserve(std::size_t blocks) { pages.reserve((blocks + pageBlocks - 1) >> pageShift); }
        void clear()
        {
            pages.clear();
            blockCount = 0;
        }
        // Block b lies in a page both tables share, so every block of that page is the same.
        bool samePage(std::size_t b, const BlockTable& other) const
        {
            return pages[b >> pageShift] == other.pages[b >> pageShift];
        }
        static std::size_t lastOfPage(std::size_t b) { return b | pageMask; }

    private:
        static constexpr std::size_t pageShift = 10;
        static constexpr std::size_t pageBlocks = std::size_t{1} << pageShift;
        static constexpr std::size_t pageMask = pageBlocks - 1;
        using Page = std::array<std::shared_ptr<Block>, pageBlocks>;
        std::vector<std::shared_ptr<Page>> pages;
        std::size_t blockCount = 0;
    };

    static std::size_t blocksFor(std::size_t cells) { return (cells + blockCells - 1) >> blockShift; }
    Slot slot(std::size_t cell) const
    {
        const Block* block = blocks.get(cell >> blockShift);
        return block ? (*block)[cell & (blockCells - 1)] : emptySlot;
    }
    // The cell's slot in a block of this table's own, copied first when shared.
    Slot& writableSlot(std::size_t cell)
    {
        if (Block* block = blocks.own(cell >> blockShift))
            return (*block)[cell & (blockCells - 1)];
        return writableSlotMade(cell);
    }
    // writableSlot for a block that is missing or shared.
    Slot& writableSlotMade(std::size_t cell);

    std::size_t count = 0;
    // Null for a block whose cells are all empty. Slots past `count` in the last block stay empty.
    BlockTable blocks;
    // Entries after the first, for the few cells that have them; never an empty vector.
    std::map<std::size_t, std::vector<CellEntry>> more;
};
