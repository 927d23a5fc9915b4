// How a summary sheet is cut across printed pages.
#include "sheets/SheetPrint.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <stdexcept>

namespace {

// Lengths are products divided once; the results are 32-bit like the page sizes.
int scaled(std::int64_t product, std::int64_t divisor)
{
    // Multiplying before this division keeps the fraction until the end, and the result is cut
    // toward zero, so lengths come out a little short rather than long.
    return static_cast<int>(product / divisor);
}

int ceilDiv(int count, int per)
{
    // 61 rows at 60 a page give 1 + 1 = 2 pages, 60 give 1. `per` must not be zero; adding the
    // remainder test instead of per - 1 to the count keeps large counts from overflowing.
    return count / per + (count % per != 0 ? 1 : 0);
}

// Aborts the job unless it was ended.
class JobGuard {
public:
    explicit JobGuard(PrintCanvas& c) : canvas(c) {}
    ~JobGuard()
    {
        // Runs on every way out of printSheet that has not called finish(), a thrown exception
        // included.
        if (!done)
            canvas.abortDocument();
    }
    void finish() { done = true; }

private:
    PrintCanvas& canvas;
    bool done = false;
};

} // namespace

SheetPrintMetrics SheetPrintMetrics::of(int pageWidth, int pageHeight, SheetPrintLayout layout)
{
    if (layout.columnsPerPage < 1 || layout.narrowColumns < 0 || layout.narrowColumns > layout.columnsPerPage)
        throw std::invalid_argument("invalid sheet print layout");
    // After the check above this is at least 350 + 400, so the division below never meets zero. A
    // layout of 7 columns with 3 narrow gives 4 * 700 + 3 * 350 + 400 = 4250 units.
    const std::int64_t across = std::int64_t(layout.columnsPerPage - layout.narrowColumns) * 700 +
                                std::int64_t(layout.narrowColumns) * 350 + 400;
    SheetPrintMetrics m;
    // The other widths derive from this already truncated scale. For 4250 units, a page 5000 wide
    // gives 117, then a margin of 234, narrow columns of 409 and wide ones of 819.
    m.horizontalScale = scaled(std::int64_t(pageWidth) * 100, across);
    m.leftMargin = scaled(200 * std::int64_t(m.horizontalScale), 100);
    m.narrowWidth = scaled(std::int64_t(m.horizontalScale) * 350, 100);
    m.wideWidth = scaled(std::int64_t(m.horizontalScale) * 700, 100);
    m.textIndent = scaled(std::int64_t(m.horizontalScale) * 20, 100);
    // Sixty rows of 100 units below a top margin of 200 end at 6200 of the 6826 units, which
    // leaves room at the foot.
    m.verticalScale = scaled(std::int64_t(pageHeight) * 100, 6826);
    m.firstRowTop = scaled(200 * std::int64_t(m.verticalScale), 100);
    m.firstRowBottom = scaled(300 * std::int64_t(m.verticalScale), 100);
    m.rowHeight = scaled(std::int64_t(m.verticalScale) * 100, 100);
    m.textDrop = scaled(std::int64_t(m.verticalScale) * 10, 100);
    return m;
}

bool printSheet(PrintCanvas& canvas, const SheetTable& sheet, SheetPrintLayout layout, QString& error)
{
    // Tested before the job starts, so a bad layout leaves the canvas untouched, and before
    // ceilDiv divides by the column count.
    if (layout.columnsPerPage < 1 || layout.narrowColumns < 0 || layout.narrowColumns > layout.columnsPerPage) {
        error = QStringLiteral("The sheet cannot be printed with %1 columns per page and %2 narrow columns.")
                    .arg(layout.columnsPerPage)
                    .arg(layout.narrowColumns);
        return false;
    }
    const int cols = sheet.colCount();
    const int rows = sheet.rowCount();
    const int tiles = ceilDiv(cols, layout.columnsPerPage);
    const int rowPages = ceilDiv(rows, sheetRowsPerPage);
    // A sheet of 12 columns and 130 rows at 5 columns per page takes 3 tiles of 3 row pages, 9
    // pages in all.
    const int pages = tiles * rowPages;

    if (!canvas.beginDocument()) {
        error = QStringLiteral("The print job could not be started. %1").arg(canvas.errorString());
        return false;
    }
    // Made only once the job has begun, so a failed start is not aborted. It stands outside the
    // try block, so the abort comes after the handlers have composed `error`.
    JobGuard guard(canvas);
    try {
        const SheetPrintMetrics m = SheetPrintMetrics::of(canvas.pageWidth(), canvas.pageHeight(), layout);
        canvas.setBrushColor(printWhite);
        int printed = 0;
        for (int tile = 0; tile < tiles; ++tile) {
            const int firstCol = tile * layout.columnsPerPage;
            const int endCol = std::min(cols, firstCol + layout.columnsPerPage);
            for (int page = 0; page < rowPages; ++page) {
                int top = m.firstRowTop;
                int bottom = m.firstRowBottom;
                const int firstRow = page * sheetRowsPerPage;
                // The last row page may be short. Row 0, the headers, counts among the sixty rows
                // of the first page.
                const int endRow = std::min(rows, firstRow + sheetRowsPerPage);
                for (int row = firstRow; row < endRow; ++row) {
                    int left = m.leftMargin;
                    // Widths go by the column's index in the sheet, not its place in the tile, so
                    // narrow columns occur only among the sheet's first ones.
                    int right = left + m.columnWidth(firstCol, layout);
                    for (int col = firstCol; col < endCol; ++col) {
                        const PrintRect box{left, top, right, bottom};
                        canvas.rectangle(box);
                        canvas.textOut(left + m.textIndent, top + m.textDrop, sheet.cell(col, row));
                        // The frame is drawn with the brush, so it turns black here and back to
                        // white below, before the next cell's box is filled.
                        canvas.setBrushColor(printBlack);
                        canvas.frameRect(box);
                        left += m.columnWidth(col, layout);
                        // After the tile's last column this asks for one column further, which is
                        // harmless: columnWidth only compares the index.
                        right = left + m.columnWidth(col + 1, layout);
                        canvas.setBrushColor(printWhite);
                    }
                    top += m.rowHeight;
                    bottom += m.rowHeight;
                }
                ++printed;
                // A new page is asked for only between pages; after the last one it would add a
                // blank sheet.
                if (printed < pages && !canvas.newPage()) {
                    error = QStringLiteral("Printing stopped after page %1 of %2. %3")
                                .arg(printed)
                                .arg(pages)
                                .arg(canvas.errorString());
                    return false;
                }
            }
        }
        if (!canvas.endDocument()) {
            // The job counts as ended even when ending it failed, so the guard must not abort it
            // as well.
            guard.finish();
            error = QStringLiteral("The print job could not be completed. %1").arg(canvas.errorString());
            return false;
        }
        guard.finish();
        canvas.setBrushColor(printWhite);
        return true;
    } catch (const std::exception& e) {
        error = QStringLiteral("Printing failed. %1").arg(QString::fromUtf8(e.what()));
        return false;
    }
}
