// Drops on the satellite map and their rules.
#include "MapFixture.h"

#include "map/MapDrop.h"
#include "map/MapGestures.h"
#include "model/Geodesy.h"
#include "model/GridCell.h"
#include "model/GridGeometry.h"
#include "session/SurveySession.h"

#include <algorithm>
#include <set>

namespace {

// Fixture for dropping a marker at a chosen grid position. A test places electrodes in `grid`,
// calls rebuild() to derive the markers, the view state and the frame values from it, then
// dropAt(), which passes them all to dropSelectedMarker(). The outcome carries its own grid,
// values and target, so `grid` keeps the layout from before the drop and can serve the next one.
// List 0 holds receivers, 1 dipoles and 2 poles; an owner is a record id with an electrode index,
// 0 for P1 or CA, 1 for P2 or CB.
class MapDropTest : public MapTest {
protected:
    void SetUp() override { make(11, 6); }
    // Call it after each change to `grid` and before a further drop, because a drop works on
    // `state` in place and may leave it shifted.
    void rebuild()
    {
        // A fresh state clears the selection and the view origin left by the previous drop, which
        // would otherwise offset the next one.
        state = MapViewState();
        state.pixelsPerMetre = 2.0;
        rebuildMapMarkers(state, grid, 1535, 470);
        // getSizeX() and getSizeY() also count the header column and row, so the number of nodes
        // is one less: a grid of size 15 has 14 columns of nodes.
        values.sizeX = static_cast<std::uint32_t>(grid.getSizeX() - 1);
        values.sizeY = static_cast<std::uint32_t>(grid.getSizeY() - 1);
        values.spacingX = grid.getSpacingX();
        values.spacingY = grid.getSpacingY();
        values.origin = grid.getOrigin();
    }
    // Finds a marker by its owner instead of by a fixed index, so tests don't depend on the order
    // of the markers. An owner that is not in the list gives the list's size, which the EXPECT_LT
    // in dropAt() reports.
    int indexOf(int list, MarkerOwner owner) const
    {
        const auto& owners = state.owners[static_cast<std::size_t>(list)];
        return static_cast<int>(std::find(owners.begin(), owners.end(), owner) - owners.begin());
    }
    // Selects the marker and leaves it centred on grid position (gx, gy) (azimuth 0).
    MapDropOutcome dropAt(int list, MarkerOwner owner, double gx, double gy)
    {
        const int i = indexOf(list, owner);
        EXPECT_LT(i, static_cast<int>(count(list)));
        // Only one list may hold a selection, as after a mouse press; the other two are reset to
        // -1.
        state.selected = {-1, -1, -1};
        state.selected[static_cast<std::size_t>(list)] = i;
        // Columns count from 1, so a position of zero or more lies gx - 1 spacings from the
        // origin, while a negative one is read as that many spacings before it. With 5 m spacing
        // and 2 pixels per metre, 6.2 gives 52 pixels, -2.3 gives -23, and 0.3 gives -7, which is
        // also before the origin.
        const double cx = (gx >= 0 ? gx - 1 : gx) * grid.getSpacingX() * state.pixelsPerMetre;
        const double cy = (gy >= 0 ? gy - 1 : gy) * grid.getSpacingY() * state.pixelsPerMetre;
        // The marker is 10 pixels square around the drop point, the same size that
        // CellRulesPerList passes to markerRectFor().
        state.markers[static_cast<std::size_t>(list)][static_cast<std::size_t>(i)] =
            MarkerRect{float(cx - 5), float(cy - 5), float(cx + 5), float(cy + 5)};
        return dropSelectedMarker(state, grid, values, target);
    }
    Electrode electrodeOf(const KelverGrid& g, int list, MarkerOwner owner) const
    {
        return markerElectrode(g, list, owner);
    }

    SurveyGridValues values;
    Anomaly target;
};

// Counts each kind of notification separately, so a test can tell a repaint of some cells from a
// new layout of the whole grid.
struct HeardChanges : SurveySessionListener {
    int reshaped = 0;
    int cells = 0;
    int boxes = 0;
    void gridReshaped() override { ++reshaped; }
    void cellsChanged() override { ++cells; }
    void targetChanged() override { ++boxes; }
};

} // namespace

// P2 goes from cell (3, 3) to (6.2, 4.4). The electrode keeps the fractions, while the cell it is
// listed in is the nearest one, (6, 4). P1 and the frame must stay as they were.
TEST_F(MapDropTest, ADropInsideMovesOnlyThatElectrode)
{
    grid.addKelver(3, 3, {4});
    const std::int32_t id = grid.getKelvers().front().getId();
    rebuild();
    const MapDropOutcome out = dropAt(0, {id, 1}, 6.2, 4.4);
    ASSERT_EQ(out.result, MapDropOutcome::Result::Moved);
    EXPECT_FALSE(out.frameChanged);
    EXPECT_FALSE(out.holdersRelaid);
    EXPECT_EQ(out.holderName, QStringLiteral("Kr"));
    EXPECT_EQ(out.electrodeName, QStringLiteral("P2"));
    EXPECT_NEAR(out.electrode.getX(), 6.2, 1e-5) << "kept unrounded";
    EXPECT_NEAR(out.electrode.getY(), 4.4, 1e-5);
    EXPECT_EQ(out.grid.getCellEntries(6, 4).back(), (CellEntry{id, ElectrodeType::P2}));
    EXPECT_EQ(electrodeOf(out.grid, 0, {id, 0}).getX(), 3.0) << "P1 stays";
    EXPECT_EQ(grid.getCellEntries(3, 3).back(), (CellEntry{id, ElectrodeType::P2})) << "the input is untouched";
}

// Checks which cells each kind of electrode may be dropped on. A dipole electrode may share a cell
// with another dipole's electrode but not with its own partner or a receiver; a receiver or pole
// electrode is refused on a cell held by a dipole.
TEST_F(MapDropTest, CellRulesPerList)
{
    // The receiver takes P2 at (3, 3) and P1 at (3, 2), which is why the first case aims P2 at row
    // 2.
    grid.addKelver(3, 3, {});
    grid.addDipole(6, 2, 8, 2, {}, false);
    grid.addDipole(6, 5, 8, 5, {}, false);
    grid.addDipole(10, 5, 30, 5, {}, true); // a pole with its CB beyond the grid
    rebuild();
    const std::int32_t k = grid.getKelvers()[0].getId();
    const std::int32_t d1 = grid.getDipoles()[0].getId();
    const std::int32_t d2 = grid.getDipoles()[1].getId();
    const std::int32_t pole = grid.getDipoles()[2].getId();
    using R = MapDropOutcome::Result;
    struct Case {
        const char* what;
        int list;
        MarkerOwner owner;
        double gx, gy;
        R result;
    };
    // A small move inside the electrode's own cell counts as Moved for a receiver, whose fractions
    // are kept, but as Unchanged for a dipole.
    const Case cases[] = {
        {"receiver on its own receiver's P1", 0, {k, 1}, 3, 2, R::Refused},
        {"receiver on a dipole", 0, {k, 1}, 6, 2, R::Refused},
        {"receiver within its own cell", 0, {k, 1}, 3.2, 3.1, R::Moved},
        {"dipole on another dipole's CA", 1, {d1, 0}, 6, 5, R::Moved},
        {"dipole on a receiver", 1, {d1, 0}, 3, 3, R::Refused},
        {"CA on its own CB", 1, {d1, 0}, 8, 2, R::Refused},
        {"dipole within its own cell", 1, {d1, 0}, 6.2, 2.1, R::Unchanged},
        {"pole electrode on a dipole", 2, {pole, 0}, 6, 5, R::Refused},
        {"pole electrode on an empty cell", 2, {pole, 0}, 9, 4, R::Moved},
    };
    for (const Case& c : cases) {
        // Accepted drops change only the outcome's grid, so rebuilding from `grid` gives each case
        // the same starting layout, whatever the case before it did.
        rebuild();
        // Taken from the electrode before the drop, because dropAt() overwrites the marker. Scale
        // 2.0 and size 10 must match rebuild() and dropAt(), as the rectangles are compared
        // exactly.
        const MarkerRect before = markerRectFor(electrodeOf(grid, c.list, c.owner), grid, 2.0, 10);
        const MapDropOutcome out = dropAt(c.list, c.owner, c.gx, c.gy);
        EXPECT_EQ(out.result, c.result) << c.what;
        if (c.result == R::Refused) {
            EXPECT_EQ(out.message, QString::fromLatin1(cannotMoveElectrodeMessage)) << c.what;
            EXPECT_EQ(marker(c.list, indexOf(c.list, c.owner)), before) << c.what << ": the marker goes back";
        } else {
            EXPECT_TRUE(out.message.isEmpty()) << c.what;
        }
    }
    (void)d2;
}

// Dropping an electrode before the first column moves the grid's origin to it and renumbers
// everything else, so that the rest keeps its place on the ground. Here 2.3 spacings of 5 m make a
// shift of 11.5 m to the west.
TEST_F(MapDropTest, ShiftMovesTheOriginByTheDropOffset)
{
    grid.placePotentialElectrodeFor(1, ElectrodeType::P1, 3, 4, {2});
    grid.placePotentialElectrodeFor(2, ElectrodeType::P1, 5, 3, {3});
    target.setX(10);
    target.setY(7);
    rebuild();
    // The rectangle dropAt() builds for (-2.3, 4): its centre is (-23, 30) and each edge lies 5
    // pixels from it. The screen position is checked against it below.
    const MarkerRect releasedAt{-28, 25, -18, 35};
    const MapDropOutcome out = dropAt(0, {1, 0}, -2.3, 4);
    ASSERT_EQ(out.result, MapDropOutcome::Result::Moved) << out.message.toStdString();
    EXPECT_TRUE(out.frameChanged);
    EXPECT_TRUE(out.holdersRelaid) << "the grid view's selection ends with the records it points into";
    EXPECT_NEAR(haversineDistance(grid.getOrigin(), out.grid.getOrigin()), 11.5, 0.05);
    EXPECT_LT(longitudeOf(out.grid.getOrigin()), longitudeOf(grid.getOrigin()));
    EXPECT_NEAR(out.electrode.getX(), 1.0, 1e-5);
    EXPECT_NEAR(out.electrode.getY(), 4.0, 1e-5);
    const Electrode other = electrodeOf(out.grid, 0, {2, 0});
    // Receiver 2 stood on column 5 and now counts from an origin 2.3 spacings further west: 5 +
    // 2.3 = 7.3, which falls in cell 7. Its row is unaffected.
    EXPECT_NEAR(other.getX(), 7.3, 1e-5);
    EXPECT_EQ(other.getY(), 3.0);
    EXPECT_EQ(out.grid.getCellEntries(7, 3).back(), (CellEntry{2, ElectrodeType::P1}));
    EXPECT_EQ(out.grid.getKelverById(2).getSurveyNumbers(), (std::set<int>{3}));
    // The target is kept in metres, not in columns, so it grows by the 11.5 m of the shift: 10 +
    // 11.5 = 21.5.
    EXPECT_NEAR(out.target.getX(), 21.5, 1e-9);
    EXPECT_EQ(out.target.getY(), 7.0);
    EXPECT_EQ(out.values.origin.Latitude(), out.grid.getOrigin().Latitude());
    // The dropped marker stays where it was released on the screen.
    const MarkerRect& now = marker(0, indexOf(0, {1, 0}));
    // The dropped marker now belongs to column 1, so its place within the map has changed. The
    // view origin has to move by the same -23 pixels to hold it still on the screen; both sums
    // start from the old view origin of 20.
    EXPECT_NEAR(state.origin.x() + now.left, 20 + releasedAt.left, 1e-4);
    EXPECT_NEAR(state.origin.y() + now.top, 20 + releasedAt.top, 1e-4);

    // A drop at 0.3 lies 0.7 spacings before the origin.
    rebuild();
    const MapDropOutcome near = dropAt(0, {1, 0}, 0.3, 4);
    ASSERT_EQ(near.result, MapDropOutcome::Result::Moved);
    EXPECT_NEAR(haversineDistance(grid.getOrigin(), near.grid.getOrigin()), 3.5, 0.02);
    // On column 1 itself nothing shifts; a hair before it, the grid moves.
    rebuild();
    // Column 1 is the origin itself, so it is the last position that leaves the frame alone. The
    // -0.01 below it is a hundredth of a spacing before the origin.
    EXPECT_FALSE(dropAt(0, {1, 0}, 1.0, 4).frameChanged);
    rebuild();
    EXPECT_TRUE(dropAt(0, {1, 0}, -0.01, 4).frameChanged);
}

// First a shift of one spacing with poles in the grid, then a shift that has to be refused as a
// whole because two electrodes that stay put on the ground would collide.
TEST_F(MapDropTest, ShiftKeepsPolesAndIsRefusedWhenAPlacementWouldFail)
{
    grid.placePotentialElectrodeFor(1, ElectrodeType::P1, 3, 4, {});
    // The pole's CB is placed far enough out to be treated as infinitely distant, while the next
    // dipole gets a CB at column -3, outside the grid but at a finite distance.
    grid.addDipole(4, 2, 1e8, 1e8, {5}, true);
    const std::int32_t pole = grid.getDipoles()[0].getId();
    grid.placeCurrentElectrodeFor(6, 3, ElectrodeType::CA, pole + 1, {}, false);
    grid.placeCurrentElectrodeFor(-3, 3, ElectrodeType::CB, pole + 1, {}, true);
    rebuild();
    const MapDropOutcome out = dropAt(0, {1, 0}, -1, 4);
    ASSERT_EQ(out.result, MapDropOutcome::Result::Moved) << out.message.toStdString();
    const Electrode cb = electrodeOf(out.grid, 2, {pole, 1});
    // A distant electrode is not shifted with the others. Its column is electrodeInfinity over the
    // 5 m spacing, plus 1 because columns count from 1, with no extra column for the shift. The
    // finite CB does move, from -3 to -2.
    EXPECT_EQ(cb.getX(), electrodeInfinity / 5 + 1) << "at infinity it stays at infinity";
    EXPECT_NEAR(electrodeOf(out.grid, 2, {pole, 0}).getX(), 5.0, 1e-9);
    EXPECT_NEAR(electrodeOf(out.grid, 2, {pole + 1, 1}).getX(), -2.0, 1e-9) << "5 m nearer, still outside";
    EXPECT_EQ(out.grid.getDipoleById(pole).getSurveyNumbers(), (std::set<int>{5}));

    // Two electrodes in neighbouring cells would share one after a shift of 0.3 spacings.
    make(11, 6);
    grid.placePotentialElectrodeFor(1, ElectrodeType::P1, 3, 4, {});
    // 5.4 lies in cell 5 and 5.6 in cell 6. A drop at 0.7 adds 0.3 to both, giving 5.7 and 5.9,
    // and both round to cell 6.
    grid.placePotentialElectrodeFor(2, ElectrodeType::P1, 5.4, 3, {});
    grid.placePotentialElectrodeFor(3, ElectrodeType::P1, 5.6, 3, {});
    rebuild();
    const MapDropOutcome refused = dropAt(0, {1, 0}, 0.7, 4);
    EXPECT_EQ(refused.result, MapDropOutcome::Result::Refused);
    EXPECT_EQ(refused.message, QString::fromLatin1(cannotMoveElectrodeMessage));
    // A refused shift must also leave the view where rebuild() put it; otherwise the map would
    // slide under markers that never moved.
    EXPECT_EQ(state.origin, QPointF(20, 20));
}

// Past the last column the grid gains nodes instead of moving its origin, so existing electrodes
// keep their columns and records.
TEST_F(MapDropTest, GrowthBeyondTheFarSide)
{
    make(10, 5);
    grid.placePotentialElectrodeFor(1, ElectrodeType::P1, 3, 4, {});
    rebuild();
    // The point 58 m from the origin: 58 / 5 = 11.6 spacings, plus 1, is column 12.6, beyond the
    // 10 columns made above.
    const MapDropOutcome out = dropAt(0, {1, 0}, 58.0 / 5 + 1, 4);
    ASSERT_EQ(out.result, MapDropOutcome::Result::Moved);
    EXPECT_TRUE(out.frameChanged);
    EXPECT_FALSE(out.holdersRelaid) << "a grown grid keeps its records";
    // The values count 14 nodes where the grid's own size is 15, which includes the header column.
    // Both have to agree when the outcome is handed on.
    EXPECT_EQ(out.values.sizeX, 14u);
    EXPECT_EQ(out.grid.getSizeX(), 15);
    EXPECT_EQ(out.grid.getSizeY(), grid.getSizeY());
    EXPECT_NEAR(out.electrode.getX(), 12.6, 1e-5);
    EXPECT_EQ(out.grid.getOrigin().Latitude(), grid.getOrigin().Latitude());

    // Beyond 9999 nodes the drop is refused and nothing grows.
    rebuild();
    const MapDropOutcome far = dropAt(0, {1, 0}, 20000, 4);
    EXPECT_EQ(far.result, MapDropOutcome::Result::Refused);
    EXPECT_EQ(far.message, QString::fromLatin1(gridTooLargeMessage));
}

// A pole's CB may lie outside the grid, so dropping it before the origin or beyond the far side
// must neither shift nor grow the frame. The CA stays inside at column 4.
TEST_F(MapDropTest, ARemoteCbMovesWithoutShiftOrGrowth)
{
    grid.addDipole(4, 2, 30, 2, {}, true);
    const std::int32_t id = grid.getDipoles()[0].getId();
    rebuild();
    for (const double gx : {-6.0, 40.0}) {
        // The second position needs its own rebuild, since the first drop has already moved the
        // CB's marker in `state`.
        rebuild();
        const MapDropOutcome out = dropAt(2, {id, 1}, gx, 3);
        ASSERT_EQ(out.result, MapDropOutcome::Result::Moved) << gx;
        EXPECT_FALSE(out.frameChanged) << gx;
        EXPECT_NEAR(out.electrode.getX(), gx, 1e-5);
        EXPECT_EQ(out.grid.getSizeX(), grid.getSizeX());
    }
}

// Calls dropSelectedMarker() directly, because dropAt() would select a marker first. The rebuilt
// state has no selection.
TEST_F(MapDropTest, NoSelectionDropsNothing)
{
    rebuild();
    EXPECT_EQ(dropSelectedMarker(state, grid, values, target).result, MapDropOutcome::Result::NoMarker);
}

// A drop taken by the open survey: one that keeps the grid's shape repaints the cells it changed,
// as undo does; one that grows the grid lays it out again, headers and all.
TEST_F(MapDropTest, TheSurveyRepaintsOnlyTheCellsADropOfTheSameShapeChanged)
{
    struct Case {
        const char* name;
        double gx;
        bool reshaped;
    };
    const Case cases[] = {{"inside", 6.0, false}, {"beyond the far side", 14.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessSurface shown;
        SurveySession session(shown);
        // The same frame as SetUp() gives `grid`, so the columns and pixels of the two agree.
        session.applyFrame({origin, 0.0, 5.0, 5.0, 11, 6});
        // The lambda's parameter hides the fixture's `grid`: the receiver is added to the
        // session's grid. An empty text means that the edit was accepted.
        EXPECT_TRUE(session.edit([](KelverGrid& grid) { grid.addKelver(3, 3, {}); }).isEmpty());
        // The map has to start from the session's records, because the outcome replaces the
        // session's state and the changes are counted against what the session held before.
        grid.assignKeepingDrawer(session.grid());
        rebuild();
        const std::int32_t id = grid.getKelvers().front().getId();
        const MapDropOutcome out = dropAt(0, {id, 1}, c.gx, 4.0);
        ASSERT_EQ(out.result, MapDropOutcome::Result::Moved);
        ASSERT_EQ(out.frameChanged, c.reshaped);

        HeardChanges heard;
        // The listener is added and the recorded writes are cleared only now, so the edit above
        // doesn't count and what follows comes from replaceState() alone.
        session.addListener(&heard);
        shown.clearWrites();
        ASSERT_TRUE(session.replaceState(out.values, out.grid, out.target).isEmpty());
        // `heard` is destroyed before `session`, as it was declared later; left registered, it
        // would be a dangling pointer.
        session.removeListener(&heard);

        // The two notifications exclude each other: a grown grid reports one reshape and no cell
        // change, a grid of the same shape the reverse.
        EXPECT_EQ(heard.reshaped, c.reshaped ? 1 : 0);
        EXPECT_EQ(heard.cells, c.reshaped ? 0 : 1);
        EXPECT_EQ(heard.boxes, 0) << "the box did not move";
        const auto written = shown.writtenCells();
        const bool newCell = std::find(written.begin(), written.end(), std::pair<int, int>(int(c.gx), 4)) != written.end();
        EXPECT_TRUE(newCell || c.reshaped) << "the cell the electrode went to";
        if (c.reshaped)
            EXPECT_GE(written.size(), std::size_t(out.grid.getSizeX() + out.grid.getSizeY() - 2)) << "every header again";
        else {
            // Only cells of the moved receiver, where it stood and where it stands now.
            std::set<std::pair<int, int>> receiverCells;
            // The cast gives both pointers one type; `&grid` is not const and `&out.grid` is, so
            // the braced list would not compile without it. Collecting the cells from both grids
            // covers the old and the new place of every electrode.
            for (const KelverGrid* g : {static_cast<const KelverGrid*>(&grid), &out.grid}) {
                const Kelver& k = g->getKelverById(id);
                for (int e = 0; e < 3; ++e)
                    receiverCells.insert({gridCellOf(k.getElectrode(e).getX()), gridCellOf(k.getElectrode(e).getY())});
            }
            for (const auto& cell : written)
                EXPECT_TRUE(receiverCells.count(cell)) << cell.first << "," << cell.second;
        }
        EXPECT_EQ(session.grid().getCellEntries(int(c.gx), 4).back(), (CellEntry{id, ElectrodeType::P2}));
        EXPECT_TRUE(session.grid().isCellEmpty(3, 4) || session.grid().getCellEntries(3, 4).back().type != ElectrodeType::P2);
    }
}

// After a move-all the markers and the grid under them moved together: a drop lands on the node
// it is drawn on in the moved grid, and a refused one goes back beside the other moved markers.
TEST_F(MapDropTest, AfterMoveAllADropLandsOnTheNodeUnderIt)
{
    grid.addKelver(3, 3, {});
    grid.addKelver(8, 3, {});
    rebuild();
    const std::int32_t id = grid.getKelvers().front().getId();
    const std::int32_t other = grid.getKelvers().back().getId();
    // The mouse goes 30 pixels right and 10 down. moveAllStep() moves the markers in `state` but
    // only returns the new origin, so the test has to set it on the grid; at 2 pixels per metre
    // that is 15 m and 5 m.
    pressMoveAll(state, {100, 100});
    grid.setOrigin(moveAllStep(state, {130, 110}, grid.getOrigin()));
    const int i = indexOf(0, {id, 1});
    const MarkerRect moved = marker(0, i);
    // dropAt() can't be used here, since it places markers as if nothing had been moved. Node (8,
    // 2) is now drawn at 70 + 30 = 100 and 10 + 10 = 20.
    auto dropOn = [&](double col, double row) {
        state.selected = {-1, -1, -1};
        state.selected[0] = i;
        // Where the node is drawn: its place in marker space, carried by the move.
        const float cx = float((col - 1) * 5 * state.pixelsPerMetre + 30);
        const float cy = float((row - 1) * 5 * state.pixelsPerMetre + 10);
        state.markers[0][static_cast<std::size_t>(i)] = MarkerRect{cx - 5, cy - 5, cx + 5, cy + 5};
        return dropSelectedMarker(state, grid, values, target);
    };

    const MapDropOutcome refused = dropOn(8, 2);
    ASSERT_EQ(refused.result, MapDropOutcome::Result::Refused) << "receiver " << other << "'s P1 is there";
    // The way back leads to the place after the move-all, not to the one computed from columns
    // alone, which would be 30 and 10 pixels off.
    expectRect(marker(0, i), moved.left, moved.top, moved.right, moved.bottom, 1e-3);

    const MapDropOutcome out = dropOn(6, 4);
    ASSERT_EQ(out.result, MapDropOutcome::Result::Moved);
    EXPECT_NEAR(out.electrode.getX(), 6.0, 1e-5);
    EXPECT_NEAR(out.electrode.getY(), 4.0, 1e-5);
}
