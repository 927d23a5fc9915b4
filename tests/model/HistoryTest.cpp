// Undo and redo of survey states.
#include "GridFixture.h"

#include "model/History.h"

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Undo and redo as the session makes them: the state handed back is copied into the live model,
// and its selection becomes the one shown.
void putBack(const SurveyState* state, KelverGrid& live, GridSelection& shown)
{
    if (!state)
        return;
    live.restoreState(state->grid, shown, state->selection);
    shown = state->selection;
}

void undoInto(History& history, KelverGrid& live, GridSelection& shown)
{
    putBack(history.undo(), live, shown);
}

void redoInto(History& history, KelverGrid& live, GridSelection& shown)
{
    putBack(history.redo(), live, shown);
}

// Each recorded state is told apart by its azimuth.
class HistoryTest : public GridTest {
protected:
    void SetUp() override { make(8, 8); }
    void recordState(double azimuth)
    {
        grid.setAzimuth(azimuth);
        history.record({grid, selection});
    }
    // An edit as the session makes one: the state before it when nothing is to undo, then the one after.
    void editTo(double azimuth)
    {
        std::optional<SurveyState> before = history.stateBeforeEdit([&] { return SurveyState{grid, selection}; });
        grid.setAzimuth(azimuth);
        history.recordEdit(std::move(before), {grid, selection});
    }
    History history;
};

TEST_F(HistoryTest, EmptyQueuesChangeNothing)
{
    grid.setAzimuth(5);
    undoInto(history, grid, selection);
    redoInto(history, grid, selection);
    EXPECT_EQ(grid.getAzimuth(), 5.0);
    EXPECT_TRUE(history.isEmpty());
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
}

TEST_F(HistoryTest, OneSnapshotMovesBetweenTheQueues)
{
    recordState(1);
    grid.setAzimuth(2);
    undoInto(history, grid, selection);
    EXPECT_EQ(grid.getAzimuth(), 2.0); // the model is left alone
    EXPECT_FALSE(history.canUndo());
    EXPECT_TRUE(history.canRedo());
    EXPECT_FALSE(history.isEmpty());
    redoInto(history, grid, selection);
    EXPECT_EQ(grid.getAzimuth(), 1.0);
    EXPECT_TRUE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
}

TEST_F(HistoryTest, TheFirstEditCanAlwaysBeUndone)
{
    // Right after opening: nothing recorded yet.
    grid.setAzimuth(1);
    editTo(2);
    undoInto(history, grid, selection);
    EXPECT_EQ(grid.getAzimuth(), 1.0);

    // Every step undone: the next edit again starts from the state it changes.
    undoInto(history, grid, selection);
    ASSERT_FALSE(history.canUndo());
    editTo(3);
    EXPECT_FALSE(history.canRedo());
    undoInto(history, grid, selection);
    EXPECT_EQ(grid.getAzimuth(), 1.0);

    // With something to undo, the state before the edit is already the last recording.
    redoInto(history, grid, selection);
    EXPECT_FALSE(history.stateBeforeEdit([&] { return SurveyState{grid, selection}; }).has_value());
    EXPECT_EQ(history.undoCount(), 2u);
}

TEST_F(HistoryTest, KeepsFifteenStatesInBothQueuesTogether)
{
    for (int i = 1; i <= 16; ++i)
        recordState(i);
    EXPECT_EQ(history.undoCount(), History::capacity);
    // Undo walks back to state 2; state 1 is gone.
    for (int i = 15; i >= 2; --i) {
        undoInto(history, grid, selection);
        EXPECT_EQ(grid.getAzimuth(), double(i)) << i;
    }
    undoInto(history, grid, selection);
    EXPECT_EQ(grid.getAzimuth(), 2.0);
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(history.redoCount(), History::capacity);

    // Redo brings them back in order.
    for (int i = 2; i <= 16; ++i) {
        redoInto(history, grid, selection);
        EXPECT_EQ(grid.getAzimuth(), double(i)) << i;
    }
    EXPECT_FALSE(history.canRedo());

    // Part undone, then a new recording: the redo queue is dropped.
    for (int i = 0; i < 5; ++i)
        undoInto(history, grid, selection);
    EXPECT_EQ(history.undoCount() + history.redoCount(), History::capacity);
    recordState(99);
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.undoCount(), 11u);
    redoInto(history, grid, selection);
    EXPECT_EQ(grid.getAzimuth(), 99.0);
}

TEST_F(HistoryTest, UndoRestoresTheSnapshotsSelectionAndPlacementState)
{
    history.record({grid, selection});
    grid.addKelver(2, 2, {});
    grid.selectCell(selection, 2, 2);
    history.record({grid, selection});
    grid.addKelver(5, 5, {});
    grid.selectCell(selection, 5, 5);
    grid.placePotentialElectrode(7, 7, {});
    history.record({grid, selection});

    undoInto(history, grid, selection);
    EXPECT_EQ(selection.kelverIndex, 0);
    EXPECT_EQ(grid.getNextKelverId(), 2);
    EXPECT_EQ(grid.getNextPotentialType(), ElectrodeType::P1);
    EXPECT_EQ(at(5, 5), emptyCell);
    undoInto(history, grid, selection);
    EXPECT_EQ(selection.kelverIndex, noSelection);
    EXPECT_EQ(grid.getKelverCount(), 0);
    EXPECT_EQ(at(2, 2), emptyCell);
    redoInto(history, grid, selection);
    redoInto(history, grid, selection);
    EXPECT_EQ(selection.kelverIndex, 1);
    EXPECT_EQ(grid.getNextPotentialType(), ElectrodeType::P2);
    EXPECT_EQ(at(7, 7), Entries{entryP(3, 1)});
}

TEST_F(HistoryTest, TheLiveModelKeepsPaintingIntoItsOwnGrid)
{
    HeadlessSurface elsewhere;
    KelverGrid other(elsewhere);
    other.createGrid({origin, 7, 1, 1, 3, 3});
    history.record({other, selection});
    history.record({other, selection});
    undoInto(history, grid, selection);
    EXPECT_EQ(grid.getAzimuth(), 7.0);
    EXPECT_EQ(grid.getDrawer().surface(), &surface);
    surface.clearWrites();
    grid.addKelver(1, 2, {});
    EXPECT_FALSE(surface.writes.empty());
    EXPECT_TRUE(elsewhere.texts.count({1, 1}) == 0);
}

TEST_F(HistoryTest, ClearEmptiesBothQueues)
{
    recordState(1);
    recordState(2);
    undoInto(history, grid, selection);
    history.clear();
    EXPECT_TRUE(history.isEmpty());
}

} // namespace

namespace {

std::string imageOf(const KelverGrid& g)
{
    std::ostringstream out(std::ios::binary);
    writeKelverGrid(out, g);
    return out.str();
}

std::set<std::pair<int, int>> differingCells(const KelverGrid& a, const KelverGrid& b)
{
    std::set<std::pair<int, int>> cells;
    for (int row = 0; row < a.getSizeY(); ++row) {
        for (int col = 0; col < a.getSizeX(); ++col) {
            if (a.getCellEntries(col, row) != b.getCellEntries(col, row))
                cells.emplace(col, row);
        }
    }
    return cells;
}

// 15 edits of every kind on a grid of several cell blocks, each followed by a recording.
class HistoryStatesTest : public GridTest {
protected:
    void SetUp() override
    {
        make(119, 99); // two cell blocks
        history.record({grid, selection});
        states.push_back({grid, selection});
        auto edit = [&](auto&& f) {
            f();
            history.record({grid, selection});
            states.push_back({grid, selection});
        };
        edit([&] { grid.addKelver(5, 5, {1}); });
        edit([&] { grid.addKelver(100, 90, {2}); });
        edit([&] { grid.addDipole(10, 80, 110, 10, {3}, false); });
        edit([&] { grid.placeCurrentElectrode(10, 80, {4}); }); // shares the node of a CA
        edit([&] { grid.placeCurrentElectrode(60, 50, {4}); });
        edit([&] { grid.selectCell(selection, 5, 5); });
        edit([&] { grid.removeSelectedKelver(selection); });
        edit([&] { grid.placePotentialElectrode(7, 7, {5}); });
        edit([&] { grid.placePotentialElectrode(8, 60, {5}); });
        edit([&] { grid.selectCell(selection, 10, 80); });
        edit([&] { grid.removeAllSelectedDipoles(selection); });
        edit([&] { grid.addDipole(50, 50, 1e9, 1e9, {6}, true); });
        edit([&] { grid.moveElectrode(100, 90, 101, 91, 2, ElectrodeType::P2); });
        edit([&] { grid.setKelverSurveyNumbers(2, {8, 9}); });
        edit([&] { grid.addKelver(110, 95, {7}); });
        ASSERT_EQ(states.size(), 16u);
    }

    // The live model and selection are `states[k]` exactly, and only cells of electrodes were
    // repainted, every cell whose entries changed among them.
    void expectRestored(std::size_t k, const KelverGrid& before)
    {
        ASSERT_EQ(imageOf(grid), imageOf(states[k].grid)) << "state " << k;
        EXPECT_EQ(selection.kelverIndex, states[k].selection.kelverIndex);
        EXPECT_EQ(selection.dipoleIndices, states[k].selection.dipoleIndices);
        const auto written = surface.writtenCells();
        const std::set<std::pair<int, int>> repainted(written.begin(), written.end());
        for (const auto& cell : differingCells(before, grid))
            EXPECT_TRUE(repainted.count(cell)) << "state " << k << " cell " << cell.first << "," << cell.second;
        EXPECT_LE(written.size(), 20u) << "state " << k;
        for (const auto& [col, row] : repainted) {
            EXPECT_GE(col, 1);
            EXPECT_GE(row, 1);
        }
    }

    History history;
    std::vector<SurveyState> states;
};

TEST_F(HistoryStatesTest, UndoAndRedoRestoreEachStateRepaintingOnlyWhatChanged)
{
    for (std::size_t k = 14;; --k) {
        const KelverGrid before = grid;
        surface.clearWrites();
        undoInto(history, grid, selection);
        ASSERT_NO_FATAL_FAILURE(expectRestored(k, before));
        if (k == 1)
            break;
    }
    for (std::size_t k = 2; k <= 15; ++k) {
        const KelverGrid before = grid;
        surface.clearWrites();
        redoInto(history, grid, selection);
        ASSERT_NO_FATAL_FAILURE(expectRestored(k, before));
    }
}

} // namespace
