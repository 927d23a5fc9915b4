// Next-placement state, clearing and removal by id.
#include "model/KelverGrid.h"

#include "model/GridCell.h"

#include <algorithm>

namespace {

// The id after the highest one given, counted as unsigned: past the top it wraps to a value
// below 1, which the placements refuse.
std::int32_t idAfter(std::int32_t highest)
{
    // The sum is done unsigned because signed overflow is undefined: 2147483647 gives -2147483648,
    // while 7 gives 8.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(highest) + 1u);
}

// Walks the records once and finds the first one missing an electrode, the first emptied one and
// the number of records with a placed electrode.
template <typename Holder>
struct HolderScan {
    bool currentFound = false;
    std::int32_t currentIndex = 0;
    std::int32_t currentId = 0;
    unsigned firstUnplaced = 0;
    bool freeFound = false;
    std::int32_t freeIndex = 0;
    std::int32_t freeId = 0;
    std::int32_t count = 0;

    explicit HolderScan(const std::vector<Holder>& records)
    {
        for (std::size_t i = 0; i < records.size(); ++i) {
            const Holder& h = records[i];
            unsigned k = 0;
            // The test of currentFound comes first, so later records are not asked and cannot
            // replace the first match. A wholly emptied record can be both the current and the
            // free one.
            if (!currentFound && h.getFirstUnplaced(k)) {
                currentFound = true;
                currentIndex = static_cast<std::int32_t>(i);
                currentId = h.getId();
                firstUnplaced = k;
            }
            const bool unplaced = h.isUnplaced();
            if (!freeFound && unplaced) {
                freeFound = true;
                freeIndex = static_cast<std::int32_t>(i);
                freeId = h.getId();
            }
            // A record with only some of its electrodes placed counts too.
            if (!unplaced)
                ++count;
        }
    }
};

} // namespace

// Works out the receiver counters afresh from the records. While holderStatesDeferred is set they
// keep their old values, so a call is needed once it is cleared.
void KelverGrid::updateKelverState()
{
    if (holderStatesDeferred)
        return;
    const HolderScan<Kelver> scan(kelvers);
    kelverCount = scan.count;
    // An emptied record is reused, with its id, before the list grows. With ids 1, 2 and 3 and the
    // second emptied, the free index is 1 and the next id 2; with none emptied and a highest id of
    // 3, they are 3 and 4.
    if (scan.freeFound) {
        freeKelverIndex = scan.freeIndex;
        nextKelverId = scan.freeId;
    } else {
        freeKelverIndex = static_cast<std::int32_t>(kelvers.size());
        nextKelverId = idAfter(highestKelverId);
    }
    if (scan.currentFound) {
        currentKelverIndex = scan.currentIndex;
        currentKelverId = scan.currentId;
        // The electrode index counts from 0 and the potential types from 1, so a receiver lacking
        // its second electrode (index 1) gives type 2.
        nextPotentialType = static_cast<ElectrodeType>(scan.firstUnplaced + 1);
    } else {
        // No record waits for an electrode, so the next placement starts a new receiver at its
        // first electrode.
        currentKelverIndex = freeKelverIndex;
        currentKelverId = nextKelverId;
        nextPotentialType = ElectrodeType::P1;
    }
}

void KelverGrid::updateDipoleState()
{
    if (holderStatesDeferred)
        return;
    const HolderScan<CurrentDipole> scan(dipoles);
    dipoleCount = scan.count;
    if (scan.freeFound) {
        freeDipoleIndex = scan.freeIndex;
        nextDipoleId = scan.freeId;
    } else {
        freeDipoleIndex = static_cast<std::int32_t>(dipoles.size());
        nextDipoleId = idAfter(highestDipoleId);
    }
    if (scan.currentFound) {
        currentDipoleIndex = scan.currentIndex;
        currentDipoleId = scan.currentId;
        // Current types follow the three potential ones: index 0 gives 4 and index 1 gives 5.
        nextCurrentType = static_cast<ElectrodeType>(scan.firstUnplaced + 4);
    } else {
        currentDipoleIndex = freeDipoleIndex;
        currentDipoleId = nextDipoleId;
        nextCurrentType = ElectrodeType::CA;
    }
}

// Sets the next id to 1 directly, since updateKelverState on an empty list would give 2, the id
// after a highest of 1. It works even while updates are deferred.
void KelverGrid::resetKelverState()
{
    currentKelverId = 1;
    nextKelverId = 1;
    currentKelverIndex = 0;
    freeKelverIndex = 0;
    highestKelverId = 1;
    nextPotentialType = ElectrodeType::P1;
    kelverCount = 0;
    kelverIndexById.clear();
    kelvers.clear();
}

void KelverGrid::resetDipoleState()
{
    nextCurrentType = ElectrodeType::CA;
    currentDipoleId = 1;
    nextDipoleId = 1;
    currentDipoleIndex = 0;
    highestDipoleId = 1;
    freeDipoleIndex = 0;
    dipoleCount = 0;
    dipoleIndexById.clear();
    dipoles.clear();
}

void KelverGrid::clearGrid()
{
    resetDipoleState();
    resetKelverState();
    // Only cells that hold something change; electrode cells carry no text of their own.
    std::vector<std::size_t> occupied;
    // The cells are gathered first because clearCell changes the table being walked.
    cells.forEachOccupied([&](std::size_t cell) { occupied.push_back(cell); });
    // At least 1, so that a grid without columns does not divide by zero.
    const std::size_t columns = static_cast<std::size_t>(std::max(sizeX, 1));
    for (std::size_t cell : occupied) {
        // Cells are numbered row by row: with 10 columns, cell 23 is column 3 of row 2.
        const auto col = static_cast<std::int32_t>(cell % columns);
        const auto row = static_cast<std::int32_t>(cell / columns);
        // Row 0 and column 0 are headers and keep their text.
        if (col >= 1 && row >= 1)
            clearCell(col, row);
    }
}

void KelverGrid::clearGrid(GridSelection& selection)
{
    selection = {};
    clearGrid();
}

// Empties the cell of every entry, whoever owns it, and its drawn text with it; to take out a
// single entry use removeCellEntry.
void KelverGrid::clearCell(std::int32_t col, std::int32_t row)
{
    if (!isInTable(col, row))
        return;
    cells.clear(cellIndex(col, row));
    drawer.clearCellText(col, row);
}

void KelverGrid::clearAllKelvers()
{
    // Removal empties a record but leaves it in the list, so the indexes hold during the loop; the
    // reset afterwards drops the records.
    for (std::size_t i = 0; i < kelvers.size(); ++i)
        removeKelverAtIndex(i);
    resetKelverState();
}

void KelverGrid::clearAllDipoles()
{
    for (std::size_t i = 0; i < dipoles.size(); ++i)
        removeDipoleAtIndex(i);
    resetDipoleState();
}

void KelverGrid::clearAllKelvers(GridSelection& selection)
{
    clearAllKelvers();
    selection.kelverIndex = noSelection;
}

void KelverGrid::clearAllDipoles(GridSelection& selection)
{
    clearAllDipoles();
    selection.dipoleIndices.clear();
}

void KelverGrid::clearKelverCells(const Kelver& kelver)
{
    for (int i = 0; i < 3; ++i) {
        const Electrode& e = kelver.electrode(i);
        if (!e.isPlaced())
            continue;
        const std::int32_t col = gridCellOf(e.getX());
        const std::int32_t row = gridCellOf(e.getY());
        // Only a cell that holds this receiver: an electrode without a cell (beyond the grid)
        // must not empty a cell of someone else.
        if (isInTable(col, row) && cells.holdsEntryOf(cellIndex(col, row), kelver.getId(), true))
            clearCell(col, row);
    }
}

// A cell may hold entries of several dipoles, so only this dipole's are taken out and the cell is
// not cleared whole.
void KelverGrid::eraseDipoleEntries(const CurrentDipole& dipole)
{
    for (int i = 0; i < 2; ++i) {
        const Electrode& e = dipole.electrode(i);
        if (e.isPlaced())
            removeCellEntry(gridCellOf(e.getX()), gridCellOf(e.getY()), dipole.getId());
    }
}

// The cells are found from the electrode positions, so they must be cleared before the electrodes
// are. The record stays in place, which keeps the indexes of the others valid and lets
// updateKelverState offer it for reuse.
void KelverGrid::removeKelverAtIndex(std::size_t index)
{
    if (index >= kelvers.size())
        return;
    clearKelverCells(kelvers[index]);
    kelvers[index].clearElectrodes();
    updateKelverState();
}

void KelverGrid::removeDipoleAtIndex(std::size_t index)
{
    if (index >= dipoles.size())
        return;
    // Needs the positions that the next step wipes.
    eraseDipoleEntries(dipoles[index]);
    dipoles[index].clearElectrodes();
    updateDipoleState();
}

void KelverGrid::removeKelver(std::int32_t id)
{
    const std::int32_t index = findKelver(id);
    // An id that is not found gives a negative index and nothing is removed.
    if (index >= 0)
        removeKelverAtIndex(static_cast<std::size_t>(index));
}

void KelverGrid::removeDipole(std::int32_t id)
{
    const std::int32_t index = findDipoleByMap(id);
    if (index >= 0)
        removeDipoleAtIndex(static_cast<std::size_t>(index));
}

void KelverGrid::removeCellEntry(std::int32_t col, std::int32_t row, std::int32_t id)
{
    if (col <= 0 || row <= 0 || !isInTable(col, row))
        return;
    // Only current-electrode entries: a receiver with the same number keeps its own. A cell
    // without an entry of that dipole keeps its entries and is not repainted.
    if (cells.eraseLastOf(cellIndex(col, row), id, false))
        redrawCell(col, row);
}

// Refuses ids below 1 and leaves the old value. An accepted id lasts only until updateKelverState
// next recomputes it, and highestKelverId is not raised here.
bool KelverGrid::setNextKelverId(std::int32_t id)
{
    if (id < 1)
        return false;
    nextKelverId = id;
    return true;
}

bool KelverGrid::setNextDipoleId(std::int32_t id)
{
    if (id < 1)
        return false;
    nextDipoleId = id;
    return true;
}

void KelverGrid::raiseHighestKelverId(std::int32_t id)
{
    // Compared unsigned to match idAfter: a wrapped, negative id ranks above every positive one.
    // The highest id never goes down: from 7, an id of 5 changes nothing and 9 makes it 9.
    if (static_cast<std::uint32_t>(highestKelverId) < static_cast<std::uint32_t>(id))
        highestKelverId = id;
}

void KelverGrid::raiseHighestDipoleId(std::int32_t id)
{
    if (static_cast<std::uint32_t>(highestDipoleId) < static_cast<std::uint32_t>(id))
        highestDipoleId = id;
}
