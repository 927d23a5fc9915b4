// The summary sheets of large surveys. Needs a display: the X display, or
// QT_QPA_PLATFORM=offscreen.
//
// - RefreshAllSheets, WriteSummaryToStream, ExportMeasurePointSheet: the design's large survey
//   (200 receivers x 1000 current dipoles, every pair listed: 400,000 measure-point rows).
// - ShowAndScrollSheet: the measure-point sheet of that survey in
//   its sheet view, shown, painted, scrolled to its end and painted, against a bare QTableView on
//   a model of as many rows that returns one constant text (counter x_bare; goal at most 2).
// - ScrollMillionsOfRows: the sheet of 2000 receivers x 2000 dipoles (8,000,000 rows), and of
//   2500 x 5000 on a 400 x 400 grid (25,000,000 rows), on one shared survey number: refresh,
//   first paint, the end, a jump to the middle with the scroll bar (each a counter in ms); the
//   sheet view made, shown and scrolled to its end against a bare QTableView of 100,000 constant
//   rows shown and scrolled the same way (x_bare_100k; goal at most 1.5); the heap the sheets
//   hold per measure point (bytes_per_point), and the resident memory the first showing adds per
//   point (resident_bytes_per_point).
// - WriteSummaryFile: the text summary of that survey through the atomic writer against write(2)
//   + fdatasync of the same bytes (counter x_raw; goal at most 5).
#include "BenchSurveys.h"
#include "HeapCount.h"
#include "RawWrite.h"
#include "sheets/SheetExporter.h"
#include "sheets/SummarySheet.h"
#include "view/SheetTableModel.h"
#include "view/SheetView.h"

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

const KelverGrid& large()
{
    return benchsurvey::large();
}

const KelverGrid& eightMillion()
{
    return benchsurvey::eightMillion();
}


struct Sheets {
    SheetTable measurePoints;
    SheetTable receivers;
    SheetTable dipoles;
    SummarySheet sheet;

    Sheets(const KelverGrid& grid, CoordinateFormat form)
    {
        sheet = SummarySheet(&measurePoints, &receivers, &dipoles, &grid, form);
        sheet.refresh();
    }
};

bool checkRows(benchmark::State& state, const Sheets& s, long long points)
{
    if (s.measurePoints.rowCount() != points + 2) {
        state.SkipWithError("the survey was not built");
        return false;
    }
    return true;
}

void RefreshAllSheets(benchmark::State& state)
{
    Sheets s(large(), static_cast<CoordinateFormat>(state.range(0)));
    if (!checkRows(state, s, 400'000))
        return;
    for (auto _ : state) {
        s.sheet.refresh();
        benchmark::DoNotOptimize(s.measurePoints.cell(7, 1000));
    }
}
BENCHMARK(RefreshAllSheets)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

void WriteSummaryToStream(benchmark::State& state)
{
    Sheets s(large(), CoordinateFormat::LatLongDecimal);
    if (!checkRows(state, s, 400'000))
        return;
    for (auto _ : state) {
        std::ostringstream out;
        out << s.sheet;
        benchmark::DoNotOptimize(out.tellp());
    }
}
BENCHMARK(WriteSummaryToStream)->Unit(benchmark::kMillisecond);

// The summary of 8 million measure points into a stream that drops its bytes: the cost of making
// the document, without the file system's.
void WriteSummaryWithoutFile(benchmark::State& state)
{
    const Sheets s(eightMillion(), CoordinateFormat::LatLongDecimal);
    if (!checkRows(state, s, 8'000'000))
        return;
    struct Dropping : std::streambuf {
        std::streamsize bytes = 0;
        std::streamsize xsputn(const char*, std::streamsize n) override { return bytes += n, n; }
        int overflow(int c) override { return ++bytes, c; }
    };
    std::streamsize bytes = 0;
    const double cpuBefore = benchio::processCpuSeconds();
    for (auto _ : state) {
        Dropping drop;
        std::ostream out(&drop);
        out << s.sheet;
        bytes = drop.bytes;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["cpu_ms"] = benchio::cpuMillisecondsPer(cpuBefore, state.iterations());
}
// Real time: the rows are made on several threads; cpu_ms is the processor time of all of them.
BENCHMARK(WriteSummaryWithoutFile)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void ExportMeasurePointSheet(benchmark::State& state)
{
    Sheets s(large(), CoordinateFormat::LatLongDecimal);
    if (!checkRows(state, s, 400'000))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(delimitedText(s.measurePoints, ',').size());
}
BENCHMARK(ExportMeasurePointSheet)->Unit(benchmark::kMillisecond);

// The anchor's model: as many rows, one text everywhere.
class ConstantModel : public QAbstractTableModel {
public:
    ConstantModel(int rows, int cols) : rows(rows), cols(cols) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : cols; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return index.isValid() && role == Qt::DisplayRole ? QVariant(text) : QVariant();
    }

private:
    int rows;
    int cols;
    QString text = QStringLiteral("1234.50");
};

double residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    double size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

void paintNow(QTableView& view)
{
    view.viewport()->repaint();
    QApplication::processEvents();
}

// Shows the view, paints it, scrolls to its end and paints again; the seconds it took.
double showAndScroll(QTableView& view)
{
    const auto start = Clock::now();
    view.resize(700, 900);
    view.show();
    paintNow(view);
    view.scrollToBottom();
    paintNow(view);
    return secondsSince(start);
}

// The anchor: a bare view of `rows` rows of one text, its rows set up as the sheets' are.
double showAndScrollBare(int rows)
{
    QTableView view;
    view.verticalHeader()->hide();
    view.verticalHeader()->setDefaultSectionSize(21);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ConstantModel model(rows, 9);
    view.setModel(&model);
    return showAndScroll(view);
}

void ShowAndScrollSheet(benchmark::State& state)
{
    Sheets s(large(), CoordinateFormat::LatLongDecimal);
    if (!checkRows(state, s, 400'000))
        return;
    double sheet = 0.0;
    double bare = 0.0;
    for (auto _ : state) {
        bare += showAndScrollBare(s.measurePoints.rowCount() - 1);
        SheetView view;
        SheetTableModel model(s.measurePoints);
        const auto start = Clock::now();
        // The sheet's layout (column widths from its widest texts), then the view's own work.
        model.attach(&view);
        const double seconds = secondsSince(start) + showAndScroll(view);
        model.attach(nullptr);
        sheet += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["bare_ms"] = bare / static_cast<double>(state.iterations()) * 1e3;
    state.counters["x_bare"] = bare > 0 ? sheet / bare : 0.0;
}
BENCHMARK(ShowAndScrollSheet)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void ScrollMillionsOfRows(benchmark::State& state)
{
    const long long points = state.range(0);
    const KelverGrid& grid = points == 25'000'000 ? benchsurvey::twentyFiveMillion() : eightMillion();
    double refresh = 0.0, first = 0.0, end = 0.0, middle = 0.0, bytesPerPoint = 0.0, bare = 0.0, shown = 0.0;
    double residentPerPoint = 0.0;
    for (auto _ : state) {
        heapcount::HeapWindow heap;
        const double resident = residentBytes();
        auto start = Clock::now();
        Sheets s(grid, CoordinateFormat::LatLongDecimal);
        refresh = secondsSince(start);
        if (!checkRows(state, s, points))
            return;
        SheetView view;
        SheetTableModel model(s.measurePoints);
        start = Clock::now();
        model.attach(&view);
        view.resize(700, 900);
        view.show();
        paintNow(view);
        first = secondsSince(start);
        start = Clock::now();
        view.scrollToBottom();
        paintNow(view);
        end = secondsSince(start);
        shown += first + end;
        start = Clock::now();
        QScrollBar* bar = view.verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        paintNow(view);
        middle = secondsSince(start);
        bytesPerPoint = static_cast<double>(heapcount::liveBytes.load() - heap.base) / static_cast<double>(points);
        // The first time only: the memory a later run reuses is not added again.
        if (residentPerPoint == 0.0)
            residentPerPoint = (residentBytes() - resident) / static_cast<double>(points);
        state.SetIterationTime(refresh + first + end + middle);
        model.attach(nullptr);
        bare += showAndScrollBare(100'000);
    }
    state.counters["bare_100k_ms"] = bare / static_cast<double>(state.iterations()) * 1e3;
    state.counters["x_bare_100k"] = bare > 0 ? shown / bare : 0.0;
    state.counters["refresh_ms"] = refresh * 1e3;
    state.counters["first_paint_ms"] = first * 1e3;
    state.counters["to_end_ms"] = end * 1e3;
    state.counters["jump_ms"] = middle * 1e3;
    state.counters["bytes_per_point"] = bytesPerPoint;
    state.counters["resident_bytes_per_point"] = residentPerPoint;
}
BENCHMARK(ScrollMillionsOfRows)
    ->Arg(8'000'000)
    ->Arg(25'000'000)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void WriteSummaryFile(benchmark::State& state)
{
    const Sheets s(eightMillion(), CoordinateFormat::LatLongDecimal);
    if (!checkRows(state, s, 8'000'000))
        return;
    std::string bytes;
    {
        std::ostringstream text;
        text << s.sheet;
        bytes = text.str();
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Bench.txt"));
    const std::string rawPath = folder.filePath(QStringLiteral("raw.bin")).toStdString();
    double writer = 0.0, raw = 0.0, peak = 0.0;
    for (auto _ : state) {
        heapcount::HeapWindow heap;
        const auto start = Clock::now();
        const WriteOutcome written = writeSummaryFile(path, s.sheet);
        if (!written.written()) {
            state.SkipWithError(written.message.toStdString().c_str());
            return;
        }
        const double seconds = secondsSince(start);
        peak = std::max(peak, heap.peakMB());
        state.SetIterationTime(seconds);
        writer += seconds;
        raw += benchio::rawWrite(rawPath, bytes, true);
    }
    state.counters["x_raw"] = raw > 0 ? writer / raw : 0.0;
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
    state.counters["peak_heap_MB"] = peak;
}
BENCHMARK(WriteSummaryFile)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
