// Drawing metrics of the survey grid's cells at the current cell size.
#include "model/CellMetrics.h"

namespace {

// The factors are relative to the 32-pixel cell the start values are drawn for.
template <class Style>
void rescale(Style& style, double k, std::int32_t cellWidth, std::int32_t cellHeight)
{
    style.idBoxWidth = static_cast<float>(0.8 * cellWidth);
    style.idBoxHeight = static_cast<float>(0.6 * cellHeight);
    style.idTextX = static_cast<std::int32_t>(2.0f * k);
    style.idTextY = static_cast<std::int32_t>(7.0f * k);
    style.idFontSize = static_cast<std::int32_t>(7.0f * k);
    style.symbolWidth = static_cast<float>(cellWidth);
    style.symbolHeight = static_cast<float>(cellHeight);
    style.labelX = static_cast<std::int32_t>(16.0f * k);
    style.labelY = static_cast<std::int32_t>(19.0f * k);
    style.labelFontSize = static_cast<std::int32_t>(8.0f * k);
}

} // namespace

void CellMetrics::setCellSize(std::int32_t cellWidth, std::int32_t cellHeight)
{
    // The sum in 64 bits so that no pair of int32 sizes overflows.
    const double k = ((static_cast<std::int64_t>(cellWidth) + cellHeight) / 2.0f) / 32.0f;
    width = cellWidth;
    height = cellHeight;
    rescale(potentialStyle, k, width, height);
    rescale(currentStyle, k, width, height);
}
