// The survey-grid model: geometry, holders and the cells they occupy.
#include "model/KelverGrid.h"

#include "model/GridCell.h"
#include "platform/text/NumberText.h"

#include <algorithm>
#include <utility>

// Keeps receivers and dipoles as records beside a flat table of the electrodes in each cell, where
// row 0 and column 0 are headers. createGrid sizes the table and the drawer and then writes the
// labels; setCellEntry fills cells and has each one repainted. Lookups by id give a record index,
// or -1, which the getters turn into a copy of the record. restoreState takes over another model's
// state but keeps this model's drawer and progress sink, and repaints only cells that may look
// different.
KelverGrid::KelverGrid(GridSurface& surface) : drawer(surface) {}

void KelverGrid::assignKeepingDrawer(const KelverGrid& other)
{
    // The assignment below replaces every member, so the drawer and progress sink are saved first
    // and put back; otherwise this model would draw through the other one's drawer.
    const KelverGridDrawer kept = drawer;
    ProgressSink* const sink = progress;
    *this = other;
    drawer = kept;
    progress = sink;
}

void KelverGrid::assignKeepingDrawer(KelverGrid&& other)
{
    const KelverGridDrawer kept = drawer;
    ProgressSink* const sink = progress;
    *this = std::move(other);
    drawer = kept;
    progress = sink;
}

namespace {

// Compares exactly, electrode by electrode, whether placed and where. Ids and survey numbers play
// no part.
bool samePositions(const ElectrodeHolder& a, const ElectrodeHolder& b)
{
    if (a.getNbElectrodes() != b.getNbElectrodes())
        return false;
    for (unsigned i = 0; i < a.getNbElectrodes(); ++i) {
        const Electrode& e = a.electrode(static_cast<int>(i));
        const Electrode& f = b.electrode(static_cast<int>(i));
        if (e.isPlaced() != f.isPlaced() || e.getX() != f.getX() || e.getY() != f.getY())
            return false;
    }
    return true;
}

// The cells whose picture may differ between two models of the same size, in no order.
template <typename Holder>
void collectMovedHolders(const std::vector<Holder>& now, const std::vector<Holder>& then,
                         std::vector<const ElectrodeHolder*>& out)
{
    // Runs to the longer list, so a record found in only one model counts as moved. Where both
    // have it, old and new versions are both collected, since the cells left and the cells entered
    // need repainting.
    for (std::size_t i = 0; i < std::max(now.size(), then.size()); ++i) {
        const bool inNow = i < now.size();
        const bool inThen = i < then.size();
        if (inNow && inThen && samePositions(now[i], then[i]))
            continue;
        if (inNow)
            out.push_back(&now[i]);
        if (inThen)
            out.push_back(&then[i]);
    }
}

} // namespace

void KelverGrid::restoreState(const KelverGrid& state, const GridSelection& shownNow, const GridSelection& shownAfter)
{
    // Cells can be compared one by one only between tables of the same shape. Otherwise, or with
    // no surface bound, the state is taken over without repainting anything here.
    if (!drawer.isBound() || sizeX != state.sizeX || sizeY != state.sizeY || cells.size() != state.cells.size()) {
        assignKeepingDrawer(state);
        return;
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> repaint;
    // At least 1, so that the division below is never by zero. With 11 columns, cell 25 is column
    // 3, row 2.
    const std::size_t columns = static_cast<std::size_t>(std::max(sizeX, 1));
    cells.forEachDifference(state.cells, [&](std::size_t cell) {
        repaint.emplace_back(static_cast<std::int32_t>(cell % columns), static_cast<std::int32_t>(cell / columns));
    });
    auto addHolder = [&](const ElectrodeHolder& h) {
        for (unsigned i = 0; i < h.getNbElectrodes(); ++i) {
            const Electrode& e = h.electrode(static_cast<int>(i));
            if (e.isPlaced())
                repaint.emplace_back(gridCellOf(e.getX()), gridCellOf(e.getY()));
        }
    };
    // Selection indices belong to the model they were chosen in, so each is checked against that
    // model's own records; one out of range is skipped.
    auto addSelection = [&](const KelverGrid& m, const GridSelection& selection) {
        if (m.isSelectedKelverValid(selection))
            addHolder(m.kelvers[static_cast<std::size_t>(selection.kelverIndex)]);
        for (std::int32_t index : selection.dipoleIndices) {
            if (index >= 0 && static_cast<std::size_t>(index) < m.dipoles.size())
                addHolder(m.dipoles[static_cast<std::size_t>(index)]);
        }
    };
    // These pointers reach into this model's records as well as the state's, so they must be used
    // up before the assignment below replaces them.
    std::vector<const ElectrodeHolder*> moved;
    collectMovedHolders(kelvers, state.kelvers, moved);
    collectMovedHolders(dipoles, state.dipoles, moved);
    for (const ElectrodeHolder* h : moved)
        addHolder(*h);
    // The old selection has to be resolved while this model still holds the old records.
    addSelection(*this, shownNow);
    addSelection(state, shownAfter);

    assignKeepingDrawer(state);
    // Repainting comes after the assignment so that it happens with the new state in place. A cell
    // may be listed twice, and redrawCell drops headers and positions off the grid.
    for (const auto& [col, row] : repaint)
        redrawCell(col, row);
}

void KelverGrid::createGrid(const GridFrame& frame)
{
    ProgressTask task(progress, QStringLiteral("Creating the grid..."));
    // Only the cell table is emptied here; the receiver and dipole records are left alone.
    cells.clearAll();
    origin = frame.origin;
    azimuth = frame.azimuth;
    // One extra column and row for the headers: 10 by 8 nodes make an 11 by 9 table of 99 cells.
    const std::int32_t newSizeX = frame.sizeX + 1;
    const std::int32_t newSizeY = frame.sizeY + 1;
    drawer.setSize(newSizeX, newSizeY);
    sizeX = newSizeX;
    sizeY = newSizeY;
    spacingX = frame.spacingX;
    spacingY = frame.spacingY;
    // A negative size is raised to 0 before the cast, which would otherwise wrap to a huge count.
    cells.assign(static_cast<std::size_t>(std::max(sizeX, 0)) * static_cast<std::size_t>(std::max(sizeY, 0)));
    // The headers are the work that grows with the grid; the table is built whole in one go.
    task.part(1.0);
    writeHeaderTexts(sizeX, sizeY, spacingX, spacingY, &task);
    task.finish();
}

GridFrame KelverGrid::frame() const
{
    // Takes the header column and row off again, so this gives back the sizes createGrid was
    // given; a model of size 0 gives 0, not -1.
    return {origin, azimuth, spacingX, spacingY, std::max(sizeX - 1, 0), std::max(sizeY - 1, 0)};
}

// Labels follow the given frame, while the model's own sizes and spacings stay unchanged.
void KelverGrid::writeHeaders(const GridFrame& frame, ProgressTask* task)
{
    writeHeaderTexts(frame.sizeX + 1, frame.sizeY + 1, frame.spacingX, frame.spacingY, task);
}

void KelverGrid::writeHeaderTexts(std::int32_t columns, std::int32_t rows, double xSpacing, double ySpacing,
                                  ProgressTask* task)
{
    // Each part counts at least 1, so the progress total is never zero.
    const std::size_t total = static_cast<std::size_t>(std::max(columns, 1)) + static_cast<std::size_t>(std::max(rows, 1));
    setCellText(0, 0, QStringLiteral("y\\x"));
    // The user's decimal separator asked once for every label, not once a label.
    const numbertext::UserNumbers numbers;
    // Column 1 is the first node and gets 0; with spacing 25, column 3 gets 50.
    for (std::int32_t i = 1; i < columns; ++i) {
        setCellNumber(i, 0, (i - 1) * xSpacing, numbers);
        if (task)
            task->step(static_cast<std::size_t>(i), total);
    }
    for (std::int32_t j = 1; j < rows; ++j) {
        setCellNumber(0, j, (j - 1) * ySpacing, numbers);
        if (task)
            task->step(static_cast<std::size_t>(columns) + static_cast<std::size_t>(j), total);
    }
}

void KelverGrid::setKelverSurveyNumbers(std::int32_t id, std::set<int> numbers)
{
    // An unknown id gives -1 and the numbers are dropped without a word.
    const std::int32_t index = findKelver(id);
    if (index >= 0)
        kelvers[static_cast<std::size_t>(index)].setSurveyNumbers(std::move(numbers));
}

void KelverGrid::setDipoleSurveyNumbers(std::int32_t id, std::set<int> numbers)
{
    const std::int32_t index = getDipoleIndex(id);
    if (index >= 0)
        dipoles[static_cast<std::size_t>(index)].setSurveyNumbers(std::move(numbers));
}

void KelverGrid::setCellText(std::int32_t col, std::int32_t row, const QString& text)
{
    // The text goes to the drawer alone; the cell table holds only electrode entries.
    drawer.setCellText(col, row, text);
}

void KelverGrid::setCellNumber(std::int32_t col, std::int32_t row, double value)
{
    setCellText(col, row, numbertext::general(value));
}

void KelverGrid::setCellNumber(std::int32_t col, std::int32_t row, double value, const numbertext::UserNumbers& numbers)
{
    setCellText(col, row, numbers.general(value));
}

std::size_t KelverGrid::cellIndex(std::int32_t col, std::int32_t row) const
{
    // Row by row: with sizeX 11, column 3 of row 2 is 3 + 2 * 11 = 25. Nothing is checked here, so
    // a negative column or row must be ruled out first, as isInTable does.
    return static_cast<std::size_t>(col) + static_cast<std::size_t>(row) * static_cast<std::size_t>(sizeX);
}

bool KelverGrid::isInTable(std::int32_t col, std::int32_t row) const
{
    return col >= 0 && row >= 0 && col < sizeX && row < sizeY && cellIndex(col, row) < cells.size();
}

// Returns true when the position is empty. For an occupied cell, entry receives the last electrode
// put there.
bool KelverGrid::getCellContent(double x, double y, CellEntry& entry) const
{
    if (x >= 0 && y >= 0 && x < sizeX && y < sizeY) {
        // A column rounding to sizeX reads the next row's header cell, as the flat index gives.
        const std::size_t index = static_cast<std::size_t>(roundToNearest(x)) +
                                  static_cast<std::size_t>(roundToNearest(y)) * static_cast<std::size_t>(sizeX);
        // With sizeY 9, a y of 8.6 passes the test above but rounds to row 9, past the table, and
        // counts as empty.
        if (index < cells.size()) {
            entry = cells.last(index);
            return entry == emptyCellEntry;
        }
        return true;
    }
    // Beyond the grid only a remote CB occupies a position.
    for (const CurrentDipole& d : dipoles) {
        // Electrode 1 of a dipole is its CB, and it matches only at exactly equal coordinates.
        const Electrode& cb = d.electrode(1);
        if (cb.getX() == x && cb.getY() == y) {
            entry = CellEntry{d.getId(), ElectrodeType::CB};
            return false;
        }
    }
    entry = emptyCellEntry;
    return true;
}

bool KelverGrid::isCellEmpty(double x, double y) const
{
    CellEntry entry;
    return getCellContent(x, y, entry);
}

bool KelverGrid::setCellEntry(double x, double y, std::int32_t id, ElectrodeType type)
{
    const std::int32_t col = gridCellOf(x);
    const std::int32_t row = gridCellOf(y);
    // Header cells are refused. So is a NaN or huge coordinate, which gridCellOf turns into the
    // lowest int32.
    if (col < 1 || row < 1 || col > sizeX - 1 || row > sizeY - 1 || !isInTable(col, row))
        return false;
    const std::size_t index = cellIndex(col, row);
    const CellEntry entry{id, type};
    // A potential electrode goes to the first place whatever is there. A current electrode takes
    // it only when free and is appended otherwise, so several can share one cell.
    if (isPotentialType(type) || cells.first(index) == emptyCellEntry)
        cells.setFirst(index, entry);
    else
        cells.append(index, entry);
    redrawCell(col, row);
    return true;
}

void KelverGrid::redrawCell(std::int32_t col, std::int32_t row) const
{
    // Headers are left out because their labels are written as text, not painted from entries.
    if (col > 0 && row > 0 && col < sizeX && row < sizeY)
        drawer.repaintCell(col, row);
}

std::vector<CellEntry> KelverGrid::getCellEntries(std::int32_t col, std::int32_t row) const
{
    if (!isInTable(col, row))
        return {};
    return cells.entries(cellIndex(col, row));
}

std::int32_t KelverGrid::findKelver(std::int32_t id) const
{
    const std::int32_t* index = kelverIndexById.find(id);
    // The map may hold an index the records no longer reach, so the range is tested before the
    // record is read.
    if (!index || *index < 0 || static_cast<std::size_t>(*index) >= kelvers.size())
        return -1;
    // An id the record no longer carries (it was given another) names nothing.
    if (kelvers[static_cast<std::size_t>(*index)].getId() != id)
        return -1;
    return *index;
}

std::int32_t KelverGrid::findDipoleByMap(std::int32_t id) const
{
    const std::int32_t* index = dipoleIndexById.find(id);
    if (!index || *index < 0 || static_cast<std::size_t>(*index) >= dipoles.size())
        return -1;
    // As in findKelver, a record that now carries another id does not count as found.
    if (dipoles[static_cast<std::size_t>(*index)].getId() != id)
        return -1;
    return *index;
}

std::int32_t KelverGrid::getKelverIndex(std::int32_t id) const
{
    return findKelver(id);
}

void KelverGrid::indexDipolesById()
{
    batchDipoles.clear();
    // try_emplace keeps the first index for a repeated id, so the batch map answers as the scan in
    // getDipoleIndex does.
    for (std::size_t i = 0; i < dipoles.size(); ++i)
        batchDipoles.try_emplace(dipoles[i].getId(), static_cast<std::int32_t>(i));
}

void KelverGrid::noteDipoleRecord(std::int32_t id, std::size_t index)
{
    // Outside a batch the map is not consulted, so there is nothing to keep up to date.
    if (holderStatesDeferred)
        batchDipoles.try_emplace(id, static_cast<std::int32_t>(index));
}

std::int32_t KelverGrid::getDipoleIndex(std::int32_t id) const
{
    // During a batch the answer comes from batchDipoles alone, so a dipole added meanwhile is
    // found only if noteDipoleRecord was told of it.
    if (holderStatesDeferred) {
        const auto it = batchDipoles.find(id);
        return it == batchDipoles.end() ? -1 : it->second;
    }
    // The scan needs no map and gives the lowest index when an id occurs twice.
    for (std::size_t i = 0; i < dipoles.size(); ++i) {
        if (dipoles[i].getId() == id)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

Kelver KelverGrid::getKelverById(std::int32_t id) const
{
    // An unknown id passes -1 on, and getKelver answers with a blank receiver of id 0.
    return getKelver(getKelverIndex(id));
}

CurrentDipole KelverGrid::getDipoleById(std::int32_t id) const
{
    return getDipole(getDipoleIndex(id));
}

Kelver KelverGrid::getKelver(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= kelvers.size())
        return Kelver(0, {});
    // The caller gets a copy, so changing it does not change the model.
    return kelvers[static_cast<std::size_t>(index)];
}

CurrentDipole KelverGrid::getDipole(std::int32_t index) const
{
    // Callers can tell a missing dipole only by its id 0 and empty survey numbers; no error is
    // raised.
    if (index < 0 || static_cast<std::size_t>(index) >= dipoles.size())
        return CurrentDipole(0, {});
    return dipoles[static_cast<std::size_t>(index)];
}

QString KelverGrid::getNextPotentialElectrodeName() const
{
    switch (nextPotentialType) {
    case ElectrodeType::P1:
        return QStringLiteral("P1");
    case ElectrodeType::P2:
        return QStringLiteral("P2");
    // Any type other than P1 and P2 is named P3.
    default:
        return QStringLiteral("P3");
    }
}

QString KelverGrid::getNextCurrentElectrodeName() const
{
    // Likewise, any type but CA reads as CB.
    return nextCurrentType == ElectrodeType::CA ? QStringLiteral("CA") : QStringLiteral("CB");
}
