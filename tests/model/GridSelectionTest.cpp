// Selection in the grid model and its texts.
#include "GridFixture.h"

#include <QLocale>

#include <algorithm>

namespace {

using Cells = std::vector<std::pair<int, int>>;
using Lines = std::vector<std::string>;

// --- Selection ----------------------------------------------------------------------------------

TEST_F(GridTest, ClickingAnEmptyCellKeepsTheSelection)
{
    make(8, 8);
    grid.addKelver(2, 2, {});
    grid.addDipole(5, 5, 6, 5, {}, false);
    // The selection holds a receiver and a list of dipoles side by side: (2, 2) is P2 of receiver
    // 1 and sets kelverIndex, (6, 5) is CB of dipole 1 and sets dipoleIndices. Both are record
    // indices counted from 0, not ids counted from 1.
    grid.selectCell(selection, 2, 2);
    grid.selectCell(selection, 6, 5);
    // Forget the repaints of the two selections above, so that the check for no writes covers just
    // the empty cell and the header cell.
    surface.clearWrites();
    grid.selectCell(selection, 7, 7);
    grid.selectCell(selection, 0, 0);
    EXPECT_EQ(selection.kelverIndex, 0);
    EXPECT_EQ(selection.dipoleIndices, std::vector<std::int32_t>{0});
    EXPECT_TRUE(surface.writes.empty());
    // Neither cell was clicked. They are P3 of the receiver and CA of the dipole, so the whole
    // receiver and the whole dipole stay highlighted.
    EXPECT_TRUE(grid.isSelectedCell(selection, 3, 2));
    EXPECT_TRUE(grid.isSelectedCell(selection, 5, 5));
}

TEST_F(GridTest, SelectingRepaintsTheOldAndTheNewCellsOnly)
{
    make(8, 8);
    grid.addKelver(2, 2, {});
    grid.addKelver(5, 5, {});
    grid.selectCell(selection, 2, 2);
    surface.clearWrites();
    grid.selectCell(selection, 6, 5);
    EXPECT_EQ(selection.kelverIndex, 1);
    // The first three cells are P1, P2 and P3 of the receiver that lost the selection, the last
    // three those of the new one. Without a repaint of the old cells, two receivers would look
    // selected at once.
    EXPECT_EQ(surface.writtenCells(), (Cells{{2, 1}, {2, 2}, {3, 2}, {5, 4}, {5, 5}, {6, 5}}));
    // The texts are written back unchanged.
    EXPECT_EQ(surface.cellText(2, 1), QString());

    // A pole's remote CB has no cell to repaint.
    grid.addDipole(3, 6, electrodeInfinity, electrodeInfinity, {}, true);
    surface.clearWrites();
    grid.selectCell(selection, 3, 6);
    // Receiver index 1 is still selected here, yet its cells are not written again: picking a
    // dipole repaints dipole cells, and of this one just CA has a cell.
    EXPECT_EQ(surface.writtenCells(), (Cells{{3, 6}}));
}

TEST_F(GridTest, ReceiverAndDipoleSelectionsAreIndependent)
{
    make(10, 10);
    // Receivers 1 to 3 have their P2 on columns 2, 5 and 8 of row 2, so the receiver selected
    // below has record index 3 and id 4. A mix-up of index and id would show.
    for (int i = 0; i < 3; ++i)
        grid.addKelver(2 + 3 * i, 2, {});
    grid.addKelver(3, 6, {}); // receiver 4
    grid.addDipole(8, 8, 9, 9, {}, false);
    grid.addDipole(8, 8, 9, 7, {}, false);
    grid.selectCell(selection, 8, 8);
    ASSERT_EQ(selection.dipoleIndices, (std::vector<std::int32_t>{0, 1}));

    grid.selectCell(selection, 3, 6);
    EXPECT_EQ(selection.kelverIndex, 3);
    EXPECT_EQ(selection.dipoleIndices.size(), 2u);
    // In order: P1, P2 and P3 of receiver 4, the CA cell shared by both dipoles, then the CB of
    // each dipole.
    for (auto [col, row] : Cells{{3, 5}, {3, 6}, {4, 6}, {8, 8}, {9, 9}, {9, 7}})
        EXPECT_TRUE(grid.isSelectedCell(selection, col, row)) << col << "," << row;
    // Two electrodes of receivers that are not selected, an empty cell and the header corner.
    for (auto [col, row] : Cells{{2, 1}, {5, 2}, {7, 7}, {0, 0}})
        EXPECT_FALSE(grid.isSelectedCell(selection, col, row)) << col << "," << row;
}

TEST_F(GridTest, ACellSelectsEveryDipoleWithAnElectrodeThere)
{
    make(10, 10);
    grid.addDipole(2, 2, 3, 3, {}, false);  // 0: elsewhere
    grid.addDipole(4, 4, 6, 6, {}, false);  // 1: CA here
    grid.addDipole(4, 4, 7, 7, {}, false);  // 2: CA here
    grid.addDipole(8, 2, 4, 4, {}, false);  // 3: CB here
    grid.selectCell(selection, 2, 2);
    // Dipole index 0, selected just before, has no electrode on (4, 4). It must drop out, because
    // a new dipole selection replaces the old list instead of adding to it.
    grid.selectCell(selection, 4, 4);
    EXPECT_EQ(selection.dipoleIndices, (std::vector<std::int32_t>{1, 2, 3}));
    for (auto [col, row] : Cells{{4, 4}, {6, 6}, {7, 7}, {8, 2}})
        EXPECT_TRUE(grid.isSelectedCell(selection, col, row)) << col << "," << row;
    EXPECT_FALSE(grid.isSelectedCell(selection, 2, 2));

    // Electrodes that share the cell only after rounding count too; emptied records never.
    grid.clearGrid(selection);
    // Calls alternate CA and CB, so dipole 1 has CA at 3.2 and dipole 2 has CA at 2.8. Both round
    // to column 3, although their stored positions differ; a comparison of exact positions would
    // miss them.
    grid.placeCurrentElectrode(3.2, 5.0, {});
    grid.placeCurrentElectrode(9, 9, {});
    grid.placeCurrentElectrode(2.8, 5.0, {});
    grid.placeCurrentElectrode(9, 8, {});
    // Dipole 3 stands exactly on (3, 5) and is then removed. Its emptied record, index 2, must not
    // turn up in the selection.
    grid.addDipole(3, 5, 1, 1, {}, false);
    grid.removeDipole(3);
    grid.selectCell(selection, 3, 5);
    EXPECT_EQ(selection.dipoleIndices, (std::vector<std::int32_t>{0, 1}));
}

TEST_F(GridTest, TheHighlightFollowsTheSelectedReceiversP1Cell)
{
    make(10, 10);
    grid.addKelver(3, 3, {});
    grid.selectCell(selection, 3, 3);
    // The receiver keeps P2 on (3, 3) and P3 on (4, 3), and its record stays selected. The
    // highlight still goes out on both, since it depends on what the former P1 cell (3, 2) holds,
    // and that is now nothing.
    grid.removePotentialElectrodeAt(3, 2, 1); // P1
    EXPECT_EQ(selection.kelverIndex, 0);
    EXPECT_FALSE(grid.isSelectedCell(selection, 3, 3));
    EXPECT_FALSE(grid.isSelectedCell(selection, 4, 3));

    // Another receiver's electrode on that cell is highlighted instead.
    grid.placePotentialElectrodeFor(5, 2, 3, 2, {});
    // Receiver 5 now has P2 on (3, 2), where P1 of receiver 1 stood, and P1 on (7, 7). Its cells
    // light up while kelverIndex still points at receiver 1, so highlight and selected record can
    // belong to different receivers.
    grid.placePotentialElectrodeFor(5, 1, 7, 7, {});
    EXPECT_TRUE(grid.isSelectedCell(selection, 3, 2));
    EXPECT_TRUE(grid.isSelectedCell(selection, 7, 7));
    EXPECT_FALSE(grid.isSelectedCell(selection, 3, 3));
}

// Removal by id empties the record but leaves the selection's index alone. The next addKelver
// fills record 0 again, with its old id 1, so the new receiver appears selected without a click.
TEST_F(GridTest, ANewReceiverInTheSelectedEmptiedRecordIsSelected)
{
    make(10, 10);
    grid.addKelver(3, 3, {});
    grid.selectCell(selection, 3, 3);
    grid.removeKelver(1);
    EXPECT_FALSE(grid.isSelectedCell(selection, 3, 3));
    grid.addKelver(6, 6, {});
    EXPECT_TRUE(grid.isSelectedCell(selection, 6, 5));
    EXPECT_EQ(grid.getSelectedKRInfoKRId(selection), "1");
}

TEST_F(GridTest, SurveyNumbersInUse)
{
    make(10, 10);
    EXPECT_TRUE(grid.getAllSurveyNumbers().empty());
    grid.addKelver(2, 2, {7, 3});
    grid.addKelver(5, 2, {1});
    grid.addDipole(8, 8, 9, 9, {12, 3}, false);
    grid.removeKelver(1);
    // Number 7 belonged to receiver 1 alone, yet it is still listed after the removal: an emptied
    // record keeps its survey numbers until it is filled again.
    EXPECT_EQ(grid.getAllSurveyNumbers(), (std::set<int>{1, 3, 7, 12}));
    grid.addKelver(2, 6, {2}); // reuses the emptied record
    // Filling the record replaces {7, 3} by {2}. Number 7 disappears, while 3 stays because the
    // dipole also carries it.
    EXPECT_EQ(grid.getAllSurveyNumbers(), (std::set<int>{1, 2, 3, 12}));
    grid.clearGrid();
    EXPECT_TRUE(grid.getAllSurveyNumbers().empty());
}

// --- Painting a cell --------------------------------------------------------------------------------

class CellPainting : public GridTest {
protected:
    void SetUp() override { make(8, 8); }
    Lines paint(int col, int row, bool selected)
    {
        // The recorder collects calls across paints, so it is emptied first and the result holds
        // the calls of this one cell.
        surface.recorder.clear();
        // Cells are 32 pixels square with the corner at (col * 32, row * 32). Cell (2, 3) spans 64
        // to 96 across and 96 to 128 down; the painted rectangle in the tests below starts 4
        // pixels further left, at 60.
        grid.drawCell(col, row, CellRect{col * 32, row * 32, col * 32 + 32, row * 32 + 32}, selected, CellMetrics{});
        return surface.recorder.calls;
    }
    // Tells a pole from a dipole by brush colour. The cell has to be painted unselected: a
    // selected dipole cell sets 0x0000FF a third time for its background fill, and the count of 2
    // would no longer match.
    bool paintsAsPole(int col, int row)
    {
        const Lines calls = paint(col, row, false);
        const bool pole = std::count(calls.begin(), calls.end(), "brushColour 0x008CFF") == 1;
        const bool dipole = std::count(calls.begin(), calls.end(), "brushColour 0x0000FF") == 2;
        // Exactly one of the two patterns must match. An empty cell matches neither and fails
        // here, instead of passing quietly as "not a pole".
        EXPECT_NE(pole, dipole);
        return pole;
    }
};

TEST_F(CellPainting, ReceiverElectrodeAtTheDefaultSize)
{
    grid.addKelver(2, 3, {});
    const Lines expected = {
        "brushStyle 7",          "brushColour 0x800000", "rectangle 60,96,96,128",
        "fontColour 0xFF0000",   "fontBold 1",           "fontSize 8",
        "textOut 76,115 P2",     "brushColour 0x800000", "brushStyle 0",
        "rectangle 60,96,89,115", "fontColour 0xFFFFFF", "fontSize 7",
        "textOut 66,103 1",
    };
    EXPECT_EQ(paint(2, 3, false), expected);
    const Lines selected = paint(2, 2, true);
    // Indices up to 8 are read below. A selected cell starts with two extra calls, a brush colour
    // and a fill, so the electrode label moves from index 6 to index 8.
    ASSERT_GE(selected.size(), 9u);
    EXPECT_EQ(selected[0], "brushColour 0x800000");
    EXPECT_EQ(selected[1], "fillRect 60,64,96,96");
    EXPECT_EQ(selected[2], "brushStyle 5");
    EXPECT_EQ(selected[5], "fontColour 0xFFFF00");
    EXPECT_EQ(selected[8], "textOut 76,83 P1");
}

TEST_F(CellPainting, CurrentElectrodeAtTheDefaultSize)
{
    grid.addDipole(3, 3, 4, 4, {}, false);
    grid.addDipole(5, 5, 3, 3, {}, false);
    // The cell shows its last entry: CB of dipole 2.
    const Lines expected = {
        "brushColour 0x0000FF", "fillRect 92,96,128,128", "brushStyle 4",
        "brushColour 0x0000FF", "rectangle 92,96,128,128", "fontColour 0x00A5FF",
        "fontBold 1",           "fontSize 8",             "textOut 108,115 CB",
        "brushColour 0x0000FF", "brushStyle 0",           "rectangle 92,96,121,115",
        "fontColour 0xFFFFFF",  "fontSize 7",             "textOut 94,103 2",
    };
    // The full list is compared, so the order counts too: background fill, pattern, electrode
    // label, then the frame and number of the dipole.
    EXPECT_EQ(paint(3, 3, true), expected);
}

TEST_F(CellPainting, DipolesPaintAsPolesWhenAnElectrodeIsOffTheGrid)
{
    grid.addDipole(2, 2, 3, 3, {}, false);
    EXPECT_FALSE(paintsAsPole(2, 2));
    EXPECT_FALSE(paintsAsPole(3, 3));

    grid.addDipole(4, 4, electrodeInfinity, electrodeInfinity, {}, true);
    EXPECT_TRUE(paintsAsPole(4, 4));
    // Column 20 is finite but lies beyond the last column, which is enough for a pole.
    grid.addDipole(5, 5, 20, 3, {}, true);
    EXPECT_TRUE(paintsAsPole(5, 5));
    grid.placeCurrentElectrode(6, 6, {}); // CB not placed yet
    EXPECT_TRUE(paintsAsPole(6, 6));
    // The call stores CB without making a cell entry and returns false, so its result is not
    // asserted. The dipole is complete from here on, and the next call starts a new one with CA.
    grid.placeCurrentElectrode(6, 0, {}); // CB on the header row
    EXPECT_TRUE(paintsAsPole(6, 6));
    grid.placeCurrentElectrode(7, 7, {});
    grid.placeCurrentElectrode(8.6, 2, {}); // rounds to column sizeX
    EXPECT_TRUE(paintsAsPole(7, 7));
}

TEST_F(CellPainting, EmptyCellsPaintNothing)
{
    EXPECT_TRUE(paint(3, 3, false).empty());
    // Asking for the selected look makes no difference: the header corner has no electrode entry
    // to paint.
    EXPECT_TRUE(paint(0, 0, true).empty());
}

// --- Selection texts ----------------------------------------------------------------------------

class SelectionTexts : public GridTest {
protected:
    // With a spacing of 5 and the first node at position 1, a position p from 1 upwards reads as
    // (p - 1) * 5 metres in the texts below.
    void SetUp() override { make(12, 12, 5.0, 5.0); }
    void TearDown() override
    {
        // The default locale belongs to the whole process. Left on German or French, it would put
        // decimal commas into the numbers of tests that run later.
        QLocale::setDefault(QLocale::c());
    }
    std::vector<QString> kelverTexts() const
    {
        // Tests address these by position: 0 is the id, 1 to 3 are X, Y and coordinates of P1, 4
        // to 6 those of P2, 7 to 9 those of P3, and 10 the survey numbers.
        return {grid.getSelectedKRInfoKRId(selection),   grid.getSelectedKRInfoP1X(selection), grid.getSelectedKRInfoP1Y(selection),
                grid.getSelectedKRInfoP1Coordinates(selection, CoordinateFormat::LatLongDecimal), grid.getSelectedKRInfoP2X(selection), grid.getSelectedKRInfoP2Y(selection),
                grid.getSelectedKRInfoP2Coordinates(selection, CoordinateFormat::LatLongDecimal), grid.getSelectedKRInfoP3X(selection), grid.getSelectedKRInfoP3Y(selection),
                grid.getSelectedKRInfoP3Coordinates(selection, CoordinateFormat::LatLongDecimal), grid.getSelectedKRInfoSurveyNumber(selection)};
    }
    // CB X, CB Y, CB coordinates of the single selected dipole.
    std::vector<QString> cbTexts() const
    {
        const auto x = grid.getSelectedDipInfoCBX(selection);
        const auto y = grid.getSelectedDipInfoCBY(selection);
        const auto c = grid.getSelectedDipInfoCBCoordinates(selection, CoordinateFormat::LatLongDecimal);
        EXPECT_EQ(x.size(), 1u);
        EXPECT_EQ(y.size(), 1u);
        EXPECT_EQ(c.size(), 1u);
        // EXPECT does not stop the function, and ASSERT cannot be used in one that returns a
        // value. This guard keeps the [0] accesses in range; the empty result then fails the
        // caller's comparison.
        if (x.size() != 1 || y.size() != 1 || c.size() != 1)
            return {};
        return {x[0], y[0], c[0]};
    }
};

TEST_F(SelectionTexts, NothingSelected)
{
    for (const QString& text : kelverTexts())
        EXPECT_TRUE(text.isEmpty());
    // The receiver getters above answer with an empty string. The list getters from here on give
    // an empty container, not one that holds an empty text.
    EXPECT_TRUE(grid.getSelectedKRInfoSurveyNumberList(selection).empty());
    EXPECT_TRUE(grid.getSelectedDipInfoDipId(selection).empty());
    EXPECT_TRUE(grid.getSelectedDipInfoCAX(selection).empty());
    EXPECT_TRUE(grid.getSelectedDipInfoCBCoordinates(selection, CoordinateFormat::LatLongDecimal).empty());
    EXPECT_TRUE(grid.getSelectedDipInfoSurveyNumber(selection).empty());
}

TEST_F(SelectionTexts, ReceiverInMetres)
{
    grid.addKelver(3, 2, {10, 1, 2}); // P1 (3, 1), P2 (3, 2), P3 (4, 2)
    grid.selectCell(selection, 3, 2);
    const std::vector<QString> texts = kelverTexts();
    EXPECT_EQ(texts[0], "1");
    // P1 X is (3 - 1) * 5 = 10, P1 Y (1 - 1) * 5 = 0, P2 Y (2 - 1) * 5 = 5 and P3 X (4 - 1) * 5 =
    // 15. The survey numbers are joined in numeric order, unlike the list in the next test.
    EXPECT_EQ(texts[1], "10.00");
    EXPECT_EQ(texts[2], "0.00");
    EXPECT_EQ(texts[5], "5.00");
    EXPECT_EQ(texts[7], "15.00");
    EXPECT_EQ(texts[10], "1,2,10");

    // The selection is not renewed after the switch: the numbers are formatted at each call with
    // the default locale of that moment.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(grid.getSelectedKRInfoP1X(selection), "10,00");
    EXPECT_EQ(grid.getSelectedKRInfoP2Y(selection), "5,00");
}

TEST_F(SelectionTexts, SurveyNumberListInCodeUnitOrder)
{
    struct Case {
        std::set<int> numbers;
        std::vector<QString> texts;
    };
    // The list is a set of strings, compared character by character: "10" comes before "2", and
    // "99" before "999" because it is a prefix of it.
    const Case cases[] = {
        {{10, 1, 2}, {"1", "10", "2"}},
        {{}, {}},
        {{0, 5, 35}, {"0", "35", "5"}},
        {{999, 1000, 99}, {"1000", "99", "999"}},
    };
    for (const Case& c : cases) {
        // Each case uses the same cells, so the previous receiver has to go first; otherwise
        // addKelver would refuse the taken cells.
        grid.clearGrid(selection);
        grid.addKelver(3, 2, c.numbers);
        grid.selectCell(selection, 3, 2);
        const std::set<QString> list = grid.getSelectedKRInfoSurveyNumberList(selection);
        EXPECT_EQ(std::vector<QString>(list.begin(), list.end()), c.texts);
    }
    // Removing the selected receiver ends the selection.
    grid.removeSelectedKelver(selection);
    EXPECT_TRUE(grid.getSelectedKRInfoSurveyNumberList(selection).empty());
}

TEST_F(SelectionTexts, PartlyBuiltReceiver)
{
    grid.placePotentialElectrode(1, 1, {4});
    grid.selectCell(selection, 1, 1);
    const std::vector<QString> texts = kelverTexts();
    EXPECT_EQ(texts[0], "1");
    EXPECT_EQ(texts[1], "0.00");
    EXPECT_EQ(texts[2], "0.00");
    EXPECT_EQ(texts[3], toDisplayString(origin, CoordinateFormat::LatLongDecimal, false)); // P1 on the origin
    // Indices 4 to 9 are the texts of P2 and P3, not placed yet. They are empty rather than
    // "0.00", which is a real position, as P1 shows.
    for (int i = 4; i <= 9; ++i)
        EXPECT_TRUE(texts[static_cast<std::size_t>(i)].isEmpty()) << i;
    EXPECT_EQ(texts[10], "4");
}

TEST_F(SelectionTexts, SixSignificantDigitsThenTwoDecimals)
{
    grid.createGrid({origin, 0.0, 12345.678, 5.0, 3, 3});
    grid.addKelver(1, 2, {});
    grid.selectCell(selection, 1, 2);
    // P3 is at column 2, so its offset is one spacing, 12345.678. Six significant digits make it
    // 12345.7, and two decimals then give 12345.70; rounding straight to two decimals would give
    // 12345.68.
    EXPECT_EQ(grid.getSelectedKRInfoP3X(selection), "12345.70");
}

TEST_F(SelectionTexts, CurrentElectrodeTextsAndInfinity)
{
    struct Case {
        double cbX, cbY;
        std::vector<QString> texts; // CB X, CB Y; coordinates "inf" or a position
        bool coordinatesInfinite;
    } cases[] = {
        {electrodeInfinity, electrodeInfinity, {"inf", "inf"}, true},
        {12000, 5, {"inf", "20.00"}, true},
        {5, 12000, {"inf", "inf"}, true},
        {9999, 5, {"inf", "20.00"}, true},
        {9998.5, 5, {"49987.50", "20.00"}, false},
        {-2, 3, {"-10.00", "10.00"}, false},
    };
    // The limit lies between positions 9998.5, shown as (9998.5 - 1) * 5 = 49987.50, and 9999,
    // shown as "inf". A far X leaves Y readable, but a far Y turns both texts to "inf". A negative
    // position is multiplied as it is: -2 * 5 = -10.00, not (-2 - 1) * 5.
    for (const auto& c : cases) {
        grid.clearGrid(selection);
        ASSERT_TRUE(grid.addDipole(3, 4, c.cbX, c.cbY, {}, true));
        grid.selectCell(selection, 3, 4);
        const auto texts = cbTexts();
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[0], c.texts[0]) << c.cbX << "," << c.cbY;
        EXPECT_EQ(texts[1], c.texts[1]) << c.cbX << "," << c.cbY;
        if (c.coordinatesInfinite) {
            EXPECT_EQ(texts[2], "inf");
        } else {
            EXPECT_FALSE(texts[2].isEmpty() || texts[2] == "inf");
        }
        EXPECT_EQ(grid.getSelectedDipInfoCAX(selection), std::vector<QString>{"10.00"});
        EXPECT_EQ(grid.getSelectedDipInfoCAY(selection), std::vector<QString>{"15.00"});
        EXPECT_FALSE(grid.getSelectedDipInfoCACoordinates(selection, CoordinateFormat::LatLongDecimal)[0].isEmpty());
    }
}

TEST_F(SelectionTexts, CbSpacingYApplies)
{
    grid.createGrid({origin, 0.0, 5.0, 10.0, 12, 12});
    ASSERT_TRUE(grid.addDipole(3, 4, 12000, 5, {}, true));
    grid.selectCell(selection, 3, 4);
    // Y uses its own spacing, (5 - 1) * 10 = 40.00. With equal spacings, as in the test above, a
    // mix-up of X and Y would not show.
    EXPECT_EQ(cbTexts(), (std::vector<QString>{"inf", "40.00", "inf"}));
}

TEST_F(SelectionTexts, DipoleWithOnlyCaPlaced)
{
    grid.placeCurrentElectrode(2, 2, {6});
    grid.selectCell(selection, 2, 2);
    // A CB that is not placed still gives one text per getter, an empty one. That keeps it apart
    // from a remote CB, which reads "inf".
    EXPECT_EQ(cbTexts(), (std::vector<QString>{"", "", ""}));
    EXPECT_EQ(grid.getSelectedDipInfoCAX(selection), std::vector<QString>{"5.00"});
    EXPECT_EQ(grid.getSelectedDipInfoSurveyNumber(selection), std::vector<QString>{"6"});
}

TEST_F(SelectionTexts, TwoSelectedDipolesLineUp)
{
    grid.addDipole(1, 1, 1, 2, {}, false);
    grid.addDipole(4, 4, 6, 4, {3, 1}, false);
    grid.addDipole(2, 2, 4, 4, {}, false);
    grid.selectCell(selection, 4, 4);
    // Entry i of each list belongs to the same dipole. Dipole 2 has CA at (4 - 1) * 5 = 15 and CB
    // at (6 - 1) * 5 = 25; dipole 3 has CA at 5 and CB at 15. Dipole 3 has no survey numbers and
    // gives an empty text, since leaving it out would shift the list.
    EXPECT_EQ(grid.getSelectedDipInfoDipId(selection), (std::vector<QString>{"2", "3"}));
    EXPECT_EQ(grid.getSelectedDipInfoCAX(selection), (std::vector<QString>{"15.00", "5.00"}));
    EXPECT_EQ(grid.getSelectedDipInfoCBX(selection), (std::vector<QString>{"25.00", "15.00"}));
    EXPECT_EQ(grid.getSelectedDipInfoSurveyNumber(selection), (std::vector<QString>{"1,3", ""}));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(grid.getSelectedDipInfoCBY(selection), (std::vector<QString>{"15,00", "15,00"}));
}

TEST_F(SelectionTexts, CoordinateTextsInEachForm)
{
    grid.createGrid({origin, 30.0, 5.0, 5.0, 12, 12});
    grid.addKelver(4, 6, {});
    grid.selectCell(selection, 4, 6);
    for (CoordinateFormat form : {CoordinateFormat::LatLongDecimal, CoordinateFormat::LatLongDms, CoordinateFormat::Utm}) {
        const QString text = grid.getSelectedKRInfoP2Coordinates(selection, form);
        // P2 at (4, 6) has the offsets (4 - 1) * 5 = 15 and (6 - 1) * 5 = 25.
        // localToCoordinateText takes these offsets in metres, not grid positions, and the grid
        // angle of 30 enters both ways of getting the text.
        EXPECT_FALSE(text.isEmpty()) << int(form);
        // The electrode's text and the model's conversion of its offset agree.
        EXPECT_EQ(text, grid.localToCoordinateText(15.0, 25.0, form)) << int(form);
        // P3 is one column, 5 metres, away from P2, so each form must be fine enough to tell the
        // two apart.
        EXPECT_NE(text, grid.getSelectedKRInfoP3Coordinates(selection, form)) << int(form);
    }
    EXPECT_TRUE(grid.getSelectedKRInfoP2Coordinates(selection, CoordinateFormat::LatLongDecimal).startsWith("45.")) << grid.getSelectedKRInfoP2Coordinates(selection, CoordinateFormat::LatLongDecimal).toStdString();
    // The Mgrs form gives an empty text even though the electrode is placed, which is why the loop
    // above leaves it out.
    EXPECT_TRUE(grid.getSelectedKRInfoP2Coordinates(selection, CoordinateFormat::Mgrs).isEmpty());
}

} // namespace
