// The grid model's stream, byte for byte.
#include "BytesHelpers.h"
#include "GridFixture.h"

#include "model/SurveyFileVersion.h"

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string streamOf(const KelverGrid& grid)
{
    std::ostringstream out(std::ios::binary);
    writeKelverGrid(out, grid);
    return out.str();
}

std::string electrodeBytes(bool placed, double x, double y)
{
    return bytes::u8(placed ? 1 : 0) + bytes::f64(x) + bytes::f64(y) + bytes::i32(0);
}

std::string cellBytes(std::int32_t id, std::uint8_t type)
{
    return bytes::i32(1) + bytes::i32(id) + bytes::u8(type);
}

// A 2 x 1-node model: receiver 1 with P1 alone on (2, 1), a pole with CA on (1, 1) and CB at infinity.
class TinyStream : public GridTest {
protected:
    void SetUp() override
    {
        grid.createGrid({origin, 30.0, 5.0, 7.5, 2, 1});
        ASSERT_TRUE(grid.placePotentialElectrode(2, 1, {7}));
        ASSERT_TRUE(grid.addDipole(1, 1, electrodeInfinity, electrodeInfinity, {3}, true));
    }

    std::string expected() const
    {
        std::string s;
        s += bytes::u8(2) + bytes::i32(1) + bytes::i32(2) + bytes::i32(0) + bytes::i32(1) + bytes::i32(1);
        s += bytes::u8(4) + bytes::i32(2) + bytes::i32(2) + bytes::i32(1) + bytes::i32(1) + bytes::i32(1);
        s += bytes::i32(3) + bytes::i32(2) + bytes::f64(5.0) + bytes::f64(7.5);
        s += bytes::i32(2) + bytes::f64(origin.Latitude()) + bytes::f64(origin.Longitude());
        s += bytes::f64(30.0) + bytes::i32(1);
        // receivers: map, records
        s += bytes::i32(1) + bytes::i32(1) + bytes::i32(0);
        s += bytes::i32(1) + bytes::i32(1) + bytes::i32(3) + electrodeBytes(true, 2, 1) + electrodeBytes(false, 0, 0) +
             electrodeBytes(false, 0, 0) + bytes::i32(1) + bytes::i32(7);
        // dipoles: map, highest id, records
        s += bytes::i32(1) + bytes::i32(1) + bytes::i32(0) + bytes::i32(1);
        s += bytes::i32(1) + bytes::i32(1) + bytes::i32(2) + electrodeBytes(true, 1, 1) +
             electrodeBytes(true, electrodeInfinity, electrodeInfinity) + bytes::i32(1) + bytes::i32(3);
        // cells, row by row
        s += bytes::i32(6) + cellBytes(0, 1) + cellBytes(0, 1) + cellBytes(0, 1) + cellBytes(0, 1) + cellBytes(1, 4) +
             cellBytes(1, 1);
        return s;
    }
};

TEST_F(TinyStream, WritesTheLayoutByteForByte)
{
    const std::string written = streamOf(grid);
    const std::string expect = expected();
    ASSERT_EQ(written.size(), expect.size());
    for (std::size_t i = 0; i < expect.size(); ++i)
        ASSERT_EQ(written[i], expect[i]) << "offset " << i;
}

TEST_F(TinyStream, ReadsBackIntoABoundModel)
{
    HeadlessSurface other;
    KelverGrid target(other);
    std::istringstream in(expected() + "tail", std::ios::binary);
    readKelverGrid(in, target);
    // The model ends exactly where its stream ends.
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "tail");
    EXPECT_EQ(streamOf(target), expected());
    EXPECT_EQ(target.getDrawer().surface(), &other);
    EXPECT_EQ(target.getKelverById(1).getSurveyNumbers(), std::set<int>{7});
    EXPECT_EQ(target.getDipole(0).getElectrode(1).getX(), electrodeInfinity);
    target.rebuildGrid();
    EXPECT_EQ(other.colCount(), 3);
    EXPECT_EQ(other.cellText(2, 0), "5");
    EXPECT_EQ(other.cellText(0, 1), "0");
}

TEST_F(GridTest, RoundTripIsExact)
{
    make(9, 7, 2.5, 1.0 / 3.0, 12.345678901234);
    grid.addKelver(2, 2, {1, 5});
    grid.addKelver(5, 2, {});
    grid.placePotentialElectrode(8, 6, {2});
    grid.addDipole(3, 5, 3, 5.4, {9}, false);        // both electrodes in one cell
    grid.addDipole(3, 5, electrodeInfinity, electrodeInfinity, {}, true);
    grid.addDipole(6, 6, 8, 6, {}, false);           // CB after receiver 3's P1
    grid.placeCurrentElectrodeFor(-4.25, 17.5, ElectrodeType::CB, 12, {}, true);
    grid.removeKelver(2);                            // an emptied record stays
    ASSERT_EQ(at(3, 5).size(), 3u);

    const std::string first = streamOf(grid);
    KelverGrid copy;
    std::istringstream in(first, std::ios::binary);
    readKelverGrid(in, copy);
    EXPECT_EQ(streamOf(copy), first);
    EXPECT_EQ(copy.getCells(), grid.getCells());
    EXPECT_EQ(copy.getKelverIndex(2), 1);
    EXPECT_TRUE(copy.getKelver(1).isUnplaced());
    EXPECT_EQ(std::bit_cast<std::uint64_t>(copy.getSpacingY()), std::bit_cast<std::uint64_t>(1.0 / 3.0));
    EXPECT_EQ(copy.getAzimuth(), 12.345678901234);
    EXPECT_EQ(copy.getOrigin().Latitude(), origin.Latitude());
    EXPECT_EQ(copy.getOrigin().Longitude(), origin.Longitude());
    EXPECT_EQ(copy.getDipoleById(12).getElectrode(1).getX(), -4.25);
}

// Holders read with the numbers of the holder before them share its set, as most of a survey's
// do; any other numbers make a set of their own. The bytes written back are the same.
TEST_F(GridTest, HoldersReadWithTheNumbersOfTheOneBeforeShareItsSet)
{
    make(9, 7);
    grid.addKelver(2, 2, {1, 5});
    grid.addKelver(5, 2, {1, 5});
    grid.addKelver(2, 5, {1});
    grid.addKelver(5, 5, {1, 5});
    grid.addKelver(8, 5, {1, 6});
    grid.addDipole(1, 6, 2, 6, {1, 5}, false);
    grid.addDipole(3, 6, 4, 6, {1, 5}, false);

    const std::string written = streamOf(grid);
    KelverGrid copy;
    std::istringstream in(written, std::ios::binary);
    readKelverGrid(in, copy);
    EXPECT_EQ(streamOf(copy), written);
    auto numbersOf = [&copy](std::size_t kelver) { return &copy.getKelvers()[kelver].surveyNumbersRef(); };
    EXPECT_EQ(numbersOf(1), numbersOf(0));
    EXPECT_NE(numbersOf(2), numbersOf(1));
    EXPECT_NE(numbersOf(3), numbersOf(2));
    EXPECT_EQ(copy.getKelver(2).getSurveyNumbers(), (std::set<int>{1}));
    EXPECT_EQ(copy.getKelver(3).getSurveyNumbers(), (std::set<int>{1, 5}));
    // As many numbers as the one before, not the same ones.
    EXPECT_NE(numbersOf(4), numbersOf(3));
    EXPECT_EQ(copy.getKelver(4).getSurveyNumbers(), (std::set<int>{1, 6}));
    EXPECT_EQ(&copy.getDipoles()[1].surveyNumbersRef(), &copy.getDipoles()[0].surveyNumbersRef());
}

// A map of ids stored out of order, or naming an id twice, reads as its pairs given one by one:
// the last pair of an id stands. It is written back in id order.
TEST_F(GridTest, AnIdMapOutOfOrderReadsAsItsPairsOneByOne)
{
    make(9, 7);
    grid.addKelver(2, 2, {});
    grid.addKelver(5, 2, {});
    grid.addKelver(2, 5, {});
    const std::string written = streamOf(grid);
    // The receiver map follows the 98 bytes of the state and geometry: 3, then (1, 0) (2, 1) (3, 2).
    constexpr std::size_t receiverMap = 98;
    ASSERT_EQ(written.substr(receiverMap, 28), bytes::i32(3) + bytes::i32(1) + bytes::i32(0) + bytes::i32(2) +
                                                   bytes::i32(1) + bytes::i32(3) + bytes::i32(2));
    const std::string stored = bytes::i32(5) + bytes::i32(3) + bytes::i32(2) + bytes::i32(2) + bytes::i32(0) +
                               bytes::i32(1) + bytes::i32(0) + bytes::i32(2) + bytes::i32(1) + bytes::i32(1) +
                               bytes::i32(0);
    KelverGrid copy;
    std::istringstream in(written.substr(0, receiverMap) + stored + written.substr(receiverMap + 28), std::ios::binary);
    readKelverGrid(in, copy);
    EXPECT_EQ(copy.getKelverIndex(1), 0);
    EXPECT_EQ(copy.getKelverIndex(2), 1);
    EXPECT_EQ(copy.getKelverIndex(3), 2);
    EXPECT_EQ(streamOf(copy), written);
}

// Enough cells for several blocks of the table: blocks never written go out as runs of empty
// cells, written ones cell by cell, and both must give each cell's own bytes in order.
TEST_F(GridTest, CellsOfWrittenAndUnwrittenBlocksKeepTheirOrder)
{
    make(300, 100);
    grid.addKelver(50, 60, {1});
    grid.addDipole(120, 61, 120, 61.2, {}, false); // two entries in one cell
    grid.addKelver(198, 99, {2});
    const CellTable& cells = grid.getCells();
    ASSERT_GT(cells.size(), 3u * 8192u);

    std::string expected = bytes::i32(static_cast<std::int32_t>(cells.size()));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::vector<CellEntry> all = cells.entries(i);
        expected += bytes::i32(static_cast<std::int32_t>(all.size()));
        for (const CellEntry& e : all)
            expected += bytes::i32(e.id) + bytes::u8(static_cast<std::uint8_t>(e.type));
    }
    const std::string s = streamOf(grid);
    ASSERT_GE(s.size(), expected.size());
    EXPECT_TRUE(s.compare(s.size() - expected.size(), expected.size(), expected) == 0);
    ASSERT_EQ(at(120, 61).size(), 2u);

    KelverGrid copy;
    std::istringstream in(s, std::ios::binary);
    readKelverGrid(in, copy);
    EXPECT_EQ(copy.getCells(), cells);
}

// A cell table of 401 x 301 cells (over four of the reader's 256 KB blocks) that is mostly empty:
// single cells and short rows of them among empty runs of every length from none to thousands of
// cells, cells on edges of the table's blocks (every 8192 cells) and around the reader's block
// edges, a cell of many entries and an occupied last cell.
class SparseCells : public GridTest {
protected:
    static constexpr int columns = 401;
    static constexpr int rows = 301;
    static constexpr std::size_t cellCount = std::size_t{columns} * rows;

    void SetUp() override
    {
        make(columns - 1, rows - 1);
        const std::string whole = streamOf(grid);
        records = whole.substr(0, whole.size() - 4 - cellCount * 9);

        table.assign(cellCount, emptyCell);
        auto occupy = [this](std::size_t cell, Entries entries) {
            if (cell % columns != 0 && cell / columns != 0)
                table[cell] = std::move(entries);
        };
        std::uint32_t seed = 12345;
        for (std::size_t cell = columns + 1; cell < cellCount;) {
            occupy(cell, {entryP(static_cast<std::int32_t>(cell % 97 + 1), static_cast<int>(cell % 3 + 1))});
            seed = seed * 1103515245u + 12345u;
            // Mostly short gaps, now and then one of thousands of cells.
            const std::uint32_t r = (seed >> 16) % 64;
            cell += 1 + (r < 40 ? r : r < 60 ? r * 17 : r * 90);
        }
        for (std::size_t edge = 8192; edge < cellCount; edge += 8192) {
            occupy(edge - 1, {entryCA(3)});
            occupy(edge, {entryCB(4)});
        }
        // Near where the reader's blocks end: a block of 256 KB holds 29127 cells and a bit.
        for (std::size_t edge = 29127; edge < cellCount; edge += 29127) {
            for (std::size_t cell = edge - 3; cell <= edge + 3; cell += 2)
                occupy(cell, {entryP(5, 2)});
        }
        // Many entries: bytes enough that a cut near the end passes the cell count's check.
        Entries many;
        for (int i = 0; i < 20'000; ++i)
            many.push_back(i % 2 ? entryCA(6 + i) : entryCB(6 + i));
        occupy(2 * columns + 7, many);
        occupy(cellCount - 1, {entryP(9, 3)});
    }

    std::string cellBytes() const
    {
        std::string s = bytes::i32(static_cast<std::int32_t>(cellCount));
        for (const Entries& cell : table) {
            s += bytes::i32(static_cast<std::int32_t>(cell.size()));
            for (const CellEntry& e : cell)
                s += bytes::i32(e.id) + bytes::u8(static_cast<std::uint8_t>(e.type));
        }
        return s;
    }
    // The byte offset of a cell's entry count in the stream.
    std::size_t offsetOf(std::size_t cell) const
    {
        std::size_t at = records.size() + 4;
        for (std::size_t c = 0; c < cell; ++c)
            at += 4 + table[c].size() * 5;
        return at;
    }

    std::string records;
    std::vector<Entries> table;
};

TEST_F(SparseCells, ReadBackCellForCell)
{
    const std::string s = records + cellBytes();
    KelverGrid read;
    std::istringstream in(s + "tail", std::ios::binary);
    readKelverGrid(in, read);
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "tail");

    const CellTable& cells = read.getCells();
    ASSERT_EQ(cells.size(), cellCount);
    CellTable oneByOne;
    for (std::size_t cell = 0; cell < cellCount; ++cell) {
        ASSERT_EQ(cells.entries(cell), table[cell]) << "cell " << cell;
        oneByOne.pushCell(table[cell].data(), table[cell].size());
    }
    EXPECT_EQ(cells, oneByOne);
    EXPECT_EQ(streamOf(read), s);
}

// Faults in the middle of a long empty run are found as anywhere else.
TEST_F(SparseCells, FaultsWithinEmptyRunsAreRejected)
{
    const std::string s = records + cellBytes();
    // Cells that lie inside empty runs, the first a header cell.
    auto emptyRunAround = [this](std::size_t cell) {
        while (!(table[cell - 1] == emptyCell && table[cell] == emptyCell && table[cell + 1] == emptyCell))
            ++cell;
        return cell;
    };
    const std::size_t header = 100 * columns;
    const std::size_t at = offsetOf(emptyRunAround(50'000));
    const std::size_t nearEnd = offsetOf(emptyRunAround(cellCount - 3000));
    ASSERT_EQ(table[header], emptyCell);
    struct Case {
        std::string label;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"cut within a count", s.substr(0, nearEnd + 2), "Damaged survey grid: ends within the cell table"},
        {"cut within an entry", s.substr(0, nearEnd + 6), "Damaged survey grid: entry count larger than the data"},
        {"cut after a whole number of empty cells", s.substr(0, nearEnd),
         "Damaged survey grid: ends within the cell table"},
        {"cut far from the end", s.substr(0, at), "Damaged survey grid: count larger than the data: the cell count"},
        {"a cell without entries", s.substr(0, at) + bytes::i32(0) + s.substr(at + 4),
         "Damaged survey grid: a cell without entries"},
        {"entry type 0", s.substr(0, at + 8) + bytes::u8(0) + s.substr(at + 9),
         "Damaged survey grid: electrode type out of range in the cell table"},
        {"an entry count past the data", s.substr(0, at) + bytes::i32(0x7fffffff) + s.substr(at + 4),
         "Damaged survey grid: entry count larger than the data"},
        {"an electrode in a header cell", s.substr(0, offsetOf(header) + 8) + bytes::u8(4) +
                                              s.substr(offsetOf(header) + 9),
         "Damaged survey grid: an electrode in a header cell"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KelverGrid target;
        std::istringstream in(c.bytes, std::ios::binary);
        try {
            readKelverGrid(in, target);
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST_F(GridTest, EmptyModelStillWritesEveryCell)
{
    make(2, 2);
    const std::string s = streamOf(grid);
    // head 98 + map 4 + records 4 + map 4 + highest 4 + records 4 + cell count 4 + 9 cells x 9
    EXPECT_EQ(s.size(), 98u + 4 + 4 + 4 + 4 + 4 + 4 + 9 * 9);
    EXPECT_EQ(s.substr(98, 8), bytes::i32(0) + bytes::i32(0));
}

TEST_F(GridTest, OlderFormatsCarryNoSurveyNumbers)
{
    make(6, 6);
    grid.addKelver(2, 2, {4});
    grid.addDipole(4, 4, 5, 4, {8}, false);
    std::string older;
    {
        std::ostringstream out(std::ios::binary);
        writeKelverGrid(out, grid, surveyFormatNoSurveyNumbers);
        older = out.str();
    }
    EXPECT_EQ(older.size(), streamOf(grid).size() - 16);
    KelverGrid read;
    {
        std::istringstream in(older, std::ios::binary);
        readKelverGrid(in, read, surveyFormatNoSurveyNumbers);
    }
    EXPECT_TRUE(read.getKelver(0).getSurveyNumbers().empty());
    EXPECT_TRUE(read.getDipole(0).getSurveyNumbers().empty());
    EXPECT_EQ(read.getCells(), grid.getCells());
}

TEST_F(GridTest, StoredNextTypesOutsideTheirKindNameTheLastElectrode)
{
    make(3, 3);
    std::string s = streamOf(grid);
    s[0] = 5;  // next potential type
    s[21] = 2; // next current type
    std::istringstream in(s, std::ios::binary);
    readKelverGrid(in, grid);
    EXPECT_EQ(grid.getNextPotentialElectrodeName(), "P3");
    EXPECT_EQ(grid.getNextCurrentElectrodeName(), "CB");
}

// Receivers 1 and 2 and dipole 1 stand. A file whose next or highest ids name them would make the
// next placement move receiver 1 or refuse every new dipole: such ids are worked out again from the
// records; a next id naming an emptied record is the one to take, and stays.
TEST_F(GridTest, StoredIdsThatNameAStandingHolderAreWorkedOutAgain)
{
    make(6, 6);
    ASSERT_TRUE(grid.addKelver(2, 3, {}));
    ASSERT_TRUE(grid.addKelver(4, 3, {}));
    ASSERT_TRUE(grid.addDipole(2, 5, 3, 5, {}, false));
    const std::string s = streamOf(grid);
    // Two receiver records of 75 bytes after their map of two pairs, then the dipole map of one.
    const std::size_t highestDipole = 98 + 4 + 16 + 4 + 2 * 75 + 4 + 8;
    ASSERT_EQ(s.substr(highestDipole, 4), bytes::i32(1));
    const auto with = [&s](std::vector<std::pair<std::size_t, std::int32_t>> fields) {
        std::string patched = s;
        for (const auto& [offset, value] : fields)
            patched.replace(offset, 4, bytes::i32(value));
        return patched;
    };
    struct Case {
        const char* what;
        std::string bytes;
        std::int32_t nextKelver;
        std::int32_t nextDipole;
    } cases[] = {
        {"next receiver id names receiver 1", with({{5, 1}}), 3, 2},
        {"highest receiver id below the records'", with({{94, 0}}), 3, 2},
        {"both", with({{5, 1}, {94, 1}}), 3, 2},
        {"next dipole id names dipole 1", with({{26, 1}}), 3, 2},
        {"highest dipole id below the records'", with({{26, 1}, {highestDipole, 0}}), 3, 2},
        {"next ids not in use are kept", with({{5, 7}, {26, 9}}), 7, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessSurface other;
        KelverGrid read(other);
        std::istringstream in(c.bytes, std::ios::binary);
        readKelverGrid(in, read);
        EXPECT_EQ(read.getNextKelverId(), c.nextKelver);
        EXPECT_EQ(read.getNextDipoleId(), c.nextDipole);
        EXPECT_GE(read.getHighestKelverId(), 2);
        EXPECT_GE(read.getHighestDipoleId(), 1);

        // Laid out as an open does, the next placements make new holders and move nobody.
        read.rebuildGrid();
        ASSERT_TRUE(read.addKelver(5, 5, {}));
        ASSERT_TRUE(read.addDipole(2, 6, 3, 6, {}, false));
        EXPECT_EQ(read.getCellEntries(2, 2), (Entries{entryP(1, 1)}));
        EXPECT_EQ(read.getCellEntries(4, 3), (Entries{entryP(2, 2)}));
        EXPECT_EQ(read.getKelvers().size(), 3u);
        EXPECT_EQ(read.getKelvers().back().getId(), 3);
        EXPECT_EQ(read.getCellEntries(2, 5), (Entries{entryCA(1)}));
        EXPECT_EQ(read.getCellEntries(2, 6), (Entries{entryCA(2)}));
        EXPECT_EQ(read.getKelverCount(), 3);
        EXPECT_EQ(read.getDipoleCount(), 2);
    }

    // The first emptied record's id is the next one: kept as stored.
    grid.removeKelver(1);
    ASSERT_EQ(grid.getNextKelverId(), 1);
    KelverGrid read;
    std::istringstream in(streamOf(grid), std::ios::binary);
    readKelverGrid(in, read);
    EXPECT_EQ(read.getNextKelverId(), 1);
    EXPECT_EQ(read.getFreeKelverIndex(), 0);
}

// The receiver map of two pairs, (1, 0) and (2, 1), patched. A repeated id takes its later index,
// and only the indexes the map keeps must point at a record.
TEST_F(GridTest, ReceiverMapIndexesAreJudgedAsTheMapKeepsThem)
{
    make(6, 6);
    ASSERT_TRUE(grid.addKelver(2, 3, {}));
    ASSERT_TRUE(grid.addKelver(4, 3, {}));
    const std::string s = streamOf(grid);
    const std::size_t pairs = 98 + 4;
    ASSERT_EQ(s.substr(pairs, 16), bytes::i32(1) + bytes::i32(0) + bytes::i32(2) + bytes::i32(1));
    const auto withPairs = [&](std::int32_t id1, std::int32_t index1, std::int32_t id2, std::int32_t index2) {
        return s.substr(0, pairs) + bytes::i32(id1) + bytes::i32(index1) + bytes::i32(id2) + bytes::i32(index2) +
               s.substr(pairs + 16);
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool read;
        // Written again, the same bytes as the model the file came from.
        bool writesBack;
    } cases[] = {
        {"as written", withPairs(1, 0, 2, 1), true, true},
        {"falling ids, written back rising", withPairs(2, 1, 1, 0), true, true},
        {"a repeated id drops its earlier index, out of range", withPairs(2, 5, 2, 1), true, false},
        {"a repeated id's later index out of range", withPairs(2, 1, 2, 5), false, false},
        {"the higher index past the records", withPairs(1, 0, 2, 2), false, false},
        {"the lower index below 0", withPairs(1, -1, 2, 1), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessSurface other;
        KelverGrid read(other);
        std::istringstream in(c.bytes, std::ios::binary);
        if (!c.read) {
            EXPECT_THROW(readKelverGrid(in, read), std::runtime_error);
            continue;
        }
        readKelverGrid(in, read);
        EXPECT_EQ(read.getKelverIndex(2), 1);
        if (c.writesBack) {
            EXPECT_EQ(read.getKelverIndex(1), 0);
            EXPECT_EQ(streamOf(read), s);
        }
    }
}

// --- Damaged streams ------------------------------------------------------------------------------

class DamagedStream : public TinyStream {
protected:
    // Offsets in the tiny stream.
    static constexpr std::size_t receiverMap = 98;
    static constexpr std::size_t receiverRecords = 110;
    static constexpr std::size_t receiverRecord = 114;
    static constexpr std::size_t receiverNumbers = receiverRecord + 8 + 63;
    static constexpr std::size_t dipoleMap = receiverNumbers + 8;
    static constexpr std::size_t dipoleRecords = dipoleMap + 16;
    static constexpr std::size_t dipoleRecord = dipoleRecords + 4;
    static constexpr std::size_t cellCount = dipoleRecord + 8 + 42 + 8;
    static constexpr std::size_t firstCell = cellCount + 4;

    void expectRejected(const std::string& bytes, const std::string& label)
    {
        HeadlessSurface other;
        KelverGrid target(other);
        target.createGrid({origin, 0, 1, 1, 3, 3});
        target.addKelver(1, 2, {});
        const std::string before = streamOf(target);
        std::istringstream in(bytes, std::ios::binary);
        EXPECT_THROW(readKelverGrid(in, target), std::runtime_error) << label;
        EXPECT_EQ(streamOf(target), before) << label;
        EXPECT_EQ(target.getDrawer().surface(), &other) << label;
    }

    static std::string with32(std::string s, std::size_t offset, std::uint32_t value)
    {
        return s.replace(offset, 4, bytes::i32(static_cast<std::int32_t>(value)));
    }
};

TEST_F(DamagedStream, OffsetsOfTheFixtureHold)
{
    const std::string s = expected();
    EXPECT_EQ(s.substr(receiverRecords, 4), bytes::i32(1));
    EXPECT_EQ(s.substr(receiverNumbers, 4), bytes::i32(1));
    EXPECT_EQ(s.substr(dipoleRecords, 4), bytes::i32(1));
    EXPECT_EQ(s.substr(cellCount, 4), bytes::i32(6));
    EXPECT_EQ(s.size(), firstCell + 6 * 9);
}

TEST_F(DamagedStream, EveryTruncationIsRejected)
{
    const std::string s = expected();
    for (std::size_t n = 0; n < s.size(); ++n)
        expectRejected(s.substr(0, n), "length " + std::to_string(n));
}

TEST_F(DamagedStream, ImpossibleValuesAreRejected)
{
    const std::string s = expected();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::uint32_t huge = 0xFFFFFFFFu;
    struct Case {
        std::string label;
        std::string bytes;
    } cases[] = {
        {"next potential type 0", std::string(1, '\0') + s.substr(1)},
        {"next current type 6", s.substr(0, 21) + bytes::u8(6) + s.substr(22)},
        {"no columns", with32(s, 42, 0)},
        {"too many rows", with32(s, 46, 10001)},
        {"spacing not a number", s.substr(0, 50) + bytes::f64(nan) + s.substr(58)},
        {"spacing X 0", s.substr(0, 50) + bytes::f64(0) + s.substr(58)},
        {"spacing Y -5", s.substr(0, 58) + bytes::f64(-5) + s.substr(66)},
        {"spacing X 1e308", s.substr(0, 50) + bytes::f64(1e308) + s.substr(58)},
        {"extent along X over 1000 km", s.substr(0, 50) + bytes::f64(500'001) + s.substr(58)},
        {"origin tag", with32(s, 66, 3)},
        {"origin latitude", s.substr(0, 70) + bytes::f64(91.0) + s.substr(78)},
        {"huge receiver map", with32(s, receiverMap, huge)},
        {"huge receiver record count", with32(s, receiverRecords, huge)},
        {"four receiver electrodes", with32(s, receiverRecord + 4, 4)},
        {"two receiver electrodes", with32(s, receiverRecord + 4, 2)},
        {"huge survey-number count", with32(s, receiverNumbers, huge)},
        {"receiver index past the records", with32(s, receiverMap + 8, 1)},
        {"negative dipole index", with32(s, dipoleMap + 8, huge)},
        {"huge dipole map", with32(s, dipoleMap, 0x20000000u)},
        {"huge dipole record count", with32(s, dipoleRecords, huge)},
        {"three dipole electrodes", with32(s, dipoleRecord + 4, 3)},
        {"electrode position not a number", s.substr(0, dipoleRecord + 9) + bytes::f64(nan) +
                                                s.substr(dipoleRecord + 17)},
        {"huge cell count", with32(s, cellCount, huge)},
        {"cell count not columns x rows", with32(s, cellCount, 5)},
        {"cell without entries", with32(s, firstCell + 9 * 4, 0) },
        {"huge entry count", with32(s, firstCell + 9 * 4, huge)},
        {"entry type 0", s.substr(0, firstCell + 9 * 4 + 8) + bytes::u8(0) + s.substr(firstCell + 9 * 4 + 9)},
        {"entry type 6", s.substr(0, firstCell + 9 * 4 + 8) + bytes::u8(6) + s.substr(firstCell + 9 * 4 + 9)},
        {"electrode in a header cell", s.substr(0, firstCell + 4) + bytes::i32(1) + bytes::u8(4) +
                                           s.substr(firstCell + 9)},
        {"several entries in a header cell", with32(s, firstCell, 2)},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.bytes.size(), s.size()) << c.label;
        expectRejected(c.bytes, c.label);
    }
}

// The receiver's numbers {7} replaced. Older files may hold them out of order or repeated: they are
// read as a set. The cap counts what the record claims, repeats included.
TEST_F(DamagedStream, SurveyNumbersAreReadAsASetUpToWhatAHolderCarries)
{
    const std::string s = expected();
    auto withNumbers = [&s](const std::vector<std::int32_t>& numbers) {
        std::string field = bytes::i32(static_cast<std::int32_t>(numbers.size()));
        for (std::int32_t n : numbers)
            field += bytes::i32(n);
        return s.substr(0, receiverNumbers) + field + s.substr(receiverNumbers + 8);
    };
    auto run = [](std::int32_t count, std::int32_t first, std::int32_t step) {
        std::vector<std::int32_t> numbers;
        for (std::int32_t i = 0; i < count; ++i)
            numbers.push_back(first + i * step);
        return numbers;
    };
    const auto limit = static_cast<std::int32_t>(maxSurveyNumbers);

    const std::string tooMany = "Damaged survey grid: a receiver record: 1001 survey numbers, more than the 1000 one "
                                "receiver or dipole may carry";
    struct Refused {
        const char* label;
        std::string bytes;
    } refused[] = {
        {"one more than a holder may carry", withNumbers(run(limit + 1, 1, 1))},
        {"one more, all of them the same", withNumbers(std::vector<std::int32_t>(maxSurveyNumbers + 1, 4))},
    };
    for (const auto& c : refused) {
        expectRejected(c.bytes, c.label);
        KelverGrid target;
        std::istringstream in(c.bytes, std::ios::binary);
        try {
            readKelverGrid(in, target);
            ADD_FAILURE() << c.label;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), tooMany) << c.label;
        }
    }

    std::set<int> full;
    for (std::int32_t n : run(limit, -10, 2))
        full.insert(n);
    struct Read {
        const char* label;
        std::vector<std::int32_t> stored;
        std::set<int> read;
    } reads[] = {
        {"out of order", {9, 7}, {7, 9}},
        {"out of order and repeated", {3, 1, 3}, {1, 3}},
        {"one number twice", {5, 5}, {5}},
        {"negative numbers before positive ones", {2, -4}, {-4, 2}},
        {"as many as a holder may carry", run(limit, -10, 2), full},
        {"as many, backwards", run(limit, limit * 2 - 12, -2), full},
    };
    for (const auto& c : reads) {
        KelverGrid target;
        std::istringstream in(withNumbers(c.stored), std::ios::binary);
        ASSERT_NO_THROW(readKelverGrid(in, target)) << c.label;
        EXPECT_EQ(target.getKelver(0).getSurveyNumbers(), c.read) << c.label;
        // Written back as the set, in order and once each.
        std::ostringstream out(std::ios::binary);
        writeKelverGrid(out, target);
        EXPECT_EQ(out.str(), withNumbers(std::vector<std::int32_t>(c.read.begin(), c.read.end()))) << c.label;
    }
}

TEST_F(DamagedStream, AnEntryCountReachingIntoTheNextCellsIsRejected)
{
    // Two entries claimed by the last cell: the data ends first.
    const std::string s = expected();
    expectRejected(with32(s, firstCell + 9 * 5, 2), "last cell with two entries");
    // The extra entries are present, but then the cell table is one cell short.
    std::string longer = with32(s, firstCell + 9 * 4, 2);
    expectRejected(longer, "a cell that swallows the next");
}

} // namespace
