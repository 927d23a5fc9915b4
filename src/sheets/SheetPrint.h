#pragma once

#include "platform/canvas/PrintCanvas.h"
#include "sheets/SheetTable.h"

#include <QString>

// How a sheet is cut across pages: columns per column tile, and how many leading columns print
// narrow (half the width of the others).
struct SheetPrintLayout {
    int columnsPerPage = 1;
    int narrowColumns = 0;
};

inline constexpr SheetPrintLayout measurePointPrintLayout{7, 3};
inline constexpr SheetPrintLayout receiverPrintLayout{5, 4};
inline constexpr SheetPrintLayout dipolePrintLayout{5, 4};

inline constexpr int sheetRowsPerPage = 60;

// Device lengths of a print run, from the page size by integer scales (hundredths of a device
// unit per layout unit): the page is as wide as the first tile plus 200 units of margin on each
// side, and 6826 units high.
struct SheetPrintMetrics {
    int horizontalScale = 0;
    int leftMargin = 0;
    int narrowWidth = 0;
    int wideWidth = 0;
    int textIndent = 0;
    int verticalScale = 0;
    int firstRowTop = 0;
    int firstRowBottom = 0;
    int rowHeight = 0;
    int textDrop = 0;

    // Throws std::invalid_argument for a layout without columns or with more narrow columns
    // than columns per tile.
    static SheetPrintMetrics of(int pageWidth, int pageHeight, SheetPrintLayout layout);
    int columnWidth(int col, SheetPrintLayout layout) const
    {
        return col < layout.narrowColumns ? narrowWidth : wideWidth;
    }
};

// Prints the sheet as it stands as one job: every cell a white box with a black frame and its
// text; all row pages of the first column tile, then those of the next. The job is aborted when
// the canvas fails or anything throws. False, with `error` saying why, when nothing or not all
// was printed.
bool printSheet(PrintCanvas& canvas, const SheetTable& sheet, SheetPrintLayout layout, QString& error);
