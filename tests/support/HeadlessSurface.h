/*
 * Stands in for a string grid and its canvas in tests, keeping what it is told in plain public
 * fields. Cell texts go both into a map, which answers later reads, and into a log that keeps
 * their order. Drawing through canvas() reaches one recorder, which turns it into lines of text.
 * The log and the lines grow until a test clears them, each by its own method.
 */
#pragma once

#include "platform/canvas/CellCanvas.h"
#include "platform/canvas/GridSurface.h"

#include <QString>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A canvas that writes every call down as one readable line, e.g. "brushColour 0x800000",
// "rectangle -4,0,32,32", "textOut 12,19 P1".
class RecordingCanvas : public CellCanvas {
public:
    std::vector<std::string> calls;

    void clear() { calls.clear(); }

    void setBrushColour(Colour colour) override { calls.push_back("brushColour " + hex(colour)); }
    void setBrushStyle(BrushStyle style) override
    {
        // The style is logged as its enumerator's number, so expected lines depend on the enum's
        // values.
        calls.push_back("brushStyle " + std::to_string(static_cast<int>(style)));
    }
    void setFontColour(Colour colour) override { calls.push_back("fontColour " + hex(colour)); }
    void setFontBold(bool bold) override { calls.push_back(bold ? "fontBold 1" : "fontBold 0"); }
    void setFontSize(int points) override { calls.push_back("fontSize " + std::to_string(points)); }
    void fillRect(const CellRect& r) override
    {
        calls.push_back("fillRect " + numbers({r.left, r.top, r.right, r.bottom}));
    }
    void rectangle(int left, int top, int right, int bottom) override
    {
        calls.push_back("rectangle " + numbers({left, top, right, bottom}));
    }
    void textOut(int x, int y, const QString& text) override
    {
        calls.push_back("textOut " + numbers({x, y}) + " " + text.toStdString());
    }

private:
    static std::string hex(Colour colour)
    {
        char buffer[16];
        // Pads to at least six digits, so 0x80 is logged as "0x000080".
        std::snprintf(buffer, sizeof buffer, "0x%06X", static_cast<unsigned>(colour));
        return buffer;
    }
    static std::string numbers(std::initializer_list<int> values)
    {
        std::string text;
        for (int v : values) {
            // A converted number is never an empty string, so text is empty only before the first
            // value: {12, 19} gives "12,19".
            if (!text.empty())
                text += ',';
            text += std::to_string(v);
        }
        return text;
    }
};

// A string grid without a screen: keeps texts, counts and flags, and logs every text write so a
// test can see which cells were repainted.
class HeadlessSurface : public GridSurface {
public:
    struct TextWrite {
        int col;
        int row;
        QString text;
        bool operator==(const TextWrite&) const = default;
    };

    std::map<std::pair<int, int>, QString> texts; // (col, row) -> text; absent means ""
    std::vector<TextWrite> writes;
    int rows = 0;
    int columns = 0;
    bool enabled = false;
    int defaultWidth = 0;
    int defaultHeight = 0;
    RecordingCanvas recorder;

    void setDefaultCellSize(int width, int height) override
    {
        defaultWidth = width;
        defaultHeight = height;
    }
    void setEnabled(bool on) override { enabled = on; }
    // Changes the count alone: texts stored outside a smaller grid stay readable.
    void setRowCount(int n) override { rows = n; }
    void setColCount(int n) override { columns = n; }
    int rowCount() const override { return rows; }
    int colCount() const override { return columns; }
    QString cellText(int col, int row) const override
    {
        // A lookup with find() keeps a read from adding an entry to the map.
        auto it = texts.find({col, row});
        return it == texts.end() ? QString() : it->second;
    }
    void setCellText(int col, int row, const QString& text) override
    {
        // Logged even when the text equals the old one, so a repaint that changes nothing still
        // shows up.
        writes.push_back({col, row, text});
        // An empty text removes the entry, so a cleared cell and one never written look the same
        // in the map.
        if (text.isEmpty())
            texts.erase({col, row});
        else
            texts[{col, row}] = text;
    }
    CellCanvas& canvas() override { return recorder; }

    // The cells written since the last clearWrites(), in order.
    std::vector<std::pair<int, int>> writtenCells() const
    {
        std::vector<std::pair<int, int>> cells;
        for (const auto& w : writes)
            cells.emplace_back(w.col, w.row);
        return cells;
    }
    // Forgets the log alone; the texts and the recorder's lines stay.
    void clearWrites() { writes.clear(); }
};
