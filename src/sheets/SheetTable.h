#pragma once

#include <QString>

#include <vector>

// A read-only table of texts as a summary sheet shows it, addressed column first: cell(col, row).
// Row 0 holds the column headers and the data start at row 1; a sheet keeps at least two rows
// (the header row and one beneath it) and at least one column. Cells are stored one vector per
// column, so a sheet of a million cells is a million strings and nothing more.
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

    // Beyond this a sheet is refused (std::length_error) rather than exhausting memory.
    static constexpr int maxRowCount = 10'000'000;
    static constexpr int maxColCount = 1000;

    SheetTable();
    // A copy takes texts and layout, not the listener.
    SheetTable(const SheetTable& other);
    SheetTable& operator=(const SheetTable& other);

    int colCount() const { return static_cast<int>(columns.size()); }
    int rowCount() const { return rows; }

    // Resizing keeps the cells that remain and adds empty ones. Counts below the minimum become
    // the minimum; counts above the maximum throw std::length_error.
    void setColCount(int count);
    void setRowCount(int count);
    // New counts with every cell empty.
    void reset(int cols, int rowCount);

    // Empty text outside the table.
    const QString& cell(int col, int row) const;
    // Throws std::out_of_range outside the table.
    void setCell(int col, int row, const QString& text);
    void setCell(int col, int row, QString&& text);
    void clearRow(int row);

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

    std::vector<std::vector<QString>> columns;
    int rows = 2;
    std::vector<int> widths; // -1: the default width
    int defaultWidth = 64;
    bool enabled = true;
    Listener* sheetListener = nullptr;
    int changeDepth = 0;
};
