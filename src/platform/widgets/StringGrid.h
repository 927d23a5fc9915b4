#pragma once

#include "platform/canvas/GridSurface.h"
#include "platform/widgets/PainterCanvas.h"

#include <QTableView>

#include <cstdint>
#include <functional>

class StringGridModel;
class StringGridHeader;
class QKeyEvent;
class QHeaderView;

// The survey string grid: a table view over a virtual model of cell texts, never one item per
// cell. Cell (col, row) uses the grid model's indices: column 0 and row 0 are the fixed header
// cells, drawn by the view's headers, and cell (1, 1) is the first node.
//
// Every column has one width and every row one height, the header column and row included, so
// that zooming scales one number per axis. After the view has painted a cell (a header cell
// included) it hands the cell to `cellPainter` with the rectangle the old grid passed to its
// draw-cell event: the left edge moved 4 pixels right. While the painter runs, canvas() paints
// into that cell.
class StringGrid : public QTableView, public GridSurface {
    Q_OBJECT
public:
    using CellPainter = std::function<void(int col, int row, const CellRect& rect)>;

    explicit StringGrid(QWidget* parent = nullptr);
    ~StringGrid() override;

    // --- GridSurface ------------------------------------------------------------------------
    void setDefaultCellSize(int width, int height) override;
    void setEnabled(bool enabled) override;
    void setRowCount(int rows) override;
    void setColCount(int columns) override;
    int rowCount() const override;
    int colCount() const override;
    QString cellText(int col, int row) const override;
    void setCellText(int col, int row, const QString& text) override;
    CellCanvas& canvas() override;
    // Changes whenever a header text or the row or column count does: work on the header texts
    // can be kept while it stays.
    std::uint64_t headerTextsVersion() const;

    // --- Sizes ------------------------------------------------------------------------------
    int columnWidthAt(int col) const;
    int rowHeightAt(int row) const;
    void setAllColumnWidths(int width);
    void setAllRowHeights(int height);
    void setHeaderColumnWidth(int width);
    void setCellColumnWidth(int width);
    void setHeaderRowHeight(int height);
    void setCellRowHeight(int height);
    // While one lives, the header column's width and the header row's height are only noted;
    // they are laid out once it ends, and only where they changed. Each layout of the headers
    // places the scroll bars again, which repaints them and the window beneath them.
    class HeldHeaderSizes {
    public:
        explicit HeldHeaderSizes(StringGrid& grid) : grid(grid) { ++grid.headerSizesHeld; }
        HeldHeaderSizes(const HeldHeaderSizes&) = delete;
        HeldHeaderSizes& operator=(const HeldHeaderSizes&) = delete;
        ~HeldHeaderSizes()
        {
            if (--grid.headerSizesHeld == 0)
                grid.layOutHeaders();
        }

    private:
        StringGrid& grid;
    };

    // --- Cells under positions and the selection ------------------------------------------
    // The cell under a point in this widget's coordinates: 0 on a header, -1 beyond the last
    // column or row.
    void mouseToCell(const QPoint& pos, int& col, int& row) const;
    // The current cell, (-1, -1) when there is none.
    int currentCol() const;
    int currentRow() const;
    void setCurrentCell(int col, int row);
    // The selected block, ordered; the current cell when nothing is selected; false when there is
    // neither.
    bool selectionRange(int& left, int& top, int& right, int& bottom) const;
    // The rectangle of a cell in this widget's coordinates (empty when it is not laid out).
    QRect cellRect(int col, int row) const;

    void setCellPainter(CellPainter painter) { cellPainter = std::move(painter); }
    // Repaints every cell and header.
    void invalidate();

    // Paints the painter's part of one cell; used by the delegate and the headers.
    void paintCellExtras(QPainter* painter, int col, int row, const QRect& rect);

    // The old virtual-key code of a key event: 107 and 109 for the keypad's plus and minus,
    // 37 to 40 for the arrows, upper-case letters and digits as themselves; 0 otherwise.
    static int virtualKeyCode(const QKeyEvent& event);

Q_SIGNALS:
    void cellDoubleClicked(int col, int row);
    // `pos` is in this widget's coordinates.
    void mouseMovedOverCell(int col, int row, const QPoint& pos);
    void keyDown(int virtualKey, Qt::KeyboardModifiers modifiers);
    // One notch of the wheel, sent before the grid moves its current row.
    void wheelTurned(bool up, Qt::KeyboardModifiers modifiers);
    void currentCellChanged(int col, int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintCorner(QWidget* corner);
    // Gives the headers the noted sizes and lays the view out again, unless held or unchanged.
    void layOutHeaders();
    void updateHeaderSection(QHeaderView* header, int section);

    StringGridModel* textModel;
    StringGridHeader* columnHeader;
    StringGridHeader* rowHeader;
    QWidget* cornerWidget = nullptr;
    CellPainter cellPainter;
    CellCanvas* activeCanvas = nullptr;
    HatchTiles hatchTiles;
    TextLayouts textLayouts;
    NullCanvas idleCanvas;
    int headerColumnWidth = 64;
    int headerRowHeight = 24;
    int headerSizesHeld = 0;
    int wheelRemainder = 0;
};
