/*
 * Paints electrode cells on a grid surface and passes size and text changes on to it. Both
 * electrode methods work in the same order: highlight if selected, symbol box, label, id box, id
 * text, so later shapes cover earlier ones. Offsets, sizes and colours come from a style object
 * for each electrode kind. The methods are const because they change the surface, not the drawer,
 * and after construction each does nothing when the surface pointer is null.
 */
#include "model/Kelvergriddrawer.h"

#include "model/Kelvergriddata.h"
#include "platform/NumberText.h"

namespace {

// Blue sits in the high byte and red in the low one, the reverse of the usual RRGGBB.
constexpr Colour unselectedPotentialLabel = 0xFF0000; // blue
constexpr Colour unselectedCurrentLabel = 0x0000FF;   // red

// Symbols, boxes and the highlight start this far left of the cell rectangle.
constexpr int leftOverlap = 4;

int truncSum(float size, int origin)
{
    return static_cast<int>(size + origin);
}

} // namespace

// Keeps the surface's address, not a copy, so drawing goes to the caller's grid.
KelverGridDrawer::KelverGridDrawer(GridSurface& surface)
    : grid(&surface)
{
    grid->setDefaultCellSize(32, 32);
}

void KelverGridDrawer::setSize(int columns, int rows) const
{
    if (!grid)
        return;
    grid->setEnabled(true);
    grid->setRowCount(rows);
    grid->setColCount(columns);
}

void KelverGridDrawer::drawPotentialElectrode(std::int32_t id, int index, const CellRect& rect,
                                              bool selected) const
{
    if (!grid)
        return;
    const PotentialElectrodeStyle& p = potentialElectrodeStyle;
    CellCanvas& canvas = grid->canvas();

    if (selected) {
        canvas.setBrushColour(p.highlightColour);
        canvas.fillRect({rect.left - leftOverlap, rect.top, rect.right, rect.bottom});
    }
    // The range check guards the array access. Any other index keeps the brush as it was last set,
    // yet still gets a symbol and a label.
    if (index >= 0 && index <= 2) {
        canvas.setBrushStyle(p.electrodeBrushes[index].style);
        canvas.setBrushColour(p.electrodeBrushes[index].colour);
    }
    const int sx = rect.left + p.symbolX;
    const int sy = rect.top + p.symbolY;
    // Only the left edge moves by leftOverlap, so the box is 4 wider than its style width.
    canvas.rectangle(sx - leftOverlap, sy, truncSum(p.symbolWidth, sx), truncSum(p.symbolHeight, sy));

    canvas.setFontColour(selected ? p.selectedLabelColour : unselectedPotentialLabel);
    canvas.setFontBold(true);
    canvas.setFontSize(p.labelFontSize);
    // Labels count from 1: index 0 reads P1.
    canvas.textOut(sx + p.labelX - leftOverlap, sy + p.labelY, QStringLiteral("P") + intToText(index + 1));

    canvas.setBrushColour(p.idBoxColour);
    canvas.setBrushStyle(p.idBoxBrushStyle);
    const int bx = rect.left + p.idBoxX;
    const int by = rect.top + p.idBoxY;
    canvas.rectangle(bx - leftOverlap, by, truncSum(p.idBoxWidth, bx), truncSum(p.idBoxHeight, by));

    canvas.setFontColour(p.idTextColour);
    canvas.setFontSize(p.idFontSize);
    // Measured from the unshifted box origin, without leftOverlap.
    canvas.textOut(bx + p.idTextX, by + p.idTextY, intToText(id));
}

void KelverGridDrawer::drawCurrentElectrode(std::int32_t id, int index, const CellRect& rect, bool selected,
                                            bool pole) const
{
    if (!grid)
        return;
    const CurrentElectrodeStyle& c = currentElectrodeStyle;
    CellCanvas& canvas = grid->canvas();

    if (selected) {
        // The pole highlight needs a selected cell, while the pole id box colour below applies
        // either way.
        canvas.setBrushColour(pole ? c.highlightPoleColour : c.highlightColour);
        canvas.fillRect({rect.left - leftOverlap, rect.top, rect.right, rect.bottom});
    }
    if (index == 0 || index == 1) {
        canvas.setBrushStyle(c.electrodeBrushes[index].style);
        canvas.setBrushColour(c.electrodeBrushes[index].colour);
    }
    const int sx = rect.left + c.symbolX;
    const int sy = rect.top + c.symbolY;
    canvas.rectangle(sx - leftOverlap, sy, truncSum(c.symbolWidth, sx), truncSum(c.symbolHeight, sy));

    canvas.setFontColour(selected ? c.selectedLabelColour : unselectedCurrentLabel);
    canvas.setFontBold(true);
    canvas.setFontSize(c.labelFontSize);
    // An index other than 0 or 1 gets no label, though its symbol and id are still drawn.
    if (index == 0 || index == 1)
        canvas.textOut(sx + c.labelX - leftOverlap, sy + c.labelY,
                       index == 0 ? QStringLiteral("CA") : QStringLiteral("CB"));

    canvas.setBrushColour(pole ? c.idBoxPoleColour : c.idBoxColour);
    canvas.setBrushStyle(c.idBoxBrushStyle);
    const int bx = rect.left + c.idBoxX;
    const int by = rect.top + c.idBoxY;
    canvas.rectangle(bx - leftOverlap, by, truncSum(c.idBoxWidth, bx), truncSum(c.idBoxHeight, by));

    canvas.setFontColour(c.idTextColour);
    canvas.setFontSize(c.idFontSize);
    // The dipole id sits further left than a receiver's, in line with the box.
    canvas.textOut(bx + c.idTextX - leftOverlap, by + c.idTextY, intToText(id));
}

void KelverGridDrawer::repaintCell(int col, int row) const
{
    if (!grid)
        return;
    // Writes the cell's own text back, leaving the content unchanged and relying on the grid to
    // redraw on the write.
    grid->setCellText(col, row, grid->cellText(col, row));
}

void KelverGridDrawer::setCellText(int col, int row, const QString& text) const
{
    if (!grid)
        return;
    grid->setCellText(col, row, text);
}

void KelverGridDrawer::clearCellText(int col, int row) const
{
    if (!grid)
        return;
    grid->setCellText(col, row, QString());
}
