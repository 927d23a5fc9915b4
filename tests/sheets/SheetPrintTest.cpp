// How sheets are cut across pages.
#include "sheets/SheetPrint.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Records a job: its pages, the boxes and texts drawn on each, and how it ended.
class RecordingCanvas : public PrintCanvas {
public:
    struct Text {
        int x;
        int y;
        std::string text;
    };
    struct Page {
        std::vector<PrintRect> boxes;
        std::vector<PrintRect> frames;
        std::vector<Text> texts;
    };

    RecordingCanvas(int width, int height) : width(width), height(height) {}

    bool beginDocument() override
    {
        ++begun;
        if (refuseBegin)
            return false;
        pages.emplace_back();
        return true;
    }
    bool newPage() override
    {
        ++newPages;
        if (newPages == refuseNewPageAt)
            return false;
        pages.emplace_back();
        return true;
    }
    bool endDocument() override
    {
        ++ended;
        return true;
    }
    void abortDocument() override { ++aborted; }
    QString errorString() const override { return QStringLiteral("recorded failure"); }
    int pageWidth() const override { return width; }
    int pageHeight() const override { return height; }
    int resolution() const override { return 600; }
    void setFont(const PrintFont&) override {}
    void setBrushColor(std::uint32_t rgb) override { brush = rgb; }
    void rectangle(const PrintRect& rect) override
    {
        EXPECT_EQ(brush, printWhite) << "boxes are filled white";
        pages.back().boxes.push_back(rect);
    }
    void frameRect(const PrintRect& rect) override
    {
        EXPECT_EQ(brush, printBlack) << "frames are black";
        pages.back().frames.push_back(rect);
    }
    void textOut(int x, int y, const QString& text) override
    {
        if (!throwOnText.empty() && text.toStdString() == throwOnText)
            throw std::runtime_error("canvas broke");
        pages.back().texts.push_back({x, y, text.toStdString()});
    }
    void line(int, int, int, int) override {}

    int width;
    int height;
    std::vector<Page> pages;
    std::uint32_t brush = printWhite;
    int begun = 0;
    int newPages = 0;
    int ended = 0;
    int aborted = 0;
    bool refuseBegin = false;
    int refuseNewPageAt = 0;
    std::string throwOnText;
};

// Cell texts name their place: "c<col>r<row>".
SheetTable namedSheet(int cols, int rows)
{
    SheetTable t;
    t.reset(cols, rows);
    for (int c = 0; c < cols; ++c) {
        for (int r = 0; r < rows; ++r)
            t.setCell(c, r, QStringLiteral("c%1r%2").arg(c).arg(r));
    }
    return t;
}

TEST(SheetPrintTest, LayoutUnitsEqualDeviceUnitsOnTheWorkedPage)
{
    RecordingCanvas canvas(4250, 6826);
    const SheetTable sheet = namedSheet(9, 60);
    QString error;
    ASSERT_TRUE(printSheet(canvas, sheet, measurePointPrintLayout, error)) << error.toStdString();
    ASSERT_EQ(canvas.pages.size(), 2u);
    const auto& first = canvas.pages[0];
    const std::vector<PrintRect> row0(first.boxes.begin(), first.boxes.begin() + 7);
    EXPECT_EQ(row0, (std::vector<PrintRect>{{200, 200, 550, 300},
                                            {550, 200, 900, 300},
                                            {900, 200, 1250, 300},
                                            {1250, 200, 1950, 300},
                                            {1950, 200, 2650, 300},
                                            {2650, 200, 3350, 300},
                                            {3350, 200, 4050, 300}}));
    EXPECT_EQ(first.frames, first.boxes);
    EXPECT_EQ(first.texts[0].x, 220);
    EXPECT_EQ(first.texts[0].y, 210);
    EXPECT_EQ(first.texts[0].text, "c0r0");
    EXPECT_EQ(first.boxes[7], (PrintRect{200, 300, 550, 400}));
    EXPECT_EQ(first.boxes.back(), (PrintRect{3350, 6100, 4050, 6200}));
    EXPECT_EQ(first.texts.back().text, "c6r59");

    const auto& second = canvas.pages[1];
    ASSERT_EQ(second.boxes.size(), 120u);
    EXPECT_EQ(second.boxes[0], (PrintRect{200, 200, 900, 300}));
    EXPECT_EQ(second.boxes[1], (PrintRect{900, 200, 1600, 300}));
    EXPECT_EQ(second.texts[1].text, "c8r0");
    EXPECT_EQ(canvas.brush, printWhite);
    EXPECT_EQ(canvas.ended, 1);
    EXPECT_EQ(canvas.aborted, 0);
}

TEST(SheetPrintTest, MetricsOfAnA4PageAtSixHundredDots)
{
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
    const PagingCase cases[] = {
        {9, 61, measurePointPrintLayout, {"c0r0", "c0r60", "c7r0", "c7r60"}, {420, 7, 120, 2}},
        {9, 60, measurePointPrintLayout, {"c0r0", "c7r0"}, {420, 120}},
        {7, 2, receiverPrintLayout, {"c0r0", "c5r0"}, {10, 4}},
        {8, 121, dipolePrintLayout, {"c0r0", "c0r60", "c0r120", "c5r0", "c5r60", "c5r120"}, {300, 300, 5, 180, 180, 3}},
        {3, 2, receiverPrintLayout, {"c0r0"}, {6}}, // fewer columns than a tile
    };
    for (const PagingCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows));
        RecordingCanvas canvas(4961, 7016);
        QString error;
        ASSERT_TRUE(printSheet(canvas, namedSheet(c.cols, c.rows), c.layout, error));
        ASSERT_EQ(canvas.pages.size(), c.firstTexts.size());
        EXPECT_EQ(canvas.newPages, static_cast<int>(c.firstTexts.size()) - 1);
        for (std::size_t p = 0; p < canvas.pages.size(); ++p) {
            EXPECT_EQ(canvas.pages[p].texts.front().text, c.firstTexts[p]) << p;
            EXPECT_EQ(canvas.pages[p].boxes.size(), c.boxes[p]) << p;
            // Every page starts at the first-row position.
            EXPECT_EQ(canvas.pages[p].boxes.front().top, 204) << p;
        }
    }
}

// Widened to the sheet's columns, a layout prints every row whole on one page, inside the page.
TEST(SheetPrintTest, AWholeRowLayoutKeepsEachRowOnOnePage)
{
    struct Case {
        int cols;
        int rows;
        SheetPrintLayout layout;
        SheetPrintLayout whole;
    };
    const Case cases[] = {{9, 61, measurePointPrintLayout, {9, 3}},
                          {7, 2, receiverPrintLayout, {7, 4}},
                          {8, 121, dipolePrintLayout, {8, 4}},
                          {3, 2, receiverPrintLayout, {5, 4}}, // fewer columns than a tile stays
                          {2, 2, SheetPrintLayout{5, 4}, {5, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows));
        const SheetPrintLayout whole = wholeRowLayout(c.layout, c.cols);
        EXPECT_EQ(whole.columnsPerPage, c.whole.columnsPerPage);
        EXPECT_EQ(whole.narrowColumns, c.whole.narrowColumns);
        RecordingCanvas canvas(4961, 7016);
        QString error;
        const SheetTable sheet = namedSheet(c.cols, c.rows);
        ASSERT_TRUE(printSheet(canvas, sheet, whole, error));
        const std::size_t rowPages = static_cast<std::size_t>((c.rows + sheetRowsPerPage - 1) / sheetRowsPerPage);
        ASSERT_EQ(canvas.pages.size(), rowPages);
        for (std::size_t p = 0; p < canvas.pages.size(); ++p) {
            const auto& page = canvas.pages[p];
            EXPECT_EQ(page.boxes.size() % static_cast<std::size_t>(c.cols), 0u) << p;
            for (std::size_t b = 0; b < page.texts.size(); ++b) {
                // Row by row, all of a row's columns in order.
                const int row = static_cast<int>(p) * sheetRowsPerPage + static_cast<int>(b) / c.cols;
                const int col = static_cast<int>(b) % c.cols;
                // GCC 12 at -O3 sees an impossible length in the inlined concatenation's char_traits copies.
#pragma GCC diagnostic push
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
                EXPECT_EQ(page.texts[b].text, std::string("c") + std::to_string(col) + "r" + std::to_string(row));
#pragma GCC diagnostic pop
            }
            for (const PrintRect& box : page.boxes)
                EXPECT_LE(box.right, 4961) << p;
        }
    }
}

TEST(SheetPrintTest, NarrowColumnsFollowTheirIndexAndLongTextIsNotCut)
{
    RecordingCanvas canvas(4961, 7016);
    SheetTable sheet = namedSheet(5, 2);
    sheet.setCell(0, 1, QStringLiteral("a text far longer than its narrow box"));
    QString error;
    ASSERT_TRUE(printSheet(canvas, sheet, receiverPrintLayout, error));
    const auto& boxes = canvas.pages[0].boxes;
    EXPECT_EQ(boxes[3], (PrintRect{396 + 3 * 693, 204, 396 + 4 * 693, 306}));
    EXPECT_EQ(boxes[4], (PrintRect{396 + 4 * 693, 204, 396 + 4 * 693 + 1386, 306}));
    EXPECT_EQ(canvas.pages[0].texts[5].text, "a text far longer than its narrow box");
}

TEST(SheetPrintTest, FailedJobsAreAbortedAndSaySo)
{
    const SheetTable sheet = namedSheet(9, 130);
    {
        RecordingCanvas canvas(4250, 6826);
        canvas.refuseBegin = true;
        QString error;
        EXPECT_FALSE(printSheet(canvas, sheet, measurePointPrintLayout, error));
        EXPECT_TRUE(canvas.pages.empty());
        EXPECT_EQ(canvas.aborted, 0);
        EXPECT_TRUE(error.contains(QStringLiteral("recorded failure")));
    }
    {
        RecordingCanvas canvas(4250, 6826);
        canvas.refuseNewPageAt = 2;
        QString error;
        EXPECT_FALSE(printSheet(canvas, sheet, measurePointPrintLayout, error));
        EXPECT_EQ(canvas.pages.size(), 2u);
        EXPECT_EQ(canvas.aborted, 1);
        EXPECT_EQ(canvas.ended, 0);
        EXPECT_EQ(error.toStdString(), "Printing stopped after page 2 of 6. recorded failure");
    }
    {
        RecordingCanvas canvas(4250, 6826);
        canvas.throwOnText = "c3r70";
        QString error;
        EXPECT_FALSE(printSheet(canvas, sheet, measurePointPrintLayout, error));
        EXPECT_EQ(canvas.aborted, 1);
        EXPECT_EQ(canvas.ended, 0);
        EXPECT_TRUE(error.contains(QStringLiteral("canvas broke")));
    }
    {
        RecordingCanvas canvas(4250, 6826);
        QString error;
        EXPECT_FALSE(printSheet(canvas, sheet, SheetPrintLayout{0, 0}, error));
        EXPECT_EQ(canvas.begun, 0);
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
