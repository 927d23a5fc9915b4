// The folder save of a large survey (survey file, summary, KML document and GPX, written and put in
// place together), headless, beside a synced raw write of as many bytes in the same run.
//
// - SaveFolder/8: 2000 receivers x 2000 dipoles on one shared number (8 million measure points,
//   some 4 GB): a first save into an empty folder (first) and a save over the saved folder (over).
// - SaveFolder/25: 2500 x 5000 on a 400 x 400 grid (25 million, some 13 GB on the disk); only
//   with KELVE_BENCH_LARGE=1 in the environment, and room for twice its bytes.
//
// Counters (medians of the repetitions): x_raw the save's time over write(2) + fdatasync of as many
// bytes into one new file of the same folder; raw_s that write; x_raw_writeout the save's time over
// the same write handed to the disk every megabyte, as the save's files are; files_MB what the save wrote;
// peak_heap_MB the most bytes held through operator new during a save above what was held before;
// added_peak_rss_MB the peak resident memory a save adds.
#include "BenchSurveys.h"
#include "HeapCount.h"
#include "ProcessMemory.h"
#include "RawWrite.h"
#include "files/SurveyFile.h"
#include "session/SurveyFolderSave.h"
#include "session/SurveySession.h"
#include "sheets/SheetTable.h"
#include "sheets/SummarySheet.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/statvfs.h>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}


void resetResidentPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The survey opened as the program opens it: written as a survey file, read and taken.
struct OpenSurvey {
    SurveySession session;
    SheetTable measurePoints, receivers, dipoles;
    std::unique_ptr<SummarySheet> summary;
    QString error;

    OpenSurvey(const KelverGrid& grid, const QString& folder)
    {
        SurveyDocument document;
        document.dialog.setFrame(grid.frame());
        document.dialog.parameters.recordFrame(grid.frame());
        document.dialog.parameters.setName("Bench");
        document.model = grid;
        const std::string path = QDir(folder).filePath(QStringLiteral("Bench.tom")).toStdString();
        const WriteOutcome written = writeSurveyFile(document, path);
        if (!written.written()) {
            error = written.message;
            return;
        }
        OpenOutcome opened = session.read(path, OpenKind::SurveyFile);
        if (!opened.ready()) {
            error = QStringLiteral("the survey file was not opened");
            return;
        }
        session.take(std::move(opened), path);
        QFile::remove(QString::fromStdString(path));
        summary = std::make_unique<SummarySheet>(&measurePoints, &receivers, &dipoles, &session.grid(),
                                                 CoordinateFormat::LatLongDecimal);
    }
};

qint64 folderBytes(const QString& folder)
{
    qint64 bytes = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files))
        bytes += f.size();
    return bytes;
}

// The first 64 MB of the largest file the save wrote: the raw write's bytes, over and over.
std::string sampleOf(const QString& folder)
{
    QFileInfo largest;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files))
        if (f.size() > largest.size())
            largest = f;
    QFile in(largest.filePath());
    if (!in.open(QIODevice::ReadOnly))
        return std::string(1 << 20, 'x');
    const QByteArray bytes = in.read(qint64{64} << 20);
    return bytes.toStdString();
}

double freeBytes(const QString& folder)
{
    struct statvfs s {};
    if (::statvfs(QFile::encodeName(folder).constData(), &s) != 0)
        return 0.0;
    return static_cast<double>(s.f_bavail) * static_cast<double>(s.f_frsize);
}

// range(0): millions of measure points (8 or 25); range(1): 0 a first save, 1 a save over the
// saved folder.
void SaveFolder(benchmark::State& state)
{
    const bool large = state.range(0) == 25;
    if (large && std::getenv("KELVE_BENCH_LARGE") == nullptr) {
        state.SkipWithError("25 million measure points write some 13 GB: set KELVE_BENCH_LARGE=1");
        return;
    }
    const bool over = state.range(1) == 1;
    QTemporaryDir scratch;
    const KelverGrid built = large ? benchsurvey::twentyFiveMillion() : benchsurvey::eightMillion();
    OpenSurvey survey(built, scratch.path());
    if (!survey.error.isEmpty()) {
        state.SkipWithError(survey.error.toStdString().c_str());
        return;
    }
    const QString folder = scratch.filePath(QStringLiteral("saved"));
    const SurveyFolderOptions options{QStringLiteral("Bench"), false, QStringLiteral("https://icons.example"),
                                      CoordinateFormat::LatLongDecimal};
    const auto save = [&] {
        QDir().mkpath(folder);
        SurveyFolderSave folderSave(survey.session, *survey.summary, folder.toStdString(), options);
        const WriteOutcome result = folderSave.write(true);
        return result.written() ? QString() : result.message;
    };
    if (over) {
        const QString error = save();
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
    const std::string rawPath = scratch.filePath(QStringLiteral("raw.bin")).toStdString();
    std::string sample;
    double bytes = 0, writer = 0, raw = 0, rawWriteOut = 0, peakHeap = 0, peakResident = 0;
    for (auto _ : state) {
        if (!over)
            QDir(folder).removeRecursively();
        // Each write starts with no dirty pages of another.
        ::sync();
        const double resident = statusMegabytes("VmRSS");
        resetResidentPeak();
        heapcount::HeapWindow heap;
        const auto start = Clock::now();
        const QString error = save();
        const double seconds = secondsSince(start);
        peakHeap = std::max(peakHeap, heap.peakMB());
        peakResident = std::max(peakResident, statusMegabytes("VmHWM") - resident);
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        state.SetIterationTime(seconds);
        writer += seconds;
        bytes = static_cast<double>(folderBytes(folder));
        if (sample.empty())
            sample = sampleOf(folder);
        if (!over)
            QDir(folder).removeRecursively();
        ::sync();
        if (freeBytes(scratch.path()) < bytes) {
            state.SkipWithError("no room for the raw write beside the saved folder");
            return;
        }
        raw += benchio::rawWrite(rawPath, sample, static_cast<std::uint64_t>(bytes), true);
        ::sync();
        rawWriteOut += benchio::rawWrite(rawPath, sample, static_cast<std::uint64_t>(bytes), true, 1 << 20);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["x_raw"] = raw > 0 ? writer / raw : 0.0;
    state.counters["raw_s"] = state.iterations() > 0 ? raw / static_cast<double>(state.iterations()) : 0.0;
    state.counters["x_raw_writeout"] = rawWriteOut > 0 ? writer / rawWriteOut : 0.0;
    state.counters["files_MB"] = bytes / 1e6;
    state.counters["peak_heap_MB"] = peakHeap;
    state.counters["added_peak_rss_MB"] = peakResident;
}
BENCHMARK(SaveFolder)
    ->ArgNames({"M", "over"})
    ->Args({8, 0})
    ->Args({8, 1})
    ->Args({25, 0})
    ->Args({25, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
