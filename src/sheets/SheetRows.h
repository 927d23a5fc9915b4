#pragma once

#include <QString>

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// `text` as UTF-8 at the end of `out`.
void appendUtf8(std::string& out, const QString& text);

// The texts of one sheet row as UTF-8, cell after cell: what the writers copy to a file as they
// stand and what a view turns into its texts.
class SheetRowText {
public:
    void clear()
    {
        bytes.clear();
        ends.clear();
    }
    // The text of the cell being made, to append to; endCell() closes it.
    std::string& text() { return bytes; }
    void endCell() { ends.push_back(bytes.size()); }
    void addCell(std::string_view cell)
    {
        bytes.append(cell);
        endCell();
    }
    void addCell(const QString& cell);

    int cellCount() const { return static_cast<int>(ends.size()); }
    // Empty text beyond the last cell.
    std::string_view cell(int col) const;

private:
    std::string bytes;
    std::vector<std::size_t> ends;
};

// Data rows of a sheet made when they are asked for, from what the rows were built on; they never
// change once made.
class SheetRows {
public:
    virtual ~SheetRows() = default;

    virtual int rowCount() const = 0;
    // Appends the cells of data row `row` (0 to rowCount() - 1), one per column; throws nothing.
    virtual void appendRow(int row, SheetRowText& out) const = 0;
    // Texts no narrower than any text column `col` can show when every digit is drawn as wide as
    // the widest digit: the texts of its number format at the bounds of its values, or of the
    // holders. Work that grows with the holders, never with the rows.
    virtual std::vector<QString> widestTexts(int col) const = 0;
};

// Collects texts for SheetRows::widestTexts, one of each shape: texts that differ only in their
// digits are drawn as wide.
class WidestTexts {
public:
    void add(const QString& text);
    void add(std::string_view utf8);
    std::vector<QString> texts() const { return {shapes.begin(), shapes.end()}; }

private:
    std::set<QString> shapes;
};
