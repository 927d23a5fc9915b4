#pragma once

#include "model/KelverGrid.h"

#include <cstddef>
#include <deque>

// Undo and redo of one survey (its session owns it) by whole copies of the grid model. Every edit is followed by a recording of the
// complete model; undo and redo copy a stored model back into the live one and repaint the cells
// that differ. A copy shares the cell table's unchanged blocks with the model it came from, so a
// state costs the blocks its edit wrote and the holder records. The two queues hold at most
// `capacity` snapshots together: only record adds one, and it empties the redo queue.
class History {
public:
    static constexpr std::size_t capacity = 15;

    History() = default;
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    // Appends the model, empties the redo queue and drops the oldest state beyond the cap.
    void record(KelverGrid snapshot);
    // Called before an edit: with nothing to undo, records the model as it stands, so that the
    // edit about to be made can be undone (after opening, saving, or undoing every step).
    void recordBeforeEdit(const KelverGrid& model);
    // Steps back to the state before the last recorded edit. With one state left it is moved to
    // the redo queue and the model is left alone.
    void undo(KelverGrid& model);
    void redo(KelverGrid& model);
    bool canUndo() const { return !undoStack.empty(); }
    bool canRedo() const { return !redoStack.empty(); }
    void clear();
    bool isEmpty() const { return undoStack.empty() && redoStack.empty(); }

    std::size_t undoCount() const { return undoStack.size(); }
    std::size_t redoCount() const { return redoStack.size(); }

private:
    // Oldest first; the back is the state at the last recording.
    std::deque<KelverGrid> undoStack;
    // The next state to redo first.
    std::deque<KelverGrid> redoStack;
};
