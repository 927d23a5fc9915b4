// Undo and redo over whole survey states whose models share their unchanged cells.
#include "model/History.h"

void History::record(SurveyState state)
{
    undoStack.push_back(std::move(state));
    redoStack.clear();
    if (undoStack.size() > capacity)
        undoStack.pop_front();
}

const SurveyState* History::undo()
{
    if (undoStack.empty())
        return nullptr;
    redoStack.push_front(std::move(undoStack.back()));
    undoStack.pop_back();
    return undoStack.empty() ? nullptr : &undoStack.back();
}

const SurveyState* History::redo()
{
    if (redoStack.empty())
        return nullptr;
    undoStack.push_back(std::move(redoStack.front()));
    redoStack.pop_front();
    return &undoStack.back();
}

void History::clear()
{
    undoStack.clear();
    redoStack.clear();
}
