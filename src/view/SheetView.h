#pragma once

#include <QTableView>

class SheetTableModel;

// A table view of a summary sheet that costs the rows it shows, whatever the sheet's row count.
// Its SheetTableModel holds only the data rows that fit the viewport (a window), and the view's
// vertical scroll bar maps the whole sheet: its value is the first data row shown. Scrolling, a
// drag of the bar, the wheel and the keys move the window; neither the view nor its headers keep
// anything per sheet row. The current cell is kept as a data row and column, so that it stays
// where it was when the window moves away from it and back.
class SheetView : public QTableView {
    Q_OBJECT
public:
    explicit SheetView(QWidget* parent = nullptr);

    // The model, when it is a sheet's.
    SheetTableModel* sheetModel() const;
    // Data rows of the whole sheet; 0 without a sheet.
    int dataRowCount() const;
    // The first data row shown.
    int firstShownRow() const;
    // Data rows that fit the viewport whole.
    int pageRows() const;

    // Moves the window, if needed, so that data row `row` is shown.
    void showRow(int row);
    // The model index of data row `row`, column `col`; invalid when the row is not in the window.
    QModelIndex shownIndex(int row, int col) const;

    // The current cell as data row and column; -1, -1 when there is none.
    int currentDataRow() const { return currentRow; }
    int currentColumn() const { return currentCol; }
    void setCurrentCell(int row, int col);

    void setModel(QAbstractItemModel* model) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The window fits the viewport and starts at `firstRow`; the bar and the current cell follow.
    void placeWindow(int firstRow);
    void syncScrollBar();
    void showCurrent();

    int currentRow = -1;
    int currentCol = -1;
    // Set while the view itself moves the current index to follow the window.
    bool following = false;
    // Set while the view moves its own scroll bar: the bar's signals then move nothing.
    bool syncing = false;
};
