// The string grid widget.
#include "model/KelverGrid.h"
#include "model/CellMetrics.h"
#include "platform/widgets/PainterCanvas.h"
#include "platform/widgets/StringGrid.h"
#include "support/GridClicks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

namespace {

// Drives a shown StringGrid through its cell, size, mouse and paint calls, then tests
// PainterCanvas and its two stores by drawing into images. Grid calls count the header column and
// row as 0, while the Qt model behind them starts at the first real cell: the 5 by 4 grid made for
// each test has a model of 4 columns and 3 rows, and grid cell (3, 2) is model row 1, column 2.
// Painting is judged by pixels read back from a picture. Canvas colours are written blue, green,
// red, so 0x0000FF is red and 0x800000 navy.
class StringGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid = std::make_unique<StringGrid>();
        grid->resize(400, 300);
        grid->setColCount(5);
        grid->setRowCount(4);
        grid->show();
        // A failed assertion in SetUp skips the test body, so no test measures or grabs a window
        // that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get(), 30000));
    }
    // In the widget's own coordinates, headers and frame included; mouse events sent to the
    // viewport need the point mapped first.
    QPoint centre(int col, int row) const { return grid->cellRect(col, row).center(); }

    std::unique_ptr<StringGrid> grid;
};

} // namespace

TEST_F(StringGridTest, TextsLiveInTheCellsAndTheHeaders)
{
    grid->setCellText(0, 0, QStringLiteral("y\\x"));
    grid->setCellText(2, 0, QStringLiteral("50"));
    grid->setCellText(0, 3, QStringLiteral("100"));
    grid->setCellText(4, 3, QStringLiteral("cell"));
    // Column 9, row 9 lies outside the 5 by 4 grid: the write is dropped without growing it, and
    // reading there gives an empty text.
    grid->setCellText(9, 9, QStringLiteral("outside"));
    EXPECT_EQ(grid->cellText(2, 0), QStringLiteral("50"));
    // headerData(1) is grid column 2, and index(2, 3) takes the row first, so it is grid column 4,
    // row 3.
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("50"));
    EXPECT_EQ(grid->model()->headerData(2, Qt::Vertical).toString(), QStringLiteral("100"));
    EXPECT_EQ(grid->model()->index(2, 3).data().toString(), QStringLiteral("cell"));
    EXPECT_EQ(grid->cellText(9, 9), QString());
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(grid->model()->columnCount(), 4);

    // Shrinking drops what falls outside; growing back shows empty cells.
    grid->setColCount(3);
    // With 3 columns, columns 0 to 2 remain, so the label of column 2 outlives the shrink and the
    // cell in column 4 does not.
    grid->setColCount(5);
    EXPECT_EQ(grid->cellText(4, 3), QString());
    EXPECT_EQ(grid->cellText(2, 0), QStringLiteral("50"));
    // Without even a header row the model must report 0 rows, not 0 - 1.
    grid->setRowCount(0);
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(grid->model()->rowCount(), 0);
}

TEST_F(StringGridTest, TheHeaderTextsVersionMovesWithEveryHeaderChangeAndOnlyThen)
{
    grid->setCellText(2, 0, QStringLiteral("50"));
    grid->setCellText(0, 2, QStringLiteral("100"));
    struct Case {
        const char* what;
        std::function<void()> change;
        bool moves;
    };
    // The cases run in order on one grid, and later ones lean on earlier ones: the column label
    // given again is no change because the first case left 52 there. Going from 5 to 7 columns
    // counts as a header change though no label is written.
    const Case cases[] = {
        {"a column label", [&] { grid->setCellText(2, 0, QStringLiteral("52")); }, true},
        {"a row label", [&] { grid->setCellText(0, 2, QStringLiteral("102")); }, true},
        {"the corner", [&] { grid->setCellText(0, 0, QStringLiteral("y\\x")); }, true},
        {"the same column label again", [&] { grid->setCellText(2, 0, QStringLiteral("52")); }, false},
        {"the same row label again", [&] { grid->setCellText(0, 2, QStringLiteral("102")); }, false},
        {"a node cell", [&] { grid->setCellText(3, 3, QStringLiteral("text")); }, false},
        {"a label outside the grid", [&] { grid->setCellText(9, 0, QStringLiteral("9")); }, false},
        {"more columns", [&] { grid->setColCount(7); }, true},
        {"the same row count", [&] { grid->setRowCount(4); }, false},
        {"fewer rows", [&] { grid->setRowCount(3); }, true},
    };
    for (const Case& c : cases) {
        const std::uint64_t before = grid->headerTextsVersion();
        c.change();
        EXPECT_EQ(grid->headerTextsVersion() != before, c.moves) << c.what;
    }
}

TEST_F(StringGridTest, SizesAreOnePerAxisHeadersIncluded)
{
    grid->setDefaultCellSize(32, 32);
    EXPECT_EQ(grid->columnWidthAt(0), 32);
    EXPECT_EQ(grid->verticalHeader()->width(), 32);
    EXPECT_EQ(grid->horizontalHeader()->height(), 32);
    grid->setAllColumnWidths(8);
    grid->setAllRowHeights(64);
    EXPECT_EQ(grid->columnWidthAt(3), 8);
    // columnWidth(2) and columnWidthAt(3) name one column: the first counts as the model does, the
    // second counts the header column too.
    EXPECT_EQ(grid->columnWidth(2), 8);
    EXPECT_EQ(grid->rowHeight(1), 64);
    EXPECT_EQ(grid->rowHeightAt(0), 64);
    grid->setColCount(50);
    EXPECT_EQ(grid->columnWidth(45), 8) << "new columns take the size";
}

// Counts the paints of one widget.
class PaintCount : public QObject {
public:
    // Counting starts at once, so tests flush pending paints before they make a counter; Qt drops
    // the filter when the counter is destroyed.
    explicit PaintCount(QWidget* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(StringGridTest, ALabelGivenAsItStandsRepaintsNothing)
{
    // An open of a survey on the same grid gives every label again.
    grid->setCellText(2, 0, QStringLiteral("50"));
    // Paints asked for by the first label are done here, or they would be counted below.
    QApplication::processEvents();
    const PaintCount counter(grid->horizontalHeader()->viewport());
    grid->setCellText(2, 0, QStringLiteral("50"));
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    grid->setCellText(2, 0, QStringLiteral("52"));
    QApplication::processEvents();
    EXPECT_GT(counter.paints, 0);
}

// Header sizes set while held are laid out once, at the end, with the last values; sizes that end
// where they started lay nothing out, so the scroll bars are not repainted (an open of a survey of
// the same grid sets the header column to the cells' width, then widens it for its labels).
TEST_F(StringGridTest, HeldHeaderSizesAreLaidOutOnceAndOnlyWhenChanged)
{
    // 59 columns of 32 pixels make 1888, far beyond the 400-pixel widget, so there is a scroll bar
    // to watch.
    grid->setColCount(60);
    grid->setRowCount(60);
    grid->setDefaultCellSize(32, 32);
    grid->setHeaderColumnWidth(48);
    // Whatever the sizes above left to repaint is painted before the count starts.
    QApplication::processEvents();
    grid->repaint();
    const PaintCount scrollBar(grid->horizontalScrollBar());
    {
        // While this object lives, header sizes are noted but not applied; they are laid out when
        // it goes, so the end of the block matters.
        const StringGrid::HeldHeaderSizes held(*grid);
        grid->setHeaderColumnWidth(32);
        grid->setHeaderRowHeight(20);
        EXPECT_EQ(grid->columnWidthAt(0), 32) << "noted at once";
        EXPECT_EQ(grid->verticalHeader()->width(), 48) << "laid out at the end";
        // Back to 48 and 32, the sizes before the block, so its end has nothing to lay out.
        grid->setHeaderColumnWidth(48);
        grid->setHeaderRowHeight(32);
    }
    grid->setHeaderColumnWidth(48);
    // A paint of the cells alone paints whatever else was left to repaint with them.
    QApplication::processEvents();
    grid->viewport()->repaint();
    EXPECT_EQ(grid->verticalHeader()->width(), 48);
    EXPECT_EQ(scrollBar.paints, 0);

    {
        const StringGrid::HeldHeaderSizes held(*grid);
        grid->setHeaderColumnWidth(32);
        grid->setHeaderColumnWidth(56);
        grid->setHeaderRowHeight(40);
    }
    EXPECT_EQ(grid->verticalHeader()->width(), 56);
    EXPECT_EQ(grid->horizontalHeader()->height(), 40);
    EXPECT_EQ(grid->cellRect(1, 1).topLeft(), QPoint(56, 40) + QPoint(grid->frameWidth(), grid->frameWidth()))
        << "the cells start beside the new headers";
}

TEST_F(StringGridTest, MouseToCellCountsHeadersAsZeroAndBeyondAsMinusOne)
{
    struct Case {
        QPoint pos;
        int col;
        int row;
    };
    const QRect corner = grid->cellRect(0, 0);
    const QRect last = grid->cellRect(4, 3);
    // Each axis is answered alone: a point right of the last column but level with row 1 gives -1
    // and 1, and one below the last row under the header column gives 0 and -1.
    const Case cases[] = {{centre(2, 2), 2, 2},
                          {centre(0, 2), 0, 2},
                          {centre(3, 0), 3, 0},
                          {corner.center(), 0, 0},
                          {last.bottomRight() + QPoint(10, 10), -1, -1},
                          {QPoint(last.right() + 10, centre(1, 1).y()), -1, 1},
                          {QPoint(centre(0, 0).x(), last.bottom() + 10), 0, -1}};
    for (const Case& c : cases) {
        int col = 99;
        int row = 99;
        grid->mouseToCell(c.pos, col, row);
        EXPECT_EQ(col, c.col) << c.pos.x() << "," << c.pos.y();
        EXPECT_EQ(row, c.row) << c.pos.x() << "," << c.pos.y();
    }
}

TEST_F(StringGridTest, DoubleClickNamesTheCell)
{
    std::vector<std::pair<int, int>> clicks;
    QObject::connect(grid.get(), &StringGrid::cellDoubleClicked, [&](int c, int r) { clicks.emplace_back(c, r); });
    doubleClickCell(grid.get(), 3, 2);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], std::make_pair(3, 2));
    EXPECT_EQ(grid->currentCol(), 3);
    EXPECT_EQ(grid->currentRow(), 2);
}

TEST_F(StringGridTest, RightClickLeavesTheSelection)
{
    grid->setCurrentCell(1, 1);
    // The click lands on cell (3, 3), away from cell (1, 1), which must stay both current and
    // selected.
    QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier,
                      grid->viewport()->mapFrom(grid.get(), centre(3, 3)));
    EXPECT_EQ(grid->currentCol(), 1);
    EXPECT_EQ(grid->currentRow(), 1);
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(grid->selectionRange(left, top, right, bottom));
    EXPECT_EQ(left, 1);
    EXPECT_EQ(bottom, 1);
}

TEST_F(StringGridTest, SelectionRangeIsOrdered)
{
    // The drag runs backwards, from (4, 3) up and left to (2, 1), and the shift-click extends to
    // the same end. The range must come out sorted all the same: left 2, top 1, right 4, bottom 3.
    const QPoint from = grid->viewport()->mapFrom(grid.get(), centre(4, 3));
    const QPoint to = grid->viewport()->mapFrom(grid.get(), centre(2, 1));
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(grid->viewport(), to);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, to);
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(grid->selectionRange(left, top, right, bottom));
    EXPECT_EQ(left, 2);
    EXPECT_EQ(top, 1);
    EXPECT_EQ(right, 4);
    EXPECT_EQ(bottom, 3);
}

TEST_F(StringGridTest, PainterGetsEveryCellWithTheNarrowedRectangle)
{
    std::set<std::pair<int, int>> painted;
    CellRect seen;
    // The rectangle given starts 4 pixels right of the cell's left edge; filling from left - 4
    // undoes that and reaches the edge again.
    grid->setCellPainter([&](int col, int row, const CellRect& rect) {
        painted.insert({col, row});
        if (col == 2 && row == 2) {
            seen = rect;
            grid->canvas().setBrushColour(0x00FFFF); // yellow
            grid->canvas().fillRect({rect.left - 4, rect.top, rect.right, rect.bottom});
        }
        if (col == 3 && row == 0) {
            grid->canvas().setBrushColour(0x00FFFF);
            grid->canvas().fillRect({rect.left - 4, rect.top, rect.right, rect.bottom});
        }
    });
    // grab() renders the widget before it returns, so the painter has filled painted and seen from
    // here on.
    const QImage image = grid->grab().toImage();
    EXPECT_TRUE(painted.count({1, 1}));
    EXPECT_TRUE(painted.count({4, 3}));
    EXPECT_TRUE(painted.count({2, 0}));
    EXPECT_TRUE(painted.count({0, 3}));
    const QRect cell = grid->cellRect(2, 2);
    const QPoint inViewport = grid->viewport()->mapFrom(grid.get(), cell.topLeft());
    // For a cell 64 wide at x, the rectangle runs from x + 4 to x + 63: that is 59 pixels, and 59
    // + 4 is the width less the grid line.
    EXPECT_EQ(seen.left, inViewport.x() + 4);
    // The cell rectangle leaves out the grid line.
    EXPECT_EQ(seen.right - seen.left + 4, cell.width() - 1);
    EXPECT_EQ(image.pixelColor(cell.center()), QColor(255, 255, 0));
    // This pixel lies in the strip left of the rectangle given, so it turns yellow through the
    // left - 4 of the fill.
    EXPECT_EQ(image.pixelColor(cell.topLeft() + QPoint(1, 3)), QColor(255, 255, 0)) << "the fill covers the cell";
    EXPECT_EQ(image.pixelColor(grid->cellRect(3, 0).center()), QColor(255, 255, 0)) << "header cells too";
    EXPECT_NE(image.pixelColor(grid->cellRect(1, 2).center()), QColor(255, 255, 0));
}

TEST_F(StringGridTest, TheGridModelPaintsItsElectrodesThroughTheCanvas)
{
    // A single column to begin with, so the columns used below come from the model.
    grid->setColCount(1);
    KelverGrid model(*grid);
    model.createGrid({makeGeoCoords(45, 3), 0, 50, 50, 5, 4});
    ASSERT_TRUE(model.addKelver(2, 2, {}));
    const GridSelection none;
    grid->setCellPainter([&](int col, int row, const CellRect& rect) {
        if (!model.isCellEmpty(col, row))
            model.drawCell(col, row, rect, model.isSelectedCell(none, col, row), CellMetrics{});
    });
    const QImage image = grid->grab().toImage();
    // The id box of P2 is navy, the empty neighbour stays white.
    const QRect p2 = grid->cellRect(2, 2);
    const QColor box = image.pixelColor(p2.topLeft() + QPoint(4, 4));
    EXPECT_EQ(box, QColor(0, 0, 128));
    EXPECT_EQ(image.pixelColor(grid->cellRect(4, 4).center()), QColor(255, 255, 255));
    EXPECT_EQ(grid->cellText(2, 0), QStringLiteral("50"));
}

TEST_F(StringGridTest, SelectedCellsAndTextsAreDrawnWhereEmptyCellsAreLeftBare)
{
    grid->setCellText(3, 2, QStringLiteral("MMMM"));
    // Model rows and columns 0 to 1 are grid cells (1, 1) to (2, 2), so (2, 2) is selected and the
    // text in (3, 2) stands outside the selection.
    grid->selectionModel()->select(QItemSelection(grid->model()->index(0, 0), grid->model()->index(1, 1)),
                                   QItemSelectionModel::Select);
    const QImage image = grid->grab().toImage();
    const QColor base = grid->palette().color(QPalette::Base);
    const QColor highlight = grid->palette().color(QPalette::Active, QPalette::Highlight);
    // Counts the pixels that differ from the background, leaving out the cell's outermost ones so
    // that a grid line on the edge is not taken for text.
    auto differsFromBase = [&](const QRect& cell) {
        int found = 0;
        for (int y = cell.top() + 1; y < cell.bottom(); ++y)
            for (int x = cell.left() + 1; x < cell.right(); ++x)
                found += image.pixelColor(x, y) != base ? 1 : 0;
        return found;
    };
    const QColor selected = image.pixelColor(centre(2, 2));
    EXPECT_NE(selected, base) << "a selected cell is highlighted";
    // Qt picks the colour group by whether the window is active, which this test does not settle,
    // so either highlight will do.
    EXPECT_TRUE(selected == highlight || selected == grid->palette().color(QPalette::Inactive, QPalette::Highlight))
        << qPrintable(selected.name());
    EXPECT_GT(differsFromBase(grid->cellRect(3, 2)), 4) << "a cell's text is drawn";
    EXPECT_EQ(differsFromBase(grid->cellRect(4, 3)), 0) << "an empty cell shows the base";
}

TEST(PainterCanvas, LeavesThePainterAsItFoundItAndKeepsToItsClip)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Font, pen, brush and hint are set away from their defaults, so that a state reset rather
    // than restored would show after the block.
    const QFont font(QStringLiteral("DejaVu Sans"), 9);
    painter.setFont(font);
    painter.setPen(QColor(0, 255, 0));
    painter.setBrush(QColor(0, 0, 255));
    painter.setRenderHint(QPainter::Antialiasing, true);
    {
        // The clip covers pixels 10 to 19 both ways, while the fill and the rectangle span the
        // whole image and the text starts at 22, beyond it. The painter's state is compared after
        // the block, when the canvas is gone.
        PainterCanvas canvas(painter, QFont(), QRect(10, 10, 10, 10));
        canvas.setBrushColour(0x0000FF);
        canvas.fillRect({0, 0, 40, 40});
        canvas.rectangle(0, 0, 40, 40);
        canvas.setFontSize(20);
        canvas.textOut(22, 22, QStringLiteral("W"));
    }
    EXPECT_EQ(painter.pen().color(), QColor(0, 255, 0));
    EXPECT_EQ(painter.brush().color(), QColor(0, 0, 255));
    EXPECT_EQ(painter.font(), font);
    EXPECT_TRUE(painter.testRenderHint(QPainter::Antialiasing));
    EXPECT_FALSE(painter.hasClipping());
    painter.end();
    EXPECT_EQ(image.pixelColor(15, 15), QColor(255, 0, 0)) << "inside the clip";
    for (const QPoint outside : {QPoint(5, 5), QPoint(25, 15), QPoint(15, 25), QPoint(0, 0), QPoint(26, 30)})
        EXPECT_EQ(image.pixelColor(outside), QColor(255, 255, 255)) << outside.x() << ", " << outside.y();
}

TEST(PainterCanvas, HatchTilesDrawWhatTheirPatternBrushesDraw)
{
    struct Case {
        BrushStyle style;
        Qt::BrushStyle pattern;
        QColor colour;
        QRect area;
    };
    // Areas off the pattern's 8-pixel period and larger than a tile, so that the phase and the
    // repeat both show.
    const Case cases[] = {
        {BrushStyle::FDiagonal, Qt::FDiagPattern, QColor(0, 0, 255), QRect(3, 5, 70, 45)},
        {BrushStyle::BDiagonal, Qt::BDiagPattern, QColor(255, 0, 0), QRect(1, 0, 33, 66)},
        {BrushStyle::DiagCross, Qt::DiagCrossPattern, QColor(0, 128, 0), QRect(7, 9, 50, 50)},
        {BrushStyle::FDiagonal, Qt::FDiagPattern, QColor(12, 34, 56), QRect(0, 0, 80, 80)},
    };
    // One store serves every case: the first and last ask for the same style in different colours,
    // so a tile found by style alone would draw the wrong colour.
    HatchTiles tiles;
    for (const Case& c : cases) {
        QImage expected(80, 80, QImage::Format_RGB32);
        QImage drawn(80, 80, QImage::Format_RGB32);
        expected.fill(Qt::white);
        drawn.fill(Qt::white);
        {
            QPainter painter(&expected);
            painter.fillRect(c.area, QBrush(c.colour, c.pattern));
        }
        // Asked twice: the second brush is the one kept.
        (void)tiles.brush(c.style, c.colour);
        {
            QPainter painter(&drawn);
            painter.fillRect(c.area, tiles.brush(c.style, c.colour));
        }
        EXPECT_EQ(drawn, expected) << static_cast<int>(c.style) << " " << qPrintable(c.colour.name());
    }
}

TEST(PainterCanvas, TextsLaidOutOnceDrawWhatTextsLaidOutEachTimeDraw)
{
    struct Case {
        const char* text;
        int points;
        bool bold;
        BrushStyle brush;
    };
    // The same texts in several sizes one after another, as zoom steps give them, backed by a solid
    // brush (whose box takes the text's width) or not.
    const Case cases[] = {
        {"P1", 7, true, BrushStyle::FDiagonal}, {"P1", 12, true, BrushStyle::FDiagonal},
        {"123", 7, false, BrushStyle::Solid},   {"123", 12, false, BrushStyle::Solid},
        {"CA", 4, true, BrushStyle::BDiagonal}, {"9999", 2, false, BrushStyle::Solid},
        {"P1", 7, true, BrushStyle::Solid},     {"W", 18, true, BrushStyle::DiagCross},
    };
    // Shared by both rounds: in the second each text has been laid out before. P1 comes at 7 and
    // at 12 points, so a layout found by text alone would be drawn in the wrong size.
    TextLayouts layouts;
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            auto draw = [&](TextLayouts* with) {
                QImage image(60, 40, QImage::Format_RGB32);
                image.fill(Qt::white);
                QPainter painter(&image);
                PainterCanvas canvas(painter, QFont(QStringLiteral("DejaVu Sans")), std::nullopt, nullptr, with);
                canvas.setBrushStyle(c.brush);
                canvas.setBrushColour(0x800000);
                canvas.setFontColour(0xFF0000);
                canvas.setFontBold(c.bold);
                canvas.setFontSize(c.points);
                canvas.textOut(3, 5, QString::fromLatin1(c.text));
                painter.end();
                return image;
            };
            EXPECT_EQ(draw(&layouts), draw(nullptr))
                << c.text << " at " << c.points << (round ? ", laid out already" : "");
        }
    }
}

TEST(PainterCanvas, FollowsTheOldCanvasRules)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PainterCanvas canvas(painter, QFont());
        canvas.setBrushColour(0x0000FF);
        canvas.setBrushStyle(BrushStyle::BDiagonal);
        // The right and bottom bounds are left out: 0 to 20 paints pixels 0 to 19, so 19 is
        // outline and 20 stays white.
        canvas.rectangle(0, 0, 20, 20);
        canvas.setBrushStyle(BrushStyle::Solid);
        canvas.setBrushColour(0x800000);
        canvas.fillRect({20, 20, 30, 30});
        canvas.setFontColour(0xFFFFFF);
        canvas.setFontSize(7);
        canvas.textOut(30, 30, QStringLiteral("7"));
    }
    EXPECT_EQ(image.pixelColor(0, 5), QColor(0, 0, 0)) << "black outline";
    EXPECT_EQ(image.pixelColor(19, 5), QColor(0, 0, 0)) << "outline inside the right edge";
    EXPECT_EQ(image.pixelColor(20, 5), QColor(255, 255, 255));
    int red = 0;
    int white = 0;
    // The 16 by 16 inside, 256 pixels, clear of the outline; whatever is not pure red counts as
    // white.
    for (int y = 2; y < 18; ++y)
        for (int x = 2; x < 18; ++x)
            (image.pixelColor(x, y) == QColor(255, 0, 0) ? red : white) += 1;
    EXPECT_GT(red, 10) << "hatch lines in the brush colour";
    EXPECT_GT(white, 100) << "the background shows between them";
    EXPECT_EQ(image.pixelColor(25, 25), QColor(0, 0, 128));
    // The text starts at (30, 30), just past the filled square, so navy in this strip can come
    // from nothing but the box behind the text. The glyph's own pixels take some of its 40.
    int backed = 0;
    for (int y = 30; y < 40; ++y)
        for (int x = 30; x < 34; ++x)
            backed += image.pixelColor(x, y) == QColor(0, 0, 128) ? 1 : 0;
    EXPECT_GT(backed, 5) << "a solid brush backs the text";
}
