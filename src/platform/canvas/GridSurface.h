#pragma once

#include "platform/canvas/CellCanvas.h"

#include <QString>

// The string grid the survey-grid model shows itself in: one cell per grid node, column 0 and
// row 0 holding the headers. Cell (col, row) uses the model's own indices.
class GridSurface {
public:
    virtual ~GridSurface() = default;
    virtual void setDefaultCellSize(int width, int height) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void setRowCount(int rows) = 0;
    virtual void setColCount(int columns) = 0;
    virtual int rowCount() const = 0;
    virtual int colCount() const = 0;
    virtual QString cellText(int col, int row) const = 0;
    // Writing a text, the same text included, repaints the cell.
    virtual void setCellText(int col, int row, const QString& text) = 0;
    // The canvas of the paint in progress; valid only while a cell is being painted.
    virtual CellCanvas& canvas() = 0;
};
