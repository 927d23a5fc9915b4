// Paints the survey-grid model into its string grid.
#include "model/KelverGridDrawer.h"

#include "platform/text/NumberText.h"

namespace {

// Colour values hold red in the low byte and blue in the high byte. These two label colours apply
// to unselected cells only; a selected cell takes its label colour from the style.
constexpr Colour unselectedPotentialLabel = 0xFF0000; // blue
constexpr Colour unselectedCurrentLabel = 0x0000FF;   // red

// Symbols, boxes and the highlight start this far left of the cell rectangle.
constexpr int leftOverlap = 4;

// Adds in float and then drops the fraction towards zero, so a size of 20.5 from origin 106 ends
// at 126.
int truncSum(float size, int origin)
{
    return static_cast<int>(size + origin);
}

} // namespace

// The cell size is set only here: copying a drawer copies the pointer alone and leaves the grid's
// settings as they are.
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

namespace {

// What differs between the pictures of one electrode: colours, brush, label and where the id sits.
struct ElectrodePicture {
    Colour highlight;
    const ElectrodeBrush* brush; // null: the brush stays as it was
    Colour labelColour;
    QString label;               // empty: no label
    Colour idBoxColour;
    int idTextShift;
};

// Highlight, hatched symbol, label, id box and id, in that order, on the style's metrics.
template <class Style>
void paintElectrode(CellCanvas& canvas, const Style& style, const CellRect& rect, bool selected,
                    const ElectrodePicture& picture, std::int32_t id)
{
    // The highlight goes down first because the symbol, label and id box are painted over it.
    if (selected) {
        canvas.setBrushColour(picture.highlight);
        canvas.fillRect({rect.left - leftOverlap, rect.top, rect.right, rect.bottom});
    }
    // Without a brush the symbol is still drawn, with whatever the canvas holds, which is the
    // highlight colour when the cell is selected.
    if (picture.brush) {
        canvas.setBrushStyle(picture.brush->style);
        canvas.setBrushColour(picture.brush->colour);
    }
    // Only the left edges move by leftOverlap, so a shape is that much wider than its style width:
    // with rect.left 100, symbolX 6 and symbolWidth 20.5 it runs from 102 to 126.
    const int sx = rect.left + style.symbolX;
    const int sy = rect.top + style.symbolY;
    canvas.rectangle(sx - leftOverlap, sy, truncSum(style.symbolWidth, sx), truncSum(style.symbolHeight, sy));

    canvas.setFontColour(picture.labelColour);
    canvas.setFontBold(true);
    canvas.setFontSize(style.labelFontSize);
    if (!picture.label.isEmpty())
        canvas.textOut(sx + style.labelX - leftOverlap, sy + style.labelY, picture.label);

    // Both brush properties are set again so that the electrode's hatching does not carry over
    // into the id box.
    canvas.setBrushColour(picture.idBoxColour);
    canvas.setBrushStyle(style.idBoxBrushStyle);
    const int bx = rect.left + style.idBoxX;
    const int by = rect.top + style.idBoxY;
    canvas.rectangle(bx - leftOverlap, by, truncSum(style.idBoxWidth, bx), truncSum(style.idBoxHeight, by));

    canvas.setFontColour(style.idTextColour);
    canvas.setFontSize(style.idFontSize);
    // Bold stays on from the label, since only colour and size change before the id is written.
    canvas.textOut(bx + style.idTextX - picture.idTextShift, by + style.idTextY, intToText(id));
}

} // namespace

void KelverGridDrawer::drawPotentialElectrode(std::int32_t id, int index, const CellRect& rect,
                                              bool selected, const CellMetrics& metrics) const
{
    if (!grid)
        return;
    const PotentialElectrodeStyle& p = metrics.potential();
    // The index counts from 0, so 0 gives P1. The check keeps the brush lookup inside its array;
    // the label is built regardless, so index 3 would read "P4" with no brush of its own.
    const bool known = index >= 0 && index <= 2;
    paintElectrode(grid->canvas(), p, rect, selected,
                   {p.highlightColour, known ? &p.electrodeBrushes[index] : nullptr,
                    selected ? p.selectedLabelColour : unselectedPotentialLabel,
                    QStringLiteral("P") + intToText(index + 1), p.idBoxColour, 0},
                   id);
}

void KelverGridDrawer::drawCurrentElectrode(std::int32_t id, int index, const CellRect& rect, bool selected,
                                            bool pole, const CellMetrics& metrics) const
{
    if (!grid)
        return;
    const CurrentElectrodeStyle& c = metrics.current();
    // Any index other than 0 (CA) or 1 (CB) gets neither brush nor label, yet its symbol outline,
    // id box and id are still painted.
    const bool known = index == 0 || index == 1;
    // The dipole id sits further left than a receiver's, in line with the box.
    paintElectrode(grid->canvas(), c, rect, selected,
                   {pole ? c.highlightPoleColour : c.highlightColour, known ? &c.electrodeBrushes[index] : nullptr,
                    selected ? c.selectedLabelColour : unselectedCurrentLabel,
                    known ? (index == 0 ? QStringLiteral("CA") : QStringLiteral("CB")) : QString(),
                    pole ? c.idBoxPoleColour : c.idBoxColour, leftOverlap},
                   id);
}

void KelverGridDrawer::repaintCell(int col, int row) const
{
    if (!grid)
        return;
    // The text comes from the grid itself, so the write leaves the content unchanged.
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
