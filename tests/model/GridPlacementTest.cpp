// Placement of receivers and dipoles on the grid model.
#include "GridFixture.h"

#include <limits>
#include <optional>

namespace {

// --- Whole receivers ------------------------------------------------------------------------------

TEST_F(GridTest, WholeReceiverRulesOnAFiveByFiveModel)
{
    grid.createGrid({origin, 0, 10, 10, 4, 4});
    struct Case {
        double x, y;
        bool placed;
    } cases[] = {
        {1, 2, true},  // P1 (1, 1), P2 (1, 2), P3 (2, 2)
        {3, 2, true},  // x up to sizeX - 2
        {4, 2, false}, // x = sizeX - 1: P3 would leave the grid
        {0, 3, false}, {1, 1, false}, // P1 in the header row
        {1, 4, false}, // y = sizeY - 1
        {2, 3, false}, // P1 on (2, 2), taken
        {1, 3, false}, // P1 on (1, 2), taken
    };
    for (const auto& c : cases) {
        const auto before = kelverState();
        EXPECT_EQ(grid.addKelver(c.x, c.y, {}), c.placed) << c.x << "," << c.y;
        if (!c.placed) {
            EXPECT_EQ(kelverState(), before) << c.x << "," << c.y;
        }
    }
    EXPECT_EQ(at(1, 1), Entries{entryP(1, 1)});
    EXPECT_EQ(at(1, 2), Entries{entryP(1, 2)});
    EXPECT_EQ(at(2, 2), Entries{entryP(1, 3)});
    EXPECT_EQ(at(3, 1), Entries{entryP(2, 1)});
    EXPECT_EQ(at(4, 2), Entries{entryP(2, 3)});
    EXPECT_EQ(grid.getNextKelverId(), 3);
}

TEST_F(GridTest, OneWholeReceiverSetsTheNextPlacement)
{
    make(6, 6);
    ASSERT_TRUE(grid.addKelver(2, 3, {}));
    // potential type, current id, next id, current index, free index, count, highest id
    EXPECT_EQ(kelverState(), (std::vector<std::int32_t>{1, 2, 2, 1, 1, 1, 1}));
}

TEST_F(GridTest, RemovedReceiverRecordIsReusedWithItsId)
{
    make(8, 8);
    grid.addKelver(2, 2, {1});
    grid.addKelver(4, 2, {2});
    grid.addKelver(6, 2, {3});
    grid.removeKelver(2);
    EXPECT_EQ(grid.getKelvers().size(), 3u);
    EXPECT_TRUE(grid.getKelver(1).isUnplaced());
    EXPECT_EQ(grid.getKelver(1).getSurveyNumbers(), std::set<int>{2});
    EXPECT_EQ(at(4, 1), emptyCell);
    EXPECT_EQ(kelverState(), (std::vector<std::int32_t>{1, 2, 2, 1, 1, 2, 3}));

    ASSERT_TRUE(grid.addKelver(3, 5, {5}));
    EXPECT_EQ(grid.getKelver(1).getId(), 2);
    EXPECT_EQ(grid.getKelver(1).getSurveyNumbers(), std::set<int>{5});
    EXPECT_EQ(at(3, 4), Entries{entryP(2, 1)});
    EXPECT_EQ(grid.getNextKelverId(), 4);
}

TEST_F(GridTest, UserChosenReceiverIds)
{
    make(10, 10);
    EXPECT_TRUE(grid.setNextKelverId(7));
    ASSERT_TRUE(grid.addKelver(2, 2, {}));
    EXPECT_EQ(grid.getKelver(0).getId(), 7);
    EXPECT_EQ(grid.getHighestKelverId(), 7);
    EXPECT_EQ(grid.getNextKelverId(), 8);

    // Ids below 1 are refused.
    EXPECT_FALSE(grid.setNextKelverId(0));
    EXPECT_FALSE(grid.setNextKelverId(-4));
    EXPECT_FALSE(grid.setNextDipoleId(0));
    EXPECT_EQ(grid.getNextKelverId(), 8);
    EXPECT_EQ(grid.getNextDipoleId(), 1);

    // An id already on the grid moves that receiver.
    grid.setNextKelverId(7);
    ASSERT_TRUE(grid.addKelver(5, 5, {4}));
    EXPECT_EQ(grid.getKelvers().size(), 1u);
    EXPECT_EQ(at(2, 1), emptyCell);
    EXPECT_EQ(at(5, 4), Entries{entryP(7, 1)});
    EXPECT_EQ(grid.getKelver(0).getSurveyNumbers(), std::set<int>{4});
}

TEST_F(GridTest, ReusedRecordWithANewIdForgetsItsOldOne)
{
    make(10, 10);
    grid.addKelver(2, 2, {});
    grid.addKelver(5, 2, {});
    grid.removeKelver(1);
    grid.setNextKelverId(9);
    ASSERT_TRUE(grid.addKelver(2, 5, {}));
    EXPECT_EQ(grid.getKelver(0).getId(), 9);
    EXPECT_EQ(grid.getKelverIndex(1), -1);
    EXPECT_EQ(grid.getKelverIndex(9), 0);

    // The old id names nothing: it neither removes nor moves receiver 9.
    grid.removeKelver(1);
    EXPECT_EQ(at(2, 4), Entries{entryP(9, 1)});
    grid.setNextKelverId(1);
    ASSERT_TRUE(grid.addKelver(8, 8, {}));
    EXPECT_EQ(grid.getKelvers().size(), 3u);
    EXPECT_EQ(at(2, 4), Entries{entryP(9, 1)});
    EXPECT_EQ(at(8, 7), Entries{entryP(1, 1)});
}

TEST_F(GridTest, IdsPastTheTopAreNeverGiven)
{
    make(10, 10);
    grid.setNextKelverId(std::numeric_limits<std::int32_t>::max());
    ASSERT_TRUE(grid.addKelver(2, 2, {}));
    EXPECT_LT(grid.getNextKelverId(), 1);
    EXPECT_FALSE(grid.addKelver(5, 5, {}));
    EXPECT_FALSE(grid.placePotentialElectrode(5, 5, {}));
    EXPECT_EQ(grid.getKelvers().size(), 1u);
    EXPECT_EQ(at(5, 5), emptyCell);
}

// --- One potential electrode at a time ----------------------------------------------------------

TEST_F(GridTest, PotentialElectrodesOneAtATime)
{
    make(6, 6);
    ASSERT_TRUE(grid.placePotentialElectrode(2, 2, {4}));
    EXPECT_EQ(kelverState(), (std::vector<std::int32_t>{2, 1, 2, 0, 1, 1, 1}));
    EXPECT_EQ(at(2, 2), Entries{entryP(1, 1)});
    ASSERT_TRUE(grid.placePotentialElectrode(3, 3, {}));
    ASSERT_TRUE(grid.placePotentialElectrode(4, 4, {}));
    EXPECT_EQ(at(4, 4), Entries{entryP(1, 3)});
    EXPECT_EQ(grid.getKelver(0).getSurveyNumbers(), std::set<int>{4});
    // The fourth starts receiver 2.
    ASSERT_TRUE(grid.placePotentialElectrode(5, 5, {6}));
    EXPECT_EQ(at(5, 5), Entries{entryP(2, 1)});
    EXPECT_EQ(grid.getKelver(1).getSurveyNumbers(), std::set<int>{6});

    // Refusals: taken cell, header column or row.
    const auto before = kelverState();
    EXPECT_FALSE(grid.placePotentialElectrode(5, 5, {}));
    EXPECT_FALSE(grid.placePotentialElectrode(0.4, 3, {}));
    EXPECT_FALSE(grid.placePotentialElectrode(3, -1, {}));
    EXPECT_EQ(kelverState(), before);

    // Beyond the last column the position is stored without a cell.
    EXPECT_FALSE(grid.placePotentialElectrode(7, 3, {}));
    EXPECT_TRUE(grid.getKelver(1).getElectrode(1).isPlaced());
    EXPECT_EQ(grid.getKelver(1).getElectrode(1).getX(), 7.0);
    EXPECT_EQ(grid.getNextPotentialType(), ElectrodeType::P3);
}

TEST_F(GridTest, EmptiedRecordIsCompletedBeforeALaterPartialOne)
{
    make(10, 10);
    grid.addKelver(2, 2, {});
    grid.addKelver(5, 2, {});
    grid.placePotentialElectrode(8, 8, {}); // receiver 3, P1 only
    grid.removeKelver(2);
    EXPECT_EQ(grid.getCurrentKelverId(), 2);
    EXPECT_EQ(grid.getNextPotentialType(), ElectrodeType::P1);
    EXPECT_EQ(grid.getNextKelverId(), 2);
    ASSERT_TRUE(grid.placePotentialElectrode(4, 6, {}));
    EXPECT_EQ(at(4, 6), Entries{entryP(2, 1)});
}

// A file's list placed in one batch ends in the same survey and next placement as placed one by
// one: refusals, partial holders and ids out of order included.
TEST_F(GridTest, PlacementsInABatchEndAsOneByOne)
{
    struct Placement {
        bool current;
        std::int32_t id;
        ElectrodeType type;
        double x, y;
        bool pole = false;
    };
    const std::vector<Placement> list = {
        {false, 3, ElectrodeType::P1, 2, 2}, {false, 3, ElectrodeType::P2, 2, 3}, {false, 1, ElectrodeType::P3, 5, 5},
        {false, 3, ElectrodeType::P2, 6, 6}, // already placed: refused
        {false, 2, ElectrodeType::P1, 2, 2}, // cell taken: refused
        {true, 4, ElectrodeType::CA, 4, 2},  {true, 4, ElectrodeType::CB, 6, 2}, {true, 2, ElectrodeType::CB, 7, 7},
        {true, 2, ElectrodeType::CA, 0, 3},  // header column: refused
        // The dipole placed before the list: its CB is taken, its CA not.
        {true, 1, ElectrodeType::CB, 8, 8},  {true, 1, ElectrodeType::CA, 8, 8},
        {true, 6, ElectrodeType::CB, 99999999, 99999999, true}, {true, 6, ElectrodeType::CA, 3, 8},
    };
    // What a run leaves: each result, the next-placement state of both kinds, every cell.
    struct Outcome {
        std::vector<bool> placed;
        std::vector<std::int32_t> state;
        std::vector<Entries> cells;
        bool operator==(const Outcome&) const = default;
    };
    auto run = [&](bool inBatch) {
        HeadlessSurface surface;
        KelverGrid g{surface};
        g.createGrid({origin, 0, 10, 10, 8, 8});
        g.placeCurrentElectrodeFor(1, 8, ElectrodeType::CB, 1, {1}, false); // dipole 1, its CB only
        Outcome out;
        {
            std::optional<KelverGrid::PlacementBatch> batch;
            if (inBatch)
                batch.emplace(g);
            for (const Placement& p : list)
                out.placed.push_back(p.current ? g.placeCurrentElectrodeFor(p.x, p.y, p.type, p.id, {1}, p.pole)
                                               : g.placePotentialElectrodeFor(p.id, p.type, p.x, p.y, {1}));
        }
        out.state = {static_cast<std::int32_t>(g.getNextPotentialType()), g.getCurrentKelverId(), g.getNextKelverId(),
                     g.getCurrentKelverIndex(), g.getFreeKelverIndex(), g.getKelverCount(), g.getHighestKelverId(),
                     static_cast<std::int32_t>(g.getNextCurrentType()), g.getCurrentDipoleId(), g.getNextDipoleId(),
                     g.getCurrentDipoleIndex(), g.getFreeDipoleIndex(), g.getDipoleCount(), g.getHighestDipoleId()};
        for (int row = 0; row < 9; ++row)
            for (int col = 0; col < 9; ++col)
                out.cells.push_back(g.getCellEntries(col, row));
        return out;
    };
    const Outcome single = run(false);
    EXPECT_EQ(single.placed,
              (std::vector<bool>{true, true, true, false, false, true, true, true, false, false, true, true, true}));
    EXPECT_EQ(run(true), single);
}

TEST_F(GridTest, PotentialElectrodeForAGivenReceiver)
{
    make(8, 8);
    const auto before = kelverState();
    EXPECT_FALSE(grid.placePotentialElectrodeFor(5, 4, 2, 2, {}));
    EXPECT_FALSE(grid.placePotentialElectrodeFor(5, 0, 2, 2, {}));
    EXPECT_FALSE(grid.placePotentialElectrodeFor(0, 1, 2, 2, {})); // id 0 is never given
    EXPECT_EQ(kelverState(), before);
    EXPECT_TRUE(grid.getKelvers().empty());

    ASSERT_TRUE(grid.placePotentialElectrodeFor(5, 2, 3, 3, {8}));
    EXPECT_EQ(at(3, 3), Entries{entryP(5, 2)});
    EXPECT_EQ(grid.getKelverIndex(5), 0);
    EXPECT_EQ(grid.getHighestKelverId(), 5);
    EXPECT_EQ(grid.getCurrentKelverId(), 5);
    EXPECT_EQ(grid.getNextPotentialType(), ElectrodeType::P1);

    // An electrode that already stands is not placed a second time elsewhere.
    EXPECT_FALSE(grid.placePotentialElectrodeFor(5, ElectrodeType::P2, 6, 6, {}));
    EXPECT_EQ(at(6, 6), emptyCell);
    EXPECT_EQ(grid.getKelver(0).getElectrode(1).getX(), 3.0);

    // A refused placement leaves the next single placement where it was.
    EXPECT_FALSE(grid.placePotentialElectrodeFor(5, ElectrodeType::P3, 3, 3, {}));
    EXPECT_EQ(grid.getNextPotentialType(), ElectrodeType::P1);
    ASSERT_TRUE(grid.placePotentialElectrode(4, 4, {}));
    EXPECT_EQ(at(4, 4), Entries{entryP(5, 1)});
}

// --- Current electrodes and dipoles -------------------------------------------------------------

TEST_F(GridTest, CurrentElectrodesOneAtATime)
{
    make(6, 6);
    ASSERT_TRUE(grid.placeCurrentElectrode(2, 2, {3}));
    EXPECT_EQ(dipoleState(), (std::vector<std::int32_t>{5, 1, 2, 0, 1, 1, 1}));
    // CB on CA's own position: refused, no state update.
    EXPECT_FALSE(grid.placeCurrentElectrode(2, 2, {}));
    EXPECT_EQ(grid.getNextCurrentType(), ElectrodeType::CB);
    // CB on a header cell: stored, no entry, false.
    EXPECT_FALSE(grid.placeCurrentElectrode(3, 0, {}));
    EXPECT_TRUE(grid.getDipole(0).getElectrode(1).isPlaced());
    EXPECT_EQ(at(3, 0), emptyCell);
    EXPECT_EQ(surface.cellText(3, 0), "20");

    // Dipole 2: CA refused on the header column, then CB beyond the grid is remote.
    EXPECT_FALSE(grid.placeCurrentElectrode(0.3, 4, {}));
    EXPECT_EQ(grid.getDipoles().size(), 2u); // the new record stays, to be filled next
    ASSERT_TRUE(grid.placeCurrentElectrode(4, 4, {}));
    ASSERT_TRUE(grid.placeCurrentElectrode(15, 4, {}));
    EXPECT_EQ(at(4, 4), Entries{entryCA(2)});
    CellEntry entry;
    EXPECT_FALSE(grid.getCellContent(15, 4, entry));
    EXPECT_EQ(entry, entryCB(2));

    // Current electrodes of several dipoles share a node.
    ASSERT_TRUE(grid.placeCurrentElectrode(4, 4, {}));
    EXPECT_EQ(at(4, 4), (Entries{entryCA(2), entryCA(3)}));
}

TEST_F(GridTest, DipolesAndPoles)
{
    make(6, 6);
    EXPECT_FALSE(grid.addDipole(0, 3, 4, 4, {}, false));
    EXPECT_FALSE(grid.addDipole(3, -1, 4, 4, {}, false));
    EXPECT_TRUE(grid.getDipoles().empty());

    ASSERT_TRUE(grid.addDipole(2, 2, 3, 2, {7}, false));
    EXPECT_EQ(at(2, 2), Entries{entryCA(1)});
    EXPECT_EQ(at(3, 2), Entries{entryCB(1)});
    ASSERT_TRUE(grid.addDipole(4, 4, electrodeInfinity, electrodeInfinity, {}, true));
    CellEntry entry;
    EXPECT_FALSE(grid.getCellContent(electrodeInfinity, electrodeInfinity, entry));
    EXPECT_EQ(entry, entryCB(2));
    EXPECT_EQ(dipoleState(), (std::vector<std::int32_t>{4, 3, 3, 2, 2, 2, 2}));

    // A pole with CB inside the grid as asked keeps CB out of the cells.
    ASSERT_TRUE(grid.addDipole(5, 5, 1, 1, {}, true));
    EXPECT_EQ(at(1, 1), emptyCell);

    // The emptied record comes back with its own id and survey numbers.
    grid.removeDipole(1);
    EXPECT_EQ(grid.getNextDipoleId(), 1);
    ASSERT_TRUE(grid.addDipole(1, 5, 2, 5, {9}, false));
    EXPECT_EQ(grid.getDipole(0).getSurveyNumbers(), std::set<int>{7});
    EXPECT_EQ(at(1, 5), Entries{entryCA(1)});
}

TEST_F(GridTest, DipoleIdsFollowTheRecordTheyFill)
{
    make(8, 8);
    grid.addDipole(2, 2, 3, 2, {}, false);
    grid.addDipole(2, 4, 3, 4, {}, false);
    grid.removeDipole(1);
    // The next whole dipole fills record 0; its cells carry the record's own id.
    ASSERT_TRUE(grid.setNextDipoleId(5));
    ASSERT_TRUE(grid.addDipole(6, 6, 7, 6, {}, false));
    EXPECT_EQ(at(6, 6), Entries{entryCA(1)});
    // An id already carried by a dipole would make two records share their cells: refused.
    ASSERT_TRUE(grid.setNextDipoleId(2));
    EXPECT_FALSE(grid.addDipole(5, 5, 5, 6, {}, false));
    EXPECT_EQ(grid.getDipoles().size(), 2u);
    EXPECT_EQ(at(5, 5), emptyCell);
}

TEST_F(GridTest, CurrentElectrodeForAGivenDipole)
{
    make(8, 8);
    EXPECT_FALSE(grid.placeCurrentElectrodeFor(2, 2, ElectrodeType::P1, 3, {}, false));
    EXPECT_FALSE(grid.placeCurrentElectrodeFor(2, 2, ElectrodeType::CA, 0, {}, false));
    EXPECT_TRUE(grid.getDipoles().empty());

    ASSERT_TRUE(grid.placeCurrentElectrodeFor(2, 2, ElectrodeType::CA, 4, {1}, false));
    ASSERT_TRUE(grid.placeCurrentElectrodeFor(electrodeInfinity, electrodeInfinity, ElectrodeType::CB, 4, {}, true));
    EXPECT_EQ(grid.getDipoleIndex(4), 0);
    EXPECT_EQ(grid.getDipoleCount(), 1);
    EXPECT_EQ(grid.getNextDipoleId(), 5);
    // CB of a pole first, for a new id: a record is made for it.
    ASSERT_TRUE(grid.placeCurrentElectrodeFor(-3, 2, ElectrodeType::CB, 6, {2}, true));
    EXPECT_EQ(grid.getDipoleIndex(6), 1);
    EXPECT_EQ(grid.getNextCurrentType(), ElectrodeType::CA);
    EXPECT_EQ(grid.getCurrentDipoleId(), 6);
    // Already placed: refused, nothing moves.
    EXPECT_FALSE(grid.placeCurrentElectrodeFor(5, 5, ElectrodeType::CA, 4, {}, false));
    EXPECT_EQ(at(5, 5), emptyCell);
    EXPECT_EQ(at(2, 2), Entries{entryCA(4)});
}

TEST_F(GridTest, DipoleStateWithAPartialRecord)
{
    make(8, 8);
    grid.addDipole(2, 2, 3, 2, {}, false);
    grid.placeCurrentElectrode(5, 5, {});
    EXPECT_EQ(grid.getCurrentDipoleId(), 2);
    EXPECT_EQ(grid.getNextCurrentType(), ElectrodeType::CB);
    EXPECT_EQ(grid.getNextDipoleId(), 3);
}

// --- Clearing and removal by id -------------------------------------------------------------------

TEST_F(GridTest, ResetsAndClearing)
{
    make(8, 8);
    grid.addKelver(2, 2, {1});
    grid.addDipole(5, 5, 6, 5, {2}, false);
    grid.addDipole(7, 7, 2, 2, {}, false); // CB joins receiver 1's P2 cell
    grid.selectCell(selection, 2, 1);
    grid.selectCell(selection, 5, 5);

    grid.clearAllKelvers(selection);
    EXPECT_EQ(grid.getNextKelverId(), 1);
    EXPECT_TRUE(grid.getKelvers().empty());
    EXPECT_EQ(selection.kelverIndex, noSelection);
    EXPECT_EQ(at(5, 5), Entries{entryCA(1)});
    EXPECT_EQ(at(2, 2), emptyCell); // the dipole's entry went with the receiver's cell
    EXPECT_EQ(selection.dipoleIndices.size(), 1u);

    grid.clearAllDipoles(selection);
    EXPECT_EQ(at(5, 5), emptyCell);
    EXPECT_EQ(at(7, 7), emptyCell);
    EXPECT_TRUE(selection.dipoleIndices.empty());
    EXPECT_EQ(dipoleState(), (std::vector<std::int32_t>{4, 1, 1, 0, 0, 0, 1}));

    // After a reset the highest id is 1, so a recomputation gives 2.
    grid.addKelver(2, 2, {});
    grid.clearGrid();
    EXPECT_EQ(grid.getNextKelverId(), 1);
    EXPECT_EQ(at(2, 1), emptyCell);
    EXPECT_EQ(surface.cellText(2, 0), "10"); // headers stay
    grid.rebuildGrid();
    EXPECT_EQ(grid.getNextKelverId(), 2);
    EXPECT_EQ(grid.getNextDipoleId(), 2);
}

TEST_F(GridTest, RemovingADipoleTakesOnlyItsOwnEntries)
{
    make(6, 6);
    struct Case {
        std::vector<int> removed;
        Entries left;
    } cases[] = {
        {{1}, {entryCB(2)}},
        {{2}, {entryCA(1)}},
        {{1, 2}, emptyCell},
        {{2, 1}, emptyCell},
    };
    for (const auto& c : cases) {
        grid.clearGrid();
        grid.addDipole(3, 3, 4, 4, {}, false);
        grid.addDipole(5, 5, 3, 3, {}, false);
        ASSERT_EQ(at(3, 3), (Entries{entryCA(1), entryCB(2)}));
        for (int id : c.removed)
            grid.removeDipole(id);
        EXPECT_EQ(at(3, 3), c.left);
    }

    // Both electrodes of one dipole in one cell: the later entry goes first.
    grid.clearGrid();
    grid.placeCurrentElectrode(2, 2, {});
    grid.placeCurrentElectrode(2.2, 2, {});
    grid.removeCellEntry(2, 2, 1);
    EXPECT_EQ(at(2, 2), Entries{entryCA(1)});
}

TEST_F(GridTest, RemoveCellEntryOutsideTheElectrodeCellsDoesNothing)
{
    make(4, 4);
    grid.setCellEntry(1, 1, 1, ElectrodeType::CA);
    const std::pair<int, int> cells[] = {{0, 1}, {1, 0}, {5, 1}, {1, 5}, {-1, 1}, {1, -1}};
    for (auto [col, row] : cells) {
        surface.clearWrites();
        grid.removeCellEntry(col, row, 1);
        EXPECT_TRUE(surface.writes.empty()) << col << "," << row;
    }
    // A dipole id that has no entry in the cell leaves the others intact.
    grid.setCellEntry(1, 1, 2, ElectrodeType::CB);
    grid.removeCellEntry(1, 1, 3);
    EXPECT_EQ(at(1, 1), (Entries{entryCA(1), entryCB(2)}));
}

TEST_F(GridTest, ReceiverAndDipoleWithTheSameNumberKeepTheirOwnEntries)
{
    make(6, 6);
    grid.addKelver(2, 2, {});                      // receiver 1
    grid.addDipole(4, 4, 2, 2, {}, false);          // dipole 1, CB on receiver 1's P2
    grid.removeCellEntry(2, 2, 1);                  // the dipole's entry, not the receiver's
    EXPECT_EQ(at(2, 2), Entries{entryP(1, 2)});
    grid.removeDipole(1);
    EXPECT_EQ(at(2, 2), Entries{entryP(1, 2)});
}

TEST_F(GridTest, PoleRemovalTouchesOnlyCaCell)
{
    make(6, 6);
    grid.addDipole(3, 3, electrodeInfinity, electrodeInfinity, {}, true);
    surface.clearWrites();
    grid.removeDipole(1);
    EXPECT_EQ(at(3, 3), emptyCell);
    EXPECT_TRUE(grid.getDipole(0).isUnplaced());
    EXPECT_EQ(surface.writtenCells(), (std::vector<std::pair<int, int>>{{3, 3}}));
}

TEST_F(GridTest, UnknownIdsRemoveNothing)
{
    make(6, 6);
    grid.addKelver(2, 2, {});
    grid.addDipole(4, 4, 5, 4, {}, false);
    const auto kelvers = kelverState();
    const auto dipoles = dipoleState();
    surface.clearWrites();
    grid.removeKelver(2);
    grid.removeDipole(2);
    grid.removeKelver(0);
    EXPECT_EQ(kelverState(), kelvers);
    EXPECT_EQ(dipoleState(), dipoles);
    EXPECT_TRUE(surface.writes.empty());
    EXPECT_EQ(grid.getKelverIndex(2), -1);
}

} // namespace
