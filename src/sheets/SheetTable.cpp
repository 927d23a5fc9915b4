// A read-only table of texts as a summary sheet shows it.
#include "sheets/SheetTable.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

const QString emptyText;

} // namespace

SheetTable::ChangeScope::ChangeScope(SheetTable& t) : table(t)
{
    if (table.changeDepth++ == 0 && table.sheetListener)
        table.sheetListener->sheetAboutToChange();
}

SheetTable::ChangeScope::~ChangeScope()
{
    if (--table.changeDepth == 0 && table.sheetListener)
        table.sheetListener->sheetChanged();
}

SheetTable::SheetTable() : columns(1, std::vector<QString>(2)), widths(1, -1) {}

SheetTable::SheetTable(const SheetTable& other)
    : columns(other.columns), rows(other.rows), widths(other.widths), defaultWidth(other.defaultWidth),
      enabled(other.enabled)
{
}

SheetTable& SheetTable::operator=(const SheetTable& other)
{
    if (this != &other) {
        columns = other.columns;
        rows = other.rows;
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
    columns.resize(static_cast<std::size_t>(count), std::vector<QString>(static_cast<std::size_t>(rows)));
    widths.resize(static_cast<std::size_t>(count), -1);
}

void SheetTable::setRowCount(int count)
{
    if (count > maxRowCount)
        throw std::length_error("A sheet cannot have " + std::to_string(count) + " rows");
    rows = std::max(count, 2);
    for (auto& column : columns)
        column.resize(static_cast<std::size_t>(rows));
}

void SheetTable::reset(int cols, int rowCount)
{
    if (cols > maxColCount)
        throw std::length_error("A sheet cannot have " + std::to_string(cols) + " columns");
    if (rowCount > maxRowCount)
        throw std::length_error("A sheet cannot have " + std::to_string(rowCount) + " rows");
    cols = std::max(cols, 1);
    rows = std::max(rowCount, 2);
    columns.resize(static_cast<std::size_t>(cols));
    for (auto& column : columns) {
        column.clear();
        column.resize(static_cast<std::size_t>(rows));
    }
    widths.resize(static_cast<std::size_t>(cols), -1);
}

const QString& SheetTable::cell(int col, int row) const
{
    if (col < 0 || col >= colCount() || row < 0 || row >= rows)
        return emptyText;
    return columns[static_cast<std::size_t>(col)][static_cast<std::size_t>(row)];
}

QString& SheetTable::at(int col, int row)
{
    if (col < 0 || col >= colCount() || row < 0 || row >= rows)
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

void SheetTable::clearRow(int row)
{
    for (int c = 0; c < colCount(); ++c)
        at(c, row) = QString();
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
    return w < 0 ? defaultWidth : w;
}

void SheetTable::setColWidth(int col, int width)
{
    if (col < 0 || col >= colCount())
        throw std::out_of_range("Sheet column " + std::to_string(col) + " lies outside the sheet");
    widths[static_cast<std::size_t>(col)] = std::max(width, 0);
}

int SheetTable::panelWidth() const
{
    int width = 40;
    for (int c = 0; c < colCount(); ++c)
        width += colWidth(c);
    return width;
}
