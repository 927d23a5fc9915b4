// The survey string grid: a table view over a virtual model of cell texts.
#include "platform/widgets/StringGrid.h"

#include "logging/NorvaneLogger.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <unordered_map>
#include <vector>

// The texts of the grid: the header row and column in vectors, the other cells sparse.
class StringGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // The grid counts its header row and the model does not: 5 grid rows are 4 model rows.
        // Grids of 0 and 1 rows both have none.
        return parent.isValid() ? 0 : std::max(rows - 1, 0);
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : std::max(columns - 1, 0);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole) {
            // Model index (0, 0) is grid cell (1, 1); this shift by one holds wherever the view
            // and the grid's callers meet.
            const QString t = text(index.column() + 1, index.row() + 1);
            return t.isEmpty() ? QVariant() : QVariant(t);
        }
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Section 0 is labelled by grid column 1 or row 1, since number 0 on either axis is the
        // header strip itself.
        if (role == Qt::DisplayRole)
            return orientation == Qt::Horizontal ? text(section + 1, 0) : text(0, section + 1);
        return {};
    }

    int colTotal() const { return columns; }
    int rowTotal() const { return rows; }
    std::uint64_t headerVersion() const { return headers; }

    // Sets the column count, header column included, and tells the attached view through Qt's
    // begin and end calls, between which the count and the texts must change together. A negative
    // total counts as 0.
    void setColumns(int total)
    {
        total = std::max(total, 0);
        if (total == columns)
            return;
        ++headers;
        const int oldCells = std::max(columns - 1, 0);
        const int newCells = std::max(total - 1, 0);
        if (newCells > oldCells) {
            // The range is inclusive and in model columns: going from 5 to 8 grid columns turns 4
            // cells into 7 and inserts 4 to 6.
            beginInsertColumns(QModelIndex(), oldCells, newCells - 1);
            columns = total;
            // The header texts grow before endInsertColumns(), because the view may ask for the
            // new labels as soon as that call announces them.
            headerRow.resize(static_cast<std::size_t>(total));
            endInsertColumns();
        } else if (newCells < oldCells) {
            beginRemoveColumns(QModelIndex(), newCells, oldCells - 1);
            columns = total;
            headerRow.resize(static_cast<std::size_t>(total));
            // Texts beyond the new edge are erased, otherwise they would reappear when the grid
            // grows again.
            dropBeyond();
            endRemoveColumns();
        } else {
            // Only a change between 0 and 1 columns gets here. The model has no cells either way,
            // so there is nothing to announce, but the corner's text gains or loses its place.
            columns = total;
            headerRow.resize(static_cast<std::size_t>(total));
        }
    }

    // The same steps as setColumns() on the other axis: 8 rows cut to 5 remove model rows 4 to 6,
    // and the cell texts below go with them.
    void setRows(int total)
    {
        total = std::max(total, 0);
        if (total == rows)
            return;
        ++headers;
        const int oldCells = std::max(rows - 1, 0);
        const int newCells = std::max(total - 1, 0);
        if (newCells > oldCells) {
            beginInsertRows(QModelIndex(), oldCells, newCells - 1);
            rows = total;
            headerColumn.resize(static_cast<std::size_t>(total));
            endInsertRows();
        } else if (newCells < oldCells) {
            beginRemoveRows(QModelIndex(), newCells, oldCells - 1);
            rows = total;
            headerColumn.resize(static_cast<std::size_t>(total));
            dropBeyond();
            endRemoveRows();
        } else {
            rows = total;
            headerColumn.resize(static_cast<std::size_t>(total));
        }
    }

    QString text(int col, int row) const
    {
        // Anything outside the grid reads as an empty text, so callers may ask for a cell without
        // checking the counts first.
        if (col < 0 || row < 0 || col >= columns || row >= rows)
            return {};
        // The row is tested first, so the corner's text lives in headerRow[0]. setText() chooses
        // in the same order and must keep doing so, or the corner would be written in one place
        // and read from another.
        if (row == 0)
            return headerRow[static_cast<std::size_t>(col)];
        if (col == 0)
            return headerColumn[static_cast<std::size_t>(row)];
        const auto it = cells.find(key(col, row));
        return it == cells.end() ? QString() : it->second;
    }

    // False where nothing changes: outside the grid, and a header text given as it stands.
    bool setText(int col, int row, const QString& value)
    {
        if (col < 0 || row < 0 || col >= columns || row >= rows)
            return false;
        // Header texts are not announced as header data changes: that makes the headers measure
        // their sections' texts again on the next layout, thousands of sections for a large grid.
        // The grid repaints the one section itself; its header sizes are fixed.
        if (row == 0 || col == 0) {
            QString& text =
                row == 0 ? headerRow[static_cast<std::size_t>(col)] : headerColumn[static_cast<std::size_t>(row)];
            if (text == value)
                return false;
            text = value;
            ++headers;
            return true;
        }
        // An empty text removes the entry instead of storing it, which keeps the map down to the
        // cells that have a text.
        if (value.isEmpty())
            cells.erase(key(col, row));
        else
            cells[key(col, row)] = value;
        const QModelIndex i = index(row - 1, col - 1);
        // The view repaints a body cell on this signal, so setCellText() has no painting of its
        // own to ask for there.
        Q_EMIT dataChanged(i, i, {Qt::DisplayRole});
        return true;
    }

private:
    static std::uint64_t key(int col, int row)
    {
        // The row takes the upper 32 bits and the column the lower 32: column 3 of row 2 becomes 2
        // * 4294967296 + 3. dropBeyond() takes the key apart the same way.
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 32) | static_cast<std::uint32_t>(col);
    }
    void dropBeyond()
    {
        // erase() hands back the next entry, so the loop steps forward itself only when it keeps
        // one.
        for (auto it = cells.begin(); it != cells.end();) {
            const int col = static_cast<int>(it->first & 0xFFFFFFFFu);
            const int row = static_cast<int>(it->first >> 32);
            if (col >= columns || row >= rows)
                it = cells.erase(it);
            else
                ++it;
        }
    }

    // Both counts include the header column and header row.
    int columns = 0;
    int rows = 0;
    // Counts every change of a header text or of the counts.
    std::uint64_t headers = 0;
    // The lengths of these two follow the counts in setColumns() and setRows(); text() and
    // setText() index them after checking against the counts alone.
    std::vector<QString> headerRow;    // index: column
    std::vector<QString> headerColumn; // index: row
    // Holds only non-empty texts of cells outside row 0 and column 0, by key().
    std::unordered_map<std::uint64_t, QString> cells;
};

// Header sections are cells of row 0 or column 0 and get the cell painter's part as well.
class StringGridHeader : public QHeaderView {
public:
    StringGridHeader(Qt::Orientation orientation, StringGrid* grid) : QHeaderView(orientation, grid), grid(grid) {}

    // The grid fixes each header strip's depth itself (the header column's width, the header row's
    // height), so the table never takes the depth from the hint: Qt's own hint would measure up to
    // 200 section labels each time the sections are resized, and an open resizes them all.
    QSize sizeHint() const override
    {
        // The length along the strip is the sum of its sections; across it the minimum counts,
        // which layOutHeaders() sets through the fixed size.
        return orientation() == Qt::Horizontal ? QSize(length(), minimumHeight()) : QSize(minimumWidth(), length());
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        // The style leaves its own clip and brush origin on the painter.
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        // Section n is grid column or row n + 1. The extras come after restore(), so they start
        // from the painter state the header was given.
        if (orientation() == Qt::Horizontal)
            grid->paintCellExtras(painter, logicalIndex + 1, 0, rect);
        else
            grid->paintCellExtras(painter, 0, logicalIndex + 1, rect);
    }

private:
    StringGrid* grid;
};

namespace {

// Paints the body cells: the style's part first, where it has one, then the grid's cell painter on
// top.
class StringGridDelegate : public QStyledItemDelegate {
public:
    StringGridDelegate(StringGrid* grid) : QStyledItemDelegate(grid), grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The style draws nothing for a cell without text that is not selected, current with focus,
        // under the mouse nor on an alternate row: most cells of a large grid, each costing the
        // style's whole item layout.
        constexpr QStyle::State shownStates = QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver;
        const bool styleDrawsNothing = !(option.state & shownStates) &&
                                       !option.features.testFlag(QStyleOptionViewItem::Alternate) &&
                                       grid->cellText(index.column() + 1, index.row() + 1).isEmpty();
        if (!styleDrawsNothing)
            QStyledItemDelegate::paint(painter, option, index);
        // This runs for cells without a text too, since the cell painter may draw there even when
        // the style has nothing to show.
        grid->paintCellExtras(painter, index.column() + 1, index.row() + 1, option.rect);
    }

private:
    StringGrid* grid;
};

// Right and bottom of a cell rectangle lie just outside it.
CellRect drawCellRect(const QRect& r)
{
    // The left edge moves in by the inset and the other three stay: a cell at x 100 that is 50
    // wide gives left 104 and right 150.
    constexpr int styledTextInset = 4;
    return {r.x() + styledTextInset, r.y(), r.x() + r.width(), r.y() + r.height()};
}

} // namespace

// Model, headers and delegate are children of the grid, so Qt deletes them with it. The headers go
// in before the model, so that setModel() hands it to them as well as to the view.
StringGrid::StringGrid(QWidget* parent)
    : QTableView(parent),
      textModel(new StringGridModel(this)),
      columnHeader(new StringGridHeader(Qt::Horizontal, this)),
      rowHeader(new StringGridHeader(Qt::Vertical, this))
{
    setHorizontalHeader(columnHeader);
    setVerticalHeader(rowHeader);
    setModel(textModel);
    setItemDelegate(new StringGridDelegate(this));
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Without tracking, Qt reports mouse moves only while a button is held; mouseMovedOverCell has
    // to follow a bare hover too, over the cells and over both headers.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);

    for (QHeaderView* header : {static_cast<QHeaderView*>(columnHeader), static_cast<QHeaderView*>(rowHeader)}) {
        // Qt raises a default section size to the minimum section size, which otherwise comes from
        // the style and would widen narrow cells.
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setHighlightSections(false);
        header->setSectionsClickable(false);
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        header->setMouseTracking(true);
        header->viewport()->setMouseTracking(true);
        // Mouse events over a header go to its viewport and not to the grid, so eventFilter()
        // picks them up there.
        header->viewport()->installEventFilter(this);
    }
    // The table's corner button is a direct child of the view. Filtering its events lets the grid
    // paint it as cell (0, 0).
    for (QAbstractButton* button : findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        cornerWidget = button;
        button->installEventFilter(this);
    }
    setDefaultCellSize(32, 32);
}

StringGrid::~StringGrid() = default;

void StringGrid::setDefaultCellSize(int width, int height)
{
    setAllColumnWidths(width);
    setAllRowHeights(height);
}

void StringGrid::setEnabled(bool enabled)
{
    QWidget::setEnabled(enabled);
}

void StringGrid::setRowCount(int rows)
{
    textModel->setRows(rows);
}

void StringGrid::setColCount(int columns)
{
    textModel->setColumns(columns);
}

int StringGrid::rowCount() const
{
    return textModel->rowTotal();
}

int StringGrid::colCount() const
{
    return textModel->colTotal();
}

// Goes up with every change of a header text or a count, so a caller can compare it with a number
// it kept to learn whether something derived from the headers is still valid.
std::uint64_t StringGrid::headerTextsVersion() const
{
    return textModel->headerVersion();
}

QString StringGrid::cellText(int col, int row) const
{
    return textModel->text(col, row);
}

void StringGrid::setCellText(int col, int row, const QString& text)
{
    // A header text set to what it already is ends here and costs no repaint.
    if (!textModel->setText(col, row, text))
        return;
    // The corner is a widget of its own and belongs to neither header, so it is updated apart from
    // them. A body cell matches none of the branches.
    if (col == 0 && row == 0) {
        if (cornerWidget)
            cornerWidget->update();
    } else if (row == 0) {
        updateHeaderSection(columnHeader, col - 1);
    } else if (col == 0) {
        updateHeaderSection(rowHeader, row - 1);
    }
}

void StringGrid::updateHeaderSection(QHeaderView* header, int section)
{
    // Only a section on screen needs painting: a hidden header paints whole when shown.
    QWidget* area = header->viewport();
    if (!area->isVisible())
        return;
    // The position is relative to the visible area and negative for a section scrolled off the
    // start: position -50 with size 32 ends at -18, so nothing of it shows.
    const int position = header->sectionViewportPosition(section);
    const int size = header->sectionSize(section);
    if (position + size <= 0)
        return;
    // A section spans the strip's full depth, so a horizontal header repaints its whole height and
    // a vertical one its whole width.
    if (header->orientation() == Qt::Horizontal) {
        if (position < area->width())
            area->update(position, 0, size, area->height());
    } else if (position < area->height()) {
        area->update(0, position, area->width(), size);
    }
}

CellCanvas& StringGrid::canvas()
{
    // While a cell is being painted this is that cell's canvas, otherwise the idle one. The active
    // canvas lives only as long as one paintCellExtras() call, so the reference must not be kept
    // beyond the cell painter.
    return activeCanvas ? *activeCanvas : static_cast<CellCanvas&>(idleCanvas);
}

int StringGrid::columnWidthAt(int col) const
{
    // Body columns share one width, so the answer does not depend on which one is asked for, nor
    // on whether it exists.
    return col == 0 ? headerColumnWidth : columnHeader->defaultSectionSize();
}

int StringGrid::rowHeightAt(int row) const
{
    return row == 0 ? headerRowHeight : rowHeader->defaultSectionSize();
}

void StringGrid::setAllColumnWidths(int width)
{
    setHeaderColumnWidth(width);
    setCellColumnWidth(width);
}

void StringGrid::setAllRowHeights(int height)
{
    setHeaderRowHeight(height);
    setCellRowHeight(height);
}

void StringGrid::setHeaderColumnWidth(int width)
{
    headerColumnWidth = std::max(width, 1);
    layOutHeaders();
}

void StringGrid::layOutHeaders()
{
    // The headers' fixed sizes are the ones last laid out.
    const bool laidOut = rowHeader->minimumWidth() == headerColumnWidth && rowHeader->maximumWidth() == headerColumnWidth &&
                         columnHeader->minimumHeight() == headerRowHeight &&
                         columnHeader->maximumHeight() == headerRowHeight;
    // While headerSizesHeld is above zero, new sizes are only remembered in the two fields and the
    // layout waits for a later call. Sizes already in force are skipped too, since
    // updateGeometries() lays out the whole view again.
    if (headerSizesHeld > 0 || laidOut)
        return;
    rowHeader->setFixedWidth(headerColumnWidth);
    columnHeader->setFixedHeight(headerRowHeight);
    // The view reserves the strips' space from the headers' sizes, so this has to follow both
    // setFixed calls.
    updateGeometries();
}

void StringGrid::setCellColumnWidth(int width)
{
    // Sets every existing section as well as the size of new ones.
    columnHeader->setDefaultSectionSize(std::max(width, 1));
}

void StringGrid::setHeaderRowHeight(int height)
{
    headerRowHeight = std::max(height, 1);
    layOutHeaders();
}

void StringGrid::setCellRowHeight(int height)
{
    rowHeader->setDefaultSectionSize(std::max(height, 1));
}

// Turns a point in the grid's own coordinates into a grid cell, with the two axes decided
// independently: beside the last column but level with row 3 gives column -1 and row 3.
void StringGrid::mouseToCell(const QPoint& pos, int& col, int& row) const
{
    // Each axis on its own: inside the header strip is 0, past the last cell -1.
    const QPoint inViewport = viewport()->mapFrom(this, pos);
    const int headerLeft = rowHeader->mapTo(this, QPoint(0, 0)).x();
    const int headerTop = columnHeader->mapTo(this, QPoint(0, 0)).y();
    const int cellsLeft = viewport()->mapTo(this, QPoint(0, 0)).x();
    const int cellsTop = viewport()->mapTo(this, QPoint(0, 0)).y();

    if (!rowHeader->isHidden() && pos.x() >= headerLeft && pos.x() < headerLeft + rowHeader->width())
        col = 0;
    else if (pos.x() >= cellsLeft) {
        // columnAt() takes viewport coordinates and allows for scrolling. It answers -1 past the
        // last column, which must stay -1 and not become 0, the header's number.
        const int c = columnAt(inViewport.x());
        col = c < 0 ? -1 : c + 1;
    } else
        col = -1;

    if (!columnHeader->isHidden() && pos.y() >= headerTop && pos.y() < headerTop + columnHeader->height())
        row = 0;
    else if (pos.y() >= cellsTop) {
        const int r = rowAt(inViewport.y());
        row = r < 0 ? -1 : r + 1;
    } else
        row = -1;
}

int StringGrid::currentCol() const
{
    const QModelIndex i = currentIndex();
    // Gives -1 without a current cell, and never 0, because header cells have no model index and
    // cannot be current.
    return i.isValid() ? i.column() + 1 : -1;
}

int StringGrid::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : -1;
}

void StringGrid::setCurrentCell(int col, int row)
{
    // Row 0, column 0 and anything outside the grid yield an invalid index, so such a request
    // leaves the current cell as it was.
    const QModelIndex i = textModel->index(row - 1, col - 1);
    if (!i.isValid())
        return;
    setCurrentIndex(i);
    scrollTo(i);
}

// Gives the smallest rectangle around the selected cells in grid numbers, both ends included.
// Without a selection the current cell stands for it; without that either, it returns false and
// leaves the four values untouched.
bool StringGrid::selectionRange(int& left, int& top, int& right, int& bottom) const
{
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (selected.isEmpty()) {
        const QModelIndex i = currentIndex();
        if (!i.isValid())
            return false;
        left = right = i.column() + 1;
        top = bottom = i.row() + 1;
        return true;
    }
    // Starting from the opposite extremes lets the first selected cell set all four bounds: cells
    // (2, 3) and (4, 5) give left 2, top 3, right 4 and bottom 5.
    left = top = std::numeric_limits<int>::max();
    right = bottom = std::numeric_limits<int>::min();
    for (const QModelIndex& i : selected) {
        left = std::min(left, i.column() + 1);
        right = std::max(right, i.column() + 1);
        top = std::min(top, i.row() + 1);
        bottom = std::max(bottom, i.row() + 1);
    }
    return true;
}

// The rectangle is in the grid's own coordinates, like the points mouseToCell() takes, and may lie
// outside the visible part when the cell is scrolled away. A cell outside the grid gives an empty
// one.
QRect StringGrid::cellRect(int col, int row) const
{
    if (col < 0 || row < 0 || col >= colCount() || row >= rowCount())
        return {};
    QRect x;
    // The horizontal part is worked out first, with a top and height of 0 that the row's branch
    // below fills in.
    if (col == 0) {
        x = QRect(rowHeader->mapTo(this, QPoint(0, 0)).x(), 0, rowHeader->width(), 0);
    } else {
        const int vx = columnViewportPosition(col - 1);
        x = QRect(viewport()->mapTo(this, QPoint(vx, 0)).x(), 0, columnHeader->sectionSize(col - 1), 0);
    }
    if (row == 0) {
        // setY() moves the top edge and keeps the bottom, which alters the height, so setHeight()
        // must come after it here and in the branch below.
        x.setY(columnHeader->mapTo(this, QPoint(0, 0)).y());
        x.setHeight(columnHeader->height());
    } else {
        const int vy = rowViewportPosition(row - 1);
        x.setY(viewport()->mapTo(this, QPoint(0, vy)).y());
        x.setHeight(rowHeader->sectionSize(row - 1));
    }
    return x;
}

void StringGrid::invalidate()
{
    // Cells, the two headers and the corner are separate widgets, and updating one does not
    // repaint the others.
    viewport()->update();
    columnHeader->viewport()->update();
    rowHeader->viewport()->update();
    if (cornerWidget)
        cornerWidget->update();
}

// Lets the cell painter draw over one cell, header or corner. The delegate, the headers and
// paintCorner() all come through here, each with its own painter and rectangle but with grid
// numbers for the cell.
void StringGrid::paintCellExtras(QPainter* painter, int col, int row, const QRect& rect)
{
    if (!cellPainter || !painter)
        return;
    // The painter's symbols reach a few pixels past the cell's right edge: each cell keeps its
    // painting to itself.
    PainterCanvas canvas(*painter, font(), rect, &hatchTiles, &textLayouts);
    // The cell painter is given only numbers and a rectangle; it reaches the canvas through
    // canvas(), which answers with this pointer.
    activeCanvas = &canvas;
    // An exception must not travel through Qt's painting code. Handling it here also means one bad
    // cell is logged while the others still paint, and that the pointer to the local canvas is
    // cleared below.
    try {
        cellPainter(col, row, drawCellRect(rect));
    } catch (const std::exception& e) {
        NorvaneLogger::error() << "drawCell : " << col << ", " << row << " (" << e.what() << ")" << std::endl;
    } catch (...) {
        NorvaneLogger::error() << "drawCell : " << col << ", " << row << std::endl;
    }
    activeCanvas = nullptr;
}

// Translates a Qt key into a Windows virtual-key code, and gives 0 for a key it does not know.
int StringGrid::virtualKeyCode(const QKeyEvent& event)
{
    const int key = event.key();
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    // Qt gives keypad and main digits the same key and tells them apart by this modifier alone, so
    // the keypad has to be tested first. Keypad 5 gives 96 + 5 = 101, while the main 5 gives 53
    // further down. Other keypad keys, such as Enter, fall through to the common cases.
    if (keypad) {
        switch (key) {
        case Qt::Key_Plus:
            return 107;
        case Qt::Key_Minus:
            return 109;
        case Qt::Key_Asterisk:
            return 106;
        case Qt::Key_Slash:
            return 111;
        default:
            if (key >= Qt::Key_0 && key <= Qt::Key_9)
                return 96 + (key - Qt::Key_0);
            break;
        }
    }
    switch (key) {
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    default:
        break;
    }
    // For letters and digits Qt's key values are the upper-case character codes, which are the
    // virtual-key codes as well: A is 65 in both.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key;
    return 0;
}

void StringGrid::keyPressEvent(QKeyEvent* event)
{
    // The signal goes out before the table handles the key, so a directly connected slot still
    // sees the cell that was current before an arrow key moves it.
    Q_EMIT keyDown(virtualKeyCode(*event), event->modifiers());
    QTableView::keyPressEvent(event);
}

void StringGrid::wheelEvent(QWheelEvent* event)
{
    // The wheel moves the current row by one per notch; it never scrolls the view by itself.
    event->accept();
    // Fine-grained wheels report parts of a notch, which add up here: three events of 40 make one
    // step of 120. What is left over waits for the next event.
    wheelRemainder += event->angleDelta().y();
    while (wheelRemainder >= 120 || wheelRemainder <= -120) {
        const bool up = wheelRemainder > 0;
        wheelRemainder += up ? -120 : 120;
        // Goes out for each notch, even when the grid has no cells or the current row is already
        // at the edge.
        Q_EMIT wheelTurned(up, event->modifiers());
        // The counts and the current cell are read after the signal and again for each notch,
        // because a slot may have changed the grid.
        const int cells = textModel->rowCount();
        if (cells == 0 || textModel->columnCount() == 0)
            continue;
        QModelIndex current = currentIndex();
        if (!current.isValid()) {
            // Without a current cell the notch is spent on choosing the first one, whatever its
            // direction.
            setCurrentCell(1, 1);
            continue;
        }
        // Here the row is a model row: from model row 4 a notch up aims at 3, which is grid row 4,
        // hence the + 1 in the call. Past the first or last row nothing moves.
        const int target = current.row() + (up ? -1 : 1);
        if (target >= 0 && target < cells)
            setCurrentCell(current.column() + 1, target + 1);
    }
}

void StringGrid::mousePressEvent(QMouseEvent* event)
{
    // A right click opens the popup menu and leaves the current cell and the selection alone.
    if (event->button() == Qt::RightButton) {
        // Leaving before the base class is called is what keeps the table from moving the current
        // cell or the selection.
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void StringGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    int col = -1;
    int row = -1;
    // The event's position is relative to the viewport, while mouseToCell() expects the grid's
    // coordinates, headers included.
    mouseToCell(viewport()->mapTo(this, event->position().toPoint()), col, row);
    Q_EMIT cellDoubleClicked(col, row);
}

void StringGrid::mouseMoveEvent(QMouseEvent* event)
{
    // The base class goes first, so a drag has already extended the selection when listeners hear
    // of the move.
    QTableView::mouseMoveEvent(event);
    const QPoint pos = viewport()->mapTo(this, event->position().toPoint());
    int col = -1;
    int row = -1;
    mouseToCell(pos, col, row);
    // Column or row is -1 when the pointer is past the last cell, so listeners have to expect it.
    Q_EMIT mouseMovedOverCell(col, row, pos);
}

void StringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // The current index becomes invalid when, for example, its row is removed and no other cell
    // takes over; no signal is sent then.
    if (current.isValid())
        Q_EMIT currentCellChanged(current.column() + 1, current.row() + 1);
}

bool StringGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cornerWidget && event->type() == QEvent::Paint) {
        // Returning true after this keeps the button from painting itself over the corner cell.
        paintCorner(cornerWidget);
        return true;
    }
    auto* header = qobject_cast<QWidget*>(watched);
    const bool onHeader = header && (watched == columnHeader->viewport() || watched == rowHeader->viewport());
    if (onHeader && (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonDblClick)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Maps the header's position to the grid's, so the signals carry the same coordinates as
        // those from the cells, and mouseToCell() finds 0 on the header's axis.
        const QPoint pos = header->mapTo(this, mouse->position().toPoint());
        int col = -1;
        int row = -1;
        mouseToCell(pos, col, row);
        if (event->type() == QEvent::MouseMove)
            Q_EMIT mouseMovedOverCell(col, row, pos);
        else if (mouse->button() == Qt::LeftButton)
            Q_EMIT cellDoubleClicked(col, row);
    }
    // The header's events are only observed; they go on to the base class and, unless it takes
    // them, to the header.
    return QTableView::eventFilter(watched, event);
}

void StringGrid::paintCorner(QWidget* corner)
{
    QPainter painter(corner);
    QStyleOptionHeader option;
    // Copies palette, font and state from the button, including its disabled state, which is
    // lifted below when the grid itself is enabled.
    option.initFrom(corner);
    option.rect = corner->rect();
    option.position = QStyleOptionHeader::OnlyOneSection;
    option.text = cellText(0, 0);
    option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.state |= QStyle::State_Raised;
    // The corner button is switched off as a button, not as a cell: draw it like the headers.
    if (isEnabled()) {
        option.state |= QStyle::State_Enabled;
        option.palette.setCurrentColorGroup(QPalette::Active);
    }
    // The style may change the painter's clip or brush origin, so its state is put back before the
    // cell painter draws.
    painter.save();
    corner->style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
    painter.restore();
    paintCellExtras(&painter, 0, 0, option.rect);
}
