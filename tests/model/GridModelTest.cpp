// The grid model: creation, resizing, headers, frame.
#include "GridFixture.h"

#include "model/CellTable.h"
#include "model/ElectrodePlacement.h"

#include <QLocale>

#include <random>

namespace {

// --- Cell table ---------------------------------------------------------------------------------

// One random edit of a random cell, made on the table and on a plain list per cell.
void randomEdit(CellTable& table, std::vector<Entries>& reference, std::mt19937& random, int step)
{
    // Gives a number from 0 to n - 1; n must not be 0.
    auto pick = [&](std::size_t n) { return static_cast<int>(random() % n); };
    const std::size_t cell = static_cast<std::size_t>(pick(reference.size()));
    // With just four ids and five types, repeated holders in one cell and successful erasures come
    // up often.
    const CellEntry e{1 + pick(4), static_cast<ElectrodeType>(1 + pick(5))};
    auto& list = reference[cell];
    switch (pick(4)) {
    case 0:
        // Replaces the first entry and keeps those behind it; the list does the same through
        // front().
        table.setFirst(cell, e);
        list.front() = e;
        break;
    case 1:
        // Appending doesn't replace the empty entry: on an empty cell the result is the empty
        // entry followed by e.
        table.append(cell, e);
        list.push_back(e);
        break;
    case 2: {
        const bool potential = pick(2) == 0;
        // The loop runs on after a match, so the last one wins, as the name eraseLastOf demands. A
        // match needs the id and the kind, potential or current, but not the exact type: a request
        // made with P3 also finds a P1 of the same id.
        auto it = list.end();
        for (auto i = list.begin(); i != list.end(); ++i) {
            if (i->id == e.id && isPotentialType(i->type) == potential)
                it = i;
        }
        const bool erased = table.eraseLastOf(cell, e.id, potential);
        ASSERT_EQ(erased, it != list.end()) << "step " << step;
        if (it != list.end())
            list.erase(it);
        // A cell has at least one entry. When the last one goes, the empty entry takes its place,
        // which also keeps front() and back() valid on the list.
        if (list.empty())
            list.push_back(emptyCellEntry);
        break;
    }
    default:
        // Clearing happens in one of eight rounds of this branch, about one edit in 32, so that
        // lists have time to grow to several entries.
        if (pick(8) == 0) {
            table.clear(cell);
            list = emptyCell;
        }
        break;
    }
    // The three ways of reading a cell must agree after each edit, so a fault is reported at the
    // step that caused it.
    ASSERT_EQ(table.entries(cell), list) << "step " << step;
    ASSERT_EQ(table.last(cell), list.back());
    ASSERT_EQ(table.entryCount(cell), list.size());
}

void expectTableIs(const CellTable& table, const std::vector<Entries>& reference)
{
    // Checked first, and fatally, because the loop below uses the list's size to index the table.
    ASSERT_EQ(table.size(), reference.size());
    for (std::size_t cell = 0; cell < reference.size(); ++cell)
        ASSERT_EQ(table.entries(cell), reference[cell]) << "cell " << cell;
}

// The table keeps first entries inline and the rest aside; it must behave exactly as a plain list
// per cell under any sequence of edits.
TEST(CellTable, BehavesAsAListPerCell)
{
    constexpr std::size_t columns = 7, rows = 5;
    CellTable table;
    table.assign(columns * rows);
    // The model to compare with: one list per cell, each starting with the single empty entry that
    // assign is expected to give.
    std::vector<Entries> reference(columns * rows, emptyCell);

    // A fixed seed makes the sequence the same on each run, so a reported step number can be
    // reproduced.
    std::mt19937 random(12345);
    for (int step = 0; step < 20000; ++step)
        ASSERT_NO_FATAL_FAILURE(randomEdit(table, reference, random, step));

    // Resizing keeps every cell at its column and row, all entries included.
    const CellTable smaller = table.resized(columns, rows, 4, 6);
    ASSERT_EQ(smaller.size(), 24u);
    for (std::size_t row = 0; row < 6; ++row) {
        for (std::size_t col = 0; col < 4; ++col) {
            // The index of a cell depends on the column count: (3, 2) moves from 3 + 2 * 7 = 17 to
            // 3 + 2 * 4 = 11. Columns 4 to 6 are dropped, and row 5 is new and therefore empty.
            const Entries expected = row < rows ? reference[col + row * columns] : emptyCell;
            EXPECT_EQ(smaller.entries(col + row * 4), expected) << col << "," << row;
        }
    }
    // Resizing to the same shape must give an equal table, including the entries held aside.
    EXPECT_EQ(table.resized(columns, rows, columns, rows), table);
}

// Copies share the table's blocks until one of them writes: like the states of the history, a
// chain of copies each edited a little must each keep exactly its own cells, across several
// blocks, entries after the first included.
TEST(CellTable, CopiesKeepTheirOwnCellsWhileSharingBlocks)
{
    constexpr std::size_t columns = 301, rows = 90; // a little over three blocks
    std::vector<CellTable> tables(1);
    tables[0].assign(columns * rows);
    std::vector<std::vector<Entries>> references{std::vector<Entries>(columns * rows, emptyCell)};
    std::mt19937 random(777);
    for (int state = 1; state <= 15; ++state) {
        // Each state starts as a copy of the one before and gets 200 edits of its own; the
        // matching list copies go through the same edits.
        tables.push_back(tables.back());
        references.push_back(references.back());
        for (int step = 0; step < 200; ++step)
            ASSERT_NO_FATAL_FAILURE(randomEdit(tables.back(), references.back(), random, step));
    }
    // Compared after all edits are done: a write to a later copy that reached a shared block would
    // show up here as a change in an earlier state.
    for (std::size_t i = 0; i < tables.size(); ++i)
        ASSERT_NO_FATAL_FAILURE(expectTableIs(tables[i], references[i])) << "state " << i;

    // The differences between two states are exactly the cells whose lists differ.
    const CellTable& a = tables[4];
    const CellTable& b = tables[11];
    std::vector<std::size_t> reported;
    // The vectors are compared in order, so the cells must be reported in ascending order and once
    // each.
    a.forEachDifference(b, [&](std::size_t cell) { reported.push_back(cell); });
    std::vector<std::size_t> expected;
    for (std::size_t cell = 0; cell < columns * rows; ++cell) {
        // States 4 and 11 are 1400 random edits apart, but what counts is the content: a cell
        // edited and brought back to the same list is not a difference.
        if (references[4][cell] != references[11][cell])
            expected.push_back(cell);
    }
    EXPECT_EQ(reported, expected);
    // The comparison operator must give the same answer as the list of differences: equal exactly
    // when no cell differs.
    EXPECT_EQ(a == b, expected.empty());

    std::vector<std::size_t> occupied;
    b.forEachOccupied([&](std::size_t cell) { occupied.push_back(cell); });
    std::vector<std::size_t> nonEmpty;
    for (std::size_t cell = 0; cell < columns * rows; ++cell) {
        // A cell counts as occupied unless its list is exactly one empty entry. An empty entry
        // with others behind it, as append leaves it, is occupied.
        if (references[11][cell] != emptyCell)
            nonEmpty.push_back(cell);
    }
    EXPECT_EQ(occupied, nonEmpty);

    // Resizing across blocks keeps every cell at its column and row.
    const CellTable wider = b.resized(columns, rows, 400, 70);
    for (std::size_t row = 0; row < 70; ++row) {
        for (std::size_t col = 0; col < 400; ++col) {
            const Entries want = col < columns ? references[11][col + row * columns] : emptyCell;
            ASSERT_EQ(wider.entries(col + row * 400), want) << col << "," << row;
        }
    }
}

// A stream of cells read one by one gives the same table as cells written in place.
TEST(CellTable, PushedCellsMatchWrittenCells)
{
    CellTable written;
    written.assign(20000);
    written.setFirst(3, {4, ElectrodeType::P2});
    // Cell 12000 gets two entries, so the comparison also covers entries behind the first.
    written.setFirst(12000, {5, ElectrodeType::CA});
    written.append(12000, {6, ElectrodeType::CB});
    CellTable pushed;
    // Unlike assign, reserve must not create cells: the 20000 pushes that follow have to end in a
    // table equal to one of 20000 cells.
    pushed.reserve(20000);
    for (std::size_t cell = 0; cell < 20000; ++cell) {
        const Entries list = written.entries(cell);
        // One push makes one cell, so empty cells must be pushed too, as a list with the single
        // empty entry. Leaving them out would shift the later cells.
        pushed.pushCell(list.data(), list.size());
    }
    EXPECT_EQ(pushed, written);
    EXPECT_EQ(pushed.entries(12000), (Entries{{5, ElectrodeType::CA}, {6, ElectrodeType::CB}}));
}

// --- Grid creation, headers, cells ------------------------------------------------------------

TEST_F(GridTest, CreateGridBuildsEmptyCellsAndHeaders)
{
    // Three by two nodes plus the header column and row make 4 * 3 = 12 cells. The header cells
    // are part of the table and hold the empty entry.
    grid.createGrid({origin, 0.0, 50.0, 25.0, 3, 2});
    EXPECT_EQ(grid.getCells().size(), 12u);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(at(col, row), emptyCell);
    }
    const QString row0[] = {"y\\x", "0", "50", "100"};
    for (int col = 0; col < 4; ++col)
        EXPECT_EQ(surface.cellText(col, 0), row0[col]);
    // Row 1 is the first node at 0, and row 2 lies one spacing of 25 further on. Column 0 and row
    // 0 carry these numbers, not electrodes.
    EXPECT_EQ(surface.cellText(0, 1), "0");
    EXPECT_EQ(surface.cellText(0, 2), "25");
    EXPECT_EQ(surface.colCount(), 4);
    EXPECT_EQ(surface.rowCount(), 3);
    EXPECT_TRUE(surface.enabled);
    EXPECT_EQ(surface.defaultWidth, 32);
    EXPECT_EQ(surface.defaultHeight, 32);
    EXPECT_EQ(grid.getSizeX(), 4);
    EXPECT_EQ(grid.getSizeY(), 3);
}

TEST_F(GridTest, FrameCountsNodesWithoutTheHeaders)
{
    KelverGrid empty;
    // frame() takes the header column and row off again. Without a grid the sizes are 0, and
    // subtracting 1 there would give a negative node count.
    EXPECT_EQ(empty.frame().sizeX, 0) << "no grid: no nodes, not -1";
    EXPECT_EQ(empty.frame().sizeY, 0);
    empty.rebuildGrid();
    EXPECT_EQ(empty.getSizeX(), 0) << "rebuilding keeps a model without a grid as it is";

    const GridFrame frame{origin, 12.5, 50.0, 25.0, 3, 2};
    grid.createGrid(frame);
    // A frame must come back as it went in: createGrid adds the headers and frame() removes them.
    // Callers may therefore feed frame() into another grid without correcting the sizes.
    EXPECT_TRUE(grid.frame() == frame);
    const GridFrame larger{origin, 20.0, 10.0, 5.0, 6, 4};
    grid.resizeGrid(larger);
    EXPECT_TRUE(grid.frame() == larger);
    EXPECT_EQ(grid.getSizeX(), 7);
    EXPECT_EQ(grid.getSizeY(), 5);
    EXPECT_EQ(surface.colCount(), 7);
    EXPECT_EQ(surface.cellText(6, 0), "50") << "headers at the new spacing";
}

TEST_F(GridTest, HeaderNumbersFollowTheUserLocale)
{
    // The default locale holds for the whole process, so it is set back right after the call. The
    // header texts are formed inside createGrid and keep the German comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    grid.createGrid({origin, 0.0, 12.5, 0.25, 2, 2});
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(surface.cellText(2, 0), "12,5");
    EXPECT_EQ(surface.cellText(0, 2), "0,25");
}

TEST_F(GridTest, CellEntriesGoOnlyIntoElectrodeCells)
{
    make(4, 3); // sizeX 5, sizeY 4
    // Positions round to the nearest cell, halves up: (4.4, 3.4) goes to (4, 3) and (0.5, 0.5) to
    // (1, 1), while 4.6 becomes column 5 and 3.5 becomes row 4, both just outside. Column 0 and
    // row 0 are headers and are refused.
    struct Case {
        double x, y;
        bool accepted;
    } cases[] = {
        {0, 1, false}, {1, 0, false}, {5, 1, false}, {1, 4, false}, {-1, 2, false},
        {4.4, 3.4, true}, {4.6, 1, false}, {1, 3.5, false}, {0.5, 0.5, true},
    };
    for (const auto& c : cases) {
        surface.clearWrites();
        EXPECT_EQ(grid.setCellEntry(c.x, c.y, 7, ElectrodeType::CA), c.accepted) << c.x << "," << c.y;
        // An accepted entry must also reach the surface, and a refused one must not write there at
        // all.
        EXPECT_EQ(surface.writes.empty(), !c.accepted) << c.x << "," << c.y;
    }
    EXPECT_EQ(at(4, 3), Entries{entryCA(7)});
    EXPECT_EQ(at(1, 1), Entries{entryCA(7)});
    EXPECT_EQ(at(0, 0), emptyCell);
}

TEST_F(GridTest, CellShowsItsLastEntry)
{
    make(4, 4);
    // The first CB replaces the empty entry, the second goes behind it. The cell then shows dipole
    // 2.
    grid.setCellEntry(2, 2, 1, ElectrodeType::CB);
    grid.setCellEntry(2, 2, 2, ElectrodeType::CB);
    EXPECT_EQ(at(2, 2), (Entries{entryCB(1), entryCB(2)}));
    CellEntry shown;
    // getCellContent returns whether the cell is empty, so false means that an entry was found and
    // copied to shown.
    EXPECT_FALSE(grid.getCellContent(2, 2, shown));
    EXPECT_EQ(shown, entryCB(2));

    // A potential entry takes the first slot; current entries after it stay.
    grid.setCellEntry(2, 2, 9, ElectrodeType::P2);
    EXPECT_EQ(at(2, 2), (Entries{entryP(9, 2), entryCB(2)}));
    grid.setCellEntry(3, 3, 4, ElectrodeType::P1);
    grid.setCellEntry(3, 3, 5, ElectrodeType::CA);
    EXPECT_EQ(at(3, 3), (Entries{entryP(4, 1), entryCA(5)}));
}

TEST_F(GridTest, CellContentAtTheEdges)
{
    make(4, 4); // sizeX = sizeY = 5
    grid.setCellEntry(1, 1, 3, ElectrodeType::CA);
    // Starts with an entry that the grid doesn't contain, which tells "set to empty" apart from
    // "left alone".
    CellEntry entry = entryP(77, 3);
    // Rounds to column sizeX: the header cell of the next row, which is empty.
    EXPECT_TRUE(grid.getCellContent(grid.getSizeX() - 0.3, 0, entry));
    EXPECT_EQ(entry, emptyCellEntry);
    entry = entryP(77, 3);
    // Past the table: empty, the out-parameter untouched.
    EXPECT_TRUE(grid.getCellContent(grid.getSizeX() - 0.3, grid.getSizeY() - 0.3, entry));
    EXPECT_EQ(entry, entryP(77, 3));
    // -0.2 rounds to column 0, an empty header cell, and (1, 5) gives index 26, past the table.
    // (0.6, 1.4) rounds to the occupied cell (1, 1).
    EXPECT_TRUE(grid.isCellEmpty(-0.2, 1));
    EXPECT_TRUE(grid.isCellEmpty(1, 5));
    EXPECT_FALSE(grid.isCellEmpty(0.6, 1.4));
}

// --- Lookups ------------------------------------------------------------------------------------

TEST_F(GridTest, LookupsByIdAndIndex)
{
    make(8, 8);
    ASSERT_TRUE(grid.addKelver(2, 2, {1}));
    ASSERT_TRUE(grid.addKelver(4, 2, {2}));
    ASSERT_TRUE(grid.addKelver(6, 2, {3}));
    // Removing the middle receiver empties its record but doesn't take it out of the list. The
    // index of receiver 3 stays 2, so indices held elsewhere remain valid, while getKelverCount
    // and the length of the list differ.
    grid.removeKelver(2);
    EXPECT_EQ(grid.getKelverIndex(2), 1); // the emptied record keeps its entry
    EXPECT_EQ(grid.getKelverIndex(42), -1);
    EXPECT_EQ(grid.getKelverCount(), 2); // [placed, emptied, placed]
    EXPECT_EQ(grid.getKelvers().size(), 3u);
    EXPECT_EQ(grid.getKelverById(3).getSurveyNumbers(), std::set<int>{3});

    // Unknown ids and indices give an empty holder and change nothing.
    const Kelver unknown = grid.getKelverById(42);
    EXPECT_EQ(unknown.getId(), 0);
    EXPECT_TRUE(unknown.isUnplaced());
    EXPECT_EQ(grid.getKelver(3).getId(), 0);
    EXPECT_EQ(grid.getKelver(-1).getId(), 0);
    EXPECT_EQ(grid.getDipole(0).getId(), 0);
    EXPECT_EQ(grid.getDipoleById(1).getId(), 0);
    EXPECT_EQ(grid.getDipoleIndex(1), -1);
    // Setting numbers for an unknown id must neither fail nor create a holder. Number 2 is still
    // in the set although receiver 2 was emptied.
    grid.setKelverSurveyNumbers(42, {9});
    grid.setDipoleSurveyNumbers(42, {9});
    EXPECT_EQ(grid.getAllSurveyNumbers(), (std::set<int>{1, 2, 3}));
    grid.setKelverSurveyNumbers(3, {9});
    EXPECT_EQ(grid.getKelverById(3).getSurveyNumbers(), std::set<int>{9});
}

TEST_F(GridTest, NextElectrodeNames)
{
    make(6, 6);
    // Receivers and dipoles advance independently: P1, P2, P3 on one side, CA and CB on the other.
    // Placing one electrode of each kind moves both names on by one.
    EXPECT_EQ(grid.getNextPotentialElectrodeName(), "P1");
    EXPECT_EQ(grid.getNextCurrentElectrodeName(), "CA");
    grid.placePotentialElectrode(2, 2, {});
    grid.placeCurrentElectrode(3, 3, {});
    EXPECT_EQ(grid.getNextPotentialElectrodeName(), "P2");
    EXPECT_EQ(grid.getNextCurrentElectrodeName(), "CB");
    grid.placePotentialElectrode(2, 3, {});
    EXPECT_EQ(grid.getNextPotentialElectrodeName(), "P3");
}

TEST(ElectrodePlacementValue, CopiesOwnTheirSurveyNumbers)
{
    ElectrodePlacement a(2.5, 3, 4, ElectrodeType::CB, {1, 2});
    ElectrodePlacement b(0, 0, 0, ElectrodeType::P1, {});
    b = a;
    // Changes the source after the assignment. If the two shared one set, the 9 would turn up in b
    // as well.
    a.surveyNumbers.insert(9);
    EXPECT_EQ(b.surveyNumbers, (std::set<int>{1, 2}));
    EXPECT_EQ(b.type, ElectrodeType::CB);
    EXPECT_EQ(b.holderId, 4);
    EXPECT_EQ(b.x, 2.5);
}

} // namespace
