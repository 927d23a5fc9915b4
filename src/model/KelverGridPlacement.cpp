// Placement of receivers and current dipoles.
#include "model/KelverGrid.h"

#include "model/Geodesy.h"
#include "model/GridCell.h"

namespace {

// Maps 1 to 3 to electrodes 0 to 2, and 4 and 5 to 0 and 1. Any type that is not a potential one
// takes the second branch, so callers check the type first.
int electrodeIndexOf(ElectrodeType type)
{
    return isPotentialType(type) ? static_cast<int>(type) - 1 : static_cast<int>(type) - 4;
}

} // namespace

// Places a whole receiver around P2 at (x, y), with P1 at (x, y - 1) and P3 at (x + 1, y). The
// record comes from one already carrying the id, from an emptied one or from a new one, in that
// order.
bool KelverGrid::addKelver(double x, double y, std::set<int> numbers)
{
    if (!isCellEmpty(x, y) || !isCellEmpty(x, y - 1) || !isCellEmpty(x + 1, y))
        return false;
    // Leaves room for the neighbours: y > 1 keeps P1 off row 0, and x < sizeX - 1 keeps P3 in the
    // table. With 11 columns, whole x values run from 1 to 9 and P3 reaches column 10 at most.
    if (!(x > 0 && x < sizeX - 1 && y > 1 && y < sizeY - 1))
        return false;
    const std::int32_t id = nextKelverId;
    if (id < 1)
        return false;

    // The count before any insertion is also the index that an appended record will get.
    const std::size_t records = kelvers.size();
    const std::int32_t existing = findKelver(id);
    if (existing >= 0) {
        // A receiver already carrying this id moves here with the new numbers.
        removeKelver(id);
        kelvers[static_cast<std::size_t>(existing)] = Kelver(x, y, id, std::move(numbers));
    } else if (freeKelverIndex >= 0 && static_cast<std::size_t>(freeKelverIndex) < records &&
               kelvers[static_cast<std::size_t>(freeKelverIndex)].isUnplaced()) {
        const auto index = static_cast<std::size_t>(freeKelverIndex);
        // The record takes the new id; its old id no longer names it.
        const std::int32_t oldId = kelvers[index].getId();
        const std::int32_t* old = kelverIndexById.find(oldId);
        // The old id is dropped only while the map still points it at this record; if it names
        // another record by now, that entry must stay.
        if (oldId != id && old && *old == freeKelverIndex)
            kelverIndexById.erase(oldId);
        kelverIndexById.assign(id, freeKelverIndex);
        kelvers[index] = Kelver(x, y, id, std::move(numbers));
        raiseHighestKelverId(id);
    } else {
        kelverIndexById.assign(id, static_cast<std::int32_t>(records));
        kelvers.emplace_back(x, y, id, std::move(numbers));
        raiseHighestKelverId(id);
    }

    // All three results are stored before they are combined. Calls chained with || would stop at
    // the first success and leave the other cells unwritten.
    const bool p1 = setCellEntry(x, y - 1, id, ElectrodeType::P1);
    const bool p2 = setCellEntry(x, y, id, ElectrodeType::P2);
    const bool p3 = setCellEntry(x + 1, y, id, ElectrodeType::P3);
    updateKelverState();
    return p1 || p2 || p3;
}

// Places the single electrode that currentKelverId, currentKelverIndex and nextPotentialType aim
// at. The survey numbers are used only when this creates the record.
bool KelverGrid::placePotentialElectrode(double x, double y, std::set<int> numbers)
{
    // Column 0 and row 0 are refused, as is a cell that is already taken.
    if (!isCellEmpty(x, y) || roundToNearest(x) <= 0 || roundToNearest(y) <= 0)
        return false;
    if (currentKelverId < 1 || !isPotentialType(nextPotentialType))
        return false;
    const int electrode = electrodeIndexOf(nextPotentialType);
    const std::size_t records = kelvers.size();
    // An index equal to the number of records means "append": with 4 records, index 4 creates the
    // fifth.
    if (currentKelverIndex >= 0 && static_cast<std::size_t>(currentKelverIndex) == records) {
        // A new record; refused when the id already names one, which would then lose its entry.
        if (findKelver(currentKelverId) >= 0)
            return false;
        kelverIndexById.assign(currentKelverId, static_cast<std::int32_t>(records));
        kelvers.emplace_back(currentKelverId, std::move(numbers));
        raiseHighestKelverId(currentKelverId);
    } else if (currentKelverIndex < 0 || static_cast<std::size_t>(currentKelverIndex) > records ||
               kelvers[static_cast<std::size_t>(currentKelverIndex)].getId() != currentKelverId ||
               kelvers[static_cast<std::size_t>(currentKelverIndex)].electrode(electrode).isPlaced()) {
        // Refuses an index outside the vector, a record that carries another id and an electrode
        // that is already placed.
        return false;
    }

    // The index is valid on both paths, because the append above has just created the record it
    // points at.
    kelvers[static_cast<std::size_t>(currentKelverIndex)].setElectrode(x, y, electrode);
    const bool result = setCellEntry(x, y, currentKelverId, nextPotentialType);
    updateKelverState();
    return result;
}

// The range is checked before the cast, so that only 1 to 3 become a potential type.
bool KelverGrid::placePotentialElectrodeFor(std::int32_t id, std::int32_t number, double x, double y,
                                            std::set<int> numbers)
{
    if (number < 1 || number > 3)
        return false;
    return placePotentialElectrodeFor(id, static_cast<ElectrodeType>(number), x, y, std::move(numbers));
}

// Aims the placement members at one electrode of the given receiver and lets
// placePotentialElectrode do the work, so both ways of placing share the same checks.
bool KelverGrid::placePotentialElectrodeFor(std::int32_t id, ElectrodeType type, double x, double y,
                                            std::set<int> numbers)
{
    if (!isPotentialType(type) || id < 1)
        return false;
    const std::int32_t index = getKelverIndex(id);
    // Placing an electrode that stands elsewhere would leave its old cell entry behind.
    if (index >= 0 && kelvers[static_cast<std::size_t>(index)].electrode(electrodeIndexOf(type)).isPlaced())
        return false;
    currentKelverId = id;
    // For an unknown id the index is set to the size of the vector, which placePotentialElectrode
    // takes as the request for a new record.
    currentKelverIndex = index >= 0 ? index : static_cast<std::int32_t>(kelvers.size());
    nextPotentialType = type;
    const bool placed = placePotentialElectrode(x, y, std::move(numbers));
    // A refusal must not leave the next single placement aimed at this electrode.
    if (!placed)
        updateKelverState();
    return placed;
}

// Places the electrode aimed at by currentDipoleId, currentDipoleIndex and nextCurrentType. Unlike
// receivers, dipoles do not need an empty cell, so several can have electrodes in the same one.
bool KelverGrid::placeCurrentElectrode(double x, double y, std::set<int> numbers)
{
    if (currentDipoleId < 1)
        return false;
    const std::size_t records = dipoles.size();
    if (currentDipoleIndex >= 0 && static_cast<std::size_t>(currentDipoleIndex) == records) {
        if (getDipoleIndex(currentDipoleId) >= 0)
            return false;
        dipoleIndexById.assign(currentDipoleId, static_cast<std::int32_t>(records));
        dipoles.emplace_back(currentDipoleId, std::move(numbers));
        noteDipoleRecord(currentDipoleId, records);
        raiseHighestDipoleId(currentDipoleId);
    } else if (currentDipoleIndex < 0 || static_cast<std::size_t>(currentDipoleIndex) > records ||
               dipoles[static_cast<std::size_t>(currentDipoleIndex)].getId() != currentDipoleId) {
        return false;
    }

    CurrentDipole& dipole = dipoles[static_cast<std::size_t>(currentDipoleIndex)];
    // CA and CB of one dipole may not stand at the same place.
    if (dipole.hasElectrodeAt(x, y))
        return false;
    // Starts as true so that a CB beyond the grid, for which no cell is written, still counts as
    // placed.
    bool result = true;
    if (nextCurrentType == ElectrodeType::CA) {
        if (!(roundToNearest(x) > 0 && roundToNearest(y) > 0) || dipole.electrode(0).isPlaced())
            return false;
        dipole.setElectrode(x, y, 0);
        result = setCellEntry(x, y, currentDipoleId, ElectrodeType::CA);
    } else if (nextCurrentType == ElectrodeType::CB) {
        if (dipole.electrode(1).isPlaced())
            return false;
        const double col = roundToNearest(x);
        const double row = roundToNearest(y);
        dipole.setElectrode(x, y, 1);
        // With 11 columns a CB at x = 40 fails this test: its position is stored, no cell is
        // written and the result stays true.
        if (col >= 0 && col < sizeX && row >= 0 && row < sizeY)
            result = setCellEntry(x, y, currentDipoleId, ElectrodeType::CB);
        // Beyond the grid: a remote CB, stored without a cell.
    }
    // The refusals above return without this refresh; placeCurrentElectrodeFor makes up for it
    // with its own call.
    updateDipoleState();
    return result;
}

// Places CA and CB together, in an emptied record if one is free, else in a new one. With `pole`
// set, the position of B is stored but gets no cell entry, even inside the grid.
bool KelverGrid::addDipole(double xA, double yA, double xB, double yB, std::set<int> numbers, bool pole)
{
    if (!(xA > 0 && yA > 0))
        return false;
    const std::size_t records = dipoles.size();
    std::size_t index = records;
    std::int32_t id = 0;
    if (freeDipoleIndex >= 0 && static_cast<std::size_t>(freeDipoleIndex) < records &&
        dipoles[static_cast<std::size_t>(freeDipoleIndex)].isUnplaced()) {
        // The emptied record keeps its id and survey numbers, and its cells get that same id.
        index = static_cast<std::size_t>(freeDipoleIndex);
        id = dipoles[index].getId();
        if (id < 1)
            return false;
    } else {
        id = nextDipoleId;
        // A second record with an id already in use would share its cell entries.
        if (id < 1 || getDipoleIndex(id) >= 0)
            return false;
        dipoleIndexById.assign(id, static_cast<std::int32_t>(records));
        dipoles.emplace_back(id, std::move(numbers));
        noteDipoleRecord(id, records);
        raiseHighestDipoleId(id);
    }

    // The reference is taken after the possible append, which may have moved the records in
    // memory.
    CurrentDipole& dipole = dipoles[index];
    dipole.setElectrode(xA, yA, 0);
    bool result = setCellEntry(xA, yA, id, ElectrodeType::CA);
    dipole.setElectrode(xB, yB, 1);
    // One written cell is enough for success, so a B without a cell does not undo A.
    if (!pole && setCellEntry(xB, yB, id, ElectrodeType::CB))
        result = true;
    updateDipoleState();
    return result;
}

// Aims the placement members at one electrode of the given dipole. An ordinary electrode goes on
// to placeCurrentElectrode, while the CB of a pole is handled here.
bool KelverGrid::placeCurrentElectrodeFor(double x, double y, ElectrodeType type, std::int32_t id,
                                          std::set<int> numbers, bool pole)
{
    if (!isCurrentType(type) || id < 1)
        return false;
    const std::int32_t index = getDipoleIndex(id);
    // An electrode that is already placed must be taken off first; otherwise its old cell entry
    // would stay behind.
    if (index >= 0 && dipoles[static_cast<std::size_t>(index)].electrode(electrodeIndexOf(type)).isPlaced())
        return false;
    currentDipoleId = id;
    currentDipoleIndex = index >= 0 ? index : static_cast<std::int32_t>(dipoles.size());
    nextCurrentType = type;

    // placeCurrentElectrode would write a cell for a CB inside the grid, so the pole case stores
    // the position itself and writes none.
    if (pole && type == ElectrodeType::CB) {
        if (index < 0) {
            // For an unknown id currentDipoleIndex equals the size of the vector, so the map
            // already names the place the new record takes on the next line.
            dipoleIndexById.assign(id, currentDipoleIndex);
            dipoles.emplace_back(id, std::move(numbers));
            noteDipoleRecord(id, static_cast<std::size_t>(currentDipoleIndex));
            raiseHighestDipoleId(id);
        }
        CurrentDipole& dipole = dipoles[static_cast<std::size_t>(currentDipoleIndex)];
        if (dipole.hasElectrodeAt(x, y)) {
            // Refreshed on refusal too, because the aim has been changed and a record may have
            // been added.
            updateDipoleState();
            return false;
        }
        dipole.setElectrode(x, y, 1);
        updateDipoleState();
        return true;
    }
    // The numbers are still intact here: the branch that moves them away has returned.
    const bool placed = placeCurrentElectrode(x, y, std::move(numbers));
    if (!placed)
        updateDipoleState();
    return placed;
}
