#pragma once

#include "sheets/SheetRows.h"

#include <QString>

#include <memory>
#include <vector>

// A read-only table of texts as a summary sheet shows it, addressed column first: cell(col, row).
// Row 0 holds the column headers and the data start at row 1; a sheet keeps at least two rows
// (the header row and one beneath it) and at least one column.
//
// The texts are either stored cell by cell (setCell), one vector per column, or, once showRows()
// hands it a source, made on demand: the header row stays stored, the data rows come from the
// source when they are read (a few recent ones kept), and one blank row ends the table. Such a
// table costs what its source holds, whatever its row count.
//
// Besides the texts the table keeps what its view needs to lay it out: an enabled flag, a default
// column width and per-column widths (in pixels).
class SheetTable {
public:
    // A view over the table that must hear about whole rebuilds. Single cell writes outside a
    // ChangeScope are not announced.
    class Listener {
    public:
        virtual void sheetAboutToChange() = 0;
        virtual void sheetChanged() = 0;

    protected:
        ~Listener() = default;
    };

    // Announces a rebuild to the listener, once for the outermost of nested scopes.
    class ChangeScope {
    public:
        explicit ChangeScope(SheetTable& table);
        ~ChangeScope();
        ChangeScope(const ChangeScope&) = delete;
        ChangeScope& operator=(const ChangeScope&) = delete;

    private:
        SheetTable& table;
    };

    // Beyond these a table of stored cells is refused (std::length_error) rather than exhausting
    // memory; rows made on demand have no such bound.
    static constexpr int maxStoredRows = 10'000'000;
    static constexpr int maxColCount = 1000;

    SheetTable();
    // A copy takes texts and layout, not the listener.
    SheetTable(const SheetTable& other);
    SheetTable& operator=(const SheetTable& other);

    int colCount() const { return static_cast<int>(columns.size()); }
    int rowCount() const { return rows; }

    // Resizing keeps the stored cells that remain and adds empty ones; rows made on demand become
    // stored empty ones. Counts below the minimum become the minimum; counts above the maximum
    // throw std::length_error.
    void setColCount(int count);
    void setRowCount(int count);
    // New counts with every cell stored and empty.
    void reset(int cols, int rowCount);

    // The data rows made by `rows` from now on, below the stored header row, and one blank row at
    // the end: rows->rowCount() + 2 rows, as many columns as before. Null: no data rows.
    void showRows(std::shared_ptr<const SheetRows> rows);

    // Empty text outside the table.
    QString cell(int col, int row) const;
    // `out` becomes the texts of row `row`, one per column; nothing outside the table.
    void rowTexts(int row, SheetRowText& out) const;
    // Texts no narrower than any of column `col`'s data texts when every digit is drawn as wide as
    // the widest digit (SheetRows::widestTexts); for stored cells, their own texts.
    std::vector<QString> widestTexts(int col) const;

    // Throws std::out_of_range outside the stored cells (of rows on demand only the header is).
    void setCell(int col, int row, const QString& text);
    void setCell(int col, int row, QString&& text);

    bool isEnabled() const { return enabled; }
    void setEnabled(bool value) { enabled = value; }

    int defaultColWidth() const { return defaultWidth; }
    // Every column falls back to the new default width.
    void setDefaultColWidth(int width);
    int colWidth(int col) const;
    void setColWidth(int col, int width);
    // The sheet's panel: 40 plus the widths of all columns.
    int panelWidth() const;

    Listener* listener() const { return sheetListener; }
    void setListener(Listener* listener) { sheetListener = listener; }

private:
    QString& at(int col, int row);
    int storedRows() const { return source ? 1 : rows; }
    // The cells of a row made on demand, kept for the next reads.
    const std::vector<QString>& madeRow(int row) const;

    std::vector<std::vector<QString>> columns;
    int rows = 2;
    std::shared_ptr<const SheetRows> source;
    struct MadeRow {
        int row = -1;
        std::vector<QString> cells;
    };
    mutable std::vector<MadeRow> made;
    std::vector<int> widths; // -1: the default width
    int defaultWidth = 64;
    bool enabled = true;
    Listener* sheetListener = nullptr;
    int changeDepth = 0;
};
