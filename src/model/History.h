#pragma once

#include "model/Anomaly.h"
#include "model/GridSelection.h"
#include "model/KelverGrid.h"
#include "model/SurveyGridValues.h"

#include <cstddef>
#include <deque>
#include <optional>

// What an undo puts back: the grid model, the grid view's selection as it stood at the step, the
// grid values (frame and name record) and the target box.
struct SurveyState {
    KelverGrid grid;
    // Indices into `grid`'s records; never written to a survey file.
    GridSelection selection = {};
    SurveyGridValues values = {};
    Anomaly target{0, 0, 0, 0, 0, 0, 0};
    // Whether the step that led to this state changed the target box or the grid name (set when it
    // is recorded). Only such a step takes them back or brings them again.
    bool targetStep = false;
    bool nameStep = false;
};

// Undo and redo of one survey (its session owns it) by whole states. Every edit is followed by a
// recording of the complete state; undo and redo hand a stored state back to the session, which
// copies it into the live survey and repaints the cells that differ. A copy of the model shares
// the cell table's unchanged blocks with the model it came from, so a state costs the blocks its
// edit wrote and the holder records. The two queues hold at most `capacity` states together:
// only record adds one, and it empties the redo queue.
//
// The target box (its values and whether it is drawn) and the grid name are typed between edits
// and are no steps of their own: they are written into the latest state as they change, and undo
// and redo of a step that did not change them carry them over as they stand. A step that changed
// them (an import, a drop that moved the box, a dialog that renamed the grid) takes them back.
class History {
public:
    static constexpr std::size_t capacity = 15;

    History() = default;
    History(const History&) = delete;
    History& operator=(const History&) = delete;
    History(History&&) = default;
    History& operator=(History&&) = default;

    // Appends the state, empties the redo queue and drops the oldest state beyond the cap. The
    // state's step flags are set from the state before it.
    void record(SurveyState state);
    // Called before an edit: with nothing to undo, the state as it stands, which recordEdit() keeps
    // so that the edit can be undone (after opening, saving, or undoing every step). The state is
    // made only then: a copy of the largest survey is not free.
    template <typename MakeState>
    std::optional<SurveyState> stateBeforeEdit(MakeState&& makeState) const
    {
        if (undoStack.empty())
            return makeState();
        return std::nullopt;
    }
    // Records an edit made: the state before it, when stateBeforeEdit() gave one, then the state after.
    void recordEdit(std::optional<SurveyState> before, SurveyState after)
    {
        if (before)
            record(std::move(*before));
        record(std::move(after));
    }
    // Steps back to the state before the last recorded edit and returns it, with the target and
    // name carried over unless that edit changed them. With one state left it is moved to the redo
    // queue and nothing is returned: the survey stays as it is.
    const SurveyState* undo();
    // The state to step forward to, or nothing; the target and name carried over likewise.
    const SurveyState* redo();
    // The state the survey stands in, for the changes that are no step of their own (target
    // fields, grid name): the last recording, or after every step was undone the first state to
    // redo; nothing before the first recording.
    SurveyState* latest()
    {
        if (!undoStack.empty())
            return &undoStack.back();
        return redoStack.empty() ? nullptr : &redoStack.front();
    }
    bool canUndo() const { return !undoStack.empty(); }
    bool canRedo() const { return !redoStack.empty(); }
    void clear();
    bool isEmpty() const { return undoStack.empty() && redoStack.empty(); }

    std::size_t undoCount() const { return undoStack.size(); }
    std::size_t redoCount() const { return redoStack.size(); }

private:
    // Oldest first; the back is the state at the last recording.
    std::deque<SurveyState> undoStack;
    // The next state to redo first.
    std::deque<SurveyState> redoStack;
};
