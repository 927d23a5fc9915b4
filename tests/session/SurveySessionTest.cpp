// The open survey with no window: opening, applying a frame, the CSV placement, undo and redo.
#include "SessionFixture.h"

#include "files/ParserCsv.h"
#include "files/KmlWriter.h"
#include "files/ParserKml.h"
#include "files/SurveyFile.h"
#include "model/GridGeometry.h"
#include "platform/process/ProgressSink.h"
#include "support/ManyPairs.h"
#include "support/SurveySetUp.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>
#include <utility>

using Heard = std::vector<std::string>;

TEST_F(SessionTest, FirstFrameMakesTheGridLaterOnesReshapeIt)
{
    EXPECT_FALSE(session.hasGrid());
    session.applyFrame(frame());
    EXPECT_TRUE(session.hasGrid());
    EXPECT_EQ(session.grid().getSizeX(), 41);
    EXPECT_EQ(session.grid().getSizeY(), 21);
    EXPECT_FALSE(session.hasUnsavedChanges()) << "a new empty grid holds nothing to save";
    session.applyFrame(frame(10, 25, 8, 6));
    EXPECT_EQ(session.grid().getSizeX(), 9);
    EXPECT_EQ(session.grid().getSpacingX(), 25.0);
    EXPECT_EQ(session.grid().getAzimuth(), 10.0);
    EXPECT_EQ(session.frame(), frame(10, 25, 8, 6));
    EXPECT_EQ(listener.heard, (Heard{"replaced", "reshaped"}));
    // The resize is a step of its own: the states before and after it.
    EXPECT_EQ(session.history().undoCount(), 2u);
    EXPECT_TRUE(session.undo());
    EXPECT_EQ(session.frame(), frame());
}

TEST_F(SessionTest, OpenTakesTheDocumentExactlyWithAnEmptyHistory)
{
    session.applyFrame(frame());
    ASSERT_TRUE(session.edit([&](KelverGrid& grid) { grid.addKelver(2, 2, {1}); }).isEmpty());

    SurveyDocument document;
    document.dialog = session.values();
    document.dialog.origin = makeGeoCoords(45.123456789, 3.987654321);
    document.dialog.sizeX = 6;
    document.dialog.sizeY = 5;
    document.model.createGrid(document.dialog.frame());
    document.model.addKelver(3, 4, {2});
    document.target = Anomaly(12.6, 3.25, 20, 15.5, 7, 1, 1);
    document.zoomFactor = 1.5;
    document.zoomIndex = 4;
    listener.heard.clear();
    takePlanned(session, std::move(document), "/tmp/Site.tom");

    EXPECT_TRUE(session.history().isEmpty());
    EXPECT_EQ(session.path(), "/tmp/Site.tom");
    EXPECT_EQ(session.values().origin.Latitude(), 45.123456789) << "no round trip through a text";
    EXPECT_EQ(session.grid().getSizeX(), 7);
    EXPECT_EQ(session.grid().getKelverCount(), 1);
    EXPECT_EQ(session.target(), Anomaly(12.6, 3.25, 20, 15.5, 7, 1, 1));
    EXPECT_EQ(session.zoomIndex(), 4);
    EXPECT_EQ(session.zoomFactor(), 1.5);
    EXPECT_EQ(listener.heard, (Heard{"path", "replaced"}));
}

TEST_F(SessionTest, SavedSurveyHasNoUnsavedChangesUntilAnEdit)
{
    session.applyFrame(frame(0, 50, 6, 5));
    session.setGridName("Site");
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("Site.tom")).toStdString();
    const WriteOutcome written = session.save(path, CoordinateFormat::LatLongDecimal);
    ASSERT_TRUE(written.written()) << written.message.toStdString();
    session.markSaved();
    EXPECT_EQ(session.path(), path);
    EXPECT_FALSE(session.hasUnsavedChanges());
    ASSERT_TRUE(editSurvey(session, [](KelverGrid& g) { return g.addKelver(2, 2, {1}); }));
    EXPECT_TRUE(session.hasUnsavedChanges());

    SurveyReadResult read = readSurveyFile(path);
    ASSERT_TRUE(read.ok()) << read.detail;
    EXPECT_EQ(read.document->dialog.parameters.nameText(), "Site");
    EXPECT_EQ(read.document->model.getSizeX(), 7);
}

// Right after markSaved the survey is known to be its saved image without a copy or a comparison:
// every way the session changes what a save writes must end that, and a change put back compares
// equal again.
TEST_F(SessionTest, EveryChangeAfterTheSaveCountsAsUnsaved)
{
    struct Case {
        const char* name;
        std::function<void(SurveySession&)> change;
    };
    const auto otherFrame = frame(0, 25, 6, 5);
    const Case cases[] = {
        {"edit", [](SurveySession& s) { ASSERT_TRUE(editSurvey(s, [](KelverGrid& g) { return g.addKelver(5, 4, {1}); })); }},
        {"target", [](SurveySession& s) { s.setTarget(Anomaly(5, 5, 10, 10, 3, 1, 0)); }},
        {"target field", [](SurveySession& s) { s.changeTarget(&Anomaly::setX, 12.5); }},
        {"target shown", [](SurveySession& s) { s.setTargetShown(true); }},
        {"grid name", [](SurveySession& s) { s.setGridName("Other"); }},
        {"next receiver id", [](SurveySession& s) { ASSERT_TRUE(s.setNextKelverId(7)); }},
        {"next dipole id", [](SurveySession& s) { ASSERT_TRUE(s.setNextDipoleId(9)); }},
        {"moved origin",
         [](SurveySession& s) {
             s.moveOrigin(makeGeoCoords(45.3, 3.2));
             s.recordMove();
         }},
        {"resize", [&otherFrame](SurveySession& s) { s.applyFrame(otherFrame); }},
        {"dropped state",
         [](SurveySession& s) {
             KelverGrid moved = s.grid();
             moved.setOrigin(makeGeoCoords(45.25, 3.15));
             SurveyGridValues values = s.values();
             values.origin = moved.frame().origin;
             ASSERT_TRUE(s.replaceState(values, moved, s.target()).isEmpty());
         }},
        {"undo past the save", [](SurveySession& s) { ASSERT_TRUE(s.undo()); }},
        {"survey taken, not yet marked saved", [](SurveySession& s) {
             SurveyDocument document = s.document(CoordinateFormat::LatLongDecimal);
             ASSERT_TRUE(document.model.addKelver(4, 4, {2}));
             takePlanned(s, std::move(document), "/tmp/Other.tom");
         }},
    };
    // A session whose survey a save can write (the record beside the grid is set).
    struct Writable {
        explicit Writable(const GridFrame& frame) : session(shown, recorded(frame)) { session.applyFrame(frame); }
        static SurveyGridValues recorded(const GridFrame& frame)
        {
            SurveyGridValues preset;
            preset.parameters.recordFrame(frame);
            return preset;
        }
        HeadlessSurface shown;
        SurveySession session;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writable fresh(frame(0, 50, 6, 5));
        SurveySession& s = fresh.session;
        ASSERT_TRUE(surveyDocumentProblem(s.document(CoordinateFormat::LatLongDecimal)).isEmpty());
        ASSERT_TRUE(editSurvey(s, [](KelverGrid& g) { return g.addKelver(2, 2, {1}); }));
        s.markSaved();
        ASSERT_FALSE(s.hasUnsavedChanges());
        c.change(s);
        EXPECT_TRUE(s.hasUnsavedChanges());
    }

    // Back to what was saved: the comparison finds nothing to save.
    Writable fresh(frame(0, 50, 6, 5));
    fresh.session.markSaved();
    const Anomaly saved = fresh.session.target();
    fresh.session.setTarget(Anomaly(5, 5, 10, 10, 3, 1, 0));
    EXPECT_TRUE(fresh.session.hasUnsavedChanges());
    fresh.session.setTarget(saved);
    EXPECT_FALSE(fresh.session.hasUnsavedChanges());

    // The image is made as the first change begins, from the survey as saved; an open over a
    // survey still unchanged keeps that survey as the image.
    Writable reopened(frame(0, 50, 6, 5));
    SurveySession& r = reopened.session;
    ASSERT_TRUE(editSurvey(r, [](KelverGrid& g) { return g.addKelver(2, 2, {1}); }));
    r.markSaved();
    takePlanned(r, r.document(CoordinateFormat::LatLongDecimal), "/tmp/Same.tom");
    EXPECT_FALSE(r.hasUnsavedChanges()) << "the same survey taken again";
    ASSERT_TRUE(editSurvey(r, [](KelverGrid& g) { return g.addKelver(5, 4, {1}); }));
    EXPECT_TRUE(r.hasUnsavedChanges());
    ASSERT_TRUE(r.undo());
    EXPECT_FALSE(r.hasUnsavedChanges()) << "back to the survey saved";
}

TEST_F(SessionTest, UndoAndRedoStepThroughEditsAndShapes)
{
    session.applyFrame(frame(0, 50, 6, 5));
    ASSERT_TRUE(session.edit([&](KelverGrid& grid) { grid.addKelver(2, 2, {1}); }).isEmpty());
    listener.heard.clear();

    EXPECT_TRUE(session.undo());
    EXPECT_EQ(session.grid().getKelverCount(), 0);
    EXPECT_TRUE(session.redo());
    EXPECT_EQ(session.grid().getKelverCount(), 1);
    EXPECT_FALSE(session.redo()) << "nothing left to redo";
    EXPECT_EQ(listener.heard, (Heard{"cells", "cells"}));

    // A state of another shape: the values follow the restored model.
    session.applyFrame(frame(0, 25, 9, 5));
    listener.heard.clear();
    EXPECT_TRUE(session.undo());
    EXPECT_EQ(session.grid().getSizeX(), 7);
    EXPECT_EQ(session.values().sizeX, 6u);
    EXPECT_EQ(session.values().spacingX, 50.0);
    EXPECT_EQ(listener.heard, (Heard{"reshaped"}));
}

// What a KML import or a map drop changes beside the cells comes back with Undo and goes again
// with Redo: the grid values (frame and name) and the target box.
TEST_F(SessionTest, UndoPutsBackTheValuesAndTargetOfAnImportOrADrop)
{
    struct Case {
        const char* name;
        bool kml;
    };
    for (const Case& c : {Case{"KML import", true}, Case{"map drop", false}}) {
        SCOPED_TRACE(c.name);
        HeadlessSurface shown;
        SurveySession fresh(shown);
        fresh.applyFrame(frame(0, 50, 6, 5));
        fresh.setGridName("Before");
        fresh.setTarget(Anomaly{10, 20, 30, 40, 5, 1, 1});
        ASSERT_TRUE(fresh.edit([&](KelverGrid& grid) { grid.addKelver(2, 2, {1}); }).isEmpty());

        SurveyGridValues values = fresh.values();
        values.parameters.setName("After");
        values.origin = makeGeoCoords(45.3, 3.2);
        KelverGrid grid;
        grid.createGrid(values.frame());
        grid.addKelver(4, 3, {1});
        const Anomaly target{100, 50, 30, 40, 5, 1, 1};
        if (c.kml) {
            KmlPlacement placement;
            placement.values = values;
            placement.grid = std::move(grid);
            placement.target = target;
            takePlanned(fresh, std::move(placement), std::string());
        } else {
            ASSERT_TRUE(fresh.replaceState(values, grid, target).isEmpty());
        }
        ASSERT_EQ(fresh.values().parameters.nameText(), "After");
        ASSERT_EQ(fresh.target().getX(), 100.0);

        RecordingListener heard;
        fresh.addListener(&heard);
        ASSERT_TRUE(fresh.undo());
        EXPECT_EQ(fresh.values().parameters.nameText(), "Before");
        EXPECT_EQ(fresh.values().origin.Latitude(), frame().origin.Latitude());
        EXPECT_EQ(fresh.grid().getOrigin().Latitude(), frame().origin.Latitude());
        EXPECT_EQ(fresh.target(), (Anomaly{10, 20, 30, 40, 5, 1, 1}));
        EXPECT_FALSE(fresh.grid().isCellEmpty(2, 2));
        EXPECT_EQ(heard.heard, (Heard{"reshaped", "target"})) << "the dialog and the target fields follow";

        ASSERT_TRUE(fresh.redo());
        EXPECT_EQ(fresh.values().parameters.nameText(), "After");
        EXPECT_EQ(fresh.target(), target);
        EXPECT_FALSE(fresh.grid().isCellEmpty(4, 3));
    }
}

// The survey changes only through the session's calls: a write through what it hands out does
// not compile.
template <class Session> concept WritesThroughTheGrid = requires(Session& s) { s.grid().clearGrid(); };
template <class Session> concept WritesThroughTheHistory = requires(Session& s) { s.history().clear(); };
static_assert(!WritesThroughTheGrid<SurveySession> && !WritesThroughTheHistory<SurveySession>);
// The selection is the grid view's: the session has no call that writes it.
template <class Session> concept SelectsForTheView = requires(Session& s) { s.selectCell(1, 1); };
static_assert(!SelectsForTheView<SurveySession>);

// A drop or a drag of the whole grid made after every step was undone is a step like an edit: undo
// takes it back to the state it started from.
TEST_F(SessionTest, ADropOrDragAfterEveryStepWasUndoneCanBeUndone)
{
    struct Case {
        const char* name;
        void (*step)(SurveySession&);
    };
    const Case cases[] = {
        {"map drop",
         [](SurveySession& s) {
             KelverGrid moved = s.grid();
             moved.addKelver(4, 3, {1});
             ASSERT_TRUE(s.replaceState(s.values(), moved, s.target()).isEmpty());
         }},
        {"drag of the whole grid",
         [](SurveySession& s) {
             s.moveOrigin(makeGeoCoords(45.25, 3.1));
             s.moveOrigin(makeGeoCoords(45.3, 3.1));
             s.recordMove();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh made(frame(0, 50, 6, 5));
        SurveySession& fresh = made.session;
        ASSERT_TRUE(editSurvey(fresh, [](KelverGrid& g) { return g.addKelver(2, 2, {1}); }));
        while (fresh.undo()) {
        }
        ASSERT_EQ(fresh.history().undoCount(), 1u) << "undo stops at the state the survey stands in";
        ASSERT_TRUE(fresh.grid().isCellEmpty(2, 2));

        c.step(fresh);
        EXPECT_EQ(fresh.history().redoCount(), 0u);
        ASSERT_TRUE(fresh.undo());
        EXPECT_TRUE(fresh.grid().isCellEmpty(4, 3));
        EXPECT_EQ(fresh.grid().getOrigin().Latitude(), frame().origin.Latitude());
        EXPECT_EQ(fresh.values().origin.Latitude(), frame().origin.Latitude());
    }
}

namespace {

// Stands in for the grid view: the session reads its selection at each step and hands one back.
struct ShownSelection : SurveySessionListener {
    GridSelection selection;
    int handedBack = 0;
    void selectionReplaced(const GridSelection& replaced) override
    {
        selection = replaced;
        ++handedBack;
    }
};

} // namespace

// Each step records the view's selection as the step left it, and undo and redo hand that one
// back, repainting its cells and those of the selection it replaces; a selection made between
// steps is recorded by none. A refused edit, an open and a drop that lays the holders out again
// hand one back too.
TEST_F(SessionTest, UndoAndRedoHandBackTheSelectionRecordedWithTheStep)
{
    using Cells = std::set<std::pair<int, int>>;
    ShownSelection view;
    Fresh made(frame(0, 50, 6, 5));
    SurveySession& s = made.session;
    s.setSelectionSource(&view.selection);
    s.addListener(&view);
    // As a double click makes them: the cell is selected inside the step.
    auto doubleClick = [&](int col, int row) {
        return s.edit([&](KelverGrid& g) {
            g.addKelver(col, row, {1});
            g.selectCell(view.selection, col, row);
        });
    };
    const Cells first{{2, 1}, {2, 2}, {3, 2}};
    const Cells second{{5, 3}, {5, 4}, {6, 4}};
    ASSERT_TRUE(doubleClick(2, 2).isEmpty());
    ASSERT_TRUE(doubleClick(5, 4).isEmpty());
    // One on a taken cell places nothing and selects receiver 1.
    ASSERT_TRUE(s.edit([&](KelverGrid& g) { g.selectCell(view.selection, 3, 2); }).isEmpty());
    ASSERT_EQ(view.selection.kelverIndex, 0);
    ASSERT_EQ(view.handedBack, 0);

    made.shown.clearWrites();
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(view.selection.kelverIndex, 1);
    EXPECT_EQ(view.handedBack, 1);
    const auto written = made.shown.writtenCells();
    Cells both = first;
    both.insert(second.begin(), second.end());
    EXPECT_EQ(Cells(written.begin(), written.end()), both) << "no cell changed but the selection";
    ASSERT_TRUE(s.redo());
    EXPECT_EQ(view.selection.kelverIndex, 0);

    // A click selects receiver 2 between steps: undo and redo pass it by.
    s.grid().selectCell(view.selection, 5, 3);
    ASSERT_EQ(view.selection.kelverIndex, 1);
    ASSERT_TRUE(s.undo());
    ASSERT_TRUE(s.redo());
    EXPECT_EQ(view.selection.kelverIndex, 0);
    ASSERT_TRUE(s.undo());
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(view.selection.kelverIndex, 0);
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(view.selection.kelverIndex, noSelection) << "before the first step nothing was selected";
    while (s.redo()) {
    }
    EXPECT_EQ(view.selection.kelverIndex, 0);

    // A refused edit puts back the last step, with its selection.
    s.grid().selectCell(view.selection, 5, 3);
    EXPECT_THROW((void)s.edit([&](KelverGrid& g) {
        g.selectCell(view.selection, 5, 4);
        throw std::runtime_error("half way");
    }),
                 std::runtime_error);
    EXPECT_EQ(view.selection.kelverIndex, 0);
    // Selecting is no change to save.
    s.markSaved();
    s.grid().selectCell(view.selection, 5, 3);
    EXPECT_FALSE(s.hasUnsavedChanges());

    // A drop that places every holder again ends the selection, and its step records none.
    const int before = view.handedBack;
    KelverGrid relaid = s.grid();
    relaid.moveElectrode(2, 2, 2, 3, 1, ElectrodeType::P2);
    ASSERT_TRUE(s.replaceState(s.values(), relaid, s.target(), SelectionAfter::Ended).isEmpty());
    EXPECT_EQ(view.handedBack, before + 1);
    EXPECT_EQ(view.selection, GridSelection{});
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(view.selection.kelverIndex, 0);
    ASSERT_TRUE(s.redo());
    EXPECT_EQ(view.selection, GridSelection{});
    // One that moves an electrode keeps it.
    s.grid().selectCell(view.selection, 5, 4);
    KelverGrid moved = s.grid();
    moved.moveElectrode(2, 3, 2, 2, 1, ElectrodeType::P2);
    ASSERT_TRUE(s.replaceState(s.values(), moved, s.target()).isEmpty());
    EXPECT_EQ(view.selection.kelverIndex, 1);
    ASSERT_TRUE(s.undo());
    ASSERT_TRUE(s.redo());
    EXPECT_EQ(view.selection.kelverIndex, 1);

    // An open leaves nothing selected.
    reopenBuilt(s, [](KelverGrid&) {});
    EXPECT_EQ(view.selection, GridSelection{});
}

// The target fields and the grid name are no steps of their own: undoing or redoing a step that
// did not change them leaves them as typed, whether the box is drawn included.
TEST_F(SessionTest, TypedTargetAndNameStayAcrossStepsThatDidNotChangeThem)
{
    session.applyFrame(frame(0, 50, 6, 5));
    ASSERT_TRUE(session.edit([&](KelverGrid& grid) { grid.addKelver(2, 2, {1}); }).isEmpty());
    session.changeTarget(&Anomaly::setX, 70);
    session.setGridName("Typed");
    ASSERT_TRUE(session.edit([&](KelverGrid& grid) { grid.addKelver(4, 2, {1}); }).isEmpty());
    session.setTargetShown(true);

    ASSERT_TRUE(session.undo());
    EXPECT_TRUE(session.grid().isCellEmpty(4, 2));
    EXPECT_EQ(session.target().getX(), 70.0);
    EXPECT_EQ(session.values().parameters.nameText(), "Typed");
    EXPECT_EQ(session.target().getShow(), 1);
    ASSERT_TRUE(session.undo());
    EXPECT_TRUE(session.grid().isCellEmpty(2, 2));
    EXPECT_EQ(session.target().getX(), 70.0);
    EXPECT_EQ(session.values().parameters.nameText(), "Typed");
    EXPECT_EQ(session.target().getShow(), 1);

    // Typed with every step undone, then redone.
    session.changeTarget(&Anomaly::setY, 15);
    session.setGridName("Again");
    ASSERT_TRUE(session.redo());
    ASSERT_TRUE(session.redo());
    EXPECT_FALSE(session.grid().isCellEmpty(4, 2));
    EXPECT_EQ(session.target().getX(), 70.0);
    EXPECT_EQ(session.target().getY(), 15.0);
    EXPECT_EQ(session.values().parameters.nameText(), "Again");
}

// An edit that would take the survey past the measure points the program goes through is taken
// back whole, with the reason; one that throws is taken back too.
TEST_F(SessionTest, AnEditPastTheBoundOrThatThrowsChangesNothing)
{
    session.applyFrame(frame(0, 2, 1000, 400));
    ASSERT_TRUE(
        session.edit([](KelverGrid& grid) { grid.assignKeepingDrawer(surveyOfManyPairs(5000, 5000)); }).isEmpty());
    ASSERT_EQ(session.grid().getKelverCount(), 5000);
    const std::size_t undo = session.history().undoCount();
    listener.heard.clear();
    const QString refused = session.edit([](KelverGrid& grid) { grid.addKelver(960, 100, {1}); });
    EXPECT_EQ(refused.toStdString(),
              "The survey has more than 50000000 measure points, the most the program goes through.");
    EXPECT_EQ(session.grid().getKelverCount(), 5000);
    EXPECT_TRUE(session.grid().isCellEmpty(960, 100));
    EXPECT_EQ(session.history().undoCount(), undo);
    EXPECT_EQ(listener.heard, (Heard{"cells"}));

    // The same holder with another survey number lists nothing new: it stands.
    EXPECT_TRUE(session.edit([](KelverGrid& grid) { grid.addKelver(960, 100, {7}); }).isEmpty());
    EXPECT_EQ(session.grid().getKelverCount(), 5001);

    EXPECT_THROW((void)session.edit([](KelverGrid& grid) {
        grid.addKelver(960, 110, {7});
        throw std::runtime_error("half way");
    }),
                 std::runtime_error);
    EXPECT_EQ(session.grid().getKelverCount(), 5001);
    EXPECT_TRUE(session.grid().isCellEmpty(960, 110));

    // With every step undone, a refused edit leaves the steps to redo as they were.
    while (session.undo()) {
    }
    const std::size_t redo = session.history().redoCount();
    ASSERT_GT(redo, 0U);
    EXPECT_FALSE(
        session.edit([](KelverGrid& grid) { grid.assignKeepingDrawer(surveyOfManyPairs(5001, 5000)); }).isEmpty());
    EXPECT_THROW((void)session.edit([](KelverGrid&) { throw std::runtime_error("at once"); }), std::runtime_error);
    EXPECT_EQ(session.history().undoCount(), 1U) << "the state undo stopped at";
    EXPECT_EQ(session.history().redoCount(), redo);
    EXPECT_TRUE(session.redo());
}

// Each edit is judged from the survey judged before it: whatever came between (undo, redo, an
// open), the edit that passes the bound is refused and the one at it stands.
TEST_F(SessionTest, TheBoundHoldsAfterUndoRedoAndOpen)
{
    const char* const past = "The survey has more than 50000000 measure points, the most the program goes through.";
    session.applyFrame(frame(0, 2, 1000, 400));
    ASSERT_TRUE(
        session.edit([](KelverGrid& grid) { grid.assignKeepingDrawer(surveyOfManyPairs(5000, 5000)); }).isEmpty());
    const auto addListed = [this] { return session.edit([](KelverGrid& grid) { grid.addKelver(960, 100, {1}); }); };
    EXPECT_EQ(addListed().toStdString(), past);
    // One receiver leaves the survey numbers of the dipoles: room for one more.
    const std::int32_t first = session.grid().getKelvers().front().getId();
    ASSERT_TRUE(session.edit([&](KelverGrid& grid) { grid.setKelverSurveyNumbers(first, {7}); }).isEmpty());
    ASSERT_TRUE(addListed().isEmpty());
    EXPECT_EQ(session.edit([](KelverGrid& grid) { grid.addKelver(960, 110, {1}); }).toStdString(), past);
    // Moving an electrode changes no count.
    const std::int32_t added = session.grid().getKelvers().back().getId();
    ASSERT_TRUE(session.edit([&](KelverGrid& grid) {
        ASSERT_TRUE(grid.moveElectrode(961, 100, 962, 100, added, ElectrodeType::P3));
    }).isEmpty());
    const auto addAt = [this](int row) {
        return session.edit([row](KelverGrid& grid) { grid.addKelver(960, row, {1}); }).toStdString();
    };
    EXPECT_EQ(addAt(120), past);

    ASSERT_TRUE(session.undo());
    ASSERT_TRUE(session.undo());
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(session.grid().getKelverCount(), 5000);
    EXPECT_EQ(addAt(120), past);
    ASSERT_TRUE(session.redo());
    ASSERT_TRUE(session.redo());
    ASSERT_TRUE(session.redo());
    EXPECT_EQ(addAt(120), past);
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(addAt(120), past);
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(session.grid().getKelverCount(), 5000);
    EXPECT_EQ(addAt(120), "");
    EXPECT_EQ(addAt(130), past);

    // An open of a survey with two receivers fewer: two more fit, not three.
    reopenBuilt(session, [](KelverGrid& grid) { grid.assignKeepingDrawer(surveyOfManyPairs(4998, 5000)); });
    EXPECT_TRUE(session.edit([](KelverGrid& grid) { grid.addKelver(960, 100, {1}); }).isEmpty());
    EXPECT_TRUE(session.edit([](KelverGrid& grid) { grid.addKelver(960, 110, {1}); }).isEmpty());
    EXPECT_EQ(session.edit([](KelverGrid& grid) { grid.addKelver(960, 120, {1}); }).toStdString(), past);
}

// A drop is judged like an edit: one that would take the survey past the bound is refused with
// the same reason, and the survey, its values, its box and its history stay as they were.
TEST_F(SessionTest, ADropPastTheBoundChangesNothing)
{
    struct Case {
        const char* name;
        bool grown;
    };
    for (const Case& c : {Case{"of the same frame", false}, Case{"that grows the grid", true}}) {
        SCOPED_TRACE(c.name);
        Fresh made(frame(0, 2, 1000, 400));
        SurveySession& s = made.session;
        s.setGridName("Before");
        s.setTarget(Anomaly{10, 20, 30, 40, 5, 1, 1});
        ASSERT_TRUE(s.edit([](KelverGrid& grid) { grid.assignKeepingDrawer(surveyOfManyPairs(5000, 5000)); }).isEmpty());
        const std::size_t undo = s.history().undoCount();

        SurveyGridValues values = s.values();
        values.parameters.setName("After");
        if (c.grown)
            values.setFrame(frame(0, 2, 1001, 400));
        // Unbound, as the map plans a drop: the copy paints nothing.
        KelverGrid dropped;
        dropped.assignKeepingDrawer(s.grid());
        if (c.grown)
            dropped.resizeGrid(values.frame());
        dropped.addKelver(960, 100, {1});
        EXPECT_EQ(s.replaceState(values, dropped, Anomaly{100, 50, 30, 40, 5, 1, 1}).toStdString(),
                  "The survey has more than 50000000 measure points, the most the program goes through.");

        EXPECT_EQ(s.grid().getKelverCount(), 5000);
        EXPECT_TRUE(s.grid().isCellEmpty(960, 100));
        EXPECT_EQ(s.grid().getSizeX(), 1001);
        EXPECT_EQ(s.frame(), frame(0, 2, 1000, 400));
        EXPECT_EQ(s.values().parameters.nameText(), "Before");
        EXPECT_EQ(s.target(), (Anomaly{10, 20, 30, 40, 5, 1, 1}));
        EXPECT_EQ(s.history().undoCount(), undo);
        EXPECT_FALSE(s.canRedo());
        ASSERT_TRUE(s.undo());
        EXPECT_EQ(s.grid().getKelverCount(), 0) << "the step before the drop is the last one";
    }
}

// A drag of the whole grid is one step from its first move, ended or not: one Undo takes the
// whole drag back, whatever followed it is a step of its own, and a release after the drag was
// ended records nothing.
TEST_F(SessionTest, ADragIsOneStepFromItsFirstMove)
{
    const GeoCoords start = frame().origin;
    const GeoCoords moved = makeGeoCoords(45.3, 3.1);
    struct Case {
        const char* name;
        void (*after)(SurveySession&);
        // The undo steps it leaves, and those already in the history (a drag left open is
        // recorded as the undo ends it).
        std::size_t steps;
        std::size_t recorded;
    };
    const Case cases[] = {
        {"released", [](SurveySession& s) { s.recordMove(); }, 1, 1},
        {"left open", [](SurveySession&) {}, 1, 0},
        {"then marked saved", [](SurveySession& s) { s.markSaved(); }, 1, 1},
        {"then an edit",
         [](SurveySession& s) { ASSERT_TRUE(s.edit([](KelverGrid& g) { g.addKelver(4, 3, {1}); }).isEmpty()); }, 2,
         2},
        {"then a drop",
         [](SurveySession& s) {
             KelverGrid dropped;
             dropped.assignKeepingDrawer(s.grid());
             dropped.addKelver(4, 3, {1});
             ASSERT_TRUE(s.replaceState(s.values(), dropped, s.target()).isEmpty());
         },
         2, 2},
        {"then a resize",
         [](SurveySession& s) {
             GridFrame larger = s.frame();
             larger.sizeX = 8;
             s.applyFrame(larger);
         },
         2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh made(frame(0, 50, 6, 5));
        SurveySession& s = made.session;
        ASSERT_TRUE(s.edit([](KelverGrid& g) { g.addKelver(2, 2, {1}); }).isEmpty());
        const std::size_t before = s.history().undoCount();

        s.moveOrigin(makeGeoCoords(45.25, 3.1));
        s.moveOrigin(moved);
        EXPECT_TRUE(s.canUndo());
        EXPECT_FALSE(s.canRedo());
        c.after(s);
        EXPECT_EQ(s.history().undoCount(), before + c.recorded);

        for (std::size_t i = 1; i < c.steps; ++i)
            ASSERT_TRUE(s.undo());
        EXPECT_EQ(s.grid().getOrigin().Latitude(), moved.Latitude()) << "the step after the drag is undone alone";
        EXPECT_TRUE(s.grid().isCellEmpty(4, 3));
        EXPECT_EQ(s.grid().getSizeX(), 7);
        ASSERT_TRUE(s.undo());
        EXPECT_EQ(s.grid().getOrigin().Latitude(), start.Latitude());
        EXPECT_EQ(s.values().origin.Latitude(), start.Latitude());
        EXPECT_FALSE(s.grid().isCellEmpty(2, 2)) << "the edit before the drag stays";

        // A release that comes after the drag was ended has nothing left to record.
        s.recordMove();
        EXPECT_EQ(s.history().undoCount(), before);
        EXPECT_TRUE(s.canRedo());
        ASSERT_TRUE(s.redo());
        EXPECT_EQ(s.grid().getOrigin().Latitude(), moved.Latitude());
    }
}

// A drag under way when a survey is opened goes with the history it belonged to: the next move
// starts a drag of its own from the opened survey.
TEST_F(SessionTest, AnOpenEndsADragUnderWay)
{
    session.applyFrame(frame(0, 50, 6, 5));
    session.moveOrigin(makeGeoCoords(45.3, 3.1));
    reopenBuilt(session, [](KelverGrid&) {});
    EXPECT_TRUE(session.history().isEmpty());
    EXPECT_FALSE(session.canUndo());
    const GeoCoords opened = session.grid().getOrigin();

    session.moveOrigin(makeGeoCoords(45.4, 3.1));
    session.recordMove();
    ASSERT_EQ(session.history().undoCount(), 2u);
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(session.grid().getOrigin().Latitude(), opened.Latitude());
    EXPECT_FALSE(session.canUndo());
}

TEST_F(SessionTest, HistoryKeepsFifteenStates)
{
    session.applyFrame(frame(0, 50, 6, 5));
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(session.edit([&](KelverGrid& grid) { grid.addKelver(1 + i % 6, 1 + i / 6, {1}); }).isEmpty());
    }
    EXPECT_EQ(session.history().undoCount(), History::capacity);
}

TEST_F(SessionTest, CsvPlanPlacesOnlyElectrodesWithACell)
{
    ParserCsv parser;
    // Grid: 45.5 N 6.25 E, 5 m by 10 m, 30 degrees, 20 x 12 nodes. The far P1 of device 2 has no
    // cell; the far CB of device 1 is a remote one.
    ASSERT_TRUE(parser.readText("Grid\nh\n45.5,6.25,5,10,30,20,12\nElectrode\nh\n"
                                "1,ca,45.5,6.25,1\n1,cb,40,5,1\n2,p1,40,5,2\n2,p2,45.5,6.25,2\n"))
        << parser.errorString();
    session.applyFrame(frame());
    ASSERT_TRUE(session.edit([](KelverGrid&) {}).isEmpty());
    session.setGridName("Kept");
    ReadOutcome<CsvImport> planned = planCsvImport(parser.reading(), session.values());
    ASSERT_TRUE(planned.ready()) << planned.detail.toStdString();
    CsvImport& import = planned.reading;
    EXPECT_EQ(import.outside, 1);
    EXPECT_EQ(import.grid.getDipoleCount(), 1) << "the CA and its remote CB";
    EXPECT_EQ(import.values.sizeX, 20u);
    EXPECT_EQ(import.values.spacingY, 10.0);
    EXPECT_EQ(import.values.azimuth, 30.0);
    EXPECT_EQ(session.grid().getSizeX(), 41) << "planning changes nothing";

    listener.heard.clear();
    takePlanned(session, std::move(import), "/tmp/positions.csv");
    EXPECT_EQ(session.grid().getSizeX(), 21);
    EXPECT_EQ(session.grid().getSpacingY(), 10.0);
    EXPECT_EQ(session.values().origin.Latitude(), 45.5) << "the file's origin exactly";
    EXPECT_EQ(session.values().parameters.nameText(), "Kept");
    EXPECT_EQ(session.grid().getDipoleCount(), 1);
    EXPECT_TRUE(session.history().isEmpty());
    EXPECT_EQ(session.path(), "/tmp/positions.csv");
    EXPECT_EQ(listener.heard, (Heard{"path", "replaced"}));
}

// A Cancel while the electrodes are placed stops the planning at its next line, with nothing kept
// and the open survey untouched.
TEST_F(SessionTest, CsvPlanStopsAtCancel)
{
    std::string text = "Grid\nh\n45.5,6.25,5,10,30,20,12\nElectrode\nh\n";
    for (int device = 1; device <= 200; ++device)
        text += std::to_string(device) + ",p1,45.5,6.25,1\n";
    ParserCsv parser;
    ASSERT_TRUE(parser.readText(text)) << parser.errorString();
    session.applyFrame(frame());
    ASSERT_TRUE(session.edit([](KelverGrid&) {}).isEmpty());
    const std::size_t undo = session.history().undoCount();

    struct CancelAfter : ProgressSink {
        int looks = 0;
        int answerAt = 0;
        QString task;
        void begin(const QString& t) override { task = t; }
        void advance(double) override {}
        void end() override {}
        bool cancelled() override { return ++looks > answerAt; }
    };
    for (int answerAt : {0, 1, 150}) {
        CancelAfter sink;
        sink.answerAt = answerAt;
        const ReadOutcome<CsvImport> planned = planCsvImport(parser.reading(), session.values(), &sink);
        EXPECT_EQ(planned.status, ReadStatus::Cancelled) << answerAt;
        EXPECT_EQ(sink.task, QStringLiteral("Placing the electrodes..."));
        EXPECT_EQ(sink.looks, answerAt + 1) << "stops at the first Cancel it sees";
        EXPECT_EQ(planned.reading.grid.getKelverCount(), 0) << "nothing kept";
    }
    EXPECT_EQ(session.grid().getSizeX(), 41) << "the open survey is untouched";
    EXPECT_EQ(session.history().undoCount(), undo);
}

TEST_F(SessionTest, TargetChangesAreHeard)
{
    session.changeTarget(&Anomaly::setX, 12.5);
    session.setTargetShown(true);
    EXPECT_EQ(session.target().getX(), 12.5);
    EXPECT_EQ(session.target().getShow(), 1);
    session.removeListener(&listener);
    session.setTarget(Anomaly());
    EXPECT_EQ(listener.heard, (Heard{"target", "target"}));
}

// OK in the survey-grid dialog with nothing changed applies the frame in force: no step, nothing heard.
TEST_F(SessionTest, ApplyingTheFrameInForceRecordsNothing)
{
    session.applyFrame(frame(), session.values().parameters);
    ASSERT_TRUE(session.edit([&](KelverGrid& grid) { grid.addKelver(2, 2, {1}); }).isEmpty());
    const std::size_t undo = session.history().undoCount();
    listener.heard.clear();
    session.applyFrame(frame(), session.values().parameters);
    EXPECT_EQ(session.history().undoCount(), undo);
    EXPECT_TRUE(listener.heard.empty());
    // Another record with the same frame is a change.
    SurveyGridParameters renamed = session.values().parameters;
    renamed.setName("Other");
    session.applyFrame(frame(), renamed);
    EXPECT_EQ(session.history().undoCount(), undo + 1);
}

// Opening a survey of any kind starts a new history and the file's own target (none when it has
// none); an import of KML positions into the open survey is one step that undo takes back whole.
TEST(OpenKindTest, TheExtensionAsWrittenPicksTheReader)
{
    const std::pair<const char*, OpenKind> cases[] = {
        {"/data/site.kml", OpenKind::KmlDocument},
        {"/data/site.csv", OpenKind::PositionsCsv},
        {"/data/site.tom", OpenKind::SurveyFile},
        {"/data/site.KML", OpenKind::SurveyFile},
        {"/data/site.csv.tom", OpenKind::SurveyFile},
        {"/data/site.kml/survey", OpenKind::SurveyFile},
        {"/data/site", OpenKind::SurveyFile},
        {".csv", OpenKind::PositionsCsv},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(openKindOf(path), kind) << path;
}

TEST_F(SessionTest, AnOpenStartsANewHistoryAndTargetAnImportIsOneStep)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string csvPath = folder.path().toStdString() + "/positions.csv";
    {
        QFile csv(QString::fromStdString(csvPath));
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write("Grid\nh\n45.5,6.25,5,10,30,20,12\nElectrode\nh\n2,p1,45.5,6.25,2\n");
    }
    // A KML document of another survey, its target document cut out.
    const std::string kmlPath = folder.path().toStdString() + "/other.kml";
    {
        KelverGrid other;
        other.createGrid(frame(0, 50, 6, 5));
        ASSERT_TRUE(other.addKelver(3, 3, {1}));
        std::string text = buildKmlDocument(KmlSurvey{other, Anomaly(), false, QStringLiteral("Other"), {}}, 0);
        const std::size_t start = text.find("<Document>\r\n\t<name>Target</name>");
        ASSERT_NE(start, std::string::npos);
        const std::size_t end = text.find("</Document>", start);
        ASSERT_NE(end, std::string::npos);
        text.erase(start, end + std::strlen("</Document>") - start);
        QFile kml(QString::fromStdString(kmlPath));
        ASSERT_TRUE(kml.open(QIODevice::WriteOnly));
        kml.write(text.data(), static_cast<qint64>(text.size()));
    }
    struct Case {
        const char* what;
        std::string path;
        OpenKind kind;
        bool newSurvey;
    };
    const Case cases[] = {
        {"positions CSV", csvPath, OpenKind::PositionsCsv, true},
        {"KML document", kmlPath, OpenKind::KmlDocument, true},
        {"KML positions", kmlPath, OpenKind::KmlPositions, false},
    };
    const Anomaly typed{20, 10, 40, 30, 10, 2, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh made(frame(0, 50, 6, 5));
        SurveySession& fresh = made.session;
        fresh.setTarget(typed);
        ASSERT_TRUE(fresh.edit([&](KelverGrid& grid) { grid.addKelver(2, 2, {1}); }).isEmpty());
        ASSERT_TRUE(fresh.edit([&](KelverGrid& grid) { grid.addKelver(5, 2, {1}); }).isEmpty());
        const std::size_t undo = fresh.history().undoCount();

        OpenOutcome outcome = fresh.read(c.path, c.kind);
        ASSERT_TRUE(outcome.ready()) << outcome.detail.toStdString();
        fresh.take(std::move(outcome), c.newSurvey ? c.path : std::string());
        if (c.newSurvey) {
            EXPECT_TRUE(fresh.history().isEmpty());
            EXPECT_FALSE(fresh.undo());
            EXPECT_EQ(fresh.target(), Anomaly()) << "the old survey's target stays with it";
            EXPECT_EQ(fresh.path(), c.path);
        } else {
            EXPECT_EQ(fresh.history().undoCount(), undo + 1);
            EXPECT_EQ(fresh.target(), typed) << "a document without a target leaves the box";
            ASSERT_TRUE(fresh.undo());
            EXPECT_FALSE(fresh.grid().isCellEmpty(5, 2)) << "one undo takes the whole import back";
            ASSERT_TRUE(fresh.undo());
            EXPECT_TRUE(fresh.grid().isCellEmpty(5, 2)) << "the next undo takes the edit before it back";
        }
    }
}

// The lines of one receiver or one dipole are placed all or none: every view works out both
// channels of a receiver and both electrodes of a dipole, and one left out would stand at the
// grid's origin. A holder the file gives only some lines of stands as the file has it.
TEST_F(SessionTest, CsvPlacesAHolderWholeOrNotAtAll)
{
    // Grid at 45.5 N 6.25 E, 5 m by 10 m, turned by 30 degrees, 20 x 12 nodes; (40, 5) lies far off it.
    const std::string head = "Grid\nh\n45.5,6.25,5,10,30,20,12\nElectrode\nh\n";
    const GridFrame csvFrame{makeGeoCoords(45.5, 6.25), 30, 5, 10, 20, 12};
    // The rest of a line at the zero-based grid offset (gx, gy).
    auto at = [&](double gx, double gy) {
        const GeoCoords p = gridPointToGeoCoords(gx, gy, csvFrame);
        return "," + QString::number(p.Latitude(), 'g', 17).toStdString() + "," +
               QString::number(p.Longitude(), 'g', 17).toStdString() + ",1\n";
    };
    const std::string on = at(0, 0);
    const std::string off = ",40,5,1\n";
    const std::string near = at(1, 0);
    const std::string far = at(2, 3);
    struct Case {
        const char* what;
        std::string lines; // from line 6
        int receivers;     // receivers and dipoles that stand
        int dipoles;
        std::vector<std::size_t> leftOut;
    };
    const Case cases[] = {
        {"a CA off the grid takes its CB with it", "3,ca" + off + "3,cb" + on, 0, 0, {6, 7}},
        {"a CB off the grid is a remote one", "3,ca" + on + "3,cb" + off, 0, 1, {}},
        {"a CA at infinity", "3,ca,inf,inf,1\n3,cb" + on, 0, 0, {6, 7}},
        {"a receiver's P1 off the grid", "4,p1" + off + "4,p2" + near + "4,p3" + far, 0, 0, {6, 7, 8}},
        {"a receiver's P2 off the grid", "4,p1" + on + "4,p2" + off + "4,p3" + far, 0, 0, {6, 7, 8}},
        {"a receiver's P3 at infinity", "4,p1" + on + "4,p2" + near + "4,p3,inf,inf,1\n", 0, 0, {6, 7, 8}},
        {"a receiver whose P3 finds its cell taken is taken off whole",
         "2,p1" + far + "4,p1" + on + "4,p2" + near + "4,p3" + far, 1, 0, {7, 8, 9}},
        {"a whole receiver and dipole", "4,p1" + on + "4,p2" + near + "4,p3" + far + "4,ca" + at(5, 5) + "4,cb" + at(6, 5), 1,
         1, {}},
        {"a receiver of one line stands as the file has it", "4,p2" + on, 1, 0, {}},
        {"other holders stand beside one left out", "3,ca" + off + "3,cb" + on + "5,p1" + on, 1, 0, {6, 7}},
    };
    session.applyFrame(frame());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParserCsv parser;
        ASSERT_TRUE(parser.readText(head + c.lines)) << parser.errorString();
        const ReadOutcome<CsvImport> planned = planCsvImport(parser.reading(), session.values());
        ASSERT_TRUE(planned.ready()) << planned.detail.toStdString();
        const CsvImport& import = planned.reading;
        int receivers = 0;
        for (const Kelver& k : import.grid.getKelvers())
            receivers += k.isUnplaced() ? 0 : 1;
        int dipoles = 0;
        for (const CurrentDipole& d : import.grid.getDipoles())
            dipoles += d.isUnplaced() ? 0 : 1;
        EXPECT_EQ(receivers, c.receivers);
        EXPECT_EQ(dipoles, c.dipoles);
        EXPECT_EQ(import.unplaced.lowest(), c.leftOut);
        // What stands is whole or as the file gave it: no half dipole.
        for (const CurrentDipole& d : import.grid.getDipoles()) {
            if (!d.isUnplaced()) {
                EXPECT_TRUE(d.electrode(0).isPlaced() && d.electrode(1).isPlaced());
            }
        }
    }
}
