// Hostile and large positions CSV and KML texts at the readers' size caps: refused or read in
// seconds. Goals: each hostile text under 2 s; the KML of the benchmarks' large survey (400,000
// measure points) stays under the markup cap and loads.
#include "BenchSurveys.h"

#include "files/KmlWriter.h"
#include "files/ParserCsv.h"
#include "files/ParserKml.h"
#include "logging/NorvaneLogger.h"
#include "model/Anomaly.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>
#include <string>

namespace {

std::string repeatedTo(std::string text, const std::string& piece, std::size_t size)
{
    text.reserve(size);
    while (text.size() + piece.size() <= size)
        text += piece;
    return text;
}

void drainLog()
{
    NorvaneLogger* logger = NorvaneLogger::instance();
    while (NorvaneLogger::hasRecords())
        logger->popRecord();
}

void csvText(benchmark::State& state, const std::string& text, bool usable)
{
    for (auto _ : state) {
        ParserCsv parser;
        if (parser.readText(text) != usable) {
            state.SkipWithError("unexpected outcome");
            return;
        }
        drainLog();
    }
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

void csvBlankLines(benchmark::State& state)
{
    static const std::string text = repeatedTo("Grid\nh\n45.5,6.25,5,10,30,20,12\nElectrode\nh\n", "\n",
                                               ParserCsv::maxFileSize);
    csvText(state, text, true);
}
BENCHMARK(csvBlankLines)->Unit(benchmark::kMillisecond)->Iterations(3);

void csvBadGridSections(benchmark::State& state)
{
    static const std::string text = repeatedTo({}, "grid\nh\n\n", ParserCsv::maxFileSize);
    csvText(state, text, false);
}
BENCHMARK(csvBadGridSections)->Unit(benchmark::kMillisecond)->Iterations(3);

void kmlText(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        ParserKml parser;
        bool refused = !parser.loadText(text);
        if (!refused) {
            try {
                parser.readKml();
            } catch (const KmlError&) {
                refused = true;
            }
        }
        if (!refused) {
            state.SkipWithError("the hostile text was accepted");
            return;
        }
    }
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

void kmlEmptyElements(benchmark::State& state)
{
    static const std::string text = repeatedTo("<kml>", "<a/>", ParserKml::maxFileSize - 16) + "</kml>";
    kmlText(state, text);
}
BENCHMARK(kmlEmptyElements)->Unit(benchmark::kMillisecond)->Iterations(3);

std::string coordinatesDocument(const char* documentName, const char* head, const char* tail)
{
    std::string text = "<kml><Document><name>Survey</name><Document><name>";
    text += documentName;
    text += "</name><Placemark><name>X:0</name>";
    text += head;
    text = repeatedTo(std::move(text), "1 1 1 ", 240'000'000);
    text += tail;
    text += "</Placemark></Document></Document></kml>";
    return text;
}

void kmlLongGridLine(benchmark::State& state)
{
    static const std::string text =
        coordinatesDocument("Surface Grid X", "<LineString><coordinates>", "</coordinates></LineString>");
    kmlText(state, text);
}
BENCHMARK(kmlLongGridLine)->Unit(benchmark::kMillisecond)->Iterations(3);

void kmlLongTargetFace(benchmark::State& state)
{
    static const std::string text =
        coordinatesDocument("Target", "<Polygon><outerBoundaryIs><LinearRing><coordinates>",
                            "</coordinates></LinearRing></outerBoundaryIs></Polygon>");
    kmlText(state, text);
}
BENCHMARK(kmlLongTargetFace)->Unit(benchmark::kMillisecond)->Iterations(3);

void kmlLargeSurvey(benchmark::State& state)
{
    static const std::string text = [] {
        const Anomaly target(10, 10, 50, 40, 20, 5, 1);
        return buildKmlDocument(KmlSurvey{benchsurvey::large(), target, true, QStringLiteral("Bench"), QString()}, 1);
    }();
    for (auto _ : state) {
        ParserKml parser;
        if (!parser.loadText(text)) {
            state.SkipWithError("the program's own document does not load");
            return;
        }
        parser.readKml();
        benchmark::DoNotOptimize(parser.reading().kelverElectrodes.size());
    }
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["markup"] = static_cast<double>(std::count(text.begin(), text.end(), '<') +
                                                   std::count(text.begin(), text.end(), '='));
    state.counters["cap"] = static_cast<double>(ParserKml::maxMarkup);
}
BENCHMARK(kmlLargeSurvey)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // The logger takes std::cout and std::cerr over for its records; the figures go to the console.
    std::streambuf* out = std::cout.rdbuf();
    std::streambuf* err = std::cerr.rdbuf();
    NorvaneLogger::instance();
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
