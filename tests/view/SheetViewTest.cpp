// The sheet view over a window of rows: scrolling, keys, clicks and copy over sheets of any size.
#include "support/SheetFixture.h"

#include "platform/text/NumberText.h"
#include "view/SheetTableModel.h"
#include "view/SheetView.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// `receivers` receivers and `dipoles` dipoles on one survey number of a 400 x 400 grid of 2 m:
// every pair listed, 2 x receivers x dipoles measure points.
void buildSurvey(KelverGrid& g, int receivers, int dipoles)
{
    g.createGrid({makeGeoCoords(45.5, 6.25), 0.0, 2.0, 2.0, 400, 400});
    for (int i = 0; i < receivers; ++i)
        ASSERT_TRUE(g.addKelver(2 + (i % 99) * 4, 2 + (i / 99) * 3, {1}));
    for (int j = 0; j < dipoles; ++j) {
        const int x = 1 + (j % 199) * 2;
        const int y = 100 + (j / 199) * 2;
        ASSERT_TRUE(g.addDipole(x, y, x + 1, y, {1}, false));
    }
}

// A sheet view of the measure points of a survey, shown in a window of 40 rows or so.
class SheetViewTest : public SheetTest {
protected:
    void show(int receivers, int dipoles)
    {
        grid = KelverGrid();
        buildSurvey(grid, receivers, dipoles);
        bind();
        sheet.refresh();
        model = std::make_unique<SheetTableModel>(measurePoints);
        view = std::make_unique<SheetView>();
        // One cell at a time, as in the window.
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        model->attach(view.get());
        view->resize(700, 21 * 40 + 30);
        view->show();
        QApplication::processEvents();
    }

    // The "#" text of the top row drawn, read where the view draws it.
    QString topNumber() const
    {
        const QModelIndex top = view->indexAt(QPoint(2, 2));
        return top.data().toString();
    }

    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(view.get(), static_cast<Qt::Key>(k), modifiers);
        QApplication::processEvents();
    }

    std::unique_ptr<SheetTableModel> model;
    std::unique_ptr<SheetView> view;
};

TEST_F(SheetViewTest, TheViewKeepsOnlyTheRowsItShows)
{
    show(200, 250); // 100,000 rows
    const int rows = measurePoints.rowCount() - 1;
    ASSERT_EQ(rows, 100'001);
    EXPECT_EQ(view->dataRowCount(), rows);
    EXPECT_LE(model->rowCount(), 60);
    EXPECT_EQ(model->rowCount(), view->pageRows());
    EXPECT_EQ(view->verticalHeader()->count(), model->rowCount());
    QScrollBar* bar = view->verticalScrollBar();
    EXPECT_EQ(bar->maximum(), rows - model->rowCount());
    EXPECT_EQ(bar->pageStep(), model->rowCount());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(topNumber(), QStringLiteral("1"));

    // A taller view shows more rows; still no more than it shows.
    const int shorter = model->rowCount();
    view->resize(700, 21 * 50 + 30);
    QApplication::processEvents();
    EXPECT_EQ(model->rowCount(), view->pageRows());
    EXPECT_GE(model->rowCount(), shorter + 9);
    EXPECT_EQ(bar->maximum(), rows - model->rowCount());
}

// The bar's value is the first row drawn: set, dragged, stepped, or by the wheel.
TEST_F(SheetViewTest, AJumpWithTheScrollBarLandsOnTheRowItSays)
{
    show(200, 250);
    QScrollBar* bar = view->verticalScrollBar();
    const int last = bar->maximum();
    struct Case {
        const char* how;
        int to;
        bool drag;
    };
    const Case cases[] = {{"set to the middle", 50'000, false},    {"dragged to the end", last, true},
                          {"dragged to 777", 777, true},            {"set to the start", 0, false},
                          {"dragged to one before the end", last - 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        if (c.drag) {
            bar->setSliderDown(true);
            bar->setSliderPosition(c.to);
            QApplication::processEvents();
            bar->setSliderDown(false);
        } else {
            bar->setValue(c.to);
        }
        QApplication::processEvents();
        EXPECT_EQ(bar->value(), c.to);
        EXPECT_EQ(view->firstShownRow(), c.to);
        EXPECT_EQ(topNumber(), QString::number(c.to + 1));
    }

    // At the end the last row is drawn whole: the blank row that ends the sheet.
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    const QModelIndex end = view->shownIndex(view->dataRowCount() - 1, 0);
    ASSERT_TRUE(end.isValid());
    EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(end)));
    EXPECT_EQ(end.data().toString(), QString());
    EXPECT_EQ(view->shownIndex(view->dataRowCount() - 2, 0).data().toString(), QStringLiteral("100000"));

    // A step of the bar and a wheel notch move the window by rows.
    bar->setValue(1000);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(topNumber(), QStringLiteral("1002"));
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view->firstShownRow(), 1001 + model->rowCount());
    QWheelEvent wheel(QPointF(10, 10), view->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    const int before = view->firstShownRow();
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_GT(view->firstShownRow(), before);
    EXPECT_EQ(topNumber(), QString::number(view->firstShownRow() + 1));
}

// The keys move the current cell over the whole sheet, the window following it.
TEST_F(SheetViewTest, KeysMoveTheCurrentCellAcrossTheWindowsEdge)
{
    show(200, 250);
    const int rows = view->dataRowCount();
    const int page = view->pageRows();
    view->setFocus();
    view->setCurrentCell(0, 0);
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int row;
        int col;
    };
    const Case cases[] = {
        {"right", Qt::Key_Right, Qt::NoModifier, 0, 1},
        {"page down", Qt::Key_PageDown, Qt::NoModifier, page, 1},
        {"page down again", Qt::Key_PageDown, Qt::NoModifier, 2 * page, 1},
        {"up", Qt::Key_Up, Qt::NoModifier, 2 * page - 1, 1},
        {"control end", Qt::Key_End, Qt::ControlModifier, rows - 1, 8},
        {"down at the end", Qt::Key_Down, Qt::NoModifier, rows - 1, 8},
        {"up from the end", Qt::Key_Up, Qt::NoModifier, rows - 2, 8},
        {"home", Qt::Key_Home, Qt::NoModifier, rows - 2, 0},
        {"control home", Qt::Key_Home, Qt::ControlModifier, 0, 0},
        {"up at the start", Qt::Key_Up, Qt::NoModifier, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        key(c.key, c.modifiers);
        EXPECT_EQ(view->currentDataRow(), c.row);
        EXPECT_EQ(view->currentColumn(), c.col);
        // The current cell is drawn, and it is the one the view names.
        const QModelIndex at = view->currentIndex();
        ASSERT_TRUE(at.isValid());
        EXPECT_EQ(model->sheetRow(at), c.row + 1);
        EXPECT_EQ(at.column(), c.col);
        EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(at)));
        EXPECT_TRUE(view->selectionModel()->isSelected(at));
    }

    // Down on the last row drawn moves the window by one row, not a page.
    view->setCurrentCell(page - 1, 0);
    ASSERT_EQ(view->firstShownRow(), 0);
    key(Qt::Key_Down);
    EXPECT_EQ(view->currentDataRow(), page);
    EXPECT_EQ(view->firstShownRow(), 1);
}

// The cell selected stays selected while the window moves away from it and back, and it is the
// one copied.
TEST_F(SheetViewTest, ASelectionOutsideTheWindowIsKeptAndCopied)
{
    show(200, 250);
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(4000);
    QApplication::processEvents();
    // A click on the third row drawn names data row 4002, column 1 (Kr).
    const QRect third = view->visualRect(model->index(2, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, third.center());
    EXPECT_EQ(view->currentDataRow(), 4002);
    EXPECT_EQ(view->currentColumn(), 1);
    const QString kr = measurePoints.cell(1, 4003);
    ASSERT_FALSE(kr.isEmpty());

    struct Case {
        const char* where;
        int first;
        bool shown;
    };
    const Case cases[] = {{"window just below it", 4003, false}, {"far below", 90'000, false},
                          {"window just above it", 4002 - view->pageRows(), false},
                          {"its row the last drawn", 4003 - view->pageRows(), true}, {"back", 4000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        bar->setValue(c.first);
        QApplication::processEvents();
        EXPECT_EQ(view->currentDataRow(), 4002);
        EXPECT_EQ(view->currentIndex().isValid(), c.shown);
        if (c.shown) {
            EXPECT_EQ(model->sheetRow(view->currentIndex()), 4003);
            EXPECT_TRUE(view->selectionModel()->isSelected(view->currentIndex()));
        } else {
            EXPECT_FALSE(view->selectionModel()->hasSelection());
        }
        QApplication::clipboard()->clear();
        key(QKeySequence(QKeySequence::Copy)[0].key(), QKeySequence(QKeySequence::Copy)[0].keyboardModifiers());
        EXPECT_EQ(QApplication::clipboard()->text(), kr);
    }
}

// 25 million rows: the view reaches the last one, which reads as the measure point computes.
TEST_F(SheetViewTest, TheLastRowOfATwentyFiveMillionRowSheetReadsAsComputed)
{
    show(2500, 5000);
    const int points = 2 * 2500 * 5000;
    ASSERT_EQ(view->dataRowCount(), points + 1);
    EXPECT_EQ(view->verticalHeader()->count(), view->pageRows());
    view->setFocus();
    view->setCurrentCell(0, 0);
    key(Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(view->currentDataRow(), points);
    key(Qt::Key_Up);
    ASSERT_EQ(view->currentDataRow(), points - 1);
    ASSERT_TRUE(view->currentIndex().isValid());

    // The last pair: the last dipole with the last receiver's channel 2 (M = P3, N = P2).
    struct Point {
        double x;
        double y;
    };
    const auto metres = [&](const Electrode& e) { return Point{(e.getX() - 1) * 2.0, (e.getY() - 1) * 2.0}; };
    const auto distance = [](Point p, Point q) { return std::hypot(p.x - q.x, p.y - q.y); };
    const Kelver& k = grid.getKelvers().back();
    const CurrentDipole& d = grid.getDipoles().back();
    const Point a = metres(d.getElectrode(0));
    const Point b = metres(d.getElectrode(1));
    const Point m = metres(k.getElectrode(2));
    const Point n = metres(k.getElectrode(1));
    const Point report{((a.x + b.x) / 2 + (m.x + n.x) / 2) / 2, ((a.y + b.y) / 2 + (m.y + n.y) / 2) / 2};
    const double geometric = 1 / distance(a, m) - 1 / distance(a, n) - 1 / distance(b, m) + 1 / distance(b, n);
    const QStringList expected{QString::number(points),          QString::number(k.getId()),
                               QStringLiteral("CH2"),            QString::number(d.getId()),
                               numbertext::pattern(report.x, 2), numbertext::pattern(report.y, 2)};
    QStringList shown;
    for (int c = 0; c < 6; ++c)
        shown << view->shownIndex(points - 1, c).data().toString();
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(view->shownIndex(points - 1, 6).data().toString().startsWith(QLatin1Char('-')));
    EXPECT_EQ(view->shownIndex(points - 1, 7).data().toString(), numbertext::pattern(6.28318 / geometric, 1));
    EXPECT_EQ(view->shownIndex(points - 1, 8).data().toString(), QStringLiteral("1"));
    EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(view->currentIndex())));
}

} // namespace
