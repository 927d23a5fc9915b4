// The open of a small survey file (40 x 30 nodes, 24 receivers, 2 dipoles) by what else its folder
// holds: nothing, 100,000 other files, or 20,000 journals of saves of this survey cut short (which
// name files that are not the survey's own). Each iteration times one open, of a folder made
// afresh (not timed) when an open changes it; the anchors are a plain read of the survey file's
// bytes and one plain listing of the folder (opendir/readdir), the least an open that looks at the
// folder can cost.
//
//   survey_folder_open_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "files/SurveyFile.h"
#include "session/SurveySession.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

SurveyDocument smallSurvey()
{
    SurveyDocument d;
    d.dialog.sizeX = 40;
    d.dialog.sizeY = 30;
    d.dialog.spacingX = 5;
    d.dialog.spacingY = 5;
    d.dialog.origin = makeGeoCoords(45.2, 3.1);
    d.dialog.parameters.sizeX = 40;
    d.dialog.parameters.sizeY = 30;
    d.dialog.parameters.spacingX = 5;
    d.dialog.parameters.spacingY = 5;
    d.dialog.parameters.origin = makeGeoCoords(45.2, 3.1);
    d.dialog.parameters.setName("Site");
    d.model.createGrid({makeGeoCoords(45.2, 3.1), 30, 5, 5, 40, 30});
    for (int i = 0; i < 24; ++i)
        d.model.addKelver(2 + (i % 6) * 5, 2 + (i / 6) * 4, {1});
    d.model.addDipole(3, 25, 4, 26, {1}, false);
    d.model.addDipole(9, 25, 10, 26, {1}, false);
    return d;
}

enum class Crowd { None, OtherFiles, Journals };

void touch(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// A folder holding the survey file and the crowd.
std::string makeFolder(const QTemporaryDir& root, int round, Crowd crowd)
{
    const QString folder = root.filePath(QStringLiteral("f%1").arg(round));
    QDir().mkpath(folder);
    const std::string survey = (folder + QStringLiteral("/Site.tom")).toStdString();
    writeSurveyFile(smallSurvey(), survey);
    if (crowd == Crowd::OtherFiles) {
        for (int i = 0; i < 100000; ++i)
            touch(folder + QStringLiteral("/photo%1.jpg").arg(i), QByteArray());
    } else if (crowd == Crowd::Journals) {
        // Each names a file outside the survey's own.
        const QByteArray text = QByteArray("kelve-set 1\n") + "../elsewhere" + '\0' + "Site.tom.kelve-new-AAAAAA" +
                                '\0' + '\0' + "\nend\n";
        for (int i = 0; i < 20000; ++i)
            touch(folder + QStringLiteral("/Site.tom.kelve-set-%1").arg(i, 6, 10, QLatin1Char('0')), text);
    }
    return survey;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.empty() ? 0 : values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Anchor: open(2) and read(2) of the survey file's bytes.
double readMilliseconds(const std::string& survey)
{
    static std::vector<char> buffer(1 << 20);
    const Clock::time_point start = Clock::now();
    const int fd = ::open(survey.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
        total += n;
    ::close(fd);
    benchmark::DoNotOptimize(total);
    return millisecondsSince(start);
}

// Anchor: one listing of the folder.
double listMilliseconds(const std::string& survey)
{
    const std::string folder = survey.substr(0, survey.rfind('/'));
    const Clock::time_point start = Clock::now();
    DIR* dir = ::opendir(folder.c_str());
    long names = 0;
    while (dir && ::readdir(dir))
        ++names;
    if (dir)
        ::closedir(dir);
    benchmark::DoNotOptimize(names);
    return millisecondsSince(start);
}

void BM_OpenSurveyInFolder(benchmark::State& state)
{
    const Crowd crowd = static_cast<Crowd>(state.range(0));
    // An open changes nothing in a folder of other files, made once for every repetition; one that
    // holds journals takes them away.
    static const QTemporaryDir root;
    static int round = 0;
    const bool afresh = crowd == Crowd::Journals;
    static std::map<Crowd, std::string> made;
    if (afresh || !made.count(crowd))
        made[crowd] = makeFolder(root, ++round, crowd);
    std::string survey = made[crowd];
    std::vector<double> opens, reads, lists;
    for (auto _ : state) {
        if (afresh && !opens.empty()) {
            QDir(root.filePath(QStringLiteral("f%1").arg(round))).removeRecursively();
            survey = makeFolder(root, ++round, crowd);
        }
        lists.push_back(listMilliseconds(survey));
        reads.push_back(readMilliseconds(survey));
        const SurveySession session;
        const Clock::time_point start = Clock::now();
        const OpenOutcome opened = session.read(survey, OpenKind::SurveyFile);
        opens.push_back(millisecondsSince(start));
        state.SetIterationTime(opens.back() / 1000);
        if (!opened.ready())
            state.SkipWithError("the survey did not open");
    }
    state.counters["open_ms"] = median(opens);
    state.counters["read_ms"] = median(reads);
    state.counters["list_ms"] = median(lists);
    state.counters["x_read"] = median(opens) / median(reads);
    state.counters["x_list"] = median(opens) / median(lists);
}
// crowd 0: the survey file alone; 1: beside 100,000 other files; 2: beside 20,000 journals.
BENCHMARK(BM_OpenSurveyInFolder)->Arg(0)->Arg(1)->Arg(2)->ArgName("crowd")->UseManualTime()->Iterations(3)
    ->Unit(benchmark::kMillisecond);
// One open of each, for a build where an open of the journals takes long.
BENCHMARK(BM_OpenSurveyInFolder)->Arg(2)->ArgName("crowd")->Name("BM_OpenSurveyInFolderOnce")->UseManualTime()
    ->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
