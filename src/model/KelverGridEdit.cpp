// Removal at a position or of the selection, moving and resizing.
#include "model/KelverGrid.h"

#include "model/GridCell.h"

#include <algorithm>

namespace {

// The electrode of the holder at (x, y): a placed one stored exactly there, else a placed one
// whose cell is (x, y)'s (electrodes imported at fractional positions); -1 when none.
int placedElectrodeAt(const ElectrodeHolder& holder, double x, double y)
{
    // The count is cast once so that the index stays an int, whose -1 can stand for "none".
    const int count = static_cast<int>(holder.getNbElectrodes());
    // Exact matches are tried over the whole holder first. With two electrodes in one cell, the
    // one stored exactly at (x, y) wins even when the other has the lower index.
    for (int i = 0; i < count; ++i) {
        const Electrode& e = holder.electrode(i);
        if (e.isPlaced() && e.getX() == x && e.getY() == y)
            return i;
    }
    // The second pass compares cells instead of positions and takes the lowest matching index.
    const std::int32_t col = gridCellOf(x);
    const std::int32_t row = gridCellOf(y);
    for (int i = 0; i < count; ++i) {
        const Electrode& e = holder.electrode(i);
        if (e.isPlaced() && gridCellOf(e.getX()) == col && gridCellOf(e.getY()) == row)
            return i;
    }
    return -1;
}

} // namespace

// The index is copied and the selection reset before the record is removed, so the selection does
// not keep naming a receiver that is gone. A negative index other than noSelection resets the
// selection and removes nothing.
void KelverGrid::removeSelectedKelver(GridSelection& selection)
{
    if (selection.kelverIndex == noSelection)
        return;
    const std::int32_t index = selection.kelverIndex;
    selection.kelverIndex = noSelection;
    if (index >= 0)
        removeKelverAtIndex(static_cast<std::size_t>(index));
}

// Empties the selected dipoles but leaves their records in the vector, so the remaining indices in
// the list stay valid during the loop. The dipole state is refreshed once at the end instead of
// after each dipole.
void KelverGrid::removeAllSelectedDipoles(GridSelection& selection)
{
    if (selection.dipoleIndices.empty())
        return;
    for (std::int32_t index : selection.dipoleIndices) {
        // An index outside the vector is skipped, and it still leaves the selection with the
        // others below.
        if (index < 0 || static_cast<std::size_t>(index) >= dipoles.size())
            continue;
        CurrentDipole& dipole = dipoles[static_cast<std::size_t>(index)];
        // The cell entries go first, while the dipole still has the electrodes that tell which
        // cells it occupies.
        eraseDipoleEntries(dipole);
        dipole.clearElectrodes();
    }
    selection.dipoleIndices.clear();
    updateDipoleState();
}

// Empties the one selected dipole with this id and drops it from the selection. The other selected
// dipoles stay selected, because their indices do not shift.
void KelverGrid::removeSelectedDipole(GridSelection& selection, std::int32_t id)
{
    std::vector<std::int32_t>& selected = selection.dipoleIndices;
    const auto it = std::find_if(selected.begin(), selected.end(), [&](std::int32_t index) {
        // The range test comes before the id comparison, so an index outside the vector is passed
        // over without being read.
        return index >= 0 && static_cast<std::size_t>(index) < dipoles.size() &&
               dipoles[static_cast<std::size_t>(index)].getId() == id;
    });
    // An id that is not selected leaves everything as it is.
    if (it == selected.end())
        return;
    // The search has already checked *it against the size of the vector, so no second test is
    // needed here.
    CurrentDipole& dipole = dipoles[static_cast<std::size_t>(*it)];
    eraseDipoleEntries(dipole);
    dipole.clearElectrodes();
    selected.erase(it);
    updateDipoleState();
}

// Takes one electrode off a receiver, clears its cell and, when it was the last placed one,
// removes the whole receiver. An unknown id or a position without a matching electrode changes
// nothing.
void KelverGrid::removePotentialElectrodeAt(double x, double y, std::int32_t id)
{
    const std::int32_t index = findKelver(id);
    if (index < 0)
        return;
    Kelver& kelver = kelvers[static_cast<std::size_t>(index)];
    const int electrode = placedElectrodeAt(kelver, x, y);
    if (electrode < 0)
        return;
    // A copy, because the position is still needed for the cell after removeElectrode has changed
    // the record.
    const Electrode removed = kelver.electrode(electrode);
    kelver.removeElectrode(electrode);
    const std::int32_t col = gridCellOf(removed.getX());
    const std::int32_t row = gridCellOf(removed.getY());
    // isInTable must come first, since an electrode beyond the table has no cell index. The cell
    // is cleared only if its entry belongs to this receiver, so another holder's entry survives.
    if (isInTable(col, row) && cells.holdsEntryOf(cellIndex(col, row), id, true))
        clearCell(col, row);
    if (kelver.isUnplaced())
        removeKelverAtIndex(static_cast<std::size_t>(index));
    updateKelverState();
}

// The counterpart for dipoles. Placing a current electrode does not ask for an empty cell, so
// dipoles can share one; the entry is therefore removed by id instead of clearing the cell.
void KelverGrid::removeCurrentElectrodeAt(double x, double y, std::int32_t id)
{
    const std::int32_t index = findDipoleByMap(id);
    if (index < 0)
        return;
    CurrentDipole& dipole = dipoles[static_cast<std::size_t>(index)];
    const int electrode = placedElectrodeAt(dipole, x, y);
    if (electrode < 0)
        return;
    const Electrode removed = dipole.electrode(electrode);
    dipole.removeElectrode(electrode);
    removeCellEntry(gridCellOf(removed.getX()), gridCellOf(removed.getY()), id);
    // isUnplaced is asked after the electrode has gone, so a dipole with its other electrode still
    // placed keeps its record.
    if (dipole.isUnplaced())
        removeDipoleAtIndex(static_cast<std::size_t>(index));
    updateDipoleState();
}

// Moves by taking the electrode off and placing it again through the placement methods, so their
// checks also apply to the new position. If they refuse, the electrode is put back at its old
// position and the result is false.
bool KelverGrid::moveElectrode(double oldX, double oldY, double newX, double newY, std::int32_t id,
                               ElectrodeType type)
{
    const bool potential = isPotentialType(type);
    if (!potential && !isCurrentType(type))
        return false;
    const std::int32_t index = potential ? findKelver(id) : getDipoleIndex(id);
    if (index < 0)
        return false;
    // The type values run on from receivers to dipoles: 1 to 3 become electrodes 0 to 2, while 4
    // and 5 become 0 and 1.
    const int electrode = potential ? static_cast<int>(type) - 1 : static_cast<int>(type) - 4;
    ElectrodeHolder& holder = potential ? static_cast<ElectrodeHolder&>(kelvers[static_cast<std::size_t>(index)])
                                        : static_cast<ElectrodeHolder&>(dipoles[static_cast<std::size_t>(index)]);
    const Electrode& moved = holder.electrode(electrode);
    // The old position must be where this electrode stands, or the wrong electrode would go.
    const bool wasPlaced = moved.isPlaced();
    // The comparison is exact, so callers must pass the stored position and not a rounded one.
    if (wasPlaced && (moved.getX() != oldX || moved.getY() != oldY))
        return false;
    // Read before the removal, because taking off the last electrode removes the record. The
    // numbers are used again if the placement has to create a new one.
    const std::set<int> numbers = holder.getSurveyNumbers();

    if (!isCellEmpty(oldX, oldY)) {
        if (potential)
            removePotentialElectrodeAt(oldX, oldY, id);
        else
            removeCurrentElectrodeAt(oldX, oldY, id);
    }
    // An electrode without a cell (beyond the grid) is still placed: take it off directly.
    auto unplaceIfPlaced = [&] {
        // The holder is looked up again by index on each call. A placement may append to the
        // vector and reallocate it, which would leave the earlier reference dangling.
        ElectrodeHolder& h = potential ? static_cast<ElectrodeHolder&>(kelvers[static_cast<std::size_t>(index)])
                                       : static_cast<ElectrodeHolder&>(dipoles[static_cast<std::size_t>(index)]);
        if (h.electrode(electrode).isPlaced())
            h.removeElectrode(electrode);
    };
    // Both placement methods refuse an electrode that is still placed, so it has to be off by now.
    unplaceIfPlaced();

    bool ok = potential ? placePotentialElectrodeFor(id, type, newX, newY, numbers)
                        : placeCurrentElectrodeFor(newX, newY, type, id, numbers, false);
    if (!ok && wasPlaced) {
        // A refused placement may still have stored the new position without a cell.
        unplaceIfPlaced();
        if (potential)
            placePotentialElectrodeFor(id, type, oldX, oldY, numbers);
        else
            placeCurrentElectrodeFor(oldX, oldY, type, id, numbers, false);
    }
    return ok;
}

// The frame counts one column and one row fewer than the table, which also has index 0: a frame of
// 10 by 8 gives a table of 11 by 9. Electrodes that stay keep their positions in grid units.
void KelverGrid::resizeGrid(const GridFrame& frame)
{
    origin = frame.origin;
    azimuth = frame.azimuth;
    resizeTable(frame.sizeX + 1, frame.sizeY + 1, frame.spacingX, frame.spacingY);
}

// Counts what resizeTable would remove, without changing anything. It uses the same sizes,
// clamping and test as the resize, so these must be changed together.
ResizeLoss KelverGrid::resizeLoss(const GridFrame& frame) const
{
    const std::int32_t newSizeX = std::max(frame.sizeX + 1, 0);
    const std::int32_t newSizeY = std::max(frame.sizeY + 1, 0);
    ResizeLoss loss;
    // When neither direction shrinks, no cell vanishes and the loss stays zero.
    if (newSizeX >= sizeX && newSizeY >= sizeY)
        return loss;
    // Holders are counted, not electrodes: a receiver with two electrodes on vanishing cells adds
    // 1.
    for (const Kelver& kelver : kelvers)
        loss.receivers += vanishesOnResize(kelver, newSizeX, newSizeY) ? 1 : 0;
    for (const CurrentDipole& dipole : dipoles)
        loss.dipoles += vanishesOnResize(dipole, newSizeX, newSizeY) ? 1 : 0;
    return loss;
}

bool KelverGrid::vanishesOnResize(const ElectrodeHolder& holder, std::int32_t newSizeX, std::int32_t newSizeY) const
{
    for (unsigned i = 0; i < holder.getNbElectrodes(); ++i) {
        const Electrode& e = holder.electrode(static_cast<int>(i));
        if (!e.isPlaced())
            continue;
        const std::int32_t col = gridCellOf(e.getX());
        const std::int32_t row = gridCellOf(e.getY());
        // Measured against the present table, so an electrode already beyond it, such as a remote
        // CB, does not condemn its dipole.
        const bool wasInside = col >= 0 && row >= 0 && col < sizeX && row < sizeY;
        // Going from 11 columns to 8 keeps columns 0 to 7, so an electrode in column 8 makes its
        // holder vanish.
        if (wasInside && (col >= newSizeX || row >= newSizeY))
            return true;
    }
    return false;
}

// Removes vanishing holders, resizes the cells, stores the new sizes and then rewrites the headers
// and states. The order matters, because the first two steps still read the old sizes from the
// members.
void KelverGrid::resizeTable(std::int32_t newSizeX, std::int32_t newSizeY, double newSpacingX, double newSpacingY)
{
    ProgressTask task(progress, QStringLiteral("Resizing the grid..."));
    newSizeX = std::max(newSizeX, 0);
    newSizeY = std::max(newSizeY, 0);

    // Every holder with an electrode on a vanishing cell goes whole, so that no electrode is left
    // placed beyond the grid without a cell.
    task.part(0.1);
    if (newSizeX < sizeX || newSizeY < sizeY) {
        auto vanishes = [&](const ElectrodeHolder& holder) { return vanishesOnResize(holder, newSizeX, newSizeY); };
        const std::size_t holders = kelvers.size() + dipoles.size();
        // The loop goes on to i + 1 after a removal, so it relies on removeKelverAtIndex leaving
        // the record in the vector.
        for (std::size_t i = 0; i < kelvers.size(); ++i) {
            if (vanishes(kelvers[i]))
                removeKelverAtIndex(i);
            task.step(i, holders);
        }
        for (std::size_t i = 0; i < dipoles.size(); ++i) {
            if (vanishes(dipoles[i]))
                removeDipoleAtIndex(i);
            // Dipoles continue the count of the receivers: with 3 receivers and 2 dipoles the
            // steps run from 0 to 4 out of 5.
            task.step(kelvers.size() + i, holders);
        }
    }

    // The shares given to part, 0.1, 0.4, 0.4 and 0.1, add up to 1; a new phase has to take its
    // share from these.
    task.part(0.4);
    // The old sizes are clamped before the cast, since a negative one would become a huge unsigned
    // number.
    cells = cells.resized(static_cast<std::size_t>(std::max(sizeX, 0)), static_cast<std::size_t>(std::max(sizeY, 0)),
                          static_cast<std::size_t>(newSizeX), static_cast<std::size_t>(newSizeY));
    sizeX = newSizeX;
    sizeY = newSizeY;
    spacingX = newSpacingX;
    spacingY = newSpacingY;
    drawer.setSize(sizeX, sizeY);
    task.part(0.4);
    writeHeaderTexts(sizeX, sizeY, spacingX, spacingY, &task);
    task.part(0.1);
    updateKelverState();
    updateDipoleState();
    task.finish();
}

// With unchanged sizes no holder can vanish, so this comes down to renewing the cells, the header
// texts and the states.
void KelverGrid::rebuildGrid()
{
    // Through the kept sizes: a model without a grid (sizes 0) stays without one.
    resizeTable(sizeX, sizeY, spacingX, spacingY);
}
