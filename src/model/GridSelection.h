#pragma once

#include <cstdint>
#include <vector>

// No receiver is selected.
inline constexpr std::int32_t noSelection = 999999;

// What the grid view has selected: one receiver and the dipoles of one cell, as record indices
// into the model they were chosen in. View state: the model holds none, and the history keeps a
// copy with each step because undo puts it back.
struct GridSelection {
    // Index into the model's receivers; noSelection when none.
    std::int32_t kelverIndex = noSelection;
    // Indices into the model's dipoles, ascending, as getDipolesAtCell gives them.
    std::vector<std::int32_t> dipoleIndices;

    bool operator==(const GridSelection&) const = default;
};
