// Hostile and large positions CSV and KML texts at the readers' size caps: refused or read in
// seconds. Goals: each hostile text under 2 s; the KML of the benchmarks' large survey (400,000
// measure points) stays under the markup cap and loads; a valid positions CSV at the cap is read
// in seconds, and its planning is measured (the open shows both with a Cancel from half a second on).
#include "BenchSurveys.h"

#include "files/KmlWriter.h"
#include "files/ParserCsv.h"
#include "files/ParserKml.h"
#include "logging/NorvaneLogger.h"
#include "model/Anomaly.h"
#include "model/GridGeometry.h"
#include "session/SurveySession.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// Appends whole copies of `piece` while they fit, so a text that starts within `size` never passes
// it. "<kml>" (5 bytes) with "<a/>" (4) and a size of 14 grows to 9, then 13, and stops, as 17
// would be too long. A text already too long comes back unchanged. `piece` must not be empty, or
// the loop would not end.
std::string repeatedTo(std::string text, const std::string& piece, std::size_t size)
{
    // One allocation up front keeps a text of many megabytes from being copied again and again as
    // it grows.
    text.reserve(size);
    while (text.size() + piece.size() <= size)
        text += piece;
    return text;
}

// Empties the logger's queue, which outlives each parser, so that one pass's records do not pile
// up into the next. The calls stand inside the timed loops, so their cost is part of the figures.
void drainLog()
{
    NorvaneLogger* logger = NorvaneLogger::instance();
    while (NorvaneLogger::hasRecords())
        logger->popRecord();
}

// `usable` is the outcome expected of readText. A mismatch either way, a good text refused or a
// bad one taken, ends the run as an error instead of giving a time.
void csvText(benchmark::State& state, const std::string& text, bool usable)
{
    for (auto _ : state) {
        ParserCsv parser;
        if (parser.readText(text) != usable) {
            // The library allows leaving its timing loop early only after SkipWithError, so the
            // return must follow it.
            state.SkipWithError("unexpected outcome");
            return;
        }
        drainLog();
    }
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

void csvBlankLines(benchmark::State& state)
{
    // Static, so the text is built once and before the timed loop. The grid is complete and the
    // electrode section has only its heading; the blank lines after it fill the file to the cap,
    // and the reading must still succeed.
    static const std::string text = repeatedTo("Grid\nh\n45.5,6.25,5,10,30,20,12\nElectrode\nh\n", "\n",
                                               ParserCsv::maxFileSize);
    csvText(state, text, true);
}
BENCHMARK(csvBlankLines)->Unit(benchmark::kMillisecond)->Iterations(3);

void csvBadGridSections(benchmark::State& state)
{
    // Each 8-byte piece opens a grid section, gives its heading line and then a blank line where
    // the values belong, so no section ever describes a grid.
    static const std::string text = repeatedTo({}, "grid\nh\n\n", ParserCsv::maxFileSize);
    csvText(state, text, false);
}
BENCHMARK(csvBadGridSections)->Unit(benchmark::kMillisecond)->Iterations(3);

// A valid positions CSV of about `size` bytes: receivers side by side on a 1500 x 1000 grid, their
// P1, P2 and P3 on three neighbouring nodes, each line a distinct device and electrode.
std::string largeValidCsv(std::size_t size, bool dipoles = false)
{
    // Must agree with the grid line written below (origin, orientation 30, spacings 5 and 5, size
    // 1500 x 1000). The coordinates are computed from this frame, so changing only one of the two
    // would move the electrodes off the nodes.
    const GridFrame frame{makeGeoCoords(45.5, 6.25), 30.0, 5.0, 5.0, 1500, 1000};
    std::string text = "Grid\nlatitude,longitude,xSpacing,ySpacing,orientation,xSize,ySize\n"
                       "45.5,6.25,5,5,30,1500,1000\nElectrode\nidDevice,electrode,latitude,longitude,surveyNumbers\n";
    text.reserve(size + 256);
    char buffer[32];
    // Writes the shortest digits that read back as the same double, with a point whatever the
    // locale; 32 characters are enough for any double.
    auto number = [&](double v) { text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr); };
    static const char* const receiverNames[] = {"p1", "p2", "p3"};
    static const char* const dipoleNames[] = {"ca", "cb"};
    const char* const* names = dipoles ? dipoleNames : receiverNames;
    const int electrodes = dipoles ? 2 : 3;
    // The 200 bytes held back leave room for all the lines of one device, so the text ends with a
    // complete device.
    for (int device = 1; text.size() + 200 < size; ++device) {
        // Three columns to a device, 500 devices to a row: device 500 takes columns 1497 to 1499,
        // and device 501 starts row 1 at column 0. The 1000 rows hold 500,000 devices. Dipoles use
        // the first two columns of their three.
        const int column = ((device - 1) % 500) * 3;
        const int row = (device - 1) / 500;
        for (int e = 0; e < electrodes; ++e) {
            const GeoCoords p = gridPointToGeoCoords(column + e, row, frame);
            text += std::to_string(device);
            text += ',';
            text += names[e];
            text += ',';
            number(p.Latitude());
            text += ',';
            number(p.Longitude());
            text += ",1\n";
        }
    }
    return text;
}

// A valid CSV of the given size in MB written to a file, as the open reads it; empty when it
// could not be written.
std::string validCsvFile(const QTemporaryDir& dir, std::size_t megabytes, std::size_t& bytes, bool dipoles = false)
{
    const std::string path = dir.filePath(QStringLiteral("large.csv")).toStdString();
    // The shift counts in units of 1,048,576 bytes while the MB counters divide by a million, so
    // an argument of 4 shows as about 4.19.
    const std::string text = largeValidCsv(std::min<std::size_t>(megabytes << 20, ParserCsv::maxFileSize), dipoles);
    bytes = text.size();
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // The flush brings out a failed open or write before the path is handed back. The file lives
    // only as long as the caller's `dir`.
    return out.flush() ? path : std::string();
}

// readFile of a valid CSV, up to the size cap.
void csvValidRead(benchmark::State& state)
{
    QTemporaryDir dir;
    std::size_t bytes = 0;
    const std::string path = validCsvFile(dir, static_cast<std::size_t>(state.range(0)), bytes);
    if (path.empty()) {
        state.SkipWithError("the CSV could not be written");
        return;
    }
    std::size_t lines = 0;
    for (auto _ : state) {
        ParserCsv parser;
        if (!parser.readFile(path)) {
            state.SkipWithError("the valid CSV was refused");
            return;
        }
        // Kept outside the loop because the parser ends with its pass.
        lines = parser.electrodesRef().size();
        drainLog();
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(csvValidRead)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);

// planCsvImport of a valid CSV already read: receivers, or current dipoles (state.range(1)).
void csvValidPlan(benchmark::State& state)
{
    QTemporaryDir dir;
    std::size_t bytes = 0;
    const std::string path = validCsvFile(dir, static_cast<std::size_t>(state.range(0)), bytes, state.range(1) != 0);
    ParserCsv parser;
    // Reading happens once, before the timed loop; each pass then plans from the same reading.
    if (path.empty() || !parser.readFile(path)) {
        state.SkipWithError("the valid CSV was not read");
        return;
    }
    const SurveySession session;
    for (auto _ : state) {
        const ReadOutcome<CsvImport> planned = planCsvImport(parser.reading(), session.values());
        // Uses the result, so that the compiler cannot drop the planning as unused work.
        benchmark::DoNotOptimize(planned.reading.outside);
        drainLog();
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["lines"] = static_cast<double>(parser.electrodesRef().size());
}
// Six runs: each of the three sizes with receivers (0) and with dipoles (1).
BENCHMARK(csvValidPlan)
    ->ArgsProduct({{1, 4, 16}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A refusal may come at either stage: loadText returns false, or readKml throws KmlError. Only a
// text that passes both is an error here.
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
    // The 16 bytes held back cover the 6 of the closing tag, so the document stays at least 10
    // bytes under the size cap.
    static const std::string text = repeatedTo("<kml>", "<a/>", ParserKml::maxFileSize - 16) + "</kml>";
    kmlText(state, text);
}
BENCHMARK(kmlEmptyElements)->Unit(benchmark::kMillisecond)->Iterations(3);

// `head` opens the geometry down to its coordinates and `tail` must close the same elements in
// reverse order. Between them stand about 40 million points of 6 bytes each; the closing tags come
// on top of the 240,000,000 bytes.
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
    // The survey is built and written out once, ahead of the loop, so only loading and reading are
    // timed.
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
    // Counts each '<' and each '=', to be read beside the cap: `<a b="1"></a>` gives 3.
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
    // This first call creates the logger while the console's buffers are held in `out` and `err`.
    // Left to the first drainLog, it would take the streams over in the middle of the runs.
    NorvaneLogger::instance();
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
    // Takes the library's own options out of the arguments; whatever is left is reported and ends
    // the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
