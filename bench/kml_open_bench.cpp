// Opening the program's own KML document of three surveys, from a file, against a plain read of
// the same file's bytes: the time, and the peak heap of the opening over the file's size.
//
// The surveys: 100 x 100 nodes with 50 receivers and 50 dipoles (about 3.5 MB, most of it report
// points), 300 x 300 with 100 and 150, 500 x 500 with 150 and 300. Each open is the whole path the
// window takes: the file read, the scan of its elements, the reading and the new survey.
// `peak_x_file` is the highest number of bytes held through operator new during one open, above
// what was held before it, over the file's size (goal: at most 2); `x_raw_read` is the open's time
// over the plain read's (`raw_read_ms`, open(2) and read(2) of the whole file into a buffer kept
// between reads, page cache warm); `x_fresh_read` over a read into a new string, as the opening
// itself reads the file (`fresh_read_ms`). Run with --benchmark_repetitions=5 for medians.
#include "files/KmlWriter.h"
#include "files/ParserKml.h"
#include "model/Anomaly.h"
#include "model/KelverGrid.h"
#include "platform/text/TextRead.h"
#include "session/KmlPlacement.h"

#include "HeapCount.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct BenchSurvey {
    int nodes;
    int receivers;
    int dipoles;
};

constexpr BenchSurvey surveys[] = {{100, 50, 50}, {300, 100, 150}, {500, 150, 300}};

std::string documentOf(const BenchSurvey& s)
{
    KelverGrid g;
    g.createGrid({makeGeoCoords(45.5, -73.25), 30.0, 5.0, 5.0, s.nodes, s.nodes});
    const int across = std::max(1, (s.nodes - 4) / 4);
    for (int i = 0; i < s.receivers; ++i)
        g.addKelver(2 + (i % across) * 4, 2 + (i / across) * 3, {1});
    for (int j = 0; j < s.dipoles; ++j) {
        const int x = 1 + j % (s.nodes - 10);
        const int y = 20 + (j / (s.nodes - 10)) * 2 + j % 7 * 5;
        g.addDipole(x, y, x + 2, y + 1, {1}, false);
    }
    const Anomaly target(10, 10, 50, 40, 20, 5, 1);
    return buildKmlDocument(KmlSurvey{g, target, true, QStringLiteral("Bench"), QString()}, 1);
}

// The file of each survey, written once.
const QString& fileOf(int index)
{
    static QTemporaryDir folder;
    static std::map<int, QString> paths;
    auto found = paths.find(index);
    if (found != paths.end())
        return found->second;
    const QString path = folder.filePath(QStringLiteral("survey%1.kml").arg(index));
    const std::string text = documentOf(surveys[index]);
    if (FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return paths.emplace(index, path).first->second;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// open(2) and read(2) of the whole file into a buffer kept between reads, so that the anchor is
// the copy from the page cache and not the first touch of fresh pages (which on this machine
// varies a hundredfold from run to run).
double rawReadMilliseconds(const QString& path, std::size_t& size)
{
    const std::string name = QFile::encodeName(path).toStdString();
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0)
        return 0;
    std::string buffer(static_cast<std::size_t>(info.st_size), '\0');
    std::vector<double> times;
    for (int i = 0; i < 11; ++i) {
        const auto start = Clock::now();
        const int fd = ::open(name.c_str(), O_RDONLY);
        std::size_t got = 0;
        while (fd >= 0 && got < buffer.size()) {
            const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        if (fd >= 0)
            ::close(fd);
        times.push_back(millisecondsSince(start));
        size = got;
        benchmark::DoNotOptimize(buffer.data());
    }
    std::nth_element(times.begin(), times.begin() + 5, times.end());
    return times[5];
}

// The read the opening itself begins with: the whole file into a new string. Its pages are fresh
// each time, and above 32 MB glibc maps them anew for every read.
double freshReadMilliseconds(const QString& path)
{
    std::vector<double> times;
    for (int i = 0; i < 11; ++i) {
        const auto start = Clock::now();
        const WholeFileRead file = readRegularFile(QFile::encodeName(path).toStdString(), ParserKml::maxFileSize);
        times.push_back(millisecondsSince(start));
        benchmark::DoNotOptimize(file.text.data());
    }
    std::nth_element(times.begin(), times.begin() + 5, times.end());
    return times[5];
}

void openKmlFile(benchmark::State& state)
{
    const BenchSurvey& survey = surveys[state.range(0)];
    const QString& path = fileOf(static_cast<int>(state.range(0)));
    std::size_t size = 0;
    const double raw = rawReadMilliseconds(path, size);
    const double fresh = freshReadMilliseconds(path);
    double peak = 0;
    std::vector<double> times;
    for (auto _ : state) {
        const heapcount::HeapWindow window;
        const auto start = Clock::now();
        const ReadOutcome<KmlReading> read = ParserKml::readFile(path, '.');
        const ReadOutcome<KmlPlacement> opened = read.ready() ? planKmlOpen(read.reading, Anomaly())
                                                              : read.failed<KmlPlacement>();
        times.push_back(millisecondsSince(start));
        peak = window.peakMB() * 1e6;
        if (!opened.ready() || opened.reading.grid.getKelverCount() != survey.receivers ||
            opened.reading.grid.getDipoleCount() != survey.dipoles) {
            state.SkipWithError("the survey was not opened");
            return;
        }
        benchmark::DoNotOptimize(opened.reading.grid.getSizeX());
    }
    std::sort(times.begin(), times.end());
    const double open = times[times.size() / 2];
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
    state.counters["peak_x_file"] = peak / static_cast<double>(size);
    state.counters["open_ms"] = open;
    state.counters["raw_read_ms"] = raw;
    state.counters["x_raw_read"] = open / raw;
    state.counters["fresh_read_ms"] = fresh;
    state.counters["x_fresh_read"] = open / fresh;
}
BENCHMARK(openKmlFile)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
