#pragma once

#include <cstdint>

// The nine marker colours as 0x00BBGGRR values (red in the low byte). A negative value is a
// system colour, which the map draws in that colour's default.
struct MarkerColours {
    std::int32_t colorV = 0xFFFFFF;
    std::int32_t borderColorV = 0x800000;
    std::int32_t selectedColorV = 0x800000;
    std::int32_t colorI = 0xFFFFFF;
    std::int32_t borderColorI = 0x0000FF;
    std::int32_t selectedColorI = 0x0000FF;
    std::int32_t colorIPole = 0xFFFFFF;
    std::int32_t borderColorIPole = 0x00A5FF;
    std::int32_t selectedColorIPole = 0x0000FF;
};

// Fill, border and selected fill of one marker list, as 0x00RRGGBB for drawing.
struct MarkerListColours {
    std::uint32_t fill;
    std::uint32_t border;
    std::uint32_t selectedFill;
};
MarkerListColours coloursOfList(const MarkerColours& colours, int list);
