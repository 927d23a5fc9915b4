// A table view that shows a window of a sheet's rows, with a scroll bar over the whole sheet.
#include "view/SheetView.h"

#include "view/SheetTableModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// Sets a flag for a scope and puts back what it was.
class Flag {
public:
    explicit Flag(bool& f) : flag(f), was(f) { flag = true; }
    // Putting back the old value instead of false lets an inner scope end while an outer one still
    // holds the flag.
    ~Flag() { flag = was; }
    Flag(const Flag&) = delete;
    Flag& operator=(const Flag&) = delete;

private:
    bool& flag;
    bool was;
};

} // namespace

SheetView::SheetView(QWidget* parent) : QTableView(parent)
{
    // The bar's value is read as a data row, so it must count items, not pixels.
    setVerticalScrollMode(ScrollPerItem);
}

SheetTableModel* SheetView::sheetModel() const
{
    return qobject_cast<SheetTableModel*>(model());
}

int SheetView::dataRowCount() const
{
    const SheetTableModel* m = sheetModel();
    return m ? m->dataRowCount() : 0;
}

int SheetView::firstShownRow() const
{
    const SheetTableModel* m = sheetModel();
    return m ? m->firstRow() : 0;
}

int SheetView::pageRows() const
{
    // A row cut off at the bottom does not count: 100 pixels at height 21 give 4 rows. Both
    // minimums of 1 keep the division valid and the page non-empty.
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    return std::max(1, viewport()->height() / rowHeight);
}

QModelIndex SheetView::shownIndex(int row, int col) const
{
    const SheetTableModel* m = sheetModel();
    if (!m)
        return {};
    // A row outside the window becomes a negative or too large model row, for which index()
    // returns an invalid index: with the window at 10, data row 12 is model row 2 and data row 7
    // is -3.
    return m->index(row - m->firstRow(), col);
}

void SheetView::setModel(QAbstractItemModel* newModel)
{
    // This must come before the base call, while model() still returns the old one; otherwise
    // resets of the old model would go on clearing the current cell.
    if (SheetTableModel* old = sheetModel())
        disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(newModel);
    currentRow = -1;
    currentCol = -1;
    if (SheetTableModel* m = sheetModel()) {
        // A rebuilt sheet keeps the window where it was, as far as the new sheet reaches.
        connect(m, &QAbstractItemModel::modelReset, this, [this] {
            currentRow = -1;
            currentCol = -1;
            placeWindow(firstShownRow());
        });
        // SheetTableModel::attach hands over a window of one row; this widens it to the rows that
        // fit.
        placeWindow(m->firstRow());
    }
}

void SheetView::placeWindow(int firstRow)
{
    SheetTableModel* m = sheetModel();
    if (!m)
        return;
    // The model clamps the start, so the bar and the current cell are updated after it and from
    // its firstRow(): asked for 95 of 100 rows with a page of 20, it starts at 80.
    m->setWindow(firstRow, pageRows());
    syncScrollBar();
    showCurrent();
    viewport()->update();
}

void SheetView::syncScrollBar()
{
    const SheetTableModel* m = sheetModel();
    if (!m)
        return;
    // Changing the range or value can call scrollContentsBy, which would place the window again
    // from a half-updated bar.
    const Flag own(syncing);
    QScrollBar* bar = verticalScrollBar();
    const int page = std::max(1, m->rowCount());
    // The highest value is the start of the last full page: 100 rows with 20 shown give 0 to 80.
    bar->setRange(0, std::max(0, m->dataRowCount() - page));
    bar->setPageStep(page);
    bar->setSingleStep(1);
    bar->setValue(m->firstRow());
}

void SheetView::showCurrent()
{
    QItemSelectionModel* selection = selectionModel();
    if (!selection)
        return;
    // Changing the current index calls currentChanged and may call scrollTo; the flag keeps them
    // from overwriting the remembered cell or moving the window again.
    const Flag self(following);
    const QModelIndex at = currentRow < 0 ? QModelIndex() : shownIndex(currentRow, currentCol);
    if (at.isValid()) {
        if (selection->currentIndex() != at)
            selection->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    } else if (selection->currentIndex().isValid() || selection->hasSelection()) {
        // The same model row now stands for another data row, so its selection must go. currentRow
        // and currentCol stay, and the cell is selected again once the window returns to it.
        selection->clear();
    }
}

void SheetView::showRow(int row)
{
    const SheetTableModel* m = sheetModel();
    if (!m)
        return;
    const int first = m->firstRow();
    const int page = std::max(1, m->rowCount());
    // Moves the window by the least that shows the row: with rows 10 to 14 shown, row 15 places it
    // at 11 and row 8 at 8.
    if (row < first)
        placeWindow(row);
    else if (row >= first + page)
        placeWindow(row - page + 1);
}

void SheetView::setCurrentCell(int row, int col)
{
    if (!sheetModel())
        return;
    currentRow = std::clamp(row, 0, std::max(0, dataRowCount() - 1));
    currentCol = std::clamp(col, 0, std::max(0, model()->columnCount() - 1));
    showRow(currentRow);
    // showRow does nothing when the row is already shown, so the selection is updated here as
    // well.
    showCurrent();
}

void SheetView::updateGeometries()
{
    if (!sheetModel()) {
        QTableView::updateGeometries();
        return;
    }
    {
        // The table lays the bar out for the window's rows; the bar then goes back to the sheet.
        const Flag own(syncing);
        QTableView::updateGeometries();
    }
    syncScrollBar();
}

// A vertical move takes its target from the bar's value, which is already the new one here; dy
// only tells that it changed.
void SheetView::scrollContentsBy(int dx, int dy)
{
    if (!sheetModel()) {
        QTableView::scrollContentsBy(dx, dy);
        return;
    }
    if (dx != 0)
        QTableView::scrollContentsBy(dx, 0);
    // The rows never move in the viewport: the window moves over the sheet.
    if (dy != 0 && !syncing)
        placeWindow(verticalScrollBar()->value());
}

void SheetView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    const SheetTableModel* m = sheetModel();
    if (!m || !index.isValid()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    // showCurrent caused this call, and the window is already where it belongs.
    if (following)
        return;
    // Taken as a data row before the window moves, since afterwards the same index names another
    // row. Starts below 0 or past the end, as from row - page / 2, are clamped by setWindow.
    const int row = m->firstRow() + index.row();
    const int col = index.column();
    const int page = pageRows();
    switch (hint) {
    case PositionAtTop:
        placeWindow(row);
        break;
    case PositionAtBottom:
        placeWindow(row - page + 1);
        break;
    case PositionAtCenter:
        placeWindow(row - page / 2);
        break;
    default:
        showRow(row);
        break;
    }
    // Sideways as the table does it; the rows stay as placed.
    const QModelIndex shown = shownIndex(row, col);
    if (shown.isValid()) {
        // The table scrolls by window rows and may move the vertical bar too; that must not move
        // the window, and syncScrollBar then restores the bar.
        const Flag own(syncing);
        QTableView::scrollTo(shown, EnsureVisible);
    }
    syncScrollBar();
}

// Moves from the remembered data cell, not the view's current index, which is invalid once that
// cell is scrolled out of the window. The base class makes the returned index current, and
// currentChanged then stores it as a data cell.
QModelIndex SheetView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const SheetTableModel* m = sheetModel();
    if (!m)
        return QTableView::moveCursor(cursorAction, modifiers);
    const int rows = m->dataRowCount();
    const int cols = m->columnCount();
    if (rows <= 0 || cols <= 0)
        return {};
    if (currentRow < 0) {
        // Without a current cell every key starts at the first cell shown, as the table does.
        showRow(m->firstRow());
        return shownIndex(m->firstRow(), 0);
    }
    int row = currentRow;
    int col = currentCol;
    const int page = pageRows();
    const bool control = modifiers & Qt::ControlModifier;
    switch (cursorAction) {
    case MoveUp:
        --row;
        break;
    case MoveDown:
        ++row;
        break;
    case MoveLeft:
        --col;
        break;
    case MoveRight:
        ++col;
        break;
    case MoveNext:
        // With 5 columns, column 4 goes on to column 0 of the next row; in the last row col
        // becomes 5 and the clamp below brings it back to 4.
        if (++col >= cols && row + 1 < rows) {
            col = 0;
            ++row;
        }
        break;
    case MovePrevious:
        if (--col < 0 && row > 0) {
            col = cols - 1;
            --row;
        }
        break;
    case MovePageUp:
        row -= page;
        break;
    case MovePageDown:
        row += page;
        break;
    case MoveHome:
        col = 0;
        if (control)
            row = 0;
        break;
    case MoveEnd:
        col = cols - 1;
        if (control)
            row = rows - 1;
        break;
    }
    // A step past an edge stops at it: from row 95 of 100, a page of 10 gives 105, clamped to 99.
    row = std::clamp(row, 0, rows - 1);
    col = std::clamp(col, 0, cols - 1);
    // The window must move first, or shownIndex would return an invalid index for a row outside
    // it.
    showRow(row);
    return shownIndex(row, col);
}

void SheetView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Index changes made by showCurrent only mirror the remembered cell, so they are not stored
    // back.
    if (following || !sheetModel())
        return;
    if (current.isValid()) {
        currentRow = firstShownRow() + current.row();
        currentCol = current.column();
    }
}

void SheetView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // The first row stays while the page grows or shrinks, except near the sheet's end, where a
    // taller page pulls the start back.
    if (sheetModel())
        placeWindow(firstShownRow());
}

void SheetView::keyPressEvent(QKeyEvent* event)
{
    // The current cell may lie outside the window: its text comes from the sheet.
    if (event == QKeySequence::Copy && sheetModel()) {
        // Sheet row 0 is the header, so data row 4 is sheet row 5. Without a current cell the
        // clipboard keeps its content, though the key still counts as handled.
        if (currentRow >= 0)
            QGuiApplication::clipboard()->setText(sheetModel()->sheet().cell(currentCol, currentRow + 1));
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}
