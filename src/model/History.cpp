// Undo and redo over whole grid-model states that share their unchanged cells.
#include "model/History.h"

void History::record(KelverGrid snapshot)
{
    undoStack.push_back(std::move(snapshot));
    redoStack.clear();
    if (undoStack.size() > capacity)
        undoStack.pop_front();
}

void History::recordBeforeEdit(const KelverGrid& model)
{
    if (undoStack.empty())
        record(model);
}

void History::undo(KelverGrid& model)
{
    if (undoStack.empty())
        return;
    redoStack.push_front(std::move(undoStack.back()));
    undoStack.pop_back();
    // The live model keeps its own painter: a snapshot is never drawn from.
    if (!undoStack.empty())
        model.restoreState(undoStack.back());
}

void History::redo(KelverGrid& model)
{
    if (redoStack.empty())
        return;
    model.restoreState(redoStack.front());
    undoStack.push_back(std::move(redoStack.front()));
    redoStack.pop_front();
}

void History::clear()
{
    undoStack.clear();
    redoStack.clear();
}
