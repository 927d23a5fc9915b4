// The summary sheets of a large survey: 200 receivers x 1000 current dipoles, every pair listed
// (400,000 measure-point rows), refreshed whole and written as the text summary.
#include "BenchSurveys.h"
#include "sheets/SheetExporter.h"
#include "sheets/SummarySheet.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

using benchsurvey::dipoles;
using benchsurvey::receivers;

const KelverGrid& survey()
{
    return benchsurvey::large();
}

struct Sheets {
    SheetTable measurePoints;
    SheetTable receivers;
    SheetTable dipoles;
    SummarySheet sheet;

    explicit Sheets(CoordinateFormat form)
    {
        sheet = SummarySheet(&measurePoints, &receivers, &dipoles, &survey(), form);
        sheet.refresh();
    }
};

bool checkSurvey(benchmark::State& state, const Sheets& s)
{
    if (survey().getKelverCount() != receivers || survey().getDipoleCount() != dipoles ||
        s.measurePoints.rowCount() != 2 * receivers * dipoles + 2) {
        state.SkipWithError("the survey was not built");
        return false;
    }
    return true;
}

void BM_RefreshAllSheets(benchmark::State& state)
{
    Sheets s(static_cast<CoordinateFormat>(state.range(0)));
    if (!checkSurvey(state, s))
        return;
    for (auto _ : state) {
        s.sheet.refresh();
        benchmark::DoNotOptimize(s.measurePoints.cell(7, 1000));
    }
    state.counters["rows"] = s.measurePoints.rowCount() + s.receivers.rowCount() + s.dipoles.rowCount();
}
BENCHMARK(BM_RefreshAllSheets)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_WriteSummaryToStream(benchmark::State& state)
{
    Sheets s(0);
    if (!checkSurvey(state, s))
        return;
    const std::string path =
        QDir::temp().filePath(QStringLiteral("kelve-sheets-stream-%1.txt").arg(getpid())).toStdString();
    for (auto _ : state) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << s.sheet;
        benchmark::DoNotOptimize(out.good());
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_WriteSummaryToStream)->Unit(benchmark::kMillisecond);

void BM_WriteSummaryFile(benchmark::State& state)
{
    Sheets s(0);
    if (!checkSurvey(state, s))
        return;
    const QString path = QDir::temp().filePath(QStringLiteral("kelve-sheets-bench-%1.txt").arg(getpid()));
    for (auto _ : state) {
        QString error;
        if (!writeSummaryFile(path, s.sheet, error)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
    }
    QFile::remove(path);
}
BENCHMARK(BM_WriteSummaryFile)->Unit(benchmark::kMillisecond);

void BM_ExportMeasurePointSheet(benchmark::State& state)
{
    Sheets s(0);
    if (!checkSurvey(state, s))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(delimitedText(s.measurePoints, ',').size());
}
BENCHMARK(BM_ExportMeasurePointSheet)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
