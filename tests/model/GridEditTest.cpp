// Edits of the grid model: clears, removals, survey numbers.
#include "GridFixture.h"

namespace {

using Cells = std::vector<std::pair<int, int>>;

// --- Removal at a position ---------------------------------------------------------------------

TEST_F(GridTest, RemovingOnePotentialElectrodeByPosition)
{
    make(8, 8);
    // addKelver takes the position of P2. P1 lands one row above on (3, 2) and P3 one column to
    // the right on (4, 3), so the receiver covers three cells, which the later removals address
    // one by one.
    grid.addKelver(3, 3, {});
    grid.removePotentialElectrodeAt(3, 3, 1); // P2
    EXPECT_EQ(at(3, 3), emptyCell);
    const Kelver k = grid.getKelver(0);
    // getElectrode counts from 0, while the removal above takes the type number from the cell.
    // Index 1 is therefore P2, the one electrode expected to be gone.
    EXPECT_TRUE(k.getElectrode(0).isPlaced());
    EXPECT_FALSE(k.getElectrode(1).isPlaced());
    EXPECT_TRUE(k.getElectrode(2).isPlaced());
    // The receiver is now the one being built: the next single electrode is its P2.
    EXPECT_EQ(grid.getCurrentKelverId(), 1);
    EXPECT_EQ(grid.getNextPotentialType(), ElectrodeType::P2);
    ASSERT_TRUE(grid.placePotentialElectrode(6, 6, {}));
    EXPECT_EQ(at(6, 6), Entries{entryP(1, 2)});

    // P2 now stands on (6, 6), so these three positions are P1, P3 and the placed P2. With the
    // last one gone the record at index 0 remains but is unplaced, the count falls to 0 and id 1
    // is offered again.
    grid.removePotentialElectrodeAt(3, 2, 1);
    grid.removePotentialElectrodeAt(4, 3, 1);
    grid.removePotentialElectrodeAt(6, 6, 1);
    EXPECT_TRUE(grid.getKelver(0).isUnplaced());
    EXPECT_EQ(grid.getKelverCount(), 0);
    EXPECT_EQ(grid.getNextKelverId(), 1);
}

TEST_F(GridTest, RemovalByPositionFindsElectrodesAtFractionalPositions)
{
    make(8, 8);
    // The two calls order their arguments differently: the potential one takes holder id and type
    // number before the position, the current one takes them after it. The stored positions (3.2,
    // 5.0) and (5.4, 2.1) round to the cells (3, 5) and (5, 2).
    grid.placePotentialElectrodeFor(4, 1, 3.2, 5.0, {});
    grid.placeCurrentElectrodeFor(5.4, 2.1, ElectrodeType::CA, 2, {}, false);
    // The grid view passes the cell, not the stored position.
    grid.removePotentialElectrodeAt(3, 5, 4);
    grid.removeCurrentElectrodeAt(5, 2, 2);
    EXPECT_EQ(at(3, 5), emptyCell);
    EXPECT_EQ(at(5, 2), emptyCell);
    // getKelver and getDipole take an index, not an id. Holders 4 and 2 are the first of their
    // kind here, so both are at index 0.
    EXPECT_TRUE(grid.getKelver(0).isUnplaced());
    EXPECT_TRUE(grid.getDipole(0).isUnplaced());

    // No electrode of that holder there: nothing of anyone's changes.
    grid.addKelver(2, 2, {});
    // The new holders take over the ids just freed: the receiver becomes 4 and the dipole 2, as
    // the entries expected below show.
    grid.addDipole(6, 6, 7, 6, {}, false);
    const auto kelvers = kelverState();
    // Four mismatches: receiver 4 asked for on the dipole's CA, unknown receiver 99 on an occupied
    // cell, dipole 2 asked for on the receiver's P2, and unknown dipole 5 on the CA of dipole 2.
    // Position, id and kind of holder must all match before an entry goes.
    grid.removePotentialElectrodeAt(6, 6, 4);
    grid.removePotentialElectrodeAt(2, 1, 99);
    grid.removeCurrentElectrodeAt(2, 2, 2);
    grid.removeCurrentElectrodeAt(6, 6, 5);
    EXPECT_EQ(at(6, 6), Entries{entryCA(2)});
    EXPECT_EQ(at(2, 1), Entries{entryP(4, 1)});
    EXPECT_EQ(at(2, 2), Entries{entryP(4, 2)});
    EXPECT_EQ(kelverState(), kelvers);
}

TEST_F(GridTest, RemovingOneCurrentElectrodeByPosition)
{
    make(8, 8);
    // Both CBs go to (4, 4), since current electrodes may share a node. The removal must pick the
    // entry by dipole id: taking the first or last entry of the cell without looking at the id
    // could hit the wrong dipole.
    grid.addDipole(2, 2, 4, 4, {}, false);
    grid.addDipole(6, 6, 4, 4, {}, false);
    grid.removeCurrentElectrodeAt(4, 4, 1);
    EXPECT_EQ(at(4, 4), Entries{entryCB(2)});
    // Dipole 1 still has its CA, so it becomes the dipole being built and CB is the type it lacks.
    // Removing the CA as well empties the record and frees id 1, although dipole 2 still exists.
    EXPECT_EQ(grid.getCurrentDipoleId(), 1);
    EXPECT_EQ(grid.getNextCurrentType(), ElectrodeType::CB);
    grid.removeCurrentElectrodeAt(2, 2, 1);
    EXPECT_TRUE(grid.getDipole(0).isUnplaced());
    EXPECT_EQ(grid.getNextDipoleId(), 1);
}

// --- Removal through the selection ------------------------------------------------------------

TEST_F(GridTest, RemovalsWithoutASelectionChangeNothing)
{
    make(8, 8);
    grid.addKelver(2, 2, {});
    grid.addDipole(5, 5, 6, 5, {}, false);
    // Adding the holders wrote to the surface. Clearing the record here means that an entry found
    // afterwards can come from the three removals alone.
    surface.clearWrites();
    grid.removeSelectedKelver(selection);
    grid.removeAllSelectedDipoles(selection);
    grid.removeSelectedDipole(selection, 1);
    EXPECT_TRUE(surface.writes.empty());
    EXPECT_EQ(grid.getKelverCount(), 1);
    EXPECT_EQ(grid.getDipoleCount(), 1);
}

TEST_F(GridTest, RemovingTheSelectedReceiver)
{
    make(8, 8);
    grid.addKelver(2, 2, {});
    grid.addKelver(5, 5, {});
    // (5, 4) is the P1 of receiver 2, whose P2 is on (5, 5). Picking any of its cells is enough to
    // select the whole receiver, so the removal also clears (5, 5).
    grid.selectCell(selection, 5, 4);
    grid.removeSelectedKelver(selection);
    EXPECT_EQ(selection.kelverIndex, noSelection);
    EXPECT_TRUE(grid.getKelver(1).isUnplaced());
    EXPECT_EQ(at(5, 5), emptyCell);
    EXPECT_EQ(grid.getNextKelverId(), 2);
}

TEST_F(GridTest, RemovingOneOfTwoSelectedDipoles)
{
    make(8, 8);
    grid.addDipole(3, 3, 5, 5, {}, false);
    grid.addDipole(3, 3, 6, 6, {}, false);
    grid.selectCell(selection, 3, 3);
    // The selection holds record indices, while removeSelectedDipole takes an id. Dipoles 1 and 2
    // are at indices 0 and 1.
    ASSERT_EQ(selection.dipoleIndices, (std::vector<std::int32_t>{0, 1}));

    // An id that is not selected leaves the selection and the cells alone.
    grid.removeSelectedDipole(selection, 7);
    EXPECT_EQ(selection.dipoleIndices.size(), 2u);
    EXPECT_EQ(at(3, 3), (Entries{entryCA(1), entryCA(2)}));

    // Id 1 is index 0. The index left in the selection stays 1 because an emptied record keeps its
    // place; if records moved up, the selection would point at the wrong dipole.
    grid.removeSelectedDipole(selection, 1);
    EXPECT_EQ(selection.dipoleIndices, std::vector<std::int32_t>{1});
    EXPECT_EQ(at(3, 3), Entries{entryCA(2)});
    EXPECT_EQ(at(5, 5), emptyCell);
    // The shared cell (3, 3) still counts as selected through the CA of dipole 2, and (6, 6)
    // through its CB. (5, 5) belonged to dipole 1 alone and drops out.
    EXPECT_TRUE(grid.isSelectedCell(selection, 3, 3));
    EXPECT_TRUE(grid.isSelectedCell(selection, 6, 6));
    EXPECT_FALSE(grid.isSelectedCell(selection, 5, 5));

    grid.removeAllSelectedDipoles(selection);
    EXPECT_TRUE(selection.dipoleIndices.empty());
    EXPECT_EQ(at(3, 3), emptyCell);
    EXPECT_EQ(grid.getDipoleCount(), 0);
}

// --- Moving -------------------------------------------------------------------------------------

TEST_F(GridTest, MovingAnElectrode)
{
    make(10, 10);
    grid.addKelver(2, 2, {});
    grid.addKelver(5, 2, {});
    grid.addKelver(2, 6, {3}); // receiver 3
    // Receiver 3 is at index 2 behind the emptied record at index 0. A move that took the
    // electrode off and placed it again like a new one could land in that free record, which the
    // checks on index 0 and on the survey numbers would show.
    grid.removeKelver(1);      // an emptied record precedes receiver 3

    ASSERT_TRUE(grid.moveElectrode(2, 6, 8, 8, 3, ElectrodeType::P2));
    EXPECT_EQ(at(2, 6), emptyCell);
    EXPECT_EQ(at(8, 8), Entries{entryP(3, 2)});
    EXPECT_EQ(grid.getKelver(2).getElectrode(1).getX(), 8.0);
    EXPECT_TRUE(grid.getKelver(0).isUnplaced());
    EXPECT_EQ(grid.getKelver(2).getSurveyNumbers(), std::set<int>{3});

    // Onto an occupied cell: refused, and the electrode stands on its old cell again.
    EXPECT_FALSE(grid.moveElectrode(8, 8, 5, 1, 3, ElectrodeType::P2));
    EXPECT_EQ(at(8, 8), Entries{entryP(3, 2)});
    EXPECT_EQ(at(5, 1), Entries{entryP(2, 1)});
    // Beyond the grid: refused and back.
    EXPECT_FALSE(grid.moveElectrode(8, 8, 14, 3, 3, ElectrodeType::P2));
    EXPECT_EQ(at(8, 8), Entries{entryP(3, 2)});
    EXPECT_EQ(grid.getKelver(2).getElectrode(1).getX(), 8.0);

    // The old position must be the electrode's own; unknown ids and types move nothing.
    EXPECT_FALSE(grid.moveElectrode(2, 5, 9, 9, 3, ElectrodeType::P2));
    EXPECT_FALSE(grid.moveElectrode(2, 5, 9, 9, 8, ElectrodeType::P1));
    EXPECT_FALSE(grid.moveElectrode(2, 5, 9, 9, 3, static_cast<ElectrodeType>(6)));
    EXPECT_EQ(at(2, 5), Entries{entryP(3, 1)});
    EXPECT_EQ(at(9, 9), emptyCell);
}

TEST_F(GridTest, MovingACurrentElectrode)
{
    make(10, 10);
    grid.addDipole(2, 2, 3, 2, {5}, false);
    // The CB of dipole 2 is remote: it has electrodeInfinity for both coordinates and takes up no
    // cell, so only the CA shows on (4, 4).
    grid.addDipole(4, 4, electrodeInfinity, electrodeInfinity, {}, true);
    ASSERT_TRUE(grid.moveElectrode(3, 2, 7, 7, 1, ElectrodeType::CB));
    EXPECT_EQ(at(3, 2), emptyCell);
    EXPECT_EQ(at(7, 7), Entries{entryCB(1)});
    // Onto another dipole's electrode: current electrodes share nodes.
    ASSERT_TRUE(grid.moveElectrode(2, 2, 4, 4, 1, ElectrodeType::CA));
    // The moved electrode goes behind the entry already there, so the order is dipole 2, then
    // dipole 1.
    EXPECT_EQ(at(4, 4), (Entries{entryCA(2), entryCA(1)}));
    // A remote CB comes onto the grid.
    ASSERT_TRUE(grid.moveElectrode(electrodeInfinity, electrodeInfinity, 9, 9, 2, ElectrodeType::CB));
    EXPECT_EQ(at(9, 9), Entries{entryCB(2)});
    EXPECT_EQ(grid.getDipole(0).getSurveyNumbers(), std::set<int>{5});
}

// --- Resizing -------------------------------------------------------------------------------------

TEST_F(GridTest, GrowingKeepsEverything)
{
    make(5, 5);
    grid.addKelver(2, 2, {});
    grid.addDipole(4, 4, 5, 5, {}, false);
    grid.addDipole(4, 4, 2, 5, {}, false);
    // The frame lists origin, azimuth, spacing X and Y, then nodes X and Y. With the header column
    // and row, 8 by 7 nodes become 9 by 8, or 72 cells.
    grid.resizeGrid({origin, 15, 20, 30, 8, 7});
    EXPECT_EQ(grid.getSizeX(), 9);
    EXPECT_EQ(grid.getSizeY(), 8);
    EXPECT_EQ(grid.getCells().size(), 72u);
    EXPECT_EQ(at(2, 1), Entries{entryP(1, 1)});
    EXPECT_EQ(at(3, 2), Entries{entryP(1, 3)});
    // Cells change their place in the table when the column count changes, so the entries after
    // the first have to move along with it.
    EXPECT_EQ(at(4, 4), (Entries{entryCA(1), entryCA(2)}));
    EXPECT_EQ(at(5, 5), Entries{entryCB(1)});
    EXPECT_EQ(at(8, 7), emptyCell);
    EXPECT_EQ(surface.colCount(), 9);
    EXPECT_EQ(surface.rowCount(), 8);
    // Node 1 lies at 0, so column 8 reads (8 - 1) * 20 = 140 and row 7 reads (7 - 1) * 30 = 180,
    // both at the new spacings.
    EXPECT_EQ(surface.cellText(8, 0), "140");
    EXPECT_EQ(surface.cellText(0, 7), "180");
    EXPECT_EQ(grid.getAzimuth(), 15.0);
    EXPECT_EQ(grid.getSpacingX(), 20.0);
    EXPECT_EQ(grid.getKelverCount(), 1);
    EXPECT_EQ(grid.getDipoleCount(), 2);
}

TEST_F(GridTest, ShrinkingRemovesWholeHoldersThatNoLongerFit)
{
    make(6, 6); // sizeX = sizeY = 7
    grid.addKelver(5, 2, {});   // receiver 1: P3 alone in the last column (6, 2)
    grid.addKelver(2, 3, {});   // receiver 2 stays
    grid.addDipole(2, 5, 3, 5, {}, false); // dipole 1 stays
    // Five nodes along x remove column 6 while the rows stay: 6 * 7 = 42 cells with the headers.
    // P1 on (5, 1) and P2 on (5, 2) would still fit, but they go with P3, because a receiver is
    // removed as a whole.
    grid.resizeGrid({origin, 0, 10, 10, 5, 6});
    EXPECT_TRUE(grid.getKelver(0).isUnplaced());
    EXPECT_EQ(at(5, 1), emptyCell);
    EXPECT_EQ(at(5, 2), emptyCell);
    EXPECT_EQ(at(2, 2), Entries{entryP(2, 1)});
    EXPECT_EQ(at(2, 5), Entries{entryCA(1)});
    EXPECT_EQ(grid.getNextKelverId(), 1);
    EXPECT_EQ(grid.getKelverCount(), 1);
    EXPECT_EQ(grid.getCells().size(), 42u);
}

TEST_F(GridTest, ShrinkingRemovesEveryHolderOfAVanishingCell)
{
    make(6, 6);
    grid.addDipole(2, 2, 6, 6, {}, false);         // dipole 1, CB on (6, 6)
    grid.addDipole(3, 3, 6, 6, {}, false);         // dipole 2, CB on (6, 6) too
    grid.addKelver(5, 5, {});                       // receiver 1, P3 on (6, 5)
    grid.addDipole(4, 4, 6, 5, {}, false);         // dipole 3, CB after receiver 1's P3
    // The CB of dipole 9 is at (20, 20), outside the grid before and after the resize. It takes up
    // no cell, so it must not cause the dipole to be removed as one that no longer fits.
    grid.placeCurrentElectrodeFor(20, 20, ElectrodeType::CB, 9, {}, true);
    grid.placeCurrentElectrodeFor(2, 4, ElectrodeType::CA, 9, {}, false); // a pole far away stays
    // Column 6 and row 6 vanish. (6, 6) held two CBs and (6, 5) a P3 followed by a CB, so looking
    // at just the first or the last entry of a lost cell would leave holders behind.
    grid.resizeGrid({origin, 0, 10, 10, 5, 5});
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(grid.getDipole(i).isUnplaced()) << i;
    EXPECT_TRUE(grid.getKelver(0).isUnplaced());
    EXPECT_FALSE(grid.getDipole(3).isUnplaced());
    EXPECT_EQ(at(2, 4), Entries{entryCA(9)});
    // Runs over all 6 by 6 cells, headers included: besides the CA of dipole 9, nothing of the
    // removed holders may be left, even on cells that still exist.
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 6; ++col) {
            if (col != 2 || row != 4) {
                EXPECT_EQ(at(col, row), emptyCell) << col << "," << row;
            }
        }
    }
    EXPECT_EQ(grid.getDipoleCount(), 1);
}

TEST_F(GridTest, RebuildChangesNothingButDerivedState)
{
    make(8, 8);
    grid.addKelver(2, 2, {1});
    // A single P1 leaves receiver 2 unfinished, and removing receiver 1 leaves a free record. The
    // state numbers are then not those of a tidy model, so a rebuild that worked them out wrongly
    // would show.
    grid.placePotentialElectrode(6, 6, {});
    grid.addDipole(4, 4, electrodeInfinity, electrodeInfinity, {}, true);
    grid.removeKelver(1);
    const KelverGrid before = grid;
    const auto kelvers = kelverState();
    const auto dipoles = dipoleState();
    // With the texts gone, the headers checked at the end must have been written again by
    // rebuildGrid: column 8 reads (8 - 1) * 10 = 70.
    surface.texts.clear();
    grid.rebuildGrid();
    EXPECT_EQ(grid.getCells(), before.getCells());
    EXPECT_EQ(kelverState(), kelvers);
    EXPECT_EQ(dipoleState(), dipoles);
    EXPECT_EQ(surface.cellText(0, 0), "y\\x");
    EXPECT_EQ(surface.cellText(8, 0), "70");
}

} // namespace
