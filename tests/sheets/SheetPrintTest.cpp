// How sheets are cut across pages.
#include "sheets/SheetPrint.h"
#include "support/RecordingPrintCanvas.h"
#include "support/SheetFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Sheets are printed on a canvas that records boxes, frames and texts page by page, so positions
// can be compared without a printer. Columns are cut into tiles, and a tile runs down all its row
// pages before the next tile starts. Cells are recorded row by row within a page, so an index into
// the boxes or texts gives row and column. The last test makes the job fail at different stages
// and looks at whether it was begun, ended or aborted.
TEST(SheetPrintTest, LayoutUnitsEqualDeviceUnitsOnTheWorkedPage)
{
    // This page size gives a scale of 100 in both directions, so a margin is 200, a narrow column
    // 350, a wide one 700 and a row 100.
    RecordingPrintCanvas canvas(4250, 6826);
    const SheetTable sheet = namedSheet(9, 60);
    QString error;
    ASSERT_TRUE(printSheet(canvas, sheet, measurePointPrintLayout, error)) << error.toStdString();
    // Nine columns make a tile of 7 and one of 2, and 60 rows exactly fill a page.
    ASSERT_EQ(canvas.pages.size(), 2u);
    const auto& first = canvas.pages[0];
    // The tile's first row: three narrow boxes, then four wide ones, each starting where the one
    // before ends.
    const std::vector<PrintRect> row0(first.boxes.begin(), first.boxes.begin() + 7);
    EXPECT_EQ(row0, (std::vector<PrintRect>{{200, 200, 550, 300},
                                            {550, 200, 900, 300},
                                            {900, 200, 1250, 300},
                                            {1250, 200, 1950, 300},
                                            {1950, 200, 2650, 300},
                                            {2650, 200, 3350, 300},
                                            {3350, 200, 4050, 300}}));
    EXPECT_EQ(first.frames, first.boxes);
    // The left edge 200 plus an indent of 20; the top 200 plus a drop of 10 gives the y below.
    EXPECT_EQ(first.texts[0].x, 220);
    EXPECT_EQ(first.texts[0].y, 210);
    EXPECT_EQ(first.texts[0].text, "c0r0");
    // With seven boxes to a row, index 7 is the first cell of the second row.
    EXPECT_EQ(first.boxes[7], (PrintRect{200, 300, 550, 400}));
    // Row 59 starts at 200 + 59 * 100 = 6100.
    EXPECT_EQ(first.boxes.back(), (PrintRect{3350, 6100, 4050, 6200}));
    EXPECT_EQ(first.texts.back().text, "c6r59");

    const auto& second = canvas.pages[1];
    ASSERT_EQ(second.boxes.size(), 120u);
    // Column 7 starts at the left margin again but keeps the wide width of its place in the sheet.
    EXPECT_EQ(second.boxes[0], (PrintRect{200, 200, 900, 300}));
    EXPECT_EQ(second.boxes[1], (PrintRect{900, 200, 1600, 300}));
    EXPECT_EQ(second.texts[1].text, "c8r0");
    EXPECT_EQ(canvas.brush, printWhite);
    EXPECT_EQ(canvas.ended, 1);
    EXPECT_EQ(canvas.aborted, 0);
}

TEST(SheetPrintTest, MetricsOfAnA4PageAtSixHundredDots)
{
    // The other widths follow from the scale of 198: 2 * 198 = 396, 3.5 * 198 = 693 and 7 * 198 =
    // 1386. Fractions are cut off, so a fifth of 198 gives 39, and a tenth of 102 gives 10.
    const SheetPrintMetrics m = SheetPrintMetrics::of(4961, 7016, receiverPrintLayout);
    EXPECT_EQ(m.horizontalScale, 198);
    EXPECT_EQ(m.leftMargin, 396);
    EXPECT_EQ(m.narrowWidth, 693);
    EXPECT_EQ(m.wideWidth, 1386);
    EXPECT_EQ(m.textIndent, 39);
    EXPECT_EQ(m.verticalScale, 102);
    EXPECT_EQ(m.firstRowTop, 204);
    EXPECT_EQ(m.firstRowBottom, 306);
    EXPECT_EQ(m.rowHeight, 102);
    EXPECT_EQ(m.textDrop, 10);
    // Unusable layouts are refused with an exception: here two zeros, below a second value larger
    // than the first.
    EXPECT_THROW(SheetPrintMetrics::of(4961, 7016, SheetPrintLayout{0, 0}), std::invalid_argument);
    EXPECT_THROW(SheetPrintMetrics::of(4961, 7016, SheetPrintLayout{3, 4}), std::invalid_argument);
}

struct PagingCase {
    int cols;
    int rows;
    SheetPrintLayout layout;
    std::vector<std::string> firstTexts; // first text of each page
    std::vector<std::size_t> boxes;      // boxes on each page
};

TEST(SheetPrintTest, TilesThenRowPagesWithoutATrailingPage)
{
    // For 8 columns and 121 rows, tiles of 5 and 3 columns meet row pages of 60, 60 and 1, giving
    // 300, 300 and 5 boxes, then 180, 180 and 3. With exactly 60 rows no empty page may follow.
    const PagingCase cases[] = {
        {9, 61, measurePointPrintLayout, {"c0r0", "c0r60", "c7r0", "c7r60"}, {420, 7, 120, 2}},
        {9, 60, measurePointPrintLayout, {"c0r0", "c7r0"}, {420, 120}},
        {7, 2, receiverPrintLayout, {"c0r0", "c5r0"}, {10, 4}},
        {8, 121, dipolePrintLayout, {"c0r0", "c0r60", "c0r120", "c5r0", "c5r60", "c5r120"}, {300, 300, 5, 180, 180, 3}},
        {3, 2, receiverPrintLayout, {"c0r0"}, {6}}, // fewer columns than a tile
    };
    for (const PagingCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows));
        RecordingPrintCanvas canvas(4961, 7016);
        QString error;
        ASSERT_TRUE(printSheet(canvas, namedSheet(c.cols, c.rows), c.layout, error));
        ASSERT_EQ(canvas.pages.size(), c.firstTexts.size());
        // The first page comes with the start of the document, so one request fewer than pages is
        // expected.
        EXPECT_EQ(canvas.newPages, static_cast<int>(c.firstTexts.size()) - 1);
        for (std::size_t p = 0; p < canvas.pages.size(); ++p) {
            EXPECT_EQ(canvas.pages[p].texts.front().text, c.firstTexts[p]) << p;
            EXPECT_EQ(canvas.pages[p].boxes.size(), c.boxes[p]) << p;
            // Every page starts at the first-row position.
            EXPECT_EQ(canvas.pages[p].boxes.front().top, 204) << p;
        }
    }
}

TEST(SheetPrintTest, NarrowColumnsFollowTheirIndexAndLongTextIsNotCut)
{
    RecordingPrintCanvas canvas(4961, 7016);
    SheetTable sheet = namedSheet(5, 2);
    sheet.setCell(0, 1, QStringLiteral("a text far longer than its narrow box"));
    QString error;
    ASSERT_TRUE(printSheet(canvas, sheet, receiverPrintLayout, error));
    const auto& boxes = canvas.pages[0].boxes;
    // Index 3 is the last narrow column, and the next box is the first wide one.
    EXPECT_EQ(boxes[3], (PrintRect{396 + 3 * 693, 204, 396 + 4 * 693, 306}));
    EXPECT_EQ(boxes[4], (PrintRect{396 + 4 * 693, 204, 396 + 4 * 693 + 1386, 306}));
    // Five columns to a row make index 5 the first cell of row 1. Its text reaches the canvas
    // whole.
    EXPECT_EQ(canvas.pages[0].texts[5].text, "a text far longer than its narrow box");
}

TEST(SheetPrintTest, FailedJobsAreAbortedAndSaySo)
{
    // Two tiles times three row pages (60, 60 and 10 rows) make the 6 pages named in the message
    // below.
    const SheetTable sheet = namedSheet(9, 130);
    {
        RecordingPrintCanvas canvas(4250, 6826);
        canvas.refuseBegin = true;
        QString error;
        EXPECT_FALSE(printSheet(canvas, sheet, measurePointPrintLayout, error));
        EXPECT_TRUE(canvas.pages.empty());
        // A document that never began has nothing to abort.
        EXPECT_EQ(canvas.aborted, 0);
        EXPECT_TRUE(error.contains(QStringLiteral("recorded failure")));
    }
    {
        RecordingPrintCanvas canvas(4250, 6826);
        // The second request for a new page is refused, which leaves two pages recorded and the
        // job aborted instead of ended.
        canvas.refuseNewPageAt = 2;
        QString error;
        EXPECT_FALSE(printSheet(canvas, sheet, measurePointPrintLayout, error));
        EXPECT_EQ(canvas.pages.size(), 2u);
        EXPECT_EQ(canvas.aborted, 1);
        EXPECT_EQ(canvas.ended, 0);
        EXPECT_EQ(error.toStdString(), "Printing stopped after page 2 of 6. recorded failure");
    }
    {
        RecordingPrintCanvas canvas(4250, 6826);
        // Row 70 lies on the second page, so the exception comes in the middle of a job. It must
        // not leave printSheet, which aborts and returns its text as the error.
        canvas.throwOnText = "c3r70";
        QString error;
        EXPECT_FALSE(printSheet(canvas, sheet, measurePointPrintLayout, error));
        EXPECT_EQ(canvas.aborted, 1);
        EXPECT_EQ(canvas.ended, 0);
        EXPECT_TRUE(error.contains(QStringLiteral("canvas broke")));
    }
    {
        RecordingPrintCanvas canvas(4250, 6826);
        QString error;
        EXPECT_FALSE(printSheet(canvas, sheet, SheetPrintLayout{0, 0}, error));
        // The layout is checked before the document begins, so a bad one starts no job.
        EXPECT_EQ(canvas.begun, 0);
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
