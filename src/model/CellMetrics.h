#pragma once

#include "platform/canvas/CellCanvas.h"

#include <cstdint>

// Drawing metrics of the survey grid's cells: the two electrode styles and the cell size they are
// scaled to.

struct ElectrodeBrush {
    Colour colour;
    BrushStyle style;
};

// Receiver electrodes P1, P2, P3.
struct PotentialElectrodeStyle {
    std::int32_t idBoxX = 0;
    std::int32_t idBoxY = 0;
    Colour idBoxColour = 0x800000;
    BrushStyle idBoxBrushStyle = BrushStyle::Solid;
    Colour idTextColour = 0xFFFFFF;
    std::int32_t idTextX = 2;
    std::int32_t idTextY = 7;
    std::int32_t idFontSize = 7;
    Colour highlightColour = 0x800000;
    std::int32_t symbolX = 0;
    std::int32_t symbolY = 0;
    Colour selectedLabelColour = 0xFFFF00;
    std::int32_t labelX = 16;
    std::int32_t labelY = 19;
    std::int32_t labelFontSize = 8;
    ElectrodeBrush electrodeBrushes[3] = {
        {0x800000, BrushStyle::BDiagonal},
        {0x800000, BrushStyle::DiagCross},
        {0x800000, BrushStyle::FDiagonal},
    };
    // Derived from the cell size.
    float idBoxWidth = static_cast<float>(0.8 * 32);
    float idBoxHeight = static_cast<float>(0.6 * 32);
    float symbolWidth = 32.0f;
    float symbolHeight = 32.0f;
};

// Current electrodes CA, CB; a pole has its own id-box and highlight colours.
struct CurrentElectrodeStyle {
    std::int32_t idBoxX = 0;
    std::int32_t idBoxY = 0;
    Colour idBoxColour = 0x0000FF;
    Colour idBoxPoleColour = 0x008CFF;
    BrushStyle idBoxBrushStyle = BrushStyle::Solid;
    Colour idTextColour = 0xFFFFFF;
    std::int32_t idTextX = 2;
    std::int32_t idTextY = 7;
    std::int32_t idFontSize = 7;
    Colour highlightColour = 0x0000FF;
    Colour highlightPoleColour = 0x0000FF;
    std::int32_t symbolX = 0;
    std::int32_t symbolY = 0;
    Colour selectedLabelColour = 0x00A5FF;
    std::int32_t labelX = 16;
    std::int32_t labelY = 19;
    std::int32_t labelFontSize = 8;
    ElectrodeBrush electrodeBrushes[2] = {
        {0x0000FF, BrushStyle::BDiagonal},
        {0x0000FF, BrushStyle::FDiagonal},
    };
    float idBoxWidth = static_cast<float>(0.8 * 32);
    float idBoxHeight = static_cast<float>(0.6 * 32);
    float symbolWidth = 32.0f;
    float symbolHeight = 32.0f;
};

// The cell size the survey grid is drawn at and both electrode styles scaled to it. The
// positions and font sizes are precomputed, so painting a cell only adds them to its rectangle.
class CellMetrics {
public:
    // After each zoom step, with the new cell size: rescales both styles.
    void setCellSize(std::int32_t width, std::int32_t height);

    std::int32_t cellWidth() const { return width; }
    std::int32_t cellHeight() const { return height; }
    const PotentialElectrodeStyle& potential() const { return potentialStyle; }
    const CurrentElectrodeStyle& current() const { return currentStyle; }

private:
    std::int32_t width = 32;
    std::int32_t height = 32;
    PotentialElectrodeStyle potentialStyle;
    CurrentElectrodeStyle currentStyle;
};
