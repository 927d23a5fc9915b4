// The three summary sheets of the open survey.
#include "sheets/SummarySheet.h"

#include "model/KelverGrid.h"
#include "model/MeasureWalk.h"
#include "model/MeasurePoint.h"
#include "platform/NumberText.h"
#include "platform/ProgressSink.h"
#include "sheets/SheetText.h"

#include <QLatin1String>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

bool isUtmForm(CoordinateFormat form)
{
    return form == 3 || form == 4;
}

bool isListed(const Kelver& receiver, const CurrentDipole& dipole)
{
    return isListedPair(receiver.surveyNumbersRef(), dipole.surveyNumbersRef());
}

template <class Holder>
int placedCount(const std::vector<Holder>& records)
{
    int n = 0;
    for (const Holder& h : records) {
        if (!h.isUnplaced())
            ++n;
    }
    return n;
}

std::string rowsProblem(long long rows, const char* sheet)
{
    if (rows > SheetTable::maxRowCount)
        return std::string("The ") + sheet + " sheet would need " + std::to_string(rows) + " rows, more than " +
               std::to_string(SheetTable::maxRowCount);
    return {};
}

int checkedRows(long long rows, const char* sheet)
{
    const std::string problem = rowsProblem(rows, sheet);
    if (!problem.empty())
        throw std::length_error(problem);
    return static_cast<int>(rows);
}

long long receiverRowsOf(const KelverGrid& grid)
{
    return 3LL * placedCount(grid.getKelvers()) + 2;
}

long long dipoleRowsOf(const KelverGrid& grid)
{
    return 2LL * placedCount(grid.getDipoles()) + 2;
}

template <std::size_t N>
void writeHeaderRow(SheetTable& table, const std::array<const char*, N>& headers)
{
    for (std::size_t c = 0; c < N && static_cast<int>(c) < table.colCount(); ++c)
        table.setCell(static_cast<int>(c), 0, QString::fromLatin1(headers[c]));
}

// Columns 4 on: one part of the coordinate text each, cut at every blank.
void writeCoordinateParts(SheetTable& table, int row, int firstColumn, int lastColumn, const QString& text)
{
    const QStringList parts = text.isEmpty() ? QStringList() : text.split(QLatin1Char(' '));
    for (int c = firstColumn; c <= lastColumn; ++c) {
        const int part = c - firstColumn;
        table.setCell(c, row, part < parts.size() ? parts[part] : QString());
    }
}

// Id texts made once per id. The walk's holder copies may reuse one another's addresses, so
// the texts are looked up by id.
class IdTexts {
public:
    const QString& of(std::int32_t id)
    {
        auto it = texts.find(id);
        if (it == texts.end())
            it = texts.emplace(id, intToText(id)).first;
        return it->second;
    }

private:
    std::unordered_map<std::int32_t, QString> texts;
};

} // namespace

SummarySheet::SummarySheet(SheetTable* measurePoints, SheetTable* receivers, SheetTable* dipoles,
                           const KelverGrid* grid, CoordinateFormat form)
    : receiversGrid(receivers), dipolesGrid(dipoles), measurePointsGrid(measurePoints), model(grid),
      coordinateForm(form)
{
    setupHeaders();
}

bool SummarySheet::isBound() const
{
    return receiversGrid && dipolesGrid && measurePointsGrid && model;
}

QString SummarySheet::layoutProblem(const KelverGrid& grid)
{
    const QString points = measurePointsProblem(grid);
    if (!points.isEmpty())
        return points;
    std::string rows = rowsProblem(receiverRowsOf(grid), "receiver");
    if (rows.empty())
        rows = rowsProblem(dipoleRowsOf(grid), "current-dipole");
    return QString::fromStdString(rows);
}

long long SummarySheet::countMeasureRows(const KelverGrid& grid)
{
    return countListedMeasurePoints(grid, std::numeric_limits<long long>::max());
}

void SummarySheet::setupHeaders()
{
    if (!isBound())
        return;
    SheetTable::ChangeScope measureScope(*measurePointsGrid);
    SheetTable::ChangeScope receiverScope(*receiversGrid);
    SheetTable::ChangeScope dipoleScope(*dipolesGrid);

    const bool utm = isUtmForm(coordinateForm);
    receiverColumns = utm ? 8 : 7;
    dipoleColumns = receiverColumns;

    const int receiverRows = checkedRows(receiverRowsOf(*model), "receiver");
    const int dipoleRows = checkedRows(dipoleRowsOf(*model), "current-dipole");
    const int measureRows = checkedRows(countMeasureRows(*model) + 2, "measure-point");

    SheetTable& m = *measurePointsGrid;
    m.setEnabled(true);
    m.reset(9, measureRows);
    m.setDefaultColWidth(70);
    m.setColWidth(0, 40);
    m.setColWidth(1, 50);
    m.setColWidth(2, 40);
    m.setColWidth(6, 80);
    m.setColWidth(8, 85);
    writeHeaderRow(m, measurePointHeaders);

    SheetTable& r = *receiversGrid;
    r.setEnabled(true);
    r.reset(receiverColumns, receiverRows);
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

    SheetTable& d = *dipolesGrid;
    d.setEnabled(true);
    d.reset(dipoleColumns, dipoleRows);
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
    SheetTable& t = *measurePointsGrid;
    SheetTable::ChangeScope scope(t);
    const int rows = checkedRows(countMeasureRows(*model) + 2, "measure-point");
    if (t.colCount() != 9)
        t.setColCount(9);
    if (t.rowCount() != rows)
        t.setRowCount(rows);

    const numbertext::UserNumbers numbers;
    const QString channelText[2] = {QStringLiteral("CH1"), QStringLiteral("CH2")};
    IdTexts receiverIds;
    IdTexts dipoleIds;
    int n = 0;
    forEachMeasurePair(*model, [&](const std::shared_ptr<const CurrentDipole>& dipole,
                                   const std::shared_ptr<const Kelver>& receiver) {
        if (!isListed(*receiver, *dipole))
            return;
        const QString& receiverId = receiverIds.of(receiver->getId());
        const QString& dipoleId = dipoleIds.of(dipole->getId());
        QString common;
        for (int channel = 1; channel <= 2; ++channel) {
            const MeasurePoint point(channel, receiver, dipole, model);
            if (channel == 1)
                common = QString::fromStdString(point.commonSurveyNumbers());
            const int row = ++n;
            t.setCell(0, row, intToText(n));
            t.setCell(1, row, receiverId);
            t.setCell(2, row, channelText[channel - 1]);
            t.setCell(3, row, dipoleId);
            t.setCell(4, row, numbers.pattern(point.getX(), 2));
            t.setCell(5, row, numbers.pattern(point.getY(), 2));
            t.setCell(6, row, numbers.pattern(point.getZ(), 1));
            t.setCell(7, row, numbers.pattern(point.getK(), 1));
            t.setCell(8, row, common);
        }
    });
    t.clearRow(n + 1);
}

namespace {

// The frame both holder sheets share: one row per electrode, id and electrode name first, the
// survey numbers last; `writePlaced` fills the cells between for a placed electrode.
template <class Holder, class WritePlaced>
void fillHolderSheet(SheetTable& t, int columns, const std::vector<Holder>& holders, const QString* names,
                     int electrodes, const char* sheet, WritePlaced writePlaced)
{
    SheetTable::ChangeScope scope(t);
    if (t.colCount() != columns)
        t.setColCount(columns);
    const int cols = t.colCount();
    const int placed = placedCount(holders);
    const int rows = checkedRows(static_cast<long long>(electrodes) * placed + 2, sheet);
    if (t.rowCount() != rows)
        t.setRowCount(rows);
    int row = 1;
    for (const Holder& h : holders) {
        if (h.isUnplaced())
            continue;
        const QString id = intToText(h.getId());
        const QString surveyNumbers = h.getSurveyNumbersText();
        for (int e = 0; e < electrodes; ++e, ++row) {
            const Electrode& electrode = h.electrode(e);
            t.setCell(0, row, id);
            t.setCell(1, row, names[e]);
            if (electrode.isPlaced()) {
                writePlaced(electrode, row, cols);
            } else {
                for (int c = 2; c < cols - 1; ++c)
                    t.setCell(c, row, QString());
            }
            t.setCell(cols - 1, row, surveyNumbers);
        }
    }
    t.clearRow(row);
}

} // namespace

void SummarySheet::fillReceivers()
{
    if (!isBound())
        return;
    SheetTable& t = *receiversGrid;
    const GridFrame frame = model->frame();
    const double spacingX = frame.spacingX;
    const double spacingY = frame.spacingY;
    const numbertext::UserNumbers numbers;
    const QString names[3] = {QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")};
    fillHolderSheet(t, receiverColumns, model->getKelvers(), names, 3, "receiver",
                    [&](const Electrode& electrode, int row, int cols) {
                        t.setCell(2, row, numbers.pattern(electrode.getXMeters(spacingX), 2));
                        t.setCell(3, row, numbers.pattern(electrode.getYMeters(spacingY), 2));
                        writeCoordinateParts(t, row, 4, cols - 2,
                                             electrode.getCoordinateText(frame, coordinateForm, true));
                    });
}

void SummarySheet::fillDipoles()
{
    if (!isBound())
        return;
    SheetTable& t = *dipolesGrid;
    const GridFrame frame = model->frame();
    const double spacingX = frame.spacingX;
    const double spacingY = frame.spacingY;
    const numbertext::UserNumbers numbers;
    const QString names[2] = {QStringLiteral("CA"), QStringLiteral("CB")};
    const QString inf = QStringLiteral("inf");
    fillHolderSheet(t, dipoleColumns, model->getDipoles(), names, 2, "current-dipole",
                    [&](const Electrode& electrode, int row, int cols) {
                        const bool infiniteX = electrode.getX() >= infinityThreshold;
                        const bool infiniteY = electrode.getY() >= infinityThreshold;
                        t.setCell(2, row, infiniteX ? inf : numbers.pattern(electrode.getXMeters(spacingX), 2));
                        t.setCell(3, row, infiniteY ? inf : numbers.pattern(electrode.getYMeters(spacingY), 2));
                        if (infiniteX || infiniteY) {
                            for (int c = 4; c < cols - 1; ++c)
                                t.setCell(c, row, inf);
                            return;
                        }
                        // A coordinate the library cannot make leaves its cells empty; the walk goes on.
                        QString text;
                        try {
                            text = electrode.getCoordinateText(frame, coordinateForm, true);
                        } catch (const std::exception&) {
                            text.clear();
                        }
                        writeCoordinateParts(t, row, 4, cols - 2, text);
                    });
}

namespace {

// Rows between two looks at the sink and the cancel button.
constexpr int checkEvery = 256;

// The rows of the three sheets, for the progress.
struct SummaryRows {
    ProgressTask* task = nullptr;
    std::size_t done = 0;
    std::size_t total = 0;
};

// False when it stopped early: a chunk was refused or the user cancelled.
bool writeSheetBlock(Utf8Chunks& out, const SheetTable& table, SummaryRows& rows)
{
    for (int r = 0; r < table.rowCount(); ++r, ++rows.done) {
        if (r % checkEvery == 0 && rows.task) {
            rows.task->step(rows.done, rows.total);
            if (out.failed() || rows.task->cancelled())
                return false;
        }
        for (int c = 0; c < table.colCount(); ++c) {
            out.append(table.cell(c, r));
            out.append(std::string_view("\t "));
        }
        out.append(std::string_view("\r\n"));
    }
    out.append(std::string_view("\r\n"));
    return true;
}

bool writeSummaryText(Utf8Chunks& out, const SummarySheet& sheet, ProgressTask* task = nullptr)
{
    if (!sheet.isBound())
        return true;
    SummaryRows rows{task, 0,
                     static_cast<std::size_t>(sheet.measurePointsTable()->rowCount()) +
                         static_cast<std::size_t>(sheet.receiversTable()->rowCount()) +
                         static_cast<std::size_t>(sheet.dipolesTable()->rowCount())};
    return writeSheetBlock(out, *sheet.measurePointsTable(), rows) &&
           writeSheetBlock(out, *sheet.receiversTable(), rows) && writeSheetBlock(out, *sheet.dipolesTable(), rows);
}

bool writeSummaryWithProgress(Utf8Chunks& out, const SummarySheet& sheet, ProgressSink* progress)
{
    ProgressTask task(progress, QStringLiteral("Writing the summary..."));
    task.part(1.0);
    if (!writeSummaryText(out, sheet, &task) || task.cancelled())
        return false;
    task.finish();
    return true;
}

} // namespace

std::ostream& writeSummarySheet(std::ostream& out, const SummarySheet& sheet)
{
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

bool writeSummaryFile(const QString& path, const SummarySheet& sheet, QString& error, ProgressSink* progress)
{
    return streamTextFile(
        path, [&](Utf8Chunks& out) { return writeSummaryWithProgress(out, sheet, progress); }, error);
}

bool writeSummaryFile(AtomicFile& file, const SummarySheet& sheet, ProgressSink* progress)
{
    return streamTextFile(file, [&](Utf8Chunks& out) { return writeSummaryWithProgress(out, sheet, progress); });
}

QString summaryFileName(const QString& surveyFile)
{
    const qsizetype slash =
        std::max(surveyFile.lastIndexOf(QLatin1Char('/')), surveyFile.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = surveyFile.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        return surveyFile.left(dot) + QStringLiteral(".txt");
    return surveyFile + QStringLiteral(".txt");
}
