// Undo and redo over whole survey states whose models share their unchanged cells.
#include "model/History.h"

namespace {

// Moving from the state `from` to `to` across `step`: what the step did not change stays as typed.
void carryTyped(const SurveyState& step, const SurveyState& from, SurveyState& to)
{
    if (!step.targetStep)
        to.target = from.target;
    if (!step.nameStep)
        to.values.parameters.name = from.values.parameters.name;
}

} // namespace

void History::record(SurveyState state)
{
    if (!undoStack.empty()) {
        const SurveyState& before = undoStack.back();
        state.targetStep = !(state.target == before.target);
        state.nameStep = state.values.parameters.name != before.values.parameters.name;
    }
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
    if (undoStack.empty())
        return nullptr;
    const SurveyState& undone = redoStack.front();
    carryTyped(undone, undone, undoStack.back());
    return &undoStack.back();
}

const SurveyState* History::redo()
{
    if (redoStack.empty())
        return nullptr;
    undoStack.push_back(std::move(redoStack.front()));
    redoStack.pop_front();
    SurveyState& redone = undoStack.back();
    if (undoStack.size() > 1)
        carryTyped(redone, undoStack[undoStack.size() - 2], redone);
    return &redone;
}

void History::clear()
{
    undoStack.clear();
    redoStack.clear();
}
