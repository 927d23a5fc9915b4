// A large survey grid through the main window: edits and undo repaint only the cells they
// change, and undo after 15 edits brings every state back.
#include "support/GridViewFixture.h"

#include <QPaintEvent>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using CellSet = std::set<std::pair<int, int>>;

// Collects what the grid's cell area is asked to paint.
class PaintRecorder : public QObject {
public:
    QRegion painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

// Everything of a model but its cells, which are compared as tables (a full stream of four
// million cells per state would cost more than the test), and the selection shown with it.
std::string recordsOf(const KelverGrid& g, const GridSelection& selection)
{
    std::ostringstream out(std::ios::binary);
    for (const Kelver& k : g.getKelvers())
        out << k;
    for (const CurrentDipole& d : g.getDipoles())
        out << d;
    out << g.getNextKelverId() << ' ' << g.getCurrentKelverId() << ' ' << int(g.getNextPotentialType()) << ' '
        << g.getNextDipoleId() << ' ' << g.getCurrentDipoleId() << ' ' << int(g.getNextCurrentType()) << ' '
        << g.getKelverCount() << ' ' << g.getDipoleCount() << ' ' << selection.kelverIndex;
    for (std::int32_t index : selection.dipoleIndices)
        out << ' ' << index;
    return out.str();
}

// `shown` is the grid view's selection with the live model.
void expectSameModel(const KelverGrid& live, const GridSelection& shown, const SurveyState& state)
{
    EXPECT_TRUE(live.getCells() == state.grid.getCells());
    EXPECT_EQ(recordsOf(live, shown), recordsOf(state.grid, state.selection));
}

class LargeGridTest : public GridViewTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Four million cells: cheap to build, far more than a full repaint could hide.
        open(2000, 2000);
        grid()->viewport()->installEventFilter(&recorder);
        QApplication::processEvents();
    }

    // The cells on screen that the last paints touched.
    CellSet paintedCells()
    {
        CellSet cells;
        for (int col = 1; col <= 40; ++col) {
            for (int row = 1; row <= 40; ++row) {
                const QRect r = grid()->visualRect(grid()->model()->index(row - 1, col - 1)).adjusted(1, 1, -1, -1);
                if (r.intersects(grid()->viewport()->rect()) && recorder.painted.intersects(r))
                    cells.emplace(col, row);
            }
        }
        return cells;
    }

    template <typename F>
    CellSet paintsOf(F&& action)
    {
        QApplication::processEvents();
        recorder.painted = QRegion();
        action();
        QApplication::processEvents();

        return paintedCells();
    }

    PaintRecorder recorder;
};

TEST_F(LargeGridTest, AnEditAndItsUndoRepaintOnlyTheCellsTheyChange)
{
    choose(PlacementMode::Kelver);
    // The grid's first click gives it the focus, which repaints it whole: an edit and its undo
    // come first.
    dblClick(20, 8);
    child<QAction>("Undo")->trigger();
    const CellSet receiver{{5, 4}, {5, 5}, {6, 5}};
    const CellSet placed = paintsOf([&] { dblClick(5, 5); });
    ASSERT_EQ(shown(5, 5), (CellEntry{1, ElectrodeType::P2}));
    // The receiver's cells, and the current cell moving from (20, 8) to the clicked one.
    CellSet allowed = receiver;
    allowed.emplace(20, 8);
    for (const auto& cell : receiver)
        EXPECT_TRUE(placed.count(cell)) << cell.first << "," << cell.second;
    for (const auto& cell : placed)
        EXPECT_TRUE(allowed.count(cell)) << "repainted " << cell.first << "," << cell.second;

    const CellSet undone = paintsOf([&] { child<QAction>("Undo")->trigger(); });
    ASSERT_TRUE(model().isCellEmpty(5, 5));
    EXPECT_EQ(undone, receiver);
}

TEST_F(LargeGridTest, UndoAfterFifteenEditsRestoresEachState)
{
    choose(PlacementMode::PotentialElectrode);
    std::vector<SurveyState> states;
    for (int i = 0; i < 15; ++i) {
        dblClick(2 + (i % 5) * 3, 2 + (i / 5) * 4);
        states.push_back({model(), main->gridView().selection()});
    }
    ASSERT_EQ(main->session().history().undoCount(), 15u);
    // Fifteen states are kept: the one after the first edit is the oldest.
    for (int k = 13; k >= 0; --k) {
        child<QAction>("Undo")->trigger();
        SCOPED_TRACE("undo to the state after edit " + std::to_string(k + 1));
        expectSameModel(model(), main->gridView().selection(), states[static_cast<std::size_t>(k)]);
    }
    EXPECT_FALSE(model().isCellEmpty(2, 2));
    for (std::size_t k = 1; k < 15; ++k) {
        child<QAction>("Redo")->trigger();
        SCOPED_TRACE("redo to the state after edit " + std::to_string(k + 1));
        expectSameModel(model(), main->gridView().selection(), states[k]);
    }
}

} // namespace
