// The three summary sheets of the open survey.
#include "sheets/SummarySheet.h"

#include "platform/process/OrderedBlocks.h"
#include "platform/process/ProgressSink.h"
#include "sheets/SheetText.h"
#include "sheets/SummaryRows.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>

namespace {

// Lays out the three summary tables, fills them with rows of one shared survey snapshot, and
// writes the tables out as tab-separated text. setupHeaders takes the snapshot and shows blank
// rows of the right count; the fills then put the real rows over them, so layout has to come
// before filling, as refresh does it. Writing reads the tables and not the model, so the text
// shows the survey as last laid out. The three sheets go out one after another through one chunk
// writer and share one progress count.
template <std::size_t N>
void writeHeaderRow(SheetTable& table, const std::array<const char*, N>& headers)
{
    for (std::size_t c = 0; c < N && static_cast<int>(c) < table.colCount(); ++c)
        table.setCell(static_cast<int>(c), 0, QString::fromLatin1(headers[c]));
}

} // namespace

struct SummarySheet::OwnTables {
    SheetTable measurePoints;
    SheetTable receivers;
    SheetTable dipoles;
};

// Only lays out headers and blank rows; the texts come with refresh() or the fills.
SummarySheet::SummarySheet(SheetTable* measurePoints, SheetTable* receivers, SheetTable* dipoles,
                           const KelverGrid* grid, CoordinateFormat form)
    : receiversGrid(receivers), dipolesGrid(dipoles), measurePointsGrid(measurePoints), model(grid),
      coordinateForm(form)
{
    setupHeaders();
}

// Makes its own tables and fills them at once, ready for writing. The table pointers lead into
// `own`, which keeps them alive; the grid is held by address only and must outlive any later
// refresh.
SummarySheet::SummarySheet(const KelverGrid& grid, CoordinateFormat form)
    : model(&grid), coordinateForm(form), own(std::make_shared<OwnTables>())
{
    receiversGrid = &own->receivers;
    dipolesGrid = &own->dipoles;
    measurePointsGrid = &own->measurePoints;
    refresh();
}

bool SummarySheet::isBound() const
{
    return receiversGrid && dipolesGrid && measurePointsGrid && model;
}

// Called alone, it blanks rows that were already filled, until the next fill.
void SummarySheet::setupHeaders()
{
    if (!isBound())
        return;
    SheetTable::ChangeScope measureScope(*measurePointsGrid);
    SheetTable::ChangeScope receiverScope(*receiversGrid);
    SheetTable::ChangeScope dipoleScope(*dipolesGrid);

    // Row sources still on show hold the previous snapshot through their own pointer, so replacing
    // this one leaves them valid.
    shown = std::make_shared<const SheetSurvey>(*model, coordinateForm);
    const bool utm = isUtmForm(coordinateForm);
    // The holder rows keep five columns for id, electrode, X, Y and survey numbers; the rest take
    // the coordinate parts: 8 - 5 = 3 for UTM, 7 - 5 = 2 otherwise.
    receiverColumns = utm ? 8 : 7;
    dipoleColumns = receiverColumns;

    SheetTable& m = *measurePointsGrid;
    m.setEnabled(true);
    m.reset(9, 2);
    m.setDefaultColWidth(70);
    m.setColWidth(0, 40);
    m.setColWidth(1, 50);
    m.setColWidth(2, 40);
    m.setColWidth(6, 80);
    m.setColWidth(8, 85);
    writeHeaderRow(m, measurePointHeaders);
    // The real row source is made here only for its count.
    m.showRows(blankRows(measurePointRows(shown)->rowCount()));

    SheetTable& r = *receiversGrid;
    r.setEnabled(true);
    r.reset(receiverColumns, 2);
    r.setDefaultColWidth(60);
    r.setColWidth(0, 40);
    r.setColWidth(1, 40);
    if (!utm) {
        r.setColWidth(4, 120);
        r.setColWidth(5, 120);
    }
    r.setColWidth(receiverColumns - 1, 85);
    if (utm)
        writeHeaderRow(r, receiverHeaders.utm);
    else
        writeHeaderRow(r, receiverHeaders.latLong);
    r.showRows(blankRows(receiverRows(shown, receiverColumns)->rowCount()));

    SheetTable& d = *dipolesGrid;
    d.setEnabled(true);
    d.reset(dipoleColumns, 2);
    d.setDefaultColWidth(58);
    if (!utm) {
        d.setColWidth(4, 116);
        d.setColWidth(5, 116);
    }
    d.setColWidth(0, 40);
    d.setColWidth(1, 40);
    d.setColWidth(dipoleColumns - 1, 85);
    if (utm)
        writeHeaderRow(d, dipoleHeaders.utm);
    else
        writeHeaderRow(d, dipoleHeaders.latLong);
    d.showRows(blankRows(dipoleRows(shown, dipoleColumns)->rowCount()));
}

void SummarySheet::refresh()
{
    if (!isBound())
        return;
    // One announcement per table for the whole rebuild.
    SheetTable::ChangeScope measureScope(*measurePointsGrid);
    SheetTable::ChangeScope receiverScope(*receiversGrid);
    SheetTable::ChangeScope dipoleScope(*dipolesGrid);
    setupHeaders();
    fillMeasurePoints();
    fillReceivers();
    fillDipoles();
}

void SummarySheet::fillMeasurePoints()
{
    if (!isBound())
        return;
    // Without a snapshot the layout runs first, which blanks the other two tables as well.
    if (!shown)
        setupHeaders();
    SheetTable::ChangeScope scope(*measurePointsGrid);
    measurePointsGrid->showRows(measurePointRows(shown));
}

void SummarySheet::fillReceivers()
{
    if (!isBound())
        return;
    if (!shown)
        setupHeaders();
    SheetTable::ChangeScope scope(*receiversGrid);
    // The column count was set along with the snapshot, so the cells of a row match the table's
    // columns.
    receiversGrid->showRows(receiverRows(shown, receiverColumns));
}

void SummarySheet::fillDipoles()
{
    if (!isBound())
        return;
    if (!shown)
        setupHeaders();
    SheetTable::ChangeScope scope(*dipolesGrid);
    dipolesGrid->showRows(dipoleRows(shown, dipoleColumns));
}

namespace {

// Rows a worker makes at a time: at most some 1 MB of the measure-point sheet, and small enough
// that the sink and the cancel button, looked at between two blocks, are looked at often.
int blockRowsOf(int rows)
{
    // 10,000 rows give 156, raised to 256; 100,000 give 1,562; 2,000,000 give 31,250, cut to
    // 16,384. The lower limit also keeps the block size above zero for an empty sheet.
    return std::clamp(rows / 64, 256, 16384);
}

// The rows of the three sheets, for the progress.
struct SummaryRows {
    // Null when writing to a plain stream: no progress and no cancelling.
    ProgressTask* task = nullptr;
    std::size_t done = 0;
    std::size_t total = 0;
};

// Row `r` of `table` as one line of the summary, at the end of `out`.
void appendRowLine(std::string& out, const SheetTable& table, int r, SheetRowText& row)
{
    table.rowTexts(r, row);
    const int columns = table.colCount();
    // Must match the bytes written below exactly: two for the line end and two after each cell,
    // the last included. Cells "12" and "CH1" take 2 + 4 + 5 = 11 bytes.
    std::size_t size = 2;
    for (int c = 0; c < columns; ++c)
        size += row.cell(c).size() + 2;
    const std::size_t at = out.size();
    out.resize(at + size);
    char* p = out.data() + at;
    for (int c = 0; c < columns; ++c) {
        const std::string_view cell = row.cell(c);
        // An empty view may have a null data pointer, which memcpy must not be given even for zero
        // bytes.
        if (!cell.empty())
            std::memcpy(p, cell.data(), cell.size());
        p += cell.size();
        *p++ = '\t';
        *p++ = ' ';
    }
    *p++ = '\r';
    *p = '\n';
}

// False when it stopped early: a chunk was refused or the user cancelled. The rows of the
// measure-point sheet are made side by side (`workers`); the holders' rows, few, on this thread.
bool writeSheetBlock(Utf8Chunks& out, const SheetTable& table, SummaryRows& rows, unsigned workers)
{
    const int count = table.rowCount();
    const int blockRows = blockRowsOf(count);
    // Rounded up: 1,000 rows in blocks of 256 make 4 blocks, the last with 232 rows.
    const std::size_t blocks = (static_cast<std::size_t>(count) + blockRows - 1) / blockRows;
    int left = count;
    const bool whole = makeBlocksInOrder(
        blocks, workers,
        [&table, count, blockRows](std::size_t b, std::string& text) {
            // One buffer per block, so workers share no row text. They do read the table at the
            // same time, so making a row must not change shared state.
            SheetRowText row;
            const int first = static_cast<int>(b) * blockRows;
            const int end = std::min(count, first + blockRows);
            for (int r = first; r < end; ++r)
                appendRowLine(text, table, r, row);
        },
        [&](const std::string& text) {
            // Stopping here leaves the current block out. `rows` and `left` are changed without a
            // lock, so blocks must arrive one at a time.
            if (rows.task) {
                rows.task->step(rows.done, rows.total);
                if (out.failed() || rows.task->cancelled())
                    return false;
            }
            out.append(std::string_view(text));
            // The last block counts only its remaining rows, so `done` ends exactly at `total`.
            const int made = std::min(left, blockRows);
            rows.done += static_cast<std::size_t>(made);
            left -= made;
            return true;
        });
    if (!whole)
        return false;
    out.append(std::string_view("\r\n"));
    return true;
}

bool writeSummaryText(Utf8Chunks& out, const SummarySheet& sheet, ProgressTask* task = nullptr)
{
    // An unbound sheet writes nothing and counts as success.
    if (!sheet.isBound())
        return true;
    // Each count is widened before adding, since the sum of three int counts could overflow an
    // int.
    SummaryRows rows{task, 0,
                     static_cast<std::size_t>(sheet.measurePointsTable()->rowCount()) +
                         static_cast<std::size_t>(sheet.receiversTable()->rowCount()) +
                         static_cast<std::size_t>(sheet.dipolesTable()->rowCount())};
    return writeSheetBlock(out, *sheet.measurePointsTable(), rows, blockWorkers()) &&
           writeSheetBlock(out, *sheet.receiversTable(), rows, 0) &&
           writeSheetBlock(out, *sheet.dipolesTable(), rows, 0);
}

bool writeSummaryWithProgress(Utf8Chunks& out, const SummarySheet& sheet, ProgressSink* progress)
{
    ProgressTask task(progress, QStringLiteral("Writing the summary..."));
    task.part(1.0);
    // A cancel that comes after the last block was accepted still makes the write count as
    // stopped.
    if (!writeSummaryText(out, sheet, &task) || task.cancelled())
        return false;
    task.finish();
    return true;
}

} // namespace

std::ostream& writeSummarySheet(std::ostream& out, const SummarySheet& sheet)
{
    // Returning the stream's state tells the chunk writer when a write failed.
    Utf8Chunks chunks([&out](const char* data, std::size_t size) {
        out.write(data, static_cast<std::streamsize>(size));
        return static_cast<bool>(out);
    });
    writeSummaryText(chunks, sheet);
    chunks.finish();
    out.flush();
    return out;
}

std::ostream& operator<<(std::ostream& out, const SummarySheet& sheet)
{
    return writeSummarySheet(out, sheet);
}

WriteOutcome writeSummaryFile(const QString& path, const SummarySheet& sheet, ProgressSink* progress)
{
    QString error;
    streamTextFile(path, [&](Utf8Chunks& out) { return writeSummaryWithProgress(out, sheet, progress); }, error);
    // The outcome is made from the error text and the sink's cancel state, so a cancel can be told
    // from a failure; without a sink it is never a cancel.
    return WriteOutcome::ofFile(path, error, progress && progress->cancelled());
}

bool writeSummaryFile(AtomicFile& file, const SummarySheet& sheet, ProgressSink* progress)
{
    // False stands for a failed write and a cancel alike; the caller has to ask `progress` which
    // it was.
    return streamTextFile(file, [&](Utf8Chunks& out) { return writeSummaryWithProgress(out, sheet, progress); });
}
