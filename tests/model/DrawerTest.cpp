// Painting the survey grid's cells.
#include "model/CellMetrics.h"
#include "model/KelverGridDrawer.h"
#include "support/HeadlessSurface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The fixture binds a drawer to a headless surface whose recorder keeps the paint calls as text,
// so tests compare both values and order. The surface must stay declared above the drawer, since
// members are built in that order and the drawer's constructor takes it.
class DrawerTest : public ::testing::Test {
protected:
    HeadlessSurface surface;
    KelverGridDrawer drawer{surface};
    CellMetrics metrics;
    Lines& calls() { return surface.recorder.calls; }
};

// Cell edges are left, top, right, bottom. The symbol starts 4 pixels left of the cell (64 - 4 =
// 60) and its label sits at 60 + 16, 32 + 19. The id box also starts at 60, but its right edge
// counts from the cell's own left: 64 + 25.6 = 89.6, cut to 89. The receiver's id text counts from
// 64 too, hence 66.
TEST_F(DrawerTest, ReceiverElectrodeAtDefaultSize)
{
    drawer.drawPotentialElectrode(12, 1, {64, 32, 96, 64}, false, metrics);
    // Brush and font are state on the surface, so each is set before the shape or text that uses
    // it. The brush style goes back to 0 ahead of the id box, or the box would take the symbol's
    // pattern.
    const Lines expected = {
        "brushStyle 7",        "brushColour 0x800000", "rectangle 60,32,96,64",
        "fontColour 0xFF0000", "fontBold 1",           "fontSize 8",
        "textOut 76,51 P2",    "brushColour 0x800000", "brushStyle 0",
        "rectangle 60,32,89,51", "fontColour 0xFFFFFF", "fontSize 7",
        "textOut 66,39 12",
    };
    EXPECT_EQ(calls(), expected);
}

// Selection puts two calls in front, a brush colour and a fillRect over the widened cell, so the
// usual sequence starts at index 2. The label's colour moves from index 3 to 5 and changes from
// 0xFF0000 to 0xFFFF00; its text moves from 6 to 8.
TEST_F(DrawerTest, SelectedReceiverIsHighlightedFromFourPixelsLeft)
{
    drawer.drawPotentialElectrode(3, 0, {32, 0, 64, 32}, true, metrics);
    ASSERT_GE(calls().size(), 4u);
    EXPECT_EQ(calls()[0], "brushColour 0x800000");
    EXPECT_EQ(calls()[1], "fillRect 28,0,64,32");
    EXPECT_EQ(calls()[2], "brushStyle 5");
    EXPECT_EQ(calls()[3], "brushColour 0x800000");
    EXPECT_EQ(calls()[5], "fontColour 0xFFFF00");
    EXPECT_EQ(calls()[8], "textOut 44,19 P1");
}

TEST_F(DrawerTest, ReceiverBrushPerElectrode)
{
    const BrushStyle styles[] = {BrushStyle::BDiagonal, BrushStyle::DiagCross, BrushStyle::FDiagonal};
    for (int i = 0; i < 3; ++i) {
        // The recorder accumulates, so without this the fixed indexes 0 and 6 would keep showing
        // the first electrode's calls.
        surface.recorder.clear();
        drawer.drawPotentialElectrode(1, i, {0, 0, 32, 32}, false, metrics);
        EXPECT_EQ(calls()[0], "brushStyle " + std::to_string(static_cast<int>(styles[i]))) << i;
        EXPECT_EQ(calls()[6], "textOut 12,19 P" + std::to_string(i + 1)) << i;
    }
}

// The sequence is the receiver's, but the id text counts from the shifted edge, 60 + 2 = 62, and
// not from the cell's own left.
TEST_F(DrawerTest, CurrentElectrodeAtDefaultSize)
{
    drawer.drawCurrentElectrode(7, 0, {64, 32, 96, 64}, false, false, metrics);
    const Lines expected = {
        "brushStyle 5",        "brushColour 0x0000FF", "rectangle 60,32,96,64",
        "fontColour 0x0000FF", "fontBold 1",           "fontSize 8",
        "textOut 76,51 CA",    "brushColour 0x0000FF", "brushStyle 0",
        "rectangle 60,32,89,51", "fontColour 0xFFFFFF", "fontSize 7",
        "textOut 62,39 7",
    };
    EXPECT_EQ(calls(), expected);
}

struct CurrentCase {
    int index;
    bool selected;
    bool pole;
    std::string highlight; // "" when not selected
    std::string labelColour;
    std::string label;
    std::string idBoxColour;
};

TEST_F(DrawerTest, CurrentElectrodeColours)
{
    const CurrentCase cases[] = {
        {0, false, false, "", "fontColour 0x0000FF", "textOut 12,19 CA", "brushColour 0x0000FF"},
        {1, false, true, "", "fontColour 0x0000FF", "textOut 12,19 CB", "brushColour 0x008CFF"},
        {0, true, false, "brushColour 0x0000FF", "fontColour 0x00A5FF", "textOut 12,19 CA", "brushColour 0x0000FF"},
        {1, true, true, "brushColour 0x0000FF", "fontColour 0x00A5FF", "textOut 12,19 CB", "brushColour 0x008CFF"},
    };
    for (const CurrentCase& c : cases) {
        surface.recorder.clear();
        drawer.drawCurrentElectrode(5, c.index, {0, 0, 32, 32}, c.selected, c.pole, metrics);
        const Lines& got = calls();
        // Skips the two highlight calls, so the same offsets serve both kinds of row.
        const size_t base = c.selected ? 2 : 0;
        SCOPED_TRACE(::testing::Message() << "index " << c.index << " selected " << c.selected << " pole " << c.pole);
        if (c.selected) {
            EXPECT_EQ(got[0], c.highlight);
            EXPECT_EQ(got[1], "fillRect -4,0,32,32");
        }
        EXPECT_EQ(got[base + 0], c.index == 0 ? "brushStyle 5" : "brushStyle 4");
        EXPECT_EQ(got[base + 3], c.labelColour);
        EXPECT_EQ(got[base + 6], c.label);
        EXPECT_EQ(got[base + 7], c.idBoxColour);
        EXPECT_EQ(got.back(), "textOut -2,7 5");
    }
}

// Index 2 drops three of the thirteen calls: the symbol's brush style, its brush colour and the
// label text. The outline, the font settings and the id box are still painted.
TEST_F(DrawerTest, CurrentElectrodeWithUnknownIndexHasNoBrushAndNoLabel)
{
    drawer.drawCurrentElectrode(5, 2, {0, 0, 32, 32}, false, false, metrics);
    const Lines expected = {
        "rectangle -4,0,32,32", "fontColour 0x0000FF", "fontBold 1",  "fontSize 8",
        "brushColour 0x0000FF", "brushStyle 0",        "rectangle -4,0,25,19",
        "fontColour 0xFFFFFF",  "fontSize 7",          "textOut -2,7 5",
    };
    EXPECT_EQ(calls(), expected);
}

TEST_F(DrawerTest, BoxEdgesTruncateTowardZero)
{
    // 25.6 - 30 = -4.4 truncates to -4, not -5; 19.2 - 40 = -20.8 to -20.
    drawer.drawPotentialElectrode(1, 0, {-30, -40, 2, -8}, false, metrics);
    // Index 9 is the id box. Its left and top are whole numbers, -30 - 4 and -40; the cut applies
    // to the right and bottom edges.
    EXPECT_EQ(calls()[9], "rectangle -34,-40,-4,-20");
}

// The factor is 48 / 32 = 1.5. The label goes to -4 + 24 = 20 and to 28.5, cut to 28; id font size
// 7 becomes 10.5, cut to 10. The 4 pixel shift to the left is not scaled.
TEST_F(DrawerTest, PaintingFollowsTheCellSize)
{
    metrics.setCellSize(48, 48);
    drawer.drawPotentialElectrode(9, 0, {0, 0, 48, 48}, false, metrics);
    const Lines expected = {
        "brushStyle 5",        "brushColour 0x800000", "rectangle -4,0,48,48",
        "fontColour 0xFF0000", "fontBold 1",           "fontSize 12",
        "textOut 20,28 P1",    "brushColour 0x800000", "brushStyle 0",
        "rectangle -4,0,38,28", "fontColour 0xFFFFFF", "fontSize 10",
        "textOut 3,10 9",
    };
    EXPECT_EQ(calls(), expected);
}

struct SizeCase {
    int size;
    int idTextX, idTextY, idFontSize, labelX, labelY, labelFontSize;
    float idBoxWidth, idBoxHeight;
};

// A template, since the receiver and current styles are separate types that share these member
// names.
template <class Style>
void expectScaled(const Style& s, const SizeCase& c)
{
    EXPECT_EQ(s.idTextX, c.idTextX);
    EXPECT_EQ(s.idTextY, c.idTextY);
    EXPECT_EQ(s.idFontSize, c.idFontSize);
    EXPECT_EQ(s.labelX, c.labelX);
    EXPECT_EQ(s.labelY, c.labelY);
    EXPECT_EQ(s.labelFontSize, c.labelFontSize);
    EXPECT_FLOAT_EQ(s.idBoxWidth, c.idBoxWidth);
    EXPECT_FLOAT_EQ(s.idBoxHeight, c.idBoxHeight);
    EXPECT_FLOAT_EQ(s.symbolWidth, static_cast<float>(c.size));
    EXPECT_FLOAT_EQ(s.symbolHeight, static_cast<float>(c.size));
    EXPECT_EQ(s.idBoxX, 0);
    EXPECT_EQ(s.idBoxY, 0);
    EXPECT_EQ(s.symbolX, 0);
    EXPECT_EQ(s.symbolY, 0);
}

// Integer members are cut, not rounded. At size 8 the factor is 0.25, so the id text's x goes from
// 2 to 0.5 to 0 and the label's y from 19 to 4.75 to 4, while the box keeps 6.4 by 4.8.
TEST(CellMetricsTest, SetCellSizeRescalesBothStyles)
{
    const SizeCase cases[] = {
        {32, 2, 7, 7, 16, 19, 8, 25.6f, 19.2f},
        {48, 3, 10, 10, 24, 28, 12, 38.4f, 28.8f},
        {8, 0, 1, 1, 4, 4, 2, 6.4f, 4.8f},
    };
    CellMetrics metrics;
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.size);
        metrics.setCellSize(c.size, c.size);
        EXPECT_EQ(metrics.cellWidth(), c.size);
        EXPECT_EQ(metrics.cellHeight(), c.size);
        expectScaled(metrics.potential(), c);
        expectScaled(metrics.current(), c);
        EXPECT_EQ(metrics.current().idBoxPoleColour, 0x008CFFu);
        EXPECT_EQ(metrics.potential().electrodeBrushes[1].style, BrushStyle::DiagCross);
    }
}

TEST(CellMetricsTest, UnequalSidesScaleTextsByTheirMean)
{
    CellMetrics metrics;
    // Texts use the mean side, (40 + 24) / 2 = 32, and so stay at their defaults. The box follows
    // each side by itself: 25.6 * 40 / 32 = 32 and 19.2 * 24 / 32 = 14.4.
    metrics.setCellSize(40, 24); // k = 1
    EXPECT_EQ(metrics.potential().labelX, 16);
    EXPECT_FLOAT_EQ(metrics.potential().idBoxWidth, 32.0f);
    EXPECT_FLOAT_EQ(metrics.potential().idBoxHeight, 14.4f);
    EXPECT_FLOAT_EQ(metrics.current().symbolWidth, 40.0f);
    EXPECT_FLOAT_EQ(metrics.current().symbolHeight, 24.0f);
}

// Scaling has to start from the default values, not from the current ones. Otherwise the id text's
// y of 7 would become 10.5, cut to 10, and on the way back 6.67, cut to 6.
TEST(CellMetricsTest, BackToDefaultSizeRestoresTheStartValuesExactly)
{
    CellMetrics metrics;
    metrics.setCellSize(48, 48);
    metrics.setCellSize(32, 32);
    const PotentialElectrodeStyle p;
    const CurrentElectrodeStyle c;
    EXPECT_EQ(metrics.potential().idBoxWidth, p.idBoxWidth);
    EXPECT_EQ(metrics.potential().idBoxHeight, p.idBoxHeight);
    EXPECT_EQ(metrics.current().idBoxWidth, c.idBoxWidth);
    EXPECT_EQ(metrics.current().idBoxHeight, c.idBoxHeight);
    EXPECT_EQ(metrics.potential().labelFontSize, p.labelFontSize);
    EXPECT_EQ(metrics.current().idTextY, c.idTextY);
}

// Logs the order in which the drawer sizes the grid.
class OrderSurface : public HeadlessSurface {
public:
    Lines log;
    void setEnabled(bool on) override
    {
        log.push_back(on ? "enabled" : "disabled");
        HeadlessSurface::setEnabled(on);
    }
    void setRowCount(int n) override
    {
        log.push_back("rows " + std::to_string(n));
        HeadlessSurface::setRowCount(n);
    }
    void setColCount(int n) override
    {
        log.push_back("cols " + std::to_string(n));
        HeadlessSurface::setColCount(n);
    }
};

// The exact log also shows that construction neither enables nor sizes the grid. setSize() takes
// columns before rows, yet sets the rows first.
TEST(DrawerSurfaceTest, BindingSetsDefaultCellSizeAndSetSizeEnablesFirst)
{
    OrderSurface surface;
    KelverGridDrawer drawer(surface);
    EXPECT_EQ(surface.defaultWidth, 32);
    EXPECT_EQ(surface.defaultHeight, 32);

    drawer.setSize(11, 6);
    EXPECT_EQ(surface.log, (Lines{"enabled", "rows 6", "cols 11"}));
    EXPECT_EQ(surface.colCount(), 11);
    EXPECT_EQ(surface.rowCount(), 6);
}

// repaintCell() writes the cell's present text back into it, hence the second P1 and the empty
// text for the blank cell 4,4. clearCellText() is a write of an empty string.
TEST(DrawerSurfaceTest, CellTextOperations)
{
    HeadlessSurface surface;
    const KelverGridDrawer drawer(surface);
    drawer.setCellText(3, 2, QStringLiteral("P1"));
    drawer.repaintCell(3, 2);
    drawer.repaintCell(4, 4);
    drawer.clearCellText(3, 2);

    using W = HeadlessSurface::TextWrite;
    const std::vector<W> expected = {
        {3, 2, QStringLiteral("P1")}, {3, 2, QStringLiteral("P1")}, {4, 4, QString()}, {3, 2, QString()}};
    EXPECT_EQ(surface.writes, expected);
    EXPECT_EQ(surface.cellText(3, 2), QString());
}

// A drawer points to a surface it does not own, so the surface must outlive the drawer and its
// copies.
TEST(DrawerSurfaceTest, CopiesPaintIntoTheSameGrid)
{
    HeadlessSurface surface;
    const KelverGridDrawer drawer(surface);
    const KelverGridDrawer copy = drawer;
    EXPECT_EQ(copy.surface(), &surface);
    copy.setCellText(1, 1, QStringLiteral("x"));
    EXPECT_EQ(surface.cellText(1, 1), QStringLiteral("x"));
}

// Without a surface these calls have to return before touching one; the test passes if none of
// them crashes.
TEST(DrawerSurfaceTest, UnboundDrawerDoesNothing)
{
    const KelverGridDrawer drawer;
    EXPECT_FALSE(drawer.isBound());
    drawer.setSize(5, 5);
    drawer.drawPotentialElectrode(1, 0, {0, 0, 32, 32}, true, CellMetrics{});
    drawer.drawCurrentElectrode(1, 1, {0, 0, 32, 32}, true, true, CellMetrics{});
    drawer.repaintCell(1, 1);
    drawer.setCellText(1, 1, QStringLiteral("a"));
    drawer.clearCellText(1, 1);
}

} // namespace
