// The export documents of large surveys: each writer streaming into its file against a plain write
// of the same bytes to the same folder, the heap a write adds, and the documents built in memory.
//
// Counters of the file benchmarks (medians of the repetitions):
//   x_raw         the writer's time over that of write(2) + fdatasync of its bytes (what the
//                 atomic file does too: the same durability)
//   x_raw_writeout the same over that write handed to the disk every megabyte, as the atomic
//                 file hands its bytes
//   x_raw_nosync  the same over write(2) alone, into the page cache (StreamKmlToPlainFile: the
//                 writer into a plain file without sync over that, the writer's own cost)
//   peak_heap_MB  the most bytes held through operator new during one write above what was held
//                 before it
//   file_MB       the document's size
#include "BenchSurveys.h"
#include "files/GpxWriter.h"
#include "files/KmlWriter.h"
#include "files/PositionExports.h"
#include "files/TextSink.h"
#include "model/Anomaly.h"
#include "model/KelverGrid.h"
#include "model/MeasureWalk.h"
#include "sheets/SheetTable.h"
#include "sheets/SummaryFileSize.h"
#include "sheets/SummarySheet.h"

#include "HeapCount.h"
#include "RawWrite.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using heapcount::HeapWindow;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

using benchio::rawWrite;

// Runs `write` (the writer under test, into `folder`) against the raw writes of `size` bytes made
// of `sample` (the document itself, or its first part when it is too large to hold).
void compareWithRawWrite(benchmark::State& state, const QTemporaryDir& folder, std::string_view sample,
                         std::uint64_t size, const std::function<QString()>& write)
{
    const std::string rawPath = folder.filePath(QStringLiteral("raw.bin")).toStdString();
    double writer = 0.0, raw = 0.0, rawWriteOut = 0.0, rawNoSync = 0.0, peak = 0.0;
    for (auto _ : state) {
        HeapWindow window;
        const auto start = Clock::now();
        const QString error = write();
        const double seconds = secondsSince(start);
        peak = std::max(peak, window.peakMB());
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        state.SetIterationTime(seconds);
        writer += seconds;
        raw += rawWrite(rawPath, sample, size, true);
        rawWriteOut += rawWrite(rawPath, sample, size, true, 1 << 20);
        rawNoSync += rawWrite(rawPath, sample, size, false);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
    state.counters["x_raw"] = raw > 0 ? writer / raw : 0.0;
    state.counters["x_raw_writeout"] = rawWriteOut > 0 ? writer / rawWriteOut : 0.0;
    state.counters["x_raw_nosync"] = rawNoSync > 0 ? writer / rawNoSync : 0.0;
    state.counters["raw_MBps"] = raw > 0 ? static_cast<double>(size) * state.iterations() / raw / 1e6 : 0.0;
    state.counters["peak_heap_MB"] = peak;
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
}

void compareWithRawWrite(benchmark::State& state, const QTemporaryDir& folder, const std::string& bytes,
                         const std::function<QString()>& write)
{
    compareWithRawWrite(state, folder, bytes, bytes.size(), write);
}

// A sink that keeps the first bytes of a document and counts the rest.
class FirstBytesSink final : public TextSink {
public:
    explicit FirstBytesSink(std::size_t keep) : keep(keep) {}
    std::string kept;

private:
    bool take(const char* data, std::size_t size) override
    {
        if (kept.size() < keep)
            kept.append(data, std::min(size, keep - kept.size()));
        return true;
    }

    std::size_t keep;
};

// The first 64 MB of a document too large to hold, and its size.
struct LargeDocument {
    std::string sample;
    std::uint64_t size = 0;
};

template <class Write>
LargeDocument firstBytesOf(Write write)
{
    FirstBytesSink sink(std::size_t{64} << 20);
    write(sink);
    sink.flush();
    return {std::move(sink.kept), sink.size()};
}

// The benchmark survey with 200 receivers and as many dipoles as give `points` report points.
const KelverGrid& surveyOf(std::int64_t points)
{
    static std::map<std::int64_t, std::unique_ptr<KelverGrid>> grids;
    auto& grid = grids[points];
    if (!grid)
        grid = std::make_unique<KelverGrid>(benchsurvey::build(static_cast<int>(points / (2 * benchsurvey::receivers))));
    return *grid;
}

const Anomaly benchTarget(100, 100, 200, 200, 20, 5, 1);

KmlSurvey kmlSurveyOf(const KelverGrid& grid)
{
    return KmlSurvey{grid, benchTarget, true, QStringLiteral("Bench"), QStringLiteral("https://icons.example")};
}

// ---------------------------------------------------------------- writers against raw writes

void WriteKmlFile(benchmark::State& state)
{
    const KelverGrid& grid = surveyOf(state.range(0));
    const KmlSurvey survey = kmlSurveyOf(grid);
    const std::string bytes = buildKmlDocument(survey, 1);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Bench.kml"));
    compareWithRawWrite(state, folder, bytes, [&] { return writeKml(path, survey, 1).message; });
    state.counters["report_points"] = static_cast<double>(state.range(0));
}
BENCHMARK(WriteKmlFile)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(400'000)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void WriteGpxFile(benchmark::State& state)
{
    const KelverGrid& grid = surveyOf(400'000);
    const std::string bytes = buildGpxDocument(grid, QStringLiteral("Bench"), CoordinateFormat::LatLongDecimal);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Bench.gpx"));
    compareWithRawWrite(state, folder, bytes, [&] { return writeGpx(path, grid, QStringLiteral("Bench"), CoordinateFormat::LatLongDecimal).message; });
}
BENCHMARK(WriteGpxFile)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// The writers on 2000 receivers x 2000 dipoles (8 million measure points), against the raw write of
// as many bytes.
void WriteKmlFileEightMillion(benchmark::State& state)
{
    const KmlSurvey survey = kmlSurveyOf(benchsurvey::eightMillion());
    const LargeDocument document = firstBytesOf([&](TextSink& sink) { writeKmlDocument(sink, survey, 1); });
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Bench.kml"));
    compareWithRawWrite(state, folder, document.sample, document.size, [&] { return writeKml(path, survey, 1).message; });
}
BENCHMARK(WriteKmlFileEightMillion)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void WriteGpxFileEightMillion(benchmark::State& state)
{
    const KelverGrid& grid = benchsurvey::eightMillion();
    const std::string bytes = buildGpxDocument(grid, QStringLiteral("Bench"), CoordinateFormat::LatLongDecimal);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Bench.gpx"));
    compareWithRawWrite(state, folder, bytes, [&] {
        return writeGpx(path, grid, QStringLiteral("Bench"), CoordinateFormat::LatLongDecimal).message;
    });
}
BENCHMARK(WriteGpxFileEightMillion)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

struct Sheets {
    SheetTable measurePoints;
    SheetTable receivers;
    SheetTable dipoles;
    SummarySheet sheet;

    explicit Sheets(const KelverGrid& grid)
    {
        sheet = SummarySheet(&measurePoints, &receivers, &dipoles, &grid, CoordinateFormat::LatLongDecimal);
        sheet.refresh();
    }
};

void WriteSummaryFile(benchmark::State& state)
{
    const Sheets sheets(surveyOf(400'000));
    std::ostringstream text;
    text << sheets.sheet;
    const std::string bytes = text.str();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Bench.txt"));
    compareWithRawWrite(state, folder, bytes, [&] {
        const WriteOutcome written = writeSummaryFile(path, sheets.sheet);
        return written.written() || !written.message.isEmpty() ? written.message : QStringLiteral("not written");
    });
}
BENCHMARK(WriteSummaryFile)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// The summary of 8 million measure points (some 520 MB), against the raw write of as many bytes.
void WriteSummaryFileEightMillion(benchmark::State& state)
{
    const Sheets sheets(benchsurvey::eightMillion());
    // The first 64 MB of the summary, and its size.
    struct FirstBytes : std::streambuf {
        std::string kept;
        std::uint64_t size = 0;
        std::streamsize xsputn(const char* data, std::streamsize n) override
        {
            const std::size_t room = (std::size_t{64} << 20) - std::min(kept.size(), std::size_t{64} << 20);
            kept.append(data, std::min(room, static_cast<std::size_t>(n)));
            size += static_cast<std::uint64_t>(n);
            return n;
        }
        int overflow(int c) override
        {
            const char one = static_cast<char>(c);
            xsputn(&one, 1);
            return c;
        }
    } first;
    std::ostream text(&first);
    text << sheets.sheet;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Bench.txt"));
    compareWithRawWrite(state, folder, first.kept, first.size, [&] {
        const WriteOutcome written = writeSummaryFile(path, sheets.sheet);
        return written.written() ? QString() : written.message;
    });
}
BENCHMARK(WriteSummaryFileEightMillion)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The KML writer into a sink that drops the bytes: the cost of making the document, without the
// file system's (cpu_ms: the processor time of all its threads per document).
class DroppingSink final : public TextSink {
private:
    bool take(const char*, std::size_t) override { return true; }
};

void StreamKmlWithoutFile(benchmark::State& state)
{
    const KmlSurvey survey =
        kmlSurveyOf(state.range(0) == 8'000'000 ? benchsurvey::eightMillion() : surveyOf(state.range(0)));
    std::uint64_t bytes = 0;
    const double cpuBefore = benchio::processCpuSeconds();
    for (auto _ : state) {
        DroppingSink sink;
        writeKmlDocument(sink, survey, 1);
        bytes = sink.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["cpu_ms"] = benchio::cpuMillisecondsPer(cpuBefore, state.iterations());
}
BENCHMARK(StreamKmlWithoutFile)
    ->Arg(100'000)
    ->Arg(8'000'000)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The KML writer into a plain file with write(2) and no sync, against the raw write of its bytes
// without sync: the writer's own cost over that of putting the bytes into the page cache.
class PlainFileSink final : public TextSink {
public:
    explicit PlainFileSink(int fd) : fd(fd) {}

private:
    bool take(const char* data, std::size_t size) override
    {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size);
            if (n <= 0)
                return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    int fd;
};

void StreamKmlToPlainFile(benchmark::State& state)
{
    const KmlSurvey survey = kmlSurveyOf(surveyOf(state.range(0)));
    const std::string bytes = buildKmlDocument(survey, 1);
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("Plain.kml")).toStdString();
    const std::string rawPath = folder.filePath(QStringLiteral("raw.bin")).toStdString();
    std::vector<double> writer, raw;
    double peak = 0.0;
    ::sync();
    for (auto _ : state) {
        HeapWindow window;
        const auto start = Clock::now();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool written = fd >= 0;
        if (written) {
            PlainFileSink sink(fd);
            written = writeKmlDocument(sink, survey, 1);
            written = ::close(fd) == 0 && written;
        }
        const double seconds = secondsSince(start);
        peak = std::max(peak, window.peakMB());
        ::unlink(path.c_str());
        if (!written) {
            state.SkipWithError("the plain file was not written");
            return;
        }
        state.SetIterationTime(seconds);
        writer.push_back(seconds);
        // Each write starts with no dirty pages of the other, so that neither waits for the
        // write-back of what the other left.
        ::sync();
        raw.push_back(rawWrite(rawPath, bytes, false));
        ::sync();
    }
    double writerTotal = 0.0, rawTotal = 0.0;
    for (std::size_t i = 0; i < writer.size(); ++i) {
        writerTotal += writer[i];
        rawTotal += raw[i];
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size()) * state.iterations());
    state.counters["x_raw_nosync"] = rawTotal > 0 ? writerTotal / rawTotal : 0.0;
    state.counters["raw_nosync_ms"] = raw.empty() ? 0.0 : 1e3 * rawTotal / static_cast<double>(raw.size());
    state.counters["peak_heap_MB"] = peak;
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(StreamKmlToPlainFile)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(400'000)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The bound the save asks about before writing, and how close it is.
void KmlSizeBound(benchmark::State& state)
{
    const KmlSurvey survey = kmlSurveyOf(surveyOf(state.range(0)));
    const double actual = static_cast<double>(buildKmlDocument(survey, 1).size());
    std::uint64_t bound = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bound = kmlDocumentSizeBound(survey, 1));
    state.counters["bound_over_size"] = static_cast<double>(bound) / actual;
}
BENCHMARK(KmlSizeBound)->Arg(10'000)->Arg(400'000)->Unit(benchmark::kMillisecond);

// The bounds of the summary and the GPX document a save adds to its free-space check, against
// the writing of the same document into memory (the anchor, x_write: the bound's time over it).
void SummarySizeBound(benchmark::State& state)
{
    const KelverGrid& grid = surveyOf(state.range(0));
    const auto start = Clock::now();
    const Sheets sheets(grid);
    std::ostringstream text;
    text << sheets.sheet;
    const double write = secondsSince(start);
    const double actual = static_cast<double>(text.str().size());
    std::uint64_t bound = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bound = summaryFileSizeBound(grid, CoordinateFormat::LatLongDecimal));
    state.counters["bound_over_size"] = static_cast<double>(bound) / actual;
    state.counters["write_ms"] = write * 1e3;
}
BENCHMARK(SummarySizeBound)->Arg(400'000)->Unit(benchmark::kMillisecond);

void GpxSizeBound(benchmark::State& state)
{
    const KelverGrid& grid = surveyOf(state.range(0));
    const auto start = Clock::now();
    const double actual = static_cast<double>(buildGpxDocument(grid, QStringLiteral("Bench"), CoordinateFormat::LatLongDecimal).size());
    const double write = secondsSince(start);
    std::uint64_t bound = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bound = gpxDocumentSizeBound(grid, QStringLiteral("Bench"), CoordinateFormat::LatLongDecimal));
    state.counters["bound_over_size"] = static_cast<double>(bound) / actual;
    state.counters["write_ms"] = write * 1e3;
}
BENCHMARK(GpxSizeBound)->Arg(400'000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- a general converter

// A general converter, when installed, writing a KML of as many points from a CSV of them: a
// yardstick of what such a document costs elsewhere, process start included.
void ConverterKml(benchmark::State& state)
{
    const QString converter = QStandardPaths::findExecutable(QStringLiteral("gpsbabel"));
    if (converter.isEmpty()) {
        state.SkipWithError("gpsbabel is not installed (apt-get install gpsbabel); skipped");
        return;
    }
    const KelverGrid& grid = surveyOf(state.range(0));
    QTemporaryDir folder;
    const QString csv = folder.filePath(QStringLiteral("points.csv"));
    {
        std::string text = "lat,lon,name,desc\n";
        std::uint32_t k = 0;
        forEachMeasurePoint(grid, [&](const MeasurePoint& p, int) {
            double latitude = 0, longitude = 0;
            grid.localToLatLong(p.getX(), p.getY(), latitude, longitude);
            text += std::to_string(latitude) + ',' + std::to_string(longitude) + ",R" + std::to_string(++k) +
                    ",Report point\n";
        });
        QFile file(csv);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0) {
            state.SkipWithError("cannot write the CSV");
            return;
        }
    }
    const QString kml = folder.filePath(QStringLiteral("points.kml"));
    for (auto _ : state) {
        const auto start = Clock::now();
        const int code = QProcess::execute(
            converter, {QStringLiteral("-i"), QStringLiteral("unicsv"), QStringLiteral("-f"), csv,
                        QStringLiteral("-o"), QStringLiteral("kml"), QStringLiteral("-F"), kml});
        state.SetIterationTime(secondsSince(start));
        if (code != 0) {
            state.SkipWithError("the converter failed");
            return;
        }
    }
    state.counters["file_MB"] = static_cast<double>(QFile(kml).size()) / 1e6;
}
BENCHMARK(ConverterKml)
    ->Arg(100'000)
    ->UseManualTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- in memory

// 100 receivers x 500 current dipoles (100,000 measure points) on 200 x 200 nodes.
constexpr int receivers = 100;
constexpr int dipoles = 500;

const KelverGrid& survey()
{
    static const KelverGrid grid = [] {
        KelverGrid g;
        g.createGrid({makeGeoCoords(45.5, -73.25), 30.0, 5.0, 5.0, 200, 200});
        for (int i = 0; i < receivers; ++i)
            g.addKelver(2 + (i % 50) * 4, 2 + (i / 50) * 3, {1});
        for (int j = 0; j < dipoles; ++j) {
            const int x = 1 + j % 190;
            const int y = 20 + (j / 190) * 2;
            g.addDipole(x, y, x + 5, y + 1, {1}, false);
        }
        return g;
    }();
    return grid;
}

bool checkSurvey(benchmark::State& state)
{
    if (survey().getKelverCount() != receivers || survey().getDipoleCount() != dipoles) {
        state.SkipWithError("the survey was not built");
        return false;
    }
    return true;
}

// The KML flat and elevated (which walks every measure point twice), into one string.
void BuildKml(benchmark::State& state)
{
    if (!checkSurvey(state))
        return;
    const KmlSurvey s = kmlSurveyOf(survey());
    const int elevation = static_cast<int>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string doc = buildKmlDocument(s, elevation);
        bytes = doc.size();
        benchmark::DoNotOptimize(doc.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["measure points"] = 2.0 * receivers * dipoles;
}
BENCHMARK(BuildKml)->Arg(0)->Arg(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void BuildGpx(benchmark::State& state)
{
    if (!checkSurvey(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(buildGpxDocument(survey(), QStringLiteral("Bench"), CoordinateFormat::LatLongDecimal).size());
}
BENCHMARK(BuildGpx)->Unit(benchmark::kMillisecond);

void BuildElectrodePositions(benchmark::State& state)
{
    if (!checkSurvey(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(electrodePositionsCsv(survey()).size());
}
BENCHMARK(BuildElectrodePositions)->Unit(benchmark::kMillisecond);

void BuildNetworkPositions(benchmark::State& state)
{
    if (!checkSurvey(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(networkPositionsCsv(survey()).size());
}
BENCHMARK(BuildNetworkPositions)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
