// The marker colours per list.
#include "map/MarkerColours.h"

#include "map/MapViewState.h"

namespace {

// Picks one marker list's three colours and swaps their red and blue bytes for drawing, with the
// default of the same field standing in for a negative value.
std::uint32_t rgbOf(std::int32_t colour, std::int32_t fallback)
{
    const std::uint32_t c = static_cast<std::uint32_t>(colour < 0 ? fallback : colour);
    // Green stays in the middle: 0x00A5FF becomes 0xFFA500.
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

} // namespace

MarkerListColours coloursOfList(const MarkerColours& c, int list)
{
    const MarkerColours d;
    if (list == receiverMarkers)
        return {rgbOf(c.colorV, d.colorV), rgbOf(c.borderColorV, d.borderColorV),
                rgbOf(c.selectedColorV, d.selectedColorV)};
    if (list == dipoleMarkers)
        return {rgbOf(c.colorI, d.colorI), rgbOf(c.borderColorI, d.borderColorI),
                rgbOf(c.selectedColorI, d.selectedColorI)};
    // Every other list number, even one out of range, gets the pole colours.
    return {rgbOf(c.colorIPole, d.colorIPole), rgbOf(c.borderColorIPole, d.borderColorIPole),
            rgbOf(c.selectedColorIPole, d.selectedColorIPole)};
}
