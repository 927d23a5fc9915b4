#pragma once

#include "model/CellMetrics.h"
#include "platform/canvas/CellCanvas.h"
#include "platform/canvas/GridSurface.h"

#include <QString>

#include <cstdint>

// Paints the survey-grid model into its string grid and makes cells repaint. It refers to the
// grid without owning it; copies of a model paint into the same grid, at the cell metrics of the
// view that asks.
// An unbound drawer does nothing.
class KelverGridDrawer {
public:
    KelverGridDrawer() = default;
    // Sets the grid's default cell size to 32 x 32.
    explicit KelverGridDrawer(GridSurface& grid);

    bool isBound() const { return grid != nullptr; }
    GridSurface* surface() const { return grid; }

    // Enables the grid, then sets its row and column counts.
    void setSize(int columns, int rows) const;
    void drawPotentialElectrode(std::int32_t id, int index, const CellRect& rect, bool selected,
                                const CellMetrics& metrics) const;
    void drawCurrentElectrode(std::int32_t id, int index, const CellRect& rect, bool selected, bool pole,
                              const CellMetrics& metrics) const;
    // Writes the cell's own text back so that the grid repaints it.
    void repaintCell(int col, int row) const;
    void setCellText(int col, int row, const QString& text) const;
    void clearCellText(int col, int row) const;

private:
    GridSurface* grid = nullptr;
};
