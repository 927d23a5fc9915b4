#include "GridFixture.h"

#include "model/History.h"

namespace {

// Each recorded state is told apart by its azimuth.
class HistoryTest : public GridTest {
protected:
    void SetUp() override { make(8, 8); }
    void recordState(double azimuth)
    {
        grid.setAzimuth(azimuth);
        history.record(grid);
    }
    History history;
};

TEST_F(HistoryTest, EmptyQueuesChangeNothing)
{
    grid.setAzimuth(5);
    history.undo(grid);
    history.redo(grid);
    EXPECT_EQ(grid.getAzimuth(), 5.0);
    EXPECT_TRUE(history.isEmpty());
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
}

TEST_F(HistoryTest, OneSnapshotMovesBetweenTheQueues)
{
    recordState(1);
    grid.setAzimuth(2);
    history.undo(grid);
    EXPECT_EQ(grid.getAzimuth(), 2.0); // the model is left alone
    EXPECT_FALSE(history.canUndo());
    EXPECT_TRUE(history.canRedo());
    EXPECT_FALSE(history.isEmpty());
    history.redo(grid);
    EXPECT_EQ(grid.getAzimuth(), 1.0);
    EXPECT_TRUE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
}

TEST_F(HistoryTest, TheFirstEditCanAlwaysBeUndone)
{
    // Right after opening: nothing recorded yet.
    grid.setAzimuth(1);
    history.recordBeforeEdit(grid);
    recordState(2);
    history.undo(grid);
    EXPECT_EQ(grid.getAzimuth(), 1.0);

    // Every step undone: the next edit again starts from the state it changes.
    history.undo(grid);
    ASSERT_FALSE(history.canUndo());
    history.recordBeforeEdit(grid);
    recordState(3);
    EXPECT_FALSE(history.canRedo());
    history.undo(grid);
    EXPECT_EQ(grid.getAzimuth(), 1.0);

    // With something to undo, the state before the edit is already the last recording.
    history.redo(grid);
    history.recordBeforeEdit(grid);
    EXPECT_EQ(history.undoCount(), 2u);
}

TEST_F(HistoryTest, KeepsFifteenStatesInBothQueuesTogether)
{
    for (int i = 1; i <= 16; ++i)
        recordState(i);
    EXPECT_EQ(history.undoCount(), History::capacity);
    // Undo walks back to state 2; state 1 is gone.
    for (int i = 15; i >= 2; --i) {
        history.undo(grid);
        EXPECT_EQ(grid.getAzimuth(), double(i)) << i;
    }
    history.undo(grid);
    EXPECT_EQ(grid.getAzimuth(), 2.0);
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(history.redoCount(), History::capacity);

    // Redo brings them back in order.
    for (int i = 2; i <= 16; ++i) {
        history.redo(grid);
        EXPECT_EQ(grid.getAzimuth(), double(i)) << i;
    }
    EXPECT_FALSE(history.canRedo());

    // Part undone, then a new recording: the redo queue is dropped.
    for (int i = 0; i < 5; ++i)
        history.undo(grid);
    EXPECT_EQ(history.undoCount() + history.redoCount(), History::capacity);
    recordState(99);
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.undoCount(), 11u);
    history.redo(grid);
    EXPECT_EQ(grid.getAzimuth(), 99.0);
}

TEST_F(HistoryTest, UndoRestoresTheSnapshotsSelectionAndPlacementState)
{
    history.record(grid);
    grid.addKelver(2, 2, {});
    grid.selectCell(2, 2);
    history.record(grid);
    grid.addKelver(5, 5, {});
    grid.selectCell(5, 5);
    grid.placePotentialElectrode(7, 7, {});
    history.record(grid);

    history.undo(grid);
    EXPECT_EQ(grid.getSelectedKelverIndex(), 0);
    EXPECT_EQ(grid.getNextKelverId(), 2);
    EXPECT_EQ(grid.getNextPotentialType(), ElectrodeType::P1);
    EXPECT_EQ(at(5, 5), emptyCell);
    history.undo(grid);
    EXPECT_EQ(grid.getSelectedKelverIndex(), noSelection);
    EXPECT_EQ(grid.getKelverCount(), 0);
    EXPECT_EQ(at(2, 2), emptyCell);
    history.redo(grid);
    history.redo(grid);
    EXPECT_EQ(grid.getSelectedKelverIndex(), 1);
    EXPECT_EQ(grid.getNextPotentialType(), ElectrodeType::P2);
    EXPECT_EQ(at(7, 7), Entries{entryP(3, 1)});
}

TEST_F(HistoryTest, TheLiveModelKeepsPaintingIntoItsOwnGrid)
{
    HeadlessSurface elsewhere;
    KelverGrid other(elsewhere);
    other.createGrid(4, 4, 1, 1, origin, 7);
    history.record(other);
    history.record(other);
    history.undo(grid);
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
    history.undo(grid);
    history.clear();
    EXPECT_TRUE(history.isEmpty());
    EXPECT_EQ(History::instance(), History::instance());
}

} // namespace
