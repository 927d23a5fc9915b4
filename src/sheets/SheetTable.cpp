// A read-only table of texts as a summary sheet shows it.
#include "sheets/SheetTable.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>

namespace {

// Rows made on demand that a table keeps: more than a view shows at once, so that painting,
// printing a page and writing row by row make each row once.
constexpr std::size_t madeRowsKept = 128;

} // namespace

SheetTable::ChangeScope::ChangeScope(SheetTable& t) : table(t)
{
    // The depth is counted even without a listener, so that it stays paired with the destructor;
    // only the step from 0 to 1 is announced.
    if (table.changeDepth++ == 0 && table.sheetListener)
        table.sheetListener->sheetAboutToChange();
}

SheetTable::ChangeScope::~ChangeScope()
{
    if (--table.changeDepth == 0 && table.sheetListener)
        table.sheetListener->sheetChanged();
}

SheetTable::SheetTable() : columns(1, std::vector<QString>(2)), widths(1, -1) {}

// The row source is shared, not duplicated. Rows already made are left out, since the copy makes
// them again when read, and its change depth starts at 0.
SheetTable::SheetTable(const SheetTable& other)
    : columns(other.columns), rows(other.rows), source(other.source), widths(other.widths),
      defaultWidth(other.defaultWidth), enabled(other.enabled)
{
}

SheetTable& SheetTable::operator=(const SheetTable& other)
{
    if (this != &other) {
        columns = other.columns;
        rows = other.rows;
        source = other.source;
        // Kept rows are known by row number alone, so those of the old source would otherwise be
        // shown as the new one's.
        made.clear();
        widths = other.widths;
        defaultWidth = other.defaultWidth;
        enabled = other.enabled;
    }
    return *this;
}

void SheetTable::setColCount(int count)
{
    if (count > maxColCount)
        throw std::length_error("A sheet cannot have " + std::to_string(count) + " columns");
    count = std::max(count, 1);
    // Every column holds storedRows() texts: all rows of a stored table, but just the header while
    // a source is set.
    columns.resize(static_cast<std::size_t>(count), std::vector<QString>(static_cast<std::size_t>(storedRows())));
    widths.resize(static_cast<std::size_t>(count), -1);
    // Kept rows have one cell per old column; after widening, cell() would index past their end.
    made.clear();
}

void SheetTable::setRowCount(int count)
{
    // Checked before anything changes, so a refused count leaves the table as it was.
    if (count > maxStoredRows)
        throw std::length_error("A sheet cannot have " + std::to_string(count) + " rows");
    // With the source gone the columns hold just their header, which the resize below keeps while
    // it adds empty rows.
    source.reset();
    made.clear();
    rows = std::max(count, 2);
    for (auto& column : columns)
        column.resize(static_cast<std::size_t>(rows));
}

void SheetTable::reset(int cols, int rowCount)
{
    if (cols > maxColCount)
        throw std::length_error("A sheet cannot have " + std::to_string(cols) + " columns");
    if (rowCount > maxStoredRows)
        throw std::length_error("A sheet cannot have " + std::to_string(rowCount) + " rows");
    source.reset();
    made.clear();
    cols = std::max(cols, 1);
    rows = std::max(rowCount, 2);
    columns.resize(static_cast<std::size_t>(cols));
    for (auto& column : columns) {
        // Resizing alone would keep the old texts, so each column is emptied first.
        column.clear();
        column.resize(static_cast<std::size_t>(rows));
    }
    widths.resize(static_cast<std::size_t>(cols), -1);
}

void SheetTable::showRows(std::shared_ptr<const SheetRows> rowSource)
{
    source = std::move(rowSource);
    made.clear();
    // Qt's row index is an int: the header and the blank last row must still fit beside the data.
    const int dataRows = source ? std::clamp(source->rowCount(), 0, INT_MAX - 2) : 0;
    if (source) {
        for (auto& column : columns)
            column.resize(1);
        // Ten data rows make 12: the header at 0, the data at 1 to 10 and the blank row at 11.
        rows = dataRows + 2;
    } else {
        rows = 2;
        for (auto& column : columns) {
            // Shrinking to the header first empties row 1, which a plain resize to 2 would keep.
            column.resize(1);
            column.resize(2);
        }
    }
}

const std::vector<QString>& SheetTable::madeRow(int row) const
{
    // Clearing `made` is how other methods discard kept rows; the slots come back here on the next
    // read.
    if (made.empty())
        made.resize(madeRowsKept);
    // Each row has one possible slot: rows 2 and 130 share slot 2, while any 128 rows in sequence
    // never collide. The returned reference holds only until its slot is refilled or the rows are
    // discarded. Reading fills the slots although the method is const, so reads of one table must
    // not overlap between threads.
    MadeRow& slot = made[static_cast<std::size_t>(row) % madeRowsKept];
    if (slot.row != row) {
        SheetRowText text;
        // Table row 1 is the source's row 0, because the header comes first.
        source->appendRow(row - 1, text);
        slot.cells.resize(static_cast<std::size_t>(colCount()));
        for (int c = 0; c < colCount(); ++c) {
            const std::string_view cell = text.cell(c);
            slot.cells[static_cast<std::size_t>(c)] =
                QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
        }
        slot.row = row;
    }
    return slot.cells;
}

QString SheetTable::cell(int col, int row) const
{
    if (col < 0 || col >= colCount() || row < 0 || row >= rows)
        return {};
    // Reached only with a source, as a stored table has storedRows() equal to `rows`. The last row
    // is the blank one and is never asked of the source.
    if (row >= storedRows())
        return row < rows - 1 ? madeRow(row)[static_cast<std::size_t>(col)] : QString();
    return columns[static_cast<std::size_t>(col)][static_cast<std::size_t>(row)];
}

void SheetTable::rowTexts(int row, SheetRowText& out) const
{
    out.clear();
    if (row < 0 || row >= rows)
        return;
    if (row >= storedRows()) {
        // Goes straight to the source, so whole-row readers get its UTF-8 without a detour through
        // QString and leave the kept rows alone.
        if (row < rows - 1)
            source->appendRow(row - 1, out);
        // Columns the source did not fill, and the blank last row.
        while (out.cellCount() < colCount())
            out.endCell();
        return;
    }
    for (const auto& column : columns)
        out.addCell(column[static_cast<std::size_t>(row)]);
}

std::vector<QString> SheetTable::widestTexts(int col) const
{
    if (col < 0 || col >= colCount())
        return {};
    if (source)
        return source->widestTexts(col);
    WidestTexts widest;
    const auto& column = columns[static_cast<std::size_t>(col)];
    // Starts below the header, whose text is not part of the answer.
    for (std::size_t r = 1; r < column.size(); ++r) {
        if (!column[r].isEmpty())
            widest.add(column[r]);
    }
    return widest.texts();
}

QString& SheetTable::at(int col, int row)
{
    // The bound is storedRows(), not `rows`, so a row made on demand cannot be written to.
    if (col < 0 || col >= colCount() || row < 0 || row >= storedRows())
        throw std::out_of_range("Sheet cell (" + std::to_string(col) + ", " + std::to_string(row) +
                                ") lies outside the sheet");
    return columns[static_cast<std::size_t>(col)][static_cast<std::size_t>(row)];
}

void SheetTable::setCell(int col, int row, const QString& text)
{
    at(col, row) = text;
}

void SheetTable::setCell(int col, int row, QString&& text)
{
    at(col, row) = std::move(text);
}

void SheetTable::setDefaultColWidth(int width)
{
    defaultWidth = width;
    std::fill(widths.begin(), widths.end(), -1);
}

int SheetTable::colWidth(int col) const
{
    if (col < 0 || col >= colCount())
        return defaultWidth;
    const int w = widths[static_cast<std::size_t>(col)];
    // A width of 0 is a real width; only a negative entry means the default.
    return w < 0 ? defaultWidth : w;
}

void SheetTable::setColWidth(int col, int width)
{
    if (col < 0 || col >= colCount())
        throw std::out_of_range("Sheet column " + std::to_string(col) + " lies outside the sheet");
    // Raised to 0 at least, so that a negative width is not taken for the default marker.
    widths[static_cast<std::size_t>(col)] = std::max(width, 0);
}

int SheetTable::panelWidth() const
{
    int width = 40;
    for (int c = 0; c < colCount(); ++c)
        width += colWidth(c);
    return width;
}
