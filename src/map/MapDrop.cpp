// Dropping an electrode marker on the map: the cell test, the move, and the grid's shift or
// growth when the drop lies off the grid.
#include "map/MapDrop.h"

#include "model/GridCell.h"
#include "model/Geodesy.h"
#include "model/GridCell.h"
#include "model/GridGeometry.h"

#include <algorithm>
#include <cmath>

namespace {


// Both current lists, dipoles and poles, share the CA/CB branch, and an index not tested for falls
// back to P1 or CA. The shift below passes the literals 0 and 1 as the list, so it relies on
// receiverMarkers being 0.
ElectrodeType typeOf(int list, int index)
{
    if (list == receiverMarkers)
        return index == 1 ? ElectrodeType::P2 : index == 2 ? ElectrodeType::P3 : ElectrodeType::P1;
    return index == 1 ? ElectrodeType::CB : ElectrodeType::CA;
}

QString typeName(ElectrodeType type)
{
    // Indexed by the enum's numeric value: the order must follow ElectrodeType, with P1 at 1, and
    // a new enumerator needs its entry here or the lookup reads past the end.
    static const char* names[] = {"", "P1", "P2", "P3", "CA", "CB"};
    return QString::fromLatin1(names[static_cast<int>(type)]);
}

// Metres from the origin along one axis, as the transform reads a grid coordinate.
double axisMetres(double position, double spacing)
{
    return position >= 0 ? (position - 1) * spacing : position * spacing;
}

// Both electrodes must fall in cells 1 to size minus 1. The grid's size is one more than its node
// count, so 20 nodes give size 21 and columns 1 to 20.
bool dipoleOnNodes(const KelverGrid& grid, const CurrentDipole& dipole)
{
    auto onNode = [&](const Electrode& e) {
        const std::int32_t col = gridCellOf(e.getX());
        const std::int32_t row = gridCellOf(e.getY());
        return col > 0 && col < grid.getSizeX() && row > 0 && row < grid.getSizeY();
    };
    return onNode(dipole.electrode(0)) && onNode(dipole.electrode(1));
}

// An electrode waiting to be placed on the shifted grid, in the new grid's units. It carries its
// holder's id and survey numbers because the working grid is emptied before the placing starts.
struct Placement {
    double x = 0;
    double y = 0;
    std::int32_t id = 0;
    ElectrodeType type = ElectrodeType::P1;
    std::set<int> numbers;
};

// A marker back on its electrode, as far off it as move-all carried the others.
MarkerRect markerOn(const Electrode& electrode, const KelverGrid& grid, const MapViewState& state)
{
    MarkerRect m = markerRectFor(electrode, grid, state.pixelsPerMetre, state.markerSize);
    const float dx = static_cast<float>(state.moveAllShift.x());
    const float dy = static_cast<float>(state.moveAllShift.y());
    return {m.left + dx, m.top + dy, m.right + dx, m.bottom + dy};
}

// `out.electrode` must already hold the electrode at its old place, since the marker is put back
// on it.
void refuse(MapDropOutcome& out, MapViewState& state, MarkerRect& marker, const KelverGrid& grid, const char* text)
{
    out.result = MapDropOutcome::Result::Refused;
    out.message = QString::fromLatin1(text);
    marker = markerOn(out.electrode, grid, state);
}

// Every marker back on its electrode of the new grid.
void placeAllMarkers(MapViewState& state, const KelverGrid& grid)
{
    for (int k = 0; k < markerListCount; ++k) {
        auto& list = state.markers[static_cast<std::size_t>(k)];
        const auto& owners = state.owners[static_cast<std::size_t>(k)];
        for (std::size_t i = 0; i < list.size() && i < owners.size(); ++i)
            list[i] = markerRectFor(markerElectrode(grid, k, owners[i]), grid, state.pixelsPerMetre, state.markerSize);
    }
    // The markers now sit exactly on their electrodes; an old shift left here would offset the
    // next drop and the next put-back.
    state.moveAllShift = QPointF(0.0, 0.0);
}

// The drop on the origin side: the origin moves back along the grid axes by the drop's offset,
// every electrode is placed again at the same place on the ground, the target box too.
void shiftForDrop(MapDropOutcome& out, MapViewState& state, MarkerRect& marker, const KelverGrid& grid,
                  const Anomaly& target, double lx, double ly)
{
    const double spacingX = grid.getSpacingX();
    const double spacingY = grid.getSpacingY();
    // An axis shifts only when the drop lies before the origin on it. Offsets of -2.5 and 4 give
    // sx = -2.5 and sy = 0.
    const double sx = std::min(lx, 0.0);
    const double sy = std::min(ly, 0.0);
    // Grid positions count from 1 on the positive side, so the shift is applied to the offset from
    // the origin and the 1 added back. With a shift of -2.5, position 4 becomes offset 5.5 and
    // position 6.5; position -1 becomes offset 1.5 and position 2.5.
    auto shifted = [](double position, double shift) {
        const double offset = (position >= 0 ? position - 1 : position) - shift;
        return offset >= 0 ? offset + 1 : offset;
    };
    std::int32_t nodesX = std::max(grid.getSizeX() - 1, 1);
    std::int32_t nodesY = std::max(grid.getSizeY() - 1, 1);
    bool fits = true;
    // The growth call stands before `&& fits`, so it still runs after an earlier failure. One
    // failure is remembered and tested once, after both loops.
    auto grow = [&](double x, double y) {
        fits = growNodesToDistance(std::abs(axisMetres(x, spacingX)), spacingX, nodesX) && fits;
        fits = growNodesToDistance(std::abs(axisMetres(y, spacingY)), spacingY, nodesY) && fits;
    };

    // On a shifted axis the drop becomes the new origin, position 1; on the other axis it keeps
    // its place, so an offset of 4 gives position 5.
    const double dropX = lx - sx + 1;
    const double dropY = ly - sy + 1;
    grow(dropX, dropY);
    const bool draggedIsPoleList = out.list == poleMarkers;

    std::vector<Placement> onGrid;
    std::vector<Placement> outside;
    for (const Kelver& kelver : grid.getKelvers()) {
        for (unsigned j = 0; j < kelver.getNbElectrodes(); ++j) {
            const Electrode& e = kelver.electrode(static_cast<int>(j));
            if (!e.isPlaced())
                continue;
            Placement p{shifted(e.getX(), sx), shifted(e.getY(), sy), kelver.getId(), typeOf(0, static_cast<int>(j)),
                        kelver.getSurveyNumbers()};
            // The dragged electrode takes the drop position instead of its own shifted one; the
            // others keep their place on the ground.
            if (out.list == receiverMarkers && out.owner == MarkerOwner{kelver.getId(), static_cast<int>(j)}) {
                p.x = dropX;
                p.y = dropY;
            }
            grow(p.x, p.y);
            onGrid.push_back(std::move(p));
        }
    }
    for (const CurrentDipole& dipole : grid.getDipoles()) {
        // The list is tested as well as the id, so that a dragged receiver is not taken for a
        // dipole with the same id.
        const bool dragged = out.list != receiverMarkers && out.owner.holderId == dipole.getId();
        // The dragged dipole is sorted by the list its marker came from, the others by whether
        // both electrodes lie on nodes.
        const bool isOutside = dragged ? draggedIsPoleList : !dipoleOnNodes(grid, dipole);
        for (unsigned j = 0; j < dipole.getNbElectrodes(); ++j) {
            const Electrode& e = dipole.electrode(static_cast<int>(j));
            if (!e.isPlaced())
                continue;
            Placement p{e.getX(), e.getY(), dipole.getId(), typeOf(1, static_cast<int>(j)), dipole.getSurveyNumbers()};
            // An electrode of an outside dipole that is at infinity on both axes keeps its
            // coordinates: shifting it has no meaning, and it must still be recognised as remote
            // when placed below.
            const bool atInfinity = p.x >= infinityThreshold && p.y >= infinityThreshold;
            if (dragged && out.owner.electrode == static_cast<int>(j)) {
                p.x = dropX;
                p.y = dropY;
            } else if (!(isOutside && atInfinity)) {
                p.x = shifted(p.x, sx);
                p.y = shifted(p.y, sy);
            }
            // Outside electrodes enlarge the grid only when both coordinates are positive and
            // below the threshold; a remote one would otherwise demand an enormous grid.
            if (!isOutside || (p.x > 0 && p.x < infinityThreshold && p.y > 0 && p.y < infinityThreshold))
                grow(p.x, p.y);
            (isOutside ? outside : onGrid).push_back(std::move(p));
        }
    }
    if (!fits) {
        refuse(out, state, marker, grid, gridTooLargeMessage);
        return;
    }

    GridFrame frame = grid.frame();
    // The new origin is worked out in the old frame, before the sizes are replaced. Those sizes
    // are node counts, one less than getSizeX and getSizeY report.
    frame.origin = gridPointToGeoCoords(sx, sy, frame);
    frame.sizeX = nodesX;
    frame.sizeY = nodesY;
    KelverGrid working;
    working.assignKeepingDrawer(grid);
    working.clearGrid();
    working.resizeGrid(frame);
    bool placedAll = true;
    for (const Placement& p : onGrid) {
        const bool ok = isPotentialType(p.type)
                            ? working.placePotentialElectrodeFor(p.id, p.type, p.x, p.y, p.numbers)
                            : working.placeCurrentElectrodeFor(p.x, p.y, p.type, p.id, p.numbers, false);
        placedAll = placedAll && ok;
    }
    // Three cases: inside the finite positive range, placed as it is; beyond the threshold on both
    // axes, put at the standard infinite distance, converted from metres to each axis's grid
    // units; anything else, such as (-3, 4), placed at its own coordinates with the last argument
    // true.
    for (const Placement& p : outside) {
        bool ok = false;
        if (p.x >= 0 && p.x < infinityThreshold && p.y >= 0 && p.y < infinityThreshold)
            ok = working.placeCurrentElectrodeFor(p.x, p.y, p.type, p.id, p.numbers, false);
        else if (p.x > infinityThreshold && p.y > infinityThreshold)
            ok = working.placeCurrentElectrodeFor(electrodeInfinity / spacingX + 1, electrodeInfinity / spacingY + 1,
                                                  p.type, p.id, p.numbers, true);
        else
            ok = working.placeCurrentElectrodeFor(p.x, p.y, p.type, p.id, p.numbers, true);
        placedAll = placedAll && ok;
    }
    if (!placedAll) {
        refuse(out, state, marker, grid, cannotMoveElectrodeMessage);
        return;
    }

    out.result = MapDropOutcome::Result::Moved;
    out.frameChanged = true;
    out.holdersRelaid = true;
    out.values.sizeX = static_cast<std::uint32_t>(nodesX);
    out.values.sizeY = static_cast<std::uint32_t>(nodesY);
    out.values.origin = frame.origin;
    out.target = target;
    // The target is measured from the origin, so it moves the opposite way: sx = -2.5 with a
    // spacing of 10 adds 25.
    out.target.setX(target.getX() - sx * spacingX);
    out.target.setY(target.getY() - sy * spacingY);
    out.electrode = markerElectrode(working, out.list, out.owner);

    // The map moves under the dropped marker, which stays where it was released.
    const MarkerRect released = marker;
    // `marker` refers into the state's list and is overwritten here, hence the copy above. Adding
    // the difference to the map origin cancels the jump on screen: released at left 40 and now at
    // 10, the map moves 30 right.
    placeAllMarkers(state, working);
    state.origin += QPointF(released.left - marker.left, released.top - marker.top);
    followRotatedSpan(state, working);
    out.grid = std::move(working);
}

} // namespace

Electrode markerElectrode(const KelverGrid& grid, int list, const MarkerOwner& owner)
{
    const int index = owner.electrode;
    if (list == receiverMarkers) {
        const std::int32_t at = grid.getKelverIndex(owner.holderId);
        if (at < 0 || index < 0 || index >= 3)
            return {};
        return grid.getKelvers()[static_cast<std::size_t>(at)].electrode(index);
    }
    const std::int32_t at = grid.getDipoleIndex(owner.holderId);
    if (at < 0 || index < 0 || index >= 2)
        return {};
    return grid.getDipoles()[static_cast<std::size_t>(at)].electrode(index);
}

MapDropOutcome dropSelectedMarker(MapViewState& state, const KelverGrid& grid, const SurveyGridValues& values,
                                  const Anomaly& target)
{
    MapDropOutcome out;
    out.values = values;
    out.target = target;
    const int k = state.selectedList();
    if (k < 0)
        return out;
    const std::size_t i = static_cast<std::size_t>(state.selected[static_cast<std::size_t>(k)]);
    auto& list = state.markers[static_cast<std::size_t>(k)];
    // A selection index that outlived its marker or owner list ends as NoMarker, like no
    // selection.
    if (i >= list.size() || i >= state.owners[static_cast<std::size_t>(k)].size())
        return out;
    MarkerRect& marker = list[i];
    out.list = k;
    out.owner = state.owners[static_cast<std::size_t>(k)][i];
    out.holderName = k == receiverMarkers ? QStringLiteral("Kr") : QStringLiteral("In");
    const ElectrodeType type = typeOf(k, out.owner.electrode);
    out.electrodeName = typeName(type);
    out.electrode = markerElectrode(grid, k, out.owner);
    // From here a return that sets nothing else means the survey stays as it was.
    out.result = MapDropOutcome::Result::Unchanged;

    // The same integer half that dragging subtracts, so adding it back gives the exact point under
    // the pointer, for odd marker sizes too.
    const int h = state.markerSize / 2;
    // The grid moved with the markers during a move-all: grid point (1, 1) is drawn that far off.
    const auto [gx, gy] = mapPointToGridPosition(marker.left + h - state.moveAllShift.x(),
                                                 marker.top + h - state.moveAllShift.y(), state.pixelsPerMetre,
                                                 grid.frame());
    if (!std::isfinite(gx) || !std::isfinite(gy)) {
        marker = markerOn(out.electrode, grid, state);
        return out;
    }

    CellEntry entry;
    const bool empty = grid.getCellContent(gx, gy, entry);
    const bool self = entry.id == out.owner.holderId && entry.type == type;
    // Poles accept only an empty cell. Receivers may also move within their own cell, and dipole
    // markers may join a cell holding another dipole's current electrode.
    bool accepted = empty;
    if (k == receiverMarkers)
        accepted = empty || self;
    else if (k == dipoleMarkers)
        accepted = empty || (isCurrentType(entry.type) && entry.id != out.owner.holderId);
    if (!accepted) {
        // Dropping back on its own cell is no error: the marker returns without a message.
        if (self)
            marker = markerOn(out.electrode, grid, state);
        else
            refuse(out, state, marker, grid, cannotMoveElectrodeMessage);
        return out;
    }

    const double oldX = out.electrode.getX();
    const double oldY = out.electrode.getY();
    // A pole's CB may lie off the grid, so it neither shifts the origin nor grows the grid.
    const bool remoteCb = k == poleMarkers && type == ElectrodeType::CB;
    // The nearest node decides: 0.3 rounds to 0 and shifts the grid, with lx = -0.7, while 0.7
    // rounds to 1 and stays on the first node.
    if (!remoteCb && (roundToNearest(gx) <= 0 || roundToNearest(gy) <= 0)) {
        const double lx = gx >= 0 ? gx - 1 : gx;
        const double ly = gy >= 0 ? gy - 1 : gy;
        shiftForDrop(out, state, marker, grid, target, lx, ly);
        return out;
    }

    KelverGrid working;
    working.assignKeepingDrawer(grid);
    std::int32_t nodesX = std::max(grid.getSizeX() - 1, 1);
    std::int32_t nodesY = std::max(grid.getSizeY() - 1, 1);
    if (!remoteCb) {
        const bool fits =
            growNodesToDistance(std::abs(axisMetres(gx, grid.getSpacingX())), grid.getSpacingX(), nodesX) &&
            growNodesToDistance(std::abs(axisMetres(gy, grid.getSpacingY())), grid.getSpacingY(), nodesY);
        if (!fits) {
            refuse(out, state, marker, grid, gridTooLargeMessage);
            return out;
        }
    }
    // Also true when the grid had fewer than one node per axis, because the count was raised to 1
    // above.
    const bool grown = nodesX + 1 != grid.getSizeX() ||
                       nodesY + 1 != grid.getSizeY();
    // The resize comes before the move, so that the destination exists when the electrode is
    // placed.
    if (grown) {
        GridFrame frame = grid.frame();
        frame.sizeX = nodesX;
        frame.sizeY = nodesY;
        working.resizeGrid(frame);
    }
    if (!working.moveElectrode(oldX, oldY, gx, gy, out.owner.holderId, type)) {
        if (self)
            return out;
        refuse(out, state, marker, grid, cannotMoveElectrodeMessage);
        return out;
    }
    // The position is read back from the working grid; if it equals the old one and nothing grew,
    // the copy is dropped and the survey stays.
    const Electrode moved = markerElectrode(working, k, out.owner);
    if (!grown && moved.getX() == oldX && moved.getY() == oldY)
        return out;
    out.result = MapDropOutcome::Result::Moved;
    out.electrode = moved;
    // Growth on the far side leaves the origin alone, so the markers need no new placing.
    if (grown) {
        out.frameChanged = true;
        out.values.sizeX = static_cast<std::uint32_t>(nodesX);
        out.values.sizeY = static_cast<std::uint32_t>(nodesY);
        followRotatedSpan(state, working);
    }
    out.grid = std::move(working);
    return out;
}
