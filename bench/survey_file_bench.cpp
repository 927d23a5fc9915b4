// Saving and reopening large surveys (1000 x 1000 and 3000 x 3000 nodes, 300 receivers, 300
// dipoles), against a plain read of the same file's bytes.
//
// Besides the time, each run reports the heap it needed: `peak_heap_MB` is the highest number of
// bytes held through operator new during one save or open above what was held before it, and
// `x_model` that peak divided by the bytes a copy of the model itself holds (`model_MB`).
//
// The anchor, BM_ReadFileBytes, is open(2) and read(2) of the whole file into a buffer kept between
// runs, page cache warm. BM_OpenSurveyFile times 21 such reads before its opens and reports
// `x_raw_read`, its median open over their median (`open_ms`, `raw_read_ms`); it also times a read
// before each open, for `x_raw_read_interleaved` (that read finds the buffer dropped from the
// processor's caches by the open before it, so it is the slower anchor). Run it with
// --benchmark_filter=OpenSurveyFile for the ratio alone.
//
// A fresh process: `survey_file_bench --fresh write NODES FILE` saves the survey of NODES x NODES
// nodes; `--fresh open FILE` does one open, `--fresh read FILE` one plain read into a new buffer of
// the file's size and `--fresh stream FILE` one plain read through a block of 256 KB; each prints its
// time in microseconds, from inside the process. For example:
//   for i in $(seq 15); do for m in read stream open; do survey_file_bench --fresh $m F; done; done
// with the page cache warm (BM_OpenSurveyFileFresh runs these children itself and reports the
// medians), and with `echo 3 > /proc/sys/vm/drop_caches` before each run for a cold
// one. In a fresh process the new buffer's pages cost more than the copy: `stream` is the closer anchor.
#include "files/SurveyFile.h"

#include "HeapCount.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using heapcount::HeapWindow;
using heapcount::liveBytes;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// nodes x nodes nodes 5 m apart; the holders spread over most of the grid in 15 rows of 20.
SurveyDocument buildSurvey(int nodes)
{
    SurveyDocument d;
    d.dialog.azimuth = 20;
    d.dialog.sizeX = static_cast<std::uint32_t>(nodes);
    d.dialog.sizeY = static_cast<std::uint32_t>(nodes);
    d.dialog.spacingX = 5;
    d.dialog.spacingY = 5;
    d.dialog.origin = makeGeoCoords(45.5, 6.25);
    d.dialog.parameters.sizeX = nodes;
    d.dialog.parameters.sizeY = nodes;
    d.dialog.parameters.spacingX = 5;
    d.dialog.parameters.spacingY = 5;
    d.dialog.parameters.origin = makeGeoCoords(45.5, 6.25);
    d.dialog.parameters.setName("Large");
    d.model.createGrid({makeGeoCoords(45.5, 6.25), 20, 5, 5, nodes, nodes});
    const double step = nodes / 25.0;
    for (int i = 0; i < 300; ++i) {
        const double x = 2 + (i % 20) * step;
        const double y = 3 + (i / 20) * step;
        d.model.addKelver(x, y, {1 + i % 5, 7});
        d.model.addDipole(x + 10, y + 10, x + 20, y + 10, {1 + i % 3}, false);
    }
    d.target = Anomaly(100, 100, 200, 200, 30, 5, 1);
    return d;
}

const SurveyDocument& largeSurvey(int nodes)
{
    static std::map<int, SurveyDocument> surveys;
    auto it = surveys.find(nodes);
    if (it == surveys.end())
        it = surveys.emplace(nodes, buildSurvey(nodes)).first;
    return it->second;
}

// The survey saved once per size, in a folder that lives as long as the program.
std::string savedSurvey(int nodes)
{
    static QTemporaryDir dir;
    static std::map<int, std::string> paths;
    auto it = paths.find(nodes);
    if (it != paths.end())
        return it->second;
    const std::string path = dir.filePath(QStringLiteral("Large%1.tom").arg(nodes)).toStdString();
    if (!writeSurveyFile(largeSurvey(nodes), path).written())
        return {};
    return paths.emplace(nodes, path).first->second;
}

// The plain read: the whole file into `buffer`, grown to the file's size. False on any failure.
bool readWhole(const std::string& path, std::string& buffer)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (ok && buffer.size() < static_cast<std::size_t>(info.st_size))
        buffer.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (ok && done < static_cast<std::size_t>(info.st_size)) {
        const ssize_t n = ::read(fd, buffer.data() + done, static_cast<std::size_t>(info.st_size) - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
}

// The plain read without holding the file: read(2) through one block of 256 KB, as the reader does.
bool readThrough(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::vector<char> block(256 * 1024);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        benchmark::DoNotOptimize(block.data());
    }
    ::close(fd);
    return ok;
}

double modelMB(int nodes)
{
    const SurveyDocument& d = largeSurvey(nodes);
    const std::size_t before = liveBytes.load();
    const KelverGrid copy = d.model;
    const std::size_t after = liveBytes.load();
    benchmark::DoNotOptimize(copy.getSizeX());
    return static_cast<double>(after - before) / 1e6;
}

void report(benchmark::State& state, double peak)
{
    const double model = modelMB(static_cast<int>(state.range(0)));
    state.counters["peak_heap_MB"] = peak;
    state.counters["model_MB"] = model;
    state.counters["x_model"] = peak / model;
}

void BM_WriteSurveyBytes(benchmark::State& state)
{
    const SurveyDocument& d = largeSurvey(static_cast<int>(state.range(0)));
    double peak = 0;
    for (auto _ : state) {
        HeapWindow window;
        const std::string bytes = writeSurveyBytes(d);
        peak = window.peakMB();
        benchmark::DoNotOptimize(bytes.data());
        state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
    }
    report(state, peak);
}

void BM_ReadSurveyBytes(benchmark::State& state)
{
    const std::string bytes = writeSurveyBytes(largeSurvey(static_cast<int>(state.range(0))));
    double peak = 0;
    for (auto _ : state) {
        HeapWindow window;
        SurveyReadResult result = readSurveyBytes(bytes);
        peak = window.peakMB();
        if (!result.ok())
            state.SkipWithError(result.detail.c_str());
        benchmark::DoNotOptimize(result.document->model.getSizeX());
    }
    report(state, peak);
}

void BM_SaveSurveyFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("Large.tom")).toStdString();
    const SurveyDocument& d = largeSurvey(static_cast<int>(state.range(0)));
    double peak = 0;
    for (auto _ : state) {
        HeapWindow window;
        const WriteOutcome written = writeSurveyFile(d, path);
        peak = window.peakMB();
        if (!written.written())
            state.SkipWithError(written.message.toStdString().c_str());
    }
    state.counters["file_MB"] = static_cast<double>(QFileInfo(QString::fromStdString(path)).size()) / 1e6;
    report(state, peak);
}

void BM_ReadFileBytes(benchmark::State& state)
{
    const std::string path = savedSurvey(static_cast<int>(state.range(0)));
    std::string buffer;
    if (path.empty() || !readWhole(path, buffer)) {
        state.SkipWithError("cannot write or read the survey file");
        return;
    }
    for (auto _ : state) {
        if (!readWhole(path, buffer))
            state.SkipWithError("cannot read the survey file");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["file_MB"] = static_cast<double>(buffer.size()) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}

void BM_OpenSurveyFile(benchmark::State& state)
{
    const std::string path = savedSurvey(static_cast<int>(state.range(0)));
    std::string buffer;
    if (path.empty() || !readWhole(path, buffer)) {
        state.SkipWithError("cannot write or read the survey file");
        return;
    }
    // The anchor as BM_ReadFileBytes runs it: reads back to back.
    std::vector<double> anchor;
    for (int i = 0; i < 21; ++i) {
        const Clock::time_point start = Clock::now();
        readWhole(path, buffer);
        anchor.push_back(millisecondsSince(start));
        benchmark::DoNotOptimize(buffer.data());
    }
    double peak = 0;
    std::vector<double> opens;
    std::vector<double> reads;
    for (auto _ : state) {
        // The anchor next to each open as well, so that both see the same load on the machine.
        state.PauseTiming();
        const Clock::time_point readStart = Clock::now();
        const bool read = readWhole(path, buffer);
        reads.push_back(millisecondsSince(readStart));
        benchmark::DoNotOptimize(buffer.data());
        state.ResumeTiming();
        if (!read)
            state.SkipWithError("cannot read the survey file");

        HeapWindow window;
        const Clock::time_point openStart = Clock::now();
        SurveyReadResult result = readSurveyFile(path);
        opens.push_back(millisecondsSince(openStart));
        peak = window.peakMB();
        if (!result.ok())
            state.SkipWithError(result.detail.c_str());
        benchmark::DoNotOptimize(result.document->model.getSizeX());
    }
    const double open = median(opens);
    const double raw = median(anchor);
    const double interleaved = median(reads);
    state.counters["open_ms"] = open;
    state.counters["raw_read_ms"] = raw;
    state.counters["x_raw_read"] = raw > 0 ? open / raw : 0;
    state.counters["x_raw_read_interleaved"] = interleaved > 0 ? open / interleaved : 0;
    state.counters["file_MB"] = static_cast<double>(buffer.size()) / 1e6;
    report(state, peak);
}

// The time in microseconds that `survey_file_bench --fresh MODE FILE` prints, run as a child
// process of this one; a negative value when it failed.
double freshChild(const std::string& mode, const std::string& path)
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return -1;
    self[n] = '\0';
    std::string command = "'";
    command += self;
    command += "' --fresh ";
    command += mode;
    command += " '";
    command += path;
    command += "'";
    FILE* child = ::popen(command.c_str(), "r");
    if (!child)
        return -1;
    char line[256] = {};
    const bool got = std::fgets(line, sizeof line, child) != nullptr;
    const int status = ::pclose(child);
    double us = -1;
    if (!got || status != 0 || std::sscanf(line, "%*s %lf us", &us) != 1)
        return -1;
    return us;
}

// The open in a fresh process, against plain reads in fresh processes: each repetition starts a
// child per operation, in turns (stream, read, open), so that all see the same load; the page
// cache is warm. `x_stream` is the median open over the median read through a 256 KB block,
// `x_read` over the median read into a new buffer of the file's size.
void BM_OpenSurveyFileFresh(benchmark::State& state)
{
    const std::string path = savedSurvey(static_cast<int>(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("cannot write the survey file");
        return;
    }
    std::vector<double> opens, streams, reads;
    for (auto _ : state) {
        for (int turn = 0; turn < 15; ++turn) {
            const double stream = freshChild("stream", path);
            const double read = freshChild("read", path);
            const double open = freshChild("open", path);
            if (stream < 0 || read < 0 || open < 0) {
                state.SkipWithError("a child process failed");
                return;
            }
            streams.push_back(stream);
            reads.push_back(read);
            opens.push_back(open);
        }
    }
    const double open = median(opens) / 1000;
    const double stream = median(streams) / 1000;
    const double read = median(reads) / 1000;
    state.counters["open_ms"] = open;
    state.counters["stream_ms"] = stream;
    state.counters["read_ms"] = read;
    state.counters["x_stream"] = stream > 0 ? open / stream : 0;
    state.counters["x_read"] = read > 0 ? open / read : 0;
    state.counters["file_MB"] = static_cast<double>(QFileInfo(QString::fromStdString(path)).size()) / 1e6;
}

// One operation in this process, timed from inside it: see the top of this file.
int freshRun(int argc, char** argv)
{
    const std::string_view mode = argc > 2 ? argv[2] : "";
    if (mode == "write" && argc == 5) {
        const int nodes = std::atoi(argv[3]);
        if (nodes < 2 || nodes > 9999)
            return 2;
        const WriteOutcome written = writeSurveyFile(buildSurvey(nodes), argv[4]);
        if (!written.written())
            std::fprintf(stderr, "%s\n", written.message.toStdString().c_str());
        return written.written() ? 0 : 1;
    }
    if ((mode == "open" || mode == "read" || mode == "stream") && argc == 4) {
        const std::string path = argv[3];
        const Clock::time_point start = Clock::now();
        bool ok = false;
        if (mode == "open") {
            const SurveyReadResult result = readSurveyFile(path);
            ok = result.ok();
        } else if (mode == "read") {
            std::string buffer;
            ok = readWhole(path, buffer);
            benchmark::DoNotOptimize(buffer.data());
        } else {
            ok = readThrough(path);
        }
        const double us = millisecondsSince(start) * 1000;
        if (!ok) {
            std::fprintf(stderr, "cannot %s %s\n", std::string(mode).c_str(), path.c_str());
            return 1;
        }
        std::printf("%s %.0f us\n", std::string(mode).c_str(), us);
        return 0;
    }
    std::fprintf(stderr, "usage: %s --fresh write NODES FILE | --fresh open|read|stream FILE\n", argv[0]);
    return 2;
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

} // namespace

BENCHMARK(BM_WriteSurveyBytes)->Apply(sizes);
BENCHMARK(BM_ReadSurveyBytes)->Apply(sizes);
BENCHMARK(BM_SaveSurveyFile)->Apply(sizes);
BENCHMARK(BM_ReadFileBytes)->Apply(sizes);
BENCHMARK(BM_OpenSurveyFile)->Apply(sizes);
BENCHMARK(BM_OpenSurveyFileFresh)->Arg(1000)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (argc > 1 && std::string_view(argv[1]) == "--fresh")
        return freshRun(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
