// Opening the KML document of a 100 x 100 survey with 50 receivers and 50 dipoles (about 3.5 MB,
// most of it report points): parsing, reading, checking and building the new survey. Goal: under 1 s.
#include "files/KmlWriter.h"
#include "files/ParserKml.h"
#include "model/Anomaly.h"
#include "model/KelverGrid.h"

#include <benchmark/benchmark.h>

namespace {

const std::string& document()
{
    static const std::string text = [] {
        KelverGrid g;
        g.createGrid({makeGeoCoords(45.5, -73.25), 30.0, 5.0, 5.0, 100, 100});
        for (int i = 0; i < 50; ++i)
            g.addKelver(2 + (i % 25) * 4, 2 + (i / 25) * 3, {1});
        for (int j = 0; j < 50; ++j)
            g.addDipole(1 + j % 90, 20 + (j / 90) * 2 + j % 7 * 5, 3 + j % 90, 21 + j % 7 * 5, {1}, false);
        const Anomaly target(10, 10, 50, 40, 20, 5, 1);
        return buildKmlDocument(KmlSurvey{g, target, true, QStringLiteral("Bench"), QString()}, 1);
    }();
    return text;
}

void openKmlDocument(benchmark::State& state)
{
    const std::string& text = document();
    for (auto _ : state) {
        ParserKml parser;
        if (!parser.loadText(text)) {
            state.SkipWithError("the document does not load");
            return;
        }
        parser.readKml();
        const KmlOutcome opened = ParserKml::openReading(parser.reading(), Anomaly());
        if (!opened.applied() || opened.grid.getKelverCount() != 50 || opened.grid.getDipoleCount() != 50) {
            state.SkipWithError("the survey was not opened");
            return;
        }
        benchmark::DoNotOptimize(opened.grid.getSizeX());
    }
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(openKmlDocument)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
