// The survey grid in the main window: placement, selection, clears, undo and redo.
#include "support/GridViewFixture.h"
#include "support/ImageChecks.h"

#include <QDir>
#include "dialogs/SurveyNumberFrm.h"
#include "support/HeadlessSurface.h"
#include "support/SurveySetUp.h"

#include <QComboBox>
#include <QSpinBox>

#include <functional>
#include <stdexcept>
#include <tuple>

namespace {

using Mode = PlacementMode;
constexpr ElectrodeType P1 = ElectrodeType::P1;
constexpr ElectrodeType P2 = ElectrodeType::P2;
constexpr ElectrodeType P3 = ElectrodeType::P3;
constexpr ElectrodeType CA = ElectrodeType::CA;
constexpr ElectrodeType CB = ElectrodeType::CB;

// One double click to replay: the mode to choose first, then the cell. Column 0 and row 0 are the
// headers, so the first node is cell (1, 1), not (0, 0).
struct Click {
    Mode mode;
    int col;
    int row;
};

// What a cell must show afterwards: the id of its receiver or dipole, and which electrode of it
// sits there. It is compared with shown(), which gives one entry even where several dipoles share
// the cell.
struct Cell {
    int col;
    int row;
    CellEntry entry;
};


} // namespace

// Table test: each case replays its double clicks on a new grid, then checks the cells, the texts
// of the selection panel and the history. Ids start at 1 again in each case, so the expected texts
// don't depend on the order of the cases.
TEST_F(GridViewTest, EachModePlacesWhatItNamesAndThePanelDescribesIt)
{
    struct Case {
        const char* name;
        std::vector<Click> clicks;
        std::vector<Cell> cells; // every electrode cell that is not empty afterwards
        // The counts and the next values as the panel's edits show them. nextCurrent is "CB" while
        // a dipole has only its CA. nextDipoleId has already moved to "2" by then, because the CA
        // alone uses up the id.
        QString kelvers, dipoles, nextKelverId, nextElectrode, nextCurrent, nextDipoleId;
        // Texts of the receiver strip, empty when no receiver is selected. Coordinates are in
        // metres with two decimals.
        QString krId, krP1X, krP3Y;
        // Ids the dipole combo must list, in order. The last one must be the one shown.
        std::vector<QString> dipIds;
        // The CB text has three forms: a coordinate, "inf" for a pole whose CB is at infinity, and
        // empty while the CB is still awaited.
        QString caX, cbX;
    };
    // With 50 m spacing a node lies at (col - 1) * 50, (row - 1) * 50. A receiver click on (2, 3)
    // puts P2 there, P1 one row up at (2, 2) and P3 one column right at (3, 3), so P1 X is 50.00
    // and P3 Y is 100.00. In the refusal case (3, 3) is taken, (6, 3) would need P3 in column 7 of
    // a grid that ends at 6, (2, 1) would need P1 in header row 0, and (0, 3) is itself a header.
    const Case cases[] = {
        {"whole receiver around the clicked node",
         {{Mode::Kelver, 2, 3}},
         {{2, 2, {1, P1}}, {2, 3, {1, P2}}, {3, 3, {1, P3}}},
         "1", "0", "2", "P1", "CA", "1", "1", "50.00", "100.00", {}, "", ""},
        {"occupied, border and header cells refuse a receiver",
         {{Mode::Kelver, 2, 3}, {Mode::Kelver, 3, 3}, {Mode::Kelver, 6, 3}, {Mode::Kelver, 2, 1}, {Mode::Kelver, 0, 3}},
         {{2, 2, {1, P1}}, {2, 3, {1, P2}}, {3, 3, {1, P3}}},
         "1", "0", "2", "P1", "CA", "1", "1", "50.00", "100.00", {}, "", ""},
        {"potential electrodes one at a time",
         {{Mode::PotentialElectrode, 2, 2}, {Mode::PotentialElectrode, 4, 4}, {Mode::PotentialElectrode, 5, 1}},
         {{2, 2, {1, P1}}, {4, 4, {1, P2}}, {5, 1, {1, P3}}},
         "1", "0", "2", "P1", "CA", "1", "1", "50.00", "0.00", {}, "", ""},
        {"dipole CA then CB",
         {{Mode::Dipole, 1, 1}, {Mode::Dipole, 3, 2}},
         {{1, 1, {1, CA}}, {3, 2, {1, CB}}},
         "0", "1", "1", "P1", "CA", "2", "", "", "", {"1"}, "0.00", "100.00"},
        {"pole with its CB at infinity",
         {{Mode::Pole, 4, 4}},
         {{4, 4, {1, CA}}},
         "0", "1", "1", "P1", "CA", "2", "", "", "", {"1"}, "150.00", "inf"},
        {"potential mode leaves a current electrode alone",
         {{Mode::Dipole, 3, 3}, {Mode::PotentialElectrode, 3, 3}},
         {{3, 3, {1, CA}}},
         "0", "1", "1", "P1", "CB", "2", "", "", "", {"1"}, "100.00", ""},
        {"dipole mode leaves a potential electrode alone",
         {{Mode::Kelver, 2, 3}, {Mode::Dipole, 2, 3}},
         {{2, 2, {1, P1}}, {2, 3, {1, P2}}, {3, 3, {1, P3}}},
         "1", "0", "2", "P1", "CA", "1", "1", "50.00", "100.00", {}, "", ""},
        {"headers take nothing in any mode",
         {{Mode::Kelver, 0, 3}, {Mode::PotentialElectrode, 3, 0}, {Mode::Dipole, 0, 2}, {Mode::Pole, 2, 0}},
         {},
         "0", "0", "1", "P1", "CA", "1", "", "", "", {}, "", ""},
        {"a CB awaited is not put on a header",
         {{Mode::Dipole, 2, 2}, {Mode::Dipole, 0, 3}, {Mode::Dipole, 3, 0}},
         {{2, 2, {1, CA}}},
         "0", "1", "1", "P1", "CB", "2", "", "", "", {"1"}, "50.00", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        // The mode is chosen again before each click because some cases mix modes. Refused clicks
        // are steps too: the receiver refusal case makes five clicks, places one receiver and ends
        // with six recorded states.
        for (const Click& click : c.clicks) {
            choose(click.mode);
            dblClick(click.col, click.row);
        }
        // Comparing the listed cells alone would miss an electrode left somewhere else, so the
        // number of listed cells must also equal the number of non-empty cells in the whole grid.
        int filled = 0;
        for (const Cell& cell : c.cells) {
            EXPECT_EQ(shown(cell.col, cell.row), cell.entry) << cell.col << ", " << cell.row;
            ++filled;
        }
        EXPECT_EQ(nonEmptyCells(), filled);
        EXPECT_EQ(child<QLineEdit>("KelverNumberEdit")->text(), c.kelvers);
        EXPECT_EQ(child<QLineEdit>("DipoleNumberEdit")->text(), c.dipoles);
        EXPECT_EQ(child<QLineEdit>("NextKelverIdKelverInputEdit")->text(), c.nextKelverId);
        EXPECT_EQ(child<QLineEdit>("NextElectrodeEdit")->text(), c.nextElectrode);
        EXPECT_EQ(child<QLineEdit>("NextCurrentElectrodeEdit")->text(), c.nextCurrent);
        EXPECT_EQ(child<QLineEdit>("NextDipoleIdInputEdit")->text(), c.nextDipoleId);
        EXPECT_EQ(child<QLabel>("SelectedKRInfoKRIdStaticText")->text(), c.krId);
        EXPECT_EQ(child<QLabel>("SelectedKRInfoP1XStaticText")->text(), c.krP1X);
        EXPECT_EQ(child<QLabel>("SelectedKRInfoP3YStaticText")->text(), c.krP3Y);
        EXPECT_EQ(comboItems(), c.dipIds);
        // Despite its name this widget is an editable combo box. With no dipole selected its text
        // is empty, otherwise the last id in the list is shown.
        EXPECT_EQ(child<QComboBox>("SelectedDipInfoDipIdStaticText")->currentText(), c.dipIds.empty() ? QString() : c.dipIds.back());
        EXPECT_EQ(child<QLabel>("SelectedDipInfoCAXStaticText")->text(), c.caX);
        EXPECT_EQ(child<QLabel>("SelectedDipInfoCBXStaticText")->text(), c.cbX);
        // Every double click records the model, the first one also the state before it.
        EXPECT_EQ(main->session().history().undoCount(), c.clicks.size() + 1);
        EXPECT_EQ(main->session().history().redoCount(), 0u);
        EXPECT_TRUE(child<QAction>("UndoButton")->isEnabled());
        EXPECT_FALSE(child<QAction>("RedoButton")->isEnabled());
    }
}

// Uses the plain application fixture, with start() in place of open(), because the point is the
// state without a grid. The next values already read 1, P1 and CA, while the strips for selected
// items are empty.
TEST_F(AppTest, SelectionPanelBeforeAnyGridShowsTheStartState)
{
    start();
    EXPECT_EQ(child<QLineEdit>("KelverNumberEdit")->text(), "0");
    EXPECT_EQ(child<QLineEdit>("DipoleNumberEdit")->text(), "0");
    EXPECT_EQ(child<QLineEdit>("NextKelverIdKelverInputEdit")->text(), "1");
    EXPECT_EQ(child<QLineEdit>("NextElectrodeEdit")->text(), "P1");
    EXPECT_EQ(child<QLineEdit>("NextCurrentElectrodeEdit")->text(), "CA");
    EXPECT_EQ(child<QLineEdit>("NextDipoleIdInputEdit")->text(), "1");
    EXPECT_EQ(child<QLabel>("SelectedKRInfoKRIdStaticText")->text(), "");
    EXPECT_EQ(child<QLabel>("InfoNumSurveyKr")->text(), "");
    EXPECT_EQ(child<QComboBox>("SelectedDipInfoDipIdStaticText")->count(), 0);
    EXPECT_EQ(child<QLabel>("SelectedDipInfoCBXStaticText")->text(), "");
    // Undo and redo with nothing stored change nothing and report nothing.
    child<QAction>("Undo")->trigger();
    child<QAction>("Redo")->trigger();
    EXPECT_FALSE(main->session().hasGrid());
    EXPECT_TRUE(prompt.messages.empty());
}

// The view shows only a session made to paint into its own string grid: one made on another
// grid would draw where the view never looks.
TEST(GridViewBinding, ASessionPaintingIntoAnotherGridIsRefused)
{
    // The view is declared before the sessions and so outlives them: locals are destroyed in
    // reverse order. That is why the binding is dropped at the end of the test.
    GridView view;
    HeadlessSurface elsewhere;
    SurveySession other(elsewhere);
    EXPECT_THROW(view.bind(&other), std::invalid_argument);
    // A session made without a surface doesn't paint into the view's string grid either, so it is
    // refused in the same way.
    SurveySession unbound;
    EXPECT_THROW(view.bind(&unbound), std::invalid_argument);
    SurveySession own(*view.stringGrid());
    EXPECT_NO_THROW(view.bind(&own));
    // Lets go of the session while it still exists; it is destroyed before the view.
    view.bind(nullptr);
}

// In this mode a double click toggles: an empty cell takes the next electrode, a cell holding a
// potential electrode loses it. The receiver keeps counting as one while at least one of its
// electrodes is left, and goes with the last one.
TEST_F(GridViewTest, PotentialElectrodesArePlacedAndTakenAwayOneByOne)
{
    // Three clicks along row 2 give P1 at 50 m, P2 at 100 m and P3 at 150 m, which together make
    // receiver 1.
    choose(Mode::PotentialElectrode);
    dblClick(2, 2);
    dblClick(3, 2);
    dblClick(4, 2);
    EXPECT_EQ(child<QLineEdit>("KelverNumberEdit")->text(), "1");
    EXPECT_EQ(child<QLabel>("SelectedKRInfoP2XStaticText")->text(), "100.00");

    dblClick(3, 2);
    EXPECT_TRUE(model().isCellEmpty(3, 2));
    EXPECT_EQ(child<QLineEdit>("KelverNumberEdit")->text(), "1");
    // The emptied cell holds nothing to select: receiver 1 stays selected, without its P2.
    EXPECT_EQ(child<QLabel>("SelectedKRInfoKRIdStaticText")->text(), "1");
    EXPECT_EQ(child<QLabel>("SelectedKRInfoP2XStaticText")->text(), "");
    EXPECT_EQ(child<QLabel>("SelectedKRInfoP1XStaticText")->text(), "50.00");

    dblClick(2, 2);
    dblClick(4, 2);
    EXPECT_EQ(nonEmptyCells(), 0);
    EXPECT_EQ(child<QLineEdit>("KelverNumberEdit")->text(), "0");

    // An emptied cell takes the electrode the model expects next.
    dblClick(3, 2);
    // Which of the three electrodes comes next is left to the model. The test asks only for a
    // potential electrode and for a panel that agrees with the model.
    EXPECT_TRUE(isPotentialType(shown(3, 2).type));
    EXPECT_EQ(child<QLineEdit>("KelverNumberEdit")->text(), "1");
    EXPECT_EQ(child<QLineEdit>("NextElectrodeEdit")->text(), model().getNextPotentialElectrodeName());
}

// Builds two dipoles with their CA in one cell and follows the combo through selection, a user's
// choice, a refresh and two removals. Dipole 1 runs from (2, 2) to (4, 3), dipole 2 from (2, 2) to
// (5, 4), so the CB coordinates tell which one is shown: 150.00, 100.00 or 200.00, 150.00.
TEST_F(GridViewTest, DipolesSharingACellAreListedAndTheComboPicksTheShownOne)
{
    choose(Mode::Dipole);
    dblClick(2, 2);
    // CB on its own CA is refused: the dipole still awaits its CB.
    dblClick(2, 2);
    EXPECT_EQ(child<QLineEdit>("NextCurrentElectrodeEdit")->text(), "CB");
    EXPECT_EQ(model().getCellEntries(2, 2).size(), 1u);
    dblClick(4, 3);
    // The second dipole's CA shares the first one's cell.
    dblClick(2, 2);
    dblClick(5, 4);
    EXPECT_EQ(model().getCellEntries(2, 2).size(), 2u);
    EXPECT_EQ(child<QLineEdit>("DipoleNumberEdit")->text(), "2");

    // The item model leaves out the headers, so its index (1, 1) is cell (2, 2). The click selects
    // both dipoles of that cell, and the combo shows the last one.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, grid()->visualRect(grid()->model()->index(1, 1)).center());
    EXPECT_EQ(comboItems(), (std::vector<QString>{"1", "2"}));
    QComboBox* combo = child<QComboBox>("SelectedDipInfoDipIdStaticText");
    EXPECT_EQ(combo->currentText(), "2");
    EXPECT_EQ(child<QLabel>("SelectedDipInfoCBXStaticText")->text(), "200.00");
    EXPECT_EQ(child<QLabel>("SelectedDipInfoCBYStaticText")->text(), "150.00");

    // The user picks the first dipole; a later refresh with the same selection keeps it shown.
    combo->setCurrentIndex(0);
    // setCurrentIndex() doesn't emit activated(), which Qt keeps for a choice made by the user, so
    // the test emits it to stand in for that choice.
    Q_EMIT combo->activated(0);
    EXPECT_EQ(child<QLabel>("SelectedDipInfoCBXStaticText")->text(), "150.00");
    EXPECT_EQ(child<QLabel>("SelectedDipInfoCBYStaticText")->text(), "100.00");
    // Changes dipole 1 behind the panel's back. The refresh must bring in the new survey numbers
    // without jumping back to the last dipole in the list.
    ASSERT_TRUE(editSurvey(main->session(), [](KelverGrid& g) { g.setDipoleSurveyNumbers(1, {5, 8}); return true; }));
    main->refreshSelectionPanel();
    EXPECT_EQ(combo->currentText(), "1");
    EXPECT_EQ(child<QLabel>("InfoNumSurveyIn")->text(), "5,8");
    EXPECT_EQ(child<QLabel>("SelectedDipInfoCBXStaticText")->text(), "150.00");

    // The shown dipole goes; the combo is refilled with the other one, which is shown.
    const std::size_t recorded = main->session().history().undoCount();
    child<QAction>("ClearSelectedIabDipAction")->trigger();
    EXPECT_EQ(comboItems(), (std::vector<QString>{"2"}));
    EXPECT_EQ(combo->currentText(), "2");
    EXPECT_EQ(child<QLabel>("SelectedDipInfoCBXStaticText")->text(), "200.00");
    // Dipole 2 still has its CA in the shared cell, so one entry is left there, while the CB cell
    // of dipole 1 is now empty.
    EXPECT_EQ(model().getCellEntries(2, 2).size(), 1u);
    EXPECT_TRUE(model().isCellEmpty(4, 3));
    child<QAction>("ClearSelectedIabDipAction")->trigger();
    EXPECT_TRUE(comboItems().empty());
    EXPECT_EQ(combo->currentText(), "");
    EXPECT_EQ(child<QLabel>("SelectedDipInfoCBXStaticText")->text(), "");
    EXPECT_EQ(nonEmptyCells(), 0);
    // Each of the two removals is one step of its own.
    EXPECT_EQ(main->session().history().undoCount(), recorded + 2);
}

// The combo is editable, so its text may name a dipole that isn't selected, or be no number at
// all. Typed keys make the panel put the first selected dipole back; text set by code stays, which
// lets the commands be tried with an unknown id.
TEST_F(GridViewTest, TypedDipoleIdsThatNameNoSelectedDipoleDoNothing)
{
    choose(Mode::Pole);
    dblClick(3, 3);
    QComboBox* combo = child<QComboBox>("SelectedDipInfoDipIdStaticText");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(combo->lineEdit(), "7");
    // No item carries the text: the first selected dipole is shown again.
    EXPECT_EQ(combo->currentText(), "1");
    EXPECT_EQ(child<QLabel>("SelectedDipInfoCBXStaticText")->text(), "inf");

    // The runner stands in for the dialog and fails the test if it is called: the edit button must
    // not open anything for id 7.
    main->surveyNumberDialogRunner = [](TSurveyNumberFrm&) { ADD_FAILURE() << "no dialog for an unknown id"; };
    combo->setEditText("7");
    child<QAction>("ClearSelectedIabDipAction")->trigger();
    EXPECT_EQ(combo->currentText(), "7");
    child<QToolButton>("EditInSurveyNumber")->click();
    EXPECT_EQ(shown(3, 3), (CellEntry{1, CA}));
    combo->setEditText("x");
    child<QAction>("ClearSelectedIabDipAction")->trigger();
    EXPECT_EQ(shown(3, 3), (CellEntry{1, CA}));
    EXPECT_TRUE(prompt.messages.empty());
}

// The panel for a fixed CB belongs to the pole mode alone, so leaving that mode for either of the
// other two must hide it. isHidden() is used because it reports the widget's own state, even when
// a parent isn't on the screen.
TEST_F(GridViewTest, ModeButtonsAndTheFixedCBPanel)
{
    choose(Mode::Pole);
    EXPECT_FALSE(child<QWidget>("xyCbFixedPanel")->isHidden());
    EXPECT_EQ(main->gridView().getPlacementMode(), Mode::Pole);
    choose(Mode::Dipole);
    EXPECT_TRUE(child<QWidget>("xyCbFixedPanel")->isHidden());
    EXPECT_FALSE(child<QRadioButton>("CurrentDipoleRadioButton")->isChecked());
    choose(Mode::Pole);
    choose(Mode::PotentialElectrode);
    EXPECT_TRUE(child<QWidget>("xyCbFixedPanel")->isHidden());
    EXPECT_FALSE(child<QRadioButton>("CurrentDipoleRadioButton")->isChecked());
    EXPECT_EQ(main->gridView().getPlacementMode(), Mode::PotentialElectrode);

    EXPECT_FALSE(child<QSpinBox>("InfinitePoleXEdit")->isEnabled());
    // The box is a toggle: the first click opens the two coordinate boxes for a fixed CB, the
    // second closes them and puts the CB back at infinity.
    child<QCheckBox>("infXY")->click();
    EXPECT_TRUE(child<QSpinBox>("InfinitePoleXEdit")->isEnabled());
    EXPECT_TRUE(child<QSpinBox>("InfinitePoleYEdit")->isEnabled());
    child<QSpinBox>("InfinitePoleXEdit")->setValue(300);
    EXPECT_EQ(main->gridView().getRemotePoleX(), 300.0);
    child<QCheckBox>("infXY")->click();
    EXPECT_FALSE(child<QSpinBox>("InfinitePoleXEdit")->isEnabled());
    EXPECT_FALSE(child<QSpinBox>("InfinitePoleYEdit")->isEnabled());
    // The 300 typed before no longer counts once the CB is at infinity, although the spin box took
    // that value.
    EXPECT_EQ(main->gridView().getRemotePoleX(), 99999999.0);
    EXPECT_EQ(main->gridView().getRemotePoleY(), 99999999.0);
    // The spin steps follow the grid's spacings.
    EXPECT_EQ(child<QSpinBox>("InfinitePoleXEdit")->singleStep(), 50);
}

// Walks through the places a fixed CB can fall: on the clicked node, on a free node, outside the
// usable nodes, on a current electrode and on a potential electrode. The steps build on each
// other, and the dipole ids show which clicks placed something: a refused click uses up no id.
TEST_F(GridViewTest, PoleWithAFixedCB)
{
    choose(Mode::Pole);
    child<QCheckBox>("infXY")->click();
    // Takes metres, not cells: with 50 m spacing 100, 100 is cell (3, 3) and 200, 50 is cell (5,
    // 2).
    auto cbAt = [this](int x, int y) {
        child<QSpinBox>("InfinitePoleXEdit")->setValue(x);
        child<QSpinBox>("InfinitePoleYEdit")->setValue(y);
    };
    // 0 m, 0 m is the origin node (1, 1): coincident ends place nothing.
    cbAt(0, 0);
    dblClick(1, 1);
    EXPECT_EQ(nonEmptyCells(), 0);
    dblClick(2, 1);
    EXPECT_EQ(shown(2, 1), (CellEntry{1, CA}));
    EXPECT_EQ(shown(1, 1), (CellEntry{1, CB}));
    EXPECT_EQ(child<QLabel>("SelectedDipInfoCBXStaticText")->text(), "0.00");

    // The last node column counts as off the grid: the clicked cell must be free and CB takes no cell.
    cbAt(250, 0);
    dblClick(2, 1);
    // The CA of dipole 1 is already in (2, 1). With the CB off the grid the click counts like one
    // for a pole at infinity, so the taken cell refuses it.
    EXPECT_EQ(model().getCellEntries(2, 1).size(), 1u);
    dblClick(3, 3);
    EXPECT_EQ(shown(3, 3), (CellEntry{2, CA}));
    EXPECT_TRUE(model().isCellEmpty(6, 1));
    // The CB has no cell but keeps its coordinates: the panel shows the 250 m that were typed, not
    // "inf".
    EXPECT_EQ(child<QLabel>("SelectedDipInfoCBXStaticText")->text(), "250.00");
    EXPECT_EQ(child<QLabel>("SelectedDipInfoCBYStaticText")->text(), "0.00");

    // A fixed CB on a current electrode shares its cell; on a potential electrode nothing is placed.
    cbAt(100, 100);
    dblClick(2, 4);
    EXPECT_EQ(shown(2, 4), (CellEntry{3, CA}));
    // Cell (3, 3) now holds the CA of dipole 2 and the CB of dipole 3, and shown() gives the later
    // one.
    EXPECT_EQ(shown(3, 3), (CellEntry{3, CB}));
    choose(Mode::Kelver);
    // Receiver 1 takes (5, 2), (5, 3) and (6, 3), so its P1 is where the next fixed CB points.
    dblClick(5, 3);
    choose(Mode::Pole);
    cbAt(200, 50); // (5, 2): P1 of receiver 1
    dblClick(1, 5);
    // The clicked cell was free; the CB's cell alone stopped the placement. Neither end may be
    // left behind, and the next pole still gets id 4.
    EXPECT_TRUE(model().isCellEmpty(1, 5));
    EXPECT_EQ(child<QLineEdit>("DipoleNumberEdit")->text(), "3");

    // Behind the origin: column -1, off the grid.
    cbAt(-50, 0);
    dblClick(1, 5);
    EXPECT_EQ(shown(1, 5), (CellEntry{4, CA}));
    EXPECT_EQ(child<QLabel>("SelectedDipInfoCBXStaticText")->text(), "-50.00");

    // At infinity: "inf" in every CB text.
    child<QCheckBox>("infXY")->click();
    dblClick(6, 5);
    EXPECT_EQ(shown(6, 5), (CellEntry{5, CA}));
    EXPECT_EQ(child<QLabel>("SelectedDipInfoCBXStaticText")->text(), "inf");
    EXPECT_EQ(child<QLabel>("SelectedDipInfoCBYStaticText")->text(), "inf");
    EXPECT_EQ(child<QLabel>("SelectedDipInfoCBCoordinatesStaticText")->text(), "inf");
    // A pole at infinity needs a free cell: another dipole's CA blocks it.
    dblClick(6, 5);
    EXPECT_EQ(model().getCellEntries(6, 5).size(), 1u);
}

TEST_F(GridViewTest, UndoStepsBackToTheEmptyGridAndRedoComesForward)
{
    // Receiver 1 takes (2, 2), (2, 3) and (3, 3), receiver 2 takes (4, 2), (4, 3) and (5, 3). With
    // the empty grid before them that makes three states, so exactly two undos are possible.
    dblClick(2, 3);
    dblClick(4, 3);
    EXPECT_EQ(child<QLineEdit>("KelverNumberEdit")->text(), "2");
    // P3 of the second receiver: not the current cell, which the view highlights.
    const QRect cell = grid()->cellRect(5, 3);
    EXPECT_GT(darkPixels(gridImage(), cell), 0);

    // The steps alternate between the "UndoButton" and "Undo" actions, and likewise for redo, to
    // check that both drive the same history.
    child<QAction>("UndoButton")->trigger();
    EXPECT_EQ(model().getKelverCount(), 1);
    EXPECT_TRUE(model().isCellEmpty(4, 3));
    EXPECT_EQ(darkPixels(gridImage(), cell), 0) << "the undone receiver is no longer drawn";
    EXPECT_EQ(child<QLineEdit>("KelverNumberEdit")->text(), "1") << "the panel follows";
    child<QAction>("Undo")->trigger();
    EXPECT_EQ(nonEmptyCells(), 0);
    // Back at the empty grid nothing is left to take back: every press of Undo was a change.
    EXPECT_FALSE(child<QAction>("UndoButton")->isEnabled());
    EXPECT_TRUE(child<QAction>("RedoButton")->isEnabled());
    // Asks the session directly, since a disabled action would not show how it behaves at the end.
    // The refused undo must leave the grid and the two redo steps as they were.
    EXPECT_FALSE(main->session().undo());
    EXPECT_EQ(nonEmptyCells(), 0);
    EXPECT_EQ(main->session().history().redoCount(), 2u);

    child<QAction>("RedoButton")->trigger();
    EXPECT_EQ(shown(2, 3), (CellEntry{1, P2}));
    EXPECT_TRUE(child<QAction>("UndoButton")->isEnabled());
    child<QAction>("Redo")->trigger();
    EXPECT_EQ(shown(4, 3), (CellEntry{2, P2}));
    EXPECT_GT(darkPixels(gridImage(), cell), 0);
    EXPECT_FALSE(child<QAction>("RedoButton")->isEnabled());
    EXPECT_EQ(child<QLineEdit>("KelverNumberEdit")->text(), "2");

    // A new edit after an undo drops the redo list.
    child<QAction>("Undo")->trigger();
    dblClick(5, 5);
    EXPECT_FALSE(main->session().history().canRedo());
    EXPECT_FALSE(child<QAction>("RedoButton")->isEnabled());
}

// The selection is the grid view's and each step records it: undo and redo show and draw what
// was selected when the step was made, not what was clicked since, and a remove-selected command
// takes what the view has selected.
TEST_F(GridViewTest, UndoAndRedoPutBackTheSelectionOfTheStep)
{
    // Takes cell numbers as dblClick() does and subtracts 1 from each, since the item model has no
    // header row or column.
    auto click = [&](int col, int row) {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid()->visualRect(grid()->model()->index(row - 1, col - 1)).center());
    };
    auto receiverShown = [&] { return child<QLabel>("SelectedKRInfoKRIdStaticText")->text(); };
    // P1 of receiver 2, which is never the current cell.
    auto secondP1 = [&] { return gridImage().copy(grid()->cellRect(5, 2).adjusted(1, 1, -1, -1)); };
    // Receiver 2 has its P1 at (5, 2), which receiver 3 at (4, 3), (4, 4) and (5, 4) doesn't
    // touch. A new receiver becomes the selected one, so between the two pictures of that cell
    // only the selection of receiver 2 differs.
    dblClick(2, 3);
    dblClick(5, 3);
    const QImage selected = secondP1();
    dblClick(4, 4);
    const QImage unselected = secondP1();
    // If both pictures were equal, the comparisons further down would pass whatever was drawn.
    ASSERT_NE(selected, unselected);
    click(2, 3);
    ASSERT_EQ(receiverShown(), "1");
    ASSERT_EQ(main->session().history().undoCount(), 4u) << "a click is no step";

    child<QAction>("Undo")->trigger();
    EXPECT_TRUE(model().isCellEmpty(4, 4));
    // Receiver 1 was the last one clicked, but the step being restored was recorded with receiver
    // 2 selected. Its P2 is in column 5, hence 200.00.
    EXPECT_EQ(receiverShown(), "2");
    EXPECT_EQ(child<QLabel>("SelectedKRInfoP2XStaticText")->text(), "200.00");
    EXPECT_EQ(secondP1(), selected);
    child<QAction>("Redo")->trigger();
    EXPECT_EQ(receiverShown(), "3");
    EXPECT_EQ(secondP1(), unselected);
    // Two steps back reach the state after the first double click, where receiver 1 was selected.
    child<QAction>("Undo")->trigger();
    child<QAction>("Undo")->trigger();
    EXPECT_EQ(receiverShown(), "1");
    child<QAction>("Redo")->trigger();
    child<QAction>("Redo")->trigger();
    EXPECT_EQ(receiverShown(), "3");

    // This cell holds P3 of receiver 1: clicking one electrode selects the whole receiver, and the
    // command then removes all three cells.
    click(3, 3);
    ASSERT_EQ(receiverShown(), "1");
    child<QAction>("ClearSelectedKelve")->trigger();
    for (auto [col, row] : {std::pair{2, 2}, {2, 3}, {3, 3}})
        EXPECT_TRUE(model().isCellEmpty(col, row)) << col << "," << row;
    EXPECT_EQ(model().getKelverCount(), 2);
    EXPECT_EQ(receiverShown(), "");
    // Undo puts back the step before the removal, and the selection recorded with it.
    child<QAction>("Undo")->trigger();
    EXPECT_EQ(shown(2, 3), (CellEntry{1, P2}));
    EXPECT_EQ(receiverShown(), "3");
}

// Twenty double clicks record 21 states, the empty grid included. The history keeps 15, so the six
// oldest, with 0 to 5 electrodes, are dropped.
TEST_F(GridViewTest, HistoryKeepsFifteenStates)
{
    choose(Mode::PotentialElectrode);
    for (int col = 1; col <= 5; ++col)
        for (int row = 1; row <= 4; ++row)
            dblClick(col, row);
    EXPECT_EQ(nonEmptyCells(), 20);
    EXPECT_EQ(main->session().history().undoCount(), 15u);
    // One of the 15 states is the current one, so they allow 14 undos: from 20 electrodes down to
    // 6.
    for (int i = 0; i < 14; ++i) {
        EXPECT_TRUE(child<QAction>("UndoButton")->isEnabled()) << i;
        child<QAction>("Undo")->trigger();
    }
    // The oldest state kept is the one after the sixth click: Undo stops there.
    EXPECT_EQ(nonEmptyCells(), 6);
    EXPECT_FALSE(child<QAction>("UndoButton")->isEnabled());
    EXPECT_FALSE(main->session().undo());
    EXPECT_EQ(nonEmptyCells(), 6);
}

// A step stores the size and spacing of the grid along with its electrodes. Undo and redo must
// therefore carry the string grid, the headers, the spin steps and the dialog's values with them.
TEST_F(GridViewTest, UndoAcrossAResizeBringsTheGridAndTheDialogAlong)
{
    dblClick(2, 3);
    {
        // Changes only the width and the X spacing and leaves the dialog's other values as they
        // are.
        SurveyGridValues edited = dialog->getValues();
        edited.sizeX = 8;
        edited.spacingX = 25;
        dialog->setValues(edited);
    }
    createGrid();
    // Eight node columns and the header column. The dialog counts nodes only, while colCount() and
    // the model's getSizeX() include the header: 8 against 9 here, 6 against 7 before.
    ASSERT_EQ(grid()->colCount(), 9);
    // Column 7 exists only in the widened grid. P3 falls in column 8, the last one. The new
    // receiver gets id 2, so numbering goes on across the resize.
    dblClick(7, 3);
    EXPECT_EQ(shown(7, 3), (CellEntry{2, P2}));

    // The resize is a step of its own: the first undo takes back the receiver only.
    child<QAction>("Undo")->trigger();
    EXPECT_EQ(model().getSizeX(), 9);
    EXPECT_TRUE(model().isCellEmpty(7, 3));
    EXPECT_EQ(shown(2, 3), (CellEntry{1, P2}));
    child<QAction>("Undo")->trigger();
    EXPECT_EQ(model().getSizeX(), 7);
    EXPECT_EQ(grid()->colCount(), 7);
    // Header texts are node positions: column 6 is (6 - 1) * 50 = 250 in the old grid. In the
    // widened one column 8 is (8 - 1) * 25 = 175.
    EXPECT_EQ(grid()->cellText(6, 0), "250");
    EXPECT_EQ(dialog->getSizeX(), 6);
    EXPECT_EQ(dialog->getSpacingX(), 50.0);
    EXPECT_EQ(child<QSpinBox>("InfinitePoleXEdit")->singleStep(), 50);
    EXPECT_EQ(shown(2, 3), (CellEntry{1, P2}));

    // The first redo repeats the resize alone; receiver 2 comes back with the second.
    child<QAction>("Redo")->trigger();
    EXPECT_EQ(grid()->colCount(), 9);
    EXPECT_TRUE(model().isCellEmpty(7, 3));
    child<QAction>("Redo")->trigger();
    EXPECT_EQ(grid()->cellText(8, 0), "175");
    // A column brought back by redo must have the common width, not some leftover one.
    EXPECT_EQ(grid()->columnWidthAt(8), grid()->columnWidthAt(0));
    EXPECT_EQ(dialog->getSizeX(), 8);
    EXPECT_EQ(dialog->getSpacingX(), 25.0);
    EXPECT_EQ(shown(7, 3), (CellEntry{2, P2}));
    // The dialog shows the restored values when it is next opened.
    dialog->FormShow();
    EXPECT_EQ(dialogChild<QLineEdit>("XGridSizeEdit")->text(), "8");
}

// Each case starts with one receiver and one pole, both selected, and runs one clear command.
// Since there is just one of each kind, "all" and "selected" commands of the same kind must end in
// the same state.
TEST_F(GridViewTest, ClearCommandsEmptyWhatTheyNameAndRecordTheResult)
{
    struct Case {
        const char* name;
        const char* action;
        int kelvers;
        int dipoles;
        // Whether the panel's part for the selected receiver must be blank after the command; the
        // next field says the same for dipoles. A clear must not blank the part of the kind it
        // leaves alone.
        bool receiverStripEmpty;
        bool dipoleStripEmpty;
    };
    const Case cases[] = {
        {"Clear all", "ClearGridAction", 0, 0, true, true},
        {"Clear All Kelves", "ClearAllKelveAction", 0, 1, true, false},
        {"Clear All current dipoles", "ClearAllIabDipAction", 1, 0, false, true},
        {"Clear selected Kelve", "ClearSelectedKelve", 0, 1, true, false},
        {"Clear selected current dipole", "ClearSelectedIabDipAction", 1, 0, false,
         true},
        {"Clear all selected current dipole", "Clearallselectedcurrentdipole1", 1, 0,
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        dblClick(2, 3);
        choose(Mode::Pole);
        dblClick(5, 2);
        // Precondition for the "selected" commands: placing the pole has left the receiver
        // selected, so both kinds have something to remove.
        ASSERT_EQ(child<QLabel>("SelectedKRInfoKRIdStaticText")->text(), "1");
        ASSERT_EQ(child<QComboBox>("SelectedDipInfoDipIdStaticText")->currentText(), "1");
        const std::size_t recorded = main->session().history().undoCount();

        child<QAction>(c.action)->trigger();
        EXPECT_EQ(model().getKelverCount(), c.kelvers);
        EXPECT_EQ(model().getDipoleCount(), c.dipoles);
        // A whole receiver fills three cells. The pole fills one, because its CB is at infinity.
        EXPECT_EQ(nonEmptyCells(), 3 * c.kelvers + c.dipoles);
        EXPECT_EQ(child<QLabel>("SelectedKRInfoKRIdStaticText")->text().isEmpty(), c.receiverStripEmpty);
        EXPECT_EQ(child<QLabel>("SelectedKRInfoP2XStaticText")->text().isEmpty(), c.receiverStripEmpty);
        EXPECT_EQ(child<QComboBox>("SelectedDipInfoDipIdStaticText")->count() == 0, c.dipoleStripEmpty);
        EXPECT_EQ(child<QLabel>("SelectedDipInfoCAXStaticText")->text().isEmpty(), c.dipoleStripEmpty);
        // The counts follow at once, not at the next click.
        EXPECT_EQ(child<QLineEdit>("KelverNumberEdit")->text(), QString::number(c.kelvers));
        EXPECT_EQ(child<QLineEdit>("DipoleNumberEdit")->text(), QString::number(c.dipoles));
        EXPECT_EQ(main->session().history().undoCount(), recorded + 1);
        EXPECT_FALSE(main->session().history().canRedo());
        EXPECT_FALSE(child<QAction>("RedoButton")->isEnabled());

        // Undo brings back what the clear removed.
        child<QAction>("Undo")->trigger();
        EXPECT_EQ(model().getKelverCount(), 1);
        EXPECT_EQ(model().getDipoleCount(), 1);
        // Back to the cleared state, where nothing is left for the same command to remove.
        child<QAction>("Redo")->trigger();

        // The same clear with nothing left to clear still records a state.
        child<QAction>(c.action)->trigger();
        // One undo and one redo cancel out in the count, so the two recorded clears leave it two
        // above the start.
        EXPECT_EQ(main->session().history().undoCount(), recorded + 2);
    }
}

TEST_F(GridViewTest, ClearAllShowsTheCountsAndNextIdsAtOnce)
{
    dblClick(2, 3);
    child<QAction>("ClearGridAction")->trigger();
    EXPECT_EQ(child<QLineEdit>("KelverNumberEdit")->text(), "0");
    EXPECT_EQ(child<QLineEdit>("NextKelverIdKelverInputEdit")->text(), "1");
    EXPECT_EQ(child<QLabel>("InfoNumSurveyKr")->text(), "");
    // Clicks the empty cell (5, 5). The texts were right before this click, and the refresh it
    // brings must not change them.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid()->visualRect(grid()->model()->index(4, 4)).center());
    EXPECT_EQ(child<QLineEdit>("KelverNumberEdit")->text(), "0");
    EXPECT_EQ(child<QLineEdit>("NextKelverIdKelverInputEdit")->text(), "1");
}

// The receiver id is handed to the model when the edit loses focus, the dipole id as soon as its
// text changes. This follows the receiver edit through a good, an empty and a refused value, then
// tries the dipole edit.
TEST_F(GridViewTest, NextReceiverIdIsTakenWhenTheEditIsLeft)
{
    QLineEdit* edit = child<QLineEdit>("NextKelverIdKelverInputEdit");
    main->activateWindow();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "1a2");
    EXPECT_EQ(edit->text(), "12") << "only digits are typed";
    EXPECT_EQ(model().getNextKelverId(), 1) << "nothing is handed over while typing";
    // Sent straight to the edit, so the hand-over doesn't depend on where the window system puts
    // the focus. The same event is used again below.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &leave);
    EXPECT_EQ(model().getNextKelverId(), 12);
    dblClick(2, 3);
    EXPECT_EQ(shown(2, 3), (CellEntry{12, P2}));
    EXPECT_EQ(edit->text(), "13");

    // An emptied edit hands nothing over; 0 is refused with a message and the box shows the id again.
    edit->clear();
    QApplication::sendEvent(edit, &leave);
    EXPECT_EQ(model().getNextKelverId(), 13);
    // front() is evaluated only if the check fails, and then there is a message to show; on
    // success the list is empty and front() must not be called.
    EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
    QTest::keyClicks(edit, "00000000000");
    EXPECT_EQ(edit->text(), "0000000000") << "at most ten digits, which hold every id";
    QApplication::sendEvent(edit, &leave);
    EXPECT_EQ(model().getNextKelverId(), 13);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages.front(), "The next id must be a whole number from 1 to 2147483647.");
    EXPECT_EQ(edit->text(), "13");
    prompt.messages.clear();
    QLineEdit* dipoleEdit = child<QLineEdit>("NextDipoleIdInputEdit");
    // No focus event follows: setting the text is enough for the dipole id to be handed over,
    // refused and put back to 1.
    dipoleEdit->setText(QStringLiteral("0"));
    EXPECT_EQ(model().getNextDipoleId(), 1);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(dipoleEdit->text(), "1");
    prompt.messages.clear();

    // In the potential-electrode mode the edit shows the receiver being completed.
    choose(Mode::PotentialElectrode);
    // The first electrode starts a receiver that still lacks two, so the edit holds that
    // receiver's id and not the one after it.
    dblClick(5, 5);
    EXPECT_EQ(edit->text(), QString::number(model().getCurrentKelverId()));
    // The next dipole id is the model's own and goes back into it unchanged.
    EXPECT_EQ(child<QLineEdit>("NextDipoleIdInputEdit")->text(), "1");
    EXPECT_EQ(model().getNextDipoleId(), 1);
}

// Starts on the empty cell (4, 3) between P3 of the receiver at (3, 3) and the pole at (5, 3), so
// each arrow direction reaches something to select.
TEST_F(GridViewTest, ArrowKeysSelectEachVisitedCellWithoutRecording)
{
    dblClick(2, 3);
    choose(Mode::Pole);
    dblClick(5, 3);
    const std::size_t recorded = main->session().history().undoCount();
    grid()->setFocus();
    grid()->setCurrentCell(4, 3);
    QTest::keyClick(grid(), Qt::Key_Left);
    EXPECT_EQ(grid()->currentCol(), 3);
    EXPECT_EQ(child<QLabel>("SelectedKRInfoKRIdStaticText")->text(), "1");
    // The first press goes back over the empty cell, the second reaches the pole.
    QTest::keyClick(grid(), Qt::Key_Right);
    QTest::keyClick(grid(), Qt::Key_Right);
    EXPECT_EQ(grid()->currentCol(), 5);
    EXPECT_EQ(comboItems(), (std::vector<QString>{"1"}));
    EXPECT_EQ(main->session().history().undoCount(), recorded);
    // An empty cell leaves the selection as it was.
    QTest::keyClick(grid(), Qt::Key_Down);
    EXPECT_EQ(child<QLabel>("SelectedKRInfoKRIdStaticText")->text(), "1");
    EXPECT_EQ(comboItems(), (std::vector<QString>{"1"}));
}

TEST_F(GridViewTest, CellsShowTheirElectrodesWithIdsAndTheSelection)
{
    // Wider than the usual grid: the test uses cells up to column 11, where P3 of the receiver
    // clicked at (10, 3) goes.
    open(12, 8);
    dblClick(3, 4);
    choose(Mode::Dipole);
    dblClick(7, 3);
    dblClick(9, 6);
    choose(Mode::Pole);
    dblClick(6, 7);
    // Select the receiver: its three cells take the highlight, the dipoles keep their look.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid()->visualRect(grid()->model()->index(3, 2)).center());
    const QImage image = gridImage();
    // Pictures are written only if the environment variable names a directory; an ordinary run
    // leaves no files.
    if (const QByteArray dir = qgetenv("KELVE_SCREENSHOT_DIR"); !dir.isEmpty()) {
        main->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("grid_view.png")));
        image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("grid_view_cells.png")));
    }
    // The receiver's three cells, both ends of the dipole and the pole. More than ten dark pixels
    // are asked for, so that a stray mark doesn't pass for a drawn electrode; the empty cell
    // checked after them must have none.
    for (auto [col, row] : {std::pair{3, 3}, {3, 4}, {4, 4}, {7, 3}, {9, 6}, {6, 7}})
        EXPECT_GT(darkPixels(image, grid()->cellRect(col, row)), 10) << col << ", " << row;
    EXPECT_EQ(darkPixels(image, grid()->cellRect(5, 5)), 0);

    // The view's selection alone decides the look: the same receiver cell drawn selected and not.
    const QImage selectedP2 = image.copy(grid()->cellRect(3, 4).adjusted(1, 1, -1, -1));
    choose(Mode::Kelver);
    // Placing another receiver moves the selection away from the first one, whose P2 cell is then
    // drawn without the highlight.
    dblClick(10, 3);
    EXPECT_EQ(child<QLabel>("SelectedKRInfoKRIdStaticText")->text(), "2");
    const QImage unselectedP2 = gridImage().copy(grid()->cellRect(3, 4).adjusted(1, 1, -1, -1));
    EXPECT_NE(selectedP2, unselectedP2);

    // For a look by eye: the target shown and the popup over the pole.
    if (const QByteArray dir = qgetenv("KELVE_SCREENSHOT_DIR"); !dir.isEmpty()) {
        child<QCheckBox>("ShowAnomalyCheckBox")->click();
        child<QLineEdit>("XAnomalyEdit")->setText("100");
        child<QLineEdit>("YAnomalyEdit")->setText("50");
        child<QLineEdit>("WidthAnomalyEdit")->setText("150");
        child<QLineEdit>("HeightAnomalyEdit")->setText("100");
        moveMouse(cellCentre(6, 7));
        moveMouse(cellCentre(6, 7) + QPoint(1, 1));
        // Calls the timer's handler directly, so the popup needs no waiting time. This part checks
        // nothing and only produces a picture.
        main->gridView().Timer1Timer();
        QApplication::processEvents();
        main->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("grid_view_target_popup.png")));
    }
}

// The first click of each case uses the highest id, 2147483647, and the next id becomes
// -2147483648. The second click is on free cells, so the id alone is the reason for the refusal.
TEST_F(GridViewTest, APlacementWithNoIdLeftSaysSo)
{
    // After the highest id the next one wraps below 1, as a file may also hold it.
    struct Case {
        Mode mode;
        const char* edit;
        std::vector<std::pair<int, int>> clicks;
        const char* message;
    };
    const Case cases[] = {
        {Mode::Kelver, "NextKelverIdKelverInputEdit", {{2, 3}, {5, 3}},
         "No receiver can be placed with the id -2147483648: type a next id from 1 to 2147483647."},
        {Mode::Pole, "NextDipoleIdInputEdit", {{2, 2}, {4, 2}},
         "No current dipole can be placed with the id -2147483648: type a next id from 1 to 2147483647."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        open();
        choose(c.mode);
        child<QLineEdit>(c.edit)->setText(QStringLiteral("2147483647"));
        // The receiver edit hands its id over only when it is left; the dipole edit has already
        // done so on the change of text.
        if (c.mode == Mode::Kelver) {
            QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(child<QLineEdit>(c.edit), &leave);
        }
        prompt.messages.clear();
        for (const auto& [col, row] : c.clicks)
            dblClick(col, row);
        // Exactly one message: the first click must succeed silently and the second must report
        // the id it could not use.
        ASSERT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(prompt.messages.front().toStdString(), c.message);
    }
}

// The number boxes and edits of the page keep their own text undo out of the way: Ctrl+Z and
// Ctrl+Y step the survey wherever the focus is.
TEST_F(GridViewTest, UndoAndRedoKeysStepTheSurveyFromEveryBox)
{
    main->activateWindow();
    // Keyboard focus needs an active window, and activation may come late, hence the wait of up to
    // 30 seconds.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), 30000));
    for (const char* box : {"SpinEdit2", "SpinEdit1", "XAnomalyEdit", "HeightAnomalyEdit", "WidthAnomalyEdit"}) {
        SCOPED_TRACE(box);
        // Each round starts from an empty grid, because the previous one ended with an undo. The
        // new receiver also drops the redo step left from that round.
        dblClick(2, 3);
        ASSERT_FALSE(model().isCellEmpty(2, 3));
        QWidget* focus = child<QWidget>(box);
        focus->setFocus();
        ASSERT_TRUE(focus->hasFocus());
        // The key goes to the widget that really has the focus, as a real key press would, which
        // may be a part inside the box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(model().isCellEmpty(2, 3));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
        EXPECT_FALSE(model().isCellEmpty(2, 3));
        // Leaves the grid empty for the next box, where the same cell is clicked again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(model().isCellEmpty(2, 3));
    }
}
