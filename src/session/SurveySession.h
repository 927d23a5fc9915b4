#pragma once

#include "model/Anomaly.h"
#include "model/GridFrame.h"
#include "model/GridSelection.h"
#include "model/History.h"
#include "model/KelverGrid.h"
#include "model/ListedCount.h"
#include "model/SurveyGridValues.h"
#include "files/LeftOutNote.h"
#include "files/ReadOutcome.h"
#include "files/SurveyFile.h"
#include "platform/process/BackgroundDrop.h"
#include "session/CsvPlacement.h"
#include "session/KmlPlacement.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <variant>
#include <vector>

class GridSurface;
class ProgressSink;

// What the views of the open survey follow. Every callback comes after the session changed.
class SurveySessionListener {
public:
    virtual ~SurveySessionListener() = default;
    // A new model: a survey opened or imported, or the first grid made. Values, target box and
    // zoom may all be new.
    virtual void gridReplaced() {}
    // The same survey with other sizes, spacings or frame: applying the dialog, undo, redo, a drop.
    virtual void gridReshaped() {}
    // Cells of the same shape changed (an edit, or undo and redo between states of one shape).
    virtual void cellsChanged() {}
    virtual void targetChanged() {}
    virtual void pathChanged() {}
    // The survey was marked saved (opened, saved, first created) or its grid name typed: whether
    // it has unsaved changes may differ now.
    virtual void savedStateChanged() {}
    // The grid view's selection is `selection` from now on: the one recorded with the state that
    // undo, redo or a refused edit put back, or none after an open or a drop that laid every
    // holder out again. Told before the other callbacks of the same change.
    virtual void selectionReplaced(const GridSelection& selection) { (void)selection; }
};

// What a replaced state does to the grid view's selection: a state of the same records keeps it;
// one whose holders were laid out again (a drop that shifts the grid) ends it.
enum class SelectionAfter { Kept, Ended };

// Where a survey is read from: the three kinds of file an open takes, told by the path's extension
// (openKindOf), and the positions of a KML document moved into the loaded survey. Each has its entry,
// in this order, in the table of readers behind SurveySession::read (a new kind goes last, before
// Count, which is no kind but the number of them: the table is checked against it).
enum class OpenKind { SurveyFile, PositionsCsv, KmlDocument, KmlPositions, Count };
// ".kml" a KML document, ".csv" a positions CSV (both as written, in lower case), anything else a
// survey file.
OpenKind openKindOf(const std::string& path);

// A file read and placed on its grid, as take() puts it in place of the open survey: a survey file's
// document, a positions CSV's planned import, a KML document's placement.
using PlannedSurvey = std::variant<std::monostate, SurveyDocument, CsvImport, KmlPlacement>;
// What a read for an open gives, whatever the reader: the survey to take, or why nothing changes.
using OpenOutcome = ReadOutcome<PlannedSurvey>;

// The open survey: grid model, target box, history, applied grid values, zoom and file path. It
// applies what the readers produced and what the survey-grid dialog applied, records the edits
// for undo and redo, and tells its listeners. It owns no window: the main window wires the views
// to it.
class SurveySession {
public:
    // Paints nowhere: a survey no view shows (a read for an open, a survey worked on alone).
    SurveySession() = default;
    // The model paints into `surface`, which outlives the session; a first grid and a first import
    // start from `preset` (the survey-grid dialog's designed values). Both are given here because
    // they are right only before the first grid exists.
    explicit SurveySession(GridSurface& surface, const SurveyGridValues& preset = SurveyGridValues());
    SurveySession(const SurveySession&) = delete;
    SurveySession& operator=(const SurveySession&) = delete;

    void addListener(SurveySessionListener* listener);
    void removeListener(SurveySessionListener* listener);

    // --- The survey -----------------------------------------------------------------------
    // Read-only: the survey changes through edit() and the named calls below, each one way.
    const KelverGrid& grid() const { return model; }
    bool hasGrid() const { return gridCreated; }
    const Anomaly& target() const { return box; }
    void setTarget(const Anomaly& target);
    // One field of the box; the listeners hear of it.
    void changeTarget(void (Anomaly::*setter)(double), double value);
    void setTargetShown(bool shown);
    const SurveyGridValues& values() const { return gridValues; }
    GridFrame frame() const { return gridValues.frame(); }
    // Stores the grid name at once, as the dialog's name box is left.
    void setGridName(const std::string& utf8);
    const History& history() const { return states; }
    double zoomFactor() const { return zoomFactorValue; }
    std::int32_t zoomIndex() const { return zoomStep; }
    void setZoomIndex(std::int32_t index) { zoomStep = index; }
    const std::string& path() const { return filePath; }
    void setPath(const std::string& path);

    // --- Opening and saving ------------------------------------------------------------------
    // Reads and judges a whole file of `kind` for an open: nothing of the open survey changes.
    // `progress` shows the reading and may stop it (Cancelled). A survey beyond what the program
    // goes through (measurePointsProblem) is refused like a damaged file.
    OpenOutcome read(const std::string& path, OpenKind kind, ProgressSink* progress = nullptr) const;
    // What read() gave ready, taken as the open survey, the one way a read survey comes in; `path`
    // is the file's, empty for the KML positions. A survey file is taken exactly as read (values,
    // model, target box, zoom), a positions CSV without a target box, a KML document with its own
    // target (none when it has none); each with an empty history, but the import into the loaded
    // survey, which is one step of its history. Nothing changes for an outcome not ready.
    void take(OpenOutcome&& outcome, const std::string& path);
    // The survey as a save writes it, the zoom and coordinate form in force included.
    SurveyDocument document(CoordinateFormat coordinateForm) const;
    // Writes the survey file and takes its path; a drag under way is recorded first.
    WriteOutcome save(const std::string& surveyPath, CoordinateFormat coordinateForm);
    // Unsaved changes: the survey as a save would write it (zoom aside), compared with what it was
    // when last opened, saved or first created. Marking it saved records a drag under way first.
    void markSaved();
    bool hasUnsavedChanges() const;

    // --- Grid ---------------------------------------------------------------------------------
    // Creates the grid on its first application, else resizes it (sizes in nodes) as one step of
    // the history; the name record comes with the frame.
    void applyFrame(const GridFrame& frame, const SurveyGridParameters& record);
    void applyFrame(const GridFrame& frame);
    // What a resize to `frame` would take off the grid: the receivers and dipoles it removes.
    ResizeLoss resizeLoss(const GridFrame& frame) const;
    // The map's drop or move: another state of the same survey, recorded for undo. One of the same
    // frame repaints only the cells that differ (listeners hear cellsChanged, not gridReshaped).
    // Judged like an edit: a state past what the program goes through (measurePointsProblem) is
    // refused and nothing changes. The text says why; empty when the state stands.
    [[nodiscard]] QString replaceState(const SurveyGridValues& values, const KelverGrid& grid, const Anomaly& target,
                                       SelectionAfter selection = SelectionAfter::Kept);
    // One step of a drag of the whole grid: moves the origin only; cells and grid positions stay.
    // The whole drag is one step of the history from the state before its first move, recorded as
    // it ends: at recordMove(), or before any other step, an undo, a redo or a save. An open
    // starts a new history and the drag's step with it.
    void moveOrigin(const GeoCoords& origin);
    // The ids the next whole receiver and dipole take (placement state, saved with the survey but
    // no step of the history); below 1 is refused: false and nothing changes.
    [[nodiscard]] bool setNextKelverId(std::int32_t id);
    [[nodiscard]] bool setNextDipoleId(std::int32_t id);
    // The grid view's selection, of which each step records a copy so that undo and redo can hand
    // it back (selectionReplaced); null records none. Read only: selecting is no step, and the
    // session never writes the view's state.
    void setSelectionSource(const GridSelection* source) { selectionSource = source; }
    // Where creating and resizing the grid report how far they got; null reports nothing.
    void setProgressSink(ProgressSink* sink) { model.setProgressSink(sink); }

    // --- Edits and history ---------------------------------------------------------------------
    // One edit of the model as one step of the history: the state it starts from is kept,
    // change(model) runs, and the state after it is recorded; the listeners hear that cells
    // changed. An edit that takes the survey past what the program goes through
    // (measurePointsProblem) is taken back whole, as is one that throws (the exception passes on):
    // nothing changes. The text says why an edit was refused; empty when it stands.
    template <class Change>
    [[nodiscard]] QString edit(Change&& change)
    {
        return recordStep([&] {
            std::forward<Change>(change)(model);
            return Told::Cells;
        });
    }
    // The end of a drag of the whole grid (moveOrigin at each step): the moved grid is recorded as
    // one step. Nothing when no drag is under way.
    void recordMove();
    // Undo and redo; false when there was nothing to step to. Undo stops at the oldest state kept,
    // which is the survey as it stands then: every step it takes changes the survey.
    bool undo();
    bool redo();
    // A drag under way is the last step already, and leaves nothing to redo.
    bool canUndo() const { return dragging || states.undoCount() > 1; }
    bool canRedo() const { return !dragging && states.canRedo(); }

private:
    // The three ways take() puts what was read in place.
    void open(SurveyDocument&& document, const std::string& path);
    void openKml(KmlPlacement&& placement, const std::string& path);
    void openCsv(CsvImport&& import, const std::string& path);
    // What the listeners hear after a step, as flags.
    enum Told : unsigned { Cells = 1, Shape = 2, Replaced = 4, Target = 8 };

    // The one way the survey takes a step: a drag under way is recorded first, as a step of its
    // own; then change() changes the survey and says what the listeners hear, and the result is
    // judged against what the program goes through (measurePointsProblem), then recorded and
    // told, or else put back whole with the history as it was. A change that throws is put back
    // too (the exception passes on). The text says why a step was refused; empty when it stands.
    template <class Change>
    QString recordStep(Change&& change)
    {
        endDrag();
        return recordStepFrom(stateBeforeEdit(), std::forward<Change>(change));
    }
    // recordStep from `before`, the state the step starts from when nothing is to undo.
    template <class Change>
    QString recordStepFrom(std::optional<SurveyState> before, Change&& change)
    {
        unsigned told = 0;
        surveyChanged();
        try {
            told = std::forward<Change>(change)();
        } catch (...) {
            takeBack(before);
            throw;
        }
        return endStep(std::move(before), told);
    }
    std::optional<SurveyState> stateBeforeEdit() const;
    // The frame applied with the record, when one is given.
    void applyFrame(const GridFrame& frame, const SurveyGridParameters* record);
    QString endStep(std::optional<SurveyState> before, unsigned told);
    // A drag under way recorded as the one step it is; nothing when none is.
    void endDrag();
    // A drag under way ended without a step, for a survey whose history starts anew.
    void dropDrag();
    // Back to the state the step started from: the one made for it, or else the latest one.
    void takeBack(const std::optional<SurveyState>& before);
    // The survey becomes `state`; what the listeners are to hear of it.
    unsigned putBack(const SurveyState& state);
    void tell(unsigned told);
    // Lays the model out on the applied values: created the first time, resized after.
    void layOutGrid();
    bool stepHistory(bool back);
    // The survey as the history keeps it.
    SurveyState snapshot() const;
    GridSelection shownSelection() const { return selectionSource ? *selectionSource : GridSelection{}; }
    void replaceSelection(const GridSelection& selection);
    SurveyDocument current() const;
    // The start and end of every open: a new history, the path and no selection; then the views told.
    void startSurvey(const std::string& path);
    void announceSurvey();
    // Takes a model read or placed from a file as the survey's.
    void takeModel(KelverGrid&& grid);
    // current() without its model, which is compared where it stands.
    SurveyDocument currentAround() const;
    template <class Call> void notify(Call call);
    // Every change of what a save writes calls this first, while the survey is as it was: the saved
    // image, when still to be made, is copied from it.
    void surveyChanged();

    // Frees the images and histories let go of (startSurvey, markSaved) beside the window's work.
    BackgroundDrop drops;
    KelverGrid model;
    Anomaly box{0, 0, 0, 0, 0, 0, 0};
    History states;
    SurveyGridValues gridValues;
    bool gridCreated = false;
    double zoomFactorValue = 1.0;
    std::int32_t zoomStep = 3;
    std::string filePath;
    // The survey when last opened, saved or first created (current()). Its model shares the cells
    // that did not change since with the live one.
    std::optional<SurveyDocument> savedSurvey;
    // Nothing changed since markSaved(): the survey is its saved image, which is neither copied
    // nor compared until the next change (surveyChanged()).
    bool savedImagePending = false;
    // An open has begun over a survey that was its saved image: savedSurvey holds all of it but
    // the model, which is still the one in place until takeModel() hands it over.
    bool modelHandedOver = false;
    // A drag of the whole grid under way, moved but not yet recorded: the state it started from,
    // when nothing was to undo.
    std::optional<SurveyState> dragStart;
    bool dragging = false;
    std::vector<SurveySessionListener*> listeners;
    const GridSelection* selectionSource = nullptr;
    // The measure points of the survey last judged, so that judging an edit costs what it changed.
    ListedCount listedCount;
};
