#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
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
// a cell, one allocation for the whole table) and only the entries after it, where several current
// electrodes share a node, live in a side map keyed by cell index. Copying a million-cell table is
// then one block copy.
class CellTable {
public:
    CellTable() = default;

    // Replaces the table by `count` empty cells.
    void assign(std::size_t count);
    void clearAll();
    std::size_t size() const { return heads.size(); }

    CellEntry last(std::size_t cell) const;
    CellEntry first(std::size_t cell) const { return heads[cell].entry(); }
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
    void reserve(std::size_t count) { heads.reserve(count); }
    void pushCell(CellEntry entry) { heads.push_back(Slot::of(entry, false)); }
    void pushCell(const CellEntry* entries, std::size_t count);

    // The same cells in a table of another width and height: cells at the same column and row are
    // kept with all their entries, new cells are empty.
    CellTable resized(std::size_t oldColumns, std::size_t oldRows, std::size_t newColumns, std::size_t newRows) const;

    bool operator==(const CellTable&) const = default;

private:
    struct Slot {
        std::int32_t id = 0;
        std::uint8_t type = 1;
        // Entries follow in `more`.
        std::uint8_t hasMore = 0;

        static Slot of(CellEntry e, bool more)
        {
            return Slot{e.id, static_cast<std::uint8_t>(e.type), static_cast<std::uint8_t>(more ? 1 : 0)};
        }
        CellEntry entry() const { return CellEntry{id, static_cast<ElectrodeType>(type)}; }
        bool operator==(const Slot&) const = default;
    };
    static_assert(sizeof(Slot) == 8);

    std::vector<Slot> heads;
    // Entries after the first, for the few cells that have them; never an empty vector.
    std::map<std::size_t, std::vector<CellEntry>> more;
};
