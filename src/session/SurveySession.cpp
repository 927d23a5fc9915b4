// The open survey: taking what was read or applied, every edit as one step, undo and redo.
#include "session/SurveySession.h"

#include "files/SurveyFile.h"
#include "logging/NorvaneLogger.h"
#include "model/GridCell.h"
#include "model/MeasureWalk.h"
#include "platform/process/ProgressSink.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

bool sameRecord(const SurveyGridParameters& a, const SurveyGridParameters& b)
{
    return a.sizeX == b.sizeX && a.sizeY == b.sizeY && a.spacingX == b.spacingX && a.spacingY == b.spacingY &&
           a.origin.Latitude() == b.origin.Latitude() && a.origin.Longitude() == b.origin.Longitude() &&
           a.name == b.name;
}

} // namespace

SurveySession::SurveySession(GridSurface& surface, const SurveyGridValues& preset)
    : model(surface), gridValues(preset)
{
}

void SurveySession::surveyChanged()
{
    // The saved image is made only now, from the survey as it still stands.
    if (savedImagePending)
        savedSurvey = current();
    else if (modelHandedOver)
        savedSurvey->model = model;
    savedImagePending = false;
    modelHandedOver = false;
}

void SurveySession::addListener(SurveySessionListener* listener)
{
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void SurveySession::removeListener(SurveySessionListener* listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

template <class Call> void SurveySession::notify(Call call)
{
    // A listener may remove itself while it is told.
    const std::vector<SurveySessionListener*> told = listeners;
    for (SurveySessionListener* listener : told)
        call(*listener);
}

void SurveySession::setTarget(const Anomaly& target)
{
    surveyChanged();
    box = target;
    // A box typed or set is no step of its own: it belongs to the state the survey stands in.
    if (SurveyState* latest = states.latest())
        latest->target = box;
    notify([](SurveySessionListener& l) { l.targetChanged(); });
}

void SurveySession::changeTarget(void (Anomaly::*setter)(double), double value)
{
    surveyChanged();
    (box.*setter)(value);
    if (SurveyState* latest = states.latest())
        latest->target = box;
    notify([](SurveySessionListener& l) { l.targetChanged(); });
}

void SurveySession::setTargetShown(bool shown)
{
    surveyChanged();
    box.setShown(shown ? 1 : 0);
    if (SurveyState* latest = states.latest())
        latest->target = box;
    notify([](SurveySessionListener& l) { l.targetChanged(); });
}

void SurveySession::setGridName(const std::string& utf8)
{
    surveyChanged();
    gridValues.parameters.setName(utf8);
    if (SurveyState* latest = states.latest())
        latest->values.parameters = gridValues.parameters;
    notify([](SurveySessionListener& l) { l.savedStateChanged(); });
}

void SurveySession::setPath(const std::string& path)
{
    filePath = path;
    notify([](SurveySessionListener& l) { l.pathChanged(); });
}

// --- Opening and saving ----------------------------------------------------------------------------

void SurveySession::startSurvey(const std::string& path)
{
    // The drag's step would go with the history it belongs to.
    dropDrag();
    // A survey that is still its saved image goes whole: its model becomes the image (takeModel)
    // rather than a copy of it, should the new survey not be marked saved.
    if (savedImagePending) {
        savedSurvey = currentAround();
        savedImagePending = false;
        modelHandedOver = true;
    }
    // The old survey's history is freed beside the open, not before it.
    if (!states.isEmpty())
        drops.drop(std::exchange(states, History{}));
    filePath = path;
    // A new survey: nothing of it is selected.
    replaceSelection({});
}

void SurveySession::takeModel(KelverGrid&& grid)
{
    // The new model replaces the old one whole, and its rebuild sizes the painted grid and writes
    // its headers: clearing or laying out the old one first would be undone at once.
    if (modelHandedOver) {
        savedSurvey->model.assignKeepingDrawer(std::move(model));
        modelHandedOver = false;
    }
    model.assignKeepingDrawer(std::move(grid));
    model.rebuildGrid();
    gridCreated = true;
}

void SurveySession::announceSurvey()
{
    notify([](SurveySessionListener& l) { l.pathChanged(); });
    notify([](SurveySessionListener& l) { l.gridReplaced(); });
}

void SurveySession::open(SurveyDocument&& document, const std::string& path)
{
    startSurvey(path);
    zoomFactorValue = document.zoomFactor;
    zoomStep = document.zoomIndex;
    gridValues = document.dialog;
    takeModel(std::move(document.model));
    box = document.target;
    announceSurvey();
}

void SurveySession::openKml(KmlPlacement&& placement, const std::string& path)
{
    auto takeOutcome = [&] {
        gridValues = placement.values;
        takeModel(std::move(placement.grid));
        box = placement.target;
        return Told::Replaced;
    };
    // An import into the loaded survey is one step, so that undo takes back exactly this and redo
    // brings it back; an open starts a new history, as the other opens do. The import was judged
    // when it was read (read()): it stands.
    if (path.empty()) {
        (void)recordStep(takeOutcome);
        return;
    }
    startSurvey(path);
    takeOutcome();
    announceSurvey();
}

void SurveySession::openCsv(CsvImport&& import, const std::string& path)
{
    startSurvey(path);
    gridValues = import.values;
    takeModel(std::move(import.grid));
    // The file has no target: the new survey starts without the old one's.
    box = Anomaly();
    announceSurvey();
}

SurveyDocument SurveySession::document(CoordinateFormat coordinateForm) const
{
    SurveyDocument document = current();
    document.zoomFactor = zoomFactorValue;
    document.zoomIndex = zoomStep;
    document.coordinateForm = coordinateForm;
    return document;
}

WriteOutcome SurveySession::save(const std::string& surveyPath, CoordinateFormat coordinateForm)
{
    endDrag();
    const WriteOutcome written = writeSurveyFile(document(coordinateForm), surveyPath);
    if (written.written())
        setPath(surveyPath);
    return written;
}

SurveyDocument SurveySession::currentAround() const
{
    // What a save would keep, less the view's zoom and the model.
    SurveyDocument kept;
    kept.dialog = gridValues;
    kept.target = box;
    return kept;
}

SurveyDocument SurveySession::current() const
{
    SurveyDocument kept = currentAround();
    kept.model = model;
    return kept;
}

void SurveySession::markSaved()
{
    // The survey saved stands at the end of its history: no change is left without its step.
    endDrag();
    // Until the next change the survey is its saved image: nothing to copy or compare yet.
    // The image kept so far (after an open, the whole old survey) is freed beside the window.
    if (savedSurvey)
        drops.drop(*std::exchange(savedSurvey, std::nullopt));
    savedImagePending = true;
    modelHandedOver = false;
    notify([](SurveySessionListener& l) { l.savedStateChanged(); });
}

bool SurveySession::hasUnsavedChanges() const
{
    if (!gridCreated)
        return false;
    if (savedImagePending || modelHandedOver)
        return false;
    if (!savedSurvey)
        return true;
    // Asked on every change the window hears: the model is compared where it stands, not copied.
    return !sameSurveyImage(*savedSurvey, currentAround(), model);
}

// --- Grid ----------------------------------------------------------------------------------------

void SurveySession::layOutGrid()
{
    if (!gridCreated)
        model.createGrid(gridValues.frame());
    else
        model.resizeGrid(gridValues.frame());
    gridCreated = true;
}

void SurveySession::applyFrame(const GridFrame& frame, const SurveyGridParameters& record)
{
    // The same frame and record again change nothing: no step is recorded for them.
    if (gridCreated && frame == gridValues.frame() && sameRecord(record, gridValues.parameters))
        return;
    applyFrame(frame, &record);
}

void SurveySession::applyFrame(const GridFrame& frame)
{
    applyFrame(frame, nullptr);
}

void SurveySession::applyFrame(const GridFrame& frame, const SurveyGridParameters* record)
{
    if (gridCreated) {
        // A resize is a step of its own, which may have taken receivers and dipoles off the grid:
        // it only takes away, so it stands. The state before it keeps the record it had.
        (void)recordStep([&] {
            if (record)
                gridValues.parameters = *record;
            gridValues.setFrame(frame);
            layOutGrid();
            return Told::Shape;
        });
        return;
    }
    // The first grid starts the survey's history.
    dropDrag();
    if (record)
        gridValues.parameters = *record;
    gridValues.setFrame(frame);
    layOutGrid();
    // A new empty grid holds nothing to save yet.
    markSaved();
    notify([](SurveySessionListener& l) { l.gridReplaced(); });
}

ResizeLoss SurveySession::resizeLoss(const GridFrame& frame) const
{
    if (!gridCreated)
        return {};
    return model.resizeLoss(frame);
}

QString SurveySession::replaceState(const SurveyGridValues& values, const KelverGrid& grid, const Anomaly& target,
                                    SelectionAfter selection)
{
    return recordStep([&] {
        gridValues = values;
        const GridSelection shown = shownSelection();
        const GridSelection after = selection == SelectionAfter::Kept ? shown : GridSelection{};
        // A drop that changes no size, spacing or frame repaints the cells that differ, as undo
        // does; another lays the grid out again.
        const bool sameShape = model.frame() == grid.frame();
        if (sameShape) {
            model.restoreState(grid, shown, after);
        } else {
            model.assignKeepingDrawer(grid);
            model.rebuildGrid();
        }
        // Before the step is recorded, so that it records the selection the view shows after it.
        if (selection == SelectionAfter::Ended)
            replaceSelection(after);
        const bool boxMoved = !(box == target);
        box = target;
        return (sameShape ? Told::Cells : Told::Shape) | (boxMoved ? Told::Target : 0u);
    });
}

void SurveySession::moveOrigin(const GeoCoords& origin)
{
    // The state the drag starts from, kept until the drag ends and is recorded as one step.
    if (!dragging) {
        dragStart = stateBeforeEdit();
        dragging = true;
    }
    surveyChanged();
    // Cells and grid positions stay: only the origin moves, in the model and the values.
    gridValues.origin = origin;
    model.setOrigin(origin);
    notify([](SurveySessionListener& l) { l.cellsChanged(); });
}

void SurveySession::recordMove()
{
    endDrag();
}

void SurveySession::endDrag()
{
    if (!dragging)
        return;
    std::optional<SurveyState> before = std::move(dragStart);
    dropDrag();
    // The drag moved the origin only, which no count depends on: it stands.
    (void)recordStepFrom(std::move(before), [] { return Told::Cells; });
}

void SurveySession::dropDrag()
{
    dragStart.reset();
    dragging = false;
}

bool SurveySession::setNextKelverId(std::int32_t id)
{
    surveyChanged();
    return model.setNextKelverId(id);
}

bool SurveySession::setNextDipoleId(std::int32_t id)
{
    surveyChanged();
    return model.setNextDipoleId(id);
}

// --- History -------------------------------------------------------------------------------------

std::optional<SurveyState> SurveySession::stateBeforeEdit() const
{
    return states.stateBeforeEdit([this] { return snapshot(); });
}

SurveyState SurveySession::snapshot() const
{
    return {model, shownSelection(), gridValues, box};
}

void SurveySession::replaceSelection(const GridSelection& selection)
{
    notify([&](SurveySessionListener& l) { l.selectionReplaced(selection); });
}

QString SurveySession::endStep(std::optional<SurveyState> before, unsigned told)
{
    const QString problem = measurePointsProblem(model, listedCount);
    if (!problem.isEmpty()) {
        takeBack(before);
        NorvaneLogger::info() << "edit refused : " << problem.toStdString() << std::endl;
        return problem;
    }
    states.recordEdit(std::move(before), snapshot());
    tell(told);
    return problem;
}

void SurveySession::takeBack(const std::optional<SurveyState>& before)
{
    tell(putBack(before ? *before : *states.latest()));
}

void SurveySession::tell(unsigned told)
{
    if (told & Told::Replaced)
        notify([](SurveySessionListener& l) { l.gridReplaced(); });
    else if (told & Told::Shape)
        notify([](SurveySessionListener& l) { l.gridReshaped(); });
    else if (told & Told::Cells)
        notify([](SurveySessionListener& l) { l.cellsChanged(); });
    if (told & Told::Target)
        notify([](SurveySessionListener& l) { l.targetChanged(); });
}

bool SurveySession::undo()
{
    return stepHistory(true);
}

bool SurveySession::redo()
{
    return stepHistory(false);
}

bool SurveySession::stepHistory(bool back)
{
    // A drag under way is a step of its own: undo takes it back whole.
    endDrag();
    if (back ? !canUndo() : !canRedo())
        return false;
    const SurveyState* state = back ? states.undo() : states.redo();
    // Nothing handed back: the survey stays, and the views hear its cells as they are.
    tell(state ? putBack(*state) : unsigned(Told::Cells));
    return true;
}

unsigned SurveySession::putBack(const SurveyState& state)
{
    surveyChanged();
    const std::int32_t columns = model.getSizeX();
    const std::int32_t rows = model.getSizeY();
    const double spacingX = model.getSpacingX();
    const double spacingY = model.getSpacingY();
    const GridFrame oldFrame = gridValues.frame();
    const std::string oldName = gridValues.parameters.nameText();
    const Anomaly oldTarget = box;
    model.restoreState(state.grid, shownSelection(), state.selection);
    gridValues = state.values;
    box = state.target;
    replaceSelection(state.selection);
    // A state of the same shape repaints its changed cells itself; another shape is laid out again.
    const bool reshaped = columns != model.getSizeX() || rows != model.getSizeY() ||
                          spacingX != model.getSpacingX() || spacingY != model.getSpacingY();
    const std::int32_t newColumns = model.getSizeX();
    const std::int32_t newRows = model.getSizeY();
    if (gridCreated && newColumns >= 2 && newRows >= 2 && reshaped) {
        model.getDrawer().setSize(newColumns, newRows);
        model.writeHeaders(model.frame());
    }
    // The dialog shows the values: another frame or name is a reshape for the views.
    const bool shape = reshaped || !(gridValues.frame() == oldFrame) || gridValues.parameters.nameText() != oldName;
    return (shape ? Told::Shape : Told::Cells) | (box == oldTarget ? 0u : Told::Target);
}
